#pragma once
// The connection settings: up to twelve device rows (on/off, COM port, device type, cylinders
// for the RPM channel, an activity lamp and a status line) over a working copy of the live
// devices, a connection log, a port search, and the handover of the copy to the current log
// on OK. The current log itself is only touched on OK and Cancel.
#include <QFont>
#include <QRect>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/ArraySearch.h"
#include "common/ui/CDialog_ControlSet_Manager.h"
#include "device/ConnectionSlots.h"
#include "ui/Dialog.h"

class CDynamicLED;
class CVMRAppCore;
class CFileStruct_DeviceRecord;

class CDialog_Connect : public ui::Dialog
{
    Q_OBJECT
public:
    static constexpr int kSlots = CConnectionSlots::kSlots;
    static constexpr int kPollPeriodMs = 555;
    static constexpr int kBlinkPeriodMs = 166;
    static constexpr int kFastBlinkPeriodMs = 50;

    // core: the application state the dialog works on (the application's own when absent).
    explicit CDialog_Connect(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);
    ~CDialog_Connect() override;

    // When nonzero the device-number chooser is shown and the row count follows the highest
    // switched-on slot.
    int m_DeviceNumberMode = 0;

    // Slot helpers; each fails (0) when a control it needs is missing or r is out of range.
    int ShowSlot(int r, CFileStruct_DeviceRecord* record);
    int StoreSlot(int r, CFileStruct_DeviceRecord* record);
    int ReadSlotType(int r, int& type);
    int SelectSlotType(int r, int type);
    void SetSlotRadios(int r, bool on, bool off);
    void GetSlotPorts(WordArray& out) const;
    void GetSlotStates(WordArray& out) const;
    void AppendLog(std::string_view text);
    int FillSlotCombos(int r);
    int FreeComNumber() const;
    int SetSlotCount(int n);

    // Handlers, also for tests.
    void OnSlotOn(int r);
    void OnSlotOff(int r);
    void OnTypeChanged(int r);
    void OnPortChanged(int r);
    void OnToggleRows();
    void OnDeviceCountChanged();
    void OnSearchDevices();
    void OnDeviceManager();
    int Poll();
    // One slot's poll, the status of all slots after it, and one slot's status line, log text
    // and lamp from the counts of the pass.
    void PollSlot(int r);
    void UpdateSlotStatus();
    void DescribeSlot(int r, int state, int portStatus, int bytes, int frames);
    int SearchPorts(const WordArray* ports);

    // Handover.
    int ApplyToCurrentLog();
    int VerifySlotDevice(int slot, int& type);
    int CheckTypeChange(int oldType, int index, int newType, int apply);

    // State that tests read.
    CConnectionSlots& Slots() { return m_Slots; }
    int SlotCount() const { return m_SlotCount; }
    int RowsPreference() const { return m_RowsPreference; }
    int HighestRow() const; // highest created row
    CDynamicLED* Led(int r) const;
    const std::string& LogText() const { return m_LogText; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    int BuildWorkingCopy();
    int ShowWorkingCopy();
    void FillDeviceNumberCombo();
    int CreateRows(int first, int last);
    void ShowRows(int from, int to);
    void FitDialogHeight(int n);
    void MoveBottomControls(int n);
    int RowPitch() const;
    void BindLed(int r, bool blinking);
    void ApplyDescription(int r, const SlotDescription& d);
    CFileStruct_DeviceRecord* CurrentDevice(int i) const;

    CVMRAppCore& m_core;
    CConnectionSlots m_Slots;
    int m_RowsPreference = 8;
    QFont m_LogFont;
    int m_SlotCount = 1;
    int m_Destroyed = 0;
    QRect m_DialogRect;
    std::array<QRect, 10> m_BottomRects{};
    std::vector<QRect> m_RowRects;
    CDialog_ControlSet_Manager m_Rows;
    std::array<CDynamicLED*, kSlots> m_Leds{};
    WordArray m_LedIds;
    std::string m_LogText;
};

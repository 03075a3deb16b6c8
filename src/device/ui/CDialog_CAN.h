#pragma once
// Reads and changes the CAN-bus parameters of a CAN device: identifier (standard or extended),
// update rate and bus speed, kept in the device's configuration block. It talks to the device
// itself; the caller runs it with recording suspended.
#include "ui/Dialog.h"

#include <array>
#include <cstdint>

class CFEdit;
class CFileStruct_DeviceRecord;
class CFileStruct_DeviceTemplateHeader;
class SerialPort_Velmarist;
struct PortHolder;

class CDialog_CAN : public ui::Dialog
{
    Q_OBJECT
public:
    explicit CDialog_CAN(QWidget* parent = nullptr);

    // Set by the caller.
    std::int32_t m_DeviceIndex = -1;
    CFileStruct_DeviceTemplateHeader* m_DeviceList = nullptr;

    // Resolved at opening.
    CFileStruct_DeviceRecord* m_DeviceRecord = nullptr;
    PortHolder* m_PortHolder = nullptr;
    SerialPort_Velmarist* m_Port = nullptr;
    std::array<std::uint8_t, 256> m_ConfigBlock{};

    // Button 1939: the device type's identifier, rate and bus speed, shown only.
    virtual void SetDefaults();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ShowIdentifier(std::uint16_t identifier);
    void EndFromInit(int result);

    CFEdit* m_IdEdit = nullptr;
    CFEdit* m_RateEdit = nullptr;
};

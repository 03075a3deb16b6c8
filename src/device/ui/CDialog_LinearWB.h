#pragma once
// The setting of a device's linear wideband output: six points (the AFR at 0 to 5 V) edited in
// AFR or lambda and drawn as a graph, the choice between the device's built-in characteristic
// and an own one, and on OK the output table and configuration block written into the device.
#include "device/LinearWBTable.h"
#include "ui/Dialog.h"

#include <QLabel>
#include <array>
#include <cstdint>

class CAppPreferences;
class CDialog_LinearWB;
class CFileStruct_DeviceRecord;
class CFileStruct_DeviceTemplateHeader;
class SerialPort_Velmarist;
struct PortHolder;

namespace platform
{
class SettingsStore;
}

// The graph's place in the dialog. The dialog draws the graph over it; when it is painted
// itself it has the dialog draw.
class CStatic_Graph : public QLabel
{
    Q_OBJECT
public:
    explicit CStatic_Graph(QWidget* parent = nullptr) : QLabel(parent) {}
    CDialog_LinearWB* m_dialog = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CDialog_LinearWB : public ui::Dialog
{
    Q_OBJECT
public:
    static constexpr int kFirstEdit = 3341;
    static constexpr int kGraphPeriodMs = 500;

    explicit CDialog_LinearWB(QWidget* parent = nullptr);

    // Set by the caller.
    int m_deviceIndex = 0;
    CFileStruct_DeviceTemplateHeader* m_deviceList = nullptr;
    // The settings that keep the points ("Preferences"); without one nothing is loaded or saved.
    platform::SettingsStore* m_store = nullptr;
    // The preferences whose linear wideband array is loaded and saved (the application's unless
    // set otherwise).
    CAppPreferences* m_prefs = nullptr;

    void ReadPoints();
    // The text of point i in the unit shown.
    QString PointText(int i) const;
    // Refuses the first point edit (of the two ends only, or of all) whose text is no number:
    // a message, and the edit shows its point again; false then.
    bool PointTextsAreNumbers(bool endsOnly);
    void ShowPoints();
    void UpdateAxisLabels();
    QPoint PointToGraph(const QRect& rect, int i) const;
    // Takes the points from the edits and repaints the graph.
    void DrawGraph();
    int ValidatePoints(int endsOnly, int ascending);
    float AfrAtVolt(float volts) const;
    void EnableEdits(bool on);

    void OnUnitChange();
    void OnCalculate();
    void OnDefaultSettings();
    void OnOwnSettings();

    const LinearWBPoints& Points() const { return m_points; }
    int Mode() const { return m_mode; }
    const std::uint8_t* OutputTable() const { return m_outputTable.data(); }
    const std::uint8_t* ConfigBlock() const { return m_configBlock.data(); }
    // The graph's rectangle in client coordinates (left, top, right and bottom exclusive).
    QRect GraphRect() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnTimer(int id) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintGraph(QPainter& painter);
    bool AfrShown() const;

    CFileStruct_DeviceRecord* m_device = nullptr;
    PortHolder* m_portHolder = nullptr;
    SerialPort_Velmarist* m_port = nullptr;
    std::array<std::uint8_t, kLinearWBTableSize> m_outputTable{};
    std::array<std::uint8_t, 256> m_configBlock{};
    LinearWBPoints m_points{};
    LinearWBPoints m_backupPoints{};
    int m_afrShown = 1;
    int m_editUnit = 1;
    int m_mode = 0;
    CStatic_Graph* m_graph = nullptr;
};

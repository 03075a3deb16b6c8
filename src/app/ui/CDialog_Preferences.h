#pragma once
// The program settings: the configuration folder, three start-up switches and the pace of the
// text readouts; a button empties the start-up configuration file at once.
#include <QString>

#include "ui/Dialog.h"

class CVMRAppCore;
class QSlider;

class CDialog_Preferences : public ui::Dialog
{
    Q_OBJECT
public:
    // core: the application state whose preferences are edited (the application's own when
    // absent).
    explicit CDialog_Preferences(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);

    // 1 after button 1404 emptied the start-up configuration file, 0 after a failed try; read
    // by the settings command after the dialog closed, whichever button closed it.
    int ResetFlag() const { return m_ResetFlag; }

    // Writes the speed label for the slider's position into group box 1408; a given result
    // slot receives 0.
    void UpdateSpeedLabel(int* result = nullptr);
    void OnHScroll(ui::ScrollCode code, int position, int sourceId);
    void OnChangeFolder();
    void OnDefaultFolder();
    void OnResetConfiguration();

    // The label text for a slider position (delays above half a second in seconds, shorter
    // ones as readouts per second).
    static QString SpeedLabel(int position);
    // The folder text of edit 1401 as the preference keeps it: separators at its end removed.
    static QString FolderWithoutTrailingSeparators(const QString& folder);

    // The upper end of the slider, in ms.
    static constexpr int kSlowestDelayMs = 1000;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    int m_ResetFlag = 0;
    QSlider* m_Slider = nullptr;
    CVMRAppCore* m_core;
};

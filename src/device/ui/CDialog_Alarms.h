#pragma once
// The alarms of one device arranged into three lists (suppressed thresholds, single alarms and
// the multiple alarm), the threshold of the selected alarm edited in the unit of the user's
// choice, and the additional alarm duration with the choice whether warnings apply to plots.
// It edits the caller's table and settings in place.
#include "device/AlarmEditing.h"
#include "ui/Dialog.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

class CFEdit;
class CFSpin;

namespace platform
{
class SettingsStore;
}

class CDialog_Alarms : public ui::Dialog
{
    Q_OBJECT
public:
    // The lists by their position.
    enum List
    {
        kSuppressed = 0,
        kSingle = 1,
        kMultiple = 2,
    };
    static constexpr const char* kDoNotApplyValueName = "DoNotApplyWarningsToPlots";

    explicit CDialog_Alarms(QWidget* parent = nullptr);

    // Set by the caller.
    int m_modelCode = 0;
    int m_firmwareVersion = 0;
    QString m_input2UnitLabel;
    int m_descending = 0;
    AlarmEntry* m_table = nullptr;
    AlarmSettings* m_settings = nullptr; // may be null
    int m_entryCount = kAlarmCount;
    // The settings that receive "DoNotApplyWarningsToPlots"; without one it is not written.
    platform::SettingsStore* m_store = nullptr;

    void FillAlarmLists();
    void ShowAlarm(int index);
    // Takes the edit's threshold into the alarm. Text that is no number of the alarm's kind is
    // passed over while typing (refuse false); otherwise it is refused with a message and the
    // alarm gets back the value it had when it was shown or last taken; false then.
    bool StoreThreshold(int index, bool refuse = true);
    void FormatThreshold(int index, QString& text) const;

    int CurrentEntry() const { return m_current; }
    int LastListClicked() const { return m_lastList; }
    int RememberedRow() const { return m_suppressedRow; }
    const AlarmCapabilities& Capabilities() const { return m_caps; }
    // Row -> alarm index of a list.
    const std::vector<int>& IndexList(int list) const { return m_index[list]; }

    // Handlers by their controls (public so that a caller's driver can run them).
    void OnMoveToSingle() { MoveSuppressed(kSingle); }
    void OnMoveToMultiple() { MoveSuppressed(kMultiple); }
    void OnRemoveSingle() { RemoveFromList(kSingle); }
    void OnRemoveMultiple() { RemoveFromList(kMultiple); }
    void OnListClick(int list, int row);
    void OnUnitChanged();
    void OnThresholdEdited();
    void OnThresholdKillFocus();
    void OnDurationKillFocus();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    static int ListId(int list) { return 2005 + list; }
    bool ValidIndex(int index) const { return m_table && index >= 0 && index < m_entryCount; }
    // The duration edit's seconds clamped to their range; none when refused.
    std::optional<int> ReadDuration();
    void MoveSuppressed(int toList);
    void RemoveFromList(int list);

    int m_current = -1;
    float m_rpmStep = 25.0f;
    int m_lastList = kSuppressed;
    int m_suppressedRow = 0;
    bool m_unitChange = false;
    bool m_showing = false;
    // What ShowAlarm put into the threshold edit: an edit still showing it holds no new value.
    QString m_shownText;
    // The alarm as it was shown or last taken whole: what a refused threshold returns to.
    AlarmEntry m_taken{};
    AlarmCapabilities m_caps;
    std::array<std::vector<int>, 3> m_index;
    CFEdit* m_edit = nullptr;
    CFSpin* m_spin = nullptr;
};

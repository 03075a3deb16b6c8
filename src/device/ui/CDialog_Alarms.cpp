/*
 * Moves alarms between three lists by the Single and Multiple flags of the caller's table and
 * edits the threshold of one current alarm. FillAlarmLists rebuilds the lists from those flags and
 * records in m_index which table entry each row stands for; the click, move and remove handlers go
 * from row to entry through it. ShowAlarm stores the threshold of the alarm being left before it
 * loads the next, and StoreThreshold tells the user's text from the dialog's own by comparing it
 * with m_shownText. Edits reach the table as they happen, so OnOK takes in the last text, checks
 * the rules and then writes the duration settings.
 */
#include "device/ui/CDialog_Alarms.h"

#include "common/NumberFormat.h"
#include "common/ui/CFEdit.h"
#include "common/ui/CFSpin.h"
#include "platform/SettingsStore.h"
#include "res/StringTable.h"
#include "res/dialogs/Dialog345_Alarms.h"
#include "ui/MessageBox.h"
#include "ui/NumberField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

CDialog_Alarms::CDialog_Alarms(QWidget* parent) : ui::Dialog(res::Dialog345_Alarms(), parent)
{
    BindControl(1930, m_edit);
    BindControl(1931, m_spin);
    Map().Command(2001, [this] { OnMoveToSingle(); });
    Map().Command(2002, [this] { OnMoveToMultiple(); });
    Map().Command(2003, [this] { OnRemoveSingle(); });
    Map().Command(2004, [this] { OnRemoveMultiple(); });
    Map().SelChange(1941, [this] { OnUnitChanged(); });
    Map().ListClick(2005, [this](int row) { OnListClick(kSuppressed, row); });
    Map().ListClick(2006, [this](int row) { OnListClick(kSingle, row); });
    Map().ListClick(2007, [this](int row) { OnListClick(kMultiple, row); });
    Map().EditChange(1930, [this] { OnThresholdEdited(); });
    Map().KillFocus(1930, [this] { OnThresholdKillFocus(); });
    Map().KillFocus(2012, [this] { OnDurationKillFocus(); });
}

bool CDialog_Alarms::OnInitDialog()
{
    for (int list = 0; list < 3; ++list)
    {
        auto* lv = Item<ui::ListView>(ListId(list));
        if (!lv)
            continue;
        lv->SetGridLines(true);
        lv->setSelectionBehavior(QAbstractItemView::SelectRows);
        lv->InsertColumn(0, ui::LoadText(res::StringId(2528)), 94);
        lv->InsertColumn(1, ui::LoadText(res::StringId(2530)), list == kSuppressed ? 70 : 40);
        lv->InsertColumn(2, ui::LoadText(res::StringId(2529)), 80);
        if (list == kMultiple)
            lv->InsertColumn(3, QString(), 40);
    }

    // The capabilities come first because the swap below and the enabling of the controls depend
    // on them.
    m_caps = GetAlarmCapabilities(m_modelCode, m_firmwareVersion);
    // The descending input-2 curve turns its two alarms round; done before anything shows them.
    if (m_caps.user2 && m_descending && m_table)
        SwapUser2Alarms(m_table, m_entryCount);
    FillAlarmLists();

    for (int id : {2001, 2003, 2006})
        EnableDlgItem(id, m_caps.single);
    for (int id : {2002, 2004, 2007})
        EnableDlgItem(id, m_caps.multiple);
    for (int id = 2010; id <= 2014; ++id)
        EnableDlgItem(id, m_caps.duration);

    if (auto* duration = Item<QLineEdit>(2012))
        duration->setMaxLength(3);
    auto* durationSpin = Item<ui::SpinButton>(2013);
    if (durationSpin)
        durationSpin->SetRange(0, kAlarmDurationMax);
    if (m_settings)
    {
        // The stored duration is clamped in the caller's settings themselves, so the edit, the
        // spin button and the later comparison in OnOK start from the same value.
        m_settings->Duration = ClampAlarmDuration(m_settings->Duration);
        SetDlgItemText(2012, ui::FormatQ("%d", m_settings->Duration));
        if (durationSpin)
            durationSpin->SetPos(m_settings->Duration);
        CheckDlgButton(2015, m_settings->DoNotApplyToPlots != 0);
    }
    else
        SetDlgItemText(2012, QStringLiteral("0"));

    if (m_edit)
        m_edit->setMaxLength(5);

    // The first alarm shown is the top row of the first list that has one, in the order
    // suppressed, single, multiple. If all three are empty, index 0 is tried, and ShowAlarm turns
    // it away when there is no such entry.
    int first = 0;
    for (int list = 0; list < 3; ++list)
        if (!m_index[list].empty())
        {
            first = m_index[list].front();
            break;
        }
    ShowAlarm(first);
    return true;
}

void CDialog_Alarms::FormatThreshold(int index, QString& text) const
{
    text = ValidIndex(index) ? QString::fromStdString(FormatAlarmThreshold(index, m_table[index]))
                             : QString();
}

// Rebuilds the rows and m_index together. A row number is good only until the next call, so
// handlers finish with their rows before they call this.
void CDialog_Alarms::FillAlarmLists()
{
    std::array<ui::ListView*, 3> lists{};
    for (int list = 0; list < 3; ++list)
    {
        lists[list] = Item<ui::ListView>(ListId(list));
        if (lists[list])
            lists[list]->DeleteAllItems();
        m_index[list].clear();
    }
    if (!m_table)
        return;
    const QString above = QStringLiteral("     >=");
    const QString below = QStringLiteral("     <");
    auto addRow = [&](int list, int index)
    {
        ui::ListView* lv = lists[list];
        if (!lv)
            return;
        const AlarmEntry& e = m_table[index];
        QString value;
        FormatThreshold(index, value);
        const int row = lv->InsertItem(lv->GetItemCount(), ui::LoadText(e.NameId));
        lv->SetItemText(row, 1, e.Above ? above : below);
        lv->SetItemText(row, 2, value);
        // Pushed once for each inserted row and in the same order, so m_index[list][row] is the
        // table entry behind that row.
        m_index[list].push_back(index);
        // The joining text goes on the row before the new one, once it is known that another
        // follows. With three rows, rows 0 and 1 carry it and the last row has none.
        if (list == kMultiple && row > 0)
            lv->SetItemText(row - 1, 3, ui::LoadText(res::StringId(3312)));
    };
    for (int i = 0; i < m_entryCount; ++i)
    {
        const AlarmEntry& e = m_table[i];
        if (!e.Available)
            continue;
        // An available entry with neither flag is suppressed. The two tests after this are
        // independent, so an entry with both flags gets a row in both lists.
        if (!e.Single && !e.Multiple)
            addRow(kSuppressed, i);
        if (e.Single)
            addRow(kSingle, i);
        if (e.Multiple)
            addRow(kMultiple, i);
    }
}

// Makes an alarm current and loads its text, spin limits and units. An invalid index leaves the
// current alarm and the controls as they are, though the pending text has been stored by then.
void CDialog_Alarms::ShowAlarm(int index)
{
    // The edit still holds the text of the alarm being left, so it must be stored before m_current
    // moves. During a unit change OnUnitChanged has stored it already, and reading it again here
    // would take a number in the old unit for one in the new.
    if (!m_unitChange)
        StoreThreshold(m_current);
    if (!ValidIndex(index))
        return;
    m_current = index;
    AlarmEntry& e = m_table[index];
    SetDlgItemText(2008, ui::LoadText(e.NameId));
    SetDlgItemText(2016,
                   e.Above ? ui::LoadText(res::StringId(3284)) : ui::LoadText(res::StringId(3285)));

    const int decimals = AlarmDecimals(index, e);
    if (e.ValueKind == 0)
    {
        const int lo = AlarmShownInt(index, e, e.IntMin);
        const int hi = AlarmShownInt(index, e, e.IntMax);
        if (m_spin)
        {
            // Value and limits are in the unit shown, not the one stored, so they must be set
            // again whenever the alarm or its unit changes.
            m_spin->SetRange(lo, hi);
            m_spin->m_Value = static_cast<float>(AlarmShownInt(index, e, e.IntThreshold));
            m_spin->m_Min = static_cast<float>(lo);
            m_spin->m_Max = static_cast<float>(hi);
            m_spin->m_Step = AlarmStep(index, e, m_rpmStep);
        }
    }
    else
    {
        const float lo = AlarmShownFloat(index, e, e.FloatMin);
        const float hi = AlarmShownFloat(index, e, e.FloatMax);
        if (m_spin)
        {
            // The integer range drops the fractions, so limits of 0.5 and 9.9 become 0 and 9;
            // m_Min and m_Max below keep the exact limits.
            m_spin->SetRange(static_cast<int>(lo), static_cast<int>(hi));
            m_spin->m_Value = AlarmShownFloat(index, e, e.FloatThreshold);
            m_spin->m_Min = lo;
            m_spin->m_Max = hi;
            m_spin->m_Step = AlarmStep(index, e, m_rpmStep);
        }
    }
    if (m_edit)
        m_edit->m_Decimals = decimals;
    m_taken = e;
    m_shownText = QString::fromStdString(FormatAlarmValue(index, e));
    // Putting the text in is no edit of the user's.
    const bool wasShowing = m_showing;
    // The flag is put back to its former value rather than cleared, because OnListClick has it set
    // already and needs it to last until its own call ends.
    m_showing = true;
    SetDlgItemText(1930, m_shownText);
    m_showing = wasShowing;

    // On a unit change the combo is left alone: its selection is what started the change, and the
    // alarm's choices are the same.
    if (!m_unitChange)
    {
        if (auto* combo = Item<QComboBox>(1941))
        {
            combo->clear();
            const std::vector<unsigned> choices = AlarmUnitChoices(index);
            if (choices.empty())
                combo->addItem(m_input2UnitLabel);
            for (unsigned id : choices)
                combo->addItem(ui::LoadText(id));
            // Unit selects an entry only where there are exactly two choices: 0 gives the first,
            // anything else the second. With one choice, or just the label, the first entry is
            // shown.
            combo->setCurrentIndex(choices.size() == 2 ? (e.Unit ? 1 : 0) : 0);
        }
    }
}

bool CDialog_Alarms::StoreThreshold(int index, bool refuse)
{
    // The edit belongs to the current alarm, so for another index there is nothing to store, and
    // that counts as success. This also covers the first ShowAlarm, when m_current is still -1.
    if (!ValidIndex(index) || index != m_current)
        return true;
    const QString text = GetDlgItemText(1930);
    // The text that showing the alarm put in is the threshold rounded for display; taking it
    // back would move the threshold and mark an untouched alarm as changed.
    if (text == m_shownText)
        return true;
    const ui::NumberKind kind =
        m_table[index].ValueKind == 0 ? ui::NumberKind::Integer : ui::NumberKind::Real;
    if (!ui::ParseNumberText(text, kind))
    {
        // Half a number while typing is no number yet.
        if (!refuse)
            return true;
        // Keystrokes may have changed the entry already. If 50 was shown and the user typed 12 and
        // then 12x, the table holds 12 by now; the whole entry returns to the 50 saved in m_taken.
        m_table[index] = m_taken;
        const bool wasShowing = m_showing;
        m_showing = true;
        ui::ReadNumberField(*this, 1930, kind,
                            QString::fromStdString(FormatAlarmValue(index, m_taken)));
        // The text is read back from the control so that m_shownText matches what the edit holds
        // now, and the next call sees no new value in it.
        m_shownText = GetDlgItemText(1930);
        m_showing = wasShowing;
        return false;
    }
    StoreAlarmThreshold(index, m_table[index], text.toStdString());
    m_shownText = text;
    // Values taken while typing do not move m_taken; otherwise a refused text would return to a
    // half-typed number instead of the last whole one.
    if (refuse)
        m_taken = m_table[index];
    return true;
}

void CDialog_Alarms::OnThresholdEdited()
{
    if (m_showing)
        return;
    // Storing without refusal keeps a message from appearing in the middle of a number. The lists
    // are then refilled so that their value column follows the typing.
    StoreThreshold(m_current, false);
    FillAlarmLists();
}

void CDialog_Alarms::OnThresholdKillFocus()
{
    StoreThreshold(m_current);
    FillAlarmLists();
}

void CDialog_Alarms::OnUnitChanged()
{
    if (!ValidIndex(m_current))
        return;
    // The typed text is in the old unit, so it has to be stored before Unit changes.
    StoreThreshold(m_current);
    const auto* combo = Item<QComboBox>(1941);
    const int selection = combo ? std::max(0, combo->currentIndex()) : 0;
    m_table[m_current].Unit = static_cast<std::uint16_t>(selection);
    // Tells ShowAlarm to convert and show the same entry again without storing the edit or
    // rebuilding the unit combo.
    m_unitChange = true;
    ShowAlarm(m_current);
    m_unitChange = false;
    FillAlarmLists();
}

void CDialog_Alarms::OnListClick(int list, int row)
{
    auto* lv = Item<ui::ListView>(ListId(list));
    if (!lv || row < 0)
        return;
    const int top = lv->GetTopIndex();
    // Only rows in view are accepted. With 9 items, top row 3 and 5 rows to a page, last is 8, so
    // rows 3 to 7 pass. The test against m_index also keeps the lookup below in bounds.
    const int last = std::min(lv->GetItemCount(), top + lv->GetCountPerPage());
    if (row < top || row >= last || row >= static_cast<int>(m_index[list].size()))
        return;
    // Covers the whole switch, so a change of the edit's text on the way is not taken by
    // OnThresholdEdited as typing.
    m_showing = true;
    ShowAlarm(m_index[list][row]);
    m_showing = false;
    m_lastList = list;
    if (list == kSuppressed)
        m_suppressedRow = row;
}

// Gives the selected suppressed alarms the flag of the target list. Without a selection the last
// clicked row is used. That remembered row then returns to 0, or to the last row if it lay beyond
// the list: with 4 rows, 2 becomes 0 and 5 becomes 3.
void CDialog_Alarms::MoveSuppressed(int toList)
{
    auto* lv = Item<ui::ListView>(ListId(kSuppressed));
    if (!lv || !m_table)
        return;
    std::vector<int> rows = lv->GetSelectedRows();
    const int count = lv->GetItemCount();
    if (rows.empty() && m_suppressedRow < count)
        rows.push_back(m_suppressedRow);
    // The remembered row is reset once the rows are taken, before they move.
    m_suppressedRow = count > m_suppressedRow ? 0 : std::max(0, count - 1);
    // Setting flags does not disturb m_index, so the row numbers stay good through the loop; the
    // lists change only in the refill after it.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        if (*it < 0 || *it >= static_cast<int>(m_index[kSuppressed].size()))
            continue;
        AlarmEntry& e = m_table[m_index[kSuppressed][*it]];
        if (toList == kSingle)
            e.Single = 1;
        else
            e.Multiple = 1;
        e.Active = 1;
        e.Changed = 1;
    }
    FillAlarmLists();
}

// Clears the flag of one list on the selected rows, or on the top row when none is selected. An
// entry that still has the other flag stays in that list; one with neither shows up under
// suppressed after the refill.
void CDialog_Alarms::RemoveFromList(int list)
{
    auto* lv = Item<ui::ListView>(ListId(list));
    if (!lv || !m_table)
        return;
    std::vector<int> rows = lv->GetSelectedRows();
    if (rows.empty() && lv->GetItemCount() > 0)
        rows.push_back(0);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        if (*it < 0 || *it >= static_cast<int>(m_index[list].size()))
            continue;
        AlarmEntry& e = m_table[m_index[list][*it]];
        if (list == kSingle)
            e.Single = 0;
        else
            e.Multiple = 0;
        e.Active = 0;
        e.Changed = 1;
    }
    FillAlarmLists();
}

std::optional<int> CDialog_Alarms::ReadDuration()
{
    auto* spin = Item<ui::SpinButton>(2013);
    // This is the number the field falls back to when its text is refused: the stored duration,
    // else the spin position, else 0.
    const int before = m_settings ? m_settings->Duration : (spin ? spin->GetPos() : 0);
    const std::optional<double> typed =
        ui::ReadNumberField(*this, 2012, ui::NumberKind::Integer, ui::FormatQ("%d", before));
    if (!typed)
        return std::nullopt;
    return ClampAlarmDuration(static_cast<int>(*typed));
}

// Puts the clamped number back into the edit and the spin button. The settings are not touched
// until OnOK.
void CDialog_Alarms::OnDurationKillFocus()
{
    const std::optional<int> v = ReadDuration();
    if (!v)
        return;
    SetDlgItemText(2012, ui::FormatQ("%d", *v));
    if (auto* spin = Item<ui::SpinButton>(2013))
        spin->SetPos(*v);
}

void CDialog_Alarms::OnOK()
{
    // A refused threshold keeps the dialog open, with the earlier value back in the entry.
    if (!StoreThreshold(m_current))
        return;
    // The rules are checked on a table of exactly kAlarmCount entries, so a shorter table from the
    // caller is not checked; copying from it would read past its end.
    if (m_table && m_entryCount >= kAlarmCount)
    {
        AlarmTable table{};
        std::copy(m_table, m_table + kAlarmCount, table.begin());
        const AlarmRuleCheck check = CheckAlarmRules(table, m_caps, m_descending);
        if (!check.ok)
        {
            if (check.inputNameId)
            {
                const std::string name(res::LoadString(check.inputNameId));
                ui::MessageBoxFormat(check.messageId, ui::MsgIcon::Information, ui::MsgButtons::Ok,
                                     name, name);
            }
            else
                ui::MessageBoxId(check.messageId, ui::MsgIcon::Information, ui::MsgButtons::Ok,
                                 this);
            return;
        }
    }
    if (m_caps.duration && m_settings)
    {
        const std::optional<int> v = ReadDuration();
        if (!v)
            return;
        if (*v != m_settings->Duration)
            m_settings->Changed = 1;
        m_settings->Duration = *v;
        const int checked = IsDlgButtonChecked(2015) ? 1 : 0;
        // Both sides are brought to 0 or 1 first, so a stored value such as 5 counts as equal to a
        // ticked box and raises no change.
        if (checked != (m_settings->DoNotApplyToPlots != 0 ? 1 : 0))
        {
            if (m_store)
                m_store->WriteInt(res::LoadString(2566), kDoNotApplyValueName, checked);
            m_settings->DoNotApplyToPlots = checked;
            m_settings->Changed = 1;
        }
    }
    EndDialog(ui::IDOK);
}

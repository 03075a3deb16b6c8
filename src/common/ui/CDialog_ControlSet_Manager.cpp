/*
 * Builds and manages repeated rows of dialog controls from arrays that describe one row.
 * Initialize must succeed first: it copies the description that creation later reads. Widgets are
 * not remembered; they are looked up in the parent by set number plus base id whenever they are
 * moved, shown or destroyed. The highest set number seen so far is the shared state that limits
 * which sets can be shown or destroyed. The combo box helpers at the end are also used when a set
 * is created.
 */
#include "common/ui/CDialog_ControlSet_Manager.h"

#include "ui/Controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>

int CDialog_ControlSet_Manager::Initialize(QWidget* parent, std::span<const std::uint16_t> baseIds,
                                           std::span<const std::uint16_t> kinds,
                                           std::span<const ui::StyleBits> styles,
                                           const std::vector<std::string>* texts)
{
    // The old state is dropped before the arguments are checked, so a failed call leaves the
    // arrays empty. The control count is set even then, which is why CreateSet also tests the size
    // of m_BaseIds.
    m_Parent = parent;
    m_ControlCount = kControlCount;
    m_BaseIds.clear();
    m_Kinds.clear();
    m_Styles.clear();
    m_Texts.clear();
    m_HighestSet = -1;
    if (!parent || !texts || texts->size() < kControlCount || baseIds.size() < kControlCount ||
        kinds.size() < kControlCount || styles.size() < kControlCount)
        return 0;
    // Longer arrays are accepted, but only their first twelve entries are used.
    m_BaseIds.assign(baseIds.begin(), baseIds.begin() + kControlCount);
    m_Kinds.assign(kinds.begin(), kinds.begin() + kControlCount);
    m_Styles.assign(styles.begin(), styles.begin() + kControlCount);
    m_Texts.assign(texts->begin(), texts->begin() + kControlCount);
    return 1;
}

int CDialog_ControlSet_Manager::GetControlRects(std::vector<QRect>& rects, QWidget* parent,
                                                std::span<const std::uint16_t> ids, int n)
{
    if (!parent || n < 0)
        return 0;
    // With fewer ids than n, the rectangles of the given ids are still filled in, but the result
    // is 0.
    const std::size_t count = std::min(static_cast<std::size_t>(n), ids.size());
    // The vector only grows; entries beyond count keep their old values.
    if (rects.size() < count)
        rects.resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        QWidget* w = ui::FindControl(parent, ids[i]);
        if (!w)
            return 0;
        rects[i] = w->geometry();
    }
    return count == static_cast<std::size_t>(n) ? 1 : 0;
}

int CDialog_ControlSet_Manager::CreateSet(std::span<const QRect> rects, int n,
                                          const WordArray* keep)
{
    // Raised before the checks and the creation, so that a set that fails partway still passes the
    // range test in DestroySet.
    m_HighestSet = std::max(m_HighestSet, n);
    if (!m_Parent || n < 0 || rects.size() < m_ControlCount || m_BaseIds.size() < m_ControlCount)
        return 0;
    // One factory for the whole set, so that its radio buttons form their groups.
    ui::ControlFactory factory(m_Parent);
    for (std::uint32_t i = 0; i < m_ControlCount; ++i)
    {
        // The keep list holds base ids, not ids of a particular set, so an entry applies to that
        // control in whichever set is handled. A kept control that is not found is passed over
        // without an error.
        if (keep && FindWord(*keep, m_BaseIds[i]) >= 0)
        {
            if (QWidget* w = ui::FindControl(m_Parent, n + m_BaseIds[i]))
            {
                w->setGeometry(rects[i]);
                w->update();
            }
            continue;
        }
        // Stops at the first failure; controls created before it stay in the parent.
        if (!CreateControl(factory, n, i, rects[i]))
            return 0;
    }
    return 1;
}

int CDialog_ControlSet_Manager::CreateControl(ui::ControlFactory& factory, int n, std::uint32_t i,
                                              const QRect& rect)
{
    m_HighestSet = std::max(m_HighestSet, n);
    if (i >= m_ControlCount || i >= m_Kinds.size())
        return 0;
    ui::ControlTemplate c;
    // Set 2 of base id 1000 gets id 1002. Base ids must therefore lie further apart than the
    // highest set number, or two controls would share an id.
    c.id = n + m_BaseIds[i];
    c.text = m_Texts[i].c_str();
    ui::StyleBits s = m_Styles[i];
    switch (m_Kinds[i])
    {
    case KIND_STATIC:
        c.kind = ui::ControlKind::Label;
        s = 0; // a plain left-aligned text whatever its style entry says
        break;
    case KIND_EDIT:
        c.kind = ui::ControlKind::Edit;
        s |= ui::style::ClientEdge;
        break;
    case KIND_BUTTON:
        // The first matching style bit decides, so a group box wins over a radio button and that
        // over a check box.
        c.kind = (s & ui::style::GroupBoxButton)    ? ui::ControlKind::GroupBox
                 : (s & ui::style::AutoRadioButton) ? ui::ControlKind::RadioButton
                 : (s & ui::style::AutoCheckBox)    ? ui::ControlKind::CheckBox
                                                    : ui::ControlKind::PushButton;
        break;
    case KIND_COMBO:
        c.kind = ui::ControlKind::ComboBox;
        break;
    case KIND_LISTBOX:
        c.kind = ui::ControlKind::ListBox;
        break;
    default:
        return 1; // other kinds are skipped
    }
    // Created controls stay hidden until their set is shown, unless their style says visible.
    if (!(s & ui::style::Visible))
        s |= ui::style::Hidden;
    c.styles = s;
    QWidget* w = factory.Create(c, rect);
    if (!w)
        return 0;
    // The font must be set before the drop height is computed, because an empty combo box is
    // measured by its font.
    w->setFont(m_Parent->font());
    if (auto* combo = qobject_cast<QComboBox*>(w))
        SetComboDropHeight(combo);
    return 1;
}

int CDialog_ControlSet_Manager::DestroySets(int last, const WordArray* keep)
{
    // The loop ends when s equals this value. If last lies above the highest set, the existing
    // sets are destroyed, then DestroySet refuses the next one and the result is 0.
    const auto end = static_cast<std::uint32_t>(last);
    for (std::uint32_t s = 0;; ++s)
    {
        if (!DestroySet(s, keep))
            return 0;
        if (s == end)
            break;
    }
    // Reset whatever last was; from here on showing or destroying returns 0 until another set is
    // created.
    m_HighestSet = -1;
    return 1;
}

int CDialog_ControlSet_Manager::DestroySet(std::uint32_t s, const WordArray* keep)
{
    // The sign is tested first, since -1 cast to unsigned would exceed any set number.
    if (m_HighestSet < 0 || static_cast<std::uint32_t>(m_HighestSet) < s)
        return 0;
    for (std::uint32_t i = 0; i < m_ControlCount && i < m_BaseIds.size(); ++i)
    {
        if (keep && FindWord(*keep, m_BaseIds[i]) >= 0)
            continue;
        QWidget* w = ui::FindControl(m_Parent, static_cast<int>(s) + m_BaseIds[i]);
        // Other kinds were skipped by CreateControl, so a control found under such an id was not
        // made here and is left alone.
        if (w && m_Kinds[i] <= KIND_LISTBOX)
            delete w;
    }
    return 1;
}

int CDialog_ControlSet_Manager::ShowSets(int first, int last, bool show)
{
    const auto begin = static_cast<std::uint32_t>(first);
    const auto end = static_cast<std::uint32_t>(last);
    // Sets are switched in ascending order; on reaching one above the highest, the result is 0 but
    // the earlier ones stay switched. If first is above last, nothing happens and the result is 1.
    for (std::uint32_t s = begin; s <= end; ++s)
    {
        if (m_HighestSet < 0 || static_cast<std::uint32_t>(m_HighestSet) < s)
            return 0;
        for (std::uint32_t i = 0; i < m_ControlCount && i < m_BaseIds.size(); ++i)
            if (QWidget* w = ui::FindControl(m_Parent, static_cast<int>(s) + m_BaseIds[i]))
                w->setVisible(show);
        if (s == 0xFFFFFFFFu)
            break;
    }
    return 1;
}

// A field of 21, items of 16 and edges of 2 give 21 + 320 + 8 = 349.
int ComboDropHeight(int fieldHeight, int itemHeight, int edgeHeight)
{
    return fieldHeight + 20 * itemHeight + 4 * edgeHeight;
}

int SetComboDropHeight(QComboBox* combo)
{
    if (!combo)
        return 0;
    // The dropped list shows 20 items; the field keeps its own height and width.
    combo->setMaxVisibleItems(20);
    // Without rows the size hint is not positive, and the font height stands in for the item
    // height below.
    const int item = combo->view() ? combo->view()->sizeHintForRow(0) : 0;
    const int edge = combo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, combo);
    // Stored as a dynamic property holding the value of this moment; call again after the font,
    // the field height or the row height changes.
    combo->setProperty(
        "ui_drop_height",
        ComboDropHeight(combo->height(), item > 0 ? item : combo->fontMetrics().height(), edge));
    return 1;
}

#pragma once
// Repeats one row of twelve dialog controls as further rows ("sets") at run time: the control of
// set n at index i has the id n + base id i. Sets are created, moved, shown, hidden and
// destroyed whole; controls named in a keep list already exist and are only moved.
#include "common/ArraySearch.h"
#include "ui/DialogTemplate.h"

#include <QRect>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QComboBox;
class QWidget;
namespace ui
{
class ControlFactory;
}

class CDialog_ControlSet_Manager
{
public:
    // Kinds of the controls of a set.
    enum Kind : std::uint16_t
    {
        KIND_STATIC = 0,
        KIND_EDIT = 1,
        KIND_BUTTON = 2, // push button, or radio, check or group box as its style says
        KIND_COMBO = 3,
        KIND_LISTBOX = 4,
    };
    static constexpr std::uint32_t kControlCount = 12;

    CDialog_ControlSet_Manager() = default;
    virtual ~CDialog_ControlSet_Manager() = default;

    // 1 when parent is given, the three arrays hold at least 12 entries and texts 12 strings.
    int Initialize(QWidget* parent, std::span<const std::uint16_t> baseIds,
                   std::span<const std::uint16_t> kinds, std::span<const ui::StyleBits> styles,
                   const std::vector<std::string>* texts);
    // The geometry of the parent's controls with the ids; 0 at the first id without control.
    static int GetControlRects(std::vector<QRect>& rects, QWidget* parent,
                               std::span<const std::uint16_t> ids, int n);
    // Creates set n with one rectangle per control index.
    int CreateSet(std::span<const QRect> rects, int n, const WordArray* keep);
    // Destroys sets 0..last.
    int DestroySets(int last, const WordArray* keep);
    // Shows (show true) or hides the controls of sets first..last, kept ones included.
    int ShowSets(int first, int last, bool show);

    QWidget* Parent() const { return m_Parent; }
    std::uint32_t ControlCount() const { return m_ControlCount; }
    int HighestSet() const { return m_HighestSet; }
    const WordArray& BaseIds() const { return m_BaseIds; }

private:
    int CreateControl(ui::ControlFactory& factory, int n, std::uint32_t i, const QRect& rect);
    int DestroySet(std::uint32_t s, const WordArray* keep);

    QWidget* m_Parent = nullptr;
    std::uint32_t m_ControlCount = 0;
    WordArray m_BaseIds;
    WordArray m_Kinds;
    std::vector<ui::StyleBits> m_Styles;
    std::vector<std::string> m_Texts;
    int m_HighestSet = -1;
};

// Lets the list of a combo box drop 20 items deep; 0 without a combo box.
int SetComboDropHeight(QComboBox* combo);
// The height that a dropped combo box takes: field + 20 items + four edges.
int ComboDropHeight(int fieldHeight, int itemHeight, int edgeHeight);

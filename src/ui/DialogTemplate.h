#pragma once
// Dialog templates as plain data: caption, font and size, and every control with its id, kind,
// text, styles and position in dialog units. The widget builder (ui/Dialog.h) turns a template
// into Qt widgets; this header itself needs no Qt, so templates can be written anywhere.
#include <cstdint>
#include <vector>

namespace ui
{

// Results and ids shared by every dialog.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// A control without an id of its own (labels and frames that nothing addresses).
inline constexpr int kNoId = -1;

enum class ControlKind
{
    Label,
    Edit,
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ComboBox,
    ListBox,
    ListView,
    Spin,
    Slider,
    ScrollBar,
    Picture,
};

using StyleBits = std::uint64_t;

// Control styles. A control is visible and enabled unless Hidden or Disabled is given.
namespace style
{
// any control
inline constexpr StyleBits Hidden = 1ull << 0;
inline constexpr StyleBits Disabled = 1ull << 1;
inline constexpr StyleBits Group = 1ull << 2; // starts a group (radio buttons, tab groups)
inline constexpr StyleBits TabStop = 1ull << 3;
inline constexpr StyleBits Border = 1ull << 4;
inline constexpr StyleBits VScroll = 1ull << 5;
inline constexpr StyleBits HScroll = 1ull << 6;
inline constexpr StyleBits ClientEdge = 1ull << 7; // sunken border
// Only the control-set replicator reads this: a control it creates is hidden unless Visible.
inline constexpr StyleBits Visible = 1ull << 8;
// text alignment (labels, edits, buttons)
inline constexpr StyleBits Centre = 1ull << 10;
inline constexpr StyleBits Right = 1ull << 11;
inline constexpr StyleBits NoWordWrap = 1ull << 12;
inline constexpr StyleBits CentreVertically = 1ull << 13;
// buttons; the three button types let the replicator's generic "button" kind become a radio
// button, a check box or a group box as its style says
inline constexpr StyleBits DefaultButton = 1ull << 16;
inline constexpr StyleBits AutoRadioButton = 1ull << 17;
inline constexpr StyleBits AutoCheckBox = 1ull << 18;
inline constexpr StyleBits GroupBoxButton = 1ull << 19;
// edits
inline constexpr StyleBits Multiline = 1ull << 24;
inline constexpr StyleBits ReadOnly = 1ull << 25;
inline constexpr StyleBits AutoHScroll = 1ull << 26;
inline constexpr StyleBits AutoVScroll = 1ull << 27;
inline constexpr StyleBits Number = 1ull << 28;
inline constexpr StyleBits Password = 1ull << 29;
inline constexpr StyleBits WantReturn = 1ull << 30;
// combo boxes and list boxes
inline constexpr StyleBits DropDownList = 1ull << 32; // selection only
inline constexpr StyleBits DropDown = 1ull << 33;     // editable field with a list
inline constexpr StyleBits Sort = 1ull << 34;
inline constexpr StyleBits MultipleSelection = 1ull << 35;
// list views
inline constexpr StyleBits Report = 1ull << 40;
inline constexpr StyleBits ShowSelectionAlways = 1ull << 41;
inline constexpr StyleBits NoSortHeader = 1ull << 42;
inline constexpr StyleBits SingleSelection = 1ull << 43;
// up-down (spin) controls
inline constexpr StyleBits AlignRight = 1ull << 48;  // sits inside the right end of its buddy
inline constexpr StyleBits ArrowKeys = 1ull << 49;   // the buddy's up and down keys step it
inline constexpr StyleBits AutoBuddy = 1ull << 50;   // the control made just before is its buddy
inline constexpr StyleBits SetBuddyInt = 1ull << 51; // writes its position into the buddy
inline constexpr StyleBits NoThousands = 1ull << 52;
// sliders and scroll bars
inline constexpr StyleBits Vertical = 1ull << 56;
inline constexpr StyleBits NoTicks = 1ull << 57;
} // namespace style

struct ControlTemplate
{
    int id = kNoId;
    ControlKind kind = ControlKind::Label;
    const char* text = ""; // UTF-8
    StyleBits styles = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
};

struct DialogTemplate
{
    int id = 0;
    const char* caption = ""; // UTF-8
    // The dialog font. The names of the original fonts ("MS Sans Serif", "MS Shell Dlg") stand
    // for the system's sans-serif font at the given size.
    const char* fontName = "MS Sans Serif";
    int fontPoints = 8;
    int cx = 0, cy = 0; // client size in dialog units
    std::vector<ControlTemplate> controls;
};

} // namespace ui

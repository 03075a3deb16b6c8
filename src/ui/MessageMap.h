#pragma once
// Routing by id: a window or dialog declares, like a message map, which handler runs for which
// notification of which control or command id (or id range). The first matching entry wins, in
// the order of declaration. Plain C++; the widget layer feeds it from Qt signals.
#include <functional>
#include <vector>

namespace ui
{

enum class Notify
{
    Command,         // a button click (push, check or radio button), a menu item, an accelerator
    SelChange,       // combo box or list box: the user chose another entry
    EditChange,      // an edit's text changed (also when the program sets it)
    KillFocus,       // a control lost the keyboard focus
    SetFocus,        // a control got the keyboard focus
    ListClick,       // a click in a list view or list box; value = row under the cursor or -1
    ListDoubleClick, // a double click in a list view or list box; value as ListClick
    CheckChange,     // a check box or radio button changed state; value = 1 checked, 0 not
    SpinDelta,       // an up-down control is about to move; value = delta (+1 up, -1 down)
    HScroll,         // horizontal slider or scroll bar; code = ScrollCode, value = position
    VScroll,         // vertical slider or scroll bar; as HScroll
    ReleasedCapture, // a slider let go of the mouse
};

// What a slider or scroll bar reports with HScroll and VScroll.
enum class ScrollCode
{
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4, // the thumb was let go at value
    ThumbTrack = 5,    // the thumb is being dragged, at value
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
};

struct NotifyArgs
{
    int value = 0;
    int code = 0;
    // A SpinDelta handler sets this to keep the up-down control from moving.
    bool reject = false;
};

// What an update handler may change on the menu item or toolbar button of a command.
struct CommandUI
{
    int id = 0;
    bool enabled = true;
    int checked = -1; // -1 leave as it is, 0 unchecked, 1 checked
    void Enable(bool on = true) { enabled = on; }
    void SetCheck(int state = 1) { checked = state; }
};

class MessageMap
{
public:
    using Handler = std::function<void(int id, NotifyArgs& args)>;
    using UpdateHandler = std::function<void(CommandUI& ui)>;

    // General form: code for ids first..last.
    void On(Notify code, int first, int last, Handler handler);

    // The usual entries, each reading like its line of a message map.
    void Command(int id, std::function<void()> handler);
    void CommandRange(int first, int last, std::function<void(int id)> handler);
    void SelChange(int id, std::function<void()> handler);
    void SelChangeRange(int first, int last, std::function<void(int id)> handler);
    void EditChange(int id, std::function<void()> handler);
    void KillFocus(int id, std::function<void()> handler);
    void ListClick(int id, std::function<void(int row)> handler);
    void CheckChange(int id, std::function<void(bool checked)> handler);
    void SpinDelta(int id, std::function<void(int delta, bool& reject)> handler);
    void HScroll(std::function<void(ScrollCode code, int position, int sourceId)> handler);
    void ReleasedCapture(int id, std::function<void()> handler);
    void UpdateCommand(int id, UpdateHandler handler);
    void UpdateCommandRange(int first, int last, UpdateHandler handler);

    // Runs the first entry for code and id; false when none matches.
    bool Dispatch(Notify code, int id, NotifyArgs& args) const;
    bool Dispatch(Notify code, int id, int value = 0);
    // Runs the update handler of id; false when none is declared (the item stays as it is).
    bool UpdateUI(CommandUI& ui) const;
    bool Has(Notify code, int id) const;

private:
    struct Entry
    {
        Notify code;
        int first;
        int last;
        Handler handler;
    };
    struct UpdateEntry
    {
        int first;
        int last;
        UpdateHandler handler;
    };
    std::vector<Entry> entries_;
    std::vector<UpdateEntry> updates_;
};

} // namespace ui

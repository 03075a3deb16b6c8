/*
 * Keeps two ordered lists of id ranges, one for notifications and one for update handlers, and
 * runs the first entry that fits. The named methods wrap a handler with a simpler signature into
 * the general one and store it through On, while the update methods fill their own list. Dispatch
 * and UpdateUI search from the front, so declaration order is priority: a range 100 to 199
 * declared before a single entry for 150 takes 150 as well.
 */
#include "ui/MessageMap.h"

#include <utility>

namespace ui
{

void MessageMap::On(Notify code, int first, int last, Handler handler)
{
    // Ends given in reverse are accepted: 20 and 10 are stored as 10 to 20. The searches rely on
    // first <= last.
    if (first > last)
        std::swap(first, last);
    entries_.push_back({code, first, last, std::move(handler)});
}

void MessageMap::Command(int id, std::function<void()> handler)
{
    On(Notify::Command, id, id, [h = std::move(handler)](int, NotifyArgs&) { h(); });
}

void MessageMap::CommandRange(int first, int last, std::function<void(int id)> handler)
{
    On(Notify::Command, first, last, [h = std::move(handler)](int id, NotifyArgs&) { h(id); });
}

void MessageMap::SelChange(int id, std::function<void()> handler)
{
    On(Notify::SelChange, id, id, [h = std::move(handler)](int, NotifyArgs&) { h(); });
}

void MessageMap::SelChangeRange(int first, int last, std::function<void(int id)> handler)
{
    On(Notify::SelChange, first, last, [h = std::move(handler)](int id, NotifyArgs&) { h(id); });
}

void MessageMap::EditChange(int id, std::function<void()> handler)
{
    On(Notify::EditChange, id, id, [h = std::move(handler)](int, NotifyArgs&) { h(); });
}

void MessageMap::KillFocus(int id, std::function<void()> handler)
{
    On(Notify::KillFocus, id, id, [h = std::move(handler)](int, NotifyArgs&) { h(); });
}

void MessageMap::ListClick(int id, std::function<void(int row)> handler)
{
    // The row is passed on unchanged, so the handler must expect -1 for a click on no row.
    On(Notify::ListClick, id, id,
       [h = std::move(handler)](int, NotifyArgs& args) { h(args.value); });
}

void MessageMap::CheckChange(int id, std::function<void(bool checked)> handler)
{
    On(Notify::CheckChange, id, id,
       [h = std::move(handler)](int, NotifyArgs& args) { h(args.value != 0); });
}

void MessageMap::SpinDelta(int id, std::function<void(int delta, bool& reject)> handler)
{
    // The handler gets args.reject by reference, so what it sets is still there for the caller of
    // Dispatch to read.
    On(Notify::SpinDelta, id, id,
       [h = std::move(handler)](int, NotifyArgs& args) { h(args.value, args.reject); });
}

void MessageMap::HScroll(std::function<void(ScrollCode code, int position, int sourceId)> handler)
{
    // Every horizontal scroll source of the window, as one handler receives them all.
    On(Notify::HScroll, -0x7fffffff, 0x7fffffff,
       [h = std::move(handler)](int id, NotifyArgs& args)
       { h(static_cast<ScrollCode>(args.code), args.value, id); });
}

void MessageMap::ReleasedCapture(int id, std::function<void()> handler)
{
    On(Notify::ReleasedCapture, id, id, [h = std::move(handler)](int, NotifyArgs&) { h(); });
}

void MessageMap::UpdateCommand(int id, UpdateHandler handler)
{
    // A separate list lets one id have both a command entry and an update entry.
    updates_.push_back({id, id, std::move(handler)});
}

void MessageMap::UpdateCommandRange(int first, int last, UpdateHandler handler)
{
    if (first > last)
        std::swap(first, last);
    updates_.push_back({first, last, std::move(handler)});
}

bool MessageMap::Dispatch(Notify code, int id, NotifyArgs& args) const
{
    for (const Entry& e : entries_)
    {
        if (e.code == code && id >= e.first && id <= e.last)
        {
            // A copy, so that a handler may add entries to the map while it runs.
            Handler h = e.handler;
            h(id, args);
            return true;
        }
    }
    return false;
}

// The arguments live only in this call, so a handler's reject is dropped. A caller that needs it
// must pass its own NotifyArgs.
bool MessageMap::Dispatch(Notify code, int id, int value)
{
    NotifyArgs args;
    args.value = value;
    return Dispatch(code, id, args);
}

bool MessageMap::UpdateUI(CommandUI& ui) const
{
    for (const UpdateEntry& e : updates_)
    {
        if (ui.id >= e.first && ui.id <= e.last)
        {
            // Copied for the same reason as in Dispatch.
            UpdateHandler h = e.handler;
            h(ui);
            return true;
        }
    }
    return false;
}

// Uses the same test as Dispatch but runs nothing; update entries don't count.
bool MessageMap::Has(Notify code, int id) const
{
    for (const Entry& e : entries_)
        if (e.code == code && id >= e.first && id <= e.last)
            return true;
    return false;
}

} // namespace ui

#pragma once
// Menus and accelerator tables as plain data: ids, texts with "&" mnemonics (a tab before the
// shortcut text, as in "&Neu\tCtrl+N"), popups with their items, and item states. No Qt here;
// ui/Menus.h makes Qt menus of them.
#include <utility>
#include <vector>

namespace ui
{

namespace mf
{
inline constexpr unsigned Popup = 1u << 0; // an item that opens a submenu (items below)
inline constexpr unsigned Separator = 1u << 1;
inline constexpr unsigned Checked = 1u << 2;
inline constexpr unsigned Grayed = 1u << 3;   // disabled and shown grey
inline constexpr unsigned Disabled = 1u << 4; // disabled
} // namespace mf

struct MenuItemTemplate
{
    int id = 0;            // command id; 0 for separators and popups
    const char* text = ""; // UTF-8
    unsigned flags = 0;
    std::vector<MenuItemTemplate> items; // the submenu of a popup

    MenuItemTemplate(int commandId, const char* itemText, unsigned itemFlags = 0)
        : id(commandId), text(itemText), flags(itemFlags)
    {
    }
    MenuItemTemplate(int commandId, const char* itemText, unsigned itemFlags,
                     std::vector<MenuItemTemplate> subItems)
        : id(commandId), text(itemText), flags(itemFlags), items(std::move(subItems))
    {
    }
};

// Short forms for tables: a popup with its items, and a separator.
inline MenuItemTemplate MenuPopup(const char* text, std::vector<MenuItemTemplate> items,
                                  unsigned flags = 0)
{
    return MenuItemTemplate(0, text, flags | mf::Popup, std::move(items));
}
inline MenuItemTemplate MenuSeparator()
{
    return MenuItemTemplate(0, "", mf::Separator);
}

// A menu resource: a bar of popups (the menu bar, or a context menu in its first popup).
struct MenuTemplate
{
    int id = 0;
    std::vector<MenuItemTemplate> items;
};

namespace acc
{
inline constexpr unsigned Ctrl = 1u << 0;
inline constexpr unsigned Shift = 1u << 1;
inline constexpr unsigned Alt = 1u << 2;
} // namespace acc

struct AcceleratorEntry
{
    int key = 0; // a Qt key code; letters and digits are their upper-case ASCII codes
    unsigned modifiers = 0;
    int id = 0;
};

struct AcceleratorTable
{
    int id = 0;
    std::vector<AcceleratorEntry> entries;
};

} // namespace ui

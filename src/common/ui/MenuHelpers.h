#pragma once
// Menu surgery for the per-device and per-plot menus: deleting the tail of a menu, inserting a
// loaded menu's popup as a submenu, copying its items in, and adding an offset to command ids.
// Menus are QMenu or QMenuBar objects (see ui/Menus.h); a "loaded" menu is the top menu of a
// menu resource, whose first item is the popup used.
#include <QMenu>
#include <QString>
#include <memory>

// Deletes every item from position to the end; 1.
int DeleteMenuItemsFrom(QWidget* menu, int position);
// Inserts the loaded menu's first popup as a popup item at position, titled title (or, when
// title is null, with the text of the loaded menu's first item). Consumes loaded; 1/0.
int InsertSubMenu(const QString* title, QWidget* menu, std::unique_ptr<QMenu>& loaded,
                  int position);
// Inserts copies of the items of the loaded menu's first popup at position (submenus are carried
// over); count receives the number inserted. Consumes loaded when the result is 1.
int SpliceMenuItems(QWidget* menu, int& count, std::unique_ptr<QMenu>& loaded, int position);
// Adds offset to the command id of every command item of menu and its submenus, each becoming
// an enabled, unchecked item; separators are left alone. 1/0.
int OffsetMenuCommandIds(QWidget* menu, int offset);

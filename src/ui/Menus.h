#pragma once
// Qt menus made from menu templates, and what the windows do with them: items found by
// command id or position, check and enable states, commands routed by id, update handlers,
// popup menus at a point and accelerators.
//
// A "menu" here is a QMenu or a QMenuBar (both hold their items as actions). An item's command id
// is kept on its action; a separator has id 0 and a popup item id -1.
#include "ui/MenuTemplate.h"
#include "ui/MessageMap.h"

#include <QMenu>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QMenuBar;
class QKeyEvent;
class QShortcut;

namespace ui
{

// The menu of a resource: one QMenu whose items are the template's top-level items (usually
// popups). The caller owns it.
std::unique_ptr<QMenu> LoadMenu(const MenuTemplate& menuTemplate);
// Fills a menu bar (emptied first) with the template's top-level items.
void FillMenuBar(QMenuBar* bar, const MenuTemplate& menuTemplate);
// Appends the items of a template list to a menu.
void AppendMenuItems(QWidget* menu, const std::vector<MenuItemTemplate>& items);

int CommandId(const QAction* action); // 0 separator, -1 popup
int GetMenuItemCount(const QWidget* menu);
int GetMenuItemID(const QWidget* menu, int position); // -1 also for a position beyond the end
QAction* GetMenuItem(const QWidget* menu, int position);
QMenu* GetSubMenu(const QWidget* menu, int position);
// The text of the item at a position (with its "&" marks).
QString GetMenuString(const QWidget* menu, int position);
// The text of the first item with a command id in a template and its popups, depth first;
// null when none has it.
const char* FindMenuText(const std::vector<MenuItemTemplate>& items, int id);
// A menu text as plain words: the "&" marks gone ("&&" stays one "&") and the shortcut after
// the tab cut off.
QString PlainMenuText(const QString& text);
// The first command item with id in menu and its submenus, depth first.
QAction* FindMenuCommand(const QWidget* menu, int id);

// Inserts a command item (or a separator with mf::Separator) before position; a position beyond
// the end appends. Returns the item.
QAction* InsertMenuItem(QWidget* menu, int position, unsigned flags, int id, const QString& text);
QAction* AppendMenuItem(QWidget* menu, unsigned flags, int id, const QString& text);
// Inserts a popup item that carries sub (which becomes a child of menu) before position.
QAction* InsertPopupItem(QWidget* menu, int position, QMenu* sub, const QString& text);
// Deletes the item at a position (and its submenu, when the menu owns it); false when none.
bool DeleteMenuItem(QWidget* menu, int position);
// Sets an item's command id (the item stays where it is).
void SetCommandId(QAction* action, int id);

// States by command id, in menu and its submenus; false when no item has the id.
bool CheckMenuItem(QWidget* menu, int id, bool checked);
bool EnableMenuItem(QWidget* menu, int id, bool enabled);
bool IsMenuItemChecked(const QWidget* menu, int id);
bool IsMenuItemEnabled(const QWidget* menu, int id);
void SetItemChecked(QAction* action, bool checked);

// Every command chosen in menu or its submenus runs handler with its id. A checked item is not
// toggled by choosing it: its check mark is what the program sets.
void ConnectMenuCommands(QWidget* menu, std::function<void(int id)> handler);
// Runs the update handlers of map for every command item of menu and its submenus.
void UpdateMenuCommandUI(QWidget* menu, const MessageMap& map);

// Shows a popup menu at a point of the screen and returns the command id chosen, 0 for none.
int TrackPopupMenu(QMenu* menu, const QPoint& globalPos);
using PopupMenuHandler = std::function<int(QMenu& menu, const QPoint& globalPos)>;
// Replaces how popups are shown (tests choose an item); returns the handler before.
PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler);

// The key sequence of an accelerator entry.
QKeySequence AcceleratorKey(const AcceleratorEntry& entry);
// Makes a shortcut of window for every entry that runs handler with its command id; the number
// of shortcuts made.
int InstallAccelerators(QWidget* window, const AcceleratorTable& table,
                        std::function<void(int id)> handler);
// The command id of the entry that a key press matches (its key with exactly the entry's Ctrl,
// Shift and Alt), 0 for none: the translation of a key press that reaches a window's widgets
// before they see it.
int TranslateAccelerator(const AcceleratorTable& table, const QKeyEvent& event);

} // namespace ui

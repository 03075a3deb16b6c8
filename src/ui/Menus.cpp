/*
 * Builds Qt menus and shortcuts from plain tables and lets callers address menu items by position
 * or command id. Each command's id is kept as a property on its QAction, which the search, state
 * and click functions read back through CommandId. The functions take a QWidget so that they work
 * on both menu bars and popup menus. Commands come back to the caller through the handlers given
 * to ConnectMenuCommands and InstallAccelerators, or as the result of TrackPopupMenu and
 * TranslateAccelerator.
 */
#include "ui/Menus.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <utility>

namespace ui
{

namespace
{
const char* const kIdProperty = "ui_command_id";
// The check state the program set, kept apart from Qt's own, which changes with a click.
const char* const kCheckedProperty = "ui_checked";

PopupMenuHandler& PopupHandler()
{
    static PopupMenuHandler handler;
    return handler;
}

// Null for a position outside the menu. Qt's insertAction appends when given null, which is why
// position -1 means the end.
QAction* Before(const QWidget* menu, int position)
{
    const QList<QAction*> items = menu->actions();
    return position >= 0 && position < items.size() ? items[position] : nullptr;
}

// Only disables or checks; without these flags the action keeps the state it has.
void Apply(QAction* a, unsigned flags)
{
    if (flags & (mf::Grayed | mf::Disabled))
        a->setEnabled(false);
    if (flags & mf::Checked)
        SetItemChecked(a, true);
}
} // namespace

// The menu has no parent, so the caller owns it, and its submenus go with it.
std::unique_ptr<QMenu> LoadMenu(const MenuTemplate& menuTemplate)
{
    auto menu = std::make_unique<QMenu>();
    AppendMenuItems(menu.get(), menuTemplate.items);
    return menu;
}

void FillMenuBar(QMenuBar* bar, const MenuTemplate& menuTemplate)
{
    if (!bar)
        return;
    // Deleting always at position 0 works because the remaining items move up after each removal.
    while (GetMenuItemCount(bar) > 0)
        DeleteMenuItem(bar, 0);
    AppendMenuItems(bar, menuTemplate.items);
}

void AppendMenuItems(QWidget* menu, const std::vector<MenuItemTemplate>& items)
{
    for (const MenuItemTemplate& item : items)
    {
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        if (item.flags & mf::Popup)
        {
            auto* sub = new QMenu(text, menu);
            AppendMenuItems(sub, item.items);
            QAction* a = InsertPopupItem(menu, -1, sub, text);
            // A popup never carries a check mark, so that flag is dropped; the disabling flags
            // still apply.
            Apply(a, item.flags & ~mf::Checked);
        }
        else
        {
            AppendMenuItem(menu, item.flags, item.id, text);
        }
    }
}

// Gives -1 for a popup, and 0 for null, a separator or an action without a stored id, so callers
// can take values above 0 as real commands.
int CommandId(const QAction* action)
{
    if (!action)
        return 0;
    if (action->menu())
        return -1;
    if (action->isSeparator())
        return 0;
    return action->property(kIdProperty).toInt();
}

int GetMenuItemCount(const QWidget* menu)
{
    return menu ? static_cast<int>(menu->actions().size()) : -1;
}

QAction* GetMenuItem(const QWidget* menu, int position)
{
    return menu ? Before(menu, position) : nullptr;
}

int GetMenuItemID(const QWidget* menu, int position)
{
    QAction* a = GetMenuItem(menu, position);
    return a ? CommandId(a) : -1;
}

QMenu* GetSubMenu(const QWidget* menu, int position)
{
    QAction* a = GetMenuItem(menu, position);
    return a ? a->menu() : nullptr;
}

QString GetMenuString(const QWidget* menu, int position)
{
    QAction* a = GetMenuItem(menu, position);
    return a ? a->text() : QString();
}

// Searches depth first and returns the first match. The pointer is the template's own text, not a
// copy. Popups are searched but not matched themselves, and ids of 0 or less find nothing.
const char* FindMenuText(const std::vector<MenuItemTemplate>& items, int id)
{
    for (const MenuItemTemplate& item : items)
    {
        if ((item.flags & mf::Popup) != 0)
        {
            if (const char* text = FindMenuText(item.items, id))
                return text;
        }
        else if (item.id == id && id > 0)
            return item.text;
    }
    return nullptr;
}

// Drops the shortcut part and the mnemonic marks: "&Neu\tCtrl+N" becomes "Neu", and a doubled mark
// stands for one, so "A && B" becomes "A & B".
QString PlainMenuText(const QString& text)
{
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString shown = tab >= 0 ? text.left(tab) : text;
    QString plain;
    plain.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i)
    {
        if (shown[i] != QLatin1Char('&'))
            plain += shown[i];
        else if (i + 1 < shown.size() && shown[i + 1] == QLatin1Char('&'))
            plain += shown[++i];
    }
    return plain;
}

// Depth first, so when an id occurs twice the earlier item is the one found, checked and enabled
// by the functions below.
QAction* FindMenuCommand(const QWidget* menu, int id)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
    {
        if (QMenu* sub = a->menu())
        {
            if (QAction* found = FindMenuCommand(sub, id))
                return found;
        }
        else if (!a->isSeparator() && CommandId(a) == id)
            return a;
    }
    return nullptr;
}

QAction* InsertMenuItem(QWidget* menu, int position, unsigned flags, int id, const QString& text)
{
    if (!menu)
        return nullptr;
    // The menu is made the parent, which is how DeleteMenuItem later knows that it may delete the
    // action.
    auto* a = new QAction(text, menu);
    if (flags & mf::Separator)
        a->setSeparator(true);
    else
        a->setProperty(kIdProperty, id);
    Apply(a, flags);
    menu->insertAction(Before(menu, position), a);
    return a;
}

QAction* AppendMenuItem(QWidget* menu, unsigned flags, int id, const QString& text)
{
    return InsertMenuItem(menu, -1, flags, id, text);
}

QAction* InsertPopupItem(QWidget* menu, int position, QMenu* sub, const QString& text)
{
    if (!menu || !sub)
        return nullptr;
    // Take the submenu out of where it was, and make it a child of its new menu, so that it
    // lives as long as that menu and its commands reach that menu's handlers.
    QAction* a = sub->menuAction();
    if (QWidget* old = sub->parentWidget(); old && old != menu)
        old->removeAction(a);
    // The window flags are passed on because setParent without them would clear the popup type and
    // embed the submenu as an ordinary child widget.
    if (sub->parentWidget() != menu)
        sub->setParent(menu, sub->windowFlags());
    sub->setTitle(text);
    menu->insertAction(Before(menu, position), a);
    return a;
}

// Takes the item out, and destroys it only when this menu is its parent. An action or submenu
// owned elsewhere is merely removed and stays usable. False when there is no item at that
// position.
bool DeleteMenuItem(QWidget* menu, int position)
{
    QAction* a = GetMenuItem(menu, position);
    if (!a)
        return false;
    menu->removeAction(a);
    if (QMenu* sub = a->menu())
    {
        if (sub->parent() == menu)
            delete sub; // its menu action goes with it
    }
    else if (a->parent() == menu)
    {
        delete a;
    }
    return true;
}

void SetCommandId(QAction* action, int id)
{
    // Popups and separators are skipped, since CommandId would not read an id stored on them.
    if (action && !action->menu() && !action->isSeparator())
        action->setProperty(kIdProperty, id);
}

void SetItemChecked(QAction* action, bool checked)
{
    if (!action)
        return;
    // Stored as well as shown, because ConnectMenuCommands restores the mark from this property
    // after a click.
    action->setProperty(kCheckedProperty, checked);
    // Only a checked item is checkable, so that an unchecked one shows no mark at all.
    if (checked)
    {
        action->setCheckable(true);
        action->setChecked(true);
    }
    else
    {
        action->setChecked(false);
        action->setCheckable(false);
    }
}

bool CheckMenuItem(QWidget* menu, int id, bool checked)
{
    QAction* a = FindMenuCommand(menu, id);
    if (!a)
        return false;
    SetItemChecked(a, checked);
    return true;
}

bool EnableMenuItem(QWidget* menu, int id, bool enabled)
{
    QAction* a = FindMenuCommand(menu, id);
    if (!a)
        return false;
    a->setEnabled(enabled);
    return true;
}

bool IsMenuItemChecked(const QWidget* menu, int id)
{
    QAction* a = FindMenuCommand(menu, id);
    return a && a->isChecked();
}

bool IsMenuItemEnabled(const QWidget* menu, int id)
{
    QAction* a = FindMenuCommand(menu, id);
    return a && a->isEnabled();
}

// Each call adds a connection, so a second handler on the same menu runs as well as the first. The
// connection ends with the menu.
void ConnectMenuCommands(QWidget* menu, std::function<void(int id)> handler)
{
    auto run = [h = std::move(handler)](QAction* a)
    {
        if (!a || a->menu() || a->isSeparator())
            return;
        // Qt has already toggled a checkable action when it reports the click. The stored state is
        // put back first, so the mark changes only if the handler changes it.
        if (a->isCheckable())
            a->setChecked(a->property(kCheckedProperty).toBool());
        const int id = CommandId(a);
        if (id > 0 && h)
            h(id);
    };
    if (auto* m = qobject_cast<QMenu*>(menu))
        QObject::connect(m, &QMenu::triggered, m, run);
    else if (auto* bar = qobject_cast<QMenuBar*>(menu))
        QObject::connect(bar, &QMenuBar::triggered, bar, run);
}

void UpdateMenuCommandUI(QWidget* menu, const MessageMap& map)
{
    if (!menu)
        return;
    for (QAction* a : menu->actions())
    {
        if (QMenu* sub = a->menu())
        {
            UpdateMenuCommandUI(sub, map);
            continue;
        }
        if (a->isSeparator())
            continue;
        CommandUI ui;
        ui.id = CommandId(a);
        // Starts from the present state, so a map entry that sets only the check mark leaves
        // enabling alone.
        ui.enabled = a->isEnabled();
        if (!map.UpdateUI(ui))
            continue;
        a->setEnabled(ui.enabled);
        // A negative value means that no check state was given, and the mark stays as it is.
        if (ui.checked >= 0)
            SetItemChecked(a, ui.checked != 0);
    }
}

int TrackPopupMenu(QMenu* menu, const QPoint& globalPos)
{
    if (!menu)
        return 0;
    // An installed handler replaces the blocking menu loop, and its result is returned unchanged.
    if (const PopupMenuHandler& h = PopupHandler())
        return h(*menu, globalPos);
    QAction* chosen = menu->exec(globalPos);
    const int id = CommandId(chosen);
    // A menu closed without a choice gives null and so 0.
    return id > 0 ? id : 0;
}

PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler)
{
    return std::exchange(PopupHandler(), std::move(handler));
}

QKeySequence AcceleratorKey(const AcceleratorEntry& entry)
{
    Qt::KeyboardModifiers mods;
    if (entry.modifiers & acc::Ctrl)
        mods |= Qt::ControlModifier;
    if (entry.modifiers & acc::Shift)
        mods |= Qt::ShiftModifier;
    if (entry.modifiers & acc::Alt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(entry.key)));
}

// The shortcuts are children of the window and live as long as it does; the table is not needed
// afterwards. Installing the same keys twice on one window makes them ambiguous, and Qt then does
// not emit activated.
int InstallAccelerators(QWidget* window, const AcceleratorTable& table,
                        std::function<void(int id)> handler)
{
    if (!window)
        return 0;
    int made = 0;
    for (const AcceleratorEntry& e : table.entries)
    {
        auto* s = new QShortcut(AcceleratorKey(e), window);
        s->setContext(Qt::WindowShortcut);
        const int id = e.id;
        QObject::connect(s, &QShortcut::activated, window, [handler, id] { handler(id); });
        ++made;
    }
    return made;
}

int TranslateAccelerator(const AcceleratorTable& table, const QKeyEvent& event)
{
    // Other modifier bits, such as the keypad's, are masked out, but the three kept must match
    // exactly: Ctrl+Shift+N does not trigger an entry for Ctrl+N. The first matching entry wins,
    // and 0 means none.
    const Qt::KeyboardModifiers mods =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    for (const AcceleratorEntry& e : table.entries)
    {
        const QKeyCombination key = AcceleratorKey(e)[0];
        if (key.key() == event.key() && key.keyboardModifiers() == mods)
            return e.id;
    }
    return 0;
}

} // namespace ui


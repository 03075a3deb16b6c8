/*
 * Edits menus in place by item position. InsertSubMenu and SpliceMenuItems take the first popup of
 * a loaded menu and destroy the rest of that menu on success; on failure the caller still owns it.
 * OffsetMenuCommandIds then can give the inserted commands ids of their own.
 */
#include "common/ui/MenuHelpers.h"

#include "ui/Menus.h"

int DeleteMenuItemsFrom(QWidget* menu, int position)
{
    if (!menu || ui::GetMenuItemCount(menu) <= 0)
        return 1;
    for (int i = 0; i < 1000; ++i)
    {
        if (position >= ui::GetMenuItemCount(menu))
            break;
        // Later items move up after each deletion, so the position stays the same; a refused
        // deletion ends the loop.
        if (!ui::DeleteMenuItem(menu, position))
            break;
    }
    return 1;
}

int InsertSubMenu(const QString* title, QWidget* menu, std::unique_ptr<QMenu>& loaded, int position)
{
    if (!loaded || !menu)
        return 0;
    QMenu* popup = ui::GetSubMenu(loaded.get(), 0);
    if (!popup)
        return 0;
    const QString text = title ? *title : ui::GetMenuString(loaded.get(), 0).left(1024);
    ui::InsertPopupItem(menu, position, popup, text);
    // The popup has to belong to menu by now, because this deletes the loaded menu with whatever
    // it still holds.
    loaded.reset();
    return 1;
}

int SpliceMenuItems(QWidget* menu, int& count, std::unique_ptr<QMenu>& loaded, int position)
{
    count = 0;
    if (!loaded || !menu)
        return 0;
    QMenu* popup = ui::GetSubMenu(loaded.get(), 0);
    if (!popup || ui::GetMenuItemCount(popup) <= 0)
        return 0;
    int at = position;
    // Submenus are moved out of the popup as they are inserted, so walk a snapshot.
    const QList<QAction*> items = popup->actions();
    for (QAction* item : items)
    {
        QAction* inserted = nullptr;
        if (QMenu* sub = item->menu())
        {
            inserted = ui::InsertPopupItem(menu, at, sub, item->text().left(1024));
        }
        else
        {
            // Identifier, text and type; not the state.
            const unsigned flags = item->isSeparator() ? ui::mf::Separator : 0;
            inserted =
                ui::InsertMenuItem(menu, at, flags, ui::CommandId(item), item->text().left(256));
            if (inserted)
                inserted->setData(item->data());
        }
        if (inserted)
        {
            // The position advances only after a successful insertion, so the copies stay adjacent
            // and in order: three items at position 3 land at 3, 4 and 5.
            ++count;
            ++at;
        }
    }
    loaded.reset();
    return 1;
}

int OffsetMenuCommandIds(QWidget* menu, int offset)
{
    if (!menu || ui::GetMenuItemCount(menu) <= 0)
        return 0;
    const int n = ui::GetMenuItemCount(menu);
    for (int pos = 0; pos < n; ++pos)
    {
        QAction* a = ui::GetMenuItem(menu, pos);
        const int id = ui::CommandId(a);
        if (id == 0)
            continue;
        // An id of -1 marks a submenu, whose own items are shifted instead; the result is ignored,
        // so an empty submenu does not stop the rest.
        if (id == -1)
        {
            OffsetMenuCommandIds(a->menu(), offset);
            continue;
        }
        // The offset adds to the present id, so 40 becomes 140 with offset 100 and 240 if applied
        // again.
        ui::SetCommandId(a, id + offset);
        a->setEnabled(true);
        ui::SetItemChecked(a, false);
    }
    return 1;
}

/*
 * Turns menu and accelerator tables into Qt menus and shortcuts and checks that commands, states
 * and keys are found by their numeric ids. Menu tests share the constant kFrameMenu but each
 * builds its own menu from it, so a state changed in one test does not reach another. Callbacks
 * collect the ids they receive in a local vector, which is then compared whole, so an extra or
 * missing call fails as well as a wrong one. Popups and desktop services are replaced by lambdas,
 * and the earlier handlers are put back at the end.
 */
#include "ui/Menus.h"
#include "ui/Shell.h"

#include <QDir>
#include <QMenuBar>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>
#include <gtest/gtest.h>

using namespace ui;

namespace
{

// Popups and separators carry id 0, as only commands are looked up by id. The text after the tab
// is the shortcut shown beside the entry. The icon sizes sit one level deeper than the other
// commands, to test lookups that must descend into nested menus.
const MenuTemplate kFrameMenu{300,
                              {
                                  {0,
                                   "&Datei",
                                   mf::Popup,
                                   {
                                       {57600, "&Neu\tCtrl+N"},
                                       {2180, "Ö&ffnen...\tCtrl+O"},
                                       {0, "", mf::Separator},
                                       {57607, "&Drucken...\tCtrl+D", mf::Grayed},
                                   }},
                                  {0,
                                   "A&nsicht",
                                   mf::Popup,
                                   {
                                       {2371, "Zeige &Messkurven", mf::Checked},
                                       {2372, "Zeige &Instrumente"},
                                       {0,
                                        "&Symbolleiste",
                                        mf::Popup,
                                        {
                                            {1350, "&Kleine Icons"},
                                            {1351, "&Mittlere Icons"},
                                            {1352, "&Große Icons"},
                                        }},
                                   }},
                              }};

TEST(Menus, TablesBecomeMenusWithIdsTextsAndStates)
{
    QMenuBar bar;
    FillMenuBar(&bar, kFrameMenu);
    ASSERT_EQ(GetMenuItemCount(&bar), 2);
    // Position lookups tell three cases apart: a popup gives -1, a separator gives 0, and a
    // position past the end also gives -1, as with position 9 in a menu of four.
    EXPECT_EQ(GetMenuItemID(&bar, 0), -1);
    EXPECT_EQ(GetMenuString(&bar, 1), QStringLiteral("A&nsicht"));
    QMenu* file = GetSubMenu(&bar, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 57600);
    EXPECT_EQ(GetMenuItemID(file, 2), 0);
    EXPECT_EQ(GetMenuItemID(file, 9), -1);
    // The string comes back as it stands in the table, with the ampersand and the tab and shortcut
    // still in it.
    EXPECT_EQ(GetMenuString(file, 1), QString::fromUtf8("Ö&ffnen...\tCtrl+O"));
    EXPECT_FALSE(IsMenuItemEnabled(&bar, 57607));
    EXPECT_TRUE(IsMenuItemChecked(&bar, 2371));
    EXPECT_FALSE(IsMenuItemChecked(&bar, 2372));

    // States by id reach into submenus.
    EXPECT_TRUE(CheckMenuItem(&bar, 1351, true));
    EXPECT_TRUE(IsMenuItemChecked(&bar, 1351));
    EXPECT_TRUE(CheckMenuItem(&bar, 2371, false));
    EXPECT_FALSE(IsMenuItemChecked(&bar, 2371));
    EXPECT_TRUE(EnableMenuItem(&bar, 57607, true));
    EXPECT_TRUE(IsMenuItemEnabled(&bar, 57607));
    EXPECT_FALSE(CheckMenuItem(&bar, 4711, true));
}

TEST(Menus, CommandsRouteByIdAndKeepTheirCheckMarks)
{
    QMenuBar bar;
    FillMenuBar(&bar, kFrameMenu);
    std::vector<int> seen;
    ConnectMenuCommands(&bar, [&](int id) { seen.push_back(id); });
    FindMenuCommand(&bar, 57600)->trigger();
    FindMenuCommand(&bar, 1352)->trigger(); // two levels down
    QAction* checked = FindMenuCommand(&bar, 2371);
    // Triggering a checkable QAction flips its mark by Qt's own rule, so the menu layer has to
    // undo that. The mark belongs to the update handlers and not to the click.
    checked->trigger();
    EXPECT_EQ(seen, (std::vector<int>{57600, 1352, 2371}));
    EXPECT_TRUE(checked->isChecked()); // choosing it does not clear the mark
    FindMenuCommand(&bar, 2372)->trigger();
    EXPECT_FALSE(FindMenuCommand(&bar, 2372)->isChecked());

    // Update handlers set enable and check states.
    MessageMap map;
    map.UpdateCommand(57600, [](CommandUI& ui) { ui.Enable(false); });
    // One handler serves the whole range and compares its id, so exactly one of the three sizes is
    // marked, as in a radio group.
    map.UpdateCommandRange(1350, 1352, [](CommandUI& ui) { ui.SetCheck(ui.id == 1350); });
    UpdateMenuCommandUI(&bar, map);
    EXPECT_FALSE(IsMenuItemEnabled(&bar, 57600));
    EXPECT_TRUE(IsMenuItemChecked(&bar, 1350));
    EXPECT_FALSE(IsMenuItemChecked(&bar, 1351));
    EXPECT_TRUE(IsMenuItemEnabled(&bar, 2180)); // no handler: left as it was
}

TEST(Menus, PopupsAtAPointReturnTheChosenCommand)
{
    // The loaded menu owns its submenus, so it has to stay alive as long as the popup pointer
    // taken from it is in use.
    std::unique_ptr<QMenu> loaded = LoadMenu(kFrameMenu);
    QMenu* popup = GetSubMenu(loaded.get(), 1);
    QPoint shownAt;
    // Stands in for a user's choice, as a real popup would wait for input. Position 1 of the
    // second menu is the entry after 2371, which is why 2372 is expected.
    PopupMenuHandler previous = SetPopupMenuHandler(
        [&](QMenu& menu, const QPoint& at)
        {
            shownAt = at;
            return GetMenuItemID(&menu, 1);
        });
    EXPECT_EQ(TrackPopupMenu(popup, QPoint(40, 50)), 2372);
    EXPECT_EQ(shownAt, QPoint(40, 50));
    // A null menu gives 0, the value that means no command.
    EXPECT_EQ(TrackPopupMenu(nullptr, QPoint()), 0);
    SetPopupMenuHandler(previous);
}

TEST(Menus, AcceleratorsRunTheirCommands)
{
    const AcceleratorTable table{300,
                                 {{'N', acc::Ctrl, 57600},
                                  {'O', acc::Ctrl, 2180},
                                  {'A', acc::Ctrl, 57604},
                                  {Qt::Key_F1, 0, 2362}}};
    QWidget window;
    std::vector<int> seen;
    // The return value is the number of table entries installed, here all four.
    EXPECT_EQ(InstallAccelerators(&window, table, [&](int id) { seen.push_back(id); }), 4);
    EXPECT_EQ(AcceleratorKey(table.entries[0]), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(AcceleratorKey(table.entries[3]), QKeySequence(Qt::Key_F1));
    // The window is never shown, so Qt would not deliver a real key press to its shortcuts; the
    // signal is emitted directly. A single 57604 in the list proves that this shortcut carries its
    // own id and not, say, that of the last entry.
    for (QShortcut* s : window.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(QStringLiteral("Ctrl+A")))
            emit s->activated();
    EXPECT_EQ(seen, (std::vector<int>{57604}));
}

TEST(Menus, KeyPressesTranslateOnlyWithTheirExactModifiers)
{
    const AcceleratorTable table{300, {{'S', acc::Ctrl, 57603}, {Qt::Key_F1, 0, 2362}}};
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int id;
    };
    // An id of 0 means that no entry matches. The keypad flag is ignored, but an added Shift, a
    // missing Ctrl or Alt in its place refuses the key, so Ctrl+Shift+S does not run the command
    // of Ctrl+S.
    const Case cases[] = {
        {Qt::Key_S, Qt::ControlModifier, 57603},
        {Qt::Key_S, Qt::ControlModifier | Qt::KeypadModifier, 57603},
        {Qt::Key_S, Qt::NoModifier, 0},
        {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::Key_S, Qt::AltModifier, 0},
        {Qt::Key_F1, Qt::NoModifier, 2362},
        {Qt::Key_N, Qt::ControlModifier, 0},
    };
    for (const Case& c : cases)
    {
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(TranslateAccelerator(table, press), c.id) << c.key << " " << c.modifiers;
    }
}

TEST(Shell, ReplacedServicesAnswerWithoutDialogs)
{
    std::vector<QString> asked;
    ShellServices fake;
    // Records the filter to show that the request reached the service. An empty optional is the
    // answer for a cancelled choice, given here for saving.
    fake.chooseFile = [&](const FileDialogRequest& r) -> std::optional<QString>
    {
        asked.push_back(r.filter);
        if (r.save)
            return std::nullopt;
        return QStringLiteral("/tmp/a.vmr");
    };
    // Answers with a colour derived from the one passed in, so the check below also proves that
    // the starting colour arrived.
    fake.chooseColour = [](QWidget*, const QColor& c) -> std::optional<QColor>
    { return c.darker(); };
    fake.openWithDesktop = [&](const QString& target)
    {
        asked.push_back(target);
        return true;
    };
    // The lambdas refer to the local vector, so the earlier services have to be restored before
    // the test returns.
    ShellServices previous = SetShellServices(fake);
    FileDialogRequest open;
    open.filter = QStringLiteral("VMR (*.vmr)");
    EXPECT_EQ(ChooseFile(open), std::optional<QString>(QStringLiteral("/tmp/a.vmr")));
    open.save = true;
    EXPECT_FALSE(ChooseFile(open).has_value());
    EXPECT_EQ(ChooseColour(nullptr, QColor(200, 100, 50)), QColor(200, 100, 50).darker());
    EXPECT_TRUE(OpenWithDesktop(QStringLiteral("VMR_Help.htm")));
    EXPECT_EQ(asked.back(), QStringLiteral("VMR_Help.htm"));
    // Members left empty are the desktop's: the clipboard works offscreen.
    EXPECT_TRUE(SetClipboardText(QString::fromUtf8("Gerät 1")));
    EXPECT_EQ(ClipboardText(), QString::fromUtf8("Gerät 1"));
    SetShellServices(previous);
}

} // namespace

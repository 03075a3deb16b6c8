// The main frame's menu bar: its fixed menus, accelerators and command routing, and the
// per-device, per-plot and dashboard entries rebuilt for the current log.
#include "MainFrameFixtures.h"
#include "app/ui/MainFrame.h"
#include "common/TextFormat.h"
#include "common/ui/CToolbarFullColor.h"
#include "logdata/Catalogue.h"
#include "res/StringTable.h"
#include "res/menus/Menu2130.h"
#include "res/menus/Menu2131.h"
#include "res/menus/Menu2132.h"
#include "res/menus/Menu2133.h"
#include "res/menus/Menu2134.h"
#include "res/menus/Menu2138.h"
#include "res/menus/Menu2139.h"
#include "res/menus/Menu2149.h"
#include "res/menus/Menu300.h"
#include "ui/Menus.h"

#include <QMenuBar>
#include <QShortcut>
#include <gtest/gtest.h>

using namespace frame_test;

namespace
{

// The expected texts are narrow literals with umlauts. Decoding them as UTF-8 lets them compare
// equal to the QStrings the menus return.
QString U(const char* s)
{
    return QString::fromUtf8(s);
}

QString Str(unsigned id)
{
    // The string comes as a view, so its length is passed on and no terminating null is relied on.
    const std::string_view s = res::LoadString(id);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The command ids of a menu and its submenus in order (separators and popups left out).
void CollectIds(const QWidget* menu, std::vector<int>& out)
{
    for (int i = 0; i < ui::GetMenuItemCount(menu); ++i)
    {
        // The popup test comes first, so a submenu puts its children's ids at its own position in
        // the list and adds none for itself. A separator reads as id 0 and drops out at the id
        // test.
        if (QMenu* sub = ui::GetSubMenu(menu, i))
            CollectIds(sub, out);
        else if (const int id = ui::GetMenuItemID(menu, i); id > 0)
            out.push_back(id);
    }
}

// The same depth-first walk over a resource template, before any menu is built from it. Both walks
// must keep the same order and the same omissions, because the tests compare the two lists element
// by element.
void CollectTemplateIds(const std::vector<ui::MenuItemTemplate>& items, std::vector<int>& out)
{
    for (const ui::MenuItemTemplate& item : items)
    {
        if (item.flags & ui::mf::Popup)
            CollectTemplateIds(item.items, out);
        else if (item.id > 0)
            out.push_back(item.id);
    }
}

// A main frame on a core without a log, whose commands go to a recording target instead of being
// carried out. Tests that need device, plot or dashboard entries install a log first and then call
// Rebuild().
class MainFrameMenus : public ::testing::Test
{
protected:
    MainFrameMenus() : frame(nullptr, &core)
    {
        frame.SetCommandTarget(&target);
        // A rebuild is refused while the frame has no central widget, so a plain widget stands in.
        // The frame owns it from here on.
        frame.setCentralWidget(new QWidget); // the view
    }

    // The menus are looked up by position at each call and not kept, so a test sees them as they
    // stand after the latest rebuild.
    QMenuBar* Bar() { return frame.menuBar(); }
    QMenu* Devices() { return ui::GetSubMenu(Bar(), res::kMainMenuDevicesPos); }
    QMenu* View() { return ui::GetSubMenu(Bar(), res::kMainMenuViewPos); }
    QMenu* PlotSettings() { return ui::GetSubMenu(View(), res::kViewMenuPlotSettingsPos); }
    void Rebuild()
    {
        // The flag has to be set first, since OnInitMenu rebuilds only when it is set and only
        // when it is given the menu bar itself. The flag reading 0 afterwards shows that the
        // rebuild went through. A failed ASSERT leaves only this helper, and the calling test runs
        // on.
        frame.SetMenusDirty();
        frame.OnInitMenu(Bar());
        ASSERT_EQ(frame.MenusDirty(), 0);
    }

    // The core and the target are declared before the frame, which holds pointers to both. They
    // are thus built before it and destroyed after it.
    CVMRAppCore core;
    RecordingTarget target;
    CMainFrame frame;
};

// No log is installed here, so the bar is seen as the constructor leaves it, before any rebuild.
TEST_F(MainFrameMenus, MenuBarHoldsTheMenusAndTheirItems)
{
    const char* const titles[] = {"&Datei", "&Geräte", "&Aufzeichnung", "A&nsicht", "Hilf&e"};
    ASSERT_EQ(ui::GetMenuItemCount(Bar()), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ui::GetMenuString(Bar(), i), U(titles[i])) << i;

    struct Item
    {
        // The position of the top-level menu in the bar, in the order of the titles above. The
        // command may sit deeper, in a popup of that menu.
        int menu;
        int id;
        const char* text;
    };
    const Item items[] = {
        {0, 57600, "&Neu\tCtrl+N"},
        {0, 57601, "&Öffnen...\tCtrl+Ö"},
        {0, 2181, "Exportieren nach (*.csv, *.txt) ..."},
        {0, 57607, "&Drucken...\tCtrl+D"},
        {0, 57609, "Druckvorschau"},
        {0, 57606, "Druckeinstellungen..."},
        {0, 2183, "Programmeinstellungen..."},
        {1, 2184, "Anschlusseinstellungen..."},
        {2, 2344, "&Aufzeichnung starten/stoppen"},
        {2, 2345, "&Pause/Fortfahren"},
        {2, 2202, "Datei-Kommentare zufügen..."},
        {3, 2371, "Zeige &Messkurven"},
        {3, 2372, "Zeige &Instrumente"},
        {3, 7301, "&Neue Messkurve einfügen..."},
        {3, 6101, "&Rechts-Klick für Markierungen"},
        {3, 6201, "&Letzte Markierung löschen"},
        {3, 6301, "&Alle Markierungen löschen"},
        {3, 2483, "Einstellungen Instrumente"},
        {3, 1350, "&Kleine Icons"},
        {3, 1351, "&Mittlere Icons"},
        {3, 1352, "&Große Icons"},
        {4, 57664, "&Über den VELMARIST Data Logger..."},
        {4, 2362, "Velmarist Data Logger &Schnell-Hilfe..."},
        {4, 2492, "VELMARIST Data Logger (VMR) &Hilfe..."},
        {4, 2493, "VELMARIST Data Logger (VMR) H&ilfe... (online)"},
        {4, 2494, "Zur &Velmarist Homepage... (online)"},
        {4, 2495, "Zum Velmarist Software &Update... (online)"},
        {4, 2496, "Auf VMR Software Updates prüfen ..."},
    };
    for (const Item& item : items)
    {
        QAction* a = ui::FindMenuCommand(ui::GetSubMenu(Bar(), item.menu), item.id);
        ASSERT_NE(a, nullptr) << item.id;
        EXPECT_EQ(a->text(), U(item.text)) << item.id;
    }

    // The positions the rebuild works on.
    EXPECT_EQ(ui::GetMenuItemID(Devices(), 0), 2184);
    // Id 0 is how a separator reads. The device entries are put in behind these fixed items.
    EXPECT_EQ(ui::GetMenuItemID(Devices(), 1), 0);
    EXPECT_EQ(ui::GetMenuString(View(), 3), U("Einstellungen Messkurven"));
    EXPECT_EQ(ui::GetMenuItemCount(PlotSettings()), res::kPlotSettingsFixedItems);
    EXPECT_EQ(ui::GetMenuItemID(View(), 4), 2483);
    QMenu* toolbarMenu = ui::GetSubMenu(View(), 6);
    ASSERT_NE(toolbarMenu, nullptr);
    EXPECT_EQ(toolbarMenu->title(), U("&Symbolleiste"));
}

TEST_F(MainFrameMenus, MenuAndToolbarCommandsReachTheTarget)
{
    // The target collects the ids in the order they arrive, so one comparison at the end covers a
    // top-level entry, a nested one and a toolbar button.
    ui::FindMenuCommand(Bar(), 2184)->trigger();
    ui::FindMenuCommand(Bar(), 1351)->trigger(); // two levels down
    frame.ToolBar()->CommandAction(2346)->trigger();
    EXPECT_EQ(target.commands, (std::vector<int>{2184, 1351, 2346}));

    // States come from the target when a menu is about to show.
    target.disabled = {57607, 57609};
    target.checks[2371] = 1;
    QMenu* file = ui::GetSubMenu(Bar(), 0);
    // Emitting the signal takes the path of a user opening the menu, without showing a popup on
    // the screen.
    emit file->aboutToShow();
    EXPECT_FALSE(ui::IsMenuItemEnabled(Bar(), 57607));
    EXPECT_FALSE(ui::IsMenuItemEnabled(Bar(), 57609));
    EXPECT_TRUE(ui::IsMenuItemEnabled(Bar(), 57600));
    frame.UpdateMenuState(View());
    EXPECT_TRUE(ui::IsMenuItemChecked(Bar(), 2371));
    // The toolbar is refreshed by a call of its own; opening a menu is not relied on to update its
    // buttons.
    frame.UpdateToolbarState();
    EXPECT_FALSE(frame.ToolBar()->CommandAction(57607)->isEnabled());
    EXPECT_TRUE(frame.ToolBar()->CommandAction(57600)->isEnabled());
    // A command that is no longer disabled comes back.
    target.disabled.clear();
    emit file->aboutToShow();
    frame.UpdateToolbarState();
    EXPECT_TRUE(ui::IsMenuItemEnabled(Bar(), 57607));
    EXPECT_TRUE(frame.ToolBar()->CommandAction(57607)->isEnabled());
}

TEST_F(MainFrameMenus, AcceleratorsRunTheirCommandsUnlessDisabled)
{
    struct Key
    {
        QKeySequence key;
        int id;
    };
    // These are the ids the keys run, which need not be those of the menu entries: Ctrl+O gives
    // 2180, while the open entry in the file menu carries 57601.
    const Key keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_N), 57600},
                        {QKeySequence(Qt::CTRL | Qt::Key_O), 2180},
                        {QKeySequence(Qt::CTRL | Qt::Key_P), 57607},
                        {QKeySequence(Qt::CTRL | Qt::Key_S), 57603},
                        {QKeySequence(Qt::CTRL | Qt::Key_A), 57604}};
    const QList<QShortcut*> shortcuts = frame.findChildren<QShortcut*>();
    // The exact count shows that the frame has no shortcut beyond those in the table.
    ASSERT_EQ(shortcuts.size(), 5);
    // Fires the shortcut's signal directly, so neither focus nor a visible window is needed. The
    // result tells whether a shortcut with this key exists.
    auto press = [&](const QKeySequence& key)
    {
        for (QShortcut* s : shortcuts)
            if (s->key() == key)
            {
                emit s->activated();
                return true;
            }
        return false;
    };
    for (const Key& k : keys)
    {
        target.commands.clear();
        ASSERT_TRUE(press(k.key)) << k.id;
        EXPECT_EQ(target.commands, std::vector<int>{k.id});
    }
    // Printing is disabled: its key does nothing.
    target.disabled = {57607};
    target.commands.clear();
    // The signal is emitted whether or not the shortcut is enabled, so it is the command routing
    // behind it that has to hold the command back.
    press(QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_TRUE(target.commands.empty());
}

TEST_F(MainFrameMenus, OneConnectedDeviceListsItsCommandsDirectly)
{
    CLogFileHolder& log = InstallLog(core);
    AddDevice(log, 2, 0, 1); // contactable, not connected: counts for the number only
    AddDevice(log, 2, 1, 3);
    Rebuild();

    std::vector<int> expected;
    CollectTemplateIds(res::Menu2130().items, expected);
    // A command id is the template's id plus the device's index. The connected device comes
    // second, at index 1, so 4801 becomes 4802.
    for (int& id : expected)
        id += 1;
    std::vector<int> got;
    // Only the top level is walked, not the popups as CollectIds would do. A device popup put here
    // by mistake would otherwise yield the same ids and go unnoticed.
    for (int i = res::kDeviceMenuFixedItems; i < ui::GetMenuItemCount(Devices()); ++i)
    {
        EXPECT_EQ(ui::GetSubMenu(Devices(), i), nullptr) << "no popup for a single device";
        if (const int id = ui::GetMenuItemID(Devices(), i); id > 0)
            got.push_back(id);
    }
    EXPECT_EQ(got, expected);
    ui::FindMenuCommand(Devices(), 4801 + 1)->trigger();
    EXPECT_EQ(target.commands, std::vector<int>{4802});
}

TEST_F(MainFrameMenus, SeveralDevicesGetOnePopupEachTitledWithNumberAndPort)
{
    CLogFileHolder& log = InstallLog(core);
    AddDevice(log, 2, 1, 3);
    AddDevice(log, 4, 1, 5);
    AddDevice(log, 1, 1, 7);
    Rebuild();

    ASSERT_EQ(ui::GetMenuItemCount(Devices()), res::kDeviceMenuFixedItems + 3);
    auto shortName = [](int type)
    {
        const std::string_view s = GetDeviceShortName(type);
        return std::string(s);
    };
    // Format 3190 takes number, short name, version text and port; format 3189, used for the
    // type-4 device, has no version. The number is the index plus one, so the second device, on
    // port 5, is number 2.
    const QString titles[] = {
        QString::fromStdString(text::Format(res::LoadString(3190), 1u, shortName(2), "", 3)),
        QString::fromStdString(text::Format(res::LoadString(3189), 2u, shortName(4), 5)),
        QString::fromStdString(text::Format(res::LoadString(3190), 3u, shortName(1), "V 1.0", 7)),
    };
    for (int i = 0; i < 3; ++i)
    {
        QMenu* popup = ui::GetSubMenu(Devices(), res::kDeviceMenuFixedItems + i);
        ASSERT_NE(popup, nullptr) << i;
        EXPECT_EQ(ui::GetMenuString(Devices(), res::kDeviceMenuFixedItems + i), titles[i]);
    }
    // The expected titles are themselves formatted from string resources, so these literals pin
    // down what the user reads.
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("Gerät 1 : ")));
    EXPECT_TRUE(titles[1].endsWith(QStringLiteral("(COM5)")));

    QMenu* first = ui::GetSubMenu(Devices(), res::kDeviceMenuFixedItems);
    QMenu* second = ui::GetSubMenu(Devices(), res::kDeviceMenuFixedItems + 1);
    QMenu* third = ui::GetSubMenu(Devices(), res::kDeviceMenuFixedItems + 2);
    // The index is added per device: 5401 + 0 in the first popup, 5801 + 1 in the second. The
    // missing 5402 in the second shows that each type brings its own commands.
    EXPECT_NE(ui::FindMenuCommand(first, 5401), nullptr);
    EXPECT_NE(ui::FindMenuCommand(second, 5801 + 1), nullptr);
    EXPECT_NE(ui::FindMenuCommand(second, 4251 + 1), nullptr);
    EXPECT_EQ(ui::FindMenuCommand(second, 5401 + 1), nullptr);
    // The version-1.0 device: its RPM range carries the index; the upgrade information is one
    // command for all.
    EXPECT_NE(ui::FindMenuCommand(third, 6501 + 2), nullptr);
    EXPECT_NE(ui::FindMenuCommand(third, 2331), nullptr);

    // The user-input-2 submenu of the type-4 device sits at position 8.
    QMenu* input2 = ui::GetSubMenu(second, res::kMenu2133Input2Pos);
    ASSERT_NE(input2, nullptr);
    EXPECT_EQ(ui::GetMenuString(second, res::kMenu2133Input2Pos), U(res::Menu2134().items[0].text));
    // The nested popup follows the same rule as the rest of the device's menu: 11301 at index 1
    // arrives as 11302.
    ui::FindMenuCommand(input2, 11301 + 1)->trigger();
    EXPECT_EQ(target.commands, std::vector<int>{11302});
}

TEST_F(MainFrameMenus, UserInput2MenuAppendsTheRuntimePresetsAndTheNote)
{
    for (int offset : {0, 4, 12, 30})
    {
        // Offsets above 12 count as 12. The runtime presets are 100 apart, so the first one runs
        // from 11101 to 11113 at most, well short of the second at 11201. Offset 30 therefore
        // gives 11113.
        const int used = std::min(offset, 12);
        std::unique_ptr<QMenu> menu = CMainFrame::BuildInput2Menu(offset);
        ASSERT_NE(menu, nullptr);
        QMenu* popup = ui::GetSubMenu(menu.get(), 0);
        ASSERT_NE(popup, nullptr);
        const int presets = static_cast<int>(res::Menu2134().items[0].items.size());
        // Ten runtime presets, two separators and the closing note follow the presets of the
        // resource.
        ASSERT_EQ(ui::GetMenuItemCount(popup), presets + 10 + 2 + 1);
        for (int i = 0; i < presets; ++i)
            EXPECT_EQ(ui::GetMenuItemID(popup, i), res::Menu2134().items[0].items[i].id + used);
        // Runs on over the separators, which the preset number does not count. Preset 6 thus sits
        // at presets + 7, preset 9 at presets + 11 and the note at presets + 12, the last
        // position.
        int pos = presets;
        for (int i = 0; i < 10; ++i)
        {
            if (i == 6 || i == 8)
            {
                EXPECT_EQ(ui::GetMenuItemID(popup, pos++), 0) << "separator before " << i;
            }
            EXPECT_EQ(ui::GetMenuItemID(popup, pos), 11101 + 100 * i + used);
            EXPECT_EQ(ui::GetMenuString(popup, pos), Str(2961 + static_cast<unsigned>(i)));
            ++pos;
        }
        QAction* note = ui::GetMenuItem(popup, pos);
        EXPECT_EQ(note->text(), Str(2953));
        EXPECT_FALSE(note->isEnabled());
    }
}

TEST_F(MainFrameMenus, DeviceMenuOfEachTypeCarriesItsResourceWithTheOffset)
{
    struct Case
    {
        int type;
        const ui::MenuTemplate* menu;
    };
    const Case cases[] = {{1, &res::Menu2131()}, {2, &res::Menu2130()},  {3, &res::Menu2132()},
                          {4, &res::Menu2133()}, {11, &res::Menu2138()}, {12, &res::Menu2139()},
                          {15, &res::Menu2139()}};
    // One log serves all cases, so the devices pile up in it. The counted number checked after the
    // loop depends on that.
    CLogFileHolder& log = InstallLog(core);
    for (const Case& c : cases)
    {
        CFileStruct_DeviceRecord* d = AddDevice(log, c.type, 1, 9);
        ASSERT_NE(d, nullptr);
        std::unique_ptr<QMenu> menu;
        QString title;
        // Offset 3 and number 2 are given outright, so each case expects ids raised by 3 and the
        // title of device 2, whatever slot the device has.
        ASSERT_EQ(frame.BuildDeviceMenu(d, 3, 2, menu, title), 1) << c.type;
        std::vector<int> expected;
        CollectTemplateIds(c.menu->items, expected);
        if (c.type == 4)
        {
            // The type-4 template lacks the second user input's popup, which is built separately
            // and has to be merged into the expected list.
            const std::unique_ptr<QMenu> input2 = CMainFrame::BuildInput2Menu(3);
            std::vector<int> input2Ids;
            CollectIds(input2.get(), input2Ids);
            // These ids already carry the offset, and the loop below adds it to the whole list.
            // Without this step 11104 would become 11107 instead of going back to 11101 and up to
            // 11104 again.
            for (int& id : input2Ids)
                id -= 3; // added again below
            // A menu position serves here as an index into the flat id list. That holds only while
            // the entries before it yield as many ids as they take up positions.
            expected.insert(expected.begin() + res::kMenu2133Input2Pos, input2Ids.begin(),
                            input2Ids.end());
        }
        // The upgrade information is one command for all devices, so its id stays free of the
        // offset.
        for (int& id : expected)
            if (id != res::kCommandDeviceUpgradeInfo)
                id += 3;
        std::vector<int> got;
        CollectIds(menu.get(), got);
        EXPECT_EQ(got, expected) << c.type;
        EXPECT_TRUE(title.startsWith(QStringLiteral("Gerät 2 : "))) << c.type;
        EXPECT_TRUE(title.endsWith(QStringLiteral("(COM9)"))) << c.type;
    }
    // Numbers counted when not given: the devices added so far, in slot order.
    std::unique_ptr<QMenu> menu;
    QString title;
    // A number of -1 asks the frame to count. The device in slot 2 has two before it and becomes
    // number 3.
    ASSERT_EQ(frame.BuildDeviceMenu(log.Header()->DeviceTemplateHeader()->GetDevice(2), 2, -1, menu,
                                    title),
              1);
    EXPECT_TRUE(title.startsWith(QStringLiteral("Gerät 3 : ")));
    // Types without commands have no menu.
    CFileStruct_DeviceRecord* offline = AddDevice(log, 10, 0, 2);
    EXPECT_EQ(frame.BuildDeviceMenu(offline, 0, 1, menu, title), 0);
    // The pointer went in after a successful build, so null here shows that the refusal also
    // clears the output.
    EXPECT_EQ(menu, nullptr);
}

TEST_F(MainFrameMenus, OfflineDevicesFollowOneSeparator)
{
    CLogFileHolder& log = InstallLog(core);
    AddDevice(log, 2, 1, 3);
    AddDevice(log, 10, 0, 0);
    AddDevice(log, 7, 0, 0);
    AddDevice(log, 10, -1, 0); // a free slot shows nothing
    Rebuild();

    const int n = ui::GetMenuItemCount(Devices());
    // Guards the positions below, which are counted back from the end of the menu.
    ASSERT_GE(n, 5);
    EXPECT_EQ(ui::GetMenuItemID(Devices(), n - 3), 0);
    EXPECT_TRUE(ui::GetMenuItem(Devices(), n - 3)->isSeparator());
    // Both offline entries share one command id and differ only in their text, so they are told
    // apart by position.
    EXPECT_EQ(ui::GetMenuItemID(Devices(), n - 2), 2092);
    EXPECT_EQ(ui::GetMenuString(Devices(), n - 2), Str(2598) + Str(2663));
    EXPECT_EQ(ui::GetMenuItemID(Devices(), n - 1), 2092);
    EXPECT_EQ(ui::GetMenuString(Devices(), n - 1), Str(2599) + Str(2663));
    // Offline devices do not count as further devices: the single connected one still lists its
    // commands directly, without a popup.
    EXPECT_EQ(ui::GetMenuItemID(Devices(), res::kDeviceMenuFixedItems), 5701);
}

TEST_F(MainFrameMenus, PlotMenusFollowTheFixedItemsWithTitlesAndDisplayKind)
{
    CLogFileHolder& log = InstallLog(core);
    CFileStruct_DeviceRecord* d = AddDevice(log, 2, 1, 3);
    const std::uint16_t afr = FirstParameterId(d);
    // Three plots of display kinds 11, 1 and 6. Only the first has both a title and a parameter of
    // the device; the second has no title, and the third has a title but a parameter id not taken
    // from the device. Both of these get the title with the number alone.
    AddScreen(log, 1, {{11, afr, u"AFR"}, {1, afr, nullptr}, {6, 0x7777, u"Fremd"}});
    Rebuild();

    QMenu* plots = PlotSettings();
    ASSERT_EQ(ui::GetMenuItemCount(plots), res::kPlotSettingsFixedItems + 3);
    const QString titles[] = {
        QString::fromStdString(text::Format(res::LoadString(23319), 1u, " AFR ", 1, 3)),
        QString::fromStdString(text::Format(res::LoadString(23318), 2u)),
        QString::fromStdString(text::Format(res::LoadString(23318), 3u)),
    };
    EXPECT_EQ(titles[0], QStringLiteral("Plot 1 : AFR (Gerät 1, COM3)"));
    // The one entry that must be checked for each plot, in plot order: kind 11 shows as plot, kind
    // 1 as text, kind 6 as gauge.
    const int checkedBase[] = {res::kPlotCommandShowAsPlot, res::kPlotCommandShowAsText,
                               res::kPlotCommandShowAsGauge};
    for (int c = 0; c < 3; ++c)
    {
        const int pos = res::kPlotSettingsFixedItems + c;
        QMenu* sub = ui::GetSubMenu(plots, pos);
        ASSERT_NE(sub, nullptr) << c;
        EXPECT_EQ(ui::GetMenuString(plots, pos), titles[c]);
        std::vector<int> expected, got;
        CollectTemplateIds(res::Menu2149().items, expected);
        // The plot's index is added to the template's ids just as the device's index is, so 7501
        // of the third plot is 7503.
        for (int& id : expected)
            id += c;
        CollectIds(sub, got);
        EXPECT_EQ(got, expected) << c;
        // Each plot is tested against all three entries, so a second check mark left standing
        // fails as well as a missing one.
        for (int base : checkedBase)
            EXPECT_EQ(ui::IsMenuItemChecked(sub, base + c), base == checkedBase[c]) << c << base;
    }
    ui::FindMenuCommand(plots, 7501 + 2)->trigger();
    EXPECT_EQ(target.commands, std::vector<int>{7503});
}

TEST_F(MainFrameMenus, DashboardEntryDependsOnTheDevicesSignals)
{
    struct Case
    {
        bool withSignals;
        std::vector<int> ids;
    };
    // The type-4 device brings the full dashboard menu, the type-10 device only the settings
    // entry. Both cases run on the same frame, so the second also shows that the long popup gives
    // way to the short one.
    const Case cases[] = {{true, {2481, 2482, 2483, 2484, 2485, 2486}}, {false, {2483}}};
    for (const Case& c : cases)
    {
        CLogFileHolder& log = InstallLog(core);
        if (c.withSignals)
            AddDevice(log, 4, 0, 3);
        else
            AddDevice(log, 10, 0, 0);
        AddScreen(log, 1, {});
        AddScreen(log, 2, {});
        AddScreen(log, 2, {}); // a second dashboard adds no second entry
        const int before = ui::GetMenuItemCount(View());
        Rebuild();
        // The rebuild replaces the dashboard entry the menu already had, so the number of items
        // stays the same.
        EXPECT_EQ(ui::GetMenuItemCount(View()), before);
        QMenu* dashboard = ui::GetSubMenu(View(), res::kViewMenuDashboardPos);
        ASSERT_NE(dashboard, nullptr);
        EXPECT_EQ(ui::GetMenuString(View(), res::kViewMenuDashboardPos), U("&Instrumentenansicht"));
        std::vector<int> got;
        CollectIds(dashboard, got);
        EXPECT_EQ(got, c.ids);
    }
}

TEST_F(MainFrameMenus, RebuildFollowsTheDirtyFlagAndDoesNotWearTheMenusDown)
{
    // A new frame starts with the flag set, so the first opening with a log builds the entries.
    EXPECT_EQ(frame.MenusDirty(), 1);
    const int viewItems = ui::GetMenuItemCount(View()) - 1; // the initial dashboard entry goes
    // Without a current log the flag stays set.
    frame.OnInitMenu(Bar());
    EXPECT_EQ(frame.MenusDirty(), 1);

    CLogFileHolder& log = InstallLog(core);
    AddDevice(log, 2, 1, 3);
    log.Header()->EnsureVisHeader();
    emit Devices()->aboutToShow(); // the path of a user opening the menu
    EXPECT_EQ(frame.MenusDirty(), 0);
    EXPECT_NE(ui::FindMenuCommand(Devices(), 5701), nullptr);

    // A change without the flag is not shown; with the flag it is.
    AddDevice(log, 3, 1, 4);
    frame.OnInitMenu(Bar());
    // Still no popup: the menu shows the direct command list of the one device known at the last
    // rebuild.
    EXPECT_EQ(ui::GetSubMenu(Devices(), res::kDeviceMenuFixedItems), nullptr);
    frame.SetMenusDirty();
    frame.OnInitMenu(Devices()); // not the menu bar: nothing happens
    EXPECT_EQ(frame.MenusDirty(), 1);
    frame.OnInitMenu(Bar());
    EXPECT_EQ(frame.MenusDirty(), 0);
    EXPECT_EQ(ui::GetMenuItemCount(Devices()), res::kDeviceMenuFixedItems + 2);
    EXPECT_NE(ui::FindMenuCommand(Devices(), 13101 + 1), nullptr);

    // A log without a dashboard: repeated rebuilds keep the items behind the dashboard entry.
    for (int i = 0; i < 3; ++i)
        Rebuild();
    // Removing the item at the dashboard position without checking what it is would cost one more
    // entry with each rebuild. The count and the icon command behind that position show that this
    // does not happen.
    EXPECT_EQ(ui::GetMenuItemCount(View()), viewItems);
    EXPECT_NE(ui::FindMenuCommand(View(), 1352), nullptr);
    EXPECT_EQ(ui::GetMenuItemCount(Devices()), res::kDeviceMenuFixedItems + 2);

    // Check marks of the marker lines and the current screen.
    core.settings.prefs.MarkerLines = 1;
    AddScreen(log, 1, {});
    AddScreen(log, 2, {});
    // Screens count from 0, so this picks the second one, a dashboard. The instruments entry 2372
    // must be checked and the plots entry 2371 not.
    log.Header()->VisHeader()->SetCurrentScreen(1);
    Rebuild();
    EXPECT_TRUE(ui::IsMenuItemChecked(Bar(), 6101));
    EXPECT_FALSE(ui::IsMenuItemChecked(Bar(), 2371));
    EXPECT_TRUE(ui::IsMenuItemChecked(Bar(), 2372));
}

// Stands outside the fixture, which always sets a central widget.
TEST(MainFrameMenusNoView, RebuildNeedsAView)
{
    CVMRAppCore core;
    CLogFileHolder& log = InstallLog(core);
    AddDevice(log, 2, 1, 3);
    CMainFrame frame(nullptr, &core);
    EXPECT_EQ(frame.RebuildMenus(), 0);
    frame.OnInitMenu(frame.menuBar());
    // The flag outlives the refused attempt, so the menus are built at a later opening once there
    // is a view.
    EXPECT_EQ(frame.MenusDirty(), 1);
    frame.setCentralWidget(new QWidget);
    EXPECT_EQ(frame.RebuildMenus(), 1);
}

} // namespace

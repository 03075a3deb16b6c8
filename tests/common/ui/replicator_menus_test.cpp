/*
 * Drives the control set manager, the menu helpers and the folder chooser against real Qt widgets
 * and checks their 1 or 0 results together with the widget state left behind. The manager takes
 * twelve parallel descriptions of one row, then makes copies of that row whose control ids are the
 * base id plus the set number. The menu tests renumber a loaded device menu first and then move it
 * into a menu bar, so commands of several devices stay distinct. The folder test swaps in a fake
 * shell service and puts the previous one back at the end.
 */
#include "common/ui/CDialog_ControlSet_Manager.h"
#include "common/ui/FolderBrowse.h"
#include "common/ui/MenuHelpers.h"
#include "ui/Dialog.h"
#include "ui/Menus.h"
#include "ui/Shell.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <array>

namespace
{

namespace s = ui::style;
using Mgr = CDialog_ControlSet_Manager;

// One device row of a connection dialog: group, two radios, five labels, two combos, a label
// and an edit. Index 7 is the lamp static, kept (it stands in the template).
const std::array<std::uint16_t, 12> kBaseIds = {1126, 1072, 1112, 1162, 1182, 1212,
                                                1142, 1232, 1032, 1052, 1252, 1282};
// Entries run parallel to kBaseIds: 2 yields the group box and radios, 0 the labels, 3 the combos
// and 1 the edit, as the casts in the row test confirm.
const std::array<std::uint16_t, 12> kKinds = {2, 2, 2, 0, 0, 0, 0, 0, 3, 3, 0, 1};
// Group on the first radio opens a new radio group and the second radio, lacking it, joins that
// group. This is what keeps the pair of one row apart from the pair of the next.
const std::array<ui::StyleBits, 12> kStyles = {s::GroupBoxButton,
                                               s::Group | s::TabStop | s::AutoRadioButton,
                                               s::TabStop | s::AutoRadioButton,
                                               0,
                                               0,
                                               0,
                                               s::Right,
                                               0,
                                               s::VScroll | s::TabStop | s::DropDownList,
                                               s::VScroll | s::DropDownList,
                                               0,
                                               s::Number | s::AutoHScroll};
// Same index order as kBaseIds, so index 3 gives control 1162 the text "Port:". The length matters
// too: Initialize refuses a list of eleven.
const std::vector<std::string> kTexts = {"Gerät ",      "Verbunden",  "Aus",       "Port:",
                                         "Geräte Typ:", "Aktivität:", " ",         " ",
                                         " ",           " ",          "RPM Mult:", " "};

// Four lamps are enough here because the tests only go up to set 3, whose lamp is 1232 + 3 = 1235.
const ui::DialogTemplate kRowDialog{
    336,
    "Anschlusseinstellungen",
    "MS Shell Dlg",
    8,
    414,
    300,
    {
        // the twelve lamp statics, all at one place, ids 1232..1243 (sets 0..11 of index 7)
        {1232, ui::ControlKind::Label, "", 0, 375, 10, 8, 8},
        {1233, ui::ControlKind::Label, "", 0, 375, 10, 8, 8},
        {1234, ui::ControlKind::Label, "", 0, 375, 10, 8, 8},
        {1235, ui::ControlKind::Label, "", 0, 375, 10, 8, 8},
    }};

// Gives every control of a row its own place, so a mixed-up index or row shows in the geometry
// check. Row 3, index 7 lies at x = 5 + 7 * 30 = 215 and y = 60 + 3 * 40 = 180.
std::vector<QRect> RowRects(int row)
{
    std::vector<QRect> r;
    for (int i = 0; i < 12; ++i)
        r.emplace_back(5 + i * 30, 60 + row * 40, 28, 20);
    return r;
}

// Each refused call varies one argument: a short text list, no parent, no text list, a short id
// list. The same manager then accepts valid input, so a failed attempt does not block a later one.
TEST(ControlSetManager, InitializeNeedsTwelveTexts)
{
    QWidget parent;
    Mgr m;
    std::vector<std::string> eleven(kTexts.begin(), kTexts.begin() + 11);
    EXPECT_EQ(m.Initialize(&parent, kBaseIds, kKinds, kStyles, &eleven), 0);
    EXPECT_EQ(m.ControlCount(), 12u);
    // A refused call stores no ids, and -1 is the highest set while there are no sets.
    EXPECT_TRUE(m.BaseIds().empty());
    EXPECT_EQ(m.HighestSet(), -1);
    EXPECT_EQ(m.Initialize(nullptr, kBaseIds, kKinds, kStyles, &kTexts), 0);
    EXPECT_EQ(m.Initialize(&parent, kBaseIds, kKinds, kStyles, nullptr), 0);
    EXPECT_EQ(m.Initialize(&parent, std::span(kBaseIds).first(11), kKinds, kStyles, &kTexts), 0);
    EXPECT_EQ(m.Initialize(&parent, kBaseIds, kKinds, kStyles, &kTexts), 1);
    EXPECT_EQ(m.BaseIds().size(), 12u);
}

TEST(ControlSetManager, CreatesMovesShowsAndDestroysRowsAtTheirIdOffsets)
{
    ui::Dialog dlg(kRowDialog);
    ASSERT_TRUE(dlg.Build());
    std::vector<int> onIds;
    // The handler turns the id back into a set number, so 1073 is recorded as 1. The second radios
    // start at 1112 and fall outside this range.
    dlg.Map().CommandRange(1072, 1084, [&](int id) { onIds.push_back(id - 1072); });
    Mgr m;
    ASSERT_EQ(m.Initialize(&dlg, kBaseIds, kKinds, kStyles, &kTexts), 1);
    // The list names the base id, not the id of a particular set: this one entry also protects
    // 1233 when set 1 is handled.
    const WordArray keep = {1232};

    // Set 2 is left out on purpose, which shows that sets may have gaps and that HighestSet
    // reports the largest number, here 3, and not how many sets exist.
    for (int set : {0, 1, 3})
        ASSERT_EQ(m.CreateSet(RowRects(set), set, &keep), 1) << set;
    EXPECT_EQ(m.HighestSet(), 3);
    // Each control at its id and rectangle, hidden until its set is shown.
    for (int set : {0, 1, 3})
        for (int i = 0; i < 12; ++i)
        {
            QWidget* w = dlg.GetDlgItem(set + kBaseIds[i]);
            ASSERT_NE(w, nullptr) << set << "/" << i;
            EXPECT_EQ(w->geometry(), RowRects(set)[i]);
            // The lamp comes from the template and is moved rather than made, so its hidden state
            // is not checked, only its geometry.
            if (i != 7)
            {
                EXPECT_TRUE(w->isHidden());
            }
        }
    EXPECT_EQ(dlg.GetDlgItem(2 + kBaseIds[1]), nullptr); // set 2 was never made
    // The kept lamp static of set 2 was neither made nor moved.
    EXPECT_EQ(dlg.GetDlgItem(1234)->geometry(), dlg.MapDialogRect(375, 10, 8, 8));
    // A row has six labels, one of them the kept lamp, so each of the three sets adds five: 4 + 15
    // = 19. A larger number would mean a lamp was made twice.
    EXPECT_EQ(dlg.findChildren<QLabel*>().size(), 4u + 3u * 5u);
    EXPECT_NE(qobject_cast<QGroupBox*>(dlg.GetDlgItem(1126)), nullptr);
    EXPECT_NE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(1073)), nullptr);
    EXPECT_NE(qobject_cast<QComboBox*>(dlg.GetDlgItem(1032)), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(1032)->property("ui_drop_height").isValid(), true);
    // A static ignores its style entry; an edit always has the sunken edge.
    auto* label = qobject_cast<QLabel*>(dlg.GetDlgItem(1142));
    // Control 1142 is index 6, whose style entry asks for Right, yet the label is left aligned.
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->alignment() & Qt::AlignLeft);
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1282));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->hasFrame());
    EXPECT_EQ(dlg.GetDlgItemText(1162), QStringLiteral("Port:"));

    // The range 0 to 3 includes the missing set 2, and the gap does not count as a failure.
    EXPECT_EQ(m.ShowSets(0, 3, true), 1);
    // The dialog itself is not shown, so isVisible would be false for every child. isVisibleTo
    // asks whether the control would appear once the dialog does.
    EXPECT_TRUE(dlg.GetDlgItem(1 + kBaseIds[4])->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.GetDlgItem(1233)->isVisibleTo(&dlg));
    // A result of 0 does not mean nothing happened: set 3 lies in the range and is hidden before
    // the call fails, while set 1 lies below it and stays visible.
    EXPECT_EQ(m.ShowSets(2, 4, false), 0); // set 4 is beyond the highest
    EXPECT_FALSE(dlg.GetDlgItem(3 + kBaseIds[4])->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.GetDlgItem(1 + kBaseIds[4])->isVisibleTo(&dlg));

    // Replicated radios route to the dialog's range, each pair its own group.
    dlg.Item<QRadioButton>(1 + 1072)->click();
    dlg.Item<QRadioButton>(0 + 1072)->click();
    EXPECT_EQ(onIds, (std::vector<int>{1, 0}));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(1073));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(1072));
    // Choosing the second radio of set 1 clears 1073 only. If the rows shared one group, 1072
    // could not have stayed checked beside it.
    dlg.Item<QRadioButton>(1113)->click();
    EXPECT_FALSE(dlg.IsDlgButtonChecked(1073));
    EXPECT_TRUE(dlg.IsDlgButtonChecked(1072));

    // Destroying past the highest set destroys up to it, then fails and keeps the count.
    EXPECT_EQ(m.DestroySets(5, &keep), 0);
    EXPECT_EQ(m.HighestSet(), 3);
    for (int set : {0, 1, 3})
        EXPECT_EQ(dlg.GetDlgItem(set + kBaseIds[1]), nullptr);
    EXPECT_NE(dlg.GetDlgItem(1232), nullptr); // kept
    EXPECT_NE(dlg.GetDlgItem(1233), nullptr);
    // Creating a row still works after the failed destroy, and destroying exactly that row
    // succeeds and brings HighestSet back to -1.
    ASSERT_EQ(m.CreateSet(RowRects(0), 0, &keep), 1);
    EXPECT_EQ(m.DestroySets(0, &keep), 1);
    EXPECT_EQ(m.HighestSet(), -1);
}

TEST(ControlSetManager, ComboDropHeight)
{
    EXPECT_EQ(ComboDropHeight(17, 13, 2), 285);
    EXPECT_EQ(SetComboDropHeight(nullptr), 0);
    QComboBox c;
    EXPECT_EQ(SetComboDropHeight(&c), 1);
    // A new QComboBox allows 10 visible items, so 20 can only come from the call.
    EXPECT_EQ(c.maxVisibleItems(), 20);
}

// --- menu helpers ---------------------------------------------------------------------------

const ui::MenuTemplate kDevice{
    2130,
    {ui::MenuPopup("Gerät", {{5701, "Einheiten..."},
                             ui::MenuSeparator(),
                             {4801, "Alarme...", ui::mf::Checked},
                             {4901, "Alle löschen", ui::mf::Grayed},
                             ui::MenuPopup("Sensor", {{8001, "Preset A"}, {8401, "Preset B"}})})}};

// The entries from position 2 on, after the command and the separator, are the part the tests
// delete and refill.
const ui::MenuTemplate kDevicesBar{
    300,
    {ui::MenuPopup("&Datei", {{57600, "&Neu"}}),
     ui::MenuPopup(
         "&Geräte",
         {{2184, "Anschlusseinstellungen..."}, ui::MenuSeparator(), {1, "old a"}, {2, "old b"}})}};

TEST(MenuHelpers, OffsetRenumbersEveryCommandAndDescends)
{
    std::unique_ptr<QMenu> loaded = ui::LoadMenu(kDevice);
    // The popup is owned by the loaded menu, so this pointer is good only while that menu lives.
    QMenu* popup = ui::GetSubMenu(loaded.get(), 0);
    ASSERT_EQ(OffsetMenuCommandIds(popup, 3), 1);
    EXPECT_EQ(ui::GetMenuItemID(popup, 0), 5704);
    EXPECT_EQ(ui::GetMenuItemID(popup, 1), 0); // the separator stays
    EXPECT_EQ(ui::GetMenuItemID(popup, 2), 4804);
    // A submenu has no command id and answers -1. It still takes a position, as does the
    // separator, which puts the sensor popup at 4.
    EXPECT_EQ(ui::GetMenuItemID(popup, 4), -1);
    QMenu* sensor = ui::GetSubMenu(popup, 4);
    EXPECT_EQ(ui::GetMenuItemID(sensor, 0), 8004);
    EXPECT_EQ(ui::GetMenuItemID(sensor, 1), 8404);
    // Renumbered items are enabled and unchecked; the text stays.
    EXPECT_FALSE(ui::IsMenuItemChecked(popup, 4804));
    EXPECT_TRUE(ui::IsMenuItemEnabled(popup, 4904));
    EXPECT_EQ(ui::GetMenuString(popup, 2), QStringLiteral("Alarme..."));
    QMenu empty;
    EXPECT_EQ(OffsetMenuCommandIds(&empty, 1), 0);
    EXPECT_EQ(OffsetMenuCommandIds(nullptr, 1), 0);
}

// Follows the device menu through a rebuild: remove the old tail, splice one device flat, remove
// it again, then insert two devices as popups.
TEST(MenuHelpers, DeleteSpliceAndInsertSubMenus)
{
    QMenuBar bar;
    ui::FillMenuBar(&bar, kDevicesBar);
    std::vector<int> seen;
    // Connected once, before any splicing. The triggers further down show that items added to the
    // bar later reach this handler as well.
    ui::ConnectMenuCommands(&bar, [&](int id) { seen.push_back(id); });
    QMenu* devices = ui::GetSubMenu(&bar, 1);
    ASSERT_NE(devices, nullptr);

    // Cuts from the position to the end. A position past the end or a null menu also gives 1,
    // since there is nothing left to remove.
    EXPECT_EQ(DeleteMenuItemsFrom(devices, 2), 1);
    EXPECT_EQ(ui::GetMenuItemCount(devices), 2);
    EXPECT_EQ(DeleteMenuItemsFrom(devices, 5), 1);
    EXPECT_EQ(ui::GetMenuItemCount(devices), 2);
    EXPECT_EQ(DeleteMenuItemsFrom(nullptr, 0), 1);

    // One device: its items straight into the menu, ids with the device's index.
    std::unique_ptr<QMenu> one = ui::LoadMenu(kDevice);
    OffsetMenuCommandIds(ui::GetSubMenu(one.get(), 0), 1);
    // Starts at a value no splice would report, so the 5 below must have been written by the call.
    int count = -1;
    ASSERT_EQ(SpliceMenuItems(devices, count, one, 2), 1);
    // A successful splice takes the loaded menu over and empties the caller's pointer. Source
    // position 4 becomes 2 + 4 = 6 in the target.
    EXPECT_EQ(one, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(ui::GetMenuItemCount(devices), 7);
    EXPECT_EQ(ui::GetMenuItemID(devices, 2), 5702);
    EXPECT_EQ(ui::GetMenuItemID(devices, 3), 0);
    EXPECT_EQ(ui::GetMenuItemID(devices, 6), -1);
    QMenu* sensor = ui::GetSubMenu(devices, 6);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->parent(), devices); // carried over, alive after the loaded menu went
    EXPECT_EQ(ui::GetMenuString(devices, 6), QStringLiteral("Sensor"));
    ui::FindMenuCommand(&bar, 8402)->trigger();
    ui::FindMenuCommand(&bar, 4802)->trigger();
    EXPECT_EQ(seen, (std::vector<int>{8402, 4802}));

    // Two devices: each as a popup with its title, or with the text of the first item.
    DeleteMenuItemsFrom(devices, 2);
    // The offset has to differ per device because the handler receives nothing but the id: 4801
    // stays 4801 for the first device and becomes 4802 for the second.
    for (int index : {0, 1})
    {
        std::unique_ptr<QMenu> m = ui::LoadMenu(kDevice);
        OffsetMenuCommandIds(ui::GetSubMenu(m.get(), 0), index);
        const QString title = QStringLiteral("Gerät %1 : Rq-8 (COM3)").arg(index + 1);
        ASSERT_EQ(InsertSubMenu(index == 0 ? &title : nullptr, devices, m, 2 + index), 1);
        EXPECT_EQ(m, nullptr);
    }
    EXPECT_EQ(ui::GetMenuItemCount(devices), 4);
    EXPECT_EQ(ui::GetMenuString(devices, 2), QStringLiteral("Gerät 1 : Rq-8 (COM3)"));
    EXPECT_EQ(ui::GetMenuString(devices, 3), QStringLiteral("Gerät"));
    EXPECT_EQ(ui::GetMenuItemID(ui::GetSubMenu(devices, 3), 2), 4802);
    // The search starts in the second popup, which shows that the command found belongs to that
    // device.
    ui::FindMenuCommand(ui::GetSubMenu(devices, 3), 4802)->trigger();
    EXPECT_EQ(seen.back(), 4802);

    // Nothing to splice: the loaded menu stays with the caller.
    std::unique_ptr<QMenu> bare = ui::LoadMenu(ui::MenuTemplate{1, {ui::MenuPopup("x", {})}});
    EXPECT_EQ(SpliceMenuItems(devices, count, bare, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(bare, nullptr);
    std::unique_ptr<QMenu> none;
    EXPECT_EQ(InsertSubMenu(nullptr, devices, none, 0), 0);
}

TEST(FolderBrowse, StartsInTheCurrentFolderAndTakesTheChoice)
{
    QString startedIn;
    std::optional<QString> answer = QStringLiteral("/tmp/vmr-configs");
    ui::ShellServices fake;
    fake.chooseFolder = [&](QWidget*, const QString& start)
    {
        startedIn = start;
        return answer;
    };
    // The fake captures local variables by reference, so the previous services must be restored
    // before this test returns.
    ui::ShellServices previous = ui::SetShellServices(fake);
    std::string folder;
    // An empty folder makes the dialog start in the current directory, and the choice is written
    // back into the same string.
    EXPECT_EQ(BrowseForFolder(nullptr, folder), 1);
    EXPECT_EQ(startedIn, QDir::currentPath());
    EXPECT_EQ(folder, "/tmp/vmr-configs");
    // A long start folder is passed whole; a cancelled choice keeps it.
    folder = "/tmp/" + std::string(300, 'x');
    // An empty optional stands for a cancelled dialog. The 5 + 300 = 305 characters exceed the
    // classic Windows path limit of 260, so a fixed buffer of that size would cut them.
    answer.reset();
    EXPECT_EQ(BrowseForFolder(nullptr, folder), 0);
    EXPECT_EQ(startedIn.size(), 305);
    EXPECT_EQ(folder.size(), 305u);
    ui::SetShellServices(previous);
}

} // namespace

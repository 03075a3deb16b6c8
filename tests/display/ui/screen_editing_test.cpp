/*
 * Tests that edit screens of visual controls and check that the live holders and the saved records
 * describe the same thing afterwards. EditSetup builds one screen from a list of control types and
 * signal kinds, and ManagerSetup puts the default screens under a CVisMgr. An edit travels from
 * the screen to a FakeEditor, whose callback changes the request and whose answer decides whether
 * the screen keeps it, while RecordingUi collects the message boxes and menu notices. The user
 * interface is installed through a global pointer, so only one setup may live at a time. Later
 * tests send units, ranges, device alarms and warning suppression through the same objects and
 * read them back from control, holder and record.
 */
#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "common/Utf.h"
#include "device/AlarmTable.h"
#include "display/ControlSettings.h"
#include "display/ScreenLayout.h"
#include "display/ui/CDialog_Visuals_Editor.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisCtrl_Plot.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/GaugeArt.h"
#include "display/ui/VisualTestFixture.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructScreen.h"
#include "res/StringTable.h"
#include "support/TempDir.h"
#include "ui/Dialog.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using visual_test::Fixture;

// Records what the screens ask of the user interface.
struct RecordingUi : IUserInterface
{
    // Setup may already raise this counter, so tests take a snapshot before an edit and look for
    // an increase, not for an exact number.
    int menusDirty = 0;
    // Entry i here belongs to entry i of icons, since ShowMessageBox appends to both.
    std::vector<std::string> messages;
    std::vector<unsigned> icons;
    void MarkMenusDirty() override { ++menusDirty; }
    int ShowMessageBox(const std::string& text, unsigned icon) override
    {
        messages.push_back(text);
        icons.push_back(icon);
        return kAnswerOk;
    }
};

// A signal editor that answers as a test tells it.
struct FakeEditor : IControlEditor
{
    // Nonzero accepts the edit, 0 cancels it.
    int answer = 1;
    int calls = 0;
    // Decides whether the screen passes accepted settings on to the device; with false the edit
    // succeeds even if deviceResult is 0.
    bool liveLog = false;
    // With 0 the device refuses the settings, and the screen has to drop an edit the user already
    // accepted.
    int deviceResult = 1;
    int deviceCalls = 0;
    // The value -9 marks that no device call came. The screen itself passes -1 for a preset it
    // can't place, so -1 would not tell the two apart.
    int group = -9;
    int index = -9;
    // A copy of the request as the editor left it. Tests read its plain values, not the settings
    // object its record pointer refers to.
    ControlEditRequest last;
    // Runs on every editor call, a cancelled one included, so a test can prove that changes made
    // before a cancel are thrown away.
    std::function<void(ControlEditRequest&)> edit;

    int RunSignalEditor(ControlEditRequest& request) override
    {
        ++calls;
        if (edit)
            edit(request);
        // Copied after the callback, so last.parameterId shows the editor's choice instead of the
        // signal the screen proposed.
        last = request;
        return answer;
    }
    bool DocumentShowsLiveLog() override { return liveLog; }
    int ApplySignalSettingsToDevice(int presetGroup, int presetIndex,
                                    const CFileStruct_RenderDetailRecord*, std::uint16_t) override
    {
        ++deviceCalls;
        group = presetGroup;
        index = presetIndex;
        return deviceResult;
    }
};

// The id of the first device's parameter of a kind.
std::uint16_t ParameterOfKind(Fixture& f, int kind, int device = 0)
{
    // The result if the lookup writes no id. ApplySettingToControls takes 0xFFFF as every control,
    // so tests should ask only for kinds the device has.
    std::uint16_t id = 0xFFFF;
    int index = -1;
    f.holder.Header()->DeviceTemplateHeader()->GetDevice(device)->FindParameterByKind(&id, kind,
                                                                                      &index);
    return id;
}

// A screen of the type with one control per (type, kind of the first device's parameter).
struct EditSetup
{
    // Member order matters: the screen is declared last and thus destroyed first, while the
    // fixture, editor, core and record it was given still exist.
    Fixture f;
    RecordingUi ui;
    FakeEditor editor;
    CVMRAppCore core;
    std::unique_ptr<CFileStruct_ScreenRecord> record;
    CScreenMgr screen;

    explicit EditSetup(const std::vector<std::pair<int, int>>& controls, int screenType = 1,
                       int deviceType = 2)
        : f(deviceType)
    {
        // Installed before the screen is built, so notices raised during setup already land in ui.
        SetUserInterface(&ui);
        f.Feed(std::vector<float>(40, 14.7f));
        record = std::make_unique<CFileStruct_ScreenRecord>();
        record->SetScreenType(screenType);
        for (const auto& [type, kind] : controls)
        {
            auto* control = new CFileStruct_VisCtrlRecord;
            control->SetControlType(type);
            // AddItem receives only a pointer to the item, so the item size is set before it.
            control->SetItemSize(VisCtrlParameterItem::kSize);
            VisCtrlParameterItem item;
            item.parameterId = ParameterOfKind(f, kind);
            control->AddItem(&item);
            record->AddControl(control);
        }
        // Images, editing context and log are in place before controls are created from the
        // record. The bounds come last, and they give the existing controls their rectangles.
        screen.SetSharedImages(DrawGaugeFaceImage(120), DrawDashboardImage(120));
        screen.SetEditingContext(&editor, &core);
        f.Attach(screen);
        screen.CreateControls(record.get());
        screen.LoadControls();
        screen.SetBounds(0, 0, 600, 400);
    }
    // The global pointer is cleared before the members go, so it does not outlive ui.
    ~EditSetup() { SetUserInterface(nullptr); }

    // Holder i and record i show the same configuration and parameter, for every i.
    void ExpectInStep(const char* where) const
    {
        // A fatal assertion leaves only this helper and not the calling test. It stops here on a
        // count mismatch because the loop below reads a record for each holder.
        ASSERT_EQ(static_cast<int>(record->ControlCount()), screen.HolderCount()) << where;
        for (int i = 0; i < screen.HolderCount(); ++i)
        {
            const CScreenCtrl* holder = screen.Holder(i);
            const CFileStruct_VisCtrlRecord* rec = record->GetControl(i);
            ASSERT_NE(holder, nullptr) << where << " " << i;
            ASSERT_NE(rec, nullptr) << where << " " << i;
            // Compares pointers, not contents: holder and record share one settings object. Code
            // that replaces the settings of one must replace them in the other too, or a later
            // save would write outdated values.
            EXPECT_EQ(rec->RenderDetail(), holder->RenderDetail()) << where << " " << i;
            EXPECT_EQ(rec->ControlType(), holder->Type()) << where << " " << i;
            VisCtrlParameterItem item;
            ASSERT_EQ(rec->GetItem(0, &item), 1) << where << " " << i;
            EXPECT_EQ(item.parameterId, holder->ParameterId()) << where << " " << i;
            ASSERT_NE(holder->Control(), nullptr);
            // The drawn control has to point at the same object as well, so one settings object
            // serves record, holder and control.
            EXPECT_EQ(holder->Control()->RenderDetail(), holder->RenderDetail()) << where;
        }
    }
    std::uint16_t Id(int kind) { return ParameterOfKind(f, kind); }
};

TEST(ScreenEditing, AddingFillsTheScreenUpToTwentyOne)
{
    // Twenty controls leave exactly one free place below the limit of 21.
    EditSetup s(std::vector<std::pair<int, int>>(20, {11, 2}));
    s.editor.edit = [&](ControlEditRequest& r)
    {
        r.record->SetColors(0, 0x123456);
        r.parameterId = s.Id(5);
    };
    // The first argument 0 adds and 1 edits. When adding, the index is not used: 99 lies far
    // beyond the 20 controls and the call still succeeds.
    ASSERT_EQ(s.screen.AddOrEditControl(0, 99), 1);
    // Adding opens the editor under caption 2665; editing uses 2666, as the next test checks.
    EXPECT_EQ(s.editor.last.captionStringId, 2665u);
    // A new control starts as type 11, a plot, so the editor is told to offer plot settings.
    EXPECT_EQ(s.editor.last.plotFlag, 1);
    EXPECT_EQ(s.editor.last.sampleTable, &s.f.table);
    EXPECT_EQ(s.editor.last.logHolder, &s.f.holder);
    EXPECT_EQ(s.editor.last.parameterId, s.Id(5)) << "the editor's choice";
    ASSERT_EQ(s.screen.HolderCount(), 21);
    s.ExpectInStep("after adding");
    // The new control goes to the end: with 20 before it, its index is 20.
    CScreenCtrl* added = s.screen.Holder(20);
    EXPECT_EQ(added->Type(), 11);
    EXPECT_NE(dynamic_cast<CVisCtrl_Plot*>(added->Control()), nullptr);
    EXPECT_EQ(added->ParameterId(), s.Id(5));
    EXPECT_EQ(added->RenderDetail()->Colors(0), 0x123456u);
    EXPECT_TRUE(added->Rect().HasArea()) << "laid out";
    // The new control takes over the screen's scroll position; otherwise it would show other rows
    // than its neighbours until the next scroll.
    EXPECT_EQ(added->FirstRow(), s.screen.FirstRow());
    EXPECT_GE(s.ui.menusDirty, 1);
    EXPECT_TRUE(s.ui.messages.empty());

    // Full: message 2776 with the information icon, no editor.
    const int calls = s.editor.calls;
    EXPECT_EQ(s.screen.AddOrEditControl(0, 0), 0);
    ASSERT_EQ(s.ui.messages.size(), 1u);
    EXPECT_EQ(s.ui.messages[0], std::string(res::LoadString(2776)));
    EXPECT_EQ(s.ui.icons[0], IUserInterface::kIconInformation);
    EXPECT_EQ(s.editor.calls, calls);
    EXPECT_EQ(s.screen.HolderCount(), 21);

    // Appending past the limit is refused and the settings are not lost (freed by the call).
    EXPECT_EQ(s.screen.AppendControl(s.f.detail->Clone(), s.Id(2)), 0);
    EXPECT_EQ(s.screen.AppendControl(nullptr, s.Id(2)), 0);
    s.ExpectInStep("after refusals");
}

// Each case runs an edit and then an add with the same answers, because both must leave the screen
// untouched when the user cancels or the device refuses.
TEST(ScreenEditing, CancelOrAFailedDeviceSettingChangesNothing)
{
    struct Case
    {
        const char* name;
        int answer;
        bool liveLog;
        int deviceResult;
        // Goes into input2Preset. The table expects -1 to reach the device as group 0, index 0,
        // preset 5 as 1, 1, preset 12 as 2, 1 and the unknown 30 as -1, -1.
        int preset;
        // Expected return value of the edit and of the add that follows it.
        int result;
        int deviceCalls;
        // What the device call receives; -9 means the call must not happen.
        int group, index;
    };
    const std::vector<Case> cases = {
        {"cancel", 0, true, 1, -1, 0, 0, -9, -9},
        {"device refuses", 1, true, 0, -1, 0, 1, 0, 0},
        {"no preset", 1, true, 1, -1, 1, 1, 0, 0},
        {"preset 5", 1, true, 1, 5, 1, 1, 1, 1},
        {"preset 12", 1, true, 1, 12, 1, 1, 2, 1},
        {"unknown preset", 1, true, 1, 30, 1, 1, -1, -1},
        {"opened from file", 1, false, 0, 5, 1, 0, -9, -9},
    };
    for (const Case& c : cases)
    {
        EditSetup s({{11, 2}, {11, 3}});
        s.editor.answer = c.answer;
        s.editor.liveLog = c.liveLog;
        s.editor.deviceResult = c.deviceResult;
        s.editor.edit = [&](ControlEditRequest& r)
        {
            // The preset and colour are set even in the cancelled case, so a screen that let the
            // editor work directly on the live settings would show the new colour.
            r.input2Preset = c.preset;
            r.record->SetColors(0, 0x00ABCD);
        };
        // The pointer is kept, not just the colour: after a failure the holder must still have
        // this very object, not an equal copy.
        CFileStruct_RenderDetailRecord* before = s.screen.Holder(0)->RenderDetail();
        const std::uint32_t colour = before->Colors(0);
        const int dirty = s.ui.menusDirty;
        EXPECT_EQ(s.screen.AddOrEditControl(1, 0), c.result) << c.name;
        EXPECT_EQ(s.editor.last.captionStringId, 2666u);
        EXPECT_EQ(s.editor.deviceCalls, c.deviceCalls) << c.name;
        EXPECT_EQ(s.editor.group, c.group) << c.name;
        EXPECT_EQ(s.editor.index, c.index) << c.name;
        if (c.result)
        {
            // Settings are fetched from the holder again, since a successful edit may have
            // replaced the object that before points to.
            EXPECT_EQ(s.screen.Holder(0)->RenderDetail()->Colors(0), 0x00ABCDu) << c.name;
            EXPECT_GT(s.ui.menusDirty, dirty);
        }
        else
        {
            EXPECT_EQ(s.screen.Holder(0)->RenderDetail(), before) << c.name;
            EXPECT_EQ(before->Colors(0), colour) << c.name << ": the copy was edited";
        }
        s.ExpectInStep(c.name);

        // The add runs without a callback, so the request keeps the screen's own proposals and
        // only the answers of the case decide.
        s.editor.edit = nullptr;
        EXPECT_EQ(s.screen.AddOrEditControl(0, 0), c.result) << c.name;
        // Two controls at first, so a successful add gives three and a refused one leaves two.
        EXPECT_EQ(s.screen.HolderCount(), c.result ? 3 : 2) << c.name;
        s.ExpectInStep(c.name);
    }

    EditSetup s({{11, 2}});
    EXPECT_EQ(s.screen.AddOrEditControl(1, 1), 0) << "no control there";
    // With one control the only valid index is 0. Both 1 and -1 are turned down before the editor
    // is opened, as the call count below shows.
    EXPECT_EQ(s.screen.AddOrEditControl(1, -1), 0);
    EXPECT_EQ(s.editor.calls, 0);
    // Without an installed editor nothing is added.
    s.screen.SetEditingContext(nullptr, &s.core);
    EXPECT_EQ(s.screen.AddOrEditControl(0, 0), 0);
    EXPECT_EQ(s.screen.HolderCount(), 1);
}

// For an RPM signal the scale factor comes from the cylinder setting when a control is added and
// stays as it was when one is edited. The editor's 7.0 must not get through in either case, while
// its other changes must.
TEST(ScreenEditing, RpmScalingFollowsTheEngineNotTheEditor)
{
    EditSetup s({{11, 3}, {6, 3}});
    s.core.settings.prefs.EngineCylindersInput = 4.0f;
    s.editor.edit = [&](ControlEditRequest& r)
    {
        r.record->SetScaleFactor(7.0f);
        r.record->SetSmoothingCount(3);
        // Makes the added control an RPM one, whatever signal the screen proposed first.
        r.parameterId = s.Id(3);
    };
    // Differs from the 0.5 that four cylinders give, so finding 0.25 after the edit proves the old
    // factor was kept and not worked out anew.
    s.screen.Holder(1)->RenderDetail()->SetScaleFactor(0.25f);
    ASSERT_EQ(s.screen.AddOrEditControl(1, 1), 1);
    EXPECT_EQ(s.editor.last.plotFlag, 0) << "a gauge";
    EXPECT_EQ(s.screen.Holder(1)->RenderDetail()->ScaleFactor(), 0.25f);
    // The smoothing count from the same edit does arrive, so only the factor is held back.
    EXPECT_EQ(s.screen.Holder(1)->RenderDetail()->SmoothingCount(), 3);
    ASSERT_EQ(s.screen.AddOrEditControl(0, 0), 1);
    // Four cylinders give 2 / 4 = 0.5.
    EXPECT_EQ(s.screen.Holder(2)->RenderDetail()->ScaleFactor(), 0.5f);
    // No cylinders known: a finite factor all the same.
    s.core.settings.prefs.EngineCylindersInput = 0.0f;
    ASSERT_EQ(s.screen.AddOrEditControl(0, 0), 1);
    // Dividing by the cylinder count of 0 would not give a finite number; the expected factor is
    // 2.0.
    EXPECT_EQ(s.screen.Holder(3)->RenderDetail()->ScaleFactor(), 2.0f);
    s.ExpectInStep("rpm");

    // A new signal of another kind keeps the editor's factor; its defaults have no unit name.
    s.editor.edit = [&](ControlEditRequest& r)
    {
        // Checked inside the callback because only there are the untouched defaults visible. This
        // callback sets no parameter id, so the new control keeps the signal the screen proposed.
        EXPECT_TRUE(r.record->UnitName().empty());
        r.record->SetScaleFactor(7.0f);
    };
    ASSERT_EQ(s.screen.AddOrEditControl(0, 0), 1);
    EXPECT_EQ(s.screen.Holder(4)->RenderDetail()->ScaleFactor(), 7.0f);
}

// Deletes from the middle, down to nothing and then refills, since each removal shifts the later
// indices in two lists that must stay parallel.
TEST(ScreenEditing, DeletingKeepsHoldersAndRecordsInStep)
{
    EditSetup s({{11, 2}, {11, 3}, {11, 4}, {11, 5}});
    const int dirty = s.ui.menusDirty;
    // Four controls have indices 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(s.screen.DeleteControl(4), 0);
    EXPECT_EQ(s.screen.DeleteControl(-1), 0);
    // Makes the control about to be deleted the current one, the case in which a pointer to a
    // destroyed holder could remain.
    s.screen.SetCurrentHolder(1);
    ASSERT_EQ(s.screen.DeleteControl(1), 1);
    EXPECT_EQ(s.screen.CurrentHolder(), nullptr) << "no reference to the deleted holder";
    EXPECT_GT(s.ui.menusDirty, dirty);
    ASSERT_EQ(s.screen.HolderCount(), 3);
    s.ExpectInStep("after one");
    // The kinds were 2, 3, 4, 5; without the one at index 1 they are 2, 4, 5, so index 1 now shows
    // kind 4.
    EXPECT_EQ(s.screen.Holder(1)->ParameterId(), s.Id(4));
    // Bands use whole pixels: 400 / 3 is 133, so the third band starts at 266.
    EXPECT_EQ(s.screen.Holder(2)->Rect().top, 2 * (400 / 3)) << "laid out again in three bands";
    // The screen still paints, and goes down to no controls.
    QImage image(600, 400, QImage::Format_RGB32);
    {
        // The scope ends this painter before another one is opened on the same image, as Qt allows
        // one active painter per device.
        QPainter dc(&image);
        EXPECT_EQ(s.screen.Paint(&dc), 1);
    }
    // Removes the last control each time, so the loop also passes through the case of a single one
    // left.
    while (s.screen.HolderCount() > 0)
        ASSERT_EQ(s.screen.DeleteControl(s.screen.HolderCount() - 1), 1);
    EXPECT_EQ(s.record->ControlCount(), 0u);
    EXPECT_EQ(s.screen.DeleteControl(0), 0);
    QPainter dc(&image);
    // Painting a screen without controls counts as success, not as an error.
    EXPECT_EQ(s.screen.Paint(&dc), 1);
    // An emptied screen takes controls again.
    ASSERT_EQ(s.screen.AddOrEditControl(0, 0), 1);
    s.ExpectInStep("refilled");
}

// A move exchanges two places and leaves the controls between them alone. For kinds 2, 3, 4, 5
// with a gauge at index 1, moving index 0 down swaps it with index 2 and gives 4, 3, 2, 5.
TEST(ScreenEditing, MovingSwapsWithTheNearestControlOfTheSameType)
{
    struct Case
    {
        const char* name;
        // A move of 1 goes up towards index 0, and -1 goes down.
        int index, move;
        std::vector<int> order; // parameter kinds after the move
    };
    const std::vector<Case> cases = {
        {"first up", 0, 1, {2, 3, 4, 5}},
        {"first down skips the gauge", 0, -1, {4, 3, 2, 5}},
        {"last down", 3, -1, {2, 3, 4, 5}},
        {"last up", 3, 1, {2, 3, 5, 4}},
        {"gauge alone of its type", 1, 1, {2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        EditSetup s({{11, 2}, {6, 3}, {11, 4}, {11, 5}});
        const int dirty = s.ui.menusDirty;
        // Returns 1 even if no partner of the same type exists; callers can't tell from the result
        // whether anything moved.
        ASSERT_EQ(s.screen.MoveOrOverlayControl(c.index, c.move, 0), 1) << c.name;
        // The menus are flagged in the cases without a swap too.
        EXPECT_GT(s.ui.menusDirty, dirty);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.screen.Holder(i)->ParameterId(), s.Id(c.order[static_cast<std::size_t>(i)]))
                << c.name << " " << i;
        s.ExpectInStep(c.name);
    }
    EditSetup s({{11, 2}});
    // Only an index outside the screen makes the call fail, for a move as well as for an overlay.
    EXPECT_EQ(s.screen.MoveOrOverlayControl(1, 1, 0), 0);
    EXPECT_EQ(s.screen.MoveOrOverlayControl(-1, 0, 1), 0);
}

// The third argument switches the overlay: 1 turns a plot of type 11 into type 12, and -1 turns it
// back. A request for the state a control already has succeeds without touching it.
TEST(ScreenEditing, OverlayOnAndOff)
{
    EditSetup s({{11, 2}, {11, 3}, {11, 4}});
    ASSERT_EQ(s.screen.MoveOrOverlayControl(1, 0, 1), 1);
    EXPECT_EQ(s.screen.Holder(1)->Type(), 12);
    EXPECT_EQ(s.record->GetControl(1)->ControlType(), 12);
    // The overlay count is read only after a layout pass.
    s.screen.RecalcLayout();
    EXPECT_EQ(s.record->GetControl(1)->OverlayCount(), 1);
    // Kept to compare by address: a repeated request must not build a new control, which would
    // lose state held only in the old one.
    CVisualsBase* control = s.screen.Holder(1)->Control();
    int dirty = s.ui.menusDirty;
    ASSERT_EQ(s.screen.MoveOrOverlayControl(1, 0, 1), 1);
    EXPECT_EQ(s.screen.Holder(1)->Control(), control) << "already overlaid: nothing changes";
    EXPECT_GT(s.ui.menusDirty, dirty) << "but the menus are flagged";
    ASSERT_EQ(s.screen.MoveOrOverlayControl(0, 0, -1), 1);
    EXPECT_EQ(s.screen.Holder(0)->Type(), 11) << "not overlaid: stays";
    ASSERT_EQ(s.screen.MoveOrOverlayControl(1, 0, -1), 1);
    EXPECT_EQ(s.screen.Holder(1)->Type(), 11);
    // Count and index must both return to 0, or the record would still describe an overlay after
    // the type has gone back to 11.
    EXPECT_EQ(s.record->GetControl(1)->OverlayCount(), 0);
    EXPECT_EQ(s.record->GetControl(1)->OverlayIndex(), 0);
    s.ExpectInStep("overlay");

    // Type changes go through other calls but are held to the same rules: the menus are flagged,
    // and record and holder agree on the new type.
    dirty = s.ui.menusDirty;
    ASSERT_EQ(s.screen.ChangeControlType(2, 1), 1);
    EXPECT_GT(s.ui.menusDirty, dirty);
    dirty = s.ui.menusDirty;
    ASSERT_EQ(s.screen.SetAllControlsType(6), 1);
    EXPECT_GT(s.ui.menusDirty, dirty);
    s.ExpectInStep("types");
}

// A log with the devices of the types (each with its standard signals, connected or not).
void AddDevice(Fixture& f, int type, int state)
{
    // The fixture already brings one device, so the first one added here gets index 1, which the
    // tests use below.
    CFileStruct_DeviceRecord* device = f.holder.CreateDeviceRecord(type);
    ASSERT_NE(device, nullptr);
    device->SetState(state);
    f.holder.Header()->DeviceTemplateHeader()->AddDevice(device);
}

// Which signals get a control depends on the device's type and, for type 11, on whether the log's
// first device is connected. With that device connected, type 11 adds only kinds 2 and 8;
// otherwise it adds kinds 2 to 8.
TEST(ScreenEditing, PopulatingFromDevices)
{
    struct Case
    {
        const char* name;
        int type;
        int firstState; // state of the log's first device (type 2)
        // Parameter kinds expected to get a control, in the order of the new controls.
        std::vector<int> kinds;
    };
    const std::vector<Case> cases = {
        {"type 3: its AFR only", 3, 1, {2}},
        {"type 11 beside a connected device", 11, 1, {2, 8}},
        {"type 11 beside a disconnected device", 11, 0, {2, 3, 4, 5, 6, 7, 8}},
        {"type 2", 2, 1, {2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases)
    {
        EditSetup s({{11, 2}});
        // Set before populating, because the choice of signals for type 11 reads it.
        s.f.holder.Header()->DeviceTemplateHeader()->GetDevice(0)->SetState(c.firstState);
        AddDevice(s.f, c.type, 1);
        const int dirty = s.ui.menusDirty;
        // There is no device 40. An unknown index is passed over, and the devices that do exist
        // are still used.
        ASSERT_EQ(s.screen.PopulateFromDevices({1, 40}), 1) << c.name;
        EXPECT_GT(s.ui.menusDirty, dirty);
        ASSERT_EQ(s.screen.HolderCount(), 1 + static_cast<int>(c.kinds.size())) << c.name;
        s.ExpectInStep(c.name);
        for (std::size_t k = 0; k < c.kinds.size(); ++k)
        {
            // Index 0 holds the control from the setup, so the new ones start at 1.
            const CScreenCtrl* holder = s.screen.Holder(static_cast<int>(k) + 1);
            EXPECT_EQ(holder->ParameterId(), ParameterOfKind(s.f, c.kinds[k], 1)) << c.name;
            EXPECT_EQ(holder->Type(), 11);
            const std::u16string name = holder->RenderDetail()->ShortName();
            ASSERT_GE(name.size(), 4u);
            // The fourth character of the short name is the model digit: in "Rq-9 AFR" it is the
            // 9. The length is checked first because the name is indexed directly.
            EXPECT_EQ(name[3], c.type == 3 ? u'8' : c.type == 11 ? u'9' : u'7') << c.name;
            // The control has its own copy of the signal's settings.
            CFileStruct_ParameterRecord* parameter = nullptr;
            s.f.holder.FindParameterById(&parameter, holder->ParameterId());
            EXPECT_NE(holder->RenderDetail(), parameter->RenderDetail());
            // Only this combination is checked in full: the second AFR signal of type 11 has its
            // own name, unit text, range and smoothing.
            if (c.type == 11 && c.kinds[k] == 8)
            {
                EXPECT_EQ(Utf16ToUtf8(name), "Rq-9 AFR");
                EXPECT_EQ(Utf16ToUtf8(holder->RenderDetail()->UnitName()), "AFR Right");
                EXPECT_EQ(holder->RenderDetail()->Range()->Min(), 9.0f);
                EXPECT_EQ(holder->RenderDetail()->Range()->Max(), 21.0f);
                EXPECT_EQ(holder->RenderDetail()->SmoothingCount(), 4);
            }
        }
    }

    // Populating stops at 21 controls; hidden parameters get none.
    EditSetup full(std::vector<std::pair<int, int>>(18, {11, 2}));
    AddDevice(full.f, 2, 1);
    // The hidden parameter is the one of kind 2. Six of the device's seven signals remain for
    // three free places, so the first new control, at index 18, shows kind 3.
    full.f.holder.Header()->DeviceTemplateHeader()->GetDevice(1)->GetParameter(0)->SetShown(0);
    ASSERT_EQ(full.screen.PopulateFromDevices({1}), 1);
    EXPECT_EQ(full.screen.HolderCount(), 21);
    EXPECT_EQ(full.screen.Holder(18)->ParameterId(), ParameterOfKind(full.f, 3, 1));
    full.ExpectInStep("full");

    // A screen that was never attached to a log has no devices to read and reports 0, unlike an
    // unknown index within a list.
    CScreenMgr bare;
    EXPECT_EQ(bare.PopulateFromDevices({0}), 0) << "no device list";
}

// The fixed part of a render detail as bytes.
std::vector<std::uint8_t> FixedBytes(const CFileStruct_RenderDetailRecord* detail)
{
    // Null settings give an empty vector, so two missing records would compare equal. Tests make
    // sure that at least one side exists.
    std::vector<std::uint8_t> bytes(detail ? detail->GetFixedSize() : 0);
    if (detail)
        detail->CopyFixedPartTo(bytes.data(), bytes.size());
    return bytes;
}

// Populating must first store default settings in a signal that has none, and only then copy them
// for the control. The test follows those settings into a saved file and into the signal editor,
// both of which read them from the signal and not from the control.
TEST(ScreenEditing, PopulatingGivesASignalWithoutSettingsItsOwnFirst)
{
    EditSetup s({{11, 2}});
    AddDevice(s.f, 2, 1);
    CFileStruct_DeviceRecord* device = s.f.holder.Header()->DeviceTemplateHeader()->GetDevice(1);
    int egtIndex = -1;
    std::uint16_t egtId = 0;
    ASSERT_TRUE(device->FindParameterByKind(&egtId, 5, &egtIndex));
    CFileStruct_ParameterRecord* egt = device->GetParameter(egtIndex);
    // Takes the settings away from one signal, of kind 5, while its neighbours keep theirs.
    egt->SetRenderDetail(nullptr);

    ASSERT_EQ(s.screen.PopulateFromDevices({1}), 1);
    s.ExpectInStep("populated");
    // The signal got the defaults of its kind as its own settings...
    ASSERT_NE(egt->RenderDetail(), nullptr);
    CFileStruct_RenderDetailRecord defaults;
    // The expected defaults are built separately for the same kind and compared byte for byte over
    // the fixed part.
    FillRenderDetailDefaults(5, 0, &defaults);
    EXPECT_EQ(FixedBytes(egt->RenderDetail()), FixedBytes(&defaults));
    // ...and its control a copy of them with the device's model digit.
    const CScreenCtrl* holder = nullptr;
    // Found by parameter id, so the test does not depend on where populating put the control.
    for (int h = 0; h < s.screen.HolderCount(); ++h)
        if (s.screen.Holder(h)->ParameterId() == egtId)
            holder = s.screen.Holder(h);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->RenderDetail(), egt->RenderDetail());
    EXPECT_EQ(holder->RenderDetail()->UnitCode(), egt->RenderDetail()->UnitCode());
    std::u16string name = egt->RenderDetail()->ShortName();
    ASSERT_GE(name.size(), 4u);
    // Only the control's copy gets the digit. The expected name is made from the signal's own
    // name, which must stay as the defaults set it.
    name[3] = u'7';
    EXPECT_EQ(holder->RenderDetail()->ShortName(), name);

    // The saved log keeps the signal's settings.
    TempDir dir;
    const std::string path = dir.File("populated.vmr");
    ASSERT_EQ(WriteLogFile(*s.f.holder.Header(), path), 1);
    CFileStruct_FileHeader loaded;
    ASSERT_EQ(ReadLogFile(loaded, path), 1);
    CFileStruct_ParameterRecord* read = nullptr;
    // Looks through all devices by id and stops at the first match, so the loaded file may have
    // them in any order.
    for (std::uint32_t d = 0; d < loaded.DeviceTemplateHeader()->DeviceCount() && !read; ++d)
    {
        CFileStruct_DeviceRecord* r = loaded.DeviceTemplateHeader()->GetDevice(static_cast<int>(d));
        int index = -1;
        if (r->FindParameterIndexById(egtId, &index))
            read = r->GetParameter(index);
    }
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FixedBytes(read->RenderDetail()), FixedBytes(egt->RenderDetail()));

    // Chosen as another source in the signal editor, the signal fills the controls.
    CDialog_Visuals_Editor dlg(nullptr, &s.core);
    std::unique_ptr<CFileStruct_RenderDetailRecord> edited(s.f.detail->Clone());
    // The dialog is opened without a screen, so the fields that a screen would fill are set by
    // hand.
    dlg.m_SampleTable = &s.f.table;
    dlg.m_LogHolder = &s.f.holder;
    dlg.m_Record = edited.get();
    dlg.m_ParameterId = s.f.parameterId;
    dlg.m_PlotFlag = 1;
    // Replaces the read of the device's configuration, so the dialog opens without hardware.
    dlg.m_ReadConfigBlock = [](CFileStruct_DeviceRecord*) { return 0; };
    // The checks sit in a callback that a dialog of another type leaves early. Without this flag
    // the test would pass although none of them ran.
    bool driven = false;
    // The driver is called for modal dialogs in place of a user. It is a global setting, so the
    // previous one is put back after DoModal.
    ui::ModalDriver previous = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&d);
            if (!editor)
                return;
            driven = true;
            auto* source = editor->Item<QComboBox>(1450);
            const int position = source->findData(egtId);
            ASSERT_GE(position, 0);
            source->setCurrentIndex(position);
            // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so
            // the signal is emitted by hand to start the dialog's reaction.
            emit source->activated(position);
            EXPECT_EQ(editor->SourceRecord(), egt->RenderDetail());
            EXPECT_EQ(editor->Kind(), 5);
            EXPECT_EQ(editor->GetDlgItemText(1911).toStdString(),
                      Utf16ToUtf8(egt->RenderDetail()->ShortName()));
            // Ends the modal loop, and by cancelling, so the changed source is not taken over.
            editor->SendCommand(ui::IDCANCEL);
        });
    dlg.DoModal();
    ui::SetModalDriver(previous);
    EXPECT_TRUE(driven);
}

// ---- propagation ----

TEST(ScreenPropagation, SettingsReachTheControlsOfTheParameter)
{
    // A plot and a gauge on the same signal plus a plot on another: the first two must follow a
    // change, the third must not.
    EditSetup s({{11, 4}, {6, 4}, {11, 2}});
    CScreenCtrl* plot = s.screen.Holder(0);
    CScreenCtrl* gauge = s.screen.Holder(1);
    CScreenCtrl* afr = s.screen.Holder(2);
    const float scale = 3.0f;
    int changed = 0;
    // The first argument is the size of the value in bytes. A float needs 4, so 2 is refused, and
    // the null value below likewise, before any control or the changed flag is touched.
    EXPECT_EQ(s.screen.ApplySettingToControls(2, kSettingScaleFactor, &scale, s.Id(4), &changed, 1),
              0);
    EXPECT_EQ(
        s.screen.ApplySettingToControls(4, kSettingScaleFactor, nullptr, s.Id(4), &changed, 1), 0);
    EXPECT_EQ(changed, 0);
    EXPECT_NE(plot->RenderDetail()->ScaleFactor(), 3.0f);

    // The bar unit with its range on the boost signal; the minimum is locked on the plot.
    plot->RenderDetail()->SetRangeLockBits(1);
    const float lockedMin = plot->RenderDetail()->Range()->Min();
    // The setting takes two 32-bit values, 8 bytes together; the first is the unit code.
    const std::int32_t bar[2] = {7, 0};
    QImage image(600, 400, QImage::Format_RGB32);
    {
        QPainter dc(&image);
        s.screen.Paint(&dc);
    }
    // A precondition: without a buffer made by painting, the later check that it was dropped would
    // prove nothing.
    ASSERT_TRUE(s.screen.HasBackgroundBuffer());
    ASSERT_EQ(
        s.screen.ApplySettingToControls(8, kSettingUnitAndRangeAlt, bar, s.Id(4), &changed, 1), 1);
    EXPECT_EQ(changed, 1);
    float minimum = 0.0f;
    float maximum = 0.0f;
    // The maximum is the first argument and the minimum the last, easily swapped by mistake.
    GetDefaultRange(maximum, 0, 7, minimum);
    for (CScreenCtrl* h : {plot, gauge})
    {
        EXPECT_EQ(h->RenderDetail()->UnitCode(), 7);
        // The unit itself brings 0x20, as GetUnitConversionFlags shows below; 0x04 is set besides
        // it, so the result is 0x24.
        EXPECT_EQ(h->RenderDetail()->ConversionFlags(), 0x24);
        EXPECT_EQ(h->RenderDetail()->Range()->Max(), maximum);
    }
    // Only the locked end stays. The plot's maximum and both ends of the gauge's range follow the
    // new unit.
    EXPECT_EQ(plot->RenderDetail()->Range()->Min(), lockedMin);
    EXPECT_EQ(gauge->RenderDetail()->Range()->Min(), minimum);
    EXPECT_EQ(afr->RenderDetail()->UnitCode(), 1) << "another signal";
    EXPECT_FALSE(s.screen.HasBackgroundBuffer()) << "a gauge changed";
    EXPECT_EQ(s.screen.GetUnitConversionFlags(7, s.Id(4), 0), 0x20);
    EXPECT_EQ(s.screen.GetUnitConversionFlags(2, s.Id(2), 0), 0x1000);
    // An id that no signal has gives no flags.
    EXPECT_EQ(s.screen.GetUnitConversionFlags(2, 7777, 0), 0);

    // 0xFFFF reaches every control.
    const std::uint8_t decimals = 3;
    // The value is a single byte here, so the size is 1.
    ASSERT_EQ(s.screen.ApplySettingToControls(1, kSettingDecimalsNegative, &decimals, 0xFFFF,
                                              &changed, 0),
              1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.screen.Holder(i)->RenderDetail()->DecimalsNegative(), 3) << i;
}

// The mode decides whether a control is configured again after the value is stored: 0 leaves it, 1
// does it even for an equal value, and 2 does it only if the changed flag is set.
TEST(ScreenPropagation, ReapplyModes)
{
    // A re-applied configuration reloads the warnings from the record: a control whose
    // warning mode was changed by hand shows whether it was configured again.
    struct Case
    {
        int mode;
        // The flag is an input too. In the last case an earlier control has set it, so mode 2
        // configures this one again although its own value stays the same.
        int changedBefore;
        bool sameValue;
        bool reapplied;
    };
    const std::vector<Case> cases = {
        {0, 0, false, false}, {1, 0, true, true}, {2, 0, false, true},
        {2, 0, true, false},  {2, 1, true, true},
    };
    for (const Case& c : cases)
    {
        EditSetup s({{11, 4}});
        CScreenCtrl* h = s.screen.Holder(0);
        const float scale = c.sameValue ? h->RenderDetail()->ScaleFactor() : 9.0f;
        // Changed on the control only and not in its settings, so configuring it again overwrites
        // the mark.
        h->Control()->Warnings().modeBits = kWarnInsideBand;
        int changed = c.changedBefore;
        ASSERT_EQ(s.screen.ApplySettingToControls(4, kSettingScaleFactor, &scale, s.Id(4), &changed,
                                                  c.mode),
                  1);
        // The call can raise the flag but does not clear it: an incoming 1 stays 1 even if the
        // value was equal.
        EXPECT_EQ(changed, c.changedBefore || !c.sameValue ? 1 : 0);
        // The mark must survive exactly when the control was not configured again.
        EXPECT_EQ(h->Control()->Warnings().modeBits == kWarnInsideBand, !c.reapplied)
            << c.mode << " " << c.changedBefore << " " << c.sameValue;
    }
}

// Toggling swaps unit 1 and unit 2 for an AFR signal and takes the range, decimals and conversion
// flags along. Other signals are refused and stay as they are.
TEST(ScreenPropagation, TogglingAfrAndLambda)
{
    EditSetup s({{11, 2}, {11, 3}, {6, 2}});
    CScreenCtrl* afr = s.screen.Holder(0);
    ASSERT_EQ(afr->RenderDetail()->UnitCode(), 1);
    ASSERT_EQ(s.screen.ToggleControlUnits(0), 1);
    EXPECT_EQ(afr->RenderDetail()->UnitCode(), 2);
    // Unit 2 adds 0x1000 to the 0x4 that stays; toggling back leaves 0x4 alone.
    EXPECT_EQ(afr->RenderDetail()->ConversionFlags(), 0x1004);
    float minimum = 0.0f;
    float maximum = 0.0f;
    GetDefaultRange(maximum, 0, 2, minimum);
    EXPECT_EQ(afr->RenderDetail()->Range()->Min(), minimum);
    EXPECT_EQ(afr->RenderDetail()->Range()->Max(), maximum);
    int positive = 0;
    int negative = 0;
    GetUnitDecimals(2, positive, negative);
    EXPECT_EQ(afr->RenderDetail()->DecimalsPositive(), positive);
    // The record must see the new unit through the shared object, or saving would bring the old
    // one back.
    EXPECT_EQ(s.record->GetControl(0)->RenderDetail(), afr->RenderDetail());
    EXPECT_EQ(s.screen.ToggleControlUnits(1), 0) << "RPM";
    EXPECT_EQ(s.screen.ToggleControlUnits(5), 0);
    ASSERT_EQ(s.screen.ToggleControlUnits(0), 1);
    EXPECT_EQ(afr->RenderDetail()->UnitCode(), 1);
    EXPECT_EQ(afr->RenderDetail()->ConversionFlags(), 0x4);
    s.ExpectInStep("toggle");

    // Every control through the child operation.
    ASSERT_EQ(s.screen.ForEachChild(kChildToggleUnits, 1), 1);
    EXPECT_EQ(s.screen.Holder(0)->RenderDetail()->UnitCode(), 2);
    // The RPM control is compared with the unit of its signal in the log, which the toggle must
    // not have changed.
    EXPECT_EQ(s.screen.Holder(1)->RenderDetail()->UnitCode(), s.f.holder.Header()
                                                                  ->DeviceTemplateHeader()
                                                                  ->GetDevice(0)
                                                                  ->GetParameter(1)
                                                                  ->RenderDetail()
                                                                  ->UnitCode());
    EXPECT_EQ(s.screen.Holder(2)->RenderDetail()->UnitCode(), 2);
}

AlarmTable AvailableAlarms()
{
    // Zeroed first, so each alarm is offered but inactive, with thresholds of 0; tests switch on
    // only what they need.
    AlarmTable table{};
    for (std::size_t i = 0; i < table.size(); ++i)
    {
        table[i].Available = 1;
        table[i].Index = static_cast<std::uint16_t>(i);
    }
    return table;
}

// Turns the alarm table of a device into warnings on the controls of the matching signals. The
// lean and rich alarms of one signal merge into a single warning outside a band, and an alarm that
// is offered but inactive removes the warning.
TEST(ScreenPropagation, DeviceAlarmsBecomeWarnings)
{
    EditSetup s({{6, 5}, {11, 5}, {11, 2}, {6, 2}, {11, 3}}, 1);
    AlarmTable table = AvailableAlarms();
    table[kAlarmEgt].Active = 1;
    table[kAlarmEgt].Above = 1;
    // ValueKind stays 0 here, so the whole-number threshold counts; the AFR alarms set it to 1 and
    // use the float.
    table[kAlarmEgt].IntThreshold = 900;
    table[kAlarmAfrLean].Active = table[kAlarmAfrRich].Active = 1;
    // Only the lean alarm fires above its limit. Rich keeps Above at 0, so 11.5 becomes the lower
    // and 15.5 the upper edge of the band.
    table[kAlarmAfrLean].Above = 1;
    table[kAlarmAfrLean].ValueKind = table[kAlarmAfrRich].ValueKind = 1;
    table[kAlarmAfrLean].FloatThreshold = 15.5f;
    table[kAlarmAfrRich].FloatThreshold = 11.5f;
    // RPM: available, not active, with an old warning.
    WarningRangeItem old;
    old.mode = kWarnAbove;
    old.upper = 6000.0f;
    std::uint8_t bytes[WarningRangeItem::kSize];
    old.ToBytes(bytes);
    // The old warning is placed in the settings and on the live control, as the alarm has to clear
    // both.
    CFileStruct_RenderDetailRecord* rpm = s.screen.Holder(4)->RenderDetail();
    rpm->SetWarningItemSize(WarningRangeItem::kSize);
    rpm->SetWarningItems(bytes, 1);
    s.screen.Holder(4)->Control()->Warnings().modeBits = kWarnAbove;

    EXPECT_EQ(s.screen.ApplyDeviceAlarms(3, table.data(), kAlarmCount), 0) << "no such device";
    EXPECT_EQ(s.screen.ApplyDeviceAlarms(0, nullptr, kAlarmCount), 0);
    ASSERT_EQ(s.screen.ApplyDeviceAlarms(0, table.data(), kAlarmCount), 1);
    for (int i : {0, 1})
    {
        const CVisualWarnings& w = s.screen.Holder(i)->Control()->Warnings();
        // The control's live warning and the stored item are checked separately: the first decides
        // the display now, the second is what a rebuilt control starts from.
        EXPECT_EQ(w.modeBits, kWarnAbove) << i;
        EXPECT_EQ(w.highLimit, 900.0f) << i;
        WarningRangeItem item;
        ASSERT_EQ(s.screen.Holder(i)->RenderDetail()->WarningItemCount(), 1u);
        ASSERT_EQ(s.screen.Holder(i)->RenderDetail()->GetWarningItem(0, &item), 1);
        EXPECT_EQ(item.mode, kWarnAbove);
        EXPECT_EQ(item.upper, 900.0f);
        EXPECT_EQ(item.lower, 0.0f);
        EXPECT_TRUE(s.screen.Holder(i)->Control()->Warnings().Test(950.0f));
    }
    for (int i : {2, 3})
    {
        const CVisualWarnings& w = s.screen.Holder(i)->Control()->Warnings();
        EXPECT_EQ(w.modeBits, kWarnOutside) << i;
        EXPECT_EQ(w.lowLimit, 11.5f);
        EXPECT_EQ(w.highLimit, 15.5f);
        EXPECT_EQ(s.screen.Holder(i)->Warnings().modeBits, kWarnOutside) << "holder too";
        WarningRangeItem item;
        ASSERT_EQ(s.screen.Holder(i)->RenderDetail()->GetWarningItem(0, &item), 1);
        EXPECT_EQ(item.mode, kWarnOutside);
        EXPECT_EQ(item.lower, 11.5f);
        EXPECT_EQ(item.upper, 15.5f);
    }
    EXPECT_EQ(s.screen.Holder(4)->Control()->Warnings().modeBits, 0u) << "RPM alarm off";
    EXPECT_EQ(rpm->WarningItemCount(), 0u);

    // Applied again the warnings come out the same, not stacked on the earlier ones.
    ASSERT_EQ(s.screen.ApplyDeviceAlarms(0, table.data(), kAlarmCount), 1);
    // Applying must replace the item list and not append to it, since the same table can be
    // applied again.
    EXPECT_EQ(s.screen.Holder(0)->Control()->Warnings().modeBits, kWarnAbove);
    EXPECT_EQ(s.screen.Holder(0)->RenderDetail()->WarningItemCount(), 1u);

    // A warning survives a type change and a rebuild from the record.
    s.screen.ChangeControlType(0, 11);
    EXPECT_EQ(s.screen.Holder(0)->Control()->Warnings().modeBits, kWarnAbove);
    // An alarm that is not offered leaves the signal alone.
    table[kAlarmEgt].Available = 0;
    // RPM was offered but inactive and lost its warning. Here the alarm is not even offered, so
    // the EGT warning from before must stay.
    table[kAlarmEgt].Active = 0;
    ASSERT_EQ(s.screen.ApplyDeviceAlarms(0, table.data(), kAlarmCount), 1);
    EXPECT_EQ(s.screen.Holder(1)->Control()->Warnings().modeBits, kWarnAbove);
}

// The record has 25 controls and the screen shows 21. ExpectInStep can't be used here, as it
// demands equal counts.
TEST(ScreenPropagation, SuppressingWarningsReachesTheFirstTwentyOne)
{
    EditSetup s(std::vector<std::pair<int, int>>(25, {11, 2}));
    ASSERT_EQ(s.screen.HolderCount(), 21);
    ASSERT_EQ(s.screen.SetWarningsSuppressed(1), 1);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(s.screen.Holder(i)->Control()->Warnings().suppressed, 1) << i;
    ASSERT_EQ(s.screen.SetWarningsSuppressed(0), 1);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(s.screen.Holder(i)->Control()->Warnings().suppressed, 0) << i;
    // The record holds more controls than the screen shows: no control is appended out of step.
    EXPECT_EQ(s.screen.AddOrEditControl(0, 0), 0);
    // Returns 1 although there is no room: populating a full screen is no failure, it just adds
    // nothing.
    EXPECT_EQ(s.screen.PopulateFromDevices({0}), 1);
    EXPECT_EQ(s.screen.HolderCount(), 21);
    EXPECT_EQ(s.record->ControlCount(), 25u);
}

// ---- the manager ----

struct ManagerSetup
{
    // The manager comes last for the same reason as the screen in EditSetup: it is destroyed
    // before the objects it was given.
    Fixture f;
    RecordingUi ui;
    FakeEditor editor;
    CVMRAppCore core;
    CVisMgr mgr;

    ManagerSetup()
    {
        SetUserInterface(&ui);
        // Not a fatal assertion, because GoogleTest does not allow those in a constructor.
        EXPECT_EQ(f.holder.CreateDefaultScreens(1), 1);
        f.Feed(std::vector<float>(40, 14.7f));
        mgr.SetSharedImages(DrawGaugeFaceImage(120), DrawDashboardImage(120));
        mgr.SetEditingContext(&editor, &core);
    }
    ~ManagerSetup() { SetUserInterface(nullptr); }
    // Kept apart from the constructor so a test can first use the manager while it is inactive.
    void Start()
    {
        mgr.SetActive(1);
        ASSERT_EQ(mgr.Attach(&f.view, &f.holder, &f.table, &f.markers, &f.placer), 1);
        mgr.SetBounds(0, 0, 800, 480);
    }
};

// Checks that screen and control indices reach the right CScreenMgr and what the manager answers
// for screens that don't exist.
TEST(VisualManagerEditing, RoutesEditsToTheScreens)
{
    ManagerSetup s;
    // The manager refuses before the editor opens, as the call count shows.
    EXPECT_EQ(s.mgr.AddControl(0, 0), 0) << "inactive";
    EXPECT_EQ(s.editor.calls, 0);
    s.Start();
    ASSERT_EQ(s.mgr.ScreenCount(), 2);
    CScreenMgr* plots = s.mgr.Screen(0);
    const int n = plots->HolderCount();
    // Leaves another screen current, so the check below shows that adding to screen 0 also
    // switches to it.
    s.mgr.SetCurrentScreen(1);
    ASSERT_EQ(s.mgr.AddControl(0, -1), 1);
    EXPECT_EQ(s.mgr.CurrentScreenIndex(), 0);
    EXPECT_EQ(plots->HolderCount(), n + 1);
    EXPECT_EQ(s.mgr.AddControl(5, 0), 0);
    s.editor.edit = [](ControlEditRequest& r) { r.record->SetColors(0, 0x0000FF); };
    ASSERT_EQ(s.mgr.EditControl(0, 0), 1);
    EXPECT_EQ(plots->Holder(0)->RenderDetail()->Colors(0), 0x0000FFu);
    const int first = plots->Holder(0)->ParameterId();
    const int second = plots->Holder(1)->ParameterId();
    // Down and up again restores the order, so the ids saved above serve for both checks.
    ASSERT_EQ(s.mgr.MoveControlDown(0, 0), 1);
    EXPECT_EQ(plots->Holder(1)->ParameterId(), first);
    ASSERT_EQ(s.mgr.MoveControlUp(0, 1), 1);
    EXPECT_EQ(plots->Holder(0)->ParameterId(), first);
    EXPECT_EQ(plots->Holder(1)->ParameterId(), second);
    ASSERT_EQ(s.mgr.OverlayControl(0, 1), 1);
    EXPECT_EQ(plots->Holder(1)->Type(), 12);
    ASSERT_EQ(s.mgr.UnoverlayControl(0, 1), 1);
    EXPECT_EQ(plots->Holder(1)->Type(), 11);
    // A move on an unknown screen returns 1, while adding and deleting there return 0, so the
    // result can't be read the same way for each edit.
    EXPECT_EQ(s.mgr.MoveControlUp(9, 0), 1) << "no such screen: no change";
    ASSERT_EQ(s.mgr.DeleteControl(0, 0), 1);
    // One added and one deleted bring the count back to n.
    EXPECT_EQ(plots->HolderCount(), n);
    EXPECT_EQ(s.mgr.DeleteControl(-1, 0), 0);
}

// Changes to a signal must reach its controls on both screens, and the changed flag has to sum up
// the screens instead of reporting just the last one.
TEST(VisualManagerEditing, UnitsAlarmsAndSettingsReachEveryScreen)
{
    ManagerSetup s;
    s.Start();
    const std::uint16_t afrId = ParameterOfKind(s.f, 2);
    const std::uint16_t boostId = ParameterOfKind(s.f, 4);
    // Toggling screen by screen reaches every wideband control.
    for (int n = 0; n < s.mgr.ScreenCount(); ++n)
        ASSERT_EQ(s.mgr.ToggleScreenUnits(n), 1);
    int afrControls = 0;
    for (int n = 0; n < s.mgr.ScreenCount(); ++n)
        for (int i = 0; i < s.mgr.Screen(n)->HolderCount(); ++i)
        {
            const CScreenCtrl* h = s.mgr.Screen(n)->Holder(i);
            if (h->ParameterId() != afrId)
                continue;
            // Counted so the loop can't pass by finding no control of the signal.
            ++afrControls;
            EXPECT_EQ(h->RenderDetail()->UnitCode(), 2) << n << " " << i;
        }
    EXPECT_GE(afrControls, 2) << "one on each screen";

    // The boost signal on one screen only still reports a change.
    CScreenMgr* dash = s.mgr.Screen(1);
    // Runs backwards, because a deletion shifts the controls behind it and a forward loop would
    // skip one.
    for (int i = dash->HolderCount() - 1; i >= 0; --i)
        if (dash->Holder(i)->ParameterId() == boostId)
            dash->DeleteControl(i);
    const std::int32_t bar[2] = {7, 0};
    // A value the call would not produce by itself, so finding 1 shows that it was written.
    int changed = 5;
    // The manager takes setting, value and size in this order, while CScreenMgr takes the size
    // first. Screen 1 has no boost control left, and its turn must not undo the change reported by
    // screen 0.
    ASSERT_EQ(s.mgr.ApplySettingToControls(kSettingUnit, bar, 8, boostId, &changed, 0), 1);
    EXPECT_EQ(changed, 1);
    // The unit is already 7, so nothing changes. Unlike the screen's call, the manager clears the
    // flag at the start, and the 1 from before becomes 0.
    ASSERT_EQ(s.mgr.ApplySettingToControls(kSettingUnit, bar, 8, boostId, &changed, 2), 1);
    EXPECT_EQ(changed, 0) << "cleared first, then nothing changed";
    // This setting needs both 32-bit values; 4 bytes cover only one and are refused.
    EXPECT_EQ(s.mgr.ApplySettingToControls(kSettingUnit, bar, 4, boostId, &changed, 0), 0);

    AlarmTable table = AvailableAlarms();
    // With the rich alarm alone there is no upper edge, so the warning is below 11.0 and not
    // outside a band.
    table[kAlarmAfrRich].Active = 1;
    table[kAlarmAfrRich].ValueKind = 1;
    table[kAlarmAfrRich].FloatThreshold = 11.0f;
    EXPECT_EQ(s.mgr.ApplyDeviceAlarms(0, nullptr, kAlarmCount), 0);
    ASSERT_EQ(s.mgr.ApplyDeviceAlarms(0, table.data(), kAlarmCount), 1);
    for (int n = 0; n < s.mgr.ScreenCount(); ++n)
        for (int i = 0; i < s.mgr.Screen(n)->HolderCount(); ++i)
        {
            const CScreenCtrl* h = s.mgr.Screen(n)->Holder(i);
            if (h->ParameterId() == afrId)
            {
                EXPECT_EQ(h->Control()->Warnings().modeBits, kWarnBelow) << n << " " << i;
                EXPECT_EQ(h->Control()->Warnings().lowLimit, 11.0f);
            }
        }
    EXPECT_EQ(s.mgr.ApplyDeviceAlarms(4, table.data(), kAlarmCount), 0);
}

} // namespace

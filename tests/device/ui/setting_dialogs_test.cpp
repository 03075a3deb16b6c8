/*
 * Opens the dialogs for display units, RPM scaling, fluid temperature sensor and narrowband switch
 * point, and checks what they show, store and return. Each test sets up a ScopedDriver before
 * DoModal; while the dialog is up, the driver's callback reads, types and clicks by control ID and
 * copies what it sees into locals of the test. After DoModal those locals and the dialog's members
 * are compared with the expected values. A case that presses OK yet expects IDCANCEL describes a
 * refused OK: the dialog was still open when the callback finished.
 */
#include "DialogDriving.h"
#include "common/ui/CFEdit.h"
#include "common/ui/CFSpin.h"
#include "device/ui/CDialog_HW_Units.h"
#include "device/ui/CDialog_NB_SWPT.h"
#include "device/ui/CDialog_RPM_Setup.h"
#include "device/ui/Dialog_Temperature_Sensor.h"
#include "res/bitmaps/ui/Bitmaps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace device_ui_test;

namespace
{

// ---- display units ----

struct UnitsCase
{
    const char* name;
    // Values put into the dialog before it opens. With unavailable set to 1 the other two must be
    // ignored: the first case passes pressure 1 and still expects no button checked.
    int unavailable, egt, pressure;
    std::vector<int> clicks;
    // what the dialog showed at opening: checked 1947, 1948, 1945, 1946
    bool shown[4];
    // The two output units are the members after DoModal; -1 means that no choice was made for
    // that unit. They are checked on a refused OK as well, so a half-made choice is visible: EGT 1
    // with pressure still -1.
    int result, egtOut, pressureOut;
    int messages3166;
};

TEST(HwUnitsDialog, OpeningChoicesAndTheMissingUnitMessage)
{
    // Buttons 1947 and 1948 stand for EGT unit 0 and 1, buttons 1945 and 1946 for pressure unit 0
    // and 1. In the last case the device gives 0 and 0, so 1947 and 1945 start checked; clicking
    // 1948 and 1946 then stores 1 and 1.
    const UnitsCase cases[] = {
        {"unavailable, OK at once",
         1,
         0,
         1,
         {},
         {false, false, false, false},
         ui::IDCANCEL,
         -1,
         -1,
         1},
        {"unavailable, only EGT chosen",
         1,
         0,
         0,
         {1948},
         {false, false, false, false},
         ui::IDCANCEL,
         1,
         -1,
         1},
        {"unavailable, both chosen",
         1,
         0,
         0,
         {1947, 1946},
         {false, false, false, false},
         ui::IDOK,
         0,
         1,
         0},
        {"from the device, kept", 0, 1, 0, {}, {false, true, true, false}, ui::IDOK, 1, 0, 0},
        {"from the device, changed",
         0,
         0,
         0,
         {1948, 1946},
         {true, false, true, false},
         ui::IDOK,
         1,
         1,
         0},
    };
    for (const UnitsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ui::MessageBoxRecorder boxes;
        bool shown[4] = {};
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                const int ids[4] = {1947, 1948, 1945, 1946};
                // The opening state has to be read before the first click, because a click changes
                // which buttons are checked.
                for (int i = 0; i < 4; ++i)
                    shown[i] = dlg.IsDlgButtonChecked(ids[i]);
                for (int id : c.clicks)
                    Click(dlg, id);
                Click(dlg, ui::IDOK);
            });
        CDialog_HW_Units dlg;
        dlg.m_UnitsUnavailable = c.unavailable;
        dlg.m_EgtUnit = c.egt;
        dlg.m_PressureUnit = c.pressure;
        EXPECT_EQ(dlg.DoModal(), c.result);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(shown[i], c.shown[i]) << i;
        EXPECT_EQ(dlg.m_EgtUnit, c.egtOut);
        EXPECT_EQ(dlg.m_PressureUnit, c.pressureOut);
        // The parentheses matter: they build a vector of that many copies of 3166, where braces
        // would make a list of two numbers. Comparing whole vectors also catches a message with
        // another ID or one shown too often.
        const std::vector<unsigned> expected(static_cast<std::size_t>(c.messages3166), 3166u);
        EXPECT_EQ(ShownIds(boxes), expected);
        for (const ui::MessageRequest& r : boxes.Shown())
            EXPECT_EQ(r.icon, ui::MsgIcon::Information);
    }
}

// ---- RPM scaling ----

TEST(RpmSetupDialog, ShowsWholeCountsAndTurnsTooSmallOnesIntoOne)
{
    struct Case
    {
        float value;
        const char* shown;
        // An empty string is not typed into the field; it means a further OK on whatever text the
        // dialog left there. An empty list means a single OK on the opening text.
        std::vector<const char*> typed; // one OK after each
        const char* after;
        int result;
        // m_Value after DoModal. A refused OK has already written it: typing 0.5 puts 1 in the
        // field but leaves 0.5 in the member until a second OK reads the 1.
        float out;
    };
    // The opening text drops the fraction, so 6.9 shows as 6. Typed text counts up to the first
    // character that does not fit a number: "2.5x" gives 2.5 and is accepted, "zwei" gives 0 and
    // is refused. "1e60" is too large for a float, ends up as the largest float and is refused
    // too, with the field reset to 1.
    const Case cases[] = {
        {4.0f, "4", {}, "4", ui::IDOK, 4.0f},
        {6.9f, "6", {"6"}, "6", ui::IDOK, 6.0f},
        {4.0f, "4", {"0.5"}, "1", ui::IDCANCEL, 0.5f}, // stays open with the 1
        {4.0f, "4", {"0.5", ""}, "1", ui::IDOK, 1.0f}, // "" keeps the 1; a second OK takes it
        {4.0f, "4", {"zwei"}, "1", ui::IDCANCEL, 0.0f},
        {8.0f, "8", {"2.5x"}, "2.5x", ui::IDOK, 2.5f},
        {-3.0f, "-3", {"1e60"}, "1", ui::IDCANCEL, std::numeric_limits<float>::max()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown + std::string(" ") + std::to_string(c.typed.size()));
        QString shown, after;
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                shown = dlg.GetDlgItemText(22910);
                if (c.typed.empty())
                    Click(dlg, ui::IDOK);
                for (const char* t : c.typed)
                {
                    if (*t)
                        dlg.SetDlgItemText(22910, QString::fromUtf8(t));
                    // Taken before the click, so that an accepted OK leaves the text that was
                    // confirmed. If the dialog is still visible after the click, the OK was
                    // refused and the text is read again to catch the replacement, as with "0.5"
                    // turning into "1".
                    after = dlg.GetDlgItemText(22910);
                    Click(dlg, ui::IDOK);
                    if (dlg.isVisible())
                        after = dlg.GetDlgItemText(22910);
                }
                if (c.typed.empty())
                    after = dlg.GetDlgItemText(22910);
            });
        CDialog_RPM_Setup dlg;
        dlg.m_Value = c.value;
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(after, QString::fromUtf8(c.after));
        EXPECT_EQ(dlg.m_Value, c.out);
    }
}

// ---- fluid temperature sensor ----

TEST(TemperatureSensorDialog, FlagsFollowTheChoiceAndCancelClearsThem)
{
    struct Case
    {
        const char* name;
        std::vector<int> clicks;
        // The button that ends the dialog, OK or Cancel. It differs from result in meaning, though
        // the two agree in these cases.
        int end;
        int result, silver, gold;
    };
    const Case cases[] = {
        {"OK without a choice", {}, ui::IDOK, ui::IDOK, 0, 0},
        {"silver", {1952}, ui::IDOK, ui::IDOK, 1, 0},
        {"gold after silver", {1952, 1953}, ui::IDOK, ui::IDOK, 0, 1},
        {"Cancel after choosing", {1953}, ui::IDCANCEL, ui::IDCANCEL, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so a callback that never ran fails the check below
        // instead of passing as 0.
        int goldAfterClick = -1;
        bool startedUnset = false;
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                startedUnset = !dlg.IsDlgButtonChecked(1952) && !dlg.IsDlgButtonChecked(1953);
                for (int id : c.clicks)
                    Click(dlg, id);
                // The cast holds because the one dialog opened while this driver lives is the
                // Dialog_Temperature_Sensor declared below. The flag must be read before the
                // closing click, since Cancel sets it back to 0.
                goldAfterClick = static_cast<Dialog_Temperature_Sensor&>(dlg).m_Gold;
                Click(dlg, c.end);
            });
        Dialog_Temperature_Sensor dlg;
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_TRUE(startedUnset);
        EXPECT_EQ(dlg.m_Silver, c.silver);
        // In the Cancel case the flag was 1 right after the click and is 0 here, which shows that
        // Cancel clears it and not that the click was ignored. Choosing gold after silver must
        // likewise clear the silver flag.
        EXPECT_EQ(dlg.m_Gold, c.gold);
        // The click stores its flag at once, before OK or Cancel.
        const bool goldClicked = !c.clicks.empty() && c.clicks.back() == 1953;
        EXPECT_EQ(goldAfterClick, goldClicked ? 1 : 0);
    }
}

TEST(TemperatureSensorDialog, ShowsThePictureOfBothSensorsAtItsSize)
{
    Dialog_Temperature_Sensor dlg;
    QSize pictureSize;
    QImage snapshot;
    ScopedDriver driver(
        [&](ui::Dialog& d)
        {
            // A fatal assertion inside the callback leaves just the lambda, not the test. The
            // click on OK is then skipped, while the checks after DoModal still run.
            auto* label = d.Item<QLabel>(3401);
            ASSERT_NE(label, nullptr);
            pictureSize = label->size();
            EXPECT_FALSE(label->pixmap().isNull());
            // The picture is grabbed before the click on OK, while the dialog is still open, and
            // kept in a local so that it can be checked and saved after DoModal.
            snapshot = d.grab().toImage();
            Click(d, ui::IDOK);
        });
    dlg.DoModal();
    EXPECT_EQ(pictureSize, QSize(400, 260));
    // Loads the resource on its own as well, so that a wrong bitmap size can be told apart from a
    // label of the wrong size.
    const QImage bitmap = res::LoadBitmapImage(Dialog_Temperature_Sensor::kPictureBitmap);
    EXPECT_EQ(bitmap.size(), QSize(400, 260));
    EXPECT_TRUE(HasContent(bitmap));
    // The two halves differ: silver on the left, gold on the right.
    EXPECT_NE(bitmap.pixel(100, 110), bitmap.pixel(300, 110));
    EXPECT_TRUE(HasContent(snapshot));
    EXPECT_TRUE(snapshot.save(SnapshotPath(QStringLiteral("temperature_sensor_dialog.png"))));
}

// ---- narrowband switch point ----

TEST(NbSwitchPointDialog, OpensInAfrSwitchesUnitsAndStoresTenths)
{
    struct Step
    {
        enum Kind
        {
            Type,
            Leave,
            Unit,
            Stoichiometric,
        } kind;
        // The unit index is a single digit, 0 for AFR and 1 for lambda, because the driver
        // converts just the first character.
        const char* text; // typed text; unit index as text for Unit
        const char* shownAfter;
    };
    struct Case
    {
        const char* name;
        int switchPoint;
        const char* opened;
        std::vector<Step> steps;
        int result;
        int stored;
        int refusals = 0; // texts that were no number, each told in a message box
    };
    // Lambda is AFR divided by 14.7, so 120 shows as 12.0 and then as 0.82. The lower lambda bound
    // 0.65 is 9.555 AFR or 95.55 tenths, stored as 95: the fraction is dropped, and the result may
    // lie below the AFR minimum of 97. Text beyond a bound is pulled in on leaving the field or on
    // OK, so 30 is stored as 207.
    const Case cases[] = {
        {"14.7 AFR and back through lambda",
         147,
         "14.7",
         {{Step::Unit, "1", "1.00"}},
         ui::IDOK,
         147},
        {"raised to the minimum", 90, "9.7", {}, ui::IDOK, 97},
        {"lowered to the maximum", 250, "20.7", {}, ui::IDOK, 207},
        {"typed beyond and left",
         147,
         "14.7",
         {{Step::Type, "30", "30"}, {Step::Leave, "", "20.7"}},
         ui::IDOK,
         207},
        {"typed beyond, Enter at once", 147, "14.7", {{Step::Type, "30", "30"}}, ui::IDOK, 207},
        {"lambda bounds",
         147,
         "14.7",
         {{Step::Unit, "1", "1.00"}, {Step::Type, "0.5", "0.5"}, {Step::Leave, "", "0.65"}},
         ui::IDOK,
         95},
        {"stoichiometric in lambda",
         120,
         "12.0",
         {{Step::Unit, "1", "0.82"}, {Step::Stoichiometric, "", "1.0"}},
         ui::IDOK,
         147},
        {"stoichiometric in AFR", 120, "12.0", {{Step::Stoichiometric, "", "14.7"}}, ui::IDOK, 147},
        {"lambda to AFR",
         147,
         "14.7",
         {{Step::Unit, "1", "1.00"}, {Step::Type, "0.9", "0.9"}, {Step::Unit, "0", "13.2"}},
         ui::IDOK,
         132},
        {"letters typed and left: the old value stays",
         147,
         "14.7",
         {{Step::Type, "9x9z9", "9x9z9"}, {Step::Leave, "", "14.7"}},
         ui::IDOK,
         147,
         1},
        {"letters and a unit change: the old value in the new unit",
         147,
         "14.7",
         {{Step::Unit, "1", "1.00"}, {Step::Type, "abc", "abc"}, {Step::Unit, "0", "14.7"}},
         ui::IDOK,
         147,
         1},
        {"letters confirmed with Enter: refused, the dialog stays",
         120,
         "12.0",
         {{Step::Type, "1x5", "1x5"}},
         ui::IDCANCEL,
         120,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString opened;
        std::vector<QString> shown;
        ui::MessageBoxRecorder boxes;
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                opened = dlg.GetDlgItemText(1930);
                for (const Step& s : c.steps)
                {
                    switch (s.kind)
                    {
                    case Step::Type:
                        dlg.SetDlgItemText(1930, QString::fromUtf8(s.text));
                        break;
                    case Step::Leave:
                        LeaveEdit(dlg, 1930);
                        break;
                    case Step::Unit:
                        Choose(dlg, 1941, s.text[0] - '0');
                        break;
                    case Step::Stoichiometric:
                        Click(dlg, 1940);
                        break;
                    }
                    // One entry per step, taken after its effect. The size check after DoModal
                    // relies on this, and it must pass before the entries are compared by index.
                    shown.push_back(dlg.GetDlgItemText(1930));
                }
                Click(dlg, ui::IDOK);
            });
        CDialog_NB_SWPT dlg;
        // The member is a byte, so case values must stay within 0 to 255; the out-of-range case
        // uses 250 for that reason.
        dlg.m_SwitchPoint = static_cast<std::uint8_t>(c.switchPoint);
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(opened, QString::fromUtf8(c.opened));
        ASSERT_EQ(shown.size(), c.steps.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], QString::fromUtf8(c.steps[i].shownAfter)) << i;
        EXPECT_EQ(dlg.m_SwitchPoint, c.stored);
        // Compares the whole list of message IDs, so clamping a number must stay silent while each
        // text that is no number gives exactly one message.
        EXPECT_EQ(ShownIds(boxes),
                  std::vector<unsigned>(static_cast<std::size_t>(c.refusals), 23390u));
    }
}

TEST(NbSwitchPointDialog, SpinStepsWithinTheUnitsRange)
{
    struct Case
    {
        int unit;
        int presses;
        int delta;
        const char* shown;
    };
    // A press moves AFR by 0.1 and lambda by 0.05: 14.7 plus three presses is 15.0, and 0.95 minus
    // two is 0.85. The cases with 100 presses would run far past the bound and must stop on it.
    const Case cases[] = {
        {0, 3, +1, "15.0"}, {0, 100, +1, "20.7"}, {1, 2, -1, "0.85"}, {1, 100, -1, "0.65"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        QString shown;
        float spinMin = 0, spinMax = 0;
        ScopedDriver driver(
            [&](ui::Dialog& dlg)
            {
                // The unit must be chosen before the spin's bounds are read, because the dialog
                // sets them for the unit in use.
                if (c.unit == 1)
                    Choose(dlg, 1941, 1);
                auto* spin = dlg.Item<CFSpin>(1931);
                ASSERT_NE(spin, nullptr);
                spinMin = spin->m_Min;
                spinMax = spin->m_Max;
                for (int i = 0; i < c.presses; ++i)
                    spin->Step(c.delta);
                shown = dlg.GetDlgItemText(1930);
                Click(dlg, ui::IDCANCEL);
            });
        CDialog_NB_SWPT dlg;
        // 140 tenths are 14.0 AFR, and 14.0 / 14.7 is about 0.952.
        dlg.m_SwitchPoint = c.unit == 1 ? 140 : 147; // lambda 0.95
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_FLOAT_EQ(spinMin, c.unit == 1 ? 0.65f : 9.7f);
        EXPECT_FLOAT_EQ(spinMax, c.unit == 1 ? 1.35f : 20.7f);
        EXPECT_EQ(dlg.m_SwitchPoint, c.unit == 1 ? 140 : 147) << "Cancel keeps the value";
    }
}

TEST(DeviceDialogs, SnapshotsOfTheSmallDialogs)
{
    struct Shot
    {
        const char* file;
        // Builds, fills and runs one dialog. The dialogs are of different types and live just for
        // the call, so the picture has to leave through the captured image.
        std::function<int()> run;
    };
    QImage image;
    // One driver serves all three dialogs: its callback runs again for each DoModal. It ends them
    // with Cancel, so no input has to be valid.
    ScopedDriver driver(
        [&](ui::Dialog& dlg)
        {
            image = dlg.grab().toImage();
            Click(dlg, ui::IDCANCEL);
        });
    const Shot shots[] = {
        {"hw_units_dialog.png",
         []
         {
             CDialog_HW_Units d;
             d.m_EgtUnit = 1;
             return d.DoModal();
         }},
        {"rpm_setup_dialog.png",
         []
         {
             CDialog_RPM_Setup d;
             d.m_Value = 4.0f;
             return d.DoModal();
         }},
        {"nb_switch_point_dialog.png",
         []
         {
             CDialog_NB_SWPT d;
             d.m_SwitchPoint = 147;
             return d.DoModal();
         }},
    };
    for (const Shot& s : shots)
    {
        SCOPED_TRACE(s.file);
        // Cleared before each run, so a picture left over from the previous dialog cannot satisfy
        // the content check.
        image = QImage();
        EXPECT_EQ(s.run(), ui::IDCANCEL);
        EXPECT_TRUE(HasContent(image));
        EXPECT_TRUE(image.save(SnapshotPath(QString::fromUtf8(s.file))));
    }
}

} // namespace

/*
 * Drives the modal conversion dialog without a user and checks how four limits are shown, parsed,
 * validated and stored. A driver installed with SetModalDriver runs inside DoModal, types texts,
 * sends commands and notes what it sees; the tests check the stored fields once DoModal has
 * returned. Message boxes are captured by a recorder that has to exist before OK is pressed.
 * CheckLimits is also called directly, to test the rules apart from the dialog.
 */
#include "display/ui/CDialog_DataConversions_Edit.h"

#include "res/StringTable.h"
#include "support_gui/PictureChecks.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace
{

// The control numbers do not follow the order of the fields: both upper limits have higher numbers
// than both lower ones.
constexpr int kInputUpper = 1915;
constexpr int kInputLower = 1913;
constexpr int kOutputUpper = 1916;
constexpr int kOutputLower = 1914;

// The same order, input before output and upper before lower, is used by the tables below, which
// are filled by position.
struct Texts
{
    const char* inputUpper;
    const char* inputLower;
    const char* outputUpper;
    const char* outputLower;
};

// Runs the dialog, types the texts, presses OK and notes whether the dialog stayed open.
struct OkRun
{
    int result = 0;
    bool stayedOpen = false;
};

OkRun TypeAndPressOk(CDialog_DataConversions_Edit& dlg, const Texts& t)
{
    OkRun run;
    // The lambda refers to locals of this function, which is sound because it runs within DoModal
    // below.
    ui::ModalDriver previous = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            d.SetDlgItemText(kInputUpper, QString::fromUtf8(t.inputUpper));
            d.SetDlgItemText(kInputLower, QString::fromUtf8(t.inputLower));
            d.SetDlgItemText(kOutputUpper, QString::fromUtf8(t.outputUpper));
            d.SetDlgItemText(kOutputLower, QString::fromUtf8(t.outputLower));
            d.SendCommand(ui::IDOK);
            // Sampled right after OK, since DoModal's result alone cannot tell a rejected OK from
            // a Cancel.
            run.stayedOpen = d.isVisible();
        });
    run.result = dlg.DoModal();
    // Restored before returning; a driver left in place would run in later dialogs with references
    // to locals that are gone.
    ui::SetModalDriver(previous);
    return run;
}

std::string Message2792()
{
    std::string m(res::LoadString(2792));
    // Fills in the minimum distance as the dialog prints it. If the text had no %s, find would
    // return npos and replace would throw std::out_of_range.
    m.replace(m.find("%s"), 2, "0.10");
    return m;
}

} // namespace

TEST(DataConversionsEdit, FieldsAreShownWithTwoDecimals)
{
    CDialog_DataConversions_Edit dlg;
    dlg.m_InputUpper = 4.5f;
    dlg.m_InputLower = 0.5f;
    dlg.m_OutputUpper = 2.5f;
    dlg.m_OutputLower = -1.0f;
    QStringList shown;
    ui::ModalDriver previous = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            // Read in the order of the expected list below, not in the order of the control
            // numbers.
            for (int id : {kInputUpper, kInputLower, kOutputUpper, kOutputLower})
                shown << d.GetDlgItemText(id);
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Messwertumwandlung"));
            d.SendCommand(ui::IDCANCEL);
        });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    ui::SetModalDriver(previous);
    EXPECT_EQ(shown, (QStringList{"4.50", "0.50", "2.50", "-1.00"}));
    // Cancel leaves the fields as the caller set them.
    EXPECT_EQ(dlg.m_InputUpper, 4.5f);
    EXPECT_EQ(dlg.m_OutputLower, -1.0f);
}

TEST(DataConversionsEdit, OkReadsTheLimitsOrKeepsTheDialogOpen)
{
    struct Case
    {
        const char* name;
        Texts texts;
        unsigned message; // 0: valid
        float inputUpper, inputLower, outputUpper, outputLower;
    };
    // Two rules apply, and the output rule comes first: outputs closer than 0.1 give 2792, equal
    // inputs give 2794, and both faults together give 2792. The distance has no sign, so a falling
    // conversion passes. Parsing takes the leading number, so 1,5 reads as 1, and text without one
    // reads as 0. nan, inf and 1e39, which is too large for a float, also become 0; two such
    // inputs are therefore equal and give 2794.
    const Case cases[] = {
        {"the dialog's example", {"4.5", "0.5", "2.5", "-1.0"}, 0, 4.5f, 0.5f, 2.5f, -1.0f},
        {"falling conversion", {"0.5", "4.5", "-1", "2.5"}, 0, 0.5f, 4.5f, -1.0f, 2.5f},
        {"outputs 0 and 0.1", {"5", "0", "0.1", "0"}, 0, 5.0f, 0.0f, 0.1f, 0.0f},
        {"outputs too close", {"5", "0", "1.05", "1.0"}, 2792, 5.0f, 0.0f, 1.05f, 1.0f},
        {"equal inputs", {"5", "5", "10", "0"}, 2794, 5.0f, 5.0f, 10.0f, 0.0f},
        {"both faults", {"5", "5", "1", "1"}, 2792, 5.0f, 5.0f, 1.0f, 1.0f},
        {"no numbers", {"abc", "", "x1", "-"}, 2792, 0.0f, 0.0f, 0.0f, 0.0f},
        {"leading number", {"3.5 V", "1,5", "7", "2"}, 0, 3.5f, 1.0f, 7.0f, 2.0f},
        {"not finite beside numbers", {"nan", "2", "1e39", "-1"}, 0, 0.0f, 2.0f, 0.0f, -1.0f},
        {"not finite reads as 0", {"nan", "inf", "1e39", "-1"}, 2794, 0.0f, 0.0f, 0.0f, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case keeps the count of boxes from adding up.
        ui::MessageBoxRecorder boxes;
        CDialog_DataConversions_Edit dlg;
        const OkRun run = TypeAndPressOk(dlg, c.texts);
        // Checked for rejected cases too: OK stores the parsed numbers before it judges them, so a
        // refused OK still changes the fields.
        EXPECT_EQ(dlg.m_InputUpper, c.inputUpper);
        EXPECT_EQ(dlg.m_InputLower, c.inputLower);
        EXPECT_EQ(dlg.m_OutputUpper, c.outputUpper);
        EXPECT_EQ(dlg.m_OutputLower, c.outputLower);
        if (c.message == 0)
        {
            EXPECT_EQ(run.result, ui::IDOK);
            EXPECT_FALSE(run.stayedOpen);
            EXPECT_TRUE(boxes.Shown().empty());
        }
        else
        {
            EXPECT_TRUE(run.stayedOpen);
            EXPECT_EQ(run.result, ui::IDCANCEL); // the driver leaves it open: ended as Cancel
            // Fatal, because front() below needs an element.
            ASSERT_EQ(boxes.Shown().size(), 1u);
            const ui::MessageRequest& box = boxes.Shown().front();
            EXPECT_EQ(box.stringId, c.message);
            EXPECT_EQ(box.icon, ui::MsgIcon::Exclamation);
            EXPECT_EQ(box.buttons, ui::MsgButtons::Ok);
            const std::string expected =
                c.message == 2792 ? Message2792() : std::string(res::LoadString(2794));
            EXPECT_EQ(box.text.toStdString(), expected);
        }
    }
}

TEST(DataConversionsEdit, CorrectedLimitsAreAcceptedOnASecondOk)
{
    ui::MessageBoxRecorder boxes;
    CDialog_DataConversions_Edit dlg;
    bool firstStayedOpen = false;
    ui::ModalDriver previous = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            d.SetDlgItemText(kOutputUpper, QStringLiteral("1.0"));
            d.SetDlgItemText(kOutputLower, QStringLiteral("1.0"));
            d.SendCommand(ui::IDOK);
            // Has to be read between the two OKs, as the second one closes the dialog.
            firstStayedOpen = d.isVisible();
            d.SetDlgItemText(kOutputUpper, QStringLiteral("3"));
            d.SendCommand(ui::IDOK);
        });
    // Makes the inputs differ, 5 against the default 0, so that the outputs are the only reason
    // for the first refusal.
    dlg.m_InputUpper = 5.0f;
    const int result = dlg.DoModal();
    ui::SetModalDriver(previous);
    EXPECT_TRUE(firstStayedOpen);
    EXPECT_EQ(result, ui::IDOK);
    // One box for two presses: the accepted OK shows none.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(dlg.m_InputUpper, 5.0f);
    EXPECT_EQ(dlg.m_InputLower, 0.0f);
    EXPECT_EQ(dlg.m_OutputUpper, 3.0f);
    EXPECT_EQ(dlg.m_OutputLower, 1.0f);
}

TEST(DataConversionsEdit, CheckLimitsBuildsTheMessageOnlyWhenAsked)
{
    struct Case
    {
        float inUp, inLow, outUp, outLow;
        int valid;
        unsigned id;
    };
    // The pairs 0.1 and 0, and 0 and -0.1, sit exactly on the minimum distance and are accepted;
    // 1.05 and 1.0 are only 0.05 apart and are not.
    const Case cases[] = {
        {4.5f, 0.5f, 2.5f, -1.0f, 1, 0},    {0.5f, 4.5f, -1.0f, 2.5f, 1, 0},
        {1.0f, 0.0f, 0.1f, 0.0f, 1, 0},     {1.0f, 0.0f, 0.0f, -0.1f, 1, 0},
        {1.0f, 0.0f, 1.05f, 1.0f, 0, 2792}, {1.0f, 0.0f, 0.0f, 0.0f, 0, 2792},
        {2.0f, 2.0f, 5.0f, 0.0f, 0, 2794},  {2.0f, 2.0f, 0.0f, 0.0f, 0, 2792},
    };
    for (const Case& c : cases)
    {
        // A recognisable start value shows that valid limits leave the caller's string alone.
        std::string message = "untouched";
        EXPECT_EQ(
            CDialog_DataConversions_Edit::CheckLimits(&message, c.inUp, c.inLow, c.outUp, c.outLow),
            c.valid);
        const std::string expected =
            c.valid ? std::string("untouched")
                    : (c.id == 2792 ? Message2792() : std::string(res::LoadString(2794)));
        EXPECT_EQ(message, expected);
        // A null message is allowed and must not change the verdict.
        EXPECT_EQ(
            CDialog_DataConversions_Edit::CheckLimits(nullptr, c.inUp, c.inLow, c.outUp, c.outLow),
            c.valid);
    }
}

TEST(DataConversionsEdit, SnapshotForReview)
{
    CDialog_DataConversions_Edit dlg;
    dlg.m_InputUpper = 4.5f;
    dlg.m_InputLower = 0.5f;
    dlg.m_OutputUpper = 2.5f;
    dlg.m_OutputLower = -1.0f;
    QImage image;
    // The four limits, each in its edit, as the picture must show them.
    const std::pair<int, const char*> fields[] = {
        {1915, "4.50"}, {1913, "0.50"}, {1916, "2.50"}, {1914, "-1.00"}};
    ui::ModalDriver previous = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            // Grabbed while the dialog is running and its edits are visible. The driver presses no
            // button, so the dialog is then ended as Cancel.
            image = d.grab().toImage();
            for (const auto& [id, text] : fields)
            {
                SCOPED_TRACE(id);
                QWidget* edit = d.GetDlgItem(id);
                // Inside the lambda a failed assertion leaves just the driver, and the test goes
                // on after DoModal.
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(d.GetDlgItemText(id).toStdString(), text);
                EXPECT_TRUE(edit->isVisible());
                // More than 20 ink pixels within the edit's own area show that the text was really
                // painted, beyond being stored in the control.
                EXPECT_GT(picture_checks::InkPixels(image, picture_checks::PlaceIn(&d, edit)), 20);
            }
        });
    dlg.DoModal();
    ui::SetModalDriver(previous);
    // Still null if the driver did not run, in which case the checks inside it would have been
    // skipped silently.
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), dlg.size());
    // Relative to the working directory; mkpath also succeeds when the folder already exists,
    // while save would not create it.
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    EXPECT_TRUE(image.save(QStringLiteral("ui_snapshots/data_conversions_edit.png")));
}

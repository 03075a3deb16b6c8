// Every dialog template built with the dialog font: each static text, button, check box, radio
// button and group title fits its control, and each column header its column, so that no German
// text is cut off.
#include "device/AlarmTable.h"
#include "device/ui/CDialog_Alarms.h"
#include "res/dialogs/AboutTemplate.h"
#include "res/dialogs/CommentTemplate.h"
#include "res/dialogs/ConnectTemplate.h"
#include "res/dialogs/DataConversionsEdit.h"
#include "res/dialogs/DeviceDialogTemplates.h"
#include "res/dialogs/Dialog345_Alarms.h"
#include "res/dialogs/Dialog354_LinearWB.h"
#include "res/dialogs/ExportTemplate.h"
#include "res/dialogs/PreferencesTemplate.h"
#include "res/dialogs/QuickHelpTemplate.h"
#include "res/dialogs/StartupNoticeTemplate.h"
#include "res/dialogs/VisualsEditorTemplate.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The template is fetched through a function when its turn comes; the name identifies it in a
// failure message.
struct Named
{
    const char* name;
    const ui::DialogTemplate& (*get)();
};

// The first test below covers exactly the templates listed here, so a new dialog needs an entry to
// be checked.
const Named kTemplates[] = {
    {"about", res::AboutTemplate},
    {"comment", res::CommentTemplate},
    {"connect", res::ConnectTemplate},
    {"custom conversion", res::DataConversionsEditTemplate},
    {"display units", res::dialogs::HwUnitsTemplate},
    {"switch point", res::dialogs::NbSwitchPointTemplate},
    {"rpm", res::dialogs::RpmSetupTemplate},
    {"temperature sensor", res::dialogs::TemperatureSensorTemplate},
    {"can", res::dialogs::CanTemplate},
    {"alarms", res::Dialog345_Alarms},
    {"linear wideband", res::Dialog354_LinearWB},
    {"export", res::ExportTemplate},
    {"preferences", res::PreferencesTemplate},
    {"quick help", res::QuickHelpTemplate},
    {"startup notice", res::StartupNoticeTemplate},
    {"signal editor", res::VisualsEditorTemplate},
};

QString Shown(QString text)
{
    // A mnemonic's '&' takes no room; "&&" shows one '&'.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The doubled signs have been set aside as a placeholder, so only mnemonics are removed here:
    // "A&&B &C" becomes "A&B C". Removing first would lose both kinds.
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// What does not fit in a widget of a built dialog, described; empty when all fits.
std::vector<std::string> Clipped(const QWidget& dialog)
{
    // Goes through the children at every depth and measures each by its kind, in its own font. A
    // widget of no kind named below is passed over.
    std::vector<std::string> out;
    auto report = [&](const QWidget* w, const QString& text, int need, int have)
    {
        out.push_back("id " + std::to_string(ui::ControlId(w)) + " \"" + text.toStdString() +
                      "\" needs " + std::to_string(need) + " px, has " + std::to_string(have));
    };
    for (const QWidget* w : dialog.findChildren<QWidget*>())
    {
        // In a dialog that has not been shown, a child can count as hidden without anyone having
        // hidden it. The explicit attribute tells the two apart, so only controls hidden on
        // purpose are skipped.
        if (w->isHidden() && !w->isVisibleTo(&dialog) &&
            w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        const QFontMetrics fm(w->font());
        if (const auto* l = qobject_cast<const QLabel*>(w))
        {
            const QString text = l->text();
            // A label showing a picture has no text to measure.
            if (text.isEmpty() || !l->pixmap().isNull())
                continue;
            // The area inside the label's frame and margins, which is what the text can use.
            const QRect box = l->contentsRect();
            if (l->wordWrap())
            {
                // Every word fits the width, and the wrapped lines the height.
                for (const QString& word :
                     text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    if (fm.horizontalAdvance(word) > box.width())
                        report(w, word, fm.horizontalAdvance(word), box.width());
                // The height given is far more than any text needs, so the result is the true
                // height of the wrapped lines. One pixel over is tolerated: with 30 available, 31
                // passes and 32 is reported. Words are checked separately above because wrapping
                // does not split them.
                const QRect need =
                    fm.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, text);
                if (need.height() > box.height() + 1)
                    report(w, text, need.height(), box.height());
            }
            else
            {
                // Without wrapping each line stands by itself, so the widest one decides; only the
                // width is checked here.
                int widest = 0;
                for (const QString& line : text.split(QLatin1Char('\n')))
                    widest = std::max(widest, fm.horizontalAdvance(line));
                if (widest > box.width())
                    report(w, text, widest, box.width());
            }
        }
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        {
            const QString text = Shown(b->text());
            if (text.isEmpty())
                continue;
            // A check box or radio button also needs its indicator and the gap beside it, as the
            // style gives them: text of 80 with an indicator of 13 and a gap of 6 needs 99. Any
            // other button needs the frame on both sides and 2 px more: text of 60 with a frame of
            // 1 needs 64.
            int need = fm.horizontalAdvance(text);
            if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            {
                const bool check = qobject_cast<const QCheckBox*>(b) != nullptr;
                need += b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth
                                                      : QStyle::PM_ExclusiveIndicatorWidth,
                                                nullptr, b) +
                        b->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing
                                                      : QStyle::PM_RadioButtonLabelSpacing,
                                                nullptr, b);
            }
            else
                need += 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + 2;
            if (need > b->width())
                report(w, text, need, b->width());
        }
        else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        {
            const QString text = Shown(g->title());
            // The 8 px are an allowance for the frame beside the title.
            const int need = fm.horizontalAdvance(text) + 8;
            if (!text.isEmpty() && need > g->width())
                report(w, text, need, g->width());
        }
        else if (const auto* list = qobject_cast<const ui::ListView*>(w))
        {
            const QHeaderView* header = list->header();
            // The style's margin applies on both sides of a header text, hence twice.
            const int margin =
                2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list);
            for (int c = 0; c < list->columnCount(); ++c)
            {
                const QString text = list->headerItem()->text(c);
                // Measured in the header's font, which may differ from that of the list itself.
                const int need = header->fontMetrics().horizontalAdvance(text) + margin;
                if (!text.isEmpty() && need > header->sectionSize(c))
                    report(w, text, need, header->sectionSize(c));
            }
        }
    }
    return out;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

// Labels that the build widened beyond their template box and that now run into another
// control which their box did not touch.
std::vector<std::string> Overlaps(const ui::Dialog& dialog)
{
    // Compares each label's place in the built dialog with its place in the template.
    std::vector<std::string> out;
    const ui::DialogTemplate& t = dialog.Template();
    // Direct children only, because geometry is relative to the parent: all rectangles compared
    // here then share the dialog's coordinates.
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const ui::ControlTemplate& c : t.controls)
    {
        // Template positions are in dialog units; this turns them into the pixels the widgets use.
        const QRect planned = dialog.MapDialogRect(c.x, c.y, c.cx, c.cy);
        if (c.kind != ui::ControlKind::Label)
            continue;
        // The label made of this entry: its text, on its line, overlapping its box.
        const QLabel* label = nullptr;
        // Left edge and width may differ from the plan, since that is the change looked for, while
        // top and height must agree. If several labels match, the last one is taken.
        for (const QLabel* l : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->text() == QString::fromUtf8(c.text) && l->geometry().top() == planned.top() &&
                l->geometry().height() == planned.height() && l->geometry().intersects(planned))
                label = l;
        // A label still in its planned place cannot run into anything the template did not already
        // have it touch.
        if (!label || label->geometry() == planned)
            continue;
        for (const QWidget* other : controls)
        {
            // A group box surrounds other controls, so overlapping one is normal.
            if (other == label || qobject_cast<const QGroupBox*>(other))
                continue;
            // If a label planned for 0 to 50 now reaches 70, a control starting at 60 is reported.
            // One starting at 40 is not, because the template itself has them overlap.
            if (other->geometry().intersects(label->geometry()) &&
                !other->geometry().intersects(planned))
                out.push_back(std::string("\"") + c.text + "\" runs into id " +
                              std::to_string(ui::ControlId(other)));
        }
    }
    return out;
}

TEST(DialogFit, EveryTextOfEveryTemplateFitsItsControl)
{
    for (const Named& n : kTemplates)
    {
        SCOPED_TRACE(n.name);
        ui::Dialog dialog(n.get());
        // A dialog that fails to build ends the test, as there would be nothing to measure. The
        // checks after it only record a failure, so one run lists the trouble in all templates.
        ASSERT_TRUE(dialog.Build());
        const std::vector<std::string> clipped = Clipped(dialog);
        EXPECT_TRUE(clipped.empty()) << n.name << ":" << Joined(clipped);
        const std::vector<std::string> overlaps = Overlaps(dialog);
        EXPECT_TRUE(overlaps.empty()) << n.name << ":" << Joined(overlaps);
    }
}

// Runs the alarms dialog's own class, where the test above builds a plain dialog from the template
// alone.
TEST(DialogFit, TheAlarmListsColumnHeadersFitTheirColumns)
{
    AlarmTable table{};
    SetDefaultAlarmTable(table, 14);
    AlarmSettings settings;
    CDialog_Alarms dialog;
    dialog.m_firmwareVersion = 14;
    // The dialog gets plain pointers to these locals, so they have to live until DoModal has
    // returned.
    dialog.m_table = table.data();
    dialog.m_settings = &settings;
    std::vector<std::string> clipped;
    // The driver takes the user's place: it measures the dialog while it is open and then ends it
    // with Cancel, so that DoModal returns.
    const ui::ModalDriver before = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            clipped = Clipped(d);
            d.EndDialog(ui::IDCANCEL);
        });
    dialog.DoModal();
    // The driver refers to a local of this test and must not stay installed after it. Putting the
    // former one back also leaves other tests unaffected.
    ui::SetModalDriver(before);
    EXPECT_TRUE(clipped.empty()) << Joined(clipped);
}

} // namespace

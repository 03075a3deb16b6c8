// The program on a screen with two pixels per unit (QT_SCALE_FACTOR=2): the main window, the
// toolbar, the status panes and every dialog are laid out as at one pixel per unit, and what the
// program draws itself (the screens with their plots and gauges, the toolbar pictures, the
// lamps) has the screen's pixels instead of being scaled up. The doubled run is a second
// process of this test program.
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStatusBar>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <cmath>

#include "AppShellFixture.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CDialog_Quick_Help.h"
#include "common/ui/CDynamicLED.h"
#include "common/ui/CToolbarFullColor.h"
#include "device/ui/Dialog_Temperature_Sensor.h"
#include "display/ui/CScreenCtrl.h"
#include "display/ui/CScreenMgr.h"
#include "display/ui/CVisMgr.h"
#include "display/ui/GaugeRenderer.h"
#include "display/ui/VisCtrl_Gauge.h"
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
#include "ui/Menus.h"

using namespace shell_test;

namespace
{

constexpr const char* kOutVariable = "VMR_HIGH_DPI_OUT";

const ui::DialogTemplate& (*const kTemplates[])() = {
    res::AboutTemplate,
    res::CommentTemplate,
    res::ConnectTemplate,
    res::DataConversionsEditTemplate,
    res::dialogs::HwUnitsTemplate,
    res::dialogs::NbSwitchPointTemplate,
    res::dialogs::RpmSetupTemplate,
    res::dialogs::TemperatureSensorTemplate,
    res::dialogs::CanTemplate,
    res::Dialog345_Alarms,
    res::Dialog354_LinearWB,
    res::ExportTemplate,
    res::PreferencesTemplate,
    res::QuickHelpTemplate,
    res::StartupNoticeTemplate,
    res::VisualsEditorTemplate,
};

QString Rect(const QRect& r)
{
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Of the aligned 2 x 2 blocks of an image, the share that are not of one colour: an image
// scaled up from half its size has none.
double FineBlocks(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    long fine = 0, all = 0;
    for (int y = 0; y + 1 < img.height(); y += 2)
        for (int x = 0; x + 1 < img.width(); x += 2)
        {
            const QRgb a = img.pixel(x, y);
            ++all;
            if (img.pixel(x + 1, y) != a || img.pixel(x, y + 1) != a ||
                img.pixel(x + 1, y + 1) != a)
                ++fine;
        }
    return all ? static_cast<double>(fine) / static_cast<double>(all) : 0.0;
}

class HighDpiTest : public AppShellTest
{
protected:
    // "layout ..." lines, which must be the same at every scale, and "pixels ..." lines, the
    // pixels per unit of what the program drew and how fine it is.
    QStringList Measure(const QString& snapshotSuffix)
    {
        QStringList lines;
        WriteStartupConfig(2, 85);
        if (Start() != 1)
            return {QStringLiteral("start failed")};
        CMainFrame* frame = m_app->GetMainWindow();
        frame->resize(900, 640);
        WaitFor([&] { return View()->SurfaceSize() == View()->DisplayRect().size(); }, 3000);
        const qreal ratio = frame->devicePixelRatioF();
        lines << QStringLiteral("pixels ratio %1").arg(ratio);

        // The main window: toolbar buttons, status panes, the view.
        CToolbarFullColor* bar = frame->ToolBar();
        for (QAction* a : bar->actions())
            if (QWidget* w = bar->widgetForAction(a))
                lines << QStringLiteral("layout toolbar %1 %2")
                             .arg(ui::CommandId(a))
                             .arg(Rect(w->geometry()));
        for (const QLabel* pane : frame->statusBar()->findChildren<QLabel*>())
            if (pane->objectName().startsWith(QStringLiteral("pane")))
                lines << QStringLiteral("layout %1 width %2")
                             .arg(pane->objectName())
                             .arg(pane->width());
        lines << QStringLiteral("layout view %1").arg(Rect(View()->DisplayRect()));

        // Toolbar pictures: the icon's pixmap for the button has the screen's pixels.
        QAction* first = bar->CommandAction(57600);
        const QPixmap icon = first->icon().pixmap(bar->iconSize(), ratio);
        lines << QStringLiteral("pixels toolbar %1 %2 fine %3")
                     .arg(icon.devicePixelRatio())
                     .arg(icon.width() / static_cast<double>(bar->iconSize().width()))
                     .arg(FineBlocks(icon.toImage()) > 0.02 ? 1 : 0);

        // The screens: plots, then the dashboard's gauges.
        for (int screen : {0, 1})
        {
            View()->SelectScreen(screen);
            View()->PaintSceneNow();
            const QImage& surface = View()->SurfaceImage();
            lines << QStringLiteral("pixels screen %1 %2 %3 fine %4")
                         .arg(screen)
                         .arg(surface.devicePixelRatio())
                         .arg(surface.width() / static_cast<double>(View()->DisplayRect().width()))
                         .arg(FineBlocks(surface) > 0.002 ? 1 : 0);
            // The gauges' cached faces have the screen's pixels.
            if (CScreenMgr* mgr = View()->VisMgr().Screen(screen))
                for (int h = 0; h < mgr->HolderCount(); ++h)
                    if (CScreenCtrl* holder = mgr->Holder(h))
                        if (auto* gauge = dynamic_cast<CVisCtrl_Gauge*>(holder->Control()))
                            if (const QImage* face = gauge->Primary().CachedFace())
                                lines << QStringLiteral("pixels gauge face %1 fine %2")
                                             .arg(face->devicePixelRatio())
                                             .arg(FineBlocks(*face) > 0.01 ? 1 : 0);
            frame->grab().save(SnapshotPath(
                QStringLiteral("main_window_screen%1_%2.png").arg(screen).arg(snapshotSuffix)));
        }

        // A lamp of the connection dialog.
        CDynamicLED lamp;
        lamp.resize(20, 20);
        lamp.m_ColourId = CDynamicLED::ID_LED_RED;
        lamp.ShowBright();
        const QImage lampImage = lamp.grab().toImage();
        lines << QStringLiteral("pixels lamp %1 fine %2")
                     .arg(lampImage.width() / 20.0)
                     .arg(FineBlocks(lampImage) > 0.02 ? 1 : 0);

        // The pictures of the about box, the quick help and the sensor choice.
        auto pictureRatio = [](ui::Dialog& dialog)
        {
            qreal r = 0;
            const ui::ModalDriver before = ui::SetModalDriver(
                [&](ui::Dialog& d)
                {
                    for (const QLabel* l : d.findChildren<QLabel*>())
                        if (!l->pixmap().isNull())
                            r = l->pixmap().devicePixelRatio();
                    d.EndDialog(ui::IDCANCEL);
                });
            dialog.DoModal();
            ui::SetModalDriver(before);
            return r;
        };
        CAboutDlg about(frame);
        CDialog_Quick_Help help(frame);
        Dialog_Temperature_Sensor sensor(frame);
        lines << QStringLiteral("pixels pictures %1 %2 %3")
                     .arg(pictureRatio(about))
                     .arg(pictureRatio(help))
                     .arg(pictureRatio(sensor));

        // Every dialog: the controls where they stand at one pixel per unit.
        int n = 0;
        for (const auto get : kTemplates)
        {
            ui::Dialog dialog(get());
            if (!dialog.Build())
                lines << QStringLiteral("layout dialog %1 not built").arg(n);
            lines << QStringLiteral("layout dialog %1 size %2 %3")
                         .arg(n)
                         .arg(dialog.width())
                         .arg(dialog.height());
            int c = 0;
            for (const QWidget* w : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                lines << QStringLiteral("layout dialog %1 control %2 %3")
                             .arg(n)
                             .arg(c++)
                             .arg(Rect(w->geometry()));
            if (get == res::VisualsEditorTemplate || get == res::Dialog345_Alarms)
                dialog.grab().save(
                    SnapshotPath(QStringLiteral("dialog%1_%2.png").arg(n).arg(snapshotSuffix)));
            ++n;
        }
        return lines;
    }
};

} // namespace

// The doubled run's half: only when the other test asks for it.
TEST_F(HighDpiTest, MeasuresAtThisScale)
{
    const QString out = qEnvironmentVariable(kOutVariable);
    if (out.isEmpty())
        GTEST_SKIP() << "run by LayoutAtScaleTwoIsAsAtOneAndDrawnPicturesAreSharp";
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream(&file) << Measure(QStringLiteral("x2")).join(QLatin1Char('\n'));
}

TEST_F(HighDpiTest, LayoutAtScaleTwoIsAsAtOneAndDrawnPicturesAreSharp)
{
    if (!qEnvironmentVariableIsEmpty(kOutVariable) ||
        !qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        GTEST_SKIP() << "the run at one pixel per unit only";
    const QString out = Q(m_dir.File("x2.txt"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(kOutVariable), out);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QFile::decodeName("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=HighDpiTest.MeasuresAtThisScale")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList doubled = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QStringList single = Measure(QStringLiteral("x1"));

    auto starting = [](const QStringList& lines, const QString& head)
    {
        QStringList kept;
        for (const QString& l : lines)
            if (l.startsWith(head))
                kept << l;
        return kept;
    };
    const QStringList layout1 = starting(single, QStringLiteral("layout "));
    const QStringList layout2 = starting(doubled, QStringLiteral("layout "));
    ASSERT_GT(layout1.size(), 200);
    ASSERT_EQ(layout1.size(), layout2.size());
    for (qsizetype i = 0; i < layout1.size(); ++i)
        EXPECT_EQ(layout2[i].toStdString(), layout1[i].toStdString());

    // At one pixel per unit everything is at 1; at two the drawn pictures have two and are fine.
    EXPECT_TRUE(single.contains(QStringLiteral("pixels ratio 1")));
    EXPECT_TRUE(doubled.contains(QStringLiteral("pixels ratio 2")));
    const QStringList faces = starting(doubled, QStringLiteral("pixels gauge face"));
    EXPECT_GE(faces.size(), 5);
    for (const QString& face : faces)
        EXPECT_EQ(face, QStringLiteral("pixels gauge face 2 fine 1"));
    for (const char* line :
         {"pixels toolbar 2 2 fine 1", "pixels screen 0 2 2 fine 1", "pixels screen 1 2 2 fine 1",
          "pixels lamp 2 fine 1", "pixels pictures 2 2 2"})
        EXPECT_TRUE(doubled.contains(QString::fromLatin1(line)))
            << line << "\n"
            << starting(doubled, QStringLiteral("pixels ")).join(QLatin1Char('\n')).toStdString();
}

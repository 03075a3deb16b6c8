#include "app/ui/CAboutDlg.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "app/AppCore.h"
#include "app/DeviceStatusReport.h"
#include "app/ui/AppDialogServices.h"
#include "res/bitmaps/ui/Bitmaps.h"
#include "res/dialogs/AboutTemplate.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/Strings.h"
#include "ui/TimerIds.h"

namespace
{
constexpr int kIdPicture = 3401;
constexpr int kIdReport = 3341;
constexpr int kIdCopy = 1980;
constexpr int kReportDelayMs = 150;

// The report keeps the line ends CR LF; the edit and the clipboard take plain line feeds.
QString ForDisplay(const std::string& text)
{
    QString s = QString::fromStdString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent, CVMRAppCore* core)
    : ui::Dialog(res::AboutTemplate(), parent), m_core(core ? core : &AppCore())
{
    Map().Command(kIdCopy, [this] { OnCopyToClipboard(); });
}

bool CAboutDlg::OnInitDialog()
{
    // A small fixed-pitch font, so that the report's columns line up.
    m_Font = QFont(QStringLiteral("Courier New"));
    m_Font.setStyleHint(QFont::TypeWriter);
    m_Font.setFixedPitch(true);
    m_Font.setPixelSize(11);
    m_Font.setWeight(QFont::Normal);

    SetDlgItemText(kIdCopy, ui::LoadText(3278));
    if (auto* edit = Item<QPlainTextEdit>(kIdReport))
    {
        edit->setPlainText(ui::LoadText(304));
        edit->setFont(m_Font);
    }
    const QImage picture = res::LoadBitmapImage(res::kBitmapAbout);
    if (auto* label = Item<QLabel>(kIdPicture); label && !picture.isNull())
    {
        label->setPixmap(res::BitmapPixmap(res::kBitmapAbout, this));
        label->resize(picture.size());
    }
    SetTimer(ui::kTimerAboutReport, kReportDelayMs);
    return true;
}

void CAboutDlg::OnTimer(int id)
{
    if (id == ui::kTimerAboutReport)
    {
        // Once only: the report contacts every device.
        KillTimer(ui::kTimerAboutReport);
        BuildStatusReport();
    }
}

void CAboutDlg::ShowReport(const QString& text)
{
    auto* edit = Item<QPlainTextEdit>(kIdReport);
    if (!edit)
        return;
    edit->setPlainText(text);
    if (QScrollBar* bar = edit->verticalScrollBar())
        bar->setValue(bar->maximum());
    // The contacts block the event loop: paint now so that the lists are seen to grow.
    edit->repaint();
}

int CAboutDlg::BuildStatusReport()
{
    if (!Item<QPlainTextEdit>(kIdReport))
        return 0;
    const AppDialogServices& services = DialogServices();
    const std::string path =
        services.documentPathName ? services.documentPathName() : std::string();
    return BuildDeviceStatusReport(*m_core, path, services.contactDevice,
                                   [this](const std::string& text)
                                   { ShowReport(ForDisplay(text)); });
}

void CAboutDlg::OnCopyToClipboard()
{
    auto* edit = Item<QPlainTextEdit>(kIdReport);
    const QString text = edit ? edit->toPlainText() : QString();
    if (text.isEmpty())
        return;
    if (!ui::SetClipboardText(text))
    {
        ui::MessageBoxId(3178, ui::MsgIcon::None, ui::MsgButtons::Ok, this);
        return;
    }
    // The button says so for a while; the dialog stays responsive meanwhile.
    SetDlgItemText(kIdCopy, ui::LoadText(3279));
    QTimer::singleShot(kCopiedNoticeMs, this,
                       [this] { SetDlgItemText(kIdCopy, ui::LoadText(3278)); });
}

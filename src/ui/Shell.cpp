/*
 * Gives the program its file, colour and folder choosers, the clipboard and the opening of files
 * and links through one replaceable set of functions. The free functions forward to the current
 * set, which starts as the desktop one built on Qt. SetShellServices fills the gaps in a new set
 * before installing it, so the forwarders can call any member without a check. The choosers also
 * hand the focus back once their dialog has closed.
 */
#include "ui/Shell.h"

#include "ui/Dialog.h"
#include "ui/MessageBox.h"
#include "ui/Strings.h"

#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <utility>

namespace ui
{

namespace
{
ShellServices& Current()
{
    static ShellServices services = DesktopShellServices();
    return services;
}
} // namespace

ShellServices DesktopShellServices()
{
    ShellServices s;
    s.chooseFile = [](const FileDialogRequest& r) -> std::optional<QString>
    {
        QString start = r.folder;
        // Folder "C:/data" and name "a.txt" start the dialog at "C:/data/a.txt"; without a folder
        // the name stands alone.
        if (!r.fileName.isEmpty())
            start = start.isEmpty() ? r.fileName : start + QLatin1Char('/') + r.fileName;
        QString path = r.save ? QFileDialog::getSaveFileName(r.owner, r.caption, start, r.filter)
                              : QFileDialog::getOpenFileName(r.owner, r.caption, start, r.filter);
        if (path.isEmpty())
            return std::nullopt;
        // The extension is given without its dot: "plan" with "txt" becomes "plan.txt". A name
        // that has a suffix, such as "plan.v2", stays as it is.
        if (r.save && !r.defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + r.defaultExt;
        return path;
    };
    s.chooseColour = [](QWidget* owner, const QColor& initial) -> std::optional<QColor>
    {
        const QColor c = QColorDialog::getColor(initial, owner);
        // Qt returns an invalid colour when the dialog is cancelled.
        if (!c.isValid())
            return std::nullopt;
        return c;
    };
    s.chooseFolder = [](QWidget* owner, const QString& start) -> std::optional<QString>
    {
        const QString path =
            QFileDialog::getExistingDirectory(owner, QString(), start, QFileDialog::ShowDirsOnly);
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
    s.setClipboardText = [](const QString& text)
    {
        QClipboard* c = QGuiApplication::clipboard();
        if (!c)
            return false;
        c->setText(text);
        return true;
    };
    s.setClipboardImage = [](const QImage& image)
    {
        // The two failures stay distinct: no clipboard gives CannotOpen, a null image gives
        // CannotSet and leaves the clipboard's content alone.
        QClipboard* c = QGuiApplication::clipboard();
        if (!c)
            return ClipboardResult::CannotOpen;
        if (image.isNull())
            return ClipboardResult::CannotSet;
        c->setImage(image);
        return ClipboardResult::Ok;
    };
    s.clipboardText = []
    {
        QClipboard* c = QGuiApplication::clipboard();
        return c ? c->text() : QString();
    };
    s.openWithDesktop = [](const QString& target)
    {
        // Text with "://" is taken as a URL and anything else as a local path, so "C:/a.txt"
        // counts as a file despite its colon. A file URL also goes through the existence check
        // below.
        const QUrl url =
            target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
        // A local file that is not there cannot be shown, whatever handler would be started.
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            return false;
        return QDesktopServices::openUrl(url);
    };
    return s;
}

const ShellServices& Shell()
{
    return Current();
}

// Members left empty get the desktop function, since calling an empty std::function throws. A test
// can thus replace just one service, and a default-made set restores the desktop. Keep the
// returned set and pass it back to undo the change.
ShellServices SetShellServices(ShellServices services)
{
    ShellServices desktop = DesktopShellServices();
    if (!services.chooseFile)
        services.chooseFile = desktop.chooseFile;
    if (!services.chooseColour)
        services.chooseColour = desktop.chooseColour;
    if (!services.chooseFolder)
        services.chooseFolder = desktop.chooseFolder;
    if (!services.setClipboardText)
        services.setClipboardText = desktop.setClipboardText;
    if (!services.clipboardText)
        services.clipboardText = desktop.clipboardText;
    if (!services.setClipboardImage)
        services.setClipboardImage = desktop.setClipboardImage;
    if (!services.openWithDesktop)
        services.openWithDesktop = desktop.openWithDesktop;
    return std::exchange(Current(), std::move(services));
}

std::optional<QString> ChooseFile(const FileDialogRequest& request)
{
    // The result is held while the focus goes back, so the caller continues with the focus step
    // done, whether a file was chosen or not.
    std::optional<QString> chosen = Shell().chooseFile(request);
    ReturnFocusAfterModal();
    return chosen;
}

std::optional<QColor> ChooseColour(QWidget* owner, const QColor& initial)
{
    std::optional<QColor> chosen = Shell().chooseColour(owner, initial);
    ReturnFocusAfterModal();
    return chosen;
}

std::optional<QString> ChooseFolder(QWidget* owner, const QString& startFolder)
{
    std::optional<QString> chosen = Shell().chooseFolder(owner, startFolder);
    ReturnFocusAfterModal();
    return chosen;
}

bool SetClipboardText(const QString& text)
{
    return Shell().setClipboardText(text);
}

QString ClipboardText()
{
    return Shell().clipboardText();
}

ClipboardResult SetClipboardImage(const QImage& image)
{
    return Shell().setClipboardImage(image);
}

bool OpenWithDesktop(const QString& fileOrUrl)
{
    return Shell().openWithDesktop(fileOrUrl);
}

// The message is formatted with the target and can be selected, so the user can still copy it and
// open it by hand. False comes back only after the box is closed.
bool OpenWithDesktopOrTell(const QString& fileOrUrl, unsigned messageId, QWidget* parent)
{
    if (OpenWithDesktop(fileOrUrl))
        return true;
    MessageRequest r;
    r.stringId = messageId;
    r.text = FormatId(messageId, fileOrUrl.toStdString());
    r.icon = MsgIcon::Exclamation;
    r.parent = parent;
    r.selectableText = true;
    ShowMessageBox(r);
    return false;
}

} // namespace ui

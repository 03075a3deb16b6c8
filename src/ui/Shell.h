#pragma once
// File, colour and folder choosers, the clipboard and opening a file or page with the desktop's
// handler. Each goes through a replaceable function, so that tests never wait on a real dialog.
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace ui
{

struct FileDialogRequest
{
    bool save = false;
    QString caption;
    QString folder;     // start folder
    QString fileName;   // proposed name
    QString filter;     // "Logs (*.vmr);;All files (*)"
    QString defaultExt; // appended to a saved name without an extension, without the dot
    QWidget* owner = nullptr;
};

// How putting a picture on the clipboard went.
enum class ClipboardResult
{
    Ok,
    CannotOpen,  // another program holds the clipboard
    CannotEmpty, // its contents could not be dropped
    CannotSet,   // it refused the picture
};

struct ShellServices
{
    // The chosen path, or nothing when the user cancelled.
    std::function<std::optional<QString>(const FileDialogRequest&)> chooseFile;
    std::function<std::optional<QColor>(QWidget* owner, const QColor& initial)> chooseColour;
    std::function<std::optional<QString>(QWidget* owner, const QString& startFolder)> chooseFolder;
    std::function<bool(const QString& text)> setClipboardText;
    std::function<QString()> clipboardText;
    std::function<ClipboardResult(const QImage& image)> setClipboardImage;
    // A local file path or a URL; whether the desktop took it.
    std::function<bool(const QString& fileOrUrl)> openWithDesktop;
};

// The services in use: the desktop's own until a test or tool replaces them.
const ShellServices& Shell();
// Replaces the services (a member left empty keeps the desktop's); returns those before.
ShellServices SetShellServices(ShellServices services);
// The desktop's own services.
ShellServices DesktopShellServices();

// Short forms.
std::optional<QString> ChooseFile(const FileDialogRequest& request);
std::optional<QColor> ChooseColour(QWidget* owner, const QColor& initial);
std::optional<QString> ChooseFolder(QWidget* owner, const QString& startFolder);
bool SetClipboardText(const QString& text);
QString ClipboardText();
ClipboardResult SetClipboardImage(const QImage& image);
bool OpenWithDesktop(const QString& fileOrUrl);
// Opens a file, folder or page with the desktop's handler; when none takes it, the message of
// the string id (one %s: the address) tells the user, with the address selectable for copying.
// Whether the desktop took it.
bool OpenWithDesktopOrTell(const QString& fileOrUrl, unsigned messageId, QWidget* parent);

} // namespace ui

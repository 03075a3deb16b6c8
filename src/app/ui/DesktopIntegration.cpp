/*
 * Adds rendered PNG icons to the program's plain desktop files and registers the lot under the
 * running program's absolute path. Each icon entry carries a function that draws and encodes its
 * picture when called, so building the list draws nothing.
 */
#include "app/ui/DesktopIntegration.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include "res/bitmaps/ui/Bitmaps.h"

std::vector<desktop::DesktopFile> DesktopFilesWithIcons(const std::string& program)
{
    std::vector<desktop::DesktopFile> files = desktop::DesktopFiles(program);
    // The size is captured by value because the function outlives this loop.
    for (int pixels : desktop::kIconSizes)
        files.push_back({desktop::IconPath(pixels), std::string(),
                         [pixels]
                         {
                             QByteArray png;
                             QBuffer buffer(&png);
                             buffer.open(QIODevice::WriteOnly);
                             // An icon that can't be encoded yields an empty string in place of
                             // PNG data.
                             if (!res::DrawAppIcon(pixels).save(&buffer, "PNG"))
                                 return std::string();
                             return std::string(png.constData(),
                                                static_cast<std::size_t>(png.size()));
                         }});
    return files;
}

desktop::DesktopRegistration RegisterRunningProgramWithDesktop()
{
    // UTF-8 bytes are copied with their length.
    const QByteArray path = QCoreApplication::applicationFilePath().toUtf8();
    const std::string program(path.constData(), static_cast<std::size_t>(path.size()));
    // An entry must name the program by its absolute path; without one there is nothing to do.
    if (!program.starts_with('/'))
        return {};
    return desktop::RegisterWithDesktop(desktop::XdgDataFoldersFromEnvironment(),
                                        DesktopFilesWithIcons(program));
}

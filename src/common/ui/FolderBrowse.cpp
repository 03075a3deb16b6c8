/*
 * Passes the start folder to the chooser and replaces it, with native separators, only when a
 * non-empty path comes back.
 */
#include "common/ui/FolderBrowse.h"

#include "ui/Shell.h"

#include <QDir>

int BrowseForFolder(QWidget* owner, std::string& folder)
{
    if (folder.empty())
        folder = QDir::currentPath().toStdString();
    const std::optional<QString> chosen = ui::ChooseFolder(owner, QString::fromStdString(folder));
    if (!chosen || chosen->isEmpty())
        return 0;
    folder = QDir::toNativeSeparators(*chosen).toStdString();
    return 1;
}

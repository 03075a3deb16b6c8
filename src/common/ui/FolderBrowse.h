#pragma once
// Choosing a folder with the desktop's folder chooser (replaceable, see ui/Shell.h).
#include <string>

class QWidget;

// folder: on entry the start folder (when empty, the current directory is taken and written
// into folder); on success the chosen folder. 1 when a folder was chosen, else 0.
int BrowseForFolder(QWidget* owner, std::string& folder);

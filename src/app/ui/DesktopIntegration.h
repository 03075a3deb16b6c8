#pragma once
// The desktop files of the program together with its icons, for the install step and for the
// registration at start-up.
#include <string>
#include <vector>

#include "app/DesktopRegistration.h"

// The desktop entry and the MIME package for the program at that path, and its icon in each
// size of the hicolor theme.
std::vector<desktop::DesktopFile> DesktopFilesWithIcons(const std::string& program);

// Registers the running program with the user's desktop (see desktop::RegisterWithDesktop).
desktop::DesktopRegistration RegisterRunningProgramWithDesktop();

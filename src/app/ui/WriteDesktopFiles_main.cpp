// Writes the program's desktop entry, MIME package and icons below a data folder, for the
// install step: vmr-desktop-files <program's installed path> <data folder>.
#include <cstdio>
#include <string>

#include "app/ui/DesktopIntegration.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s <program path> <data folder>\n", argv[0]);
        return 2;
    }
    const std::string program = argv[1];
    const std::string folder = argv[2];
    int failed = 0;
    for (const desktop::DesktopFile& f : DesktopFilesWithIcons(program))
    {
        if (!desktop::WriteDesktopFile(folder, f))
        {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), f.path.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

#include "app/DesktopRegistration.h"
#include "app/ui/CVMRApp.h"
#include "res/bitmaps/ui/Bitmaps.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Numbers are formatted and parsed in the C locale whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    // The program's icon on its windows; the desktop matches them to its entry by this name.
    QIcon icon;
    for (int pixels : desktop::kIconSizes)
        icon.addPixmap(QPixmap::fromImage(res::DrawAppIcon(pixels)));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktop::kDesktopId));
    CVMRApp theApp(QApplication::arguments());
    return theApp.Run();
}

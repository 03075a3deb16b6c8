#include "app/ui/CVMRApp.h"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Numbers are formatted and parsed in the C locale whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    CVMRApp theApp(QApplication::arguments());
    return theApp.Run();
}

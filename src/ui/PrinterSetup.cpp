/*
 * Runs the page set-up dialog on one shared printer, or calls an installed handler instead.
 */
#include "ui/PrinterSetup.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <memory>

namespace ui
{

namespace
{
PrinterSetupHandler& Handler()
{
    static PrinterSetupHandler handler;
    return handler;
}

bool PlatformPrinterSetup(QWidget* owner)
{
    QPageSetupDialog dialog(&SetupPrinter(), owner);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

QPrinter& SetupPrinter()
{
    // Made on first use and kept until the program ends, so accepted settings are still there next
    // time. QPrinter needs the application object to exist first.
    static std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>();
    return *printer;
}

bool PrinterSetup(QWidget* owner)
{
    const PrinterSetupHandler& handler = Handler();
    return handler ? handler(owner) : PlatformPrinterSetup(owner);
}

PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler)
{
    PrinterSetupHandler before = std::move(Handler());
    Handler() = std::move(handler);
    return before;
}

} // namespace ui

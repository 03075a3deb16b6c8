#pragma once
// The platform's printer set-up: paper, orientation and margins of the program's one printer,
// kept for the session. It goes through a replaceable function, so that tests never wait on the
// real dialog.
#include <functional>

class QPrinter;
class QWidget;

namespace ui
{

// Whether the user accepted the set-up.
using PrinterSetupHandler = std::function<bool(QWidget* owner)>;

// Shows the printer set-up (the platform's dialog unless replaced).
bool PrinterSetup(QWidget* owner);
// Replaces how the set-up is shown (an empty handler restores the platform's dialog); returns
// the handler before.
PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler);
// The printer the set-up edits.
QPrinter& SetupPrinter();

} // namespace ui

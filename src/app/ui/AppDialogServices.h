#pragma once
// What the application dialogs need of parts of the application that live elsewhere: the path
// of the active document and the device contact of the status report. The application object
// fills them at start-up; tests fill them with their own. A member left empty means: no
// document path, no device answers.
#include <functional>
#include <string>

#include "app/DeviceStatusReport.h"

struct AppDialogServices
{
    // The path name of the active document; empty when there is no document or it has no path.
    std::function<std::string()> documentPathName;
    // Reaches a device for the about box's report (see DeviceStatusContact).
    DeviceStatusContact contactDevice;
};

// The services in use.
AppDialogServices& DialogServices();
// Replaces them; returns those before.
AppDialogServices SetDialogServices(AppDialogServices services);

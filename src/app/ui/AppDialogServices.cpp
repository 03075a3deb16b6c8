/*
 * Keeps the one set of services in a function-local static, built on first use and replaced by
 * move.
 */
#include "app/ui/AppDialogServices.h"

#include <utility>

AppDialogServices& DialogServices()
{
    static AppDialogServices services;
    return services;
}

AppDialogServices SetDialogServices(AppDialogServices services)
{
    AppDialogServices before = std::move(DialogServices());
    DialogServices() = std::move(services);
    return before;
}

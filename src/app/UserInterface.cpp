/*
 * Keeps the installed interface in an atomic pointer, published by release and read by acquire;
 * null selects the do-nothing g_nullInterface.
 */
#include "app/UserInterface.h"

#include <atomic>

namespace
{
IUserInterface g_nullInterface;
std::atomic<IUserInterface*> g_interface{nullptr};
} // namespace

IUserInterface& GetUserInterface()
{
    IUserInterface* ui = g_interface.load(std::memory_order_acquire);
    return ui ? *ui : g_nullInterface;
}

void SetUserInterface(IUserInterface* ui)
{
    g_interface.store(ui, std::memory_order_release);
}

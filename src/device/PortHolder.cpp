/*
 * Manages the lifetime and open state of a holder's port; closing keeps the object for a later
 * reopen, while deletion closes the port first and then frees port and holder.
 */
#include "device/PortHolder.h"

#include "device/SerialPort_Velmarist.h"

void DeletePortHolder(PortHolder*& holder)
{
    if (!holder)
        return;
    if (holder->port)
    {
        holder->port->Close();
        delete holder->port;
        holder->port = nullptr;
    }
    delete holder;
    holder = nullptr;
}

int ReopenHolderPort(PortHolder& holder)
{
    return holder.port && holder.port->Reopen() ? 1 : 0;
}

void CloseHolderPort(PortHolder& holder)
{
    if (holder.port)
        holder.port->Close();
}

bool HolderPortIsOpen(const PortHolder& holder)
{
    return holder.port != nullptr && holder.port->IsOpen();
}

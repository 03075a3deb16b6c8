#include "device/PortHolder.h"

// Until the serial protocol object exists a holder never carries a port.

void DeletePortHolder(PortHolder*& holder)
{
    delete holder;
    holder = nullptr;
}

int ReopenHolderPort(PortHolder& holder)
{
    return holder.port ? 1 : 0;
}

void CloseHolderPort(PortHolder&) {}

bool HolderPortIsOpen(const PortHolder& holder)
{
    return holder.port != nullptr;
}

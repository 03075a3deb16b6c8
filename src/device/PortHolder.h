#pragma once
// The live connection that a connected device record owns: its protocol object on a serial
// port and the device type it was opened for. Records keep it beside their stored bytes; the
// field in the file is written as 0.
#include <cstdint>

class SerialPort_Velmarist;

struct PortHolder
{
    SerialPort_Velmarist* port = nullptr; // owned
    std::int32_t deviceType = 0;
};

// Closes and frees the holder with its port; sets the pointer to null. Nothing for null.
void DeletePortHolder(PortHolder*& holder);
// Reopens the holder's serial port; 1 when it is open afterwards.
int ReopenHolderPort(PortHolder& holder);
// Closes the holder's serial port (the object stays).
void CloseHolderPort(PortHolder& holder);
// Whether the holder has a port object whose serial port is open.
bool HolderPortIsOpen(const PortHolder& holder);

/*
 * Sorts COM port numbers into lists by what a probe found: not openable, silent or sending.
 * ScanPortList opens a list's ports through ProbePort, waits once for all of them, reads from each
 * opened one and then moves the numbers whose result belongs to another list. The scan takes no
 * lock itself, so its caller must hold the table through TryLock until the lists have been used.
 */
#include "device/PortTable.h"

#include <string>
#include <vector>

#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "platform/Clock.h"

CPortTable::CPortTable()
{
    // All numbers start in this one list, so that each is in a single list from the outset.
    notFoundList.reserve(platform::kLastComPort);
    for (int p = platform::kFirstComPort; p <= platform::kLastComPort; ++p)
        notFoundList.push_back(static_cast<std::uint16_t>(p));
    for (SerialPort& port : m_ports)
        port.SetTimeout(SerialPort::kNoWait);
}

CPortTable::~CPortTable()
{
    for (SerialPort& port : m_ports)
        port.Close();
}

int CPortTable::TryLock()
{
    if (m_busyCount.load(std::memory_order_acquire) != 0)
        return 0;
    // A holder that passed the test a moment earlier makes this one wait here briefly.
    m_lock.lock();
    m_busyCount.fetch_add(1, std::memory_order_acq_rel);
    return 1;
}

void CPortTable::Unlock()
{
    // The count falls before the mutex is released, so a TryLock that already reads 0 may wait a
    // moment for the next statement.
    m_busyCount.fetch_sub(1, std::memory_order_acq_rel);
    m_lock.unlock();
}

int CPortTable::ProbePort(int n)
{
    if (n < platform::kFirstComPort || n > platform::kLastComPort)
        return -1;
    SerialPort& port = m_ports[static_cast<std::size_t>(n)];
    port.SetBaudRate(9600);
    port.SetDataBits(8);
    port.SetParity(0);
    port.SetStopBits(0);
    port.SetSourceMode(SerialPort::kSourcePort);
    port.SetReplayFile(nullptr);
    // The result doubles as the port's state value. An opened port stays open, and ScanPortList
    // closes it after reading.
    return port.Open("COM" + std::to_string(n));
}

int CPortTable::ScanPortList(WordArray* list)
{
    if (!list)
        return 0;
    // The limits are corrected in the members themselves; within 1 to 255 a number can index both
    // states and m_ports.
    if (scanMin == 0)
        scanMin = 1;
    if (scanMax > platform::kLastComPort)
        scanMax = platform::kLastComPort;
    const auto inRange = [this](std::uint16_t p) { return p >= scanMin && p <= scanMax; };

    bool anyOpened = false;
    for (std::uint16_t p : *list)
    {
        if (!inRange(p))
            continue;
        states[p] = static_cast<std::int16_t>(ProbePort(p));
        anyOpened = anyOpened || states[p] == kStateOpened;
    }
    // One pause serves all opened ports together, instead of one pause for each.
    if (anyOpened)
        platform::SleepMs(probeSettleMs);

    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < list->size(); ++i)
    {
        const std::uint16_t p = (*list)[i];
        if (!inRange(p))
            continue;
        if (states[p] == kStateOpened)
        {
            std::uint8_t bytes[kProbeReadBytes];
            int got = 0;
            // A failed or empty read leaves the state at opened, which puts the port among the
            // silent ones.
            if (m_ports[p].Read(bytes, kProbeReadBytes, got) && got > 0)
                states[p] = kStateSending;
            m_ports[p].Close();
        }
        switch (states[p])
        {
        case kStateNotOpened:
            if (list != &notFoundList)
            {
                notFoundList.push_back(p);
                marked.push_back(i);
            }
            break;
        case kStateOpened:
            if (list != &silentList)
            {
                silentList.push_back(p);
                marked.push_back(i);
            }
            break;
        case kStateSending:
            if (list != &sendingList)
            {
                sendingList.push_back(p);
                marked.push_back(i);
            }
            break;
        default:
            break;
        }
    }
    // Erasing from the back keeps the remaining indexes valid: with 1 and 3 marked, erasing 1
    // first would shift entry 3 to 2.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it)
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(*it));
    return 1;
}

int RemoveFirstWord(WordArray& array, std::uint16_t value)
{
    const int i = FindWord(array, value);
    if (i < 0)
        return 0;
    array.erase(array.begin() + i);
    return 1;
}

int ReopenPortHolder(PortHolder& holder)
{
    if (!IsNativeDeviceType(holder.deviceType) || !holder.port)
        return 0;
    return holder.port->Reopen() ? 1 : 0;
}

int FoldParameterKind(int kind)
{
    // For example 12 gives 5, while 9 and 18 stay as they are.
    return kind == 5 || (kind >= 10 && kind <= 17) ? 5 : kind;
}

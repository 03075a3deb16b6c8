#pragma once
// The system's knowledge of COM1 to COM255: which ports exist, which of them carry a streaming
// device and which a device of the current log has taken. The port scanner keeps it current
// from its own thread; every holder takes the table through TryLock, which gives up at once
// while another holder has it, and unlocks with Unlock.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/ArraySearch.h"
#include "device/SerialPort.h"

struct PortHolder;

class CPortTable
{
public:
    static constexpr int kPortSlots = 256;
    // Probe results.
    static constexpr std::int16_t kStateNotOpened = 0;
    static constexpr std::int16_t kStateOpened = 1;
    static constexpr std::int16_t kStateSending = 2;
    static constexpr std::int16_t kStateInvalid = -1;
    // Bytes read from an opened port to tell whether it sends.
    static constexpr int kProbeReadBytes = 20;
    static constexpr std::uint32_t kDefaultProbeSettleMs = 150;

    CPortTable();
    ~CPortTable();
    CPortTable(const CPortTable&) = delete;
    CPortTable& operator=(const CPortTable&) = delete;

    // 1 when this call now holds the table, 0 at once while another holder has it.
    int TryLock();
    // Gives up a hold that TryLock granted.
    void Unlock();
    // Holders of the table (0 or 1).
    std::int32_t BusyCount() const { return m_busyCount.load(std::memory_order_acquire); }

    // Probes the ports of one of the table's own lists within the scan range and moves each
    // to the list its result says; called with the table held. 1, 0 for no list.
    int ScanPortList(WordArray* list);
    // Opens the table's port object n for one probe: 1 opened, 0 not, -1 for n outside 1-255.
    int ProbePort(int n);

    // The lists; a port number is in at most one of them.
    WordArray notFoundList;
    WordArray silentList;
    WordArray sendingList;
    WordArray inUseList;
    std::uint16_t scanMin = 1;
    std::uint16_t scanMax = 255;
    // The last probe's result per port number (index 0 is never probed).
    std::array<std::int16_t, kPortSlots> states{};
    // Time given to a streaming device to send after the probe opened its port.
    std::uint32_t probeSettleMs = kDefaultProbeSettleMs;

private:
    std::array<SerialPort, kPortSlots> m_ports;
    std::recursive_mutex m_lock;
    std::atomic<std::int32_t> m_busyCount{0};
};

// Holds the table for one scope when TryLock (or WaitForPortTable before it) succeeded.
class CPortTableHold
{
public:
    CPortTableHold(CPortTable& table, bool held) : m_table(table), m_held(held) {}
    ~CPortTableHold()
    {
        if (m_held)
            m_table.Unlock();
    }
    CPortTableHold(const CPortTableHold&) = delete;
    CPortTableHold& operator=(const CPortTableHold&) = delete;
    bool Held() const { return m_held; }

private:
    CPortTable& m_table;
    bool m_held;
};

// Removes the first occurrence of value from the array; 1 when there was one.
int RemoveFirstWord(WordArray& array, std::uint16_t value);

// Reopens a holder's port (live, 9600 8N1, reads that do not wait) for the device types that
// have one; 1 when it is open, 0 otherwise.
int ReopenPortHolder(PortHolder& holder);

// The parameter kinds that the signal editor treats alike: the temperatures (5 and 10-17) give
// 5, every other kind itself.
int FoldParameterKind(int kind);

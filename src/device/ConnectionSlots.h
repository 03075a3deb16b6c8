#pragma once
// The window-free side of the connection dialog: the working copy of the live devices with the
// ports it took over, the per-slot change flags and counters, one poll of the slots with the
// status each slot shows, the port search, and the moves of port holders between the working
// copy and the current log. The dialog keeps its widgets; everything here works on records.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/ArraySearch.h"

class CVMRAppCore;
class CLogFileHolder;
class CFileStruct_DeviceRecord;
class CFileStruct_DeviceTemplateHeader;
class CSampleCollector;
struct PortHolder;

// A device in state 1 is polled (mode 1 with a port holder, else 4: reopen first); any other
// device loses its port holder and is not polled (mode 0). Nothing for null.
void SettleDevicePort(CFileStruct_DeviceRecord* device);
// Closes and frees the holder with its port and clears the caller's pointer; returns null, so
// that no caller goes on with the freed holder.
PortHolder* FreePortHolder(PortHolder*& holder);

// The connection log: appends text as the dialog's log shows it (no empty line where a text
// that begins with CR LF follows a log ending in a line break; beyond 6000 characters the log
// becomes "..." and its last 5000 characters).
void AppendConnectionLog(std::string& log, std::string_view text);

// How a device that collected data under one type may take another.
enum class TypeChange
{
    Same,
    Upgrade,   // allowed; the device gains the signals the new type has
    Downgrade, // allowed without changes
    Refused,
};
TypeChange ClassifyTypeChange(int oldType, int newType);
// Appends to the device the signals of kind 2, of kinds 3-7 for types 1, 2 and 4, and of kind 8
// for type 4, each one only when the device has none of that kind, with the log's lowest free
// parameter ids. The number added.
int AddParametersForType(const CLogFileHolder& log, CFileStruct_DeviceRecord& device, int newType);

// A copy of a device's fixed part without its parameters (names terminated), or null.
CFileStruct_DeviceRecord* CopyDeviceWithoutParameters(const CFileStruct_DeviceRecord& source);

// What a slot's lamp shows.
enum class SlotLamp
{
    RedSteady,
    GreenSteady,
    GreenBlinking, // bound afresh, normal period
    RedFastBlink,
};

struct SlotDescription
{
    std::string status; // for the slot's status line
    std::string log;    // for the connection log (may be empty)
    SlotLamp lamp = SlotLamp::RedSteady;
};

// Ports found by a port search, by class, in search order.
struct PortSearchResult
{
    int tested = 0;
    WordArray closed;
    WordArray openWithoutData;
    WordArray openUnknown;
    WordArray detected;
};
// The summary line block of a search, as the connection log shows it.
std::string FormatPortSearchSummary(const PortSearchResult& result);

class CConnectionSlots
{
public:
    static constexpr int kSlots = 12;
    static constexpr int kReopenAfterFailures = 18; // reopened when the count passes this
    static constexpr std::uint32_t kSearchSettleMs = 150;

    explicit CConnectionSlots(CVMRAppCore& core);
    ~CConnectionSlots() = default;
    CConnectionSlots(const CConnectionSlots&) = delete;
    CConnectionSlots& operator=(const CConnectionSlots&) = delete;

    CVMRAppCore& Core() const { return m_core; }
    CFileStruct_DeviceTemplateHeader* CurrentList() const;
    CFileStruct_DeviceTemplateHeader* WorkingList() const;
    // Working record r; null when r is out of range or there is none.
    CFileStruct_DeviceRecord* Working(int r) const;
    int WorkingCount() const;
    static bool ValidSlot(int r) { return r >= 0 && r < kSlots; }

    // Moves the first 12 live devices of the current log with their ports into the working
    // copy (see the source for the steps); 0 when a device list is missing.
    int BuildWorkingCopy();
    // A new off record of type 4 behind the working copy; the record or null.
    CFileStruct_DeviceRecord* AppendOffRecord();
    // Cuts or pads the working copy to n records (new ones off, type 4); cut records close
    // their ports. 1, 0 without a working list.
    int ResizeWorkingCopy(int n);

    // The start of one poll of slots 0..slotCount-1: the collector sized to them and begun,
    // then a random pause of up to 30 ms; 0 without a working copy.
    int BeginPoll(int slotCount, CSampleCollector& collector);
    // Settles slot r's port by its change flags and state and reads it into the collector.
    void PollSlot(int r, CSampleCollector& collector);
    // What the pass counted for slot r and its record's state and port status (bytes -1 for a
    // slot the collector did not read; frames from the samples by the type's channels); 0
    // when the slot has no working record.
    int SlotCounts(int r, const CSampleCollector& collector, int& state, int& portStatus,
                   int& bytes, int& frames);
    // What slot r shows after a pass (may reopen its port after too many failures).
    SlotDescription DescribeSlot(int r, int state, int portStatus, int bytes, int frames);

    // Moves work's port to device (port status with it; work's configuration byte -1) and
    // settles device's port.
    static void HandOverPort(CFileStruct_DeviceRecord& device, CFileStruct_DeviceRecord& work);
    // Cancel: gives every unchanged taken-over holder back to its current device (others are
    // reopened by the recording thread) and empties the working copy.
    int GiveBackPorts();
    // Empties the working copy (its ports close) and forgets the taken-over holders.
    void ClearWorkingCopy();

    // Probes the COM numbers (1-255; others skipped) on temporary records without the port
    // table, reads them once after a pause and classifies them; each line of progress goes to
    // log. 1, 0 without a working copy.
    int SearchPorts(const WordArray& ports, const std::function<void(const std::string&)>& log,
                    PortSearchResult& result);

    // Per slot state.
    std::array<PortHolder*, kSlots> takenOver{}; // compared only, never dereferenced
    std::array<float, kSlots> cylinders{};
    std::array<int, kSlots> unknownData{};
    std::array<int, kSlots> typeChanged{};
    std::array<int, kSlots> portChanged{};
    std::array<int, kSlots> onOffChanged{};
    std::array<std::uint16_t, kSlots> openFailures{};
    // Pause before a poll; tests may set their own.
    std::function<void(std::uint32_t ms)> sleep;

private:
    // Frees the port holder of working record r (forgetting it as taken over).
    void DropHolder(int r);
    // Opens the record's port through the port table (settle pause); the open result.
    int OpenSlotPort(CFileStruct_DeviceRecord& record);

    CVMRAppCore& m_core;
};

#pragma once
// Auto-detection: devices that start streaming on some COM port while the program runs are
// taken into the current log without the connection dialog. The port scanner thread keeps the
// port table's sending list current; on the UI thread the view's auto-detection timer runs one
// step that probes the sending ports, decides each answering device's type, puts it into a slot
// of the current log, has the view add plots for it and starts a recording. This object also
// starts and stops the scanner thread. The view owns one; everything here runs on its thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ArraySearch.h"

class CVMRAppCore;
class CFileStruct_DeviceRecord;

// One device placed into the current log by a detection step.
struct DetectedDevicePlacement
{
    CFileStruct_DeviceRecord* record = nullptr; // the slot of the log (not owned)
    std::uint16_t index = 0;                    // its index in the device list
};

class CAutoDetection
{
public:
    // Pause between opening the probed ports and reading them.
    static constexpr std::uint32_t kProbeWaitMs = 150;
    // The recording stopped for an assignment restarts this long after it, unless one runs.
    static constexpr std::uint32_t kRestartDelayMs = 1000;
    // Index list entry of a detected device that was not placed.
    static constexpr std::uint16_t kNotPlaced = 0xFFFF;
    // Assigned slot of a detected device whose port no disconnected slot carries.
    static constexpr int kNoSlot = 9999;
    // A connected slot whose port delivered nothing for this long is silent: a detected device
    // may take it.
    static constexpr std::uint32_t kSilentPortMs = 1000;
    // At most this many ports are probed in one step.
    static constexpr std::size_t kMaxProbedPorts = 255;

    using ProbeRecords = std::vector<std::unique_ptr<CFileStruct_DeviceRecord>>;

    explicit CAutoDetection(CVMRAppCore& app);
    CAutoDetection(const CAutoDetection&) = delete;
    CAutoDetection& operator=(const CAutoDetection&) = delete;

    // The view's auto-detection timer: while the preference AutoDetectDevices is set and
    // auto-detection is not suspended, starts the scanner when none runs or else runs one
    // detection step; otherwise stops a running scanner. The step's result, else 0.
    int OnAutoDetectionTimer();

    // Stops a running scanner (1) or starts one with its stop flag cleared (0).
    int StartStopPortScanner();
    // Asks a running scanner to end and waits for it; 1. With none running the stop flag is
    // left as it is.
    int StopPortScanner();

    // One detection step; 1 when at least one device was detected, 0 when nothing was done
    // (no log, busy port table) or nothing was found.
    int RunAutoDetection();

    // Brings the in-use list in line with the current log's live slots; the caller holds the
    // port table. 1; 0 without a current log or device list.
    int SyncPortListsWithDevices();
    // Probes the ports (each once, 1-255, at most 255) with probe records of type 4 and hands
    // back those that delivered samples, their type decided and their ports marked in use; the
    // caller holds the port table. 1; 0 for a missing list or no ports.
    int IdentifyDevicesOnPorts(const WordArray* ports, ProbeRecords* out);
    // Puts the detected devices into slots of the current log (the slot of their port, a free
    // slot, or a new one), moving their port holders there; one device index per record, or
    // kNotPlaced. 1; 0 without records or without a current log with a device list.
    int AssignDetectedDevices(ProbeRecords* records, WordArray* outIndexes);
    // Has the view give plots to the placed devices that have none shown yet (not types 3 and
    // 11-15). 1; 0 for no devices or a log without device list or visualisation header.
    int AddPlotsForDetectedDevices(const std::vector<DetectedDevicePlacement>& placed);

    // The type of a detected probe record from its samples in the collector's merged list;
    // exposed for the tests. `portsProbed` is how many ports the step probed.
    static std::int32_t DecideDeviceType(const CFileStruct_DeviceRecord& record,
                                         const std::vector<float>& egtValues,
                                         const std::vector<float>& input2Values,
                                         std::size_t portsProbed);

private:
    CVMRAppCore& m_app;
};

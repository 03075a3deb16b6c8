#pragma once
// The application's state that the Qt-free code reads: the current log and the connection
// dialog's working copy, the COM port table, the thread counts and flags, the slot of the
// device command mode object and the settings block, with the port helpers and the hand-over
// of a new current log. The application object of the user interface owns the one instance
// that AppCore() gives; tests make their own.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "app/AppSettings.h"
#include "device/PortTable.h"
#include "device/RecordingThreads.h"

class CLogFileHolder;
class CFileStruct_DeviceRecord;
class CSampleCollector;
struct PortHolder;

class CVMRAppCore
{
public:
    static constexpr int kPortTableTries = 40;
    static constexpr std::uint32_t kPortTableRetryMs = 200;
    static constexpr std::uint32_t kOpenSettleMs = 150;

    CVMRAppCore();
    ~CVMRAppCore();
    CVMRAppCore(const CVMRAppCore&) = delete;
    CVMRAppCore& operator=(const CVMRAppCore&) = delete;

    // The settings block with the preferences.
    CAppSettings settings;
    // The log that is shown and recorded into, and the copy the connection dialog edits; owned.
    CLogFileHolder* currentLog = nullptr;
    CLogFileHolder* connectionCopy = nullptr;
    // Running recording threads (0 or 1): a recording runs while this is nonzero.
    std::atomic<std::int32_t> recordingThreadCount{0};
    // Asks the recording thread to end also where the log has no run state to set.
    std::atomic<std::int32_t> recordingStopFlag{0};
    // Counts the stops that no suspended recording comes back from: a suspend guard or a
    // delayed restart armed before such a stop does not start the recording again.
    std::atomic<std::uint32_t> recordingRestartsCancelled{0};
    // Running port scanner threads (0 or 1) and the flag that asks the scanner to end.
    std::atomic<std::int32_t> scannerThreadCount{0};
    std::atomic<std::int32_t> scannerStopFlag{0};
    CPortTable portTable;
    std::string startDirectory;
    // Set by the signal editor for one signal kind, read by the device synchronisation.
    std::int32_t signalEditorFlag = 0;
    // 1 while a menu or toolbar command runs; the port scanner waits while it is set.
    std::atomic<std::int32_t> modalCommandBusy{0};
    // Range of the user-input-2 table last built.
    float input2TableMin = 0.0f;
    float input2TableMax = 300.0f;
    // Batch of device-setting operations: suppresses success messages; the collected result.
    std::int32_t batchFlag = 0;
    std::int32_t batchResult = 0;

    // Thread timings (defaults as the system runs; tests shorten them here) and the threads.
    ScannerTimings scannerTimings;
    RecordingTimings recordingTimings;
    // The collector the recording thread fills (the process-wide one unless a test sets its
    // own before starting the thread).
    CSampleCollector* recordingCollector = nullptr;
    std::thread scannerThread;
    std::thread recordingThread;

    // Tries of WaitForPortTable and the pause after each failed one.
    int portTableTries = kPortTableTries;
    std::uint32_t portTableRetryMs = kPortTableRetryMs;
    // Up to 40 tries of the port table's try-lock, 200 ms apart: 1 held (the caller unlocks),
    // 0 gave up.
    int WaitForPortTable();
    void EndBusy() { modalCommandBusy.store(0, std::memory_order_release); }

    // Moves a port into the in-use list: 1, 0 when the table was busy. With `locked` the
    // caller holds the table already.
    int MarkPortInUse(int port, int locked);
    // Moves a port back to the not-found list, from where the scanner probes it again.
    int ReleasePort(int port, int locked);
    // A new holder (owned by the caller) of a protocol port on COM<port> for a device type of
    // 1-4 or 11-15, marked in use; `status` 0 when it opened, -1 when not (the holder is given
    // all the same). None for another type or when the table was busy.
    PortHolder* OpenDevicePort(int port, int deviceType, int* status, int settle, int locked);
    // Reads the device's configuration block into its record when the record has none yet,
    // after contacting and identifying the device with a command mode object of its own;
    // 1 when the record holds one afterwards.
    int ReadDeviceConfigBlock(CFileStruct_DeviceRecord* record);

    // Drops the current log and the working copy before a new log is installed (a running
    // recording is stopped first); makes a new empty working copy. 1.
    int ResetFileState();
    // Prepares a newly installed current log for display: post-processing, the marker list,
    // the view. 1, 0 when there is nothing to prepare.
    int PrepareLoadedFile();
};

// The application's one core (made on first use).
CVMRAppCore& AppCore();

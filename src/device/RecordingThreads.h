#pragma once
// The two worker threads beside the UI thread. The port scanner keeps the COM port table
// current: it probes COM1-20 at the start of every cycle and sweeps COM21-255 in short slices.
// The recording thread polls every connected device of the current log, has the sample
// collector turn their frames into samples and appends them to the log's data header.
// Both stop cooperatively (stop flag, run state 3); a thread that misses its wait time is still
// waited for, never killed.
#include <cstdint>

class CVMRAppCore;
class CSampleCollector;
class CFileStruct_FileHeader;
class CFileStruct_DeviceTemplateHeader;
class CFileStruct_DeviceRecord;

struct ScannerTimings
{
    std::uint32_t firstProbePauseMs = 1000;
    // Two pauses after the probe of COM1-20 in every cycle.
    std::uint32_t cyclePauseMs = 1000;
    int busyWaits = 15;
    std::uint32_t busyWaitMs = 1000;
    int slicesPerCycle = 20;
    // No new port is begun in a slice once this much has passed.
    std::uint32_t sliceMs = 70;
    std::uint32_t slicePauseMs = 250;
    // A cycle in which the sweep completes lasts at least this long.
    std::uint32_t minCycleMs = 4500;
    // The stop waits this many times this long before it notes that the thread is late.
    int stopWaits = 99;
    std::uint32_t stopWaitMs = 30;
    // Sleeps are taken in steps of at most this long, so that a stop is seen quickly.
    std::uint32_t sleepStepMs = 50;
    // First port of the sweep and last port of the frequent probe.
    std::uint16_t frequentLast = 20;
};

struct RecordingTimings
{
    std::uint32_t idleSleepMs = 7;
    std::uint32_t startupPauseMs = 333;
    std::uint32_t reconnectWindowMs = 10000;
    // The first window is made to look over already.
    std::uint32_t firstWindowBackMs = 10100;
    std::uint32_t appendReserve = 16384;
    int drainPasses = 20;
    int stopWaits = 33;
    std::uint32_t stopWaitMs = 30;
};

// Run states of a recording (the device template header's field).
constexpr std::int32_t kRunStateNone = 0;
constexpr std::int32_t kRunStateRun = 1;
constexpr std::int32_t kRunStatePause = 2;
constexpr std::int32_t kRunStateShutdown = 3;

// The run state read and written atomically, as the UI and the recording thread share it.
std::int32_t LoadRunState(const CFileStruct_DeviceTemplateHeader& header);
void StoreRunState(CFileStruct_DeviceTemplateHeader& header, std::int32_t state);

// The process-wide collector of the recording thread.
CSampleCollector* DefaultRecordingCollector();

// Thread bodies (run on the thread that Start... makes); 0 at a regular end, the recording
// thread 1 when it could not start.
int PortScannerThreadProc(CVMRAppCore& app);
int RecordingThreadProc(CVMRAppCore& app);

// Starts the scanner (stop flag cleared) unless one runs; 1 started, 0 one runs already.
int StartPortScanner(CVMRAppCore& app);
// Sets the stop flag and waits for the scanner to end; 1 when it ended within its wait time,
// 0 when it was late (it is still waited for, and the status text says so).
int StopPortScanner(CVMRAppCore& app);
// Starts the recording thread at a raised priority unless one runs; 1 started, 0 not.
int StartRecordingThread(CVMRAppCore& app);
// Sets the run state to 3, waits for the thread to end and sets it back to 1; 1 in time, 0
// late (still waited for, noted in the status text). 1 also when none ran.
int StopRecordingThread(CVMRAppCore& app);

// One polling pass over the current log's devices; 0 when the run state asks to stop.
int PollLogDevices(CVMRAppCore& app, CFileStruct_FileHeader* file, int append);
int PollDevices(CVMRAppCore& app, CFileStruct_DeviceTemplateHeader* devices,
                CFileStruct_FileHeader* file, int append);
int PollDevice(CVMRAppCore& app, CFileStruct_DeviceRecord* record);
// Merges the collector's device buffers and appends the merged samples to the log; 0 when the
// log has no data header or its samples are of another type or size.
int AppendLiveSamples(CVMRAppCore& app, CFileStruct_FileHeader* file);
// Polls without appending while the devices hand over a backlog (more than one frame).
int DrainDeviceBacklogs(CVMRAppCore& app, CFileStruct_FileHeader* file);

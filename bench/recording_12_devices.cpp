// Records 12 simulated devices streaming at full rate (9600 baud each) for a fixed time and
// prints the recording thread's CPU time per second of recording and the samples appended per
// second. Goal: under 1% of one core. Baseline, measured after the recording on the same
// streams: a plain thread that reads the 12 ports without blocking and sleeps 7 ms whenever none
// delivered a byte, the least a polling recorder does. Usage: bench_recording_12_devices [seconds]
#include <fcntl.h>
#include <pthread.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/AppCore.h"
#include "device/RecordingThreads.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "sim/DeviceSimulator.h"

namespace
{

// Reads the CPU clock of another thread, which must not have been joined yet. Callers use the
// difference of two readings; -1 means the clock could not be obtained.
double ThreadCpuSeconds(std::thread& thread)
{
    clockid_t clock = 0;
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0)
        return -1.0;
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The monotonic clock does not jump when the system time is set, so differences stay valid as
// durations.
double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The plain reader: its thread's CPU seconds per second over the given time.
double PlainReaderCpuShare(const std::vector<std::string>& paths, double seconds)
{
    std::vector<int> fds;
    for (const std::string& path : paths)
    {
        // Non-blocking reads let one thread go round all the ports without waiting at a silent
        // one, and O_NOCTTY keeps a port from becoming the controlling terminal.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // A port that does not open is left out, and the baseline then covers the remaining ones.
        if (fd < 0)
            continue;
        termios tio{};
        // Raw mode hands bytes over as they arrive; in the usual line mode a terminal holds them
        // back until a line ends and may translate some of them.
        if (::tcgetattr(fd, &tio) == 0)
        {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
        fds.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::atomic<long long> bytes{0};
    std::thread reader(
        [&]
        {
            unsigned char buf[4096];
            // Relaxed order is enough, since the flag publishes no other data and join does the
            // synchronizing.
            while (!stop.load(std::memory_order_relaxed))
            {
                // Reset for each round over the ports, so the thread sleeps only after a full
                // round without a byte; a single delivering port sends it straight into the next
                // round.
                bool any = false;
                for (const int fd : fds)
                {
                    // With no data waiting the call returns -1 at once, which counts as nothing
                    // delivered, just as 0 does.
                    const ssize_t n = ::read(fd, buf, sizeof buf);
                    if (n > 0)
                    {
                        any = true;
                        bytes += n;
                    }
                }
                if (!any)
                    platform::SleepMs(7);
            }
        });
    platform::SleepMs(500); // past the backlog of the pause
    // CPU and wall time are read in the same order at both ends, so the small gap between the two
    // calls largely cancels out.
    const double cpu0 = ThreadCpuSeconds(reader);
    const double wall0 = WallSeconds();
    platform::SleepMs(static_cast<std::uint32_t>(seconds * 1000));
    const double cpu1 = ThreadCpuSeconds(reader);
    const double wall1 = WallSeconds();
    stop = true;
    reader.join();
    // The reader uses these descriptors until it ends, so they are closed only after the join.
    for (const int fd : fds)
        ::close(fd);
    // A share of one core: 0.05 s of CPU time over 10 s gives 0.005, or 0.5%.
    return (cpu1 - cpu0) / (wall1 - wall0);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    // One type per simulator; the loop below takes twelve entries, so the two have to change
    // together.
    const int types[] = {1, 2, 3, 4, 11, 12, 13, 14, 15, 2, 3, 4};
    sim::TestComPortDir();

    CVMRAppCore app;
    app.currentLog = new CLogFileHolder;
    if (!app.currentLog->CreateHeader())
        return 1;
    CFileStruct_FileHeader* file = app.currentLog->Header();
    StoreRunState(*file->DeviceTemplateHeader(), kRunStateRun);

    std::vector<std::unique_ptr<sim::DeviceSimulator>> devices;
    std::vector<std::string> links;
    for (int i = 0; i < 12; ++i)
    {
        auto device = std::make_unique<sim::DeviceSimulator>(types[i]);
        // Ports 101 to 112. The simulator and its device record get the same number and the same
        // type, which is what pairs them.
        const int com = 101 + i;
        if (!device->Attach(com))
        {
            std::fprintf(stderr, "cannot attach a simulator as COM%d\n", com);
            return 1;
        }
        sim::Measurements values;
        values.afrTenths = 120 + i;
        values.egt = 300 + i;
        values.rpmPeriod = 900 + i;
        device->SetValues(values);
        // The link is read before the move below empties the pointer, and is kept for the plain
        // reader at the end.
        links.push_back(device->LinkPath());
        // The vector keeps the simulators alive through both measurements, as the baseline reads
        // the same streams.
        devices.push_back(std::move(device));
        CFileStruct_DeviceRecord* d = app.currentLog->CreateDeviceRecord(types[i]);
        d->SetComPort(com);
        d->SetPollMode(4);
        file->DeviceTemplateHeader()->AddDevice(d);
    }

    if (!StartRecordingThread(app))
        return 1;
    // Measure from the moment the first samples arrived.
    while (file->DataHeader()->SampleCount() == 0)
        platform::SleepMs(10);
    const double cpu0 = ThreadCpuSeconds(app.recordingThread);
    const double wall0 = WallSeconds();
    // Samples that arrived before the measured span are subtracted later, so they do not raise the
    // rate.
    const std::uint32_t samples0 = file->DataHeader()->SampleCount();
    platform::SleepMs(static_cast<std::uint32_t>(seconds * 1000));
    // Taken before the recording is stopped, because the clock can be read only while the thread
    // exists and stopping should not count.
    const double cpu1 = ThreadCpuSeconds(app.recordingThread);
    const double wall1 = WallSeconds();
    const std::uint32_t samples1 = file->DataHeader()->SampleCount();
    StopRecordingThread(app);
    // The recorder's ports are closed before the plain reader opens the same links; two readers on
    // one port would each get only part of the bytes.
    app.currentLog->Header()->DeviceTemplateHeader()->CloseDevicePorts();
    const double plain = PlainReaderCpuShare(links, seconds);

    const double wall = wall1 - wall0;
    // For example, 0.03 s of CPU time over 10 s gives 0.003, printed as 3.000 ms per second and
    // 0.300%.
    const double cpuPerSecond = (cpu1 - cpu0) / wall;
    std::printf("devices: 12, recorded: %.2f s\n", wall);
    std::printf("recording thread CPU: %.3f ms per second of recording (%.3f%% of one core)\n",
                cpuPerSecond * 1000.0, cpuPerSecond * 100.0);
    // The factor prints as 0.00 when the baseline is not above zero, which avoids a division by
    // zero.
    std::printf("baseline, a plain non-blocking reader of the 12 ports: %.3f ms per second "
                "(%.3f%% of one core); the recording thread takes %.2fx that\n",
                plain * 1000.0, plain * 100.0, plain > 0 ? cpuPerSecond / plain : 0.0);
    // The rate covers the measured span alone, while the total includes the samples from before
    // it.
    std::printf("samples appended: %.0f per second (%u in total)\n", (samples1 - samples0) / wall,
                samples1);
    std::printf("goal: under 1%% of one core: %s\n", cpuPerSecond < 0.01 ? "met" : "missed");
    return 0;
}

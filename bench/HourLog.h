#pragma once
// The log that the open, save and export benchmarks work on: one hour from twelve meters of
// type 4 (seven channels each) at the wire's frame rate, about 21 million samples, built with
// the project's own log holder and written by its own writer into a temporary folder, which
// the benchmark removes again.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "logdata/Catalogue.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"

namespace bench
{

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Copies the bytes of one open file into another with plain reads and writes of 1 MB, as a
// copy program does; false when a read or write fails.
inline bool CopyBytes(int in, int out)
{
    std::vector<char> buf(1 << 20);
    ssize_t n;
    while ((n = ::read(in, buf.data(), buf.size())) > 0)
        if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n)
            return false;
    return n == 0;
}

inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// A temporary folder, removed with everything in it when the object goes.
class TempFolder
{
public:
    TempFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vmr-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data()))
        {
            std::perror("mkdtemp");
            std::exit(1);
        }
        m_path = name.data();
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

constexpr int kHourDevices = 12;
constexpr int kHourChannels = 7;
constexpr double kHourMs = 3600.0 * 1000.0;

// Fills holder with the twelve devices, the default screens and an hour of merged samples, as
// a recording would have appended them.
inline bool BuildHourLog(CLogFileHolder& holder, double durationMs = kHourMs)
{
    if (!holder.CreateHeader())
        return false;
    CFileStruct_FileHeader* file = holder.Header();
    std::uint16_t ids[kHourDevices][kHourChannels];
    for (int d = 0; d < kHourDevices; ++d)
    {
        CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(4);
        if (!device)
            return false;
        device->SetComPort(101 + d);
        for (int k = 0; k < kHourChannels; ++k)
            ids[d][k] = device->GetParameter(k)->ParameterId();
        CFileStruct_DeviceRecord* added = device;
        if (!file->DeviceTemplateHeader()->AddDevice(added))
            return false;
    }
    if (!holder.CreateDefaultScreens(1))
        return false;

    CFileStruct_DataHeader* data = file->DataHeader();
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    PackedDateTime start;
    start.year = 2026;
    start.month = 6;
    start.day = 14;
    start.hour = 10;
    data->SetRecordingTime(start);

    // Each device sends a frame about every 14.3 ms; the devices drift against each other.
    double next[kHourDevices];
    double period[kHourDevices];
    float value[kHourDevices][kHourChannels];
    // Realistic ranges: AFR, RPM, MAP, EGT, TPS, user inputs 1 and 2.
    const float lo[kHourChannels] = {10.0f, 800.0f, -10.0f, 200.0f, 0.0f, 0.0f, 0.0f};
    const float hi[kHourChannels] = {18.0f, 7000.0f, 25.0f, 950.0f, 100.0f, 5.0f, 5.0f};
    for (int d = 0; d < kHourDevices; ++d)
    {
        next[d] = 1.0 + d * 1.3;
        period[d] = 14.2 + 0.02 * d;
        for (int k = 0; k < kHourChannels; ++k)
            value[d][k] = (lo[k] + hi[k]) / 2;
    }
    std::uint32_t seed = 12345;
    constexpr std::uint32_t kBatchFrames = 24; // about what one recording pass merges
    std::vector<std::uint8_t> batch(kBatchFrames * kHourChannels * SingleValueRecord::kSize);
    for (;;)
    {
        std::uint32_t n = 0;
        for (std::uint32_t f = 0; f < kBatchFrames; ++f)
        {
            int d = 0;
            for (int i = 1; i < kHourDevices; ++i)
                if (next[i] < next[d])
                    d = i;
            if (next[d] >= durationMs)
                break;
            const auto time = static_cast<std::uint32_t>(next[d]);
            for (int k = 0; k < kHourChannels; ++k)
            {
                seed = seed * 1664525u + 1013904223u;
                const float step = (hi[k] - lo[k]) / 200.0f;
                float& v = value[d][k];
                v = std::clamp(v + step * (static_cast<float>(static_cast<int>(seed >> 24) - 128) /
                                           128.0f),
                               lo[k], hi[k]);
                SingleValueRecord r;
                r.time = time + static_cast<std::uint32_t>(k);
                r.parameterId = ids[d][k];
                r.value = v;
                r.ToBytes(batch.data() + static_cast<std::size_t>(n) * SingleValueRecord::kSize);
                ++n;
            }
            next[d] += period[d];
        }
        if (n == 0)
            break;
        if (!data->AppendSamples(batch.data(), n, 16384))
            return false;
    }
    return true;
}

// Builds the hour log and writes it to path with the project's writer; the file's size.
inline std::uint64_t WriteHourLog(const std::string& path, double durationMs = kHourMs)
{
    std::uint64_t size = 0;
    {
        CLogFileHolder holder;
        if (!BuildHourLog(holder, durationMs) || !WriteLogFile(*holder.Header(), path))
        {
            std::fprintf(stderr, "cannot build or write the log %s\n", path.c_str());
            std::exit(1);
        }
        std::printf("log: %u samples from %d meters, %.1f MB\n",
                    holder.Header()->DataHeader()->SampleCount(), kHourDevices,
                    static_cast<double>(std::filesystem::file_size(path)) / 1e6);
        size = std::filesystem::file_size(path);
    }
    return size;
}

// The bytes of a file read into one block that nothing touched before (as a reader that
// allocates and reads would); the seconds taken, from opening the file to the last byte.
struct FileBytes
{
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

inline double ReadFileBytes(const std::string& path, FileBytes& out)
{
    const auto t0 = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::exit(1);
    out.size = static_cast<std::size_t>(std::filesystem::file_size(path));
    out.data.reset(new std::uint8_t[out.size]);
    std::size_t done = 0;
    while (done < out.size)
    {
        const ssize_t n = ::read(fd, out.data.get() + done, out.size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return Seconds(t0, Clock::now());
}

// Memory figures of this process from /proc, in bytes.
inline std::uint64_t ProcStatusBytes(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    std::uint64_t kb = 0;
    const std::size_t n = std::char_traits<char>::length(field);
    while (std::fgets(line, sizeof line, f))
        if (std::char_traits<char>::compare(line, field, n) == 0 && line[n] == ':')
            kb = std::strtoull(line + n + 1, nullptr, 10);
    std::fclose(f);
    return kb * 1024;
}

// Starts a new peak: the high-water mark of the resident set becomes what is resident now.
inline void ResetPeakMemory()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace bench

// Writes and reads a log of 20 million samples through a file in the page cache and compares
// the rates with a plain read/write copy of the same bytes. Prints figures; not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "logdata/FileStructHeaders.h"

#include "HourLog.h"

namespace
{
using bench::Clock;
using bench::Seconds;

// Fills the given log in place with one device of six parameters and the requested number of
// records, so that main can write the same content several times without building it again.
void BuildLog(CFileStruct_FileHeader& log, std::uint32_t samples)
{
    auto* device = new CFileStruct_DeviceRecord;
    device->SetShortName(u"Rq-8");
    device->SetTypeCode(3);
    for (std::uint16_t id = 1; id <= 6; ++id)
    {
        auto* p = new CFileStruct_ParameterRecord;
        p->SetParameterId(id);
        // Kinds run one ahead of the ids: parameter 1 gets kind 2 and parameter 6 gets kind 7.
        p->SetKind(id + 1);
        device->AddParameter(p);
    }
    // The device is added by pointer once its parameters are attached, and is not deleted here.
    log.DeviceTemplateHeader()->AddDevice(device);
    CFileStruct_DataHeader* data = log.DataHeader();
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    // Appended in recording-sized batches with the recording reserve.
    constexpr std::uint32_t kBatch = 600;
    std::vector<std::uint8_t> batch(kBatch * SingleValueRecord::kSize);
    for (std::uint32_t done = 0; done < samples; done += kBatch)
    {
        // The last batch may be short: 20,000,000 samples make 33,333 full batches and one of 200.
        const std::uint32_t n = samples - done < kBatch ? samples - done : kBatch;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            SingleValueRecord r;
            // done + i is the index in the whole log, so time rises by 2 per record across batch
            // borders; the last of 20,000,000 records gets 39,999,998.
            r.time = (done + i) * 2;
            // Ids cycle from 1 to 6 to match the parameters added above: record 5 gets id 6 and
            // record 6 gets id 1 again.
            r.parameterId = static_cast<std::uint16_t>(1 + (done + i) % 6);
            r.value = static_cast<float>(i) * 0.25f;
            r.ToBytes(batch.data() + static_cast<std::size_t>(i) * SingleValueRecord::kSize);
        }
        // Only n records are passed, because after a short batch the rest of the buffer still
        // holds records of the batch before.
        data->AppendSamples(batch.data(), n, 16384);
    }
}

// Times opening, copying and closing together. Nothing is flushed to the disk, so the figure can
// be that of the page cache alone.
double PlainCopy(const std::string& from, const std::string& to)
{
    const auto t0 = Clock::now();
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || !bench::CopyBytes(in, out))
        std::exit(1);
    ::close(in);
    ::close(out);
    return Seconds(t0, Clock::now());
}

// Returns the shortest of the runs, which is the one least disturbed by other load. The argument
// travels as a void pointer so that lambdas without captures can be passed as plain functions.
double Best(int runs, double (*f)(void*), void* arg)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
    {
        const double s = f(arg);
        if (s < best)
            best = s;
    }
    return best;
}

// What the timed lambdas share through their void pointer; source points to the log that main owns
// and must be set before write or safeSave runs.
struct Paths
{
    std::string log;
    std::string copy;
    CFileStruct_FileHeader* source;
};
} // namespace

int main(int argc, char** argv)
{
    const std::uint32_t samples =
        argc > 1 ? static_cast<std::uint32_t>(std::atol(argv[1])) : 20000000u;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/vmr-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the
    // terminator has to be added because the string's range leaves it out.
    std::vector<char> dirName(base.begin(), base.end());
    dirName.push_back('\0');
    if (!::mkdtemp(dirName.data()))
        return 1;
    const std::string dir = dirName.data();
    Paths paths{dir + "/log.vmr", dir + "/copy.vmr", nullptr};

    CFileStruct_FileHeader log;
    const auto b0 = Clock::now();
    BuildLog(log, samples);
    std::printf("built %u samples in %.3f s\n", log.DataHeader()->SampleCount(),
                Seconds(b0, Clock::now()));
    paths.source = &log;

    auto write = [](void* a) -> double
    {
        auto* p = static_cast<Paths*>(a);
        const auto t0 = Clock::now();
        CFileStructStream s;
        if (s.Open(p->log.c_str(), platform::File::kOpenCreateReadWrite) != 0 ||
            !p->source->WriteLog(&s))
            std::exit(1);
        s.Close();
        return Seconds(t0, Clock::now());
    };
    // The target log is constructed before the clock starts and destroyed after the result is
    // computed, so neither counts as reading time.
    auto read = [](void* a) -> double
    {
        auto* p = static_cast<Paths*>(a);
        CFileStruct_FileHeader back;
        const auto t0 = Clock::now();
        if (!ReadLogFile(back, p->log))
            std::exit(1);
        return Seconds(t0, Clock::now());
    };
    auto copy = [](void* a) -> double
    {
        auto* p = static_cast<Paths*>(a);
        return PlainCopy(p->log, p->copy);
    };
    // Saves over the path that PlainCopy wrote, so after the copy runs it replaces an existing
    // file.
    auto safeSave = [](void* a) -> double
    {
        auto* p = static_cast<Paths*>(a);
        const auto t0 = Clock::now();
        if (!WriteLogFile(*p->source, p->copy))
            std::exit(1);
        return Seconds(t0, Clock::now());
    };

    // This untimed run also creates the file that read and copy open, so it has to come first.
    write(&paths); // warm the page cache
    const double mb = static_cast<double>(log.TotalSize()) / 1e6;
    const double tw = Best(3, write, &paths);
    const double tr = Best(3, read, &paths);
    const double tc = Best(3, copy, &paths);
    const double ts = Best(1, safeSave, &paths);
    std::printf("log size          %.1f MB\n", mb);
    std::printf("plain copy        %8.1f MB/s\n", mb / tc);
    // The factor compares times, so above 1 means slower than the copy: 0.3 s against 0.2 s prints
    // 1.50x.
    std::printf("write log         %8.1f MB/s  (%.2fx the copy time)\n", mb / tw, tw / tc);
    std::printf("read log          %8.1f MB/s  (%.2fx the copy time)\n", mb / tr, tr / tc);
    std::printf("safe save (fsync) %8.1f MB/s  (%.2fx the copy time)\n", mb / ts, ts / tc);
    ::unlink(paths.log.c_str());
    ::unlink(paths.copy.c_str());
    ::rmdir(dir.c_str());
    return 0;
}

// The SD-card and older device log importers against files on disk: the replayed frames become
// samples of a new type-4 device with fixed time steps per frame kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "logdata/FileStructHeaders.h"
#include "logdata/ImportDeviceLog.h"
#include "logdata/LogFileHolder.h"
#include "platform/File.h"
#include "support/TempDir.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

// A frame as the device sends it: sync, AFR x 10, EGT, RPM period, MAP, TPS, input 1, a spare
// byte; 14-byte frames add the configuration bits, 17-byte ones user input 2.
Bytes Frame(int length, std::uint8_t afr, std::uint8_t tps)
{
    // The zero fill supplies the first sync byte and leaves the RPM period and the spare byte at
    // 0. Two-byte values are stored low byte first: 0x5E, 0x01 is 0x015E, or 350.
    Bytes f(static_cast<std::size_t>(length), 0);
    f[1] = 0x01;
    f[2] = 0x02;
    f[3] = afr;
    f[4] = 0x5E; // EGT 350
    f[5] = 0x01;
    f[8] = 0x0A; // MAP 1.0
    f[10] = tps;
    f[11] = 51; // 1 V
    // A 13-byte frame ends at index 12, so writing the configuration byte there would run past the
    // vector.
    if (length >= 14)
        f[13] = 0x01;
    return f;
}

// AFR runs through 100 to 199 and TPS through 0 to 100, so neighbouring frames differ: frame 150
// carries AFR byte 150 and TPS 49. No frame contains the sync bytes 00 01 02 anywhere but at its
// start, which keeps the expected frame count exact.
Bytes Stream(int length, int frames)
{
    Bytes out;
    for (int i = 0; i < frames; ++i)
    {
        const Bytes f = Frame(length, static_cast<std::uint8_t>(100 + i % 100),
                              static_cast<std::uint8_t>(i % 101));
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// Older log records: frame bytes 0-12 at 0-12, the configuration byte at 30.
Bytes Records(int records)
{
    Bytes out;
    for (int i = 0; i < records; ++i)
    {
        const Bytes f = Frame(14, static_cast<std::uint8_t>(120 + i), 7);
        // The filler 0xEE differs from the frame bytes, so a value taken from a wrong offset of
        // the 32-byte record shows up in the samples.
        Bytes r(32, 0xEE);
        std::copy(f.begin(), f.begin() + 13, r.begin());
        r[30] = f[13];
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Holds the log and the importer's result for one run. The accessors go through log.Header(), so
// CreateHeader must have succeeded before they are called.
struct Imported
{
    CLogFileHolder log;
    // Neither 0 nor 1, so a run that stopped before the importer was called cannot pass for a
    // refusal or a success.
    int result = -1;

    CFileStruct_DeviceTemplateHeader* Devices() const
    {
        return log.Header()->DeviceTemplateHeader();
    }
    std::vector<SingleValueRecord> Samples() const
    {
        std::vector<SingleValueRecord> out;
        CFileStruct_DataHeader* data = log.Header()->DataHeader();
        for (std::uint32_t i = 0; i < data->SampleCount(); ++i)
        {
            SingleValueRecord r;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // does not compile in a function that returns one.
            EXPECT_EQ(data->GetSampleRecord(i, &r), 1);
            out.push_back(r);
        }
        return out;
    }
    std::uint16_t IdOfKind(std::int32_t kind) const
    {
        // Stands for "not found" as long as the lookup writes nothing. The method needs at least
        // one device, since it uses device 0 unchecked.
        std::uint16_t id = 0xFFFF;
        Devices()->GetDevice(0)->FindParameterByKind(&id, kind, nullptr);
        return id;
    }
};

enum class Via
{
    Stream,
    OldLog
};

void ImportFile(Imported& im, const Bytes& bytes, Via via)
{
    TempDir dir;
    const std::string path = dir.File(via == Via::Stream ? "card.sdl" : "old.rqo");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // data() of an empty vector may be null, so fwrite is skipped and the file stays empty.
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes; the importer opens the path anew and would otherwise
    // miss them.
    std::fclose(f);
    ASSERT_EQ(im.log.CreateHeader(), 1);
    // Declared after dir, so it is destroyed, and the file closed, before the temporary directory
    // goes.
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::File::kOpenReadOnly));
    // The two importers take the log and the file in opposite order.
    im.result = via == Via::Stream ? ImportDeviceStreamLog(&file, &im.log, kImportKindDeviceStream)
                                   : ImportOldDeviceLog(&im.log, &file);
}

// Times of n samples in steps of `step` from 0, truncated.
std::vector<std::uint32_t> SteppedTimes(std::size_t n, float step)
{
    std::vector<std::uint32_t> out;
    // The sum keeps its fraction and only the stored copy is truncated. Adding up truncated times
    // instead would drift away from the importer's times with every sample.
    double t = 0.0;
    for (std::size_t i = 0; i < n; ++i, t += step)
        out.push_back(static_cast<std::uint32_t>(t));
    return out;
}

} // namespace

TEST(ImportDeviceStreamLog, LongFramesTakeTheirTimeSteps)
{
    Imported im;
    ImportFile(im, Stream(17, 4), Via::Stream);
    ASSERT_EQ(im.result, 1);
    ASSERT_EQ(im.Devices()->DeviceCount(), 1u);
    CFileStruct_DeviceRecord* d = im.Devices()->GetDevice(0);
    EXPECT_EQ(d->TypeCode(), 4);
    EXPECT_EQ(d->ComPort(), 1);
    EXPECT_EQ(d->GetPortHolder(), nullptr);

    // The last frame has no sync behind it and stays unread: three frames of seven samples.
    const auto s = im.Samples();
    ASSERT_EQ(s.size(), 21u);
    // Written out by hand as a check on SteppedTimes as well. The uneven gaps of 2 and 3 come from
    // truncating multiples of a step between 17/6 and 20/7, about 2.83 to 2.86: the seventh value
    // is 17 and the eighth still 19.
    const std::uint32_t first[] = {0, 2, 5, 8, 11, 14, 17, 19, 22};
    for (std::size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(s[i].time, first[i]) << i;
    const auto times = SteppedTimes(s.size(), kReplayStepLongMs);
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(s[i].time, times[i]) << i;

    const std::uint16_t afr = im.IdOfKind(2);
    const std::uint16_t tps = im.IdOfKind(6);
    // AFR has to be the first of the seven samples of a frame, while TPS may stand anywhere among
    // them. Frame 2 must give AFR 10.2 and TPS 2.
    for (int f = 0; f < 3; ++f)
    {
        const auto& a = s[static_cast<std::size_t>(f) * 7];
        EXPECT_EQ(a.parameterId, afr);
        EXPECT_FLOAT_EQ(a.value, static_cast<float>((100 + f) / 10.0));
        bool sawTps = false;
        for (int c = 0; c < 7; ++c)
        {
            const auto& r = s[static_cast<std::size_t>(f) * 7 + static_cast<std::size_t>(c)];
            if (r.parameterId == tps)
            {
                EXPECT_FLOAT_EQ(r.value, static_cast<float>(f));
                sawTps = true;
            }
        }
        EXPECT_TRUE(sawTps);
    }
}

TEST(ImportDeviceStreamLog, FrameKindsAndBrokenStreams)
{
    // Holds 00 01 07, which breaks off before the third sync byte, and then a full 00 01 02 only
    // five bytes ahead of the first real frame. Neither may produce samples or cost a real frame.
    Bytes noisy = {0x05, 0x00, 0x01, 0x07, 0x00, 0x01, 0x02, 0x33, 0x44}; // with a false start
    const Bytes frames = Stream(13, 6);
    noisy.insert(noisy.end(), frames.begin(), frames.end());
    Bytes random(3000);
    // A fixed seed gives the same 3000 bytes in each run, and unsigned arithmetic wraps without
    // undefined behaviour.
    unsigned seed = 12345;
    for (auto& b : random)
    {
        seed = seed * 1103515245u + 12345u;
        // The remainder is 0 to 249, so the bytes lie between 3 and 252 and no sync byte can
        // occur.
        b = static_cast<std::uint8_t>((seed >> 16) % 250 + 3); // never 00 01 02
    }
    struct Case
    {
        const char* what;
        Bytes bytes;
        std::size_t samples;
        float step;
    };
    // Expected samples are the frames less the unread last one, times the channels: 6 for 13 and
    // 14 bytes, 7 for 17. The noisy stream has 6 frames, hence 5 * 6 = 30. A file without a usable
    // frame still counts as imported.
    const Case cases[] = {
        {"13-byte frames", Stream(13, 5), 4 * 6, kReplayStepShortMs},
        {"14-byte frames", Stream(14, 5), 4 * 6, kReplayStepMediumMs},
        {"noise before the frames", noisy, 5 * 6, kReplayStepShortMs},
        {"empty file", {}, 0, 0.0f},
        {"no sync anywhere", random, 0, 0.0f},
        {"a single frame", Stream(17, 1), 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Imported im;
        ImportFile(im, c.bytes, Via::Stream);
        ASSERT_EQ(im.result, 1);
        // The device is there even when the file gave no samples.
        ASSERT_EQ(im.Devices()->DeviceCount(), 1u);
        EXPECT_EQ(im.Devices()->GetDevice(0)->GetPortHolder(), nullptr);
        const auto s = im.Samples();
        ASSERT_EQ(s.size(), c.samples);
        const auto times = SteppedTimes(s.size(), c.step);
        for (std::size_t i = 0; i < s.size(); ++i)
            EXPECT_EQ(s[i].time, times[i]) << i;
        if (!s.empty())
        {
            EXPECT_EQ(s[0].parameterId, im.IdOfKind(2));
        }
    }
}

TEST(ImportDeviceStreamLog, LongStreamOverManyReads)
{
    // More frames than one read of the port takes, and more than fit the buffer at once.
    constexpr int kFrames = 3000;
    Imported im;
    // 3000 frames of 17 bytes are 51000 bytes, and the 2999 that are read give 20993 samples.
    ImportFile(im, Stream(17, kFrames), Via::Stream);
    ASSERT_EQ(im.result, 1);
    const auto s = im.Samples();
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kFrames - 1) * 7);
    const std::uint16_t afr = im.IdOfKind(2);
    for (std::size_t i = 1; i < s.size(); ++i)
        ASSERT_LE(s[i - 1].time, s[i].time) << i;
    // Because the AFR value changes from frame to frame, a frame lost or read twice at a buffer
    // boundary shifts the values behind it and fails here.
    for (int f = 0; f < kFrames - 1; ++f)
    {
        const auto& a = s[static_cast<std::size_t>(f) * 7];
        ASSERT_EQ(a.parameterId, afr) << f;
        ASSERT_FLOAT_EQ(a.value, static_cast<float>((100 + f % 100) / 10.0)) << f;
    }
    // Computed as one product instead of a running sum; the tolerance of 1 covers the truncation
    // of the stored time.
    const double last = static_cast<double>(s.size() - 1) * kReplayStepLongMs;
    EXPECT_NEAR(static_cast<double>(s.back().time), last, 1.0);
}

TEST(ImportDeviceStreamLog, RefusesWhatItCannotImport)
{
    TempDir dir;
    const std::string path = dir.File("card.sdl");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    platform::File file;
    // The file is empty, which the stream importer otherwise accepts with result 1, so each 0
    // below is due to the arguments.
    ASSERT_TRUE(file.Open(path, platform::File::kOpenReadOnly));
    CLogFileHolder log;
    EXPECT_EQ(ImportDeviceStreamLog(&file, &log, kImportKindDeviceStream), 0); // no header
    ASSERT_EQ(log.CreateHeader(), 1);
    EXPECT_EQ(ImportDeviceStreamLog(&file, &log, 1), 0); // not a device log kind
    EXPECT_EQ(ImportDeviceStreamLog(nullptr, &log, kImportKindDeviceStream), 0);
    // A refused call must not leave a device behind.
    EXPECT_EQ(log.Header()->DeviceTemplateHeader()->DeviceCount(), 0u);
}

TEST(ImportOldDeviceLog, StartsAtTheRecordsWithOrWithoutHeader)
{
    Bytes withHeader(80, 'H');
    const Bytes records = Records(5);
    withHeader.insert(withHeader.end(), records.begin(), records.end());
    Bytes shortHeaderOnly(70, 'H');
    Bytes fifty = Records(5);
    fifty.resize(50);
    struct Case
    {
        const char* what;
        Bytes bytes;
        int result;
        std::size_t samples;
    };
    // Five records give four times six samples, with or without the 80 bytes in front. Too small a
    // file is refused: 50 bytes fail although they begin with a complete record, while 70 bytes
    // without any record pass and give no samples.
    const Case cases[] = {
        {"records from byte 0", Records(5), 1, 4 * 6},
        {"records behind a header", withHeader, 1, 4 * 6},
        {"header-sized file without records", shortHeaderOnly, 1, 0},
        {"50 bytes", fifty, 0, 0},
        {"empty", {}, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Imported im;
        ImportFile(im, c.bytes, Via::OldLog);
        ASSERT_EQ(im.result, c.result);
        // The rest of the loop looks up device 0, which a refused import does not have.
        if (c.result != 1)
        {
            EXPECT_EQ(im.Devices()->DeviceCount(), 0u);
            continue;
        }
        const auto s = im.Samples();
        ASSERT_EQ(s.size(), c.samples);
        const auto times = SteppedTimes(s.size(), kReplayStepMediumMs);
        const std::uint16_t afr = im.IdOfKind(2);
        for (std::size_t i = 0; i < s.size(); ++i)
        {
            EXPECT_EQ(s[i].time, times[i]) << i;
            // Six samples belong to a record and AFR comes first, so i / 6 is the record number:
            // sample 18 is the AFR of record 3, 123 / 10 = 12.3.
            if (i % 6 == 0)
            {
                EXPECT_EQ(s[i].parameterId, afr);
                EXPECT_FLOAT_EQ(s[i].value, static_cast<float>((120 + i / 6) / 10.0));
            }
        }
    }
}

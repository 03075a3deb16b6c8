/*
 * Checks how a raw byte stream is cut into realtime frames and how a frame becomes numbers.
 * Hand-written frames of 17, 14 and 13 bytes are joined, cut short or mixed with junk and go
 * straight to the sync and classification functions or through a ReplayPort into ReadFrames. The
 * reader tests rest on one rule: a frame counts when a sync stands where its successor should
 * start, so the last frame of a stream stays buffered. The AFR byte at index 3 tags the frames and
 * shows their order. The decoder tests work on single records and format bytes.
 */
#include "device/RealtimeFrame.h"
#include "device/SerialPort_Velmarist.h"
#include "platform/SerialPortReplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Frames written out byte by byte as the devices send them.
Bytes Frame17(std::uint8_t afr, std::uint8_t config = 0x01)
{
    // The sync 00 01 02 comes first, then the AFR in tenths. Two-byte values have their low byte
    // first: 34 03 is 0x0334, or 820, and E8 03 is a period of 1000. The configuration byte stands
    // at 13, and 14 to 16 hold the second user input, which the shorter kinds lack.
    return {0x00, 0x01, 0x02, afr,  0x34,   0x03, 0xE8, 0x03, 0x23,
            0x01, 0xC8, 0x33, 0x99, config, 0x39, 0x85, 0x22};
}
Bytes Frame14(std::uint8_t afr, std::uint8_t config = 0x02)
{
    // The 0x80 at index 9 is the sign of the pressure, so this frame reads -3.5 where the 17-byte
    // one reads 29.1. The configuration byte at 13 is the last one.
    return {0x00, 0x01, 0x02, afr, 0x10, 0x00, 0x2C, 0x0A, 0x23, 0x80, 0x10, 0xFF, 0x00, config};
}
Bytes Frame13(std::uint8_t afr)
{
    // This kind ends before index 13 and has no configuration byte. Its period at 6 and 7 is 0,
    // which must decode to 0 RPM and not to a division by zero.
    return {0x00, 0x01, 0x02, afr, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00};
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Prefix(const Bytes& b, std::size_t n)
{
    // n must be at most b.size(), since the range is built from iterators without a check.
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes Suffix(const Bytes& b, std::size_t from)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.end());
}

void ExpectClose(float actual, double expected, const char* what)
{
    // The tolerance is one millionth of the expected value, because a float holds only about seven
    // digits: 2304006 may be off by about 2.3. The floor of 1e-9 keeps an expected 0 from asking
    // for a tolerance of 0.
    const double tolerance = std::max(std::fabs(expected) * 1e-6, 1e-9);
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

// A protocol port that reads its bytes from memory in pieces.
struct ReplayPort
{
    // Declared before the port that gets its address, so it is destroyed after the port.
    platform::MemoryReplaySource source;
    SerialPort_Velmarist port;
    // Read passes 64 as its default limit, which is the size of this array; a larger max would let
    // the port write past its end.
    RealtimeFrame frames[64];
    int count = 0;
    int kind = -1;

    explicit ReplayPort(Bytes bytes, std::size_t piece = 0) : source(std::move(bytes), piece)
    {
        // A port has no receive buffer until this call, and ReadFrames gives 0 without one, so it
        // must come before the first Read.
        port.ResetReceiveBuffer();
        port.SetReplayFile(&source);
        port.SetSourceMode(SerialPort::kSourceRawFile);
    }
    int Read(int max = 64) { return port.ReadFrames(max, count, kind, frames); }
};

TEST(FrameSync, FindsTheFirstSync)
{
    struct Case
    {
        Bytes bytes;
        int offset;
    };
    // A broken start must not hide the real sync behind it: in 00 01 00 01 02 the search has to
    // take the second 00 as a new beginning and answer 2. A sync cut off by the end of the data is
    // no match.
    const Case cases[] = {
        {{}, -1},
        {{0x00, 0x01}, -1},
        {{0x00, 0x01, 0x02}, 0},
        {{0x05, 0x00, 0x01, 0x02}, 1},
        {{0x00, 0x01, 0x00, 0x01, 0x02}, 2},
        {{0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x02, 0x09}, 4},
        {{0x02, 0x01, 0x00, 0x01, 0x02}, 2},
        {{0x01, 0x02, 0x00, 0x00, 0x01}, -1},
    };
    // For the empty case data() may be null, so the length has to decide before a byte is read.
    for (const Case& c : cases)
        EXPECT_EQ(FindFrameSync(static_cast<int>(c.bytes.size()), c.bytes.data()), c.offset);
}

TEST(FrameSync, ClassifiesByTheSuccessorsSync)
{
    struct Case
    {
        Bytes bytes;
        int result;
        int kind;
    };
    // Seven bytes bring even the 13-byte frame to the 20 that classification needs. 20 is the
    // longest frame, 17, plus the 3 sync bytes of its successor.
    const Bytes next = {0x00, 0x01, 0x02, 0x77, 0x77, 0x77, 0x77};
    const Case cases[] = {
        {Join({Frame17(100), next}), 1, kFrameKindLong},
        {Join({Frame14(100), next}), 1, kFrameKindMedium},
        {Join({Frame13(100), next}), 1, kFrameKindShort},
        // 19 bytes are too few even with the successor's sync in them.
        {Prefix(Join({Frame14(100), next}), 19), 0, -1},
        // Not at a sync.
        {Join({Bytes{0x09}, Frame13(100), next}), 0, -1},
        // No sync where a successor could start.
        {Join({Frame17(100), Bytes{0x01, 0x01, 0x01}}), 0, -1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        int kind = -1;
        EXPECT_EQ(ClassifyFrame(static_cast<int>(c.bytes.size()), c.bytes.data(), kind), c.result)
            << i;
        // The kind is compared only for a recognised frame.
        if (c.result)
        {
            EXPECT_EQ(kind, c.kind) << i;
        }
    }
    // A 17-byte frame that holds a false sync at 13 is still taken as 17 bytes long.
    Bytes tricky = Frame17(100);
    // The sync at 13 would also fit a 13-byte frame, so this pins the order of the checks: the
    // successor at 17 wins. With the shorter length first, the frame would be cut and its last
    // four bytes lost.
    tricky[13] = 0x00;
    tricky[14] = 0x01;
    tricky[15] = 0x02;
    tricky = Join({tricky, next});
    int kind = -1;
    ASSERT_EQ(ClassifyFrame(static_cast<int>(tricky.size()), tricky.data(), kind), 1);
    EXPECT_EQ(kind, kFrameKindLong);
}

TEST(FrameReader, WaitsForTwentyBytes)
{
    // 17 bytes plus 2 make 19, one short of what classification needs. Waiting is no error: the
    // read gives 1 with no frames, and the bytes stay in the buffer.
    Bytes nineteen = Join({Frame17(1), Bytes{0x00, 0x01}});
    ReplayPort p(nineteen);
    EXPECT_EQ(p.Read(), 1);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.port.Fill(), 19);
    EXPECT_EQ(p.port.BytesConsumed(), 19);
}

TEST(FrameReader, KeepsOnlyTheLastThreeBytesWithoutSync)
{
    Bytes junk(40);
    for (std::size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<std::uint8_t>(0x40 + i);
    // The junk ends in the first two bytes of a sync. Throwing the whole buffer away would lose a
    // frame whose sync is split between two reads.
    junk[38] = 0x00;
    junk[39] = 0x01;
    ReplayPort p(junk);
    EXPECT_EQ(p.Read(), 1);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(p.port.Fill(), 3);
    // The kept tail may begin a sync: completing it yields the frame.
    ReplayPort q(Join({junk, Bytes{0x02}, Suffix(Frame13(50), 3), Frame13(60)}));
    EXPECT_EQ(q.Read(), 1);
    ASSERT_EQ(q.count, 1);
    EXPECT_EQ(q.frames[0].bytes[3], 50);
}

TEST(FrameReader, TakesEveryFrameWhoseSuccessorArrived)
{
    ReplayPort p(Join({Frame17(10), Frame17(11), Frame17(12)}));
    EXPECT_EQ(p.Read(), 1);
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.kind, kFrameKindLong);
    EXPECT_EQ(p.frames[0].bytes[3], 10);
    EXPECT_EQ(p.frames[1].bytes[3], 11);
    // 51 bytes less two frames of 17 leave the third, which has no successor yet.
    EXPECT_EQ(p.port.Fill(), 17);
}

TEST(FrameReader, ShortFrameWithPartOfTheNextIsTakenAndTheRestWaits)
{
    const Bytes next = Frame13(99);
    // 13 and 8 make 21 bytes, just over the 20 needed. The second frame need not be whole, as its
    // sync alone proves the first one's length.
    ReplayPort p(Join({Frame13(77), Prefix(next, 8)}));
    EXPECT_EQ(p.Read(), 1);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.kind, kFrameKindShort);
    EXPECT_EQ(p.port.Fill(), 8);
}

TEST(FrameReader, KeepsConfigurationBitsAndClearsWhatAKindLacks)
{
    Bytes shortFrame = Frame13(30);
    // The closing Frame17(40) is there as successor to the short frame and is not counted itself.
    ReplayPort p(Join({Frame17(10, 0xFE), Frame14(20, 0xFF), shortFrame, Frame17(40)}));
    EXPECT_EQ(p.Read(), 1);
    ASSERT_EQ(p.count, 3);
    // Only the two low bits of the configuration byte survive: 0xFE becomes 0x02, and 0xFF in the
    // next frame becomes 0x03.
    EXPECT_EQ(p.frames[0].bytes[13], 0x02);
    EXPECT_EQ(p.frames[0].bytes[14], 0x39);
    EXPECT_EQ(p.frames[0].bytes[16], 0x22);
    EXPECT_EQ(p.frames[1].bytes[13], 0x03);
    // Bytes beyond a frame's own length must read 0, or a shorter frame would show the second user
    // input of some other frame.
    for (int i = 14; i < 17; ++i)
        EXPECT_EQ(p.frames[1].bytes[i], 0) << i;
    for (int i = 13; i < 17; ++i)
        EXPECT_EQ(p.frames[2].bytes[i], 0) << i;
    EXPECT_EQ(0, std::memcmp(p.frames[2].bytes, shortFrame.data(), 13));
    // The kind reported is that of the last frame taken, though the batch mixes all three.
    EXPECT_EQ(p.kind, kFrameKindShort);
}

TEST(FrameReader, DropsJunkAndFalseSyncsAndFindsTheNextFrame)
{
    // 24 bytes without a sync at 13, 14 or 17, so none of the three lengths fits this start.
    const Bytes falseStart = {0x00, 0x01, 0x02, 0x55, 0x55, 0x55, 0x55, 0x55,
                              0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                              0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55};
    const Bytes truncated = Prefix(Frame14(1), 6);
    ReplayPort p(Join({Frame14(10), Bytes{0xAA, 0x00, 0xBB, 0xCC, 0xDD}, Frame14(11), falseStart,
                       truncated, Frame14(12), Frame14(13), Frame14(14)}));
    EXPECT_EQ(p.Read(), 1);
    // Frame 10 has junk where its successor should start; frame 11 is followed by a sync and
    // counts; the false start and the cut frame have no successor; frame 14 waits.
    std::vector<int> afr;
    for (int i = 0; i < p.count; ++i)
        afr.push_back(p.frames[i].bytes[3]);
    EXPECT_EQ(afr, (std::vector<int>{11, 12, 13}));
}

TEST(FrameReader, StopsAtTheFrameLimitAndReportsTheOffset)
{
    ReplayPort p(Join({Frame14(1), Frame14(2), Frame14(3), Frame14(4), Frame14(5)}));
    EXPECT_EQ(p.Read(2), 1);
    ASSERT_EQ(p.count, 2);
    // At the limit this is the offset just after the last frame taken: two frames of 14 make 28 of
    // the 70 bytes, and 42 remain. The next read runs out of data instead, and then it is the 42
    // bytes that were in the buffer, although 14 of them stay there.
    EXPECT_EQ(p.port.BytesConsumed(), 28);
    EXPECT_EQ(p.port.Fill(), 42);
    // The replay source is exhausted: the read fails, but 42 buffered bytes still parse.
    EXPECT_EQ(p.Read(), 1);
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.frames[0].bytes[3], 3);
    EXPECT_EQ(p.frames[1].bytes[3], 4);
    EXPECT_EQ(p.port.BytesConsumed(), 42);
    EXPECT_EQ(p.port.Fill(), 14);
    // A failing read with fewer than 34 buffered bytes gives 0.
    EXPECT_EQ(p.Read(), 0);
    EXPECT_EQ(p.count, 0);
}

TEST(FrameReader, FramesSplitAcrossManyReadsAreAssembled)
{
    Bytes stream;
    for (int i = 0; i < 200; ++i)
        stream = Join({stream, i % 3 == 0   ? Frame17(static_cast<std::uint8_t>(i))
                               : i % 3 == 1 ? Frame14(static_cast<std::uint8_t>(i))
                                            : Frame13(static_cast<std::uint8_t>(i))});
    // Pieces of 7 bytes are shorter than any frame, so each frame has to be put together from
    // several reads. Many of these give 1 with a count of 0, which must not end the loop below.
    ReplayPort p(stream, 7);
    std::vector<int> afr;
    while (p.Read() == 1)
    {
        for (int i = 0; i < p.count; ++i)
            afr.push_back(p.frames[i].bytes[3]);
    }
    // The 200th frame never gets a successor and stays in the buffer.
    ASSERT_EQ(afr.size(), 199u);
    for (int i = 0; i < 199; ++i)
        EXPECT_EQ(afr[static_cast<std::size_t>(i)], i);
}

TEST(FrameReader, ClosedPortHasNoBufferAndFailsCleanly)
{
    SerialPort_Velmarist port;
    RealtimeFrame frames[4];
    // Starts at 9 so that the check below proves a failing read sets the count to 0.
    int count = 9;
    int kind = -1;
    EXPECT_FALSE(port.HasReceiveBuffer());
    EXPECT_EQ(port.ReadFrames(4, count, kind, frames), 0);
    EXPECT_EQ(count, 0);
    port.ResetReceiveBuffer();
    EXPECT_TRUE(port.HasReceiveBuffer());
    EXPECT_EQ(port.Capacity(), 4096);
    port.Close();
    EXPECT_FALSE(port.HasReceiveBuffer());
    EXPECT_EQ(port.ReadFrames(4, count, kind, frames), 0);
}

RealtimeFrame MakeRecord(const Bytes& bytes)
{
    RealtimeFrame f;
    // Copies at most 17 bytes, the span of a record; a shorter frame fills only the front.
    std::memcpy(f.bytes, bytes.data(), std::min<std::size_t>(bytes.size(), 17));
    return f;
}

TEST(FrameDecoder, DecodesEveryValue)
{
    struct Case
    {
        Bytes bytes;
        float factor;
        double afr, lambda, egt, rpm, map, tps, input1, input2;
    };
    const Case cases[] = {
        // 147/10; /14.7; 0x0334; 60/(1000 x 0.0000260416); 0x0123/10; 200; 51/255 x 5; -1337
        {Frame17(147), 1.0f, 14.7, 1.0, 820, 2304.005859, 29.1, 200, 1.0, -1337},
        // 123/10; /14.7; 16; 60/(2604 x 0.0000260416); -0x23/10; 16; 255/255 x 5; nothing
        {Frame14(123), 1.0f, 12.3, 0.8367347, 16, 884.7949, -3.5, 16, 5.0, 0},
        // period 0: 0 RPM; 5/10
        {Frame13(0), 1.0f, 0.0, 0.0, 0, 0.0, 0.5, 0, 0.0, 0},
        // factor 2 halves the RPM
        {Frame17(255), 2.0f, 25.5, 1.7346939, 820, 1152.002930, 29.1, 200, 1.0, -1337},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        RealtimeFrame f = MakeRecord(c.bytes);
        float v[kDecodedValueCount] = {};
        ASSERT_EQ(DecodeRealtimeFrame(f, c.factor, v), 1);
        SCOPED_TRACE(i);
        ExpectClose(v[kValueAfr], c.afr, "afr");
        ExpectClose(v[kValueLambda], c.lambda, "lambda");
        ExpectClose(v[kValueEgt], c.egt, "egt");
        ExpectClose(v[kValueRpm], c.rpm, "rpm");
        ExpectClose(v[kValueMap], c.map, "map");
        ExpectClose(v[kValueTps], c.tps, "tps");
        ExpectClose(v[kValueInput1], c.input1, "input1");
        ExpectClose(v[kValueInput2], c.input2, "input2");
    }
}

TEST(FrameDecoder, ManifoldPressureAndRpmSigns)
{
    struct Case
    {
        std::uint8_t low, high;
        double map;
        std::uint8_t highAfter;
    };
    // The top bit of the high byte is a sign and the rest is the magnitude, not two's complement.
    // With the sign set, only the low byte counts: 0x23 gives -3.5 with either 0x80 or 0xFF above
    // it. The decoder also writes to the record, turning that 0xFF into 0x80.
    const Case cases[] = {
        {0x23, 0x80, -3.5, 0x80},   {0x23, 0xFF, -3.5, 0x80}, {0x23, 0x01, 29.1, 0x01},
        {0xFF, 0x7F, 3276.7, 0x7F}, {0x00, 0x80, 0.0, 0x80},
    };
    for (const Case& c : cases)
    {
        RealtimeFrame f = MakeRecord(Frame13(0));
        f.bytes[8] = c.low;
        f.bytes[9] = c.high;
        float v[kDecodedValueCount];
        DecodeRealtimeFrame(f, 1.0f, v);
        ExpectClose(v[kValueMap], c.map, "map");
        EXPECT_EQ(f.bytes[9], c.highAfter);
    }
    RealtimeFrame f = MakeRecord(Frame13(0));
    // Unlike the pressure, the period is two's complement: 0xFC18 is 64536, less 65536 is -1000.
    f.bytes[6] = 0x18; // -1000
    f.bytes[7] = 0xFC;
    float v[kDecodedValueCount];
    DecodeRealtimeFrame(f, 1.0f, v);
    ExpectClose(v[kValueRpm], -2304.005859, "negative period");
}

TEST(FrameDecoder, UserInputTwoFormats)
{
    struct Case
    {
        Bytes input2; // bytes 14-16
        double value;
        int divisor;
        int decimals;
    };
    // The first two bytes are a magnitude with the sign in bit 15. In the third, the low four bits
    // choose the divisor and 0x20, 0x40 and 0x60 multiply by 10, 100 and 1000. So 39 85 22 is
    // -1337, divided by 10 and multiplied by 10.
    const Case cases[] = {
        {{0x39, 0x85, 0x22}, -1337.0, 10, 1}, // -1337 / 10 x 10
        {{0x39, 0x05, 0x02}, 133.7, 10, 1},   // 1337 / 10
        {{0xE8, 0x03, 0x03}, 10.0, 100, 2},   // 1000 / 100
        {{0x10, 0x27, 0x04}, 10.0, 1000, 3},  // 10000 / 1000
        {{0x10, 0x27, 0x0F}, 10.0, 1000, 3},  // codes above 4 as 4
        {{0x07, 0x00, 0x01}, 7.0, 1, 0},      // code 1 divides by 1
        {{0x07, 0x00, 0x60}, 7000.0, 1, 0},   // x1000
        {{0x0C, 0x80, 0x43}, -12.0, 100, 2},  // -12 / 100 x 100
        {{0xFF, 0xFF, 0x00}, -32767.0, 1, 0},
    };
    for (const Case& c : cases)
    {
        ExpectClose(DecodeInput2Value(c.input2.data()), c.value, "value");
        EXPECT_EQ(GetInput2Divisor(c.input2.data()), c.divisor);
        EXPECT_EQ(GetInput2Decimals(c.input2.data()), c.decimals);
    }
    std::uint8_t config[256] = {};
    // The upper bits must not disturb the divisor: 0x83 holds code 3 for 100, and 0xA4 holds code
    // 4 for 1000.
    config[80] = 0x83;
    config[81] = 0xA4;
    EXPECT_EQ(GetInput2TableDivisor(config), 100);
    EXPECT_EQ(GetInput2TableDivisor2(config), 1000);
}

TEST(FrameDecoder, PeriodToRpm)
{
    struct Case
    {
        float period, factor;
        double rpm;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 0.0},
        {1000.0f, 1.0f, 2304.005859}, // 60 / 0.0260416
        {1000.0f, 2.0f, 1152.002930},
        {32767.0f, 1.0f, 70.3148270},
        {1.0f, 1.0f, 2304006.0},
        {-1000.0f, 1.0f, -2304.005859},
    };
    for (const Case& c : cases)
        ExpectClose(PeriodToRpm(c.period, c.factor), c.rpm, "rpm");
}

TEST(ConfigurationBits, BitTestsAndOptionFlags)
{
    struct BitCase
    {
        std::uint8_t value;
        int test, result;
    };
    // Test numbers outside 0 to 3 give 0 even when all bits are set.
    const BitCase bits[] = {
        {0x01, 0, 1}, {0x00, 0, 0}, {0x01, 1, 0}, {0x02, 1, 1}, {0x01, 2, 1},
        {0x02, 2, 0}, {0x02, 3, 1}, {0x01, 3, 0}, {0xFF, 4, 0}, {0xFF, -1, 0},
    };
    for (const BitCase& c : bits)
        EXPECT_EQ(TestConfigByteBits(c.value, c.test), c.result)
            << int(c.value) << " test " << c.test;
    EXPECT_EQ(GetFlagBit(0x80, 7), 1);
    EXPECT_EQ(GetFlagBit(0x80, 6), 0);
    EXPECT_EQ(GetFlagBit(0xFF, 8), 0);

    struct FlagCase
    {
        std::uint8_t old;
        int a, wire, sensor, b, raw, bit4;
        std::uint8_t result;
    };
    // An argument of -1 leaves its bit as it was, and the top three bits are kept in any case:
    // 0xFF with zeros gives 0xE0. In the last row 0xA5 gains 0x02 and 0x10 and becomes 0xB7.
    const FlagCase flags[] = {
        {0xE0, -1, -1, -1, -1, -1, -1, 0xE0},
        {0x00, 1, 1, -1, 1, 1, 1, 0x1F},
        {0xFF, 0, 0, -1, 0, 0, 0, 0xE0},
        {0x00, -1, 1, 0, -1, -1, -1, 0x00}, // the sensor type wins over the wire mode
        {0x01, -1, 0, 1, -1, -1, -1, 0x01},
        {0xA5, 1, -1, -1, -1, -1, 1, 0xB7},
    };
    for (const FlagCase& c : flags)
        EXPECT_EQ(BuildOptionFlags(c.old, c.a, c.wire, c.sensor, c.b, c.raw, c.bit4), c.result);
}

TEST(ConfigurationBits, UserInputTwoFormatByte)
{
    struct Case
    {
        int decimals, multiplier;
        std::uint8_t byte;
    };
    // Bit 7 is set in all results. Decimals are held to 0 to 4, and from 1 up the code is one more
    // than the decimals: 2 with multiplier 100 is 0x80 + 0x40 + 3, or 0xC3. A multiplier such as 5
    // adds nothing.
    const Case cases[] = {
        {0, 1, 0x80}, {1, 1, 0x82},   {2, 1, 0x83},   {3, 1, 0x84},    {4, 1, 0x85},
        {7, 1, 0x85}, {-3, 10, 0xA0}, {2, 100, 0xC3}, {3, 1000, 0xE4}, {1, 5, 0x82},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialPort_Velmarist::Input2FormatByte(c.decimals, c.multiplier), c.byte)
            << c.decimals << " " << c.multiplier;
}

} // namespace

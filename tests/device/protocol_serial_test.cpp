/*
 * Runs the serial port class against a simulated device, from first contact through commands,
 * block transfers and real-time frames to unplugging and reopening. A Rig pairs one device with
 * one port: Start attaches the device and opens the port, and Contact then stops the frame stream,
 * which would otherwise mix with the replies to commands. Tests set faults in the simulator's
 * state through WithState, then compare return values, log texts and the bytes the device
 * received. The device works on its own thread, so some checks wait for its state before they
 * compare it.
 */
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "sim/DeviceSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Needs no length check: compare cuts the count to what s holds, so a shorter s simply compares
// unequal.
bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The length check must come first. With a shorter s the subtraction would wrap to a huge position
// and compare would throw.
bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A simulated device on COM<com> and the logger's port on it.
struct Rig
{
    // Declared before the port, so the port is destroyed first, while the device still exists.
    sim::DeviceSimulator device;
    SerialPort_Velmarist port;
    int com;

    Rig(int deviceType, int comNumber)
        : device(deviceType), port("COM" + std::to_string(comNumber)), com(comNumber)
    {
    }
    explicit Rig(const sim::DeviceModel& model, int comNumber)
        : device(model), port("COM" + std::to_string(comNumber)), com(comNumber)
    {
    }
    // The order matters: attaching makes the COM name that Reopen then opens. If attaching fails,
    // no open is tried.
    bool Start() { return device.Attach(com) && port.Reopen() == 1; }
    bool Contact() { return port.MakeInitialContact(nullptr) == 1; }

    // Reads frames until `wanted` came or the time is over.
    std::vector<RealtimeFrame> Frames(std::size_t wanted, int timeoutMs = 10000,
                                      int* kind = nullptr)
    {
        // May return more than wanted, since one read can bring up to 64 frames, or fewer after a
        // failed read or a timeout. Callers therefore check the size before they look at the
        // frames.
        std::vector<RealtimeFrame> out;
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        RealtimeFrame frames[64];
        while (out.size() < wanted && Clock::now() < end)
        {
            int count = 0;
            int k = -1;
            // Only a failed read ends the loop early. A read that succeeds with a count of 0 just
            // means that no whole frame has arrived yet.
            if (!port.ReadFrames(64, count, k, frames))
                break;
            out.insert(out.end(), frames, frames + count);
            // Taken only from reads that brought frames, so an empty read at the end cannot
            // overwrite the kind already seen.
            if (count > 0 && kind)
                *kind = k;
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
        return out;
    }
};

void ExpectClose(float actual, double expected, const char* what)
{
    // The tolerance is one millionth of the expected value, about 0.0023 for 2304 rpm. The floor
    // of 1e-9 keeps some tolerance where the expected value is 0, as for input 2 on devices
    // without long frames.
    EXPECT_NEAR(actual, expected, std::max(std::fabs(expected) * 1e-6, 1e-9)) << what;
}

// What a device type has to report: its product information and the kind of frame it streams.
struct TypeCase
{
    int type;
    std::uint8_t model, version, revision;
    int frameKind;
};

// Type 1 is the only one with short frames and type 4 the only one with long frames. The version
// given for type 1 is not compared, because that device changes its answer.
const TypeCase kTypes[] = {
    {1, 1, 1, 0, kFrameKindShort},    {2, 0, 9, 1, kFrameKindMedium},
    {3, 3, 6, 0, kFrameKindMedium},   {4, 6, 14, 2, kFrameKindLong},
    {11, 8, 3, 0, kFrameKindMedium},  {12, 9, 2, 0, kFrameKindMedium},
    {13, 10, 1, 1, kFrameKindMedium}, {14, 11, 1, 0, kFrameKindMedium},
    {15, 12, 1, 0, kFrameKindMedium},
};

class EveryDeviceType : public ::testing::TestWithParam<TypeCase>
{
};

TEST_P(EveryDeviceType, ContactProductInformationAndFrames)
{
    const TypeCase& c = GetParam();
    // Gives COM41 to COM55, clear of the numbers from 60 upwards that the other tests here use.
    Rig rig(c.type, 40 + c.type);
    sim::Measurements m;
    m.afrTenths = 100 + c.type;
    m.egt = 700 + c.type;
    m.rpmPeriod = 1000;
    // Odd types send a negative pressure and even types a positive one, so both signs are decoded:
    // -35 tenths gives -3.5 and 291 gives 29.1.
    m.mapTenths = c.type % 2 ? -35 : 291;
    m.tps = 200;
    // Input 1 spans 0 to 255 for 0 to 5, so 51 must decode to 51 x 5 / 255 = 1.0.
    m.input1 = 51;
    m.configBits = 0xFD;
    m.input2 = -1337;
    m.input2Format = 0x22;
    rig.device.SetValues(m);
    ASSERT_TRUE(rig.Start());

    std::string log;
    ASSERT_EQ(rig.port.MakeInitialContact(&log), 1) << log;
    // Only the start and the end of the log are fixed. How many waiting lines come between them
    // depends on how soon the stream stops.
    EXPECT_TRUE(StartsWith(log, "- making initial contact (try 1)...")) << log;
    EXPECT_TRUE(EndsWith(log, " Success\r\n")) << log;
    // The device thread may take its time to act on the contact bytes under load.
    EXPECT_TRUE(rig.device.WaitFor([](const sim::DeviceState& d) { return !d.streaming; }, 10000));
    EXPECT_FALSE(rig.device.IsStreaming());

    log.clear();
    std::uint8_t version = 0, model = 0, revision = 0;
    ASSERT_EQ(rig.port.GetProductInfo(&log, &version, &model, &revision), 3) << log;
    EXPECT_EQ(log, "- Asking for product information...\r\n- sending (try 1)... answered with 3 "
                   "values!\r\n");
    EXPECT_EQ(model, c.model);
    EXPECT_EQ(revision, c.revision);
    std::uint8_t version2 = 0, model2 = 0, revision2 = 0;
    // The second request runs without a log, which is allowed, and shows whether the answer is
    // stable.
    ASSERT_EQ(rig.port.GetProductInfo(nullptr, &version2, &model2, &revision2), 3);
    if (c.type == 1)
        EXPECT_NE(version, version2) << "the version-1.0 device answers differently each time";
    else
    {
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(version2, c.version);
    }

    // Leaving command mode restarts the stream.
    ASSERT_EQ(rig.port.SendCommandChar(c.type == 4 ? '1' : '7'), 1);
    // Starts at -1, so the comparison below passes only if a read with frames really set it.
    int kind = -1;
    const std::vector<RealtimeFrame> frames = rig.Frames(5, 10000, &kind);
    ASSERT_GE(frames.size(), 5u);
    EXPECT_EQ(kind, c.frameKind);
    for (RealtimeFrame f : frames)
    {
        float v[kDecodedValueCount];
        DecodeRealtimeFrame(f, 1.0f, v);
        ExpectClose(v[kValueAfr], (100 + c.type) / 10.0, "afr");
        // Lambda is the air-fuel ratio divided by 14.7. For type 4 that is 10.4 / 14.7, about
        // 0.707.
        ExpectClose(v[kValueLambda], (100 + c.type) / 10.0 / 14.7, "lambda");
        ExpectClose(v[kValueEgt], 700 + c.type, "egt");
        ExpectClose(v[kValueRpm], 2304.005859, "rpm"); // 60 / (1000 x 0.0000260416)
        ExpectClose(v[kValueMap], c.type % 2 ? -3.5 : 29.1, "map");
        ExpectClose(v[kValueTps], 200, "tps");
        ExpectClose(v[kValueInput1], 1.0, "input 1");
        // Only long frames carry the second input. For the other kinds the decoded value has to be
        // 0, although the device was given -1337.
        ExpectClose(v[kValueInput2], c.frameKind == kFrameKindLong ? -1337.0 : 0.0, "input 2");
        // Short frames leave byte 13 at zero, while medium and long ones fill it in.
        EXPECT_EQ(f.bytes[13], c.frameKind == kFrameKindShort ? 0 : 0x01);
    }
}

// Names each case after its device type, such as Type11, so that a failure shows the type and not
// just an index.
INSTANTIATE_TEST_SUITE_P(Types, EveryDeviceType, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST(InitialContact, DeviceThatKeepsStreamingFailsBothTries)
{
    Rig rig(2, 60);
    rig.device.WithState([](sim::DeviceState& s) { s.keepStreaming = true; });
    ASSERT_TRUE(rig.Start());
    std::string log;
    EXPECT_EQ(rig.port.MakeInitialContact(&log), 0);
    // Each try waits 20 times before it gives up. Comparing the whole log fixes both this count
    // and the number of tries, which is two.
    const std::string waiting = Repeat("\r\n- waiting for real-time data to stop...", 20);
    EXPECT_EQ(log, "- making initial contact (try 1)..." + waiting + " Failed\r\n" +
                       "- making initial contact (try 2)..." + waiting + " Failed\r\n");
    EXPECT_TRUE(rig.device.IsStreaming());
}

TEST(InitialContact, DeviceThatStopsInTheSecondTry)
{
    Rig rig(4, 61);
    // The device ignores the first contact, so the first try uses up all 20 waits and the second
    // one succeeds.
    rig.device.WithState([](sim::DeviceState& s) { s.ignoreContacts = 1; });
    ASSERT_TRUE(rig.Start());
    std::string log;
    EXPECT_EQ(rig.port.MakeInitialContact(&log), 1);
    const std::string first = "- making initial contact (try 1)..." +
                              Repeat("\r\n- waiting for real-time data to stop...", 20) +
                              " Failed\r\n" + "- making initial contact (try 2)...";
    EXPECT_TRUE(StartsWith(log, first)) << log;
    EXPECT_TRUE(EndsWith(log, " Success\r\n")) << log;
    // The port may report success before the device thread has counted the contact, so the count
    // is waited for before it is compared.
    EXPECT_TRUE(
        rig.device.WaitFor([](const sim::DeviceState& s) { return s.contacts >= 1; }, 10000));
    // The count is 1 after two tries: the ignored contact is not included.
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.contacts; }), 1);
}

TEST(InitialContact, PulledDeviceIsNoSuccess)
{
    Rig rig(2, 62);
    ASSERT_TRUE(rig.Start());
    // A pulled device sends nothing, which could pass for a stream that has stopped. Silence alone
    // must not count as contact.
    rig.device.Unplug();
    std::string log;
    EXPECT_EQ(rig.port.MakeInitialContact(&log), 0) << log;
}

TEST(ProductInformation, StreamingDeviceFloodsTheReply)
{
    Rig rig(4, 63);
    ASSERT_TRUE(rig.Start());
    std::string log;
    std::uint8_t version = 0, model = 0, revision = 0;
    // Without contact the frames are the "reply": more than three bytes, never accepted as one.
    const int count = rig.port.GetProductInfo(&log, &version, &model, &revision);
    EXPECT_GT(count, 3) << log;
    EXPECT_NE(log.find(" answered with " + std::to_string(count) + " values!\r\n"),
              std::string::npos)
        << log;
    // A missing output pointer gives 0, even though the device is still sending plenty of bytes.
    EXPECT_EQ(rig.port.GetProductInfo(&log, nullptr, &model, &revision), 0);
}

TEST(ProductInformation, ReplySplitAcrossReadsIsReadWhole)
{
    sim::DeviceModel model;
    ASSERT_TRUE(sim::ModelForType(4, model));
    Rig rig(model, 64);
    // The three reply bytes arrive in pieces, so a single short read must not be taken as the
    // whole answer.
    rig.device.WithState([](sim::DeviceState& s) { s.splitReplies = true; });
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Contact());
    std::uint8_t version = 0, code = 0, revision = 0;
    std::string log;
    EXPECT_EQ(rig.port.GetProductInfo(&log, &version, &code, &revision), 3) << log;
    EXPECT_EQ(version, 14);
    EXPECT_EQ(code, 6);
    EXPECT_EQ(revision, 2);
}

TEST(ProductInformation, FiveByteReplyGivesItsCount)
{
    sim::DeviceModel model;
    ASSERT_TRUE(sim::ModelForType(2, model));
    model.productReplyLength = 5;
    Rig rig(model, 65);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Contact());
    // The code starts at 0xFF because the expected value is 0; otherwise an output that was never
    // written would pass. The values are the same as in the three-byte reply of type 2, and only
    // the returned count shows the extra bytes.
    std::uint8_t version = 0, code = 0xFF, revision = 0;
    EXPECT_EQ(rig.port.GetProductInfo(nullptr, &version, &code, &revision), 5);
    EXPECT_EQ(version, 9);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(revision, 1);
}

TEST(ProductInformation, SilentAndLateDevices)
{
    {
        Rig rig(2, 66);
        // The device still reacts to the contact but answers no command, so all three tries run
        // out.
        rig.device.WithState([](sim::DeviceState& s) { s.mute = true; });
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.Contact());
        std::string log;
        std::uint8_t v = 0, m = 0, r = 0;
        EXPECT_EQ(rig.port.GetProductInfo(&log, &v, &m, &r), 0);
        EXPECT_EQ(log, "- Asking for product information...\r\n"
                       "- sending (try 1)... no response\r\n"
                       "- sending (try 2)... no response\r\n"
                       "- sending (try 3)... no response\r\n");
    }
    {
        Rig rig(2, 67);
        // The delay is longer than the first try waits, so that try logs no response although the
        // answer is on its way.
        rig.device.WithState([](sim::DeviceState& s) { s.replyDelayMs = 350; });
        ASSERT_TRUE(rig.Start());
        ASSERT_TRUE(rig.Contact());
        std::string log;
        std::uint8_t v = 0, m = 0xFF, r = 0;
        const int count = rig.port.GetProductInfo(&log, &v, &m, &r);
        EXPECT_TRUE(StartsWith(log, "- Asking for product information...\r\n"
                                    "- sending (try 1)... no response\r\n"))
            << log;
        // The late reply to the first request is taken in a later try.
        EXPECT_GE(count, 3) << log;
        EXPECT_EQ(v, 9);
        EXPECT_EQ(m, 0);
    }
    {
        // Closed port: the request cannot be sent.
        SerialPort_Velmarist port("COM68");
        std::string log;
        std::uint8_t v = 0, m = 0, r = 0;
        EXPECT_EQ(port.GetProductInfo(&log, &v, &m, &r), 0);
        // A failed send ends the request at once: the log has one failure line and no numbered
        // tries.
        EXPECT_EQ(log, "- Asking for product information...\r\n- sending to device failed\r\n");
    }
}

TEST(OneByteCommands, QueriesWordValuesAndSpacing)
{
    Rig rig(4, 69);
    // A register-like command: 'x' answers one byte, 'y' answers two.
    rig.device.SetCommandHandler(
        'x',
        [](sim::DeviceState&, const std::uint8_t*, std::size_t, int, Bytes& reply) -> std::size_t
        {
            reply.push_back(0x5C);
            return 1;
        });
    rig.device.SetCommandHandler(
        'y',
        [](sim::DeviceState&, const std::uint8_t*, std::size_t, int, Bytes& reply) -> std::size_t
        {
            reply = {0x01, 0x02};
            return 1;
        });
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Contact());
    // The device has also recorded the bytes of the initial contact. Clearing them lets the list
    // below begin with the first query.
    rig.device.WithState([](sim::DeviceState& s) { s.received.clear(); });

    std::uint8_t reply = 0;
    EXPECT_EQ(rig.port.QueryByte('x', reply), 1);
    EXPECT_EQ(reply, 0x5C);
    // Two bytes are no valid answer to a one-byte query. It is sent three times before it fails,
    // which is why 'y' appears three times in the received bytes.
    EXPECT_EQ(rig.port.QueryByte('y', reply), 0);

    const auto start = Clock::now();
    // The word goes out high byte first, each half behind its own command: 'K' 0x12, then 'L'
    // 0x34.
    EXPECT_EQ(rig.port.SendWordValue(0x1234, 'K', 'L'), 1);
    EXPECT_EQ(rig.port.SendCommandWithByte('M', 0x00), 1);
    // Six paced writes: each at least 75 ms after the one before.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5 * 75));
    // Ten bytes are due: one 'x', three 'y', four for the word value and two for the command with
    // its byte. The device reads them on its own thread, so the test waits for the last one.
    ASSERT_TRUE(rig.device.WaitFor(
        [](const sim::DeviceState& s) { return s.received.size() >= 10; }, 5000));
    const Bytes received = rig.device.WithState([](sim::DeviceState& s) { return s.received; });
    EXPECT_EQ(received, (Bytes{'x', 'y', 'y', 'y', 'K', 0x12, 'L', 0x34, 'M', 0x00}));

    // A failing write ends the query at once.
    rig.port.Close();
    EXPECT_EQ(rig.port.QueryByte('x', reply), 0);
    EXPECT_EQ(rig.port.SendByte('x'), 0);
}

TEST(ConfigurationBlock, ReadAndWriteBack)
{
    Rig rig(4, 70);
    std::array<std::uint8_t, 256> kept;
    // Each position gets a different value, so a shifted or repeated byte would show in the
    // comparison.
    for (std::size_t i = 0; i < kept.size(); ++i)
        kept[i] = static_cast<std::uint8_t>(255 - i);
    rig.device.WithState([&](sim::DeviceState& s) { s.config = kept; });
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Contact());

    std::uint8_t block[256] = {};
    ASSERT_EQ(rig.port.ReadConfigBlock(block), 256);
    EXPECT_EQ(0, std::memcmp(block, kept.data(), 256));

    for (int count : {128, 256})
    {
        // The pattern depends on the count, so the second round cannot pass on data left from the
        // first: byte 10 is 20 for a count of 128 and 40 for 256.
        for (int i = 0; i < 256; ++i)
            block[i] = static_cast<std::uint8_t>(i * count / 64);
        ASSERT_EQ(rig.port.WriteConfigBlock(block, count), 1) << count;
        const auto stored = rig.device.WithState(
            [](sim::DeviceState& s) { return std::make_pair(s.config, s.lastConfigWriteLength); });
        EXPECT_EQ(stored.second, count);
        // Only the bytes that were sent are compared. After the 128-byte write the second half of
        // the device's block is not looked at.
        EXPECT_EQ(0, std::memcmp(stored.first.data(), block, static_cast<std::size_t>(count)));
    }

    rig.device.WithState([](sim::DeviceState& s) { s.wrongAnswers = true; });
    EXPECT_EQ(rig.port.WriteConfigBlock(block, 128), 0) << "a wrong acknowledgement";
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            // Wrong answers are switched off again, so the two failures below come from silence
            // alone.
            s.wrongAnswers = false;
            s.mute = true;
        });
    EXPECT_EQ(rig.port.ReadConfigBlock(block), 0);
    EXPECT_EQ(rig.port.WriteConfigBlock(block, 128), 0);
}

TEST(Tables, WritesReadsAndRefusedBlocks)
{
    Rig rig(4, 71);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Contact());

    Bytes table(1024);
    // The product alone repeats every 256 bytes. The shifted index breaks that up, so a block
    // stored in the wrong place is noticed: entry 0 is 0, but entry 256 is 32.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>((i * 13) ^ (i >> 3));
    ASSERT_EQ(rig.port.WriteInput2Table(table.data()), 1);
    // The 1024 bytes travel as 8 blocks of 128.
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s) { return s.tableBlocksStored; }), 8);
    Bytes back(1024);
    ASSERT_EQ(rig.port.ReadTableBlock(back.data(), 'a'), 1024);
    EXPECT_EQ(back, table);

    Bytes linear(256);
    // Runs down from 200 to 0 and then goes on from 255, so the values stay distinct over all 256
    // entries.
    for (std::size_t i = 0; i < linear.size(); ++i)
        linear[i] = static_cast<std::uint8_t>(200 - i);
    ASSERT_EQ(rig.port.WriteLinearOutputTable(linear.data()), 1);
    Bytes linearBack(256);
    ASSERT_EQ(rig.port.ReadLinearOutputTable(linearBack.data()), 1);
    EXPECT_EQ(linearBack, linear);
    // Without a buffer the table is still read and the call reports success.
    EXPECT_EQ(rig.port.ReadLinearOutputTable(nullptr), 1);

    // A refused block stops the transfer there: no later block header goes out.
    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            // Blocks count from 0 here, so the fourth one is refused after three were stored. The
            // counter and the received bytes are reset to cover this transfer only.
            s.nackTableBlock = 3;
            s.tableBlocksStored = 0;
            s.received.clear();
        });
    EXPECT_EQ(rig.port.WriteInput2Table(table.data()), 0);
    const auto after = rig.device.WithState(
        [](sim::DeviceState& s) { return std::make_pair(s.tableBlocksStored, s.received); });
    EXPECT_EQ(after.first, 3);
    // Each block goes out as 130 bytes, 128 of data behind a header of 2. Four blocks make 520
    // bytes, so the refused block was sent in full and nothing followed it.
    EXPECT_EQ(after.second.size(), 4u * 130u);
    EXPECT_EQ(after.second[3 * 130 + 1], 'T');
}

TEST(Tables, ProgramUserInputTwo)
{
    Rig rig(4, 72);
    ASSERT_TRUE(rig.Start());
    ASSERT_TRUE(rig.Contact());
    std::uint8_t config[256];
    ASSERT_EQ(rig.port.ReadConfigBlock(config), 256);
    Bytes table(1024, 0x11);
    Bytes info(32);
    for (std::size_t i = 0; i < info.size(); ++i)
        info[i] = static_cast<std::uint8_t>('A' + i);
    // The info text is required: without it the call fails, although the table and the
    // configuration are given.
    EXPECT_EQ(rig.port.ProgramInput2Table(table.data(), nullptr, 1, 0, 10, 1, config), 0);
    ASSERT_EQ(rig.port.ProgramInput2Table(table.data(), info.data(), 1, 0, 10, 1, config), 1);
    const auto kept = rig.device.WithState([](sim::DeviceState& s) { return s.config; });
    // The 32 info bytes land at offset 32 of the configuration block, and the settings from the
    // arguments at bytes 80 and 81.
    EXPECT_EQ(0, std::memcmp(kept.data() + 32, info.data(), 32));
    EXPECT_EQ(kept[80], 0xA2);
    EXPECT_EQ(kept[81], 0x80);
    // The caller's copy of the configuration is changed too, so it matches what was written to the
    // device.
    EXPECT_EQ(config[80], 0xA2);

    // The device stores only the first 128 bytes: a block that differs behind them fails.
    config[200] ^= 0xFF;
    EXPECT_EQ(rig.port.ProgramInput2Table(table.data(), info.data(), 1, 0, 10, 1, config), 0);
}

TEST(Frames, ResynchroniseAfterGarbageAndDamagedFrames)
{
    Rig rig(4, 73);
    sim::Measurements m;
    m.afrTenths = 133;
    m.egt = 812;
    m.rpmPeriod = 2604;
    m.mapTenths = -35;
    // With this marker set, the frame must still come out with 0x80 in byte 9 and decode to -3.5.
    m.vacuumMarkerFF = true;
    m.tps = 17;
    m.input1 = 255;
    m.configBits = 0x02;
    m.input2 = 1337;
    // With this format 1337 decodes to 133.7, one decimal place.
    m.input2Format = 0x02;
    rig.device.SetValues(m);
    ASSERT_TRUE(rig.Start());
    // Shows that frames arrive cleanly before any fault is set, so a later failure belongs to the
    // faults.
    ASSERT_GE(rig.Frames(3).size(), 3u);

    rig.device.WithState(
        [](sim::DeviceState& s)
        {
            s.garbage = {0xAA, 0x00, 0x01, 0x55, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x13};
            s.corruptFrames = 2;
        });
    rig.device.WithState([](sim::DeviceState& s) { s.truncateFrames = 2; });
    rig.device.WithState([](sim::DeviceState& s) { s.splitFrames = 3; });
    rig.device.InjectGarbage({0x02, 0x01, 0x00, 0x00, 0x01, 0x07});
    const std::uint64_t before = rig.device.FramesSent();
    const std::vector<RealtimeFrame> frames = rig.Frames(40);
    ASSERT_GE(frames.size(), 40u);
    EXPECT_GE(rig.device.FramesSent(), before + 40);
    // The device counts these down as it sends the faulty frames. All at zero proves that each
    // kind of fault really occurred while the frames were read.
    EXPECT_EQ(rig.device.WithState([](sim::DeviceState& s)
                                   { return s.corruptFrames + s.truncateFrames + s.splitFrames; }),
              0);
    // Damaged frames have to be dropped, not handed on: a single one among the results would miss
    // these values.
    for (RealtimeFrame f : frames)
    {
        float v[kDecodedValueCount];
        DecodeRealtimeFrame(f, 1.0f, v);
        ExpectClose(v[kValueAfr], 13.3, "afr");
        ExpectClose(v[kValueLambda], 13.3 / 14.7, "lambda");
        ExpectClose(v[kValueEgt], 812, "egt");
        ExpectClose(v[kValueRpm], 884.794922, "rpm"); // 60 / (2604 x 0.0000260416)
        ExpectClose(v[kValueMap], -3.5, "map");
        EXPECT_EQ(f.bytes[9], 0x80);
        ExpectClose(v[kValueTps], 17, "tps");
        ExpectClose(v[kValueInput1], 5.0, "input 1");
        ExpectClose(v[kValueInput2], 133.7, "input 2");
        EXPECT_EQ(f.bytes[13], 0x02);
    }
}

TEST(Frames, PulledDeviceFailsReadsAndComesBack)
{
    Rig rig(2, 74);
    ASSERT_TRUE(rig.Start());
    ASSERT_GE(rig.Frames(3).size(), 3u);
    rig.device.Unplug();

    // Reads fail once the buffered bytes are used up (a hang-up is no stream of empty reads).
    RealtimeFrame frames[64];
    int count = 0;
    int kind = -1;
    bool failed = false;
    // The first reads may still succeed with frames that arrived before the unplugging, so the
    // failure is looked for over up to 100 reads.
    for (int i = 0; i < 100 && !failed; ++i)
        failed = rig.port.ReadFrames(64, count, kind, frames) == 0;
    EXPECT_TRUE(failed);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rig.port.Reopen(), 0) << "the link went with the device";
    EXPECT_FALSE(rig.port.IsOpen());
    // A failed reopen leaves the port closed and without a receive buffer, and reading from it
    // then fails instead of touching the missing buffer.
    EXPECT_FALSE(rig.port.HasReceiveBuffer());
    EXPECT_EQ(rig.port.ReadFrames(64, count, kind, frames), 0);

    ASSERT_TRUE(rig.device.Plug());
    // The same port object is used again; once the device is back, one Reopen is enough to resume
    // reading.
    ASSERT_EQ(rig.port.Reopen(), 1);
    EXPECT_GE(rig.Frames(3).size(), 3u);
}

TEST(PortUse, SecondOpenFailsAndReopenClosesFirst)
{
    Rig rig(3, 75);
    ASSERT_TRUE(rig.Start());
    SerialPort_Velmarist other("COM75");
    // The port is opened for exclusive use, so a second object cannot open it while the first one
    // holds it.
    EXPECT_EQ(other.Reopen(), 0);
    // Reopening the same object closes its own handle first, so it opens again.
    EXPECT_EQ(rig.port.Reopen(), 1);
    EXPECT_EQ(rig.port.Reopen(), 1);
    EXPECT_TRUE(rig.port.IsOpen());

    // Making the holder does not open its port. The holder owns the port object, and
    // DeletePortHolder releases both.
    PortHolder* holder = new PortHolder{new SerialPort_Velmarist("COM75"), 3};
    EXPECT_FALSE(HolderPortIsOpen(*holder));
    // The rig's port has to let go first, or the holder's open would be refused like the one
    // above.
    rig.port.Close();
    EXPECT_EQ(ReopenHolderPort(*holder), 1);
    EXPECT_TRUE(HolderPortIsOpen(*holder));
    CloseHolderPort(*holder);
    EXPECT_FALSE(HolderPortIsOpen(*holder));
    EXPECT_EQ(ReopenHolderPort(*holder), 1);
    DeletePortHolder(holder); // closes: the port is free again
    EXPECT_EQ(rig.port.Reopen(), 1);
}

} // namespace

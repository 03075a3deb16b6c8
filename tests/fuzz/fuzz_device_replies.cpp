// Feeds arbitrary bytes as what a meter answers in command mode: the contact, the product
// information asked twice and the type it names, single-byte queries, the 256-byte block, the
// 1024-byte tables, the acknowledgements of block and table writes, the option flags, the linear
// output setting and the alarm registers. The logger's side runs unchanged on a pseudo-terminal;
// every pause it makes is where the device answers: each pause hands the next piece of the
// input (a length byte, then that many bytes) to the line and takes away what the logger sent.
// Time is simulated, so the protocol's time-outs pass at once. Every exchange must end, and its
// results stay within what the protocol allows.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "device/AlarmTable.h"
#include "device/DeviceCommandMode.h"
#include "device/DeviceSettingOps.h"
#include "device/Input2Presets.h"
#include "device/LinearWBTable.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "platform/Clock.h"
#include "platform/SettingsStoreMemory.h"

namespace
{
constexpr int kComPort = 7;
int g_master = -1;
int g_slave = -1; // kept open, to see what waits on the line
std::string g_folder;
std::string g_link;
std::uint32_t g_ticks = 0;
const std::uint8_t* g_data = nullptr;
std::size_t g_size = 0;
std::size_t g_pos = 0;

std::uint32_t FakeTicks()
{
    return g_ticks;
}

int Waiting()
{
    int n = 0;
    return ::ioctl(g_slave, FIONREAD, &n) == 0 ? n : 0;
}

// Takes away what the logger wrote, so that its writes never block.
void DrainLine()
{
    std::uint8_t sink[4096];
    while (::read(g_master, sink, sizeof sink) > 0)
    {
    }
}

// The device's turn: the next piece of the input goes onto the line.
void DeviceAnswers(std::uint32_t ms)
{
    g_ticks += ms;
    DrainLine();
    if (g_pos >= g_size)
        return;
    const std::size_t length = g_data[g_pos++] % 48;
    const std::size_t n = length < g_size - g_pos ? length : g_size - g_pos;
    if (n == 0)
        return;
    const int before = Waiting();
    if (::write(g_master, g_data + g_pos, n) < 0)
        return;
    g_pos += n;
    // The line discipline passes the bytes on by itself; wait until the logger can read them.
    for (int spin = 0; spin < 10000 && Waiting() < before + static_cast<int>(n); ++spin)
        ::sched_yield();
}

bool MakeLine()
{
    char name[256] = {};
    if (::openpty(&g_master, &g_slave, name, nullptr, nullptr) != 0)
        return false;
    termios tio{};
    ::tcgetattr(g_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(g_slave, TCSANOW, &tio);
    ::fcntl(g_master, F_SETFL, ::fcntl(g_master, F_GETFL) | O_NONBLOCK);
    char folder[] = "/tmp/vmr_fuzz_replies_XXXXXX";
    if (!::mkdtemp(folder))
        return false;
    g_folder = folder;
    g_link = g_folder + "/COM" + std::to_string(kComPort);
    if (::symlink(name, g_link.c_str()) != 0)
        return false;
    ::setenv("VMR_COMPORT_DIR", folder, 1);
    // The link folder goes when the fuzzer ends.
    std::atexit(
        []
        {
            ::unlink(g_link.c_str());
            ::rmdir(g_folder.c_str());
        });
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!MakeLine())
        std::abort();
    platform::SetTickSourceForTests(&FakeTicks);
    platform::SetSleepHookForTests(&DeviceAnswers);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int type = data[0] % 2 ? 4 : 2 + (data[0] >> 1) % 2;
    g_data = data + 1;
    g_size = size - 1;
    g_pos = 0;
    ::tcflush(g_slave, TCIOFLUSH);
    DrainLine();

    CFileStruct_DeviceRecord record;
    record.SetTypeCode(type);
    record.SetComPort(kComPort);
    auto* port = new SerialPort_Velmarist("COM7");
    record.SetPortHolder(new PortHolder{port, type});
    if (!port->Reopen())
        std::abort();

    // Contact and identification as every device command begins.
    WordArray types, minimum, maximum;
    FillAnyDeviceSupportTable(&types, &minimum, &maximum, 1);
    CDeviceCommandMode mode;
    std::string log;
    mode.Prepare(&record, &types, &minimum, &maximum, 0);
    CDeviceCommandMode::ContactDevice(&record, &log, &mode, 1);
    mode.ForgetSupportTable();
    if (record.TypeCode() < 0 || record.TypeCode() > 15)
        std::abort();
    if (!record.GetPortHolder() || !record.GetPortHolder()->port)
        return 0;
    port = record.GetPortHolder()->port;
    if (!port->IsOpen() && !port->Reopen())
        std::abort();

    std::uint8_t version = 0, model = 0, revision = 0;
    const int count = port->GetProductInfo(&log, &version, &model, &revision);
    if (count < 0 || count > 20)
        std::abort();
    std::uint8_t reply = 0;
    port->QueryByte('x', reply);

    std::vector<std::uint8_t> block(SerialPort_Velmarist::kConfigBlockSize, 0x5A);
    const int read = port->ReadConfigBlock(block.data());
    if (read != 0 && read != SerialPort_Velmarist::kConfigBlockSize)
        std::abort();
    port->WriteConfigBlock(block.data(), SerialPort_Velmarist::kConfigBlockSize);

    std::vector<std::uint8_t> table(SerialPort_Velmarist::kTableSize, 0x33);
    const int tableRead =
        port->ReadTableBlock(table.data(), SerialPort_Velmarist::kCmdReadInput2Table);
    if (tableRead != 0 && tableRead != SerialPort_Velmarist::kTableSize)
        std::abort();
    port->WriteInput2Table(table.data());

    std::vector<float> values;
    if (ReadInput2TableFromDevice(*port, values) && values.size() != 1024)
        std::abort();

    std::uint8_t config[SerialPort_Velmarist::kConfigBlockSize] = {};
    std::uint8_t linear[SerialPort_Velmarist::kConfigBlockSize] = {};
    int linearRead = 0;
    ReadLinearWBSetting(*port, config, linear, linearRead);

    int replied = 0;
    std::uint8_t flags = 0;
    ReadDeviceOptionFlags(port, replied, flags);
    if (OptionFlagsRangeCode(flags) < 0 || OptionFlagsRangeCode(flags) > 2)
        std::abort();

    platform::MemorySettingsStore store;
    AlarmTable alarms;
    SetDefaultAlarmTable(alarms, version);
    AlarmSettings settings;
    int single = 0, multiple = 0;
    if (port->IsOpen() || port->Reopen())
        ExchangeDeviceAlarms(port, alarms, settings, kAlarmRead, version, 2.0f, 0, &single,
                             &multiple, store);
    if ((single & ~0x3FF) != 0 || (multiple & ~0x3FF) != 0)
        std::abort();
    return 0;
}

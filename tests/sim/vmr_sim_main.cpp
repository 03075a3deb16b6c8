// vmr-sim: one simulated meter of a chosen type on a chosen COM number, streaming a plausible
// engine run until stopped (Ctrl-C), so that the logger can be tried without hardware.
#include "platform/SerialPort.h"
#include "sim/DeviceSimulator.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace
{

// A signal handler may do little more than set a flag of this type; the loop in main looks at it
// about every 50 ms.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

bool ParseInt(std::string_view text, int& value)
{
    // The whole text has to be a number: "12x", an empty text and a value too large for int all
    // fail.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: vmr-sim [--type N] [--com N] [--dir FOLDER]\n"
                 "  --type  device type 1-4 or 11-15 (default 4)\n"
                 "  --com   COM number 1-255 (default 1)\n"
                 "  --dir   folder for the COMn link (default $VMR_COMPORT_DIR, else %s)\n",
                 platform::ComPortsFolder().c_str());
    return 2;
}

// One moment of an engine run of `t` seconds: idle, a pull through the gears, lifting off.
sim::Measurements EngineAt(double t)
{
    // The cycle repeats every 30 s: idle for 8 s, rising for 12 s, falling to zero within 3 s,
    // then idle again. At 14 s the load is 0.5.
    const double cycle = std::fmod(t, 30.0);
    double load; // 0 idle .. 1 full load
    if (cycle < 8.0)
        load = 0.0;
    else if (cycle < 20.0)
        load = (cycle - 8.0) / 12.0;
    else
        load = std::max(0.0, 1.0 - (cycle - 20.0) / 3.0);
    // The ripple is 25 either way, so rpm stays at 825 or above and the division below never meets
    // zero. At t = 0 the 850 rpm become a period of 2711.
    const double rpm = 850.0 + load * 5600.0 + 25.0 * std::sin(t * 7.0);
    sim::Measurements m;
    // The period the device counts for one revolution with the default factor.
    m.rpmPeriod = static_cast<int>(std::lround(60.0 / (rpm * 0.0000260416)));
    // Ten times the ratio: about 147 at idle and 117 at full load, with a ripple of 2.
    m.afrTenths = static_cast<int>(std::lround(10.0 * (14.7 - 3.0 * load + 0.2 * std::sin(t))));
    m.egt = static_cast<int>(350.0 + 520.0 * load);
    // Negative at low load, -180 at idle, and positive above 0.3, reaching 105 at full load.
    m.mapTenths =
        static_cast<int>(std::lround(load < 0.3 ? -(180.0 - 500.0 * load) : 150.0 * (load - 0.3)));
    m.tps = static_cast<int>(std::lround(8.0 + 240.0 * load));
    m.input1 = static_cast<int>(std::lround(127.0 + 100.0 * std::sin(t * 0.5)));
    m.configBits = 0x01;
    m.input2 = static_cast<int>(std::lround(200.0 + 1200.0 * load)); // oil pressure x 10
    m.input2Format = 0x02;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    int type = 4;
    int com = 1;
    std::string dir;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view arg = argv[i];
        // Every option takes a value, so a last argument standing alone leads to the usage text.
        if (i + 1 >= argc)
            return Usage();
        const std::string_view value = argv[++i];
        if (arg == "--type")
        {
            if (!ParseInt(value, type))
                return Usage();
        }
        else if (arg == "--com")
        {
            if (!ParseInt(value, com) || com < 1 || com > 255)
                return Usage();
        }
        else if (arg == "--dir")
            dir = value;
        else
            return Usage();
    }
    sim::DeviceModel model;
    if (!sim::ModelForType(type, model))
    {
        std::fprintf(stderr, "vmr-sim: device type %d is not a live device type\n", type);
        return 2;
    }
    if (dir.empty())
    {
        const char* env = std::getenv("VMR_COMPORT_DIR");
        // The option comes first, then a non-empty environment variable, then the platform's
        // folder.
        dir = env && *env ? env : platform::ComPortsFolder();
    }
    std::error_code ec;
    // This form reports failure in ec instead of throwing; whether the program can go on is
    // decided by Attach.
    std::filesystem::create_directories(dir, ec);

    sim::DeviceSimulator device(model);
    // Set before attaching, so the meter starts out with idle values.
    device.SetValues(EngineAt(0.0));
    if (!device.Attach(com, dir))
    {
        std::fprintf(stderr, "vmr-sim: cannot attach COM%d in %s\n", com, dir.c_str());
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("vmr-sim: device type %d (model %u, firmware %u.%u) on COM%d = %s -> %s\n", type,
                model.modelCode, model.firmwareVersion, model.revision, com,
                device.LinkPath().c_str(), device.SlavePath().c_str());
    // Output into a pipe is buffered, so without this a reader waiting for the link's name would
    // not see it yet.
    std::fflush(stdout);
    double t = 0.0;
    while (!g_stop)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Time advances by a fixed step, not by the clock: 600 rounds make one cycle.
        t += 0.05;
        device.SetValues(EngineAt(t));
    }
    device.Detach();
    std::printf("vmr-sim: stopped\n");
    return 0;
}

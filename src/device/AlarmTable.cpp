/*
 * Fills alarm tables with defaults and moves them between memory, a serial device and the settings
 * store. One route exchanges registers one at a time while stepping through two command pages; the
 * other reads the whole configuration block, patches the alarm bytes and writes it back. Both need
 * a successful MakeInitialContact first, and both stamp the last command tick when they are done
 * with the port. They share the raw encodings (tenths, volts on a 0-255 scale, engine speed as a
 * period, mask bits) and the settings section of the dataset, where the user's own engine speed is
 * kept.
 */
#include "device/AlarmTable.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "common/NumberFormat.h"
#include "common/ProfileSection.h"
#include "device/PortHolder.h"
#include "device/RealtimeFrame.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "platform/Clock.h"

namespace
{

// The position is the alarm index, as in kAbove. The names are also keys in the settings store, so
// a changed spelling would no longer match values already stored.
constexpr const char* kRegistryNames[kAlarmCount] = {
    "EGT",     "Boost",      "TPS",       "RPM",        "AFRLean",
    "AFRRich", "User1 High", "User1 Low", "User2 High", "User2 Low",
};
constexpr std::uint16_t kAbove[kAlarmCount] = {1, 1, 1, 1, 1, 0, 1, 0, 1, 0};
constexpr unsigned kNameIdBase = 2516;

// Register numbers of the alarm pages: queries read, stores write.
constexpr std::uint8_t kQueryMultipleMask = 0x10;
constexpr std::uint8_t kQueryDuration = 0x16;
constexpr std::uint8_t kQuerySingleMask = 0x62;
// Each store register is one below its query register: 0x0F and 0x10, 0x15 and 0x16, 'a' (0x61)
// and 0x62.
constexpr std::uint8_t kStoreMultipleMask = 0x0F;
constexpr std::uint8_t kStoreDuration = 0x15;
constexpr std::uint8_t kStoreSingleMask = 'a';

// Truncation towards zero that stays defined for any value: NaN gives 0, values beyond the
// 32-bit range saturate.
std::int64_t TruncSafe(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483648LL;
    return static_cast<std::int64_t>(v);
}

// Limits instead of wrapping: a plain cast would turn 256 into 0 and so store the lowest threshold
// for one slightly too high.
std::uint8_t Saturate8(std::int64_t v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

std::uint16_t Saturate16(std::int64_t v)
{
    return static_cast<std::uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

std::int32_t ClampDuration(std::int32_t v)
{
    return v < 0 ? 0 : (v > kAlarmDurationMax ? kAlarmDurationMax : v);
}

// A record with 0 cylinders gives a factor of 0 in ExchangeDeviceAlarmBlock. The engine speed is
// then neither taken from the device nor sent to it, while the other alarms are exchanged as
// usual.
bool UsableRpmFactor(float factor)
{
    return std::isfinite(factor) && factor > 0.0f;
}

// The period the device compares with for an engine speed (the same formula turns one into the
// other); 0 for speed 0. A period the register cannot hold saturates.
std::uint16_t RpmToPeriod(std::int32_t rpm, float factor)
{
    if (rpm == 0)
        return 0;
    return Saturate16(TruncSafe(PeriodToRpm(static_cast<float>(rpm), factor)));
}

// The speed is cut to a whole number and limited to 65535. Since the period was cut too, a speed
// may come back slightly different from the one stored, which ApplyStoredRpm makes up for.
std::int32_t PeriodToIntRpm(std::uint16_t period, float factor)
{
    return static_cast<std::int32_t>(
        Saturate16(TruncSafe(PeriodToRpm(static_cast<float>(period), factor))));
}

// The user's own engine speed from the settings is shown when it maps to the same period as the
// one read; a stored figure outside the alarm's range is not taken.
void ApplyStoredRpm(AlarmEntry& entry, float factor, CProfileSection& section)
{
    section.SetEntryName("RPM_Value");
    std::int32_t stored = 0;
    section.TransferInt(0, &stored, 0);
    if (stored < entry.IntMin || stored > entry.IntMax)
        return;
    // The entry must already hold the speed read from the device. The stored speed takes the same
    // way to a period and back, so both sides carry the same rounding: if 4400 came back as 4398,
    // a reading of 4398 would be replaced by 4400.
    if (PeriodToIntRpm(RpmToPeriod(stored, factor), factor) == entry.IntThreshold)
        entry.IntThreshold = stored;
}

void WriteStoredRpm(const AlarmEntry& entry, CProfileSection& section)
{
    section.SetEntryName("RPM_Value");
    std::int32_t value = entry.IntThreshold;
    section.TransferInt(1, &value, 0);
}

void WriteIntValue(CProfileSection& section, const char* name, std::int32_t value)
{
    section.SetEntryName(name);
    section.TransferInt(1, &value, 0);
}

float TenthsToFloat(int raw)
{
    return static_cast<float>(raw) / 10.0f;
}

float ByteToVolts(int raw)
{
    // 255 stands for 5 V, so one step is about 0.02 V and 128 gives 2.51 V.
    return static_cast<float>(raw * 5) / 255.0f;
}

std::int64_t FloatToTenths(float v)
{
    // The product is rounded to float before it is cut. 9.7 is held as about 9.6999998; as a float
    // the product is 97, whereas cutting the unrounded product would give 96.
    return TruncSafe(static_cast<float>(v * 10.0f));
}

std::int64_t VoltsToByte(float v)
{
    // 3.5 V gives 178.5, cut to 178, which ByteToVolts reads back as about 3.49 V.
    return TruncSafe(static_cast<float>(v * 255.0f / 5.0f));
}

// The register exchange's walk through the device's alarm pages.
class RegisterExchange
{
public:
    // Holds the port by reference, so the port must outlive the exchange. A failed write is only
    // remembered in m_writeFailed and the walk goes on, so that the closing commands are still
    // sent; the result is judged at the end.
    RegisterExchange(SerialPort_Velmarist& port) : m_port(port) {}

    // A command byte on its own; '\n', '7' and '0' are followed by the command pause.
    void Send(char c)
    {
        if (!m_port.SendCommandChar(c))
            m_writeFailed = true;
    }
    // A byte without any pause (masks and duration).
    bool SendRaw(std::uint8_t b)
    {
        // The result lets a caller leave out the data byte when its register byte did not go
        // through, since a lone data byte could be taken for a command.
        if (m_port.SendByte(b))
            return true;
        m_writeFailed = true;
        return false;
    }
    void Store(std::uint8_t reg, std::uint8_t value)
    {
        if (!m_port.SendCommandWithByte(reg, value))
            m_writeFailed = true;
    }
    void StoreWord(std::uint16_t value, std::uint8_t high, std::uint8_t low)
    {
        if (!m_port.SendWordValue(value, high, low))
            m_writeFailed = true;
    }
    bool Query(std::uint8_t reg, int& value)
    {
        // The value is assigned only on success, so after a failed query the caller keeps what it
        // had.
        std::uint8_t b = 0;
        if (!m_port.QueryByte(reg, b))
            return false;
        value = b;
        return true;
    }
    bool QueryWord(std::uint8_t high, std::uint8_t low, int& value)
    {
        // High byte first: 3 and 32 give 3 * 256 + 32 = 800. If either half fails, the value stays
        // as it was.
        int h = 0, l = 0;
        if (!Query(high, h) || !Query(low, l))
            return false;
        value = h * 256 + l;
        return true;
    }
    // Into the second register page from the alarm registers.
    void SwitchPage()
    {
        // Acts only from the first page. The second call finds the marker at 'N' and sends
        // nothing, so both user-input-1 alarms can call it without knowing which of them came
        // first.
        if (m_marker != 'W')
            return;
        Send('G');
        Send('B');
        m_marker = 'N';
    }

    // Tells where the walk stands: 'W' on the page opened with 'A', 'N' on the one opened with
    // 'B', 'S' after that second page was closed. The bytes for the next page change and for the
    // ending depend on it, so it must be updated with each change made after the loop has begun.
    char m_marker = 0;
    bool m_writeFailed = false;

private:
    SerialPort_Velmarist& m_port;
};

} // namespace

const char* AlarmRegistryName(int index)
{
    return index >= 0 && index < kAlarmCount ? kRegistryNames[index] : "";
}

void SetDefaultAlarmTable(AlarmTable& table, int firmwareVersion)
{
    table.fill(AlarmEntry{});
    for (int i = 0; i < kAlarmCount; ++i)
    {
        AlarmEntry& e = table[static_cast<std::size_t>(i)];
        // Indices 0 to 5 are available with any firmware, 6 from version 11, 7 from 12 and the
        // last two from 14. ExchangeDeviceAlarms skips the others; the block route does not look
        // at this flag.
        e.Available = (i <= 5 || (i <= 6 && firmwareVersion >= 11) ||
                       (i <= 7 && firmwareVersion >= 12) || firmwareVersion >= 14)
                          ? 1
                          : 0;
        e.Index = static_cast<std::uint16_t>(i);
        e.Active = 0;
        e.Single = 1;
        e.NameId = static_cast<std::int32_t>(kNameIdBase + static_cast<unsigned>(i));
        e.Above = kAbove[i];
        e.Multiple = 0;
        // Must agree with the ints and floats calls below, because the editing code picks the
        // integer or the float fields by it.
        e.ValueKind = (i == kAlarmEgt || i == kAlarmTps || i == kAlarmRpm) ? 0 : 1;
        e.Unit = 0;
        e.Changed = 0;
    }
    auto ints = [&](int i, std::int32_t mn, std::int32_t th, std::int32_t mx)
    {
        AlarmEntry& e = table[static_cast<std::size_t>(i)];
        e.IntMin = mn;
        e.IntThreshold = th;
        e.IntMax = mx;
    };
    auto floats = [&](int i, float mn, float th, float mx)
    {
        AlarmEntry& e = table[static_cast<std::size_t>(i)];
        e.FloatMin = mn;
        e.FloatThreshold = th;
        e.FloatMax = mx;
    };
    ints(kAlarmEgt, 0, 800, 1000);
    ints(kAlarmTps, 0, 92, 100);
    ints(kAlarmRpm, 0, 4400, 13500);
    // Only 9, 13 and the versions from 14 have their own range. The last branch serves 10 to 12
    // and also everything below 9.
    if (firmwareVersion >= 14)
        floats(kAlarmBoost, 0.0f, 100.0f, 150.0f);
    else if (firmwareVersion == 13)
        floats(kAlarmBoost, 0.0f, 43.0f, 61.0f);
    else if (firmwareVersion == 9)
        floats(kAlarmBoost, 0.0f, 15.0f, 25.5f);
    else
        floats(kAlarmBoost, 0.0f, 28.0f, 35.5f);
    floats(kAlarmAfrLean, 9.6f, 16.5f, 21.1f);
    floats(kAlarmAfrRich, 9.6f, 12.5f, 21.1f);
    floats(kAlarmUser1High, 0.0f, 3.5f, 5.0f);
    floats(kAlarmUser1Low, 0.0f, 1.5f, 5.0f);
    floats(kAlarmUser2High, -40.0f, 5.0f, 300.0f);
    floats(kAlarmUser2Low, -40.0f, 5.0f, 300.0f);
}

// Compares only what can be set for an alarm: flags and thresholds. Differences in Unit, Changed
// or the limits do not count, and floats must match exactly.
int AlarmTablesDiffer(const AlarmTable& a, const AlarmTable& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].Single != b[i].Single || a[i].Multiple != b[i].Multiple ||
            a[i].IntThreshold != b[i].IntThreshold || a[i].FloatThreshold != b[i].FloatThreshold)
            return 1;
    }
    return 0;
}

// Exchanges name and direction only; thresholds and flags stay with their index. A second call
// restores the first state, so the caller has to keep track of whether the pair is swapped. The
// count is checked because the last two entries are accessed.
int SwapUser2Alarms(AlarmEntry* table, int count)
{
    if (!table || count < kAlarmCount)
        return 0;
    std::swap(table[kAlarmUser2High].NameId, table[kAlarmUser2Low].NameId);
    std::swap(table[kAlarmUser2High].Above, table[kAlarmUser2Low].Above);
    return 1;
}

// Writes the device unit whatever Unit says; the unit is stored under a key of its own. The
// decimals follow the index, not ValueKind.
void FormatAlarmRegistryValue(int index, const AlarmEntry& entry, std::string& text)
{
    switch (index)
    {
    case kAlarmEgt:
    case kAlarmTps:
    case kAlarmRpm:
        text = FormatText("%d", entry.IntThreshold);
        break;
    case kAlarmBoost:
    case kAlarmAfrLean:
    case kAlarmAfrRich:
        text = FormatText("%0.1f", static_cast<double>(entry.FloatThreshold));
        break;
    case kAlarmUser1High:
    case kAlarmUser1Low:
    case kAlarmUser2High:
    case kAlarmUser2Low:
        text = FormatText("%0.2f", static_cast<double>(entry.FloatThreshold));
        break;
    default:
        text.clear();
        break;
    }
}

int ConvertTemperatureUnit(int value, int toFahrenheit)
{
    // Rounded half up also below zero (-40 C is -40 F).
    const double v = toFahrenheit ? value * 1.8 + 32.0 : (value - 32) / 1.8;
    // 1 F is -17.22 C; adding 0.5 gives -16.72, which floor takes to -17, while cutting towards
    // zero would give -16.
    return static_cast<int>(TruncSafe(std::floor(v + 0.5)));
}

float ConvertAlarmUnit(float value, int toAlternative, int index)
{
    // The factors are the float constants widened to double in both directions, so converting
    // there and back returns the value up to float rounding.
    const double v = value;
    switch (index)
    {
    case kAlarmBoost:
        return static_cast<float>(toAlternative ? v * static_cast<double>(0.069f)
                                                : v / static_cast<double>(0.069f));
    case kAlarmAfrLean:
    case kAlarmAfrRich:
        return static_cast<float>(toAlternative ? v / static_cast<double>(14.7f)
                                                : v * static_cast<double>(14.7f));
    default:
        return value;
    }
}

// Any mode other than kAlarmRead writes. The walk is fixed: mask and duration of the second page
// when reading, then the first page, the thresholds in index order, the masks when writing, and
// the closing bytes. A read returns 1 even if single registers gave no answer, except for EGT; a
// write returns 0 as soon as one byte failed.
int ExchangeDeviceAlarms(SerialPort_Velmarist* port, AlarmTable& table, AlarmSettings& settings,
                         int mode, int firmwareVersion, float rpmFactor, int dataset,
                         int* singleMaskOut, int* multipleMaskOut, platform::SettingsStore& store)
{
    // Cleared before anything can fail, so a caller sees 0 after each early return.
    if (singleMaskOut)
        *singleMaskOut = 0;
    if (multipleMaskOut)
        *multipleMaskOut = 0;
    if (!port)
        return 0;
    const bool reading = mode == kAlarmRead;
    CProfileSection section(store);
    section.SetSectionName(FormatText("AlarmsDataset%d", dataset));
    int singleMask = 0;
    int multipleMask = 0;

    // A device that keeps streaming takes no register commands.
    if (!port->MakeInitialContact(nullptr))
    {
        port->SetLastCommandTick(platform::TickCount());
        return 0;
    }
    RegisterExchange x(*port);

    // Older firmware is not asked for these registers. The multiple mask then stays 0, and the
    // loop clears Multiple in the entries it covers.
    if (reading && firmwareVersion >= 11)
    {
        x.Send('B');
        if (x.Query(kQueryMultipleMask, multipleMask))
            WriteIntValue(section, "WRN_REG_3", multipleMask);
        int duration = 0;
        if (firmwareVersion >= 12 && x.Query(kQueryDuration, duration))
        {
            duration = ClampDuration(duration);
            // A duration that differs from the settings marks them as changed, and a later write
            // with these settings then sends masks and duration even if no alarm was edited.
            if (duration != settings.Duration)
            {
                settings.Duration = duration;
                settings.Changed = 1;
            }
        }
        if (firmwareVersion >= 12)
            WriteIntValue(section, "AlarmDuration", settings.Duration);
        // Closes the second page before 'A' opens the first. Reading leaves it with a tab, writing
        // with a newline.
        x.Send('\t');
    }

    x.Send('A');
    if (reading && x.Query(kQuerySingleMask, singleMask))
        WriteIntValue(section, "WRNreg", singleMask);
    x.m_marker = 'W';
    // The duration goes out together with the masks, so a change to it alone must also start the
    // mask write.
    bool mustWriteMasks = !reading && settings.Changed != 0;
    bool anySingle = false;
    const bool factorUsable = UsableRpmFactor(rpmFactor);

    for (int i = 0; i < kAlarmCount; ++i)
    {
        AlarmEntry& e = table[static_cast<std::size_t>(i)];
        if (!e.Available)
            continue;
        const int bit = 1 << i;
        if (!reading)
        {
            // One mask byte covers all alarms, so a change to a single entry means the whole byte
            // is sent again.
            if (e.Changed)
                mustWriteMasks = true;
            // Each mask is one byte with the alarm index as bit number: EGT and RPM together give
            // 1 + 8 = 9. The two user-input-2 alarms have no bit and no register on this route and
            // only get their settings entries.
            if (i <= 7)
            {
                if (e.Single)
                {
                    singleMask |= bit;
                    anySingle = true;
                }
                if (e.Multiple)
                    multipleMask |= bit;
            }
        }
        else if (i <= 7)
        {
            e.Single = (singleMask & bit) ? 1 : 0;
            e.Multiple = (multipleMask & bit) ? 1 : 0;
        }

        int raw = 0;
        if (reading)
        {
            switch (i)
            {
            case kAlarmEgt:
                // EGT comes first and serves as the test for a device that answers. With the later
                // registers a failed query just leaves the threshold as it was.
                if (!x.QueryWord(0x48, 0x49, raw))
                {
                    // No device: leave the page and the command mode, and let go of the port.
                    port->SendCommandChar('G');
                    port->SendCommandChar('1');
                    port->SetLastCommandTick(platform::TickCount());
                    port->Close();
                    return 0;
                }
                e.IntThreshold = raw;
                break;
            case kAlarmBoost:
                if (x.QueryWord(0x53, 0x54, raw))
                    e.FloatThreshold = TenthsToFloat(raw);
                break;
            case kAlarmTps:
                if (x.Query(0x56, raw))
                    e.IntThreshold = raw;
                break;
            case kAlarmRpm:
                if (x.QueryWord(0x59, 0x60, raw) && factorUsable)
                {
                    e.IntThreshold = PeriodToIntRpm(static_cast<std::uint16_t>(raw), rpmFactor);
                    ApplyStoredRpm(e, rpmFactor, section);
                }
                break;
            case kAlarmAfrLean:
                if (x.Query(0x66, raw))
                    e.FloatThreshold = TenthsToFloat(raw);
                break;
            case kAlarmAfrRich:
                if (x.Query(0x64, raw))
                    e.FloatThreshold = TenthsToFloat(raw);
                break;
            case kAlarmUser1High:
                // The user-input-1 registers lie on the second page. Since the loop runs upwards,
                // no register of the first page is needed after this until the masks.
                x.SwitchPage();
                if (x.Query(0x12, raw))
                    e.FloatThreshold = ByteToVolts(raw);
                break;
            case kAlarmUser1Low:
                x.SwitchPage();
                if (x.Query(0x14, raw))
                    e.FloatThreshold = ByteToVolts(raw);
                break;
            default:
                break;
            }
        }
        else if (e.Changed)
        {
            // Only edited thresholds are sent. Changed is not cleared here, so writing the same
            // table again sends them again.
            switch (i)
            {
            case kAlarmEgt:
                x.StoreWord(Saturate16(e.IntThreshold), 0x42, 0x43);
                break;
            case kAlarmBoost:
                x.StoreWord(Saturate16(FloatToTenths(e.FloatThreshold)), 0x51, 0x52);
                break;
            case kAlarmTps:
                x.Store(0x55, Saturate8(e.IntThreshold));
                break;
            case kAlarmRpm:
                WriteStoredRpm(e, section);
                // Without a usable factor the device's period is left as it is.
                if (factorUsable)
                    x.StoreWord(RpmToPeriod(e.IntThreshold, rpmFactor), 0x57, 0x58);
                break;
            case kAlarmAfrLean:
                x.Store(0x65, Saturate8(FloatToTenths(e.FloatThreshold)));
                break;
            case kAlarmAfrRich:
                x.Store(0x63, Saturate8(FloatToTenths(e.FloatThreshold)));
                break;
            case kAlarmUser1High:
                x.SwitchPage();
                x.Store(0x11, Saturate8(VoltsToByte(e.FloatThreshold)));
                break;
            case kAlarmUser1Low:
                x.SwitchPage();
                x.Store(0x13, Saturate8(VoltsToByte(e.FloatThreshold)));
                break;
            default:
                break;
            }
        }

        // Stored in both directions and for unedited alarms too, so the settings follow the table,
        // including a threshold kept after a failed query.
        std::string text;
        FormatAlarmRegistryValue(i, e, text);
        section.SetEntryName(kRegistryNames[i]);
        section.TransferString(1, &text, "");
        WriteIntValue(section, (std::string(kRegistryNames[i]) + "_Units").c_str(), e.Unit);
        // Derived from the flags, so it has to come after the masks have been applied above.
        e.Active = (e.Single || e.Multiple) ? 1 : 0;
    }

    if (singleMaskOut)
        *singleMaskOut = singleMask;
    if (multipleMaskOut)
        *multipleMaskOut = multipleMask;

    if (!reading && mustWriteMasks)
    {
        auto firstPage = [&]
        {
            // From 'N' the second page must be closed before 'A' opens the first. After 'S' it is
            // closed already, and at 'W' the walk is on the right page and sends nothing.
            if (x.m_marker == 'N')
            {
                x.Send('\n');
                x.Send('A');
            }
            else if (x.m_marker == 'S')
                x.Send('A');
            x.m_marker = 'W';
            // The settings take the mask only when both the register byte and the mask byte went
            // out.
            if (x.SendRaw(kStoreSingleMask) && x.SendRaw(static_cast<std::uint8_t>(singleMask)))
                WriteIntValue(section, "WRNreg", singleMask);
            if (anySingle && firmwareVersion < 11)
            {
                x.Send('E');
                WriteIntValue(section, "Input1IsWarnOutput", 1);
            }
        };
        auto secondPage = [&]
        {
            // Leaves the marker at 'W' for older firmware, so the ending below still closes the
            // first page.
            if (firmwareVersion < 11)
                return;
            if (x.m_marker == 'W')
            {
                x.Send('G');
                x.Send('B');
            }
            else if (x.m_marker == 'S')
                x.Send('B');
            if (x.SendRaw(kStoreMultipleMask) && x.SendRaw(static_cast<std::uint8_t>(multipleMask)))
                WriteIntValue(section, "WRN_REG_3", multipleMask);
            // The duration has no pause between register and value, like the masks, and is limited
            // again because the settings may hold any number.
            if (firmwareVersion >= 12 && x.SendRaw(kStoreDuration))
                x.SendRaw(static_cast<std::uint8_t>(ClampDuration(settings.Duration)));
            x.Send('\n');
            x.m_marker = 'S';
        };
        // Starts with the page the walk is on, which saves a page change. From 'W' the order is
        // first, second, ending at 'S'; from 'N' it is second, first, ending at 'W'. A newer
        // device gets both masks either way.
        if (x.m_marker != 'N')
        {
            firstPage();
            secondPage();
        }
        else
        {
            secondPage();
            firstPage();
        }
    }

    // At 'S' the page has been closed already, so only the final command follows.
    if (x.m_marker == 'N')
        x.Send(reading ? '\t' : '\n');
    else if (x.m_marker == 'W')
        x.Send('G');
    x.Send(reading ? '1' : (firmwareVersion < 14 ? '7' : '0'));
    port->SetLastCommandTick(platform::TickCount());
    // Write failures are ignored for a read. For a write, a failed page change or closing byte
    // counts as much as a failed threshold, because the values may not have arrived.
    return x.m_writeFailed && !reading ? 0 : 1;
}

// Writing also begins by reading the block, so the bytes that belong to no alarm go back as the
// device has them. Unlike the register route it handles all entries without regard to Available or
// Changed. If the block does not arrive complete, it returns before touching table or settings.
int ExchangeDeviceAlarmBlock(CFileStruct_DeviceRecord* record, AlarmTable& table,
                             AlarmSettings& settings, int mode, int dataset, std::uint8_t* copy256,
                             platform::SettingsStore& store)
{
    if (!record)
        return 0;
    PortHolder* holder = record->GetPortHolder();
    if (!holder || !holder->port)
        return 0;
    SerialPort_Velmarist& port = *holder->port;
    const bool reading = mode == kAlarmRead;
    CProfileSection section(store);
    section.SetSectionName(FormatText("AlarmsDataset%d", dataset));

    constexpr int kSize = SerialPort_Velmarist::kConfigBlockSize;
    std::uint8_t block[kSize] = {};
    // Bytes read from a device that still streams would be frame bytes, not its block.
    int got = port.MakeInitialContact(nullptr) ? port.ReadConfigBlock(block) : 0;
    // Sent before the size is checked, so that a short read also ends the command session.
    port.SendCommandChar('1');
    port.SetLastCommandTick(platform::TickCount());
    if (got != kSize)
        return 0;

    // Half the cylinder count: 4 cylinders give 2.0. The register route gets this factor from its
    // caller instead.
    const float factor = record->GetEngineCylinders() * 0.5f;
    const bool factorUsable = UsableRpmFactor(factor);
    int multipleMask = block[1];
    int singleMask = block[13];
    int single2Mask = block[16];
    int multiple2Mask = block[21];
    if (reading)
    {
        // The settings now equal the device, so Changed is cleared here, whereas the register
        // route sets it when the duration differs.
        settings.Duration = ClampDuration(block[3]);
        settings.Changed = 0;
        // The buffer must have room for kSize bytes; null means no copy is wanted.
        if (copy256)
            std::memcpy(copy256, block, kSize);
    }
    else
    {
        // All eight bits of these two masks belong to alarms, so they are rebuilt from zero. In
        // the other two only 0x06 is cleared: 0x87 becomes 0x81.
        multipleMask = 0;
        singleMask = 0;
        // Bits beside those of the two user-input-2 alarms are kept as the device has them.
        single2Mask &= ~0x06;
        multiple2Mask &= ~0x06;
    }

    // Words lie high byte first, in the order putWord writes them: 800 is stored as 3 and 32.
    auto word = [&](int at) { return block[at] * 256 + block[at + 1]; };
    auto putWord = [&](int at, std::uint16_t v)
    {
        block[at] = static_cast<std::uint8_t>(v >> 8);
        block[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
    };

    for (int i = 0; i < kAlarmCount; ++i)
    {
        AlarmEntry& e = table[static_cast<std::size_t>(i)];
        // Chooses the mask pair once, so that reading and writing below need no special case for
        // the last two alarms. Those use 0x02 and 0x04, exactly the bits cleared above.
        int* singleBits = i <= 7 ? &singleMask : &single2Mask;
        int* multipleBits = i <= 7 ? &multipleMask : &multiple2Mask;
        const int bit = i <= 7 ? (1 << i) : (i == kAlarmUser2High ? 0x02 : 0x04);
        if (reading)
        {
            e.Single = (*singleBits & bit) ? 1 : 0;
            e.Multiple = (*multipleBits & bit) ? 1 : 0;
            switch (i)
            {
            case kAlarmEgt:
                e.IntThreshold = word(5);
                break;
            case kAlarmBoost:
                e.FloatThreshold = TenthsToFloat(word(7));
                break;
            case kAlarmTps:
                e.IntThreshold = block[10];
                break;
            case kAlarmRpm:
                if (factorUsable)
                {
                    e.IntThreshold = PeriodToIntRpm(static_cast<std::uint16_t>(word(11)), factor);
                    ApplyStoredRpm(e, factor, section);
                }
                break;
            case kAlarmAfrLean:
                e.FloatThreshold = TenthsToFloat(block[15]);
                break;
            case kAlarmAfrRich:
                e.FloatThreshold = TenthsToFloat(block[14]);
                break;
            case kAlarmUser1High:
                e.FloatThreshold = ByteToVolts(block[2]);
                break;
            case kAlarmUser1Low:
                e.FloatThreshold = ByteToVolts(block[4]);
                break;
            case kAlarmUser2High:
                // Signed, so that thresholds below zero come back as written.
                e.FloatThreshold = static_cast<std::int16_t>(word(17));
                break;
            case kAlarmUser2Low:
                e.FloatThreshold = static_cast<std::int16_t>(word(19));
                break;
            default:
                break;
            }
        }
        else
        {
            // Bits are only ever added here, so a switched-off alarm depends on the masks having
            // been cleared before the loop.
            if (e.Single)
                *singleBits |= bit;
            if (e.Multiple)
                *multipleBits |= bit;
            switch (i)
            {
            case kAlarmEgt:
                putWord(5, Saturate16(e.IntThreshold));
                break;
            case kAlarmBoost:
                putWord(7, Saturate16(FloatToTenths(e.FloatThreshold)));
                break;
            case kAlarmTps:
                block[10] = Saturate8(e.IntThreshold);
                break;
            case kAlarmRpm:
                WriteStoredRpm(e, section);
                if (factorUsable)
                    putWord(11, RpmToPeriod(e.IntThreshold, factor));
                break;
            case kAlarmAfrLean:
                block[15] = Saturate8(FloatToTenths(e.FloatThreshold));
                break;
            case kAlarmAfrRich:
                block[14] = Saturate8(FloatToTenths(e.FloatThreshold));
                break;
            case kAlarmUser1High:
                block[2] = Saturate8(VoltsToByte(e.FloatThreshold));
                break;
            case kAlarmUser1Low:
                block[4] = Saturate8(VoltsToByte(e.FloatThreshold));
                break;
            case kAlarmUser2High:
            case kAlarmUser2Low:
            {
                // Stored as a signed whole number: 5.7 becomes 5, and -40 becomes the bytes 0xFF
                // and 0xD8. The limit comes before the narrowing, since a value beyond 16 bits
                // would change its sign.
                std::int64_t v = TruncSafe(e.FloatThreshold);
                v = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
                putWord(i == kAlarmUser2High ? 17 : 19,
                        static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
                break;
            }
            default:
                break;
            }
        }
        e.Active = (e.Single || e.Multiple) ? 1 : 0;
    }
    // A read ends here; everything below changes the block or the device.
    if (reading)
        return 1;

    // The masks can go in only now, when each alarm has added its bits.
    block[1] = static_cast<std::uint8_t>(multipleMask);
    block[13] = static_cast<std::uint8_t>(singleMask);
    block[16] = static_cast<std::uint8_t>(single2Mask);
    block[21] = static_cast<std::uint8_t>(multiple2Mask);
    block[3] = static_cast<std::uint8_t>(ClampDuration(settings.Duration));
    // Taken before the write, so the caller gets the patched block even if the device does not
    // accept it.
    if (copy256)
        std::memcpy(copy256, block, kSize);
    int stored = 0;
    // The '1' after the read ended the session, so contact has to be made again. If that fails,
    // stored stays 0 and the record is left alone.
    if (port.MakeInitialContact(nullptr))
        stored = port.WriteConfigBlock(block, kSize / 2);
    port.SendCommandChar('1');
    port.SetLastCommandTick(platform::TickCount());
    // The record takes the new block only after a successful write, so that it does not show
    // alarms the device has not stored.
    if (stored)
        record->SetConfigBlock(kSize, block);
    return stored ? 1 : 0;
}

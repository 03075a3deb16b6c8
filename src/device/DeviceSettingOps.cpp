/*
 * Carries out the setting commands for one device: pressure calibration, switch point, option
 * flags, factory image and user-input-2 preset, along with the matching menu checks and display
 * ranges. The commands that talk to a device typically take a recording suspend guard, get an open
 * port from GetCommandDevice, let CheckSupport identify the device through the shared command mode
 * object, then write and read back. The keep-open argument of that check decides what follows:
 * with 1 the command goes on in command mode and has to leave it itself, with 0 it makes contact
 * anew. Batch runs collect results in the application object and suppress the success messages,
 * while failures are still shown.
 */
#include "device/DeviceSettingOps.h"

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/UserInterface.h"
#include "device/AlarmTable.h"
#include "device/DeviceCommandMode.h"
#include "device/Input2Presets.h"
#include "device/Input2Sensor.h"
#include "device/PortHolder.h"
#include "device/RealtimeFrame.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "res/StringTable.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Discarding old frames asks for up to 10 times 30, that is 300 frames.
constexpr int kLiveFrameReads = 10;
constexpr int kLiveFramesPerRead = 30;
constexpr std::uint32_t kLiveSettleMs = 100;
constexpr std::uint32_t kOneShotReplyMs = 500;

// Register access of command mode.
constexpr char kRegisterAccess = 'B';
constexpr char kRegisterEnd = '\t';
constexpr char kRegisterStore = '\n';
constexpr char kLeaveCommandMode = '1';
// For both registers the query code is one above the store code: 0x0E reads what 0x0D stores, 0x0C
// reads what 0x0B stores.
constexpr std::uint8_t kQueryOptionFlags = 0x0E;
constexpr std::uint8_t kStoreOptionFlags = 0x0D;
constexpr std::uint8_t kQuerySwitchPoint = 0x0C;
constexpr std::uint8_t kStoreSwitchPoint = 0x0B;

constexpr std::uint8_t kCmdCalibrate = '9';
constexpr std::uint8_t kCmdCalibrationReset = 0x40;
// Each direction has its own confirmation, so the answer to a reset is not accepted for a
// calibration.
constexpr std::uint8_t kCalibratedReply = 1;
constexpr std::uint8_t kCalibrationResetReply = 3;

// Gives null for a missing record, holder or port alike, so callers need a single test.
SerialPort_Velmarist* PortOf(const CFileStruct_DeviceRecord* record)
{
    PortHolder* holder = record ? record->GetPortHolder() : nullptr;
    return holder ? holder->port : nullptr;
}

// Used after one-shot commands and unit changes; the register and block sessions end through
// LeaveCommandMode with '1' instead.
char EndByteFor(const CFileStruct_DeviceRecord& record)
{
    return record.TypeCode() == 4 ? '0' : '7';
}

void LeaveCommandMode(SerialPort_Velmarist& port)
{
    port.SendCommandChar(kLeaveCommandMode);
    port.SetLastCommandTick(platform::TickCount());
}

// 'B', the query, '\t': the register's value when exactly one byte came back.
bool ReadRegister(SerialPort_Velmarist& port, std::uint8_t query, std::uint8_t& value)
{
    port.SendCommandChar(kRegisterAccess);
    std::uint8_t reply = 0;
    const bool got = port.QueryByte(query, reply) == 1;
    // On failure the value stays untouched, so the caller's starting value survives. The callers
    // send the closing '\t' themselves, once, after their last register access.
    if (got)
        value = reply;
    return got;
}

// 'B', the store with its value, '\n' with its pause.
void WriteRegister(SerialPort_Velmarist& port, std::uint8_t store, std::uint8_t value)
{
    port.SendCommandChar(kRegisterAccess);
    port.SendCommandWithByte(store, value);
    port.SendCommandChar(kRegisterStore);
}

// Applies a tri-state choice to one bit: -1 keeps it.
std::uint8_t ApplyChoice(std::uint8_t value, int bit, int choice)
{
    // Setting bit 1 in 0x04 gives 0x06, clearing it gives 0x04 again. Numbers other than 0 and 1
    // keep the bit just as -1 does.
    if (choice == 0)
        return static_cast<std::uint8_t>(value & ~(1u << bit));
    if (choice == 1)
        return static_cast<std::uint8_t>(value | (1u << bit));
    return value;
}

// Sets the unit of a parameter's controls, then their range, as the visual manager takes it.
void ApplyUnitAndRange(int unitKind, int unit, int variant, std::uint16_t parameterId,
                       float minimum, float maximum)
{
    IUserInterface& ui = GetUserInterface();
    const std::int32_t pair[2] = {unit, variant};
    // The unit must go first: whether it changed anything selects the last argument of the range
    // call, 1 for a change and 2 for none.
    int changed = 0;
    ui.ApplySettingToControls(unitKind, pair, static_cast<int>(sizeof pair), parameterId, &changed,
                              0);
    const float range[2] = {minimum, maximum};
    int rangeChanged = 0;
    ui.ApplySettingToControls(4, range, static_cast<int>(sizeof range), parameterId, &rangeChanged,
                              changed ? 1 : 2);
}

} // namespace

const std::array<std::uint8_t, 128>& FactoryDefaultImage()
{
    // Built once on the first call and then shared; callers get a reference to the same constant
    // image.
    static const std::array<std::uint8_t, 128> image = []
    {
        std::array<std::uint8_t, 128> b{};
        const std::uint8_t first[16] = {0x10, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFA, 0x00,
                                        0xC8, 0x30, 0x5F, 0x00, 0x87, 0x01, 0x60, 0xC8};
        const std::uint8_t second[3] = {0x00, 0x03, 0xFF};
        const std::uint8_t fourth[16] = {0x00, 0x00, 0x0B, 0x01, 0x0B, 0x01, 0x0B, 0x01,
                                         0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01};
        // The array starts zeroed, so the gaps between the copied pieces, bytes 19 to 47 and 64 to
        // 79, stay 0. The fill covers bytes 82 to 127.
        std::memcpy(b.data(), first, sizeof first);
        std::memcpy(b.data() + 16, second, sizeof second);
        std::memcpy(b.data() + 48, fourth, sizeof fourth);
        b[80] = 0x83;
        b[81] = 0x80;
        std::fill(b.begin() + 82, b.end(), std::uint8_t{0xFF});
        return b;
    }();
    return image;
}

// Takes the configuration byte from the running stream without entering command mode. The result
// is 0 only when there is no port; a stream that gave nothing usable returns 1 with the byte
// marked unknown, so callers must look at the record.
int ReadLiveConfigByte(CFileStruct_DeviceRecord* record, int discard)
{
    SerialPort_Velmarist* port = PortOf(record);
    if (!port)
        return 0;
    RealtimeFrame frames[kLiveFramesPerRead];
    int count = 0;
    int kind = 0;
    // Frames waiting from before a setting change would still carry the old byte, so they are read
    // away first.
    if (discard)
        for (int i = 0; i < kLiveFrameReads; ++i)
            port->ReadFrames(kLiveFramesPerRead, count, kind, frames);
    platform::SleepMs(kLiveSettleMs);
    count = 0;
    // Preset to the short kind, so a read that delivers no kind ends in the unknown branch below.
    kind = kFrameKindShort;
    if (!port->ReadFrames(kLiveFramesPerRead, count, kind, frames))
        count = 0;
    // Keeps the index of the last frame inside the array whatever count was reported.
    count = std::clamp(count, 0, kLiveFramesPerRead);
    if (count == 0 || kind == kFrameKindShort)
    {
        record->SetConfigByte(kConfigByteUnknown);
        return 1;
    }
    // The last frame of the batch is the most recent one.
    const RealtimeFrame& last = frames[count - 1];
    record->SetConfigByte(last.bytes[FrameOffset::kConfigBits]);
    if (kind == kFrameKindLong)
    {
        const std::uint8_t* input2 = last.bytes + FrameOffset::kInput2Low;
        const auto decimals = static_cast<std::int8_t>(GetInput2Decimals(input2));
        // Negative and positive values have separate decimal counts; the sign of the current value
        // picks which one is compared and replaced.
        std::int8_t& stored = DecodeInput2Value(input2) < 0.0f ? record->Input2DecimalsNegative
                                                               : record->Input2DecimalsPositive;
        // Must be set before the new count is stored, otherwise the two would always be equal.
        record->Input2DecimalsChanged = stored != decimals ? 1 : 0;
        stored = decimals;
    }
    return 1;
}

// Makes contact, writes the bytes, optionally waits for an answer and lets the device stream
// again. The result speaks only for the sending of the end byte; whether the command worked has to
// be judged from the reply, which the caller presets because a read without data may leave it
// unchanged.
int SendOneShotCommand(CFileStruct_DeviceRecord* record, const std::uint8_t* bytes, int count,
                       std::uint8_t* reply, int replySize)
{
    SerialPort_Velmarist* port = PortOf(record);
    if (!port)
        return 0;
    port->MakeInitialContact(nullptr);
    int written = 0;
    if (bytes && count > 0)
        port->WritePaced(bytes, count, written);
    if (reply && replySize > 0)
    {
        // The answer is fetched with a single read, so the device gets 500 ms to produce it.
        platform::SleepMs(kOneShotReplyMs);
        int got = 0;
        port->Read(reply, replySize, got);
    }
    const int result = port->SendCommandChar(EndByteFor(*record));
    port->SetLastCommandTick(platform::TickCount());
    return result;
}

// Two separate answers: the return value says that contact was made, replied says that flags holds
// a value. With replied 0 the flags are as the caller left them.
int ReadDeviceOptionFlags(SerialPort_Velmarist* port, int& replied, std::uint8_t& flags)
{
    replied = 0;
    if (!port || !port->MakeInitialContact(nullptr))
        return 0;
    replied = ReadRegister(*port, kQueryOptionFlags, flags) ? 1 : 0;
    port->SendCommandChar(kRegisterEnd);
    LeaveCommandMode(*port);
    return 1;
}

int OptionFlagsRangeCode(std::uint8_t flags)
{
    // Bit 2 takes precedence over bit 1: 0x06 gives 2, 0x02 gives 1 and 0x01 gives 0.
    if (flags & 0x04)
        return 2;
    return (flags & 0x02) ? 1 : 0;
}

CDeviceSettingOps::CDeviceSettingOps(CVMRAppCore& app, CDeviceCommandMode& mode,
                                     platform::SettingsStore& store)
    : m_app(app), m_mode(mode), m_store(store)
{
}

void CDeviceSettingOps::ShowMessage(unsigned id, unsigned icon)
{
    GetUserInterface().ShowMessageBox(std::string(res::LoadString(id)), icon);
}

// Passes the result through unchanged and touches the application's batch result only during a
// batch run.
int CDeviceSettingOps::StoreBatch(int result)
{
    if (m_app.batchFlag)
        m_app.batchResult = result;
    return result;
}

int CDeviceSettingOps::CheckSupport(CFileStruct_DeviceRecord* record, int messageId, int keepOpen,
                                    std::initializer_list<std::pair<int, int>> pairs)
{
    // Unused places stay (0, 0), which the table builder skips. Pairs beyond the table's size are
    // dropped.
    DeviceSupportPairs table{};
    std::size_t i = 0;
    for (const auto& pair : pairs)
        if (i < table.size())
            table[i++] = pair;
    // Set immediately before each check, because CheckDeviceSupport resets both flags before it
    // returns.
    m_mode.SetKeepOpen(keepOpen ? 1 : 0);
    m_mode.SetExitOnFailure(1);
    if (CheckDeviceSupport(m_mode, record, messageId, table))
        return 1;
    // Even a failed check may have corrected the record's type or version, and the menus have to
    // follow.
    GetUserInterface().MarkMenusDirty();
    return 0;
}

// Gives the record of the open log at this index with an open port, or null after a message. An
// index outside the device count, negative ones included, is treated like a missing log.
CFileStruct_DeviceRecord* CDeviceSettingOps::GetCommandDevice(int index)
{
    IUserInterface& ui = GetUserInterface();
    ui.SetStatusText(std::string(res::LoadString(2913)));
    CFileStruct_FileHeader* header = m_app.currentLog ? m_app.currentLog->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = header ? header->DeviceTemplateHeader() : nullptr;
    CFileStruct_DeviceRecord* record =
        devices && index >= 0 && static_cast<std::uint32_t>(index) < devices->DeviceCount()
            ? devices->GetDevice(index)
            : nullptr;
    if (!record)
    {
        ShowMessage(res::StringId(2608), IUserInterface::kIconInformation);
        return nullptr;
    }
    // A holder alone is not enough: a port whose last opening failed has status -1 and is opened
    // again below.
    if (PortOf(record) && record->PortStatus() >= 0)
        return record;

    // The record lets go of the old holder before it is deleted, so it never points to a freed
    // one, and the old port is gone before the same COM number is opened again.
    PortHolder* old = record->ReleasePortHolder();
    DeletePortHolder(old);
    int status = -1;
    PortHolder* holder = m_app.OpenDevicePort(record->ComPort(), record->TypeCode(), &status, 1, 0);
    // A busy port table gives no holder: that is a port that could not be opened.
    if (!holder)
        status = -1;
    // Stored before the failure return, so that the next command sees the -1 and makes a new
    // attempt.
    record->SetPortStatus(status);
    record->SetPortHolder(holder);
    record->SetPollMode(1);
    if (status == -1)
    {
        ShowMessage(res::StringId(2609), IUserInterface::kIconInformation);
        return nullptr;
    }
    return record;
}

int CDeviceSettingOps::CalibratePressureSensor(int index, int calibrate)
{
    CRecordingSuspendGuard guard(&m_app, 0);
    CFileStruct_DeviceRecord* record = GetCommandDevice(index);
    if (!record)
        return 0;
    // Keep-open is 0 here because SendOneShotCommand makes its own contact. Type 2 is accepted
    // from version 6, type 4 from version 14.
    if (!CheckSupport(record, res::StringId(2513), 0, {{2, 6}, {4, 14}}))
        return 0;
    if (!m_app.batchFlag)
        ShowMessage(res::StringId(2514), IUserInterface::kIconStop);

    // The reply starts at 0, which matches neither confirmation, so a device that stays silent
    // counts as failed.
    const std::uint8_t command = calibrate ? kCmdCalibrate : kCmdCalibrationReset;
    std::uint8_t reply = 0;
    if (!SendOneShotCommand(record, &command, 1, &reply, 1))
        return 0;
    // A calibration needs a reply of 1 and a reset a reply of 3; a 3 after a calibration is a
    // failure.
    const int result = reply == (calibrate ? kCalibratedReply : kCalibrationResetReply) ? 1 : 0;
    StoreBatch(result);
    if (result && !m_app.batchFlag)
        ShowMessage(calibrate ? res::StringId(2610) : res::StringId(2611),
                    IUserInterface::kIconInformation);
    if (!result)
        ShowMessage(res::StringId(2612), IUserInterface::kIconExclamation);
    return result;
}

// With shift 0 the standard value is written and read back in one session. Otherwise the current
// value is read, the dialog runs with the device out of command mode, and a changed value is
// written in a second session.
int CDeviceSettingOps::SetSwitchPoint(int index, int shift)
{
    CRecordingSuspendGuard guard(&m_app, 0);
    CFileStruct_DeviceRecord* record = GetCommandDevice(index);
    if (!record)
        return 0;
    if (!CheckSupport(record, res::StringId(2650), 1, {{2, 9}, {4, 14}, {3, 1}, {11, 1}, {12, 1}}))
        return 0;
    // The device is in command mode now.
    SerialPort_Velmarist* port = PortOf(record);
    if (!port)
        return 0;

    // Without a shift the write comes before the read that both paths share, so that read serves
    // as its verification.
    if (!shift)
    {
        WriteRegister(*port, kStoreSwitchPoint, kStandardSwitchPoint);
    }
    std::uint8_t current = 0;
    const bool got = ReadRegister(*port, kQuerySwitchPoint, current);
    port->SendCommandChar(kRegisterEnd);
    // Command mode is left before any box or dialog opens, so the device does not sit in it while
    // the user decides.
    LeaveCommandMode(*port);

    if (!shift)
    {
        const int result = got && current == kStandardSwitchPoint ? 1 : 0;
        StoreBatch(result);
        if (result && !m_app.batchFlag)
            ShowMessage(res::StringId(2651), IUserInterface::kIconInformation);
        if (!result)
            ShowMessage(res::StringId(2608), IUserInterface::kIconExclamation);
        return result;
    }

    // If the register gave no answer the dialog starts from the standard value. Confirming the
    // shown value, like cancelling, writes nothing and returns 1.
    const int shown = got ? current : kStandardSwitchPoint;
    int chosen = shown;
    if (GetUserInterface().RunSwitchPointDialog(shown, &chosen) != IUserInterface::kAnswerOk ||
        chosen == shown)
        return 1;
    // The register holds one byte: a value beyond it cannot be set.
    int result = 0;
    // A choice of 256 would become 0 when narrowed to a byte, so it is refused and reported as a
    // failure. The first session has ended, hence the new contact.
    if (chosen >= 0 && chosen <= 0xFF && port->MakeInitialContact(nullptr))
    {
        const auto wanted = static_cast<std::uint8_t>(chosen);
        WriteRegister(*port, kStoreSwitchPoint, wanted);
        std::uint8_t back = 0;
        const bool gotBack = ReadRegister(*port, kQuerySwitchPoint, back);
        port->SendCommandChar(kRegisterEnd);
        LeaveCommandMode(*port);
        // Success needs an answer to the read as well as the same value in it.
        result = gotBack && back == wanted ? 1 : 0;
    }
    if (result && !m_app.batchFlag)
        ShowMessage(res::StringId(2649), IUserInterface::kIconInformation);
    if (!result)
        ShowMessage(res::StringId(2608), IUserInterface::kIconExclamation);
    return result;
}

// Changes option bits in the way the device type needs: a single register for most types, the
// whole configuration block for type 4. A choice of -1 leaves its setting alone; a unit of 0 or 1
// is sent afterwards, in the same session. With inCommandMode the checks are skipped, so the
// caller must already have identified the device.
int CDeviceSettingOps::SetDeviceOptions(int index, int inCommandMode, int wire9, int unit,
                                        int bit75, int sensorType, int bit150, int rawBit,
                                        int characteristicBit)
{
    CRecordingSuspendGuard guard(&m_app, 0);
    CFileStruct_DeviceRecord* record = GetCommandDevice(index);
    if (!record)
        return 0;
    // A 150 psi bit of 0 asks for nothing on a register device (the register has no such bit);
    // a 1 always makes it a user-input-2 change.
    const bool input2Change =
        bit150 == 1 || sensorType != -1 || rawBit != -1 || characteristicBit != -1;

    if (!inCommandMode)
    {
        // Changes to user input 2 are accepted only for type 4 from version 14, and one check
        // covers them together with any other option asked for.
        if (input2Change)
        {
            if (!CheckSupport(record, res::StringId(2944), 1, {{4, 14}}))
                return 0;
        }
        else
        {
            // A unit alone is no reason to contact the device; at least one option has to be
            // requested.
            if (bit75 == -1 && wire9 == -1)
                return 0;
            // Only the last check leaves the device in command mode: a second check must find
            // it streaming.
            if (bit75 != -1 &&
                !CheckSupport(record, res::StringId(2647), wire9 == -1, {{2, 13}, {4, 14}}))
                return 0;
            if (wire9 != -1 && !CheckSupport(record, res::StringId(2652), 1, {{2, 11}, {4, 14}}))
                return 0;
        }
    }
    SerialPort_Velmarist* port = PortOf(record);
    if (!port)
        return 0;
    if (inCommandMode && !port->MakeInitialContact(nullptr))
        return 0;

    // Register or block writing by the type as the check's identification left it: a record
    // kept under another type than the device reports has been corrected by now.
    const bool type4 = record->TypeCode() == 4;
    int result = 0;
    if (!type4)
    {
        std::uint8_t old = 0;
        // Without the old value the other bits would be overwritten blindly.
        if (ReadRegister(*port, kQueryOptionFlags, old))
        {
            // The 75 psi choice goes to bit 1 and the wire 9 choice to bit 0. An old value of 0x05
            // with choices 1 and 0 becomes 0x07 and then 0x06; bit 2 is carried over.
            const std::uint8_t value = ApplyChoice(ApplyChoice(old, 1, bit75), 0, wire9);
            // No new 'B' is sent, since the read just before has opened the register access.
            port->SendCommandWithByte(kStoreOptionFlags, value);
            port->SendCommandChar(kRegisterStore);
            std::uint8_t back = 0;
            result = ReadRegister(*port, kQueryOptionFlags, back) && back == value ? 1 : 0;
        }
        port->SendCommandChar(kRegisterEnd);
    }
    else
    {
        std::uint8_t block[SerialPort_Velmarist::kConfigBlockSize];
        if (port->ReadConfigBlock(block) == SerialPort_Velmarist::kConfigBlockSize)
        {
            // Only byte 0 changes. The rest of the written bytes are those just read, so the
            // device's other settings keep their values.
            block[0] = BuildOptionFlags(block[0], bit75, wire9, sensorType, bit150, rawBit,
                                        characteristicBit);
            if (port->WriteConfigBlock(block, 128))
            {
                // The record's copy follows only after a successful write, so it does not run
                // ahead of the device.
                record->SetConfigBlock(SerialPort_Velmarist::kConfigBlockSize, block);
                result = 1;
            }
        }
    }

    bool endSent = false;
    // The unit goes out only after the options succeeded. The character is sent twice, but the
    // result rests on the first sending.
    if (result && (unit == 0 || unit == 1))
    {
        const char unitChar = unit == 0 ? '5' : '6';
        const int first = port->SendCommandChar(unitChar);
        port->SendCommandChar(unitChar);
        port->SendCommandChar(EndByteFor(*record));
        endSent = true;
        result = first ? 1 : 0;
    }
    // The device streams again whatever happened (also where the caller brought it into command
    // mode: it sends nothing after this).
    if (!endSent)
        LeaveCommandMode(*port);
    else
        port->SetLastCommandTick(platform::TickCount());

    StoreBatch(result);
    if (!result)
    {
        ShowMessage(res::StringId(2660), IUserInterface::kIconExclamation);
        return 0;
    }
    if (m_app.batchFlag)
        return 1;
    const unsigned info = IUserInterface::kIconInformation;
    // Without a user-input-2 change both options may report, one box each. With one, the first
    // matching case wins, so a 150 psi request hides the messages for the raw bit and the sensor
    // type.
    if (!input2Change)
    {
        if (wire9 != -1)
            ShowMessage(wire9 ? res::StringId(2653) : res::StringId(2654), info);
        if (bit75 != -1)
        {
            if (bit75)
                ShowMessage(unit == 1 ? res::StringId(3109) : res::StringId(3108), info);
            else
                ShowMessage(unit == 1 ? res::StringId(3107) : res::StringId(3106), info);
        }
    }
    else if (bit150 == 1)
        ShowMessage(unit == 1 ? res::StringId(3111) : res::StringId(3110), info);
    else if (rawBit == 1)
        ShowMessage(res::StringId(2949), info);
    else if (sensorType != -1)
        ShowMessage(sensorType ? res::StringId(2945) : res::StringId(2946), info);
    return 1;
}

// Has no guard and no support check of its own: the caller must have identified the device. The
// image is written to type 4 only, and the result is 1 only when the first 128 bytes read back
// equal it.
int CDeviceSettingOps::WriteFactoryDefaults(int index, CFileStruct_DeviceRecord* record)
{
    SerialPort_Velmarist* port = PortOf(record);
    if (!port || record->TypeCode() != 4)
        return 0;
    IUserInterface& ui = GetUserInterface();
    // The warnings on the display go back to the defaults before the device is contacted, so they
    // are reset even when a later step fails.
    AlarmTable defaults{};
    SetDefaultAlarmTable(defaults, record->Version());
    if (ui.HasView())
        ui.ApplyDeviceAlarms(index, defaults.data(), kAlarmCount);

    if (!port->MakeInitialContact(nullptr))
        return 0;
    constexpr int kSize = SerialPort_Velmarist::kConfigBlockSize;
    std::uint8_t block[kSize];
    if (port->ReadConfigBlock(block) != kSize)
    {
        LeaveCommandMode(*port);
        return 0;
    }
    const auto& image = FactoryDefaultImage();
    // The block is read first because the image replaces only its first 128 bytes; anything beyond
    // them in the buffer stays as the device sent it.
    std::memcpy(block, image.data(), image.size());
    int result = 0;
    if (port->WriteConfigBlock(block, static_cast<int>(image.size())))
    {
        // Follows the write and not the comparison, so the record takes the new block even when
        // the verification below fails.
        record->SetConfigBlock(kSize, block);
        std::uint8_t back[kSize];
        result = port->ReadConfigBlock(back) == kSize &&
                         std::memcmp(back, image.data(), image.size()) == 0
                     ? 1
                     : 0;
    }
    LeaveCommandMode(*port);
    return result;
}

int CDeviceSettingOps::ApplyPressureDisplay(int index, int unit, int rangeCode)
{
    CFileStruct_DeviceRecord* record = GetCommandDevice(index);
    if (!record || !GetUserInterface().HasView() ||
        (unit != UnitCode::Psi && unit != UnitCode::Bar))
        return 0;
    std::uint16_t parameterId = 0;
    if (!record->FindParameterByKind(&parameterId, ParameterKind::Boost, nullptr))
        return 0;
    float minimum = 0.0f, maximum = 0.0f;
    // Mind the argument order: the maximum comes first and the minimum last.
    GetDefaultRange(maximum, rangeCode, unit, minimum);
    // Psi uses unit kind 5 and bar kind 6; the range code goes along as the variant.
    ApplyUnitAndRange(unit == UnitCode::Psi ? 5 : 6, unit, rangeCode, parameterId, minimum,
                      maximum);
    return 1;
}

int CDeviceSettingOps::ApplyInput2Display(int base, int index, int unit, int variant)
{
    CFileStruct_DeviceRecord* record = GetCommandDevice(index);
    if (!record || unit == 15 || !GetUserInterface().HasView())
        return 0;
    std::uint16_t parameterId = 0;
    if (!record->FindParameterByKind(&parameterId, ParameterKind::UserInput2, nullptr))
        return 0;
    float minimum = 0.0f, maximum = 0.0f;
    // Clamping comes first because converting a float outside the 16-bit range is undefined: 40000
    // becomes 32767. Fractions are cut off, so 12.7 becomes 12.
    auto toShort = [](float v)
    { return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f)); };
    // The table limits come from the last preset stored by SetInput2Sensor. A combination without
    // a range leaves the display as it was.
    if (!GetInput2DisplayRange(base, unit, variant, toShort(m_app.input2TableMin),
                               toShort(m_app.input2TableMax), minimum, maximum))
        return 0;
    ApplyUnitAndRange(unit == UnitCode::Fahrenheit || unit == UnitCode::Psi ? 5 : 6, unit, variant,
                      parameterId, minimum, maximum);
    return 1;
}

// Menu ids are a base plus the device index, so base 8401 for device 2 is item 8403. The result is
// 0 only without a main menu; a base that belongs to no group changes nothing and still gives 1.
int CDeviceSettingOps::CheckDeviceMenuItem(int base, int checked, int index)
{
    IUserInterface& ui = GetUserInterface();
    if (!ui.HasMainMenu())
        return 0;
    const bool on = checked != 0;
    // The two items of a pair exclude each other and one of them is always on: unchecking one side
    // checks the other.
    static constexpr int kPairs[][2] = {
        {DeviceMenuBase::kCalibrationReset, DeviceMenuBase::kCalibrate},
        {DeviceMenuBase::kSwitchPointReset, DeviceMenuBase::kSwitchPointShift},
        {DeviceMenuBase::kWire9Narrowband, DeviceMenuBase::kWire9LinearWideband},
    };
    static constexpr int kInput2Group[] = {8001,  8401,  8421,  8451,  8471,  8501,  8521,  8551,
                                           8571,  8601,  8651,  11101, 11201, 11301, 11401, 11501,
                                           11601, 11701, 11801, 11901, 12001, 12101, 12201};
    static constexpr int kPressureGroup[] = {
        DeviceMenuBase::kPressure50Psi,  DeviceMenuBase::kPressure3p5Bar,
        DeviceMenuBase::kPressure75Psi,  DeviceMenuBase::kPressure5Bar,
        DeviceMenuBase::kPressure150Psi, DeviceMenuBase::kPressure10Bar};

    if (base == DeviceMenuBase::kSingleItem)
    {
        ui.SetMenuItemCheck(base + index, on);
        return 1;
    }
    for (const auto& pair : kPairs)
        for (int side = 0; side < 2; ++side)
            if (base == pair[side])
            {
                ui.SetMenuItemCheck(base + index, on);
                ui.SetMenuItemCheck(pair[1 - side] + index, !on);
                return 1;
            }
    // Clears the whole group for this device and then sets the one item, so at most one stays
    // checked. With checked 0 none does, unlike in the pairs above.
    auto group = [&](const int* items, std::size_t count)
    {
        if (std::find(items, items + count, base) == items + count)
            return false;
        for (std::size_t i = 0; i < count; ++i)
            ui.SetMenuItemCheck(items[i] + index, false);
        ui.SetMenuItemCheck(base + index, on);
        return true;
    };
    // The second group is tried only when the base was not found in the first.
    group(kInput2Group, std::size(kInput2Group)) ||
        group(kPressureGroup, std::size(kPressureGroup));
    return 1;
}

int CDeviceSettingOps::CountConnectedDevices() const
{
    CFileStruct_FileHeader* header = m_app.currentLog ? m_app.currentLog->Header() : nullptr;
    CFileStruct_DeviceTemplateHeader* devices = header ? header->DeviceTemplateHeader() : nullptr;
    return devices ? devices->CountConnectedDevices() : 0;
}

int CDeviceSettingOps::SetInput2Sensor(int group, int index, int presetIndex)
{
    CRecordingSuspendGuard guard(&m_app, 0);
    CFileStruct_DeviceRecord* record = GetCommandDevice(index);
    if (!record)
        return 0;
    Input2TableBuild built;
    int batchResult = 0;
    // The batch pointer is null outside a batch run. The support check takes place inside this
    // call, on the shared command mode object.
    const int result = SetInput2SensorOnDevice(m_mode, record, group, presetIndex,
                                               m_app.batchFlag ? &batchResult : nullptr, &built);
    if (m_app.batchFlag)
        m_app.batchResult = batchResult;
    // A minimum above the maximum means that no table range was reported; the limits of the
    // previous preset then stay in force for ApplyInput2Display.
    if (built.report.tableMinimum <= built.report.tableMaximum)
    {
        m_app.input2TableMin = built.report.tableMinimum;
        m_app.input2TableMax = built.report.tableMaximum;
    }
    // The record is looked at after the call, when the identification may have changed its type or
    // version. Other failures, on a type 4 device from version 14, skip this step.
    if (!result && (record->TypeCode() != 4 || record->Version() < 14))
    {
        // The identification found a device the preset is not for.
        m_app.EndBusy();
        GetUserInterface().MarkMenusDirty();
    }
    return result;
}

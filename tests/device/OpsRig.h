/*
 * Lets a test run device-setting operations and then check both what the user was shown and which
 * bytes reached the device. The constructor installs ui as the current user interface and the
 * destructor removes it; Start has to build the log and the record before record or Port() is of
 * use. The open port hangs on the record, while messages, menu checks, settings and dialogs end in
 * RecordingUi, whose answer fields a test sets before the call. SentAfterContactSettled puts a
 * byte of its own on the line, which stays in Received() afterwards.
 */
#pragma once
// A simulated device as entry 0 of the application core's current log, with the application's
// command mode object, the device-setting operations over them, and a user interface that
// records what the operations show and set and answers the dialogs as a test asks.
#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "device/AlarmTable.h"
#include "device/CommandRig.h"
#include "device/DeviceCommandMode.h"
#include "device/DeviceSettingOps.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/SettingsStoreMemory.h"
#include "res/StringTable.h"
#include "sim/DeviceSimulator.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace opsrig
{

using testrig::Bytes;

// One call of ApplySettingToControls. The value is kept as a copy of its bytes, so it can be
// checked after the caller's buffer is gone.
struct SettingCall
{
    int kind = 0;
    std::vector<std::uint8_t> value;
    std::uint16_t parameterId = 0;
    int mode = 0;
    // Reads the i-th 4-byte group, so Int(1) takes bytes 4 to 7. The value must hold at least 4 *
    // (i + 1) bytes. memcpy is used because the byte buffer need not be aligned for an int.
    std::int32_t Int(int i) const
    {
        std::int32_t v = 0;
        std::memcpy(&v, value.data() + 4 * i, 4);
        return v;
    }
    float Float(int i) const
    {
        float v = 0;
        std::memcpy(&v, value.data() + 4 * i, 4);
        return v;
    }
};

// The vectors grow in call order and nothing here empties them, so a test that looks at a second
// operation clears them first or counts on from the earlier size.
struct RecordingUi : IUserInterface
{
    std::vector<std::pair<std::string, unsigned>> shown;
    std::vector<std::pair<int, bool>> checks;
    std::vector<SettingCall> settings;
    std::vector<std::pair<int, AlarmTable>> alarmsApplied;
    bool view = true;
    bool menu = true;
    int menusDirty = 0;
    // Reported through the changed pointer of ApplySettingToControls; 0 plays a setting that
    // altered nothing.
    int settingChanges = 1;

    // Dialog answers.
    int switchPointAnswer = kAnswerCancel;
    int switchPointChoice = 0;
    // -1 until the dialog has run, which tells "never shown" from a current value of 0.
    int switchPointShown = -1;
    int alarmsAnswer = kAnswerCancel;
    // Stands for the user's edits. It works on the caller's own table and settings, and runs
    // before the answer is returned.
    std::function<void(AlarmEntry*, AlarmSettings&)> editAlarms;
    AlarmTable alarmsShown{};
    int alarmsInverted = -1;
    std::string alarmsUnit;
    int alarmsDialogs = 0;

    bool HasView() override { return view; }
    int ShowMessageBox(const std::string& text, unsigned icon) override
    {
        shown.emplace_back(text, icon);
        return kAnswerOk;
    }
    bool HasMainMenu() override { return menu; }
    void SetMenuItemCheck(int id, bool checked) override { checks.emplace_back(id, checked); }
    void MarkMenusDirty() override { ++menusDirty; }
    int ApplySettingToControls(int kind, const void* value, int size, std::uint16_t id,
                               int* changed, int mode) override
    {
        SettingCall c;
        c.kind = kind;
        const auto* b = static_cast<const std::uint8_t*>(value);
        c.value.assign(b, b + size);
        c.parameterId = id;
        c.mode = mode;
        settings.push_back(c);
        if (changed)
            *changed = settingChanges;
        return 1;
    }
    int ApplyDeviceAlarms(int index, const AlarmEntry* table, int count) override
    {
        // Entries from count on stay as value-initialised here, and entries past kAlarmCount are
        // dropped, so a short or long table can't overrun the copy.
        AlarmTable t{};
        for (int i = 0; i < count && i < kAlarmCount; ++i)
            t[static_cast<std::size_t>(i)] = table[i];
        alarmsApplied.emplace_back(index, t);
        return 1;
    }
    int RunSwitchPointDialog(int current, int* newValue) override
    {
        // The choice is handed back even with kAnswerCancel, so a test can see whether the caller
        // obeys the answer or just takes the value.
        switchPointShown = current;
        if (newValue)
            *newValue = switchPointChoice;
        return switchPointAnswer;
    }
    int RunAlarmsDialog(int, int, AlarmEntry* table, int count, AlarmSettings& s, int inverted,
                        const std::string& unitText) override
    {
        ++alarmsDialogs;
        // The snapshot is taken before editAlarms runs, so alarmsShown holds what the dialog was
        // given and not what the user made of it.
        for (int i = 0; i < count && i < kAlarmCount; ++i)
            alarmsShown[static_cast<std::size_t>(i)] = table[i];
        alarmsInverted = inverted;
        alarmsUnit = unitText;
        if (editAlarms)
            editAlarms(table, s);
        return alarmsAnswer;
    }

    // The ids of the texts shown, by their text.
    bool Showed(unsigned id, unsigned icon) const
    {
        for (const auto& [text, i] : shown)
            if (text == res::LoadString(id) && i == icon)
                return true;
        return false;
    }
};

struct OpsRig
{
    sim::DeviceSimulator device;
    CVMRAppCore app;
    CDeviceCommandMode mode;
    platform::MemorySettingsStore store;
    // Built from the three members above, so they must stay declared before it.
    CDeviceSettingOps ops{app, mode, store};
    RecordingUi ui;
    CFileStruct_DeviceRecord* record = nullptr;
    int com;

    // Takes the place of the current user interface for the life of the rig, so two rigs must not
    // be alive together: the first one destroyed would leave the other without its ui.
    OpsRig(const sim::DeviceModel& model, int comNumber) : device(model), com(comNumber)
    {
        SetUserInterface(&ui);
    }
    ~OpsRig() { SetUserInterface(nullptr); }

    // The log with one device of the type and version on COM<com>; with a port open on it.
    bool Start(int type, int version, bool withPort = true, bool attach = true)
    {
        // The header must exist before the device record is created in the log. Each step that
        // fails ends Start with false and leaves the later ones undone.
        app.currentLog = new CLogFileHolder;
        if (!app.currentLog->CreateHeader())
            return false;
        record = app.currentLog->CreateDeviceRecord(type);
        if (!record)
            return false;
        record->SetVersion(static_cast<std::int16_t>(version));
        record->SetComPort(com);
        record->SetState(1);
        CFileStruct_DeviceRecord* added = record;
        app.currentLog->Header()->DeviceTemplateHeader()->AddDevice(added);
        // With attach false the record keeps its COM number but no simulated device is put on it.
        if (attach && !device.Attach(com))
            return false;
        if (!withPort)
            return true;
        // The holder is on the record before the port is opened, so Port() is not null even when
        // Reopen fails and Start returns false.
        auto* holder = new PortHolder;
        holder->port = new SerialPort_Velmarist("COM" + std::to_string(com));
        holder->deviceType = type;
        record->SetPortHolder(holder);
        record->SetPortStatus(0);
        return holder->port->Reopen() == 1;
    }
    SerialPort_Velmarist* Port() const
    {
        return record && record->GetPortHolder() ? record->GetPortHolder()->port : nullptr;
    }
    Bytes Received()
    {
        return device.WithState([](sim::DeviceState& s) { return s.received; });
    }
    // Everything sent after the last contact, once it reached the device.
    Bytes SentAfterContactSettled()
    {
        constexpr std::uint8_t kMarker = 0xEE;
        SerialPort_Velmarist own("COM" + std::to_string(com));
        SerialPort_Velmarist* port = Port();
        if (!port || !port->HasHandle())
        {
            // An operation may have closed or dropped the record's port. The marker then goes out
            // through a port opened just for it, as the device must still see a byte that follows
            // everything else.
            own.Reopen();
            port = &own;
        }
        port->SendByte(kMarker);
        device.WaitFor([&](const sim::DeviceState& s)
                       { return !s.received.empty() && s.received.back() == kMarker; },
                       10000);
        const Bytes all = Received();
        // A contact is three 0xFF in a row and the last one found wins. For FF FF FF 'A' 'G' EE,
        // at becomes 3 and the result is 'A' 'G' once the marker is taken off. With no contact, at
        // stays 0 and everything is returned.
        std::size_t at = 0;
        for (std::size_t i = 0; i + 2 < all.size(); ++i)
            if (all[i] == 0xFF && all[i + 1] == 0xFF && all[i + 2] == 0xFF)
                at = i + 3;
        Bytes sent(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
        // After a timeout the marker may not have arrived, so it is removed only if it is there.
        if (!sent.empty() && sent.back() == kMarker)
            sent.pop_back();
        return sent;
    }
    bool WaitStreaming(int timeoutMs = 5000)
    {
        return device.WaitFor([](const sim::DeviceState& s) { return s.streaming; }, timeoutMs);
    }
};

// Takes ints so that characters, numbers and run-time values can share one list. Each is cut to
// its low 8 bits, so 256 would become 0.
inline Bytes Seq(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

} // namespace opsrig

#pragma once
// A simulated device on COM<n> with a device record of the log that owns an open port on it, and
// a recorder of the message boxes that Qt-free code shows.
#include "app/UserInterface.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "sim/DeviceSimulator.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace testrig
{

using Bytes = std::vector<std::uint8_t>;

struct MessageRecorder : IUserInterface
{
    std::vector<std::pair<std::string, unsigned>> shown;
    int ShowMessageBox(const std::string& text, unsigned icon) override
    {
        shown.emplace_back(text, icon);
        return kAnswerOk;
    }
};

// Installs the recorder for the length of a scope.
struct ScopedRecorder
{
    MessageRecorder recorder;
    ScopedRecorder() { SetUserInterface(&recorder); }
    ~ScopedRecorder() { SetUserInterface(nullptr); }
};

struct RecordRig
{
    sim::DeviceSimulator device;
    CFileStruct_DeviceRecord record;
    int com;

    RecordRig(const sim::DeviceModel& model, int comNumber) : device(model), com(comNumber) {}

    // Starts the device and gives the record its type, version, COM number and an open port.
    bool Start(int recordType, int recordVersion, bool withPort = true)
    {
        record.SetTypeCode(recordType);
        record.SetVersion(static_cast<std::int16_t>(recordVersion));
        record.SetComPort(com);
        if (!device.Attach(com))
            return false;
        if (!withPort)
            return true;
        auto* holder = new PortHolder;
        holder->port = new SerialPort_Velmarist("COM" + std::to_string(com));
        holder->deviceType = recordType;
        record.SetPortHolder(holder);
        return holder->port->Reopen() == 1;
    }
    SerialPort_Velmarist* Port() const
    {
        return record.GetPortHolder() ? record.GetPortHolder()->port : nullptr;
    }
    // Gives the record an RPM signal scaled for the number of cylinders.
    void SetCylinders(float cylinders)
    {
        auto* p = new CFileStruct_ParameterRecord;
        p->SetKind(3);
        record.AddParameter(p);
        record.SetEngineCylinders(cylinders);
    }
    Bytes Received()
    {
        return device.WithState([](sim::DeviceState& s) { return s.received; });
    }
    // What the logger sent after its last contact sequence.
    Bytes SentAfterContact()
    {
        const Bytes all = Received();
        std::size_t at = 0;
        for (std::size_t i = 0; i + 2 < all.size(); ++i)
            if (all[i] == 0xFF && all[i + 1] == 0xFF && all[i + 2] == 0xFF)
                at = i + 3;
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(at), all.end());
    }
    // Everything the logger sent after its last contact sequence, once it reached the device:
    // a marker byte (which the device ignores) follows on the line and is waited for.
    Bytes SentAfterContactSettled()
    {
        constexpr std::uint8_t kMarker = 0xEE;
        SerialPort_Velmarist own("COM" + std::to_string(com));
        SerialPort_Velmarist* port = Port();
        if (!port || !port->HasHandle())
        {
            own.Reopen();
            port = &own;
        }
        port->SendByte(kMarker);
        device.WaitFor([&](const sim::DeviceState& s)
                       { return !s.received.empty() && s.received.back() == kMarker; },
                       10000);
        Bytes sent = SentAfterContact();
        if (!sent.empty() && sent.back() == kMarker)
            sent.pop_back();
        return sent;
    }
    void ClearReceived()
    {
        device.WithState([](sim::DeviceState& s) { s.received.clear(); });
    }
    bool WaitStreaming(bool streaming, int timeoutMs = 5000)
    {
        return device.WaitFor([&](const sim::DeviceState& s) { return s.streaming == streaming; },
                              timeoutMs);
    }
};

inline sim::DeviceModel Model(int type, int firmwareVersion)
{
    sim::DeviceModel m;
    sim::ModelForType(type, m);
    m.firmwareVersion = static_cast<std::uint8_t>(firmwareVersion);
    return m;
}

inline std::string Printable(const Bytes& bytes)
{
    std::string out;
    for (std::uint8_t b : bytes)
    {
        char text[8];
        if (b >= 0x21 && b < 0x7F)
            std::snprintf(text, sizeof text, "%c ", b);
        else
            std::snprintf(text, sizeof text, "%02X ", b);
        out += text;
    }
    return out;
}

} // namespace testrig

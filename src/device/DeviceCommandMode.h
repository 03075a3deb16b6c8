#pragma once
// The state of one command addressed to a device: bringing it out of its real-time stream into
// command mode, identifying it (product information asked twice), checking its type and
// firmware version against the table of types the command allows, and leaving command mode
// again with the device's exit byte. The application keeps one object for the per-device
// commands; short checks (device status report, connection check, reading a configuration
// block) make their own for one call.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/ArraySearch.h"

class CFileStruct_DeviceRecord;
class SerialPort_Velmarist;
struct PortHolder;

class CDeviceCommandMode
{
public:
    // Opens the port of a record that has none yet: COM number and device type; *status takes
    // 0 when the port opened and -1 when not. Gives a new holder for the record to own, or null
    // when none could be made. The application opens through its port table without its lock
    // and with the settle pause.
    using PortOpener = std::function<PortHolder*(int comPort, int deviceType, int* status)>;

    static constexpr std::uint16_t kAnyVersionMax = 0x7fff;

    CDeviceCommandMode();
    ~CDeviceCommandMode();
    CDeviceCommandMode(const CDeviceCommandMode&) = delete;
    CDeviceCommandMode& operator=(const CDeviceCommandMode&) = delete;

    // Stores the record, the allowed-type table and the message id; 0 (nothing changed) when
    // the record is missing or no command device, or an array is missing.
    int Prepare(CFileStruct_DeviceRecord* record, WordArray* types, WordArray* minimumVersions,
                WordArray* maximumVersions, int unsupportedMessageId);
    // Whether the first entry of the type allows the version (limits read as unsigned 16-bit).
    int IsVersionAllowed(int deviceType, std::int16_t version) const;
    // Takes the record's port holder into the object; a 0 also ends the command as failed.
    int AttachPort();
    // Contacts and identifies the device of the record (see the source for the steps); with a
    // log the progress lines are appended. With endWhenDone the object's command ends here.
    static int ContactDevice(CFileStruct_DeviceRecord* record, std::string* log,
                             CDeviceCommandMode* mode, int endWhenDone);
    // Identifies the device and tests it against the allowed-type table; a device that is
    // reached but not allowed gets the unsupported message shown (when the object has an id).
    int CheckSupport();
    // Leaves command mode when due (exit byte twice) and resets the per-command state. 1.
    int End(int success);

    CFileStruct_DeviceRecord* Record() const { return m_record; }
    const std::string& FailureMessage() const { return m_failureMessage; }
    const std::string& UnsupportedMessage() const { return m_unsupportedMessage; }
    std::int32_t KeepOpen() const { return m_keepOpen; }
    void SetKeepOpen(std::int32_t v) { m_keepOpen = v; }
    std::int32_t ExitOnFailure() const { return m_exitOnFailure; }
    void SetExitOnFailure(std::int32_t v) { m_exitOnFailure = v; }
    char ExitByte() const { return m_exitByte; }
    PortHolder* AttachedPortHolder() const { return m_portHolder; }
    SerialPort_Velmarist* AttachedPort() const { return m_port; }
    std::int32_t UnsupportedMessageId() const { return m_unsupportedMessageId; }

    // Drops the pointers to the allowed-type table (before the caller's arrays go away).
    void ForgetSupportTable();
    // The reset of End without sending anything: keep-open 0, exit-on-failure 1, exit byte '7',
    // no port.
    void ResetCommandState();

    // How a record without a port gets one; without an opener such a record cannot be reached.
    void SetPortOpener(PortOpener opener) { m_portOpener = std::move(opener); }

private:
    CFileStruct_DeviceRecord* m_record = nullptr;
    WordArray* m_types = nullptr;
    WordArray* m_minimumVersions = nullptr;
    WordArray* m_maximumVersions = nullptr;
    std::string m_failureMessage;
    std::string m_unsupportedMessage;
    std::int32_t m_keepOpen = 0;
    std::int32_t m_exitOnFailure = 1;
    char m_exitByte = '7';
    PortHolder* m_portHolder = nullptr;
    SerialPort_Velmarist* m_port = nullptr;
    std::int32_t m_unsupportedMessageId = 0;
    PortOpener m_portOpener;
};

// Appends the table that allows every command device: (2, from 2) only with includeType2, then
// (4, 2), (3, 1), (11, 1) to (15, 1), every maximum 0x7fff. 0 when an array is missing.
int FillAnyDeviceSupportTable(WordArray* types, WordArray* minimumVersions,
                              WordArray* maximumVersions, int includeType2);

// The contact of a short check that makes its own command mode object: every command device
// allowed (type 2 with includeType2), no unsupported message, ports opened through the opener;
// contacts and identifies the record's device and ends command mode. 1 when it was identified.
int ContactWithOwnCommandMode(CFileStruct_DeviceRecord* record, std::string* log,
                              int includeType2, CDeviceCommandMode::PortOpener opener);

// One allowed (device type, minimum firmware version) pair of a support check; pairs whose type
// lies outside 1-15 are skipped, so (0, 0) fills the unused ones.
using DeviceSupportPairs = std::array<std::pair<int, int>, 6>;

// The support check of a per-device command on the given command mode object (the
// application's): builds the table from the pairs, identifies the device and tests it, shows
// the failure message when the device could not be reached, and ends the command with the
// result. 1 supported, 0 not.
int CheckDeviceSupport(CDeviceCommandMode& mode, CFileStruct_DeviceRecord* record,
                       int unsupportedMessageId, const DeviceSupportPairs& pairs);

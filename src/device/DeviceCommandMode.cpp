/*
 * Runs one command session with a device: it checks that the serial stream is alive, makes
 * contact, asks for the product information twice, corrects the record from the answer and tests
 * type and version against a table. The usual order is Prepare, AttachPort, CheckSupport, End,
 * which CheckDeviceSupport walks through; ContactWithOwnCommandMode goes from Prepare straight to
 * ContactDevice, which attaches the port itself. The mode object borrows the record and the table
 * and carries the port and exit byte between the steps. End resets the keep-open and
 * exit-on-failure flags, so a caller sets them anew before each command.
 */
#include "device/DeviceCommandMode.h"

#include "app/UserInterface.h"
#include "common/NumberFormat.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "res/StringTable.h"

namespace
{

constexpr int kSendCheckPolls = 16;
constexpr int kSendCheckBytes = 32;
constexpr std::uint32_t kSendCheckPauseMs = 10;

void Append(std::string* log, const char* text)
{
    if (log)
        *log += text;
}

// Type 1 passes here although it cannot be contacted, because ContactDevice gives it a message of
// its own right after this test.
bool IsContactableType(std::int32_t type)
{
    return (type >= 1 && type <= 4) || (type >= 11 && type <= 15);
}

// A port that replays a file is open with its replay source, a COM port with its handle.
bool PortIsOpen(const SerialPort_Velmarist& port)
{
    if (port.SourceMode() != SerialPort::kSourcePort)
        return port.ReplayFile() != nullptr;
    return port.HasHandle();
}

} // namespace

CDeviceCommandMode::CDeviceCommandMode()
{
    // With no port attached yet this sends nothing; it only brings the flags to their starting
    // values.
    End(0);
}

CDeviceCommandMode::~CDeviceCommandMode() = default;

int CDeviceCommandMode::Prepare(CFileStruct_DeviceRecord* record, WordArray* types,
                                WordArray* minimumVersions, WordArray* maximumVersions,
                                int unsupportedMessageId)
{
    if (!record || !record->IsCommandDevice() || !types || !minimumVersions || !maximumVersions)
        return 0;
    // The arrays are borrowed, not copied, so they must stay alive until ForgetSupportTable or the
    // next Prepare.
    m_record = record;
    m_types = types;
    m_minimumVersions = minimumVersions;
    m_maximumVersions = maximumVersions;
    m_unsupportedMessageId = unsupportedMessageId;
    return 1;
}

int CDeviceCommandMode::IsVersionAllowed(int deviceType, std::int16_t version) const
{
    // The range test protects the narrowing to 16 bits below: without it, type 65538 would be
    // looked up as type 2.
    if (!m_types || !m_minimumVersions || !m_maximumVersions || deviceType < 0 ||
        deviceType > 0xFFFF)
        return 0;
    const int i = FindWord(*m_types, static_cast<std::uint16_t>(deviceType));
    // The three arrays run in parallel; an entry without its limits allows nothing.
    if (i < 0 || static_cast<std::size_t>(i) >= m_minimumVersions->size() ||
        static_cast<std::size_t>(i) >= m_maximumVersions->size())
        return 0;
    // The comparison runs in int and includes both limits. With limits 2 and 0x7fff, version 2
    // passes and version 1 fails, and a negative version stays below the minimum instead of
    // wrapping to a large number.
    const int v = version;
    return (*m_minimumVersions)[static_cast<std::size_t>(i)] <= v &&
                   v <= (*m_maximumVersions)[static_cast<std::size_t>(i)]
               ? 1
               : 0;
}

int CDeviceCommandMode::AttachPort()
{
    if (!m_record || !m_record->IsCommandDevice() || !m_types || !m_minimumVersions ||
        !m_maximumVersions)
    {
        End(0);
        return 0;
    }
    // A record without a port holder still gives 1, with a null port; ContactDevice then tries the
    // opener.
    m_portHolder = m_record->GetPortHolder();
    m_port = m_portHolder ? m_portHolder->port : nullptr;
    return 1;
}

int CDeviceCommandMode::ContactDevice(CFileStruct_DeviceRecord* record, std::string* log,
                                      CDeviceCommandMode* mode, int endWhenDone)
{
    if (!record || !mode)
        return 0;
    // Without endWhenDone a failure leaves the port attached and the flags as they are, so the
    // caller's own End can still send the exit byte.
    auto fail = [&]
    {
        if (endWhenDone)
            mode->End(0);
        return 0;
    };
    if (log)
        *log += FormatText("\r\nContacting Device on COM%d...\r\n", record->ComPort());

    const std::int32_t type = record->TypeCode();
    if (!IsContactableType(type))
    {
        mode->m_failureMessage = res::LoadString(2644);
        return fail();
    }
    if (type == 1)
    {
        mode->m_failureMessage = res::LoadString(2661);
        if (endWhenDone)
            mode->End(0);
        Append(log, "- Rq-7 device is set as a version 1.0 (rare), please change device type.\r\n");
        return 0;
    }
    // The object must address this record: its port is the one taken in below.
    if (mode->m_record != record || !mode->AttachPort())
        return fail();

    const std::string portName = FormatText(res::LoadString(2617).data(), record->ComPort());

    // The record receives the holder even when the opening failed, and its status becomes 0 only
    // for a holder with status 0. The pointers are fetched again because AttachPort took them
    // while the record had none.
    if (!record->GetPortHolder() && mode->m_portOpener)
    {
        int status = -1;
        PortHolder* holder = mode->m_portOpener(record->ComPort(), type, &status);
        record->SetPortHolder(holder);
        record->SetPortStatus(holder && status == 0 ? 0 : -1);
        mode->m_portHolder = record->GetPortHolder();
        mode->m_port = mode->m_portHolder ? mode->m_portHolder->port : nullptr;
    }
    SerialPort_Velmarist* port = mode->m_port;
    if (!port)
        return fail();
    // A non-null port was taken from the holder, so the holder can be dereferenced here.
    if (!PortIsOpen(*port) && !ReopenHolderPort(*mode->m_portHolder))
    {
        mode->m_failureMessage = FormatText(res::LoadString(2634).data(), record->ComPort());
        return fail();
    }

    // A device that sends nothing is not there (or not switched on).
    std::uint8_t scratch[kSendCheckBytes];
    int got = 0;
    // Only the number of bytes matters, their content is dropped. This has to come before the
    // initial contact, since it relies on the device still streaming.
    if (!port->ReadWithRetries(scratch, kSendCheckBytes, kSendCheckPolls, kSendCheckPauseMs, got))
        got = 0;
    if (got <= 0)
    {
        // Clearing both numbers keeps a silent device from passing for the firmware found at an
        // earlier contact.
        record->SetVersion(0);
        record->SetRevision(0);
        mode->m_failureMessage = std::string(res::LoadString(2608)) + "\n" +
                                 FormatText(res::LoadString(2646).data(), portName.c_str());
        return fail();
    }

    // A first choice from what the record says, so that a failure before the identification
    // already has an exit byte to send. A type 2 record with version 8 gets '7', with version 9
    // '1'.
    mode->m_exitByte = (type == 4 || record->Version() >= 9) ? '1' : '7';

    if (!port->MakeInitialContact(log))
        return fail();

    Append(log, "- Verify product information twice\r\n");
    std::uint8_t version1 = 0, model1 = 0, revision1 = 0;
    std::uint8_t version2 = 0, model2 = 0, revision2 = 0;
    const int count1 = port->GetProductInfo(log, &version1, &model1, &revision1);
    const int count2 = port->GetProductInfo(log, &version2, &model2, &revision2);
    // Two equal answers count only with a non-zero version and the same reply count from 1 to 3;
    // two calls that both returned 0 do not agree.
    const bool agree = version1 != 0 && version1 == version2 && model1 == model2 &&
                       revision1 == revision2 && count1 == count2 && count1 >= 1 && count1 <= 3;
    // Disagreement is turned into model 1, version 1, the pair tested further down. The record is
    // updated with these values first.
    if (!agree)
    {
        version1 = 1;
        model1 = 1;
    }

    // The comparison goes through the model code, so a record whose type already maps to the
    // reported model keeps its type. A negative result means the model has no type, and the record
    // stays as it is.
    if (DeviceTypeToModelCode(record->TypeCode()) != model1)
    {
        const int newType = ModelCodeToDeviceType(model1);
        if (newType >= 0)
            record->SetTypeCode(newType);
    }
    if (record->Version() != version1)
        record->SetVersion(static_cast<std::int16_t>(version1));
    if (record->Revision() != revision1)
        record->SetRevision(static_cast<std::int16_t>(revision1));

    if (model1 == 1 && version1 == 1)
    {
        Append(log, "- responses did not match --> version 1.0 (rare)\r\n");
        const std::string longName(res::LoadString(2662));
        mode->m_failureMessage = FormatText(res::LoadString(2795).data(), portName.c_str(),
                                            longName.c_str(), longName.c_str());
        if (endWhenDone)
            mode->End(0);
        return 0;
    }

    Append(log, "- responses did match (success)!\r\n");
    // Now the reported model and version decide. This step can only change the exit byte to '1',
    // never back to '7'.
    if ((model1 == 0 && version1 >= 9) || (model1 == 6 && version1 >= 14))
        mode->m_exitByte = '1';
    if (endWhenDone)
        mode->End(1);
    return 1;
}

int CDeviceCommandMode::CheckSupport()
{
    m_failureMessage.clear();
    m_unsupportedMessage.clear();
    // The command is not ended here: the caller passes the result on to End, which decides about
    // the exit byte.
    if (!ContactDevice(m_record, nullptr, this, 0))
        return 0;
    // Type and version are read from the record again, since the contact may just have corrected
    // them.
    if (IsVersionAllowed(m_record->TypeCode(), m_record->Version()))
        return 1;
    // An id of 0 means a quiet check: the text is stored for the caller but no box appears.
    if (m_unsupportedMessageId != 0)
    {
        m_unsupportedMessage = res::LoadString(static_cast<unsigned>(m_unsupportedMessageId));
        GetUserInterface().ShowMessageBox(m_unsupportedMessage, IUserInterface::kIconExclamation);
        return 0;
    }
    m_unsupportedMessage = res::LoadString(2643);
    return 0;
}

int CDeviceCommandMode::End(int success)
{
    // After a success the keep-open flag decides, after a failure the exit-on-failure flag. With
    // keep-open 1 and success 1 nothing is sent, and the caller has to bring the device out of
    // command mode itself.
    const bool due = success ? m_keepOpen == 0 : m_exitOnFailure != 0;
    if (due && m_port && m_record && m_record->TypeCode() != 1)
    {
        m_port->SendCommandChar(m_exitByte);
        m_port->SendCommandChar(m_exitByte);
    }
    // The port is detached as well, so a second End sends nothing. The messages, the record and
    // the table stay readable.
    ResetCommandState();
    return 1;
}

void CDeviceCommandMode::ResetCommandState()
{
    m_keepOpen = 0;
    m_exitOnFailure = 1;
    m_exitByte = '7';
    m_portHolder = nullptr;
    m_port = nullptr;
}

void CDeviceCommandMode::ForgetSupportTable()
{
    m_types = nullptr;
    m_minimumVersions = nullptr;
    m_maximumVersions = nullptr;
}

int FillAnyDeviceSupportTable(WordArray* types, WordArray* minimumVersions,
                              WordArray* maximumVersions, int includeType2)
{
    if (!types || !minimumVersions || !maximumVersions)
        return 0;
    // One call adds one entry to each array, which keeps them parallel as IsVersionAllowed needs.
    auto add = [&](std::uint16_t type, std::uint16_t minimum)
    {
        types->push_back(type);
        minimumVersions->push_back(minimum);
        maximumVersions->push_back(CDeviceCommandMode::kAnyVersionMax);
    };
    if (includeType2)
        add(2, 2);
    add(4, 2);
    add(3, 1);
    for (std::uint16_t type = 11; type <= 15; ++type)
        add(type, 1);
    return 1;
}

int ContactWithOwnCommandMode(CFileStruct_DeviceRecord* record, std::string* log,
                              int includeType2, CDeviceCommandMode::PortOpener opener)
{
    // Declared before the mode object, so they are destroyed after it and its table pointers hold
    // for its whole life.
    WordArray types, minimumVersions, maximumVersions;
    FillAnyDeviceSupportTable(&types, &minimumVersions, &maximumVersions, includeType2);
    CDeviceCommandMode mode;
    mode.Prepare(record, &types, &minimumVersions, &maximumVersions, 0);
    mode.SetPortOpener(std::move(opener));
    return CDeviceCommandMode::ContactDevice(record, log, &mode, 1);
}

int CheckDeviceSupport(CDeviceCommandMode& mode, CFileStruct_DeviceRecord* record,
                       int unsupportedMessageId, const DeviceSupportPairs& pairs)
{
    WordArray types, minimumVersions, maximumVersions;
    for (const auto& [type, minimum] : pairs)
    {
        if (type < 1 || type > 15)
            continue;
        types.push_back(static_cast<std::uint16_t>(type));
        minimumVersions.push_back(static_cast<std::uint16_t>(minimum));
        maximumVersions.push_back(CDeviceCommandMode::kAnyVersionMax);
    }
    if (!mode.Prepare(record, &types, &minimumVersions, &maximumVersions, unsupportedMessageId))
    {
        // Nothing is sent, but flags a caller set for this command must not carry over.
        mode.ResetCommandState();
        return 0;
    }
    int result = 0;
    // When this fails, AttachPort has already ended the command, so End is not needed on that
    // path.
    if (mode.AttachPort())
    {
        result = mode.CheckSupport();
        // Only a failed contact fills this text; an unsupported device has its own, shown in
        // CheckSupport, so the user gets one box at most.
        if (!mode.FailureMessage().empty())
            GetUserInterface().ShowMessageBox(mode.FailureMessage(),
                                              IUserInterface::kIconExclamation);
        mode.End(result);
    }
    // The table lives on this call's stack: the object must not point to it afterwards.
    mode.ForgetSupportTable();
    return result;
}

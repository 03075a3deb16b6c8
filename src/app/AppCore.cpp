/*
 * Keeps the port lists and the current log consistent while worker threads run beside the user
 * interface. The port functions take the table's try-lock themselves unless the caller passes
 * locked nonzero, and a busy table makes them fail at once; WaitForPortTable is the one that
 * retries. A log is replaced in three steps: ResetFileState stops a recording and frees the old
 * log, the caller sets currentLog, and PrepareLoadedFile rebuilds the marker list and has the view
 * attach the log.
 */
#include "app/AppCore.h"

#include <vector>

#include "app/UserInterface.h"
#include "common/NumberFormat.h"
#include "device/DeviceCommandMode.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"
#include "res/StringTable.h"

CVMRAppCore::CVMRAppCore() : recordingCollector(DefaultRecordingCollector()) {}

CVMRAppCore::~CVMRAppCore()
{
    // No thread may outlive what it uses.
    if (recordingThreadCount.load() != 0 || recordingThread.joinable())
        StopRecordingThread(*this);
    // A thread that ended by itself has a count of 0 but is still joinable, and destroying a
    // joinable std::thread terminates the program; hence both tests.
    if (scannerThreadCount.load() != 0 || scannerThread.joinable())
        StopPortScanner(*this);
    delete currentLog;
    currentLog = nullptr;
    delete connectionCopy;
    connectionCopy = nullptr;
}

int CVMRAppCore::WaitForPortTable()
{
    // With the defaults a table that stays busy costs about 8 seconds (40 times 200 ms), as the
    // pause follows the last failed try too.
    for (int i = 0; i < portTableTries; ++i)
    {
        if (portTable.TryLock())
            return 1;
        platform::SleepMs(portTableRetryMs);
    }
    return 0;
}

int CVMRAppCore::MarkPortInUse(int port, int locked)
{
    if (!locked && !portTable.TryLock())
        return 0;
    // The hold is told whether this call took the lock, so that a table locked by the caller is
    // still locked on return.
    CPortTableHold hold(portTable, !locked);
    const auto p = static_cast<std::uint16_t>(port);
    RemoveFirstWord(portTable.sendingList, p);
    RemoveFirstWord(portTable.silentList, p);
    RemoveFirstWord(portTable.notFoundList, p);
    if (FindWord(portTable.inUseList, p) < 0)
        portTable.inUseList.push_back(p);
    return 1;
}

int CVMRAppCore::ReleasePort(int port, int locked)
{
    if (!locked && !portTable.TryLock())
        return 0;
    CPortTableHold hold(portTable, !locked);
    const auto p = static_cast<std::uint16_t>(port);
    RemoveFirstWord(portTable.inUseList, p);
    RemoveFirstWord(portTable.notFoundList, p);
    RemoveFirstWord(portTable.silentList, p);
    RemoveFirstWord(portTable.sendingList, p);
    // As the port was first taken out of this list too, it stands there once and last: with 3, 5,
    // 7 in the list, releasing 5 gives 3, 7, 5.
    portTable.notFoundList.push_back(p);
    return 1;
}

PortHolder* CVMRAppCore::OpenDevicePort(int port, int deviceType, int* status, int settle,
                                        int locked)
{
    // Set before the checks, so that a refused type or a busy table also reports -1.
    if (status)
        *status = -1;
    if (!IsNativeDeviceType(deviceType))
        return nullptr;
    // The type is checked before this, so a refused one leaves the lists unchanged. With locked
    // nonzero this function does not mark the port.
    if (!locked && !MarkPortInUse(port, 0))
        return nullptr;
    const std::string name = FormatText(res::LoadString(2617).data(), port);
    auto* holder = new PortHolder;
    holder->port = new SerialPort_Velmarist(std::string_view(name));
    holder->deviceType = deviceType;
    if (ReopenPortHolder(*holder))
    {
        if (status)
            *status = 0;
        if (settle)
            platform::SleepMs(kOpenSettleMs);
    }
    return holder;
}

int CVMRAppCore::ReadDeviceConfigBlock(CFileStruct_DeviceRecord* record)
{
    if (!record)
        return 0;
    const std::int32_t type = record->TypeCode();
    // A block already held is kept, and the port is not touched.
    if (type == 4 && !record->ConfigBlock().empty())
        return 1;
    PortHolder* holder = record->GetPortHolder();
    if (!holder || !holder->port)
        return 0;
    if (!((type >= 2 && type <= 4) || (type >= 11 && type <= 15)) || record->State() != 1)
        return 0;
    // Brings the device out of its stream, identifies it and lets it stream again (a closed
    // port is reopened on the way); whether that worked does not matter here. The read below
    // goes by the type the record had before: a device that gave no product information is
    // now kept as type 1, and it too is told to stream again.
    ContactWithOwnCommandMode(record, nullptr, 0,
                              [this](int com, int deviceType, int* status)
                              { return OpenDevicePort(com, deviceType, status, 1, 1); });
    // Types 2, 3 and 11 to 15 get the contact above but end with 0, since a block is read for type
    // 4 alone.
    if (type != 4)
        return 0;

    SerialPort_Velmarist& port = *holder->port;
    int result = 0;
    if (port.MakeInitialContact(nullptr))
    {
        std::uint8_t block[SerialPort_Velmarist::kConfigBlockSize];
        // A short read leaves the record without a block and the result at 0.
        if (port.ReadConfigBlock(block) == SerialPort_Velmarist::kConfigBlockSize)
        {
            record->SetConfigBlock(SerialPort_Velmarist::kConfigBlockSize, block);
            result = 1;
        }
    }
    // The device streams again whatever happened.
    port.SendCommandChar('1');
    port.SetLastCommandTick(platform::TickCount());
    return result;
}

int CVMRAppCore::ResetFileState()
{
    // The recording thread works on the current log: it ends before the log goes.
    if (recordingThreadCount.load(std::memory_order_acquire) != 0 || recordingThread.joinable())
        StopRecordingThread(*this);
    delete currentLog;
    currentLog = nullptr;
    delete connectionCopy;
    connectionCopy = nullptr;
    connectionCopy = new CLogFileHolder;
    connectionCopy->CreateHeader();
    settings.live = 1;
    settings.refreshPeriod = CAppPreferences::kDefaultRefreshPeriod;
    settings.markerList.clear();
    settings.labelPlacer.ClearPlacedPoints();
    return 1;
}

int CVMRAppCore::PrepareLoadedFile()
{
    CFileStruct_FileHeader* file = currentLog ? currentLog->Header() : nullptr;
    if (!file || !file->VisHeader())
        return 0;
    currentLog->ResampleForeignSamples();
    settings.markerList.clear();
    if (const CFileStruct_MarkerHeader* markers = file->MarkerHeader())
    {
        for (int slot = 0; slot < CFileStruct_MarkerHeader::kSlotCount; ++slot)
        {
            const std::int32_t index = markers->Marker(slot);
            // -1 marks an empty slot; cast to unsigned it would become marker index 4294967295.
            if (index == -1)
                continue;
            settings.AddMarker(static_cast<std::uint32_t>(index));
        }
    }
    IUserInterface& ui = GetUserInterface();
    if (ui.HasView())
        ui.AttachCurrentLogAndRefresh();
    return 1;
}

CVMRAppCore& AppCore()
{
    static CVMRAppCore core;
    return core;
}

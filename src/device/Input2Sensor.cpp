/*
 * Carries one preset from its number to the device within a single command-mode session.
 * CheckDeviceSupport opens the session, BuildInput2Table works out all bytes in memory, and only
 * then does ProgramInput2TableIntoDevice write, so a preset that cannot be encoded leaves the
 * device's table as it was.
 */
#include "device/Input2Sensor.h"

#include "app/UserInterface.h"
#include "device/DeviceCommandMode.h"
#include "device/Input2Presets.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "res/StringTable.h"

#include <array>
#include <string>

int SetInput2SensorOnDevice(CDeviceCommandMode& mode, CFileStruct_DeviceRecord* record, int group,
                            int index, int* batchResult, Input2TableBuild* built)
{
    if (!record)
        return 0;
    IUserInterface& ui = GetUserInterface();

    mode.SetKeepOpen(1);
    mode.SetExitOnFailure(1);
    const DeviceSupportPairs pairs = {{{4, 14}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}};
    if (!CheckDeviceSupport(mode, record, res::StringId(2944), pairs))
        return 0;

    // The device is in command mode now.
    PortHolder* holder = record->GetPortHolder();
    SerialPort_Velmarist* port = holder ? holder->port : nullptr;
    if (!port)
        return 0;

    Input2TableBuild local;
    // Building straight into the caller's table leaves it the report even when a later step fails.
    Input2TableBuild& table = built ? *built : local;
    if (!BuildInput2Table(group, index, table))
    {
        for (unsigned id : table.messages)
            ui.ShowMessageBox(std::string(res::LoadString(id)), IUserInterface::kIconInformation);
        // ProgramInput2TableIntoDevice sends the exit byte itself; this path never gets there, so
        // it must end command mode here.
        port->SendCommandChar('1');
        return 0;
    }

    ui.SetStatusText(std::string(res::LoadString(2912)));
    std::array<std::uint8_t, SerialPort_Velmarist::kConfigBlockSize> block{};
    const int result = ProgramInput2TableIntoDevice(*port, table, block.data());
    // The record takes over the new block only once the device's read-back matched it, so after a
    // failure it keeps its earlier block.
    if (result)
        record->SetConfigBlock(SerialPort_Velmarist::kConfigBlockSize, block.data());

    if (batchResult)
        *batchResult = result;
    if (result && !batchResult && !table.successText.empty())
        ui.ShowMessageBox(table.successText, IUserInterface::kIconInformation);
    if (!result)
    {
        // The raw preset has no text of its own: a failure is still told.
        const std::string text =
            table.failureText.empty() ? std::string(res::LoadString(2660)) : table.failureText;
        ui.ShowMessageBox(text, IUserInterface::kIconExclamation);
    }
    return result;
}

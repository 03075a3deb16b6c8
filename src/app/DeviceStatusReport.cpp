/*
 * Composes the status report from text blocks and lets it grow device by device.
 * BuildDeviceStatusReport waits for the port table, sets the program and file blocks, and then
 * runs the contact for each live device before AddDevice, because the contact may change the
 * record that the sorting reads. Text joins the blocks afresh on each call, so progress is handed
 * a complete report every time.
 */
#include "app/DeviceStatusReport.h"

#include "app/AppCore.h"
#include "common/TextFormat.h"
#include "common/Utf.h"
#include "device/DeviceCommandMode.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"

namespace
{

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kSeparator = "==================================\r\n";

std::string Heading(unsigned id)
{
    std::string s(kCrLf);
    s += res::LoadString(id);
    s += kCrLf;
    s += kSeparator;
    return s;
}

} // namespace

void CDeviceStatusReport::SetProgramBlock(std::string_view configTemplFile)
{
    // Assigned, not appended: a second call replaces this block, as in SetFileBlock, whereas
    // AddDevice adds to its lists.
    m_program = res::LoadString(304);
    m_program += res::LoadString(3281);
    m_program += configTemplFile;
}

void CDeviceStatusReport::SetFileBlock(std::string_view documentPath,
                                       const CFileStruct_FileHeader* header)
{
    m_file = res::LoadString(3280);
    // Without a path the header is ignored, even when there is one.
    if (!documentPath.empty())
    {
        m_file += documentPath;
        m_file += kCrLf;
        if (header)
            m_file += Utf16ToUtf8(header->HeaderText());
    }
    else
    {
        m_file += res::LoadString(23333);
    }
    m_file += kCrLf;
    m_file += "\r\n\r\n";
}

void CDeviceStatusReport::AddDevice(int n, const CFileStruct_DeviceRecord& record, int answered)
{
    const int type = record.TypeCode();
    const int portStatus = record.PortStatus();
    const int comPort = record.ComPort();
    const int version = record.Version();
    const int revision = record.Revision();
    const int modelCode = type == 2 ? 2 : DeviceTypeToModelCode(type);
    // The order of the tests matters. A negative port status means offline even if the device
    // answered; status 0 without an answer goes to the silent list; a positive status counts as
    // receiving, answered or not.
    if (portStatus < 0)
        m_offline += text::Format(res::LoadString(3282), n, comPort);
    else if (!answered && portStatus == 0)
        m_silent += text::Format(res::LoadString(3283), n, comPort);
    else
        m_receiving += text::Format(res::LoadString(23332), n, GetDeviceLongName(type), modelCode,
                                    version, revision);
}

std::string CDeviceStatusReport::Text() const
{
    std::string s = m_program;
    s += m_file;
    s += Heading(3252);
    s += m_receiving;
    s += Heading(3253);
    s += m_silent;
    s += Heading(3251);
    s += m_offline;
    return s;
}

int ContactDeviceForReport(CVMRAppCore& app, CFileStruct_DeviceRecord& record)
{
    return ContactWithOwnCommandMode(&record, nullptr, 1,
                                     [&app](int com, int deviceType, int* status)
                                     { return app.OpenDevicePort(com, deviceType, status, 1, 1); });
}

int BuildDeviceStatusReport(CVMRAppCore& app, std::string_view documentPath,
                            const DeviceStatusContact& contact,
                            const DeviceStatusProgress& progress)
{
    if (!app.WaitForPortTable())
        return 0;
    // Held until the function returns, so that the contacts can open ports through the table.
    CPortTableHold hold(app.portTable, true);

    CFileStruct_FileHeader* header = app.currentLog ? app.currentLog->Header() : nullptr;
    CDeviceStatusReport report;
    report.SetProgramBlock(app.settings.prefs.ConfigTemplFile);
    report.SetFileBlock(documentPath, header);
    if (progress)
        progress(report.Text());

    // A missing log or device header still counts as built: the report already shown has its three
    // headings with empty lists.
    CFileStruct_DeviceTemplateHeader* devices = header ? header->DeviceTemplateHeader() : nullptr;
    if (!devices)
        return 1;
    // Numbers the devices listed, not the slots: when slot 0 is skipped, the device in slot 1
    // becomes number 1.
    int n = 0;
    for (std::uint32_t i = 0; i < devices->DeviceCount(); ++i)
    {
        CFileStruct_DeviceRecord* record = devices->GetDevice(static_cast<int>(i));
        if (!record || record->State() == -1 || !IsLiveDeviceType(record->TypeCode()))
            continue;
        ++n;
        // Without a contact function the port status alone sorts the device.
        const int answered = contact ? contact(*record) : 0;
        report.AddDevice(n, *record, answered);
        if (progress)
            progress(report.Text());
    }
    return 1;
}

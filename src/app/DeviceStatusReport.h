#pragma once
// The device status report of the about box: the program and its start-up configuration file,
// the file in use, and every live device of the current log sorted into three lists (receiving
// data, connected without data, offline) after the report has tried to reach it.
#include <functional>
#include <string>
#include <string_view>

class CVMRAppCore;
class CFileStruct_DeviceRecord;
class CFileStruct_FileHeader;

// Reaches the device of a record the way the report does: points a command mode object of the
// report's own at it (every command device allowed, type 2 included, no unsupported message),
// contacts and identifies it and ends command mode. It may correct the record's type, version
// and revision from the device's reply. 1 when the device answered.
using DeviceStatusContact = std::function<int(CFileStruct_DeviceRecord& record)>;
// The report's own contact of a device: a command mode object of its own over the table of
// every command device (type 2 included); a record without a port has it opened through the
// application's port table, which the report already holds. 1 when the device answered.
int ContactDeviceForReport(CVMRAppCore& app, CFileStruct_DeviceRecord& record);
// Receives the whole report text each time it grew.
using DeviceStatusProgress = std::function<void(const std::string& text)>;

class CDeviceStatusReport
{
public:
    // The program name, then the start-up configuration file.
    void SetProgramBlock(std::string_view configTemplFile);
    // The document's path and the log's header text, or the unnamed-file text when the document
    // has no path; header may be absent.
    void SetFileBlock(std::string_view documentPath, const CFileStruct_FileHeader* header);
    // Sorts device number n into its list by what the record says after the contact.
    void AddDevice(int n, const CFileStruct_DeviceRecord& record, int answered);

    // Program block, file block, then each heading with its list.
    std::string Text() const;

private:
    std::string m_program;
    std::string m_file;
    std::string m_receiving;
    std::string m_silent;
    std::string m_offline;
};

// Builds the report over the current log of app: takes the port table (giving up as
// WaitForPortTable does), shows the report without devices, then contacts every live device in
// slot order and shows the report again after each. 1 built, 0 when the port table could not be
// had (nothing is contacted and progress is not called).
int BuildDeviceStatusReport(CVMRAppCore& app, std::string_view documentPath,
                            const DeviceStatusContact& contact,
                            const DeviceStatusProgress& progress);

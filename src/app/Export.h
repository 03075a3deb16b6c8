#pragma once
// Export of the rows that the display holds as comma-separated text: an optional summary (file
// name and export date), an optional line of column names, then one line per row with a time
// column (date and time, time of day, or nothing) and the value of every exported channel as
// the display shows it. Lines end with CR LF; the file is written one byte per character
// (ISO 8859-1).
//
// The channels are those of the visual controls on the first and second screen of the display;
// the export reads them through IExportSource, which the view implements over its visual
// manager and which tests fill themselves. A channel shown by several controls is exported once,
// in the order of its first appearance.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SystemTime.h"

class CDisplaySampleTable;
class CFileStruct_DataHeader;
class CFileStruct_RenderDetailRecord;

namespace platform
{
class File;
}

// What the export needs of the view.
class IExportSource
{
public:
    virtual ~IExportSource() = default;

    // The display sample table; null when there is no view.
    virtual CDisplaySampleTable* SampleTable() = 0;
    // The number of screens of the display; 0 while the visual manager is not attached.
    virtual int ScreenCount() const = 0;
    // The number of visual controls of a screen (0 for a screen that does not exist).
    virtual int ControlCount(int screen) const = 0;
    // The render-detail record and parameter id of a control, as the control's configuration
    // gives them; 0 when the control does not exist or has no visual.
    virtual int ControlConfig(int screen, int control,
                              const CFileStruct_RenderDetailRecord** record,
                              int* parameterId) const = 0;
    // The time text of a row (flags as FormatRowTime below); 0 when the row has no time.
    virtual int FormatRowTime(std::uint32_t row, std::string* text, int flags) const = 0;
    // The active document's path name; empty when there is none or it has no name yet.
    virtual std::string DocumentPathName() const = 0;
    // The time written as the export date.
    virtual platform::SystemTime CurrentTime() const { return platform::LocalTime(); }
};

// Time column modes.
enum ExportTimeMode : int
{
    kExportTimeNone = 0,
    kExportTimeOfDay = 1,
    kExportDateAndTime = 2,
};

// Row-time flags: bit 0 asks for the time of day with milliseconds only.
constexpr int kRowTimeOfDay = 1;
constexpr int kRowTimeDateAndTime = 1024;

struct ExportSettings
{
    int summary = 1;
    int columnNames = 1;
    int timeMode = kExportTimeOfDay;
    // Whether the channels of the first and of the second screen are exported.
    int screenFlags[2] = {1, 1};
};

// Where a file export ended.
enum ExportFileResult : int
{
    kExportWritten = 1,
    kExportNothing = 0,     // no view: nothing was written
    kExportOpenFailed = -1, // the file could not be created
    kExportWriteFailed = -2 // writing or putting the file in place failed; the old file stays
};

// Rows of a file export between two progress reports in the status bar.
constexpr std::uint32_t kExportProgressStep = 8192;

// Replaces every double quote of text by an apostrophe; the number replaced.
int ReplaceDoubleQuotes(std::string& text);

// A value as the export writes it: rounded to thousandths (halves upward) and then with at most
// five significant digits ("%.5g").
std::string FormatExportValue(float value);

// The UTF-8 text as single bytes, one per character (ISO 8859-1); a character that one byte
// cannot hold becomes '?'.
std::string ToSingleByte(std::string_view text);

// Writes text to the file as single bytes; 1, or 0 when either is missing or the write failed.
// An empty text writes nothing and gives 1.
int WriteChunk(platform::File* file, std::string_view text);

// Writes the export of rows first..last either into text (appended) or into the open file;
// exactly one of the two is given. count (optional) receives the rows written. 1, or 0 when
// there is no view (or neither text nor file); for a file also 0 when a write failed. With no
// screen ticked the rows carry the time column only.
int WriteExport(IExportSource& source, std::string* text, std::uint32_t first, std::uint32_t last,
                platform::File* file, const ExportSettings& settings,
                std::uint32_t* count = nullptr);

// The preview: rows 0 to 3 (whether they exist or not) followed by "...".
std::string BuildExportPreview(IExportSource& source, const ExportSettings& settings);

// Writes the export of rows first..last to path without harming a file that stands there: the
// bytes go to a temporary file in the same folder, which replaces the old file only after the
// whole export was written. count (optional) receives the rows written; systemError
// (optional) the system's error number of a failure, 0 when it gave none.
ExportFileResult ExportToFile(IExportSource& source, const std::string& path, std::uint32_t first,
                              std::uint32_t last, const ExportSettings& settings,
                              std::uint32_t* count = nullptr, int* systemError = nullptr);

// The absolute time of a display row: the log's recording start plus the row time, or, when the
// log keeps no start, day 1 January 2000 plus the row time. 0 when the row is the all-ones
// value or has no time, the header is missing or its samples are not 12 bytes.
int GetRowSystemTime(const CDisplaySampleTable& table, const CFileStruct_DataHeader* header,
                     std::uint32_t row, platform::SystemTime* time);
// The text of that time: "DD.MM.YYYY HH:MM:SS", or with bit 0 of flags the time of day with
// milliseconds, "HH:MM:SS.mmm". 0 (text untouched) when the row has no time.
int FormatRowTime(const CDisplaySampleTable& table, const CFileStruct_DataHeader* header,
                  std::uint32_t row, std::string* text, int flags);

#include "app/Export.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/UserInterface.h"
#include "common/ArraySearch.h"
#include "common/TextFormat.h"
#include "common/TimeHelpers.h"
#include "common/Utf.h"
#include "display/DisplaySampleTable.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructRenderDetail.h"
#include "platform/File.h"
#include "res/StringTable.h"

namespace
{

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kScreensExported = 2;

// The channels of one export, in the order of their first appearance.
struct ExportChannels
{
    WordArray indexes;
    std::vector<const CFileStruct_RenderDetailRecord*> records;
    std::vector<std::uint16_t> parameterIds;
};

void CollectChannels(IExportSource& source, CDisplaySampleTable& table,
                     const ExportSettings& settings, const void* subscriber, ExportChannels& out)
{
    const int screens = source.ScreenCount();
    for (int screen = 0; screen < kScreensExported && screen < screens; ++screen)
    {
        if (!settings.screenFlags[screen])
            continue;
        const int controls = source.ControlCount(screen);
        for (int control = 0; control < controls; ++control)
        {
            const CFileStruct_RenderDetailRecord* record = nullptr;
            int parameterId = -1;
            if (!source.ControlConfig(screen, control, &record, &parameterId) || !record ||
                parameterId < 0 || parameterId > 0xFFFF)
                continue;
            const auto id = static_cast<std::uint16_t>(parameterId);
            const int index = table.SubscribeChannel(id, record, subscriber);
            if (index < 0 || index > 0xFFFF ||
                FindWord(out.indexes, static_cast<std::uint16_t>(index)) >= 0)
                continue;
            out.indexes.push_back(static_cast<std::uint16_t>(index));
            out.records.push_back(record);
            out.parameterIds.push_back(id);
        }
    }
}

std::string SummaryLines(IExportSource& source)
{
    std::string name = source.DocumentPathName();
    if (name.empty())
        name = res::LoadString(23333);
    std::string date;
    FormatSystemTime(source.CurrentTime(), &date);
    std::string s(res::LoadString(23334));
    s += name;
    s += kLineEnd;
    s += res::LoadString(23335);
    s += date;
    s += kLineEnd;
    s += kLineEnd;
    return s;
}

std::string ColumnNameLine(const ExportChannels& channels, int timeMode)
{
    std::string s;
    if (timeMode == kExportDateAndTime)
        s = std::string(res::LoadString(23336)) + ",";
    else if (timeMode == kExportTimeOfDay)
        s = std::string(res::LoadString(23337)) + ",";
    for (std::size_t k = 0; k < channels.records.size(); ++k)
    {
        std::string name = Utf16ToUtf8(channels.records[k]->ShortName());
        ReplaceDoubleQuotes(name);
        if (k)
            s += ',';
        s += '"';
        s += name;
        s += '"';
    }
    s += kLineEnd;
    return s;
}

// "%.5g" of a value that was rounded to thousandths and kept as a 32-bit float, written
// without printf: an export writes millions of them. Its thousandths, times 1000, are exact in
// double precision (24 bits of the float and 10 of the factor), so the rounding to five
// significant digits is decided exactly, halves to even as printf does. 0 when the value
// needs the exponent form or is not finite (then printf's rules are left to to_chars).
std::size_t FormatThousandths(float w, char* out)
{
    const double thousandths = static_cast<double>(w) * 1000.0;
    const double a = std::fabs(thousandths);
    if (!(a < 1e8))
        return 0;
    std::uint64_t n = 0;
    if (a < 1e5)
        n = static_cast<std::uint64_t>(a + 0.5); // at most five digits: none is dropped
    else
    {
        const double unit = a < 1e6 ? 10.0 : a < 1e7 ? 100.0 : 1000.0;
        // a is positive and below 2^63: the cast is the floor, without a call into libm.
        auto k = static_cast<double>(static_cast<std::int64_t>(a / unit));
        double rest = a - k * unit;
        if (rest < 0)
        {
            k -= 1;
            rest += unit;
        }
        else if (rest >= unit)
        {
            k += 1;
            rest -= unit;
        }
        if (rest > unit / 2 || (rest == unit / 2 && std::fmod(k, 2.0) != 0))
            k += 1;
        n = static_cast<std::uint64_t>(k * unit);
        if (n >= 100000000u) // 100000 and more take the exponent form
            return 0;
    }
    char* p = out;
    if (thousandths < 0 && n != 0)
        *p++ = '-';
    const auto whole = std::to_chars(p, p + 12, n / 1000);
    p = whole.ptr;
    const auto fraction = static_cast<unsigned>(n % 1000);
    if (fraction != 0)
    {
        // Three decimals, without the trailing zeros.
        p[0] = '.';
        p[1] = static_cast<char>('0' + fraction / 100);
        p[2] = static_cast<char>('0' + fraction / 10 % 10);
        p[3] = static_cast<char>('0' + fraction % 10);
        p += p[3] != '0' ? 4 : p[2] != '0' ? 3 : 2;
    }
    return static_cast<std::size_t>(p - out);
}

// Room that one value's text takes at most.
constexpr std::size_t kValueTextRoom = 32;

// The export's value text, rounded to thousandths, then "%.5g", written at out (which has
// kValueTextRoom chars of room); its length.
std::size_t WriteExportValue(float value, char* out)
{
    // Rounded to thousandths in double precision from the stored value, cut toward zero after
    // adding a half, so halves go upward for both signs; then kept as a 32-bit value again.
    // (Within 2^62 the integer cast cuts toward zero as trunc does, without a call into libm.)
    const double x = static_cast<double>(value) * 1000.0 + 0.5;
    const double t =
        std::fabs(x) < 4.6e18 ? static_cast<double>(static_cast<std::int64_t>(x)) : std::trunc(x);
    float w = static_cast<float>(t / 1000.0);
    // A small negative value rounds to nothing, which is written as 0 rather than "-0".
    if (w == 0.0f)
        w = 0.0f;
    const std::size_t n = FormatThousandths(w, out);
    if (n != 0)
        return n;
    return static_cast<std::size_t>(std::to_chars(out, out + kValueTextRoom,
                                                  static_cast<double>(w),
                                                  std::chars_format::general, 5)
                                        .ptr -
                                    out);
}

// One row's line, appended to line; timeText is the room for the time column's text, values
// the room for the values (kValueTextRoom + 1 for each channel), so that line grows once.
void AppendRowLine(IExportSource& source, const CDisplaySampleTable& table,
                   const ExportChannels& channels, std::uint32_t row, std::uint32_t number,
                   int timeMode, std::string& line, std::string& timeText,
                   std::vector<char>& values)
{
    if (timeMode != kExportTimeNone)
    {
        const int flags = timeMode == kExportDateAndTime ? kRowTimeDateAndTime : kRowTimeOfDay;
        timeText.clear();
        if (!source.FormatRowTime(row, &timeText, flags) || timeText.empty())
            timeText = text::Format("%ld", number);
        line += timeText;
        if (!channels.indexes.empty())
            line += ',';
    }
    const int caches = table.GetChannelCacheSlots();
    const std::size_t n = channels.indexes.size();
    values.resize(n * (kValueTextRoom + 1));
    char* const first = values.data();
    char* p = first;
    for (std::size_t k = 0; k < n; ++k)
    {
        const int index = channels.indexes[k];
        if (index >= caches)
            break;
        std::uint32_t count = 0;
        const float* column = table.GetChannelValues(index, &count);
        if (!column || row >= count)
            break;
        p += WriteExportValue(column[row], p);
        if (k + 1 < n)
            *p++ = ',';
    }
    line.append(first, static_cast<std::size_t>(p - first));
    line += kLineEnd;
}

// Where the pieces of an export go: appended to a text, or written to a file in blocks of
// whole lines, so that a long export makes few writes.
class ExportOutput
{
public:
    static constexpr std::size_t kBlockSize = 64 * 1024;

    ExportOutput(std::string* text, platform::File* file) : m_text(text), m_file(file) {}

    bool Put(const std::string& chunk)
    {
        Pending() += chunk;
        return Written();
    }
    // Where the next piece is appended; Written() once it stands there.
    std::string& Pending() { return m_text ? *m_text : m_pending; }
    bool Written() { return m_text || m_pending.size() < kBlockSize || Drain(); }
    bool Drain()
    {
        if (m_text)
            return true;
        const bool ok = WriteChunk(m_file, m_pending) != 0;
        m_pending.clear();
        return ok;
    }

private:
    std::string* m_text;
    platform::File* m_file;
    std::string m_pending;
};

} // namespace

int ReplaceDoubleQuotes(std::string& text)
{
    int replaced = 0;
    for (char& c : text)
        if (c == '"')
        {
            c = '\'';
            ++replaced;
        }
    return replaced;
}

std::string FormatExportValue(float value)
{
    char text[kValueTextRoom];
    return std::string(text, WriteExportValue(value, text));
}

namespace
{
// Plain ASCII (numbers, times, most names) is its own single-byte form.
bool IsAscii(std::string_view text)
{
    // Eight bytes at a time: an export's blocks are long.
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        any |= word;
    }
    for (; i < text.size(); ++i)
        any |= static_cast<unsigned char>(text[i]);
    return (any & 0x8080808080808080u) == 0;
}
} // namespace

std::string ToSingleByte(std::string_view text)
{
    if (IsAscii(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    const std::u16string wide = Utf8ToUtf16(text);
    for (std::size_t i = 0; i < wide.size(); ++i)
    {
        const char16_t c = wide[i];
        // A character beyond the basic plane is one character, written as one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF)
            ++i;
        out += c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?';
    }
    return out;
}

int WriteChunk(platform::File* file, std::string_view text)
{
    if (!file)
        return 0;
    if (text.empty())
        return 1;
    if (IsAscii(text))
        return file->Write(text.data(), text.size()) ? 1 : 0;
    const std::string bytes = ToSingleByte(text);
    return file->Write(bytes.data(), bytes.size()) ? 1 : 0;
}

int WriteExport(IExportSource& source, std::string* text, std::uint32_t first, std::uint32_t last,
                platform::File* file, const ExportSettings& settings, std::uint32_t* count)
{
    if (count)
        *count = 0;
    CDisplaySampleTable* table = source.SampleTable();
    if (!table || (!text && !file))
        return 0;

    ExportChannels channels;
    // The export's own identity among the subscribers of the channel caches.
    const void* subscriber = &channels;
    CollectChannels(source, *table, settings, subscriber, channels);

    ExportOutput out(text, file);
    std::string chunk;
    if (settings.summary)
        chunk += SummaryLines(source);
    if (settings.columnNames)
        chunk += ColumnNameLine(channels, settings.timeMode);
    // The preview shows an empty line below the header (or first, without a header).
    if (text)
        chunk += kLineEnd;
    bool ok = out.Put(chunk);

    const bool toFile = file != nullptr;
    const std::uint32_t total = last >= first ? last - first + 1 : 0;
    IUserInterface& ui = GetUserInterface();
    std::uint32_t number = 0;
    std::string timeText;
    std::vector<char> values;
    for (std::uint32_t row = first; ok && total; ++row)
    {
        ++number;
        AppendRowLine(source, *table, channels, row, number, settings.timeMode, out.Pending(),
                      timeText, values);
        ok = out.Written();
        if (toFile && total >= kExportProgressStep && number % kExportProgressStep == 0)
            ui.ShowProgressStatus(res::StringId(29041), static_cast<float>(100.0 * number / total));
        if (row == last)
            break;
    }
    ok = out.Drain() && ok;
    table->UnsubscribeAll(subscriber);
    if (count)
        *count = ok ? number : 0;
    return ok ? 1 : 0;
}

std::string BuildExportPreview(IExportSource& source, const ExportSettings& settings)
{
    std::string text;
    WriteExport(source, &text, 0, 3, nullptr, settings);
    text += "...";
    return text;
}

ExportFileResult ExportToFile(IExportSource& source, const std::string& path, std::uint32_t first,
                              std::uint32_t last, const ExportSettings& settings,
                              std::uint32_t* count, int* systemError)
{
    if (count)
        *count = 0;
    if (systemError)
        *systemError = 0;
    if (!source.SampleTable())
        return kExportNothing;
    // The system's reason for a failure is taken at once, before anything else can change it.
    const auto keepError = [systemError]
    {
        if (systemError)
            *systemError = errno;
    };
    platform::File file;
    errno = 0;
    if (!file.Open(path, platform::File::kModeCreate | platform::File::kModeWrite |
                             platform::File::kModeReplaceSafely))
    {
        keepError();
        return kExportOpenFailed;
    }
    std::uint32_t written = 0;
    errno = 0;
    const int result = WriteExport(source, nullptr, first, last, &file, settings, &written);
    bool failed = !result || file.WriteFailed();
    if (failed)
        keepError();
    else
    {
        errno = 0;
        failed = !file.Commit();
        if (failed)
            keepError();
    }
    if (failed)
    {
        file.Close(); // abandons the temporary file; the old file stays as it was
        return kExportWriteFailed;
    }
    if (count)
        *count = written;
    return kExportWritten;
}

int GetRowSystemTime(const CDisplaySampleTable& table, const CFileStruct_DataHeader* header,
                     std::uint32_t row, platform::SystemTime* time)
{
    if (row == CDisplaySampleTable::kNoRowTime || !time || !header ||
        header->SampleSize() != SingleValueRecord::kSize)
        return 0;
    const std::uint32_t ms = table.GetRowTime(row);
    if (ms == CDisplaySampleTable::kNoRowTime)
        return 0;
    const PackedDateTime start = header->RecordingTime();
    if (!IsDateTimeEmpty(start))
    {
        platform::SystemTime t;
        UnpackDateTime(&start, &t);
        if (!AddMillisecondsToSystemTime(ms, &t))
            return 0;
        *time = t;
        return 1;
    }
    int days = 0, hours = 0, minutes = 0, seconds = 0;
    SplitMillisecondsDHMS(days, hours, minutes, seconds, ms);
    platform::SystemTime t;
    t.year = 2000;
    t.month = 1;
    t.dayOfWeek = 1;
    t.day = static_cast<std::uint16_t>(days + 1);
    t.hour = static_cast<std::uint16_t>(hours);
    t.minute = static_cast<std::uint16_t>(minutes);
    t.second = static_cast<std::uint16_t>(seconds);
    t.milliseconds = static_cast<std::uint16_t>(ms % 1000);
    *time = t;
    return 1;
}

int FormatRowTime(const CDisplaySampleTable& table, const CFileStruct_DataHeader* header,
                  std::uint32_t row, std::string* text, int flags)
{
    platform::SystemTime t;
    std::string s;
    if (!text || !GetRowSystemTime(table, header, row, &t) || !FormatSystemTime(t, &s))
        return 0;
    // "DD.MM.YYYY HH:MM:SS": the time of day stands from position 11.
    constexpr std::size_t kTimeAt = 11;
    constexpr std::size_t kTimeLength = 8;
    if ((flags & kRowTimeOfDay) && s.size() >= kTimeAt + kTimeLength)
    {
        const std::string fraction = text::Format("%0.3f", t.milliseconds / 1000.0);
        s = s.substr(kTimeAt, kTimeLength) + fraction.substr(fraction.size() - 4);
    }
    *text = std::move(s);
    return 1;
}

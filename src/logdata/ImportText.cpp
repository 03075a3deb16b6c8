/*
 * Imports comma-separated logs in three layouts by going once through the text, line by line. The
 * preamble decides the layout, definition lines then create devices and parameters and fix the
 * column order, and the remaining rows become packed samples appended to the data header.
 * CTextLineReader cuts the file into bounded lines and turns each into UTF-8, so the parsers see
 * only that encoding. Rows that do not fit are skipped, whereas a refused record or append ends
 * the import with 0.
 */
#include "logdata/ImportText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/UserInterface.h"
#include "common/ArraySearch.h"
#include "common/NumberFormat.h"
#include "common/Utf.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "platform/File.h"
#include "platform/SystemTime.h"
#include "res/StringTable.h"

namespace
{

// Windows-1252 characters 0x80-0x9F; the five unassigned bytes keep their C1 code points.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, which is enough for its callers: the largest table entry is 0x2122.
// The euro sign 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The code point at text[pos] and its length in bytes; a malformed sequence is one U+FFFD byte.
char32_t NextCodePoint(std::string_view text, std::size_t pos, std::size_t& length)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    length = 1;
    if (b0 < 0x80)
        return b0;
    // The lead byte gives the length; a continuation byte found in its place gives 0. IsValidUtf8
    // judges the sequence only once it is known to lie within the text.
    const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (n == 0 || pos + n > text.size() || !IsValidUtf8(text.substr(pos, n)))
        return 0xFFFD;
    // The mask strips the length bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. C3 A9
    // gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t c = b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    length = n;
    return c;
}

bool IsLetter(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // Latin-1 and Latin Extended letters (all letters of the Windows-1252 page), Greek, Cyrillic.
    if (c >= 0xC0 && c <= 0x24F)
        return c != 0xD7 && c != 0xF7;
    return (c >= 0x386 && c <= 0x3FF) || (c >= 0x400 && c <= 0x4FF);
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A whole decimal number without sign or fraction, up to max.
bool ParseUnsigned(std::string_view text, std::uint64_t max, std::uint64_t& value)
{
    std::string_view t = Trim(text);
    // from_chars takes no plus sign, so one is dropped here; the digit test then refuses a second
    // sign, as in "+-5", and an empty text.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty() || t.front() < '0' || t.front() > '9')
        return false;
    std::uint64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end pointer must reach the end of the text, which refuses "12.5" and "12 a"; value is
    // written only on success.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > max)
        return false;
    value = v;
    return true;
}

bool IsInfText(std::string_view t)
{
    if (!t.empty() && (t.front() == '+' || t.front() == '-'))
        t.remove_prefix(1);
    return t.size() == 3 && (t[0] | 0x20) == 'i' && (t[1] | 0x20) == 'n' && (t[2] | 0x20) == 'f';
}

// A sample value: a finite decimal number, or "inf" (any case, optionally signed) for 0.
bool ParseSampleValue(std::string_view text, float& value)
{
    const std::string_view t = Trim(text);
    if (IsInfText(t))
    {
        value = 0.0f;
        return true;
    }
    double d = 0.0;
    if (!ParseDouble(t, d))
        return false;
    const auto f = static_cast<float>(d);
    // A double can be finite and still too large for a float, so 1e39 is refused here.
    if (!std::isfinite(d) || !std::isfinite(f))
        return false;
    value = f;
    return true;
}

void PutSample(std::vector<std::uint8_t>& out, std::uint32_t time, std::uint16_t id, float value)
{
    SingleValueRecord r;
    r.time = time;
    r.parameterId = id;
    r.value = value;
    // The offset is taken before the resize and turned into a pointer after it, since growing may
    // move the bytes.
    const std::size_t at = out.size();
    out.resize(at + SingleValueRecord::kSize);
    r.ToBytes(out.data() + at);
}

// Copies the name fields of a definition line into the parameter and its display settings.
void ApplyDefinitionFields(const std::vector<std::string_view>& fields,
                           CFileStruct_ParameterRecord* parameter)
{
    // The caller has made sure that there is a render detail. Missing or empty fields leave what
    // CreateParameterRecord set.
    CFileStruct_RenderDetailRecord* detail = parameter->RenderDetail();
    if (fields.size() > 3 && !fields[3].empty())
    {
        const std::u16string name = Utf8ToUtf16(fields[3]);
        parameter->SetShortName(name);
        detail->SetShortName(name);
    }
    if (fields.size() > 4 && !fields[4].empty())
        detail->SetUnitName(Utf8ToUtf16(fields[4]));
    if (fields.size() > 5 && !fields[5].empty())
    {
        const std::u16string name = Utf8ToUtf16(fields[5]);
        parameter->SetLongName(name);
        detail->SetLongName(name);
    }
    // A '#' and at least six more characters are needed, which also keeps ParseHexColour within
    // the text.
    if (fields.size() > 6 && fields[6].size() > 6 && fields[6].front() == '#')
        detail->SetColors(0, ParseHexColour(fields[6]));
}

} // namespace

// --- Line reader ------------------------------------------------------------------------------

CTextLineReader::CTextLineReader(platform::File* file, std::size_t pieceSize)
    : m_file(file), m_pieceSize(std::max<std::size_t>(pieceSize, 1))
{
}

int CTextLineReader::FillKept()
{
    m_kept.clear();
    m_keptPos = 0;
    if (m_ended || !m_file || !m_file->IsOpen())
        return 0;
    m_kept.resize(m_pieceSize);
    const std::size_t n = m_file->Read(m_kept.data(), m_pieceSize);
    m_kept.resize(n);
    if (n == 0)
    {
        m_ended = true;
        return 0;
    }
    return 1;
}

int CTextLineReader::ReadTextLine(std::string& line)
{
    line.clear();
    std::string raw;
    bool overlong = false;
    for (;;)
    {
        if (m_keptPos >= m_kept.size() && !FillKept())
            return 0; // an unfinished last line is dropped
        const char* begin = m_kept.data() + m_keptPos;
        const std::size_t available = m_kept.size() - m_keptPos;
        const void* lf = std::memchr(begin, '\n', available);
        // Without a line feed the whole rest of the piece is taken and the loop goes on with the
        // next one, so a line may span pieces of whatever size.
        const std::size_t take =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : available;
        if (!overlong)
        {
            if (raw.size() + take > kMaxLineBytes + 1) // one byte more for a carriage return
            {
                // The rest of an overlong line is still read up to its line feed but no longer
                // stored, so memory stays bounded. It comes out as an empty line, and the next
                // line starts in the right place.
                overlong = true;
                raw.clear();
                raw.shrink_to_fit();
            }
            else
                raw.append(begin, take);
        }
        m_keptPos += take;
        if (lf)
        {
            ++m_keptPos;
            break;
        }
    }
    if (!raw.empty() && raw.back() == '\r')
        raw.pop_back();
    // With the carriage return gone the exact limit applies: the extra byte let in above was meant
    // for a carriage return only.
    if (overlong || raw.size() > kMaxLineBytes)
        raw.clear();
    std::string_view bytes = raw;
    // A byte order mark is dropped from the first line only; left in, it would hide a definition
    // line from IsDefinitionLine.
    if (m_atStart && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    m_atStart = false;
    line = DecodeImportedText(bytes);
    return 1;
}

// --- Text helpers ------------------------------------------------------------------------------

std::string DecodeImportedText(std::string_view bytes)
{
    // The choice is made for the whole line: one invalid sequence makes every byte a Windows-1252
    // character. The bytes 63 E9 are not valid UTF-8 and become 63 C3 A9.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes)
    {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0)
            AppendUtf8(out, kCp1252High[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

// Red ends up in the lowest byte: #FF8000 gives 255 + 256 * 128 + 65536 * 0 = 33023. The first
// character is not looked at, and one that is no hex digit counts as 0.
std::uint32_t ParseHexColour(std::string_view text)
{
    if (text.size() < 7)
        return 0;
    auto digit = [](char c) -> std::uint32_t
    {
        if (c >= '0' && c <= '9')
            return static_cast<std::uint32_t>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<std::uint32_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<std::uint32_t>(c - 'A' + 10);
        return 0;
    };
    auto pair = [&](std::size_t at) { return digit(text[at]) * 16 + digit(text[at + 1]); };
    return pair(1) + 256 * pair(3) + 65536 * pair(5);
}

// Characters are decoded rather than indexed by byte, because the third may be a letter of more
// than one byte. "1,A-Box" fits; "12,A-Box" does not, its second character being a digit.
int IsDefinitionLine(std::string_view line)
{
    char32_t c[4] = {};
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (pos >= line.size())
            return 0;
        std::size_t length = 1;
        c[i] = NextCodePoint(line, pos, length);
        pos += length;
    }
    if (pos >= line.size()) // fewer than five characters
        return 0;
    return c[0] >= '0' && c[0] <= '9' && c[1] == ',' && IsLetter(c[2]) && c[3] == '-' ? 1 : 0;
}

// The fields are views into line and hold only while its text stays unchanged. "a,,b" gives three
// fields with an empty middle one, "a,b," gives two, and an empty line gives one empty field.
int SplitCommaFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos)
        {
            // The text after the last comma counts only when there is some; a line without any
            // comma is its own field.
            if (start == 0 || start < line.size())
                fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    return static_cast<int>(fields.size());
}

int SplitCommaFields(std::string_view line, std::vector<std::string>& fields)
{
    std::vector<std::string_view> views;
    SplitCommaFields(line, views);
    fields.assign(views.begin(), views.end());
    return static_cast<int>(fields.size());
}

// --- Import ------------------------------------------------------------------------------------

int ImportTextLog(CLogFileHolder* log, platform::File* file)
{
    return ImportTextLog(log, file, CTextLineReader::kDefaultPieceSize);
}

int ImportTextLog(CLogFileHolder* log, platform::File* file, std::size_t pieceSize)
{
    if (!log || !log->Header() || !file || !file->IsOpen())
        return 0;
    CFileStruct_DeviceTemplateHeader* devices = log->Header()->DeviceTemplateHeader();
    CFileStruct_DataHeader* data = log->Header()->DataHeader();
    if (!devices || !data)
        return 0;

    CTextLineReader reader(file, pieceSize);
    std::string line;

    // Preamble: up to the first definition line, noting the flavour markers.
    std::int32_t kind = kImportKindPlainText;
    // With the markers on separate lines the later one decides. The log is still untouched here,
    // so a file without a definition line changes nothing.
    for (;;)
    {
        if (!reader.ReadTextLine(line))
            return 0;
        if (IsDefinitionLine(line))
            break;
        if (line.find("Simple CSV") != std::string::npos)
            kind = kImportKindSimpleCsv;
        if (line.find("Max-XY CSV") != std::string::npos)
            kind = kImportKindMaxXyCsv;
    }
    const bool maxXy = kind == kImportKindMaxXyCsv;

    // Definitions: one parameter per line, grouped into devices by name. An id defined before
    // keeps its column but makes no second parameter of that id.
    std::vector<std::string> deviceNames;
    std::vector<CFileStruct_DeviceRecord*> deviceRecords;
    WordArray definedIds;
    WordArray columnIds;
    std::vector<std::string_view> fields;
    bool more = true;
    while (more && IsDefinitionLine(line))
    {
        // A line refused here or by the id test stays in line with more still true, and is then
        // taken as the first header line.
        if (SplitCommaFields(line, fields) < 2)
            break;
        std::uint64_t id = 0;
        if (!ParseUnsigned(fields[0], kMaxParameterId, id))
            break;
        const auto pid = static_cast<std::uint16_t>(id);
        // Added before the duplicate test to keep the columns in step with the file: ids 1, 2, 1
        // make rows of four fields, and both the second and the fourth field give samples of id 1.
        columnIds.push_back(pid);
        if (FindWord(definedIds, pid) < 0)
        {
            const std::string deviceName(fields[1]);
            // Names are compared without regard to case, and the index found serves both vectors,
            // which grow together.
            int index = FindStringNoCase(deviceNames, deviceName);
            if (index < 0)
            {
                CFileStruct_DeviceRecord* created = CLogFileHolder::CreateImportDeviceRecord();
                CFileStruct_DeviceRecord* kept = created;
                if (!created || !devices->AddDevice(created))
                {
                    delete kept;
                    return 0;
                }
                deviceNames.push_back(deviceName);
                deviceRecords.push_back(kept);
                index = static_cast<int>(deviceRecords.size()) - 1;
            }
            CFileStruct_DeviceRecord* device = deviceRecords[static_cast<std::size_t>(index)];
            CFileStruct_ParameterRecord* parameter = CreateParameterRecord(pid, kind, 0);
            if (!parameter || !parameter->RenderDetail())
            {
                delete parameter;
                return 0;
            }
            ApplyDefinitionFields(fields, parameter);
            // Set again for each new parameter, so of spellings that differ only in case the last
            // one stays.
            device->SetShortName(Utf8ToUtf16(deviceName));
            device->SetState(0);
            CFileStruct_ParameterRecord* added = parameter;
            if (!device->AddParameter(added))
            {
                delete parameter;
                return 0;
            }
            definedIds.push_back(pid);
        }
        // Overwrites the text that the field views point into; they are split anew before their
        // next use.
        more = reader.ReadTextLine(line) != 0;
        ShowImportFileProgress(file);
    }

    // The header lines after the definitions: one for Max-XY, two for the column layouts (the
    // first of them is the line that ended the definitions).
    if (more && !maxXy)
        more = reader.ReadTextLine(line) != 0;

    data->ClearSamples();
    data->SetSampleType(kTypeSingleValue);
    data->SetSampleSize(SingleValueRecord::kSize);
    if (!data->SetSamples(0, nullptr, 10))
        return 0;

    const std::size_t columnFields = columnIds.size() + 1;
    std::vector<std::uint8_t> samples;
    while (more && reader.ReadTextLine(line))
    {
        // A Max-XY row is time, id and value; a column row is the time and one cell per column id.
        // Blank lines and emptied overlong ones fail either this count or the time test.
        const std::size_t n = static_cast<std::size_t>(SplitCommaFields(line, fields));
        if (n != (maxXy ? 3 : columnFields))
            continue;
        std::uint64_t time = 0;
        if (!ParseUnsigned(fields[0], std::numeric_limits<std::uint32_t>::max(), time))
            continue;
        samples.clear();
        float value = 0.0f;
        if (maxXy)
        {
            std::uint64_t id = 0;
            if (!ParseUnsigned(fields[1], kMaxParameterId, id) ||
                !ParseSampleValue(fields[2], value))
                continue;
            PutSample(samples, static_cast<std::uint32_t>(time), static_cast<std::uint16_t>(id),
                      value);
        }
        else
        {
            // A cell that holds no number is left out; the other values of the line are kept.
            for (std::size_t c = 0; c < columnIds.size(); ++c)
                if (ParseSampleValue(fields[c + 1], value))
                    PutSample(samples, static_cast<std::uint32_t>(time), columnIds[c], value);
        }
        if (samples.empty())
            continue;
        const auto count = static_cast<std::uint32_t>(samples.size() / SingleValueRecord::kSize);
        // Room grows by the samples held so far (at least 10), within the 32-bit count.
        const std::uint64_t held = data->SampleCount();
        // Keeps held, count and reserve together within 32 bits: with 4,000,000,000 held and 5
        // coming, the headroom is 294,967,290. Far from the limit, 200 held give a reserve of 200,
        // and 4 held give 10.
        const std::uint64_t headroom =
            std::numeric_limits<std::uint32_t>::max() -
            std::min<std::uint64_t>(held + count, std::numeric_limits<std::uint32_t>::max());
        const auto reserve =
            static_cast<std::uint32_t>(std::min(std::max<std::uint64_t>(held, 10), headroom));
        if (!data->AppendSamples(samples.data(), count, reserve))
            return 0;
    }

    data->CountSamplesPerParameter(0);
    // The recording time is the local time of the import, as no date is taken from the text.
    const platform::SystemTime now = platform::LocalTime();
    PackedDateTime packed;
    PackDateTime(&now, &packed);
    data->SetRecordingTime(packed);
    return 1;
}

// Progress of reading a file, as the part of its length read so far (string 23501).
void ShowImportFileProgress(const platform::File* file)
{
    IUserInterface& ui = GetUserInterface();
    if (!ui.HasView())
        return;
    const std::uint64_t length = file->Length();
    // The position is capped at the length so that the figure stays within 100, and an empty file
    // shows 0 instead of dividing by zero. At byte 50 of 200 it is 25.
    const float percent =
        length ? static_cast<float>(static_cast<double>(std::min(file->Position(), length)) *
                                    100.0 / static_cast<double>(length))
               : 0.0f;
    ui.ShowProgressStatus(res::StringId(23501), percent);
}

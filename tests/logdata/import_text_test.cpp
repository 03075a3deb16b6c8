// The text importer against small files on disk: the three flavours, the encodings, the line
// reader at every piece size, the field and definition rules, and files that are broken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/UserInterface.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/ImportText.h"
#include "logdata/LogFileHolder.h"
#include "platform/File.h"
#include "support/TempDir.h"

namespace
{

// The import fixtures in the tests' data folder.
std::string DataFile(const std::string& name)
{
    // VMR_TEST_DATA_DIR has to be a string literal macro supplied by the build.
    return std::string(VMR_TEST_DATA_DIR) + "/import/" + name;
}

// Writes by length in binary mode, so zero bytes and line endings arrive in the file unchanged.
void WriteText(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

struct Imported
{
    CLogFileHolder log;
    // Stays -1 when a helper gives up before the importer runs, which matches neither of its
    // results.
    int result = -1;

    CFileStruct_DeviceTemplateHeader* Devices() const
    {
        return log.Header()->DeviceTemplateHeader();
    }
    CFileStruct_DataHeader* Data() const { return log.Header()->DataHeader(); }
    std::vector<SingleValueRecord> Samples() const
    {
        std::vector<SingleValueRecord> out;
        for (std::uint32_t i = 0; i < Data()->SampleCount(); ++i)
        {
            SingleValueRecord r;
            EXPECT_EQ(Data()->GetSampleRecord(i, &r), 1);
            out.push_back(r);
        }
        return out;
    }
};

// The piece size is how much the importer reads at a time. A failed ASSERT ends only this helper,
// so tests must check im.result before they look at devices or samples.
void ImportPath(Imported& im, const std::string& path, std::size_t piece = 4096)
{
    ASSERT_EQ(im.log.CreateHeader(), 1);
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::File::kOpenReadOnly)) << path;
    im.result = ImportTextLog(&im.log, &file, piece);
}

void ImportBytes(Imported& im, const std::string& bytes, std::size_t piece = 4096)
{
    // The directory may go when this helper returns: ImportPath has closed the file by then, and
    // the tests look only at the log.
    TempDir dir;
    const std::string path = dir.File("in.csv");
    WriteText(path, bytes);
    ImportPath(im, path, piece);
}

// Collects what the line reader delivers until it reports the end. A last line without a line feed
// is not among the results. The reader works on a pointer to file, so file is declared first and
// outlives it.
std::vector<std::string> ReadLines(const std::string& bytes, std::size_t piece)
{
    platform::File file;
    EXPECT_TRUE(file.OpenMemory(bytes.data(), bytes.size()));
    CTextLineReader reader(&file, piece);
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadTextLine(line))
        lines.push_back(line);
    return lines;
}

// Stands in for the user interface and keeps each progress call. Entry i of ids and entry i of
// percents belong to the same call.
class RecordingUi : public IUserInterface
{
public:
    bool HasView() override { return true; }
    void ShowProgressStatus(unsigned id, float percent) override
    {
        ids.push_back(id);
        percents.push_back(percent);
    }
    std::vector<unsigned> ids;
    std::vector<float> percents;
};

// Installs an interface for one test and removes it in the destructor, which also runs when an
// ASSERT returns early. Declare it after the interface object, so that the global pointer is
// cleared before that object is destroyed.
struct UiGuard
{
    explicit UiGuard(IUserInterface* ui) { SetUserInterface(ui); }
    ~UiGuard() { SetUserInterface(nullptr); }
};

} // namespace

TEST(ImportTextLog, MaxXyFileGivesOneDeviceWithItsSamples)
{
    Imported im;
    ImportPath(im, DataFile("maxxy.csv"));
    ASSERT_EQ(im.result, 1);
    ASSERT_EQ(im.Devices()->DeviceCount(), 1u);
    CFileStruct_DeviceRecord* d = im.Devices()->GetDevice(0);
    EXPECT_EQ(d->TypeCode(), 10);
    EXPECT_EQ(d->State(), 0);
    EXPECT_EQ(d->ShortName(), u"a-BOX"); // the name of the last definition of the device
    ASSERT_EQ(d->ParameterCount(), 2u);
    CFileStruct_ParameterRecord* p0 = d->GetParameter(0);
    CFileStruct_ParameterRecord* p1 = d->GetParameter(1);
    EXPECT_EQ(p0->ParameterId(), 1);
    EXPECT_EQ(p1->ParameterId(), 2);
    EXPECT_EQ(p0->Kind(), kImportKindMaxXyCsv);
    EXPECT_EQ(p1->Kind(), kImportKindMaxXyCsv);
    EXPECT_EQ(p0->ShortName(), u"AFR");
    EXPECT_EQ(p0->LongName(), u"Air fuel ratio");
    EXPECT_EQ(p0->RenderDetail()->UnitName(), u"AFR");
    EXPECT_EQ(p1->RenderDetail()->LongName(), u"Engine speed");
    // Red sits in the lowest byte: 0x0080FF is red 255, green 128 and blue 0.
    EXPECT_EQ(p0->RenderDetail()->Colors(0), 0x0080FFu);
    EXPECT_EQ(p1->RenderDetail()->Colors(0), 0x00FF00u);

    const auto s = im.Samples();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].time, 100u);
    EXPECT_EQ(s[0].parameterId, 1);
    EXPECT_FLOAT_EQ(s[0].value, 3.5f);
    EXPECT_EQ(s[1].time, 110u);
    EXPECT_EQ(s[1].parameterId, 2);
    EXPECT_FLOAT_EQ(s[1].value, 0.0f);
    EXPECT_EQ(im.Data()->SampleType(), 23u);
    EXPECT_EQ(im.Data()->SampleSize(), 12u);
    // Only checks that a recording time was set, not which one.
    EXPECT_NE(im.Data()->RecordingTime().year, 0);
}

TEST(ImportTextLog, SimpleFileTakesColumnsInDefinitionOrder)
{
    Imported im;
    ImportPath(im, DataFile("simple.csv"));
    ASSERT_EQ(im.result, 1);
    ASSERT_EQ(im.Devices()->DeviceCount(), 2u);
    CFileStruct_DeviceRecord* a = im.Devices()->GetDevice(0);
    CFileStruct_DeviceRecord* b = im.Devices()->GetDevice(1);
    EXPECT_EQ(a->ShortName(), u"A-box");
    EXPECT_EQ(b->ShortName(), u"B-unit");
    ASSERT_EQ(a->ParameterCount(), 2u);
    ASSERT_EQ(b->ParameterCount(), 1u);
    // The ids of the first device have a gap because id 2 belongs to the second device; parameters
    // are grouped by device, not numbered within it.
    EXPECT_EQ(a->GetParameter(0)->ParameterId(), 1);
    EXPECT_EQ(a->GetParameter(1)->ParameterId(), 3);
    EXPECT_EQ(b->GetParameter(0)->ParameterId(), 2);
    EXPECT_EQ(a->GetParameter(1)->ShortName(), u"EGT");
    for (const auto* p : {a->GetParameter(0), a->GetParameter(1), b->GetParameter(0)})
        EXPECT_EQ(p->Kind(), kImportKindSimpleCsv);

    // The line of three fields is skipped; the trailing comma does not add a field.
    struct Expect
    {
        std::uint32_t time;
        std::uint16_t id;
        float value;
    };
    // Each accepted line gives one sample per column, all with the time of the line. The columns
    // follow the order of the definitions, not the grouping by device, so the ids run 1, 2, 3
    // although 1 and 3 share a device.
    const Expect expected[] = {{0, 1, 14.7f},    {0, 2, 101.3f}, {0, 3, 350.0f},
                               {20, 1, 13.9f},   {20, 2, 98.5f}, {20, 3, 355.5f},
                               {30, 1, -100.0f}, {30, 2, 97.0f}, {30, 3, 360.0f}};
    const auto s = im.Samples();
    ASSERT_EQ(s.size(), std::size(expected));
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        EXPECT_EQ(s[i].time, expected[i].time) << i;
        EXPECT_EQ(s[i].parameterId, expected[i].id) << i;
        EXPECT_FLOAT_EQ(s[i].value, expected[i].value) << i;
    }
}

TEST(ImportTextLog, EncodingsAndFlavoursOfTheFixtures)
{
    struct Case
    {
        const char* file;
        std::int32_t kind;
        const char16_t* device;
        const char16_t* unit;
        const char16_t* longName;
        std::size_t samples;
    };
    // Names are compared as UTF-16 after conversion, so the same check serves both encodings.
    const Case cases[] = {
        // Windows-1252 bytes; the last line has no line feed and is not read.
        {"plain_cp1252.txt", kImportKindPlainText, u"O-fen", u"\u00B0C", u"\u00D6ltemperatur", 4},
        // UTF-8 with a byte-order mark in front of the marker line.
        {"utf8_bom.dif", kImportKindSimpleCsv, u"\u00DC-box", u"\u03BB", u"Lambda \u20AC", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Imported im;
        ImportPath(im, DataFile(c.file));
        ASSERT_EQ(im.result, 1);
        ASSERT_EQ(im.Devices()->DeviceCount(), 1u);
        CFileStruct_DeviceRecord* d = im.Devices()->GetDevice(0);
        EXPECT_EQ(d->ShortName(), c.device);
        CFileStruct_ParameterRecord* p = d->GetParameter(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Kind(), c.kind);
        EXPECT_EQ(p->RenderDetail()->UnitName(), c.unit);
        EXPECT_EQ(p->LongName(), c.longName);
        EXPECT_EQ(im.Samples().size(), c.samples);
    }
    Imported plain;
    ImportPath(plain, DataFile("plain_cp1252.txt"));
    // The euro sign is byte 0x80 in Windows-1252 but a control code in Latin-1, so this name tells
    // a true Windows-1252 conversion from a plain widening of bytes.
    EXPECT_EQ(plain.Devices()->GetDevice(0)->GetParameter(1)->LongName(), u"Ger\u00E4t \u20AC");
    const auto s = plain.Samples();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[3].time, 15u);
    EXPECT_EQ(s[3].parameterId, 5);
    EXPECT_FLOAT_EQ(s[3].value, 1.25f);
}

TEST(ImportTextLog, ResultDoesNotDependOnThePieceSize)
{
    for (const char* name : {"maxxy.csv", "simple.csv", "plain_cp1252.txt", "utf8_bom.dif"})
    {
        Imported whole;
        ImportPath(whole, DataFile(name), 4096);
        // Small pieces split fields, line ends, two-byte characters and the byte-order mark across
        // reads. With piece 1 every one of them is split.
        for (std::size_t piece : {1u, 2u, 3u, 9u, 17u})
        {
            SCOPED_TRACE(std::string(name) + " piece " + std::to_string(piece));
            Imported im;
            ImportPath(im, DataFile(name), piece);
            ASSERT_EQ(im.result, whole.result);
            EXPECT_EQ(im.Devices()->DeviceCount(), whole.Devices()->DeviceCount());
            const auto a = im.Samples();
            const auto b = whole.Samples();
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_EQ(a[i].time, b[i].time);
                EXPECT_EQ(a[i].parameterId, b[i].parameterId);
                // Exact comparison is right here, since both runs parse the same text and must
                // arrive at the same float.
                EXPECT_EQ(a[i].value, b[i].value);
            }
        }
    }
}

TEST(ImportTextLog, BrokenFiles)
{
    // A complete opening with one device and one parameter, to which the cases add data lines of
    // time, id and value. The sample counts below therefore come from the added lines alone.
    const std::string defs = "Max-XY CSV\n1,A-box,x,AFR\nTime,Id,Value\n";
    struct Case
    {
        const char* what;
        std::string bytes;
        int result;
        std::size_t devices;
        std::size_t samples;
    };
    // Bad data lines are dropped one by one and do not fail the import; only a missing definition
    // line gives 0. Limits are tested on both sides: time 4294967295 is kept and 4294967296, which
    // is 2^32, is not; id 8101 is kept, 8102 is not, and 65536 would become 0 in 16 bits. 1e39
    // lies above the largest float, about 3.4e38. The noise string gets its length of 16
    // explicitly, because it would otherwise end at its first zero byte.
    const Case cases[] = {
        {"empty file", "", 0, 0, 0},
        {"no definition line", "Max-XY CSV\nTime,Id,Value\n100,1,3\n", 0, 0, 0},
        {"definition without line feed", "1,A-box,x,AFR", 0, 0, 0},
        {"definitions up to the end", "Simple CSV\n1,A-box,x,AFR\n", 1, 1, 0},
        {"only the header after them", defs, 1, 1, 0},
        {"non-numeric fields", defs + "abc,1,2\n100,x,2\n100,1,zz\n100,1,\n,1,2\n", 1, 1, 0},
        {"negative and fractional times", defs + "-5,1,2\n1.5,1,2\n7,1,2\n", 1, 1, 1},
        {"times beyond 32 bits", defs + "4294967296,1,2\n4294967295,1,2\n", 1, 1, 1},
        {"values beyond float and nan", defs + "1,1,1e999\n2,1,1e39\n3,1,nan\n4,1,-INF\n", 1, 1, 1},
        {"ids beyond the id range", defs + "1,8102,2\n2,65536,2\n3,8101,2\n", 1, 1, 1},
        {"wrong field counts", defs + "1,1\n1,1,2,3\n1\n\n", 1, 1, 0},
        {"line without end", defs + "1,1,2\n" + std::string(200000, '7'), 1, 1, 1},
        {"overlong line is skipped", defs + std::string(100000, '1') + ",1,2\n5,1,2\n", 1, 1, 1},
        {"binary noise", std::string("1,A-\0\xff\xfe\n\0\0\0\n\x80\x81,\n", 16) + "1,1\n", 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Imported im;
        ImportBytes(im, c.bytes);
        EXPECT_EQ(im.result, c.result);
        // The device and sample counts in the table apply only to files that are accepted.
        if (c.result == 1)
        {
            EXPECT_EQ(im.Devices()->DeviceCount(), c.devices);
            EXPECT_EQ(im.Samples().size(), c.samples);
        }
    }
}

TEST(ImportTextLog, RepeatedIdKeepsItsColumnButMakesOneParameter)
{
    Imported im;
    // Id 1 is defined twice, so the data line has three value columns for two parameters. The
    // first definition settles the device and no second device appears. If the repeated column
    // were dropped, 2.5 would land on id 2 instead of id 1.
    ImportBytes(im, "1,A-box,x,AFR\n1,B-box,x,AFR2\n2,A-box,x,RPM\nh\nh\n10,1.5,2.5,3000\n");
    ASSERT_EQ(im.result, 1);
    ASSERT_EQ(im.Devices()->DeviceCount(), 1u);
    EXPECT_EQ(im.Devices()->GetDevice(0)->ParameterCount(), 2u);
    const auto s = im.Samples();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].parameterId, 1);
    EXPECT_EQ(s[1].parameterId, 1);
    EXPECT_FLOAT_EQ(s[1].value, 2.5f);
    EXPECT_EQ(s[2].parameterId, 2);
}

TEST(ImportTextLog, ManyLinesGrowTheSampleArrayAndSurviveSaving)
{
    std::string text = "Simple CSV\n1,A-box,x,AFR\n2,A-box,x,RPM\nh\nh\n";
    // Each line gives two samples, 10000 in all. The last line has i = 4999, so sample 9999 is its
    // second column: time 49990, id 2, value 4999.
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i * 10) + "," + std::to_string(i % 100) + ".5," + std::to_string(i) +
                "\n";
    Imported im;
    ImportBytes(im, text);
    ASSERT_EQ(im.result, 1);
    ASSERT_EQ(im.Data()->SampleCount(), 10000u);
    SingleValueRecord r;
    ASSERT_EQ(im.Data()->GetSampleRecord(9999, &r), 1);
    EXPECT_EQ(r.time, 49990u);
    EXPECT_EQ(r.parameterId, 2);
    EXPECT_FLOAT_EQ(r.value, 4999.0f);

    // The imported log is complete enough to be written and read back.
    ASSERT_EQ(im.log.CreateDefaultScreens(2), 1);
    TempDir dir;
    const std::string path = dir.File("saved.vmr");
    ASSERT_EQ(WriteLogFile(*im.log.Header(), path), 1);
    // A fresh header, so the counts checked below can only come from the saved file.
    CFileStruct_FileHeader back;
    ASSERT_EQ(ReadLogFile(back, path), 1);
    EXPECT_EQ(back.DataHeader()->SampleCount(), 10000u);
    ASSERT_EQ(back.DeviceTemplateHeader()->DeviceCount(), 1u);
    EXPECT_EQ(back.DeviceTemplateHeader()->GetDevice(0)->ParameterCount(), 2u);
}

TEST(ImportTextLog, RefusesALogWithoutItsHeaders)
{
    TempDir dir;
    const std::string path = dir.File("in.csv");
    // The text itself is importable, so each refusal below is due to the log.
    WriteText(path, "1,A-box,x,AFR\nh\nh\n1,2\n");
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::File::kOpenReadOnly));
    CLogFileHolder empty;
    EXPECT_EQ(ImportTextLog(&empty, &file), 0);
    CLogFileHolder noData;
    ASSERT_EQ(noData.CreateHeader(), 1);
    // The header remains but its child headers are gone, which must be refused just like a log
    // with no header.
    noData.Header()->DeleteChildHeaders();
    EXPECT_EQ(ImportTextLog(&noData, &file), 0);
    EXPECT_EQ(ImportTextLog(nullptr, &file), 0);
}

TEST(ImportTextLog, ShowsReadingProgressForTheDefinitions)
{
    RecordingUi ui;
    UiGuard guard(&ui);
    Imported im;
    // Reads of 9 bytes make the small file arrive in many pieces, so progress is reported while
    // reading is still under way.
    ImportPath(im, DataFile("simple.csv"), 9);
    ASSERT_EQ(im.result, 1);
    ASSERT_EQ(ui.ids.size(), 3u); // one per definition line
    for (std::size_t i = 0; i < ui.ids.size(); ++i)
    {
        EXPECT_EQ(ui.ids[i], 23501u);
        EXPECT_GT(ui.percents[i], 0.0f);
        EXPECT_LE(ui.percents[i], 100.0f);
        if (i > 0)
        {
            // The percentage may repeat from one definition to the next but must not fall back.
            EXPECT_GE(ui.percents[i], ui.percents[i - 1]);
        }
    }
}

TEST(TextLineReader, LinesAtEveryPieceSize)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Only one carriage return is removed, and only right before the line feed: "a\r\r\n" keeps
    // its first one. The byte 0xB0 on its own is not valid UTF-8, so that line is converted from
    // Windows-1252, while C3 A4 is valid and stays. The letter C is written as \x43 because it
    // would otherwise be taken as a further digit of the hex escape before it.
    const Case cases[] = {
        {"two short lines with CR LF", "10,1,0\r\n20,1,5\r\n", {"10,1,0", "20,1,5"}},
        {"last line without line feed", "a\nb\nc", {"a", "b"}},
        {"only a carriage return directly before the feed", "a\r\r\nb\rc\n", {"a\r", "b\rc"}},
        {"empty lines", "\n\r\n\n", {"", "", ""}},
        {"byte-order mark only at the start",
         "\xEF\xBB\xBFx\n\xEF\xBB\xBFy\n",
         {"x", "\xEF\xBB\xBFy"}},
        {"Windows-1252 becomes UTF-8", "\xB0\x43 \x80\n", {"\xC2\xB0\x43 \xE2\x82\xAC"}},
        {"valid UTF-8 stays", "\xC3\xA4\n", {"\xC3\xA4"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        for (std::size_t piece = 1; piece <= 12; ++piece)
        {
            SCOPED_TRACE(std::string(c.what) + " piece " + std::to_string(piece));
            EXPECT_EQ(ReadLines(c.bytes, piece), c.lines);
        }
}

TEST(TextLineReader, OverlongLineComesOutEmpty)
{
    // One byte over the limit. The line is delivered empty rather than left out, so the lines
    // behind it keep their places. The second line has exactly the permitted length, and its
    // carriage return does not count towards it.
    const std::string big(CTextLineReader::kMaxLineBytes + 1, 'x');
    const std::string fits(CTextLineReader::kMaxLineBytes, 'y');
    const auto lines = ReadLines(big + "\n" + fits + "\r\nz\n", 4096);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], fits);
    EXPECT_EQ(lines[2], "z");
}

TEST(TextFields, SplitCommaFields)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> fields;
    };
    // A single trailing comma ends the last field without opening another, so "1,2,3," has three
    // fields, while "a,b,," still has an empty third one. An empty line yields one empty field,
    // not none.
    const Case cases[] = {
        {"1,2,3,", {"1", "2", "3"}},
        {"1,2,3", {"1", "2", "3"}},
        {"abc", {"abc"}},
        {"", {""}},
        {",", {""}},
        {"a,,b", {"a", "", "b"}},
        {",,x", {"", "", "x"}},
        {"a,b,,", {"a", "b", ""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Old content in the output vector has to be replaced, not appended to.
        std::vector<std::string> fields{"stale"};
        EXPECT_EQ(SplitCommaFields(c.line, fields), static_cast<int>(c.fields.size()));
        EXPECT_EQ(fields, c.fields);
    }
}

TEST(TextFields, IsDefinitionLine)
{
    struct Case
    {
        const char* line;
        int result;
    };
    // Accepted lines have one digit, a comma, a letter and a dash, followed by at least one more
    // character: "1,A-b" is the shortest. A letter may take two bytes in UTF-8, which moves the
    // dash one byte further. The multiplication sign U+00D7 needs its own case because it lies in
    // the middle of the accented Latin letters.
    const Case cases[] = {
        {"1,A-box,x,AFR", 1},     {"1,A-b", 1},   {"1,A-", 0},          // four characters
        {"12,A-box", 0},                                                // two-digit id
        {"1,2-box", 0},                                                 // no letter
        {"1,A_box", 0},                                                 // no dash
        {"x,A-box", 0},           {"1;A-box", 0}, {"1,\xC3\x9C-bx", 1}, // a letter of two bytes
        {"1,\xC3\x97-bx", 0}, // the multiplication sign is no letter
        {"1,\xE2\x82\xAC-bx", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDefinitionLine(c.line), c.result) << c.line;
}

TEST(TextFields, ParseHexColour)
{
    struct Case
    {
        const char* text;
        std::uint32_t colour;
    };
    // The text gives red, green, blue, and red ends up in the lowest byte: "#FF8000" becomes 255 +
    // 256 * 128 = 33023, or 0x0080FF. Three-digit colours are not expanded as in CSS; "#FFF" is
    // too short and gives 0.
    const Case cases[] = {
        {"#FF8000", 255u + 256u * 128u},
        {"#000000", 0u},
        {"#0000ff", 0xFF0000u},
        {"#12345678", 0x563412u}, // characters after the six digits do not count
        {"#GG00FF", 0xFF0000u},   // a digit that is no hex digit counts as 0
        {"#FFF", 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseHexColour(c.text), c.colour) << c.text;
}

/*
 * Exports a small in-memory log under many settings and compares the resulting file, text or
 * preview byte for byte. Most tests share one fixture and reach their edge cases by swapping the
 * source's table, header, screens or path before the call. The file tests also look at what
 * surrounds the output: temporary files, channel subscriptions, error codes and a target that
 * exists already. The last group calls the value formatter and the byte conversion directly,
 * without the fixture.
 */
#include "app/Export.h"
#include "app/ExportFixture.h"

#include <cerrno>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "app/UserInterface.h"
#include "common/Utf.h"
#include "display/ChannelCache.h"
#include "display/DisplaySampleTable.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructRenderDetail.h"
#include "platform/File.h"
#include "support/TempDir.h"

namespace
{

using namespace exporttest;

// Reads in binary so that CRLF line ends and single Latin-1 bytes are compared as they lie on
// disk. A file that cannot be opened gives an empty string, which then fails the comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The order of directory entries is unspecified, so callers compare the whole list only where one
// entry is expected and otherwise check name by name.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

// Two channels, four rows; the rows' times are 100, 150, 850 and 1750 ms.
class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(data.Fill()); }

    // Exports to memory instead of a file. This form puts one more CRLF in front of the rows than
    // a file has, so expectations built on it have an empty line after the names, or begin with
    // one without names.
    std::string Text(const ExportSettings& settings, std::uint32_t first = 0,
                     std::uint32_t last = 3)
    {
        std::string text;
        EXPECT_EQ(WriteExport(source, &text, first, last, nullptr, settings), 1);
        return text;
    }

    // Must stay ahead of the references below, which bind to its parts in declaration order.
    ExportData data;
    CDisplaySampleTable& table = data.table;
    CFileStruct_DataHeader& header = data.header;
    CFileStruct_RenderDetailRecord& afr = data.afr;
    CFileStruct_RenderDetailRecord& lambda = data.lambda;
    CFileStruct_RenderDetailRecord& afrAgain = data.afrAgain;
    FakeSource& source = data.source;
    TempDir dir;
};

// Positional shorthand for the case tables. screen0 and screen1 switch the source's two screens
// on; in the fixture's log the first brings both channels, the second only AFR.
ExportSettings Settings(int summary, int columnNames, int timeMode, int screen0, int screen1)
{
    ExportSettings s;
    s.summary = summary;
    s.columnNames = columnNames;
    s.timeMode = timeMode;
    s.screenFlags[0] = screen0;
    s.screenFlags[1] = screen1;
    return s;
}

const char* const kSummary = "Dateiname:/logs/run.vmr\r\n"
                             "nExport-Datum:17.05.2024 08:09:10\r\n"
                             "\r\n";
// Each time is the recording start, 07:05:09, plus the row's milliseconds, so 1750 ms gives
// 07:05:10.750.
const char* const kRowsTimeOfDay = "07:05:09.100,14.7,1.063\r\n"
                                   "07:05:09.150,123.46,-1.062\r\n"
                                   "07:05:09.850,0,-1.234\r\n"
                                   "07:05:10.750,2,5\r\n";

TEST_F(ExportTest, FileInEachModeHoldsExactlyTheExpectedBytes)
{
    const struct
    {
        const char* name;
        ExportSettings settings;
        // Both ends are inclusive: 0 to 3 exports four rows, 3 to 3 a single one.
        std::uint32_t first, last;
        std::string bytes;
    } cases[] = {
        {"defaults: summary, names, time of day, both screens",
         Settings(1, 1, kExportTimeOfDay, 1, 1), 0, 3,
         std::string(kSummary) + "\"Zeit\",\"AFR\",\"Lam'bda'\"\r\n" + kRowsTimeOfDay},
        {"date and time without summary", Settings(0, 1, kExportDateAndTime, 1, 1), 0, 1,
         "\"Datum_und_Zeit\",\"AFR\",\"Lam'bda'\"\r\n"
         "03.02.2024 07:05:09,14.7,1.063\r\n"
         "03.02.2024 07:05:09,123.46,-1.062\r\n"},
        {"no time column, no header: values only", Settings(0, 0, kExportTimeNone, 1, 1), 0, 3,
         "14.7,1.063\r\n123.46,-1.062\r\n0,-1.234\r\n2,5\r\n"},
        {"names without a time column", Settings(0, 1, kExportTimeNone, 1, 0), 2, 3,
         "\"AFR\",\"Lam'bda'\"\r\n0,-1.234\r\n2,5\r\n"},
        {"graphs only: the first channel alone", Settings(0, 1, kExportTimeOfDay, 0, 1), 3, 3,
         "\"Zeit\",\"AFR\"\r\n07:05:10.750,2\r\n"},
        {"no screen ticked: the time column alone", Settings(0, 1, kExportTimeOfDay, 0, 0), 0, 1,
         "\"Zeit\",\r\n07:05:09.100\r\n07:05:09.150\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one path, so from the second on each export replaces the file of the
        // case before, and remains of a longer old file would break the comparison.
        const std::string path = dir.File("out.csv");
        std::uint32_t count = 0;
        ASSERT_EQ(ExportToFile(source, path, c.first, c.last, c.settings, &count), kExportWritten);
        EXPECT_EQ(ReadFile(path), c.bytes);
        EXPECT_EQ(count, c.last - c.first + 1);
        // Nothing of the export stays subscribed.
        for (int i = 0; i < table.GetChannelCacheSlots(); ++i)
            EXPECT_EQ(table.GetChannelCache(i), nullptr) << i;
        // No temporary file is left beside the export.
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.csv"});
    }
}

TEST_F(ExportTest, ChannelShownTwiceIsExportedOnceAndVisualsKeepTheirCaches)
{
    // A visual of the display holds the first channel already; the export shares its cache
    // and leaves it subscribed.
    int visual = 0;
    // The address of visual serves as the subscriber's identity, and the returned slot is kept
    // because the cache is looked up by it after the export.
    const int held = table.SubscribeChannel(kAfrId, &afr, &visual);
    ASSERT_GE(held, 0);
    // Two of these seven entries become columns. Repeats of kAfrId are dropped by channel id, even
    // though afrAgain is another record, and the entries without a record, with id -1 or with id
    // 77 give no column.
    source.screens = {{{&afr, kAfrId}, {&afrAgain, kAfrId}, {nullptr, kLambdaId}, {&lambda, -1}},
                      {{&lambda, kLambdaId}, {&afr, kAfrId}, {&lambda, 77}}};
    EXPECT_EQ(Text(Settings(0, 1, kExportTimeNone, 1, 1), 0, 0),
              "\"AFR\",\"Lam'bda'\"\r\n\r\n14.7,1.063\r\n");
    const CChannelCache* cache = table.GetChannelCache(held);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->SubscriberCount(), 1u);
    EXPECT_TRUE(cache->HasSubscriber(&visual));
    for (int i = 0; i < table.GetChannelCacheSlots(); ++i)
    {
        EXPECT_TRUE(i == held || table.GetChannelCache(i) == nullptr) << i;
    }
}

TEST_F(ExportTest, RowsWithoutTimeCountFromOneWithinTheRange)
{
    // The row number takes the place of the time when the header is missing or its sample size is
    // 16 instead of 12. Numbering starts at the first exported row: rows 2 to 3 begin with 1 and
    // 2.
    const struct
    {
        const char* name;
        int sampleSize;
        bool withHeader;
        int mode;
        std::uint32_t first, last;
        std::string rows;
    } cases[] = {
        {"samples of another size", 16, true, kExportTimeOfDay, 2, 3, "1,0,-1.234\r\n2,2,5\r\n"},
        {"no data header", 12, false, kExportDateAndTime, 1, 2,
         "1,123.46,-1.062\r\n2,0,-1.234\r\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        header.SetSampleSize(static_cast<std::uint32_t>(c.sampleSize));
        source.header = c.withHeader ? &header : nullptr;
        EXPECT_EQ(Text(Settings(0, 0, c.mode, 1, 0), c.first, c.last), "\r\n" + c.rows);
    }
}

TEST_F(ExportTest, RowTimeWithoutRecordingStartCountsFromTheFirstOfJanuary2000)
{
    header.SetRecordingTime(PackedDateTime{});
    std::string text;
    // Row 3 lies at 1750 ms. The form with the date cuts the milliseconds off without rounding,
    // while the time of day keeps .750.
    ASSERT_EQ(::FormatRowTime(table, &header, 3, &text, kRowTimeDateAndTime), 1);
    EXPECT_EQ(text, "01.01.2000 00:00:01");
    ASSERT_EQ(::FormatRowTime(table, &header, 3, &text, kRowTimeOfDay), 1);
    EXPECT_EQ(text, "00:00:01.750");
    // Past the rows there is no time and the text stays as it was.
    EXPECT_EQ(::FormatRowTime(table, &header, 4, &text, kRowTimeOfDay), 0);
    EXPECT_EQ(::FormatRowTime(table, &header, CDisplaySampleTable::kNoRowTime, &text, 0), 0);
    EXPECT_EQ(text, "00:00:01.750");

    CDisplaySampleTable longLog;
    // One day, one hour, one minute, one second and one millisecond.
    const std::uint32_t ms = 90061001;
    // A row is counted once a further sample of the same channel has closed it. The second sample
    // therefore completes row 0 and opens a row that is not counted yet.
    longLog.AddSample(kAfrId, 1.0f, ms);
    longLog.AddSample(kAfrId, 2.0f, ms);
    ASSERT_EQ(longLog.GetRowCount(), 1u);
    ASSERT_EQ(longLog.GetRowTime(0), ms);
    platform::SystemTime t;
    ASSERT_EQ(GetRowSystemTime(longLog, &header, 0, &t), 1);
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 2);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 1);
    EXPECT_EQ(t.second, 1);
    EXPECT_EQ(t.milliseconds, 1);
}

TEST_F(ExportTest, PreviewShowsFourRowsAndDotsAlsoForFewerRows)
{
    CDisplaySampleTable small;
    // The fifth sample only closes the second row, which leaves two of the preview's four lines
    // without data. Such a line holds its number and a comma, or nothing when there is no time
    // column.
    small.AddSample(kAfrId, 14.7f, 0);
    small.AddSample(kLambdaId, 1.0f, 0);
    small.AddSample(kAfrId, 15.0f, 100);
    small.AddSample(kLambdaId, 0.9f, 100);
    small.AddSample(kAfrId, 16.0f, 200);
    ASSERT_EQ(small.GetRowCount(), 2u);
    source.table = &small;
    // The expected times .100 and .150 are those of the fixture's first two rows, not the 0 and
    // 100 ms given to small.
    EXPECT_EQ(BuildExportPreview(source, Settings(0, 1, kExportTimeOfDay, 1, 1)),
              "\"Zeit\",\"AFR\",\"Lam'bda'\"\r\n"
              "\r\n"
              "07:05:09.100,14.7,1\r\n"
              "07:05:09.150,15,0.9\r\n"
              "3,\r\n"
              "4,\r\n"
              "...");
    EXPECT_EQ(BuildExportPreview(source, Settings(0, 0, kExportTimeNone, 1, 1)),
              "\r\n14.7,1\r\n15,0.9\r\n\r\n\r\n...");
    source.table = &table;
    // Five line breaks follow the summary: the one in front of the rows, then four empty rows, as
    // neither time nor channels are switched on.
    EXPECT_EQ(BuildExportPreview(source, Settings(1, 0, kExportTimeNone, 0, 0)),
              std::string(kSummary) + "\r\n\r\n\r\n\r\n\r\n...");
}

TEST_F(ExportTest, UnnamedDocumentAndTextOutsideLatin1)
{
    source.documentPath.clear();
    lambda.SetShortName(u"\u00d6l \u20ac");
    const std::string path = dir.File("latin1.txt");
    ASSERT_EQ(ExportToFile(source, path, 0, 0, Settings(1, 1, kExportTimeNone, 1, 0)),
              kExportWritten);
    EXPECT_EQ(ReadFile(path), "Dateiname:<Unbenannte Datei>\r\n"
                              "nExport-Datum:17.05.2024 08:09:10\r\n"
                              "\r\n"
                              "\"AFR\",\"\xD6l ?\"\r\n"
                              "14.7,1.063\r\n");
}

TEST_F(ExportTest, NoViewWritesNothing)
{
    source.table = nullptr;
    std::string text = "kept";
    EXPECT_EQ(WriteExport(source, &text, 0, 3, nullptr, ExportSettings{}), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(BuildExportPreview(source, ExportSettings{}), "...");
    const std::string path = dir.File("none.csv");
    EXPECT_EQ(ExportToFile(source, path, 0, 3, ExportSettings{}), kExportNothing);
    EXPECT_FALSE(std::filesystem::exists(path));
    // With the table back in place, the last call can only fail because it has no target to write
    // to.
    source.table = &table;
    EXPECT_EQ(WriteExport(source, nullptr, 0, 3, nullptr, ExportSettings{}), 0);
}

TEST_F(ExportTest, ReplacingAnExportKeepsTheOldFileWhenTheNewOneCannotBeWritten)
{
    const std::string old = "old export\r\n";
    const std::string folder = dir.File("locked");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/data.csv";
    WriteFile(path, old);
    // Others must be able to pass through the temporary folder, or the unprivileged child would
    // fail before it reached the locked one.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // The old file stays writable for its owner; it is the folder that refuses new entries. The
    // export has to fail at creating its temporary file, before the old content is touched.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    // A user that may not write into the folder (root may write anywhere, so the export then
    // runs as an ordinary user in a child process).
    int result = 0;
    if (::geteuid() == 0)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The group goes first, because after setuid the process no longer has the right to
            // change it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(100);
            // An exit status is an unsigned byte, so negative results are moved past 10: -1 leaves
            // as 11, and the parent gets it back as 10 - 11. _exit skips destructors and exit
            // handlers, which belong to the parent's test run.
            const int r = ExportToFile(source, path, 0, 3, ExportSettings{});
            ::_exit(r < 0 ? 10 - r : r);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 100) << "could not drop privileges";
        const int code = WEXITSTATUS(status);
        result = code >= 10 ? 10 - code : code;
    }
    else
        result = ExportToFile(source, path, 0, 3, ExportSettings{});
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(result, kExportOpenFailed);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"data.csv"});

    // A target that cannot be replaced (a folder of that name) fails after writing; the folder
    // and its content stay, and no temporary file is left.
    const std::string blocked = dir.File("blocked.csv");
    std::filesystem::create_directory(blocked);
    WriteFile(blocked + "/inside", old);
    int error = 0;
    EXPECT_EQ(ExportToFile(source, blocked, 0, 3, ExportSettings{}, nullptr, &error),
              kExportWriteFailed);
    EXPECT_EQ(error, EISDIR) << "the system's reason";
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(ReadFile(blocked + "/inside"), old);
    for (const std::string& name : FolderEntries(dir.Path()))
        EXPECT_TRUE(name == "locked" || name == "blocked.csv") << name;

    // A folder that does not exist.
    EXPECT_EQ(
        ExportToFile(source, dir.File("missing/data.csv"), 0, 3, ExportSettings{}, nullptr, &error),
        kExportOpenFailed);
    EXPECT_EQ(error, ENOENT);

    // A writable place: the old file is replaced as a whole.
    WriteFile(dir.File("data.csv"), old);
    ASSERT_EQ(ExportToFile(source, dir.File("data.csv"), 0, 3,
                           Settings(0, 0, kExportTimeOfDay, 1, 1), nullptr, &error),
              kExportWritten);
    // error still holds ENOENT from the call before, so zero shows that a successful export resets
    // it.
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ReadFile(dir.File("data.csv")), kRowsTimeOfDay);
}

TEST_F(ExportTest, ReplacingAnExportThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    std::filesystem::create_directory(dir.File("real"));
    std::filesystem::create_directory(dir.File("links"));
    WriteFile(dir.File("real/data.csv"), "old export\r\n");
    // The link's target is relative and counts from the links folder, not from the working
    // directory, so the export has to resolve it from there.
    ASSERT_EQ(::symlink("../real/data.csv", dir.File("links/data.csv").c_str()), 0);
    ASSERT_EQ(ExportToFile(source, dir.File("links/data.csv"), 0, 3,
                           Settings(0, 0, kExportTimeOfDay, 1, 1)),
              kExportWritten);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("links/data.csv")));
    EXPECT_EQ(ReadFile(dir.File("real/data.csv")), kRowsTimeOfDay);
    EXPECT_EQ(FolderEntries(dir.File("real")), std::vector<std::string>{"data.csv"});
}

class ProgressRecorder : public IUserInterface
{
public:
    std::vector<std::pair<unsigned, float>> shown;
    void ShowProgressStatus(unsigned id, float percent) override
    {
        shown.emplace_back(id, percent);
    }
};

TEST_F(ExportTest, LongFileExportShowsProgressPreviewDoesNot)
{
    CDisplaySampleTable big;
    // Three full steps and five rows more, so progress is due three times and the remainder adds
    // no call. The last value expected below, 24580, is rows - 1, which makes a step 8192 rows.
    const std::uint32_t rows = 3 * kExportProgressStep + 5;
    for (std::uint32_t i = 0; i <= rows; ++i)
        big.AddSample(kAfrId, static_cast<float>(i), i * 10);
    ASSERT_EQ(big.GetRowCount(), rows);
    source.table = &big;
    source.screens = {{{&afr, kAfrId}}};
    ProgressRecorder ui;
    SetUserInterface(&ui);
    BuildExportPreview(source, ExportSettings{});
    EXPECT_TRUE(ui.shown.empty());
    std::uint32_t count = 0;
    const std::string path = dir.File("big.csv");
    const auto result =
        ExportToFile(source, path, 0, rows - 1, Settings(0, 0, kExportTimeNone, 1, 0), &count);
    // Taken back before the next ASSERT can leave the test, since the registered pointer is to a
    // local object.
    SetUserInterface(nullptr);
    ASSERT_EQ(result, kExportWritten);
    EXPECT_EQ(count, rows);
    ASSERT_EQ(ui.shown.size(), 3u);
    float previous = 0.0f;
    for (const auto& [id, percent] : ui.shown)
    {
        EXPECT_EQ(id, 29041u);
        EXPECT_GT(percent, previous);
        EXPECT_LT(percent, 100.0f);
        previous = percent;
    }
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 9), "0\r\n1\r\n2\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "24580\r\n");
}

TEST(ExportFormat, ValuesAreRoundedToThousandthsAndFiveDigits)
{
    // Rounding adds a half and cuts towards zero: 1.0625 becomes 1063 thousandths, -1.0625 becomes
    // -1062. The float's exact value decides, so 2.0005f, which is stored slightly below, gives 2.
    // Whatever rounds to zero loses its minus sign.
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {14.7f, "14.7"},      {123.456f, "123.46"},   {0.0004f, "0"},      {1.0625f, "1.063"},
        {-1.0625f, "-1.062"}, {-1.2346f, "-1.234"},   {2.0005f, "2"},      {-0.0004f, "0"},
        {-0.0006f, "0"},      {-0.0016f, "-0.001"},   {99999.0f, "99999"}, {-9999.0f, "-9999"},
        {0.5f, "0.5"},        {1234.5678f, "1234.6"}, {0.0f, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExportValue(c.value), c.text) << c.value;
}

// The value text is "%.5g" of the rounded value, also where five digits drop some of the
// thousandths (halves decided by the float's exact value), at the changes of the number of
// digits and where the exponent form begins.
TEST(ExportFormat, ValuesAreWrittenAsPrintfWritesThemWithFiveDigits)
{
    auto printfText = [](float value)
    {
        const double t = std::trunc(static_cast<double>(value) * 1000.0 + 0.5);
        float w = static_cast<float>(t / 1000.0);
        // Minus zero compares equal to zero, so this assignment looks idle but removes the sign
        // that printf would print as -0.
        if (w == 0.0f)
            w = 0.0f;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.5g", static_cast<double>(w));
        return std::string(buffer);
    };
    std::vector<float> values;
    // Every thousandth across the digit changes and the ties they bring.
    for (const double from : {0.0, 9.9, 99.9, 999.9, 9999.9, 65535.9, 99999.0})
        for (int i = 0; i < 3000; ++i)
            values.push_back(static_cast<float>(from + i * 0.001));
    // A walk over the whole range, both signs, beyond the exponent form and not finite.
    for (double v = 1e-4; v < 1e9; v *= 1.0137)
    {
        values.push_back(static_cast<float>(v));
        values.push_back(static_cast<float>(-v));
    }
    values.push_back(std::numeric_limits<float>::infinity());
    values.push_back(-std::numeric_limits<float>::infinity());
    values.push_back(std::numeric_limits<float>::quiet_NaN());
    // Counts every mismatch but prints only the first ten; the && lets wrong grow only after the
    // texts have differed.
    int wrong = 0;
    for (const float v : values)
        if (FormatExportValue(v) != printfText(v) && ++wrong <= 10)
            ADD_FAILURE() << v << ": " << FormatExportValue(v) << " instead of " << printfText(v);
    EXPECT_EQ(wrong, 0);
}

TEST(ExportFormat, DoubleQuotesAndSingleBytes)
{
    const struct
    {
        const char* in;
        const char* out;
        int count;
    } quotes[] = {{"", "", 0}, {"AFR", "AFR", 0}, {"\"a\"b\"", "'a'b'", 3}, {"it's", "it's", 0}};
    for (const auto& c : quotes)
    {
        std::string s = c.in;
        EXPECT_EQ(ReplaceDoubleQuotes(s), c.count) << c.in;
        EXPECT_EQ(s, c.out);
    }
    // Each character outside Latin-1 becomes one question mark, however many UTF-8 bytes it has:
    // three for the euro sign, four for the last character. The expected literal is split because
    // the hex escape would otherwise take the C as another digit.
    EXPECT_EQ(ToSingleByte("Öl°C ÿ€\xF0\x9F\x98\x80"), "\xD6l\xB0"
                                                       "C \xFF??");

    TempDir dir;
    platform::File file;
    ASSERT_TRUE(
        file.Open(dir.File("chunk.txt"), platform::File::kModeCreate | platform::File::kModeWrite));
    EXPECT_EQ(WriteChunk(nullptr, "x"), 0);
    EXPECT_EQ(WriteChunk(&file, ""), 1);
    EXPECT_EQ(WriteChunk(&file, "Zeit äöü\r\n"), 1);
    file.Close();
    EXPECT_EQ(ReadFile(dir.File("chunk.txt")), "Zeit \xE4\xF6\xFC\r\n");
}

} // namespace

/*
 * Checks that settings written through the Qt store come back unchanged from an INI file, both as
 * single values and as a whole set of preferences. Tables of awkward integers, texts and blobs are
 * written by one helper and checked by another, before syncing and again through a second store on
 * the same file. Other tests feed in a file written by hand, remove and replace values, block the
 * file and redirect the default folder. Nearly all of them work in a temporary folder of their
 * own. A store is closed before another one opens its file, and Sync comes before the text on disk
 * is examined.
 */
#include "app/ui/SettingsStoreQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../common/GermanLocale.h"
#include "app/AppPreferences.h"
#include "common/ProfileSection.h"
#include "support/TempDir.h"

namespace
{
// Takes the bytes as UTF-8, which keeps names such as "jürgen" intact.
QString Path(const std::string& s)
{
    return QString::fromStdString(s);
}

// Returns an empty string when the file cannot be opened, so a search for an expected line then
// fails instead of the helper reporting an error. Line ends are not translated.
std::string ReadFileText(const std::string& path)
{
    QFile f(Path(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// The two limits check that the full 32-bit range survives, including the minimum, whose positive
// counterpart does not fit into the type.
const std::int32_t kInts[] = {0,
                              1,
                              -1,
                              250,
                              -1920,
                              std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()};

// Texts that an INI file could easily spoil: commas can split a value into a list, "@" starts Qt's
// own encoded values, a semicolon or "#" can begin a comment, and outer blanks, quotes,
// backslashes and line breaks need escaping.
const char* const kStrings[] = {
    "",
    "/home/jürgen/Messdaten",
    "C:\\VMR\\Konfig",
    "a, b, c",
    "key=value; comment",
    "@ByteArray(not a byte array)",
    "  leading and trailing  ",
    "\"quoted\"",
    "Zeile 1\nZeile 2",
    "#not a comment",
};

// The first entry has no bytes at all. It must come back as a present but empty blob, unlike a
// missing name, which gives no value.
const std::vector<std::uint8_t> kBlobs[] = {
    {},
    {0x00},
    {0x00, 0xFF, 0x0A, 0x0D, 0x3D, 0x40},
};

// Writes every value of the tables, each under its own name, in two sections.
void WriteAll(platform::SettingsStore& store)
{
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on and its own checks fail.
    for (std::size_t i = 0; i < std::size(kInts); ++i)
        ASSERT_TRUE(store.WriteInt("Preferences", "Int" + std::to_string(i), kInts[i]));
    for (std::size_t i = 0; i < std::size(kStrings); ++i)
        ASSERT_TRUE(store.WriteString("Preferences", "Text" + std::to_string(i), kStrings[i]));
    for (std::size_t i = 0; i < std::size(kBlobs); ++i)
        ASSERT_TRUE(store.WriteBinary("Blobs", "Blob" + std::to_string(i), kBlobs[i]));
    // The name Int0 is used in "Preferences" too, with the value 0. Finding 77 here and 0 there
    // shows that sections keep equal names apart.
    ASSERT_TRUE(store.WriteInt("AlarmsDataset1", "Int0", 77));
}

// Each value is read as its own kind and as the others. A kind that does not fit must give no
// value, not a converted one. The label tells in a failure message which stage was being checked.
void ExpectAll(const platform::SettingsStore& store, const char* where)
{
    for (std::size_t i = 0; i < std::size(kInts); ++i)
    {
        const std::string name = "Int" + std::to_string(i);
        EXPECT_EQ(store.ReadInt("Preferences", name), kInts[i]) << where << " " << name;
        // The one allowed crossing: an integer can also be read as text, in plain decimal form,
        // such as "-1920".
        EXPECT_EQ(store.ReadString("Preferences", name), std::to_string(kInts[i])) << where;
        EXPECT_FALSE(store.ReadBinary("Preferences", name).has_value()) << where;
    }
    for (std::size_t i = 0; i < std::size(kStrings); ++i)
    {
        const std::string name = "Text" + std::to_string(i);
        EXPECT_EQ(store.ReadString("Preferences", name), std::string(kStrings[i]))
            << where << " " << name;
        EXPECT_FALSE(store.ReadInt("Preferences", name).has_value()) << where << " " << name;
        EXPECT_FALSE(store.ReadBinary("Preferences", name).has_value()) << where;
    }
    for (std::size_t i = 0; i < std::size(kBlobs); ++i)
    {
        const std::string name = "Blob" + std::to_string(i);
        EXPECT_EQ(store.ReadBinary("Blobs", name), kBlobs[i]) << where << " " << name;
        EXPECT_FALSE(store.ReadInt("Blobs", name).has_value()) << where;
        EXPECT_FALSE(store.ReadString("Blobs", name).has_value()) << where;
    }
    EXPECT_EQ(store.ReadInt("AlarmsDataset1", "Int0"), 77) << where;
    EXPECT_FALSE(store.ReadInt("Preferences", "Missing").has_value()) << where;
    EXPECT_FALSE(store.ReadString("Preferences", "Missing").has_value()) << where;
    EXPECT_FALSE(store.ReadBinary("Preferences", "Missing").has_value()) << where;
    // Int0 exists in two other sections, so a lookup that ignored the section would wrongly find a
    // value here.
    EXPECT_FALSE(store.ReadInt("Missing", "Int0").has_value()) << where;
}
} // namespace

TEST(QtSettingsStore, ValuesSurviveReopeningTheFile)
{
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    {
        platform::QtSettingsStore store(Path(file));
        WriteAll(store);
        // Values must be readable from the store that wrote them without waiting for a Sync.
        ExpectAll(store, "before sync");
        ASSERT_TRUE(store.Sync());
    }
    EXPECT_TRUE(QFileInfo::exists(Path(file)));
    platform::QtSettingsStore reopened(Path(file));
    ExpectAll(reopened, "after reopening");
}

TEST(QtSettingsStore, IntegerTextIsReadStrictly)
{
    TempDir dir;
    const std::string file = dir.File("hand.ini");
    {
        QFile f(Path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Text as a person might type it. A value counts as an integer only if the whole of it is
        // one number in range: "12px" is not cut to 12, "1,5" is not rounded, and 99999999999 is
        // above the limit of 2147483647.
        f.write("[Preferences]\n"
                "Quickstart=0\n"
                "Negative=-12\n"
                "Blank=\n"
                "Suffix=12px\n"
                "Decimal=1,5\n"
                "Huge=99999999999\n"
                "List=1, 2\n");
    }
    platform::QtSettingsStore store(Path(file));
    const struct
    {
        const char* name;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"Quickstart", 0},        {"Negative", -12},         {"Blank", std::nullopt},
        {"Suffix", std::nullopt}, {"Decimal", std::nullopt}, {"Huge", std::nullopt},
        {"List", std::nullopt},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(store.ReadInt("Preferences", c.name), c.value) << c.name;
        // GetInt must agree with ReadInt and use the default 42 just where that gives no value.
        // Quickstart holds 0 and must return 0, so a stored zero is not taken for a missing entry.
        EXPECT_EQ(store.GetInt("Preferences", c.name, 42), c.value.value_or(42)) << c.name;
    }
    // A value refused as an integer is still there and can be read as text.
    EXPECT_EQ(store.ReadString("Preferences", "Suffix"), std::string("12px"));
}

TEST(QtSettingsStore, RemovingAndReplacingValuesPersists)
{
    TempDir dir;
    const std::string file = dir.File("settings.ini");
    {
        platform::QtSettingsStore store(Path(file));
        ASSERT_TRUE(store.WriteInt("Preferences", "Win_X", 5));
        ASSERT_TRUE(store.WriteString("Preferences", "ConfigPath", "/alt"));
        ASSERT_TRUE(store.WriteString("Preferences", "Win_Y", "gone"));
        // Puts the first values on disk, so that the steps below have to change stored entries and
        // not merely ones still waiting to be written.
        ASSERT_TRUE(store.Sync());
        ASSERT_TRUE(store.RemoveValue("Preferences", "Win_X"));
        // Removing a name that does not exist counts as success.
        ASSERT_TRUE(store.RemoveValue("Preferences", "NeverThere"));
        ASSERT_TRUE(store.WriteString("Preferences", "ConfigPath", "/neu"));
        ASSERT_TRUE(store.WriteInt("Preferences", "Win_Y", 9)); // another kind replaces it
        ASSERT_TRUE(store.Sync());
    }
    platform::QtSettingsStore store(Path(file));
    EXPECT_FALSE(store.ReadInt("Preferences", "Win_X").has_value());
    EXPECT_EQ(store.ReadString("Preferences", "ConfigPath"), std::string("/neu"));
    EXPECT_EQ(store.ReadInt("Preferences", "Win_Y"), 9);
}

TEST(QtSettingsStore, UnwritableFileIsReported)
{
    TempDir dir;
    // A folder where the file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(Path(dir.File("blocked.ini"))));
    platform::QtSettingsStore store(Path(dir.File("blocked.ini")));
    // The result is left unchecked on purpose: the failure has to be reported by Sync, where the
    // file is really written.
    store.WriteInt("Preferences", "Quickstart", 0);
    EXPECT_FALSE(store.Sync());
}

TEST(QtSettingsStore, DefaultFileIsTheApplicationsInTheUserConfigFolder)
{
    // The folder that user-scope INI files go to now, to put it back afterwards.
    const QString previous =
        QFileInfo(QSettings(QSettings::IniFormat, QSettings::UserScope, "x", "y").fileName())
            .absolutePath()
            .section('/', 0, -2);
    TempDir dir;
    // Has to come before the store is created, because setPath has no effect on QSettings objects
    // that already exist.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Path(dir.Path()));
    {
        platform::QtSettingsStore store;
        // With no file name given, the path is made of the user folder, a folder for the
        // organisation and a file named after the application.
        EXPECT_EQ(store.FileName(), Path(dir.Path()) + "/VELMARIST/VELMARIST Data Logger v3.ini");
        ASSERT_TRUE(store.WriteInt("Preferences", "Quickstart", 0));
        ASSERT_TRUE(store.Sync());
    }
    // The old root was found by asking for a dummy file: from "/cfg/x/y.ini" the folder is
    // "/cfg/x", and dropping its last part leaves "/cfg". Without this step later tests would use
    // a temporary folder that is gone.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, previous);
    const std::string text = ReadFileText(dir.File("VELMARIST/VELMARIST Data Logger v3.ini"));
    EXPECT_NE(text.find("[Preferences]"), std::string::npos) << text;
    EXPECT_NE(text.find("Quickstart=0"), std::string::npos) << text;
}

namespace
{
// Shared by two tests so that the same checks run under different locales. Numbers must be written
// with a decimal point in both; a comma would change the file's format and could be read back as a
// list.
void PreferencesRoundTripOnDisk(const char* where)
{
    TempDir dir;
    const std::string file = dir.File("prefs.ini");
    CAppPreferences saved;
    {
        platform::QtSettingsStore store(Path(file));
        CPreferencesSection section(store);
        std::int32_t refresh = 28;
        // The file does not exist yet, so Load succeeds with the defaults, and saving them must
        // write them out in full.
        ASSERT_EQ(saved.Load(section, refresh), 1);
        ASSERT_EQ(saved.Save(section), 1);
        ASSERT_TRUE(store.Sync());
        const std::string text = ReadFileText(file);
        for (const char* line :
             {"[Preferences]", "EngineCylindersInput=4.000000", "Quickstart=1", "Win_Width=800",
              "Win_Height=600", "TextUpdateDelay=250", "ConfigPath=", "LoadStartupTemplate=1"})
            EXPECT_NE(text.find(line), std::string::npos) << where << ": " << line << "\n" << text;

        // These values differ from what was saved before, so the second save has to replace
        // entries. They include a negative position, a path with an umlaut and a comma, and a name
        // that begins with "@".
        saved.EngineCylindersInput = 6.5f;
        saved.ConDlg_MaxDevs = 12;
        saved.PlotFlashDuration = 750;
        saved.Win_X = -1280;
        saved.ToolbarIconSize = 3;
        saved.ConfigPath = "/home/jürgen/Konfig, neu";
        saved.SpecificTemplateFile = "@Vorlage.vmr";
        ASSERT_EQ(saved.Save(section), 1);
        ASSERT_TRUE(store.Sync());
        EXPECT_NE(ReadFileText(file).find("EngineCylindersInput=6.500000"), std::string::npos)
            << where;
    }
    platform::QtSettingsStore store(Path(file));
    CPreferencesSection section(store);
    // A fresh object, so that the changed values can only come from the store.
    CAppPreferences loaded;
    std::int32_t refresh = 28;
    ASSERT_EQ(loaded.Load(section, refresh), 1);
    // An exact comparison is fine here, since 6.5 has an exact binary form and "6.500000" loses
    // nothing.
    EXPECT_EQ(loaded.EngineCylindersInput, 6.5f) << where;
    EXPECT_EQ(loaded.ConDlg_MaxDevs, 12) << where;
    EXPECT_EQ(loaded.PlotFlashDuration, 750) << where;
    EXPECT_EQ(loaded.Win_X, -1280) << where;
    EXPECT_EQ(loaded.ToolbarIconSize, 3) << where;
    // Not changed between the two saves, so the default must have survived them.
    EXPECT_EQ(loaded.Win_Width, 800) << where;
    EXPECT_EQ(loaded.ConfigPath, "/home/jürgen/Konfig, neu") << where;
    EXPECT_EQ(loaded.SpecificTemplateFile, "@Vorlage.vmr") << where;
    EXPECT_EQ(loaded.VMRInstallPath, "") << where;
}
} // namespace

TEST(QtSettingsStore, PreferencesRoundTripOnDisk)
{
    PreferencesRoundTripOnDisk("C locale");
}

TEST(QtSettingsStore, PreferencesRoundTripOnDiskUnderGermanLocale)
{
    // The locale object must stay alive during the call below. Where the system has no German
    // locale the test is skipped, since a run without it would prove nothing new.
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "no German locale available";
    PreferencesRoundTripOnDisk("German locale");
}

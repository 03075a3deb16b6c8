/*
 * Checks how preferences and settings are loaded, limited and saved, with a settings store in
 * memory. Two tables pair entry names with pointers to members, so that one loop can fill, compare
 * or look up the integer or text preferences. Fixture joins an empty store, the section on it and
 * a refresh period, and its Load returns newly loaded preferences. The cylinder count is a float
 * and in neither table, so the tests handle it by hand beside the loops. Checks that depend on the
 * German locale are skipped where the system lacks it.
 */
#include "app/AppPreferences.h"
#include "app/AppSettings.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "../common/GermanLocale.h"
#include "common/ProfileSection.h"
#include "platform/SettingsStoreMemory.h"

namespace
{
constexpr const char* kSection = "Preferences";

struct IntPref
{
    const char* entry;
    std::int32_t CAppPreferences::*member;
    // What loading from an empty store gives; a newly constructed object holds 0 instead.
    std::int32_t defaultValue;
};

// Every integer preference with its entry name and default, in the order they are kept.
const IntPref kIntPrefs[] = {
    {"Quickstart", &CAppPreferences::Quickstart, 1},
    {"AutoDetectDevices", &CAppPreferences::AutoDetectDevices, 1},
    {"AutoSetUnits", &CAppPreferences::AutoSetUnits, 1},
    {"InitialScreen", &CAppPreferences::InitialScreen, 0},
    {"TextUpdateDelay", &CAppPreferences::TextUpdateDelay, 250},
    {"ShowWarmUpWarning", &CAppPreferences::ShowWarmUpWarning, 1},
    {"PlotFlashDoNotApply", &CAppPreferences::PlotFlashDoNotApply, 0},
    {"PlotFlashDelay", &CAppPreferences::PlotFlashDelay, 500},
    {"PlotFlashDuration", &CAppPreferences::PlotFlashDuration, 1000},
    {"PlotFlashAdditional", &CAppPreferences::PlotFlashAdditional, 0},
    {"MarkerLines", &CAppPreferences::MarkerLines, 1},
    {"ConDlg_MaxDevs", &CAppPreferences::ConDlg_MaxDevs, 8},
    {"ConDlg_nDevs", &CAppPreferences::ConDlg_nDevs, 8},
    {"ToolbarIconSize", &CAppPreferences::ToolbarIconSize, 2},
    {"InitialNDevs", &CAppPreferences::InitialNDevs, 8},
    {"Win_ShowAs", &CAppPreferences::Win_ShowAs, 1},
    {"Win_X", &CAppPreferences::Win_X, 0},
    {"Win_Y", &CAppPreferences::Win_Y, 0},
    {"Win_Width", &CAppPreferences::Win_Width, 800},
    {"Win_Height", &CAppPreferences::Win_Height, 600},
    {"LoadStartupTemplate", &CAppPreferences::LoadStartupTemplate, 1},
};

// Needs no default beside the name, as an absent text loads as empty.
struct StringPref
{
    const char* entry;
    std::string CAppPreferences::*member;
};

// A stored preference missing from these tables would escape the comparisons and upset the entry
// count in FirstSaveWritesEveryEntry.
const StringPref kStringPrefs[] = {
    {"VMRInstallPath", &CAppPreferences::VMRInstallPath},
    {"DataSavePath", &CAppPreferences::DataSavePath},
    {"ConfigPath", &CAppPreferences::ConfigPath},
    {"ConfigTemplFile", &CAppPreferences::ConfigTemplFile},
    {"SpecificTemplateFile", &CAppPreferences::SpecificTemplateFile},
};

// One value per preference, none of them a default and none touched by the limits.
CAppPreferences DistinctValues()
{
    CAppPreferences p;
    // The 21 entries get 101 to 121 in table order. PlotFlashDelay, the eighth, gets 108 and so
    // stays above 56, the least that loading allows at a refresh period of 28.
    std::int32_t v = 101;
    for (const IntPref& e : kIntPrefs)
        p.*e.member = v++;
    p.Win_X = -1280; // a window on a screen left of the primary one
    // Both device counts are cut to 12 on loading, so the 112 and 113 from the loop would not come
    // back; 11 and 5 do.
    p.ConDlg_MaxDevs = 11;
    p.ConDlg_nDevs = 5;
    p.EngineCylindersInput = 6.5f;
    p.VMRInstallPath = "/opt/vmr logger";
    p.DataSavePath = "/home/jürgen/Messdaten";
    // The comma, semicolon, equals sign and non-ASCII letter must come back unchanged.
    p.ConfigPath = "/home/jürgen/Konfig, alt; neu=1";
    p.ConfigTemplFile = "/home/jürgen/Konfig/StartupConfig.vmr";
    p.SpecificTemplateFile = "@Vorlage [2].vmr";
    return p;
}

// Leaves out LinearWBTable, which loading does not touch and saving does not write. The entry name
// is added to a failure, since the loops hide which member differed.
void ExpectEqualPrefs(const CAppPreferences& a, const CAppPreferences& b)
{
    EXPECT_EQ(a.EngineCylindersInput, b.EngineCylindersInput);
    for (const IntPref& e : kIntPrefs)
        EXPECT_EQ(a.*e.member, b.*e.member) << e.entry;
    for (const StringPref& e : kStringPrefs)
        EXPECT_EQ(a.*e.member, b.*e.member) << e.entry;
}

struct Fixture
{
    platform::MemorySettingsStore store;
    // Built on the store, so it must stay declared after it: members are constructed in the order
    // of declaration.
    CPreferencesSection section{store};
    std::int32_t refreshPeriod = 28;

    // Starts from a new object each time, so nothing carries over from an earlier load. The
    // refresh period goes in as the fixture's own member, because loading can correct it, as it
    // does from 0 to 28.
    CAppPreferences Load()
    {
        CAppPreferences p;
        EXPECT_EQ(p.Load(section, refreshPeriod), 1);
        return p;
    }
};

// Shared by the plain and the German locale test; the stored text must have a decimal point in
// both.
void RoundTrip()
{
    Fixture f;
    const CAppPreferences saved = DistinctValues();
    ASSERT_EQ(saved.Save(f.section), 1);
    EXPECT_EQ(f.store.GetString(kSection, "EngineCylindersInput", ""), "6.500000");
    ExpectEqualPrefs(f.Load(), saved);

    // A second save of what was loaded stores the same texts.
    for (float cylinders : {1.0f, 3.0f, 5.25f, 8.0f, 12.0f, 0.125f})
    {
        CAppPreferences p = saved;
        // Each of these values is exact both as a float and in six decimals, 0.125 being stored as
        // 0.125000, so equality can be asked for after the way through text.
        p.EngineCylindersInput = cylinders;
        ASSERT_EQ(p.Save(f.section), 1);
        EXPECT_EQ(f.Load().EngineCylindersInput, cylinders);
    }
}
} // namespace

TEST(AppPreferences, ConstructedZeroAndEmpty)
{
    const CAppPreferences p;
    EXPECT_EQ(p.EngineCylindersInput, 0.0f);
    for (const IntPref& e : kIntPrefs)
        EXPECT_EQ(p.*e.member, 0) << e.entry;
    for (const StringPref& e : kStringPrefs)
        EXPECT_TRUE((p.*e.member).empty()) << e.entry;
    EXPECT_TRUE(p.LinearWBTable.empty());
}

TEST(AppPreferences, FreshStoreGivesEveryDefault)
{
    Fixture f;
    // Starts from values that are no defaults, so a member that Load left alone would fail the
    // comparison.
    CAppPreferences p = DistinctValues();
    p.LinearWBTable = {96, 110, 147};
    ASSERT_EQ(p.Load(f.section, f.refreshPeriod), 1);
    EXPECT_EQ(p.EngineCylindersInput, 4.0f);
    for (const IntPref& e : kIntPrefs)
        EXPECT_EQ(p.*e.member, e.defaultValue) << e.entry;
    for (const StringPref& e : kStringPrefs)
        EXPECT_EQ(p.*e.member, "") << e.entry;
    EXPECT_EQ(f.refreshPeriod, 28);
    // The linear wideband table is the dialog's business.
    EXPECT_EQ(p.LinearWBTable, (WordArray{96, 110, 147}));
    // Loading must not write the defaults it supplies into the store.
    EXPECT_EQ(f.store.ValueCount(), 0u);
}

TEST(AppPreferences, FirstSaveWritesEveryEntry)
{
    Fixture f;
    CAppPreferences p = f.Load();
    p.LinearWBTable = {96, 110};
    ASSERT_EQ(p.Save(f.section), 1);
    // 21 integers, 5 texts and the cylinder count make 27 values; the filled wideband table adds
    // none.
    EXPECT_EQ(f.store.ValueCount(), std::size(kIntPrefs) + std::size(kStringPrefs) + 1);
    EXPECT_EQ(f.store.GetString(kSection, "EngineCylindersInput", ""), "4.000000");
    // The fallback -12345 is no preference's default, so an entry that was not written fails here.
    for (const IntPref& e : kIntPrefs)
        EXPECT_EQ(f.store.GetInt(kSection, e.entry, -12345), e.defaultValue) << e.entry;
    for (const StringPref& e : kStringPrefs)
    {
        EXPECT_TRUE(f.store.Contains(kSection, e.entry)) << e.entry;
        EXPECT_EQ(f.store.GetString(kSection, e.entry, "absent"), "") << e.entry;
    }
    EXPECT_FALSE(f.store.Contains(kSection, "LinearWBTable0"));
}

TEST(AppPreferences, DeviceCountsAreLimitedToOneToTwelve)
{
    // Values below 1 load as 1 and those above 12 as 12, while 1, 8 and 12 stay. Both ends of the
    // 32-bit range must land on the limits too.
    const struct
    {
        std::int32_t stored;
        std::int32_t loaded;
    } cases[] = {{0, 1},
                 {-5, 1},
                 {1, 1},
                 {8, 8},
                 {12, 12},
                 {13, 12},
                 {40, 12},
                 {std::numeric_limits<std::int32_t>::min(), 1},
                 {std::numeric_limits<std::int32_t>::max(), 12}};
    const struct
    {
        const char* entry;
        std::int32_t CAppPreferences::*member;
        // The count that is not stored in this round; it must keep its default of 8, as limiting
        // one does not touch the other.
        std::int32_t CAppPreferences::*other;
    } entries[] = {
        {"ConDlg_MaxDevs", &CAppPreferences::ConDlg_MaxDevs, &CAppPreferences::ConDlg_nDevs},
        {"ConDlg_nDevs", &CAppPreferences::ConDlg_nDevs, &CAppPreferences::ConDlg_MaxDevs},
    };
    for (const auto& e : entries)
    {
        for (const auto& c : cases)
        {
            // A new store for each case keeps the other count absent, and so at its default.
            Fixture f;
            f.store.WriteInt(kSection, e.entry, c.stored);
            const CAppPreferences p = f.Load();
            EXPECT_EQ(p.*e.member, c.loaded) << e.entry << " " << c.stored;
            EXPECT_EQ(p.*e.other, 8) << e.entry;
        }
    }
}

TEST(AppPreferences, FlashTimesAreAtLeastTwoRefreshPeriods)
{
    // The loaded time is the larger of the stored one and twice the corrected refresh period. With
    // 28 the minimum is 56, so 55 becomes 56 and 57 stays; with 100 it is 200, so 150 becomes 200
    // and 250 stays. The minimum itself is held at the 32-bit maximum.
    const struct
    {
        std::int32_t refreshIn;
        std::int32_t stored;
        // The caller's refresh period after loading: 0 and -7 are replaced by 28, while positive
        // ones stay as they were.
        std::int32_t refreshOut;
        std::int32_t loaded;
    } cases[] = {
        {28, 20, 28, 56},
        {28, 55, 28, 56},
        {28, 56, 28, 56},
        {28, 57, 28, 57},
        {28, -1, 28, 56},
        {28, 0, 28, 56},
        {0, 20, 28, 56}, // an unset refresh period counts as 28
        {-7, 100, 28, 100},
        {100, 150, 100, 200},
        {100, 250, 100, 250},
        // A huge refresh period must not overflow the doubled minimum.
        {std::numeric_limits<std::int32_t>::max(), 5, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::max()},
    };
    const struct
    {
        const char* entry;
        std::int32_t CAppPreferences::*member;
    } entries[] = {
        {"PlotFlashDelay", &CAppPreferences::PlotFlashDelay},
        {"PlotFlashDuration", &CAppPreferences::PlotFlashDuration},
    };
    for (const auto& e : entries)
    {
        for (const auto& c : cases)
        {
            Fixture f;
            // Must be set before loading, which takes the minimum from it.
            f.refreshPeriod = c.refreshIn;
            f.store.WriteInt(kSection, e.entry, c.stored);
            const CAppPreferences p = f.Load();
            EXPECT_EQ(p.*e.member, c.loaded)
                << e.entry << " refresh " << c.refreshIn << " stored " << c.stored;
            EXPECT_EQ(f.refreshPeriod, c.refreshOut);
        }
    }
}

TEST(AppPreferences, OtherValuesLoadUnchecked)
{
    Fixture f;
    // These come back as stored, even where a similar entry is limited: InitialNDevs keeps 40,
    // though the two ConDlg_ counts stop at 12. The second TextUpdateDelay replaces the first, as
    // the cases share one store.
    const struct
    {
        const char* entry;
        std::int32_t CAppPreferences::*member;
        std::int32_t value;
    } cases[] = {
        {"TextUpdateDelay", &CAppPreferences::TextUpdateDelay, 5000},
        {"TextUpdateDelay", &CAppPreferences::TextUpdateDelay, 3},
        {"InitialNDevs", &CAppPreferences::InitialNDevs, 40},
        {"ToolbarIconSize", &CAppPreferences::ToolbarIconSize, 7},
        {"Win_X", &CAppPreferences::Win_X, -1920},
        {"Win_Width", &CAppPreferences::Win_Width, 0},
        {"LoadStartupTemplate", &CAppPreferences::LoadStartupTemplate, 2},
        {"PlotFlashAdditional", &CAppPreferences::PlotFlashAdditional, 3},
    };
    for (const auto& c : cases)
    {
        f.store.WriteInt(kSection, c.entry, c.value);
        EXPECT_EQ(f.Load().*c.member, c.value) << c.entry;
    }
}

TEST(AppPreferences, ValueOfTheWrongKindGivesTheDefault)
{
    Fixture f;
    f.store.WriteString(kSection, "Quickstart", "ja");
    // The text must be a number as a whole: the leading 1024 is not taken, and the width falls
    // back to 800.
    f.store.WriteString(kSection, "Win_Width", "1024px");
    // Binary data under a text entry is not read as text; the path gets its empty default.
    f.store.WriteBinary(kSection, "ConfigPath", {0x2F, 0x00});
    f.store.WriteString(kSection, "Win_Height", "768"); // decimal text reads as the integer
    const CAppPreferences p = f.Load();
    EXPECT_EQ(p.Quickstart, 1);
    EXPECT_EQ(p.Win_Width, 800);
    EXPECT_EQ(p.ConfigPath, "");
    EXPECT_EQ(p.Win_Height, 768);
}

TEST(AppPreferences, EngineCylindersTextIsReadInTheCLocale)
{
    // Leading spaces are skipped and reading stops where the number ends, so "  8.25 Zyl." gives
    // 8.25 and "6,5" gives 6 in either locale. Text without a number, nan, the infinities and
    // values beyond a float's range give 0; 1e39 is one, as a float ends near 3.4e38. A negative
    // number is kept. An empty text also gives 0, unlike an absent entry, which gives 4.
    const struct
    {
        const char* text;
        float value;
    } cases[] = {
        {"6", 6.0f},   {"6.5", 6.5f},  {"  8.25 Zyl.", 8.25f}, {"-2", -2.0f},    {"6,5", 6.0f},
        {"abc", 0.0f}, {"", 0.0f},     {"1e400", 0.0f},        {"1e39", 0.0f},   {"nan", 0.0f},
        {"inf", 0.0f}, {"-inf", 0.0f}, {"4.000000", 4.0f},     {"1e-3", 0.001f},
    };
    // Runs the whole table under the locale in force at the call; the argument only labels
    // failures.
    auto check = [&](const char* where)
    {
        for (const auto& c : cases)
        {
            Fixture f;
            f.store.WriteString(kSection, "EngineCylindersInput", c.text);
            EXPECT_EQ(f.Load().EngineCylindersInput, c.value) << where << " '" << c.text << "'";
        }
    };
    check("C locale");
    // Made after the first run, so a system without the locale has still checked the C locale by
    // the time the test is skipped.
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "no German locale available";
    check("German locale");
}

TEST(AppPreferences, SaveAndLoadRoundTrip)
{
    RoundTrip();
}

TEST(AppPreferences, SaveAndLoadRoundTripUnderGermanLocale)
{
    // Has to exist before the round trip, so that both saving and loading run under it.
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "no German locale available";
    RoundTrip();
    // The default is written with a decimal point too.
    Fixture f;
    const CAppPreferences p = f.Load();
    ASSERT_EQ(p.Save(f.section), 1);
    EXPECT_EQ(f.store.GetString(kSection, "EngineCylindersInput", ""), "4.000000");
}

TEST(AppPreferences, RefusedSaveIsReportedAndChangesNothing)
{
    Fixture f;
    CAppPreferences p = f.Load();
    // Fills the store first, so that the refused save has values it could damage.
    ASSERT_EQ(p.Save(f.section), 1);
    const std::size_t count = f.store.ValueCount();
    f.store.SetReadOnly(true);
    const CAppPreferences changed = DistinctValues();
    EXPECT_EQ(changed.Save(f.section), 0);
    EXPECT_EQ(f.store.ValueCount(), count);
    f.store.SetReadOnly(false);
    // The unchanged count would miss values overwritten in place, so the stored values are loaded
    // and compared with those of the first save.
    ExpectEqualPrefs(f.Load(), p);
}

TEST(AppPreferences, ConfigPathFallsBackToInstallPathThenStartDirectory)
{
    // The first path that is not empty wins; the start directory is used only when both entries
    // are empty.
    const struct
    {
        const char* config;
        const char* install;
        const char* result;
    } cases[] = {
        {"/home/u/konfig", "/opt/vmr", "/home/u/konfig"},
        {"", "/opt/vmr", "/opt/vmr"},
        {"", "", "/home/u/start"},
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.store.WriteString(kSection, "ConfigPath", c.config);
        f.store.WriteString(kSection, "VMRInstallPath", c.install);
        CAppPreferences p = f.Load();
        // A separate step between loading and saving: loading alone leaves an empty ConfigPath
        // empty, and saving stores whatever it holds by then.
        p.FillConfigPath("/home/u/start");
        EXPECT_EQ(p.ConfigPath, c.result);
        // Saved so at exit.
        ASSERT_EQ(p.Save(f.section), 1);
        EXPECT_EQ(f.store.GetString(kSection, "ConfigPath", ""), c.result);
    }
}

TEST(AppPreferences, WarningFlashTime)
{
    // The additional time is in seconds and the duration in milliseconds: 3 and 56 give 3 * 1000 +
    // 56 = 3056. With both at the 32-bit maximum the result is 1001 times that, which needs the
    // 64-bit type.
    const struct
    {
        std::int32_t additional;
        std::int32_t duration;
        std::int64_t ms;
    } cases[] = {
        {0, 1000, 1000},
        {3, 1000, 4000},
        {3, 56, 3056},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
         std::int64_t{std::numeric_limits<std::int32_t>::max()} * 1001},
    };
    for (const auto& c : cases)
    {
        CAppPreferences p;
        p.PlotFlashAdditional = c.additional;
        p.PlotFlashDuration = c.duration;
        EXPECT_EQ(p.WarningFlashTimeMs(), c.ms);
    }
    // Loaded from the store: 3 s plus the default period.
    Fixture f;
    f.store.WriteInt(kSection, "PlotFlashAdditional", 3);
    EXPECT_EQ(f.Load().WarningFlashTimeMs(), 4000);
}

TEST(AppSettings, InitialValues)
{
    const CAppSettings s;
    EXPECT_EQ(s.showSplash, 1);
    EXPECT_EQ(s.changesMarkDocument, 1);
    EXPECT_EQ(s.autoDetectSuspended, 0);
    EXPECT_EQ(s.live, 1);
    EXPECT_EQ(s.refreshPeriod, 28);
    EXPECT_EQ(s.gaugeFaceImage, nullptr);
    EXPECT_EQ(s.dashboardImage, nullptr);
    EXPECT_TRUE(s.markerList.empty());
    EXPECT_EQ(s.labelPlacer.callCounter, 0);
    EXPECT_EQ(s.labelPlacer.labelWidth, 10);
    EXPECT_EQ(s.labelPlacer.labelHeight, 10);
    EXPECT_EQ(s.labelPlacer.xMin, 100);
    EXPECT_EQ(s.labelPlacer.xMax, 100);
    EXPECT_EQ(s.labelPlacer.yMin, 100);
    EXPECT_EQ(s.labelPlacer.yMax, 100);
    EXPECT_TRUE(s.labelPlacer.placedPoints.empty());
    // The preferences inside new settings are not loaded yet: Quickstart is 0 here, not its
    // default of 1.
    EXPECT_EQ(s.prefs.Quickstart, 0);
    EXPECT_TRUE(s.prefs.ConfigPath.empty());
}

TEST(AppSettings, LoadAndSavePreferences)
{
    platform::MemorySettingsStore store;
    CPreferencesSection section(store);
    CAppSettings s;
    // An unset period makes loading put in 28, and the minimum of 56 that follows from it raises
    // the stored duration of 20.
    s.refreshPeriod = 0;
    store.WriteInt(kSection, "PlotFlashDuration", 20);
    ASSERT_EQ(s.LoadPreferences(section), 1);
    EXPECT_EQ(s.refreshPeriod, 28);
    EXPECT_EQ(s.prefs.PlotFlashDuration, 56);
    EXPECT_EQ(s.prefs.Win_Width, 800);
    s.prefs.MarkerLines = 0;
    ASSERT_EQ(s.SavePreferences(section), 1);
    EXPECT_EQ(store.GetInt(kSection, "MarkerLines", -1), 0);
    // Saving writes the raised value back, so the 20 in the store is gone.
    EXPECT_EQ(store.GetInt(kSection, "PlotFlashDuration", -1), 56);
    store.SetReadOnly(true);
    EXPECT_EQ(s.SavePreferences(section), 0);
}

TEST(AppSettings, MarkerListHoldsNoDuplicates)
{
    CAppSettings s;
    // Adding and removing return 1 when the list changed and 0 when it did not, as for a second 7
    // or a missing 4.
    EXPECT_EQ(s.AddMarker(7), 1);
    EXPECT_EQ(s.AddMarker(3), 1);
    EXPECT_EQ(s.AddMarker(7), 0);
    EXPECT_EQ(s.markerList, (std::vector<std::uint32_t>{7, 3}));
    EXPECT_TRUE(s.HasMarker(3));
    EXPECT_FALSE(s.HasMarker(4));
    EXPECT_EQ(s.RemoveMarker(4), 0);
    EXPECT_EQ(s.RemoveMarker(7), 1);
    EXPECT_EQ(s.markerList, (std::vector<std::uint32_t>{3}));
    // A marker that was removed counts as new and goes to the end, so the order is now 3, 7 and no
    // longer 7, 3.
    EXPECT_EQ(s.AddMarker(7), 1);
    EXPECT_EQ(s.markerList, (std::vector<std::uint32_t>{3, 7}));
}

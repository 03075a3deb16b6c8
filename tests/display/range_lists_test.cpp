/*
 * Checks the list from which a measuring range is picked, in both directions. The kind and a flag
 * decide the entries, and filling the list also preselects one from the unit, the variant, the
 * source record and, for the user inputs, sensor or preset codes. Reading a selection leads back
 * to a range code and a unit. Several tables are addressed by list position and not by range code,
 * so they have to stay in step with the order of the user list. Filling can also change the editor
 * state it is given, namely its flag, its kind and the stored preset.
 */
#include "display/RangeLists.h"

#include "logdata/Catalogue.h"
#include "logdata/FileStructRenderDetail.h"
#include "res/StringTable.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace
{

std::vector<std::string> Texts(const std::vector<RangeListEntry>& entries)
{
    std::vector<std::string> out;
    for (const RangeListEntry& e : entries)
        out.push_back(e.text);
    return out;
}

std::vector<int> Codes(const std::vector<RangeListEntry>& entries)
{
    std::vector<int> out;
    for (const RangeListEntry& e : entries)
        out.push_back(e.rangeCode);
    return out;
}

// Takes the fixed part out of the record, lets the preset fill the bytes and puts them back as a
// whole, so a field of that part set afterwards would alter the preset again. A failed assertion
// leaves only this helper, not the test that called it.
void SetReMapPreset(CFileStruct_RenderDetailRecord& record, int preset)
{
    std::array<std::uint8_t, kReMapFixedSize> bytes{};
    ASSERT_EQ(record.ReMap()->CopyFixedPartTo(bytes.data(), bytes.size()), 1);
    ASSERT_EQ(GetReMapPreset(preset, bytes), 1);
    ASSERT_EQ(record.ReMap()->CopyFixedPartFrom(bytes.data(), bytes.size()), 1);
}

// A data source line of a live device as the signal editor writes it: the parameter name
// centred in 12 characters and right-aligned in 14.
std::string DeviceLine(std::string_view name)
{
    // The name may have at most 12 characters, since the unsigned subtraction would wrap for a
    // longer one. For 8 characters pad is 2, and the next step adds the 2 blanks behind the name.
    const std::size_t pad = (12 - name.size()) / 2;
    std::string centred = std::string(pad, ' ') + std::string(name);
    centred += std::string(12 - centred.size(), ' ');
    return "  Gerät  1 :   " + centred + "  COM3   (Verbunden)";
}

} // namespace

// The string ids run without a gap from 2679 for code 0 to 2706 for code 27. A code outside gives
// id 0 and not a neighbouring string.
TEST(RangeLists, EveryRangeCodeHasItsString)
{
    for (int code = 0; code <= 27; ++code)
    {
        const unsigned id = RangeCodeStringId(code);
        EXPECT_EQ(id, 2679u + static_cast<unsigned>(code));
        EXPECT_TRUE(res::HasString(id)) << code;
        EXPECT_FALSE(res::LoadString(id).empty()) << code;
    }
    EXPECT_EQ(RangeCodeStringId(-1), 0u);
    EXPECT_EQ(RangeCodeStringId(28), 0u);
    for (unsigned hint : {22603u, 22604u, 22605u, 22606u})
        EXPECT_TRUE(res::HasString(hint)) << hint;
}

// A position is not a code: kind 5 lists 14 before 13, and position 1 of the user list is code 15.
// The flag reduces both user kinds to the two entries of kind 2, and kinds without a list of their
// own get the general one.
TEST(RangeLists, ListsByKindCarryTheirCodesAndMarks)
{
    struct Case
    {
        int kind;
        bool flag;
        std::vector<int> codes;
    };
    const std::vector<int> user{0,  15, 7,  8,  9,  10, 11, 12, 16, 17,
                                18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    std::vector<int> general;
    for (int c = 1; c <= 20; ++c)
        general.push_back(c);
    const Case cases[] = {
        {2, false, {1, 2}},   {3, false, {4, 5, 6}}, {4, false, {7, 8, 9, 10, 11, 12}},
        {5, false, {14, 13}}, {6, false, {3}},       {7, false, user},
        {8, false, user},     {7, true, {1, 2}},     {8, true, {1, 2}},
        {0, false, general},  {9, false, general},   {17, false, general},
    };
    for (const Case& c : cases)
    {
        const std::vector<RangeListEntry> list = BuildRangeList(c.kind, c.flag);
        EXPECT_EQ(Codes(list), c.codes) << "kind " << c.kind;
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            const std::string plain(res::LoadString(RangeCodeStringId(list[i].rangeCode)));
            // The mark depends on the position. Positions 8 to 13 have it for kind 7 alone, while
            // position 16 has it in each list that is long enough, so in the general list it falls
            // on code 17.
            const bool marked = (c.kind == 7 && !c.flag && i >= 8 && i <= 13) || i == 16;
            EXPECT_EQ(list[i].text, marked ? plain + " *" : plain)
                << "kind " << c.kind << " position " << i;
        }
    }
}

TEST(RangeLists, UserListMarksOfBothInputs)
{
    const std::vector<std::string> user1 = Texts(BuildRangeList(7, false));
    const std::vector<std::string> user2 = Texts(BuildRangeList(8, false));
    EXPECT_EQ(user1[8], "Lufttemperatur Celsius *");
    EXPECT_EQ(user1[13], "Wasser-/Öltemperatur Fahrenheit (1/8 NPT Sensor) *");
    EXPECT_EQ(user1[16], "Battery Voltage (0 - 20 volts) *");
    EXPECT_EQ(user1[14], "Rq-7/Rq-8 Wideband Output (AFR)");
    EXPECT_EQ(user2[8], "Lufttemperatur Celsius");
    EXPECT_EQ(user2[16], "Battery Voltage (0 - 20 volts) *");
    int marked = 0;
    for (const std::string& t : user2)
        marked += t.ends_with(" *") ? 1 : 0;
    EXPECT_EQ(marked, 1);
}

// Each row gives what the separate tables must hold for one position of the user list. Inserting
// or moving an entry in one of them shifts all later rows against the others.
TEST(RangeLists, PositionTablesAgreeWithTheUserList)
{
    // position: range code, unit, preset code, default range (min > max for none)
    struct Row
    {
        int code;
        int unit;
        int preset;
        float min;
        float max;
    };
    const Row rows[kUserRangeListSize] = {
        {0, 10, 4, 1, 0},          {15, 10, 4, 0, 5},     {7, 6, 5, -30, 36},
        {8, 6, 7, -30, 61},        {9, 6, 9, 0, 150},     {10, 7, 6, -700, 2.5f},
        {11, 7, 8, -700, 4.2f},    {12, 7, 10, 0, 10.5f}, {16, 3, 12, -40, 150},
        {17, 4, 11, -40, 302},     {18, 3, 14, -40, 150}, {19, 4, 13, -40, 302},
        {20, 3, 16, 0, 150},       {21, 4, 15, 32, 302},  {22, 1, 17, 9.6f, 19.6f},
        {23, 2, 18, 0.65f, 1.33f}, {24, 10, 19, 0, 20},   {25, 13, 20, 0, 100},
        {26, 13, 21, 0, 350},      {27, 13, 22, 0, 500},
    };
    for (int p = 0; p < kUserRangeListSize; ++p)
    {
        const Row& r = rows[p];
        EXPECT_EQ(UserListRangeCode(p), r.code) << p;
        EXPECT_EQ(PresetCodeForRangeEntry(p), r.preset) << p;
        // The unit a selection gives for both user inputs.
        EXPECT_EQ(RangeCodeToUnit(7, r.code, p).unitCode, r.unit) << p;
        EXPECT_EQ(RangeCodeToUnit(8, r.code, p).unitCode, r.unit) << p;
        // Values that no row uses, so that position 0, which has no default range, is seen to
        // leave both untouched.
        float min = 123.0f, max = 456.0f;
        const int set = DefaultRangeForEntry(p, min, max);
        if (r.min > r.max)
        {
            EXPECT_EQ(set, 0);
            EXPECT_EQ(min, 123.0f);
            EXPECT_EQ(max, 456.0f);
        }
        else
        {
            EXPECT_EQ(set, 1);
            EXPECT_EQ(min, r.min) << p;
            EXPECT_EQ(max, r.max) << p;
        }
        // The preset numbers read from a device lead back to the same position.
        if (p >= 1)
        {
            // The device counts its presets from 0 where the preset codes start at 4, and the
            // lookup returns the position less one. Position 4 has code 9, so device preset 5
            // gives 3. Position 0 is left out because it shares code 4 with position 1.
            EXPECT_EQ(RangeEntryForInput2Preset(r.preset - 4), p - 1) << p;
            // The sensor lookup ends at 15. From 16 on, which is positions 17 to 19, it falls back
            // to 0 while the input 2 lookup still answers.
            if (r.preset - 4 <= 15)
            {
                EXPECT_EQ(RangeEntryForSensorCode(r.preset - 4), p - 1) << p;
            }
        }
    }
    EXPECT_EQ(UserListRangeCode(-1), -1);
    EXPECT_EQ(UserListRangeCode(20), -1);
    float min = 1.0f, max = 2.0f;
    EXPECT_EQ(DefaultRangeForEntry(20, min, max), 0);
    EXPECT_EQ(DefaultRangeForEntry(-1, min, max), 0);
    EXPECT_EQ(min, 1.0f);
    EXPECT_EQ(max, 2.0f);
}

// Each table has its own fallback, and not all of them can be told from a real answer.
// RangeEntryForSensorCode gives 0 for 16 and also for the valid code 0, whereas -1 from
// RangeEntryForInput2Preset always means no entry.
TEST(RangeLists, CodeTablesOutsideTheirDomains)
{
    for (int i : {-5, -1, 0, 18, 100})
        EXPECT_EQ(Input2CodeForRangeEntry(i), 5) << i;
    for (int i : {-5, -1, 0, 16, 18, 100})
        EXPECT_EQ(RangeEntryForSensorCode(i), 0) << i;
    for (int p : {-5, -1, 19, 251})
        EXPECT_EQ(RangeEntryForInput2Preset(p), -1) << p;
    for (int p : {-1, 0, 1, 20, 100})
        EXPECT_EQ(PresetCodeForRangeEntry(p), 4) << p;
    for (int p : {-1, 0, 1, 16, 20})
        EXPECT_EQ(UnitForRangeEntry(p), 10) << p;
}

TEST(RangeLists, DefaultDecimalsByRangeCode)
{
    struct Case
    {
        int code;
        int set;
        int negative;
        int positive;
    };
    const Case cases[] = {
        {1, 1, 1, 1},  {22, 1, 1, 1}, {2, 1, 2, 2},  {23, 1, 2, 2}, {7, 1, 0, 1},  {8, 1, 0, 1},
        {10, 1, 0, 2}, {11, 1, 0, 2}, {12, 1, 0, 2}, {15, 1, 0, 2}, {24, 1, 0, 2}, {3, 1, 0, 0},
        {9, 1, 0, 0},  {13, 1, 0, 0}, {27, 1, 0, 0}, {0, 0, 2, 2},  {-1, 0, 2, 2}, {28, 0, 2, 2},
    };
    for (const Case& c : cases)
    {
        // Codes 2 and 23 set both values to the 2 they already have here, so only the return value
        // separates them from an unknown code, which changes nothing.
        int negative = 2, positive = 2;
        EXPECT_EQ(DefaultDecimalsForRangeCode(c.code, negative, positive), c.set) << c.code;
        EXPECT_EQ(negative, c.negative) << c.code;
        EXPECT_EQ(positive, c.positive) << c.code;
    }
}

// For pressure the code decides both results: 11 gives unit 7 with variant 1, and 12 gives unit 7
// with variant 2. Kind 3 gives unit 5 even for a foreign code such as 9, then with variant 0. The
// general kinds give unit 0.
TEST(RangeLists, RangeCodeToUnitByKind)
{
    struct Case
    {
        int kind;
        int code;
        int selection;
        int unit;
        int variant;
    };
    const Case cases[] = {
        {2, 1, 0, 1, 0},  {2, 2, 1, 2, 0},    {3, 4, 0, 5, 0}, {3, 6, 2, 5, 2},  {3, 9, 0, 5, 0},
        {4, 8, 1, 6, 1},  {4, 11, 4, 7, 1},   {4, 3, 0, 6, 0}, {5, 14, 0, 4, 0}, {5, 13, 1, 3, 0},
        {6, 3, 0, 11, 0}, {7, 15, 1, 10, 0},  {7, 9, 4, 6, 2}, {8, 12, 7, 7, 2}, {7, 0, 0, 10, 0},
        {7, 17, 9, 4, 0}, {8, 25, 17, 13, 0}, {0, 5, 1, 0, 0}, {9, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const RangeUnit u = RangeCodeToUnit(c.kind, c.code, c.selection);
        EXPECT_EQ(u.unitCode, c.unit) << c.kind << "/" << c.code;
        EXPECT_EQ(u.variant, c.variant) << c.kind << "/" << c.code;
    }
}

// The way back from unit and variant to a position. In kind 4 the three entries of unit 7 follow
// those of unit 6, so variant 1 is at 3 + 1 = 4. The general list finds code 12 for unit 7 with
// variant 2 and so position 11. A unit it does not know, such as 15, selects position 0.
TEST(RangeLists, PreselectionOfTheFixedLists)
{
    struct Case
    {
        int kind;
        int unit;
        int variant;
        int selection;
        std::string_view text;
    };
    const Case cases[] = {
        {2, 1, 0, 0, "AFR Messbereich"},
        {2, 2, 0, 1, "Lambda Messbereich"},
        {3, 5, 2, 2, "Drehzahl (0-20.000 Bereich)"},
        {4, 6, 2, 2, "Benzin-/Öldruck (150 psi)"},
        {4, 7, 1, 4, "Ladedruck Messbereich (5.0 bar)"},
        {5, 3, 0, 1, "Abgastemperatur EGT Celsius"},
        {5, 4, 0, 0, "Abgastemperatur EGT Fahrenheit"},
        {6, 11, 0, 0, "Prozent"},
        // general list: the entry carrying the unit's code
        {0, 5, 1, 4, "Drehzahl (0-12.000 Bereich)"},
        {12, 7, 2, 11, "Benzin-/Öldruck (150 bar)"},
        {12, 10, 0, 14, "Spannung (0-5 Volt)"},
        {12, 15, 0, 0, "AFR Messbereich"},
    };
    for (const Case& c : cases)
    {
        CFileStruct_RenderDetailRecord record;
        RangeListEditorState state;
        state.kind = c.kind;
        state.sourceRecord = &record;
        const RangeListFill fill = FillRangeList(state, std::nullopt, c.unit, c.variant);
        // Has to stop the test on a mismatch, because a selection of -1 would turn into a huge
        // index in the next check.
        ASSERT_EQ(fill.selection, c.selection) << "kind " << c.kind;
        EXPECT_EQ(fill.entries[static_cast<std::size_t>(fill.selection)].text, c.text);
        EXPECT_FALSE(state.signalEditorFlag);
    }
}

// Filling and reading are not symmetrical here: unit 5 with variant 1 selects code 5, but reading
// that entry returns unit 0. The unit must therefore not be taken from a general list.
TEST(RangeLists, ReadingAGeneralListSelectionGivesNoUnit)
{
    CFileStruct_RenderDetailRecord record;
    RangeListEditorState state;
    state.kind = 0;
    state.sourceRecord = &record;
    const RangeListFill fill = FillRangeList(state, std::nullopt, 5, 1);
    const RangeSelection read = ReadRangeSelection(state.kind, fill.entries, fill.selection);
    EXPECT_EQ(read.selection, 4);
    EXPECT_EQ(read.rangeCode, 5);
    EXPECT_EQ(read.unit.unitCode, 0);
    EXPECT_EQ(read.unit.variant, 0);
    // No selection reads as position 0 with code 0.
    const RangeSelection none = ReadRangeSelection(7, BuildRangeList(7, false), -1);
    EXPECT_EQ(none.selection, 0);
    EXPECT_EQ(none.rangeCode, 0);
    EXPECT_EQ(none.unit.unitCode, 10);
}

// Variant 3 would be position 3 in a list of three, and for unit 7 position 3 + 3 = 6 in a list of
// six. Both are one past the end and give -1.
TEST(RangeLists, PositionBeyondTheListSelectsNothing)
{
    CFileStruct_RenderDetailRecord record;
    RangeListEditorState state;
    state.kind = 3;
    state.sourceRecord = &record;
    EXPECT_EQ(FillRangeList(state, std::nullopt, 5, 3).selection, -1);
    state.kind = 4;
    EXPECT_EQ(FillRangeList(state, std::nullopt, 7, 3).selection, -1);
}

// A sensor code here is a preset code: 12 less 4 is 8, the lookup gives 7, and one more is
// position 8. Code 20 would look up 16, which that table no longer has, so it ends at 0. Unit 10
// goes before the sensor code: code 12 with plain volts selects 1, or 16 for a maximum of 20.
// Without a code the conversion flags decide, and flag 4 wins over flag 2 when both are set.
TEST(RangeLists, UserInputOnePreselection)
{
    struct Case
    {
        const char* name;
        int sensorCode;
        int unit;
        std::int32_t flags;
        float scale;
        float rangeMax;
        int reMapPreset; // -1 none written
        int selection;
    };
    const Case cases[] = {
        {"air temperature sensor", 12, 3, 0x800000, 1.0f, 150.0f, -1, 8},
        {"water sensor 1/8 F", 15, 4, 0x800000, 1.0f, 302.0f, -1, 13},
        {"sensor code outside", 25, 3, 0, 1.0f, 0.0f, -1, 0},
        {"sensor code 20 is beyond the lookup", 20, 3, 0, 1.0f, 0.0f, -1, 0},
        {"sensor code 19, battery", 19, 13, 0, 1.0f, 0.0f, -1, 16},
        {"sensor code 4 gives voltage", 4, 6, 4, 1.0f, 0.0f, -1, 1},
        {"volts, plain, 20 V", 4, 10, 4, 1.0f, 20.0f, -1, 16},
        {"volts, plain, 5 V", 12, 10, 0, 1.0f, 5.0f, -1, 1},
        {"volts, scaled", 12, 10, 4, 2.0f, 5.0f, -1, 0},
        {"no code, plain", -1, 10, 4, 1.0f, 0.0f, -1, 1},
        {"no code, scaled", -1, 10, 4, 2.0f, 0.0f, -1, 0},
        {"no code, preset 3", -1, 7, 2, 1.0f, 0.0f, 3, 5},
        {"no code, preset 12", -1, 1, 2, 1.0f, 0.0f, 12, 14},
        {"no code, custom not a preset", -1, 10, 2, 1.0f, 0.0f, -1, 0},
        {"no code, custom and scale, plain", -1, 10, 6, 1.0f, 0.0f, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileStruct_RenderDetailRecord record;
        record.SetConversionFlags(c.flags);
        record.SetScaleFactor(c.scale);
        record.Range()->SetMax(c.rangeMax);
        record.ReMap()->SetInputMax(3.0f);
        if (c.reMapPreset >= 0)
            SetReMapPreset(record, c.reMapPreset);
        RangeListEditorState state;
        state.kind = 7;
        state.sensorCode = c.sensorCode;
        state.sourceRecord = &record;
        const RangeListFill fill = FillRangeList(state, std::nullopt, c.unit, 0);
        EXPECT_EQ(fill.entries.size(), 20u);
        EXPECT_EQ(fill.selection, c.selection);
    }
}

// Input 2 gets its preset through the callback and keeps it in the state. Device preset 5 looks up
// 3 and selects position 4. When the device reports none, the stored preset stays -1 and position
// 0 is selected.
TEST(RangeLists, UserInputTwoPreselectionReadsTheDevice)
{
    struct Case
    {
        const char* name;
        int unit;
        int devicePreset; // what the device reports, -1 none
        int reads;        // expected device reads
        int selection;
        int preset; // state afterwards
    };
    const Case cases[] = {
        {"150 psi sensor", 6, 5, 1, 4, 5},
        {"battery voltage in volts, plain 20 V", 10, 15, 1, 16, 15},
        {"no preset on the device", 6, -1, 1, 0, -1},
        {"unit 0 with the ethanol preset", 0, 16, 1, 17, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileStruct_RenderDetailRecord record;
        record.SetConversionFlags(4);
        record.SetScaleFactor(1.0f);
        record.Range()->SetMax(20.0f);
        int reads = 0;
        RangeListEditorState state;
        state.kind = 8;
        state.sourceRecord = &record;
        state.readInput2Preset = [&]
        {
            ++reads;
            return c.devicePreset;
        };
        const RangeListFill fill = FillRangeList(state, std::nullopt, c.unit, 0);
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(fill.selection, c.selection);
        EXPECT_EQ(state.input2Preset, c.preset);
        // A preset already read is not read again.
        if (c.devicePreset >= 0)
        {
            FillRangeList(state, std::nullopt, c.unit, 0);
            EXPECT_EQ(reads, c.reads);
        }
    }
}

// The record holds the same preset 3 that selects position 5 for input 1. For input 2, with
// neither a stored preset nor a callback, it is not used and position 0 remains.
TEST(RangeLists, UserInputTwoWithoutStoredPresetSelectsOwnRange)
{
    CFileStruct_RenderDetailRecord record;
    record.SetConversionFlags(2);
    SetReMapPreset(record, 3);
    RangeListEditorState state;
    state.kind = 8;
    state.sourceRecord = &record;
    EXPECT_EQ(FillRangeList(state, std::nullopt, 7, 0).selection, 0);
}

// The flag turns kind 8 into kind 2 in the state itself, so the later steps also work with the
// short list, where unit 2 is position 1. A line too short to hold a name must not set the flag,
// nor may a missing line.
TEST(RangeLists, SecondSensorLineSetsTheFlagAndTheAfrList)
{
    struct Case
    {
        std::string line;
        bool present;
        bool flag;
    };
    const Case cases[] = {
        {DeviceLine("Rq-9 AFR"), true, true},  {DeviceLine("Rq-9 User2"), true, true},
        {DeviceLine("Rq-7 AFR"), true, false}, {DeviceLine("Rq-8 User2"), true, false},
        {"  short line", true, false},         {"", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsSecondSensorSourceLine(c.line), c.flag);
        CFileStruct_RenderDetailRecord record;
        RangeListEditorState state;
        state.kind = 8;
        state.signalEditorFlag = true; // a previous fill's flag is cleared first
        state.sourceRecord = &record;
        const std::optional<std::string_view> line =
            c.present ? std::optional<std::string_view>(c.line) : std::nullopt;
        const RangeListFill fill = FillRangeList(state, line, 2, 0);
        EXPECT_EQ(state.signalEditorFlag, c.flag);
        EXPECT_EQ(state.kind, c.flag ? 2 : 8);
        EXPECT_EQ(fill.entries.size(), c.flag ? 2u : 20u);
        if (c.flag)
        {
            EXPECT_EQ(fill.selection, 1);
        }
    }
}

TEST(RangeLists, FindRangeEntryForTypeElevenSource)
{
    CFileStruct_RenderDetailRecord record;
    record.SetUnitCode(5);
    RangeListEditorState state;
    state.kind = 2;
    state.sourceIsType11 = true;
    state.sourceRecord = &record;
    // In the general list a position is the range code less one, so the result shows which unit
    // was really looked up.
    const std::vector<RangeListEntry> general = BuildRangeList(0, false);
    // A type 11 source of kind 2 can hold only AFR or lambda. Unit 5 is therefore replaced by 1,
    // in the record as well as in the search, which gives position 0.
    EXPECT_EQ(FindRangeEntry(state, general, 5, 1), 0);
    EXPECT_EQ(record.UnitCode(), 1);
    // Lambda stays lambda.
    record.SetUnitCode(2);
    EXPECT_EQ(FindRangeEntry(state, general, 2, 0), 1);
    EXPECT_EQ(record.UnitCode(), 2);
    // Under the flag an input-2 kind counts as AFR.
    state.kind = 8;
    state.signalEditorFlag = true;
    state.sourceIsType11 = false;
    // The kind changes to 2, but the unit passed in is still the one searched for: unit 6 with
    // variant 2 is code 9 and so position 8.
    EXPECT_EQ(FindRangeEntry(state, general, 6, 2), 8);
    EXPECT_EQ(state.kind, 2);
}

// For kind 7 no selection gives the same hint as position 0, while position 1 and a position past
// the end give none. Positions 8 and 13, the ends of the marked block, have a hint of their own.
// Kind 8 answers for position 16 with a different id than kind 7, and other kinds give 0 even
// there.
TEST(RangeLists, HintsByKindAndSelection)
{
    struct Case
    {
        int kind;
        int selection;
        unsigned hint;
    };
    const Case cases[] = {
        {7, -1, 22603}, {7, 0, 22603},  {7, 1, 0},      {7, 2, 22603},  {7, 7, 22603},
        {7, 8, 22604},  {7, 13, 22604}, {7, 14, 22603}, {7, 15, 22603}, {7, 16, 22605},
        {7, 17, 22605}, {7, 18, 22603}, {7, 19, 22603}, {7, 20, 0},     {8, 16, 22606},
        {8, 8, 0},      {8, -1, 0},     {2, 0, 0},      {4, 16, 0},     {0, 16, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRangeHint(c.kind, c.selection), c.hint) << c.kind << "/" << c.selection;
}

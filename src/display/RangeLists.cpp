/*
 * Builds the range list of a parameter editor, finds the entry to preselect and turns a choice
 * back into a unit and variant. Three numberings meet here: list positions, range codes, and
 * stored sensor or preset codes; small tables and switches convert between them. Filling the list
 * can change the caller's state, since a certain source line switches the kind to AFR and an
 * unknown preset is read through a callback and kept. Several lookups rely on the order of the
 * lists, so a reordered list must be followed in each of them.
 */
#include "display/RangeLists.h"

#include "common/Utf.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructRenderDetail.h"
#include "res/StringTable.h"

#include <array>
#include <span>

namespace
{

// Conversion flag bits of a render detail.
constexpr std::int32_t kFlagCustom = 2;
constexpr std::int32_t kFlagScale = 4;

struct UserEntry
{
    int rangeCode;
    float minimum;
    float maximum;
};

// The user list: range code and default range of each position (position 0 has no range).
constexpr std::array<UserEntry, kUserRangeListSize> kUserList{{
    {0, 0.0f, 0.0f},      {15, 0.0f, 5.0f},     {7, -30.0f, 36.0f},   {8, -30.0f, 61.0f},
    {9, 0.0f, 150.0f},    {10, -700.0f, 2.5f},  {11, -700.0f, 4.2f},  {12, 0.0f, 10.5f},
    {16, -40.0f, 150.0f}, {17, -40.0f, 302.0f}, {18, -40.0f, 150.0f}, {19, -40.0f, 302.0f},
    {20, 0.0f, 150.0f},   {21, 32.0f, 302.0f},  {22, 9.6f, 19.6f},    {23, 0.65f, 1.33f},
    {24, 0.0f, 20.0f},    {25, 0.0f, 100.0f},   {26, 0.0f, 350.0f},   {27, 0.0f, 500.0f},
}};

// Input2CodeForRangeEntry for indexes 1 to 17.
constexpr std::array<int, 17> kInput2Codes{7,  9,  6,  8,  10, 12, 11, 14, 13,
                                           16, 15, 17, 18, 19, 20, 21, 22};
// RangeEntryForSensorCode for indexes 1 to 15.
constexpr std::array<int, 15> kSensorEntries{1, 4, 2, 5, 3, 6, 8, 7, 10, 9, 12, 11, 13, 14, 15};
// RangeEntryForInput2Preset for preset numbers 0 to 18.
constexpr std::array<int, 19> kPresetEntries{0, 1,  4,  2,  5,  3,  6,  8,  7, 10,
                                             9, 12, 11, 13, 14, 15, 16, 17, 18};

constexpr int kLastRangeCode = 27;
constexpr int kMarkedPosition = 16;

// Keeps the order of codes, so an entry's position equals its index there; FillRangeList relies on
// this when it picks positions without searching.
std::vector<RangeListEntry> EntriesOfCodes(std::span<const int> codes)
{
    std::vector<RangeListEntry> entries;
    entries.reserve(codes.size());
    for (int code : codes)
        entries.push_back({std::string(res::LoadString(RangeCodeStringId(code))), code});
    return entries;
}

// The factor must be exactly 1 and the flags either 0 or include the scale bit: flags 0, 4 and 6
// can pass, 2 cannot.
bool IsPlain(std::int32_t flags, float scaleFactor)
{
    return (flags == 0 || (flags & kFlagScale) != 0) && scaleFactor == 1.0f;
}

// The entry to select in the user list of kinds 7 and 8.
int ChooseUserListEntry(RangeListEditorState& state, int unitCode)
{
    // The preset read here is kept in the state, so the callback is not asked again unless it
    // returned -1.
    if (state.kind == ParameterKind::UserInput2 && state.input2Preset == -1)
    {
        if (state.readInput2Preset)
            state.input2Preset = state.readInput2Preset();
        // A missing unit is derived from the preset just read: preset 2 gives entry 4, position 5
        // and so bar. A preset that is still -1 gives position 0 and volts.
        if (unitCode == 0)
        {
            const int position = RangeEntryForInput2Preset(state.input2Preset) + 1;
            unitCode = position > 0 ? UnitForRangeEntry(position) : UnitCode::Volts;
        }
    }

    const CFileStruct_RenderDetailRecord* record = state.sourceRecord;
    const std::int32_t flags = record ? record->ConversionFlags() : 0;
    // Without a record nothing says the signal is plain voltage.
    const bool plain = record && IsPlain(flags, record->ScaleFactor());
    const float rangeMax = record && record->Range() ? record->Range()->Max() : 0.0f;

    const int storedCode =
        state.kind == ParameterKind::UserInput1 ? state.sensorCode : state.input2Preset;
    if (storedCode != -1)
    {
        int position = 0;
        if (state.kind == ParameterKind::UserInput1)
        {
            // Sensor codes count from 4: code 4 gives index 0 and position 1, code 6 gives index
            // 2, entry 4 and position 5. Codes outside 4 to 19 end at position 0, since -1 + 1 =
            // 0.
            const int index = storedCode - 4;
            position = (index >= 0 && index <= 15 ? RangeEntryForSensorCode(index) : -1) + 1;
        }
        else
        {
            position = RangeEntryForInput2Preset(storedCode) + 1;
        }
        // Volts overrule the position found above, because the voltage entries are told apart by
        // their maximum. A rescaled signal or another maximum falls to position 0, which has no
        // range.
        if (unitCode == UnitCode::Volts)
        {
            if (plain && rangeMax == 20.0f)
                position = 16;
            else if (plain && rangeMax == 5.0f)
                position = 1;
            else
                position = 0;
        }
        return position;
    }

    // Without a stored code, the bytes of the remap record are matched against the known presets.
    // Positions 0 and 1 are no range and plain voltage, so preset 0 lands on position 2.
    int position = -1;
    if ((flags & kFlagCustom) != 0 && record && record->ReMap())
    {
        const CFileStruct_ReMapRecord* remap = record->ReMap();
        const int preset = FindReMapPreset(
            std::span<const std::uint8_t>(remap->FixedPart(), remap->GetFixedSize()));
        position = preset >= 0 ? preset + 2 : -1;
    }
    // UserInput2 is recognised by its stored preset alone; without one it gets position 0 whatever
    // the remap says.
    if (state.kind == ParameterKind::UserInput2)
        return 0;
    // No remap matched: a plain signal counts as the 0 to 5 volt entry, another one as no range.
    if (position == -1)
        position = plain ? 1 : 0;
    return position;
}

} // namespace

unsigned RangeCodeStringId(int rangeCode)
{
    if (rangeCode < 0 || rangeCode > kLastRangeCode)
        return 0;
    // The range texts have consecutive string ids, so the code serves as the offset.
    return res::StringIdBase(2679) + static_cast<unsigned>(rangeCode);
}

int UserListRangeCode(int position)
{
    if (position < 0 || position >= kUserRangeListSize)
        return -1;
    return kUserList[static_cast<std::size_t>(position)].rangeCode;
}

int DefaultRangeForEntry(int position, float& minimum, float& maximum)
{
    // Position 0 is refused too, as it has no range; minimum and maximum are then left untouched.
    if (position < 1 || position >= kUserRangeListSize)
        return 0;
    minimum = kUserList[static_cast<std::size_t>(position)].minimum;
    maximum = kUserList[static_cast<std::size_t>(position)].maximum;
    return 1;
}

int UnitForRangeEntry(int position)
{
    // Switches on the list position, not the range code: position 8 carries code 16. The voltage
    // positions 1 and 16 reach the default, as does a position outside the list.
    switch (position)
    {
    case 2:
    case 3:
    case 4:
        return UnitCode::Psi;
    case 5:
    case 6:
    case 7:
        return UnitCode::Bar;
    case 8:
    case 10:
    case 12:
        return UnitCode::Celsius;
    case 9:
    case 11:
    case 13:
        return UnitCode::Fahrenheit;
    case 14:
        return UnitCode::Afr;
    case 15:
        return UnitCode::Lambda;
    case 17:
    case 18:
    case 19:
        return UnitCode::Kpa350;
    default:
        return UnitCode::Volts;
    }
}

int DefaultDecimalsForRangeCode(int rangeCode, int& negative, int& positive)
{
    if (rangeCode < 1 || rangeCode > kLastRangeCode)
        return 0;
    // The counts differ where the two sides of zero differ in size: code 10 runs from -700 to 2.5
    // and gets 0 and 2 decimals.
    switch (rangeCode)
    {
    case 1:
    case 22:
        negative = 1;
        positive = 1;
        break;
    case 2:
    case 23:
        negative = 2;
        positive = 2;
        break;
    case 7:
    case 8:
        negative = 0;
        positive = 1;
        break;
    case 10:
    case 11:
    case 12:
    case 15:
    case 24:
        negative = 0;
        positive = 2;
        break;
    default:
        negative = 0;
        positive = 0;
        break;
    }
    return 1;
}

int Input2CodeForRangeEntry(int index)
{
    if (index < 1 || index > static_cast<int>(kInput2Codes.size()))
        return 5;
    return kInput2Codes[static_cast<std::size_t>(index - 1)];
}

int RangeEntryForSensorCode(int index)
{
    // Index 0 returns 0 just like an index above 15, so the result alone does not show a bad
    // index; ChooseUserListEntry checks the bounds itself.
    if (index < 1 || index > static_cast<int>(kSensorEntries.size()))
        return 0;
    return kSensorEntries[static_cast<std::size_t>(index - 1)];
}

int RangeEntryForInput2Preset(int preset)
{
    // Returns -1 because 0 is a real entry; callers add 1 and so get position 0 for an unknown
    // preset.
    if (preset < 0 || preset >= static_cast<int>(kPresetEntries.size()))
        return -1;
    return kPresetEntries[static_cast<std::size_t>(preset)];
}

int PresetCodeForRangeEntry(int position)
{
    // Reverses the sensor code lookup of ChooseUserListEntry: position 5 gives index 3 and code 6,
    // and code 6 leads back to position 5. The tables of both directions must be changed together.
    // Positions outside 2 to 19 give 4, the code that leads to position 1.
    if (position < 2 || position > 19)
        return 4;
    return Input2CodeForRangeEntry(position - 2);
}

RangeUnit RangeCodeToUnit(int kind, int rangeCode, int rangeSelection)
{
    RangeUnit r;
    const int c = rangeCode;
    switch (kind)
    {
    case ParameterKind::Afr:
        // The position decides here, not the code, so AFR must stay first in its list. A selection
        // of -1 gives lambda.
        r.unitCode = rangeSelection == 0 ? UnitCode::Afr : UnitCode::Lambda;
        break;
    case ParameterKind::Rpm:
        r.unitCode = UnitCode::Rpm;
        if (c >= 4 && c <= 6)
            r.variant = c - 4;
        break;
    case ParameterKind::Boost:
        // Three psi codes are followed by three bar codes, so code 11 gives bar with variant 1.
        // Other codes fall back to psi.
        if (c >= 7 && c <= 9)
        {
            r.unitCode = UnitCode::Psi;
            r.variant = c - 7;
        }
        else if (c >= 10 && c <= 12)
        {
            r.unitCode = UnitCode::Bar;
            r.variant = c - 10;
        }
        else
        {
            r.unitCode = UnitCode::Psi;
        }
        break;
    case ParameterKind::Egt:
        // Relies on the EGT list holding Fahrenheit, code 14, before Celsius, code 13.
        r.unitCode = rangeSelection == 0 ? UnitCode::Fahrenheit : UnitCode::Celsius;
        break;
    case ParameterKind::Tps:
        r.unitCode = UnitCode::Percent;
        break;
    case ParameterKind::UserInput1:
    case ParameterKind::UserInput2:
        // Codes 7 to 12 and 15 settle the unit themselves. The others are looked up by position:
        // code 17 at position 9 gives Fahrenheit, while position 0 or -1 gives volts.
        if (c == 15)
        {
            r.unitCode = UnitCode::Volts;
        }
        else if (c >= 7 && c <= 9)
        {
            r.unitCode = UnitCode::Psi;
            r.variant = c - 7;
        }
        else if (c >= 10 && c <= 12)
        {
            r.unitCode = UnitCode::Bar;
            r.variant = c - 10;
        }
        else
        {
            r.unitCode = rangeSelection > 0 ? UnitForRangeEntry(rangeSelection) : UnitCode::Volts;
        }
        break;
    default:
        break;
    }
    return r;
}

// Goes from unit and variant back to a code: psi with variant 1 gives 8, bar with variant 2 gives
// 12. The variant is added unchecked, so it must be 0 to 2 or the code runs into the next family.
int RangeCodeForUnit(int unitCode, int variant)
{
    switch (unitCode)
    {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 13;
    case 4:
        return 14;
    case 5:
        return variant + 4;
    case 6:
    case 8:
        return variant + 7;
    case 7:
    case 9:
        return variant + 10;
    case 10:
        return 15;
    case 11:
        return 3;
    default:
        return 0;
    }
}

std::vector<RangeListEntry> BuildRangeList(int kind, bool signalEditorFlag)
{
    static constexpr int afr[] = {1, 2};
    static constexpr int rpm[] = {4, 5, 6};
    static constexpr int boost[] = {7, 8, 9, 10, 11, 12};
    static constexpr int egt[] = {14, 13};
    static constexpr int tps[] = {3};
    // Derived from kUserList at compile time, so list positions and table indexes cannot drift
    // apart.
    static constexpr auto user = []
    {
        std::array<int, kUserRangeListSize> codes{};
        for (std::size_t i = 0; i < codes.size(); ++i)
            codes[i] = kUserList[i].rangeCode;
        return codes;
    }();
    static constexpr auto general = []
    {
        std::array<int, 20> codes{};
        for (std::size_t i = 0; i < codes.size(); ++i)
            codes[i] = static_cast<int>(i) + 1;
        return codes;
    }();

    std::vector<RangeListEntry> entries;
    // The flag gives the user kinds the two-entry AFR list, so it must be tested before their own
    // list further down.
    if (kind == ParameterKind::Afr ||
        ((kind == ParameterKind::UserInput1 || kind == ParameterKind::UserInput2) &&
         signalEditorFlag))
        entries = EntriesOfCodes(afr);
    else if (kind == ParameterKind::Rpm)
        entries = EntriesOfCodes(rpm);
    else if (kind == ParameterKind::Boost)
        entries = EntriesOfCodes(boost);
    else if (kind == ParameterKind::Egt)
        entries = EntriesOfCodes(egt);
    else if (kind == ParameterKind::Tps)
        entries = EntriesOfCodes(tps);
    else if (kind == ParameterKind::UserInput1 || kind == ParameterKind::UserInput2)
        entries = EntriesOfCodes(user);
    else
        entries = EntriesOfCodes(general);

    // Position 16 exists only in the user and general lists, since the others hold at most six
    // entries.
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const bool temperatureSensor = kind == ParameterKind::UserInput1 && i >= 8 && i <= 13;
        if (temperatureSensor || i == kMarkedPosition)
            entries[i].text += " *";
    }
    return entries;
}

bool IsSecondSensorSourceLine(std::string_view lineText)
{
    // Converted so that 19 and 20 count UTF-16 units; a multi-byte character earlier in the line
    // would shift byte positions. The size checks make a short line give false.
    const std::u16string text = Utf8ToUtf16(lineText);
    return (text.size() > 19 && text[19] == u'9') || (text.size() > 20 && text[20] == u'9');
}

RangeListFill FillRangeList(RangeListEditorState& state,
                            std::optional<std::string_view> selectedSourceLine, int unitCode,
                            int variant)
{
    // Reset on each call, so the flag follows the current source line. The kind, once switched to
    // AFR, is not switched back here.
    state.signalEditorFlag = false;
    if (selectedSourceLine && IsSecondSensorSourceLine(*selectedSourceLine))
    {
        state.signalEditorFlag = true;
        state.kind = ParameterKind::Afr;
    }

    RangeListFill fill;
    fill.entries = BuildRangeList(state.kind, state.signalEditorFlag);

    const bool userKind =
        state.kind == ParameterKind::UserInput1 || state.kind == ParameterKind::UserInput2;
    int position = 0;
    // The fixed lists are picked by arithmetic on their order: boost holds three psi entries and
    // then three bar entries, so bar variant 1 is position 4.
    if (state.kind == ParameterKind::Afr || (userKind && state.signalEditorFlag))
        position = unitCode == UnitCode::Lambda ? 1 : 0;
    else if (state.kind == ParameterKind::Rpm)
        position = variant;
    else if (state.kind == ParameterKind::Boost)
        position = unitCode == UnitCode::Psi ? variant : variant + 3;
    else if (state.kind == ParameterKind::Egt)
        position = unitCode == UnitCode::Fahrenheit ? 0 : 1;
    else if (state.kind == ParameterKind::Tps)
        position = 0;
    else if (userKind)
        position = ChooseUserListEntry(state, unitCode);
    else
        position = FindRangeEntry(state, fill.entries, unitCode, variant);

    // A variant beyond the list, such as 3 for the three RPM entries, ends as -1.
    fill.selection =
        position >= 0 && position < static_cast<int>(fill.entries.size()) ? position : -1;
    return fill;
}

int FindRangeEntry(RangeListEditorState& state, const std::vector<RangeListEntry>& entries,
                   int unitCode, int variant)
{
    if (state.signalEditorFlag && state.kind == ParameterKind::UserInput2)
        state.kind = ParameterKind::Afr;
    // For such a source a unit other than lambda becomes AFR, and the record is changed along with
    // it so that both agree.
    if (state.sourceIsType11 && state.kind == ParameterKind::Afr && unitCode != UnitCode::Lambda)
    {
        unitCode = UnitCode::Afr;
        if (state.sourceRecord)
            state.sourceRecord->SetUnitCode(UnitCode::Afr);
    }
    // The result is also 0 when nothing matches or the list is empty, so it must be checked
    // against the list size, as FillRangeList does.
    const int wanted = RangeCodeForUnit(unitCode, variant);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].rangeCode == wanted)
            return static_cast<int>(i);
    return 0;
}

RangeSelection ReadRangeSelection(int kind, const std::vector<RangeListEntry>& entries,
                                  int listSelection)
{
    RangeSelection r;
    if (listSelection >= 0 && listSelection < static_cast<int>(entries.size()))
    {
        r.selection = listSelection;
        r.rangeCode = entries[static_cast<std::size_t>(listSelection)].rangeCode;
    }
    // Runs for an invalid selection too; the unit then follows from the default code and
    // selection.
    r.unit = RangeCodeToUnit(kind, r.rangeCode, r.selection);
    return r;
}

unsigned GetRangeHint(int kind, int selection)
{
    if (kind == ParameterKind::UserInput2)
        return selection == 16 ? res::StringId(22606) : 0;
    if (kind != ParameterKind::UserInput1)
        return 0;
    if (selection < 0)
        return res::StringId(22603);
    // The order of the tests counts: negative selections are already answered, and what remains
    // for the last line is 0, 2 to 7, 14, 15, 18 and 19.
    if (selection == 1 || selection >= kUserRangeListSize)
        return 0;
    if (selection >= 8 && selection <= 13)
        return res::StringId(22604);
    if (selection == 16 || selection == 17)
        return res::StringId(22605);
    return res::StringId(22603);
}

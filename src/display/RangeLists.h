#pragma once
// The measuring-range lists of the signal editor: which entries each parameter kind offers, the
// range code each entry carries (its string id - 2679), which entry a record preselects, the
// hint line under the list, and the tables that map entries and codes to units, ranges,
// decimals and the sensor / user-input-2 preset codes a device is programmed with.
//
// Positions are list positions (0-based); the "user list" is the 20-entry list of the two user
// inputs (kinds 7 and 8). Preset codes are the device's user-input-2 codes 4 to 22; a preset
// number is a preset code - 4 (0 to 18).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CFileStruct_RenderDetailRecord;

// One entry of a range list: its text (with the " *" mark where the list has one) and the
// range code it carries as item data.
struct RangeListEntry
{
    std::string text;
    int rangeCode = 0;
};

constexpr int kUserRangeListSize = 20;

// The string id of a range code (0 to 27); 0 for any other code.
unsigned RangeCodeStringId(int rangeCode);

// The range code of the user-list entry at a position; -1 outside 0-19.
int UserListRangeCode(int position);

// The user-list table's minimum and maximum for positions 1 to 19 into the outputs, 1; position
// 0 and positions outside leave both values unchanged, 0.
int DefaultRangeForEntry(int position, float& minimum, float& maximum);

// The unit code that a user-list position stands for (10 volts for 1, 16 and any other).
int UnitForRangeEntry(int position);

// The default decimals of a range code for values < 0 and for values >= 0, 1; codes outside 1-27
// leave both values unchanged, 0.
int DefaultDecimalsForRangeCode(int rangeCode, int& negative, int& positive);

// The preset code of a user-list position - 2: 1 to 17 give 7, 9, 6, 8, 10, 12, 11, 14, 13, 16,
// 15, 17 to 22; 0 and anything else give 5.
int Input2CodeForRangeEntry(int index);

// A stored sensor code - 4 to the user-list position - 1: 1 to 15 as the presets; any other
// value 0.
int RangeEntryForSensorCode(int index);

// A preset number (0 to 18) to the user-list position - 1; -1 for anything else.
int RangeEntryForInput2Preset(int preset);

// The preset code that OK stores for a user-list position (sensor code of kind 7, user-input-2
// preset code of kind 8): 4 for positions below 2 or above 19, else Input2CodeForRangeEntry
// (position - 2).
int PresetCodeForRangeEntry(int position);

struct RangeUnit
{
    int unitCode = 0;
    int variant = 0;
};

// The unit code and range variant that a selection gives: kind, range code of the entry and
// the list position.
RangeUnit RangeCodeToUnit(int kind, int rangeCode, int rangeSelection);

// The range code that a unit code and variant look for in the general list (0 for none).
int RangeCodeForUnit(int unitCode, int variant);

// The entries of the list of a kind, in order, with their marks. Kinds 7 and 8 under the
// signal-editor flag take the AFR list.
std::vector<RangeListEntry> BuildRangeList(int kind, bool signalEditorFlag);

// Whether a data source line stands for the second sensor of a two-sensor device: the
// character '9' at position 19 or 20 (characters, not bytes, counted from 0).
bool IsSecondSensorSourceLine(std::string_view lineText);

// The editor's fields that filling and reading the range list look at and change.
struct RangeListEditorState
{
    int kind = 2;
    int sensorCode = -1;   // kind 7: stored sensor code, -1 none
    int input2Preset = -1; // kind 8: preset number read from the device, -1 none
    bool signalEditorFlag = false;
    bool sourceIsType11 = false;
    // The record whose values the editor shows; may be null.
    CFileStruct_RenderDetailRecord* sourceRecord = nullptr;
    // Reads the preset number from the device (-1 when it has none); may be empty.
    std::function<int()> readInput2Preset;
};

struct RangeListFill
{
    std::vector<RangeListEntry> entries;
    int selection = -1; // -1: nothing selected
};

// Builds the range list for the editor's kind and chooses the entry to select. The selected
// data source line (none when nothing is selected) sets or clears the signal-editor flag; under
// the flag the kind becomes 2. Enabling the display range edits is left to the editor.
RangeListFill FillRangeList(RangeListEditorState& state,
                            std::optional<std::string_view> selectedSourceLine, int unitCode,
                            int variant);

// The position in entries of the entry that carries the range code of unit code and variant;
// 0 when none does. Under the flag kind 8 becomes 2; for a type-11 source of kind 2 a unit code
// other than 2 becomes 1 (also in the source record).
int FindRangeEntry(RangeListEditorState& state, const std::vector<RangeListEntry>& entries,
                   int unitCode, int variant);

struct RangeSelection
{
    int selection = 0;
    int rangeCode = 0;
    RangeUnit unit;
};

// What a list selection (-1 for none) of the entries gives: position (0 when none), range code
// (0 when none) and the unit.
RangeSelection ReadRangeSelection(int kind, const std::vector<RangeListEntry>& entries,
                                  int listSelection);

// The string id of the hint under the list for a kind and selection (-1 none); 0 for no hint.
unsigned GetRangeHint(int kind, int selection);

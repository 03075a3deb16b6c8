#pragma once
// The signal editor's work on the log's records, apart from its window: the data source list,
// which record and kind a chosen source stands for, the user-input-2 preset kept in a device's
// configuration copy, the values the controls are filled with, and what OK writes into the edited
// render detail (names, smoothing, range, decimals, pen, unit, sensor code and conversion flags).
//
// Kinds are parameter kinds: 2 AFR, 3 RPM, 4 boost, 5 temperatures (folded), 6 TPS, 7 and 8 the
// user inputs. A "user kind" is any kind outside 2-6.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CFileStruct_DeviceRecord;
class CFileStruct_FileHeader;
class CFileStruct_ParameterRecord;
class CFileStruct_RenderDetailRecord;

// The most characters of the display name and of the unit text.
constexpr int kEditorTextLimit = 20;
// The entries of the smoothing list (none, then 2 to 11 values), of the decimals lists (0 to 2)
// and of the line width list (1 and 2 pixels).
constexpr int kSmoothingEntries = 11;
constexpr int kDecimalsEntries = 3;
constexpr int kLineWidthEntries = 2;

bool IsUserKind(int kind);

// The range variant (0, 1 or 2) that a record's Range maximum gives for RPM and boost signals;
// 0 without a Range record and for every other kind.
int GetRangeVariant(const CFileStruct_RenderDetailRecord* record, int kind, int unitCode);

// Whether the device's signals are recorded or shown: 1 with inUse set, or 0 (cannot tell) when
// the log has no data header or no visualisation header.
int IsDeviceInUse(const CFileStruct_FileHeader* log, const CFileStruct_DeviceRecord* device,
                  int* inUse);

// One line of the data source list: its text and the parameter id it stands for (-1 for the
// header line of a device).
struct DataSourceLine
{
    std::string text;
    int itemData = -1;
};

struct DataSourceList
{
    std::vector<DataSourceLine> lines;
    int selection = -1; // the line of the parameter id given, -1 when none matched
    // The device type of the last device listed.
    bool sourceIsType3 = false;
    bool sourceIsType11 = false;
};

// The devices of the log in order with the parameters they offer: every parameter of a live
// device that is in use or connected (or whose use cannot be told), and of the other devices
// only the parameters among the sample table's channel ids.
DataSourceList BuildDataSourceList(const CFileStruct_FileHeader* log,
                                   const std::vector<std::uint16_t>& channelIds, int parameterId);

// The temperatures (5, 10-17) folded to 5; 8 counts as 2 under the signal-editor flag.
int EditorKind(int parameterKind, bool signalEditorFlag);

// For a source of device type 11: an AFR signal whose unit code is not lambda shows AFR; the
// code 1 is then written into the record. The unit code that holds.
int ApplyType11UnitRule(bool sourceIsType11, int kind, int unitCode,
                        CFileStruct_RenderDetailRecord* record);

// What a parameter id stands for in the editor.
struct EditorSource
{
    CFileStruct_ParameterRecord* parameter = nullptr; // null when the log has no such id
    // The edited record for the starting parameter (or an unknown id), else the parameter's own
    // render detail in the log.
    CFileStruct_RenderDetailRecord* record = nullptr;
    int kind = 2;
    int unitCode = 0;
};

EditorSource ResolveEditorSource(const CFileStruct_FileHeader* log, int parameterId,
                                 int startParameterId, CFileStruct_RenderDetailRecord* edited,
                                 bool signalEditorFlag, bool sourceIsType11);

// Makes sure a device's configuration copy is in its record (may contact the device); 1 when
// the record holds one afterwards.
using ConfigBlockReader = std::function<int(CFileStruct_DeviceRecord*)>;

// The user-input-2 preset number (preset code - 4) stored in byte 124 of the configuration copy
// of the device that owns a user-input-2 parameter; -1 when there is none.
int ReadInput2PresetNumber(const CFileStruct_FileHeader* log, int parameterId,
                           bool signalEditorFlag, const ConfigBlockReader& readConfigBlock);

// The four values of a custom two-point conversion being edited.
struct ConversionCopy
{
    float inputMin = 0.0f;
    float outputMin = 0.0f;
    float inputMax = 5.0f;
    float outputMax = 0.0f;
};

// The summary line of a conversion (string 2793); empty when the outputs lie less than 0.1
// apart or the inputs are equal.
std::string ConversionSummary(const ConversionCopy& copy);

// A number typed into an edit: its leading number, 0 for text that is no number and for values
// that are not finite as a 32-bit float.
float ReadEditNumber(std::string_view text);

// A display limit written with the decimals of its sign (those for values < 0 below 0).
std::string FormatRangeValue(float value, int decimalsNegative, int decimalsPositive);

// The multiplier text of a record ("%.2f" of its scale factor; for RPM the cylinders the factor
// stands for) and the text the multiplier goes back to on reset (4 cylinders for RPM, else 1).
std::string MultiplierText(const CFileStruct_RenderDetailRecord& record, int kind);
std::string ResetMultiplierText(int kind);

// The smoothing list position that a reset selects (0 none).
int ResetSmoothingPosition(int kind);

// What filling the controls works from.
struct EditorContext
{
    int kind = 2;
    int unitCode = 0;
    int variant = 0;
    int rangeSelection = -1;
    int rangeCode = -1;
    bool sameSource = false;
    bool signalEditorFlag = false;
    bool sourceIsType11 = false;
};

// The values the controls are filled with.
struct EditorControlValues
{
    std::string name;
    int smoothingPosition = 0;
    bool smoothingChecked = false;
    bool radiosEnabled = false;
    bool multiply = true;
    bool custom = false;
    bool conversionTextShown = false; // the conversion copy was loaded from the record
    bool multiplierSet = true;        // false: the multiplier edit keeps its text
    std::string multiplierText;
    bool throttleEnabled = false;
    bool throttleChecked = false;
    std::string unitText;
    float displayMin = 0.0f;
    float displayMax = 0.0f;
    bool rangeEditsDisabled = false; // boost signals keep their range
    int decimalsNegative = 2;
    int decimalsPositive = 2;
    int lineWidthPosition = 0;
    std::uint32_t colour = 0;
};

// The control values for the source record. May write into the record: the unit code of the
// type-11 rule, the Range 0 .. 100 of the ethanol entry and the line width clamped to 1 .. 2.
// The conversion copy takes the record's ReMap while a user kind with a custom conversion is
// shown. The context's kind and unit code are updated as the rules say. 0 for a null record.
int LoadEditorControls(CFileStruct_RenderDetailRecord* record, EditorContext& context,
                       ConversionCopy& copy, EditorControlValues& out);

// What the controls hold when OK is pressed.
struct EditorInputs
{
    std::string name;
    std::string unitText;
    bool smoothingChecked = false;
    int smoothingPosition = 0;
    float displayMin = 0.0f;
    float displayMax = 0.0f;
    int decimalsNegative = -1;  // -1 none selected
    int decimalsPositive = -1;  // -1 none selected
    int lineWidthPosition = -1; // -1 none selected
    std::uint32_t colour = 0;
    int unitCode = 0;
    int kind = 2;
    int rangeSelection = 0;
    float multiplier = 1.0f;
    bool customEnabled = false;
    bool customChecked = false;
    bool throttleChecked = false;
    ConversionCopy conversion;
};

struct EditorOutputs
{
    int sensorCode = -1;
    int input2Preset = -1; // preset code 4 to 22 for a user-input-2 signal
};

// The multiplier that OK uses: the typed number for a user kind in multiplier mode, else 1.
float EditorMultiplier(int kind, bool multiplyChecked, std::string_view multiplierText);

// The conversion flags for the inputs (mode, sensor flags and unit option); the ReMap presets
// and custom values are written by ApplyEditorInputs.
std::int32_t EditorConversionFlags(const EditorInputs& in);

// Writes the inputs into the record; 0 (record untouched) for a null record and for a user kind
// whose record has no ReMap record, else 1.
int ApplyEditorInputs(CFileStruct_RenderDetailRecord* record, const EditorInputs& in,
                      EditorOutputs& out);

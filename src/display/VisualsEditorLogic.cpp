/*
 * Holds the decisions behind the signal editor, apart from its windows. The source list and
 * ResolveEditorSource settle which parameter, kind, record and unit are being edited.
 * LoadEditorControls then turns that record into control values, and ApplyEditorInputs writes the
 * chosen values back, with EditorConversionFlags encoding the conversion. The list position picked
 * in the range list runs through both directions, because for user inputs it selects a sensor
 * curve, a preset or a free conversion. Loading is not read-only: it can change the record and the
 * context.
 */
#include "display/VisualsEditorLogic.h"

#include "common/ArraySearch.h"
#include "common/NumberFormat.h"
#include "common/TextFormat.h"
#include "common/TextHelpers.h"
#include "common/Utf.h"
#include "device/PortTable.h"
#include "display/RangeLists.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "res/StringTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace
{

// Bits of a record's conversion flags. The kFlag values select the kind of conversion, and the
// kOption values are combined with them by OR.
constexpr std::int32_t kFlagAutoSpan = 0x1;
constexpr std::int32_t kFlagReMap = 0x2;
constexpr std::int32_t kFlagScale = 0x4;
constexpr std::int32_t kFlagSensorCurve = 0x800000;
constexpr std::int32_t kOptionFahrenheit = 0x8;
constexpr std::int32_t kOptionCelsius = 0x10;
constexpr std::int32_t kOptionVacuum = 0x20;
constexpr std::int32_t kOptionPsi = 0x200;
constexpr std::int32_t kOptionOtherUnit = 0x400;
constexpr std::int32_t kOptionLambda = 0x1000;

// The user-list positions of the temperature sensors and of the ethanol entry.
constexpr int kFirstSensorEntry = 8;
constexpr int kLastSensorEntry = 13;
constexpr int kEthanolEntry = 17;
constexpr std::size_t kInput2PresetByte = 124;

bool IsSensorEntry(int selection)
{
    return selection >= kFirstSensorEntry && selection <= kLastSensorEntry;
}

// The user-list positions whose conversion is one of the ReMap presets.
bool IsReMapPresetEntry(int selection)
{
    // Positions 8 to 13 are left out because they use a sensor curve. The preset number is the
    // position - 2, so 2 to 7 give 0 to 5 and 14 to 16 give 12 to 14.
    return (selection >= 2 && selection <= 7) || (selection >= 14 && selection <= 16);
}

CFileStruct_DeviceTemplateHeader* Devices(const CFileStruct_FileHeader* log)
{
    return log ? log->DeviceTemplateHeader() : nullptr;
}

CFileStruct_ParameterRecord* FindParameter(const CFileStruct_FileHeader* log, int parameterId)
{
    CFileStruct_DeviceTemplateHeader* devices = Devices(log);
    // The range check comes before the cast, since 65536 would otherwise wrap to id 0 and could
    // find the wrong parameter. Callers may pass -1 for no parameter.
    if (!devices || parameterId < 0 || parameterId > 0xFFFF)
        return nullptr;
    CFileStruct_ParameterRecord* parameter = nullptr;
    if (!devices->FindParameterById(static_cast<std::uint16_t>(parameterId), &parameter))
        return nullptr;
    return parameter;
}

// A model tag "Rq-7" at the start of a name (case-insensitive) given the model digit of the
// device it is listed under.
void RetagModel(std::string& name, char digit)
{
    static constexpr std::string_view tag = "rq-7";
    if (name.size() < tag.size())
        return;
    for (std::size_t i = 0; i < tag.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != tag[i])
            return;
    // Replaces the fourth character only, so with digit '8' the name "Rq-7 AFR" becomes "Rq-8
    // AFR". Names without the tag are left as they are.
    name[3] = digit;
}

std::string Fixed2(float v)
{
    return text::FormatFixed(v, 2);
}

void ReadReMap(const CFileStruct_ReMapRecord& remap, ConversionCopy& copy)
{
    copy.inputMin = remap.InputMin();
    copy.outputMin = remap.OutputMin();
    copy.inputMax = remap.InputMax();
    copy.outputMax = remap.OutputMax();
}

void WriteReMapPreset(CFileStruct_ReMapRecord& remap, int preset)
{
    // Starts from the record's current bytes and writes them back only when the preset lookup
    // succeeds, so an unknown preset leaves the record unchanged.
    std::array<std::uint8_t, kReMapFixedSize> bytes{};
    if (!remap.CopyFixedPartTo(bytes.data(), bytes.size()))
        return;
    if (GetReMapPreset(preset, bytes))
        remap.CopyFixedPartFrom(bytes.data(), bytes.size());
}

} // namespace

// Relies on the numeric order of the kinds: whatever lies outside the run from Afr to Tps counts
// as a user kind.
bool IsUserKind(int kind)
{
    return kind < ParameterKind::Afr || kind > ParameterKind::Tps;
}

int GetRangeVariant(const CFileStruct_RenderDetailRecord* record, int kind, int unitCode)
{
    if (!record || !record->Range())
        return 0;
    // The variant is recovered from the stored maximum, as the record's range is the evidence used
    // here. An rpm maximum of 15000 gives 1. The boost thresholds depend on the unit: 50 gives 1
    // in psi, while 3.0 gives 1 in the other units.
    const float maximum = record->Range()->Max();
    if (kind == ParameterKind::Rpm)
        return maximum >= 20000.0f ? 2 : (maximum >= 12000.0f ? 1 : 0);
    if (kind == ParameterKind::Boost)
    {
        if (unitCode == UnitCode::Psi)
            return maximum > 65.5f ? 2 : (maximum > 40.1f ? 1 : 0);
        return maximum > 5.0f ? 2 : (maximum > 2.5f ? 1 : 0);
    }
    return 0;
}

int IsDeviceInUse(const CFileStruct_FileHeader* log, const CFileStruct_DeviceRecord* device,
                  int* inUse)
{
    // The answer starts as in use, so a caller that ignores a result of 0 errs towards keeping the
    // device.
    if (inUse)
        *inUse = 1;
    if (!log || !device || !log->DataHeader() || !log->VisHeader())
        return 0;
    WordArray own, sampled, shown;
    device->CollectParameterIds(&own);
    log->DataHeader()->CollectParameterIds(&sampled);
    log->VisHeader()->CollectParameterIds(&shown);
    int used = 0;
    // A device counts as used when at least one of its parameter ids occurs in the sampled data or
    // in the visuals, so the search stops at the first match.
    for (std::uint16_t id : own)
        if (FindWord(sampled, id) >= 0 || FindWord(shown, id) >= 0)
        {
            used = 1;
            break;
        }
    if (inUse)
        *inUse = used;
    return 1;
}

// Builds a heading line for each listed device, followed by its parameter lines. Live devices list
// all their parameters, while other devices list those found in channelIds. Without a device
// header the list comes back empty.
DataSourceList BuildDataSourceList(const CFileStruct_FileHeader* log,
                                   const std::vector<std::uint16_t>& channelIds, int parameterId)
{
    DataSourceList list;
    CFileStruct_DeviceTemplateHeader* devices = Devices(log);
    if (!devices)
        return list;
    int deviceNumber = 0;
    const int count = static_cast<int>(devices->DeviceCount());
    for (int i = 0; i < count; ++i)
    {
        const CFileStruct_DeviceRecord* device = devices->GetDevice(i);
        if (!device || device->State() == -1)
            continue;
        const int type = device->TypeCode();
        const bool live = IsLiveDeviceType(type);
        const bool connected = device->State() == 1;
        if (live)
        {
            // Numbered before the unused-device check, so a hidden device still takes a number: if
            // the second of three live devices is skipped, the others show as 1 and 3.
            ++deviceNumber;
            int inUse = 1;
            const bool known = IsDeviceInUse(log, device, &inUse) != 0;
            // A live device is hidden only if it is known to be unused and is not connected. When
            // its use cannot be determined it stays listed.
            if (known && !inUse && !connected)
                continue;
        }
        list.sourceIsType3 = type == 3;
        list.sourceIsType11 = type == 11;
        const std::string deviceName =
            type == 3 ? std::string("Rq-8") : Utf16ToUtf8(device->ShortName());
        // The id -1 marks a heading, which keeps it apart from parameter lines, whose ids are 0 or
        // more.
        list.lines.push_back({text::Format("+ %s", deviceName), -1});

        for (int p = 0; p < static_cast<int>(device->ParameterCount()); ++p)
        {
            const CFileStruct_ParameterRecord* parameter = device->GetParameter(p);
            if (!parameter)
                continue;
            const std::uint16_t id = parameter->ParameterId();
            if (!live && std::find(channelIds.begin(), channelIds.end(), id) == channelIds.end())
                continue;
            std::string name = Utf16ToUtf8(parameter->ShortName());
            if (list.sourceIsType3)
                RetagModel(name, '8');
            else if (list.sourceIsType11)
                RetagModel(name, '9');
            std::string centred;
            CenterPadText(&name, centred, 12);
            std::string line;
            if (live)
                line =
                    text::Format(connected ? res::LoadString(23317) : res::LoadString(23316),
                                 deviceNumber, centred, static_cast<unsigned>(device->ComPort()));
            else
                line = text::Format("  %14s  %s   %s", centred,
                                    type == 10 ? res::LoadString(2598) : res::LoadString(2599),
                                    res::LoadString(2663));
            // Must run before the push, because the current size is the index the new line is
            // about to get. If an id occurs twice, the later line is selected.
            if (id == parameterId)
                list.selection = static_cast<int>(list.lines.size());
            list.lines.push_back({std::move(line), id});
        }
    }
    return list;
}

int EditorKind(int parameterKind, bool signalEditorFlag)
{
    int kind = parameterKind;
    // The signal-editor flag is applied before folding, so user input 2 is folded as an Afr kind.
    if (kind == ParameterKind::UserInput2 && signalEditorFlag)
        kind = ParameterKind::Afr;
    return FoldParameterKind(kind);
}

int ApplyType11UnitRule(bool sourceIsType11, int kind, int unitCode,
                        CFileStruct_RenderDetailRecord* record)
{
    // For a type-11 source the Afr kind knows two units here: Lambda stays, and any other code
    // becomes Afr. The record is changed too, so that it agrees with the returned code.
    if (sourceIsType11 && kind == ParameterKind::Afr && unitCode != UnitCode::Lambda)
    {
        unitCode = UnitCode::Afr;
        if (record)
            record->SetUnitCode(UnitCode::Afr);
    }
    return unitCode;
}

EditorSource ResolveEditorSource(const CFileStruct_FileHeader* log, int parameterId,
                                 int startParameterId, CFileStruct_RenderDetailRecord* edited,
                                 bool signalEditorFlag, bool sourceIsType11)
{
    EditorSource source;
    source.parameter = FindParameter(log, parameterId);
    if (source.parameter)
    {
        source.kind = source.parameter->Kind();
        // When the selected parameter is the one the editor started with, the record being edited
        // is used instead of the parameter's own, so its current values are the ones shown.
        source.record = parameterId == startParameterId ? edited : source.parameter->RenderDetail();
    }
    else
    {
        source.kind = ParameterKind::Afr;
        source.record = edited;
    }
    source.kind = EditorKind(source.kind, signalEditorFlag);
    source.unitCode = source.record ? source.record->UnitCode() : 0;
    // Needs the folded kind from above, since the unit rule applies to Afr alone. The record may
    // still be null here, in which case the unit code starts at 0.
    source.unitCode =
        ApplyType11UnitRule(sourceIsType11, source.kind, source.unitCode, source.record);
    return source;
}

int ReadInput2PresetNumber(const CFileStruct_FileHeader* log, int parameterId,
                           bool signalEditorFlag, const ConfigBlockReader& readConfigBlock)
{
    const CFileStruct_ParameterRecord* parameter = FindParameter(log, parameterId);
    if (!parameter || EditorKind(parameter->Kind(), signalEditorFlag) != ParameterKind::UserInput2)
        return -1;
    CFileStruct_DeviceRecord* device = nullptr;
    // Devices(log) cannot be null here, because FindParameter has already found a parameter
    // through it. The reader must succeed before the block is fetched below. An empty reader
    // counts as no preset.
    if (!Devices(log)->FindDeviceByParameterId(static_cast<std::uint16_t>(parameterId), &device) ||
        !device || !readConfigBlock || !readConfigBlock(device))
        return -1;
    std::array<std::uint8_t, 256> block{};
    device->GetConfigBlock(block.data());
    // The byte holds a preset code 4 to 22, or 255 for none; anything else is no preset either.
    const int code = block[kInput2PresetByte];
    // A byte of 10 gives preset number 6.
    return code >= 4 && code <= 22 ? code - 4 : -1;
}

std::string ConversionSummary(const ConversionCopy& copy)
{
    // Gives no text for a conversion that has no slope to describe: an output span under 0.1, or
    // equal input ends.
    if (std::fabs(copy.outputMax - copy.outputMin) < 0.1f || copy.inputMax == copy.inputMin)
        return {};
    return text::Format(res::LoadString(2793), Fixed2(copy.inputMin), Fixed2(copy.inputMax),
                        Fixed2(copy.outputMin), Fixed2(copy.outputMax));
}

float ReadEditNumber(std::string_view text)
{
    const float value = static_cast<float>(TextToDouble(text));
    // Infinity and NaN become 0, so they cannot reach a record through an edit field.
    return std::isfinite(value) ? value : 0.0f;
}

std::string FormatRangeValue(float value, int decimalsNegative, int decimalsPositive)
{
    std::string out;
    FormatFloat(value < 0.0f ? decimalsNegative : decimalsPositive, out, value);
    return out;
}

std::string MultiplierText(const CFileStruct_RenderDetailRecord& record, int kind)
{
    const float factor = record.ScaleFactor();
    // For rpm the stored factor is shown as a cylinder count, so the text is not the factor
    // itself.
    if (kind == ParameterKind::Rpm)
        return Fixed2(CylindersForRpmScaleFactor(factor));
    return Fixed2(std::isfinite(factor) ? factor : 0.0f);
}

std::string ResetMultiplierText(int kind)
{
    return Fixed2(kind == ParameterKind::Rpm ? 4.0f : 1.0f);
}

// These are list positions, not sample counts. Position 10 is stored as a count of 11, position 3
// as 4, and position 0 as no smoothing.
int ResetSmoothingPosition(int kind)
{
    if (kind == ParameterKind::Rpm)
        return 10;
    if (kind == ParameterKind::Afr)
        return 3;
    return 0;
}

int LoadEditorControls(CFileStruct_RenderDetailRecord* record, EditorContext& context,
                       ConversionCopy& copy, EditorControlValues& out)
{
    // The context is corrected first because the kind and unit code decide nearly everything
    // below. These changes reach the caller even when the record is null and the result is 0.
    if (context.kind == ParameterKind::UserInput2 && context.signalEditorFlag)
        context.kind = ParameterKind::Afr;
    const int kind = context.kind;
    context.unitCode = ApplyType11UnitRule(context.sourceIsType11, kind, context.unitCode, record);
    if (!record)
        return 0;
    const int unitCode = context.unitCode;
    const int selection = context.rangeSelection;

    out = EditorControlValues{};
    out.name = Utf16ToUtf8(record->ShortName());
    if (context.signalEditorFlag && out.name == "Rq-7 AFR")
        out.name = "Rq-9 User2";

    // A count beyond the list shows its longest smoothing rather than none.
    const std::int32_t smoothing = record->SmoothingCount();
    // Position 0 means no smoothing and a count of n sits at position n - 1, so counts 0 and 1
    // both give 0 and a count of 5 gives 4.
    out.smoothingPosition = smoothing >= 2 ? std::min(smoothing - 1, kSmoothingEntries - 1) : 0;
    out.smoothingChecked = out.smoothingPosition != 0;

    const std::int32_t flags = record->ConversionFlags();
    out.custom = (flags & kFlagReMap) != 0;
    out.multiply = !(flags & kFlagReMap) || (flags & kFlagScale);
    // The choice between multiplier and custom conversion is open only for a user kind at position
    // 0. Elsewhere the list entry or the kind fixes the conversion, so the buttons are disabled
    // and show multiply.
    if (IsUserKind(kind) && selection == 0)
    {
        out.radiosEnabled = true;
        if (out.custom && record->ReMap())
        {
            ReadReMap(*record->ReMap(), copy);
            out.conversionTextShown = true;
        }
    }
    else
    {
        out.radiosEnabled = false;
        out.multiply = true;
        out.custom = false;
    }

    // The multiplier text is left unset only while the custom conversion is the active choice.
    out.multiplierSet = !(out.radiosEnabled && !out.multiply);
    if (out.multiplierSet)
        out.multiplierText = MultiplierText(*record, kind);

    out.throttleEnabled = kind == ParameterKind::Tps;
    out.throttleChecked = kind == ParameterKind::Tps && (flags & kFlagAutoSpan);

    // With the same source the record's own texts and numbers are shown. After a change of source,
    // defaults are derived from the new unit, variant and list entry.
    if (context.sameSource)
    {
        out.unitText = Utf16ToUtf8(record->UnitName());
        if (kind == ParameterKind::Afr && unitCode != UnitCode::Lambda)
            out.unitText = "AFR";
    }
    else
    {
        FormatUnitLabel(out.unitText, unitCode);
    }

    if (context.sameSource && record->Range())
    {
        out.displayMin = record->Range()->Min();
        out.displayMax = record->Range()->Max();
    }
    else
    {
        GetDefaultRange(out.displayMax, context.variant, unitCode, out.displayMin);
        // User inputs refine the general default by list position. Position 0 has no table entry,
        // so it keeps what GetDefaultRange gave.
        if (kind == ParameterKind::UserInput1 || kind == ParameterKind::UserInput2)
        {
            // The ethanol entry also writes 0 to 100 into the record itself during loading, not
            // just into the displayed values.
            if (selection == kEthanolEntry && record->Range())
            {
                record->Range()->SetMin(0.0f);
                record->Range()->SetMax(100.0f);
            }
            DefaultRangeForEntry(selection, out.displayMin, out.displayMax);
        }
    }
    // Comes after the range handling because a custom conversion overrides it: the display limits
    // are the conversion's two output ends.
    if (IsUserKind(kind) && selection == 0 && context.sameSource && out.custom)
    {
        out.displayMin = copy.outputMin;
        out.displayMax = copy.outputMax;
    }
    out.rangeEditsDisabled = kind == ParameterKind::Boost;

    int negative = 2;
    int positive = 2;
    if (context.sameSource)
    {
        negative = record->DecimalsNegative();
        positive = record->DecimalsPositive();
    }
    else if (context.rangeCode >= 1)
    {
        DefaultDecimalsForRangeCode(context.rangeCode, negative, positive);
    }
    // The results serve as list positions, so a stored value outside the list is pulled to its
    // nearest end.
    out.decimalsNegative = std::clamp(negative, 0, kDecimalsEntries - 1);
    out.decimalsPositive = std::clamp(positive, 0, kDecimalsEntries - 1);

    // The corrected width is written back, so the record and the selected line agree. Widths start
    // at 1 and positions at 0, hence the - 1 below.
    const int width = std::clamp<int>(record->PenWidth(0), 1, kLineWidthEntries);
    record->SetPenWidth(0, static_cast<std::int8_t>(width));
    out.lineWidthPosition = width - 1;
    out.colour = record->Colors(0);
    return 1;
}

float EditorMultiplier(int kind, bool multiplyChecked, std::string_view multiplierText)
{
    if (IsUserKind(kind) && multiplyChecked)
        return ReadEditNumber(multiplierText);
    return 1.0f;
}

std::int32_t EditorConversionFlags(const EditorInputs& in)
{
    const int kind = in.kind;
    const int s = in.rangeSelection;
    // The base is automatic span for a checked throttle and plain scaling otherwise. Later steps
    // replace this value for user kinds, then add a unit option.
    std::int32_t flags =
        kind == ParameterKind::Tps && in.throttleChecked ? kFlagAutoSpan : kFlagScale;
    const bool custom = in.customEnabled && in.customChecked;
    if (IsUserKind(kind))
    {
        if (custom)
            flags = kFlagReMap;
        if (kind == ParameterKind::UserInput1)
        {
            // Runs after the custom test, so a sensor or preset entry wins over it. Position 2 in
            // psi gives 0x202, and position 4 gives 0x2 with no unit option.
            if (IsSensorEntry(s))
                flags = kFlagSensorCurve;
            else if (IsReMapPresetEntry(s))
                flags = (s == 4 || s == 7)
                            ? kFlagReMap
                            : kFlagReMap |
                                  (in.unitCode == UnitCode::Psi ? kOptionPsi : kOptionOtherUnit);
        }
    }
    // One unit option at most is added. Lambda on a scaled Afr signal gives 0x1004, and boost in
    // psi at position 3 gives 0x24. Celsius adds nothing for Egt.
    if (kind != ParameterKind::UserInput1 && kind != ParameterKind::UserInput2)
    {
        const int u = in.unitCode;
        if (u == UnitCode::Lambda)
            flags |= kOptionLambda;
        else if (u == UnitCode::Celsius && kind != ParameterKind::Egt)
            flags |= kOptionCelsius;
        else if (u == UnitCode::Fahrenheit)
            flags |= kOptionFahrenheit;
        else if (u >= UnitCode::Psi && u <= UnitCode::MmHg && kind == ParameterKind::Boost &&
                 s >= 3 && s <= 5)
            flags |= kOptionVacuum;
    }
    return flags;
}

int ApplyEditorInputs(CFileStruct_RenderDetailRecord* record, const EditorInputs& in,
                      EditorOutputs& out)
{
    // Checked before the first write, so a result of 0 leaves the record untouched. It also
    // guarantees the ReMap that user kinds dereference further down.
    if (!record || (IsUserKind(in.kind) && !record->ReMap()))
        return 0;
    const int s = in.rangeSelection;

    record->SetShortName(Utf8ToUtf16(in.name));
    record->SetUnitName(Utf8ToUtf16(in.unitText));
    // The inverse of loading: position 4 becomes a count of 5. An unchecked box or position 0
    // stores 0.
    record->SetSmoothingCount(
        in.smoothingChecked && in.smoothingPosition > 0 ? in.smoothingPosition + 1 : 0);
    if (CFileStruct_RangeRecord* range = record->Range())
    {
        range->SetMin(in.displayMin);
        range->SetMax(in.displayMax);
    }
    record->SetDecimalsNegative(static_cast<std::int8_t>(std::max(in.decimalsNegative, 0)));
    record->SetDecimalsPositive(static_cast<std::int8_t>(std::max(in.decimalsPositive, 0)));
    // A negative position means no line is selected and stores width 2. Otherwise position 0
    // stores width 1.
    record->SetPenWidth(
        0, static_cast<std::int8_t>(in.lineWidthPosition < 0 ? 2 : in.lineWidthPosition + 1));
    record->SetColors(0, in.colour);
    record->SetUnitCode(in.unitCode);

    out.sensorCode = in.kind == ParameterKind::UserInput1 ? PresetCodeForRangeEntry(s) : -1;
    if (IsSensorEntry(s))
    {
        record->SetCurveNumber(static_cast<std::int8_t>(out.sensorCode));
    }
    else
    {
        // Without a sensor entry the curve number is cleared, and the reported sensor code goes
        // back to -1 even for user input 1.
        record->SetCurveNumber(0);
        out.sensorCode = -1;
    }
    out.input2Preset = in.kind == ParameterKind::UserInput2 ? PresetCodeForRangeEntry(s) : -1;
    // The rpm factor stays as stored, because the editor shows it as a cylinder count rather than
    // as a plain multiplier.
    if (in.kind != ParameterKind::Rpm)
        record->SetScaleFactor(in.multiplier);

    const bool custom = in.customEnabled && in.customChecked;
    if (IsUserKind(in.kind))
    {
        CFileStruct_ReMapRecord& remap = *record->ReMap();
        if (custom)
        {
            remap.SetInputMin(in.conversion.inputMin);
            remap.SetOutputMin(in.conversion.outputMin);
            remap.SetInputMax(in.conversion.inputMax);
            remap.SetOutputMax(in.conversion.outputMax);
        }
        // Follows the custom values so that a preset entry has the last word on the ReMap.
        // Position 7 writes preset 5.
        if (in.kind == ParameterKind::UserInput1 && IsReMapPresetEntry(s))
            WriteReMapPreset(remap, s - 2);
        // A custom conversion replaces the code derived from the list position.
        if (in.kind == ParameterKind::UserInput2 && custom)
            out.input2Preset = 4;
    }
    // The flags are built from the inputs alone, so bits the record held before are not carried
    // over.
    record->SetConversionFlags(EditorConversionFlags(in));
    return 1;
}

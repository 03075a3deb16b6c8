/*
 * Checks the logic behind the visuals editor without a window: control values are applied to a
 * render-detail record, loaded back from one, turned into texts, and matched to the signals of a
 * log's devices. Plain structs stand in for the controls, EditorInputs on the way into the record
 * and EditorControlValues on the way out. Loading is not read-only: it can correct the record and
 * the caller's context, which several tests check. The device tests need a CLogFileHolder whose
 * header has been created before any device is added.
 */
#include "display/VisualsEditorLogic.h"

#include "common/Utf.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace
{

// Lays the preset over the fixed part of a new record, so any byte the preset leaves alone has the
// value it has in the equally new record under test.
std::array<std::uint8_t, kReMapFixedSize> PresetBytes(int preset)
{
    CFileStruct_ReMapRecord fresh;
    std::array<std::uint8_t, kReMapFixedSize> bytes{};
    fresh.CopyFixedPartTo(bytes.data(), bytes.size());
    GetReMapPreset(preset, bytes);
    return bytes;
}

// Takes a snapshot of the whole fixed part, so that a comparison also catches a change in a field
// no test names.
std::array<std::uint8_t, kReMapFixedSize> Bytes(const CFileStruct_ReMapRecord& remap)
{
    std::array<std::uint8_t, kReMapFixedSize> bytes{};
    remap.CopyFixedPartTo(bytes.data(), bytes.size());
    return bytes;
}

// Needs a holder with a header. The pointer returned is read back from the end of the header's
// device list, so callers work on the device the log holds.
CFileStruct_DeviceRecord* AddDevice(CLogFileHolder& holder, int type, int state, int comPort)
{
    CFileStruct_DeviceRecord* device = holder.CreateDeviceRecord(type);
    device->SetState(state);
    device->SetComPort(comPort);
    holder.Header()->DeviceTemplateHeader()->AddDevice(device);
    const auto* devices = holder.Header()->DeviceTemplateHeader();
    return devices->GetDevice(static_cast<int>(devices->DeviceCount()) - 1);
}

// The result of the search is not checked: id stays 0 if the search writes nothing, so a device
// without this kind gives 0.
std::uint16_t IdOfKind(const CFileStruct_DeviceRecord* device, int kind)
{
    std::uint16_t id = 0;
    int index = -1;
    device->FindParameterByKind(&id, kind, &index);
    return id;
}

} // namespace

TEST(VisualsEditorLogic, ConversionFlagsAndSensorCodesOnApply)
{
    struct Case
    {
        const char* name;
        int kind;
        int unitCode;
        int selection;
        bool custom;
        bool throttle;
        std::int32_t flags;
        int curveNumber; // as stored, signed byte
        int sensorCode;
        int input2Preset;
        int remapPreset; // -1: the ReMap is left as it was
    };
    // Where a sensor preset goes into the ReMap, its number is the range selection less 2:
    // selection 5 gives preset 3, selection 14 gives 12. Flag 0x2 marks the rows with a preset or
    // custom conversion and 0x4 most of the others; further bits come on top, as in 0xC for EGT in
    // Fahrenheit against 0x4 in Celsius. Stretched TPS has 0x1 in place of 0x4.
    const Case cases[] = {
        {"temperature sensor", 7, 3, 10, false, false, 0x800000, 14, 14, -1, -1},
        {"50 psi sensor", 7, 6, 2, false, false, 0x202, 0, -1, -1, 0},
        {"3.5 bar sensor", 7, 7, 5, false, false, 0x402, 0, -1, -1, 3},
        {"150 psi sensor", 7, 6, 4, false, false, 0x2, 0, -1, -1, 2},
        {"wideband output", 7, 1, 14, false, false, 0x402, 0, -1, -1, 12},
        {"voltage", 7, 10, 1, false, false, 0x4, 0, -1, -1, -1},
        {"ethanol", 7, 13, 17, false, false, 0x4, 0, -1, -1, -1},
        {"user input 2 sensor preset", 8, 6, 4, false, false, 0x4, 0, -1, 9, -1},
        {"user input 2 custom", 8, 10, 0, true, false, 0x2, 0, -1, 4, -1},
        {"user input 2 temperature", 8, 3, 8, false, false, 0x4, -1, -1, 12, -1},
        {"boost bar vacuum", 4, 7, 4, false, false, 0x24, 0, -1, -1, -1},
        {"boost psi", 4, 6, 0, false, false, 0x4, 0, -1, -1, -1},
        {"lambda", 2, 2, 1, false, false, 0x1004, 0, -1, -1, -1},
        {"EGT Celsius", 5, 3, 1, false, false, 0x4, 0, -1, -1, -1},
        {"EGT Fahrenheit", 5, 4, 0, false, false, 0xC, 0, -1, -1, -1},
        {"TPS stretched", 6, 11, 0, false, true, 0x1, 0, -1, -1, -1},
        {"throttle box ignored elsewhere", 2, 1, 0, false, true, 0x4, 0, -1, -1, -1},
        {"imported Celsius", 9, 3, 13, false, false, 0x14, -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFileStruct_RenderDetailRecord record;
        // No row expects 33, so a curve number that was not written fails in every row.
        record.SetCurveNumber(33);
        // Taken before the apply, so rows without a preset can prove that the ReMap was not
        // touched.
        const auto before = Bytes(*record.ReMap());
        EditorInputs in;
        in.kind = c.kind;
        in.unitCode = c.unitCode;
        in.rangeSelection = c.selection;
        // Both custom fields follow one column here; checked but disabled has its own test below.
        in.customEnabled = c.custom;
        in.customChecked = c.custom;
        in.throttleChecked = c.throttle;
        EditorOutputs out;
        ASSERT_EQ(ApplyEditorInputs(&record, in, out), 1);
        EXPECT_EQ(record.ConversionFlags(), c.flags);
        EXPECT_EQ(record.CurveNumber(), c.curveNumber);
        EXPECT_EQ(out.sensorCode, c.sensorCode);
        EXPECT_EQ(out.input2Preset, c.input2Preset);
        EXPECT_EQ(record.UnitCode(), c.unitCode);
        if (c.remapPreset >= 0)
        {
            EXPECT_EQ(Bytes(*record.ReMap()), PresetBytes(c.remapPreset));
        }
        else if (!c.custom)
        {
            // Custom rows are compared with neither, because they write the conversion from the
            // inputs into the ReMap.
            EXPECT_EQ(Bytes(*record.ReMap()), before);
        }
    }
}

TEST(VisualsEditorLogic, ApplyWritesTheControlValues)
{
    struct Case
    {
        bool smoothingChecked;
        int smoothingPosition;
        int smoothingCount;
        int lineWidthPosition;
        int penWidth;
        int kind;
        float multiplier;
        float scaleFactor;
    };
    // The smoothing count is the position plus 1, so 3 gives 4 and 10 gives 11, but position 0 or
    // an unchecked box gives 0. Line width position 0 gives pen width 1 and position 1 gives 2;
    // with nothing selected, -1, the width is 2 as well.
    const Case cases[] = {
        {true, 0, 0, 0, 1, 7, 2.5f, 2.5f},
        {true, 3, 4, 1, 2, 2, 1.0f, 1.0f},
        {false, 3, 0, -1, 2, 5, 1.0f, 1.0f},
        {true, 10, 11, 1, 2, 3, 1.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        CFileStruct_RenderDetailRecord record;
        // Differs from every multiplier in the table, so the kind 3 row can show that the factor
        // was kept.
        record.SetScaleFactor(0.25f);
        EditorInputs in;
        in.name = "Ladedruck vorn";
        in.unitText = "bar";
        in.smoothingChecked = c.smoothingChecked;
        in.smoothingPosition = c.smoothingPosition;
        in.displayMin = -1.0f;
        in.displayMax = 2.5f;
        in.decimalsNegative = 1;
        // A negative number of decimals is stored as 0.
        in.decimalsPositive = -1;
        in.lineWidthPosition = c.lineWidthPosition;
        in.colour = 0x00336699;
        in.kind = c.kind;
        in.unitCode = 7;
        in.multiplier = c.multiplier;
        EditorOutputs out;
        ASSERT_EQ(ApplyEditorInputs(&record, in, out), 1);
        EXPECT_EQ(Utf16ToUtf8(record.ShortName()), "Ladedruck vorn");
        EXPECT_EQ(Utf16ToUtf8(record.UnitName()), "bar");
        EXPECT_EQ(record.SmoothingCount(), c.smoothingCount);
        EXPECT_EQ(record.Range()->Min(), -1.0f);
        EXPECT_EQ(record.Range()->Max(), 2.5f);
        EXPECT_EQ(record.DecimalsNegative(), 1);
        EXPECT_EQ(record.DecimalsPositive(), 0);
        EXPECT_EQ(record.PenWidth(0), c.penWidth);
        EXPECT_EQ(record.Colors(0), 0x00336699u);
        // The RPM scale factor is the caller's; every other kind takes the multiplier.
        EXPECT_EQ(record.ScaleFactor(), c.scaleFactor);
    }
    EditorOutputs out;
    EXPECT_EQ(ApplyEditorInputs(nullptr, EditorInputs{}, out), 0);
}

TEST(VisualsEditorLogic, CustomConversionIsWrittenIntoTheReMap)
{
    CFileStruct_RenderDetailRecord record;
    EditorInputs in;
    in.kind = 7;
    in.unitCode = 10;
    in.rangeSelection = 0;
    in.customEnabled = true;
    in.customChecked = true;
    // The order is input minimum, output minimum, input maximum, output maximum: 0.5 maps to -1.0
    // and 4.5 to 2.5.
    in.conversion = {0.5f, -1.0f, 4.5f, 2.5f};
    EditorOutputs out;
    ASSERT_EQ(ApplyEditorInputs(&record, in, out), 1);
    EXPECT_EQ(record.ConversionFlags(), 0x2);
    EXPECT_EQ(record.ReMap()->InputMin(), 0.5f);
    EXPECT_EQ(record.ReMap()->OutputMin(), -1.0f);
    EXPECT_EQ(record.ReMap()->InputMax(), 4.5f);
    EXPECT_EQ(record.ReMap()->OutputMax(), 2.5f);
    // Checked but disabled is no custom conversion.
    in.customEnabled = false;
    // The same record is used again, so a 9.0 in its ReMap would betray a write. The flag goes
    // from 0x2 back to 0x4 while the old conversion values stay in place.
    in.conversion = {9.0f, 9.0f, 9.0f, 9.0f};
    ASSERT_EQ(ApplyEditorInputs(&record, in, out), 1);
    EXPECT_EQ(record.ConversionFlags(), 0x4);
    EXPECT_EQ(record.ReMap()->InputMin(), 0.5f);
}

TEST(VisualsEditorLogic, MultiplierAndNumbersFromText)
{
    struct Case
    {
        int kind;
        bool multiply;
        const char* text;
        float expected;
    };
    // The text counts for kinds 0, 7, 8 and 9 with the box checked; kinds 2 and 6, or an unchecked
    // box, give 1. Text that is no number, not finite or too large for a float, such as 1e39,
    // gives 0, and trailing characters are ignored, so "1.5x" is 1.5.
    const Case cases[] = {
        {7, true, "2.5", 2.5f},  {7, true, "0", 0.0f},   {7, true, "abc", 0.0f},
        {7, true, "nan", 0.0f},  {0, true, "inf", 0.0f}, {9, true, "1e39", 0.0f},
        {7, false, "3", 1.0f},   {2, true, "3", 1.0f},   {6, true, "0", 1.0f},
        {8, true, "1.5x", 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditorMultiplier(c.kind, c.multiply, c.text), c.expected) << c.text;
    EXPECT_EQ(ReadEditNumber("-1.234"), -1.234f);
    EXPECT_EQ(ReadEditNumber("-inf"), 0.0f);
}

TEST(VisualsEditorLogic, RangeValuesAndSummaryTexts)
{
    // The second argument is the number of decimals for negative values, the third for the rest.
    // Zero belongs to the rest: with 1 and 0 it prints as "0", not "0.0".
    EXPECT_EQ(FormatRangeValue(-1.234f, 1, 2), "-1.2");
    EXPECT_EQ(FormatRangeValue(2.5f, 1, 2), "2.50");
    EXPECT_EQ(FormatRangeValue(0.0f, 1, 0), "0");

    // The expected text is built from the string resource, so rewording it does not break the
    // test. Each pass fills the first "%s" still left, which fixes the order as both inputs, then
    // both outputs, unlike the field order of the struct.
    std::string expected(res::LoadString(2793));
    for (const char* v : {"0.50", "4.50", "-1.00", "2.50"})
        expected.replace(expected.find("%s"), 2, v);
    EXPECT_EQ(ConversionSummary({0.5f, -1.0f, 4.5f, 2.5f}), expected);
    // No summary is given when the outputs are only 0.05 apart, nor, in the next check, when both
    // inputs are equal.
    EXPECT_EQ(ConversionSummary({0.5f, 1.0f, 4.5f, 1.05f}), "");
    EXPECT_EQ(ConversionSummary({2.0f, 0.0f, 2.0f, 10.0f}), "");

    CFileStruct_RenderDetailRecord record;
    record.SetScaleFactor(0.5f);
    // The same factor reads differently by kind: 0.5 shows as 4.00 for kind 3 and unchanged for
    // kind 7.
    EXPECT_EQ(MultiplierText(record, 3), "4.00");
    EXPECT_EQ(MultiplierText(record, 7), "0.50");
    record.SetScaleFactor(0.0f);
    EXPECT_EQ(MultiplierText(record, 3), "0.00"); // no cylinders for a zero factor
    EXPECT_EQ(ResetMultiplierText(3), "4.00");
    EXPECT_EQ(ResetMultiplierText(7), "1.00");
    EXPECT_EQ(ResetSmoothingPosition(3), 10);
    EXPECT_EQ(ResetSmoothingPosition(2), 3);
    EXPECT_EQ(ResetSmoothingPosition(4), 0);
}

TEST(VisualsEditorLogic, RangeVariantFromTheRangeMaximum)
{
    struct Case
    {
        int kind;
        int unitCode;
        float maximum;
        int variant;
    };
    // Pairs of rows close in on each switch: for kind 3, 19999 is still variant 1 and 20000 is 2.
    // For kind 4 the steps depend on the unit, so 5.1 is already variant 2 in unit 7 while 40.1 is
    // still 0 in unit 6. The other kinds tried stay at 0 however large the maximum.
    const Case cases[] = {
        {3, 5, 8000.0f, 0},  {3, 5, 12000.0f, 1}, {3, 5, 19999.0f, 1}, {3, 5, 20000.0f, 2},
        {4, 6, 40.1f, 0},    {4, 6, 40.2f, 1},    {4, 6, 65.5f, 1},    {4, 6, 66.0f, 2},
        {4, 7, 2.5f, 0},     {4, 7, 2.6f, 1},     {4, 7, 5.0f, 1},     {4, 7, 5.1f, 2},
        {2, 1, 30000.0f, 0}, {7, 6, 100.0f, 0},
    };
    for (const Case& c : cases)
    {
        CFileStruct_RenderDetailRecord record;
        record.Range()->SetMax(c.maximum);
        EXPECT_EQ(GetRangeVariant(&record, c.kind, c.unitCode), c.variant)
            << c.kind << " " << c.maximum;
    }
    EXPECT_EQ(GetRangeVariant(nullptr, 3, 5), 0);
}

TEST(VisualsEditorLogic, LoadedControlValues)
{
    CFileStruct_RenderDetailRecord record;
    FillRenderDetailDefaults(4, 1, &record);
    // These values are deliberately out of range, to show how loading limits them: 5 becomes pen
    // width 2, a smoothing count of 40 the last entry, 7 decimals become 2 and -3 become 0.
    record.SetPenWidth(0, 5);
    record.SetSmoothingCount(40);
    record.SetDecimalsNegative(7);
    record.SetDecimalsPositive(-3);
    record.Range()->SetMin(-0.7f);
    record.Range()->SetMax(2.5f);

    EditorContext context;
    context.kind = 4;
    context.unitCode = 7;
    context.rangeSelection = 3;
    context.rangeCode = 10;
    context.sameSource = true;
    ConversionCopy copy;
    // One result object serves all the loads below, so each load has to overwrite what the one
    // before it left.
    EditorControlValues out;
    ASSERT_EQ(LoadEditorControls(&record, context, copy, out), 1);
    EXPECT_EQ(record.PenWidth(0), 2); // clamped and written back
    EXPECT_EQ(out.lineWidthPosition, 1);
    EXPECT_EQ(out.smoothingPosition, kSmoothingEntries - 1);
    EXPECT_TRUE(out.smoothingChecked);
    EXPECT_EQ(out.decimalsNegative, 2);
    EXPECT_EQ(out.decimalsPositive, 0);
    EXPECT_EQ(out.displayMin, -0.7f);
    EXPECT_EQ(out.displayMax, 2.5f);
    EXPECT_TRUE(out.rangeEditsDisabled);
    EXPECT_FALSE(out.radiosEnabled);
    EXPECT_TRUE(out.multiply);

    // Another entry: defaults of the range code instead of the record's values.
    context.sameSource = false;
    context.rangeCode = 24;
    ASSERT_EQ(LoadEditorControls(&record, context, copy, out), 1);
    // The record's own decimals would again give 2 and 0; the reverse, 0 and 2, proves that they
    // come from the range code.
    EXPECT_EQ(out.decimalsNegative, 0);
    EXPECT_EQ(out.decimalsPositive, 2);
    std::string label;
    FormatUnitLabel(label, 7);
    EXPECT_EQ(out.unitText, label);

    // The ethanol entry of a user input writes its range into the record.
    CFileStruct_RenderDetailRecord user;
    FillRenderDetailDefaults(7, 1, &user);
    EditorContext userContext;
    userContext.kind = 7;
    userContext.unitCode = 13;
    userContext.rangeSelection = 17;
    userContext.rangeCode = 25;
    ASSERT_EQ(LoadEditorControls(&user, userContext, copy, out), 1);
    // Read from the record and not from the controls: merely loading this entry has changed the
    // stored range.
    EXPECT_EQ(user.Range()->Min(), 0.0f);
    EXPECT_EQ(user.Range()->Max(), 100.0f);
    EXPECT_EQ(out.displayMax, 100.0f);

    // A custom conversion at the own-range entry shows the conversion's outputs.
    user.SetConversionFlags(2);
    // The outputs, -1.0 to 2.5, differ from the 0 to 100 left in the record's range, so the
    // display limits checked below reveal which of the two was used.
    user.ReMap()->SetInputMin(0.5f);
    user.ReMap()->SetInputMax(4.5f);
    user.ReMap()->SetOutputMin(-1.0f);
    user.ReMap()->SetOutputMax(2.5f);
    userContext.rangeSelection = 0;
    userContext.sameSource = true;
    ASSERT_EQ(LoadEditorControls(&user, userContext, copy, out), 1);
    EXPECT_TRUE(out.radiosEnabled);
    EXPECT_TRUE(out.custom);
    // The first load set this to true, so false shows that it is written each time. Custom and
    // multiply exclude each other here.
    EXPECT_FALSE(out.multiply);
    EXPECT_FALSE(out.multiplierSet);
    EXPECT_TRUE(out.conversionTextShown);
    EXPECT_EQ(copy.inputMax, 4.5f);
    EXPECT_EQ(out.displayMin, -1.0f);
    EXPECT_EQ(out.displayMax, 2.5f);

    // Type-11 sources show AFR; a second-sensor line shows its own name.
    CFileStruct_RenderDetailRecord afr;
    FillRenderDetailDefaults(2, 1, &afr);
    afr.SetShortName(u"Rq-7 AFR");
    afr.SetUnitCode(0);
    EditorContext afrContext;
    afrContext.kind = 8;
    afrContext.unitCode = 0;
    afrContext.signalEditorFlag = true;
    afrContext.sourceIsType11 = true;
    ASSERT_EQ(LoadEditorControls(&afr, afrContext, copy, out), 1);
    // The context is changed by the call, from kind 8 and unit 0 to kind 2 and unit 1, and the
    // record's unit code follows. A caller must use the context as it stands after the load.
    EXPECT_EQ(afrContext.kind, 2);
    EXPECT_EQ(afrContext.unitCode, 1);
    EXPECT_EQ(afr.UnitCode(), 1);
    EXPECT_EQ(out.name, "Rq-9 User2");

    EXPECT_EQ(LoadEditorControls(nullptr, context, copy, out), 0);
}

TEST(VisualsEditorLogic, DataSourceListOfTheLogsDevices)
{
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    CFileStruct_DeviceRecord* rq8 = AddDevice(holder, 3, 1, 4);
    // The list is expected to show this name as "rq-8 AFR", to match the device, although the
    // parameter stores "rq-7 AFR".
    rq8->GetParameter(0)->SetShortName(u"rq-7 AFR");
    // State -1 keeps a device out of the list altogether; it does not use up a device number
    // either, as the switched-off one added after it becomes device 2.
    CFileStruct_DeviceRecord* hidden = AddDevice(holder, 2, -1, 5);
    CFileStruct_DeviceRecord* off = AddDevice(holder, 2, 0, 6);
    CFileStruct_DeviceRecord* imported = holder.CreateImportDeviceRecord();
    imported->SetState(0);
    CFileStruct_ParameterRecord* a = CreateParameterRecord(200, 20, 1);
    CFileStruct_ParameterRecord* b = CreateParameterRecord(201, 21, 1);
    a->SetShortName(u"Öltemp");
    imported->AddParameter(a);
    imported->AddParameter(b);
    holder.Header()->DeviceTemplateHeader()->AddDevice(imported);
    (void)hidden;

    const std::uint16_t afrId = IdOfKind(rq8, 2);
    // The ids in the second argument choose which imported signals are listed. Their order does
    // not matter, since 200 still comes before 201, and the unknown 9999 adds no line.
    const DataSourceList list = BuildDataSourceList(holder.Header(), {201, 9999, 200}, afrId);
    // The first device, the switched-off one (nothing recorded or shown), the imported one.
    ASSERT_EQ(list.lines.size(), 1u + 7u + 1u + 2u);
    EXPECT_EQ(list.lines[0].text, "+ Rq-8");
    // Headings carry -1 in place of a parameter id, so choosing one selects no signal.
    EXPECT_EQ(list.lines[0].itemData, -1);
    EXPECT_EQ(list.lines[1].text, "  Gerät  1 :     rq-8 AFR    COM4   (Verbunden)");
    EXPECT_EQ(list.lines[1].itemData, afrId);
    EXPECT_EQ(list.selection, 1);
    EXPECT_EQ(list.lines[8].itemData, -1);
    EXPECT_EQ(list.lines[8].text, "+ " + Utf16ToUtf8(imported->ShortName()));
    EXPECT_EQ(list.lines[9].itemData, 200);
    EXPECT_EQ(list.lines[9].text, "       Öltemp     Trakbox XL    (Offline)");
    EXPECT_EQ(list.lines[10].itemData, 201);
    EXPECT_FALSE(list.sourceIsType3);
    EXPECT_FALSE(list.sourceIsType11);

    // Once a screen shows one of its signals the switched-off device is listed, as device 2.
    CFileStruct_ScreenRecord* screen = CreateScreenRecord();
    // The screen is fetched from the header again for the next call, after it has been added.
    holder.Header()->VisHeader()->AddScreen(screen);
    holder.AddDeviceControlsToScreen(off, holder.Header()->VisHeader()->GetScreen(0), 1, 0);
    const DataSourceList shown = BuildDataSourceList(holder.Header(), {}, 9999);
    // The current id, 9999, belongs to no line, so nothing is selected.
    EXPECT_EQ(shown.selection, -1);
    // The switched-off device now brings a heading and 7 signals. The imported device keeps its
    // heading alone, because no imported ids were passed this time.
    ASSERT_EQ(shown.lines.size(), 1u + 7u + 1u + 7u + 1u);
    // The length is in bytes: the "ä" takes two in UTF-8, so these 12 characters need 13.
    EXPECT_EQ(shown.lines[9].text.substr(0, 13), "  Gerät  2 :");
    EXPECT_NE(shown.lines[9].text.find("COM6   (Aus)"), std::string::npos);
    EXPECT_TRUE(BuildDataSourceList(nullptr, {}, 0).lines.empty());
}

TEST(VisualsEditorLogic, SourceAndInput2PresetOfAParameter)
{
    CLogFileHolder holder;
    ASSERT_EQ(holder.CreateHeader(), 1);
    CFileStruct_DeviceRecord* device = AddDevice(holder, 4, 1, 3);
    const std::uint16_t user2 = IdOfKind(device, 8);
    const std::uint16_t egt = IdOfKind(device, 5);
    CFileStruct_RenderDetailRecord edited;
    edited.SetUnitCode(6);

    // When the chosen id is the one being edited, the record in the editor is used and not the one
    // stored with the parameter, so changes not yet saved count.
    EditorSource s = ResolveEditorSource(holder.Header(), user2, user2, &edited, false, false);
    EXPECT_EQ(s.record, &edited);
    EXPECT_EQ(s.kind, 8);
    EXPECT_EQ(s.unitCode, 6);
    s = ResolveEditorSource(holder.Header(), user2, user2, &edited, true, false);
    EXPECT_EQ(s.kind, 2);
    s = ResolveEditorSource(holder.Header(), egt, user2, &edited, false, false);
    // Any other known id brings its parameter's own record.
    EXPECT_EQ(s.record, device->GetParameter(3)->RenderDetail());
    EXPECT_EQ(s.kind, 5);
    s = ResolveEditorSource(holder.Header(), 7777, user2, &edited, false, true);
    // An unknown id has no parameter and falls back to the edited record, whose unit code the call
    // then changes from 6 to 1.
    EXPECT_EQ(s.parameter, nullptr);
    EXPECT_EQ(s.record, &edited);
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.unitCode, 1); // the type-11 rule
    EXPECT_EQ(edited.UnitCode(), 1);

    struct Case
    {
        int byte124;
        int reads;
        int preset;
    };
    // The preset is byte 124 less 4, accepted from 4 to 22: 9 gives 5 and 22 gives 18, while 2, 23
    // and 255 give -1. In the last row the read fails, so a good byte still gives -1.
    const Case cases[] = {{9, 1, 5},  {4, 1, 0},   {22, 1, 18}, {255, 1, -1},
                          {2, 1, -1}, {23, 1, -1}, {9, 0, -1}};
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 256> block{};
        block[124] = static_cast<std::uint8_t>(c.byte124);
        // The block is put into the record beforehand; the reader below only reports success or
        // failure and counts how often it is asked.
        device->SetConfigBlock(256, block.data());
        int calls = 0;
        const ConfigBlockReader reader = [&](CFileStruct_DeviceRecord* r)
        {
            ++calls;
            EXPECT_EQ(r, device);
            return c.reads;
        };
        EXPECT_EQ(ReadInput2PresetNumber(holder.Header(), user2, false, reader), c.preset)
            << c.byte124;
        EXPECT_EQ(calls, 1);
        // Only user-input-2 signals ask the device.
        EXPECT_EQ(ReadInput2PresetNumber(holder.Header(), egt, false, reader), -1);
        EXPECT_EQ(ReadInput2PresetNumber(holder.Header(), user2, true, reader), -1);
        // Still 1: the other kind and the call with the flag set were both turned down before the
        // reader was asked.
        EXPECT_EQ(calls, 1);
    }
    // An empty reader is allowed and gives -1, where calling it would throw.
    EXPECT_EQ(ReadInput2PresetNumber(holder.Header(), user2, false, {}), -1);
}

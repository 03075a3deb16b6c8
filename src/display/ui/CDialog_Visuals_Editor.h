#pragma once
// The signal editor: which parameter of the log a visual control shows and how (display name,
// measuring range or sensor, multiplier or custom conversion, smoothing, throttle stretch, unit,
// display range, decimals, line width and colour). It edits one render detail in place; the
// caller sets the in fields, runs it modally and after IDOK reads the parameter id and the
// user-input-2 preset code, with which it brings the device in line.
#include <cstdint>
#include <vector>

#include "display/RangeLists.h"
#include "display/VisualsEditorLogic.h"
#include "ui/Dialog.h"

class CDisplaySampleTable;
class CFileStruct_FileHeader;
class CFileStruct_ParameterRecord;
class CFileStruct_RenderDetailRecord;
class CLogFileHolder;
class CVMRAppCore;
class CColourSwatch;

class CDialog_Visuals_Editor : public ui::Dialog
{
    Q_OBJECT
public:
    // core: the application state whose signal-editor flag the editor sets and whose port
    // helpers read a device's configuration copy (the application's own when absent).
    explicit CDialog_Visuals_Editor(QWidget* parent = nullptr, CVMRAppCore* core = nullptr);
    ~CDialog_Visuals_Editor() override;

    // ---- set by the caller before the dialog runs, read afterwards ----
    int m_CaptionStringId = 0; // 0 keeps the template's caption
    CDisplaySampleTable* m_SampleTable = nullptr;
    int m_PlotFlag = 0; // 1: the display minimum and maximum can be typed
    int m_ParameterId = -1;
    int m_SensorCode = -1;
    // While the dialog runs the preset number read from the device; after OK the preset code
    // (4 to 22) a user-input-2 signal is to be programmed with; -1 none.
    int m_Input2Preset = -1;
    CLogFileHolder* m_LogHolder = nullptr;
    CFileStruct_RenderDetailRecord* m_Record = nullptr;
    int m_SourceIsType3 = 0;
    int m_SourceIsType11 = 0;
    // Makes sure a device's configuration copy is present (may contact the device). The
    // application core's port helper unless replaced; an empty function reads nothing.
    ConfigBlockReader m_ReadConfigBlock;

    // ---- handlers, as the controls run them ----
    void OnReset();
    void OnSourceChanged();
    void OnRangeChanged();
    void OnMultiplyClicked();
    void OnCustomClicked();
    void OnCustomConversion();
    void OnSmoothingClicked();
    void OnSmoothingChanged();
    void OnPositiveDecimalsChanged();
    void OnNegativeDecimalsChanged();
    void OnColour();

    // 1 when the controls were written into the record and the dialog may close.
    int ApplyToRecord(CFileStruct_RenderDetailRecord* record);

    // State for tests and the caller.
    int Kind() const { return m_Kind; }
    int UnitCode() const { return m_UnitCode; }
    int RangeSelection() const { return m_RangeSelection; }
    std::uint32_t Colour() const { return m_Colour; }
    const ConversionCopy& Conversion() const { return m_Conversion; }
    CFileStruct_RenderDetailRecord* SourceRecord() const { return m_SourceRecord; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void FillFixedLists();
    void FillDataSourceList();
    int ReadDataSource();
    void ReloadSource();
    void ReadInput2Preset();
    void FillRangeList(int unitCode, int variant);
    int ReadRangeSelection(int kind);
    void UpdateRangeHint();
    void LoadControls(CFileStruct_RenderDetailRecord* record, int kind, int unitCode, int variant);
    void SetConversionRadios(bool multiply, bool custom);
    void ResetMultiplier();
    void UpdateConversionText();
    void FormatRangeEdits(float minimum, float maximum);
    // Reads both display limits; false when one was refused (it keeps its value).
    bool ReadRangeEdits();
    void TakeSource(const EditorSource& source);
    void UpdateSwatch();
    int ComboSelection(int id) const;
    void SetComboSelection(int id, int position);

    CVMRAppCore* m_core;
    CFileStruct_FileHeader* m_Log = nullptr;
    int m_StartParameterId = -1;
    CFileStruct_ParameterRecord* m_Parameter = nullptr;
    CFileStruct_RenderDetailRecord* m_SourceRecord = nullptr;
    int m_Kind = 2;
    int m_UnitCode = 0;
    int m_RangeVariant = 0;
    int m_RangeSelection = -1;
    int m_InitialRangeSelection = -1;
    int m_RangeCode = -1;
    std::uint32_t m_Colour = 0;
    float m_DisplayMin = 0.0f;
    float m_DisplayMax = 0.0f;
    ConversionCopy m_Conversion;
    std::vector<RangeListEntry> m_RangeEntries;
    CColourSwatch* m_Swatch = nullptr;
};

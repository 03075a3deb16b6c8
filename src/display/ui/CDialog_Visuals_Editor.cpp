/*
 * Runs the signal editor's window: it fills the controls from a render detail record, reacts to
 * each change and writes the controls back on OK. A chosen source is resolved to a record, kind
 * and unit code; these fill the range list, whose selection then settles the unit code and variant
 * that LoadControls works from. Choosing only a range starts at that last step. The handlers share
 * the member state and the signal editor flag in the core, which filling the range list may
 * change, so a source is resolved again afterwards. OK goes through ApplyToRecord, which checks
 * the input before it writes the edited record.
 */
#include "display/ui/CDialog_Visuals_Editor.h"

#include "app/AppCore.h"
#include "common/TextFormat.h"
#include "display/DisplaySampleTable.h"
#include "display/ui/CDialog_DataConversions_Edit.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"
#include "res/dialogs/VisualsEditorTemplate.h"
#include "ui/MessageBox.h"
#include "ui/NumberField.h"
#include "ui/Shell.h"
#include "ui/Strings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace
{

constexpr int kIdSource = 1450;
constexpr int kIdName = 1911;
constexpr int kIdRange = 1460;
constexpr int kIdRangeHint = 1449;
constexpr int kIdMultiply = 1811;
constexpr int kIdCustom = 1814;
constexpr int kIdMultiplier = 1815;
constexpr int kIdCustomButton = 1816;
constexpr int kIdReset = 1821;
constexpr int kIdConversionText = 1817;
constexpr int kIdSmoothing = 1456;
constexpr int kIdSmoothingList = 1809;
constexpr int kIdThrottle = 1458;
constexpr int kIdUnit = 1455;
constexpr int kIdMinimum = 1602;
constexpr int kIdMaximum = 1601;
constexpr int kIdDecimalsNegative = 1453;
constexpr int kIdDecimalsPositive = 1452;
constexpr int kIdLineWidth = 1501;
constexpr int kIdSwatch = 1503;

// The height of a drop-down list's field in dialog units; the template's height is that of the
// opened list.
constexpr int kComboFieldHeight = 14;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Red is the lowest byte, so 0x000000FF gives pure red and 0x00FF0000 pure blue; the top byte is
// ignored.
QColor ToQColor(std::uint32_t bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// The reverse of ToQColor: red 255, green 128 and blue 0 give 0x000080FF. The alpha value is
// dropped.
std::uint32_t ToBgr(const QColor& c)
{
    return static_cast<std::uint32_t>(c.red()) | (static_cast<std::uint32_t>(c.green()) << 8) |
           (static_cast<std::uint32_t>(c.blue()) << 16);
}

} // namespace

// The colour swatch: a framed label filled with the chosen colour; a click is its command.
class CColourSwatch : public QLabel
{
public:
    explicit CColourSwatch(QWidget* parent) : QLabel(parent) {}
    void SetColour(const QColor& colour)
    {
        colour_ = colour;
        update();
    }
    QColor Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before the base class paints the label, because Qt
            // allows just one active painter on a widget. The base call comes second so that its
            // frame is drawn after the fill.
            QPainter painter(this);
            painter.fillRect(contentsRect(), colour_);
        }
        QLabel::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            ui::NotifyHost(this, ui::Notify::Command);
        QLabel::mousePressEvent(event);
    }

private:
    QColor colour_ = Qt::black;
};

CDialog_Visuals_Editor::CDialog_Visuals_Editor(QWidget* parent, CVMRAppCore* core)
    : ui::Dialog(res::VisualsEditorTemplate(), parent), m_core(core ? core : &AppCore())
{
    // The lambda holds the core pointer itself and not the dialog, so it depends on the core
    // staying alive.
    m_ReadConfigBlock = [c = m_core](CFileStruct_DeviceRecord* record)
    { return c->ReadDeviceConfigBlock(record); };
    BindControl(kIdSwatch, m_Swatch);
    Map().Command(kIdReset, [this] { OnReset(); });
    Map().SelChange(kIdSource, [this] { OnSourceChanged(); });
    Map().SelChange(kIdRange, [this] { OnRangeChanged(); });
    Map().Command(kIdMultiply, [this] { OnMultiplyClicked(); });
    Map().Command(kIdCustom, [this] { OnCustomClicked(); });
    Map().Command(kIdCustomButton, [this] { OnCustomConversion(); });
    Map().Command(kIdSmoothing, [this] { OnSmoothingClicked(); });
    Map().SelChange(kIdSmoothingList, [this] { OnSmoothingChanged(); });
    Map().SelChange(kIdDecimalsPositive, [this] { OnPositiveDecimalsChanged(); });
    Map().SelChange(kIdDecimalsNegative, [this] { OnNegativeDecimalsChanged(); });
    Map().Command(kIdSwatch, [this] { OnColour(); });
}

CDialog_Visuals_Editor::~CDialog_Visuals_Editor() = default;

// A missing control and a list without a selection both give -1, so callers handle the two alike.
int CDialog_Visuals_Editor::ComboSelection(int id) const
{
    const auto* combo = Item<QComboBox>(id);
    return combo ? combo->currentIndex() : -1;
}

// A position outside the list clears the selection instead of picking a neighbouring entry.
void CDialog_Visuals_Editor::SetComboSelection(int id, int position)
{
    if (auto* combo = Item<QComboBox>(id))
        combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : -1);
}

// The log holder, sample table, record and parameter id must be set before the dialog runs. The
// steps build on one another: the source list gives the device type, the range list needs kind,
// unit code and preset, and the controls need the range selection.
bool CDialog_Visuals_Editor::OnInitDialog()
{
    // The flag lives in the core and outlasts the dialog, so a value left from an earlier run
    // would otherwise influence how the first signal is resolved.
    m_core->signalEditorFlag = 0;
    m_Log = m_LogHolder ? m_LogHolder->Header() : nullptr;
    // m_ParameterId follows the source list from here on; the starting id is kept because it is
    // the one that stands for the edited record.
    m_StartParameterId = m_ParameterId;
    if (!IsBuilt() || !m_SampleTable || !m_Record || !m_LogHolder || m_ParameterId == -1)
    {
        // Ends once the modal loop runs, so that the caller sees -1.
        QTimer::singleShot(0, this, [this] { EndDialog(-1); });
        return false;
    }

    if (m_CaptionStringId != 0)
        setWindowTitle(ui::LoadText(static_cast<unsigned>(m_CaptionStringId)));
    for (int id : {kIdName, kIdUnit})
        if (auto* edit = Item<QLineEdit>(id))
            edit->setMaxLength(kEditorTextLimit);
    // The field of a drop-down list is one line high; the template gives the opened list.
    for (QComboBox* combo : findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
    {
        // Turns dialog units into pixels; just the height is used, and the width stays as the
        // template gave it.
        const QRect field = MapDialogRect(0, 0, 0, kComboFieldHeight);
        combo->resize(combo->width(), field.height());
    }
    // The display range edits keep black text, enabled or not, so that a range that cannot be
    // edited (a gauge's) stays readable; it then has the dialog's background, as a read-only
    // field has, rather than the white of a field that takes input.
    for (int id : {kIdMinimum, kIdMaximum})
        if (auto* edit = Item<QLineEdit>(id))
        {
            QPalette palette = edit->palette();
            for (QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            {
                palette.setColor(group, QPalette::Base,
                                 group == QPalette::Disabled ? palette.color(QPalette::Window)
                                                             : QColor(Qt::white));
                palette.setColor(group, QPalette::Text, Qt::black);
            }
            edit->setPalette(palette);
        }

    // Start with the edited record; the source list then says which device the signal is of.
    TakeSource(ResolveEditorSource(m_Log, m_ParameterId, m_StartParameterId, m_Record, false,
                                   m_SourceIsType11 != 0));
    m_SourceRecord = m_Record;

    FillFixedLists();
    FillDataSourceList();
    // A curve number of 0 or less means that no sensor is assigned, which the dialog holds as -1.
    m_SensorCode = m_Record->CurveNumber() > 0 ? m_Record->CurveNumber() : -1;

    // Has to precede FillRangeList, which passes the preset on to the code that builds the list.
    ReadInput2Preset();
    m_RangeVariant = GetRangeVariant(m_Record, m_Kind, m_UnitCode);
    FillRangeList(m_UnitCode, m_RangeVariant);
    UpdateRangeHint();

    // Resolves the signal a second time, now that FillDataSourceList has set the device type and
    // FillRangeList the signal editor flag. It also reads the range selection, so the range list
    // must be filled by now.
    ReloadSource();
    // LoadControls compares against this value to tell whether the starting range is still shown,
    // so it has to be stored before the first load.
    m_InitialRangeSelection = m_RangeSelection;
    LoadControls(m_SourceRecord, m_Kind, m_UnitCode, m_RangeVariant);
    return true;
}

void CDialog_Visuals_Editor::FillFixedLists()
{
    if (auto* smoothing = Item<QComboBox>(kIdSmoothingList))
    {
        smoothing->clear();
        smoothing->addItem(ui::LoadText(2769));
        // Position 0 is no smoothing and position p stands for p + 1 values: 2 values sit at
        // position 1 and 11 at position 10, which makes 11 entries.
        for (int n = 2; n <= kSmoothingEntries; ++n)
            smoothing->addItem(ui::FormatId(2790, n));
    }
    for (int id : {kIdDecimalsNegative, kIdDecimalsPositive})
        if (auto* decimals = Item<QComboBox>(id))
        {
            decimals->clear();
            // Here the position equals the number of decimals, so the selection can be used as the
            // count directly.
            for (int n = 0; n < kDecimalsEntries; ++n)
                decimals->addItem(ui::FormatId(2777, n));
        }
    if (auto* width = Item<QComboBox>(kIdLineWidth))
    {
        width->clear();
        // Position p stands for a line of p + 1 pixels.
        for (int n = 1; n <= kLineWidthEntries; ++n)
            width->addItem(ui::FormatId(2789, n));
    }
}

void CDialog_Visuals_Editor::FillDataSourceList()
{
    std::vector<std::uint16_t> channelIds;
    for (int c = 0; c < m_SampleTable->GetChannelCount(); ++c)
        channelIds.push_back(m_SampleTable->GetChannelId(c));
    const DataSourceList list = BuildDataSourceList(m_Log, channelIds, m_ParameterId);
    // The device type is stored before the control is looked up, so it is set even without a
    // source list.
    m_SourceIsType3 = list.sourceIsType3 ? 1 : 0;
    m_SourceIsType11 = list.sourceIsType11 ? 1 : 0;
    auto* combo = Item<QComboBox>(kIdSource);
    if (!combo)
        return;
    combo->clear();
    // The parameter id travels as item data; a device's header line carries -1, by which
    // ReadDataSource recognises and refuses it.
    for (const DataSourceLine& line : list.lines)
        combo->addItem(Q(line.text), line.itemData);
    combo->setCurrentIndex(list.selection);
}

// Takes the selected parameter id into m_ParameterId and returns 1. With no selection, or with a
// device's header line selected, it shows a message, leaves the id alone and returns 0.
int CDialog_Visuals_Editor::ReadDataSource()
{
    const auto* combo = Item<QComboBox>(kIdSource);
    const int line = combo ? combo->currentIndex() : -1;
    unsigned message = 0;
    if (line < 0)
        message = res::StringId(3167);
    else if (combo->itemData(line).toInt() == -1)
        message = res::StringId(3168);
    if (message != 0)
    {
        ui::MessageRequest request;
        request.stringId = message;
        request.text = ui::LoadText(message);
        request.icon = ui::MsgIcon::Information;
        request.parent = this;
        ui::ShowMessageBox(request);
        // The previous source stays in force; the list shows it again.
        if (auto* list = Item<QComboBox>(kIdSource))
            list->setCurrentIndex(list->findData(m_ParameterId));
        return 0;
    }
    // No message means that line is at least 0, which needs an existing list, so combo cannot be
    // null here.
    m_ParameterId = combo->itemData(line).toInt();
    return 1;
}

void CDialog_Visuals_Editor::TakeSource(const EditorSource& source)
{
    m_Parameter = source.parameter;
    m_SourceRecord = source.record;
    m_Kind = source.kind;
    m_UnitCode = source.unitCode;
}

// Clears what was derived from the previous source and derives it again under the current signal
// editor flag. The range list must already belong to this source, because the last step takes unit
// code and variant from its selection and overrides those found from the record.
void CDialog_Visuals_Editor::ReloadSource()
{
    m_RangeSelection = -1;
    m_RangeCode = -1;
    m_Input2Preset = -1;
    m_Parameter = nullptr;
    m_Kind = 0;
    m_UnitCode = 0;
    m_RangeVariant = 0;
    TakeSource(ResolveEditorSource(m_Log, m_ParameterId, m_StartParameterId, m_Record,
                                   m_core->signalEditorFlag != 0, m_SourceIsType11 != 0));
    m_RangeVariant = GetRangeVariant(m_SourceRecord, m_Kind, m_UnitCode);
    ReadInput2Preset();
    ReadRangeSelection(m_Kind);
}

void CDialog_Visuals_Editor::ReadInput2Preset()
{
    m_Input2Preset = ReadInput2PresetNumber(m_Log, m_ParameterId, m_core->signalEditorFlag != 0,
                                            m_ReadConfigBlock);
}

// A refused line leaves the previous source and its controls in force.
void CDialog_Visuals_Editor::OnSourceChanged()
{
    if (!ReadDataSource())
        return;
    // This first pass gives FillRangeList the new kind, unit code and record. Filling the list can
    // change the kind and the signal editor flag, so ReloadSource resolves the source once more
    // under the new flag before the controls are loaded.
    TakeSource(ResolveEditorSource(m_Log, m_ParameterId, m_StartParameterId, m_Record,
                                   m_core->signalEditorFlag != 0, m_SourceIsType11 != 0));
    m_RangeVariant = GetRangeVariant(m_SourceRecord, m_Kind, m_UnitCode);
    FillRangeList(m_UnitCode, m_RangeVariant);
    UpdateRangeHint();
    ReloadSource();
    LoadControls(m_SourceRecord, m_Kind, m_UnitCode, m_RangeVariant);
}

// Hands the editor's state to the free function of the same name, which may change it, and then
// takes the results back. The leading :: matters: without it the name would mean this method.
void CDialog_Visuals_Editor::FillRangeList(int unitCode, int variant)
{
    RangeListEditorState state;
    state.kind = m_Kind;
    state.sensorCode = m_SensorCode;
    state.input2Preset = m_Input2Preset;
    state.sourceIsType11 = m_SourceIsType11 != 0;
    state.sourceRecord = m_SourceRecord;
    // Given as a callback because reading the preset may contact the device; it happens just when
    // the list code asks for it.
    state.readInput2Preset = [this]
    {
        return ReadInput2PresetNumber(m_Log, m_ParameterId, m_core->signalEditorFlag != 0,
                                      m_ReadConfigBlock);
    };
    // No selected source is passed as an absent value, which differs from an empty line. The
    // string is held here because the view handed over points into it and must stay valid during
    // the call.
    std::optional<std::string> sourceLine;
    if (const auto* source = Item<QComboBox>(kIdSource); source && source->currentIndex() >= 0)
        sourceLine = source->currentText().toStdString();
    const RangeListFill fill = ::FillRangeList(
        state, sourceLine ? std::optional<std::string_view>(*sourceLine) : std::nullopt, unitCode,
        variant);
    // The kind, flag and preset may have been changed by the call; later steps work from these
    // members and the core, not from the local state.
    m_core->signalEditorFlag = state.signalEditorFlag ? 1 : 0;
    m_Kind = state.kind;
    m_Input2Preset = state.input2Preset;

    // ReadRangeSelection looks up the combo's position in these entries, so list and combo must be
    // refilled together and in the same order.
    m_RangeEntries = fill.entries;
    if (auto* range = Item<QComboBox>(kIdRange))
    {
        range->clear();
        for (const RangeListEntry& entry : m_RangeEntries)
            range->addItem(Q(entry.text), entry.rangeCode);
    }
    // LoadControls can only switch these edits off, for signals with a fixed range; this is where
    // they come back on for the next source.
    EnableDlgItem(kIdMinimum, m_PlotFlag == 1);
    EnableDlgItem(kIdMaximum, m_PlotFlag == 1);
    SetComboSelection(kIdRange, fill.selection);
}

// The unit code and variant of the selected entry replace those found from the record, so the
// selection decides what LoadControls shows. The kind is only read.
int CDialog_Visuals_Editor::ReadRangeSelection(int kind)
{
    const ::RangeSelection r = ::ReadRangeSelection(kind, m_RangeEntries, ComboSelection(kIdRange));
    m_RangeSelection = r.selection;
    m_RangeCode = r.rangeCode;
    m_UnitCode = r.unit.unitCode;
    m_RangeVariant = r.unit.variant;
    return 1;
}

// Asks the combo directly and not m_RangeSelection, since it also runs before ReadRangeSelection
// has brought that member up to date. A hint id of 0 empties and hides the label.
void CDialog_Visuals_Editor::UpdateRangeHint()
{
    const unsigned hint = GetRangeHint(m_Kind, ComboSelection(kIdRange));
    const QString text = hint != 0 ? ui::LoadText(hint) : QString();
    SetDlgItemText(kIdRangeHint, text);
    ShowDlgItem(kIdRangeHint, !text.isEmpty());
}

void CDialog_Visuals_Editor::OnRangeChanged()
{
    // The selection has to be read first because LoadControls takes it from the members; the hint
    // comes last because loading may change the kind.
    ReadRangeSelection(m_Kind);
    LoadControls(m_SourceRecord, m_Kind, m_UnitCode, m_RangeVariant);
    UpdateRangeHint();
}

void CDialog_Visuals_Editor::LoadControls(CFileStruct_RenderDetailRecord* record, int kind,
                                          int unitCode, int variant)
{
    EditorContext context;
    context.kind = kind;
    context.unitCode = unitCode;
    context.variant = variant;
    context.rangeSelection = m_RangeSelection;
    context.rangeCode = m_RangeCode;
    // True just while the edited record is shown with the range the dialog opened with; another
    // source or another range makes it false.
    context.sameSource = m_SourceRecord == m_Record && m_RangeSelection == m_InitialRangeSelection;
    context.signalEditorFlag = m_core->signalEditorFlag != 0;
    context.sourceIsType11 = m_SourceIsType11 != 0;
    EditorControlValues values;
    const int loaded = LoadEditorControls(record, context, m_Conversion, values);
    // The load may change kind and unit code, so both are taken back, even when it reports that
    // there was no record to show.
    m_Kind = context.kind;
    m_UnitCode = context.unitCode;
    if (!loaded)
        return;

    SetDlgItemText(kIdName, Q(values.name));
    SetComboSelection(kIdSmoothingList, values.smoothingPosition);
    CheckDlgButton(kIdSmoothing, values.smoothingChecked);
    EnableDlgItem(kIdSmoothingList, values.smoothingChecked);

    // The enabled state must be settled before SetConversionRadios, which reads it to decide
    // whether the multiplier edit and the custom button are usable.
    EnableDlgItem(kIdMultiply, values.radiosEnabled);
    EnableDlgItem(kIdCustom, values.radiosEnabled);
    if (values.conversionTextShown)
        UpdateConversionText();
    // Text and multiplier go in before the radios are set: SetConversionRadios then clears the
    // conversion text or resets the multiplier for the mode that is not active.
    if (values.multiplierSet)
        SetDlgItemText(kIdMultiplier, Q(values.multiplierText));
    SetConversionRadios(values.multiply, values.custom);
    // Resetting the multiplier above may have cleared the smoothing box; the record's smoothing
    // is what the controls show, so that OK without changes keeps it.
    CheckDlgButton(kIdSmoothing, values.smoothingChecked);

    EnableDlgItem(kIdThrottle, values.throttleEnabled);
    CheckDlgButton(kIdThrottle, values.throttleChecked);
    SetDlgItemText(kIdUnit, Q(values.unitText));

    m_DisplayMin = values.displayMin;
    m_DisplayMax = values.displayMax;
    if (values.rangeEditsDisabled)
    {
        EnableDlgItem(kIdMinimum, false);
        EnableDlgItem(kIdMaximum, false);
    }
    SetDlgItemText(kIdMinimum, Q(text::FormatFixed(m_DisplayMin, 2)));
    SetDlgItemText(kIdMaximum, Q(text::FormatFixed(m_DisplayMax, 2)));

    SetComboSelection(kIdDecimalsNegative, values.decimalsNegative);
    SetComboSelection(kIdDecimalsPositive, values.decimalsPositive);
    // The edits were just filled with two decimals; this reads them back and writes them with the
    // decimals selected above. A minimum of 14.678 goes in as 14.68 and, with one decimal, shows
    // as 14.7. The decimals lists must be set before this call.
    OnPositiveDecimalsChanged();

    SetComboSelection(kIdLineWidth, values.lineWidthPosition);
    m_Colour = values.colour;
    UpdateSwatch();
}

// A mode counts as active when its radio is both enabled and chosen. The inactive multiplier falls
// back to its default text and the inactive custom mode loses its summary, while an active mode
// keeps what was filled in before.
void CDialog_Visuals_Editor::SetConversionRadios(bool multiply, bool custom)
{
    CheckDlgButton(kIdMultiply, multiply);
    CheckDlgButton(kIdCustom, custom);
    const bool multiplierOn = GetDlgItem(kIdMultiply)->isEnabled() && multiply;
    EnableDlgItem(kIdMultiplier, multiplierOn);
    if (!multiplierOn)
        ResetMultiplier();
    const bool customOn = GetDlgItem(kIdCustom)->isEnabled() && custom;
    EnableDlgItem(kIdCustomButton, customOn);
    if (!customOn)
        SetDlgItemText(kIdConversionText, QString());
}

void CDialog_Visuals_Editor::OnMultiplyClicked()
{
    CheckDlgButton(kIdMultiply, true);
    CheckDlgButton(kIdCustom, false);
    const bool enabled = GetDlgItem(kIdMultiply)->isEnabled();
    EnableDlgItem(kIdMultiplier, enabled);
    if (!enabled)
        ResetMultiplier();
    EnableDlgItem(kIdCustomButton, false);
    SetDlgItemText(kIdConversionText, QString());
}

// The multiplier is reset at once, so no typed factor stays visible while the custom conversion
// applies.
void CDialog_Visuals_Editor::OnCustomClicked()
{
    CheckDlgButton(kIdMultiply, false);
    CheckDlgButton(kIdCustom, true);
    EnableDlgItem(kIdMultiplier, false);
    ResetMultiplier();
    const bool enabled = GetDlgItem(kIdCustom)->isEnabled();
    EnableDlgItem(kIdCustomButton, enabled);
    if (!enabled)
        SetDlgItemText(kIdConversionText, QString());
}

// Kinds 2 and 3 keep their smoothing box; for other kinds it is cleared together with the
// multiplier. LoadControls therefore sets the box again after calling this through
// SetConversionRadios.
void CDialog_Visuals_Editor::ResetMultiplier()
{
    if (m_Kind != 3 && m_Kind != 2)
        CheckDlgButton(kIdSmoothing, false);
    SetDlgItemText(kIdMultiplier, Q(ResetMultiplierText(m_Kind)));
}

void CDialog_Visuals_Editor::OnCustomConversion()
{
    CDialog_DataConversions_Edit dialog(this);
    std::uint32_t mode = 0;
    std::uint32_t option = 0;
    if (m_SourceRecord)
        DecodeConversionFlags(static_cast<std::uint32_t>(m_SourceRecord->ConversionFlags()), mode,
                              option);
    const CFileStruct_ReMapRecord* remap = m_SourceRecord ? m_SourceRecord->ReMap() : nullptr;
    // Equal inputs give no line through two points, so the copy is unusable and the record's own
    // ReMap is offered if its flags decode to mode 2. A fresh copy with inputs 0 and 5 is not such
    // a case and is offered as it stands.
    if (m_Conversion.inputMin == m_Conversion.inputMax && mode == 2 && remap)
    {
        dialog.m_InputLower = remap->InputMin();
        dialog.m_OutputLower = remap->OutputMin();
        dialog.m_InputUpper = remap->InputMax();
        dialog.m_OutputUpper = remap->OutputMax();
    }
    else
    {
        dialog.m_InputLower = m_Conversion.inputMin;
        dialog.m_OutputLower = m_Conversion.outputMin;
        dialog.m_InputUpper = m_Conversion.inputMax;
        dialog.m_OutputUpper = m_Conversion.outputMax;
    }
    // Cancelling leaves the copy, the summary and the range untouched. After IDOK just the copy
    // changes; the record receives it when the editor itself is confirmed.
    if (dialog.DoModal() != ui::IDOK)
        return;
    m_Conversion.inputMin = dialog.m_InputLower;
    m_Conversion.outputMin = dialog.m_OutputLower;
    m_Conversion.inputMax = dialog.m_InputUpper;
    m_Conversion.outputMax = dialog.m_OutputUpper;
    UpdateConversionText();
    // The outputs become the display range. Setting the text does not change m_DisplayMin and
    // m_DisplayMax; the call after it reads the edits into them and applies the selected decimals.
    SetDlgItemText(kIdMinimum, Q(text::FormatFixed(m_Conversion.outputMin, 2)));
    SetDlgItemText(kIdMaximum, Q(text::FormatFixed(m_Conversion.outputMax, 2)));
    OnPositiveDecimalsChanged();
}

void CDialog_Visuals_Editor::UpdateConversionText()
{
    SetDlgItemText(kIdConversionText, Q(ConversionSummary(m_Conversion)));
}

// Goes back to multiplier mode with default smoothing, multiplier and throttle settings. Name,
// unit, range, decimals, pen and the conversion copy keep their values, so a custom conversion can
// be opened again with its numbers.
void CDialog_Visuals_Editor::OnReset()
{
    CheckDlgButton(kIdMultiply, true);
    CheckDlgButton(kIdCustom, false);
    const bool enabled = GetDlgItem(kIdMultiply)->isEnabled();
    EnableDlgItem(kIdMultiplier, enabled);
    if (!enabled)
        ResetMultiplier();
    EnableDlgItem(kIdCustomButton, false);
    SetDlgItemText(kIdConversionText, QString());

    const int position = ResetSmoothingPosition(m_Kind);
    CheckDlgButton(kIdSmoothing, position != 0);
    EnableDlgItem(kIdSmoothingList, position != 0);
    SetComboSelection(kIdSmoothingList, position);

    // Needed even when the multiplier edit is enabled, since the call above covers just the
    // disabled case.
    ResetMultiplier();
    CheckDlgButton(kIdThrottle, false);
}

void CDialog_Visuals_Editor::OnSmoothingClicked()
{
    const bool checked = IsDlgButtonChecked(kIdSmoothing);
    EnableDlgItem(kIdSmoothingList, checked);
    // Position 0 is no smoothing, so the disabled list agrees with the cleared box.
    if (!checked)
        SetComboSelection(kIdSmoothingList, 0);
}

void CDialog_Visuals_Editor::OnSmoothingChanged()
{
    CheckDlgButton(kIdSmoothing, true);
}

bool CDialog_Visuals_Editor::ReadRangeEdits()
{
    // Each limit must be a number a float holds; a refused one keeps the limit it had.
    const ui::NumberRange floats{-std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::max()};
    // A list without a selection gives -1, which counts as no decimals.
    const int negative = std::max(ComboSelection(kIdDecimalsNegative), 0);
    const int positive = std::max(ComboSelection(kIdDecimalsPositive), 0);
    // The pairs hold pointers, so each accepted number goes straight into its member. The minimum
    // is stored before the maximum is read: if the maximum is refused, the result is false but the
    // new minimum stays.
    for (auto [id, limit] : {std::pair{kIdMinimum, &m_DisplayMin}, {kIdMaximum, &m_DisplayMax}})
    {
        const std::optional<double> v =
            ui::ReadNumberField(*this, id, ui::NumberKind::Real,
                                Q(FormatRangeValue(*limit, negative, positive)), floats);
        if (!v)
            return false;
        *limit = static_cast<float>(*v);
    }
    return true;
}

void CDialog_Visuals_Editor::OnPositiveDecimalsChanged()
{
    // Reading first keeps a number typed but not yet taken over; formatting alone would overwrite
    // it with the old limit. After a refusal the limit still held is written back.
    ReadRangeEdits();
    FormatRangeEdits(m_DisplayMin, m_DisplayMax);
}

void CDialog_Visuals_Editor::OnNegativeDecimalsChanged()
{
    ReadRangeEdits();
    FormatRangeEdits(m_DisplayMin, m_DisplayMax);
}

// Each limit uses the decimals of its own sign: with two for negative and none for positive
// values, -1.25 and 20 show as -1.25 and 20. The members keep the unrounded values.
void CDialog_Visuals_Editor::FormatRangeEdits(float minimum, float maximum)
{
    const int negative = std::max(ComboSelection(kIdDecimalsNegative), 0);
    const int positive = std::max(ComboSelection(kIdDecimalsPositive), 0);
    SetDlgItemText(kIdMinimum, Q(FormatRangeValue(minimum, negative, positive)));
    SetDlgItemText(kIdMaximum, Q(FormatRangeValue(maximum, negative, positive)));
    m_DisplayMin = minimum;
    m_DisplayMax = maximum;
}

void CDialog_Visuals_Editor::OnColour()
{
    // A cancelled choice gives no colour and leaves m_Colour as it was.
    if (const std::optional<QColor> chosen = ui::ChooseColour(this, QColor(Qt::black)))
        m_Colour = ToBgr(*chosen);
    UpdateSwatch();
}

void CDialog_Visuals_Editor::UpdateSwatch()
{
    if (m_Swatch)
        m_Swatch->SetColour(ToQColor(m_Colour));
}

// Returns 1 after the record is written and 0 when an input is refused, a question is declined or
// the record cannot take the values. The checks come first, so a refusal leaves the record
// untouched.
int CDialog_Visuals_Editor::ApplyToRecord(CFileStruct_RenderDetailRecord* record)
{
    if (!ReadRangeEdits())
        return 0;
    FormatRangeEdits(m_DisplayMin, m_DisplayMax);

    // A display range that can be typed must have a span: a plot cannot scale to an empty or
    // upside-down range.
    const QWidget* minimumEdit = GetDlgItem(kIdMinimum);
    // Written as a negated comparison so that equal limits are refused too: 0 to 0 fails, 0 to 0.5
    // passes. A range whose edits are disabled skips the check, as the user could not correct it.
    if (minimumEdit && minimumEdit->isEnabled() && !(m_DisplayMin < m_DisplayMax))
    {
        ui::MessageBoxText(ui::LoadText(29053), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok, this);
        return 0;
    }

    const bool multiplyChecked = IsDlgButtonChecked(kIdMultiply);
    const float multiplier =
        EditorMultiplier(m_Kind, multiplyChecked, GetDlgItemText(kIdMultiplier).toStdString());
    // A zero factor is questioned, not forbidden: Yes goes on with it, any other answer keeps the
    // editor open.
    if (IsUserKind(m_Kind) && multiplyChecked && multiplier == 0.0f)
    {
        ui::MessageRequest request;
        request.stringId = res::StringId(2791);
        request.text = ui::LoadText(2791);
        request.icon = ui::MsgIcon::Exclamation;
        request.buttons = ui::MsgButtons::YesNo;
        request.parent = this;
        if (ui::ShowMessageBox(request) != ui::IDYES)
            return 0;
    }

    EditorInputs in;
    in.name = GetDlgItemText(kIdName).toStdString();
    in.unitText = GetDlgItemText(kIdUnit).toStdString();
    in.smoothingChecked = IsDlgButtonChecked(kIdSmoothing);
    in.smoothingPosition = ComboSelection(kIdSmoothingList);
    in.displayMin = m_DisplayMin;
    in.displayMax = m_DisplayMax;
    in.decimalsNegative = ComboSelection(kIdDecimalsNegative);
    in.decimalsPositive = ComboSelection(kIdDecimalsPositive);
    in.lineWidthPosition = ComboSelection(kIdLineWidth);
    in.colour = m_Colour;
    in.unitCode = m_UnitCode;
    in.kind = m_Kind;
    // Comes from the last ReadRangeSelection, as do the unit code and variant, so the values
    // belong together.
    in.rangeSelection = m_RangeSelection;
    in.multiplier = multiplier;
    in.customEnabled = GetDlgItem(kIdCustom)->isEnabled();
    in.customChecked = IsDlgButtonChecked(kIdCustom);
    in.throttleChecked = IsDlgButtonChecked(kIdThrottle);
    in.conversion = m_Conversion;
    EditorOutputs out;
    if (!ApplyEditorInputs(record, in, out))
        return 0;
    // Taken over only once the record has accepted the inputs, so a failed attempt keeps the
    // previous codes.
    m_SensorCode = out.sensorCode;
    m_Input2Preset = out.input2Preset;
    return 1;
}

void CDialog_Visuals_Editor::OnOK()
{
    // The target is the edited record even when the controls were filled from another source's
    // record. If the values are refused, the dialog stays open with them.
    if (ApplyToRecord(m_Record))
        EndDialog(ui::IDOK);
}

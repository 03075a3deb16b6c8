#include "display/ui/CDialog_Visuals_Editor.h"

#include "app/AppCore.h"
#include "common/TextFormat.h"
#include "common/Utf.h"
#include "display/DisplaySampleTable.h"
#include "display/ui/CDialog_DataConversions_Edit.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// A log with one connected device of a type, the record of one of its signals cloned for
// editing (as the screen's edit operation hands it), and an application core of its own.
struct EditorFixture
{
    // The dialog receives raw pointers to these members, so a fixture must be declared before the
    // dialog and outlive it.
    CLogFileHolder holder;
    CDisplaySampleTable table;
    CVMRAppCore core;
    CFileStruct_DeviceRecord* device = nullptr;
    std::unique_ptr<CFileStruct_RenderDetailRecord> record;
    std::uint16_t parameterId = 0;

    // The device type must have a signal of the given kind, because the index found goes straight
    // into GetParameter. The device is read back from the header after AddDevice, so the pointer
    // refers to the record the log holds.
    explicit EditorFixture(int kind, int deviceType = 2)
    {
        holder.CreateHeader();
        CFileStruct_DeviceRecord* d = holder.CreateDeviceRecord(deviceType);
        d->SetComPort(3);
        holder.Header()->DeviceTemplateHeader()->AddDevice(d);
        device = holder.Header()->DeviceTemplateHeader()->GetDevice(0);
        int index = -1;
        device->FindParameterByKind(&parameterId, kind, &index);
        record.reset(device->GetParameter(index)->RenderDetail()->Clone());
    }

    void Setup(CDialog_Visuals_Editor& dlg, int plotFlag = 1)
    {
        dlg.m_SampleTable = &table;
        dlg.m_LogHolder = &holder;
        // The dialog edits the clone. The log's own record stays untouched, and
        // SourceChoicesAndHeaderLines checks exactly that.
        dlg.m_Record = record.get();
        dlg.m_ParameterId = parameterId;
        dlg.m_PlotFlag = plotFlag;
        // By default no configuration block can be read from the device. A test that needs one
        // must replace this function after Setup, or Setup would overwrite it.
        dlg.m_ReadConfigBlock = [](CFileStruct_DeviceRecord*) { return 0; };
    }
};

// Runs the editor with a driver for it and, optionally, for the custom conversion dialog.
int RunEditor(CDialog_Visuals_Editor& dlg,
              const std::function<void(CDialog_Visuals_Editor&)>& drive,
              const std::function<void(CDialog_DataConversions_Edit&)>& nested = {})
{
    // The driver is called for each modal dialog, including one opened from within the editor, and
    // the dynamic casts tell the two apart. It captures the callbacks by reference, so the
    // previous driver has to be put back before this function returns. A callback may return with
    // the editor still open, as the snapshot test does; the run then depends on DoModal returning
    // once the driver is done.
    ui::ModalDriver previous = ui::SetModalDriver(
        [&](ui::Dialog& d)
        {
            if (auto* editor = dynamic_cast<CDialog_Visuals_Editor*>(&d))
                drive(*editor);
            else if (auto* conversion = dynamic_cast<CDialog_DataConversions_Edit*>(&d))
            {
                if (nested)
                    nested(*conversion);
            }
        });
    const int result = dlg.DoModal();
    ui::SetModalDriver(previous);
    return result;
}

QComboBox* Combo(ui::Dialog& d, int id)
{
    return d.Item<QComboBox>(id);
}

void Choose(ui::Dialog& d, int id, int position)
{
    QComboBox* combo = Combo(d, id);
    ASSERT_NE(combo, nullptr);
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so the signal is sent
    // by hand to trigger the dialog's reaction. The assertion above leaves this helper alone; the
    // calling test goes on.
    combo->setCurrentIndex(position);
    emit combo->activated(position);
}

std::string Text(ui::Dialog& d, int id)
{
    return d.GetDlgItemText(id).toStdString();
}

bool Enabled(ui::Dialog& d, int id)
{
    return d.GetDlgItem(id)->isEnabled();
}

} // namespace

TEST(VisualsEditor, ShowsTheSignalAsTheRecordSays)
{
    // The expected flags vary with the signal: the throttle control 1458 is enabled for TPS alone,
    // and the range edits are open for AFR, TPS and the user input but locked for RPM and boost.
    struct Case
    {
        const char* name;
        int kind;
        int plotFlag;
        int rangeEntries;
        bool radiosEnabled;
        bool throttleEnabled;
        bool rangeEditsEnabled;
    };
    const Case cases[] = {
        {"AFR on a plot", 2, 1, 2, false, false, true},
        {"RPM on a gauge", 3, 0, 3, false, false, false},
        {"boost on a plot", 4, 1, 6, false, false, false},
        {"TPS", 6, 1, 1, false, true, true},
        {"user input 1", 7, 1, 20, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorFixture f(c.kind);
        const CFileStruct_RenderDetailRecord& r = *f.record;
        CDialog_Visuals_Editor dlg(nullptr, &f.core);
        f.Setup(dlg, c.plotFlag);
        RunEditor(
            dlg,
            [&](CDialog_Visuals_Editor& d)
            {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Messsignal hinzufügen"));
                QComboBox* source = Combo(d, 1450);
                EXPECT_EQ(source->currentData().toInt(), f.parameterId);
                // The first entry of the source list is a heading rather than a signal, marked by
                // the data value -1.
                EXPECT_EQ(source->itemData(0).toInt(), -1);
                EXPECT_EQ(Combo(d, 1460)->count(), c.rangeEntries);
                EXPECT_EQ(Text(d, 1911), Utf16ToUtf8(r.ShortName()));
                EXPECT_EQ(Enabled(d, 1811), c.radiosEnabled);
                EXPECT_EQ(Enabled(d, 1814), c.radiosEnabled);
                EXPECT_TRUE(d.IsDlgButtonChecked(1811));
                EXPECT_FALSE(Enabled(d, 1816));
                EXPECT_EQ(Enabled(d, 1458), c.throttleEnabled);
                EXPECT_EQ(Enabled(d, 1602), c.rangeEditsEnabled);
                EXPECT_EQ(Enabled(d, 1601), c.rangeEditsEnabled);
                // The record's own values while its first range entry is chosen.
                const int negative = std::clamp<int>(r.DecimalsNegative(), 0, 2);
                const int positive = std::clamp<int>(r.DecimalsPositive(), 0, 2);
                EXPECT_EQ(Combo(d, 1453)->currentIndex(), negative);
                EXPECT_EQ(Combo(d, 1452)->currentIndex(), positive);
                EXPECT_EQ(Text(d, 1602), FormatRangeValue(r.Range()->Min(), negative, positive));
                EXPECT_EQ(Text(d, 1601), FormatRangeValue(r.Range()->Max(), negative, positive));
                // List position n stands for an average over n + 1 values: position 3 reads as 4
                // values. Counts of 0 and 1 both mean no smoothing, which is position 0 with the
                // box unticked and the list disabled.
                const int smoothing = r.SmoothingCount() >= 2 ? r.SmoothingCount() - 1 : 0;
                EXPECT_EQ(Combo(d, 1809)->currentIndex(), smoothing);
                EXPECT_EQ(d.IsDlgButtonChecked(1456), smoothing != 0);
                EXPECT_EQ(Enabled(d, 1809), smoothing != 0);
                // Pen widths start at 1 and list positions at 0, hence the shift by one; position
                // 1 reads as 2 pixels.
                EXPECT_EQ(Combo(d, 1501)->currentIndex(), r.PenWidth(0) - 1);
                EXPECT_EQ(Combo(d, 1809)->itemText(3),
                          QStringLiteral("Durchschnitt über 4 Messwerte"));
                EXPECT_EQ(Combo(d, 1501)->itemText(1), QStringLiteral("Pixel: 2"));
                EXPECT_EQ(d.Colour(), r.Colors(0));
                d.SendCommand(ui::IDCANCEL);
            });
        // The core's flag must be back at 0 once the editor has gone, also after Cancel.
        EXPECT_EQ(f.core.signalEditorFlag, 0);
    }
}

TEST(VisualsEditor, EditsReachTheRecordOnOkOnly)
{
    // Both runs make the same edits and differ in the closing button alone, so the Cancel run
    // shows that nothing is written to the record while the dialog is open.
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        EditorFixture f(4); // boost, psi by default
        // Starting from no smoothing makes the later count of 4 a visible change, and gives the
        // Cancel run a known value to come back to.
        f.record->SetSmoothingCount(0);
        const std::string nameBefore = Utf16ToUtf8(f.record->ShortName());
        const std::int32_t unitBefore = f.record->UnitCode();
        CDialog_Visuals_Editor dlg(nullptr, &f.core);
        f.Setup(dlg);
        ui::ShellServices shell;
        // Replaces the colour chooser. It also checks that the dialog offers the record's present
        // colour as the starting one.
        shell.chooseColour = [](QWidget*, const QColor& initial) -> std::optional<QColor>
        {
            EXPECT_EQ(initial, QColor(Qt::black));
            return QColor(0x11, 0x22, 0x33);
        };
        const ui::ShellServices previousShell = ui::SetShellServices(shell);
        const int result = RunEditor(dlg,
                                     [&](CDialog_Visuals_Editor& d)
                                     {
                                         Choose(d, 1460, 4); // 5.0 bar
                                         EXPECT_EQ(d.UnitCode(), 7);
                                         // Typed after the range entry, which fills the controls
                                         // anew.
                                         d.SetDlgItemText(1911, QStringLiteral("Ladedruck"));
                                         // Choosing a smoothing entry ticks the smoothing box by
                                         // itself; position 3 is stored as a count of 4.
                                         Choose(d, 1809, 3);
                                         EXPECT_TRUE(d.IsDlgButtonChecked(1456));
                                         d.SetDlgItemText(1455, QStringLiteral("bar abs"));
                                         Choose(d, 1453, 1);
                                         Choose(d, 1452, 2);
                                         Choose(d, 1501, 0);
                                         d.SendCommand(1503);
                                         d.SendCommand(ok ? ui::IDOK : ui::IDCANCEL);
                                     });
        ui::SetShellServices(previousShell);
        EXPECT_EQ(result, ok ? ui::IDOK : ui::IDCANCEL);
        const CFileStruct_RenderDetailRecord& r = *f.record;
        if (ok)
        {
            EXPECT_EQ(Utf16ToUtf8(r.ShortName()), "Ladedruck");
            EXPECT_EQ(Utf16ToUtf8(r.UnitName()), "bar abs");
            EXPECT_EQ(r.UnitCode(), 7);
            EXPECT_EQ(r.SmoothingCount(), 4);
            EXPECT_EQ(r.DecimalsNegative(), 1);
            EXPECT_EQ(r.DecimalsPositive(), 2);
            EXPECT_EQ(r.PenWidth(0), 1);
            // The chosen colour 0x11, 0x22, 0x33 is stored with red in the lowest byte, which
            // reads as 0x00332211.
            EXPECT_EQ(r.Colors(0), 0x00332211u);
            EXPECT_EQ(r.ConversionFlags(), 0x24); // scale mode with the vacuum option
            float minimum = 0.0f, maximum = 0.0f;
            // The maximum comes back through the first argument and the minimum through the last,
            // so swapping the two variables would still compile.
            GetDefaultRange(maximum, 1, 7, minimum);
            // As shown: with two decimals, then with those chosen.
            const auto shown = [](float v) {
                return ReadEditNumber(
                    FormatRangeValue(ReadEditNumber(text::FormatFixed(v, 2)), 1, 2));
            };
            EXPECT_EQ(r.Range()->Min(), shown(minimum));
            EXPECT_EQ(r.Range()->Max(), shown(maximum));
            EXPECT_EQ(dlg.m_ParameterId, f.parameterId);
            EXPECT_EQ(dlg.m_Input2Preset, -1);
        }
        else
        {
            EXPECT_EQ(Utf16ToUtf8(r.ShortName()), nameBefore);
            EXPECT_EQ(r.UnitCode(), unitBefore);
            EXPECT_EQ(r.SmoothingCount(), 0);
        }
    }
}

TEST(VisualsEditor, SmoothingOfAnUnchangedSignalSurvivesOk)
{
    // Filling the controls resets the disabled multiplier; the smoothing shown stays.
    for (int kind : {4, 5, 6, 7})
    {
        EditorFixture f(kind);
        // The smoothing count of 6 must survive unchanged, while the pen width of 5 does not:
        // after OK the record holds 2, though the user changed nothing.
        f.record->SetSmoothingCount(6);
        f.record->SetPenWidth(0, 5);
        CDialog_Visuals_Editor dlg(nullptr, &f.core);
        f.Setup(dlg);
        RunEditor(dlg, [](CDialog_Visuals_Editor& d) { d.SendCommand(ui::IDOK); });
        EXPECT_EQ(f.record->SmoothingCount(), 6) << kind;
        EXPECT_EQ(f.record->PenWidth(0), 2) << kind;
    }
}

TEST(VisualsEditor, UserInputConversionModes)
{
    EditorFixture f(7);
    // These values put the dialog into its custom conversion mode. Without them user input 1 opens
    // with the radio buttons disabled, as the table in the first test expects.
    f.record->SetConversionFlags(2);
    f.record->SetCurveNumber(0);
    f.record->Range()->SetMax(7.0f);
    f.record->ReMap()->SetInputMin(0.2f);
    f.record->ReMap()->SetInputMax(4.8f);
    f.record->ReMap()->SetOutputMin(-2.0f);
    f.record->ReMap()->SetOutputMax(7.0f);
    CDialog_Visuals_Editor dlg(nullptr, &f.core);
    f.Setup(dlg);
    int nestedRuns = 0;
    const int result = RunEditor(
        dlg,
        [&](CDialog_Visuals_Editor& d)
        {
            // No stored sensor code, a custom conversion: the own-range entry.
            EXPECT_EQ(d.RangeSelection(), 0);
            EXPECT_TRUE(Enabled(d, 1811));
            EXPECT_TRUE(d.IsDlgButtonChecked(1814));
            EXPECT_TRUE(Enabled(d, 1816));
            EXPECT_FALSE(Enabled(d, 1815));
            // The summary takes two points, each as input then output: 0.2 gives -2 and 4.8 gives
            // 7.
            EXPECT_EQ(Text(d, 1817), ConversionSummary({0.2f, -2.0f, 4.8f, 7.0f}));
            EXPECT_EQ(ReadEditNumber(Text(d, 1602)), -2.0f);
            EXPECT_EQ(ReadEditNumber(Text(d, 1601)), 7.0f);
            // Another entry disables the radio buttons and selects the multiplier.
            Choose(d, 1460, 8);
            EXPECT_FALSE(Enabled(d, 1811));
            EXPECT_FALSE(Enabled(d, 1814));
            EXPECT_TRUE(d.IsDlgButtonChecked(1811));
            EXPECT_FALSE(d.IsDlgButtonChecked(1814));
            EXPECT_FALSE(Enabled(d, 1816));
            EXPECT_EQ(Text(d, 1817), "");
            EXPECT_TRUE(d.GetDlgItem(1449)->isVisibleTo(&d));
            EXPECT_EQ(Text(d, 1449), std::string(res::LoadString(22604)));
            // Back to the own range, a new conversion through the conversion dialog.
            Choose(d, 1460, 0);
            // The two radio buttons are exclusive modes, each with its own control: 1811 opens the
            // multiplier field 1815, 1814 opens the button 1816 for the conversion dialog. A real
            // click is used so that the handlers run.
            d.Item<QRadioButton>(1811)->click();
            EXPECT_FALSE(Enabled(d, 1816));
            EXPECT_TRUE(Enabled(d, 1815));
            d.Item<QRadioButton>(1814)->click();
            EXPECT_TRUE(Enabled(d, 1816));
            EXPECT_FALSE(Enabled(d, 1815));
            // The conversion dialog opens and closes inside this call, so its results can be
            // checked on the next lines. Its output range of 0 to 100 also becomes the display
            // range.
            d.SendCommand(1816);
            EXPECT_EQ(nestedRuns, 1);
            EXPECT_EQ(ReadEditNumber(Text(d, 1602)), 0.0f);
            EXPECT_EQ(ReadEditNumber(Text(d, 1601)), 100.0f);
            EXPECT_EQ(d.Conversion().inputMax, 5.0f);
            d.SendCommand(ui::IDOK);
        },
        [&](CDialog_DataConversions_Edit& c)
        {
            ++nestedRuns;
            // The copy holds the record's conversion.
            EXPECT_EQ(c.GetDlgItemText(1913), QStringLiteral("0.20"));
            EXPECT_EQ(c.GetDlgItemText(1916), QStringLiteral("7.00"));
            // The ids do not follow the order of the fields: 1913 and 1915 are the input minimum
            // and maximum, 1914 and 1916 the output minimum and maximum.
            c.SetDlgItemText(1913, QStringLiteral("1"));
            c.SetDlgItemText(1915, QStringLiteral("5"));
            c.SetDlgItemText(1914, QStringLiteral("0"));
            c.SetDlgItemText(1916, QStringLiteral("100"));
            c.SendCommand(ui::IDOK);
        });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(f.record->ConversionFlags(), 2);
    EXPECT_EQ(f.record->ReMap()->InputMin(), 1.0f);
    EXPECT_EQ(f.record->ReMap()->InputMax(), 5.0f);
    EXPECT_EQ(f.record->ReMap()->OutputMin(), 0.0f);
    EXPECT_EQ(f.record->ReMap()->OutputMax(), 100.0f);
    EXPECT_EQ(f.record->Range()->Max(), 100.0f);
    // A custom conversion involves no sensor, so the code stays -1; the next test shows the
    // opposite case.
    EXPECT_EQ(dlg.m_SensorCode, -1);
}

TEST(VisualsEditor, TemperatureSensorEntryWritesTheSensorCode)
{
    EditorFixture f(7);
    CDialog_Visuals_Editor dlg(nullptr, &f.core);
    f.Setup(dlg);
    RunEditor(dlg,
              [](CDialog_Visuals_Editor& d)
              {
                  Choose(d, 1460, 10);
                  EXPECT_EQ(Text(d, 1602), "-40"); // the sensor entry shows no decimals
                  EXPECT_EQ(Text(d, 1601), "150");
                  d.SendCommand(ui::IDOK);
              });
    // A sensor entry replaces flags, curve number and unit together. The number 14 is found twice,
    // as the curve number in the record and as the sensor code the dialog leaves for its caller.
    EXPECT_EQ(f.record->ConversionFlags(), 0x800000);
    EXPECT_EQ(f.record->CurveNumber(), 14);
    EXPECT_EQ(f.record->UnitCode(), 3);
    EXPECT_EQ(dlg.m_SensorCode, 14);
}

TEST(VisualsEditor, ValidationMessages)
{
    struct Case
    {
        const char* name;
        const char* multiplier;
        const char* minimum;
        const char* maximum;
        int answer;
        unsigned message; // 0: a text of its own
        bool closes;
    };
    // Each row has a single reason to complain: the multiplier rows use a valid range of 0 to 5,
    // and the range rows a valid multiplier of 2. A zero multiplier is a question and Yes lets it
    // through, whereas a bad range is refused outright. Text that is no number raises the same
    // question as zero.
    const Case cases[] = {
        {"zero multiplier kept", "0", "0", "5", ui::IDYES, 2791, true},
        {"zero multiplier refused", "0", "0", "5", ui::IDNO, 2791, false},
        {"multiplier that is no number", "abc", "0", "5", ui::IDNO, 2791, false},
        {"empty display range", "2", "5", "5", ui::IDOK, 0, false},
        {"display range upside down", "2", "5", "1", ui::IDOK, 0, false},
        {"display range not finite: no number, refused", "2", "nan", "inf", ui::IDOK, 23390, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorFixture f(7);
        f.record->SetScaleFactor(3.0f);
        CDialog_Visuals_Editor dlg(nullptr, &f.core);
        f.Setup(dlg);
        ui::MessageBoxRecorder boxes;
        boxes.Answer(c.answer);
        bool stayedOpen = false;
        RunEditor(dlg,
                  [&](CDialog_Visuals_Editor& d)
                  {
                      // The multiplier field can be edited for the own-range entry, so this entry
                      // has to be chosen before any text is set.
                      Choose(d, 1460, 0);
                      EXPECT_TRUE(Enabled(d, 1815));
                      d.SetDlgItemText(1815, QString::fromUtf8(c.multiplier));
                      d.SetDlgItemText(1602, QString::fromUtf8(c.minimum));
                      d.SetDlgItemText(1601, QString::fromUtf8(c.maximum));
                      d.SendCommand(ui::IDOK);
                      // This is read inside the callback, while the dialog still runs; after
                      // DoModal has returned it would say nothing about whether OK was accepted.
                      stayedOpen = d.isVisible();
                  });
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, c.message);
        EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Exclamation);
        if (c.message == 2791)
        {
            EXPECT_EQ(boxes.Shown()[0].buttons, ui::MsgButtons::YesNo);
            EXPECT_EQ(boxes.Shown()[0].text.toStdString(), std::string(res::LoadString(2791)));
        }
        EXPECT_EQ(stayedOpen, !c.closes);
        // The old factor of 3 also remains in the range rows, where the typed multiplier of 2 was
        // fine. A refused OK therefore leaves the factor unwritten, whichever check failed.
        EXPECT_EQ(f.record->ScaleFactor(), c.closes ? 0.0f : 3.0f);
    }
}

TEST(VisualsEditor, SourceChoicesAndHeaderLines)
{
    EditorFixture f(2);
    CFileStruct_DeviceRecord* second = f.holder.CreateDeviceRecord(3);
    second->SetComPort(9);
    f.holder.Header()->DeviceTemplateHeader()->AddDevice(second);
    second = f.holder.Header()->DeviceTemplateHeader()->GetDevice(1);
    std::uint16_t rpmId = 0;
    int rpmIndex = -1;
    second->FindParameterByKind(&rpmId, 3, &rpmIndex);
    CFileStruct_RenderDetailRecord* rpmDetail = second->GetParameter(rpmIndex)->RenderDetail();
    // A name of its own makes it visible that the editor takes its text from the log's record of
    // the newly chosen signal.
    rpmDetail->SetShortName(u"Drehzahl hinten");

    CDialog_Visuals_Editor dlg(nullptr, &f.core);
    f.Setup(dlg);
    dlg.m_CaptionStringId = 3167;
    ui::MessageBoxRecorder boxes;
    RunEditor(dlg,
              [&](CDialog_Visuals_Editor& d)
              {
                  EXPECT_EQ(d.windowTitle().toStdString(), std::string(res::LoadString(3167)));
                  QComboBox* source = Combo(d, 1450);
                  const int header = source->findText(QStringLiteral("+ Rq-8"));
                  ASSERT_GE(header, 0);
                  EXPECT_EQ(source->itemData(header).toInt(), -1);
                  // A heading cannot be a source: the dialog shows a notice and returns the list
                  // to the previous signal, with the kind unchanged.
                  Choose(d, 1450, header);
                  ASSERT_EQ(boxes.Shown().size(), 1u);
                  EXPECT_EQ(boxes.Shown()[0].stringId, 3168u);
                  EXPECT_EQ(boxes.Shown()[0].icon, ui::MsgIcon::Information);
                  EXPECT_EQ(source->currentData().toInt(), f.parameterId);
                  EXPECT_EQ(d.Kind(), 2);

                  // A change of source reloads the dialog from the other signal: the kind becomes
                  // 3 and the range list has the 3 entries expected for RPM.
                  Choose(d, 1450, source->findData(rpmId));
                  EXPECT_EQ(d.Kind(), 3);
                  EXPECT_EQ(d.SourceRecord(), rpmDetail);
                  EXPECT_EQ(Text(d, 1911), "Drehzahl hinten");
                  EXPECT_EQ(Combo(d, 1460)->count(), 3);
                  d.SetDlgItemText(1911, QStringLiteral("RPM"));
                  d.SendCommand(ui::IDOK);
              });
    EXPECT_EQ(dlg.m_ParameterId, rpmId);
    // OK writes into the edited record, the log's own record stays as it was.
    EXPECT_EQ(Utf16ToUtf8(f.record->ShortName()), "RPM");
    EXPECT_EQ(Utf16ToUtf8(rpmDetail->ShortName()), "Drehzahl hinten");
}

TEST(VisualsEditor, RefusesToStartWithoutItsInputs)
{
    // Each round starts from a complete setup and takes away one of the four required inputs; a
    // parameter id of -1 counts as missing. DoModal must then return -1 without showing the
    // dialog, so the driver is not called.
    for (int missing = 0; missing < 4; ++missing)
    {
        EditorFixture f(2);
        CDialog_Visuals_Editor dlg(nullptr, &f.core);
        f.Setup(dlg);
        if (missing == 0)
            dlg.m_SampleTable = nullptr;
        else if (missing == 1)
            dlg.m_Record = nullptr;
        else if (missing == 2)
            dlg.m_LogHolder = nullptr;
        else
            dlg.m_ParameterId = -1;
        bool driven = false;
        EXPECT_EQ(RunEditor(dlg, [&](CDialog_Visuals_Editor&) { driven = true; }), -1) << missing;
        EXPECT_FALSE(driven);
    }
}

TEST(VisualsEditor, UserInput2PresetFromTheDevice)
{
    EditorFixture f(8, 4);
    std::array<std::uint8_t, 256> block{};
    block[124] = 9; // preset number 5: the 150 psi sensor
    // The bytes are placed in the device beforehand. The reader function below copies nothing and
    // merely reports success for this device.
    f.device->SetConfigBlock(256, block.data());
    f.record->SetUnitCode(6);
    CDialog_Visuals_Editor dlg(nullptr, &f.core);
    f.Setup(dlg);
    int reads = 0;
    dlg.m_ReadConfigBlock = [&](CFileStruct_DeviceRecord* r)
    {
        ++reads;
        return r == f.device ? 1 : 0;
    };
    RunEditor(dlg,
              [&](CDialog_Visuals_Editor& d)
              {
                  EXPECT_EQ(d.RangeSelection(), 4);
                  Choose(d, 1460, 6);
                  d.SendCommand(ui::IDOK);
              });
    // The number of reads is left open on purpose; what matters is that the dialog asked for the
    // block at all.
    EXPECT_GE(reads, 1);
    // The preset is not the list position: entry 6 is handed back to the caller as 8. The unit in
    // the record changes from 6 to 7 with the same choice.
    EXPECT_EQ(dlg.m_Input2Preset, 8);
    EXPECT_EQ(f.record->UnitCode(), 7);
}

TEST(VisualsEditor, SnapshotForReview)
{
    EditorFixture f(7);
    CDialog_Visuals_Editor dlg(nullptr, &f.core);
    f.Setup(dlg);
    QImage image;
    RunEditor(dlg,
              [&](CDialog_Visuals_Editor& d)
              {
                  Choose(d, 1460, 8);
                  // The picture is taken while the dialog is running and with a preset entry
                  // chosen. No closing command is sent.
                  image = d.grab().toImage();
              });
    ASSERT_FALSE(image.isNull());
    // QWidget::grab returns device pixels, so this equality presumes a device pixel ratio of 1.
    EXPECT_EQ(image.size(), dlg.size());
    // The folder is created relative to the working directory. The picture is saved for a person
    // to look at and is not compared with an earlier one.
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    EXPECT_TRUE(image.save(QStringLiteral("ui_snapshots/visuals_editor.png")));
}

/*
 * Lets the user choose rows, columns and a target file, then writes the rows as comma-separated
 * text. The option controls lead into UpdateSettings, which reads them into m_settings and redraws
 * the preview. Preview and file are both made from that one struct, so they follow the same
 * options. OnOK reads the controls once more, checks the row range and the file name, and hands
 * over to ExportToFile. The rows come from m_source, which may be null and then counts as having
 * none.
 */
#include "app/ui/CDialog_Export.h"

#include <QStringList>

#include "common/FileHelpers.h"
#include "common/NumberFormat.h"
#include "display/DisplaySampleTable.h"
#include "res/StringTable.h"
#include "res/dialogs/ExportTemplate.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/Strings.h"

// Kept outside the dialog so that the next export in the same run starts in the folder of the one
// before.
std::string g_LastExportDirectory;

namespace
{
constexpr int kIdFileName = 22801;
constexpr int kIdChooseFile = 22802;
constexpr int kIdSummary = 22803;
constexpr int kIdColumnNames = 22804;
constexpr int kIdPreview = 22805;
constexpr int kIdInstruments = 22810;
constexpr int kIdGraphs = 22811;
// OnInitDialog passes the first and last of these three ids to CheckRadioButton as a range, so
// they must stay consecutive.
constexpr int kIdDateAndTime = 22821;
constexpr int kIdTime = 22822;
constexpr int kIdNoTime = 22823;
constexpr int kIdStart = 22830;
constexpr int kIdEnd = 22831;

// A row number as the user types it (1 the first row; 0 counts as 1) made a row index.
std::uint32_t RowIndexOf(const QString& text)
{
    // A negative number turns into a huge unsigned one: -1 ends up as 4294967294. OnOK then
    // refuses it as a start row and cuts it to the last row as an end row.
    const auto v = static_cast<std::uint32_t>(TextToInt(text.toStdString()));
    return v != 0 ? v - 1 : 0;
}
} // namespace

// The dialog keeps the bare pointer and does not delete it, so the source must outlive the dialog.
CDialog_Export::CDialog_Export(IExportSource* source, QWidget* parent)
    : ui::Dialog(res::ExportTemplate(), parent), m_source(source)
{
    Map().Command(kIdChooseFile, [this] { OnChooseFile(); });
    for (const int id : {kIdSummary, kIdColumnNames, kIdInstruments, kIdGraphs})
        Map().Command(id, [this] { UpdateSettings(); });
    for (const int id : {kIdDateAndTime, kIdTime, kIdNoTime})
        Map().Command(id, [this, id] { OnTimeRadio(id); });
}

std::uint32_t CDialog_Export::RowCount() const
{
    const CDisplaySampleTable* table = m_source ? m_source->SampleTable() : nullptr;
    return table ? table->GetRowCount() : 0;
}

bool CDialog_Export::OnInitDialog()
{
    // With no rows the dialog gives its message and cancels itself before any control is filled.
    const std::uint32_t n = RowCount();
    if (n == 0)
    {
        ui::MessageBoxId(res::StringId(3179), ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
        EndDialog(ui::IDCANCEL);
        return false;
    }
    // Rows are shown counted from 1, while the export counts from 0: a table of 250 rows shows 1
    // and 250, which RowIndexOf turns back into 0 and 249.
    SetDlgItemText(kIdStart, QStringLiteral("1"));
    SetDlgItemText(kIdEnd, QString::number(n));
    CheckDlgButton(kIdSummary, true);
    CheckDlgButton(kIdColumnNames, true);
    CheckRadioButton(kIdDateAndTime, kIdNoTime, kIdTime);
    CheckDlgButton(kIdInstruments, true);
    CheckDlgButton(kIdGraphs, true);
    // Takes the defaults just set into m_settings, so that settings and preview match the controls
    // from the start.
    UpdateSettings();
    return true;
}

void CDialog_Export::UpdateSettings()
{
    m_settings.summary = IsDlgButtonChecked(kIdSummary) ? 1 : 0;
    m_settings.columnNames = IsDlgButtonChecked(kIdColumnNames) ? 1 : 0;
    // The first checked button wins, and with none checked the date and time are exported.
    if (IsDlgButtonChecked(kIdDateAndTime))
        m_settings.timeMode = kExportDateAndTime;
    else if (IsDlgButtonChecked(kIdTime))
        m_settings.timeMode = kExportTimeOfDay;
    else if (IsDlgButtonChecked(kIdNoTime))
        m_settings.timeMode = kExportTimeNone;
    else
        m_settings.timeMode = kExportDateAndTime;
    m_settings.screenFlags[0] = IsDlgButtonChecked(kIdInstruments) ? 1 : 0;
    m_settings.screenFlags[1] = IsDlgButtonChecked(kIdGraphs) ? 1 : 0;

    // The preview: rows 0 to 3, whether they exist or not, then "...".
    std::string preview;
    // A text buffer and no file selects output to memory. Without a source nothing is written and
    // the preview is just the dots.
    WriteExport(&preview, 0, 3, nullptr);
    preview += "...";
    // The edit keeps line breaks as LF.
    SetDlgItemText(kIdPreview, QString::fromStdString(preview).replace(QStringLiteral("\r\n"),
                                                                       QStringLiteral("\n")));
}

int CDialog_Export::WriteExport(std::string* text, std::uint32_t first, std::uint32_t last,
                                platform::File* file)
{
    // The leading :: reaches the free function; the bare name would find this member, which does
    // not take these arguments.
    return m_source ? ::WriteExport(*m_source, text, first, last, file, m_settings) : 0;
}

int CDialog_Export::WriteChunk(platform::File* file, std::string_view text)
{
    // Without the leading :: this would call itself without end.
    return ::WriteChunk(file, text);
}

// Keeps exactly one of the three buttons checked. A button that reads unchecked after its click
// passes the choice on: kIdNoTime hands it to kIdTime, and the other two hand it to kIdNoTime.
void CDialog_Export::OnTimeRadio(int id)
{
    if (id == kIdNoTime)
    {
        if (IsDlgButtonChecked(kIdNoTime))
        {
            CheckDlgButton(kIdDateAndTime, false);
            CheckDlgButton(kIdTime, false);
        }
        else
            CheckDlgButton(kIdTime, true);
    }
    else if (IsDlgButtonChecked(id))
    {
        for (const int other : {kIdDateAndTime, kIdTime, kIdNoTime})
            if (other != id)
                CheckDlgButton(other, false);
    }
    else
        CheckDlgButton(kIdNoTime, true);
    UpdateSettings();
}

// Texts and patterns alternate, and an empty text ends the list. "CSV|*.csv;*.txt||" splits into
// four parts, the last two empty, and becomes "CSV (*.csv *.txt)".
QString CDialog_Export::FileFilter(const QString& pipeList)
{
    const QStringList parts = pipeList.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    {
        const QString& text = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (text.isEmpty())
            break;
        // A text with a parenthesis is taken to name its patterns already and is used unchanged.
        filters << (text.contains(QLatin1Char('('))
                        ? text
                        : text + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

void CDialog_Export::OnChooseFile()
{
    ui::FileDialogRequest request;
    request.save = true;
    request.filter = FileFilter(ui::LoadText(res::StringId(23340)));
    request.defaultExt = QStringLiteral("csv");
    request.owner = this;
    std::string folder = g_LastExportDirectory;
    // Until a folder has been remembered, the chooser starts beside the open document.
    if (folder.empty() && m_source)
        GetDirectoryOfPath(m_source->DocumentPathName(), &folder);
    request.folder = QString::fromStdString(folder);
    const std::optional<QString> chosen = ui::ChooseFile(request);
    if (!chosen || chosen->isEmpty())
        return;
    SetDlgItemText(kIdFileName, *chosen);
    const std::string path = chosen->toStdString();
    const auto slash = path.rfind('/');
    // The slash itself is dropped: "/home/u/a.csv" leaves "/home/u".
    if (slash != std::string::npos)
        g_LastExportDirectory = path.substr(0, slash);
}

void CDialog_Export::OnOK()
{
    UpdateSettings();
    const std::uint32_t n = RowCount();
    if (n == 0)
    {
        ui::MessageBoxId(res::StringId(3179), ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
        return;
    }
    const std::uint32_t first = RowIndexOf(GetDlgItemText(kIdStart));
    std::uint32_t last = RowIndexOf(GetDlgItemText(kIdEnd));
    // An end past the table is cut back, but a start past it is refused: with 100 rows, 1 to 500
    // exports indexes 0 to 99, while 101 to 500 gives the message.
    if (last >= n)
        last = n - 1;
    if (first >= n || first > last)
    {
        ui::MessageBoxId(res::StringId(3180), ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
        return;
    }
    const QString name = GetDlgItemText(kIdFileName);
    if (name.isEmpty())
    {
        ui::MessageBoxId(res::StringId(3182), ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
        return;
    }
    std::uint32_t count = 0;
    int systemError = 0;
    // m_source cannot be null here, because a missing source has no rows and returned above.
    const ExportFileResult result =
        ExportToFile(*m_source, name.toStdString(), first, last, m_settings, &count, &systemError);
    if (result == kExportOpenFailed || result == kExportWriteFailed)
    {
        // The system's own reason first, in a plain box; the program's message when it gave none.
        if (systemError != 0)
            ui::MessageBoxText(name + QStringLiteral(": ") + qt_error_string(systemError),
                               ui::MsgIcon::None, ui::MsgButtons::Ok, this);
        else
            ui::MessageBoxFormat(res::StringId(2778), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok,
                                 name.toStdString());
        return;
    }
    // Only a written file closes the dialog; after a refusal or failure it stays open with its
    // entries.
    if (result == kExportWritten)
    {
        ui::MessageBoxFormat(res::StringId(23338), ui::MsgIcon::Information, ui::MsgButtons::Ok,
                             count);
        EndDialog(ui::IDOK);
    }
}

/*
 * Edits an output curve of points at whole volts, read from a device port and written back on OK.
 * The points are held in AFR whatever unit is shown, and the edit texts are the source: ReadPoints
 * parses them, ShowPoints writes them. DrawGraph reads the edits before it requests a repaint, so
 * code that changes m_points must call ShowPoints before DrawGraph or the old texts overwrite the
 * change. A timer repeats DrawGraph, which lets the curve follow typing. Switching to the default
 * settings parks the user's own points in m_backupPoints until they are chosen again.
 */
#include "device/ui/CDialog_LinearWB.h"

#include "app/AppCore.h"
#include "common/NumberFormat.h"
#include "common/ProfileSection.h"
#include "device/PortHolder.h"
#include "device/SerialPort_Velmarist.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "res/dialogs/Dialog354_LinearWB.h"
#include "ui/MessageBox.h"
#include "ui/NumberField.h"
#include "ui/TimerIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>

// Lets the label paint itself first, then has the dialog read the edits and schedule the curve.
// Until OnInitDialog sets m_dialog this is a plain label.
void CStatic_Graph::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_dialog)
        m_dialog->DrawGraph();
}

CDialog_LinearWB::CDialog_LinearWB(QWidget* parent) : ui::Dialog(res::Dialog354_LinearWB(), parent)
{
    BindControl(3401, m_graph);
    Map().SelChange(1941, [this] { OnUnitChange(); });
    Map().Command(1942, [this] { OnCalculate(); });
    Map().Command(3511, [this] { OnDefaultSettings(); });
    Map().Command(3512, [this] { OnOwnSettings(); });
}

bool CDialog_LinearWB::AfrShown() const
{
    const auto* combo = Item<QComboBox>(1941);
    return combo && combo->currentIndex() == 0;
}

bool CDialog_LinearWB::OnInitDialog()
{
    if (!m_prefs)
        m_prefs = &AppCore().settings.prefs;
    if (m_deviceList && m_deviceIndex >= 0 &&
        static_cast<std::uint32_t>(m_deviceIndex) < m_deviceList->DeviceCount())
        m_device = m_deviceList->GetDevice(m_deviceIndex);
    // Device, holder and port may each be null; the lookups pass that on, so one test of the port
    // covers all three cases.
    m_portHolder = m_device ? m_device->GetPortHolder() : nullptr;
    m_port = m_portHolder ? m_portHolder->port : nullptr;
    if (!m_port)
    {
        EndDialog(ui::IDCANCEL);
        return true;
    }

    // The label only supplies the rectangle: the dialog paints the curve itself, and a visible
    // child would cover it.
    if (m_graph)
        m_graph->hide();
    for (int i = 0; i < kLinearWBPointCount; ++i)
        if (auto* edit = Item<QLineEdit>(kFirstEdit + i))
            edit->setMaxLength(4);

    int tableRead = 0;
    if (!ReadLinearWBSetting(*m_port, m_configBlock.data(), m_outputTable.data(), tableRead))
    {
        EndDialog(ui::IDCANCEL);
        return true;
    }
    // The flag bit counts only when the table was read as well; otherwise the dialog starts on the
    // default settings.
    m_mode = tableRead ? (m_configBlock[kLinearWBConfigByte] & kLinearWBOwnTableBit) : 0;
    CheckRadioButton(3511, 3512, m_mode ? 3512 : 3511);

    if (auto* combo = Item<QComboBox>(1941))
    {
        combo->clear();
        combo->addItem(ui::LoadText(res::StringId(3307)));
        combo->addItem(ui::LoadText(res::StringId(3308)));
        combo->setCurrentIndex(0);
    }
    m_afrShown = 1;

    // Point i is the curve's value at i volts, so point 3 is sampled at 3.0 V. The saved words are
    // applied afterwards, on top of these samples.
    for (int i = 0; i < kLinearWBPointCount; ++i)
        m_points[i] = AfrAtVolt(static_cast<float>(i));

    if (m_store)
    {
        CPreferencesSection section(*m_store);
        LoadLinearWBArray(section, m_prefs->LinearWBTable);
    }
    else
        m_prefs->LinearWBTable.clear();
    RestoreSavedLinearPoints(m_points, m_prefs->LinearWBTable);

    if (m_mode == 0)
    {
        // The own points are kept before the defaults replace them, so OnOwnSettings has something
        // to restore in a dialog that opened on the defaults.
        m_backupPoints = m_points;
        m_points = LinearWBDefaultPoints();
        EnableEdits(false);
    }

    if (m_graph)
        m_graph->m_dialog = this;
    SetTimer(ui::kTimerLinearWbGraph, kGraphPeriodMs);
    ShowPoints();
    UpdateAxisLabels();
    DrawGraph();
    return true;
}

float CDialog_LinearWB::AfrAtVolt(float volts) const
{
    return LinearWBAfrAtVolt(m_outputTable.data(), volts);
}

// Takes the unit from the combo box and converts lambda entries to AFR. Points take on the
// precision of the text: 14.68 is shown as "14.7" and comes back as 14.7.
void CDialog_LinearWB::ReadPoints()
{
    m_afrShown = AfrShown() ? 1 : 0;
    for (int i = 0; i < kLinearWBPointCount; ++i)
    {
        // A point whose text is no number (yet) keeps its value.
        const std::optional<double> typed =
            ui::ParseNumberText(GetDlgItemText(kFirstEdit + i), ui::NumberKind::Real);
        if (!typed)
            continue;
        float v = static_cast<float>(*typed);
        if (!m_afrShown)
            v *= kLambdaToAfr;
        m_points[i] = v;
    }
}

QString CDialog_LinearWB::PointText(int i) const
{
    return m_afrShown ? ui::FormatQ("%.1f", m_points[i])
                      : ui::FormatQ("%.2f", m_points[i] / kLambdaToAfr);
}

// Stops at the first refused text. With endsOnly the inner edits are skipped, because OnCalculate
// overwrites those points anyway.
bool CDialog_LinearWB::PointTextsAreNumbers(bool endsOnly)
{
    for (int i = 0; i < kLinearWBPointCount; ++i)
    {
        if (endsOnly && i != 0 && i != kLinearWBPointCount - 1)
            continue;
        if (!ui::ReadNumberField(*this, kFirstEdit + i, ui::NumberKind::Real, PointText(i)))
            return false;
    }
    return true;
}

void CDialog_LinearWB::ShowPoints()
{
    m_afrShown = AfrShown() ? 1 : 0;
    for (int i = 0; i < kLinearWBPointCount; ++i)
        SetDlgItemText(kFirstEdit + i, PointText(i));
}

// The scale labels carry the unit that the edits do not show: lambda figures beside AFR entries,
// and AFR figures beside lambda entries.
void CDialog_LinearWB::UpdateAxisLabels()
{
    if (AfrShown())
    {
        SetDlgItemText(1817, ui::LoadText(res::StringId(3310)));
        SetDlgItemText(2107, QStringLiteral("0.65"));
        SetDlgItemText(2108, QStringLiteral("1.43"));
    }
    else
    {
        SetDlgItemText(1817, ui::LoadText(res::StringId(3311)));
        SetDlgItemText(2107, QStringLiteral("9.6"));
        SetDlgItemText(2108, QStringLiteral("21.0"));
    }
}

QRect CDialog_LinearWB::GraphRect() const
{
    return m_graph ? m_graph->geometry() : QRect();
}

QPoint CDialog_LinearWB::PointToGraph(const QRect& rect, int i) const
{
    int x = 0, y = 0;
    // The far edges are left + width and top + height, one more than QRect::right() and bottom()
    // return: left 10 and width 100 give 110, not 109.
    LinearWBPointToGraph(rect.left(), rect.top(), rect.left() + rect.width(),
                         rect.top() + rect.height(), i, m_points[i], x, y);
    return {x, y};
}

void CDialog_LinearWB::DrawGraph()
{
    ReadPoints();
    const QRect r = GraphRect();
    if (!r.isEmpty())
        update(r);
}

void CDialog_LinearWB::PaintGraph(QPainter& painter)
{
    const QRect r = GraphRect();
    if (r.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);
    // The frame covers the rectangle with its right and bottom edges inside it.
    painter.drawRect(r.left(), r.top(), r.width() - 1, r.height() - 1);
    std::array<QPoint, kLinearWBPointCount> p;
    for (int i = 0; i < kLinearWBPointCount; ++i)
        p[i] = PointToGraph(r, i);
    for (int i = 0; i + 1 < kLinearWBPointCount; ++i)
        painter.drawLine(p[i], p[i + 1]);
    for (const QPoint& q : p)
        painter.fillRect(QRect(q.x() - 1, q.y() - 1, 2, 2), Qt::black);
}

void CDialog_LinearWB::paintEvent(QPaintEvent* event)
{
    ui::Dialog::paintEvent(event);
    // m_dialog is set late in OnInitDialog, so nothing is drawn before the points are loaded.
    if (!m_graph || !m_graph->m_dialog)
        return;
    QPainter painter(this);
    PaintGraph(painter);
}

void CDialog_LinearWB::OnTimer(int id)
{
    if (id == ui::kTimerLinearWbGraph)
        DrawGraph();
}

// Checks the texts in the unit on display, without converting them, which is why the unit flag
// goes along. On failure it selects the offending edit and returns 0.
int CDialog_LinearWB::ValidatePoints(int endsOnly, int ascending)
{
    std::array<double, kLinearWBPointCount> values{};
    std::array<QString, kLinearWBPointCount> texts;
    for (int i = 0; i < kLinearWBPointCount; ++i)
    {
        texts[i] = GetDlgItemText(kFirstEdit + i);
        values[i] = TextToDouble(texts[i].toStdString());
    }
    const LinearWBCheck check =
        CheckLinearWBValues(values.data(), AfrShown() ? 1 : 0, endsOnly, ascending);
    if (check.ok)
        return 1;
    // This message takes no arguments; the others are formatted with the rejected text and the
    // limit.
    if (check.messageId == 3293)
        ui::MessageBoxId(check.messageId, ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
    else
        ui::MessageBoxFormat(check.messageId, ui::MsgIcon::Information, ui::MsgButtons::Ok,
                             texts[check.edit].toStdString(), check.limit);
    if (auto* edit = Item<QLineEdit>(kFirstEdit + check.edit))
    {
        edit->setFocus();
        edit->selectAll();
    }
    return 0;
}

void CDialog_LinearWB::EnableEdits(bool on)
{
    for (int i = 0; i < kLinearWBPointCount; ++i)
        EnableDlgItem(kFirstEdit + i, on);
    EnableDlgItem(1942, on);
}

void CDialog_LinearWB::OnUnitChange()
{
    // The edits still hold the old unit: a refused one gets its point back in that unit.
    PointTextsAreNumbers(false);
    ReadPoints();
    // ReadPoints has just read old-unit texts as if they were in the new unit, and this undoes it.
    // Going from AFR to lambda, "14.7" was multiplied by kLambdaToAfr, and the division brings
    // back 14.7 AFR.
    if (m_afrShown != m_editUnit)
    {
        for (float& p : m_points)
            p = m_afrShown ? p * kLambdaToAfr : p / kLambdaToAfr;
        m_editUnit = m_afrShown;
    }
    ShowPoints();
    UpdateAxisLabels();
    DrawGraph();
}

void CDialog_LinearWB::OnCalculate()
{
    ReadPoints();
    if (!PointTextsAreNumbers(true))
        return;
    if (!ValidatePoints(1, 0))
        return;
    // Spreads the inner points evenly between the ends: 10.0 and 20.0 give a step of 2.0 and the
    // points 12, 14, 16 and 18.
    const float step = (m_points[5] - m_points[0]) / 5.0f;
    for (int k = 1; k <= 4; ++k)
        m_points[k] = m_points[0] + static_cast<float>(k) * step;
    ShowPoints();
    UpdateAxisLabels();
    DrawGraph();
}

void CDialog_LinearWB::OnDefaultSettings()
{
    if (m_mode == 0)
        return;
    m_mode = 0;
    // Picks up the latest typing before the backup is taken; after ShowPoints the edits hold the
    // defaults.
    ReadPoints();
    m_backupPoints = m_points;
    m_points = LinearWBDefaultPoints();
    ShowPoints();
    UpdateAxisLabels();
    DrawGraph();
    EnableEdits(false);
}

void CDialog_LinearWB::OnOwnSettings()
{
    if (m_mode == 1)
        return;
    // No ReadPoints comes first here, since the edits show the defaults and the own points exist
    // only in the backup.
    m_points = m_backupPoints;
    m_mode = 1;
    ShowPoints();
    UpdateAxisLabels();
    DrawGraph();
    EnableEdits(true);
}

void CDialog_LinearWB::OnOK()
{
    ReadPoints();
    if (!PointTextsAreNumbers(false))
        return;
    if (!ValidatePoints(0, 1))
        return;
    const LinearWBOutputTable table = LinearWBTableOfPoints(m_points);
    m_outputTable = table;
    const int own = IsDlgButtonChecked(3512) ? 1 : 0;
    const int ok =
        m_port && WriteLinearWBSetting(*m_port, m_configBlock.data(), m_outputTable.data(), own);
    // A failed write leaves the dialog open and the preferences untouched; they are updated only
    // once the port has accepted the table.
    if (!ok)
    {
        ui::MessageBoxId(res::StringId(2660), ui::MsgIcon::Exclamation, ui::MsgButtons::Ok, this);
        return;
    }
    m_prefs->LinearWBTable = LinearWBPointsToWords(m_points);
    if (m_store)
    {
        CPreferencesSection section(*m_store);
        SaveLinearWBArray(section, m_prefs->LinearWBTable);
    }
    EndDialog(ui::IDOK);
}

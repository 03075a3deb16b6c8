/*
 * Edits up to kSlots device connections as rows of controls backed by a working copy of the device
 * list, so the current log stays as it is until OK. Row 0 comes from the dialog template and
 * further rows are replicated below it on demand. The handlers write each choice into the working
 * record and raise a changed flag for the slot, and a timer polls the slots and shows status, lamp
 * and log. OnOK stops the timer, verifies the rows and hands their ports to the current devices.
 * On the other ways out the ports are given back, with m_Destroyed guarding against doing so
 * twice.
 */
#include "device/ui/CDialog_Connect.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <charconv>

#include "app/AppCore.h"
#include "app/UserInterface.h"
#include "common/TextFormat.h"
#include "common/ui/CDynamicLED.h"
#include "common/ui/WindowHelpers.h"
#include "device/DeviceCommandMode.h"
#include "device/PortHolder.h"
#include "logdata/Catalogue.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructHeaders.h"
#include "logdata/LogFileHolder.h"
#include "logdata/SampleCollector.h"
#include "platform/SerialPort.h"
#include "res/dialogs/ConnectTemplate.h"
#include "ui/MessageBox.h"
#include "ui/Shell.h"
#include "ui/Strings.h"
#include "ui/TimerIds.h"

namespace
{
// The controls of one row, as base ids of row 0, in the order of the replicator's sets.
constexpr std::uint16_t kRowIds[12] = {1125, 1071, 1111, 1161, 1181, 1211,
                                       1141, 1231, 1031, 1051, 1251, 1281};
// Replicated sets start at row 1, so their base ids are those of row 0 plus one: set k has the ids
// of row k + 1.
constexpr std::uint16_t kRowIdsPlusOne[12] = {1126, 1072, 1112, 1162, 1182, 1212,
                                              1142, 1232, 1032, 1052, 1252, 1282};
// Position i means the same control in the id, kind and style arrays and in m_RowRects, so an
// entry added or moved in one must be matched in the others.
constexpr std::uint16_t kRowKinds[12] = {2, 2, 2, 0, 0, 0, 0, 0, 3, 3, 0, 1};
namespace s = ui::style;
constexpr ui::StyleBits kRowStyles[12] = {s::GroupBoxButton,
                                          s::Group | s::TabStop | s::AutoRadioButton,
                                          s::TabStop | s::AutoRadioButton,
                                          0,
                                          0,
                                          0,
                                          s::NoWordWrap,
                                          0,
                                          s::VScroll | s::TabStop | s::DropDownList,
                                          s::VScroll | s::DropDownList,
                                          0,
                                          s::Number | s::AutoHScroll};
// Controls below the rows, moved as rows are added.
constexpr std::uint16_t kBottomIds[10] = {1321, 1322, 1323, 1297, 2020, 1324, 1299, 1300, 1, 2};
// Device type of each entry of a type combo.
constexpr int kTypeTable[8] = {1, 2, 3, 11, 12, 13, 14, 15};

// A control's id is its base plus the row, so the port combo of row 3 is 1031 + 3 = 1034. The
// handlers subtract the base to get the row back.
constexpr int kGroup = 1125, kOn = 1071, kOff = 1111, kStatus = 1141, kLed = 1231, kPort = 1031,
              kType = 1051, kCylinders = 1281;
constexpr int kLogEdit = 2020, kRowToggle = 1301, kNumberCombo = 1323, kSearch = 1299,
              kDeviceManager = 1300;

// The length is passed along because a string_view need not end in a zero byte.
QString Q(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString TypeEntryText(int type)
{
    if (type == 1)
        return ui::LoadText(2662);
    if (type == 12)
        return ui::LoadText(22955);
    return Q(GetDeviceLongName(type));
}

// Decides which devices of the current log take up a row. ApplyToCurrentLog applies it in both of
// its passes over the devices, so they pair the same devices with the same rows.
bool IsSlotDevice(const CFileStruct_DeviceRecord* d)
{
    return d && d->State() != -1 && IsLiveDeviceType(d->TypeCode());
}
} // namespace

CDialog_Connect::CDialog_Connect(QWidget* parent, CVMRAppCore* core)
    : ui::Dialog(res::ConnectTemplate(), parent), m_core(core ? *core : AppCore()), m_Slots(m_core)
{
    // Only the upper bound is applied here; OnInitDialog deals with zero and negative values.
    m_RowsPreference = std::min(m_core.settings.prefs.InitialNDevs, 8);
    std::vector<std::string> texts;
    // Loads twelve consecutive texts, as many as there are controls in a row.
    for (unsigned id = 2541; id <= 2552; ++id)
        texts.emplace_back(res::LoadString(res::StringIdBase(2541) + (id - 2541)));
    m_Rows.Initialize(this, kRowIdsPlusOne, kRowKinds, kRowStyles, &texts);
    for (int r = 0; r < kSlots; ++r)
        m_LedIds.push_back(static_cast<std::uint16_t>(kLed + r));

    Map().Command(kRowToggle, [this] { OnToggleRows(); });
    Map().SelChange(kNumberCombo, [this] { OnDeviceCountChanged(); });
    Map().Command(kSearch, [this] { OnSearchDevices(); });
    Map().Command(kDeviceManager, [this] { OnDeviceManager(); });
    // One handler serves the button of every row: id 1073 is 1073 - 1071 = row 2.
    Map().CommandRange(kOn, kOn + kSlots - 1, [this](int id) { OnSlotOn(id - kOn); });
    Map().CommandRange(kOff, kOff + kSlots - 1, [this](int id) { OnSlotOff(id - kOff); });
    Map().SelChangeRange(kPort, kPort + kSlots - 1, [this](int id) { OnPortChanged(id - kPort); });
    Map().SelChangeRange(kType, kType + kSlots - 1, [this](int id) { OnTypeChanged(id - kType); });
}

// OnDestroy gives the ports back itself and then sets m_Destroyed, so this is for a dialog
// destroyed without passing through it.
CDialog_Connect::~CDialog_Connect()
{
    // A dialog that ended without OK or Cancel still gives its ports back.
    if (m_Slots.WorkingCount() > 0 && !m_Destroyed)
        m_Slots.GiveBackPorts();
}

// Set k is row k + 1, so with sets 0 to 2 the highest row is 3. With no sets the highest set is -1
// and the result is row 0.
int CDialog_Connect::HighestRow() const
{
    return m_Rows.HighestSet() + 1;
}

CDynamicLED* CDialog_Connect::Led(int r) const
{
    return r >= 0 && r < kSlots ? m_Leds[static_cast<std::size_t>(r)] : nullptr;
}

CFileStruct_DeviceRecord* CDialog_Connect::CurrentDevice(int i) const
{
    CFileStruct_DeviceTemplateHeader* list = m_Slots.CurrentList();
    return list && i >= 0 ? list->GetDevice(i) : nullptr;
}

// ---- Opening and layout --------------------------------------------------------------------

bool CDialog_Connect::OnInitDialog()
{
    // A stored value outside 1-8 (negative read as signed, or an edited 0) counts as 8 and 1.
    if (m_RowsPreference < 0)
        m_RowsPreference = 8;
    m_RowsPreference = std::clamp(m_RowsPreference, 1, 8);
    SetDlgItemText(kRowToggle, m_RowsPreference == 8 ? QStringLiteral("-") : QStringLiteral("+"));

    if (!m_Slots.CurrentList() || !m_Slots.WorkingList())
    {
        // The exit is queued so that it runs from the event loop, after this initialisation has
        // returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        return true;
    }
    BuildWorkingCopy();

    m_LogFont = QFont(QStringLiteral("Courier New"));
    m_LogFont.setStyleHint(QFont::TypeWriter);
    m_LogFont.setFixedPitch(true);
    m_LogFont.setPixelSize(12);
    if (QWidget* log = GetDlgItem(kLogEdit))
        log->setFont(m_LogFont);

    if (m_DeviceNumberMode == 0)
    {
        QWidget* group = GetDlgItem(1324);
        QWidget* logGroup = GetDlgItem(1297);
        if (group && logGroup)
        {
            // The shift that brings the group to the left edge of the log group is applied to its
            // two buttons as well. With the log group at 10 and the group at 200, all three move
            // by -190.
            const int dx = logGroup->x() - group->x();
            group->move(group->x() + dx, group->y());
            for (int id : {kSearch, kDeviceManager})
                if (QWidget* w = GetDlgItem(id))
                    w->move(w->x() + dx, w->y());
        }
    }

    // These rectangles are the one-row layout from which all later positions are worked out. They
    // are taken after the shift above and before rows are added, or the offsets would start from
    // the wrong place.
    m_RowRects.assign(12, QRect());
    for (int i = 0; i < 12; ++i)
        if (QWidget* w = GetDlgItem(kRowIds[i]))
            m_RowRects[static_cast<std::size_t>(i)] = w->geometry();
    for (std::size_t i = 0; i < m_BottomRects.size(); ++i)
        if (QWidget* w = GetDlgItem(kBottomIds[i]))
            m_BottomRects[i] = w->geometry();
    m_DialogRect = geometry();
    m_DialogRect.setSize(size());

    // Needs the working copy, because the number selected can depend on which records are on.
    FillDeviceNumberCombo();
    // Row 0 gets here what CreateRows gives each replicated row: filled combos, radios and a
    // status text. ShowWorkingCopy then overwrites them with the records.
    FillSlotCombos(0);
    SetSlotRadios(0, true, false);
    SetDlgItemText(kStatus, ui::LoadText(2616));
    ShowWorkingCopy();

    // In this mode the combo is hidden, but its selection still holds the preferred number of
    // rows, so the handler is run by hand to create them.
    if (m_DeviceNumberMode == 0)
        OnDeviceCountChanged();

    BindLed(0, false);
    // Started last, so that rows, records and lamp are in place before the first poll.
    SetTimer(ui::kTimerConnectPoll, kPollPeriodMs);
    return true;
}

int CDialog_Connect::BuildWorkingCopy()
{
    return m_Slots.BuildWorkingCopy();
}

// Brings the number of rows to that of the records, at most kSlots, and then fills each row. It
// returns 0 and changes nothing when the working copy is empty.
int CDialog_Connect::ShowWorkingCopy()
{
    const int n = std::min(m_Slots.WorkingCount(), kSlots);
    if (n == 0)
        return 0;
    if (n != m_SlotCount)
        SetSlotCount(n);
    for (int r = 0; r < n; ++r)
        ShowSlot(r, m_Slots.Working(r));
    return 1;
}

void CDialog_Connect::BindLed(int r, bool blinking)
{
    if (r < 0 || r >= kSlots)
        return;
    QWidget* host = GetDlgItem(kLed + r);
    if (!host)
        return;
    // A reference into the array, so the lamp made below is remembered and later calls for this
    // row use it again. It is created as a child of its host widget, which therefore deletes it.
    CDynamicLED*& led = m_Leds[static_cast<std::size_t>(r)];
    if (!led)
        led = new CDynamicLED(host);
    led->AttachToWindow(host, kBlinkPeriodMs, CDynamicLED::ID_LED_GREEN);
    if (!blinking)
        led->ShowDim();
    led->update();
}

// Rows are placed one group box height plus a gap of 2 pixels apart.
int CDialog_Connect::RowPitch() const
{
    return m_RowRects.empty() ? 0 : m_RowRects[0].height() + 2;
}

// The height is worked out from the stored one-row rectangle, not from the present size, so
// repeated calls do not add up. With a pitch of 32, four rows make the dialog 3 * 32 = 96 pixels
// taller than one.
void CDialog_Connect::FitDialogHeight(int n)
{
    QRect rect = m_DialogRect;
    rect.setBottom(rect.bottom() + (n - 1) * RowPitch());
    CenterRectOnScreen(rect);
    setFixedSize(rect.size());
    // The rectangle is in screen coordinates, so a dialog embedded in a parent is resized but not
    // moved.
    if (!parentWidget() || isWindow())
        move(rect.topLeft());
    update();
}

void CDialog_Connect::MoveBottomControls(int n)
{
    for (std::size_t i = 0; i < m_BottomRects.size(); ++i)
        if (QWidget* w = GetDlgItem(kBottomIds[i]))
            w->setGeometry(m_BottomRects[i].translated(0, (n - 1) * RowPitch()));
}

// Creates sets first to last and gives each the starting state of an off slot. It stops with 0 at
// the first set that fails; the sets made before it remain.
int CDialog_Connect::CreateRows(int first, int last)
{
    for (int k = first; k <= last; ++k)
    {
        std::vector<QRect> rects(12);
        // Set k lies k + 1 pitches below row 0, so set 0 lands directly beneath it.
        for (int i = 0; i < 12; ++i)
            rects[static_cast<std::size_t>(i)] =
                m_RowRects[static_cast<std::size_t>(i)].translated(0, (k + 1) * RowPitch());
        if (!m_Rows.CreateSet(rects, k, &m_LedIds))
            return 0;
        BindLed(k + 1, false);
        FillSlotCombos(k + 1);
        CheckDlgButton(kOn + 1 + k, false);
        CheckDlgButton(kOff + 1 + k, true);
        SetDlgItemText(kStatus + 1 + k, ui::LoadText(2616));
        // Titles count from 1, so set k, which is row k + 1, is numbered k + 2.
        SetDlgItemText(kGroup + 1 + k, ui::FormatId(3188, k + 2));
    }
    return 1;
}

// Both arguments are row counts. Going from 2 to 5 shows rows 2 to 4, which are sets 1 to 3; going
// from 5 to 2 hides those sets. Hidden sets are kept, and only ones that do not exist yet are
// created.
void CDialog_Connect::ShowRows(int from, int to)
{
    if (to > from)
    {
        if (to - 2 > m_Rows.HighestSet() && !CreateRows(m_Rows.HighestSet() + 1, to - 2))
            return;
        if (to - 2 >= from - 1 && to >= 2)
            m_Rows.ShowSets(std::max(from - 1, 0), to - 2, true);
        for (int r = std::max(from, 1); r < to; ++r)
        {
            CFileStruct_DeviceRecord* w = m_Slots.Working(r);
            if (!w)
            {
                // A row that has a record keeps it, so hiding and showing a row need not lose its
                // settings. Only a row without one gets a new record that is off, which then takes
                // over the port and type its combos show.
                w = m_Slots.AppendOffRecord();
                if (!w)
                    continue;
                if (auto* port = Item<QComboBox>(kPort + r); port && port->currentIndex() >= 0)
                {
                    w->SetComPort(port->currentIndex() + 1);
                    m_Slots.portChanged[static_cast<std::size_t>(r)] = 1;
                }
                OnTypeChanged(r);
            }
            SetDlgItemText(kCylinders + r, QString::number(static_cast<int>(
                                               m_Slots.cylinders[static_cast<std::size_t>(r)])));
        }
    }
    else if (to < from && from >= 2)
    {
        // Row 0 is no set and cannot be hidden, so with n rows left the first set to hide is n -
        // 1.
        const int first = std::max(to - 1, 0);
        if (first <= from - 2)
            m_Rows.ShowSets(first, from - 2, false);
    }
}

int CDialog_Connect::SetSlotCount(int n)
{
    n = std::clamp(n, 1, kSlots);
    const int c = m_SlotCount;
    if (n == c)
        return 1;
    if (n > c)
    {
        // Growing makes room first: the dialog is enlarged and the bottom controls move down
        // before the rows appear. Shrinking goes the opposite way, so rows and bottom controls do
        // not overlap in between.
        FitDialogHeight(n);
        MoveBottomControls(n);
        ShowRows(c, n);
    }
    else
    {
        ShowRows(c, n);
        MoveBottomControls(n);
        FitDialogHeight(n);
    }
    // Updated last, because ShowRows works from the difference between the old count and the new.
    m_SlotCount = n;
    return 1;
}

void CDialog_Connect::FillDeviceNumberCombo()
{
    auto* combo = Item<QComboBox>(kNumberCombo);
    if (!combo)
        return;
    combo->clear();
    int h = 1;
    // h ends as the number of rows needed to reach the last record that is on. Records on in rows
    // 0 and 2 give 3, and none on gives 1.
    for (int r = 0; r < m_Slots.WorkingCount(); ++r)
        if (CFileStruct_DeviceRecord* w = m_Slots.Working(r); w && w->State() == 1)
            h = r + 1;
    int selected;
    if (m_DeviceNumberMode)
    {
        // The list is made long enough to include h: a preference of 2 with h = 3 offers 1 to 3
        // and selects 3.
        m_RowsPreference = std::min(std::max(m_RowsPreference, h), 8);
        selected = h;
    }
    else
    {
        m_RowsPreference = std::min(m_RowsPreference, 8);
        selected = m_RowsPreference;
    }
    for (int i = 1; i <= m_RowsPreference; ++i)
        combo->addItem(QString::number(i));
    combo->setCurrentIndex(selected - 1);
    if (m_DeviceNumberMode == 0)
        for (int id : {kNumberCombo, 1322, 1321})
            ShowDlgItem(id, false);
}

void CDialog_Connect::OnDeviceCountChanged()
{
    auto* combo = Item<QComboBox>(kNumberCombo);
    if (!combo)
        return;
    // A combo without a selection gives 0 here and is ignored.
    const int n = combo->currentIndex() + 1;
    if (n < 1)
        return;
    // The rows come first, because showing them appends records that are missing; the working copy
    // is then fitted to the resulting count.
    SetSlotCount(n);
    m_Slots.ResizeWorkingCopy(m_SlotCount);
}

void CDialog_Connect::OnToggleRows()
{
    // Switches between 8 and 4, and a preference other than 8 goes to 8 first. The choice is also
    // kept in the application's preferences.
    m_RowsPreference = m_RowsPreference == 8 ? 4 : 8;
    m_core.settings.prefs.InitialNDevs = m_RowsPreference;
    SetSlotCount(m_RowsPreference);
    SetDlgItemText(kRowToggle, m_RowsPreference == 4 ? QStringLiteral("+") : QStringLiteral("-"));
}

// ---- Slot helpers ---------------------------------------------------------------------------

int CDialog_Connect::FreeComNumber() const
{
    WordArray used;
    GetSlotPorts(used);
    int highest = 0;
    for (std::uint16_t p : used)
        highest = std::max<int>(highest, p);
    auto isUsed = [&](int p) { return FindWord(used, static_cast<std::uint16_t>(p)) >= 0; };
    // Prefers the number after the highest in use, up to 12: with 3 and 5 in use it returns 6.
    // With 2 and 12 in use this loop has nothing to try, and the next finds the lowest free
    // number, 1. The result is 0 if all 255 are taken.
    for (int p = highest + 1; p <= 12; ++p)
        if (!isUsed(p))
            return p;
    for (int p = 1; p <= 255; ++p)
        if (!isUsed(p))
            return p;
    return 0;
}

int CDialog_Connect::FillSlotCombos(int r)
{
    if (r < 0 || r >= kSlots)
        return 0;
    auto* port = Item<QComboBox>(kPort + r);
    auto* type = Item<QComboBox>(kType + r);
    if (!port || !type)
        return 0;
    port->clear();
    // Asked for after this row's combo has been cleared, so the row's own earlier choice does not
    // count as in use.
    const int free = FreeComNumber();
    for (int p = 1; p <= 255; ++p)
        port->addItem(ui::FormatId(2617, p));
    port->setCurrentIndex(free > 0 ? free - 1 : -1);
    type->clear();
    for (int t : kTypeTable)
        type->addItem(TypeEntryText(t));
    // Entry 1 is device type 2 in kTypeTable.
    type->setCurrentIndex(1);
    return 1;
}

int CDialog_Connect::ShowSlot(int r, CFileStruct_DeviceRecord* record)
{
    if (r < 0 || r >= kSlots || !record)
        return 0;
    auto* port = Item<QComboBox>(kPort + r);
    auto* type = Item<QComboBox>(kType + r);
    // All controls are checked before the first is written, so an incomplete row is left as it is
    // instead of half filled.
    if (!port || !type || !GetDlgItem(kOn + r) || !GetDlgItem(kOff + r) ||
        !GetDlgItem(kStatus + r) || !GetDlgItem(kCylinders + r))
        return 0;
    const int state = record->State();
    SetSlotRadios(r, state == 1, state != 1);
    SetDlgItemText(kStatus + r, ui::LoadText(record->PortStatus() != 0 ? 2618 : 2619));
    const int com = record->ComPort();
    // Entry i is COM i + 1; a number outside 1 to 255 leaves the combo without a selection.
    port->setCurrentIndex(com >= 1 && com <= 255 ? com - 1 : -1);
    SelectSlotType(r, record->TypeCode());
    SetDlgItemText(kCylinders + r, QString::number(static_cast<int>(
                                       m_Slots.cylinders[static_cast<std::size_t>(r)])));
    return 1;
}

int CDialog_Connect::SelectSlotType(int r, int type)
{
    auto* combo = r >= 0 && r < kSlots ? Item<QComboBox>(kType + r) : nullptr;
    if (!combo)
        return 0;
    int entry = -1;
    // Type 4 has no entry of its own and is shown as type 2. StoreSlot allows for this when it
    // reads the row back.
    for (int i = 0; i < 8; ++i)
        if (kTypeTable[i] == type || (type == 4 && kTypeTable[i] == 2))
        {
            entry = i;
            break;
        }
    combo->setCurrentIndex(entry);
    return entry >= 0 ? 1 : 0;
}

// Translates the row's selection into a device type, and does more than read: it also resets
// version and revision of the working record. That happens on every successful call, including
// those made through StoreSlot for a device of the current log.
int CDialog_Connect::ReadSlotType(int r, int& type)
{
    type = 0;
    auto* combo = r >= 0 && r < kSlots ? Item<QComboBox>(kType + r) : nullptr;
    const int sel = combo ? combo->currentIndex() : -1;
    if (sel < 0 || sel >= 8)
        return 0;
    type = kTypeTable[sel];
    if (CFileStruct_DeviceRecord* w = m_Slots.Working(r))
    {
        w->SetVersion(type == 1 ? 1 : 0);
        w->SetRevision(0);
    }
    return 1;
}

// Copies the controls of a row into the given record, which may be the working record or a device
// of the current log. A result of 0 is no rollback: when the port is missing, the type has been
// written already.
int CDialog_Connect::StoreSlot(int r, CFileStruct_DeviceRecord* record)
{
    if (r < 0 || r >= kSlots || !record)
        return 0;
    int type = 0;
    if (!ReadSlotType(r, type))
        return 0;
    if (type == 2)
    {
        // The combo cannot tell type 4 from type 2, so a record of type 4 keeps its type when the
        // row says 2.
        if (record->TypeCode() != 4)
            record->SetTypeCode(2);
    }
    else if (type >= 0 && type <= 16)
        record->SetTypeCode(type);
    auto* port = Item<QComboBox>(kPort + r);
    if (!port || port->currentIndex() < 0)
        return 0;
    record->SetComPort(port->currentIndex() + 1);
    record->SetState(IsDlgButtonChecked(kOn + r) ? 1 : 0);
    // Trimmed because from_chars accepts no leading blanks. It reads a decimal point whatever the
    // locale is, and stops at the first character that does not fit, so 4x gives 4.
    const std::string text = GetDlgItemText(kCylinders + r).trimmed().toStdString();
    float cylinders = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cylinders);
    // Written as a negated comparison so that NaN is caught along with zero and negative numbers.
    // Text such as an empty string, 0 or -2 ends up as 1.
    if (ec != std::errc() || !(cylinders > 0.0f))
        cylinders = 1.0f;
    m_Slots.cylinders[static_cast<std::size_t>(r)] = cylinders;
    record->SetEngineCylinders(cylinders);
    return 1;
}

void CDialog_Connect::SetSlotRadios(int r, bool on, bool off)
{
    if (r < 0 || r >= kSlots)
        return;
    CheckDlgButton(kOn + r, on);
    CheckDlgButton(kOff + r, off);
}

void CDialog_Connect::GetSlotPorts(WordArray& out) const
{
    out.clear();
    for (int r = 0; r <= HighestRow() && r < kSlots; ++r)
    {
        auto* port = Item<QComboBox>(kPort + r);
        const int sel = port ? port->currentIndex() : -1;
        // A row without a choice still adds a 0, so that the position in the array remains the row
        // number.
        out.push_back(static_cast<std::uint16_t>(sel >= 0 ? sel + 1 : 0));
    }
}

void CDialog_Connect::GetSlotStates(WordArray& out) const
{
    out.clear();
    for (int r = 0; r <= HighestRow() && r < kSlots; ++r)
    {
        const CFileStruct_DeviceRecord* w = m_Slots.Working(r);
        const int state = w ? w->State() : -1;
        // 0xFFFF marks a row without a record or with some other state. It equals neither on nor
        // off, so SearchPorts does not take such a row for a free one.
        out.push_back(state == 1 ? 1 : state == 0 ? 0 : 0xFFFF);
    }
    while (out.size() < 8)
        out.push_back(0xFFFF);
}

void CDialog_Connect::AppendLog(std::string_view text)
{
    auto* edit = Item<QPlainTextEdit>(kLogEdit);
    if (text.empty() || !edit)
        return;
    // The full text is kept in m_LogText and the edit is filled from it each time. Line ends are
    // converted for the control alone; m_LogText keeps its own.
    AppendConnectionLog(m_LogText, text);
    QString shown = QString::fromStdString(m_LogText);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(shown);
    // Replacing the whole text loses the scroll position, so the view is moved to the newest
    // lines.
    if (QScrollBar* bar = edit->verticalScrollBar())
        bar->setValue(bar->maximum());
}

// ---- Slot handlers --------------------------------------------------------------------------

void CDialog_Connect::OnSlotOn(int r)
{
    CFileStruct_DeviceRecord* w = CConnectionSlots::ValidSlot(r) ? m_Slots.Working(r) : nullptr;
    if (!w)
        return;
    w->SetState(1);
    m_Slots.onOffChanged[static_cast<std::size_t>(r)] = 1;
}

void CDialog_Connect::OnSlotOff(int r)
{
    CFileStruct_DeviceRecord* w = CConnectionSlots::ValidSlot(r) ? m_Slots.Working(r) : nullptr;
    if (!w)
        return;
    w->SetState(0);
    m_Slots.onOffChanged[static_cast<std::size_t>(r)] = 1;
}

void CDialog_Connect::OnTypeChanged(int r)
{
    CFileStruct_DeviceRecord* w = CConnectionSlots::ValidSlot(r) ? m_Slots.Working(r) : nullptr;
    if (!w)
        return;
    int type = 0;
    if (ReadSlotType(r, type) && type >= 0 && type <= 16)
        w->SetTypeCode(type);
    // Raised even when the combo has no selection, in which case the record keeps its type.
    m_Slots.typeChanged[static_cast<std::size_t>(r)] = 1;
}

void CDialog_Connect::OnPortChanged(int r)
{
    CFileStruct_DeviceRecord* w = CConnectionSlots::ValidSlot(r) ? m_Slots.Working(r) : nullptr;
    auto* port = w ? Item<QComboBox>(kPort + r) : nullptr;
    if (!port || port->currentIndex() < 0)
        return;
    w->SetComPort(port->currentIndex() + 1);
    m_Slots.portChanged[static_cast<std::size_t>(r)] = 1;
    // Choosing a port also turns the slot on. The radios are set for the eye, and OnSlotOn then
    // brings the record and its flag in line with them.
    SetSlotRadios(r, true, false);
    OnSlotOn(r);
}

// ---- Polling --------------------------------------------------------------------------------

void CDialog_Connect::OnTimer(int id)
{
    if (id == ui::kTimerConnectPoll)
        Poll();
}

int CDialog_Connect::Poll()
{
    // When the poll cannot begin, the rows keep their last status.
    if (!m_Slots.BeginPoll(m_SlotCount, theConnectPollCollector))
        return 0;
    for (int r = 0; r < std::clamp(m_SlotCount, 0, kSlots); ++r)
        PollSlot(r);
    // Statuses are shown after all slots have been polled, so every row describes the same round.
    UpdateSlotStatus();
    return 1;
}

void CDialog_Connect::PollSlot(int r)
{
    m_Slots.PollSlot(r, theConnectPollCollector);
}

void CDialog_Connect::UpdateSlotStatus()
{
    // Every slot's status, up to the first missing record.
    for (int r = 0; r < std::clamp(m_SlotCount, 0, kSlots); ++r)
    {
        int state = 0, portStatus = 0, bytes = 0, frames = 0;
        if (!m_Slots.SlotCounts(r, theConnectPollCollector, state, portStatus, bytes, frames))
            break;
        DescribeSlot(r, state, portStatus, bytes, frames);
    }
}

void CDialog_Connect::DescribeSlot(int r, int state, int portStatus, int bytes, int frames)
{
    ApplyDescription(r, m_Slots.DescribeSlot(r, state, portStatus, bytes, frames));
}

void CDialog_Connect::ApplyDescription(int r, const SlotDescription& d)
{
    // The status text and the log are written even for a row that has no lamp yet; just the lamp
    // part is skipped.
    SetDlgItemText(kStatus + r, QString::fromStdString(d.status));
    AppendLog(d.log);
    CDynamicLED* led = Led(r);
    if (!led)
        return;
    switch (d.lamp)
    {
    case SlotLamp::RedSteady:
        // The colour is set before the lamp is switched, so that it lights in the new one.
        led->m_ColourId = CDynamicLED::ID_LED_RED;
        led->ShowBright();
        break;
    case SlotLamp::GreenSteady:
        led->m_ColourId = CDynamicLED::ID_LED_GREEN;
        led->ShowBright();
        break;
    case SlotLamp::GreenBlinking:
        // Attaching again sets green and the normal blink period. Passing true leaves out the
        // dimming that other callers of BindLed ask for.
        BindLed(r, true);
        break;
    case SlotLamp::RedFastBlink:
        led->m_ColourId = CDynamicLED::ID_LED_RED;
        led->ShowBlinking(kFastBlinkPeriodMs);
        break;
    }
}

void CDialog_Connect::OnSearchDevices()
{
    // No poll may run while the ports are closed for the search. They are reopened before the
    // timer starts again, so the next poll finds them open.
    KillTimer(ui::kTimerConnectPoll);
    if (m_core.connectionCopy)
        m_core.connectionCopy->CloseDevicePorts();
    WordArray ports;
    for (int p = 1; p <= 255; ++p)
        ports.push_back(static_cast<std::uint16_t>(p));
    SearchPorts(&ports);
    if (CFileStruct_DeviceTemplateHeader* working = m_Slots.WorkingList())
        working->ReopenDevicePorts();
    SetTimer(ui::kTimerConnectPoll, kPollPeriodMs);
}

int CDialog_Connect::SearchPorts(const WordArray* ports)
{
    if (!ports)
        return 0;
    PortSearchResult found;
    if (!m_Slots.SearchPorts(
            *ports, [this](const std::string& s) { AppendLog(s); }, found))
        return 0;

    WordArray rowPorts, rowStates;
    GetSlotPorts(rowPorts);
    GetSlotStates(rowStates);
    // Gives a found port to a row. With rows on COM 3, 4 and 5 and only the first one on, finding
    // 5 turns on row 2, and finding 7 then puts COM 7 into row 1, the first row that is off. A
    // port that finds no such row is passed over.
    auto assign = [&](std::uint16_t com)
    {
        const int at = FindWord(rowPorts, com);
        if (at >= 0 && at < kSlots)
        {
            SetSlotRadios(at, true, false);
            rowStates[static_cast<std::size_t>(at)] = 1;
            OnSlotOn(at);
            return;
        }
        for (std::size_t r = 0; r < rowStates.size() && r < rowPorts.size(); ++r)
        {
            if (rowStates[r] != 0)
                continue;
            const int row = static_cast<int>(r);
            if (auto* combo = Item<QComboBox>(kPort + row))
                combo->setCurrentIndex(com - 1);
            SetSlotRadios(row, true, false);
            // The local copies are updated too, so the next found port does not take this row
            // again and a repeated number is recognised.
            rowStates[r] = 1;
            rowPorts[r] = com;
            if (CFileStruct_DeviceRecord* w = m_Slots.Working(row))
            {
                w->SetComPort(com);
                m_Slots.portChanged[r] = 1;
            }
            OnSlotOn(row);
            return;
        }
    };
    // The order of the lists decides which ports get the rows that are off when there are not
    // enough for all.
    for (const WordArray* list : {&found.openWithoutData, &found.openUnknown, &found.detected})
        for (std::uint16_t com : *list)
            assign(com);
    return 1;
}

void CDialog_Connect::OnDeviceManager()
{
    // Linux has no device manager: the desktop shows the folder whose links give the COM
    // numbers their devices; when it cannot, the user is told where that folder is.
    ui::OpenWithDesktopOrTell(QString::fromStdString(platform::ComPortLinkFolder()),
                              res::StringId(29072), this);
}

// ---- Handover -------------------------------------------------------------------------------

void CDialog_Connect::OnOK()
{
    // Polling has to stop while ports change hands. If the handover is turned down the dialog
    // stays open, and the timer is started again.
    KillTimer(ui::kTimerConnectPoll);
    if (!ApplyToCurrentLog())
    {
        SetTimer(ui::kTimerConnectPoll, kPollPeriodMs);
        return;
    }
    EndDialog(ui::IDOK);
}

void CDialog_Connect::OnCancel()
{
    KillTimer(ui::kTimerConnectPoll);
    m_Slots.GiveBackPorts();
    EndDialog(ui::IDCANCEL);
}

void CDialog_Connect::OnDestroy()
{
    // Ended without OK or Cancel (closed by its owner): the ports go back all the same.
    if (m_Slots.WorkingCount() > 0)
        m_Slots.GiveBackPorts();
    if (m_Rows.HighestSet() >= 0)
    {
        // The lamps of replicated rows live on statics that stay; the rows themselves go.
        m_Rows.DestroySets(m_Rows.HighestSet(), &m_LedIds);
    }
    m_Destroyed = 1;
}

// Finds out the device type of a slot, contacting the device if the slot is on. The answer is in
// type, where 0 means no record or no selected type; the return value is 1 in every case.
int CDialog_Connect::VerifySlotDevice(int slot, int& type)
{
    CFileStruct_DeviceRecord* w =
        CConnectionSlots::ValidSlot(slot) ? m_Slots.Working(slot) : nullptr;
    type = 0;
    if (!w)
        return 1;
    type = w->TypeCode();
    // Remembered before contact, which can change the record's type. The message below is meant
    // for a device that turns out to be type 1 when it was not set as that before.
    const bool wasType1 = type == 1;
    const bool on = IsDlgButtonChecked(kOn + slot);
    int rowType = 0;
    if (!ReadSlotType(slot, rowType))
    {
        type = 0;
        return 1;
    }
    type = rowType;
    AppendLog(text::Format(res::LoadString(3186), slot + 1, GetDeviceShortName(rowType)));
    // A slot that is off is not contacted; its type is taken from the record as it stands.
    if (!on)
    {
        type = w->TypeCode();
        return 1;
    }
    CVMRAppCore& core = m_core;
    // After a successful contact the record's type counts, not the one chosen in the row. If
    // contact fails and the record has not become type 1, the row's choice stands.
    if (ContactWithOwnCommandMode(w, nullptr, 1,
                                  [&core](int com, int deviceType, int* status)
                                  { return core.OpenDevicePort(com, deviceType, status, 1, 1); }))
        type = w->TypeCode();
    else if (!wasType1 && w->TypeCode() == 1)
    {
        ui::MessageBoxFormat(2796, ui::MsgIcon::Information, ui::MsgButtons::Ok, slot + 1,
                             res::LoadString(2662), res::LoadString(2662));
        type = 1;
    }
    return 1;
}

// Decides whether a device may change its type; 1 means go on and 0 means stop. With apply 0 it
// only asks, and with apply 1 an upgrade also adds the new type's parameters to the current log.
int CDialog_Connect::CheckTypeChange(int oldType, int index, int newType, int apply)
{
    GetUserInterface().MakeFirstScreenPlots();
    // The index names both the device of the current log and the row whose type is reset.
    CFileStruct_DeviceRecord* device = CurrentDevice(index);
    if (!device)
        return 0;
    switch (ClassifyTypeChange(oldType, newType))
    {
    case TypeChange::Same:
    case TypeChange::Downgrade:
        return 1;
    case TypeChange::Upgrade:
        if (apply && m_core.currentLog)
            AddParametersForType(*m_core.currentLog, *device, newType);
        return 1;
    case TypeChange::Refused:
        break;
    }
    if (CConnectionSlots::ValidSlot(index))
    {
        // The row goes back to the old type before the question is asked, and OnTypeChanged
        // carries that into the working record. If a change from 3 to 11 is refused and the user
        // answers OK, the write-back finds 3 on both sides and does not ask again.
        SelectSlotType(index, oldType);
        OnTypeChanged(index);
    }
    const int answer =
        ui::MessageBoxFormat(2773, ui::MsgIcon::Information, ui::MsgButtons::OkCancel, index + 1,
                             GetDeviceShortName(oldType), GetDeviceShortName(newType));
    return answer == ui::IDOK ? 1 : 0;
}

// Works in three passes: verify the rows that have a device, write them into the current devices,
// and create devices for the rows left over. A result of 0 leaves the dialog open, and OnOK starts
// polling again.
int CDialog_Connect::ApplyToCurrentLog()
{
    AppendLog("\r\n");
    CFileStruct_DeviceTemplateHeader* current = m_Slots.CurrentList();
    if (!current || !m_core.currentLog)
        return 0;
    // Taken before devices are added, so the passes below see just those that were there at the
    // start.
    const int count = static_cast<int>(current->DeviceCount());

    // Verification: each row is stored into its working record and its device confirmed.
    for (int i = 0, j = 0; i < count && j < kSlots; ++i)
    {
        CFileStruct_DeviceRecord* d = current->GetDevice(i);
        CFileStruct_DeviceRecord* w = m_Slots.Working(j);
        // i counts devices and j counts rows. A device that takes no row is skipped without
        // advancing j, so if only the first and third devices qualify, they belong to rows 0 and
        // 1.
        if (!IsSlotDevice(d) || !w)
            continue;
        StoreSlot(j, w);
        const int oldType = d->TypeCode();
        int newType = 0;
        VerifySlotDevice(j, newType);
        // apply is 0 here, so the parameters of the log are not touched while a later row can
        // still stop the handover.
        if (IsLiveDeviceType(w->TypeCode()) && oldType != newType &&
            !CheckTypeChange(oldType, j, newType, 0))
            return 0;
        ++j;
    }

    WordArray states;
    GetSlotStates(states);
    // At least one slot must be on; otherwise the user is told and nothing is written back.
    if (FindWord(states, 1) < 0)
    {
        ui::MessageBoxId(2774, ui::MsgIcon::Information, ui::MsgButtons::Ok, this);
        return 0;
    }

    // Write-back: rows into the current devices, ports handed over.
    int j = 0;
    for (int i = 0; i < count && j < kSlots; ++i)
    {
        CFileStruct_DeviceRecord* d = current->GetDevice(i);
        CFileStruct_DeviceRecord* w = m_Slots.Working(j);
        if (!IsSlotDevice(d) || !w)
            continue;
        // Read before StoreSlot, which overwrites the device's type with that of the row. The new
        // type comes from the working record, which contact with the device may have corrected.
        const int oldType = d->TypeCode();
        StoreSlot(j, d);
        const int newType = w->TypeCode();
        if (oldType != newType)
        {
            if (!CheckTypeChange(oldType, i, newType, 1))
                return 0;
            if (newType <= 16)
                d->SetTypeCode(newType);
            d->SetVersion(w->Version());
            d->SetRevision(w->Revision());
        }
        // The holder moves once: from here on only the current device refers to it.
        m_Slots.takenOver[static_cast<std::size_t>(j)] = nullptr;
        CConnectionSlots::HandOverPort(*d, *w);
        ++j;
    }

    // Rows without a device become new devices.
    for (; j < m_Slots.WorkingCount() && j < kSlots; ++j)
    {
        // j carries on from the write-back, so these are the rows beyond the last existing slot
        // device.
        CFileStruct_DeviceRecord* w = m_Slots.Working(j);
        int type = 0;
        VerifySlotDevice(j, type);
        if (!w || !IsLiveDeviceType(w->TypeCode()))
            continue;
        CFileStruct_DeviceRecord* d = m_core.currentLog->CreateDeviceRecord(type);
        if (!d)
            continue;
        CFileStruct_DeviceRecord* added = d;
        // A device the list does not accept still belongs to this method and is deleted here. Its
        // port has not been handed over yet, so it stays with the working record.
        if (!current->AddDevice(d))
        {
            delete d;
            continue;
        }
        StoreSlot(j, added);
        m_Slots.takenOver[static_cast<std::size_t>(j)] = nullptr;
        CConnectionSlots::HandOverPort(*added, *w);
    }

    // Reached once the write-back and the new devices are done; the working records are no longer
    // needed after that.
    m_Slots.ClearWorkingCopy();
    return 1;
}

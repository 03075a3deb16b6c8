/*
 * Runs the application's main window: it builds the menus, toolbar and status bar, routes commands
 * by id and keeps the menus in step with the current log. The constructor creates the parts in a
 * fixed order, after which a periodic timer refreshes the toolbar state and the title. A command
 * is tried against the frame's own ids first and then handed to the target; state queries take the
 * same route. Opening a top-level popup rebuilds the menus if the dirty flag is set, then
 * refreshes that popup's items. The window placement travels through the preferences, read at
 * construction and stored on closing.
 */
#include "app/ui/MainFrame.h"

#include "app/AppCore.h"
#include "app/RecordingSuspendGuard.h"
#include "app/ui/CDialog_StartupNotice.h"
#include "common/ui/CToolbarFullColor.h"
#include "common/ui/MenuHelpers.h"
#include "logdata/Catalogue.h"
#include "logdata/LogFileHolder.h"
#include "res/StringTable.h"
#include "res/bitmaps/ToolbarButtons.h"
#include "res/menus/Menu2130.h"
#include "res/menus/Menu2131.h"
#include "res/menus/Menu2132.h"
#include "res/menus/Menu2133.h"
#include "res/menus/Menu2134.h"
#include "res/menus/Menu2138.h"
#include "res/menus/Menu2139.h"
#include "res/menus/Menu2149.h"
#include "res/menus/Menu2151.h"
#include "res/menus/Menu2152.h"
#include "res/menus/Menu300.h"
#include "ui/Menus.h"
#include "ui/Strings.h"
#include "ui/TimerIds.h"
#include "ui/TimerSet.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace
{

// Ordered small, medium, large; the index is the same choice that picks the picture strips in
// SetToolbarIconSize.
constexpr int kToolbarIconCommands[3] = {1350, 1351, 1352};
// Indexed by pane. The first value is a minimum, as that pane stretches; the others are lower
// bounds for fixed widths.
constexpr int kPaneWidths[CMainFrame::kPaneCount] = {20, 86, 86, 86, 66};
constexpr int kPaneTextMargin = 6;

// The widest text of a position pane: the time, or a count of seven digits (days of rows).
QString LongestPaneText(int pane)
{
    constexpr unsigned kCount = 9999999;
    switch (pane)
    {
    case 1:
        return ui::FormatId(23384, 99u, 59u, 59u, 99u);
    case 2:
        return ui::FormatId(23382, kCount);
    case 3:
        return ui::FormatId(23383, kCount);
    case 4:
        return ui::FormatId(23381, kCount);
    // Pane 0 takes free text and stretches, so it has no longest text to measure.
    default:
        return QString();
    }
}
constexpr int kToolbarUpdateMs = 250;
constexpr int kNoticeGuardDelayMs = 1000;
constexpr int kCloseGuardDelayMs = 1000;
// Marks the item of "A&nsicht" that the rebuild replaces by the dashboard menu.
const char* const kDashboardEntryProperty = "vmr_dashboard_entry";

// The length is passed explicitly, so the conversion does not depend on a terminating zero.
QString FromUtf16(const std::u16string& s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

CMainFrame::CMainFrame(QWidget* parent, CVMRAppCore* core)
    : QMainWindow(parent), m_core(core ? core : &AppCore())
{
    setWindowTitle(ui::LoadText(ui::kAppTitleStringId));
    setMinimumSize(kMinTrackSize, kMinTrackSize);

    // Placement: the stored one unless the window is to open maximised.
    CAppPreferences& prefs = m_core->settings.prefs;
    // StorePlacement writes 0 for a normal window and 1 for a maximised one. In the other branch
    // the constructor only sets a fallback size; it does not maximise the window itself.
    if (prefs.Win_ShowAs == 0)
    {
        // Stands in for the screen size when Qt reports no primary screen.
        QSize screen(1024, 768);
        if (const QScreen* s = QGuiApplication::primaryScreen())
            screen = s->size();
        // This call also writes the limited width and height back into the preferences.
        const QRect r = PlacementFromPreferences(prefs, screen);
        // move() places the frame while resize() sets the size without the frame; StorePlacement
        // saves the same pair, so the window does not creep or grow from one start to the next.
        move(r.topLeft());
        resize(r.size());
    }
    else
    {
        resize(1024, 700);
    }

    // One handler covers all command ids, so toolbar buttons and menu items both get their state
    // from QueryCommand. The passed state is replaced as a whole, not merged.
    m_updateMap.UpdateCommandRange(
        1, 0xFFFF, [this](ui::CommandUI& state) { state = QueryCommand(state.id); });

    // The menus come first: CreateToolbar ends in SetToolbarIconSize, which sets a check mark in
    // the menu bar.
    CreateMenus();
    CreateToolbar();
    CreateStatusBar();

    m_timers = new ui::TimerSet([this](int id) { OnTimer(id); }, this);
    m_timers->SetTimer(ui::kTimerStartupNotice, kStartupNoticeDelayMs);

    // Toolbar buttons follow their commands' state while the program runs.
    m_toolbarUpdate = new QTimer(this);
    connect(m_toolbarUpdate, &QTimer::timeout, this,
            [this]
            {
                UpdateToolbarState();
                OnUpdateFrameTitle();
            });
    // State and title are polled, so a change in the target needs no notification and shows after
    // about a quarter of a second.
    m_toolbarUpdate->start(kToolbarUpdateMs);
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::CreateMenus()
{
    QMenuBar* bar = menuBar();
    ui::FillMenuBar(bar, res::Menu300());
    // The template's own item at this position is marked too, so that the first rebuild removes it
    // just like an entry that a rebuild inserted.
    if (QMenu* view = ui::GetSubMenu(bar, res::kMainMenuViewPos))
        if (QAction* entry = ui::GetMenuItem(view, res::kViewMenuDashboardPos))
            entry->setProperty(kDashboardEntryProperty, true);
    ui::ConnectMenuCommands(bar, [this](int id) { OnCommand(id); });
    // Every top-level popup: the rebuild when dirty, then the state of its items.
    for (int i = 0; i < ui::GetMenuItemCount(bar); ++i)
        if (QMenu* popup = ui::GetSubMenu(bar, i))
            connect(popup, &QMenu::aboutToShow, this,
                    [this, popup]
                    {
                        // The rebuild must come before the state update, or freshly inserted items
                        // would show without their state. The menu bar is passed, not the popup,
                        // because OnInitMenu ignores any other widget.
                        OnInitMenu(menuBar());
                        UpdateMenuState(popup);
                    });
    // Keys go through RunAccelerator rather than straight to OnCommand, because a key press has no
    // greyed item that would stop a disabled command.
    ui::InstallAccelerators(this, res::Accelerator300(), [this](int id) { RunAccelerator(id); });
}

void CMainFrame::CreateToolbar()
{
    m_toolbar = new CToolbarFullColor(this);
    m_toolbar->setObjectName(QStringLiteral("toolbar%1").arg(kToolbarCommand));
    m_toolbar->setWindowTitle(QStringLiteral("Symbolleiste"));
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // The buttons have to exist before the tips are set, since SetToolbarTips looks up each
    // button's action by command id.
    m_toolbar->LoadToolBar(
        std::vector<int>(res::kToolbarMainButtons.begin(), res::kToolbarMainButtons.end()));
    m_toolbar->ConnectCommands([this](int id) { OnCommand(id); });
    SetToolbarTips();
    SetToolbarIconSize(m_core->settings.prefs.ToolbarIconSize);
}

void CMainFrame::SetToolbarTips()
{
    // Each button's tip is its command's menu text in plain words; the device choosers take the
    // text of their dialog's item in the device menus.
    const ui::MenuTemplate* menus[] = {&res::Menu300(),  &res::Menu2130(), &res::Menu2131(),
                                       &res::Menu2132(), &res::Menu2133(), &res::Menu2134(),
                                       &res::Menu2138(), &res::Menu2139()};
    // The menus are searched in array order and the first one that has the id supplies the text;
    // null means that none has it.
    auto menuText = [&menus](int id) -> const char*
    {
        for (const ui::MenuTemplate* m : menus)
            if (const char* text = ui::FindMenuText(m->items, id))
                return text;
        return nullptr;
    };
    for (int id : res::kToolbarMainButtons)
    {
        // Entries that are not positive carry no command and get no tip.
        QAction* action = id > 0 ? m_toolbar->CommandAction(id) : nullptr;
        if (!action)
            continue;
        const char* text = menuText(id);
        // The extra sources count only for a button without a menu text of its own. A source with
        // a menuCommand borrows that item's text, one with 0 brings its own; the search ends in
        // effect at the first text found.
        for (const res::ToolbarTipSource& source : res::kToolbarTipSources)
            if (!text && source.button == id)
                text = source.menuCommand != 0 ? menuText(source.menuCommand) : source.text;
        if (!text)
            continue;
        const QString tip = ui::PlainMenuText(QString::fromUtf8(text));
        action->setToolTip(tip);
        action->setStatusTip(tip);
    }
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar%1").arg(kStatusBarCommand));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < kPaneCount; ++i)
    {
        // The status bar is the parent and deletes the label; m_panes only keeps a plain pointer
        // to it.
        auto* pane = new QLabel(bar);
        pane->setObjectName(QStringLiteral("pane%1").arg(PaneId(i)));
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        pane->setTextFormat(Qt::PlainText);
        if (i == 0)
        {
            // Stretch factor 1 gives this pane all the width that the fixed panes leave over.
            pane->setMinimumWidth(kPaneWidths[0]);
            bar->addWidget(pane, 1);
        }
        else
        {
            // The widths are those of a narrower font; a pane is never narrower than the
            // longest text the view writes into it.
            const int text = pane->fontMetrics().horizontalAdvance(LongestPaneText(i)) +
                             2 * pane->frameWidth() + kPaneTextMargin;
            // For pane 4, a text needing 60 pixels gives the listed 66, while one needing 74 gives
            // 74.
            pane->setFixedWidth(std::max(kPaneWidths[i], text));
            // Of fixed size, a pane's new text repaints that pane alone: the status bar is
            // not laid out again at every refresh that writes the row counts.
            pane->setFixedHeight(pane->sizeHint().height());
            bar->addPermanentWidget(pane);
        }
        m_panes[static_cast<std::size_t>(i)] = pane;
    }
}

// ---- commands ----

bool CMainFrame::OnCommand(int id)
{
    switch (id)
    {
    case kToolbarCommand:
        // isHidden() tells whether the bar itself was hidden. isVisible() would also be false
        // while the main window is not shown, and the toggle would then go the wrong way.
        m_toolbar->setHidden(!m_toolbar->isHidden());
        return true;
    case kStatusBarCommand:
        statusBar()->setHidden(!statusBar()->isHidden());
        return true;
    case kExitCommand:
        // Closing can still be refused in closeEvent; the command counts as handled either way.
        close();
        return true;
    default:
        break;
    }
    // The target sees only ids the frame does not handle itself; without a target the command is
    // reported as unhandled.
    return m_target && m_target->OnCommand(id);
}

ui::CommandUI CMainFrame::QueryCommand(int id) const
{
    ui::CommandUI state;
    state.id = id;
    RouteUpdate(state);
    return state;
}

void CMainFrame::RouteUpdate(ui::CommandUI& state) const
{
    // The exit command matches no branch: it keeps its initial state and the target is not asked
    // about it.
    if (state.id == kToolbarCommand)
        state.SetCheck(m_toolbar && !m_toolbar->isHidden() ? 1 : 0);
    else if (state.id == kStatusBarCommand)
        state.SetCheck(!statusBar()->isHidden() ? 1 : 0);
    else if (state.id != kExitCommand && m_target)
        m_target->UpdateCommand(state);
}

void CMainFrame::UpdateToolbarState()
{
    if (m_toolbar)
        m_toolbar->UpdateCommandUI(m_updateMap);
}

void CMainFrame::UpdateMenuState(QWidget* menu)
{
    ui::UpdateMenuCommandUI(menu, m_updateMap);
}

// The return value says that the key belongs to the table, not that a command ran: a key whose
// command is disabled is consumed as well. Id 0 means no match.
bool CMainFrame::PreTranslateKey(const QKeyEvent& event)
{
    const int id = ui::TranslateAccelerator(res::Accelerator300(), event);
    if (id == 0)
        return false;
    RunAccelerator(id);
    return true;
}

void CMainFrame::OnUpdateFrameTitle()
{
    const std::string document = m_target ? m_target->DocumentTitle() : std::string();
    const QString name = document.empty() ? ui::LoadText(ui::kUntitledStringId)
                                          : QString::fromUtf8(document.data(),
                                                              static_cast<qsizetype>(document.size()));
    const QString title = name + QStringLiteral(" - ") + ui::LoadText(ui::kAppTitleStringId);
    // This runs with every tick of the update timer, so the title is set only when it differs.
    if (windowTitle() != title)
        setWindowTitle(title);
}

// The state is queried afresh at the key press, so the check does not rely on what the last
// toolbar refresh found.
void CMainFrame::RunAccelerator(int id)
{
    // A command that its state query disables does not run from its key either.
    if (!QueryCommand(id).enabled)
        return;
    OnCommand(id);
}

// ---- toolbar ----

int CMainFrame::SetToolbarIconSize(int size)
{
    // Maps 2 to index 1, 3 to index 2 and everything else to 0, so an unexpected stored value such
    // as 7 gives the small pictures.
    const std::size_t choice = size == 2 ? 1 : size == 3 ? 2 : 0;
    const res::ToolbarStrips& strips = res::kToolbarStrips[choice];
    // The strips load in order and the first failure skips the rest. The result only decides the
    // return value; the icon size, the check marks and the showing of the toolbar follow in either
    // case.
    const int ok =
        CToolbarFullColor::SetFullColorImageList(m_toolbar, CToolbarFullColor::TB_SETIMAGELIST,
                                                 strips.normal, strips.pixels) &&
        CToolbarFullColor::SetFullColorImageList(m_toolbar, CToolbarFullColor::TB_SETHOTIMAGELIST,
                                                 strips.hot, strips.pixels) &&
        CToolbarFullColor::SetFullColorImageList(
            m_toolbar, CToolbarFullColor::TB_SETDISABLEDIMAGELIST, strips.disabled, strips.pixels);
    m_iconPixels = strips.pixels;
    // The buttons keep their pictures at their own size; Qt adds the button margins itself.
    m_toolbar->setIconSize(QSize(strips.pixels, strips.pixels));
    m_toolbar->updateGeometry();
    // Sets one mark and clears the other two: size 3 checks 1352 and unchecks 1350 and 1351.
    if (QMenuBar* bar = menuBar())
        for (std::size_t i = 0; i < 3; ++i)
            ui::CheckMenuItem(bar, kToolbarIconCommands[i], i == choice);
    // Choosing an icon size brings a hidden toolbar back. CreateToolbar takes this path too.
    if (m_toolbar->isHidden())
        m_toolbar->show();
    return ok ? 1 : 0;
}

// ---- status bar ----

int CMainFrame::SetPaneText(int index, const QString& text)
{
    QLabel* pane = Pane(index);
    if (!pane)
        return 0;
    // The same text again (the refresh writes the panes at every tick) repaints nothing.
    if (pane->text() != text)
        pane->setText(text);
    // An unchanged text also counts as success; 0 is kept for a bad index.
    return 1;
}

void CMainFrame::PaintPaneNow(int index)
{
    QLabel* pane = Pane(index);
    // repaint() draws at once, where update() would only queue the drawing, so a message appears
    // even while the caller keeps the event loop waiting.
    if (pane && pane->isVisible())
        pane->repaint();
}

QString CMainFrame::PaneText(int index) const
{
    QLabel* pane = Pane(index);
    return pane ? pane->text() : QString();
}

QLabel* CMainFrame::Pane(int index) const
{
    // The bounds check for all pane access sits here; it precedes the cast, which would turn a
    // negative index into a huge one.
    return index >= 0 && index < kPaneCount ? m_panes[static_cast<std::size_t>(index)] : nullptr;
}

// ---- placement ----

QRect CMainFrame::PlacementFromPreferences(CAppPreferences& prefs, const QSize& screen)
{
    // Raised first and lowered then, so that a screen smaller than the minimum wins.
    int w = std::max(prefs.Win_Width, kMinTrackSize);
    int h = std::max(prefs.Win_Height, kMinTrackSize);
    // A stored 200 x 5000 on a 1024 x 768 screen becomes 300 x 768; on a screen 280 wide the width
    // ends at 280, below the minimum.
    w = std::min(w, screen.width());
    h = std::min(h, screen.height());
    prefs.Win_Width = w;
    prefs.Win_Height = h;
    // The position is passed on as stored; only the size is limited.
    return QRect(prefs.Win_X, prefs.Win_Y, w, h);
}

void CMainFrame::StorePlacement()
{
    // A minimised window has no placement worth keeping.
    const QRect frame = frameGeometry();
    // A frame whose right or bottom edge is negative lies wholly left of or above the origin: at x
    // = -400 with a width of 300 the right edge is -101. The earlier stored values then stay, the
    // maximised flag included.
    if (isMinimized() || frame.right() < 0 || frame.bottom() < 0)
        return;
    CAppPreferences& prefs = m_core->settings.prefs;
    const bool maximised = isMaximized();
    // The flag is stored before the return below, so a maximised window records that fact while
    // the last normal position and size survive.
    prefs.Win_ShowAs = maximised ? 1 : 0;
    if (maximised || width() <= 0 || height() <= 0)
        return;
    // Position of the frame and size of the window, as they are given back at start-up.
    prefs.Win_X = pos().x();
    prefs.Win_Y = pos().y();
    prefs.Win_Width = width();
    prefs.Win_Height = height();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Done before the target is asked, so the preferences hold the placement even when the close
    // is refused.
    StorePlacement();
    // A cancelled close leaves the restart of a stopped recording to the guard's timer.
    CRecordingSuspendGuard guard(m_core, kCloseGuardDelayMs);
    // The guard lives until the function returns and so covers the whole question to the target,
    // including any dialog it opens. Without a target nothing can refuse the close.
    if (m_target && !m_target->CanCloseFrame())
    {
        event->ignore();
        return;
    }
    // The timers stop only once the close is certain; after a refused close the toolbar, title and
    // pending notice carry on as before.
    m_timers->KillAll();
    m_toolbarUpdate->stop();
    event->accept();
}

// ---- timers ----

void CMainFrame::OnTimer(int id)
{
    if (id != ui::kTimerStartupNotice)
        return;
    // Killed before the dialog opens: its modal loop still delivers timer events, and a timer left
    // running could open the notice a second time.
    m_timers->KillTimer(id);
    if (m_core->settings.prefs.ShowWarmUpWarning == 0)
        return;
    // Declared before the dialog and therefore destroyed after it, so the guard spans the whole
    // time the notice is open.
    CRecordingSuspendGuard guard(m_core, kNoticeGuardDelayMs);
    CDialog_StartupNotice notice(this, m_core);
    notice.DoModal();
}

// ---- menus ----

void CMainFrame::OnInitMenu(QWidget* menu)
{
    // The flag is cleared only when the rebuild succeeds. Without a log or a view it stays set,
    // and the next popup to open tries again.
    if (m_menusDirty && menu && menu == menuBar() && RebuildMenus())
        m_menusDirty = 0;
}

bool CMainFrame::HasView() const
{
    // The view counts as present once a central widget is set.
    return centralWidget() != nullptr;
}

std::unique_ptr<QMenu> CMainFrame::BuildInput2Menu(int offset)
{
    // An index of -3 becomes 0 and 40 becomes 12, which keeps the ids within the device range.
    offset = std::clamp(offset, 0, kMaxDeviceIndex);
    std::unique_ptr<QMenu> menu = ui::LoadMenu(res::Menu2134());
    // Has to run before the presets are appended: their ids already include the offset and would
    // otherwise be shifted twice.
    OffsetMenuCommandIds(menu.get(), offset);
    QMenu* popup = ui::GetSubMenu(menu.get(), 0);
    if (!popup)
        return nullptr;
    for (int i = 0; i < res::kInput2RuntimePresetCount; ++i)
    {
        // Separators go in front of presets 6 and 8, which sets 0 to 5 and 6 to 7 apart as groups.
        if (i == 6 || i == 8)
            ui::AppendMenuItem(popup, ui::mf::Separator, 0, QString());
        // Presets lie a fixed step apart and the device index is added within that step, so the
        // step has to be larger than 12 for ids to stay distinct. The texts have consecutive
        // string ids.
        ui::AppendMenuItem(
            popup, 0, res::kInput2RuntimePresetBase + res::kInput2RuntimePresetStep * i + offset,
            ui::LoadText(res::StringIdBase(2961) + static_cast<unsigned>(i)));
    }
    ui::AppendMenuItem(popup, ui::mf::Grayed, 0, ui::LoadText(res::StringId(2953)));
    return menu;
}

int CMainFrame::BuildDeviceMenu(const CFileStruct_DeviceRecord* record, int offset, int number,
                                std::unique_ptr<QMenu>& menu, QString& title) const
{
    // Cleared first, so that after a return of 0 the caller holds no menu; the title is then left
    // untouched.
    menu.reset();
    if (!record)
        return 0;
    const std::int32_t type = record->TypeCode();
    // Counts live devices whose state is not -1, up to and including the record. If the first slot
    // is live, the second has state -1 and the record is third, the number is 2. RebuildMenus
    // counts the same way and passes its number in.
    if (number == -1)
    {
        number = 0;
        const CLogFileHolder* log = m_core->currentLog;
        const CFileStruct_DeviceTemplateHeader* devices =
            log && log->Header() ? log->Header()->DeviceTemplateHeader() : nullptr;
        for (std::uint32_t i = 0; devices && i < devices->DeviceCount(); ++i)
        {
            const CFileStruct_DeviceRecord* d = devices->GetDevice(static_cast<int>(i));
            if (d && d->State() != -1 && IsLiveDeviceType(d->TypeCode()))
                ++number;
            // The test follows the count, so the record itself is included.
            if (d == record)
                break;
        }
    }

    const ui::MenuTemplate* source = nullptr;
    if (type == 11)
        source = &res::Menu2138();
    else if (type == 3)
        source = &res::Menu2132();
    else if (type >= 12 && type <= 15)
        source = &res::Menu2139();
    else if (type == 2)
        source = &res::Menu2130();
    else if (type == 1)
        source = &res::Menu2131();
    else if (type == 4)
        source = &res::Menu2133();
    // A type without a template, such as 10, has no device menu.
    if (!source)
        return 0;
    menu = ui::LoadMenu(*source);
    QMenu* popup = ui::GetSubMenu(menu.get(), 0);
    if (!popup)
    {
        menu.reset();
        return 0;
    }
    OffsetMenuCommandIds(menu.get(), offset);
    if (type == 1)
    {
        // The upgrade information is one command for every device; only the ranges carry the
        // device index, so that the RPM setting reaches the device it was chosen for.
        if (QAction* info = ui::FindMenuCommand(popup, res::kCommandDeviceUpgradeInfo + offset))
            ui::SetCommandId(info, res::kCommandDeviceUpgradeInfo);
    }
    // Inserted after the offset was applied to the device menu, because BuildInput2Menu has
    // already shifted its own ids.
    if (type == 4)
    {
        std::unique_ptr<QMenu> input2 = BuildInput2Menu(offset);
        if (input2)
            InsertSubMenu(nullptr, popup, input2, res::kMenu2133Input2Pos);
    }

    const std::string_view shortName = GetDeviceShortName(type);
    // Types 1 and 2 use a format with one more field, for the version text; type 2 fills it with
    // an empty string so that the port still lands in the right place.
    if (type == 1 || type == 2)
        title = ui::FormatId(res::StringId(3190), static_cast<unsigned>(number), shortName,
                             type == 1 ? "V 1.0" : "", record->ComPort());
    else
        title = ui::FormatId(res::StringId(3189), static_cast<unsigned>(number), shortName,
                             record->ComPort());
    return 1;
}

int CMainFrame::RebuildMenus()
{
    QMenuBar* bar = menuBar();
    const CLogFileHolder* log = m_core->currentLog;
    const CFileStruct_FileHeader* header = log ? log->Header() : nullptr;
    const CFileStruct_DeviceTemplateHeader* devices =
        header ? header->DeviceTemplateHeader() : nullptr;
    // All preconditions, here and for the submenus below, are checked before anything is deleted,
    // so a return of 0 leaves the menus as they were.
    if (!bar || !devices || !HasView())
        return 0;
    QMenu* deviceMenu = ui::GetSubMenu(bar, res::kMainMenuDevicesPos);
    QMenu* viewMenu = ui::GetSubMenu(bar, res::kMainMenuViewPos);
    QMenu* plotMenu = viewMenu ? ui::GetSubMenu(viewMenu, res::kViewMenuPlotSettingsPos) : nullptr;
    if (!deviceMenu || !viewMenu || !plotMenu)
        return 0;

    // 1. Back to the fixed items.
    DeleteMenuItemsFrom(deviceMenu, res::kDeviceMenuFixedItems);
    DeleteMenuItemsFrom(plotMenu, res::kPlotSettingsFixedItems);
    // Only the dashboard entry goes: a log without a dashboard leaves none to delete, and the
    // items behind it must stay.
    if (QAction* entry = ui::GetMenuItem(viewMenu, res::kViewMenuDashboardPos);
        entry && entry->property(kDashboardEntryProperty).toBool())
        ui::DeleteMenuItem(viewMenu, res::kViewMenuDashboardPos);

    // 2. Connected devices.
    const int slotCount = static_cast<int>(devices->DeviceCount());
    // Counted in a pass of its own, because the layout depends on the total: a single connected
    // device puts its commands directly into the device menu, several get a titled submenu each.
    int connected = 0;
    for (int i = 0; i < slotCount; ++i)
    {
        const CFileStruct_DeviceRecord* d = devices->GetDevice(i);
        if (d && IsLiveDeviceType(d->TypeCode()) && d->State() == 1)
            ++connected;
    }

    // 3. One menu per connected device, an entry per offline device.
    int number = 0;
    bool offlineSeen = false;
    for (int i = 0; i < slotCount; ++i)
    {
        const CFileStruct_DeviceRecord* d = devices->GetDevice(i);
        // State -1 drops a slot entirely: it is neither numbered nor listed.
        if (!d || d->State() == -1)
            continue;
        const std::int32_t type = d->TypeCode();
        if (IsLiveDeviceType(type))
        {
            // Counted before the connection test, so a number does not depend on which other
            // devices are connected: live devices with states 1, 0 and 1 give menus numbered 1 and
            // 3.
            ++number;
            // Device commands carry the index 0..12; a device beyond cannot be addressed.
            if (d->State() != 1 || i > kMaxDeviceIndex)
                continue;
            std::unique_ptr<QMenu> menu;
            QString title;
            if (!BuildDeviceMenu(d, i, number, menu, title))
                continue;
            // Read anew for each device, as every insertion moves the end.
            const int end = ui::GetMenuItemCount(deviceMenu);
            if (connected == 1)
            {
                int count = 0;
                SpliceMenuItems(deviceMenu, count, menu, end);
            }
            else
            {
                InsertSubMenu(&title, deviceMenu, menu, end);
            }
            continue;
        }
        // The separator is added once, ahead of the first entry for a device type that is not
        // live.
        if (!offlineSeen)
        {
            ui::AppendMenuItem(deviceMenu, ui::mf::Separator, 0, QString());
            offlineSeen = true;
        }
        const QString name = ui::LoadText(type == 10 ? res::StringId(2598) : res::StringId(2599)) +
                             ui::LoadText(res::StringId(2663));
        // These entries all share one command id, so the command does not tell which of them was
        // chosen.
        ui::AppendMenuItem(deviceMenu, 0, kCommandOfflineDevice, name);
    }

    // 4. Per-plot menus and the dashboard menu.
    const CFileStruct_VisHeader* vis = header->VisHeader();
    // Without a visualisation header the loop does not run, and only the check marks at the end
    // remain to be set.
    const int screens = vis ? static_cast<int>(vis->ScreenCount()) : 0;
    // Runs on across all plot screens: after a screen with two controls, the next one starts at 3.
    unsigned plotNumber = 0;
    bool dashboardDone = false;
    for (int s = 0; s < screens; ++s)
    {
        const CFileStruct_ScreenRecord* screen = vis->GetScreen(s);
        if (!screen)
            continue;
        if (screen->ScreenType() == 1)
        {
            const int controls = static_cast<int>(screen->ControlCount());
            for (int c = 0; c < controls; ++c)
            {
                const CFileStruct_VisCtrlRecord* control = screen->GetControl(c);
                // Raised before the skip below, so a missing control still uses up a number: with
                // the second one missing, the titles read 1 and 3.
                ++plotNumber;
                // The plot commands cover control indexes 0..21 only.
                if (!control || c > res::kPlotCommandLastIndex)
                    continue;
                std::unique_ptr<QMenu> menu = ui::LoadMenu(res::Menu2149());
                // The offset is the control's index within its screen, not the running plot number
                // shown in the title.
                OffsetMenuCommandIds(menu.get(), c);
                QString title = ui::FormatId(res::StringId(23318), plotNumber);
                VisCtrlParameterItem item;
                CFileStruct_DeviceRecord* owner = nullptr;
                int ownerIndex = -1;
                // The longer title needs every step to succeed, in this order: GetItem fills in
                // the parameter id that the device search then uses. If one fails, the title with
                // just the number stays.
                if (const CFileStruct_RenderDetailRecord* detail = control->RenderDetail();
                    detail && control->RenderDetailFlag() != 0 && control->GetItem(0, &item) &&
                    devices->FindDeviceByParameterId(item.parameterId, &owner, &ownerIndex) &&
                    owner)
                {
                    const std::string name =
                        text::Format(" %s ", FromUtf16(detail->ShortName()).toStdString());
                    // ownerIndex counts from 0, the title from 1.
                    title = ui::FormatId(res::StringId(23319), plotNumber, name, ownerIndex + 1,
                                         owner->ComPort());
                }
                const int at = ui::GetMenuItemCount(plotMenu);
                if (!InsertSubMenu(&title, plotMenu, menu, at))
                    continue;
                // The submenu is fetched back by the position it was inserted at, so that the
                // check mark goes to the item now in the menu bar.
                QMenu* sub = ui::GetSubMenu(plotMenu, at);
                const std::int32_t type = control->ControlType();
                // Types 11 and 12 share the plot mark; a type not named here gets no mark.
                if (type == 11 || type == 12)
                    ui::CheckMenuItem(sub, res::kPlotCommandShowAsPlot + c, true);
                else if (type == 1)
                    ui::CheckMenuItem(sub, res::kPlotCommandShowAsText + c, true);
                else if (type == 6)
                    ui::CheckMenuItem(sub, res::kPlotCommandShowAsGauge + c, true);
            }
        }
        else if (screen->ScreenType() == 2 && !dashboardDone)
        {
            // One dashboard entry, however many dashboard screens the log has.
            bool anySignals = false;
            // Stops at the first device that has a parameter; this decides which of the two
            // dashboard menus is loaded.
            for (int i = 0; i < slotCount && !anySignals; ++i)
                if (const CFileStruct_DeviceRecord* d = devices->GetDevice(i))
                    anySignals = d->ParameterCount() > 0;
            std::unique_ptr<QMenu> menu =
                ui::LoadMenu(anySignals ? res::Menu2151() : res::Menu2152());
            if (InsertSubMenu(nullptr, viewMenu, menu, res::kViewMenuDashboardPos))
            {
                // Marks the new entry so that the next rebuild recognises and deletes it.
                if (QAction* entry = ui::GetMenuItem(viewMenu, res::kViewMenuDashboardPos))
                    entry->setProperty(kDashboardEntryProperty, true);
                // Set only after a successful insertion, so a later dashboard screen can still
                // supply the entry.
                dashboardDone = true;
            }
        }
    }

    // 5. Check marks of the marker lines and the current screen.
    const std::int32_t current = vis ? vis->CurrentScreen() : -1;
    ui::CheckMenuItem(bar, 6101, m_core->settings.prefs.MarkerLines != 0);
    // Both items are set each time, which clears the mark of the previous screen. Any other value,
    // such as the -1 used without a header, leaves both unchecked.
    ui::CheckMenuItem(bar, 2371, current == 0);
    ui::CheckMenuItem(bar, 2372, current == 1);
    return 1;
}

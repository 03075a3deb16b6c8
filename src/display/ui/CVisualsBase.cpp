/*
 * Holds the default behaviour and the shared state that display elements build on. Results of 1
 * mean that a step was done or may go on, and 0 that it has nothing to work with. Attach supplies
 * the view, log and sample table, SetConfig the record and parameter, and TakeChannel then
 * subscribes to the matching sample channel, whose index the flash test reads. Drawing outside a
 * repaint goes through one painter on the view's surface, opened when first needed and closed by
 * ReleaseViewDC, which reports the rectangle as changed.
 */
#include "display/ui/CVisualsBase.h"

#include "app/AppPreferences.h"
#include "display/DisplaySampleTable.h"
#include "logdata/LogFileHolder.h"
#include "platform/Clock.h"

// Red sits in the lowest byte: 0x000080FF gives red 255, green 128 and blue 0. The top byte is
// ignored.
QColor ColorFromRecord(std::uint32_t colorRef)
{
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF), 255);
}

CVisualsBase::CVisualsBase()
{
    // Reset leaves the button pad alone, so these two values are set here only.
    m_buttonPad.visible = 1;
    m_buttonPad.rows = 1;
    // The class name is spelled out because a constructor cannot reach overrides of a derived
    // class, whose part does not exist yet.
    CVisualsBase::Reset();
}

CVisualsBase::~CVisualsBase()
{
    CVisualsBase::DeleteGdiObjects();
    // Destroying an active painter ends it on the surface, so the surface image must still exist
    // at this point. The view is not told of a change.
    m_viewDC.reset();
}

// The sample channel is not given back here: the table pointer and the index are simply forgotten,
// so LeaveChannel has to run before this. Warnings, flash times and the button pad keep their
// values.
int CVisualsBase::Reset()
{
    m_rect = VisRect{};
    m_view = nullptr;
    m_logHolder = nullptr;
    m_sampleTable = nullptr;
    m_markerList = nullptr;
    m_labelPlacer = nullptr;
    m_viewDC.reset();
    m_x = m_y = m_width = m_height = 0;
    m_cursorX = m_cursorY = 0;
    m_firstRow = 0;
    m_cursorRow = 0;
    m_tracking = false;
    m_renderDetail = nullptr;
    m_parameterId = 0;
    // Forgetting the objects without freeing them would lose them: they are freed here.
    CVisualsBase::DeleteGdiObjects();
    // This may have pointed at the view DC freed above, so it is dropped without a restore().
    m_graphics = nullptr;
    m_cursorFlags = -1;
    m_cacheIndex = -1;
    return 1;
}

// The flash state is updated even when there is no value. Without a view or preferences the flash
// time is 0, and without a view the phase is 0 too.
bool CVisualsBase::IsWarningFlashing()
{
    float value = 0.0f;
    bool hasValue = false;
    if (m_sampleTable && m_cacheIndex >= 0)
    {
        const std::uint32_t rows = m_sampleTable->GetRowCount();
        // The row count is unsigned, so 0 - 1 would wrap to 4294967295. An empty table asks for
        // row 0 instead.
        const std::uint32_t row = rows > 0 ? rows - 1 : 0;
        hasValue = m_sampleTable->GetRawValueAt(m_cacheIndex, row, &value) != 0;
    }
    std::int64_t flashTime = 0;
    const CAppPreferences* prefs = m_view ? m_view->Preferences() : nullptr;
    if (prefs)
        flashTime = prefs->WarningFlashTimeMs();
    const int phase = m_view ? m_view->FlashPhase() : 0;
    return UpdateWarningFlash(m_warnings, m_flashTimes, hasValue, value, platform::TickCount(),
                              flashTime, phase);
}

// The rectangle is added to the region already in the plan, so several elements can fill one plan.
// An empty rectangle adds nothing.
int CVisualsBase::PlanUpdate(VisualUpdatePlan* plan)
{
    if (plan && m_rect.HasArea())
        plan->dirty += QRect(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height());
    return 1;
}

int CVisualsBase::Highlight(QPainter* dc, int rightInset)
{
    if (!dc)
        return 1;
    const int w = m_rect.Width() - rightInset;
    const int h = m_rect.Height();
    if (w > 0 && h > 0)
    {
        dc->save();
        // This mode inverts the pixels underneath whatever the fill colour is, so a second call
        // with the same inset brings the old picture back. The save and restore around it keep the
        // mode from leaking into later drawing.
        dc->setCompositionMode(QPainter::RasterOp_NotDestination);
        dc->fillRect(QRect(m_rect.left, m_rect.top, w, h), Qt::black);
        dc->restore();
    }
    return 1;
}

int CVisualsBase::SetCursorTracking(bool on)
{
    m_tracking = on;
    return 1;
}

// The pointers are stored even when the result is 0. They are not owned, so the objects must
// outlive the attachment or Reset must run first.
int CVisualsBase::Attach(CVisualView* view, CLogFileHolder* logHolder,
                         CDisplaySampleTable* sampleTable, VisualMarkerList* markerList,
                         CLabelPlacer* labelPlacer)
{
    m_view = view;
    m_logHolder = logHolder;
    m_sampleTable = sampleTable;
    m_markerList = markerList;
    m_labelPlacer = labelPlacer;
    return view && logHolder && sampleTable && markerList ? 1 : 0;
}

int CVisualsBase::Paint(QPainter* dc)
{
    return dc && m_rect.HasArea() ? 1 : 0;
}

int CVisualsBase::DrawStatic(QPainter* dc)
{
    return dc ? 1 : 0;
}

int CVisualsBase::DrawDynamic(QPainter* dc)
{
    return dc ? 1 : 0;
}

int CVisualsBase::DrawOverlay(QPainter* dc)
{
    return dc ? 1 : 0;
}

int CVisualsBase::SetBounds(int x, int y, int width, int height)
{
    m_rect = VisRect{x, y, x + width, y + height};
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    return 1;
}

// Flags and position are stored even when the result is 0.
int CVisualsBase::TrackCursor(int keyFlags, int x, int y)
{
    m_cursorFlags = keyFlags;
    m_cursorX = x;
    m_cursorY = y;
    // One pixel column counts as one row: x 120 with first row 300 gives cursor row 420. The
    // result is not checked against the number of rows.
    if (m_tracking)
        m_cursorRow = x + m_firstRow;
    return m_rect.HasArea() ? 1 : 0;
}

// The cursor row is not recalculated here; it follows at the next TrackCursor while tracking is
// on.
int CVisualsBase::SetFirstRow(int row)
{
    m_firstRow = row;
    return 1;
}

int CVisualsBase::ForEachChild(int, int)
{
    return 1;
}

int CVisualsBase::HitTest(int, int)
{
    return kHitNothing;
}

int CVisualsBase::RowFromPoint(int, int*)
{
    return 0;
}

int CVisualsBase::CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate)
{
    // Without recreate, brushes that exist keep their old colour even if the record's colour has
    // changed. With it, they are freed even when the record is null.
    if (recreate)
        DeleteGdiObjects();
    if (!record)
        return 0;
    for (int i = 0; i < kBrushCount; ++i)
    {
        const std::uint32_t color = record->Colors(i);
        // Colour 0 leaves the slot empty, so Brush returns null for it and callers must check.
        if (!m_brushes[i] && color != 0)
            m_brushes[i] = std::make_unique<QBrush>(ColorFromRecord(color));
    }
    return 1;
}

int CVisualsBase::DeleteGdiObjects()
{
    for (auto& brush : m_brushes)
        brush.reset();
    m_font.reset();
    m_stringFormat.reset();
    return 1;
}

int CVisualsBase::GetConfig(CFileStruct_RenderDetailRecord** record, int* parameterId) const
{
    if (record)
        *record = m_renderDetail;
    if (parameterId)
        *parameterId = m_parameterId;
    return 1;
}

// Only the pointer is kept, so the record must stay alive while configured. The channel still
// belongs to the old settings until TakeChannel runs.
int CVisualsBase::SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId)
{
    m_renderDetail = record;
    m_parameterId = parameterId;
    m_warnings.LoadFromRecord(record);
    return 1;
}

int CVisualsBase::LookupParameterSource(int parameterId, int* comPort, int* deviceIndex)
{
    if (comPort)
        *comPort = -1;
    if (deviceIndex)
        *deviceIndex = -1;
    if (!m_logHolder || !m_renderDetail || !m_logHolder->Header())
        return 0;
    const CFileStruct_DeviceTemplateHeader* devices = m_logHolder->Header()->DeviceTemplateHeader();
    // The range is checked before the cast to 16 bits, which would turn 65537 into 1 and find the
    // wrong parameter.
    if (!devices || parameterId < 0 || parameterId > 0xFFFF)
        return 0;
    const auto id = static_cast<std::uint16_t>(parameterId);
    CFileStruct_DeviceRecord* device = nullptr;
    int index = -1;
    if (!devices->FindDeviceByParameterId(id, &device, &index) || !device ||
        !device->IsLiveDevice())
        return 0;
    if (comPort)
        *comPort = device->ComPort();
    if (deviceIndex)
        *deviceIndex = index;
    // From here the lookup also writes: the decimals go into the configured record itself, not
    // into a copy.
    if (device->TypeCode() == 4 && device->Input2DecimalsChanged)
    {
        int parameterIndex = -1;
        const CFileStruct_ParameterRecord* parameter = nullptr;
        if (device->FindParameterIndexById(id, &parameterIndex))
            parameter = device->GetParameter(parameterIndex);
        if (parameter && parameter->Kind() == 8)
        {
            m_renderDetail->SetDecimalsNegative(device->Input2DecimalsNegative);
            m_renderDetail->SetDecimalsPositive(device->Input2DecimalsPositive);
        }
    }
    return 1;
}

bool CVisualsBase::IsInReadoutBand(int x, int border, int panelWidth) const
{
    return ::IsInReadoutBand(m_rect, x, border, panelWidth);
}

bool CVisualsBase::IsNearSideEdge(int x, int border) const
{
    return ::IsNearSideEdge(m_rect, x, border);
}

bool CVisualsBase::IsNearTopBottomEdge(int y, int border) const
{
    return ::IsNearTopBottomEdge(m_rect, y, border);
}

// Each call saves the painter's state once, so it needs one DeleteGraphics before the next call;
// otherwise m_graphics is overwritten and a save stays unmatched.
QPainter* CVisualsBase::CreateGraphics(QPainter* dc)
{
    QPainter* painter = dc ? dc : AcquireViewDC();
    if (!painter)
        return nullptr;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    m_graphics = painter;
    return painter;
}

// Undoes the save but does not end the painter: a view DC stays open until ReleaseViewDC.
void CVisualsBase::DeleteGraphics()
{
    if (m_graphics)
        m_graphics->restore();
    m_graphics = nullptr;
}

QPainter* CVisualsBase::AcquireViewDC()
{
    if (m_viewDC)
        return m_viewDC.get();
    QImage* surface = m_view ? m_view->Surface() : nullptr;
    if (!surface || surface->isNull())
        return nullptr;
    auto painter = std::make_unique<QPainter>();
    // This fails, for example, while another painter is active on the same image, since Qt allows
    // one at a time. The field is filled only after success, so a view DC that is set can be drawn
    // with.
    if (!painter->begin(surface))
        return nullptr;
    m_viewDC = std::move(painter);
    return m_viewDC.get();
}

void CVisualsBase::ReleaseViewDC()
{
    if (!m_viewDC)
        return;
    // The saved state must be restored while the painter is still active, and m_graphics must not
    // outlive it.
    if (m_graphics == m_viewDC.get())
        DeleteGraphics();
    m_viewDC->end();
    m_viewDC.reset();
    if (m_view)
        m_view->SurfaceChanged(QRect(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height()));
}

std::unique_ptr<QFont> CVisualsBase::CreateArialFont(double pointSize)
{
    auto font = std::make_unique<QFont>(QStringLiteral("Arial"));
    // Qt requires a point size above zero, so zero and negative sizes become 1.
    font->setPointSizeF(pointSize > 0 ? pointSize : 1.0);
    font->setWeight(QFont::Normal);
    font->setStyle(QFont::StyleNormal);
    return font;
}

int CVisualsBase::CalcReadoutLayout(int width, int height, int* panelWidth)
{
    return ::CalcReadoutLayout(width, height, panelWidth);
}

int CVisualsBase::IsButtonPadCode(int code, int* flag)
{
    return ::IsButtonPadCode(code, flag);
}

const QBrush* CVisualsBase::Brush(int i) const
{
    return i >= 0 && i < kBrushCount ? m_brushes[i].get() : nullptr;
}

int CVisualsBase::JoinChannel()
{
    if (!m_sampleTable || !m_renderDetail || m_parameterId < 0 || m_parameterId > 0xFFFF)
        return -1;
    return m_sampleTable->SubscribeChannel(static_cast<std::uint16_t>(m_parameterId),
                                           m_renderDetail, this);
}

// Pass the index held before the new configuration. The new channel is joined first: going from 3
// to 5 subscribes 5 and then releases 3, while 3 to 3 releases nothing. If joining fails, the old
// channel is still released and the index becomes -1.
void CVisualsBase::TakeChannel(int previous)
{
    const int index = JoinChannel();
    if (previous >= 0 && previous != index && m_sampleTable)
        m_sampleTable->UnsubscribeChannel(this, previous);
    m_cacheIndex = index;
}

void CVisualsBase::LeaveChannel()
{
    if (m_sampleTable && m_cacheIndex >= 0)
        m_sampleTable->UnsubscribeChannel(this, m_cacheIndex);
    // With the index at -1 a second call does nothing.
    m_cacheIndex = -1;
}

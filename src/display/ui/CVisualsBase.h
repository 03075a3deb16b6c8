#pragma once
// The one interface behind everything the display draws and routes input to: the visual
// manager, the screens, their control holders and the controls. It keeps the state they share
// (rectangle, attachment to the view and the current log, configuration, brushes, cursor
// tracking), the warning range with its flash timing, and small drawing utilities.
//
// Drawing goes through a QPainter (the "DC"); the containers pass most operations down to their
// children, so one call on the manager reaches every control of the current screen.
#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QRegion>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "display/VisualGeometry.h"
#include "display/VisualWarnings.h"
#include "display/ui/CControlButtonPad.h"
#include "display/ui/CVisualView.h"

class CLogFileHolder;
class CDisplaySampleTable;
class CLabelPlacer;
class CFileStruct_RenderDetailRecord;

// The rows of the display sample table that carry a marker (the settings block keeps it).
using VisualMarkerList = std::vector<std::uint32_t>;

// A control's rectangle for floating-point drawing: x = left, y = top, width = right - left,
// height = bottom - top.
inline QRectF RectToRectF(const VisRect& r)
{
    return QRectF(static_cast<float>(r.left), static_cast<float>(r.top),
                  static_cast<float>(r.Width()), static_cast<float>(r.Height()));
}

// Operations that a container runs on each of its children (ForEachChild).
enum VisualChildOperation : int
{
    kChildAttach = 0,
    kChildPaint = 1,
    kChildDrawStatic = 2,
    kChildDrawDynamic = 3,
    kChildDrawOverlay = 4,
    kChildSetBounds = 5,
    kChildTrackCursor = 6,
    kChildSetFirstRow = 7,
    kChildToggleUnits = 8,
};

// What a refresh must draw again of an element since its last dynamic draw, in view
// coordinates: the parts to restore from the static picture and draw again, and, for a plot,
// the curve area whose picture may move left by whole columns instead of being drawn again.
struct VisualUpdatePlan
{
    QRegion dirty;
    struct Scroll
    {
        QRect area;
        int columns = 0;
    };
    std::vector<Scroll> scrolls;
};

class CVisualsBase
{
public:
    static constexpr int kBrushCount = 8;

    CVisualsBase();
    virtual ~CVisualsBase();
    CVisualsBase(const CVisualsBase&) = delete;
    CVisualsBase& operator=(const CVisualsBase&) = delete;

    // ---- virtual operations ----

    // Forgets rectangle, attachment, bounds, cursor, first row, tracking and configuration;
    // frees the brushes, font and string format; cursor flags -1, cache index -1. 1.
    virtual int Reset();
    // Flash test on the newest value of the element's channel (see VisualWarnings.h).
    virtual bool IsWarningFlashing();
    // Inverts the rectangle, less rightInset pixels at the right, in the DC. 1.
    virtual int Highlight(QPainter* dc, int rightInset);
    virtual int SetCursorTracking(bool on);
    // Stores the attachment; 0 when any of the first four is null.
    virtual int Attach(CVisualView* view, CLogFileHolder* logHolder,
                       CDisplaySampleTable* sampleTable, VisualMarkerList* markerList,
                       CLabelPlacer* labelPlacer);
    // 1 when a DC is given and the rectangle has width and height.
    virtual int Paint(QPainter* dc);
    // 1 when a DC is given.
    virtual int DrawStatic(QPainter* dc);
    virtual int DrawDynamic(QPainter* dc);
    virtual int DrawOverlay(QPainter* dc);
    // rectangle = (x, y, x + width, y + height); stores the four values. 1.
    virtual int SetBounds(int x, int y, int width, int height);
    // Stores flags and position; while tracking, cursor row = x + first row. 0 when the
    // rectangle is empty (the callers then go no further).
    virtual int TrackCursor(int keyFlags, int x, int y);
    virtual int SetFirstRow(int row);
    // Runs a VisualChildOperation on each child; the base has none: 1.
    virtual int ForEachChild(int operation, int goOnAfterFailure);
    // A VisualHitCode; the base hits nothing.
    virtual int HitTest(int x, int y);
    // The sample row under x; the base finds none (0).
    virtual int RowFromPoint(int x, int* row);
    // One solid brush per non-black colour of the record (recreate frees the old ones first).
    // 0 without a record.
    virtual int CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate);
    // Frees the brushes, the font and the string format. 1.
    virtual int DeleteGdiObjects();
    virtual int GetConfig(CFileStruct_RenderDetailRecord** record, int* parameterId) const;
    // Stores both and loads the warning range from the record's first warning item. 1.
    virtual int SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId);
    // The live device that holds the parameter: its COM port and index (both -1 first). A
    // device of type 4 whose user-input-2 decimals changed gives them to a user-input-2
    // signal's record. 0 without log, record or live device.
    virtual int LookupParameterSource(int parameterId, int* comPort, int* deviceIndex);
    // Adds to the plan what changed since the last dynamic draw (the element was drawn then
    // and its static parts are unchanged). The base redraws its whole rectangle. 1.
    virtual int PlanUpdate(VisualUpdatePlan* plan);
    // right - panelWidth < x <= right - border
    virtual bool IsInReadoutBand(int x, int border, int panelWidth) const;
    // left <= x < left + border, or right - border < x <= right
    virtual bool IsNearSideEdge(int x, int border) const;
    // top <= y < top + border, or bottom - border < y <= bottom
    virtual bool IsNearTopBottomEdge(int y, int border) const;

    // ---- drawing utilities ----

    // The painter to draw with, anti-aliased: the DC given, or with null a painter on the
    // view's surface (remembered as the view DC); null when there is neither. End with
    // DeleteGraphics.
    QPainter* CreateGraphics(QPainter* dc);
    void DeleteGraphics();
    // A painter on the view's surface into the view DC field; ReleaseViewDC ends it, tells the
    // view which part changed and nulls the field.
    QPainter* AcquireViewDC();
    void ReleaseViewDC();
    static std::unique_ptr<QFont> CreateArialFont(double pointSize);
    // Font size of the readout panel; panel width out.
    static int CalcReadoutLayout(int width, int height, int* panelWidth);
    static int IsButtonPadCode(int code, int* flag);

    // ---- state ----

    CVisualWarnings& Warnings() { return m_warnings; }
    const CVisualWarnings& Warnings() const { return m_warnings; }
    const WarningFlashTimes& FlashTimes() const { return m_flashTimes; }
    const VisRect& Rect() const { return m_rect; }
    CControlButtonPad& ButtonPad() { return m_buttonPad; }
    const CControlButtonPad& ButtonPad() const { return m_buttonPad; }
    const QBrush* Brush(int i) const;
    CVisualView* View() const { return m_view; }
    CLogFileHolder* LogHolder() const { return m_logHolder; }
    CDisplaySampleTable* SampleTable() const { return m_sampleTable; }
    VisualMarkerList* MarkerList() const { return m_markerList; }
    CLabelPlacer* LabelPlacer() const { return m_labelPlacer; }
    CFileStruct_RenderDetailRecord* RenderDetail() const { return m_renderDetail; }
    int ParameterId() const { return m_parameterId; }
    int CacheIndex() const { return m_cacheIndex; }
    int FirstRow() const { return m_firstRow; }
    int CursorRow() const { return m_cursorRow; }
    int CursorFlags() const { return m_cursorFlags; }
    int CursorX() const { return m_cursorX; }
    int CursorY() const { return m_cursorY; }
    bool IsTracking() const { return m_tracking; }
    int BoundsX() const { return m_x; }
    int BoundsY() const { return m_y; }
    int BoundsWidth() const { return m_width; }
    int BoundsHeight() const { return m_height; }
    QPainter* ViewDC() const { return m_viewDC.get(); }

protected:
    // The control's channel in the sample table, for the configured parameter and settings:
    // JoinChannel subscribes (the index or -1); TakeChannel subscribes for a configuration just
    // set and lets go of `previous` when it is another channel; LeaveChannel lets go of it, as a
    // control does that goes, so that the cache is freed when nobody else shows it.
    int JoinChannel();
    void TakeChannel(int previous);
    void LeaveChannel();

    CVisualWarnings m_warnings;
    WarningFlashTimes m_flashTimes;
    std::array<std::unique_ptr<QBrush>, kBrushCount> m_brushes;
    std::unique_ptr<QFont> m_font;
    VisRect m_rect;
    CLogFileHolder* m_logHolder = nullptr;
    CDisplaySampleTable* m_sampleTable = nullptr;
    VisualMarkerList* m_markerList = nullptr;
    CLabelPlacer* m_labelPlacer = nullptr;
    CVisualView* m_view = nullptr;
    std::unique_ptr<QPainter> m_viewDC;
    int m_cursorFlags = -1;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
    int m_cursorX = 0;
    int m_cursorY = 0;
    int m_firstRow = 0;
    int m_cursorRow = 0;
    bool m_tracking = false;
    CFileStruct_RenderDetailRecord* m_renderDetail = nullptr;
    int m_parameterId = 0;
    int m_cacheIndex = -1;
    // The painter of the drawing call under way (not owned unless it is the view DC).
    QPainter* m_graphics = nullptr;
    // Text alignment and flags of the element's text drawing, once made.
    std::unique_ptr<int> m_stringFormat;
    CControlButtonPad m_buttonPad;
};

// A record colour (0x00BBGGRR) as an opaque colour.
QColor ColorFromRecord(std::uint32_t colorRef);

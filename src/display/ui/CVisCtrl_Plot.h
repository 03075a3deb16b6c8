#pragma once
// The strip chart of the plot screen: one signal as a curve with one pixel column per sample
// row, the value readout panel at the right edge, the button pad at the top right, an
// inverting cursor line with the value under it, white marker lines with value labels, and a
// warning indication. Overlaid plots share one band and split the readout panel's height.
#include <QColor>
#include <QPen>
#include <QPolygon>
#include <memory>
#include <string>

#include "display/ui/CValueReadout.h"
#include "display/ui/CVisualsBase.h"

// The points from first to last, less every point that lies on a straight run with both of
// its neighbours (the step from the one before it is the step to the one after it). A
// 1-pixel line through fewer points paints the same pixels, for far less work on a flat
// curve.
QPolygon WithoutInnerPointsOfStraightRuns(const QPolygon& points, int first, int last);

class CVisCtrl_Plot : public CVisualsBase
{
public:
    CVisCtrl_Plot();
    ~CVisCtrl_Plot() override;

    int Paint(QPainter* dc) override;
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    int DrawOverlay(QPainter* dc) override;
    // New rows move the curve left: its kept columns scroll, the columns from the last point
    // drawn on, the readout and the pad are drawn again. Warnings flashing and markers shown
    // redraw the whole plot.
    int PlanUpdate(VisualUpdatePlan* plan) override;
    int SetBounds(int x, int y, int width, int height) override;
    int TrackCursor(int keyFlags, int x, int y) override;
    int HitTest(int x, int y) override;
    int RowFromPoint(int x, int* row) override;
    int CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate) override;
    int DeleteGdiObjects() override;
    int SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId) override;

    // min(row count - first row, plot width), compared unsigned; 0 without a table.
    std::uint32_t GetShownRowCount() const;
    // Marker lines and labels over the drawn rows; 1 when drawn.
    int DrawMarkers(int drawnCount, QPainter* graphics, QPainter* dc);
    // Back to the state after construction (tracking on, nothing subscribed or drawn).
    void ResetState();

    // Position in the shared overlay band and the number of plots in it (0: not overlaid).
    void SetOverlay(int index, int count)
    {
        m_overlayIndex = index;
        m_overlayCount = count;
    }
    int OverlayIndex() const { return m_overlayIndex; }
    int OverlayCount() const { return m_overlayCount; }
    int PlotWidth() const { return m_plotWidth; }
    int RowsDrawn() const { return m_rowsDrawn; }
    int Border() const { return m_border; }
    int LineWidth() const { return m_lineWidth; }
    int CursorLineX() const { return m_cursorLineX; }
    int ShownCursorRow() const { return m_shownCursorRow; }
    int ReadoutPanelWidth() const { return m_readoutPanelWidth; }
    int SeriesIndex() const { return m_seriesIndex; }
    QColor WarningColor() const { return m_warningColor; }
    const QPolygon& Points() const { return m_points; }
    CValueReadout& Readout() { return m_readout; }
    const CValueReadout& Readout() const { return m_readout; }

    // The warning colour for a first colour (0x00BBGGRR): its complement, or red when every
    // channel is above 205.
    static QColor WarningColorFor(std::uint32_t colorRef);

private:
    void LeaveSeries();
    void EnsureChannel();
    void EnsureSeries();
    int DrawCurve(QPainter* dc, bool dynamic);
    void UpdateReadoutValue();
    void ApplyDecimals();
    void ApplyTitle();
    bool LogHasDualSensorDevice() const;
    QBrush TextBrush() const;
    void DrawFrame(QPainter* dc);
    void DrawCursorLine(QPainter* dc, int x);
    // Whether a marker row lies in the rows first .. first + count.
    bool HasMarkerIn(std::int64_t first, std::int64_t count) const;

    int m_plotWidth = 0;
    int m_rowsDrawn = 0;
    int m_border = 0;
    int m_halfBorder = 0;
    int m_lineWidth = 0;
    int m_halfLine = 0;
    int m_cursorLineX = -1;
    int m_shownCursorRow = -1;
    std::unique_ptr<QPen> m_labelPen;
    std::unique_ptr<QPen> m_curvePen;
    QColor m_warningColor = Qt::white;
    CValueReadout m_readout;
    int m_readoutPanelWidth = 0;
    int m_overlayIndex = 0;
    int m_overlayCount = 0;
    int m_seriesIndex = -1;
    float m_seriesMinimum = 0.0f;
    float m_seriesMaximum = 0.0f;
    float m_seriesHeight = 0.0f;
    QPolygon m_points;
    // What the last dynamic draw showed, for refreshes that draw only what changed.
    bool m_drawn = false;
    int m_drawnFirst = 0;
    bool m_drawnFlashing = false;
    int m_markersDrawn = 0;
};

#pragma once
// The round dial gauge: a needle over a dial showing one signal. A primary renderer draws the
// whole dial; for pressure signals a secondary renderer, linked to the primary, adds the vacuum
// scale and draws the needle for negative values. The scales follow the signal's display unit
// and range.
#include <QColor>

#include <memory>

#include "display/ui/CVisualsBase.h"
#include "display/ui/GaugeRenderer.h"

class CVisCtrl_Gauge : public CVisualsBase
{
public:
    // faceImage: the shared gauge-face picture, or null when there is none (then the scale is
    // laid out over the whole dial).
    explicit CVisCtrl_Gauge(const QImage* faceImage = nullptr);
    ~CVisCtrl_Gauge() override;

    int Highlight(QPainter* dc, int rightInset) override;
    int Paint(QPainter* dc) override;
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    // The needle's old and new place when it moved; the whole gauge while a warning flashes.
    int PlanUpdate(VisualUpdatePlan* plan) override;
    int SetBounds(int x, int y, int width, int height) override;
    int TrackCursor(int keyFlags, int x, int y) override;
    int HitTest(int x, int y) override;
    int CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate) override;
    int DeleteGdiObjects() override;
    int SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId) override;

    // The gauge preset and unit sub-code of a display unit code.
    static int GaugePresetForUnit(int unitCode);
    static int GaugeUnitSubcode(int unitCode);

    CGaugeRenderer& Primary() { return *m_primary; }
    CGaugeRenderer& Secondary() { return *m_secondary; }
    int CursorOffset() const { return m_cursorOffset; }
    int LiveOffset() const { return m_liveOffset; }
    int ReadoutPanelWidth() const { return m_panelWidth; }
    int BorderWidth() const { return m_border; }
    // The value the last dynamic paint showed.
    float ShownValue() const { return m_shownValue; }

private:
    bool HasVacuumScale() const;
    // The value the dynamic draw shows now; the primary's minimum without one.
    float CurrentValue() const;
    // The renderer that draws the needle for the value.
    CGaugeRenderer& NeedleRenderer(float value) const;

    std::unique_ptr<CGaugeRenderer> m_primary;
    std::unique_ptr<CGaugeRenderer> m_secondary;
    int m_cursorOffset = -1;
    int m_liveOffset = 0;
    int m_panelWidth = 0;
    int m_border = 0;
    std::unique_ptr<QColor> m_padPen; // 1-pixel pen of the button pad
    float m_shownValue = 0.0f;
    // What the last dynamic draw showed, for refreshes that draw only what changed.
    bool m_drawn = false;
    bool m_drawnFlashing = false;
    const CGaugeRenderer* m_drawnRenderer = nullptr;
    int m_drawnAngle = 0;
    QRect m_drawnNeedle;
};

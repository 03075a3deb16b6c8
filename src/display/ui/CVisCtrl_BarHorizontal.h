#pragma once
// The horizontal bar: a fixed 0..100 % bar with its scale and the caption "TPS %" (the
// dashboard's throttle position bar). The value is always read as a percentage, whatever the
// signal's range.
#include <QBrush>
#include <QFont>
#include <QPen>
#include <QRectF>
#include <memory>

#include "display/ui/CVisualsBase.h"

class CVisCtrl_BarHorizontal : public CVisualsBase
{
public:
    CVisCtrl_BarHorizontal();
    ~CVisCtrl_BarHorizontal() override;

    int Highlight(QPainter* dc, int rightInset) override;
    int Paint(QPainter* dc) override;
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    // The part of the bar between its old and new fill; the whole bar while a warning flashes.
    int PlanUpdate(VisualUpdatePlan* plan) override;
    int HitTest(int x, int y) override;
    int CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate) override;
    int DeleteGdiObjects() override;
    int SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId) override;

    // The inner rectangle (background) and the bar's full-scale rectangle, as the last static
    // draw computed them.
    const QRectF& InnerRect() const { return m_inner; }
    const QRectF& BarRect() const { return m_bar; }
    // The rectangle the last dynamic draw filled (empty for a value of 0 or less).
    const QRectF& FilledRect() const { return m_filled; }
    // The value the last dynamic draw showed.
    float ShownValue() const { return m_shownValue; }
    const QFont* LabelFont() const { return m_labelFont.get(); }

    // The label font size for a control width: width / 22 - 2, kept within 6..20.
    static int LabelFontSize(int width);
    // The inner and bar rectangles of a control rectangle.
    static void ComputeLayout(const VisRect& rect, QRectF* inner, QRectF* bar);

private:
    bool HasObjects() const;
    // The value at the first row shown, as a percentage of at least 0, and the rectangle its
    // fill takes.
    float CurrentValue() const;
    QRectF FillFor(float value) const;

    std::unique_ptr<QBrush> m_barBrush;
    std::unique_ptr<QBrush> m_backgroundBrush;
    std::unique_ptr<QBrush> m_textBrush;
    std::unique_ptr<QPen> m_majorPen;
    std::unique_ptr<QPen> m_minorPen;
    std::unique_ptr<QPen> m_middlePen;
    std::unique_ptr<QFont> m_labelFont;
    QRectF m_bar;
    QRectF m_inner;
    QRectF m_filled;
    float m_shownValue = 0.0f;
    // What the last dynamic draw showed, for refreshes that draw only what changed.
    bool m_drawn = false;
    bool m_drawnFlashing = false;
    VisRect m_drawnRect;
};

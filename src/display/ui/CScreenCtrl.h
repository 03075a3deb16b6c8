#pragma once
// The holder of one control of a screen: it owns the control, keeps its place, bounds, first
// row and configuration, and can replace the control by one of another type without losing
// them. Drawing, bounds, cursor and hit tests are passed on to the owned control.
#include <QImage>
#include <memory>

#include "display/ui/CVisualsBase.h"

class CScreenCtrl : public CVisualsBase
{
public:
    // gaugeFace: the shared gauge-face picture for the gauges this holder makes (not owned; it
    // must outlive the holder), or null.
    explicit CScreenCtrl(const QImage* gaugeFace = nullptr);
    ~CScreenCtrl() override;

    // The control the factory makes for a control type id: text 1, gauge 6, plot 11 and 12,
    // horizontal bar 16, vertical bar 17; a plain visual that draws nothing for any other id.
    static std::unique_ptr<CVisualsBase> CreateVisualControl(int typeId, const QImage* gaugeFace);

    // Replaces the control by one of the type (nothing when it is the current type). The new
    // control gets the holder's attachment, bounds, first row, warning state and configuration;
    // the old one leaves the sample table's caches. 1.
    int SetType(int typeId);
    int Type() const { return m_typeId; }
    CVisualsBase* Control() const { return m_control.get(); }
    // The border width (pen width of the second colour) of the configuration; 0 without one.
    int GetBorderWidth(int* width) const;
    void SetGaugeFace(const QImage* gaugeFace) { m_gaugeFace = gaugeFace; }

    // Drawing returns 1 whatever the control returns; 0 without a control.
    int Paint(QPainter* dc) override;
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    int DrawOverlay(QPainter* dc) override;
    int PlanUpdate(VisualUpdatePlan* plan) override;
    int SetBounds(int x, int y, int width, int height) override;
    int TrackCursor(int keyFlags, int x, int y) override;
    int SetFirstRow(int row) override;
    int HitTest(int x, int y) override;
    int RowFromPoint(int x, int* row) override;
    int DeleteGdiObjects() override;
    int SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId) override;

private:
    // Deletes the control after taking it out of every cache and series it subscribed to.
    void DeleteControl();

    int m_typeId = 0;
    std::unique_ptr<CVisualsBase> m_control;
    const QImage* m_gaugeFace = nullptr;
};

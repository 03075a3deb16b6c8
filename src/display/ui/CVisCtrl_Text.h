#pragma once
// The text readout: the signal's current value as one large centred number, with the value
// readout panel (value under the cursor, name and units) at its right edge, an optional frame
// and the button pad in the top right corner.
#include <QColor>
#include <QPen>
#include <memory>
#include <string>

#include "display/ui/CValueReadout.h"
#include "display/ui/CVisualsBase.h"

class CVisCtrl_Text : public CVisualsBase
{
public:
    CVisCtrl_Text();
    ~CVisCtrl_Text() override;

    int Paint(QPainter* dc) override;
    int DrawStatic(QPainter* dc) override;
    int DrawDynamic(QPainter* dc) override;
    int SetBounds(int x, int y, int width, int height) override;
    int TrackCursor(int keyFlags, int x, int y) override;
    int HitTest(int x, int y) override;
    int CreateGdiObjects(const CFileStruct_RenderDetailRecord* record, bool recreate) override;
    int DeleteGdiObjects() override;
    int SetConfig(CFileStruct_RenderDetailRecord* record, int parameterId) override;

    // With 0 (or less) SetBounds lays out neither the readout panel nor the button pad.
    void SetReadoutEnabled(int enabled) { m_readoutEnabled = enabled; }
    int ReadoutEnabled() const { return m_readoutEnabled; }

    int BorderWidth() const { return m_border; }
    int FrameInset() const { return m_frameInset; }
    int CursorOffset() const { return m_cursorOffset; }
    int LiveOffset() const { return m_liveOffset; }
    int ReadoutPanelWidth() const { return m_panelWidth; }
    // The control height the value font was made for (0 while there is none).
    int ValueFontHeight() const { return m_fontHeight; }
    // The value the large number shows, and its text as last formatted.
    float ShownValue() const { return m_shownValue; }
    const std::string& ValueText() const { return m_valueText; }
    CValueReadout& Readout() { return m_readout; }
    const CValueReadout& Readout() const { return m_readout; }

private:
    // Steps shared by Paint and the two partial draws: channel, graphics objects, readout
    // decimals and units. false when nothing may be drawn.
    bool Prepare(QPainter* dc);
    // Reads the value of the live (or cursor) column and, when the view allows a new number,
    // takes it; returns whether the read succeeded.
    bool UpdateValue();
    void DrawValue(QPainter* dc);
    void DrawFrame(QPainter* dc);
    QBrush TextBrush() const;

    int m_border = 0;
    int m_frameInset = 0;
    int m_cursorOffset = -1;
    int m_liveOffset = 0;
    int m_fontHeight = 0;
    std::unique_ptr<QPen> m_framePen;
    std::unique_ptr<QColor> m_padPen; // 1-pixel pen of the button pad
    int m_readoutEnabled = 1;
    CValueReadout m_readout;
    int m_panelWidth = 0;
    float m_shownValue = 0.0f;
    std::string m_valueText;
    bool m_textValid = false; // m_valueText matches the shown value and decimals
    int m_textDecimals = 0;
};

#pragma once
// One round dial: the face (optional face picture, coloured range zones, an accent arc, major and
// minor ticks, value labels and up to five captions) is rendered once into a cached ARGB image
// and again only when the size or the scale changes; the needle is drawn on top at every dynamic
// paint. A second renderer can be linked to an owner renderer and paint its own scale onto the
// owner's face (the vacuum part of a boost gauge).
//
// Angles are in degrees with 0 pointing right and growing clockwise (y grows downwards): the
// default dial starts at 135 (lower left) and sweeps 270 over the top to lower right.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/GaugePresets.h"

class QPainter;

class CGaugeRenderer
{
public:
    // Design values are per mille of the dial radius (before the face scale); pixel values are
    // computed from them by RecalcLayout.
    struct Band
    {
        QRgb colour = 0xFFFFFFFF;
        int innerDesign = 0, outerDesign = 0, widthDesign = 0;
        int inner = 0, outer = 0, width = 0; // pixels
    };
    struct Zone
    {
        bool enabled = false;
        QRgb colour = 0xFF000000;
        float from = 0.0f, to = 0.0f;
        int innerDesign = 0, outerDesign = 0;
        int inner = 0, outer = 0; // pixels
    };

    static constexpr int kCaptionCount = 5;
    static constexpr int kZoneCount = 5;
    static constexpr int kMinPixels = 60; // below this size nothing is drawn
    // The most major ticks a face draws; a scale with more is not drawn (a step far too small
    // for its range would otherwise hang the painting).
    static constexpr int kMaxMajorTicks = 1000;
    static constexpr int kMaxMinorTicks = 99; // per major interval

    explicit CGaugeRenderer(const QImage* faceImage = nullptr);
    ~CGaugeRenderer();
    CGaugeRenderer(const CGaugeRenderer&) = delete;
    CGaugeRenderer& operator=(const CGaugeRenderer&) = delete;

    // Stores the face scale and recomputes every design value.
    void SetScale(float faceScale);
    // Recomputes the scale unit from the size and every pixel value.
    void RecalcLayout();
    // Makes the label font for the current height (not when linked).
    void UpdateFont();
    // Renders the face when its state is raised: into target (no background, no face picture
    // when linked), or into the own cached image when target is null.
    void RenderFace(QImage* target);
    // Renders when needed, then draws the cached face centred on the point.
    void DrawFace(QPainter& painter, float x, float y);
    // Draws the hub and the needle for the value.
    void DrawNeedle(QPainter& painter, float x, float y, double value);
    // The pixels that DrawNeedle would touch at the centre for the value; empty when it would
    // draw nothing.
    QRect NeedleBounds(float x, float y, double value) const;

    // Presets (the scale and colours for a kind of signal).
    void ApplyColorPreset();
    // Common reset, then the preset's scale; 1, or 0 for a preset outside 1..10.
    int ApplyScalePreset(int variant);
    void ApplyLambdaPreset();
    void ApplyAfrPreset();
    void ApplyRpmPreset(int variant);
    void ApplyPressurePreset(int variant);
    void ApplyEgtPreset();
    void ApplyTpsPreset();
    void ApplyVoltPreset(int variant);
    void ApplyUserPreset();

    // The angle of a value on this dial (not clamped); the start angle when the range is empty
    // or the value not finite.
    double AngleOf(double value) const;
    // The whole-degree angle (0..359) at which the needle points for a value.
    int NeedleAngle(double value) const;
    // The value offsets from the minimum at which the face draws major ticks and labels; none
    // for an empty or inverted range or a step that is not positive.
    std::vector<float> MajorTickOffsets() const;
    // The text of the label at a value offset from the minimum.
    QString LabelText(float offset) const;
    // The cached face image; null before the first render.
    const QImage* CachedFace() const { return cachedFace_; }
    // Links this renderer to an owner (paints into the owner's face) or unlinks it (null): the
    // borrowed image is let go first, so a linked renderer never frees what it borrowed.
    void SetLinked(CGaugeRenderer* owner);
    CGaugeRenderer* Linked() const { return linked_; }

    // ---- State, set by the owner and the presets ----
    const QImage* faceImage = nullptr; // shared, not owned
    int clipToCircle = 1;
    int preset = kGaugePresetNone;
    QRgb background = 0xFF000000;
    int renderState = 0; // 0 current; 1 scale changed; 2 size changed
    int renderOnDraw = 0;
    float centreX = 0.0f, centreY = 0.0f;
    int width = 0, height = 0;
    int renderedWidth = -1, renderedHeight = -1;
    float scaleUnit = 1.0f; // pixels per mille of the dial radius
    float faceScale = 1.0f;
    float clampedValue = 0.0f;
    float minimum = 0.0f, maximum = 0.0f;
    int subcode = kGaugeSubcodeNone;
    int variant = 0;
    QFont font;
    float fontSize = -1.0f;
    float fontHeight = 0.0f;
    float labelMultiplier = 1.0f;
    std::array<std::string, kCaptionCount> captions; // UTF-8
    std::array<QRgb, kCaptionCount> captionColours{};
    std::array<float, kCaptionCount> captionXDesign{}, captionYDesign{};
    std::array<float, kCaptionCount> captionX{}, captionY{};
    int needleLengthDesign = 0, needleHalfWidthDesign = 0;
    int needleLength = 0, needleHalfWidth = 0;
    int needleStyle = 2; // 2 shaded facets, 1 plain line, 0 none
    int needleColourIndex = 0;
    QRgb hubColour = 0xFF696969;
    int accentRadiusDesign = 0;
    QRgb accentColour = 0xFF808080;
    static constexpr int kFaceHalfSize = 980; // per mille of the radius, not face-scaled
    QRgb labelColour = 0xFFD3D3D3;
    std::string labelFormat; // empty: "%.0f"
    int labelRadiusDesign = 0, labelRadius = 0;
    int rotateLabels = 0;
    QRgb outerArcColour = 0xFF808080;
    int outerArcRadiusDesign = 0, outerArcWidthDesign = 0;
    int outerArcRadius = 0, outerArcWidth = 0;
    int startAngle = 135, sweep = 270;
    float majorStep = 1.0f;
    Band majorTicks;
    int minorTickCount = 9;
    Band minorTicks;
    Band middleTick;
    std::array<Zone, kZoneCount> zones;

private:
    void RenderInto(QImage& target);
    bool HasUsableScale() const;

    CGaugeRenderer* linked_ = nullptr;
    std::unique_ptr<QImage> ownFace_; // the cached face when not linked
    qreal pixelRatio_ = 1.0;          // pixels per unit of the device the face is drawn on
    QImage* cachedFace_ = nullptr;    // ownFace_, or the linked renderer's face
};

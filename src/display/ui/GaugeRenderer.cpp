/*
 * Draws a round gauge in two layers: a face with scale, zones and captions that is kept as an
 * image, and a needle painted directly on top at each draw. Sizes are held in thousandths of the
 * dial radius and turned into pixels by RecalcLayout whenever a face is rendered. A renderState
 * other than 0 marks the face as out of date; DrawFace then renders it, if renderOnDraw is 1, and
 * copies it to the painter. A linked renderer has no face of its own but adds its scale to its
 * owner's image. Presets fill the scale fields and mark the face for rendering.
 */
#include "display/ui/GaugeRenderer.h"

#include "common/TextFormat.h"
#include "res/StringTable.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr double kDegToRad = std::numbers::pi / 180.0;
// Distances below the dial centre, in units of 1/500 of the radius, because RecalcLayout doubles
// them. At a scale unit of 0.25 the first caption lies 150 * 2 * 0.25 = 75 pixels down.
constexpr float kCaptionYDesign[CGaugeRenderer::kCaptionCount] = {150, 230, 310, 390, 470};

int Design(int perMille, float faceScale)
{
    return static_cast<int>(static_cast<float>(perMille) * faceScale);
}

// The fraction is cut off, not rounded: 650 at a unit of 0.25 is 162.5 and gives 162.
int Pixels(int design, float unit)
{
    return static_cast<int>(static_cast<float>(design) * unit);
}

// Screen y grows downwards, so angles run clockwise from the right: 0 is right, 90 is down and 270
// is up.
QPointF OnDial(double cx, double cy, double r, double degrees)
{
    const double a = degrees * kDegToRad;
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

QRectF Square(double cx, double cy, double r)
{
    return {cx - r, cy - r, 2 * r, 2 * r};
}

// The ring between two radii (two concentric circles, odd-even filled).
QPainterPath Annulus(double cx, double cy, double inner, double outer)
{
    QPainterPath path;
    // A point in the inner circle lies within both outlines, an even count, and so stays outside
    // the path.
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(Square(cx, cy, outer));
    path.addEllipse(Square(cx, cy, inner));
    return path;
}

// A pie from start over sweep, both in clockwise degrees.
QPainterPath Pie(double cx, double cy, double r, double start, double sweep)
{
    QPainterPath path;
    path.moveTo(cx, cy);
    // Qt counts arc angles counter-clockwise, hence both signs are turned round.
    path.arcTo(Square(cx, cy, r), -start, -sweep);
    path.closeSubpath();
    return path;
}

// fromRgba keeps the alpha byte, which the plain QColor constructor would ignore. Flat caps make
// arcs end exactly at their angle instead of running past it.
QPen FlatPen(QRgb colour, double width)
{
    QPen pen{QColor::fromRgba(colour)};
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void DrawArc(QPainter& p, double cx, double cy, double r, int start, int sweep, const QPen& pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, counter-clockwise: a start of 135 becomes -2160.
    p.drawArc(Square(cx, cy, r), -start * 16, -sweep * 16);
}

// The line colour paints the plain needle and the outline colour the ring round the hub of the
// faceted one. The three numbers are the darkest shade of the facets, which Shade brightens.
struct NeedleColours
{
    QRgb line;
    QRgb outline;
    int r, g, b;
};

// The order matters, because needleColourIndex picks the row; ApplyColorPreset uses 3, the blue
// one.
constexpr NeedleColours kNeedleColours[] = {
    {0xFFA9A9A9, 0xFF808080, 80, 80, 80},  {0xFFFF0000, 0xFFFF0000, 145, 0, 0},
    {0xFF008000, 0xFF008000, 0, 145, 0},   {0xFF0000FF, 0xFF0000FF, 0, 0, 145},
    {0xFFFFFF00, 0xFFFFFF00, 145, 145, 0}, {0xFFEE82EE, 0xFFEE82EE, 145, 0, 145},
    {0xFFFF00FF, 0xFFFF00FF, 0, 145, 145},
};
constexpr int kNeedleColourCount = static_cast<int>(std::size(kNeedleColours));

// DrawNeedle adds 0 to 100 and the largest base value is 145, so a channel reaches 245 at most.
// Larger table values could leave the range that QColor accepts.
QColor Shade(const NeedleColours& c, int add)
{
    return QColor(c.r + add, c.g + add, c.b + add);
}

} // namespace

// The face picture is borrowed and must outlive the renderer. The own image object is created once
// and later only assigned to, because linked renderers hold its address.
CGaugeRenderer::CGaugeRenderer(const QImage* faceImage_)
    : faceImage(faceImage_), ownFace_(std::make_unique<QImage>()), cachedFace_(nullptr)
{
    captionColours.fill(0xFFFFFFFF);
    majorTicks.colour = 0xFFFFFFFF;
    minorTicks.colour = 0xFF808080;
    middleTick.colour = 0xFFFFFFFF;
    SetScale(1.0f);
}

CGaugeRenderer::~CGaugeRenderer() = default;

// Sets design sizes only. Pixel sizes follow at the next RecalcLayout, and the face is not marked
// for rendering here. Caption offsets changed by hand are overwritten.
void CGaugeRenderer::SetScale(float faceScale_)
{
    faceScale = faceScale_;
    for (int i = 0; i < kCaptionCount; ++i)
    {
        captionXDesign[i] = 0.0f;
        captionYDesign[i] = kCaptionYDesign[i] * faceScale;
    }
    needleLengthDesign = Design(800, faceScale);
    needleHalfWidthDesign = Design(28, faceScale);
    accentRadiusDesign = Design(650, faceScale);
    labelRadiusDesign = Design(920, faceScale);
    outerArcRadiusDesign = Design(800, faceScale);
    outerArcWidthDesign = Design(20, faceScale);
    auto band = [this](Band& b, int inner, int outer, int w)
    {
        b.innerDesign = Design(inner, faceScale);
        b.outerDesign = Design(outer, faceScale);
        b.widthDesign = Design(w, faceScale);
    };
    band(majorTicks, 700, 800, 20);
    band(minorTicks, 750, 800, 10);
    band(middleTick, 730, 800, 10);
    for (Zone& z : zones)
    {
        z.innerDesign = Design(750, faceScale);
        z.outerDesign = Design(800, faceScale);
    }
}

// The smaller half of the control is 1000 units: 500 by 600 pixels gives min(250, 300) / 1000 =
// 0.25, so a needle of 800 units is 200 pixels long.
void CGaugeRenderer::RecalcLayout()
{
    scaleUnit = static_cast<float>(std::min(width / 2, height / 2)) / 1000.0f;
    const float u = scaleUnit;
    for (int i = 0; i < kCaptionCount; ++i)
    {
        captionX[i] = captionXDesign[i] * 2.0f * u;
        captionY[i] = captionYDesign[i] * 2.0f * u;
    }
    needleLength = Pixels(needleLengthDesign, u);
    needleHalfWidth = Pixels(needleHalfWidthDesign, u);
    labelRadius = Pixels(labelRadiusDesign, u);
    outerArcRadius = Pixels(outerArcRadiusDesign, u);
    outerArcWidth = Pixels(outerArcWidthDesign, u);
    for (Band* b : {&majorTicks, &minorTicks, &middleTick})
    {
        b->inner = Pixels(b->innerDesign, u);
        b->outer = Pixels(b->outerDesign, u);
        b->width = Pixels(b->widthDesign, u);
    }
    for (Zone& z : zones)
    {
        z.inner = Pixels(z.innerDesign, u);
        z.outer = Pixels(z.outerDesign, u);
    }
}

void CGaugeRenderer::UpdateFont()
{
    // A height of 330 gives 330 / 22 - 2 = 13 points, or 11.375 when a label format is set. The
    // clamp takes over below 176 pixels and above 484.
    float size = static_cast<float>(height) / 22.0f - 2.0f;
    if (!labelFormat.empty())
        size -= size * 0.125f;
    size = std::clamp(size, 6.0f, 20.0f);
    // A linked renderer never picks its own size; DrawFace gives it the owner's font.
    if (size == fontSize || linked_)
        return;
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setWeight(QFont::Normal);
    f.setPointSizeF(size);
    font = f;
    fontSize = size;
}

// Linking to itself counts as unlinking. The owner is not owned and must live as long as the link.
// Its image is borrowed at the next DrawFace, not here.
void CGaugeRenderer::SetLinked(CGaugeRenderer* owner)
{
    if (owner == this)
        owner = nullptr;
    // Let go of what was borrowed before the link changes.
    cachedFace_ = ownFace_->isNull() ? nullptr : ownFace_.get();
    linked_ = owner;
}

// The span is tested as well, since two finite ends can be so far apart that their difference
// overflows to infinity. Callers divide by the span and rely on it being above zero.
bool CGaugeRenderer::HasUsableScale() const
{
    const float span = maximum - minimum;
    return std::isfinite(minimum) && std::isfinite(maximum) && std::isfinite(span) && span > 0.0f;
}

// Gives distances from the minimum, not scale values. A scale of 0 to 8000 in steps of 1000 yields
// 0, 1000 and so on to 8000; when linked it stops at 7000.
std::vector<float> CGaugeRenderer::MajorTickOffsets() const
{
    std::vector<float> offsets;
    const float span = maximum - minimum;
    // A linked renderer leaves the last tick to its owner, whose first tick lies there.
    const float limit = span - (linked_ ? majorStep : 0.0f);
    // Written as !(step > 0) so that NaN is refused too. The tick limit keeps a tiny step from
    // filling the face, and a negative limit means a linked scale shorter than one step.
    if (!HasUsableScale() || !std::isfinite(majorStep) || !(majorStep > 0.0f) ||
        span / majorStep > static_cast<float>(kMaxMajorTicks) || limit < 0.0f)
        return offsets;
    for (float w = 0.0f; w <= limit && offsets.size() <= kMaxMajorTicks; w += majorStep)
        offsets.push_back(w);
    return offsets;
}

// With 0 to 8000, start 135 and sweep 270, the value 4000 gives 4000 * 270 / 8000 + 135 = 270,
// straight up. Values outside the scale are not clamped here; NeedleAngle does that.
double CGaugeRenderer::AngleOf(double value) const
{
    if (!HasUsableScale() || !std::isfinite(value))
        return startAngle;
    return (value - minimum) * sweep / (static_cast<double>(maximum) - minimum) + startAngle;
}

// Gives whole degrees from 0 to 359. NaN counts as the minimum, infinities end at the nearer end
// of the scale, and an unusable scale rests at the start angle.
int CGaugeRenderer::NeedleAngle(double value) const
{
    double v = value;
    if (std::isnan(v))
        v = minimum;
    v = std::min<double>(std::max<double>(v, minimum), maximum);
    if (minimum >= maximum)
        v = maximum;
    double a = AngleOf(v);
    if (!std::isfinite(a))
        a = startAngle;
    const int whole = static_cast<int>(std::trunc(std::fmod(a, 360.0)));
    // The remainder of a negative angle is negative in C++, so a turn is added: -30 becomes 330,
    // while 405 has already become 45.
    return ((whole % 360) + 360) % 360;
}

QString CGaugeRenderer::LabelText(float offset) const
{
    // The small addition tips halves upwards: 2.5 becomes 2.505, which "%.0f" shows as 3. With a
    // multiplier of 0.001, an offset of 3000 from 0 is labelled 3.
    const float v = (minimum + offset) * labelMultiplier + 0.005f;
    const std::string_view fmt = labelFormat.empty() ? std::string_view("%.0f") : labelFormat;
    return QString::fromStdString(text::Format(fmt, static_cast<double>(v)));
}

// A null target means the renderer's own image, made anew at the current size; a linked renderer
// passes its owner's image and draws over what is there. Nothing happens while renderState is 0.
void CGaugeRenderer::RenderFace(QImage* target)
{
    if (renderState == 0)
        return;
    RecalcLayout();
    renderedWidth = width;
    renderedHeight = height;
    if (!target)
    {
        if (width <= 0 || height <= 0)
        {
            *ownFace_ = QImage();
            cachedFace_ = nullptr;
            renderState = 0;
            return;
        }
        // The same image object is kept, so a linked renderer's borrowed pointer stays valid.
        // It has the pixels of the device the face is drawn on, so that it stays sharp there.
        *ownFace_ = QImage(QSize(width, height) * pixelRatio_, QImage::Format_ARGB32_Premultiplied);
        // Drawing stays in logical coordinates: 200 by 200 at a ratio of 1.5 is stored as 300 by
        // 300 pixels. The ratio must be set before a painter opens the image.
        ownFace_->setDevicePixelRatio(pixelRatio_);
        // A new QImage holds undefined pixels until it is filled.
        ownFace_->fill(Qt::transparent);
        ownFace_->setDotsPerMeterX(3780); // 96 dpi, so that point sizes give stable pixels
        ownFace_->setDotsPerMeterY(3780);
        target = ownFace_.get();
        cachedFace_ = target;
    }
    renderState = 0;
    if (target->isNull())
        return;
    RenderInto(*target);
}

void CGaugeRenderer::RenderInto(QImage& target)
{
    QPainter p(&target);
    UpdateFont();
    p.setFont(font);
    // Measured against the target image, so that text widths match its resolution and not the
    // screen's.
    const QFontMetricsF fm(font, &target);
    fontHeight = static_cast<float>(fm.height());

    const int cx = width / 2;
    const int cy = height / 2;
    const QRectF all(0, 0, width, height);
    // A linked renderer skips the background and the face picture, as they would cover the scale
    // its owner has already drawn.
    if (!linked_)
        p.fillRect(all, QColor::fromRgba(background));
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                     QPainter::TextAntialiasing);

    if (!linked_ && faceImage && !faceImage->isNull())
    {
        const double r = kFaceHalfSize * static_cast<double>(scaleUnit);
        const int left = static_cast<int>(cx - r);
        const int top = static_cast<int>(cy - r);
        const int side = static_cast<int>(2 * r);
        p.drawImage(QRect(left, top, side, side), *faceImage);
    }

    const bool usable = HasUsableScale();
    const double span = static_cast<double>(maximum) - minimum;

    // Range zones: annular sectors with a small gap at each end.
    if (usable)
    {
        for (const Zone& z : zones)
        {
            // The negated comparison also drops zones whose ends are equal, reversed or NaN.
            if (!z.enabled || !(z.from < z.to))
                continue;
            const double zs = (z.from - minimum) * sweep / span + startAngle;
            const double zw = sweep * (static_cast<double>(z.to) - z.from) / span;
            // The pie reaches to the centre; the ring clip leaves only its outer band. On a scale
            // of 0 to 8000 over 270 degrees from 135, a zone from 6000 to 8000 starts at 337.5 and
            // sweeps 67.5, drawn as 337.8 and 66.9.
            p.setClipPath(Annulus(cx, cy, z.inner, z.outer), Qt::ReplaceClip);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(z.colour));
            p.drawPath(Pie(cx, cy, z.outer, zs + 0.3, zw - 0.6));
        }
    }
    // The ring of the last zone would otherwise cut off the arcs that follow.
    p.setClipRect(all, Qt::ReplaceClip);

    if (outerArcRadius > 0)
        DrawArc(p, cx, cy, outerArcRadius, startAngle, sweep,
                FlatPen(outerArcColour, outerArcWidth));
    DrawArc(p, cx, cy, static_cast<int>(accentRadiusDesign * scaleUnit), startAngle, sweep,
            FlatPen(accentColour, 20.0 * scaleUnit));

    // Major and minor ticks with their labels.
    const std::vector<float> offsets = MajorTickOffsets();
    if (!offsets.empty())
    {
        // Each tick is a line from the centre to well beyond the dial, and the clip set before the
        // call leaves the piece between the inner and outer radius. Calling it under the wrong
        // clip draws the wrong length.
        auto tick = [&](const Band& b, double angle)
        {
            p.setPen(FlatPen(b.colour, b.width));
            p.drawLine(QPointF(cx, cy), OnDial(cx, cy, 2.0 * b.outer, angle));
        };
        const float fspan = maximum - minimum;
        const QPainterPath majorClip = Annulus(cx, cy, majorTicks.inner, majorTicks.outer);
        const QPainterPath minorClip = Annulus(cx, cy, minorTicks.inner, minorTicks.outer);
        const QPainterPath middleClip = Annulus(cx, cy, middleTick.inner, middleTick.outer);
        const int n = std::min(minorTickCount, kMaxMinorTicks);
        for (const float w : offsets)
        {
            // The label of the tick before left its own transform, under which this clip and line
            // would land elsewhere.
            p.resetTransform();
            const double a = startAngle + sweep * static_cast<double>(w) / span;
            p.setClipPath(majorClip, Qt::ReplaceClip);
            tick(majorTicks, a);

            p.setClipPath(minorClip, Qt::ReplaceClip);
            // No minor ticks follow a major tick at the end of the scale; 0.005 allows for
            // rounding in the summed offsets.
            if (w + 0.005f < fspan && n > 0)
            {
                // The number of minor intervals on the whole scale: 8000 in steps of 1000 with 4
                // minor ticks gives 8 * 5 = 40, so over 270 degrees they stand 6.75 apart.
                const double per = (span / majorStep) * (n + 1);
                for (int i = 1; i <= n; ++i)
                {
                    const double ai = a + sweep * i / per;
                    // Only an odd count has a middle tick: with 3 it is the second, as 3 / 2 + 1 =
                    // 2. It has its own ring, so the clip is switched for it and back again.
                    if (n % 2 == 1 && i == n / 2 + 1)
                    {
                        p.setClipPath(middleClip, Qt::ReplaceClip);
                        tick(middleTick, ai);
                        p.setClipPath(minorClip, Qt::ReplaceClip);
                    }
                    else
                    {
                        tick(minorTicks, ai);
                    }
                }
            }

            // Labels may lie outside the tick rings, so the clip is widened to the whole face
            // first.
            p.setClipRect(all, Qt::ReplaceClip);
            const QString label = LabelText(w);
            const double tw = fm.horizontalAdvance(label);
            QTransform t;
            // Moving comes before turning, so the label turns about its own place on the dial. The
            // extra 90 degrees make it upright at the top, where the angle is 270.
            t.translate(OnDial(cx, cy, labelRadius, a).x(), OnDial(cx, cy, labelRadius, a).y());
            if (rotateLabels)
                t.rotate(a + 90.0);
            p.setTransform(t);
            p.setPen(QColor::fromRgba(labelColour));
            const double lx = 20.0 * scaleUnit - tw / 2.0 - 1.0;
            const double ly = -(fontHeight + 1.0) / 2.0;
            // drawText takes the baseline, so the ascent is added to the top of the text.
            p.drawText(QPointF(lx, ly + fm.ascent()), label);
        }
    }
    p.resetTransform();
    p.setClipping(false);

    // Captions; one equal to the caption before it is not drawn twice.
    const std::string* previous = nullptr;
    for (int i = 0; i < kCaptionCount; ++i)
    {
        const std::string& c = captions[static_cast<std::size_t>(i)];
        if (c.empty())
            continue;
        // The comparison is with the last caption that was not empty, so an empty one between two
        // equal texts does not bring the second back.
        if (previous && *previous == c)
            continue;
        previous = &c;
        const QString s = QString::fromStdString(c);
        const double tw = fm.horizontalAdvance(s);
        const double x = width / 2 - tw / 2.0 + captionX[i];
        const double y = height / 2 - fontHeight / 2.0 + captionY[i];
        p.setPen(QColor::fromRgba(captionColours[static_cast<std::size_t>(i)]));
        p.drawText(QPointF(x, y + fm.ascent()), s);
    }
}

// Renders what is out of date and then copies the face so that its centre falls on x, y. Below the
// minimum size it returns before changing anything.
void CGaugeRenderer::DrawFace(QPainter& painter, float x, float y)
{
    if (width < kMinPixels || height < kMinPixels)
        return;
    centreX = x;
    centreY = y;
    // A face cached for another pixel ratio is drawn again for this device.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (ratio != pixelRatio_)
    {
        pixelRatio_ = ratio;
        // A linked renderer is not marked here, because its pixels live in the owner's image.
        if (!linked_ && renderState == 0)
            renderState = 1;
    }
    if (linked_)
    {
        bool ownerRendered = false;
        // The owner is rendered first, since its background would wipe out a scale drawn before
        // it. Only after that is its image pointer up to date.
        if (linked_->renderOnDraw == 1 && linked_->renderState != 0)
        {
            linked_->RenderFace(nullptr);
            ownerRendered = true;
        }
        font = linked_->font;
        fontSize = linked_->fontSize;
        cachedFace_ = linked_->cachedFace_;
        // A freshly rendered owner face has lost this renderer's scale: paint it again.
        if (ownerRendered && renderState == 0)
            renderState = 1;
        // Passing the owner's image makes this renderer add its scale to it instead of making its
        // own.
        if (renderOnDraw == 1 && renderState != 0 && cachedFace_)
            RenderFace(cachedFace_);
    }
    else if (renderOnDraw == 1 && renderState != 0)
    {
        RenderFace(nullptr);
    }
    if (!cachedFace_ || cachedFace_->isNull())
        return;

    painter.save();
    // Uses the same whole-number half as RenderInto does for its centre, so that both centres
    // meet.
    const float left = x - static_cast<float>(width / 2);
    const float top = y - static_cast<float>(height / 2);
    if (clipToCircle)
    {
        // The clip is one thirtieth smaller than the face: 300 pixels become 290, which trims the
        // outer rim. Intersecting keeps any clip the caller has set.
        const int ew = width - width / 30;
        const int eh = height - height / 30;
        QPainterPath clip;
        clip.addEllipse(QRectF(x - ew / 2.0, y - eh / 2.0, ew, eh));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(QPointF(left, top), *cachedFace_);
    }
    else
    {
        painter.drawImage(QPoint(static_cast<int>(left), static_cast<int>(top)), *cachedFace_);
    }
    painter.restore();
}

// Uses the pixel lengths from the last RecalcLayout, so a face has to be rendered after a change
// of size before the needle fits. NeedleBounds must cover everything drawn here, so change the two
// together.
void CGaugeRenderer::DrawNeedle(QPainter& painter, float x, float y, double value)
{
    if (width < kMinPixels || height < kMinPixels)
        return;
    centreX = x;
    centreY = y;
    double v = std::isnan(value) ? static_cast<double>(minimum) : value;
    v = std::min<double>(std::max<double>(v, minimum), maximum);
    if (minimum >= maximum)
        v = maximum;
    // Stored before the style test, so the value is kept even when no needle is shown.
    clampedValue = static_cast<float>(v);
    if (needleStyle == 0)
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int a = NeedleAngle(v);
    const double rad = a * kDegToRad;
    const double ca = std::cos(rad), sa = std::sin(rad);
    const int L = needleLength;
    const int W = needleHalfWidth;
    const QPointF c(x, y);
    const bool known = needleColourIndex >= 0 && needleColourIndex < kNeedleColourCount;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(hubColour));
    // The hub comes first and the needle lies over it. With a half width of 7 its radius is 21
    // pixels.
    painter.drawEllipse(c, 3.0 * W, 3.0 * W);

    if (needleStyle == 1)
    {
        // A colour index outside the table leaves only the hub.
        if (known)
        {
            const NeedleColours& nc = kNeedleColours[needleColourIndex];
            painter.setPen(FlatPen(nc.line, W));
            const QPointF tip(std::round(x + L * ca), std::round(y + L * sa));
            const QPointF tail(std::round(x - L / 8.0 * ca), std::round(y - L / 8.0 * sa));
            painter.drawLine(c, tip);
            painter.drawLine(c, tail);
        }
    }
    else if (needleStyle == 2)
    {
        // Shades run from 0 to 99 and start again every 180 degrees. At angle 270 the first is 135
        // * 100 / 180 = 75 and the second 45 * 100 / 180 = 25, so opposite facets get 75 and 25
        // added.
        const int shade1 = ((a + 225) % 180) * 100 / 180;
        const int shade2 = ((a + 135) % 180) * 100 / 180;
        QColor light1(0xFF, 0, 0), dark1(0, 0x80, 0), light2(0x80, 0, 0x80), dark2(0, 0, 0xFF);
        if (known)
        {
            const NeedleColours& nc = kNeedleColours[needleColourIndex];
            light1 = Shade(nc, shade1);
            dark1 = Shade(nc, 100 - shade1);
            light2 = Shade(nc, shade2);
            dark2 = Shade(nc, 100 - shade2);
            painter.setPen(FlatPen(nc.outline, 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(c, 3.0 * W, 3.0 * W);
        }
        // With length 200 and half width 7, the base point lies 10 pixels behind the centre, and
        // the two back corners 40 behind and 14 to either side.
        const double pa = (a + 90) * kDegToRad, ma = (a - 90) * kDegToRad;
        const QPointF tip(x + L * ca, y + L * sa);
        const QPointF base(x - L / 20.0 * ca, y - L / 20.0 * sa);
        const QPointF back(x - L / 5.0 * ca, y - L / 5.0 * sa);
        const QPointF qPlus = back + QPointF(2.0 * W * std::cos(pa), 2.0 * W * std::sin(pa));
        const QPointF qMinus = back + QPointF(2.0 * W * std::cos(ma), 2.0 * W * std::sin(ma));
        // One pixel closer to the centre than the base, so the back facet overlaps the two side
        // facets and no gap shows between them.
        const double k = L / 20 - 1;
        const QPointF kink(x - k * ca, y - k * sa);
        QColor facetPlus = light1, facetMinus = dark1;
        // From 135 to 314 degrees the two sides change places. The first shade starts again at 0
        // at those same angles, so each facet's brightness moves on without a jump: 99 at 134
        // degrees, 100 at 135.
        if (((a + 225) % 360) / 180 == 0)
            std::swap(facetPlus, facetMinus);
        // The back facet works alike with the second shade, changing over at 45 and 225 degrees.
        const QColor backColour = ((a + 135) % 360) / 180 == 0 ? light2 : dark2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(facetPlus);
        painter.drawPolygon(QPolygonF({tip, base, qPlus}));
        painter.setBrush(facetMinus);
        painter.drawPolygon(QPolygonF({tip, base, qMinus}));
        painter.setBrush(backColour);
        painter.drawPolygon(QPolygonF({kink, qPlus, qMinus}));
        painter.setPen(FlatPen(hubColour, 1.0));
        painter.drawLine(c, base);
        painter.drawLine(c, tip);
    }
    painter.restore();
}

// Gives the area to repaint when the needle moves, and an empty rectangle when no needle would be
// drawn. The value needs no clamping first, as NeedleAngle does it.
QRect CGaugeRenderer::NeedleBounds(float x, float y, double value) const
{
    if (width < kMinPixels || height < kMinPixels || needleStyle == 0)
        return QRect();
    const int a = NeedleAngle(value);
    const double rad = a * kDegToRad;
    const double ca = std::cos(rad), sa = std::sin(rad);
    const double L = needleLength;
    const double W = needleHalfWidth;
    // The hub with its outline, the tip, the tail and the two back corners of the facets.
    const double hub = 3.0 * W + 1.0;
    double left = x - hub, top = y - hub, right = x + hub, bottom = y + hub;
    auto take = [&](double px, double py)
    {
        left = std::min(left, px);
        right = std::max(right, px);
        top = std::min(top, py);
        bottom = std::max(bottom, py);
    };
    take(x + L * ca, y + L * sa);
    take(x - L / 8.0 * ca, y - L / 8.0 * sa);
    // The back corners are at right angles to the needle on either side, as in the faceted style.
    // They are included for the plain needle too, which only makes the area larger.
    for (double side : {90.0, -90.0})
    {
        const double s = (a + side) * kDegToRad;
        take(x - L / 5.0 * ca + 2.0 * W * std::cos(s), y - L / 5.0 * sa + 2.0 * W * std::sin(s));
    }
    // Smoothed edges and the width of a plain needle's pen reach a little further.
    const double margin = (needleStyle == 1 ? W / 2.0 : 0.0) + 2.0;
    // toAlignedRect rounds outwards, so partly covered pixels at the border are included.
    return QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin))
        .toAlignedRect();
}

// ---- Presets ----

void CGaugeRenderer::ApplyColorPreset()
{
    // Depends on preset and subcode, so set both before this call. The face is not marked for
    // rendering here, so one already drawn keeps its old colours until renderState is set.
    accentColour = GetGaugeAccentColour(preset, subcode, accentColour);
    background = 0xFF000000;
    outerArcColour = 0xFFD3D3D3;
    majorTicks.colour = 0xFFD3D3D3;
    minorTicks.colour = 0xFFD3D3D3;
    middleTick.colour = 0xFFD3D3D3;
    labelColour = 0xFFD3D3D3;
    needleColourIndex = 3;
    hubColour = 0xFF0000FF;
    captionColours.fill(0xFFFFFFFF);
}

// Clears what an earlier preset may have left and then loads the scale for the current preset. An
// unknown preset returns 0 with the cleared zones, format and captions, but its old minimum,
// maximum and step.
int CGaugeRenderer::ApplyScalePreset(int variant_)
{
    renderState = 1;
    startAngle = 135;
    sweep = 270;
    // Only captions 1 and 2 belong to the scale; the others keep their text.
    captions[1].clear();
    captions[2].clear();
    labelFormat.clear();
    labelMultiplier = 1.0f;
    for (Zone& z : zones)
    {
        z.enabled = false;
        z.colour = 0xFF000000;
        z.from = z.to = 0.0f;
    }
    variant = variant_;
    switch (preset)
    {
    case kGaugePresetWideband:
        // Any other subcode gets the lambda scale.
        if (subcode == kGaugeSubcodeAfr)
            ApplyAfrPreset();
        else
            ApplyLambdaPreset();
        return 1;
    case kGaugePresetRpm:
        ApplyRpmPreset(variant_);
        return 1;
    case kGaugePresetPressure:
    case kGaugePresetVacuum:
        ApplyPressurePreset(variant_);
        return 1;
    case kGaugePresetEgt:
        ApplyEgtPreset();
        return 1;
    case kGaugePresetTps:
        ApplyTpsPreset();
        return 1;
    case kGaugePresetVolt:
    case kGaugePresetVolt2:
        ApplyVoltPreset(variant_);
        return 1;
    case kGaugePresetUser1:
    case kGaugePresetUser:
        ApplyUserPreset();
        return 1;
    default:
        return 0;
    }
}

namespace
{
// Copies every field a scale defines, so nothing of the scale before remains. A caption id of 0
// means no caption and clears the text.
void Take(CGaugeRenderer& r, const GaugeScale& s)
{
    r.minimum = s.minimum;
    r.maximum = s.maximum;
    r.majorStep = s.step;
    r.labelMultiplier = s.multiplier;
    r.labelFormat = std::string(s.format);
    r.minorTickCount = s.minorTicks;
    r.captions[1] = s.caption1 ? std::string(res::LoadString(s.caption1)) : std::string();
    r.captions[2] = s.caption2 ? std::string(res::LoadString(s.caption2)) : std::string();
    r.startAngle = s.startAngle;
    r.sweep = s.sweep;
    for (int i = 0; i < CGaugeRenderer::kZoneCount; ++i)
    {
        CGaugeRenderer::Zone& z = r.zones[static_cast<std::size_t>(i)];
        const GaugeZone& g = s.zones[static_cast<std::size_t>(i)];
        z.enabled = g.enabled;
        z.colour = g.colour;
        z.from = g.from;
        z.to = g.to;
    }
}

void TakePreset(CGaugeRenderer& r, int preset, int variant)
{
    GaugeScale s;
    // When no scale is found, the renderer keeps the values it has.
    if (GetGaugeScale(preset, r.subcode, variant, s))
        Take(r, s);
}
} // namespace

void CGaugeRenderer::ApplyLambdaPreset()
{
    // The subcode is given outright, so a direct call loads this scale whatever the renderer's own
    // subcode is.
    GaugeScale s;
    GetGaugeScale(kGaugePresetWideband, kGaugeSubcodeLambda, 0, s);
    Take(*this, s);
}

void CGaugeRenderer::ApplyAfrPreset()
{
    GaugeScale s;
    GetGaugeScale(kGaugePresetWideband, kGaugeSubcodeAfr, 0, s);
    Take(*this, s);
}

void CGaugeRenderer::ApplyRpmPreset(int variant_)
{
    TakePreset(*this, kGaugePresetRpm, variant_);
}

void CGaugeRenderer::ApplyPressurePreset(int variant_)
{
    // Any preset other than vacuum takes the pressure scale.
    TakePreset(*this, preset == kGaugePresetVacuum ? kGaugePresetVacuum : kGaugePresetPressure,
               variant_);
}

void CGaugeRenderer::ApplyEgtPreset()
{
    TakePreset(*this, kGaugePresetEgt, 0);
}

void CGaugeRenderer::ApplyTpsPreset()
{
    TakePreset(*this, kGaugePresetTps, 0);
}

void CGaugeRenderer::ApplyVoltPreset(int variant_)
{
    // Also serves kGaugePresetVolt2, which thus shares the scale of kGaugePresetVolt.
    TakePreset(*this, kGaugePresetVolt, variant_);
}

void CGaugeRenderer::ApplyUserPreset()
{
    // Both user presets end up here and share one scale; the variant plays no part.
    TakePreset(*this, kGaugePresetUser, 0);
}

#pragma once
// What the visuals need of the view that shows them: its window, the image the window shows
// (cursor lines and cursor readouts are drawn into it between repaints), the flash phase, the
// text-update flag and the preferences. The view implements it; tests fill it themselves.
#include <QImage>
#include <QRect>

class CAppPreferences;
class QWidget;

class CVisualView
{
public:
    virtual ~CVisualView() = default;
    // The view window; null when there is none.
    virtual QWidget* Window() const = 0;
    // The image that the view window shows and repaints from; null when there is none.
    virtual QImage* Surface() = 0;
    // Part of the surface was drawn outside a repaint: the window shows it.
    virtual void SurfaceChanged(const QRect& area) = 0;
    // 1 in the phase of the flashing cycle in which warnings are shown inverted.
    virtual int FlashPhase() const = 0;
    // Set while the readouts may replace their shown numbers.
    virtual int TextUpdate() const = 0;
    // The program's preferences (flash durations...); null when none are known.
    virtual const CAppPreferences* Preferences() const = 0;
};

// A plain implementation with public fields: the view can embed it, tests fill it.
class CVisualViewState : public CVisualView
{
public:
    QWidget* window = nullptr;
    QImage* surface = nullptr;
    int flashPhase = 0;
    int textUpdate = 1;
    const CAppPreferences* preferences = nullptr;
    QRect changed; // union of the areas reported changed

    QWidget* Window() const override { return window; }
    QImage* Surface() override { return surface; }
    void SurfaceChanged(const QRect& area) override { changed = changed.united(area); }
    int FlashPhase() const override { return flashPhase; }
    int TextUpdate() const override { return textUpdate; }
    const CAppPreferences* Preferences() const override { return preferences; }
};

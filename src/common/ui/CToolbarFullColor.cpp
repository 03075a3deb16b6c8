/*
 * Builds a toolbar from command ids and cuts its button pictures out of bitmap strips. LoadToolBar
 * fills items_, SetFullColorImageList fills one of the three picture lists, and both end in
 * ApplyIcons, which joins the two, so they can be called in either order. items_ keeps the
 * separators, so item indices match the id list, while picture numbers count buttons only.
 * Commands go out through ConnectCommands, and UpdateCommandUI brings the enabled and checked
 * states back in.
 */
#include "common/ui/CToolbarFullColor.h"

#include "res/bitmaps/ui/Bitmaps.h"
#include "ui/Menus.h"
#include "ui/Strings.h"

#include <QBitmap>
#include <QIcon>
#include <cmath>

CToolbarFullColor::CToolbarFullColor(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

int CToolbarFullColor::LoadToolBar(const std::vector<int>& commandIds)
{
    clear();
    items_.clear();
    int made = 0;
    for (int id : commandIds)
    {
        if (id == 0)
        {
            items_.push_back(addSeparator());
            continue;
        }
        QAction* a = addAction(QString());
        ui::SetCommandId(a, id);
        const QString text = ui::LoadText(static_cast<unsigned>(id));
        // For "Open a file\nOpen" the status tip is "Open a file" and the tool tip "Open"; a text
        // without a line break serves as both.
        const qsizetype nl = text.indexOf(QLatin1Char('\n'));
        a->setToolTip(nl >= 0 ? text.mid(nl + 1) : text);
        a->setStatusTip(nl >= 0 ? text.left(nl) : text);
        items_.push_back(a);
        ++made;
    }
    ApplyIcons();
    return made;
}

namespace
{
// The pictures of a strip, each width pixels wide, made transparent where they have the mask
// colour, with ratio pixels per unit.
std::vector<QPixmap> CutPictures(const QImage& strip, int width, int count, QRgb mask, int ratio)
{
    std::vector<QPixmap> pictures;
    // Only whole pictures are cut: a strip 50 pixels wide with width 16 gives three, and the last
    // 2 pixels are left out.
    for (int i = 0; i < count && (i + 1) * width <= strip.width(); ++i)
    {
        const QImage cell = strip.copy(i * width, 0, width, strip.height());
        QPixmap pm = QPixmap::fromImage(cell);
        pm.setMask(QBitmap::fromImage(cell.createMaskFromColor(mask, Qt::MaskInColor)));
        pm.setDevicePixelRatio(ratio);
        pictures.push_back(pm);
    }
    return pictures;
}
} // namespace

int CToolbarFullColor::SetFullColorImageList(CToolbarFullColor* toolbar, unsigned message,
                                             int bitmapId, int imageWidth)
{
    if (!toolbar || imageWidth <= 0)
        return 0;
    ImageList* target = message == TB_SETIMAGELIST           ? &toolbar->normal_
                        : message == TB_SETHOTIMAGELIST      ? &toolbar->hot_
                        : message == TB_SETDISABLEDIMAGELIST ? &toolbar->disabled_
                                                             : nullptr;
    if (!target)
        return 0;
    res::Dib dib;
    // The mask colour below reads three bytes, so shorter pixel data is refused.
    if (!res::LoadBitmapDib(bitmapId, dib) || dib.bits.size() < 3)
        return 0;
    // The mask colour is the first pixel of the bits: blue, green, red.
    const QRgb mask = qRgb(dib.bits[2], dib.bits[1], dib.bits[0]);
    const QImage strip = res::DibToImage(dib);
    const int count = strip.width() / imageWidth;
    if (strip.isNull() || count <= 0)
        return 0;
    // The new list is built aside and moved into place at the end, so a failed load leaves the
    // toolbar's current pictures as they were.
    ImageList list;
    list.imageWidth = imageWidth;
    list.imageHeight = strip.height();
    list.mask = mask;
    list.images = CutPictures(strip, imageWidth, count, mask, 1);
    // On a screen with more pixels per unit the program's own pictures are drawn at its
    // resolution; scaled-up pictures would be blurred.
    const int scale = static_cast<int>(std::ceil(toolbar->devicePixelRatioF()));
    // A ratio of 1.25 rounds up to scale 2, so a 16-pixel picture is cut 32 pixels wide and still
    // measures 16 units. The mask comes from the bottom left pixel here, which is where the bits
    // of a bottom-up bitmap begin.
    const QImage sharp = res::DrawBitmapAtScale(bitmapId, scale);
    if (!sharp.isNull())
        list.sharpImages = CutPictures(sharp, imageWidth * scale, count,
                                       sharp.pixel(0, sharp.height() - 1), scale);
    *target = std::move(list);
    // The three lists share one icon size, that of the strip loaded last.
    toolbar->setIconSize(QSize(imageWidth, target->imageHeight));
    toolbar->ApplyIcons();
    return 1;
}

const CToolbarFullColor::ImageList& CToolbarFullColor::Images(unsigned message) const
{
    if (message == TB_SETHOTIMAGELIST)
        return hot_;
    if (message == TB_SETDISABLEDIMAGELIST)
        return disabled_;
    // Any other message, known or not, gets the normal list.
    return normal_;
}

QAction* CToolbarFullColor::ItemAction(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < items_.size() ? items_[index] : nullptr;
}

int CToolbarFullColor::CommandIdAt(int index) const
{
    QAction* a = ItemAction(index);
    return a ? ui::CommandId(a) : -1;
}

QAction* CToolbarFullColor::CommandAction(int id) const
{
    for (QAction* a : items_)
        if (!a->isSeparator() && ui::CommandId(a) == id)
            return a;
    return nullptr;
}

void CToolbarFullColor::ConnectCommands(std::function<void(int id)> handler)
{
    // Each call adds a further connection, so calling this twice makes one press run both
    // handlers.
    connect(this, &QToolBar::actionTriggered, this,
            [h = std::move(handler)](QAction* a)
            {
                const int id = ui::CommandId(a);
                if (id > 0 && h)
                    h(id);
            });
}

void CToolbarFullColor::UpdateCommandUI(const ui::MessageMap& map)
{
    for (QAction* a : items_)
    {
        if (a->isSeparator())
            continue;
        ui::CommandUI cui;
        cui.id = ui::CommandId(a);
        // The current state goes in first, so a handler that leaves enabled alone changes nothing;
        // where UpdateUI returns false the button is skipped entirely.
        cui.enabled = a->isEnabled();
        if (!map.UpdateUI(cui))
            continue;
        a->setEnabled(cui.enabled);
        // A negative checked leaves the check mark alone. The action must become checkable first,
        // since setChecked has no effect on one that is not.
        if (cui.checked >= 0)
        {
            a->setCheckable(true);
            a->setChecked(cui.checked != 0);
        }
    }
}

void CToolbarFullColor::ApplyIcons()
{
    int picture = 0;
    for (QAction* a : items_)
    {
        if (a->isSeparator())
            continue;
        // Starting from an empty icon drops pictures of a replaced list.
        QIcon icon;
        auto add = [&](const ImageList& list, QIcon::Mode mode)
        {
            // For the ids {101, 0, 102}, command 102 is item 2 but takes picture 1. Buttons beyond
            // the end of a list get nothing from it. Both resolutions go into the same mode, and
            // QIcon picks the one that suits the screen.
            if (static_cast<std::size_t>(picture) < list.images.size())
                icon.addPixmap(list.images[picture], mode);
            if (static_cast<std::size_t>(picture) < list.sharpImages.size())
                icon.addPixmap(list.sharpImages[picture], mode);
        };
        add(normal_, QIcon::Normal);
        add(hot_, QIcon::Active);
        add(disabled_, QIcon::Disabled);
        a->setIcon(icon);
        ++picture;
    }
}

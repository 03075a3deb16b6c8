/*
 * Fills label 3401 with the help picture, scaled to the label's size; if the label is missing or
 * the picture does not load, the dialog opens without it.
 */
#include "app/ui/CDialog_Quick_Help.h"

#include <QLabel>
#include <QPixmap>

#include "res/bitmaps/ui/Bitmaps.h"
#include "res/dialogs/QuickHelpTemplate.h"

CDialog_Quick_Help::CDialog_Quick_Help(QWidget* parent)
    : ui::Dialog(res::QuickHelpTemplate(), parent)
{
}

bool CDialog_Quick_Help::OnInitDialog()
{
    const QImage picture = res::LoadBitmapImage(res::kBitmapQuickHelp);
    if (auto* label = Item<QLabel>(3401); label && !picture.isNull())
    {
        // The page fills the dialog whatever size its font gives it.
        label->setScaledContents(true);
        label->setPixmap(res::BitmapPixmap(res::kBitmapQuickHelp, this));
    }
    return true;
}

#pragma once
// Helpers for driving the device dialogs offscreen: a modal driver installed for one scope,
// clicks by control id and the pictures written into the build folder.
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QSet>
#include <functional>

namespace device_ui_test
{

// Installs a modal driver for the life of the object and restores the previous one after.
class ScopedDriver
{
public:
    explicit ScopedDriver(ui::ModalDriver driver) : previous_(ui::SetModalDriver(std::move(driver)))
    {
    }
    ~ScopedDriver() { ui::SetModalDriver(previous_); }
    ScopedDriver(const ScopedDriver&) = delete;
    ScopedDriver& operator=(const ScopedDriver&) = delete;

private:
    ui::ModalDriver previous_;
};

// A click on a button as the user makes it (the button's own signal reaches the dialog).
inline void Click(ui::Dialog& dlg, int id)
{
    if (auto* b = dlg.Item<QAbstractButton>(id))
        b->click();
}

// The user picks an entry of a combo box.
inline void Choose(ui::Dialog& dlg, int id, int index)
{
    if (auto* cb = dlg.Item<QComboBox>(id))
    {
        cb->setCurrentIndex(index);
        ui::NotifyArgs args;
        dlg.NotifyFromControl(ui::Notify::SelChange, id, args);
    }
}

inline void LeaveEdit(ui::Dialog& dlg, int id)
{
    ui::NotifyArgs args;
    dlg.NotifyFromControl(ui::Notify::KillFocus, id, args);
}

// The string ids of the boxes shown.
inline std::vector<unsigned> ShownIds(const ui::MessageBoxRecorder& boxes)
{
    std::vector<unsigned> ids;
    for (const ui::MessageRequest& r : boxes.Shown())
        ids.push_back(r.stringId);
    return ids;
}

inline QString SnapshotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral("ui_snapshots"));
    return QDir(QStringLiteral("ui_snapshots")).absoluteFilePath(name);
}

// Whether an image has more than a few colours (something was drawn).
inline bool HasContent(const QImage& img)
{
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            colours.insert(img.pixel(x, y));
    return colours.size() > 4;
}

} // namespace device_ui_test

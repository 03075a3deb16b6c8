#pragma once
// A toolbar whose button pictures come from 24-bit image strips: the normal, hot and disabled
// strips are loaded separately, their mask colour taken from the strip's first pixel.
#include "ui/MessageMap.h"

#include <QPixmap>
#include <QToolBar>
#include <functional>
#include <vector>

class CToolbarFullColor : public QToolBar
{
    Q_OBJECT
public:
    // The three kinds of image list, by the messages that set them.
    static constexpr unsigned TB_SETIMAGELIST = 1072;
    static constexpr unsigned TB_SETHOTIMAGELIST = 1076;
    static constexpr unsigned TB_SETDISABLEDIMAGELIST = 1078;

    struct ImageList
    {
        int imageWidth = 0;
        int imageHeight = 0;
        QRgb mask = 0;
        std::vector<QPixmap> images;
        // The same pictures with the screen's pixels where it has more than one per unit.
        std::vector<QPixmap> sharpImages;
    };

    explicit CToolbarFullColor(QWidget* parent = nullptr);

    // The buttons in order, 0 for a separator; each button's tool tip is the text after the line
    // break of its command's string, if the string table has one. The buttons made.
    int LoadToolBar(const std::vector<int>& commandIds);

    // Loads bitmap bitmapId as the image list that message names, one picture per imageWidth
    // pixels. 1 when done, 0 for a missing toolbar, bitmap or image width, or an unknown message.
    static int SetFullColorImageList(CToolbarFullColor* toolbar, unsigned message, int bitmapId,
                                     int imageWidth);

    const ImageList& Images(unsigned message) const;
    // The action of item index (separators counted), or nullptr.
    QAction* ItemAction(int index) const;
    int CommandIdAt(int index) const;
    // The action of the first button with the command id, or nullptr.
    QAction* CommandAction(int id) const;

    // Every button press runs handler with its command id.
    void ConnectCommands(std::function<void(int id)> handler);
    // Runs the update handlers of map on every button.
    void UpdateCommandUI(const ui::MessageMap& map);

private:
    void ApplyIcons();

    ImageList normal_, hot_, disabled_;
    std::vector<QAction*> items_;
};

#include "app/ui/MainFrame.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(MainFrame, OpensWithTitleAndClosesCleanly)
{
    auto* frame = new CMainFrame;
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->show();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("VELMARIST Data Logger v3"));
    bool destroyed = false;
    QObject::connect(frame, &QObject::destroyed, [&] { destroyed = true; });
    EXPECT_TRUE(frame->close());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(destroyed);
}

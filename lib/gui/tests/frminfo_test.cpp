/*
 * Tests the floating info pop-up and the busy-state helpers. One test scans every pixel of
 * InfoWindowPicture. The others drive ShowInfoWindow, InfoWindow and CloseInfoWindow, which share
 * one window: a show call creates it or reuses it, and a close frees it. The fixture closes that
 * window and pumps events after each test, so the next test starts without one. The last test
 * checks that MainThreadBusyScope nests and that PumpBusyEvents still runs timers.
 */
#include "dialogtest.h"
#include "frminfo.h"
#include "skinuitest.h"

#include <gtest/gtest.h>

#include <QBitmap>
#include <QLabel>
#include <QPointer>

namespace {

class InfoWindowTest : public ::testing::Test
{
protected:
    // Closing first and then pumping lets any events posted by the close run before the next test
    // starts.
    void TearDown() override
    {
        CloseInfoWindow();
        Pump();
    }
};

TEST(InfoWindowPicture, isRedOutsideTheShapeWithoutReddishEdgesAndHoldsTheTextBox)
{
    const QImage picture = InfoWindowPicture();
    // For a 391 by 162 picture the last pixel indices are 390 and 161, so these four points are
    // the true corners.
    ASSERT_EQ(picture.size(), QSize(391, 162));
    for (const QPoint corner : { QPoint(0, 0), QPoint(390, 0), QPoint(0, 161), QPoint(390, 161) })
        EXPECT_EQ(picture.pixel(corner), kInfoTransparentColor) << corner.x() << "," << corner.y();
    // This counts key-colour pixels. The check at the end makes sure that a picture with no keyed
    // area at all cannot pass the loop unnoticed.
    int keyed = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (pixel == kInfoTransparentColor) {
                ++keyed;
                // The text box must lie wholly on the face.
                ASSERT_FALSE(QRect(40, 48, 325, 97).contains(x, y)) << x << "," << y;
                continue;
            }
            // A blended edge would stay on screen as a pink fringe.
            ASSERT_FALSE(qRed(pixel) > 200 && qGreen(pixel) < 90 && qBlue(pixel) < 90) << x << "," << y;
        }
    }
    EXPECT_GT(keyed, 0);
}

TEST_F(InfoWindowTest, theWindowIsCutToThePictureAndStaysOnTopWithoutAFrame)
{
    ShowInfoWindow(QStringLiteral("正在转换..."));
    TFrm_info* window = InfoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(391, 162));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("提示"));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    // The mask must leave out the corners that the picture test found keyed, and it must keep the
    // middle of the face.
    const QRegion mask = window->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(390, 161)));
    EXPECT_TRUE(mask.contains(QPoint(200, 80)));
    // This is the same rectangle that the picture test requires to be free of key colour.
    EXPECT_EQ(window->Label1->geometry(), QRect(40, 48, 325, 97));
    EXPECT_TRUE(window->Label1->wordWrap());
    SaveShot(window, QStringLiteral("info_window.png"));
}

TEST_F(InfoWindowTest, everyCallReplacesTheTextOfTheOneWindowWithoutMovingIt)
{
    ShowInfoWindow(QStringLiteral("读取文件 a,正在合并..."));
    QPointer<TFrm_info> first = InfoWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // The window is moved by (25, 15) so that the test can tell whether the second call puts it
    // back in place.
    first->move(first->pos() + QPoint(25, 15));
    const QPoint moved = first->pos();

    ShowInfoWindow(QStringLiteral("读取文件 b,正在合并..."));
    EXPECT_EQ(InfoWindow(), first.data());
    EXPECT_EQ(first->pos(), moved);
    EXPECT_EQ(first->Label1->text(), QStringLiteral("读取文件 b,正在合并..."));

    // Hidden by someone: the next call shows it again.
    first->hide();
    ShowInfoWindow(QStringLiteral("c"));
    EXPECT_TRUE(first->isVisible());
}

TEST_F(InfoWindowTest, closingFreesTheWindowAndTheNextCallMakesANewOne)
{
    ShowInfoWindow(QStringLiteral("正在导出，稍候..."));
    // QPointer turns null when its object is deleted, so the isNull check proves the window was
    // freed and not merely hidden.
    QPointer<TFrm_info> first = InfoWindow();
    CloseInfoWindow();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(InfoWindow(), nullptr);
    CloseInfoWindow(); // nothing to close

    // The same kind of text, given here as GBK bytes, must reach the label decoded.
    ShowInfoWindow(Gbk("退出，关闭下载任务..."));
    ASSERT_NE(InfoWindow(), nullptr);
    EXPECT_EQ(InfoWindow()->Label1->text(), QStringLiteral("退出，关闭下载任务..."));
}

TEST_F(InfoWindowTest, textFromOutsideIsShownAsPlainText)
{
    ShowInfoWindow(QStringLiteral("正在转换<b>书名</b><img src=x>..."));
    EXPECT_EQ(InfoWindow()->Label1->textFormat(), Qt::PlainText);
    EXPECT_EQ(InfoWindow()->Label1->text(), QStringLiteral("正在转换<b>书名</b><img src=x>..."));
}

TEST_F(InfoWindowTest, thePopUpDragsByItsPictureAndByItsText)
{
    ShowInfoWindow(QStringLiteral("正在下载新版本 Tavio，稍候... \r\n\r\n共100字节,已经下载50字节"));
    TFrm_info* window = InfoWindow();
    ASSERT_TRUE(WaitExposed(window));
    SaveShot(window, QStringLiteral("info_window_progress.png"));
    for (QWidget* face : { static_cast<QWidget*>(window->Image1), static_cast<QWidget*>(window->Label1) }) {
        SCOPED_TRACE(face->objectName().toStdString());
        const QPoint before = window->pos();
        // Dragging from (10, 10) by (30, 20) must move the whole window by exactly that offset,
        // whichever of the two children is dragged.
        Drag(face, QPoint(10, 10), QPoint(30, 20));
        EXPECT_EQ(window->pos(), before + QPoint(30, 20));
    }
}

TEST(MainThreadBusyScope, nestsAndThePumpRunsTimersMeanwhile)
{
    EXPECT_FALSE(MainThreadBusy());
    bool fired = false;
    {
        MainThreadBusyScope outer;
        EXPECT_TRUE(MainThreadBusy());
        {
            MainThreadBusyScope inner;
            EXPECT_TRUE(MainThreadBusy());
        }
        EXPECT_TRUE(MainThreadBusy());
        // A zero-interval single shot only runs when events are processed. If fired becomes true,
        // that proves PumpBusyEvents handles timers while the busy flag is set. The test allows up
        // to five pumps.
        QTimer::singleShot(0, qApp, [&fired] { fired = true; });
        for (int i = 0; i < 5 && !fired; ++i)
            PumpBusyEvents();
    }
    EXPECT_TRUE(fired);
    EXPECT_FALSE(MainThreadBusy());
}

} // namespace

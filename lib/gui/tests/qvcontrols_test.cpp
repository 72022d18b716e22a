/*
 * Tests the Qv controls. TQvImage, TQvEdit, TQvComboBox and TQvMemo must each turn Qt's enter and
 * leave events into their OnMouseEnter and OnMouseLeave signals. The combo box must not report a
 * leave while its list is open. TQvListBox must paint its current item without a focus frame, and
 * its OnDrawItem callback must see item states with the focus bit cleared.
 */
#include "qvcontrols.h"
#include "skinuitest.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QPainter>

namespace {

struct EnterLeaveCount
{
    int entered = 0;
    int left = 0;
};

template <typename Control> void Watch(Control& control, EnterLeaveCount& count)
{
    // The control is the context object, so the connections end when the control is destroyed.
    QObject::connect(&control, &Control::OnMouseEnter, &control, [&count] { ++count.entered; });
    QObject::connect(&control, &Control::OnMouseLeave, &control, [&count] { ++count.left; });
}

void EnterAndLeave(QWidget* w)
{
    // The local, scene and global positions are all (1, 1), a point inside the control.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// Returns the counts by value, read after both events and before the control goes away.
template <typename Control> EnterLeaveCount EnterAndLeaveCounted()
{
    Control control;
    EnterLeaveCount count;
    Watch(control, count);
    EnterAndLeave(&control);
    return count;
}

} // namespace

TEST(QvControls, EveryControl_reportsTheMouseEnteringAndLeaving)
{
    const struct
    {
        const char* name;
        EnterLeaveCount count;
    } cases[] = {
        { "TQvImage", EnterAndLeaveCounted<TQvImage>() },
        { "TQvEdit", EnterAndLeaveCounted<TQvEdit>() },
        { "TQvComboBox", EnterAndLeaveCounted<TQvComboBox>() },
        { "TQvMemo", EnterAndLeaveCounted<TQvMemo>() },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.count.entered, 1) << c.name;
        EXPECT_EQ(c.count.left, 1) << c.name;
    }
}

TEST(QvComboBox, LeavingWhileTheListIsOpen_isNotALeave)
{
    TQvComboBox box;
    box.addItems({ QStringLiteral("一"), QStringLiteral("二") });
    box.show();
    ASSERT_TRUE(WaitExposed(&box));
    EnterLeaveCount count;
    Watch(box, count);
    // Once the list is open, a leave behaves as when the pointer moves into the popup, and must
    // not be reported.
    box.showPopup();
    ASSERT_TRUE(box.IsDroppedDown());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    EXPECT_EQ(count.left, 0);
    box.hidePopup();
    // Processing events lets the popup finish closing before IsDroppedDown is checked again.
    QApplication::processEvents();
    ASSERT_FALSE(box.IsDroppedDown());
    QApplication::sendEvent(&box, &leave);
    EXPECT_EQ(count.left, 1);
}

TEST(QvListBox, TheFocusedItem_isDrawnWithoutAFocusFrame)
{
    TQvListBox list;
    list.resize(200, 100);
    list.addItems({ QStringLiteral("第一"), QStringLiteral("A&B") });
    list.setCurrentRow(0);
    list.show();
    ASSERT_TRUE(WaitExposed(&list));
    list.setFocus();
    QApplication::processEvents();
    // Converted to RGB32 so pixels compare with the opaque highlight colour.
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect item = list.visualItemRect(list.item(0));
    const QRgb highlight = list.palette().color(QPalette::Highlight).rgb();
    // The whole row, edges included, is the plain highlight: no dotted frame along its border.
    for (int x = item.left(); x <= item.right(); x += 3) {
        EXPECT_EQ(shot.pixel(x, item.top()), highlight) << x;
        EXPECT_EQ(shot.pixel(x, item.bottom()), highlight) << x;
    }
}

TEST(QvListBox, OnDrawItem_drawsEachItemAndNeverSeesTheFocusState)
{
    TQvListBox list;
    list.resize(200, 100);
    list.addItems({ QStringLiteral("一"), QStringLiteral("二") });
    list.setCurrentRow(1);
    std::vector<int> drawn;
    bool sawFocus = false;
    bool sawSelected = false;
    list.OnDrawItem
        = [&](TQvListBox* sender, QPainter& painter, int index, const QRect& rect, QStyle::State state) {
              EXPECT_EQ(sender, &list);
              drawn.push_back(index);
              sawFocus = sawFocus || (state & QStyle::State_HasFocus);
              if (index == 1)
                  sawSelected = (state & QStyle::State_Selected) != 0;
              painter.fillRect(rect, QColor(1, 2, 3));
          };
    list.show();
    ASSERT_TRUE(WaitExposed(&list));
    list.setFocus();
    const QImage shot = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 0), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1), drawn.end());
    EXPECT_FALSE(sawFocus);
    EXPECT_TRUE(sawSelected);
    // The middle of item 0 has the callback's fill colour, which shows its painting is what
    // appears on screen.
    EXPECT_EQ(shot.pixel(list.visualItemRect(list.item(0)).center()), qRgb(1, 2, 3));
}

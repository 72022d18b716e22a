#include "wraplayout.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

namespace {

// A bar of widgets of fixed widths 40, 60, 30, 50 and heights 20, 24, 20, 20, spacing 2, margins 1.
struct Bar
{
    QWidget bar;
    TWrapLayout* layout = new TWrapLayout(&bar, Qt::AlignRight);
    std::vector<QWidget*> items;
    Bar()
    {
        layout->setContentsMargins(1, 1, 1, 1);
        const QSize sizes[] = { { 40, 20 }, { 60, 24 }, { 30, 20 }, { 50, 20 } };
        for (QSize size : sizes) {
            auto* item = new QWidget(&bar);
            item->setFixedSize(size);
            layout->addWidget(item);
            items.push_back(item);
        }
    }
};

} // namespace

TEST(WrapLayout, RowsBreakWhereTheNextItemWouldPassTheEdge_andStandAtTheRight)
{
    struct Case
    {
        int width;
        QSize size;
        std::vector<QPoint> places;
    };
    const Case cases[] = {
        // One row: 40 + 60 + 30 + 50 and three gaps, rows as high as their highest item.
        { 400, { 188, 26 }, { { 213, 3 }, { 255, 1 }, { 317, 3 }, { 349, 3 } } },
        { 188, { 188, 26 }, { { 1, 3 }, { 43, 1 }, { 105, 3 }, { 137, 3 } } },
        // 40 + 60 + 30 in the first row, 50 alone in the second, at the right.
        { 187, { 136, 48 }, { { 52, 3 }, { 94, 1 }, { 156, 3 }, { 136, 27 } } },
        // Narrower than the largest item: one item a row, and the size holds the largest whole.
        { 20, { 62, 92 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Bar b;
        EXPECT_EQ(b.layout->SizeForWidth(c.width), c.size);
        EXPECT_EQ(b.layout->heightForWidth(c.width), c.size.height());
        b.layout->setGeometry(QRect(0, 0, c.width, c.size.height()));
        for (size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(b.items[i]->pos(), c.places[i]) << "item " << i;
    }
}

TEST(WrapLayout, AHiddenItemTakesNoPlace_andTheHintIsOneRow)
{
    Bar b;
    EXPECT_EQ(b.layout->sizeHint(), QSize(188, 26));
    EXPECT_EQ(b.layout->minimumSize(), QSize(62, 26));
    b.items[1]->hide();
    EXPECT_EQ(b.layout->sizeHint(), QSize(126, 22));
    EXPECT_EQ(b.layout->SizeForWidth(100), QSize(74, 44)); // 40 + 30, then 50
}

#include "viewlayout.h"

#include <gtest/gtest.h>

TEST(ViewLayout, CalcBookZoom_cases)
{
    const QSize screen(1280, 1024);
    EXPECT_DOUBLE_EQ(CalcBookZoom(0, screen, QSize(800, 500)), 1.0);
    EXPECT_DOUBLE_EQ(CalcBookZoom(100, screen, QSize(1000, 700)), 1.2);
    EXPECT_DOUBLE_EQ(CalcBookZoom(0, screen, QSize(1000, 700)), 1.0);
    EXPECT_DOUBLE_EQ(CalcBookZoom(50, screen, QSize(1000, 700)), CalcBookZoom(70, screen, QSize(1000, 700)));
    EXPECT_DOUBLE_EQ(CalcBookZoom(150, screen, QSize(1000, 700)), 1.2);
    // A tall book is limited by the height: 1014 / 1300 at "默认".
    EXPECT_DOUBLE_EQ(CalcBookZoom(0, screen, QSize(900, 1300)), 1014.0 / 1300);
    EXPECT_DOUBLE_EQ(CalcBookZoom(80, screen, QSize(900, 1300)), 1014.0 * 80 / 100 / 1300);
    // A book without a size from a broken file gives a finite zoom.
    EXPECT_TRUE(std::isfinite(CalcBookZoom(0, screen, QSize(0, 0))));
}

TEST(ViewLayout, ZoomBox_itemsAndSteps)
{
    const QStringList items = ZoomItems();
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(items.first(), QString::fromUtf8("默认"));
    EXPECT_EQ(items[1], QStringLiteral("100%"));
    EXPECT_EQ(items.last(), QStringLiteral("70%"));
    EXPECT_EQ(ZoomItemPercent(2), 95);
    EXPECT_EQ(ZoomItemOf(85), 4);
    EXPECT_EQ(ZoomItemOf(0), 0);

    const QSize screen(1280, 1024), book(1000, 700);
    EXPECT_EQ(ZoomInPercent(100, screen, book), -1);
    EXPECT_EQ(ZoomOutPercent(70, screen, book), -1);
    EXPECT_EQ(ZoomInPercent(70, screen, book), 75);
    EXPECT_EQ(ZoomOutPercent(100, screen, book), 95);
    // "默认" gives 1.0 here: zooming in goes to the first larger percentage from 70 up.
    EXPECT_EQ(ZoomInPercent(0, screen, book), 85); // 0.85 × 1.2 = 1.02
    EXPECT_EQ(ZoomOutPercent(0, screen, book), 80); // 0.96
}

TEST(ViewLayout, SinglePageFitTable)
{
    // A page 500 × 700 on a window 1000 × 800.
    const QSize window(1000, 800);
    struct Case
    {
        int mode;
        QSize size;
    } cases[] = {
        { 1, QSize(571, 800) }, // wider window: the height fits; 500 × 800 / 700 = 571.4
        { 2, QSize(1000, 1400) },
        { 3, QSize(571, 800) },
        { 4, QSize(800, 1120) },
        { 5, QSize(457, 640) }, // 500 × 640 / 700 = 457.1
        { 9, QSize(571, 800) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(SinglePageSize(c.mode, window, 500, 700), c.size);
    }
    // A narrow window: the whole page fits its width.
    EXPECT_EQ(SinglePageSize(1, QSize(400, 800), 500, 700), QSize(400, 560));
    EXPECT_DOUBLE_EQ(SinglePageZoom(QSize(1000, 1400), 700), 2.0);
    EXPECT_EQ(SinglePageSize(2, window, 0, 0), QSize(1000, 1000));
}

TEST(ViewLayout, RollOffset_tallPictureCoversTheView_narrowOneStaysInside)
{
    const QSize view(1000, 800);
    // Taller: y between 800 − 1400 and 0.
    EXPECT_EQ(ClampRollOffset(QPoint(0, 50), QSize(1000, 1400), view), QPoint(0, 0));
    EXPECT_EQ(ClampRollOffset(QPoint(0, -900), QSize(1000, 1400), view), QPoint(0, -600));
    EXPECT_EQ(ClampRollOffset(QPoint(0, -300), QSize(1000, 1400), view), QPoint(0, -300));
    // Narrower: x between 0 and 1000 − 457.
    EXPECT_EQ(ClampRollOffset(QPoint(-20, 0), QSize(457, 640), view), QPoint(0, 0));
    EXPECT_EQ(ClampRollOffset(QPoint(700, 500), QSize(457, 640), view), QPoint(543, 160));
}

TEST(ViewLayout, PanelsOverThePageView)
{
    // 1000 / 3 = 333.3 → 333; 650 / 3 = 216.7 → 217, twice that 434.
    EXPECT_EQ(BookmarkPanelRect(QSize(1280, 1024), QSize(1000, 650)),
        QRect((1280 - 333) / 2, (1024 - 434) / 2, 333, 434));
    EXPECT_EQ(IndexPanelRect(QRect(140, 187, 1000, 651), 14, QSize(973, 651)), QRect(154, 187, 486, 651));
}

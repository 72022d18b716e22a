/*
 * Checks the page-turn geometry functions on fixed numbers: the fold distance for each frame of a
 * turn, the fold-angle laws, the polygon a fold uncovers, the fold produced by a drag, the outcome
 * of a release, the corner hover zones and the cross-fade step count.
 */
#include "turngeometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TurnGeometry, Schedule_speed8_width920_quarterStepsThenFullSteps)
{
    // Speed 8 at width 920 gives a step of 96: five quarter steps of 24, then full steps up to
    // 408.
    EXPECT_EQ(TurnSchedule(8, 920, 1.0, false), (std::vector<int> { 24, 48, 72, 96, 120, 216, 312, 408 }));
}

TEST(TurnGeometry, Schedule_avgSpeed_everyStepFull)
{
    // Averaged speed uses full steps from the start, 96 to 384.
    EXPECT_EQ(TurnSchedule(8, 920, 1.0, true), (std::vector<int> { 96, 192, 288, 384 }));
}

TEST(TurnGeometry, Schedule_scalesWithTheWidth_frameCountStays)
{
    // Doubling the width doubles the distances but keeps the eight frames.
    EXPECT_EQ(TurnSchedule(8, 1840, 1.0, false).size(), 8u);
    EXPECT_EQ(TurnSchedule(10, 920, 1.0, true).size(), 3u); // 120, 240, 360
}

TEST(TurnGeometry, Schedule_hugeSpeed_drawsNoFrame)
{
    // A step larger than the whole distance leaves no averaged frame and at most one quarter step.
    EXPECT_TRUE(TurnSchedule(100, 920, 1.0, true).empty());
    EXPECT_TRUE(TurnSchedule(100, 920, 1.0, false).size() <= 1u);
}

TEST(TurnGeometry, Schedule_zeroSpeedOrTinyBox_stillEnds)
{
    // Speed 0 still produces a finite list, 19 frames for a 40-pixel box; a zero width produces
    // none.
    EXPECT_EQ(TurnSchedule(0, 40, 1.0, true).size(), 19u);
    EXPECT_TRUE(TurnSchedule(8, 0, 1.0, false).empty());
    EXPECT_FALSE(TurnSchedule(1, 3, 1.0, false).size() > 2u);
}

TEST(TurnGeometry, AngleLaws)
{
    const int half = 460; // a = 462
    // The first law runs from 45 degrees at distance 0 to 90 at 462.
    EXPECT_DOUBLE_EQ(FoldAngle(0, 0, half), 45.0);
    EXPECT_DOUBLE_EQ(FoldAngle(0, 462, half), 90.0);
    EXPECT_DOUBLE_EQ(FoldAngle(1, 0, half), 55.0);
    EXPECT_DOUBLE_EQ(FoldAngle(1, 132, half), 65.0); // exactly 65 keeps the first law
    EXPECT_DOUBLE_EQ(FoldAngle(1, 264, half), 264 * 5.0 / 462 + 85);
    EXPECT_DOUBLE_EQ(FoldAngle(2, 231, half), 85.0);
}

TEST(TurnGeometry, FoldRegion_triangleWhileTheFoldMeetsTheOuterEdge)
{
    // θ 45: tan 1, so h ≥ d is a triangle.
    const TFoldRegion right = FoldRegion(100, 45, 462, 652, true);
    ASSERT_TRUE(right.triangle);
    ASSERT_EQ(right.polygon.size(), 3);
    // The right triangle is cut 100 back from the corner (462, 652), to x 362 and y 552; the left
    // one mirrors it at x 100 and 0.
    EXPECT_NEAR(right.polygon[0].x(), 362, 1e-9);
    EXPECT_NEAR(right.polygon[2].y(), 552, 1e-9);
    const TFoldRegion left = FoldRegion(100, 45, 462, 652, false);
    EXPECT_NEAR(left.polygon[0].x(), 100, 1e-9);
    EXPECT_NEAR(left.polygon[1].x(), 0, 1e-9);
}

TEST(TurnGeometry, FoldRegion_quadrilateralWhenTheFoldReachesTheTop)
{
    const TFoldRegion region = FoldRegion(400, 80, 462, 652, true); // 400 tan 80 ≈ 2268 > 652
    ASSERT_FALSE(region.triangle);
    ASSERT_EQ(region.polygon.size(), 4);
    // The top edge is placed at y = −1, one pixel above the page.
    EXPECT_NEAR(region.polygon[2].y(), -1, 1e-9);
    EXPECT_NEAR(region.polygon[3].x(), 462 - (400 - 652 / std::tan(80 * M_PI / 180)), 1e-6);
    // The switch lies where h = d tan θ.
    EXPECT_TRUE(FoldRegion(651, 45, 700, 652, true).triangle);
    EXPECT_FALSE(FoldRegion(653, 45, 700, 652, true).triangle);
}

TEST(TurnGeometry, FoldRegion_uprightFold_staysFinite)
{
    const TFoldRegion region = FoldRegion(300, 90, 462, 652, true);
    for (const QPointF& point : region.polygon) {
        EXPECT_TRUE(std::isfinite(point.x()));
        EXPECT_TRUE(std::isfinite(point.y()));
    }
    // SafeCos stays positive at 90 degrees, keeping divisions by it finite.
    EXPECT_GT(SafeCos(90), 0.0);
}

TEST(TurnGeometry, DragFold_distanceAndAngle)
{
    // Straight left of the bottom-right corner: the fold halves the way, upright.
    TDragFold fold = DragFold(1, 720, 600, 920, 600, 460);
    // dx 200 from the corner, dy 0: d is half of 200.
    EXPECT_DOUBLE_EQ(fold.d, 100);
    EXPECT_DOUBLE_EQ(fold.theta, 45); // dx > dy: (0 + 90) / 2
    // dx = 0 counts as 1.
    fold = DragFold(2, 0, 599, 920, 600, 460);
    EXPECT_DOUBLE_EQ(fold.d, 1);
    // Far up: d is held at the limit.
    fold = DragFold(1, 900, 0, 920, 600, 460);
    EXPECT_DOUBLE_EQ(fold.d, 460);
    // DragLimit(1, 920, 3, 12) is 460 − 12 = 448; with corner 2, or 5 in place of 3, it stays 460.
    fold = DragFold(1, 900, 0, 920, 600, DragLimit(1, 920, 3, 12));
    EXPECT_DOUBLE_EQ(fold.d, 448);
    EXPECT_DOUBLE_EQ(DragLimit(2, 920, 3, 12), 460);
    EXPECT_DOUBLE_EQ(DragLimit(1, 920, 5, 12), 460);
    // dy > dx uses the other branch: dx 30, dy 40 → d = 2500 / 60, e = atan(40 / d).
    fold = DragFold(1, 890, 560, 920, 600, 460);
    const double d = 2500.0 / 60.0;
    EXPECT_NEAR(fold.theta, (90 - std::atan(40 / d) * 180 / M_PI) / 2, 1e-9);
}

TEST(TurnGeometry, ReleaseTable)
{
    struct Case
    {
        int corner;
        double x;
        bool rightTurn;
        int result;
    } cases[] = {
        { 1, 100, false, 1 },
        { 1, 800, false, 0 },
        { 1, 460, false, 0 },
        { 2, 800, false, -2 },
        { 2, 100, false, 0 },
        { 2, 460, false, 0 },
        { 2, 800, true, 1 },
        { 1, 100, true, -2 },
        { 1, 800, true, 0 },
        { 2, 100, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corner << " " << c.x << " " << c.rightTurn);
        EXPECT_EQ(ReleaseTurn(c.corner, c.x, 920, c.rightTurn), c.result);
    }
}

TEST(TurnGeometry, CornerZones_andWhereAHoverMayStart)
{
    // Each bottom corner has a 90-pixel square zone in a 920 × 650 area: (830, 560) is inside
    // corner 1 and (829, 560) outside; x 89 is inside corner 2 and y 559 outside.
    EXPECT_EQ(CornerZoneSide(650), 90);
    EXPECT_EQ(CornerZoneAt(919, 649, 920, 650, 650), 1);
    EXPECT_EQ(CornerZoneAt(830, 560, 920, 650, 650), 1);
    EXPECT_EQ(CornerZoneAt(829, 560, 920, 650, 650), 0);
    EXPECT_EQ(CornerZoneAt(89, 600, 920, 650, 650), 2);
    EXPECT_EQ(CornerZoneAt(50, 559, 920, 650, 650), 0);
    EXPECT_FALSE(HoverAllowed(1, false, true, false)); // forward from the last spread
    EXPECT_TRUE(HoverAllowed(2, false, true, false));
    EXPECT_FALSE(HoverAllowed(2, false, false, true)); // back from the cover
    EXPECT_FALSE(HoverAllowed(2, true, true, false)); // right to left: corner 2 turns forward
    EXPECT_FALSE(HoverAllowed(1, true, false, true));
    EXPECT_TRUE(HoverAllowed(1, true, true, false));
}

TEST(TurnGeometry, CrossFadeSteps)
{
    // Steps fall as the speed rises and stop at 0 from speed 20 upward.
    EXPECT_EQ(CrossFadeSteps(8), 12); // 13 frames
    EXPECT_EQ(CrossFadeSteps(20), 0);
    EXPECT_EQ(CrossFadeSteps(25), 0);
}

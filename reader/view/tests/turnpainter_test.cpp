#include "turnanimator.h"
#include "turngeometry.h"
#include "turnpainter.h"

#include "pagecursor.h"
#include "pagegeometry.h"
#include "pagerenderer.h"
#include "renderfixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include <cmath>

namespace {

const QColor kOld(40, 60, 160);
const QColor kNextLeft(30, 200, 40);
const QColor kNextRight(210, 30, 30);

QImage Spread(QColor left, QColor right, QSize size = QSize(920, 650))
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, size.width() / 2, size.height(), left);
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), right);
    return image;
}

bool Near(QColor a, QColor b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The reflection of the outer bottom corner over the fold line: the leaf's far tip.
QPointF LeafTip(double d, double theta, QPointF pivot, bool fromRight)
{
    const double r = 2 * theta * M_PI / 180;
    const double sign = fromRight ? 1 : -1;
    return pivot + QPointF(sign * d * std::cos(r), -d * std::sin(r));
}

} // namespace

TEST(TurnPainter, MiddleFrame_newPageInsideTheFold_oldPageFarFromIt)
{
    const QImage old = Spread(kOld, kOld);
    const QImage next = Spread(kNextLeft, kNextRight);
    for (int direction : { 1, 2 }) {
        SCOPED_TRACE(direction);
        const bool fromRight = direction == 1;
        QImage out = old.copy();
        TCurlPainter painter;
        TCurlFrame frame;
        frame.d = 216;
        frame.theta = FoldAngle(0, 216, 460);
        frame.direction = direction;
        painter.Paint(out, old, next, frame);
        // The uncovered corner shows the new page on that side.
        const QPoint corner = fromRight ? QPoint(914, 644) : QPoint(5, 644);
        EXPECT_EQ(QColor(out.pixel(corner)), fromRight ? kNextRight : kNextLeft);
        // Far from the fold the old spread stands untouched.
        const QPoint far = fromRight ? QPoint(60, 60) : QPoint(860, 60);
        EXPECT_EQ(QColor(out.pixel(far)), kOld);
        // The back of the leaf, between the fold and its tip, shows the page on the other side.
        const QPointF pivot(fromRight ? 920 - 216 : 216, 650);
        const QPointF tip = LeafTip(216, frame.theta, pivot, fromRight);
        const double t = std::tan(frame.theta * M_PI / 180);
        const QPointF top(fromRight ? 920 : 0, 650 - 216 * t);
        const QPointF centre = (pivot + tip + top) / 3;
        EXPECT_TRUE(Near(QColor(out.pixel(centre.toPoint())), fromRight ? kNextLeft : kNextRight))
            << QColor(out.pixel(centre.toPoint())).name().toStdString();
    }
}

TEST(TurnPainter, EachFrameStartsClean_noScrapOfAnEarlierLeaf)
{
    const QImage old = Spread(kOld, kOld);
    const QImage next = Spread(kNextLeft, kNextRight);
    TCurlPainter painter;
    QImage out = old.copy();
    TCurlFrame wide { 400, 80, 1, 0, false };
    painter.Paint(out, old, next, wide);
    TCurlFrame small { 24, 47, 1, 0, false };
    painter.Paint(out, old, next, small);
    QImage fresh = old.copy();
    TCurlPainter other;
    other.Paint(fresh, old, next, small);
    EXPECT_EQ(out, fresh);
}

TEST(TurnPainter, WithinATurn_eachFrameEqualsTheFrameDrawnOnACleanSpread)
{
    // Within a turn only what the frame before drew is restored; every frame must still be the
    // one a clean spread gives, whichever way the fold moves, from either edge, in both lamp modes.
    const QImage old = Spread(kOld, QColor(200, 190, 120));
    QImage next = Spread(kNextLeft, kNextRight);
    {
        QPainter p(&next);
        p.fillRect(300, 200, 400, 50, Qt::black); // structure the leaf's back must carry
    }
    for (int direction : { 1, 2 }) {
        for (int lamp : { 0, 1 }) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << " lamp " << lamp);
            TCurlPainter painter;
            QImage out = old.copy();
            painter.BeginTurn();
            for (int d : TurnSchedule(8, 920, 1.0, false)) {
                const TCurlFrame frame { double(d), FoldAngle(1, d, 460), direction, lamp, false };
                painter.Paint(out, old, next, frame);
                QImage fresh = old.copy();
                TCurlPainter clean;
                clean.Paint(fresh, old, next, frame);
                ASSERT_EQ(out, fresh) << "d = " << d;
            }
            // Back and forth, as a hand drag moves the fold.
            for (int d : { 400, 30, 460, 200, 5 }) {
                const TCurlFrame frame { double(d), FoldAngle(0, d, 460), direction, lamp, d == 200 };
                painter.Paint(out, old, next, frame);
                QImage fresh = old.copy();
                TCurlPainter clean;
                clean.Paint(fresh, old, next, frame);
                ASSERT_EQ(out, fresh) << "d = " << d;
            }
            painter.EndTurn();
        }
    }
}

TEST(TurnAnimator, LastFrameIsTheNextSpread_andTheScheduleSetsTheFrames)
{
    QImage shown = Spread(kOld, kOld);
    const QImage next = Spread(kNextLeft, kNextRight);
    TPageTurnAnimator animator;
    animator.setMinimumFrameTime(0);
    int presented = 0;
    animator.AnimatePageTurn(shown, next, 1, 0, [&] { ++presented; });
    EXPECT_EQ(animator.FramesDrawn(), 8);
    EXPECT_EQ(presented, 9);
    EXPECT_EQ(shown, next);
}

TEST(TurnAnimator, ALaterTurnStartsFromTheSpreadShownThen)
{
    // The animator keeps its copy of the old spread between turns: each turn must take it anew.
    for (const int effect : { 1, 0 }) {
        SCOPED_TRACE(effect == 1 ? "curl" : "cross-fade");
        TPageTurnAnimator animator;
        animator.setMinimumFrameTime(0);
        TTurnSettings settings;
        settings.pageturnEffect = effect;
        animator.setSettings(settings);
        QImage shown = Spread(kOld, kOld);
        const QImage next = Spread(kNextLeft, kNextRight);
        animator.Turn(shown, next, 1, nullptr);
        ASSERT_EQ(shown, next);

        const QColor later(200, 200, 90);
        shown = Spread(later, later);
        QColor firstFrame;
        animator.Turn(shown, Spread(kOld, kOld), 1, [&] {
            if (!firstFrame.isValid())
                firstFrame = shown.pixelColor(5, 5);
        });
        EXPECT_TRUE(Near(firstFrame, later)) << firstFrame.name().toStdString();
    }
}

TEST(TurnAnimator, CrossFade_countsAndLinearMix)
{
    QImage shown = Spread(Qt::black, Qt::black, QSize(40, 20));
    const QImage next = Spread(Qt::white, Qt::white, QSize(40, 20));
    TPageTurnAnimator animator;
    animator.setMinimumFrameTime(0);
    TTurnSettings settings;
    settings.pageturnEffect = 0;
    settings.pageTurnGradually = true;
    settings.turnPageSpeed = 16; // n = 4
    animator.setSettings(settings);
    std::vector<int> greys;
    animator.Turn(shown, next, 1, [&] { greys.push_back(QColor(shown.pixel(5, 5)).red()); });
    ASSERT_EQ(greys.size(), 5u);
    EXPECT_EQ(greys.front(), 0);
    EXPECT_NEAR(greys[2], 128, 2); // halfway: an even mix, not front-loaded
    EXPECT_EQ(greys.back(), 255);

    settings.pageTurnGradually = false;
    animator.setSettings(settings);
    shown = Spread(Qt::black, Qt::black, QSize(40, 20));
    int presented = 0;
    animator.Turn(shown, next, 1, [&] { ++presented; });
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(shown, next);

    settings.pageturnEffect = 0;
    settings.pageTurnGradually = true;
    settings.turnPageSpeed = 20;
    animator.setSettings(settings);
    shown = Spread(Qt::black, Qt::black, QSize(40, 20));
    presented = 0;
    animator.Turn(shown, next, 1, [&] { ++presented; });
    EXPECT_EQ(presented, 1);
}

TEST(TurnAnimator, HoldsEveryFrameForTheMinimumTime)
{
    QImage shown = Spread(kOld, kOld, QSize(200, 120));
    const QImage next = Spread(kNextLeft, kNextRight, QSize(200, 120));
    TPageTurnAnimator animator;
    animator.setMinimumFrameTime(5000);
    std::vector<int> waits;
    animator.setFrameWait([&](int ms) { waits.push_back(ms); });
    animator.AnimatePageTurn(shown, next, 1, 1, nullptr);
    ASSERT_EQ(int(waits.size()), animator.FramesDrawn());
    for (int ms : waits)
        EXPECT_GT(ms, 4000);
}

// Frames of a forward and a backward turn over real pages, for a look.
TEST(TurnAnimator, DumpsFramesOfAForwardAndABackwardTurn)
{
    const TPageStyle style = GeneratedTextStyle(false);
    TMemoryPageCursor cursor(GeneratedTextBookRows(style, 6));
    TPageRenderer renderer;
    renderer.setStyle(style);
    auto render = [&](int position) {
        TRenderView view;
        view.position = position;
        renderer.setView(view);
        const TPageGrid grid = ComputePageGrid(style, 1.0);
        const TFrameLayout layout = ComputeFrameLayout(style, 1.0, position, true);
        QImage image = TPageRenderer::MakePageImage(QSize(layout.pbWidth, grid.pageHeight));
        cursor.moveTo(position - 2);
        EXPECT_TRUE(renderer.LoadPageContent(tdNone, cursor, image));
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage three = render(3);
    const QImage five = render(5);
    const QString folder = TestOutputFolder();
    for (int direction : { 1, 2 }) {
        QImage shown = direction == 1 ? three : five;
        const QImage& next = direction == 1 ? five : three;
        TPageTurnAnimator animator;
        animator.setMinimumFrameTime(0);
        int frame = 0;
        animator.AnimatePageTurn(shown, next, direction, 0, [&] {
            shown.save(QDir(folder).filePath(QStringLiteral("pageturn-%1-%2.png")
                                                 .arg(QLatin1String(direction == 1 ? "forward" : "back"))
                                                 .arg(frame++)));
        });
        EXPECT_EQ(shown, next);
        EXPECT_GT(frame, 2);
    }
}

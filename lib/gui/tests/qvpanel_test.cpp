/*
 * Tests TQvPanel and its free helpers. QvPanelZoneCommand and QvPanelZoneCursor are checked as
 * pure mappings, from a point to a sizing command and from a command to a cursor.
 * ClampGradientBlend is checked as a clamp into [0, 1], and the panel itself through grabbed
 * pixels and synthetic drags. The drag tests watch both the SizingCommand signal and the resulting
 * geometry, so the command picked from the press point decides whether the panel moves, resizes or
 * stays put.
 */
#include "qvpanel.h"
#include "skinuitest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QImage Shot(QWidget& w)
{
    // Converting to RGB32 gives opaque pixels that qRed, qBlue and qRgb comparisons can read
    // directly.
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(QvPanelZoneCommand, EdgesCornersAndInside)
{
    // On this 200 x 100 panel the edge band is 10 pixels wide. x 10 is still the left edge
    // (SC_SIZE + 1) while x 11 is inside; x 190 is the right edge while 189 is not; y 10/11 and
    // 90/89 work the same. A point in two bands is a corner, from SC_SIZE + 4 at top-left to
    // SC_SIZE + 8 at bottom-right. Inside gives plain SC_SIZE, or SC_SIZE + 9 with canMoving,
    // which leaves the edge zones unchanged.
    const int w = 200;
    const int h = 100;
    const struct
    {
        int x, y;
        bool canMoving;
        int command;
    } cases[] = {
        { 0, 50, false, SC_SIZE + 1 },
        { 10, 50, false, SC_SIZE + 1 },
        { 11, 50, false, SC_SIZE },
        { 190, 50, false, SC_SIZE + 2 },
        { 189, 50, false, SC_SIZE },
        { 100, 10, false, SC_SIZE + 3 },
        { 100, 11, false, SC_SIZE },
        { 10, 10, false, SC_SIZE + 4 },
        { 190, 10, false, SC_SIZE + 5 },
        { 100, 90, false, SC_SIZE + 6 },
        { 100, 89, false, SC_SIZE },
        { 10, 90, false, SC_SIZE + 7 },
        { 190, 90, false, SC_SIZE + 8 },
        { 199, 99, false, SC_SIZE + 8 },
        { 100, 50, false, SC_SIZE },
        { 100, 50, true, SC_SIZE + 9 },
        { 10, 50, true, SC_SIZE + 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QvPanelZoneCommand(c.x, c.y, w, h, c.canMoving), c.command) << c.x << "," << c.y;
}

TEST(QvPanelZoneCursor, MatchesTheZone)
{
    // Edges get the resize cursor for their axis and corners get diagonal ones. The move command
    // and plain SC_SIZE both get the move-all cursor.
    EXPECT_EQ(QvPanelZoneCursor(SC_SIZE + 1), Qt::SizeHorCursor);
    EXPECT_EQ(QvPanelZoneCursor(SC_SIZE + 6), Qt::SizeVerCursor);
    EXPECT_EQ(QvPanelZoneCursor(SC_SIZE + 4), Qt::SizeFDiagCursor);
    EXPECT_EQ(QvPanelZoneCursor(SC_SIZE + 7), Qt::SizeBDiagCursor);
    EXPECT_EQ(QvPanelZoneCursor(SC_SIZE + 9), Qt::SizeAllCursor);
    EXPECT_EQ(QvPanelZoneCursor(SC_SIZE), Qt::SizeAllCursor);
}

TEST(ClampGradientBlend, KeepsTheBlendBetweenZeroAndOne)
{
    EXPECT_EQ(ClampGradientBlend(0.3), 0.3);
    EXPECT_EQ(ClampGradientBlend(-1), 0);
    EXPECT_EQ(ClampGradientBlend(2), 1);
    // NaN maps to 0 and infinity to 1, so even a non-finite blend lands in [0, 1].
    EXPECT_EQ(ClampGradientBlend(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ClampGradientBlend(std::numeric_limits<double>::infinity()), 1);
}

TEST(QvPanel, StartsWithTheDocumentedValues)
{
    TQvPanel p;
    EXPECT_TRUE(p.GradientFill());
    EXPECT_EQ(p.GradientColor2(), QColor(255, 0, 0));
    EXPECT_EQ(p.GradientDirect(), ddDown);
    EXPECT_EQ(p.GradientBlend(), 0.5);
    EXPECT_TRUE(p.AntiAliasFont());
    EXPECT_EQ(p.BorderWidth(), 0);
    EXPECT_FALSE(p.CanSizing());
    EXPECT_FALSE(p.CanMoving());
    EXPECT_EQ(p.AlphaBlendValue, 255);
}

TEST(QvPanel, TheGradientBlend_putsItsMixAtOneMinusTheBlend)
{
    const struct
    {
        double blend;
        int y; // where the blend's mix sits: (1 - blend) of the height
        int expected; // black to white: the blend of 255
    } cases[] = { { 0.5, 100, 128 }, { 0.8, 40, 204 }, { 0.2, 160, 51 } };
    // For blend 0.8 the mix sits at y = (1 - 0.8) * 200 = 40, with red 0.8 * 255 = 204, so a
    // larger blend moves the mix upwards. The ends stay near the pure first and second colours.
    for (const auto& c : cases) {
        TQvPanel p;
        p.resize(10, 200);
        p.SetGradientColor1(QColor(0, 0, 0));
        p.SetGradientColor2(QColor(255, 255, 255));
        p.SetGradientBlend(c.blend);
        const QImage shot = Shot(p);
        EXPECT_NEAR(qRed(shot.pixel(5, c.y)), c.expected, 4) << c.blend;
        EXPECT_LT(qRed(shot.pixel(5, 0)), 4) << c.blend;
        EXPECT_GT(qRed(shot.pixel(5, 199)), 251) << c.blend;
    }
}

// The direction names the side where the first colour starts, so ddLeft starts it at x 0 and
// ddRight at x 99. Blue marks the first colour and red the second.
TEST(QvPanel, Directions_placeTheFirstColourWhereTheyStart)
{
    const struct
    {
        TDrawdirection direction;
        QPoint first, second;
    } cases[] = {
        { ddDown, { 50, 0 }, { 50, 99 } },
        { ddUp, { 50, 99 }, { 50, 0 } },
        { ddLeft, { 0, 50 }, { 99, 50 } },
        { ddRight, { 99, 50 }, { 0, 50 } },
    };
    for (const auto& c : cases) {
        TQvPanel p;
        p.resize(100, 100);
        p.SetGradientColor1(QColor(0, 0, 255));
        p.SetGradientColor2(QColor(255, 0, 0));
        p.SetGradientDirect(c.direction);
        const QImage shot = Shot(p);
        EXPECT_GT(qBlue(shot.pixel(c.first)), 240) << c.direction;
        EXPECT_GT(qRed(shot.pixel(c.second)), 240) << c.direction;
    }
}

TEST(QvPanel, ABorderWidth_drawsAGreyOutline)
{
    QWidget parent;
    parent.resize(100, 50);
    TQvPanel p(&parent);
    p.resize(100, 50);
    // Both colours are black so the grey outline stands out. The left, top and near-right samples
    // are grey while the centre stays black.
    p.SetGradientColor1(QColor(0, 0, 0));
    p.SetGradientColor2(QColor(0, 0, 0));
    p.SetBorderWidth(2);
    const QImage shot = Shot(p);
    EXPECT_EQ(shot.pixel(0, 20), qRgb(128, 128, 128));
    EXPECT_EQ(shot.pixel(50, 0), qRgb(128, 128, 128));
    EXPECT_EQ(shot.pixel(97, 20), qRgb(128, 128, 128));
    EXPECT_EQ(shot.pixel(50, 25), qRgb(0, 0, 0));
}

TEST(QvPanel, DraggingInsideWithoutCanMoving_sendsThePlainSizeCommandAndStaysPut)
{
    QWidget parent;
    parent.resize(400, 300);
    TQvPanel p(&parent);
    p.setGeometry(50, 50, 200, 100);
    p.SetCanSizing(true);
    std::vector<int> commands;
    QObject::connect(&p, &TQvPanel::SizingCommand, &p, [&commands](int c) { commands.push_back(c); });
    // With CanSizing but not CanMoving, a press at (100, 50), inside the edge band, emits plain
    // SC_SIZE, and the drag by (30, 20) leaves the geometry as it was.
    Drag(&p, QPoint(100, 50), QPoint(30, 20));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), SC_SIZE);
    EXPECT_EQ(p.geometry(), QRect(50, 50, 200, 100));
}

TEST(QvPanel, DraggingWithCanMovingAndFromAnEdge_movesOrSizesIt)
{
    QWidget parent;
    parent.resize(400, 300);
    TQvPanel p(&parent);
    p.setGeometry(50, 50, 200, 100);
    p.SetCanSizing(true);
    p.SetCanMoving(true);
    std::vector<int> commands;
    QObject::connect(&p, &TQvPanel::SizingCommand, &p, [&commands](int c) { commands.push_back(c); });
    // The inside drag moves the panel by (30, 20), to (80, 70).
    Drag(&p, QPoint(100, 50), QPoint(30, 20));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), SC_SIZE + 9);
    EXPECT_EQ(p.geometry(), QRect(80, 70, 200, 100));

    commands.clear();
    // x 195 of the 200-wide panel is in the right edge band, so dragging by 40 widens the panel to
    // 240.
    Drag(&p, QPoint(195, 50), QPoint(40, 0));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), SC_SIZE + 2);
    EXPECT_EQ(p.geometry(), QRect(80, 70, 240, 100));

    commands.clear();
    // The corner press moves the top-left by (-10, -10) while the right and bottom stay fixed,
    // which gives 250 x 110.
    Drag(&p, QPoint(2, 2), QPoint(-10, -10));
    EXPECT_EQ(commands.front(), SC_SIZE + 4);
    EXPECT_EQ(p.geometry(), QRect(70, 60, 250, 110));
}

TEST(QvPanel, WithoutCanSizing_draggingDoesNothing)
{
    QWidget parent;
    TQvPanel p(&parent);
    p.setGeometry(50, 50, 200, 100);
    int commands = 0;
    QObject::connect(&p, &TQvPanel::SizingCommand, &p, [&commands](int) { ++commands; });
    // Without CanSizing no command is emitted, even from a corner.
    Drag(&p, QPoint(2, 2), QPoint(30, 20));
    EXPECT_EQ(commands, 0);
    EXPECT_EQ(p.geometry(), QRect(50, 50, 200, 100));
}

TEST(QvPanel, MouseEnterAndLeave_reachTheSignalsAndTheAssignedHandler)
{
    TQvPanel p;
    int entered = 0;
    int left = 0;
    int handler = 0;
    QObject::connect(&p, &TQvPanel::OnMouseEnter, &p, [&entered] { ++entered; });
    QObject::connect(&p, &TQvPanel::OnMouseLeave, &p, [&left] { ++left; });
    // One leave event reaches both the OnMouseLeave signal and the handler set with
    // SetOnMouseLeave.
    p.SetOnMouseLeave([&handler] { ++handler; });
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&p, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&p, &leave);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(handler, 1);
}

TEST(QvPanel, WithoutTheGradient_showsItsOwnColour)
{
    TQvPanel p;
    p.resize(50, 50);
    QPalette pal = p.palette();
    pal.setColor(QPalette::Window, QColor(3, 4, 5));
    p.setPalette(pal);
    // With the gradient off the panel paints the Window colour of its palette.
    p.SetGradientFill(false);
    EXPECT_EQ(Shot(p).pixel(25, 25), qRgb(3, 4, 5));
}

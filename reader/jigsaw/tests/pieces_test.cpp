/*
 * Exercises TPieces, the board model: Cut splits a picture into numbered pieces placed by an
 * injected random source, MovePiece carries a piece with everything joined to it, and Drop snaps a
 * piece to a neighbour within reach and links them. RaiseForDrag, ZOrder and PieceAt cover
 * stacking and hit tests. QueuedRandom makes the placing repeatable, and SpreadGrid uses it to lay
 * pieces 400 pixels apart so no drop joins by accident. Most tests then move pieces to exact spots
 * by hand and read links, group sizes, positions and the sizes passed to OnChange.
 */
#include "pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Hands out the queued values (taken modulo n), then zeros; records every range asked for.
struct QueuedRandom
{
    // Consumed front first, one value per draw; Cut draws x then y for each piece.
    std::deque<int> values;
    // Each n that is asked for, in order, so a test can check the range the code requested, as the
    // scatter test does.
    std::vector<int> ranges;
    JigsawRandom Source()
    {
        return [this](int n) {
            ranges.push_back(n);
            if (values.empty())
                return 0;
            const int value = values.front();
            values.pop_front();
            // The modulo keeps a queued value inside the requested range: 600 with n = 601 stays
            // 600, and 601 would fold to 0.
            return value % n;
        };
    }
};

// A grid whose pieces lie far apart in number order: piece i at (i * 400, 0).
TPieces SpreadGrid(int columns, int rows, QSize picture)
{
    QueuedRandom random;
    // The area is 100000 wide, so each i * 400 stays below the x range and is never folded back by
    // the modulo.
    for (int i = 0; i < columns * rows; ++i) {
        random.values.push_back(i * 400);
        random.values.push_back(0);
    }
    TPieces pieces;
    // EXPECT inside a helper: a refused cut records a failure but still returns the empty pieces.
    EXPECT_TRUE(pieces.Cut(picture, columns, rows, QRect(0, 0, 100000, 1000), random.Source()));
    return pieces;
}

} // namespace

TEST(JigsawPieces, Cut_unevenPicture_truncatedSizesAndFractionalOrigins)
{
    // 103 / 4 truncates to 25 and 50 / 3 to 16, so every piece is 25 x 16.
    TPieces pieces = SpreadGrid(4, 3, QSize(103, 50));
    ASSERT_EQ(pieces.Count(), 12);
    for (int i = 0; i < pieces.Count(); ++i) {
        EXPECT_EQ(pieces.at(i).bounds.size(), QSize(25, 16));
        EXPECT_EQ(pieces.at(i).number, i + 1);
        EXPECT_EQ(pieces.at(i).columns, 4);
    }
    // Column 3, row 2: x = 3 * 103 / 4, y = 2 * 50 / 3; the 3 pixels right of 100 never show.
    EXPECT_DOUBLE_EQ(pieces.at(11).source.x(), 77.25);
    EXPECT_DOUBLE_EQ(pieces.at(11).source.y(), 100.0 / 3);
    // The source keeps the truncated width: 77.25 + 25 = 102.25.
    EXPECT_DOUBLE_EQ(pieces.at(11).source.right(), 102.25);
    // A fresh cut stacks the pieces in number order.
    EXPECT_EQ(pieces.ZOrder(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
}

TEST(JigsawPieces, Cut_pictureNarrowerThanGrid_refused)
{
    TPieces pieces;
    QueuedRandom random;
    // Twelve columns over 11 pixels would leave pieces with no width. The cut is refused and
    // leaves no pieces.
    EXPECT_FALSE(pieces.Cut(QSize(11, 500), 12, 2, QRect(0, 0, 800, 600), random.Source()));
    EXPECT_TRUE(pieces.IsEmpty());
    // An empty picture size is refused the same way.
    EXPECT_FALSE(pieces.Cut(QSize(), 2, 2, QRect(0, 0, 800, 600), random.Source()));
}

TEST(JigsawPieces, BorderFlags_ofEveryPieceOfAThreeByFourGrid)
{
    // Three columns, four rows, numbers 1..12.
    const int expected[12] = { 1 | 4, 4, 2 | 4, 1, 0, 2, 1, 0, 2, 1 | 8, 8, 2 | 8 };
    // Read from the table: 1 marks the left picture edge, 2 the right, 4 the top and 8 the bottom;
    // inner pieces 5 and 8 have 0.
    for (int number = 1; number <= 12; ++number)
        EXPECT_EQ(PieceBorderFlags(number, 3, 4), expected[number - 1]) << "piece " << number;
}

TEST(JigsawPieces, Scatter_keepsThePieceWhollyInsideTheArea_andSurvivesATinyBoard)
{
    const QRect area(10, 40, 800, 600);
    const QSize piece(200, 150);
    QueuedRandom random;
    random.values = { 7, 9 };
    // The ranges are 800 - 200 + 1 = 601 and 600 - 150 + 1 = 451. The draws are added to the
    // area's corner: (10 + 7, 40 + 9).
    EXPECT_EQ(ScatterPosition(area, piece, random.Source()), QPoint(17, 49));
    EXPECT_EQ(random.ranges, (std::vector<int> { 601, 451 }));

    // The highest draws put the piece against the right and bottom edges, not past them.
    random.values = { 600, 450 };
    // Draws 600 and 450 give (610, 490). Its bottom-right is (809, 639), which is the area's own
    // bottom-right.
    const QRect last(ScatterPosition(area, piece, random.Source()), piece);
    EXPECT_TRUE(area.contains(last));
    EXPECT_EQ(last.bottomRight(), area.bottomRight());

    // A piece larger than the board starts at its corner.
    random.ranges.clear();
    // The board is narrower and lower than the piece, so each range is clamped to 1 and the only
    // draw is 0.
    EXPECT_EQ(ScatterPosition(QRect(0, 0, 30, 0), QSize(40, 10), random.Source()), QPoint(0, 0));
    EXPECT_EQ(random.ranges, (std::vector<int> { 1, 1 }));
}

// One drop: the side of piece 4 facing its partner, the offset from the exact join spot, and
// whether a join is expected.
struct ToleranceCase
{
    int side;
    int dx;
    int dy;
    bool joins;
};

// Googletest prints a failing parameter through this instead of as raw bytes.
void PrintTo(const ToleranceCase& c, std::ostream* out)
{
    *out << "side " << c.side << " dx " << c.dx << " dy " << c.dy << (c.joins ? " joins" : " stays");
}

// Test names may hold only letters, digits and underscores, hence minus and plus in place of
// signs. The side must be 0..3 to index sideNames.
std::string ToleranceCaseName(const ::testing::TestParamInfo<ToleranceCase>& param)
{
    static const char* const sideNames[] = { "left", "right", "top", "bottom" };
    const auto signedText = [](int value) {
        return (value < 0 ? "minus" : "plus") + std::to_string(value < 0 ? -value : value);
    };
    return std::string(sideNames[param.param.side]) + "_x" + signedText(param.param.dx) + "_y"
        + signedText(param.param.dy);
}

class JigsawTolerance : public ::testing::TestWithParam<ToleranceCase>
{
};

TEST_P(JigsawTolerance, DropNearTheSpot_joinsOnlyWithinTwelvePixels)
{
    const ToleranceCase c = GetParam();
    // 3 x 3, pieces 50 x 40; the middle piece (index 4) is dropped beside one neighbour.
    TPieces pieces = SpreadGrid(3, 3, QSize(150, 120));
    // The middle piece of a 3 x 3 grid has a neighbour on every side.
    const int partner = pieces.NeighbourIndex(4, c.side);
    ASSERT_GE(partner, 0);
    // JoinSpot is the top-left corner that piece 4 must have to fit against partner on that side.
    const QPoint spot = pieces.JoinSpot(c.side, partner);
    pieces.MovePiece(4, spot + QPoint(c.dx, c.dy));
    const TPieceDrop drop = pieces.Drop(4);
    EXPECT_EQ(drop.side >= 0, c.joins);
    if (c.joins) {
        EXPECT_EQ(drop.side, c.side);
        EXPECT_EQ(drop.partner, partner);
        EXPECT_EQ(pieces.at(4).bounds.topLeft(), spot);
        // Only the pair: every other piece still lies hundreds of pixels away.
        EXPECT_EQ(drop.groupSize, 2);
        EXPECT_TRUE(pieces.at(4).joined);
        EXPECT_TRUE(pieces.at(partner).joined);
    } else {
        // A missed join reports group size 0 and leaves the piece unlinked.
        EXPECT_EQ(drop.groupSize, 0);
        EXPECT_FALSE(pieces.at(4).joined);
    }
}

// Together the cases fix the reach at -12..11 on each axis: -12 and 11 join, while -13 and 12 stay
// apart. The reach holds on both axes at once, as in top 11, -12 and bottom -12, -12.
INSTANTIATE_TEST_SUITE_P(EverySide, JigsawTolerance,
    ::testing::Values(ToleranceCase { psLeft, -12, 0, true }, ToleranceCase { psLeft, 11, 0, true },
        ToleranceCase { psLeft, 12, 0, false }, ToleranceCase { psLeft, -13, 0, false },
        ToleranceCase { psLeft, 0, -12, true }, ToleranceCase { psLeft, 0, 12, false },
        ToleranceCase { psRight, -12, 11, true }, ToleranceCase { psRight, 12, 0, false },
        ToleranceCase { psRight, 0, -13, false }, ToleranceCase { psTop, 11, -12, true },
        ToleranceCase { psTop, 0, 12, false }, ToleranceCase { psTop, 12, 0, false },
        ToleranceCase { psBottom, -12, -12, true }, ToleranceCase { psBottom, 0, 12, false },
        ToleranceCase { psBottom, -13, 0, false }),
    ToleranceCaseName);

TEST(JigsawPieces, Drop_inReachOfTwoPartners_leftSideWins)
{
    TPieces pieces = SpreadGrid(3, 3, QSize(150, 120));
    pieces.MovePiece(3, QPoint(0, 500)); // left neighbour of index 4
    pieces.MovePiece(5, QPoint(110, 500)); // right neighbour: its spot for 4 is x = 60
    // Pieces are 50 x 40. At x = 55 piece 4 is +5 from the left spot (50) and -5 from the right
    // spot (60), so both are in reach.
    pieces.MovePiece(4, QPoint(55, 500));
    const TPieceDrop drop = pieces.Drop(4);
    EXPECT_EQ(drop.side, psLeft);
    EXPECT_EQ(drop.partner, 3);
    // The piece is snapped onto the left partner's spot, not left where it was dropped.
    EXPECT_EQ(pieces.at(4).bounds.topLeft(), QPoint(50, 500));
}

TEST(JigsawPieces, Drop_byOneOfAGroup_testsOnlyThatPiecesFreeSides)
{
    // 2 x 2 of 100 x 100 pieces: 1 and 2 joined; 4 lies exactly below 2 but is not linked.
    TPieces pieces = SpreadGrid(2, 2, QSize(200, 200));
    pieces.MovePiece(0, QPoint(0, 0));
    pieces.MovePiece(1, QPoint(100, 0));
    ASSERT_EQ(pieces.Drop(1).partner, 0);
    pieces.MovePiece(3, QPoint(100, 100));

    // Piece 0 has no free-side partner in reach, because piece 2 still sits at x = 800. Drop still
    // reports the size of the group it belongs to.
    const TPieceDrop byFirst = pieces.Drop(0);
    EXPECT_EQ(byFirst.side, -1);
    EXPECT_EQ(byFirst.groupSize, 2);
    // Dropping 0 did not test its group mate's free sides, so 1 stays unlinked below even though 3
    // fits there.
    EXPECT_EQ(pieces.at(1).links[psBottom], -1);

    const TPieceDrop bySecond = pieces.Drop(1);
    EXPECT_EQ(bySecond.side, psBottom);
    // Dropping 1 itself finds 3 below it, and the group grows to three.
    EXPECT_EQ(bySecond.groupSize, 3);
}

TEST(JigsawPieces, Drop_onALinkedSide_doesNotJoinAgain)
{
    TPieces pieces = SpreadGrid(2, 2, QSize(200, 200));
    pieces.MovePiece(0, QPoint(0, 0));
    pieces.MovePiece(1, QPoint(100, 0));
    ASSERT_EQ(pieces.Drop(1).side, psLeft);
    EXPECT_EQ(pieces.Drop(1).side, -1);
    // Piece 0 links only on its right side, index 1, to piece 1; the second drop added nothing.
    EXPECT_EQ(pieces.at(0).links, (std::array<int, 4> { -1, 1, -1, -1 }));
}

TEST(JigsawPieces, MovePiece_carriesTheWholeGroupToItsPlaces)
{
    // A row of three and, below the middle one, a fourth: 4 x 2 grid of 50 x 50.
    TPieces pieces = SpreadGrid(4, 2, QSize(200, 100));
    pieces.MovePiece(0, QPoint(0, 0));
    pieces.MovePiece(1, QPoint(50, 0));
    pieces.Drop(1);
    pieces.MovePiece(2, QPoint(100, 0));
    pieces.Drop(2);
    pieces.MovePiece(5, QPoint(50, 50));
    pieces.Drop(5);
    ASSERT_EQ(pieces.Group(0).size(), 4u);

    // Piece 2 sits 100 to the right of 0, so moving 2 to (1000, 700) puts 0 at (900, 700). Piece 5
    // keeps its 50-below offset under 1.
    pieces.MovePiece(2, QPoint(1000, 700));
    EXPECT_EQ(pieces.at(0).bounds.topLeft(), QPoint(900, 700));
    EXPECT_EQ(pieces.at(1).bounds.topLeft(), QPoint(950, 700));
    EXPECT_EQ(pieces.at(5).bounds.topLeft(), QPoint(950, 750));
    EXPECT_EQ(pieces.at(3).bounds.topLeft(), QPoint(1200, 0)); // not in the group
    // The group spans x 900..1050 and y 700..800.
    EXPECT_EQ(pieces.GroupBounds(2), QRect(900, 700, 150, 100));
}

TEST(JigsawPieces, MovePiece_aClosedRing_placesEveryPieceOnce)
{
    TPieces pieces = SpreadGrid(2, 2, QSize(200, 200));
    pieces.MovePiece(0, QPoint(0, 0));
    pieces.MovePiece(1, QPoint(100, 0));
    pieces.Drop(1);
    pieces.MovePiece(3, QPoint(100, 100));
    pieces.Drop(3);
    pieces.MovePiece(2, QPoint(0, 100));
    // Piece 2 fits both 0 above and 3 to the right. One drop joins one side, and the right side is
    // taken first.
    ASSERT_EQ(pieces.Drop(2).side, psRight); // 3 closes the ring on its right side first
    ASSERT_EQ(pieces.Drop(2).side, psTop);

    pieces.MovePiece(3, QPoint(500, 500));
    // Every piece keeps its offset from 3 across the ring, so 0 ends 100 up and 100 left of (500,
    // 500).
    EXPECT_EQ(pieces.at(0).bounds.topLeft(), QPoint(400, 400));
    EXPECT_EQ(pieces.at(1).bounds.topLeft(), QPoint(500, 400));
    EXPECT_EQ(pieces.at(2).bounds.topLeft(), QPoint(400, 500));
}

TEST(JigsawPieces, TwoByTwo_isWholeWithTheJoinThatConnectsTheLastPiece_inEveryOrder)
{
    // The four true joins of a 2 x 2 grid, as (piece, partner) pairs by index.
    const std::array<std::pair<int, int>, 4> edges { { { 0, 1 }, { 2, 3 }, { 0, 2 }, { 1, 3 } } };
    std::array<int, 4> order { 0, 1, 2, 3 };
    int orders = 0;
    do {
        for (int dropMask = 0; dropMask < 16; ++dropMask) {
            TPieces pieces = SpreadGrid(2, 2, QSize(200, 200));
            std::vector<int> sizes;
            // Records each group size that OnChange reports, to check that the whole board is
            // reported exactly once.
            pieces.OnChange = [&sizes](TPieces&, int size) { sizes.push_back(size); };
            int joins = 0;
            int wholeAt = 0;
            // The loop ends at the drop that makes the group whole, so the fourth, ring-closing
            // edge is never tried.
            for (int step = 0; step < 4 && wholeAt == 0; ++step) {
                auto [a, b] = edges[size_t(order[size_t(step)])];
                // The mask bit for this step chooses which end of the edge is moved and dropped.
                if (dropMask & (1 << step))
                    std::swap(a, b);
                int side = -1;
                for (int s = 0; s < 4; ++s)
                    if (pieces.NeighbourIndex(a, s) == b)
                        side = s;
                // Moving a also carries a's group along, and the drop must still join it to b.
                pieces.MovePiece(a, pieces.JoinSpot(side, b));
                const TPieceDrop drop = pieces.Drop(a);
                if (drop.side >= 0)
                    ++joins;
                if (drop.groupSize == 4)
                    wholeAt = joins;
            }
            EXPECT_EQ(wholeAt, 3) << "order " << orders << " mask " << dropMask;
            ASSERT_FALSE(sizes.empty());
            EXPECT_EQ(sizes.back(), 4);
            EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 4), 1);
        }
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
}

TEST(JigsawPieces, RaiseForDrag_joinedPiecesGoUpThenThePressedOne)
{
    TPieces pieces = SpreadGrid(3, 2, QSize(150, 100));
    pieces.MovePiece(0, QPoint(0, 0));
    pieces.MovePiece(1, QPoint(50, 0));
    pieces.Drop(1); // 0 and 1 joined
    pieces.RaiseForDrag(3);
    // ZOrder runs bottom to top. All joined pieces, 0 and 1, rise above the rest, and the pressed
    // piece 3 goes on top.
    EXPECT_EQ(pieces.ZOrder(), (std::vector<int> { 2, 4, 5, 0, 1, 3 }));
    pieces.RaiseForDrag(0);
    // Now 0 is pressed: the joined pair rises above 3, with 0 topmost.
    EXPECT_EQ(pieces.ZOrder(), (std::vector<int> { 2, 4, 5, 3, 1, 0 }));
}

TEST(JigsawPieces, PieceAt_findsTheTopmostUnderThePoint)
{
    TPieces pieces = SpreadGrid(2, 2, QSize(200, 200));
    pieces.MovePiece(0, QPoint(0, 0));
    pieces.MovePiece(3, QPoint(50, 50));
    // Pieces are 100 x 100, so (60, 60) is inside both 0 and 3. Piece 3 is higher in the initial
    // order.
    EXPECT_EQ(pieces.PieceAt(QPoint(60, 60)), 3);
    EXPECT_EQ(pieces.PieceAt(QPoint(10, 10)), 0);
    pieces.RaiseForDrag(0);
    EXPECT_EQ(pieces.PieceAt(QPoint(60, 60)), 0);
    EXPECT_EQ(pieces.PieceAt(QPoint(-1, -1)), -1);
}

TEST(JigsawPieces, ChangeHandlerThatClearsThePieces_isSafe)
{
    TPieces pieces = SpreadGrid(2, 2, QSize(200, 200));
    pieces.OnChange = [](TPieces& all, int) { all.Clear(); };
    pieces.MovePiece(1, pieces.JoinSpot(psLeft, 0));
    const TPieceDrop drop = pieces.Drop(1);
    // The group size is the one from before the handler emptied the board.
    EXPECT_EQ(drop.groupSize, 2);
    EXPECT_TRUE(pieces.IsEmpty());
}

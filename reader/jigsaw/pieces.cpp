/*
 * Models the jigsaw board without any widget. Cut lays a columns x rows grid over the picture,
 * gives each piece a slice of the source and a random board spot, and starts the bottom-to-top z
 * order as 0..n-1. A caller uses PieceAt and RaiseForDrag on press, MovePiece while dragging and
 * Drop on release; Drop links the piece to a true neighbour lying near the right spot, snaps its
 * whole group there and reports the group size through OnChange. Links are kept in both pieces of
 * a pair, and Group and MovePiece walk them breadth-first.
 */
#include "pieces.h"

#include <algorithm>
#include <deque>

namespace {

// Indexed by TPieceSide: a piece in the first column has no left neighbour, one in the last row
// none below, and so on.
constexpr int kBorderOfSide[4] = { pbFirstColumn, pbLastColumn, pbFirstRow, pbLastRow };
// The side on the partner that faces the given side, so a join is recorded on both pieces.
constexpr int kOppositeSide[4] = { psRight, psLeft, psBottom, psTop };

// Half-open window: for a spot of 200 the values 188 to 211 snap.
bool WithinTolerance(int value, int spot)
{
    return spot - kJoinTolerance <= value && value < spot + kJoinTolerance;
}

} // namespace

// Example in a 2 x 2 grid: number 2 has (2 - 1) % 2 = 1, 2 % 2 = 0, 2 <= 2 and not 2 > 2, so
// pbLastColumn | pbFirstRow = 6. With one column every piece gets both column flags.
int PieceBorderFlags(int number, int columns, int rows)
{
    int flags = 0;
    if ((number - 1) % columns == 0)
        flags |= pbFirstColumn;
    if (number % columns == 0)
        flags |= pbLastColumn;
    if (number <= columns)
        flags |= pbFirstRow;
    if (number > (rows - 1) * columns)
        flags |= pbLastRow;
    return flags;
}

QPoint ScatterPosition(const QRect& area, QSize piece, const JigsawRandom& random)
{
    // The range is the free width plus one so that the far edge can be reached: an area 1000 wide
    // and a piece 200 wide give 801 values, offsets 0..800; a wider piece gives a range of 1 and
    // offset 0.
    const int xRange = std::max(1, area.width() - piece.width() + 1);
    const int yRange = std::max(1, area.height() - piece.height() + 1);
    const int x = random(xRange);
    const int y = random(yRange);
    // The clamp keeps the offset in range even if the random source returns a value outside [0,
    // n).
    return area.topLeft() + QPoint(std::clamp(x, 0, xRange - 1), std::clamp(y, 0, yRange - 1));
}

bool TPieces::Cut(QSize pictureSize, int columns, int rows, const QRect& area, const JigsawRandom& random)
{
    Clear();
    if (columns < 1 || rows < 1)
        return false;
    // Integer division: more columns than picture pixels gives width 0 and the cut is refused.
    const int pieceWidth = pictureSize.width() / columns;
    const int pieceHeight = pictureSize.height() / rows;
    if (pieceWidth < 1 || pieceHeight < 1)
        return false;
    // The source origins keep their fractions; the sizes are truncated, so a strip at the right
    // and bottom edges of a picture that does not divide evenly is never shown.
    const double stepX = double(pictureSize.width()) / columns;
    const double stepY = double(pictureSize.height()) / rows;
    m_columns = columns;
    m_rows = rows;
    m_pieces.reserve(size_t(columns) * size_t(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            TPiece piece;
            // Pieces are pushed in the same row-major order, so a piece's index is always its
            // number minus one.
            piece.number = c + columns * r + 1;
            piece.columns = columns;
            const QSize size(pieceWidth, pieceHeight);
            piece.bounds = QRect(ScatterPosition(area, size, random), size);
            piece.source = QRectF(c * stepX, r * stepY, pieceWidth, pieceHeight);
            piece.borders = PieceBorderFlags(piece.number, columns, rows);
            // The index pushed is the piece's place in m_pieces, so the first z order is 0..n-1,
            // the last piece on top.
            m_zOrder.push_back(int(m_pieces.size()));
            m_pieces.push_back(piece);
        }
    }
    return true;
}

void TPieces::Clear()
{
    m_pieces.clear();
    m_zOrder.clear();
    m_columns = 0;
    m_rows = 0;
}

int TPieces::PieceAt(QPoint point) const
{
    // Walks the z order backwards so the topmost of overlapping pieces wins.
    for (auto it = m_zOrder.rbegin(); it != m_zOrder.rend(); ++it) {
        if (m_pieces[size_t(*it)].bounds.contains(point))
            return *it;
    }
    return -1;
}

void TPieces::RaiseForDrag(int index)
{
    // stable_partition moves unjoined pieces to the bottom and joined ones to the top, each
    // keeping their relative order; then rotate moves the pressed index to the very end, the top.
    // An index not in the list is left where the partition put it.
    std::stable_partition(
        m_zOrder.begin(), m_zOrder.end(), [this](int i) { return !m_pieces[size_t(i)].joined; });
    auto pressed = std::find(m_zOrder.begin(), m_zOrder.end(), index);
    if (pressed != m_zOrder.end())
        std::rotate(pressed, pressed + 1, m_zOrder.end());
}

void TPieces::MovePiece(int index, QPoint topLeft)
{
    m_pieces[size_t(index)].bounds.moveTopLeft(topLeft);
    // Links of a group of four or more form cycles: every piece is placed once, from the
    // piece that reached it first.
    std::vector<bool> placed(m_pieces.size(), false);
    placed[size_t(index)] = true;
    std::deque<int> pending { index };
    while (!pending.empty()) {
        // The reference stays valid while neighbours are queued because m_pieces is never resized
        // here, only bounds change.
        const TPiece& piece = m_pieces[size_t(pending.front())];
        pending.pop_front();
        const QRect& b = piece.bounds;
        // One piece size away in each direction, since all pieces share a size: a piece at (200,
        // 0) of 200 x 150 places its left neighbour at (0, 0) and its lower one at (200, 150).
        const QPoint beside[4]
            = { QPoint(b.left() - b.width(), b.top()), QPoint(b.left() + b.width(), b.top()),
                  QPoint(b.left(), b.top() - b.height()), QPoint(b.left(), b.top() + b.height()) };
        for (int side = 0; side < 4; ++side) {
            const int neighbour = piece.links[size_t(side)];
            if (neighbour < 0 || placed[size_t(neighbour)])
                continue;
            placed[size_t(neighbour)] = true;
            m_pieces[size_t(neighbour)].bounds.moveTopLeft(beside[side]);
            pending.push_back(neighbour);
        }
    }
}

int TPieces::NeighbourIndex(int index, int side) const
{
    const TPiece& piece = m_pieces[size_t(index)];
    // The border check is needed before the arithmetic: with 2 columns, index 2 stepping left by 1
    // would reach index 1 in the row above.
    if (piece.borders & kBorderOfSide[side])
        return -1;
    const int deltas[4] = { -1, 1, -m_columns, m_columns };
    const int neighbour = index + deltas[side];
    // The range check catches the first and last rows, where -columns or +columns leaves the
    // vector.
    return neighbour >= 0 && neighbour < Count() ? neighbour : -1;
}

// Example: a partner at (0, 0) 200 x 150 gives (200, 0) for psLeft, the piece's left edge on the
// partner's right edge; the default branch covers psBottom.
QPoint TPieces::JoinSpot(int side, int partner) const
{
    const QRect& q = m_pieces[size_t(partner)].bounds;
    switch (side) {
    case psLeft:
        return QPoint(q.left() + q.width(), q.top());
    case psRight:
        return QPoint(q.left() - q.width(), q.top());
    case psTop:
        return QPoint(q.left(), q.top() + q.height());
    default:
        return QPoint(q.left(), q.top() - q.height());
    }
}

TPieceDrop TPieces::Drop(int index)
{
    TPieceDrop result;
    for (int side = 0; side < 4; ++side) {
        // Sides already linked are skipped, so a drop only adds new links.
        TPiece& piece = m_pieces[size_t(index)];
        if (piece.links[size_t(side)] >= 0)
            continue;
        const int partner = NeighbourIndex(index, side);
        if (partner < 0)
            continue;
        const QPoint spot = JoinSpot(side, partner);
        // Example: a piece at (200, 10) whose left partner is at (0, 0) has spot (200, 0); 200 and
        // 10 are both in reach, so it joins and snaps to (200, 0).
        if (!WithinTolerance(piece.bounds.left(), spot.x()) || !WithinTolerance(piece.bounds.top(), spot.y()))
            continue;
        TPiece& other = m_pieces[size_t(partner)];
        piece.links[size_t(side)] = partner;
        other.links[size_t(kOppositeSide[side])] = index;
        piece.joined = true;
        other.joined = true;
        MovePiece(index, spot);
        result.side = side;
        result.partner = partner;
        // The loop stops at the first join, so one drop adds at most one new link.
        break;
    }
    // Computed after any join, so it counts the merged group; 0 when the piece still has no link.
    result.groupSize = int(Group(index).size());
    if (OnChange)
        OnChange(*this, result.groupSize);
    return result;
}

std::vector<int> TPieces::Group(int index) const
{
    std::vector<int> group;
    const TPiece& start = m_pieces[size_t(index)];
    // A linkless piece gives an empty group rather than a group of one.
    if (std::all_of(start.links.begin(), start.links.end(), [](int link) { return link < 0; }))
        return group;
    std::vector<bool> seen(m_pieces.size(), false);
    seen[size_t(index)] = true;
    group.push_back(index);
    // The vector is also the queue: next walks it while new members are appended.
    for (size_t next = 0; next < group.size(); ++next) {
        for (int link : m_pieces[size_t(group[next])].links) {
            if (link >= 0 && !seen[size_t(link)]) {
                seen[size_t(link)] = true;
                group.push_back(link);
            }
        }
    }
    return group;
}

QRect TPieces::GroupBounds(int index) const
{
    // Starting from the piece's own bounds makes a linkless piece return just its rectangle.
    QRect bounds = m_pieces[size_t(index)].bounds;
    for (int member : Group(index))
        bounds |= m_pieces[size_t(member)].bounds;
    return bounds;
}

#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <array>
#include <functional>
#include <vector>

// The jigsaw's pieces without a widget: the grid cut of a picture, the scatter over the board,
// group moves along the links, the snapping rule on release and the group that tells when the
// picture is whole. Positions are board pixels; every piece of a game has the same size.

// Sides, in the order a dropped piece tries them.
enum TPieceSide : int { psLeft = 0, psRight = 1, psTop = 2, psBottom = 3 };

// Border flags: the sides on which a piece has no neighbour in the picture.
enum TPieceBorder : int { pbFirstColumn = 1, pbLastColumn = 2, pbFirstRow = 4, pbLastRow = 8 };

// A dropped piece snaps when it lies within this many pixels of the spot beside its partner:
// from spot - 12 (inclusive) to spot + 12 (exclusive), in x and in y.
inline constexpr int kJoinTolerance = 12;

// random(n): an integer in [0, n), for n >= 1. One source per game, so that a test can fix it.
using JigsawRandom = std::function<int(int)>;

struct TPiece
{
    int number = 0; // 1-based, row-major: column + columns * row + 1
    int columns = 0;
    QRect bounds; // on the board
    QRectF source; // the part of the whole picture it shows (fractional origin)
    std::array<int, 4> links { -1, -1, -1, -1 }; // by TPieceSide: index of the joined neighbour, or -1
    int borders = 0; // TPieceBorder flags
    bool joined = false; // has joined or been joined once
    bool movable = true;
};

// What a release did.
struct TPieceDrop
{
    int side = -1; // the side that joined, -1 for none
    int partner = -1; // index of the piece joined to
    int groupSize = 0; // pieces linked to the dropped one, itself included; 0 when it has no link
};

class TPieces
{
public:
    // Replaces the pieces by a columns x rows grid over a picture of pictureSize and scatters
    // them over area (see Scatter). False, with no pieces, when the grid gives pieces narrower
    // or lower than one pixel or the counts are below one.
    bool Cut(QSize pictureSize, int columns, int rows, const QRect& area, const JigsawRandom& random);
    void Clear();

    int Count() const { return int(m_pieces.size()); }
    bool IsEmpty() const { return m_pieces.empty(); }
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    const TPiece& at(int index) const { return m_pieces[size_t(index)]; }
    // Piece indices from the bottom to the top; pieces are made in number order, so later
    // numbers start above earlier ones.
    const std::vector<int>& ZOrder() const { return m_zOrder; }

    // The topmost piece under the point, or -1.
    int PieceAt(QPoint point) const;
    // Before a drag: every joined piece goes above the others (their order kept), then the
    // pressed piece above all.
    void RaiseForDrag(int index);
    // Puts the piece at topLeft and every piece linked to it, directly or through others, at its
    // exact place beside it.
    void MovePiece(int index, QPoint topLeft);
    // The release of a dragged piece: only this piece looks for partners, on its free sides,
    // in the order left, right, top, bottom; the first partner in reach joins it and the piece
    // (with its group) snaps beside it. Then OnChange gets the group size; it is the last thing
    // Drop does, so the handler may clear the pieces.
    TPieceDrop Drop(int index);
    // Indices of the pieces reachable from index through links, index first; empty for a piece
    // without links.
    std::vector<int> Group(int index) const;
    // The union of the bounds of the piece's group (the piece alone when it has no links).
    QRect GroupBounds(int index) const;

    // The spot beside partner on the given side of the piece: where the piece joins.
    QPoint JoinSpot(int side, int partner) const;
    // The index of the true neighbour on that side, or -1 at a border.
    int NeighbourIndex(int index, int side) const;

    // Change event: the pieces and the size of the dropped piece's group.
    std::function<void(TPieces&, int groupSize)> OnChange;

private:
    std::vector<TPiece> m_pieces;
    std::vector<int> m_zOrder;
    int m_columns = 0;
    int m_rows = 0;
};

// The border flags of piece number (1-based) in a grid of columns x rows.
int PieceBorderFlags(int number, int columns, int rows);
// The scatter position of a piece of that size: area's origin + (random(width - piece width + 1),
// random(height - piece height + 1)), so that the piece lies wholly inside the area; a piece larger
// than the area starts at its left or top edge.
QPoint ScatterPosition(const QRect& area, QSize piece, const JigsawRandom& random);

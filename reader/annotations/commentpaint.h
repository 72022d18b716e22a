#pragma once

// Drawing annotations without touching what they keep: for pictures composed from a clean copy of
// a spread (the page-turn frames) and for tests. TCommentControl::Paint uses the same code on its
// own page bitmap after keeping the pixels under its bounds.

#include "commentcontrol.h"

#include <QPen>
#include <QString>

class QImage;

// The pen of a style: flat caps and mitred joins (a callout draws with round joins), the dash
// patterns in pen widths {3,1}, {1,1}, {3,1,1,1}, {3,1,1,1,1,1}. A dash style outside 0..4 is
// drawn solid.
QPen CommentPen(const TCommentPenStyle& style, bool roundJoins = false);

// The first line of a text (up to CR or LF).
QString FirstTextLine(const QString& text);

// The width of a callout box that holds text as the box draws it: the inset before the text, its
// widest line in the annotation font as drawn on a page, the same inset after it; 0 for no text.
qreal CalloutTextBoxWidth(const QString& text, const TCommentFont& font);

// Draws control into image, as its Paint would; nothing when the control cannot be drawn.
void PaintCommentOnto(const TCommentControl& control, QImage& image);

// Every control of the list onto image, back to front.
void PaintCommentsOnto(const TCommentControls& controls, QImage& image);

// Longest text an annotation draws, in characters: a book may hold any amount.
constexpr int kMaxDrawnTextChars = 20000;

#pragma once

// The pictures of the reader's bottom tool bar: the bar itself (the files "Toolb/*.png" and the
// built-in picture used when the chosen file is missing) and the glyphs of its nine buttons.
// Painted by the same code at build time and at run time. QtGui only.

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

inline constexpr int kBottomBarWidth = 620; // 8 + 66 * 9 + 18
inline constexpr int kBottomBarHeight = 80;
inline constexpr int kBottomBarGlyphSize = 24;

struct TBottombarTheme
{
    QString fileName; // "Tavio.png"
    QColor top;
    QColor bottom;
    QColor rim;
};

// The themes written into "Toolb/"; the first is the default of skinToolbar_Bottom and the
// built-in picture.
QList<TBottombarTheme> BottombarThemes();
QImage PaintBottombar(const TBottombarTheme& theme);
QImage BuiltInBottombar();

// Glyph k (0..8, in button order: forum, bookshelf, search, contents, page, bookmark, speech,
// music, settings), white on transparent.
QImage PaintBottombarGlyph(int k, QColor colour = QColor(250, 250, 250));

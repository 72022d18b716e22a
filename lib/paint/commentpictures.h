#pragma once

// The annotation pictures: the marker picture and the 18 line-pattern tiles. The build paints them
// into the application folder ("Comment/"), and the reader paints them again when the files are
// missing or broken. Both are drawn aliased on a key colour that means "transparent": exact opaque
// red (FFFF0000) around the marker, exact opaque black (FF000000) around a pattern.

#include <QImage>
#include <QSize>
#include <QString>

constexpr int kLineTextureCount = 18;

// The tile sizes in pixels, pattern 0 to 17. An index outside 0..17 gives an empty size.
QSize LineTextureSize(int pattern);

// File names inside the application folder: "Comment/Img_label.png",
// "Comment/Img_LineTexture1.png" ... "Comment/Img_LineTexture18.png" (pattern n is file n + 1).
QString CommentPictureFolder(); // "Comment"
QString CommentLabelFile();
QString LineTextureFile(int pattern);

// 16 x 16 on FFFF0000; 32-bit opaque. Deterministic.
QImage PaintCommentLabel();
// The tile of pattern 0..17 on FF000000, at LineTextureSize(pattern); null outside the range.
QImage PaintLineTexture(int pattern);

// The icons of the annotation tool bar and the annotation list, 20 x 20 on a transparent ground,
// painted anti-aliased: one per tool (0 no tool, 1 line … 7 text box, as the annotation kinds),
// the option switch of the tool bar showing and hiding its style boxes, and a page.
constexpr int kCommentIconSize = 20;
constexpr int kCommentToolIconCount = 8;
enum class TCommentBarIcon { OptionsShown, OptionsHidden, Page };

// "Comment/Img_tool0.png" … "Comment/Img_tool7.png"; "Comment/Img_options_shown.png",
// "Comment/Img_options_hidden.png", "Comment/Img_page.png".
QString CommentToolIconFile(int kind);
QString CommentBarIconFile(TCommentBarIcon icon);

// Null for a kind outside 0..7.
QImage PaintCommentToolIcon(int kind);
QImage PaintCommentBarIcon(TCommentBarIcon icon);

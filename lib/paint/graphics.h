#pragma once

// Small drawing helpers shared by the programs: pictures in and out, colour matrices, rounded
// outlines, band gradients, tiling, colour arithmetic and per-pixel filters on 32-bit images.
// Everything works on QImage/QPainter; page images are pinned to 96 dpi by their owners.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QPainter;

// ---- Bitmaps and pictures ----

// Largest picture the helpers decode, in megabytes of decoded pixels: pictures come from book
// files and skins, and a tiny file can declare a huge image.
constexpr int kPictureAllocationLimitMB = 256;

// Decodes an encoded picture (JPEG, PNG, GIF, BMP, ...) held in memory into bitmap, as a 32-bit
// image. The bytes are copied into the image, so the caller may drop them afterwards. Returns
// false (bitmap null) for bytes that are not a picture, a broken picture or one over the
// allocation limit.
bool StreamToGpBitmap(QImage& bitmap, const QByteArray& bytes);

// A picture file decoded, whatever bytes its name holds (a picture named in GBK). Null when it
// cannot be read or is no picture, when its header declares a side over maxSide pixels (refused
// before decoding), or past the allocation limit. shownSize, given the picture's size, names the
// size it is wanted at (empty: as it is): it is decoded at that size, which for a JPEG several
// times larger skips most of the decoding.
QImage ReadPictureFile(
    const QString& path, int maxSide, const std::function<QSize(const QSize&)>& shownSize = {});

// The text callers show when a picture cannot be turned into a bitmap.
QString PictureOpenErrorText(); // "不能打开图片"

// A picture component's picture as a 32-bit bitmap. False at once for a null picture; the
// caller shows PictureOpenErrorText() on false.
bool PictureToGpBitmap(QImage& bitmap, const QImage& picture);

// Image types of SaveGpBitmap by index: 0 "Bmp", 1 "Jpeg", 2 "Gif", 3 "Png", 4 "Tiff".
enum GpImageType { GpBmp = 0, GpJpeg = 1, GpGif = 2, GpPng = 3, GpTiff = 4 };

// Saves bitmap to fileName in the given type; quality (0-100) applies to types 1-4. Nothing is
// written when no writer for the type is installed (Qt has no GIF writer) or the type is out of
// range. The file is written beside the target and renamed over it, so a failed save never
// leaves a half-written picture in place of an old one. Returns true when the file was written.
bool SaveGpBitmap(const QImage& bitmap, const QString& fileName, int imageType, int quality);

// The pixels of a 32-bit image: each pixel four bytes blue, green, red, alpha; rows stride bytes
// apart, starting at base (the top row). The data belongs to the image it was taken from and is
// valid while that image is neither resized, converted nor copied-on-write.
struct TBitmapData
{
    int width = 0;
    int height = 0;
    int stride = 0;
    std::uint8_t* base = nullptr;
};

// Converts bitmap to Format_ARGB32 (unpremultiplied, B G R A in memory) unless it already is
// ARGB32 or RGB32, detaches it and fills data. A null bitmap gives empty data.
void InitBitmapData(QImage& bitmap, TBitmapData& data);

// ---- Colour matrices and image attributes ----

// A colour matrix in the row-vector convention: [r g b a 1] x matrix, channels 0..1; row 4
// holds the offsets and [3][3] is the alpha factor.
using TColorMatrix = std::array<std::array<float, 5>, 5>;

void InitColorMatrix(TColorMatrix& matrix); // identity

// Applies matrix to every pixel of image (converted to ARGB32 when needed); results saturate
// at 0 and 255.
void ApplyColorMatrix(QImage& image, const TColorMatrix& matrix);
QImage ColorMatrixApplied(const QImage& image, const TColorMatrix& matrix);

// What a picture is drawn with: a colour matrix, identity unless set.
struct TImageAttributes
{
    TColorMatrix matrix;
    TImageAttributes() { InitColorMatrix(matrix); }
};

// Sets on attributes an identity matrix whose alpha factor is alpha.
void SetImageAlpha(TImageAttributes& attributes, float alpha);

// Draws the source part of image into target through attributes. A matrix that only scales
// alpha draws with the painter's opacity (no copy); any other matrix transforms a copy.
void DrawImageWithAttributes(QPainter& painter, const QRectF& target, const QImage& image,
    const QRectF& source, const TImageAttributes& attributes);

// ---- Shapes and rectangles ----

struct TBounds
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
TBounds RectToBounds(const QRect& rect);

// An opaque red frame 3 pixels wide centred on the rectangle's outline.
void DrawSelectionFrame(QPainter& painter, const QRectF& rect);

// Arcs in squares of side radius (so the visible corner radius is radius / 2) at the four
// corners of the box spanned by p1 and p2, added to the current figure of path, then a line
// along the top; the figure stays open. A radius outside 1..100 adds nothing. Angles run as on
// screen (clockwise from 3 o'clock, y down).
void AddRoundRectPath(QPainterPath& path, QPoint p1, int radius, QPoint p2);

// The closed band along the right and bottom edges (and the left edge with allCorners) of the
// box spanned by p1 and p2, with rounded corners in squares of side radius: the outline filled
// by a book's or a cover's shadow. A radius outside 1..100 adds nothing.
void MakeRoundRectPath(QPainterPath& path, QPoint p1, bool allCorners, int radius, QPoint p2);

// Adds an arc given as a box, a start angle and a sweep in degrees measured clockwise on a
// y-down screen, connecting it to the current figure (or starting a figure on an empty path).
void AddScreenArc(QPainterPath& path, const QRectF& box, qreal startDegrees, qreal sweepDegrees);

// ---- Gradients and tiling ----

// Fills rect with one-pixel bands from color1 to color2; n = the extent across the bands, at
// least 3, and band i has per channel color2 + i * (color1 - color2) / (n - 1) (truncated).
// Direction 0: color2 at the top, color1 at the bottom; 1: color1 at the top; 2: color1 at the
// left; 3: color2 at the left. Bands are kept inside rect, also when it is thinner than 3.
void GradientFillRect(QPainter& painter, const QRect& rect, QColor color1, int direction, QColor color2);

// The colour of band i of n (n >= 3) as GradientFillRect computes it.
QColor GradientBandColor(QColor color1, QColor color2, int band, int bandCount);

// Draws png unscaled on a grid anchored at the painter's origin, every cell that meets clip
// (in painter coordinates). Returns the number of copies drawn; an empty picture draws nothing.
int TilePngImage(QPainter& painter, const QImage& png, const QRect& clip);
// The same over the painter's clip, or its whole device when it has none.
int TilePngImage(QPainter& painter, const QImage& png);

// ---- Colour arithmetic ----

// Nearest(0.299 R + 0.587 G + 0.114 B) in 32-bit floats, halves to even.
int ColorLuminance(QColor colour);

// Per channel c1 + percent * (c2 - c1) / 100, truncated towards zero; opaque result.
QColor BlendColors(QColor c1, QColor c2, int percent);

// ---- Per-pixel filters (alpha is never changed) ----

// blue, green, red := (117 blue + 601 green + 306 red + 512) >> 10.
void GrayscalePixels(const TBitmapData& data);
void GrayscaleGpBitmap(QImage& bitmap);

// A pixel whose blue byte is greater than level becomes white, any other black.
void ThresholdPixels(const TBitmapData& data, int level);
void ThresholdGpBitmap(QImage& bitmap, int level);

// Each colour byte := 255 - byte.
void InvertPixels(const TBitmapData& data);
void InvertGpBitmap(QImage& bitmap);

// Adds (amount > 0) or subtracts (amount < 0) the low byte of |amount| to every colour byte,
// saturating at 0 and 255; 0 does nothing. Sixteen bytes per step with packed saturating
// arithmetic, the rest of each row byte by byte.
void AdjustBrightness(const TBitmapData& data, int amount);
void AdjustBrightnessGpBitmap(QImage& bitmap, int amount);

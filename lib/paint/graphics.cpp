/*
 * Turns pictures in memory or on disk into 32-bit QImages and back into files, and draws and
 * filters them. InitBitmapData is the hinge: it forces an image into ARGB32 or RGB32 and exposes
 * its bytes as TBitmapData. ApplyColorMatrix and the per-pixel filters then walk those bytes row
 * by row through stride, four bytes per pixel. Colour matrices reach painting through
 * DrawImageWithAttributes, which uses the painter's opacity for alpha-only matrices and a
 * transformed copy otherwise. The shape helpers turn clockwise y-down angles into Qt's
 * counter-clockwise ones through AddScreenArc, and the gradient and tiling helpers paint band by
 * band or cell by cell.
 */
#include "graphics.h"

#include "nativepath.h"
#include "rounding.h"
#include "safereplace.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- Bitmaps and pictures ----

bool StreamToGpBitmap(QImage& bitmap, const QByteArray& bytes)
{
    // Cleared first so every false return leaves the caller a null image, not the previous one.
    bitmap = QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    // The limit is checked against the size the header declares, so an oversized picture fails in
    // read() rather than being allocated.
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull())
        return false;
    // Only these two formats leave here, so TBitmapData users can count on four bytes per pixel in
    // B G R A order; opaque pictures keep RGB32.
    bitmap = decoded.hasAlphaChannel() ? decoded.convertToFormat(QImage::Format_ARGB32)
                                       : decoded.convertToFormat(QImage::Format_RGB32);
    return !bitmap.isNull();
}

QImage ReadPictureFile(const QString& path, int maxSide, const std::function<QSize(const QSize&)>& shownSize)
{
    QFile file;
    if (!OpenNative(file, path))
        return QImage();
    QImageReader reader(&file);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    const QSize size = reader.size();
    // An invalid size means the format names none before decoding; such pictures are not refused
    // here and are scaled after reading below. Example: maxSide 2000 rejects a 2001 x 10 header
    // before any pixel is decoded.
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide))
        return QImage();
    // shownSize is asked only when the header gave a size; an empty answer or one equal to the
    // size leaves the decoder at full size.
    const QSize shown = shownSize && size.isValid() ? shownSize(size) : QSize();
    if (!shown.isEmpty() && shown != size) {
        reader.setScaledSize(shown);
        // Smooth scaling after the reduced decoding, as a scaled copy of the whole would be.
        reader.setQuality(100);
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // A picture that names no size before decoding is scaled once decoded.
    if (shownSize && !size.isValid()) {
        const QSize late = shownSize(image.size());
        if (!late.isEmpty() && late != image.size())
            image = image.scaled(late, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QString PictureOpenErrorText()
{
    return QStringLiteral("不能打开图片");
}

bool PictureToGpBitmap(QImage& bitmap, const QImage& picture)
{
    // Cleared first and converted to the same two formats as StreamToGpBitmap, so bitmaps from
    // both sources behave alike under InitBitmapData.
    bitmap = QImage();
    if (picture.isNull())
        return false;
    bitmap = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                       : picture.convertToFormat(QImage::Format_RGB32);
    return !bitmap.isNull();
}

bool SaveGpBitmap(const QImage& bitmap, const QString& fileName, int imageType, int quality)
{
    static const char* const kFormats[] = { "bmp", "jpeg", "gif", "png", "tiff" };
    // The index selects from kFormats, so the range check must match that table's five entries,
    // which follow GpImageType order.
    if (imageType < 0 || imageType > 4 || bitmap.isNull())
        return false;
    const QByteArray format(kFormats[imageType]);
    // Checked before encoding, so a type with no installed writer returns false without touching
    // the file.
    if (!QImageWriter::supportedImageFormats().contains(format))
        return false;
    // Encoding goes to memory first; the target file is only replaced once the whole picture has
    // been encoded.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, format);
    // BMP takes no quality setting; the other types get quality clamped, so 150 is written as 100
    // and -5 as 0.
    if (imageType != GpBmp)
        writer.setQuality(std::clamp(quality, 0, 100));
    // JPEG has no alpha: flatten onto white rather than let the writer drop it to black.
    QImage toWrite = bitmap;
    if (imageType == GpJpeg && bitmap.hasAlphaChannel()) {
        toWrite = QImage(bitmap.size(), QImage::Format_RGB32);
        toWrite.fill(Qt::white);
        QPainter painter(&toWrite);
        // The painter blends the bitmap over the white fill by its alpha and is destroyed at the
        // closing brace, before the writer reads toWrite.
        painter.drawImage(0, 0, bitmap);
    }
    if (!writer.write(toWrite))
        return false;
    // Only a Placed result counts as success; any other result from ReplaceFileContents returns
    // false.
    return ReplaceFileContents(fileName, encoded.data()) == PlaceResult::Placed;
}

void InitBitmapData(QImage& bitmap, TBitmapData& data)
{
    data = TBitmapData();
    if (bitmap.isNull())
        return;
    // Premultiplied and other formats are converted, so the filters and matrices never see
    // premultiplied colours.
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32);
    data.width = bitmap.width();
    data.height = bitmap.height();
    data.stride = int(bitmap.bytesPerLine());
    data.base = bitmap.bits(); // detaches
}

// ---- Colour matrices ----

void InitColorMatrix(TColorMatrix& matrix)
{
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 5; ++column)
            matrix[size_t(row)][size_t(column)] = row == column ? 1.0f : 0.0f;
}

void ApplyColorMatrix(QImage& image, const TColorMatrix& m)
{
    // RGB32 has no room for a changed alpha, premultiplied formats would scale the colours.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    TBitmapData data;
    InitBitmapData(image, data);
    // Work in bytes: out = sum(in_i * m[i][j]) + 255 * m[4][j], channel order r g b a.
    float k[4][4];
    float offset[4];
    for (size_t j = 0; j < 4; ++j) {
        for (size_t i = 0; i < 4; ++i)
            k[i][j] = m[i][j];
        offset[j] = 255.0f * m[4][j] + 0.5f; // the 0.5 makes the truncation below round
    }
    // Saturates; NaN (from a NaN in the matrix) gives 0 instead of an undefined conversion.
    const auto toByte = [](float v) { return std::uint8_t(v > 0.0f ? (v >= 255.0f ? 255 : int(v)) : 0); };
    // Any nonzero off-diagonal entry makes an output channel depend on another input, which a
    // per-channel table cannot express.
    bool crossTerms = false;
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j)
            crossTerms = crossTerms || (i != j && k[i][j] != 0.0f);
    if (!crossTerms) {
        // Scales and offsets only (dimming, alpha): one table per channel.
        std::uint8_t table[4][256];
        for (size_t j = 0; j < 4; ++j)
            for (int v = 0; v < 256; ++v)
                table[j][v] = toByte(float(v) * k[j][j] + offset[j]);
        for (int y = 0; y < data.height; ++y) {
            std::uint8_t* p = data.base + qsizetype(y) * data.stride;
            for (int x = 0; x < data.width; ++x, p += 4) {
                // Memory order is B G R A, so p[2] is red and goes through table[0], while p[0] is
                // blue and goes through table[2].
                p[2] = table[0][p[2]];
                p[1] = table[1][p[1]];
                p[0] = table[2][p[0]];
                p[3] = table[3][p[3]];
            }
        }
        return;
    }
    for (int y = 0; y < data.height; ++y) {
        std::uint8_t* p = data.base + qsizetype(y) * data.stride;
        for (int x = 0; x < data.width; ++x, p += 4) {
            // All four inputs are read before any byte is written, since each output uses every
            // input of the pixel.
            const float r = p[2], g = p[1], b = p[0], a = p[3];
            const float outR = r * k[0][0] + g * k[1][0] + b * k[2][0] + a * k[3][0] + offset[0];
            const float outG = r * k[0][1] + g * k[1][1] + b * k[2][1] + a * k[3][1] + offset[1];
            const float outB = r * k[0][2] + g * k[1][2] + b * k[2][2] + a * k[3][2] + offset[2];
            const float outA = r * k[0][3] + g * k[1][3] + b * k[2][3] + a * k[3][3] + offset[3];
            p[2] = toByte(outR);
            p[1] = toByte(outG);
            p[0] = toByte(outB);
            p[3] = toByte(outA);
        }
    }
}

QImage ColorMatrixApplied(const QImage& image, const TColorMatrix& matrix)
{
    // The copy shares data with the caller's image until ApplyColorMatrix converts or detaches it,
    // so the caller's image is left untouched.
    QImage copy = image;
    ApplyColorMatrix(copy, matrix);
    return copy;
}

void SetImageAlpha(TImageAttributes& attributes, float alpha)
{
    InitColorMatrix(attributes.matrix);
    // Entry [3][3] scales alpha only; every other entry stays identity.
    attributes.matrix[3][3] = alpha;
}

void DrawImageWithAttributes(QPainter& painter, const QRectF& target, const QImage& image,
    const QRectF& source, const TImageAttributes& attributes)
{
    TColorMatrix identity;
    InitColorMatrix(identity);
    TColorMatrix alphaOnly = identity;
    alphaOnly[3][3] = attributes.matrix[3][3];
    // Equal to alphaOnly means every entry but [3][3] is identity, so the opacity path gives the
    // same picture without a copy.
    if (attributes.matrix == alphaOnly) {
        const qreal saved = painter.opacity();
        // The factor is clamped to 0..1 and multiplied into whatever opacity the caller already
        // set; the old opacity is restored afterwards.
        painter.setOpacity(saved * std::clamp(qreal(attributes.matrix[3][3]), qreal(0), qreal(1)));
        painter.drawImage(target, image, source);
        painter.setOpacity(saved);
        return;
    }
    // Only the pixels of source, widened to whole pixels, are copied and transformed. Example:
    // source (10.5, 4.2, 20, 10) copies the aligned rect starting at (10, 4), then draws the
    // sub-rectangle (0.5, 0.2, 20, 10) of that copy.
    const QImage part = image.copy(source.toAlignedRect());
    painter.drawImage(target, ColorMatrixApplied(part, attributes.matrix),
        QRectF(source.topLeft() - source.toAlignedRect().topLeft(), source.size()));
}

// ---- Shapes ----

TBounds RectToBounds(const QRect& rect)
{
    return TBounds { rect.left(), rect.top(), rect.width(), rect.height() };
}

void DrawSelectionFrame(QPainter& painter, const QRectF& rect)
{
    painter.save();
    // The 3-pixel pen straddles the outline, 1.5 pixels each side, and miter joins keep the
    // corners square; save and restore give the caller back its pen and brush.
    QPen pen(QColor(255, 0, 0, 255), 3.0);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

void AddScreenArc(QPainterPath& path, const QRectF& box, qreal startDegrees, qreal sweepDegrees)
{
    // Qt's angles run counter-clockwise from 3 o'clock; on a y-down screen the clockwise ones
    // are the negated values. arcTo on an empty path would draw a line from (0, 0).
    if (path.elementCount() == 0)
        path.arcMoveTo(box, -startDegrees);
    // arcTo joins the arc to the current point with a straight line, which is what links
    // successive corners.
    path.arcTo(box, -startDegrees, -sweepDegrees);
}

namespace {
struct BoxEdges
{
    qreal left, right, top, bottom;
};

BoxEdges EdgesOf(QPoint p1, QPoint p2)
{
    return BoxEdges { qreal(std::min(p1.x(), p2.x())), qreal(std::max(p1.x(), p2.x())),
        qreal(std::min(p1.y(), p2.y())), qreal(std::max(p1.y(), p2.y())) };
}
} // namespace

void AddRoundRectPath(QPainterPath& path, QPoint p1, int radius, QPoint p2)
{
    if (radius < 1 || radius > 100)
        return;
    // EdgesOf sorts the coordinates, so p1 and p2 may be any two opposite corners.
    const BoxEdges e = EdgesOf(p1, p2);
    const qreal r = radius;
    // Corners go top-right (12 to 3 o'clock), bottom-right, bottom-left, top-left, and arcTo draws
    // the straight edges between them. Radius 10 gives squares of side 10, a visible corner of 5.
    AddScreenArc(path, QRectF(e.right - r, e.top, r, r), 270, 90);
    AddScreenArc(path, QRectF(e.right - r, e.bottom - r, r, r), 0, 90);
    AddScreenArc(path, QRectF(e.left, e.bottom - r, r, r), 90, 90);
    AddScreenArc(path, QRectF(e.left, e.top, r, r), 180, 90);
    path.lineTo(e.left + r, e.top);
    // The figure ends at (right - r/2, top), where the first arc began, but is left open.
    path.lineTo(e.right - r / 2, e.top);
}

void MakeRoundRectPath(QPainterPath& path, QPoint p1, bool allCorners, int radius, QPoint p2)
{
    if (radius < 1 || radius > 100)
        return;
    const BoxEdges e = EdgesOf(p1, p2);
    const qreal r = radius;
    // A new figure of its own, whatever the path held before.
    path.arcMoveTo(QRectF(e.right - r, e.top, r, r), -270);
    AddScreenArc(path, QRectF(e.right - r, e.top, r, r), 270, 90);
    AddScreenArc(path, QRectF(e.right - r, e.bottom - r, r, r), 0, 90);
    AddScreenArc(path, QRectF(e.left, e.bottom - r, r, r), 90, 90);
    if (allCorners) {
        AddScreenArc(path, QRectF(e.left, e.top, r, r), 180, 90);
        // The top-left arc already ends at (left + r/2, top), so this first line has no length;
        // the next drops the inner edge down to the corner centres' height.
        path.lineTo(e.left + r / 2, e.top);
        path.lineTo(e.left + r / 2, e.bottom - r / 2);
    } else {
        // Without the top-left arc, the bottom-left arc ends at (left, bottom - r/2), so this is
        // again a zero-length step.
        path.lineTo(e.left, e.bottom - r / 2);
    }
    // The inner edge runs through the corner squares' centres, making the band r/2 wide;
    // closeSubpath returns to the start point.
    path.lineTo(e.right - r / 2, e.bottom - r / 2);
    path.closeSubpath();
}

// ---- Gradients and tiling ----

QColor GradientBandColor(QColor color1, QColor color2, int band, int bandCount)
{
    // Fewer than 3 bands count as 3, so the divisor is at least 2. Example: red 200 to 0 over 5
    // bands: steps 4, band 2 gives 0 + 2 * 200 / 4 = 100.
    const int steps = std::max(bandCount, 3) - 1;
    const auto channel = [&](int c1, int c2) { return c2 + band * (c1 - c2) / steps; };
    return QColor(channel(color1.red(), color2.red()), channel(color1.green(), color2.green()),
        channel(color1.blue(), color2.blue()));
}

void GradientFillRect(QPainter& painter, const QRect& rect, QColor color1, int direction, QColor color2)
{
    if (rect.isEmpty() || direction < 0 || direction > 3)
        return;
    const bool rows = direction <= 1;
    const int extent = rows ? rect.height() : rect.width();
    const int n = std::max(extent, 3);
    const int top = rect.top();
    const int bottom = rect.top() + rect.height(); // exclusive
    const int left = rect.left();
    const int right = rect.left() + rect.width(); // exclusive
    for (int i = 0; i < n; ++i) {
        int at = 0;
        switch (direction) {
        case 0:
            // Example direction 0, extent 10: at runs top .. top+9 as i goes 0..9, so band 0
            // (color2) is the top row. With extent 2, n is 3 and i = 0 maps to top-1, which is
            // skipped.
            at = bottom - n + i;
            break;
        case 1:
            at = top + n - 1 - i;
            break;
        case 2:
            at = left + n - 1 - i;
            break;
        default:
            at = right - n + i;
            break;
        }
        // Bands of a rectangle thinner than 3 that fall outside it are not painted.
        if (rows ? (at < top || at >= bottom) : (at < left || at >= right))
            continue;
        // The colour follows the band index i, not the row, so skipped bands leave the rest of the
        // ramp unchanged.
        const QColor colour = GradientBandColor(color1, color2, i, n);
        if (rows)
            painter.fillRect(QRect(left, at, rect.width(), 1), colour);
        else
            painter.fillRect(QRect(at, top, 1, rect.height()), colour);
    }
}

int TilePngImage(QPainter& painter, const QImage& png, const QRect& clip)
{
    if (png.isNull() || clip.isEmpty())
        return 0;
    const int w = png.width();
    const int h = png.height();
    // Grid anchored at the origin; start at the cell holding the clip's top-left corner.
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    const int firstColumn = floorDiv(clip.left(), w);
    const int firstRow = floorDiv(clip.top(), h);
    const int clipRight = clip.left() + clip.width();
    const int clipBottom = clip.top() + clip.height();
    int drawn = 0;
    // A cell is drawn while its near edge lies before the clip's far edge. Example: clip x 5..24,
    // w 10: clipRight 25 gives columns 0, 1 and 2.
    for (int column = firstColumn; column * w < clipRight; ++column) {
        for (int row = firstRow; row * h < clipBottom; ++row) {
            painter.drawImage(QPoint(column * w, row * h), png);
            ++drawn;
        }
    }
    return drawn;
}

int TilePngImage(QPainter& painter, const QImage& png)
{
    QRect clip;
    // A clip is taken as its bounding box, rounded outward to whole pixels.
    if (painter.hasClipping())
        clip = painter.clipBoundingRect().toAlignedRect();
    else if (painter.device() != nullptr)
        clip = painter.transform().inverted().mapRect(
            QRect(0, 0, painter.device()->width(), painter.device()->height()));
    return TilePngImage(painter, png, clip);
}

// ---- Colour arithmetic ----

int ColorLuminance(QColor colour)
{
    // Computed in float. Example: pure red 255 gives 76.245, rounded to 76.
    const float luminance
        = 0.299f * float(colour.red()) + 0.587f * float(colour.green()) + 0.114f * float(colour.blue());
    return RoundHalfEven(double(luminance));
}

QColor BlendColors(QColor c1, QColor c2, int percent)
{
    // Integer division truncates toward zero; the clamp only bites for percent outside 0..100,
    // e.g. 0 to 200 at 150 percent gives 300, stored as 255.
    const auto channel = [percent](int a, int b) { return std::clamp(a + percent * (b - a) / 100, 0, 255); };
    return QColor(
        channel(c1.red(), c2.red()), channel(c1.green(), c2.green()), channel(c1.blue(), c2.blue()));
}

// ---- Per-pixel filters ----

namespace {
template <typename PixelFunction> void ForEachPixel(const TBitmapData& data, PixelFunction function)
{
    // A null bitmap leaves base nullptr after InitBitmapData, so filters on it do nothing.
    if (data.base == nullptr)
        return;
    for (int y = 0; y < data.height; ++y) {
        // Rows are addressed through stride, which may exceed width * 4; qsizetype keeps y *
        // stride from overflowing int.
        std::uint8_t* p = data.base + qsizetype(y) * data.stride;
        std::uint8_t* const end = p + qsizetype(data.width) * 4;
        for (; p != end; p += 4)
            function(p);
    }
}

template <typename Filter> void FilterBitmap(QImage& bitmap, Filter filter)
{
    TBitmapData data;
    // InitBitmapData converts and detaches the image, so the filter writes into bitmap's own
    // pixels.
    InitBitmapData(bitmap, data);
    filter(data);
}
} // namespace

void GrayscalePixels(const TBitmapData& data)
{
    ForEachPixel(data, [](std::uint8_t* p) {
        // The weights sum to 1024 and the 512 rounds: white stays 255, pure red gives (306 * 255 +
        // 512) >> 10 = 76.
        const unsigned grey = (117u * p[0] + 601u * p[1] + 306u * p[2] + 512u) >> 10;
        p[0] = p[1] = p[2] = std::uint8_t(grey);
    });
}

void GrayscaleGpBitmap(QImage& bitmap)
{
    FilterBitmap(bitmap, [](const TBitmapData& data) { GrayscalePixels(data); });
}

void ThresholdPixels(const TBitmapData& data, int level)
{
    ForEachPixel(data, [level](std::uint8_t* p) {
        // Only blue is tested, so the result suits grey images; a level below 0 turns every pixel
        // white, 255 or above every pixel black.
        const std::uint8_t value = int(p[0]) > level ? 255 : 0;
        p[0] = p[1] = p[2] = value;
    });
}

void ThresholdGpBitmap(QImage& bitmap, int level)
{
    FilterBitmap(bitmap, [level](const TBitmapData& data) { ThresholdPixels(data, level); });
}

void InvertPixels(const TBitmapData& data)
{
    ForEachPixel(data, [](std::uint8_t* p) {
        p[0] = std::uint8_t(255 - p[0]);
        p[1] = std::uint8_t(255 - p[1]);
        p[2] = std::uint8_t(255 - p[2]);
    });
}

void InvertGpBitmap(QImage& bitmap)
{
    FilterBitmap(bitmap, [](const TBitmapData& data) { InvertPixels(data); });
}

void AdjustBrightness(const TBitmapData& data, int amount)
{
    if (amount == 0 || data.base == nullptr)
        return;
    const bool add = amount > 0;
    // Negating in long long keeps INT_MIN from overflowing; masking keeps the low byte, so 300
    // acts as 44 and 256 as 0.
    const unsigned magnitude = unsigned(amount > 0 ? amount : -static_cast<long long>(amount)) & 0xFFu;
    if (magnitude == 0)
        return;
    const std::uint8_t delta = std::uint8_t(magnitude);
    for (int y = 0; y < data.height; ++y) {
        std::uint8_t* p = data.base + qsizetype(y) * data.stride;
        const qsizetype bytes = qsizetype(data.width) * 4;
        qsizetype i = 0;
#if defined(__SSE2__)
        // Alpha bytes (every fourth) get a zero delta, so they stay as they are.
        const __m128i step
            = _mm_set_epi8(0, char(delta), char(delta), char(delta), 0, char(delta), char(delta), char(delta),
                0, char(delta), char(delta), char(delta), 0, char(delta), char(delta), char(delta));
        for (; i + 16 <= bytes; i += 16) {
            __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            pixels = add ? _mm_adds_epu8(pixels, step) : _mm_subs_epu8(pixels, step);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), pixels);
        }
#endif
        // Finishes the bytes the packed loop left, or the whole row without SSE2; (i & 3) == 3 is
        // alpha. Example width 5: 20 bytes, 16 packed, the last pixel here.
        for (; i < bytes; ++i) {
            if ((i & 3) == 3)
                continue;
            // Worked in int and clamped, matching the saturating packed add and subtract.
            const int value = add ? int(p[i]) + delta : int(p[i]) - delta;
            p[i] = std::uint8_t(std::clamp(value, 0, 255));
        }
    }
}

void AdjustBrightnessGpBitmap(QImage& bitmap, int amount)
{
    FilterBitmap(bitmap, [amount](const TBitmapData& data) { AdjustBrightness(data, amount); });
}

/*
 * Draws the parts that make the reader's pages look like a bound book on a desk. ShadeSpine
 * darkens the gutter of a spread with three-stop linear gradients built by BlendGradient. For the
 * closed book, it also paints the cover's thickness beside the spine. DrawBookEdges paints five
 * widths of stacked page-edge strips per side from slices of the paper picture, and
 * ComposeBookPanel later scales the chosen levels into a panel around the spread. BookShapeRegion
 * cuts the window outline from the magenta pixels of a spine picture, while TWallpaperCache builds
 * the desk with BuildWallpaper, keeps shadow layers by panel size and redraws only when its keys
 * change.
 */
#include "bookframe.h"

#include "bookpictures.h"
#include "graphics.h"
#include "pagecontent.h"
#include "pathgradient.h"
#include "rounding.h"

#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <cstring>

// Each of the three stops mixes every channel separately, alpha included, and rounds to nearest;
// e.g. from red 0 to red 255 with factor 0.3 gives int(0 + 76.5 + 0.5) = 77. The mix always lies
// between a and b.
QLinearGradient BlendGradient(QPointF start, QPointF end, QColor from, QColor to,
    const std::array<qreal, 3>& factors, const std::array<qreal, 3>& positions)
{
    QLinearGradient gradient(start, end);
    for (size_t i = 0; i < 3; ++i) {
        const qreal f = factors[i];
        auto mix = [f](int a, int b) { return std::clamp(int(a + (b - a) * f + 0.5), 0, 255); };
        gradient.setColorAt(positions[i],
            QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                mix(from.alpha(), to.alpha())));
    }
    return gradient;
}

namespace {

QColor Transparent(QColor c)
{
    c.setAlpha(0);
    return c;
}

// The spine colour: the page colour darkened by a factor that grows with the page's brightness
// (as a colour number) and with the shade width setting.
QColor SpineColour(QColor page, int pageRollExpand)
{
    // k steps down as the page passes each higher ColorRefValue threshold (2.7, 2.3, 2, 1.8), so
    // bright paper is divided by less. The shade width then scales it: k 2 with pageRollExpand 1
    // gives divisor 2.2, turning red 200 into 90. The result is opaque.
    double k = 2.7;
    const quint32 value = ColorRefValue(page);
    if (value >= ColorRefValue(QColor(250, 250, 250)))
        k = 1.8;
    else if (value >= ColorRefValue(QColor(170, 170, 170)))
        k = 2;
    else if (value >= ColorRefValue(QColor(85, 85, 85)))
        k = 2.3;
    const double divisor = k * (pageRollExpand / 10.0 + 1);
    return QColor(int(page.red() / divisor), int(page.green() / divisor), int(page.blue() / divisor));
}

// Paints the closed book's thickness as a band t pixels wide beside the spine, fading from a fifth
// of the cover colour to translucent white, then white highlights fading outward past it. With
// half 400 and t 10, rightTurn false gives spine 400, outer 410 and band x 400..409; rightTurn
// true gives spine 401, outer 391 and band x 391..400.
void ShadeClosedBookThickness(QPainter& painter, const QImage& target, int t, const TSpineShadeInput& input)
{
    const int half = target.width() / 2;
    const int height = target.height();
    // Sampled one column from the middle before the band is painted over it.
    const QColor cover = SampleEdgeColour(target, input.rightTurn ? half - 1 : half + 1);
    const QColor dark(cover.red() / 5, cover.green() / 5, cover.blue() / 5);
    const QColor white(255, 255, 255, 120);
    // spine: the x where the thickness meets the spine; outward: +1 to the right, -1 to the left.
    const int outward = input.rightTurn ? -1 : 1;
    const int spine = input.rightTurn ? half + 1 : half;
    const int outer = spine + outward * t;
    painter.fillRect(QRect(std::min(spine, outer), 0, t, height),
        BlendGradient(QPointF(spine, 0), QPointF(outer, 0), dark, white, { 0, 0.3, 1 }, { 0, 0.8, 1 }));
    auto highlight = [&](int width, int alpha) {
        const int far = outer + outward * width;
        painter.fillRect(QRect(std::min(outer, far), 0, width, height),
            BlendGradient(QPointF(outer, 0), QPointF(far, 0), QColor(255, 255, 255, alpha),
                QColor(255, 255, 255, 0), { 0, 0.8, 1 }, { 0, 0.2, 1 }));
    };
    // In lamp mode a wider, fainter glow goes down first, under the 60-pixel one; both start at
    // the band's outer edge.
    if (input.lampMode == 1)
        highlight(120, 80);
    highlight(60, 120);
}

} // namespace

// b is the shade width and t the thickness. The closed book's thickness is drawn first, and t is
// returned on every path, even when the shade is skipped for the cover spread or a zero shade
// width. Half the gutter, with negatives counted as 0, widens the shade on each page.
int ShadeSpine(QPainter& painter, const QImage& target, bool right, const TSpineShadeInput& input)
{
    const int half = target.width() / 2;
    const int height = target.height();
    const int b = SpineShadeWidth(input.pageRollExpand, input.panelHeight);
    const int t = BookThicknessPixels(input.pageCount, input.zoom);
    if (input.position == 1)
        ShadeClosedBookThickness(painter, target, t, input);
    if (input.beforeFirstRow || input.pageRollExpand == 0)
        return t;
    const int rollShare = std::max(0, input.pageRoll) / 2;
    if (right) {
        const QColor page = SampleEdgeColour(target, half + 1);
        const QColor spine = SpineColour(page, input.pageRollExpand);
        // The right page's shade starts at the middle and fades into its own paper colour; the
        // rect is one pixel narrower than the gradient's span. E.g. half 400, b 20, rollShare 5:
        // rect x 400..423, gradient 400..425.
        painter.fillRect(QRect(half, 0, b + rollShare - 1, height),
            BlendGradient(QPointF(half, 0), QPointF(half + rollShare + b, 0), spine, Transparent(page),
                { 0, 0.7, 1 }, { 0, 0.4, 1 }));
        // Under the lamp a further shade lies over the right page at the spine: a strip round(25 ×
        // zoom) wide with a rounded top-right corner. It reaches 5 pixels above and 35 below the
        // image. Its gradient centre is moved 320 left and 60 down from the path's default centre.
        if (input.lampMode == 1) {
            const qreal x2 = half + RoundHalfEven(25 * input.zoom);
            QPainterPath shade;
            shade.moveTo(half, -5);
            shade.lineTo(x2 - 15, -5);
            // Quarter circle of radius 15 centred at (x2 - 15, 10), from its top to its right
            // side.
            shade.arcTo(QRectF(x2 - 30, -5, 30, 30), 90, -90);
            shade.lineTo(x2, height + 35);
            shade.lineTo(half, height + 35);
            shade.closeSubpath();
            TPathGradient gradient;
            gradient.centre = PathGradientDefaultCentre(shade) + QPointF(-320, 60);
            gradient.centreColor = QColor(0, 0, 0, 100);
            gradient.surroundColor = QColor(0, 0, 0, 0);
            gradient.focusScaleX = 0.96;
            gradient.focusScaleY = 0.95;
            FillPathGradient(painter, shade, gradient);
        }
        return t;
    }
    // The left page fades from clear at start to the spine colour at the middle; under the lamp it
    // uses a fixed translucent black instead of the darkened paper. E.g. half 400, b 20, rollShare
    // 5: start 375, rect x 376..400.
    const QColor page = SampleEdgeColour(target, half - 1);
    const QColor spine = input.lampMode == 1 ? QColor(0, 0, 0, 150) : SpineColour(page, input.pageRollExpand);
    const QColor clear = input.lampMode == 1 ? QColor(0, 0, 0, 0) : Transparent(page);
    const int start = half - rollShare - b;
    painter.fillRect(QRect(start + 1, 0, b + rollShare, height),
        BlendGradient(QPointF(start, 0), QPointF(half, 0), clear, spine, { 0, 0.4, 1 }, { 0, 0.7, 1 }));
    return t;
}

// The grey is fixed here from the paper's luminance; random is kept for every later choice.
TEdgeLineColours::TEdgeLineColours(int paperLuminance, std::function<int(int)> random)
    : m_grey(GreyFor(paperLuminance))
    , m_random(std::move(random))
{
}

int TEdgeLineColours::GreyFor(int luminance)
{
    // Darker paper gets darker grey lines, e.g. luminance 100 gives 50.
    if (luminance <= 64)
        return 30;
    if (luminance <= 128)
        return 50;
    if (luminance <= 192)
        return 70;
    return 90;
}

QColor TEdgeLineColours::Next()
{
    // random is called only when the last line was grey, since && stops early, so a black line is
    // always followed by a grey one and the numbers consumed depend on that.
    const bool black = !m_lastBlack && m_random(5) < 3;
    m_lastBlack = black;
    return black ? QColor(0, 0, 0) : QColor(m_grey, m_grey, m_grey);
}

namespace {

// Averages RGB down one column, truncating. A null picture or an x outside it gives black. A
// non-null picture has at least one row, so n is positive.
QColor ColumnAverage(const QImage& picture, int x)
{
    if (picture.isNull() || x < 0 || x >= picture.width())
        return QColor(0, 0, 0);
    qint64 r = 0, g = 0, b = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb p = picture.pixel(x, y);
        r += qRed(p);
        g += qGreen(p);
        b += qBlue(p);
    }
    const qint64 n = picture.height();
    return QColor(int(r / n), int(g / n), int(b / n));
}

// One strip of the page edges. A line "of width 2 at x" covers x - 1 and x, as a centred pen does.
class StripPainter
{
public:
    // The painter stays active until this object is destroyed, which is why each strip is drawn
    // inside its own block before being stored. Every Dark call takes one colour from colours, so
    // the order of calls fixes the colour sequence.
    StripPainter(QImage& strip, TEdgeLineColours& colours)
        : m_painter(&strip)
        , m_height(strip.height())
        , m_colours(colours)
    {
    }
    void Dark(int x, int width)
    {
        m_painter.fillRect(QRect(x - width + 1, 0, width, m_height), m_colours.Next());
    }
    void Light(int x) { m_painter.fillRect(QRect(x, 0, 1, m_height), QColor(200, 200, 200)); }
    void Slice(int x, const QImage& slice) { m_painter.drawImage(QPoint(x, 0), slice); }
    QPainter& painter() { return m_painter; }

private:
    QPainter m_painter;
    int m_height;
    TEdgeLineColours& m_colours;
};

} // namespace

// A null paper is replaced by a 64×64 default. Slices of the paper's first and last one or two
// columns fill the lighter edge columns. The panel colour and the line grey both come from the
// last column's average.
TBookEdges DrawBookEdges(
    const QImage& paperIn, const TFrameSettings& settings, std::function<int(int)> random)
{
    TBookEdges edges;
    const QImage paper = paperIn.isNull() ? PaintDefaultPaper(QSize(64, 64)) : paperIn;
    const int height = paper.height();
    const int pw = paper.width();
    const QImage first1 = paper.copy(0, 0, 1, height);
    const QImage first2 = paper.copy(0, 0, std::min(2, pw), height);
    const QImage last1 = paper.copy(pw - 1, 0, 1, height);
    // The min and max keep the two-column slices inside a one-column paper.
    const QImage last2 = paper.copy(std::max(0, pw - 2), 0, std::min(2, pw), height);
    edges.panelColour = ColumnAverage(paper, pw - 1);
    TEdgeLineColours colours(ColorLuminance(edges.panelColour), std::move(random));
    const bool same = settings.sameBookEdge;
    const int f = settings.bookEdgeThickness ? 2 : 1;
    const bool lamp = settings.lampMode == 1;
    // Levels 1 to 5 are drawn; level 0 stays a null image. c is the last column of the alternating
    // part and g the number of three-column groups; e.g. k 2 with thick edges (f 2) gives c 7 and
    // g 5.
    for (int k = 1; k <= 5; ++k) {
        const int width = EdgeStripWidth(k, settings.bookEdgeThickness);
        const int c = k * f + (k == 3 ? 5 : 3);
        const int g = k * f + 1;

        QImage rightStrip(width, height, QImage::Format_ARGB32_Premultiplied);
        rightStrip.fill(Qt::transparent);
        {
            StripPainter strip(rightStrip, colours);
            // Right strip: dark lines on even columns 0..c, with light or paper columns between.
            for (int x = 0; x <= c; ++x) {
                if (x % 2 == 0)
                    strip.Dark(x, 1);
                else if (same)
                    strip.Light(x);
                else
                    strip.Slice(x, last1);
            }
            // Then g groups of three columns from c (in the example columns 7 to 21), each ending
            // in a dark line; column c is painted again by the first group. Without sameBookEdge,
            // RandomBit chooses a 2-wide slice with a 1-wide dark line or a 1-wide slice with a
            // 2-wide one, so each group still spans three columns.
            for (int j = 0; j < g; ++j) {
                const int x = c + 3 * j;
                if (same) {
                    strip.Light(x);
                    strip.Dark(x + 2, 2);
                } else if (colours.RandomBit()) {
                    strip.Slice(x, last2);
                    strip.Dark(x + 2, 1);
                } else {
                    strip.Slice(x, last1);
                    strip.Dark(x + 2, 2);
                }
            }
            const QColor black(0, 0, 0, lamp ? 80 : 50);
            // Both darken toward the strip's right edge; without the lamp the dark builds faster
            // (70% at 40% of the width, against 40% at 60% under the lamp), but the lamp's end
            // alpha is 80 instead of 50.
            strip.painter().fillRect(rightStrip.rect(),
                lamp ? BlendGradient(
                    QPointF(0, 0), QPointF(width, 0), Transparent(black), black, { 0, 0.4, 1 }, { 0, 0.6, 1 })
                     : BlendGradient(QPointF(0, 0), QPointF(width, 0), Transparent(black), black,
                         { 0, 0.7, 1 }, { 0, 0.4, 1 }));
        }
        // Stored after the block, once its painter has finished.
        edges.right[size_t(k)] = rightStrip;

        QImage leftStrip(width, height, QImage::Format_ARGB32_Premultiplied);
        leftStrip.fill(Qt::transparent);
        {
            StripPainter strip(leftStrip, colours);
            // The left strip is laid out in reverse: the groups first, from column 0 in steps of
            // three, then the alternating part from 3g - 1 with dark lines on odd columns, e.g.
            // columns 14 to 21 for c 7 and g 5.
            for (int j = 0; j < g; ++j) {
                const int x = 3 * j;
                if (same) {
                    strip.Dark(x, 2);
                    strip.Light(x + 2);
                } else if (colours.RandomBit()) {
                    strip.Dark(x, 1);
                    strip.Slice(x + 1, first2);
                } else {
                    strip.Dark(x + 1, 2);
                    strip.Slice(x + 2, first1);
                }
            }
            const int start = 3 * g - 1;
            for (int i = 0; i <= c; ++i) {
                const int x = start + i;
                if (x % 2 != 0)
                    strip.Dark(x, 1);
                else if (same)
                    strip.Light(x);
                else
                    strip.Slice(x, first1);
            }
            const QColor black(0, 0, 0, 50);
            // Both use 50 alpha: without the lamp the strip is darkest at its left edge, under the
            // lamp at its right edge.
            strip.painter().fillRect(leftStrip.rect(),
                lamp ? BlendGradient(
                    QPointF(0, 0), QPointF(width, 0), Transparent(black), black, { 0, 0.4, 1 }, { 0, 0.7, 1 })
                     : BlendGradient(QPointF(0, 0), QPointF(width, 0), black, Transparent(black),
                         { 0, 0.4, 1 }, { 0, 0.7, 1 }));
        }
        edges.left[size_t(k)] = leftStrip;
    }
    return edges;
}

// Rows of spineTop map to panel rows from 0, and columns from x0, which centres the picture across
// the page box. Magenta runs in each row, alpha ignored by OR-ing in 0xFF000000, become
// one-pixel-high rectangles. E.g. magenta at x 3..5 in row 2 cuts (x0 + 3, 2, 3, 1).
QRegion BookShapeRegion(QSize panel, const QRect& pageBox, const QImage& spineTop)
{
    QRegion region(0, 0, panel.width(), panel.height());
    const int x0 = (pageBox.width() - spineTop.width()) / 2 + pageBox.left();
    const QRgb magenta = qRgb(255, 0, 255);
    QRegion cut;
    for (int y = 0; y < spineTop.height(); ++y) {
        int runStart = -1;
        // The scan runs one column past the width so that a run touching the right edge is closed
        // too.
        for (int x = 0; x <= spineTop.width(); ++x) {
            const bool hole = x < spineTop.width() && (spineTop.pixel(x, y) | 0xFF000000) == magenta;
            if (hole && runStart < 0)
                runStart = x;
            if (!hole && runStart >= 0) {
                cut += QRect(x0 + runStart, y, x - runStart, 1);
                runStart = -1;
            }
        }
    }
    const int left = pageBox.left();
    const int right = pageBox.left() + pageBox.width();
    // Each corner triangle spans 80 pixels outside the page box and is 10 high at its far end,
    // narrowing to nothing at the box edge.
    cut += QRegion(QPolygon({ QPoint(left, 0), QPoint(left - 80, 0), QPoint(left - 80, 10) }));
    cut += QRegion(QPolygon({ QPoint(right, 0), QPoint(right + 80, 0), QPoint(right + 80, 10) }));
    return region.subtracted(cut);
}

QColor WallpaperBackgroundColour()
{
    return QColor(48, 48, 48);
}

// An empty window gives a 1×1 solid. The book's file is read only when its size is within
// kMaxBookPictureBytes, and no more than that is read. If it fails, defaultWallpaper is decoded
// instead. An empty defaultWallpaper returns the solid even when a file is given.
QImage BuildWallpaper(
    bool show, const QByteArray& defaultWallpaper, const QString& wallpaperFile, QSize screen, QSize window)
{
    QImage solid(window.isEmpty() ? QSize(1, 1) : window, QImage::Format_RGB32);
    solid.fill(WallpaperBackgroundColour());
    if (!show || defaultWallpaper.isEmpty() || screen.isEmpty())
        return solid;
    QImage picture;
    bool decoded = false;
    if (!wallpaperFile.isEmpty()) {
        QFile file(wallpaperFile);
        if (file.size() <= kMaxBookPictureBytes && file.open(QIODevice::ReadOnly))
            decoded = DecodePictureBytes(file.read(kMaxBookPictureBytes), picture);
    }
    if (!decoded)
        decoded = DecodePictureBytes(defaultWallpaper, picture);
    if (!decoded || picture.isNull())
        return solid;
    QImage desk(screen, QImage::Format_RGB32);
    desk.fill(WallpaperBackgroundColour());
    QPainter painter(&desk);
    // A picture WallpaperStretched accepts is scaled smoothly over the whole screen; otherwise a
    // texture brush tiles it at its own size from the top left.
    if (WallpaperStretched(picture.size(), screen)) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(desk.rect(), picture);
    } else {
        painter.fillRect(desk.rect(), QBrush(picture));
    }
    return desk;
}

namespace {

// The path starts 3 below the panel's top and reaches 20 past its right and bottom; without the
// lamp it also starts 20 left of the panel. The gradient's centre is 40 up and left of the path's
// default centre.
QPainterPath WallpaperShadowPath(const QRect& panel, int lampMode, TPathGradient& gradient)
{
    const bool lamp = lampMode == 1;
    QPainterPath path;
    const QPoint p1(lamp ? panel.left() : panel.left() - 20, panel.top() + 3);
    const QPoint p2(panel.left() + panel.width() + 20, panel.top() + panel.height() + 20);
    MakeRoundRectPath(path, p1, !lamp, 40, p2);
    gradient.centre = PathGradientDefaultCentre(path) - QPointF(40, 40);
    gradient.centreColor = lamp ? QColor(0, 0, 0) : QColor(20, 20, 20);
    gradient.surroundColor = QColor(0, 0, 0, 0);
    gradient.focusScaleX = 0.85;
    gradient.focusScaleY = 0.89;
    // A soft shadow fading to nothing: its blend looks the same at a quarter of the resolution.
    gradient.blendResolution = 0.25;
    return path;
}

// How many shadow layers ShadowFor keeps, most recent first.
constexpr size_t kKeptShadows = 4;

} // namespace

void DrawWallpaperShadow(QImage& wallpaper, const QRect& panel, int lampMode)
{
    if (wallpaper.isNull() || panel.isEmpty())
        return;
    TPathGradient gradient;
    const QPainterPath path = WallpaperShadowPath(panel, lampMode, gradient);
    QPainter painter(&wallpaper);
    FillPathGradient(painter, path, gradient);
}

bool TWallpaperCache::DeskKey::operator==(const DeskKey& other) const
{
    // blob is compared by content, so different default wallpaper bytes rebuild the desk.
    return show == other.show && screen == other.screen && window == other.window && file == other.file
        && fileTime == other.fileTime && blob == other.blob;
}

const TWallpaperCache::Shadow& TWallpaperCache::ShadowFor(QSize panel, int lampMode)
{
    // Keyed by size and lamp mode only, since the layer is rendered for a panel at the origin and
    // placed at panel.topLeft() + offset. A hit is rotated to the front, shifting newer entries
    // back one; a miss is rendered, inserted first, and anything beyond four dropped. The
    // reference points into m_shadows and lasts until the next call changes it.
    const auto found = std::find_if(m_shadows.begin(), m_shadows.end(),
        [&](const Shadow& shadow) { return shadow.panel == panel && shadow.lampMode == lampMode; });
    if (found != m_shadows.end()) {
        std::rotate(m_shadows.begin(), found, found + 1);
        return m_shadows.front();
    }
    // The shadow's shape moves with the panel by whole pixels: one layer serves every place.
    Shadow shadow;
    shadow.panel = panel;
    shadow.lampMode = lampMode;
    TPathGradient gradient;
    const QPainterPath path = WallpaperShadowPath(QRect(QPoint(0, 0), panel), lampMode, gradient);
    shadow.layer = RenderPathGradient(path, gradient, &shadow.offset);
    m_shadows.insert(m_shadows.begin(), std::move(shadow));
    if (m_shadows.size() > kKeptShadows)
        m_shadows.pop_back();
    return m_shadows.front();
}

const QImage& TWallpaperCache::Wallpaper(bool show, const QByteArray& defaultWallpaper,
    const QString& wallpaperFile, QSize screen, QSize window, bool shadow, const QRect& panel, int lampMode)
{
    // The file's modification time joins the key, so an edited file at the same path rebuilds the
    // desk. A new desk invalidates the result, since any shadowed result was drawn on the old one.
    DeskKey key { show, defaultWallpaper, wallpaperFile, QDateTime(), screen, window };
    if (!wallpaperFile.isEmpty())
        key.fileTime = QFileInfo(wallpaperFile).lastModified();
    if (!m_deskKey || !(*m_deskKey == key)) {
        m_desk = BuildWallpaper(show, defaultWallpaper, wallpaperFile, screen, window);
        m_deskKey = std::move(key);
        m_resultValid = false;
    }
    const bool drawShadow = shadow && !m_desk.isNull() && !panel.isEmpty();
    // No shadow is keyed as nullopt, so switching the shadow, moving or resizing the panel or
    // changing the lamp mode redraws; otherwise the stored result is returned unchanged.
    const std::optional<std::pair<QRect, int>> shadowKey
        = drawShadow ? std::optional(std::pair(panel, lampMode)) : std::nullopt;
    if (m_resultValid && shadowKey == m_shadowKey)
        return m_result;
    if (drawShadow) {
        const Shadow& layer = ShadowFor(panel.size(), lampMode);
        // The two buffers take turns: the window still holds the one it was given last, and a
        // fresh screen-sized copy costs more in page faults than the copy itself.
        m_spare = 1 - m_spare;
        QImage& out = m_buffers[size_t(m_spare)];
        // The buffer is overwritten in place only if no other QImage shares its data and its
        // layout matches byte for byte; a buffer still held elsewhere gets a fresh copy instead,
        // leaving the holder's pixels untouched.
        if (out.size() == m_desk.size() && out.format() == m_desk.format() && out.isDetached()
            && out.bytesPerLine() == m_desk.bytesPerLine())
            std::memcpy(out.bits(), m_desk.constBits(), size_t(m_desk.sizeInBytes()));
        else
            out = m_desk.copy();
        if (!layer.layer.isNull()) {
            QPainter painter(&out);
            painter.drawImage(panel.topLeft() + layer.offset, layer.layer);
        }
        // m_result now shares out's data; because m_spare is toggled first, the next shadowed call
        // writes into the other buffer, which m_result does not hold.
        m_result = out;
    } else {
        m_result = m_desk;
    }
    m_shadowKey = shadowKey;
    m_resultValid = true;
    return m_result;
}

// The panel is at least 1×1 and filled with the panel colour. Levels are clamped to 0..5, and
// level 0's null strip draws nothing. Each strip is scaled to its layout width and the spread's
// height. The spread is drawn last at pbLeft, so it covers any strip pixels it overlaps.
QImage ComposeBookPanel(const QImage& spread, const TFrameLayout& layout, const TBookEdges& edges)
{
    const int height = spread.height();
    QImage panel(std::max(1, layout.panelWidth), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    panel.fill(edges.panelColour);
    QPainter painter(&panel);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage& left = edges.left[size_t(std::clamp(layout.levels.left, 0, 5))];
    const QImage& right = edges.right[size_t(std::clamp(layout.levels.right, 0, 5))];
    if (!left.isNull() && layout.leftStripWidth > 0)
        painter.drawImage(QRect(0, 0, layout.leftStripWidth, height), left);
    if (!right.isNull() && layout.rightStripWidth > 0)
        painter.drawImage(QRect(layout.rightStripLeft, 0, layout.rightStripWidth, height), right);
    painter.drawImage(QPoint(layout.pbLeft, 0), spread);
    return panel;
}

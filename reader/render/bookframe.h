#pragma once

// What makes the pages look like a book on a desk: the spine shade and the closed book's
// thickness, the stacked page edges at both sides, the book-shaped window and the wallpaper
// with the book's shadow.

#include "pagegeometry.h"
#include "pagestyle.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QRegion>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

// A two-stop-and-middle blend as the page drawing uses it: at positions[i] along start..end the
// colour lies factors[i] of the way from from to to.
QLinearGradient BlendGradient(QPointF start, QPointF end, QColor from, QColor to,
    const std::array<qreal, 3>& factors, const std::array<qreal, 3>& positions);

struct TSpineShadeInput
{
    int position = 1; // 1: the closed book, its thickness beside the cover
    bool beforeFirstRow = false; // the cover spread
    int pageCount = 0;
    double zoom = 1.0;
    int pageRoll = 0; // the gutter, book units
    int pageRollExpand = 1;
    int lampMode = 0;
    bool rightTurn = false;
    int panelHeight = 650;
};

// Shades the spine of the page just drawn on target (a double-page spread) through painter.
// Returns the book thickness t in pixels.
int ShadeSpine(QPainter& painter, const QImage& target, bool right, const TSpineShadeInput& input);

// The colour of the dark lines of the page edges: a grey by the paper's luminance, or black three
// times in five, never black twice in a row. random(n) gives 0 .. n - 1.
class TEdgeLineColours
{
public:
    TEdgeLineColours(int paperLuminance, std::function<int(int)> random);
    QColor Next();
    bool RandomBit() { return m_random(2) == 0; } // the one-in-two choices of a strip
    static int GreyFor(int luminance); // 30, 50, 70 or 90

private:
    int m_grey;
    std::function<int(int)> m_random;
    bool m_lastBlack = false;
};

struct TBookEdges
{
    std::array<QImage, 6> left; // level 0 is empty
    std::array<QImage, 6> right;
    QColor panelColour; // the average colour of the paper's last column: the book panel's colour
};

// The twelve edge strips, as high as the paper picture. random(n) gives 0 .. n - 1.
TBookEdges DrawBookEdges(const QImage& paper, const TFrameSettings& settings, std::function<int(int)> random);

// The window shape of the open book: the panel minus the spine top's magenta pixels (centred
// over the page box) and two thin triangles at the top outer corners.
QRegion BookShapeRegion(QSize panel, const QRect& pageBox, const QImage& spineTop);

// The desk behind the book, as large as the screen; the solid dark background (of the window's
// size) when it is switched off, the book has no wallpaper or the picture cannot be read.
// wallpaperFile: the book's WallpaperFile already resolved inside "Wallpaper/" (may be empty).
QImage BuildWallpaper(
    bool show, const QByteArray& defaultWallpaper, const QString& wallpaperFile, QSize screen, QSize window);
QColor WallpaperBackgroundColour(); // RGB(48, 48, 48)

// The book's shadow on the desk around the panel rectangle.
void DrawWallpaperShadow(QImage& wallpaper, const QRect& panel, int lampMode);

// The shadowed desk of the full-screen window, kept between calls: the picture is decoded and
// laid out again only when the switch, the book's wallpaper or the sizes change, and the shadow
// is drawn only when the panel or the lamp mode changes. The shadows of the last few panel sizes
// are kept, so going from the cover to the spreads and back draws none anew.
class TWallpaperCache
{
public:
    // BuildWallpaper's desk, with DrawWallpaperShadow around panel when shadow is true.
    const QImage& Wallpaper(bool show, const QByteArray& defaultWallpaper, const QString& wallpaperFile,
        QSize screen, QSize window, bool shadow, const QRect& panel, int lampMode);

private:
    struct DeskKey
    {
        bool show = false;
        QByteArray blob;
        QString file;
        QDateTime fileTime;
        QSize screen;
        QSize window;
        bool operator==(const DeskKey& other) const;
    };
    struct Shadow
    {
        QSize panel;
        int lampMode = 0;
        QPoint offset; // the layer's top left relative to the panel's
        QImage layer;
    };
    const Shadow& ShadowFor(QSize panel, int lampMode);

    std::optional<DeskKey> m_deskKey;
    QImage m_desk;
    std::optional<std::pair<QRect, int>> m_shadowKey; // panel and lamp mode of m_result, if shadowed
    bool m_resultValid = false;
    QImage m_result;
    std::array<QImage, 2> m_buffers; // where shadowed results are drawn, in turns
    int m_spare = 0;
    std::vector<Shadow> m_shadows; // the most recent first
};

// The book panel as the window shows it: the panel colour, the edge strips and the page box.
// Used to look at a whole book view without a window.
QImage ComposeBookPanel(const QImage& spread, const TFrameLayout& layout, const TBookEdges& edges);

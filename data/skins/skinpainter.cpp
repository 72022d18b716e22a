// Paints the skins of the application folder: for each skin its INI file and the caption,
// button and border strips the skinned windows are cut from. Run by the build:
//   skinpainter <skin folder>
// Bitmaps are written as BMP: lossless, so the fuchsia (255, 0, 255) that marks transparent and
// cut-away pixels stays exact.

#include "ansistring.h"
#include "inifile.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>

namespace {

// It is always placed as an exact RGB32 value through setPixel or fill, never blended, so every
// marked pixel matches it bit for bit.
const QRgb kFuchsia = qRgb(255, 0, 255);

// What differs between skins: the sizes written into the INI and used to paint the strips, the
// strip colours, and the literal colour keys.
struct SkinLook
{
    const char* name;
    const char* title; // UTF-8, written as GBK
    // The height of the caption strip, and so of every frame painted in it.
    int capHeight;
    // The side of each square button in CapButton.BMP, also written as the button width and
    // height.
    int buttonSize;
    int buttonTop;
    // closeLeft, maxLeft and minLeft go straight into the INI; in kTavio they step by 20 (24, 44,
    // 64), and in kJade by 18 (22, 40, 58).
    int closeLeft;
    int maxLeft;
    int minLeft;
    // The side of each of the seven border squares, also written as BorderSize and BorderHeight.
    int borderSize;
    // The radius of the rounded caption corners, in pixels.
    int cornerRadius;
    QColor activeTop, activeBottom;
    QColor inactiveTop, inactiveBottom;
    QColor outline;
    QColor buttonFace, buttonClose, glyph;
    // The colour keys of the INI, in the order the readers take them.
    const char* colours[15][2];
    // When set, mainColumn.Png is painted as well; kTavio sets it and kJade does not.
    bool mainColumn;
};

// A linear blend per channel, truncated to int, with alpha dropped; mixing (34, 86, 160) with
// white at 0.35 gives (111, 145, 193).
QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
        int(a.blue() + (b.blue() - a.blue()) * t));
}

// Whether pixel (x, y) of a corner square of side r lies outside the quarter circle that rounds it.
bool OutsideCorner(int x, int y, int r)
{
    // Only the r x r square at the top left counts, and each pixel is measured from its centre to
    // the circle's centre at (r, r); with r = 7, pixel (0, 0) lies 9.19 away and is outside, while
    // pixel (6, 6) lies 0.71 away and is inside.
    if (x >= r || y >= r)
        return false;
    const double dx = x + 0.5 - r;
    const double dy = y + 0.5 - r;
    return dx * dx + dy * dy > double(r) * r;
}

// True for pixels whose centre lies inside the rim but within 1.3 of it; with r = 7, pixel (0, 4)
// at distance 6.96 is on the edge, so the outline follows the curve just inside the cut-away
// pixels.
bool OnCornerEdge(int x, int y, int r)
{
    if (x >= r || y >= r)
        return false;
    const double dx = x + 0.5 - r;
    const double dy = y + 0.5 - r;
    const double d = std::sqrt(dx * dx + dy * dy);
    return d <= r && d > r - 1.3;
}

// One caption frame, 80 pixels wide: kind 0 left end, 1 middle tile, 2 right end.
void PaintCaptionFrame(
    QImage& strip, int frameIndex, int kind, const QColor& top, const QColor& bottom, const SkinLook& look)
{
    const int h = look.capHeight;
    const int x0 = frameIndex * 80;
    const int r = look.cornerRadius;
    for (int y = 0; y < h; ++y) {
        // t runs from 0 at the top row to 1 at the bottom; a one-row strip takes t = 0 to avoid
        // dividing by zero.
        const double t = h > 1 ? double(y) / (h - 1) : 0;
        // A glossy upper half: lighter, then the body colour from the middle down.
        QColor c = Mix(top, bottom, t);
        // The white share falls from 0.18 at row 0 toward 0 at row h / 2; with h = 26, row 6 gets
        // 0.18 * (1 - 6 / 13), about 0.097. When h is 1, h / 2 is 0, no row enters this branch,
        // and the division never sees zero.
        if (y < h / 2)
            c = Mix(c, QColor(255, 255, 255), 0.18 * (1.0 - double(y) / (h / 2)));
        // The bottom row becomes outline on every frame; the top row is set to outline per pixel
        // below.
        if (y == h - 1)
            c = look.outline;
        for (int lx = 0; lx < 80; ++lx) {
            // The right end is the left end mirrored.
            const int mx = kind == 2 ? 79 - lx : lx;
            QColor p = c;
            if (y == 0)
                p = look.outline;
            // The middle tile (kind 1) gets only the top and bottom lines, with no side column and
            // no corner.
            if (kind != 1 && mx == 0)
                p = look.outline;
            if (kind != 1 && OnCornerEdge(mx, y, r))
                p = look.outline;
            QRgb out = p.rgb();
            // Fuchsia is applied last, so it overrides the outline for every pixel beyond the arc.
            if (kind != 1 && OutsideCorner(mx, y, r))
                out = kFuchsia;
            strip.setPixel(x0 + lx, y, out);
        }
    }
}

QImage PaintCaptionBar(const SkinLook& look)
{
    // Six 80-pixel frames side by side, 480 pixels in all: left end, middle and right end in the
    // active colours in frames 0 to 2, then the same three in the inactive colours in frames 3 to
    // 5.
    QImage strip(6 * 80, look.capHeight, QImage::Format_RGB32);
    for (int k = 0; k < 3; ++k) {
        PaintCaptionFrame(strip, k, k, look.activeTop, look.activeBottom, look);
        PaintCaptionFrame(strip, k + 3, k, look.inactiveTop, look.inactiveBottom, look);
    }
    return strip;
}

// Close, restore, maximise, minimise: rounded plates with white symbols on fuchsia.
QImage PaintCaptionButtons(const SkinLook& look)
{
    const int s = look.buttonSize;
    QImage strip(4 * s, s, QImage::Format_RGB32);
    // The fill makes everything outside the plates fuchsia.
    strip.fill(kFuchsia);
    QPainter p(&strip);
    // No antialiasing: a blended edge would turn the transparent fuchsia into visible pink.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int k = 0; k < 4; ++k) {
        const int x = k * s;
        p.setPen(look.outline);
        p.setBrush(k == 0 ? look.buttonClose : look.buttonFace);
        // Each plate is inset by one pixel, leaving fuchsia around it inside its s-pixel square.
        p.drawRoundedRect(QRect(x + 1, 1, s - 3, s - 3), 3, 3);
        QPen pen(look.glyph);
        pen.setWidth(2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // The glyph box comes from the margin m; with s = 18, m = 5, so a = x + 5, b = x + 11, top
        // = 5 and bottom = 11.
        const int m = s / 4 + 1;
        const int a = x + m;
        const int b = x + s - m - 2;
        const int top = m;
        const int bottom = s - m - 2;
        // Case 0 draws a cross, case 1 two overlapping boxes, case 2 one box with a doubled top
        // line, and the default a single line near the bottom.
        switch (k) {
        case 0:
            p.drawLine(a, top, b, bottom);
            p.drawLine(a, bottom, b, top);
            break;
        case 1:
            pen.setWidth(1);
            p.setPen(pen);
            p.drawRect(QRect(a + 2, top, b - a - 2, bottom - top - 2));
            // The front box is filled with the face colour before its outline is drawn, so it
            // hides the part of the back box that lies beneath it.
            p.fillRect(QRect(a, top + 3, b - a - 2, bottom - top - 3), look.buttonFace);
            p.drawRect(QRect(a, top + 3, b - a - 2, bottom - top - 3));
            p.drawLine(a, top + 4, b - 2, top + 4);
            break;
        case 2:
            pen.setWidth(1);
            p.setPen(pen);
            p.drawRect(QRect(a, top, b - a, bottom - top));
            p.drawLine(a, top + 1, b, top + 1);
            break;
        default:
            p.drawLine(a, bottom - 1, b, bottom - 1);
            break;
        }
    }
    return strip;
}

// Left tile, left top end, bottom-left corner, right tile, right top end, bottom-right corner,
// bottom tile.
QImage PaintBorders(const SkinLook& look)
{
    const int s = look.borderSize;
    // Seven squares of side s in one row; in each square, edge marks the outer sides drawn in the
    // outline colour and inner marks the line against the client area. With s = 4, tile 0 has
    // column 0 as outline, columns 1 and 2 as body, and column 3 as bevel.
    QImage strip(7 * s, s, QImage::Format_RGB32);
    const QColor body = look.activeBottom;
    for (int k = 0; k < 7; ++k) {
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                bool edge = false;
                switch (k) {
                case 0:
                case 1:
                    edge = x == 0;
                    break;
                // The corner squares outline both their outer side and their bottom row, and they
                // get no bevel.
                case 2:
                    edge = x == 0 || y == s - 1;
                    break;
                case 3:
                case 4:
                    edge = x == s - 1;
                    break;
                case 5:
                    edge = x == s - 1 || y == s - 1;
                    break;
                default:
                    edge = y == s - 1;
                    break;
                }
                // The innermost line is a lighter bevel against the client area.
                const bool inner
                    = (k <= 1 && x == s - 1) || (k >= 3 && k <= 4 && x == 0) || (k == 6 && y == 0);
                // edge is checked first, so the outline wins where a pixel is both edge and inner.
                QColor c = edge ? look.outline : (inner ? Mix(body, QColor(255, 255, 255), 0.35) : body);
                strip.setPixel(k * s + x, y, c.rgb());
            }
        }
    }
    return strip;
}

QImage PaintMainColumn(const SkinLook& look)
{
    // 110 x 320, the same width that is written as MainColumnwidth; a vertical gradient runs from
    // the inactive top colour, lightened 70% toward white, down to pure white.
    QImage column(110, 320, QImage::Format_RGB32);
    for (int y = 0; y < column.height(); ++y) {
        const QColor c = Mix(Mix(look.inactiveTop, QColor(255, 255, 255), 0.7), QColor(255, 255, 255),
            double(y) / (column.height() - 1));
        for (int x = 0; x < column.width(); ++x)
            column.setPixel(x, y, c.rgb());
    }
    return column;
}

// put writes one string key into a section, and num writes an integer as text into SkinMetrics.
// Several metrics repeat the painted geometry: CapWidth 80 is the frame width of CaptionBar.BMP,
// the button width and height are buttonSize, and BorderSize is the side of each border square.
bool WriteIni(const QString& fileName, const SkinLook& look)
{
    IniFile ini;
    const auto put = [&ini](const char* section, const char* key, const AnsiString& value) {
        ini.writeString(QByteArray(section), QByteArray(key), value);
    };
    const auto num
        = [&put](const char* key, int value) { put("SkinMetrics", key, QByteArray::number(value)); };
    put("Skin", "Title", A(look.title));
    // An empty Script value is written, so the key is still present in the file.
    put("Skin", "Script", {});
    put("Skin", "DrawToolbar", "1");
    num("CapHeight", look.capHeight);
    num("CapWidth", 80);
    num("CapButtonLeft", 0);
    num("CapButtonTop", look.buttonTop);
    num("CapButtonHeight", look.buttonSize);
    num("CapButtonWidth", look.buttonSize);
    num("ShowFormIcon", 1);
    num("IconLeft", 6);
    num("IconTop", look.buttonTop);
    num("IconWidth", 16);
    num("IconHeight", 16);
    num("MinButtonLeft", look.minLeft);
    num("MaxButtonLeft", look.maxLeft);
    num("CloseButtonLeft", look.closeLeft);
    num("BorderSize", look.borderSize);
    num("BorderHeight", look.borderSize);
    num("CapTextPos", 0);
    num("StatusToolBarWidth", 0);
    num("StatusToolBarHeight", 0);
    num("LoadRegion", 1);
    put("SkinMetrics", "CapTextName", A("宋体"));
    num("CapTextSize", 11);
    num("MainColumnImageScale", 0);
    num("MainColumnwidth", 110);
    // The fifteen colour pairs are written in array order as literal "r,g,b" strings into
    // SkinColor.
    for (const auto& entry : look.colours)
        put("SkinColor", entry[0], QByteArray(entry[1]));
    return ini.save(fileName);
}

// Writes one skin into root/name: name.ini, the three BMP strips and, when mainColumn is set,
// mainColumn.Png.
bool PaintSkin(const QString& root, const SkinLook& look)
{
    const QString name = QString::fromLatin1(look.name);
    const QString folder = root + QLatin1Char('/') + name;
    // If the folder cannot be made, no file is attempted.
    if (!QDir().mkpath(folder))
        return false;
    bool ok = WriteIni(folder + QLatin1Char('/') + name + QStringLiteral(".ini"), look);
    // Each save runs before the && ok test, so a failed write does not stop the later files; ok
    // only records that one of them failed.
    ok = PaintCaptionBar(look).save(folder + QStringLiteral("/CaptionBar.BMP"), "BMP") && ok;
    ok = PaintCaptionButtons(look).save(folder + QStringLiteral("/CapButton.BMP"), "BMP") && ok;
    ok = PaintBorders(look).save(folder + QStringLiteral("/borders.BMP"), "BMP") && ok;
    if (look.mainColumn)
        ok = PaintMainColumn(look).save(folder + QStringLiteral("/mainColumn.Png"), "PNG") && ok;
    return ok;
}

// A blue look with a 26-pixel caption, 18-pixel buttons, 4-pixel borders and 7-pixel corners; it
// is the only look with a main column picture.
const SkinLook kTavio = {
    "Tavio",
    "Tavio 蓝",
    26,
    18,
    4,
    24,
    44,
    64,
    4,
    7,
    QColor(88, 146, 214),
    QColor(34, 86, 160),
    QColor(170, 182, 198),
    QColor(130, 144, 164),
    QColor(20, 48, 96),
    QColor(70, 120, 190),
    QColor(200, 70, 60),
    QColor(255, 255, 255),
    { { "BackColor", "236,241,248" }, { "TextColor", "20,40,70" }, { "TexthotColor", "0,90,200" },
        { "WindowTextColor", "0,0,0" }, { "BorderColor", "120,150,190" }, { "CapTextColor", "255,255,255" },
        { "InfoColor", "222,232,246" }, { "InfoTextColor", "30,50,90" }, { "MenuColor", "245,248,252" },
        { "MenutextColor", "20,40,70" }, { "hintColor", "255,255,225" }, { "hintTextColor", "0,0,0" },
        { "MainColumnColor", "225,235,248" }, { "MainColumnTextColor", "20,40,70" },
        { "MainColumnTextHotColor", "0,90,200" } },
    true,
};

// A green look that is smaller throughout: a 24-pixel caption, 16-pixel buttons, 3-pixel borders
// and 5-pixel corners, with no main column.
const SkinLook kJade = {
    "Jade",
    "翡翠",
    24,
    16,
    4,
    22,
    40,
    58,
    3,
    5,
    QColor(96, 170, 130),
    QColor(36, 110, 76),
    QColor(176, 192, 182),
    QColor(136, 156, 144),
    QColor(18, 64, 40),
    QColor(60, 140, 100),
    QColor(190, 80, 60),
    QColor(255, 255, 255),
    { { "BackColor", "236,245,238" }, { "TextColor", "24,56,36" }, { "TexthotColor", "0,120,60" },
        { "WindowTextColor", "0,0,0" }, { "BorderColor", "110,160,130" }, { "CapTextColor", "255,255,255" },
        { "InfoColor", "220,238,226" }, { "InfoTextColor", "24,56,36" }, { "MenuColor", "246,251,247" },
        { "MenutextColor", "24,56,36" }, { "hintColor", "250,255,240" }, { "hintTextColor", "0,0,0" },
        { "MainColumnColor", "226,242,232" }, { "MainColumnTextColor", "24,56,36" },
        { "MainColumnTextHotColor", "0,120,60" } },
    false,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skinpainter <skin folder>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    // A failed skin is reported and the loop goes on to the next one; the exit code is 1 if any
    // skin failed.
    for (const SkinLook* look : { &kTavio, &kJade }) {
        if (!PaintSkin(root, *look)) {
            std::fprintf(stderr, "skinpainter: could not write the skin %s into %s\n", look->name, argv[1]);
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

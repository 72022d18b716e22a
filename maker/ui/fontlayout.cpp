/*
 * Turns the layout presets, the page size and the margins into numbers. It scales three width
 * bases by three size factors, scales a two-page preview from the page width, and copies between
 * the settings and the dialog's values with each number clamped into its control's range.
 */
#include "fontlayout.h"

#include "rounding.h"

#include <algorithm>

namespace {

struct WidthClassBase
{
    int px, py, gutter, width, height;
};

// Per width class: outer margin, top and bottom margin, gutter, page width and page height.
constexpr WidthClassBase kWidthClasses[3] = {
    { 27, 48, 54, 414, 650 },
    { 30, 48, 60, 460, 650 },
    { 33, 48, 67, 511, 650 },
};

// Held as single-precision numbers: 650 x 0.85f is 552.50002 and rounds to 553, where the exact
// 552.5 would round to 552.
constexpr float kSizeFactors[3] = { 0.85f, 1.0f, 1.1764706f };

int Scaled(int base, float factor)
{
    // The float factor is widened before multiplying, so its single-precision value is what gets
    // rounded: 33 x 1.1764706 is 38.82, which gives 39.
    return RoundHalfEven(double(base) * double(factor));
}

} // namespace

LayoutPreset LayoutPresetValues(int widthClass, int sizeClass)
{
    const WidthClassBase& base = kWidthClasses[std::clamp(widthClass, 0, 2)];
    const float factor = kSizeFactors[std::clamp(sizeClass, 0, 2)];
    LayoutPreset preset;
    preset.px = Scaled(base.px, factor);
    preset.py = Scaled(base.py, factor);
    preset.gutter = Scaled(base.gutter, factor);
    preset.width = Scaled(base.width, factor);
    preset.height = Scaled(base.height, factor);
    preset.lineSpacing = 10;
    return preset;
}

bool PresetClassesOfTag(int tag, int& widthClass, int& sizeClass)
{
    if (tag < 1 || tag > 9)
        return false;
    // Tags run in rows of three: the width comes from (tag - 1) / 3, and the size from (tag + 5) %
    // 3, which equals (tag - 1) % 3. Tag 5 gives standard width, medium size.
    widthClass = (tag - 1) / 3;
    sizeClass = (tag + 5) % 3;
    return true;
}

PagePreviewGeometry ComputePagePreview(int pageWidth, int pageHeight, int px, int py, int gutter)
{
    PagePreviewGeometry g;
    if (pageWidth <= 0 || pageHeight <= 0)
        return g;
    // a is pageWidth x 4/23 in single precision, and the client is two such pages wide. A 460 x
    // 650 page with margins 30 and 48 and a gutter of 60 gives a = 80 and a client of 160 x 113,
    // scaled by 160/920 to margins 5 and 8 and a gutter of 10. Each area is then 80 - 5 - 5 = 70
    // wide and 113 - 16 = 97 high, the left one at x 5 and the right one at 160 - 5 - 70 = 85.
    const float a = float(double(pageWidth) * 0.17391304347826086956);
    g.clientWidth = RoundHalfEven(2.0 * double(a));
    g.clientHeight = RoundHalfEven(double(a) * pageHeight / pageWidth);
    const float b = float(double(g.clientWidth) / 920.0);
    const int mx = RoundHalfEven(double(b) * px);
    const int my = RoundHalfEven(double(b) * py);
    const int g2 = RoundHalfEven(double(b) * gutter);
    // Clamped at zero, so large margins give an empty area instead of a negative size.
    const int w = std::max(0, RoundHalfEven(g.clientWidth / 2.0) - RoundHalfEven(g2 / 2.0) - mx);
    const int h = std::max(0, g.clientHeight - 2 * my);
    g.left = QRect(mx, my, w, h);
    g.right = QRect(g.clientWidth - mx - w, my, w, h);
    return g;
}

FontLayoutValues FontLayoutFromSettings(const TTavioSet& s)
{
    FontLayoutValues v;
    v.fontName = s.MakerFontname;
    v.fontSize = std::clamp(int(s.Makerfontsize), kFontSizeMin, kFontSizeMax);
    // Only the low 24 bits of the colour are kept.
    v.fontColor = s.Makerfontcolor & 0xFFFFFF;
    v.bold = s.Makerfontbold;
    v.antialias = s.MakerfontAntialias;
    v.lineSpacing = std::clamp(int(s.MakerLineju), kLineSpacingMin, kLineSpacingMax);
    v.py = std::clamp(int(s.MakerPy), kMarginMin, kMarginMax);
    v.px = std::clamp(int(s.MakerPx), kMarginMin, kMarginMax);
    v.gutter = std::clamp(int(s.MakerPr), kGutterMin, kGutterMax);
    v.pageWidth = std::clamp(int(s.MakerPW), kPageWidthMin, kPageWidthMax);
    v.pageHeight = std::clamp(int(s.MakerPH), kPageHeightMin, kPageHeightMax);
    v.vertical = s.MakerVertAlign;
    v.rightToLeft = s.MakerRightTurn;
    return v;
}

void StoreLayoutSettings(const FontLayoutValues& v, TTavioSet& s)
{
    s.MakerFontname = v.fontName.left(255);
    s.Makerfontsize = std::clamp(v.fontSize, kFontSizeMin, kFontSizeMax);
    s.Makerfontbold = v.bold;
    // The clamped values are at most 100, so they fit the byte-sized fields.
    s.MakerPr = quint8(std::clamp(v.gutter, kGutterMin, kGutterMax));
    s.MakerPx = quint8(std::clamp(v.px, kMarginMin, kMarginMax));
    s.MakerPy = quint8(std::clamp(v.py, kMarginMin, kMarginMax));
    s.MakerLineju = quint8(std::clamp(v.lineSpacing, kLineSpacingMin, kLineSpacingMax));
    s.MakerPW = std::clamp(v.pageWidth, kPageWidthMin, kPageWidthMax);
    s.MakerPH = std::clamp(v.pageHeight, kPageHeightMin, kPageHeightMax);
    s.MakerVertAlign = v.vertical;
    s.MakerRightTurn = v.rightToLeft;
}

void StoreFontColorSettings(const FontLayoutValues& v, TTavioSet& s)
{
    s.Makerfontcolor = v.fontColor & 0xFFFFFF;
    s.MakerfontAntialias = v.antialias;
}

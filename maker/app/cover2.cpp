/*
 * Keeps the inner-cover design in an INI file and draws the inside covers from it.
 * LoadCover2Settings resets to defaults, then reads each key through clamps and colour masks, so
 * values that reach RenderInnerCover from the file are in range; SaveCover2Settings writes the
 * same keys back. RenderInnerCover fills the page, shades the fold, paints the flap and the
 * picture strip, and derives the back page by mirroring. It then adds edge shading, mirrors both
 * pages for right-turn books, and only after that draws the title and content, so text is never
 * mirrored.
 */
#include "cover2.h"

#include "colors.h"
#include "graphics.h"
#include "inifile.h"
#include "pathgradient.h"
#include "rounding.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Section names shared by reading and writing, so both use the same three sections.
const AnsiString kMemo = A("memo");
const AnsiString kTitle = A("title");
const AnsiString kContent = A("content");

// Largest rectangle value a file may set; keeps layout arithmetic far from overflow.
constexpr qint32 kMaxCoordinate = kCoverMaxCoordinate;

// Keeps a coordinate within plus or minus kMaxCoordinate; a file value beyond either end becomes
// that end.
qint32 Clamped(qint32 value)
{
    return std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
}

// Each key falls back to the block's current value, so a missing key keeps the constructor's
// default. Font sizes over 255 become 255, and effect, alignment and direction are clamped to
// their ranges. Colours keep only their low 24 bits (0x12345678 becomes 0x345678). Negative widths
// or heights become 0.
void ReadBlock(const IniFile& ini, const AnsiString& section, TCoverTextBlock& block)
{
    block.FontName = ini.readString(section, A("fontName"), block.FontName).left(100);
    block.FontSize = quint8(std::clamp(ini.readInteger(section, A("fontsize"), block.FontSize), 0, 255));
    block.FontColor = ini.readInteger(section, A("fontcolor"), block.FontColor) & 0xFFFFFF;
    block.FontEffect = quint8(std::clamp(ini.readInteger(section, A("fontEffect"), block.FontEffect), 0, 4));
    block.EffectColor = ini.readInteger(section, A("Effectcolor"), block.EffectColor) & 0xFFFFFF;
    block.FontBold = ini.readBool(section, A("fontbold"), block.FontBold);
    block.Alignment = quint8(std::clamp(ini.readInteger(section, A("Alignment"), block.Alignment), 0, 2));
    block.Direction = quint8(std::clamp(ini.readInteger(section, A("Direction"), block.Direction), 0, 1));
    block.Left = Clamped(ini.readInteger(section, A("Left"), block.Left));
    block.Top = Clamped(ini.readInteger(section, A("Top"), block.Top));
    block.Width = std::max(0, Clamped(ini.readInteger(section, A("width"), block.Width)));
    block.Height = std::max(0, Clamped(ini.readInteger(section, A("height"), block.Height)));
}

// Writes exactly the keys ReadBlock reads, with the same spelling, so a saved block loads back
// unchanged.
void WriteBlock(IniFile& ini, const AnsiString& section, const TCoverTextBlock& block)
{
    ini.writeString(section, A("fontName"), block.FontName);
    ini.writeInteger(section, A("fontsize"), block.FontSize);
    ini.writeInteger(section, A("fontcolor"), block.FontColor);
    ini.writeInteger(section, A("fontEffect"), block.FontEffect);
    ini.writeInteger(section, A("Effectcolor"), block.EffectColor);
    ini.writeBool(section, A("fontbold"), block.FontBold);
    ini.writeInteger(section, A("Alignment"), block.Alignment);
    ini.writeInteger(section, A("Direction"), block.Direction);
    ini.writeInteger(section, A("Left"), block.Left);
    ini.writeInteger(section, A("Top"), block.Top);
    ini.writeInteger(section, A("width"), block.Width);
    ini.writeInteger(section, A("height"), block.Height);
}

// A gradient along x from transparent at x0 to opaque colour at x1, with blend factors at
// positions as three stops.
QLinearGradient EdgeGradient(qreal x0, qreal x1, QColor colour, qreal middlePosition, qreal middleFactor)
{
    QLinearGradient gradient(QPointF(x0, 0), QPointF(x1, 0));
    QColor clear = colour;
    clear.setAlpha(0);
    QColor middle = colour;
    middle.setAlphaF(float(middleFactor));
    // With middlePosition 0.9 and middleFactor 0.2, the colour stays at 20 % alpha or less over
    // nine tenths of the span and rises to full strength only near x1.
    gradient.setColorAt(0, clear);
    gradient.setColorAt(middlePosition, middle);
    gradient.setColorAt(1, colour);
    return gradient;
}

// Effect numbers follow TCover2Settings::PicEffect; 0 and any value outside 1 to 3 leave the
// picture untouched.
void ApplyPictureEffect(QImage& picture, int effect)
{
    switch (effect) {
    case 1:
        GrayscaleGpBitmap(picture);
        break;
    case 2:
        ThresholdGpBitmap(picture, 64);
        break;
    case 3:
        InvertGpBitmap(picture);
        break;
    default:
        break;
    }
}

// The title with the inner cover's own effect offsets (the shadow lies 4 pixels off, twice the
// front cover's).
// Returns the rectangle the text covers, for the designer's frame when the block is unbounded.
QRect DrawTitle(QPainter& painter, const QString& text, const TCoverTextBlock& block, QSize size)
{
    // An empty title, or text that yields an empty path, draws nothing and returns a null
    // rectangle.
    if (text.isEmpty())
        return QRect();
    const bool outline = block.FontEffect == ceOutline;
    const QFont font = CoverBlockFont(block, outline);
    const QPainterPath path = CoverTextPath(text, block, font, size);
    if (path.isEmpty())
        return QRect();
    // Outline draws an optional fill in the effect colour (an effect colour of 0 skips it), then a
    // 3-pixel round-joined stroke in the font colour; no offset copy is drawn.
    if (outline) {
        if (block.EffectColor != 0)
            painter.fillPath(path, ToQColor(block.EffectColor));
        QPen pen(ToQColor(block.FontColor), 3);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
        return path.boundingRect().toAlignedRect();
    }
    // Shadow and the two emboss effects paint an offset copy of the path under the text, in the
    // effect colour. Any other effect leaves shift null, so only the text itself is painted.
    QPointF shift;
    if (block.FontEffect == ceShadow)
        shift = QPointF(4, 4);
    else if (block.FontEffect == ceEmbossOne)
        shift = QPointF(-1, -1);
    else if (block.FontEffect == ceEmbossTwo)
        shift = QPointF(1, 1);
    if (!shift.isNull())
        painter.fillPath(path.translated(shift), ToQColor(block.EffectColor));
    painter.fillPath(path, ToQColor(block.FontColor));
    return path.boundingRect().toAlignedRect();
}

// The block's layout rectangle, or where its text went when the block sets no size.
QRect FrameRect(const TCoverTextBlock& block, const QRect& drawn)
{
    // A block uses its own rectangle only when both sizes are positive. Otherwise the drawn bounds
    // grow by 3 pixels on each side: (10, 20, 100×30) becomes (7, 17, 106×36).
    if (block.Width > 0 && block.Height > 0)
        return block.Rect();
    return drawn.adjusted(-3, -3, 3, 3);
}

void DrawFrame(QPainter& painter, const QRect& rect)
{
    // A 3-pixel red outline with no fill, so the text under it stays visible.
    painter.setPen(QPen(Qt::red, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

} // namespace

// Sets font names and sizes for both blocks and a rectangle for the content block; every other
// field keeps its member default.
TCover2Settings::TCover2Settings()
{
    Title.FontName = A("宋体");
    Title.FontSize = 30;
    Content.FontName = A("宋体");
    Content.FontSize = 18;
    Content.Left = 10;
    Content.Top = 150;
    Content.Width = 170;
    Content.Height = 400;
}

QString Cover2SettingsPath()
{
    return GetAppFolder() + QStringLiteral("Cover2/TaviomakeCover2.ini");
}

bool LoadCover2Settings(TCover2Settings& settings, const QString& path)
{
    // Reset first, so a failed load leaves the defaults rather than earlier values in settings.
    settings = TCover2Settings();
    IniFile ini;
    if (!ini.load(path, 1024 * 1024))
        return false;
    // The clamp ranges match the designer's radio groups: WidthStyle 0 to 2, CutStyle 0 to 3,
    // PicEffect 0 to 3.
    settings.WidthStyle = std::clamp(ini.readInteger(kMemo, A("WidthStyle"), settings.WidthStyle), 0, 2);
    settings.CutStyle = std::clamp(ini.readInteger(kMemo, A("cutstyle"), settings.CutStyle), 0, 3);
    settings.AutoWrap = ini.readBool(kMemo, A("AutoWrap"), settings.AutoWrap);
    settings.PicEffect = std::clamp(ini.readInteger(kMemo, A("picEffect"), settings.PicEffect), 0, 3);
    settings.PageColor = ini.readInteger(kMemo, A("Pagecolor"), settings.PageColor) & 0xFFFFFF;
    settings.PageBkColor = ini.readInteger(kMemo, A("Pagebkcolor"), settings.PageBkColor) & 0xFFFFFF;
    ReadBlock(ini, kTitle, settings.Title);
    ReadBlock(ini, kContent, settings.Content);
    return true;
}

bool SaveCover2Settings(const TCover2Settings& settings, const QString& path)
{
    IniFile ini;
    ini.writeInteger(kMemo, A("WidthStyle"), settings.WidthStyle);
    ini.writeInteger(kMemo, A("cutstyle"), settings.CutStyle);
    ini.writeInteger(kMemo, A("picEffect"), settings.PicEffect);
    ini.writeInteger(kMemo, A("Pagecolor"), settings.PageColor);
    ini.writeInteger(kMemo, A("Pagebkcolor"), settings.PageBkColor);
    ini.writeBool(kMemo, A("AutoWrap"), settings.AutoWrap);
    WriteBlock(ini, kTitle, settings.Title);
    WriteBlock(ini, kContent, settings.Content);
    return ini.save(path);
}

// For a page width of 600: style 0 gives round(229.2) = 229, style 2 gives 480, and style 1 (or
// any other value) gives round(370.8) = 371.
int Cover2FlapWidth(int widthStyle, int pageWidth)
{
    switch (widthStyle) {
    case 0:
        return RoundHalfEven(0.382 * pageWidth);
    case 2:
        return RoundHalfEven(4.0 * pageWidth / 5.0);
    default:
        return RoundHalfEven(0.618 * pageWidth);
    }
}

// Cut styles 1 and 2 give fixed widths whatever the flap width is; 0 and any value outside 1 to 3
// fill the whole flap. RenderInnerCover also caps the result at the page width.
int Cover2StripWidth(int cutStyle, int flapWidth)
{
    switch (cutStyle) {
    case 1:
        return 60;
    case 2:
        return 30;
    case 3:
        return 0;
    default:
        return flapWidth;
    }
}

Cover2Rendered RenderInnerCover(const AnsiString& title, const AnsiString& content, Cover2Frame frame,
    QImage* backPage, QImage& page, const TCover2Settings& settings, const QImage& picture, bool rightTurn)
{
    Cover2Rendered rendered;
    // A null page returns empty rectangles and leaves backPage untouched.
    if (page.isNull())
        return rendered;
    page = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(3780); // 96 dpi: point sizes mean the same on every picture
    page.setDotsPerMeterY(3780);
    // F is the flap width and S the strip width, never wider than the page. For W = 600 with the
    // middle style: cut 0 gives F = S = 371, and cut 1 gives S = 60.
    const int W = page.width();
    const int H = page.height();
    const int F = Cover2FlapWidth(settings.WidthStyle, W);
    const int S = std::min(Cover2StripWidth(settings.CutStyle, F), W);

    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(QRect(0, -5, W, H + 5), ToQColor(settings.PageBkColor));

        // A rounded shape from 300 px left of the flap edge to 10 px past it, filled from opaque
        // black at its centre to clear at its border. The flap fill that follows covers everything
        // left of F, so only the shading past the flap edge stays visible.
        QPainterPath fold;
        MakeRoundRectPath(fold, QPoint(F - 300, -10), false, 30, QPoint(F + 10, H + 15));
        TPathGradient shadow;
        shadow.centre = PathGradientDefaultCentre(fold);
        shadow.centreColor = QColor(0, 0, 0, 255);
        shadow.surroundColor = QColor(0, 0, 0, 0);
        shadow.focusScaleX = 0.8;
        shadow.focusScaleY = 0.96;
        FillPathGradient(painter, fold, shadow);

        painter.fillRect(QRect(0, -5, F, H + 5), ToQColor(settings.PageColor));

        // The picture is first stretched to the full page. With AutoWrap, the strip takes the
        // stretched picture's rightmost S columns at that scale; without it, the whole stretched
        // picture is squeezed into the S-wide strip.
        if (S > 0 && !picture.isNull()) {
            QImage strip = picture.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32);
            ApplyPictureEffect(strip, settings.PicEffect);
            const QRect target(0, 0, S, H);
            if (settings.AutoWrap)
                painter.drawImage(target, strip, QRect(W - S, 0, S, H));
            else
                painter.drawImage(target, strip);
        }
    }

    // The back page copies the front before spine shading and texts are added, mirrored so its
    // spine edge is on the right. Two gradients there, 11 and 59 px wide, darken it, or lighten it
    // for right-turn books.
    const QColor backShade = rightTurn ? QColor(Qt::white) : QColor(Qt::black);
    if (backPage) {
        *backPage = page.mirrored(true, false);
        QPainter painter(backPage);
        painter.fillRect(QRect(W - 11, 0, 11, H), EdgeGradient(W - 12, W, backShade, 0.9, 0.2));
        painter.fillRect(QRect(W - 59, 0, 59, H), EdgeGradient(W - 60, W, backShade, 0.8, 0.3));
    }

    // The front's spine shading sits at its left edge, in the opposite shade from the back page's.
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor spineShade = rightTurn ? QColor(Qt::black) : QColor(Qt::white);
    painter.fillRect(QRect(-1, 0, 12, H), EdgeGradient(12, -1, spineShade, 0.9, 0.2));
    painter.fillRect(QRect(-1, 0, 60, H), EdgeGradient(60, -1, spineShade, 0.8, 0.3));

    painter.end();

    // A right-turn book has its spine on the right: the page and its flap are mirrored, but the
    // texts are drawn afterwards so that they still read from left to right.
    if (rightTurn) {
        page = page.mirrored(true, false);
        if (backPage)
            *backPage = backPage->mirrored(true, false);
    }

    // Painting resumes on the final, possibly mirrored page, so the texts and frames land in their
    // final places.
    painter.begin(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    rendered.titleRect
        = FrameRect(settings.Title, DrawTitle(painter, FromAnsi(title), settings.Title, page.size()));
    if (frame == Cover2Frame::Title)
        DrawFrame(painter, rendered.titleRect);
    // The content block is drawn without its stored effect, and its frame is the block rectangle
    // whatever the block's size.
    if (!content.isEmpty()) {
        TCoverTextBlock block = settings.Content;
        block.FontEffect = ceNone;
        DrawCoverBlockText(painter, FromAnsi(content), block, false, page.size());
        rendered.contentRect = block.Rect();
        if (frame == Cover2Frame::Content)
            DrawFrame(painter, rendered.contentRect);
    }
    painter.end();
    return rendered;
}

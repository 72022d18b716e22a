#include "pagemetrics.h"

#include "fonts.h"
#include "gbkscan.h"
#include "rounding.h"
#include "settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char* const kLatinReference = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The font of one calculation and the measurements it makes, each 0.75 x the box in pixels,
// held as 32-bit floats.
class ReferenceGlyph
{
public:
    ReferenceGlyph(const TextMeasurer& measurer, const AnsiString& fontName, int size, bool bold)
        : m_measurer(measurer)
        , m_family(PageMetricsFontFamily(fontName))
        , m_size(size)
        , m_bold(bold)
        , m_chinese(measurer.IsChineseFont(m_family))
    {
    }

    bool chinese() const { return m_chinese; }

    float width(const QString& text) const { return float(box(text).width()) * 0.75f; }
    float height(const QString& text) const { return float(box(text).height()) * 0.75f; }

    // Height in pixels, unscaled, of the box of "真" for a Chinese font or "W" for a Latin one:
    // what one drawn line takes on the page.
    qreal referenceLineBox() const
    {
        return box(m_chinese ? QString::fromUtf8("真") : QStringLiteral("W")).height();
    }
    // The same height scaled by 0.75, as the grid is reckoned.
    float referenceHeight() const { return float(referenceLineBox()) * 0.75f; }
    // One Chinese character's width, or the mean width of the 52 Latin letters.
    float referenceWidth() const
    {
        return m_chinese ? width(QString::fromUtf8("真"))
                         : width(QString::fromLatin1(kLatinReference)) / 52.0f;
    }

private:
    QSizeF box(const QString& text) const { return m_measurer.MeasureString(text, m_family, m_size, m_bold); }

    const TextMeasurer& m_measurer;
    QString m_family;
    int m_size;
    bool m_bold;
    bool m_chinese;
};

// (avail + step) div step, with a step that cannot divide by zero and a count that never
// goes negative when the margins are larger than the page. Page sizes come from settings and
// books: the sum is taken in 64 bits, so a page of INT_MAX pixels cannot overflow it.
int LinesThatFit(qint64 avail, int step)
{
    if (step <= 0)
        return 0;
    return int(std::clamp<qint64>((avail + step) / step, 0, std::numeric_limits<int>::max()));
}

// The text width of a page: its width less the outer margin and half the gutter, in 64 bits.
qint64 TextWidth(const TPageFormatReco& pf)
{
    return qint64(pf.PageWidth) - pf.RightMargin / 2 - pf.LeftMargin;
}

// Lines of boxHeight pixels, one every step pixels, whose boxes all lie within avail pixels:
// the last line needs its whole box, not only its top, inside the text area.
int LinesWhoseBoxesFit(double avail, qreal boxHeight, int step)
{
    if (step <= 0 || !(avail >= boxHeight))
        return 0;
    return TruncSaturated(std::floor((avail - std::max<qreal>(boxHeight, 0)) / step) + 1);
}

int BytesThatFit(float avail, float unitWidth)
{
    if (!(unitWidth > 0))
        return 0;
    return std::max(0, TruncSaturated(double(avail / unitWidth)));
}

quint8 ToByte(qint32 value)
{
    return quint8(std::clamp<qint32>(value, 0, 255));
}

} // namespace

QString PageMetricsFontFamily(const AnsiString& fontName)
{
    AnsiString name = fontName;
    if (FromAnsi(name).contains(QString::fromUtf8("微软雅黑")))
        name = GetExistingFontName(A("宋体"));
    return FromAnsi(GetExistingFontName(name));
}

bool GetMakerPageFormat(TPageFormatReco& pf, const TTavioSet& settings)
{
    pf.FontName = AnsiCut(settings.MakerFontname, 255);
    pf.FontSize = ToByte(settings.Makerfontsize);
    pf.FontBold = settings.Makerfontbold ? 1 : 0;
    pf.PageWidth = settings.MakerPW;
    pf.PageHeight = settings.MakerPH;
    pf.LeftMargin = settings.MakerPx;
    pf.TopMargin = settings.MakerPy;
    pf.RightMargin = settings.MakerPr;
    pf.LineSpacing = settings.MakerLineju;
    pf.Vertical = settings.MakerVertAlign ? 1 : 0;
    return pf.Vertical != 0;
}

bool GetMakerPageFormat(TPageFormatReco& pf)
{
    return GetMakerPageFormat(pf, TavioSet);
}

TLineMetrics CalcLinesPerPage(const TextMeasurer& measurer, const TPageFormatReco& pf)
{
    const ReferenceGlyph glyph(measurer, pf.FontName, pf.FontSize, pf.FontBold != 0);
    TLineMetrics result;
    if (pf.Vertical == 0) {
        const qreal lineBox = glyph.referenceLineBox(); // measured once: h is its scaled height
        const float h = float(lineBox) * 0.75f;
        result.lineStep = RoundHalfEven(double(float(pf.LineSpacing) + h));
        // Lines run from the top margin down to the bottom one, which is as deep as the top
        // margin (the vertical margin is both) but never shallower than the page number's band.
        // Counting every line whose top lies above the page's bottom edge instead would let the
        // last line run off the page and over the page number.
        const int bottomMargin = std::max<int>(pf.TopMargin, kPageNumberBand);
        result.lines = LinesWhoseBoxesFit(
            double(pf.PageHeight) - pf.TopMargin - bottomMargin, lineBox, result.lineStep);
        result.glyph = RoundHalfEven(double(h));
    } else {
        const float w = glyph.referenceWidth();
        result.lineStep = RoundHalfEven(double(w * 3.0f / 2.0f + float(pf.LineSpacing)));
        result.lines = LinesThatFit(TextWidth(pf), result.lineStep);
        result.glyph = RoundHalfEven(double(w));
    }
    return result;
}

TLineMetrics CalcLinesPerPage(const TPageFormatReco& pf)
{
    return CalcLinesPerPage(DefaultTextMeasurer(), pf);
}

TCharMetrics CalcCharsPerLine(const TextMeasurer& measurer, const TPageFormatReco& pf)
{
    const ReferenceGlyph glyph(measurer, pf.FontName, pf.FontSize, pf.FontBold != 0);
    TCharMetrics result;
    if (pf.Vertical == 0) {
        result.unitWidth
            = glyph.chinese() ? glyph.width(QString::fromUtf8("真")) / 2.0f : glyph.referenceWidth();
        result.count = BytesThatFit(float(TextWidth(pf)), result.unitWidth);
    } else {
        const qint64 avail = qint64(pf.PageHeight) - 2 * pf.TopMargin;
        result.unitWidth = glyph.chinese() ? glyph.height(QString::fromUtf8("真")) / 2.0f
                                           : glyph.height(QStringLiteral("W"));
        // Two bytes fewer than fit, in vertical text only.
        result.count = std::max(0, BytesThatFit(float(avail), result.unitWidth) - 2);
    }
    return result;
}

TCharMetrics CalcCharsPerLine(const TPageFormatReco& pf)
{
    return CalcCharsPerLine(DefaultTextMeasurer(), pf);
}

TLineMetrics CalcFontLineMetrics(
    const TextMeasurer& measurer, const AnsiString& fontName, int size, bool bold)
{
    TLineMetrics result;
    if (size == 14) {
        result.lines = 20;
        result.lineStep = 28;
        return result;
    }
    const ReferenceGlyph glyph(measurer, fontName, size, bold);
    const float h = glyph.referenceHeight();
    const float step = size <= 14 ? h + h * 11.0f / 18.0f : h + h * 8.0f / 18.0f;
    result.lines = step > 0 ? std::max(0, RoundHalfEven(double(554.0f / step))) : 0;
    result.lineStep = RoundHalfEven(double(step));
    result.glyph = RoundHalfEven(double(h));
    return result;
}

TLineMetrics CalcFontLineMetrics(const AnsiString& fontName, int size, bool bold)
{
    return CalcFontLineMetrics(DefaultTextMeasurer(), fontName, size, bold);
}

/*
 * Measures text boxes from font tables read directly. LoadFace reads each family's units per em,
 * line spacing and advance table once into a FaceMetrics, and FaceCache keeps these behind a
 * mutex, keyed by family and weight. MeasureString sums per-code-point advances, taking them from
 * the requested face, then from the default Chinese face, then falling back to half an em. A
 * process-wide atomic pointer lets ScopedDefaultTextMeasurer swap the measurer that
 * DefaultTextMeasurer returns and later restore the previous one.
 */
#include "textmeasurer.h"

#include "fonts.h"

#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <memory>

bool TextMeasurer::IsChineseFont(const QString& family) const
{
    // The :: qualifier reaches the free function rather than recursing into this member.
    return ::IsChineseFont(family);
}

namespace {

// One face's metrics in design units, read once from its 'hhea', 'hmtx' and 'OS/2' tables.
struct FaceMetrics
{
    // The font the tables come from; it is invalid when the family could not be loaded.
    QRawFont raw;
    qreal unitsPerEm = 0;
    int lineSpacing = 0; // ascender + descender + line gap
    // The number of 4-byte records in hmtx, clamped to those the table actually holds.
    int horizontalMetricCount = 0;
    QByteArray hmtx;

    // A face that fails this makes EmAdvance report every character as missing.
    bool valid() const { return raw.isValid() && unitsPerEm > 0 && horizontalMetricCount > 0; }

    // Design advance of a glyph; 0 for a glyph outside the table.
    int advance(quint32 glyph) const
    {
        if (horizontalMetricCount <= 0)
            return 0;
        // Glyphs past the last record share its advance: with 3 records, glyph 7 reads record 2,
        // at byte 8.
        const qsizetype index = std::min<qsizetype>(glyph, horizontalMetricCount - 1);
        const qsizetype at = index * 4;
        if (at + 2 > hmtx.size())
            return 0;
        // The advance is the first big-endian 16-bit half of the 4-byte record.
        return qFromBigEndian<quint16>(hmtx.constData() + at);
    }
};

std::shared_ptr<const FaceMetrics> LoadFace(const QString& family, bool bold)
{
    auto face = std::make_shared<FaceMetrics>();
    QFont font(family);
    font.setBold(bold);
    // The pixel size does not matter here, because only design units are read and they do not
    // scale with it.
    font.setPixelSize(100);
    // No merging with other families, so the raw font is this family alone.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    face->raw = QRawFont::fromFont(font);
    // An unloadable family still yields a face; valid() rejects it, and the cache keeps it anyway.
    if (!face->raw.isValid())
        return face;
    face->unitsPerEm = face->raw.unitsPerEm();
    const QByteArray hhea = face->raw.fontTable("hhea");
    // 36 bytes cover the last field read, at offset 34.
    if (hhea.size() >= 36) {
        const int ascender = qFromBigEndian<qint16>(hhea.constData() + 4);
        const int descender = qFromBigEndian<qint16>(hhea.constData() + 6);
        const int lineGap = qFromBigEndian<qint16>(hhea.constData() + 8);
        // The descender is negative, so subtracting it adds its size: ascender 880, descender -120
        // and gap 0 give 1000. A negative gap is ignored.
        face->lineSpacing = ascender - descender + std::max(lineGap, 0);
        face->horizontalMetricCount = qFromBigEndian<quint16>(hhea.constData() + 34);
    }
    const QByteArray os2 = face->raw.fontTable("OS/2");
    // OS/2 is consulted only when hhea gave no positive spacing.
    if (face->lineSpacing <= 0 && os2.size() >= 78)
        face->lineSpacing
            = qFromBigEndian<quint16>(os2.constData() + 74) + qFromBigEndian<quint16>(os2.constData() + 76);
    face->hmtx = face->raw.fontTable("hmtx");
    // Never more records than hmtx holds at 4 bytes each, so advance() stays inside the table.
    face->horizontalMetricCount = std::min<int>(face->horizontalMetricCount, int(face->hmtx.size() / 4));
    return face;
}

class FaceCache
{
public:
    std::shared_ptr<const FaceMetrics> face(const QString& family, bool bold)
    {
        // A control character after the family keeps bold and regular apart in one key.
        const QString key = family + (bold ? QStringLiteral("\x01") : QStringLiteral("\x02"));
        QMutexLocker lock(&m_mutex);
        auto found = m_faces.constFind(key);
        if (found != m_faces.constEnd())
            return *found;
        // Loading happens while the lock is held, so concurrent callers never load the same face
        // twice. Failed loads are cached as well.
        auto loaded = LoadFace(family, bold);
        m_faces.insert(key, loaded);
        return loaded;
    }

private:
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<const FaceMetrics>> m_faces;
};

FaceCache& Faces()
{
    // Built on first call and shared by every later measurement.
    static FaceCache cache;
    return cache;
}

// Advance in em units (design advance / units per em) of one code point, or -1 when missing.
qreal EmAdvance(const FaceMetrics& face, char32_t codePoint)
{
    if (!face.valid())
        return -1;
    const QString one = QString::fromUcs4(&codePoint, 1);
    const QList<quint32> glyphs = face.raw.glyphIndexesForString(one);
    // Glyph 0 is the font's missing-glyph symbol, so it counts as absent.
    if (glyphs.isEmpty() || glyphs.first() == 0)
        return -1;
    // For example, an advance of 500 at 1000 units per em gives 0.5.
    return face.advance(glyphs.first()) / face.unitsPerEm;
}

QStringList SplitLines(const QString& text)
{
    // CR LF counts as one break. A trailing break leaves an empty last line, so "a\n" gives two
    // lines and twice the line height.
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            current += c;
        }
    }
    lines << current;
    return lines;
}

// The measurer a ScopedDefaultTextMeasurer installed, or null for the built-in one.
std::atomic<const TextMeasurer*> g_default { nullptr };

} // namespace

QSizeF QtTextMeasurer::MeasureString(
    const QString& text, const QString& family, qreal pointSize, bool bold) const
{
    if (text.isEmpty() || !(pointSize > 0))
        return QSizeF(0, 0);
    // A family that does not resolve falls back to the default Chinese face for every character.
    const QString resolved = ResolveFontFamily(family);
    const QString fallbackFamily = ResolveFontFamily(DefaultChineseFontName());
    const auto face = Faces().face(resolved.isEmpty() ? fallbackFamily : resolved, bold);
    const auto fallback = Faces().face(fallbackFamily, bold);
    // The em in pixels at 96 dpi: 12 points give 16.
    const qreal em = pointSize * kMeasureDpi / 72.0;

    qreal widest = 0;
    const QStringList lines = SplitLines(text);
    for (QString line : lines) {
        // Only ASCII spaces are trimmed; a line of blanks only adds height but no width.
        while (!line.isEmpty() && line.back() == QLatin1Char(' '))
            line.chop(1);
        qreal width = 0;
        for (char32_t codePoint : line.toUcs4()) {
            qreal advance = EmAdvance(*face, codePoint);
            if (advance < 0)
                advance = EmAdvance(*fallback, codePoint);
            if (advance < 0)
                advance = 0.5; // nothing installed has it: a half-width box
            width += advance * em;
        }
        if (!line.isEmpty())
            width += em / 3.0;
        widest = std::max(widest, width);
    }
    const FaceMetrics& spacingFace = face->valid() ? *face : *fallback;
    // Line spacing in em, times the em in pixels. When neither face is valid, each line is one em.
    const qreal lineHeight = spacingFace.valid() ? spacingFace.lineSpacing / spacingFace.unitsPerEm * em : em;
    return QSizeF(widest, lineHeight * lines.size());
}

const TextMeasurer& DefaultTextMeasurer()
{
    static const QtTextMeasurer qtMeasurer;
    const TextMeasurer* installed = g_default.load();
    // An installed measurer takes precedence over the built-in one.
    return installed != nullptr ? *installed : qtMeasurer;
}

// Swaps in the new pointer and keeps the old one in a single atomic step. Nested guards that end
// in reverse order restore each default in turn.
ScopedDefaultTextMeasurer::ScopedDefaultTextMeasurer(const TextMeasurer& measurer)
    : m_previous(g_default.exchange(&measurer))
{
}

ScopedDefaultTextMeasurer::~ScopedDefaultTextMeasurer()
{
    g_default.store(m_previous);
}

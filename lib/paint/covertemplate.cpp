/*
 * Reads and writes the ".cov" INI settings of cover templates and paints their three text blocks
 * onto a template picture. LoadTemplateFile fills a TCoverReco through ReadBlock, which clamps
 * sizes and coordinates and turns out-of-range choices into 0. SaveTemplateFile loads the existing
 * file and writes the three block sections back through WriteBlock, so other sections survive.
 * Drawing runs DrawTextBlock → DrawCoverBlockText → CoverTextPath, which picks HorizontalPath or
 * VerticalPath, and every effect fills or strokes that one path. CoverBlockFont turns points into
 * pixels at 96 dpi, and DrawTextBlock pins the bitmap to 96 dpi before painting, so both agree on
 * that scale.
 */
#include "covertemplate.h"

#include "colors.h"
#include "filenames.h"
#include "fonts.h"
#include "gbkscan.h"
#include "graphics.h"
#include "inifile.h"
#include "rounding.h"
#include "verticaltext.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// 96 dpi in dots per metre, as QImage stores it.
constexpr int kDotsPerMetre96 = 3780;

// Indexed by the TCoverBlock values (cbTitle 0, cbWriter 1, cbMaker 2), so this order must match
// the enum.
const char* const kBlockSections[] = { "title", "writer", "maker" };

// Expects low <= high; for example Clamp(300, 1, 255) gives 255 and Clamp(-5, 1, 255) gives 1.
qint32 Clamp(qint32 value, qint32 low, qint32 high)
{
    return std::min(std::max(value, low), high);
}

// A missing key reads as 0, and any value outside 0..count-1 also becomes 0; for example Alignment
// 3 with count 3, or -1, reads as 0 (left).
quint8 ReadChoice(const IniFile& ini, const AnsiString& section, const char* key, int count)
{
    const qint32 value = ini.readInteger(section, AnsiString(key), 0);
    return value >= 0 && value < count ? quint8(value) : quint8(0);
}

// FontName and FontSize fall back to the block's current values when their keys are missing, while
// colours, bold, the choices and the rectangle fall back to 0 or false. With withEffect false,
// FontEffect and EffectColor keep whatever the block already held. Left and Top may be negative,
// while Width and Height stay in 0..kCoverMaxCoordinate, where 0 means no limit.
void ReadBlock(const IniFile& ini, const AnsiString& section, TCoverTextBlock& block, bool withEffect)
{
    // Cut to the 100 bytes the field holds.
    block.FontName = AnsiCut(ini.readString(section, "fontName", block.FontName), 100);
    // Sizes are a byte; a hand-edited file may hold anything, so keep it in 1..255 rather than
    // letting 300 wrap round to 44.
    block.FontSize = quint8(Clamp(ini.readInteger(section, "fontsize", block.FontSize), 1, 255));
    block.FontColor = ini.readInteger(section, "fontcolor", 0);
    block.FontBold = ini.readBool(section, "fontbold", false);
    if (withEffect) {
        block.FontEffect = ReadChoice(ini, section, "fontEffect", 5);
        block.EffectColor = ini.readInteger(section, "Effectcolor", 0);
    }
    block.Alignment = ReadChoice(ini, section, "Alignment", 3);
    block.Direction = ReadChoice(ini, section, "Direction", 2);
    block.Left = Clamp(ini.readInteger(section, "Left", 0), -kCoverMaxCoordinate, kCoverMaxCoordinate);
    block.Top = Clamp(ini.readInteger(section, "Top", 0), -kCoverMaxCoordinate, kCoverMaxCoordinate);
    block.Width = Clamp(ini.readInteger(section, "width", 0), 0, kCoverMaxCoordinate);
    block.Height = Clamp(ini.readInteger(section, "height", 0), 0, kCoverMaxCoordinate);
}

// Writes all twelve keys of a block, so a section is complete after saving. For the writer and
// maker blocks, fontEffect and Effectcolor are written as 0 whatever the record holds.
void WriteBlock(IniFile& ini, const AnsiString& section, const TCoverTextBlock& block, bool withEffect)
{
    ini.writeString(section, "fontName", block.FontName);
    ini.writeInteger(section, "fontsize", block.FontSize);
    ini.writeInteger(section, "fontcolor", block.FontColor);
    ini.writeInteger(section, "fontEffect", withEffect ? block.FontEffect : 0);
    ini.writeInteger(section, "Effectcolor", withEffect ? block.EffectColor : 0);
    ini.writeInteger(section, "fontbold", block.FontBold ? 1 : 0);
    ini.writeInteger(section, "Alignment", block.Alignment);
    ini.writeInteger(section, "Direction", block.Direction);
    ini.writeInteger(section, "Left", block.Left);
    ini.writeInteger(section, "Top", block.Top);
    ini.writeInteger(section, "width", block.Width);
    ini.writeInteger(section, "height", block.Height);
}

// Case-blind, so "PNG" and "Jpg" count as well.
bool IsTemplatePictureSuffix(const QString& suffix)
{
    const QString lower = suffix.toLower();
    return lower == u"gif" || lower == u"jpg" || lower == u"bmp" || lower == u"png";
}

// Line breaks as QTextLayout understands them.
QString WithLineSeparators(const QString& text)
{
    // "\r\n" must be replaced before the single characters, so that one CRLF becomes one separator
    // instead of two, which would make an empty line.
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    result.replace(QLatin1Char('\r'), QChar::LineSeparator);
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return result;
}

// Layout lines keep their trailing spaces and separators. Dropping them gives the text that is
// drawn; a line holding only spaces becomes empty and is skipped, though it still takes its
// height.
QString TrimmedLineEnd(QString line)
{
    while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator))
        line.chop(1);
    return line;
}

// Lays the text out from the origin in a QTextLayout, then adds each line's outline moved by
// Left/Top plus its alignment shift. Lines are only created while their top lies above the box
// height. A line that starts inside the box is kept whole even if it runs past the bottom, and the
// text after it is dropped.
QPainterPath HorizontalPath(
    const QString& text, const TCoverTextBlock& block, const QFont& font, QSize picture)
{
    QPainterPath path;
    const bool wrap = block.Width > 0;
    const qreal boxWidth = block.Width;
    // Without a height the text may run to the picture's bottom, and no further.
    const qreal boxHeight
        = block.Height > 0 ? qreal(block.Height) : qreal(std::max(0, picture.height() - block.Top));
    QTextLayout layout(WithLineSeparators(text), font);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    while (y < boxHeight) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Without wrapping, the width of 1e6 is so wide that only the text's own line breaks end a
        // line.
        line.setLineWidth(wrap ? boxWidth : 1.0e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QString lineText = TrimmedLineEnd(layout.text().mid(line.textStart(), line.textLength()));
        if (lineText.isEmpty())
            continue;
        const qreal natural = line.naturalTextWidth();
        // A box without width aligns on its left edge as on a point.
        const qreal room = wrap ? boxWidth - natural : -natural;
        qreal dx = 0;
        if (block.Alignment == 1)
            dx = room / 2;
        else if (block.Alignment == 2)
            dx = room;
        if (!wrap && block.Alignment == 0)
            dx = 0;
        // addText takes the baseline point, hence the line's top plus its ascent.
        path.addText(QPointF(block.Left + dx, block.Top + line.y() + line.ascent()), font, lineText);
    }
    return path;
}

// Takes glyph cells from LayoutVerticalText, shifts them along their columns for alignment, then
// turns each cell into an outline, upright or turned.
QPainterPath VerticalPath(const QString& text, const TCoverTextBlock& block, const QFont& font, QSize picture)
{
    QPainterPath path;
    const QFontMetricsF metrics(font);
    const qreal step = metrics.lineSpacing();
    // A font without line spacing gives no path, which also keeps the derived width from being 0.
    if (step <= 0)
        return path;
    qreal width = block.Width;
    if (width <= 0) {
        // No width: one column per line of the text, the first one at Left.
        const qsizetype lines = WithLineSeparators(text).count(QChar::LineSeparator) + 1;
        width = step * qreal(lines);
    }
    const qreal height
        = block.Height > 0 ? qreal(block.Height) : qreal(std::max(0, picture.height() - block.Top));
    const QRectF box(block.Left, block.Top, width, height);
    TVerticalTextLayout layout = LayoutVerticalText(text, font, box);
    if (layout.glyphs.empty())
        return path;

    // Alignment runs along the column: top, middle or bottom of the box.
    if (block.Alignment != 0) {
        // Finds the lowest cell bottom of each column, starting from the box top. Each glyph of
        // that column then moves down by the space left below it: half for 1 (middle), all of it
        // for any other non-zero value. For example, with the box bottom at 300 and a column
        // ending at 240, middle moves it 30 and bottom moves it 60.
        std::vector<qreal> columnBottom(std::size_t(layout.columns + 1), box.top());
        for (const TVerticalGlyph& glyph : layout.glyphs)
            columnBottom[std::size_t(glyph.column)]
                = std::max(columnBottom[std::size_t(glyph.column)], glyph.cell.bottom());
        for (TVerticalGlyph& glyph : layout.glyphs) {
            const qreal room = box.bottom() - columnBottom[std::size_t(glyph.column)];
            glyph.cell.translate(0, block.Alignment == 1 ? room / 2 : room);
        }
    }

    // Each glyph is centred in its cell by its ascent-plus-descent height; the baseline sits at
    // the centre minus half that height plus the ascent.
    const qreal textHeight = metrics.ascent() + metrics.descent();
    for (const TVerticalGlyph& glyph : layout.glyphs) {
        const qreal advance = metrics.horizontalAdvance(glyph.text);
        QPainterPath one;
        if (glyph.upright) {
            const QPointF centre = glyph.cell.center();
            one.addText(QPointF(centre.x() - advance / 2, centre.y() - textHeight / 2 + metrics.ascent()),
                font, glyph.text);
        } else {
            // Turned clockwise about the cell's centre: the baseline runs down the column.
            one.addText(QPointF(-advance / 2, -textHeight / 2 + metrics.ascent()), font, glyph.text);
            QTransform turn;
            turn.translate(glyph.cell.center().x(), glyph.cell.center().y());
            turn.rotate(90);
            one = turn.map(one);
        }
        path.addPath(one);
    }
    return path;
}

} // namespace

// Looks for the picture's base name with ".cov" in the picture's folder. If no file of that exact
// name exists, a case-blind name filter may find one like "Sky.COV". When nothing is found, the
// exact name is returned so that a save creates it.
QString CoverSettingsPath(const QString& picturePath)
{
    const QString wanted = QFileInfo(RemovePathExt(picturePath)).fileName() + QStringLiteral(".cov");
    const QDir folder = QFileInfo(picturePath).dir();
    if (!folder.exists(wanted)) {
        // Templates copied from elsewhere may spell the extension in capitals.
        const QStringList found = folder.entryList(QStringList() << wanted, QDir::Files);
        if (!found.isEmpty())
            return folder.filePath(found.first());
    }
    return folder.filePath(wanted);
}

QString CoverTemplateName(const QString& picturePath)
{
    return ExtractFileTitle(picturePath);
}

QString CoverOutputPath()
{
    return GetAppFolder() + QStringLiteral("temp/Taviocover.jpg");
}

// The first pass collects the lower-cased names of all ".cov" files, hidden ones included. The
// second pass keeps each picture whose lower-cased base name plus ".cov" is among them. The sort
// compares template names case-blind and breaks ties by full path, so "Sky.png" comes before
// "sky.jpg" because 'S' sorts before 's'.
QStringList ListCoverTemplates(const QString& folder)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList covers;
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().compare(u"cov", Qt::CaseInsensitive) == 0)
            covers << entry.fileName().toLower();
    }
    QStringList pictures;
    for (const QFileInfo& entry : entries) {
        if (!IsTemplatePictureSuffix(entry.suffix()))
            continue;
        const QString cov
            = QFileInfo(RemovePathExt(entry.fileName())).fileName().toLower() + QStringLiteral(".cov");
        if (covers.contains(cov))
            pictures << entry.filePath();
    }
    std::stable_sort(pictures.begin(), pictures.end(), [](const QString& a, const QString& b) {
        const int byName = CoverTemplateName(a).compare(CoverTemplateName(b), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    return pictures;
}

// The record is reset first, so a failed load leaves the defaults (title font size 30) with only
// PicturePath set. The memo keys are cut to their field widths.
bool LoadTemplateFile(const QString& picturePath, TCoverReco& record)
{
    record = TCoverReco();
    record.PicturePath = picturePath;
    IniFile ini;
    if (!ini.load(CoverSettingsPath(picturePath)))
        return false;
    record.Script = AnsiCut(ini.readString("memo", "script"), 255);
    record.Maker = AnsiCut(ini.readString("memo", "Maker"), 100);
    record.Url = AnsiCut(ini.readString("memo", "url"), 255);
    record.QQ = AnsiCut(ini.readString("memo", "qq"), 20);
    record.Email = AnsiCut(ini.readString("memo", "email"), 100);
    record.Date = AnsiCut(ini.readString("memo", "date"), 10);
    ReadBlock(ini, kBlockSections[cbTitle], record.Title, true);
    ReadBlock(ini, kBlockSections[cbWriter], record.Writer, false);
    ReadBlock(ini, kBlockSections[cbMaker], record.MakerBlock, false);
    return true;
}

// An existing file is loaded first, so that the memo section and foreign keys are written back
// unchanged and the old bytes can be compared.
bool SaveTemplateFile(const QString& picturePath, const TCoverReco& record)
{
    const QString fileName = CoverSettingsPath(picturePath);
    IniFile ini;
    QByteArray before;
    if (QFileInfo::exists(fileName)) {
        // A file we cannot read is not ours to replace with three sections.
        if (!ini.load(fileName))
            return false;
        before = ini.toBytes();
    }
    WriteBlock(ini, kBlockSections[cbTitle], record.Title, true);
    WriteBlock(ini, kBlockSections[cbWriter], record.Writer, false);
    WriteBlock(ini, kBlockSections[cbMaker], record.MakerBlock, false);
    // Unchanged templates are not rewritten: the folder may be read-only, and the file's time
    // should say when it was last edited.
    if (!before.isEmpty() && ini.toBytes() == before)
        return true;
    return ini.save(fileName);
}

// For example, 18 pt becomes 18 × 96 / 72 = 24 px and 30 pt becomes 40 px; 0 pt would round to 0
// and is raised to 1. regularStyle drops bold, as the outline effect asks. A missing family falls
// back to the default Chinese name.
QFont CoverBlockFont(const TCoverTextBlock& block, bool regularStyle)
{
    InstallFontAliases();
    QFont font(GetExistingFontName(FromAnsi(block.FontName)));
    // Points on a 96-dpi picture, as pixels so that no screen or picture resolution moves them.
    font.setPixelSize(std::max(1, int(RoundHalfEven(block.FontSize * 96.0 / 72.0))));
    font.setBold(!regularStyle && block.FontBold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QPainterPath CoverTextPath(
    const QString& text, const TCoverTextBlock& block, const QFont& font, QSize pictureSize, QPointF offset)
{
    QPainterPath path;
    // Guards against a block whose size is 0, which ReadBlock never produces (it clamps to 1) but
    // a record built in code may hold.
    if (text.isEmpty() || block.FontSize == 0)
        return path;
    path = block.Direction == 1 ? VerticalPath(text, block, font, pictureSize)
                                : HorizontalPath(text, block, font, pictureSize);
    // Winding fill keeps overlapping glyph outlines solid, where odd-even filling would cut holes
    // where they cross.
    path.setFillRule(Qt::WindingFill);
    if (!offset.isNull())
        path.translate(offset);
    return path;
}

// With allowEffect false the effect is taken as none, so the writer and maker blocks never show
// one whatever their fields hold. The painter's state is saved and restored, so the antialiasing
// hint stays local.
void DrawCoverBlockText(
    QPainter& painter, const QString& text, const TCoverTextBlock& block, bool allowEffect, QSize pictureSize)
{
    if (text.isEmpty())
        return;
    const int effect = allowEffect ? int(block.FontEffect) : int(ceNone);
    const bool outline = effect == ceOutline;
    const QFont font = CoverBlockFont(block, outline);
    const QPainterPath path = CoverTextPath(text, block, font, pictureSize);
    if (path.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (outline) {
        // Colour 0 leaves the letters hollow: the picture shows through.
        if (block.EffectColor != 0)
            painter.fillPath(path, ToQColor(block.EffectColor));
        QPen pen(ToQColor(block.FontColor), 3);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
        painter.restore();
        return;
    }
    QPointF shift;
    // The shifted copy is filled first and the text then covers it, so only its offset edge shows.
    if (effect == ceShadow)
        shift = QPointF(2, 2);
    else if (effect == ceEmbossOne)
        shift = QPointF(-1, -1);
    else if (effect == ceEmbossTwo)
        shift = QPointF(1, 1);
    if (!shift.isNull())
        painter.fillPath(path.translated(shift), ToQColor(block.EffectColor));
    painter.fillPath(path, ToQColor(block.FontColor));
    painter.restore();
}

// Painting does nothing on a null bitmap. The 32-bit formats are kept, and any other format is
// converted to premultiplied ARGB before painting. 3780 dots per metre is 96 dpi.
void DrawTextBlock(const AnsiString& title, const AnsiString& writer, bool showFrame,
    const TCoverReco& record, QImage& bitmap, const AnsiString& maker, int activeBlock)
{
    if (bitmap.isNull())
        return;
    if (bitmap.format() != QImage::Format_ARGB32_Premultiplied && bitmap.format() != QImage::Format_RGB32
        && bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bitmap.setDotsPerMeterX(kDotsPerMetre96);
    bitmap.setDotsPerMeterY(kDotsPerMetre96);
    const QSize size = bitmap.size();

    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);

    // Indexed by activeBlock, whose range is checked before use.
    const TCoverTextBlock* blocks[] = { &record.Title, &record.Writer, &record.MakerBlock };
    DrawCoverBlockText(painter, FromAnsi(title), record.Title, true, size);
    if (!writer.isEmpty())
        DrawCoverBlockText(painter, FromAnsi(writer + A(" 著")), record.Writer, false, size);
    if (!maker.isEmpty())
        DrawCoverBlockText(painter, FromAnsi(maker + A(" 制作")), record.MakerBlock, false, size);
    // The frame marks the configured rectangle, also when the block has no text to show.
    if (showFrame && activeBlock >= cbTitle && activeBlock <= cbMaker)
        DrawSelectionFrame(painter, QRectF(blocks[activeBlock]->Rect()));
}

// The allocation limit makes an oversized picture fail to decode. A failed read leaves picture
// null and returns false.
bool LoadCoverPicture(const QString& picturePath, QImage& picture)
{
    QImageReader reader(picturePath);
    reader.setAllocationLimit(kPictureAllocationLimitMB);
    picture = reader.read();
    return !picture.isNull();
}

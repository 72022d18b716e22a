/*
 * Supplies the pictures drawn around the pages and controls how picture files reach a book.
 * LoadPaper tries a book's paper blob, then a paper file of the application folder, then a painted
 * default. PaintSpineTop draws the key-coloured top edge, and SampleEdgeColour averages one column
 * for fills. ResolveBookDataFile maps a stored path to a file of a data folder by base name alone.
 * PreparePictureForBook reads, decodes and if needed shrinks a chosen file into the bytes a book
 * stores, checking the file against kMaxBookPictureBytes before reading it.
 */
#include "bookpictures.h"

#include "colors.h"
#include "pagecontent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QString PictureErrorText()
{
    return QStringLiteral("打开图片出错。");
}

quint32 ColorRefValue(QColor colour)
{
    return quint32(ToTColor(colour));
}

QColor SampleEdgeColour(const QImage& picture, int x)
{
    // Only the upper half is sampled: height 5 gives rows 2, so y 0 and 1. A height below 2 gives
    // rows 0 and black, which also keeps the averages from dividing by zero.
    const int rows = picture.height() / 2;
    if (x < 0 || x >= picture.width() || rows <= 0)
        return QColor(0, 0, 0);
    qint64 red = 0, green = 0, blue = 0;
    // The two 32-bit formats are read straight from the scan line; any other format goes through
    // pixel(), which converts each pixel.
    const bool direct = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    for (int y = 0; y < rows; ++y) {
        const QRgb pixel
            = direct ? reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x] : picture.pixel(x, y);
        red += qRed(pixel);
        green += qGreen(pixel);
        blue += qBlue(pixel);
    }
    // Sums are qint64 so tall pictures cannot overflow them; each average is truncated, e.g. a sum
    // of 500 over 3 rows gives 166.
    auto average = [rows](qint64 sum) { return int(std::min<qint64>(255, sum / rows)); };
    return QColor(average(red), average(green), average(blue));
}

QImage PaintSpineTop()
{
    // The book's top edge sinks towards the spine: the magenta part above the curve is cut away.
    QImage top(60, 8, QImage::Format_RGB32);
    // Magenta is filled first so every pixel the path below leaves uncovered stays the key colour.
    top.fill(QColor(255, 0, 255));
    QPainter painter(&top);
    QPainterPath body;
    body.moveTo(0, 0);
    // The two curves meet at (30, 7), so the cut grows from nothing at both ends to 7 rows at the
    // centre.
    body.cubicTo(18, 0, 24, 6, 30, 7);
    body.cubicTo(36, 6, 42, 0, 60, 0);
    body.lineTo(60, 8);
    body.lineTo(0, 8);
    body.closeSubpath();
    painter.fillPath(body, QColor(240, 234, 218));
    return top;
}

QImage LoadPaper(const QByteArray& defaultPaper, const QString& appFolder)
{
    QImage paper;
    // A source that decodes to a picture narrower than 2 pixels is passed over like one that does
    // not decode.
    if (!defaultPaper.isEmpty() && DecodePictureBytes(defaultPaper, paper) && paper.width() >= 2)
        return paper;
    QFile file(QDir(appFolder).filePath(DefaultPaperFile()));
    // The size cap is checked before the file is opened, so an oversized file is never read.
    if (file.size() <= kMaxBookPictureBytes && file.open(QIODevice::ReadOnly)
        && DecodePictureBytes(file.readAll(), paper) && paper.width() >= 2)
        return paper;
    return PaintDefaultPaper();
}

namespace {

QString BaseNameOf(const QString& storedPath)
{
    // Both separators count, whichever comes last: "a\\b/c.png" gives "c.png"; with none, cut is
    // -1 and the whole string is kept.
    const qsizetype cut
        = std::max(storedPath.lastIndexOf(QLatin1Char('/')), storedPath.lastIndexOf(QLatin1Char('\\')));
    return storedPath.mid(cut + 1);
}

bool IsPlainComponent(const QString& name)
{
    // Rejecting dots, control characters, colons and separators keeps the name a single entry of
    // the folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    return true;
}

// Case-blind as the system compares names: ASCII letters only, every other character exactly.
bool AsciiCaseBlindEqual(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

bool IsRegularFileUnderCap(const QFileInfo& info)
{
    return info.exists() && info.isFile() && info.size() <= kMaxBookPictureBytes;
}

} // namespace

QString ResolveBookDataFile(const QString& folder, const QString& storedPath)
{
    const QString name = BaseNameOf(storedPath);
    if (!IsPlainComponent(name) || folder.isEmpty())
        return QString();
    const QDir dir(folder);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // An empty canonical path means the folder does not exist.
    if (canonicalFolder.isEmpty())
        return QString();
    QString found;
    // Name order makes the chosen case-blind match the same each time when several entries differ
    // only in case.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        // An exact match ends the search at once; a case-blind one is kept only if nothing was
        // found yet, and scanning goes on in case an exact match follows.
        if (entry == name) {
            found = entry;
            break;
        }
        if (found.isEmpty() && AsciiCaseBlindEqual(entry, name))
            found = entry;
    }
    if (found.isEmpty())
        return QString();
    const QFileInfo info(dir.filePath(found));
    // A link may only lead to a regular file of the same folder.
    if (QFileInfo(info.canonicalFilePath()).absolutePath() != canonicalFolder || !IsRegularFileUnderCap(info))
        return QString();
    // The returned path is the folder's entry itself, not its canonical target.
    return info.filePath();
}

bool PreparePictureForBook(const QString& fileName, QByteArray& bytes)
{
    bytes.clear();
    const QFileInfo info(fileName);
    if (!IsRegularFileUnderCap(info))
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reading one byte past the cap catches a file that grew after the size check.
    const QByteArray content = file.read(kMaxBookPictureBytes + 1);
    if (content.size() > kMaxBookPictureBytes)
        return false;
    QImage picture;
    if (!DecodePictureBytes(content, picture))
        return false;
    // A picture within the side limit keeps its original bytes and format untouched.
    if (picture.width() <= kMaxStoredPictureSide && picture.height() <= kMaxStoredPictureSide) {
        bytes = content;
        return true;
    }
    // Scaling fits both sides into the limit and keeps the proportions: 8000x3000 becomes
    // 4096x1536.
    const QImage scaled = picture.scaled(
        kMaxStoredPictureSide, kMaxStoredPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    // The image is flattened to RGB32 for the JPEG writer. On failure bytes is cleared, so the
    // caller never keeps a partial stream.
    if (!writer.write(scaled.convertToFormat(QImage::Format_RGB32))) {
        bytes.clear();
        return false;
    }
    return true;
}

#include "bookpictures.h"

#include "pagecontent.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <random>

QString DefaultPaperFile()
{
    return QStringLiteral("paper/TavioPaper.jpg");
}

QString DefaultWallpaperFile()
{
    return QStringLiteral("Wallpaper/TavioWallpaper.jpg");
}

QString PictureErrorText()
{
    return QStringLiteral("打开图片出错。");
}

quint32 ColorRefValue(QColor colour)
{
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

QColor ColorFromRef(qint32 colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

QColor SampleEdgeColour(const QImage& picture, int x)
{
    const int rows = picture.height() / 2;
    if (x < 0 || x >= picture.width() || rows <= 0)
        return QColor(0, 0, 0);
    qint64 red = 0, green = 0, blue = 0;
    const bool direct = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    for (int y = 0; y < rows; ++y) {
        const QRgb pixel
            = direct ? reinterpret_cast<const QRgb*>(picture.constScanLine(y))[x] : picture.pixel(x, y);
        red += qRed(pixel);
        green += qGreen(pixel);
        blue += qBlue(pixel);
    }
    auto average = [rows](qint64 sum) { return int(std::min<qint64>(255, sum / rows)); };
    return QColor(average(red), average(green), average(blue));
}

namespace {

void SprinkleNoise(QImage& image, std::mt19937& random, int strength)
{
    std::uniform_int_distribution<int> noise(-strength, strength);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = noise(random);
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                std::clamp(qBlue(p) + d, 0, 255));
        }
    }
}

} // namespace

QImage PaintDefaultPaper(QSize size)
{
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(QColor(246, 240, 224));
    std::mt19937 random(20091021);
    {
        QPainter painter(&paper);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fibres: short faint strokes a little darker and a little lighter than the sheet.
        std::uniform_real_distribution<double> px(0, size.width()), py(0, size.height()), angle(0, 6.2832),
            length(4, 18);
        for (int i = 0; i < size.width() * size.height() / 600; ++i) {
            const double x = px(random), y = py(random), a = angle(random), l = length(random);
            painter.setPen(QPen(i % 2 ? QColor(200, 185, 150, 40) : QColor(255, 252, 240, 60), 1));
            painter.drawLine(QPointF(x, y), QPointF(x + l * std::cos(a), y + l * std::sin(a)));
        }
        // Each half darkens slightly towards the fold in the middle and towards its outer edge.
        const int half = size.width() / 2;
        for (int side = 0; side < 2; ++side) {
            const QRect area(side * half, 0, side ? size.width() - half : half, size.height());
            QLinearGradient shade(area.left(), 0, area.right() + 1, 0);
            const QColor edge(120, 100, 60, 38), clear(120, 100, 60, 0);
            shade.setColorAt(0, edge);
            shade.setColorAt(0.08, clear);
            shade.setColorAt(0.92, clear);
            shade.setColorAt(1, edge);
            painter.fillRect(area, shade);
        }
    }
    SprinkleNoise(paper, random, 4);
    return paper;
}

QImage PaintDefaultWallpaper(QSize size)
{
    QImage desk(size, QImage::Format_RGB32);
    desk.fill(QColor(112, 74, 44));
    std::mt19937 random(20090826);
    {
        QPainter painter(&desk);
        painter.setRenderHint(QPainter::Antialiasing);
        // Wood grain: long wavy bands across the desk, darker and lighter than the base colour.
        std::uniform_real_distribution<double> phase(0, 6.2832), amp(2, 9), shade(-28, 22), width(1, 5);
        for (int band = 0; band < size.height(); band += 3) {
            QPainterPath path;
            const double p = phase(random), a = amp(random);
            path.moveTo(0, band);
            for (int x = 0; x <= size.width(); x += 16)
                path.lineTo(x, band + a * std::sin(x / 97.0 + p) + 0.5 * a * std::sin(x / 23.0 + 2 * p));
            const int d = int(shade(random));
            painter.setPen(QPen(QColor(std::clamp(112 + d, 0, 255), std::clamp(74 + d, 0, 255),
                                    std::clamp(44 + d / 2, 0, 255), 90),
                width(random)));
            painter.drawPath(path);
        }
        QRadialGradient light(size.width() * 0.4, size.height() * 0.35, size.width() * 0.8);
        light.setColorAt(0, QColor(255, 230, 190, 40));
        light.setColorAt(1, QColor(0, 0, 0, 70));
        painter.fillRect(desk.rect(), light);
    }
    SprinkleNoise(desk, random, 3);
    return desk;
}

QImage PaintSpineTop()
{
    // The book's top edge sinks towards the spine: the magenta part above the curve is cut away.
    QImage top(60, 8, QImage::Format_RGB32);
    top.fill(QColor(255, 0, 255));
    QPainter painter(&top);
    QPainterPath body;
    body.moveTo(0, 0);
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
    if (!defaultPaper.isEmpty() && DecodePictureBytes(defaultPaper, paper) && paper.width() >= 2)
        return paper;
    QFile file(QDir(appFolder).filePath(DefaultPaperFile()));
    if (file.size() <= kMaxBookPictureBytes && file.open(QIODevice::ReadOnly)
        && DecodePictureBytes(file.readAll(), paper) && paper.width() >= 2)
        return paper;
    return PaintDefaultPaper();
}

namespace {

QString BaseNameOf(const QString& storedPath)
{
    const qsizetype cut
        = std::max(storedPath.lastIndexOf(QLatin1Char('/')), storedPath.lastIndexOf(QLatin1Char('\\')));
    return storedPath.mid(cut + 1);
}

bool IsPlainComponent(const QString& name)
{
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
    if (canonicalFolder.isEmpty())
        return QString();
    QString found;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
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
    const QByteArray content = file.read(kMaxBookPictureBytes + 1);
    if (content.size() > kMaxBookPictureBytes)
        return false;
    QImage picture;
    if (!DecodePictureBytes(content, picture))
        return false;
    if (picture.width() <= kMaxStoredPictureSide && picture.height() <= kMaxStoredPictureSide) {
        bytes = content;
        return true;
    }
    const QImage scaled = picture.scaled(
        kMaxStoredPictureSide, kMaxStoredPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    if (!writer.write(scaled.convertToFormat(QImage::Format_RGB32))) {
        bytes.clear();
        return false;
    }
    return true;
}

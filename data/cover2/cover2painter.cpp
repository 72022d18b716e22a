// Paints the maker's default covers into the application folder: the front-cover template
// "Cover/Tavio.jpg" with its "Tavio.cov" (the template a book gets when nobody picks one) and the
// inner-cover design "Cover2/TaviomakeCover2.ini". Run by the build:
//   cover2painter <application folder>

#include "ansistring.h"
#include "inifile.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

// The maker's default page size, so that a default cover fills the book's first page.
constexpr int kWidth = 460;
// kHeight sizes the painted picture, the sky gradient and the bottom of each mountain path.
constexpr int kHeight = 650;

// Packs the channels with red in the low byte; Bgr(120, 20, 20) gives 0x00141478.
int Bgr(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

// Deep blue with a pale moon, mountains in ink washes and a band for the title.
QImage PaintCover()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(22, 38, 72));
    sky.setColorAt(0.6, QColor(58, 84, 122));
    sky.setColorAt(1, QColor(196, 184, 156));
    p.fillRect(image.rect(), sky);

    // Opaque cream out to radius 42 (0.7 of 60), then fading to transparent at the rim of the
    // disc, so the moon has a soft edge.
    QRadialGradient moon(QPointF(330, 150), 60);
    moon.setColorAt(0, QColor(255, 250, 228));
    moon.setColorAt(0.7, QColor(250, 240, 200));
    moon.setColorAt(1, QColor(250, 240, 200, 0));
    // NoPen stays set through the mountains and the translucent band, so those shapes have no
    // outline until the red frame sets a pen.
    p.setPen(Qt::NoPen);
    p.setBrush(moon);
    p.drawEllipse(QPointF(330, 150), 60, 60);

    const QColor inks[] = { QColor(40, 56, 80, 200), QColor(28, 38, 52, 220), QColor(14, 18, 26, 240) };
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath ridge;
        // Bases 430, 500 and 570; the two sines move each ridge up to 85 pixels either side of its
        // base, and each later layer is painted over the earlier ones with darker, more opaque
        // ink.
        const double base = 430 + layer * 70;
        // The path starts at the bottom-left corner, follows the ridge every 10 pixels and closes
        // through the bottom-right corner, so the fill covers everything below the ridge.
        ridge.moveTo(0, kHeight);
        for (int x = 0; x <= kWidth; x += 10) {
            const double y = base - 60 * std::sin((x + layer * 90) / (70.0 + layer * 25))
                - 25 * std::sin((x + 40) / (23.0 + layer * 7));
            ridge.lineTo(x, y);
        }
        ridge.lineTo(kWidth, kHeight);
        ridge.closeSubpath();
        p.setBrush(inks[layer]);
        p.drawPath(ridge);
    }

    // Cream at alpha 215 over the band from 40 to 420 across and 250 to 360 down; the title block
    // of the .cov file (50, 275, 360 x 70) lies inside it.
    p.setBrush(QColor(250, 244, 230, 215));
    p.drawRect(QRect(40, 250, kWidth - 80, 110));
    p.setPen(QPen(QColor(160, 40, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(46, 256, kWidth - 92, 98));
    p.setPen(QPen(QColor(220, 200, 150), 3));
    p.drawRect(image.rect().adjusted(12, 12, -13, -13));
    p.end();
    return image;
}

// Writes the placement file of the default cover: a memo section, then one section per text block
// with twelve keys each, saved in one go; the result is what IniFile::save reports.
bool WriteCov(const QString& path)
{
    IniFile ini;
    ini.writeString("memo", "script", A("默认封面：月夜山水"));
    ini.writeString("memo", "Maker", "Tavio");
    ini.writeString("memo", "date", "2026-12-15");
    struct Block
    {
        const char* section;
        int size, colour, effect, effectColour, bold, alignment, left, top, width, height;
    };
    // The title sits at 50, 275 over the band, and the writer and maker sit lower, over the
    // mountains; their widths are kWidth less the side margins, 360 and 380 pixels.
    const Block blocks[] = {
        { "title", 30, Bgr(120, 20, 20), 1, Bgr(200, 190, 170), 1, 1, 50, 275, kWidth - 100, 70 },
        { "writer", 14, Bgr(250, 244, 230), 0, 0, 0, 1, 40, 560, kWidth - 80, 30 },
        { "maker", 11, Bgr(230, 224, 210), 0, 0, 0, 1, 40, 600, kWidth - 80, 24 },
    };
    // Every block writes the same font name and a Direction of 0; only the values in the table
    // differ.
    for (const Block& b : blocks) {
        const AnsiString s(b.section);
        ini.writeString(s, "fontName", A("宋体"));
        ini.writeInteger(s, "fontsize", b.size);
        ini.writeInteger(s, "fontcolor", b.colour);
        ini.writeInteger(s, "fontEffect", b.effect);
        ini.writeInteger(s, "Effectcolor", b.effectColour);
        ini.writeInteger(s, "fontbold", b.bold);
        ini.writeInteger(s, "Alignment", b.alignment);
        ini.writeInteger(s, "Direction", 0);
        ini.writeInteger(s, "Left", b.left);
        ini.writeInteger(s, "Top", b.top);
        ini.writeInteger(s, "width", b.width);
        ini.writeInteger(s, "height", b.height);
    }
    return ini.save(path);
}

// The inner-cover design: a cream flap with a 60-pixel strip of the cover picture, the title
// and the summary on the flap beside the strip. Keys in the order the maker writes them.
bool WriteCover2(const QString& path)
{
    // Builds the inner-cover design in memory and saves it once at the end; the memo colours use
    // the same Bgr packing as the .cov file.
    IniFile ini;
    ini.writeInteger("memo", "WidthStyle", 1);
    ini.writeInteger("memo", "cutstyle", 1);
    ini.writeInteger("memo", "picEffect", 0);
    ini.writeInteger("memo", "Pagecolor", Bgr(246, 238, 220));
    ini.writeInteger("memo", "Pagebkcolor", Bgr(255, 255, 255));
    ini.writeBool("memo", "AutoWrap", true);
    struct Block
    {
        const char* section;
        int size, colour, effect, effectColour, bold, alignment, left, top, width, height;
    };
    // The title gets a zero width and height, while the content gets a 190 x 400 box at 76, 150;
    // both start at x 76.
    const Block blocks[] = {
        { "title", 24, Bgr(120, 20, 20), 1, Bgr(210, 200, 180), 1, 0, 76, 60, 0, 0 },
        { "content", 12, Bgr(40, 40, 40), 0, 0, 0, 0, 76, 150, 190, 400 },
    };
    for (const Block& b : blocks) {
        const AnsiString s(b.section);
        ini.writeString(s, "fontName", A("宋体"));
        ini.writeInteger(s, "fontsize", b.size);
        ini.writeInteger(s, "fontcolor", b.colour);
        ini.writeInteger(s, "fontEffect", b.effect);
        ini.writeInteger(s, "Effectcolor", b.effectColour);
        // Unlike the .cov writer, fontbold goes through writeBool here, turned from the table's 0
        // or 1.
        ini.writeBool(s, "fontbold", b.bold != 0);
        ini.writeInteger(s, "Alignment", b.alignment);
        ini.writeInteger(s, "Direction", 0);
        ini.writeInteger(s, "Left", b.left);
        ini.writeInteger(s, "Top", b.top);
        ini.writeInteger(s, "width", b.width);
        ini.writeInteger(s, "height", b.height);
    }
    return ini.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Only a missing argument is rejected; any extra arguments are ignored.
    if (argc < 2) {
        std::fprintf(stderr, "usage: cover2painter <application folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // Both subfolders must exist before any file is opened; the picture is written before the two
    // INI files, so a failed picture leaves neither INI written.
    if (!QDir().mkpath(root.filePath(QStringLiteral("Cover")))
        || !QDir().mkpath(root.filePath(QStringLiteral("Cover2"))))
        return 1;
    QImageWriter writer(root.filePath(QStringLiteral("Cover/Tavio.jpg")), "jpeg");
    // JPEG quality 92; on failure the writer's own error text is printed.
    writer.setQuality(92);
    if (!writer.write(PaintCover())) {
        std::fprintf(stderr, "cover2painter: %s\n", qPrintable(writer.errorString()));
        return 1;
    }
    // The || stops at the first failure, so a failed .cov skips the inner-cover file; neither INI
    // failure prints a message, only the exit code 1 reports it.
    if (!WriteCov(root.filePath(QStringLiteral("Cover/Tavio.cov")))
        || !WriteCover2(root.filePath(QStringLiteral("Cover2/TaviomakeCover2.ini"))))
        return 1;
    return 0;
}

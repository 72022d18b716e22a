// Paints the cover templates of the application folder: for each template a 460 x 650 picture
// (the maker's default page) and the ".cov" file that places the title, writer and maker on it.
// Run by the build:
//   coverpainter <Cover folder>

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
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 650;

// One text block, written to an INI section by WriteBlock with its keys in the same order as these
// fields.
struct Block
{
    const char* font; // UTF-8, written as GBK
    int size;
    int colour; // 0x00BBGGRR
    int effect;
    int effectColour;
    int bold;
    int alignment;
    int direction;
    int left, top, width, height;
};

// One cover: the picture file name, whose suffix picks both the image format and the .cov name,
// the memo script, three text blocks, and the function that paints the 460 x 650 picture.
struct Template
{
    const char* file;
    const char* script;
    Block title, writer, maker;
    void (*paint)(QPainter&);
};

// Red in the low byte, matching the 0x00BBGGRR of Block::colour; Bgr(130, 30, 30) gives 0x1E1E82.
int Bgr(int r, int g, int b)
{
    return r | (g << 8) | (b << 16);
}

void PaintClassic(QPainter& p)
{
    // Every paint function covers the whole picture first, because main hands over an image whose
    // pixels start uninitialised.
    QLinearGradient paper(0, 0, 0, kHeight);
    paper.setColorAt(0, QColor(250, 240, 215));
    paper.setColorAt(1, QColor(226, 204, 160));
    p.fillRect(0, 0, kWidth, kHeight, paper);
    p.setRenderHint(QPainter::Antialiasing);
    QPen outer(QColor(130, 30, 30), 6);
    p.setPen(outer);
    // Two frames: a 6-pixel line inset 16 and a fine 1.5-pixel line inset 28, each centred on its
    // rectangle's edge.
    p.drawRect(QRectF(16, 16, kWidth - 32, kHeight - 32));
    p.setPen(QPen(QColor(130, 30, 30), 1.5));
    p.drawRect(QRectF(28, 28, kWidth - 56, kHeight - 56));
    // Cloud scrolls in the corners.
    for (int corner = 0; corner < 4; ++corner) {
        // Corners 0 and 2 take x 60 and corners 1 and 3 take x 400; corners 0 and 1 take y 60 and
        // corners 2 and 3 take y 590; each gets circles of radius 8, 14 and 20, drawn with the
        // fine pen and the painter's default empty brush.
        const qreal cx = corner % 2 == 0 ? 60 : kWidth - 60;
        const qreal cy = corner < 2 ? 60 : kHeight - 60;
        for (int r = 8; r <= 20; r += 6)
            p.drawEllipse(QPointF(cx, cy), r, r);
    }
    // A band under the title.
    QLinearGradient band(0, 0, kWidth, 0);
    band.setColorAt(0, QColor(130, 30, 30, 0));
    band.setColorAt(0.5, QColor(130, 30, 30, 200));
    band.setColorAt(1, QColor(130, 30, 30, 0));
    // The gradient is transparent at both ends, so each rule fades out; the rule at y 300 lies at
    // the bottom of the title block (top 170, height 130) and the one at y 440 lies just above the
    // writer block at 462.
    p.fillRect(QRectF(50, 300, kWidth - 100, 4), band);
    p.fillRect(QRectF(50, 440, kWidth - 100, 2), band);
}

void PaintInk(QPainter& p)
{
    p.fillRect(0, 0, kWidth, kHeight, QColor(244, 241, 232));
    p.setRenderHint(QPainter::Antialiasing);
    // Three ridges of ink-wash mountains, paler the further back.
    const int shades[] = { 200, 150, 90 };
    for (int ridge = 0; ridge < 3; ++ridge) {
        QPainterPath hills;
        // Bases 420, 490 and 560, painted back to front; fabs keeps the first wave above the base,
        // and the nearer ridges, painted later, get darker washes.
        const qreal base = 420 + ridge * 70;
        hills.moveTo(0, kHeight);
        hills.lineTo(0, base);
        for (int x = 0; x <= kWidth; x += 10) {
            const qreal y = base - 60 * std::fabs(std::sin((x + ridge * 90) / 70.0))
                - 30 * std::sin((x + ridge * 40) / 23.0);
            hills.lineTo(x, y);
        }
        hills.lineTo(kWidth, kHeight);
        hills.closeSubpath();
        QLinearGradient wash(0, base - 100, 0, kHeight);
        // Shades 200, 150 and 90 give washes from (160, 170, 170) down to (50, 60, 60), each
        // fading to transparent paper at the bottom.
        wash.setColorAt(0, QColor(shades[ridge] - 40, shades[ridge] - 30, shades[ridge] - 30));
        wash.setColorAt(1, QColor(244, 241, 232, 0));
        p.fillPath(hills, wash);
    }
    // The red seal.
    p.fillRect(QRectF(60, 80, 36, 36), QColor(190, 30, 30));
    p.fillRect(QRectF(66, 86, 24, 24), QColor(244, 241, 232));
    p.fillRect(QRectF(70, 90, 16, 16), QColor(190, 30, 30));
}

void PaintNight(QPainter& p)
{
    // Centred at (322, 130) with a radius of the full height, so the sky lightens toward the
    // moon's corner.
    QRadialGradient sky(QPointF(kWidth * 0.7, kHeight * 0.2), kHeight);
    sky.setColorAt(0, QColor(40, 60, 120));
    sky.setColorAt(1, QColor(8, 10, 30));
    p.fillRect(0, 0, kWidth, kHeight, sky);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator stars(20261215); // fixed seed: the same picture on every build
    // Each star takes four values from the generator in a fixed order, so changing the count or
    // the order of these calls moves every later star.
    for (int i = 0; i < 160; ++i) {
        const qreal x = stars.bounded(kWidth);
        const qreal y = stars.bounded(kHeight);
        // Radius from 0.4 up to 1.8 and alpha from 120 up to 254.
        const qreal r = 0.4 + stars.bounded(1.4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 230, 120 + stars.bounded(135)));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    // A crescent moon.
    QPainterPath moon;
    moon.addEllipse(QPointF(350, 110), 46, 46);
    QPainterPath bite;
    bite.addEllipse(QPointF(372, 96), 42, 42);
    // The bite circle, shifted up and to the right, is cut out of the moon disc to leave the
    // crescent.
    p.fillPath(moon.subtracted(bite), QColor(250, 240, 190));
    // A dark ground strip from y 600 down; the night template's maker block, at top 608, lies on
    // it.
    p.fillRect(QRectF(0, 600, kWidth, 50), QColor(5, 6, 18));
}

// The picture names decide the output format: the two .jpg files are written as JPEG at quality
// 92, and night.png is written as PNG.
const Template kTemplates[] = {
    { "classic.jpg", "典雅：米色纸面，红色双线边框，标题居中带阴影",
        { "宋体", 40, Bgr(130, 30, 30), 1, Bgr(190, 170, 130), 1, 1, 0, 40, 170, 380, 130 },
        { "楷体", 20, Bgr(70, 40, 20), 0, 0, 0, 1, 0, 40, 462, 380, 40 },
        { "宋体", 14, Bgr(70, 40, 20), 0, 0, 0, 1, 0, 40, 560, 380, 30 }, PaintClassic },
    { "ink.jpg", "水墨：远山淡墨，竖排镂空标题",
        { "黑体", 44, Bgr(30, 30, 30), 4, Bgr(255, 255, 255), 0, 0, 1, 330, 70, 80, 380 },
        { "楷体", 18, Bgr(40, 40, 40), 0, 0, 0, 0, 1, 270, 110, 40, 300 },
        { "宋体", 14, Bgr(60, 60, 60), 0, 0, 0, 0, 0, 40, 600, 380, 30 }, PaintInk },
    { "night.png", "星夜：深蓝星空与新月，白色浮雕标题",
        { "黑体", 40, Bgr(255, 255, 255), 2, Bgr(20, 30, 80), 1, 1, 0, 20, 230, 420, 140 },
        { "楷体", 20, Bgr(250, 235, 170), 0, 0, 0, 1, 0, 20, 420, 420, 40 },
        { "宋体", 14, Bgr(200, 200, 220), 0, 0, 0, 1, 0, 20, 608, 420, 30 }, PaintNight },
};

// Writes one block as twelve keys of the section; the font name goes through A() and every other
// value is written as an integer.
void WriteBlock(IniFile& ini, const char* section, const Block& b)
{
    const AnsiString s(section);
    ini.writeString(s, "fontName", A(b.font));
    ini.writeInteger(s, "fontsize", b.size);
    ini.writeInteger(s, "fontcolor", b.colour);
    ini.writeInteger(s, "fontEffect", b.effect);
    ini.writeInteger(s, "Effectcolor", b.effectColour);
    ini.writeInteger(s, "fontbold", b.bold);
    ini.writeInteger(s, "Alignment", b.alignment);
    ini.writeInteger(s, "Direction", b.direction);
    ini.writeInteger(s, "Left", b.left);
    ini.writeInteger(s, "Top", b.top);
    ini.writeInteger(s, "width", b.width);
    ini.writeInteger(s, "height", b.height);
}

} // namespace

int main(int argc, char** argv)
{
    // The argument count is checked before the QGuiApplication is made, so a wrong call exits with
    // 2 without starting Qt.
    if (argc != 2) {
        std::fprintf(stderr, "usage: coverpainter <Cover folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "coverpainter: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const Template& t : kTemplates) {
        QImage picture(kWidth, kHeight, QImage::Format_RGB32);
        // Both axes get the same resolution, which is recorded in the saved file.
        picture.setDotsPerMeterX(3780);
        picture.setDotsPerMeterY(3780);
        {
            QPainter painter(&picture);
            t.paint(painter);
        }
        const QString name = QString::fromLatin1(t.file);
        // No format is passed, so the writer chooses it from the file's suffix.
        QImageWriter writer(QDir(folder).filePath(name));
        if (name.endsWith(u".jpg"))
            writer.setQuality(92);
        // The first failure ends the run with 1; templates written before it stay on disk.
        if (!writer.write(picture)) {
            std::fprintf(stderr, "coverpainter: %s: %s\n", t.file, qPrintable(writer.errorString()));
            return 1;
        }
        IniFile ini;
        ini.writeString("memo", "script", A(t.script));
        ini.writeString("memo", "Maker", "Tavio");
        ini.writeString("memo", "date", "2026-12-15");
        WriteBlock(ini, "title", t.title);
        WriteBlock(ini, "writer", t.writer);
        WriteBlock(ini, "maker", t.maker);
        // The .cov name is the picture name up to its first dot, so classic.jpg gets classic.cov.
        const QString cov = QDir(folder).filePath(name.left(name.indexOf(u'.')) + QStringLiteral(".cov"));
        if (!ini.save(cov)) {
            std::fprintf(stderr, "coverpainter: cannot write %s\n", qPrintable(cov));
            return 1;
        }
    }
    return 0;
}

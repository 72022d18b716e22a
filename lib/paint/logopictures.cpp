/*
 * Produces the built-in pictures: an about picture and program icons, each loaded from a logo
 * folder beside the application or painted when no suitable file is there. AboutPicture and
 * MakerIcon try LoadLogoPicture first and fall back to the painters. PaintBookEmblem supplies the
 * open book shared by the about picture and every icon tile. Painted images are premultiplied
 * ARGB32, the format LoadLogoPicture converts to, so callers get one format either way.
 */
#include "logopictures.h"

#include "fonts.h"
#include "settings.h"
#include "skinset.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace {

// Larger pictures from the folder are refused rather than allocated.
constexpr int kPictureMaxSide = 2000;

// An open book seen from the front, in the box, for the pictures below.
void PaintBookEmblem(QPainter& painter, const QRectF& box)
{
    // Saved and restored so the antialiasing and pens set here do not leak to the caller's
    // painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    const qreal h = box.height();
    // The spine sits 18% down the box; page tops rise to about 6% (18 - 12) and the pages meet at
    // the bottom at 96% (18 + 78).
    const QPointF spine(box.center().x(), box.top() + h * 0.18);
    // side -1 draws the left page and 1 mirrors the same curves to the right.
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath page;
        page.moveTo(spine);
        page.cubicTo(spine + QPointF(side * w * 0.18, -h * 0.12), spine + QPointF(side * w * 0.36, -h * 0.10),
            spine + QPointF(side * w * 0.48, -h * 0.02));
        page.lineTo(spine + QPointF(side * w * 0.48, h * 0.70));
        page.cubicTo(spine + QPointF(side * w * 0.36, h * 0.62), spine + QPointF(side * w * 0.18, h * 0.64),
            spine + QPointF(0, h * 0.78));
        page.closeSubpath();
        QLinearGradient paper(box.topLeft(), box.bottomRight());
        paper.setColorAt(0, QColor(255, 252, 240));
        paper.setColorAt(1, QColor(225, 215, 190));
        painter.fillPath(page, paper);
        // Pen widths scale with the box but never fall below 1 or 0.8, so the 24-unit icon version
        // still shows its lines.
        painter.strokePath(page, QPen(QColor(120, 90, 50), qMax<qreal>(1.0, w / 60)));
        painter.setPen(QPen(QColor(170, 150, 120), qMax<qreal>(0.8, w / 90)));
        for (int line = 1; line <= 4; ++line) {
            // Four text lines from 15% to 45% of the height below the spine, each rising slightly
            // toward the page edge.
            const qreal y = h * 0.10 * line + h * 0.05;
            painter.drawLine(
                spine + QPointF(side * w * 0.08, y), spine + QPointF(side * w * 0.42, y - h * 0.02));
        }
    }
    painter.restore();
}

QImage LoadLogoPicture(const QString& fileName, QSize minimum, QSize maximum)
{
    // Folder and file are both found case-blind; any missing piece gives a null image, which
    // callers take as a cue to paint instead.
    const QString folder = FindFileCaseBlind(GetAppFolder(), QString::fromLatin1(kLogoFolderName));
    if (folder.isEmpty())
        return {};
    const QString path = FindFileCaseBlind(folder, fileName);
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // The header size is checked against both bounds before decoding; a picture with no readable
    // size is refused.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < minimum.width() || size.height() < minimum.height()
        || size.width() > maximum.width() || size.height() > maximum.height())
        return {};
    QImage image = reader.read();
    // Converted so a loaded picture has the same format as a painted one.
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage PaintAboutPicture()
{
    InstallFontAliases();
    // A fixed 400 x 220; every coordinate below is a pixel of this picture, and the gradient fill
    // covers it all.
    QImage picture(400, 220, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient ground(0, 0, 0, picture.height());
    // Dark above, light from the version line (y 113) down, so the grey version text reads well.
    ground.setColorAt(0, QColor(36, 72, 120));
    ground.setColorAt(0.44, QColor(110, 155, 208));
    ground.setColorAt(0.5, QColor(226, 235, 248));
    ground.setColorAt(1, QColor(246, 249, 253));
    painter.fillRect(picture.rect(), ground);
    // A soft white glow behind the book emblem, fading to transparent at radius 120.
    QRadialGradient glow(QPointF(310, 90), 120);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(picture.rect(), glow);
    painter.setPen(QPen(QColor(20, 40, 70), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen centred on the line at 1 covers the outer two pixels of the picture.
    painter.drawRect(QRectF(1, 1, picture.width() - 2, picture.height() - 2));

    PaintBookEmblem(painter, QRectF(240, 30, 140, 130));

    painter.setPen(Qt::white);
    painter.setFont(PixelFont(QStringLiteral("Verdana"), 30, true));
    painter.drawText(QRectF(36, 10, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tavio"));
    painter.setFont(PixelFont(QStringLiteral("宋体"), 12));
    painter.drawText(
        QRectF(150, 22, 100, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("电子书阅读器"));

    // The home-page button under the click area (39, 56, 98 x 46).
    const QRectF link(39, 56, 98, 46);
    QPainterPath button;
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels inside the click area.
    button.addRoundedRect(link.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    painter.fillPath(button, QColor(255, 255, 255, 215));
    painter.strokePath(button, QPen(QColor(30, 60, 110), 1));
    painter.setPen(QColor(20, 60, 170));
    QFont linkFont = PixelFont(QStringLiteral("宋体"), 12, true);
    linkFont.setUnderline(true);
    painter.setFont(linkFont);
    // The click area's rows 62..80 hold the underlined title and rows 80..98 the hint below it.
    painter.drawText(link.adjusted(0, 6, 0, -22), Qt::AlignCenter, QStringLiteral("Tavio 主页"));
    painter.setFont(PixelFont(QStringLiteral("宋体"), 12));
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(link.adjusted(0, 24, 0, -4), Qt::AlignCenter, QStringLiteral("点击访问"));

    painter.setPen(QColor(40, 60, 90));
    painter.setFont(PixelFont(QStringLiteral("宋体"), 12));
    painter.drawText(QRectF(36, 178, 330, 18), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Tavio for Linux · 电子书阅读与制作"));
    painter.end();
    return picture;
}

namespace {

// A program icon: the book on a rounded tile shaded from top to bottom, in a square of side
// pixels; painter draws in units of a 32-pixel icon.
QImage PaintIconTile(int side, const QColor& top, const QColor& bottom, const QColor& border,
    const std::function<void(QPainter&)>& over = {})
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    // Cleared to transparent so the corners outside the rounded tile stay see-through.
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by side / 32 lets every coordinate below be in 32-unit icon space at any side; side
    // 64 doubles them.
    painter.scale(side / 32.0, side / 32.0);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QLinearGradient fill(0, 0, 0, 32);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.fillPath(tile, fill);
    painter.strokePath(tile, QPen(border, 1));
    PaintBookEmblem(painter, QRectF(4, 6, 24, 22));
    // over draws last, above the tile and the book.
    if (over)
        over(painter);
    painter.end();
    return icon;
}

} // namespace

QImage PaintMakerIcon()
{
    return PaintIconTile(32, QColor(250, 170, 60), QColor(200, 90, 20), QColor(120, 50, 10), [](QPainter& p) {
        // A pen over the book: the maker writes books.
        p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(21, 8), QPointF(28, 3));
    });
}

QImage PaintBookIcon(int side)
{
    // The same blues as the about picture's dark top, without an overlay.
    return PaintIconTile(side, QColor(110, 155, 208), QColor(36, 72, 120), QColor(20, 40, 70));
}

QImage AboutPicture()
{
    QImage picture = LoadLogoPicture(QString::fromLatin1(kAboutPictureFile), kAboutPictureMinSize,
        QSize(kPictureMaxSide, kPictureMaxSide));
    // Only a folder picture at least kAboutPictureMinSize and at most 2000 on each side replaces
    // the painted one.
    return picture.isNull() ? PaintAboutPicture() : picture;
}

QImage MakerIcon()
{
    // Minimum and maximum are both 32 x 32, so only a file of exactly that size is used.
    QImage icon = LoadLogoPicture(QString::fromLatin1(kMakerIconFile), QSize(32, 32), QSize(32, 32));
    return icon.isNull() ? PaintMakerIcon() : icon;
}

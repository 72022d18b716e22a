/*
 * Draws the start page into the blank half beside the cover: a black field with grey guide lines,
 * the logo, each listed site's title, and, if asked, the contact caption. It also builds a
 * fallback logo. Only the text and lines are drawn here; the clickable buttons are separate
 * widgets.
 */
#include "startpage.h"

#include "colors.h"

#include <QFontMetricsF>
#include <QPainter>

QImage DefaultStartPageLogo()
{
    // The image is cleared to transparent so only the rounded box shows. The 0.5 inset puts the
    // 1-pixel border on pixel centres, so it stays sharp.
    QImage logo(88, 46, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(0.5, 0.5, logo.width() - 1, logo.height() - 1), 6, 6);
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(230, 180, 40));
    p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("Tavio"));
    return logo;
}

void DrawStartPage(QPainter& painter, const QRect& area, const TWebsites& sites, const QImage& logo,
    const QFont& font, bool rightToLeft, bool showContact)
{
    const int x0 = area.left();
    // half is the full width of the area. The vertical coordinates below count from 0 rather than
    // from area.top().
    const int half = area.width();
    const int height = area.height();
    painter.fillRect(area, Qt::black);

    painter.setPen(QPen(QColor(50, 50, 50), 1));
    painter.drawLine(x0 + 12, height - 12, x0 + 12, 12);
    painter.drawLine(x0 + logo.width() + 35, 70, x0 + half - 12, 70);
    painter.drawLine(x0 + 12, 280, x0 + half * 2 / 3, 280);
    if (!logo.isNull())
        painter.drawImage(QPoint(x0 + 15, 12), logo);

    QFont regular = font;
    regular.setBold(false);
    regular.setItalic(false);
    regular.setUnderline(false);
    painter.setFont(regular);
    // Each title box is three quarters of a font line high and centred in the button's
    // kWebsiteButtonHeight row. Level-1 boxes are 70 wide and the others are 110.
    const qreal boxHeight = QFontMetricsF(regular, painter.device()).height() * 0.75;
    for (const TWebsite& site : sites) {
        if (site.level < 1 || site.level > 3)
            continue;
        const qreal width = site.level == 1 ? 70 : 110;
        const QRectF box(site.left, site.top + (kWebsiteButtonHeight - boxHeight) / 2, width, boxHeight);
        painter.setPen(ToQColor(site.color));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FromAnsi(site.title));
    }

    if (showContact) {
        QFont underlined = regular;
        underlined.setUnderline(true);
        painter.setFont(underlined);
        painter.setPen(QColor(255, 255, 0, 100));
        // Right to left, the caption is measured back from twice x0, which is the right edge when
        // the area is the right half of a spread 2·x0 wide. Adding the ascent puts the top of the
        // text 30 above the bottom.
        const int x = rightToLeft ? x0 * 2 - kContactButtonWidth - 20 : x0 + 20;
        const QFontMetrics metrics(underlined, painter.device());
        painter.drawText(QPoint(x, height - 30 + metrics.ascent()), QString::fromUtf8("联系合作"));
    }
}

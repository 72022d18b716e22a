#pragma once

// Small pages and books for the annotation tests.

#include "bookdatabase.h"
#include "bookfixtures.h"
#include "testsupport.h"

#include <QImage>
#include <QPainter>

#include <memory>

// A 96-dpi page with a pattern in every pixel (stripes and a gradient), so that a restore that is
// off by one pixel or one colour step shows.
inline QImage MakeTestPage(int width = 320, int height = 240)
{
    QImage page(width, height, QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(3780);
    page.setDotsPerMeterY(3780);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(236 - (x * 7 + y) % 23, 228 - (y % 17), 204 + (x % 11));
    }
    QPainter p(&page);
    p.setPen(QColor(120, 140, 200));
    for (int y = 30; y < height; y += 30)
        p.drawLine(10, y, width - 10, y);
    return page;
}

// Bytes of two images (same size and format) compared.
inline bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        if (memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0)
            return false;
    }
    return true;
}

// Number of pixels that differ between two images of the same size.
inline int DifferingPixels(const QImage& a, const QImage& b, const QRect& area = QRect())
{
    const QRect r = area.isNull() ? a.rect() : area.intersected(a.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

// A book with the front pages, four body pages and the back pages, open Shared.
struct TestBook
{
    QString path;
    BookDatabase db;
    qint64 pageId = 0; // the first body page's id
    qint64 otherPageId = 0; // the second body page's id

    explicit TestBook(const QString& folderName)
    {
        SetUpAppFolder();
        const QString folder = MakeTestFolder(folderName);
        path = MakeBook(folder, QStringLiteral("book.pfq"));
        AddPages(path, FrontBodyBackPages(4));
        Open();
    }
    void Open(BookOpenMode mode = BookOpenMode::Shared)
    {
        db.close();
        if (db.open(path, BookKey::Book, mode) != BookOpenResult::Ok)
            throw std::runtime_error("cannot open the test book");
        pageId = db.scalar("select id from pages where pagenumber = 1").asInt64();
        otherPageId = db.scalar("select id from pages where pagenumber = 2").asInt64();
    }
    qint64 Count(const char* sql) { return db.scalar(sql).asInt64(); }
};

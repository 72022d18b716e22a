#pragma once

#include "ansistring.h"
#include "pagerenderer.h"
#include "pagestyle.h"

#include <QImage>
#include <QString>

#include <vector>

// Page rows in memory with the data-set rules of the pages query: prior() on the first row sets
// bof() and stays there, next() on the last row sets eof() and stays there.
class TVectorRows : public TPageRowSource
{
public:
    explicit TVectorRows(std::vector<TPageRow> rows)
        : m_rows(std::move(rows))
    {
    }
    bool isEmpty() const override { return m_rows.empty(); }
    bool bof() const override { return m_bof; }
    bool eof() const override { return m_eof; }
    TPageRow currentRow() const override { return m_rows.at(size_t(m_index)); }
    void next() override;
    void prior();
    void moveTo(int index);
    int index() const { return m_index; }

private:
    std::vector<TPageRow> m_rows;
    int m_index = 0;
    bool m_bof = false;
    bool m_eof = false;
};

// A compressed text page, a picture page (JPEG, scrambled as stored).
TPageRow TextRow(const AnsiString& text, int pageType = 2, int pageNumber = 1, int pageNumberType = 0);
TPageRow PictureRow(const QImage& picture, int pageType = 2, int pageNumber = 1);

// The style of a generated text book: 400 x 560 pages, "宋体" 14 points on the page metrics' grid.
TPageStyle GeneratedTextStyle(bool vertical);
// Pages of a generated Chinese novel laid out for style: a cover picture, then text pages.
std::vector<TPageRow> GeneratedTextBookRows(const TPageStyle& style, int textPages);
// A picture book: the cover and pictures of several shapes.
TPageStyle GeneratedPictureStyle(int showStyle);
std::vector<TPageRow> GeneratedPictureBookRows(int pictures);
// A coloured test picture with a gradient, a frame and a diagonal.
QImage TestPicture(QSize size, QColor base);

// Bytes of a picture in the given format ("png", "jpeg").
QByteArray EncodePicture(const QImage& picture, const char* format);

// A white two-page paper, so that every mark on a page can be told from it.
QImage WhitePaper();

// The bounding box of the pixels darker than threshold (any channel) inside area.
QRect InkBox(const QImage& image, const QRect& area, int threshold = 160);

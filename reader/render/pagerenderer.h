#pragma once

// The one routine that draws pages: RenderPage paints a page (paper, text on the book's grid or
// a picture, ruled lines, spine shade, middle line, page number, header) into a page image, and
// LoadPageContent paints the spread or single page at a page cursor. No widget is involved, so
// every page of a book can be drawn and compared headless. Main thread only (Qt fonts).

#include "ansistring.h"
#include "bookframe.h"
#include "pagegeometry.h"
#include "pagestyle.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

enum TTurnDirection { tdNone = 0, tdForward = 1, tdBack = 2 };

// Which of the page view's images a page change draws into.
enum TRenderTarget { rtNextSpread, rtShownSpread, rtSinglePage };
TRenderTarget ChooseRenderTarget(bool doublePage, bool beforeFirstRow, TTurnDirection turn);

// One row of the pages query.
struct TPageRow
{
    QByteArray image; // the content blob as stored
    int imagetype = 0; // 2 text, anything else a picture
    int pagetype = 0;
    int pagenumber = 0;
    int pagenumbertype = 0;
};

// A cursor over the page rows with the data-set rules: moving before the first row sets bof()
// and stays on it, moving past the last sets eof() and stays on it. Reading may throw.
class TPageRowSource
{
public:
    virtual ~TPageRowSource() = default;
    virtual bool isEmpty() const = 0;
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    virtual TPageRow currentRow() const = 0;
    virtual void next() = 0;
};

// Where a page stands when RenderPage draws it.
struct TPagePass
{
    int side = 1; // 0 the first page of a spread, 1 the second
    bool blank = false; // an empty page beside the cover or after the last page
    bool beforeFirstRow = false; // the cursor stands before its first row: the cover spread
    bool afterLastRow = false;
};

class TPageRenderer
{
public:
    TPageRenderer();

    void setStyle(const TPageStyle& style) { m_style = style; }
    const TPageStyle& style() const { return m_style; }
    void setView(const TRenderView& view) { m_view = view; }
    const TRenderView& view() const { return m_view; }
    void setFrameSettings(const TFrameSettings& settings) { m_settings = settings; }
    // The two-page paper texture; a null image selects the built-in one.
    void setPaper(const QImage& paper);
    const QImage& paper() const { return m_paper; }
    // Paints the start page into the blank page beside the cover; unset: the paper is drawn.
    void setStartPagePainter(std::function<void(QPainter&, const QRect&)> painter)
    {
        m_startPage = std::move(painter);
    }
    // Receives "本页打不开。" when a page cannot be read or drawn; unset: the text is dropped.
    void setMessageSink(std::function<void(const QString&)> sink) { m_message = std::move(sink); }

    // Draws the spread (double-page mode) or page at the cursor into target, which the caller
    // sizes and pins to 96 dpi. Does nothing for a book without pages. In double-page mode the
    // cursor ends on the spread's second row. False after a failure, with the message sent; the
    // pages drawn before it stay.
    bool LoadPageContent(TTurnDirection turn, TPageRowSource& rows, QImage& target);

    // Draws one page into target. Throws std::runtime_error for a picture that cannot be decoded.
    void RenderPage(QImage& target, const TPageRow& row, const TPagePass& pass);

    // The decoded text of the pages drawn since the last ClearShownText (GBK, CR LF between
    // pages): what speech, text mode and copy read.
    const AnsiString& ShownText() const { return m_shownText; }
    void ClearShownText() { m_shownText.clear(); }

    // The book thickness in pixels, known after a spine shade was drawn.
    int BookThickness() const { return m_thickness; }

    // A 96-dpi page image of the given size, ready for LoadPageContent.
    static QImage MakePageImage(QSize size);

private:
    const QImage& PaperHalf(bool right, QSize size);
    void DrawPaper(QPainter& painter, const QImage& target, bool right, const TPagePass& pass);
    void DrawTextPage(QPainter& painter, const QImage& target, bool right,
        const std::vector<AnsiString>& lines, const TPagePass& pass);
    void DrawPicturePage(QPainter& painter, const QImage& target, bool right, int pageType,
        const QImage& picture, const TPagePass& pass);
    void DrawMiddleLine(QPainter& painter, const QImage& target, int imageType, const TPagePass& pass);
    void DrawPageNumber(
        QPainter& painter, int targetWidth, bool right, const TPageRow& row, const TPagePass& pass);
    void DrawHeader(
        QPainter& painter, int targetWidth, bool right, const TPageRow& row, const TPagePass& pass);
    void Shade(QPainter& painter, const QImage& target, bool right, const TPagePass& pass);
    void AppendShownText(const AnsiString& text);
    qsizetype VisibleLineLimit(QSize target) const;

    TPageStyle m_style;
    TRenderView m_view;
    TFrameSettings m_settings;
    QImage m_paper;
    struct PaperCache
    {
        QImage image; // one half of the paper scaled to a page
    };
    PaperCache m_paperHalves[2];
    std::function<void(QPainter&, const QRect&)> m_startPage;
    std::function<void(const QString&)> m_message;
    AnsiString m_shownText;
    int m_thickness = 0;
};

// The text shown when a page cannot be opened.
QString PageOpenErrorText(); // "本页打不开。"

// Renders the first spreads of generated books, in the book frame on the desk, to PNG files in
// the test output folder, so that a person can look at the pages.

#include "bookframe.h"
#include "bookpictures.h"
#include "pagerenderer.h"
#include "renderfixtures.h"
#include "testsupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>

namespace {

// One generated book to save: the style it is laid out with, its page rows, the spread positions
// to render, and the lamp mode that goes both to the frame settings and to the desk shadow.
struct Showcase
{
    const char* name;
    TPageStyle style;
    std::vector<TPageRow> rows;
    std::vector<int> positions;
    int lampMode = 0;
};

// The whole view: desk with the book's shadow, the panel with its page edges, cut to the book's shape.
QImage BookView(
    TPageRenderer& renderer, const TPageStyle& style, int position, const QImage& spread, int lampMode)
{
    TFrameSettings settings;
    settings.lampMode = lampMode;
    // Seeding the engine with the position draws the same page edges on every run, so each saved
    // picture comes out the same each time.
    std::mt19937 engine(position);
    // DrawBookEdges gets a random integer in 0..n-1 from this lambda; n must be at least 1 for the
    // distribution's range to hold.
    const TBookEdges edges = DrawBookEdges(renderer.paper(), settings,
        [&engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); });
    const TFrameLayout layout = ComputeFrameLayout(style, 1.0, position, settings.bookEdgeThickness);
    const QImage panel = ComposeBookPanel(spread, layout, edges);
    const QSize screen(1280, 760);
    QImage desk
        = BuildWallpaper(true, EncodePicture(PaintDefaultWallpaper(), "jpeg"), QString(), screen, screen);
    // The panel is centred across the 1280 px desk and sits 70 px from the top; a panel 800 px
    // wide, for example, starts at x = (1280 - 800) / 2 = 240.
    const QRect panelRect((screen.width() - panel.width()) / 2, 70, panel.width(), panel.height());
    // The shadow goes onto the desk first, so the panel painted afterwards lies over it.
    DrawWallpaperShadow(desk, panelRect, lampMode);
    // At position 1 the whole panel rectangle is kept; at any other position the panel is cut to
    // the book's outline, built from the page block's horizontal span in the layout and the
    // spine-top picture.
    const QRegion shape = position == 1
        ? QRegion(panel.rect())
        : BookShapeRegion(
            panel.size(), QRect(layout.pbLeft, 0, layout.pbWidth, panel.height()), PaintSpineTop());
    QPainter painter(&desk);
    painter.setClipRegion(shape.translated(panelRect.topLeft()));
    painter.drawImage(panelRect.topLeft(), panel);
    return desk;
}

} // namespace

TEST(Showcase, firstSpreadsOfGeneratedBooksAsPictures)
{
    std::vector<Showcase> books;
    {
        TPageStyle style = GeneratedTextStyle(false);
        books.push_back({ "text", style, GeneratedTextBookRows(style, 8), { 1, 3, 5 } });
        // PageCount can only be set after the rows exist, since it is their number; the first book
        // copies the style back, the others set the field in place, with the same result.
        style.PageCount = int(books.back().rows.size());
        books.back().style = style;
    }
    {
        TPageStyle style = GeneratedTextStyle(true);
        style.RightTurn = true;
        style.PageNumberStyle = 2;
        books.push_back({ "vertical", style, GeneratedTextBookRows(style, 8), { 1, 3 } });
        books.back().style.PageCount = int(books.back().rows.size());
    }
    {
        TPageStyle style = GeneratedTextStyle(false);
        // Forty text pages and only position 5, with lamp mode 1.
        books.push_back({ "lamp", style, GeneratedTextBookRows(style, 40), { 5 }, 1 });
        books.back().style.PageCount = int(books.back().rows.size());
    }
    // showStyle 0, 1 and 2 give the file names stretch, fit and fill.
    for (int showStyle = 0; showStyle <= 2; ++showStyle) {
        TPageStyle style = GeneratedPictureStyle(showStyle);
        books.push_back({ showStyle == 0 ? "picture-stretch"
                : showStyle == 1         ? "picture-fit"
                                         : "picture-fill",
            style, GeneratedPictureBookRows(6), { 1, 3, 5 } });
        books.back().style.PageCount = int(books.back().rows.size());
    }

    const QString folder = TestOutputFolder() + QStringLiteral("/renderer");
    QDir().mkpath(folder);
    for (Showcase& book : books) {
        // A renderer per book keeps one book's style, paper and frame settings from reaching the
        // next.
        TPageRenderer renderer;
        renderer.setStyle(book.style);
        renderer.setPaper(PaintDefaultPaper());
        TFrameSettings settings;
        settings.lampMode = book.lampMode;
        renderer.setFrameSettings(settings);
        const TPageGrid grid = ComputePageGrid(book.style, 1.0);
        // The spread width comes from this layout computed for position 1, so every position of a
        // book renders into an image of the same size.
        const TFrameLayout layout = ComputeFrameLayout(book.style, 1.0, 1, true);
        for (int position : book.positions) {
            TRenderView view;
            view.position = position;
            view.panelHeight = grid.pageHeight;
            renderer.setView(view);
            // A new row source per position starts at row 0 with bof and eof cleared.
            TVectorRows rows(book.rows);
            // Position 1 calls prior on the first row, which sets bof; position p moves to row p -
            // 2, e.g. position 5 starts at row 3, before the content is loaded forward.
            if (position == 1)
                rows.prior();
            else
                rows.moveTo(position - 2);
            QImage spread = TPageRenderer::MakePageImage(QSize(layout.pbWidth, grid.pageHeight));
            // Clearing first means the check below sees only the text this spread put on its
            // pages.
            renderer.ClearShownText();
            ASSERT_TRUE(renderer.LoadPageContent(tdForward, rows, spread)) << book.name << " " << position;
            // Only text books (BookType 0) past position 1 must have shown text.
            if (position > 1 && book.style.BookType == 0) {
                EXPECT_FALSE(renderer.ShownText().isEmpty()) << book.name;
            }
            const QImage bookView = BookView(renderer, book.style, position, spread, book.lampMode);
            // Gives names such as "text-spread3.png" in the renderer subfolder.
            const QString file
                = folder + QStringLiteral("/%1-spread%2.png").arg(QString::fromUtf8(book.name)).arg(position);
            ASSERT_TRUE(bookView.save(file)) << file.toStdString();
        }
    }
}

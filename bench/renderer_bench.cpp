/*
 * Times how long it takes to draw a two-page spread, to build the desk wallpaper with its shadow,
 * and to draw the book's edges. The spread benchmarks build their page rows once, wrap them in
 * SpreadRows, and load them each iteration into one screen-sized image that is reused across
 * iterations. The wallpaper benchmarks share one JPEG, painted and encoded before the loop starts.
 * One passes it straight to BuildWallpaper, the other goes through a TWallpaperCache while the
 * panel width changes. main chooses a Qt platform before creating the QGuiApplication that the
 * painting needs.
 */
#include "benchmain.h"
#include "bookformat.h"
#include "bookframe.h"
#include "bookpictures.h"
#include "pagerenderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kZoom = 1.925; // a 561-pixel page grown to the screen's height

// Rows of a two-page spread, read as the pages query hands them out.
class SpreadRows : public TPageRowSource
{
public:
    explicit SpreadRows(std::vector<TPageRow> rows)
        : m_rows(std::move(rows))
    {
    }
    // This must run before every load. next() stops on the last row with eof set, so without a
    // rewind the second iteration would start at eof.
    void rewind() { m_index = 0, m_eof = false; }
    bool isEmpty() const override { return m_rows.empty(); }
    bool bof() const override { return false; }
    bool eof() const override { return m_eof; }
    TPageRow currentRow() const override { return m_rows[m_index]; }
    void next() override
    {
        // The index never steps past the last row. With two rows, the first next() moves the index
        // from 0 to 1, and the second only sets eof, so currentRow still reads row 1.
        if (m_index + 1 < m_rows.size())
            ++m_index;
        else
            m_eof = true;
    }

private:
    std::vector<TPageRow> m_rows;
    size_t m_index = 0;
    bool m_eof = false;
};

// The page geometry is fixed. Only bookType differs between the benchmarks: 0 for the text spread,
// 1 for the picture spread.
TPageStyle BenchStyle(int bookType)
{
    TPageStyle style;
    style.BookType = bookType;
    style.PageWidth = 476;
    style.PageHeight = 560;
    style.PageRoll = 40;
    style.LeftMargin = 30;
    style.TopMargin = 40;
    style.LineHeight = 25;
    style.LineCount = 20;
    style.GlyphHeight = 19;
    style.FontName = QStringLiteral("宋体");
    style.FontSize = 14;
    style.FontAntialias = true;
    style.HasFontAntialiasColumn = true;
    style.HasBookVersion = true;
    style.TextLineColor = 0x9CB4C8;
    style.PageNumberStyle = 1;
    style.PageHeaderStyle = 1;
    style.PagePictureShowStyle = 1;
    style.Title = ToAnsi(QStringLiteral("山居夜话"));
    style.PageCount = 300;
    return style;
}

TPageRow TextPage(int number)
{
    QString text;
    const QString line = QStringLiteral("山间的夜来得早，灯下翻开一本旧书，窗外风过竹");
    // This makes twenty lines, as many as the style's LineCount, each ending in CRLF.
    for (int i = 0; i < 20; ++i)
        text += line + QStringLiteral("\r\n");
    TPageRow row;
    row.image = EncodeTextPage(ToAnsi(text), true);
    row.imagetype = 2;
    row.pagetype = 2;
    row.pagenumber = number;
    return row;
}

TPageRow PicturePage(int number)
{
    QImage picture(1200, 1600, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 1200, 1600);
    gradient.setColorAt(0, QColor(60, 120, 200));
    gradient.setColorAt(1, QColor(20, 40, 90));
    painter.fillRect(picture.rect(), gradient);
    // The painter has to end before the picture is encoded, because it is still active on the
    // image until then.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(picture);
    TPageRow row;
    row.image = EncodePicturePage(jpeg);
    row.imagetype = 1;
    row.pagetype = 2;
    row.pagenumber = number;
    return row;
}

void RenderSpreads(benchmark::State& state, int bookType, std::vector<TPageRow> rows)
{
    // Renderer, style, view and target are set up once, outside the timed loop, so each iteration
    // times only the loading of the spread.
    TPageRenderer renderer;
    renderer.setStyle(BenchStyle(bookType));
    TRenderView view;
    view.zoom = kZoom;
    view.position = 41;
    view.panelHeight = kHeight;
    renderer.setView(view);
    SpreadRows source(std::move(rows));
    QImage target = TPageRenderer::MakePageImage(QSize(kWidth, kHeight));
    for (auto _ : state) {
        source.rewind();
        // Each pass starts with the renderer's shown text cleared, as the first pass did.
        renderer.ClearShownText();
        if (!renderer.LoadPageContent(tdForward, source, target))
            state.SkipWithError("spread not drawn");
        benchmark::ClobberMemory();
    }
    // One spread is counted per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_TextSpread(benchmark::State& state)
{
    RenderSpreads(state, 0, { TextPage(40), TextPage(41) });
}
BENCHMARK(BM_TextSpread)->Unit(benchmark::kMillisecond);

void BM_PictureSpread(benchmark::State& state)
{
    RenderSpreads(state, 1, { PicturePage(40), PicturePage(41) });
}
BENCHMARK(BM_PictureSpread)->Unit(benchmark::kMillisecond);

QByteArray WallpaperJpeg()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The default wallpaper is painted at 1280×1024 and encoded here, so every timed loop decodes
    // a real JPEG.
    QImageWriter(&buffer, "jpeg").write(PaintDefaultWallpaper(QSize(1280, 1024)));
    return jpeg;
}

// Everything anew: the picture decoded and laid out, the shadow drawn. Arg: the lamp mode.
void BM_WallpaperWithShadow(benchmark::State& state)
{
    const QByteArray jpeg = WallpaperJpeg();
    for (auto _ : state) {
        QImage desk = BuildWallpaper(true, jpeg, QString(), QSize(kWidth, kHeight), QSize(kWidth, kHeight));
        // The shadow box is inset 40 pixels left and right and 40 pixels from the bottom: at
        // 1920×1080 it is 1840×1040 at x 40.
        DrawWallpaperShadow(desk, QRect(40, 0, kWidth - 80, kHeight - 40), int(state.range(0)));
        benchmark::DoNotOptimize(desk.constBits());
    }
}
BENCHMARK(BM_WallpaperWithShadow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the reader's window pays, through its cache, when the panel's width changes:
//   /0 to a width never shown before (the shadow drawn, the desk kept);
//   /1 between the cover's width and the spread's, as turning from and to the cover does;
//   /2 with nothing changed.
void BM_WallpaperCache(benchmark::State& state)
{
    const QByteArray jpeg = WallpaperJpeg();
    const QSize screen(kWidth, kHeight);
    TWallpaperCache cache;
    // This call, outside the loop, fills the cache for the full panel width of 1840, so case /2
    // hits the cache from its first iteration.
    cache.Wallpaper(true, jpeg, QString(), screen, screen, true, QRect(40, 0, kWidth - 80, kHeight - 40), 0);
    int k = 0;
    QImage shown; // the window's wallpaper box keeps what it was given last
    for (auto _ : state) {
        int width = kWidth - 80;
        if (state.range(0) == 0)
            width = 1000 + (k++ % 800); // the cache keeps only a few sizes
        else if (state.range(0) == 1)
            width = (k++ % 2) != 0 ? kWidth / 2 : kWidth - 80;
        // The panel is centred. A width of 1840 gives x = (1920 − 1840) / 2 = 40, the same box as
        // the warm-up call.
        const QRect panel((kWidth - width) / 2, 0, width, kHeight - 40);
        shown = cache.Wallpaper(true, jpeg, QString(), screen, screen, true, panel, 0);
        benchmark::DoNotOptimize(shown.constBits());
    }
}
BENCHMARK(BM_WallpaperCache)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BookEdges(benchmark::State& state)
{
    const QImage paper = PaintDefaultPaper();
    unsigned seed = 1;
    for (auto _ : state) {
        // This linear congruential generator starts from seed 1, so every run gets the same
        // sequence. The seed carries over between iterations, and the result takes the high bits
        // (seed >> 16) modulo n, giving a value in [0, n).
        const TBookEdges edges = DrawBookEdges(paper, TFrameSettings(), [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % unsigned(n));
        });
        benchmark::DoNotOptimize(edges.left[5].constBits());
    }
}
BENCHMARK(BM_BookEdges)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set only when none was chosen, so the benchmark also runs with no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}

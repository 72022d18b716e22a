#include "turnpainter.h"

#include "bookframe.h"
#include "rounding.h"
#include "turngeometry.h"

#include <QGlobalStatic>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The frame is drawn row by row here rather than through QPainter: the rotated, smooth draw of the
// leaf through the raster engine cost several milliseconds a frame at 1920x1080, most of it in
// handing small batches of spans to its threads.

namespace {

// Premultiplied pixel times a / 255, each channel rounded.
inline quint32 ByteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// The four pixels around a sample mixed by the sample's offsets dx, dy (0..255, in 256ths).
inline quint32 Bilinear(quint32 tl, quint32 tr, quint32 bl, quint32 br, int dx, int dy)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i left
        = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(tl)), _mm_cvtsi32_si128(int(bl))), zero);
    const __m128i right
        = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(tr)), _mm_cvtsi32_si128(int(br))), zero);
    const __m128i across
        = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(short(256 - dx))),
                             _mm_mullo_epi16(right, _mm_set1_epi16(short(dx)))),
            8);
    const __m128i bottom = _mm_unpackhi_epi64(across, across);
    const __m128i down
        = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(across, _mm_set1_epi16(short(256 - dy))),
                             _mm_mullo_epi16(bottom, _mm_set1_epi16(short(dy)))),
            8);
    return quint32(_mm_cvtsi128_si32(_mm_packus_epi16(down, down)));
#else
    const auto mix = [](quint32 x, quint32 a, quint32 y, quint32 b) {
        quint32 t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
        t = (t >> 8) & 0xff00ff;
        x = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
        return (x & 0xff00ff00) | t;
    };
    const quint32 top = mix(tl, quint32(256 - dx), tr, quint32(dx));
    const quint32 bottom = mix(bl, quint32(256 - dx), br, quint32(dx));
    return mix(top, quint32(256 - dy), bottom, quint32(dy));
#endif
}

// The x extent of a convex polygon within the rows y0 <= y <= y1; false when it misses them.
bool XExtent(const QPolygonF& polygon, double y0, double y1, double& left, double& right)
{
    left = 1e300;
    right = -1e300;
    const int n = int(polygon.size());
    for (int i = 0; i < n; ++i) {
        const QPointF p = polygon[i];
        const QPointF q = polygon[(i + 1) % n];
        if (p.y() >= y0 && p.y() <= y1) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
        }
        for (const double y : { y0, y1 }) {
            if ((p.y() < y && q.y() > y) || (p.y() > y && q.y() < y)) {
                const double x = p.x() + (q.x() - p.x()) * (y - p.y()) / (q.y() - p.y());
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return left <= right;
}

// The pixels of row y whose centres lie in the convex polygon, as [first, end) within [lo, hi):
// the pixels an aliased fill or clip of the polygon takes.
void CentresInside(const QPolygonF& polygon, int y, int lo, int hi, int& first, int& end)
{
    double left, right;
    first = end = lo;
    if (!XExtent(polygon, y + 0.5, y + 0.5, left, right))
        return;
    first = std::max(lo, int(std::ceil(left - 0.5)));
    end = std::min(hi, int(std::ceil(right - 0.5)));
    end = std::max(end, first);
}

// Narrows [first, end) to the steps k at which f0 + step * k stays within [lo, hi).
void KeepWithin(qint64 f0, qint64 step, qint64 lo, qint64 hi, int& first, int& end)
{
    const auto floorDiv = [](qint64 a, qint64 b) {
        qint64 q = a / b;
        if (a % b != 0 && (a < 0) != (b < 0))
            --q;
        return q;
    };
    const auto ceilDiv = [&](qint64 a, qint64 b) { return -floorDiv(-a, b); };
    const auto narrow = [&](qint64 low, qint64 high) {
        first = int(std::clamp<qint64>(low, first, end));
        end = int(std::clamp<qint64>(high, first, end));
    };
    if (step == 0) {
        if (f0 < lo || f0 >= hi)
            end = first;
    } else if (step > 0) {
        narrow(ceilDiv(lo - f0, step), floorDiv(hi - 1 - f0, step) + 1);
    } else {
        narrow(ceilDiv(hi - 1 - f0, step), floorDiv(lo - f0, step) + 1);
    }
}

// A shadow band along the fold: black whose alpha follows a gradient, within a turned rectangle.
struct TShade
{
    QPolygonF area;
    double gx = 0, gy = 0, g0 = 0; // the gradient position of a point: gx * x + gy * y + g0
    std::array<quint8, 1024> alpha {}; // as fine as QPainter's gradient table
};

// The band in the pixels it is drawn on, with its alpha as a table.
void AddShade(std::vector<TShade>& shades, const TCurlBand& band)
{
    const QRectF& rect = band.rect;
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    TShade shade;
    shade.area = band.at.map(QPolygonF(rect));
    const QPointF start = band.at.map(band.topToBottom ? rect.topLeft() : rect.bottomLeft());
    const QPointF end = band.at.map(band.topToBottom ? rect.bottomLeft() : rect.topLeft());
    const QPointF along = end - start;
    const double length2 = QPointF::dotProduct(along, along);
    shade.gx = along.x() / length2;
    shade.gy = along.y() / length2;
    shade.g0 = -QPointF::dotProduct(start, along) / length2;
    const QGradientStops stops = BlendGradient(QPointF(), QPointF(), QColor(0, 0, 0, band.alpha),
        QColor(0, 0, 0, 0), { 0.0, band.f, 1.0 }, band.positions)
                                     .stops();
    for (int i = 0; i < int(shade.alpha.size()); ++i) {
        const double t = i / double(shade.alpha.size() - 1);
        size_t k = 1;
        while (k + 1 < size_t(stops.size()) && stops[k].first < t)
            ++k;
        const double t0 = stops[k - 1].first;
        const double t1 = stops[k].first;
        const double a0 = stops[k - 1].second.alpha();
        const double a1 = stops[k].second.alpha();
        const double w = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) : 1.0;
        shade.alpha[size_t(i)] = quint8(std::lround(a0 + (a1 - a0) * w));
    }
    shades.push_back(shade);
}

// Darkens the pixels [first, end) of row y by the shades over them.
void ApplyShades(quint32* row, int y, int first, int end, const std::vector<TShade>& shades)
{
    const double yc = y + 0.5;
    for (const TShade& shade : shades) {
        int from, to;
        CentresInside(shade.area, y, first, end, from, to);
        // The gradient position as an index into the alpha table, 16.16.
        const double scale = double(shade.alpha.size() - 1) * 65536;
        qint64 t = std::llround((shade.gx * (from + 0.5) + shade.gy * yc + shade.g0) * scale + 32768);
        const qint64 step = std::llround(shade.gx * scale);
        const qint64 last = qint64(shade.alpha.size() - 1);
        for (int x = from; x < to; ++x, t += step) {
            const quint32 a = shade.alpha[size_t(std::clamp<qint64>(t >> 16, 0, last))];
            if (a != 0)
                row[x] = (a << 24) + ByteMul(row[x], 255 - a);
        }
    }
}

// The leaf image drawn turned into out: each pixel samples the leaf between its four nearest
// pixels, and the edges of the leaf image cover the part of each pixel they cut off.
class TLeafDraw
{
public:
    TLeafDraw(const quint32* leaf, int stride, const QRect& part, const QTransform& leafToOut,
        const QPolygonF& opaque, const QRect& clip)
        : m_leaf(leaf)
        , m_stride(stride)
        , m_L(part.left())
        , m_R(part.right())
        , m_T(part.top())
        , m_B(part.bottom())
        , m_toLeaf(leafToOut.inverted())
        , m_quad(leafToOut.map(QPolygonF(QRectF(part))))
        , m_landed(leafToOut.map(opaque))
        , m_clip(clip)
        , m_stepX(std::llround(m_toLeaf.m11() * 65536))
        , m_stepY(std::llround(m_toLeaf.m12() * 65536))
    {
        const QPointF centre = (m_quad[0] + m_quad[1] + m_quad[2] + m_quad[3]) / 4;
        for (int i = 0; i < 4; ++i) {
            const QPointF p = m_quad[i];
            const QPointF q = m_quad[(i + 1) % 4];
            const double length = std::hypot(q.x() - p.x(), q.y() - p.y());
            TEdge e { (p.y() - q.y()) / length, (q.x() - p.x()) / length, 0 };
            e.c = -(e.nx * p.x() + e.ny * p.y());
            if (e.nx * centre.x() + e.ny * centre.y() + e.c < 0)
                e = { -e.nx, -e.ny, -e.c };
            m_edges[size_t(i)] = e;
        }
    }

    // Draws over the rows [first, last) of out, in tiles a few rows high, so the part of the leaf
    // they read stays in the cache from one row to the next.
    void Rows(uchar* bits, qsizetype stride, int first, int last) const
    {
        constexpr int kTileWidth = 64;
        std::array<TRow, 8> rows;
        for (int top = first; top < last; top += int(rows.size())) {
            const int count = std::min(int(rows.size()), last - top);
            int left = INT_MAX, right = INT_MIN;
            for (int i = 0; i < count; ++i) {
                Plan(top + i, rows[size_t(i)]);
                rows[size_t(i)].pixels = reinterpret_cast<quint32*>(bits + (top + i) * stride);
                if (rows[size_t(i)].from < rows[size_t(i)].to) {
                    left = std::min(left, rows[size_t(i)].from);
                    right = std::max(right, rows[size_t(i)].to);
                }
            }
            for (int x = left; x < right; x += kTileWidth) {
                for (int i = 0; i < count; ++i) {
                    const TRow& row = rows[size_t(i)];
                    const int from = std::max(row.from, x);
                    const int to = std::min(row.to, x + kTileWidth);
                    if (from < to)
                        Span(row, from - row.from, to - row.from);
                }
            }
        }
    }

private:
    struct TEdge
    {
        double nx, ny, c; // distance inside the edge: nx * x + ny * y + c
    };
    // One row's pixels the leaf may change, from + k for k in [0, to - from); inner ones
    // (k in [inner, innerEnd)) are wholly inside the leaf image with their four neighbours in it.
    struct TRow
    {
        quint32* pixels = nullptr;
        int from = 0, to = 0, inner = 0, innerEnd = 0;
        qint64 fx = 0, fy = 0; // the sample at from, 16.16 in the leaf's pixels
        std::array<double, 4> inside {}; // at from, plus the half pixel the cover reaches
    };

    void Plan(int y, TRow& row) const
    {
        row.from = row.to = 0;
        if (y < m_clip.top() || y > m_clip.bottom())
            return;
        const double yc = y + 0.5;
        double q0, q1, m0, m1;
        // Pixels the leaf image's edges reach, and those its opaque part can tint.
        if (!XExtent(m_quad, y - 0.5, y + 1.5, q0, q1) || !XExtent(m_landed, yc - 2, yc + 2, m0, m1))
            return;
        row.from = std::max(m_clip.left(), int(std::floor(std::max(q0 - 1, m0 - 2))));
        row.to = std::min(m_clip.right() + 1, int(std::ceil(std::min(q1 + 1, m1 + 2))));
        if (row.from >= row.to)
            return;
        const QPointF s = m_toLeaf.map(QPointF(row.from + 0.5, yc));
        row.fx = std::llround((s.x() - 0.5) * 65536);
        row.fy = std::llround((s.y() - 0.5) * 65536);
        for (size_t i = 0; i < 4; ++i)
            row.inside[i] = m_edges[i].nx * (row.from + 0.5) + m_edges[i].ny * yc + m_edges[i].c + 0.5;
        // The bounds are drawn a pixel in: the rest take the long way.
        row.inner = 0;
        row.innerEnd = row.to - row.from;
        KeepWithin(row.fx, m_stepX, qint64(m_L) << 16, qint64(m_R) << 16, row.inner, row.innerEnd);
        KeepWithin(row.fy, m_stepY, qint64(m_T) << 16, qint64(m_B) << 16, row.inner, row.innerEnd);
        for (size_t i = 0; i < 4 && row.inner < row.innerEnd; ++i) {
            const double nx = m_edges[i].nx;
            const double k = (1 - row.inside[i]) / (nx != 0 ? nx : 1);
            if (nx > 0)
                row.inner = std::max(row.inner, int(std::ceil(std::min(k, 1e9))) + 1);
            else if (nx < 0)
                row.innerEnd = std::min(row.innerEnd, int(std::floor(std::max(k, -1e9))));
            else if (row.inside[i] < 1)
                row.innerEnd = row.inner;
        }
        row.innerEnd = std::max(row.inner, row.innerEnd);
    }

    void Span(const TRow& row, int k0, int k1) const
    {
        const int innerFrom = std::clamp(row.inner, k0, k1);
        const int innerTo = std::clamp(row.innerEnd, innerFrom, k1);
        for (int k = k0; k < innerFrom; ++k)
            EdgePixel(row, k);
        qint64 fx = row.fx + m_stepX * innerFrom;
        qint64 fy = row.fy + m_stepY * innerFrom;
        quint32* out = row.pixels + row.from;
        for (int k = innerFrom; k < innerTo; ++k, fx += m_stepX, fy += m_stepY) {
            const quint32* above = m_leaf + size_t(fy >> 16) * size_t(m_stride) + size_t(fx >> 16);
            const quint32* below = above + m_stride;
            const quint32 pixel = Bilinear(
                above[0], above[1], below[0], below[1], int((fx >> 8) & 0xff), int((fy >> 8) & 0xff));
            const quint32 alpha = pixel >> 24;
            if (alpha == 255)
                out[k] = pixel;
            else if (alpha != 0)
                out[k] = pixel + ByteMul(out[k], 255 - alpha);
        }
        for (int k = innerTo; k < k1; ++k)
            EdgePixel(row, k);
    }

    void EdgePixel(const TRow& row, int k) const
    {
        double coverage = 1;
        for (size_t i = 0; i < 4; ++i) {
            const double c = row.inside[i] + m_edges[i].nx * k;
            if (c < 1)
                coverage *= std::max(c, 0.0);
        }
        if (coverage <= 0)
            return;
        const qint64 fx = row.fx + m_stepX * k;
        const qint64 fy = row.fy + m_stepY * k;
        const int x1 = int(fx >> 16);
        const int y1 = int(fy >> 16);
        const int xa = std::clamp(x1, m_L, m_R), xb = std::clamp(x1 + 1, m_L, m_R);
        const quint32* above = m_leaf + size_t(std::clamp(y1, m_T, m_B)) * size_t(m_stride);
        const quint32* below = m_leaf + size_t(std::clamp(y1 + 1, m_T, m_B)) * size_t(m_stride);
        quint32 pixel = Bilinear(
            above[xa], above[xb], below[xa], below[xb], int((fx >> 8) & 0xff), int((fy >> 8) & 0xff));
        if (coverage < 1)
            pixel = ByteMul(pixel, quint32(std::lround(coverage * 255)));
        const quint32 alpha = pixel >> 24;
        quint32& out = row.pixels[row.from + k];
        if (alpha != 0)
            out = alpha == 255 ? pixel : pixel + ByteMul(out, 255 - alpha);
    }

    const quint32* m_leaf;
    const int m_stride;
    const int m_L, m_R, m_T, m_B; // the leaf's pixels a sample may take, inclusive
    const QTransform m_toLeaf;
    const QPolygonF m_quad; // the leaf image in out
    const QPolygonF m_landed; // its opaque part in out
    const QRect m_clip;
    const qint64 m_stepX, m_stepY; // a pixel to the right in out, 16.16 in the leaf
    std::array<TEdge, 4> m_edges;
};

// Runs rows(first, last) over bands of the rows [0, count): on the caller and, for a large job,
// on a few pool threads. A helper that starts after the job is done finds nothing and leaves, so
// the caller never waits for a thread that has not got a core yet.
class TRowJob
{
public:
    static void Run(int count, qint64 pixels, const std::function<void(int, int)>& rows)
    {
        constexpr qint64 kPixelsForHelpers = 150000;
        const int helpers
            = pixels >= kPixelsForHelpers ? std::min(kHelpers, QThread::idealThreadCount() - 1) : 0;
        if (helpers <= 0 || count < 2 * kBand) {
            rows(0, count);
            return;
        }
        const auto job = std::make_shared<TRowJob>(count, &rows);
        for (int i = 0; i < helpers; ++i)
            Pool()->start([job] { job->Work(); });
        job->Work();
        std::unique_lock<std::mutex> lock(job->m_mutex);
        job->m_finished.wait(lock, [&] { return job->m_bandsDone == job->m_bands; });
    }

    TRowJob(int count, const std::function<void(int, int)>* rows)
        : m_count(count)
        , m_bands((count + kBand - 1) / kBand)
        , m_rows(rows)
    {
    }

private:
    static constexpr int kBand = 8; // rows taken at a time
    static constexpr int kHelpers = 3;

    static QThreadPool* Pool();

    void Work()
    {
        for (;;) {
            const int band = m_next.fetch_add(1);
            if (band >= m_bands)
                return;
            (*m_rows)(band * kBand, std::min(m_count, (band + 1) * kBand));
            std::lock_guard<std::mutex> lock(m_mutex);
            if (++m_bandsDone == m_bands)
                m_finished.notify_all();
        }
    }

    const int m_count;
    const int m_bands;
    const std::function<void(int, int)>* m_rows; // called only for a band taken before the last is done
    std::atomic<int> m_next { 0 };
    std::mutex m_mutex;
    std::condition_variable m_finished;
    int m_bandsDone = 0;
};

// The painter's own threads: nothing else queued on them can hold a frame up.
Q_GLOBAL_STATIC(QThreadPool, rowPool)

QThreadPool* TRowJob::Pool()
{
    static QThreadPool* const pool = [] {
        QThreadPool* threads = rowPool();
        threads->setMaxThreadCount(kHelpers);
        return threads;
    }();
    return pool;
}

bool IsPremultiplied32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

const quint32* Row(const QImage& image, int y)
{
    return reinterpret_cast<const quint32*>(image.constScanLine(y));
}

} // namespace

TCurlLayout CurlLayout(const TCurlFrame& frame, int width, int height)
{
    TCurlLayout layout;
    const int W = layout.W = width;
    const int H = layout.H = height;
    const int half = layout.half = RoundHalfEven(W / 2.0);
    const double a = half + 2;
    const double h = frame.cutTop ? H : H + 2;
    const double d = frame.d;
    const double theta = frame.theta;
    const double length = d / SafeCos(theta);
    const bool lamp = frame.lampMode == 1;
    const bool fromRight = layout.fromRight = frame.direction != 2;
    layout.region = FoldRegion(d, theta, a, h, fromRight);
    layout.mirrored = FoldRegion(d, theta, a, h, !fromRight);
    // Where the leaf lands: its back is drawn turned about the fold.
    if (fromRight) {
        layout.leafTransform.translate(W - d + 2, H);
        layout.leafTransform.rotate(180 - 2 * theta);
        layout.leafAt = QPointF(4 - d, -H);
    } else {
        layout.leafTransform.translate(d - 2, H);
        layout.leafTransform.rotate(-(180 - 2 * theta));
        layout.leafAt = QPointF(d - half - 3, -H);
    }
    layout.leafPart = layout.mirrored.polygon.boundingRect()
                          .toAlignedRect()
                          .adjusted(-2, -2, 2, 2)
                          .intersected(QRect(0, 0, half, H));

    QTransform cast;
    QTransform leaf;
    if (fromRight) {
        cast.translate(W - d, H);
        cast.rotate(-theta);
        const double castWidth = std::max(20.0, lamp ? d / 2 : d / 3);
        layout.castBands.push_back(
            { cast, QRectF(0, 0, length, castWidth), true, lamp ? 150 : 100, lamp ? 0.7 : 0.8 });
        if (lamp)
            layout.castBands.push_back({ cast, QRectF(0, 0, length, 20), true, 100, 0.7 });
        leaf.translate(d, H);
        leaf.rotate(theta + 180);
        const double leafWidth = std::max(20.0, lamp ? d / 2 : 30.0);
        layout.leafBands.push_back(
            { leaf, QRectF(0, 1 - leafWidth, length, leafWidth), false, lamp ? 120 : 80, 0.7 });
        if (lamp)
            layout.leafBands.push_back(
                { leaf, QRectF(0, -19, length, 20), false, 100, 0.7, { 0.0, 0.5, 1.0 } });
    } else {
        cast.translate(d, H);
        cast.rotate(theta);
        const double castWidth = std::max(20.0, lamp ? 30.0 : d / 3);
        layout.castBands.push_back(
            { cast, QRectF(-length, 0, length, castWidth), true, lamp ? 150 : 100, lamp ? 0.7 : 0.8 });
        leaf.translate(W / 2.0 - d, H);
        leaf.rotate(-theta);
        const double leafWidth = std::max(20.0, lamp ? d / 3 : 30.0);
        layout.leafBands.push_back({ leaf, QRectF(0, -1, length, leafWidth), true, 80, 0.7 });
        if (lamp)
            layout.leafBands.push_back({ leaf, QRectF(0, -1, length, 20), true, 60, 0.7, { 0.0, 0.5, 1.0 } });
    }
    return layout;
}

void TCurlPainter::Paint(QImage& out, const QImage& old, const QImage& next, const TCurlFrame& frame)
{
    if (out.size() != old.size() || next.size() != old.size() || old.isNull())
        return;
    // Rows are read and written as premultiplied 32-bit pixels: other formats go through a copy.
    if (!IsPremultiplied32(out)) {
        const QImage::Format format = out.format();
        out.convertTo(QImage::Format_ARGB32_Premultiplied);
        Paint(out, old, next, frame);
        out.convertTo(format);
        return;
    }
    if (!IsPremultiplied32(old) || !IsPremultiplied32(next)) {
        Paint(out, old.convertToFormat(QImage::Format_ARGB32_Premultiplied),
            next.convertToFormat(QImage::Format_ARGB32_Premultiplied), frame);
        return;
    }

    const TCurlLayout layout = CurlLayout(frame, old.width(), old.height());
    const int W = layout.W;
    const int H = layout.H;
    const int half = layout.half;
    const bool fromRight = layout.fromRight;
    const QRect leafPart = layout.leafPart;
    // The spread's pixels this frame draws over (with a margin for the anti-aliased edges).
    const QRect spread(0, 0, W, H);
    const QRect drawn
        = (layout.region.polygon.translated(fromRight ? half : 0, 0).boundingRect().toAlignedRect()
            | layout.leafTransform.mapRect(QRectF(leafPart).translated(layout.leafAt)).toAlignedRect())
              .adjusted(-2, -2, 2, 2)
              .intersected(spread);
    // Every frame starts from the clean old spread: within a turn only what the last frame drew
    // differs from it.
    const QRect restore = m_inTurn ? (m_drawn | drawn) : spread;
    m_drawn = drawn;

    // The uncovered part of the new page, with the shadow the leaf casts on it; the back of the
    // leaf, the page that comes into view on the other side, opaque inside the mirrored region
    // and transparent around it.
    const int pageLeft = fromRight ? half : 0;
    const int pageEnd = fromRight ? W : half;
    const QPolygonF uncovered = layout.region.polygon.translated(pageLeft, 0);
    std::vector<TShade> castShades;
    for (const TCurlBand& band : layout.castBands)
        AddShade(castShades, band);
    std::vector<TShade> leafShades;
    for (const TCurlBand& band : layout.leafBands)
        AddShade(leafShades, band);
    if (m_leaf.size() != size_t(half) * size_t(H))
        m_leaf.assign(size_t(half) * size_t(H), 0);
    const int leafSource = fromRight ? 0 : half; // where the leaf's columns start in next
    const int leafColumns = std::min(half, W - leafSource);
    TRowJob::Run(leafPart.height(), qint64(leafPart.height()) * leafPart.width(), [&](int first, int last) {
        for (int y = leafPart.top() + first; y < leafPart.top() + last; ++y) {
            quint32* row = m_leaf.data() + size_t(y) * size_t(half);
            std::fill(row + leafPart.left(), row + leafPart.right() + 1, 0u);
            int from, to;
            CentresInside(layout.mirrored.polygon, y, leafPart.left(), leafPart.right() + 1, from, to);
            // An odd spread leaves the leaf's last column without a page under it: the shades
            // still darken it.
            const int copied = std::min(to, leafColumns);
            if (from < copied)
                std::memcpy(row + from, Row(next, y) + leafSource + from, size_t(copied - from) * 4);
            ApplyShades(row, y, from, to, leafShades);
        }
    });

    // Then out, a few rows at a time: the old spread, the uncovered page and its shades, and the
    // leaf turned over them while the rows are still in the cache.
    const TLeafDraw leafDraw(m_leaf.data(), half, leafPart,
        QTransform::fromTranslate(layout.leafAt.x(), layout.leafAt.y()) * layout.leafTransform,
        layout.mirrored.polygon, drawn);
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    TRowJob::Run(restore.height(), qint64(restore.height()) * restore.width(), [&](int first, int last) {
        for (int y = restore.top() + first; y < restore.top() + last; ++y) {
            quint32* row = reinterpret_cast<quint32*>(outBits + y * outStride);
            const quint32* oldRow = Row(old, y);
            int from, to;
            CentresInside(uncovered, y, std::max(pageLeft, restore.left()),
                std::min(pageEnd, restore.right() + 1), from, to);
            if (from < to) {
                std::memcpy(row + restore.left(), oldRow + restore.left(), size_t(from - restore.left()) * 4);
                std::memcpy(row + from, Row(next, y) + from, size_t(to - from) * 4);
                std::memcpy(row + to, oldRow + to, size_t(restore.right() + 1 - to) * 4);
                ApplyShades(row, y, from, to, castShades);
            } else {
                std::memcpy(row + restore.left(), oldRow + restore.left(), size_t(restore.width()) * 4);
            }
        }
        if (!leafPart.isEmpty())
            leafDraw.Rows(outBits, outStride, restore.top() + first, restore.top() + last);
    });
}

void PaintCrossFade(QImage& out, const QImage& old, const QImage& next, int k, int n)
{
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (n <= 0 || k >= n) {
        p.drawImage(0, 0, next);
        return;
    }
    p.drawImage(0, 0, old);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(double(k) / n);
    p.drawImage(0, 0, next);
}

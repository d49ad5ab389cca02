#include "platform/cad/cadrender.h"

#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace pelvane::cad {

ViewTransform ViewTransform::fit(const Box &box, int w, int h)
{
    ViewTransform v;
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (box.empty()) {
        v.scale = 1;
        v.left = -w / 2.0;
        v.top = h / 2.0;
        return v;
    }
    double bw = box.maxX - box.minX, bh = box.maxY - box.minY;
    if (bw <= 0 && bh <= 0) bw = bh = 1; // a single point
    const double sx = bw > 0 ? w / bw : 1e300, sy = bh > 0 ? h / bh : 1e300;
    v.scale = std::min(sx, sy) * 0.95;
    v.centreOn((box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, w, h);
    return v;
}

// ---- index ----

SpatialIndex::CellRange SpatialIndex::cellsOf(const Box &b) const
{
    auto cx = [this](double x) { return std::clamp(int((x - m_extents.minX) / m_cellW), 0, m_nx - 1); };
    auto cy = [this](double y) { return std::clamp(int((y - m_extents.minY) / m_cellH), 0, m_ny - 1); };
    return {cx(std::max(b.minX, m_extents.minX)), cy(std::max(b.minY, m_extents.minY)), cx(std::min(b.maxX, m_extents.maxX)),
            cy(std::min(b.maxY, m_extents.maxY))};
}

bool SpatialIndex::coversMostOf(const Box &window) const
{
    if (m_nx == 0 || m_ny == 0) return true;
    const CellRange r = cellsOf(window);
    return double(r.x1 - r.x0 + 1) * double(r.y1 - r.y0 + 1) / (double(m_nx) * double(m_ny)) > 0.2;
}

void SpatialIndex::build(const Document &doc)
{
    m_revision = doc.geometryRevision();
    const size_t n = size_t(doc.count());
    m_boxes.resize(n);
    m_live.assign(n, 0);
    m_stamp.clear();
    m_big.clear();
    m_extents = Box{};
    const auto &ents = doc.entities();
    for (size_t i = 0; i < n; ++i) {
        const Entity &e = ents[i];
        if (e.erased) continue;
        Box b;
        if (e.type == EntLine) {
            b.add(e.g[0], e.g[1]);
            b.add(e.g[2], e.g[3]);
        } else if (e.type == EntPoint) {
            b.add(e.g[0], e.g[1]);
        } else {
            b = doc.entityBox(int(i));
        }
        if (b.empty()) continue;
        m_boxes[i] = b;
        m_live[i] = 1;
        m_extents.add(b);
    }
    if (m_extents.empty()) {
        m_nx = m_ny = 0;
        m_cellStart.assign(1, 0);
        m_items.clear();
        return;
    }
    const double w = std::max(m_extents.maxX - m_extents.minX, 1e-9), h = std::max(m_extents.maxY - m_extents.minY, 1e-9);
    // About sixteen entities a cell, at most 512 cells a side.
    const double cells = std::clamp(double(n) / 16, 1.0, 512.0 * 512.0);
    const double side = std::sqrt(cells * w / h);
    m_nx = std::clamp(int(side), 1, 512);
    m_ny = std::clamp(int(cells / std::max(side, 1.0)), 1, 512);
    m_cellW = w / m_nx * (1 + 1e-12);
    m_cellH = h / m_ny * (1 + 1e-12);
    const size_t nc = size_t(m_nx) * size_t(m_ny);
    m_cellStart.assign(nc + 1, 0);
    std::vector<uint8_t> big(n, 0);
    constexpr int BigCells = 256;
    for (size_t i = 0; i < n; ++i) {
        if (!m_live[i]) continue;
        const CellRange r = cellsOf(m_boxes[i]);
        if ((r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > BigCells) {
            big[i] = 1;
            m_big.push_back(uint32_t(i));
            continue;
        }
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) ++m_cellStart[size_t(y) * size_t(m_nx) + size_t(x) + 1];
    }
    for (size_t c = 0; c < nc; ++c) m_cellStart[c + 1] += m_cellStart[c];
    m_items.resize(m_cellStart[nc]);
    std::vector<uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        if (!m_live[i] || big[i]) continue;
        const CellRange r = cellsOf(m_boxes[i]);
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x) m_items[fill[size_t(y) * size_t(m_nx) + size_t(x)]++] = uint32_t(i);
    }
}

// ---- raster drawing ----

namespace {

// Tiles of 128 by 128 pixels drawn in a buffer of their own (64 KB, rows side by
// side): a tile's pixels stay close in the cache while everything in it is drawn,
// where rows of the image itself, a few kilobytes apart, fight over the same
// cache sets.
constexpr int TileShift = 7;
constexpr int TileSize = 1 << TileShift;
constexpr uint32_t Black = 0xFF000000u;
// Codes in a tile item (see TileItem); plain coordinates stay above them.
constexpr int16_t ColourCode = -32768; // in x0: colour = y1 << 16 | x1
constexpr int16_t LongCode = -32767;   // in x0: segment number y1 << 16 | x1 of the chunk's long ones
constexpr int16_t MarkerCode = -32768; // in x1: a point marker
constexpr int ItemMin = -32766, ItemMax = 32767;

// Screen coordinates are kept within this many pixels of the origin before they
// are rounded, so the integer steps below never overflow.
constexpr double Guard = 1 << 20;

// Rounds to the nearest pixel; valid above -2^22 (truncation of a positive value
// is a floor, and much cheaper than the library call).
inline int roundPixel(double v) { return int(v + (0.5 + 4194304.0)) - 4194304; }

inline int64_t floorDiv(int64_t a, int64_t b) // b > 0
{
    int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// A line steps one pixel along its longer axis; the other coordinate is the
// fixed-point value f0 + k * slope (32 fraction bits). This narrows the steps
// [klo, khi] to those whose other coordinate lies in [lo, hi], exactly, so a line
// drawn in pieces sets the very pixels it sets when drawn whole.
inline void clipMinor(int64_t f0, int64_t slope, int lo, int hi, int64_t &klo, int64_t &khi)
{
    const int64_t l = int64_t(lo) << 32, h = (int64_t(hi + 1) << 32) - 1;
    if (slope > 0) {
        klo = std::max(klo, ceilDiv(l - f0, slope));
        khi = std::min(khi, floorDiv(h - f0, slope));
    } else if (slope < 0) {
        klo = std::max(klo, ceilDiv(f0 - h, -slope));
        khi = std::min(khi, floorDiv(f0 - l, -slope));
    } else if (f0 < l || f0 > h) {
        khi = klo - 1;
    }
}

// The steps of a segment and its fixed-point minor coordinate.
struct Steps {
    bool xMajor;
    int n;           // steps: pixels - 1
    int dir;         // +1 or -1 along the major axis
    int64_t f0;      // minor coordinate at step 0
    int64_t slope;   // minor change a step
};

inline Steps stepsOf(int ax, int ay, int bx, int by)
{
    const int dx = bx - ax, dy = by - ay;
    Steps s;
    s.xMajor = std::abs(dx) >= std::abs(dy);
    s.n = std::max(std::abs(dx), std::abs(dy));
    const int major = s.xMajor ? dx : dy, minor = s.xMajor ? dy : dx;
    s.dir = major >= 0 ? 1 : -1;
    s.f0 = (int64_t(s.xMajor ? ay : ax) << 32) + (int64_t(1) << 31);
    s.slope = s.n ? (int64_t(minor) << 32) / s.n : 0;
    return s;
}

// The steps whose pixels lie in the rectangle [x0, x1] by [y0, y1]; empty when klo > khi.
inline void stepRange(const Steps &s, int ax, int ay, int x0, int y0, int x1, int y1, int64_t &klo, int64_t &khi)
{
    const int a = s.xMajor ? ax : ay, lo = s.xMajor ? x0 : y0, hi = s.xMajor ? x1 : y1;
    if (s.dir > 0) {
        klo = std::max<int64_t>(0, lo - a);
        khi = std::min<int64_t>(s.n, hi - a);
    } else {
        klo = std::max<int64_t>(0, a - hi);
        khi = std::min<int64_t>(s.n, a - lo);
    }
    if (klo <= khi) clipMinor(s.f0, s.slope, s.xMajor ? y0 : x0, s.xMajor ? y1 : x1, klo, khi);
}

// Pixels to draw into: (x, y) lives at bits[(y - oy) * stride + x - ox]; only
// the clip rectangle [x0, x1] by [y0, y1] is written.
struct Target {
    uint32_t *bits;
    qsizetype stride;
    int ox, oy;
    int x0, y0, x1, y1;

    void pixel(int x, int y, uint32_t c)
    {
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) bits[(y - oy) * stride + (x - ox)] = c;
    }

    void marker(int x, int y, uint32_t c)
    {
        pixel(x, y, c);
        pixel(x - 1, y, c);
        pixel(x + 1, y, c);
        pixel(x, y - 1, c);
        pixel(x, y + 1, c);
    }

    void segment(int ax, int ay, int bx, int by, uint32_t c)
    {
        if (std::max(ax, bx) < x0 || std::min(ax, bx) > x1 || std::max(ay, by) < y0 || std::min(ay, by) > y1) return;
        const Steps s = stepsOf(ax, ay, bx, by);
        int64_t klo = 0, khi = s.n;
        const bool inside = std::min(ax, bx) >= x0 && std::max(ax, bx) <= x1 && std::min(ay, by) >= y0 && std::max(ay, by) <= y1;
        if (!inside) {
            stepRange(s, ax, ay, x0, y0, x1, y1, klo, khi);
            if (klo > khi) return;
        }
        const int count = int(khi - klo) + 1;
        if (s.xMajor) {
            int64_t f = s.f0 + klo * s.slope - (int64_t(oy) << 32); // row within the target
            uint32_t *col = bits + (ax + s.dir * int(klo) - ox);
            for (int k = 0; k < count; ++k) {
                col[(f >> 32) * stride] = c;
                col += s.dir;
                f += s.slope;
            }
        } else {
            int64_t f = s.f0 + klo * s.slope - (int64_t(ox) << 32); // column within the target
            const qsizetype step = s.dir > 0 ? stride : -stride;
            uint32_t *row = bits + (ay + s.dir * int(klo) - oy) * stride;
            for (int k = 0; k < count; ++k) {
                row[f >> 32] = c;
                row += step;
                f += s.slope;
            }
        }
    }

    // Draws one list of tile items; colour carries over from item to item.
    void items(const std::vector<TileItem> &list, const LongSegment *longs)
    {
        uint32_t colour = Black;
        for (const TileItem &it : list) {
            const uint32_t packed = uint32_t(uint16_t(it.y1)) << 16 | uint16_t(it.x1);
            if (it.x0 == ColourCode) {
                colour = packed;
            } else if (it.x0 == LongCode) {
                const LongSegment &l = longs[packed];
                segment(l.x0, l.y0, l.x1, l.y1, colour);
            } else if (it.x1 == MarkerCode) {
                marker(it.x0, it.y0, colour);
            } else {
                segment(it.x0, it.y0, it.x1, it.y1, colour);
            }
        }
    }
};

// Liang-Barsky: cuts the segment to the box; false when nothing is left.
bool clipToBox(double &x0, double &y0, double &x1, double &y1, double xmin, double ymin, double xmax, double ymax)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    auto clip = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r;
        }
        return true;
    };
    if (!clip(-dx, x0 - xmin) || !clip(dx, xmax - x0) || !clip(-dy, y0 - ymin) || !clip(dy, ymax - y0)) return false;
    x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
    x0 = x0 + t0 * dx, y0 = y0 + t0 * dy;
    return true;
}

// Turns entities into whole-pixel segments and markers for out.segment(ax, ay,
// bx, by) and out.marker(x, y). window: the pixel area (with a margin) that
// matters; what lies wholly outside it is dropped.
template <typename Out> struct Emitter {
    const Document &doc;
    const ViewTransform &v;
    double xlo, ylo, xhi, yhi;
    Out &out;
    double lastRadius = -1, lastSweep = 0, lastCos = 1, lastSin = 0;
    int lastCount = 1;

    void line(double x0, double y0, double x1, double y1)
    {
        if ((x0 < xlo && x1 < xlo) || (x0 > xhi && x1 > xhi) || (y0 < ylo && y1 < ylo) || (y0 > yhi && y1 > yhi)) return;
        if (!(std::fabs(x0) < Guard && std::fabs(y0) < Guard && std::fabs(x1) < Guard && std::fabs(y1) < Guard)) {
            if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
            if (!clipToBox(x0, y0, x1, y1, -Guard / 2, -Guard / 2, Guard / 2, Guard / 2)) return;
        }
        out.segment(roundPixel(x0), roundPixel(y0), roundPixel(x1), roundPixel(y1));
    }

    void marker(double x, double y)
    {
        if (!(x >= xlo && x <= xhi && y >= ylo && y <= yhi)) return;
        out.marker(roundPixel(x), roundPixel(y));
    }

    // Chords so that none strays more than half a pixel from the arc.
    static int arcSegments(double rPixels, double sweep)
    {
        if (rPixels < 1) return 1;
        const double step = 2 * std::acos(std::max(-1.0, 1 - 0.5 / rPixels));
        return std::clamp(int(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 2, 2048);
    }

    void arc(const ArcGeometry &a)
    {
        const double rp = a.r * v.scale;
        const double cx = v.px(a.cx), cy = v.py(a.cy);
        if (!(cx + rp >= xlo && cx - rp <= xhi && cy + rp >= ylo && cy - rp <= yhi)) return;
        // Plots repeat the same few arcs: the chord count and step turn of the
        // last one are kept.
        if (rp != lastRadius || a.sweep != lastSweep) {
            lastRadius = rp;
            lastSweep = a.sweep;
            lastCount = arcSegments(rp, a.sweep);
            const double step = a.sweep / lastCount;
            lastCos = std::cos(step);
            lastSin = std::sin(step);
        }
        const int n = lastCount;
        const double cs = lastCos, sn = lastSin;
        double dx = std::cos(a.start) * rp, dy = std::sin(a.start) * rp;
        double x0 = cx + dx, y0 = cy - dy;
        for (int i = 0; i < n; ++i) {
            const double ndx = dx * cs - dy * sn, ndy = dx * sn + dy * cs;
            dx = ndx, dy = ndy;
            const double x1 = cx + dx, y1 = cy - dy;
            line(x0, y0, x1, y1);
            x0 = x1, y0 = y1;
        }
    }

    void entity(const Entity &e)
    {
        switch (e.type) {
        case EntPoint: marker(v.px(e.g[0]), v.py(e.g[1])); break;
        case EntLine: line(v.px(e.g[0]), v.py(e.g[1]), v.px(e.g[2]), v.py(e.g[3])); break;
        case EntCircle: arc({e.g[0], e.g[1], e.g[2], 0, 2 * Pi}); break;
        case EntArc: arc(e.arc()); break;
        case EntPolyline: {
            const auto &vs = doc.vertices();
            if (e.count == 1) marker(v.px(vs[e.first].x), v.py(vs[e.first].y));
            doc.forEachSegment(
                e, [this](const PolyVertex &p, const PolyVertex &q) { line(v.px(p.x), v.py(p.y), v.px(q.x), v.py(q.y)); },
                [this](const ArcGeometry &a) { arc(a); });
            break;
        }
        default: break;
        }
    }
};

// Draws straight into a target (the selection, small jobs).
struct DirectOut {
    Target &t;
    uint32_t colour;
    void segment(int ax, int ay, int bx, int by) { t.segment(ax, ay, bx, by, colour); }
    void marker(int x, int y) { t.marker(x, y, colour); }
};

// The tiles of the region, numbered row by row from its top left corner.
struct TileGrid {
    int rx, ry, rw, rh; // the region
    int nx, ny;
    int tiles() const { return nx * ny; }
};

// Files segments and markers under every tile they set a pixel in, exactly.
struct BinOut {
    const TileGrid &g;
    std::vector<TileItem> *lists; // this chunk's, one a tile
    uint32_t *listColours;        // and the colour each draws in
    std::vector<LongSegment> &longs;
    uint32_t colour;

    inline __attribute__((always_inline)) void push(int tx, int ty, const TileItem &it)
    {
        const int t = ty * g.nx + tx;
        std::vector<TileItem> &list = lists[t];
        if (listColours[t] != colour) {
            listColours[t] = colour;
            list.push_back({ColourCode, 0, int16_t(colour & 0xFFFF), int16_t(colour >> 16)});
        }
        list.push_back(it);
    }

    void marker(int x, int y)
    {
        const int x0 = std::max(x - 1, g.rx), x1 = std::min(x + 1, g.rx + g.rw - 1);
        const int y0 = std::max(y - 1, g.ry), y1 = std::min(y + 1, g.ry + g.rh - 1);
        if (x0 > x1 || y0 > y1) return;
        const TileItem it{int16_t(x), int16_t(y), MarkerCode, 0};
        for (int ty = (y0 - g.ry) >> TileShift; ty <= (y1 - g.ry) >> TileShift; ++ty)
            for (int tx = (x0 - g.rx) >> TileShift; tx <= (x1 - g.rx) >> TileShift; ++tx) push(tx, ty, it);
    }

    void segment(int ax, int ay, int bx, int by)
    {
        const int left = g.rx, top = g.ry, right = g.rx + g.rw - 1, bottom = g.ry + g.rh - 1;
        if (std::max(ax, bx) < left || std::min(ax, bx) > right || std::max(ay, by) < top || std::min(ay, by) > bottom) return;
        TileItem it;
        if (std::min({ax, ay, bx, by}) >= ItemMin && std::max({ax, ay, bx, by}) <= ItemMax) {
            it = {int16_t(ax), int16_t(ay), int16_t(bx), int16_t(by)};
        } else {
            const uint32_t n = uint32_t(longs.size());
            longs.push_back({ax, ay, bx, by});
            it = {LongCode, 0, int16_t(n & 0xFFFF), int16_t(n >> 16)};
        }
        // Short and inside one tile: the common case.
        const int tx0 = (std::min(ax, bx) - left) >> TileShift, tx1 = (std::max(ax, bx) - left) >> TileShift;
        const int ty0 = (std::min(ay, by) - top) >> TileShift, ty1 = (std::max(ay, by) - top) >> TileShift;
        if (tx0 == tx1 && ty0 == ty1 && tx0 >= 0 && ty0 >= 0 && tx0 < g.nx && ty0 < g.ny) {
            push(tx0, ty0, it);
            return;
        }
        // Else walk the line a tile column (or row) along its longer axis at a time.
        const Steps s = stepsOf(ax, ay, bx, by);
        int64_t klo, khi;
        stepRange(s, ax, ay, left, top, right, bottom, klo, khi);
        const int a = s.xMajor ? ax : ay, origin = s.xMajor ? left : top, origin2 = s.xMajor ? top : left;
        const int limit2 = (s.xMajor ? g.ny : g.nx) - 1;
        for (int64_t k = klo; k <= khi;) {
            const int major = a + s.dir * int(k);
            const int t = (major - origin) >> TileShift;
            const int edge = s.dir > 0 ? origin + (t << TileShift) + TileSize - 1 : origin + (t << TileShift);
            const int64_t kEnd = std::min<int64_t>(khi, s.dir > 0 ? edge - a : a - edge);
            const int m0 = int((s.f0 + k * s.slope) >> 32), m1 = int((s.f0 + kEnd * s.slope) >> 32);
            const int u0 = std::max(0, (std::min(m0, m1) - origin2) >> TileShift);
            const int u1 = std::min(limit2, (std::max(m0, m1) - origin2) >> TileShift);
            for (int u = u0; u <= u1; ++u) {
                if (s.xMajor)
                    push(t, u, it);
                else
                    push(u, t, it);
            }
            k = kEnd + 1;
        }
    }
};

// Runs fn(task) for tasks 0..count-1 on up to threads threads; each thread takes
// the next task as it finishes one, so a thread the system holds back costs the
// frame little.
template <typename F> void runTasks(int threads, int count, F &&fn)
{
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int t; (t = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(t);
    };
    const int n = std::min(threads, count);
    if (n <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(size_t(n - 1));
    for (int t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
    for (auto &t : pool) t.join();
}

void drawText(QPainter &p, const Document &doc, const ViewTransform &v, const Entity &e, QColor colour)
{
    const double hp = e.g[2] * v.scale;
    if (hp < 2) {
        p.fillRect(QRectF(v.px(e.g[0]), v.py(e.g[1]) - 1, 2, 2), colour);
        return;
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(std::lround(hp))));
    p.save();
    p.setFont(f);
    p.setPen(colour);
    p.translate(v.px(e.g[0]), v.py(e.g[1]));
    p.rotate(-e.g[3] * 180 / Pi);
    p.drawText(QPointF(0, 0), QString::fromLatin1(doc.texts()[e.first].c_str()));
    p.restore();
}

} // namespace

void renderRaster(const Document &doc, const SpatialIndex &index, const ViewTransform &view, QImage &image, RasterBuffers *buffers)
{
    renderRasterRegion(doc, index, view, image, image.rect(), buffers);
}

void renderRasterRegion(const Document &doc, const SpatialIndex &index, const ViewTransform &view, QImage &image, QRect region,
                        RasterBuffers *buffers)
{
    RasterBuffers local;
    RasterBuffers &buf = buffers ? *buffers : local;
    region = region.intersected(image.rect());
    if (region.isEmpty()) return;
    uint32_t *const bits = reinterpret_cast<uint32_t *>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    Box window;
    window.add(view.wx(region.left() - 2), view.wy(region.bottom() + 2));
    window.add(view.wx(region.right() + 2), view.wy(region.top() - 2));
    const auto &ents = doc.entities();

    // The candidates: all entities when much of the drawing is in view (a straight
    // pass is faster), else those the index finds, put back in drawing order so
    // later entities still lie on top of earlier ones.
    std::vector<uint32_t> &candidates = buf.candidates;
    candidates.clear();
    bool all = true;
    if (index.count() == ents.size() && !index.coversMostOf(window)) {
        all = false;
        index.query(window, [&](uint32_t i) { candidates.push_back(i); });
        if (candidates.size() < 2048) {
            std::sort(candidates.begin(), candidates.end());
        } else {
            // Many: a pass over a bit an entity is faster than sorting.
            auto &marks = buf.marks;
            marks.assign((ents.size() + 63) / 64, 0);
            for (uint32_t i : candidates) marks[i >> 6] |= uint64_t(1) << (i & 63);
            candidates.clear();
            for (size_t w = 0; w < marks.size(); ++w)
                for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
                    candidates.push_back(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
        }
    }
    const size_t total = all ? ents.size() : candidates.size();

    // Work is split twice: entities into chunks that file what they draw under the
    // tiles it touches, then tiles drawn side by side. A tile takes the chunks in
    // order, so drawing order holds. Eight threads at most: more gain little here.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const int threads = total < 20000 ? 1 : int(std::min(hw, 8u));
    const int chunks = threads == 1 ? 1 : threads * 4;
    const TileGrid grid{region.left(), region.top(), region.width(), region.height(),
                        (region.width() + TileSize - 1) >> TileShift, (region.height() + TileSize - 1) >> TileShift};
    const int tiles = grid.tiles();
    auto &lists = buf.lists;
    // Lists are only ever added: a strip after a full frame keeps the full
    // frame's lists (and their memory) for the next one.
    const size_t used = size_t(chunks) * size_t(tiles);
    if (lists.size() < used) lists.resize(used);
    for (size_t l = 0; l < used; ++l) lists[l].clear();
    buf.listColours.assign(used, 0); // no colour: each list starts with one
    if (buf.longSegments.size() < size_t(chunks)) buf.longSegments.resize(size_t(chunks));
    for (auto &l : buf.longSegments) l.clear();
    std::vector<std::vector<uint32_t>> texts(static_cast<size_t>(chunks));
    const double xlo = region.left() - 2, xhi = region.right() + 2, ylo = region.top() - 2, yhi = region.bottom() + 2;
    auto fileChunk = [&](int c) {
        const size_t from = total * size_t(c) / size_t(chunks), to = total * size_t(c + 1) / size_t(chunks);
        BinOut out{grid, lists.data() + size_t(c) * size_t(tiles), buf.listColours.data() + size_t(c) * size_t(tiles),
                   buf.longSegments[size_t(c)], 0};
        Emitter<BinOut> emitter{doc, view, xlo, ylo, xhi, yhi, out};
        for (size_t k = from; k < to; ++k) {
            const uint32_t i = all ? uint32_t(k) : candidates[k];
            const Entity &e = ents[i];
            if (e.erased) continue;
            out.colour = toQRgb(e.colour);
            if (e.type == EntLine) {
                emitter.line(view.px(e.g[0]), view.py(e.g[1]), view.px(e.g[2]), view.py(e.g[3]));
            } else if (e.type == EntText) {
                texts[size_t(c)].push_back(i);
            } else if (e.type == EntPoint) {
                emitter.entity(e);
            } else {
                // Curves: first a cheap test of the box.
                const Box b = i < index.count() ? index.box(i) : doc.entityBox(int(i));
                if (!b.meets(window)) continue;
                emitter.entity(e);
            }
        }
    };
    auto drawTile = [&](int t) {
        alignas(64) uint32_t pixels[TileSize * TileSize];
        const int tx = t % grid.nx, ty = t / grid.nx;
        const int x0 = grid.rx + (tx << TileShift), y0 = grid.ry + (ty << TileShift);
        const int w = std::min(TileSize, grid.rx + grid.rw - x0), h = std::min(TileSize, grid.ry + grid.rh - y0);
        std::fill(pixels, pixels + TileSize * h, Black);
        Target target{pixels, TileSize, x0, y0, x0, y0, x0 + w - 1, y0 + h - 1};
        for (int c = 0; c < chunks; ++c)
            target.items(lists[size_t(c) * size_t(tiles) + size_t(t)], buf.longSegments[size_t(c)].data());
        for (int y = 0; y < h; ++y) std::copy(pixels + y * TileSize, pixels + y * TileSize + w, bits + (y0 + y) * stride + x0);
    };
    runTasks(threads, chunks, fileChunk);
    runTasks(threads, tiles, drawTile);

    Target whole{bits, stride, 0, 0, region.left(), region.top(), region.right(), region.bottom()};
    const int sel = doc.selected();
    if (doc.isLive(sel) && doc.entity(sel).type != EntText) {
        // The selection is drawn thick in its own colour over a white halo.
        const Entity &e = doc.entity(sel);
        DirectOut out{whole, 0xFFFFFFFFu};
        for (int d = -1; d <= 1; d += 2) {
            ViewTransform shifted = view;
            shifted.left += d / view.scale;
            Emitter<DirectOut>{doc, shifted, xlo, ylo, xhi, yhi, out}.entity(e);
            shifted = view;
            shifted.top += d / view.scale;
            Emitter<DirectOut>{doc, shifted, xlo, ylo, xhi, yhi, out}.entity(e);
        }
        out.colour = toQRgb(e.colour);
        Emitter<DirectOut>{doc, view, xlo, ylo, xhi, yhi, out}.entity(e);
    }
    bool anyText = false;
    for (const auto &t : texts) anyText |= !t.empty();
    if (anyText) {
        QPainter p(&image);
        p.setClipRect(region);
        for (const auto &t : texts)
            for (uint32_t i : t) drawText(p, doc, view, ents[i], QColor::fromRgb(toQRgb(ents[i].colour)));
    }
}

void paintDocument(QPainter &painter, const Document &doc, const ViewTransform &v, bool paper)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto colourOf = [paper](const Entity &e) {
        if (paper && (e.colour & 0xFFFFFF) == White) return QColor(Qt::black);
        return QColor::fromRgb(toQRgb(e.colour));
    };
    auto arcPath = [&](QPainterPath &path, const ArcGeometry &a, bool move) {
        const int n = std::clamp(int(std::ceil(std::fabs(a.sweep) / (2 * Pi) * 128)), 8, 512);
        for (int i = 0; i <= n; ++i) {
            const Vec2 p = a.pointAt(a.start + a.sweep * i / n);
            const QPointF q(v.px(p.x), v.py(p.y));
            if (i == 0 && move)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
    };
    for (const Entity &e : doc.entities()) {
        if (e.erased) continue;
        const QColor c = colourOf(e);
        QPen pen(c);
        pen.setCosmetic(true);
        pen.setWidthF(paper ? std::max(1, int(e.weight)) * 0.5 : std::max(1, int(e.weight)));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        switch (e.type) {
        case EntPoint: {
            const QPointF p(v.px(e.g[0]), v.py(e.g[1]));
            painter.drawLine(p - QPointF(2, 0), p + QPointF(2, 0));
            painter.drawLine(p - QPointF(0, 2), p + QPointF(0, 2));
            break;
        }
        case EntLine: painter.drawLine(QPointF(v.px(e.g[0]), v.py(e.g[1])), QPointF(v.px(e.g[2]), v.py(e.g[3]))); break;
        case EntCircle: {
            const double r = e.g[2] * v.scale;
            painter.drawEllipse(QPointF(v.px(e.g[0]), v.py(e.g[1])), r, r);
            break;
        }
        case EntArc: {
            QPainterPath path;
            arcPath(path, e.arc(), true);
            painter.drawPath(path);
            break;
        }
        case EntPolyline: {
            if (e.count == 0) break;
            QPainterPath path;
            const auto &vs = doc.vertices();
            path.moveTo(v.px(vs[e.first].x), v.py(vs[e.first].y));
            doc.forEachSegment(
                e, [&](const PolyVertex &, const PolyVertex &q) { path.lineTo(v.px(q.x), v.py(q.y)); },
                [&](const ArcGeometry &a) { arcPath(path, a, false); });
            painter.drawPath(path);
            break;
        }
        case EntText: drawText(painter, doc, v, e, c); break;
        default: break;
        }
    }
    painter.restore();
}

} // namespace pelvane::cad

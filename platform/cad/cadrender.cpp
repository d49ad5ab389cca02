#include "platform/cad/cadrender.h"

#include <QPainterPath>
#include <algorithm>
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
    const double cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
    v.left = cx - w / 2.0 / v.scale;
    v.top = cy + h / 2.0 / v.scale;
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

// Rounds a non-negative value to the nearest integer (the library call is slow).
inline int roundPositive(double v) { return int(v + 0.5); }

// An image, or one band of its rows, to draw into.
struct Canvas {
    uint32_t *bits;
    int w, h;
    qsizetype stride; // in pixels
    int top = 0, bottom = -1;      // the band's first and last row
    int left = 0, right = -1;      // and columns

    void pixel(int x, int y, uint32_t c)
    {
        if (x >= left && x <= right && y >= top && y <= bottom) bits[y * stride + x] = c;
    }

    // Liang-Barsky clipping to the pixel area, then Bresenham.
    void line(double x0, double y0, double x1, double y1, uint32_t c)
    {
        const double xmin = left, xmax = right, ymin = top, ymax = bottom;
        if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
        if ((x0 < xmin && x1 < xmin) || (y0 < ymin && y1 < ymin) || (x0 > xmax && x1 > xmax) || (y0 > ymax && y1 > ymax)) return;
        if (x0 < xmin || x1 < xmin || y0 < ymin || y1 < ymin || x0 > xmax || x1 > xmax || y0 > ymax || y1 > ymax) {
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
            if (!clip(-dx, x0 - xmin) || !clip(dx, xmax - x0) || !clip(-dy, y0 - ymin) || !clip(dy, ymax - y0)) return;
            x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
            x0 = x0 + t0 * dx, y0 = y0 + t0 * dy;
        }
        int ix0 = roundPositive(x0), iy0 = roundPositive(y0);
        const int ix1 = roundPositive(x1), iy1 = roundPositive(y1);
        if (iy0 < top || iy0 > bottom || iy1 < top || iy1 > bottom || ix0 < left || ix0 > right || ix1 < left || ix1 > right)
            return; // rounding at the edge
        // Fixed-point steps along the longer axis: no branches inside the loop.
        const int dx = ix1 - ix0, dy = iy1 - iy0;
        const int n = std::max(std::abs(dx), std::abs(dy));
        if (n == 0) {
            bits[iy0 * stride + ix0] = c;
            return;
        }
        if (std::abs(dx) >= std::abs(dy)) {
            const int sx = dx > 0 ? 1 : -1;
            const int64_t slope = (int64_t(dy) << 32) / n;
            int64_t yf = (int64_t(iy0) << 32) + (int64_t(1) << 31);
            uint32_t *col = bits + ix0;
            for (int k = 0; k <= n; ++k) {
                col[(yf >> 32) * stride] = c;
                col += sx;
                yf += slope;
            }
        } else {
            const qsizetype sy = dy > 0 ? stride : -stride;
            const int64_t slope = (int64_t(dx) << 32) / n;
            int64_t xf = (int64_t(ix0) << 32) + (int64_t(1) << 31);
            uint32_t *row = bits + iy0 * stride;
            for (int k = 0; k <= n; ++k) {
                row[xf >> 32] = c;
                row += sy;
                xf += slope;
            }
        }
    }

    void marker(double x, double y, uint32_t c)
    {
        if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9)) return;
        const int ix = int(std::floor(x + 0.5)), iy = int(std::floor(y + 0.5));
        pixel(ix, iy, c);
        pixel(ix - 1, iy, c);
        pixel(ix + 1, iy, c);
        pixel(ix, iy - 1, c);
        pixel(ix, iy + 1, c);
    }
};

// Segments for an arc of radius rPixels so that no chord strays half a pixel.
int arcSegments(double rPixels, double sweep)
{
    if (rPixels < 1) return 1;
    const double step = 2 * std::acos(std::max(-1.0, 1 - 0.5 / rPixels));
    return std::clamp(int(std::ceil(std::fabs(sweep) / std::max(step, 1e-3))), 2, 2048);
}

void rasterArc(Canvas &cv, const ViewTransform &v, const ArcGeometry &a, uint32_t c)
{
    const double rp = a.r * v.scale;
    const double cx = v.px(a.cx), cy = v.py(a.cy);
    // Whole arc outside the image: nothing to draw.
    if (cx + rp < cv.left - 1 || cx - rp > cv.right + 1 || cy + rp < cv.top - 1 || cy - rp > cv.bottom + 1) return;
    const int n = arcSegments(rp, a.sweep);
    const double step = a.sweep / n, cs = std::cos(step), sn = std::sin(step);
    double dx = std::cos(a.start) * rp, dy = std::sin(a.start) * rp;
    double x0 = cx + dx, y0 = cy - dy;
    for (int i = 0; i < n; ++i) {
        const double ndx = dx * cs - dy * sn, ndy = dx * sn + dy * cs;
        dx = ndx, dy = ndy;
        const double x1 = cx + dx, y1 = cy - dy;
        cv.line(x0, y0, x1, y1, c);
        x0 = x1, y0 = y1;
    }
}

void rasterEntity(Canvas &cv, const Document &doc, const ViewTransform &v, const Entity &e, uint32_t c)
{
    switch (e.type) {
    case EntPoint: cv.marker(v.px(e.g[0]), v.py(e.g[1]), c); break;
    case EntLine: cv.line(v.px(e.g[0]), v.py(e.g[1]), v.px(e.g[2]), v.py(e.g[3]), c); break;
    case EntCircle: rasterArc(cv, v, {e.g[0], e.g[1], e.g[2], 0, 2 * Pi}, c); break;
    case EntArc: rasterArc(cv, v, e.arc(), c); break;
    case EntPolyline: {
        const auto &vs = doc.vertices();
        if (e.count == 1) cv.marker(v.px(vs[e.first].x), v.py(vs[e.first].y), c);
        const uint32_t segments = e.closed ? e.count : (e.count ? e.count - 1 : 0);
        for (uint32_t i = 0; i < segments; ++i) {
            const PolyVertex &p = vs[e.first + i];
            const PolyVertex &q = vs[e.first + (i + 1) % e.count];
            if (p.bulge != 0 && (p.x != q.x || p.y != q.y))
                rasterArc(cv, v, arcFromBulge({p.x, p.y}, {q.x, q.y}, p.bulge), c);
            else
                cv.line(v.px(p.x), v.py(p.y), v.px(q.x), v.py(q.y), c);
        }
        break;
    }
    default: break;
    }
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
    {
        QPainter clear(&image);
        clear.fillRect(region, Qt::black);
    }
    const int w = image.width();
    Canvas whole{reinterpret_cast<uint32_t *>(image.bits()), w, image.height(), image.bytesPerLine() / 4,
                 region.top(), region.bottom(), region.left(), region.right()};
    const int h = region.height(), y0 = region.top();
    Box window;
    window.add(view.wx(region.left() - 2), view.wy(region.bottom() + 2));
    window.add(view.wx(region.right() + 2), view.wy(region.top() - 2));
    const auto &ents = doc.entities();

    // The candidates: all entities when much of the drawing is in view (a straight
    // pass is faster), else those the index finds.
    std::vector<uint32_t> &candidates = buf.candidates;
    candidates.clear();
    bool all = true;
    if (index.count() == ents.size() && !index.coversMostOf(window)) {
        all = false;
        index.query(window, [&](uint32_t i) { candidates.push_back(i); });
    }
    const size_t total = all ? ents.size() : candidates.size();

    // Work is split twice: entities into chunks that sort themselves into bands
    // of rows, then bands drawn side by side. Bands take the chunks in order, so
    // later entities still lie on top of earlier ones.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    int threads = total < 20000 ? 1 : int(std::min(hw, 8u));
    const int bands = threads;
    const double bandHeight = double(h) / bands;
    auto &lists = buf.lists;
    lists.resize(size_t(threads));
    for (auto &chunk : lists) {
        chunk.resize(size_t(bands));
        for (auto &band : chunk) band.clear();
    }
    std::vector<std::vector<uint32_t>> texts(static_cast<size_t>(threads));
    const double xlo = region.left() - 2, xhi = region.right() + 2, ylo = y0 - 2, yhi = region.bottom() + 2;
    auto sortChunk = [&](int c) {
        const size_t from = total * size_t(c) / size_t(threads), to = total * size_t(c + 1) / size_t(threads);
        auto &mine = lists[size_t(c)];
        for (size_t k = from; k < to; ++k) {
            const uint32_t i = all ? uint32_t(k) : candidates[k];
            const Entity &e = ents[i];
            if (e.erased) continue;
            double top, bottom;
            BandItem item{0, 0, 0, 0, toQRgb(e.colour), i, false};
            if (e.type == EntLine) {
                const double x0 = view.px(e.g[0]), y0 = view.py(e.g[1]), x1 = view.px(e.g[2]), y1 = view.py(e.g[3]);
                if ((x0 < xlo && x1 < xlo) || (x0 > xhi && x1 > xhi) || (y0 < ylo && y1 < ylo) || (y0 > yhi && y1 > yhi)) continue;
                if (std::fabs(x0) < 1e7 && std::fabs(x1) < 1e7 && std::fabs(y0) < 1e7 && std::fabs(y1) < 1e7) {
                    item = {float(x0), float(y0), float(x1), float(y1), item.colour, i, true};
                }
                top = std::min(y0, y1);
                bottom = std::max(y0, y1);
            } else if (e.type == EntPoint) {
                const double x = view.px(e.g[0]), y = view.py(e.g[1]);
                if (x < xlo || x > xhi || y < ylo || y > yhi) continue;
                top = y - 1;
                bottom = y + 1;
            } else if (e.type == EntText) {
                texts[size_t(c)].push_back(i);
                continue;
            } else {
                const Box b = i < index.count() ? index.box(i) : doc.entityBox(int(i));
                if (b.maxX < window.minX || b.minX > window.maxX || b.maxY < window.minY || b.minY > window.maxY) continue;
                top = view.py(b.maxY) - 1;
                bottom = view.py(b.minY) + 1;
            }
            const int b0 = std::clamp(int(std::max(top - y0, 0.0) / bandHeight), 0, bands - 1);
            const int b1 = std::clamp(int(std::min(bottom - y0, double(h)) / bandHeight), 0, bands - 1);
            for (int b = b0; b <= b1; ++b) mine[size_t(b)].push_back(item);
        }
    };
    auto drawBand = [&](int b) {
        Canvas cv = whole;
        cv.top = y0 + int(std::lround(bandHeight * b));
        cv.bottom = b == bands - 1 ? region.bottom() : y0 + int(std::lround(bandHeight * (b + 1))) - 1;
        for (int c = 0; c < threads; ++c)
            for (const BandItem &it : lists[size_t(c)][size_t(b)]) {
                if (it.line)
                    cv.line(it.x0, it.y0, it.x1, it.y1, it.colour);
                else
                    rasterEntity(cv, doc, view, ents[it.index], it.colour);
            }
    };
    auto inParallel = [threads](auto &&fn) {
        if (threads == 1) {
            fn(0);
            return;
        }
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(fn, t);
        fn(0);
        for (auto &t : pool) t.join();
    };
    inParallel(sortChunk);
    inParallel(drawBand);

    const int sel = doc.selected();
    if (doc.isLive(sel) && doc.entity(sel).type != EntText) {
        // The selection is drawn thick in its own colour over a white halo.
        const Entity &e = doc.entity(sel);
        for (int d = -1; d <= 1; d += 2) {
            ViewTransform shifted = view;
            shifted.left += d / view.scale;
            rasterEntity(whole, doc, shifted, e, 0xFFFFFFFFu);
            shifted = view;
            shifted.top += d / view.scale;
            rasterEntity(whole, doc, shifted, e, 0xFFFFFFFFu);
        }
        rasterEntity(whole, doc, view, e, toQRgb(e.colour));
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
            const uint32_t segments = e.closed ? e.count : e.count - 1;
            for (uint32_t i = 0; i < segments; ++i) {
                const PolyVertex &p = vs[e.first + i];
                const PolyVertex &q = vs[e.first + (i + 1) % e.count];
                if (p.bulge != 0 && (p.x != q.x || p.y != q.y))
                    arcPath(path, arcFromBulge({p.x, p.y}, {q.x, q.y}, p.bulge), false);
                else
                    path.lineTo(v.px(q.x), v.py(q.y));
            }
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

#pragma once
// Drawing a document: a fast raster path for the screen (own line drawing into
// a QImage, with a grid index to skip what lies outside the view) and a QPainter
// path for printers, PDF and exported images.
#include "platform/cad/caddocument.h"

#include <QImage>
#include <QPainter>
#include <vector>

namespace pelvane::cad {

// World to pixel: px = (x - left) * scale, py = top - y * scale ... with Y up.
struct ViewTransform {
    double scale = 1;        // pixels per drawing unit
    double left = 0;         // world x at pixel column 0
    double top = 0;          // world y at pixel row 0
    double px(double x) const { return (x - left) * scale; }
    double py(double y) const { return (top - y) * scale; }
    double wx(double px) const { return left + px / scale; }
    double wy(double py) const { return top - py / scale; }
    // Puts world (cx, cy) at the middle of a w by h pixel area, at this scale.
    void centreOn(double cx, double cy, int w, int h)
    {
        left = cx - w / 2.0 / scale;
        top = cy + h / 2.0 / scale;
    }
    // The view that shows box in a w by h pixel area with a margin of 5%.
    static ViewTransform fit(const Box &box, int w, int h);
};

// Which entities touch which cell of a grid over the extents; entities that
// span many cells are kept in a list of their own and always visited.
class SpatialIndex
{
public:
    void build(const Document &doc);
    uint64_t revision() const { return m_revision; }
    // Calls visit(index) once for each live entity whose box may meet the window.
    template <typename F> void query(const Box &window, F &&visit) const;
    size_t count() const { return m_boxes.size(); }
    const Box &box(size_t i) const { return m_boxes[i]; }
    // Whether the window takes in a good part of the cells (then a straight pass
    // over all entities is faster than the cells).
    bool coversMostOf(const Box &window) const;

private:
    struct CellRange {
        int x0, y0, x1, y1;
    };
    CellRange cellsOf(const Box &b) const;
    uint64_t m_revision = 0;
    Box m_extents;
    int m_nx = 0, m_ny = 0;
    double m_cellW = 1, m_cellH = 1;
    std::vector<uint32_t> m_cellStart; // m_nx * m_ny + 1 offsets into m_items
    std::vector<uint32_t> m_items;
    std::vector<uint32_t> m_big;
    std::vector<Box> m_boxes;
    std::vector<uint8_t> m_live;
    mutable std::vector<uint32_t> m_stamp;
    mutable uint32_t m_frame = 0;
};

// One thing to draw in a tile, eight bytes so a frame's work lists stay small:
// a segment between pixel centres (x0, y0)-(x1, y1); or, marked by a code in x0,
// a change of colour or a segment too long for these numbers, kept aside; or,
// marked by the code in x1, a point marker at (x0, y0).
struct TileItem {
    int16_t x0, y0, x1, y1;
};

// A segment whose ends lie far outside the image.
struct LongSegment {
    int32_t x0, y0, x1, y1;
};

// Work lists kept from one frame to the next, so drawing a big plot does not
// allocate (and fault in) fresh memory every time.
struct RasterBuffers {
    std::vector<std::vector<TileItem>> lists; // [chunk * tiles + tile]
    std::vector<uint32_t> listColours;        // the colour each list draws in now
    std::vector<std::vector<LongSegment>> longSegments; // a chunk's
    std::vector<uint32_t> candidates;
    std::vector<uint64_t> marks; // a bit an entity, to put many candidates in order
};

// Draws the document into image (already sized) on a black background.
void renderRaster(const Document &doc, const SpatialIndex &index, const ViewTransform &view, QImage &image,
                  RasterBuffers *buffers = nullptr);
// The same for one rectangle of the image only (the rest stays as it was). The
// pixels drawn do not depend on the rectangle: a part drawn alone matches the
// same part of the whole frame.
void renderRasterRegion(const Document &doc, const SpatialIndex &index, const ViewTransform &view, QImage &image, QRect region,
                        RasterBuffers *buffers = nullptr);

// Draws the document with a painter inside the given view. On paper the
// background stays white and white entities are drawn black.
void paintDocument(QPainter &painter, const Document &doc, const ViewTransform &view, bool paper);

// The colour of an entity on screen (RGB with red in the low byte to QRgb).
inline QRgb toQRgb(uint32_t c) { return 0xFF000000u | swapRedBlue(c); }

template <typename F> void SpatialIndex::query(const Box &window, F &&visit) const
{
    const size_t n = m_boxes.size();
    if (n == 0 || window.empty() || m_extents.empty()) return;
    if (!window.meets(m_extents)) return;
    const CellRange r = cellsOf(window);
    if (coversMostOf(window)) {
        // Much of it is in view: a straight pass over the boxes is faster than the
        // cells, whose entities lie scattered in memory.
        for (uint32_t i = 0; i < n; ++i) {
            if (!m_live[i]) continue;
            const Box &b = m_boxes[i];
            if (!b.meets(window)) continue;
            visit(i);
        }
        return;
    }
    if (m_stamp.size() != n) m_stamp.assign(n, 0);
    if (++m_frame == 0) {
        std::fill(m_stamp.begin(), m_stamp.end(), 0);
        m_frame = 1;
    }
    for (uint32_t i : m_big) visit(i);
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) {
            const size_t c = size_t(y) * size_t(m_nx) + size_t(x);
            for (uint32_t k = m_cellStart[c]; k < m_cellStart[c + 1]; ++k) {
                const uint32_t i = m_items[k];
                if (m_stamp[i] == m_frame) continue;
                m_stamp[i] = m_frame;
                const Box &b = m_boxes[i];
                if (!b.meets(window)) continue;
                visit(i);
            }
        }
}

} // namespace pelvane::cad

/*
 * Turns path records into vertex arrays: feed moves and arcs become line strips of one colour
 * each, rapids become vertex pairs and drill marks single points. buildLines walks the records
 * twice, first for the grid's XY box and the array sizes, then to sort the strips into cells by
 * their start point, and lastly joins the cells into one group. buildLevels makes the strips
 * afresh in program order and passes them to buildCoarse, so it needs nothing from buildLines.
 * Records with a start or end that is not finite are left out of both.
 */
#include "viewer3d/pathgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelvane::viewer3d {

namespace {

bool finite(const Point3 &p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// Writes vertexes of one colour into a group and widens the box; segment()
// appends to the running strip when it starts where the strip ends in the same
// colour, so that a strip is one colour throughout.
struct StripWriter {
    PathGeometry::Group &group;
    Point3 &min, &max;
    std::uint8_t rgba[4];

    // The lowest byte of the colour is the first channel: 0xFF8040 gives 64, 128, 255. The top
    // byte is ignored and alpha is always 255.
    StripWriter(PathGeometry::Group &g, Point3 &lo, Point3 &hi, std::uint32_t color)
        : group(g), min(lo), max(hi),
          rgba{std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF), std::uint8_t((color >> 16) & 0xFF), 255}
    {
    }
    // Leaves the strip lists alone, so rapids and points, which call it directly, have no strips.
    // The box widens in double precision although the positions are stored as floats.
    void vertex(const Point3 &p)
    {
        for (int k = 0; k < 3; ++k) {
            group.positions.push_back(float(p[k]));
            min[k] = std::min(min[k], p[k]);
            max[k] = std::max(max[k], p[k]);
        }
        group.colours.insert(group.colours.end(), rgba, rgba + 4);
    }
    void segment(const Point3 &a, const Point3 &b)
    {
        const size_t n = group.positions.size();
        // Compared as floats because that is how the last vertex was stored. A group with a strip
        // has at least two vertexes, so the look back stays inside the arrays.
        const bool joins = !group.stripCounts.empty() && float(a[0]) == group.positions[n - 3] &&
                           float(a[1]) == group.positions[n - 2] && float(a[2]) == group.positions[n - 1] &&
                           std::equal(rgba, rgba + 4, group.colours.end() - 4);
        // A to B, then B to C in the same colour, gives one strip of 3 vertexes; a move from
        // elsewhere then starts a strip at first 3.
        if (!joins) {
            group.stripFirsts.push_back(int(n / 3));
            group.stripCounts.push_back(1);
            vertex(a);
        }
        vertex(b);
        ++group.stripCounts.back();
    }
    // The chords of an arc record, ending exactly on its end point.
    void arc(const PathRecord &r)
    {
        const int chords = PathGeometry::arcChords(r);
        Point3 previous = r.start;
        for (int k = 1; k <= chords; ++k) {
            // The last chord takes the recorded end itself: a rounding difference from arcPointAt
            // would keep the next move from joining the strip.
            const Point3 next = k == chords ? r.end : arcPointAt(r, double(k) / chords);
            segment(previous, next);
            previous = next;
        }
    }
};

// An arc with numbers to draw; its start and end are checked with every record.
bool drawableArc(const PathRecord &r)
{
    return finite(r.centre) && std::isfinite(r.radius) && std::isfinite(r.startAngle) && std::isfinite(r.sweep);
}

} // namespace

int PathGeometry::arcChords(const PathRecord &r)
{
    // The largest step whose chord stays within the tolerance, but no coarser
    // never finer than a full circle in MaxArcChords.
    const double minStep = 360.0 / MaxArcChords;
    // This step also keeps acos within its domain, as a radius below half the tolerance would give
    // an argument under -1. A radius of twice the tolerance gives acos(0.5), a step of 120 degrees
    // and so 3 chords for a full circle, if MaxArcChords allows them.
    double step = 180.0;
    if (r.radius > ChordTolerance)
        step = 2 * std::acos(1 - ChordTolerance / r.radius) * 180 / 3.14159265358979323846;
    // For a huge radius the acos can round to 0; the lower bound keeps the division below from
    // dividing by zero.
    step = std::clamp(step, minStep, 180.0);
    // The small deduction stops rounding from adding a chord: a quotient of 3.0000000001 still
    // gives 3.
    const double steps = std::ceil(std::fabs(r.sweep) / step - 1e-9);
    // A zero sweep gives one chord. So does a NaN sweep, which must not reach the int conversion;
    // buildLevels counts arcs before it checks their numbers.
    return int(std::clamp(std::isfinite(steps) ? steps : 1.0, 1.0, double(MaxArcChords)));
}

void PathGeometry::clear()
{
    lines.clear();
    coarse.clear();
    cells.clear();
    runs.clear();
    rapids.clear();
    points.clear();
    // An inverted box, so that the first vertex sets both corners.
    const double inf = std::numeric_limits<double>::infinity();
    min = {inf, inf, inf};
    max = {-inf, -inf, -inf};
}

void PathGeometry::build(const std::vector<PathRecord> &records, bool withLevels)
{
    // Must come first: its clear() empties the coarse levels and runs too.
    buildLines(records);
    if (withLevels)
        buildLevels(records);
}

void PathGeometry::buildLevels(const std::vector<PathRecord> &records)
{
    clearLevels();
    // The feed moves and arcs as strips in program order.
    Group ordered;
    const double inf = std::numeric_limits<double>::infinity();
    Point3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    size_t vertexes = 0;
    // An upper bound, as if no moves joined: an arc of 3 chords and a feed move from its end count
    // 6 vertexes but store 5.
    for (const PathRecord &r : records)
        vertexes += r.kind == PathKind::Feed ? 2 : r.kind == PathKind::Arc ? size_t(arcChords(r)) + 1 : 0;
    ordered.positions.reserve(3 * vertexes);
    ordered.colours.reserve(4 * vertexes);
    for (const PathRecord &r : records) {
        if (!finite(r.start) || !finite(r.end))
            continue;
        if (r.kind == PathKind::Feed) {
            StripWriter(ordered, lo, hi, r.color).segment(r.start, r.end);
        } else if (r.kind == PathKind::Arc && drawableArc(r)) {
            StripWriter(ordered, lo, hi, r.color).arc(r);
        }
    }
    buildCoarse(ordered, lo, hi, records.size() > 10000);
}

void PathGeometry::buildLines(const std::vector<PathRecord> &records)
{
    clear();
    // The grid spans the XY box of the moves' end points; an arc that bulges
    // beyond it still belongs to the cell of its start.
    double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    double hi[2] = {-lo[0], -lo[1]};
    size_t rapidVertexes = 0, pointVertexes = 0;
    for (const PathRecord &r : records) {
        if (!finite(r.start) || !finite(r.end))
            continue;
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min({lo[k], r.start[k], r.end[k]});
            hi[k] = std::max({hi[k], r.start[k], r.end[k]});
        }
        switch (r.kind) {
        case PathKind::Rapid: rapidVertexes += 2; break;
        case PathKind::DrillMark: pointVertexes += 1; break;
        default: break;
        }
    }
    rapids.positions.reserve(3 * rapidVertexes);
    rapids.colours.reserve(4 * rapidVertexes);
    points.positions.reserve(3 * pointVertexes);
    points.colours.reserve(4 * pointVertexes);

    const int n = GridCells;
    std::vector<Group> binned(size_t(n) * n);
    // Each bin starts from the inverted box clear() has just set, so these copies must be made
    // before rapids or points widen it.
    std::vector<Point3> binMin(binned.size(), min), binMax(binned.size(), max);

    auto cellOf = [&](const Point3 &p) {
        int idx[2];
        for (int k = 0; k < 2; ++k) {
            const double span = hi[k] - lo[k];
            // With n at 4, a point 30% along X and on the upper Y edge gets column 1 and row 4,
            // clamped to 3: index 13. A path without extent along an axis uses index 0 there.
            const double t = span > 0 ? (p[k] - lo[k]) / span : 0;
            idx[k] = std::clamp(int(t * n), 0, n - 1);
        }
        return size_t(idx[1]) * n + size_t(idx[0]);
    };

    for (const PathRecord &r : records) {
        if (!finite(r.start) || !finite(r.end))
            continue; // nothing sensible to draw; the rest of the path still shows
        switch (r.kind) {
        case PathKind::Rapid: {
            StripWriter w(rapids, min, max, r.color);
            w.vertex(r.start);
            w.vertex(r.end);
            break;
        }
        case PathKind::Feed: {
            const size_t c = cellOf(r.start);
            StripWriter w(binned[c], binMin[c], binMax[c], r.color);
            w.segment(r.start, r.end);
            break;
        }
        case PathKind::Arc: {
            if (!drawableArc(r))
                continue;
            const size_t c = cellOf(r.start);
            // Chords that leave the grid square still widen this bin's box, so the box covers what
            // the cell draws, not just its square.
            StripWriter(binned[c], binMin[c], binMax[c], r.color).arc(r);
            break;
        }
        case PathKind::DrillMark: {
            StripWriter w(points, min, max, r.color);
            w.vertex(r.start);
            break;
        }
        }
    }

    // The cells one after the other in the lines group.
    size_t vertexes = 0, strips = 0;
    for (const Group &g : binned) {
        vertexes += g.vertexCount();
        strips += g.stripCounts.size();
    }
    lines.reserve(vertexes, strips);
    for (size_t c = 0; c < binned.size(); ++c) {
        Group &g = binned[c];
        // Empty bins get no cell, so a position in cells says nothing about the place in the grid.
        if (g.stripCounts.empty())
            continue;
        // Strip firsts count from the start of their bin. After a cell of 3 vertexes, a first of 0
        // becomes 3; the offset must be read before this bin's positions are appended.
        const int offset = int(lines.vertexCount());
        Cell cell{binMin[c], binMax[c], lines.stripFirsts.size(), g.stripCounts.size(), {}};
        cell.levels[0] = {cell.firstStrip, cell.stripCount, 0};
        cells.push_back(cell);
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], binMin[c][k]);
            max[k] = std::max(max[k], binMax[c][k]);
        }
        lines.positions.insert(lines.positions.end(), g.positions.begin(), g.positions.end());
        lines.colours.insert(lines.colours.end(), g.colours.begin(), g.colours.end());
        for (int first : g.stripFirsts)
            lines.stripFirsts.push_back(first + offset);
        lines.stripCounts.insert(lines.stripCounts.end(), g.stripCounts.begin(), g.stripCounts.end());
        // Gives up the bin's arrays as soon as they are copied, rather than holding them all until
        // the end.
        g = {};
    }
}

} // namespace pelvane::viewer3d

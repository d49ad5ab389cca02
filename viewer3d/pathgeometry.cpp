#include "viewer3d/pathgeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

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

    StripWriter(PathGeometry::Group &g, Point3 &lo, Point3 &hi, std::uint32_t color)
        : group(g), min(lo), max(hi),
          rgba{std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF), std::uint8_t((color >> 16) & 0xFF), 255}
    {
    }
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
        const bool joins = !group.stripCounts.empty() && float(a[0]) == group.positions[n - 3] &&
                           float(a[1]) == group.positions[n - 2] && float(a[2]) == group.positions[n - 1] &&
                           std::equal(rgba, rgba + 4, group.colours.end() - 4);
        if (!joins) {
            group.stripFirsts.push_back(int(n / 3));
            group.stripCounts.push_back(1);
            vertex(a);
        }
        vertex(b);
        ++group.stripCounts.back();
    }
};


double squaredDistanceToSegment(const float *p, const float *a, const float *b)
{
    double ab[3], ap[3];
    double abab = 0, apab = 0;
    for (int k = 0; k < 3; ++k) {
        ab[k] = double(b[k]) - a[k];
        ap[k] = double(p[k]) - a[k];
        abab += ab[k] * ab[k];
        apab += ap[k] * ab[k];
    }
    const double t = abab > 0 ? std::clamp(apab / abab, 0.0, 1.0) : 0.0;
    double d = 0;
    for (int k = 0; k < 3; ++k) {
        const double e = ap[k] - t * ab[k];
        d += e * e;
    }
    return d;
}

// Appends the kept points of every strip of source to target as strips of their own.
void appendSimplified(const PathGeometry::Group &source, double tolerance, PathGeometry::Group &target)
{
    for (size_t s = 0; s < source.stripFirsts.size(); ++s) {
        const size_t first = size_t(source.stripFirsts[s]), count = size_t(source.stripCounts[s]);
        const std::vector<bool> keep = PathGeometry::simplify(&source.positions[3 * first], count, tolerance);
        target.stripFirsts.push_back(int(target.vertexCount()));
        int kept = 0;
        for (size_t v = 0; v < count; ++v) {
            if (!keep[v])
                continue;
            const float *p = &source.positions[3 * (first + v)];
            target.positions.insert(target.positions.end(), p, p + 3);
            const std::uint8_t *c = &source.colours[4 * (first + v)];
            target.colours.insert(target.colours.end(), c, c + 4);
            ++kept;
        }
        target.stripCounts.push_back(kept);
    }
}

// Tolerance of level 1; each further level has four times the one before.
double baseTolerance(const Point3 &min, const Point3 &max)
{
    double d = 0;
    for (int k = 0; k < 3; ++k)
        d += (max[k] - min[k]) * (max[k] - min[k]);
    return std::sqrt(d) / 2048;
}

} // namespace

std::vector<bool> PathGeometry::simplify(const float *points, size_t count, double tolerance)
{
    std::vector<bool> keep(count, false);
    if (count == 0)
        return keep;
    keep.front() = keep.back() = true;
    const double limit = tolerance * tolerance;
    std::vector<std::pair<size_t, size_t>> spans;
    if (count > 2)
        spans.push_back({0, count - 1});
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        double farthest = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = squaredDistanceToSegment(points + 3 * i, points + 3 * a, points + 3 * b);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        if (farthest > limit) {
            keep[at] = true;
            if (at - a > 1)
                spans.push_back({a, at});
            if (b - at > 1)
                spans.push_back({at, b});
        }
    }
    return keep;
}

double PathGeometry::pixelsPerUnit(const Cell &cell, const double clip[16], double width, double height)
{
    // A world offset d at a point moves its normalised window position by
    // (row_x - ndc_x row_w) . d / w (likewise in y). Over the box w is least at a
    // corner and ndc_x is extreme at corners, and the length of that row is
    // convex in ndc_x, so the corners bound it.
    double wMin = std::numeric_limits<double>::infinity();
    double ndc[2][2] = {{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
                        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}};
    for (int corner = 0; corner < 8; ++corner) {
        const double x = corner & 1 ? cell.max[0] : cell.min[0];
        const double y = corner & 2 ? cell.max[1] : cell.min[1];
        const double z = corner & 4 ? cell.max[2] : cell.min[2];
        double v[4];
        for (int r = 0; r < 4; ++r)
            v[r] = clip[r] * x + clip[4 + r] * y + clip[8 + r] * z + clip[12 + r];
        if (!(v[3] > 0))
            return std::numeric_limits<double>::infinity();
        wMin = std::min(wMin, v[3]);
        for (int k = 0; k < 2; ++k) {
            const double n = std::clamp(v[k] / v[3], -1.0, 1.0);
            ndc[k][0] = std::min(ndc[k][0], n);
            ndc[k][1] = std::max(ndc[k][1], n);
        }
    }
    double most = 0;
    for (int k = 0; k < 2; ++k)
        for (double n : ndc[k]) {
            double length = 0;
            for (int c = 0; c < 3; ++c) {
                const double e = clip[4 * c + k] - n * clip[4 * c + 3];
                length += e * e;
            }
            most = std::max(most, (k ? height : width) / 2 * std::sqrt(length));
        }
    return most / wMin;
}

int PathGeometry::levelFor(const Cell &cell, const double clip[16], double width, double height, double maxPixels)
{
    const double scale = pixelsPerUnit(cell, clip, width, height);
    if (!std::isfinite(scale))
        return 0;
    int level = 0;
    for (int l = 1; l < LodLevels; ++l)
        if (cell.levels[l].error * scale <= maxPixels)
            level = l;
    return level;
}

int PathGeometry::arcChords(const PathRecord &r)
{
    // The largest step whose chord stays within the tolerance, but no coarser
    // never finer than a full circle in MaxArcChords.
    const double minStep = 360.0 / MaxArcChords;
    double step = 180.0;
    if (r.radius > ChordTolerance)
        step = 2 * std::acos(1 - ChordTolerance / r.radius) * 180 / 3.14159265358979323846;
    step = std::clamp(step, minStep, 180.0);
    const double steps = std::ceil(std::fabs(r.sweep) / step - 1e-9);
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
    const double inf = std::numeric_limits<double>::infinity();
    min = {inf, inf, inf};
    max = {-inf, -inf, -inf};
}

void PathGeometry::buildCoarse(const Group &ordered, const Point3 &lo, const Point3 &hi, bool threaded)
{
    // Cut the strips into runs of about RunVertexes vertexes; a strip cut in two
    // repeats the vertex where it was cut, so that it stays connected.
    struct Piece {
        size_t first, count;
    };
    std::vector<std::vector<Piece>> pieces;
    size_t inRun = RunVertexes;
    for (size_t s = 0; s < ordered.stripFirsts.size(); ++s) {
        size_t first = size_t(ordered.stripFirsts[s]);
        size_t left = size_t(ordered.stripCounts[s]);
        while (left > 1) {
            if (inRun >= size_t(RunVertexes)) {
                pieces.emplace_back();
                inRun = 0;
            }
            const size_t take = std::min(left, std::max<size_t>(2, RunVertexes - inRun));
            pieces.back().push_back({first, take});
            inRun += take;
            first += take - 1;
            left -= take - 1;
        }
    }
    const double base = baseTolerance(lo, hi);
    std::array<double, LodLevels> errors{}; // the sum of the tolerances up to each level
    for (int l = 1; l < LodLevels; ++l)
        errors[l] = errors[l - 1] + base * std::pow(4.0, l - 1);

    std::vector<std::array<Group, LodLevels - 1>> levels(pieces.size());
    std::vector<Cell> boxes(pieces.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t r; (r = next.fetch_add(1)) < pieces.size();) {
            Group full;
            const double inf = std::numeric_limits<double>::infinity();
            Cell &box = boxes[r];
            box.min = {inf, inf, inf};
            box.max = {-inf, -inf, -inf};
            for (const Piece &p : pieces[r]) {
                full.stripFirsts.push_back(int(full.vertexCount()));
                full.stripCounts.push_back(int(p.count));
                full.positions.insert(full.positions.end(), &ordered.positions[3 * p.first],
                                      &ordered.positions[3 * (p.first + p.count)]);
                full.colours.insert(full.colours.end(), &ordered.colours[4 * p.first],
                                    &ordered.colours[4 * (p.first + p.count)]);
            }
            for (size_t v = 0; v < full.vertexCount(); ++v)
                for (int k = 0; k < 3; ++k) {
                    box.min[k] = std::min(box.min[k], double(full.positions[3 * v + k]));
                    box.max[k] = std::max(box.max[k], double(full.positions[3 * v + k]));
                }
            double tolerance = base;
            for (int l = 1; l < LodLevels; ++l, tolerance *= 4)
                appendSimplified(l == 1 ? full : levels[r][l - 2], tolerance, levels[r][l - 1]);
        }
    };
    // Half the cores: the renderer's own threads keep drawing meanwhile.
    const unsigned threads = threaded ? std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u) : 1u;
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();

    size_t vertexes = 0, strips = 0;
    for (const auto &run : levels)
        for (const Group &g : run) {
            vertexes += g.vertexCount();
            strips += g.stripCounts.size();
        }
    coarse.positions.reserve(3 * vertexes);
    coarse.colours.reserve(4 * vertexes);
    coarse.stripFirsts.reserve(strips);
    coarse.stripCounts.reserve(strips);
    runs.reserve(pieces.size());
    for (size_t r = 0; r < pieces.size(); ++r) {
        Cell run = boxes[r];
        run.firstStrip = run.stripCount = 0;
        for (int l = 1; l < LodLevels; ++l) {
            Group &level = levels[r][l - 1];
            const int offset = int(coarse.vertexCount());
            run.levels[l] = {coarse.stripFirsts.size(), level.stripCounts.size(), errors[l]};
            coarse.positions.insert(coarse.positions.end(), level.positions.begin(), level.positions.end());
            coarse.colours.insert(coarse.colours.end(), level.colours.begin(), level.colours.end());
            for (int first : level.stripFirsts)
                coarse.stripFirsts.push_back(first + offset);
            coarse.stripCounts.insert(coarse.stripCounts.end(), level.stripCounts.begin(), level.stripCounts.end());
            level = {};
        }
        runs.push_back(run);
    }
}

void PathGeometry::build(const std::vector<PathRecord> &records, bool withLevels)
{
    buildLines(records);
    if (withLevels)
        buildLevels(records);
}

void PathGeometry::buildLevels(const std::vector<PathRecord> &records)
{
    coarse.clear();
    runs.clear();
    // The feed moves and arcs as strips in program order.
    Group ordered;
    const double inf = std::numeric_limits<double>::infinity();
    Point3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    size_t vertexes = 0;
    for (const PathRecord &r : records)
        vertexes += r.kind == PathKind::Feed ? 2 : r.kind == PathKind::Arc ? size_t(arcChords(r)) + 1 : 0;
    ordered.positions.reserve(3 * vertexes);
    ordered.colours.reserve(4 * vertexes);
    for (const PathRecord &r : records) {
        if (!finite(r.start) || !finite(r.end))
            continue;
        if (r.kind == PathKind::Feed) {
            StripWriter(ordered, lo, hi, r.color).segment(r.start, r.end);
        } else if (r.kind == PathKind::Arc) {
            if (!finite(r.centre) || !std::isfinite(r.radius) || !std::isfinite(r.startAngle) ||
                !std::isfinite(r.sweep))
                continue;
            StripWriter w(ordered, lo, hi, r.color);
            const int chords = arcChords(r);
            Point3 previous = r.start;
            for (int k = 1; k <= chords; ++k) {
                const Point3 next = k == chords ? r.end : arcPointAt(r, double(k) / chords);
                w.segment(previous, next);
                previous = next;
            }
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
    std::vector<Point3> binMin(binned.size(), min), binMax(binned.size(), max);

    auto cellOf = [&](const Point3 &p) {
        int idx[2];
        for (int k = 0; k < 2; ++k) {
            const double span = hi[k] - lo[k];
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
            if (!finite(r.centre) || !std::isfinite(r.radius) || !std::isfinite(r.startAngle) ||
                !std::isfinite(r.sweep))
                continue;
            const size_t c = cellOf(r.start);
            StripWriter w(binned[c], binMin[c], binMax[c], r.color);
            const int chords = arcChords(r);
            Point3 previous = r.start;
            for (int k = 1; k <= chords; ++k) {
                const Point3 next = k == chords ? r.end : arcPointAt(r, double(k) / chords);
                w.segment(previous, next);
                previous = next;
            }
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
    lines.positions.reserve(3 * vertexes);
    lines.colours.reserve(4 * vertexes);
    lines.stripFirsts.reserve(strips);
    lines.stripCounts.reserve(strips);
    for (size_t c = 0; c < binned.size(); ++c) {
        Group &g = binned[c];
        if (g.stripCounts.empty())
            continue;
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
        g = {};
    }
}

} // namespace pelvane::viewer3d

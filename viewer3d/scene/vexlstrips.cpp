/*
 * Prepares simplified versions of coloured line strips and picks which of them to draw.
 * buildCoarse() cuts the strips into runs, simplifies each run level by level, and stores the
 * points in coarse and the boxes, errors and strip ranges in runs. For a frame, chooseLevels()
 * takes those runs and the clip matrix, turns each level's error into pixels, and coarsens further
 * while the total exceeds a vertex budget. TVexlFrameBudget adjusts such a budget from measured
 * frame times.
 */
#include "viewer3d/scene/vexlstrips.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <queue>
#include <thread>

namespace vexl {

using std::size_t;

namespace {

// Projects p on the line through a and b and clamps the result to the segment. For a = (0,0,0), b
// = (10,0,0) and p = (12,3,0), t is 1.2, clamped to 1, and the result is 4 + 9 = 13. When a and b
// coincide, t is 0 and this is the distance to a.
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
void appendSimplified(const TVexlStrips::Group &source, double tolerance, TVexlStrips::Group &target)
{
    for (size_t s = 0; s < source.stripFirsts.size(); ++s) {
        const size_t first = size_t(source.stripFirsts[s]), count = size_t(source.stripCounts[s]);
        const std::vector<bool> keep = TVexlStrips::simplify(&source.positions[3 * first], count, tolerance);
        // Must be taken before the points are appended, since it is the index the first of them
        // will get.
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
double baseTolerance(const TGLArrayd3 &min, const TGLArrayd3 &max)
{
    double d = 0;
    for (int k = 0; k < 3; ++k)
        d += (max[k] - min[k]) * (max[k] - min[k]);
    // A box with a diagonal of 2048 units gives level 1 a tolerance of 1, level 2 gets 4 and level
    // 3 gets 16.
    return std::sqrt(d) / 2048;
}

} // namespace

// Keeps both ends, then repeatedly splits a span at the point farthest from its chord while that
// distance exceeds the tolerance (Douglas-Peucker). With tolerance 1 and points (0,0), (1,0.1),
// (2,3), (3,0) in a plane, the third point is 3 from the chord and stays; the second is then about
// 0.78 from the chord of the first and third and is dropped.
std::vector<bool> TVexlStrips::simplify(const float *points, std::size_t count, double tolerance)
{
    std::vector<bool> keep(count, false);
    if (count == 0)
        return keep;
    keep.front() = keep.back() = true;
    // Distances are compared squared, which spares a square root per point.
    const double limit = tolerance * tolerance;
    // Spans still to be examined, each with at least one inner point. An explicit stack keeps a
    // long, winding strip from deepening the call stack.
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

// Gives an upper bound, in pixels, for how far one world unit inside the box can move on the
// window. With an identity matrix and a window of 800 by 600 it is 400, half the larger side.
// Infinity means that no bound exists because the box reaches the eye plane.
double TVexlStrips::pixelsPerUnit(const Cell &cell, const double clip[16], double width, double height)
{
    // A world offset d at a point moves its normalised window position by
    // (row_x - ndc_x row_w) . d / w (likewise in y). Over the box w is least at a
    // corner and ndc_x is extreme at corners, and the length of that row is
    // convex in ndc_x, so the corners bound it.
    double wMin = std::numeric_limits<double>::infinity();
    double ndc[2][2] = {{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
                        {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}};
    for (int corner = 0; corner < 8; ++corner) {
        double v[4];
        clipCorner(cell.min, cell.max, clip, corner, v);
        // Written as a negation so that a NaN also ends here.
        if (!(v[3] > 0))
            return std::numeric_limits<double>::infinity();
        wMin = std::min(wMin, v[3]);
        for (int k = 0; k < 2; ++k) {
            // Positions off the window are clamped to its edge, since movement out there is not
            // seen.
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
            // Normalised positions run from -1 to 1, so one unit of them is half the window.
            most = std::max(most, (k ? height : width) / 2 * std::sqrt(length));
        }
    return most / wMin;
}

// Finds the coarsest level whose error stays within maxPixels. At 10 pixels per unit and a limit
// of 1, errors of 0.05 and 0.25 become 0.5 and 2.5 pixels, so level 1 is chosen. Level 0 stands
// for the full strips and is the answer when not even level 1 will do or the scale is unbounded.
int TVexlStrips::levelFor(const Cell &cell, const double clip[16], double width, double height, double maxPixels)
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

// Works in three stages: cutting into pieces, simplifying the runs in parallel, and merging on the
// calling thread. It returns after the workers are joined, and ordered must not change until then.
// Results are appended to coarse and runs.
void TVexlStrips::buildCoarse(const Group &ordered, const TGLArrayd3 &lo, const TGLArrayd3 &hi, bool threaded)
{
    // Cut the strips into runs of about RunVertexes vertexes; a strip cut in two
    // repeats the vertex where it was cut, so that it stays connected.
    struct Piece {
        size_t first, count;
    };
    std::vector<std::vector<Piece>> pieces;
    // Starting as if full makes the first piece open the first run. Strips with fewer than two
    // vertexes never enter the loop and are left out.
    size_t inRun = RunVertexes;
    for (size_t s = 0; s < ordered.stripFirsts.size(); ++s) {
        size_t first = size_t(ordered.stripFirsts[s]);
        size_t left = size_t(ordered.stripCounts[s]);
        while (left > 1) {
            if (inRun >= size_t(RunVertexes)) {
                pieces.emplace_back();
                inRun = 0;
            }
            // A piece needs two vertexes to form a segment, so a run with room for one is overshot
            // slightly.
            const size_t take = std::min(left, std::max<size_t>(2, RunVertexes - inRun));
            pieces.back().push_back({first, take});
            inRun += take;
            // With 10 vertexes and room for 4, the piece takes 0 to 3 and the rest starts again at
            // 3 with 7 left. A remainder of 1 is only the repeated vertex, which ends the loop.
            first += take - 1;
            left -= take - 1;
        }
    }
    const double base = baseTolerance(lo, hi);
    std::array<double, LodLevels> errors{}; // the sum of the tolerances up to each level
    // Each level is simplified from the one before, so the deviations add up: 1, 5 and 21 times
    // base for the first three levels.
    for (int l = 1; l < LodLevels; ++l)
        errors[l] = errors[l - 1] + base * std::pow(4.0, l - 1);

    // Sized before the threads start. Each worker writes only the elements of the run number it
    // drew from next, so no lock is needed.
    std::vector<std::array<Group, LodLevels - 1>> levels(pieces.size());
    std::vector<Cell> boxes(pieces.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t r; (r = next.fetch_add(1)) < pieces.size();) {
            Group full;
            const double inf = std::numeric_limits<double>::infinity();
            Cell &box = boxes[r];
            // An inverted box, so that the first vertex sets both bounds.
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
            // The box of the full points serves the coarser levels too, because simplifying keeps
            // a subset of the points and moves none.
            WidenBox(full.positions.data(), full.vertexCount(), box.min, box.max);
            double tolerance = base;
            for (int l = 1; l < LodLevels; ++l, tolerance *= 4)
                appendSimplified(l == 1 ? full : levels[r][l - 2], tolerance, levels[r][l - 1]);
        }
    };
    // Half the cores: the renderer's own threads keep drawing meanwhile.
    const unsigned threads = threaded ? std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u) : 1u;
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share of the work itself.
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
    coarse.reserve(vertexes, strips);
    runs.reserve(pieces.size());
    // Merging by run number makes the result independent of which thread finished first.
    for (size_t r = 0; r < pieces.size(); ++r) {
        Cell run = boxes[r];
        run.firstStrip = run.stripCount = 0;
        for (int l = 1; l < LodLevels; ++l) {
            Group &level = levels[r][l - 1];
            const int offset = int(coarse.vertexCount());
            // Must come before the strips are appended, as it records the index where they will
            // begin.
            run.levels[l] = {coarse.stripFirsts.size(), level.stripCounts.size(), errors[l], level.vertexCount()};
            coarse.positions.insert(coarse.positions.end(), level.positions.begin(), level.positions.end());
            coarse.colours.insert(coarse.colours.end(), level.colours.begin(), level.colours.end());
            // Strip starts count from the run's own first vertex. With 500 vertexes already in
            // coarse, starts 0 and 12 become 500 and 512.
            for (int first : level.stripFirsts)
                coarse.stripFirsts.push_back(first + offset);
            coarse.stripCounts.insert(coarse.stripCounts.end(), level.stripCounts.begin(), level.stripCounts.end());
            level = {};
        }
        runs.push_back(run);
    }
}

// Bits 0, 1 and 2 of corner pick max over min for x, y and z, so corner 5 is max x, min y, max z.
// The matrix is stored by columns, with the translation in elements 12 to 14.
void TVexlStrips::clipCorner(const TGLArrayd3 &min, const TGLArrayd3 &max, const double clip[16], int corner,
                             double v[4])
{
    const double x = corner & 1 ? max[0] : min[0];
    const double y = corner & 2 ? max[1] : min[1];
    const double z = corner & 4 ? max[2] : min[2];
    for (int r = 0; r < 4; ++r)
        v[r] = clip[r] * x + clip[4 + r] * y + clip[8 + r] * z + clip[12 + r];
}

// The margins widen the sides of the view: 0.1 accepts positions up to 1.1 times the edge. False
// does not prove that the box is visible, because a box with corners beyond different planes also
// gives false.
bool TVexlStrips::outsideBox(const TGLArrayd3 &min, const TGLArrayd3 &max, const double clip[16], double marginX,
                             double marginY)
{
    // Outside when all eight corners lie beyond one clip plane.
    int beyond[6] = {};
    for (int corner = 0; corner < 8; ++corner) {
        double v[4];
        clipCorner(min, max, clip, corner, v);
        const double wx = v[3] * (1 + marginX), wy = v[3] * (1 + marginY);
        beyond[0] += v[0] < -wx;
        beyond[1] += v[0] > wx;
        beyond[2] += v[1] < -wy;
        beyond[3] += v[1] > wy;
        beyond[4] += v[2] < -v[3];
        beyond[5] += v[2] > v[3];
    }
    return std::find(std::begin(beyond), std::end(beyond), 8) != std::end(beyond);
}

// Sets levels to -1 for runs outside the view and to 1 or more for the rest. False tells the
// caller that some run is too near for its coarse levels and that the full strips fit the budget.
// A budget of 0 means no limit.
bool TVexlStrips::chooseLevels(const double clip[16], double width, double height, double maxPixels, size_t budget,
                               size_t fullVertexes, std::vector<int> &levels) const
{
    levels.assign(runs.size(), -1);
    std::vector<double> scales(runs.size(), 0);
    bool tooNear = false;
    size_t total = 0;
    for (size_t r = 0; r < runs.size(); ++r) {
        if (outside(runs[r], clip))
            continue;
        scales[r] = pixelsPerUnit(runs[r], clip, width, height);
        int level = levelFor(runs[r], clip, width, height, maxPixels);
        if (level == 0) {
            tooNear = true;
            level = 1;
        }
        levels[r] = level;
        total += runs[r].levels[size_t(level)].vertexes;
    }
    // When the full strips exceed the budget, near runs make do with level 1 instead.
    if (tooNear && (budget == 0 || fullVertexes <= budget))
        return false;
    if (budget == 0 || total <= budget)
        return true;
    // The next step of each run, least error on screen first.
    using Step = std::pair<double, size_t>;
    // std::greater puts the smallest error on top. A run with an infinite scale has an infinite
    // error here, so near runs are coarsened last. Each run has at most one step in the queue.
    std::priority_queue<Step, std::vector<Step>, std::greater<>> steps;
    auto push = [&](size_t r) {
        const int next = levels[r] + 1;
        if (next < LodLevels)
            steps.push({runs[r].levels[size_t(next)].error * scales[r], r});
    };
    for (size_t r = 0; r < runs.size(); ++r)
        if (levels[r] > 0)
            push(r);
    // Also stops when every visible run is at its coarsest, so the total can still exceed the
    // budget. For example, with total 1000 and budget 900, a step from 300 to 120 vertexes gives
    // 820 and ends the loop.
    while (total > budget && !steps.empty()) {
        const size_t r = steps.top().second;
        steps.pop();
        const auto &from = runs[r].levels[size_t(levels[r])], &to = runs[r].levels[size_t(levels[r] + 1)];
        total = total - from.vertexes + to.vertexes;
        ++levels[r];
        push(r);
    }
    return true;
}

// Scales the vertexes just drawn by how far the frame was from its target time. With 1000000
// vertexes, 32 ms against a target of 16 halves the count to 500000, while 8 ms raises it to
// 1250000, the factor being capped at 1.25. The result never falls below MinVertexes.
void TVexlFrameBudget::Measured(size_t vertexes, double milliseconds, double target)
{
    // Rejects zero, negative, NaN and infinite times, which would spoil the division below.
    if (!(milliseconds > 0) || !std::isfinite(milliseconds))
        return;
    // A view that needed fewer vertexes than the budget and kept to the time
    // says nothing about the limit.
    if (milliseconds <= target && vertexes < budget_ * 9 / 10)
        return;
    // Bounded steps: one slow frame (another program busy) does not wipe out the
    // picture of the next, and a fast one grows it gently.
    const double factor = std::clamp(target / milliseconds, 0.5, 1.25);
    budget_ = std::max(MinVertexes, size_t(double(std::max(vertexes, MinVertexes)) * factor));
}

} // namespace vexl

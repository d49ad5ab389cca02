// The tool path's vertex arrays: strips of one colour, arc chords within the
// tolerance, every move in exactly one cell, unusable records left out.
#include "viewer3d/pathgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace pelvane::viewer3d;

namespace {

// Sets only what a straight move needs and leaves the other fields at their defaults. The default
// colour is white, so a test names a colour only where it matters.
PathRecord line(PathKind kind, Point3 a, Point3 b, std::uint32_t color = 0xFFFFFF)
{
    PathRecord r;
    r.kind = kind;
    r.start = a;
    r.end = b;
    r.color = color;
    return r;
}

// Angles are in degrees and a negative sweep runs clockwise. The record has no colour of its own
// set here.
PathRecord arc(Point3 centre, double radius, double startAngle, double sweep)
{
    PathRecord r;
    r.kind = PathKind::Arc;
    r.centre = centre;
    r.radius = radius;
    r.startAngle = startAngle;
    r.sweep = sweep;
    // The end points are computed from the record itself, at fractions 0 and 1 of the sweep, so
    // centre, radius and angles must be set before this.
    r.start = arcPointAt(r, 0);
    r.end = arcPointAt(r, 1);
    return r;
}

// Positions are packed as three floats a vertex. They widen to double here but keep float
// precision, which is why the callers compare with a tolerance.
Point3 vertex(const PathGeometry::Group &g, int i) { return {g.positions[3 * i], g.positions[3 * i + 1], g.positions[3 * i + 2]}; }

} // namespace

TEST(PathGeometry, ConnectedMovesOfOneColourShareAStripAndAColourChangeStartsANewOne)
{
    PathGeometry g;
    // The first three moves lie in one cell of the grid over the box.
    g.build({line(PathKind::Feed, {0, 0, 0}, {0.01, 0, 0}), line(PathKind::Feed, {0.01, 0, 0}, {0.01, 0.01, 0}),
             line(PathKind::Feed, {0.01, 0.01, 0}, {0.02, 0.01, 0}, 0x0000FF),
             line(PathKind::Feed, {5, 5, 0}, {6, 5, 0}, 0x0000FF), line(PathKind::Rapid, {6, 5, 0}, {0, 0, 0}),
             line(PathKind::DrillMark, {3, 3, 3}, {3, 3, 3})});
    // The two white moves share (0.01, 0, 0) and form one strip. The change to red starts the
    // second, and the jump to (5, 5, 0) starts the third although the colour stays the same.
    ASSERT_EQ(g.lines.stripCounts.size(), 3u);
    // 3 + 2 + 2 vertexes; the red strip starts again at the shared point.
    EXPECT_EQ(g.lines.stripCounts[0] + g.lines.stripCounts[1] + g.lines.stripCounts[2], 7);
    // Rapids and drill marks go to groups of their own, so they add nothing to the feed strips. A
    // rapid gives two vertexes and a mark, whose start and end coincide, just one.
    EXPECT_EQ(g.rapids.vertexCount(), 2u);
    EXPECT_EQ(g.points.vertexCount(), 1u);
    // stripFirsts and stripCounts run in parallel and count vertexes, not array elements: the
    // index is multiplied by 4 for colours and by 3 for positions.
    for (size_t s = 0; s < g.lines.stripFirsts.size(); ++s) {
        const int first = g.lines.stripFirsts[s];
        for (int v = first; v < first + g.lines.stripCounts[s]; ++v)
            EXPECT_EQ(g.lines.colours[4 * v], g.lines.colours[4 * first]) << "strip " << s << " is one colour";
    }
    EXPECT_EQ(g.rapids.colours[0], 0xFF); // the record's own colour: red in the low byte
    EXPECT_EQ(g.min, (Point3{0, 0, 0}));
    // The z of 3 comes from the drill mark alone, so points count towards the box as lines do.
    EXPECT_EQ(g.max, (Point3{6, 5, 3}));
}

TEST(PathGeometry, ArcChordsStayWithinTheToleranceAndEndOnTheRecordsEnd)
{
    // The cases mix both directions, a full circle, and radii from 0.01 to 100, so that both the
    // tolerance and the limit on chords come into play.
    struct Case {
        double radius, sweep;
    } cases[] = {{6.35, -180}, {0.5, 90}, {100, 360}, {0.01, 180}, {20, -45}};
    for (const Case &c : cases) {
        PathGeometry g;
        const PathRecord r = arc({1, 2, 3}, c.radius, 30, c.sweep);
        g.build({r});
        // n chords in a row need n + 1 vertexes, which ties the count arcChords announces to what
        // build really stores.
        const int chords = PathGeometry::arcChords(r);
        ASSERT_EQ(g.lines.vertexCount(), size_t(chords) + 1) << c.radius;
        EXPECT_LE(chords, PathGeometry::MaxArcChords);
        // Never coarser than the tolerance unless a full circle already has its most chords.
        const double step = std::fabs(c.sweep) / chords * std::numbers::pi / 180;
        const double sagitta = c.radius * (1 - std::cos(step / 2));
        // The right side is this sweep's share of the chords allowed for a full circle: a quarter
        // turn may use a quarter of them, rounded up. Once an arc has that many, its sagitta may
        // exceed the tolerance, so it is checked only below the limit.
        if (chords < int(std::ceil(std::fabs(c.sweep) / (360.0 / PathGeometry::MaxArcChords)))) {
            EXPECT_LE(sagitta, PathGeometry::ChordTolerance + 1e-12) << c.radius;
        }
        for (int v = 0; v <= chords; ++v) {
            const Point3 p = vertex(g.lines, v);
            // Every vertex must lie on the circle itself, not merely near it. The margin absorbs
            // the rounding to float, which grows with the radius.
            EXPECT_NEAR(std::hypot(p[0] - 1, p[1] - 2), c.radius, 1e-4) << c.radius << " vertex " << v;
        }
        // The last vertex must meet the record's end, or the next move would seem to start beside
        // the arc.
        const Point3 last = vertex(g.lines, chords);
        EXPECT_NEAR(last[0], r.end[0], 1e-5);
        EXPECT_NEAR(last[1], r.end[1], 1e-5);
    }
}

TEST(PathGeometry, EveryMoveLandsInOneCellWhoseBoxHoldsItsVertexes)
{
    // No move starts where the one before ended: the first ends at (1, 3, -1) and the second
    // starts at (1, 7, 0). The moves therefore cannot join into longer strips, and they spread
    // over a wide area.
    std::vector<PathRecord> records;
    for (int k = 0; k < 500; ++k)
        records.push_back(line(PathKind::Feed, {k * 1.0, (k * 7) % 100 * 1.0, 0}, {k + 1.0, (k * 7 + 3) % 100 * 1.0, -1}));
    PathGeometry g;
    g.build(records);
    EXPECT_GT(g.cells.size(), 1u);
    size_t strips = 0;
    // A cell owns an unbroken range of strips, from firstStrip on. Its box must hold every vertex
    // of those strips with no margin at all.
    for (const PathGeometry::Cell &cell : g.cells) {
        for (size_t s = cell.firstStrip; s < cell.firstStrip + cell.stripCount; ++s)
            for (int v = g.lines.stripFirsts[s]; v < g.lines.stripFirsts[s] + g.lines.stripCounts[s]; ++v)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(g.lines.positions[3 * v + k], cell.min[k]);
                    EXPECT_LE(g.lines.positions[3 * v + k], cell.max[k]);
                }
        strips += cell.stripCount;
    }
    // A strip left out of the cells, or counted in two, would throw this sum off.
    EXPECT_EQ(strips, g.lines.stripCounts.size());
    size_t vertexes = 0;
    for (int c : g.lines.stripCounts)
        vertexes += size_t(c);
    // Likewise for vertexes: strips do not share them, so a point where the colour changes is
    // stored once for each strip.
    EXPECT_EQ(vertexes, g.lines.vertexCount());
}

TEST(PathGeometry, RecordsWithoutFiniteNumbersAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Built with a good radius first, so that its start and end are finite and only the radius is
    // bad when build sees it.
    PathRecord badArc = arc({0, 0, 0}, 1, 0, 90);
    badArc.radius = inf;
    PathGeometry g;
    // Three of the four records are bad, each in a different field: an end, a start and a radius.
    // Only the last feed may leave its two vertexes.
    g.build({line(PathKind::Feed, {0, 0, 0}, {nan, 0, 0}), line(PathKind::Rapid, {inf, 0, 0}, {0, 0, 0}), badArc,
             line(PathKind::Feed, {0, 0, 0}, {1, 1, 1})});
    EXPECT_EQ(g.lines.vertexCount(), 2u);
    EXPECT_EQ(g.rapids.vertexCount(), 0u);
    // An infinite value that reached the box would show here, even if its vertexes had been
    // dropped.
    EXPECT_EQ(g.max, (Point3{1, 1, 1}));
    // Building again replaces the earlier content. With no records the box is inverted, min above
    // max, so code that uses it has to ask empty() first.
    g.build({});
    EXPECT_TRUE(g.empty());
    EXPECT_GT(g.min[0], g.max[0]);
}

// The coarse levels: Douglas-Peucker per strip, strips that keep their ends and
// colour, and a chosen level that stays within its pixel bound.
TEST(PathGeometryLevels, SimplifyKeepsTheEndsOfAStraightRunAndCornersAboveTheTolerance)
{
    // All 1001 points lie on one line apart from float rounding, which is far below the tolerance
    // of 1e-4, so only the two ends are needed.
    std::vector<float> straight;
    for (int k = 0; k <= 1000; ++k)
        straight.insert(straight.end(), {k * 0.01f, k * 0.02f, -k * 0.005f});
    const std::vector<bool> keep = PathGeometry::simplify(straight.data(), 1001, 1e-4);
    EXPECT_EQ(std::count(keep.begin(), keep.end(), true), 2);
    EXPECT_TRUE(keep.front() && keep.back());

    // A corner 0.1 off the chord: kept by a finer tolerance, dropped by a coarser one.
    struct Case {
        double tolerance;
        bool cornerKept;
    } cases[] = {{0.05, true}, {0.099, true}, {0.101, false}, {1, false}};
    // The third point is about 4.47 from the chord between the ends, farther than the second, so
    // the split happens there first, even at tolerance 1. The second point is then measured
    // against the chord from (0, 0, 0) to (10, 0, 0), 0.1 away, and the cases 0.099 and 0.101 sit
    // on either side of that.
    const float corner[] = {0, 0, 0, 5, 0, 0.1f, 10, 0, 0, 10, 0, 5};
    for (const Case &c : cases) {
        const std::vector<bool> k = PathGeometry::simplify(corner, 4, c.tolerance);
        EXPECT_EQ(k[1], c.cornerKept) << c.tolerance;
        EXPECT_TRUE(k[0] && k[2] && k[3]) << "the right angle at (10, 0, 0) stays " << c.tolerance;
    }
}

TEST(PathGeometryLevels, ColoursAndKindsNeverMergeInAnyLevel)
{
    // One straight line of many short moves: red, then blue, a rapid gap, then red again.
    std::vector<PathRecord> records;
    // The moves are 0.01 long, so the colour changes at x 40 (move 4000) and x 80 (move 8000).
    // From there on the path lies at z 5 instead of 0, which makes a strip that wrongly crosses
    // the rapid visible by its z.
    for (int k = 0; k < 12000; ++k) {
        const double x = k * 0.01;
        const std::uint32_t colour = k < 4000 || k >= 8000 ? 0x0000FF : 0xFF0000;
        if (k == 8000)
            records.push_back(line(PathKind::Rapid, {x, 0, 0}, {x, 0, 5}));
        const double z = k >= 8000 ? 5 : 0;
        records.push_back(line(PathKind::Feed, {x, 0, z}, {x + 0.01, 0, z}, colour));
    }
    PathGeometry g;
    g.build(records);
    EXPECT_EQ(g.rapids.vertexCount(), 2u);
    ASSERT_FALSE(g.runs.empty());
    // Starts at 1 because level 0 is the full detail in g.lines; the strips of the coarser levels
    // are in g.coarse.
    for (int l = 1; l < PathGeometry::LodLevels; ++l) {
        size_t vertexes = 0;
        std::vector<double> ends;
        for (const PathGeometry::Cell &run : g.runs) {
            const PathGeometry::Level &level = run.levels[size_t(l)];
            for (size_t s = level.firstStrip; s < level.firstStrip + level.stripCount; ++s) {
                const int first = g.coarse.stripFirsts[s], count = g.coarse.stripCounts[s];
                ASSERT_GE(count, 2);
                vertexes += size_t(count);
                for (int v = first; v < first + count; ++v) {
                    // Red and blue differ in bytes 0 and 2 of the colour, so these two comparisons
                    // are enough to find a strip that mixes them.
                    EXPECT_EQ(g.coarse.colours[4 * v], g.coarse.colours[4 * first]) << "level " << l;
                    EXPECT_EQ(g.coarse.colours[4 * v + 2], g.coarse.colours[4 * first + 2]) << "level " << l;
                    EXPECT_EQ(g.coarse.positions[3 * v + 2], g.coarse.positions[3 * first + 2])
                        << "no strip crosses the rapid move, level " << l;
                }
                // Collects the x of both ends of each strip, to look for the colour changes below.
                ends.push_back(g.coarse.positions[3 * first]);
                ends.push_back(g.coarse.positions[3 * (first + count - 1)]);
            }
        }
        // A straight line collapses to the ends of its pieces.
        EXPECT_LT(vertexes, 40u) << "level " << l;
        // The ends must survive exactly where the colour changes. Simplifying across x 40 or 80
        // would move the change to some other vertex.
        for (double colourChange : {40.0, 80.0})
            EXPECT_NE(std::find_if(ends.begin(), ends.end(), [&](double x) { return std::fabs(x - colourChange) < 1e-4; }),
                      ends.end())
                << "a strip ends where the colour changes, level " << l;
    }
}

namespace {

// Clip matrix (column-major) of a camera at eye looking at the origin, with a
// perspective opening of fovy degrees or an orthographic one of that height.
std::array<double, 16> lookAt(Point3 eye, double fovy, double aspect, bool orthographic, double height = 0)
{
    // The viewing direction, scaled to length 1. The eye must not be at the origin, or the length
    // would be zero.
    double f[3] = {-eye[0], -eye[1], -eye[2]};
    const double fl = std::hypot(f[0], f[1], f[2]);
    for (double &v : f)
        v /= fl;
    const double up[3] = {0, 0, 1};
    // The sideways axis, the cross product of the view direction and the z axis. It vanishes when
    // the eye is straight above or below the origin, so the views in these tests keep some
    // distance from the z axis.
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0]};
    const double sl = std::hypot(s[0], s[1], s[2]);
    for (double &v : s)
        v /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    double mv[16] = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0, 0, 0, 0, 1};
    // The translation is the rotated eye position negated, which brings the eye to the origin of
    // the camera's space. It reads the rotation columns, so they must be filled in first.
    for (int r = 0; r < 3; ++r)
        mv[12 + r] = -(mv[r] * eye[0] + mv[4 + r] * eye[1] + mv[8 + r] * eye[2]);
    double p[16] = {};
    const double zn = 1, zf = 10000;
    if (orthographic) {
        // height is the full visible height, so at 120 a point 60 above the middle lands on 1, the
        // upper edge. The default of 0 serves only the perspective case, which does not read it.
        p[5] = 2 / height;
        p[0] = p[5] / aspect;
        p[10] = -2 / (zf - zn);
        p[14] = -(zf + zn) / (zf - zn);
        p[15] = 1;
    } else {
        // Dividing by 360 rather than 180 gives half the opening angle in radians. The -1 in p[11]
        // below puts the distance in front of the eye into w, the divisor that makes far things
        // small.
        const double t = 1 / std::tan(fovy * std::numbers::pi / 360);
        p[0] = t / aspect;
        p[5] = t;
        p[10] = -(zf + zn) / (zf - zn);
        p[11] = -1;
        p[14] = -2 * zf * zn / (zf - zn);
    }
    // Zeroed at the start because the loops add up the product of projection and view, both stored
    // column by column.
    std::array<double, 16> clip{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                clip[size_t(4 * c + r)] += p[4 * k + r] * mv[4 * c + k];
    return clip;
}

// A wavy 3D path of that many moves, its first half white and its second green,
// with its levels.
PathGeometry wavyPath(int moves)
{
    std::vector<PathRecord> records;
    Point3 at{0, 0, 0};
    for (int k = 0; k < moves; ++k) {
        // x grows by 0.005 a move, so 20000 moves reach about x 100. The slow wave bends the whole
        // path and the small fast one gives the levels detail to drop. Each move starts at the end
        // of the last, so only the colour change at half way forces a new strip.
        const Point3 next{k * 0.005, 3 * std::sin(k * 0.01) + 0.2 * std::sin(k * 0.3), 0.5 * std::cos(k * 0.02)};
        records.push_back(line(PathKind::Feed, at, next, k < moves / 2 ? 0xFFFFFF : 0x00FF00));
        at = next;
    }
    PathGeometry g;
    g.build(records);
    return g;
}

// Window position in pixels of a point seen through clip.
std::array<double, 2> onScreen(const std::array<double, 16> &clip, const float *p, double width, double height)
{
    double v[4];
    // Matrix times point, with the point's fourth coordinate taken as 1.
    for (int r = 0; r < 4; ++r)
        v[r] = clip[size_t(r)] * p[0] + clip[size_t(4 + r)] * p[1] + clip[size_t(8 + r)] * p[2] + clip[size_t(12 + r)];
    // Dividing by w gives -1 to 1 across the window, which is then mapped to 0 to width, so 0
    // lands at 200 in a window 400 wide. The point must lie in front of the eye for this to mean
    // anything.
    return {(v[0] / v[3] + 1) * width / 2, (v[1] / v[3] + 1) * height / 2};
}

double distanceToSegment(std::array<double, 2> p, std::array<double, 2> a, std::array<double, 2> b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double len = dx * dx + dy * dy;
    // The foot of the perpendicular as a fraction of the segment, held between 0 and 1 so that
    // points beyond an end are measured to that end. For p (3, 4) and a segment from (0, 0) to (2,
    // 0) it is 1.5, cut to 1. A segment of no length counts as its first point.
    const double t = len > 0 ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

} // namespace

TEST(PathGeometryLevels, TheChosenLevelStaysWithinHalfAPixelOfTheFullDetailOnScreen)
{
    const PathGeometry g = wavyPath(20000);
    const double width = 400, height = 300;
    struct View {
        Point3 eye;
        double fovy;
        bool orthographic;
        double orthoHeight;
    } views[] = {{{50, -80, 60}, 30, false, 0}, {{200, -300, 250}, 20, false, 0}, {{50, -20, 400}, 60, false, 0},
                 {{50, -60, 40}, 30, true, 120}, {{50, -60, 40}, 30, true, 600}};
    // Without this the test would pass even if every run chose level 0 and nothing were compared.
    bool someCoarse = false;
    for (const View &view : views) {
        const auto clip = lookAt(view.eye, view.fovy, width / height, view.orthographic, view.orthoHeight);
        for (const PathGeometry::Cell &run : g.runs) {
            const int level = PathGeometry::levelFor(run, clip.data(), width, height, 0.5);
            ASSERT_GE(level, 0);
            ASSERT_LT(level, PathGeometry::LodLevels);
            // Level 0 is the full detail itself, so there is nothing to measure it against.
            if (level == 0)
                continue;
            someCoarse = true;
            EXPECT_LE(run.levels[size_t(level)].error * PathGeometry::pixelsPerUnit(run, clip.data(), width, height), 0.5);
            // Every full-detail vertex of the run's box lies within half a pixel of the level's lines.
            std::vector<std::array<double, 2>> coarse;
            // False for the last vertex of each strip, so that the distance loop does not invent a
            // line across the gap between two strips.
            std::vector<bool> joinsNext;
            const PathGeometry::Level &range = run.levels[size_t(level)];
            for (size_t s = range.firstStrip; s < range.firstStrip + range.stripCount; ++s)
                for (int v = 0; v < g.coarse.stripCounts[s]; ++v) {
                    coarse.push_back(onScreen(clip, &g.coarse.positions[3 * size_t(g.coarse.stripFirsts[s] + v)], width, height));
                    joinsNext.push_back(v + 1 < g.coarse.stripCounts[s]);
                }
            // Every seventh vertex is enough to sample the path and keeps the nested search
            // affordable.
            for (size_t v = 0; v < g.lines.vertexCount(); v += 7) {
                const float *p = &g.lines.positions[3 * v];
                bool inside = true;
                for (int k = 0; k < 3; ++k)
                    inside = inside && p[k] >= run.min[k] && p[k] <= run.max[k];
                if (!inside)
                    continue;
                const auto q = onScreen(clip, p, width, height);
                double best = std::numeric_limits<double>::infinity();
                for (size_t c = 0; c + 1 < coarse.size(); ++c)
                    if (joinsNext[c])
                        best = std::min(best, distanceToSegment(q, coarse[c], coarse[c + 1]));
                // A vertex in the box may belong to a neighbouring run; check the nearest only.
                if (best < 5) {
                    EXPECT_LE(best, 0.5) << "level " << level;
                }
            }
        }
    }
    EXPECT_TRUE(someCoarse) << "far views choose coarser levels";
    // Up close the full detail.
    const auto near = lookAt({10, 2, 3}, 60, width / height, false);
    EXPECT_EQ(PathGeometry::levelFor(g.runs.front(), near.data(), width, height, 0.5), 0);
}

namespace {

// Built once, on the first call, and shared by the tests that need the long path. It is handed out
// as const, so one test cannot change what the next one sees.
const PathGeometry &wavyPath40000()
{
    static const PathGeometry g = wavyPath(40000);
    return g;
}

// levels[r] belongs to runs[r]. Entries of 0 (full detail) and -1 (out of view) add nothing to the
// sum.
size_t chosenVertexes(const PathGeometry &g, const std::vector<int> &levels)
{
    size_t n = 0;
    for (size_t r = 0; r < levels.size(); ++r)
        if (levels[r] > 0)
            n += g.runs[r].levels[size_t(levels[r])].vertexes;
    return n;
}

} // namespace

TEST(PathGeometryLevels, ABudgetCoarsensTheRunsWhoseNextStepShowsLeastUntilTheyFit)
{
    const PathGeometry &g = wavyPath40000();
    ASSERT_GE(g.runs.size(), 8u);
    const double width = 400, height = 300;
    // A slanted perspective view: the near runs show their errors larger.
    const auto clip = lookAt({100, -150, 120}, 40, width / height, false);
    std::vector<int> still;
    // The choice without a budget, which is what zero means here, is the yardstick for the budgets
    // below. True means that levels were chosen; false would ask for the full detail.
    ASSERT_TRUE(g.chooseLevels(clip.data(), width, height, 0.5, 0, 0, still));
    const size_t stillVertexes = chosenVertexes(g, still);
    for (size_t r = 0; r < still.size(); ++r) {
        if (still[r] > 0) {
            EXPECT_EQ(still[r], PathGeometry::levelFor(g.runs[r], clip.data(), width, height, 0.5));
        }
    }

    // The first budget changes nothing, the next two force coarser steps, and a budget of 1 cannot
    // be met, so it drives the runs in view to their coarsest level.
    for (const size_t budget : {stillVertexes, stillVertexes / 2, stillVertexes / 5, size_t(1)}) {
        std::vector<int> levels;
        ASSERT_TRUE(g.chooseLevels(clip.data(), width, height, 0.5, budget, 0, levels));
        const size_t drawn = chosenVertexes(g, levels);
        bool canCoarsen = false;
        for (size_t r = 0; r < levels.size(); ++r) {
            EXPECT_GE(levels[r], still[r]) << "a budget never draws finer";
            // Whether any run in view has a coarser step left. Only then must the total fit the
            // budget; with all steps used up it may stay above.
            canCoarsen = canCoarsen || (levels[r] > 0 && levels[r] + 1 < PathGeometry::LodLevels);
        }
        if (canCoarsen) {
            EXPECT_LE(drawn, budget);
        }
        if (budget >= stillVertexes) {
            EXPECT_EQ(levels, still) << "within the budget the still choice stands";
        }
        // Least error first: no run was taken a step beyond its still level while
        // another run's next step would have shown less.
        const auto shows = [&](size_t r, int level) {
            // How large a level's error appears on the screen, in pixels. The same error counts
            // for more in a near run.
            return g.runs[r].levels[size_t(level)].error * PathGeometry::pixelsPerUnit(g.runs[r], clip.data(), width, height);
        };
        // These starting values let the comparison hold when no run was coarsened, or when no run
        // has a step left.
        double worstTaken = 0, leastLeft = std::numeric_limits<double>::infinity();
        for (size_t r = 0; r < levels.size(); ++r) {
            if (levels[r] > still[r])
                worstTaken = std::max(worstTaken, shows(r, levels[r]));
            if (levels[r] > 0 && levels[r] + 1 < PathGeometry::LodLevels)
                leastLeft = std::min(leastLeft, shows(r, levels[r] + 1));
        }
        // The tiny allowance covers rounding, since the test works out the pixel sizes again for
        // itself.
        EXPECT_LE(worstTaken, leastLeft * (1 + 1e-9)) << "budget " << budget;
    }
}

TEST(PathGeometryLevels, ARunTooNearForItsFirstLevelAsksForTheFullDetailUnlessTheBudgetForbidsIt)
{
    const PathGeometry &g = wavyPath40000();
    const double width = 400, height = 300;
    const auto near = lookAt({10, 2, 3}, 60, width / height, false); // the eye among the runs
    std::vector<int> levels;
    // The arguments after the half pixel are the budget and the vertex count of the full detail.
    // With no budget, or with 60000 against 50000, the full detail is asked for; with 1000 it
    // cannot fit and coarse levels are chosen instead.
    EXPECT_FALSE(g.chooseLevels(near.data(), width, height, 0.5, 0, 50000, levels));
    EXPECT_FALSE(g.chooseLevels(near.data(), width, height, 0.5, 60000, 50000, levels)) << "the full detail fits";
    ASSERT_TRUE(g.chooseLevels(near.data(), width, height, 0.5, 1000, 50000, levels)) << "it does not: coarse levels";
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int l) { return l > 0; }));

    // Runs outside the view are left out, with or without a budget.
    const auto narrow = lookAt({600, 300, 0}, 2, width / height, false); // only about the origin
    for (const size_t budget : {size_t(0), size_t(1000)}) {
        // The result is not checked because only the levels matter here: a run out of view must
        // get -1 whichever budget is given.
        g.chooseLevels(narrow.data(), width, height, 0.5, budget, 0, levels);
        size_t left = 0;
        for (size_t r = 0; r < levels.size(); ++r) {
            const bool outside = vexl::TVexlStrips::outside(g.runs[r], narrow.data());
            EXPECT_EQ(levels[r] == -1, outside) << r;
            left += outside;
        }
        // The path reaches about x 200, while a view two degrees wide towards the origin covers
        // little of it, so more than half of the runs must drop out.
        EXPECT_GT(left, levels.size() / 2);
    }
}

TEST(FrameBudget, StepsDownWhenFramesAreSlowUpWhenTheyAreFastAndIgnoresViewsThatNeedLess)
{
    using vexl::TVexlFrameBudget;
    struct Step {
        size_t vertexes;
        double ms;
        size_t expected; // budget after the step
    };
    // target 30 ms; the budget starts at StartVertexes (150000)
    const Step steps[] = {
        {150000, 90, 75000},   // three times too slow: at most halved a step
        {75000, 33, 68181},    // a little slow: in proportion
        {68181, 15, 85226},    // fast and at the budget: at most 1.25 a step
        {20000, 10, 85226},    // fast, but the view needed far fewer: nothing learnt
        {20000, 100, 50000},   // slow at few vertexes: not below the least budget
        {50000, 0, 50000},     // no time: nothing learnt
    };
    // One budget goes through all the steps, so each row starts from the value the row before
    // left, and their order matters.
    TVexlFrameBudget budget;
    EXPECT_EQ(budget.Vertexes(), TVexlFrameBudget::StartVertexes);
    for (const Step &s : steps) {
        // The third step would double at 30 / 15 but is held to 68181 * 1.25 = 85226. In the
        // fifth, even half of 85226 is 42613, below the least budget, so the result is 50000.
        budget.Measured(s.vertexes, s.ms, 30);
        // The margin of 2 allows for the fractions lost when the budget is cut to whole vertexes,
        // as in 75000 * 30 / 33 = 68181.8.
        EXPECT_NEAR(double(budget.Vertexes()), double(s.expected), 2) << s.vertexes << " in " << s.ms << " ms";
    }
}

// The tool path's vertex arrays: strips of one colour, arc chords within the
// tolerance, every move in exactly one cell, unusable records left out.
#include "viewer3d/pathgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace pelvane::viewer3d;

namespace {

PathRecord line(PathKind kind, Point3 a, Point3 b, std::uint32_t color = 0xFFFFFF)
{
    PathRecord r;
    r.kind = kind;
    r.start = a;
    r.end = b;
    r.color = color;
    return r;
}

PathRecord arc(Point3 centre, double radius, double startAngle, double sweep)
{
    PathRecord r;
    r.kind = PathKind::Arc;
    r.centre = centre;
    r.radius = radius;
    r.startAngle = startAngle;
    r.sweep = sweep;
    r.start = arcPointAt(r, 0);
    r.end = arcPointAt(r, 1);
    return r;
}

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
    ASSERT_EQ(g.lines.stripCounts.size(), 3u);
    // 3 + 2 + 2 vertexes; the red strip starts again at the shared point.
    EXPECT_EQ(g.lines.stripCounts[0] + g.lines.stripCounts[1] + g.lines.stripCounts[2], 7);
    EXPECT_EQ(g.rapids.vertexCount(), 2u);
    EXPECT_EQ(g.points.vertexCount(), 1u);
    for (size_t s = 0; s < g.lines.stripFirsts.size(); ++s) {
        const int first = g.lines.stripFirsts[s];
        for (int v = first; v < first + g.lines.stripCounts[s]; ++v)
            EXPECT_EQ(g.lines.colours[4 * v], g.lines.colours[4 * first]) << "strip " << s << " is one colour";
    }
    EXPECT_EQ(g.rapids.colours[0], 0xFF); // the record's own colour: red in the low byte
    EXPECT_EQ(g.min, (Point3{0, 0, 0}));
    EXPECT_EQ(g.max, (Point3{6, 5, 3}));
}

TEST(PathGeometry, ArcChordsStayWithinTheToleranceAndEndOnTheRecordsEnd)
{
    struct Case {
        double radius, sweep;
    } cases[] = {{6.35, -180}, {0.5, 90}, {100, 360}, {0.01, 180}, {20, -45}};
    for (const Case &c : cases) {
        PathGeometry g;
        const PathRecord r = arc({1, 2, 3}, c.radius, 30, c.sweep);
        g.build({r});
        const int chords = PathGeometry::arcChords(r);
        ASSERT_EQ(g.lines.vertexCount(), size_t(chords) + 1) << c.radius;
        EXPECT_LE(chords, PathGeometry::MaxArcChords);
        // Never coarser than the tolerance unless a full circle already has its most chords.
        const double step = std::fabs(c.sweep) / chords * std::numbers::pi / 180;
        const double sagitta = c.radius * (1 - std::cos(step / 2));
        if (chords < int(std::ceil(std::fabs(c.sweep) / (360.0 / PathGeometry::MaxArcChords)))) {
            EXPECT_LE(sagitta, PathGeometry::ChordTolerance + 1e-12) << c.radius;
        }
        for (int v = 0; v <= chords; ++v) {
            const Point3 p = vertex(g.lines, v);
            EXPECT_NEAR(std::hypot(p[0] - 1, p[1] - 2), c.radius, 1e-4) << c.radius << " vertex " << v;
        }
        const Point3 last = vertex(g.lines, chords);
        EXPECT_NEAR(last[0], r.end[0], 1e-5);
        EXPECT_NEAR(last[1], r.end[1], 1e-5);
    }
}

TEST(PathGeometry, EveryMoveLandsInOneCellWhoseBoxHoldsItsVertexes)
{
    std::vector<PathRecord> records;
    for (int k = 0; k < 500; ++k)
        records.push_back(line(PathKind::Feed, {k * 1.0, (k * 7) % 100 * 1.0, 0}, {k + 1.0, (k * 7 + 3) % 100 * 1.0, -1}));
    PathGeometry g;
    g.build(records);
    EXPECT_GT(g.cells.size(), 1u);
    size_t strips = 0;
    for (const PathGeometry::Cell &cell : g.cells) {
        for (size_t s = cell.firstStrip; s < cell.firstStrip + cell.stripCount; ++s)
            for (int v = g.lines.stripFirsts[s]; v < g.lines.stripFirsts[s] + g.lines.stripCounts[s]; ++v)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(g.lines.positions[3 * v + k], cell.min[k]);
                    EXPECT_LE(g.lines.positions[3 * v + k], cell.max[k]);
                }
        strips += cell.stripCount;
    }
    EXPECT_EQ(strips, g.lines.stripCounts.size());
    size_t vertexes = 0;
    for (int c : g.lines.stripCounts)
        vertexes += size_t(c);
    EXPECT_EQ(vertexes, g.lines.vertexCount());
}

TEST(PathGeometry, RecordsWithoutFiniteNumbersAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PathRecord badArc = arc({0, 0, 0}, 1, 0, 90);
    badArc.radius = inf;
    PathGeometry g;
    g.build({line(PathKind::Feed, {0, 0, 0}, {nan, 0, 0}), line(PathKind::Rapid, {inf, 0, 0}, {0, 0, 0}), badArc,
             line(PathKind::Feed, {0, 0, 0}, {1, 1, 1})});
    EXPECT_EQ(g.lines.vertexCount(), 2u);
    EXPECT_EQ(g.rapids.vertexCount(), 0u);
    EXPECT_EQ(g.max, (Point3{1, 1, 1}));
    g.build({});
    EXPECT_TRUE(g.empty());
    EXPECT_GT(g.min[0], g.max[0]);
}

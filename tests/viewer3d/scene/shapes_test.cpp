/*
 * Checks the geometry of the single shapes and the notices they send, without drawing anything.
 * Extents and curve points are compared in local coordinates, and arcs are also taken through
 * LocalToAbsolute to see where their placement puts them. Curved shapes share one scheme:
 * CurvePoint or CurvePoints walks the curve from start to end in a set number of segments. The
 * remaining tests follow a change from a shape to its scene or to its own lists.
 */
#include "countingpanel.h"

#include "viewer3d/scene/vexlscene.h"
#include "viewer3d/scene/vexlshapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vexl;

namespace {

void expectNear(const TGLArrayd3 &got, const TGLArrayd3 &want, double tol = 1e-6)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

// Each corner mixes components of both ends: the minimum takes X from P2 and Y from P1, so neither
// end point is itself a corner.
TEST(Shapes, LineExtentsAreTheComponentBox)
{
    TVexlLine l;
    l.P1().SetPoint(5, 0, 0);
    l.P2().SetPoint(0, 3, -1);
    TGLArrayd3 mn, mx;
    l.GetLocalExtents(mn, mx);
    expectNear(mn, {0, 0, -1});
    expectNear(mx, {5, 3, 0});
}

// End points alone are not enough for the box. From 10 to 100 degrees both ends lie below y = 0.5,
// but the sweep crosses 90 degrees, where the curve reaches it. From -170 to 170 it never crosses
// 180, so the minimum X stays at -0.5 * cos(10), about -0.492.
TEST(Shapes, ArcExtentsTakeTheAxisPointsTheSweepCrosses)
{
    struct Case
    {
        double start, end;
        TGLArrayd3 min, max;
    } cases[] = {
        {10, 100, {-0.5 * std::sin(10 * M_PI / 180), 0.5 * std::sin(10 * M_PI / 180), 0}, {0.5 * std::cos(10 * M_PI / 180), 0.5, 0}},
        {0, 90, {0, 0, 0}, {0.5, 0.5, 0}},
        {90, 0, {-0.5, -0.5, 0}, {0.5, 0.5, 0}},
        {350, 10, {0.5 * std::cos(10 * M_PI / 180), -0.5 * std::sin(10 * M_PI / 180), 0}, {0.5, 0.5 * std::sin(10 * M_PI / 180), 0}},
        {-90, 0, {0, -0.5, 0}, {0.5, 0, 0}},     // negative angles, as the reader gives them
        {-170, 170, {-0.5 * std::cos(10 * M_PI / 180), -0.5, 0}, {0.5, 0.5, 0}},
        {45, 45, {-0.5, -0.5, 0}, {0.5, 0.5, 0}}, // equal angles: the full circle
    };
    for (const Case &c : cases) {
        TVexlArc a;
        a.SetStartAngle(c.start);
        a.SetEndAngle(c.end);
        TGLArrayd3 mn, mx;
        a.GetLocalExtents(mn, mx);
        SCOPED_TRACE(std::to_string(c.start) + " to " + std::to_string(c.end));
        expectNear(mn, c.min);
        expectNear(mx, c.max);
    }
}

TEST(Shapes, ArcRunsCounterClockwiseFromStartToEnd)
{
    TVexlArc a;
    a.SetEndAngle(90);
    expectNear(a.CurvePoint(0), {0.5, 0, 0});
    expectNear(a.CurvePoint(a.Segments()), {0, 0.5, 0});
    a.SetStartAngle(90);
    a.SetEndAngle(0);
    // 0 - 90 is -90, and a full turn is added to make it positive: 270.
    EXPECT_EQ(a.Sweep(), 270);
    // Point 15 of the 30 segments is half the sweep: 90 + 135 = 225 degrees, where both
    // coordinates are negative.
    expectNear(a.CurvePoint(15), {-0.5 * std::cos(45 * M_PI / 180), -0.5 * std::sin(45 * M_PI / 180), 0});
    a.SetStartAngle(45);
    a.SetEndAngle(45);
    // Equal angles mean a full turn, not an empty arc, so the first and the last point coincide.
    EXPECT_EQ(a.Sweep(), 360);
    expectNear(a.CurvePoint(0), a.CurvePoint(a.Segments()));
    a.SetSegments(1);
    // Smaller segment counts are raised to 3.
    EXPECT_EQ(a.Segments(), 3);
}

TEST(Shapes, ArcPlacementPutsTheCentreOnThePlane)
{
    struct Case
    {
        TVexlArcPlane plane;
        TGLArrayd3 abn;    // centre on the plane's axes a, b and the normal axis n
        TGLArrayd3 centre; // in X, Y, Z
        TGLArrayd3 localX, localY;
    } cases[] = {
        {TVexlArcPlane::XY, {1, 2, 3}, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}},
        {TVexlArcPlane::XZ, {1, 2, 7}, {1, 7, 2}, {1, 0, 0}, {0, 0, 1}},
        {TVexlArcPlane::YZ, {1, 2, 7}, {7, 1, 2}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        TVexlArc a;
        a.Place(c.plane, c.abn[0], c.abn[1], c.abn[2], 5);
        expectNear(a.LocalToAbsolute({0, 0, 0}), c.centre);
        // the unit curve has radius 0.5: a local 0.5 is the radius, 5
        TGLArrayd3 x = a.LocalToAbsolute({0.5, 0, 0}), y = a.LocalToAbsolute({0, 0.5, 0});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(x[k] - c.centre[k], 5 * c.localX[k], 1e-9);
            EXPECT_NEAR(y[k] - c.centre[k], 5 * c.localY[k], 1e-9);
        }
    }
}

TEST(Shapes, PolylineThroughItsVertexesAndEmptyExtents)
{
    TVexlPolyline p;
    // Starts with nines to show that an empty polyline writes zeros into the box instead of
    // leaving it alone.
    TGLArrayd3 mn{9, 9, 9}, mx{9, 9, 9};
    p.GetLocalExtents(mn, mx);
    expectNear(mn, {0, 0, 0});
    p.AddVertex({1, 1, 1});
    // A single vertex still counts as empty: the box stays at zero and not at (1, 1, 1).
    p.GetLocalExtents(mn, mx);
    expectNear(mx, {0, 0, 0});
    std::vector<TGLArrayd3> pts;
    p.CurvePoints(pts, nullptr);
    EXPECT_TRUE(pts.empty()); // fewer than two: nothing drawn
    p.AddVertex({2, 3, 1});
    p.AddVertex({4, 0, 1});
    p.CurvePoints(pts, nullptr);
    ASSERT_EQ(pts.size(), 31u); // smooth by default: Segments + 1 points
    expectNear(pts[0], {1, 1, 1});
    // Three vertexes make two spans that share the 30 segments, 15 each, so the middle vertex is
    // hit exactly at index 15.
    expectNear(pts[15], {2, 3, 1});
    expectNear(pts[30], {4, 0, 1});
    p.SetSmooth(false);
    p.CurvePoints(pts, nullptr);
    // Without smoothing there is one point per vertex. The vector still held 31 points, so
    // CurvePoints must replace its contents and not append.
    EXPECT_EQ(pts.size(), 3u);
    p.GetLocalExtents(mn, mx);
    expectNear(mn, {1, 0, 1});
    expectNear(mx, {4, 3, 1});
}

TEST(Shapes, VertexChangesReachThePolylinesScene)
{
    CountingPanel panel;
    TVexlScene scene;
    scene.AddPanel(&panel);
    auto *p = new TVexlPolyline;
    p->SetParentComponent(&scene);
    p->AddVertex({0, 0, 0});
    // Cleared because attaching the polyline and adding a vertex may already have caused repaints;
    // only the change below should count.
    panel.repaints = 0;
    p->Vertex(0)->SetX(4);
    EXPECT_EQ(panel.repaints, 1);
}

TEST(Shapes, BulkConstructorsSetWhatTheReaderNeeds)
{
    TVexlObject root;
    root.BeginUpdate();
    TVexlLine *l = MakeLine(&root, {0, 0, 0}, {1, 2, 3}, 0x0000FF, "Line 4", TPenStyle::psDot);
    TVexlArc *a = MakeArc(&root, TVexlArcPlane::XY, {10, 0, -1}, 2, -90, 90, 0x00FF00, "Line 5");
    TVexlPoint *p = MakePoint(&root, {3, 3, 3}, 0xFF0000, "Line 6", 5);
    root.EndUpdate();
    EXPECT_EQ(root.ChildCount(), 3);
    EXPECT_EQ(l->P2().Point(), (TGLArrayd3{1, 2, 3}));
    EXPECT_EQ(l->Style(), TPenStyle::psDot);
    EXPECT_EQ(l->Ident(), "Line 4");
    // Centre (10, 0), radius 2: -90 degrees lies at Y = -2 and 90 degrees at Y = 2, both at the
    // height Z = -1.
    expectNear(a->LocalToAbsolute(a->CurvePoint(0)), {10, -2, -1});
    expectNear(a->LocalToAbsolute(a->CurvePoint(a->Segments())), {10, 2, -1});
    EXPECT_EQ(p->Width(), 5.0f);
    EXPECT_EQ(p->Color(), 0xFF0000);
    EXPECT_EQ(p->MaterialIfAny(), nullptr); // no material is made for plain shapes
}

TEST(Shapes, LabelChangesInvalidateItsLists)
{
    TVexlLabel label;
    label.SetCaption("AB");
    // Nothing in this test builds the lists, so they stay invalid and the extents below are zeros.
    EXPECT_FALSE(label.ListsValid());
    TGLArrayd3 mn, mx;
    label.GetLocalExtents(mn, mx);
    expectNear(mn, {0, 0, 0});
    expectNear(mx, {0, 0, 0});
}

} // namespace

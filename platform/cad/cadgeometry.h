#pragma once
// Plane geometry the drawing layer needs: arcs through three points, bulge
// segments, true distances for picking and bounding boxes.
#include <cmath>
#include <limits>

namespace pelvane::cad {

constexpr double Pi = 3.14159265358979323846;

struct Vec2 {
    double x = 0, y = 0;
};

struct Box {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    bool empty() const { return minX > maxX; }
    // Whether the two boxes overlap or touch.
    bool meets(const Box &o) const { return !(maxX < o.minX || minX > o.maxX || maxY < o.minY || minY > o.maxY); }
    void add(double x, double y)
    {
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
    void add(const Box &b)
    {
        if (b.empty()) return;
        add(b.minX, b.minY);
        add(b.maxX, b.maxY);
    }
};

// An arc as centre, radius, start angle and signed sweep (radians; positive is
// counter-clockwise), so it keeps the direction it was travelled in.
struct ArcGeometry {
    double cx = 0, cy = 0, r = 0, start = 0, sweep = 0;
    Vec2 pointAt(double angle) const { return {cx + r * std::cos(angle), cy + r * std::sin(angle)}; }
    Vec2 startPoint() const { return pointAt(start); }
    Vec2 endPoint() const { return pointAt(start + sweep); }
};

enum class ThreePointKind { Arc, Circle, Line, Point };

// The arc from p1 through p2 to p3. Degenerate input gives the nearest sensible
// figure: p1 = p3 (p2 apart) the full circle on the diameter p1-p2; collinear
// points the line p1-p3; three equal points a point.
ThreePointKind arcThroughThreePoints(Vec2 p1, Vec2 p2, Vec2 p3, ArcGeometry &arc);

// The arc of a polyline segment from a to b with the given bulge (tan of a
// quarter of the included angle; negative is clockwise).
ArcGeometry arcFromBulge(Vec2 a, Vec2 b, double bulge);

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b);
double distanceToArc(Vec2 p, const ArcGeometry &arc);
Box arcBox(const ArcGeometry &arc);

// Normalises an angle into [0, 2 pi).
double normalAngle(double a);

} // namespace pelvane::cad

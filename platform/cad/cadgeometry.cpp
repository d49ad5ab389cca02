/*
 * Builds arcs with a signed sweep from three points or from a bulged segment, and measures
 * distances and boxes for picking and extents. The functions work from their arguments alone and
 * keep no state. The distance and the box both ask angleOnArc which part of the circle is covered,
 * so they agree on where an arc ends.
 */
#include "platform/cad/cadgeometry.h"

#include <algorithm>

namespace pelvane::cad {

double normalAngle(double a)
{
    a = std::fmod(a, 2 * Pi);
    if (a < 0) a += 2 * Pi;
    return a;
}

ThreePointKind arcThroughThreePoints(Vec2 p1, Vec2 p2, Vec2 p3, ArcGeometry &arc)
{
    const double scale = std::max({std::fabs(p1.x), std::fabs(p1.y), std::fabs(p2.x), std::fabs(p2.y),
                                   std::fabs(p3.x), std::fabs(p3.y), 1.0});
    const double eps = 1e-12 * scale;
    auto same = [eps](Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps; };
    // Tested before the cross product: with p1 equal to p3, b is zero and the points would pass
    // for a line.
    if (same(p1, p3)) {
        if (same(p1, p2)) return ThreePointKind::Point;
        arc.cx = (p1.x + p2.x) / 2;
        arc.cy = (p1.y + p2.y) / 2;
        arc.r = std::hypot(p1.x - arc.cx, p1.y - arc.cy);
        arc.start = std::atan2(p1.y - arc.cy, p1.x - arc.cx);
        arc.sweep = 2 * Pi;
        return ThreePointKind::Circle;
    }
    const double ax = p2.x - p1.x, ay = p2.y - p1.y;
    const double bx = p3.x - p1.x, by = p3.y - p1.y;
    const double cross = ax * by - ay * bx;
    const double len = std::hypot(ax, ay) * std::hypot(bx, by);
    if (len == 0 || std::fabs(cross) <= 1e-12 * len) return ThreePointKind::Line;
    const double d = 2 * cross;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    // The centre relative to p1. For (0,0), (1,1), (2,0): cross = -2, d = -4, ux = 1, uy = 0, so
    // the centre is (1,0), the radius 1 and the sweep -pi, clockwise over the top.
    const double ux = (by * a2 - ay * b2) / d;
    const double uy = (ax * b2 - bx * a2) / d;
    arc.cx = p1.x + ux;
    arc.cy = p1.y + uy;
    arc.r = std::hypot(ux, uy);
    arc.start = std::atan2(p1.y - arc.cy, p1.x - arc.cx);
    const double end = std::atan2(p3.y - arc.cy, p3.x - arc.cx);
    // cross > 0: p2 lies left of p1->p3, so the travel p1 -> p2 -> p3 is counter-clockwise.
    if (cross > 0)
        arc.sweep = normalAngle(end - arc.start);
    else
        arc.sweep = -normalAngle(arc.start - end);
    return ThreePointKind::Arc;
}

ArcGeometry arcFromBulge(Vec2 a, Vec2 b, double bulge)
{
    ArcGeometry arc;
    const double sweep = 4 * std::atan(bulge);
    const double chord = std::hypot(b.x - a.x, b.y - a.y);
    // Needs a non-zero bulge and two distinct points, since the sine and the chord are divisors;
    // forEachSegment passes such segments to its line callback instead.
    arc.r = chord / (2 * std::fabs(std::sin(sweep / 2)));
    // The centre lies on the chord's perpendicular bisector, left of a->b for a
    // counter-clockwise bulge of less than half a turn.
    const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    const double nx = -(b.y - a.y) / chord, ny = (b.x - a.x) / chord;
    const double h = (chord / 2) / std::tan(sweep / 2); // signed distance along n
    arc.cx = mx + nx * h;
    arc.cy = my + ny * h;
    arc.start = std::atan2(a.y - arc.cy, a.x - arc.cx);
    arc.sweep = sweep;
    return arc;
}

double distanceToSegment(Vec2 p, Vec2 a, Vec2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

static bool angleOnArc(double angle, const ArcGeometry &arc)
{
    if (std::fabs(arc.sweep) >= 2 * Pi) return true;
    // Measured from the start in the direction of travel, so arcs across angle 0 work: start 270,
    // sweep 180 and angle 0 degrees give 90, which is on the arc.
    if (arc.sweep >= 0) return normalAngle(angle - arc.start) <= arc.sweep;
    return normalAngle(arc.start - angle) <= -arc.sweep;
}

double distanceToArc(Vec2 p, const ArcGeometry &arc)
{
    const double angle = std::atan2(p.y - arc.cy, p.x - arc.cx);
    // Within the span the nearest point lies on the ray from the centre; outside it, one of the
    // two ends is nearest.
    if (angleOnArc(angle, arc)) return std::fabs(std::hypot(p.x - arc.cx, p.y - arc.cy) - arc.r);
    const Vec2 s = arc.startPoint(), e = arc.endPoint();
    return std::min(std::hypot(p.x - s.x, p.y - s.y), std::hypot(p.x - e.x, p.y - e.y));
}

Box arcBox(const ArcGeometry &arc)
{
    Box b;
    const Vec2 s = arc.startPoint(), e = arc.endPoint();
    b.add(s.x, s.y);
    b.add(e.x, e.y);
    // An arc can reach beyond its ends only where it crosses an axis direction: from 45 to 135
    // degrees with radius 1 the ends have y = 0.71, but the top is 1.
    for (int q = 0; q < 4; ++q) {
        const double angle = q * Pi / 2;
        if (angleOnArc(angle, arc)) {
            const Vec2 v = arc.pointAt(angle);
            b.add(v.x, v.y);
        }
    }
    return b;
}

} // namespace pelvane::cad

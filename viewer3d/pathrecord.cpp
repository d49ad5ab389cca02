/*
 * Turns an arc record into points along its path or into the angles of an equivalent
 * counter-clockwise arc, with planeAxes supplying the coordinate indices so that one set of
 * formulas serves all three planes.
 */
#include "viewer3d/pathrecord.h"

#include <cmath>
#include <numbers>

namespace pelvane::viewer3d {

PlaneAxes planeAxes(ArcPlane plane)
{
    switch (plane) {
    case ArcPlane::XZ: return {0, 2, 1};
    case ArcPlane::YZ: return {1, 2, 0};
    case ArcPlane::XY: break;
    }
    return {0, 1, 2};
}

std::string recordIdent(const PathRecord &record) { return "Line " + std::to_string(record.line); }

bool isHelix(const PathRecord &record)
{
    const int n = planeAxes(record.plane).n;
    return record.kind == PathKind::Arc && record.start[n] != record.end[n];
}

Point3 arcPointAt(const PathRecord &record, double t)
{
    const PlaneAxes ax = planeAxes(record.plane);
    const double angle = (record.startAngle + record.sweep * t) * std::numbers::pi / 180.0;
    Point3 p{};
    p[ax.a] = record.centre[ax.a] + record.radius * std::cos(angle);
    p[ax.b] = record.centre[ax.b] + record.radius * std::sin(angle);
    p[ax.n] = record.start[ax.n] + (record.end[ax.n] - record.start[ax.n]) * t;
    return p;
}

double arcObjectStartAngle(const PathRecord &record)
{
    if (record.sweep >= 0 || std::fabs(record.sweep) >= 360)
        return record.startAngle;
    // A clockwise sweep swaps the ends: start 30 with sweep -90 becomes an arc from -60 to 30. The
    // remainder lies within -180 to 180.
    return std::remainder(record.startAngle + record.sweep, 360.0);
}

double arcObjectEndAngle(const PathRecord &record)
{
    // Both functions return startAngle here, so the equal angles that mean a full circle do not
    // depend on rounding.
    if (std::fabs(record.sweep) >= 360)
        return record.startAngle;
    if (record.sweep >= 0)
        return std::remainder(record.startAngle + record.sweep, 360.0);
    return record.startAngle;
}

} // namespace pelvane::viewer3d

/*
 * Turns path records into scene shapes below a root object, and stores each record whether or not
 * a root is bound. A caller brackets a batch of add calls with beginUpdate and endUpdate, which
 * pass straight to the root; clear empties the stored records and the root together.
 */
#include "viewer3d/shapesink.h"

#include "viewer3d/scene/vexlshapes.h"

#include <algorithm>
#include <cmath>

namespace pelvane::viewer3d {

namespace {
vexl::TVexlArcPlane arcPlane(ArcPlane p)
{
    switch (p) {
    case ArcPlane::XZ: return vexl::TVexlArcPlane::XZ;
    case ArcPlane::YZ: return vexl::TVexlArcPlane::YZ;
    case ArcPlane::XY: break;
    }
    return vexl::TVexlArcPlane::XY;
}
} // namespace

void SceneShapeSink::beginUpdate()
{
    if (root_)
        root_->BeginUpdate();
}

void SceneShapeSink::endUpdate()
{
    if (root_)
        root_->EndUpdate();
}

void SceneShapeSink::clear()
{
    records_.clear();
    if (root_)
        root_->Clear();
}

void SceneShapeSink::add(const PathRecord &r)
{
    records_.push_back(r);
    if (!root_)
        return;
    const std::string ident = recordIdent(r);
    const vexl::TColor colour = vexl::TColor(r.color);
    switch (r.kind) {
    case PathKind::Rapid:
        vexl::MakeLine(root_, r.start, r.end, colour, ident, vexl::TPenStyle::psDot)->SetSmooth(false);
        break;
    case PathKind::Feed: vexl::MakeLine(root_, r.start, r.end, colour, ident)->SetSmooth(false); break;
    case PathKind::DrillMark:
        vexl::MakePoint(root_, r.start, colour, ident, float(DrillMarkWidth))->SetSmooth(false);
        break;
    case PathKind::Arc:
        if (isHelix(r)) {
            // A flat arc cannot climb: the helix is drawn through points along it.
            auto *p = new vexl::TVexlPolyline;
            p->SetIdent(ident);
            p->SetColor(colour);
            p->SetSmooth(false);
            // One segment per 12 units of sweep in either direction, but at least four: a sweep of
            // 90 gives 8 segments, one of 30 gives 3, raised to 4.
            const int steps = std::max(4, int(std::ceil(std::fabs(r.sweep) / 12.0)));
            // The last vertex is r.end itself, so rounding in arcPointAt cannot shift the end.
            for (int k = 0; k <= steps; ++k)
                p->AddVertex(k == steps ? r.end : arcPointAt(r, double(k) / steps));
            p->SetParentComponent(root_);
        } else {
            const PlaneAxes ax = planeAxes(r.plane);
            // The centre goes in as the two in-plane axes and the height across them, read from
            // the start.
            vexl::MakeArc(root_, arcPlane(r.plane), {r.centre[ax.a], r.centre[ax.b], r.start[ax.n]}, r.radius,
                          arcObjectStartAngle(r), arcObjectEndAngle(r), colour, ident)
                ->SetSmooth(false);
        }
        break;
    }
}

} // namespace pelvane::viewer3d

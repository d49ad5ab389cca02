#pragma once
// Hands the reader's records to the scene as one line shape per move below the
// root: a line for a rapid or feed move, an arc for a flat arc, a polyline for a
// helix, a point for a drill mark, each named "Line %d" in its move's colour.
#include "viewer3d/pathrecord.h"
#include "viewer3d/scene/vexlobject.h"

#include <vector>

namespace pelvane::viewer3d {

class SceneShapeSink : public PathSink
{
public:
    explicit SceneShapeSink(vexl::TVexlObject *root = nullptr) : root_(root) {}
    void bind(vexl::TVexlObject *root) { root_ = root; }
    void beginUpdate() override;
    void endUpdate() override;
    void clear() override;
    void expect(size_t count) override { records_.reserve(records_.size() + count); }
    void add(const PathRecord &record) override;
    const std::vector<PathRecord> &records() const { return records_; }

private:
    vexl::TVexlObject *root_ = nullptr;
    std::vector<PathRecord> records_; // what the DXF export writes
};

} // namespace pelvane::viewer3d

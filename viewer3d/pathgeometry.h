#pragma once
#include "viewer3d/pathrecord.h"
#include "viewer3d/scene/vexlstrips.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pelvane::viewer3d {

// The vertexes of a whole tool path, built once per read so that a frame draws
// it in a few calls: feed moves and arcs as solid line strips of one colour
// each, rapid moves as dotted grey
// segments, drill marks as points. Arcs and helixes become chords that stay
// within ChordTolerance of the curve, at most MaxArcChords to a full circle.
struct PathGeometry : vexl::TVexlStrips {
    static constexpr double ChordTolerance = 0.02; // drawing units (millimetres)
    static constexpr int MaxArcChords = 30;        // to a full circle

    // The line strips are binned by where each move starts into cells of a grid
    // over the path's XY box, so a frame can leave out the cells outside the view;
    // the runs and their coarser levels come from TVexlStrips.
    static constexpr int GridCells = 32; // along X and along Y

    Group lines;  // GL_LINE_STRIP runs: feed moves and arc chords
    Group rapids; // GL_LINES pairs: rapid moves
    Group points; // GL_POINTS: drill marks
    // Box of every vertex; min > max on an axis when there are none.
    Point3 min{}, max{};
    std::vector<Cell> cells;
    bool empty() const { return lines.positions.empty() && rapids.positions.empty() && points.positions.empty(); }

    void build(const std::vector<PathRecord> &records, bool withLevels = true);
    // The parts of build: everything but the coarse levels, and those alone.
    void buildLines(const std::vector<PathRecord> &records);
    void buildLevels(const std::vector<PathRecord> &records);
    void clear();

    // Chords of one arc record.
    static int arcChords(const PathRecord &record);
};

} // namespace pelvane::viewer3d

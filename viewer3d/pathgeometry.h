#pragma once
#include "viewer3d/pathrecord.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pelvane::viewer3d {

// The vertexes of a whole tool path, built once per read so that a frame draws
// it in a few calls: feed moves and arcs as solid line strips of one colour
// each, rapid moves as dotted grey
// segments, drill marks as points. Arcs and helixes become chords that stay
// within ChordTolerance of the curve, at most MaxArcChords to a full circle.
struct PathGeometry {
    struct Group {
        std::vector<float> positions;      // x, y, z per vertex
        std::vector<std::uint8_t> colours; // r, g, b, 255 per vertex
        std::vector<int> stripFirsts, stripCounts; // line strips (the lines group only)
        size_t vertexCount() const { return positions.size() / 3; }
        void clear()
        {
            positions.clear();
            colours.clear();
            stripFirsts.clear();
            stripCounts.clear();
        }
    };

    static constexpr double ChordTolerance = 0.02; // drawing units (millimetres)
    static constexpr int MaxArcChords = 30;        // to a full circle

    // The line strips are binned by where each move starts into cells of a grid
    // over the path's XY box, so a frame can leave out the cells outside the view.
    // Far away one pixel covers many details, so the path also keeps coarser
    // copies of its strips (in the coarse group), by runs: pieces of the strips
    // in program order, about RunVertexes vertexes each, so that a simplified
    // strip runs on across the grid's cells. Levels 1 and up are each simplified
    // from the one before at four times the tolerance; every strip keeps its two
    // ends and its one colour. A level's error is the farthest any point of the
    // full-detail strips lies from its lines (level 0: the full detail, error 0).
    static constexpr int LodLevels = 6;
    static constexpr int RunVertexes = 4096;
    struct Level {
        size_t firstStrip = 0, stripCount = 0; // in coarse (level 0: in lines)
        double error = 0;                      // drawing units
    };
    struct Cell {
        Point3 min, max;              // box of the cell's vertexes
        size_t firstStrip, stripCount; // its strips in lines.stripFirsts/stripCounts
        std::array<Level, LodLevels> levels{}; // runs: levels 1 and up; grid cells: level 0
    };
    static constexpr int GridCells = 32; // along X and along Y

    Group lines;  // GL_LINE_STRIP runs: feed moves and arc chords
    Group rapids; // GL_LINES pairs: rapid moves
    Group points; // GL_POINTS: drill marks
    Group coarse; // the cells' simplified line strips, levels 1 and up
    // Box of every vertex; min > max on an axis when there are none.
    Point3 min{}, max{};
    std::vector<Cell> cells;
    std::vector<Cell> runs; // boxes and levels of the coarse copies
    bool empty() const { return lines.positions.empty() && rapids.positions.empty() && points.positions.empty(); }

    void build(const std::vector<PathRecord> &records, bool withLevels = true);
    // The parts of build: everything but the coarse levels, and those alone.
    void buildLines(const std::vector<PathRecord> &records);
    void buildLevels(const std::vector<PathRecord> &records);
    void clear();

    // Runs and their levels from the line strips in program order.
    void buildCoarse(const Group &ordered, const Point3 &min, const Point3 &max, bool threaded);

    // Chords of one arc record.
    static int arcChords(const PathRecord &record);

    // Douglas-Peucker over one strip of count points (x, y, z each): whether each
    // point stays so that no point lies farther than tolerance from the kept
    // line. The two ends always stay.
    static std::vector<bool> simplify(const float *points, size_t count, double tolerance);

    // The coarsest level of a cell whose error, seen through clip (projection
    // times model-view, column-major) in a viewport of width x height pixels,
    // stays within maxPixels everywhere in the cell's box. Level 0 when a corner
    // of the box lies at or behind the eye.
    static int levelFor(const Cell &cell, const double clip[16], double width, double height, double maxPixels);
    // The most pixels a world error at the cell can cover in that view (infinite
    // when the box reaches the eye's plane).
    static double pixelsPerUnit(const Cell &cell, const double clip[16], double width, double height);
};

} // namespace pelvane::viewer3d

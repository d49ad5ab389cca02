#pragma once
// Large sets of line strips of one colour each, kept at several levels of
// detail so that a far view sends far fewer vertexes than the full detail, and
// the per-frame choice of those levels, also under a vertex budget while the
// view moves. Plain C++: the drawing objects own the GL side.
#include "viewer3d/scene/vexlgeom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexl {

struct TVexlStrips {
    struct Group {
        std::vector<float> positions;      // x, y, z per vertex
        std::vector<std::uint8_t> colours; // r, g, b, a per vertex
        std::vector<int> stripFirsts, stripCounts; // line strips
        std::size_t vertexCount() const { return positions.size() / 3; }
        void reserve(std::size_t vertexes, std::size_t strips)
        {
            positions.reserve(3 * vertexes);
            colours.reserve(4 * vertexes);
            stripFirsts.reserve(strips);
            stripCounts.reserve(strips);
        }
        void clear()
        {
            positions.clear();
            colours.clear();
            stripFirsts.clear();
            stripCounts.clear();
        }
    };

    // The strips are cut into runs: pieces in the strips' own order, about
    // RunVertexes vertexes each, so that a simplified strip runs on across the
    // space. Levels 1 and up are each simplified from the one before at four
    // times the tolerance; every strip keeps its two ends and its one colour. A
    // level's error is the farthest any point of the full-detail strips lies from
    // its lines (level 0: the full detail, error 0; drawn by the owner).
    static constexpr int LodLevels = 6;
    static constexpr int RunVertexes = 4096;
    struct Level {
        std::size_t firstStrip = 0, stripCount = 0; // in coarse (level 0: in the owner's full detail)
        double error = 0;                           // drawing units
        std::size_t vertexes = 0;
    };
    struct Cell {
        TGLArrayd3 min, max;                   // box of the cell's vertexes
        std::size_t firstStrip, stripCount;    // full detail: the owner's strips
        std::array<Level, LodLevels> levels{}; // runs: levels 1 and up
    };

    Group coarse;           // every run's levels 1 and up, one after the other
    std::vector<Cell> runs; // boxes and levels of the coarse copies

    void clearLevels()
    {
        coarse.clear();
        runs.clear();
    }
    // Runs and their levels from strips in drawing order whose vertexes lie in
    // the box min..max; threaded spreads the work over half the cores.
    void buildCoarse(const Group &ordered, const TGLArrayd3 &min, const TGLArrayd3 &max, bool threaded);

    // Douglas-Peucker over one strip of count points (x, y, z each): whether each
    // point stays so that no point lies farther than tolerance from the kept
    // line. The two ends always stay.
    static std::vector<bool> simplify(const float *points, std::size_t count, double tolerance);

    // The coarsest level of a cell whose error, seen through clip (projection
    // times model-view, column-major) in a viewport of width x height pixels,
    // stays within maxPixels everywhere in the cell's box. Level 0 when a corner
    // of the box lies at or behind the eye.
    static int levelFor(const Cell &cell, const double clip[16], double width, double height, double maxPixels);
    // The most pixels a world error at the cell can cover in that view (infinite
    // when the box reaches the eye's plane).
    static double pixelsPerUnit(const Cell &cell, const double clip[16], double width, double height);
    // Whether the whole box lies beyond one of the six clip planes.
    static bool outside(const Cell &cell, const double clip[16]) { return outsideBox(cell.min, cell.max, clip); }
    // The same for any box; the margins widen the view by those fractions of its
    // half width and height (for wide lines and points that reach past their box).
    static bool outsideBox(const TGLArrayd3 &min, const TGLArrayd3 &max, const double clip[16], double marginX = 0,
                           double marginY = 0);
    // One of the box's eight corners (bits 0, 1, 2: max of x, y, z) through clip.
    static void clipCorner(const TGLArrayd3 &min, const TGLArrayd3 &max, const double clip[16], int corner,
                           double v[4]);

    // The level each run draws at in this view into levels (-1: outside the
    // view): the coarsest within maxPixels. With a budget (vertexes, 0 for none)
    // and more vertexes than it allows, runs coarsen one step at a time, the
    // step that shows the least error on screen first, until they fit. False
    // when the owner's full detail should draw instead: a run in view is too
    // near for its level 1, and the full detail in view (fullVertexes) is within
    // the budget.
    bool chooseLevels(const double clip[16], double width, double height, double maxPixels, std::size_t budget,
                      std::size_t fullVertexes, std::vector<int> &levels) const;
};

// How many vertexes a frame of a moving view may send so that it keeps to a
// frame time, learnt from the frames themselves: the time does not follow the
// vertexes alone (long lines cost pixels whatever their vertexes), so the
// budget steps up or down by what each timed frame shows.
class TVexlFrameBudget
{
public:
    std::size_t Vertexes() const { return budget_; }
    // A moving frame drew this many vertexes in this time.
    void Measured(std::size_t vertexes, double milliseconds, double targetMilliseconds);
    static constexpr std::size_t MinVertexes = 50000; // below, the picture says too little
    static constexpr std::size_t StartVertexes = 150000;

private:
    std::size_t budget_ = StartVertexes;
};

} // namespace vexl

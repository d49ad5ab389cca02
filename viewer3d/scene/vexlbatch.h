#pragma once
// Drawing many plain shapes of one parent at once: their vertexes, already
// taken through each shape's own transform, go into one vertex buffer per kind
// of shape (points or lines, width, stipple, smoothing, how the colour drives
// the material), so a frame of a million-move tool path is a few calls per
// visible cell. The buffers are rebuilt after any change below the parent.
// Shapes are binned into cells of a grid over the batch's box, each cell a run
// of its kind's buffer, and a cell outside the view is not drawn at all. Lines
// that join into strips also keep coarser levels (TVexlStrips), so a far view
// sends far fewer vertexes, and a moving view keeps to a frame time.
#include "viewer3d/scene/vexlgeom.h"
#include "viewer3d/scene/vexlstrips.h"

#include <GL/gl.h>
#include <compare>
#include <cstdint>
#include <map>
#include <vector>

namespace vexl {

class TVexlObject;
class TVexlScene;

// The share group of the current GL context (none without a context). Display
// lists and buffers live in a group, so their owner keeps the group it made them in.
const void *CurrentShareGroup();

// Draws n line strips of the bound vertex array in as few calls as the GL
// allows. A software renderer bins a frame's lines on the calling thread and
// then rasterizes them on its own threads; a flush after every flushEvery
// vertexes (counted on in sinceFlush across calls) lets it rasterize one part
// while the next is binned.
// Projection times model-view of the current GL state (column-major): what
// takes a point to clip coordinates, for view tests on the CPU.
void CurrentClipMatrix(double clip[16]);

void DrawLineStrips(const int *firsts, const int *counts, std::size_t n, std::size_t flushEvery,
                    std::size_t &sinceFlush);

struct TVexlBatchKey
{
    bool points = false;
    bool smooth = false;    // drawn blended in the transparent pass, else in the opaque one
    bool ownAmbient = true; // the colour sets ambient and diffuse (else ambient stays $404040)
    float width = 1;
    int stipple = -1; // -1 none
    auto operator<=>(const TVexlBatchKey &) const = default;
};

class TVexlBatchBuilder
{
public:
    // Starts the vertexes of one shape: its group, colour and transform.
    void Start(const TVexlObject &shape, const TVexlBatchKey &key);
    void Vertex(const TGLArrayd3 &p);
    void Vertex(const TGLArrayd3 &p, const float *rgb); // a colour of its own

    struct Group
    {
        std::vector<float> positions;
        std::vector<std::uint8_t> colours;
        std::vector<std::uint32_t> shapeStarts; // first vertex of each shape
    };
    std::map<TVexlBatchKey, Group> groups;

private:
    Group *group_ = nullptr;
    const TGLMatrixd4 *matrix_ = nullptr;
    std::uint8_t rgba_[4] = {};
};

class TVexlBatch
{
public:
    ~TVexlBatch();
    bool dirty = true;
    // Rebuilds from the parent's children when dirty or when drawn in another
    // context group; returns the children it left to draw themselves.
    const std::vector<TVexlObject *> &Prepare(TVexlObject &parent);
    void Draw(TVexlScene *scene, int pass);
    std::size_t VertexCount() const;
    // Vertexes sent in the last frame's opaque and transparent passes (cells
    // outside the view send none).
    std::size_t DrawnVertexCount() const { return drawn_; }
    // While the view moves the lines keep to about this time a frame.
    static constexpr double MotionLinesMs = 30;
    // Far lines draw at coarser levels within half a pixel (on by default);
    // tests compare with the full detail.
    static void SetLevelOfDetail(bool on);
    // Tests fix the budget of moving frames (0: learnt from the frames, as usual).
    static void SetMotionBudget(std::size_t vertexes);

private:
    struct Cell
    {
        TGLArrayd3 min, max;
        GLint first = 0;
        GLsizei count = 0;
    };
    struct Lists
    {
        TVexlBatchKey key;
        GLuint positions = 0, colours = 0; // vertex buffers
        std::vector<Cell> cells;
        // Lines only: the coarse levels' strips (positions, then colours) and runs.
        GLuint coarse = 0;
        std::size_t coarseVertexes = 0;
        std::vector<int> coarseFirsts, coarseCounts;
        TVexlStrips levels;
    };
    void release();
    // The coarse levels of one kind of lines from its shapes' vertex pairs.
    static void buildLevels(const TVexlBatchBuilder::Group &pairs, Lists &l);
    // Draws the list's coarse strips that this view allows; false: the full detail is to draw.
    bool drawLevels(Lists &l, TVexlScene *scene, const double *clip, const GLint *viewport, bool lit);
    std::vector<Lists> lists_;
    std::vector<TVexlObject *> others_;
    const void *group_ = nullptr;
    std::size_t drawn_ = 0;
    TVexlFrameBudget budget_;
    std::vector<int> runLevels_, firsts_, counts_; // per frame
};

} // namespace vexl

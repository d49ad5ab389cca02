#pragma once
// The tool path in the scene: one scene object below the scene's root that draws
// every move of a read from vertex buffers built once per read, and the record
// sink that the G-code reader fills for it (its records are also what the DXF
// export writes).
#include "viewer3d/pathgeometry.h"
#include "viewer3d/pathrecord.h"
#include "viewer3d/scene/vexlobject.h"

#include <QMetaObject>
#include <array>
#include <future>
#include <memory>
#include <vector>

class QOpenGLContext;

namespace pelvane::viewer3d {

class TPathDrawing : public vexl::TVexlObject
{
public:
    explicit TPathDrawing(vexl::TVexlComponent *AOwner = nullptr);
    ~TPathDrawing() override;
    const char *ClassName() const override { return "TPathDrawing"; }

    // Draws these records (kept by the caller) from now on; call again after they change.
    void SetRecords(const std::vector<PathRecord> *records);
    const PathGeometry &Geometry() const { return geometry_; }
    size_t LineVertexCount() const { return counts_[0]; }
    size_t RapidVertexCount() const { return counts_[1]; }
    size_t PointVertexCount() const { return counts_[2]; }

    void Draw(GLenum Face, bool Draft) override;
    void PassOpaque(bool Draft) override; // the path is opaque and unsmoothed
    void PassTransparent(bool) override {}
    void GetLocalExtents(vexl::TGLArrayd3 &Min, vexl::TGLArrayd3 &Max) const override;

    // How the last frame lit the path: by the GL, or with colours lit here (the
    // same sums the GL makes, for lights at infinity without a spot cone).
    bool LitByGL() const { return litByGL_; }
    // Tests compare the colours lit here with the GL's own lighting.
    static void SetForceGLLighting(bool on);
    // Far cells draw simplified strips (on by default); tests compare with the full detail.
    static void SetLevelOfDetail(bool on);
    // Until the coarse levels of the records are built (a thread builds them
    // after SetRecords); the records must not change before.
    void WaitForLevels();
    // Line vertexes the last frame sent (cells outside the view send none).
    size_t DrawnLineVertexes() const { return drawnLineVertexes_; }
    // While the user moves the view the lines keep to about this time a frame
    // (the rest of the frame fits in 40 ms): runs draw coarser, least visible
    // error first, till the vertexes this renderer draws in that time fit. The
    // still view draws as usual.
    static constexpr double MotionPathMs = 30;
    const vexl::TVexlFrameBudget &Budget() const { return budget_; }
    // Tests fix the budget of moving frames (0: learnt from the frames, as usual).
    static void SetMotionBudget(size_t vertexes);

private:
    void upload();
    void startLevels();
    void takeLevels();             // the coarse levels into their buffer once they are built
    void fill(int buffer, PathGeometry::Group &group); // positions (and colours, but for strips) into a buffer
    void releaseBuffers();
    // The factor per colour channel that the current lights give a move of the
    // +X normal; false when the GL must light it itself.
    bool lightFactor(std::array<float, 3> &k) const;
    void bakeColours(const std::array<float, 3> &k, size_t buffer);
    // The strips of this frame by colour; true: from the coarse levels' buffer.
    bool collectVisibleStrips(bool inMotion);
    // Each strip's colour as an index into stripColours_.
    std::vector<std::uint16_t> colourIndexes(const PathGeometry::Group &group);
    void drawStrips(const std::array<float, 3> &factor);

    const std::vector<PathRecord> *records_ = nullptr;
    PathGeometry geometry_; // vertex arrays until they are uploaded; the box stays
    bool dirty_ = false;
    std::array<size_t, 3> counts_{}; // vertexes of lines, rapids, points (also in their buffers)
    std::array<unsigned, 4> buffers_{}; // lines, rapids, points, the lines' coarse levels
    std::array<std::vector<std::uint8_t>, 4> colours_; // as read, before lighting (rapids and points)
    std::vector<int> stripFirsts_, stripCounts_;
    std::vector<int> coarseFirsts_, coarseCounts_; // in the coarse levels' buffer
    // Strips are one colour each and draw grouped by colour, in the current
    // colour rather than from a colour array: the same picture, less work.
    std::vector<std::array<std::uint8_t, 4>> stripColours_;
    std::vector<std::uint16_t> lineColours_, coarseColours_; // per strip
    std::vector<std::vector<int>> visibleFirsts_, visibleCounts_; // per colour, per frame
    std::future<std::unique_ptr<PathGeometry>> levelsJob_;
    std::vector<PathGeometry::Cell> cells_;
    std::vector<size_t> cellVertexes_;
    vexl::TVexlStrips levels_; // the runs (the coarse vertexes live in the GL)
    std::vector<int> runLevels_; // per frame; -1 outside the view
    size_t drawnLineVertexes_ = 0;
    vexl::TVexlFrameBudget budget_;
    std::array<std::array<float, 3>, 3> baked_{{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}}; // the factor each buffer's colours carry
    std::vector<std::uint8_t> lit_; // kept between frames for its storage
    bool litByGL_ = false;
    QOpenGLContext *context_ = nullptr;
    QMetaObject::Connection contextGone_;
    vexl::TGLArrayd3 min_{}, max_{};
};

// Hands the reader's records to the drawing below the scene's root: the root's
// update bracket spans the read, so the scene repaints once at its end, also
// after a failed read (which shows what was read up to the failure).
class ScenePathSink : public PathSink
{
public:
    ScenePathSink() = default;
    ScenePathSink(vexl::TVexlObject *root, TPathDrawing *drawing) : root_(root), drawing_(drawing) {}
    void bind(vexl::TVexlObject *root, TPathDrawing *drawing)
    {
        root_ = root;
        drawing_ = drawing;
    }
    void beginUpdate() override;
    void endUpdate() override;
    void clear() override { records_.clear(); }
    void expect(size_t count) override { records_.reserve(records_.size() + count); }
    void add(const PathRecord &record) override { records_.push_back(record); }
    const std::vector<PathRecord> &records() const { return records_; }

private:
    vexl::TVexlObject *root_ = nullptr;
    TPathDrawing *drawing_ = nullptr;
    std::vector<PathRecord> records_;
};

} // namespace pelvane::viewer3d

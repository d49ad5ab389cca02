/*
 * Gathers the simple line and point shapes among a parent's children into a few GL buffers, so
 * that a large drawing takes few draw calls. Prepare sorts the shapes by drawing state through the
 * builder, bins them into a spatial grid and uploads them; it returns the children that must still
 * draw themselves. Draw then takes the lists of the current pass, each either as coarse strips
 * chosen by drawLevels or in full detail, cell by cell, without the cells outside the view.
 * Prepare has to run first in the same context share group, as the buffers belong to that group.
 */
#include "viewer3d/scene/vexlbatch.h"

#include "viewer3d/scene/vexlobject.h"
#include "viewer3d/scene/vexlscene.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace vexl {

namespace {
QOpenGLFunctions *gl()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? ctx->functions() : nullptr;
}

// These two settings apply to all batches. A motion budget of 0 leaves each batch to use the one
// it has measured itself.
bool levelOfDetail = true;
std::size_t fixedMotionBudget = 0;
constexpr double LodPixels = 0.5; // the most a coarse level may lie off the full detail

// A box that any point widens.
constexpr TGLArrayd3 emptyMin{1e300, 1e300, 1e300}, emptyMax{-1e300, -1e300, -1e300};
} // namespace

// Serves as an identity to compare, not an object to use: a different value means the buffers made
// earlier cannot be used here. Without a current context it is null.
const void *CurrentShareGroup()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? static_cast<const void *>(ctx->shareGroup()) : nullptr;
}

// Computes projection times model-view, column by column as GL stores them: clip[12] is row 0 of
// the projection times column 3 of the model-view. A point multiplied by the result lands directly
// in clip space, where the boxes are tested.
void CurrentClipMatrix(double clip[16])
{
    GLdouble projection[16], modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection[4 * k + r] * modelView[4 * c + k];
            clip[4 * c + r] = sum;
        }
}

// Splits the strips into batches with a flush after each. A strip is never cut, so a batch may run
// over: with strips of 8000 vertexes and flushEvery 20000, three strips (24000) go out before a
// flush. The count left in sinceFlush carries over to the caller's next call. flushEvery must be
// above zero, or the inner loop would take no strip and the outer one would not end.
void DrawLineStrips(const int *firsts, const int *counts, std::size_t n, std::size_t flushEvery,
                    std::size_t &sinceFlush)
{
    using MultiDraw = void (*)(GLenum, const GLint *, const GLsizei *, GLsizei);
    static MultiDraw multiDraw = nullptr;
    // The lookup repeats until it succeeds and is then kept; while there is no entry point, the
    // strips are drawn one at a time.
    if (!multiDraw)
        if (QOpenGLContext *ctx = QOpenGLContext::currentContext())
            multiDraw = reinterpret_cast<MultiDraw>(ctx->getProcAddress("glMultiDrawArrays"));
    for (std::size_t from = 0; from < n;) {
        std::size_t to = from;
        while (to < n && sinceFlush < flushEvery)
            sinceFlush += std::size_t(counts[to++]);
        if (multiDraw) {
            multiDraw(GL_LINE_STRIP, firsts + from, counts + from, GLsizei(to - from));
        } else {
            for (std::size_t s = from; s < to; ++s)
                glDrawArrays(GL_LINE_STRIP, firsts[s], counts[s]);
        }
        if (sinceFlush >= flushEvery) {
            glFlush();
            sinceFlush = 0;
        }
        from = to;
    }
}

void TVexlBatch::SetLevelOfDetail(bool on) { levelOfDetail = on; }
void TVexlBatch::SetMotionBudget(std::size_t vertexes) { fixedMotionBudget = vertexes; }

void TVexlBatchBuilder::Start(const TVexlObject &shape, const TVexlBatchKey &key)
{
    group_ = &groups[key];
    // The shape's first vertex, counted in vertexes and not in floats. A shape ends where the next
    // one starts, or at the end of the group for the last.
    group_->shapeStarts.push_back(std::uint32_t(group_->positions.size() / 3));
    const TVexlXForm *x = shape.XFormIfAny();
    // Only a pointer is kept, so the shape's matrix must stay in place until its last Vertex call.
    // An identity transform is left out to spare the multiplication.
    matrix_ = x && x->NotIdentity() ? &x->FinalMatrix() : nullptr;
    const auto &c = shape.ColorFloats();
    // Adding 0.5 rounds to the nearest step instead of cutting off: 0.5 becomes 128, not 127.
    for (int k = 0; k < 3; ++k)
        rgba_[k] = std::uint8_t(c[k] * 255.0f + 0.5f);
    // Smoothed shapes blend with a material of transparency 0.00001, which is
    // alpha 1 in eight bits; the opaque pass does not blend.
    rgba_[3] = 255;
}

void TVexlBatchBuilder::Vertex(const TGLArrayd3 &p)
{
    TGLArrayd3 q = p;
    // The matrix is applied here because one draw call covers many shapes, which leaves no chance
    // to load a matrix for each.
    if (matrix_)
        MatrixTransformPoint(*matrix_, q);
    group_->positions.insert(group_->positions.end(), {float(q[0]), float(q[1]), float(q[2])});
    group_->colours.insert(group_->colours.end(), rgba_, rgba_ + 4);
}

void TVexlBatchBuilder::Vertex(const TGLArrayd3 &p, const float *rgb)
{
    // The colour holds for this one vertex; the shape's own is put back afterwards, so that both
    // forms of Vertex can be mixed within a shape. Alpha is not touched.
    std::uint8_t keep[3] = {rgba_[0], rgba_[1], rgba_[2]};
    for (int k = 0; k < 3; ++k)
        rgba_[k] = std::uint8_t(rgb[k] * 255.0f + 0.5f);
    Vertex(p);
    for (int k = 0; k < 3; ++k)
        rgba_[k] = keep[k];
}

TVexlBatch::~TVexlBatch() { release(); }

void TVexlBatch::release()
{
    // Buffers can be deleted only in their own context group; buffers of a
    // group that is gone went with it.
    if (group_ && group_ == CurrentShareGroup())
        if (QOpenGLFunctions *f = gl())
            for (Lists &l : lists_) {
                f->glDeleteBuffers(1, &l.positions);
                f->glDeleteBuffers(1, &l.colours);
                if (l.coarse)
                    f->glDeleteBuffers(1, &l.coarse);
            }
    lists_.clear();
    group_ = nullptr;
}

const std::vector<TVexlObject *> &TVexlBatch::Prepare(TVexlObject &parent)
{
    // Without a context both sides are null, so a clean batch is not rebuilt. When a context
    // appears the groups differ and the buffers get made.
    if (!dirty && group_ == CurrentShareGroup())
        return others_;
    release();
    others_.clear();
    TVexlBatchBuilder builder;
    for (int k = 0; k < parent.ChildCount(); ++k) {
        TVexlObject *child = parent.GetChild(k);
        // A child that is not eligible, or that declines in AppendToBatch, is handed back to the
        // caller in the children's order.
        if (!child->BatchEligible() || !child->AppendToBatch(builder))
            others_.push_back(child);
    }
    group_ = CurrentShareGroup();

    // The grid: about 1024 vertexes a cell, at most 16384 cells, spread over the
    // axes by the box's extent (a flat tool path gets one layer).
    TGLArrayd3 lo = emptyMin, hi = emptyMax;
    std::size_t vertexes = 0;
    for (const auto &[key, g] : builder.groups) {
        vertexes += g.positions.size() / 3;
        WidenBox(g.positions.data(), g.positions.size() / 3, lo, hi);
    }
    int dims[3] = {1, 1, 1};
    if (vertexes > 0) {
        // For example, 1048576 vertexes in a box of 200 by 50 by 1 want 1024 cells. The third axis
        // is thinner than 200 / 64 = 3.125 and is left out, so perAxis is 32 and the geometric
        // mean of the two lengths is 100. That gives 64 by 16 by 1 cells.
        const double wanted = std::min(16384.0, std::max(1.0, double(vertexes) / 1024));
        const double ext[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        const double big = std::max({ext[0], ext[1], ext[2]});
        bool used[3];
        int axes = 0;
        double logSum = 0;
        for (int a = 0; a < 3; ++a) {
            // A box without extent uses no axis and keeps its single cell, which also keeps zero
            // away from the logarithm.
            used[a] = std::isfinite(ext[a]) && big > 0 && ext[a] > big / 64;
            if (used[a]) {
                ++axes;
                logSum += std::log(ext[a]);
            }
        }
        if (axes > 0) {
            // cells about as long on every used axis, their product about what is wanted
            const double perAxis = std::pow(wanted, 1.0 / axes), mean = std::exp(logSum / axes);
            for (int a = 0; a < 3; ++a)
                if (used[a])
                    dims[a] = std::clamp(int(std::lround(perAxis * ext[a] / mean)), 1, 16384);
        }
    }
    // Turns a point into a cell number, with the first axis running fastest. A point on the upper
    // face would get index dims, one too many, and is clamped into the last cell; an axis without
    // extent, or a coordinate that is not finite, gives index 0.
    auto cellOf = [&](const TGLArrayd3 &p) {
        int idx[3];
        for (int a = 0; a < 3; ++a) {
            const double span = hi[a] - lo[a];
            int i = span > 0 && std::isfinite(p[a]) ? int((p[a] - lo[a]) / span * dims[a]) : 0;
            idx[a] = std::clamp(i, 0, dims[a] - 1);
        }
        return (idx[2] * dims[1] + idx[1]) * dims[0] + idx[0];
    };

    for (auto &[key, g] : builder.groups) {
        Lists l;
        l.key = key;
        // This has to come before the binning: the levels need the shapes in the parent's order,
        // and the group is emptied below.
        if (!key.points)
            buildLevels(g, l);
        const std::size_t cellCount = std::size_t(dims[0]) * dims[1] * dims[2];
        std::vector<TVexlBatchBuilder::Group> bins(cellCount);
        std::vector<Cell> cells(cellCount);
        for (Cell &c : cells) {
            c.min = emptyMin;
            c.max = emptyMax;
        }
        const std::size_t total = g.positions.size() / 3;
        for (std::size_t s = 0; s < g.shapeStarts.size(); ++s) {
            const std::size_t from = g.shapeStarts[s];
            const std::size_t to = s + 1 < g.shapeStarts.size() ? g.shapeStarts[s + 1] : total;
            if (from == to)
                continue;
            TGLArrayd3 mn = emptyMin, mx = emptyMax;
            WidenBox(g.positions.data() + 3 * from, to - from, mn, mx);
            // The centre of the shape's box decides its cell, so a shape is never split. The
            // cell's box grows by the whole shape and may reach into neighbouring cells; a test
            // against the grid's own borders would drop shapes that are still partly visible.
            const int c = cellOf({(mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2});
            VectorMin(cells[c].min, mn);
            VectorMax(cells[c].max, mx);
            auto &bin = bins[c];
            bin.positions.insert(bin.positions.end(), g.positions.begin() + 3 * from, g.positions.begin() + 3 * to);
            bin.colours.insert(bin.colours.end(), g.colours.begin() + 4 * from, g.colours.begin() + 4 * to);
        }
        g = TVexlBatchBuilder::Group{}; // the copy in the bins is all that is needed now
        // one buffer per kind, the cells one after the other in it
        std::vector<float> positions;
        std::vector<std::uint8_t> colours;
        for (std::size_t c = 0; c < cellCount; ++c) {
            Cell &cell = cells[c];
            cell.count = GLsizei(bins[c].positions.size() / 3);
            if (cell.count == 0)
                continue;
            // Counted in vertexes from the start of the shared buffer, as glDrawArrays expects.
            // Cells without vertexes are not kept, so drawing visits occupied ones only.
            cell.first = GLint(positions.size() / 3);
            positions.insert(positions.end(), bins[c].positions.begin(), bins[c].positions.end());
            colours.insert(colours.end(), bins[c].colours.begin(), bins[c].colours.end());
            bins[c] = TVexlBatchBuilder::Group{};
            l.cells.push_back(cell);
        }
        QOpenGLFunctions *f = gl();
        // A list that cannot be uploaded is not stored, so the lists in lists_ have their
        // full-detail buffers.
        if (!f || positions.empty())
            continue;
        f->glGenBuffers(1, &l.positions);
        f->glBindBuffer(GL_ARRAY_BUFFER, l.positions);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positions.size() * sizeof(float)), positions.data(), GL_STATIC_DRAW);
        f->glGenBuffers(1, &l.colours);
        f->glBindBuffer(GL_ARRAY_BUFFER, l.colours);
        f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colours.size()), colours.data(), GL_STATIC_DRAW);
        if (!l.levels.coarse.positions.empty()) {
            const TVexlStrips::Group &c = l.levels.coarse;
            const std::size_t positionBytes = c.positions.size() * sizeof(float);
            // The count is taken while the coarse arrays still exist, because c refers to the
            // group that is cleared below.
            l.coarseVertexes = c.vertexCount();
            f->glGenBuffers(1, &l.coarse);
            f->glBindBuffer(GL_ARRAY_BUFFER, l.coarse);
            // One buffer holds all positions followed by all colours. With 1000 vertexes of 12
            // bytes each, the colours start at byte 12000; drawLevels works out the same offset
            // from coarseVertexes.
            f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positionBytes + c.colours.size()), nullptr, GL_STATIC_DRAW);
            f->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(positionBytes), c.positions.data());
            f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(positionBytes), GLsizeiptr(c.colours.size()), c.colours.data());
            l.coarseFirsts = std::move(l.levels.coarse.stripFirsts);
            l.coarseCounts = std::move(l.levels.coarse.stripCounts);
            l.levels.coarse = {}; // the GL holds it now; the runs stay
        }
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        lists_.push_back(std::move(l));
    }
    dirty = false;
    return others_;
}

// Joins the separate segments of the group into long strips and has the coarse levels built from
// them. If it leaves without levels, drawLevels returns false and the full detail is drawn.
void TVexlBatch::buildLevels(const TVexlBatchBuilder::Group &pairs, Lists &l)
{
    const std::size_t total = pairs.positions.size() / 3;
    if (total < 2 * TVexlStrips::RunVertexes)
        return; // small enough to draw in full every frame
    TGLArrayd3 lo = emptyMin, hi = emptyMax;
    WidenBox(pairs.positions.data(), total, lo, hi);
    // The shapes' segments in the parent's order, joined into strips where a
    // shape starts (or, run backwards, ends) where the last one ended, in the
    // same colour: a tool path's moves and arcs. Ends closer than a millionth
    // of the box count as one point; the coarse levels lie within half a pixel
    // anyway, and the full detail draws from the shapes' own vertexes.
    const double eps = 1e-6 * std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 0.0});
    TVexlStrips::Group ordered;
    ordered.positions.reserve(pairs.positions.size());
    ordered.colours.reserve(pairs.colours.size());
    // Compares vertex v of the input with vertex n of the output. Positions may differ by eps on
    // each axis, but the colours must be equal, since a joined vertex is stored once and keeps the
    // colour it already has.
    auto same = [&](std::size_t v, std::size_t n) {
        const float *p = &pairs.positions[3 * v], *q = &ordered.positions[3 * n];
        return std::fabs(p[0] - q[0]) <= eps && std::fabs(p[1] - q[1]) <= eps && std::fabs(p[2] - q[2]) <= eps &&
               std::equal(&pairs.colours[4 * v], &pairs.colours[4 * v + 4], &ordered.colours[4 * n]);
    };
    auto put = [&](std::size_t v) {
        ordered.positions.insert(ordered.positions.end(), &pairs.positions[3 * v], &pairs.positions[3 * v + 3]);
        ordered.colours.insert(ordered.colours.end(), &pairs.colours[4 * v], &pairs.colours[4 * v + 4]);
        ++ordered.stripCounts.back();
    };
    for (std::size_t k = 0; k < pairs.shapeStarts.size(); ++k) {
        const std::size_t from = pairs.shapeStarts[k];
        const std::size_t to = k + 1 < pairs.shapeStarts.size() ? pairs.shapeStarts[k + 1] : total;
        // One vertex makes no segment.
        if (to - from < 2)
            continue;
        const std::size_t n = ordered.vertexCount();
        const bool forward = n > 0 && same(from, n - 1);
        const bool backward = !forward && n > 0 && same(to - 1, n - 1);
        // A shape's segments come in pairs; each pair's second vertex leads on.
        for (std::size_t j = 0; j + 1 < to - from; j += 2) {
            // Running backwards, a shape with the pairs A-B and B-C whose C meets the last strip
            // is read as C-B and then B-A, so B and A are appended.
            const std::size_t a = backward ? to - 1 - j : from + j, b = backward ? a - 1 : a + 1;
            const std::size_t last = ordered.vertexCount();
            // A gap or a change of colour starts a new strip, also in the middle of a shape.
            // Testing for last == 0 first keeps same from reading before the first vertex. The
            // count of 0 must be pushed before put, which raises the last count.
            if (last == 0 || !same(a, last - 1)) {
                ordered.stripFirsts.push_back(int(last));
                ordered.stripCounts.push_back(0);
                put(a);
            }
            put(b);
        }
    }
    try {
        l.levels.buildCoarse(ordered, lo, hi, total > 100000);
    } catch (const std::bad_alloc &) {
        l.levels.clearLevels(); // the full detail still draws
    }
}

// Draws the list from its coarse levels and returns true, or returns false before touching any GL
// state so that Draw can go on with the full detail. The caller has already enabled the vertex
// array and set the line state.
bool TVexlBatch::drawLevels(Lists &l, TVexlScene *scene, const double *clip, const GLint *viewport, bool lit)
{
    if (!levelOfDetail || l.levels.runs.empty() || !l.coarse)
        return false;
    // What the full detail would cost in this view, for chooseLevels to weigh against the coarse
    // levels.
    std::size_t fullVertexes = 0;
    for (const Cell &c : l.cells)
        if (!TVexlStrips::outsideBox(c.min, c.max, clip))
            fullVertexes += std::size_t(c.count);
    const bool moving = scene && scene->InMotion();
    // A still frame passes a budget of 0. In motion a fixed budget, if set, goes before the
    // measured one.
    if (!l.levels.chooseLevels(clip, viewport[2], viewport[3], LodPixels, !moving ? 0 : fixedMotionBudget ? fixedMotionBudget : budget_.Vertexes(),
                               fullVertexes, runLevels_))
        return false;
    firsts_.clear();
    counts_.clear();
    std::size_t vertexes = 0;
    for (std::size_t r = 0; r < l.levels.runs.size(); ++r) {
        // Only runs with a level above zero add strips; their strip numbers index coarseFirsts and
        // coarseCounts, which Prepare took over from the coarse group.
        if (runLevels_[r] <= 0)
            continue;
        const TVexlStrips::Level &level = l.levels.runs[r].levels[std::size_t(runLevels_[r])];
        for (std::size_t s = level.firstStrip; s < level.firstStrip + level.stripCount; ++s) {
            firsts_.push_back(l.coarseFirsts[s]);
            counts_.push_back(l.coarseCounts[s]);
            vertexes += std::size_t(l.coarseCounts[s]);
        }
    }
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    // Moving frames teach the budget what this renderer draws in the time.
    const auto start = std::chrono::steady_clock::now();
    ctx->functions()->glBindBuffer(GL_ARRAY_BUFFER, l.coarse);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    if (lit) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void *>(l.coarseVertexes * 3 * sizeof(float)));
    }
    // The pointer calls have recorded the buffer bound at the time, so it can be unbound before
    // drawing. Binding it after them would turn the offsets into client addresses.
    ctx->functions()->glBindBuffer(GL_ARRAY_BUFFER, 0);
    std::size_t sinceFlush = 0;
    // About four flushes for large drawings and fewer for small ones: 200000 vertexes flush every
    // 50000, 40000 every 20000.
    DrawLineStrips(firsts_.data(), counts_.data(), firsts_.size(), std::max<std::size_t>(20000, vertexes / 4),
                   sinceFlush);
    if (moving) {
        // GL commands return before the drawing is done, so without this wait the clock would
        // measure only the time to issue them. Still frames are not timed and do not wait.
        glFinish();
        budget_.Measured(vertexes,
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                         MotionLinesMs);
    }
    drawn_ += vertexes;
    return true;
}

// Counts the full detail of all lists, whatever the view or the chosen level.
std::size_t TVexlBatch::VertexCount() const
{
    std::size_t n = 0;
    for (const Lists &l : lists_)
        for (const Cell &c : l.cells)
            n += std::size_t(c.count);
    return n;
}

void TVexlBatch::Draw(TVexlScene *scene, int pass)
{
    const bool shadows = scene && scene->Shadows();
    // Lists that are not smooth draw in pass 4, and in pass 5 as well when the scene has shadows;
    // smooth ones draw in pass 11. Other passes return before any GL query.
    const bool opaquePass = pass == 4 || (pass == 5 && shadows);
    if (!opaquePass && pass != 11)
        return;
    double clip[16]; // to find the cells outside the view
    CurrentClipMatrix(clip);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (opaquePass)
        drawn_ = 0; // the opaque pass comes first in a frame
    for (Lists &l : lists_) {
        // wide lines and points reach past their cell's box by half their width
        const double marginX = (l.key.width + 2) / std::max(1, viewport[2]);
        const double marginY = (l.key.width + 2) / std::max(1, viewport[3]);
        if (l.key.smooth != (pass == 11))
            continue;
        glPushAttrib(GL_LINE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT);
        const bool lit = glIsEnabled(GL_LIGHTING);
        if (lit) {
            // What each shape's material would set, with the vertex colour as diffuse
            // (and ambient, for shapes whose colour was set).
            static const GLfloat zero[4] = {0, 0, 0, 0};
            static const GLfloat grey40[4] = {64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 0};
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, zero);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, zero);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
            if (!l.key.ownAmbient)
                glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, grey40);
            // The mode is chosen before the enabling, because enabling copies the current colour
            // at once into whichever material properties are then selected.
            glColorMaterial(GL_FRONT_AND_BACK, l.key.ownAmbient ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        if (l.key.points) {
            glPointSize(l.key.width);
            if (l.key.smooth)
                glEnable(GL_POINT_SMOOTH);
        } else {
            glLineWidth(l.key.width);
            // A negative pattern stands for a solid line, which leaves stippling as it was.
            if (l.key.stipple >= 0) {
                glLineStipple(1, GLushort(l.key.stipple));
                glEnable(GL_LINE_STIPPLE);
            }
            if (l.key.smooth)
                glEnable(GL_LINE_SMOOTH);
        }
        // The buffers hold no normals, so this one serves every vertex; the byte 127 maps to 1.0.
        glNormal3b(127, 0, 0);
        QOpenGLFunctions *f = gl();
        if (!f)
            continue;
        // Keeps the caller's array pointers and enabled arrays; both ways out of the loop body
        // below restore them.
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        if (drawLevels(l, scene, clip, viewport, lit)) {
            glPopClientAttrib();
            glPopAttrib();
            continue;
        }
        f->glBindBuffer(GL_ARRAY_BUFFER, l.positions);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        if (lit) {
            glEnableClientState(GL_COLOR_ARRAY);
            // The buffer has to be bound before glColorPointer, whose null is an offset into it.
            f->glBindBuffer(GL_ARRAY_BUFFER, l.colours);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
        } // unlit shapes draw in the current colour, as each would alone
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        const GLenum mode = l.key.points ? GL_POINTS : GL_LINES;
        std::size_t sinceFlush = 0; // flushed as DrawLineStrips does
        for (const Cell &c : l.cells) {
            if (TVexlStrips::outsideBox(c.min, c.max, clip, marginX, marginY))
                continue;
            drawn_ += std::size_t(c.count);
            glDrawArrays(mode, c.first, c.count);
            // Tested after whole cells: with cells of 30000 vertexes the flush comes after the
            // fourth, at 120000.
            if ((sinceFlush += std::size_t(c.count)) >= 100000) {
                glFlush();
                sinceFlush = 0;
            }
        }
        glPopClientAttrib();
        glPopAttrib();
    }
}


} // namespace vexl

#include "viewer3d/pathdrawing.h"

#include <QObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace pelvane::viewer3d {

namespace {
constexpr GLushort RapidStipple = 0xCCCC; // the dotted pen of rapid moves
bool forceGLLighting = false;
bool levelOfDetail = true;
// The most pixels a cell's simplified strips may lie off the full-detail path.
constexpr double LodPixels = 0.5;
} // namespace

void TPathDrawing::SetForceGLLighting(bool on) { forceGLLighting = on; }
void TPathDrawing::SetLevelOfDetail(bool on) { levelOfDetail = on; }

TPathDrawing::TPathDrawing(vexl::TVexlComponent *AOwner) : vexl::TVexlObject(AOwner)
{
    SetSmooth(false);
    SetIdent("Tool path");
}

TPathDrawing::~TPathDrawing()
{
    WaitForLevels();
    releaseBuffers();
}

void TPathDrawing::WaitForLevels()
{
    if (levelsJob_.valid())
        levelsJob_.wait();
}

void TPathDrawing::startLevels()
{
    WaitForLevels();
    levelsJob_ = {};
    runs_.clear();
    coarseFirsts_.clear();
    coarseCounts_.clear();
    bufferVertexes_[3] = 0;
    if (!records_ || records_->empty())
        return;
    // The first frame need not wait for the coarse levels: they follow from a
    // thread of their own, and the records stay as they are until the next read
    // (whose start waits for this job).
    levelsJob_ = std::async(std::launch::async, [records = records_] {
        auto levels = std::make_unique<PathGeometry>();
        try {
            levels->buildLevels(*records);
        } catch (const std::bad_alloc &) {
            levels->coarse.clear(); // the full detail still draws
            levels->runs.clear();
        }
        return levels;
    });
}

void TPathDrawing::SetRecords(const std::vector<PathRecord> *records)
{
    WaitForLevels();
    records_ = records;
    geometry_.build(records_ ? *records_ : std::vector<PathRecord>{}, false);
    startLevels();
    counts_ = {geometry_.lines.vertexCount(), geometry_.rapids.vertexCount(), geometry_.points.vertexCount()};
    if (geometry_.empty()) {
        min_ = {0, 0, 0};
        max_ = {0, 0, 0};
    } else {
        min_ = geometry_.min;
        max_ = geometry_.max;
    }
    dirty_ = true;
    Changed(this);
}

void TPathDrawing::GetLocalExtents(vexl::TGLArrayd3 &Min, vexl::TGLArrayd3 &Max) const
{
    Min = min_;
    Max = max_;
}

void TPathDrawing::releaseBuffers()
{
    if (!context_)
        return;
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (current && QOpenGLContext::areSharing(current, context_))
        current->functions()->glDeleteBuffers(GLsizei(buffers_.size()), buffers_.data());
    QObject::disconnect(contextGone_);
    buffers_ = {};
    context_ = nullptr;
}

void TPathDrawing::upload()
{
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current)
        return;
    if (context_ && !QOpenGLContext::areSharing(current, context_)) {
        releaseBuffers();
        dirty_ = true;
    }
    if (!dirty_ && context_)
        return;
    if (geometry_.empty() && (counts_[0] || counts_[1] || counts_[2])) {
        geometry_.build(*records_, false); // the arrays went with an earlier context
        startLevels();
    }
    QOpenGLFunctions *f = current->functions();
    if (!context_) {
        f->glGenBuffers(GLsizei(buffers_.size()), buffers_.data());
        context_ = current;
        // The buffers die with their context; forget them then.
        contextGone_ = QObject::connect(context_, &QOpenGLContext::aboutToBeDestroyed, context_, [this] {
            buffers_ = {};
            context_ = nullptr;
            dirty_ = true;
        });
    }
    PathGeometry::Group *groups[3] = {&geometry_.lines, &geometry_.rapids, &geometry_.points};
    for (int k = 0; k < 3; ++k)
        fill(k, *groups[k]);
    stripFirsts_ = std::move(geometry_.lines.stripFirsts);
    stripCounts_ = std::move(geometry_.lines.stripCounts);
    cells_ = std::move(geometry_.cells);
    // The GL holds the positions now; keep the box and the colours as read.
    geometry_.lines = {};
    geometry_.rapids = {};
    geometry_.points = {};
    baked_.fill({-1, -1, -1});
    dirty_ = false;
}

void TPathDrawing::fill(int k, PathGeometry::Group &g)
{
    QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
    bufferVertexes_[size_t(k)] = g.vertexCount();
    const size_t positionBytes = g.positions.size() * sizeof(float);
    f->glBindBuffer(GL_ARRAY_BUFFER, buffers_[size_t(k)]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positionBytes + g.colours.size()), nullptr, GL_STATIC_DRAW);
    if (positionBytes)
        f->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(positionBytes), g.positions.data());
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    colours_[size_t(k)] = std::move(g.colours);
    g.positions = {};
}

void TPathDrawing::takeLevels()
{
    if (!levelsJob_.valid() || levelsJob_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const std::unique_ptr<PathGeometry> levels = levelsJob_.get();
    fill(3, levels->coarse);
    coarseFirsts_ = std::move(levels->coarse.stripFirsts);
    coarseCounts_ = std::move(levels->coarse.stripCounts);
    runs_ = std::move(levels->runs);
    baked_[3] = {-1, -1, -1}; // the new buffer's colours are not lit yet
}

bool TPathDrawing::lightFactor(std::array<float, 3> &k) const
{
    if (!glIsEnabled(GL_LIGHTING)) {
        k = {1, 1, 1};
        return true;
    }
    if (forceGLLighting)
        return false;
    GLfloat sceneAmbient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    k = {sceneAmbient[0], sceneAmbient[1], sceneAmbient[2]};
    // The normal in eye coordinates: the inverse transpose of the model-view's
    // 3x3 block applied to +X, i.e. the first row of its inverse: the cofactors
    // of the first column, over the determinant.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    auto at = [&](int r, int c) { return m[4 * c + r]; };
    double n[3] = {at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1), at(0, 2) * at(2, 1) - at(0, 1) * at(2, 2),
                   at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)};
    const double det = at(0, 0) * n[0] + at(1, 0) * n[1] + at(2, 0) * n[2];
    if (det < 0)
        for (double &v : n)
            v = -v;
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(len > 0))
        return false;
    for (double &v : n)
        v /= len;
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    for (int i = 0; i < maxLights; ++i) {
        const GLenum light = GL_LIGHT0 + i;
        if (!glIsEnabled(light))
            continue;
        GLfloat position[4], cutoff, ambient[4], diffuse[4];
        glGetLightfv(light, GL_POSITION, position);
        glGetLightfv(light, GL_SPOT_CUTOFF, &cutoff);
        if (position[3] != 0 || cutoff != 180)
            return false; // the light depends on the vertex: the GL must light it
        glGetLightfv(light, GL_AMBIENT, ambient);
        glGetLightfv(light, GL_DIFFUSE, diffuse);
        const double l = std::sqrt(double(position[0]) * position[0] + double(position[1]) * position[1] +
                                   double(position[2]) * position[2]);
        const double dot = l > 0 ? std::max(0.0, (n[0] * position[0] + n[1] * position[1] + n[2] * position[2]) / l)
                                 : 0.0;
        for (int c = 0; c < 3; ++c)
            k[c] += float(ambient[c] + dot * diffuse[c]);
    }
    return true;
}

void TPathDrawing::bakeColours(const std::array<float, 3> &k, size_t g)
{
    if (k == baked_[g] || !bufferVertexes_[g])
        return;
    // The lit value of each byte once per channel, then a look-up per vertex:
    // an orbit changes the factor every frame.
    std::uint8_t table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] = std::uint8_t(std::lround(std::clamp(float(v) * k[size_t(c)], 0.0f, 255.0f)));
    const std::vector<std::uint8_t> &raw = colours_[g];
    lit_.resize(raw.size());
    for (size_t v = 0; v < raw.size(); v += 4) {
        lit_[v] = table[0][raw[v]];
        lit_[v + 1] = table[1][raw[v + 1]];
        lit_[v + 2] = table[2][raw[v + 2]];
        lit_[v + 3] = raw[v + 3];
    }
    QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
    f->glBindBuffer(GL_ARRAY_BUFFER, buffers_[g]);
    f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(bufferVertexes_[g] * 3 * sizeof(float)), GLsizeiptr(lit_.size()),
                       lit_.data());
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    baked_[g] = k;
}

bool TPathDrawing::collectVisibleStrips()
{
    GLdouble p[16], m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    double clip[16]; // p x m, column-major
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += p[4 * k + r] * m[4 * c + k];
            clip[4 * c + r] = v;
        }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    visibleFirsts_.clear();
    visibleCounts_.clear();
    drawnLineVertexes_ = 0;
    // Outside when all eight corners lie beyond one of the six clip planes.
    auto outside = [&](const PathGeometry::Cell &cell) {
        int beyond[6] = {};
        for (int corner = 0; corner < 8; ++corner) {
            const double x = corner & 1 ? cell.max[0] : cell.min[0];
            const double y = corner & 2 ? cell.max[1] : cell.min[1];
            const double z = corner & 4 ? cell.max[2] : cell.min[2];
            double v[4];
            for (int r = 0; r < 4; ++r)
                v[r] = clip[r] * x + clip[4 + r] * y + clip[8 + r] * z + clip[12 + r];
            beyond[0] += v[0] < -v[3];
            beyond[1] += v[0] > v[3];
            beyond[2] += v[1] < -v[3];
            beyond[3] += v[1] > v[3];
            beyond[4] += v[2] < -v[3];
            beyond[5] += v[2] > v[3];
        }
        return std::find(std::begin(beyond), std::end(beyond), 8) != std::end(beyond);
    };
    auto take = [&](const std::vector<int> &firsts, const std::vector<int> &counts, size_t first, size_t count) {
        for (size_t s = first; s < first + count; ++s) {
            visibleFirsts_.push_back(firsts[s]);
            visibleCounts_.push_back(counts[s]);
            drawnLineVertexes_ += size_t(counts[s]);
        }
    };
    // When every run in view is far enough for a coarser level, each draws its
    // coarsest level that stays within half a pixel of the full detail.
    if (levelOfDetail && !runs_.empty()) {
        runLevels_.assign(runs_.size(), -1);
        bool coarseEverywhere = true;
        for (size_t r = 0; r < runs_.size() && coarseEverywhere; ++r) {
            if (outside(runs_[r]))
                continue;
            runLevels_[r] = PathGeometry::levelFor(runs_[r], clip, viewport[2], viewport[3], LodPixels);
            coarseEverywhere = runLevels_[r] > 0;
        }
        if (coarseEverywhere) {
            for (size_t r = 0; r < runs_.size(); ++r)
                if (runLevels_[r] > 0) {
                    const PathGeometry::Level &level = runs_[r].levels[size_t(runLevels_[r])];
                    take(coarseFirsts_, coarseCounts_, level.firstStrip, level.stripCount);
                }
            return true;
        }
    }
    // Otherwise the grid's cells in view in full detail.
    for (const PathGeometry::Cell &cell : cells_)
        if (!outside(cell))
            take(stripFirsts_, stripCounts_, cell.firstStrip, cell.stripCount);
    return false;
}

void TPathDrawing::PassOpaque(bool Draft) { Draw(GL_FRONT_AND_BACK, Draft); }

void TPathDrawing::Draw(GLenum, bool)
{
    if (!counts_[0] && !counts_[1] && !counts_[2])
        return;
    upload();
    if (!context_)
        return;
    takeLevels();
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    QOpenGLFunctions *f = ctx->functions();
    using MultiDraw = void (*)(GLenum, const GLint *, const GLsizei *, GLsizei);
    static MultiDraw multiDraw = nullptr;
    if (!multiDraw)
        multiDraw = reinterpret_cast<MultiDraw>(ctx->getProcAddress("glMultiDrawArrays"));

    glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // Each move is lit as a coloured line shape: its colour is its material's
    // ambient and diffuse colour, with the +X normal of every line shape. Most
    // lights give every move the same factor per channel; the colours then carry
    // it and the GL draws them unlit, which is the same picture for less work.
    std::array<float, 3> k;
    litByGL_ = !lightFactor(k);
    const std::array<float, 3> factor = litByGL_ ? std::array<float, 3>{1, 1, 1} : k;
    if (litByGL_) {
        const GLfloat black[4] = {0, 0, 0, 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glNormal3b(127, 0, 0);
    } else {
        glDisable(GL_LIGHTING);
    }
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glLineWidth(1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    for (int g = 0; g < 3; ++g) {
        if (!counts_[g])
            continue;
        // The lines come from the coarse levels' buffer when the view allows them.
        const int buffer = g == 0 && collectVisibleStrips() ? 3 : g;
        bakeColours(factor, size_t(buffer)); // only the buffers this frame draws from
        f->glBindBuffer(GL_ARRAY_BUFFER, buffers_[size_t(buffer)]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0,
                       reinterpret_cast<const void *>(bufferVertexes_[size_t(buffer)] * 3 * sizeof(float)));
        if (g == 1) {
            glLineStipple(1, RapidStipple);
            glEnable(GL_LINE_STIPPLE);
        } else {
            glDisable(GL_LINE_STIPPLE);
        }
        if (g == 0) {
            if (multiDraw) {
                multiDraw(GL_LINE_STRIP, visibleFirsts_.data(), visibleCounts_.data(), GLsizei(visibleFirsts_.size()));
            } else {
                for (size_t s = 0; s < visibleFirsts_.size(); ++s)
                    glDrawArrays(GL_LINE_STRIP, visibleFirsts_[s], visibleCounts_[s]);
            }
        } else if (g == 1) {
            glDrawArrays(GL_LINES, 0, GLsizei(counts_[g]));
        } else {
            glPointSize(DrillMarkWidth);
            glDrawArrays(GL_POINTS, 0, GLsizei(counts_[g]));
        }
    }
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
    glPopAttrib();
}

void ScenePathSink::beginUpdate()
{
    if (drawing_)
        drawing_->WaitForLevels(); // its thread reads the records this read replaces
    if (root_)
        root_->BeginUpdate();
}

void ScenePathSink::endUpdate()
{
    if (drawing_)
        drawing_->SetRecords(&records_);
    if (root_)
        root_->EndUpdate();
}

} // namespace pelvane::viewer3d

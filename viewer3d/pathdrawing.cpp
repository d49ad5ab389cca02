#include "viewer3d/pathdrawing.h"

#include "viewer3d/scene/vexlbatch.h"
#include "viewer3d/scene/vexlscene.h"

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
size_t fixedMotionBudget = 0;
// The most pixels a cell's simplified strips may lie off the full-detail path.
constexpr double LodPixels = 0.5;
} // namespace

void TPathDrawing::SetForceGLLighting(bool on) { forceGLLighting = on; }
void TPathDrawing::SetLevelOfDetail(bool on) { levelOfDetail = on; }
void TPathDrawing::SetMotionBudget(size_t vertexes) { fixedMotionBudget = vertexes; }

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
    levels_.clearLevels();
    coarseFirsts_.clear();
    coarseCounts_.clear();
    coarseColours_.clear();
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
    stripColours_.clear();
    lineColours_ = colourIndexes(geometry_.lines);
    PathGeometry::Group *groups[3] = {&geometry_.lines, &geometry_.rapids, &geometry_.points};
    for (int k = 0; k < 3; ++k)
        fill(k, *groups[k]);
    stripFirsts_ = std::move(geometry_.lines.stripFirsts);
    stripCounts_ = std::move(geometry_.lines.stripCounts);
    cells_ = std::move(geometry_.cells);
    cellVertexes_.assign(cells_.size(), 0);
    for (size_t c = 0; c < cells_.size(); ++c)
        for (size_t k = cells_[c].firstStrip; k < cells_[c].firstStrip + cells_[c].stripCount; ++k)
            cellVertexes_[c] += size_t(stripCounts_[k]);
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
    // Strips draw in their one colour each: only rapids and points keep colours.
    const bool strips = k == 0 || k == 3;
    const size_t positionBytes = g.positions.size() * sizeof(float);
    const size_t colourBytes = strips ? 0 : g.colours.size();
    f->glBindBuffer(GL_ARRAY_BUFFER, buffers_[size_t(k)]);
    f->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(positionBytes + colourBytes), nullptr, GL_STATIC_DRAW);
    if (positionBytes)
        f->glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(positionBytes), g.positions.data());
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    colours_[size_t(k)] = strips ? std::vector<std::uint8_t>{} : std::move(g.colours);
    g.positions = {};
    g.colours = {};
}

std::vector<std::uint16_t> TPathDrawing::colourIndexes(const PathGeometry::Group &g)
{
    std::vector<std::uint16_t> indexes(g.stripFirsts.size());
    for (size_t s = 0; s < g.stripFirsts.size(); ++s) {
        std::array<std::uint8_t, 4> c;
        std::copy_n(&g.colours[4 * size_t(g.stripFirsts[s])], 4, c.begin());
        auto at = std::find(stripColours_.begin(), stripColours_.end(), c);
        if (at == stripColours_.end()) {
            if (stripColours_.size() == 0xFFFF)
                at = stripColours_.end() - 1; // beyond 65535 colours: never from a G-code file
            else
                at = stripColours_.insert(stripColours_.end(), c);
        }
        indexes[s] = std::uint16_t(at - stripColours_.begin());
    }
    return indexes;
}

void TPathDrawing::takeLevels()
{
    if (!levelsJob_.valid() || levelsJob_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const std::unique_ptr<PathGeometry> levels = levelsJob_.get();
    coarseColours_ = colourIndexes(levels->coarse);
    fill(3, levels->coarse);
    coarseFirsts_ = std::move(levels->coarse.stripFirsts);
    coarseCounts_ = std::move(levels->coarse.stripCounts);
    levels_.runs = std::move(levels->runs);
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
    if (k == baked_[g] || !counts_[g])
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
    f->glBufferSubData(GL_ARRAY_BUFFER, GLintptr(counts_[g] * 3 * sizeof(float)), GLsizeiptr(lit_.size()),
                       lit_.data());
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    baked_[g] = k;
}

bool TPathDrawing::collectVisibleStrips(bool inMotion)
{
    double clip[16];
    vexl::CurrentClipMatrix(clip);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    visibleFirsts_.resize(stripColours_.size());
    visibleCounts_.resize(stripColours_.size());
    for (size_t b = 0; b < visibleFirsts_.size(); ++b) {
        visibleFirsts_[b].clear();
        visibleCounts_[b].clear();
    }
    drawnLineVertexes_ = 0;
    auto take = [&](const std::vector<int> &firsts, const std::vector<int> &counts,
                    const std::vector<std::uint16_t> &colours, size_t first, size_t count) {
        for (size_t s = first; s < first + count; ++s) {
            visibleFirsts_[colours[s]].push_back(firsts[s]);
            visibleCounts_[colours[s]].push_back(counts[s]);
            drawnLineVertexes_ += size_t(counts[s]);
        }
    };
    std::vector<bool> cellInView(cells_.size());
    size_t fullVertexes = 0;
    for (size_t c = 0; c < cells_.size(); ++c)
        if ((cellInView[c] = !vexl::TVexlStrips::outside(cells_[c], clip)))
            fullVertexes += cellVertexes_[c];
    // Each run in view draws its coarsest level that stays within half a pixel
    // of the full detail (coarser while the view moves, when the budget asks);
    // when a run is too near even for its first level, the grid's cells in view
    // draw in full detail.
    if (levelOfDetail && !levels_.runs.empty()) {
        const size_t budget = !inMotion ? 0 : fixedMotionBudget ? fixedMotionBudget : budget_.Vertexes();
        if (levels_.chooseLevels(clip, viewport[2], viewport[3], LodPixels, budget, fullVertexes, runLevels_)) {
            for (size_t r = 0; r < levels_.runs.size(); ++r)
                if (runLevels_[r] > 0) {
                    const auto &level = levels_.runs[r].levels[size_t(runLevels_[r])];
                    take(coarseFirsts_, coarseCounts_, coarseColours_, level.firstStrip, level.stripCount);
                }
            return true;
        }
    }
    for (size_t c = 0; c < cells_.size(); ++c)
        if (cellInView[c])
            take(stripFirsts_, stripCounts_, lineColours_, cells_[c].firstStrip, cells_[c].stripCount);
    return false;
}

void TPathDrawing::PassOpaque(bool Draft) { Draw(GL_FRONT_AND_BACK, Draft); }

void TPathDrawing::drawStrips(const std::array<float, 3> &factor)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    const vexl::TVexlScene *scene = Scene();
    const int buffer = collectVisibleStrips(scene && scene->InMotion()) ? 3 : 0;
    // Moving frames teach the budget what this renderer draws in the time.
    const bool timed = scene && scene->InMotion() && buffer == 3;
    const auto start = std::chrono::steady_clock::now();
    ctx->functions()->glBindBuffer(GL_ARRAY_BUFFER, buffers_[size_t(buffer)]);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_LINE_STIPPLE);
    // Flushed every quarter of the lines, so that a software renderer
    // rasterizes one part while it bins the next.
    const size_t flushEvery = std::max<size_t>(20000, drawnLineVertexes_ / 4);
    size_t sinceFlush = 0;
    for (size_t b = 0; b < visibleFirsts_.size(); ++b) {
        const std::vector<int> &firsts = visibleFirsts_[b], &counts = visibleCounts_[b];
        if (firsts.empty())
            continue;
        GLubyte c[4];
        for (int k = 0; k < 3; ++k)
            c[k] = GLubyte(std::lround(std::clamp(float(stripColours_[b][size_t(k)]) * factor[size_t(k)], 0.0f, 255.0f)));
        c[3] = stripColours_[b][3];
        glColor4ubv(c);
        vexl::DrawLineStrips(firsts.data(), counts.data(), firsts.size(), flushEvery, sinceFlush);
    }
    if (timed) {
        glFinish();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        budget_.Measured(drawnLineVertexes_, ms, MotionPathMs);
    }
}

void TPathDrawing::Draw(GLenum, bool)
{
    if (!counts_[0] && !counts_[1] && !counts_[2])
        return;
    upload();
    if (!context_)
        return;
    takeLevels();
    QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();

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

    if (counts_[0])
        drawStrips(factor);
    glEnableClientState(GL_COLOR_ARRAY);
    for (int g = 1; g < 3; ++g) {
        if (!counts_[g])
            continue;
        bakeColours(factor, size_t(g));
        f->glBindBuffer(GL_ARRAY_BUFFER, buffers_[size_t(g)]);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, reinterpret_cast<const void *>(counts_[size_t(g)] * 3 * sizeof(float)));
        if (g == 1) {
            glLineStipple(1, RapidStipple);
            glEnable(GL_LINE_STIPPLE);
            glDrawArrays(GL_LINES, 0, GLsizei(counts_[g]));
            glDisable(GL_LINE_STIPPLE);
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

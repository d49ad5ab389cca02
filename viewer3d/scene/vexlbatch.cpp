#include "viewer3d/scene/vexlbatch.h"

#include "viewer3d/scene/vexlobject.h"
#include "viewer3d/scene/vexlscene.h"

#include <QOpenGLContext>

namespace vexl {

namespace {
const void *currentGroup()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? static_cast<const void *>(ctx->shareGroup()) : nullptr;
}
} // namespace

void TVexlBatchBuilder::Start(const TVexlObject &shape, const TVexlBatchKey &key)
{
    group_ = &groups[key];
    const TVexlXForm *x = shape.XFormIfAny();
    matrix_ = x && x->NotIdentity() ? &x->FinalMatrix() : nullptr;
    const auto &c = shape.ColorFloats();
    for (int k = 0; k < 3; ++k)
        rgba_[k] = std::uint8_t(c[k] * 255.0f + 0.5f);
    // Smoothed shapes blend with a material of transparency 0.00001, which is
    // alpha 1 in eight bits; the opaque pass does not blend.
    rgba_[3] = 255;
}

void TVexlBatchBuilder::Vertex(const TGLArrayd3 &p)
{
    TGLArrayd3 q = p;
    if (matrix_)
        MatrixTransformPoint(*matrix_, q);
    group_->positions.insert(group_->positions.end(), {float(q[0]), float(q[1]), float(q[2])});
    group_->colours.insert(group_->colours.end(), rgba_, rgba_ + 4);
}

void TVexlBatchBuilder::Vertex(const TGLArrayd3 &p, const float *rgb)
{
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
    // Lists can be deleted only in their own context group; lists of a group
    // that is gone went with it.
    if (group_ && group_ == currentGroup())
        for (Lists &l : lists_) {
            if (l.lit)
                glDeleteLists(l.lit, 1);
            if (l.unlit)
                glDeleteLists(l.unlit, 1);
        }
    lists_.clear();
    group_ = nullptr;
}

const std::vector<TVexlObject *> &TVexlBatch::Prepare(TVexlObject &parent)
{
    if (!dirty && group_ == currentGroup())
        return others_;
    release();
    others_.clear();
    TVexlBatchBuilder builder;
    for (int k = 0; k < parent.ChildCount(); ++k) {
        TVexlObject *child = parent.GetChild(k);
        if (!child->BatchEligible() || !child->AppendToBatch(builder))
            others_.push_back(child);
    }
    group_ = currentGroup();
    for (auto &[key, g] : builder.groups) {
        Lists l;
        l.key = key;
        l.count = GLsizei(g.positions.size() / 3);
        if (l.count == 0)
            continue;
        l.lit = glGenLists(1);
        glNewList(l.lit, GL_COMPILE);
        glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, g.positions.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, g.colours.data());
        glDrawArrays(key.points ? GL_POINTS : GL_LINES, 0, l.count);
        glPopClientAttrib();
        glEndList();
        l.positions = std::move(g.positions);
        lists_.push_back(std::move(l));
    }
    dirty = false;
    return others_;
}

std::size_t TVexlBatch::VertexCount() const
{
    std::size_t n = 0;
    for (const Lists &l : lists_)
        n += std::size_t(l.count);
    return n;
}

void TVexlBatch::Draw(TVexlScene *scene, int pass)
{
    const bool shadows = scene && scene->Shadows();
    const bool opaquePass = pass == 4 || (pass == 5 && shadows);
    if (!opaquePass && pass != 11)
        return;
    for (Lists &l : lists_) {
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
            glColorMaterial(GL_FRONT_AND_BACK, l.key.ownAmbient ? GL_AMBIENT_AND_DIFFUSE : GL_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
        }
        if (l.key.points) {
            glPointSize(l.key.width);
            if (l.key.smooth)
                glEnable(GL_POINT_SMOOTH);
        } else {
            glLineWidth(l.key.width);
            if (l.key.stipple >= 0) {
                glLineStipple(1, GLushort(l.key.stipple));
                glEnable(GL_LINE_STIPPLE);
            }
            if (l.key.smooth)
                glEnable(GL_LINE_SMOOTH);
        }
        glNormal3b(127, 0, 0);
        if (lit) {
            glCallList(l.lit);
        } else {
            // Unlit shapes draw in the current colour, as each would alone.
            if (!l.unlit) {
                l.unlit = glGenLists(1);
                glNewList(l.unlit, GL_COMPILE);
                glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
                glEnableClientState(GL_VERTEX_ARRAY);
                glVertexPointer(3, GL_FLOAT, 0, l.positions.data());
                glDrawArrays(l.key.points ? GL_POINTS : GL_LINES, 0, l.count);
                glPopClientAttrib();
                glEndList();
            }
            glCallList(l.unlit);
        }
        glPopAttrib();
    }
}

} // namespace vexl

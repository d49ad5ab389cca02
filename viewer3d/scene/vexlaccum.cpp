/*
 * Keeps a weighted running sum of rendered images in a floating-point texture and draws it back,
 * scaled, into the frame. Load and Accumulate copy the viewport's pixels into an intermediate
 * texture, then draw that as a quad into the sums, replacing or adding; Return draws the sums into
 * the current draw framebuffer. All of them first go through prepare, which needs a current
 * context, creates the resources on demand and records the viewport and framebuffer bindings the
 * other steps rely on.
 */
#include "viewer3d/scene/vexlaccum.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <algorithm>

#ifndef GL_RGBA32F
#define GL_RGBA32F 0x8814
#endif
#ifndef GL_DRAW_FRAMEBUFFER_BINDING
#define GL_DRAW_FRAMEBUFFER_BINDING 0x8CA6
#define GL_READ_FRAMEBUFFER_BINDING 0x8CAA
#define GL_READ_FRAMEBUFFER 0x8CA8
#define GL_DRAW_FRAMEBUFFER 0x8CA9
#endif

namespace vexl {

namespace {
// Corners run from -1 to 1 and texture coordinates from 0 to 1, so corner -1 samples at 0 and
// corner 1 at 1.
const char *vertexSource = "attribute vec2 corner;\n"
                           "varying vec2 at;\n"
                           "void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }\n";
const char *fragmentSource = "uniform sampler2D sums;\n"
                             "uniform float scale;\n"
                             "varying vec2 at;\n"
                             "void main() { gl_FragColor = texture2D(sums, at) * scale; }\n";
} // namespace

TVexlAccumBuffer::TVexlAccumBuffer() = default;
TVexlAccumBuffer::~TVexlAccumBuffer() = default;

bool TVexlAccumBuffer::Available() { return prepare(); }

bool TVexlAccumBuffer::prepare()
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return false;
    if (group_ != ctx->shareGroup()) {
        // Objects of another group go with it; this group gets its own.
        sums_.reset();
        colour_.reset();
        scale_.reset();
        failed_ = false;
        group_ = ctx->shareGroup();
    }
    // A failure holds for the whole share group, so later calls return at once instead of trying
    // again each frame. It also keeps a program that did not link, which stays in scale_, from
    // being used.
    if (failed_)
        return false;
    glGetIntegerv(GL_VIEWPORT, viewport_);
    // An empty viewport still gets a 1 by 1 buffer, since a framebuffer needs a nonzero size.
    const QSize size(std::max(1, viewport_[2]), std::max(1, viewport_[3]));
    if (!scale_) {
        if (!QOpenGLShaderProgram::hasOpenGLShaderPrograms(ctx) ||
            (!ctx->hasExtension("GL_ARB_framebuffer_object") && ctx->format().majorVersion() < 3)) {
            failed_ = true;
            return false;
        }
        scale_ = std::make_unique<QOpenGLShaderProgram>();
        scale_->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexSource);
        scale_->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentSource);
        // The location takes effect only at link time, so it must be set before link(); drawQuad
        // feeds the corners through attribute 0.
        scale_->bindAttributeLocation("corner", 0);
        if (!scale_->link()) {
            failed_ = true;
            return false;
        }
    }
    // A change of viewport size discards the sums: a Return straight after it writes zeros until a
    // new Load or Accumulate.
    if (!sums_ || sums_->size() != size) {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding_);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding_);
        QOpenGLFramebufferObjectFormat sums;
        sums.setInternalTextureFormat(GL_RGBA32F); // signed and beyond 1, as the sums may be
        sums_ = std::make_unique<QOpenGLFramebufferObject>(size, sums);
        colour_ = std::make_unique<QOpenGLFramebufferObject>(size, GL_TEXTURE_2D);
        // A new buffer starts empty, as a fresh accumulation buffer does.
        sums_->bind();
        // glClear obeys the scissor box and the colour mask, so both are opened to clear every
        // pixel; the pop restores them and the clear colour.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
        QOpenGLExtraFunctions *f = ctx->extraFunctions();
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding_));
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding_));
        // Checked after the bindings are restored, so a failure leaves the frame's own
        // framebuffers bound.
        if (!sums_->isValid() || !colour_->isValid()) {
            sums_.reset();
            colour_.reset();
            failed_ = true;
            return false;
        }
    }
    // Read again on every call, because the frame may be drawing into a different framebuffer than
    // last time.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding_);
    return true;
}

void TVexlAccumBuffer::copyColour()
{
    QOpenGLExtraFunctions *f = QOpenGLContext::currentContext()->extraFunctions();
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding_));
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, colour_->handle());
    // Moves the viewport's corner to the texture's origin: a viewport at (100, 50) of 800 by 600
    // copies x 100..900, y 50..650 to 0..800, 0..600. The draw binding stays on colour_, so the
    // caller has to bind its own target next.
    f->glBlitFramebuffer(viewport_[0], viewport_[1], viewport_[0] + viewport_[2], viewport_[1] + viewport_[3], 0, 0,
                         viewport_[2], viewport_[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Fills the current viewport of the current draw framebuffer with the texture times scale.
// Blending and the colour mask are left as the caller set them, which is how adding, replacing and
// masked writing differ.
void TVexlAccumBuffer::drawQuad(unsigned texture, float scale)
{
    // Nothing of the frame's state may leak into the quad, nor the quad's into the frame.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    for (GLenum off : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_CULL_FACE, GL_FOG, GL_LIGHTING, GL_SCISSOR_TEST,
                       GL_POLYGON_STIPPLE, GL_DITHER})
        glDisable(off);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    QOpenGLExtraFunctions *f = QOpenGLContext::currentContext()->extraFunctions();
    f->glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Texture and viewport have the same size, so nearest sampling takes one texel per pixel
    // without mixing neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    scale_->bind();
    scale_->setUniformValue("sums", 0);
    scale_->setUniformValue("scale", scale);
    static const GLfloat corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With a buffer bound, the corners pointer would be taken as an offset into that buffer.
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    f->glEnableVertexAttribArray(0);
    f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    f->glDisableVertexAttribArray(0);
    scale_->release();
    glPopClientAttrib();
    glPopAttrib();
}

// With a pixel at 0.8, Load(0.5) stores 0.4; if it is 0.4 in the next image, Accumulate(0.5) makes
// the sum 0.6, and Return(1) writes 0.6.
void TVexlAccumBuffer::Load(float value) { intoSums(value, false); }
void TVexlAccumBuffer::Accumulate(float value) { intoSums(value, true); }

void TVexlAccumBuffer::intoSums(float value, bool add)
{
    if (!prepare())
        return;
    copyColour();
    QOpenGLExtraFunctions *f = QOpenGLContext::currentContext()->extraFunctions();
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sums_->handle());
    glPushAttrib(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
    // The sums texture starts at the origin even when the frame's viewport does not.
    glViewport(0, 0, viewport_[2], viewport_[3]);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (add) {
        f->glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE);
        glEnable(GL_BLEND); // drawQuad keeps the blending it finds
    } else {
        glDisable(GL_BLEND);
    }
    drawQuad(colour_->texture(), value);
    glPopAttrib();
    // Without this, the frame's next drawing would land in the sums.
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawBinding_));
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding_));
}

void TVexlAccumBuffer::Return(float value)
{
    if (!prepare())
        return;
    // Written as the colour buffer's own pixels: no tests, no blending, but the
    // colour write mask as it stands.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    // The sums are only read here, so Return can be repeated with other factors.
    drawQuad(sums_->texture(), value);
    glPopAttrib();
}

} // namespace vexl

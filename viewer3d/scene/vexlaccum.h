#pragma once
// An accumulation buffer for whatever framebuffer is bound, which Qt's contexts
// and framebuffer objects do not offer: the sums live in a float framebuffer
// object of the viewport's size, and each operation draws a scaled, textured
// quad over the viewport. The three operations of the fixed-function pipeline's
// accumulation buffer, on the pixels of the current viewport; every GL state
// they touch is given back as it was.
#include <GL/gl.h>
#include <memory>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace vexl {

class TVexlAccumBuffer
{
public:
    TVexlAccumBuffer();
    ~TVexlAccumBuffer();
    TVexlAccumBuffer(const TVexlAccumBuffer &) = delete;
    TVexlAccumBuffer &operator=(const TVexlAccumBuffer &) = delete;

    void Load(float value);       // sums := colour x value
    void Accumulate(float value); // sums += colour x value
    void Return(float value);     // colour := sums x value, each channel clamped to 0..1
    // False when the current context offers no float framebuffers or shaders
    // (the operations then do nothing).
    bool Available();

private:
    bool prepare();
    void copyColour();
    void intoSums(float value, bool add); // the colour buffer times value into the sums
    void drawQuad(unsigned texture, float scale);

    std::unique_ptr<QOpenGLFramebufferObject> sums_, colour_;
    std::unique_ptr<QOpenGLShaderProgram> scale_;
    const void *group_ = nullptr; // the context share group the objects live in
    bool failed_ = false;
    GLint viewport_[4] = {};
    GLint drawBinding_ = 0, readBinding_ = 0;
};

} // namespace vexl

/*
 * Creates an OpenGL 2.1 compatibility context on an offscreen surface and binds a framebuffer
 * object for a test to draw into, then lets the test read back pixels and projected points. SetUp
 * has to succeed first, because pixel and project query whatever context is current.
 */
#include "glfixture.h"

#include <GL/glu.h>

void GlFixture::SetUp()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    surface.setFormat(format);
    surface.create();
    context.setFormat(format);
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    fbo = std::make_unique<QOpenGLFramebufferObject>(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(fbo->bind());
    glViewport(0, 0, W, H);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_NORMALIZE);
}

void GlFixture::TearDown()
{
    // A GL error still pending from the test body fails the test here, while the context is
    // current and can report it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    fbo.reset();
    context.doneCurrent();
}

std::array<int, 3> GlFixture::pixel(int x, int y) const
{
    unsigned char p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

std::array<double, 3> GlFixture::project(double x, double y, double z) const
{
    GLdouble mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    std::array<double, 3> w{};
    gluProject(x, y, z, mv, pr, vp, &w[0], &w[1], &w[2]);
    return w;
}

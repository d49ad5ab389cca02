// Frame time of a large tool-path tree: the tree a 1,000,000-line program of
// bench/make_program.py gives (feed lines, arcs of 30 segments, dotted rapids,
// all with Smooth off, under one root), drawn orbiting into an offscreen
// framebuffer of the viewer's panel size with the viewer's light and options.
// Prints the batch build time, the mean and worst frame time for the viewer's
// own camera and with the whole part in view, still and moving (as during a
// mouse drag, when the batch keeps to a frame time), the whole part with every
// vertex, and one frame drawn object by object for comparison.
//
// usage: bench_scene_frame [LINES] [FRAMES]   (run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1)
#include "viewer3d/scene/vexlbatch.h"
#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/scene/vexllight.h"
#include "viewer3d/scene/vexlscene.h"
#include "viewer3d/scene/vexlshapes.h"

#include <GL/gl.h>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace vexl;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The moves of make_program.py's program, as the reader turns them into objects
// (inch program: 25.4 mm per unit).
long buildTree(TVexlObject *root, long count)
{
    const double inch = 25.4;
    const TColor tools[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    long objects = 0;
    int tool = 1;
    double x = 0, y = 0, z = -1;
    double cx = 0, cy = 0, cz = 0; // current point
    root->BeginUpdate();
    for (long n = 3; n < count - 2; ++n) {
        const long i = n % 500;
        const std::string ident = "Line " + std::to_string(n + 1);
        const TColor colour = tools[tool % 4];
        if (i == 0) {
            tool = tool % 20 + 1;
        } else if (i == 1) {
            MakeLine(root, {cx, cy, cz}, {x * inch, y * inch, cz}, 0x808080, ident, TPenStyle::psDot)->SetSmooth(false);
            cx = x * inch;
            cy = y * inch;
            ++objects;
        } else if (i == 2) {
            MakeLine(root, {cx, cy, cz}, {cx, cy, 0.1 * inch}, 0x808080, ident, TPenStyle::psDot)->SetSmooth(false);
            cz = 0.1 * inch;
            ++objects;
        } else if (i % 7 == 3) {
            // G2 to x + 0.5 about (x + 0.25, y): a clockwise half circle from 180 to 0 degrees
            TVexlArc *a = MakeArc(root, TVexlArcPlane::XY, {(x + 0.25) * inch, y * inch, cz}, 0.25 * inch, 0, 180,
                                  colour, ident);
            a->SetSmooth(false);
            if (std::getenv("BENCH_ARCSEG"))
                a->SetSegments(std::atoi(std::getenv("BENCH_ARCSEG")));
            if (std::getenv("BENCH_NOARC"))
                delete a;
            x += 0.5;
            cx = x * inch;
            ++objects;
        } else if (i % 11 == 4) {
            // a comment line
        } else {
            x = std::fmod(x + 0.1237, 20.0);
            y = std::fmod(y + 0.0719, 12.0);
            z = -((n % 13) * 0.01 + 0.05);
            MakeLine(root, {cx, cy, cz}, {x * inch, y * inch, z * inch}, colour, ident)->SetSmooth(false);
            cx = x * inch;
            cy = y * inch;
            cz = z * inch;
            ++objects;
        }
    }
    root->EndUpdate();
    return objects;
}

} // namespace

int main(int argc, char **argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 30;
    QGuiApplication app(argc, argv);

    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    QOpenGLContext context;
    context.setFormat(format);
    if (!context.create() || !context.makeCurrent(&surface)) {
        std::fprintf(stderr, "no OpenGL context (run under xvfb-run)\n");
        return 1;
    }
    const int W = 562, H = 460; // the viewer's panel below its tool bar
    QOpenGLFramebufferObject fbo(W, H, QOpenGLFramebufferObject::CombinedDepthStencil);
    fbo.bind();
    glViewport(0, 0, W, H);
    std::printf("renderer: %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));

    // The viewer's scene: light, camera, root; depth test, two-sided lighting.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    if (!std::getenv("BENCH_NOLIGHT"))
        glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_NORMALIZE);
    auto *scene = new TVexlScene;
    scene->SetReflections(true);
    scene->SetAccumShadows(true);
    scene->SetSceneAmbientColor(0);
    auto *light = new TVexlLight;
    light->SetParentComponent(scene);
    light->Position().SetPoint(100, 70, 100);
    auto *cam = new TVexlCamera;
    cam->SetParentComponent(scene);
    auto *root = new TVexlObject;
    root->SetParentComponent(scene);

    auto t0 = Clock::now();
    {
        auto e0 = Clock::now();
        for (int f = 0; f < 10; ++f) {
            scene->Render(cam, W, H, false);
            glFinish();
        }
        std::printf("empty scene frame: %.1f ms\n", ms(Clock::now() - e0) / 10);
    }
    const long objects = buildTree(root, lines);
    auto t1 = Clock::now();
    std::printf("tree: %ld objects from %ld program lines in %.0f ms\n", objects, lines, ms(t1 - t0));

    auto orbit = [&](const char *what, bool moving = false) {
        scene->SetInMotion(moving); // as a panel sets it during a mouse drag
        auto b0 = Clock::now();
        scene->Render(cam, W, H, false);
        glFinish();
        std::printf("%s: first frame %.0f ms", what, ms(Clock::now() - b0));
        double total = 0, worst = 0;
        for (int f = 0; f < frames; ++f) {
            cam->Orbit(360.0 / frames, 0);
            auto f0 = Clock::now();
            scene->Render(cam, W, H, false);
            glFinish();
            double t = ms(Clock::now() - f0);
            total += t;
            worst = std::max(worst, t);
        }
        std::printf(", orbiting frames mean %.1f ms, worst %.1f ms over %d frames (limit 40 ms), %zu vertexes in view\n",
                    total / frames, worst, frames, root->Batch() ? root->Batch()->DrawnVertexCount() : 0);
        scene->SetInMotion(false);
    };

    // The viewer's own camera: orthographic, (25, 25, 25) turned 180 degrees about Z.
    cam->SetOrthographic(true);
    cam->Position().SetPoint(25, 25, 25);
    cam->XForm().Rotate().SetZ(180);
    auto b0 = Clock::now();
    scene->Render(cam, W, H, false);
    glFinish();
    std::printf("batch built (vertex buffers) in %.0f ms (%zu vertexes)\n", ms(Clock::now() - b0),
                root->Batch() ? root->Batch()->VertexCount() : 0);
    orbit("viewer camera");
    orbit("viewer camera, moving (a mouse drag)", true);

    // Zoomed out so that the whole part (about 508 x 305 mm) is in view.
    cam->Reset();
    cam->XForm().Rotate().SetZ(0);
    cam->Target().SetPoint(254, 152, 0);
    cam->Position().SetPoint(254 - 400, 152 - 400, 400);
    cam->SetNearClipPlane(1);
    cam->SetFarClipPlane(3000);
    cam->SetFOVY(2 * std::atan(330.0 / 693.0) * 180 / M_PI);
    orbit("whole part in view");
    // The budget of moving frames is learnt in the first few frames of the first
    // drag and kept for the next.
    orbit("whole part in view, moving (the first drag)", true);
    orbit("whole part in view, moving (the next drag)", true);
    TVexlBatch::SetLevelOfDetail(false);
    orbit("whole part in view, every vertex (no coarser levels)");
    TVexlBatch::SetLevelOfDetail(true);

    // Object by object, as a small parent draws: the comparison.
    TVexlObject::SetBatchThreshold(1 << 30);
    cam->Reset();
    auto o0 = Clock::now();
    scene->Render(cam, W, H, false);
    glFinish();
    std::printf("whole part, one frame object by object: %.0f ms\n", ms(Clock::now() - o0));

    auto d0 = Clock::now();
    delete scene;
    std::printf("freeing the tree: %.0f ms; live objects left %ld\n", ms(Clock::now() - d0), TVexlObject::LiveObjects());
    fbo.release();
    context.doneCurrent();
    return 0;
}

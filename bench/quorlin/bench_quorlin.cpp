// Start-up and orbit speed of the 3D viewer's window with a large program.
// usage: bench_quorlin PROGRAM [ORBIT_FRAMES [shapes]]
// Run under an X server with OpenGL, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb bench_quorlin program.nc
// Prints the time from the start of the process to the first frame that shows
// the path, the frames per second of an orbit drag over the panel (the view at
// start, and with the whole path in view), and the time of a still frame with
// the whole path in view.
#include "platform/app/guardedapplication.h"
#include "viewer3d/frmbp.h"
#include "viewer3d/scene/vexlcamera.h"
#include "viewer3d/vexlpanel.h"

#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QTest>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const auto processStart = std::chrono::steady_clock::now();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_quorlin PROGRAM [ORBIT_FRAMES]\n");
        return 2;
    }
    const int orbitFrames = argc > 2 ? std::atoi(argv[2]) : 100;
    QSurfaceFormat::setDefaultFormat(vexl::TVexlPanel::PanelFormat());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    pelvane::GuardedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    const bool shapes = argc > 3 && std::string(argv[3]) == "shapes";
    pelvane::viewer3d::TFrmBP::SetDrawWithSceneShapes(shapes);
    pelvane::viewer3d::TFrmBP window(QStringList{QString::fromLocal8Bit(argv[1])});
    window.resize(800, 600);
    double firstFrame = -1;
    window.VexlPanel1->AfterDraw = [&](vexl::TVexlPanel *) {
        if (firstFrame < 0 && !window.Records().empty())
            firstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
    };
    window.show();
    QElapsedTimer wait;
    wait.start();
    while (firstFrame < 0 && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Every frame of the drag is finished before it counts.
    window.VexlPanel1->AfterDraw = [](vexl::TVexlPanel *) { glFinish(); };
    std::printf("drawn %s\n", shapes ? "as one scene shape per move" : "from the path's vertex buffers");
    if (const pelvane::viewer3d::TPathDrawing *path = window.Path()) {
        std::printf("records: %zu, line vertexes %zu, rapid vertexes %zu, points %zu\n", window.Records().size(),
                    path->LineVertexCount(), path->RapidVertexCount(), path->PointVertexCount());
    } else {
        std::printf("records: %zu, scene objects below the root %d\n", window.Records().size(),
                    window.Root()->ChildCount());
    }
    std::printf("start-up to first frame with the path: %.3f s\n", firstFrame);
    if (pelvane::viewer3d::TPathDrawing *path = window.Path()) {
        // The coarse levels follow from a thread; the orbits below draw with them.
        path->WaitForLevels();
        const double ready =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count() - firstFrame;
        std::printf("coarse levels ready %.3f s after the first frame\n", ready);
    }
    if (window.Path()) {
        // The simplified levels of the path: their size and how long they take.
        QElapsedTimer build;
        build.start();
        pelvane::viewer3d::PathGeometry g;
        g.build(window.Records());
        const double buildSeconds = build.elapsed() / 1000.0;
        std::printf("vertex arrays with every level built in %.3f s; line vertexes per level:", buildSeconds);
        for (int l = 0; l < pelvane::viewer3d::PathGeometry::LodLevels; ++l) {
            size_t n = 0;
            double error = 0;
            for (const auto &cell : l ? g.runs : g.cells) {
                const auto &range = cell.levels[size_t(l)];
                const auto &strips = l ? g.coarse.stripCounts : g.lines.stripCounts;
                for (size_t s = range.firstStrip; s < range.firstStrip + range.stripCount; ++s)
                    n += size_t(strips[s]);
                error = range.error;
            }
            std::printf(" %zu (error %.3g)", n, error);
        }
        std::printf("\n");
    }

    // An orbit drag with the left button: each move redraws the panel at once.
    vexl::TVexlPanel *panel = window.VexlPanel1;
    auto orbit = [&](const char *what) {
        const QPoint centre = panel->rect().center();
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, centre);
        const long before = panel->FrameCount();
        QElapsedTimer t;
        t.start();
        for (int k = 1; k <= orbitFrames; ++k) {
            const QPointF at(centre + QPoint(k % 200, k % 50));
            QMouseEvent move(QEvent::MouseMove, at, panel->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &move);
        }
        const double seconds = t.elapsed() / 1000.0;
        const long frames = panel->FrameCount() - before;
        const size_t drawn = window.Path() ? window.Path()->DrawnLineVertexes() : 0;
        QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, centre);
        std::printf("orbit, %s: %ld frames in %.3f s, %.1f frames a second (panel %d x %d, %zu line vertexes a "
                    "frame, lit by GL %d)\n",
                    what, frames, seconds, frames / seconds, panel->PixelWidth(), panel->PixelHeight(), drawn,
                    window.Path() ? int(window.Path()->LitByGL()) : 1);
    };
    orbit("view at start");
    // The whole path in view: the opening widened until the camera sees it all.
    window.Camera()->Reset();
    window.Camera()->ChangeFOV(135);
    orbit("whole path in view");
    orbit("whole path in view, the next drag");
    // The still view after the drag draws within half a pixel again.
    {
        const int stills = 5;
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < stills; ++k)
            panel->Paint();
        std::printf("still frame, whole path in view: %.1f ms (%zu line vertexes)\n", double(t.elapsed()) / stills,
                    window.Path() ? window.Path()->DrawnLineVertexes() : 0);
    }
    if (const char *picture = std::getenv("BENCH_PICTURE"))
        panel->grabFramebuffer().save(QString::fromLocal8Bit(picture));
    return 0;
}

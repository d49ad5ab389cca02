// Times the 2D viewer on a large program: plot to a drawn, zoomed-to-extents
// view, redraws after zoom and pan, and the DXF export.
// usage: bench_viewer2d PROGRAM [DXF-OUT]
#include "platform/app/guardedapplication.h"
#include "platform/cad/dxfio.h"
#include "viewer2d/mainwindow.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace pelvane;

int main(int argc, char **argv)
{
    // Set before the application object exists, because Qt picks its platform plugin while that
    // object is built; the run then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_viewer2d PROGRAM [DXF-OUT]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString dxf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : program + ".bench.dxf";
    viewer2d::SkelmarWindow w({});
    w.resize(1280, 960);
    w.show();
    // Delivers the pending show and resize events now, so that their work is not counted in the
    // plot time.
    QCoreApplication::processEvents();
    cad::DrawingView *view = w.kit().view();

    QElapsedTimer t;
    t.start();
    w.plotit(program);
    // repaint paints before it returns, where update would only queue a paint event, so the
    // measured time includes the drawing.
    view->repaint(); // drawn and zoomed to the extents
    const double plotMs = t.nsecsElapsed() / 1e6;
    std::printf("entities            %d\n", w.document().count());
    std::printf("plot to drawn view  %8.1f ms\n", plotMs);

    // Calls change with the run number, 0 to 9, and times it together with the repaint; the
    // callers use odd and even numbers to reverse the movement.
    auto timeRedraw = [&](const char *what, auto change) {
        double worst = 0, sum = 0;
        const int runs = 10;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer r;
            r.start();
            change(i);
            view->repaint();
            const double ms = r.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            sum += ms;
        }
        std::printf("%-19s %8.1f ms mean, %6.1f ms worst\n", what, sum / runs, worst);
    };
    timeRedraw("zoom in/out", [&](int i) { i % 2 ? view->zoomOut() : view->zoomIn(); });
    // The sideways moves cancel out over the ten runs, but the 25 is added each time, 250 in all.
    timeRedraw("pan at extents", [&](int i) { view->panBy(i % 2 ? -40 : 40, 25); });
    view->zoomBy(8);
    timeRedraw("pan zoomed in x8", [&](int i) { view->panBy(i % 2 ? -40 : 40, 25); });
    view->zoomExtents();
    view->zoomBy(0.1);
    timeRedraw("pan zoomed out", [&](int i) { view->panBy(i % 2 ? -4 : 4, 2); });

    view->zoomExtents();
    {
        QElapsedTimer r;
        r.start();
        for (int i = 0; i < 5; ++i) (void)view->renderImage(view->size());
        // Five frames are timed, so dividing by 5e6 gives milliseconds per frame: 60,000,000 ns in
        // all prints 12.0.
        std::printf("frame at extents     %8.1f ms (drawing alone)\n", r.nsecsElapsed() / 5e6);
    }
    t.restart();
    cad::saveDxf(dxf, w.document());
    std::printf("DXF export          %8.1f ms (%lld bytes)\n", t.nsecsElapsed() / 1e6, QFileInfo(dxf).size());
    return 0;
}

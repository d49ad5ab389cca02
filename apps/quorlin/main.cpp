// Quorlin: the 3D backplot viewer.
#include "platform/app/guardedapplication.h"
#include "viewer3d/frmbp.h"
#include "viewer3d/scene/vexlobject.h"
#include "viewer3d/vexlpanel.h"

#include <QSurfaceFormat>
#include <clocale>

int main(int argc, char **argv)
{
    // Before the application: every GL context of the program is a compatibility
    // one and shares its objects with the others.
    QSurfaceFormat::setDefaultFormat(vexl::TVexlPanel::PanelFormat());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    pelvane::GuardedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // numbers in files are always read and written with "."
    pelvane::GuardedApplication::setTitle(QStringLiteral("3D Backplotter"));
    int result = 0;
    {
        pelvane::viewer3d::TFrmBP window(QCoreApplication::arguments().mid(1));
        window.show();
        window.activateWindow();
        result = app.exec();
    }
    vexl::ReportLeakedObjects();
    return result;
}

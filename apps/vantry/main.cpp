// Vantry, the G-code editor ("Pelvane Mill").
#include "platform/app/guardedapplication.h"
#include "apps/vantry/vantryprogram.h"
#include "shell/frmvantry.h"
#include "shell/globmod.h"

int main(int argc, char **argv)
{
    pelvane::GuardedApplication app(argc, argv);
    // No application display name: Qt would append it to every window title.
    QCoreApplication::setOrganizationName(Globmod::kAppTitle);
    QCoreApplication::setApplicationName("Vantry");
    pelvane::GuardedApplication::setTitle(Globmod::kAppTitle);

    VantryProgram program;
    TFrmVantry &main = program.window();
    main.setCommandLine(app.arguments().mid(1));
    main.show();
    main.activateWindow();
    return app.exec();
}

// Skelmar: the 2D backplot viewer.
#include "platform/app/guardedapplication.h"
#include "viewer2d/mainwindow.h"

#include <clocale>

int main(int argc, char **argv)
{
    pelvane::GuardedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // numbers in files are always read and written with "."
    pelvane::viewer2d::SkelmarWindow window(QCoreApplication::arguments().mid(1));
    window.show();
    window.activateWindow();
    return app.exec();
}

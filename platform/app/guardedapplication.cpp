/*
 * Turns exceptions that leave an event handler into an error report, so that the event loop goes
 * on. notify and runGuarded catch in the same way and both end in reportError, which calls the set
 * reporter or, without one, shows a message box.
 */
#include "platform/app/guardedapplication.h"

#include <QMessageBox>
#include <exception>

namespace pelvane {

namespace {
GuardedApplication::ErrorReporter &reporter()
{
    // Built at first use, so a reporter can be set before the application object exists; the title
    // works the same way.
    static GuardedApplication::ErrorReporter r;
    return r;
}
QString &appTitle()
{
    static QString t;
    return t;
}
} // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportError(QStringLiteral("Unknown error"));
    }
    // After an exception the event is reported to Qt as not handled.
    return false;
}

void GuardedApplication::reportError(const QString &text)
{
    if (reporter()) {
        reporter()(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), title(), text);
}

void GuardedApplication::setErrorReporter(ErrorReporter r) { reporter() = std::move(r); }
void GuardedApplication::setTitle(const QString &t) { appTitle() = t; }
QString GuardedApplication::title() { return appTitle(); }

bool runGuarded(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        GuardedApplication::reportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        GuardedApplication::reportError(QStringLiteral("Unknown error"));
    }
    // false tells the caller that fn did not run to its end.
    return false;
}

} // namespace pelvane

#pragma once
#include <QApplication>
#include <functional>

namespace pelvane {

// The application object of every program. An exception that leaves an event
// handler ends that handler only: its text is shown in the default error box and
// the program goes on.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Shows an error the way the default error box does (a critical message box
    // titled with the application title). Tests replace the reporter.
    static void reportError(const QString &text);
    using ErrorReporter = std::function<void(const QString &)>;
    static void setErrorReporter(ErrorReporter reporter);

    // The title the error box carries (the application title of the program).
    static void setTitle(const QString &title);
    static QString title();
};

// Runs fn and shows any exception it throws in the default error box; for code
// paths that do not pass through an event (start-up, direct calls in tests).
bool runGuarded(const std::function<void()> &fn);

} // namespace pelvane

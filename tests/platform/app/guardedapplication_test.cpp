/*
 * Checks that an exception from a handler is reported to the user while the program goes on, and
 * that the program folder follows an environment variable. Reporter, title and variable belong to
 * the whole process, so a test that leaves a reporter or the variable set would affect later ones.
 */
#include "platform/app/guardedapplication.h"
#include "platform/app/programfolder.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(DefaultErrorBox, ExceptionInAHandlerEndsOnlyThatHandler)
{
    QStringList shown;
    pelvane::GuardedApplication::setErrorReporter([&](const QString &t) { shown << t; });
    QAction action;
    int after = 0;
    QObject::connect(&action, &QAction::triggered, [&] { throw std::runtime_error("Unable to convert 'X1.2.3'"); });
    // The timers put the steps in order: throw at 0 ms, count at 10 ms, leave the loop at 30 ms.
    // The count proves that the event loop outlived the exception.
    QTimer::singleShot(0, [&] { action.trigger(); });
    QTimer::singleShot(10, [&] { ++after; });
    QTimer::singleShot(30, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // An empty reporter brings back the message box, which the next test needs.
    pelvane::GuardedApplication::setErrorReporter({});
    EXPECT_EQ(shown, QStringList{"Unable to convert 'X1.2.3'"});
    EXPECT_EQ(after, 1); // the program went on
}

TEST(DefaultErrorBox, ShowsAMessageBoxWithTheText)
{
    pelvane::GuardedApplication::setTitle("Pelvane Mill");
    QString text, title;
    testsupport::whenModal([&](QWidget *m) {
        text = testsupport::messageText(m);
        title = m->windowTitle();
        testsupport::clickButton(m, "OK");
    });
    pelvane::runGuarded([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(text, QString("boom"));
    EXPECT_EQ(title, QString("Pelvane Mill"));
}

TEST(ProgramFolder, OverriddenForTestsAndFilledWithShippedDefaults)
{
    const QString dir = testsupport::tempFolder();
    qputenv("PELVANE_DATA_DIR", dir.toLocal8Bit());
    EXPECT_EQ(pelvane::programFolder(), dir + "/");
    // Nothing is shipped under this name, so there is no path to return.
    EXPECT_TRUE(pelvane::ensureDefaultFile("no-such-default.P").isEmpty());
    QFile own(dir + "/mine.P");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("KEEP");
    own.close();
    EXPECT_EQ(pelvane::ensureDefaultFile("mine.P"), dir + "/mine.P"); // an existing file is never replaced
    qunsetenv("PELVANE_DATA_DIR");
}

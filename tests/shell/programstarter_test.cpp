// Starting the viewers and the small editor that lie beside Vantry.
#include "shell/frmvantry.h"
#include "shell/globmod.h"
#include "tests/support/modal.h"

#include <Qsci/qsciscintilla.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Points the program folder at a new, empty temporary folder through an environment variable, so a
// test decides which viewers are present by the scripts it writes with program(). The variable has
// to be set before the test creates a window or calls ChkPlugins.
class Siblings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bin = testsupport::tempFolder();
        qputenv("PELVANE_BIN_DIR", bin.toLocal8Bit());
        qputenv("PELVANE_DATA_DIR", testsupport::tempFolder().toLocal8Bit());
        Globmod::FirstActivate = false;
    }
    void TearDown() override { qunsetenv("PELVANE_BIN_DIR"); }

    // A stand-in program: a script that records its arguments, then waits a little.
    void program(const char *name, double seconds = 0)
    {
        QFile f(bin + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The shell creates the .args file before it sleeps, so the arguments can be read while
        // the program still runs. With seconds at 0.6 the last line reads "sleep 0.6".
        f.write(QString("#!/bin/sh\necho \"$@\" > '%1/%2.args'\nsleep %3\n").arg(bin, name).arg(seconds).toUtf8());
        f.close();
        // A newly written file has no execute permission, and without it the script could not be
        // started.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // An empty result means either that no .args file exists yet or that the script ran without
    // arguments: echo then writes just a line end, which trimmed() removes.
    QString argsOf(const char *name)
    {
        QFile f(bin + "/" + name + ".args");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    QString bin;
};

} // namespace

TEST_F(Siblings, EntriesShowOnlyForProgramsThatArePresent)
{
    {
        TFrmVantry w;
        w.ChkPlugins();
        EXPECT_FALSE(w.menuItem("MnuPlugins")->isVisible());
        EXPECT_FALSE(w.menuItem("MnuBrisklet")->isVisible());
    }
    // One present viewer is enough to show MnuPlugins, while the entries of the absent ones stay
    // hidden inside it.
    program("quorlin");
    TFrmVantry w;
    w.ChkPlugins();
    EXPECT_TRUE(w.menuItem("MnuPlugins")->isVisible());
    EXPECT_TRUE(w.menuItem("Mnu3DBackplot")->isVisible());
    EXPECT_FALSE(w.menuItem("Mnu2DBackplot")->isVisible());
    EXPECT_FALSE(w.menuItem("MnuVentwise")->isVisible());
    EXPECT_FALSE(w.menuItem("MnuBrisklet")->isVisible());
}

TEST_F(Siblings, BackplotWaitsForTheViewerAndKeepsPainting)
{
    program("skelmar", 0.6);
    TFrmVantry w;
    w.show();
    w.ChkPlugins();
    int paints = 0;
    struct Counter : QObject
    {
        int *n;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            // False passes the event on, so the viewport still paints while it is counted.
            return false;
        }
    } counter;
    counter.n = &paints;
    QWidget *viewport = w.CMemo()->view()->viewport();
    viewport->installEventFilter(&counter);
    // Asks for a repaint 200 ms into the script's 600 ms sleep. It can be counted below only if
    // trigger() handles events while it waits.
    QTimer::singleShot(200, viewport, [viewport] { viewport->update(); });
    QElapsedTimer clock;
    clock.start();
    w.menuItem("Mnu2DBackplot")->trigger();
    // The bound lies 100 ms under the script's sleep to leave room for timing. A trigger() that
    // did not wait would return long before it.
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_GT(paints, 0);
    EXPECT_EQ(argsOf("skelmar"), QString()); // no file or other argument is passed
}

TEST_F(Siblings, BriskletOpensBesideTheNarrowedWindow)
{
    program("brisklet");
    struct Case
    {
        // In the first case the two new widths add up to the old one, 437 + 337 = 774. In the
        // second they exceed it, 400 + 300 = 700 against 500.
        int width, newWidth, passedWidth;
    } cases[] = {{774, 437, 337}, {500, 400, 300}};
    for (const auto &c : cases) {
        TFrmVantry w;
        w.show();
        w.setGeometry(40, 30, c.width, 600);
        w.PTSplitter1()->setSizes({100, c.width - 100});
        QApplication::processEvents();
        // Without this the second round would find the first round's arguments, and the wait below
        // would end at once.
        QFile::remove(bin + "/brisklet.args");
        w.MnuBriskletClick();
        EXPECT_EQ(w.width(), c.newWidth);
        // The click does not wait for the editor's output, so poll for at most about 2 s (200
        // times 10 ms).
        for (int i = 0; i < 200 && argsOf("brisklet").isEmpty(); ++i)
            QTest::qWait(10);
        EXPECT_EQ(argsOf("brisklet"), QString("TOP %1 LEFT %2 HEIGHT %3 WIDTH %4")
                                          .arg(w.y()).arg(w.x() + c.newWidth).arg(w.height()).arg(c.passedWidth));
    }
}

TEST_F(Siblings, MissingHelpNamesTheHlpPath)
{
    TFrmVantry w;
    QString text, caption;
    // Set up before the click, because the message box holds MnuContentsClick until it is
    // answered. The data folder is new, so it has no help file.
    testsupport::whenModal([&](QWidget *m) {
        text = testsupport::messageText(m);
        caption = m->windowTitle();
        testsupport::clickButton(m, "OK");
    });
    w.MnuContentsClick();
    EXPECT_EQ(caption, QString("Help File Missing"));
    EXPECT_TRUE(text.startsWith("The File :\n" + qEnvironmentVariable("PELVANE_DATA_DIR") + "/pv_help.hlp\nwas not found"))
        << text.toStdString();
}

TEST(AboutBox, VantryNamesItselfInTheChosenLanguage)
{
    const std::pair<int, QString> cases[] = {{1, "Product Name : Pelvane Mill"},
                                             {2, "Produkt Name : Pelvane Mill"},
                                             {3, "Nome del Prodotto : Pelvane Mill"}};
    // One window serves the three languages, so the product name has to follow Globmod::Language
    // as it stands at the click.
    TFrmVantry w;
    for (const auto &[language, product] : cases) {
        Globmod::Language = language;
        QStringList shown;
        testsupport::whenModal([&](QWidget *m) {
            for (QLabel *l : m->findChildren<QLabel *>())
                shown << l->text();
            testsupport::clickButton(m, "OK");
        });
        w.MnuAboutClick();
        EXPECT_TRUE(shown.contains(product)) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains("Version :3.13"));
        EXPECT_TRUE(shown.contains("Online :"));
    }
    // The language is global to the process and would otherwise stay at 3 for later tests.
    Globmod::Language = 0;
}

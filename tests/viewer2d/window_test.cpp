// The viewer's main window through its menus: command line, File > Open,
// colours, legend, About box, exports and the stored placement.
#include "platform/about/aboutbox.h"
#include "viewer2d/colourlegend.h"
#include "viewer2d/mainwindow.h"

#include "platform/app/guardedapplication.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace pelvane;
using namespace pelvane::viewer2d;

namespace {

// The folder is shared by the calls, so writing a name again replaces the earlier file;
// ReactivationDoesNotPlotAgain relies on that. The file is closed when f goes out of scope, after
// which the window can read the whole text.
QString writeProgram(const QString &name, const QByteArray &text)
{
    static const QString folder = testsupport::tempFolder();
    const QString path = folder + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Settings go to a folder of the test's own.
struct SettingsInTemp {
    // Takes a new folder at each construction, so no placement stored by an earlier test is found.
    // It must exist before the window that reads its settings.
    SettingsInTemp() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, testsupport::tempFolder()); }
};

// A window shown and through its first activation.
struct Shown {
    // Declared before window, because members are built in this order and the settings path has to
    // be set before the window's constructor runs.
    SettingsInTemp settings;
    SkelmarWindow window;
    explicit Shown(const QStringList &args) : window(args)
    {
        window.show();
        window.activateWindow();
        // Gives the activation time to arrive. The tests read title and document right after this
        // constructor, so the plot of the command line file must be done by then.
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }
    QAction *action(const char *name) { return window.findChild<QAction *>(QString::fromLatin1(name)); }
    std::vector<int> types()
    {
        std::vector<int> t;
        for (const auto &e : window.document().entities()) t.push_back(e.type);
        return t;
    }
};

// Mill rules: a rapid point at X 1, and no line (Z is no mill word). Lathe
// rules: a point at Z 5, X 1 and a line along Z to Z 0.
const QByteArray Program = "G0 X1 Z5\nG1 Z0\n";

} // namespace

TEST(SkelmarCommandLine, JoinsArgumentsAndTakesALastSlashL)
{
    // The arguments are joined with one blank, since a path with blanks arrives in pieces. /L
    // counts only as a capital and in last place; elsewhere, or as /l, it stays part of the file
    // name. Blanks around the name are dropped.
    const struct {
        QStringList args;
        const char *file;
        bool lathe;
    } cases[] = {{{}, "", false},
                 {{"C:\\Jobs\\part", "one.t"}, "C:\\Jobs\\part one.t", false},
                 {{"/jobs/part.t", "/L"}, "/jobs/part.t", true},
                 {{"/jobs/part.t", "/l"}, "/jobs/part.t /l", false},
                 {{"/L", "part.t"}, "/L part.t", false},
                 {{" spaced ", "/L"}, "spaced", true}};
    for (const auto &c : cases) {
        const CommandLine r = readCommandLine(c.args);
        EXPECT_EQ(r.file.toStdString(), c.file) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.lathe, c.lathe) << c.args.join(' ').toStdString();
    }
}

TEST(SkelmarWindow, CommandLinePlotsWithMillOrLatheRules)
{
    // The blank in the name is needed: split() cuts the path there, and the window has to put it
    // together again.
    const QString path = writeProgram("part one.t", Program);
    const QStringList parts = path.split(' ');
    {
        Shown s(parts); // the name split in two arguments
        EXPECT_EQ(s.window.windowTitle(), "Skelmar v1.7-(Beta) [" + path + "]");
        ASSERT_EQ(s.window.document().count(), 1);
        EXPECT_EQ(s.window.document().entity(0).type, pelvane::cad::EntPoint);
        // g[0] is X under mill rules. The second program line adds no entity, because it holds
        // nothing but a Z word.
        EXPECT_EQ(s.window.document().entity(0).g[0], 1);
        EXPECT_FALSE(s.window.latheMode());
    }
    {
        Shown s(parts + QStringList{"/L"});
        EXPECT_TRUE(s.window.latheMode());
        EXPECT_EQ(s.window.windowTitle(), "Skelmar v1.7-(Beta) [" + path + "]");
        ASSERT_EQ(s.window.document().count(), 2);
        const auto &line = s.window.document().entity(1); // lathe: Z across, X up
        EXPECT_EQ(line.type, pelvane::cad::EntLine);
        // The line runs from 5,1 to 0,1: g[0] and g[2] are the Z values of its ends, g[1] is the X
        // value of its start.
        EXPECT_EQ(line.g[0], 5);
        EXPECT_EQ(line.g[1], 1);
        EXPECT_EQ(line.g[2], 0);
    }
    {
        // A missing file leaves the window as if none had been given: the title has no path in
        // brackets, and nothing is drawn.
        Shown s({path + ".missing"});
        EXPECT_EQ(s.window.windowTitle(), "Skelmar v1.7 (Beta)");
        EXPECT_EQ(s.window.document().count(), 0);
    }
    {
        Shown s({});
        EXPECT_EQ(s.window.document().count(), 0);
        EXPECT_TRUE(s.window.findChild<QToolBar *>() != nullptr);
    }
}

TEST(SkelmarWindow, ReactivationDoesNotPlotAgain)
{
    const QString path = writeProgram("again.t", "G1 X1\n");
    Shown s({path});
    ASSERT_EQ(s.window.document().count(), 1);
    // Plotting this text again would give three entities, so a count of 1 shows that the first
    // plot still stands.
    writeProgram("again.t", "G1 X1\nX2\nX3\n");
    // The event is also sent directly, so the test does not depend on whether the platform reports
    // a change for a window that is already active.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&s.window, &activation);
    s.window.activateWindow();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.window.document().count(), 1);
}

TEST(SkelmarWindow, OpenUsesTheStartModeAndStartsWhiteAgain)
{
    // Three tool changes make four lines: white with none and with one, red after the second,
    // green after the third.
    const QString tools = writeProgram("tools.t", "G1 X1\nM6\nG1 X2\nM6\nG1 X3\nM06\nG1 X4\n");
    Shown s({tools, "/L"});
    // Lathe rules read X as the vertical value.
    std::vector<uint32_t> colours;
    for (const auto &e : s.window.document().entities()) colours.push_back(e.colour);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFFFF, 0xFFFFFF, 0x0000FF, 0x008000}));
    EXPECT_EQ(s.window.document().entity(0).g[3], 1); // lathe: X up

    const QString other = writeProgram("other.t", Program);
    // Must be set up before the trigger, which does not return until the file dialog is closed.
    testsupport::whenModal([&](QWidget *m) { testsupport::acceptFileDialog(m, other); });
    s.action("MnuOpen")->trigger();
    EXPECT_EQ(s.window.windowTitle(), "Skelmar v1.7-(Beta) [" + other + "]");
    ASSERT_EQ(s.window.document().count(), 2);
    EXPECT_EQ(s.window.document().entity(1).g[0], 5); // lathe rules (Z across) also after File > Open
    // Without the reset the count of 3 from tools.t would go on, and this line would be green
    // (0x008000).
    EXPECT_EQ(s.window.document().entity(1).colour, 0xFFFFFFu);
    EXPECT_EQ(s.window.plotState().toolChangeCount, 0);
}

TEST(SkelmarWindow, PlotErrorGoesToTheErrorBox)
{
    QString reported;
    // Set before the window is built, since the plot and its error happen inside the constructor
    // of Shown. The lambda holds a reference to reported, so it is taken out again before that
    // string goes away.
    GuardedApplication::setErrorReporter([&](const QString &t) { reported = t; });
    const QString bad = writeProgram("bad.t", "G1 X1\nG1 Y-\n");
    Shown s({bad});
    GuardedApplication::setErrorReporter(nullptr);
    EXPECT_EQ(reported, "'-' is not a valid floating point value");
    // The title names no file, although one entity was drawn: the plot has to finish before the
    // path is shown.
    EXPECT_EQ(s.window.windowTitle(), "Skelmar v1.7 (Beta)");
    EXPECT_EQ(s.window.document().count(), 1); // what was drawn before the error stays
}

TEST(SkelmarWindow, MenusLegendAboutAndExports)
{
    Shown s({writeProgram("menu.t", "G1 X10 Y5\n")});
    EXPECT_FALSE(s.action("MnuBMP")->isVisible());
    EXPECT_FALSE(s.action("EntProp1")->isVisible());

    ColourLegend *legend = s.window.colourLegend();
    EXPECT_EQ(legend->windowTitle(), "Color Legend");
    const QLabel *green = legend->findChild<QLabel *>("Colour3");
    ASSERT_TRUE(green);
    EXPECT_EQ(green->text(), "Green");
    // The legend shows a brighter green, 0,255,0, than the 008000 that plotted entities get.
    EXPECT_EQ(green->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    // The menu entry opens the legend as a modal window, so the click on OK is what lets trigger()
    // return.
    testsupport::whenModal([](QWidget *m) { testsupport::clickButton(m, "OK"); });
    s.action("MnuColorLegend")->trigger();
    EXPECT_FALSE(legend->isVisible());

    AboutBox *about = s.window.aboutBox();
    QStringList texts;
    // The label texts are read before the click, while the box is open.
    testsupport::whenModal([&](QWidget *m) {
        for (QLabel *l : m->findChildren<QLabel *>()) texts << l->text();
        testsupport::clickButton(m, "OK");
    });
    s.action("MnuAbout")->trigger();
    EXPECT_TRUE(texts.contains("Product Name : Skelmar"));
    EXPECT_TRUE(texts.contains("Version :1.7 (BETA)"));
    EXPECT_TRUE(texts.contains("Online :"));
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->findChild<QPushButton *>("OKButton")->text(), "&OK");

    const QString folder = testsupport::tempFolder();
    testsupport::whenModal([&](QWidget *m) { testsupport::acceptFileDialog(m, folder + "/plot.dxf"); });
    s.action("MnuDXF")->trigger();
    // whenModal answers a single window, so the second export needs a call of its own, made after
    // the first dialog is done.
    testsupport::whenModal([&](QWidget *m) { testsupport::acceptFileDialog(m, folder + "/plot.plt"); });
    s.action("MnuPLT")->trigger();
    QFile dxf(folder + "/plot.dxf"), plt(folder + "/plot.plt");
    ASSERT_TRUE(dxf.open(QIODevice::ReadOnly));
    // AcDbLine is the subclass marker that DXF puts on a line entity, so the plotted line did
    // reach the file.
    EXPECT_TRUE(dxf.readAll().contains("AcDbLine"));
    ASSERT_TRUE(plt.open(QIODevice::ReadOnly));
    // IN is the HPGL command that initialises a plotter, and it has to come before the drawing
    // commands.
    EXPECT_TRUE(plt.readAll().startsWith("IN;"));
}

TEST(SkelmarWindow, PlacementAndOpenDialogAreKept)
{
    // One folder for both windows: the second has to find what the first stored, so Shown, which
    // takes a new folder, does not fit here.
    SettingsInTemp settings;
    {
        SkelmarWindow w({});
        EXPECT_EQ(w.geometry(), QRect(209, 156, 533, 388)); // first start: the design placement
        w.setGeometry(QRect(20, 30, 640, 480));
        w.show();
        // The first window is closed and destroyed before the settings are read and the second one
        // is built.
        w.close();
    }
    QSettings stored("Tarnwell Software", "Skelmar");
    EXPECT_EQ(stored.value("Frmbp/Width").toInt(), 640);
    // Stored in the form with bars, where descriptions and patterns take turns, not in the form
    // Qt's dialog uses.
    EXPECT_EQ(stored.value("Frmbp/ODlg/Filter").toString(),
              "G-code Files       (*.T*;*.NC*;*.PRO)|*.T*;*.NC*;*.PRO|All Files|*.*");
    SkelmarWindow again({});
    // Compares the size alone and leaves the position open.
    EXPECT_EQ(again.geometry().size(), QSize(640, 480));
}

TEST(SkelmarWindow, OpenDialogFilterMatchesEitherCase)
{
    // Four parts between bars make two filters. Letter patterns are given in both cases for file
    // systems that tell them apart, and *.* becomes *, which also matches names without a dot.
    const QStringList f = qtFilters("G-code Files       (*.T*;*.NC*;*.PRO)|*.T*;*.NC*;*.PRO|All Files|*.*");
    ASSERT_EQ(f.size(), 2);
    EXPECT_TRUE(f[0].endsWith("(*.T* *.t* *.NC* *.nc* *.PRO *.pro)")) << f[0].toStdString();
    EXPECT_EQ(f[1], "All Files (*)");
}

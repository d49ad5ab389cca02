// The 3D viewer's main window, driven through its real widgets under xvfb: the
// command-line file, Import and its caption, rapid moves on and off, the camera
// buttons, Reset, the placement kept in the settings, the DXF export read back
// by a real DXF reader, the About box, and failures shown in the error box.
#include "viewer3d/frmbp.h"

#include "platform/app/guardedapplication.h"
#include "tests/support/modal.h"
#include "tests/viewer3d/panelprojection.h"
#include "viewer3d/aboutbox.h"
#include "viewer3d/scene/vexlcamera.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace pelvane::viewer3d;
using vexl::TVexlMouseMode;

namespace {

// Binary mode keeps the \r\n line ends as given. The temporary stream closes at the end of its
// statement, so the file is complete before its path is returned.
QString writeProgram(const QString &name, const std::string &text)
{
    const QString path = testsupport::tempFolder() + "/" + name;
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << text;
    return path;
}

// A file that cannot be opened gives an empty string rather than a failure, so callers check for
// existence where that matters.
std::string readBytes(const QString &path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A feed move along X and a rapid move along Y, both in the camera's view.
const std::string Program = "G1 X6 Y0 Z0 F100\r\nG0 X6 Y6\r\nG1 X0 Y6\r\n";

// Opens the viewer window for a test and gathers what would have gone to the error box. GoogleTest
// builds a new fixture for each test, so errors starts out empty.
struct WindowTest : ::testing::Test
{
    std::unique_ptr<TFrmBP> window;
    QStringList errors;

    void SetUp() override
    {
        pelvane::GuardedApplication::setErrorReporter([this](const QString &text) { errors << text; });
    }
    void TearDown() override
    {
        // The window goes first, so that anything reported while it is destroyed still lands in
        // errors. The reporter is then withdrawn because its lambda holds a pointer to this
        // fixture, which is about to go.
        window.reset();
        pelvane::GuardedApplication::setErrorReporter({});
    }

    // A second call in one test builds the new window before the old one is destroyed. A failed
    // ASSERT here returns from this helper only; the test itself goes on.
    void open(const QStringList &arguments)
    {
        window = std::make_unique<TFrmBP>(arguments);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(60); // an animation tick paints the loaded path
    }

    QPointF project(const Point3 &p) { return projectOnPanel(window->VexlPanel1, p); }

    // The brightest channel near where a scene point shows.
    int brightnessAt(const Point3 &p)
    {
        // Painting first makes the picture reflect the present camera and records, not the last
        // animation tick.
        window->VexlPanel1->Paint();
        const QImage image = window->VexlPanel1->grabFramebuffer();
        const QPoint at = project(p).toPoint();
        // Searches the 5 by 5 pixels around the projected point, which allows for rounding and for
        // the thinness of a line. Taking the largest channel makes the result independent of the
        // line's colour. Pixels outside the image are skipped, so a point well out of view gives
        // 0.
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.rect().contains(at + QPoint(dx, dy))) {
                    const QRgb c = image.pixel(at + QPoint(dx, dy));
                    best = std::max({best, qRed(c), qGreen(c), qBlue(c)});
                }
        return best;
    }
    // Lit pixels along the rapid move (dotted, so only some of them).
    int rapidPixels()
    {
        window->VexlPanel1->Paint();
        const QImage image = window->VexlPanel1->grabFramebuffer();
        int lit = 0;
        // Samples 51 points of the rapid at X6, from Y0.5 to Y5.5. Staying half a unit off both
        // ends keeps out the feed moves that meet it at Y0 and Y6.
        for (int k = 5; k <= 55; ++k)
            lit += qGreen(image.pixel(project({6, k * 0.1, 0}).toPoint())) > 40;
        return lit;
    }

    // Sends the events straight to the panel, so its handlers have run by the time this returns
    // and the caller can project points at once.
    void drag(Qt::MouseButton b, QPointF from, QPointF to)
    {
        vexl::TVexlPanel *panel = window->VexlPanel1;
        auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at) {
            QMouseEvent e(type, at, panel->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(panel, &e);
        };
        // Follows Qt's convention for mouse events: a move names no changed button but lists the
        // held one, and a release no longer lists the button let go. The stop halfway gives the
        // panel two separate moves to add up.
        send(QEvent::MouseButtonPress, b, b, from);
        send(QEvent::MouseMove, Qt::NoButton, b, (from + to) / 2);
        send(QEvent::MouseMove, Qt::NoButton, b, to);
        send(QEvent::MouseButtonRelease, b, Qt::NoButton, to);
    }
};

} // namespace

TEST_F(WindowTest, TheCommandLineFileIsLoadedAndDrawnWithoutChangingTheCaption)
{
    const QString file = writeProgram("part one.nc", Program);
    // The shell hands a name with a blank over as two arguments.
    open(file.split(' '));
    // The pieces are joined again with a blank, which restores the full path.
    EXPECT_EQ(window->CurrentFile(), file);
    // One record for each of the three moves, the rapid included.
    ASSERT_EQ(window->Records().size(), 3u);
    EXPECT_EQ(window->windowTitle(), QString("Quorlin v1.3f"));
    EXPECT_GT(brightnessAt({3, 0, 0}), 150) << "the feed move is drawn";
    EXPECT_GT(rapidPixels(), 5) << "the rapid move is drawn";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, WithoutAnExistingFileNothingIsLoadedAndNothingIsShown)
{
    // Three cases: no argument, an existing file whose name is wrapped in quotes, and a missing
    // file. The quotes are taken as part of the name, so the second is not found either.
    for (const QStringList &args : {QStringList{}, QStringList{"\"" + writeProgram("quoted.nc", Program) + "\""},
                                    QStringList{testsupport::tempFolder() + "/missing.nc"}}) {
        open(args);
        // The joined arguments become the current file even though nothing could be loaded from
        // them.
        EXPECT_EQ(window->CurrentFile(), args.join(' '));
        EXPECT_TRUE(window->Records().empty());
        EXPECT_EQ(window->windowTitle(), QString("Quorlin v1.3f"));
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, RapidOffRemovesTheRapidMovesFromThePictureAndOnBringsThemBack)
{
    open({writeProgram("rapid.nc", Program)});
    ASSERT_GT(rapidPixels(), 5);
    QTest::mouseClick(window->RapidButton, Qt::LeftButton);
    EXPECT_EQ(window->RapidButton->text(), QString("Show Rapid Moves"));
    // Hiding takes the G0 move out of the records instead of just skipping it when drawing: 3
    // records become 2, and showing it again brings back 3.
    EXPECT_EQ(window->Records().size(), 2u);
    EXPECT_EQ(rapidPixels(), 0);
    EXPECT_GT(brightnessAt({3, 0, 0}), 150) << "the feed moves stay";
    QTest::mouseClick(window->RapidButton, Qt::LeftButton);
    EXPECT_EQ(window->RapidButton->text(), QString("Hide Rapid Moves"));
    EXPECT_EQ(window->Records().size(), 3u);
    EXPECT_GT(rapidPixels(), 5);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(WindowTest, RapidButtonWithNoFileTogglesAndReportsTheReadersMessage)
{
    open({});
    QTest::mouseClick(window->RapidButton, Qt::LeftButton);
    EXPECT_EQ(window->RapidButton->text(), QString("Show Rapid Moves"));
    // The switch has already flipped when reading fails, so the button text and the flag agree
    // with each other despite the error.
    EXPECT_FALSE(window->RS274DConverter1.ShowQuickMove);
    EXPECT_EQ(errors, QStringList{"TRS274DConverter.LoadFromFile: No file name defined."});
}

TEST_F(WindowTest, ImportLoadsTheChosenFileAndNamesItInTheCaption)
{
    open({});
    const QString file = writeProgram("IMPORTED.NC", Program);
    // Has to be set up before the click, because the click does not return until the file dialog
    // has been closed.
    testsupport::whenModal([&](QWidget *dlg) { testsupport::acceptFileDialog(dlg, file); });
    QTest::mouseClick(window->ButGcode, Qt::LeftButton);
    EXPECT_EQ(window->windowTitle(), QString("Quorlin v1.3f -[IMPORTED.NC]"));
    EXPECT_EQ(window->CurrentFile(), file);
    EXPECT_EQ(window->Records().size(), 3u);
    QTest::qWait(400); // the activation that follows the dialog leaves the caption alone
    EXPECT_EQ(window->windowTitle(), QString("Quorlin v1.3f -[IMPORTED.NC]"));

    // A file that fails to read: the message is shown, the earlier file stays current.
    const QString bad = writeProgram("bad.nc", "G1 X1-2\r\n");
    testsupport::whenModal([&](QWidget *dlg) { testsupport::acceptFileDialog(dlg, bad); });
    QTest::mouseClick(window->ButGcode, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    // The value after X is read as the single text 1-2, which is not a number.
    EXPECT_TRUE(errors[0].contains("is not a valid floating point value")) << errors[0].toStdString();
    EXPECT_EQ(window->CurrentFile(), file);
}

TEST_F(WindowTest, CameraButtonsSetTheLeftButtonsModeAndResetRestoresTheView)
{
    open({writeProgram("camera.nc", Program)});
    EXPECT_TRUE(window->OrbitSB->isChecked());
    EXPECT_EQ(window->VexlPanel1->PanelControl().MouseLeft, TVexlMouseMode::mmOrbit);
    EXPECT_EQ(window->VexlPanel1->PanelControl().MouseRight, TVexlMouseMode::mmTruck);
    EXPECT_EQ(window->VexlPanel1->PanelControl().MouseWheel, TVexlMouseMode::mmFOV);

    // OrbitSB comes last because it starts out down, and clicking a button that is down raises it.
    // The loop also leaves it down, which the next step needs.
    const struct {
        QToolButton *button;
        TVexlMouseMode mode;
    } buttons[] = {{window->TruckSB, TVexlMouseMode::mmTruck}, {window->PanSB, TVexlMouseMode::mmPan},
                   {window->RollSB, TVexlMouseMode::mmRoll},   {window->DollySB, TVexlMouseMode::mmDolly},
                   {window->FOVSB, TVexlMouseMode::mmFOV},     {window->OrbitSB, TVexlMouseMode::mmOrbit}};
    for (const auto &b : buttons) {
        QTest::mouseClick(b.button, Qt::LeftButton);
        EXPECT_EQ(window->VexlPanel1->PanelControl().MouseLeft, b.mode);
        // Compares every button with the one just clicked, so exactly one may be down after each
        // click.
        for (const auto &other : buttons)
            EXPECT_EQ(other.button->isChecked(), other.button == b.button);
    }
    // Clicking the down button raises it; the left button still orbits.
    QTest::mouseClick(window->OrbitSB, Qt::LeftButton);
    EXPECT_FALSE(window->OrbitSB->isChecked());
    EXPECT_EQ(window->VexlPanel1->PanelControl().MouseLeft, TVexlMouseMode::mmOrbit);

    // Truck with the left button: the drawing follows the mouse.
    QTest::mouseClick(window->TruckSB, Qt::LeftButton);
    const Point3 p{3, 0, 0};
    // Taken before the camera has moved; it serves as the reference for the drag and again after
    // Reset.
    const QPointF start = project(p);
    drag(Qt::LeftButton, start, start + QPointF(-40, 25));
    // A truck moves the point by as many pixels as the mouse: 40 to the left and 25 down, to
    // within half a pixel.
    EXPECT_NEAR(project(p).x(), start.x() - 40, 0.5);
    EXPECT_NEAR(project(p).y(), start.y() + 25, 0.5);
    // Orbit with the left button moves the picture too.
    QTest::mouseClick(window->OrbitSB, Qt::LeftButton);
    drag(Qt::LeftButton, QPointF(100, 100), QPointF(160, 130));
    EXPECT_GT(std::hypot(project(p).x() - start.x(), project(p).y() - start.y()), 5);

    QTest::mouseClick(window->ResetSB, Qt::LeftButton);
    // Reset has to give back the default navigation state itself, so the point returns to its
    // first place within a millionth of a pixel, far closer than the drag check asks.
    EXPECT_EQ(window->Camera()->NavigationState(), vexl::TVexlCamera::Navigation{});
    EXPECT_NEAR(project(p).x(), start.x(), 1e-6);
    EXPECT_NEAR(project(p).y(), start.y(), 1e-6);
    EXPECT_EQ(window->VexlPanel1->PanelControl().MouseLeft, TVexlMouseMode::mmOrbit) << "Reset keeps the mode";
    EXPECT_TRUE(window->OrbitSB->isChecked()) << "and the down button";
}

TEST_F(WindowTest, ThePlacementIsKeptInTheSettings)
{
    open({});
    window->setGeometry(120, 140, 610, 470);
    QTest::qWait(50);
    // Reads back the geometry the window really got, since a window manager may adjust the one
    // requested; the stored values are compared with this.
    const QRect placed = window->geometry();
    // Closing is what writes the placement, so the settings are read only after it.
    window->close();
    QSettings settings("Pelvane", "Quorlin");
    settings.beginGroup("FrmBP");
    EXPECT_EQ(settings.value("Left").toInt(), placed.x());
    EXPECT_EQ(settings.value("Top").toInt(), placed.y());
    EXPECT_EQ(settings.value("Width").toInt(), placed.width());
    EXPECT_EQ(settings.value("Height").toInt(), placed.height());
    open({});
    EXPECT_EQ(window->geometry().size(), placed.size());
    EXPECT_EQ(window->geometry().topLeft(), placed.topLeft());
}

TEST_F(WindowTest, ExportWritesTheLoadedPathAsADxfThatARealReaderAccepts)
{
    // One move of each kind: a feed line to X6, a counterclockwise quarter circle and a rapid back
    // to the origin. The arc starts at (6, 0) with I-6 J0, so its centre is (6 - 6, 0 + 0) = (0,
    // 0) and its radius 6.
    open({writeProgram("export.nc", "G1 X6 Y0 Z0\r\nG3 X0 Y6 I-6 J0\r\nG0 X0 Y0\r\n")});
    ASSERT_EQ(window->Records().size(), 3u);
    const QString folder = testsupport::tempFolder();
    // Given without an extension so that the export has to supply one.
    const QString out = folder + "/path";
    testsupport::whenModal([&](QWidget *dlg) { testsupport::acceptFileDialog(dlg, out); });
    QTest::mouseClick(window->ExportButton, Qt::LeftButton);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString dxf = out + ".dxf"; // the default extension is added
    ASSERT_TRUE(QFile::exists(dxf)) << QDir(folder).entryList().join(' ').toStdString();

    // The same bytes as the writer gives for the records the window holds.
    TDXFConverter writer;
    // Points into the window's own records, so the window has to stay open until the file is
    // saved.
    writer.Root = &window->Records();
    writer.FileName = QFile::encodeName(folder + "/direct.dxf").toStdString();
    writer.SaveToFile();
    EXPECT_EQ(readBytes(dxf), readBytes(folder + "/direct.dxf"));

    QProcess python;
    // Prefers the system's Python and falls back to the one on the search path; either needs the
    // ezdxf module. The script prints the number of audit errors, then the sorted layer names,
    // then one line for each entity.
    python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {"-c", R"(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print(len(auditor.errors))
print(' '.join(sorted(l.dxf.name for l in doc.layers if l.dxf.name.startswith('Line'))))
for e in doc.modelspace():
    if e.dxftype() == 'LINE':
        print('LINE %s %.3f %.3f %.3f %.3f' % (e.dxf.layer, e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
    elif e.dxftype() == 'ARC':
        print('ARC %s %.3f %.3f %.3f' % (e.dxf.layer, e.dxf.center.x, e.dxf.center.y, e.dxf.radius))
    else:
        print(e.dxftype())
)",
                            dxf});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Five lines: the error count, the layers and three entities. If the script stops early, its
    // error text is shown instead.
    ASSERT_EQ(lines.size(), 5) << python.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], "0") << "audit errors";
    EXPECT_EQ(lines[1], "Line 1 Line 2 Line 3");
    EXPECT_EQ(lines[2], "LINE Line 1 0.000 0.000 6.000 0.000");
    EXPECT_EQ(lines[3], "ARC Line 2 0.000 0.000 6.000");
    // The rapid is exported as an ordinary line too, on the layer numbered after its place among
    // the records.
    EXPECT_EQ(lines[4], "LINE Line 3 0.000 6.000 0.000 0.000");
}

TEST_F(WindowTest, TheAboutBoxShowsTheProgramsTextsAndOkHidesIt)
{
    open({});
    QString product, version;
    testsupport::whenModal([&](QWidget *box) {
        ASSERT_NE(qobject_cast<TAboutBox *>(box), nullptr);
        // The labels are found by how their text begins. If one is absent, its string stays empty
        // and the comparison after the box has closed fails.
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text().startsWith("Product Name"))
                product = label->text();
            if (label->text().startsWith("Version"))
                version = label->text();
        }
        // Closes the box, which lets the click on ButAbt below return.
        QTest::mouseClick(box->findChild<QPushButton *>("OKButton"), Qt::LeftButton);
    });
    QTest::mouseClick(window->ButAbt, Qt::LeftButton);
    EXPECT_EQ(product, QString("Product Name : Quorlin"));
    EXPECT_EQ(version, QString("Version :1.3f"));
    // The box is hidden, not destroyed, so its title can still be read.
    EXPECT_FALSE(window->AboutBox->isVisible());
    EXPECT_EQ(window->AboutBox->windowTitle(), QString("About"));
}

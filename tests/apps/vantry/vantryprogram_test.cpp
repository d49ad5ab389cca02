// The assembled editor program: menu items reach the commands of every subsystem.
#include "apps/vantry/vantryprogram.h"
#include "dnc/transfercommands.h"
#include "gcodeops/generators/generatorbar.h"
#include "platform/serial/seriallink.h"
#include "tests/platform/serial/ptypair.h"
#include "gcodeops/scaledialog.h"
#include "platform/lookout/lookoutbar.h"
#include "platform/app/guardedapplication.h"
#include "shell/frmvantry.h"
#include "shell/globmod.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSettings>
#include <gtest/gtest.h>

namespace {
class Program : public ::testing::Test
{
protected:
    // The data folder goes into the environment before the program is built, so that its start-up
    // already sees it. The Globmod values are static and would otherwise carry over from the test
    // before.
    void SetUp() override
    {
        qputenv("PELVANE_DATA_DIR", testsupport::tempFolder().toLocal8Bit());
        Globmod::FirstActivate = false;
        Globmod::Language = 0;
        program = std::make_unique<VantryProgram>();
        w().show();
        w().FormActivate();
        QApplication::processEvents();
    }
    TFrmVantry &w() { return program->window(); }
    std::unique_ptr<VantryProgram> program;
};
} // namespace

TEST_F(Program, ScalingFromTheMenuRewritesTheProgramInTheProgramFormat)
{
    EXPECT_EQ(Globmod::DecPlaces, 4); // the Program Format dialog's design value, read at start-up
    w().CMemo()->setText("G0 X1 Y2\r\nG2 X2 Y1 I.5 J0\r\n");
    // The handler is set up before the trigger, because the modal dialog holds up trigger() until
    // its OK button is clicked.
    testsupport::whenModal([](QWidget *m) {
        auto *d = qobject_cast<pelvane::gcodeops::TFrmScale *>(m);
        ASSERT_NE(d, nullptr);
        d->MXEdit->setText("2");
        d->MYEdit->setText("2");
        d->MZEdit->setText("0");
        d->butOK->click();
    });
    w().menuItem("ProgramScaling1")->trigger();
    // X1 and I.5 double to 2.0000 and 1.0000; the four decimals and the dropped blanks between
    // words come from the program format.
    EXPECT_EQ(w().CMemo()->lines(), QStringList({"G0 X2.0000Y4.0000", "G2 X4.0000Y2.0000I1.0000J0.0000"}));
    // One undo must bring back both lines, so the whole rewrite has to be a single undo step.
    w().CMemo()->undo();
    EXPECT_EQ(w().CMemo()->lines(), QStringList({"G0 X1 Y2", "G2 X2 Y1 I.5 J0"}));
}

TEST_F(Program, ConversionErrorFromTheMenuShowsTheErrorBox)
{
    QString shown;
    // The reporter holds a reference to the local string, so it is taken off again before the test
    // returns.
    pelvane::GuardedApplication::setErrorReporter([&](const QString &t) { shown = t; });
    w().CMemo()->setText("G1 X1\r\nG1 X2 Y1 0\r\n");
    // As a click does: from the event loop, where the default error box catches.
    QMetaObject::invokeMethod(w().menuItem("EnglishtoMetric1"), &QAction::trigger, Qt::QueuedConnection);
    QApplication::processEvents();
    pelvane::GuardedApplication::setErrorReporter({});
    EXPECT_EQ(shown, QString("'1 0' is not a valid floating point value"));
    // The first line was converted before the second one failed (1 inch is 25.4 mm) and it stays
    // converted: an error does not roll back the lines already done.
    EXPECT_EQ(w().CMemo()->line(0), QString("G1 X25.4000"));
}

TEST_F(Program, FreshInstallBarInsertsTheProgramStartAtTheCaret)
{
    // No control file chosen: the shipped default is copied into the data folder and used.
    w().CMemo()->setText("M30\r\n");
    // With the caret on the M30 line the inserted text goes above it, so M30 must end up as the
    // last line with the caret still on it.
    w().CMemo()->setCaretLine(0);
    auto *bar = w().findChild<pelvane::LookOutBar *>();
    ASSERT_NE(bar, nullptr);
    bar->setActiveFolder(0);
    emit bar->itemClicked(0, 0); // Program > Start
    EXPECT_GT(w().CMemo()->lineCount(), 1);
    EXPECT_EQ(w().CMemo()->line(w().CMemo()->lineCount() - 1), QString("M30"));
    EXPECT_EQ(w().CMemo()->caretLine(), w().CMemo()->lineCount() - 1);
}

TEST_F(Program, SendFromScreenReachesTheMachineAndThePortIsKept)
{
    testsupport::PtyPair pair;
    ASSERT_TRUE(pair.ok());
    testsupport::TestPeer peer(pair.peerSide());
    // COM3 is pointed at the pseudo-terminal before the send, which opens the port by its number.
    testsupport::mapComPort(3, pair.appSide());
    auto *transfers = w().findChild<pelvane::dnc::TransferCommands *>();
    ASSERT_NE(transfers, nullptr);
    pelvane::serial::PortSettings port;
    port.comNumber = 3;
    port.softwareFlow = pelvane::serial::SoftwareFlow::None;
    transfers->comPort().setSettings(port);

    w().CMemo()->setText("O1\nG0 X1\nM30\n");
    w().menuItem("MnuSendfromScreen")->trigger();
    // The three lines arrive with CR LF although the text was set with LF alone: 4 + 7 + 5 = 16
    // bytes.
    ASSERT_TRUE(peer.waitFor(16, 10000));
    QElapsedTimer clock;
    clock.start();
    // The menu item is usable again once the send has ended, so it serves as the end signal.
    // Events must be pumped meanwhile, since the transfer runs from this thread's event loop.
    while (!w().menuItem("MnuSendfromScreen")->isEnabled() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(peer.received(), QByteArray("O1\r\nG0 X1\r\nM30\r\n"));

    // The port's number and flow are among the main window's kept values.
    program.reset();
    // The old program has to be gone before the new one is built: a plain assignment would
    // construct the second while the first still lived, before its values were kept. The static
    // flag is cleared again so that the second start counts as a first one.
    Globmod::FirstActivate = false;
    program = std::make_unique<VantryProgram>();
    // The earlier pointer died with the first window and has to be looked up again.
    transfers = w().findChild<pelvane::dnc::TransferCommands *>();
    EXPECT_EQ(transfers->comPort().settings().comNumber, 3);
    EXPECT_EQ(transfers->comPort().settings().softwareFlow, pelvane::serial::SoftwareFlow::None);
}

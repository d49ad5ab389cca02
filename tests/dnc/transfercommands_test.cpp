// The transfer commands driven through their real dialogs, over a real line.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include "dnc/protocolstatus.h"
#include "dnc/transfercommands.h"
#include "platform/app/programfolder.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"
#include "tests/platform/serial/ptypair.h"
#include "tests/support/modal.h"

using namespace pelvane::dnc;
using testsupport::PtyLine;
using testsupport::waitUntil;

namespace {

// The line in Window and choosePort() share this number, so the port that the commands open is the
// one whose far end the tests read and write.
constexpr int kCom = 5;

// Answers the coming modal windows one after the other.
void answerInOrder(std::vector<std::function<void(QWidget *)>> answers)
{
    // The list and the function that walks it live on the heap because their callbacks run after
    // answerInOrder() has returned, while a command under test sits in a dialog.
    auto list = std::make_shared<std::vector<std::function<void(QWidget *)>>>(std::move(answers));
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [list, next](size_t i) {
        // Ends the chain. With two answers i runs 0, 1, 2, and at 2 no further wait is set up, so
        // an unexpected third window gets no answer from here.
        if (i >= list->size())
            return;
        testsupport::whenModal([list, next, i](QWidget *w) {
            (*next)(i + 1); // before the answer: it may open the next window itself
            (*list)[i](w);
        }, 8000);
    };
    (*next)(0);
}

auto accept(const QString &path)
{
    // The path is captured by value, since the closure runs later, when the caller's string may be
    // gone.
    return [path](QWidget *w) { testsupport::acceptFileDialog(w, path); };
}
auto click(const QString &text)
{
    return [text](QWidget *w) { testsupport::clickButton(w, text); };
}
auto record(QString *text)
{
    // Reads the text before the click, because the click may close the box. The caller's string is
    // written through a pointer and must outlive the dialog.
    return [text](QWidget *w) {
        *text = testsupport::messageText(w);
        testsupport::clickButton(w, QStringLiteral("OK"));
    };
}

// A main window with its menu actions, wired to a test line. Members are destroyed in reverse
// order, so the signal spy and the commands go before the hooks, actions, editor and window they
// were given. Tests change the hooks between the constructor and make().
struct Window
{
    PtyLine line{kCom};
    QWidget window;
    pelvane::EditorControl editor{&window};
    QAction send{QStringLiteral("&Send From File")}, screen{QStringLiteral("Sen&d from Screen")},
        receive{QStringLiteral("&Receive")}, setup{QStringLiteral("Set&up")}, terminal{QStringLiteral("Test Terminal")},
        rft{QStringLiteral("Remote File &Transfer")}, ofar{QStringLiteral("Open File After Receive")};
    TransferHooks hooks;
    std::vector<QString> calls;
    QString current;
    std::unique_ptr<TransferCommands> commands;
    std::unique_ptr<QSignalSpy> ended;

    Window()
    {
        // Static, so the folder is asked for once and the windows of one test process use the same
        // data folder.
        static const QString data = testsupport::tempFolder();
        qputenv("PELVANE_DATA_DIR", data.toLocal8Bit());
        EXPECT_TRUE(line.pair.ok());
        ofar.setCheckable(true);
        // Stands in for the Setup dialog by choosing the test port at once. It reaches through
        // commands, so it may run only after make().
        hooks.setup = [this] {
            calls.push_back(QStringLiteral("setup"));
            choosePort();
        };
        hooks.setRequestDetector = [this](bool on) { calls.push_back(on ? "detector on" : "detector off"); };
        hooks.currentFile = [this] { return current; };
        hooks.setCurrentFile = [this](const QString &f) { current = f; };
        hooks.openReceivedFile = [this](const QString &f) { calls.push_back("open " + f); };
        hooks.cncFileFilter = [this](const QString &f) { calls.push_back("filter " + f); };
    }
    // Kept apart from the constructor so that a test can first add or replace hooks; they are
    // handed over here. The spy is connected before any transfer can start, so an early end is not
    // missed.
    void make()
    {
        commands = std::make_unique<TransferCommands>(
            editor, &window, TransferActions{&send, &screen, &receive, &setup, &terminal, &rft, &ofar}, hooks);
        commands->protocolSettings().options.eofTimeoutTicks = 4;
        ended = std::make_unique<QSignalSpy>(commands.get(), &TransferCommands::transferEnded);
    }
    // Puts the port on the test line; returns the settings it now has.
    pelvane::serial::PortSettings choosePort()
    {
        // Starts from the current settings so that the port number alone changes. The returned
        // copy lets a test check later that a failed start put the same settings back.
        pelvane::serial::PortSettings s = commands->comPort().settings();
        s.comNumber = kCom;
        commands->comPort().setSettings(s);
        return s;
    }
    // Gives the first argument of the first transferEnded signal, the result code, which the tests
    // expect to be 0 for a good transfer. A wait that runs out gives 1, so a comparison with 0
    // fails instead of passing by accident. It looks at signal 0, so a second transfer in the same
    // Window would get the first one's code.
    int waitEnd(int ms = 8000)
    {
        if (!waitUntil([&] { return ended->count() > 0; }, ms))
            return 1;
        return ended->at(0).at(0).toInt();
    }
    bool allEnabled() const
    {
        // Covers the six actions that the commands switch off and on. The checkable ofar is an
        // option, not a command, and is left out.
        return send.isEnabled() && screen.isEnabled() && receive.isEnabled() && setup.isEnabled()
               && terminal.isEnabled() && rft.isEnabled();
    }
    // Finds the entry anywhere in the log and says nothing about order. Tests that care about
    // order look at calls.at(0) or calls.back().
    bool called(const QString &c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

QString fileIn(const QString &name, const QByteArray &bytes = QByteArray())
{
    const QString path = testsupport::tempFolder() + '/' + name;
    // A null array, the default, means just build the path and write nothing. An empty but
    // non-null array would create an empty file.
    if (!bytes.isNull())
        pelvane::writeFileAtomically(path, bytes);
    return path;
}

QByteArray history()
{
    QFile f(pelvane::programFolder() + QStringLiteral("APRO.HIS"));
    // A log that can't be opened reads as empty, so a test may take its starting size before
    // anything has been logged.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TransferCommands, SendFromFileAsksThenSendsAndRestoresTheMenu)
{
    Window w;
    w.make();
    const QByteArray program = "%\r\nO1000\r\nG0 X1\r\nM30\r\n%\r\n";
    const QString path = fileIn(QStringLiteral("Bracket.t"), program);
    w.commands->protocolSettings().options.setDelays(0, 100);
    // The log may already hold entries from earlier transfers. Its size is taken first, and the
    // part after that size is what this transfer added.
    const QByteArray before = history();
    // Two windows are expected: the file dialog, then the question whether to send. The answers
    // must be set up before the click, because mnuSendClick() stays inside those dialogs until
    // they are answered.
    answerInOrder({accept(path), click(QStringLiteral("Yes"))});
    w.commands->mnuSendClick();
    ASSERT_EQ(w.calls.at(0), QStringLiteral("setup")) << "no port chosen: Setup comes first";
    EXPECT_TRUE(w.called(QStringLiteral("detector off")));
    EXPECT_EQ(w.current, path);
    // mnuSendClick() returns while the transfer is still running, so the menu can be checked here
    // in its mid-transfer state.
    EXPECT_FALSE(w.send.isEnabled());
    EXPECT_FALSE(w.receive.isEnabled());
    EXPECT_FALSE(w.rft.isEnabled());
    EXPECT_TRUE(w.screen.isEnabled()) << "Send from Screen stays enabled during Send From File";
    ASSERT_TRUE(waitUntil([&] { return w.commands->statusDisplay().isVisible(); }, 2000));
    EXPECT_EQ(w.commands->statusDisplay().fileText(), path);
    EXPECT_EQ(w.waitEnd(), 0);
    EXPECT_FALSE(w.commands->statusDisplay().isVisible());
    // The end is signalled from the sending side, and the last bytes may still be on their way to
    // the peer. Comparing before the line is quiet could see a shortened program.
    w.line.peer->waitQuiet(50);
    EXPECT_EQ(w.line.peer->received(), program);
    EXPECT_TRUE(w.allEnabled());
    EXPECT_FALSE(w.commands->comPort().isOpen());
    const QByteArray added = history().mid(before.size());
    EXPECT_TRUE(added.contains("Transmit start") && added.contains("Transmit success")) << added.constData();
    EXPECT_TRUE(added.contains(QFile::encodeName(path))) << "the path is kept as given";
}

TEST(TransferCommands, AnsweringNoSendsNothing)
{
    Window w;
    w.make();
    const QString path = fileIn(QStringLiteral("no.nc"), "G0\r\n");
    answerInOrder({accept(path), click(QStringLiteral("No"))});
    w.commands->mnuSendClick();
    EXPECT_TRUE(w.allEnabled());
    EXPECT_FALSE(w.commands->comPort().isOpen());
    // The detector is switched off although the user then declines, so a refused send still leaves
    // a trace in the log.
    EXPECT_TRUE(w.called(QStringLiteral("detector off")));
    // Gives stray bytes time to arrive; without the wait, a count of 0 would prove little.
    w.line.peer->waitQuiet(100, 1000);
    EXPECT_EQ(w.line.peer->count(), 0u);
}

TEST(TransferCommands, SendFromScreenSendsTheEditorTextWithCrLfIn8Bit)
{
    Window w;
    w.make();
    // The letter U+00E4 must go out as the single byte E4, the bare line feed as CR LF, and M30,
    // which has no line end in the editor, must get one.
    w.editor.setText(QStringLiteral("G0 X1 (M\u00e4rz)\nM30"));
    w.commands->mnuSendfromScreenClick();
    const QString screenFile = pelvane::programFolder() + QStringLiteral("TEMP-SCREEN-FILE.T");
    EXPECT_EQ(w.commands->screenFile(), screenFile);
    EXPECT_FALSE(w.screen.isEnabled());
    EXPECT_TRUE(w.send.isEnabled()) << "Send From File stays enabled during Send from Screen";
    EXPECT_EQ(w.waitEnd(), 0);
    w.line.peer->waitQuiet(50);
    EXPECT_EQ(w.line.peer->received(), QByteArray("G0 X1 (M\xe4rz)\r\nM30\r\n"));
    EXPECT_FALSE(QFileInfo::exists(screenFile)) << "the screen file goes at the end";
    EXPECT_TRUE(w.allEnabled());
}

TEST(TransferCommands, SendFromScreenOnAnEmptyEditorDoesNothing)
{
    Window w;
    w.make();
    w.choosePort();
    // Opened beforehand on purpose: if the command closed the port before looking at the text, the
    // check at the end would notice.
    ASSERT_TRUE(w.commands->comPort().open());
    w.commands->mnuSendfromScreenClick();
    EXPECT_TRUE(w.calls.empty());
    EXPECT_TRUE(w.commands->comPort().isOpen()) << "not even the port is closed";
}

TEST(TransferCommands, ReceiveOpensTheGoodFileAsGiven)
{
    Window w;
    w.hooks.fileFilterOn = [] { return true; };
    w.make();
    w.ofar.setChecked(true);
    // No bytes are given, so no file is written and no replace question is expected. That is why
    // one answer is enough here, while the failing receive below needs three.
    const QString target = fileIn(QStringLiteral("received.nc"));
    answerInOrder({accept(target)});
    w.commands->mnuReceiveClick();
    EXPECT_TRUE(w.commands->receiving());
    EXPECT_FALSE(w.receive.isEnabled());
    EXPECT_TRUE(w.rft.isEnabled()) << "Remote File Transfer stays enabled during a receive";
    const QByteArray program = "%\r\nO2000\r\nG1 X5\r\nM30\r\n%\r\n";
    // Written after the receive has begun, so the commands are already listening when the bytes
    // come in.
    w.line.peer->write(program);
    EXPECT_EQ(w.waitEnd(), 0);
    EXPECT_EQ(pelvane::readFileBytes(target), program);
    EXPECT_TRUE(w.called("filter " + target));
    EXPECT_TRUE(w.called("open " + target)) << "the path is not upper-cased";
    EXPECT_FALSE(w.commands->receiving());
    EXPECT_TRUE(w.allEnabled());
}

TEST(TransferCommands, FailedReceiveIsReportedKeepsTheFileAndIsNotOpened)
{
    Window w;
    w.hooks.fileFilterOn = [] { return true; };
    w.make();
    w.ofar.setChecked(true);
    const QString target = fileIn(QStringLiteral("keep.nc"), "OLD\r\n");
    QString message;
    // Three windows in order: the file dialog, the question about replacing the existing file, and
    // the error box, whose text is kept.
    answerInOrder({accept(target), click(QStringLiteral("Yes")) /* replace it */, record(&message)});
    w.commands->mnuReceiveClick(); // the machine sends nothing
    EXPECT_EQ(w.waitEnd(), ecTimeout);
    EXPECT_TRUE(message.contains(QStringLiteral("-6006"))) << message.toStdString();
    EXPECT_TRUE(message.contains(target));
    // Agreeing to replace the file does not destroy it: the old content is still there when the
    // receive ends without data.
    EXPECT_EQ(pelvane::readFileBytes(target), QByteArray("OLD\r\n"));
    EXPECT_FALSE(w.called("open " + target));
    EXPECT_FALSE(w.called("filter " + target));
    EXPECT_TRUE(history().contains("Receive failure"));
}

TEST(TransferCommands, MissingFileToSendIsReportedAsAnError)
{
    Window w;
    w.make();
    w.choosePort();
    const QString path = fileIn(QStringLiteral("gone.nc")); // e.g. deleted after it was chosen
    QString message;
    answerInOrder({record(&message)});
    // The start itself succeeds even though the file is missing. The error comes later, through
    // transferEnded and a message box, unlike a start that fails outright, which gives no end
    // signal.
    EXPECT_TRUE(w.commands->startTransmit(path));
    EXPECT_EQ(w.waitEnd(), ecFileNotFound);
    EXPECT_TRUE(message.contains(QStringLiteral("-2")) && message.contains(QStringLiteral("File not found")))
        << message.toStdString();
    EXPECT_TRUE(w.allEnabled());
}

TEST(TransferCommands, StartThatFailsPutsSwitchboxAndPortBack)
{
    Window w;
    w.hooks.promptForMachineNumber = [] { return true; };
    w.hooks.machinePrompt = [&](const QString &caption) {
        w.calls.push_back("prompt " + caption);
        return true;
    };
    // Opens the port while it still has the old settings, so the failing start has an open port to
    // close as well as settings to restore.
    w.hooks.boxOn = [&] {
        w.calls.push_back(QStringLiteral("box on"));
        w.commands->comPort().open();
    };
    w.hooks.setComParams = [&] {
        // COM6 is mapped to a device that does not exist, so opening fails after the switchbox and
        // the new settings are already in place. That is the point from which everything has to be
        // undone.
        testsupport::mapComPort(6, QStringLiteral("/dev/pts/no-such-machine"));
        pelvane::serial::PortSettings s = w.commands->comPort().settings();
        s.comNumber = 6;
        s.baud = 4800;
        w.commands->comPort().setSettings(s);
    };
    w.hooks.boxOff = [&] { w.calls.push_back(QStringLiteral("box off")); };
    w.make();
    const pelvane::serial::PortSettings before = w.choosePort();
    const QString path = fileIn(QStringLiteral("ok.nc"), "G0\r\n");
    QString message;
    answerInOrder({accept(path), click(QStringLiteral("Yes")), record(&message)});
    w.commands->mnuSendClick();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Communications Send Error"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("COM6")));
    EXPECT_TRUE(w.called(QStringLiteral("prompt Send")));
    EXPECT_TRUE(w.called(QStringLiteral("box off")));
    EXPECT_FALSE(w.commands->comPort().isOpen());
    // The hook changed both the port number and the baud rate, so comparing the whole settings
    // shows that neither is left behind.
    EXPECT_EQ(w.commands->comPort().settings(), before);
    EXPECT_TRUE(w.allEnabled());
    EXPECT_EQ(w.ended->count(), 0) << "no finish after a failed start";
}

TEST(TransferCommands, ComClientHandsTheFileOverInsteadOfSending)
{
    Window w;
    w.hooks.comClientOn = [] { return true; };
    // The flag tells the direction: false for the send, true for the receive. The file dialogs
    // still come first, and the port stays closed because the client takes over the transfer.
    w.hooks.comClient = [&](const QString &path, bool receive) {
        w.calls.push_back((receive ? "client receive " : "client send ") + path);
    };
    w.make();
    const QString path = fileIn(QStringLiteral("client.nc"), "G0\r\n");
    answerInOrder({accept(path), click(QStringLiteral("Yes"))});
    w.commands->mnuSendClick();
    EXPECT_TRUE(w.called("client send " + path));
    const QString target = fileIn(QStringLiteral("client-in.nc"));
    answerInOrder({accept(target)});
    w.commands->mnuReceiveClick();
    EXPECT_TRUE(w.called("client receive " + target));
    EXPECT_FALSE(w.commands->comPort().isOpen());
    EXPECT_TRUE(w.allEnabled());
}

TEST(TransferCommands, WithRemoteOnTheEndKeepsThePortListening)
{
    Window w;
    w.hooks.remoteOn = [] { return true; };
    w.make();
    w.editor.setText(QStringLiteral("G0 X1\nM30"));
    w.commands->mnuSendfromScreenClick();
    EXPECT_EQ(w.waitEnd(), 0);
    EXPECT_TRUE(w.commands->comPort().isOpen());
    // The last entry counts here: after the transfer the detector must be on, whatever was logged
    // before it.
    EXPECT_EQ(w.calls.back(), QStringLiteral("detector on"));
    EXPECT_TRUE(w.allEnabled());
}

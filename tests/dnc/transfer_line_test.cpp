// The ASCII transfer over a real serial line: a socat pseudo-terminal pair with a
// peer that timestamps what it reads, and minicom's ascii-xfr as a real peer.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "dnc/asciiprotocol.h"
#include "platform/app/textfile.h"
#include "platform/serial/seriallink.h"
#include "tests/platform/serial/ptypair.h"
#include "tests/support/modal.h"

using namespace pelvane::dnc;
using pelvane::serial::SerialLink;
using testsupport::PtyLine;
using testsupport::waitUntil;

namespace {

constexpr int kCom = 3;

// A null array gives only the path and creates no file, which suits receive targets; an empty but
// non-null one would create an empty file.
QString tempFile(const QByteArray &bytes, const QString &name = QStringLiteral("prog.nc"))
{
    const QString path = testsupport::tempFolder() + '/' + name;
    if (!bytes.isNull())
        pelvane::writeFileAtomically(path, bytes);
    return path;
}

// Milliseconds from byte a to byte b, by the times at which the peer read them.
double gapMs(const std::vector<testsupport::TestPeer::Stamp> &s, size_t a, size_t b)
{
    return std::chrono::duration<double, std::milli>(s[b].at - s[a].at).count();
}

// One transfer over its own line. The member order matters: the line is set up before the link
// that uses it and outlives it on destruction, and the spies are connected before a transfer can
// send its first signal.
struct LineRun
{
    PtyLine line{kCom};
    SerialLink link;
    QSignalSpy finished{&link, &SerialLink::transferFinished};
    QSignalSpy logs{&link, &SerialLink::logEntry};

    LineRun()
    {
        // An ASSERT cannot stand in a constructor, since it returns from the function, so a failed
        // pair is only reported here.
        EXPECT_TRUE(line.pair.ok());
        pelvane::serial::PortSettings s;
        s.comNumber = kCom;
        link.setSettings(s);
    }
    bool start(AsciiTransfer::Direction d, const QString &path, const AsciiSettings &s = AsciiSettings{})
    {
        QString error;
        // The link takes over the transfer object; tests see its outcome only through the signals
        // and the files.
        const bool ok = link.startTransfer(std::make_unique<AsciiTransfer>(d, QFile::encodeName(path).toStdString(), s),
                                           &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    // Gives the end code of the first finish signal, or 1 when none came in time, so that a
    // transfer that hangs fails a check for 0 as well.
    int waitEnd(int timeoutMs = 5000)
    {
        if (!waitUntil([&] { return finished.count() > 0; }, timeoutMs))
            return 1;
        return finished.at(0).at(0).toInt();
    }
    // The code of the newest log entry, or -1 if nothing was logged.
    int lastLog() const { return logs.isEmpty() ? -1 : logs.last().at(0).toInt(); }
};

// Lines such as N0 G1 X0.5 Y-2.25 F300 with CR LF, 24 bytes for the first and longer as the
// numbers grow, so line ends fall at changing places within the blocks.
QByteArray program(int lines)
{
    QByteArray out;
    for (int i = 0; i < lines; ++i)
        out += "N" + QByteArray::number(i * 10) + " G1 X" + QByteArray::number(i) + ".5 Y-2.25 F300\r\n";
    return out;
}

} // namespace

TEST(LineTransfer, SendReachesThePeerByteExactWithTranslation)
{
    const QByteArray file = program(200) + "\x1a";
    {
        // Each run has its own scope, so its port and pseudo-terminal are gone before the next run
        // maps the same COM number.
        LineRun run;
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file)));
        EXPECT_EQ(run.waitEnd(), 0);
        // The finish signal tells about our side only; the peer may still be reading, so its data
        // is compared after it has gone quiet.
        run.line.peer->waitQuiet(50);
        EXPECT_EQ(run.line.peer->received(), file.chopped(1)) << "everything but the Ctrl-Z";
        EXPECT_EQ(run.lastLog(), lfTransmitOk);
    }
    {
        LineRun run;
        AsciiSettings s;
        s.options.lfTranslation = aetStrip;
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file), s));
        EXPECT_EQ(run.waitEnd(), 0);
        run.line.peer->waitQuiet(50);
        QByteArray expected = file.chopped(1);
        expected.replace("\n", "");
        EXPECT_EQ(run.line.peer->received(), expected);
    }
}

TEST(LineTransfer, TranslationTableOnTheLine)
{
    // One expected text serves both directions, as sending and receiving translate alike.
    struct Case
    {
        AsciiEOLTranslation cr, lf;
        QByteArray expected;
    };
    const QByteArray in = "A\rB\nC\r\nD";
    const Case cases[] = {
        {aetNone, aetNone, in},
        {aetAddLFAfter, aetNone, "A\r\nB\nC\r\n\nD"},
        {aetStrip, aetNone, "AB\nC\nD"},
        {aetNone, aetStrip, "A\rBC\rD"},
        {aetNone, aetAddCRBefore, "A\rB\r\nC\r\r\nD"},
        {aetAddCRBefore, aetAddLFAfter, in}, // each acts only on its other character
    };
    for (const Case &c : cases) {
        AsciiSettings s;
        s.options.crTranslation = c.cr;
        s.options.lfTranslation = c.lf;
        // The 8 or so bytes never fill a block and carry no Ctrl-Z, so a receive ends by this
        // quiet period, 3 ticks or 165 ms.
        s.options.eofTimeoutTicks = 3;
        {
            LineRun run;
            ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(in), s));
            EXPECT_EQ(run.waitEnd(), 0);
            run.line.peer->waitQuiet(30);
            EXPECT_EQ(run.line.peer->received(), c.expected) << "send " << c.cr << "/" << c.lf;
        }
        {
            LineRun run;
            const QString target = tempFile(QByteArray(), QStringLiteral("table.nc"));
            ASSERT_TRUE(run.start(AsciiTransfer::Direction::Receive, target, s));
            run.line.peer->write(in);
            EXPECT_EQ(run.waitEnd(), 0);
            EXPECT_EQ(pelvane::readFileBytes(target), c.expected) << "receive " << c.cr << "/" << c.lf;
        }
    }
}

TEST(LineTransfer, LineDelayPausesSixTicksAfterEachLineEnd)
{
    LineRun run;
    AsciiSettings s;
    // 300 ms is over the busy-wait budget, so the timer makes the pause: 6 ticks of 55 ms, which
    // is why 330 ms is expected below and not 300.
    s.options.setDelays(0, 300);
    const QByteArray file = "G0 X1\r\nG0 X2\r\nG0 X3\r\nG0 X4\r\n";
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file), s));
    EXPECT_EQ(run.waitEnd(), 0);
    run.line.peer->waitQuiet(50);
    const auto stamps = run.line.peer->stamps();
    // One stamp belongs to each byte. The loop uses file positions as stamp indexes, so the test
    // has to stop here if the counts differ.
    ASSERT_EQ(stamps.size(), size_t(file.size()));
    // The pause sits between each CR and the LF that follows it.
    double sum = 0;
    int lines = 0;
    // Stops one short of the end because the gap needs the following byte. The file ends in LF, so
    // all four CRs are still measured.
    for (qsizetype i = 0; i + 1 < file.size(); ++i) {
        if (file.at(i) == '\r') {
            const double g = gapMs(stamps, size_t(i), size_t(i + 1));
            EXPECT_NEAR(g, 330.0, 40.0) << "line end at " << i; // single bytes jitter on a pty
            sum += g;
            ++lines;
        }
    }
    // The mean of the four gaps evens out the jitter and is held to 15 ms where a single gap is
    // allowed 40.
    EXPECT_NEAR(sum / lines, 330.0, 15.0);
}

TEST(LineTransfer, CharacterDelayPacesEveryCharacter)
{
    LineRun run;
    AsciiSettings s;
    s.options.setDelays(10, 0);
    const QByteArray file(200, 'c'); // long enough that the jitter of the first and last byte does not count
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file), s));
    EXPECT_EQ(run.waitEnd(), 0);
    run.line.peer->waitQuiet(50);
    const auto stamps = run.line.peer->stamps();
    ASSERT_EQ(stamps.size(), size_t(file.size()));
    // 24 busy-waited pauses of 10 ms, then one timer tick, per step.
    const double perChar = gapMs(stamps, 0, stamps.size() - 1) / double(stamps.size() - 1);
    // (A pseudo-terminal delivers single bytes with a few ms of jitter, so the
    // pause is measured over the whole run.)
    EXPECT_NEAR(perChar, 10.0, 2.0);
    // A step of 25 characters takes 24 * 10 ms plus one 55 ms tick, 295 ms in all or 11.8 ms each,
    // so the mean has to lie above the nominal 10.
    EXPECT_GT(perChar, 10.0);
}

TEST(LineTransfer, TimerPauseOnTheLastByteOfABlockSendsNoStaleByte)
{
    LineRun run;
    AsciiSettings s;
    s.options.setDelays(0, 300);
    // The CR is byte 60, so its timer pause falls between two blocks. A byte sent again after the
    // pause would make the peer's data longer than the file's 63 bytes.
    const QByteArray file = QByteArray(59, 'G') + "\r" + "X1\r";
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file), s));
    EXPECT_EQ(run.waitEnd(), 0);
    run.line.peer->waitQuiet(100);
    EXPECT_EQ(run.line.peer->received(), file);
}

TEST(LineTransfer, ExactLastBlockWaitsUntilTheOutputHasLeft)
{
    LineRun run;
    // The port is opened ahead of the transfer so that the XOFF is in force before the first byte
    // is queued; the sleep gives it time to arrive.
    ASSERT_TRUE(run.link.open());
    run.line.peer->write(QByteArray(1, char(19))); // XOFF: nothing can leave
    QThread::msleep(30);
    // Two full blocks and nothing after them, the case where no short block marks the end.
    const QByteArray file = QByteArray(60, 'a') + QByteArray(60, 'b');
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file)));
    QThread::msleep(300);
    // The sleep runs no event loop. Pending events are delivered now, so that a finish signal sent
    // too early would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(run.finished.count(), 0) << "finished while the last block was still queued";
    // XON releases the line, and only then may the transfer finish.
    run.line.peer->write(QByteArray(1, char(17)));
    EXPECT_EQ(run.waitEnd(), 0);
    run.link.close();
    run.line.peer->waitQuiet(50);
    EXPECT_EQ(run.line.peer->received(), file);
}

TEST(LineTransfer, XoffHeldPastTheTransmitTimeoutFails)
{
    LineRun run;
    ASSERT_TRUE(run.link.open());
    run.line.peer->write(QByteArray(1, char(19)));
    QThread::msleep(30);
    AsciiSettings s;
    // 4 ticks are 220 ms, well inside the 3 s allowed for the end below.
    s.transmitTimeoutTicks = 4;
    // Over 24,000 bytes, none of which can leave while the peer's XOFF holds.
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(program(1000)), s));
    EXPECT_EQ(run.waitEnd(3000), ecTimeout);
    EXPECT_EQ(run.lastLog(), lfTransmitFail);
    EXPECT_TRUE(run.link.isOpen()) << "the finish handler decides about the port";
    run.link.close(100);
}

TEST(LineTransfer, CancelStopsTheSendAndIsAFailure)
{
    LineRun run;
    AsciiSettings s;
    // With about 330 ms at each line end, ten lines take over 3 s, so a cancel after 5 bytes
    // surely falls in the middle of the send.
    s.options.setDelays(0, 300);
    const QByteArray file = program(10);
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file), s));
    ASSERT_TRUE(run.line.peer->waitFor(5, 2000));
    run.link.cancelTransfer();
    // The limit of 1 s is shorter than the rest of the send would take, so an end in time can only
    // be the cancel's.
    EXPECT_EQ(run.waitEnd(1000), ecCancelRequested);
    EXPECT_EQ(run.lastLog(), lfTransmitFail);
    run.line.peer->waitQuiet(100);
    EXPECT_LT(run.line.peer->count(), size_t(file.size()));
}

TEST(LineTransfer, MissingPortAndMissingFile)
{
    {
        SerialLink link;
        // The COM number is mapped, but to a device that does not exist, so opening it fails.
        testsupport::mapComPort(4, QStringLiteral("/dev/pts/no-such-pty"));
        pelvane::serial::PortSettings s;
        s.comNumber = 4;
        link.setSettings(s);
        QString error;
        // A port that cannot be opened is refused by startTransfer itself, with a message naming
        // the port and with no transfer started.
        EXPECT_FALSE(link.startTransfer(
            std::make_unique<AsciiTransfer>(AsciiTransfer::Direction::Transmit, "x", AsciiSettings{}), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("COM4"))) << error.toStdString();
        EXPECT_FALSE(link.isOpen());
    }
    {
        LineRun run;
        // A missing file is different: the start is accepted and the error arrives as the end
        // code, without a byte on the line.
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, QStringLiteral("/nonexistent/prog.nc")));
        EXPECT_EQ(run.waitEnd(), ecFileNotFound);
        run.line.peer->waitQuiet(50);
        EXPECT_EQ(run.line.peer->count(), 0u);
    }
}

TEST(LineTransfer, UnpluggedMidTransferEndsWithAnError)
{
    {
        LineRun run;
        AsciiSettings s;
        s.options.setDelays(0, 300);
        // Twenty lines with their pauses last over 6 s, which leaves the transfer running when the
        // line is pulled.
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(program(20)), s));
        ASSERT_TRUE(run.line.peer->waitFor(5, 2000));
        // The peer lets go of its end first, then the pair itself is taken away.
        run.line.peer->close();
        run.line.pair.unplug();
        EXPECT_EQ(run.waitEnd(2000), ecAbortNoCarrier);
        run.link.close(100);
    }
    {
        LineRun run;
        const QString target = tempFile("OLD\r\n", QStringLiteral("old.nc"));
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Receive, target));
        // 100 bytes are one full block and 40 waiting, so the line goes away after some data has
        // been taken in; the old file must still be whole.
        run.line.peer->write(QByteArray(100, 'n'));
        QThread::msleep(50);
        run.line.peer->close();
        run.line.pair.unplug();
        EXPECT_EQ(run.waitEnd(2000), ecAbortNoCarrier);
        EXPECT_EQ(pelvane::readFileBytes(target), QByteArray("OLD\r\n"));
        run.link.close(100);
    }
}

TEST(LineReceive, CtrlZEndsTheFileAndStaysInIt)
{
    LineRun run;
    const QString target = tempFile(QByteArray(), QStringLiteral("in.nc"));
    // A Ctrl-Z is looked for when a block is written: a short last block waits
    // for the quiet period.
    AsciiSettings s;
    s.options.eofTimeoutTicks = 4;
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Receive, target, s));
    const QByteArray sent = program(300);
    // 300 lines are 8479 bytes, or 141 blocks and 19 bytes. The Ctrl-Z and TRAILING make the last
    // block 28 bytes long, so it is written after the quiet period, and the text behind the Ctrl-Z
    // is cut off then.
    run.line.peer->write(sent + "\x1a" + "TRAILING");
    EXPECT_EQ(run.waitEnd(), 0);
    EXPECT_EQ(pelvane::readFileBytes(target), sent + "\x1a");
    EXPECT_EQ(run.lastLog(), lfReceiveOk);
}

TEST(LineReceive, QuietPeriodEndsTheFileAndAnEmptyReceiveKeepsTheOldOne)
{
    {
        LineRun run;
        const QString target = tempFile(QByteArray(), QStringLiteral("quiet.nc"));
        AsciiSettings s;
        s.options.eofTimeoutTicks = 4;
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Receive, target, s));
        // 74 + 3 = 77 bytes: one full block, and 17 bytes that only the quiet period brings into
        // the file.
        const QByteArray sent = program(3) + "M30"; // ends inside a block
        run.line.peer->write(sent);
        EXPECT_EQ(run.waitEnd(), 0);
        EXPECT_EQ(pelvane::readFileBytes(target), sent);
    }
    {
        LineRun run;
        const QString target = tempFile("OLD PROGRAM\r\n", QStringLiteral("kept.nc"));
        AsciiSettings s;
        s.options.eofTimeoutTicks = 4;
        ASSERT_TRUE(run.start(AsciiTransfer::Direction::Receive, target, s));
        // The same quiet period that ends a receive successfully once data has come is a time-out
        // error when nothing has, and the old file is left alone.
        EXPECT_EQ(run.waitEnd(), ecTimeout);
        EXPECT_EQ(run.lastLog(), lfReceiveFail);
        EXPECT_EQ(pelvane::readFileBytes(target), QByteArray("OLD PROGRAM\r\n"));
    }
}

TEST(AsciiXfr, ReceivesWhatWeSend)
{
    LineRun run;
    const QString out = tempFile(QByteArray(), QStringLiteral("xfr-out.nc"));
    QProcess xfr;
    // The process reads the peer's end of the line as its standard input. Our own peer has to be
    // closed, because two readers would share out the bytes between them.
    xfr.setStandardInputFile(run.line.pair.peerSide());
    run.line.peer->close(); // ascii-xfr is the peer now
    // The timeout command ends ascii-xfr after 20 s if it never sees its end mark. -r receives,
    // and -n turns off line-end conversion, without which the byte comparison would not hold.
    xfr.start(QStringLiteral("timeout"), {QStringLiteral("20"), QStringLiteral("ascii-xfr"), QStringLiteral("-r"),
                                         QStringLiteral("-n"), out});
    ASSERT_TRUE(xfr.waitForStarted(3000));
    // Gives ascii-xfr time to set up the line before data arrives.
    QThread::msleep(100);
    const QByteArray file = program(100);
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Transmit, tempFile(file)));
    EXPECT_EQ(run.waitEnd(), 0);
    // The port is still open after the transfer has finished, so the end mark can be written
    // directly.
    run.link.write(QByteArray(1, char(26))); // our sender never sends a Ctrl-Z; ascii-xfr stops at one
    ASSERT_TRUE(xfr.waitForFinished(10000));
    EXPECT_EQ(pelvane::readFileBytes(out), file);
}

TEST(AsciiXfr, WeReceiveWhatItSends)
{
    LineRun run;
    const QString target = tempFile(QByteArray(), QStringLiteral("xfr-in.nc"));
    const QByteArray file = program(100);
    const QString source = tempFile(file, QStringLiteral("xfr-src.nc"));
    run.line.peer->close();
    AsciiSettings s;
    // The quiet period runs from the start of the receive, before the other program is even
    // launched, so its 10 ticks (550 ms) must also cover the shell and ascii-xfr starting up.
    s.options.eofTimeoutTicks = 10;
    ASSERT_TRUE(run.start(AsciiTransfer::Direction::Receive, target, s));
    // The source file and the device are handed over as $1 and $2 and quoted in the script, so
    // their paths need no escaping; the second sh only fills $0. -s sends, and -e adds a Ctrl-Z at
    // the end.
    QProcess xfr;
    // -s keeps reading its standard input: give it the line itself.
    xfr.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                     QStringLiteral("timeout 20 ascii-xfr -s -e \"$1\" < \"$2\" > \"$2\""),
                                     QStringLiteral("sh"), source, run.line.pair.peerSide()});
    ASSERT_TRUE(xfr.waitForStarted(3000));
    EXPECT_EQ(run.waitEnd(10000), 0);
    // The Ctrl-Z that ascii-xfr sent is kept in the received file, so it is expected after the
    // source's bytes.
    EXPECT_EQ(pelvane::readFileBytes(target), file + "\x1a");
    xfr.waitForFinished(5000);
}

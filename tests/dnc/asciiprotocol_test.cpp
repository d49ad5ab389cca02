/*
 * Drives AsciiTransfer one step at a time against a FakeFrame, so that bytes, delays, end codes
 * and log entries can be checked without a port or real waiting. A send test writes a temporary
 * file, runs it through the frame and compares the frame's output; a receive test feeds the
 * frame's input and reads the target file back. The numbers that recur are the 60-byte block, the
 * 55 ms tick and the 250 ms of busy-waiting allowed per step. Paths pass as encoded byte strings,
 * because the transfer takes a std::string.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "platform/app/textfile.h"
#include "tests/dnc/fakeframe.h"
#include "tests/support/modal.h"

using namespace pelvane::dnc;
using pelvane::serial::Trigger;

namespace {

std::string writeTemp(const std::string &bytes, const QString &name = QStringLiteral("prog.nc"))
{
    const QString path = testsupport::tempFolder() + '/' + name;
    pelvane::writeFileAtomically(path, QByteArray::fromStdString(bytes));
    return QFile::encodeName(path).toStdString();
}

std::string readAll(const std::string &path)
{
    return pelvane::readFileBytes(QFile::decodeName(path.c_str())).toStdString();
}

AsciiSettings withOptions(const std::function<void(AsciiOptions &)> &f)
{
    AsciiSettings s;
    f(s.options);
    return s;
}

// The transfer is gone when this returns, so later checks rely on what the frame recorded. Each
// call needs a fresh frame, as the output is appended and the ended flag is not reset.
std::string sendThrough(const std::string &file, const AsciiSettings &s, FakeFrame &frame)
{
    AsciiTransfer t(AsciiTransfer::Direction::Transmit, writeTemp(file), s);
    EXPECT_TRUE(frame.start(t));
    frame.run(t);
    EXPECT_TRUE(frame.ended);
    return frame.out;
}

// Pacing delays and the transmit time-out share one timer. Armings equal to the time-out are
// dropped, which leaves the pauses; a test with another time-out has to pass its value.
std::vector<int> delayTimers(const FakeFrame &f, int timeout = 65000)
{
    std::vector<int> out;
    for (int t : f.timers)
        if (t != timeout)
            out.push_back(t);
    return out;
}

} // namespace

TEST(AsciiOptions, DelaysBecomeTicksRoundedUp)
{
    AsciiOptions o;
    // A tick is 55 ms and a part of a tick counts as a whole one: 55 ms gives 1, 56 ms gives 2,
    // and 300 ms gives 6 (5.45 rounded up).
    o.setDelays(55, 56);
    EXPECT_EQ(o.charDelayTicks(), 1);
    EXPECT_EQ(o.lineDelayTicks(), 2);
    o.setDelays(0, 300);
    EXPECT_EQ(o.charDelayTicks(), 0);
    EXPECT_EQ(o.lineDelayTicks(), 6);
    // The milliseconds are kept unrounded beside the ticks, because short delays are busy-waited
    // in milliseconds.
    EXPECT_EQ(o.lineDelayMs, 300);
}

// One row of the table: the treatment of CR and of LF, the file's bytes, and what must come out
// when sending and when receiving. Both directions follow the same rules.
struct TranslationCase
{
    AsciiEOLTranslation cr, lf;
    std::string file, sent, received;
};

TEST(AsciiTransfer, LineEndTranslationsBothWays)
{
    // Holds a lone CR, a lone LF, a CR LF pair and an end without a line end. The pair shows that
    // each byte is translated without a look at its neighbour: adding LF after CR turns C CR LF
    // into C CR LF LF.
    const std::string in = "A\rB\nC\r\nD";
    const TranslationCase cases[] = {
        {aetNone, aetNone, in, in, in},
        {aetAddLFAfter, aetNone, in, "A\r\nB\nC\r\n\nD", "A\r\nB\nC\r\n\nD"},
        {aetAddCRBefore, aetNone, in, in, in}, // acts on LF only
        {aetStrip, aetNone, in, "AB\nC\nD", "AB\nC\nD"},
        {aetNone, aetStrip, in, "A\rBC\rD", "A\rBC\rD"},
        {aetNone, aetAddCRBefore, in, "A\rB\r\nC\r\r\nD", "A\rB\r\nC\r\r\nD"},
        {aetNone, aetAddLFAfter, in, in, in}, // acts on CR only
        {aetStrip, aetStrip, in, "ABCD", "ABCD"},
    };
    for (const TranslationCase &c : cases) {
        const AsciiSettings s = withOptions([&](AsciiOptions &o) {
            o.crTranslation = c.cr;
            o.lfTranslation = c.lf;
        });
        FakeFrame send;
        EXPECT_EQ(sendThrough(c.file, s, send), c.sent) << c.cr << "/" << c.lf;
        EXPECT_EQ(send.endCode, 0);

        FakeFrame recv;
        const std::string target = writeTemp("", QStringLiteral("recv.nc"));
        AsciiTransfer r(AsciiTransfer::Direction::Receive, target, s);
        // The Ctrl-Z falls inside a short block, so the end comes from the time-out that run()
        // fires. It is stored with the text, which is why the expected file carries it too.
        recv.feed(c.file + "\x1a");
        ASSERT_TRUE(recv.start(r));
        recv.run(r);
        EXPECT_EQ(recv.endCode, 0);
        EXPECT_EQ(readAll(target), c.received + "\x1a") << c.cr << "/" << c.lf;
    }
}

TEST(AsciiTransfer, TranslatedBytesCountTwice)
{
    FakeFrame f;
    AsciiTransfer t(AsciiTransfer::Direction::Transmit, writeTemp("A\rB\r"),
                    withOptions([](AsciiOptions &o) { o.crTranslation = aetAddLFAfter; }));
    ASSERT_TRUE(f.start(t));
    f.run(t);
    // Four bytes in the file, but each CR goes out as two: 1 + 2 + 1 + 2 = 6.
    EXPECT_EQ(t.report().bytesTransferred, 6);
}

TEST(AsciiTransfer, CtrlZIsNeverSentAndSuppressionSkipsTheRestOfItsBlock)
{
    // The literal is split after \x1a because C and D are hex digits and would be read as part of
    // the escape. 2 + 1 + 2 + 55 bytes fill the first block of 60 exactly, so NEXT opens the
    // second block and survives when suppression drops the rest of the first.
    std::string file = "AB\x1a" "CD" + std::string(55, 'x') + "NEXT";
    FakeFrame plain;
    EXPECT_EQ(sendThrough(file, AsciiSettings{}, plain), "ABCD" + std::string(55, 'x') + "NEXT");
    FakeFrame suppressed;
    EXPECT_EQ(sendThrough(file, withOptions([](AsciiOptions &o) { o.suppressCtrlZ = true; }), suppressed), "ABNEXT");
}

TEST(AsciiTransfer, SendsIn60ByteBlocksAndDrainsAfterTheLastBlock)
{
    // Sizes on both sides of one and two full blocks; at 60 and 120 there is no short block to
    // mark the end of the file.
    for (const int size : {1, 59, 60, 61, 119, 120, 150}) {
        std::string file;
        for (int i = 0; i < size; ++i)
            file.push_back(char('A' + i % 26));
        FakeFrame f;
        f.lineDrains = false;
        AsciiTransfer t(AsciiTransfer::Direction::Transmit, writeTemp(file), AsciiSettings{});
        ASSERT_TRUE(f.start(t));
        // With the line not draining and timers held back, run() returns as soon as the transfer
        // has nothing left but its wait for the drain. With timers on, the time-out would fire
        // instead.
        f.run(t, false);
        // The transfer waits for the output to drain after its last block, exact
        // multiples of the block length included.
        ASSERT_FALSE(f.ended) << size;
        EXPECT_EQ(t.state(), 5) << size;
        // Armed for 0 bytes used, which means the output must be completely empty.
        EXPECT_EQ(f.outUsedArmed, 0);
        f.lineDrains = true;
        f.run(t);
        ASSERT_TRUE(f.ended);
        EXPECT_EQ(f.endCode, 0);
        EXPECT_EQ(f.out, file);
        // Rounded up to whole blocks: 60 bytes give 1, 61 give 2 and 150 give 3; no empty extra
        // block is counted for 120.
        EXPECT_EQ(t.report().blockNumber, (size + 59) / 60) << size;
        EXPECT_EQ(t.report().status, psEndFile);
        EXPECT_EQ(f.logs, (std::vector<int>{lfTransmitStart, lfTransmitOk}));
    }
}

TEST(AsciiTransfer, NoStaleByteAfterATimerPauseOnTheLastByteOfABlock)
{
    // A CR at the end of a full block and at the end of the file, both paused by the timer.
    const std::string file = std::string(59, 'G') + "\r" + "X1\r";
    FakeFrame f;
    AsciiSettings s = withOptions([](AsciiOptions &o) { o.setDelays(0, 300); });
    EXPECT_EQ(sendThrough(file, s, f), file);
    // 300 ms does not fit the busy-wait budget, so both line ends take the timer with 6 ticks.
    EXPECT_EQ(delayTimers(f), (std::vector<int>{6, 6}));

    FakeFrame chars;
    AsciiSettings slow = withOptions([](AsciiOptions &o) { o.setDelays(250, 0); });
    EXPECT_EQ(sendThrough("ABC", slow, chars), "ABC");
    // 250 ms already counts as too long for a busy-wait: each character takes the timer with 5
    // ticks (4.5 rounded up).
    EXPECT_EQ(delayTimers(chars), (std::vector<int>{5, 5, 5}));
}

TEST(AsciiTransfer, PacingBusyWaitsUpTo250MsPerStepThenUsesTheTimer)
{
    FakeFrame lines;
    sendThrough("A\rB\rC\rD\r", withOptions([](AsciiOptions &o) { o.setDelays(0, 100); }), lines);
    // Two line ends of a step busy-wait, the third takes the timer (2 ticks), and
    // the step after it starts a new 250 ms budget.
    EXPECT_EQ(lines.busyWaits, (std::vector<int>{100, 100, 100}));
    // 100 + 100 ms stays under 250, a third 100 would pass it. The timer pause closes the step,
    // and the fourth line end is busy-waited again, hence three waits and one arming.
    EXPECT_EQ(delayTimers(lines), (std::vector<int>{2}));

    FakeFrame chars;
    sendThrough(std::string(30, 'c'), withOptions([](AsciiOptions &o) { o.setDelays(10, 0); }), chars);
    // 24 waits make 240 ms; the 25th would reach 250 and takes the timer with 1 tick. The
    // remaining 5 characters are busy-waited in the next step, so 24 + 1 + 5 = 30.
    EXPECT_EQ(chars.busyWaits.size(), 24u + 5u);
    EXPECT_EQ(delayTimers(chars), (std::vector<int>{1}));

    FakeFrame eol;
    // The file has only LFs, and the CRs are put in by the translation. Those inserted CRs must
    // not set off the line delay.
    sendThrough("A\nB\n", withOptions([](AsciiOptions &o) {
                    o.setDelays(0, 300);
                    o.lfTranslation = aetAddCRBefore;
                }),
                eol);
    EXPECT_TRUE(delayTimers(eol).empty()) << "the line delay follows the end-of-line byte of the file";
}

TEST(AsciiTransfer, NoRoomInTheOutputWithinTheTimeoutFails)
{
    FakeFrame f;
    // The room event never fires, so the only thing left for run() is the 20-tick time-out.
    f.roomInOutput = false;
    AsciiSettings s;
    s.transmitTimeoutTicks = 20;
    AsciiTransfer t(AsciiTransfer::Direction::Transmit, writeTemp("G0 X1\r\n"), s);
    ASSERT_TRUE(f.start(t));
    f.run(t);
    EXPECT_TRUE(f.ended);
    EXPECT_EQ(f.endCode, ecTimeout);
    EXPECT_EQ(f.logs, (std::vector<int>{lfTransmitStart, lfTransmitFail}));
}

TEST(AsciiTransfer, CancelIsLoggedAsAFailure)
{
    FakeFrame f;
    // The line is kept from draining so that the transfer is still waiting when the cancel
    // arrives; otherwise it would have ended well before.
    f.lineDrains = false;
    AsciiTransfer t(AsciiTransfer::Direction::Transmit, writeTemp(std::string(200, 'a')), AsciiSettings{});
    ASSERT_TRUE(f.start(t));
    f.run(t, false);
    t.step(Trigger::Cancel);
    EXPECT_TRUE(f.ended);
    EXPECT_EQ(f.endCode, ecCancelRequested);
    // Output still queued has to be thrown away on a cancel, or the machine would go on receiving
    // it.
    EXPECT_GE(f.discardedOutput, 1);
    EXPECT_EQ(f.logs.back(), lfTransmitFail);
    EXPECT_TRUE(t.done());
}

TEST(AsciiTransfer, MissingFileIsAnErrorNotAnEmptySend)
{
    FakeFrame f;
    AsciiTransfer t(AsciiTransfer::Direction::Transmit, "/nonexistent/folder/prog.nc", AsciiSettings{});
    // The failure comes from prepare(), so no step runs, yet the frame has already been told the
    // end code.
    EXPECT_FALSE(f.start(t));
    EXPECT_TRUE(f.ended);
    EXPECT_EQ(f.endCode, ecFileNotFound);
    EXPECT_TRUE(f.out.empty());
}

TEST(AsciiReceive, CtrlZInTheLastByteOfABlockEndsTheFileAtOnce)
{
    FakeFrame f;
    const std::string target = writeTemp("", QStringLiteral("r.nc"));
    AsciiTransfer t(AsciiTransfer::Direction::Receive, target, AsciiSettings{});
    // The Ctrl-Z is byte 60 and completes the block, so the block's write finds it. What follows
    // it must not reach the file.
    f.feed(std::string(59, 'r') + "\x1a" + "AFTER");
    ASSERT_TRUE(f.start(t));
    f.run(t);
    EXPECT_EQ(f.endCode, 0);
    EXPECT_EQ(readAll(target), std::string(59, 'r') + "\x1a");
    EXPECT_EQ(f.logs, (std::vector<int>{lfReceiveStart, lfReceiveOk}));
}

TEST(AsciiReceive, QuietPeriodEndsTheFileCountedFromTheLastBlockWrite)
{
    FakeFrame f;
    const std::string target = writeTemp("", QStringLiteral("q.nc"));
    AsciiSettings s;
    s.options.eofTimeoutTicks = 4;
    AsciiTransfer t(AsciiTransfer::Direction::Receive, target, s);
    ASSERT_TRUE(f.start(t));
    const size_t armedAtStart = f.timers.size();
    // 90 bytes make one full block, which is written and arms the timer once, and leave 30
    // waiting.
    f.feed(std::string(90, 'q'));
    t.step(Trigger::DataAvailable);
    EXPECT_EQ(f.timers.size(), armedAtStart + 1) << "only the block write re-arms the time-out";
    // Now 40 bytes wait, still short of a block, so nothing is written and the timer stays as it
    // was.
    f.feed(std::string(10, 'q'));
    t.step(Trigger::DataAvailable);
    EXPECT_EQ(f.timers.size(), armedAtStart + 1) << "single characters do not re-arm it";
    // The time-out writes the 40 waiting bytes and ends the transfer as a success, because data
    // had arrived.
    f.run(t);
    EXPECT_EQ(f.endCode, 0);
    EXPECT_EQ(readAll(target), std::string(100, 'q'));
}

TEST(AsciiReceive, NothingReceivedFailsAndKeepsTheOldFile)
{
    FakeFrame f;
    const std::string target = writeTemp("OLD PROGRAM\r\n", QStringLiteral("keep.nc"));
    AsciiTransfer t(AsciiTransfer::Direction::Receive, target, AsciiSettings{});
    ASSERT_TRUE(f.start(t));
    f.run(t);
    EXPECT_NE(f.endCode, 0);
    EXPECT_EQ(f.logs.back(), lfReceiveFail);
    EXPECT_EQ(readAll(target), "OLD PROGRAM\r\n");
    // The folder listing includes hidden files, so a leftover working file of either kind would
    // raise the count above 1.
    const QDir dir = QFileInfo(QFile::decodeName(target.c_str())).absoluteDir();
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

TEST(AsciiReceive, FailedReceiveKeepsTheOldFile)
{
    FakeFrame f;
    const std::string target = writeTemp("OLD\r\n", QStringLiteral("keep2.nc"));
    AsciiTransfer t(AsciiTransfer::Direction::Receive, target, AsciiSettings{});
    ASSERT_TRUE(f.start(t));
    // 130 bytes are more than two full blocks, so data has already been written when the cancel
    // comes. The old file can only survive if those blocks go somewhere other than the target
    // until the receive succeeds.
    f.feed(std::string(130, 'n'));
    t.step(Trigger::DataAvailable);
    t.step(Trigger::Cancel);
    EXPECT_EQ(f.endCode, ecCancelRequested);
    EXPECT_EQ(f.logs.back(), lfReceiveFail);
    EXPECT_EQ(readAll(target), "OLD\r\n");
}

TEST(AsciiReceive, TargetThatCannotBeCreatedIsAnError)
{
    const std::string file = writeTemp("x", QStringLiteral("plain"));
    // A path below a plain file, a folder that does not exist, and no name at all.
    for (const std::string &target : {file + "/under-a-file.nc", std::string("/nonexistent/dir/x.nc"), std::string()}) {
        FakeFrame f;
        AsciiTransfer t(AsciiTransfer::Direction::Receive, target, AsciiSettings{});
        // Unlike a missing file to send, a bad target passes prepare() and fails in a later step,
        // so start() returns true.
        ASSERT_TRUE(f.start(t));
        f.run(t);
        EXPECT_TRUE(f.ended) << target;
        EXPECT_NE(f.endCode, 0) << target;
        if (target.empty()) {
            EXPECT_EQ(f.endCode, ecNoFilename);
        }
    }
}

/*
 * Tests the COM port mapping and SerialLink against a pseudo-terminal pair instead of a real port.
 * Line sets up the pair, the peer and a link for COM7; a test then writes or starts a
 * ScriptedTransfer, and judges the result by the bytes and times the peer recorded. The end of a
 * transfer arrives as the transferFinished signal, so the tests wait for it with waitUntil(),
 * which runs the event loop. The transfer tests call startTransfer() without open(), so it has to
 * work on a link that was just given its settings.
 */
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/serial/portmap.h"
#include "platform/serial/seriallink.h"
#include "tests/platform/serial/ptypair.h"

using namespace pelvane::serial;
using testsupport::waitUntil;

namespace {

constexpr int kCom = 7;

PortSettings settingsFor(int com)
{
    PortSettings s;
    s.comNumber = com;
    return s;
}

// Sends its bytes one per timer trigger, then waits for the output to drain.
class ScriptedTransfer : public SerialTransfer
{
public:
    ScriptedTransfer(QByteArray bytes, int ticks) : m_bytes(std::move(bytes)), m_ticks(ticks) {}
    bool prepare(TransferFrame &frame) override
    {
        // Kept for step() and end(), so the frame has to stay alive until the transfer has ended.
        m_frame = &frame;
        return true;
    }
    // For the bytes "AB", None sends A and sets the timer, the first Timer sends B, and the second
    // finds no byte left and arms OutputUsed, whose trigger ends the transfer with 0. A None after
    // the first byte is ignored, so the timer alone sets the pace.
    void step(Trigger t) override
    {
        if (m_done)
            return;
        if (t == Trigger::ModemStatus || t == Trigger::Cancel) {
            end(t == Trigger::ModemStatus ? -6014 : -6005);
            return;
        }
        if (t == Trigger::OutputUsed) {
            end(0);
            return;
        }
        if ((t == Trigger::None && m_next == 0) || t == Trigger::Timer) {
            if (m_next < m_bytes.size()) {
                m_frame->putChar(std::uint8_t(m_bytes.at(m_next++)));
                m_frame->setTimer(m_ticks);
            } else {
                m_frame->armOutputUsed(0);
            }
        }
    }
    bool done() const override { return m_done; }
    int statusIntervalTicks() const override { return 10; }

private:
    void end(int code)
    {
        // Set before endTransfer(), so done() is already true during that call and step() ignores
        // any later trigger.
        m_done = true;
        m_frame->endTransfer(code);
    }
    QByteArray m_bytes;
    int m_ticks;
    qsizetype m_next = 0;
    bool m_done = false;
    TransferFrame *m_frame = nullptr;
};

// The test line with the link's port set to it.
struct Line : testsupport::PtyLine
{
    // A member of the derived struct, so the link is destroyed before the peer and the
    // pseudo-terminals it is connected to.
    SerialLink link;
    Line() : PtyLine(kCom)
    {
        EXPECT_TRUE(pair.ok());
        EXPECT_TRUE(peer && peer->ok());
        link.setSettings(settingsFor(kCom));
    }
};

} // namespace

TEST(PortMap, SettingNamesTheDeviceElseTheStandardPort)
{
    testsupport::mapComPort(9, QStringLiteral("/dev/null"));
    EXPECT_EQ(devicePath(9), QStringLiteral("/dev/null"));
    EXPECT_EQ(devicePath(0), QString());
    // mapComPort() above has already moved the settings to the private folder, so this leaves the
    // user's own alone. Without an entry COM12 becomes ttyS11, as the device names count from 0.
    QSettings().remove(QStringLiteral("Ports/COM12"));
    EXPECT_EQ(devicePath(12), QStringLiteral("/dev/ttyS11"));

    testsupport::mapComPort(10, QStringLiteral("/nonexistent/tty"));
    // The checks in the loop would pass on an empty list; this flag makes sure that COM9 was
    // listed.
    bool sawNine = false;
    for (const PortEntry &e : availablePorts()) {
        EXPECT_NE(e.number, 10) << "a mapped device that does not exist is not listed";
        if (e.number == 9) {
            sawNine = true;
            EXPECT_EQ(e.label(), QStringLiteral("Direct to COM9"));
            EXPECT_EQ(e.device, QStringLiteral("/dev/null"));
        }
    }
    EXPECT_TRUE(sawNine);
}

TEST(SerialLink, OpenFailuresSayWhichPortAndWhy)
{
    SerialLink link;
    QString error;
    EXPECT_FALSE(link.open(&error));
    EXPECT_FALSE(error.isEmpty());

    testsupport::mapComPort(11, QStringLiteral("/dev/pts/no-such-pty"));
    link.setSettings(settingsFor(11));
    EXPECT_FALSE(link.open(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("COM11"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("/dev/pts/no-such-pty")));
    EXPECT_FALSE(link.isOpen());
}

TEST(SerialLink, BusyPortIsRefused)
{
    Line line;
    ASSERT_TRUE(line.link.open());
    SerialLink second;
    second.setSettings(settingsFor(kCom));
    QString error;
    EXPECT_FALSE(second.open(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("COM7"))) << error.toStdString();
}

TEST(SerialLink, CloseLetsQueuedOutputLeaveFirst)
{
    Line line;
    ASSERT_TRUE(line.link.open());
    QByteArray data;
    // The repeated alphabet makes a lost or swapped byte show in the comparison. The peer reads on
    // its own thread, so it can empty the line while close() holds up this one.
    for (int i = 0; i < 200000; ++i)
        data.append(char('A' + i % 26));
    ASSERT_TRUE(line.link.write(data));
    line.link.close();
    EXPECT_FALSE(line.link.isOpen());
    EXPECT_TRUE(line.peer->waitFor(size_t(data.size()), 5000));
    EXPECT_EQ(line.peer->received(), data);
}

TEST(SerialLink, XoffHoldsOutputUntilXonOnly)
{
    Line line;
    ASSERT_TRUE(line.link.open()); // DTR/RTS calls fail on a pty: no reason to refuse the port
    line.peer->write(QByteArray(1, char(19)));
    // Byte 19 is XOFF. It has to reach the link before the write below, or the text could leave
    // unhindered.
    QThread::msleep(50);
    ASSERT_TRUE(line.link.write("G0 X1\r\n"));
    EXPECT_FALSE(line.link.drain(200)); // held by XOFF: a time-out, not a failure
    EXPECT_EQ(line.peer->count(), 0u);
    line.peer->write("A"); // any other byte must not resume the output
    // Gives wrongly resumed output time to arrive; a count read at once could be 0 in either case.
    QThread::msleep(100);
    EXPECT_EQ(line.peer->count(), 0u);
    line.peer->write(QByteArray(1, char(17)));
    EXPECT_TRUE(line.link.drain(2000));
    EXPECT_TRUE(line.peer->waitFor(7, 2000));
    EXPECT_EQ(line.peer->received(), QByteArray("G0 X1\r\n"));
    EXPECT_TRUE(line.link.isOpen());
}

TEST(SerialLink, TransferKeepsItsPacingWhileTheGuiThreadIsBlocked)
{
    Line line;
    QSignalSpy finished(&line.link, &SerialLink::transferFinished);
    ASSERT_TRUE(line.link.startTransfer(std::make_unique<ScriptedTransfer>("ABCDEF", 2)));
    // Six bytes, each followed by a timer of about 110 ms, take some 660 ms, so the pacing has to
    // run its whole course within this sleep.
    QThread::msleep(800); // the GUI thread does nothing for a while
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 3000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    const auto stamps = line.peer->stamps();
    ASSERT_EQ(stamps.size(), 6u);
    // A pseudo-terminal delivers single bytes with some ms of jitter: each gap
    // loosely, the mean closely.
    for (size_t i = 1; i < stamps.size(); ++i) {
        const double gap = std::chrono::duration<double, std::milli>(stamps[i].at - stamps[i - 1].at).count();
        EXPECT_NEAR(gap, 110.0, 40.0) << "byte " << i;
    }
    // Six stamps enclose five gaps, so about 550 ms from first to last gives 110 ms. The jitter of
    // the two end bytes is divided by five, which allows the tighter limit.
    const double mean = std::chrono::duration<double, std::milli>(stamps.back().at - stamps.front().at).count() / 5;
    EXPECT_NEAR(mean, 110.0, 10.0);
    EXPECT_FALSE(line.link.transferRunning());
}

TEST(SerialLink, OneTransferAtATime)
{
    Line line;
    QSignalSpy finished(&line.link, &SerialLink::transferFinished);
    ASSERT_TRUE(line.link.startTransfer(std::make_unique<ScriptedTransfer>("AB", 1)));
    QString error;
    EXPECT_FALSE(line.link.startTransfer(std::make_unique<ScriptedTransfer>("XY", 1), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 3000));
    // Two ticks are about 110 ms, so 100 ms is longer than the one tick used here, and bytes of
    // the refused "XY" transfer would still be seen.
    line.peer->waitQuiet(100);
    EXPECT_EQ(line.peer->received(), QByteArray("AB"));
}

TEST(SerialLink, UnpluggedLineEndsTheTransfer)
{
    Line line;
    QSignalSpy finished(&line.link, &SerialLink::transferFinished);
    // At about 110 ms a byte, 100 bytes would take some 11 s, so the transfer cannot finish by
    // itself within the 2 s wait below.
    ASSERT_TRUE(line.link.startTransfer(std::make_unique<ScriptedTransfer>(QByteArray(100, 'x'), 2)));
    ASSERT_TRUE(line.peer->waitFor(2, 2000));
    line.peer->close();
    line.pair.unplug();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 2000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), -6014);
    line.link.close();
    EXPECT_FALSE(line.link.isOpen());
}

TEST(SerialLink, CancelReachesTheTransfer)
{
    Line line;
    QSignalSpy finished(&line.link, &SerialLink::transferFinished);
    ASSERT_TRUE(line.link.startTransfer(std::make_unique<ScriptedTransfer>(QByteArray(100, 'x'), 2)));
    // One byte at the peer proves that the transfer is under way before it is cancelled. The code
    // -6005 is what step() reports for the Cancel trigger.
    ASSERT_TRUE(line.peer->waitFor(1, 2000));
    line.link.cancelTransfer();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 2000));
    EXPECT_EQ(finished.at(0).at(0).toInt(), -6005);
}

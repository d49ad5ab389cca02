/*
 * Gives the serial tests a line without hardware: socat joins two pseudo-terminals, the program
 * opens one by its COM number and TestPeer plays the device on the other. PtyPair must know both
 * device names before mapComPort() can store the near one and a TestPeer can open the far one;
 * PtyLine takes these steps in that order. TestPeer reads on its own thread and shares its stamps
 * under a mutex and its byte count as an atomic. The waiting functions poll from the caller's
 * thread while they keep Qt events running.
 */
#include "tests/platform/serial/ptypair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "tests/support/modal.h"

namespace testsupport {

void mapComPort(int n, const QString &device)
{
    static bool pointed = false;
    if (!pointed) {
        // setPath() affects only QSettings objects created afterwards, so it must come before the
        // one below.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tempFolder());
        pointed = true;
    }
    QSettings settings;
    settings.setValue(QStringLiteral("Ports/COM%1").arg(n), device);
    settings.sync();
}

PtyPair::PtyPair()
{
    m_socat.setProcessChannelMode(QProcess::SeparateChannels);
    m_socat.start(QStringLiteral("socat"),
                  {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                   QStringLiteral("pty,raw,echo=0")});
    if (!m_socat.waitForStarted(3000))
        return;
    QByteArray err;
    QElapsedTimer t;
    t.start();
    const QRegularExpression pty(QStringLiteral("PTY is (\\S+)"));
    // The notices can arrive in pieces, so they are gathered until socat says that both terminals
    // are joined. A notice "PTY is /dev/pts/5" then yields /dev/pts/5; with fewer than two such
    // names both sides stay empty and ok() is false.
    while (t.elapsed() < 5000 && !err.contains("starting data transfer loop")) {
        m_socat.waitForReadyRead(100);
        err += m_socat.readAllStandardError();
    }
    QStringList names;
    auto it = pty.globalMatch(QString::fromLocal8Bit(err));
    while (it.hasNext())
        names << it.next().captured(1);
    if (names.size() >= 2 && err.contains("starting data transfer loop")) {
        m_app = names.at(0);
        m_peer = names.at(1);
    }
}

PtyPair::~PtyPair() { unplug(); }

void PtyPair::unplug()
{
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(2000)) {
            m_socat.kill();
            m_socat.waitForFinished(2000);
        }
    }
}

TestPeer::TestPeer(const QString &device)
{
    m_fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    m_thread = std::thread([this] { run(); });
}

TestPeer::~TestPeer() { close(); }

// Joins the reader before closing the descriptor, so run() never polls a closed one. A second
// call, as from the destructor, finds nothing left to do.
void TestPeer::close()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void TestPeer::run()
{
    std::vector<char> buf(65536);
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0)
            continue;
        // A hung-up line makes poll() return at once, so the pause keeps this loop from spinning.
        // If POLLIN is set too, the remaining bytes are read first.
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            if (!(p.revents & POLLIN)) {
                ::usleep(2000);
                continue;
            }
        }
        const ssize_t n = ::read(m_fd, buf.data(), buf.size());
        if (n <= 0)
            continue;
        const auto now = Clock::now();
        std::lock_guard lock(m_mutex);
        for (ssize_t i = 0; i < n; ++i)
            m_stamps.push_back({now, std::uint8_t(buf[size_t(i)])});
        // Raised after the stamps are stored and still under the lock, so whoever sees the new
        // count also finds the bytes in received().
        m_count += size_t(n);
    }
}

void TestPeer::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else
            ::usleep(1000);
    }
}

QByteArray TestPeer::received() const
{
    std::lock_guard lock(m_mutex);
    QByteArray out;
    out.reserve(qsizetype(m_stamps.size()));
    for (const Stamp &s : m_stamps)
        out.append(char(s.byte));
    return out;
}

std::vector<TestPeer::Stamp> TestPeer::stamps() const
{
    std::lock_guard lock(m_mutex);
    return m_stamps;
}

bool TestPeer::waitFor(size_t n, int timeoutMs) const
{
    return waitUntil([&] { return m_count.load() >= n; }, timeoutMs);
}

// The quiet time counts from the call, so this returns after quietMs even if no byte ever came.
void TestPeer::waitQuiet(int quietMs, int timeoutMs) const
{
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    size_t last = m_count.load();
    while (total.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
        const size_t now = m_count.load();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            return;
        }
    }
}

PtyLine::PtyLine(int n) : com(n)
{
    if (!pair.ok())
        return;
    mapComPort(n, pair.appSide());
    peer = std::make_unique<TestPeer>(pair.peerSide());
}

// Tests pred() before the clock, so a condition that already holds gives true even with a time-out
// of 0.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testsupport

#pragma once
// A pseudo-terminal pair made by socat, and a peer on its far end that
// timestamps every byte it reads. The program side is reached as a COM number
// through the port map setting.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

// Points QSettings at a private folder (once) and maps COMn to a device.
void mapComPort(int n, const QString &device);

class PtyPair
{
public:
    PtyPair();  // starts socat; check ok()
    ~PtyPair();
    bool ok() const { return !m_app.isEmpty() && !m_peer.isEmpty(); }
    QString appSide() const { return m_app; }
    QString peerSide() const { return m_peer; }
    void unplug(); // ends socat: both sides hang up

private:
    QProcess m_socat;
    QString m_app, m_peer;
};

class TestPeer
{
public:
    using Clock = std::chrono::steady_clock;
    struct Stamp
    {
        Clock::time_point at;
        std::uint8_t byte;
    };

    explicit TestPeer(const QString &device);
    ~TestPeer();
    bool ok() const { return m_fd >= 0; }

    void write(const QByteArray &bytes);
    QByteArray received() const;
    std::vector<Stamp> stamps() const;
    size_t count() const { return m_count.load(); }
    // Waits until at least n bytes arrived; false on time-out.
    bool waitFor(size_t n, int timeoutMs) const;
    // Waits until nothing arrived for quietMs (at most timeoutMs in all).
    void waitQuiet(int quietMs, int timeoutMs = 10000) const;
    void close();

private:
    void run();
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_count{0};
    mutable std::mutex m_mutex;
    std::vector<Stamp> m_stamps;
    std::thread m_thread;
};

// A fresh pair with the peer open on its far end and COMn mapped to its near end.
struct PtyLine
{
    explicit PtyLine(int com);
    PtyPair pair;
    std::unique_ptr<TestPeer> peer;
    int com;
};

// Runs the Qt event loop until pred() holds or timeoutMs passed.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs);

} // namespace testsupport

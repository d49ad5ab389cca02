// Speed and accuracy of the ASCII transfer over socat pseudo-terminal pairs:
//   send 10 MB with pacing off (against minicom's ascii-xfr -s -n in the same run),
//   receive 10 MB while the main thread's event loop is watched for stalls,
//   line pacing of 300 ms and character pacing of 10 ms as seen at the peer.
// usage: bench_dnc [PROGRAM]   (without PROGRAM a 10 MB one is made by bench/make_program.py)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dnc/asciiprotocol.h"
#include "platform/serial/seriallink.h"

using namespace pelvane;
using Clock = std::chrono::steady_clock;

namespace {

// Two pseudo-terminals joined by a socat process: what is written to one comes out of the other.
// Where a link also exists it is declared after the Pair, so it is destroyed before its device
// goes away.
struct Pair
{
    QProcess socat;
    QString app, peer;
    Pair()
    {
        // With -d twice socat reports on its error output the device names it was given, which is
        // the only way to learn them.
        socat.start("socat", {"-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0"});
        socat.waitForStarted();
        QByteArray err;
        QElapsedTimer t;
        t.start();
        // The names are complete once socat announces its transfer loop. The wait ends after about
        // 5 s in any case.
        while (t.elapsed() < 5000 && !err.contains("starting data transfer loop")) {
            socat.waitForReadyRead(100);
            err += socat.readAllStandardError();
        }
        auto it = QRegularExpression("PTY is (\\S+)").globalMatch(QString::fromLocal8Bit(err));
        QStringList names;
        while (it.hasNext())
            names << it.next().captured(1);
        // With fewer than two names found, app and peer both stay empty.
        if (names.size() >= 2) {
            app = names[0];
            peer = names[1];
        }
    }
    ~Pair()
    {
        socat.terminate();
        socat.waitForFinished(2000);
    }
};

// Opens a terminal device with no echo and no CR/LF translation, so that byte comparisons hold.
// O_NOCTTY keeps the device from becoming the controlling terminal, and O_CLOEXEC keeps it out of
// the child processes the bench starts. The caller closes the descriptor.
int openRaw(const QString &dev)
{
    const int fd = ::open(dev.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Reads the peer side until `expect` bytes came (or the time is up), stamping each read.
struct Reader
{
    int fd;
    size_t expect;
    QByteArray data;
    std::vector<std::pair<Clock::time_point, size_t>> stamps; // time, bytes so far
    // Times of the first and the latest read that brought data, taken just after read() returned.
    // The rates are computed up to last, so the time spent in join() does not count.
    Clock::time_point first, last;
    std::thread thread;
    std::atomic<bool> stop{false};
    Reader(const QString &dev, size_t n) : fd(openRaw(dev)), expect(n)
    {
        // Room for everything is taken beforehand, so growing the buffer does not disturb the
        // timing.
        data.reserve(qsizetype(n));
        thread = std::thread([this] {
            std::vector<char> buf(1 << 16);
            while (!stop && size_t(data.size()) < expect) {
                pollfd p{fd, POLLIN, 0};
                // The short poll lets the thread look at stop at least every 20 ms or so even when
                // nothing arrives.
                if (::poll(&p, 1, 20) <= 0)
                    continue;
                const ssize_t r = ::read(fd, buf.data(), buf.size());
                if (r <= 0)
                    continue;
                const auto now = Clock::now();
                if (data.isEmpty())
                    first = now;
                last = now;
                data.append(buf.data(), r);
                stamps.push_back({now, size_t(data.size())});
            }
        });
    }
    // Has to be called once for each Reader: it ends the thread and closes the descriptor, and
    // destroying a thread that is still joinable would end the program. At the time limit it gives
    // up with whatever has arrived, and the caller's comparison then shows the mismatch.
    void join(int timeoutMs)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (size_t(data.size()) < expect && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
        thread.join();
        ::close(fd);
    }
};

// Largest gap between turns of the main thread's event loop while `running` holds.
struct StallWatch
{
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    // A 2 ms timer notes the time between its own turns. If something holds the main thread for 40
    // ms, the next turn comes about 40 ms after the previous one and worst becomes about 40. Time
    // in which no event is processed later on, as in Reader::join(), is not counted unless the
    // timer gets another turn.
    StallWatch()
    {
        timer.setInterval(2);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs one transfer to its end while keeping the main event loop turning, which both the finished
// signal and StallWatch depend on. Returns the transfer's own code, or 1 if it could not start or
// did not finish in time.
int runTransfer(serial::SerialLink &link, std::unique_ptr<dnc::AsciiTransfer> t, int timeoutMs)
{
    // Starts as a failure, so that running out of time is not taken for success.
    int code = 1;
    bool done = false;
    auto c = QObject::connect(&link, &serial::SerialLink::transferFinished, [&](int e) {
        code = e;
        done = true;
    });
    QString error;
    if (!link.startTransfer(std::move(t), &error)) {
        std::printf("start failed: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer w;
    w.start();
    while (!done && w.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(c);
    return code;
}

// Writes `bytes` to `path` and sends that file with the pacing of `s`.
void sendPaced(serial::SerialLink &link, const QString &path, const QByteArray &bytes, const dnc::AsciiSettings &s)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Closed before the transfer starts, so that all the bytes are in the file when it is read.
    f.close();
    runTransfer(link, std::make_unique<dnc::AsciiTransfer>(dnc::AsciiTransfer::Direction::Transmit,
                                                           QFile::encodeName(path).toStdString(), s),
                30000);
}

// The settings carry only a port number; the device behind it is looked up through the stored
// entry. com(2, "/dev/pts/5") stores that path under Ports/COM2 and returns settings with
// comNumber 2. Each case in main() uses a number of its own.
serial::PortSettings com(int n, const QString &device)
{
    QSettings().setValue(QStringLiteral("Ports/COM%1").arg(n), device);
    serial::PortSettings s;
    s.comNumber = n;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    // Comes before the first QSettings object, so the port entries written by com() land in the
    // temporary folder and not in the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.path());
    QString programPath = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path() + "/bench.nc";
    if (argc <= 1) {
        QProcess::execute("python3", {PELVANE_SOURCE_DIR "/bench/make_program.py", programPath, "285000"});
    }
    QFile pf(programPath);
    pf.open(QIODevice::ReadOnly);
    const QByteArray program = pf.readAll();
    pf.close();
    std::printf("program: %s, %lld bytes\n", qPrintable(programPath), (long long)program.size());
    const std::string programName = QFile::encodeName(programPath).toStdString();
    bool allOk = true;

    // --- ascii-xfr -s -n into a fresh pair ---
    double xfrRate = 0;
    {
        Pair pair;
        // The reader is listening before the sender starts, here and in the other sending cases,
        // so the first bytes are stamped when they come.
        Reader reader(pair.peer, size_t(program.size()));
        const auto t0 = Clock::now();
        // The shell gets the program as $1 and the device as $2; the extra "sh" fills $0. The
        // device serves as both input and output of ascii-xfr.
        QProcess::execute("sh", {"-c", "timeout 120 ascii-xfr -s -n \"$1\" < \"$2\" > \"$2\" 2>/dev/null", "sh",
                                 programPath, pair.app});
        reader.join(10000);
        const double t = ms(reader.last - t0);
        // Bytes per millisecond divided by 1000 gives decimal megabytes per second: 10,000,000
        // bytes in 2,000 ms are 5,000 per ms, or 5 MB/s.
        xfrRate = program.size() / t / 1000.0;
        const bool exact = reader.data == program;
        std::printf("ascii-xfr -s -n send : %8.1f ms  %6.2f MB/s  %s\n", t, xfrRate, exact ? "byte-exact" : "MISMATCH");
    }

    // --- our send, pacing off ---
    {
        Pair pair;
        serial::SerialLink link;
        link.setSettings(com(1, pair.app));
        Reader reader(pair.peer, size_t(program.size()));
        StallWatch watch;
        const auto t0 = Clock::now();
        const int code = runTransfer(
            link, std::make_unique<dnc::AsciiTransfer>(dnc::AsciiTransfer::Direction::Transmit, programName, dnc::AsciiSettings{}),
            120000);
        reader.join(10000);
        const double t = ms(reader.last - t0);
        const double rate = program.size() / t / 1000.0;
        const bool exact = reader.data == program;
        std::printf("our send             : %8.1f ms  %6.2f MB/s  %s, code %d, %.0f%% of ascii-xfr, main-loop stall max %lld ms\n",
                    t, rate, exact ? "byte-exact" : "MISMATCH", code, 100.0 * rate / xfrRate, watch.worst);
        // The rate has to reach 1 MB/s and also half of what ascii-xfr managed. With ascii-xfr at
        // 6 MB/s the limit is 3; at 1.5 MB/s the fixed floor of 1 decides.
        allOk = allOk && exact && code == 0 && rate >= 1.0 && rate >= xfrRate / 2 && watch.worst <= 50;
        link.close();
    }

    const bool sendOnly = qEnvironmentVariableIsSet("BENCH_DNC_SEND_ONLY"); // for profiling
    // --- our receive ---
    if (!sendOnly) {
        Pair pair;
        serial::SerialLink link;
        link.setSettings(com(2, pair.app));
        const QString target = tmp.path() + "/received.nc";
        dnc::AsciiSettings s;
        // The receiver ends after a quiet period of this many ticks, which the time computed below
        // has to leave out.
        s.options.eofTimeoutTicks = 2;
        StallWatch watch;
        bool done = false;
        int code = 1;
        QObject::connect(&link, &serial::SerialLink::transferFinished, [&](int e) {
            code = e;
            done = true;
        });
        link.startTransfer(std::make_unique<dnc::AsciiTransfer>(dnc::AsciiTransfer::Direction::Receive,
                                                                QFile::encodeName(target).toStdString(), s));
        const int fd = openRaw(pair.peer);
        // The closing 0x1A byte is part of what is compared: the received file must hold it too.
        const QByteArray sent = program + "\x1a";
        const auto t0 = Clock::now();
        // Writing blocks when the terminal's buffer is full, so it has a thread of its own; on the
        // main thread it would show up as a stall. A short write moves off by what was taken and
        // the rest follows.
        std::thread writer([&] {
            qsizetype off = 0;
            while (off < sent.size()) {
                const ssize_t n = ::write(fd, sent.constData() + off, size_t(std::min<qsizetype>(65536, sent.size() - off)));
                if (n > 0)
                    off += n;
            }
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Two ticks of 55 ms are taken off: 2,110 ms on the clock count as 2,000 ms of transfer.
        const double t = ms(Clock::now() - t0) - 2 * 55; // less the closing quiet period
        // The writer uses fd, so it has to end before the descriptor is closed.
        writer.join();
        ::close(fd);
        QFile rf(target);
        rf.open(QIODevice::ReadOnly);
        const bool exact = rf.readAll() == sent;
        std::printf("our receive          : %8.1f ms  %6.2f MB/s  %s, code %d, main-loop stall max %lld ms\n", t,
                    sent.size() / t / 1000.0, exact ? "nothing lost" : "MISMATCH", code, watch.worst);
        allOk = allOk && exact && code == 0 && watch.worst <= 50;
    }

    // --- line pacing 300 ms ---
    if (!sendOnly) {
        Pair pair;
        serial::SerialLink link;
        link.setSettings(com(3, pair.app));
        QByteArray lines;
        for (int i = 0; i < 20; ++i)
            lines += "N" + QByteArray::number(i) + " G1 X1\r\n";
        dnc::AsciiSettings s;
        // The first value is the pause per character, the second the pause per line, both in
        // milliseconds.
        s.options.setDelays(0, 300);
        Reader reader(pair.peer, size_t(lines.size()));
        sendPaced(link, tmp.path() + "/lines.nc", lines, s);
        reader.join(3000);
        // Each CR is followed by the pause: the LF arrives in the next read.
        std::vector<double> pauses;
        for (size_t i = 1; i < reader.stamps.size(); ++i) {
            const size_t before = reader.stamps[i - 1].second;
            // A gap counts only if the bytes so far end in CR. The first line, "N0 G1 X1" and CR,
            // makes 9 bytes, and byte 8 is the CR; the next read may bring its LF and the second
            // line up to its CR, 19 bytes in all, and byte 18 is a CR again.
            if (before > 0 && lines.at(qsizetype(before - 1)) == '\r')
                pauses.push_back(ms(reader.stamps[i].first - reader.stamps[i - 1].first));
        }
        double sum = 0, worst = 0;
        for (double p : pauses) {
            sum += p;
            // The target is 330 and not 300 because the timer runs in ticks of 55 ms: five ticks
            // are 275, six are 330.
            worst = std::max(worst, std::abs(p - 330.0));
        }
        // Without any pause the mean is 0, which is 330 ms off and fails the check below.
        const double mean = pauses.empty() ? 0 : sum / double(pauses.size());
        std::printf("line delay 300 ms    : %zu pauses, mean %.1f ms (timer 330 ms, off by %.1f), worst single %.1f ms off\n",
                    pauses.size(), mean, std::abs(mean - 330.0), worst);
        allOk = allOk && std::abs(mean - 330.0) <= 15.0;
    }

    // --- character pacing 10 ms ---
    if (!sendOnly) {
        Pair pair;
        serial::SerialLink link;
        link.setSettings(com(4, pair.app));
        const QByteArray chars(500, 'c');
        dnc::AsciiSettings s;
        s.options.setDelays(10, 0);
        Reader reader(pair.peer, size_t(chars.size()));
        sendPaced(link, tmp.path() + "/chars.nc", chars, s);
        reader.join(3000);
        // 500 characters have 499 gaps between them, so 4,990 ms from first to last read give 10
        // ms per character.
        const double perChar = ms(reader.last - reader.first) / double(chars.size() - 1);
        std::printf("char delay 10 ms     : %.2f ms per character (off by %.2f; every 25th pause is a 1-tick timer)\n",
                    perChar, perChar - 10.0);
        allOk = allOk && std::abs(perChar - 10.0) <= 2.0;
    }
    std::printf("%s\n", allOk ? "all targets met" : "TARGETS MISSED");
    // The exit status lets a script tell whether the targets were met; with BENCH_DNC_SEND_ONLY
    // set only the sending case decides it.
    return allOk ? 0 : 1;
}

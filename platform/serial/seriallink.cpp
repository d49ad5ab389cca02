/*
 * Runs one serial port, and at most one file transfer on it, on a worker thread. SerialLink hands
 * its calls to that thread and blocks until they return, except for cancelling, which is only
 * queued. Received bytes collect in m_in; a transfer's output collects in m_pending and goes on
 * through Qt's buffer to the kernel. Timers, port signals and a 5 ms poll lead to runStep(), which
 * steps the transfer and checks its armed output triggers. A transfer ends by setting a flag, and
 * it is torn down only after its step has returned.
 */
#include "platform/serial/seriallink.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace pelvane::serial {

// Owns the QSerialPort on the worker thread and is the frame of the running transfer.
class SerialWorker : public QObject, public TransferFrame
{
public:
    explicit SerialWorker(SerialLink *link) : m_link(link) {}

    // Must run on the worker thread after moveToThread(): the timers made here belong to the
    // thread that creates them and fire only in its event loop.
    void init()
    {
        m_clock.start();
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, [this] { runStep(Trigger::Timer); });
        m_statusTimer = new QTimer(this);
        m_statusTimer->setSingleShot(true);
        connect(m_statusTimer, &QTimer::timeout, this, [this] { runStep(Trigger::StatusTimer); });
        // Kernel queues drain without a signal, and a vanished device may say
        // nothing: look at both while a transfer runs.
        m_poll = new QTimer(this);
        m_poll->setInterval(5);
        m_poll->setTimerType(Qt::PreciseTimer);
        connect(m_poll, &QTimer::timeout, this, [this] {
            if (lineLost())
                m_lost = true;
            pickUpMissedInput();
            runStep(std::nullopt);
        });
    }

    // Ends without a transferFinished signal. The transfer is dropped before the port closes, and
    // undelivered output gets half a second to leave.
    void shutdown()
    {
        m_timer->stop();
        m_statusTimer->stop();
        m_poll->stop();
        if (m_transfer) {
            m_transfer.reset();
            m_link->m_running = false;
        }
        closePort(500);
    }

    // --- port ---

    bool isOpen() const { return m_port && m_port->isOpen(); }

    // An open port is left as it is and s is not looked at; new settings go through
    // changeSettings(). m_device is set before the checks, so device() also names a port that
    // failed to open.
    bool openPort(const PortSettings &s, QString *error)
    {
        if (isOpen())
            return true;
        const QString name = QStringLiteral("COM%1").arg(s.comNumber);
        if (s.comNumber < 1)
            return fail(error, QStringLiteral("No serial port is chosen."));
        m_device = devicePath(s.comNumber);
        if (!QFileInfo::exists(m_device))
            return fail(error, QStringLiteral("%1 (%2): the device does not exist.").arg(name, m_device));
        auto *port = new QSerialPort(this);
        port->setPortName(m_device);
        if (!port->open(QIODevice::ReadWrite)) {
            const QString why = port->errorString();
            delete port;
            return fail(error, QStringLiteral("%1 (%2) cannot be opened: %3").arg(name, m_device, why));
        }
        // applySettings() works on m_port, so it is set first; closePort() then cleans up if the
        // settings are refused. The signals are connected only afterwards, so errors raised during
        // the set-up do not reach onError().
        m_port = port;
        if (!applySettings(s, error)) {
            closePort(0);
            return false;
        }
        connect(m_port, &QSerialPort::readyRead, this, [this] {
            // Bytes are taken over even when no transfer runs; runStep() then returns at once and
            // they stay in m_in.
            m_in.append(m_port->readAll());
            runStep(Trigger::DataAvailable);
        });
        connect(m_port, &QSerialPort::bytesWritten, this, [this] { runStep(std::nullopt); });
        connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(e); });
        m_link->m_open = true;
        return true;
    }

    bool changeSettings(const PortSettings &s, QString *error)
    {
        if (!isOpen())
            return true; // the port takes them when it opens
        // The device paths are compared, not the port numbers: two numbers can be mapped to one
        // device, which then stays open.
        if (devicePath(s.comNumber) != m_device) {
            closePort(2000);
            return openPort(s, error);
        }
        // Bytes already queued should leave at the old speed and format. If they do not within two
        // seconds, the settings change all the same.
        drainOutput(2000);
        return applySettings(s, error);
    }

    void closePort(int drainMs)
    {
        if (!m_port)
            return;
        if (m_port->isOpen()) {
            if (!drainOutput(drainMs))
                ::tcflush(m_port->handle(), TCOFLUSH); // a held line must not hang the close
            m_port->close();
        }
        // Input not yet read goes with the port, so a later open starts with both buffers empty.
        delete m_port;
        m_port = nullptr;
        m_in.clear();
        m_inPos = 0;
        m_pending.clear();
        m_link->m_open = false;
    }

    bool writeBytes(const QByteArray &bytes)
    {
        if (!isOpen())
            return false;
        m_pending.append(bytes.constData(), bytes.size());
        pushPending(true);
        return true;
    }

    // Waits until nothing is queued, in Qt or in the kernel, then lets the
    // driver finish the last character.
    bool drainOutput(int timeoutMs)
    {
        if (!isOpen())
            return true;
        QElapsedTimer t;
        t.start();
        // outputUsed() counts m_pending too, so those bytes must be moved into the port first or
        // the loop could not reach zero.
        pushPending(true);
        while (outputUsed() > 0) {
            if (t.elapsed() >= timeoutMs || lineLost())
                return false;
            m_port->flush();
            m_port->waitForBytesWritten(5);
            // With Qt's buffer empty there is nothing for waitForBytesWritten() to wait on, so
            // this short sleep keeps the loop from spinning while the kernel sends.
            if (m_port->bytesToWrite() == 0 && kernelQueued() > 0)
                sleepMs(1);
        }
        ::tcdrain(m_port->handle());
        return true;
    }

    QString device() const { return m_device; }

    // --- transfer ---

    bool startTransfer(std::unique_ptr<SerialTransfer> transfer, const PortSettings &s, QString *error)
    {
        if (m_transfer)
            return fail(error, QStringLiteral("Another transfer is running on the port."));
        // Remembered so that a call without a transfer closes the port only if this call opened
        // it.
        const bool wasOpen = isOpen();
        if (!openPort(s, error))
            return false;
        if (!transfer) {
            if (!wasOpen)
                closePort(0);
            return fail(error, QStringLiteral("No transfer to start."));
        }
        m_transfer = std::move(transfer);
        m_link->m_running = true;
        m_ended = false;
        m_lost = false;
        m_outFree = m_outUsed = -1;
        m_poll->start();
        // Held during prepare() and the first step, so that a port signal raised inside them
        // cannot step the transfer early. The runStep() call below then serves triggers armed
        // meanwhile, or finishes a transfer that has already ended.
        m_stepping = true;
        if (m_transfer->prepare(*this)) {
            m_transfer->step(Trigger::None);
            if (!m_ended)
                setStatusTimer(m_transfer->statusIntervalTicks());
        }
        m_stepping = false;
        runStep(std::nullopt);
        return true;
    }

    void cancel() { runStep(Trigger::Cancel); }

    // Steps the transfer for a trigger (none: only see whether an armed output
    // trigger is due), then keeps stepping while output triggers are satisfied.
    void runStep(std::optional<Trigger> trigger)
    {
        // Flushing the port inside a step can raise signals that lead back here. Such a nested
        // call does nothing; the bytes it was told of are in m_in, where charReady() finds them.
        if (!m_transfer || m_stepping)
            return;
        m_stepping = true;
        if (trigger && !m_ended)
            m_transfer->step(*trigger);
        while (!m_ended) {
            // A lost line comes before the output triggers. The flag is cleared before the step,
            // but the poll sets it again while the line stays down, so the transfer keeps being
            // told until it ends.
            if (m_lost) {
                m_lost = false;
                m_transfer->step(Trigger::ModemStatus);
            } else if (m_outFree >= 0 && SerialLink::kOutputBufferSize - outputUsed() >= m_outFree) {
                // Disarmed before the step, so that the step can arm it again. With 15000 bytes
                // queued, 1384 of the 16384 are free: an arming for 1024 fires, one for 2048
                // waits.
                m_outFree = -1;
                m_transfer->step(Trigger::OutputFree);
            } else if (m_outUsed >= 0 && outputUsed() <= m_outUsed) {
                m_outUsed = -1;
                m_transfer->step(Trigger::OutputUsed);
            } else {
                break;
            }
        }
        // Sends what the steps have put out before a finished transfer is torn down, so the last
        // bytes of a successful one are already in the port.
        pushPending(true);
        m_stepping = false;
        if (m_ended)
            finishTransfer();
    }

    // --- TransferFrame ---

    void putChar(std::uint8_t c) override { m_pending.push_back(char(c)); }
    bool charReady() override { return m_inPos < m_in.size(); }
    std::uint8_t getChar() override
    {
        // An empty buffer gives 0, which is also a valid byte, so callers must ask charReady()
        // first.
        if (m_inPos >= m_in.size())
            return 0;
        const std::uint8_t c = std::uint8_t(m_in.at(m_inPos++));
        // Read bytes are cut off in blocks of 64 KiB; removing each one singly would shift the
        // rest of the buffer every time.
        if (m_inPos >= 65536) {
            m_in.remove(0, m_inPos);
            m_inPos = 0;
        }
        return c;
    }
    void discardOutput() override
    {
        m_pending.clear();
        if (isOpen())
            m_port->clear(QSerialPort::Output);
    }
    void discardInput() override
    {
        m_in.clear();
        m_inPos = 0;
        if (isOpen())
            m_port->clear(QSerialPort::Input);
    }
    // A tick is 55 ms, so 18 ticks wait 990 ms. A negative count is taken as 0 and fires on the
    // next turn of the event loop.
    void setTimer(int ticks) override { m_timer->start(std::max(0, ticks) * kTickMs); }
    void setStatusTimer(int ticks) override { m_statusTimer->start(std::max(0, ticks) * kTickMs); }
    int statusTicksRemaining() override
    {
        if (!m_statusTimer->isActive())
            return 0;
        const int ms = m_statusTimer->remainingTime();
        // Rounded up, so a timer with 1 ms left still reports 1 tick, and 56 ms gives 2.
        return ms <= 0 ? 0 : msToTicks(ms);
    }
    void armOutputFree(int bytes) override { m_outFree = bytes; }
    void armOutputUsed(int bytes) override { m_outUsed = bytes; }
    std::int64_t nowMs() override { return m_clock.elapsed(); }
    void busyWait(int ms) override
    {
        // The pause counts from the moment the character was handed over, so a
        // slow write does not stretch it.
        const qint64 deadline = m_clock.nsecsElapsed() + qint64(ms) * 1000000;
        for (;;) {
            // The character goes out first, and output held back by the kernel
            // must keep leaving while we wait.
            pushPending(true);
            // A true busy-wait: a sleep may wake up milliseconds late.
            if (deadline - m_clock.nsecsElapsed() <= 0)
                break;
        }
    }
    void statusDisplayStart(const TransferReport &r) override { emit m_link->statusDisplayStarted(r); }
    void showStatus(const TransferReport &r) override { emit m_link->statusChanged(r); }
    void logEntry(int code, const TransferReport &r) override { emit m_link->logEntry(code, r); }
    void statusDisplayEnd(const TransferReport &r) override { emit m_link->statusDisplayEnded(r); }
    // Called from within the transfer's own code, so it only records the end. Deleting the
    // transfer here would pull the object from under its running method; runStep() does it
    // afterwards.
    void endTransfer(int errorCode) override
    {
        m_ended = true;
        m_endCode = errorCode;
    }

private:
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }

    static void sleepMs(int ms)
    {
        // The nanosecond field must stay below one second, so ms has to be between 0 and 999.
        timespec ts{0, long(ms) * 1000000};
        ::nanosleep(&ts, nullptr);
    }

    bool applySettings(const PortSettings &s, QString *error)
    {
        m_port->setBaudRate(s.baud);
        m_port->setDataBits(QSerialPort::DataBits(std::clamp(s.dataBits, 5, 8)));
        static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                       QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                       QSerialPort::SpaceParity};
        m_port->setParity(parities[std::clamp(int(s.parity), 0, 4)]);
        m_port->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
        // This must come before the termios changes below, because Qt writes the flow control
        // flags itself and would overwrite them.
        m_port->setFlowControl(s.hwUseRtsCts ? QSerialPort::HardwareControl : QSerialPort::NoFlowControl);
        // Qt's software flow control resumes output on any byte (IXANY) and knows
        // no one-way form: set XON/XOFF by hand.
        termios tio{};
        const int fd = m_port->handle();
        if (::tcgetattr(fd, &tio) != 0)
            return fail(error, QStringLiteral("The settings of %1 cannot be read.").arg(m_device));
        // The flags are cleared first because the device may still carry them from earlier use.
        // IXON lets a received XOFF stop our output; IXOFF makes the driver send XOFF when its
        // input queue fills.
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (s.softwareFlow == SoftwareFlow::Transmit || s.softwareFlow == SoftwareFlow::Both)
            tio.c_iflag |= IXON;
        if (s.softwareFlow == SoftwareFlow::Receive || s.softwareFlow == SoftwareFlow::Both)
            tio.c_iflag |= IXOFF;
        tio.c_cc[VSTART] = cc_t(s.xonChar & 0xff);
        tio.c_cc[VSTOP] = cc_t(s.xoffChar & 0xff);
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            return fail(error, QStringLiteral("The settings of %1 cannot be set.").arg(m_device));
        // Modem lines: a pseudo-terminal has none, which is no reason to stop.
        m_port->setDataTerminalReady(s.dtr || s.hwUseDtrDsr);
        // Under RTS/CTS flow control the driver moves RTS, and Qt refuses to set it by hand.
        if (!s.hwUseRtsCts)
            m_port->setRequestToSend(s.rts);
        m_port->clearError();
        return true;
    }

    // A device that cannot answer counts as empty, so waiting loops end instead of running to
    // their time-out.
    qint64 kernelQueued() const
    {
        int n = 0;
        if (!isOpen() || ::ioctl(m_port->handle(), TIOCOUTQ, &n) != 0)
            return 0;
        return n;
    }

    // Sums the three places where output can wait: 100 bytes in m_pending, 2000 in Qt and 900 in
    // the kernel make 3000.
    qint64 outputUsed() const
    {
        if (!isOpen())
            return 0;
        return qint64(m_pending.size()) + m_port->bytesToWrite() + kernelQueued();
    }

    // Moves the protocol's output into the port; flush also hands it to the kernel
    // now instead of on the next event-loop turn.
    void pushPending(bool flush)
    {
        if (!isOpen()) {
            m_pending.clear();
            return;
        }
        if (!m_pending.empty()) {
            m_port->write(m_pending.data(), qint64(m_pending.size()));
            m_pending.clear();
        }
        if (flush && m_port->bytesToWrite() > 0)
            m_port->flush();
    }

    // QSerialPort turns its input watch off after a read that fails with a
    // resource error; input that waits in the kernel for two polls in a row is
    // fetched here, so a receive never stalls on it.
    void pickUpMissedInput()
    {
        // The first poll that finds input only counts it, which leaves the normal readyRead path
        // about 5 ms to fetch it. The second reads it, and readyRead then appends it to m_in.
        int waiting = 0;
        if (!isOpen() || ::ioctl(m_port->handle(), FIONREAD, &waiting) != 0 || waiting <= 0) {
            m_inputWaitingPolls = 0;
            return;
        }
        if (++m_inputWaitingPolls >= 2) {
            m_inputWaitingPolls = 0;
            m_port->waitForReadyRead(0);
        }
    }

    // The device hung up or went away (socat ended, adapter unplugged).
    bool lineLost() const
    {
        // With a transfer still present, a closed port counts as a lost line, so the transfer is
        // told and can end.
        if (!isOpen())
            return m_transfer != nullptr;
        pollfd p{m_port->handle(), POLLOUT, 0};
        // A failed poll, such as one interrupted by a signal, is no proof that the device is gone.
        if (::poll(&p, 1, 0) < 0)
            return false;
        return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    void onError(QSerialPort::SerialPortError e)
    {
        // clearError() below signals NoError to this same slot; the return ends that round.
        if (e == QSerialPort::NoError)
            return;
        // EAGAIN while the peer holds XOFF, and modem-line calls a pty refuses, are
        // not failures of the line.
        const bool lost = lineLost() || e == QSerialPort::ReadError || e == QSerialPort::WriteError
                          || e == QSerialPort::DeviceNotFoundError;
        if (m_port)
            m_port->clearError();
        if (lost && m_transfer) {
            m_lost = true;
            // The error may come from inside a step or one of the port's own calls, so the
            // transfer is told from the event loop instead.
            QTimer::singleShot(0, this, [this] { runStep(std::nullopt); });
        }
    }

    void finishTransfer()
    {
        m_timer->stop();
        m_statusTimer->stop();
        m_poll->stop();
        m_outFree = m_outUsed = -1;
        if (m_endCode != 0 && isOpen())
            discardOutput(); // what a failed transfer left queued is not wanted
        m_transfer.reset();
        // Transfer and flag are gone before the signal goes out, so a receiver can start the next
        // transfer without being refused.
        m_link->m_running = false;
        emit m_link->transferFinished(m_endCode);
    }

    SerialLink *m_link;
    QSerialPort *m_port = nullptr;
    QString m_device;
    QByteArray m_in;
    // Index of the next unread byte in m_in; the bytes before it are used up.
    qsizetype m_inPos = 0;
    std::string m_pending;
    std::unique_ptr<SerialTransfer> m_transfer;
    bool m_stepping = false;
    bool m_ended = false;
    bool m_lost = false;
    int m_endCode = 0;
    // Armed byte counts of the two output triggers. -1 means not armed, since 0 is a valid count.
    int m_outFree = -1;
    int m_outUsed = -1;
    int m_inputWaitingPolls = 0;
    QTimer *m_timer = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_poll = nullptr;
    QElapsedTimer m_clock;
};

template <typename F> auto SerialLink::onWorker(F &&f)
{
    using R = decltype(f());
    // A blocking call queued to the thread it comes from would deadlock, so on the worker the
    // function runs directly.
    if (QThread::currentThread() == m_thread)
        return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(m_worker, std::forward<F>(f), Qt::BlockingQueuedConnection);
    } else {
        R result{};
        // Capturing by reference holds because the caller's stack frame waits here until the
        // worker has finished.
        QMetaObject::invokeMethod(m_worker, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

SerialLink::SerialLink(QObject *parent) : QObject(parent), m_thread(new QThread), m_worker(new SerialWorker(this))
{
    // Reports cross threads in queued signals, which need the type registered.
    qRegisterMetaType<pelvane::serial::TransferReport>();
    m_thread->setObjectName(QStringLiteral("serial"));
    // The worker has no parent because an object with one cannot be moved to another thread.
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::TimeCriticalPriority);
    onWorker([this] { m_worker->init(); });
}

SerialLink::~SerialLink()
{
    onWorker([this] { m_worker->shutdown(); });
    // The worker's timers belong to its thread: it goes when the thread ends.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The order matters: shutdown() has closed the port on the worker thread while its event loop
    // still ran, and only then may the loop end.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool SerialLink::setSettings(const PortSettings &settings, QString *error)
{
    // Kept even if the port refuses them, so the next open() tries these settings.
    m_settings = settings;
    return onWorker([&] { return m_worker->changeSettings(settings, error); });
}

bool SerialLink::open(QString *error)
{
    return onWorker([&] { return m_worker->openPort(m_settings, error); });
}

void SerialLink::close(int drainMs)
{
    onWorker([&] { m_worker->closePort(drainMs); });
}

QString SerialLink::device() const
{
    return const_cast<SerialLink *>(this)->onWorker([this] { return m_worker->device(); });
}

bool SerialLink::write(const QByteArray &bytes)
{
    return onWorker([&] { return m_worker->writeBytes(bytes); });
}

bool SerialLink::drain(int timeoutMs)
{
    return onWorker([&] { return m_worker->drainOutput(timeoutMs); });
}

bool SerialLink::startTransfer(std::unique_ptr<SerialTransfer> transfer, QString *error)
{
    return onWorker([&] { return m_worker->startTransfer(std::move(transfer), m_settings, error); });
}

void SerialLink::cancelTransfer()
{
    // Not waited for, so the GUI stays free. The transfer gets Trigger::Cancel once the current
    // step is over and ends itself.
    QMetaObject::invokeMethod(m_worker, [this] { m_worker->cancel(); }, Qt::QueuedConnection);
}

} // namespace pelvane::serial

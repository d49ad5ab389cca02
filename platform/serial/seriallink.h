#pragma once
// The serial port of the program with the transfer it runs. The port and the
// transfer live on a worker thread of their own, so that a transfer keeps its
// pacing while the GUI thread is busy or blocked; the calls below are made from
// the GUI thread and wait for the worker, and reports come back as queued signals.
#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "platform/serial/portmap.h"
#include "platform/serial/transferframe.h"

class QThread;

namespace pelvane::serial {

class SerialWorker;

class SerialLink : public QObject
{
    Q_OBJECT
public:
    // Nominal size of the output buffer the transfer triggers count against.
    static constexpr int kOutputBufferSize = 16384;

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    PortSettings settings() const { return m_settings; }
    // Takes effect at once on an open port (output is drained first; another
    // device is closed and the new one opened). False with a message when the
    // port could not be opened again.
    bool setSettings(const PortSettings &settings, QString *error = nullptr);

    // Opens the port of settings().comNumber; true when it is open. On failure the
    // message names the port, the device and the reason.
    bool open(QString *error = nullptr);
    // Lets queued output leave (at most drainMs), then closes.
    void close(int drainMs = 2000);
    bool isOpen() const { return m_open.load(); }
    QString device() const; // the device of the open port (or the one last tried)

    // Queues bytes for the line (switchbox codes, the test terminal).
    bool write(const QByteArray &bytes);
    // Waits until the output has left, at most timeoutMs; false on time-out.
    bool drain(int timeoutMs);

    // Starts a transfer on the port, opening it when needed. One transfer at a
    // time. False with a message when it could not start: then no finish signal
    // comes and the port is as it was before the call. Otherwise transferFinished
    // follows (also when the transfer ended at once, e.g. a missing file).
    bool startTransfer(std::unique_ptr<SerialTransfer> transfer, QString *error = nullptr);
    bool transferRunning() const { return m_running.load(); }
    void cancelTransfer();

signals:
    void statusDisplayStarted(const pelvane::serial::TransferReport &report);
    void statusChanged(const pelvane::serial::TransferReport &report);
    void logEntry(int code, const pelvane::serial::TransferReport &report);
    void statusDisplayEnded(const pelvane::serial::TransferReport &report);
    void transferFinished(int errorCode);

private:
    friend class SerialWorker;
    template <typename F> auto onWorker(F &&f);

    PortSettings m_settings;
    QThread *m_thread;
    SerialWorker *m_worker;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_running{false};
};

} // namespace pelvane::serial

Q_DECLARE_METATYPE(pelvane::serial::TransferReport)

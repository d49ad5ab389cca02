#pragma once
// What a file transfer gets from the serial layer while it runs, and what the layer
// asks of a transfer. Plain C++ so that a protocol can be driven by a fake frame
// in tests and by the serial worker thread in the program.
#include <cstdint>
#include <string>

namespace pelvane::serial {

// The serial clock tick: frame timers count in ticks of 55 ms.
constexpr int kTickMs = 55;

// Milliseconds to ticks, rounded up (0 stays 0).
inline int msToTicks(int ms)
{
    if (ms <= 0)
        return 0;
    return ms / kTickMs + (ms % kTickMs != 0 ? 1 : 0);
}

// Why a transfer step is called.
enum class Trigger {
    None,          // no trigger: the first step, or a step the protocol asks for itself
    DataAvailable, // input arrived
    Timer,         // the time-out / delay timer expired
    StatusTimer,   // the status timer expired
    OutputFree,    // the output buffer has at least the armed number of bytes free
    OutputUsed,    // at most the armed number of bytes are still queued
    ModemStatus,   // the line dropped (carrier lost, port gone)
    Cancel         // the user cancelled in the progress window
};

// Progress figures shown by the status display and written to the history.
struct TransferReport
{
    bool transmit = true;
    std::string fileName;
    long long bytesTransferred = 0;
    long long bytesRemaining = 0;
    long long fileOffset = 0;
    long long blockNumber = 0;
    long long elapsedTicks = 0;
    int status = 0;
    int error = 0;
};

class TransferFrame
{
public:
    virtual ~TransferFrame() = default;

    // Port.
    virtual void putChar(std::uint8_t c) = 0;
    virtual bool charReady() = 0;
    virtual std::uint8_t getChar() = 0;
    virtual void discardOutput() = 0;
    virtual void discardInput() = 0;

    // Triggers. Arming again replaces the earlier arming.
    virtual void setTimer(int ticks) = 0;       // time-out / delay timer
    virtual void setStatusTimer(int ticks) = 0;
    virtual int statusTicksRemaining() = 0;     // 0 when expired or not armed
    virtual void armOutputFree(int bytes) = 0;  // fires when at least `bytes` are free
    virtual void armOutputUsed(int bytes) = 0;  // fires when at most `bytes` are queued

    // Clock: milliseconds since some fixed point, and a busy-wait that first puts
    // the queued output on the line so that the wait paces what the peer sees.
    virtual std::int64_t nowMs() = 0;
    virtual void busyWait(int ms) = 0;

    // Reports (delivered to the GUI thread by the layer).
    virtual void statusDisplayStart(const TransferReport &report) = 0;
    virtual void showStatus(const TransferReport &report) = 0;
    virtual void logEntry(int code, const TransferReport &report) = 0;
    virtual void statusDisplayEnd(const TransferReport &report) = 0;
    virtual void endTransfer(int errorCode) = 0;
};

// A transfer driven by the layer: prepared, then stepped on every trigger until
// it has reported its end.
class SerialTransfer
{
public:
    virtual ~SerialTransfer() = default;
    // Returns false when the transfer ended already (it has reported its end).
    virtual bool prepare(TransferFrame &frame) = 0;
    virtual void step(Trigger trigger) = 0;
    virtual bool done() const = 0;
    virtual int statusIntervalTicks() const = 0;
};

} // namespace pelvane::serial

#pragma once
// The ASCII transfer protocol: programs go out as plain text in 60-byte blocks
// with optional character and line pacing and line-end translation, and come in
// until a Ctrl-Z or a quiet period ends the file. No handshake, no block check.
// Plain C++: driven by the serial layer's frame, or by a fake one in tests.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/serial/transferframe.h"

namespace pelvane::dnc {

enum AsciiEOLTranslation { aetNone = 0, aetStrip = 1, aetAddCRBefore = 2, aetAddLFAfter = 3 };

// Status codes of a transfer.
enum AsciiStatus {
    psOK = 0,
    psFileRejected = 3,
    psCantWriteFile = 7,
    psTimeout = 8,
    psBlockCheckError = 12,
    psCancelRequested = 13,
    psEndFile = 14,
    psSequenceError = 16,
    psAbortNoCarrier = 17
};

// History entries.
enum AsciiLogCode {
    lfReceiveStart = 0,
    lfReceiveOk = 1,
    lfReceiveFail = 2,
    lfTransmitStart = 4,
    lfTransmitOk = 5,
    lfTransmitFail = 6
};

// Error codes (negative I/O results are errors of the file system: -errno).
constexpr int ecOK = 0;
constexpr int ecFileNotFound = -2;
constexpr int ecNoMoreTriggers = -5001;
constexpr int ecCancelRequested = -6005;
constexpr int ecTimeout = -6006;
constexpr int ecBlockCheckError = -6007;
constexpr int ecSequenceError = -6009;
constexpr int ecNoFilename = -6010;
constexpr int ecFileRejected = -6011;
constexpr int ecCantWriteFile = -6012;
constexpr int ecAbortNoCarrier = -6014;
constexpr int ecProtocolError = -6015;

// The user's text for an error code.
std::string errorText(int code);

struct AsciiOptions
{
    int charDelayMs = 0;
    int lineDelayMs = 0;
    std::uint8_t eolChar = 13;
    AsciiEOLTranslation crTranslation = aetNone;
    AsciiEOLTranslation lfTranslation = aetNone;
    int eofTimeoutTicks = 364;
    bool suppressCtrlZ = false;

    void setDelays(int charMs, int lineMs)
    {
        charDelayMs = charMs;
        lineDelayMs = lineMs;
    }
    // The delays on the timer, in ticks rounded up.
    int charDelayTicks() const { return serial::msToTicks(charDelayMs); }
    int lineDelayTicks() const { return serial::msToTicks(lineDelayMs); }
};

// Settings of the transfer component that the protocol reads.
struct AsciiSettings
{
    AsciiOptions options;
    int transmitTimeoutTicks = 65000;
    int statusIntervalTicks = 10;
};

class AsciiTransfer : public serial::SerialTransfer
{
public:
    static constexpr int kBlockLength = 60;
    static constexpr int kBufferSize = 1024;
    static constexpr int kMaxBusyWaitMs = 250;

    enum class Direction { Transmit, Receive };

    // Transmit: the file to send. Receive: the file to create; it is written to a
    // temporary file beside it and takes its place only when something arrived
    // and the transfer ended without error.
    AsciiTransfer(Direction direction, std::string fileName, const AsciiSettings &settings);
    ~AsciiTransfer() override;

    bool prepare(serial::TransferFrame &frame) override;
    void step(serial::Trigger trigger) override;
    bool done() const override { return m_state == 7 || m_state == 12; }
    int statusIntervalTicks() const override { return m_settings.statusIntervalTicks; }

    int state() const { return m_state; }
    int errorCode() const { return m_report.error; }
    const serial::TransferReport &report() const { return m_report; }

private:
    bool transmitting() const { return m_direction == Direction::Transmit; }
    void transmitWork(serial::Trigger t);
    void receiveWork(serial::Trigger t);
    bool sendBlockPart();
    bool pace(int delayMs, int delayTicks, int &total);
    void put(std::uint8_t c);
    void collect();
    void updateElapsed();
    void settleError();
    void closeFiles(bool keepReceived);
    void end();

    Direction m_direction;
    AsciiSettings m_settings;
    serial::TransferFrame *m_frame = nullptr;
    serial::TransferReport m_report;
    int m_state = 0;
    std::uint8_t m_block[kBufferSize] = {};
    int m_bytesInBlock = 0;
    int m_blockIndex = 0;
    bool m_lastBlock = false;
    bool m_eof = false;
    bool m_firstChar = false;
    bool m_forceStatus = false;
    std::int64_t m_clockStart = 0;
    std::FILE *m_file = nullptr;
    std::string m_tempName; // receive: the temporary file being written
};

} // namespace pelvane::dnc

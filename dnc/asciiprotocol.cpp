/*
 * Sends or receives one program over a serial line as plain text, as a state machine driven by a
 * transfer frame. prepare resets the report and picks the first state; after it, each step passes
 * one trigger to transmitWork or receiveWork and runs on until the transfer has to wait for the
 * line or the timer. Sending uses states 0 to 7 and receiving 8 to 12, with 7 and 12 final. Both
 * directions share the block buffer, its index and the report, which the frame gets for the
 * display, the history and the result. Received bytes go to a temporary file that replaces the
 * target only on success.
 */
#include "dnc/asciiprotocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelvane::dnc {

using serial::Trigger;

namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCtrlZ = 26;

// The fallback of -5 covers an errno of 0, so that a failed call can never come out as ecOK.
int ioError(int err) { return err > 0 ? -err : -5; }

// The bytes a CR or LF becomes under the translation options (any other byte
// stays itself), the same on the way out and on the way in; returns how many.
int translateLineEnd(std::uint8_t c, const AsciiOptions &o, std::uint8_t *out)
{
    // Each of the two-byte options acts on one character only: aetAddCRBefore on an LF,
    // aetAddLFAfter on a CR. Both give 13, 10, so the caller's buffer needs room for two bytes.
    const AsciiEOLTranslation t = c == kLF ? o.lfTranslation : c == kCR ? o.crTranslation : aetNone;
    if (t == aetStrip)
        return 0;
    if ((c == kLF && t == aetAddCRBefore) || (c == kCR && t == aetAddLFAfter)) {
        out[0] = kCR;
        out[1] = kLF;
        return 2;
    }
    out[0] = c;
    return 1;
}

// The error a status stands for when no error was reported.
int errorForStatus(int status)
{
    switch (status) {
    case psFileRejected: return ecFileRejected;
    case psCantWriteFile: return ecCantWriteFile;
    case psTimeout: return ecTimeout;
    case psBlockCheckError: return ecBlockCheckError;
    case psCancelRequested: return ecCancelRequested;
    case psSequenceError: return ecSequenceError;
    case psAbortNoCarrier: return ecAbortNoCarrier;
    // psOK and psEndFile end up here, so a normal end does not turn into an error.
    default: return ecOK;
    }
}

} // namespace

std::string errorText(int code)
{
    switch (code) {
    case ecOK: return "No error";
    case ecFileNotFound: return "File not found";
    case ecNoMoreTriggers: return "No more triggers available";
    case ecCancelRequested: return "Transfer cancelled";
    case ecTimeout: return "Time-out: no answer from the line";
    case ecBlockCheckError: return "Block check error";
    case ecSequenceError: return "Sequence error";
    case ecNoFilename: return "No file name for the receive";
    case ecFileRejected: return "File rejected";
    case ecCantWriteFile: return "The received file cannot be written";
    case ecAbortNoCarrier: return "The line to the machine was lost (port closed or unplugged)";
    case ecProtocolError: return "The transfer is not set up for the ASCII protocol";
    default:
        // This range holds negated errno values: -13 gives the system's text for error 13. The
        // protocol's own codes start at -5001, and -2 has already been caught above as
        // ecFileNotFound.
        if (code < 0 && code > -1000)
            return std::strerror(-code);
        return "Transfer error " + std::to_string(code);
    }
}

AsciiTransfer::AsciiTransfer(Direction direction, std::string fileName, const AsciiSettings &settings)
    : m_direction(direction), m_settings(settings)
{
    m_report.transmit = direction == Direction::Transmit;
    m_report.fileName = std::move(fileName);
}

// A transfer destroyed halfway drops its temporary file, and the old target stays.
AsciiTransfer::~AsciiTransfer() { closeFiles(false); }

// Must run before step, which does nothing without a frame. A result of false means that the end
// has already been reported to the frame and the state is final.
bool AsciiTransfer::prepare(serial::TransferFrame &frame)
{
    m_frame = &frame;
    // The name is kept aside because the report that holds it is replaced by a fresh one.
    const std::string name = m_report.fileName;
    m_report = serial::TransferReport{};
    m_report.transmit = transmitting();
    m_report.fileName = name;
    m_eof = false;
    m_lastBlock = false;
    m_blockIndex = m_bytesInBlock = 0;
    m_frame->statusDisplayStart(m_report);
    if (!transmitting()) {
        m_state = 8;
        m_forceStatus = false;
        return true;
    }
    // The file must be there: a missing file is an error, never an empty send.
    struct stat st{};
    int err = ecOK;
    if (name.empty() || ::stat(name.c_str(), &st) != 0)
        err = name.empty() || errno == ENOENT ? ecFileNotFound : ioError(errno);
    else if (!S_ISREG(st.st_mode))
        err = ecFileNotFound;
    if (err != ecOK) {
        m_report.error = err;
        m_state = 7;
        m_frame->statusDisplayEnd(m_report);
        m_frame->endTransfer(err);
        return false;
    }
    // put counts this down for each byte sent, not for each byte read. A line end sent as two
    // bytes counts twice, so the value can fall below zero, and stripped bytes leave it above
    // zero.
    m_report.bytesRemaining = st.st_size;
    m_forceStatus = true;
    m_state = 0;
    return true;
}

void AsciiTransfer::step(Trigger trigger)
{
    if (done() || !m_frame)
        return;
    // New input needs no handling of its own, since the receive side asks charReady itself.
    if (trigger == Trigger::DataAvailable)
        trigger = Trigger::None;
    // Only the status is set here, and settleError turns it into an error later. States 6 and 11
    // are the closing states, and the loops below run them within this same step.
    if (trigger == Trigger::ModemStatus || trigger == Trigger::Cancel) {
        m_report.status = trigger == Trigger::ModemStatus ? psAbortNoCarrier : psCancelRequested;
        m_frame->discardOutput();
        m_forceStatus = false;
        m_state = transmitting() ? 6 : 11;
    }
    if (trigger == Trigger::StatusTimer || m_forceStatus) {
        if (transmitting())
            updateElapsed();
        // A forced display also waits for the status interval, so fast blocks do not redraw the
        // window each time.
        if (m_frame->statusTicksRemaining() <= 0) {
            m_frame->showStatus(m_report);
            m_frame->setStatusTimer(m_settings.statusIntervalTicks);
        }
        m_forceStatus = false;
    }
    if (transmitting()) {
        // States 0, 1, 3 and 6 need no event and run straight on; 2, 4 and 5 wait for the next
        // step. The trigger is cleared after the first pass, so that one event serves one state
        // only.
        do {
            transmitWork(trigger);
            trigger = Trigger::None;
        } while (m_state == 0 || m_state == 1 || m_state == 3 || m_state == 6);
    } else {
        for (;;) {
            receiveWork(trigger);
            trigger = Trigger::None;
            if (m_state == 10 || m_state == 11)
                continue;
            // State 9 is repeated only while input is waiting; otherwise the next trigger
            // continues it.
            if (m_state == 9 && m_frame->charReady())
                continue;
            break;
        }
    }
}

void AsciiTransfer::transmitWork(Trigger t)
{
    const int timeout = m_settings.transmitTimeoutTicks;
    switch (m_state) {
    case 0: {
        m_frame->logEntry(lfTransmitStart, m_report);
        m_file = std::fopen(m_report.fileName.c_str(), "rb");
        if (!m_file) {
            m_report.error = errno == ENOENT ? ecFileNotFound : ioError(errno);
            m_state = 6;
            break;
        }
        std::setvbuf(m_file, nullptr, _IOFBF, 8192);
        m_clockStart = m_frame->nowMs();
        m_frame->setTimer(timeout);
        m_state = 1;
        break;
    }
    case 1: {
        m_bytesInBlock = int(std::fread(m_block, 1, kBlockLength, m_file));
        if (std::ferror(m_file)) {
            m_report.error = ioError(errno);
            m_state = 6;
            break;
        }
        // The end of the file counts with the block that reaches it, also when that
        // block is exactly full, so the last block always goes through the drain.
        if (std::feof(m_file)) {
            m_lastBlock = true;
        } else {
            // Reads one byte ahead. With a 120-byte file the second fread returns 60 bytes without
            // setting the end flag, and only this read finds the end; a third, empty read would
            // skip state 5.
            const int c = std::fgetc(m_file);
            if (c == EOF)
                m_lastBlock = true;
            else
                std::ungetc(c, m_file);
        }
        // Reached with an empty file: there is nothing to drain, and the transfer ends without an
        // error.
        if (m_bytesInBlock == 0) {
            m_state = 6;
            break;
        }
        m_blockIndex = 0;
        m_frame->setTimer(timeout);
        // State 2 waits for the OutputFree trigger this asks for; the timer set just before ends
        // the wait with ecTimeout if the line stalls.
        m_frame->armOutputFree(kBlockLength + 1);
        m_state = 2;
        break;
    }
    case 2:
        if (t == Trigger::OutputFree) {
            m_state = 3;
        } else if (t == Trigger::Timer) {
            m_report.error = ecTimeout;
            m_state = 6;
        }
        break;
    case 3:
        if (sendBlockPart()) {
            ++m_report.blockNumber;
            // fileOffset counts bytes read from the file and bytesTransferred those put on the
            // line, so the two differ when line ends are translated.
            m_report.fileOffset += m_bytesInBlock;
            if (m_lastBlock) {
                m_frame->setTimer(timeout);
                // The end waits until the output has drained. The finish handler may close the
                // port, which would cut off bytes still queued.
                m_frame->armOutputUsed(0);
                m_state = 5;
            } else {
                m_state = 1;
            }
            updateElapsed();
            m_forceStatus = true;
        }
        break;
    // The pause uses the same timer as the time-out, so state 1 or the end of the last block sets
    // the time-out again afterwards. m_blockIndex keeps the place in the block.
    case 4:
        if (t == Trigger::Timer)
            m_state = 3;
        break;
    case 5:
        if (t == Trigger::OutputUsed) {
            m_report.status = psEndFile;
            m_state = 6;
        } else if (t == Trigger::Timer) {
            m_report.error = ecTimeout;
            m_state = 6;
        }
        break;
    case 6:
        if (m_report.error != ecOK)
            m_frame->discardInput();
        closeFiles(false);
        // Has to come before the history entry and end, which both use the final error.
        settleError();
        m_frame->logEntry(m_report.error != ecOK ? lfTransmitFail : lfTransmitOk, m_report);
        end();
        m_state = 7;
        break;
    default:
        break;
    }
}

// One call of the send-block state: sends bytes of the block until the block is
// done or a pause longer than a step may busy-wait needs the timer.
bool AsciiTransfer::sendBlockPart()
{
    const AsciiOptions &o = m_settings.options;
    int total = 0;
    for (;;) {
        // A timer pause after the block's last byte brings us here with nothing left.
        if (m_blockIndex >= m_bytesInBlock)
            return true;
        const std::uint8_t c = m_block[m_blockIndex++];
        if (c == kCtrlZ) {
            if (o.suppressCtrlZ)
                return true; // the rest of this block is skipped
        } else {
            std::uint8_t out[2];
            const int n = translateLineEnd(c, o, out);
            for (int i = 0; i < n; ++i)
                put(out[i]);
        }
        // The test looks at the byte from the file, not at its translation, so the line pause also
        // applies when the line end is stripped.
        if (c == o.eolChar && !pace(o.lineDelayMs, o.lineDelayTicks(), total))
            return false;
        if (!pace(o.charDelayMs, o.charDelayTicks(), total))
            return false;
    }
}

// False when the pause went to the timer (state 4).
bool AsciiTransfer::pace(int delayMs, int delayTicks, int &total)
{
    if (delayMs <= 0)
        return true;
    // Short pauses are waited out here until one call adds up to 250 ms. With a pause of 100 ms
    // the first two bring total to 200, and the third would reach 300, so it goes to the timer;
    // sendBlockPart then starts again with total at 0.
    if (total + delayMs >= kMaxBusyWaitMs) {
        m_frame->setTimer(delayTicks);
        m_state = 4;
        return false;
    }
    m_frame->busyWait(delayMs);
    total += delayMs;
    return true;
}

void AsciiTransfer::put(std::uint8_t c)
{
    m_frame->putChar(c);
    ++m_report.bytesTransferred;
    --m_report.bytesRemaining;
}

void AsciiTransfer::receiveWork(Trigger t)
{
    const AsciiOptions &o = m_settings.options;
    switch (m_state) {
    case 8: {
        // Without a name there is nothing to open or close, so this goes straight to the final
        // state and writes no history entry.
        if (m_report.fileName.empty()) {
            m_report.error = ecNoFilename;
            m_state = 12;
            end();
            break;
        }
        m_frame->logEntry(lfReceiveStart, m_report);
        // The old file stays until the new one is complete: write beside it first.
        static unsigned counter = 0;
        int fd = -1;
        int err = 0;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            // The process number and the counter keep names apart, and O_EXCL refuses one that
            // exists; only then is the next name tried. Being in the target's folder, the file can
            // later be renamed over it in one step.
            m_tempName = m_report.fileName + ".~rcv" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
            fd = ::open(m_tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            err = errno;
            if (fd < 0 && err != EEXIST)
                break;
        }
        // From here the stream owns the descriptor, and fclose closes both.
        if (fd >= 0)
            m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            if (fd >= 0)
                ::close(fd);
            m_tempName.clear();
            m_report.error = err == EACCES || err == EROFS || err == EPERM ? ecCantWriteFile : ioError(err);
            m_frame->discardOutput();
            m_state = 11;
            break;
        }
        std::setvbuf(m_file, nullptr, _IOFBF, 8192);
        m_report.fileOffset = 0;
        m_report.blockNumber = 1;
        m_blockIndex = 0;
        m_forceStatus = true;
        m_frame->setTimer(o.eofTimeoutTicks);
        m_firstChar = true;
        m_state = 9;
        break;
    }
    case 9:
        // The timer ends a file that has no Ctrl-Z, and the partly filled block is still written.
        // Of 130 untranslated bytes, two blocks of 60 are written as they fill and the last 10
        // come through here.
        if (t == Trigger::Timer) {
            m_eof = true;
            m_state = 10;
        } else {
            collect();
            if (m_blockIndex >= kBlockLength)
                m_state = 10;
        }
        break;
    case 10: {
        int n = m_blockIndex;
        // Bytes after the first Ctrl-Z are dropped: with 20 bytes in the block and the Ctrl-Z at
        // index 7, n becomes 8. When suppressCtrlZ is set, collect has already removed it and this
        // finds none.
        for (int i = 0; i < m_blockIndex; ++i)
            if (m_block[i] == kCtrlZ) {
                n = i + 1; // the Ctrl-Z stays as the file's last byte
                m_eof = true;
                break;
            }
        m_report.bytesTransferred += n;
        updateElapsed();
        if (n > 0 && std::fwrite(m_block, 1, size_t(n), m_file) != size_t(n)) {
            m_report.error = ioError(errno);
            m_state = 11;
            break;
        }
        m_report.fileOffset += n;
        m_frame->setTimer(o.eofTimeoutTicks);
        m_forceStatus = true;
        m_blockIndex = 0;
        m_state = m_eof ? 11 : 9;
        break;
    }
    case 11: {
        // The data is forced to disk before the rename, so the target name does not come to stand
        // for unwritten contents. m_file is null when the temporary file could not be opened.
        if (m_file && (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0) && m_report.error == ecOK)
            m_report.error = ioError(errno);
        // Settled before the file's fate is decided: a cancelled transfer still has ecOK here, and
        // its partial file would otherwise replace the old one.
        settleError();
        // Nothing received is no program: keep the old file and say so.
        if (m_report.error == ecOK && m_report.bytesTransferred == 0) {
            m_report.status = psTimeout;
            m_report.error = ecTimeout;
        }
        // Closing or renaming can itself set the error, so the history entry is chosen only after
        // this.
        closeFiles(m_report.error == ecOK);
        m_frame->logEntry(m_report.error != ecOK ? lfReceiveFail : lfReceiveOk, m_report);
        end();
        m_state = 12;
        break;
    }
    default:
        break;
    }
}

void AsciiTransfer::collect()
{
    const AsciiOptions &o = m_settings.options;
    while (m_frame->charReady() && m_blockIndex < kBlockLength) {
        // The clock starts at the first byte, so the wait for the machine to begin is not counted.
        if (m_firstChar) {
            m_firstChar = false;
            m_clockStart = m_frame->nowMs();
        }
        const std::uint8_t c = m_frame->getChar();
        if (c == kCtrlZ) {
            if (!o.suppressCtrlZ)
                m_block[m_blockIndex++] = c;
        } else {
            // A line end that becomes two bytes at index 59 leaves the index at 61. The buffer is
            // larger than a block, so the extra byte fits.
            m_blockIndex += translateLineEnd(c, o, m_block + m_blockIndex);
        }
    }
}

void AsciiTransfer::updateElapsed()
{
    m_report.elapsedTicks = (m_frame->nowMs() - m_clockStart) / serial::kTickMs;
}

// A cancel or a lost line sets only the status; the error must be known before
// the history entry is written, or a cancelled transfer is logged as a success.
void AsciiTransfer::settleError()
{
    // An error already reported is more exact than the status and is kept.
    if (m_report.error == ecOK)
        m_report.error = errorForStatus(m_report.status);
}

// May be called again after the end, as the destructor does: with no open file and no temporary
// name it does nothing.
void AsciiTransfer::closeFiles(bool keepReceived)
{
    if (m_file) {
        // A failed close can mean that buffered bytes were lost, so the received file is then
        // removed instead of renamed. For a sent file the result does not matter.
        if (std::fclose(m_file) != 0 && keepReceived && m_report.error == ecOK) {
            m_report.error = ioError(errno);
            keepReceived = false;
        }
        m_file = nullptr;
    }
    if (m_tempName.empty())
        return;
    if (keepReceived) {
        // rename replaces an existing target in one step; if it fails, the old file is still there
        // and the temporary one goes.
        if (::rename(m_tempName.c_str(), m_report.fileName.c_str()) != 0) {
            m_report.error = ioError(errno);
            ::unlink(m_tempName.c_str());
        }
    } else {
        ::unlink(m_tempName.c_str());
    }
    m_tempName.clear();
}

void AsciiTransfer::end()
{
    m_frame->statusDisplayEnd(m_report);
    m_frame->endTransfer(m_report.error);
}

} // namespace pelvane::dnc

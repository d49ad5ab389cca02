/*
 * Turns the log codes of a transfer into lines of text and appends them to the history file. write
 * builds the line through entryText, which needs no file and can be used alone. With no history
 * name set, nothing is written.
 */
#include "dnc/protocollog.h"

#include <QDateTime>
#include <QFile>

#include "dnc/asciiprotocol.h"

namespace pelvane::dnc {

QString ProtocolLog::entryText(int code, const serial::TransferReport &report)
{
    QString what;
    switch (code) {
    case lfReceiveStart: what = QStringLiteral("Receive start"); break;
    case lfReceiveOk: what = QStringLiteral("Receive success"); break;
    case lfReceiveFail: what = QStringLiteral("Receive failure"); break;
    case lfTransmitStart: what = QStringLiteral("Transmit start"); break;
    case lfTransmitOk: what = QStringLiteral("Transmit success"); break;
    case lfTransmitFail: what = QStringLiteral("Transmit failure"); break;
    default: what = QStringLiteral("Entry %1").arg(code); break;
    }
    QString line = QStringLiteral("%1  Ascii  %2  %3")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), what,
                            QFile::decodeName(report.fileName.c_str()));
    // A start entry has no byte count, since nothing has moved yet.
    if (code != lfReceiveStart && code != lfTransmitStart)
        line += QStringLiteral("  %1 bytes").arg(report.bytesTransferred);
    // Failures also carry the code and its text, such as error -6006 with the time-out message.
    if (code == lfReceiveFail || code == lfTransmitFail)
        line += QStringLiteral("  error %1: %2").arg(report.error).arg(QString::fromStdString(errorText(report.error)));
    return line;
}

void ProtocolLog::write(int code, const serial::TransferReport &report) const
{
    if (m_historyName.isEmpty())
        return;
    // Opened and closed for each entry, so no handle stays open between transfers. Without text
    // mode Qt leaves line ends alone, hence the explicit CR LF.
    QFile f(m_historyName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(entryText(code, report).toLocal8Bit() + "\r\n");
}

} // namespace pelvane::dnc

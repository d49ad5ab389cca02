#pragma once
// The transfer history: one line for the start and one for the end of every transfer.
#include <QString>

#include "platform/serial/transferframe.h"

namespace pelvane::dnc {

class ProtocolLog
{
public:
    void setHistoryName(const QString &path) { m_historyName = path; }
    QString historyName() const { return m_historyName; }

    // Appends the entry for a log code; a history that cannot be written is skipped.
    void write(int code, const serial::TransferReport &report) const;

    // The line written for an entry (without the line end).
    static QString entryText(int code, const serial::TransferReport &report);

private:
    QString m_historyName;
};

} // namespace pelvane::dnc

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace pelvane {

// A file that could not be read or written; what() is the message for the user.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes. Throws FileError when it cannot be opened or read.
QByteArray readFileBytes(const QString &path);

// Writes a temporary file beside the target and renames it over the target, so a
// failed or interrupted save leaves the old file as it was. Throws FileError.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

enum class LineEnd { CrLf, Lf };

// The line-end style of a text: CR LF unless its first line end is a bare LF.
LineEnd detectLineEnd(const QByteArray &bytes);

// The lines of Latin-1 text ended by CR LF, LF or CR; a final line end does not
// start another (empty) line.
QStringList splitLines(const char *text, qsizetype size);

inline const char *lineEndBytes(LineEnd e) { return e == LineEnd::CrLf ? "\r\n" : "\n"; }

} // namespace pelvane

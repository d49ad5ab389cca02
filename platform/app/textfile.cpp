/*
 * Reads and writes whole files as bytes, throwing FileError on failure, and finds the lines and
 * the line-end style in such bytes. File contents pass through unchanged; splitLines alone turns
 * bytes into text.
 */
#include "platform/app/textfile.h"

#include <QFile>
#include <QSaveFile>

namespace pelvane {

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(("Cannot open file \"" + path + "\". " + f.errorString()).toStdString());
    QByteArray bytes = f.readAll();
    // readAll() has no failure result of its own and may return only part of the file, so the
    // error state decides.
    if (f.error() != QFileDevice::NoError)
        throw FileError(("Cannot read file \"" + path + "\". " + f.errorString()).toStdString());
    return bytes;
}

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw FileError(("Cannot create file \"" + path + "\". " + f.errorString()).toStdString());
    if (f.write(bytes) != bytes.size()) {
        // Taken before cancelWriting(), so that the message still names the failed write.
        const QString why = f.errorString();
        f.cancelWriting();
        throw FileError(("Cannot write file \"" + path + "\". " + why).toStdString());
    }
    if (!f.commit())
        throw FileError(("Cannot write file \"" + path + "\". " + f.errorString()).toStdString());
}

QStringList splitLines(const char *p, qsizetype len)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < len; ++i) {
        const char c = p[i];
        if (c == '\n' || c == '\r') {
            out.append(QString::fromLatin1(p + start, i - start));
            // Takes CR LF as one line end: "a", CR LF, LF, "b" gives "a", an empty line and "b".
            if (c == '\r' && i + 1 < len && p[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < len)
        out.append(QString::fromLatin1(p + start, len - start));
    return out;
}

LineEnd detectLineEnd(const QByteArray &bytes)
{
    const qsizetype lf = bytes.indexOf('\n');
    if (lf > 0 && bytes.at(lf - 1) != '\r')
        return LineEnd::Lf;
    // Also the answer for a text without any LF, such as an empty one.
    return LineEnd::CrLf;
}

} // namespace pelvane

/*
 * Finds template sections in the raw bytes of a control file, turns their bodies into text lines,
 * and gathers the captions of the user's own sections in one pass. Both searches test bytes first
 * and step through the text with the same line cursor; a line is decoded from Latin-1 only once it
 * is wanted. Nothing is kept between calls.
 */
#include "gcodeops/generators/controlfile.h"

#include "platform/app/programfolder.h"

namespace pelvane::gcodeops {

namespace {

// Walks the lines of a byte text from a position; a line ends at CR LF, LF or CR.
class LineCursor
{
public:
    // The cursor keeps a reference and next() returns views into the same bytes, so the byte array
    // must outlive both, unmodified.
    LineCursor(const QByteArray &text, qsizetype from) : m_text(text), m_pos(from) {}
    bool atEnd() const { return m_pos >= m_text.size(); }
    // The next line without its line end.
    QByteArrayView next()
    {
        const char *data = m_text.constData();
        const qsizetype size = m_text.size();
        qsizetype end = m_pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArrayView line(data + m_pos, end - m_pos);
        // CR LF counts as one line end: for A, CR, LF, B the first call returns "A" and leaves the
        // position at 3, on B. Without this step an empty line would appear between them.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        m_pos = end + 1;
        return line;
    }

private:
    const QByteArray &m_text;
    qsizetype m_pos;
};

} // namespace

QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() <= ' ')
        ++from;
    while (to > from && text.at(to - 1).unicode() <= ' ')
        --to;
    return text.mid(from, to - from);
}

QString applyQuestionRule(const QString &line)
{
    const qsizetype q = line.indexOf('?');
    return q < 0 ? line : trimBlanks(line.mid(q + 1));
}

std::optional<QStringList> sectionBody(const QByteArray &file, const QString &key)
{
    const QByteArray needle = key.toLatin1();
    // An empty needle would match at position 0 and make the first line a header.
    if (needle.isEmpty())
        return std::nullopt;
    const qsizetype hit = file.indexOf(needle);
    if (hit < 0)
        return std::nullopt;
    // The header is the line the first hit stands in; the body starts after it.
    LineCursor lines(file, hit);
    lines.next();
    QStringList body;
    while (!lines.atEnd()) {
        const QByteArrayView line = lines.next();
        // The test sees the raw line, before the "?" rule, so a colon ahead of a "?" ends the body
        // too.
        if (line.contains(':'))
            break;
        body.append(applyQuestionRule(QString::fromLatin1(line)));
    }
    return body;
}

QString userSectionKey(int index) { return QString::number(kFirstUserSection + index) + ':'; }

UserSectionScan scanUserSections(const QByteArray &file)
{
    UserSectionScan scan;
    int number = kFirstUserSection;
    QByteArray digits = QByteArray::number(number);
    QString caption;
    LineCursor lines(file, 0);
    while (!lines.atEnd()) {
        const QByteArrayView line = lines.next();
        // Only the next number is looked for: when 6001 is absent, a 6002 header is passed over
        // and nothing more is found.
        if (!line.contains(digits))
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0)
            caption = trimBlanks(QString::fromLatin1(line.sliced(colon + 1)));
        if (!caption.isEmpty())
            scan.items.append(caption);
        const int entry = number - kFirstUserSection;
        // Numbers past 6009 still add items but have no entry here.
        if (entry >= 0 && entry < kUserSectionCount) {
            scan.sections[entry] = caption;
            scan.found[entry] = true;
        }
        ++number;
        digits = QByteArray::number(number);
    }
    return scan;
}

QString controlFileOrDefault(const QString &controlFile, const QString &programFolder)
{
    if (!controlFile.isEmpty())
        return controlFile;
    return AddSlash(programFolder) + QStringLiteral("Default.P");
}

} // namespace pelvane::gcodeops

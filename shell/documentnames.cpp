/*
 * Pure string rules for captions, refused extensions, the command-line file and Save As
 * extensions; the only question put to the file system goes through the exists callback the caller
 * supplies.
 */
#include "shell/documentnames.h"

#include <QFileInfo>

namespace docnames {

QString caption(const QString &appTitle, const QString &name) { return appTitle + " [" + name + "]"; }

QString untitledCaption(const QString &appTitle) { return appTitle + " " + "[Untitled]"; }

QString nameFromCaption(const QString &caption)
{
    const qsizetype open = caption.indexOf('[');
    if (open < 0)
        return QString();
    // For "App [A.T]" the bracket is at 4 and the size is 9, so mid(5, 3) gives "A.T".
    return caption.mid(open + 1, caption.size() - 1 - (open + 1));
}

bool isRefusedKind(const QString &path)
{
    // Only the text after the last dot counts, so a.exe.T is accepted.
    const QString ext = QFileInfo(path).suffix().toUpper();
    return ext == "SYS" || ext == "DLL" || ext == "EXE";
}

namespace {
QString withoutQuotes(QString text)
{
    text = text.trimmed();
    for (int i = 0; i < 300 && text.contains('"'); ++i)
        text.remove(text.indexOf('"'), 1);
    return text.trimmed();
}
} // namespace

// Joining lets an unquoted path with blanks work: my part.T arrives as two arguments and is tried
// again as one.
QString commandLineFile(const QStringList &args, const std::function<bool(const QString &)> &exists)
{
    if (args.isEmpty())
        return QString();
    // The shell has already split the line: a quoted path arrives as one argument.
    const QString first = withoutQuotes(args.first());
    if (!first.isEmpty() && exists(first))
        return first;
    const QString joined = withoutQuotes(args.join(' '));
    if (!joined.isEmpty() && exists(joined))
        return joined;
    return QString();
}

QString withFilterExtension(const QString &path, int filterIndex)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    switch (filterIndex) {
    case 1: return path + ".T";
    case 2: return path + ".PRO";
    case 3: return path + ".NC";
    default: return path;
    }
}

} // namespace docnames

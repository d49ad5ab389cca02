#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// Plain rules of the editor's document: captions, the command-line file and the
// file kinds the editor refuses. No window code.
namespace docnames {

// "Pelvane Mill [name]"; after New "Pelvane Mill [Untitled]".
QString caption(const QString &appTitle, const QString &name);
QString untitledCaption(const QString &appTitle);

// The name held in a caption: the text after the first "[" up to, not including,
// the caption's last character; empty when there is no "[".
QString nameFromCaption(const QString &caption);

// Executables and system files are never opened for editing (extension upper-cased).
bool isRefusedKind(const QString &path);

// The file named on the command line (arguments after the program): the first
// argument without its quotes, else all arguments joined by blanks; empty when
// neither names an existing file.
QString commandLineFile(const QStringList &args, const std::function<bool(const QString &)> &exists);

// Save As: the extension added to a name typed without one, by filter index 1..4.
QString withFilterExtension(const QString &path, int filterIndex);

} // namespace docnames

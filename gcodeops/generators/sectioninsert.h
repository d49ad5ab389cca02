#pragma once
#include <QString>
#include <QStringList>

namespace pelvane {
class EditorControl;
}

// Inserting generated blocks and control-file sections into the program being
// edited. No window code here.
namespace pelvane::gcodeops {

// Inserts the lines at the caret line, one below the other, as one undo step, so
// the block lands above the line the caret stood on; the caret then goes to the
// first line below the block. Returns that line.
int insertAtCaret(EditorControl &editor, const QStringList &lines);

// Whether a control file is there to be read (a file, not a folder).
bool controlFileExists(const QString &path);

enum class SectionResult { NoControlFile, NoSection, Inserted };

// The plain section insertion: the body of the section whose header holds key,
// with the "?" rule and placeholders left as they stand, inserted at the caret.
// The file is read anew on every call, so saved edits take effect at once. No
// control file: nothing happens. A missing section inserts nothing but marks the
// text modified, as an insertion does. A file that cannot be read throws
// FileError before the text is touched.
SectionResult importSection(EditorControl &editor, const QString &controlFile, const QString &key);

// A section read from the control file: whether the file is there, whether the
// section is, and its body. Throws FileError when the file cannot be read.
struct SectionRead
{
    bool fileExists = false;
    bool found = false;
    QStringList body;
};
SectionRead readSection(const QString &controlFile, const QString &key);

} // namespace pelvane::gcodeops

/*
 * Reads sections from the control file and puts lines into the editor. importSection() joins the
 * two: readSection() runs first, then insertAtCaret() changes the text.
 */
#include "gcodeops/generators/sectioninsert.h"
#include "gcodeops/generators/controlfile.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"

#include <QFileInfo>

namespace pelvane::gcodeops {

int insertAtCaret(EditorControl &editor, const QStringList &lines)
{
    // A caret past the end is pulled back, so the lines are appended. With the caret at 5, three
    // lines go to 5, 6 and 7 and the caret ends at 8.
    int at = std::min(editor.caretLine(), editor.lineCount());
    editor.beginUndoStep();
    for (const QString &line : lines)
        editor.insertLine(at++, line);
    editor.endUndoStep();
    editor.setCaretLine(at);
    return at;
}

bool controlFileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

SectionRead readSection(const QString &controlFile, const QString &key)
{
    SectionRead read;
    if (!controlFileExists(controlFile))
        return read;
    read.fileExists = true;
    const QByteArray bytes = readFileBytes(controlFile);
    if (auto body = sectionBody(bytes, key)) {
        read.found = true;
        read.body = std::move(*body);
    }
    return read;
}

SectionResult importSection(EditorControl &editor, const QString &controlFile, const QString &key)
{
    const SectionRead read = readSection(controlFile, key);
    if (!read.fileExists)
        return SectionResult::NoControlFile;
    // For a missing section the body is empty, so no line is added.
    insertAtCaret(editor, read.body);
    editor.setModified(true);
    return read.found ? SectionResult::Inserted : SectionResult::NoSection;
}

} // namespace pelvane::gcodeops

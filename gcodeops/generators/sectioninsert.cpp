#include "gcodeops/generators/sectioninsert.h"
#include "gcodeops/generators/controlfile.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"

#include <QFileInfo>

namespace pelvane::gcodeops {

int insertAtCaret(EditorControl &editor, const QStringList &lines)
{
    const int from = std::min(editor.caretLine(), editor.lineCount());
    const int below = from + int(lines.size());
    if (!lines.isEmpty()) {
        // The block goes in as one text: every change the editor control sees
        // costs time in proportion to the size of the program above it.
        const QString eol = QString::fromLatin1(lineEndBytes(editor.lineEnd()));
        editor.beginUndoStep();
        editor.insertLine(from, lines.join(eol));
        editor.endUndoStep();
    }
    editor.setCaretLine(below);
    return below;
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
    insertAtCaret(editor, read.body);
    editor.setModified(true);
    return read.found ? SectionResult::Inserted : SectionResult::NoSection;
}

} // namespace pelvane::gcodeops

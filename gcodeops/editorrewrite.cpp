#include "gcodeops/editorrewrite.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/editor/editorcontrol.h"

namespace pelvane::gcodeops {

namespace {

// Takes the new text and lets it go as soon as the editor's copy exists.
void putText(EditorControl &editor, std::string &&text)
{
    const int caretLine = editor.caretLine();
    const int caretColumn = editor.caretColumn();
    const int topLine = editor.topLine();
    {
        // Latin-1: one byte one character, so every byte comes back as it was.
        const QString whole = QString::fromLatin1(text.data(), qsizetype(text.size()));
        std::string().swap(text);
        editor.setText(whole); // one undo step
    }
    editor.setCaretLine(caretLine);
    editor.setCaretColumn(caretColumn);
    editor.setTopLine(topLine);
}

} // namespace

std::size_t ChangeitAll(EditorControl &editor, bool doX, bool doY, RewriteMode mode, bool doZ,
                        const RewriteParams &params)
{
    std::string out;
    std::size_t changed = 0;
    std::exception_ptr error;
    {
        const QByteArray text = editor.bytes();
        try {
            changed = ChangeitAllText(std::string_view(text.constData(), std::size_t(text.size())), out, doX, doY,
                                      mode, doZ, params);
        } catch (const ConversionError &) {
            error = std::current_exception();
            // The lines before the failing one (and its words before the error) may have changed.
            changed = std::string_view(out) != std::string_view(text.constData(), std::size_t(text.size())) ? 1 : 0;
        }
    } // the copy of the old text goes before the new one is handed over
    if (changed > 0)
        putText(editor, std::move(out));
    if (error)
        std::rethrow_exception(error);
    return changed;
}

} // namespace pelvane::gcodeops

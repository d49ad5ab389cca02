#include "gcodeops/editorrewrite.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/editor/editorcontrol.h"

namespace pelvane::gcodeops {

namespace {

// Pieces of about this size are rewritten and put back one after the other, so
// the new text never exists whole beside the old one and the undo record.
constexpr std::size_t kPieceBytes = 4u << 20;

// Where the next piece of at most kPieceBytes, from `from`, ends: after a line end.
std::size_t pieceEnd(std::string_view text, std::size_t from)
{
    if (text.size() - from <= kPieceBytes)
        return text.size();
    std::size_t at = text.find('\n', from + kPieceBytes);
    if (at == std::string_view::npos)
        return text.size();
    return at + 1;
}

} // namespace

std::size_t ChangeitAll(EditorControl &editor, bool doX, bool doY, RewriteMode mode, bool doZ,
                        const RewriteParams &params)
{
    const int caretLine = editor.caretLine();
    const int caretColumn = editor.caretColumn();
    const int topLine = editor.topLine();
    // A rotation carries the position from line to line, so it runs as one piece.
    const bool whole = mode == RewriteMode::Rotate;
    std::size_t changed = 0;
    std::exception_ptr error;
    bool begun = false;
    std::size_t from = 0; // start of the next piece in the editor's current text
    for (;;) {
        const QByteArray raw = editor.rawBytes(); // read in place; valid until the edit below
        const std::string_view text(raw.constData(), std::size_t(raw.size()));
        if (from >= text.size())
            break;
        const std::size_t to = whole ? text.size() : pieceEnd(text, from);
        const std::string_view piece = text.substr(from, to - from);
        std::string out;
        std::size_t pieceChanged = 0;
        try {
            pieceChanged = ChangeitAllText(piece, out, doX, doY, mode, doZ, params);
        } catch (const ConversionError &) {
            error = std::current_exception();
            // The lines before the failing one (and its words before the error) may have changed.
            pieceChanged = std::string_view(out) != piece ? 1 : 0;
        }
        if (pieceChanged > 0) {
            if (!begun) {
                editor.beginUndoStep(); // one undo step for the whole command
                begun = true;
            }
            editor.replaceRange(qsizetype(from), qsizetype(to), out.data(), qsizetype(out.size()));
        }
        changed += pieceChanged;
        from += pieceChanged > 0 ? out.size() : piece.size();
        if (error)
            break;
    }
    if (begun) {
        editor.endUndoStep();
        editor.setCaretLine(caretLine);
        editor.setCaretColumn(caretColumn);
        editor.setTopLine(topLine);
    }
    if (error)
        std::rethrow_exception(error);
    return changed;
}

} // namespace pelvane::gcodeops

#pragma once
// The coordinate rewriter over the program in the editor.
#include <cstddef>

#include "gcodeops/coordinaterewriter.h"

namespace pelvane {
class EditorControl;
}

namespace pelvane::gcodeops {

// TFrmVantry.ChangeitAll on the editor's text, as one undo step: the text is
// rewritten and put back piece by piece (line ends kept byte for byte), the caret
// line and the scroll position stay. Nothing is touched when no line changes.
// A conversion error still puts the lines rewritten before it into the editor,
// then the ConversionError is thrown on for the default error box.
// Returns the number of changed lines.
std::size_t ChangeitAll(EditorControl &editor, bool doX, bool doY, RewriteMode mode, bool doZ,
                        const RewriteParams &params);

} // namespace pelvane::gcodeops

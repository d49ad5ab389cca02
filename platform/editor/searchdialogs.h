#pragma once
#include "platform/editor/editorcontrol.h"

class QWidget;

namespace pelvane {

enum class SearchDialogKind { Find, Replace };

// The editor's own modal search dialogs; they edit the options and return true on OK.
bool runSearchDialog(QWidget *parent, EditorControl::SearchOptions &options, SearchDialogKind kind);
bool runGotoLineDialog(QWidget *parent, int &lineNumber, int lastLine);

} // namespace pelvane

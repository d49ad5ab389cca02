#pragma once
// The editor window as the editor benches lay it out. Drawing cost depends on the
// font and the size, not on the lexer, so every bench and variant uses the same
// ones and their figures can be set side by side.
#include <QFont>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/editorcontrol.h"

namespace pelvane::bench {

// Gives the editor the bench font and size (the second view closed, as in the
// main window) and shows its window.
inline void showBenchEditor(QWidget &window, EditorControl &editor)
{
    editor.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    editor.view()->setGeometry(0, 0, 1000, 700);
    editor.dupView()->setGeometry(0, 700, 1000, 0);
    window.resize(1000, 700);
    window.show();
}

} // namespace pelvane::bench

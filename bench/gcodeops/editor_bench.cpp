// A rewrite command on the benchmark program loaded in the editor: time from the
// command to the rewritten program shown, and the peak memory it takes above
// the loaded editor.
//
// usage: bench_gcodeops_editor PROGRAM [--colouring]
// --colouring attaches the program's G-code colouring, as in the main window.
#include <QApplication>
#include <QElapsedTimer>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "gcodeops/editorrewrite.h"
#include "platform/editor/editorcontrol.h"
#ifdef HAVE_COLOURING
#include "shell/colouring/tmparser.h"
#endif

namespace {

// Walks the file word by word and returns the number after the word equal to key, so key must
// carry its colon, as in "VmRSS:". Gives -1 if the file can't be opened or has no such word. The
// kernel reports these fields in kB.
long statusKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string k;
    long v = -1;
    while (in >> k) {
        if (k == key) {
            in >> v;
            return v;
        }
        // Drops the rest of the line, so that only the first word of each line is compared with
        // key.
        std::getline(in, k);
    }
    return v;
}

// Writing 5 to clear_refs sets the kernel's peak mark (VmHWM) back to the current resident size.
// The temporary stream is flushed and closed at the end of the statement, so the reset is done on
// return.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "usage: bench_gcodeops_editor PROGRAM\n";
        return 2;
    }
    // Must come before the QApplication is constructed, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    pelvane::EditorControl editor(&window);
    editor.view()->resize(800, 600);
    window.resize(800, 600);
    window.show();
    // Attached ahead of loadFile, so the memory reading taken after loading is made with the
    // colouring in place.
    if (argc > 2 && std::string(argv[2]) == "--colouring") {
#ifdef HAVE_COLOURING
        editor.setLexer(new pelvane::TMParser(&editor));
        std::cout << "with the G-code colouring\n";
#else
        std::cerr << "built without the colouring\n";
        return 2;
#endif
    }
    editor.loadFile(QString::fromLocal8Bit(argv[1]));
    app.processEvents();
    const long textBytes = long(editor.bytes().size());
    app.processEvents();
    const long loadedKb = statusKb("VmRSS:");
    // Without this, a higher peak reached while loading would be counted against the command.
    resetPeak();

    pelvane::gcodeops::RewriteParams params;
    params.xFactor = params.yFactor = params.zFactor = 2;
    QElapsedTimer timer;
    timer.start();
    const std::size_t changed =
        pelvane::gcodeops::ChangeitAll(editor, true, true, pelvane::gcodeops::RewriteMode::Scale, true, params);
    // Paints at once rather than queueing an update, so the timed span includes drawing the
    // result.
    editor.view()->repaint();
    app.processEvents();
    const qint64 ms = timer.elapsed();
    const long peakKb = statusKb("VmHWM:");

    // For example, 204800 kB loaded and a peak of 307200 kB give 100 MB extra, which is 2.5 x a 40
    // MB text.
    const double extraMb = double(peakKb - loadedKb) / 1024.0;
    const double textMb = double(textBytes) / (1024.0 * 1024.0);
    std::cout << "text: " << textMb << " MB, " << editor.lineCount() << " lines, " << changed << " changed\n";
    std::cout << "command to program shown: " << ms / 1000.0 << " s (limit 1.5 s)\n";
    std::cout << "loaded editor: " << loadedKb / 1024.0 << " MB; peak above it: " << extraMb << " MB = "
              << extraMb / textMb << " x the text (limit 3 x)\n";
    std::cout << "undo: " << (editor.canUndo() ? "one step available" : "none") << "\n";
    return 0;
}

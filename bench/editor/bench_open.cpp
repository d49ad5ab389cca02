// Opening and saving a large program: Vantry's open path against the bare editor
// control loading the same bytes, each in its own process so peaks do not mix.
//
// usage: bench_open bare|vantry FILE
// prints: mode seconds peak_MB_above_empty [save_seconds]
#include "platform/app/guardedapplication.h"
#include "platform/app/textfile.h"
#include "shell/frmvantry.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
// Reads one figure from the process status, in kB. The key must include its colon: for "VmRSS:"
// the rest of the line is blanks, digits and a unit, and stol skips the blanks and stops after the
// digits. Gives 0 if no line starts with the key.
long statusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size()));
    return 0;
}

void resetPeak()
{
    // On Linux, writing 5 here sets the peak (VmHWM) back to the present resident size, so the
    // peak of starting up does not hide that of opening the file.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Until the view has painted its first page and the last line.
void showAll(QsciScintilla *view)
{
    view->repaint();
    QApplication::processEvents();
    // Moves the view to the end, so that the second repaint has to lay out and draw the last lines
    // too.
    view->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    view->repaint();
    QApplication::processEvents();
}
} // namespace

int main(int argc, char **argv)
{
    pelvane::GuardedApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_open bare|vantry FILE\n");
        return 2;
    }
    const std::string mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer clock;

    if (mode == "bare") {
        QsciScintilla view;
        view.resize(760, 600);
        view.show();
        QApplication::processEvents();
        const long before = statusKb("VmRSS:");
        resetPeak();
        clock.start();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        {
            // The block frees the file's bytes before painting, but the peak still includes them
            // beside the control's own copy.
            const QByteArray bytes = f.readAll();
            view.SendScintilla(QsciScintillaBase::SCI_SETTEXT, bytes.constData());
        }
        showAll(&view);
        const double secs = clock.nsecsElapsed() / 1e9;
        // kB to MB: a peak of 131,200 over a start of 80,000 prints 50.0.
        std::printf("bare %.3f %.1f\n", secs, (statusKb("VmHWM:") - before) / 1024.0);
        return 0;
    }

    TFrmVantry w;
    w.show();
    w.FormActivate();
    QApplication::processEvents();
    const long before = statusKb("VmRSS:");
    resetPeak();
    clock.start();
    // FlOpen() takes no path, so the name is set before the call.
    w.setDialogName(path);
    w.FlOpen();
    w.setDocumentName(path);
    showAll(w.CMemo()->view());
    const double secs = clock.nsecsElapsed() / 1e9;
    // Taken before the save below, so the peak covers opening alone.
    const double peak = (statusKb("VmHWM:") - before) / 1024.0;

    QTemporaryDir tmp;
    const QString out = tmp.path() + "/saved.T";
    // The save goes to a copy in the temporary folder, leaving the measured file as it was.
    QFile::copy(path, out);
    w.setDocumentName(out);
    // Nothing was typed, so the document is marked as changed by hand before it is saved.
    w.CMemo()->setModified(true);
    clock.restart();
    w.MnuSaveClick();
    const double save = clock.nsecsElapsed() / 1e9;
    std::printf("vantry %.3f %.1f %.3f\n", secs, peak, save);
    return 0;
}

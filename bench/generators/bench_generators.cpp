// Inserting a control-file section at the caret of a large program, from the
// click on the generator bar to the block shown in the editor.
//
// usage: bench_generators PROGRAM [REPEATS]
//   PROGRAM: the shared benchmark program (python3 bench/make_program.py OUT)
// Writes a 10,000-section control file to a temporary folder, with the clicked
// section last so every click reads through the whole file.
#include "gcodeops/generators/controlfile.h"
#include "gcodeops/generators/generatorbar.h"
#include "gcodeops/generators/sectioninsert.h"
#include "platform/app/guardedapplication.h"
#include "platform/app/textfile.h"
#include "platform/editor/editorcontrol.h"
#include "platform/lookout/lookoutbar.h"

#include <Qsci/qsciscintilla.h>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pelvane;
using namespace pelvane::gcodeops;

namespace {

QByteArray bigControlFile()
{
    QByteArray out;
    const auto section = [&out](int key) {
        out += QByteArray::number(key).rightJustified(4, '0') + ": Section " + QByteArray::number(key) + "\r\n";
        out += "G0 G90 X1.0000 Y2.0000\r\n";
        out += "Feed note ? G1 Z-0.2500 F10.\r\n";
        out += "G2 X2.0000 Y2.0000 I0.5000 J0.0000\r\n";
        out += "G1 Z0.1000\r\n";
        out += "M1\r\n";
    };
    for (int key = 0; key < 10000; ++key)
        if (key != 3027)
            section(key);
    section(3027); // Program > Start, last in the file
    return out;
}

// The old way for comparison: read the file line by line through a text stream.
QStringList lineByLineSection(const QString &path, const QString &key)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Latin1);
    QStringList body;
    bool found = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (found) {
            if (line.contains(':'))
                break;
            body << applyQuestionRule(line);
        }
        if (line.contains(key))
            found = true;
    }
    return body;
}

struct Stats
{
    double median, max;
};
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    GuardedApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_generators PROGRAM [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QTemporaryDir dir;
    qputenv("PELVANE_DATA_DIR", dir.path().toLocal8Bit());
    QString controlFile = dir.path() + "/Big.P";
    const QByteArray control = bigControlFile();
    writeFileAtomically(controlFile, control);

    QWidget window;
    auto *editor = new EditorControl(&window);
    GeneratorBar::Host host;
    host.window = &window;
    host.editor = editor;
    host.controlFile = &controlFile;
    GeneratorBar gen(host);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(gen.LOBar());
    layout->addWidget(editor->view(), 1);
    window.resize(1000, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    QElapsedTimer t;
    t.start();
    editor->loadFile(QString::fromLocal8Bit(argv[1]));
    const double loadMs = t.nsecsElapsed() / 1e6;
    const int lines = editor->lineCount();
    std::printf("program: %d lines, loaded in %.0f ms; control file: 10000 sections, %lld bytes\n", lines, loadMs,
                (long long)control.size());

    LookOutBar *bar = gen.LOBar();
    bar->setActiveFolder(GeneratorBar::ProgFolder);
    QListWidget *list = bar->folderList(GeneratorBar::ProgFolder);
    const QPoint at = list->visualItemRect(list->item(0)).center();

    // The control file's part alone: read, find the section, its lines.
    std::vector<double> lookup, baseline;
    for (int i = 0; i < repeats; ++i) {
        t.restart();
        const SectionRead read = readSection(controlFile, "3027:");
        lookup.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        const QStringList body = lineByLineSection(controlFile, "3027:");
        baseline.push_back(t.nsecsElapsed() / 1e6);
        if (read.body != body || body.size() != 5)
            return 1;
    }
    const Stats l = stats(lookup);
    const Stats b = stats(baseline);
    std::printf("control-file read and section lookup:          median %6.2f ms, max %6.2f ms\n", l.median, l.max);
    std::printf("baseline, line-by-line text-stream scan:       median %6.2f ms, max %6.2f ms\n", b.median, b.max);

    // One click first, so the editor's first layout of the view is not counted.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    editor->view()->repaint();

    // The whole click, at the caret near the start, in the middle and near the end.
    const int carets[] = {100, lines / 2, lines - 100};
    const char *where[] = {"near the start ", "in the middle  ", "near the end   "};
    bool overBudget = false;
    for (int k = 0; k < 3; ++k) {
        std::vector<double> click, paint;
        for (int i = 0; i < repeats; ++i) {
            editor->setCaretLine(carets[k] + i * 7);
            QCoreApplication::processEvents();
            editor->view()->repaint();
            const int before = editor->lineCount();
            t.restart();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            const double inserted = t.nsecsElapsed() / 1e6;
            editor->view()->repaint(); // the block on screen
            click.push_back(t.nsecsElapsed() / 1e6);
            paint.push_back(click.back() - inserted);
            if (editor->lineCount() != before + 5) {
                std::fprintf(stderr, "the block was not inserted\n");
                return 1;
            }
        }
        const Stats c = stats(click);
        overBudget = overBudget || c.max > 50;
        const Stats p = stats(paint);
        std::printf("click to shown block, caret %s: median %6.2f ms, max %6.2f ms (budget 50 ms); "
                    "of it the paint: median %6.2f ms\n",
                    where[k], c.median, c.max, p.median);
    }

    std::vector<double> scan;
    for (int i = 0; i < repeats; ++i) {
        t.restart();
        gen.ChkUserDefined();
        scan.push_back(t.nsecsElapsed() / 1e6);
    }
    const Stats s = stats(scan);
    std::printf("User Defined folder scan of the same file:     median %6.2f ms, max %6.2f ms\n", s.median, s.max);
    return overBudget ? 3 : 0;
}

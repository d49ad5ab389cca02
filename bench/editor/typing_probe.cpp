// Times each keystroke on a long program one by one, so that a slow key shows
// where it falls (first key after a jump, line breaks, ...): the key itself, the
// redraw of the text, the event loop's turn after it (with every widget painted in
// it and scroll-bar changes), and the process CPU time.
//
// usage: bench_typing_probe PROGRAM [lexer|none]   (QT_QPA_PLATFORM=offscreen)
//   PROBE_ROUNDS=n      rounds of end, top, middle (2)
//   PROBE_KEYS=aaanb    the keys typed in turn: a letter, n Enter, b Backspace
//   PROBE_SCI=msg:value,...  control settings to try on both views
//   PROBE_DUP_HEIGHT=h  height of the second view (0 as in the main window)
#include "bench/common/editorlayout.h"
#include "platform/editor/editorcontrol.h"
#include "shell/colouring/syntaxcolours.h"
#include "shell/colouring/tmparser.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QScrollBar>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace pelvane;

namespace {
double processCpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Counts and times the paint events of every widget.
struct PaintWatch
{
    int paints = 0;
    double paintMs = 0;
    QString names;
} g_watch;


class ProbeApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return QApplication::notify(o, e);
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(o, e);
        g_watch.paintMs += t.nsecsElapsed() / 1e6;
        ++g_watch.paints;
        g_watch.names += (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : o->objectName())
                         + QString::asprintf("=%.2f,", t.nsecsElapsed() / 1e6);
        return r;
    }
};
} // namespace

int main(int argc, char **argv)
{
    ProbeApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_typing_probe PROGRAM [lexer|none]\n");
        return 2;
    }
    setDefaultSyntaxColours();

    TMParser parser;
    QWidget window;
    EditorControl editor(&window);
    editor.loadFile(QString::fromLocal8Bit(argv[1]));
    if (argc < 3 || std::strcmp(argv[2], "none") != 0)
        editor.setLexer(&parser);
    bench::showBenchEditor(window, editor);
    QsciScintilla *v = editor.view();
    // PROBE_SCI=message:value,...: settings to try on both views.
    for (const QByteArray &pair : qgetenv("PROBE_SCI").split(','))
        if (pair.contains(':'))
            for (QsciScintilla *view : {v, editor.dupView()})
                view->SendScintilla(pair.split(':')[0].toUInt(), pair.split(':')[1].toULong());
    int dupUpdates = 0;
    QObject::connect(editor.dupView(), &QsciScintillaBase::SCN_UPDATEUI, [&](int) { ++dupUpdates; });
    if (qEnvironmentVariableIsSet("PROBE_DUP_HEIGHT"))
        editor.dupView()->setGeometry(0, 600, 1000, qEnvironmentVariableIntValue("PROBE_DUP_HEIGHT"));
    v->viewport()->repaint();
    QApplication::processEvents();
    PaintWatch &watch = g_watch;
    if (qEnvironmentVariableIsSet("PROBE_NO_SHOWHIDE"))
        for (QScrollBar *bar : {v->horizontalScrollBar(), v->verticalScrollBar()})
            std::printf("disconnected: %d\n", int(QObject::disconnect(bar, SIGNAL(rangeChanged(int,int)), v, SLOT(_q_showOrHideScrollBars()))));
    for (QScrollBar *bar : {v->horizontalScrollBar(), v->verticalScrollBar()}) {
        const char *name = bar == v->horizontalScrollBar() ? "h" : "v";
        QObject::connect(bar, &QScrollBar::rangeChanged, [name](int a, int b) { g_watch.names += QString::asprintf("%s-range %d %d,", name, a, b); });
        QObject::connect(bar, &QScrollBar::valueChanged, [name](int a) { g_watch.names += QString::asprintf("%s-value %d,", name, a); });
    }
    v->viewport()->setObjectName("view");
    editor.dupView()->viewport()->setObjectName("dup");
    const int last = editor.lineCount() - 1;
    const QByteArray keys = qEnvironmentVariableIsSet("PROBE_KEYS") ? qgetenv("PROBE_KEYS") : QByteArray("aaanb");
    const int rounds = qEnvironmentVariableIntValue("PROBE_ROUNDS") > 0 ? qEnvironmentVariableIntValue("PROBE_ROUNDS") : 2;
    for (int round = 0; round < rounds; ++round)
        for (int at : {last - 5, 10, last / 2}) {
            QElapsedTimer t;
            t.start();
            editor.setCaretLine(at);
            v->viewport()->repaint();
            QApplication::processEvents();
            std::printf("round %d line %d: jump %.2f ms; keys:", round, at, t.nsecsElapsed() / 1e6);
            for (int i = 0; i < 25; ++i) {
                watch.paints = 0;
                watch.paintMs = 0;
                watch.names.clear();
                t.restart();
                const double cpu0 = processCpuMs();
                const qint64 k0 = t.nsecsElapsed();
                // PROBE_KEYS: a letter, n line break, b backspace (after n: joins the lines again).
                const char c = keys[i % keys.size()];
                QTest::keyClick(v, c == 'n' ? Qt::Key_Return : c == 'b' ? Qt::Key_Backspace : Qt::Key_A);
                const qint64 k1 = t.nsecsElapsed();
                v->viewport()->repaint();
                const qint64 k2 = t.nsecsElapsed();
                QApplication::processEvents();
                const qint64 k3 = t.nsecsElapsed();
                const double cpu = processCpuMs() - cpu0;
                if (i < 3 || c != 'a' || (k3 - k0) > 5e6)
                    std::printf(" [%d%c: key %.2f paint %.2f events %.2f cpu %.2f (%d paints %.2f ms %s)]", i, c, (k1 - k0) / 1e6,
                                (k2 - k1) / 1e6, (k3 - k2) / 1e6, cpu, watch.paints, watch.paintMs, qPrintable(watch.names));
            }
            std::printf(" (second view updates so far: %d, room at %ld)\n", dupUpdates,
                        long(v->SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION)));
        }
    return 0;
}

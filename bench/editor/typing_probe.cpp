// Times each keystroke on a long program one by one, so that a slow key shows
// where it falls (first key after a jump, every n-th key, ...).
//
// usage: bench_typing_probe PROGRAM [lexer|none]   (QT_QPA_PLATFORM=offscreen)
#include "platform/editor/editorcontrol.h"
#include "shell/colouring/syntaxcolours.h"
#include "shell/colouring/tmparser.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstring>

using namespace pelvane;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
    editor.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    editor.view()->setGeometry(0, 0, 1000, 700);
    editor.dupView()->setGeometry(0, 700, 1000, 0);
    window.resize(1000, 700);
    window.show();
    QsciScintilla *v = editor.view();
    int dupUpdates = 0;
    QObject::connect(editor.dupView(), &QsciScintillaBase::SCN_UPDATEUI, [&](int) { ++dupUpdates; });
    if (qEnvironmentVariableIsSet("PROBE_DUP_HEIGHT"))
        editor.dupView()->setGeometry(0, 600, 1000, qEnvironmentVariableIntValue("PROBE_DUP_HEIGHT"));
    v->viewport()->repaint();
    QApplication::processEvents();
    const int last = editor.lineCount() - 1;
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
                t.restart();
                const qint64 k0 = t.nsecsElapsed();
                QTest::keyClick(v, Qt::Key_A);
                const qint64 k1 = t.nsecsElapsed();
                v->viewport()->repaint();
                const qint64 k2 = t.nsecsElapsed();
                QApplication::processEvents();
                const qint64 k3 = t.nsecsElapsed();
                if (i < 3 || (k3 - k0) > 5e6)
                    std::printf(" [%d: key %.2f paint %.2f events %.2f]", i, (k1 - k0) / 1e6, (k2 - k1) / 1e6,
                                (k3 - k2) / 1e6);
            }
            std::printf(" (second view updates so far: %d, room at %ld)\n", dupUpdates,
                        long(v->SendScintilla(QsciScintillaBase::SCI_GETGAPPOSITION)));
        }
    return 0;
}

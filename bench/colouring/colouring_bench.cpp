// Colouring speed on a long program: jump to the last line, one whole pass (as
// printing needs it), and typing. The baseline is the usual custom lexer that
// colours every range it is asked for, line by line through setStyling.
//
// Each variant runs twice: with the editor control as it stands, and with
// QScintilla's accessibility and text-change position counting taken out (what
// the editor layer needs; see plainEditorAccessible). Every variant draws in the
// same font.
//
// Typing: letters near the end and near the top, each drawn before the next, after
// the event loop has had its turn following the jump (any person pauses that long);
// the idle work of that turn is given apart, with the key a program could send in
// the same turn as the jump, and line breaks at the top.
//
// usage: bench_colouring PROGRAM   (run with QT_QPA_PLATFORM=offscreen;
//        COLOURING_BENCH_QUIET_ONLY=1 runs only the parser without the counting)
#include "bench/common/editorlayout.h"
#include "platform/editor/editorcontrol.h"
#include "shell/colouring/lineclass.h"
#include "shell/colouring/syntaxcolours.h"
#include "shell/colouring/tmparser.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace pelvane;
using Sci = QsciScintillaBase;

namespace {

class BaselineLexer : public QsciLexerCustom
{
public:
    const char *language() const override { return "baseline"; }
    QString description(int style) const override { return style < 9 ? QStringLiteral("s") : QString(); }
    void styleText(int start, int end) override
    {
        QsciScintilla *ed = editor();
        const int first = int(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, start));
        const int last = int(ed->SendScintilla(Sci::SCI_LINEFROMPOSITION, end));
        startStyling(start);
        for (int line = first; line <= last && line < ed->lines(); ++line) {
            const QByteArray text = ed->text(line).toLatin1();
            int n = int(text.size());
            while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
                --n;
            setStyling(int(text.size()), lineClass(std::string_view(text.constData(), std::size_t(n))));
        }
    }
};

// What the editor layer needs for a long program (measured here, applied there):
// QScintilla's accessibility object counts the characters from the start of the
// text to the caret on every update, and its text-change hook does the same for
// every insert or delete. A plain accessible for the views and a modification mask
// without the text-change events take both out.
QAccessibleInterface *plainEditorAccessible(const QString &cls, QObject *object)
{
    if (cls == QLatin1String("QsciScintillaBase") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
    return nullptr;
}
bool g_quiet = false;

double ms(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Figures
{
    double jump = 0, whole = 0, typeMedian = 0, typeMax = 0, typeEnd = 0, typeTop = 0;
    double idleAfterJump = 0;       // the event loop's turn after a jump, before the first key
    double keyWithoutPause = 0;     // a key sent in the same turn as a jump from the end to the top
    double breakMedian = 0, breakMax = 0; // Enter and a Backspace that joins the lines again, at the top
    bool lastLineRight = false;
};

Figures run(const QString &path, QsciLexerCustom *lexer, TMParser *parser)
{
    QWidget window;
    EditorControl editor(&window);
    if (g_quiet)
        for (QsciScintilla *view : {editor.view(), editor.dupView()})
            view->SendScintilla(Sci::SCI_SETMODEVENTMASK,
                                static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE));
    editor.loadFile(path);
    editor.setLexer(lexer);
    bench::showBenchEditor(window, editor);
    QsciScintilla *v = editor.view();
    v->viewport()->repaint();
    QApplication::processEvents();

    Figures f;
    const int last = editor.lineCount() - 1;
    f.jump = ms([&] {
        editor.setCaretLine(last);
        v->viewport()->repaint();
    });
    const long lastPos = v->SendScintilla(Sci::SCI_POSITIONFROMLINE, last);
    f.lastLineRight = v->SendScintilla(Sci::SCI_GETSTYLEAT, lastPos)
                      == lineClass(editor.line(last).toLatin1().toStdString());

    // Typing near the end, then near the top, each key drawn before the next.
    std::vector<double> keys;
    auto median = [](std::vector<double> v) { std::sort(v.begin(), v.end()); return v[v.size() / 2]; };
    for (int at : {last - 5, 10}) {
        editor.setCaretLine(at);
        v->viewport()->repaint();
        f.idleAfterJump = std::max(f.idleAfterJump, ms([] { QApplication::processEvents(); }));
        for (int i = 0; i < 25; ++i)
            keys.push_back(ms([&] {
                QTest::keyClick(v, Qt::Key_A);
                v->viewport()->repaint();
            }));
        (at == 10 ? f.typeTop : f.typeEnd) = median(std::vector<double>(keys.end() - 25, keys.end()));
    }
    std::sort(keys.begin(), keys.end());
    f.typeMedian = keys[keys.size() / 2];
    f.typeMax = keys.back();

    // Line breaks at the top: every line below moves, and the scroll range changes.
    std::vector<double> breaks;
    for (int i = 0; i < 20; ++i)
        breaks.push_back(ms([&] {
            QTest::keyClick(v, i % 2 ? Qt::Key_Backspace : Qt::Key_Return);
            v->viewport()->repaint();
            QApplication::processEvents();
        }));
    std::sort(breaks.begin(), breaks.end());
    f.breakMedian = breaks[breaks.size() / 2];
    f.breakMax = breaks.back();

    // The worst a key can meet: typing at the end, then a key sent with no pause
    // after a jump to the top (a program's keys, not a person's).
    editor.setCaretLine(last - 5);
    v->viewport()->repaint();
    QApplication::processEvents();
    QTest::keyClick(v, Qt::Key_A);
    v->viewport()->repaint();
    QApplication::processEvents();
    editor.setCaretLine(12);
    v->viewport()->repaint();
    f.keyWithoutPause = ms([&] {
        QTest::keyClick(v, Qt::Key_A);
        v->viewport()->repaint();
    });
    QApplication::processEvents();

    if (parser) {
        // The part of the whole pass that is ours: finding the lines and their classes.
        const char *text = reinterpret_cast<const char *>(v->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
        const long n = v->SendScintilla(Sci::SCI_GETLENGTH);
        long sum = 0;
        const double classify = ms([&] {
            long i = 0;
            while (i < n) {
                const char *e = static_cast<const char *>(std::memchr(text + i, '\n', std::size_t(n - i)));
                const long end = e ? e - text : n;
                long len = end - i;
                if (len > 0 && text[end - 1] == '\r')
                    --len;
                sum += lineClass(std::string_view(text + i, std::size_t(len)));
                i = end + 1;
            }
        });
        std::printf("  (classifying every line alone: %.1f ms, checksum %ld)\n", classify, sum);
    }
    f.whole = ms([&] {
        if (parser)
            parser->colourAll();
        else if (lexer)
            v->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
    });
    return f;
}

void print(const char *name, const Figures &f)
{
    std::printf("  %-10s jump to last line %8.1f ms (last line %s)   whole pass %8.1f ms   "
                "typing median %6.2f ms (end %6.2f, top %6.2f) max %6.2f ms\n",
                name, f.jump, f.lastLineRight ? "coloured" : "NOT coloured", f.whole, f.typeMedian, f.typeEnd,
                f.typeTop, f.typeMax);
    std::printf("  %-10s idle work after a jump max %6.2f ms   key with no pause after a jump to the top %6.2f ms   "
                "Enter/Backspace at the top median %6.2f ms max %6.2f ms\n",
                "", f.idleAfterJump, f.keyWithoutPause, f.breakMedian, f.breakMax);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_colouring PROGRAM\n");
        return 2;
    }
    setDefaultSyntaxColours();
    const QString path = QString::fromLocal8Bit(argv[1]);
    TMParser parser;
    if (qEnvironmentVariableIsSet("COLOURING_BENCH_QUIET_ONLY")) {
        QWidget dummy;
        EditorControl first(&dummy);
        QAccessible::installFactory(plainEditorAccessible);
        g_quiet = true;
        print("TMParser", run(path, &parser, &parser));
        return 0;
    }
    print("TMParser", run(path, &parser, &parser));
    BaselineLexer baseline;
    print("baseline", run(path, &baseline, nullptr));
    print("no lexer", run(path, nullptr, nullptr));
    // Installed after the first views exist, so that it is asked before QScintilla's own.
    QAccessible::installFactory(plainEditorAccessible);
    g_quiet = true;
    std::printf("with the editor's accessibility and text-change counting taken out:\n");
    print("TMParser", run(path, &parser, &parser));
    print("baseline", run(path, &baseline, nullptr));
    print("no lexer", run(path, nullptr, nullptr));
    return 0;
}

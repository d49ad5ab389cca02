/*
 * Checks the editor control through its public calls, from loading bytes to line edits, undo,
 * search, printing and saving. Text enters as raw bytes, is seen as numbered lines from 0, and is
 * mostly compared as bytes again, so a changed line end shows. The control's two views share one
 * text. Change signals, redrawing and the moving of the free room happen in the event loop, so
 * tests that look at them must let it run first. Each test makes its own control, and files go to
 * a temporary folder.
 */
#include "platform/editor/editorcontrol.h"
#include "platform/editor/searchdialogs.h"
#include "tests/support/modal.h"

#include <Qsci/qsciscintilla.h>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollBar>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>

using pelvane::EditorControl;
using pelvane::SearchDialogKind;
using pelvane::runSearchDialog;

namespace {
// The size of lines is also the expected line count.
struct LinesCase
{
    const char *text;
    QStringList lines;
};
} // namespace

TEST(EditorControl, LineViewHasNoExtraLineAfterFinalLineEnd)
{
    // Scintilla itself counts an empty line after a final line end, two for "G1\r\n", where the
    // control must report one. Empty text has no lines at all, while a lone CR LF is one empty
    // line.
    const LinesCase cases[] = {
        {"", {}},
        {"G1", {"G1"}},
        {"G1\r\n", {"G1"}},
        {"G1\r\nG2\r\n", {"G1", "G2"}},
        {"G1\nG2", {"G1", "G2"}},
        {"\r\n", {""}},
        {"G1\r\n\r\nG3\r\n", {"G1", "", "G3"}},
    };
    // One control serves all cases, so each load must also replace the whole text of the case
    // before.
    EditorControl ed;
    for (const auto &c : cases) {
        ed.loadBytes(c.text);
        EXPECT_EQ(ed.lineCount(), c.lines.size()) << c.text;
        EXPECT_EQ(ed.lines(), c.lines) << c.text;
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(ed.line(i), c.lines[i]);
    }
}

TEST(EditorControl, LineEditsKeepTheFileLineEnds)
{
    EditorControl ed;
    ed.loadBytes("A\nB\n");
    // The new lines must take the LF found in the text: A, B becomes A, X, B, then Z is added at
    // the end and A turns into a.
    ed.insertLine(1, "X");
    ed.addLine("Z");
    ed.setLine(0, "a");
    EXPECT_EQ(ed.bytes(), QByteArray("a\nX\nB\nZ\n"));
    ed.deleteLine(3);
    ed.deleteLine(0);
    EXPECT_EQ(ed.bytes(), QByteArray("X\nB\n"));

    ed.loadBytes("A\r\nB"); // no final line end
    // B had no line end, so it gets the CR LF and C becomes the unended last line. Deleting C must
    // take that CR LF away again.
    ed.addLine("C");
    EXPECT_EQ(ed.bytes(), QByteArray("A\r\nB\r\nC"));
    ed.deleteLine(2);
    EXPECT_EQ(ed.bytes(), QByteArray("A\r\nB"));
    EXPECT_EQ(ed.lineCount(), 2);

    ed.clear();
    ed.addLine("N10"); // a new text gets CR LF
    EXPECT_EQ(ed.bytes(), QByteArray("N10\r\n"));
}

TEST(EditorControl, EveryByteRoundTripsThroughTheFile)
{
    QByteArray data = "%\r\nO1000 (\xE9\xFC\xB0)\r\n";
    // Starts at 1, so zero is not in the data. CR and LF are left out because they would split the
    // line.
    for (int i = 1; i < 256; ++i)
        if (i != '\r' && i != '\n')
            data.append(char(i));
    data += "\r\nM30\r\n";
    const QString dir = testsupport::tempFolder();
    {
        // The inner block closes the file, which flushes it, before the control reads it.
        QFile f(dir + "/in.T");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    EditorControl ed;
    ed.loadFile(dir + "/in.T");
    // Each byte has to become one Latin-1 character. Read as UTF-8, these three would be invalid
    // and could not be written back unchanged.
    EXPECT_EQ(ed.line(1), QString::fromLatin1("O1000 (\xE9\xFC\xB0)"));
    ed.saveFile(dir + "/out.T");
    EXPECT_EQ(pelvane::readFileBytes(dir + "/out.T"), data);
}

TEST(EditorControl, UnreadableFileLeavesTheTextAsItWas)
{
    EditorControl ed;
    ed.loadBytes("KEEP\r\n");
    // The load has to fail before it touches the text already there.
    EXPECT_THROW(ed.loadFile(testsupport::tempFolder() + "/missing.T"), pelvane::FileError);
    EXPECT_EQ(ed.bytes(), QByteArray("KEEP\r\n"));
}

TEST(EditorControl, ModifiedFlagIsOursAndLoadingIsNotAnEdit)
{
    EditorControl ed;
    int changes = 0;
    QObject::connect(&ed, &EditorControl::changed, [&] { ++changes; });
    ed.loadBytes("G1\r\n");
    EXPECT_FALSE(ed.modified());
    // Delivers whatever the load has queued, so that the count below starts with the edits alone.
    QCoreApplication::processEvents();
    changes = 0;
    ed.setLine(0, "G2");
    ed.addLine("G3");
    EXPECT_TRUE(ed.modified());
    EXPECT_EQ(changes, 0); // told from the event loop, once for the burst
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 1);
    ed.setModified(false);
    EXPECT_FALSE(ed.modified());
    // QScintilla's own setModified ignores true, so the control needs a flag of its own to pass
    // this.
    ed.setModified(true);
    EXPECT_TRUE(ed.modified());
}

TEST(EditorControl, OneUndoStepUndoesABracketedCommand)
{
    EditorControl ed;
    ed.loadBytes("A\r\nB\r\nC\r\n");
    // Loading must leave nothing to undo, or an undo could bring back the text before it.
    EXPECT_FALSE(ed.canUndo());
    ed.beginUndoStep();
    // Three setLine calls inside the bracket make one step. The setLines after it is a step of its
    // own, so the first undo returns to a, b, c and the second to A, B, C.
    for (int i = 0; i < ed.lineCount(); ++i)
        ed.setLine(i, ed.line(i).toLower());
    ed.endUndoStep();
    ed.setLines({"x", "y"});
    EXPECT_EQ(ed.bytes(), QByteArray("x\r\ny\r\n"));
    ed.undo();
    EXPECT_EQ(ed.bytes(), QByteArray("a\r\nb\r\nc\r\n"));
    ed.undo();
    EXPECT_EQ(ed.bytes(), QByteArray("A\r\nB\r\nC\r\n"));
    ed.redo();
    EXPECT_EQ(ed.bytes(), QByteArray("a\r\nb\r\nc\r\n"));
}

TEST(EditorControl, BothViewsShowOneText)
{
    EditorControl ed;
    ed.loadBytes("G0 X1\r\n");
    EXPECT_EQ(ed.dupView()->text(), QString("G0 X1\r\n"));
    // Typed into the second view but read through the control, which shows that the text is shared
    // and that such an edit also sets the modified flag.
    ed.dupView()->insertAt("N5 ", 0, 0);
    EXPECT_EQ(ed.line(0), QString("N5 G0 X1"));
    EXPECT_TRUE(ed.modified());
}

TEST(EditorControl, CaretLineAndBreakpointMark)
{
    EditorControl ed;
    ed.loadBytes("A\r\nB\r\nC\r\n");
    ed.setCaretLine(2);
    EXPECT_EQ(ed.caretLine(), 2);
    ed.toggleMark("Breakpoint");
    EXPECT_TRUE(ed.hasMark(2, "Breakpoint"));
    ed.toggleMark("Bookmark"); // no such mark: nothing happens
    EXPECT_FALSE(ed.hasMark(1, "Breakpoint"));
    ed.toggleMark("Breakpoint");
    EXPECT_FALSE(ed.hasMark(2, "Breakpoint"));
    ed.end();
    EXPECT_EQ(ed.caretLine(), 2);
    ed.start();
    EXPECT_EQ(ed.caretLine(), 0);
}

TEST(EditorControl, SearchAndReplaceAll)
{
    EditorControl ed;
    ed.loadBytes("G1 X1\r\ng1 X2\r\nG10 X3\r\n");
    // A reference to the control's own options: replace() takes no arguments and works from what
    // is set here.
    auto &o = ed.searchOptions();
    o.findText = "G1";
    o.wholeWords = true;
    o.caseSensitive = false;
    o.fromCaret = false;
    o.replaceText = "G01";
    o.replaceAll = true;
    // Whole words keep G10 out, and ignoring case lets g1 in, which leaves two matches. Both get
    // the replacement exactly as written.
    EXPECT_EQ(ed.replace(), 2);
    EXPECT_EQ(ed.bytes(), QByteArray("G01 X1\r\nG01 X2\r\nG10 X3\r\n"));
    ed.undo(); // one step
    EXPECT_EQ(ed.bytes(), QByteArray("G1 X1\r\ng1 X2\r\nG10 X3\r\n"));
}

// The find dialog has no replace field or Replace all box to show, yet owns
// them, so nothing outlives it; the replace dialog shows both and reads them.
TEST(EditorControl, SearchDialogsOwnTheirReplaceFieldsAndShowThemOnlyForReplace)
{
    for (const SearchDialogKind kind : {SearchDialogKind::Find, SearchDialogKind::Replace}) {
        const bool replacing = kind == SearchDialogKind::Replace;
        EditorControl::SearchOptions o;
        o.findText = "G1";
        // Shown starts as the wrong answer, so the test fails if the callback does not run or
        // finds no fields.
        bool owned = false, shown = !replacing;
        // Must be set up before runSearchDialog, which does not return until the dialog closes;
        // the callback runs while it is open.
        testsupport::whenModal([&](QWidget *d) {
            auto *field = d->findChild<QLineEdit *>("ReplaceText");
            auto *all = d->findChild<QCheckBox *>("ReplaceAll");
            owned = field && all;
            if (owned) {
                shown = field->isVisible() && all->isVisible();
                // Both fields are filled even when hidden. For the find dialog this shows that a
                // ticked but hidden box does not reach the options.
                field->setText("G0");
                all->setChecked(true);
            }
            static_cast<QDialog *>(d)->accept();
        });
        ASSERT_TRUE(runSearchDialog(nullptr, o, kind));
        EXPECT_TRUE(owned) << int(kind);
        EXPECT_EQ(shown, replacing) << int(kind);
        EXPECT_EQ(o.findText, "G1");
        EXPECT_EQ(o.replaceAll, replacing) << "only a replace replaces all";
        if (replacing) {
            EXPECT_EQ(o.replaceText, "G0");
        }
    }
}

TEST(EditorControl, PrintsTitleAndProgramToPdf)
{
    EditorControl ed;
    ed.loadBytes("O1234\r\nG1 X12.5 Y7\r\nM30\r\n");
    const QString pdf = testsupport::tempFolder() + "/print.pdf";
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(ed.print("Pelvane Mill [part.T]", printer));
    // The text is read back from the finished file, so no real printer is needed. An empty result
    // stops the test before it is used.
    const std::optional<QString> found = testsupport::pdfText(pdf, 10000);
    ASSERT_TRUE(found);
    const QString &text = *found;
    EXPECT_TRUE(text.contains("Pelvane Mill [part.T]")) << text.toStdString();
    EXPECT_TRUE(text.contains("G1 X12.5 Y7")) << text.toStdString();
}

namespace {
using Sci = QsciScintillaBase;

// Scintilla keeps its text in a gap buffer: free room lies at one place, and an edit elsewhere
// first has to move the text in between. This gives the byte position of that room.
long roomPosition(EditorControl &ed) { return ed.view()->SendScintilla(Sci::SCI_GETGAPPOSITION); }

// Lets the views draw and the idle work after a caret move run.
void settle()
{
    // Several turns, because an event handled in one turn may post work for the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A program larger than the distance at which the free room follows the caret,
// with a line ended by a lone CR near the top (the room is made at a line start).
QByteArray longProgram()
{
    QByteArray text = "O1000\r\nG0 X0\rG1 X1 Y1\r\n";
    for (int i = 0; i < 60000; ++i)
        text += "N" + QByteArray::number(i) + " G1 X1.5 Y2.5 F100\r\n";
    return text;
}
} // namespace

TEST(EditorControl, FreeRoomFollowsAFarCaretWithoutAnEdit)
{
    QWidget window;
    EditorControl ed(&window);
    // No layout places the views, so they get their sizes by hand; without a size they would have
    // nothing to draw.
    ed.view()->setGeometry(0, 0, 600, 400);
    ed.dupView()->setGeometry(0, 400, 600, 100);
    window.resize(600, 500);
    window.show();
    const QByteArray original = longProgram();
    ed.loadBytes(original);
    int changes = 0;
    QObject::connect(&ed, &EditorControl::changed, [&] { ++changes; });

    // An edit at the end, then a jump to the line after the lone CR. The second
    // view's caret stays at the end: the room follows the first view.
    ed.dupView()->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(original.size()));
    ed.end();
    // This edit takes the room to the end of the text, far from the place jumped to below.
    ed.setLine(ed.lineCount() - 1, "M30");
    const QByteArray edited = ed.bytes();
    settle();
    // Flag and counter are reset after the edit has settled, so anything they show later comes
    // from the caret's jump.
    ed.setModified(false);
    changes = 0;
    ed.setCaretLine(2);
    ed.setCaretColumn(3);
    settle();

    const long caret = ed.view()->SendScintilla(Sci::SCI_GETCURRENTPOS);
    // The caret is at byte 16: 7 for the first line, 6 for the second and 3 columns. The limit of
    // 64 lets the room lie at the line's start, byte 13, instead of exactly at the caret.
    EXPECT_LT(std::abs(roomPosition(ed) - caret), 64);
    EXPECT_EQ(ed.bytes(), edited);
    EXPECT_EQ(ed.line(1), "G0 X0");
    EXPECT_EQ(ed.caretLine(), 2);
    EXPECT_EQ(ed.caretColumn(), 3);
    EXPECT_FALSE(ed.modified());
    EXPECT_EQ(changes, 0);
    // The edit at the end can still be undone and nothing can be redone, so moving the room has
    // left the undo history alone.
    EXPECT_TRUE(ed.canUndo());
    EXPECT_FALSE(ed.canRedo());

    // A key typed there: both views redraw, the room stays with the typing.
    ed.view()->SendScintilla(Sci::SCI_ADDTEXT, 1UL, "x");
    settle();
    EXPECT_LT(std::abs(roomPosition(ed) - caret), 64);
    EXPECT_EQ(ed.line(2), "G1 xX1 Y1");
    EXPECT_TRUE(ed.modified());
    // Two undos for two edits: the typed x, then M30. A step left by the moving room would show up
    // between them.
    ed.undo();
    EXPECT_EQ(ed.bytes(), edited);
    ed.undo();
    EXPECT_EQ(ed.bytes(), original);
    EXPECT_FALSE(ed.canUndo());
}

TEST(EditorControl, FreeRoomStaysWhileAnUndoStepIsOpenOrTheTextIsReadOnly)
{
    QWidget window;
    EditorControl ed(&window);
    ed.view()->setGeometry(0, 0, 600, 400);
    window.resize(600, 400);
    window.show();
    const QByteArray original = longProgram();
    ed.loadBytes(original);
    ed.end();
    settle();

    // One step over an event loop turn (a prompt in the middle of a command).
    ed.beginUndoStep();
    ed.setLine(ed.lineCount() - 1, "M30");
    const long room = roomPosition(ed);
    ed.setCaretLine(0);
    // In the test above such a jump brings the room along; here the open step must hold it back.
    settle();
    EXPECT_EQ(roomPosition(ed), room);
    ed.setLine(0, "O2000");
    ed.endUndoStep();
    // One undo takes back both edits, at the end and at the top, so the event loop turn between
    // them has not split the step.
    ed.undo();
    EXPECT_EQ(ed.bytes(), original);
    EXPECT_FALSE(ed.canUndo());

    ed.end();
    settle();
    ed.view()->setReadOnly(true);
    const long readOnlyRoom = roomPosition(ed);
    ed.setCaretLine(0);
    settle();
    EXPECT_EQ(roomPosition(ed), readOnlyRoom);
    EXPECT_EQ(ed.bytes(), original);
}

TEST(EditorControl, VerticalScrollBarComesAndGoesWithTheLineCount)
{
    QWidget window;
    EditorControl ed(&window);
    ed.view()->setGeometry(0, 0, 600, 300);
    window.resize(600, 300);
    window.show();
    QScrollBar *bar = ed.view()->verticalScrollBar();
    ed.loadBytes("G1\r\nG2\r\n");
    settle();
    // Two lines fit in 300 pixels, so there is nothing to scroll.
    EXPECT_FALSE(bar->isVisible());
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QString("N%1 G1 X1").arg(i);
    ed.setLines(many);
    settle();
    EXPECT_TRUE(bar->isVisible());
    ed.addLine("M30"); // a longer range while the bar is shown
    settle();
    EXPECT_TRUE(bar->isVisible());
    // Going from 201 lines to one has to hide the bar again, not just shorten its range.
    ed.setLines({"G1"});
    settle();
    EXPECT_FALSE(bar->isVisible());
}

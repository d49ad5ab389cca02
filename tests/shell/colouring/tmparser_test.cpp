/*
 * Checks that the parser styles a line with the class number lineClass() computes from its text,
 * and at what moment it does so. Scintilla asks for styles when text is painted, so the tests
 * repaint first and then read the style bytes back. After a jump in a long program the parser
 * styles the lines shown and leaves the skipped ones until they are scrolled to, printed or
 * covered by colourAll(). program() supplies numbered lines of known classes for this.
 */
#include "shell/colouring/tmparser.h"

#include "platform/editor/editorcontrol.h"
#include "shell/colouring/lineclass.h"
#include "shell/colouring/syntaxcolours.h"

#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/modal.h"

using namespace pelvane;
using Sci = QsciScintillaBase;

namespace {

// An editor window with the parser attached, as the main window sets it up.
struct ColouredEditor
{
    QWidget window;
    EditorControl editor{&window};
    TMParser parser;

    ColouredEditor()
    {
        setDefaultSyntaxColours();
        editor.setLexer(&parser);
        editor.view()->setGeometry(0, 0, 600, 400);
        // The second view gets no height, so the first view alone decides which lines are shown.
        editor.dupView()->setGeometry(0, 400, 600, 0);
        window.resize(600, 400);
        window.show();
    }
    QsciScintilla *view() const { return editor.view(); }
    int styleAtLine(int line) const
    {
        // Reads the style of the line's first character, which stands for the whole line because a
        // line has a single class.
        const long pos = view()->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        return int(view()->SendScintilla(Sci::SCI_GETSTYLEAT, pos));
    }
    int expectedAt(int line) const
    {
        // Works out the class from the editor's current text, so the expectation follows an edit.
        // lineClass() works on single bytes, hence the Latin-1 conversion.
        return lineClass(editor.line(line).toLatin1().toStdString());
    }
    void paint() const
    {
        // repaint() draws at once, which makes Scintilla request the styles, and processEvents()
        // runs what the painting has queued. Style bytes read before this may be out of date.
        view()->viewport()->repaint();
        QApplication::processEvents();
    }
    long endStyled() const { return view()->SendScintilla(Sci::SCI_GETENDSTYLED); }
};

// A program whose line classes repeat in a pattern of 8.
QString program(int lines)
{
    // In order, these give the classes 7, 8, 1, 3, 4, 5, 2 and 4. The line number put in front of
    // them does not change the class.
    static const char *kinds[] = {"G01 X%1 Y2.", "G00 Z5.", "(COMMENT %1)", "M3 S1000", "T1 M6",
                                  "O%1", "Z-1.", "G54 G90"};
    QString text;
    for (int i = 0; i < lines; ++i)
    {
        QString kind = QString::fromLatin1(kinds[i % 8]);
        // Only kinds with a place marker go through arg(), which warns when there is nothing to
        // replace. For i = 0 the line becomes "N1 G01 X0 Y2.".
        if (kind.contains("%1"))
            kind = kind.arg(i);
        text += QString::fromLatin1("N%1 ").arg(i + 1) + kind + "\r\n";
    }
    return text;
}

} // namespace

TEST(TMParser, ColoursEachLineWithItsClass)
{
    ColouredEditor e;
    // Mixes the three line ends on purpose: "\r\n", "\n" and a lone "\r" each end a line, which
    // makes eleven lines with text. The last one has two blanks after its number and therefore
    // falls to class 0.
    e.editor.setText("N10 G01 X5\r\nN10 G00 X5\r\nN10 Z-1.\r\nN100(TOOL 1)\nG54 G90\rG43 H1 Z1.\r\n"
                     "T1 M6\r\nX1. M98 P100\r\nO1000\r\n%\r\nN10  G1\r\n");
    e.paint();
    const int expected[] = {7, 8, 2, 1, 4, 4, 4, 3, 5, 0, 0};
    for (int line = 0; line < 11; ++line)
        EXPECT_EQ(e.styleAtLine(line), expected[line]) << "line " << line;
    // The whole line, not only its first character.
    const long lineEnd = e.view()->SendScintilla(Sci::SCI_GETLINEENDPOSITION, 3);
    EXPECT_EQ(e.view()->SendScintilla(Sci::SCI_GETSTYLEAT, lineEnd - 1), 1);
    // Class colours come from the syntax-colour globals.
    EXPECT_EQ(e.parser.color(1), fromBgr(0xFF00FF));
    EXPECT_EQ(e.parser.color(4), fromBgr(0x0000FF));
    EXPECT_EQ(TMParser::ClassFont(6), ClrOther);
}

TEST(TMParser, AnEditRecoloursItsLine)
{
    ColouredEditor e;
    e.editor.setText(program(200));
    e.paint();
    ASSERT_EQ(e.styleAtLine(0), 7);
    // The line becomes "(N1 G01 X0 Y2.", and a bracket at the start makes it a comment, class 1,
    // whatever follows. The next line must keep its 8.
    e.view()->SendScintilla(Sci::SCI_INSERTTEXT, 0UL, "(");
    e.paint();
    EXPECT_EQ(e.styleAtLine(0), 1);
    EXPECT_EQ(e.styleAtLine(1), 8);
}

TEST(TMParser, LongProgramIsColouredWhereItIsShown)
{
    ColouredEditor e;
    // Long enough for a jump to the end to leave lines unstyled, which the check of endStyled()
    // below relies on.
    const int lines = 3 * TMParser::kWholeRequestLines;
    e.editor.setText(program(lines));
    e.paint();
    EXPECT_EQ(e.styleAtLine(0), e.expectedAt(0));

    // Jump to the end: the last lines are coloured, the middle is left for later.
    e.editor.setCaretLine(lines - 1);
    e.paint();
    for (int line = lines - 8; line < lines; ++line)
        EXPECT_EQ(e.styleAtLine(line), e.expectedAt(line)) << line;
    // Scintilla treats text up to the end-styled position as done. If the mark moved to the end
    // with the last lines, the skipped ones would count as styled and would not be requested when
    // they come into view.
    const long middle = e.view()->SendScintilla(Sci::SCI_POSITIONFROMLINE, lines / 2);
    EXPECT_LT(e.endStyled(), middle) << "the skipped lines are still to be asked for";

    // Then the middle, coming into view, is coloured too.
    e.editor.setCaretLine(lines / 2);
    // Puts the first visible line five above the middle, so that the lines checked next are on
    // screen.
    e.view()->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, lines / 2 - 5);
    e.paint();
    for (int line = lines / 2 - 4; line < lines / 2 + 8; ++line)
        EXPECT_EQ(e.styleAtLine(line), e.expectedAt(line)) << line;

    // An edit near the end after the jump still recolours its line.
    e.editor.setCaretLine(lines - 3);
    e.paint();
    const long pos = e.view()->SendScintilla(Sci::SCI_POSITIONFROMLINE, lines - 3);
    // The cast selects the SendScintilla() overload that takes a position and a string.
    e.view()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(pos), "(");
    e.paint();
    EXPECT_EQ(e.styleAtLine(lines - 3), 1);

    // One whole pass colours everything.
    e.parser.colourAll();
    EXPECT_EQ(e.endStyled(), e.view()->SendScintilla(Sci::SCI_GETLENGTH));
    // 997 leaves remainder 5 when divided by 8, so successive samples fall on kinds 0, 5, 2, 7 and
    // so on, not on one kind again and again.
    for (int line = 0; line < lines; line += 997)
        EXPECT_EQ(e.styleAtLine(line), e.expectedAt(line)) << line;
}

TEST(TMParser, NewColoursRepaintWithoutRecolouring)
{
    ColouredEditor e;
    e.editor.setText(program(16));
    e.paint();
    ClrComment = fromBgr(0x123456);
    e.parser.refreshColours();
    EXPECT_EQ(e.parser.color(ClassComment), fromBgr(0x123456));
    // The low byte is red: 0x123456 splits into red 0x56, green 0x34 and blue 0x12.
    EXPECT_EQ(QColor(int(e.view()->SendScintilla(Sci::SCI_STYLEGETFORE, ClassComment)) & 0xff,
                     (int(e.view()->SendScintilla(Sci::SCI_STYLEGETFORE, ClassComment)) >> 8) & 0xff,
                     (int(e.view()->SendScintilla(Sci::SCI_STYLEGETFORE, ClassComment)) >> 16) & 0xff),
              fromBgr(0x123456));
    // ClrComment is global and there is no fixture here to put it back.
    setDefaultSyntaxColours();
}

TEST(TMParser, PrintingColoursThePagesItPrints)
{
    ColouredEditor e;
    const int lines = 2 * TMParser::kWholeRequestLines;
    e.editor.setText(program(lines));
    e.editor.setCaretLine(lines - 1); // the start of the text is left uncoloured
    e.paint();
    const int from = 1000, to = 1300;
    // 1002 % 8 is 2, a comment line of class 1, which cannot be mistaken for the 0 that unstyled
    // text reads as.
    ASSERT_NE(e.styleAtLine(from + 2), e.expectedAt(from + 2)) << "not coloured before printing";
    QsciPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(testsupport::tempFolder() + "/print.pdf");
    ASSERT_TRUE(printer.printRange(e.view(), from, to));
    for (int line = from; line <= to; ++line)
        ASSERT_EQ(e.styleAtLine(line), e.expectedAt(line)) << line;
}

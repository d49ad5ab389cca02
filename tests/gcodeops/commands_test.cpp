/*
 * Runs the rewrite commands on a real editor and checks text, caret, undo and error handling
 * together. Each test loads a program, sets up the answer to a dialog where the command opens one,
 * calls the command with a number of decimal places, then reads the editor back. The answer has to
 * be set up before the command, which waits in its dialog. A conversion error comes out as an
 * exception, and the text rewritten up to then stays in the editor as one undo step.
 */
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>
#include <gtest/gtest.h>

#include "gcodeops/numberformat.h"
#include "gcodeops/rewritecommands.h"
#include "gcodeops/rotatedialog.h"
#include "gcodeops/scaledialog.h"
#include "platform/app/guardedapplication.h"
#include "platform/editor/editorcontrol.h"
#include "tests/support/modal.h"

using namespace pelvane::gcodeops;

namespace {

// Mixed on purpose: the G2 line ends in a bare line feed while the others end in CR LF, and the
// comment holds an X1 that must not be converted. Numbers come as 1, 2. and .1.
const QByteArray kProgram = "%\r\nG20 G90 (INCH)\r\nG0 X1 Y2 Z.1\r\nG2 X2. Y1 I.5 J0 F5\n(NOTE X1)\r\nM30\r\n";

class Commands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        memo.loadBytes(kProgram);
        memo.setCaretLine(3);
    }
    QWidget window;
    pelvane::EditorControl memo{&window};
};

void fillScale(const char *x, const char *y, const char *z)
{
    // Call this before the command. The ASSERT leaves only this callback, not the test that set it
    // up.
    testsupport::whenModal([=](QWidget *modal) {
        auto *d = qobject_cast<TFrmScale *>(modal);
        ASSERT_NE(d, nullptr);
        d->MXEdit->setText(x);
        d->MYEdit->setText(y);
        d->MZEdit->setText(z);
        d->butOK->click();
    });
}

TEST_F(Commands, EnglishToMetricIsOneUndoStepAndKeepsLineEnds)
{
    EnglishtoMetric1Click(memo, 4);
    // Feed and arc centre convert too: F5 gives 5 x 25.4 = 127.0000 and I.5 gives 12.7000. Blanks
    // before a rewritten word go, and the bare line feed after the G2 line stays.
    EXPECT_EQ(memo.bytes(), QByteArray("%\r\nG21 G90 (INCH)\r\nG0 X25.4000Y50.8000Z2.5400\r\n"
                                       "G2 X50.8000Y25.4000I12.7000J0.0000F127.0000\n(NOTE X1)\r\nM30\r\n"));
    EXPECT_TRUE(memo.modified());
    EXPECT_EQ(memo.caretLine(), 3);
    memo.undo();
    EXPECT_EQ(memo.bytes(), kProgram);
}

TEST_F(Commands, MetricToEnglish)
{
    MetrictoEnglish1Click(memo, 3);
    // Three decimals: 1 / 25.4 = 0.03937 becomes 0.039, and .1 / 25.4 = 0.0039 becomes 0.004.
    EXPECT_EQ(memo.line(2), "G0 X0.039Y0.079Z0.004");
}

TEST_F(Commands, ScalingOnlyTheAxesNotZero)
{
    fillScale("2", "0", "0");
    ProgramScaling1Click(memo, &window, 1, 4);
    EXPECT_EQ(memo.line(2), "G0 X2.0000Y2 Z.1");
    EXPECT_EQ(memo.line(3), "G2 X4.0000Y1 I1.0000J0 F5");
}

TEST_F(Commands, TranslationAndNothingWhenAllZeroOrCancelled)
{
    fillScale("0", "0", "1");
    ProgramTranslation1Click(memo, &window, 2, 4);
    EXPECT_EQ(memo.line(2), "G0 X1 Y2 Z1.1000");
    EXPECT_EQ(memo.line(3), "G2 X2. Y1 I.5 J0 F5");

    // Loading again also drops the undo step of the first part, so canUndo() at the end speaks for
    // the two commands that must change nothing.
    memo.loadBytes(kProgram);
    fillScale("0", "0", "0");
    ProgramTranslation1Click(memo, &window, 1, 4);
    testsupport::whenModal([](QWidget *modal) { testsupport::clickButton(modal, "Cancel"); });
    ProgramScaling1Click(memo, &window, 1, 4);
    EXPECT_EQ(memo.bytes(), kProgram);
    EXPECT_FALSE(memo.canUndo());
}

TEST_F(Commands, RotationUnlessCancelled)
{
    testsupport::whenModal([](QWidget *modal) { testsupport::clickButton(modal, "Cancel"); });
    ProgramRotation1Click(memo, &window, 1, 4);
    EXPECT_EQ(memo.bytes(), kProgram);

    testsupport::whenModal([](QWidget *modal) {
        auto *d = qobject_cast<TFrmRotate *>(modal);
        ASSERT_NE(d, nullptr);
        d->EditRotate->setText("90");
        d->Butok->click();
    });
    ProgramRotation1Click(memo, &window, 1, 4);
    // A quarter turn takes (x, y) to (-y, x): X1 Y2 becomes X-2 Y1. The arc centre (0.5, 0)
    // becomes (0, 0.5), and Z and F keep their text.
    EXPECT_EQ(memo.line(2), "G0 X-2.0000Y1.0000Z.1");
    EXPECT_EQ(memo.line(3), "G2 X-1.0000Y2.0000I0.0000J0.5000F5");
}

TEST_F(Commands, ConversionErrorKeepsTheLinesDoneAndThrows)
{
    memo.loadBytes("G0 X1\r\nG1 X2 Y1 0\r\nG1 X3\r\n");
    EXPECT_THROW(EnglishtoMetric1Click(memo, 4), ConversionError);
    // On the failing line X2 was already converted when the text 1 0 after Y was refused, so that
    // line is half done and the next one untouched.
    EXPECT_EQ(memo.bytes(), QByteArray("G0 X25.4000\r\nG1 X50.8000Y1 0\r\nG1 X3\r\n"));
    memo.undo();
    EXPECT_EQ(memo.bytes(), QByteArray("G0 X1\r\nG1 X2 Y1 0\r\nG1 X3\r\n"));

    // An error before anything changed leaves the text and its history alone.
    memo.loadBytes("G1 X1 0\r\nG1 X3\r\n");
    memo.setModified(false);
    EXPECT_THROW(EnglishtoMetric1Click(memo, 4), ConversionError);
    EXPECT_FALSE(memo.canUndo());
    EXPECT_FALSE(memo.modified());
}

// A large program is put back in pieces: the pieces before a failing line stay
// rewritten, those after it stay as they were, and one undo takes it all back.
TEST_F(Commands, LargeProgramInPiecesStopsAtTheErrorAsOneStep)
{
    QByteArray text;
    const int lines = 600000; // about 7 MB: more than one piece
    // The bad line has index 400000, and the checks below look at its neighbours on both sides to
    // pin down where rewriting stops.
    for (int i = 0; i < lines; ++i)
        text += i == 400000 ? "G1 X1 0\r\n" : "G1 X1\r\n";
    memo.loadBytes(text);
    EXPECT_THROW(EnglishtoMetric1Click(memo, 1), ConversionError);
    EXPECT_EQ(memo.lineCount(), lines);
    EXPECT_EQ(memo.line(0), QString("G1 X25.4"));
    EXPECT_EQ(memo.line(399999), QString("G1 X25.4"));
    EXPECT_EQ(memo.line(400000), QString("G1 X1 0"));
    EXPECT_EQ(memo.line(400001), QString("G1 X1"));
    EXPECT_EQ(memo.line(lines - 1), QString("G1 X1"));
    memo.undo();
    EXPECT_EQ(memo.bytes(), text);

    text.replace("G1 X1 0", "G1 X1");
    memo.loadBytes(text);
    fillScale("2", "2", "0");
    ProgramScaling1Click(memo, &window, 1, 1);
    EXPECT_EQ(memo.line(lines - 1), QString("G1 X2.0"));
    EXPECT_EQ(memo.line(0), QString("G1 X2.0"));
    memo.undo();
    EXPECT_EQ(memo.bytes(), text);
}

// Run from a click, as a menu item runs it: the error reaches the default error box.
TEST_F(Commands, ConversionErrorShowsInTheDefaultErrorBox)
{
    memo.loadBytes("G1 X1 Y.\r\n");
    QStringList shown;
    pelvane::GuardedApplication::setErrorReporter([&](const QString &text) { shown << text; });
    QPushButton item("English to Metric", &window);
    QObject::connect(&item, &QPushButton::clicked, [this] { EnglishtoMetric1Click(memo, 4); });
    window.show();
    QTest::mouseClick(&item, Qt::LeftButton);
    // The reporter holds a reference to the local list, so it has to be taken out before the test
    // returns.
    pelvane::GuardedApplication::setErrorReporter(nullptr);
    EXPECT_EQ(shown, QStringList{"'.' is not a valid floating point value"});
    EXPECT_EQ(memo.line(0), "G1 X25.4000Y.");
}

TEST_F(Commands, LatinOneBytesComeBackAsTheyWere)
{
    const QByteArray bytes = "(\xe9\xe8 \xff)\r\nG0 X1 ; \xb0\r\n";
    memo.loadBytes(bytes);
    EnglishtoMetric1Click(memo, 1);
    EXPECT_EQ(memo.bytes(), QByteArray("(\xe9\xe8 \xff)\r\nG0 X25.4; \xb0\r\n"));
}

} // namespace

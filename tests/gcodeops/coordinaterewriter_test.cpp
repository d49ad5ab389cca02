/*
 * Checks the rewriting of coordinate words in plain text, without an editor. ChangeitAll() works
 * on a vector of lines in place, and ChangeitAllText() on one string with its line ends, writing
 * to a second string; the last test holds the two against each other on a large program. Mode,
 * axis switches and parameters select the change. A number text that can't be read throws
 * ConversionError, with the work done so far left in the result. Rotation also carries a current
 * position from line to line within one run.
 */
#include "gcodeops/coordinaterewriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pelvane::gcodeops;

namespace {

using Lines = std::vector<std::string>;

// Includes cases that are easy to break: numbers with no digit before or after the point,
// lower-case words, a comment line, and G1 XY1 Z1, whose X has no number, so the whole line stays
// as it is.
const Lines kProgram = {
    "%",
    "O1000 (TEST)",
    "G20 G90",
    "G0 X1 Y2 Z.1",
    "G1 Z-.25 F10.",
    "G2 X2. Y1 I.5 J0 F5",
    "(FINISH PASS)",
    "G1 XY1 Z1",
    "g1 x-1.5 y.5",
    "M30",
};

RewriteParams params(double x, double y, double z, double angle = 0, int dec = 4)
{
    RewriteParams p;
    p.xFactor = x;
    p.yFactor = y;
    p.zFactor = z;
    p.rotAngle = angle;
    p.decPlaces = dec;
    return p;
}

// One row of the table below. The axis switches are separate from the parameters, so an axis can
// be left alone whatever its factor is.
struct Command
{
    const char *name;
    bool doX, doY;
    RewriteMode mode;
    bool doZ;
    RewriteParams params;
    Lines expected;
};

TEST(ChangeitAll, EachCommandOnASmallProgram)
{
    // The unit word changes in one direction only: to metric G20 becomes G21, but to inch the G20
    // already there stays. Translation moves end points, not arc centres, so I.5 J0 keeps its
    // text; with Z-1, Z.1 becomes 0.1 - 1 = -0.9000.
    const Command commands[] = {
        {"English to Metric", true, true, RewriteMode::ToMetric, true, params(0, 0, 0),
         {"%", "O1000 (TEST)", "G21 G90", "G0 X25.4000Y50.8000Z2.5400", "G1 Z-6.3500F254.0000",
          "G2 X50.8000Y25.4000I12.7000J0.0000F127.0000", "(FINISH PASS)", "G1 XY1 Z1", "g1 x-38.1000y12.7000",
          "M30"}},
        {"Metric to English", true, true, RewriteMode::ToInch, true, params(0, 0, 0),
         {"%", "O1000 (TEST)", "G20 G90", "G0 X0.0394Y0.0787Z0.0039", "G1 Z-0.0098F0.3937",
          "G2 X0.0787Y0.0394I0.0197J0.0000F0.1969", "(FINISH PASS)", "G1 XY1 Z1", "g1 x-0.0591y0.0197", "M30"}},
        {"Scaling X2 Y3", true, true, RewriteMode::Scale, false, params(2, 3, 0),
         {"%", "O1000 (TEST)", "G20 G90", "G0 X2.0000Y6.0000Z.1", "G1 Z-.25 F10.",
          "G2 X4.0000Y3.0000I1.0000J0.0000F5", "(FINISH PASS)", "G1 XY1 Z1", "g1 x-3.0000y1.5000", "M30"}},
        {"Translation X1 Z-1", true, false, RewriteMode::Translate, true, params(1, 0, -1),
         {"%", "O1000 (TEST)", "G20 G90", "G0 X2.0000Y2 Z-0.9000", "G1 Z-1.2500F10.",
          "G2 X3.0000Y1 I.5 J0 F5", "(FINISH PASS)", "G1 XY1 Z1", "g1 x-0.5000y.5", "M30"}},
        {"Rotation 90", true, true, RewriteMode::Rotate, false, params(0, 0, 0, 90),
         {"%", "O1000 (TEST)", "G20 G90", "G0 X-2.0000Y1.0000Z.1", "G1 Z-.25 F10.",
          "G2 X-1.0000Y2.0000I0.0000J0.5000F5", "(FINISH PASS)", "G1 XY1 Z1", "g1 x-0.5000y-1.5000", "M30"}},
    };
    for (const Command &c : commands) {
        // A fresh copy for each command, since the lines are changed in place.
        Lines lines = kProgram;
        ChangeitAll(lines, c.doX, c.doY, c.mode, c.doZ, c.params);
        EXPECT_EQ(lines, c.expected) << c.name;
    }
}

TEST(ChangeitAll, WorkedExamples)
{
    struct C { const char *name; RewriteMode mode; RewriteParams p; bool doY, doZ; Lines in; Lines out; };
    // With 0 decimals .1 gives 2.54, written as 3. with its point. 0.25 x 0.5 = 0.125 rounds up to
    // 0.13, but -2.675 gives -2.67 because the nearest binary number lies just short of 2.675. In
    // G1 Y1 XZ1 the Y1 stays although it stands first: X is handled before Y, and its empty word
    // ends the work on that line.
    const C cases[] = {
        {"blanks go with the rewritten numbers", RewriteMode::ToMetric, params(0, 0, 0), true, true,
         {"G1 X1 Y-.5 F10."}, {"G1 X25.4000Y-12.7000F254.0000"}},
        {"0 decimals end with a point", RewriteMode::ToMetric, params(0, 0, 0, 0, 0), true, true,
         {"X1 Y.1"}, {"X25.Y3."}},
        {"half away from zero", RewriteMode::Scale, params(0.5, 1, 1, 0, 2), true, true,
         {"X0.25 Y-2.675"}, {"X0.13Y-2.67"}},
        {"an empty word leaves the rest of its line", RewriteMode::Scale, params(2, 2, 2), true, true,
         {"G1 X", "G1 Y1 XZ1", "G1 X1 YZ1", "G1 X1"}, {"G1 X", "G1 Y1 XZ1", "G1 X2.0000YZ1", "G1 X2.0000"}},
        {"axis switched off", RewriteMode::Scale, params(2, 0, 0), false, false,
         {"G1 X1 Y1 Z1 I1 J1"}, {"G1 X2.0000Y1 Z1 I2.0000J1"}},
        {"comment lines in every form", RewriteMode::Scale, params(2, 2, 2), true, true,
         {"G1 X1 (CUT)", "#1=[X1]", "G1 X1 ;NOTE"}, {"G1 X1 (CUT)", "#1=[X1]", "G1 X2.0000;NOTE"}},
        {"no coordinate words", RewriteMode::ToMetric, params(0, 0, 0), true, true,
         {"%", "M6 T2 K1 Q.5", ""}, {"%", "M6 T2 K1 Q.5", ""}},
    };
    for (const C &c : cases) {
        Lines lines = c.in;
        ChangeitAll(lines, true, c.doY, c.mode, c.doZ, c.p);
        EXPECT_EQ(lines, c.out) << c.name;
    }
}

TEST(ChangeitAll, ConversionErrorStopsAndKeepsTheLinesDone)
{
    Lines lines = {"G0 X1", "G1 X2 Y1 0 Z3", "G1 X3"};
    try {
        ChangeitAll(lines, true, true, RewriteMode::ToMetric, true, params(0, 0, 0));
        FAIL() << "no conversion error";
    } catch (const ConversionError &e) {
        // The number text runs from the letter to the next letter, blanks included, so Y is read
        // as 1 0 with a blank at the end.
        EXPECT_STREQ(e.what(), "'1 0 ' is not a valid floating point value");
    }
    EXPECT_EQ(lines, (Lines{"G0 X25.4000", "G1 X50.8000Y1 0 Z3", "G1 X3"}));

    // Compare G1 XY1, where nothing at all stands between the letters: that word is empty and is
    // passed over without an error.
    Lines blank = {"G1 X Y1", "G1 X1"}; // a blank after the letter is a number text that fails
    EXPECT_THROW(ChangeitAll(blank, true, true, RewriteMode::Scale, true, params(2, 2, 2)), ConversionError);
    EXPECT_EQ(blank, (Lines{"G1 X Y1", "G1 X1"}));
}

TEST(ChangeitAll, WholeTextKeepsLineEndsAndHandsBackTheTextOnError)
{
    std::string out;
    const std::size_t changed = ChangeitAllText("G0 X1\r\n(C X1)\r\nY2\nX3", out, true, true,
                                                RewriteMode::Scale, true, params(2, 2, 2));
    EXPECT_EQ(out, "G0 X2.0000\r\n(C X1)\r\nY4.0000\nX6.0000");
    // Three of the four lines were rewritten; the comment line does not count.
    EXPECT_EQ(changed, 3u);

    // The result string is filled even though the call throws, so a caller can still put back what
    // was done before the bad line.
    EXPECT_THROW(ChangeitAllText("X1\r\nX.\r\nX2\r\n", out, true, true, RewriteMode::Scale, true, params(2, 2, 2)),
                 ConversionError);
    EXPECT_EQ(out, "X2.0000\r\nX.\r\nX2\r\n");
}

// Mended: a line with only X or only Y gets both words, from the current position.
TEST(Rotation, SingleAxisLinesGetBothWords)
{
    // Traced at 90 degrees: (1, 0) turns to (0, 1). Y2 alone takes X1 from before, and (1, 2)
    // turns to (-2, 1). X3 alone takes Y2, and (3, 2) turns to (-2, 3). The position carried on is
    // the unturned one. A line with Z alone gets no X or Y.
    Lines lines = {"G0 X1 Y0", "G1 Y2 F5", "G1 X3", "G1 Z-1"};
    ChangeitAll(lines, true, true, RewriteMode::Rotate, false, params(0, 0, 0, 90));
    EXPECT_EQ(lines, (Lines{"G0 X0.0000Y1.0000", "G1 X-2.0000Y1.0000F5", "G1 X-2.0000Y3.0000", "G1 Z-1"}));
}

// Mended: the arc centre words turn with the same angle; a missing one counts as 0.
TEST(Rotation, ArcCentresTurnWithThePoint)
{
    Lines lines = {"G2 X1 Y0 I1", "G3 X0 Y1 J-1", "G2 X1 Y1 I1 J1"};
    ChangeitAll(lines, true, true, RewriteMode::Rotate, false, params(0, 0, 0, 90));
    EXPECT_EQ(lines, (Lines{"G2 X0.0000Y1.0000I0.0000J1.0000", "G3 X-1.0000Y0.0000I1.0000J0.0000",
                            "G2 X-1.0000Y1.0000I-1.0000J1.0000"}));
    Lines turned = {"G2 X2 Y0 I-1 J0"};
    ChangeitAll(turned, true, true, RewriteMode::Rotate, false, params(0, 0, 0, 45));
    EXPECT_EQ(turned, (Lines{"G2 X1.4142Y1.4142I-0.7071J-0.7071"}));
}

// Mended: each run starts at X0 Y0, whatever an earlier run left behind.
TEST(Rotation, EachRunStartsFresh)
{
    Lines first = {"G0 X5 Y7"};
    ChangeitAll(first, true, true, RewriteMode::Rotate, false, params(0, 0, 0, 90));
    // With X5 left over from the first run the answer would be X-2.0000Y5.0000; starting from X0
    // gives Y0.0000.
    Lines second = {"G1 Y2"};
    ChangeitAll(second, true, true, RewriteMode::Rotate, false, params(0, 0, 0, 90));
    EXPECT_EQ(second, (Lines{"G1 X-2.0000Y0.0000"}));
}

TEST(Rotation, IncompleteLineKeepsItsFirstPass)
{
    // The empty Y stops the line before its point is turned, so X is merely written with four
    // decimals. The next line then turns (1, 0) to (0, 1).
    Lines lines = {"G1 X1 Y", "G1 Y0"};
    ChangeitAll(lines, true, true, RewriteMode::Rotate, false, params(0, 0, 0, 90));
    // The X word was read (and written back unturned); the point it sets carries on.
    EXPECT_EQ(lines, (Lines{"G1 X1.0000Y", "G1 X0.0000Y1.0000"}));
}

// Mended: the exact factor both ways, so a round trip comes back.
TEST(UnitConversion, ExactFactorBothWays)
{
    // 1000 / 25.4 = 39.3701, where a rounded factor of 0.03937 would give 39.3700. Backwards,
    // 39.37 x 25.4 = 999.998.
    Lines lines = {"X1000 Y39.37"};
    ChangeitAll(lines, true, true, RewriteMode::ToInch, true, params(0, 0, 0));
    EXPECT_EQ(lines, (Lines{"X39.3701Y1.5500"}));
    Lines back = {"X39.37 Y1"};
    ChangeitAll(back, true, true, RewriteMode::ToMetric, true, params(0, 0, 0, 0, 3));
    EXPECT_EQ(back, (Lines{"X999.998Y25.400"}));
    // 12.7 and 3.175 are 0.5 and 0.125 inch, which five decimals hold exactly, so rounding in
    // between loses nothing.
    Lines trip = {"X12.7 Y-3.175"};
    ChangeitAll(trip, true, true, RewriteMode::ToInch, true, params(0, 0, 0, 0, 5));
    ChangeitAll(trip, true, true, RewriteMode::ToMetric, true, params(0, 0, 0, 0, 5));
    EXPECT_EQ(trip, (Lines{"X12.70000Y-3.17500"}));
}

// Mended: the unit word is switched with the units, only in the converting direction.
TEST(UnitConversion, SwitchesTheUnitWord)
{
    // A blank or a leading zero inside the word is accepted and kept, as in G 20 and G020. G200
    // and G20.1 are other words and stay. The unit word is switched even on a line that ends in a
    // comment, but not inside the comment.
    Lines toMetric = {"G20 G90 (INCH)", "g20", "G 20 X1", "G200 G20.1 G21", "(G20)", "G020"};
    ChangeitAll(toMetric, true, true, RewriteMode::ToMetric, true, params(0, 0, 0));
    EXPECT_EQ(toMetric, (Lines{"G21 G90 (INCH)", "g21", "G 21 X25.4000", "G200 G20.1 G21", "(G20)", "G021"}));
    // Here the G20 on the second line stays, since to inch only G21 is switched.
    Lines toInch = {"G21 G90", "G20 X25.4"};
    ChangeitAll(toInch, true, true, RewriteMode::ToInch, true, params(0, 0, 0));
    EXPECT_EQ(toInch, (Lines{"G20 G90", "G20 X1.0000"}));
}

} // namespace

namespace {

// A program large enough to be rewritten in pieces side by side.
Lines bigProgram(std::size_t count)
{
    Lines lines;
    for (std::size_t n = 0; n < count; ++n) {
        // Five kinds of line in turn: a move with changing numbers, a comment with an X in it, an
        // arc with centre and radius, a unit word with lower-case axes, and a line with nothing to
        // rewrite.
        switch (n % 5) {
        case 0: lines.push_back("G1 X" + std::to_string(n % 97) + ".125 Y-" + std::to_string(n % 13) + ".5 Z-.1 F12."); break;
        case 1: lines.push_back("(PASS " + std::to_string(n) + " X1)"); break;
        case 2: lines.push_back("G2 X1. Y2 I.5 J-.25 R3"); break;
        case 3: lines.push_back("G20 x" + std::to_string(n) + " y.0625"); break;
        default: lines.push_back("M8"); break;
        }
    }
    return lines;
}

std::string joined(const Lines &lines, const char *eol)
{
    std::string text;
    // The last line gets a line end too, so the whole text can be compared directly.
    for (const std::string &l : lines)
        text += l + eol;
    return text;
}

TEST(ChangeitAll, WholeTextInPiecesMatchesLineByLine)
{
    Lines lines = bigProgram(150000); // about 3.5 MB
    const RewriteMode modes[] = {RewriteMode::Scale, RewriteMode::ToMetric, RewriteMode::Rotate};
    // Rotation is the hard one for pieces: the current position depends on the lines before, so a
    // piece that started from X0 Y0 would differ from the line-by-line result.
    for (RewriteMode mode : modes) {
        Lines expected = lines;
        const std::size_t changedLines = ChangeitAll(expected, true, true, mode, true, params(2, 3, 4, 30));
        std::string out;
        const std::size_t changedText =
            ChangeitAllText(joined(lines, "\r\n"), out, true, true, mode, true, params(2, 3, 4, 30));
        EXPECT_EQ(out, joined(expected, "\r\n"));
        EXPECT_EQ(changedText, changedLines);
    }

    // An error late in the text: everything before it rewritten, everything after it as it was.
    lines[120002] = "G1 X1 Y2 Z1 0";
    Lines expected = lines;
    EXPECT_THROW(ChangeitAll(expected, true, true, RewriteMode::Scale, true, params(2, 2, 2)), ConversionError);
    std::string out;
    EXPECT_THROW(ChangeitAllText(joined(lines, "\n"), out, true, true, RewriteMode::Scale, true, params(2, 2, 2)),
                 ConversionError);
    EXPECT_EQ(out, joined(expected, "\n"));
    EXPECT_EQ(expected[120002], "G1 X2.0000Y4.0000Z1 0");
    EXPECT_EQ(expected[120005], lines[120005]);
}

} // namespace

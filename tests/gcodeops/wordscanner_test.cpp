/*
 * Checks how a G-code word, a letter with its number, is found in a line and how its number is
 * replaced. lookupWord applies the rule of one operation and returns positions, which
 * replaceNumber then uses on the same line. Positions count from 1, and 0 means not found. The
 * rules differ in their treatment of case, comments, brackets and a final point, so one line can
 * give different words for different operations.
 */
#include "gcodeops/wordscanner.h"

#include <gtest/gtest.h>

using namespace pelvane::gcodeops;

namespace {

TEST(FindNumEnd, EndsAfterTheLetter)
{
    struct C { const char *line; int start; int end; };
    // `start` is the position after the letter, and the end is the last character of the number.
    // In `X12.5Y3` that is 5, just before Y. Blanks before the next letter belong to the number,
    // and a minus sign does not end it. A point at the end of the line is left out: `X12.` gives
    // 3. An end before the start means that there is no number.
    const C cases[] = {
        {"X", 2, 0},        {"XY", 2, 1},       {"X Y", 2, 2},      {"X12.", 2, 3},
        {"X12.5Y3", 2, 5},  {"X 12 Y3", 2, 5},  {"X-.5", 2, 4},     {"X12. Y3", 2, 5},
        {"X-5", 2, 3},      {"X -5", 2, 4},     {"X1 0", 2, 4},     {"X1.Y2", 2, 3},
        {"G1 X1 Y2", 5, 6}, {"X5-3", 2, 4},     {"X ", 2, 0},       {"X.", 2, 2},
        {"X\t1", 2, 1},     {"X1", 9, 0},
    };
    for (const C &c : cases)
        EXPECT_EQ(FindNumEnd(c.line, c.start), c.end) << '"' << c.line << '"';
}

TEST(WordLookup, RulesOfTheOperations)
{
    struct C { const char *line; char letter; const WordRule *rule; int letterPos; const char *number; };
    const C cases[] = {
        {"G1 X12.", 'X', &kCoordinateRewriterLookup, 4, "12."},   // joined point at the line end
        {"G1 X12.", 'X', &kToolRenumberLookup, 4, "12"},          // not joined
        {"g1 x-1.5 y2", 'X', &kCoordinateRewriterLookup, 4, "-1.5 "}, // lower case found upper-cased
        {"g1 x-1.5 y2", 'X', &kAxisLimitsLookup, 0, ""},          // own case: lower case not found
        {"G1 X1 (CUT)", 'X', &kCoordinateRewriterLookup, 0, ""},  // comment anywhere
        {"G1 X1 [#1]", 'X', &kMirroringLookup, 0, ""},
        {"G1 B1 [#1]", 'B', &kFourthAxisLookup, 4, "1 "},         // "[" counts only as first character
        {"[G1 B1", 'B', &kFourthAxisLookup, 0, ""},
        {"G1 B1 (A)", 'B', &kFourthAxisLookup, 0, ""},
        {"G1 X", 'X', &kCoordinateRewriterLookup, 4, ""},         // empty: letter last
        {"G1 XY1", 'X', &kCoordinateRewriterLookup, 4, ""},       // empty: letter right before another
        {"G1 X Y1", 'X', &kCoordinateRewriterLookup, 4, " "},     // a blank, which fails to convert
        {"X1X2", 'X', &kCoordinateRewriterLookup, 1, "1"},        // first occurrence only
        {"G1 Y-.5 F10.", 'F', &kFeedSpeedLookup, 9, "10."},
        {"T12 M6", 'T', &kToolRenumberLookup, 1, "12 "},
        {"G0 Z1", 'X', &kCoordinateRewriterLookup, 0, ""},
    };
    for (const C &c : cases) {
        const Word w = lookupWord(c.line, c.letter, *c.rule);
        EXPECT_EQ(w.letter, c.letterPos) << '"' << c.line << "\" " << c.letter;
        EXPECT_EQ(w.numberText(c.line), c.number) << '"' << c.line << "\" " << c.letter;
        // A missing word and an empty one both give empty text, so only the letter position tells
        // them apart. empty() is compared for found words only.
        if (w.found()) {
            EXPECT_EQ(w.empty(), std::string_view(c.number).empty()) << '"' << c.line << '"';
        }
    }
}

TEST(WordLookup, ReplaceTakesTheIncludedBlanksAlong)
{
    // The number found is "1 " with its blank, so the blank is replaced too and Y2 moves up to the
    // new number.
    const std::string line = "X1 Y2";
    const Word w = lookupWord(line, 'X', kCoordinateRewriterLookup);
    EXPECT_EQ(replaceNumber(line, w, "1.0000"), "X1.0000Y2");
    // The letter is found regardless of case, but the line keeps its own `x`. The final point
    // belongs to the number here; otherwise it would remain behind the new one.
    const std::string lower = "g1 x5.";
    EXPECT_EQ(replaceNumber(lower, lookupWord(lower, 'X', kCoordinateRewriterLookup), "10.0000"), "g1 x10.0000");
}

} // namespace

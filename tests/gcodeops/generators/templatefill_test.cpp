/*
 * Checks how tool-start and drill-start templates become G-code lines. Placeholders such as `#1`
 * are filled from the fields of an input struct, then words that do not apply are changed or
 * dropped. The two builders below give a complete input, so a case changes only the field it is
 * about. Tables pair a template line with the exact expected text, blanks included, because
 * leftover blanks are part of the result.
 */
#include "gcodeops/generators/templatefill.h"

#include <gtest/gtest.h>

using namespace pelvane::gcodeops;

namespace {

// The defaults are forward spindle and coolant on, which leave M3 and M8 as the template has them.
// startX is given without a point on purpose: it has to come out as `2.`, while speed and work
// offset go in as typed.
ToolStartInput tool(bool reverse = false, bool coolant = true)
{
    ToolStartInput in;
    in.sequence = "10";
    in.tool = "12";
    in.height = "13";
    in.workOffset = "54";
    in.speed = "2500";
    in.startX = "2";
    in.startY = "-1.5";
    in.reverse = reverse;
    in.coolant = coolant;
    return in;
}

// rapid and retract differ here (1. and .1), so a filled section starts with a `G0 Z1.` line
// unless a test makes them equal. The one pecks field serves as peck, dwell or TPI, depending on
// the cycle.
DrillInput drill(int cycle)
{
    DrillInput in;
    in.cycle = cycle;
    in.rapid = "1.";
    in.retract = ".1";
    in.depth = "-1.";
    in.pecks = ".25";
    in.feed = "10.";
    return in;
}

} // namespace

TEST(ToolStart, PlaceholdersFilledAsTyped)
{
    struct Case
    {
        const char *line;
        const char *expect;
    };
    // Only the X and Y values get a decimal point added: `X#3` with "2" gives `X2.`, but `S#5`
    // with "2500" stays `S2500`. Y is "-1.5" and already has its point, so it is unchanged.
    const Case cases[] = {
        {"N#7 T#1 M6", "N10 T12 M6"},
        {"G0 G90 G#6 X#3 Y#4 S#5 M3", "G0 G90 G54 X2. Y-1.5 S2500 M3"},
        {"G43 H#2 Z1. M8", "G43 H13 Z1. M8"},
        {"(T#1 / T#1)", "(T12 / T12)"}, // every occurrence
        {"no placeholders", "no placeholders"},
        {"#20", "130"}, // "#2" is the height offset here: the rest stays
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillToolStartLine(c.line, tool()), c.expect) << c.line;
}

TEST(ToolStart, SequenceAndPointRules)
{
    struct Case
    {
        const char *sequence;
        const char *expect;
    };
    // The sequence is cut at the point as text, not converted: "10.5" gives "10", and "007" keeps
    // its zeros. With nothing in front of the point, as in ".5", the result is "?".
    const Case cases[] = {{"10", "10"}, {"10.5", "10"}, {".5", "?"}, {"007", "007"}, {"-3.", "-3"}};
    for (const Case &c : cases)
        EXPECT_EQ(sequenceValue(c.sequence), c.expect) << c.sequence;
    EXPECT_EQ(withPoint("2"), "2.");
    EXPECT_EQ(withPoint("2.25"), "2.25");
    EXPECT_EQ(withPoint("-1"), "-1.");
}

TEST(ToolStart, ReverseSpindleTurnsTheM3WordOnly)
{
    struct Case
    {
        const char *line;
        const char *expect;
    };
    // An M3 counts only when no further digit follows, so in `M35 M3` the search passes M35 and
    // turns the second word. A leading zero survives: M03 becomes M04.
    const Case cases[] = {
        {"S2500 M3", "S2500 M4"},
        {"S2500 M03", "S2500 M04"},
        {"M3S2500", "M4S2500"},
        {"M30", "M30"}, // program end stays program end
        {"M35 M3", "M35 M4"},
        {"M300", "M300"},
        {"M3 M3", "M4 M3"}, // the first word only
        {"M", "M"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reverseSpindle(c.line), c.expect) << c.line;
    EXPECT_EQ(fillToolStartLine("S#5 M3", tool(true)), "S2500 M4");
    EXPECT_EQ(fillToolStartLine("S#5 M3", tool(false)), "S2500 M3");
}

TEST(ToolStart, CoolantOffDropsTheFirstM8)
{
    // Only the two characters of M8 go. The blank in front of it stays, which is why the expected
    // text ends in a blank.
    EXPECT_EQ(fillToolStartLine("G43 H#2 Z1. M8", tool(false, false)), "G43 H13 Z1. ");
    EXPECT_EQ(fillToolStartLine("M8 M8", tool(false, false)), " M8");
    EXPECT_EQ(fillToolStartLine("M8", tool(false, true)), "M8");
    // Both flags act on each line separately, and a line without M3 or M8 passes with only its
    // placeholders filled.
    EXPECT_EQ(fillToolStart({"N#7 T#1 M6", "S#5 M3 M8"}, tool(true, false)),
              (QStringList{"N10 T12 M6", "S2500 M4 "}));
}

TEST(DrillStart, EachCycleBlock)
{
    // The pecks value has two places here, `P#20` and `Q#4`. Cycle 2 fills P, cycle 1 fills Q, and
    // a place that is not used is deleted together with its letter. The blanks around it stay, so
    // dropping both leaves three blanks between R and F.
    const QStringList body{"G98 G#1 Z#3 R#6 P#20 Q#4 F#7"};
    struct Case
    {
        int cycle;
        const char *code;
        const char *expect;
    };
    // Cycle 6 prints `Q.005` although the input holds .25: its Q is a fixed value and does not
    // come from the pecks field.
    const Case cases[] = {
        {0, "81", "G98 G81 Z-1. R.1   F10."},
        {1, "83", "G98 G83 Z-1. R.1  Q.25 F10."},
        {2, "82", "G98 G82 Z-1. R.1 P.25  F10."},
        {3, "84", "G98 G84 Z-1. R.1   F10."},
        {4, "85", "G98 G85 Z-1. R.1   F10."},
        {5, "73", "G98 G73 Z-1. R.1   F10."},
        {6, "76", "G98 G76 Z-1. R.1  Q.005 F10."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(drillCycleCode(c.cycle), c.code);
        EXPECT_EQ(fillDrillStart(body, drill(c.cycle)), (QStringList{"G0 Z1.", c.expect})) << c.code;
    }
    EXPECT_EQ(drillPecksLabel(1), "Pecks");
    EXPECT_EQ(drillPecksLabel(2), "Dwell");
    EXPECT_EQ(drillPecksLabel(3), "TPI");
    // Hiding the feed concerns the input form only. The table above shows that cycle 3 still
    // prints `F10.` from the feed field.
    EXPECT_FALSE(drillFeedShown(3));
    EXPECT_TRUE(drillFeedShown(0));
}

TEST(DrillStart, RapidLineOnlyWhenThePlanesDifferAsNumbers)
{
    // ".1" and "0.1" differ as text but are equal as numbers, so no rapid move is put in front.
    DrillInput in = drill(0);
    in.rapid = ".1";
    in.retract = "0.1";
    EXPECT_EQ(fillDrillStart({"G#1"}, in), QStringList{"G81"});
    in.rapid = "1.";
    EXPECT_EQ(fillDrillStart({"G#1", "X0Y0"}, in), (QStringList{"G0 Z1.", "G81", "X0Y0"}));
    // An empty section inserts nothing at all, not even the rapid move.
    EXPECT_TRUE(fillDrillStart({}, in).isEmpty());
}

TEST(DrillStart, PlaceholderAtTheStartOfALineHasNoLetterToDelete)
{
    struct Case
    {
        const char *line;
        int cycle;
        const char *expect;
    };
    // A deletion takes the placeholder and the one character before it, if there is one. For
    // `G#1#20#4` in cycle 5 the steps are `G73#20#4`, then `G7#4`, then `G`. In `##4` the
    // character taken is the first `#`.
    const Case cases[] = {
        {"#20", 0, ""},
        {"#4", 0, ""},
        {"#20 G#1", 0, " G81"},
        {"#4#4#4", 0, ""},
        {"#20#20", 1, ""},
        {"P#20", 2, "P.25"},
        {"#4", 1, ".25"},
        {"##4", 0, ""},
        {"G#1#20#4", 5, "G"}, // each deletion takes the character in front
    };
    for (const Case &c : cases)
        EXPECT_EQ(fillDrillLine(c.line, drill(c.cycle)), c.expect) << c.line;
}

// A fill that searched its own output without a check would never end on these inputs, so a
// regression can show as a hang and not as a wrong text. Trace of `##11` with `#1` set to "1": the
// match at the second character gives `#11`, and the new match at the front gives `11`.
TEST(Templates, NoTemplateOrValueMakesTheFillLoop)
{
    // Values that hold their own placeholder are put in once per occurrence.
    EXPECT_EQ(replacePlaceholder("X#1 Y#1", "#1", "#1#1"), "X#1#1 Y#1#1");
    // A replacement that completes a new placeholder is searched again.
    EXPECT_EQ(replacePlaceholder("##11", "#1", "1"), "11");
    // Matches are taken from the front. Each one sits at the start of the text, so there is no
    // letter to delete and three rounds empty it.
    EXPECT_EQ(deletePlaceholderWithLetter("#20#20#20", "#20"), "");
    DrillInput odd = drill(2);
    odd.pecks = "#20";
    EXPECT_EQ(fillDrillLine("P#20 P#20", odd), "P#20 P#20");
    ToolStartInput t = tool();
    t.tool = "#1";
    EXPECT_EQ(fillToolStartLine("T#1", t), "T#1");
}

TEST(DrillTip, LengthsByAngle)
{
    struct Case
    {
        const char *depth;
        const char *diameter;
        int angle;
        std::optional<QString> expect;
    };
    // The tip adds diameter times factor in the direction of the depth: 0.5 * 0.3 = 0.15 turns -1
    // into -1.15 and 1 into 1.15. The result is formatted anew, so "-1." comes back as "-1" even
    // when nothing is added. A depth or diameter that is no number gives no result.
    const Case cases[] = {
        {"-1", "0.5", 3, QString("-1.15")},  // 118 Deg
        {"1", "0.5", 3, QString("1.15")},
        {"0", "0.5", 3, QString("-0.15")},   // a depth of 0 goes down
        {"-1.", "0.5", -1, QString("-1")},   // no angle: unchanged in value
        {"-0.75", "0.25", 0, QString("-0.9675")}, // 60 Deg: 0.87
        {"-1", "1", 8, QString("-1.13")},    // 150 Deg: 0.13
        {"-1", "", 3, std::nullopt},
        {"-1", "abc", 3, std::nullopt},
        {"", "0.5", 3, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(depthWithTip(c.depth, c.diameter, c.angle), c.expect) << c.depth << " " << c.diameter;
    // Each factor is the tip length per unit of diameter, 0.5 / tan(angle / 2), rounded to two
    // places. For 118 degrees, 0.5 / tan(59) is 0.30. The loop bound comes from the header, so a
    // new angle there needs a new factor here, in the same position.
    const double factors[] = {0.87, 0.58, 0.5, 0.3, 0.29, 0.26, 0.21, 0.16, 0.13};
    for (int i = 0; i < kTipAngleCount; ++i)
        EXPECT_DOUBLE_EQ(tipFactor(i), factors[i]);
    EXPECT_EQ(tipAngleTexts().value(3), "118 Deg");
    EXPECT_EQ(tipFactor(-1), 0.0);
}

// The mill and lathe plotters: small programs and the exact entities and
// colours they draw.
#include "viewer2d/plotter.h"

#include "platform/app/textfile.h"
#include "tests/support/modal.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

using namespace pelvane;
using namespace pelvane::viewer2d;
namespace cad = pelvane::cad;

namespace {

// Rounds to three decimals and strips the zeros after the point: 7.0710678 gives "7.071", and 10
// goes from "10.000" over "10." to "10". The decimal point stops the loop, so the zero of 10
// itself survives.
std::string num(double v)
{
    // A tiny negative rest of the arc calculation, such as -0.0003, would otherwise print as "-0"
    // and fail the text comparison.
    if (std::fabs(v) < 5e-4) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Red is the lowest byte, so red prints as 0000FF and blue as FF0000.
std::string colour(uint32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c);
    return buf;
}

// One line per entity: "P x,y", "L x1,y1 x2,y2", "C cx,cy r", or
// "A cx,cy r sx,sy>ex,ey sweep" (degrees, + counter-clockwise), then the colour.
std::vector<std::string> describe(const cad::Document &doc)
{
    std::vector<std::string> out;
    for (const cad::Entity &e : doc.entities()) {
        std::string s;
        switch (e.type) {
        case cad::EntPoint: s = "P " + num(e.g[0]) + "," + num(e.g[1]); break;
        case cad::EntLine: s = "L " + num(e.g[0]) + "," + num(e.g[1]) + " " + num(e.g[2]) + "," + num(e.g[3]); break;
        case cad::EntCircle: s = "C " + num(e.g[0]) + "," + num(e.g[1]) + " " + num(e.g[2]); break;
        case cad::EntArc: {
            const cad::ArcGeometry a = e.arc();
            s = "A " + num(a.cx) + "," + num(a.cy) + " " + num(a.r) + " " + num(a.startPoint().x) + "," + num(a.startPoint().y) +
                ">" + num(a.endPoint().x) + "," + num(a.endPoint().y) + " " + num(a.sweep * 180 / cad::Pi);
            break;
        }
        // An entity of another type still gives a line, so it makes the comparison fail instead of
        // going unnoticed.
        default: s = "?"; break;
        }
        out.push_back(s + " " + colour(e.colour));
    }
    return out;
}

// Plots into a new document and returns its description. Without keep the state is new too, so
// tool count and last radius start afresh; a caller passes keep to carry the tool count from one
// plot to the next. colourByTool has to come before plotText, which adds the entities.
std::vector<std::string> plot(const std::string &program, PlotMode mode, PlotState *keep = nullptr)
{
    cad::Document doc;
    PlotState local;
    PlotState &state = keep ? *keep : local;
    colourByTool(doc, state);
    plotText(program, mode, doc, state);
    return describe(doc);
}

struct Case {
    const char *name;
    const char *program;
    std::vector<std::string> entities;
};

} // namespace

// Two centres fit an arc given by R. From 0,0 to 10,0 with R10, half the chord is 5, so the centre
// lies sqrt(100 - 25) = 8.66 off the chord and the sweep is 2 * asin(5 / 10) = 60 degrees. G2
// takes the centre below, G3 the one above. A negative R swaps the centre and gives the other 360
// - 60 = 300 degrees.
TEST(MillPlot, ProgramsGiveTheirEntities)
{
    const Case cases[] = {
        {"rapid points and feed lines", "G0 X1 Y2\nX3\nG1 X4 Y5\nY6\n",
         {"P 1,2 FFFFFF", "P 3,2 FFFFFF", "L 3,2 4,5 FFFFFF", "L 4,5 4,6 FFFFFF"}},
        {"a rapid line without coordinates adds a point", "G0 X1 Y1\nM8\n", {"P 1,1 FFFFFF", "P 1,1 FFFFFF"}},
        {"feed line needs a word", "G1 X1\nM8\n", {"L 0,0 1,0 FFFFFF"}},
        {"G0X10 without a blank is rapid", "G0X10\nG1X20Y1\n", {"P 10,0 FFFFFF", "L 10,0 20,1 FFFFFF"}},
        {"canned cycle plots a point and keeps its R", "G81 X1. Y1. R.1\nG80\n", {"P 1,1 FFFFFF", "P 1,1 FFFFFF"}},
        {"numbers: trailing point, leading point, minus, blank", "G1 X10. Y.5\nX-5\nX 5 Y1\n",
         {"L 0,0 10,0.5 FFFFFF", "L 10,0.5 -5,0.5 FFFFFF", "L -5,0.5 -5,1 FFFFFF"}},
        {"clockwise arc by R", "G2 X10 Y0 R10\n", {"A 5,-8.66 10 0,0>10,0 -60 FFFFFF"}},
        {"counter-clockwise arc by R", "G3 X10 Y0 R10\n", {"A 5,8.66 10 0,0>10,0 60 FFFFFF"}},
        {"negative R asks for the long arc", "G2 X10 Y0 R-10\n", {"A 5,8.66 10 0,0>10,0 -300 FFFFFF"}},
        {"offsets with J zero give the arc about start + I", "G2 X10 Y0 I5 J0\n", {"A 5,0 5 0,0>10,0 -180 FFFFFF"}},
        {"offsets with I zero", "G3 X0 Y10 J5\n", {"A 0,5 5 0,0>0,10 180 FFFFFF"}},
        {"offsets over half a turn", "G3 X0 Y10 I5 J5\n", {"A 5,5 7.071 0,0>0,10 270 FFFFFF"}},
        {"start = end with offsets is a full circle", "G2 X0 Y0 I5 J0\n", {"C 5,0 5 FFFFFF"}},
        {"R line without G2 or G3 is a clockwise arc", "N5 G01 X1. R.5\n", {"A 0.5,0 0.5 0,0>1,0 -180 FFFFFF"}},
        {"arcs without R or offsets keep the last radius", "G3 X10 Y0 R10\nG1 X20\nG3 X30\n",
         {"A 5,8.66 10 0,0>10,0 60 FFFFFF", "L 10,0 20,0 FFFFFF", "A 25,8.66 10 20,0>30,0 60 FFFFFF"}},
        {"G2 inside a line sets the direction", "G3 X1 Y0 R1\nN10 G2X2.Y0.I.5\n",
         {"A 0.5,0.866 1 0,0>1,0 60 FFFFFF", "A 1.5,0 0.5 1,0>2,0 -180 FFFFFF"}},
        {"a trailing comment keeps the words", "G1 X5 Y5 (MOVE RAPIDLY)\n", {"L 0,0 5,5 FFFFFF"}},
        {"a letter inside a comment is no word", "G1 X1 (I J R X99)\n", {"L 0,0 1,0 FFFFFF"}},
        {"a comment line draws nothing", "G0 X1\n(SET UP)\n", {"P 1,0 FFFFFF"}},
        {"a bare I or J sets no arc", "G1 X5 I\nX6 J\n", {"L 0,0 5,0 FFFFFF", "L 5,0 6,0 FFFFFF"}},
        {"lines starting with [ are skipped", "G1 X1\n[X5 Y5\nX2\n", {"L 0,0 1,0 FFFFFF", "L 1,0 2,0 FFFFFF"}},
        {"lower case is read", "g1 x2 y3\n", {"L 0,0 2,3 FFFFFF"}},
        {"CR LF line ends", "G0 X1\r\nG1 X2\r\n", {"P 1,0 FFFFFF", "L 1,0 2,0 FFFFFF"}},
    };
    // Each program is plotted with a state of its own, so no motion mode, position or radius
    // passes from one case to the next.
    for (const Case &c : cases) EXPECT_EQ(plot(c.program, PlotMode::Mill), c.entities) << c.name;
}

TEST(LathePlot, ProgramsGiveTheirEntities)
{
    // Entities hold Z first and X second, and X is drawn as written, not halved: X10 Z5 gives the
    // point 5,10. The G53 line draws nothing but still moves the position, so the next line starts
    // at 5,0.
    const Case cases[] = {
        {"Z across, X up", "G0 X10 Z5\nG1 Z0\nX20\n", {"P 5,10 FFFFFF", "L 5,10 0,10 FFFFFF", "L 0,10 0,20 FFFFFF"}},
        {"G04 turns rapid on, G10 off", "G1 Z1\nG04 P1\nG10 Z2\n", {"L 0,0 1,0 FFFFFF", "P 1,0 FFFFFF", "L 1,0 2,0 FFFFFF"}},
        {"lower case is not seen", "g01 z5\nG1 Z1\n", {"L 0,0 1,0 FFFFFF"}},
        {"no feed line with G53", "G1 G53 Z5\nG1 Z6\n", {"L 5,0 6,0 FFFFFF"}},
        {"clockwise arc by R", "G1 Z0 X0\nG2 Z10 X0 R10\n", {"L 0,0 0,0 FFFFFF", "A 5,-8.66 10 0,0>10,0 -60 FFFFFF"}},
        {"negative R is the long arc", "G03 Z10 X0 R-10\n", {"A 5,-8.66 10 0,0>10,0 300 FFFFFF"}},
        {"G2 without a blank", "G2Z10X0R10\n", {"A 5,-8.66 10 0,0>10,0 -60 FFFFFF"}},
        {"no arc without R; no I and J", "G2 Z10 I5\n", {}},
        {"a trailing comment keeps the words", "G1 Z5 (R5 FINISH)\n", {"L 0,0 5,0 FFFFFF"}},
    };
    for (const Case &c : cases) EXPECT_EQ(plot(c.program, PlotMode::Lathe), c.entities) << c.name;
}

TEST(Plot, ToolChangesPickTheColours)
{
    // Tools are counted on M6 and M06 lines; white until the second change, then
    // red, green ($008000), blue, aqua, magenta, yellow, then white again.
    std::string program = "G1 X1\n";
    // Odd tools use M6 and even ones M06, so both spellings have to count. Eight changes and the
    // line before them give nine lines, one for each expected colour.
    for (int t = 1; t <= 8; ++t) program += "T" + std::to_string(t) + (t % 2 ? " M6" : " M06") + " (TOOL)\nG1 X" + std::to_string(t + 1) + "\n";
    std::vector<std::string> colours;
    // describe() ends a line with six hex digits, so the last six characters are the colour.
    for (const std::string &e : plot(program, PlotMode::Mill)) colours.push_back(e.substr(e.size() - 6));
    const std::vector<std::string> expected = {"FFFFFF", "FFFFFF", "0000FF", "008000", "FF0000",
                                               "FFFF00", "FF00FF", "00FFFF", "FFFFFF"};
    EXPECT_EQ(colours, expected);

    // The count goes on across plots until the caller resets it (File > Open does).
    PlotState state;
    // Brings the count in state to 2. The next plot is therefore red from its first line, while
    // its position starts at 0,0 again.
    plot("M6\nM6\nG1 X1\n", PlotMode::Lathe, &state);
    EXPECT_EQ(plot("G1 Z1\n", PlotMode::Lathe, &state), std::vector<std::string>{"L 0,0 1,0 0000FF"});
}

TEST(Plot, BadNumberStopsThePlotAndKeepsWhatWasDrawn)
{
    cad::Document doc;
    PlotState state;
    // Caught by hand rather than with EXPECT_THROW, because the message is compared as well.
    try {
        plotText("G1 X1\nG1 X-\nG1 X3\n", PlotMode::Mill, doc, state);
        FAIL() << "no error";
    } catch (const PlotError &e) {
        EXPECT_STREQ(e.what(), "'-' is not a valid floating point value");
    }
    // The line before the bad one is kept, and X3 after it is not reached.
    EXPECT_EQ(describe(doc), std::vector<std::string>{"L 0,0 1,0 FFFFFF"});
    EXPECT_THROW(plotText("G1 X1.2.3\n", PlotMode::Mill, doc, state), PlotError);
}

TEST(Plot, FindNumEnd)
{
    // Positions count from 1: from is the place after the letter and end the last character of the
    // number. A result of from - 1 means no number, as in "X 5", where the blank stops the search
    // at once. A trailing point is left out (X10. ends at 3), but a minus inside is taken along
    // (X1-2 ends at 4).
    struct {
        const char *line;
        int from, end;
    } cases[] = {{"X10.", 2, 3}, {"X.5", 2, 3}, {"X-5", 2, 3}, {"X 5", 2, 1}, {"X", 2, 1}, {"X1-2", 2, 4}, {"X12Y", 2, 3}};
    for (const auto &c : cases) EXPECT_EQ(findNumEnd(c.line, c.from), c.end) << c.line;
}

TEST(Plot, ArcMiddlePoint)
{
    PlotState s;
    // The centre lies sqrt(75) = 8.66 above the chord, so the middle of the arc is 10 - 8.66 =
    // 1.34 below it.
    calcArcMidPt(3, 0, 0, 10, 0, 10, s); // counter-clockwise: bulges to the right of travel
    EXPECT_NEAR(s.arcMidX, 5, 1e-9);
    EXPECT_NEAR(s.arcMidY, -(10 - std::sqrt(75.0)), 1e-9);
    // The negative radius has the same centre at 5,8.66 but goes over its far side, to 8.66 + 10 =
    // 18.66.
    calcArcMidPt(2, 0, 0, 10, 0, -10, s); // clockwise long arc
    EXPECT_NEAR(s.arcMidY, 10 + std::sqrt(75.0), 1e-9); // over the far side of the centre
    calcArcMidPt(2, 0, 0, 0, 0, 5, s); // start = end: the start
    EXPECT_EQ(s.arcMidX, 0);
    // A value no calculation here gives, so it shows whether the call below wrote to it.
    s.arcMidX = 7;
    calcArcMidPt(2, 0, 0, 1, 0, 0, s); // no radius: left as it was
    EXPECT_EQ(s.arcMidX, 7);
}

TEST(Plot, FileIsReadAndAMissingOneThrows)
{
    const QString path = testsupport::tempFolder() + "/part.nc";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("G0 X1\r\nG1 X2 Y2\r\n");
    f.close();
    cad::Document doc;
    PlotState state;
    plotFile(path, PlotMode::Mill, doc, state);
    EXPECT_EQ(doc.count(), 2);
    EXPECT_THROW(plotFile(path + ".none", PlotMode::Mill, doc, state), FileError);
    // The document still held the two entities of the first plot, so zero proves that the failed
    // call emptied it.
    EXPECT_EQ(doc.count(), 0); // cleared before reading
}

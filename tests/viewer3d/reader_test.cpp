// The G-code reader: small programs and the exact path records they give.
#include "viewer3d/rs274dconverter.h"

#include "tests/support/modal.h"
#include "viewer3d/numberformat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace pelvane::viewer3d;

namespace {

using testsupport::readFile;
using testsupport::tempPath;
using testsupport::writeFile;

// Numbers rounded to 6 decimals, so the tables read as the program does.
std::string num(double v)
{
    // For example 143.1301023541 becomes 143.130102, and the leftovers of sine and cosine below
    // half a millionth vanish.
    double r = std::nearbyint(v * 1e6) / 1e6;
    // The comparison also holds for -0.0, which rounding a tiny negative value gives, so the text
    // gets a plain 0 and not a signed one.
    return formatGeneral(r == 0 ? 0.0 : r);
}

std::string point(const Point3 &p) { return num(p[0]) + "," + num(p[1]) + "," + num(p[2]); }

// Zero padding keeps six digits, so blue comes out as 0000FF. The buffer holds the eight digits a
// full 32-bit value could need and the closing zero.
std::string colour(std::uint32_t c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c);
    return buf;
}

// One record as a line of text: kind, points, centre, colour and layer.
std::string describe(const PathRecord &r)
{
    // Indexed by the plane's enumerator value below, so the order of these names must follow the
    // order of the enumerators.
    static const char *planes[] = {"XY", "XZ", "YZ"};
    // The ident is the "Line N" text that ends the expected lines, which ties each record to the
    // program line that made it.
    const std::string tail = " " + colour(r.color) + " " + recordIdent(r);
    switch (r.kind) {
    case PathKind::Rapid: return "rapid " + point(r.start) + " > " + point(r.end) + tail;
    case PathKind::Feed: return "feed " + point(r.start) + " > " + point(r.end) + tail;
    case PathKind::DrillMark: return "mark " + point(r.start) + tail;
    case PathKind::Arc:
        return std::string("arc ") + planes[int(r.plane)] + " " + point(r.start) + " > " + point(r.end) +
               " c " + point(r.centre) + " r " + num(r.radius) + " from " + num(r.startAngle) + " sweep " +
               num(r.sweep) + tail;
    }
    // Reached only by a kind without a case above. Leaving out a default label lets compilers warn
    // when a new kind is not handled here.
    return "?";
}

// The defaults show rapid moves and draw an arc even when its radius is too short. The tests fill
// the members by position, so swapping them would change what Options{false, false} and
// Options{true, true} ask for.
struct Options {
    bool showQuickMove = true;
    bool stopOnErrors = false;
};

// Reads the program text through a real file; an error text when the read fails.
std::vector<std::string> readProgram(const std::string &program, Options options = {},
                                     std::string *error = nullptr, PathList *keep = nullptr)
{
    // The name is the same for each call, so a program's file serves only the read that follows
    // it.
    const std::string path = tempPath("program.nc");
    writeFile(path, program);
    PathList local;
    // With keep given, the reader fills the caller's list, and the test can look at raw records
    // and counters afterwards. Without it the local list is dropped on return.
    PathList &list = keep ? *keep : local;
    // A fresh reader for each call, so modal codes, position and tool colour of one program cannot
    // reach the next.
    TRS274DConverter reader;
    reader.Root = &list;
    reader.FileName = path;
    reader.ShowQuickMove = options.showQuickMove;
    reader.StopOnErrors = options.stopOnErrors;
    try {
        reader.LoadFromFile();
    } catch (const ReaderError &e) {
        // A test that passes no error text expects a good read. Throwing on makes the test fail
        // instead of hiding the message. On success the caller's text is left as it was, so a test
        // that reuses it has to clear it first.
        if (!error)
            throw;
        *error = e.what();
    }
    // Collected after a failed read too, so tests can check which records came before the error.
    std::vector<std::string> out;
    for (const PathRecord &r : list.records)
        out.push_back(describe(r));
    return out;
}

// One string makes a mismatch print as a readable line by line difference. Each line ends with a
// newline, so a literal compared with the result needs one as well, and no records give an empty
// string.
std::string joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + "\n";
    return s;
}

// The records are given in drawing order as describe() writes them. A single program line can give
// several, as a drill cycle does, or none.
struct ProgramCase {
    const char *name;
    const char *program;
    std::vector<std::string> records;
};

// A mismatch is reported under the case's name and the remaining cases still run.
void checkCases(const std::vector<ProgramCase> &cases, Options options = {})
{
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joined(readProgram(c.program, options)), joined(c.records));
    }
}

} // namespace

// With no codes before it, a program starts at 0,0,0 in absolute millimetres. Axes that a block
// leaves out keep their place, and a block that names no axis gives no record.
TEST(Reader, MotionModesAndDistances)
{
    // Positions are kept in millimetres: G20 X1 Y0.5 ends at 25.4,12.7, and after G21 the word X1
    // means 1 while Y stays 12.7. A sign without digits reads as 0, so "X-" goes back to X0. With
    // G91 the second X5 ends at 5 + 5 = 10.
    checkCases({
        {"rapid then feed",
         "G0 X10 Y10 Z5\nG1 X20\n",
         {"rapid 0,0,0 > 10,10,5 808080 Line 1", "feed 10,10,5 > 20,10,5 FFFFFF Line 2"}},
        {"modal feed, axes kept",
         "G1 X5\nY5\nZ-1\n",
         {"feed 0,0,0 > 5,0,0 FFFFFF Line 1", "feed 5,0,0 > 5,5,0 FFFFFF Line 2",
          "feed 5,5,0 > 5,5,-1 FFFFFF Line 3"}},
        {"words without a motion code rapid",
         "X3 Y4\n",
         {"rapid 0,0,0 > 3,4,0 808080 Line 1"}},
        {"G10 G11 G12 rapid",
         "G1 X1\nG10 X2\nG11 X3\nG12 X4\n",
         {"feed 0,0,0 > 1,0,0 FFFFFF Line 1", "rapid 1,0,0 > 2,0,0 808080 Line 2",
          "rapid 2,0,0 > 3,0,0 808080 Line 3", "rapid 3,0,0 > 4,0,0 808080 Line 4"}},
        {"incremental steps from the current point",
         "G91 G1 X5 Y5\nX5\nG90 X0\n",
         {"feed 0,0,0 > 5,5,0 FFFFFF Line 1", "feed 5,5,0 > 10,5,0 FFFFFF Line 2",
          "feed 10,5,0 > 0,5,0 FFFFFF Line 3"}},
        {"modal words before the motion of their line, last one wins",
         "G1 G0 X1\n",
         {"rapid 0,0,0 > 1,0,0 808080 Line 1"}},
        {"the first word of a letter counts",
         "G1 X1 X2\n",
         {"feed 0,0,0 > 1,0,0 FFFFFF Line 1"}},
        {"a block without axis words does not move",
         "G1 F100\nS500 M3\n",
         {}},
        {"number forms",
         "G1 X.5 Y-.5 Z5.\nX- Y+2\n",
         {"feed 0,0,0 > 0.5,-0.5,5 FFFFFF Line 1", "feed 0.5,-0.5,5 > 0,2,5 FFFFFF Line 2"}},
        {"inch program, then metric",
         "G20 G1 X1 Y0.5\nG21 X1\n",
         {"feed 0,0,0 > 25.4,12.7,0 FFFFFF Line 1", "feed 25.4,12.7,0 > 1,12.7,0 FFFFFF Line 2"}},
        {"inch incremental",
         "G20 G91 G1 X1\nX1\n",
         {"feed 0,0,0 > 25.4,0,0 FFFFFF Line 1", "feed 25.4,0,0 > 50.8,0,0 FFFFFF Line 2"}},
    });
}

TEST(Reader, RapidMovesHidden)
{
    // The rapid leaves no record, yet the feed starts at 10,10,5 and keeps the number of its own
    // line, so hiding affects the output and not the position.
    checkCases({{"only the feed move, still from the rapid's end",
                 "G0 X10 Y10 Z5\nG1 X20\n",
                 {"feed 10,10,5 > 20,10,5 FFFFFF Line 2"}}},
               Options{false, false});
}

// A blank inside a number is skipped, so "X1 0" is X10. A comment or a bare letter drops the rest
// of its block, but the words before it still count.
TEST(Reader, LinesWordsAndComments)
{
    checkCases({
        {"lower case without blanks", "g1x10\n", {"feed 0,0,0 > 10,0,0 FFFFFF Line 1"}},
        {"blanks inside a number", "G1 X1 0\n", {"feed 0,0,0 > 10,0,0 FFFFFF Line 1"}},
        {"tabs separate words", "G1\tX10\tY5\n", {"feed 0,0,0 > 10,5,0 FFFFFF Line 1"}},
        {"semicolon note", "G1 X10 ; to the side Y99\n", {"feed 0,0,0 > 10,0,0 FFFFFF Line 1"}},
        {"comment ends the block", "G1 X10 (SIDE) Y5\n", {"feed 0,0,0 > 10,0,0 FFFFFF Line 1"}},
        {"comment line and percent", "%\n(G1 X5)\nG1 X1\n", {"feed 0,0,0 > 1,0,0 FFFFFF Line 3"}},
        {"block delete", "/G1 X10\nG1 Y1\n", {"feed 0,0,0 > 0,1,0 FFFFFF Line 2"}},
        {"a bare letter ends the block", "G1 X5 Y Z3\n", {"feed 0,0,0 > 5,0,0 FFFFFF Line 1"}},
        {"line ends CR LF, LF and lone CR; empty lines count",
         "G0 X1\r\n\r\nG0 X2\nG0 X3\rG0 X4",
         {"rapid 0,0,0 > 1,0,0 808080 Line 1", "rapid 1,0,0 > 2,0,0 808080 Line 3",
          "rapid 2,0,0 > 3,0,0 808080 Line 4", "rapid 3,0,0 > 4,0,0 808080 Line 5"}},
        {"Ctrl-Z ends the program text",
         "G1 X10\r\nG1 Y5\x1aG1 X20\r\nG1 X30\r\n",
         {"feed 0,0,0 > 10,0,0 FFFFFF Line 1", "feed 10,0,0 > 10,5,0 FFFFFF Line 2"}},
        {"Latin-1 text in a comment", "G1 X1 (\xC4\xD6\xDC \xB0)\n", {"feed 0,0,0 > 1,0,0 FFFFFF Line 1"}},
    });
}

// An end code lets the move of its own block be drawn first: X4 M02 gives a record and X5 on the
// next line gives none. The leading zero makes no difference.
TEST(Reader, ProgramEndAndPause)
{
    checkCases({
        {"M30 ends after its own move", "G1 X10 M30\nG1 X20\n", {"feed 0,0,0 > 10,0,0 FFFFFF Line 1"}},
        {"M2 ends", "G1 X10\nM2\nG1 X20\n", {"feed 0,0,0 > 10,0,0 FFFFFF Line 1"}},
        {"M0, M1 and M60 pause only",
         "G1 X1 M0\nX2 M1\nX3 M60\nX4 M02\nX5\n",
         {"feed 0,0,0 > 1,0,0 FFFFFF Line 1", "feed 1,0,0 > 2,0,0 FFFFFF Line 2",
          "feed 2,0,0 > 3,0,0 FFFFFF Line 3", "feed 3,0,0 > 4,0,0 FFFFFF Line 4"}},
    });
}

TEST(Reader, ToolColoursCycleBySeven)
{
    std::string program;
    std::vector<std::string> expected;
    // Seven colours and then the first again. The first M6 already moves on from the white that a
    // program without a tool change draws in.
    const char *colours[] = {"0000FF", "00FF00", "FF0000", "FFFF00", "FF00FF", "00FFFF", "FFFFFF", "0000FF"};
    for (int i = 0; i < 8; ++i) {
        program += "M6\nG1 X" + std::to_string(i + 1) + "\n";
        expected.push_back("feed " + std::to_string(i) + ",0,0 > " + std::to_string(i + 1) + ",0,0 " +
                           colours[i] + " Line " + std::to_string(2 * i + 2));
    }
    EXPECT_EQ(joined(readProgram(program)), joined(expected));
    // The change takes effect before the move of its own block.
    EXPECT_EQ(joined(readProgram("T2 M6 G1 X1\n")), "feed 0,0,0 > 1,0,0 0000FF Line 1\n");
}

// The centre lies on the line through the middle of the chord, at the root of R² minus half the
// chord squared. The direction, the sign of R and G75 choose the side.
TEST(Reader, ArcsByRadius)
{
    // For a chord of 8 and R5 the centre is √(25 - 16) = 3 off the chord. The short arc sweeps
    // 106.26 degrees and the long one 360 - 106.26 = 253.74. With R4 and a chord of 10 the
    // distance is √|16 - 25| = 3 and the record still says r 4. In G18 a clockwise arc has a
    // positive sweep, because the angle there runs from +X towards +Z.
    checkCases({
        {"half circle cw", "G2 X10 Y0 R5\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,0,0 r 5 from 180 sweep -180 FFFFFF Line 1"}},
        {"short cw", "G2 X8 Y0 R5\n",
         {"arc XY 0,0,0 > 8,0,0 c 4,-3,0 r 5 from 143.130102 sweep -106.260205 FFFFFF Line 1"}},
        {"short ccw", "G3 X8 Y0 R5\n",
         {"arc XY 0,0,0 > 8,0,0 c 4,3,0 r 5 from -143.130102 sweep 106.260205 FFFFFF Line 1"}},
        {"long cw by negative R", "G2 X8 Y0 R-5\n",
         {"arc XY 0,0,0 > 8,0,0 c 4,3,0 r 5 from -143.130102 sweep -253.739795 FFFFFF Line 1"}},
        {"long cw in multi-quadrant mode", "G75 G2 X8 Y0 R5\n",
         {"arc XY 0,0,0 > 8,0,0 c 4,3,0 r 5 from -143.130102 sweep -253.739795 FFFFFF Line 1"}},
        {"radius too short keeps its radius", "G2 X10 Y0 R4\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,-3,0 r 4 from 149.036243 sweep -118.072487 FFFFFF Line 1"}},
        {"R is modal for later arc lines", "G2 X10 Y0 R5\nX20\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,0,0 r 5 from 180 sweep -180 FFFFFF Line 1",
          "arc XY 10,0,0 > 20,0,0 c 15,0,0 r 5 from 180 sweep -180 FFFFFF Line 2"}},
        {"R arc ending where it starts draws nothing", "G2 X0 Y0 R5\nG1 X1\n",
         {"feed 0,0,0 > 1,0,0 FFFFFF Line 2"}},
        {"G18 half circle turns towards -Z", "G0 Y7\nG18 G2 X10 Z0 R5\n",
         {"rapid 0,0,0 > 0,7,0 808080 Line 1",
          "arc XZ 0,7,0 > 10,7,0 c 5,7,0 r 5 from 180 sweep 180 FFFFFF Line 2"}},
        {"G19 half circle", "G19 G2 Y10 Z0 R5\n",
         {"arc YZ 0,0,0 > 0,10,0 c 0,5,0 r 5 from 180 sweep -180 FFFFFF Line 1"}},
    });
}

// The centre is the start point plus the offsets, also in incremental mode, and the sweep then
// follows from the two end angles and the direction. An end point equal to the start in the arc's
// plane means a full turn here, whereas an R arc draws nothing.
TEST(Reader, ArcsByOffsets)
{
    // From 135 to 45 degrees about 5,-5 is -90 clockwise but +270 counter-clockwise. I5 alone
    // after an earlier J3 uses J0, giving the centre 5,0. In the incremental case X-10 from 5 ends
    // at -5, and I-5 puts the centre at 0. The axis across the plane moves along with the turn,
    // which makes a helix.
    checkCases({
        {"quarter ccw", "G0 X10\nG3 X20 Y10 I0 J10\n",
         {"rapid 0,0,0 > 10,0,0 808080 Line 1",
          "arc XY 10,0,0 > 20,10,0 c 10,10,0 r 10 from -90 sweep 90 FFFFFF Line 2"}},
        {"short cw", "G2 X10 Y0 I5 J-5\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,-5,0 r 7.071068 from 135 sweep -90 FFFFFF Line 1"}},
        {"long ccw: the offsets fix the centre whatever the length", "G3 X10 Y0 I5 J-5\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,-5,0 r 7.071068 from 135 sweep 270 FFFFFF Line 1"}},
        {"full circle cw", "G0 X10\nG2 X10 Y0 I-5 J0\n",
         {"rapid 0,0,0 > 10,0,0 808080 Line 1",
          "arc XY 10,0,0 > 10,0,0 c 5,0,0 r 5 from 0 sweep -360 FFFFFF Line 2"}},
        {"full circle ccw without end words", "G0 X10\nG3 I-5 X10\n",
         {"rapid 0,0,0 > 10,0,0 808080 Line 1",
          "arc XY 10,0,0 > 10,0,0 c 5,0,0 r 5 from 0 sweep 360 FFFFFF Line 2"}},
        {"offsets left out are 0 on their line", "G2 X10 Y0 I5 J3\nG0 X0 Y0\nG2 X10 Y0 I5\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,3,0 r 5.830952 from -149.036243 sweep -241.927513 FFFFFF Line 1",
          "rapid 10,0,0 > 0,0,0 808080 Line 2",
          "arc XY 0,0,0 > 10,0,0 c 5,0,0 r 5 from 180 sweep -180 FFFFFF Line 3"}},
        {"offsets after R", "G2 X10 Y0 R5\nG3 X20 Y0 I5\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,0,0 r 5 from 180 sweep -180 FFFFFF Line 1",
          "arc XY 10,0,0 > 20,0,0 c 15,0,0 r 5 from 180 sweep 180 FFFFFF Line 2"}},
        {"R wins over offsets on one line", "G2 X10 Y0 I3 R5\n",
         {"arc XY 0,0,0 > 10,0,0 c 5,0,0 r 5 from 180 sweep -180 FFFFFF Line 1"}},
        {"helix in G17", "G3 X0 Y10 Z-5 I0 J5\n",
         {"arc XY 0,0,0 > 0,10,-5 c 0,5,0 r 5 from -90 sweep 180 FFFFFF Line 1"}},
        {"G18 cw seen from +Y", "G18 G2 X10 Z0 I5 K0\n",
         {"arc XZ 0,0,0 > 10,0,0 c 5,0,0 r 5 from 180 sweep 180 FFFFFF Line 1"}},
        {"G18 helix", "G18 G3 X10 Z0 Y4 I5\n",
         {"arc XZ 0,0,0 > 10,4,0 c 5,0,0 r 5 from 180 sweep -180 FFFFFF Line 1"}},
        {"G19 cw seen from +X", "G19 G2 Y10 Z0 J5 K0\n",
         {"arc YZ 0,0,0 > 0,10,0 c 0,5,0 r 5 from 180 sweep -180 FFFFFF Line 1"}},
        {"G19 full circle helix", "G19 G3 X3 J0 K5\n",
         {"arc YZ 0,0,0 > 3,0,0 c 0,0,5 r 5 from -90 sweep 360 FFFFFF Line 1"}},
        {"inch offsets", "G20 G2 X1 Y0 I0.5\n",
         {"arc XY 0,0,0 > 25.4,0,0 c 12.7,0,0 r 12.7 from 180 sweep -180 FFFFFF Line 1"}},
        {"incremental end, offsets from the start", "G0 X5\nG91 G3 X-10 Y0 I-5\n",
         {"rapid 0,0,0 > 5,0,0 808080 Line 1",
          "arc XY 5,0,0 > -5,0,0 c 0,0,0 r 5 from 0 sweep 180 FFFFFF Line 2"}},
    });
}

// The path of an arc record leaves its start point and arrives at its end point,
// on the side the direction asks for.
TEST(Reader, ArcRecordsRunFromStartToEnd)
{
    struct Through {
        const char *program;
        // It tells the two directions apart: G2 and G3 to X10 with R5 share both end points, but
        // one passes 5,5 and the other 5,-5. For the full circle it is the point opposite the
        // start.
        Point3 middle; // the point halfway along
    };
    const std::vector<Through> cases = {
        {"G2 X10 Y0 R5\n", {5, 5, 0}},
        {"G3 X10 Y0 R5\n", {5, -5, 0}},
        {"G18 G2 X10 Z0 R5\n", {5, 0, -5}}, // clockwise seen from +Y passes -Z
        {"G18 G3 X10 Z0 R5\n", {5, 0, 5}},
        {"G19 G2 Y10 Z0 R5\n", {0, 5, 5}},
        {"G3 X0 Y10 Z-4 I0 J5\n", {5, 5, -2}}, // helix: halfway down
        {"G0 X10\nG2 X10 Y0 I-5 J0\n", {0, 0, 0}},
    };
    for (const Through &c : cases) {
        SCOPED_TRACE(c.program);
        PathList list;
        readProgram(c.program, {}, nullptr, &list);
        // Calling back() on an empty vector is undefined, so this has to end the test before the
        // next line.
        ASSERT_FALSE(list.records.empty());
        // The arc is the last record, because a program may begin with a rapid that brings the
        // tool to its start.
        const PathRecord &arc = list.records.back();
        ASSERT_EQ(arc.kind, PathKind::Arc);
        // The parameter runs from 0 to 1 over the whole sweep and carries the third axis with it:
        // halfway down to Z-4 the helix is at -2.
        const Point3 points[] = {arcPointAt(arc, 0), arcPointAt(arc, 0.5), arcPointAt(arc, 1)};
        const Point3 expected[] = {arc.start, c.middle, arc.end};
        for (int i = 0; i < 3; ++i)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(points[i][axis], expected[i][axis], 1e-9) << "point " << i << " axis " << axis;
    }
}

// The angles a flat arc object needs (counter-clockwise from start to end angle).
TEST(Reader, ArcObjectAngles)
{
    // One record serves all the cases. Only its start angle and sweep change, so the two functions
    // are tested on these alone.
    PathRecord arc;
    arc.kind = PathKind::Arc;
    struct Case {
        double start, sweep, objectStart, objectEnd;
    };
    // A clockwise arc swaps its ends: 180 with sweep -180 runs from 0 to 180. Angles past 180
    // wrap, so 170 + 20 becomes -170 and 135 + 270 becomes 45. A full turn gives two equal angles.
    const Case cases[] = {
        {180, -180, 0, 180}, {-90, 90, -90, 0}, {135, 270, 135, 45}, {0, -360, 0, 0}, {170, 20, 170, -170},
    };
    for (const Case &c : cases) {
        arc.startAngle = c.start;
        arc.sweep = c.sweep;
        EXPECT_DOUBLE_EQ(arcObjectStartAngle(arc), c.objectStart) << c.start << " " << c.sweep;
        EXPECT_DOUBLE_EQ(arcObjectEndAngle(arc), c.objectEnd) << c.start << " " << c.sweep;
    }
}

TEST(Reader, RadiusThatCannotReachStopsOnRequest)
{
    std::string error;
    const auto records = readProgram("G1 X-1\nG2 X10 Y0 R4\n", Options{true, true}, &error);
    EXPECT_EQ(error, "Cannot reach destination with specified radius. Line: 2");
    EXPECT_EQ(joined(records), "feed 0,0,0 > -1,0,0 FFFFFF Line 1\n");
    // Within 0.001 of reaching, the arc is drawn.
    error.clear();
    // Half the chord is 5, so this radius is short by 0.0001 only. The text was cleared above
    // because a good read does not touch it.
    readProgram("G2 X10 Y0 R4.9999\n", Options{true, true}, &error);
    EXPECT_EQ(error, "");
}

// A hole is a rapid over the place, a rapid down to the R level, a mark there and a feed to the
// depth. The way back up has no record, so the next record starts at the R level, or at the
// initial level after G98, and not where the feed ended.
TEST(Reader, CannedCycles)
{
    // In incremental mode R-8 counts from Z10 and gives 2, and Z-5 counts from that level and
    // gives -3. Each repeat steps X by 10 while both levels stay. A second hole begins at the R
    // level already, so it has no rapid down. L0 stores the cycle without moving, and the next X20
    // drills once from Z10. In G19 the X axis takes the part of Z.
    checkCases({
        {"G81 with R return",
         "G0 Z10\nG81 X10 Y10 Z-5 R2\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,10,10 808080 Line 2",
          "rapid 10,10,10 > 10,10,2 808080 Line 2", "mark 10,10,2 FFFFFF Line 2",
          "feed 10,10,2 > 10,10,-5 FFFFFF Line 2"}},
        {"G0 after the cycle without G80 starts at the R level",
         "G0 Z10\nG81 X10 Y10 Z-5 R2\nG0 X0 Y0\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,10,10 808080 Line 2",
          "rapid 10,10,10 > 10,10,2 808080 Line 2", "mark 10,10,2 FFFFFF Line 2",
          "feed 10,10,2 > 10,10,-5 FFFFFF Line 2", "rapid 10,10,2 > 0,0,2 808080 Line 3"}},
        {"G1 after a G98 cycle without G80 starts at the initial level",
         "G0 Z10\nG98 G81 X10 Y10 Z-5 R2\nG1 X0\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,10,10 808080 Line 2",
          "rapid 10,10,10 > 10,10,2 808080 Line 2", "mark 10,10,2 FFFFFF Line 2",
          "feed 10,10,2 > 10,10,-5 FFFFFF Line 2", "feed 10,10,10 > 0,10,10 FFFFFF Line 3"}},
        {"G80 then a move",
         "G0 Z10\nG81 X10 Y10 Z-5 R2\nG80\nG0 X0\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,10,10 808080 Line 2",
          "rapid 10,10,10 > 10,10,2 808080 Line 2", "mark 10,10,2 FFFFFF Line 2",
          "feed 10,10,2 > 10,10,-5 FFFFFF Line 2", "rapid 10,10,2 > 0,10,2 808080 Line 4"}},
        {"modal cycle: a second hole, the rest of the cycle kept",
         "G0 Z10\nG81 X10 Y10 Z-5 R2\nX20\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,10,10 808080 Line 2",
          "rapid 10,10,10 > 10,10,2 808080 Line 2", "mark 10,10,2 FFFFFF Line 2",
          "feed 10,10,2 > 10,10,-5 FFFFFF Line 2", "rapid 10,10,2 > 20,10,2 808080 Line 3",
          "mark 20,10,2 FFFFFF Line 3", "feed 20,10,2 > 20,10,-5 FFFFFF Line 3"}},
        {"start below the R level rises first",
         "G83 X1 Y1 Z-3 R2\n",
         {"rapid 0,0,0 > 0,0,2 808080 Line 1", "rapid 0,0,2 > 1,1,2 808080 Line 1",
          "mark 1,1,2 FFFFFF Line 1", "feed 1,1,2 > 1,1,-3 FFFFFF Line 1"}},
        {"L3 in absolute mode: three holes in one place",
         "G0 Z10\nG81 X10 Y0 Z-5 R2 L3\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,0,10 808080 Line 2",
          "rapid 10,0,10 > 10,0,2 808080 Line 2", "mark 10,0,2 FFFFFF Line 2",
          "feed 10,0,2 > 10,0,-5 FFFFFF Line 2", "rapid 10,0,2 > 10,0,2 808080 Line 2",
          "mark 10,0,2 FFFFFF Line 2", "feed 10,0,2 > 10,0,-5 FFFFFF Line 2",
          "rapid 10,0,2 > 10,0,2 808080 Line 2", "mark 10,0,2 FFFFFF Line 2",
          "feed 10,0,2 > 10,0,-5 FFFFFF Line 2"}},
        {"L3 incremental: three holes a step apart",
         "G0 Z10\nG91 G81 X10 Y0 Z-5 R-8 L3\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 10,0,10 808080 Line 2",
          "rapid 10,0,10 > 10,0,2 808080 Line 2", "mark 10,0,2 FFFFFF Line 2",
          "feed 10,0,2 > 10,0,-3 FFFFFF Line 2", "rapid 10,0,2 > 20,0,2 808080 Line 2",
          "mark 20,0,2 FFFFFF Line 2", "feed 20,0,2 > 20,0,-3 FFFFFF Line 2",
          "rapid 20,0,2 > 30,0,2 808080 Line 2", "mark 30,0,2 FFFFFF Line 2",
          "feed 30,0,2 > 30,0,-3 FFFFFF Line 2"}},
        {"L0 keeps the cycle and drills nothing",
         "G0 Z10\nG81 X10 Y0 Z-5 R2 L0\nX20\n",
         {"rapid 0,0,0 > 0,0,10 808080 Line 1", "rapid 0,0,10 > 20,0,10 808080 Line 3",
          "rapid 20,0,10 > 20,0,2 808080 Line 3", "mark 20,0,2 FFFFFF Line 3",
          "feed 20,0,2 > 20,0,-5 FFFFFF Line 3"}},
        {"L on other moves is ignored",
         "G91 G1 X5 L3\nG0 X1 L2\n",
         {"feed 0,0,0 > 5,0,0 FFFFFF Line 1", "rapid 5,0,0 > 6,0,0 808080 Line 2"}},
        {"inch cycle",
         "G20 G0 Z1\nG81 X1 Y1 Z-0.5 R0.1\n",
         {"rapid 0,0,0 > 0,0,25.4 808080 Line 1", "rapid 0,0,25.4 > 25.4,25.4,25.4 808080 Line 2",
          "rapid 25.4,25.4,25.4 > 25.4,25.4,2.54 808080 Line 2", "mark 25.4,25.4,2.54 FFFFFF Line 2",
          "feed 25.4,25.4,2.54 > 25.4,25.4,-12.7 FFFFFF Line 2"}},
        {"cycle in G19 drills along X",
         "G19 G0 X10\nG81 Y5 Z5 X-2 R1\n",
         {"rapid 0,0,0 > 10,0,0 808080 Line 1", "rapid 10,0,0 > 10,5,5 808080 Line 2",
          "rapid 10,5,5 > 1,5,5 808080 Line 2", "mark 1,5,5 FFFFFF Line 2",
          "feed 1,5,5 > -2,5,5 FFFFFF Line 2"}},
    });
    // A mark and a feed remain for the hole, and the G1 starts from 10,10,2, where the hidden
    // rapids and the return left the tool.
    checkCases({{"hidden rapids, the tool still moves",
                 "G0 Z10\nG81 X10 Y10 Z-5 R2\nG1 X0\n",
                 {"mark 10,10,2 FFFFFF Line 2", "feed 10,10,2 > 10,10,-5 FFFFFF Line 2",
                  "feed 10,10,2 > 0,10,2 FFFFFF Line 3"}}},
               Options{false, false});
}

TEST(Reader, HugeRepeatCountIsRefused)
{
    std::string error;
    // The count is refused before the first hole, so the cycle adds no record at all. The error
    // comes although stopOnErrors is off.
    const auto records = readProgram("G1 X1\nG81 X1 Y1 Z-1 R1 L1000000000\n", {}, &error);
    EXPECT_EQ(error, "Repeat count too large (at most 10000). Line: 2");
    EXPECT_EQ(joined(records), "feed 0,0,0 > 1,0,0 FFFFFF Line 1\n");
    error.clear();
    // The limit itself is allowed. With rapids hidden a hole gives a mark and a feed, so 10000
    // holes make 20000 records.
    EXPECT_EQ(readProgram("G81 X1 Y1 Z-1 R1 L10000\n", Options{false, false}, &error).size(), 20000u);
    EXPECT_EQ(error, "");
}

// These errors end the read even with stopOnErrors off, and also when the bad number belongs to a
// word that draws nothing, such as F or N.
TEST(Reader, BadNumbersEndTheRead)
{
    struct Bad {
        const char *block;
        const char *message;
    };
    // The messages quote the number as completed for conversion, with a 0 put in front of the
    // digits and after a leading sign: 1.2.3 shows as 01.2.3 and --5 as -0-5.
    const Bad cases[] = {
        {"G1 X1.2.3", "'01.2.3' is not a valid floating point value"},
        {"G1 X--5", "'-0-5' is not a valid floating point value"},
        {"G1 X5 F1-2", "'01-2' is not a valid floating point value"},
        {"N10+ G1 X5", "'010+' is not a valid floating point value"},
    };
    for (const Bad &c : cases) {
        SCOPED_TRACE(c.block);
        PathList list;
        std::string error;
        // The good line before the bad block must stay and the one after it must not be read. The
        // bad block itself draws nothing, even where its X5 came before the bad word.
        const auto records = readProgram(std::string("G1 Y1\n") + c.block + "\nG1 Y2\n", {}, &error, &list);
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(joined(records), "feed 0,0,0 > 0,1,0 FFFFFF Line 1\n"); // earlier objects stay
        // A failed read must still end its update and tell the list once, or whoever shows the
        // list would miss the records that were added.
        EXPECT_EQ(list.updates, 0);
        EXPECT_EQ(list.notifications, 1);
    }
    // "X-." completes to -0.0, a number.
    EXPECT_EQ(joined(readProgram("G1 X5\nX-.\n")), "feed 0,0,0 > 5,0,0 FFFFFF Line 1\nfeed 5,0,0 > 0,0,0 FFFFFF Line 2\n");
}

TEST(Reader, LoadFromFileFailures)
{
    PathList list;
    TRS274DConverter reader;
    // Only Root is left unset here, so the message can come from that check alone.
    reader.FileName = tempPath("none.nc");
    try {
        reader.LoadFromFile();
        FAIL();
    } catch (const ReaderError &e) {
        EXPECT_STREQ(e.what(), "TRS274DConverter.LoadFromFile: Can't load into Root=nil.");
    }
    reader.Root = &list;
    reader.FileName.clear();
    // Two blank records make an unwanted clearing visible in the size check below.
    list.records.resize(2);
    try {
        reader.LoadFromFile();
        FAIL();
    } catch (const ReaderError &e) {
        EXPECT_STREQ(e.what(), "TRS274DConverter.LoadFromFile: No file name defined.");
    }
    EXPECT_EQ(list.records.size(), 2u); // nothing changed
    EXPECT_EQ(list.notifications, 0);

    // With Root and a name both set, the failure comes from opening the file. By then the update
    // has begun, which is why one notification is expected here and none above.
    reader.FileName = tempPath("missing.nc");
    try {
        reader.LoadFromFile();
        FAIL();
    } catch (const ReaderError &e) {
        // Searching backwards from position 0 can match only at the start, so this checks the
        // beginning of the message. What follows the full stop is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + reader.FileName + "\". ", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(list.updates, 0);
    EXPECT_EQ(list.notifications, 1);
}

TEST(Reader, ClearBeforeReadAndNothingCarriesOver)
{
    // Incremental cycle without Z: its depth comes from this file's Z words only.
    const std::string first = tempPath("first.nc");
    const std::string second = tempPath("second.nc");
    // Leaves behind inches, incremental steps, a drill cycle with a depth, a changed tool colour,
    // multi-quadrant arcs and a position away from zero. The second file would show each of them
    // if it survived.
    writeFile(first, "G20 G91 G0 Z1\nG81 X1 Y0 Z-1 R-0.5\nM6\nG75\n");
    // X1 must give 1 and not 25.4, the records must be white, and the R5 arc must take the short
    // way of 106.26 degrees. With no Z word the hole ends at its R level of -8, so its feed has no
    // length.
    writeFile(second, "G91 G81 X1 Y0 R-8\nG90 G1 X0\nG2 X8 Y0 R5\n");
    PathList list;
    TRS274DConverter reader;
    reader.Root = &list;
    reader.FileName = first;
    reader.LoadFromFile();
    reader.FileName = second;
    reader.LoadFromFile();
    std::vector<std::string> got;
    for (const PathRecord &r : list.records)
        got.push_back(describe(r));
    // The start at 0,0,0 shows that the position was reset as well, and the six records show that
    // those of the first file were cleared.
    EXPECT_EQ(joined(got), joined({"rapid 0,0,0 > 1,0,0 808080 Line 1", "rapid 1,0,0 > 1,0,-8 808080 Line 1",
                                   "mark 1,0,-8 FFFFFF Line 1", "feed 1,0,-8 > 1,0,-8 FFFFFF Line 1",
                                   "feed 1,0,-8 > 0,0,-8 FFFFFF Line 2",
                                   "arc XY 0,0,-8 > 8,0,-8 c 4,-3,-8 r 5 from 143.130102 sweep -106.260205 "
                                   "FFFFFF Line 3"}));
    EXPECT_EQ(list.notifications, 2);

    // The second file is read again on top of its own records, so six become twelve.
    reader.ClearBeforRead = false;
    reader.LoadFromFile();
    EXPECT_EQ(list.records.size(), 2 * got.size());

    // An empty file clears Root and adds nothing.
    reader.ClearBeforRead = true;
    reader.FileName = tempPath("empty.nc");
    writeFile(reader.FileName, "");
    reader.LoadFromFile();
    EXPECT_TRUE(list.records.empty());
    // Four reads and one notification for each, the empty file included.
    EXPECT_EQ(list.notifications, 4);
}

// Numbers are read and written with '.', whatever the user's locale says.
TEST(Reader, NumbersIgnoreTheLocale)
{
    // Copied into a string because the returned pointer belongs to the library and a later
    // setlocale call may overwrite the text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A null result means that the locale is unknown and the current one still holds, so skipping
    // here has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale here";
    // In this locale the comma is the decimal sign, yet Y1,5 must read as Y1. The records are
    // turned into text inside this call too, so writing is tested under the same locale.
    const auto records = readProgram("G1 X2.54 Y1,5\n");
    const std::string general = formatGeneral(2.54), fixed = formatFixed(2.5, 2);
    // Restored before the checks, so neither their output nor later tests run under the German
    // locale.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(joined(records), "feed 0,0,0 > 2.54,1,0 FFFFFF Line 1\n");
    EXPECT_EQ(general, "2.54");
    EXPECT_EQ(fixed, "2.50");
}

TEST(Reader, TraceFile)
{
    const std::string path = tempPath("traced.nc");
    // Mixes both distance modes, so the trace must show absolute targets: G2 X10 from X20 under
    // G91 is traced as X=30.00.
    writeFile(path, "G0 X10 Y10 Z5\r\nG1 X20 F100\r\nG91 G4 P1\r\nG2 X10 Y0 R5\r\nG90 G3 X40 Y10 I5\r\n"
                    "G81 X1 Y1 Z-1 R2\r\nG80 M6\r\nM30\r\n");
    PathList list;
    TRS274DConverter reader;
    reader.Root = &list;
    reader.FileName = path;
    reader.DoDump = true;
    reader.LoadFromFile();
    EXPECT_EQ(TRS274DConverter::dumpFileName(path), tempPath("traced.dmp"));
    // The trace opens with the program's path, ends its lines with CR LF and writes two decimals.
    // A motion is named before its target, and a code the reader does not use is noted as skipped.
    // F100 and P1 leave no line.
    EXPECT_EQ(readFile(tempPath("traced.dmp")),
              path + "\r\n"
                     "quick move\r\n"
                     "X=10.00, Y=10.00, Z=5.00\r\n"
                     "linear interpolation\r\n"
                     "X=20.00, Y=10.00, Z=5.00\r\n"
                     "incremental distance mode\r\n"
                     "skip word G4(4)\r\n"
                     "arc interpolation\r\n"
                     "X=30.00, Y=10.00, Z=5.00\r\n"
                     "R=5.00\r\n"
                     "absolute distance mode\r\n"
                     "arc interpolation\r\n"
                     "X=40.00, Y=10.00, Z=5.00\r\n"
                     "I=5.00, J=0.00, K=0.00, R=5.00\r\n"
                     "drill\r\n"
                     "X=1.00, Y=1.00, Z=-1.00\r\n"
                     "I=0.00, J=0.00, K=0.00, R=2.00\r\n"
                     "cancel drill\r\n"
                     "next tool\r\n"
                     "program end\r\n");
    // The dot belongs to the folder, so it must not be taken for the start of an extension. The
    // ending is added to the whole name here, while .nc was replaced above.
    EXPECT_EQ(TRS274DConverter::dumpFileName("/a.b/prog"), "/a.b/prog.dmp");

    // A trace file that cannot be made stops the read before anything changes.
    reader.FileName = tempPath("traced.nc/inside.nc");
    const size_t before = list.records.size();
    EXPECT_THROW(reader.LoadFromFile(), ReaderError);
    EXPECT_EQ(list.records.size(), before);
}

TEST(NumberFormat, GeneralAndFixed)
{
    // Values are rounded to 15 significant digits, which turns 0.1 + 0.2 into 0.3 and
    // 999999999999999.9 into 1E15. The pairs 0.00001 with 9.9E-6 and 123456789012345 with 1E15
    // mark where plain notation changes to an exponent, written without a plus sign or leading
    // zeros.
    const std::pair<double, const char *> general[] = {
        {10, "10"},
        {2.54, "2.54"},
        {-0.5, "-0.5"},
        {1e-5, "0.00001"},
        {9.9e-6, "9.9E-6"},
        {1e15, "1E15"},
        {123456789012345, "123456789012345"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {999999999999999.9, "1E15"},
        {-0.0, "0"},
        {-1.5e-300, "-1.5E-300"},
        {1234.5, "1234.5"},
    };
    for (const auto &[value, text] : general)
        EXPECT_EQ(formatGeneral(value), text) << value;
    // Missing decimals are filled with zeros, and the next check shows that surplus ones are
    // rounded and not cut off.
    EXPECT_EQ(formatFixed(10, 2), "10.00");
    EXPECT_EQ(formatFixed(-2.345, 2), "-2.35");
}

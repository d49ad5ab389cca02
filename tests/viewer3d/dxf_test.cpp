// The DXF writer: exact bytes of a small backplot, and a read-back by a real DXF reader.
#include "viewer3d/dxfconverter.h"

#include "tests/support/modal.h"
#include "viewer3d/rs274dconverter.h"

#include <gtest/gtest.h>



#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace pelvane::viewer3d;

namespace {

using testsupport::readFile;
using testsupport::tempPath;
using testsupport::writeFile;

// Passes the program through a file because the converter reads by file name. The records gather
// in a local list that the reader only points to, so they are copied out before the list goes
// away.
std::vector<PathRecord> readProgram(const std::string &program)
{
    const std::string path = tempPath("program.nc");
    writeFile(path, program);
    PathList list;
    TRS274DConverter reader;
    reader.Root = &list;
    reader.FileName = path;
    reader.LoadFromFile();
    return list.records;
}

// Groups as the file holds them: code and value lines, each ending in CR LF.
std::string groups(const std::vector<std::pair<int, std::string>> &list)
{
    std::string s;
    for (const auto &[code, value] : list)
        s += std::to_string(code) + "\r\n" + value + "\r\n";
    return s;
}

// The five groups that expected layer entries hold, in file order. The comparison is byte for
// byte, so moving one group here breaks every expectation built on it.
std::vector<std::pair<int, std::string>> layer(const std::string &name, int colour)
{
    return {{0, "LAYER"}, {2, name}, {70, "0"}, {61, "0"}, {62, std::to_string(colour)}};
}

std::vector<std::pair<int, std::string>> line(const std::string &layerName, const std::string &ident,
                                              std::vector<std::string> coords)
{
    std::vector<std::pair<int, std::string>> g = {{0, "LINE"}, {8, layerName}, {62, "256"}, {2, ident}};
    // The file order is the whole start point before the end point, so the codes run 10, 20, 30
    // and then 11, 21, 31.
    const int codes[] = {10, 20, 30, 11, 21, 31};
    for (int i = 0; i < 6; ++i)
        g.push_back({codes[i], coords[size_t(i)]});
    return g;
}

template <typename T>
void append(std::vector<T> &to, const std::vector<T> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

// Returns what the script printed, with its error output merged in. The exit status is not looked
// at: a script that fails shows itself by the traceback in the returned text, which then differs
// from what the caller expects.
std::string runPython(const std::string &script)
{
    const std::string path = tempPath("readback.py");
    writeFile(path, script);
    // Debian's interpreter carries the packaged DXF reader.
    const char *python = std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3";
    std::FILE *pipe = popen((std::string(python) + " " + path + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t got;
    // The buffer is not zero-terminated, so exactly the bytes read are appended. A read of zero,
    // at the end of the output, ends the loop.
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, got);
    pclose(pipe);
    return out;
}

const char *SmallProgram = "G0 X10 Y10 Z5\r\nG1 X20\r\nM6\r\nG2 X30 Y10 R5\r\nG0 Z10\r\nG81 X5 Y5 Z-1 R2\r\n";

} // namespace

TEST(DxfWriter, SmallBackplotByteForByte)
{
    const std::vector<PathRecord> records = readProgram(SmallProgram);
    TDXFConverter writer;
    writer.Root = &records;
    writer.FileName = tempPath("small.dxf");
    writer.SaveToFile();

    // The extents take in the shape of the arc and not just its ends: the largest y is 10 + 5 =
    // 15, the top of the half circle. The smallest z, -1, is the bottom of the drilled hole.
    std::vector<std::pair<int, std::string>> expected = {
        {0, "SECTION"}, {2, "HEADER"},
        {9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "-1"},
        {9, "$EXTMAX"}, {10, "30"}, {20, "15"}, {30, "10"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}};
    // Rapid moves are expected in colour 8, the feed before the M6 in 7, and the cutting objects
    // after it in 1.
    append(expected, layer("Line 1", 8));
    append(expected, layer("Line 2", 7));
    append(expected, layer("Line 4", 1));
    append(expected, layer("Line 5", 8));
    append(expected, layer("Line 6", 8)); // a drill cycle: four objects, four names
    append(expected, layer("Line 6_2", 8));
    append(expected, layer("Line 6_3", 1));
    append(expected, layer("Line 6_4", 1));
    append(expected, {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    append(expected, line("Line 1", "Line 1", {"0", "0", "0", "10", "10", "5"}));
    append(expected, line("Line 2", "Line 2", {"10", "10", "5", "20", "10", "5"}));
    // The program runs this arc clockwise from 180 degrees to 0. A DXF arc always runs
    // counter-clockwise from group 50 to group 51, so the angles appear as 0 and 180.
    append(expected, {{0, "ARC"}, {8, "Line 4"}, {62, "256"}, {2, "Line 4"}, {10, "25"}, {20, "10"},
                      {30, "5"}, {40, "5"}, {50, "0"}, {51, "180"}});
    append(expected, line("Line 5", "Line 5", {"30", "10", "5", "30", "10", "10"}));
    // The cycle unfolds into a rapid at the old height z 10 to above the hole, a rapid down to the
    // R height 2, a point there, and the feed down to -1.
    append(expected, line("Line 6", "Line 6", {"30", "10", "10", "5", "5", "10"}));
    append(expected, line("Line 6_2", "Line 6", {"5", "5", "10", "5", "5", "2"}));
    append(expected, {{0, "POINT"}, {8, "Line 6_3"}, {62, "256"}, {2, "Line 6"}, {10, "5"}, {20, "5"},
                      {30, "2"}});
    append(expected, line("Line 6_4", "Line 6", {"5", "5", "2", "5", "5", "-1"}));
    append(expected, {{0, "ENDSEC"}, {0, "EOF"}});
    EXPECT_EQ(readFile(writer.FileName), groups(expected));

    // The viewport table, between TABLES and the layer table.
    writer.WriteVPORTInfo = true;
    // The second save goes to the same name with the same records, so only the switch above can
    // account for the added table.
    writer.SaveToFile();
    // The searched text runs on into the start of the layer table, so a match proves the position
    // as well as the content. Groups 11 and 21 carry 30 and 15, the same values as the x and y of
    // $EXTMAX.
    const std::string vport = groups({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "VPORT"}, {0, "VPORT"},
                                      {2, "*ACTIVE"}, {41, "  1.000000"}, {70, "0"}, {10, "0"}, {20, "0"},
                                      {11, "30"}, {21, "15"}, {0, "ENDTAB"}, {0, "TABLE"}, {2, "LAYER"}});
    EXPECT_NE(readFile(writer.FileName).find(vport), std::string::npos);
}

// An empty list is a valid drawing, unlike a null Root, which throws. The extents come out as
// zeros and the sections are still written, only without layers or entities.
TEST(DxfWriter, EmptyDrawing)
{
    const std::vector<PathRecord> none;
    TDXFConverter writer;
    writer.Root = &none;
    writer.FileName = tempPath("empty.dxf");
    writer.SaveToFile();
    EXPECT_EQ(readFile(writer.FileName),
              groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                      {9, "$EXTMAX"}, {10, "0"}, {20, "0"}, {30, "0"}, {0, "ENDSEC"}, {0, "SECTION"},
                      {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {0, "ENDTAB"}, {0, "ENDSEC"},
                      {0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}, {0, "EOF"}}));
}

TEST(DxfWriter, NearestColourIndex)
{
    // The colours hold red in the low byte, so 0x0000FF is red and gives index 1, while 0xFF0000
    // is blue and gives 5.
    const std::pair<std::uint32_t, int> cases[] = {
        {0x808080, 8}, {0xFFFFFF, 7}, {0x0000FF, 1}, {0x00FF00, 3}, {0xFF0000, 5},
        {0xFFFF00, 4}, {0xFF00FF, 6}, {0x00FFFF, 2}, {0x000000, 0}, {0x008000, 10},
    };
    for (const auto &[colour, index] : cases)
        EXPECT_EQ(TDXFConverter::NearestColorIndex(colour), index) << std::hex << colour;
}

TEST(DxfWriter, NoNotANumberOrInfinityIsWritten)
{
    // The third move ends where it starts, at (10, 5), so it is a full circle about (5, 5) with
    // radius 5. The second does not move at all, yet still counts as a line.
    std::vector<PathRecord> records = readProgram("G1 X10 Y5\r\nG0 X10\r\nG2 X10 Y5 I-5\r\n");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each bad record is a copy of a good one with one value spoiled, so nothing but that value
    // can be the reason for leaving it out.
    PathRecord bad = records[0];
    bad.end = {nan, 0, 0};
    records.push_back(bad);
    bad.end = {0, inf, 0};
    records.push_back(bad);
    // Here the end points stay finite and only the centre is infinite, so a check of start and end
    // alone would let this record through.
    bad = records[2];
    bad.centre[1] = -inf;
    records.push_back(bad);

    TDXFConverter writer;
    writer.Root = &records;
    writer.FileName = tempPath("finite.dxf");
    writer.SaveToFile();
    const std::string text = readFile(writer.FileName);
    for (const char *word : {"nan", "NAN", "inf", "INF"})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
    // The extents are those of the three good objects: the lines and the full circle.
    EXPECT_EQ(text.substr(0, text.find("ENDSEC")),
              groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$EXTMIN"}, {10, "0"}, {20, "0"}, {30, "0"},
                      {9, "$EXTMAX"}, {10, "10"}, {20, "10"}, {30, "0"}}) +
                  "0\r\n");
    // Three objects only: the frame, three layers, two lines and a circle.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * (21 + 3 * 5 + 2 * 10 + 8));
    // A full turn is written as a CIRCLE, which needs only centre and radius and has no angle
    // groups.
    EXPECT_NE(text.find(groups({{0, "CIRCLE"}, {8, "Line 3"}, {62, "256"}, {2, "Line 3"}, {10, "5"},
                                {20, "5"}, {30, "0"}, {40, "5"}})),
              std::string::npos);
}

// The writer starts with neither Root nor a file name, and the first message is about Root, so
// that check comes first. FAIL after each save catches a call that returns without throwing.
TEST(DxfWriter, Failures)
{
    TDXFConverter writer;
    try {
        writer.SaveToFile();
        FAIL();
    } catch (const DxfError &e) {
        EXPECT_STREQ(e.what(), "TDXFConverter.SaveToFile: Can't save Root=nil");
    }
    const std::vector<PathRecord> none;
    writer.Root = &none;
    try {
        writer.SaveToFile();
        FAIL();
    } catch (const DxfError &e) {
        EXPECT_STREQ(e.what(), "TDXFConverter.SaveToFile: No file name defined");
    }
    writeFile(tempPath("plain"), "x");
    writer.FileName = tempPath("plain/inside.dxf"); // a folder that is a regular file
    try {
        writer.SaveToFile();
        FAIL();
    } catch (const DxfError &e) {
        // A search from the end limited to position 0 is a test for a prefix. The text after it is
        // left open.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + writer.FileName + "\". ", 0), 0u);
    }
}

// A disk that fills up: the write error is reported, the file left as far as it got.
TEST(DxfWriter, WriteErrorIsReported)
{
    const std::vector<PathRecord> records = readProgram(SmallProgram);
    TDXFConverter writer;
    writer.Root = &records;
    writer.FileName = tempPath("full.dxf");
    // Declared outside the block so that the checks run once the size limit has gone out of scope.
    // If nothing is thrown it stays empty and the prefix check fails.
    std::string error;
    {
        const testsupport::FileSizeLimit limit(100);
        try {
            writer.SaveToFile();
        } catch (const DxfError &e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error.rfind("Cannot write file \"" + writer.FileName + "\". ", 0), 0u) << error;
    EXPECT_LE(readFile(writer.FileName).size(), 100u);
}

// What a real DXF reader makes of an export: no audit error, the layers with
// unique names and their colours, each entity where the reader put it.
TEST(DxfWriter, ReadBackByEzdxf)
{
    // The added lines are numbered 7 to 10: a retract from the R height, a full circle, a half
    // circle in the XZ plane and a full helix turn that drops from z 5 to 0. With the eight
    // objects of the small program that makes twelve layers.
    const std::vector<PathRecord> records =
        readProgram(std::string(SmallProgram) + "G80 G0 Z5\r\nG3 X5 I5\r\nG18 G2 X15 Z5 R5\r\n"
                                                "G17 G3 X15 Y5 Z0 I-5\r\n");
    TDXFConverter writer;
    writer.Root = &records;
    writer.FileName = tempPath("readback.dxf");
    writer.SaveToFile();

    // The raw string is interrupted to insert the file name. Entities carry colour 256, meaning by
    // layer, so the script looks each colour up in the layer table. For a polyline it prints the
    // first, middle and last vertex, enough to tell which way the curve bulges.
    const std::string out = runPython(R"(
import ezdxf
doc = ezdxf.readfile(")" + writer.FileName + R"(")
auditor = doc.audit()
print("audit", len(auditor.errors), len(auditor.fixes))
names = [l.dxf.name for l in doc.layers if l.dxf.name.startswith("Line")]
print("layers", len(names), len(set(names)))
layers = {l.dxf.name: l.dxf.color for l in doc.layers}
def p(v):
    return ",".join("%g" % round(c, 6) + "" for c in v)
for e in doc.modelspace():
    t = e.dxftype()
    head = "%s %s %d" % (t, e.dxf.layer, layers[e.dxf.layer])
    if t == "LINE":
        print(head, p(e.dxf.start), p(e.dxf.end))
    elif t == "POINT":
        print(head, p(e.dxf.location))
    elif t == "ARC":
        print(head, p(e.dxf.center), "%g %g %g" % (e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
    elif t == "CIRCLE":
        print(head, p(e.dxf.center), "%g" % e.dxf.radius)
    elif t == "POLYLINE":
        v = [x.dxf.location for x in e.vertices]
        mid = v[len(v) // 2]
        print(head, e.get_mode(), len(v), p(v[0]), p(mid), p(v[-1]))
print("extents", p(doc.header["$EXTMIN"]), p(doc.header["$EXTMAX"]))
)");
    // Curves that are not flat in XY are expected as 3D polylines. The XZ half circle has 19
    // vertexes and passes its lowest point (10, 5, 0) midway; the helix has 37 and is half way
    // down, at z 2.5, on the far side of its turn.
    EXPECT_EQ(out, "audit 0 0\n"
                   "layers 12 12\n"
                   "LINE Line 1 8 0,0,0 10,10,5\n"
                   "LINE Line 2 7 10,10,5 20,10,5\n"
                   "ARC Line 4 1 25,10,5 5 0 180\n"
                   "LINE Line 5 8 30,10,5 30,10,10\n"
                   "LINE Line 6 8 30,10,10 5,5,10\n"
                   "LINE Line 6_2 8 5,5,10 5,5,2\n"
                   "POINT Line 6_3 1 5,5,2\n"
                   "LINE Line 6_4 1 5,5,2 5,5,-1\n"
                   "LINE Line 7 8 5,5,2 5,5,5\n"
                   "CIRCLE Line 8 1 10,5,5 5\n"
                   "POLYLINE Line 9 1 AcDb3dPolyline 19 5,5,5 10,5,0 15,5,5\n"
                   "POLYLINE Line 10 1 AcDb3dPolyline 37 15,5,5 5,5,2.5 15,5,0\n"
                   "extents 0,0,-1 30,15,10\n");
}

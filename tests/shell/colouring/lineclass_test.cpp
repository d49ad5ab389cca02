#include "shell/colouring/lineclass.h"

#include <gtest/gtest.h>

using namespace pelvane;

TEST(LineClass, TableOfLines)
{
    struct Case { const char *line; int cls; };
    const Case cases[] = {
        // The system's own examples.
        {"N10 G01 X5", 7}, {"N10 G00 X5", 8}, {"N10 Z-1.", 2}, {"N100(TOOL 1)", 1}, {"G54 G90", 4},
        {"G20", 7}, {"G43 H1 Z1.", 4}, {"T1 M6", 4}, {"X1. M98 P100", 3}, {"O1000", 5}, {"%", 0},
        // A line number alone, and the one-blank rule.
        {"", 0}, {"N", 0}, {"N123", 0}, {"N10  G1 X1", 0}, {"N10 Z", 0}, {"N1 ZZ", 2}, {"N10G1X1", 7},
        // Case-sensitive: lower case is class 0 unless a bracket starts it.
        {"g1 x5", 0}, {"n10 G1", 0}, {"N10 g1", 0}, {"(lower case)", 1}, {"[#1=2]", 1}, {"m98 p1", 0},
        // Comments and G92 where the words start.
        {"N10 (NOTE)", 1}, {"X1 (NOTE)", 0}, {"N10 G92 X0", 1}, {"X0 G92", 0}, {"(T1 M98)", 1},
        // Z before M98, M98 anywhere before T and M.
        {"Z5 M98 P1", 2}, {"T1 M98 P2", 3}, {"N10 G1 M98", 3}, {"G0 X1 (M98)", 3},
        // T, A, G43 and G5x; G43 or G5 at the start.
        {"A90.", 4}, {"N5 T2", 4}, {"G54 G43 H1", 4}, {"G50 S2000", 4}, {"G0 G43 H2", 8}, {"G49", 8},
        {"G40 X0", 8},
        // O and M.
        {"O1000 (PROG)", 5}, {"M3 S1000", 3}, {"N5 M30", 3},
        // Feed moves: G1, G2, G3 and their two-digit relatives.
        {"G2 X1 Y1 R1", 7}, {"G3X1", 7}, {"G02 X1", 7}, {"G03 X1", 7}, {"G13", 7}, {"G10 L2", 7},
        {"G01 X1 G1", 7}, {"G39", 7}, {"G0", 8}, {"G00 Z5 G1", 8}, {"X1 G1", 0},
        // Latin-1 bytes pass.
        {"(\xe9\xe8)", 1}, {"\xe9G1", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineClass(c.line), c.cls) << '"' << c.line << '"';
}

#pragma once
#include <string_view>

namespace pelvane {

// Colour classes of a G-code line; the whole line gets one.
enum LineClassNo : int {
    ClassOther = 0,   // any other line
    ClassComment = 1, // "(" or "[" where the line's words start, or G92 there
    ClassZ = 2,       // a Z word first
    ClassM = 3,       // an M word first, or M98 anywhere
    ClassTool = 4,    // a T or A word first, G43 or G5x first
    ClassO = 5,       // a program number
    ClassFeed = 7,    // G1/G2/G3 (and G01, G02, G03, G13, G10-G39) first
    ClassOtherG = 8,  // any other G first
};

// The class of one line (its text without the line end), by the rules as typed:
// case-sensitive; after an "N" and its digits one blank is passed over, and only
// when at least two characters follow it. A word "starts at p" when its first
// occurrence in the line is at p; "G43, or else G5" is read as either of them.
int lineClass(std::string_view line);

} // namespace pelvane

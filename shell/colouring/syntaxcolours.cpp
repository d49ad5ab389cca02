/*
 * Holds the colour of each line class in globals and converts colours to and from BGR numbers.
 * Setting the globals does not by itself refresh the parser: the code that changes them must also
 * call its refreshColours().
 */
#include "shell/colouring/syntaxcolours.h"

#include "shell/colouring/lineclass.h"

namespace pelvane {

// Until they are set these are invalid QColors, which read as 0, so allSyntaxColoursZero() is true
// at first.
QColor ClrComment, ClrZ, ClrM, ClrT, ClrO, ClrG1, ClrOtherG, ClrOther;

// The low byte is red: 0x800000 gives red 0, green 0, blue 128. Bits above the lowest 24 are
// ignored.
QColor fromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff));
}

std::uint32_t toBgr(const QColor &c)
{
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

void setDefaultSyntaxColours()
{
    ClrComment = fromBgr(0xFF00FF); // magenta
    ClrZ = fromBgr(0x00FF00);       // lime
    ClrM = fromBgr(0x00FFFF);       // yellow
    ClrT = fromBgr(0x0000FF);       // red
    ClrO = fromBgr(0xFFFF00);       // aqua
    ClrG1 = fromBgr(0xFFFFFF);      // white
    ClrOtherG = fromBgr(0x00FF00);  // lime
    ClrOther = fromBgr(0xFFFFFF);   // white
}

QColor classColour(int classNo)
{
    switch (classNo) {
    case ClassComment: return ClrComment;
    case ClassZ: return ClrZ;
    case ClassM: return ClrM;
    case ClassTool: return ClrT;
    case ClassO: return ClrO;
    case ClassFeed: return ClrG1;
    case ClassOtherG: return ClrOtherG;
    default: return ClrOther;
    }
}

bool allSyntaxColoursZero()
{
    for (const QColor *c : {&ClrComment, &ClrZ, &ClrM, &ClrT, &ClrO, &ClrG1, &ClrOtherG, &ClrOther})
        if (toBgr(*c) != 0)
            return false;
    return true;
}

} // namespace pelvane

#include "shell/colouring/lineclass.h"

namespace pelvane {

namespace {
// True when the first occurrence of word in line starts at p: the word is at p
// and does not occur in the text before it (which cannot hold it otherwise).
bool firstAt(std::string_view line, std::string_view word, std::size_t p)
{
    if (line.compare(p, word.size(), word) != 0)
        return false;
    return line.substr(0, p + word.size() - 1).find(word) == std::string_view::npos;
}
} // namespace

int lineClass(std::string_view line)
{
    const std::size_t len = line.size();
    std::size_t p = 0; // 0-based; the rules count from 1
    if (len > 0 && line[0] == 'N') {
        p = 1;
        while (p < len && line[p] >= '0' && line[p] <= '9')
            ++p;
        // "if p + 1 is less than the line length" with p counted from 1
        if (p + 2 < len && line[p] == ' ')
            ++p;
    }
    if (p >= len)
        return ClassOther;
    const char c = line[p];
    if (c == '[' || c == '(')
        return ClassComment;
    if (firstAt(line, "G92", p))
        return ClassComment;
    if (c == 'Z')
        return ClassZ;
    if (line.find("M98") != std::string_view::npos)
        return ClassM;
    if (c == 'T' || c == 'A')
        return ClassTool;
    if (firstAt(line, "G43", p) || firstAt(line, "G5", p))
        return ClassTool;
    if (c == 'O')
        return ClassO;
    if (c == 'M')
        return ClassM;
    for (std::string_view w : {"G2", "G3", "G02", "G03", "G13", "G1", "G01"})
        if (firstAt(line, w, p))
            return ClassFeed;
    if (c == 'G')
        return ClassOtherG;
    return ClassOther;
}

} // namespace pelvane

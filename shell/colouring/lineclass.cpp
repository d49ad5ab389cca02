#include "shell/colouring/lineclass.h"

#include <cstring>

namespace pelvane {

namespace {
bool containsM98(std::string_view line)
{
    const char *s = line.data();
    std::size_t left = line.size();
    while (left >= 3) {
        const void *m = std::memchr(s, 'M', left - 2);
        if (!m)
            return false;
        const char *at = static_cast<const char *>(m);
        if (at[1] == '9' && at[2] == '8')
            return true;
        left -= std::size_t(at + 1 - s);
        s = at + 1;
    }
    return false;
}

// True when word (a "G" word) is in line at p. Before p stand at most an "N",
// its digits and one blank, so no "G" word can occur earlier: being at p is
// the same as its first occurrence starting at p.
bool gWordAt(std::string_view line, std::size_t p, std::string_view word)
{
    return line.size() - p >= word.size() && std::memcmp(line.data() + p, word.data(), word.size()) == 0;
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
    const bool g = c == 'G';
    if (c == '[' || c == '(')
        return ClassComment;
    if (g && gWordAt(line, p, "G92"))
        return ClassComment;
    if (c == 'Z')
        return ClassZ;
    if (containsM98(line))
        return ClassM;
    if (c == 'T' || c == 'A')
        return ClassTool;
    if (g && (gWordAt(line, p, "G43") || gWordAt(line, p, "G5")))
        return ClassTool;
    if (c == 'O')
        return ClassO;
    if (c == 'M')
        return ClassM;
    if (!g)
        return ClassOther;
    for (std::string_view w : {"G2", "G3", "G02", "G03", "G13", "G1", "G01"})
        if (gWordAt(line, p, w))
            return ClassFeed;
    return ClassOtherG;
}

} // namespace pelvane

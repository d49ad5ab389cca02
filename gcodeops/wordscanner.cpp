/*
 * Finds one address word in a program line and rebuilds the line around a new number. lookupWord
 * applies the comment rule, takes the first matching letter and measures its number; replaceNumber
 * cuts the line at those positions.
 */
#include "gcodeops/wordscanner.h"

namespace pelvane::gcodeops {

int FindNumEnd(std::string_view line, int start)
{
    int result = 0;
    const int length = int(line.size());
    for (int k = start; k <= length; ++k) {
        const char c = line[std::size_t(k - 1)];
        if (c == ' ')
            continue;
        if (c >= '0' && c <= '9') {
            result = k;
        } else if (c == '.' || c == '-') {
            // The scan goes on after a point: in "X1.5" from 2 the point sets 2 and the 5 then
            // sets 4. "X1." stays at 2, which is why joinPoint exists.
            result = k == start ? start : k - 1;
        } else {
            // Blanks before the next word count as number text: "X12 Y3" from 2 gives 4.
            result = k - 1;
            break;
        }
    }
    return result;
}

bool isCommentLine(std::string_view line, CommentRule rule)
{
    switch (rule) {
    case CommentRule::ParenOrBracketAnywhere:
        return line.find_first_of("([") != std::string_view::npos;
    case CommentRule::ParenAnywhereOrBracketFirst:
        return line.find('(') != std::string_view::npos || (!line.empty() && line.front() == '[');
    }
    return false;
}

Word lookupWord(std::string_view line, char letter, const WordRule &rule)
{
    Word w;
    if (isCommentLine(line, rule.comments))
        return w;
    const char lower = char(letter - 'A' + 'a');
    std::size_t at = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == letter || (rule.upperCased && line[i] == lower)) {
            at = i;
            break;
        }
    }
    if (at == std::string_view::npos)
        return w;
    w.letter = int(at) + 1;
    w.end = wordEnd(line, w.letter, rule.joinPoint);
    return w;
}

std::string replaceNumber(std::string_view line, const Word &word, std::string_view number)
{
    // letter counts from 1, so as a length it keeps the letter itself. The word must have been
    // found: letter 0 would put the number before the whole line.
    std::string out(line.substr(0, std::size_t(word.letter)));
    out += number;
    if (!word.empty())
        out += line.substr(std::size_t(word.end));
    else
        out += line.substr(std::size_t(word.letter));
    return out;
}

} // namespace pelvane::gcodeops

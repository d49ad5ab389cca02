#pragma once
// Finding a word (address letter + number text) in a program line, the way
// every operation that reads or rewrites one word does it. Positions count
// from 1: the first character of a line is position 1.
#include <string>
#include <string_view>

namespace pelvane::gcodeops {

// End position of the number that starts at `start` (the position right after
// the letter): blanks are passed over, digits extend the number, "." and "-"
// end it before themselves unless they stand at `start`, anything else stops
// the scan before itself. 0 when start lies beyond the line; start - 1 (the
// letter) when the number is empty.
int FindNumEnd(std::string_view line, int start);

// End of the number of the word whose letter stands at position `letter`:
// FindNumEnd right after the letter, and with joinPoint a "." right after that
// end taken into the number.
inline int wordEnd(std::string_view line, int letter, bool joinPoint)
{
    int end = FindNumEnd(line, letter + 1);
    if (joinPoint && end < int(line.size()) && line[std::size_t(end)] == '.')
        end += 1;
    return end;
}

// Which lines an operation passes over as comment lines.
enum class CommentRule {
    ParenOrBracketAnywhere,     // "(" or "[" anywhere
    ParenAnywhereOrBracketFirst // "(" anywhere, or "[" as the first character
};

// What an operation does with a word whose number text is empty.
enum class EmptyNumber {
    RestOfLineLeft, // the rest of the line is left as it is
    WordLeft,       // this word is left, the others are treated
    WordIgnored,    // the word does not count
    LineLeft,       // the whole line is left
    CommandEnds     // the whole command ends
};

struct WordRule
{
    bool upperCased;    // letter found in the upper-cased line (else: as written, upper case only)
    CommentRule comments;
    bool joinPoint;     // a "." right after the end belongs to the number
    EmptyNumber empty;
};

// The lookups of the operations.
inline constexpr WordRule kCoordinateRewriterLookup{true, CommentRule::ParenOrBracketAnywhere, true, EmptyNumber::RestOfLineLeft};
inline constexpr WordRule kMirroringLookup{true, CommentRule::ParenOrBracketAnywhere, true, EmptyNumber::WordLeft};
inline constexpr WordRule kAxisLimitsLookup{false, CommentRule::ParenOrBracketAnywhere, true, EmptyNumber::WordIgnored};
inline constexpr WordRule kFeedSpeedLookup{true, CommentRule::ParenOrBracketAnywhere, true, EmptyNumber::WordLeft};
inline constexpr WordRule kFourthAxisLookup{false, CommentRule::ParenAnywhereOrBracketFirst, true, EmptyNumber::LineLeft};
inline constexpr WordRule kToolRenumberLookup{false, CommentRule::ParenOrBracketAnywhere, false, EmptyNumber::CommandEnds};

bool isCommentLine(std::string_view line, CommentRule rule);

// One found word: its letter position and the end of its number text.
struct Word
{
    int letter = 0; // 0: not found
    int end = 0;
    bool found() const { return letter > 0; }
    bool empty() const { return end <= letter; }
    // The number text, positions letter + 1 .. end (empty when end <= letter).
    std::string_view numberText(std::string_view line) const
    {
        return empty() ? std::string_view() : line.substr(std::size_t(letter), std::size_t(end - letter));
    }
};

// First occurrence of `letter` (an upper-case letter) in the line by the rule's
// case, skipping the line by its comment rule, and the end of its number.
Word lookupWord(std::string_view line, char letter, const WordRule &rule);

// The line with the word's number text (and the blanks it includes) replaced
// by `number`, written right after the letter.
std::string replaceNumber(std::string_view line, const Word &word, std::string_view number);

} // namespace pelvane::gcodeops

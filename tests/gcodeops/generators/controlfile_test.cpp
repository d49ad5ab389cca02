/*
 * Cuts in-memory control files into sections and compares the pieces. A section starts at the line
 * that holds its key and runs to the next line with a colon. The first table feeds sectionBody,
 * the second feeds scanUserSections, which looks for numbered headers from 6000 upward and returns
 * both list captions and a fixed set of numbered entries. The remaining tests cover more than ten
 * user sections, the fallback path and the trimming helpers. Each test builds its own data, so
 * their order does not matter.
 */
#include "gcodeops/generators/controlfile.h"

#include <gtest/gtest.h>

using namespace pelvane::gcodeops;

namespace {

struct SectionCase
{
    const char *what;
    QByteArray file;
    const char *key;
    // nullopt means the key was not found, while an empty list means the header exists with no
    // lines under it. The two compare as different, so a case must state which one it expects.
    std::optional<QStringList> body;
};

} // namespace

TEST(ControlFile, SectionLookup)
{
    const SectionCase cases[] = {
        {"body runs to the next line with a colon", "3027: Start\r\n%\r\nO1000\r\n3003: Stop\r\nM0\r\n", "3027:",
         QStringList{"%", "O1000"}},
        {"key anywhere in the header line", "(title) 3003: Stop\r\nM0\r\n", "3003:", QStringList{"M0"}},
        {"question rule: note dropped, rest trimmed, placeholders kept", "3002:\r\nSpindle ? S#5 \r\n", "3002:",
         QStringList{"S#5"}},
        {"question followed by blanks only: empty line", "3002:\r\nnote ?   \r\nM3\r\n", "3002:",
         QStringList{"", "M3"}},
        {"only the first question counts", "3002:\r\na ? b ? c\r\n", "3002:", QStringList{"b ? c"}},
        {"line without question taken whole, blanks kept", "3010:\r\n  G1 Z-1  \r\n", "3010:",
         QStringList{"  G1 Z-1  "}},
        {"any colon ends the body, also in a comment", "3010:\r\nG1\r\n(NOTE: X)\r\nG2\r\n", "3010:",
         QStringList{"G1"}},
        {"header as last line: empty body", "3010:\r\nG1\r\n3044:", "3044:", QStringList{}},
        {"header followed by a colon line: empty body", "3044:\r\n3049:\r\nG3\r\n", "3044:", QStringList{}},
        {"missing key", "3010:\r\nG1\r\n", "3024:", std::nullopt},
        {"key needs its colon", "3024 Boss\r\nG1\r\n", "3024:", std::nullopt},
        {"duplicate keys: the first section only", "3007:\r\nM5\r\n3007:\r\nM9\r\n", "3007:", QStringList{"M5"}},
        {"LF line ends", "3006:\nM30\n%\n", "3006:", QStringList{"M30", "%"}},
        {"lone CR line ends", "3006:\rM30\r", "3006:", QStringList{"M30"}},
        {"blank lines belong to the body", "3006:\r\n\r\nM30\r\n\r\n3007:\r\n", "3006:", QStringList{"", "M30", ""}},
        {"out-of-order sections", "3049:\r\nG3\r\n3003:\r\nM0\r\n3027:\r\n%\r\n", "3027:", QStringList{"%"}},
        {"Latin-1 bytes come through", "3010:\r\n(Fr\xe4sen)\r\n", "3010:", QStringList{QString::fromUtf8("(Fräsen)")}},
        {"empty file", "", "3010:", std::nullopt},
    };
    for (const SectionCase &c : cases)
        EXPECT_EQ(sectionBody(c.file, c.key), c.body) << c.what;
}

TEST(ControlFile, UserSectionScan)
{
    struct ScanCase
    {
        const char *what;
        QByteArray file;
        // May be shorter than the run of headers found, because a header with an empty caption
        // adds nothing here.
        QStringList items;
        // Entry i belongs to header 6000 + i. An empty string means the header was found without a
        // caption, which is not the same as nullptr.
        std::array<const char *, 3> firstSections; // entries 0..2; nullptr: not reached
    };
    // The scan moves only downward. With "6001: B" above "6000: A", 6000 is found on the second
    // line and 6001 is then sought below it, so only "A" comes out. With "S6001 M3" under "6000:
    // A", that body line is taken for 6001; it has no colon, so caption "A" is used again, and
    // "6001: B" is passed by because 6002 is sought next.
    const ScanCase cases[] = {
        {"captions in order", "6000: Face\r\nG1\r\n6001: Chamfer\r\nG2\r\n", {"Face", "Chamfer"},
         {"Face", "Chamfer", nullptr}},
        {"header without colon reuses the previous caption", "6000: Face\r\nG1\r\nX6001\r\nG2\r\n", {"Face", "Face"},
         {"Face", "Face", nullptr}},
        {"empty caption adds no item but uses up its number", "6000:\r\nG1\r\n6001: Bore\r\n", {"Bore"},
         {"", "Bore", nullptr}},
        {"blank before the colon is still a header", "6000 : Face\r\nG1\r\n", {"Face"}, {"Face", nullptr, nullptr}},
        {"numbers must ascend: an earlier one is passed over", "6001: B\r\n6000: A\r\n", {"A"},
         {"A", nullptr, nullptr}},
        {"a body line with the next number is taken as its header", "6000: A\r\nS6001 M3\r\n6001: B\r\n",
         {"A", "A"}, {"A", "A", nullptr}},
        {"each number on a later line only", "6000: A 6001\r\n6001: B\r\n", {"A 6001", "B"},
         {"A 6001", "B", nullptr}},
        {"no user sections", "3010:\r\nG1\r\n", {}, {nullptr, nullptr, nullptr}},
    };
    for (const ScanCase &c : cases) {
        const UserSectionScan scan = scanUserSections(c.file);
        EXPECT_EQ(scan.items, c.items) << c.what;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(scan.found[i], c.firstSections[i] != nullptr) << c.what << " entry " << i;
            // The text is compared only for entries that were reached; for the others the found
            // flag alone counts.
            if (c.firstSections[i]) {
                EXPECT_EQ(scan.sections[i], QString::fromLatin1(c.firstSections[i])) << c.what << " entry " << i;
            }
        }
    }
}

TEST(ControlFile, SectionsBeyondTheTenthAddItemsWithoutEntries)
{
    QByteArray file;
    // Gives twelve headers, 6000 to 6011, with the captions S0 to S11.
    for (int n = 6000; n <= 6011; ++n)
        file += QByteArray::number(n) + ": S" + QByteArray::number(n - 6000) + "\r\nG1\r\n";
    const UserSectionScan scan = scanUserSections(file);
    // Must stop the test on failure, since last() may not be called on an empty list.
    ASSERT_EQ(scan.items.size(), 12);
    EXPECT_EQ(scan.items.last(), "S11");
    // Index 9 is the tenth section, header 6009. S10 and S11 appear in the item list only.
    EXPECT_EQ(scan.sections[9], "S9");
    EXPECT_EQ(userSectionKey(9), "6009:");
}

TEST(ControlFile, DefaultWhenNoneIsChosen)
{
    // With or without the closing slash, the folder and the file name are joined by exactly one.
    EXPECT_EQ(controlFileOrDefault("", "/data/"), "/data/Default.P");
    EXPECT_EQ(controlFileOrDefault("", "/data"), "/data/Default.P");
    // A chosen file stays, whether or not it exists.
    EXPECT_EQ(controlFileOrDefault("/gone/Mill.P", "/data/"), "/gone/Mill.P");
}

TEST(ControlFile, TrimRemovesBlanksAndControlCharacters)
{
    EXPECT_EQ(trimBlanks(" \t S#5 \r"), "S#5");
    EXPECT_EQ(trimBlanks("   "), "");
    EXPECT_EQ(applyQuestionRule("no question"), "no question");
}

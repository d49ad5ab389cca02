#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The control file: the user's library of G-code templates. Plain text of
// sections; a section is headed by any line that holds its key (four digits and a
// colon, such as "3011:"), and its body runs to the next line that holds a colon.
// Bytes are Latin-1, one character each. No window code here.
namespace pelvane::gcodeops {

// The section keys of the generator bar's built-in items.
namespace keys {
inline constexpr const char *ProgramStart = "3027:";
inline constexpr const char *ProgramStop = "3003:";
inline constexpr const char *ProgramEnd = "3006:";
inline constexpr const char *ToolStart = "3002:";
inline constexpr const char *ToolEnd = "3007:";
inline constexpr const char *DrillStart = "3011:";
inline constexpr const char *DrillEnd = "3012:";
inline constexpr const char *MillStart = "3010:";
inline constexpr const char *CWRadius = "3044:";
inline constexpr const char *CCWRadius = "3049:";
inline constexpr const char *Boss = "3024:";
} // namespace keys

inline constexpr int kFirstUserSection = 6000;
inline constexpr int kUserSectionCount = 10;

// Blanks and control characters (everything up to and including the space)
// removed from both ends.
QString trimBlanks(const QString &text);

// A body line holding "?" counts only with the trimmed text after its first "?";
// other lines count whole, blanks included.
QString applyQuestionRule(const QString &line);

// The body of the section whose header holds key, with the "?" rule applied.
// Only the first line holding the key is the header. nullopt: no line holds it.
// Line ends are CR LF, LF or a lone CR; a final line end starts no further line.
std::optional<QStringList> sectionBody(const QByteArray &file, const QString &key);

// The key of user section i (0..9 and beyond): "6000:" + i.
QString userSectionKey(int index);

// What the user-section scan finds: the captions of the User Defined folder in
// order, and the caption of each of the sections 6000 to 6009 (empty when the
// scan did not reach it).
struct UserSectionScan
{
    QStringList items;
    std::array<QString, kUserSectionCount> sections;
    std::array<bool, kUserSectionCount> found{}; // which entries the scan wrote
};

// One pass over the lines: a line holding the digits of the next number (6000,
// 6001, ...) anywhere is the next user header; the caption is the trimmed text
// after its first colon, or the previous caption when it has no colon; an empty
// caption adds no item but uses up its number.
UserSectionScan scanUserSections(const QByteArray &file);

// The control file in use: the chosen one, else "Default.P" in the program folder.
QString controlFileOrDefault(const QString &controlFile, const QString &programFolder);

} // namespace pelvane::gcodeops

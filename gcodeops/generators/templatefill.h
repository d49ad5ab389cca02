#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// Filling the placeholders of control-file templates ("#1" ... "#7", "#20") for
// the tool-start and drill-start generators. No window code here.
namespace pelvane::gcodeops {

// Every occurrence of placeholder replaced by value, the line searched again after
// each replacement until none is left (so a replacement can complete a new
// placeholder with the text around it). A value that itself holds the placeholder
// is put in once per original occurrence, so no template can make this loop.
QString replacePlaceholder(QString line, const QString &placeholder, const QString &value);

// Every occurrence of placeholder deleted together with the one character before
// it (the address letter in front of it) where there is one.
QString deletePlaceholderWithLetter(QString line, const QString &placeholder);

// The first spindle-forward word "M3" or "M03" (not followed by a digit, so M30 and
// M35 are left alone) becomes "M4" or "M04". Lines without one are unchanged.
QString reverseSpindle(QString line);

// The first "M8" deleted (two characters; the blanks around it stay).
QString dropCoolant(QString line);

// Text with "." appended when it holds no "." (whole numbers end with a point).
QString withPoint(const QString &text);

// --- Tool start (section "3002:") ---

struct ToolStartInput
{
    QString sequence;    // Sequence #     -> #7 (cut before its first ".", "?" when nothing is left)
    QString tool;        // Tool Number    -> #1
    QString height;      // Height Offset  -> #2
    QString workOffset;  // Work Offset    -> #6
    QString speed;       // Spindle Speed  -> #5
    QString startX;      // Starting X     -> #3 (with a point)
    QString startY;      // Starting Y     -> #4 (with a point)
    bool reverse = false;
    bool coolant = true;
};

// The sequence value of #7: the text before its first ".", "?" when that is empty.
QString sequenceValue(const QString &sequence);

// One template line of the tool start filled: placeholders #7, #1, #2, #6, #5, #3,
// #4 in that order, then the spindle direction and the coolant rule.
QString fillToolStartLine(const QString &line, const ToolStartInput &in);
QStringList fillToolStart(const QStringList &body, const ToolStartInput &in);

// --- Drill start (section "3011:") ---

inline constexpr int kDrillCycleCount = 7;

// By list position: "81", "83", "82", "84", "85", "73", "76"; empty out of range.
QString drillCycleCode(int position);
// The label of the pecks field: "Pecks", "Dwell" (G82) or "TPI" (G84).
QString drillPecksLabel(int position);
// The feed field is hidden for G84 only.
bool drillFeedShown(int position);
// The English texts of the cycle list.
QStringList drillCycleTexts();

struct DrillInput
{
    int cycle = 0;    // list position
    QString rapid;    // Rapid Plane, as written into the block ("G0 Z" + rapid)
    QString retract;  // Retract Plane -> #6
    QString depth;    // Drill Depth   -> #3
    QString pecks;    // pecks / dwell -> #4 (G83) or #20 (G82)
    QString feed;     // Feedrate      -> #7
};

// One template line of the drill start filled: #1, #3, #6, #7, then #20 and #4 by
// cycle (kept with the pecks value, ".005" for #4 of G76, else deleted with their
// address letter).
QString fillDrillLine(const QString &line, const DrillInput &in);

// The whole drill block: the filled body, preceded by "G0 Z" + rapid when the
// rapid and retract planes differ as numbers and the body is not empty.
QStringList fillDrillStart(const QStringList &body, const DrillInput &in);

// --- Drill tip ---

inline constexpr int kTipAngleCount = 9;
QStringList tipAngleTexts();      // "60 Deg" ... "150 Deg"
double tipFactor(int angleIndex); // 0 when no angle (or an unknown one) is chosen

// The depth lengthened by the drill tip (diameter x factor) in the direction of
// its sign (a depth of 0 becomes minus the tip), as a number of 15 significant
// digits. nullopt when the diameter is empty or no number, or the depth no number.
std::optional<QString> depthWithTip(const QString &depth, const QString &diameter, int angleIndex);

} // namespace pelvane::gcodeops

/*
 * Turns control-file section lines into finished program lines by replacing "#" placeholders with
 * dialog values, and holds the tables of drill cycles and tip angles that go with them.
 * fillToolStart() and fillDrillStart() work line by line through the replace and delete helpers;
 * they change copies and leave the section body as it was. The cycle and angle functions share one
 * convention: an index is a position in its table, and one outside it gives a harmless default.
 */
#include "gcodeops/generators/templatefill.h"
#include "gcodeops/generators/numbertext.h"

#include <cmath>

namespace pelvane::gcodeops {

// Matching is plain text, so "#1" also matches the start of "#12". The repeated search catches a
// placeholder that only forms when another is removed: with an empty value, "##11" becomes "#1"
// and then nothing.
QString replacePlaceholder(QString line, const QString &placeholder, const QString &value)
{
    if (placeholder.isEmpty())
        return line;
    if (value.contains(placeholder.at(0))) {
        // Searching again could find the value's own placeholder forever: one pass.
        return line.replace(placeholder, value);
    }
    // Each round removes one "#" and the value adds none, so this ends.
    for (qsizetype p = line.indexOf(placeholder); p >= 0; p = line.indexOf(placeholder))
        line.replace(p, placeholder.size(), value);
    return line;
}

QString deletePlaceholderWithLetter(QString line, const QString &placeholder)
{
    if (placeholder.isEmpty())
        return line;
    // Takes the address letter along with the placeholder, so "R1 Q#4 F5" becomes "R1  F5" with
    // both blanks kept.
    for (qsizetype p = line.indexOf(placeholder); p >= 0; p = line.indexOf(placeholder)) {
        // At the start of a line there is no letter before it: delete what exists.
        const qsizetype from = p > 0 ? p - 1 : 0;
        line.remove(from, p + placeholder.size() - from);
    }
    return line;
}

// Changes only the first M3 or M03 and keeps a leading zero: "M03 S500" becomes "M04 S500". A word
// such as M30 is passed over and the search goes on behind it.
QString reverseSpindle(QString line)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (line.at(i) != 'M')
            continue;
        qsizetype three = -1;
        if (line.at(i + 1) == '3')
            three = i + 1;
        else if (line.at(i + 1) == '0' && i + 2 < n && line.at(i + 2) == '3')
            three = i + 2;
        if (three < 0)
            continue;
        if (three + 1 < n && line.at(three + 1).isDigit())
            continue; // M30, M35, M300: another word
        line[three] = '4';
        return line;
    }
    return line;
}

QString dropCoolant(QString line)
{
    const qsizetype p = line.indexOf(QLatin1String("M8"));
    if (p >= 0)
        line.remove(p, 2);
    return line;
}

QString withPoint(const QString &text) { return text.contains('.') ? text : text + '.'; }

// --- Tool start ---

QString sequenceValue(const QString &sequence)
{
    // "12.5" gives "12", ".5" gives "?", and a text without a point is returned unchanged.
    const qsizetype dot = sequence.indexOf('.');
    if (dot < 0)
        return sequence;
    return dot == 0 ? QStringLiteral("?") : sequence.left(dot);
}

QString fillToolStartLine(const QString &line, const ToolStartInput &in)
{
    QString s = line;
    s = replacePlaceholder(s, "#7", sequenceValue(in.sequence));
    s = replacePlaceholder(s, "#1", in.tool);
    s = replacePlaceholder(s, "#2", in.height);
    s = replacePlaceholder(s, "#6", in.workOffset);
    s = replacePlaceholder(s, "#5", in.speed);
    s = replacePlaceholder(s, "#3", withPoint(in.startX));
    s = replacePlaceholder(s, "#4", withPoint(in.startY));
    // These two run on the filled line. "M3 S#5 M8" with speed 1200, reversed and without coolant,
    // ends as "M4 S1200 " with the blank left behind.
    if (in.reverse)
        s = reverseSpindle(s);
    if (!in.coolant)
        s = dropCoolant(s);
    return s;
}

QStringList fillToolStart(const QStringList &body, const ToolStartInput &in)
{
    QStringList out;
    out.reserve(body.size());
    for (const QString &line : body)
        out.append(fillToolStartLine(line, in));
    return out;
}

// --- Drill start ---

namespace {
struct Cycle
{
    const char *code;
    const char *text;
    const char *pecksLabel;
    bool feedShown;
};
// The row order is the meaning of a cycle position: drillCycleTexts() lists the rows in this
// order, and DrillCyclePicture tests the same positions by number.
constexpr Cycle kCycles[kDrillCycleCount] = {
    {"81", "G81 -Spot/Ream", "Pecks", true},
    {"83", "G83 -Peck", "Pecks", true},
    {"82", "G82 -Counter Bore", "Dwell", true},
    {"84", "G84 -Rigid Tap", "TPI", false},
    {"85", "G85 -Bore", "Pecks", true},
    {"73", "G73 -High Speed Peck", "Pecks", true},
    {"76", "G76 -Fine Boring", "Pecks", true},
};
bool validCycle(int position) { return position >= 0 && position < kDrillCycleCount; }
} // namespace

QString drillCycleCode(int position) { return validCycle(position) ? kCycles[position].code : QString(); }
QString drillPecksLabel(int position)
{
    return QString::fromLatin1(validCycle(position) ? kCycles[position].pecksLabel : "Pecks");
}
bool drillFeedShown(int position) { return !validCycle(position) || kCycles[position].feedShown; }

QStringList drillCycleTexts()
{
    QStringList out;
    for (const Cycle &c : kCycles)
        out.append(QString::fromLatin1(c.text));
    return out;
}

QString fillDrillLine(const QString &line, const DrillInput &in)
{
    const QString code = drillCycleCode(in.cycle);
    QString s = line;
    s = replacePlaceholder(s, "#1", code);
    s = replacePlaceholder(s, "#3", in.depth);
    s = replacePlaceholder(s, "#6", in.retract);
    s = replacePlaceholder(s, "#7", in.feed);
    // The dwell word survives only for G82; for other cycles it goes together with its letter.
    // Likewise "#4" is kept for G83, with the dialog's value, and for G76, with a fixed one. For
    // G81, "R#6 P#20 Q#4 F#7" is left with just R and F.
    s = code == "82" ? replacePlaceholder(s, "#20", in.pecks) : deletePlaceholderWithLetter(s, "#20");
    if (code == "83")
        s = replacePlaceholder(s, "#4", in.pecks);
    else if (code == "76")
        s = replacePlaceholder(s, "#4", QStringLiteral(".005"));
    else
        s = deletePlaceholderWithLetter(s, "#4");
    return s;
}

QStringList fillDrillStart(const QStringList &body, const DrillInput &in)
{
    QStringList out;
    // An empty section must give an empty block, without even the rapid move below.
    if (body.isEmpty())
        return out;
    const auto rapid = numberValue(in.rapid);
    const auto retract = numberValue(in.retract);
    // Compared as numbers when both convert, so "0.1" and "0.10" count as equal and no extra move
    // is written; otherwise the texts are compared.
    const bool differ = rapid && retract ? *rapid != *retract : in.rapid != in.retract;
    if (differ)
        out.append(QStringLiteral("G0 Z") + in.rapid);
    for (const QString &line : body)
        out.append(fillDrillLine(line, in));
    return out;
}

// --- Drill tip ---

namespace {
// The factor is the tip length per unit of diameter, 0.5 / tan(angle / 2) rounded to two places:
// 0.5 for 90 degrees and 0.3 for 118.
struct TipAngle
{
    const char *text;
    double factor;
};
constexpr TipAngle kTipAngles[kTipAngleCount] = {
    {"60 Deg", 0.87},  {"82 Deg", 0.58},  {"90 Deg", 0.5},   {"118 Deg", 0.3},  {"120 Deg", 0.29},
    {"125 Deg", 0.26}, {"135 Deg", 0.21}, {"145 Deg", 0.16}, {"150 Deg", 0.13},
};
} // namespace

QStringList tipAngleTexts()
{
    QStringList out;
    for (const TipAngle &a : kTipAngles)
        out.append(QString::fromLatin1(a.text));
    return out;
}

double tipFactor(int angleIndex)
{
    return angleIndex >= 0 && angleIndex < kTipAngleCount ? kTipAngles[angleIndex].factor : 0.0;
}

// The tip is added away from zero, and a depth of 0 goes negative. Depth "-1" with diameter "0.5"
// at 118 degrees has a tip of 0.15 and gives "-1.15". If either text is no number there is no
// result.
std::optional<QString> depthWithTip(const QString &depth, const QString &diameter, int angleIndex)
{
    const auto dia = numberValue(diameter);
    const auto d = numberValue(depth);
    if (!dia || !d)
        return std::nullopt;
    const double tip = *dia * tipFactor(angleIndex);
    const double lengthened = *d > 0 ? *d + tip : *d - tip;
    // Fifteen significant digits hide the binary rounding noise of the sum.
    return formatGeneral(lengthened, 15);
}

} // namespace pelvane::gcodeops

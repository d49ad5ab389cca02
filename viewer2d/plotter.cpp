#include "viewer2d/plotter.h"

#include "platform/app/textfile.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>

namespace pelvane::viewer2d {

using cad::Vec2;

uint32_t toolColour(int count)
{
    switch (count) {
    case 2: return 0x0000FF; // red
    case 3: return 0x008000; // green
    case 4: return 0xFF0000; // blue
    case 5: return 0xFFFF00; // aqua
    case 6: return 0xFF00FF; // magenta
    case 7: return 0x00FFFF; // yellow
    default: return 0xFFFFFF; // white: before the second tool change, and from the eighth on
    }
}

void colourByTool(cad::Document &doc, const PlotState &state)
{
    cad::Document *d = &doc;
    const PlotState *s = &state;
    doc.setMessageHandler([d, s](int message, int entity) {
        if (message == cad::MsgEntityAdded) d->putInt(cad::Prop::Colour, entity, int(toolColour(s->toolChangeCount)));
        return 0;
    });
}

int findNumEnd(std::string_view line, int from)
{
    int result = from - 1;
    for (int pos = from; pos <= int(line.size()); ++pos) {
        const char c = line[size_t(pos - 1)];
        if (c >= '0' && c <= '9')
            result = pos;
        else if (c == '.' || c == '-')
            result = pos == from ? from : pos - 1;
        else
            break;
    }
    return result;
}

namespace {

constexpr double TwoPi = 2 * cad::Pi;

// Centre of the arc from s to e with radius r (negative: the longer arc). A chord
// longer than the diameter gives the half circle on the chord.
Vec2 centreFromRadius(int direction, Vec2 s, Vec2 e, double r)
{
    const double dx = e.x - s.x, dy = e.y - s.y;
    const double chord = std::hypot(dx, dy);
    const double a = chord / 2, rr = std::fabs(r);
    const double d = a >= rr ? 0.0 : std::sqrt(rr * rr - a * a);
    const Vec2 m{(s.x + e.x) / 2, (s.y + e.y) / 2};
    const Vec2 left{-dy / chord, dx / chord};
    // Going counter-clockwise the centre of the shorter arc lies to the left.
    double side = direction == 3 ? 1.0 : -1.0;
    if (r < 0) side = -side;
    return {m.x + side * d * left.x, m.y + side * d * left.y};
}

// The middle point of the arc from s to e about c in the direction; s = e is a
// full turn.
Vec2 midPointAbout(int direction, Vec2 s, Vec2 e, Vec2 c)
{
    const double as = std::atan2(s.y - c.y, s.x - c.x);
    const double ae = std::atan2(e.y - c.y, e.x - c.x);
    double sweep;
    if (direction == 3) {
        sweep = cad::normalAngle(ae - as);
        if (sweep == 0) sweep = TwoPi;
    } else {
        sweep = -cad::normalAngle(as - ae);
        if (sweep == 0) sweep = -TwoPi;
    }
    const double r = std::hypot(s.x - c.x, s.y - c.y);
    const double am = as + sweep / 2;
    return {c.x + r * std::cos(am), c.y + r * std::sin(am)};
}

bool setMid(Vec2 mid, PlotState &state)
{
    if (!std::isfinite(mid.x) || !std::isfinite(mid.y)) return false;
    state.arcMidX = mid.x;
    state.arcMidY = mid.y;
    return true;
}

// The line without its comments: each "(" to the next ")" (or the line end).
std::string withoutComments(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    bool inComment = false;
    for (char c : line) {
        if (inComment) {
            if (c == ')') inComment = false;
        } else if (c == '(') {
            inComment = true;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool contains(std::string_view line, std::string_view what) { return line.find(what) != std::string_view::npos; }

// "G" + d not followed by another digit, anywhere: G2, "G2 X1", "G2X1".
bool hasShortG(std::string_view line, char d)
{
    for (size_t p = line.find('G'); p != std::string_view::npos; p = line.find('G', p + 1)) {
        if (p + 1 < line.size() && line[p + 1] == d && (p + 2 >= line.size() || line[p + 2] < '0' || line[p + 2] > '9'))
            return true;
    }
    return false;
}

// The G codes of a mill line, read as numbers after each G: G0 and G00 are both 0;
// g8 is any code starting with 8 (the canned cycles G80 to G89).
struct GCodes {
    bool g0 = false, g1 = false, g2 = false, g3 = false, g8 = false;
};

GCodes millCodes(std::string_view line)
{
    GCodes g;
    for (size_t p = line.find('G'); p != std::string_view::npos; p = line.find('G', p + 1)) {
        size_t q = p + 1;
        while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
        if (q == p + 1) continue;
        const std::string_view digits = line.substr(p + 1, q - p - 1);
        if (digits[0] == '8') {
            g.g8 = true;
            continue;
        }
        int code = 0;
        for (char c : digits) code = std::min(code * 10 + (c - '0'), 1000);
        g.g0 |= code == 0;
        g.g1 |= code == 1;
        g.g2 |= code == 2;
        g.g3 |= code == 3;
    }
    return g;
}

// Reads the word of a letter (its first occurrence); false when the word is
// empty. Throws PlotError when its text is not a number.
bool readWord(std::string_view line, char letter, float &value)
{
    const size_t p = line.find(letter);
    if (p == std::string_view::npos) return false;
    const int from = int(p) + 2; // 1-based position after the letter
    const int end = findNumEnd(line, from);
    if (end < from) return false;
    const std::string_view text = line.substr(size_t(from - 1), size_t(end - from + 1));
    double d = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::fixed);
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(float(d)))
        throw PlotError("'" + std::string(text) + "' is not a valid floating point value");
    value = float(d);
    return true;
}

struct Run {
    float curH = 0, curV = 0, prevH = 0, prevV = 0, r = 0, i = 0, j = 0;
    bool rapid = false, arc = false, wordSeen = false;
    int direction = 0;
    std::string upper, stripped; // buffers reused from line to line
};

// Draws an arc from the previous to the current position: about the centre the
// offsets give, or else with the kept radius.
void addArc(Run &run, bool byOffsets, cad::Document &doc, PlotState &state)
{
    const Vec2 s{run.prevH, run.prevV}, e{run.curH, run.curV};
    if (byOffsets) {
        const Vec2 c{s.x + double(run.i), s.y + double(run.j)};
        if (s.x == e.x && s.y == e.y) {
            doc.addCircle(c.x, c.y, std::hypot(s.x - c.x, s.y - c.y));
            return;
        }
        if (!setMid(midPointAbout(run.direction, s, e, c), state)) return;
    } else {
        if (run.r == 0 || (s.x == e.x && s.y == e.y)) return; // no arc is defined
        calcArcMidPt(run.direction, s.x, s.y, e.x, e.y, run.r, state);
    }
    doc.addArc3P(s.x, s.y, state.arcMidX, state.arcMidY, e.x, e.y);
}

// The code part of a line (comments taken out, into run.stripped when there
// were any); false for a line that is skipped: a "[" line or comments only.
// These per-line steps are kept inline: a call each costs big plots a few percent.
inline __attribute__((always_inline)) bool codePart(std::string_view raw, Run &run, std::string_view &line)
{
    if (!raw.empty() && raw[0] == '[') return false;
    if (raw.find('(') == std::string_view::npos) {
        line = raw;
        return true;
    }
    run.stripped = withoutComments(raw);
    line = run.stripped;
    return line.find_first_not_of(" \t\r") != std::string_view::npos;
}

// An arc move starts; direction 0 keeps the last one.
void startArc(Run &run, int direction = 0)
{
    run.arc = true;
    run.rapid = false;
    if (direction != 0) run.direction = direction;
}

inline void countToolChange(std::string_view line, PlotState &state)
{
    if (contains(line, "M6") || contains(line, "M06")) ++state.toolChangeCount;
}

// Reads the word of a letter into to; true when there was one.
bool readValue(std::string_view line, char letter, float &to, Run &run)
{
    float v;
    if (!readWord(line, letter, v)) return false;
    to = v;
    run.wordSeen = true;
    return true;
}

// A coordinate word: the position it leaves becomes the previous one.
void readAxis(std::string_view line, char letter, float &prev, float &cur, Run &run)
{
    const float was = cur;
    if (readValue(line, letter, cur, run)) prev = was;
}

// Draws the line's move (feedLine false: no feed line is drawn) and makes its
// end the start of the next.
inline void drawMove(Run &run, bool byOffsets, bool feedLine, cad::Document &doc, PlotState &state)
{
    if (run.arc) {
        addArc(run, byOffsets, doc, state);
        run.arc = false;
    } else if (run.rapid) {
        doc.addPoint(run.curH, run.curV);
    } else if (run.wordSeen && feedLine) {
        doc.addLine(run.prevH, run.prevV, run.curH, run.curV);
    }
    run.wordSeen = false;
    run.prevH = run.curH;
    run.prevV = run.curV;
    run.i = run.j = 0;
}

void millLine(std::string_view raw, Run &run, cad::Document &doc, PlotState &state)
{
    std::string &up = run.upper;
    up.assign(raw);
    for (char &c : up)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    std::string_view line;
    if (!codePart(up, run, line)) return;

    const GCodes g = millCodes(line);
    if (g.g0 || g.g8) run.rapid = true;
    if (g.g1) run.rapid = false;
    if (g.g2 && !g.g8) startArc(run, 2);
    if (g.g3 && !g.g8) startArc(run, 3);
    if (contains(line, "R") && !g.g8) startArc(run);
    countToolChange(line, state);

    readAxis(line, 'X', run.prevH, run.curH, run);
    readAxis(line, 'Y', run.prevV, run.curV, run);
    readValue(line, 'R', run.r, run);
    if (readValue(line, 'I', run.i, run)) run.arc = true;
    if (readValue(line, 'J', run.j, run)) run.arc = true;
    const bool byOffsets = run.i != 0 || run.j != 0;
    if (byOffsets) {
        if (run.i == 0)
            run.r = std::fabs(run.j);
        else if (run.j == 0)
            run.r = std::fabs(run.i);
        else
            run.r = std::sqrt(run.i * run.i + run.j * run.j);
    }
    drawMove(run, byOffsets, true, doc, state);
}

void latheLine(std::string_view raw, Run &run, cad::Document &doc, PlotState &state)
{
    std::string_view line;
    if (!codePart(raw, run, line)) return;

    if (contains(line, "G0") || contains(line, "G74")) run.rapid = true;
    if (contains(line, "G1")) run.rapid = false;
    const bool g74 = contains(line, "G74");
    if (hasShortG(line, '2') || (contains(line, "G02") && !g74)) startArc(run, 2);
    if (hasShortG(line, '3') || (contains(line, "G03") && !g74)) startArc(run, 3);
    countToolChange(line, state);

    readAxis(line, 'X', run.prevV, run.curV, run);
    readAxis(line, 'Z', run.prevH, run.curH, run);
    readValue(line, 'R', run.r, run);
    drawMove(run, false, !contains(line, "G53"), doc, state);
}

} // namespace

void calcArcMidPt(int direction, double ph, double pv, double h, double v, double r, PlotState &state)
{
    const Vec2 s{ph, pv}, e{h, v};
    if (s.x == e.x && s.y == e.y) {
        setMid(s, state);
        return;
    }
    if (r == 0 || !std::isfinite(r)) return;
    setMid(midPointAbout(direction, s, e, centreFromRadius(direction, s, e, r)), state);
}

namespace {

// Plots the program text into doc (cleared by the caller).
void plotLines(std::string_view text, PlotMode mode, cad::Document &doc, PlotState &state)
{
    // One plot is one undo step.
    struct Group {
        cad::Document &d;
        explicit Group(cad::Document &doc) : d(doc) { d.beginUndoGroup(); }
        ~Group() { d.endUndoGroup(); }
    } group(doc);
    Run run;
    size_t pos = 0;
    while (pos < text.size()) {
        const char *start = text.data() + pos;
        const void *nl = std::memchr(start, '\n', text.size() - pos);
        size_t end = nl ? size_t(static_cast<const char *>(nl) - text.data()) : text.size();
        size_t next = nl ? end + 1 : end;
        // A line ends at LF, CR LF or a lone CR.
        const void *cr = std::memchr(start, '\r', end - pos);
        if (cr) {
            const size_t crPos = size_t(static_cast<const char *>(cr) - text.data());
            if (crPos + 1 < end) next = crPos + 1; // a lone CR inside: the line ends there
            end = crPos;
        }
        const std::string_view line = text.substr(pos, end - pos);
        if (mode == PlotMode::Mill)
            millLine(line, run, doc, state);
        else
            latheLine(line, run, doc, state);
        pos = next;
    }
}

} // namespace

void plotText(std::string_view text, PlotMode mode, cad::Document &doc, PlotState &state)
{
    doc.clear();
    plotLines(text, mode, doc, state);
}

void plotFile(const QString &path, PlotMode mode, cad::Document &doc, PlotState &state)
{
    doc.clear(); // before reading: a file that cannot be read leaves no old plot
    const QByteArray bytes = readFileBytes(path);
    plotLines(std::string_view(bytes.constData(), size_t(bytes.size())), mode, doc, state);
}

} // namespace pelvane::viewer2d

#include "gcodeops/coordinaterewriter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <cstring>
#include <numbers>

#include "gcodeops/wordscanner.h"

namespace pelvane::gcodeops {

namespace {

enum Axis { kX, kY, kZ, kR, kI, kJ, kF };

// One word read in the first pass: letter position and number end (1-based, as
// FindNumEnd counts) and its value.
struct Found
{
    int axis;
    int letter;
    int end;
    double value;
};

// A change to the line: characters [from, to) (0-based) replaced by the
// formatted value, with a letter in front for a word the rotation adds.
struct Edit
{
    int from;
    int to;
    char letter;
    double value;
};

bool isUnitMode(RewriteMode m) { return m == RewriteMode::ToInch || m == RewriteMode::ToMetric; }

} // namespace

CoordinateRewriter::CoordinateRewriter(bool doX, bool doY, RewriteMode mode, bool doZ, const RewriteParams &params)
    : m_mode(mode), m_params(params)
{
    auto add = [this](char letter, int axis) { m_slots[m_slotCount++] = Slot{letter, axis}; };
    // The words in the order the run treats them.
    if (doX)
        add('X', kX);
    if (doY)
        add('Y', kY);
    if (doZ && mode != RewriteMode::Rotate)
        add('Z', kZ);
    if (isUnitMode(mode)) {
        add('R', kR);
        add('I', kI);
        add('J', kJ);
        add('F', kF);
    } else if (mode == RewriteMode::Rotate) {
        add('I', kI);
        add('J', kJ);
    } else if (mode == RewriteMode::Scale) {
        if (doX)
            add('I', kI);
        if (doY)
            add('J', kJ);
    }
    std::memset(m_slotOfChar, -1, sizeof m_slotOfChar);
    for (int s = 0; s < m_slotCount; ++s) {
        m_slotOfChar[static_cast<unsigned char>(m_slots[s].letter)] = static_cast<signed char>(s);
        m_slotOfChar[static_cast<unsigned char>(m_slots[s].letter - 'A' + 'a')] = static_cast<signed char>(s);
    }
    const double a = params.rotAngle * std::numbers::pi / 180.0;
    m_cos = std::cos(a);
    m_sin = std::sin(a);
}

double CoordinateRewriter::newValue(int axis, double v) const
{
    switch (m_mode) {
    case RewriteMode::ToMetric:
        return v * kMillimetresPerInch;
    case RewriteMode::ToInch:
        return v / kMillimetresPerInch;
    case RewriteMode::Translate:
        return axis == kX ? v + m_params.xFactor : axis == kY ? v + m_params.yFactor : v + m_params.zFactor;
    case RewriteMode::Scale:
        return axis == kX || axis == kI   ? v * m_params.xFactor
               : axis == kY || axis == kJ ? v * m_params.yFactor
                                          : v * m_params.zFactor;
    case RewriteMode::Rotate:
        break;
    }
    return v;
}

// G20 (inch) becomes G21 (millimetre) on the way to metric, G21 becomes G20 on
// the way to inch; only whole G words with the number 20 or 21, outside "(...)".
void CoordinateRewriter::switchUnitWord(std::string &out, std::size_t from) const
{
    const char fromDigit = m_mode == RewriteMode::ToMetric ? '0' : '1';
    const char toDigit = m_mode == RewriteMode::ToMetric ? '1' : '0';
    const std::string_view line(out.data() + from, out.size() - from);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '(') {
            const std::size_t close = line.find(')', i);
            if (close == std::string_view::npos)
                return;
            i = close;
            continue;
        }
        if (c != 'G' && c != 'g')
            continue;
        const int end = FindNumEnd(line, int(i) + 2); // 1-based, right after the letter
        std::size_t first = i + 1;
        std::size_t last = std::size_t(end); // one past the number (0-based)
        while (first < last && line[first] == ' ')
            ++first;
        while (last > first && line[last - 1] == ' ')
            --last;
        if (last <= first)
            continue;
        int value = 0;
        bool digitsOnly = true;
        for (std::size_t k = first; k < last; ++k) {
            if (line[k] < '0' || line[k] > '9') {
                digitsOnly = false;
                break;
            }
            value = value < 100 ? value * 10 + (line[k] - '0') : 100;
        }
        if (digitsOnly && value == (fromDigit == '0' ? 20 : 21))
            out[from + last - 1] = toDigit;
    }
}

bool CoordinateRewriter::rewriteLine(std::string_view line, std::string &out)
{
    const std::size_t outStart = out.size();
    const int length = int(line.size());

    // One scan: the first occurrence of each treated letter, and whether the line
    // counts as a comment line. Rewriting never adds or removes a letter of the
    // line, so these first occurrences are those a word-by-word reading finds.
    int first[7] = {-1, -1, -1, -1, -1, -1, -1};
    bool comment = false;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[std::size_t(i)]);
        const int s = m_slotOfChar[c];
        if (s >= 0) {
            if (first[s] < 0)
                first[s] = i;
        } else if (c == '(' || c == '[') {
            comment = true;
            break;
        }
    }
    if (comment) {
        out.append(line);
        if (isUnitMode(m_mode))
            switchUnitWord(out, outStart);
        return false;
    }

    // First pass: read the words in their order until one is empty or fails.
    Found found[7];
    int count = 0;
    bool complete = true;
    const char *failedText = nullptr;
    std::size_t failedLength = 0;
    for (int s = 0; s < m_slotCount; ++s) {
        if (first[s] < 0)
            continue;
        Word w;
        w.letter = first[s] + 1;
        w.end = wordEnd(line, w.letter, kCoordinateRewriterLookup.joinPoint);
        if (w.empty()) { // the rest of the line is left
            complete = false;
            break;
        }
        const std::string_view text = w.numberText(line);
        double v;
        if (!tryConvertNumber(text, v)) {
            complete = false;
            failedText = text.data();
            failedLength = text.size();
            break;
        }
        found[count++] = Found{m_slots[s].axis, w.letter, w.end, v};
    }

    Edit edits[9];
    int editCount = 0;
    if (m_mode == RewriteMode::Rotate) {
        int xi = -1, yi = -1, ii = -1, ji = -1;
        for (int k = 0; k < count; ++k) {
            switch (found[k].axis) {
            case kX: xi = k; m_lastX = found[k].value; break;
            case kY: yi = k; m_lastY = found[k].value; break;
            case kI: ii = k; break;
            case kJ: ji = k; break;
            }
        }
        // The first pass writes the words back with their own value; only a
        // complete line gets its second, rotating pass.
        for (int k = 0; k < count; ++k)
            edits[editCount++] = Edit{found[k].letter, found[k].end, 0, found[k].value};
        if (complete && count > 0) {
            editCount = 0;
            auto rotatePair = [&](int a, int b, char letterA, char letterB, double va, double vb) {
                if (a < 0 && b < 0)
                    return;
                const double ra = va * m_cos - vb * m_sin;
                const double rb = vb * m_cos + va * m_sin;
                if (a >= 0)
                    edits[editCount++] = Edit{found[a].letter, found[a].end, 0, ra};
                else // the missing first word goes right before the second
                    edits[editCount++] = Edit{found[b].letter - 1, found[b].letter - 1, letterA, ra};
                if (b >= 0)
                    edits[editCount++] = Edit{found[b].letter, found[b].end, 0, rb};
                else // the missing second word goes right after the first
                    edits[editCount++] = Edit{found[a].end, found[a].end, letterB, rb};
            };
            rotatePair(xi, yi, 'X', 'Y', m_lastX, m_lastY);
            rotatePair(ii, ji, 'I', 'J', ii >= 0 ? found[ii].value : 0.0, ji >= 0 ? found[ji].value : 0.0);
        }
    } else {
        for (int k = 0; k < count; ++k)
            edits[editCount++] = Edit{found[k].letter, found[k].end, 0, newValue(found[k].axis, found[k].value)};
    }

    // Write the line with the edits in the order they stand in it.
    for (int a = 1; a < editCount; ++a) {
        const Edit e = edits[a];
        int b = a - 1;
        while (b >= 0 && edits[b].from > e.from) {
            edits[b + 1] = edits[b];
            --b;
        }
        edits[b + 1] = e;
    }
    int cursor = 0;
    for (int k = 0; k < editCount; ++k) {
        const Edit &e = edits[k];
        out.append(line.data() + cursor, std::size_t(e.from - cursor));
        if (e.letter)
            out += e.letter;
        appendRewrite(out, e.value, m_params.decPlaces);
        cursor = e.to;
    }
    out.append(line.data() + cursor, std::size_t(length - cursor));
    if (isUnitMode(m_mode))
        switchUnitWord(out, outStart);
    if (failedText)
        throw ConversionError(std::string_view(failedText, failedLength));
    return editCount > 0;
}

std::size_t ChangeitAll(std::vector<std::string> &lines, bool doX, bool doY, RewriteMode mode, bool doZ,
                        const RewriteParams &params)
{
    CoordinateRewriter rewriter(doX, doY, mode, doZ, params);
    std::size_t changed = 0;
    std::string out;
    const std::size_t count = lines.size(); // no line is added or removed
    for (std::size_t i = 0; i < count; ++i) {
        out.clear();
        try {
            rewriter.rewriteLine(lines[i], out);
        } catch (const ConversionError &) {
            lines[i] = out; // the words before the failing one stay rewritten
            throw;
        }
        if (out != lines[i]) {
            lines[i].swap(out);
            ++changed;
        }
    }
    return changed;
}

namespace {

// Finds the end of the line that starts at p: the first CR or LF.
const char *lineEnd(const char *p, const char *end)
{
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', std::size_t(end - p)));
    const char *limit = lf ? lf : end;
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', std::size_t(limit - p)));
    return cr ? cr : limit;
}

// Rewrites the lines of one piece of text into out (appending). On a conversion
// error the rest of the piece is appended unchanged and the error is returned.
std::size_t rewritePiece(CoordinateRewriter &rewriter, std::string_view text, std::string &out,
                         std::exception_ptr &error)
{
    std::size_t changed = 0;
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const char *eol = lineEnd(p, end);
        const std::size_t before = out.size();
        const std::string_view line(p, std::size_t(eol - p));
        try {
            rewriter.rewriteLine(line, out);
        } catch (const ConversionError &) {
            error = std::current_exception();
            out.append(eol, std::size_t(end - eol)); // the rest stays as it was
            return changed + 1;
        }
        if (out.size() - before != line.size() || std::memcmp(out.data() + before, line.data(), line.size()) != 0)
            ++changed;
        const char *next = eol;
        if (next < end && *next == '\r')
            ++next;
        if (next < end && *next == '\n' && (next == eol || next[-1] == '\r'))
            ++next;
        out.append(eol, std::size_t(next - eol));
        p = next;
    }
    return changed;
}

} // namespace

std::size_t ChangeitAllText(std::string_view text, std::string &out, bool doX, bool doY, RewriteMode mode,
                            bool doZ, const RewriteParams &params)
{
    out.clear();
    // Lines are independent of each other except in rotation, which carries the
    // current position from line to line; large texts of the other modes are cut
    // into pieces at line ends and rewritten side by side.
    constexpr std::size_t kMinPiece = 1 << 20;
    const std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t pieces =
        mode == RewriteMode::Rotate ? 1 : std::clamp<std::size_t>(text.size() / kMinPiece, 1, std::min<std::size_t>(threads, 16));
    if (pieces == 1) {
        out.reserve(text.size() + text.size() / 8);
        CoordinateRewriter rewriter(doX, doY, mode, doZ, params);
        std::exception_ptr error;
        const std::size_t changed = rewritePiece(rewriter, text, out, error);
        if (error)
            std::rethrow_exception(error);
        return changed;
    }

    std::vector<std::string_view> piece;
    std::size_t from = 0;
    for (std::size_t k = 1; k <= pieces; ++k) {
        std::size_t to = std::max(from, k == pieces ? text.size() : text.size() * k / pieces);
        while (to < text.size() && to > from && text[to - 1] != '\n' && text[to - 1] != '\r')
            ++to;
        if (to < text.size() && to > 0 && text[to - 1] == '\r' && text[to] == '\n')
            ++to; // keep CR LF together
        piece.push_back(text.substr(from, to - from));
        from = to;
    }
    std::vector<std::string> outs(piece.size());
    std::vector<std::exception_ptr> errors(piece.size());
    std::vector<std::size_t> changed(piece.size(), 0);
    {
        std::vector<std::jthread> workers;
        for (std::size_t k = 0; k < piece.size(); ++k) {
            workers.emplace_back([&, k] {
                CoordinateRewriter rewriter(doX, doY, mode, doZ, params);
                outs[k].reserve(piece[k].size() + piece[k].size() / 8);
                changed[k] = rewritePiece(rewriter, piece[k], outs[k], errors[k]);
            });
        }
    }
    // The first error stops the run: the pieces after it stay as they were.
    // Each piece is let go as soon as it is in place, so the new text is held
    // about once, not twice.
    std::size_t size = 0;
    for (const std::string &o : outs)
        size += o.size();
    out.reserve(size);
    std::size_t total = 0;
    for (std::size_t k = 0; k < piece.size(); ++k) {
        out += outs[k];
        std::string().swap(outs[k]);
        total += changed[k];
        if (errors[k]) {
            for (std::size_t rest = k + 1; rest < piece.size(); ++rest)
                out += piece[rest];
            std::rethrow_exception(errors[k]);
        }
    }
    return total;
}

} // namespace pelvane::gcodeops

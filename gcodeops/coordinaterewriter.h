#pragma once
// The coordinate rewriter behind the Program menu's unit conversion, scaling,
// translation and rotation: walks the program line by line and rewrites the
// coordinate words in place, writing every new number with FormatRewrite.
// Plain C++ over lines of Latin-1 bytes; no window code.
#include <string>
#include <string_view>
#include <vector>

#include "gcodeops/numberformat.h"

namespace pelvane::gcodeops {

enum class RewriteMode { Rotate, Translate, Scale, ToInch, ToMetric };

// Inches to millimetres, exactly; the inch direction divides by it.
inline constexpr double kMillimetresPerInch = 25.4;

struct RewriteParams
{
    double xFactor = 0; // scale factors (Scale) or offsets (Translate)
    double yFactor = 0;
    double zFactor = 0;
    double rotAngle = 0; // degrees, counter-clockwise about X0 Y0 (Rotate)
    int decPlaces = 4;   // decimals of the rewritten numbers
};

// One run of the rewriter. Words are found in the upper-cased line; lines that
// hold "(" or "[" keep their words; a "." right after a number belongs to it; a
// word with an empty number leaves the rest of its line as it is.
//
// What each mode rewrites:
// - Translate: X, Y, Z plus their offsets.
// - Scale: X, Y, Z times their factors, and the arc centre words I and J with
//   the X and Y factors, so that arcs keep fitting their end points.
// - ToMetric, ToInch: X, Y, Z, R, I, J, F by the exact factor 25.4, and the
//   unit word switched with them (G20 to G21, G21 to G20; also on comment lines,
//   outside the comment text).
// - Rotate: X and Y as a point, I and J as a vector, by the same angle. A line
//   with only one of X and Y gets both words, the other taken from the current
//   position; a line with only one of I and J gets both, the other taken as 0.
//   The current position starts at X0 Y0 for each run.
class CoordinateRewriter
{
public:
    CoordinateRewriter(bool doX, bool doY, RewriteMode mode, bool doZ, const RewriteParams &params);

    // Appends the rewritten line to out; true when a word was rewritten. When a
    // number does not convert, out holds the line as far as it was rewritten (the
    // words before the failing one) and ConversionError is thrown.
    bool rewriteLine(std::string_view line, std::string &out);

    // The current position of the rotation: the last X and Y read, before rotation.
    double lastX() const { return m_lastX; }
    double lastY() const { return m_lastY; }

private:
    struct Slot
    {
        char letter;
        int axis; // 0 X, 1 Y, 2 Z, 3 R, 4 I, 5 J, 6 F
    };
    double newValue(int axis, double v) const;
    void switchUnitWord(std::string &out, std::size_t from) const;

    RewriteMode m_mode;
    RewriteParams m_params;
    Slot m_slots[7];
    int m_slotCount = 0;
    signed char m_slotOfChar[256];
    double m_cos = 1, m_sin = 0;
    double m_lastX = 0, m_lastY = 0;
};

// TFrmVantry.ChangeitAll over a list of lines: every line from the first to the
// last. A conversion error stops the run at that line: the lines before it stay
// rewritten, the failing line keeps the words rewritten before the error, the
// lines after it are unchanged, and the ConversionError is thrown on.
// Returns the number of lines whose text changed.
std::size_t ChangeitAll(std::vector<std::string> &lines, bool doX, bool doY, RewriteMode mode, bool doZ,
                        const RewriteParams &params);

// The same over a whole text whose lines end in CR LF, LF or CR (kept as they
// are). out receives the whole new text, also when a ConversionError is thrown
// (then with the lines after the failing one unchanged). Returns the number of
// lines whose text changed.
std::size_t ChangeitAllText(std::string_view text, std::string &out, bool doX, bool doY, RewriteMode mode,
                            bool doZ, const RewriteParams &params);

} // namespace pelvane::gcodeops

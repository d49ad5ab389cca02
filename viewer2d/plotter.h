#pragma once
// The mill and lathe plotters: read a G-code program line by line and draw its
// tool path into a drawing document (rapid moves as points, feed moves as lines,
// arcs as three-point arcs or full circles). They look for fixed texts in each
// line; there is no full G-code parser, no Z in the mill plot, no planes, no units.
#include "platform/cad/caddocument.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace pelvane::viewer2d {

enum class PlotMode { Mill, Lathe };

// State that lives longer than one plot.
struct PlotState {
    int toolChangeCount = 0; // tool-change lines since the last File > Open
    double arcMidX = 0;      // the arc middle point last computed
    double arcMidY = 0;
};

// A word whose text is not a number; the plot stops at its line.
class PlotError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The colour of new entities for a tool-change count (RGB, red in the low byte).
uint32_t toolColour(int toolChangeCount);

// Makes every entity added to doc take the colour of the tool in use.
void colourByTool(cad::Document &doc, const PlotState &state);

// 1-based index of the last character of the number that starts at the 1-based
// position from; from - 1 when no number starts there.
int findNumEnd(std::string_view line, int from);

// The middle point of the arc from (ph, pv) to (h, v) with radius r in the given
// direction (2 clockwise, 3 counter-clockwise; anything else counts as 2). A
// positive radius asks for the arc of at most half a turn, a negative one for the
// longer arc. Sets state.arcMidX/Y; a computation that fails leaves them.
void calcArcMidPt(int direction, double ph, double pv, double h, double v, double r, PlotState &state);

// Clears doc and plots the program text. Throws PlotError at a bad number; the
// entities added before it stay.
void plotText(std::string_view text, PlotMode mode, cad::Document &doc, PlotState &state);

// The same for a file; throws pelvane::FileError when it cannot be read.
void plotFile(const QString &path, PlotMode mode, cad::Document &doc, PlotState &state);

} // namespace pelvane::viewer2d

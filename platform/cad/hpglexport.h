#pragma once
// HPGL plot files of a drawing document.
#include "platform/cad/caddocument.h"

#include <QString>
#include <string>

namespace pelvane::cad {

// The plot as HPGL text: IN, then for each live entity its pen (SP), pen-up
// moves (PU) and drawn moves (PD), arcs as AA, circles as CI, texts as LB.
// Coordinates are plotter units of 0.025 mm, taking one drawing unit as 1 mm.
// Pens follow the entity colour: 1 white or black (drawn black on paper),
// 2 red, 3 green, 4 blue, 5 aqua, 6 magenta, 7 yellow, by the nearest colour.
std::string hpglText(const Document &doc);

// Writes hpglText to path; throws pelvane::FileError.
void saveHpgl(const QString &path, const Document &doc);

// The pen of a colour (RGB, red in the low byte).
int hpglPen(uint32_t colour);

} // namespace pelvane::cad

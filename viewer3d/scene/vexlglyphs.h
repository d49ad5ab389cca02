#pragma once
// Display lists of single characters built from Qt fonts: a bitmap glyph drawn
// at the raster position, or an outline glyph (em square = 1 unit, baseline on
// local X) tessellated with GLU, optionally extruded along -Z. Each list moves
// on by the glyph's advance, as the platform's font lists did.
#include <GL/gl.h>
#include <QChar>
#include <QFont>
#include <QPolygonF>
#include <vector>

namespace vexl {

void BuildBitmapGlyph(const QFont &font, QChar ch, GLuint list);
void BuildOutlineGlyph(const QFont &font, QChar ch, GLuint list, double deviation, double extrusion, bool filled);

// The glyph's outline as closed polygons in em units (y up), curves flattened
// to within the deviation (a small default when it is 0); and its advance.
std::vector<QPolygonF> GlyphOutline(const QFont &font, QChar ch, double deviation, double *advance);

} // namespace vexl

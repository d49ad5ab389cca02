#pragma once
// DXF files of a drawing document, read and written through dxflib.
#include "platform/cad/caddocument.h"

#include <QString>
#include <string>

namespace pelvane::cad {

// Writes the live entities of doc as an ASCII DXF (AutoCAD 2000 form): layers
// with their colours, each entity on its layer with its own colour (nearest
// colour index and true colour). Throws pelvane::FileError.
void saveDxf(const QString &path, const Document &doc);

// Reads a DXF drawing into doc, replacing what it held; the message handler is
// called for each entity added. Block references are drawn as their block's
// entities (nested up to a limit); an extrusion direction is applied (a -Z
// extrusion mirrors X). Images and external references are skipped: loading a
// drawing never opens another file. On failure doc is left as it was, error
// holds the message and the result is false.
bool loadDxf(const QString &path, Document &doc, QString &error);

// The RGB (red in the low byte) of a DXF colour index and the nearest index of a colour.
uint32_t aciToRgb(int aci);
int rgbToAci(uint32_t rgb);

} // namespace pelvane::cad

#pragma once
#include "viewer3d/pathrecord.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace pelvane::viewer3d {

// A failure of an export; what() is the fixed English message the user sees.
class DxfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Writes the path records of a G-code read as an ASCII DXF drawing: a header
// with the drawing's extents, an optional viewport table, a layer table with one
// layer per path object, and one entity per object (POINT for a drill mark, LINE
// for a rapid or feed move, ARC or CIRCLE for an arc in the XY plane, a 3D
// POLYLINE along the path of a helix or of an arc in another plane).
class TDXFConverter
{
public:
    const std::vector<PathRecord> *Root = nullptr;
    std::string FileName;
    bool WriteVPORTInfo = false;

    // Creates or overwrites FileName. Throws DxfError; a file that fails while
    // being written is closed and left as far as it got.
    void SaveToFile();

    // Index of the drawing colour table nearest to a $00BBGGRR colour; on equal
    // distances the lower index.
    static int NearestColorIndex(std::uint32_t color);

    // The layer names of the records, in order: "Line %d", and for a later
    // object of the same line "Line %d_2", "Line %d_3" ..., so no name repeats.
    static std::vector<std::string> layerNames(const std::vector<PathRecord> &records);
};

} // namespace pelvane::viewer3d

/*
 * Turns the path records of a loaded program into an ASCII DXF file in one pass over a filtered
 * list. SaveToFile drops records with non-finite numbers, names one layer for each record left,
 * measures the extents and only then opens the file and writes header, tables and entities. The
 * filtered records and the layer names run in parallel, and the shared index ties an entity to its
 * layer. Text gathers in a buffer that goes to disk in large pieces, so the final close() is
 * needed to get the last piece out.
 */
#include "viewer3d/dxfconverter.h"

#include "viewer3d/numberformat.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace pelvane::viewer3d {

namespace {

// The row number is what goes into the file as the colour number, so the order of the rows
// matters. Rows 8 and 9 are equal; the search keeps the first match and so never returns 9.
constexpr unsigned char ColorTable[30][3] = {
    {0, 0, 0},       {255, 0, 0},     {255, 255, 0},   {0, 255, 0},    {0, 255, 255},
    {0, 0, 255},     {128, 0, 128},   {255, 255, 255}, {128, 128, 128}, {128, 128, 128},
    {0, 128, 0},     {255, 128, 128}, {192, 0, 0},     {208, 96, 96},  {144, 0, 0},
    {144, 64, 64},   {128, 0, 0},     {128, 64, 64},   {64, 0, 0},     {64, 32, 32},
    {255, 64, 0},    {255, 160, 128}, {192, 48, 0},    {192, 128, 96}, {144, 32, 0},
    {144, 96, 64},   {128, 32, 0},    {112, 64, 48},   {64, 16, 0},    {80, 48, 32},
};

bool finite(const Point3 &p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// An arc in the XY plane, as the ARC entity has it.
bool flatXYArc(const PathRecord &r) { return r.plane == ArcPlane::XY && !isHelix(r); }

// Points of the 3D polyline that stands for a helix or an arc outside the XY plane.
std::vector<Point3> pathPoints(const PathRecord &r)
{
    // A sweep of 95 degrees gives 10 segments and 11 points; one of 20 degrees would give 2 and is
    // raised to 4, so that a short arc still looks curved.
    const int segments = std::max(4, int(std::ceil(std::fabs(r.sweep) / 10.0))); // 10 degrees a step
    std::vector<Point3> points;
    points.reserve(size_t(segments) + 1);
    points.push_back(r.start);
    for (int k = 1; k < segments; ++k)
        points.push_back(arcPointAt(r, double(k) / segments));
    // Both ends come straight from the record instead of from arcPointAt, so the polyline meets
    // the neighbouring moves without rounding gaps.
    points.push_back(r.end);
    return points;
}

bool recordIsFinite(const PathRecord &r)
{
    if (!finite(r.start) || !finite(r.end))
        return false;
    // The arc fields are not looked at for other kinds, so whatever they hold there cannot drop a
    // record.
    if (r.kind != PathKind::Arc)
        return true;
    return finite(r.centre) && std::isfinite(r.radius) && std::isfinite(r.startAngle) && std::isfinite(r.sweep);
}

// Starts inside out, with min at plus and max at minus infinity, so the first point added sets
// both corners. As add() widens the three axes together, empty() need only test x.
struct Extents {
    Point3 min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity()};
    Point3 max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
               -std::numeric_limits<double>::infinity()};
    void add(const Point3 &p)
    {
        for (int i = 0; i < 3; ++i) {
            min[i] = std::min(min[i], p[i]);
            max[i] = std::max(max[i], p[i]);
        }
    }
    bool empty() const { return !(min[0] <= max[0]); }
};

// The box of an XY arc: its end points and the quadrant points it passes.
void addFlatArc(Extents &box, const PathRecord &r)
{
    box.add(r.start);
    box.add(r.end);
    const double from = arcObjectStartAngle(r);
    double sweep = arcObjectEndAngle(r) - from;
    // Angles run counter-clockwise, so an end at or below the start lies past 0 degrees. From 350
    // to 100 the difference of -250 becomes 110; equal angles become a full turn of 360.
    if (sweep <= 0)
        sweep += 360;
    for (int q = 0; q < 360; q += 90) {
        // d is the way from the arc's start to the quadrant point, brought into 0 to 360. With a
        // start of 350 and a sweep of 110, the points at 0 (d = 10) and 90 (d = 100) are added,
        // while 180 (d = 190) and 270 (d = 280) are not.
        double d = std::fmod(q - from, 360.0);
        if (d < 0)
            d += 360;
        if (d <= sweep) {
            const double a = q * std::numbers::pi / 180;
            box.add({r.centre[0] + r.radius * std::cos(a), r.centre[1] + r.radius * std::sin(a), r.centre[2]});
        }
    }
}

// Unique names from the line numbers of the objects, in order.
template <typename Records, typename Line>
std::vector<std::string> uniqueLayerNames(const Records &records, Line lineOf)
{
    std::unordered_map<int, int> seen;
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const auto &r : records) {
        const int line = lineOf(r);
        const int count = ++seen[line];
        std::string name = "Line " + std::to_string(line);
        if (count > 1)
            name += "_" + std::to_string(count);
        names.push_back(std::move(name));
    }
    return names;
}

// The output file, written through a buffer of our own in large pieces.
class DxfFile
{
public:
    DxfFile(const std::string &name) : name_(name)
    {
        // Binary mode keeps the C library from translating the line ends, which are written out as
        // CR LF by hand.
        file_ = std::fopen(name.c_str(), "wb");
        if (!file_)
            throw DxfError("Cannot create file \"" + name + "\". " + std::strerror(errno));
        buffer_.reserve(BufferSize + 256);
    }
    // Finds an open file only when an exception ends the export before close() has run. What is
    // still in the buffer is then dropped, as a destructor must not throw a write error.
    ~DxfFile()
    {
        if (file_)
            std::fclose(file_);
    }
    // A DXF group is a pair of lines, the code and then its value. The buffer is checked after the
    // pair is complete; the extra room reserved beyond BufferSize lets the group that crosses the
    // limit fit without growing the string.
    void group(int code, std::string_view value)
    {
        code_(code);
        buffer_.append(value);
        buffer_.append("\r\n");
        flushIfFull();
    }
    void group(int code, int value)
    {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, value);
        group(code, std::string_view(buf, size_t(res.ptr - buf)));
    }
    void real(int code, double value)
    {
        char buf[GeneralTextSize];
        group(code, std::string_view(buf, writeGeneral(buf, value)));
    }
    void point(int base, const Point3 &p)
    {
        real(base, p[0]);
        real(base + 10, p[1]);
        real(base + 20, p[2]);
    }
    void close()
    {
        flush();
        std::FILE *f = file_;
        // Cleared before fclose, because fail() throws and the destructor would otherwise close
        // the same file twice. The result of fclose counts, since a write error may first show up
        // there.
        file_ = nullptr;
        if (std::fclose(f) != 0)
            fail();
    }

private:
    static constexpr size_t BufferSize = 1 << 20;
    void code_(int code)
    {
        char buf[16];
        const auto res = std::to_chars(buf, buf + sizeof buf, code);
        buffer_.append(buf, res.ptr);
        buffer_.append("\r\n");
    }
    void flushIfFull()
    {
        if (buffer_.size() >= BufferSize)
            flush();
    }
    void flush()
    {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            fail();
        buffer_.clear();
    }
    [[noreturn]] void fail() { throw DxfError("Cannot write file \"" + name_ + "\". " + std::strerror(errno)); }

    std::string name_;
    std::FILE *file_ = nullptr;
    std::string buffer_;
};

} // namespace

// Compares squared distances in RGB; the largest, 3 * 255 * 255 = 195075, fits an int. Red is in
// the low byte, so $0000FF is pure red and matches row 1 with distance 0.
int TDXFConverter::NearestColorIndex(std::uint32_t color)
{
    const int red = int(color & 0xFF), green = int((color >> 8) & 0xFF), blue = int((color >> 16) & 0xFF);
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < 30; ++i) {
        const int dr = red - ColorTable[i][0], dg = green - ColorTable[i][1], db = blue - ColorTable[i][2];
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::vector<std::string> TDXFConverter::layerNames(const std::vector<PathRecord> &records)
{
    return uniqueLayerNames(records, [](const PathRecord &r) { return r.line; });
}

void TDXFConverter::SaveToFile()
{
    // Both checks come before the file is opened, so a call that fails here leaves an existing
    // file untouched.
    if (!Root)
        throw DxfError("TDXFConverter.SaveToFile: Can't save Root=nil");
    if (FileName.empty())
        throw DxfError("TDXFConverter.SaveToFile: No file name defined");

    // A record that is not all numbers has no place in a drawing.
    std::vector<const PathRecord *> records;
    records.reserve(Root->size());
    for (const PathRecord &r : *Root)
        if (recordIsFinite(r))
            records.push_back(&r);
    // Named from the filtered list, so that layers[i] belongs to records[i] in the layer table and
    // in the entities below.
    const std::vector<std::string> layers =
        uniqueLayerNames(records, [](const PathRecord *r) { return r->line; });

    Extents box;
    for (const PathRecord *record : records) {
        const PathRecord &r = *record;
        if (r.kind != PathKind::Arc) {
            box.add(r.start);
            box.add(r.end);
        } else if (flatXYArc(r)) {
            addFlatArc(box, r);
        } else {
            // The same points are written as vertices later, so the box encloses exactly the
            // polyline that is drawn.
            for (const Point3 &p : pathPoints(r))
                box.add(p);
        }
    }
    // With no usable record the corners are still infinite, which must not reach the header; the
    // drawing then gets a zero box and no entities.
    if (box.empty())
        box.min = box.max = Point3{0, 0, 0};

    DxfFile out(FileName);
    out.group(0, "SECTION");
    out.group(2, "HEADER");
    out.group(9, "$EXTMIN");
    out.point(10, box.min);
    out.group(9, "$EXTMAX");
    out.point(10, box.max);
    out.group(0, "ENDSEC");

    out.group(0, "SECTION");
    out.group(2, "TABLES");
    if (WriteVPORTInfo) {
        out.group(0, "TABLE");
        out.group(2, "VPORT");
        out.group(0, "VPORT");
        out.group(2, "*ACTIVE");
        out.group(41, "  1.000000");
        out.group(70, "0");
        out.real(10, box.min[0]);
        out.real(20, box.min[1]);
        out.real(11, box.max[0]);
        out.real(21, box.max[1]);
        out.group(0, "ENDTAB");
    }
    out.group(0, "TABLE");
    out.group(2, "LAYER");
    for (size_t i = 0; i < records.size(); ++i) {
        out.group(0, "LAYER");
        out.group(2, layers[i]);
        out.group(70, "0");
        out.group(61, "0");
        out.group(62, NearestColorIndex(records[i]->color));
    }
    out.group(0, "ENDTAB");
    out.group(0, "ENDSEC");

    out.group(0, "SECTION");
    out.group(2, "ENTITIES");
    for (size_t i = 0; i < records.size(); ++i) {
        const PathRecord &r = *records[i];
        auto common = [&](const char *entity) {
            out.group(0, entity);
            out.group(8, layers[i]);
            out.group(62, "256"); // each object is its own layer, so it takes the layer's colour
            out.group(2, recordIdent(r));
        };
        switch (r.kind) {
        case PathKind::DrillMark:
            common("POINT");
            out.point(10, r.start);
            break;
        case PathKind::Rapid:
        case PathKind::Feed:
            common("LINE");
            out.point(10, r.start);
            out.point(11, r.end);
            break;
        case PathKind::Arc:
            // An ARC carries just a start and an end angle, from which a full turn could not be
            // told, so sweeps of 360 degrees or more in either direction become a CIRCLE.
            if (flatXYArc(r) && std::fabs(r.sweep) >= 360) {
                common("CIRCLE");
                out.point(10, r.centre);
                out.real(40, r.radius);
            } else if (flatXYArc(r)) {
                common("ARC");
                out.point(10, r.centre);
                out.real(40, r.radius);
                out.real(50, arcObjectStartAngle(r));
                out.real(51, arcObjectEndAngle(r));
            } else {
                common("POLYLINE");
                out.group(70, "8"); // a 3D polyline
                for (const Point3 &p : pathPoints(r)) {
                    out.group(0, "VERTEX");
                    out.point(10, p);
                    out.group(70, "32");
                }
                out.group(0, "SEQEND");
            }
            break;
        }
    }
    out.group(0, "ENDSEC");
    out.group(0, "EOF");
    // Must be called here and not left to the destructor: this writes the rest of the buffer and
    // reports a failure as DxfError.
    out.close();
}

} // namespace pelvane::viewer3d

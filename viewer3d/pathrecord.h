#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelvane::viewer3d {

using Point3 = std::array<double, 3>;

// What one move of a G-code program draws.
enum class PathKind : std::uint8_t {
    Rapid,     // grey dotted line
    Feed,      // solid line in the tool colour
    Arc,       // arc or helix in the tool colour
    DrillMark, // point of width 5 above a hole, in the tool colour
};

// Plane of an arc: its first axis a, second axis b and normal n (X 0, Y 1, Z 2).
enum class ArcPlane : std::uint8_t { XY, XZ, YZ };

struct PlaneAxes {
    int a, b, n;
};
PlaneAxes planeAxes(ArcPlane plane);

// Colours are $00BBGGRR values (red in the low byte).
constexpr std::uint32_t RapidColor = 0x808080;
constexpr int DrillMarkWidth = 5; // point size of a drill mark

// One path object. Coordinates are in millimetres or in the program's units
// (inch programs are scaled to millimetres).
struct PathRecord {
    PathKind kind = PathKind::Feed;
    ArcPlane plane = ArcPlane::XY; // arcs only
    int line = 0;                  // file line (from 1) of the block that made it
    std::uint32_t color = 0xFFFFFF;
    Point3 start{};                // a drill mark has start == end
    Point3 end{};
    // Arcs: centre on the plane's axes, at the start level on the normal axis.
    // The path leaves start at startAngle (degrees, measured in the plane from
    // axis a towards axis b) and turns by sweep degrees (positive: from a towards
    // b; +-360 a full circle) at distance radius, while the normal coordinate runs
    // evenly from start[n] to end[n] (a helix when they differ).
    Point3 centre{};
    double radius = 0;
    double startAngle = 0;
    double sweep = 0;
};

// The scene name and layer of a record: "Line %d" with its line number.
std::string recordIdent(const PathRecord &record);

bool isHelix(const PathRecord &record);

// Point of an arc record at fraction t (0 start, 1 end) of its sweep.
Point3 arcPointAt(const PathRecord &record, double t);

// The angles of a flat arc object that runs counter-clockwise (from axis a
// towards axis b) from its start to its end angle; equal angles mean a full circle.
double arcObjectStartAngle(const PathRecord &record);
double arcObjectEndAngle(const PathRecord &record);

// Receiver of the path records of one read (the scene root's adapter, the DXF
// writer's list, a test's list). The reader brackets a read by beginUpdate and
// endUpdate, also when the read fails.
class PathSink
{
public:
    virtual ~PathSink() = default;
    virtual void beginUpdate() {}
    virtual void endUpdate() {}
    virtual void clear() = 0;                // drop the records of earlier reads
    virtual void expect(size_t /*records*/) {} // about how many records follow
    virtual void add(const PathRecord &record) = 0;
};

// The plain list of records, in the order the program made them.
class PathList : public PathSink
{
public:
    void clear() override { records.clear(); }
    void expect(size_t count) override { records.reserve(records.size() + count); }
    void add(const PathRecord &record) override { records.push_back(record); }
    void beginUpdate() override { ++updates; }
    void endUpdate() override { --updates; ++notifications; }

    std::vector<PathRecord> records;
    int updates = 0;       // open beginUpdate brackets
    int notifications = 0; // closed brackets
};

} // namespace pelvane::viewer3d

/*
 * Saves a drawing Document as DXF text and loads such text back, with dxflib handling the format
 * both ways. saveDxf writes header, tables and blocks, then formats entities in chunks on worker
 * threads through BufferWriter, with handle numbers worked out beforehand so that the chunks can
 * simply be joined. loadDxf works in two stages: Reader collects dxflib's callbacks as RawEntity
 * records, for the model and for the blocks, and Builder then expands block references, resolves
 * layers and colours and fills a scratch Document. Coordinates pass through Affine maps while
 * loading, and colours convert between 24-bit values and the index palette.
 */
#include "platform/cad/dxfio.h"

#include "platform/app/textfile.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-copy"
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <dl_writer_ascii.h>
#pragma GCC diagnostic pop

#include <QFile>
#include <QSaveFile>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace pelvane::cad {

// ---- colour indexes ----

namespace {

// The standard 256-colour index palette: 1-9 fixed, 10-249 by hue in steps of
// 15 degrees with five shades each in full and half saturation, 250-255 greys.
const std::array<uint32_t, 256> &palette()
{
    // Built on first use and kept; the initialisation of a function-local static is thread-safe,
    // which matters because the saving threads reach this through rgbToAci.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        // Packs red into the lowest byte, the opposite of DXF's 0xRRGGBB true colours, so
        // swapRedBlue stands wherever the two meet.
        auto rgb = [](int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; };
        const int fixed[10][3] = {{0, 0, 0},   {255, 0, 0},   {255, 255, 0},   {0, 255, 0},   {0, 255, 255},
                                  {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192}};
        for (int i = 0; i < 10; ++i) t[size_t(i)] = rgb(fixed[i][0], fixed[i][1], fixed[i][2]);
        const double shade[5] = {1.0, 0.8, 0.6, 0.5, 0.3};
        for (int i = 10; i < 250; ++i) {
            // The integer division is deliberate: ten neighbouring indexes share one hue. Index 31
            // gives hue 30 and row 1, so v is 1.0 and s is 0.5; c is then 0.5, x 0.25 and m 0.5,
            // which makes the colour (255, 191, 128).
            const double hue = ((i - 10) / 10) * 15.0;
            const int row = (i - 10) % 10;
            const double v = shade[row / 2];
            const double s = row % 2 == 0 ? 1.0 : 0.5;
            // HSV to RGB
            const double c = v * s, h = hue / 60.0;
            const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
            double r = 0, g = 0, b = 0;
            if (h < 1) { r = c; g = x; }
            else if (h < 2) { r = x; g = c; }
            else if (h < 3) { g = c; b = x; }
            else if (h < 4) { g = x; b = c; }
            else if (h < 5) { r = x; b = c; }
            else { r = c; b = x; }
            const double m = v - c;
            t[size_t(i)] = rgb(int(std::lround((r + m) * 255)), int(std::lround((g + m) * 255)), int(std::lround((b + m) * 255)));
        }
        const int greys[6] = {51, 91, 132, 173, 214, 255};
        for (int i = 0; i < 6; ++i) t[size_t(250 + i)] = rgb(greys[i], greys[i], greys[i]);
        return t;
    }();
    return table;
}

} // namespace

uint32_t aciToRgb(int aci)
{
    // A negative index has the colour of its absolute value, so -3 is green like 3; DXF marks a
    // layer that is switched off by negating its colour. Index 0 and anything beyond 255 have no
    // palette colour of their own and give White.
    aci = std::abs(aci);
    if (aci < 1 || aci > 255) return White;
    return palette()[size_t(aci)];
}

// Finds the nearest palette entry by squared distance in red, green and blue. Index 0 is left out
// of the search, so the result lies between 1 and 255.
int rgbToAci(uint32_t rgb)
{
    int best = 7;
    long bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const uint32_t p = palette()[size_t(i)];
        const long dr = long(p & 0xFF) - long(rgb & 0xFF);
        const long dg = long((p >> 8) & 0xFF) - long((rgb >> 8) & 0xFF);
        const long db = long((p >> 16) & 0xFF) - long((rgb >> 16) & 0xFF);
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equals: pure red is both 1 and 10 and
        // gives 1, full white is both 7 and 255 and gives 7.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    return best;
}

// ---- writing ----

namespace {

inline void appendInt(std::string &out, int value)
{
    char buf[16];
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// Handles are written in upper-case hexadecimal.
void appendHex(std::string &out, unsigned long value)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    for (char *p = buf; p < r.ptr; ++p) *p = char(std::toupper(*p));
    out.append(buf, r.ptr);
}

// dxflib's writer, sending its output to a memory buffer with locale-free,
// shortest round-trip numbers (its own writer formats through printf and a
// stream, which is slow for large plots). The base class wants a file name; it
// gets /dev/null and never writes to it.
class BufferWriter : public DL_WriterA
{
public:
    // Only a reference to the string is kept, so the string must outlive the writer. That is also
    // what lets the const overrides below append to it.
    explicit BufferWriter(std::string &out) : DL_WriterA("/dev/null", DL_Codes::AC1015), m_out(out) {}
    unsigned long nextHandle() const { return m_handle; }
    // Lets a chunk, or the end of the file, continue the numbering as if one writer had produced
    // everything before it.
    void setNextHandle(unsigned long h) { m_handle = h; }

    void dxfReal(int gc, double value) const override
    {
        code(gc);
        if (value == 0) value = 0; // no "-0"
        char buf[64];
        // A value that is exactly a float (plots keep 32-bit coordinates) is written
        // in the float's shortest form, which reads back to the same double.
        const float f = float(value);
        const auto r = double(f) == value ? std::to_chars(buf, buf + sizeof buf, f) : std::to_chars(buf, buf + sizeof buf, value);
        m_out.append(buf, r.ptr);
        // Whole numbers get a fraction so that they still read as reals: 5 becomes 5.0, while 2.5
        // and 1e+20 stay as they are.
        if (std::find(buf, r.ptr, '.') == r.ptr && std::find(buf, r.ptr, 'e') == r.ptr) m_out.append(".0");
        m_out.push_back('\n');
    }
    void dxfInt(int gc, int value) const override
    {
        code(gc);
        appendInt(m_out, value);
        m_out.push_back('\n');
    }
    void dxfHex(int gc, int value) const override
    {
        code(gc);
        // The cast to unsigned keeps a negative int at 32 bits: -1 is written as FFFFFFFF and not
        // with sixteen digits.
        appendHex(m_out, unsigned(value));
        m_out.push_back('\n');
    }
    void dxfString(int gc, const char *value) const override
    {
        code(gc);
        m_out.append(value);
        m_out.push_back('\n');
    }
    void dxfString(int gc, const std::string &value) const override
    {
        code(gc);
        m_out.append(value);
        m_out.push_back('\n');
    }

private:
    // Right-aligns the group code to three columns, as in "  5", " 10" and "100". patchHandleSeed
    // searches for text with exactly this padding, so the two must change together.
    void code(int gc) const
    {
        if (gc < 10)
            m_out.append("  ");
        else if (gc < 100)
            m_out.push_back(' ');
        appendInt(m_out, gc);
        m_out.push_back('\n');
    }
    std::string &m_out;
};

// Radians in one degree: angles are multiplied by it when read and divided by it when written.
constexpr double Degree = Pi / 180;

// Writes one entity through the given writer. It runs on several threads at once, so it only reads
// doc and names, and its colour cache is thread_local.
void writeEntity(DL_Dxf &dxf, BufferWriter &dw, const Document &doc, const Entity &e, const std::vector<std::string> &names)
{
        // An erased entity writes nothing and so takes no handle; saveDxf counts live entities by
        // the same test when it works out where the chunks start.
        if (e.erased) return;
        const int trueColour = int(swapRedBlue(e.colour)); // group 420
        // Plots hold few colours: the last one's index is kept.
        thread_local uint32_t lastColour = White;
        // The two cached values must agree from the start: 7 is what rgbToAci gives for full
        // white.
        thread_local int lastIndex = 7;
        if (e.colour != lastColour) {
            lastColour = e.colour;
            lastIndex = rgbToAci(e.colour);
        }
        // Both the nearest index and the exact colour are stored, so a reader without true colours
        // still shows something close. A layer number outside the table falls back to layer "0".
        const DL_Attributes attr(e.layer < names.size() ? names[e.layer] : std::string("0"), lastIndex, trueColour, -1,
                                 "BYLAYER");
        switch (e.type) {
        case EntPoint: dxf.writePoint(dw, DL_PointData(e.g[0], e.g[1], 0.0), attr); break;
        case EntLine: dxf.writeLine(dw, DL_LineData(e.g[0], e.g[1], 0.0, e.g[2], e.g[3], 0.0), attr); break;
        case EntCircle: dxf.writeCircle(dw, DL_CircleData(e.g[0], e.g[1], 0.0, e.g[2]), attr); break;
        case EntArc: {
            const ArcGeometry a = e.arc();
            // DXF arcs run counter-clockwise from the first angle to the second.
            double a1 = a.sweep >= 0 ? a.start : a.start + a.sweep;
            double a2 = a1 + std::fabs(a.sweep);
            a1 = normalAngle(a1) / Degree;
            a2 = normalAngle(a2) / Degree;
            dxf.writeArc(dw, DL_ArcData(a.cx, a.cy, 0.0, a.r, a1, a2), attr);
            break;
        }
        case EntPolyline: {
            // The vertex count is announced here, so exactly e.count calls of writeVertex must
            // follow before writePolylineEnd.
            dxf.writePolyline(dw, DL_PolylineData(int(e.count), 0, 0, e.closed ? 1 : 0), attr);
            for (uint32_t i = 0; i < e.count; ++i) {
                const PolyVertex &v = doc.vertices()[e.first + i];
                dxf.writeVertex(dw, DL_VertexData(v.x, v.y, 0.0, v.bulge));
            }
            dxf.writePolylineEnd(dw);
            break;
        }
        case EntText:
            // For a text, e.first is an index into doc.texts() and not into the vertices. The
            // point is given both as insertion and as alignment point, and with both
            // justifications 0 Reader::addText takes the insertion point again.
            dxf.writeText(dw,
                          DL_TextData(e.g[0], e.g[1], 0.0, e.g[0], e.g[1], 0.0, e.g[2], 1.0, 0, 0, 0, doc.texts()[e.first],
                                      "Standard", e.g[3]),
                          attr);
            break;
        default: break;
        }
    }

} // namespace

namespace {

// Header, tables and blocks: all of the file before its entities, with the
// entity section opened. Returns the layer names the entities refer to.
std::vector<std::string> writePreamble(DL_Dxf &dxf, BufferWriter &dw, const Document &doc)
{
    const Box ext = doc.extents();
    dxf.writeHeader(dw);
    // An empty drawing has no meaningful extents, so both variables are left out. They belong to
    // the header section, which writeHeader leaves open and sectionEnd closes below.
    if (!ext.empty()) {
        dw.dxfString(9, "$EXTMIN");
        dw.dxfReal(10, ext.minX);
        dw.dxfReal(20, ext.minY);
        dw.dxfReal(30, 0.0);
        dw.dxfString(9, "$EXTMAX");
        dw.dxfReal(10, ext.maxX);
        dw.dxfReal(20, ext.maxY);
        dw.dxfReal(30, 0.0);
    }
    dw.sectionEnd();

    dw.sectionTables();
    dxf.writeVPort(dw);
    // The number given to a table is written before its entries, so it has to match the entries
    // that follow: three line types here, the layer count below.
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw.tableEnd();
    const auto &layers = doc.layers();
    dw.tableLayers(int(layers.size()));
    for (const Layer &l : layers)
        dxf.writeLayer(dw, DL_LayerData(l.name, 0),
                       DL_Attributes("", rgbToAci(l.colour), int(swapRedBlue(l.colour)), -3,
                                     "CONTINUOUS"));
    dw.tableEnd();
    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();

    dw.sectionBlocks();
    dxf.writeBlock(dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, "*Model_Space");
    dxf.writeBlock(dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, "*Paper_Space");
    dxf.writeBlock(dw, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
    dxf.writeEndBlock(dw, "*Paper_Space0");
    dw.sectionEnd();

    dw.sectionEntities();
    // The order must stay that of doc.layers(), because an entity's layer number is used directly
    // as an index into this list.
    std::vector<std::string> names;
    for (const Layer &l : layers)
        names.push_back(l.name);
    return names;
}

// All of the file after its entities, with the entity section closed.
void writeEnd(DL_Dxf &dxf, BufferWriter &dw)
{
    dw.sectionEnd();
    dxf.writeObjects(dw);
    dxf.writeObjectsEnd(dw);
    dw.dxfEOF();
}

// Where dxflib writes a fixed handle seed: it must lie above every handle used.
void patchHandleSeed(std::string &out, unsigned long nextHandle)
{
    const std::string seed = "$HANDSEED\n  5\nFFFF\n";
    const size_t at = out.find(seed);
    if (at == std::string::npos)
        return;
    std::string hex;
    appendHex(hex, nextHandle + 1);
    // The seed text ends in FFFF and a line break, so the number starts five characters before its
    // end. The replacement may be longer than four digits: with nextHandle 99999 it is 186A0, and
    // the text after it moves along.
    out.replace(at + seed.size() - 5, 4, hex);
}

// The whole file in one string, entities in one run: the safe way should the
// chunks ever disagree about their handles.
void saveDxfInOneRun(const QString &path, const Document &doc)
{
    std::string out;
    // A rough estimate that saves repeated growth; the string still grows if entities need more
    // room.
    out.reserve(size_t(doc.count()) * 140 + 20000);
    DL_Dxf dxf;
    BufferWriter dw(out);
    const std::vector<std::string> names = writePreamble(dxf, dw, doc);
    for (const Entity &e : doc.entities())
        writeEntity(dxf, dw, doc, e, names);
    writeEnd(dxf, dw);
    patchHandleSeed(out, dw.nextHandle());
    // fromRawData does not copy, so out has to stay alive and unchanged until the call returns.
    writeFileAtomically(path, QByteArray::fromRawData(out.data(), qsizetype(out.size())));
}

} // namespace

// Writes doc to path through a temporary file that replaces the target only on commit, so a failed
// save leaves an existing file as it was. Failures are thrown as FileError.
void saveDxf(const QString &path, const Document &doc)
{
    std::string out;
    out.reserve(size_t(doc.count()) * 140 + 20000);
    DL_Dxf dxf;
    BufferWriter dw(out);
    const std::vector<std::string> names = writePreamble(dxf, dw, doc);
    const auto &ents = doc.entities();
    const unsigned long firstHandle = dw.nextHandle();

    // Entities are written in chunks on several threads, each chunk with its own
    // writer; every entity takes one handle, so each chunk knows where its handles
    // start, and the end of the file (and the handle seed in the header) can be
    // made first. Chunks go to the file in order as soon as they are ready, so
    // the writing overlaps the formatting.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    // Small drawings do not repay the threads and go as one chunk. With many more chunks than
    // threads, finished parts reach the file early and uneven chunks balance out.
    const size_t chunks = ents.size() < 50000 ? 1 : 64;
    const size_t threads = chunks == 1 ? 1 : std::min<size_t>(hw, 8);
    std::vector<size_t> bounds(chunks + 1), liveBefore(chunks + 1, 0);
    // Multiplying before dividing spreads the remainder: 100000 entities in 64 chunks give the
    // bounds 0, 1562, 3125 and so on, and the last bound is exactly the entity count.
    for (size_t c = 0; c <= chunks; ++c) bounds[c] = ents.size() * c / chunks;
    for (size_t c = 0; c < chunks; ++c) {
        size_t live = 0;
        for (size_t i = bounds[c]; i < bounds[c + 1]; ++i) live += ents[i].erased ? 0 : 1;
        // A running total: liveBefore[c] is the number of entities that take a handle before chunk
        // c, and the last element is the total for the drawing.
        liveBefore[c + 1] = liveBefore[c] + live;
    }

    std::string tail;
    BufferWriter tw(tail);
    // The end of the file is made before any entity, starting at the handle the last chunk should
    // finish on. This must come before out is written, because only then is the final handle known
    // for the seed in the header.
    tw.setNextHandle(firstHandle + liveBefore[chunks]);
    writeEnd(dxf, tw);
    patchHandleSeed(out, tw.nextHandle());

    QSaveFile file(path);
    auto fail = [&](const char *what) {
        // The reason is taken before cancelWriting, which could change the file's error state.
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileError((QString::fromLatin1(what) + " file \"" + path + "\". " + why).toStdString());
    };
    auto put = [&](const std::string &bytes) { return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()); };
    if (!file.open(QIODevice::WriteOnly)) fail("Cannot create");
    if (!put(out)) fail("Cannot write");
    // Frees the preamble's buffer, whose reserve was sized for the whole drawing, before the
    // chunks need memory of their own.
    out = std::string();

    // parts, ready and handlesRight are shared between the workers and the writing loop and are
    // touched only under lock while the pool runs.
    std::vector<std::string> parts(chunks);
    std::vector<char> ready(chunks, 0);
    bool handlesRight = true;
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        // Chunks are claimed in ascending order, so the one the writing loop waits for is claimed
        // before any later one. A set stop flag keeps a worker from claiming another, but it
        // finishes the chunk it has.
        for (size_t c; !stop && (c = next.fetch_add(1)) < chunks;) {
            std::string part;
            part.reserve((bounds[c + 1] - bounds[c]) * 170);
            BufferWriter cw(part);
            cw.setNextHandle(firstHandle + liveBefore[c]);
            // Every chunk has its own DL_Dxf and writer, so the formatting itself needs no lock;
            // the lock is taken only to hand over the result.
            DL_Dxf cdxf;
            for (size_t i = bounds[c]; i < bounds[c + 1]; ++i) writeEntity(cdxf, cw, doc, ents[i], names);
            std::lock_guard<std::mutex> g(lock);
            parts[c] = std::move(part);
            // Checks the forecast: a chunk must end on the handle where the next one starts. One
            // mismatch anywhere means that handles would repeat or leave gaps across chunks.
            handlesRight &= cw.nextHandle() == firstHandle + liveBefore[c + 1];
            ready[c] = 1;
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(work);
    // Must run before anything throws or returns once the pool has started, since destroying a
    // thread that is still joinable ends the program. This is why a failed write only leaves the
    // loop, and fail is called after the join.
    auto finish = [&] {
        stop = true;
        for (auto &t : pool) t.join();
        pool.clear();
    };
    bool written = true;
    for (size_t c = 0; c < chunks && written; ++c) {
        std::string part;
        {
            std::unique_lock<std::mutex> g(lock);
            readyChanged.wait(g, [&] { return ready[c] != 0; });
            // Leaves with written still true, so that the code after finish takes the route of one
            // single run and does not report a write error.
            if (!handlesRight) break;
            // Moving the part out releases each chunk's memory once it is written, and the write
            // itself happens outside the lock so that workers can go on delivering.
            part = std::move(parts[c]);
        }
        written = put(part);
    }
    finish();
    if (!written) fail("Cannot write");
    // All workers are joined by now, so the flag can be read without the lock.
    if (!handlesRight) {
        // Should an entity ever take more than one handle, write them in one run.
        file.cancelWriting();
        saveDxfInOneRun(path, doc);
        return;
    }
    if (!put(tail)) fail("Cannot write");
    if (!file.commit()) fail("Cannot write");
}

// ---- reading ----

namespace {

// A 2D affine map x' = a x + b y + tx, y' = c x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 map(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    // Order matters: scaling by 2 and then moving by 5 gives 2x + 5, while moving first and
    // scaling after gives 2x + 10.
    Affine then(const Affine &o) const // o after this
    {
        Affine r;
        r.a = o.a * a + o.b * c;
        r.b = o.a * b + o.b * d;
        r.c = o.c * a + o.d * c;
        r.d = o.c * b + o.d * d;
        r.tx = o.a * tx + o.b * ty + o.tx;
        r.ty = o.c * tx + o.d * ty + o.ty;
        return r;
    }
    double det() const { return a * d - b * c; }
    // A similarity keeps circles circles (rotation, uniform scale, mirror).
    bool similarity() const
    {
        // Compares the squared lengths of the images of the two axes and tests that they are
        // perpendicular, with a tolerance relative to their size. Scales 2 and -2 pass as a
        // mirror; scales 2 and 1 give 4 against 1 and fail.
        const double s1 = a * a + c * c, s2 = b * b + d * d;
        return std::fabs(s1 - s2) <= 1e-9 * std::max(s1, s2) && std::fabs(a * b + c * d) <= 1e-9 * std::max(s1, s2);
    }
    // The uniform factor of a similarity. For a stretch it is the geometric mean, so 2 by 8 counts
    // as 4; text heights use it in that case too.
    double scale() const { return std::sqrt(std::fabs(det())); }
};

// The object coordinate system of an extrusion direction (the arbitrary axis
// rule), flattened onto the world XY plane.
Affine ocsToWorld(double nx, double ny, double nz)
{
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A direction without length says nothing about a plane, so the coordinates are taken as they
    // are.
    if (len == 0) return {};
    nx /= len, ny /= len, nz /= len;
    if (std::fabs(nx) < 1e-12 && std::fabs(ny) < 1e-12 && nz > 0) return {};
    double ax, ay, az;
    // Near the Z axis the cross product with Z would be almost zero, so Y is used. For the
    // direction (0, 0, -1) this gives a = -1 and d = 1, a mirror in x, which transform detects by
    // the negative determinant.
    if (std::fabs(nx) < 1.0 / 64 && std::fabs(ny) < 1.0 / 64) { // Wy x N
        ax = nz, ay = 0, az = -nx;
    } else { // Wz x N
        ax = -ny, ay = nx, az = 0;
    }
    const double al = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= al, ay /= al, az /= al;
    const double bx = ny * az - nz * ay, by = nz * ax - nx * az; // N x Ax
    Affine m;
    m.a = ax;
    m.b = bx;
    m.c = ay;
    m.d = by;
    return m;
}

// One entity as read, before layers and colours are resolved. A non-empty block name makes it a
// block reference; its e then only carries the insertion point, and the type is not used. Vertices
// and text are held here and move into the Document's own arrays when Builder adds the entity.
struct RawEntity {
    Entity e;
    std::vector<PolyVertex> vertices;
    std::string text;
    std::string layer;
    int aci = 256;        // 256 by layer, 0 by block
    int trueColour = -1;  // 0xRRGGBB
    std::string block;    // for a block reference: the block's name
    double insertAngle = 0, sx = 1, sy = 1;
    int cols = 1, rows = 1;
    double colSp = 0, rowSp = 0;
    Affine ocs; // a block reference keeps its object coordinate system for its contents
};

struct Block {
    Vec2 base;
    std::vector<RawEntity> entities;
    bool external = false;
};

// Receives dxflib's callbacks in file order. Most entities arrive in one call, but polylines and
// splines are spread over several, so they stay pending in m_poly or m_spline until flush
// completes them. After the input ends, finish must be called or a last pending entity is lost.
class Reader : public DL_CreationAdapter
{
public:
    std::vector<RawEntity> model;
    std::map<std::string, Block> blocks;
    std::map<std::string, int> layerAci;
    std::vector<std::string> layerOrder;

    void addLayer(const DL_LayerData &data) override
    {
        // A repeated layer name keeps its first place in the order but takes the later colour.
        if (!layerAci.count(data.name)) layerOrder.push_back(data.name);
        layerAci[data.name] = attributes.getColor();
    }
    void addBlock(const DL_BlockData &data) override
    {
        // A pending entity has to be placed before m_block changes, or it would land in the wrong
        // block.
        flush();
        // The pointer stays valid while further blocks are added, because a std::map does not move
        // its elements.
        m_block = &blocks[data.name];
        m_block->base = {data.bpx, data.bpy};
        m_block->external = (data.flags & (4 | 8)) != 0; // external reference or overlay
    }
    void endBlock() override
    {
        flush();
        m_block = nullptr;
    }
    void addPoint(const DL_PointData &d) override
    {
        RawEntity r = start(EntPoint);
        r.e.g[0] = d.x, r.e.g[1] = d.y;
        put(std::move(r), false);
    }
    void addLine(const DL_LineData &d) override
    {
        RawEntity r = start(EntLine);
        r.e.g[0] = d.x1, r.e.g[1] = d.y1, r.e.g[2] = d.x2, r.e.g[3] = d.y2;
        put(std::move(r), false);
    }
    void addCircle(const DL_CircleData &d) override
    {
        RawEntity r = start(EntCircle);
        r.e.g[0] = d.cx, r.e.g[1] = d.cy, r.e.g[2] = std::fabs(d.radius);
        put(std::move(r), true);
    }
    void addArc(const DL_ArcData &d) override
    {
        RawEntity r = start(EntArc);
        // DXF arcs run counter-clockwise, so the difference is brought into one turn: from 350 to
        // 10 degrees is a sweep of 20. Equal angles mean a full circle and not an empty arc.
        double sweep = normalAngle((d.angle2 - d.angle1) * Degree);
        if (sweep == 0) sweep = 2 * Pi;
        r.e.g[0] = d.cx, r.e.g[1] = d.cy, r.e.g[2] = std::fabs(d.radius), r.e.g[3] = d.angle1 * Degree, r.e.g[4] = sweep;
        put(std::move(r), true);
    }
    void addEllipse(const DL_EllipseData &d) override
    {
        // Drawn as a polyline of short segments.
        RawEntity r = start(EntPolyline);
        const double major = std::hypot(d.mx, d.my), rot = std::atan2(d.my, d.mx);
        double a1 = d.angle1, a2 = d.angle2;
        if (a2 <= a1) a2 += 2 * Pi;
        // A full turn gets 64 segments and a short piece at least 8. The range 0 to Pi gives 32
        // segments and so 33 points, both ends included.
        const int n = std::max(8, int(64 * (a2 - a1) / (2 * Pi)));
        for (int i = 0; i <= n; ++i) {
            const double t = a1 + (a2 - a1) * i / n;
            const double x = major * std::cos(t), y = major * d.ratio * std::sin(t);
            r.vertices.push_back({d.cx + x * std::cos(rot) - y * std::sin(rot), d.cy + x * std::sin(rot) + y * std::cos(rot), 0});
        }
        put(std::move(r), true);
    }
    void addPolyline(const DL_PolylineData &d) override
    {
        flush();
        m_poly = std::make_unique<RawEntity>(start(EntPolyline));
        m_poly->e.closed = (d.flags & 1) ? 1 : 0;
        // Taken now because the polyline is placed only when it is flushed, and by then the
        // current extrusion may belong to another entity.
        m_polyOcs = currentOcs();
    }
    void addVertex(const DL_VertexData &d) override
    {
        // A vertex without an open polyline is ignored.
        if (m_poly) m_poly->vertices.push_back({d.x, d.y, d.bulge});
    }
    void endSequence() override { flush(); }
    // A spline is drawn as a polyline through points of its curve.
    void addSpline(const DL_SplineData &d) override
    {
        flush();
        m_spline = std::make_unique<RawEntity>(start(EntPolyline));
        m_spline->e.closed = (d.flags & 1) ? 1 : 0;
        m_splineDegree = int(std::clamp(d.degree, 1u, 10u));
        // These lists are shared by successive splines and must start empty for each.
        m_knots.clear();
        m_control.clear();
        m_fit.clear();
    }
    void addControlPoint(const DL_ControlPointData &d) override
    {
        // The weight travels in the bulge field; a weight that is not positive counts as 1, so an
        // unweighted spline takes the same path as a rational one.
        if (m_spline) m_control.push_back({d.x, d.y, d.w > 0 ? d.w : 1.0});
    }
    void addKnot(const DL_KnotData &d) override
    {
        if (m_spline) m_knots.push_back(d.k);
    }
    void addFitPoint(const DL_FitPointData &d) override
    {
        if (m_spline) m_fit.push_back({d.x, d.y, 0});
    }
    void addText(const DL_TextData &d) override
    {
        RawEntity r = start(EntText);
        // A justified text is placed at its alignment point.
        const bool aligned = d.hJustification != 0 || d.vJustification != 0;
        r.e.g[0] = aligned ? d.apx : d.ipx, r.e.g[1] = aligned ? d.apy : d.ipy;
        r.e.g[2] = d.height, r.e.g[3] = d.angle;
        r.text = d.text;
        put(std::move(r), true);
    }
    void addMText(const DL_MTextData &d) override
    {
        RawEntity r = start(EntText);
        r.e.g[0] = d.ipx, r.e.g[1] = d.ipy, r.e.g[2] = d.height, r.e.g[3] = std::atan2(d.diry, d.dirx);
        r.text = d.text;
        put(std::move(r), false);
    }
    void addInsert(const DL_InsertData &d) override
    {
        RawEntity r = start(EntPoint);
        r.block = d.name;
        r.e.g[0] = d.ipx, r.e.g[1] = d.ipy;
        r.insertAngle = d.angle * Degree;
        r.sx = d.sx, r.sy = d.sy;
        // At least one row and column, so a count of 0 still draws the block once; the upper limit
        // bounds the loops in Builder::insert.
        r.cols = std::clamp(d.cols, 1, 1000), r.rows = std::clamp(d.rows, 1, 1000);
        r.colSp = d.colSp, r.rowSp = d.rowSp;
        put(std::move(r), true);
    }
    void addSolid(const DL_SolidData &d) override
    {
        RawEntity r = start(EntPolyline);
        r.e.closed = 1;
        // A solid stores its corners in zigzag order, so the last two are swapped to get an
        // outline. Corners (0,0), (1,0), (0,1), (1,1) become (0,0), (1,0), (1,1), (0,1). A 3D face
        // already goes round its edge.
        r.vertices = {{d.x[0], d.y[0], 0}, {d.x[1], d.y[1], 0}, {d.x[3], d.y[3], 0}, {d.x[2], d.y[2], 0}};
        put(std::move(r), true);
    }
    void addTrace(const DL_TraceData &d) override { addSolid(d); }
    void add3dFace(const DL_3dFaceData &d) override
    {
        RawEntity r = start(EntPolyline);
        r.e.closed = 1;
        r.vertices = {{d.x[0], d.y[0], 0}, {d.x[1], d.y[1], 0}, {d.x[2], d.y[2], 0}, {d.x[3], d.y[3], 0}};
        put(std::move(r), false);
    }
    // Images and their definitions name other files: they are left out.
    void addImage(const DL_ImageData &) override { flush(); }
    void linkImage(const DL_ImageDefData &) override {}

    void finish() { flush(); }

private:
    // Begins an entity with the attributes dxflib currently holds. Flushing first completes a
    // pending polyline or spline, which also keeps the entities in file order.
    RawEntity start(int type)
    {
        flush();
        RawEntity r;
        r.e.type = uint8_t(type);
        r.layer = attributes.getLayer();
        r.aci = attributes.getColor();
        r.trueColour = attributes.getColor24();
        return r;
    }
    Affine currentOcs()
    {
        const DL_Extrusion *x = getExtrusion();
        const double *dir = x ? x->getDirection() : nullptr;
        return dir ? ocsToWorld(dir[0], dir[1], dir[2]) : Affine{};
    }
    void put(RawEntity r, bool ocs);
    // At most one of the two can be pending, since starting either one flushes first. Calling it
    // with nothing pending does nothing.
    void flush()
    {
        if (m_spline) finishSpline();
        if (!m_poly) return;
        auto p = std::move(m_poly);
        m_poly.reset();
        RawEntity r = std::move(*p);
        place(std::move(r), m_polyOcs);
    }
    void place(RawEntity r, const Affine &m);

    void finishSpline()
    {
        auto sp = std::move(m_spline);
        m_spline.reset();
        RawEntity r = std::move(*sp);
        const size_t n = m_control.size();
        const int p = m_splineDegree;
        // A usable B-spline has at least degree + 1 control points and exactly n + p + 1 knots.
        // Otherwise the fit points are joined by straight lines, or failing those the control
        // points.
        if (n >= size_t(p) + 1 && m_knots.size() == n + size_t(p) + 1) {
            // De Boor's evaluation of the rational B-spline at even steps of the knot range.
            const double t0 = m_knots[size_t(p)], t1 = m_knots[n];
            const int steps = int(std::min<size_t>(4096, std::max<size_t>(16, n * 8)));
            for (int k = 0; k <= steps; ++k) {
                const double t = std::min(t0 + (t1 - t0) * k / steps, t1);
                // Finds the knot interval holding t. Stopping at n - 1 lets t1 itself be evaluated
                // in the last interval, without reading past the control points.
                size_t span = size_t(p);
                while (span + 1 < n && m_knots[span + 1] <= t) ++span;
                std::vector<std::array<double, 3>> d(size_t(p) + 1);
                for (int j = 0; j <= p; ++j) {
                    const PolyVertex &c = m_control[span - size_t(p) + size_t(j)];
                    // Homogeneous coordinates: x and y are multiplied by the weight, blended
                    // together with it, and divided by it again at the end.
                    d[size_t(j)] = {c.x * c.bulge, c.y * c.bulge, c.bulge};
                }
                for (int level = 1; level <= p; ++level)
                    for (int j = p; j >= level; --j) {
                        const size_t i = span - size_t(p) + size_t(j);
                        const double den = m_knots[i + size_t(p) + 1 - size_t(level)] - m_knots[i];
                        // Repeated knots make the interval zero, and the factor is then taken as 0
                        // to avoid the division.
                        const double a = den == 0 ? 0 : (t - m_knots[i]) / den;
                        for (int q = 0; q < 3; ++q) d[size_t(j)][size_t(q)] = (1 - a) * d[size_t(j) - 1][size_t(q)] + a * d[size_t(j)][size_t(q)];
                    }
                const auto &v = d[size_t(p)];
                if (v[2] != 0) r.vertices.push_back({v[0] / v[2], v[1] / v[2], 0});
            }
        } else if (!m_fit.empty()) {
            r.vertices = m_fit;
        } else {
            for (const PolyVertex &c : m_control) r.vertices.push_back({c.x, c.y, 0});
        }
        if (!r.vertices.empty()) place(std::move(r), Affine{});
    }

    Block *m_block = nullptr;
    std::unique_ptr<RawEntity> m_poly;
    Affine m_polyOcs;
    std::unique_ptr<RawEntity> m_spline;
    int m_splineDegree = 3;
    std::vector<double> m_knots;
    std::vector<PolyVertex> m_control, m_fit; // a control point's weight in bulge
};

// Maps an entity through m; arcs and circles stay exact under a similarity and
// become polylines otherwise.
void transform(RawEntity &r, const Affine &m);

// The flag tells whether the coordinates lie in the entity's own extrusion plane or are already
// world coordinates.
void Reader::put(RawEntity r, bool ocs) { place(std::move(r), ocs ? currentOcs() : Affine{}); }

void Reader::place(RawEntity r, const Affine &m)
{
    if (r.block.empty())
        transform(r, m);
    else
        r.ocs = m;
    if (m_block)
        m_block->entities.push_back(std::move(r));
    else
        model.push_back(std::move(r));
}

std::vector<PolyVertex> tessellate(const ArcGeometry &a)
{
    std::vector<PolyVertex> v;
    // Splits a full turn into 64 segments, rounded up, with at least 8. The sign of the sweep is
    // kept, so the points run in the arc's own direction.
    const int n = std::max(8, int(std::ceil(64 * std::fabs(a.sweep) / (2 * Pi))));
    for (int i = 0; i <= n; ++i) {
        const Vec2 p = a.pointAt(a.start + a.sweep * i / n);
        v.push_back({p.x, p.y, 0});
    }
    return v;
}

void transform(RawEntity &r, const Affine &m)
{
    Entity &e = r.e;
    const bool exact = m.similarity();
    const bool mirrored = m.det() < 0;
    // Valid only under a similarity. The start angle is measured from the mapped start point, and
    // a mirror reverses the sweep: an arc from 0 with sweep 90 degrees, mirrored in x, starts at
    // 180 with sweep -90.
    auto mapArc = [&](ArcGeometry a) {
        const Vec2 c = m.map({a.cx, a.cy});
        const Vec2 s = m.map(a.startPoint());
        ArcGeometry out;
        out.cx = c.x, out.cy = c.y, out.r = a.r * m.scale();
        out.start = std::atan2(s.y - c.y, s.x - c.x);
        out.sweep = mirrored ? -a.sweep : a.sweep;
        return out;
    };
    switch (e.type) {
    case EntPoint:
    case EntText: {
        const Vec2 p = m.map({e.g[0], e.g[1]});
        if (e.type == EntText) {
            // Maps a second point one unit along the baseline; the angle between the two images is
            // the new direction, free of the translation. This has to happen before the position
            // is overwritten.
            const Vec2 dir = m.map({e.g[0] + std::cos(e.g[3]), e.g[1] + std::sin(e.g[3])});
            e.g[3] = std::atan2(dir.y - p.y, dir.x - p.x);
            e.g[2] *= m.scale();
        }
        e.g[0] = p.x, e.g[1] = p.y;
        break;
    }
    case EntLine: {
        const Vec2 a = m.map({e.g[0], e.g[1]}), b = m.map({e.g[2], e.g[3]});
        e.g[0] = a.x, e.g[1] = a.y, e.g[2] = b.x, e.g[3] = b.y;
        break;
    }
    case EntCircle:
    case EntArc: {
        ArcGeometry a = e.type == EntCircle ? ArcGeometry{e.g[0], e.g[1], e.g[2], 0, 2 * Pi} : e.arc();
        if (exact) {
            a = mapArc(a);
            if (e.type == EntCircle) {
                e.g[0] = a.cx, e.g[1] = a.cy, e.g[2] = a.r;
            } else {
                e.g[0] = a.cx, e.g[1] = a.cy, e.g[2] = a.r, e.g[3] = a.start, e.g[4] = a.sweep;
            }
        } else {
            r.vertices = tessellate(a);
            for (PolyVertex &v : r.vertices) {
                const Vec2 p = m.map({v.x, v.y});
                v.x = p.x, v.y = p.y;
            }
            // Must be set before the type changes on the next line, or a stretched circle would
            // lose its closing.
            e.closed = e.type == EntCircle;
            e.type = EntPolyline;
        }
        break;
    }
    case EntPolyline: {
        if (!exact) {
            // Bulges do not survive a stretch: replace bulged segments by short lines.
            std::vector<PolyVertex> flat;
            const size_t n = r.vertices.size();
            for (size_t i = 0; i < n; ++i) {
                const PolyVertex v = r.vertices[i];
                flat.push_back({v.x, v.y, 0});
                // The last vertex's bulge describes the closing segment, so it counts only in a
                // closed polyline, where the index wraps to the first vertex.
                if (v.bulge != 0 && (i + 1 < n || e.closed)) {
                    const PolyVertex w = r.vertices[(i + 1) % n];
                    // Coinciding ends have no chord from which an arc could be found, so the bulge
                    // is dropped.
                    if (v.x == w.x && v.y == w.y) continue;
                    auto pts = tessellate(arcFromBulge({v.x, v.y}, {w.x, w.y}, v.bulge));
                    // Only the inner points are added, because both ends are vertices of the
                    // polyline already. They are still unmapped; the loop below maps them with the
                    // rest.
                    flat.insert(flat.end(), pts.begin() + 1, pts.end() - 1);
                }
            }
            r.vertices = std::move(flat);
        }
        for (PolyVertex &v : r.vertices) {
            const Vec2 p = m.map({v.x, v.y});
            v.x = p.x, v.y = p.y;
            // The sign of a bulge gives the side the arc lies on, and a mirror swaps the sides.
            if (mirrored) v.bulge = -v.bulge;
        }
        break;
    }
    default: break;
    }
}

// Turns Reader's records into Document entities. add and insert call each other to walk through
// nested blocks, carrying the combined map and the colour and layer that contents may inherit.
class Builder
{
public:
    Builder(const Reader &reader, Document &doc) : m_reader(reader), m_doc(doc)
    {
        // Adds the layers first and in table order, so that layers without entities are kept as
        // well.
        for (const std::string &name : reader.layerOrder) layerOf(name);
    }

    // Block references can multiply a small file into any number of entities;
    // past this many the load stops.
    static constexpr int MaxEntities = 2000000;
    bool overflow = false;

    void add(const RawEntity &r, const Affine &m, int depth, uint32_t blockColour, int blockLayer)
    {
        // Once set, overflow stays set and ends the loops in insert too. Exactly MaxEntities
        // entities may be stored; the next call to add trips it.
        if (overflow || m_doc.count() >= MaxEntities) {
            overflow = true;
            return;
        }
        if (!r.block.empty()) {
            insert(r, m, depth, blockColour, blockLayer);
            return;
        }
        // A copy is needed because a block's records are drawn again for every reference to it.
        RawEntity copy = r;
        transform(copy, m);
        Entity e = copy.e;
        // Contents on layer "0" of a block take the layer of the reference; -1 means that there is
        // no enclosing block.
        int layer = (copy.layer == "0" && blockLayer >= 0) ? blockLayer : layerOf(copy.layer);
        e.layer = uint16_t(layer);
        e.colour = colourOf(copy, layer, blockColour);
        if (e.type == EntPolyline && copy.vertices.empty()) return;
        m_doc.addEntity(e, &copy.vertices, &copy.text);
    }

private:
    void insert(const RawEntity &r, const Affine &m, int depth, uint32_t blockColour, int blockLayer)
    {
        // Nesting is limited, so a block that refers to itself cannot loop.
        if (depth >= 16) return;
        auto it = m_reader.blocks.find(r.block);
        if (it == m_reader.blocks.end() || it->second.external) return;
        const Block &b = it->second;
        const int layer = (r.layer == "0" && blockLayer >= 0) ? blockLayer : layerOf(r.layer);
        // Resolved for the reference itself first, so by-block colours and layer "0" pass down
        // through several levels of nesting.
        const uint32_t colour = colourOf(r, layer, blockColour);
        const double ca = std::cos(r.insertAngle), sa = std::sin(r.insertAngle);
        for (int row = 0; row < r.rows && !overflow; ++row)
            for (int col = 0; col < r.cols && !overflow; ++col) {
                // Block space: less the base point, scaled, rotated and moved to the
                // insertion point, all in the reference's own coordinate system.
                Affine local;
                local.a = r.sx * ca;
                local.b = -r.sy * sa;
                local.c = r.sx * sa;
                local.d = r.sy * ca;
                const double ox = col * r.colSp, oy = row * r.rowSp;
                // The base point must land on the insertion point: with base (1, 0), scale 2, no
                // rotation and insertion x = 10, tx is 8, and x = 1 maps to 10. Row and column
                // offsets are rotated but not scaled.
                local.tx = r.e.g[0] + ca * ox - sa * oy - (local.a * b.base.x + local.b * b.base.y);
                local.ty = r.e.g[1] + sa * ox + ca * oy - (local.c * b.base.x + local.d * b.base.y);
                // Applied from the inside out: block space to the reference's plane, then to the
                // space around the reference, then through the outer blocks.
                const Affine full = local.then(r.ocs).then(m);
                for (const RawEntity &child : b.entities) add(child, full, depth + 1, colour, layer);
            }
    }

    int layerOf(const std::string &name)
    {
        auto it = m_reader.layerAci.find(name);
        // An entity may name a layer that the layer table does not hold; such a layer is drawn in
        // White.
        const uint32_t colour = it == m_reader.layerAci.end() ? White : aciToRgb(it->second);
        return m_doc.layerIndex(name.empty() ? std::string("0") : name, colour);
    }

    // An explicit true colour wins over the index. The layer passed in is the resolved one, so a
    // by-layer entity on layer "0" in a block takes the colour of the reference's layer.
    uint32_t colourOf(const RawEntity &r, int layer, uint32_t blockColour) const
    {
        if (r.trueColour >= 0) return swapRedBlue(uint32_t(r.trueColour));
        if (r.aci == 0) return blockColour; // by block
        if (r.aci == 256 || r.aci < 0 || r.aci > 256) return m_doc.layers()[size_t(layer)].colour;
        return aciToRgb(r.aci);
    }

    const Reader &m_reader;
    Document &m_doc;
};

// A complete DXF ends with the group 0 / EOF; dxflib reads a cut-off file
// without complaint, so that is checked here.
bool endsWithEof(const QByteArray &bytes)
{
    // The tail of the file is enough for the last two lines. Trimming copes with carriage returns
    // and with the padding before the 0.
    QList<QByteArray> lines = bytes.right(256).split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines.size() >= 2 && lines.last().trimmed() == "EOF" && lines[lines.size() - 2].trimmed() == "0";
}

} // namespace

// Replaces doc's contents with the drawing at path. On failure it returns false with a message in
// error and does not touch doc.
bool loadDxf(const QString &path, Document &doc, QString &error)
{
    const QString name = QFile::decodeName(QFile::encodeName(path));
    QByteArray bytes;
    try {
        bytes = readFileBytes(path);
    } catch (const FileError &e) {
        error = QString::fromLocal8Bit(e.what());
        return false;
    }
    // Tested before the ending, so that a binary drawing gets its own message and is not called
    // incomplete.
    if (bytes.startsWith("AutoCAD Binary DXF")) {
        error = QStringLiteral("The file %1 is a binary DXF drawing, which cannot be read.").arg(name);
        return false;
    }
    if (!endsWithEof(bytes)) {
        error = QStringLiteral("The file %1 is not a complete DXF drawing.").arg(name);
        return false;
    }
    Reader reader;
    try {
        DL_Dxf dxf;
        std::istringstream stream(std::string(bytes.constData(), size_t(bytes.size())));
        if (!dxf.in(stream, &reader)) {
            error = QStringLiteral("The file %1 could not be read as a DXF drawing.").arg(name);
            return false;
        }
        // Places a polyline or spline still pending at the end of the input.
        reader.finish();
    } catch (...) {
        error = QStringLiteral("The file %1 could not be read as a DXF drawing.").arg(name);
        return false;
    }
    // Built into a scratch document first, so a failure leaves doc as it was.
    Document scratch;
    Builder builder(reader, scratch);
    // Top-level entities start with the identity map, depth 0, White for by-block colours and no
    // block layer to inherit.
    for (const RawEntity &r : reader.model) builder.add(r, Affine{}, 0, White, -1);
    if (builder.overflow) {
        error = QStringLiteral("The drawing %1 holds more than %2 entities once its blocks are drawn; it is not loaded.")
                    .arg(name)
                    .arg(Builder::MaxEntities);
        return false;
    }

    doc.clear();
    // Layers go over first and in the same order, because the copied entities keep their layer
    // numbers.
    for (const Layer &l : scratch.layers()) doc.layerIndex(l.name, l.colour);
    for (int i = 0; i < scratch.count(); ++i) {
        const Entity &e = scratch.entity(i);
        std::vector<PolyVertex> verts;
        std::string text;
        if (e.type == EntPolyline)
            verts.assign(scratch.vertices().begin() + e.first, scratch.vertices().begin() + e.first + e.count);
        if (e.type == EntText) text = scratch.texts()[e.first];
        doc.addEntity(e, &verts, &text);
    }
    return true;
}

} // namespace pelvane::cad

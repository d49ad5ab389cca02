/*
 * Turns a drawing's live entities into one HPGL string and writes that string to a file in a
 * single step. The entities are walked once in stored order, and a pen is selected only when it
 * differs from the one in use. Helpers append straight to the string and scale lengths to whole
 * plotter units. Each drawn entity starts with a pen-up move, so none depends on where the last
 * one ended.
 */
#include "platform/cad/hpglexport.h"

#include "platform/app/textfile.h"

#include <charconv>
#include <cmath>

namespace pelvane::cad {

int hpglPen(uint32_t colour)
{
    static const uint32_t pens[7] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF};
    const int r = int(colour & 0xFF), g = int(colour >> 8 & 0xFF), b = int(colour >> 16 & 0xFF);
    if (r == 0 && g == 0 && b == 0) return 1; // black paper ink
    // Compare by hue direction: each channel counts as on or off at half strength.
    int best = 1;
    long bestDistance = -1;
    // Scaling each pen to the colour's strongest channel makes brightness drop out: dark red
    // (128,0,0) is at distance 0 from pen 2. Orange (255,128,0) is 16129 from yellow and 16384
    // from red, so it gets pen 7.
    const int max = std::max({r, g, b});
    for (int i = 0; i < 7; ++i) {
        const uint32_t p = pens[i];
        const long dr = long(p & 0xFF ? max : 0) - r, dg = long(p >> 8 & 0xFF ? max : 0) - g, db = long(p >> 16 & 0xFF ? max : 0) - b;
        const long d = dr * dr + dg * dg + db * db;
        // Strictly less, so on a tie the lower pen number stays.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i + 1;
        }
    }
    return best;
}

namespace {

constexpr double UnitsPerDrawingUnit = 40.0; // 0.025 mm plotter units, drawing in mm

class Out
{
public:
    std::string text;
    void cmd(const char *c) { text.append(c); }
    void num(double v)
    {
        // Rounds to the nearest whole unit: 0.52 becomes 20.8, written as 21.
        const long long n = std::llround(v * UnitsPerDrawingUnit);
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, n);
        text.append(buf, r.ptr);
    }
    void plain(double v, int decimals)
    {
        char buf[40];
        // to_chars ignores the locale, so the decimal mark is a point and not a comma, which would
        // split the parameter.
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        text.append(buf, r.ptr);
    }
    void xy(double x, double y)
    {
        num(x);
        text.push_back(',');
        num(y);
    }
    void point(const char *c, double x, double y)
    {
        text.append(c);
        xy(x, y);
        text.push_back(';');
    }
    // AA takes no radius or start: the arc begins at the current pen position, so the pen must
    // already be there and down.
    void arcTo(double cx, double cy, double sweepDegrees)
    {
        text.append("AA");
        xy(cx, cy);
        text.push_back(',');
        plain(sweepDegrees, 3);
        text.append(";");
    }
};

} // namespace

std::string hpglText(const Document &doc)
{
    Out o;
    o.text.reserve(size_t(doc.count()) * 24 + 64);
    o.cmd("IN;DF;PA;");
    // hpglPen returns 1 to 7, so 0 forces an SP before the first live entity.
    int pen = 0;
    const auto &verts = doc.vertices();
    for (const Entity &e : doc.entities()) {
        if (e.erased) continue;
        const int p = hpglPen(e.colour);
        if (p != pen) {
            o.cmd("SP");
            o.text.append(std::to_string(p));
            o.cmd(";");
            pen = p;
        }
        switch (e.type) {
        case EntPoint:
            o.point("PU", e.g[0], e.g[1]);
            o.cmd("PD;PU;");
            break;
        case EntLine:
            o.point("PU", e.g[0], e.g[1]);
            o.point("PD", e.g[2], e.g[3]);
            o.cmd("PU;");
            break;
        case EntCircle:
            o.point("PU", e.g[0], e.g[1]);
            o.cmd("CI");
            o.num(e.g[2]);
            o.cmd(";");
            break;
        case EntArc: {
            const ArcGeometry a = e.arc();
            const Vec2 s = a.startPoint();
            o.point("PU", s.x, s.y);
            o.cmd("PD;");
            o.arcTo(a.cx, a.cy, a.sweep * 180 / Pi);
            o.cmd("PU;");
            break;
        }
        case EntPolyline: {
            // Without vertices, e.first must not be used as an index.
            if (e.count == 0) break;
            o.point("PU", verts[e.first].x, verts[e.first].y);
            o.cmd("PD;");
            doc.forEachSegment(
                e, [&o](const PolyVertex &, const PolyVertex &w) { o.point("PA", w.x, w.y); },
                [&o](const ArcGeometry &a) { o.arcTo(a.cx, a.cy, a.sweep * 180 / Pi); });
            o.cmd("PU;");
            break;
        }
        case EntText: {
            o.point("PU", e.g[0], e.g[1]);
            // Character size in cm: width about 0.6 of the height.
            o.cmd("SI");
            // SI takes centimetres: a height of 5 mm gives 0.300,0.500.
            o.plain(e.g[2] * 0.06, 3);
            o.text.push_back(',');
            o.plain(e.g[2] * 0.1, 3);
            o.cmd(";DI");
            o.plain(std::cos(e.g[3]), 4);
            o.text.push_back(',');
            o.plain(std::sin(e.g[3]), 4);
            o.cmd(";LB");
            // LB runs until the \x03 terminator, so one inside the text would end the label early.
            // Semicolons are dropped too: "A;B" plots as AB.
            for (char c : doc.texts()[e.first])
                if (c != '\x03' && c != ';') o.text.push_back(c);
            o.cmd("\x03;");
            break;
        }
        default: break;
        }
    }
    o.cmd("PU;SP0;\n");
    return o.text;
}

void saveHpgl(const QString &path, const Document &doc)
{
    const std::string text = hpglText(doc);
    // fromRawData does not copy, so text must outlive this call.
    writeFileAtomically(path, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
}

} // namespace pelvane::cad

/*
 * Turns single font characters into OpenGL display lists, either as a one-bit raster image or as
 * filled or line-drawn outlines. For outlines, Qt supplies the glyph path, flattenCubic replaces
 * its curves with line segments, and GLU splits the resulting polygons into primitives through
 * callbacks that issue GL calls while the list is being compiled. The raster route paints the
 * character into an image and packs its alpha into bits. Both builders need a current GL context
 * and end by moving on by the glyph's advance.
 */
#include "viewer3d/scene/vexlglyphs.h"

#include <GL/glu.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <cmath>
#include <deque>

namespace vexl {

namespace {

// Flattens a cubic Bezier until the control points lie within tol of the chord.
void flattenCubic(QPolygonF &out, QPointF p0, QPointF p1, QPointF p2, QPointF p3, double tol, int depth)
{
    // Distance from p to the infinite line through a and b, taken as cross product over chord
    // length. When a curve starts and ends at the same point there is no line, so the plain
    // distance to a is used and the division by zero is avoided.
    auto dist = [](QPointF p, QPointF a, QPointF b) {
        QPointF d = b - a;
        double len = std::hypot(d.x(), d.y());
        if (len == 0)
            return std::hypot(p.x() - a.x(), p.y() - a.y());
        return std::fabs((p.x() - a.x()) * d.y() - (p.y() - a.y()) * d.x()) / len;
    };
    // Only the end point is written, so the caller must already have p0 in the polygon. The depth
    // limit ends the recursion even for a tolerance that is never met.
    if (depth > 16 || (dist(p1, p0, p3) <= tol && dist(p2, p0, p3) <= tol)) {
        out << p3;
        return;
    }
    // Halving the control polygon repeatedly splits the curve at its middle: m lies on the curve,
    // and each half is again a cubic with its own four control points.
    QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    flattenCubic(out, p0, a, d, m, tol, depth + 1);
    flattenCubic(out, m, e, c, p3, tol, depth + 1);
}

struct Tess
{
    std::deque<std::array<GLdouble, 3>> extra; // stable addresses for combined vertexes
};

void GLAPIENTRY tessBegin(GLenum type) { glBegin(type); }
void GLAPIENTRY tessEnd() { glEnd(); }
void GLAPIENTRY tessVertex(void *data) { glVertex3dv(static_cast<const GLdouble *>(data)); }
// GLU calls this where contours cross and a new vertex is needed. The vertex must outlive the
// call, so it goes into the Tess passed as polygon data; appending to a deque leaves the addresses
// of earlier elements valid.
void GLAPIENTRY tessCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *polygon)
{
    auto *t = static_cast<Tess *>(polygon);
    t->extra.push_back({coords[0], coords[1], coords[2]});
    *out = t->extra.back().data();
}

// Emits the contours as filled primitives in the plane z. With reverse set, both the point order
// and the tessellation normal are flipped, so the face is wound to be seen from the other side.
void tessellate(const std::vector<QPolygonF> &contours, double z, bool reverse)
{
    GLUtesselator *tess = gluNewTess();
    if (!tess)
        return;
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tessVertex));
    // The DATA form of the callback receives the pointer given to gluTessBeginPolygon, which is
    // how tessCombine reaches its storage.
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tessCombine));
    // With the nonzero rule, overlapping contours of the same direction merge, while an inner
    // contour running the opposite way cuts a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tess, 0, 0, reverse ? -1 : 1);
    Tess data;
    std::deque<std::array<GLdouble, 3>> points; // GLU keeps pointers until the polygon ends
    gluTessBeginPolygon(tess, &data);
    for (const QPolygonF &c : contours) {
        gluTessBeginContour(tess);
        for (int k = 0; k < c.size(); ++k) {
            const QPointF &p = c[reverse ? c.size() - 1 - k : k];
            points.push_back({p.x(), p.y(), z});
            gluTessVertex(tess, points.back().data(), points.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
}

} // namespace

// Walks the path elements, starting a new polygon at each move and dropping those with fewer than
// three points. Without a glyph the result is empty and the advance 0.
std::vector<QPolygonF> GlyphOutline(const QFont &font, QChar ch, double deviation, double *advance)
{
    const double em = 1024; // glyphs are fetched large and scaled to one unit per em
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(em);
    std::vector<QPolygonF> out;
    const QList<quint32> glyphs = raw.glyphIndexesForString(QString(ch));
    if (advance)
        *advance = 0;
    if (glyphs.isEmpty())
        return out;
    if (advance) {
        const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs);
        *advance = adv.isEmpty() ? 0 : adv[0].x() / em;
    }
    const QPainterPath path = raw.pathForGlyph(glyphs[0]);
    // The tolerance is scaled to the fetched size: the default 0.005 becomes 5.12 units at 1024
    // per em.
    const double tol = (deviation > 0 ? deviation : 0.005) * em;
    QPolygonF current;
    for (int k = 0; k < path.elementCount(); ++k) {
        const QPainterPath::Element e = path.elementAt(k);
        if (e.isMoveTo()) {
            if (current.size() > 2)
                out.push_back(current);
            current = QPolygonF() << QPointF(e.x, e.y);
        } else if (e.isLineTo()) {
            current << QPointF(e.x, e.y);
        } else if (e.isCurveTo() && k + 2 < path.elementCount()) {
            const QPointF p0 = current.isEmpty() ? QPointF(e.x, e.y) : current.back();
            const QPainterPath::Element c2 = path.elementAt(k + 1), c3 = path.elementAt(k + 2);
            flattenCubic(current, p0, QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(c3.x, c3.y), tol, 0);
            // A cubic takes three path elements, so two are skipped here and the loop's own step
            // passes the third.
            k += 2;
        }
    }
    if (current.size() > 2)
        out.push_back(current);
    for (QPolygonF &poly : out) {
        // A repeated closing point is removed because users of the polygon join the last point to
        // the first themselves.
        if (poly.size() > 1 && poly.front() == poly.back())
            poly.removeLast();
        for (QPointF &p : poly)
            p = QPointF(p.x() / em, -p.y() / em); // y up
    }
    return out;
}

void BuildOutlineGlyph(const QFont &font, QChar ch, GLuint list, double deviation, double extrusion, bool filled)
{
    double advance = 0;
    const std::vector<QPolygonF> contours = GlyphOutline(font, ch, deviation, &advance);
    glNewList(list, GL_COMPILE);
    const double back = -extrusion;
    if (filled) {
        glNormal3d(0, 0, 1);
        tessellate(contours, 0, false);
        if (extrusion != 0) {
            glNormal3d(0, 0, -1);
            tessellate(contours, back, true);
            glBegin(GL_QUADS);
            for (const QPolygonF &c : contours)
                for (int k = 0; k < c.size(); ++k) {
                    // Each outline edge becomes one side quad. Its normal is the edge direction
                    // turned clockwise by 90 degrees: an edge along (1, 0) gets (0, -1, 0). A
                    // zero-length edge keeps the normal set before it.
                    const QPointF a = c[k], b = c[(k + 1) % c.size()];
                    QPointF d = b - a;
                    double len = std::hypot(d.x(), d.y());
                    if (len > 0)
                        glNormal3d(d.y() / len, -d.x() / len, 0);
                    glVertex3d(a.x(), a.y(), 0);
                    glVertex3d(a.x(), a.y(), back);
                    glVertex3d(b.x(), b.y(), back);
                    glVertex3d(b.x(), b.y(), 0);
                }
            glEnd();
        }
    } else {
        for (double z : extrusion != 0 ? std::vector<double>{0, back} : std::vector<double>{0})
            for (const QPolygonF &c : contours) {
                glBegin(GL_LINE_LOOP);
                for (const QPointF &p : c)
                    glVertex3d(p.x(), p.y(), z);
                glEnd();
            }
    }
    // The translation is recorded in the list, so calling lists in sequence sets characters side
    // by side; the caller must save the matrix if it needs it back.
    glTranslated(advance, 0, 0);
    glEndList();
}

void BuildBitmapGlyph(const QFont &font, QChar ch, GLuint list)
{
    QImage probe(1, 1, QImage::Format_ARGB32);
    const QFontMetrics fm(font, &probe);
    const QRect box = fm.boundingRect(ch);
    const int advance = fm.horizontalAdvance(ch);
    const int w = std::max(box.width(), 0), h = std::max(box.height(), 0);
    std::vector<GLubyte> bits;
    // Rows are padded to whole bytes, so a width of 10 takes 2 bytes.
    const int rowBytes = (w + 7) / 8;
    if (w > 0 && h > 0) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setFont(font);
            p.setPen(Qt::black);
            // Shifting by the box's corner puts its top left pixel at the image's origin, even for
            // glyphs reaching left of or above the baseline point.
            p.drawText(-box.left(), -box.top(), QString(ch));
        }
        bits.assign(std::size_t(rowBytes) * h, 0);
        for (int y = 0; y < h; ++y) { // GL bitmaps run from the bottom row up
            const QRgb *row = reinterpret_cast<const QRgb *>(img.constScanLine(h - 1 - y));
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
            // Alpha below 128 counts as empty.
            for (int x = 0; x < w; ++x)
                if (qAlpha(row[x]) >= 128)
                    bits[std::size_t(y) * rowBytes + x / 8] |= GLubyte(0x80 >> (x % 8));
        }
    }
    glNewList(list, GL_COMPILE);
    // Rows are byte-aligned, not padded to four. This call runs at once and is not stored in the
    // list, and glBitmap copies its bits while compiling, so the local buffer may go afterwards.
    // An empty glyph still records its advance.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // the origin is the glyph's baseline point: left of the box, rows below the baseline counted
    glBitmap(w, h, GLfloat(-box.left()), GLfloat(box.bottom() + 1), GLfloat(advance), 0,
             bits.empty() ? nullptr : bits.data());
    glEndList();
}

} // namespace vexl

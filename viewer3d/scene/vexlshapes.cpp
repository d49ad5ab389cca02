/*
 * Draws, measures, stores and loads the simple shapes: points, lines, polylines, arcs, circles and
 * text. The line shapes and the point give their geometry in two ways, straight to immediate-mode
 * OpenGL or as separate vertices for a batch builder, and the two must agree because either may
 * put the shape on screen. A dashed curve declines the batch by returning false. Property readers
 * offer a name to the base class first, and writers leave out most values that equal their
 * defaults. Labels work differently: they keep display lists that setters mark stale and the next
 * Draw builds again. The functions at the end create lines, arcs and points and attach them to a
 * parent last.
 */
#include "viewer3d/scene/vexlshapes.h"

#include "viewer3d/scene/vexlbatch.h"
#include "viewer3d/scene/vexlglyphs.h"

#include <algorithm>
#include <cmath>

namespace vexl {

namespace {
constexpr double degToRad = M_PI / 180.0;

TVexlBatchKey shapeKey(const TVexlShape &s)
{
    TVexlBatchKey k;
    k.smooth = s.Smooth();
    k.ownAmbient = s.ColourWasSet();
    k.width = s.Width();
    return k;
}

// The stipple is part of the key, so lines of different dash patterns get different keys even when
// width and smoothing agree.
TVexlBatchKey lineKey(const TVexlLineShape &s)
{
    TVexlBatchKey k = shapeKey(s);
    k.stipple = TVexlLineShape::StipplePattern(s.Style());
    return k;
}

// Strips and loops draw their stipple on across joins; as separate segments in a
// batch they would restart it, so only solid ones join a batch.
bool continuousStyle(const TVexlLineShape &s)
{
    // psInsideFrame counts as solid here, so it may be cut into separate segments like psSolid.
    return s.Style() == TPenStyle::psSolid || s.Style() == TPenStyle::psInsideFrame;
}

// x mod 360 into [0, 360).
double reduced(double a)
{
    // fmod keeps the sign of its first argument, so -90 stays -90 and needs the added turn to
    // become 270, while 450 becomes 90 directly.
    double r = std::fmod(a, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// Point k of a circle of n segments on the unit-diameter curve (single precision,
// as drawn); k == n closes the loop at point 0.
TGLArrayd3 circlePoint(int k, int n)
{
    // Taking k % n before the trigonometry makes the closing point bit-identical to point 0; the
    // sine of a rounded 2 pi would be slightly off zero. The product is a double before the
    // division, so nothing is cut to an integer: k = 15 of n = 30 gives pi, the point at x = -0.5.
    const double a = 2 * M_PI * (k % n) / n;
    return {float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.0f};
}
} // namespace

// ---------------- TVexlPoint ----------------

void TVexlPoint::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const { Min = Max = P().Point(); }

void TVexlPoint::Draw(GLenum, bool)
{
    // GL_POINT_BIT covers both the point size and the smoothing switch, so the pop below restores
    // both for whatever is drawn next.
    glPushAttrib(GL_POINT_BIT);
    glPointSize(Width());
    if (Smooth())
        glEnable(GL_POINT_SMOOTH);
    glBegin(GL_POINTS);
    // A signed byte of 127 converts to 1.0, so under lighting the point is shaded as if it faced
    // along local +X.
    glNormal3b(127, 0, 0);
    glVertex3d(P().X(), P().Y(), P().Z());
    glEnd();
    glPopAttrib();
}

bool TVexlPoint::AppendToBatch(TVexlBatchBuilder &b) const
{
    TVexlBatchKey k = shapeKey(*this);
    // Marks the key as one for points, since a point adds a single vertex where the line shapes
    // add pairs.
    k.points = true;
    b.Start(*this, k);
    b.Vertex(P().Point());
    return true;
}

void TVexlPoint::WriteProps(VexlPropWriter w) const
{
    TVexlShape::WriteProps(w);
    P().WriteProps(w.Sub("P"));
}

bool TVexlPoint::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlShape::ReadProp(name, v))
        return true;
    // The names accepted here mirror those WriteProps puts under P; the point itself decides
    // whether the rest of the name and the value fit.
    return TakePrefix(name, "P") && FirstPoint().ReadProp(name, v);
}

// ---------------- TVexlLine ----------------

void TVexlLine::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const
{
    // Starting from one end and widening by the other gives a correct box whichever way the line
    // runs.
    Min = Max = P1().Point();
    VectorMin(Min, P2().Point());
    VectorMax(Max, P2().Point());
}

void TVexlLine::DrawLines(GLenum, bool)
{
    glBegin(GL_LINES);
    glVertex3d(P1().X(), P1().Y(), P1().Z());
    glVertex3d(P2().X(), P2().Y(), P2().Z());
    glEnd();
}

bool TVexlLine::AppendToBatch(TVexlBatchBuilder &b) const
{
    b.Start(*this, lineKey(*this)); // one segment per shape: its stipple starts afresh, as alone
    b.Vertex(P1().Point());
    b.Vertex(P2().Point());
    return true;
}

void TVexlLine::WriteProps(VexlPropWriter w) const
{
    TVexlLineShape::WriteProps(w);
    P1().WriteProps(w.Sub("P1"));
    P2().WriteProps(w.Sub("P2"));
}

bool TVexlLine::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlLineShape::ReadProp(name, v))
        return true;
    // A name that matches a prefix is settled by that end point: if the point rejects it, the line
    // rejects it too and tries nothing else.
    if (TakePrefix(name, "P1"))
        return FirstPoint().ReadProp(name, v);
    if (TakePrefix(name, "P2"))
        return SecondPoint().ReadProp(name, v);
    return false;
}

// ---------------- TVexlSegmentedShape ----------------

void TVexlSegmentedShape::SetSegments(int v) { setFlag(segments_, std::max(v, 3)); }

void TVexlSegmentedShape::WriteProps(VexlPropWriter w) const
{
    TVexlLineShape::WriteProps(w);
    // 30 repeats the initial value of segments_ in the class. The two must stay equal, because a
    // missing entry is read back as whatever a new object starts with.
    if (segments_ != 30)
        w.Int("Segments", segments_);
}

bool TVexlSegmentedShape::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlLineShape::ReadProp(name, v))
        return true;
    // The 32-bit test comes before the narrowing to int. A value below 3 is still accepted, but
    // SetSegments raises it to 3.
    if (name == "Segments" && v.isInt32()) {
        SetSegments(int(v.i));
        return true;
    }
    return false;
}

// ---------------- TVexlPolyline ----------------

TVexlPolyline::TVexlPolyline(TVexlComponent *AOwner)
    : TVexlSegmentedShape(AOwner), vertexes_([] { return std::make_unique<TVexlVertex3CI>(); })
{
    vertexes_.AddClient(this);
}

// The destructor body runs before the members are destroyed, so the polyline leaves the client
// list while the collection still exists.
TVexlPolyline::~TVexlPolyline() { vertexes_.RemoveClient(this); }

// The cast relies on the factory given in the constructor, which makes TVexlVertex3CI items. The
// reference returned lets the caller go on to set the colour of the new vertex.
TVexlVertex3CI &TVexlPolyline::AddVertex(const TGLArrayd3 &p)
{
    auto *v = static_cast<TVexlVertex3CI *>(vertexes_.Add());
    v->SetX(p[0]);
    v->SetY(p[1]);
    v->SetZ(p[2]);
    return *v;
}

void TVexlPolyline::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const
{
    // Fewer than two vertexes draw nothing, so the box shrinks to the local origin instead of
    // leaving Min and Max unset.
    if (vertexes_.Count() < 2) {
        Min = Max = {0, 0, 0};
        return;
    }
    for (int k = 0; k < vertexes_.Count(); ++k) {
        const TVexlVertex3CI *v = Vertex(k);
        TGLArrayd3 p{v->X(), v->Y(), v->Z()};
        if (k == 0) {
            Min = Max = p;
        } else {
            VectorMin(Min, p);
            VectorMax(Max, p);
        }
    }
}

// Without smoothing the result is the vertexes themselves. With it, the spline is sampled at
// segments_ + 1 even parameters from 0 to 1, so 30 segments give 31 points however many vertexes
// there are. Both outputs are cleared first, so a polyline with fewer than two vertexes yields
// empty vectors, which AppendToBatch tests for.
void TVexlPolyline::CurvePoints(std::vector<TGLArrayd3> &points, std::vector<TGLArrayd3> *colours) const
{
    points.clear();
    if (colours)
        colours->clear();
    const int n = vertexes_.Count();
    if (n < 2)
        return;
    if (Smooth()) {
        // Colours run through a spline of their own, sampled at the same parameters as the
        // positions, so colours[k] belongs to points[k].
        TVexlSpline pos, col;
        for (int k = 0; k < n; ++k) {
            const TVexlVertex3CI *v = Vertex(k);
            pos.AddPoint({v->X(), v->Y(), v->Z()});
            if (colours) {
                const auto &c = v->ColorFloats();
                col.AddPoint({c[0], c[1], c[2]});
            }
        }
        for (int k = 0; k <= segments_; ++k) {
            TGLArrayd3 p;
            pos.Evaluate(double(k) / segments_, p);
            points.push_back(p);
            if (colours) {
                col.Evaluate(double(k) / segments_, p);
                colours->push_back(p);
            }
        }
    } else {
        for (int k = 0; k < n; ++k) {
            const TVexlVertex3CI *v = Vertex(k);
            points.push_back({v->X(), v->Y(), v->Z()});
            if (colours) {
                const auto &c = v->ColorFloats();
                colours->push_back({c[0], c[1], c[2]});
            }
        }
    }
}

void TVexlPolyline::DrawLines(GLenum, bool)
{
    const int n = vertexes_.Count();
    if (n < 2)
        return;
    // With colour material on, glColor also drives the material under lighting. The two attribute
    // groups hold the current colour, the material and that switch, so the pop after glEnd keeps
    // the vertex colours from reaching the next object.
    if (colorVertexes_) {
        glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
        glEnable(GL_COLOR_MATERIAL);
    }
    // GL_LINE_LOOP adds the closing segment itself, so the first point is not sent twice; the
    // batch has to add that segment by hand.
    glBegin(closed_ ? GL_LINE_LOOP : GL_LINE_STRIP);
    if (Smooth()) {
        std::vector<TGLArrayd3> points, colours;
        CurvePoints(points, colorVertexes_ ? &colours : nullptr);
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (colorVertexes_)
                glColor3d(colours[k][0], colours[k][1], colours[k][2]);
            glVertex3d(points[k][0], points[k][1], points[k][2]);
        }
    } else {
        for (int k = 0; k < n; ++k) {
            const TVexlVertex3CI *v = Vertex(k);
            if (colorVertexes_)
                glColor4fv(v->ColorFloats().data());
            glVertex3d(v->X(), v->Y(), v->Z());
        }
    }
    glEnd();
    if (colorVertexes_)
        glPopAttrib();
}

bool TVexlPolyline::AppendToBatch(TVexlBatchBuilder &b) const
{
    if (!continuousStyle(*this))
        return false;
    std::vector<TGLArrayd3> points, colours;
    CurvePoints(points, colorVertexes_ ? &colours : nullptr);
    // Returns true before Start, so the shape counts as dealt with and leaves no empty entry in
    // the batch.
    if (points.size() < 2)
        return true; // draws nothing
    b.Start(*this, lineKey(*this));
    auto put = [&](std::size_t k) {
        if (colorVertexes_) {
            const float rgb[3] = {float(colours[k][0]), float(colours[k][1]), float(colours[k][2])};
            b.Vertex(points[k], rgb);
        } else {
            b.Vertex(points[k]);
        }
    };
    // Turns the strip into independent pairs, repeating the inner points. Four points give (0,1),
    // (1,2), (2,3), which is six vertices; closing adds (3,0) and makes eight.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        put(k);
        put(k + 1);
    }
    if (closed_) {
        put(points.size() - 1);
        put(0);
    }
    return true;
}

void TVexlPolyline::WriteProps(VexlPropWriter w) const
{
    TVexlSegmentedShape::WriteProps(w);
    if (vertexes_.Count() > 0)
        w.Collection("Vertexes", vertexes_.WriteItems());
    if (colorVertexes_)
        w.Bool("ColorVertexes", true);
    if (closed_)
        w.Bool("Closed", true);
}

bool TVexlPolyline::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlSegmentedShape::ReadProp(name, v))
        return true;
    if (name == "Vertexes" && v.kind == VexlValue::Kind::Collection) {
        vertexes_.ReadItems(v.items);
        return true;
    }
    // The two names left are both flags, so one kind test serves them. A Vertexes entry that is
    // not a collection is also rejected from here on.
    if (v.kind != VexlValue::Kind::Bool)
        return false;
    if (name == "ColorVertexes")
        SetColorVertexes(v.b);
    else if (name == "Closed")
        SetClosed(v.b);
    else
        return false;
    return true;
}

// ---------------- TVexlArc ----------------

double TVexlArc::Sweep() const { return start_ < end_ ? end_ - start_ : end_ - start_ + 360; }

// The steps build on the transform the arc already has, so this expects a newly made arc; a second
// call would add to the first. For XZ, a quarter turn about X carries local Y to Z and local Z to
// -Y, which is why n is negated. For YZ, the two turns carry local X to Y, local Y to Z and local
// Z to X.
void TVexlArc::Place(TVexlArcPlane plane, double a, double b, double n, double radius)
{
    TVexlXForm &x = XForm();
    switch (plane) {
    case TVexlArcPlane::XY: break;
    case TVexlArcPlane::XZ: x.RotateAround(0, 0, 0, 1, 0, 0, 90); break;
    case TVexlArcPlane::YZ:
        x.RotateAround(0, 0, 0, 0, 1, 0, 90);
        x.RotateAround(0, 0, 0, 0, 0, 1, 90);
        break;
    }
    // in the rotated frame the normal axis is local Z, with the sign of the rotation
    x.TranslateBy(a, b, plane == TVexlArcPlane::XZ ? -n : n);
    // The unit curve has radius 0.5, so a radius of 3 needs a scale of 6. Scaling comes last so
    // that the centre offsets are not scaled with it.
    x.ScaleBy(2 * radius, 2 * radius, 2 * radius);
}

TGLArrayd3 TVexlArc::CurvePoint(int k) const
{
    // Point 0 lies at the start angle and point segments_ at the end angle. From 350 to 10 degrees
    // the sweep is 20, so with 30 segments point 15 is at 360 degrees and point 30 at 370, which
    // is the same place as 10.
    const double a = (start_ + Sweep() * k / segments_) * degToRad;
    return {float(0.5 * std::cos(a)), float(0.5 * std::sin(a)), 0.0f};
}

void TVexlArc::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const
{
    auto at = [](double deg) -> TGLArrayd3 {
        return {0.5 * std::cos(deg * degToRad), 0.5 * std::sin(deg * degToRad), 0};
    };
    // Equal angles draw the whole circle.
    if (start_ == end_) {
        Min = {-0.5, -0.5, 0};
        Max = {0.5, 0.5, 0};
        return;
    }
    // An arc reaches its extremes either at its ends or where it crosses a local axis, so the ends
    // go in first and the walk below adds axis points.
    Min = Max = at(start_);
    VectorMin(Min, at(end_));
    VectorMax(Max, at(end_));
    // Angles are taken into 0..360 first, so the walk over the axis points always
    // ends and also covers negative angles (the reader gives -180..180).
    const double s = reduced(start_), e = reduced(end_);
    // q is the first multiple of 90 after the start, and last is the end rounded up to a multiple
    // of 90, where the walk stops without adding it. From 30 to 200 degrees, q is 90 and last is
    // 270, so the points at 90 and 180 widen the box. A start of 300 gives 360, which wraps to 0.
    long q = ((long(std::trunc(s)) + 90) / 90) * 90;
    q = (q + 360) % 360;
    const long last = ((((long(std::trunc(e)) + 89) / 90) * 90) + 360) % 360;
    // There are four axis points, so the guard allows four steps at most.
    for (int guard = 0; q != last && guard < 4; ++guard) {
        TGLArrayd3 p = at(double(q));
        VectorMin(Min, p);
        VectorMax(Max, p);
        q = (q + 90) % 360;
    }
}

void TVexlArc::DrawLines(GLenum, bool)
{
    glBegin(GL_LINE_STRIP);
    glNormal3b(127, 0, 0);
    // The strip needs segments_ + 1 points. With equal angles the sweep is 360 and the last point
    // falls back on the first, so a full circle closes without a loop.
    for (int k = 0; k <= segments_; ++k) {
        TGLArrayd3 p = CurvePoint(k);
        glVertex3f(float(p[0]), float(p[1]), float(p[2]));
    }
    glEnd();
}

bool TVexlArc::AppendToBatch(TVexlBatchBuilder &b) const
{
    if (!continuousStyle(*this))
        return false;
    b.Start(*this, lineKey(*this));
    // Carrying the previous point over means each curve point is computed once although inner ones
    // are sent twice: 30 segments take 31 computations and give 60 vertices.
    TGLArrayd3 prev = CurvePoint(0);
    for (int k = 1; k <= segments_; ++k) {
        TGLArrayd3 p = CurvePoint(k);
        b.Vertex(prev);
        b.Vertex(p);
        prev = p;
    }
    return true;
}

void TVexlArc::WriteProps(VexlPropWriter w) const
{
    TVexlSegmentedShape::WriteProps(w);
    // A new arc has both angles 0, so leaving out zeros reads back the same; an arc with neither
    // entry is a full circle.
    if (start_ != 0)
        w.Double("StartAngle", start_);
    if (end_ != 0)
        w.Double("EndAngle", end_);
}

bool TVexlArc::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlSegmentedShape::ReadProp(name, v))
        return true;
    // Angles are stored as given, not reduced: -90 to 90 stays so and sweeps 180 degrees.
    // GetLocalExtents does its own reduction.
    if ((name == "StartAngle" || name == "EndAngle") && v.isNumber()) {
        name == "StartAngle" ? SetStartAngle(v.number()) : SetEndAngle(v.number());
        return true;
    }
    return false;
}

// ---------------- TVexlCircle ----------------

void TVexlCircle::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const
{
    // Bounds the true circle whatever the segment count. With few segments the drawn polygon may
    // not fill it: a triangle reaches only x = -0.25 on the left.
    Min = {-0.5, -0.5, 0};
    Max = {0.5, 0.5, 0};
}

void TVexlCircle::DrawLines(GLenum, bool)
{
    glBegin(GL_LINE_LOOP);
    glNormal3b(127, 0, 0);
    for (int k = 0; k < segments_; ++k) {
        const TGLArrayd3 p = circlePoint(k, segments_);
        glVertex3f(float(p[0]), float(p[1]), float(p[2]));
    }
    glEnd();
}

bool TVexlCircle::AppendToBatch(TVexlBatchBuilder &b) const
{
    if (!continuousStyle(*this))
        return false;
    b.Start(*this, lineKey(*this));
    // On the last round k + 1 equals segments_, which circlePoint maps to point 0, so the final
    // pair closes the circle.
    for (int k = 0; k < segments_; ++k) {
        b.Vertex(circlePoint(k, segments_));
        b.Vertex(circlePoint(k + 1, segments_));
    }
    return true;
}

// ---------------- TVexlLabel ----------------

TVexlLabel::TVexlLabel(TVexlComponent *AOwner) : TVexlColoredObject(AOwner) {}

TVexlLabel::~TVexlLabel() { deleteLists(); }

// Only marks the lists stale and reports the change. The old lists stay allocated until the next
// Draw, since freeing them needs their share group to be current and a setter may run without it.
void TVexlLabel::invalidate()
{
    valid_ = false;
    Changed(this);
}

void TVexlLabel::SetCaption(const std::string &v) { change(caption_, v); }

void TVexlLabel::SetFont(const QFont &f) { change(font_, f); }

void TVexlLabel::SetBitmapFont(bool v) { change(bitmapFont_, v); }

void TVexlLabel::SetExtrusion(double v) { change(extrusion_, v); }

void TVexlLabel::SetDeviation(double v) { change(deviation_, v); }

// Outline glyphs are built either filled or not, so a new draw type needs new lists. The flag is
// cleared before the base call, so a redraw started from inside that call already finds them
// stale.
void TVexlLabel::SetDrawType(TVexlDrawType Value)
{
    if (Value == DrawType())
        return;
    valid_ = false;
    TVexlColoredObject::SetDrawType(Value);
}

// List numbers mean something only within their share group; deleting them under another could
// remove lists that belong to something else. If the group is not current, the numbers are just
// forgotten.
void TVexlLabel::deleteLists()
{
    if (listCount_ > 0 && listGroup_ == CurrentShareGroup())
        glDeleteLists(firstList_, listCount_);
    listCount_ = 0;
    firstList_ = 0;
}

// The label counts as a single point at its local origin; the size of the text does not enter the
// box.
void TVexlLabel::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const { Min = Max = {0, 0, 0}; }

void TVexlLabel::Draw(GLenum, bool)
{
    if (caption_.empty())
        return;
    const QString text = QString::fromUtf8(caption_.data(), qsizetype(caption_.size()));
    // Lists built in one share group cannot be called from another, so a change of group forces a
    // rebuild just as a changed property does.
    if (!valid_ || listGroup_ != CurrentShareGroup()) {
        deleteLists();
        // One list per UTF-16 unit of the text, not per byte or per distinct character: a two-byte
        // UTF-8 letter takes one list, and a repeated letter gets a list each time. glGenLists
        // returns consecutive numbers, so list k is firstList_ + k.
        listCount_ = int(text.size());
        firstList_ = glGenLists(listCount_);
        listGroup_ = CurrentShareGroup();
        for (int k = 0; k < listCount_; ++k) {
            if (bitmapFont_)
                BuildBitmapGlyph(font_, text[k], firstList_ + k);
            else
                BuildOutlineGlyph(font_, text[k], firstList_ + k, deviation_, extrusion_,
                                  DrawType() == TVexlDrawType::dtFill);
        }
        valid_ = true;
    }
    // The raster position goes through the current matrices, so the text starts where the local
    // origin lands on screen. If that point is clipped, GL treats the position as invalid and
    // draws no bitmaps.
    if (bitmapFont_)
        glRasterPos3d(0, 0, 0);
    for (int k = 0; k < listCount_; ++k)
        glCallList(firstList_ + k);
}

void TVexlLabel::WriteProps(VexlPropWriter w) const
{
    TVexlColoredObject::WriteProps(w);
    if (!caption_.empty())
        w.String("Caption", caption_);
    w.String("Font.Name", font_.family().toStdString());
    // Qt reports a point size of -1 for a font sized in pixels; such a size is not written.
    if (font_.pointSize() > 0)
        w.Int("Font.Size", font_.pointSize());
    if (font_.bold())
        w.Bool("Font.Bold", true);
    if (font_.italic())
        w.Bool("Font.Italic", true);
    if (!bitmapFont_)
        w.Bool("BitmapFont", false);
    if (extrusion_ != 0)
        w.Double("Extrusion", extrusion_);
    if (deviation_ != 0)
        w.Double("Deviation", deviation_);
}

bool TVexlLabel::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlColoredObject::ReadProp(name, v))
        return true;
    if (name == "Caption" && v.kind == VexlValue::Kind::String) {
        SetCaption(v.s);
        return true;
    }
    // Font entries arrive one at a time, so each edits a copy of the current font. SetFont then
    // compares the copy with the original, and an entry that changes nothing causes no rebuild.
    QFont f = font_;
    if (name == "Font.Name" && v.kind == VexlValue::Kind::String) {
        f.setFamily(QString::fromStdString(v.s));
    } else if (name == "Font.Size" && v.kind == VexlValue::Kind::Int && v.i > 0 && v.i <= 1000) {
        f.setPointSize(int(v.i));
    } else if (name == "Font.Bold" && v.kind == VexlValue::Kind::Bool) {
        f.setBold(v.b);
    } else if (name == "Font.Italic" && v.kind == VexlValue::Kind::Bool) {
        f.setItalic(v.b);
    } else if (name == "BitmapFont" && v.kind == VexlValue::Kind::Bool) {
        SetBitmapFont(v.b);
        return true;
    } else if ((name == "Extrusion" || name == "Deviation") && v.isNumber()) {
        name == "Extrusion" ? SetExtrusion(v.number()) : SetDeviation(v.number());
        return true;
    } else {
        // Also reached by a known name with the wrong kind of value, or a font size outside 1 to
        // 1000.
        return false;
    }
    SetFont(f);
    return true;
}

// ---------------- bulk constructors ----------------

TVexlLine *MakeLine(TVexlObject *parent, const TGLArrayd3 &start, const TGLArrayd3 &end, TColor color,
                    const std::string &ident, TPenStyle style)
{
    // Everything is set before the parent is attached, so the parent receives a finished line and
    // the setters have no tree above them to notify. Without a parent the line comes back
    // unattached and the caller must keep the pointer.
    auto *l = new TVexlLine;
    l->FirstPoint().SetQuiet(start);
    l->SecondPoint().SetQuiet(end);
    l->SetColor(color);
    l->SetIdent(ident);
    l->SetStyle(style);
    if (parent)
        l->SetParentComponent(parent);
    return l;
}

// The centre is given in the order of the plane, not as x, y, z: in XZ, a centre at x = 1, y = 2,
// z = 3 is passed as {1, 3, 2}. Equal angles make a full circle.
TVexlArc *MakeArc(TVexlObject *parent, TVexlArcPlane plane, const TGLArrayd3 &centreOnPlane, double radius,
                  double startAngle, double endAngle, TColor color, const std::string &ident)
{
    auto *a = new TVexlArc;
    a->Place(plane, centreOnPlane[0], centreOnPlane[1], centreOnPlane[2], radius);
    a->SetStartAngle(startAngle);
    a->SetEndAngle(endAngle);
    a->SetColor(color);
    a->SetIdent(ident);
    if (parent)
        a->SetParentComponent(parent);
    return a;
}

TVexlPoint *MakePoint(TVexlObject *parent, const TGLArrayd3 &p, TColor color, const std::string &ident, float width)
{
    auto *pt = new TVexlPoint;
    pt->FirstPoint().SetQuiet(p);
    pt->SetColor(color);
    pt->SetIdent(ident);
    pt->SetWidth(width);
    if (parent)
        pt->SetParentComponent(parent);
    return pt;
}

} // namespace vexl

#pragma once
// Points, lines, polylines, arcs, circles and text labels. Arcs and circles are
// the unit-diameter curve about the local origin in the local XY plane; their
// size, centre and plane come from the XForm.
#include "viewer3d/scene/vexlobject.h"

#include <QFont>
#include <memory>

namespace vexl {

class TVexlPoint : public TVexlShape
{
public:
    using TVexlShape::TVexlShape;
    const char *ClassName() const override { return "TVexlPoint"; }
    TVexlVertex3 &P() { return FirstPoint(); }
    const TVexlVertex3 &P() const { return FirstPoint(); }
    void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const override;
    void Draw(GLenum Face, bool Draft) override;
    bool AppendToBatch(TVexlBatchBuilder &b) const override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;
};

class TVexlLine : public TVexlLineShape
{
public:
    using TVexlLineShape::TVexlLineShape;
    const char *ClassName() const override { return "TVexlLine"; }
    TVexlVertex3 &P1() { return FirstPoint(); }
    TVexlVertex3 &P2() { return SecondPoint(); }
    const TVexlVertex3 &P1() const { return FirstPoint(); }
    const TVexlVertex3 &P2() const { return SecondPoint(); }
    void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const override;
    void DrawLines(GLenum Face, bool Draft) override;
    bool AppendToBatch(TVexlBatchBuilder &b) const override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;
};

// Line shapes drawn as a number of segments: polylines (when smooth), arcs and circles.
class TVexlSegmentedShape : public TVexlLineShape
{
public:
    using TVexlLineShape::TVexlLineShape;
    int Segments() const { return segments_; }
    void SetSegments(int v); // below 3 becomes 3
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

protected:
    int segments_ = 30;
};

class TVexlPolyline : public TVexlSegmentedShape
{
public:
    explicit TVexlPolyline(TVexlComponent *AOwner = nullptr);
    ~TVexlPolyline() override;
    const char *ClassName() const override { return "TVexlPolyline"; }
    TVexlCollection &Vertexes() { return vertexes_; }
    TVexlVertex3CI &AddVertex(const TGLArrayd3 &p);
    TVexlVertex3CI *Vertex(int index) const { return static_cast<TVexlVertex3CI *>(vertexes_.Items(index)); }
    bool ColorVertexes() const { return colorVertexes_; }
    void SetColorVertexes(bool v) { setFlag(colorVertexes_, v); }
    bool Closed() const { return closed_; }
    void SetClosed(bool v) { setFlag(closed_, v); }
    void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const override;
    // The points a draw emits, with their colours (red, green, blue) when ColorVertexes.
    void CurvePoints(std::vector<TGLArrayd3> &points, std::vector<TGLArrayd3> *colours) const;
    void DrawLines(GLenum Face, bool Draft) override;
    bool AppendToBatch(TVexlBatchBuilder &b) const override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    TVexlCollection vertexes_;
    bool colorVertexes_ = false, closed_ = false;
};

enum class TVexlArcPlane { XY, XZ, YZ };

class TVexlArc : public TVexlSegmentedShape
{
public:
    using TVexlSegmentedShape::TVexlSegmentedShape;
    const char *ClassName() const override { return "TVexlArc"; }
    double StartAngle() const { return start_; }
    void SetStartAngle(double v) { setFlag(start_, v); }
    double EndAngle() const { return end_; }
    void SetEndAngle(double v) { setFlag(end_, v); }
    // Counter-clockwise sweep in degrees; equal angles give the full circle.
    double Sweep() const;
    // Places the unit curve through the stored matrix: the plane's rotation, the
    // centre (a, b on the plane's axes, n on its normal axis) and a scale of 2r.
    void Place(TVexlArcPlane plane, double a, double b, double n, double radius);
    // The local point k of the drawn strip (single precision, as drawn).
    TGLArrayd3 CurvePoint(int k) const;
    void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const override;
    void DrawLines(GLenum Face, bool Draft) override;
    bool AppendToBatch(TVexlBatchBuilder &b) const override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    double start_ = 0, end_ = 0;
};

class TVexlCircle : public TVexlSegmentedShape
{
public:
    using TVexlSegmentedShape::TVexlSegmentedShape;
    const char *ClassName() const override { return "TVexlCircle"; }
    void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const override;
    void DrawLines(GLenum Face, bool Draft) override;
    bool AppendToBatch(TVexlBatchBuilder &b) const override;
};

class TVexlGlyphLists;

// Text drawn from per-character display lists built from a Qt font: bitmap
// glyphs at the raster position, or outline glyphs (em square = 1 unit) that may
// be extruded.
class TVexlLabel : public TVexlColoredObject
{
public:
    explicit TVexlLabel(TVexlComponent *AOwner = nullptr);
    ~TVexlLabel() override;
    const char *ClassName() const override { return "TVexlLabel"; }
    const std::string &Caption() const { return caption_; }
    void SetCaption(const std::string &v);
    const QFont &Font() const { return font_; }
    void SetFont(const QFont &f);
    bool BitmapFont() const { return bitmapFont_; }
    void SetBitmapFont(bool v);
    double Extrusion() const { return extrusion_; }
    void SetExtrusion(double v);
    double Deviation() const { return deviation_; }
    void SetDeviation(double v);
    void SetDrawType(TVexlDrawType Value) override;
    bool ListsValid() const { return valid_; }
    int ListCount() const { return listCount_; }

    void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const override;
    void Draw(GLenum Face, bool Draft) override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    void invalidate();
    // A changed value makes the glyph lists be built again.
    template <class T> void change(T &field, const T &value)
    {
        if (value == field)
            return;
        field = value;
        invalidate();
    }
    void deleteLists();
    std::string caption_;
    QFont font_;
    bool bitmapFont_ = true;
    double extrusion_ = 0, deviation_ = 0;
    bool valid_ = false;
    unsigned firstList_ = 0;
    int listCount_ = 0;
    const void *listGroup_ = nullptr; // the context share group the lists live in
};

// Quick constructors for bulk building (no notification; run inside BeginUpdate).
TVexlLine *MakeLine(TVexlObject *parent, const TGLArrayd3 &start, const TGLArrayd3 &end, TColor color,
                    const std::string &ident, TPenStyle style = TPenStyle::psSolid);
TVexlArc *MakeArc(TVexlObject *parent, TVexlArcPlane plane, const TGLArrayd3 &centreOnPlane, double radius,
                  double startAngle, double endAngle, TColor color, const std::string &ident);
TVexlPoint *MakePoint(TVexlObject *parent, const TGLArrayd3 &p, TColor color, const std::string &ident,
                      float width = 1.0f);

} // namespace vexl

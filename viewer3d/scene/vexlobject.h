#pragma once
// The scene object model: vertices, transforms, the scene object with its tree,
// change notification, absolute geometry and streaming, and the intermediate
// bases of coloured objects, shadowed and mirroring objects, shapes and line shapes.
#include "viewer3d/scene/vexlbase.h"
#include "viewer3d/scene/vexlgeom.h"
#include "viewer3d/scene/vexlmaterial.h"
#include "viewer3d/scene/vexlstream.h"

#include <GL/gl.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vexl {

class TVexlObject;
class TVexlScene;
class TVexlBatch;
class TVexlBatchBuilder;

// A point of three doubles that reports its changes.
class TVexlVertex3 : public TVexlPersistent
{
public:
    explicit TVexlVertex3(TVexlChangeSink *sink) : sink_(sink) {}
    double X() const { return c_[0]; }
    double Y() const { return c_[1]; }
    double Z() const { return c_[2]; }
    void SetX(double v) { SetCoord(0, v); }
    void SetY(double v) { SetCoord(1, v); }
    void SetZ(double v) { SetCoord(2, v); }
    const TGLArrayd3 &Point() const { return c_; }
    // Stores and notifies only on change; an index above 2 is ignored.
    virtual void SetCoord(int Index, double Value);
    // Stores all three and always notifies.
    void SetPoint(double X, double Y, double Z);
    void SetPoint(const TGLArrayd3 &p) { SetPoint(p[0], p[1], p[2]); }
    void SetQuiet(const TGLArrayd3 &p) { c_ = p; }

    void WriteProps(VexlPropWriter w) const;
    bool ReadProp(std::string_view name, const VexlValue &v);

private:
    TGLArrayd3 c_{};
    TVexlChangeSink *sink_;
};

// The transform of one scene object:
// final = base x Translate x Rx x Ry x Rz x Scale x stored.
class TVexlXForm : public TVexlPersistent, private TVexlChangeSink
{
public:
    explicit TVexlXForm(TVexlChangeSink *sink);

    TVexlVertex3 &Translate() { return translate_; }
    TVexlVertex3 &Scale() { return scale_; }
    TVexlVertex3 &Rotate() { return rotate_; }
    const TVexlVertex3 &Translate() const { return translate_; }
    const TVexlVertex3 &Scale() const { return scale_; }
    const TVexlVertex3 &Rotate() const { return rotate_; }

    // Identity matrices, Translate, Scale and Rotate (0, 0, 0), and the final
    // matrix rebuilt to match them; no notification.
    void Reset();
    void Recalculate();
    virtual TGLMatrixd4 GetMatrix() const { return final_; }
    const TGLMatrixd4 &FinalMatrix() const { return final_; }
    bool NotIdentity() const { return notIdentity_; }
    TGLMatrixd4 BaseMatrix() const { return base_ ? *base_ : IdentityMatrix; }
    TGLMatrixd4 StoredMatrix() const { return stored_ ? *stored_ : IdentityMatrix; }

    virtual void SetMatrix(const TGLMatrixd4 &M);
    virtual void ScaleBy(double SX, double SY, double SZ);
    virtual void RotateAround(double PivotX, double PivotY, double PivotZ, double AxisX, double AxisY, double AxisZ,
                              double Angle);
    virtual void TranslateBy(double TX, double TY, double TZ);
    void SetStoredMatrix(const TGLMatrixd4 &M); // as read from a stream

    TGLArrayd3 TransformPoint(TGLArrayd3 p) const
    {
        MatrixTransformPoint(final_, p);
        return p;
    }
    void PushTransform() const;
    void MultTransform() const;
    void PopTransform() const;

    void Assign(const TVexlXForm &src);
    void WriteProps(VexlPropWriter w) const;
    bool ReadProp(std::string_view name, const VexlValue &v);

private:
    void Changed(TVexlPersistent *Sender) override; // a vertex changed
    void recalculateAndTell(); // after a matrix change of its own
    TGLMatrixd4 &stored();
    std::unique_ptr<TGLMatrixd4> base_, stored_; // none: identity
    TGLMatrixd4 final_ = IdentityMatrix;
    bool notIdentity_ = false;
    TVexlVertex3 translate_, scale_, rotate_;
    TVexlChangeSink *sink_;
};

enum class TVexlDrawType : unsigned char { dtLine, dtFill };
enum class TPenStyle : unsigned char { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// Render modes and the scene the passes run in are the scene's business; an
// object only needs their numbers here.
enum TVexlRenderMode { rmQuick = 0, rmFull = 1, rmSelect = 2 };

class TVexlObject : public TVexlComponent, public TVexlChangeSink
{
public:
    explicit TVexlObject(TVexlComponent *AOwner = nullptr);
    ~TVexlObject() override;
    virtual const char *ClassName() const { return "TVexlObject"; }
    virtual TVexlScene *AsScene() { return nullptr; }

    // ---- tree ----
    int ChildCount() const { return int(children_.size()); }
    TVexlObject *GetChild(int Index) const { return children_.at(Index); }
    TVexlObject *Parent() const { return parent_; }
    TVexlScene *Scene() const { return scene_; }
    // Attaches under Value (none only detaches); attaching again to the own parent
    // moves the object to the end of the children.
    virtual void SetParentComponent(TVexlObject *Value);
    TVexlObject *GetParentComponent() const { return parent_; }
    bool HasParent() const { return parent_ != nullptr; }
    void GetChildren(const std::function<void(TVexlObject *)> &Proc) const;
    void GetAncestors(std::vector<TVexlObject *> &List) const; // root first
    void ForEach(const std::function<void(TVexlObject *, void *)> &Proc, void *Data);
    // Descendants (not the object) that are one of the classes, post-order; all when
    // the list is empty. A class is given as a test on the object.
    using ClassTest = std::function<bool(const TVexlObject *)>;
    void FindAll(std::vector<TVexlObject *> &List, const std::vector<ClassTest> &Classes = {});
    TVexlMaterial *GetMaterial();
    // The material to draw with, without making the own material when it was
    // never used: then scratch is filled as the own material would be.
    TVexlMaterial &MaterialForDrawing(TVexlMaterial &scratch);
    // The own material says no more than the colour does.
    bool MaterialIsPlain() const;

    // ---- published state ----
    const std::string &Ident() const { return ident_; }
    void SetIdent(const std::string &v);
    TColor Color() const { return color_; }
    const std::array<float, 4> &ColorFloats() const { return colorFloats_; }
    virtual void SetColor(TColor Value);
    TVexlMaterial &Material();
    const TVexlMaterial *MaterialIfAny() const { return material_.get(); }
    int MaterialIndex() const { return materialIndex_; }
    virtual void SetMaterialIndex(int Value);
    bool Visible() const { return visible_; }
    virtual void SetVisible(bool Value);
    bool Selected() const { return selected_; }
    virtual void SetSelected(bool Value);
    void SetSelectedQuiet(bool v);
    TVexlDrawType DrawType() const { return drawType_; }
    virtual void SetDrawType(TVexlDrawType Value);
    bool CastShadows() const { return castShadows_; }
    bool ReceiveShadows() const { return receiveShadows_; }
    virtual void SetShadowFlag(int Index, bool Value);
    bool Smooth() const { return smooth_; }
    virtual void SetSmooth(bool Value);
    TVexlXForm &XForm();
    const TVexlXForm *XFormIfAny() const { return xform_.get(); }
    TVexlVertex3 &FirstPoint() { return p1_; }
    TVexlVertex3 &SecondPoint() { return p2_; }
    const TVexlVertex3 &FirstPoint() const { return p1_; }
    const TVexlVertex3 &SecondPoint() const { return p2_; }

    // ---- change notification ----
    virtual void InitBounds();
    void Changed(TVexlPersistent *Sender) override;
    virtual void BeginUpdate();
    virtual void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // ---- geometry ----
    virtual void Draw(GLenum Face, bool Draft);
    virtual TGLMatrixd4 GetLocalMatrix() const;
    virtual TGLArrayd3 GetLocalCenter() const { return {0, 0, 0}; }
    virtual void GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const;
    TGLArrayd3 GetLocalMin() const;
    TGLArrayd3 GetLocalMax() const;
    virtual double GetSizeFactor() const { return 1.0; }
    virtual TGLArrayd3 LocalToAbsolute(TGLArrayd3 Point) const;
    virtual TGLMatrixd4 GetAbsoluteMatrix() const;
    TGLArrayd3 GetAbsoluteCenter() const { return LocalToAbsolute(GetLocalCenter()); }
    void GetAbsoluteExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const;
    TGLArrayd3 GetAbsoluteMin() const { return LocalToAbsolute(GetLocalMin()); }
    TGLArrayd3 GetAbsoluteMax() const { return LocalToAbsolute(GetLocalMax()); }
    // The largest true axis scale of the absolute matrix (the length of a column of
    // its 3x3 block, which holds under rotation) times the size factor.
    virtual double GetAbsoluteRadius() const;
    const TGLArrayd3 &BoundsMin() const { return boundsMin_; }
    const TGLArrayd3 &BoundsMax() const { return boundsMax_; }

    // ---- render passes (the scene drives them) ----
    virtual void RenderChildren(TVexlScene *Scene, int Pass, int Mode);
    virtual void DrawSelectionBox();
    virtual void PassPrepare() {}
    virtual void PassLight(bool /*ShadowPass*/) {}
    virtual void PassOpaque(bool Draft);
    virtual void PassTransparent(bool Draft);
    virtual void PassReflection() {}
    virtual void PassShadowVolumes() {}
    virtual void PassShadowStencil() {}
    virtual void PassShadowReceiver(bool /*Draft*/) {}
    virtual void PassFinal() {}
    virtual void Clear();
    virtual void RenderPass(TVexlScene *Scene, int Pass, int Mode);
    virtual void DoAction(double /*Time*/) {}

    // ---- streaming ----
    virtual VexlNode WriteTo() const;
    virtual void ReadFrom(const VexlNode &node);
    virtual void SaveToFile(const std::string &FileName) const;
    virtual void LoadFromFile(const std::string &FileName);
    virtual void SaveToTextFile(const std::string &FileName) const;
    virtual void LoadFromTextFile(const std::string &FileName);
    // Before the properties are read: resets that make absent values read back as 0.
    virtual void ReadState();
    virtual void WriteProps(VexlPropWriter w) const;
    // False when the property is unknown or its value unfit; reading skips it.
    virtual bool ReadProp(std::string_view name, const VexlValue &v);

    // Ident, Color, the six flags, both points and the material; no notification.
    virtual void Assign(const TVexlObject &Source);

    // Live scene objects of the whole library.
    static long LiveObjects();

    // ---- drawing many children at once ----
    // A parent with at least this many children draws its plain shapes from
    // vertex buffers instead of one by one (see vexlbatch.h).
    static void SetBatchThreshold(int children);
    static int BatchThreshold();
    // Drawn like every other plain shape: visible, no children, not selected, no
    // shadows, no material of its own or from the library.
    bool BatchEligible() const;
    // Adds the shape's vertexes to a batch; false when it must draw itself.
    virtual bool AppendToBatch(TVexlBatchBuilder &) const { return false; }
    const TVexlBatch *Batch() const { return batch_.get(); }
    bool ColourWasSet() const { return colourSet_; }

protected:
    void WriteColoredProps(VexlPropWriter w) const;
    bool ReadColoredProp(std::string_view name, const VexlValue &v);
    template <class T> bool setFlag(T &field, T value)
    {
        if (field == value)
            return false;
        field = value;
        Changed(this);
        return true;
    }

    TGLArrayd3 boundsMin_{}, boundsMax_{};

private:
    void readChildren(const VexlNode &node);
    void parentBatchDirty() const;
    void detachFromParent();
    // The scene library's material the index names; none without a library or
    // when the index is outside it.
    TVexlMaterial *libraryMaterial() const;
    void setFreshMaterialColour(TVexlMaterial &m) const;

    std::string ident_;
    TVexlObject *parent_ = nullptr;
    std::vector<TVexlObject *> children_;
    TVexlScene *scene_ = nullptr;
    std::array<float, 4> colorFloats_;
    TColor color_ = clSilver;
    int materialIndex_ = -1;
    int updateCount_ = 0;
    bool visible_ = true, selected_ = false;
    TVexlDrawType drawType_ = TVexlDrawType::dtFill;
    bool castShadows_ = false, receiveShadows_ = false, smooth_ = true;
    bool colourSet_ = false; // a material made later takes the colour set before it
    // Made on first use: a tool path holds a million objects that never touch them.
    std::unique_ptr<TVexlMaterial> material_;
    std::unique_ptr<TVexlXForm> xform_;
    TVexlVertex3 p1_, p2_;
    std::unique_ptr<TVexlBatch> batch_;
};

class TVexlColoredObject : public TVexlObject
{
public:
    using TVexlObject::TVexlObject;
    const char *ClassName() const override { return "TVexlColoredObject"; }
    void PassOpaque(bool Draft) override;
    void PassTransparent(bool Draft) override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

protected:
    void drawWith(TVexlMaterial &m, bool Draft);
};

class TVexlShadowedObject : public TVexlColoredObject
{
public:
    using TVexlColoredObject::TVexlColoredObject;
    const char *ClassName() const override { return "TVexlShadowedObject"; }
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;
};

class TVexlReflexedObject : public TVexlShadowedObject
{
public:
    using TVexlShadowedObject::TVexlShadowedObject;
    const char *ClassName() const override { return "TVexlReflexedObject"; }
    double Reflection() const { return reflection_; }
    void SetReflection(double v);
    const std::array<TGLArrayd3, 3> &PlanePoints() const { return planePoints_; }
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

protected:
    std::array<TGLArrayd3, 3> planePoints_{};

private:
    double reflection_ = 0;
};

class TVexlShape : public TVexlColoredObject
{
public:
    using TVexlColoredObject::TVexlColoredObject;
    const char *ClassName() const override { return "TVexlShape"; }
    float Width() const { return width_; }
    // A negative value, or one that is not a number, becomes 1.0.
    void SetWidth(float v);
    void PassOpaque(bool Draft) override;
    void PassTransparent(bool Draft) override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    float width_ = 1.0f;
};

class TVexlLineShape : public TVexlShape
{
public:
    using TVexlShape::TVexlShape;
    const char *ClassName() const override { return "TVexlLineShape"; }
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle v) { setFlag(style_, v); }
    // Stipple pattern of a style; 0 for psClear, and -1 for psSolid (no stipple).
    static int StipplePattern(TPenStyle s);
    void Draw(GLenum Face, bool Draft) override;
    virtual void DrawLines(GLenum /*Face*/, bool /*Draft*/) {}
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    TPenStyle style_ = TPenStyle::psSolid;
};

// ---- class registry: the only classes a scene file can build ----
using TVexlFactory = std::function<TVexlObject *()>;
void RegisterVexlClass(const std::string &className, TVexlFactory factory);
TVexlObject *CreateVexlObject(const std::string &className); // none when unknown
template <class T> void RegisterVexlClass()
{
    T probe;
    RegisterVexlClass(probe.ClassName(), [] { return new T(); });
}

// Shows the warning about scene objects still alive; run by the program at its
// end while the application object lives. Tests replace the reporter.
void ReportLeakedObjects();
void SetLeakReporter(std::function<void(const std::string &)> reporter);

// Enumeration names as they stand in scene files.
const char *DrawTypeName(TVexlDrawType t);
const char *PenStyleName(TPenStyle s);

} // namespace vexl

/*
 * Runs the scene tree: objects own their children, pass changes up to their parent, draw
 * themselves pass by pass and stream themselves as nodes. A change marks the object's own batch
 * stale and climbs to the parent unless an update is open. RenderPass applies the transform, draws
 * the children, singly or through a batch, and then calls the method for the pass. Loading parses
 * a file into a node tree, clears the object, resets what the writer omits when zero, and builds
 * children by class name from a registry. The derived bases at the end add materials, shadows,
 * reflection and line styles.
 */
#include "viewer3d/scene/vexlobject.h"

#include "platform/app/textfile.h"
#include "viewer3d/scene/vexlbatch.h"
#include "viewer3d/scene/vexlscene.h"

#include <GL/glu.h>
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

namespace vexl {

void RegisterBuiltInClasses(); // vexlregistry.cpp

namespace {
// Raised in the constructor and lowered in the destructor of TVexlObject. It is a plain long, so
// objects must be created and deleted on one thread.
long liveObjects = 0;
// Number of children from which RenderChildren() uses a batch: 255 are drawn one by one, 256 go
// through the batch.
int batchThreshold = 256;

// A local static is built on first use, so a class can be registered during static initialisation
// whatever the order of the source files.
std::map<std::string, TVexlFactory> &registry()
{
    static std::map<std::string, TVexlFactory> r;
    return r;
}

std::function<void(const std::string &)> &leakReporter()
{
    static std::function<void(const std::string &)> r;
    return r;
}

// Static destruction runs after the application object is gone, so at that
// point a leak can only be told on the error stream.
struct LeakCheckAtExit
{
    ~LeakCheckAtExit()
    {
        if (liveObjects > 0 && !leakReporter())
            std::fprintf(stderr, "There is Vexl-Objects leek (%ld)\n", liveObjects);
    }
} leakCheckAtExit;

// Refuses other kinds instead of converting them, and leaves out untouched on failure. Callers
// pass an uninitialised bool and may read it only after a true result.
bool readBool(const VexlValue &v, bool &out)
{
    if (v.kind != VexlValue::Kind::Bool)
        return false;
    out = v.b;
    return true;
}

// The 32-bit check comes before the cast, so a larger number is refused rather than cut down to
// some other colour.
bool readColor(const VexlValue &v, TColor &out)
{
    if (!v.isInt32())
        return false;
    out = TColor(v.i);
    return true;
}

QString qpath(const std::string &s) { return QString::fromStdString(s); }

// Turns file errors into VexlError, so callers have one type to catch. The view only borrows the
// bytes, which therefore have to live until decoding has returned.
VexlNode readSceneFile(const std::string &FileName, bool text)
{
    QByteArray bytes;
    try {
        bytes = pelvane::readFileBytes(qpath(FileName));
    } catch (const pelvane::FileError &) {
        throw VexlError("Cannot open file \"" + FileName + "\"");
    }
    std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    return text ? DecodeText(view) : DecodeBinary(view);
}

void writeSceneFile(const std::string &FileName, const std::string &bytes)
{
    try {
        pelvane::writeFileAtomically(qpath(FileName), QByteArray(bytes.data(), qsizetype(bytes.size())));
    } catch (const pelvane::FileError &) {
        throw VexlError("Cannot create file \"" + FileName + "\"");
    }
}

// Both tables are indexed by the enum value when writing, and the index found when reading is cast
// back to the enum. A new enumerator needs its name at the same position, or files load with the
// wrong style.
const char *const drawTypeNames[] = {"dtLine", "dtFill"};
const char *const penStyleNames[] = {"psSolid",      "psDash",  "psDot",        "psDashDot",
                                     "psDashDotDot", "psClear", "psInsideFrame"};
} // namespace

const char *DrawTypeName(TVexlDrawType t) { return drawTypeNames[int(t)]; }

const char *PenStyleName(TPenStyle s) { return penStyleNames[int(s)]; }

// Registering a name again replaces the earlier factory.
void RegisterVexlClass(const std::string &className, TVexlFactory factory) { registry()[className] = std::move(factory); }


// Returns null for an unknown name; readChildren() relies on that to drop the node. The caller
// receives a raw pointer and has to attach or delete the object.
TVexlObject *CreateVexlObject(const std::string &className)
{
    // The static initialiser runs the registration once, on the first call and before the lookup
    // below.
    static const bool registered = (RegisterBuiltInClasses(), true);
    (void)registered;
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : it->second();
}

void SetLeakReporter(std::function<void(const std::string &)> reporter) { leakReporter() = std::move(reporter); }

// Without a reporter this opens a message box, so it has to run while the application object still
// exists.
void ReportLeakedObjects()
{
    if (liveObjects <= 0)
        return;
    std::string text = "There is Vexl-Objects leek (" + std::to_string(liveObjects) + ")";
    if (leakReporter())
        leakReporter()(text);
    else
        QMessageBox::critical(nullptr, QStringLiteral("Warning"), QString::fromStdString(text));
}

// ---------------- TVexlVertex3 ----------------

void TVexlVertex3::SetCoord(int Index, double Value)
{
    // A bad index is ignored, and an equal value causes no callback.
    if (Index < 0 || Index > 2 || c_[Index] == Value)
        return;
    c_[Index] = Value;
    if (sink_)
        sink_->Changed(this);
}

// Replaces all three coordinates with a single callback. Unlike SetCoord() it tells the sink even
// when the point stays the same.
void TVexlVertex3::SetPoint(double X, double Y, double Z)
{
    c_ = {X, Y, Z};
    if (sink_)
        sink_->Changed(this);
}

// Zeros are left out, so a reader must start from zero. A scale of (2, 0, 2) writes only X and Z,
// and TVexlXForm::Reset() supplies the 0 for Y.
void TVexlVertex3::WriteProps(VexlPropWriter w) const
{
    static const char *names[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k)
        if (c_[k] != 0)
            w.Double(names[k], c_[k]);
}

bool TVexlVertex3::ReadProp(std::string_view name, const VexlValue &v)
{
    int k = name == "X" ? 0 : name == "Y" ? 1 : name == "Z" ? 2 : -1;
    if (k < 0 || !v.isNumber())
        return false;
    SetCoord(k, v.number());
    return true;
}

// ---------------- TVexlXForm ----------------

TVexlXForm::TVexlXForm(TVexlChangeSink *sink) : translate_(this), scale_(this), rotate_(this), sink_(sink) {}

// Prepares for reading a stream, where a missing coordinate means 0; that is why the scale becomes
// 0 and not 1. The sink is not told.
void TVexlXForm::Reset()
{
    base_.reset();
    stored_.reset();
    translate_.SetQuiet({0, 0, 0});
    scale_.SetQuiet({0, 0, 0});
    rotate_.SetQuiet({0, 0, 0});
    // The final matrix follows the reset values, so what is drawn is what the
    // properties say (a zero scale), not a stale identity.
    Recalculate();
}

// Builds the final matrix as base, translation, rotation about X, Y and Z, scale, then the stored
// matrix. As in GetAbsoluteMatrix(), the first operand of the product is the outer one, so the
// stored matrix acts on a point before the scale does. In that product m is both operand and
// result, which MatrixMultiply() has to support.
void TVexlXForm::Recalculate()
{
    TGLMatrixd4 m = BaseMatrix();
    MatrixTranslate(m, translate_.Point());
    MatrixRotate(m, rotate_.X(), 1, 0, 0);
    MatrixRotate(m, rotate_.Y(), 0, 1, 0);
    MatrixRotate(m, rotate_.Z(), 0, 0, 1);
    MatrixScale(m, scale_.Point());
    if (stored_)
        MatrixMultiply(m, *stored_, m);
    final_ = m;
    // PushTransform(), MultTransform() and PopTransform() all test this flag. It must not change
    // between a push and its pop, or the OpenGL matrix stack goes out of balance.
    notIdentity_ = !MatrixIsIdentity(final_);
}

void TVexlXForm::recalculateAndTell()
{
    Recalculate();
    if (sink_)
        sink_->Changed(this);
}

// The stored matrix starts as the identity and collects ScaleBy(), TranslateBy() and
// RotateAround() calls, each one applied on top of what is already there.
TGLMatrixd4 &TVexlXForm::stored()
{
    if (!stored_)
        stored_ = std::make_unique<TGLMatrixd4>(IdentityMatrix);
    return *stored_;
}

// Replaces the base matrix. WriteProps() writes the stored matrix but not this one, so a matrix
// that has to be saved belongs in SetStoredMatrix().
void TVexlXForm::SetMatrix(const TGLMatrixd4 &M)
{
    base_ = std::make_unique<TGLMatrixd4>(M);
    recalculateAndTell();
}

void TVexlXForm::SetStoredMatrix(const TGLMatrixd4 &M)
{
    stored() = M;
    recalculateAndTell();
}

void TVexlXForm::ScaleBy(double SX, double SY, double SZ)
{
    MatrixScale(stored(), SX, SY, SZ);
    recalculateAndTell();
}

void TVexlXForm::TranslateBy(double TX, double TY, double TZ)
{
    MatrixTranslate(stored(), TX, TY, TZ);
    recalculateAndTell();
}

// Read from the last step to the first: the pivot moves to the origin, the turn is made, and the
// pivot moves back. For a quarter turn about Z with pivot (1, 0, 0), the point (2, 0, 0) becomes
// (1, 0, 0), then (0, 1, 0), then (1, 1, 0), while the pivot itself stays put.
void TVexlXForm::RotateAround(double PivotX, double PivotY, double PivotZ, double AxisX, double AxisY, double AxisZ,
                              double Angle)
{
    TGLMatrixd4 &m = stored();
    MatrixTranslate(m, PivotX, PivotY, PivotZ);
    MatrixRotate(m, Angle, AxisX, AxisY, AxisZ);
    MatrixTranslate(m, -PivotX, -PivotY, -PivotZ);
    recalculateAndTell();
}

// Called by the translate, scale and rotate vertices. SetQuiet() on them skips this, so the final
// matrix stays as it was until Recalculate() runs, which Reset() and Assign() do themselves.
void TVexlXForm::Changed(TVexlPersistent *Sender)
{
    Recalculate();
    if (sink_)
        sink_->Changed(Sender);
}

void TVexlXForm::PushTransform() const
{
    if (notIdentity_)
        glPushMatrix();
}

void TVexlXForm::MultTransform() const
{
    if (notIdentity_)
        glMultMatrixd(final_.data());
}

void TVexlXForm::PopTransform() const
{
    if (notIdentity_)
        glPopMatrix();
}

// Copies the matrices instead of sharing them and keeps this object's own sink, which is not told
// about the change.
void TVexlXForm::Assign(const TVexlXForm &src)
{
    base_ = src.base_ ? std::make_unique<TGLMatrixd4>(*src.base_) : nullptr;
    stored_ = src.stored_ ? std::make_unique<TGLMatrixd4>(*src.stored_) : nullptr;
    translate_.SetQuiet(src.translate_.Point());
    scale_.SetQuiet(src.scale_.Point());
    rotate_.SetQuiet(src.rotate_.Point());
    Recalculate();
}

void TVexlXForm::WriteProps(VexlPropWriter w) const
{
    translate_.WriteProps(w.Sub("Translate"));
    scale_.WriteProps(w.Sub("Scale"));
    rotate_.WriteProps(w.Sub("Rotate"));
    // Writes 16 doubles of 8 bytes, 128 in all, lowest byte first whatever the machine's own byte
    // order. The number 1.0 has the bits 0x3FF0000000000000, so six zero bytes are followed by F0
    // and 3F.
    if (stored_ && !MatrixIsIdentity(*stored_)) {
        std::string bytes(128, '\0');
        for (int k = 0; k < 16; ++k) {
            std::uint64_t bits;
            std::memcpy(&bits, &(*stored_)[k], 8);
            for (int b = 0; b < 8; ++b)
                bytes[8 * k + b] = char((bits >> (8 * b)) & 0xFF);
        }
        w.Bytes("Matrix", bytes);
    }
}

bool TVexlXForm::ReadProp(std::string_view name, const VexlValue &v)
{
    // TakePrefix() shortens name to the coordinate's own name, such as X. Once a prefix has
    // matched, the result of that vertex is final and no other branch is tried.
    if (TakePrefix(name, "Translate"))
        return translate_.ReadProp(name, v);
    if (TakePrefix(name, "Scale"))
        return scale_.ReadProp(name, v);
    if (TakePrefix(name, "Rotate"))
        return rotate_.ReadProp(name, v);
    if (name == "Matrix") {
        if (v.kind != VexlValue::Kind::Bytes || v.s.size() != 128)
            return false; // exactly 16 doubles, nothing else
        TGLMatrixd4 m;
        for (int k = 0; k < 16; ++k) {
            // Reverses the packing in WriteProps(). The cast to uint8_t matters where char is
            // signed: F0 would otherwise widen to a negative number and set all the higher bits.
            std::uint64_t bits = 0;
            for (int b = 0; b < 8; ++b)
                bits |= std::uint64_t(std::uint8_t(v.s[8 * k + b])) << (8 * b);
            std::memcpy(&m[k], &bits, 8);
        }
        SetStoredMatrix(m);
        return true;
    }
    return false;
}

// ---------------- TVexlObject ----------------

TVexlObject::TVexlObject(TVexlComponent *AOwner) : TVexlComponent(AOwner), p1_(this), p2_(this)
{
    // Colour floats are the default front diffuse ($C0C0C0) with alpha 0.
    float rgb[3];
    ColorToFloats(clSilver, rgb);
    colorFloats_ = {rgb[0], rgb[1], rgb[2], 0.0f};
    ++liveObjects;
    InitBounds();
}

TVexlObject::~TVexlObject()
{
    // Detaching comes first, while the parent link still exists, so that the parent's batch is
    // marked stale and the parent drops its pointer to this object.
    --liveObjects;
    detachFromParent();
    // Children are freed in index order without detaching themselves.
    std::vector<TVexlObject *> kids;
    // With the list moved out and parent_ cleared, each child's own detachFromParent() returns at
    // once. Otherwise every child would search and erase itself from the list being walked.
    kids.swap(children_);
    for (TVexlObject *c : kids) {
        c->parent_ = nullptr;
        delete c;
    }
}

long TVexlObject::LiveObjects() { return liveObjects; }

void TVexlObject::SetBatchThreshold(int children) { batchThreshold = children; }
int TVexlObject::BatchThreshold() { return batchThreshold; }

// True for a visible, unselected object without shadow flags, children or library material, whose
// own material, if it has one, equals a fresh one. MaterialIsPlain() builds a temporary material,
// so the cheap tests come first. A change to one of these conditions has to mark the parent's
// batch stale.
bool TVexlObject::BatchEligible() const
{
    if (!visible_ || selected_ || castShadows_ || receiveShadows_ || !children_.empty())
        return false;
    if (material_ && !MaterialIsPlain())
        return false;
    return !libraryMaterial();
}

// Marks the batch without sending a change up the tree. It serves the paths that bypass Changed():
// quiet selection, detaching and Assign().
void TVexlObject::parentBatchDirty() const
{
    if (parent_ && parent_->batch_)
        parent_->batch_->dirty = true;
}

void TVexlObject::SetSelectedQuiet(bool v)
{
    if (selected_ == v)
        return;
    selected_ = v;
    parentBatchDirty(); // a selected shape draws itself, with its box
}

void TVexlObject::detachFromParent()
{
    if (!parent_)
        return;
    // Has to come before parent_ is cleared, because the batch is reached through it.
    parentBatchDirty();
    auto &v = parent_->children_;
    // Relies on the rule that an object with a parent is listed in that parent's children, which
    // SetParentComponent() sets up in one go.
    v.erase(std::find(v.begin(), v.end(), this));
    parent_ = nullptr;
    scene_ = nullptr; // a detached object must not keep a scene that may go away
}

// The loop check runs before anything is touched, so a throw leaves the tree as it was. Null just
// detaches. Attaching again to the same parent moves the object to the end of the child list.
void TVexlObject::SetParentComponent(TVexlObject *Value)
{
    // Attaching below itself would make the tree a loop that every walk follows forever.
    for (TVexlObject *a = Value; a; a = a->parent_)
        if (a == this)
            throw VexlError("Cannot attach a scene object below itself");
    detachFromParent();
    if (Value) {
        parent_ = Value;
        Value->children_.push_back(this);
        scene_ = Value->AsScene() ? Value->AsScene() : Value->scene_;
    }
    if (parent_)
        Changed(this);
}

// Proc must not add or remove children of this object, since that would invalidate the running
// iteration.
void TVexlObject::GetChildren(const std::function<void(TVexlObject *)> &Proc) const
{
    for (TVexlObject *c : children_)
        Proc(c);
}

// Puts the ancestors in front of what List already holds, root first and the direct parent last.
void TVexlObject::GetAncestors(std::vector<TVexlObject *> &List) const
{
    std::vector<TVexlObject *> up;
    for (TVexlObject *a = parent_; a; a = a->parent_)
        up.push_back(a);
    List.insert(List.begin(), up.rbegin(), up.rend());
}

// Visits an object before its children. The index loop reads the size anew on each turn, so
// children appended by Proc are visited too, but Proc must not delete the object it is given.
void TVexlObject::ForEach(const std::function<void(TVexlObject *, void *)> &Proc, void *Data)
{
    Proc(this, Data);
    for (std::size_t k = 0; k < children_.size(); ++k)
        children_[k]->ForEach(Proc, Data);
}

// Searches below this object without including it, and lists deeper matches before the child that
// holds them. An empty Classes matches everything; otherwise one passing test is enough.
void TVexlObject::FindAll(std::vector<TVexlObject *> &List, const std::vector<ClassTest> &Classes)
{
    for (TVexlObject *c : children_) {
        c->FindAll(List, Classes);
        bool match = Classes.empty();
        for (const ClassTest &t : Classes)
            match = match || t(c);
        if (match)
            List.push_back(c);
    }
}

// Null without a scene, without a library or with an index outside the library; -1 is the value
// that is not written to files. The material found belongs to the library and is shared by all
// objects with that index.
TVexlMaterial *TVexlObject::libraryMaterial() const
{
    TVexlMaterialLibrary *lib = scene_ ? scene_->MaterialLibrary() : nullptr;
    if (!lib || materialIndex_ < 0 || materialIndex_ >= lib->Materials().Count())
        return nullptr;
    return &lib->Item(materialIndex_)->Material();
}

// The library material wins over the object's own, and the own one is created if needed.
// MaterialForDrawing() looks in the same order but fills scratch instead of creating anything.
TVexlMaterial *TVexlObject::GetMaterial()
{
    if (TVexlMaterial *m = libraryMaterial())
        return m;
    return &Material();
}

// The result may refer to scratch, so scratch has to outlive its use. Drawing therefore leaves
// objects that only have a colour without a material of their own.
TVexlMaterial &TVexlObject::MaterialForDrawing(TVexlMaterial &scratch)
{
    if (TVexlMaterial *m = libraryMaterial())
        return *m;
    if (material_)
        return *material_;
    setFreshMaterialColour(scratch);
    return scratch;
}

// Compares with a material made just as Material() would make it. An object that only went through
// SetColor() stays plain, while a different specular colour, a texture or a transparency ends
// that.
bool TVexlObject::MaterialIsPlain() const
{
    if (!material_)
        return true;
    TVexlMaterial fresh(nullptr);
    setFreshMaterialColour(fresh);
    return !material_->TextureIfAny() && material_->Transparency() == 0
           && material_->FrontFace().SameAs(fresh.FrontFace()) && material_->BackFace().SameAs(fresh.BackFace());
}

void TVexlObject::SetIdent(const std::string &v)
{
    if (ident_ == v)
        return;
    ident_ = v;
    Changed(this);
}

// Until SetColor() has stored a colour, the defaults of the material stand.
void TVexlObject::setFreshMaterialColour(TVexlMaterial &m) const
{
    if (!colourSet_)
        return;
    m.FrontFace().SetAmbientDiffuseQuiet(color_);
    m.BackFace().SetAmbientDiffuseQuiet(color_);
}

TVexlMaterial &TVexlObject::Material()
{
    if (!material_) {
        material_ = std::make_unique<TVexlMaterial>(this);
        setFreshMaterialColour(*material_);
    }
    return *material_;
}

// An equal colour returns early and leaves colourSet_ as it is. With a material present, both
// faces are updated as well.
void TVexlObject::SetColor(TColor Value)
{
    if (Value == color_)
        return;
    color_ = Value;
    colourSet_ = true;
    if (material_) {
        material_->FrontFace().SetAmbientDiffuse(Value);
        material_->BackFace().SetAmbientDiffuse(Value);
        // Index 1 is diffuse. The floats take over the alpha of the front face here, while the
        // branch below keeps the old alpha.
        const auto &f = material_->FrontFace().ColorFloats(1);
        colorFloats_ = f;
    } else {
        ColorToFloats(Value, colorFloats_.data()); // alpha stays
    }
    Changed(this);
}

void TVexlObject::SetMaterialIndex(int Value) { setFlag(materialIndex_, Value); }
void TVexlObject::SetVisible(bool Value) { setFlag(visible_, Value); }
void TVexlObject::SetSelected(bool Value) { setFlag(selected_, Value); }
void TVexlObject::SetDrawType(TVexlDrawType Value) { setFlag(drawType_, Value); }
void TVexlObject::SetSmooth(bool Value) { setFlag(smooth_, Value); }

// Index 0 is casting and 1 is receiving; other values are ignored.
void TVexlObject::SetShadowFlag(int Index, bool Value)
{
    if (Index == 0)
        setFlag(castShadows_, Value);
    else if (Index == 1)
        setFlag(receiveShadows_, Value);
}

TVexlXForm &TVexlObject::XForm()
{
    if (!xform_) {
        xform_ = std::make_unique<TVexlXForm>(this);
        // A new transform has unit scale, set quietly so that merely asking for the transform does
        // not report a change.
        xform_->Scale().SetQuiet({1, 1, 1});
    }
    return *xform_;
}

void TVexlObject::InitBounds()
{
    boundsMin_ = {-0.5, -0.5, -0.5};
    boundsMax_ = {0.5, 0.5, 0.5};
}

// The own batch is marked even during an update; only the report to the parent waits for
// EndUpdate(). Sender is passed on unchanged, so ancestors learn where the change began.
void TVexlObject::Changed(TVexlPersistent *Sender)
{
    if (batch_)
        batch_->dirty = true;
    if (updateCount_ == 0 && parent_)
        parent_->Changed(Sender);
}

void TVexlObject::BeginUpdate() { ++updateCount_; }

// Only the call that brings the count to 0 reports, so nested updates end in one report. It is
// sent whether or not anything changed, and a call without a BeginUpdate() reports too.
void TVexlObject::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
    if (updateCount_ == 0)
        Changed(this);
}

void TVexlObject::Draw(GLenum, bool) {}

TGLMatrixd4 TVexlObject::GetLocalMatrix() const { return xform_ ? xform_->GetMatrix() : IdentityMatrix; }

void TVexlObject::GetLocalExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const
{
    Min = {-0.5, -0.5, -0.5};
    Max = {0.5, 0.5, 0.5};
}

TGLArrayd3 TVexlObject::GetLocalMin() const
{
    TGLArrayd3 mn, mx;
    GetLocalExtents(mn, mx);
    return mn;
}

TGLArrayd3 TVexlObject::GetLocalMax() const
{
    TGLArrayd3 mn, mx;
    GetLocalExtents(mn, mx);
    return mx;
}

// Applies the own matrix first and then that of each ancestor up to the root, the same order as
// the product in GetAbsoluteMatrix().
TGLArrayd3 TVexlObject::LocalToAbsolute(TGLArrayd3 Point) const
{
    if (xform_)
        MatrixTransformPoint(xform_->FinalMatrix(), Point);
    return parent_ ? parent_->LocalToAbsolute(Point) : Point;
}

TGLMatrixd4 TVexlObject::GetAbsoluteMatrix() const
{
    if (!parent_)
        return GetLocalMatrix();
    TGLMatrixd4 m;
    MatrixMultiply(parent_->GetAbsoluteMatrix(), GetLocalMatrix(), m);
    return m;
}

void TVexlObject::GetAbsoluteExtents(TGLArrayd3 &Min, TGLArrayd3 &Max) const
{
    GetLocalExtents(Min, Max);
    Min = LocalToAbsolute(Min);
    Max = LocalToAbsolute(Max);
}

// The first three columns of the matrix are the transformed axes, and their lengths are the
// scales. With scales 1, 3 and 2 the size factor is multiplied by 3.
double TVexlObject::GetAbsoluteRadius() const
{
    TGLMatrixd4 m = GetAbsoluteMatrix();
    double largest = 0;
    for (int c = 0; c < 3; ++c)
        largest = std::max(largest, VectorLength({m[4 * c], m[4 * c + 1], m[4 * c + 2]}));
    return largest * GetSizeFactor();
}

void TVexlObject::RenderChildren(TVexlScene *Scene, int Pass, int Mode)
{
    // Selection never uses the batch, because each child has to be drawn under its own name to be
    // told apart.
    if (Mode != rmSelect && int(children_.size()) >= batchThreshold) {
        if (!batch_)
            batch_ = std::make_unique<TVexlBatch>();
        // Prepare() returns the children that still have to draw themselves; the batch covers the
        // rest.
        const std::vector<TVexlObject *> &others = batch_->Prepare(*this);
        batch_->Draw(Scene, Pass);
        for (std::size_t k = 0; k < others.size(); ++k)
            others[k]->RenderPass(Scene, Pass, Mode);
        return;
    }
    for (std::size_t k = 0; k < children_.size(); ++k)
        children_[k]->RenderPass(Scene, Pass, Mode);
}

void TVexlObject::PassOpaque(bool Draft)
{
    Draw(GL_FRONT_AND_BACK, Draft);
    if (selected_)
        DrawSelectionBox();
}

void TVexlObject::PassTransparent(bool Draft)
{
    Draw(GL_FRONT_AND_BACK, Draft);
    if (selected_)
        DrawSelectionBox();
}

void TVexlObject::Clear()
{
    BeginUpdate();
    // The loop ends only because a deleted child takes itself out of children_, so the parent
    // links have to be right.
    while (!children_.empty())
        delete children_.back(); // last first; each detaches itself
    EndUpdate();
}

// Draws the local bounds as a dashed box: two loops of four edges and four joining lines make the
// 12 edges, and the eight corners follow as points. The saved attribute groups restore lighting,
// line and point state, but not the current colour, which is left white.
void TVexlObject::DrawSelectionBox()
{
    TGLArrayd3 a, b;
    GetLocalExtents(a, b);
    glPushAttrib(GL_LIGHTING_BIT | GL_LINE_BIT | GL_POINT_BIT);
    glEnable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glLineStipple(1, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    glPointSize(3);
    glColor3d(0.7, 0.7, 0.7);
    glBegin(GL_LINE_LOOP);
    glVertex3d(a[0], a[1], a[2]);
    glVertex3d(b[0], a[1], a[2]);
    glVertex3d(b[0], b[1], a[2]);
    glVertex3d(a[0], b[1], a[2]);
    glEnd();
    glBegin(GL_LINE_LOOP);
    glVertex3d(a[0], a[1], b[2]);
    glVertex3d(b[0], a[1], b[2]);
    glVertex3d(b[0], b[1], b[2]);
    glVertex3d(a[0], b[1], b[2]);
    glEnd();
    glBegin(GL_LINES);
    const double xs[2] = {a[0], b[0]}, ys[2] = {a[1], b[1]};
    for (double x : xs)
        for (double y : ys) {
            glVertex3d(x, y, a[2]);
            glVertex3d(x, y, b[2]);
        }
    glEnd();
    glColor3d(1, 1, 1);
    glBegin(GL_POINTS);
    for (double x : xs)
        for (double y : ys) {
            glVertex3d(x, y, a[2]);
            glVertex3d(x, y, b[2]);
        }
    glEnd();
    glPopAttrib();
}

// An invisible object hides its whole subtree, since the return comes before the children. The
// transform is pushed around both the children and the object's own drawing.
void TVexlObject::RenderPass(TVexlScene *Scene, int Pass, int Mode)
{
    if (!visible_)
        return;
    const TVexlXForm *xf = xform_.get();
    if (xf) {
        xf->PushTransform();
        xf->MultTransform();
    }
    // Children are drawn before the own name is pushed, so in selection mode a hit on a child does
    // not also carry this object's name.
    RenderChildren(Scene, Pass, Mode);
    if (Mode == rmSelect) {
        glPushName(Scene ? Scene->SelectionName(this) : 0);
        Draw(GL_FRONT_AND_BACK, false);
        glPopName();
    } else {
        bool draft = Mode == rmQuick || drawType_ == TVexlDrawType::dtLine;
        switch (Pass) {
        case 0: PassPrepare(); break;
        case 2: PassLight(false); break;
        case 3: PassLight(true); break;
        case 4: PassOpaque(draft); break;
        // Passes 5 and 6 split the opaque objects while shadows are on: those that do not receive
        // shadows are drawn in 5, the receivers in 6. With shadows off both do nothing.
        case 5:
            if (Scene && Scene->Shadows() && !receiveShadows_)
                PassOpaque(draft);
            break;
        case 6:
            if (Scene && Scene->Shadows() && receiveShadows_)
                PassOpaque(draft);
            break;
        case 7: PassReflection(); break;
        case 8: PassShadowVolumes(); break;
        case 9: PassShadowStencil(); break;
        case 10: PassShadowReceiver(draft); break;
        case 11: PassTransparent(draft); break;
        case 12: PassFinal(); break;
        default: break;
        }
    }
    if (xf)
        xf->PopTransform();
}

// ---- streaming ----

void TVexlObject::WriteProps(VexlPropWriter w) const
{
    if (!ident_.empty())
        w.String("Ident", ident_);
    if (xform_) {
        xform_->WriteProps(w.Sub("XForm"));
    } else {
        // The reader resets the scale to 0, so leaving the transform out would load the object
        // with no size. A temporary unit-scale transform is written instead.
        TVexlXForm fresh(nullptr);
        fresh.Scale().SetQuiet({1, 1, 1});
        fresh.WriteProps(w.Sub("XForm"));
    }
}

bool TVexlObject::ReadProp(std::string_view name, const VexlValue &v)
{
    if (name == "Ident") {
        if (v.kind != VexlValue::Kind::String)
            return false;
        SetIdent(v.s);
        return true;
    }
    if (TakePrefix(name, "XForm"))
        return XForm().ReadProp(name, v);
    return false;
}

void TVexlObject::WriteColoredProps(VexlPropWriter w) const
{
    // Colour is written before the material. SetColor() overwrites ambient and diffuse of an
    // existing material, so the material values have to follow to have the last word.
    if (color_ != clSilver)
        w.Int("Color", color_);
    if (material_) {
        material_->WriteProps(w.Sub("Material"));
    } else if (colourSet_) {
        // This method is const and cannot create the own material, so a temporary one in the
        // object's colour is written.
        TVexlMaterial m(nullptr);
        setFreshMaterialColour(m);
        m.WriteProps(w.Sub("Material"));
    }
    if (materialIndex_ != -1)
        w.Int("MaterialIndex", materialIndex_);
    if (!visible_)
        w.Bool("Visible", visible_);
    if (selected_)
        w.Bool("Selected", selected_);
    if (drawType_ != TVexlDrawType::dtFill)
        w.Ident("DrawType", DrawTypeName(drawType_));
}

bool TVexlObject::ReadColoredProp(std::string_view name, const VexlValue &v)
{
    if (name == "Color") {
        TColor c;
        if (!readColor(v, c))
            return false;
        SetColor(c);
        return true;
    }
    if (TakePrefix(name, "Material"))
        return Material().ReadProp(name, v);
    if (name == "MaterialIndex") {
        if (!v.isInt32())
            return false;
        SetMaterialIndex(int(v.i));
        return true;
    }
    bool b;
    if (name == "Visible" && readBool(v, b)) {
        SetVisible(b);
        return true;
    }
    if (name == "Selected" && readBool(v, b)) {
        SetSelected(b);
        return true;
    }
    if (name == "DrawType") {
        const int k = v.identIndex(drawTypeNames, 2);
        if (k < 0)
            return false;
        SetDrawType(TVexlDrawType(k));
        return true;
    }
    return false;
}

// Has to run before the properties are read, because values that the writer omits when zero must
// start at zero.
void TVexlObject::ReadState()
{
    XForm().Reset();
    if (material_)
        material_->ResetTextureTiling();
}

VexlNode TVexlObject::WriteTo() const
{
    VexlNode n;
    n.className = ClassName();
    n.name = Name();
    VexlPropWriter w(n.props);
    WriteProps(w);
    for (const TVexlObject *c : children_)
        n.children.push_back(c->WriteTo());
    return n;
}

void TVexlObject::readChildren(const VexlNode &node)
{
    for (const VexlNode &cn : node.children) {
        // Only registered scene classes are built; anything else is dropped with
        // its whole subtree.
        TVexlObject *child = CreateVexlObject(cn.className);
        if (!child)
            continue;
        // Attached before anything is read, so the tree already owns the child if a later step
        // throws.
        child->SetParentComponent(this);
        try {
            child->SetName(cn.name);
        } catch (const VexlError &) {
            // a bad name is a faulty property: skipped
        }
        child->ReadState();
        for (const VexlProp &p : cn.props)
            child->ReadProp(p.name, p.value);
        child->readChildren(cn);
    }
}

// Replaces the children and applies the node's properties to this object; the class and name in
// the node are not looked at. The outer update also covers the one in Clear(), so listeners get
// one report at the end.
void TVexlObject::ReadFrom(const VexlNode &node)
{
    BeginUpdate();
    try {
        Clear();
        ReadState();
        for (const VexlProp &p : node.props)
            ReadProp(p.name, p.value); // a faulty property is skipped
        readChildren(node);
    } catch (...) {
        // Without this the count would stay raised after a failed load, and the object would never
        // report a change again.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TVexlObject::SaveToFile(const std::string &FileName) const { writeSceneFile(FileName, EncodeBinary(WriteTo())); }

void TVexlObject::LoadFromFile(const std::string &FileName)
{
    VexlNode n = readSceneFile(FileName, false); // parsed whole before anything changes
    ReadFrom(n);
}

void TVexlObject::SaveToTextFile(const std::string &FileName) const { writeSceneFile(FileName, EncodeText(WriteTo())); }

void TVexlObject::LoadFromTextFile(const std::string &FileName)
{
    VexlNode n = readSceneFile(FileName, true);
    ReadFrom(n);
}

// The fields are written directly and not through their setters, hence the mark on the parent's
// batch. Parent, children and transform stay as they are.
void TVexlObject::Assign(const TVexlObject &Source)
{
    if (&Source == this)
        return;
    parentBatchDirty();
    ident_ = Source.ident_;
    color_ = Source.color_;
    colorFloats_ = Source.colorFloats_;
    colourSet_ = Source.colourSet_;
    visible_ = Source.visible_;
    selected_ = Source.selected_;
    drawType_ = Source.drawType_;
    castShadows_ = Source.castShadows_;
    receiveShadows_ = Source.receiveShadows_;
    smooth_ = Source.smooth_;
    p1_.SetQuiet(Source.p1_.Point());
    p2_.SetQuiet(Source.p2_.Point());
    // The material goes with the colour, so the copy draws in the colour it reports.
    if (Source.material_) {
        Material().Assign(*Source.material_);
    } else {
        // Without a material of its own, the object falls back to the colour copied above.
        material_.reset();
    }
}

// ---------------- intermediate bases ----------------

void TVexlColoredObject::drawWith(TVexlMaterial &m, bool Draft)
{
    // The selection box comes after Restore(), so the material does not affect it.
    m.Apply(GL_FRONT_AND_BACK);
    Draw(GL_FRONT_AND_BACK, Draft);
    m.Restore();
    if (Selected())
        DrawSelectionBox();
}

// Together with PassTransparent() this draws the object in just one of the two passes, chosen by
// the material's transparency.
void TVexlColoredObject::PassOpaque(bool Draft)
{
    TVexlMaterial scratch(nullptr);
    TVexlMaterial &m = MaterialForDrawing(scratch);
    if (!m.IsTransparent())
        drawWith(m, Draft);
}

void TVexlColoredObject::PassTransparent(bool Draft)
{
    TVexlMaterial scratch(nullptr);
    TVexlMaterial &m = MaterialForDrawing(scratch);
    if (m.IsTransparent())
        drawWith(m, Draft);
}

void TVexlColoredObject::WriteProps(VexlPropWriter w) const
{
    TVexlObject::WriteProps(w);
    WriteColoredProps(w);
}

bool TVexlColoredObject::ReadProp(std::string_view name, const VexlValue &v)
{
    // The base class gets the first chance, and the coloured properties are tried only if it
    // refuses the name or the value.
    return TVexlObject::ReadProp(name, v) || ReadColoredProp(name, v);
}

void TVexlShadowedObject::WriteProps(VexlPropWriter w) const
{
    TVexlColoredObject::WriteProps(w);
    if (CastShadows())
        w.Bool("CastShadows", true);
    if (ReceiveShadows())
        w.Bool("ReceiveShadows", true);
}

bool TVexlShadowedObject::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlColoredObject::ReadProp(name, v))
        return true;
    bool b;
    if (name == "CastShadows" && readBool(v, b)) {
        SetShadowFlag(0, b);
        return true;
    }
    if (name == "ReceiveShadows" && readBool(v, b)) {
        SetShadowFlag(1, b);
        return true;
    }
    return false;
}

void TVexlReflexedObject::SetReflection(double v) { setFlag(reflection_, v); }

void TVexlReflexedObject::WriteProps(VexlPropWriter w) const
{
    TVexlShadowedObject::WriteProps(w);
    if (reflection_ != 0)
        w.Double("Reflection", reflection_);
}

bool TVexlReflexedObject::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlShadowedObject::ReadProp(name, v))
        return true;
    if (name == "Reflection" && v.isNumber()) {
        SetReflection(v.number());
        return true;
    }
    return false;
}

void TVexlShape::SetWidth(float v)
{
    // Written as a negated test so that NaN is caught too: both -2 and NaN become 1, while 0 is
    // kept.
    if (!(v >= 0))
        v = 1.0f;
    setFlag(width_, v);
}

void TVexlShape::PassOpaque(bool Draft)
{
    TVexlMaterial scratch(nullptr);
    TVexlMaterial &m = MaterialForDrawing(scratch);
    // Smooth shapes are skipped here because PassTransparent() draws them even when their material
    // is opaque.
    if (!m.IsTransparent() && !Smooth())
        drawWith(m, Draft);
}

void TVexlShape::PassTransparent(bool Draft)
{
    TVexlMaterial scratch(nullptr);
    TVexlMaterial &m = MaterialForDrawing(scratch);
    if (m.IsTransparent()) {
        drawWith(m, Draft);
    } else if (Smooth()) {
        // A barely transparent copy turns blending on for the smoothed edges.
        TVexlMaterial copy(nullptr);
        // The change is made on a copy without a sink, so the object's material keeps its value
        // and no change is reported.
        copy.Assign(m);
        copy.SetTransparency(0.00001f);
        drawWith(copy, Draft);
    }
}

void TVexlShape::WriteProps(VexlPropWriter w) const
{
    TVexlColoredObject::WriteProps(w);
    if (width_ != 0)
        w.Double("Width", width_);
    if (!Smooth())
        w.Bool("Smooth", false);
}

bool TVexlShape::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlColoredObject::ReadProp(name, v))
        return true;
    if (name == "Width" && v.isNumber()) {
        // Goes through SetWidth(), so a negative width in a file also becomes 1.
        SetWidth(float(v.number()));
        return true;
    }
    bool b;
    if (name == "Smooth" && readBool(v, b)) {
        SetSmooth(b);
        return true;
    }
    return false;
}

// Gives the 16-bit OpenGL pattern, read from the lowest bit, or -1 for no stippling. In 0xFFC3
// bits 2 to 5 are clear, so 4 of 16 steps are a gap; 0x0000 draws nothing and 0xFFFF an unbroken
// line.
int TVexlLineShape::StipplePattern(TPenStyle s)
{
    switch (s) {
    case TPenStyle::psSolid: return -1;
    case TPenStyle::psDash: return 0xFFC3;
    case TPenStyle::psDot: return 0xCCCC;
    case TPenStyle::psDashDot: return 0xFFCC;
    case TPenStyle::psDashDotDot: return 0xFCCC;
    case TPenStyle::psClear: return 0x0000;
    case TPenStyle::psInsideFrame: return 0xFFFF;
    }
    return -1;
}

void TVexlLineShape::Draw(GLenum Face, bool Draft)
{
    // Saves width, stipple and smoothing together, so the pop below keeps this line's style from
    // leaking into the next object.
    glPushAttrib(GL_LINE_BIT);
    glLineWidth(Width());
    int pattern = StipplePattern(style_);
    // The test includes 0, so that psClear does turn stippling on and hides the line.
    if (pattern >= 0) {
        glLineStipple(1, GLushort(pattern));
        glEnable(GL_LINE_STIPPLE);
    }
    glNormal3b(127, 0, 0);
    if (Smooth())
        glEnable(GL_LINE_SMOOTH);
    DrawLines(Face, Draft);
    glPopAttrib();
}

void TVexlLineShape::WriteProps(VexlPropWriter w) const
{
    TVexlShape::WriteProps(w);
    if (style_ != TPenStyle::psSolid)
        w.Ident("Style", PenStyleName(style_));
}

bool TVexlLineShape::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlShape::ReadProp(name, v))
        return true;
    if (name == "Style") {
        // The count is taken from the last enumerator, 6 + 1 = 7 names, so psInsideFrame has to
        // stay last.
        const int k = v.identIndex(penStyleNames, int(TPenStyle::psInsideFrame) + 1);
        if (k < 0)
            return false;
        SetStyle(TPenStyle(k));
        return true;
    }
    return false;
}

} // namespace vexl

/*
 * Drives a frame as a sequence of numbered passes over the object tree, and runs the same tree in
 * OpenGL selection mode to find objects under a pick rectangle. Render sets the camera and chooses
 * which passes run and in what order; RenderPass sets the GL state a pass needs, hands it to the
 * children and mostly puts the state back. Passes share members: pass 8 restarts the shadow-light
 * count that pass 9 depends on, so their order matters. Changes to the scene end in Changed, which
 * repaints the attached panels.
 */
#include "viewer3d/scene/vexlscene.h"

#include "viewer3d/scene/vexlaccum.h"
#include "viewer3d/scene/vexlcamera.h"

#include <GL/glu.h>
#include <QOpenGLContext>
#include <algorithm>

namespace vexl {

namespace {
std::function<bool()> &blendProbe()
{
    static std::function<bool()> probe;
    return probe;
}

bool blendEquationAvailable()
{
    // A probe that has been set decides alone, without a GL context; otherwise the current context
    // is asked, and having none counts as not available.
    if (blendProbe())
        return blendProbe()();
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx && ctx->getProcAddress("glBlendEquationEXT") != nullptr;
}

void blendEquationReverseSubtract()
{
    using Fn = void (*)(GLenum);
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return;
    if (auto fn = reinterpret_cast<Fn>(ctx->getProcAddress("glBlendEquationEXT")))
        fn(GL_FUNC_REVERSE_SUBTRACT);
}

void resetSelected(TVexlObject *o, void *)
{
    o->SetSelectedQuiet(false);
}

// The scene's on/off options by their scene-file names, for writing and reading.
struct FlagOption
{
    const char *name;
    bool (TVexlScene::*get)() const;
    void (TVexlScene::*set)(bool);
};
// WriteProps and ReadProp both walk this table, so a new option needs only a row here. The names
// are part of the file format: after a rename, values stored under the old name no longer match.
const FlagOption flagOptions[] = {{"QuickMouse", &TVexlScene::QuickMouse, &TVexlScene::SetQuickMouse},
                                  {"Animation", &TVexlScene::Animation, &TVexlScene::SetAnimation},
                                  {"Shadows", &TVexlScene::Shadows, &TVexlScene::SetShadows},
                                  {"AccumShadows", &TVexlScene::AccumShadows, &TVexlScene::SetAccumShadows},
                                  {"Reflections", &TVexlScene::Reflections, &TVexlScene::SetReflections}};
} // namespace

void TVexlScene::SetBlendEquationProbe(std::function<bool()> probe) { blendProbe() = std::move(probe); }

TVexlScene::TVexlScene(TVexlComponent *AOwner) : TVexlObject(AOwner), selectBuffer_(500) {}

TVexlScene::~TVexlScene()
{
    if (library_)
        library_->Materials().RemoveClient(this);
    panels_.clear(); // nothing is repainted while the scene goes away
    Clear();
}

void TVexlScene::SetBackgroundColor(TColor c)
{
    background_ = c;
    ColorToFloats(c, backgroundFloats_.data());
    Changed(this);
}

void TVexlScene::SetSceneAmbientColor(TColor c)
{
    ambient_ = c;
    ColorToFloats(c, ambientFloats_.data()); // alpha stays 1
    Changed(this);
}

// Leaves the old library's client list and free notification before joining the new one, so the
// scene is registered with one library at a time. Null just detaches.
void TVexlScene::SetMaterialLibrary(TVexlMaterialLibrary *lib)
{
    if (library_) {
        library_->Materials().RemoveClient(this);
        RemoveFreeNotification(library_);
    }
    library_ = lib;
    if (library_) {
        library_->Materials().AddClient(this);
        FreeNotification(library_);
    }
    Changed(this);
}

void TVexlScene::Notification(TVexlComponent *AComponent, TVexlOperation Operation)
{
    TVexlObject::Notification(AComponent, Operation);
    // Dropping the pointer keeps the destructor and SetMaterialLibrary from reaching into a
    // library that has been removed.
    if (Operation == TVexlOperation::opRemove && AComponent == library_) {
        library_ = nullptr;
        Changed(this);
    }
}

void TVexlScene::AddPanel(TVexlScenePanel *Panel)
{
    if (Panel && std::find(panels_.begin(), panels_.end(), Panel) == panels_.end())
        panels_.push_back(Panel); // lists and buffers are shared by all contexts of the program (one share group)
}

void TVexlScene::RemovePanel(TVexlScenePanel *Panel)
{
    panels_.erase(std::remove(panels_.begin(), panels_.end(), Panel), panels_.end());
}

void TVexlScene::Changed(TVexlPersistent *)
{
    // Requests arriving during animation or between BeginUpdate and EndUpdate are dropped here,
    // not queued.
    if (animation_ || UpdateCount() > 0)
        return;
    // A copy: a panel may leave the list while it repaints.
    std::vector<TVexlScenePanel *> panels = panels_;
    for (TVexlScenePanel *p : panels)
        p->Repaint();
}

// Names are positions in nameTable_ plus one: the first object gets 1, the second 2. That leaves 0
// for "no name", which is also the result outside picking and which Select skips.
std::uint32_t TVexlScene::SelectionName(TVexlObject *obj)
{
    if (!picking_)
        return 0;
    nameTable_.push_back(obj);
    return std::uint32_t(nameTable_.size());
}

void TVexlScene::RenderPass(TVexlScene *, int Pass, int Mode)
{
    // Picking needs only the geometry, so the light, blend and matrix setup below is bypassed
    // whatever the pass number.
    if (Mode == rmSelect) {
        RenderChildren(this, Pass, Mode);
        return;
    }
    switch (Pass) {
    case 1: return;
    case 2:
    case 3:
        // Lights start switched off, so none stays on from an earlier pass; Render relies on this
        // when it runs pass 2 again after pass 9.
        for (int k = 0; k < 8; ++k)
            glDisable(GL_LIGHT0 + k);
        RenderChildren(this, Pass, Mode);
        return;
    case 7:
        if (!reflections_)
            return;
        // The camera transform has to be saved before the identity is loaded, since the current
        // matrix no longer holds it while the children draw.
        glGetDoublev(GL_MODELVIEW_MATRIX, view_.data());
        glPushMatrix();
        glLoadIdentity(); // objects below see only their own transforms
        RenderChildren(this, Pass, Mode);
        glPopMatrix();
        return;
    case 8:
        if (!shadows_)
            return;
        // Restores the enable switches, culling included, whatever the children turn on or off.
        // Masks and stencil functions are not in this attribute group.
        glPushAttrib(GL_ENABLE_BIT);
        glEnable(GL_CULL_FACE);
        shadowLights_ = 0;
        RenderChildren(this, Pass, Mode);
        glPopAttrib();
        return;
    case 9:
    case 10: {
        // Both act only for lights that cast shadows into the stencil; without such
        // lights (the shadow-light count is 0) the passes draw nothing.
        if (!shadows_ || shadowLights_ <= 0)
            return;
        // With several shadow lights and AccumShadows the frame is an average:
        // one image per light accumulated, the lit image weighted in.
        const bool average = accumShadows_ && shadowLights_ > 1;
        // One equal share per image: two shadow lights give 1/3, for the lit image plus one image
        // for each light, which add up to 1.
        const float weight = 1.0f / float(shadowLights_ + 1);
        if (average && !accum_)
            accum_ = std::make_unique<TVexlAccumBuffer>();
        if (Pass == 9) {
            glGetDoublev(GL_MODELVIEW_MATRIX, view_.data());
            const GLfloat none[4] = {0, 0, 0, 0};
            // Ambient light belongs to no shadow light. Left on, it would be subtracted from
            // shadowed areas together with the light's own share.
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
            if (average) {
                accum_->Load(weight);
            } else if (!accumShadows_) {
                // Reverse subtraction with both factors at one gives destination minus source: a
                // pixel at 0.8 that receives 0.5 drops to 0.3. With AccumShadows on and a single
                // shadow light, neither this branch nor the averaging one runs.
                blendEquationReverseSubtract();
                glBlendFunc(GL_ONE, GL_ONE);
                glEnable(GL_BLEND);
            }
            RenderChildren(this, Pass, Mode);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientFloats_.data());
            if (average)
                accum_->Return(1.2f);
            else if (!accumShadows_)
                glDisable(GL_BLEND);
        } else {
            RenderChildren(this, Pass, Mode);
            if (average)
                accum_->Accumulate(weight);
        }
        return;
    }
    case 11:
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        // Transparent surfaces are still tested against depth but do not write it, so one drawn
        // first does not hide another drawn later. The mask must be on again afterwards, because
        // glClear obeys it when the next frame clears depth.
        glDepthMask(GL_FALSE);
        RenderChildren(this, Pass, Mode);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        return;
    case 0:
    case 4:
    case 5:
    case 6:
    case 12: RenderChildren(this, Pass, Mode); return;
    default: return;
    }
}

// A quick frame runs passes 0, 2, 4, 11, 12. A full one adds 7 after 0, and with shadows runs 0,
// 7, 2, then 5, 3, 8, 6 (AccumShadows) or 4, 3, 8, then 9, 2, 11, 12.
void TVexlScene::Render(TVexlCamera *Camera, int Width, int Height, bool Quick)
{
    if (!Camera)
        return;
    camera_ = Camera;
    // Without the blend equation shadows cannot be subtracted, so the scene changes over to
    // AccumShadows; the flag stays set for later frames.
    if (!accumShadows_ && !blendEquationAvailable())
        accumShadows_ = true;
    glClearStencil(0);
    glClearColor(backgroundFloats_[0], backgroundFloats_[1], backgroundFloats_[2], 0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientFloats_.data());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera->Apply(Width, Height, -1);
    const int mode = Quick ? rmQuick : rmFull;
    RenderPass(this, 0, mode);
    if (!Quick) {
        glClear(GL_STENCIL_BUFFER_BIT);
        RenderPass(this, 7, mode);
    }
    if (Quick || !shadows_) {
        RenderPass(this, 2, mode);
        RenderPass(this, 4, mode);
    } else {
        RenderPass(this, 2, mode);
        if (accumShadows_) {
            for (int p : {5, 3, 8, 6})
                RenderPass(this, p, mode);
        } else {
            for (int p : {4, 3, 8})
                RenderPass(this, p, mode);
        }
        RenderPass(this, 9, mode);
        RenderPass(this, 2, mode);
    }
    RenderPass(this, 11, mode);
    RenderPass(this, 12, mode);
}

// Returns the number of hit records, whether or not Mark is set; without a camera it returns 0 and
// leaves the selection alone.
int TVexlScene::Select(TVexlCamera *Camera, int Width, int Height, int X, int Y, int W, int H, bool Mark, bool Toggle,
                       bool ClearFirst)
{
    if (!Camera)
        return 0;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    int hits;
    for (;;) {
        // A click without extent is widened to one pixel, as a pick region of zero size could hit
        // nothing.
        Camera->ApplyPick(Width, Height, X, Y, std::max(W, 1), std::max(H, 1));
        // Names are handed out afresh on each attempt; entries left from an overflowed one would
        // shift the numbering.
        nameTable_.clear();
        picking_ = true;
        // Must precede glRenderMode(GL_SELECT), and be repeated on a retry because resizing may
        // move the buffer.
        glSelectBuffer(GLsizei(selectBuffer_.size()), selectBuffer_.data());
        glRenderMode(GL_SELECT);
        glInitNames();
        RenderPass(this, 4, rmSelect);
        // Leaving selection mode yields the hit count, or a negative number when the records did
        // not fit.
        hits = glRenderMode(GL_RENDER);
        picking_ = false;
        if (hits >= 0)
            break;
        selectBuffer_.resize(selectBuffer_.size() + 500); // overflow: grow and pick again
    }
    if (ClearFirst)
        ForEach(resetSelected, nullptr);
    if (Mark) {
        std::size_t pos = 0;
        for (int h = 0; h < hits && pos < selectBuffer_.size(); ++h) {
            std::uint32_t count = selectBuffer_[pos];
            // A record is the name count, minimum and maximum depth, then the names. For 2, zmin,
            // zmax, 1, 3 the position goes from 0 to 3, objects 0 and 2 of the table are marked,
            // and the next record starts at 5.
            pos += 3;
            for (std::uint32_t k = 0; k < count && pos < selectBuffer_.size(); ++k, ++pos) {
                std::uint32_t name = selectBuffer_[pos];
                if (name == 0 || name > nameTable_.size())
                    continue;
                TVexlObject *o = nameTable_[name - 1];
                o->SetSelectedQuiet(Toggle ? !o->Selected() : true);
            }
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // One notification covers the clearing and all marks.
    Changed(this);
    return hits;
}

// Colours equal to 0 and 0x333333 and options that are off are left out, so a scene being read
// must already hold those values.
void TVexlScene::WriteProps(VexlPropWriter w) const
{
    TVexlObject::WriteProps(w);
    if (background_ != 0)
        w.Int("BackgroundColor", background_);
    if (ambient_ != 0x333333)
        w.Int("SceneAmbientColor", ambient_);
    for (const FlagOption &f : flagOptions)
        if ((this->*f.get)())
            w.Bool(f.name, true);
}

bool TVexlScene::ReadProp(std::string_view name, const VexlValue &v)
{
    // The base class goes first, so a name it accepts never reaches the scene's own properties.
    if (TVexlObject::ReadProp(name, v))
        return true;
    if ((name == "BackgroundColor" || name == "SceneAmbientColor") && v.isInt32()) {
        name == "BackgroundColor" ? SetBackgroundColor(TColor(v.i)) : SetSceneAmbientColor(TColor(v.i));
        return true;
    }
    // Options take only a real boolean; a number under an option's name is refused.
    if (v.kind != VexlValue::Kind::Bool)
        return false;
    for (const FlagOption &f : flagOptions)
        if (name == f.name) {
            (this->*f.set)(v.b);
            return true;
        }
    return false;
}

} // namespace vexl

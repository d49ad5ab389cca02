#pragma once
// The root of a drawn tree: background and ambient colours, the material
// library, the pass flags, the frame sequence, picking, and the panels it
// repaints when anything in the tree changes.
#include "viewer3d/scene/vexlobject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vexl {

class TVexlCamera;
class TVexlAccumBuffer;

// What the scene asks of a panel that shows it.
class TVexlScenePanel
{
public:
    virtual void Repaint() = 0; // synchronous

protected:
    ~TVexlScenePanel() = default;
};

class TVexlScene : public TVexlObject
{
public:
    explicit TVexlScene(TVexlComponent *AOwner = nullptr);
    ~TVexlScene() override;
    const char *ClassName() const override { return "TVexlScene"; }
    TVexlScene *AsScene() override { return this; }

    TColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(TColor c);
    TColor SceneAmbientColor() const { return ambient_; }
    void SetSceneAmbientColor(TColor c);
    const std::array<float, 4> &SceneAmbientFloats() const { return ambientFloats_; }
    TVexlMaterialLibrary *MaterialLibrary() const { return library_; }
    void SetMaterialLibrary(TVexlMaterialLibrary *lib);
    bool QuickMouse() const { return quickMouse_; }
    void SetQuickMouse(bool v) { setFlag(quickMouse_, v); }
    bool Animation() const { return animation_; }
    void SetAnimation(bool v) { setFlag(animation_, v); }
    bool Shadows() const { return shadows_; }
    void SetShadows(bool v) { setFlag(shadows_, v); }
    bool AccumShadows() const { return accumShadows_; }
    void SetAccumShadows(bool v) { setFlag(accumShadows_, v); }
    bool Reflections() const { return reflections_; }
    void SetReflections(bool v) { setFlag(reflections_, v); }

    // Whether the frame being drawn is one of a run while the user moves the
    // view: large objects may then keep to a frame time. Set by the panel before
    // each frame; no notification.
    bool InMotion() const { return inMotion_; }
    void SetInMotion(bool v) { inMotion_ = v; }

    void AddPanel(TVexlScenePanel *Panel);
    void RemovePanel(TVexlScenePanel *Panel);
    TVexlCamera *CurrentCamera() const { return camera_; }
    const TGLMatrixd4 &ViewMatrix() const { return view_; }
    int ShadowLightCount() const { return shadowLights_; }
    // A light that casts shadows in this frame counts itself (in pass 8).
    void AddShadowLight() { ++shadowLights_; }

    void Changed(TVexlPersistent *Sender) override;
    void RenderPass(TVexlScene *Scene, int Pass, int Mode) override;
    // One frame into the current context; nothing without a camera.
    virtual void Render(TVexlCamera *Camera, int Width, int Height, bool Quick);
    // Picks in the W x H rectangle centred at (X, Y), origin bottom left; returns
    // the number of hit records.
    virtual int Select(TVexlCamera *Camera, int Width, int Height, int X, int Y, int W, int H, bool Mark, bool Toggle,
                       bool ClearFirst);
    // The 32-bit selection name of an object during a pick (its place in this
    // pick's name table plus 1); objects are never named by their address.
    std::uint32_t SelectionName(TVexlObject *obj);
    std::size_t SelectionBufferSize() const { return selectBuffer_.size(); }

    // Whether the current context offers the blend-equation entry point; tests
    // may pretend it is missing.
    static void SetBlendEquationProbe(std::function<bool()> probe);

    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

protected:
    void Notification(TVexlComponent *AComponent, TVexlOperation Operation) override;

private:
    TColor background_ = 0;
    TColor ambient_ = 0x333333;
    std::array<float, 3> backgroundFloats_{0, 0, 0};
    std::array<float, 4> ambientFloats_{0.2f, 0.2f, 0.2f, 1.0f};
    TVexlMaterialLibrary *library_ = nullptr;
    bool quickMouse_ = false, animation_ = false, shadows_ = false, accumShadows_ = false, reflections_ = false;
    int shadowLights_ = 0;
    std::vector<std::uint32_t> selectBuffer_;
    std::vector<TVexlObject *> nameTable_;
    bool picking_ = false;
    bool inMotion_ = false;
    std::unique_ptr<TVexlAccumBuffer> accum_; // made when a frame first needs it
    std::vector<TVexlScenePanel *> panels_;
    TGLMatrixd4 view_ = IdentityMatrix;
    TVexlCamera *camera_ = nullptr;
};

} // namespace vexl

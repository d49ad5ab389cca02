/*
 * Keeps a stored camera (aim, up vector, lens, clip planes) apart from the offsets that navigation
 * adds, and combines the two when a view is set up. Focal length and opening are two forms of one
 * lens value, and setting either recomputes the other. Apply and ApplyPick replace the current GL
 * matrices, so they need a current context.
 */
#pragma once
#include "viewer3d/scene/vexlaimed.h"

namespace vexl {

// Sets up projection and model-view for a frame or a pick, and carries the
// navigation offsets that sit on top of the stored camera; Reset returns to it.
class TVexlCamera : public TVexlAimedObject
{
public:
    explicit TVexlCamera(TVexlComponent *AOwner = nullptr);
    const char *ClassName() const override { return "TVexlCamera"; }

    TVexlVertex3 &Up() { return up_; }
    double FocalLength() const { return focalLength_; }
    void SetFocalLength(double f);
    double FOVY() const { return fovy_; }
    void SetFOVY(double a);
    double NearClipPlane() const { return near_; }
    void SetNearClipPlane(double v) { setFlag(near_, v); }
    double FarClipPlane() const { return far_; }
    void SetFarClipPlane(double v) { setFlag(far_, v); }
    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool v) { setFlag(orthographic_, v); }

    // What navigation has added so far: eye and target offsets in the camera's own frame, a truck
    // shift applied after the aim, and degrees of opening and roll. All zeros means the stored
    // camera as it is.
    struct Navigation
    {
        TGLArrayd3 eye{}, target{}, truck{};
        double fovOffset = 0, roll = 0;
        bool operator==(const Navigation &) const = default;
    };
    const Navigation &NavigationState() const { return nav_; }

    TGLArrayd3 GetEye() const;
    TGLArrayd3 GetTarget() const;
    TGLArrayd3 GetLocalCenter() const override { return GetEye(); }

    virtual void MoveBy(double EyeDX, double EyeDY, double EyeDZ, double TargetDX, double TargetDY, double TargetDZ);
    virtual void SaveState() { saved_ = nav_; }
    // Sends no Changed, unlike Reset. Without an earlier SaveState it brings back zero offsets.
    virtual void RestoreState() { nav_ = saved_; }
    // JitterIndex picks an eye shift from a table, wrapping past its end; a negative one means
    // none.
    virtual void Apply(int Width, int Height, int JitterIndex);
    virtual void Reset();
    virtual void Truck(double DX, double DY, double DZ);
    virtual void Pan(double DAzimuth, double DColatitude);
    virtual void Orbit(double DAzimuth, double DColatitude);
    virtual void Roll(double DAngle);
    virtual void ChangeFOV(double DAngle);
    virtual void ChangePerspective(double Factor);
    virtual void Dolly(double Factor);
    void ApplyPick(int Width, int Height, int X, int Y, int W, int H);

    void ReadState() override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    TGLMatrixd4 inverseChain() const;
    double clampedOpening() const;
    void applyProjection(int Width, int Height, double D);
    void applyView(const TGLArrayd3 &E, const TGLArrayd3 &T, const TGLMatrixd4 &Minv);
    TGLArrayd3 turnDelta(const TGLArrayd3 &d, double DAzimuth, double DColatitude) const;

    TVexlVertex3 up_;
    double focalLength_ = 45;
    // Has no initial value here because the constructor derives it from focalLength_.
    double fovy_;
    double near_ = 0.1, far_ = 100;
    bool orthographic_ = false;
    Navigation nav_, saved_;
};

} // namespace vexl

#pragma once
#include "viewer3d/scene/vexlaimed.h"

namespace vexl {

class TVexlScene;

// A light of the fixed-function pipeline; lights below a scene are numbered in
// the order the scene finds them, and light number n is GL_LIGHT0 + n.
class TVexlLight : public TVexlAimedObject
{
public:
    explicit TVexlLight(TVexlComponent *AOwner = nullptr);
    const char *ClassName() const override { return "TVexlLight"; }

    float Exponent() const { return exponent_; }
    void SetExponent(float v);
    float Cutoff() const { return cutoff_; }
    void SetCutoff(float v);
    bool Directional() const { return directional_; }
    void SetDirectional(bool v) { setFlag(directional_, v); }
    int LightNumber() const { return number_; }

    void SetParentComponent(TVexlObject *Value) override;
    // Numbers 0, 1, 2 ... for the lights below the scene, in FindAll order.
    static void RenumberLights(TVexlScene *scene);
    // The position object's centre taken into the light's own frame, so that the
    // absolute centre is that object's absolute centre (mapped once).
    TGLArrayd3 GetLocalCenter() const override;
    // Position (w) and spot direction as the light sends them to GL.
    std::array<float, 4> LightPosition() const;
    std::array<float, 3> SpotDirection() const;
    void PassLight(bool ShadowPass) override;

    void ReadState() override;
    void WriteProps(VexlPropWriter w) const override;
    bool ReadProp(std::string_view name, const VexlValue &v) override;

private:
    float exponent_ = 0;
    float cutoff_ = 180;
    bool directional_ = false;
    int number_ = 0;
};

} // namespace vexl

/*
 * Sends a light's settings to the fixed-function pipeline and keeps light numbers consecutive
 * within a scene. Attaching or detaching a light renumbers the scenes concerned, and that number
 * selects the GL light PassLight fills and switches. Position and target come from the aimed base
 * class in the light's own frame, so the modelview matrix must already hold that frame when
 * PassLight runs.
 */
#include "viewer3d/scene/vexllight.h"

#include "viewer3d/scene/vexlscene.h"

#include <cmath>

namespace vexl {

TVexlLight::TVexlLight(TVexlComponent *AOwner) : TVexlAimedObject(AOwner) {}

void TVexlLight::SetExponent(float v)
{
    // GL accepts exponents from 0 to 128, so 200 becomes 128; NaN becomes 0.
    exponent_ = std::isnan(v) ? 0.0f : std::min(std::max(v, 0.0f), 128.0f);
    Changed(this);
}

void TVexlLight::SetCutoff(float v)
{
    // GL accepts 0 to 90 degrees or exactly 180, which means no cone. So 120 becomes 90, while 180
    // passes unchanged.
    if (std::isnan(v) || v < 0)
        v = 0;
    else if (v > 90 && v != 180)
        v = 90;
    cutoff_ = v;
    Changed(this);
}

void TVexlLight::SetParentComponent(TVexlObject *Value)
{
    // The old scene has to be noted before the base class changes the parent, as Scene() answers
    // for the new place afterwards.
    TVexlScene *before = Scene();
    TVexlObject::SetParentComponent(Value);
    // The scene it left numbers its other lights afresh too.
    if (before && before != Scene())
        RenumberLights(before);
    if (Scene())
        RenumberLights(Scene());
}

// Only lights whose number differs are notified, so an unchanged order causes no change events.
// The static_cast relies on the filter letting nothing but lights through.
void TVexlLight::RenumberLights(TVexlScene *scene)
{
    std::vector<TVexlObject *> lights;
    scene->FindAll(lights, {[](const TVexlObject *o) { return dynamic_cast<const TVexlLight *>(o) != nullptr; }});
    int n = 0;
    for (TVexlObject *o : lights) {
        auto *l = static_cast<TVexlLight *>(o);
        if (l->number_ != n) {
            l->number_ = n;
            l->Changed(l);
        }
        ++n;
    }
}

TGLArrayd3 TVexlLight::GetLocalCenter() const
{
    return positionInOwnFrame();
}

std::array<float, 4> TVexlLight::LightPosition() const
{
    TGLArrayd3 p = positionInOwnFrame();
    // w 0 shines from far away in the direction of the position; w 1 is a spot at it.
    return {float(p[0]), float(p[1]), float(p[2]), directional_ ? 1.0f : 0.0f};
}

std::array<float, 3> TVexlLight::SpotDirection() const
{
    // The fixed direction is GL's own default. Otherwise the vector runs from position to target
    // without being normalized: position (0, 0, 5) and target (0, 0, 0) give (0, 0, -5).
    if (!directional_)
        return {0, 0, -1};
    TGLArrayd3 p = positionInOwnFrame();
    TGLArrayd3 t = targetInOwnFrame();
    return {float(t[0] - p[0]), float(t[1] - p[1]), float(t[2] - p[2])};
}

void TVexlLight::PassLight(bool ShadowPass)
{
    if (number_ > 7)
        return; // the scene switches GL lights 0 to 7 only
    const GLenum light = GL_LIGHT0 + number_;
    const auto pos = LightPosition();
    const auto dir = SpotDirection();
    // GL transforms position and direction by the modelview matrix current at this moment, so
    // later matrix changes do not move the light.
    glLightfv(light, GL_POSITION, pos.data());
    glLightfv(light, GL_SPOT_DIRECTION, dir.data());
    const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
    const GLfloat diffuse[4] = {ColorFloats()[0], ColorFloats()[1], ColorFloats()[2], 1.0f};
    const GLfloat specular[4] = {1, 1, 1, 1};
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightf(light, GL_SPOT_EXPONENT, exponent_);
    glLightf(light, GL_SPOT_CUTOFF, cutoff_);
    TVexlScene *scene = Scene();
    bool on;
    // In a shadow pass, a light that casts shadows goes off if the scene has shadows on; the
    // others stay lit only if the scene accumulates shadows.
    if (!ShadowPass)
        on = true;
    else if (CastShadows() && scene && scene->Shadows())
        on = false;
    else
        on = scene && scene->AccumShadows();
    if (on)
        glEnable(light);
    else
        glDisable(light);
}

void TVexlLight::ReadState()
{
    // WriteProps leaves out a cutoff of 0, so a missing value must read back as 0 and not as the
    // constructor's 180.
    cutoff_ = 0;
    TVexlObject::ReadState();
}

void TVexlLight::WriteProps(VexlPropWriter w) const
{
    TVexlObject::WriteProps(w);
    if (Color() != clSilver)
        w.Int("Color", Color());
    if (!Visible())
        w.Bool("Visible", false);
    if (CastShadows())
        w.Bool("CastShadows", true);
    writeAim(w);
    if (exponent_ != 0)
        w.Double("Exponent", exponent_);
    if (cutoff_ != 0)
        w.Double("Cutoff", cutoff_);
    if (directional_)
        w.Bool("Directional", true);
}

bool TVexlLight::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlObject::ReadProp(name, v) || readAim(name, v))
        return true;
    if (name == "Color") {
        if (!v.isInt32())
            return false;
        SetColor(TColor(v.i));
        return true;
    }
    if ((name == "Exponent" || name == "Cutoff") && v.isNumber()) {
        // Going through the setters applies the same limits to stored values as to values set in
        // code.
        name == "Exponent" ? SetExponent(float(v.number())) : SetCutoff(float(v.number()));
        return true;
    }
    if (v.kind != VexlValue::Kind::Bool)
        return false;
    if (name == "Visible")
        SetVisible(v.b);
    else if (name == "CastShadows")
        SetShadowFlag(0, v.b);
    else if (name == "Directional")
        SetDirectional(v.b);
    else
        return false;
    return true;
}

} // namespace vexl

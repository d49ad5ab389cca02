/*
 * Turns a stored camera plus navigation offsets into the GL projection and model-view matrices,
 * for a frame or for a pick. Navigation calls change only the offsets in nav_, and GetEye and
 * GetTarget add them to the stored aim whenever a view is built. Apply and ApplyPick both take the
 * inverse of the parent chain, then the projection, then the view. The helpers multiply onto the
 * current matrix, so the order of calls matters. Writing and reading properties covers the stored
 * camera, not the offsets.
 */
#include "viewer3d/scene/vexlcamera.h"

#include "viewer3d/scene/vexlmaterial.h"

#include <GL/glu.h>
#include <cmath>

namespace vexl {

namespace {
constexpr double degToRad = M_PI / 180.0;
constexpr double radToDeg = 180.0 / M_PI;
TGLArrayd3 sub(const TGLArrayd3 &a, const TGLArrayd3 &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// The vertical opening of a lens on a 36 mm frame.
double openingFor(double focalLength) { return 2 * std::atan(18.0 / focalLength) * radToDeg; }

// The eye's distance to the target; 1 where they meet, so that it can divide.
double viewDistance(const TGLArrayd3 &E, const TGLArrayd3 &T)
{
    const double D = VectorLength(sub(E, T));
    return D == 0 ? 1 : D;
}
} // namespace

TVexlCamera::TVexlCamera(TVexlComponent *AOwner) : TVexlAimedObject(AOwner), up_(this)
{
    up_.SetQuiet({0, 0, 1});
    // The default focal length of 45 gives 2 * atan(18 / 45), about 43.6 degrees.
    fovy_ = openingFor(focalLength_);
}

void TVexlCamera::SetFocalLength(double f)
{
    if (f == focalLength_)
        return;
    focalLength_ = f;
    fovy_ = openingFor(f);
    Changed(this);
}

void TVexlCamera::SetFOVY(double a)
{
    if (a == fovy_)
        return;
    fovy_ = a;
    // Inverse of openingFor, so the two lens values stay a pair: an opening of 90 degrees gives a
    // focal length of 18.
    focalLength_ = 18.0 / std::tan(a / 2 * degToRad);
    Changed(this);
}

TGLArrayd3 TVexlCamera::GetEye() const
{
    TGLArrayd3 e = positionInOwnFrame();
    for (int k = 0; k < 3; ++k)
        e[k] += nav_.eye[k];
    return e;
}

TGLArrayd3 TVexlCamera::GetTarget() const
{
    TGLArrayd3 t = targetInOwnFrame();
    for (int k = 0; k < 3; ++k)
        t[k] += nav_.target[k];
    return t;
}

void TVexlCamera::MoveBy(double EyeDX, double EyeDY, double EyeDZ, double TargetDX, double TargetDY, double TargetDZ)
{
    nav_.eye[0] += EyeDX;
    nav_.eye[1] += EyeDY;
    nav_.eye[2] += EyeDZ;
    nav_.target[0] += TargetDX;
    nav_.target[1] += TargetDY;
    nav_.target[2] += TargetDZ;
    Changed(this);
}

void TVexlCamera::Reset()
{
    nav_ = Navigation{};
    Changed(this);
}

void TVexlCamera::Truck(double DX, double DY, double DZ)
{
    // In perspective a truck step counts ten times as much as in an orthographic view.
    const double k = orthographic_ ? 1 : 10;
    nav_.truck[0] += DX * k;
    nav_.truck[1] += DY * k;
    nav_.truck[2] += DZ * k;
    Changed(this);
}

// Returns how far the tip of d moves when d turns by the two angles, in degrees. The axes r, v and
// u are built so that d lies at (0, -|d|, 0); the turn is done there in spherical form and the
// difference is taken back through the axes. With up on z, d = (0, -1, 0) and an azimuth of 90,
// the tip goes to (1, 0, 0) and the result is (1, 1, 0). If d is zero or parallel to up, r is zero
// and so is the result.
TGLArrayd3 TVexlCamera::turnDelta(const TGLArrayd3 &d, double DAzimuth, double DColatitude) const
{
    TGLArrayd3 r = VectorCross(up_.Point(), d);
    VectorNormalize(r);
    TGLArrayd3 u = VectorCross(d, r);
    VectorNormalize(u);
    TGLArrayd3 v = VectorCross(u, r);
    const TGLArrayd3 local{0, -VectorLength(d), 0};
    TGLArrayd3 s = CartesianToSpherical(local);
    s[1] += DAzimuth * degToRad;
    s[2] += DColatitude * degToRad;
    TGLArrayd3 c = SphericalToCartesian(s);
    TGLArrayd3 q = sub(c, local);
    return {r[0] * q[0] + v[0] * q[1] + u[0] * q[2], r[1] * q[0] + v[1] * q[1] + u[1] * q[2],
            r[2] * q[0] + v[2] * q[1] + u[2] * q[2]};
}

// Turns the target about a fixed eye; Orbit does the reverse, so both keep the distance between
// them.
void TVexlCamera::Pan(double DAzimuth, double DColatitude)
{
    TGLArrayd3 delta = turnDelta(sub(GetTarget(), GetEye()), DAzimuth, DColatitude);
    MoveBy(0, 0, 0, delta[0], delta[1], delta[2]);
}

void TVexlCamera::Orbit(double DAzimuth, double DColatitude)
{
    TGLArrayd3 delta = turnDelta(sub(GetEye(), GetTarget()), DAzimuth, DColatitude);
    MoveBy(delta[0], delta[1], delta[2], 0, 0, 0);
}

void TVexlCamera::Roll(double DAngle)
{
    // The sum is wrapped into (0, 360], so 350 and then 20 more give 10.
    nav_.roll = NormalizeAngle(nav_.roll + DAngle);
    Changed(this);
}

void TVexlCamera::ChangeFOV(double DAngle)
{
    const double offset = nav_.fovOffset + DAngle;
    const double total = fovy_ + offset;
    // Written as a negated range test so that a NaN is refused too.
    if (!(total >= 1 && total <= 175))
        return; // refused; the previous offset stays in force
    nav_.fovOffset = offset;
    Changed(this);
}

void TVexlCamera::ChangePerspective(double Factor)
{
    if (orthographic_)
        return;
    const TGLArrayd3 E = GetEye(), T = GetTarget();
    // Keeps the target's image size while the eye moves by Factor times its
    // distance: tan(n / 2) = tan(a / 2) * h / (h + h * Factor), with half angles so
    // that openings of 90 degrees and more stay valid.
    const double a = fovy_ + nav_.fovOffset;
    // With an opening of 90 degrees and a Factor of 1 the distance doubles, the tangent falls from
    // 1 to 0.5 and n is about 53.1.
    const double n = 2 * std::atan(std::tan(a / 2 * degToRad) / (1 + Factor)) * radToDeg;
    // Set before MoveBy, whose Changed then announces the new opening and the new eye together.
    nav_.fovOffset = n - fovy_;
    const TGLArrayd3 d = sub(E, T);
    MoveBy(Factor * d[0], Factor * d[1], Factor * d[2], 0, 0, 0);
}

// Moves the eye along its line to the target and leaves the opening alone: a Factor of 1 doubles
// the distance, -0.5 halves it.
void TVexlCamera::Dolly(double Factor)
{
    const TGLArrayd3 d = sub(GetEye(), GetTarget());
    MoveBy(Factor * d[0], Factor * d[1], Factor * d[2], 0, 0, 0);
}

// The matrix that takes scene coordinates into the camera's own frame, where eye and target are
// given. The product needs the ancestors from the outermost inwards, and the rigid inverse holds
// only if the chain has no scaling.
TGLMatrixd4 TVexlCamera::inverseChain() const
{
    std::vector<TVexlObject *> chain;
    GetAncestors(chain);
    TGLMatrixd4 m = IdentityMatrix;
    for (TVexlObject *a : chain)
        MatrixMultiply(m, a->GetLocalMatrix(), m);
    MatrixMultiply(m, GetLocalMatrix(), m);
    MatrixInvertRigid(m);
    return m;
}

// Keeps the tangent of half the opening positive and finite; ChangePerspective sets its offset
// without a range test, so the limit is applied here.
double TVexlCamera::clampedOpening() const
{
    double a = fovy_ + nav_.fovOffset;
    if (a < 0.1)
        a = 0.1;
    if (a > 175)
        a = 175;
    return a;
}

void TVexlCamera::applyProjection(int Width, int Height, double D)
{
    const double a = clampedOpening();
    if (orthographic_) {
        // The opening spans the width here, but the height in gluPerspective. At 90 degrees, D =
        // 10 and a view of 800 by 400, w is 10 and h is 5.
        const double w = std::tan(a / 2 * degToRad) * D;
        const double h = w * Height / Width;
        glOrtho(-w, w, -h, h, near_, far_);
    } else {
        gluPerspective(a, double(Width) / Height, near_, far_);
    }
}

// Multiplies onto the model-view matrix without clearing it, so the jitter shift from Apply
// survives. A point passes through these calls from last to first: into the camera's frame, truck,
// look-at, then roll about the viewing axis.
void TVexlCamera::applyView(const TGLArrayd3 &E, const TGLArrayd3 &T, const TGLMatrixd4 &Minv)
{
    glMatrixMode(GL_MODELVIEW);
    glRotated(nav_.roll, 0, 0, 1);
    gluLookAt(E[0], E[1], E[2], T[0], T[1], T[2], up_.X(), up_.Y(), up_.Z());
    glTranslated(nav_.truck[0], nav_.truck[1], nav_.truck[2]);
    glMultMatrixd(Minv.data());
}

void TVexlCamera::Apply(int Width, int Height, int JitterIndex)
{
    const TGLMatrixd4 Minv = inverseChain();
    const TGLArrayd3 E = GetEye(), T = GetTarget();
    const double D = viewDistance(E, T);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A negative index asks for an unjittered frame; orthographic views ignore the index.
    if (JitterIndex < 0 || orthographic_) {
        applyProjection(Width, Height, D);
    } else {
        const auto &j = JitterTable[std::size_t(JitterIndex) % JitterTable.size()];
        const double ex = j[0] * 0.2, ey = j[1] * 0.2;
        const double top = near_ * std::tan(clampedOpening() / 2 * degToRad);
        const double right = top * Width / Height;
        // Skews the frustum against the eye's shift so that the plane at the target's distance
        // stays put while nearer and farther points move. With ex = 0.1, near = 0.1 and D = 10, a
        // point on the axis at the target meets the near plane at -0.001, which is just dx, the
        // new centre.
        const double dx = -(ex * near_ / D), dy = -(ey * near_ / D);
        glFrustum(-right + dx, right + dx, -top + dy, top + dy, near_, far_);
        glMatrixMode(GL_MODELVIEW);
        glTranslated(-ex, -ey, 0);
    }
    applyView(E, T, Minv);
}

void TVexlCamera::ApplyPick(int Width, int Height, int X, int Y, int W, int H)
{
    const TGLMatrixd4 Minv = inverseChain();
    const TGLArrayd3 E = GetEye(), T = GetTarget();
    const double D = viewDistance(E, T);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Has to precede the projection: the pick region is then cut out of the projected image.
    gluPickMatrix(X, Y, W, H, viewport);
    applyProjection(Width, Height, D);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    applyView(E, T, Minv);
}

void TVexlCamera::ReadState()
{
    // WriteProps leaves out zeros, so a missing property must read back as 0 and not as the
    // constructor's default, such as 0.1 for the near plane.
    focalLength_ = 0;
    near_ = 0;
    far_ = 0;
    up_.SetQuiet({0, 0, 0});
    TVexlObject::ReadState();
}

void TVexlCamera::WriteProps(VexlPropWriter w) const
{
    TVexlObject::WriteProps(w);
    writeAim(w);
    up_.WriteProps(w.Sub("Up"));
    if (focalLength_ != 0)
        w.Double("FocalLength", focalLength_);
    // Written after the focal length; each setter derives the other value, so on reading in this
    // order the opening has the last word.
    if (fovy_ != 0)
        w.Double("FOVY", fovy_);
    if (near_ != 0)
        w.Double("NearClipPlane", near_);
    if (far_ != 0)
        w.Double("FarClipPlane", far_);
    if (orthographic_)
        w.Bool("Orthographic", true);
}

bool TVexlCamera::ReadProp(std::string_view name, const VexlValue &v)
{
    if (TVexlObject::ReadProp(name, v) || readAim(name, v))
        return true;
    if (TakePrefix(name, "Up"))
        return up_.ReadProp(name, v);
    // Handled ahead of the number test below, which would turn a Bool away.
    if (name == "Orthographic") {
        if (v.kind != VexlValue::Kind::Bool)
            return false;
        SetOrthographic(v.b);
        return true;
    }
    if (!v.isNumber())
        return false;
    const double x = v.number();
    if (name == "FocalLength")
        SetFocalLength(x);
    else if (name == "FOVY")
        SetFOVY(x);
    else if (name == "NearClipPlane")
        SetNearClipPlane(x);
    else if (name == "FarClipPlane")
        SetFarClipPlane(x);
    else
        return false;
    return true;
}

} // namespace vexl

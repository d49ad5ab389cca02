#pragma once
// Plain geometry of the scene library: vectors of three doubles, 4x4 matrices in
// OpenGL's column-major layout (row r, column c at index 4c + r), planes,
// spherical coordinates and a natural cubic spline. Transform routines
// post-multiply, so the transform built last acts first on a point. Angles given
// to matrix routines are degrees. Nothing here traps on floating-point errors:
// IEEE infinities and NaNs flow through, as the rest of the library expects.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace vexl {

using TGLArrayd3 = std::array<double, 3>;
using TGLArrayf3 = std::array<float, 3>;
using TGLMatrixd4 = std::array<double, 16>;
using TGLPlane = std::array<double, 4>; // a, b, c, d with a*x + b*y + c*z + d = 0

inline constexpr TGLMatrixd4 IdentityMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TGLArrayd3 VectorCross(const TGLArrayd3 &a, const TGLArrayd3 &b);
TGLArrayf3 VectorCrossSingle(const TGLArrayf3 &a, const TGLArrayf3 &b);
void VectorNormalize(TGLArrayd3 &v);
void VectorMax(TGLArrayd3 &a, const TGLArrayd3 &b);
void VectorMin(TGLArrayd3 &a, const TGLArrayd3 &b);
double VectorLength(const TGLArrayd3 &v);
// Widens the box min..max by count points of packed x, y, z floats (vertex buffers).
inline void WidenBox(const float *xyz, std::size_t count, TGLArrayd3 &min, TGLArrayd3 &max)
{
    for (std::size_t v = 0; v < count; ++v)
        for (int a = 0; a < 3; ++a) {
            min[a] = std::min(min[a], double(xyz[3 * v + a]));
            max[a] = std::max(max[a], double(xyz[3 * v + a]));
        }
}

TGLArrayd3 TriangleNormal(const TGLArrayd3 &p1, const TGLArrayd3 &p2, const TGLArrayd3 &p3);
TGLPlane PlaneFromPoints(const TGLArrayd3 &p1, const TGLArrayd3 &p2, const TGLArrayd3 &p3);

// (r, azimuth from +X towards +Y, polar angle from +Z), radians.
TGLArrayd3 CartesianToSpherical(const TGLArrayd3 &v);
TGLArrayd3 SphericalToCartesian(const TGLArrayd3 &s);

// Brings a degree angle into (0, 360]; 0 gives 360. Infinite or NaN input gives NaN.
double NormalizeAngle(double angle);

// Rounds to the nearest whole number, halves to the even neighbour.
double RoundHalfEven(double v);

void MatrixMultiply(const TGLMatrixd4 &a, const TGLMatrixd4 &b, TGLMatrixd4 &dest);
void MatrixTranslate(TGLMatrixd4 &m, double x, double y, double z);
void MatrixTranslate(TGLMatrixd4 &m, const TGLArrayd3 &v);
void MatrixScale(TGLMatrixd4 &m, double x, double y, double z);
void MatrixScale(TGLMatrixd4 &m, const TGLArrayd3 &v);
void MatrixRotate(TGLMatrixd4 &m, double angle, double x, double y, double z);
bool MatrixIsIdentity(const TGLMatrixd4 &m);
void MatrixTransformPoint(const TGLMatrixd4 &m, TGLArrayd3 &p);
void MatrixInvertRigid(TGLMatrixd4 &m);
void MatrixReflection(const TGLPlane &plane, TGLMatrixd4 &dest);

// Natural cubic spline per axis through points at evenly spaced parameters 0..1.
class TVexlSpline
{
public:
    void AddPoint(const TGLArrayd3 &p);
    void Clear();
    int Count() const { return int(points_.size()); }
    void Prepare();
    // The point at t; the zero vector outside 0..1 or without points. A single
    // point gives that point.
    void Evaluate(double t, TGLArrayd3 &result);

private:
    std::vector<TGLArrayd3> points_;
    std::vector<TGLArrayd3> second_;
    bool prepared_ = false;
};

} // namespace vexl

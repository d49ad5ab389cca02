/*
 * Vector, matrix and spline arithmetic for the scene. Matrices are column-major as in OpenGL, with
 * the translation in elements 12 to 14, and the translate, scale and rotate functions multiply on
 * the right, so the newest step acts on a point first. Degenerate input such as a zero vector
 * yields zeros in the vector helpers instead of a division by zero. The spline computes its second
 * derivatives on the first evaluation after a point is added.
 */
#include "viewer3d/scene/vexlgeom.h"

#include <cmath>

namespace vexl {

TGLArrayd3 VectorCross(const TGLArrayd3 &a, const TGLArrayd3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

TGLArrayf3 VectorCrossSingle(const TGLArrayf3 &a, const TGLArrayf3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double VectorLength(const TGLArrayd3 &v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A zero vector is left as it is, so callers can get a zero normal or axis back.
void VectorNormalize(TGLArrayd3 &v)
{
    double len = VectorLength(v);
    if (len == 0)
        return;
    for (double &c : v)
        c /= len;
}

void VectorMax(TGLArrayd3 &a, const TGLArrayd3 &b)
{
    for (int i = 0; i < 3; ++i)
        if (b[i] > a[i])
            a[i] = b[i];
}

void VectorMin(TGLArrayd3 &a, const TGLArrayd3 &b)
{
    for (int i = 0; i < 3; ++i)
        if (b[i] < a[i])
            a[i] = b[i];
}

// Points towards the side from which the corners run counter-clockwise: (0,0,0), (1,0,0), (0,1,0)
// give (0,0,1). Corners on one line give a zero normal.
TGLArrayd3 TriangleNormal(const TGLArrayd3 &p1, const TGLArrayd3 &p2, const TGLArrayd3 &p3)
{
    TGLArrayd3 a{p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    TGLArrayd3 b{p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    TGLArrayd3 n = VectorCross(a, b);
    VectorNormalize(n);
    return n;
}

TGLPlane PlaneFromPoints(const TGLArrayd3 &p1, const TGLArrayd3 &p2, const TGLArrayd3 &p3)
{
    TGLArrayd3 n = TriangleNormal(p1, p2, p3);
    // The last term makes n * p + d zero on the plane: three points at z = 2 facing up give (0, 0,
    // 1, -2).
    return {n[0], n[1], n[2], -(n[0] * p1[0] + n[1] * p1[1] + n[2] * p1[2])};
}

// Returns radius, angle about z from the x axis, and angle down from z, in radians. (0, -5, 0)
// gives 5, -pi/2 and pi/2.
TGLArrayd3 CartesianToSpherical(const TGLArrayd3 &v)
{
    double r = VectorLength(v);
    if (r == 0)
        return {0, 0, 0};
    return {r, std::atan2(v[1], v[0]), std::acos(v[2] / r)};
}

TGLArrayd3 SphericalToCartesian(const TGLArrayd3 &s)
{
    double r = s[0], theta = s[1], phi = s[2];
    return {r * std::sin(phi) * std::cos(theta), r * std::sin(phi) * std::sin(theta), r * std::cos(phi)};
}

double NormalizeAngle(double angle)
{
    // fmod is exact, and the same as subtracting or adding 360 until the angle
    // lies in (0, 360]; it also ends for huge values, where a loop would not.
    double a = std::fmod(angle, 360.0);
    // A remainder of 0 becomes 360, so 720 gives 360 and -90 gives 270.
    if (a <= 0)
        a += 360.0;
    return a;
}

double RoundHalfEven(double v) { return std::nearbyint(v); }

void MatrixMultiply(const TGLMatrixd4 &a, const TGLMatrixd4 &b, TGLMatrixd4 &dest)
{
    // Collected in a temporary so that dest may be a or b, as in the calls that multiply a matrix
    // in place.
    TGLMatrixd4 t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * k + r] * b[4 * c + k];
            t[4 * c + r] = s;
        }
    dest = t;
}

void MatrixTranslate(TGLMatrixd4 &m, double x, double y, double z)
{
    // The shift runs along the matrix's own axes: after a scale by 2, moving x by 1 adds 2 to
    // m[12].
    for (int r = 0; r < 4; ++r)
        m[12 + r] = x * m[r] + y * m[4 + r] + z * m[8 + r] + m[12 + r];
}

void MatrixTranslate(TGLMatrixd4 &m, const TGLArrayd3 &v) { MatrixTranslate(m, v[0], v[1], v[2]); }

void MatrixScale(TGLMatrixd4 &m, double x, double y, double z)
{
    for (int r = 0; r < 3; ++r) {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
}

void MatrixScale(TGLMatrixd4 &m, const TGLArrayd3 &v) { MatrixScale(m, v[0], v[1], v[2]); }

void MatrixRotate(TGLMatrixd4 &m, double angle, double x, double y, double z)
{
    // Leaves the matrix exactly as it was, so an untouched identity still passes MatrixIsIdentity.
    if (angle == 0)
        return;
    double a = angle / 180.0 * M_PI;
    double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0)
        len = 1;
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(a), s = std::sin(a), t = 1 - c;
    TGLMatrixd4 r = {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,
                     t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,
                     t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,
                     0,                 0,                 0,                 1};
    MatrixMultiply(m, r, m);
}

// Compares exactly; a matrix that is off by a rounding error does not count as identity.
bool MatrixIsIdentity(const TGLMatrixd4 &m)
{
    for (int i = 0; i < 16; ++i)
        if (m[i] != IdentityMatrix[i])
            return false;
    return true;
}

void MatrixTransformPoint(const TGLMatrixd4 &m, TGLArrayd3 &p)
{
    double x = p[0], y = p[1], z = p[2];
    for (int r = 0; r < 3; ++r)
        p[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

// Valid only for rotation plus translation: the inverse rotation is the transpose, and with
// scaling the result is not an inverse.
void MatrixInvertRigid(TGLMatrixd4 &m)
{
    TGLMatrixd4 inv{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            inv[4 * c + r] = m[4 * r + c];
    // Needs the transposed part filled in first, as it turns the old translation by it and negates
    // it; without rotation, a shift of 5 becomes -5.
    for (int r = 0; r < 3; ++r)
        inv[12 + r] = -(inv[r] * m[12] + inv[4 + r] * m[13] + inv[8 + r] * m[14]);
    inv[3] = inv[7] = inv[11] = 0;
    inv[15] = 1;
    m = inv;
}

// Needs a plane with a unit normal. For z = 2, that is (0, 0, 1, -2), a point at z = 5 goes to -5
// + 4 = -1.
void MatrixReflection(const TGLPlane &p, TGLMatrixd4 &dest)
{
    double a = p[0], b = p[1], c = p[2], d = p[3];
    dest = {1 - 2 * a * a, -2 * a * b,    -2 * a * c,    0,
            -2 * a * b,    1 - 2 * b * b, -2 * b * c,    0,
            -2 * a * c,    -2 * b * c,    1 - 2 * c * c, 0,
            -2 * a * d,    -2 * b * d,    -2 * c * d,    1};
}

void TVexlSpline::AddPoint(const TGLArrayd3 &p)
{
    points_.push_back(p);
    prepared_ = false;
}

void TVexlSpline::Clear()
{
    points_.clear();
    second_.clear();
    prepared_ = false;
}

// Solves for the second derivatives of a natural cubic spline whose points are evenly spaced over
// 0..1. The forward pass keeps elimination factors in second_ and right-hand sides in u; the
// backward pass turns them into the results. For the values 0, 1, 0, h is 0.5, slopes is -4 and
// the middle second derivative is -12.
void TVexlSpline::Prepare()
{
    const int n = Count();
    second_.assign(points_.size(), {0, 0, 0});
    // Set ahead of the early return, so that one or two points count as prepared too.
    prepared_ = true;
    if (n < 3)
        return; // natural ends: all second derivatives stay 0
    const double h = 1.0 / (n - 1);
    std::vector<double> u(n);
    for (int axis = 0; axis < 3; ++axis) {
        u[0] = 0;
        second_[0][axis] = 0;
        for (int j = 1; j <= n - 2; ++j) {
            double p = 0.5 * second_[j - 1][axis] + 2;
            second_[j][axis] = -0.5 / p;
            double yj = points_[j][axis];
            double slopes = (points_[j + 1][axis] - yj) / h - (yj - points_[j - 1][axis]) / h;
            u[j] = (6 * slopes / (2 * h) - 0.5 * u[j - 1]) / p;
        }
        second_[n - 1][axis] = 0;
        for (int j = n - 2; j >= 0; --j)
            second_[j][axis] = second_[j][axis] * second_[j + 1][axis] + u[j];
    }
}

void TVexlSpline::Evaluate(double t, TGLArrayd3 &result)
{
    const int n = Count();
    // No points, or a t that is NaN or outside 0..1, gives the origin.
    if (n == 0 || !(t >= 0 && t <= 1)) {
        result = {0, 0, 0};
        return;
    }
    if (n == 1) {
        result = points_[0];
        return;
    }
    if (!prepared_)
        Prepare();
    const double h = 1.0 / (n - 1);
    int j = int(t * (n - 1));
    // At t = 1 the product is n - 1, which starts no segment; the last one is used and yields the
    // last point.
    if (j > n - 2)
        j = n - 2;
    // A and B are the distances to the segment's ends and add up to h, hence the divisions by h
    // below. For the values 0, 1, 0 at t = 0.25 both are 0.25 and the result is 0.6875.
    double A = (j + 1) * h - t;
    double B = t - j * h;
    for (int axis = 0; axis < 3; ++axis) {
        double y0 = points_[j][axis], y1 = points_[j + 1][axis];
        double s0 = second_[j][axis], s1 = second_[j + 1][axis];
        result[axis] = (s0 * A * A * A + s1 * B * B * B) / (6 * h)
                       + (A * (y0 - s0 * h * h / 6) + B * (y1 - s1 * h * h / 6)) / h;
    }
}

} // namespace vexl

/*
 * Pins down the conventions of the geometry helpers with small inputs that can be checked by hand:
 * degrees for matrix rotations, radians for spherical coordinates, and column-major matrices that
 * post-multiply. Most matrix tests start from IdentityMatrix, send points through mapped() and
 * compare with expectNear(), while the scalar helpers and the spline are called directly. Exact
 * comparison is used where a value must come through untouched, and a tolerance where rounding is
 * expected.
 */
#include "viewer3d/scene/vexlgeom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vexl;

namespace {

void expectNear(const TGLArrayd3 &got, const TGLArrayd3 &want, double tol = 1e-12)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

TGLArrayd3 mapped(const TGLMatrixd4 &m, TGLArrayd3 p)
{
    // The transform overwrites the point it is given, so p is a by-value copy that can be changed
    // and returned.
    MatrixTransformPoint(m, p);
    return p;
}

TEST(Geometry, RotationsTurnAxesRightHanded)
{
    struct Case
    {
        TGLArrayd3 axis, in, out;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}}, // the axis is normalised
    };
    for (const Case &c : cases) {
        // Start afresh for each case, because MatrixRotate multiplies onto whatever m already
        // holds.
        TGLMatrixd4 m = IdentityMatrix;
        MatrixRotate(m, 90, c.axis[0], c.axis[1], c.axis[2]);
        expectNear(mapped(m, c.in), c.out);
    }
}

TEST(Geometry, RotateByZeroAndAboutZeroAxis)
{
    TGLMatrixd4 m = IdentityMatrix;
    MatrixRotate(m, 0, 0, 0, 1);
    EXPECT_TRUE(MatrixIsIdentity(m)); // exactly untouched
    // m is still the identity here, so the point is simply multiplied by cos 60 = 0.5; no division
    // by the zero length may turn it into NaN.
    MatrixRotate(m, 60, 0, 0, 0);     // a zero axis scales by cos a
    expectNear(mapped(m, {2, 4, 6}), {1, 2, 3});
}

TEST(Geometry, TransformsPostMultiplySoTheLastBuiltActsFirst)
{
    TGLMatrixd4 m = IdentityMatrix;
    MatrixTranslate(m, 1, 2, 3);
    MatrixScale(m, 2, 2, 2);
    // (1, 1, 1) is first scaled to (2, 2, 2) and then shifted by (1, 2, 3).
    expectNear(mapped(m, {1, 1, 1}), {3, 4, 5});

    TGLMatrixd4 n = IdentityMatrix; // translate, rotate, scale: scale first, translation last
    MatrixTranslate(n, 10, 0, 0);
    MatrixRotate(n, 90, 0, 0, 1);
    MatrixScale(n, 3, 1, 1);
    // (1, 0, 0) is stretched to (3, 0, 0), turned to (0, 3, 0) and moved to (10, 3, 0).
    expectNear(mapped(n, {1, 0, 0}), {10, 3, 0});

    TGLMatrixd4 t = IdentityMatrix, r = IdentityMatrix, product;
    MatrixTranslate(t, 10, 0, 0);
    MatrixRotate(r, 90, 0, 0, 1);
    MatrixMultiply(t, r, product); // T . R: rotation acts first
    expectNear(mapped(product, {1, 0, 0}), {10, 1, 0});
    MatrixMultiply(r, t, product); // R . T: translation first
    expectNear(mapped(product, {1, 0, 0}), {0, 11, 0});
    // Elements of t are needed for several results, so the product must not overwrite them before
    // they have been read.
    MatrixMultiply(t, r, t); // the destination may be an operand
    expectNear(mapped(t, {1, 0, 0}), {10, 1, 0});
}

TEST(Geometry, ColumnMajorLayoutKeepsTranslationInTwelveToFourteen)
{
    TGLMatrixd4 m = IdentityMatrix;
    MatrixTranslate(m, 7, 8, 9);
    EXPECT_EQ(m[12], 7);
    EXPECT_EQ(m[13], 8);
    EXPECT_EQ(m[14], 9);
    MatrixScale(m, 2, 3, 4);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[5], 3);
    EXPECT_EQ(m[10], 4);
    // Post-multiplying by a scale changes the first three columns and leaves the translation
    // column alone.
    EXPECT_EQ(m[12], 7);
}

TEST(Geometry, RigidInverseUndoesRotationAndTranslation)
{
    struct Case
    {
        double angle;
        TGLArrayd3 axis, shift;
    } cases[] = {{30, {0, 0, 1}, {5, 0, 0}}, {-75, {1, 2, 3}, {-1, 4, 2.5}}, {180, {0, 1, 0}, {0, 0, 0}}};
    for (const Case &c : cases) {
        TGLMatrixd4 m = IdentityMatrix;
        MatrixTranslate(m, c.shift);
        MatrixRotate(m, c.angle, c.axis[0], c.axis[1], c.axis[2]);
        TGLMatrixd4 inv = m, product;
        // Works in place, hence the copy of m. The cases combine rotation and translation without
        // any scale, which is what a rigid inverse relies on.
        MatrixInvertRigid(inv);
        MatrixMultiply(inv, m, product);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(product[k], IdentityMatrix[k], 1e-12) << k;
        EXPECT_EQ(inv[3], 0);
        EXPECT_EQ(inv[15], 1);
    }
}

TEST(Geometry, IdentityTestIsExact)
{
    EXPECT_TRUE(MatrixIsIdentity(IdentityMatrix));
    TGLMatrixd4 m = IdentityMatrix;
    m[6] = 1e-300;
    EXPECT_FALSE(MatrixIsIdentity(m));
    m = IdentityMatrix;
    // The nearest double above 1: a single step away already counts as not identity.
    m[10] = std::nextafter(1.0, 2.0);
    EXPECT_FALSE(MatrixIsIdentity(m));
}

TEST(Geometry, ReflectionThroughPlane)
{
    TGLMatrixd4 m;
    MatrixReflection({0, 0, 1, -2}, m); // the plane z = 2
    // The point lies 3 above the plane, so its mirror image is at 5 - 2 * 3 = -1.
    expectNear(mapped(m, {1, 2, 5}), {1, 2, -1});
    MatrixReflection({1, 0, 0, 0}, m);
    // The second call replaces m instead of adding to it; with the first mirror still in effect z
    // would be 3, not 1.
    expectNear(mapped(m, {3, 1, 1}), {-3, 1, 1});
}

TEST(Geometry, NormalsAndPlanes)
{
    expectNear(TriangleNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), {0, 0, 1});
    expectNear(TriangleNormal({0, 0, 0}, {0, 3, 0}, {2, 0, 0}), {0, 0, -1});
    expectNear(TriangleNormal({1, 1, 1}, {2, 2, 2}, {3, 3, 3}), {0, 0, 0}); // degenerate: zero, no NaN
    TGLPlane p = PlaneFromPoints({0, 0, 4}, {1, 0, 4}, {0, 1, 4});
    EXPECT_DOUBLE_EQ(p[2], 1);
    // The offset makes the plane equation zero on the plane: 1 * 4 + d = 0 gives d = -4.
    EXPECT_DOUBLE_EQ(p[3], -4);
    TGLArrayd3 zero{0, 0, 0};
    VectorNormalize(zero);
    expectNear(zero, {0, 0, 0});
    TGLArrayd3 a{1, 5, -2};
    VectorMax(a, {3, 2, -1});
    expectNear(a, {3, 5, -1});
    VectorMin(a, {0, 9, -4});
    expectNear(a, {0, 5, -4});
    TGLArrayf3 c = VectorCrossSingle({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c[2], 1.0f);
}

TEST(Geometry, SphericalAndCartesianConvert)
{
    struct Case
    {
        // sph holds the radius, the azimuth about Z and the angle from +Z. (0, -2, 0) has radius
        // 2, azimuth -90 degrees and lies 90 degrees from +Z.
        TGLArrayd3 cart, sph;
    } cases[] = {
        {{0, -2, 0}, {2, -M_PI / 2, M_PI / 2}},
        {{0, 0, 3}, {3, 0, 0}},
        {{1, 1, 0}, {std::sqrt(2.0), M_PI / 4, M_PI / 2}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        expectNear(CartesianToSpherical(c.cart), c.sph);
        expectNear(SphericalToCartesian(c.sph), c.cart, 1e-12);
    }
}

TEST(Geometry, NormalizeAngleIntoAboveZeroUpTo360)
{
    // Whole turns land on 360, not 0. At 1e20 neighbouring doubles are 16384 apart, so subtracting
    // 360 repeatedly would change nothing; the remainder, 280, has to be computed directly.
    const double cases[][2] = {{-90, 270}, {720, 360}, {0, 360}, {360, 360}, {370, 10}, {-360, 360}, {45, 45},
                               {1e20, std::fmod(1e20, 360.0)}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(NormalizeAngle(c[0]), c[1]) << c[0];
    EXPECT_TRUE(std::isnan(NormalizeAngle(std::numeric_limits<double>::infinity()))); // ends, no endless loop
}

TEST(Geometry, RoundingTakesHalvesToEven)
{
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2. EXPECT_EQ treats -0.0 and 0 as
    // equal, so the sign of a zero result is not checked.
    const double cases[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, -0.0}, {-1.5, -2}, {3.49, 3}, {3.51, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfEven(c[0]), c[1]) << c[0];
}

TEST(Geometry, DivisionByZeroGivesIeeeValues)
{
    // volatile forces the value to be read at run time, so the compiler cannot fold the divisions
    // beforehand.
    volatile double zero = 0;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
}

TEST(Geometry, SplinePassesThroughItsPoints)
{
    TVexlSpline s;
    s.AddPoint({0, 0, 0});
    s.AddPoint({1, 1, 0});
    s.AddPoint({2, 0, 0});
    TGLArrayd3 p;
    // The parameter runs from 0 to 1 over the whole curve, so with three points the middle one
    // sits at 0.5.
    s.Evaluate(0.5, p);
    expectNear(p, {1, 1, 0});
    s.Evaluate(0.25, p);
    EXPECT_EQ(p[0], 0.5);
    EXPECT_GT(p[1], 0.5); // bulges outwards
    s.Evaluate(0, p);
    expectNear(p, {0, 0, 0});
    s.Evaluate(1, p);
    expectNear(p, {2, 0, 0});
    // Parameters outside 0 to 1, and NaN, give the origin instead of extending the curve or
    // clamping to an end point.
    s.Evaluate(1.5, p);
    expectNear(p, {0, 0, 0});
    s.Evaluate(-0.1, p);
    expectNear(p, {0, 0, 0});
    s.Evaluate(std::nan(""), p);
    expectNear(p, {0, 0, 0});
    // Natural spline value at 0.25 for this symmetric case: y = 11/16.
    s.Evaluate(0.25, p);
    EXPECT_NEAR(p[1], 11.0 / 16.0, 1e-12);
}

TEST(Geometry, SplineOfTwoPointsIsTheSegment)
{
    TVexlSpline s;
    s.AddPoint({0, 0, 0});
    s.AddPoint({4, -2, 8});
    TGLArrayd3 p;
    s.Evaluate(0.25, p);
    expectNear(p, {1, -0.5, 2});
    s.AddPoint({4, 4, 4}); // adding again re-prepares
    // The third point is now the end of the range, so data prepared for two points can no longer
    // be used.
    s.Evaluate(1, p);
    expectNear(p, {4, 4, 4});
}

TEST(Geometry, SplineEdgeCounts)
{
    TVexlSpline s;
    // Filled with nines so that the check below proves Evaluate writes a result even when the
    // spline has no points.
    TGLArrayd3 p{9, 9, 9};
    s.Evaluate(0.5, p);
    expectNear(p, {0, 0, 0});
    s.AddPoint({3, 2, 1});
    s.Evaluate(0.5, p); // one point: that point
    expectNear(p, {3, 2, 1});
}

} // namespace

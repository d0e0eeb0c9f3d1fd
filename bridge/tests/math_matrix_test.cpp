// Matrices, quaternions, the arbitrary-axis rule and transforms.
#include "math/matrix.h"
#include "math/transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;
using namespace ostrel::math;
using namespace ostrel::math::VectorExtensions;

namespace {

constexpr double kPi = 3.141592653589793;

// Compares component by component without stopping at the first mismatch, so a failure shows the
// whole vector; the text names the case.
void ExpectNear(const XYZ &a, const XYZ &b, double tol, const std::string &what)
{
    EXPECT_NEAR(a.X, b.X, tol) << what;
    EXPECT_NEAR(a.Y, b.Y, tol) << what;
    EXPECT_NEAR(a.Z, b.Z, tol) << what;
}

// The first index of a Matrix4 is the column, so this reads the image of axis c and leaves out the
// fourth row.
XYZ Col(const Matrix4 &m, int c) { return XYZ(m(c, 0), m(c, 1), m(c, 2)); }

} // namespace

TEST(Matrix, ArbitraryAxisRule)
{
    EXPECT_EQ(Matrix4::GetArbitraryAxis(XYZ(0, 0, 1)), Matrix4::Identity);
    EXPECT_EQ(Matrix3::ArbitraryAxis(XYZ(0, 0, 1)), Matrix3::Identity);
    // With N = (0,0,-1) the X axis is AxisY x N = (-1,0,0) and the Y axis is N x X = (0,1,0). A
    // flipped normal thus mirrors X and keeps Y.
    const Matrix4 down = Matrix4::GetArbitraryAxis(XYZ(0, 0, -1));
    EXPECT_EQ(Col(down, 0), XYZ(-1, 0, 0));
    EXPECT_EQ(Col(down, 1), XYZ(0, 1, 0));
    EXPECT_EQ(Col(down, 2), XYZ(0, 0, -1));
    // Under 1/64 the axis comes from AxisY x N, above it from AxisZ x N.
    const Matrix4 near = Matrix4::GetArbitraryAxis(XYZ(0.01, 0, 1));
    ExpectNear(Col(near, 0), XYZ(0.99995, 0, -0.01), 1e-5, "(0.01,0,1)");
    // AxisZ x N is (0,0.02,0), so the X axis becomes (0,1,0). Between this normal and the one
    // above, X jumps by about 90 degrees, so moving the limit would turn existing geometry.
    const Matrix4 far = Matrix4::GetArbitraryAxis(XYZ(0.02, 0, 1));
    ExpectNear(Col(far, 0), XYZ(0, 1, 0), 1e-15, "(0.02,0,1)");
    // A normal of length 2 gives the matrices of its unit vector.
    EXPECT_EQ(Matrix4::GetArbitraryAxis(XYZ(0, -2, 0)), Matrix4::GetArbitraryAxis(XYZ(0, -1, 0)));
    // Matrix3 maps world to object; its transpose maps back.
    const XYZ n = Normalize(XYZ(1, 2, 3));
    const Matrix3 w2o = Matrix3::ArbitraryAxis(n);
    const Matrix4 o2w = Matrix4::GetArbitraryAxis(n);
    const XYZ p(3, -1, 2);
    ExpectNear(o2w * (w2o * p), p, 1e-12, "round trip");
    ExpectNear(w2o.Transpose() * (w2o * p), p, 1e-12, "transpose");
}

TEST(Matrix, IndexersAndConstructors)
{
    // The arguments are given row by row, while the member names put the column first: the second
    // argument, 2, is M10.
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.M10, 2);
    EXPECT_EQ(m.M01, 5);
    EXPECT_EQ(m[5], m.M11);
    // The flat index counts down the columns, 4 * column + row. So m[4] is 2 and not 5, although 5
    // is the fifth constructor argument.
    EXPECT_EQ(m[4], m.M10);
    EXPECT_EQ(m(3, 2), m.M32);
    EXPECT_THROW((void)m[16], CadException);
    EXPECT_THROW((void)m(0, 4), CadException);
    const double arr[15] = {};
    EXPECT_THROW(Matrix4::FromArray(arr, 15), CadException);
    EXPECT_EQ(m.GetRows()[1], XYZM(5, 6, 7, 8));
    EXPECT_EQ(m.GetCols()[1], XYZM(2, 6, 10, 14));
    EXPECT_EQ(m.Transpose().M10, m.M01);
    Matrix3 m3(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(m3.M10, 2);
    EXPECT_EQ(m3.M01, 4);
    // The same rule with three rows: index 3 is column 1, row 0.
    EXPECT_EQ(m3[3], m3.M10);
    EXPECT_THROW((void)m3[9], CadException);
    EXPECT_EQ(Matrix4::Identity.ToString(), "|1, 0, 0, 0|\n|0, 1, 0, 0|\n|0, 0, 1, 0|\n|0, 0, 0, 1|");
    EXPECT_EQ(Matrix3::Identity.ToString(), "|1, 0, 0|\n|0, 1, 0|\n|0, 0, 1|");
}

TEST(Matrix, ProductsAndInverse)
{
    EXPECT_EQ(Matrix4::CreateTranslation(1, 2, 3) * XYZ(1, 1, 1), XYZ(2, 3, 4));
    // The second argument is the centre that stays fixed: 1 + 2 * (2 - 1) = 3 on each axis.
    EXPECT_EQ(Matrix4::CreateScale(XYZ(2, 2, 2), XYZ(1, 1, 1)) * XYZ(2, 2, 2), XYZ(3, 3, 3));
    // a * b applies b first.
    const Matrix4 ts = Matrix4::CreateTranslation(1, 0, 0) * Matrix4::CreateScale(2.0);
    // The scale takes x from 1 to 2 and the shift then gives 3. In the other order the result
    // would be 4.
    EXPECT_EQ(ts * XYZ(1, 0, 0), XYZ(3, 0, 0));
    Matrix4 inv;
    EXPECT_FALSE(Matrix4::Inverse(Matrix4::Zero, inv));
    // A singular matrix fills the output with NaN, so a caller that ignores the false result gets
    // no usable numbers, not even the old ones.
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(std::isnan(inv[k]));
    ASSERT_TRUE(Matrix4::Inverse(Matrix4::CreateTranslation(1, 2, 3), inv));
    EXPECT_EQ(inv * XYZ(0, 0, 0), XYZ(-1, -2, -3));
    const Matrix4 r = Matrix4::CreateFromAxisAngle(XYZ(1, 2, 3), 0.7) * Matrix4::CreateScale(XYZ(2, 3, 4));
    ASSERT_TRUE(Matrix4::Inverse(r, inv));
    const Matrix4 id = inv * r;
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(id[k], Matrix4::Identity[k], 1e-14) << k;
    EXPECT_NEAR(Matrix4::CreateScale(XYZ(2, 3, 4)).GetDeterminant(), 24, 0);
    // The rows grow by a constant step, so they are linearly dependent and the determinant is
    // exactly 0.
    EXPECT_EQ(Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16).GetDeterminant(), 0);
}

TEST(Matrix, RotationsAreRightHanded)
{
    // Each rotation matrix, the axis-angle matrix and the quaternion turn points alike and by
    // the right-hand rule.
    struct Case {
        XYZ angles, axis, point, expected;
    } cases[] = {
        {{kPi / 2, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, kPi / 2, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, kPi / 2}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto &c : cases) {
        const std::string what = c.angles.ToString();
        // Each case turns about a single axis by a positive angle, so the length of the angle
        // vector is the rotation angle itself.
        const double angle = GetLength(c.angles);
        ExpectNear(Matrix4::CreateRotationMatrix(c.angles) * c.point, c.expected, 1e-15, what);
        ExpectNear(Matrix4::CreateFromAxisAngle(c.axis, angle) * c.point, c.expected, 1e-15, what);
        ExpectNear(Quaternion::CreateFromYawPitchRoll(c.angles).ToMatrix() * c.point, c.expected, 1e-15,
                   what);
        // The tolerance is wider here because the quaternion product works with single-precision
        // components, which the other three paths do not show at 1e-15.
        ExpectNear(Quaternion::FromAngleAxis(angle, c.axis) * c.point, c.expected, 1e-7, what);
    }
}

TEST(Matrix, NormalsTurnWithPoints)
{
    // A normal turned by the rotation of the transform's Euler angles stays perpendicular to the
    // turned plane, for rotations about X, about Y and about a skew axis.
    struct Case {
        XYZ axis;
        double angle;
    } cases[] = {
        {{1, 0, 0}, 0.6}, {{0, 1, 0}, -1.1}, {{0, 0, 1}, 2.0}, {{1, 2, 3}, 0.9}, {{-1, 0.5, 0.2}, 2.8},
    };
    const XYZ normal = Normalize(XYZ(0.3, -0.4, 1));
    const Matrix4 ocs = Matrix4::GetArbitraryAxis(normal);
    for (const auto &c : cases) {
        const std::string what = c.axis.ToString();
        const Transform t(Matrix4::CreateFromAxisAngle(c.axis, c.angle));
        // Rebuilds the rotation from the decomposed Euler angles. This works only while
        // decomposition and CreateRotationMatrix agree on order and sign, which the skew axes put
        // to the test.
        const XYZ turned = Normalize(Matrix4::CreateRotationMatrix(t.EulerRotation()) * normal);
        // Two in-plane directions taken through the transform's matrix.
        const XYZ u = t.ApplyTransform(ocs * XYZ(1, 0, 0), false) - t.ApplyTransform(XYZ::Zero, false);
        // Subtracting the image of the origin removes any translation and leaves a pure direction.
        const XYZ v = t.ApplyTransform(ocs * XYZ(0, 1, 0), false) - t.ApplyTransform(XYZ::Zero, false);
        EXPECT_NEAR(Dot(turned, u), 0, 1e-12) << what;
        EXPECT_NEAR(Dot(turned, v), 0, 1e-12) << what;
        // Being perpendicular would also hold for the opposite normal. The cross product of the
        // turned X and Y axes settles the sign as well.
        ExpectNear(turned, Normalize(XYZ::Cross(u, v)), 1e-12, what);
        ExpectNear(t.ApplyRotation(normal), t.Matrix() * normal, 1e-12, what);
    }
    // A transform built from its parts turns points and normals alike as well.
    const Transform parts(XYZ(5, 6, 7), XYZ(1, 1, 1), XYZ(0.4, -0.7, 1.3));
    // The matrix product includes the translation and ApplyRotation does not, so (5,6,7) is taken
    // off before comparing.
    ExpectNear(parts.ApplyRotation(normal), parts.Matrix() * normal - XYZ(5, 6, 7), 1e-12, "parts");
    ExpectNear(parts.GetQuaternion().ToEulerAngles(), XYZ(0.4, -0.7, 1.3), 1e-12, "euler");
}

TEST(Matrix, QuaternionFromRotation)
{
    const Quaternion q = Quaternion::FromRotation(XYZ::AxisX, XYZ::AxisY);
    ExpectNear(q * XYZ::AxisX, XYZ::AxisY, 1e-7, "x to y");
    // Opposite vectors have a zero cross product, which gives no rotation axis, so this case needs
    // an axis chosen some other way to reach a half turn.
    const Quaternion opposite = Quaternion::FromRotation(XYZ::AxisZ, XYZ(0, 0, -1));
    ExpectNear(opposite * XYZ::AxisZ, XYZ(0, 0, -1), 1e-7, "z to -z");
    const Quaternion m = Quaternion::CreateFromRotationMatrix(Matrix4::CreateFromAxisAngle(XYZ(0, 0, 1), 1.0));
    // A quaternion holds the half angle: a turn of 1 radian gives W = cos(0.5). The sign of Z is
    // left open by the absolute value.
    EXPECT_NEAR(m.W, std::cos(0.5), 1e-15);
    EXPECT_NEAR(std::fabs(m.Z), std::sin(0.5), 1e-15);
    // The rotation product uses single-precision components.
    const Quaternion small(0.1, 0, 0, 1);
    const XYZ r = small * XYZ(0, 1, 0);
    // The Z component is 2 * x * w = 2 * 0.1 * 1. The float 0.1f differs from the double 0.1, so
    // exact equality fails if the product is changed to double precision.
    EXPECT_EQ(r.Z, 2.0 * static_cast<double>(0.1f));
    EXPECT_EQ(Quaternion(1, 2, 3, 4).ToString(), "1,2,3,4");
}

TEST(Transform, BuildAndDecompose)
{
    const Transform t(XYZ(1, 2, 3), XYZ(2, 2, 2), XYZ(0, 0, 0));
    EXPECT_EQ(t.ApplyTransform(XYZ(1, 1, 1), false), XYZ(3, 4, 5));
    // Mirroring negates all three scale components.
    const Transform mirror = Transform::CreateScaling(XYZ(-1, 1, 1));
    EXPECT_EQ(mirror.Scale(), XYZ(-1, -1, -1));
    XYZ tr, sc;
    Quaternion q;
    ASSERT_TRUE(mirror.TryDecompose(tr, sc, q));
    // This quaternion is a half turn about X, mapping (x,y,z) to (x,-y,-z). With the scale of -1
    // on each axis that gives (-x,y,z), the mirror asked for. Scale and rotation therefore have to
    // be used together.
    EXPECT_EQ(q, Quaternion(-1, 0, 0, 0));
    // A matrix with M33 = 0 does not decompose.
    Matrix4 flat = Matrix4::Identity;
    flat.M33 = 0;
    const Transform bad(flat);
    // The object can still be built from such a matrix and keeps it as given, but its parts are
    // then unusable: zero scale and NaN angles.
    EXPECT_FALSE(bad.TryDecompose(tr, sc, q));
    EXPECT_EQ(bad.Scale(), XYZ::Zero);
    EXPECT_TRUE(IsNaN(bad.EulerRotation()));
    EXPECT_EQ(bad.Matrix(), flat);
    // Translation, scale and rotation come back from a built matrix.
    const Transform built(XYZ(4, 5, 6), XYZ(2, 3, 4), XYZ(0, 0, 0.5));
    // Rebuilds the parts from the matrix alone. The unequal scale factors would reveal a mix-up
    // between axes or between scale and rotation.
    const Transform back(built.Matrix());
    ExpectNear(back.Translation(), XYZ(4, 5, 6), 1e-12, "translation");
    ExpectNear(back.Scale(), XYZ(2, 3, 4), 1e-12, "scale");
    ExpectNear(back.EulerRotation(), XYZ(0, 0, 0.5), 1e-12, "rotation");
}

TEST(Transform, ScaleCannotBeZero)
{
    Transform t;
    try {
        t.SetScale(XYZ(1, 0, 1));
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_STREQ(e.what(), "Scale value cannot be 0");
    }
    // The rejected call leaves the old scale in place, so the object stays usable after the
    // exception.
    EXPECT_EQ(t.Scale(), XYZ(1, 1, 1));
    EXPECT_THROW(Transform(XYZ::Zero, XYZ(0, 1, 1), XYZ::Zero), CadException);
    EXPECT_EQ(Transform::CreateTranslation(XYZ(1, 2, 3)).ApplyTransform(XYZ::Zero), XYZ(1, 2, 3));
    const Transform rz = Transform::CreateRotation(XYZ(0, 0, 1), kPi / 2);
    // Plain equality holds here although std::cos(kPi / 2) is about 6e-17 and not 0.
    EXPECT_EQ(rz.ApplyTransform(XYZ(1, 0, 0)), XYZ(0, 1, 0));
}

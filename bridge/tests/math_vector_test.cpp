// Vector records and the generic vector operations.
#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;
using namespace ostrel::math;
using namespace ostrel::math::VectorExtensions;

// Opposite directions count as parallel: (1, 1, 1) against (-2, -2, -2) gives the ratio -2 in each
// component. There is no tolerance, so a component of 1e-20 against 0 already makes the answer
// false.
TEST(Vector, IsParallelUsesExactRatios)
{
    struct Case {
        XYZ a, b;
        bool parallel;
    } cases[] = {
        {{1, 2, 3}, {2, 4, 6}, true},
        {{1, 0, 0}, {2, 0, 0}, false}, // ratio 2 against the NaN ratios 0/0
        {{0, 1, 0}, {0, 2, 0}, false},
        {{1, 0, 0}, {1, 1e-20, 0}, false},
        {{0, 0, 0}, {1, 1, 1}, false},
        {{1, 1, 0}, {3, 3, 0}, false}, // 3 and 3 against 0/0
        {{1, 1, 1}, {-2, -2, -2}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsParallel(c.a, c.b), c.parallel) << c.a.ToString() << " " << c.b.ToString();
}

TEST(Vector, LengthsAndNormalisation)
{
    const XYZ n = Normalize(XYZ::Zero);
    // A zero vector has length 0, so normalising it ends in NaN components. The check uses isnan
    // because a NaN never compares equal, not even to XYZ::NaN.
    EXPECT_TRUE(std::isnan(n.X) && std::isnan(n.Y) && std::isnan(n.Z));
    EXPECT_TRUE(IsZero(XYZ::Zero));
    EXPECT_TRUE(IsNormalized(XYZ(0, 1, 0)));
    // Doubles just above 1 are about 2.2e-16 apart, so 1 + 4e-16 is stored as a value other than
    // 1. IsNormalized must see even that difference.
    EXPECT_FALSE(IsNormalized(XYZ(1 + 4e-16, 0, 0)));
    EXPECT_EQ(GetLength(XYZ(3, 4, 0)), 5.0);
    EXPECT_EQ(DistanceFrom(XY(1, 1), XY(4, 5)), 5.0);
    EXPECT_EQ(Mid(XYZ(0, 0, 0), XYZ(2, 4, 6)), XYZ(1, 2, 3));
    EXPECT_TRUE(IsPerpendicular(XYZ::AxisX, XYZ::AxisY));
}

TEST(Vector, Angles)
{
    const double pi = 3.141592653589793;
    // The cosine is -2 / (1 * 2) = -1 exactly, whose arc cosine is pi, so the test can ask for
    // plain equality.
    EXPECT_EQ(XYZ(1, 0, 0).GetAngle(XYZ(-2, 0, 0)), pi);
    EXPECT_DOUBLE_EQ(XYZ(1, 0, 0).GetAngle(XYZ(0, 1, 0), XYZ(0, 0, 1)), pi / 2);
    // The normal fixes the sense of turning. With the normal reversed, the same pair of vectors
    // measures the other way round: 2 pi - pi / 2 = 3 pi / 2.
    EXPECT_DOUBLE_EQ(XYZ(1, 0, 0).GetAngle(XYZ(0, 1, 0), XYZ(0, 0, -1)), 3 * pi / 2);
    // The two-dimensional overload works on points: from (1, 1) to (1, 3) the direction is (0, 2),
    // straight up. Taken as vectors from the origin, the two would enclose only about 26.6
    // degrees.
    EXPECT_DOUBLE_EQ(XY(1, 1).GetAngle(XY(1, 3)), pi / 2);
    try {
        AngleBetweenVectors(XYZ::Zero, XYZ::AxisX);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
        EXPECT_STREQ(e.what(), "Cannot calculate the angle between two vectors, if one is zero.");
    }
}

TEST(Vector, RoundingAndEquality)
{
    // The double nearest to 1.005 lies slightly below it, so at two decimals both values round to
    // 1.00 and compare equal.
    EXPECT_TRUE(IsEqual(XYZ(1.005, 0, 0), XYZ(1.00499, 0, 0), 2));
    EXPECT_TRUE(XYZ(1.005, 0, 0).Equals(XYZ(1.00499, 0, 0), 2));
    // Components smaller in magnitude than 1e-12 become 0, whatever their sign; 0.1 is above the
    // limit and stays as it is.
    EXPECT_EQ(RoundZero(XYZ(1e-13, -5e-13, 0.1), 1e-12), XYZ(0, 0, 0.1));
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(Round(XY(2.5, 3.5)), XY(2, 4));
    EXPECT_FALSE(XYZ::NaN == XYZ::NaN);
    // 0.0 and -0.0 compare equal although their bits differ, so their hashes have to agree.
    EXPECT_EQ(XYZ(0.0, 1, 2).GetHashCode(), XYZ(-0.0, 1, 2).GetHashCode());
    // NaNs of different sign and payload share one hash, even though they never compare equal.
    EXPECT_EQ(XY::NaN.GetHashCode(), XY(-std::nan(""), std::nan("1")).GetHashCode());
}

TEST(Vector, TextAndIndexer)
{
    EXPECT_EQ(XYZ(1.5, -2, 0).ToString(), "1.5,-2,0");
    EXPECT_EQ(XY(1, 2).ToString(), "1,2");
    EXPECT_EQ(XYZM(1, 2, 3, 4).ToString(), "1,2,3,4");
    XY v(1, 2);
    v[1] = 5;
    EXPECT_EQ(v.Y, 5);
    // Here dim is the number the message has to quote, and f makes the access that must throw: one
    // past the end for XY and XYZM, a negative index for XYZ.
    struct Case {
        int dim;
        std::function<void()> f;
    } cases[] = {
        {2, [] { XY p; (void)p[2]; }},
        {3, [] { XYZ p; (void)p[-1]; }},
        {4, [] { XYZM p; (void)p[4]; }},
    };
    for (const auto &c : cases) {
        try {
            c.f();
            FAIL();
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), ErrorKind::IndexOutOfRange);
            EXPECT_EQ(e.Message(), "The index must be between 0 and " + std::to_string(c.dim) + ".");
        }
    }
}

TEST(Vector, OperatorsAndConversions)
{
    // Operands differ in every component, so a swapped or dropped component shows.
    EXPECT_EQ(XYZ(1, 2, 3) + XYZ(10, 20, 40), XYZ(11, 22, 43));
    EXPECT_EQ(XYZ(1, 2, 3) - XYZ(10, 20, 40), XYZ(-9, -18, -37));
    EXPECT_EQ(-XY(1, -2), XY(-1, 2));
    EXPECT_EQ(2.0 * XYZ(1, 2, 3), XYZ(2, 4, 6));
    EXPECT_EQ(XYZ(1, 2, 3) * XYZ(4, 5, 6), XYZ(4, 10, 18));
    // Division by a double multiplies by the reciprocal; XYZM divides.
    EXPECT_EQ((XYZ(1, 2, 3) / 3.0).X, 1 * (1.0 / 3.0));
    EXPECT_EQ((XYZ(1, 2, 3) / 3.0).Z, 3 * (1.0 / 3.0));
    EXPECT_EQ((XYZM(1, 2, 3, 4) / 3.0).X, 1 / 3.0);
    EXPECT_EQ((XYZM(1, 2, 3, 4) / 3.0).M, 4 / 3.0);
    // The float divisor is handled in single precision and widened afterwards, so the result
    // leaves the double value of 1/3 at about the eighth digit.
    EXPECT_EQ((XY(1, 1) / 3.0f).X, static_cast<double>(1.0f / 3.0f));
    EXPECT_EQ(XYZ(2, 4, 6) / 2, XYZ(1, 2, 3));
    EXPECT_EQ(XY(XYZ(1, 2, 3)), XY(1, 2));
    EXPECT_EQ(XYZ(XY(1, 2)), XYZ(1, 2, 0));
    EXPECT_EQ(Convert<XYZM>(XYZ(1, 2, 3)), XYZM(1, 2, 3, 0));
    EXPECT_EQ(Convert<XY>(XYZ(1, 2, 3)), XY(1, 2));
    XYZ t(9, 9, 9);
    // CopyValues writes only the components that the source has, so Z keeps its 9, whereas Convert
    // fills a missing component with 0.
    EXPECT_EQ(CopyValues(t, XY(1, 2)), XYZ(1, 2, 9));
    EXPECT_EQ(ToEnumerable(XYZ(1, 2, 3)), (std::vector<double>{1, 2, 3}));
    // 1 * 4 - 2 * 3 = -2; swapping the operands flips the sign.
    EXPECT_EQ(XY::Cross(XY(1, 2), XY(3, 4)), -2.0);
    EXPECT_EQ(XY::Cross(XY(3, 4), XY(1, 2)), 2.0);
    EXPECT_EQ(XYZ::Cross(XYZ::AxisX, XYZ::AxisY), XYZ::AxisZ);
    EXPECT_EQ(XYZ::Cross(XYZ(1, 2, 3), XYZ(4, 5, 7)), XYZ(-1, 5, -3));
    EXPECT_EQ(XY(1, 0).Perpendicular(), XY(-0.0, 1));
    EXPECT_EQ(XY(3, 4).Perpendicular(), XY(-4, 3));
    // The normal of a tilted triangle: (p2 - p1) x (p3 - p1) = (2, 0, 0) x (0, 3, 4), normalised.
    const XYZ tilted = XYZ::FindNormal(XYZ(1, 1, 1), XYZ(3, 1, 1), XYZ(1, 4, 5));
    // The cross product is (0, -8, 6) with length 10, which gives (0, -0.8, 0.6).
    EXPECT_DOUBLE_EQ(tilted.X, 0);
    EXPECT_DOUBLE_EQ(tilted.Y, -0.8);
    EXPECT_DOUBLE_EQ(tilted.Z, 0.6);
    // The three points lie on one line, so the cross product is the zero vector and normalising it
    // yields NaN.
    const XYZ n = XYZ::FindNormal(XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(2, 0, 0));
    EXPECT_TRUE(IsNaN(n));
}

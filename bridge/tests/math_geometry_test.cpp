// Angle helpers, bounding boxes, line and circle intersections and polygonal arcs.
#include "math/bounding_box.h"
#include "math/geometry.h"
#include "math/math_helper.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ostrel;
using namespace ostrel::math;

namespace {
// As a double this is slightly off the true pi, so std::sin(kPi) is about 1.2e-16 and not 0. The
// exact comparisons with MathHelper below depend on that residue being snapped away.
constexpr double kPi = 3.141592653589793;
}

// One full turn is not folded to 0: 360 stays 360, and -360 becomes 360 when only positive angles
// are wanted. Two turns do fold, so 720 gives 0.
TEST(MathHelper, NormalizeAngle)
{
    struct Case {
        double angle;
        bool positiveOnly;
        double expected;
    } cases[] = {
        {360, false, 360}, {360, true, 360}, {-360, false, -360}, {-360, true, 360},
        {720, true, 0},    {-90, true, 270}, {-90, false, -90},   {450, false, 90},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MathHelper::NormalizeAngle(c.angle, c.positiveOnly), c.expected)
            << c.angle << " " << c.positiveOnly;
    // An angle within 1e-13 of the full turn snaps to exactly TwoPI, hence the plain equality.
    EXPECT_EQ(MathHelper::NormalizeAngleRadians(2 * kPi - 1e-13, true), MathHelper::TwoPI);
    EXPECT_EQ(MathHelper::RadToDeg(-kPi / 2, true, true), 270);
}

TEST(MathHelper, RangesAndSnapping)
{
    // The range 6.0 to 0.5 has its start above its end, so it runs through zero: 0.1 lies inside
    // and 3 outside.
    EXPECT_TRUE(MathHelper::IsAngleInRange(0.1, 6.0, 0.5, 0));
    EXPECT_FALSE(MathHelper::IsAngleInRange(3, 6.0, 0.5, 0));
    EXPECT_TRUE(MathHelper::IsAngleInRange(1, 0.5, 2, 0));
    EXPECT_EQ(MathHelper::Sin(kPi), 0.0);
    EXPECT_EQ(MathHelper::Cos(kPi / 2), 0.0);
    EXPECT_EQ(MathHelper::FixZero(5e-13), 0.0);
    EXPECT_EQ(MathHelper::FixZero(XYZ(1e-13, 1, -1e-13)), XYZ(0, 1, 0));
    // Rounds the quotient and multiplies back: 7.5 / 5 = 1.5 becomes 2 and gives 10. Ties go to
    // the even number.
    EXPECT_EQ(MathHelper::RoundToNearest(7.5, 5), 10);
    EXPECT_EQ(MathHelper::RoundToNearest(12.5, 5), 10); // 2.5 rounds to 2
    EXPECT_TRUE(MathHelper::IsEqual(1.0, 1.0 + 1e-13));
    EXPECT_TRUE(IntExtensions::IsNegative(-1));
    EXPECT_TRUE(IntExtensions::IsOdd(3));
}

TEST(BoundingBox, KindsAndMerging)
{
    const BoundingBox p = BoundingBox::FromPoints({XYZ(1, 2, 3)});
    EXPECT_EQ(p.Extent(), BoundingBoxExtent::Point);
    EXPECT_EQ(p.Min(), XYZ(1, 2, 3));
    const BoundingBox f = BoundingBox::FromPoints({XYZ(0, 0, 0), XYZ(1, 1, 1)});
    EXPECT_EQ(f.Extent(), BoundingBoxExtent::Finite);
    EXPECT_EQ(f.Center(), XYZ(0.5, 0.5, 0.5));
    EXPECT_EQ(BoundingBox::FromPoints({}).Extent(), BoundingBoxExtent::Null);
    // Null is the neutral element of merging and Infinite absorbs a finite box, so a union can
    // start from Null.
    EXPECT_EQ(BoundingBox::Null.Merge(BoundingBox::Null).Extent(), BoundingBoxExtent::Null);
    EXPECT_EQ(f.Merge(BoundingBox::Infinite).Extent(), BoundingBoxExtent::Infinite);
    EXPECT_EQ(BoundingBox::Null.Merge(f).Max(), XYZ(1, 1, 1));
    // Merging works per component: the box from 0 to 1 and the point (-1,5,0) give X from -1 to 1,
    // Y from 0 to 5 and Z from 0 to 1.
    const BoundingBox m = f.Merge(BoundingBox(XYZ(-1, 5, 0)));
    EXPECT_EQ(m.Min(), XYZ(-1, 0, 0));
    EXPECT_EQ(m.Max(), XYZ(1, 5, 1));
    EXPECT_EQ(m.LengthY(), 5);
    // Moving recomputes the extent from the corners.
    const BoundingBox movedNull = BoundingBox::Null.Move(XYZ(1, 1, 1));
    // The corners stay NaN, yet the extent no longer says Null. Code that needs to recognise a
    // null box has to ask before moving it.
    EXPECT_EQ(movedNull.Extent(), BoundingBoxExtent::Finite);
    EXPECT_TRUE(std::isnan(movedNull.Min().X));
    const BoundingBox movedInf = BoundingBox::Infinite.Move(XYZ(1, 1, 1));
    EXPECT_EQ(movedInf.Extent(), BoundingBoxExtent::Finite);
    EXPECT_TRUE(std::isinf(movedInf.Max().X));
    // A Null box reports even a far point as inside, so this call cannot be used to tell that a
    // box is empty.
    EXPECT_TRUE(BoundingBox::Null.IsIn(XYZ(100, 100, 100)));
    // The bounds are inclusive: the maximum corner itself counts as inside.
    EXPECT_TRUE(f.IsIn(XYZ(1, 1, 1)));
    EXPECT_FALSE(f.IsIn(XYZ(1.5, 1, 1)));
    bool partial = false;
    // The boxes share the part from 0.5 to 1, so the result is false for full containment while
    // the output flag reports the overlap.
    EXPECT_FALSE(f.IsIn(BoundingBox(XYZ(0.5, 0.5, 0.5), XYZ(2, 2, 2)), partial));
    EXPECT_TRUE(partial);
    // The minimum of 0.0 and -0.0 must be -0.0. The two compare equal, so the sign bit is the one
    // thing that shows the difference.
    EXPECT_TRUE(std::signbit(BoundingBox(XYZ(0.0, 0, 0), XYZ(-0.0, 1, 1)).Min().X));
}

TEST(Geometry, LineIntersections)
{
    const Segment2D seg(XY(0, 0), XY(2, 0));
    EXPECT_EQ(seg.FindIntersection(Line2D(XY(1, -1), XY(0, 1))), XY(1, 0));
    // The line x = 3 misses the segment, which ends at x = 2. A miss is reported as a NaN point
    // and not as an exception.
    EXPECT_TRUE(VectorExtensions::IsNaN(seg.FindIntersection(Line2D(XY(3, -1), XY(0, 1)))));
    EXPECT_FALSE(LineExtensions::IsPointOnLine(Line2D(XY(0, 0), XY(1, 0)), XY(5, 0)));
    EXPECT_TRUE(LineExtensions::IsPointOnLine(Line2D(XY(0, 0), XY(1, 1)), XY(5, 5)));
    XY hit;
    EXPECT_TRUE(LineExtensions::TryFindIntersection(Line2D(XY(0, 0), XY(1, 1)), Line2D(XY(0, 2), XY(1, -1)), hit));
    EXPECT_EQ(hit, XY(1, 1));
    // Parallel horizontal lines pass the exact ratio test as not parallel; the segment
    // intersection still reports none.
    EXPECT_TRUE(VectorExtensions::IsNaN(
        Segment2D(XY(0, 0), XY(2, 0)).FindIntersection(Line2D(XY(0, 1), XY(2, 0)))));

    const Line3D a(XYZ(0, 1, 0), XYZ(1, 0, 0));
    const Line3D b(XYZ(1, 0, 0), XYZ(0, 1, 0));
    EXPECT_EQ(a.FindIntersection(b), XYZ(1, 1, 0));
    // This line runs along Y at z = 1 while the other lies at z = 0, so they are not parallel and
    // still never meet.
    const Line3D skew(XYZ(0, 0, 1), XYZ(0, 1, 0));
    EXPECT_TRUE(VectorExtensions::IsNaN(a.FindIntersection(skew)));
    try {
        Line3D::FromPoints(XYZ(1, 1, 1), XYZ(1, 1, 1));
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_STREQ(e.what(), "The direction vector of the line cannot be a zero vector.");
    }
    // The constructor stores the direction at unit length, so (0,0,5) becomes (0,0,1).
    EXPECT_EQ(Line3D(XYZ::Zero, XYZ(0, 0, 5)).Direction, XYZ::AxisZ);
}

TEST(Geometry, CircleAndArcIntersections)
{
    const Circle2D c(0, 0, 1);
    const auto two = c.FindIntersections(Line2D(XY(-2, 0), XY(1, 0)));
    ASSERT_EQ(two.size(), 2u);
    // The point farther along the line's direction comes first, so the order of the results is
    // part of what is checked.
    EXPECT_EQ(two[0], XY(1, 0));
    EXPECT_EQ(two[1], XY(-1, 0));
    const auto one = c.FindIntersections(Line2D(XY(-2, 1), XY(1, 0)));
    // A tangent gives one point, not the same point twice.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], XY(0, 1));
    EXPECT_TRUE(c.FindIntersections(Line2D(XY(-2, 2), XY(1, 0))).empty());
    const Arc2D upper(XY(0, 0), 1, 0, kPi / 2);
    // The line y = 0.5 cuts the full circle at x of about 0.866 and -0.866. The left point lies at
    // 150 degrees, outside the quarter arc, and is dropped.
    const auto onArc = upper.FindIntersections(Line2D(XY(-2, 0.5), XY(1, 0)));
    ASSERT_EQ(onArc.size(), 1u);
    EXPECT_GT(onArc[0].X, 0);
}

TEST(Geometry, PolygonalVertexes)
{
    // A full turn does not repeat its start point, so four points are 90 degrees apart. The
    // quarter arc below includes both ends, so its four points are 30 degrees apart.
    const auto full = CurveExtensions::PolygonalVertexes(4, XYZ::Zero, 0, 2 * kPi, 1, XYZ::AxisZ);
    const std::vector<XYZ> expected = {XYZ(1, 0, 0), XYZ(0, 1, 0), XYZ(-1, 0, 0), XYZ(0, -1, 0)};
    EXPECT_EQ(full, expected);
    const auto quarter = CurveExtensions::PolygonalVertexes(4, XYZ::Zero, 0, kPi / 2, 1, XYZ::AxisZ);
    ASSERT_EQ(quarter.size(), 4u);
    EXPECT_EQ(quarter.front(), XYZ(1, 0, 0));
    EXPECT_NEAR(quarter.back().X, 0, 1e-15);
    EXPECT_NEAR(quarter.back().Y, 1, 1e-15);
    // Start above end wraps through a turn.
    const auto wrap = CurveExtensions::PolygonalVertexes(8, XYZ::Zero, 3, 1, 1, XYZ::AxisZ);
    EXPECT_NEAR(wrap.back().X, std::cos(1.0), 1e-12);
    // The type of the first argument selects the overload: the int 2 is a number of points, while
    // the double 2.0 is not, as three points come back.
    EXPECT_EQ(CurveExtensions::PolygonalVertexes(2.0, XYZ::Zero, 0, kPi, 0.1, XYZ::AxisZ).size(), 3u);
    EXPECT_EQ(CurveExtensions::PolygonalVertexes(0.0, XYZ::Zero, 0, kPi, 0.0, XYZ::AxisZ).size(), 3u);
    EXPECT_THROW(CurveExtensions::PolygonalVertexes(1e-300, XYZ::Zero, 0, kPi, 1.0, XYZ::AxisZ),
                 CadException);
    // A downward normal: object X maps to world -X.
    const auto down = CurveExtensions::PolygonalVertexes(2, XYZ(1, 0, 0), 0, kPi, 1, XYZ(0, 0, -1));
    // The centre is in object coordinates too: centre 1 plus radius 1 gives object X 2, which maps
    // to world X -2.
    EXPECT_EQ(down.front(), XYZ(-2, 0, 0));
    try {
        CurveExtensions::PolygonalVertexes(1, XYZ::Zero, 0, kPi, 1, XYZ::AxisZ);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
        EXPECT_EQ(e.ParamName(), "precision");
        EXPECT_STREQ(e.what(), "The precision must be equal or greater than two.");
    }
    // Ellipse: major axis end (2,0,0), ratio 0.5.
    const auto ell = CurveExtensions::PolygonalVertexes(4, XYZ::Zero, 0, 2 * kPi, XYZ::AxisZ, XYZ(2, 0, 0), 0.5);
    // The minor axis has length 2 * 0.5 = 1 and lies along normal x major axis, which is +Y here.
    EXPECT_EQ(ell[1], XYZ(0, 1, 0));
    EXPECT_EQ(CurveExtensions::PolarCoordinate(kPi / 2, XYZ::Zero, XYZ::AxisZ, XYZ(2, 0, 0), 0.5).Y, 1.0);
}

// Lines, points, rays and construction lines: transforms about every axis, boxes, and the
// values the DXF maps read and write.
#include <gtest/gtest.h>

#include "document/dxf_map.h"
#include "entities/line.h"
#include "entities/point.h"
#include "entities/ray.h"
#include "entities/xline.h"

using namespace ostrel;
using entities::Line;
using entities::Point;
using entities::Ray;
using entities::XLine;
using math::BoundingBoxExtent;
using math::Transform;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;

void expectNear(const XYZ &a, const XYZ &b, double tol = 1e-12)
{
    // Each component is its own check and prints both whole points, so a failure shows the full
    // vector and not just one number.
    EXPECT_NEAR(a.X, b.X, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.Y, b.Y, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.Z, b.Z, tol) << a.ToString() << " vs " << b.ToString();
}

} // namespace

TEST(EntitiesLines, BoundingBoxes)
{
    Line empty;
    EXPECT_EQ(empty.Normal(), XYZ::AxisZ);
    math::BoundingBox box = empty.GetBoundingBox();
    // A line of zero length still has a Finite box whose two corners coincide; only the point
    // entity below reports the Point extent.
    EXPECT_EQ(box.Extent(), BoundingBoxExtent::Finite);
    EXPECT_EQ(box.Min(), XYZ::Zero);
    EXPECT_EQ(box.Max(), XYZ::Zero);

    // The corners are taken per component and not per end point: X runs from 2 to 5, Y from 1 to 3
    // and Z from -1 to 0, so neither end is a corner of the box.
    box = Line({5, 1, 0}, {2, 3, -1}).GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(2, 1, -1));
    EXPECT_EQ(box.Max(), XYZ(5, 3, 0));

    box = Point({1, 2, 3}).GetBoundingBox();
    EXPECT_EQ(box.Extent(), BoundingBoxExtent::Point);
    EXPECT_EQ(box.Min(), XYZ(1, 2, 3));
    EXPECT_EQ(Ray().GetBoundingBox().Extent(), BoundingBoxExtent::Infinite);
    EXPECT_EQ(XLine().GetBoundingBox().Extent(), BoundingBoxExtent::Infinite);
}

TEST(EntitiesLines, TransformsMovePointsAndTurnDirections)
{
    Point p({1, 1, 1});
    p.SetRotation(0.5);
    p.SetThickness(2);
    // A translation moves the location only; normal, rotation and thickness must come through
    // untouched.
    p.ApplyTransform(Transform::CreateTranslation({1, 2, 3}));
    EXPECT_EQ(p.Location(), XYZ(2, 3, 4));
    EXPECT_EQ(p.Normal(), XYZ::AxisZ);
    EXPECT_EQ(p.Rotation(), 0.5);
    EXPECT_EQ(p.Thickness(), 2.0);

    Ray ray;
    ray.SetStartPoint({1, 0, 0});
    ray.SetDirection({1, 0, 0});
    ray.ApplyTransform(Transform::CreateRotation(XYZ::AxisZ, kPi / 2));
    EXPECT_EQ(ray.Direction(), XYZ(0, 1, 0)); // exact: the residue is snapped
    EXPECT_EQ(ray.StartPoint(), XYZ(0, 1, 0));
    // The start point doubles but the direction stays at unit length, so a direction is turned by
    // a transform and not stretched by it.
    ray.ApplyTransform(Transform::CreateScaling({2, 2, 2}));
    EXPECT_EQ(ray.StartPoint(), XYZ(0, 2, 0));
    EXPECT_EQ(ray.Direction(), XYZ(0, 1, 0));

    // About X and Y the directions and normals turn like the points.
    struct Case {
        Transform transform;
        XYZ direction;
        XYZ normal;
    };
    // Each row gives where (1, 0, 0) and the normal (0, 0, 1) end up. The half turn about (1, 1,
    // 0) swaps X and Y and flips Z, so it yields (0, 1, 0) and (0, 0, -1).
    const Case cases[] = {
        {Transform::CreateRotation(XYZ::AxisX, kPi / 2), {1, 0, 0}, {0, -1, 0}},
        {Transform::CreateRotation(XYZ::AxisY, kPi / 2), {0, 0, -1}, {1, 0, 0}},
        {Transform::CreateRotation(XYZ(1, 1, 0), kPi), {0, 1, 0}, {0, 0, -1}},
        // A reflection in X: the direction is mirrored, the normal of the XY plane stays.
        {Transform(math::Matrix4::CreateScale(XYZ(-1, 1, 1))), {-1, 0, 0}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        XLine x;
        x.SetFirstPoint({1, 2, 3});
        x.SetDirection({1, 0, 0});
        x.ApplyTransform(c.transform);
        expectNear(x.Direction(), c.direction);
        // The first point is carried as a position: under the mirror (1, 2, 3) becomes (-1, 2, 3).
        expectNear(x.FirstPoint(), c.transform.ApplyTransform({1, 2, 3}));

        Line line({0, 0, 0}, {1, 0, 0});
        // Length 5 goes in and length 1 must come out, so the transform also normalises.
        line.SetNormal({0, 0, 5}); // not of unit length
        line.ApplyTransform(c.transform);
        expectNear(line.Normal(), c.normal);
        EXPECT_NEAR(math::VectorExtensions::GetLength(line.Normal()), 1.0, 1e-15);
        // These transforms keep lengths, so the carried line, one unit long, spans exactly the
        // expected direction.
        expectNear(line.EndPoint() - line.StartPoint(), c.direction);
    }
}

TEST(EntitiesLines, CloneAndMapValues)
{
    Line line({1, 2, 3}, {4, 5, 6});
    auto copy = document::CloneTyped(line);
    // The copy has its own end points; changing them must leave the line as it was.
    copy->SetEndPoint({0, 0, 0});
    EXPECT_EQ(line.EndPoint(), XYZ(4, 5, 6));
    EXPECT_EQ(line.ToSegment3D().End, XYZ(4, 5, 6));

    // Point rotation is an angle (degrees in DXF, converted by the readers and writers).
    document::DxfMap map = document::DxfMap::Create<Point>();
    ASSERT_NE(map.FindSubClass("AcDbPoint"), nullptr);
    const auto &rotation = map.FindSubClass("AcDbPoint")->DxfProperties().At(50);
    EXPECT_EQ(rotation.ReferenceType(), document::DxfReferenceType::IsAngle);
    Point p;
    // The map stores the value as given: 0.25 goes in and 0.25 comes out, with no change of unit
    // on this path.
    rotation.SetValue(50, p, 0.25);
    EXPECT_EQ(p.Rotation(), 0.25);
}

// Faces, solids and the modeller kinds: corners through transforms, the solid's plane, the
// kept modeller data, the surface class records and the DXF maps of every kind here.
#include <gtest/gtest.h>

#include "document/dxf_map.h"
#include "entities/arc.h"
#include "entities/ellipse.h"
#include "entities/face3d.h"
#include "entities/modeler_geometry.h"
#include "entities/seqend.h"
#include "entities/solid.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::DxfMap;
using math::Transform;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;

::testing::AssertionResult near(const XYZ &a, const XYZ &b, double tol = 1e-12)
{
    if (std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol && std::fabs(a.Z - b.Z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

std::vector<uint8_t> bytes(const std::string &s) { return {s.begin(), s.end()}; }

} // namespace

TEST(EntitiesFaces, FaceAndSolidCorners)
{
    Face3D face;
    // A default face has all four corners at the origin, so its box shrinks to that point.
    EXPECT_EQ(face.Flags(), InvisibleEdgeFlags::None);
    math::BoundingBox box = face.GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ::Zero);
    EXPECT_EQ(box.Max(), XYZ::Zero);
    face.SetSecondCorner({1, 0, 0});
    face.SetThirdCorner({1, 1, 0});
    face.SetFourthCorner({0, 1, 2});
    // A quarter turn about X takes (x, y, z) to (x, -z, y): the third corner (1, 1, 0) goes to (1,
    // 0, 1) and the fourth (0, 1, 2) to (0, -2, 1). The first corner was not set and stays at the
    // origin, which gives the box its upper Y of 0.
    face.ApplyTransform(Transform::CreateRotation(XYZ::AxisX, kPi / 2));
    EXPECT_EQ(face.ThirdCorner(), XYZ(1, 0, 1)); // snapped exactly
    EXPECT_TRUE(near(face.FourthCorner(), {0, -2, 1}));
    box = face.GetBoundingBox();
    EXPECT_TRUE(near(box.Min(), {0, -2, 0}));
    EXPECT_TRUE(near(box.Max(), {1, 0, 1}));

    Solid tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // Given three corners, the solid repeats the third as the fourth.
    EXPECT_EQ(tri.FourthCorner(), XYZ(0, 1, 0));
    EXPECT_EQ(tri.Normal(), XYZ::AxisZ);

    // The normal turns with the transform and the corners stay on the carried points.
    Solid s({1, 0, 0}, {3, 0, 0}, {1, 2, 0}, {3, 2, 0});
    s.SetNormal({0.6, 0, 0.8});
    s.SetThickness(0.5);
    // Corners are stored in the frame of the normal, and the transposed arbitrary-axis matrix
    // takes them to world coordinates. The world point has to be taken before the transform, which
    // replaces both the normal and the stored corners.
    const math::Matrix3 toWorld = math::Matrix3::ArbitraryAxis(s.Normal()).Transpose();
    const XYZ worldFirst = toWorld * s.FirstCorner();
    const Transform t = Transform::CreateRotation(XYZ(0, 1, 1), 1.2);
    s.ApplyTransform(t);
    // The expected normal comes from the rotation matrix itself, built from the same axis and
    // angle, and not from the solid's own arithmetic.
    EXPECT_TRUE(near(s.Normal(), math::Matrix4::CreateFromAxisAngle(XYZ(0, 1, 1), 1.2) *
                                      XYZ(0.6, 0, 0.8)));
    // The stored corner cannot be compared directly, since its frame changed with the normal; it
    // is taken back to world coordinates through the new normal first.
    EXPECT_TRUE(near(math::Matrix3::ArbitraryAxis(s.Normal()).Transpose() * s.FirstCorner(),
                     t.ApplyTransform(worldFirst)));
    EXPECT_EQ(s.Thickness(), 0.5);
    // The box is in world coordinates.
    box = s.GetBoundingBox();
    // One-sided check: the carried first corner may not lie below the box in X. A box built from
    // the stored object coordinates could miss it.
    EXPECT_LE(box.Min().X, t.ApplyTransform(worldFirst).X + 1e-12);
}

TEST(EntitiesFaces, ModelerDataIsKeptAsItIs)
{
    Solid3D solid;
    EXPECT_EQ(solid.ModelerFormatVersion(), 1);
    EXPECT_FALSE(solid.HasWireframeData());
    // With no data there is no text at all, which is distinct from an empty string.
    EXPECT_FALSE(solid.GetAcisText().has_value());
    // Data opening with the fifteen characters "ACIS BinaryFile" counts as binary and yields no
    // text. The fourteen characters set next stop one short of that, so they count as text and
    // come back unchanged.
    solid.SetAcisData(bytes("ACIS BinaryFile\x01\x02"));
    EXPECT_TRUE(solid.IsBinaryAcisData());
    EXPECT_FALSE(solid.GetAcisText().has_value());
    solid.SetAcisData(bytes("ACIS BinaryFil"));
    EXPECT_FALSE(solid.IsBinaryAcisData());
    EXPECT_EQ(solid.GetAcisText(), std::optional<std::string>("ACIS BinaryFil"));
    // Setting empty data brings back the state of a new solid: no text, not an empty one.
    solid.SetAcisData(std::vector<uint8_t>{});
    EXPECT_FALSE(solid.GetAcisText().has_value());

    Region region;
    // One silhouette is enough to report wireframe data, even an empty one and with no wires.
    region.Silhouettes().push_back({});
    EXPECT_TRUE(region.HasWireframeData());

    ModelerGeometry::Wire wire;
    EXPECT_EQ(wire.Color, document::Color::ByBlock);
    wire.Points = {{1, 2, 3}};
    solid.Wires().push_back(wire);
    solid.SetProprietaryData("400 0 1 0");
    // The transform leaves the wire points alone: scaling by 2 would have made (1, 2, 3) into (2,
    // 4, 6). The box stays Null as well, although the solid now holds a wire with a point.
    solid.ApplyTransform(Transform::CreateScaling({2, 2, 2}));
    EXPECT_EQ(solid.Wires()[0].Points[0], XYZ(1, 2, 3));
    EXPECT_EQ(solid.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
    auto copy = document::CloneTyped(solid);
    // The clone owns its wires, so writing through it must not reach the original.
    copy->Wires()[0].Points[0] = {0, 0, 0};
    EXPECT_EQ(solid.Wires()[0].Points[0], XYZ(1, 2, 3));

    Guid g;
    ASSERT_TRUE(Guid::TryParse("{0A0B0C0D-0E0F-1011-1213-141516171819}", g));
    // The first group of the text is stored lowest byte first, so 0A0B0C0D starts with 0x0D;
    // writing the text has to undo that order.
    EXPECT_EQ(g.Bytes[0], 0x0D);
    EXPECT_EQ(g.ToString(), "{0A0B0C0D-0E0F-1011-1213-141516171819}");
    // The last group has eleven digits instead of twelve, and a wrong length is refused rather
    // than padded.
    EXPECT_FALSE(Guid::TryParse("{0A0B0C0D-0E0F-1011-1213-14151617181}", g));
    EXPECT_EQ(Guid().ToString(), "{00000000-0000-0000-0000-000000000000}");
    // TryParse reports bad text by its result, while the setter on the entity throws.
    EXPECT_THROW(solid.SetGuidText("nonsense"), CadException);
}

TEST(EntitiesFaces, SurfaceClassRecords)
{
    struct Row {
        std::shared_ptr<Surface> surface;
        const char *name, *marker;
        int flags;
    };
    // The rows hold shared pointers to the base class, so each call below goes through Surface and
    // must still reach the answer of the derived kind.
    const Row rows[] = {
        {std::make_shared<Surface>(), "SURFACE", "AcDbSurface", 4095},
        {std::make_shared<ExtrudedSurface>(), "EXTRUDEDSURFACE", "AcDbExtrudedSurface", 0},
        {std::make_shared<LoftedSurface>(), "LOFTEDSURFACE", "AcDbLoftedSurface", 0},
        {std::make_shared<NurbSurface>(), "NURBSURFACE", "AcDbNurbSurface", 4095},
        {std::make_shared<PlaneSurface>(), "PLANESURFACE", "AcDbPlaneSurface", 4095},
        {std::make_shared<RevolvedSurface>(), "REVOLVEDSURFACE", "AcDbRevolvedSurface", 0},
        {std::make_shared<SweptSurface>(), "SWEPTSURFACE", "AcDbSweptSurface", 0},
    };
    for (const Row &r : rows) {
        auto c = r.surface->GetDxfClass();
        EXPECT_EQ(c->DxfName, r.name);
        EXPECT_EQ(c->CppClassName, r.marker);
        EXPECT_EQ(c->ApplicationName, "ObjectDBX Classes");
        EXPECT_EQ(c->ClassNumber, 500);
        EXPECT_EQ(static_cast<int>(c->DwgVersion), 26);
        EXPECT_TRUE(c->IsAnEntity());
        EXPECT_EQ(c->ItemClassId(), 498);
        // The flags are compared as plain numbers, and the row name is printed because this value
        // differs between kinds.
        EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), r.flags) << r.name;
        EXPECT_EQ(r.surface->GetObjectType(), document::ObjectType::UNLISTED);
        // Cloning through a base reference must give the same derived kind; a copy cut down to
        // Surface would report the wrong object name.
        EXPECT_EQ(CloneTyped(*r.surface)->ObjectName(), r.name);
    }
}

TEST(EntitiesFaces, MapsOfTheGeometricKinds)
{
    struct Row {
        DxfMap map;
        const char *name;
        std::vector<std::string> markers;
        std::vector<int32_t> ownCodes;
    };
    // Markers run from the base class to the most derived one. The codes are those of the last
    // marker only, in the map's own order: an arc lists 50 and 51, while its centre and radius
    // belong to AcDbCircle. A point takes three codes, such as 10, 20 and 30.
    const Row rows[] = {
        {DxfMap::Create<Circle>(), "CIRCLE", {"AcDbEntity", "AcDbCircle"},
         {39, 10, 20, 30, 40, 210, 220, 230}},
        {DxfMap::Create<Arc>(), "ARC", {"AcDbEntity", "AcDbCircle", "AcDbArc"}, {50, 51}},
        {DxfMap::Create<Ellipse>(), "ELLIPSE", {"AcDbEntity", "AcDbEllipse"},
         {42, 41, 39, 40, 10, 20, 30, 11, 21, 31, 210, 220, 230}},
        {DxfMap::Create<Face3D>(), "3DFACE", {"AcDbEntity", "AcDbFace"},
         {70, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
        {DxfMap::Create<Solid>(), "SOLID", {"AcDbEntity", "AcDbTrace"},
         {39, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 210, 220, 230}},
        {DxfMap::Create<Seqend>(), "SEQEND", {"AcDbEntity"},
         {430, 62, 420, 60, 8, 6, 48, 370, 347, 440}},
        {DxfMap::Create<CadBody>(), "BODY", {"AcDbEntity", "AcDbModelerGeometry"}, {70, 1, 2}},
        {DxfMap::Create<Region>(), "REGION", {"AcDbEntity", "AcDbModelerGeometry"}, {70, 1, 2}},
        {DxfMap::Create<Solid3D>(), "3DSOLID",
         {"AcDbEntity", "AcDbModelerGeometry", "AcDb3dSolid"}, {}},
        {DxfMap::Create<PlaneSurface>(), "PLANESURFACE",
         {"AcDbEntity", "AcDbModelerGeometry", "AcDbSurface", "AcDbPlaneSurface"}, {}},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.map.Name(), r.name);
        std::vector<std::string> markers;
        for (const auto &s : r.map.SubClasses()) markers.push_back(s.first);
        EXPECT_EQ(markers, r.markers) << r.name;
        // Vectors are compared, so a change in the order of the codes fails as well as a missing
        // one. A last marker without codes of its own must give an empty list.
        EXPECT_EQ(r.map.SubClasses().back().second->DxfProperties().Keys(), r.ownCodes) << r.name;
    }
    // The plane surface's last marker is its own empty one, so the codes of AcDbSurface are looked
    // up by name on the base kind.
    EXPECT_EQ(DxfMap::Create<Surface>().FindSubClass("AcDbSurface")->DxfProperties().Keys(),
              (std::vector<int32_t>{71, 72}));

    // Values go through the rows: the radius setter checks, the identifier is text.
    DxfMap circle = DxfMap::Create<Circle>();
    Circle c;
    const auto &radius = circle.FindSubClass("AcDbCircle")->DxfProperties().At(40);
    radius.SetValue(40, c, 2.5);
    EXPECT_EQ(c.Radius(), 2.5);
    // A refused value throws before anything is stored, so the radius is still 2.5 afterwards.
    EXPECT_THROW(radius.SetValue(40, c, -1.0), CadException);
    EXPECT_EQ(c.Radius(), 2.5);
    DxfMap body = DxfMap::Create<CadBody>();
    CadBody b;
    body.FindSubClass("AcDbModelerGeometry")
        ->DxfProperties()
        .At(2)
        .SetValue(2, b, std::string("{0A0B0C0D-0E0F-1011-1213-141516171819}"));
    // The text passes through the parsed identifier and must come back digit for digit.
    EXPECT_EQ(b.GuidText(), "{0A0B0C0D-0E0F-1011-1213-141516171819}");
}

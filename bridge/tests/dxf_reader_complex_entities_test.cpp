// The readers of dimensions, hatches, meshes, multilines, images, wipeouts, OLE frames, proxy
// entities, modeler geometry, multileaders and tables, and attributes with embedded multiline text,
// fed with small ENTITIES sections.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "entities/attribute.h"
#include "entities/dimension_kinds.h"
#include "entities/hatch.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "entities/multileader.h"
#include "entities/modeler_geometry.h"
#include "entities/ole2_frame.h"
#include "entities/proxy_entity.h"
#include "entities/raster_image.h"
#include "entities/table_entity.h"
#include "entities/underlay.h"
#include "entities/wipeout.h"
#include "entity_section_support.h"
#include "exception_support.h"
#include "io/templates/cad_dimension_template.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_hatch_template.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/cad_mline_template.h"
#include "io/templates/cad_ole2frame_template.h"
#include "io/templates/cad_table_templates.h"
#include "io/templates/cad_text_templates.h"

namespace {

using namespace ostrel;
using namespace ostrel::entities;
using entity_read_test::as;
using entity_read_test::Groups;
using entity_read_test::SectionRead;
using io::NotificationType;

// Files give angles in degrees and the entities hold radians, so a 90 in the groups is expected as
// kPi / 2.
constexpr double kPi = std::numbers::pi;

// The template the builder holds for a handle.
template <class T> std::shared_ptr<T> templateOf(SectionRead &r, uint64_t handle)
{
    // Starts as null and the found flag is not looked at, so callers check the pointer before they
    // use it. A null means there is no template of the type T under that handle.
    std::shared_ptr<T> out;
    r.builder.TryGetObjectTemplate(handle, out);
    return out;
}

// Copies the parts one after another; the order matters, since a group belongs to the record and
// marker before it.
Groups concat(std::initializer_list<Groups> parts)
{
    Groups out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Appended behind a record under test to show that its reader stopped on the right group: if it
// took one too many, this LINE would be missing or damaged. The handle 99 differs from those of
// the records it follows.
const Groups kLine = {{0, "LINE"}, {5, "99"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"}, {10, "0"},
                      {20, "0"}, {11, "1"}, {21, "1"}};

} // namespace

TEST(DxfDimensionReader, LinearKeepsPointsRotationAndWhatWasReadBeforeItsMarkers)
{
    // The rotation before and after the rotated marker.
    for (bool rotationFirst : {true, false}) {
        // Under AcDbAlignedDimension the object is not yet a linear one. With the rotation first,
        // 50 arrives before the marker that asks for DimensionLinear, and its value has to survive
        // the change of class along with the handle, colour, points and text.
        Groups g = {{0, "DIMENSION"}, {5, "40"}, {100, "AcDbEntity"}, {8, "0"}, {62, "3"}, {100, "AcDbDimension"},
                    {2, "*D1"}, {10, "5"}, {20, "6"}, {30, "0"}, {11, "1"}, {21, "2"}, {31, "0"}, {70, "32"},
                    {1, "txt"}, {3, "Standard"}, {100, "AcDbAlignedDimension"}, {13, "1"}, {23, "1"}, {33, "0"},
                    {14, "4"}, {24, "1"}, {34, "0"}};
        if (rotationFirst) g.insert(g.end(), {{50, "90"}, {100, "AcDbRotatedDimension"}});
        else g.insert(g.end(), {{100, "AcDbRotatedDimension"}, {50, "90"}});
        // The section is read in this constructor; build() then turns the templates into finished
        // entities. Templates and messages of the reading can be looked at between the two.
        SectionRead r(g);
        auto built = r.build();
        ASSERT_EQ(built.size(), 1u) << rotationFirst;
        auto linear = as<DimensionLinear>(built[0]);
        ASSERT_NE(linear, nullptr);
        // A cast would also accept a class derived from DimensionLinear; typeid pins the exact
        // one.
        EXPECT_EQ(typeid(*linear), typeid(DimensionLinear));
        EXPECT_EQ(linear->Handle(), 0x40u);
        EXPECT_EQ(linear->GetColor().Index(), 3);
        EXPECT_EQ(linear->DefinitionPoint().X, 5);
        EXPECT_EQ(linear->DefinitionPoint().Y, 6);
        EXPECT_EQ(linear->TextMiddlePoint().Y, 2);
        EXPECT_EQ(linear->FirstPoint().X, 1);
        EXPECT_EQ(linear->SecondPoint().X, 4);
        EXPECT_DOUBLE_EQ(linear->Rotation(), kPi / 2);
        EXPECT_EQ(linear->Text(), std::optional<std::string>("txt"));
        // The 32 from the file stays as it was read, although the kind was settled by the markers.
        EXPECT_EQ(static_cast<int>(linear->Flags()), 32);
        EXPECT_EQ(r.count(NotificationType::Error), 0u);
    }
}

TEST(DxfDimensionReader, KindsFromMarkersAndFromR12Flags)
{
    // One DIMENSION record per row. The name appears in failure output alone, and kind holds the
    // groups that are put after the shared head.
    struct Case {
        const char *name;
        document::ACadVersion version;
        Groups kind;
        const char *qualified; // null: discarded
    };
    using V = document::ACadVersion;
    // The R12 rows agree with the low three bits of 70, whatever higher bits are set: 70 is 64 + 6
    // and gives ordinate, 160 is 128 + 32 + 0 and gives linear, 33 gives 1, 36 gives 4 and 35
    // gives 3. A 7 names no kind. In AC1015 the markers decide, so 70=1 without one is not enough.
    const Case cases[] = {
        {"aligned marker", V::AC1015, {{100, "AcDbAlignedDimension"}}, "Ostrel.Entities.DimensionAligned"},
        {"radial marker", V::AC1015, {{100, "AcDbRadialDimension"}, {40, "2"}}, "Ostrel.Entities.DimensionRadius"},
        {"ordinate marker", V::AC1015, {{100, "AcDbOrdinateDimension"}}, "Ostrel.Entities.DimensionOrdinate"},
        {"3 point marker", V::AC1015, {{100, "AcDb3PointAngularDimension"}}, "Ostrel.Entities.DimensionAngular3Pt"},
        {"no marker", V::AC1015, {{70, "1"}}, nullptr},
        {"R12 70=0", V::AC1009, {{70, "0"}, {13, "1"}, {14, "3"}}, "Ostrel.Entities.DimensionLinear"},
        {"R12 70=1", V::AC1009, {{70, "1"}}, "Ostrel.Entities.DimensionAligned"},
        {"R12 70=6", V::AC1009, {{70, "6"}}, "Ostrel.Entities.DimensionOrdinate"},
        {"R12 70=70", V::AC1009, {{70, "70"}}, "Ostrel.Entities.DimensionOrdinate"},
        {"R12 70=32", V::AC1009, {{70, "32"}, {13, "1"}, {14, "3"}}, "Ostrel.Entities.DimensionLinear"},
        {"R12 70=160", V::AC1009, {{70, "160"}, {13, "1"}, {14, "3"}}, "Ostrel.Entities.DimensionLinear"},
        {"R12 70=33", V::AC1009, {{70, "33"}}, "Ostrel.Entities.DimensionAligned"},
        {"R12 70=36", V::AC1009, {{70, "36"}, {15, "5"}, {40, "2"}}, "Ostrel.Entities.DimensionRadius"},
        {"R12 70=35", V::AC1009, {{70, "35"}, {15, "5"}}, "Ostrel.Entities.DimensionDiameter"},
        {"R12 70=7", V::AC1009, {{70, "7"}}, nullptr},
    };
    for (const Case &c : cases) {
        // R12 records have no subclass markers, so the two are added for later versions alone.
        Groups head = {{0, "DIMENSION"}, {5, "41"}, {8, "0"}};
        if (c.version > V::AC1009) head.insert(head.end(), {{100, "AcDbEntity"}, {100, "AcDbDimension"}});
        // These come before the groups that settle the kind, so they are read while the kind is
        // still open and have to be carried over to the final object.
        head.insert(head.end(), {{10, "7"}, {20, "8"}, {42, "123"}});
        SectionRead r(concat({head, c.kind, kLine}), c.version);
        auto built = r.build();
        // A dimension of no kind is dropped with a warning, and the reading goes on: the LINE
        // behind it is then the sole entity.
        if (!c.qualified) {
            EXPECT_TRUE(r.has(NotificationType::Warning, "[DIMENSION] No subtype found, object discarded.")) << c.name;
            ASSERT_EQ(built.size(), 1u) << c.name;
            EXPECT_EQ(built[0]->ObjectName(), "LINE") << c.name;
            continue;
        }
        ASSERT_EQ(built.size(), 2u) << c.name;
        EXPECT_EQ(built[0]->QualifiedName(), c.qualified) << c.name;
        auto dimension = as<Dimension>(built[0]);
        EXPECT_EQ(dimension->DefinitionPoint().Y, 8) << c.name;
        EXPECT_EQ(r.count(NotificationType::Error), 0u) << c.name;
        // Each row that ends as a linear dimension has 14=3 for its second point, so one expected
        // value serves them.
        if (auto linear = as<DimensionLinear>(built[0])) {
            EXPECT_EQ(linear->SecondPoint().X, 3) << c.name;
        }
        // Both radius rows carry 40=2, one under its marker and one in R12 form.
        if (auto radius = as<DimensionRadius>(built[0])) {
            EXPECT_EQ(radius->LeaderLength(), 2) << c.name;
        }
        // The radial row with a marker has no group 15, so the vertex is checked just for rows
        // that give one.
        const bool point15 = std::any_of(c.kind.begin(), c.kind.end(), [](const auto &g) { return g.first == 15; });
        if (auto radius = as<DimensionRadius>(built[0]); radius && point15) {
            EXPECT_EQ(radius->AngleVertex().X, 5) << c.name;
        }
        if (auto diameter = as<DimensionDiameter>(built[0]); diameter && point15) {
            EXPECT_EQ(diameter->AngleVertex().X, 5) << c.name;
        }
    }
}

TEST(DxfDimensionReader, ArcDimensionTakesItsPartialFlagUnderItsMarker)
{
    // Code 70 comes twice with two meanings: 37 under AcDbDimension is the flags, 1 under
    // AcDbArcDimension is the partial flag. The second must not overwrite the first, which both
    // checks at the end confirm.
    SectionRead r({{0, "ARC_DIMENSION"}, {5, "42"}, {100, "AcDbEntity"}, {100, "AcDbDimension"}, {70, "37"},
                   {100, "AcDbArcDimension"}, {70, "1"}, {15, "2"}, {25, "3"}});
    auto built = r.build();
    ASSERT_EQ(built.size(), 1u);
    auto arc = as<DimensionArc>(built[0]);
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(arc->IsPartial());
    EXPECT_EQ(static_cast<int>(arc->Flags()), 37);
}

TEST(DxfDimensionTemplate, SetDimensionObjectCarriesWhatWasRead)
{
    // Tests the replacement without a reader: values are set on one dimension, then the template
    // is given an object of another class and has to copy them across.
    io::CadDimensionTemplate tmpl(std::make_shared<DimensionAligned>());
    auto aligned = std::static_pointer_cast<DimensionAligned>(tmpl.CadObject);
    aligned->SetHandle(0x77);
    aligned->SetColor(document::Color(int16_t(5)));
    aligned->SetDefinitionPoint({1, 2, 3});
    aligned->SetFirstPoint({4, 5, 6});
    aligned->SetSecondPoint({7, 8, 9});
    aligned->SetExtLineRotation(0.25);
    // 129 is 128 + 1. The value is copied as it stands when the object becomes linear, and its low
    // bits are not adapted to the new class.
    aligned->SetFlags(static_cast<DimensionType>(129));

    // The same class changes nothing.
    tmpl.SetDimensionObject(std::make_shared<DimensionAligned>());
    // Compares pointers: for an object of the class it already has, the template keeps its own
    // with all its values and ignores the one passed in.
    EXPECT_EQ(tmpl.CadObject, aligned);

    tmpl.SetDimensionObject(std::make_shared<DimensionLinear>());
    // Fetched again from the template, because aligned still points to the object that was
    // replaced.
    auto linear = std::dynamic_pointer_cast<DimensionLinear>(tmpl.CadObject);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->Handle(), 0x77u);
    EXPECT_EQ(linear->GetColor().Index(), 5);
    EXPECT_EQ(linear->DefinitionPoint().Z, 3);
    EXPECT_EQ(linear->FirstPoint().Y, 5);
    EXPECT_EQ(linear->SecondPoint().Z, 9);
    EXPECT_EQ(linear->ExtLineRotation(), 0.25);
    EXPECT_EQ(static_cast<int>(linear->Flags()), 129);

    // The placeholder stays out of documents and refuses geometry.
    io::CadDimensionTemplate placeholder;
    EXPECT_TRUE(placeholder.IsPlaceholder());
    // INVALID marks an object that stands in until the real kind is known.
    EXPECT_EQ(placeholder.CadObject->GetObjectType(), document::ObjectType::INVALID);
    // Geometry needs a real kind, so these calls throw instead of giving an empty result that
    // could pass for a valid one.
    EXPECT_THROW(placeholder.Dimension()->GetBoundingBox(), CadException);
    EXPECT_THROW(placeholder.Dimension()->UpdateBlock(), CadException);
}

TEST(DxfHatchReader, PatternLinesKeepTheGroupAfterThem)
{
    // 78 announces two pattern lines and each 53 opens one. The second line has no dashes, so the
    // 47 right behind its 79=0 belongs to the hatch again. The reader has to hand that group back,
    // or the pixel size would be lost.
    SectionRead r({{0, "HATCH"}, {5, "50"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbHatch"}, {10, "0"}, {20, "0"},
                   {30, "2.5"}, {2, "ANSI31"}, {70, "0"}, {71, "0"}, {91, "0"}, {75, "1"}, {76, "1"}, {52, "0"},
                   {41, "1"}, {77, "0"}, {78, "2"},
                   {53, "45"}, {43, "1"}, {44, "2"}, {45, "3"}, {46, "4"}, {79, "2"}, {49, "0.5"}, {49, "-0.25"},
                   {53, "135"}, {44, "7"}, {45, "8"}, {79, "0"},
                   {47, "0.75"}, {98, "1"}, {10, "3"}, {20, "4"}});
    auto built = r.build();
    ASSERT_EQ(built.size(), 1u);
    auto hatch = as<Hatch>(built[0]);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->Pattern()->Name(), "ANSI31");
    const auto &lines = hatch->Pattern()->Lines();
    ASSERT_EQ(lines.size(), 2u);
    // 53=45 in degrees is a quarter of kPi in radians.
    EXPECT_DOUBLE_EQ(lines[0].Angle(), kPi / 4);
    EXPECT_EQ(lines[0].BasePoint().X, 1);
    EXPECT_EQ(lines[0].BasePoint().Y, 2);
    EXPECT_EQ(lines[0].Offset().X, 3);
    EXPECT_EQ(lines[0].Offset().Y, 4);
    // Dash lengths keep their sign and order, -0.25 included.
    EXPECT_EQ(lines[0].DashLengths(), (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(lines[1].BasePoint().X, 0); // no 43
    EXPECT_EQ(lines[1].Offset().Y, 0);    // only 45
    EXPECT_EQ(lines[1].Offset().X, 8);
    EXPECT_TRUE(lines[1].DashLengths().empty());
    // Read from the group directly after the last pattern line.
    EXPECT_EQ(hatch->PixelSize(), 0.75);
    // The elevation point is no seed point.
    EXPECT_EQ(hatch->Elevation(), 2.5);
    // The point 10=3, 20=4 follows 98=1 and is the one seed. The 10 and 20 at the head of the
    // record come before the boundary paths and serve the elevation.
    ASSERT_EQ(hatch->SeedPoints().size(), 1u);
    EXPECT_EQ(hatch->SeedPoints()[0].X, 3);
    EXPECT_EQ(hatch->SeedPoints()[0].Y, 4);
}

TEST(DxfHatchReader, PolylineAndEdgePathsAndGradient)
{
    // Codes change meaning with the kind of path. In a polyline path 72 tells whether bulges
    // follow and 93 counts vertices; in an edge path 93 counts edges and 72 gives the type of
    // each. Likewise 73 is closed for a polyline and counterclockwise for an arc.
    Groups g = {{0, "HATCH"}, {5, "51"}, {100, "AcDbEntity"}, {100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"},
                {2, "SOLID"}, {70, "1"}, {71, "1"}, {91, "3"},
                // Polyline path with bulges.
                {92, "7"}, {72, "1"}, {73, "1"}, {93, "3"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "1"}, {20, "0"},
                {42, "0"}, {10, "1"}, {20, "1"}, {42, "-1"}, {97, "1"}, {330, "A0"},
                // Polyline path without bulges.
                {92, "2"}, {72, "0"}, {73, "0"}, {93, "2"}, {10, "5"}, {20, "6"}, {10, "7"}, {20, "8"}, {97, "0"},
                // Edge path: a line, an edge of unknown type, an arc.
                {92, "1"}, {93, "3"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {72, "5"},
                {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "90"}, {51, "180"}, {73, "1"}, {97, "0"},
                {75, "1"}, {76, "1"}, {98, "0"},
                {450, "1"}, {451, "0"}, {452, "0"}, {453, "2"}, {463, "0"}, {63, "5"}, {421, "255"}, {463, "1"},
                {63, "2"}, {421, "-1023410432"}, {470, "LINEAR"}};
    SectionRead r(g);
    auto tmpl = templateOf<io::CadHatchTemplate>(r, 0x51);
    // The handles of the boundary objects are kept on the template of their path, not on the path
    // itself, so they are checked there.
    ASSERT_NE(tmpl, nullptr);
    ASSERT_EQ(tmpl->PathTemplates.size(), 3u);
    // From 97=1 and 330=A0 at the end of the first path.
    EXPECT_EQ(tmpl->PathTemplates[0]->Handles.Count(), 1u);
    auto built = r.build();
    auto hatch = as<Hatch>(built.at(0));
    ASSERT_EQ(hatch->Paths().size(), 3u);

    auto bulged = std::dynamic_pointer_cast<HatchBoundaryPath::Polyline>(hatch->Paths()[0]->Edges().at(0));
    ASSERT_NE(bulged, nullptr);
    EXPECT_TRUE(bulged->IsClosed);
    ASSERT_EQ(bulged->Vertices.size(), 3u);
    // The bulge of 42 is stored in the Z of its vertex, so the three vertices have 0.5, 0 and -1
    // there.
    EXPECT_EQ(bulged->Vertices[0].Z, 0.5);
    EXPECT_EQ(bulged->Vertices[2].Z, -1);
    EXPECT_EQ(bulged->Vertices[2].Y, 1);
    auto plain = std::dynamic_pointer_cast<HatchBoundaryPath::Polyline>(hatch->Paths()[1]->Edges().at(0));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->Vertices.size(), 2u);
    EXPECT_EQ(plain->Vertices[1].X, 7);
    // With 72=0 there are no 42 groups, and Z stays 0.
    EXPECT_EQ(plain->Vertices[1].Z, 0);

    const auto &edges = hatch->Paths()[2]->Edges();
    // 93 announced three edges. The one of type 5 has no groups of its own and adds no edge, but
    // it uses up one of the three, so the arc behind it is still read and lands at index 1.
    ASSERT_EQ(edges.size(), 2u);
    auto arc = std::dynamic_pointer_cast<HatchBoundaryPath::Arc>(edges[1]);
    ASSERT_NE(arc, nullptr);
    // 50 and 51 are degrees in the file and become radians here.
    EXPECT_DOUBLE_EQ(arc->StartAngle, kPi / 2);
    EXPECT_DOUBLE_EQ(arc->EndAngle, kPi);
    EXPECT_TRUE(arc->CounterClockWise);

    // 450=1 turns the gradient on and 453=2 gives the number of colours. Each 463 opens a colour
    // with its position, and the 63 and 421 behind it describe that same colour.
    auto gradient = hatch->GetGradientColor();
    EXPECT_TRUE(gradient->Enabled());
    ASSERT_EQ(gradient->Colors().size(), 2u);
    // 421 gives the true colour after the index of 63: plain 0xRRGGBB, or packed as 0xC2RRGGBB.
    const auto rgb = [](const document::Color &c) {
        // Turns the flag and the three channels into ints, so that a colour is compared in one
        // step. The second value, -1023410432, is 0xC2FFFF00 as a signed 32-bit number and gives
        // 255, 255, 0.
        return std::vector<int>{c.IsTrueColor(), c.R(), c.G(), c.B()};
    };
    EXPECT_EQ(gradient->Colors()[0].Value(), 0);
    EXPECT_EQ(rgb(gradient->Colors()[0].GetColor()), (std::vector<int>{1, 0, 0, 255}));
    EXPECT_EQ(gradient->Colors()[1].Value(), 1);
    EXPECT_EQ(rgb(gradient->Colors()[1].GetColor()), (std::vector<int>{1, 255, 255, 0}));
    EXPECT_EQ(gradient->Name(), "LINEAR");
    // 98=0 announces none, and the elevation point must not show up here.
    EXPECT_TRUE(hatch->SeedPoints().empty());
}

TEST(DxfHatchReader, MalformedLoopsAreReportedAndTheRecordGoesOn)
{
    // Three hatches break off at three depths: a 75 where a path should start with 92, a 72 where
    // the edge count 93 should stand, and a 10 where the edge type 72 should stand. Each still has
    // a record behind it or a group after the break to go on with.
    SectionRead r({{0, "HATCH"}, {5, "52"}, {100, "AcDbHatch"}, {2, "SOLID"}, {91, "2"}, {75, "1"}, {76, "1"},
                   {98, "0"}, {0, "HATCH"}, {5, "53"}, {100, "AcDbHatch"}, {91, "1"}, {92, "1"}, {72, "1"},
                   {75, "1"}, {0, "HATCH"}, {5, "54"}, {100, "AcDbHatch"}, {91, "1"}, {92, "1"}, {93, "1"},
                   {10, "0"}, {75, "1"}});
    EXPECT_TRUE(r.has(NotificationType::None, "Boundary path should start with code 92 but was 75"));
    EXPECT_TRUE(r.has(NotificationType::None, "Edge Boundary path should start with code 93 but was 72"));
    EXPECT_TRUE(r.has(NotificationType::None, "Edge Boundary path should define the type with code 72 but was 10"));
    auto built = r.build();
    // A malformed boundary costs the hatch its paths, not its existence: all three are built, and
    // the notices have the type None, not Error.
    ASSERT_EQ(built.size(), 3u);
    // 91 promised two paths and neither came, so the list is empty instead of holding two blank
    // ones.
    EXPECT_TRUE(as<Hatch>(built[0])->Paths().empty());
    EXPECT_EQ(r.count(NotificationType::Error), 0u);
}

TEST(DxfMeshReader, ListsByPositionAndCreasesByTheirCount)
{
    // 93=8 counts the 90 groups of the face list, not the faces. Each face starts with its size:
    // 3, 0, 1, 2 is the first and 3, 0, 2, 3 the second, which uses up the eight.
    const Groups head = {{0, "MESH"}, {5, "60"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbSubDMesh"}, {71, "2"},
                         {72, "0"}, {91, "1"}, {92, "4"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "0"},
                         {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"}, {10, "0"}, {20, "1"}, {30, "1"},
                         {93, "8"}, {90, "3"}, {90, "0"}, {90, "1"}, {90, "2"}, {90, "3"}, {90, "0"}, {90, "2"},
                         {90, "3"}};
    // 94=2 counts edges, and each takes two 90 groups: 0 to 1, then 1 to 2.
    const Groups edges = {{94, "2"}, {90, "0"}, {90, "1"}, {90, "1"}, {90, "2"}};
    struct Case {
        const char *name;
        Groups tail;
        size_t edges;
        std::vector<double> creases;
    };
    // The 90=0 that ends each tail comes behind the creases and must not be taken for part of a
    // list. The last row has three creases for two edges: the third is read past, and the edges
    // keep 1 and 2.
    const Case cases[] = {
        {"creases", concat({edges, {{95, "2"}, {140, "0.5"}, {140, "1.5"}, {90, "0"}}}), 2, {0.5, 1.5}},
        {"95=0 takes nothing", concat({edges, {{95, "0"}, {90, "0"}}}), 2, {}},
        {"no edges", {{94, "0"}, {95, "0"}, {90, "0"}}, 0, {}},
        {"more creases than edges", concat({edges, {{95, "3"}, {140, "1"}, {140, "2"}, {140, "3"}, {90, "0"}}}), 2,
         {1, 2}},
    };
    for (const Case &c : cases) {
        // The last argument turns Failsafe off, so an exception while reading would end the test
        // instead of being turned into a notification.
        SectionRead r(concat({head, c.tail, kLine}), document::ACadVersion::AC1015, false);
        auto built = r.build();
        ASSERT_EQ(built.size(), 2u) << c.name;
        // The LINE arrives whole, so the crease list ended at the count in 95.
        EXPECT_EQ(built[1]->ObjectName(), "LINE") << c.name;
        auto mesh = as<Mesh>(built[0]);
        ASSERT_NE(mesh, nullptr) << c.name;
        EXPECT_EQ(mesh->Version(), 2) << c.name;
        EXPECT_EQ(mesh->SubdivisionLevel(), 1) << c.name;
        ASSERT_EQ(mesh->Vertices().size(), 4u) << c.name;
        EXPECT_EQ(mesh->Vertices()[3].Z, 1) << c.name;
        ASSERT_EQ(mesh->Faces().size(), 2u) << c.name;
        EXPECT_EQ(mesh->Faces()[1], (std::vector<int32_t>{0, 2, 3})) << c.name;
        ASSERT_EQ(mesh->Edges().size(), c.edges) << c.name;
        for (size_t e = 0; e < c.edges; ++e) {
            // An edge beyond the crease list keeps an empty optional, which is different from a
            // crease of 0.
            if (e < c.creases.size()) {
                EXPECT_EQ(mesh->Edges()[e].Crease, c.creases[e]) << c.name;
            } else {
                EXPECT_FALSE(mesh->Edges()[e].Crease.has_value()) << c.name;
            }
        }
        // The row without edges has no index 1 to look at.
        if (c.edges) {
            EXPECT_EQ(mesh->Edges()[1].End, 2) << c.name;
        }
    }

    // The marker matches in any case; without it before the 92 the vertex list stays empty.
    SectionRead lower({{0, "MESH"}, {5, "61"}, {100, "AcDbEntity"}, {100, "acdbsubdmesh"}, {92, "1"}, {10, "1"},
                       {20, "2"}, {30, "3"}, {93, "0"}, {94, "0"}});
    auto lowerMesh = as<Mesh>(lower.build().at(0));
    ASSERT_EQ(lowerMesh->Vertices().size(), 1u);
    EXPECT_EQ(lowerMesh->Vertices()[0].Z, 3);
    SectionRead unmarked({{0, "MESH"}, {5, "62"}, {100, "AcDbEntity"}, {92, "0"}, {93, "0"}});
    EXPECT_TRUE(as<Mesh>(unmarked.build().at(0))->Vertices().empty());
}

TEST(DxfMLineReader, VerticesWithTheirSegments)
{
    // 72=2 gives the number of vertices and 73=2 the number of segments at each. The loops below
    // write groups to match, and the two must be changed together.
    Groups g = {{0, "MLINE"}, {5, "63"}, {100, "AcDbEntity"}, {100, "AcDbMline"}, {2, "STANDARD"}, {340, "A5"},
                {40, "2"}, {70, "1"}, {71, "3"}, {72, "2"}, {73, "2"}, {10, "1"}, {20, "2"}, {30, "0"}};
    for (int v = 0; v < 2; ++v) {
        // One vertex in the order position (11), direction (12) and miter (13). The X of the
        // position is v * 10, so the second vertex can be told from the first.
        g.insert(g.end(), {{11, std::to_string(v * 10)}, {21, "1"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"},
                           {13, "0"}, {23, "1"}, {33, "0"}});
        // Each segment has 74=2 followed by two 41 parameters, and 75=0, which no further
        // parameter follows.
        for (int s = 0; s < 2; ++s) g.insert(g.end(), {{74, "2"}, {41, "0"}, {41, "0.5"}, {75, "0"}});
    }
    SectionRead r(g);
    auto tmpl = templateOf<io::CadMLineTemplate>(r, 0x63);
    ASSERT_NE(tmpl, nullptr);
    // The count, the style name and the style handle stay on the template; the style itself is not
    // part of the record.
    EXPECT_EQ(tmpl->NVertex, 2);
    EXPECT_EQ(tmpl->MLineStyleName, "STANDARD");
    EXPECT_EQ(tmpl->MLineStyleHandle, 0xA5u);
    auto mline = as<MLine>(r.build().at(0));
    ASSERT_EQ(mline->Vertices().size(), 2u);
    EXPECT_EQ(mline->Vertices()[1].Position().X, 10);
    ASSERT_EQ(mline->Vertices()[1].Segments().size(), 2u);
    // Read from the last segment of the last vertex, so a segment or parameter put in the wrong
    // place earlier would show here.
    EXPECT_EQ(mline->Vertices()[1].Segments()[1].Parameters(), (std::vector<double>{0, 0.5}));
    EXPECT_EQ(mline->ScaleFactor(), 2);
    EXPECT_EQ(mline->StartPoint().Y, 2);
}

TEST(DxfImageReaders, ClipVerticesKeepTheGroupsAfterThem)
{
    // 91 gives the number of 14/24 pairs. The groups straight behind the last pair, 340 in the
    // image and 70 in the wipeout with 91=0, have to reach their own readers and must not be
    // swallowed by the vertex loop.
    SectionRead r({{0, "IMAGE"}, {5, "70"}, {100, "AcDbEntity"}, {100, "AcDbRasterImage"}, {10, "1"}, {20, "2"},
                   {71, "2"}, {91, "4"}, {14, "0"}, {24, "0"}, {14, "4"}, {24, "0"}, {14, "4"}, {24, "3"}, {14, "0"},
                   {24, "3"}, {340, "B1"}, {360, "B2"}, {0, "WIPEOUT"}, {5, "71"}, {100, "AcDbEntity"},
                   {100, "AcDbWipeout"}, {91, "0"}, {70, "7"}, {0, "WIPEOUT"}, {5, "72"}, {100, "AcDbWipeout"},
                   {91, "2"}, {14, "1"}, {24, "2"}, {14, "3"}, {24, "4"}});
    // Images and wipeouts share this template, which keeps the handles of 340 and 360 as plain
    // numbers until they are resolved.
    auto image = templateOf<io::CadWipeoutBaseTemplate>(r, 0x70);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->ImgDefHandle, 0xB1u);
    EXPECT_EQ(image->ImgReactorHandle, 0xB2u);
    auto built = r.build();
    ASSERT_EQ(built.size(), 3u);
    auto raster = as<RasterImage>(built[0]);
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(raster->ClipBoundaryVertices().size(), 4u);
    // The third and fourth pairs, (4, 3) and (0, 3): X is taken from one and Y from the other, so
    // a shift by one pair would fail.
    EXPECT_EQ(raster->ClipBoundaryVertices()[2].X, 4);
    EXPECT_EQ(raster->ClipBoundaryVertices()[3].Y, 3);
    EXPECT_EQ(raster->InsertPoint().Y, 2);
    auto wipeout = as<Wipeout>(built[1]);
    ASSERT_NE(wipeout, nullptr);
    // No vertex is taken for a count of 0, and the 70=7 behind it still arrives as the flags.
    EXPECT_TRUE(wipeout->ClipBoundaryVertices().empty());
    EXPECT_EQ(static_cast<int>(wipeout->Flags()), 7);
    EXPECT_EQ(as<Wipeout>(built[2])->ClipBoundaryVertices().size(), 2u);
}

TEST(DxfImageReaders, UnderlayClipBoundaryIsReadInPairs)
{
    // No count is given here: an 11 opens a vertex and the next 21 completes it. The second
    // underlay starts with a 21 that has no vertex to complete.
    SectionRead r({{0, "PDFUNDERLAY"}, {5, "73"}, {100, "AcDbEntity"}, {100, "AcDbUnderlayReference"}, {10, "1"},
                   {20, "1"}, {280, "1"}, {11, "0"}, {21, "0"}, {11, "5"}, {21, "0"}, {11, "5"}, {21, "6"},
                   {282, "20"}, {0, "PDFUNDERLAY"}, {5, "74"}, {100, "AcDbUnderlayReference"}, {21, "3"},
                   {11, "2"}, {21, "4"}});
    EXPECT_TRUE(r.has(NotificationType::Warning, "Group 21 of an underlay comes before its clip boundary vertex."));
    auto built = r.build();
    ASSERT_EQ(built.size(), 2u);
    auto clipped = as<entities::PdfUnderlay>(built[0]);
    ASSERT_NE(clipped, nullptr);
    // Three vertices from three pairs; the 282 after them ends the boundary and is read as the
    // fade.
    ASSERT_EQ(clipped->ClipBoundaryVertices().size(), 3u);
    EXPECT_EQ(clipped->ClipBoundaryVertices()[1].X, 5);
    EXPECT_EQ(clipped->ClipBoundaryVertices()[2].Y, 6);
    EXPECT_EQ(clipped->Fade(), 20);
    EXPECT_EQ(static_cast<int>(clipped->Flags()), 1);
    const auto &stray = as<entities::PdfUnderlay>(built[1])->ClipBoundaryVertices();
    // The stray 21=3 is dropped with the warning. The pair after it forms the one vertex (2, 4).
    ASSERT_EQ(stray.size(), 1u);
    EXPECT_EQ(stray[0].X, 2);
    EXPECT_EQ(stray[0].Y, 4);
}

TEST(DxfImageReaders, OleChunksAndProxyData)
{
    document::DxfClass proxyClass;
    // Both OLE and proxy data come in several 310 groups, but they are kept differently: an OLE
    // frame holds one chunk per group, while the proxy graphics are joined into one array.
    SectionRead r({{0, "OLE2FRAME"}, {5, "80"}, {100, "AcDbEntity"}, {100, "AcDbOle2Frame"}, {70, "2"}, {90, "6"},
                   {310, "0102"}, {310, "0304"}, {310, "05"}, {1, "OLE"},
                   {0, "ACAD_PROXY_ENTITY"}, {5, "81"}, {330, "1F"}, {100, "AcDbEntity"}, {100, "AcDbProxyEntity"},
                   {90, "498"}, {91, "999"}, {160, "5"}, {310, "0A0B0C"}, {310, "0D0E"}, {330, "C1"}, {340, "C2"},
                   {0, "ACAD_PROXY_ENTITY"}, {5, "82"}, {100, "AcDbProxyEntity"}, {160, "0"}, {161, "0"}, {162, "2"},
                   {311, "4142"}});
    auto ole = templateOf<io::CadOle2FrameTemplate>(r, 0x80);
    ASSERT_NE(ole, nullptr);
    // Groups of 2, 2 and 1 bytes stay three chunks.
    ASSERT_EQ(ole->Chunks.size(), 3u);
    EXPECT_EQ(ole->Chunks[1], (std::vector<uint8_t>{3, 4}));

    auto proxy = templateOf<io::CadProxyEntityTemplate>(r, 0x81);
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(proxy->ProxyGraphics.has_value());
    // 310 groups of 3 and 2 bytes make up the 5 that 160 announces.
    EXPECT_EQ(*proxy->ProxyGraphics, (std::vector<uint8_t>{10, 11, 12, 13, 14}));
    // The first 330 is the owner; the later handle groups are references.
    EXPECT_EQ(proxy->OwnerHandle, 0x1Fu);
    EXPECT_EQ(proxy->ReferencedObjectHandles, (std::vector<uint64_t>{0xC1, 0xC2}));
    // 91=999 refers to a class the document does not have. The proxy is kept all the same and the
    // number is named in a warning.
    EXPECT_TRUE(r.has(NotificationType::Warning, "DxfClass with class number 999 not found."));

    auto empty = templateOf<io::CadProxyEntityTemplate>(r, 0x82);
    ASSERT_NE(empty, nullptr);
    // 160=0 leaves the optional empty; it does not hold an array of length 0. In the same way
    // 161=0 gives a null stream for the binary data.
    EXPECT_FALSE(empty->ProxyGraphics.has_value());
    auto emptyProxy = std::static_pointer_cast<ProxyEntity>(empty->CadObject);
    EXPECT_EQ(emptyProxy->BinaryData(), nullptr);
    ASSERT_NE(emptyProxy->StringData(), nullptr);
    // The 311 group "4142" is four hex digits and so two bytes.
    EXPECT_EQ(emptyProxy->StringData()->Length(), 2);
    EXPECT_EQ(r.count(NotificationType::Error), 0u);
}

// A surface's ACIS text and isolines go where they belong; after the kind's marker every group
// is kept as read, 1, 2 and 290 included, but a reference is dropped with a notice.
TEST(DxfModelerReaders, SurfaceKeepsTheGroupsOfItsKind)
{
    // Groups are told apart by the marker in force. The 1 and the first 71 and 72 come before the
    // kind's marker and fill the ACIS text and the isolines. The second 71 comes after it, so 9 is
    // kept among the groups and the U isolines stay at 3.
    SectionRead r({{0, "EXTRUDEDSURFACE"}, {5, "90"}, {100, "AcDbEntity"}, {100, "AcDbModelerGeometry"},
                   {70, "1"}, {1, "700 A"}, {100, "AcDbSurface"}, {71, "3"}, {72, "4"},
                   {100, "AcDbExtrudedSurface"}, {90, "7"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "2.5"},
                   {1, "own"}, {290, "1"}, {330, "D1"}, {71, "9"}});
    auto tmpl = templateOf<io::CadModelerGeometryTemplate>(r, 0x90);
    ASSERT_NE(tmpl, nullptr);
    auto surface = std::static_pointer_cast<ExtrudedSurface>(tmpl->CadObject);
    // Each group of ACIS text is stored with a newline behind it.
    EXPECT_EQ(surface->ProprietaryData(), "700 A\n");
    EXPECT_EQ(surface->UIsolines(), 3);
    EXPECT_EQ(surface->VIsolines(), 4);
    // Reduced to code and text, so that groups holding numbers, strings and booleans are compared
    // in one list. A boolean prints as "True", which is why 290=1 is expected in that form.
    std::vector<std::pair<int, std::string>> kept;
    for (const auto &g : surface->KindGroups()) kept.emplace_back(g.Code, g.Value.ToString());
    EXPECT_EQ(kept, (std::vector<std::pair<int, std::string>>{
                        {90, "7"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "2.5"}, {1, "own"}, {290, "True"}, {71, "9"}}));
    // The one warning is for the dropped 330, so the groups that were kept caused none.
    EXPECT_EQ(r.count(NotificationType::Warning), 1u);
}

TEST(DxfModelerReaders, AcisTextLinesContinuationsAndGuid)
{
    // A 1 group starts a line of ACIS text and a 3 group continues it. The region therefore has
    // two lines, "700 A" with "B" joined on, and then "C".
    SectionRead r({{0, "REGION"}, {5, "90"}, {100, "AcDbEntity"}, {100, "AcDbModelerGeometry"}, {70, "1"},
                   {1, "700 A"}, {3, "B"}, {1, "C"}, {290, "1"}, {2, "{8A4B7D2C-1E3F-4A5B-9C6D-7E8F9A0B1C2D}"},
                   {0, "3DSOLID"}, {5, "91"}, {100, "AcDbEntity"}, {100, "AcDbModelerGeometry"}, {70, "2"},
                   {1, "x"}, {100, "AcDb3dSolid"}, {350, "D1"}});
    auto region = templateOf<io::CadModelerGeometryTemplate>(r, 0x90);
    ASSERT_NE(region, nullptr);
    // AcisText() joins the continuation to its line, while ProprietaryData() below ends each group
    // with a newline, also the continuation.
    EXPECT_EQ(region->AcisText(), "700 AB\nC");
    auto regionEntity = std::static_pointer_cast<Region>(region->CadObject);
    EXPECT_EQ(regionEntity->ProprietaryData(), "700 A\nB\nC\n");
    EXPECT_EQ(regionEntity->ModelerFormatVersion(), 1);
    EXPECT_EQ(regionEntity->GuidText(), "{8A4B7D2C-1E3F-4A5B-9C6D-7E8F9A0B1C2D}");
    // Texts that do not start with a digit are coded: "A", "B", "C" decode to their own form, while
    // the entity keeps them as read.
    SectionRead coded({{0, "REGION"}, {5, "93"}, {100, "AcDbModelerGeometry"}, {1, "A"}, {3, "B"}, {1, "C"}});
    auto codedRegion = templateOf<io::CadModelerGeometryTemplate>(coded, 0x93);
    ASSERT_NE(codedRegion, nullptr);
    EXPECT_EQ(std::static_pointer_cast<Region>(codedRegion->CadObject)->ProprietaryData(), "A\nB\nC\n");
    // "A" and its continuation "B" make up the first line, two characters long, so the newline
    // before the third text stands at index 2. The decoded characters themselves are not compared.
    EXPECT_EQ(codedRegion->AcisText().find('\n'), 2u);

    auto solid = templateOf<io::CadSolid3DTemplate>(r, 0x91);
    ASSERT_NE(solid, nullptr);
    // The 350 under AcDb3dSolid is the history object; it stays a handle on the template.
    EXPECT_EQ(solid->HistoryHandle, 0xD1u);
    EXPECT_EQ(std::static_pointer_cast<Solid3D>(solid->CadObject)->ModelerFormatVersion(), 2);
    EXPECT_EQ(r.count(NotificationType::Error), 0u);

    // A 2 group that is no GUID fails the record: an error under Failsafe, else the read.
    const Groups bad = {{0, "REGION"}, {5, "92"}, {100, "AcDbModelerGeometry"}, {2, "not a guid"}};
    // One error and the LINE alone: the failed region is left out and the section is read to its
    // end.
    SectionRead failsafe(concat({bad, kLine}));
    EXPECT_EQ(failsafe.count(NotificationType::Error), 1u);
    auto built = failsafe.build();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->ObjectName(), "LINE");
    // A try block instead of EXPECT_THROW, because the kind of the exception is checked as well.
    // ADD_FAILURE is reached just when the constructor returns without throwing.
    try {
        SectionRead strict(bad, document::ACadVersion::AC1015, false);
        ADD_FAILURE() << "no error";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::FormatError);
    }
}

TEST(DxfMLeaderReader, ContextRootsAndLinesInFileOrder)
{
    // Three nested blocks: 300 to 301 for the context, 302 to 303 for a leader root and 304 to 305
    // for a line. The same code differs by level: 340 is the text style in the context (B1) and
    // the leader style outside it (B2), and 304 is the label unless it opens a LEADER_LINE block.
    // Each closing group has to bring the reader back to the level above.
    SectionRead r({{0, "MULTILEADER"}, {5, "A0"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMLeader"}, {270, "2"},
                   {300, "CONTEXT_DATA{"}, {40, "1"}, {10, "1"}, {20, "2"}, {30, "0"}, {304, "Label"}, {340, "B1"},
                   {90, "-1056964606"}, {91, "-1023410432"}, {302, "LEADER{"}, {10, "-10"}, {20, "-2"}, {30, "0"}, {90, "0"}, {40, "8"},
                   {304, "LEADER_LINE{"}, {10, "-5"}, {20, "2"}, {30, "0"}, {10, "-3"}, {20, "1"}, {30, "0.5"},
                   {91, "0"}, {92, "-1056964607"}, {305, "}"},
                   {304, "LEADER_LINE{"}, {10, "-6"}, {20, "3"}, {30, "0"}, {10, "-4"}, {20, "2"}, {30, "0"},
                   {91, "1"}, {92, "-1023475712"}, {305, "}"}, {271, "1"}, {303, "}"},
                   {302, "LEADER{"}, {10, "30"}, {20, "-2"}, {30, "0"}, {90, "1"}, {304, "LEADER_LINE{"},
                   {10, "8"}, {20, "2"}, {30, "0"}, {91, "2"}, {305, "}"}, {303, "}"}, {301, "}"},
                   {340, "B2"}, {341, "B3"}, {342, "B4"}, {343, "B5"}, {41, "8"},
                   {91, "-1023475712"}, {92, "-1056964603"}, {93, "-1073741824"}});
    auto tmpl = templateOf<io::CadMLeaderTemplate>(r, 0xA0);
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->LeaderStyleHandle, 0xB2u);
    EXPECT_EQ(tmpl->LeaderLineTypeHandle, 0xB3u);
    EXPECT_EQ(tmpl->MTextStyleHandle, 0xB5u);
    const auto &context = *tmpl->CadMLeaderAnnotContextTemplate;
    EXPECT_EQ(context.TextStyleHandle, 0xB1u);
    // The lines of both roots stand in one list on the template, in file order, so the third is
    // the single line of the second root.
    ASSERT_EQ(context.LeaderLineTemplates.size(), 3u);
    EXPECT_EQ(context.LeaderLineTemplates[0]->LeaderLine->Index, 0);
    EXPECT_EQ(context.LeaderLineTemplates[1]->LeaderLine->Index, 1);
    EXPECT_EQ(context.LeaderLineTemplates[2]->LeaderLine->Index, 2);
    // The arrowhead 342 is nobody's: the common unhandled notice.
    EXPECT_TRUE(r.has(NotificationType::None, "[AcDbMLeader] Unhandled dxf code 342 with value 180"));

    auto leader = as<MultiLeader>(r.build().at(0));
    ASSERT_NE(leader, nullptr);
    const auto &data = *leader->ContextData();
    EXPECT_EQ(data.TextLabel(), std::optional<std::string>("Label"));
    EXPECT_EQ(data.ContentBasePoint().Y, 2);
    // The roots hold 2 and 1 lines: the closing 303 ends the first root before the next 302 opens
    // another.
    ASSERT_EQ(data.LeaderRoots().size(), 2u);
    const auto &first = *data.LeaderRoots()[0];
    EXPECT_EQ(first.ConnectionPoint.X, -10);
    EXPECT_EQ(first.LandingDistance, 8);
    EXPECT_EQ(static_cast<int>(first.TextAttachmentDirection), 1);
    ASSERT_EQ(first.Lines.size(), 2u);
    ASSERT_EQ(first.Lines[0]->Points.size(), 2u);
    // The second point of the line. A new 10 opens a point, and the 20 and 30 behind it complete
    // it.
    EXPECT_EQ(first.Lines[0]->Points[1].Z, 0.5);
    // -1056964607 is 0xC1000001 as a signed number, which is the colour index 1. The other line
    // has -1023475712, or 0xC2FF0000, a true colour with red 255.
    EXPECT_EQ(first.Lines[0]->LineColor.Index(), 1);
    EXPECT_EQ(first.Lines[1]->LineColor.R(), 255);
    EXPECT_TRUE(first.Lines[1]->LineColor.IsTrueColor());
    // The root and the template share one line object, so what is set through the template is also
    // seen in the context data.
    EXPECT_EQ(first.Lines[1], context.LeaderLineTemplates[1]->LeaderLine);
    ASSERT_EQ(data.LeaderRoots()[1]->Lines.size(), 1u);
    EXPECT_EQ(data.LeaderRoots()[1]->LeaderIndex, 1);
    EXPECT_EQ(r.count(NotificationType::Error), 0u);
    // Colours of the record and its context in the packed form: true colour, index, ByLayer.
    EXPECT_EQ(leader->LineColor().Word(), document::Color(255, 0, 0).Word());
    // -1056964603 is 0xC1000005 and so index 5. The -1073741824 of the block content is
    // 0xC0000000, which stands for ByLayer.
    EXPECT_EQ(leader->TextColor().Index(), 5);
    EXPECT_TRUE(leader->BlockContentColor().IsByLayer());
    // Inside the context 90 is the text colour, 0xC1000002, while the 90 in a LEADER block is the
    // index of the root.
    EXPECT_EQ(data.TextColor().Index(), 2);
    EXPECT_EQ(data.BackgroundFillColor().Word(), document::Color(255, 255, 0).Word());

    // A leader line point group before its X fails the record.
    SectionRead bad({{0, "MULTILEADER"}, {5, "A1"}, {100, "AcDbMLeader"}, {300, "CONTEXT_DATA{"},
                     {302, "LEADER{"}, {304, "LEADER_LINE{"}, {20, "1"}, {305, "}"}, {303, "}"}, {301, "}"}});
    // The 20 has no point to go into, as no 10 opened one. With Failsafe on, that is one error for
    // the record.
    EXPECT_EQ(bad.count(NotificationType::Error), 1u);
}

TEST(DxfTextReaders, EmbeddedMTextLeavesTheAttributeItsOwnGroupsAndExtendedData)
{
    // After 101 the groups 10, 40 and 1 belong to the embedded text, but the 2 and the extended
    // data still belong to the attribute definition. The template is looked up under the handle B0
    // of the attribute.
    SectionRead r({{0, "ATTDEF"}, {5, "B0"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {1, "default"},
                   {100, "AcDbAttributeDefinition"}, {3, "Prompt"}, {2, "TAG"}, {101, "Embedded Object"}, {10, "1"},
                   {40, "2"}, {1, "multi"}, {2, "LATE"}, {1001, "APP"}, {1000, "kept"}, {0, "LINE"}, {5, "B1"},
                   {100, "AcDbLine"}});
    std::shared_ptr<io::CadAttributeTemplate> tmpl;
    ASSERT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0xB0), tmpl));
    ASSERT_NE(tmpl->EDataTemplateByAppName.Find("APP"), nullptr);
    ASSERT_NE(tmpl->MTextTemplate, nullptr);
    // The extended data went to the attribute's template, and no second copy was put on that of
    // the embedded text.
    EXPECT_EQ(tmpl->MTextTemplate->EDataTemplateByAppName.Count(), 0u);
    auto built = r.build();
    // The LINE is an entity of its own; the embedded text is not counted, since it is reached
    // through its attribute.
    ASSERT_EQ(built.size(), 2u);
    auto attdef = as<AttributeDefinition>(built[0]);
    ASSERT_NE(attdef, nullptr);
    // The 2 behind the embedded object replaces the TAG read earlier.
    EXPECT_EQ(attdef->Tag(), "LATE");
    ASSERT_NE(attdef->GetMText(), nullptr);
    EXPECT_EQ(attdef->GetMText()->Value(), "multi");
    EXPECT_EQ(attdef->GetMText()->Height(), 2);
}

TEST(DxfTableReader, RowsColumnsAndCellsInRowMajorOrder)
{
    // 91 and 92 give two rows and two columns, 141 a height per row and 142 a width per column.
    // The 2 and the 41 come under AcDbBlockReference and are the block name and the X scale.
    Groups g = {{0, "ACAD_TABLE"}, {5, "C0"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockReference"},
                {2, "*T1"}, {10, "1"}, {20, "2"}, {30, "0"}, {41, "2"}, {100, "AcDbTable"}, {280, "0"},
                {342, "D0"}, {343, "D1"}, {90, "22"}, {91, "2"}, {92, "2"}, {140, "9"}, {141, "1.5"},
                {141, "2.5"}, {142, "4"}, {142, "6"}};
    const char *texts[] = {"a", "b", "c", "d"};
    // Each 171 opens a cell. Cells carry no position in the file and are placed by counting, row
    // by row.
    for (const char *text : texts) g.insert(g.end(), {{171, "1"}, {172, "0"}, {63, "3"}, {1, text}});
    // A long text in 2, 2 and 1 groups joins onto the last cell's single content.
    g.insert(g.end(), {{2, "-x"}, {2, "-y"}, {1, "-z"}});
    // A fifth cell has no row: dropped, and its groups with it; a sixth would be too.
    g.insert(g.end(), {{171, "1"}, {1, "lost"}, {301, "CELL_VALUE"}, {90, "4"}, {1, "v"}, {304, "ACVALUE_END"},
                       {0, "ACAD_TABLE"}, {5, "C1"}, {100, "AcDbEntity"}, {100, "AcDbBlockReference"},
                       {2, "*T2"}, {100, "acdbtable"}, {141, "1"}, {142, "1"}, {171, "1"}, {301, "CELL_VALUE"},
                       {90, "4"}, {1, "value"}, {304, "ACVALUE_END"}});
    SectionRead r(g);
    std::shared_ptr<io::CadTableEntityTemplate> tmpl;
    ASSERT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0xC0), tmpl));
    EXPECT_EQ(tmpl->BlockName, "*T1");
    EXPECT_EQ(tmpl->StyleHandle, 0xD0u);
    EXPECT_EQ(tmpl->BlockOwnerHandle, 0xD1u);
    // The fifth cell gets no template either, so later steps find one for each cell that exists.
    EXPECT_EQ(tmpl->CadTableCellTemplates.size(), 4u);
    auto *table = tmpl->TableEntity();
    ASSERT_EQ(table->Rows().size(), 2u);
    ASSERT_EQ(table->Columns().size(), 2u);
    EXPECT_EQ(table->Rows()[1].Height, 2.5);
    EXPECT_EQ(table->Columns()[1].Width, 6);
    EXPECT_EQ(table->XScale(), 2);
    // The last cell collects "d", then the two 2 groups and the 1 group, in that order.
    const std::string expected[2][2] = {{"a", "b"}, {"c", "d-x-y-z"}};
    for (size_t row = 0; row < 2; ++row) {
        ASSERT_EQ(table->Rows()[row].Cells.size(), 2u);
        for (size_t column = 0; column < 2; ++column) {
            const auto &cell = table->Rows()[row].Cells[column];
            const auto *content = cell.Content();
            ASSERT_NE(content, nullptr) << row << column;
            EXPECT_EQ(content->CadValue.ValueType, document::CadValueType::String);
            // std::get throws when the value holds another type, so the type check above also
            // guards the meaning of this comparison.
            EXPECT_EQ(std::get<std::string>(content->CadValue.Value()), expected[row][column]);
            EXPECT_EQ(cell.StyleOverride.BackgroundColor.Index(), 3);
        }
    }
    // Counts cells, not groups: the value block behind the dropped 171 adds nothing to it.
    EXPECT_EQ(tmpl->DroppedCells(), 1);

    // A value block becomes a content of its cell, with its template; the marker matches in any
    // case.
    std::shared_ptr<io::CadTableEntityTemplate> second;
    // The second table gives no 91 or 92. Its one 141 and one 142 are enough for a row and a
    // column, and so for the cell.
    ASSERT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0xC1), second));
    EXPECT_EQ(second->BlockName, "*T2");
    ASSERT_EQ(second->CadTableCellTemplates.size(), 1u);
    // The value between CELL_VALUE and ACVALUE_END forms one content. Its 1 group is the value of
    // that content and does not add a plain text beside it.
    ASSERT_EQ(second->CadTableCellTemplates[0]->ContentTemplates.size(), 1u);
    EXPECT_NE(second->CadTableCellTemplates[0]->ContentTemplates[0].CadValueTemplate, nullptr);
    const auto &valueCell = second->TableEntity()->Rows().at(0).Cells.at(0);
    ASSERT_EQ(valueCell.Contents.size(), 1u);
    EXPECT_EQ(std::get<std::string>(valueCell.Contents[0].CadValue.Value()), "value");
    EXPECT_EQ(r.count(NotificationType::Error), 0u);
}

TEST(DxfAnnotationTemplates, AssociationResolvesItsDimensionAndKeepsItsPointsAndStylesStaySilent)
{
    SectionRead r({{0, "DIMENSION"}, {5, "40"}, {100, "AcDbEntity"}, {100, "AcDbDimension"},
                   {100, "AcDbAlignedDimension"}, {0, "MULTILEADER"}, {5, "41"}, {100, "AcDbEntity"},
                   {100, "AcDbMLeader"}, {340, "0"}, {343, "0"}});
    // Made by hand instead of read from a section, and added to the builder before build(), which
    // resolves its handle. The handle 40 is that of the DIMENSION above.
    auto association = std::make_shared<io::CadDimensionAssociationTemplate>();
    association->CadObject->SetHandle(0x300);
    association->DimensionHandle = 0x40;
    document::DimensionAssociation::OsnapPointRef point;
    point.OsnapPoint = {1, 2, 3};
    association->Typed()->FirstPointRef = point;
    r.builder.AddTemplate(association);
    auto built = r.build();
    // The association is no entity, so the dimension and the multileader are the two.
    ASSERT_EQ(built.size(), 2u);
    // The same object that was built, not a copy of it.
    EXPECT_EQ(association->Typed()->Dimension(), built[0]);
    ASSERT_TRUE(association->Typed()->FirstPointRef.has_value());
    EXPECT_EQ(association->Typed()->FirstPointRef->OsnapPoint.Z, 3);
    // A point that was never given stays empty after the resolving.
    EXPECT_FALSE(association->Typed()->SecondPointRef.has_value());
    // A multileader whose style handle is 0 keeps its own style, without a notification.
    auto leader = as<MultiLeader>(built[1]);
    ASSERT_NE(leader, nullptr);
    EXPECT_NE(leader->Style(), nullptr);
    // Searches for the name in each message instead of comparing a full text, so a notice about
    // the style would be caught in whatever wording it came, provided it names the class.
    for (const auto &m : r.messages)
        EXPECT_EQ(m.second.find("MultiLeader"), std::string::npos) << m.second;
}

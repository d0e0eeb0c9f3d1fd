// The per-kind readers of circles, arcs, splines, light polylines, leaders, viewports, inserts
// with their attributes, texts, multiline texts, attributes and heavy polylines, read through
// the ENTITIES section and built into a document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/layer.h"
#include "dxf/reader/dxf_section_readers.h"
#include "dxf_stream_support.h"
#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/leader.h"
#include "entities/lw_polyline.h"
#include "entities/mtext.h"
#include "entities/polyline.h"
#include "entities/solid.h"
#include "entities/spline.h"
#include "entities/text_entity.h"
#include "entities/viewport.h"
#include "document_fixtures.h"
#include "entity_section_support.h"
#include "exception_support.h"
#include "io/dxf_document_builder.h"
#include "io/templates/cad_polyline_template.h"
#include "io/templates/cad_viewport_template.h"

namespace {

using namespace ostrel;
using namespace ostrel::entities;
using io::NotificationType;
using Groups = std::vector<std::pair<int, std::string>>;

using Read = entity_read_test::SectionRead;
using entity_read_test::as;

} // namespace

// Pins the lower bound of a radius and the turn from degrees to radians. The comparisons are
// exact, not near, so a change in the conversion formula that moves the last bit fails here.
TEST(DxfEntityReaders, CircleRadiusArcAnglesAndTrace)
{
    struct Case {
        const char *radius;
        double expected;
    };
    // A positive radius passes unchanged; zero and a negative one both come out as 1e-12. So "-5"
    // is not read as its absolute value 5, and no circle ends with a radius of zero or less.
    for (const Case &c : {Case{"2.5", 2.5}, Case{"0", 1e-12}, Case{"-5", 1e-12}}) {
        Read r({{0, "CIRCLE"}, {5, "20"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"}, {10, "1"}, {20, "2"},
                {40, c.radius}});
        auto circle = as<Circle>(r.build().at(0));
        ASSERT_NE(circle, nullptr) << c.radius;
        EXPECT_EQ(circle->Radius(), c.expected) << c.radius;
        EXPECT_EQ(circle->Center().Y, 2);
    }
    // An ARC spreads its data over two markers: the radius sits under AcDbCircle and the angles
    // under AcDbArc. Radius -1 therefore gets the same 1e-12 bound as a circle, and 90 degrees
    // becomes pi/2. The TRACE has no marker at all and still has to come out as a Solid, with
    // groups 11 and 21 as its second corner.
    Read r({{0, "ARC"}, {5, "21"}, {100, "AcDbEntity"}, {100, "AcDbCircle"}, {40, "-1"}, {100, "AcDbArc"},
            {50, "90"}, {51, "180"}, {0, "TRACE"}, {5, "22"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
    auto built = r.build();
    auto arc = as<Arc>(built.at(0));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->StartAngle(), 1.5707963267948966);
    EXPECT_EQ(arc->Radius(), 1e-12);
    auto trace = as<Solid>(built.at(1));
    ASSERT_NE(trace, nullptr);
    EXPECT_EQ(trace->SecondCorner().X, 1);
}

TEST(DxfEntityReaders, EntitiesWithoutALayerJoinTheDefaultRecord)
{
    // With and without group 8 the entities end on the document's record "0", listed among its
    // references in the order they joined.
    Read r({{0, "LINE"}, {5, "30"}, {100, "AcDbEntity"}, {100, "AcDbLine"}, {10, "0"}, {20, "0"}, {11, "1"},
            {21, "1"}, {0, "LINE"}, {5, "31"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"}, {10, "0"},
            {20, "0"}, {11, "2"}, {21, "2"}, {0, "POINT"}, {5, "32"}, {100, "AcDbEntity"}, {100, "AcDbPoint"},
            {10, "3"}, {20, "3"}});
    // Layers are checked after build() because the entities are joined to the document's records
    // there. The first line and the point carry no group 8, the second line names "0".
    auto built = r.build();
    ASSERT_EQ(built.size(), 3u);
    const auto layers = r.doc->Layers();
    const auto zero = (*layers)["0"];
    ASSERT_NE(zero, nullptr);
    std::vector<std::shared_ptr<document::CadObject>> joined;
    for (const auto &e : built) {
        EXPECT_EQ(e->GetLayer(), zero) << e->Handle();
        // No record here has a line type group, so each entity must fall back to the document's
        // own ByLayer record, the same object and not just one of the same name.
        EXPECT_EQ(e->GetLineType(), r.doc->LineTypes()->ByLayer()) << e->Handle();
        joined.push_back(e);
    }
    // Other objects may refer to layer "0" too, so whatever is not one of the three entities is
    // dropped first. Erasing keeps the order of the rest, which lets the comparison with joined
    // catch a wrong order, a missing entity or one listed twice.
    auto references = layers->GetReferences("0");
    std::erase_if(references, [&](const auto &o) { return std::find(joined.begin(), joined.end(), o) == joined.end(); });
    EXPECT_EQ(references, joined);
}

// Reads four kinds whose lists are written as repeated groups. A new X group opens the next point
// and the groups after it fill that point, so the order of the groups decides which vertex a value
// belongs to.
TEST(DxfEntityReaders, SplineLwPolylineLeaderAndViewportLists)
{
    // Several groups are odd on purpose. The spline announces 99 knots in group 72 but has two,
    // the polyline has a bulge of 9 before its first vertex, the leader's second vertex has no Y,
    // and the handles in 340, 331 and 348 match no record in the input.
    Read r({{0, "SPLINE"}, {5, "30"}, {100, "AcDbSpline"}, {71, "2"}, {72, "99"}, {40, "0"}, {40, "1"}, {10, "1"},
            {20, "2"}, {30, "3"}, {10, "4"}, {20, "5"}, {30, "6"}, {11, "7"}, {21, "8"}, {41, "0.5"},
            {0, "LWPOLYLINE"}, {5, "31"}, {100, "AcDbPolyline"}, {90, "2"}, {42, "9"}, {10, "1"}, {20, "2"},
            {42, "0.5"}, {40, "0.1"}, {91, "7"}, {10, "3"}, {20, "4"},
            {0, "LEADER"}, {5, "32"}, {100, "AcDbLeader"}, {3, "Arrows"}, {76, "2"}, {10, "1"}, {20, "2"},
            {10, "3"}, {30, "4"}, {340, "99"},
            {0, "VIEWPORT"}, {5, "33"}, {100, "AcDbViewport"}, {69, "2"}, {331, "A1"}, {331, "A2"}, {331, "A3"},
            {348, "B0"}, {40, "10"}});
    auto built = r.build();
    // The unresolved handles and the wrong knot count must not raise an error; the viewport's
    // missing layers are reported as warnings, checked at the end.
    EXPECT_EQ(r.count(NotificationType::Error), 0u);
    auto spline = as<Spline>(built.at(0));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->Degree(), 2); // a 16-bit group into a 32-bit property
    EXPECT_EQ(spline->ControlPoints().size(), 2u);
    EXPECT_EQ(spline->ControlPoints()[1].Z, 6);
    EXPECT_EQ(spline->FitPoints().at(0).Y, 8);
    // The list holds the two knots that were read, not the 99 that were announced: the count does
    // not size or pad it.
    EXPECT_EQ(spline->Knots(), (std::vector<double>{0, 1}));
    // One weight for two control points stays one weight; the reader does not fill the list up to
    // the number of points.
    EXPECT_EQ(spline->Weights(), std::vector<double>{0.5});

    auto lw = as<LwPolyline>(built.at(1));
    ASSERT_NE(lw, nullptr);
    ASSERT_EQ(lw->Vertices().size(), 2u);
    // The bulge of 9 came before any group 10, when there was no vertex to take it, so it is lost.
    // The 0.5 after the first point belongs to vertex 0, and vertex 1, which has no group 42,
    // keeps 0.
    EXPECT_EQ(lw->Vertices()[0].Bulge(), 0.5);
    EXPECT_EQ(lw->Vertices()[0].StartWidth(), 0.1);
    EXPECT_EQ(lw->Vertices()[0].Id(), 7);
    EXPECT_EQ(lw->Vertices()[1].Bulge(), 0);
    EXPECT_EQ(lw->Vertices()[1].Location().Y, 4);

    auto leader = as<Leader>(built.at(2));
    ASSERT_NE(leader, nullptr);
    ASSERT_EQ(leader->Vertices().size(), 2u);
    EXPECT_EQ(leader->Vertices()[1].Z, 4);
    // The second leader point is given by groups 10 and 30 alone. The missing Y stays 0 and is not
    // carried over from the first point, where it was 2.
    EXPECT_EQ(leader->Vertices()[1].Y, 0);

    // The frozen layers are kept in order (they name no layer here: one warning each).
    for (const char *h : {"161", "162", "163"})
        EXPECT_TRUE(r.has(NotificationType::Warning, std::string("Frozen layer ") + h + " not found for viewport 51"));
}

// A Y group with no point open cannot be placed, so the whole record is given up with one error.
// Reading then goes on at the next group 0, and the LINE after it survives.
TEST(DxfEntityReaders, PointGroupsBeforeTheirXFailTheRecord)
{
    Read r({{0, "SPLINE"}, {5, "30"}, {100, "AcDbSpline"}, {20, "2"}, {0, "LINE"}, {5, "31"}});
    // Counted before build(), which shows that the error is raised while the section is being
    // read. The single entity built afterwards has handle "31", read as hexadecimal.
    EXPECT_EQ(r.count(NotificationType::Error), 1u);
    auto built = r.build();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->Handle(), 0x31u);
}

TEST(DxfEntityReaders, InsertsTakeTheirAttributesAndSeqend)
{
    // With owner groups (R2000) and without (R12 with and without handles).
    struct Case {
        document::ACadVersion version;
        // Whether the records carry a handle in group 5. Without one, attributes can be tied to
        // their insert by nothing but their place in the file.
        bool handles;
        // Whether ATTRIB and SEQEND name the insert as their owner in group 330.
        bool owners;
    };
    const Case cases[] = {{document::ACadVersion::AC1015, true, true},
                          {document::ACadVersion::AC1009, true, false},
                          {document::ACadVersion::AC1009, false, false}};
    for (const auto &c : cases) {
        Groups g;
        // Starts a record in the order name, handle, owner, as far as the case asks for them.
        // INSERT and LINE get no owner group; the others point at "40", the handle of the insert,
        // so that literal must match the one passed for INSERT.
        auto record = [&](const char *name, const char *handle) {
            g.push_back({0, name});
            if (c.handles) g.push_back({5, handle});
            if (c.owners && std::string(name) != "INSERT" && std::string(name) != "LINE") g.push_back({330, "40"});
        };
        record("INSERT", "40");
        g.insert(g.end(), {{66, "1"}, {2, "Door"}, {10, "5"}, {41, "2"}});
        for (const char *tag : {"WIDTH", "HEIGHT"}) {
            record("ATTRIB", tag[0] == 'W' ? "41" : "42");
            g.insert(g.end(), {{8, "Tags"}, {10, "0"}, {40, "1"}, {1, std::string(tag) + "-value"}, {2, tag}});
        }
        record("SEQEND", "43");
        // A plain entity after SEQEND shows that the sequence has ended: the LINE must be an
        // entity of its own and not be swallowed by the insert.
        record("LINE", "44");
        Read r(g, c.version);
        // The input has no block table, so the record is added by hand. It has to be there before
        // build(), where the name "Door" from group 2 is resolved.
        r.builder.BlockRecords->Add(std::make_shared<document::BlockRecord>("Door"));
        auto built = r.build();
        // Two entities, the insert and the line. The attributes and the SEQEND belong to the
        // insert and must not show up beside it.
        ASSERT_EQ(built.size(), 2u) << int(c.version) << c.handles;
        auto insert = as<Insert>(built[0]);
        ASSERT_NE(insert, nullptr);
        EXPECT_EQ(insert->GetBlock()->Name(), "Door");
        EXPECT_EQ(insert->XScale(), 2);
        ASSERT_EQ(insert->Attributes().Count(), 2u) << c.handles;
        EXPECT_EQ(insert->Attributes().Elements()[0]->Tag(), "WIDTH");
        EXPECT_EQ(insert->Attributes().Elements()[1]->Value(), "HEIGHT-value");
        EXPECT_EQ(insert->Attributes().Elements()[1]->GetLayer()->Name(), "Tags");
        ASSERT_NE(insert->Attributes().Seqend(), nullptr);
        // In a file without handles the SEQEND must still be attached, but the file gives no
        // number to compare it with.
        if (c.handles) {
            EXPECT_EQ(insert->Attributes().Seqend()->Handle(), 0x43u);
        }
        EXPECT_EQ(r.warnings(), std::vector<std::string>{});
    }
}

// Covers text split into chunks, an angle turned into a direction, the column block after group
// 101 and extended data after that block, then a plain TEXT for contrast.
TEST(DxfTextReaders, MTextChunksAngleAndColumns)
{
    Read r({{0, "MTEXT"}, {5, "50"}, {100, "AcDbEntity"}, {100, "AcDbMText"}, {3, "abc"}, {3, "def"}, {1, "gh"},
            {7, "Notes"}, {50, "90"}, {101, "Embedded Object"}, {70, "1"}, {10, "1"}, {71, "1"}, {72, "3"},
            {44, "4.5"}, {45, "0.5"}, {73, "1"}, {74, "0"}, {46, "10"}, {46, "12"}, {1001, "APP"},
            {1000, "kept"}, {0, "TEXT"}, {5, "51"}, {100, "AcDbText"}, {1, "plain"}, {50, "30"}});
    // Added before build() so that the style name in group 7 finds a record.
    r.builder.TextStyles->Add(std::make_shared<document::TextStyle>("Notes"));
    auto built = r.build();
    auto mtext = as<MText>(built.at(0));
    ASSERT_NE(mtext, nullptr);
    // The chunks in group 3 come first and the closing one in group 1: "abc" + "def" + "gh".
    EXPECT_EQ(mtext->Value(), "abcdefgh");
    // Group 50 is stored as a direction, not an angle: 90 degrees gives (cos 90, sin 90) = (0, 1).
    // The cosine of a rounded pi/2 is about 6e-17 and not exactly zero, hence the tolerance.
    EXPECT_NEAR(mtext->AlignmentPoint().X, 0, 1e-15);
    EXPECT_NEAR(mtext->AlignmentPoint().Y, 1, 1e-15);
    EXPECT_EQ(mtext->Style()->Name(), "Notes");
    auto columns = mtext->ColumnData();
    ASSERT_NE(columns, nullptr);
    EXPECT_EQ(columns->GetColumnType(), ColumnType::StaticColumns);
    EXPECT_EQ(columns->ColumnCount, 3);
    EXPECT_EQ(columns->Width, 4.5);
    EXPECT_EQ(columns->Gutter, 0.5);
    EXPECT_TRUE(columns->AutoHeight);
    // Group 46 repeats, one height for each occurrence in file order. There are two heights for
    // three columns, and the list is not filled up.
    EXPECT_EQ(columns->Heights, (std::vector<double>{10, 12}));
    // The extended data after the column block stays the text's.
    EXPECT_FALSE(r.has(NotificationType::None, "[MText.ColumnData] unkown dxf code 1001."));
    // The extended data is looked up in the template under the text's handle, keyed by application
    // name. Group 1001 gives the key "APP" and is not counted as a record, which leaves the one
    // string "kept".
    std::shared_ptr<io::CadEntityTemplate> mtextTemplate;
    ASSERT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0x50), mtextTemplate));
    const io::XDataRecords *kept = mtextTemplate->EDataTemplateByAppName.Find("APP");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->size(), 1u);

    auto text = as<TextEntity>(built.at(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Value(), "plain");
    // Unlike MTEXT, TEXT keeps group 50 as an angle: 30 degrees is pi/6 radians.
    EXPECT_EQ(text->Rotation(), 0.5235987755982988);
}

TEST(DxfTextReaders, AttributeDefinitionWithEmbeddedMText)
{
    // Group 101 splits the record. What follows it describes the embedded text, although codes 8,
    // 40, 1 and 46 also occur before it. If they leaked out, "Inner" and "multi" would replace the
    // definition's own layer and value.
    Read r({{0, "ATTDEF"}, {5, "60"}, {100, "AcDbEntity"}, {8, "Outer"}, {100, "AcDbText"}, {1, "default"},
            {40, "2"}, {100, "AcDbAttributeDefinition"}, {3, "Prompt"}, {2, "TAG"}, {44, "9"}, {46, "9"},
            {101, "Embedded Object"}, {10, "1"}, {40, "2"}, {46, "0"}, {8, "Inner"}, {1, "multi"}, {3, "line"}});
    auto built = r.build();
    auto attdef = as<AttributeDefinition>(built.at(0));
    ASSERT_NE(attdef, nullptr);
    EXPECT_EQ(attdef->Tag(), "TAG");
    EXPECT_EQ(attdef->Value(), "default");
    EXPECT_EQ(attdef->Height(), 2);
    EXPECT_EQ(attdef->GetLayer()->Name(), "Outer");
    ASSERT_NE(attdef->GetMText(), nullptr);
    // Here group 1 comes before group 3, and the pieces are joined as they arrive: "multi" +
    // "line".
    EXPECT_EQ(attdef->GetMText()->Value(), "multiline");
    EXPECT_EQ(attdef->GetMText()->GetLayer()->Name(), "Inner");
}

// The subclass marker picks the kind of polyline and of vertex. Ownership is checked on the
// templates before build(), the finished entities after it.
TEST(DxfPolylineReaders, MarkerPathKindsOwnersAndOrder)
{
    Groups g = {{0, "POLYLINE"}, {5, "70"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDb2dPolyline"}, {10, "9"},
                {20, "9"}, {30, "2.5"}, {70, "1"}};
    // The same string serves as handle and as X. Handle "72" is hexadecimal, 0x72, while the
    // coordinate is decimal 72, which makes each vertex easy to recognise in the result.
    for (const char *h : {"71", "72"})
        g.insert(g.end(), {{0, "VERTEX"}, {5, h}, {100, "AcDbEntity"}, {100, "AcDbVertex"}, {100, "AcDb2dVertex"},
                           {10, h}, {20, "0"}, {42, "0.5"}});
    g.insert(g.end(), {{0, "SEQEND"}, {5, "73"}, {100, "AcDbEntity"}});
    // The first mesh vertex has flags 192 and the second has none, yet both must be taken as
    // vertices by their marker. AcDbFaceRecord makes the last VERTEX a face, kept in a list apart.
    g.insert(g.end(), {{0, "POLYLINE"}, {5, "80"}, {100, "AcDbEntity"}, {100, "AcDbPolyFaceMesh"}, {70, "64"},
                       {0, "VERTEX"}, {5, "81"}, {100, "AcDbVertex"}, {100, "AcDbPolyFaceMeshVertex"}, {10, "1"},
                       {70, "192"}, {0, "VERTEX"}, {5, "82"}, {100, "AcDbVertex"}, {100, "AcDbPolyFaceMeshVertex"},
                       {10, "2"}, {0, "VERTEX"}, {5, "83"}, {100, "AcDbFaceRecord"}, {71, "1"}, {72, "2"},
                       {73, "-1"}, {0, "SEQEND"}, {5, "84"}});
    g.insert(g.end(), {{0, "POLYLINE"}, {5, "90"}, {100, "AcDb3dPolyline"}, {0, "VERTEX"}, {5, "91"},
                       {100, "AcDbVertex"}, {100, "AcDb3dPolylineVertex"}, {30, "7"}, {0, "SEQEND"}, {5, "92"}});
    Read r(g);

    std::shared_ptr<io::CadPolyLineTemplate> first;
    ASSERT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0x70), first));
    // The polyline owns its vertices and the SEQEND, in file order, with the SEQEND last.
    EXPECT_EQ(std::vector<uint64_t>(first->OwnedObjectsHandlers().begin(), first->OwnedObjectsHandlers().end()),
              (std::vector<uint64_t>{0x71, 0x72, 0x73}));
    std::shared_ptr<io::CadVertexTemplate> vertex;
    ASSERT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0x72), vertex));
    // The vertex has no group 330; the owner comes from the POLYLINE it follows.
    EXPECT_EQ(vertex->OwnerHandle, 0x70u);

    auto built = r.build();
    EXPECT_EQ(r.warnings(), std::vector<std::string>{});
    ASSERT_EQ(built.size(), 3u);
    auto p2 = as<Polyline2D>(built[0]);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->Elevation(), 2.5);
    EXPECT_TRUE(p2->IsClosed());
    ASSERT_EQ(p2->Vertices().Count(), 2u);
    EXPECT_EQ(p2->Vertices().Elements()[1]->Location().X, 72);
    EXPECT_EQ(p2->Vertices().Elements()[0]->Bulge(), 0.5);
    EXPECT_EQ(p2->Vertices().Seqend()->Handle(), 0x73u);

    auto mesh = as<PolyfaceMesh>(built[1]);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Vertices().Count(), 2u);
    ASSERT_EQ(mesh->Faces().Count(), 1u);
    // Face indices are signed, and the sign has to survive, since in DXF a negative index marks an
    // invisible edge.
    EXPECT_EQ(mesh->Faces().Elements()[0]->Index3(), -1);

    auto p3 = as<Polyline3D>(built[2]);
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->Vertices().Elements().at(0)->Location().Z, 7);
}

TEST(DxfPolylineReaders, PolylineWithoutKindIsDiscardedAndRepeatedMarkersFail)
{
    // Two bad polylines and a good line. The first has no marker telling its kind and is discarded
    // with a warning; the second repeats its marker and fails with an error. Nothing is built, as
    // the templates already show what was kept.
    Read r({{0, "POLYLINE"}, {5, "70"}, {100, "AcDbEntity"}, {0, "VERTEX"}, {5, "71"}, {100, "AcDbVertex"},
            {100, "AcDb2dVertex"}, {10, "1"}, {0, "SEQEND"}, {5, "72"}, {0, "POLYLINE"}, {5, "73"},
            {100, "AcDb2dPolyline"}, {100, "AcDb2dPolyline"}, {0, "LINE"}, {5, "74"}});
    EXPECT_TRUE(r.has(NotificationType::Warning, "[POLYLINE] Subclass not found, entity discarded"));
    EXPECT_EQ(r.count(NotificationType::Error), 1u);
    std::shared_ptr<io::CadTemplate> found;
    EXPECT_FALSE(r.builder.TryGetObjectTemplate(uint64_t(0x70), found));
    // The discarded polyline leaves no template, but its vertex was read as a record of its own
    // and stays registered.
    EXPECT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0x71), found));
    EXPECT_TRUE(r.builder.TryGetObjectTemplate(uint64_t(0x74), found));
}

// R12 and older files read polylines without subclass markers.
TEST(DxfPolylineReaders, LegacyFilesWithAndWithoutHandles)
{
    // Three versions, each with and without handles, give six runs that must all produce the same
    // polyline.
    for (auto version : {document::ACadVersion::AC1009, document::ACadVersion::AC1006, document::ACadVersion::AC1002}) {
        for (bool handles : {false, true}) {
            Groups g = {{0, "POLYLINE"}};
            if (handles) g.push_back({5, "70"});
            g.insert(g.end(), {{8, "Walls"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "1.5"}});
            for (int i = 0; i < 3; ++i) {
                g.push_back({0, "VERTEX"});
                if (handles) g.push_back({5, std::to_string(71 + i)});
                // Only the middle vertex has a bulge and each X equals its index, so swapped or
                // shifted vertices show up below.
                g.insert(g.end(), {{8, "Walls"}, {10, std::to_string(i)}, {20, "1"}, {42, i == 1 ? "1" : "0"}});
            }
            g.push_back({0, "SEQEND"});
            if (handles) g.push_back({5, "74"});
            Read r(g, version);
            auto built = r.build();
            ASSERT_EQ(built.size(), 1u);
            auto polyline = as<Polyline2D>(built[0]);
            ASSERT_NE(polyline, nullptr) << int(version);
            EXPECT_EQ(polyline->Elevation(), 1.5);
            EXPECT_EQ(polyline->GetLayer()->Name(), "Walls");
            // Without handles the vertices can be collected only by their position between
            // POLYLINE and SEQEND.
            ASSERT_EQ(polyline->Vertices().Count(), 3u) << int(version) << handles;
            EXPECT_EQ(polyline->Vertices().Elements()[2]->Location().X, 2);
            EXPECT_EQ(polyline->Vertices().Elements()[1]->Bulge(), 1);
            EXPECT_NE(polyline->Vertices().Seqend(), nullptr);
            EXPECT_EQ(r.warnings(), std::vector<std::string>{});
        }
    }
}

/*
 * Runs the HEADER and ENTITIES section writers by themselves and compares the groups they produce,
 * without going through a whole file. Entities are queued in a CadObjectHolder, SectionBody hands
 * them with a document and a configuration to the section writer, and the result comes back as
 * pairs of code and value. The document's version decides which groups may appear, while the
 * configuration switches header variables, optional values and extended data. What the writer
 * refuses or cannot resolve arrives in the message list. Many comparisons are of exact sequences,
 * so a change in group order fails them as surely as a wrong value.
 */
#include <gtest/gtest.h>

#include <set>

#include "document/app_id.h"
#include "document/cad_header.h"
#include "document/extended_data.h"
#include "document/material.h"
#include "document/object_descriptors.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "exception_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;
using document::Color;

namespace {

// The ENTITIES body of the given entities written as the version.
std::vector<Group> EntitiesOf(const std::vector<std::shared_ptr<entities::Entity>> &list,
                              ACadVersion version = ACadVersion::AC1032,
                              const dxf::DxfWriterConfiguration &config = {},
                              std::vector<std::string> *messages = nullptr)
{
    // The document supplies the version and the context only. The entities are never added to it,
    // which is why their handles are written as 0 in the tests that use this helper.
    auto doc = NewDocument(version);
    io::CadObjectHolder holder;
    // The records come out in the order of this queue, which the polyline test relies on when it
    // lists the expected sequence.
    for (const auto &e : list) holder.Entities.push(e);
    return SectionBody<dxf::DxfEntitiesSectionWriter>(*doc, holder, config, messages);
}

// The end point (1, 2, 0) shows up as groups 11, 21 and 31; the start is left at the origin.
std::shared_ptr<entities::Line> NewLine()
{
    auto line = std::make_shared<entities::Line>();
    line->SetEndPoint({1, 2, 0});
    return line;
}

} // namespace

TEST(DxfWriterHeader, DefaultSetHoldsOnlyListedVariablesWithValues)
{
    auto doc = NewDocument();
    // The seed is expected as upper-case hexadecimal without a prefix, ABC1F, not as a decimal
    // number.
    doc->Header()->SetHandleSeed(0xABC1F);
    io::CadObjectHolder holder;
    const auto body = SectionBody<dxf::DxfHeaderSectionWriter>(*doc, holder);

    const auto &listed = dxf::DxfWriterConfiguration::Variables();
    const std::set<std::string> allowed(listed.begin(), listed.end());
    std::vector<std::string> names;
    // Code 9 carries the name of a variable and the groups after it carry its value, so collecting
    // code 9 gives the names in written order.
    for (size_t i = 0; i < body.size(); ++i)
        if (body[i].code == 9) names.push_back(body[i].value);
    for (const auto &n : names) EXPECT_TRUE(allowed.count(n)) << n;
    EXPECT_EQ(std::count(names.begin(), names.end(), "$LASTSAVEDBY"), 0);
    // A set drops repeats, so equal sizes mean that no variable is written twice. Together with
    // the membership check, the count below then leaves room for at most one listed variable to be
    // absent.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Every listed variable of the default header has a value, except the one never written.
    EXPECT_EQ(names.size(), listed.size() - 1);

    auto seed = std::find(body.begin(), body.end(), Group{9, "$HANDSEED"});
    ASSERT_NE(seed, body.end());
    // The value is the group directly after the name.
    EXPECT_EQ(seed[1], (Group{5, "ABC1F"}));
    auto color = std::find(body.begin(), body.end(), Group{9, "$CECOLOR"});
    ASSERT_NE(color, body.end());
    // 256 is the colour index that stands for ByLayer.
    EXPECT_EQ(color[1], (Group{62, "256"}));
}

TEST(DxfWriterHeader, AllVariablesAndTheConfiguredSet)
{
    auto doc = NewDocument();
    // Pure red matches index 1 exactly, so the expected value does not hang on how near colours
    // are ranked.
    doc->Header()->SetCurrentEntityColor(Color(255, 0, 0));
    dxf::DxfWriterConfiguration all;
    all.WriteAllHeaderVariables = true;
    io::CadObjectHolder holder;
    auto body = SectionBody<dxf::DxfHeaderSectionWriter>(*doc, holder, all);
    EXPECT_NE(std::find(body.begin(), body.end(), Group{9, "$CHAMFERA"}), body.end());
    // Asking for all variables still does not bring this one in.
    EXPECT_EQ(std::find(body.begin(), body.end(), Group{9, "$LASTSAVEDBY"}), body.end());
    // A true current colour is written as its nearest index.
    auto color = std::find(body.begin(), body.end(), Group{9, "$CECOLOR"});
    ASSERT_NE(color, body.end());
    EXPECT_EQ(color[1], (Group{62, "1"}));

    dxf::DxfWriterConfiguration config;
    // A single variable can be asked for by name while WriteAllHeaderVariables stays at its
    // default.
    config.AddHeaderVariable("$CHAMFERA");
    body = SectionBody<dxf::DxfHeaderSectionWriter>(*doc, holder, config);
    EXPECT_NE(std::find(body.begin(), body.end(), Group{9, "$CHAMFERA"}), body.end());
    // The return value tells whether the name was in the set: the first call takes it out, the
    // second finds nothing and changes nothing.
    EXPECT_TRUE(config.RemoveHeaderVariable("$CHAMFERA"));
    EXPECT_FALSE(config.RemoveHeaderVariable("$CHAMFERA"));

    std::string message;
    // The lower-case spelling is refused as well, and the message repeats the name as the caller
    // wrote it.
    EXPECT_EQ(test_support::kindOf([&] { config.RemoveHeaderVariable("$acadver"); }, &message),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(message, "The variable $acadver cannot be removed from the set");
    // The same name in upper case was accepted above, so adding a variable depends on the case of
    // its letters.
    EXPECT_EQ(test_support::kindOf([&] { config.AddHeaderVariable("$chamfera"); }, &message),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(message, "The variable $chamfera does not exist in the header");
}

TEST(DxfWriterEntities, EntityHeadByVersion)
{
    // One row sets up a line and gives the groups that EntityHead must return for it, in order.
    struct Case {
        const char *name;
        ACadVersion version;
        Color color;
        document::LineWeightType weight;
        // With -1 no group 440 is expected, whatever the version.
        int16_t transparency;
        std::vector<Group> head;
    };
    // As a 24-bit number this is 0xFF0000, or 255 * 65536 = 16711680, the value of group 420.
    // Where the version has no true colour, index 1 takes its place in group 62.
    const Color red(255, 0, 0);
    const auto W = document::LineWeightType::W50;
    const auto L = document::LineWeightType::ByLayer;
    // Colour, transparency and weight each appear once in a version that has their group and once
    // in an earlier one. Only the colour has a substitute there; 440 and 370 simply vanish. When
    // 420 is written, no 62 goes with it.
    const Case cases[] = {
        {"defaults", ACadVersion::AC1032, Color::ByLayer, L, -1, {{100, "AcDbEntity"}, {62, "256"}}},
        {"true colour", ACadVersion::AC1032, red, L, -1, {{100, "AcDbEntity"}, {420, "16711680"}}},
        {"true colour before AC1018", ACadVersion::AC1015, red, L, -1, {{100, "AcDbEntity"}, {62, "1"}}},
        {"transparency", ACadVersion::AC1018, Color(int16_t(3)), L, 50,
         {{100, "AcDbEntity"}, {62, "3"}, {440, std::to_string(document::Transparency::ToAlphaValue(document::Transparency(50)))}}},
        {"transparency before AC1018", ACadVersion::AC1015, Color(int16_t(3)), L, 50,
         {{100, "AcDbEntity"}, {62, "3"}}},
        {"line weight", ACadVersion::AC1015, Color::ByLayer, W, -1,
         {{100, "AcDbEntity"}, {62, "256"}, {370, "50"}}},
        {"line weight in AC1012", ACadVersion::AC1012, Color::ByLayer, W, -1,
         {{100, "AcDbEntity"}, {62, "256"}}},
    };
    for (const Case &c : cases) {
        auto line = NewLine();
        line->SetColor(c.color);
        line->SetLineWeight(c.weight);
        line->SetTransparency(document::Transparency(c.transparency));
        // A new line is made for every row, so no property set for one case carries over to the
        // next.
        const auto body = EntitiesOf({line}, c.version);
        EXPECT_EQ(EntityHead(body), c.head) << c.name;
    }
}

TEST(DxfWriterEntities, LayerLineTypeScaleAndVisibility)
{
    auto line = NewLine();
    // Neither the layer nor the line type is put in a document table; the writer takes their names
    // from the objects that the line refers to.
    line->SetLayer(std::make_shared<document::Layer>("Walls"));
    line->SetLineType(std::make_shared<document::LineType>("Dashed"));
    line->SetLineTypeScale(2.5);
    line->SetIsInvisible(true);
    // The order counts too: layer, line type, colour, scale, then visibility, where 60 with value
    // 1 means invisible.
    const std::vector<Group> expected{{100, "AcDbEntity"}, {8, "Walls"}, {6, "Dashed"},
                                      {62, "256"},         {48, "2.5"},  {60, "1"}};
    EXPECT_EQ(EntityHead(EntitiesOf({line})), expected);
}

TEST(DxfWriterEntities, KindGroupsOfLineArcAndPoint)
{
    auto line = NewLine();
    line->SetThickness(0.5);
    auto arc = std::make_shared<entities::Arc>();
    arc->SetRadius(2);
    // Angles are set in radians and written in degrees. The start of pi/2 becomes 90, and the end
    // of -pi/2, which would be -90, is brought into the positive range as 270.
    arc->SetStartAngle(M_PI / 2);
    arc->SetEndAngle(-M_PI / 2);
    auto point = std::make_shared<entities::Point>();
    const auto body = EntitiesOf({line, arc, point});

    // Returns a record from the first marker that is not AcDbEntity, leaving out the common head.
    // Once found, everything is kept, so an arc shows its AcDbCircle part as well as its AcDbArc
    // part.
    auto tail = [](const std::vector<Group> &record) {
        std::vector<Group> out;
        bool after = false;
        for (const auto &g : record) {
            if (g.code == 100 && g.value != "AcDbEntity") after = true;
            if (after) out.push_back(g);
        }
        return out;
    };
    const std::vector<Group> lineGroups{{100, "AcDbLine"}, {10, "0"}, {20, "0"}, {30, "0"},
                                        {11, "1"},         {21, "2"}, {31, "0"}, {39, "0.5"},
                                        {210, "0"},        {220, "0"}, {230, "1"}};
    EXPECT_EQ(tail(Records(body, "LINE").at(0)), lineGroups);
    // The arc's thickness of 0 is written too, and the extrusion closes the circle part before the
    // angles begin.
    const std::vector<Group> arcGroups{{100, "AcDbCircle"}, {10, "0"},   {20, "0"}, {30, "0"},
                                       {39, "0"},          {40, "2"},   {210, "0"}, {220, "0"},
                                       {230, "1"},         {100, "AcDbArc"}, {50, "90"},
                                       {51, "270"}};
    EXPECT_EQ(tail(Records(body, "ARC").at(0)), arcGroups);
    // A rotation of 0 is still written.
    EXPECT_EQ(tail(Records(body, "POINT").at(0)).back(), (Group{50, "0"}));
}

TEST(DxfWriterEntities, PolylinesWriteTheirVerticesAndSeqend)
{
    auto poly = std::make_shared<entities::Polyline3D>();
    poly->SetFlags(entities::PolylineFlags::ClosedPolylineOrClosedPolygonMeshInM);
    for (int i = 0; i < 4; ++i) {
        auto v = std::make_shared<entities::Vertex3D>(math::XYZ{double(i), 0, 0});
        // Only the second vertex gets a bulge, which lets the checks below tell a value that was
        // set from one left at zero.
        v->SetBulge(i == 1 ? 0.5 : 0);
        poly->Vertices().Add(v);
    }
    // Has no vertices on purpose, to see that its SEQEND is still written.
    auto empty = std::make_shared<entities::Polyline2D>();
    auto lw = std::make_shared<entities::LwPolyline>();
    lw->SetFlags(entities::LwPolylineFlags::Closed);
    lw->Vertices().emplace_back(math::XY{1, 2});
    lw->Vertices().emplace_back(math::XY{3, 4});

    dxf::DxfWriterConfiguration noOptional;
    noOptional.WriteOptionalValues = false;
    // Both settings run through the same checks, so whatever is compared without looking at the
    // flag must not depend on it. Only the bulge of a VERTEX does.
    for (const bool optional : {true, false}) {
        const auto body = EntitiesOf({poly, empty, lw}, ACadVersion::AC1032,
                                     optional ? dxf::DxfWriterConfiguration{} : noOptional);
        std::vector<std::string> order;
        for (const auto &g : body)
            if (g.code == 0) order.push_back(g.value);
        // A polyline without vertices is closed too, or readers take what follows as its own.
        const std::vector<std::string> expected{"POLYLINE", "VERTEX",   "VERTEX", "VERTEX",    "VERTEX",
                                                "SEQEND",   "POLYLINE", "SEQEND", "LWPOLYLINE"};
        EXPECT_EQ(order, expected);
        const auto valueOf = [](const std::vector<Group> &record, int code) {
            for (const auto &g : record)
                if (g.code == code) return g.value;
            return std::string();
        };
        // The SEQEND names its polyline as owner: its 330 repeats the handle in group 5 of the
        // POLYLINE.
        EXPECT_EQ(valueOf(Records(body, "SEQEND").at(1), 330), valueOf(Records(body, "POLYLINE").at(1), 5));

        const auto head = Records(body, "POLYLINE").at(0);
        // 9 is 1 for closed plus 8 for a 3D polyline. The caller set only the closed bit; the
        // writer adds the other from the kind of entity.
        EXPECT_NE(std::find(head.begin(), head.end(), Group{70, "9"}), head.end());
        EXPECT_NE(std::find(head.begin(), head.end(), Group{100, "AcDb3dPolyline"}), head.end());
        const auto vertices = Records(body, "VERTEX");
        for (const auto &v : vertices) {
            EXPECT_NE(std::find(v.begin(), v.end(), Group{100, "AcDb3dPolylineVertex"}), v.end());
            // 32 marks the vertex of a 3D polyline.
            EXPECT_NE(std::find(v.begin(), v.end(), Group{70, "32"}), v.end());
            EXPECT_NE(std::find(v.begin(), v.end(), Group{50, "0"}), v.end());
        }
        // A bulge of 0 is left out of a VERTEX under either setting, while a bulge of 0.5 appears
        // only when optional values are written.
        EXPECT_FALSE(HasCode(vertices[0], 42));
        EXPECT_EQ(HasCode(vertices[1], 42), optional);

        const auto seqend = Records(body, "SEQEND").at(0);
        const std::vector<Group> seqendGroups{{0, "SEQEND"}, {5, "0"}, {330, "0"},
                                              {100, "AcDbEntity"}, {8, "0"}};
        EXPECT_EQ(seqend, seqendGroups);

        const auto light = Records(body, "LWPOLYLINE").at(0);
        auto from = std::find(light.begin(), light.end(), Group{100, "AcDbPolyline"});
        // After the count of 2 and the closed flag, each vertex brings its own 10, 20, 40, 41 and
        // 42. Zero widths and bulges are written here even with optional values off, unlike in the
        // VERTEX records above.
        const std::vector<Group> lwGroups{{100, "AcDbPolyline"}, {90, "2"}, {70, "1"}, {38, "0"},
                                          {39, "0"}, {10, "1"}, {20, "2"}, {40, "0"}, {41, "0"},
                                          {42, "0"}, {10, "3"}, {20, "4"}, {40, "0"}, {41, "0"},
                                          {42, "0"}, {210, "0"}, {220, "0"}, {230, "1"}};
        EXPECT_EQ(std::vector<Group>(from, light.end()), lwGroups);
    }
}

TEST(DxfWriterEntities, ExtendedData)
{
    auto doc = NewDocument();
    auto layers = doc->GetTable<document::LayersTable>(document::DocumentTable::Layers);
    auto walls = std::make_shared<document::Layer>("Walls");
    // The layer joins the document before the records below take its handle, since the writer has
    // to find the layer again by that handle to write its name.
    layers->Add(walls);
    auto line = NewLine();
    auto &data = line->ExtendedData().Add("KV_APP");
    data.Records.push_back(document::ExtendedDataControlString::Open());
    data.Records.push_back(std::make_shared<document::ExtendedDataLayer>(walls->Handle()));
    data.Records.push_back(std::make_shared<document::ExtendedDataHandle>(walls->Handle()));
    data.Records.push_back(std::make_shared<document::ExtendedDataHandle>(0xDEAD));
    // 0xBEEF is 48879 in decimal, the form in which the message below quotes it.
    data.Records.push_back(std::make_shared<document::ExtendedDataLayer>(0xBEEF));
    // One coordinate record turns into three groups, 1010, 1020 and 1030.
    data.Records.push_back(std::make_shared<document::ExtendedDataCoordinate>(math::XYZ{1, 2, 3}));
    data.Records.push_back(std::make_shared<document::ExtendedDataInteger16>(7));
    data.Records.push_back(document::ExtendedDataControlString::Close());

    // EntitiesOf would create a document of its own, in which the handle of the layer leads
    // nowhere. This helper keeps to the one that holds the layer and queues the same line in a new
    // holder for each run.
    auto run = [&](const dxf::DxfWriterConfiguration &config, std::vector<std::string> *messages) {
        io::CadObjectHolder holder;
        holder.Entities.push(line);
        return SectionBody<dxf::DxfEntitiesSectionWriter>(*doc, holder, config, messages);
    };
    std::vector<std::string> messages;
    auto body = run({}, &messages);
    auto from = std::find(body.begin(), body.end(), Group{1001, "KV_APP"});
    ASSERT_NE(from, body.end());
    char wallsHandle[20];
    snprintf(wallsHandle, sizeof wallsHandle, "%llX", (unsigned long long)walls->Handle());
    // Layers by name; a dangling handle is 0; a dangling layer is left out and reported.
    const std::vector<Group> expected{{1001, "KV_APP"}, {1002, "{"}, {1003, "Walls"},
                                      {1005, wallsHandle}, {1005, "0"}, {1010, "1"},
                                      {1020, "2"}, {1030, "3"}, {1070, "7"}, {1002, "}"}};
    EXPECT_EQ(std::vector<Group>(from, body.end()), expected);
    // The single message belongs to the missing layer; the dangling handle is replaced by 0
    // without a report.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("48879"), std::string::npos) << messages[0];

    dxf::DxfWriterConfiguration noXData;
    noXData.WriteXData = false;
    // With WriteXData off the application name must be gone too, not only the values below it.
    body = run(noXData, nullptr);
    EXPECT_FALSE(HasCode(body, 1001));
}

TEST(DxfWriterEntities, UnwritableEntitiesAreLeftOut)
{
    auto line = NewLine();
    // A normal of zero length gives no extrusion direction, and the writer rejects the line for
    // it.
    line->SetNormal({0, 0, 0});
    std::vector<std::string> messages;
    const auto body = EntitiesOf({line, std::make_shared<entities::Seqend>(), NewLine()},
                                 ACadVersion::AC1032, {}, &messages);
    // The good line stands last in the queue, so finding it shows that writing goes on after a
    // rejected entity.
    EXPECT_EQ(Records(body, "LINE").size(), 1u);
    EXPECT_TRUE(Records(body, "SEQEND").empty());
    // The rejected line is the only one reported; a Seqend queued by itself is dropped without a
    // message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Invalid entity Ostrel.Entities.Line with handle 0");
}

// Splines, meshes, solids with their ACIS text, images and wipeouts, underlays, OLE frames and
// proxy entities; and every entity kind of the writer checked by python3-ezdxf.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

#include "document/block_record.h"
#include "document/object_collections.h"
#include "document/raster_objects.h"
#include "document/text_style.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "entities/attribute.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mesh.h"
#include "entities/modeler_geometry.h"
#include "entities/ole2_frame.h"
#include "entities/proxy_entity.h"
#include "entities/raster_image.h"
#include "entities/shape.h"
#include "entities/spline.h"
#include "entities/tolerance.h"
#include "entities/underlay.h"
#include "entities/viewport.h"
#include "entities/wipeout.h"
#include "ezdxf_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// What one run of the section writer leaves behind: the groups in written order and the messages
// it raised. With both at hand a test can show that an entity was left out and also that this was
// reported.
struct Body {
    std::vector<Group> groups;
    std::vector<std::string> messages;
};

// Runs the entities section writer alone, on the listed entities in list order, so a test can pick
// its records by position. The document still matters, as its version decides which groups are
// written. Tests that need other sections or a readable file call Write instead.
Body EntitiesOf(document::CadDocument &doc,
                const std::vector<std::shared_ptr<entities::Entity>> &list)
{
    Body out;
    io::CadObjectHolder holder;
    for (const auto &e : list) holder.Entities.push(e);
    out.groups = SectionBody<dxf::DxfEntitiesSectionWriter>(doc, holder, {}, &out.messages);
    return out;
}

// Drops the values, so that one comparison pins the order and the number of the groups, repeated
// codes included.
std::vector<int> Codes(const std::vector<Group> &groups)
{
    std::vector<int> out;
    for (const auto &g : groups) out.push_back(g.code);
    return out;
}

// The marker is left out, so index 0 is the first group of the subclass. The result runs to the
// end of the record and therefore includes later subclasses, such as AcDb3dSolid behind
// AcDbModelerGeometry. A missing marker gives an empty vector.
std::vector<Group> After(const std::vector<Group> &record, const std::string &marker)
{
    auto it = std::find(record.begin(), record.end(), Group{100, marker});
    return it == record.end() ? std::vector<Group>{} : std::vector<Group>(it + 1, record.end());
}

// Keeps the order of the record, so the n-th result belongs to the n-th vertex or data chunk.
std::vector<Group> WithCode(const std::vector<Group> &groups, int code)
{
    std::vector<Group> out;
    for (const auto &g : groups)
        if (g.code == code) out.push_back(g);
    return out;
}

std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

// The plain text of a coded SAT line as written (a caret is escaped as "^ ").
std::string Uncoded(const std::string &line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // A capital A (65) codes to the caret (94), which the file holds as caret and space. The
        // extra space has to be skipped, or ACIS would come back as "A CIS".
        if (c == '^' && i + 1 < line.size() && line[i + 1] == ' ') ++i;
        // The mapping is its own inverse, so the step that codes also decodes: '>' is 62 and gives
        // 159 - 62 = 97, an 'a'. The space (32) lies outside the range and is copied as it is.
        out += (c > 32 && c < 159) ? char(159 - c) : char(c);
    }
    return out;
}

// Hands back the pointer it was given, so that building and adding fit in one expression. Callers
// go on setting properties after the add, which works because the document and the test share the
// object.
template <class T> std::shared_ptr<T> Added(document::CadDocument &doc, std::shared_ptr<T> e)
{
    doc.ModelSpace()->Entities().Add(e);
    return e;
}

} // namespace

TEST(DxfWriterComplex, SplineGroups)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto planar = Added(*doc, std::make_shared<entities::Spline>());
    planar->SetFlags(entities::SplineFlags::Planar);
    planar->SetDegree(2);
    // Control points plus degree plus one gives the number of knots: 3 + 2 + 1 = 6, the value
    // expected in group 72.
    planar->Knots() = {0, 0, 0, 1, 1, 1};
    planar->Weights() = {1, 0.5, 1};
    planar->ControlPoints() = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    planar->SetEndTangent({1, 0, 0});
    auto fitted = Added(*doc, std::make_shared<entities::Spline>());
    fitted->FitPoints() = {{0, 0, 0}, {3, 1, 0}};

    const auto records = Records(EntitiesOf(*doc, {planar, fitted}).groups, "SPLINE");
    ASSERT_EQ(records.size(), 2u);
    const auto first = After(records[0], "AcDbSpline");
    // Only the end tangent is set, so 13, 23, 33 appear without 12, 22, 32. Group 74 is missing
    // too, as this spline has no fit points. Six knots, three weights and three control points
    // close the record, each list in one run.
    EXPECT_EQ(Codes(first),
              (std::vector<int>{210, 220, 230, 70, 71, 72, 73, 42, 43, 44, 13, 23, 33, 40, 40, 40,
                                40, 40, 40, 41, 41, 41, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
    EXPECT_EQ(first[3], (Group{70, "8"}));
    EXPECT_EQ(first[5], (Group{72, "6"}));
    EXPECT_EQ(first[6], (Group{73, "3"}));
    // Thirteen groups come before the knots, which take indexes 13 to 18. The weights follow at 19
    // to 21, so index 20 is the middle one.
    EXPECT_EQ(first[20], (Group{41, "0.5"}));
    const auto second = After(records[1], "AcDbSpline");
    EXPECT_FALSE(HasCode(second, 210));
    EXPECT_FALSE(HasCode(second, 12));
    // The fit point count appears as soon as there are fit points, and each point then brings one
    // group 11.
    EXPECT_EQ(WithCode(second, 74), (std::vector<Group>{{74, "2"}}));
    EXPECT_EQ(WithCode(second, 11).size(), 2u);
}

TEST(DxfWriterComplex, MeshOfTwoTriangles)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto mesh = Added(*doc, std::make_shared<entities::Mesh>());
    mesh->Vertices() = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->Faces() = {{0, 1, 2}, {0, 2, 3}};
    mesh->Edges().emplace_back(0, 1);
    mesh->Edges().emplace_back(1, 2);
    // Only the second edge gets a crease. The first still writes 140=0, which keeps the crease
    // list as long as the edge list, so that a crease can be matched to its edge by position.
    mesh->Edges().back().Crease = 2.5;

    const auto own = After(Records(EntitiesOf(*doc, {mesh}).groups, "MESH").at(0), "AcDbSubDMesh");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(std::vector<Group>(own.begin(), own.begin() + 4),
              (std::vector<Group>{{71, "2"}, {72, "0"}, {91, "0"}, {92, "4"}}));
    // Group 93 holds the length of the flat face list and not the number of faces. Each triangle
    // takes its vertex count and three indices, so two of them give 2 * (1 + 3) = 8.
    const auto faces = std::find(own.begin(), own.end(), Group{93, "8"});
    ASSERT_NE(faces, own.end());
    std::vector<std::string> tail;
    for (auto it = faces + 1; it != own.end(); ++it) tail.push_back(std::to_string(it->code) + "=" + it->value);
    // Code 90 serves for face sizes, vertex indices and the closing zero alike, so only the order
    // tells them apart and the whole tail is compared: the faces, 94 with the edge count and its
    // index pairs, 95 with the creases, then the last 90.
    EXPECT_EQ(tail, (std::vector<std::string>{"90=3", "90=0", "90=1", "90=2", "90=3", "90=0", "90=2",
                                              "90=3", "94=2", "90=0", "90=1", "90=1", "90=2", "95=2",
                                              "140=0", "140=2.5", "90=0"}));
}

// The same solid is written in three versions. AC1024 carries the ACIS text inside the entity as
// coded lines, AC1018 does so without the closing group 350, and AC1032 leaves only a flag and the
// GUID in the entity.
TEST(DxfWriterComplex, SolidAcisTextByVersion)
{
    std::string longLine(300, 'x');
    std::string spaced(300, 'y');
    spaced[200] = ' ';
    // The input mixes CRLF and LF and has an empty line. The carriage returns and the empty line
    // must not reach the output, so "abc def" is followed directly by the long line in the
    // expected pieces.
    const std::string sat = "abc def\r\n\r\n" + longLine + "\n" + spaced + "\nEnd-of-ACIS-data\n";

    auto make = [&](document::CadDocument &doc) {
        auto solid = Added(doc, std::make_shared<entities::Solid3D>());
        solid->SetAcisData(Bytes(sat));
        entities::Guid guid;
        // Sixteen different bytes make the byte order visible in the printed GUID. The first three
        // fields come out reversed, A0 A1 A2 A3 as a3a2a1a0 and A4 A5 as a5a4, while the last
        // eight bytes keep their order.
        for (int i = 0; i < 16; ++i) guid.Bytes[size_t(i)] = uint8_t(0xA0 + i);
        solid->SetGuid(guid);
        return solid;
    };

    auto old = std::make_shared<document::CadDocument>(ACadVersion::AC1024);
    auto solid = make(*old);
    const auto record = Records(EntitiesOf(*old, {solid}).groups, "3DSOLID").at(0);
    const auto own = After(record, "AcDbModelerGeometry");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0], (Group{70, "1"}));
    std::vector<std::pair<int, std::string>> pieces;
    for (const auto &g : own)
        if (g.code == 1 || g.code == 3) pieces.emplace_back(g.code, Uncoded(g.value));
    // A line opens with group 1 and goes on in group 3. Without a space, 300 characters split into
    // 255 + 45. With a space at index 200 the cut falls right behind it, 201 + 99, and the space
    // stays at the end of the first piece. Splitting is judged on decoded text, so the caret
    // escape does not disturb the lengths.
    const std::vector<std::pair<int, std::string>> expected{
        {1, "abc def"},
        {1, std::string(255, 'x')},
        {3, std::string(45, 'x')},
        {1, std::string(200, 'y') + " "},
        {3, std::string(99, 'y')},
        {1, "End-of-ACIS-data"}};
    EXPECT_EQ(pieces, expected);
    EXPECT_EQ(WithCode(own, 1)[0].value, ">=< ;:9"); // coded; the space stays
    // Counted from the end, because the number of text groups before it depends on how the lines
    // were split.
    EXPECT_EQ(own[own.size() - 2], (Group{100, "AcDb3dSolid"}));
    EXPECT_EQ(own.back(), (Group{350, "0"}));

    auto r2004 = std::make_shared<document::CadDocument>(ACadVersion::AC1018);
    auto early = make(*r2004);
    const auto earlyRecord = Records(EntitiesOf(*r2004, {early}).groups, "3DSOLID").at(0);
    EXPECT_FALSE(HasCode(earlyRecord, 350));

    auto current = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto modern = make(*current);
    auto blank = Added(*current, std::make_shared<entities::Region>());
    const auto body = EntitiesOf(*current, {modern, blank}).groups;
    // The comparison covers everything behind the marker, so it also proves that no ACIS text in
    // group 1 or 3 is left in the entity.
    EXPECT_EQ(After(Records(body, "3DSOLID").at(0), "AcDbModelerGeometry"),
              (std::vector<Group>{{290, "1"},
                                  {2, "{a3a2a1a0-a5a4-a7a6-a8a9-aaabacadaeaf}"},
                                  {100, "AcDb3dSolid"},
                                  {350, "0"}}));
    // A region without ACIS data still writes both groups, with the flag at 0. It has no
    // AcDb3dSolid part and so no group 350.
    EXPECT_EQ(After(Records(body, "REGION").at(0), "AcDbModelerGeometry"),
              (std::vector<Group>{{290, "0"}, {2, "{00000000-0000-0000-0000-000000000000}"}}));
    // The ACIS data of the whole file goes to ACDSDATA.
    const auto file = Groups(Write(current).bytes);
    EXPECT_FALSE(Section(file, "ACDSDATA").empty());
}

TEST(DxfWriterComplex, SolidWithoutWritableAcisIsReported)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1018);
    auto none = Added(*doc, std::make_shared<entities::Solid3D>());
    auto binary = Added(*doc, std::make_shared<entities::CadBody>());
    // The signature at the front is what marks the data as binary ACIS; the bytes behind it play
    // no part in this test.
    binary->SetAcisData(Bytes(entities::ModelerGeometry::BinarySignature() + "rest"));

    const auto out = EntitiesOf(*doc, {none, binary});
    // Both records are still written but stop after group 70: no text lines and no AcDb3dSolid
    // marker follow.
    EXPECT_EQ(Codes(After(Records(out.groups, "3DSOLID").at(0), "AcDbModelerGeometry")),
              (std::vector<int>{70}));
    EXPECT_EQ(Codes(After(Records(out.groups, "BODY").at(0), "AcDbModelerGeometry")),
              (std::vector<int>{70}));
    // The full list is compared, so the messages must come in entity order with nothing in
    // between. The handle in the message is decimal, unlike the hex handles in the groups.
    EXPECT_EQ(out.messages,
              (std::vector<std::string>{
                  "Encrypted SAT not found for 3DSOLID: " + std::to_string(none->Handle()) + ".",
                  "Encrypted SAB data is not supported in DXF version AC1018."}));

    // Before AC1014 solids cannot be written at all: reported, not dropped in silence.
    auto r13 = std::make_shared<document::CadDocument>(ACadVersion::AC1012);
    auto solid = Added(*r13, std::make_shared<entities::Solid3D>());
    const auto early = EntitiesOf(*r13, {solid});
    EXPECT_TRUE(Records(early.groups, "3DSOLID").empty());
    ASSERT_EQ(early.messages.size(), 1u);
    // Only the version name is looked for, so the wording of the message may change without
    // breaking the test.
    EXPECT_NE(early.messages[0].find("AC1012"), std::string::npos) << early.messages[0];
}

TEST(DxfWriterComplex, ImageAndWipeoutClipBoundaries)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto definition = std::make_shared<document::ImageDefinition>("plan");
    definition->SetFileName("plan.png");
    auto rectangular = Added(*doc, std::make_shared<entities::RasterImage>(definition));
    rectangular->SetSize({640, 480});
    // Two vertices stand for opposite corners of a rectangle. The test never sets a clip type; it
    // expects 1 for the two corners here and 2 for the polygon below.
    rectangular->SetClipBoundaryVertices({{-0.5, -0.5}, {639.5, 479.5}});
    auto polygonal = Added(*doc, std::make_shared<entities::Wipeout>());
    polygonal->SetClipBoundaryVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    doc->UpdateImageReactors(); // as the writer does before it writes

    const auto body = EntitiesOf(*doc, {rectangular, polygonal}).groups;
    const auto image = After(Records(body, "IMAGE").at(0), "AcDbRasterImage");
    // Group 360 is the link to the image reactor, which UpdateImageReactors above has prepared.
    // The two corners are written as they are, without a closing vertex.
    EXPECT_EQ(Codes(image), (std::vector<int>{90, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 340,
                                              70, 280, 281, 282, 283, 360, 71, 91, 14, 24, 14, 24}));
    EXPECT_EQ(WithCode(image, 71), (std::vector<Group>{{71, "1"}}));
    EXPECT_EQ(WithCode(image, 91), (std::vector<Group>{{91, "2"}}));

    const auto wipeout = After(Records(body, "WIPEOUT").at(0), "AcDbWipeout");
    EXPECT_FALSE(HasCode(wipeout, 340));
    EXPECT_EQ(WithCode(wipeout, 71), (std::vector<Group>{{71, "2"}}));
    // The four open vertices become five, because the first one is repeated at the end to close
    // the polygon. The check on the x values below sees this as an equal first and last entry.
    EXPECT_EQ(WithCode(wipeout, 91), (std::vector<Group>{{91, "5"}}));
    const auto xs = WithCode(wipeout, 14);
    ASSERT_EQ(xs.size(), 5u);
    EXPECT_EQ(xs.front(), xs.back());

    // A boundary that is closed already, as files hold it, is written as it is.
    polygonal->SetClipBoundaryVertices({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    const auto closed = After(Records(EntitiesOf(*doc, {polygonal}).groups, "WIPEOUT").at(0), "AcDbWipeout");
    // Here the first and last vertex are equal already. Closing once more would give 5, and a
    // polygon would grow by a vertex each time it is read and written.
    EXPECT_EQ(WithCode(closed, 91), (std::vector<Group>{{91, "4"}}));
    EXPECT_EQ(WithCode(closed, 14).size(), 4u);
}

TEST(DxfWriterComplex, UnderlayKeepsScaleRotationAndNormal)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto definition = std::make_shared<document::PdfUnderlayDefinition>();
    definition->SetFile("sheet.pdf");
    definition->SetPage("1");
    auto underlay = Added(*doc, std::make_shared<entities::PdfUnderlay>(definition));
    underlay->SetXScale(2);
    underlay->SetYScale(3);
    underlay->SetZScale(4);
    // The entity keeps radians while group 50 holds degrees, so pi / 2 has to arrive as 90.
    underlay->SetRotation(M_PI / 2);
    underlay->SetNormal({0, 0, -1});
    underlay->SetClipBoundaryVertices({{0, 0}, {5, 5}});

    const auto own =
        After(Records(EntitiesOf(*doc, {underlay}).groups, "PDFUNDERLAY").at(0), "AcDbUnderlayReference");
    // The clip vertices come last, as pairs of 11 and 21 with no count before them. The three
    // scale factors sit at indexes 4 to 6, the rotation at 7 and the normal at 8 to 10.
    EXPECT_EQ(Codes(own), (std::vector<int>{340, 10, 20, 30, 41, 42, 43, 50, 210, 220, 230, 280,
                                            281, 282, 11, 21, 11, 21}));
    EXPECT_EQ(own[4], (Group{41, "2"}));
    EXPECT_EQ(own[6], (Group{43, "4"}));
    EXPECT_EQ(own[7], (Group{50, "90"}));
    EXPECT_EQ(own[10], (Group{230, "-1"}));
}

TEST(DxfWriterComplex, OleFrameAndProxyEntity)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto empty = Added(*doc, std::make_shared<entities::Ole2Frame>());
    auto filled = Added(*doc, std::make_shared<entities::Ole2Frame>());
    filled->SetSourceApplication("Paint");
    // 300 bytes become 600 hex digits. A group 310 takes at most 254 of them, or 127 bytes, so
    // three chunks are expected: 254 + 254 + 92.
    filled->SetBinaryData(std::vector<uint8_t>(300, 0xAB));
    auto proxy = Added(*doc, std::make_shared<entities::ProxyEntity>());
    auto carried = Added(*doc, std::make_shared<entities::ProxyEntity>());
    auto data = std::make_shared<io::MemoryStream>();
    const uint8_t payload[] = {1, 2, 3, 4, 5};
    data->Write(payload, sizeof payload);
    data->SetPosition(1); // copied from the current position on
    carried->SetBinaryData(data);

    const auto body = EntitiesOf(*doc, {empty, filled, proxy, carried}).groups;
    const auto frames = Records(body, "OLE2FRAME");
    ASSERT_EQ(frames.size(), 2u);
    const auto first = After(frames[0], "AcDbOle2Frame");
    // Without a source application there is no group 3, and without data no group 310. The length
    // in 90 is still written as 0, and the closing "OLE" still ends the record.
    EXPECT_EQ(Codes(first), (std::vector<int>{70, 10, 20, 30, 11, 21, 31, 71, 72, 73, 90, 1}));
    EXPECT_EQ(first[first.size() - 2], (Group{90, "0"}));
    EXPECT_EQ(first.back(), (Group{1, "OLE"}));
    const auto second = After(frames[1], "AcDbOle2Frame");
    EXPECT_EQ(second[1], (Group{3, "Paint"}));
    const auto chunks = WithCode(second, 310);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].value.size(), 254u);
    EXPECT_EQ(chunks[2].value.size(), 92u);
    EXPECT_EQ(second.back(), (Group{1, "OLE"}));

    const auto proxies = Records(body, "ACAD_PROXY_ENTITY");
    ASSERT_EQ(proxies.size(), 2u);
    // With no data the two lengths are 0 and no group 310 follows them.
    EXPECT_EQ(After(proxies[0], "AcDbProxyEntity"),
              (std::vector<Group>{{90, "498"}, {91, "0"}, {71, "0"}, {97, "0"}, {70, "0"},
                                  {162, "0"}, {161, "0"}}));
    const auto withData = After(proxies[1], "AcDbProxyEntity");
    // Writing starts at position 1, so four of the five bytes are taken: 161 gives 4, and the hex
    // text begins with 02 instead of 01.
    EXPECT_EQ(std::vector<Group>(withData.end() - 2, withData.end()),
              (std::vector<Group>{{161, "4"}, {310, "02030405"}}));
    // Writing must put the stream back where it was. Otherwise a second write of the same entity
    // would begin at the end and lose the data.
    EXPECT_EQ(data->Position(), 1);
}

// Every entity kind of this file and its neighbours, in every version and form: ezdxf reads
// the file, its audit finds no error, and the attributes come back with their insert.
TEST(DxfWriterComplex, EzdxfReadsAndAuditsEveryKind)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_cx_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Builds a new document on each call, since the version is chosen at construction and every
    // file is to start from the same untouched content.
    auto sample = [](ACadVersion version) {
        using namespace entities;
        auto doc = std::make_shared<document::CadDocument>(version);
        auto block = std::make_shared<document::BlockRecord>("TAGGED");
        doc->BlockRecords()->Add(block);
        auto line = std::make_shared<Line>();
        line->SetEndPoint({1, 1, 0});
        // This line lives in the block and not in the model space, which is why the expected kinds
        // below name no LINE.
        block->Entities().Add(line);

        auto insert = Added(*doc, std::make_shared<Insert>(block));
        insert->SetInsertPoint({10, 0, 0});
        for (const char *tag : {"NAME", "SIZE"}) {
            auto attribute = std::make_shared<AttributeEntity>();
            attribute->SetTag(tag);
            attribute->SetValue(std::string("v-") + tag);
            attribute->SetHeight(1);
            insert->Attributes().Add(attribute);
        }
        // A second insert of the same block, as a grid of 2 columns and 3 rows. It counts as one
        // INSERT and has no attributes.
        auto grid = Added(*doc, std::make_shared<Insert>(block));
        grid->SetColumnCount(2);
        grid->SetRowCount(3);
        grid->SetColumnSpacing(4);
        grid->SetRowSpacing(4);

        auto shapes = std::make_shared<document::TextStyle>("SHAPES");
        shapes->SetFilename("ltypeshp.shx");
        shapes->SetFlags(document::StyleFlags::IsShape);
        doc->TextStyles()->Add(shapes);
        auto shape = Added(*doc, std::make_shared<Shape>(shapes));
        shape->SetSize(1);
        auto tolerance = Added(*doc, std::make_shared<Tolerance>());
        tolerance->SetDirection({1, 0, 0});
        tolerance->SetText("{\\Fgdt;j}%%v0.1");

        auto spline = Added(*doc, std::make_shared<Spline>());
        // Eight knots for four control points fit a cubic curve: 4 + 3 + 1 = 8.
        spline->Knots() = {0, 0, 0, 0, 1, 1, 1, 1};
        spline->ControlPoints() = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
        auto mesh = Added(*doc, std::make_shared<Mesh>());
        mesh->Vertices() = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        mesh->Faces() = {{0, 1, 2}, {0, 2, 3}};
        // The four sides of the square and the diagonal from 0 to 2, which both triangles share.
        mesh->Edges() = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}};

        auto solid = Added(*doc, std::make_shared<Solid3D>());
        // The run of 280 characters is longer than one text group holds, so the versions that keep
        // the ACIS text in the entity have to split it, and ezdxf has to accept the pieces.
        solid->SetAcisData(Bytes("400 0 1 0\n" + std::string(280, 'a') +
                                 "\nbody $-1 -1 $-1 $1 $-1 $-1 #\nEnd-of-ACIS-data\n"));
        entities::Guid guid;
        guid.Bytes[0] = 1;
        solid->SetGuid(guid);

        auto definition = std::make_shared<document::ImageDefinition>("photo");
        definition->SetFileName("photo.png");
        definition->SetSize(math::XY{100, 50});
        doc->ImageDefinitions()->Add(definition);
        auto image = Added(*doc, std::make_shared<RasterImage>(definition));
        image->SetSize({100, 50});
        image->SetFlags(ImageDisplayFlags::ShowImage);
        image->SetClipBoundaryVertices({{-0.5, -0.5}, {99.5, 49.5}});
        auto wipeout = Added(*doc, std::make_shared<Wipeout>());
        wipeout->SetSize({1, 1});
        // Left open on purpose of the check: three vertices, which the writer closes with a
        // fourth.
        wipeout->SetClipBoundaryVertices({{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}});

        auto pdf = std::make_shared<document::PdfUnderlayDefinition>();
        pdf->SetFile("sheet.pdf");
        pdf->SetPage("1");
        pdf->SetName("sheet-1");
        doc->PdfDefinitions()->Add(pdf);
        auto underlay = Added(*doc, std::make_shared<PdfUnderlay>(pdf));
        underlay->SetXScale(2);
        underlay->SetYScale(2);
        underlay->SetRotation(M_PI / 6);

        auto frame = Added(*doc, std::make_shared<Ole2Frame>());
        frame->SetSourceApplication("Paint");
        frame->SetBinaryData(std::vector<uint8_t>(200, 0x5A));
        auto region = Added(*doc, std::make_shared<Region>());
        region->SetAcisData(Bytes("400 0 1 0\nbody $-1 -1 $-1 $1 $-1 $-1 #\nEnd-of-ACIS-data\n"));
        auto proxy = Added(*doc, std::make_shared<ProxyEntity>());
        auto data = std::make_shared<io::MemoryStream>();
        const uint8_t payload[] = {0, 0, 0, 0};
        data->Write(payload, sizeof payload);
        // Data is copied from the current position on, so the stream is rewound to have all four
        // bytes written.
        data->SetPosition(0);
        proxy->SetBinaryData(data);
        return doc;
    };

    const ACadVersion versions[] = {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021,
                                    ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};
    // The fragment runs once per file and leaves its results in kinds, tags and under, which come
    // back in this order as fields 0 to 2. Its lines are indented because they become part of the
    // check function that is called for each path below.
    std::string script = EzdxfAuditScript(
        "    c = Counter(e.dxftype() for e in msp)\n"
        "    kinds = ','.join('%s=%d' % kv for kv in sorted(c.items()))\n"
        "    tags = ';'.join(','.join('%s:%s' % (t.dxf.tag, t.dxf.text) for t in i.attribs)\n"
        "                    for i in msp.query('INSERT'))\n"
        "    u = msp.query('PDFUNDERLAY').first\n"
        "    under = '%g,%g,%g' % (u.dxf.scale_x, u.dxf.scale_y, u.dxf.rotation)\n",
        "kinds, tags, under");
    std::vector<std::string> paths;
    for (const ACadVersion version : versions) {
        for (const bool binary : {false, true}) {
            auto doc = sample(version);
            // The letter keeps the text and binary files of one version apart, so that neither
            // overwrites the other.
            const auto path = dir / (doc->Header()->ToString() + (binary ? "b" : "a") + ".dxf");
            dxf::DxfWriterConfiguration config;
            config.WriteShapes = true;
            dxf::DxfWriter::Write(path.string(), doc, binary, &config);
            paths.push_back(path.string());
            script += "check('" + path.string() + "')\n";
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    // A machine without ezdxf fails this test rather than skipping it. FAIL also leaves the
    // function, so the written files stay in the temporary directory.
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    for (const auto &[path, fields] : audit.rows) {
        ASSERT_EQ(fields.size(), 3u) << path;
        const std::string &kinds = fields[0], &tags = fields[1], &under = fields[2];
        EXPECT_EQ(kinds, "3DSOLID=1,ACAD_PROXY_ENTITY=1,IMAGE=1,INSERT=2,MESH=1,OLE2FRAME=1,"
                         "PDFUNDERLAY=1,REGION=1,SHAPE=1,SPLINE=1,TOLERANCE=1,WIPEOUT=1")
            << path;
        // Attributes are joined with commas and inserts with semicolons. The first insert gives
        // both tags, and the grid adds an empty entry, which is the reason for the semicolon at
        // the end.
        EXPECT_EQ(tags, "NAME:v-NAME,SIZE:v-SIZE;") << path;
        // The x and y scale, then the rotation in degrees: pi / 6 is 30.
        EXPECT_EQ(under, "2,2,30") << path;
    }
    // The loop above checks only the rows that came back. Comparing the counts catches a file that
    // gave no row at all; six versions in two forms make twelve.
    EXPECT_EQ(audit.rows.size(), paths.size());
    if (!HasFailure()) std::filesystem::remove_all(dir); // kept for a look when a check failed
}

namespace {

// A paper-space viewport whose view, UCS, shading and lighting fields all differ from the
// defaults.
std::shared_ptr<entities::Viewport> ShadedViewport(document::CadDocument &doc)
{
    auto viewport = std::make_shared<entities::Viewport>();
    viewport->SetCenter({5, 4, 0});
    viewport->SetWidth(10);
    viewport->SetHeight(8);
    viewport->SetViewHeight(80);
    viewport->SetStyleSheetName(std::string("monochrome.ctb"));
    viewport->SetRenderMode(document::RenderMode::GouraudShaded);
    viewport->SetUcsPerViewport(true);
    viewport->SetDisplayUcsIcon(true);
    viewport->SetUcsOrigin({1, 2, 3});
    // The two axes are the world axes turned by 90 degrees about Z. They stay perpendicular unit
    // vectors, yet neither equals its world axis, so a lost or swapped axis shows.
    viewport->SetUcsXAxis({0, 1, 0});
    viewport->SetUcsYAxis({-1, 0, 0});
    viewport->SetUcsOrthographicType(document::OrthographicType::Front);
    viewport->SetElevation(2.5);
    viewport->SetShadePlotMode(document::ShadePlotMode::Hidden);
    viewport->SetMajorGridLineFrequency(7);
    viewport->SetUseDefaultLighting(true);
    viewport->SetDefaultLightingType(entities::LightingType::TwoDistantLights);
    viewport->SetBrightness(0.5);
    viewport->SetContrast(0.25);
    viewport->SetAmbientLightColor(document::Color(255, 128, 0));
    doc.PaperSpace()->Entities().Add(viewport);
    return viewport;
}

} // namespace

// Through DXF a viewport keeps its style sheet, render mode and UCS from R2000, its shade plot
// mode from R2004 and its grid and lighting from R2007, as ezdxf reads them too.
TEST(DxfWriterComplex, ViewportKeepsItsShadingUcsAndLightingByVersion)
{
    const auto dir = std::filesystem::temp_directory_path() / ("ostrel_dxfw_vp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Optional fields are read with a fallback, mostly -1, so a group that a version does not
    // write shows up as a plain value in the result instead of an exception. The extra handle
    // parameter picks the one viewport to look at.
    std::string script = EzdxfAuditScript(
        "    v = doc.entitydb[handle]\n"
        "    d = v.dxf\n"
        "    ucs = '%g,%g,%g/%g,%g,%g/%g,%g,%g' % (tuple(d.ucs_origin) + tuple(d.ucs_x_axis) + tuple(d.ucs_y_axis))\n"
        "    head = '%s:%d:%d:%d:%d:%g' % (d.get('plot_style_name', '-'), d.render_mode, d.ucs_per_viewport,\n"
        "        d.ucs_icon, d.ucs_ortho_type, d.elevation)\n"
        "    rest = '%d:%d:%d:%d:%g:%g:%d:%s' % (d.get('shade_plot_mode', -1), d.get('grid_frequency', -1),\n"
        "        d.get('default_lighting_flag', -1), d.get('default_lighting_type', -1),\n"
        "        d.get('view_brightness', -1), d.get('view_contrast', -1), d.get('ambient_light_color_1', -1),\n"
        "        hex(d.get('ambient_light_color_2', 0)))\n",
        "head, ucs, rest", ", handle");
    const ACadVersion versions[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                    ACadVersion::AC1021, ACadVersion::AC1032};
    // Remembers the version behind each path, since the expected fields depend on it and the audit
    // rows carry only the path.
    std::map<std::string, ACadVersion> written;
    for (const ACadVersion version : versions) {
        auto doc = std::make_shared<document::CadDocument>(version);
        SCOPED_TRACE(doc->Header()->ToString());
        const auto source = ShadedViewport(*doc);
        const std::string text = Write(doc).bytes;
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto back = dxf::DxfReader::Read(std::make_shared<io::MemoryStream>(Bytes(text)), &config);
        // The lookup uses the handle of the source, so the test also relies on handles surviving
        // the round trip.
        auto viewport = std::dynamic_pointer_cast<entities::Viewport>(back->GetCadObject(source->Handle()));
        ASSERT_TRUE(viewport);
        // An untouched viewport supplies the expected value of a field that the version does not
        // store. As the source differs from it, a field written too early or lost is noticed
        // either way.
        const entities::Viewport fresh;
        const bool r2000 = version >= ACadVersion::AC1015, r2004 = version >= ACadVersion::AC1018,
                   r2007 = version >= ACadVersion::AC1021;
        EXPECT_EQ(viewport->StyleSheetName().value_or(""), r2000 ? "monochrome.ctb" : "");
        EXPECT_EQ(viewport->GetRenderMode(), r2000 ? source->GetRenderMode() : fresh.GetRenderMode());
        // The source has this flag set, so the expected value is simply whether the version stores
        // it.
        EXPECT_EQ(viewport->UcsPerViewport(), r2000);
        EXPECT_EQ(viewport->DisplayUcsIcon(), r2000);
        // Origin and axes are expected back from every version, AC1014 included. The flag, icon,
        // orthographic type and elevation around them need AC1015.
        EXPECT_EQ(viewport->UcsOrigin(), source->UcsOrigin());
        EXPECT_EQ(viewport->UcsXAxis(), source->UcsXAxis());
        EXPECT_EQ(viewport->UcsYAxis(), source->UcsYAxis());
        EXPECT_EQ(viewport->UcsOrthographicType(), r2000 ? source->UcsOrthographicType() : fresh.UcsOrthographicType());
        EXPECT_EQ(viewport->Elevation(), r2000 ? 2.5 : 0.0);
        EXPECT_EQ(viewport->GetShadePlotMode(), r2004 ? source->GetShadePlotMode() : fresh.GetShadePlotMode());
        EXPECT_EQ(viewport->MajorGridLineFrequency(), r2007 ? 7 : fresh.MajorGridLineFrequency());
        EXPECT_EQ(viewport->UseDefaultLighting(), r2007);
        EXPECT_EQ(viewport->DefaultLightingType(), r2007 ? entities::LightingType::TwoDistantLights
                                                         : fresh.DefaultLightingType());
        EXPECT_EQ(viewport->Brightness(), r2007 ? 0.5 : 0.0);
        EXPECT_EQ(viewport->Contrast(), r2007 ? 0.25 : 0.0);
        EXPECT_EQ(viewport->AmbientLightColor(), r2007 ? source->AmbientLightColor() : fresh.AmbientLightColor());
        // The groups follow the UCS axes in the file's order.
        const auto record = After(Records(Groups(text), "VIEWPORT").back(), "AcDbViewport");
        // Collects only the codes behind group 90; that group switches the collection on and is
        // not part of the tail itself.
        std::vector<int> tail;
        bool after = false;
        for (const auto &g : record) {
            if (g.code == 90) after = true;
            else if (after) tail.push_back(g.code);
        }
        // Origin, X axis and Y axis, three coordinates each. AC1014 writes nothing else here; from
        // AC1015 on the same nine codes stand between the style sheet and mode groups and the
        // groups 79 and 146.
        const std::vector<int> r14Tail{110, 120, 130, 111, 121, 131, 112, 122, 132};
        std::vector<int> expected = r14Tail;
        if (r2000) {
            expected = {1, 281, 71, 74};
            expected.insert(expected.end(), r14Tail.begin(), r14Tail.end());
            expected.insert(expected.end(), {79, 146});
        }
        // Later versions only append, so the expected list grows step by step and the order of
        // these two lines matters.
        if (r2004) expected.push_back(170);
        if (r2007) expected.insert(expected.end(), {61, 292, 282, 141, 142, 63, 421});
        EXPECT_EQ(tail, expected);
        // AC1014 is checked through the project's own reader only; the files for ezdxf begin with
        // AC1015.
        if (r2000) {
            const auto path = dir / (doc->Header()->ToString() + ".dxf");
            std::ofstream(path, std::ios::binary) << text;
            char handle[32];
            // The script uses the handle as a key into the entity database, so it is passed as
            // upper-case hex text without a prefix.
            std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(source->Handle()));
            script += "check('" + path.string() + "', '" + handle + "')\n";
            written[path.string()] = version;
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    EXPECT_EQ(audit.rows.size(), written.size());
    for (const auto &[path, fields] : audit.rows) {
        ASSERT_EQ(fields.size(), 3u) << path;
        const ACadVersion version = written.at(path);
        // Style sheet, render mode 4, UCS per viewport, UCS icon, orthographic type 3 and
        // elevation, joined as in the head line of the script.
        EXPECT_EQ(fields[0], "monochrome.ctb:4:1:1:3:2.5") << path;
        EXPECT_EQ(fields[1], "1,2,3/0,1,0/-1,0,0") << path;
        // From AC1021 on all eight values are present; the colour (255, 128, 0) comes as index 30
        // and as 0xff8000. AC1018 has only the shade plot mode, 2, and AC1015 none of them, so the
        // fallbacks fill the rest.
        EXPECT_EQ(fields[2], version >= ACadVersion::AC1021   ? "2:7:1:1:0.5:0.25:30:0xff8000"
                             : version >= ACadVersion::AC1018 ? "2:-1:-1:-1:-1:-1:-1:0x0"
                                                              : "-1:-1:-1:-1:-1:-1:-1:0x0")
            << path;
    }
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

// A clip polygon is written closed and read back open: the same vertices in every version,
// and rectangles unchanged.
TEST(DxfWriterComplex, ClipPolygonsComeBackAsTheyWereWritten)
{
    // Given open, with four vertices. If the reader kept the closing vertex, five would come back
    // and the comparison at the end would fail.
    const std::vector<math::XY> polygon{{0, 0}, {300, 0}, {300, 200}, {0, 200}};
    // Two corners only. They must pass through without a closing vertex being added or the second
    // corner being taken for one.
    const std::vector<math::XY> rectangle{{-0.5, -0.5}, {639.5, 479.5}};
    for (const ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1032}) {
        auto doc = std::make_shared<document::CadDocument>(version);
        SCOPED_TRACE(doc->Header()->ToString());
        auto definition = std::make_shared<document::ImageDefinition>("plan");
        definition->SetFileName("plan.png");
        doc->ImageDefinitions()->Add(definition);
        auto image = Added(*doc, std::make_shared<entities::RasterImage>(definition));
        image->SetSize({640, 480});
        image->SetClipBoundaryVertices(polygon);
        auto framed = Added(*doc, std::make_shared<entities::RasterImage>(definition));
        framed->SetSize({640, 480});
        framed->SetClipBoundaryVertices(rectangle);
        auto wipeout = Added(*doc, std::make_shared<entities::Wipeout>());
        wipeout->SetClipBoundaryVertices({{0, 0}, {1, 0}, {1, 1}});
        const std::string text = Write(doc).bytes;
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto back = dxf::DxfReader::Read(std::make_shared<io::MemoryStream>(Bytes(text)), &config);
        // The shared base class gives access to the boundary and clip type of images and wipeouts
        // alike, so one loop covers the polygon, the rectangle and the triangle.
        for (const auto &source : std::vector<std::shared_ptr<entities::CadWipeoutBase>>{image, framed, wipeout}) {
            auto read = std::dynamic_pointer_cast<entities::CadWipeoutBase>(back->GetCadObject(source->Handle()));
            ASSERT_TRUE(read) << source->ObjectName();
            EXPECT_EQ(read->ClipBoundaryVertices(), source->ClipBoundaryVertices()) << source->ObjectName();
            // No clip type was set by hand, so this also checks that two corners and a polygon are
            // still told apart after reading.
            EXPECT_EQ(read->GetClipType(), source->GetClipType()) << source->ObjectName();
        }
    }
}

// Draw-order tables, spatial filters and geographic data in the OBJECTS section, objects the
// writer leaves out, and every version and form read and audited by python3-ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "document/annotation_context.h"
#include "document/annotation_objects.h"
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/raster_objects.h"
#include "dxf_writer_support.h"
#include "entities/dimension_kinds.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "ezdxf_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// Keeps the objects at hand next to their document, so a test can change one of them between
// building and writing without searching for it.
struct SideObjects {
    std::shared_ptr<document::CadDocument> doc;
    std::shared_ptr<document::SortEntitiesTable> sortents;
    std::shared_ptr<document::SpatialFilter> filter;
    std::shared_ptr<document::GeoData> geodata;
    std::vector<std::shared_ptr<entities::Line>> lines;
};

// Three lines in model space, drawn in reverse order; a filter and the location of the drawing.
SideObjects sideDocument(ACadVersion version)
{
    SideObjects s;
    s.doc = std::make_shared<document::CadDocument>(version);
    auto model = s.doc->ModelSpace();
    for (int i = 0; i < 3; ++i) {
        auto line = std::make_shared<entities::Line>();
        line->SetEndPoint({double(i + 1), 0, 0});
        model->Entities().Add(line);
        s.lines.push_back(line);
    }
    // The draw-order table is reached through the extension dictionary of the block whose entities
    // it orders.
    auto xdict = std::dynamic_pointer_cast<document::CadDictionary>(model->CreateExtendedDictionary());
    s.sortents = std::make_shared<document::SortEntitiesTable>(model);
    xdict->Add(s.sortents);
    // The sort handles start 100 above the last line's own handle and count down. If that handle
    // were 50, the lines would get 150, 149 and 148, so the line added first has the highest value
    // and is drawn last. The tests repeat this formula for their expectations.
    const uint64_t top = s.lines.back()->Handle() + 100;
    for (size_t i = 0; i < s.lines.size(); ++i) s.sortents->Add(s.lines[i], top - i);

    // Kept beside the model space rather than in its extension dictionary: the location holds
    // its host block, which would then hold the location back.
    s.geodata = std::make_shared<document::GeoData>();
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(s.doc->RootDictionary());
    root->Add("KV_GEOGRAPHICDATA", s.geodata);
    s.geodata->SetHostBlock(model);
    s.geodata->SetDesignPoint({10, 20, 0});
    // The longitude is x and the latitude is y; the older layout is expected to write them the
    // other way round.
    s.geodata->SetReferencePoint({13.4, 52.5, 34});
    // Longer than two pieces of 250 characters, so the newer layout has to split it, with a
    // remainder of 100.
    s.geodata->SetCoordinateSystemDefinition(std::string(600, 'c'));
    // Each entry pairs a source point with its target, so (1, 2) is the first source and (3, 4) is
    // where it goes.
    s.geodata->Points().push_back({{1, 2}, {3, 4}});
    s.geodata->Points().push_back({{5, 6}, {7, 8}});
    s.geodata->Points().push_back({{9, 1}, {2, 3}});
    // The face refers to the three points above by their positions, counted from 0.
    s.geodata->Faces().push_back({0, 1, 2});

    s.filter = std::make_shared<document::SpatialFilter>("SPATIAL");
    s.filter->BoundaryPoints() = {{0, 0}, {5, 0}, {5, 5}};
    // Only the back plane clips from the start; the planes test sets both flags anew for each of
    // its cases.
    s.filter->SetClipBackPlane(true);
    s.filter->SetBackDistance(-2);
    // The filter hangs two levels below the line: extension dictionary, then ACAD_FILTER, then the
    // filter itself. The writer has to follow the whole chain to find it.
    auto filters = std::make_shared<document::CadDictionary>("ACAD_FILTER");
    auto lineDict =
        std::dynamic_pointer_cast<document::CadDictionary>(s.lines[0]->CreateExtendedDictionary());
    lineDict->Add(filters);
    filters->Add(s.filter);
    return s;
}

// Gives the groups behind the marker without the marker itself. Later markers stay in the result,
// and a record that lacks the marker gives an empty list.
std::vector<Group> afterMarker(const std::vector<Group> &record, const std::string &marker)
{
    for (size_t i = 0; i < record.size(); ++i)
        if (record[i].code == 100 && record[i].value == marker)
            return std::vector<Group>(record.begin() + i + 1, record.end());
    return {};
}

// Upper case without leading zeros, the way handles stand in the file. Sixteen digits and the
// closing zero fit well within the buffer.
std::string hex(uint64_t h)
{
    char b[24];
    snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
    return b;
}

std::vector<Group> objectRecord(const std::shared_ptr<document::CadDocument> &doc,
                                const std::string &name, const std::string &marker)
{
    // The whole document is written and read back, so the object also has to be found through its
    // dictionaries, not just formatted correctly.
    const auto records = Records(Section(Groups(Write(doc).bytes), "OBJECTS"), name);
    // ASSERT_EQ cannot be used in a function that returns a value, so a wrong count is recorded
    // and the empty case is handled on the next line.
    EXPECT_EQ(records.size(), 1u) << name;
    return records.empty() ? std::vector<Group>{} : afterMarker(records[0], marker);
}

} // namespace

TEST(DxfWriterSideObjects, SortentsTableWritesPairsInDrawingOrder)
{
    auto s = sideDocument(ACadVersion::AC1032);
    const auto body = objectRecord(s.doc, "SORTENTSTABLE", "AcDbSortentsTable");
    const uint64_t top = s.lines.back()->Handle() + 100;
    std::vector<Group> expected{{330, hex(s.doc->ModelSpace()->Handle())}};
    // Counting down matches the drawing order: the third line has the lowest sort handle, top - 2,
    // and comes first. In every pair 331 names the entity and 5 gives its sort handle.
    for (int i = 2; i >= 0; --i) {
        expected.push_back({331, hex(s.lines[i]->Handle())});
        expected.push_back({5, hex(top - i)});
    }
    EXPECT_EQ(body, expected);

    // A table without entries is not dropped; it still names its block.
    s.sortents->Clear();
    EXPECT_EQ(objectRecord(s.doc, "SORTENTSTABLE", "AcDbSortentsTable"),
              (std::vector<Group>{{330, hex(s.doc->ModelSpace()->Handle())}}));
}

TEST(DxfWriterSideObjects, SpatialFilterPlanesAndMatrices)
{
    // The distance groups 40 and 41 follow only when their flag, 72 or 73, is 1. The front
    // distance is set to 3 in every case, so its absence comes from the flag and not from a
    // missing value.
    struct Case {
        bool front, back;
        std::vector<Group> planes;
    } cases[] = {
        {false, true, {{72, "0"}, {73, "1"}, {41, "-2"}}},
        {true, false, {{72, "1"}, {40, "3"}, {73, "0"}}},
        {true, true, {{72, "1"}, {40, "3"}, {73, "1"}, {41, "-2"}}},
        {false, false, {{72, "0"}, {73, "0"}}},
    };
    // A turn with a move and its inverse.
    const math::Matrix4 transform = math::Matrix4::Multiply(
        math::Matrix4::CreateTranslation(7, -3, 2), math::Matrix4::CreateFromAxisAngle({0, 0, 1}, 0.5));
    // The inverse of a product reverses its factors: the transform multiplies the move by the
    // turn, so here the turn back stands before the move back.
    const math::Matrix4 inverse = math::Matrix4::Multiply(
        math::Matrix4::CreateFromAxisAngle({0, 0, 1}, -0.5), math::Matrix4::CreateTranslation(-7, 3, -2));
    for (const auto &c : cases) {
        auto s = sideDocument(ACadVersion::AC1032);
        s.filter->SetClipFrontPlane(c.front);
        s.filter->SetFrontDistance(3);
        s.filter->SetClipBackPlane(c.back);
        s.filter->SetInverseInsertTransform(inverse);
        s.filter->SetInsertTransform(transform);
        const auto body = objectRecord(s.doc, "SPATIAL_FILTER", "AcDbSpatialFilter");
        // Makes sure the iterators below, 7 groups from the front and 24 from the back, stay
        // inside the record.
        ASSERT_GT(body.size(), 24u + c.planes.size());
        // The boundary starts with its number of points and goes on with plain x and y pairs,
        // without any z.
        EXPECT_EQ(std::vector<Group>(body.begin(), body.begin() + 7),
                  (std::vector<Group>{{70, "3"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "0"},
                                      {10, "5"}, {20, "5"}}));
        // Finds the front flag by its code, so the plane groups can be compared wherever they
        // begin.
        size_t at = 0;
        while (body[at].code != 72) ++at;
        EXPECT_EQ(std::vector<Group>(body.begin() + at, body.begin() + at + c.planes.size()), c.planes)
            << c.front << c.back;
        // Twenty-four 40 groups end the record: each matrix read back the way the reader takes
        // twelve values (followed by 0, 0, 0, 1) gives the matrix again but its fourth row.
        const std::vector<Group> tail(body.end() - 24, body.end());
        // The plane groups and the 24 matrix values must fill the rest of the record exactly. A
        // distance written for a plane that does not clip would break this sum.
        ASSERT_EQ(at + c.planes.size() + 24, body.size());
        // The inverse comes first in the record, then the transform itself.
        for (int m = 0; m < 2; ++m) {
            // Places 12 to 15 are preset to 0, 0, 0, 1 because the file holds only twelve values
            // per matrix; the loop fills places 0 to 11.
            double values[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
            for (int k = 0; k < 12; ++k) {
                ASSERT_EQ(tail[m * 12 + k].code, 40);
                values[k] = std::stod(tail[m * 12 + k].value);
            }
            const math::Matrix4 back = math::Matrix4::FromArray(values, 16);
            const math::Matrix4 &original = m == 0 ? inverse : transform;
            // The fourth row is left out since it was not read from the file. The others are
            // compared without a tolerance, so the text of each number must hold enough digits to
            // give back the same double.
            for (int column = 0; column < 4; ++column)
                for (int row = 0; row < 3; ++row)
                    EXPECT_EQ(back(column, row), original(column, row)) << m << " " << column << row;
        }
    }
}

TEST(DxfWriterSideObjects, GeoDataLayoutFollowsTheFileVersion)
{
    // Versions up to AC1021 use the older layout with record version 1, AC1024 has version 2 and
    // AC1032 version 3.
    struct Case {
        ACadVersion version;
        math::XY north;
        const char *recordVersion;
        bool legacy;
        // The angle lies between the y axis and the north direction: (0, 1) gives 0 and (1, 0)
        // gives 90 degrees. The newer layout has no angle groups, hence the null pointers.
        const char *angle; // 52 and 54 of the legacy layout
        const char *radians;
    } cases[] = {
        {ACadVersion::AC1018, {0, 1}, "1", true, "0", "0"},
        {ACadVersion::AC1021, {1, 0}, "1", true, "90", "1.5707963267948966"},
        {ACadVersion::AC1024, {0, 1}, "2", false, nullptr, nullptr},
        {ACadVersion::AC1032, {1, 0}, "3", false, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        auto s = sideDocument(c.version);
        s.geodata->SetNorthDirection(c.north);
        const auto body = objectRecord(s.doc, "GEODATA", "AcDbGeoData");
        ASSERT_GE(body.size(), 3u);
        EXPECT_EQ(body[0], (Group{90, c.recordVersion}));
        EXPECT_EQ(body[1], (Group{330, hex(s.doc->ModelSpace()->Handle())}));
        EXPECT_EQ(body[2], (Group{70, "1"}));
        // Collects the lengths of all texts with one code, which shows how a long text was divided
        // without comparing its content.
        const auto texts = [&](int code) {
            std::vector<size_t> out;
            for (const auto &g : body)
                if (g.code == code) out.push_back(g.value.size());
            return out;
        };
        if (c.legacy) {
            EXPECT_EQ(texts(301), std::vector<size_t>{600});
            EXPECT_EQ(texts(303), std::vector<size_t>{0});
            // Latitude before longitude: y of the reference point goes to 40 and x to 41.
            EXPECT_EQ(body[3], (Group{40, "52.5"}));
            EXPECT_EQ(body[4], (Group{41, "13.4"}));
            // This marker splits the record, and the checks below also test on which side a group
            // stands: 52 and 12 before it, 54 and 140 behind it.
            const auto begin = std::find(body.begin(), body.end(), Group{3, "CIVIL3D_DATA_BEGIN"});
            ASSERT_NE(begin, body.end());
            EXPECT_EQ(body.back(), (Group{4, "CIVIL3D_DATA_END"}));
            // The search stops at the marker, so a failed one returns begin and not body.end();
            // the comparison has to use the same bound.
            EXPECT_NE(std::find(body.begin(), begin, Group{52, c.angle}), begin) << c.angle;
            EXPECT_NE(std::find(begin, body.end(), Group{54, c.angle}), body.end());
            EXPECT_NE(std::find(begin, body.end(), Group{140, c.radians}), body.end());
            EXPECT_NE(std::find(body.begin(), begin, Group{12, "1"}), begin) << "mesh source";
        } else {
            // The 600 characters are cut into 250, 250 and 100. Full pieces go under 303 and the
            // remainder under 301.
            EXPECT_EQ(texts(303), (std::vector<size_t>{250, 250}));
            EXPECT_EQ(texts(301), std::vector<size_t>{100});
            EXPECT_FALSE(HasCode(body, 3));
            EXPECT_FALSE(HasCode(body, 52));
            // The x of the design point follows at once, where the older layout has the latitude.
            EXPECT_EQ(body[3], (Group{10, "10"}));
            EXPECT_NE(std::find(body.begin(), body.end(), Group{13, "1"}), body.end()) << "mesh source";
            // The record ends with the mesh faces: 96 counts one face, then 97, 98 and 99 give its
            // vertices 0, 1 and 2.
            EXPECT_EQ(std::vector<Group>(body.end() - 4, body.end()),
                      (std::vector<Group>{{96, "1"}, {97, "0"}, {98, "1"}, {99, "2"}}));
        }
    }
}

TEST(DxfWriterSideObjects, ObjectsWithoutWriterAreReportedAndLeftOut)
{
    auto s = sideDocument(ACadVersion::AC1032);
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(s.doc->RootDictionary());
    // A proxy has no writer, so both the object and the entry that lists it must be missing from
    // the file.
    root->Add("KV_PROXY", std::make_shared<document::ProxyObject>());
    auto cls = std::make_shared<document::DxfClass>();
    cls->DxfName = "KV_STRANGE";
    cls->CppClassName = "KvStrange";
    root->Add("KV_UNKNOWN", std::make_shared<document::UnknownNonGraphicalObject>(cls));
    // Reached directly through an extension dictionary, not through a dictionary entry.
    auto xdict = std::dynamic_pointer_cast<document::CadDictionary>(s.lines[1]->CreateExtendedDictionary());
    xdict->Add("KV_PROXY2", std::make_shared<document::ProxyObject>());
    root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadVisualStyle)
        ->Add(std::make_shared<document::VisualStyle>("KvShaded"));
    // A dimension's association, kept in the dimension's extension dictionary.
    auto dimension = std::make_shared<entities::DimensionAligned>();
    s.doc->ModelSpace()->Entities().Add(dimension);
    std::dynamic_pointer_cast<document::CadDictionary>(dimension->CreateExtendedDictionary())
        ->Add("ACAD_DIMASSOC", std::make_shared<document::DimensionAssociation>());
    // Registered, but listed by no dictionary.
    auto orphan = std::make_shared<document::DictionaryVariable>();
    // Adding it to the document gives it a place there, but the writer finds objects by following
    // dictionaries and will not come across this one.
    s.doc->AddCadObject(orphan);

    const Written out = Write(s.doc);
    std::vector<std::string> messages;
    for (const auto &n : out.notifications) messages.push_back(n.Message());
    // Counts messages with exactly this text, so any change of wording fails the checks below.
    const auto has = [&](const std::string &m) {
        return std::count(messages.begin(), messages.end(), m);
    };
    // One proxy hangs in the root dictionary and one in the extension dictionary of a line; both
    // ways must lead to a report.
    EXPECT_GE(has("Object not implemented : Ostrel.Objects.ProxyObject"), 2);
    EXPECT_GE(has("Object not implemented : " +
                  std::make_shared<document::UnknownNonGraphicalObject>(cls)->QualifiedName()),
              1);
    EXPECT_GE(has("Object not implemented : Ostrel.Objects.VisualStyle"), 1);
    EXPECT_EQ(has("Object not implemented : Ostrel.Objects.DimensionAssociation"), 1);
    // This kind is not reported as unimplemented: the message gives another reason and names the
    // object by its decimal handle.
    EXPECT_EQ(has("Object not written, nothing lists it : Ostrel.Objects.DictionaryVariable with "
                  "handle " + std::to_string(orphan->Handle())),
              1);
    const auto groups = Groups(out.bytes);
    ASSERT_FALSE(groups.empty());
    // The closing EOF shows that the skipped objects did not cut the file short.
    EXPECT_EQ(groups.back(), (Group{0, "EOF"}));
    const auto objects = Section(groups, "OBJECTS");
    // The entry disappears together with its object, since a name left behind would point to a
    // handle that no record in the file has.
    EXPECT_EQ(std::find(objects.begin(), objects.end(), Group{3, "KV_PROXY"}), objects.end());
    EXPECT_EQ(std::find(objects.begin(), objects.end(), Group{3, "KV_UNKNOWN"}), objects.end());
    EXPECT_TRUE(Records(objects, "ACAD_PROXY_OBJECT").empty());
    EXPECT_TRUE(Records(objects, "VISUALSTYLE").empty());
    EXPECT_TRUE(Records(objects, "DIMASSOC").empty());
    // Leaving out the association must not take the dimension with it.
    EXPECT_EQ(Records(Section(groups, "ENTITIES"), "DIMENSION").size(), 1u);
    EXPECT_EQ(Records(objects, "GEODATA").size(), 1u) << "the rest is still written";
}

// Large enough for the objects to be surveyed beside the ENTITIES section: the object no
// dictionary lists is still named once, and the solid's ACIS data still reaches ACDSDATA.
TEST(DxfWriterSideObjects, LargeDocumentNamesUnlistedObjectsAndKeepsAcisData)
{
    auto s = sideDocument(ACadVersion::AC1032);
    auto model = s.doc->ModelSpace();
    for (int i = 0; i < 20000; ++i) model->Entities().Add(std::make_shared<entities::Line>());
    auto solid = std::make_shared<entities::Solid3D>();
    const std::string sat = "abc def\nEnd-of-ACIS-data\n";
    // The bytes are copied from the text without a closing zero.
    solid->SetAcisData(std::vector<uint8_t>(sat.begin(), sat.end()));
    model->Entities().Add(solid);
    auto orphan = std::make_shared<document::DictionaryVariable>();
    s.doc->AddCadObject(orphan);

    const Written out = Write(s.doc);
    // Each comparison adds 0 or 1, so the total is the number of exact matches, and a second
    // report of the same object would show.
    size_t named = 0;
    for (const auto &n : out.notifications)
        named += n.Message() == "Object not written, nothing lists it : Ostrel.Objects.DictionaryVariable with handle " +
                                    std::to_string(orphan->Handle());
    EXPECT_EQ(named, 1u);
    const auto groups = Groups(out.bytes);
    // The 20000 lines added here and the three from sideDocument.
    EXPECT_EQ(Records(Section(groups, "ENTITIES"), "LINE").size(), 20003u);
    EXPECT_EQ(Records(Section(groups, "ENTITIES"), "3DSOLID").size(), 1u);
    EXPECT_FALSE(Section(groups, "ACDSDATA").empty());
}

TEST(DxfWriterSideObjectsEzdxf, EveryVersionAndFormPassesTheAudit)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_side_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const ACadVersion versions[] = {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021,
                                    ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};
    // Each file gives three fields: the pairs of entity and sort handle, the number of spatial
    // filters, and a summary of the location. The summary holds version, number of source points,
    // length of the definition, and the reference point. A dash stands for a missing object, so
    // its absence shows up as a wrong value and not as a Python error.
    std::string script = EzdxfAuditScript(
        "    so = doc.objects.query('SORTENTSTABLE')\n"
        "    order = ','.join('%s>%s' % (k, v) for k, v in so[0].table.items()) if len(so) else '-'\n"
        "    sf = doc.objects.query('SPATIAL_FILTER')\n"
        "    f = str(len(sf))\n"
        "    gd = doc.objects.query('GEODATA')\n"
        "    g = '-'\n"
        "    if len(gd) and gd[0].dxf.version == 1: g = '1'\n"
        "    elif len(gd):\n"
        "        d = gd[0]\n"
        "        g = '%d:%d:%d:%g,%g' % (d.dxf.version, len(d.source_vertices),\n"
        "            len(d.coordinate_system_definition), d.dxf.reference_point.x, d.dxf.reference_point.y)\n",
        "order, f, g");
    // Keyed by path, because each row of the audit comes back with the path of its file.
    std::map<std::string, std::string> expected;
    for (const ACadVersion version : versions) {
        for (const bool binary : {false, true}) {
            auto s = sideDocument(version);
            // The version and a letter for the form make the name unique; otherwise a later file
            // would replace one that the script has yet to read.
            const auto path = dir / (s.doc->Header()->ToString() + (binary ? "b" : "a") + ".dxf");
            dxf::DxfWriter::Write(path.string(), s.doc, binary);
            std::string order;
            const uint64_t top = s.lines.back()->Handle() + 100;
            // Builds the text that the script prints, such as 2C>90,2B>91,2A>92 for lines with the
            // handles 2A, 2B and 2C.
            for (int i = 2; i >= 0; --i)
                order += (order.empty() ? "" : ",") + hex(s.lines[i]->Handle()) + ">" + hex(top - i);
            // ezdxf reads the values of the newer layout only.
            const std::string geo = version <= ACadVersion::AC1021   ? "1"
                                    : version == ACadVersion::AC1024 ? "2:3:600:13.4,52.5"
                                                                     : "3:3:600:13.4,52.5";
            // The three fields are joined by spaces; the 1 in the middle is the single spatial
            // filter.
            expected[path.string()] = order + " 1 " + geo;
            script += "check('" + path.string() + "')\n";
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    for (const auto &[path, fields] : audit.rows) {
        // Stops the test before the line below could read past the end of a short row.
        ASSERT_EQ(fields.size(), 3u) << path;
        EXPECT_EQ(fields[0] + " " + fields[1] + " " + fields[2], expected[path]) << path;
    }
    // Six versions in two forms make twelve files, and each must have given a row; a file missing
    // from the output would otherwise go unnoticed.
    EXPECT_EQ(audit.rows.size(), expected.size());
    std::filesystem::remove_all(dir);
}

// Files of release 12: 8-bit codes in binary form, no groups of later releases, and what the
// release cannot hold left out with a notification.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "document/block_record.h"
#include "document/layer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf_writer_support.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/face3d.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/modeler_geometry.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/text_entity.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// The drawing pairs a line whose colour, weight and transparency need later groups with a solid
// that release 12 has no entity for. The line also comes back through the reference parameter,
// whatever it pointed to before being replaced.
std::shared_ptr<document::CadDocument> R12Document(std::shared_ptr<entities::Line> &line)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1009);
    line = std::make_shared<entities::Line>();
    line->SetEndPoint({3, 4, 0});
    // An RGB colour rather than an index, so the writer has to choose an index for group 62.
    line->SetColor(document::Color(10, 20, 30));
    line->SetLineWeight(document::LineWeightType::W50);
    line->SetTransparency(document::Transparency(int16_t(50)));
    doc->ModelSpace()->Entities().Add(line);
    doc->ModelSpace()->Entities().Add(std::make_shared<entities::Solid3D>());
    return doc;
}

} // namespace

TEST(DxfWriterR12, NoLaterGroupsAndSolidsAreReported)
{
    std::shared_ptr<entities::Line> line;
    auto doc = R12Document(line);
    const Written out = Write(doc);
    const auto groups = Groups(out.bytes);
    const auto entities = Section(groups, "ENTITIES");
    // at(0) throws when no LINE was written, so the absence checks below cannot pass merely
    // because the record is missing.
    const auto record = Records(entities, "LINE").at(0);
    EXPECT_FALSE(HasCode(record, 370));
    EXPECT_FALSE(HasCode(record, 420));
    EXPECT_FALSE(HasCode(record, 440));
    EXPECT_TRUE(HasCode(record, 62)); // the nearest index stands for the true colour
    EXPECT_TRUE(Records(entities, "3DSOLID").empty());
    // Both words have to stand in the same message; a notification about another kind, or one
    // without the version, does not count.
    bool reported = false;
    for (const auto &n : out.notifications)
        reported |= n.Message().find("3DSOLID") != std::string::npos &&
                    n.Message().find("AC1009") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(DxfWriterR12, BinaryFormUsesOneByteCodes)
{
    std::shared_ptr<entities::Line> line;
    auto doc = R12Document(line);
    const std::string bytes = Write(doc, true).bytes;
    // The length is given because the sentinel ends in a zero byte, at which a plain C string
    // would stop: 18 characters of text plus \r, \n, \x1a and \0 make 22.
    const std::string sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    // Keeps the substr calls below within the data; the last fixed one ends at byte 39.
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 22), sentinel);
    // Code 0 in one byte, then "SECTION" and its zero byte; code 2 in one byte, "HEADER".
    EXPECT_EQ(bytes.substr(22, 9), std::string("\0SECTION\0", 9));
    // Offset 31 is the 22 bytes of the sentinel plus 9 for code 0, seven letters and the zero
    // byte. A two-byte code would shift all of this. The escape \x02 ends before H because H is
    // not a hexadecimal digit.
    EXPECT_EQ(bytes.substr(31, 8), std::string("\x02HEADER\0", 8));
    // Nothing may follow the zero byte that ends the EOF value.
    EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\0EOF\0", 5));
}

namespace {

// A release 12 drawing of the default document (with its paper-space viewport), a layer, a
// block with an insert, and one entity of each kind the release has.
std::shared_ptr<document::CadDocument> R12Sample()
{
    using namespace entities;
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1009);
    auto walls = std::make_shared<document::Layer>("Walls");
    // Index 3 is looked up again after reading, both by our reader and by ezdxf.
    walls->SetColor(document::Color(int16_t(3)));
    doc->Layers()->Add(walls);
    auto model = doc->ModelSpace();
    auto line = std::make_shared<Line>(math::XYZ{0, 0, 0}, math::XYZ{10, 5, 0});
    line->SetLayer(walls);
    model->Entities().Add(line);
    auto circle = std::make_shared<Circle>();
    circle->SetRadius(3);
    model->Entities().Add(circle);
    auto arc = std::make_shared<Arc>();
    arc->SetRadius(2);
    arc->SetEndAngle(M_PI);
    model->Entities().Add(arc);
    model->Entities().Add(std::make_shared<Point>());
    // Release 12 has no LWPOLYLINE, so this one is expected back as a POLYLINE. With the 3D
    // polyline below it makes the count of two.
    auto lw = std::make_shared<LwPolyline>();
    lw->Vertices().emplace_back(math::XY{0, 0});
    lw->Vertices().emplace_back(math::XY{5, 0});
    lw->Vertices().emplace_back(math::XY{5, 5});
    // The bulge bends the segment that starts at this vertex, from (5,0) to (5,5). It is the
    // tangent of a quarter of the arc's angle, so 0.5 gives about 106 degrees.
    lw->Vertices()[1].SetBulge(0.5);
    lw->SetFlags(LwPolylineFlags::Closed);
    model->Entities().Add(lw);
    auto p3 = std::make_shared<Polyline3D>();
    p3->Vertices().Add(std::make_shared<Vertex3D>(math::XYZ{0, 0, 0}));
    p3->Vertices().Add(std::make_shared<Vertex3D>(math::XYZ{1, 1, 1}));
    model->Entities().Add(p3);
    auto text = std::make_shared<TextEntity>();
    text->SetValue("release 12");
    text->SetHeight(2.5);
    model->Entities().Add(text);
    auto face = std::make_shared<Face3D>();
    face->SetSecondCorner({1, 0, 0});
    face->SetThirdCorner({1, 1, 1});
    face->SetFourthCorner({0, 1, 1});
    model->Entities().Add(face);
    // The one kind here that release 12 lacks: it must be missing from the model-space counts and
    // named in a notification.
    auto ellipse = std::make_shared<Ellipse>();
    ellipse->SetMajorAxisEndPoint({4, 0, 0});
    ellipse->SetRadiusRatio(0.5);
    ellipse->SetEndParameter(2 * M_PI);
    model->Entities().Add(ellipse);

    auto block = std::make_shared<document::BlockRecord>("KV_PART");
    doc->BlockRecords()->Add(block);
    // This line belongs to the block, so the model-space count of LINE stays at one.
    block->Entities().Add(std::make_shared<Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 0, 0}));
    auto insert = std::make_shared<Insert>(block);
    insert->SetInsertPoint({20, 20, 0});
    model->Entities().Add(insert);
    doc->PaperSpace()->Entities().Add(std::make_shared<Circle>());
    return doc;
}

} // namespace

TEST(DxfWriterR12, EzdxfReadsAndAuditsBothForms)
{
    // The process id keeps test runs that go on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_r12_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The first text tallies entity kinds per layout, the second lists the five values that come
    // back as the fields of a row. Sorting the tallies makes them comparable with fixed text.
    std::string script = EzdxfAuditScript(
        "    c = Counter(e.dxftype() for e in msp)\n"
        "    p = Counter(e.dxftype() for e in doc.layout('Layout1'))\n",
        "doc.dxfversion, ','.join('%s=%d' % kv for kv in sorted(c.items())),\n"
        "          ','.join('%s=%d' % kv for kv in sorted(p.items())), 'KV_PART' in doc.blocks,\n"
        "          doc.layers.get('Walls').dxf.color");
    std::vector<std::string> notes;
    for (const bool binary : {false, true}) {
        const auto path = dir / (binary ? "r12b.dxf" : "r12a.dxf");
        // Each form gets a newly built sample, so nothing the first write may change in a document
        // reaches the second.
        dxf::DxfWriter::Write(path.string(), R12Sample(), binary, nullptr,
                              [&notes](const void *, const io::NotificationEventArgs &e) {
                                  notes.push_back(e.Message());
                              });
        // The checks are only collected here; Python runs once after the loop, so both files have
        // to stay on disk until then.
        script += "check('" + path.string() + "')\n";

        // Our own reader takes the file back with the same entities.
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto back = dxf::DxfReader::Read(path.string(), &config);
        ASSERT_TRUE(back);
        // Each space keeps its entities: the paper-space circle and viewport come back there.
        auto kindsOf = [](const std::shared_ptr<document::BlockRecord> &space) {
            // A missing space gives an empty map, which fails the comparison instead of
            // dereferencing null.
            std::map<std::string, int> kinds;
            if (space)
                for (const auto &e : space->Entities().Elements()) ++kinds[e->ObjectName()];
            return kinds;
        };
        // Ten entities went into model space; without the ellipse nine remain, two of them
        // polylines.
        EXPECT_EQ(kindsOf(back->ModelSpace()),
                  (std::map<std::string, int>{{"3DFACE", 1}, {"ARC", 1}, {"CIRCLE", 1}, {"INSERT", 1},
                                              {"LINE", 1}, {"POINT", 1}, {"POLYLINE", 2}, {"TEXT", 1}}))
            << path;
        EXPECT_EQ(kindsOf(back->PaperSpace()), (std::map<std::string, int>{{"CIRCLE", 1}, {"VIEWPORT", 1}}))
            << path;
        EXPECT_TRUE(back->BlockRecords()->Contains("KV_PART"));
        const auto walls = (*back->Layers())["Walls"];
        ASSERT_TRUE(walls) << path;
        EXPECT_EQ(walls->GetColor().Index(), 3);
    }
    bool ellipseReported = false;
    for (const auto &n : notes)
        ellipseReported |= n.find("ELLIPSE") != std::string::npos && n.find("AC1009") != std::string::npos;
    EXPECT_TRUE(ellipseReported);

    const EzdxfAudit audit = RunEzdxfAudit(script);
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    for (const auto &[path, fields] : audit.rows)
        EXPECT_EQ(fields, (std::vector<std::string>{
                              "AC1009", "3DFACE=1,ARC=1,CIRCLE=1,INSERT=1,LINE=1,POINT=1,POLYLINE=2,TEXT=1",
                              "CIRCLE=1,VIEWPORT=1", "True", "3"}))
            << path;
    // The loop above would pass with no rows at all, so the count makes sure that both forms were
    // audited.
    EXPECT_EQ(audit.rows.size(), 2u);
    std::filesystem::remove_all(dir);
}

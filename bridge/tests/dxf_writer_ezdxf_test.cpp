// The writer's files checked by python3-ezdxf: it reads them, its audit finds no error, and it
// sees the entities, layers and handles that were written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "document/block_record.h"
#include "document/extended_data.h"
#include "dxf_writer_support.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/face3d.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/ray.h"
#include "entities/solid.h"
#include "entities/xline.h"
#include "ezdxf_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// A drawing with one entity of every kind the writer knows, on its own layer and line type,
// some with extended data, and a block definition that holds a line.
std::shared_ptr<document::CadDocument> SampleDocument(ACadVersion version)
{
    using namespace entities;
    auto doc = std::make_shared<document::CadDocument>(version);
    auto layers = doc->Layers();
    auto walls = std::make_shared<document::Layer>("Walls");
    walls->SetColor(document::Color(int16_t(3)));
    layers->Add(walls);
    auto records = doc->BlockRecords();
    auto model = doc->ModelSpace();
    auto apps = doc->AppIds();
    // Extended data in DXF refers to its application by name through the APPID table, so the name
    // used for the line's data further down is registered here.
    apps->Add(std::make_shared<document::AppId>("KV_APP"));

    std::vector<std::shared_ptr<Entity>> list;
    auto line = std::make_shared<Line>();
    line->SetEndPoint({10, 5, 0});
    line->SetColor(document::Color(255, 128, 0));
    list.push_back(line);
    auto circle = std::make_shared<Circle>();
    circle->SetRadius(3);
    list.push_back(circle);
    auto arc = std::make_shared<Arc>();
    arc->SetRadius(2);
    arc->SetEndAngle(M_PI);
    list.push_back(arc);
    auto ellipse = std::make_shared<Ellipse>();
    ellipse->SetMajorAxisEndPoint({4, 0, 0});
    // The ratio scales the major axis: a half-length of 4 gives a minor half-length of 2.
    ellipse->SetRadiusRatio(0.5);
    ellipse->SetEndParameter(2 * M_PI);
    list.push_back(ellipse);
    list.push_back(std::make_shared<Point>());
    auto lw = std::make_shared<LwPolyline>();
    lw->Vertices().emplace_back(math::XY{0, 0});
    lw->Vertices().emplace_back(math::XY{5, 0});
    lw->Vertices().emplace_back(math::XY{5, 5});
    list.push_back(lw);
    // The 2D and 3D polylines are separate classes here but share the DXF type POLYLINE, which is
    // why the test expects a count of 2 for it.
    auto p2 = std::make_shared<Polyline2D>();
    p2->Vertices().Add(std::make_shared<Vertex2D>(math::XYZ{0, 0, 0}));
    p2->Vertices().Add(std::make_shared<Vertex2D>(math::XYZ{1, 1, 0}));
    list.push_back(p2);
    auto p3 = std::make_shared<Polyline3D>();
    p3->Vertices().Add(std::make_shared<Vertex3D>(math::XYZ{0, 0, 0}));
    p3->Vertices().Add(std::make_shared<Vertex3D>(math::XYZ{1, 1, 1}));
    list.push_back(p3);
    auto solid = std::make_shared<Solid>();
    // A SOLID's outline runs first, second, fourth, third corner, so the third lies at (0,1) and
    // the fourth at (1,1). The 3DFACE below goes round its edge in plain order instead.
    solid->SetSecondCorner({1, 0, 0});
    solid->SetThirdCorner({0, 1, 0});
    solid->SetFourthCorner({1, 1, 0});
    list.push_back(solid);
    auto face = std::make_shared<Face3D>();
    face->SetSecondCorner({1, 0, 0});
    face->SetThirdCorner({1, 1, 1});
    face->SetFourthCorner({0, 1, 1});
    list.push_back(face);
    auto ray = std::make_shared<Ray>();
    ray->SetDirection({1, 0, 0});
    list.push_back(ray);
    auto xline = std::make_shared<XLine>();
    xline->SetDirection({0, 1, 0});
    list.push_back(xline);

    for (size_t i = 0; i < list.size(); ++i) {
        model->Entities().Add(list[i]);
        // Odd positions go to Walls: circle, ellipse, lightweight polyline, 3D polyline, face and
        // xline. The others keep the layer they were created with, so both cases occur in each
        // file.
        if (i % 2) list[i]->SetLayer(walls);
    }
    auto &data = line->ExtendedData().Add("KV_APP");
    data.Records.push_back(std::make_shared<document::ExtendedDataString>("caret ^ and more"));
    data.Records.push_back(std::make_shared<document::ExtendedDataInteger32>(42));

    // The block is defined but never inserted, and its line belongs to the block, not to model
    // space. The model space count therefore stays at LINE=1.
    auto block = std::make_shared<document::BlockRecord>("KV_PART");
    records->Add(block);
    auto inner = std::make_shared<Line>();
    inner->SetEndPoint({1, 0, 0});
    block->Entities().Add(inner);
    return doc;
}

} // namespace

// Writes the sample drawing in six versions, each as ASCII and binary, and gathers one check call
// per file into a single Python script. The script runs once after all twelve files exist, and its
// rows are then compared with what was recorded while writing.
TEST(DxfWriterEzdxf, EveryVersionAndFormPassesTheAudit)
{
    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_ez_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const ACadVersion versions[] = {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021,
                                    ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};
    // The lines are indented because they become part of a Python block that supplies e, msp, doc
    // and Counter. The order of names in the last argument is the order in which the fields are
    // read back below. Everything is sorted so that the strings can be compared directly.
    std::string script = EzdxfAuditScript(
        "    c = Counter(e.dxftype() for e in msp)\n"
        "    kinds = ','.join('%s=%d' % kv for kv in sorted(c.items()))\n"
        "    handles = ','.join(sorted(e.dxf.handle for e in msp))\n"
        "    layers = ','.join(sorted(l.dxf.name for l in doc.layers if l.dxf.name != 'Defpoints'))\n"
        "    blocks = ','.join(sorted(b.name for b in doc.blocks))\n",
        "kinds, handles, layers, blocks");
    std::map<std::string, std::string> expectedHandles;
    std::vector<std::string> paths;
    for (const ACadVersion version : versions) {
        for (const bool binary : {false, true}) {
            auto doc = SampleDocument(version);
            const auto path = dir / (doc->Header()->ToString() + (binary ? "b" : "a") + ".dxf");
            dxf::DxfWriter::Write(path.string(), doc, binary);
            paths.push_back(path.string());
            std::vector<std::string> handles;
            const auto &entities = doc->ModelSpace()->Entities();
            for (size_t i = 0; i < entities.Count(); ++i) {
                char b[20];
                // Upper-case hexadecimal without leading zeros is the form ezdxf reports: 42
                // becomes 2A. A 64-bit value needs at most 16 digits and a terminator, which fits
                // the buffer.
                snprintf(b, sizeof b, "%llX", (unsigned long long)entities[i]->Handle());
                handles.push_back(b);
            }
            // Sorted as text, not as numbers, to match Python's sorted() on strings: 10 comes
            // before 2A, and 2A before 9.
            std::sort(handles.begin(), handles.end());
            std::string joined;
            for (const auto &h : handles) joined += (joined.empty() ? "" : ",") + h;
            expectedHandles[path.string()] = joined;
            script += "check('" + path.string() + "')\n";
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    // A missing ezdxf fails the test instead of skipping it, and FAIL returns at once, so no rows
    // are looked at.
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    for (const auto &[path, fields] : audit.rows) {
        // Fatal, because the next line indexes four fields.
        ASSERT_EQ(fields.size(), 4u) << path;
        const std::string &kinds = fields[0], &handles = fields[1], &layers = fields[2], &blocks = fields[3];
        // Twelve entities give eleven kinds, as the two polylines share one. 3DFACE leads because
        // digits sort before letters.
        EXPECT_EQ(kinds, "3DFACE=1,ARC=1,CIRCLE=1,ELLIPSE=1,LINE=1,LWPOLYLINE=1,POINT=1,"
                         "POLYLINE=2,RAY=1,SOLID=1,XLINE=1") << path;
        EXPECT_EQ(handles, expectedHandles[path]) << path;
        // ezdxf adds the Defpoints layer itself when a file has none.
        EXPECT_EQ(layers, "0,Walls") << path;
        // Searched for, not compared whole, since the list also holds the layout blocks such as
        // that of model space.
        EXPECT_NE(blocks.find("KV_PART"), std::string::npos) << path;
    }
    // The loop sees only files that produced a row; this count catches one that was written but
    // not reported.
    EXPECT_EQ(audit.rows.size(), paths.size());
    std::filesystem::remove_all(dir);
}

// The entity records of the DWG objects section: a drawing holding every kind goes through an
// in-memory section in each version and comes back with the same DXF form, and the record
// fields that other programs rely on are checked bit by bit.
#include <gtest/gtest.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/mline_style.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/seqend.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/stream.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace ostrel;
using namespace ostrel::document;
using namespace ostrel::entities;
using ostrel::dwg::DwgObjectReader;
using ostrel::dwg::DwgObjectWriter;
using math::XY;
using math::XYZ;

const ACadVersion kWritable[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                 ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

template <class T, class... A> std::shared_ptr<T> Add(BlockRecord &block, A &&...args)
{
    auto e = std::make_shared<T>(std::forward<A>(args)...);
    block.Entities().Add(e);
    return e;
}

// A drawing with every entity of the simple, text, insert, polyline, curve and dimension
// records, none at its defaults; the values avoid what a record does not keep.
std::shared_ptr<CadDocument> EveryEntity()
{
    auto doc = std::make_shared<CadDocument>();
    auto layer = std::make_shared<Layer>("Parts");
    layer->SetColor(Color(int16_t(3)));
    doc->Layers()->Add(layer);
    auto style = std::make_shared<TextStyle>("Notes");
    style->SetFilename("romans.shx");
    doc->TextStyles()->Add(style);
    auto dimstyle = std::make_shared<DimensionStyle>("Metric");
    doc->DimensionStyles()->Add(dimstyle);

    auto door = std::make_shared<BlockRecord>("Door");
    doc->BlockRecords()->Add(door);
    Add<Line>(*door, XYZ(0, 0, 0), XYZ(1, 0, 0));
    auto def = Add<AttributeDefinition>(*door);
    def->SetTag("WIDTH");
    def->SetPrompt("Door width?");
    def->SetValue("900");
    def->SetHeight(0.2);
    def->SetInsertPoint({0.1, 0.2, 0});
    def->SetStyle(style);

    BlockRecord &model = *doc->ModelSpace();
    auto line = Add<Line>(model, XYZ(1, 2, 0), XYZ(3, 4, 5));
    line->SetLayer(layer);
    line->SetThickness(0.5);
    Add<Line>(model, XYZ(1, 2, 0), XYZ(3, 4, 0))->SetNormal(XYZ(0, 0, -1));
    auto point = Add<Point>(model, XYZ(5, 6, 7));
    point->SetRotation(0.3);
    point->SetThickness(2);
    Add<Circle>(model, XYZ(1, 1, 0), 2.5)->SetThickness(1);
    Add<Arc>(model, XYZ(2, 2, 1), 1.5, 0.25, 2.5);
    auto ellipse = Add<Ellipse>(model);
    ellipse->SetCenter({1, 2, 3});
    ellipse->SetMajorAxisEndPoint({4, 0, 0});
    ellipse->SetRadiusRatio(0.5);
    ellipse->SetStartParameter(0.5);
    ellipse->SetEndParameter(3);
    auto ray = Add<Ray>(model);
    ray->SetStartPoint({1, 1, 1});
    ray->SetDirection({0, 1, 0});
    auto xline = Add<XLine>(model);
    xline->SetFirstPoint({2, 2, 2});
    xline->SetDirection({1, 0, 0});
    auto solid = Add<Solid>(model, XYZ(0, 0, 2), XYZ(1, 0, 2), XYZ(0, 1, 2), XYZ(1, 1, 2));
    solid->SetThickness(0.25);
    auto face = Add<Face3D>(model);
    face->SetFirstCorner({0, 0, 0});
    face->SetSecondCorner({1, 0, 0});
    face->SetThirdCorner({1, 1, 1});
    face->SetFourthCorner({0, 1, 1});
    face->SetFlags(static_cast<InvisibleEdgeFlags>(5));
    Add<Face3D>(model)->SetThirdCorner({2, 2, 2});
    auto tolerance = Add<Tolerance>(model);
    tolerance->SetInsertionPoint({3, 3, 0});
    tolerance->SetDirection({1, 0, 0});
    tolerance->SetText("{\\Fgdt;j}%%v0.1");
    tolerance->SetStyle(dimstyle);

    auto text = Add<TextEntity>(model, "Plan");
    text->SetInsertPoint({1, 2, 0.5});
    text->SetAlignmentPoint({4, 2, 0.5});
    text->SetHorizontalAlignment(TextHorizontalAlignment::Center);
    text->SetVerticalAlignment(static_cast<TextVerticalAlignmentType>(2));
    text->SetHeight(0.35);
    text->SetRotation(0.1);
    text->SetObliqueAngle(0.2);
    text->SetWidthFactor(0.8);
    text->SetStyle(style);
    Add<TextEntity>(model, "Plain")->SetHeight(1);
    auto mtext = Add<MText>(model, "First\\PSecond");
    mtext->SetInsertPoint({5, 5, 0});
    mtext->SetHeight(0.5);
    mtext->SetRectangleWidth(10);
    mtext->SetAttachmentPoint(AttachmentPointType::MiddleCenter);
    mtext->SetLineSpacing(1.5);
    mtext->SetStyle(style);

    auto insert = Add<Insert>(model, door);
    insert->SetInsertPoint({10, 10, 0});
    insert->SetXScale(2);
    insert->SetYScale(2);
    insert->SetZScale(2);
    insert->SetRotation(0.5);
    auto attribute = std::make_shared<AttributeEntity>(*def);
    attribute->SetValue("1000");
    attribute->SetInsertPoint({10.2, 10.4, 0});
    insert->Attributes().Add(attribute);
    auto plain = Add<Insert>(model, door);
    plain->SetInsertPoint({20, 0, 0});
    plain->SetYScale(3);
    auto array = Add<Insert>(model, door);
    array->SetColumnCount(3);
    array->SetColumnSpacing(2.5);
    array->SetRowSpacing(1);

    auto p2 = Add<Polyline2D>(model);
    p2->SetElevation(1.5);
    p2->SetStartWidth(0.1);
    p2->SetIsClosed(true);
    for (XY at : {XY(0, 0), XY(4, 0), XY(4, 3)}) {
        auto v = std::make_shared<Vertex2D>(at);
        v->SetBulge(at.X == 4 ? 0.5 : 0);
        v->SetStartWidth(at.Y == 3 ? 0.5 : 0.25);
        v->SetEndWidth(0.5);
        p2->Vertices().Add(v);
    }
    auto p3 = Add<Polyline3D>(model);
    p3->SetSmoothSurface(SmoothSurfaceType::Cubic);
    p3->SetFlags(PolylineFlags::SplineFit);
    for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 2, 3), XYZ(3, 2, 1)}) p3->Vertices().Add(std::make_shared<Vertex3D>(at));
    auto pface = Add<PolyfaceMesh>(model);
    for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(1, 1, 0), XYZ(0, 1, 1)})
        pface->Vertices().Add(std::make_shared<VertexFaceMesh>(at));
    for (int16_t k : {1, 2}) {
        auto f = std::make_shared<VertexFaceRecord>();
        f->SetIndex1(k);
        f->SetIndex2(int16_t(k + 1));
        f->SetIndex3(int16_t(-(k + 2)));
        pface->Faces().Add(f);
    }
    auto pmesh = Add<PolygonMesh>(model);
    pmesh->SetMVertexCount(2);
    pmesh->SetNVertexCount(2);
    for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 0, 1), XYZ(0, 1, 1), XYZ(1, 1, 2)})
        pmesh->Vertices().Add(std::make_shared<PolygonMeshVertex>(at));
    auto lw = Add<LwPolyline>(model);
    lw->SetElevation(2);
    lw->SetIsClosed(true);
    for (XY at : {XY(0, 0), XY(2, 0), XY(2, 2), XY(0, 2), XY(1, 3)}) lw->Vertices().emplace_back(at);
    lw->Vertices()[1].SetBulge(-0.4);
    lw->Vertices()[2].SetStartWidth(0.1);
    lw->Vertices()[2].SetEndWidth(0.2);

    auto spline = Add<Spline>(model);
    spline->SetKnotParametrization(KnotParametrization::Custom);
    spline->SetFlags(SplineFlags::Rational);
    spline->ControlPoints() = {XYZ(0, 0, 0), XYZ(1, 2, 0), XYZ(3, 2, 0), XYZ(4, 0, 0)};
    spline->Weights() = {1, 0.5, 0.5, 1};
    spline->Knots() = {0, 0, 0, 0, 1, 1, 1, 1};
    auto fit = Add<Spline>(model);
    fit->SetKnotParametrization(KnotParametrization::Chord);
    fit->SetFlags1(SplineFlags1::MethodFitPoints);
    fit->FitPoints() = {XYZ(0, 0, 0), XYZ(1, 1, 0), XYZ(2, 0, 0), XYZ(3, 1, 0), XYZ(4, 0, 0)};
    fit->SetStartTangent({1, 0, 0});
    fit->SetEndTangent({0, 1, 0});

    auto mesh = Add<Mesh>(model);
    mesh->SetVersion(2);
    mesh->SetSubdivisionLevel(1);
    mesh->Vertices() = {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(1, 1, 0), XYZ(0, 1, 0), XYZ(2, 0, 0)};
    mesh->Faces() = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2, 0}};
    for (auto [start, end, crease] : {std::tuple{0, 1, 0.0}, std::tuple{1, 2, 0.75}, std::tuple{2, 0, 0.0}}) {
        Mesh::Edge edge(start, end);
        edge.Crease = crease;
        mesh->Edges().push_back(edge);
    }

    auto mline = Add<MLine>(model);
    mline->SetScaleFactor(2);
    mline->SetJustification(MLineJustification::Zero);
    mline->SetStartPoint({0, 0, 0});
    mline->SetFlags(MLineFlags::HasVertices);
    for (XYZ at : {XYZ(0, 0, 0), XYZ(5, 0, 0), XYZ(5, 5, 0)}) {
        MLine::Vertex v;
        v.SetPosition(at);
        v.SetDirection({1, 0, 0});
        v.SetMiter({0, 1, 0});
        for (double d : {0.5, -0.5}) {
            MLine::Vertex::Segment s;
            s.Parameters() = {d, 0};
            v.Segments().push_back(s);
        }
        mline->Vertices().push_back(v);
    }

    auto aligned = Add<DimensionAligned>(model);
    aligned->SetFirstPoint({0, 0, 0});
    aligned->SetSecondPoint({4, 0, 0});
    aligned->SetDefinitionPoint({4, 1, 0});
    aligned->SetTextMiddlePoint({2, 1.2, 0});
    aligned->SetStyle(dimstyle);
    auto linear = Add<DimensionLinear>(model);
    linear->SetFirstPoint({0, 0, 0});
    linear->SetSecondPoint({4, 3, 0});
    linear->SetDefinitionPoint({4, 5, 0});
    linear->SetRotation(0.25);
    linear->SetText("<> mm");
    linear->SetIsTextUserDefinedLocation(true);
    auto radius = Add<DimensionRadius>(model);
    radius->SetDefinitionPoint({1, 0, 0});
    radius->SetAngleVertex({3, 0, 0});
    radius->SetLeaderLength(0.5);
    auto diameter = Add<DimensionDiameter>(model);
    diameter->SetDefinitionPoint({-2, 0, 0});
    diameter->SetAngleVertex({2, 0, 0});
    diameter->SetLeaderLength(1);
    auto ang2 = Add<DimensionAngular2Line>(model);
    ang2->SetFirstPoint({0, 0, 0});
    ang2->SetSecondPoint({2, 0, 0});
    ang2->SetAngleVertex({0, 1, 0});
    ang2->SetDefinitionPoint({2, 2, 0});
    ang2->SetDimensionArc({1, 1, 0});
    auto ang3 = Add<DimensionAngular3Pt>(model);
    ang3->SetAngleVertex({0, 0, 0});
    ang3->SetFirstPoint({2, 0, 0});
    ang3->SetSecondPoint({0, 2, 0});
    ang3->SetDefinitionPoint({1.5, 1.5, 0});
    auto ordinate = Add<DimensionOrdinate>(model);
    ordinate->SetFeatureLocation({3, 4, 0});
    ordinate->SetLeaderEndpoint({3, 6, 0});
    ordinate->SetIsOrdinateTypeX(true);
    auto arcdim = Add<DimensionArc>(model);
    arcdim->SetCenter({0, 0, 0});
    arcdim->SetFirstPoint({1, 0, 0});
    arcdim->SetSecondPoint({0, 1, 0});
    arcdim->SetDefinitionPoint({1.2, 1.2, 0});
    arcdim->SetStartAngle(0);
    arcdim->SetEndAngle(1.5);
    arcdim->SetIsPartial(true);
    return doc;
}

// The objects section written in one version and read back as another, into a document with a
// header and the source's classes.
std::shared_ptr<CadDocument> RoundTrip(CadDocument &source, ACadVersion written, ACadVersion read,
                                       std::vector<std::string> *notes = nullptr, bool writeShapes = false)
{
    if (written < ACadVersion::AC1018 && !source.VEntityControl())
        source.SetVEntityControl(ViewportEntityControl::Create(source));
    source.Header()->SetVersion(written);
    source.UpdateDxfClasses(false);
    dwg_test::ObjectsSection section;
    DwgObjectWriter writer(section.Stream, source, io::TextEncoding::Windows1252(), true, true, writeShapes);
    dwg_test::Collect(writer.OnNotification, section.Notes);
    writer.Write();
    section.Map = writer.Map();
    if (notes) *notes = section.Notes;
    auto target = std::make_shared<CadDocument>(false);
    target->SetHeader(std::make_shared<CadHeader>(*target));
    target->Header()->SetVersion(read);
    // As a file's header gives it: objects the build adds get handles none of the file's has.
    target->Header()->SetHandleSeed(source.Header()->HandleSeed());
    for (const auto &c : source.Classes().Items()) {
        auto copy = std::make_shared<DxfClass>(*c);
        target->Classes().Add(copy);
    }
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    dwg::DwgDocumentBuilder builder(read, *target, configuration);
    std::vector<std::string> ignored;
    dwg_test::Collect(builder.OnNotification, notes ? *notes : ignored);
    builder.HeaderHandles->SetHandle("MODEL_SPACE", source.ModelSpace()->Handle());
    builder.HeaderHandles->SetHandle("PAPER_SPACE", source.PaperSpace()->Handle());
    auto reader = dwg::DwgStreamReaderBase::GetStreamHandler(
        read, std::make_shared<io::MemoryStream>(section.Stream->ToArray()), io::TextEncoding::Windows1252());
    DwgObjectReader objects(read, builder, std::move(reader), dwg_test::StartHandles(source), section.Map,
                            target->Classes());
    dwg_test::Collect(objects.OnNotification, notes ? *notes : ignored);
    objects.Read();
    builder.BuildDocument();
    return target;
}

// The BLOCKS and ENTITIES sections of the document's DXF form, one entity (code, value) list
// each, by handle.
std::map<std::string, std::vector<std::pair<int, std::string>>> DxfEntities(std::shared_ptr<CadDocument> doc,
                                                                            ACadVersion version)
{
    doc->Header()->SetVersion(version);
    auto stream = std::make_shared<io::MemoryStream>();
    dxf::DxfWriter::Write(stream, doc, false);
    const std::vector<uint8_t> bytes = stream->ToArray();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::vector<std::pair<int, std::string>>> out;
    std::string code, value, section, type;
    std::vector<std::pair<int, std::string>> *current = nullptr;
    bool named = false;
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const int c = std::stoi(code);
        if (c == 2 && named) {
            section = value;
            named = false;
        }
        if (c == 0) {
            named = value == "SECTION";
            current = nullptr;
            type = value;
            continue;
        }
        if (section != "BLOCKS" && section != "ENTITIES") continue;
        if (c == 5 && !current) {
            current = &out[type + " " + value];
            continue;
        }
        if (current) current->emplace_back(c, value);
    }
    return out;
}

// ---- round trips ----

struct VersionCase {
    ACadVersion written;
    ACadVersion read;
};

class DwgEntityRoundTrip : public ::testing::TestWithParam<VersionCase> {};

TEST_P(DwgEntityRoundTrip, EveryEntityComesBackWithTheSameDxfForm)
{
    const auto [written, read] = GetParam();
    auto source = EveryEntity();
    std::vector<std::string> notes;
    auto back = RoundTrip(*source, written, read, &notes);
    // Every entity is written and read; the paper-space viewport and the dictionaries are not
    // records of these families.
    for (const auto &n : notes) {
        const bool other = n.find("Viewport") != std::string::npos || n.find("Objects.") != std::string::npos;
        EXPECT_TRUE(other || (n.find("not available") == std::string::npos &&
                              n.find("not implemented") == std::string::npos && n.find("Exception") == std::string::npos))
            << n;
    }
    // DXF of the version read for both, so the same fields are compared.
    const ACadVersion dxf = read == ACadVersion::AC1012 ? ACadVersion::AC1014 : read;
    auto a = DxfEntities(source, dxf);
    auto b = DxfEntities(back, dxf);
    EXPECT_GT(a.size(), 40u);
    for (const auto &[key, pairs] : a) {
        SCOPED_TRACE(key);
        if (key.rfind("VIEWPORT ", 0) == 0) continue;
        const auto found = b.find(key);
        if (found == b.end()) {
            ADD_FAILURE() << "missing";
            continue;
        }
        // Left aside: the R13-R14 MTEXT line spacing, which those records do not hold; the
        // multiline style, an object this section does not carry yet, and the
        // paper-space flag, which the DXF writer takes from the layouts.
        auto kept = [&](const std::vector<std::pair<int, std::string>> &list) {
            std::vector<std::pair<int, std::string>> out;
            const bool r14 = read <= ACadVersion::AC1014;
            for (const auto &p : list)
                if (p.first != 67 && !(key.rfind("MLINE ", 0) == 0 && (p.first == 2 || p.first == 340)) &&
                    !(r14 && key.rfind("MTEXT ", 0) == 0 && p.first == 44))
                    out.push_back(p);
            return out;
        };
        const auto want = kept(pairs);
        const auto got = kept(found->second);
        auto text = [](const std::vector<std::pair<int, std::string>> &list) {
            std::string out;
            for (const auto &[c, v] : list) out += std::to_string(c) + "=" + v + " ";
            return out;
        };
        EXPECT_EQ(text(got), text(want));
    }
    for (const auto &[key, pairs] : b)
        EXPECT_TRUE(a.count(key)) << key << " is new";
}

INSTANTIATE_TEST_SUITE_P(Versions, DwgEntityRoundTrip,
                         ::testing::Values(VersionCase{ACadVersion::AC1014, ACadVersion::AC1014},
                                           VersionCase{ACadVersion::AC1014, ACadVersion::AC1012},
                                           VersionCase{ACadVersion::AC1015, ACadVersion::AC1015},
                                           VersionCase{ACadVersion::AC1018, ACadVersion::AC1018},
                                           VersionCase{ACadVersion::AC1021, ACadVersion::AC1021},
                                           VersionCase{ACadVersion::AC1024, ACadVersion::AC1024},
                                           VersionCase{ACadVersion::AC1027, ACadVersion::AC1027},
                                           VersionCase{ACadVersion::AC1032, ACadVersion::AC1032}),
                         [](const auto &info) {
                             return "Written" + dwg::VersionName(info.param.written) + "Read" +
                                    dwg::VersionName(info.param.read);
                         });

} // namespace

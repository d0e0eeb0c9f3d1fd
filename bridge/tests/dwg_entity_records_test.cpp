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
#include "dwg/dwg_reader.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "exports_support.h"
#include "dwg/dwg_writer.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/seqend.h"
#include "entities/table_entity.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "outside_reader_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace {

using namespace ostrel;
using namespace ostrel::document;
using namespace ostrel::entities;
using ostrel::dwg::DwgObjectReader;
using ostrel::dwg::DwgObjectWriter;
using math::XY;
using math::XYZ;

// AC1012 and AC1021 are left out here. The round trips below cover those two through the objects
// section alone, while the loop over this list writes whole files.
const ACadVersion kWritable[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                 ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

// The entity joins the block before the caller sets its fields, and the returned pointer shares
// ownership with the block. Chained setters such as `Add<Circle>(...)->SetThickness(1)` therefore
// change the stored entity, not a copy.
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
    // The layer, text style and dimension style are shared by entities further down. DXF refers to
    // them by name, so a record that loses or mixes up one of these references gives a different
    // name in the comparison instead of passing unnoticed.
    auto doc = std::make_shared<CadDocument>();
    auto layer = std::make_shared<Layer>("Parts");
    layer->SetColor(Color(int16_t(3)));
    doc->Layers()->Add(layer);
    auto style = std::make_shared<TextStyle>("Notes");
    style->SetFilename("romans.shx");
    doc->TextStyles()->Add(style);
    auto dimstyle = std::make_shared<DimensionStyle>("Metric");
    doc->DimensionStyles()->Add(dimstyle);

    // All three inserts below use this block, and its attribute definition is also the source of
    // the attribute placed on the first insert.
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
    // The two lines take the two forms of a line record. This one has z 0 at the start and 5 at
    // the end, so its z values must be stored. The next is flat, which drops them, and has a
    // normal that is not the default. LineZValuesOnlyWhenNotZero reads the same two forms field by
    // field.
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
    // The four corners share z 2 because a solid record keeps one elevation for them. Corners at
    // different heights would come back flattened and make the round trip differ.
    auto solid = Add<Solid>(model, XYZ(0, 0, 2), XYZ(1, 0, 2), XYZ(0, 1, 2), XYZ(1, 1, 2));
    solid->SetThickness(0.25);
    auto face = Add<Face3D>(model);
    face->SetFirstCorner({0, 0, 0});
    face->SetSecondCorner({1, 0, 0});
    face->SetThirdCorner({1, 1, 1});
    face->SetFourthCorner({0, 1, 1});
    // 5 sets the bits 1 and 4 and leaves 2 clear, so a reader that shifts or drops a flag bit
    // gives another value. The second face keeps the default flags and has one corner set.
    face->SetFlags(static_cast<InvisibleEdgeFlags>(5));
    Add<Face3D>(model)->SetThirdCorner({2, 2, 2});
    auto tolerance = Add<Tolerance>(model);
    tolerance->SetInsertionPoint({3, 3, 0});
    tolerance->SetDirection({1, 0, 0});
    tolerance->SetText("{\\Fgdt;j}%%v0.1");
    tolerance->SetStyle(dimstyle);

    auto text = Add<TextEntity>(model, "Plan");
    text->SetInsertPoint({1, 2, 0.5});
    // Insert point and alignment point have the same z, since a text record stores a single
    // elevation for both.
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

    // The three inserts take three of the scale forms checked in InsertScaleFlagsAndArrays: 2, 2,
    // 2 is stored as one value, 1, 3, 1 leaves out X, and the array's 1, 1, 1 stores no scale. The
    // array also becomes a MINSERT, because it has more than one column.
    auto insert = Add<Insert>(model, door);
    insert->SetInsertPoint({10, 10, 0});
    insert->SetXScale(2);
    insert->SetYScale(2);
    insert->SetZScale(2);
    insert->SetRotation(0.5);
    // The attribute starts from the definition and then gets a value and a place of its own, so a
    // reader that took either from the definition would show "900" or the definition's point.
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
    // The vertices mix both width forms. (0, 0) and (4, 0) have widths 0.25 and 0.5, stored as two
    // values; (4, 3) has 0.5 and 0.5, stored as one negated value. The bulge is 0 on the first
    // vertex and 0.5 on the two with X 4.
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
    // The faces are 1, 2, -3 and 2, 3, -4. Indices count from 1 into the four vertices above, and
    // a negative one marks the edge that starts there as invisible, so the sign has to survive the
    // trip. The fourth index is left unset, which makes triangles.
    for (int16_t k : {1, 2}) {
        auto f = std::make_shared<VertexFaceRecord>();
        f->SetIndex1(k);
        f->SetIndex2(int16_t(k + 1));
        f->SetIndex3(int16_t(-(k + 2)));
        pface->Faces().Add(f);
    }
    // The vertex list has to hold M times N points, here 2 times 2, matching the four added below.
    auto pmesh = Add<PolygonMesh>(model);
    pmesh->SetMVertexCount(2);
    pmesh->SetNVertexCount(2);
    for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 0, 1), XYZ(0, 1, 1), XYZ(1, 1, 2)})
        pmesh->Vertices().Add(std::make_shared<PolygonMeshVertex>(at));
    auto lw = Add<LwPolyline>(model);
    lw->SetElevation(2);
    lw->SetIsClosed(true);
    // Five vertices, of which one has a bulge and one has widths. A record that carries bulges
    // holds one for every vertex, so the zeros around these values are stored and read back too.
    for (XY at : {XY(0, 0), XY(2, 0), XY(2, 2), XY(0, 2), XY(1, 3)}) lw->Vertices().emplace_back(at);
    lw->Vertices()[1].SetBulge(-0.4);
    lw->Vertices()[2].SetStartWidth(0.1);
    lw->Vertices()[2].SetEndWidth(0.2);

    // This spline is defined by control points and the next one by fit points. A record keeps one
    // of the two definitions, so neither spline sets both. Four control points of degree 3 need 4
    // + 3 + 1 = 8 knots, and four weights.
    auto spline = Add<Spline>(model);
    spline->SetKnotParametrization(KnotParametrization::Custom);
    spline->SetFlags(SplineFlags::Rational);
    spline->ControlPoints() = {XYZ(0, 0, 0), XYZ(1, 2, 0), XYZ(3, 2, 0), XYZ(4, 0, 0)};
    spline->Weights() = {1, 0.5, 0.5, 1};
    spline->Knots() = {0, 0, 0, 0, 1, 1, 1, 1};
    // Chord parametrization selects the fit point form of the record, as SplineScenarios shows.
    // With Custom parametrization the record would hold control points, of which this spline has
    // none.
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
    // Triangles and a quadrilateral together check that the face list is split by the size stored
    // before each face and not by a fixed step.
    mesh->Faces() = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2, 0}};
    // The creased edge stands between two with crease 0, so values assigned to the wrong edge show
    // up.
    for (auto [start, end, crease] : {std::tuple{0, 1, 0.0}, std::tuple{1, 2, 0.75}, std::tuple{2, 0, 0.0}}) {
        Mesh::Edge edge(start, end);
        edge.Crease = crease;
        mesh->Edges().push_back(edge);
    }

    auto mline = Add<MLine>(model);
    mline->SetScaleFactor(2);
    mline->SetJustification(MLineJustification::Zero);
    mline->SetStartPoint({0, 0, 0});
    // The reader sets this flag on a multiline, as the last check of
    // MultilineVerticesCarryTheFirstVertexSegments shows. Without it here, source and result would
    // differ.
    mline->SetFlags(MLineFlags::HasVertices);
    for (XYZ at : {XYZ(0, 0, 0), XYZ(5, 0, 0), XYZ(5, 5, 0)}) {
        MLine::Vertex v;
        v.SetPosition(at);
        v.SetDirection({1, 0, 0});
        v.SetMiter({0, 1, 0});
        // Two segments on each vertex. The record stores one segment count for the whole
        // multiline, so equal counts come back unchanged.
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
    // Drawings before AC1018 are written with a viewport entity control. It is made here when the
    // document has none, before the writer is built, and an existing one is kept.
    if (written < ACadVersion::AC1018 && !source.VEntityControl())
        source.SetVEntityControl(ViewportEntityControl::Create(source));
    // The version goes into the header first because the writer is given the document and no
    // version of its own.
    source.Header()->SetVersion(written);
    source.UpdateDxfClasses(false);
    dwg_test::ObjectsSection section;
    DwgObjectWriter writer(section.Stream, source, io::TextEncoding::Windows1252(), true, true, writeShapes);
    dwg_test::Collect(writer.OnNotification, section.Notes);
    writer.Write();
    section.Map = writer.Map();
    // The assignment replaces whatever the caller's list held with the writer's notices. The
    // builder and the reader get the same list below, so their notices are collected there as
    // well.
    if (notes) *notes = section.Notes;
    auto target = std::make_shared<CadDocument>(false);
    // A DWG file keeps its header and classes outside the objects section, so nothing in the bytes
    // read below can supply them. The version set here is the one read as. The classes are copied
    // one by one, which leaves each document with class objects of its own.
    target->SetHeader(std::make_shared<CadHeader>(*target));
    target->Header()->SetVersion(read);
    for (const auto &c : source.Classes().Items()) {
        auto copy = std::make_shared<DxfClass>(*c);
        target->Classes().Add(copy);
    }
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    dwg::DwgDocumentBuilder builder(read, *target, configuration);
    std::vector<std::string> ignored;
    dwg_test::Collect(builder.OnNotification, notes ? *notes : ignored);
    // In a whole file the header gives these two handles. They are set by hand before reading so
    // that the builder can tell which block records are model space and paper space.
    builder.HeaderHandles->SetHandle("MODEL_SPACE", source.ModelSpace()->Handle());
    builder.HeaderHandles->SetHandle("PAPER_SPACE", source.PaperSpace()->Handle());
    // The reader gets a new stream over a copy of the written bytes, so it starts at offset 0
    // wherever the writer left its own stream. The offsets in the section's map count from that
    // same start.
    auto reader = dwg::DwgStreamReaderBase::GetStreamHandler(
        read, std::make_shared<io::MemoryStream>(section.Stream->ToArray()), io::TextEncoding::Windows1252());
    // The start handles say where reading begins and the map gives the offset of each handle's
    // record. Both come from the source, since the target has no objects yet.
    DwgObjectReader objects(read, builder, std::move(reader), dwg_test::StartHandles(source), section.Map,
                            target->Classes());
    dwg_test::Collect(objects.OnNotification, notes ? *notes : ignored);
    objects.Read();
    // Reading fills templates in the builder. This step turns them into the target's contents, so
    // it has to follow Read and come before the target is used.
    builder.BuildDocument();
    return target;
}

// The BLOCKS and ENTITIES sections of the document's DXF form, one entity (code, value) list
// each, by handle.
std::map<std::string, std::vector<std::pair<int, std::string>>> DxfEntities(std::shared_ptr<CadDocument> doc,
                                                                            ACadVersion version)
{
    // This changes the header of the document passed in, so a caller that still needs the old
    // version has to set it again. The round trip test calls this after its DWG work is done.
    doc->Header()->SetVersion(version);
    auto stream = std::make_shared<io::MemoryStream>();
    dxf::DxfWriter::Write(stream, doc, false);
    const std::vector<uint8_t> bytes = stream->ToArray();
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::map<std::string, std::vector<std::pair<int, std::string>>> out;
    std::string code, value, section, type;
    std::vector<std::pair<int, std::string>> *current = nullptr;
    bool named = false;
    // DXF text is pairs of lines, a group code and then its value. A carriage return is cut from
    // the value so that it does not end up in keys and comparisons. The code line needs no such
    // cut, since stoi stops at the first character that is not part of the number.
    while (std::getline(in, code) && std::getline(in, value)) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const int c = std::stoi(code);
        // Group 2 names the section only straight after "0 SECTION". Elsewhere the same code has
        // other uses, such as a block name, and `named` keeps those from changing the section.
        if (c == 2 && named) {
            section = value;
            named = false;
        }
        if (c == 0) {
            // Each group 0 starts a new record. Clearing `current` makes the pairs that follow
            // wait until that record's handle is known, so nothing is added to the entity before
            // it.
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
    // The version the section is written in and the version it is read as. They are separate
    // fields, so a case may pair different ones; the cases listed below use the same version for
    // both.
    ACadVersion written;
    ACadVersion read;
};

class DwgEntityRoundTrip : public ::testing::TestWithParam<VersionCase> {};

// Both documents are turned into DXF text and matched by type and handle, then group by group. The
// match runs in both directions: an entity lost on the way is reported as missing, and one that
// the reader made up is reported as new.
TEST_P(DwgEntityRoundTrip, EveryEntityComesBackWithTheSameDxfForm)
{
    const auto [written, read] = GetParam();
    auto source = EveryEntity();
    std::vector<std::string> notes;
    auto back = RoundTrip(*source, written, read, &notes);
    // Every entity is written and read; the paper-space viewport and the dictionaries are not
    // records of these families.
    for (const auto &n : notes) {
        // Notices that mention a viewport or a class under "Objects." are let through. For the
        // rest, the three phrases below mean that a record was skipped or failed, which would
        // otherwise appear only as a missing entity further on.
        const bool other = n.find("Viewport") != std::string::npos || n.find("Objects.") != std::string::npos;
        EXPECT_TRUE(other || (n.find("not available") == std::string::npos &&
                              n.find("not implemented") == std::string::npos && n.find("Exception") == std::string::npos))
            << n;
    }
    // DXF of the version read for both, so the same fields are compared.
    const ACadVersion dxf = read == ACadVersion::AC1012 ? ACadVersion::AC1014 : read;
    // The AC1012 case is compared in the AC1014 form and the others in the version read. Each call
    // also sets its document's header to that version, which does no harm here because the round
    // trip has finished.
    auto a = DxfEntities(source, dxf);
    auto b = DxfEntities(back, dxf);
    // An empty or nearly empty map would let the loop below pass without comparing anything.
    EXPECT_GT(a.size(), 40u);
    for (const auto &[key, pairs] : a) {
        SCOPED_TRACE(key);
        if (key.rfind("VIEWPORT ", 0) == 0) continue;
        const auto found = b.find(key);
        if (found == b.end()) {
            ADD_FAILURE() << "missing";
            continue;
        }
        // Left aside: the R13-R14 MTEXT line spacing, which those records do not hold, and the
        // paper-space flag, which the DXF writer takes from the layouts.
        auto kept = [&](const std::vector<std::pair<int, std::string>> &list) {
            std::vector<std::pair<int, std::string>> out;
            const bool r14 = read <= ACadVersion::AC1014;
            for (const auto &p : list)
                if (p.first != 67 &&
                    !(r14 && key.rfind("MTEXT ", 0) == 0 && p.first == 44))
                    out.push_back(p);
            return out;
        };
        // The same filter runs over both sides, so dropping a group cannot shift one list against
        // the other.
        const auto want = kept(pairs);
        const auto got = kept(found->second);
        // Joining the pairs into one string makes a failure print the whole entity, and it also
        // makes the order of the groups part of the comparison.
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
                                           VersionCase{ACadVersion::AC1012, ACadVersion::AC1012},
                                           VersionCase{ACadVersion::AC1015, ACadVersion::AC1015},
                                           VersionCase{ACadVersion::AC1018, ACadVersion::AC1018},
                                           VersionCase{ACadVersion::AC1021, ACadVersion::AC1021},
                                           VersionCase{ACadVersion::AC1024, ACadVersion::AC1024},
                                           VersionCase{ACadVersion::AC1027, ACadVersion::AC1027},
                                           VersionCase{ACadVersion::AC1032, ACadVersion::AC1032}),
                         [](const auto &info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and requires each to be unique within the suite, so the text from
                             // VersionName has to keep to those characters.
                             return "Written" + dwg::VersionName(info.param.written) + "Read" +
                                    dwg::VersionName(info.param.read);
                         });


// ---- single records ----

// Writes single entity records of a document: the real record, or the common data followed by
// fields of the test's own.
class RecordWriter : public DwgObjectWriter {
public:
    RecordWriter(std::shared_ptr<io::MemoryStream> stream, CadDocument &doc, bool writeShapes = false)
        : DwgObjectWriter(stream, doc, io::TextEncoding::Windows1252(), true, true, writeShapes)
    {
    }
    // This takes the writer's own path for the entity, including the child records it writes along
    // with it, such as attributes, vertices and SEQEND.
    void Entity(entities::Entity &entity) { writeEntity(entity); }
    // The callback writes the body straight into the record, so it can store values that the
    // entity classes refuse. It has to follow the field order of the entity's type, since nothing
    // here checks it. Registering comes last, when the body is complete; after that the record can
    // be found through Map().
    template <class F> void Fields(entities::Entity &entity, F fields)
    {
        writeCommonEntityData(entity);
        fields(*_writer);
        registerObject(entity);
    }
};

// Frames a record of a section and reads its common entity data: the fields follow.
class RecordReader : public DwgObjectReader {
public:
    // The start handles are what Read() works from. A reader made for Open() needs none, because
    // Open() finds its record through the map.
    RecordReader(ACadVersion version, dwg::DwgDocumentBuilder &builder, const std::vector<uint8_t> &bytes,
                 const std::map<uint64_t, int64_t> &map, const DxfClassCollection &classes,
                 std::deque<uint64_t> start = {})
        : DwgObjectReader(version, builder,
                          dwg::DwgStreamReaderBase::GetStreamHandler(version, std::make_shared<io::MemoryStream>(bytes),
                                                                     io::TextEncoding::Windows1252()),
                          std::move(start), map, classes)
    {
    }
    // Reads the type first and the common data second, the order in which the record holds them,
    // and leaves the reader on the first field of the entity's own body. The template wraps a Line
    // whatever the record's type is, as it serves only to take the common data. A handle without a
    // record makes `at` throw.
    dwg::IDwgStreamReader &Open(uint64_t handle)
    {
        type = getEntityType(_map.at(handle));
        tmpl = std::make_shared<io::CadEntityTemplate>(std::make_shared<entities::Line>());
        readCommonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // The main data alone, for the raw doubles.
    dwg::IDwgStreamReader &Main() { return *_objectReader; }
    // Each call takes the next handle of the record, so the calls have to follow the order in
    // which the handles were written. Open() has already used up those of the common data, so the
    // first call gives the first handle of the entity itself.
    uint64_t Handle() { return _handlesReader->HandleReference(0); }
    // Holds the type of the record opened last, and UNLISTED until Open() has run.
    ObjectType type = ObjectType::UNLISTED;
    std::shared_ptr<io::CadEntityTemplate> tmpl;
};

// A document in one version, the records written of its entities, and readers over them.
struct Records {
    // The version has to be in the header before the writer is made, because the writer's
    // constructor receives the document and no version.
    explicit Records(ACadVersion v, bool writeShapes = false) : version(v)
    {
        doc->Header()->SetVersion(v);
        writer = std::make_unique<RecordWriter>(stream, *doc, writeShapes);
    }
    // Entities go into model space before they are written, since the tests look up their records
    // by handle.
    template <class T> std::shared_ptr<T> Model(std::shared_ptr<T> entity)
    {
        doc->ModelSpace()->Entities().Add(entity);
        return entity;
    }
    // Takes the bytes afresh on every call, so a record written after one Open() is there for the
    // next.
    std::vector<uint8_t> Bytes() const { return stream->ToArray(); }
    // Opens the record of the handle after its common data.
    dwg::IDwgStreamReader &Open(uint64_t handle)
    {
        // Each call replaces the reader, and the reference returned belongs to the new one. A
        // reference from an earlier Open() must not be used after the next Open(), Read() or
        // ReadAs(). The tests therefore finish with one record before opening another, and look at
        // `reader->type` right after opening.
        target = std::make_shared<CadDocument>(false);
        builder = std::make_unique<dwg::DwgDocumentBuilder>(version, *target, dwg::DwgReaderConfiguration());
        reader = std::make_unique<RecordReader>(version, *builder, Bytes(), writer->Map(), doc->Classes());
        return reader->Open(handle);
    }
    // Reads the record of the handle through the reader's dispatch; null when it gave none.
    std::shared_ptr<io::ICadObjectTemplate> Read(uint64_t handle, bool failsafe = false,
                                                 std::vector<std::string> *notes = nullptr)
    {
        // In contrast to Open(), this runs the reader's normal path with this handle as its one
        // starting point, so the type in the record decides which template is made. The builder is
        // fresh, and a template found in it comes from this read.
        target = std::make_shared<CadDocument>(false);
        dwg::DwgReaderConfiguration configuration;
        configuration.Failsafe = failsafe;
        builder = std::make_unique<dwg::DwgDocumentBuilder>(version, *target, configuration);
        if (notes) dwg_test::Collect(builder->OnNotification, *notes);
        reader = std::make_unique<RecordReader>(version, *builder, Bytes(), writer->Map(), doc->Classes(),
                                                std::deque<uint64_t>{handle});
        reader->Read();
        std::shared_ptr<io::ICadObjectTemplate> t;
        builder->TryGetObjectTemplate(handle, t);
        return t;
    }
    // Gives null both when no template was made and when the object is of another type.
    // BuildDocument is not run, so the object shows what its record's reader set, before links to
    // other objects are resolved.
    template <class T> std::shared_ptr<T> ReadAs(uint64_t handle)
    {
        auto t = Read(handle);
        return t ? std::dynamic_pointer_cast<T>(t->GetCadObject()) : nullptr;
    }

    // The order of the members matters. The document and the stream are initialised before the
    // constructor body that hands them to the writer. Members are destroyed in reverse, so the
    // reader goes before the builder it refers to, and the builder before its target document.
    ACadVersion version;
    std::shared_ptr<CadDocument> doc = std::make_shared<CadDocument>();
    std::shared_ptr<io::MemoryStream> stream = std::make_shared<io::MemoryStream>();
    std::unique_ptr<RecordWriter> writer;
    std::shared_ptr<CadDocument> target;
    std::unique_ptr<dwg::DwgDocumentBuilder> builder;
    std::unique_ptr<RecordReader> reader;
};

TEST(DwgEntityRecords, LineZValuesOnlyWhenNotZero)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Records r(v);
        auto flat = r.Model(std::make_shared<Line>(XYZ(1, 2, 0), XYZ(3, 4, 0)));
        auto raised = r.Model(std::make_shared<Line>(XYZ(1, 2, 0), XYZ(3, 4, 5)));
        r.writer->Entity(*flat);
        r.writer->Entity(*raised);
        auto &f = r.Open(flat->Handle());
        EXPECT_EQ(r.reader->type, ObjectType::LINE);
        // A set bit says that both z values are 0 and left out. The x and y values then come in
        // pairs: the start as a raw double, and the end as a value with the start as its default.
        // For x this gives 1 raw, then 3 against the default 1.
        EXPECT_TRUE(f.ReadBit());
        EXPECT_EQ(r.reader->Main().ReadDouble(), 1.0);
        EXPECT_EQ(f.ReadBitDoubleWithDefault(1.0), 3.0);
        EXPECT_EQ(r.reader->Main().ReadDouble(), 2.0);
        EXPECT_EQ(f.ReadBitDoubleWithDefault(2.0), 4.0);
        EXPECT_EQ(f.ReadBitThickness(), 0.0) << "no z values before the thickness";
        EXPECT_EQ(f.ReadBitExtrusion(), XYZ::AxisZ);
        auto &g = r.Open(raised->Handle());
        EXPECT_FALSE(g.ReadBit());
        // These x and y pairs were checked on the flat line and are read here to get past them.
        // The defaults have to equal the start values, because an end equal to its default is
        // stored as a short code without the number. The z pair follows, 0 raw and then 5 against
        // the default 0.
        r.reader->Main().ReadDouble();
        g.ReadBitDoubleWithDefault(1.0);
        r.reader->Main().ReadDouble();
        g.ReadBitDoubleWithDefault(2.0);
        EXPECT_EQ(r.reader->Main().ReadDouble(), 0.0);
        EXPECT_EQ(g.ReadBitDoubleWithDefault(0.0), 5.0);
    }
}

// A test entity that a record writes with the type of a trace.
class TraceSolid : public Solid {
public:
    ObjectType GetObjectType() const override { return ObjectType::TRACE; }
};

// The values under test cannot be set on the model's own objects, so Fields() writes them into the
// record by hand. Each entity is first built with valid values, which the record then does not
// contain.
TEST(DwgEntityRecords, RadiiAndRatiosTheModelRefuses)
{
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Records r(v);
        // Radius 0 for a circle and -1 for an arc: both read as the smallest radius.
        auto circle = r.Model(std::make_shared<Circle>(XYZ(1, 1, 0), 2.0));
        auto arc = r.Model(std::make_shared<Arc>(XYZ(1, 1, 0), 2.0, 0, 1));
        for (auto [entity, radius] : {std::pair<Entity *, double>{circle.get(), 0.0}, {arc.get(), -1.0}}) {
            // A lambda cannot capture structured bindings directly in C++17, so `radius` and
            // `entity` are captured through initialisers.
            r.writer->Fields(*entity, [&, radius = radius, entity = entity](dwg::IDwgStreamWriter &w) {
                w.Write3BitDouble({1, 1, 0});
                w.WriteBitDouble(radius);
                w.WriteBitThickness(0);
                w.WriteBitExtrusion(XYZ::AxisZ);
                // An arc record is a circle record followed by the start and end angles, so both
                // entities share the lines above and the arc adds 0.5 and 1.5.
                if (dynamic_cast<Arc *>(entity)) {
                    w.WriteBitDouble(0.5);
                    w.WriteBitDouble(1.5);
                }
            });
        }
        auto ellipse = r.Model(std::make_shared<Ellipse>());
        // In order: center, end of the major axis, normal, ratio, start and end parameter. The
        // ratio of 1.5 is above the largest allowed value of 1.
        r.writer->Fields(*ellipse, [](dwg::IDwgStreamWriter &w) {
            w.Write3BitDouble({0, 0, 0});
            w.Write3BitDouble({2, 0, 0});
            w.Write3BitDouble(XYZ::AxisZ);
            w.WriteBitDouble(1.5);
            w.WriteBitDouble(0);
            w.WriteBitDouble(1);
        });
        auto c = r.ReadAs<Circle>(circle->Handle());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->Radius(), 1e-12);
        auto a = r.ReadAs<Arc>(arc->Handle());
        ASSERT_TRUE(a);
        EXPECT_EQ(a->Radius(), 1e-12);
        // The angle lies behind the replaced radius, so reading 1.5 shows that the change did not
        // disturb the fields after it.
        EXPECT_EQ(a->EndAngle(), 1.5);
        // A ratio outside (0, 1] takes the nearest the model takes, named; the read goes on.
        std::vector<std::string> notes;
        auto t = r.Read(ellipse->Handle(), false, &notes);
        ASSERT_TRUE(t);
        auto e = std::dynamic_pointer_cast<Ellipse>(t->GetCadObject());
        ASSERT_TRUE(e);
        EXPECT_EQ(e->RadiusRatio(), 1.0);
        EXPECT_EQ(e->EndParameter(), 1.0);
        // The notice is matched by its beginning. What follows the bracket is the reason given for
        // the refusal, and the test does not fix that wording.
        const std::string note = "ELLIPSE with handle " + std::to_string(ellipse->Handle()) + ": value 1.5 was refused (";
        EXPECT_NE(std::find_if(notes.begin(), notes.end(), [&](const std::string &n) { return n.rfind(note, 0) == 0; }),
                  notes.end())
            << ::testing::PrintToString(notes);
    }
}

TEST(DwgEntityRecords, TraceIsReadAsSolidAndWrittenAsSolid)
{
    Records r(ACadVersion::AC1018);
    auto trace = r.Model(std::make_shared<TraceSolid>());
    trace->SetFirstCorner({0, 0, 3});
    // Of the corners left at their defaults and the two set here, the first gives the record its
    // elevation of 3, which the third corner has to get back.
    trace->SetThirdCorner({1, 1, 3});
    r.writer->Entity(*trace);
    r.Open(trace->Handle());
    ASSERT_EQ(r.reader->type, ObjectType::TRACE);
    auto solid = r.ReadAs<Solid>(trace->Handle());
    ASSERT_TRUE(solid);
    // The exact type is checked because a class derived from Solid, like TraceSolid, would also
    // pass the cast in ReadAs.
    EXPECT_EQ(typeid(*solid), typeid(Solid));
    EXPECT_EQ(solid->ThirdCorner(), XYZ(1, 1, 3)) << "every corner takes the elevation";

    Records back(ACadVersion::AC1018);
    // The type written comes from the object and not from the record it was read from. The copy is
    // a plain Solid, so it is stored as SOLID, and TRACE is not carried over.
    auto copy = back.Model(std::static_pointer_cast<Solid>(solid->Clone()));
    back.writer->Entity(*copy);
    back.Open(copy->Handle());
    EXPECT_EQ(back.reader->type, ObjectType::SOLID);
}

TEST(DwgEntityRecords, InsertScaleFlagsAndArrays)
{
    // The two-bit flag tells which scale values follow the insert point. 2, 2, 2 needs one number
    // and takes flag 2; 1, 1, 1 needs none and takes 3; 1, 3, 1 leaves out X and takes 1; 2, 3, 4
    // leaves out nothing and takes 0.
    const struct {
        XYZ scale;
        uint8_t flags;
        std::vector<double> values;
    } cases[] = {
        {{2, 2, 2}, 2, {2}},
        {{1, 1, 1}, 3, {}},
        {{1, 3, 1}, 1, {3, 1}},
        {{2, 3, 4}, 0, {2, 3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale.ToString());
        Records r(ACadVersion::AC1015);
        auto block = std::make_shared<BlockRecord>("B");
        // The block goes into the document before the insert refers to it, as the insert's record
        // points to the block by handle.
        r.doc->BlockRecords()->Add(block);
        auto insert = r.Model(std::make_shared<Insert>(block));
        insert->SetXScale(c.scale.X);
        insert->SetYScale(c.scale.Y);
        insert->SetZScale(c.scale.Z);
        r.writer->Entity(*insert);
        auto &f = r.Open(insert->Handle());
        EXPECT_EQ(r.reader->type, ObjectType::INSERT);
        f.Read3BitDouble();
        EXPECT_EQ(f.Read2Bits(), c.flags);
        auto back = r.ReadAs<Insert>(insert->Handle());
        ASSERT_TRUE(back);
        EXPECT_EQ(XYZ(back->XScale(), back->YScale(), back->ZScale()), c.scale);
    }
    // A 3 by 1 array is a MINSERT with its four array fields after the attribute bit.
    Records r(ACadVersion::AC1015);
    auto block = std::make_shared<BlockRecord>("B");
    r.doc->BlockRecords()->Add(block);
    auto array = r.Model(std::make_shared<Insert>(block));
    array->SetColumnCount(3);
    array->SetColumnSpacing(2.5);
    array->SetRowSpacing(4);
    r.writer->Entity(*array);
    auto &f = r.Open(array->Handle());
    EXPECT_EQ(r.reader->type, ObjectType::MINSERT);
    f.Read3BitDouble();
    EXPECT_EQ(f.Read2Bits(), 3);
    // With flag 3 no scale values are stored, so the rotation comes directly after the flag,
    // followed by the normal and the attribute bit. The array fields are then the column count,
    // the row count that was left at 1, the column spacing and the row spacing.
    f.ReadBitDouble();
    f.Read3BitDouble();
    EXPECT_FALSE(f.ReadBit());
    EXPECT_EQ(f.ReadBitShort(), 3);
    EXPECT_EQ(f.ReadBitShort(), 1);
    EXPECT_EQ(f.ReadBitDouble(), 2.5);
    EXPECT_EQ(f.ReadBitDouble(), 4.0);
}

// A table derives from the insert but holds content an insert record cannot carry: it is written
// by its own record from R2010 on, and before that reported and left out, never saved as an INSERT.
TEST(DwgEntityRecords, TableIsNotWrittenAsAPlainInsert)
{
    for (ACadVersion version : {ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(version));
        auto doc = std::make_shared<CadDocument>();
        auto block = std::make_shared<BlockRecord>("*T1");
        doc->BlockRecords()->Add(block);
        auto table = std::make_shared<entities::TableEntity>(block);
        doc->ModelSpace()->Entities().Add(table);
        doc->UpdateDxfClasses(false);
        dwg_test::ObjectsSection section = dwg_test::WriteObjectsSection(*doc, version);
        // For the later version an entry in the map is the check: it exists when a record was
        // written under the table's handle. The fields of that record are not read here.
        if (version >= ACadVersion::AC1024) {
            EXPECT_EQ(section.Map.count(table->Handle()), 1u);
            continue;
        }
        EXPECT_EQ(section.Map.count(table->Handle()), 0u);
        bool told = false;
        // The notice is found by the table's handle, which ties it to this table whatever the rest
        // of its wording is.
        for (const std::string &n : section.Notes)
            told = told || n.find("handle " + std::to_string(table->Handle())) != std::string::npos;
        EXPECT_TRUE(told) << "a table left out is reported";
    }
}

TEST(DwgEntityRecords, InsertAttributesOwnedCountAndSeqend)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Records r(v);
        auto block = std::make_shared<BlockRecord>("B");
        r.doc->BlockRecords()->Add(block);
        auto insert = r.Model(std::make_shared<Insert>(block));
        for (const char *tag : {"A", "B"}) {
            auto a = std::make_shared<AttributeEntity>();
            a->SetTag(tag);
            insert->Attributes().Add(a);
        }
        // An insert without attributes, written next to the other one, shows that the attribute
        // bit stays clear and that no SEQEND is written for it. The count of five records below
        // would otherwise be six.
        auto bare = r.Model(std::make_shared<Insert>(block));
        r.writer->Entity(*insert);
        r.writer->Entity(*bare);
        const auto &attributes = insert->Attributes().Elements();
        const uint64_t seqend = insert->Attributes().Seqend()->Handle();
        EXPECT_TRUE(r.writer->Map().count(seqend));
        EXPECT_TRUE(r.writer->Map().count(attributes[1]->Handle()));
        EXPECT_EQ(r.writer->Map().size(), 5u) << "two inserts, two attributes, one SEQEND";

        auto &f = r.Open(insert->Handle());
        f.Read3BitDouble();
        f.Read2Bits();
        f.ReadBitDouble();
        f.Read3BitDouble();
        EXPECT_TRUE(f.ReadBit());
        // From AC1018 on the record stores how many attributes it owns and then a handle for each.
        // Before that it stores the first and the last handle. With exactly two attributes both
        // forms give the same two handles, so the checks below serve every version.
        if (v >= ACadVersion::AC1018) {
            EXPECT_EQ(f.ReadBitLong(), 2);
        }
        // The handles come in a fixed order: the block, the attributes, the SEQEND.
        EXPECT_EQ(r.reader->Handle(), block->Handle());
        EXPECT_EQ(r.reader->Handle(), attributes[0]->Handle());
        EXPECT_EQ(r.reader->Handle(), attributes[1]->Handle()) << "the last, or the second owned";
        EXPECT_EQ(r.reader->Handle(), seqend);

        auto &g = r.Open(bare->Handle());
        g.Read3BitDouble();
        g.Read2Bits();
        g.ReadBitDouble();
        g.Read3BitDouble();
        EXPECT_FALSE(g.ReadBit());
    }
}


TEST(DwgEntityRecords, PolyfaceOwnsVerticesThenFaces)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1018}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Records r(v);
        auto mesh = r.Model(std::make_shared<PolyfaceMesh>());
        for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(1, 1, 0), XYZ(0, 1, 0)})
            mesh->Vertices().Add(std::make_shared<VertexFaceMesh>(at));
        for (int k = 0; k < 2; ++k) mesh->Faces().Add(std::make_shared<VertexFaceRecord>());
        r.writer->Entity(*mesh);
        auto &f = r.Open(mesh->Handle());
        EXPECT_EQ(r.reader->type, ObjectType::POLYLINE_PFACE);
        // The vertex count comes first and the face count second, although both kinds are stored
        // as child records of the same polyline.
        EXPECT_EQ(f.ReadBitShort(), 4);
        EXPECT_EQ(f.ReadBitShort(), 2);
        const auto &vertices = mesh->Vertices().Elements();
        const auto &faces = mesh->Faces().Elements();
        if (v >= ACadVersion::AC1018) {
            // One count covers both kinds: four vertices and two faces make six owned records,
            // with the vertices listed first.
            EXPECT_EQ(f.ReadBitLong(), 6);
            for (const auto &o : vertices) EXPECT_EQ(r.reader->Handle(), o->Handle());
            for (const auto &o : faces) EXPECT_EQ(r.reader->Handle(), o->Handle());
        } else {
            // The older form holds the first and the last child. Since the faces follow the
            // vertices, the first is a vertex and the last is a face.
            EXPECT_EQ(r.reader->Handle(), vertices.front()->Handle());
            EXPECT_EQ(r.reader->Handle(), faces.back()->Handle());
        }
        EXPECT_EQ(r.reader->Handle(), mesh->Vertices().Seqend()->Handle());
        // The records follow in the order vertices, faces, SEQEND.
        std::vector<int64_t> offsets;
        // Records are appended to the section, so a larger offset means a later record. Rising
        // offsets prove the order of the children, and the last check puts the polyline's own
        // record in front of them.
        for (const auto &o : vertices) offsets.push_back(r.writer->Map().at(o->Handle()));
        for (const auto &o : faces) offsets.push_back(r.writer->Map().at(o->Handle()));
        offsets.push_back(r.writer->Map().at(mesh->Vertices().Seqend()->Handle()));
        EXPECT_TRUE(std::is_sorted(offsets.begin(), offsets.end()));
        EXPECT_LT(r.writer->Map().at(mesh->Handle()), offsets.front());
    }
}

TEST(DwgEntityRecords, Vertex2DWidths)
{
    // Two equal widths are stored as one negated value, so 0.5 and 0.5 become -0.5. Different
    // widths are stored as two values. Zero widths are also stored as two values, because the sign
    // is what marks the short form and a zero cannot carry it.
    const struct {
        double start, end;
        std::vector<double> written;
        double readStart, readEnd;
    } cases[] = {
        {0.5, 0.5, {-0.5}, 0.5, 0.5},
        {0.5, 1.0, {0.5, 1.0}, 0.5, 1.0},
        {0, 0, {0, 0}, 0, 0},
        // A negative start width is written as the width it reads back as.
        {-0.5, 1.0, {0.5, 1.0}, 0.5, 1.0},
        {-0.5, -0.5, {-0.5}, 0.5, 0.5},
    };
    // The two versions lie on either side of the vertex id, which the record holds from AC1024 on.
    for (ACadVersion v : {ACadVersion::AC1021, ACadVersion::AC1024}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(dwg::VersionName(v) + " " + std::to_string(c.start) + "/" + std::to_string(c.end));
            Records r(v);
            auto polyline = r.Model(std::make_shared<Polyline2D>());
            auto vertex = std::make_shared<Vertex2D>(XYZ(1, 2, 3));
            vertex->SetStartWidth(c.start);
            vertex->SetEndWidth(c.end);
            vertex->SetBulge(0.25);
            vertex->SetId(7);
            vertex->SetCurveTangent(0.5);
            polyline->Vertices().Add(vertex);
            r.writer->Entity(*polyline);
            // The vertex has a record of its own, written along with the polyline, and is opened
            // by its own handle. Its fields are a flag byte, the point, one or two widths, the
            // bulge, the id where the version has it, and the tangent.
            auto &f = r.Open(vertex->Handle());
            EXPECT_EQ(r.reader->type, ObjectType::VERTEX_2D);
            f.ReadByte();
            EXPECT_EQ(f.Read3BitDouble(), XYZ(1, 2, 0)) << "the z is not kept";
            // The loop reads exactly as many values as the case lists. If the writer chose the
            // other width form, the bulge read after it would be wrong as well.
            for (double w : c.written) EXPECT_EQ(f.ReadBitDouble(), w);
            EXPECT_EQ(f.ReadBitDouble(), 0.25);
            if (v >= ACadVersion::AC1024) {
                EXPECT_EQ(f.ReadBitLong(), 7);
            }
            EXPECT_EQ(f.ReadBitDouble(), 0.5);
            auto back = r.ReadAs<Vertex2D>(vertex->Handle());
            ASSERT_TRUE(back);
            EXPECT_EQ(back->StartWidth(), c.readStart);
            EXPECT_EQ(back->EndWidth(), c.readEnd);
            EXPECT_EQ(back->CurveTangent(), 0.5);
        }
    }
}

TEST(DwgEntityRecords, LwPolylineFlagWordAndPoints)
{
    for (bool closed : {false, true}) {
        Records r(ACadVersion::AC1015);
        auto lw = r.Model(std::make_shared<LwPolyline>());
        lw->SetIsClosed(closed);
        for (XY at : {XY(1, 2), XY(3, 2), XY(3, 5)}) lw->Vertices().emplace_back(at);
        auto bulged = r.Model(std::make_shared<LwPolyline>());
        // One bulge among five vertices and no closing flag, so that the flag word shows the bulge
        // bit by itself.
        for (int i = 0; i < 5; ++i) bulged->Vertices().emplace_back(XY(i, 0));
        bulged->Vertices()[3].SetBulge(0.5);
        auto empty = r.Model(std::make_shared<LwPolyline>());
        r.writer->Entity(*lw);
        r.writer->Entity(*bulged);
        r.writer->Entity(*empty);
        auto &f = r.Open(lw->Handle());
        // Closing the polyline sets 0x200. With no widths, bulges or elevation no other bit is
        // set, so the open one gives 0.
        EXPECT_EQ(f.ReadBitShort(), closed ? 0x200 : 0);
        EXPECT_EQ(f.ReadBitLong(), 3);
        // The first point is stored raw. Each later one takes the point before it as its default,
        // so the y of (3, 2) equals the default 2 and needs no number. A reader has to pass on the
        // previous point in the same way or it gets wrong coordinates.
        EXPECT_EQ(r.reader->Main().Read2RawDouble(), XY(1, 2));
        EXPECT_EQ(f.Read2BitDoubleWithDefault(XY(1, 2)), XY(3, 2));
        EXPECT_EQ(f.Read2BitDoubleWithDefault(XY(3, 2)), XY(3, 5));
        auto &g = r.Open(bulged->Handle());
        EXPECT_EQ(g.ReadBitShort(), 0x10);
        EXPECT_EQ(g.ReadBitLong(), 5);
        EXPECT_EQ(g.ReadBitLong(), 5) << "a bulge for every vertex";
        // A polyline without vertices still gets a full record, with flag word 0 and a count of 0.
        // No first point follows, so a reader must not expect one.
        auto &h = r.Open(empty->Handle());
        EXPECT_EQ(h.ReadBitShort(), 0);
        EXPECT_EQ(h.ReadBitLong(), 0);
        auto back = r.ReadAs<LwPolyline>(bulged->Handle());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->Vertices().size(), 5u);
        EXPECT_EQ(back->Vertices()[3].Bulge(), 0.5);
        EXPECT_EQ(back->Vertices()[4].Location(), XY(4, 0));
    }
}

TEST(DwgEntityRecords, SplineScenarios)
{
    // The spline has fit points as well as control points and knots. What comes back then shows
    // which of the two definitions the record kept.
    auto fitSpline = [](KnotParametrization parametrization) {
        auto spline = std::make_shared<Spline>();
        spline->SetKnotParametrization(parametrization);
        for (int i = 0; i < 5; ++i) spline->FitPoints().push_back(XYZ(i, i % 2, 0));
        spline->ControlPoints() = {XYZ(0, 0, 0), XYZ(1, 1, 0), XYZ(2, 0, 0), XYZ(3, 1, 0)};
        spline->Knots() = {0, 0, 0, 0, 1, 1, 1, 1};
        return spline;
    };
    const struct {
        ACadVersion version;
        KnotParametrization parametrization;
        int32_t scenario;
    } cases[] = {
        {ACadVersion::AC1015, KnotParametrization::Chord, 2},
        {ACadVersion::AC1015, KnotParametrization::Uniform, 1},
        {ACadVersion::AC1027, KnotParametrization::Chord, 2},
        {ACadVersion::AC1027, KnotParametrization::Custom, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(dwg::VersionName(c.version) + " " + std::to_string(int(c.parametrization)));
        Records r(c.version);
        auto spline = r.Model(fitSpline(c.parametrization));
        r.writer->Entity(*spline);
        auto &f = r.Open(spline->Handle());
        EXPECT_EQ(f.ReadBitLong(), c.scenario);
        // From AC1027 on, the first flags and the parametrization stand between the scenario and
        // the degree. Bit 8 has to follow the scenario, and bit 1 is required for the fit point
        // form. Earlier records go straight from the scenario to the degree, read below as 3.
        if (c.version >= ACadVersion::AC1027) {
            const int32_t flags1 = f.ReadBitLong();
            EXPECT_EQ(flags1 & 8, c.scenario == 2 ? 8 : 0);
            if (c.scenario == 2) {
                EXPECT_EQ(flags1 & 1, 1);
            }
            EXPECT_EQ(f.ReadBitLong(), int32_t(c.parametrization));
        }
        EXPECT_EQ(f.ReadBitLong(), 3);
        auto back = r.ReadAs<Spline>(spline->Handle());
        ASSERT_TRUE(back);
        // The scenario keeps the fit points or the control points and knots, not both.
        EXPECT_EQ(back->FitPoints().size(), c.scenario == 2 ? 5u : 0u);
        EXPECT_EQ(back->ControlPoints().size(), c.scenario == 1 ? 4u : 0u);
        EXPECT_EQ(back->Knots().size(), c.scenario == 1 ? 8u : 0u);
        if (c.version < ACadVersion::AC1027) {
            EXPECT_EQ(back->GetKnotParametrization(),
                      c.scenario == 1 ? KnotParametrization::Custom : KnotParametrization::Chord);
        }
    }
}

TEST(DwgEntityRecords, MeshFaceListAndCreases)
{
    Records r(ACadVersion::AC1032);
    // MESH has no fixed type number in DWG, so its record depends on the document's class list.
    // The writer made by the Records constructor is replaced after the classes have been updated,
    // and no record has been written by then.
    r.doc->UpdateDxfClasses(false);
    r.writer = std::make_unique<RecordWriter>(r.stream, *r.doc);
    auto mesh = r.Model(std::make_shared<Mesh>());
    mesh->Vertices() = {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(1, 1, 0), XYZ(0, 1, 0), XYZ(2, 0, 0)};
    mesh->Faces() = {{0, 1, 2}, {0, 2, 3}, {1, 4, 2, 0}};
    mesh->Edges() = {Mesh::Edge(0, 1), Mesh::Edge(1, 2), Mesh::Edge(2, 0)};
    mesh->Edges()[1].Crease = 0.75;
    // Updated again now that model space holds a mesh, before its record is written and before
    // Open() hands the class list to the reader.
    r.doc->UpdateDxfClasses(false);
    r.writer->Entity(*mesh);
    auto &f = r.Open(mesh->Handle());
    f.ReadBitShort();
    f.ReadBit();
    f.ReadBitLong();
    ASSERT_EQ(f.ReadBitLong(), 5);
    for (int i = 0; i < 5; ++i) f.Read3BitDouble();
    // The count covers the whole flat list and not the number of faces. Each face takes one entry
    // for its size and one for each index: 4 + 4 + 5 = 13.
    EXPECT_EQ(f.ReadBitLong(), 13);
    for (int i = 0; i < 13; ++i) f.ReadBitLong();
    // The count is of edges, and each has two vertex indices, so six values follow.
    EXPECT_EQ(f.ReadBitLong(), 3);
    for (int i = 0; i < 6; ++i) f.ReadBitLong();
    // The creases have a count of their own, one for each edge, and stand in the order of the
    // edges: 0, 0.75, 0.
    EXPECT_EQ(f.ReadBitLong(), 3);
    EXPECT_EQ(f.ReadBitDouble(), 0.0);
    EXPECT_EQ(f.ReadBitDouble(), 0.75);
    EXPECT_EQ(f.ReadBitDouble(), 0.0);
    EXPECT_EQ(f.ReadBitLong(), 0);
}

TEST(DwgEntityRecords, MultilineVerticesCarryTheFirstVertexSegments)
{
    Records r(ACadVersion::AC1018);
    auto mline = r.Model(std::make_shared<MLine>());
    mline->SetFlags(MLineFlags::Closed);
    // The first vertex gets two segments and the second gets one, so the two disagree about the
    // single segment count that the record stores.
    for (size_t segments : {2u, 1u}) {
        MLine::Vertex v;
        for (size_t j = 0; j < segments; ++j) {
            MLine::Vertex::Segment s;
            s.Parameters() = {double(j), 0.5};
            s.AreaFillParameters() = {1};
            v.Segments().push_back(s);
        }
        mline->Vertices().push_back(v);
    }
    auto open = r.Model(std::make_shared<MLine>());
    r.writer->Entity(*mline);
    r.writer->Entity(*open);
    auto &f = r.Open(mline->Handle());
    f.ReadBitDouble();
    f.ReadByte();
    f.Read3BitDouble();
    f.Read3BitDouble();
    // 1 for having vertices and 2 for closed make 3. The open multiline below gives 1.
    EXPECT_EQ(f.ReadBitShort(), 3);
    // This count of two is taken from the first vertex and applies to both. The second vertex has
    // to be filled up with an empty segment so that the number of segments read stays in step.
    EXPECT_EQ(f.ReadByte(), 2);
    EXPECT_EQ(f.ReadBitShort(), 2);
    // The second vertex has one segment of its own and one empty segment.
    auto back = r.ReadAs<MLine>(mline->Handle());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Vertices().size(), 2u);
    ASSERT_EQ(back->Vertices()[1].Segments().size(), 2u);
    EXPECT_EQ(back->Vertices()[1].Segments()[0].Parameters(), (std::vector<double>{0, 0.5}));
    EXPECT_TRUE(back->Vertices()[1].Segments()[1].Parameters().empty());
    EXPECT_TRUE(back->Vertices()[1].Segments()[1].AreaFillParameters().empty());
    auto &g = r.Open(open->Handle());
    g.ReadBitDouble();
    g.ReadByte();
    g.Read3BitDouble();
    g.Read3BitDouble();
    // With no first vertex to take it from, the segment count is 0, and so is the vertex count.
    // The flags still read back as HasVertices.
    EXPECT_EQ(g.ReadBitShort(), 1);
    EXPECT_EQ(g.ReadByte(), 0);
    EXPECT_EQ(g.ReadBitShort(), 0);
    auto none = r.ReadAs<MLine>(open->Handle());
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Flags(), MLineFlags::HasVertices);
}

TEST(DwgEntityRecords, DimensionCommonDataAndPointOrder)
{
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1024}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Records r(v);
        auto radius = r.Model(std::make_shared<DimensionRadius>());
        auto diameter = r.Model(std::make_shared<DimensionDiameter>());
        for (Dimension *d : {static_cast<Dimension *>(radius.get()), static_cast<Dimension *>(diameter.get())}) {
            d->SetDefinitionPoint({1, 2, 0});
            d->SetIsTextUserDefinedLocation(true);
            d->SetVersion(3);
        }
        radius->SetAngleVertex({5, 6, 0});
        diameter->SetAngleVertex({5, 6, 0});
        r.writer->Entity(*radius);
        r.writer->Entity(*diameter);
        // Holds the two points of each dimension in the order in which the record stores them, the
        // radius at index 0 and the diameter at index 1.
        std::vector<XYZ> points[2];
        int i = 0;
        for (auto *d : {static_cast<Dimension *>(radius.get()), static_cast<Dimension *>(diameter.get())}) {
            auto &f = r.Open(d->Handle());
            // The fields before the points differ by version, and the branches here follow that.
            // The values are packed in bits without separators, so a field that is missed or read
            // twice shifts every value after it.
            if (v >= ACadVersion::AC1024) {
                EXPECT_EQ(f.ReadByte(), 3) << "the class version comes first";
            }
            f.Read3BitDouble();
            r.reader->Main().Read2RawDouble();
            f.ReadBitDouble();
            // The location was set by the user and the byte is 0. The bit is thus the reverse of
            // the property: it is set for text that is not placed by the user.
            EXPECT_EQ(f.ReadByte(), 0) << "a user text location";
            f.ReadVariableText();
            f.ReadBitDouble();
            f.ReadBitDouble();
            // Three insert scales of 1 and a rotation of 0, written for every dimension kind.
            EXPECT_EQ(f.ReadBitDouble(), 1.0);
            EXPECT_EQ(f.ReadBitDouble(), 1.0);
            EXPECT_EQ(f.ReadBitDouble(), 1.0);
            EXPECT_EQ(f.ReadBitDouble(), 0.0);
            // From AC1015 on there are two shorts and two doubles for the dimension text, and from
            // AC1021 on three more bits.
            if (v >= ACadVersion::AC1015) {
                f.ReadBitShort();
                f.ReadBitShort();
                f.ReadBitDouble();
                f.ReadBitDouble();
            }
            if (v >= ACadVersion::AC1021) {
                f.ReadBit();
                f.ReadBit();
                f.ReadBit();
            }
            r.reader->Main().Read2RawDouble();
            points[i].push_back(f.Read3BitDouble());
            // The index moves on here, after the second point, so both points of a dimension land
            // in the same list.
            points[i++].push_back(f.Read3BitDouble());
        }
        EXPECT_EQ(points[0], (std::vector<XYZ>{XYZ(1, 2, 0), XYZ(5, 6, 0)}));
        EXPECT_EQ(points[1], (std::vector<XYZ>{XYZ(5, 6, 0), XYZ(1, 2, 0)})) << "the diameter's order is reversed";
        // Reading undoes the reversed order. The definition point is again (1, 2, 0) and the
        // vertex (5, 6, 0), as they were set.
        auto back = r.ReadAs<DimensionDiameter>(diameter->Handle());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->DefinitionPoint(), XYZ(1, 2, 0));
        EXPECT_EQ(back->AngleVertex(), XYZ(5, 6, 0));
        EXPECT_TRUE(back->IsTextUserDefinedLocation());
    }
}

TEST(DwgEntityRecords, ShapeFileHandleIsWrittenNull)
{
    // The second argument turns on the writing of shapes, which the round trips above leave off.
    Records r(ACadVersion::AC1018, true);
    auto style = std::make_shared<TextStyle>("Shapes");
    style->SetFlags(StyleFlags::IsShape);
    r.doc->TextStyles()->Add(style);
    auto shape = r.Model(std::make_shared<Shape>(style));
    shape->SetShapeIndex(12);
    shape->SetSize(2);
    r.writer->Entity(*shape);
    auto back = r.Read(shape->Handle());
    // The template is examined instead of the shape, because the file handle and the index are
    // held there until the document is built.
    auto tmpl = std::dynamic_pointer_cast<io::CadShapeTemplate>(back);
    ASSERT_TRUE(tmpl);
    EXPECT_FALSE(tmpl->ShapeFileHandle);
    EXPECT_EQ(tmpl->ShapeIndex, 12);
    EXPECT_EQ(std::static_pointer_cast<Shape>(tmpl->CadObject)->Size(), 2.0);
}


// ---- outside check ----

std::string RunCommand(const std::string &command)
{
    std::string out;
    // Error output is merged into the result so that a failing tool explains itself in the test
    // message. The exit status is not passed on and a command that cannot start gives an empty
    // string, so callers have to look for a marker in the text, such as "OK " or "COMPARED ".
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Our DXF of the drawing as ezdxf reads it: "TYPE HANDLE LAYER" per model-space entity.
const char *kEzdxfEntities = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == 'POLYLINE' and e.get_mode() == 'AcDbPolygonMesh':
        kind = 'POLYMESH'
    print(kind, e.dxf.handle.upper(), e.dxf.layer)
)PY";

// Prints the model-space entities of our DXF (first file) whose geometry the outside reader's
// DXF export (second file) does not hold, then "COMPARED n". Handles differ between the two, so
// each kind's geometries are compared as sets. Rays, construction lines and 3D faces are not in
// the export, nor fit points or spline weights read from DWG. The outside reader gives
// model-space heavy polylines no vertices, so their vertices are compared in the HEAVY_ blocks.
const char *kEzdxfGeometry = R"PY(
import sys, ezdxf
def r(v):
    return round(float(v), 6) + 0.0
def p(v):
    return tuple(r(c) for c in v)
def key(e):
    t, d = e.dxftype(), e.dxf
    if t == 'LINE': return (p(d.start), p(d.end))
    if t == 'CIRCLE': return (p(d.center), r(d.radius))
    if t == 'ARC': return (p(d.center), r(d.radius), r(d.start_angle), r(d.end_angle))
    if t == 'POINT': return (p(d.location),)
    if t == 'ELLIPSE': return (p(d.center), p(d.major_axis), r(d.ratio))
    if t in ('TEXT', 'MTEXT'): return (p(d.insert), r(d.char_height if t == 'MTEXT' else d.height), e.dxf.text if t == 'TEXT' else e.text)
    if t == 'INSERT': return (d.name, p(d.insert), r(d.xscale), r(d.yscale), r(d.rotation))
    if t == 'LWPOLYLINE': return (tuple(p(v) for v in e.get_points('xyb')), e.closed)
    if t == 'SOLID': return tuple(p(e[i]) for i in range(4))
    if t == 'SPLINE' and len(e.control_points):
        return (tuple(p(c) for c in e.control_points), tuple(r(k) for k in e.knots), d.degree)
    return None
def vertices(e):
    return tuple(p(v.dxf.location) + (r(v.dxf.get('bulge', 0)), r(v.dxf.get('start_width', 0)),
                 r(v.dxf.get('end_width', 0))) for v in e.vertices)
def table(doc):
    out = {}
    for e in doc.modelspace():
        k = key(e)
        if k is not None: out.setdefault(e.dxftype(), []).append(k)
    for b in doc.blocks:
        if b.name.upper().startswith('HEAVY_'):
            for e in b.query('POLYLINE'): out.setdefault(b.name.upper(), []).append(vertices(e))
    return out
ours, outside = (table(ezdxf.readfile(f)) for f in sys.argv[1:3])
count = 0
for t, keys in ours.items():
    for k in keys:
        count += 1
        if k not in outside.get(t, []): print(t, k)
print('COMPARED', count)
)PY";

// The kinds the outside reader does not read from DWG.
const std::set<std::string> kNotReadOutside = {"ARC_DIMENSION", "MESH", "MLINE", "TOLERANCE", "POLYMESH"};

// The outside reader's names of the kinds.
std::string OutsideName(const std::string &ezdxfType)
{
    // Names not in the table are the same on both sides and pass through unchanged.
    static const std::map<std::string, std::string> names = {{"3DFACE", "E3DFACE"}};
    const auto found = names.find(ezdxfType);
    return found == names.end() ? ezdxfType : found->second;
}

// Blocks holding one heavy polyline each, inserted in model space. In a block the outside
// reader follows the vertex chain; it ends the block's entity chain after the vertices, so each
// polyline is its block's only entity.
void AddHeavyPolylineBlocks(CadDocument &doc)
{
    // Returning a reference is sound because the document's table keeps the record alive after the
    // local pointer is gone. The name has to start with HEAVY_, as the geometry script picks the
    // blocks to compare by that prefix.
    auto block = [&](const std::string &name) -> BlockRecord & {
        auto record = std::make_shared<BlockRecord>(name);
        doc.BlockRecords()->Add(record);
        Add<Insert>(*doc.ModelSpace(), record)->SetInsertPoint({10, 20, 0});
        return *record;
    };
    auto p2 = Add<Polyline2D>(block("HEAVY_2D"));
    p2->SetIsClosed(true);
    // These are the same points, bulges and widths as in the model-space polyline, so both width
    // forms are compared with the outside reader too.
    for (XY at : {XY(0, 0), XY(4, 0), XY(4, 3)}) {
        auto v = std::make_shared<Vertex2D>(at);
        v->SetBulge(at.X == 4 ? 0.5 : 0);
        v->SetStartWidth(at.Y == 3 ? 0.5 : 0.25);
        v->SetEndWidth(0.5);
        p2->Vertices().Add(v);
    }
    auto p3 = Add<Polyline3D>(block("HEAVY_3D"));
    for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 2, 3), XYZ(3, 2, 1), XYZ(-1, 0, 2)})
        p3->Vertices().Add(std::make_shared<Vertex3D>(at));
    auto pface = Add<PolyfaceMesh>(block("HEAVY_PFACE"));
    for (XYZ at : {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(1, 1, 0), XYZ(0, 1, 1)})
        pface->Vertices().Add(std::make_shared<VertexFaceMesh>(at));
    for (int16_t k : {1, 2}) {
        auto f = std::make_shared<VertexFaceRecord>();
        f->SetIndex1(k);
        f->SetIndex2(int16_t(k + 1));
        f->SetIndex3(int16_t(k + 2));
        pface->Faces().Add(f);
    }
}

// For each version the same document is written as DWG and as DXF. The entity lists of the two
// files are compared first, by type, handle and layer. Then the DXF that the outside reader makes
// from the DWG is compared with ours by geometry.
TEST(DwgEntityRecordsOutside, OutsideReaderListsTheEntitiesOfOurDxf)
{
    const std::string package = outside_test::OutsideReaderPackage();
    // The process id keeps test processes that run side by side out of each other's files. The
    // directory is cleared first, since a test stopped by an ASSERT returns before the removal at
    // its end.
    const std::string dir = testing::TempDir() + "dwg_entity_outside_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string py = dir + "/entities.py";
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before Python runs it.
    std::ofstream(py) << kEzdxfEntities;
    const std::string geometry = dir + "/geometry.py";
    std::ofstream(geometry) << kEzdxfGeometry;
    // Every writable version.
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024,
                          ACadVersion::AC1027, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        auto doc = EveryEntity();
        AddHeavyPolylineBlocks(*doc);
        // From R2007 on the outside reader reads a text style with the older table-entry bits, so
        // its fields run past an empty style's record: the styles get a font and a last height,
        // as other programs write them.
        for (const auto &style : doc->TextStyles()->Entries()) {
            if (style->Filename().empty()) style->SetFilename("txt");
            style->SetLastHeight(2.5);
        }
        doc->Header()->SetVersion(v);
        const std::string dwgPath = dir + "/every_" + dwg::VersionName(v) + ".dwg";
        const std::string dxfPath = dir + "/every_" + dwg::VersionName(v) + ".dxf";
        dwg::DwgWriter::Write(dwgPath, doc);
        dxf::DxfWriter::Write(dxfPath, doc, false);
        const std::string exported = dir + "/outside_" + dwg::VersionName(v) + ".dxf";
        const std::string outside = RunCommand("LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                               "/bridge/tests/tools/dwg_outside_entities.mjs' '" + dwgPath + "' '" +
                                               exported + "'");
        // The tool has to report success on its first line. The entity list starts after that
        // line, which is why the text is cut at the first newline below.
        ASSERT_EQ(outside.rfind("OK ", 0), 0u) << "@mlightcad/libdxfrw-web (node): " << outside;
        const std::string ours = RunCommand("/usr/bin/python3 '" + py + "' '" + dxfPath + "'");
        // Multisets ignore the order in which the two sides list their entities but still count
        // repeats. The handles can be compared directly, because both files come from the same
        // document.
        std::multiset<std::string> a, b;
        std::istringstream outsideLines(outside.substr(outside.find('\n') + 1));
        // The outside reader lists the paper-space viewport with the model space.
        for (std::string line; std::getline(outsideLines, line);)
            if (!line.empty() && line.rfind("VIEWPORT ", 0) != 0) b.insert(line);
        std::istringstream ourLines(ours);
        for (std::string line; std::getline(ourLines, line);) {
            std::istringstream words(line);
            std::string type, handle, layer;
            // If Python or the script fails, its message does not split into the expected words or
            // shows up as a difference, and the output is printed with the failure.
            ASSERT_TRUE(words >> type >> handle >> layer) << "python3-ezdxf: " << ours;
            if (kNotReadOutside.count(type)) continue;
            a.insert(OutsideName(type) + " " + handle + " " + layer);
        }
        EXPECT_GT(a.size(), 25u);
        EXPECT_EQ(a, b);
        // The outside reader's DXF of our DWG holds the same geometry.
        const std::string differences = RunCommand("/usr/bin/python3 '" + geometry + "' '" + dxfPath + "' '" + exported + "'");
        // The script prints this marker after the differences, so anything in front of it is a
        // geometry that the other file lacks. The count starts nine characters further on, behind
        // "COMPARED " with its space. Requiring at least 21 comparisons keeps an empty list from
        // passing as a match.
        const size_t last = differences.rfind("COMPARED ");
        ASSERT_NE(last, std::string::npos) << "python3-ezdxf: " << differences;
        EXPECT_GE(std::stoi(differences.substr(last + 9)), 21) << differences;
        EXPECT_EQ(differences.substr(0, last), "");
    }
    std::filesystem::remove_all(dir);
}

// The library's inspection report gives a DXF holding every entity kind and its R2000 and
// R2018 DWG the same counts.
TEST(DwgEntityRecordsOutside, InspectionReportsOfTheDwgEqualTheDxfSource)
{
    // The functions are looked up by name in the library, so this test goes through its exported
    // interface and not through the classes used above.
    exports_test::Library lib;
    auto convert = lib.Get<exports_test::ConvertOptionsFn>("kv_ostrel_convert_options");
    auto inspect = lib.Get<exports_test::InspectFn>("kv_ostrel_inspect");
    ASSERT_TRUE(convert && inspect) << dlerror();
    const std::string dir = testing::TempDir() + "dwg_entity_inspect_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string source = dir + "/every.dxf";
    auto doc = EveryEntity();
    doc->Header()->SetVersion(ACadVersion::AC1032);
    dxf::DxfWriter::Write(source, doc, false);
    auto counts = [&](const std::string &path) {
        char reply[1024] = "";
        EXPECT_EQ(inspect(path.c_str(), reply, sizeof reply), 0) << path << ": " << reply;
        const std::string report = reply;
        // The comparison starts at the first ';' of the report, so whatever stands before it may
        // differ between a DXF and a DWG. A report without a ';' makes substr throw, which fails
        // the test.
        return report.substr(report.find(';'));
    };
    const std::string expected = counts(source);
    // The four are the 2D and 3D polylines, the polyface mesh and the polygon mesh; the
    // lightweight polyline is not among them. The seven dimensions are the aligned, linear,
    // radius, diameter, two angular and ordinate ones, without the arc dimension.
    EXPECT_NE(expected.find("POLYLINE=4"), std::string::npos) << expected;
    EXPECT_NE(expected.find("DIMENSION=7"), std::string::npos) << expected;
    for (int version : {1015, 1032}) {
        SCOPED_TRACE(version);
        const std::string dwg = dir + "/every_" + std::to_string(version) + ".dwg";
        char reply[2048] = "";
        // The DWG is made from the DXF file and not from the document in memory, so the counts
        // also cover reading that DXF.
        ASSERT_EQ(convert(source.c_str(), dwg.c_str(), version, 0, 0, reply, sizeof reply), 0) << reply;
        EXPECT_EQ(counts(dwg), expected);
    }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// The outcome of one write. When the write is refused, `error` holds the message and `bytes` stays
// empty, while `notes` keeps the notices given up to that point.
struct WrittenFile {
    std::vector<uint8_t> bytes;
    std::vector<std::string> notes;
    std::string error;
};

// The whole file of the document in the version, with the writer's parts on so many threads.
WrittenFile WriteOnThreads(const std::shared_ptr<CadDocument> &doc, ACadVersion version, unsigned threads)
{
    WrittenFile out;
    // The thread count is static and so applies to every writer in the process. It is set just for
    // this write and goes back to 0 below, after a success as well as after a CadException.
    DwgObjectWriter::PartThreads = threads;
    doc->Header()->SetVersion(version);
    auto stream = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(stream, doc);
    // The stream has to stay open, because the bytes are taken from it after the write.
    writer.Configuration().CloseStream = false;
    writer.OnNotification.Add(
        [&out](const void *, const io::NotificationEventArgs &n) { out.notes.push_back(n.Message()); });
    // A CadException is an expected outcome that the tests compare. Other exceptions are not
    // caught here and fail the test.
    try {
        writer.Write();
        out.bytes = stream->ToArray();
    } catch (const CadException &e) {
        out.error = e.Message();
    }
    DwgObjectWriter::PartThreads = 0;
    return out;
}

} // namespace

// A long entity list is written in parts on several threads: the file, its notices and its
// refusals are those of one thread, in every version.
TEST(DwgEntityRecords, LongListsWrittenInPartsGiveTheOneThreadFile)
{
    auto doc = EveryEntity();
    auto app = std::make_shared<AppId>("KV_PARTS");
    doc->AppIds()->Add(app);
    BlockRecord &model = *doc->ModelSpace();
    // This is a copy of the list. The loop below adds to the same collection, so walking the
    // collection itself would visit the clones as well.
    const std::vector<std::shared_ptr<Entity>> originals = model.Entities().Elements();
    // The drawing has 35 model-space entities, so 240 further copies of each make 241 times 35 =
    // 8435, which is just above the 8192 required below.
    for (int copy = 0; copy < 240; ++copy)
        for (size_t i = 0; i < originals.size(); ++i) {
            auto e = std::static_pointer_cast<Entity>(originals[i]->Clone());
            model.Entities().Add(e);
            // Extended data, and extension dictionaries the parts queue for the objects.
            if (i == 0)
                e->ExtendedData().Add(app, ExtendedData({std::make_shared<ExtendedDataString>(
                                               "copy " + std::to_string(copy))}));
            // Copies 0, 7, 14 and so on up to 238 get a dictionary, 35 in all. They are spread
            // over the list, so more than one part has objects to queue.
            if (i == 1 && copy % 7 == 0)
                e->CreateExtendedDictionary();
        }
    ASSERT_GT(model.Entities().Count(), 2 * 4096u);

    for (ACadVersion v : kWritable) {
        SCOPED_TRACE(dwg::VersionName(v));
        WriteOnThreads(doc, v, 1); // whatever a first write settles in the document
        const WrittenFile one = WriteOnThreads(doc, v, 1);
        const WrittenFile parts = WriteOnThreads(doc, v, 4);
        // This has to hold before the comparisons mean anything. If both writes failed alike, two
        // empty files would count as equal.
        ASSERT_EQ(one.error, "");
        EXPECT_EQ(parts.error, "");
        EXPECT_EQ(parts.notes, one.notes);
        // Comparing inside EXPECT_TRUE prints the two sizes on a failure, where EXPECT_EQ would
        // print the contents of both files.
        EXPECT_TRUE(parts.bytes == one.bytes) << parts.bytes.size() << " bytes, one thread " << one.bytes.size();
    }

    // Reading the file back gives every copy.
    const WrittenFile parts = WriteOnThreads(doc, ACadVersion::AC1032, 4);
    dwg::DwgReader reader(std::make_shared<io::MemoryStream>(parts.bytes));
    reader.Configuration().Failsafe = false;
    auto back = reader.Read();
    EXPECT_EQ(back->ModelSpace()->Entities().Count(), model.Entities().Count());

    // A record refused in a later part fails the write as it does on one thread, after the same
    // notices.
    auto tooLong = std::make_shared<TextEntity>(std::string(70000, 'x'));
    model.Entities().Add(tooLong);
    // The lines put plenty of records behind the refused text. With several threads, later parts
    // may be under way when the refusal occurs, and their notices must not appear in the result.
    for (int i = 0; i < 5000; ++i)
        model.Entities().Add(std::make_shared<Line>(XYZ(i, 0, 0), XYZ(i, 1, 0)));
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        const WrittenFile one = WriteOnThreads(doc, v, 1);
        const WrittenFile inParts = WriteOnThreads(doc, v, 4);
        // The one-thread write sets the standard and has to name the refused entity by its handle.
        // The threaded write must then give the same message and the same notices in the same
        // order.
        EXPECT_NE(one.error.find("with handle " + std::to_string(tooLong->Handle())), std::string::npos) << one.error;
        EXPECT_EQ(inParts.error, one.error);
        EXPECT_EQ(inParts.notes, one.notes);
    }
}

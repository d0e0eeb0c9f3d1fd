// The viewport, OLE frame, leader, image, wipeout, underlay and hatch records of the DWG
// objects section: a drawing holding each of them round-trips through an in-memory section in
// every version, and the fields other programs rely on are checked bit by bit.
#include <gtest/gtest.h>

#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/raster_objects.h"
#include "document/table_style.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/templates/cad_table_templates.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_older_file_writers.h"
#include "dwg_object_support.h"
#include "dwg_record_sections.h"
#include "entities/block.h"
#include "entities/circle.h"
#include "entities/hatch.h"
#include "entities/hatch_pattern.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/ole2_frame.h"
#include "entities/raster_image.h"
#include "entities/table_entity.h"
#include "document/block_record.h"
#include "document/table_content.h"
#include "entities/underlay.h"
#include "entities/viewport.h"
#include "entities/wipeout.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "outside_reader_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <regex>
#include <set>
#include <sstream>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace ostrel;
using namespace ostrel::document;
using ostrel::dwg::DwgObjectReader;
using ostrel::dwg::DwgObjectWriter;
using ostrel::dwg::VersionName;
using Path = entities::HatchBoundaryPath;

using ostrel::dwg_test::ReadSection;
using ostrel::dwg_test::Section;
using ostrel::dwg_test::WriteSection;

// Frames single records of a section and reads their fields one by one.
class RecordProbe : public ostrel::dwg_test::SectionProbe {
public:
    using SectionProbe::SectionProbe;

    // The fields of the entity's record after its common data.
    dwg::IDwgStreamReader &Open(const CadObject &object)
    {
        // Seeks to the record through the handle map and takes its type, which has to happen
        // before the common data can be read. A handle without a record makes at() throw. After
        // the common data the merged reader stands on the entity's first own field and the handle
        // reader on its first own reference.
        getEntityType(_map.at(object.Handle()));
        // A Block serves here only to hold the common fields; the record itself may be of another
        // kind.
        entity = std::make_shared<io::CadEntityTemplate>(std::make_shared<entities::Block>());
        readCommonEntityData(*entity);
        return *_mergedReaders;
    }
    // The next handle reference: its type code and handle.
    std::pair<int, uint64_t> Ref()
    {
        // The first byte packs the type code into its high half and the number of handle bytes
        // into its low half; the bytes follow with the highest first. For example 52 01 2A in hex
        // gives code 5 and handle 0x12A, while 50 alone gives code 5 and the null handle.
        const uint8_t form = _handlesReader->ReadByte();
        uint64_t h = 0;
        for (int i = 0; i < (form & 0x0F); ++i)
            h = (h << 8) | _handlesReader->ReadByte();
        return {form >> 4, h};
    }
    // Bits between the handle reader and the end of the record. A reference takes at least 8 bits,
    // so a result below 8 after the last expected one shows that only padding is left and no extra
    // reference was written.
    int64_t HandleBitsLeft() const { return _recordEndBits - _handlesReader->PositionInBits(); }

    std::shared_ptr<io::CadEntityTemplate> entity;
};

// Writes the document as a section and opens a reader on it. The member order matters: members are
// built in the order they are declared, so the section must exist before the reader takes it, and
// the builder needs the target. Change the document before making a Probe; later changes don't
// reach the bytes already written.
struct Probe {
    Probe(CadDocument &doc, ACadVersion version)
        : section(WriteSection(doc, version)), target(false), builder(version, target, {}),
          reader(version, builder, section, doc.Classes())
    {
        // The target starts without its usual contents, so it is given a header here, which in
        // turn needs the finished target.
        target.SetHeader(std::make_shared<CadHeader>(target));
    }
    Section section;
    CadDocument target;
    dwg::DwgDocumentBuilder builder;
    RecordProbe reader;
};

// The object's handle when the section holds its record, else 0 (kinds without a writer yet).
uint64_t Written(const Section &section, const CadObject &object)
{
    return section.map.count(object.Handle()) ? object.Handle() : 0;
}

// ---- the drawing ----------------------------------------------------------------------------

std::shared_ptr<Path> LinePath()
{
    // Makes one path with each of the four edge kinds, joined end to end into a closed loop: the
    // line runs from (0,0) to (10,0), the arc up to (10,10), the half ellipse over to (0,10) and
    // the spline back down to (0,0). The tests find the edges by this order, so a new one belongs
    // at the end.
    auto path = std::make_shared<Path>();
    path->AddEdge(std::make_shared<Path::Line>(math::XY{0, 0}, math::XY{10, 0}));
    auto arc = std::make_shared<Path::Arc>();
    arc->Center = {10, 5};
    arc->Radius = 5;
    // From -90 to 90 degrees around (10,5) with radius 5, counterclockwise, the arc starts at
    // (10,0) and ends at (10,10).
    arc->StartAngle = -std::numbers::pi / 2;
    arc->EndAngle = std::numbers::pi / 2;
    arc->CounterClockWise = true;
    path->AddEdge(arc);
    auto ellipse = std::make_shared<Path::Ellipse>();
    ellipse->Center = {5, 10};
    // The end point of the major axis is relative to the centre: (5,10) plus (5,0) gives the start
    // (10,10), and half a turn leads to (0,10). The ratio 0.4 makes the minor half axis 2.
    ellipse->MajorAxisEndPoint = {5, 0};
    ellipse->RadiusRatio = 0.4;
    ellipse->StartAngle = 0;
    ellipse->EndAngle = std::numbers::pi;
    path->AddEdge(ellipse);
    auto spline = std::make_shared<Path::Spline>();
    spline->Degree = 3;
    spline->IsRational = true;
    // A spline needs as many knots as control points plus degree plus one: 4 + 3 + 1 = 8.
    // Repeating the first and last knot four times makes the curve start and end on its outer
    // control points.
    spline->Knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // The third component is the weight, not a height. It counts only because the spline is marked
    // rational; a spline that isn't is written without weights.
    spline->ControlPoints = {{0, 10, 1}, {-2, 7, 0.5}, {-2, 3, 0.5}, {0, 0, 1}};
    spline->FitPoints = {{0, 10}, {-1.5, 5}, {0, 0}};
    spline->StartTangent = {-1, 0};
    spline->EndTangent = {1, 0};
    path->AddEdge(spline);
    path->SetFlags(static_cast<entities::BoundaryPathFlags>(1 | 16));
    return path;
}

// Makes a hatch with pattern lines and two paths, one of edges and one a bulged polyline tied to
// the given boundary entity. That entity has to be in the document that is written, or the
// reference to it can't come back.
std::shared_ptr<entities::Hatch> PatternHatch(const std::shared_ptr<entities::Entity> &boundary)
{
    auto hatch = std::make_shared<entities::Hatch>();
    auto pattern = std::make_shared<entities::HatchPattern>("ANSI31");
    entities::HatchPattern::Line line;
    line.SetAngle(std::numbers::pi / 4);
    line.SetBasePoint({0.5, 0.25});
    line.SetOffset({-0.1, 0.1});
    // A positive length is a drawn dash and a negative one a gap.
    line.DashLengths() = {0.5, -0.25};
    pattern->Lines().push_back(line);
    hatch->SetPattern(pattern);
    // Pattern angle, scale, double mark and lines are written only for a hatch that isn't solid,
    // so this must stay false for the checks on those fields to mean anything.
    hatch->SetIsSolid(false);
    hatch->SetPatternType(entities::HatchPatternType::Custom);
    hatch->SetPatternAngle(0.3);
    hatch->SetPatternScale(2);
    pattern->Lines() = {line}; // the setters above turned the lines; keep the definition as given
    hatch->SetIsDouble(true);
    hatch->SetIsAssociative(true);
    hatch->SetStyle(entities::HatchStyleType::Outer);
    hatch->SetElevation(1.5);
    hatch->SetNormal({0, 0, 1});
    hatch->Paths().push_back(LinePath());
    auto bulged = std::make_shared<Path>();
    // The third component of each vertex is the bulge of the segment that starts there: 0.5 bends
    // the side from (30,0) to (30,10), and -0.25 on the last vertex bends the closing side back to
    // (20,0). The final true closes the outline.
    bulged->AddEdge(std::make_shared<Path::Polyline>(
        std::vector<math::XYZ>{{20, 0, 0}, {30, 0, 0.5}, {30, 10, 0}, {20, 10, -0.25}}, true));
    // Only the derived flag, 4, is set here. The writer adds 2 for a polyline path, so 6 comes
    // back.
    bulged->SetFlags(static_cast<entities::BoundaryPathFlags>(4));
    bulged->Entities().push_back(boundary);
    hatch->Paths().push_back(bulged);
    // The pixel size reaches the record because one of the paths is marked as derived; without
    // that flag it would be left out.
    hatch->SetPixelSize(0.125);
    hatch->SeedPoints() = {{1, 1}, {25, 5}};
    return hatch;
}

// A solid hatch filled with a two-colour gradient.
std::shared_ptr<entities::Hatch> GradientHatch()
{
    auto hatch = std::make_shared<entities::Hatch>();
    hatch->SetIsSolid(true);
    auto path = std::make_shared<Path>();
    path->AddEdge(std::make_shared<Path::Polyline>(
        std::vector<math::XYZ>{{40, 0, 0}, {50, 0, 0}, {50, 10, 0}}, true));
    path->SetFlags(static_cast<entities::BoundaryPathFlags>(1 | 2));
    hatch->Paths().push_back(path);
    auto gradient = std::make_shared<entities::HatchGradientPattern>("CYLINDER");
    gradient->SetEnabled(true);
    gradient->SetAngle(0.5);
    gradient->SetShift(0.25);
    gradient->SetColorTint(0.75);
    // One colour is given by index and the other as a true colour, so both forms have to survive.
    // The cast selects the constructor that takes an index.
    gradient->Colors().emplace_back(0.0, Color(int16_t(1)));
    gradient->Colors().emplace_back(1.0, Color::FromTrueColor(0x102030));
    hatch->SetGradientColor(gradient);
    return hatch;
}

// Keeps a pointer to each object put into the document, so a test can change it before writing and
// can take its handle and expected values afterwards.
struct Drawing {
    std::shared_ptr<CadDocument> doc = std::make_shared<CadDocument>();
    std::shared_ptr<Layer> frozenA, frozenB;
    std::shared_ptr<entities::Hatch> hatch, gradient;
    std::shared_ptr<entities::Viewport> viewport;
    std::shared_ptr<entities::LwPolyline> clip;
    std::shared_ptr<entities::Leader> leader;
    std::shared_ptr<entities::Ole2Frame> ole;
    std::shared_ptr<entities::RasterImage> image;
    std::shared_ptr<entities::Wipeout> wipeout;
    std::shared_ptr<entities::PdfUnderlay> underlay;
};

// Fills a document with one object of each kind, using values that mostly differ from field to
// field so that a mix-up shows. The order of the Add calls is part of the contract: Find returns
// the last match, so for instance the pattern hatch has to follow the gradient hatch.
Drawing MakeDrawing()
{
    Drawing d;
    CadDocument &doc = *d.doc;
    d.frozenA = std::make_shared<Layer>("FrozenA");
    d.frozenB = std::make_shared<Layer>("FrozenB");
    doc.Layers()->Add(d.frozenA);
    doc.Layers()->Add(d.frozenB);

    d.leader = std::make_shared<entities::Leader>();
    d.leader->Vertices() = {{0, 0, 0}, {5, 5, 0}, {10, 5, 0}};
    // There is no annotation to point at, so this creation type lets the leader stand alone in the
    // drawing.
    d.leader->SetCreationType(entities::LeaderCreationType::CreatedWithoutAnnotation);
    d.leader->SetPathType(entities::LeaderPathType::Spline);
    d.leader->SetHorizontalDirection({1, 0, 0});
    d.leader->SetBlockOffset({0.5, 0, 0});
    d.leader->SetAnnotationOffset({0.25, 0.5, 0});
    d.leader->SetTextHeight(2.5);
    d.leader->SetTextWidth(12);
    d.leader->SetHookLineDirection(entities::HookLineDirection::Same);
    d.leader->SetArrowHeadEnabled(true);
    doc.ModelSpace()->Entities().Add(d.leader);
    // Any written entity serves as the bulged path's boundary object.
    d.gradient = GradientHatch();
    // Added ahead of the pattern hatch, so that Find gives the pattern hatch and the solid one has
    // to be looked for by its fill.
    doc.ModelSpace()->Entities().Add(d.gradient);
    d.hatch = PatternHatch(d.leader);
    doc.ModelSpace()->Entities().Add(d.hatch);

    // The clip goes into paper space, the same space as the viewport that uses it. It is the
    // triangle below the diagonal of the viewport's frame, which spans 8 by 6 around (4,3) and so
    // runs from (0,0) to (8,6).
    d.clip = std::make_shared<entities::LwPolyline>();
    d.clip->Vertices().push_back(entities::LwPolyline::Vertex(0, 0));
    d.clip->Vertices().push_back(entities::LwPolyline::Vertex(8, 0));
    d.clip->Vertices().push_back(entities::LwPolyline::Vertex(8, 6));
    d.clip->SetIsClosed(true);
    doc.PaperSpace()->Entities().Add(d.clip);
    d.viewport = std::make_shared<entities::Viewport>();
    d.viewport->SetCenter({4, 3, 0});
    d.viewport->SetWidth(8);
    d.viewport->SetHeight(6);
    d.viewport->SetViewTarget({1, 2, 3});
    d.viewport->SetViewDirection({0, 0, 1});
    d.viewport->SetTwistAngle(0.1);
    d.viewport->SetViewHeight(60);
    d.viewport->SetLensLength(50);
    d.viewport->SetViewCenter({40, 30});
    d.viewport->SetSnapSpacing({0.5, 0.5});
    d.viewport->SetGridSpacing({10, 10});
    d.viewport->SetCircleZoomPercent(1000);
    d.viewport->SetMajorGridLineFrequency(5);
    // The two flags add up to 98,304, which doesn't fit into 16 bits, so an equal value read back
    // also shows that the status isn't cut short.
    d.viewport->SetStatus(static_cast<entities::ViewportStatusFlags>(32768 | 65536));
    // Set to show a loss: the name is not part of what DWG keeps, and the check after reading
    // expects it to be empty.
    d.viewport->SetStyleSheetName(std::string("monochrome.ctb"));
    d.viewport->SetRenderMode(RenderMode::HiddenLine);
    d.viewport->SetUcsOrigin({1, 1, 0});
    d.viewport->SetUcsXAxis({1, 0, 0});
    d.viewport->SetUcsYAxis({0, 1, 0});
    d.viewport->SetElevation(2);
    d.viewport->SetShadePlotMode(ShadePlotMode::Hidden);
    d.viewport->SetBrightness(0.5);
    d.viewport->SetContrast(0.25);
    d.viewport->SetAmbientLightColor(Color(int16_t(3)));
    // The order matters, since the tests compare both the references in the record and the layers
    // read back one by one.
    d.viewport->FrozenLayers() = {d.frozenA, d.frozenB};
    d.viewport->SetBoundary(d.clip);
    doc.PaperSpace()->Entities().Add(d.viewport);


    d.ole = std::make_shared<entities::Ole2Frame>();
    // 1,000 bytes laid out as an OLE payload: corners at 2 and 50, the data length at 144.
    std::vector<uint8_t> bytes(1000);
    // The filler repeats only after 256 bytes, because 7 has no factor in common with 256. A
    // shifted or shortened copy of the payload therefore doesn't compare equal.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    // Writes 8 bytes, lowest first, at any offset; going byte by byte avoids the alignment that a
    // direct store of a 64-bit value at offset 2 would need.
    auto put = [&bytes](size_t at, uint64_t v) {
        for (int k = 0; k < 8; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    // A point is three doubles in a row, so the one at 2 fills bytes 2 to 25 and the one at 50
    // fills bytes 50 to 73; they don't overlap each other or the length at 144.
    auto putPoint = [&put](size_t at, double x, double y) {
        const double c[3] = {x, y, 0};
        for (int k = 0; k < 3; ++k) put(at + 8 * k, std::bit_cast<uint64_t>(c[k]));
    };
    putPoint(2, 1, 9);
    putPoint(50, 7, 2);
    // The length field takes bytes 144 to 151, so the data starts at 152 and is 1000 - 152 = 848
    // bytes long. The round trip checks this number.
    put(144, bytes.size() - 152);
    d.ole->SetBinaryData(bytes);
    doc.ModelSpace()->Entities().Add(d.ole);

    d.image = std::make_shared<entities::RasterImage>();
    d.image->SetInsertPoint({1, 2, 0});
    // The U and V vectors are the size of one pixel, so 640 by 480 pixels at 0.01 cover 6.4 by 4.8
    // drawing units.
    d.image->SetUVector({0.01, 0, 0});
    d.image->SetVVector({0, 0.01, 0});
    d.image->SetSize({640, 480});
    d.image->SetClippingState(true);
    d.image->SetBrightness(60);
    d.image->SetContrast(40);
    d.image->SetFade(10);
    // The clip mode is stored from R2010 on; for older versions the checks expect the other mode,
    // Outside, which is what the reader leaves in place.
    d.image->SetClipMode(entities::ClipMode::Inside);
    // Four vertices make this a polygon clip. Two would be taken as the opposite corners of a
    // rectangle and written in another form.
    d.image->SetClipBoundaryVertices({{10, 10}, {600, 10}, {600, 400}, {10, 400}});
    auto definition = std::make_shared<ImageDefinition>("photo");
    definition->SetFileName(std::string("photo.png"));
    d.image->SetDefinition(definition);
    // The reactor points back at the image, so it can only be made once the image exists.
    d.image->SetDefinitionReactor(std::make_shared<ImageDefinitionReactor>(d.image));
    doc.ModelSpace()->Entities().Add(d.image);

    d.wipeout = std::make_shared<entities::Wipeout>();
    d.wipeout->SetInsertPoint({5, 5, 0});
    d.wipeout->SetUVector({2, 0, 0});
    d.wipeout->SetVVector({0, 2, 0});
    d.wipeout->SetSize({1, 1});
    // Two opposite corners around the centre of the single pixel: with a size of 1 by 1 they cover
    // all of it, which is 2 by 2 units in the drawing. The flags are not set here, and the tests
    // still expect 7.
    d.wipeout->SetClipBoundaryVertices({{-0.5, -0.5}, {0.5, 0.5}});
    doc.ModelSpace()->Entities().Add(d.wipeout);

    d.underlay = std::make_shared<entities::PdfUnderlay>();
    d.underlay->SetInsertPoint({3, 4, 0});
    d.underlay->SetRotation(0.25);
    d.underlay->SetXScale(2);
    d.underlay->SetYScale(3);
    d.underlay->SetZScale(4);
    d.underlay->SetContrast(70);
    d.underlay->SetFade(20);
    // The underlay's clip has three vertices, so the number of points can't be confused with the
    // four of the image or the two of the wipeout.
    d.underlay->SetClipBoundaryVertices({{0, 0}, {1, 0}, {1, 1}});
    auto survey = std::make_shared<PdfUnderlayDefinition>();
    survey->SetName("survey");
    survey->SetFile("survey.pdf");
    survey->SetPage("2");
    // The definition is added to the document's collection under its name first and then given to
    // the underlay.
    doc.PdfDefinitions()->Add(survey);
    d.underlay->SetDefinition(survey);
    doc.ModelSpace()->Entities().Add(d.underlay);
    return d;
}

// The last entity of the kind in model or paper space (the drawings add one of each kind after
// the document's own, such as the sheet viewport of paper space). Handles
// are not compared: the reader's new document makes its own default objects while the
// dictionaries have no records, and those may take the handles of read entities.
template <class T>
std::shared_ptr<T> Find(const CadDocument &doc, uint64_t = 0)
{
    // A later match replaces an earlier one, and paper space is searched after model space, so a
    // match there wins. The result is null when the drawing holds no entity of the kind, which
    // callers check before they use it.
    std::shared_ptr<T> found;
    for (const auto &space : {doc.ModelSpace(), doc.PaperSpace()})
        for (const auto &e : space->Entities().Elements())
            if (auto typed = std::dynamic_pointer_cast<T>(e))
                found = typed;
    return found;
}

// The values are compared exactly. The coordinates pass through the file as full doubles and are
// not recalculated, so even a difference in the last digit is an error.
void ExpectXY(const math::XY &a, const math::XY &b) { EXPECT_TRUE(a.X == b.X && a.Y == b.Y) << a.X << "," << a.Y << " vs " << b.X << "," << b.Y; }
void ExpectXYZ(const math::XYZ &a, const math::XYZ &b)
{
    EXPECT_TRUE(a.X == b.X && a.Y == b.Y && a.Z == b.Z)
        << a.X << "," << a.Y << "," << a.Z << " vs " << b.X << "," << b.Y << "," << b.Z;
}

// Upper case and without leading zeros, so 255 gives FF. This is the form in which the outside
// listing prints handles. A 64-bit handle takes up to 16 digits, which fits the buffer with its
// end mark.
std::string HandleHex(uint64_t handle)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
    return text;
}

// ---- round trip -----------------------------------------------------------------------------

class DwgComplexRoundTrip : public ::testing::TestWithParam<ACadVersion> {};

// The drawing's records as read back: equal but for each version's losses.
void ExpectEveryRecord(const Drawing &d, const CadDocument &back, ACadVersion version, bool clipWritten,
                       const std::vector<std::string> &notes)
{
    // The flags build on each other: for AC1021 the first three are true and r2010 is false. A
    // failed ASSERT leaves only this function, so a caller's own checks still run after it.
    const bool r2000 = version >= ACadVersion::AC1015, r2004 = version >= ACadVersion::AC1018,
               r2007 = version >= ACadVersion::AC1021, r2010 = version >= ACadVersion::AC1024;

    // Hatch.
    auto hatch = Find<entities::Hatch>(back, d.hatch->Handle());
    ASSERT_TRUE(hatch) << ::testing::PrintToString(notes);
    EXPECT_EQ(hatch->Elevation(), 1.5);
    EXPECT_EQ(hatch->Pattern()->Name(), "ANSI31");
    EXPECT_FALSE(hatch->IsSolid());
    EXPECT_TRUE(hatch->IsAssociative());
    EXPECT_TRUE(hatch->IsDouble());
    EXPECT_EQ(hatch->Style(), entities::HatchStyleType::Outer);
    EXPECT_EQ(hatch->PatternType(), entities::HatchPatternType::Custom);
    EXPECT_EQ(hatch->PatternAngle(), 0.3);
    EXPECT_EQ(hatch->PatternScale(), 2);
    ASSERT_EQ(hatch->Pattern()->Lines().size(), 1u);
    const auto &line = hatch->Pattern()->Lines()[0];
    // The line still has its own angle of 45 degrees, not 45 degrees plus the pattern angle of
    // 0.3, since the definition is stored as the hatch holds it.
    EXPECT_EQ(line.Angle(), std::numbers::pi / 4);
    ExpectXY(line.BasePoint(), {0.5, 0.25});
    ExpectXY(line.Offset(), {-0.1, 0.1});
    EXPECT_EQ(line.DashLengths(), (std::vector<double>{0.5, -0.25}));
    EXPECT_EQ(hatch->PixelSize(), 0.125);
    ASSERT_EQ(hatch->SeedPoints().size(), 2u);
    ExpectXY(hatch->SeedPoints()[1], {25, 5});
    ASSERT_EQ(hatch->Paths().size(), 2u);
    const Path &edges = *hatch->Paths()[0];
    // An edge path keeps its flags as set; compare the polyline path below, which gains one.
    EXPECT_EQ(static_cast<int>(edges.Flags()), 1 | 16);
    ASSERT_EQ(edges.Edges().size(), 4u);
    auto arc = std::dynamic_pointer_cast<Path::Arc>(edges.Edges()[1]);
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->Radius, 5);
    EXPECT_EQ(arc->EndAngle, std::numbers::pi / 2);
    EXPECT_TRUE(arc->CounterClockWise);
    auto ellipse = std::dynamic_pointer_cast<Path::Ellipse>(edges.Edges()[2]);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->RadiusRatio, 0.4);
    ExpectXY(ellipse->MajorAxisEndPoint, {5, 0});
    auto spline = std::dynamic_pointer_cast<Path::Spline>(edges.Edges()[3]);
    ASSERT_TRUE(spline);
    EXPECT_EQ(spline->Degree, 3);
    EXPECT_TRUE(spline->IsRational);
    EXPECT_EQ(spline->Knots.size(), 8u);
    ASSERT_EQ(spline->ControlPoints.size(), 4u);
    ExpectXYZ(spline->ControlPoints[1], {-2, 7, 0.5});
    // Fit points and tangents are part of the spline edge only from R2010. Older records lose
    // them, while knots and control points still define the same curve.
    EXPECT_EQ(spline->FitPoints.size(), r2010 ? 3u : 0u);
    if (r2010) {
        ExpectXY(spline->EndTangent, {1, 0});
    }
    const Path &bulged = *hatch->Paths()[1];
    // The path was made with 4, and the polyline bit 2 was added on the way, so the sum is 6.
    EXPECT_EQ(static_cast<int>(bulged.Flags()), 4 | 2);
    ASSERT_EQ(bulged.Edges().size(), 1u);
    auto polyline = std::dynamic_pointer_cast<Path::Polyline>(bulged.Edges()[0]);
    ASSERT_TRUE(polyline);
    EXPECT_TRUE(polyline->IsClosed);
    ASSERT_EQ(polyline->Vertices.size(), 4u);
    ExpectXYZ(polyline->Vertices[3], {20, 10, -0.25});
    ASSERT_EQ(bulged.Entities().size(), 1u);
    // This compares pointers: the boundary reference must lead to the very leader that stands in
    // the document read back, not to a copy of it.
    EXPECT_EQ(bulged.Entities()[0], Find<entities::Leader>(back));
    // Find would return the pattern hatch, which was added later, so the gradient hatch is picked
    // out by being solid.
    std::shared_ptr<entities::Hatch> solid;
    for (const auto &e : back.ModelSpace()->Entities().Elements())
        if (auto h = std::dynamic_pointer_cast<entities::Hatch>(e); h && h->IsSolid()) solid = h;
    ASSERT_TRUE(solid);
    ASSERT_EQ(solid->Paths().size(), 1u);
    EXPECT_EQ(solid->Paths()[0]->Edges().size(), 1u);
    auto gradient = solid->GetGradientColor();
    ASSERT_TRUE(gradient);
    // There is a gradient object in every version, but before R2004 the record has no gradient
    // block, so it comes back disabled and its other values are not compared.
    EXPECT_EQ(gradient->Enabled(), r2004);
    if (r2004) {
        EXPECT_EQ(gradient->Name(), "CYLINDER");
        EXPECT_EQ(gradient->Shift(), 0.25);
        EXPECT_EQ(gradient->ColorTint(), 0.75);
        ASSERT_EQ(gradient->Colors().size(), 2u);
        EXPECT_EQ(gradient->Colors()[1].Value(), 1.0);
        EXPECT_EQ(gradient->Colors()[1].GetColor(), Color::FromTrueColor(0x102030));
    }

    // Viewport.
    auto viewport = Find<entities::Viewport>(back, d.viewport->Handle());
    ASSERT_TRUE(viewport);
    // The space is identified by its handle in the source document, so this also checks that the
    // handle of paper space survives.
    EXPECT_EQ(viewport->Owner()->Handle(), d.doc->PaperSpace()->Handle());
    ExpectXYZ(viewport->Center(), {4, 3, 0});
    EXPECT_EQ(viewport->Width(), 8);
    EXPECT_EQ(viewport->Height(), 6);
    // R13 and R14 keep the view in the viewport's data of ACAD.
    ExpectXYZ(viewport->ViewTarget(), {1, 2, 3});
    EXPECT_EQ(viewport->ViewHeight(), 60);
    EXPECT_NEAR(viewport->TwistAngle(), 0.1, 1e-12);
    ExpectXY(viewport->ViewCenter(), {40, 30});
    ExpectXY(viewport->GridSpacing(), {10, 10});
    EXPECT_EQ(viewport->CircleZoomPercent(), 1000);
    ASSERT_EQ(viewport->FrozenLayers().size(), 2u);
    EXPECT_EQ(viewport->FrozenLayers()[0]->Name(), "FrozenA");
    EXPECT_EQ(viewport->FrozenLayers()[1]->Name(), "FrozenB");
    if (r2000) {
        EXPECT_EQ(static_cast<int>(viewport->Status()), 32768 | 65536);
        EXPECT_EQ(viewport->GetRenderMode(), RenderMode::HiddenLine);
        EXPECT_EQ(viewport->Elevation(), 2);
        // The style sheet is not kept.
        EXPECT_EQ(viewport->StyleSheetName().value_or(""), "");
        // The boundary can be found again only if the polyline's own record was written. The
        // section test passes what the section really holds, whereas the whole-file tests always
        // expect it.
        if (clipWritten) {
            ASSERT_TRUE(viewport->Boundary());
            EXPECT_EQ(viewport->Boundary()->Handle(), d.clip->Handle());
        }
    } else {
        EXPECT_FALSE(viewport->Boundary());
    }
    EXPECT_EQ(viewport->GetShadePlotMode(), r2004 ? ShadePlotMode::Hidden : ShadePlotMode::AsDisplayed);
    // Where the version has no such field the value must equal that of a newly made viewport;
    // asking one avoids repeating the default here.
    EXPECT_EQ(viewport->MajorGridLineFrequency(), r2007 ? 5 : entities::Viewport().MajorGridLineFrequency());
    if (r2007) {
        EXPECT_EQ(viewport->Brightness(), 0.5);
        EXPECT_EQ(viewport->AmbientLightColor(), Color(int16_t(3)));
    }

    // Leader.
    auto leader = Find<entities::Leader>(back, d.leader->Handle());
    ASSERT_TRUE(leader);
    ASSERT_EQ(leader->Vertices().size(), 3u);
    ExpectXYZ(leader->Vertices()[1], {5, 5, 0});
    EXPECT_EQ(leader->PathType(), entities::LeaderPathType::Spline);
    EXPECT_EQ(leader->CreationType(), entities::LeaderCreationType::CreatedWithoutAnnotation);
    EXPECT_EQ(leader->GetHookLineDirection(), entities::HookLineDirection::Same);
    EXPECT_TRUE(leader->ArrowHeadEnabled());
    ExpectXYZ(leader->BlockOffset(), {0.5, 0, 0});
    // R13 has no end point projection.
    ExpectXYZ(leader->AnnotationOffset(), version == ACadVersion::AC1012 ? math::XYZ{0, 0, 0} : math::XYZ{0.25, 0.5, 0});
    // From R2010 the record no longer holds the text box, so both sizes fall back to 0.
    EXPECT_EQ(leader->TextHeight(), r2010 ? 0.0 : 2.5);
    EXPECT_EQ(leader->TextWidth(), r2010 ? 0.0 : 12);
    EXPECT_EQ(leader->Style()->Name(), "Standard");
    EXPECT_EQ(leader->Style()->Handle(), d.leader->Style()->Handle());

    // OLE frame.
    auto ole = Find<entities::Ole2Frame>(back, d.ole->Handle());
    ASSERT_TRUE(ole);
    ASSERT_TRUE(ole->BinaryData());
    // The whole payload must be equal, including the bytes that no known field covers.
    EXPECT_EQ(*ole->BinaryData(), *d.ole->BinaryData());
    // The second point of the payload, put at offset 50, is taken as the lower right corner; it
    // isn't stored as a separate field of the drawing object.
    ExpectXYZ(ole->LowerRightCorner(), {7, 2, 0});
    ASSERT_TRUE(ole->OleData());
    EXPECT_EQ(ole->OleData()->size(), 848u);

    // Image, wipeout, underlay.
    auto image = Find<entities::RasterImage>(back, d.image->Handle());
    ASSERT_TRUE(image);
    ExpectXYZ(image->InsertPoint(), {1, 2, 0});
    ExpectXYZ(image->UVector(), {0.01, 0, 0});
    ExpectXY(image->Size(), {640, 480});
    EXPECT_TRUE(image->ClippingState());
    EXPECT_EQ(image->Brightness(), 60);
    EXPECT_EQ(image->Contrast(), 40);
    EXPECT_EQ(image->Fade(), 10);
    // An inside clip can't be told in versions before R2010, so those come back as Outside.
    EXPECT_EQ(image->GetClipMode(), r2010 ? entities::ClipMode::Inside : entities::ClipMode::Outside);
    EXPECT_EQ(image->ClipBoundaryVertices().size(), 4u);
    auto wipeout = Find<entities::Wipeout>(back, d.wipeout->Handle());
    ASSERT_TRUE(wipeout);
    EXPECT_EQ(static_cast<int>(wipeout->Flags()), 7);
    ASSERT_EQ(wipeout->ClipBoundaryVertices().size(), 2u);
    ExpectXY(wipeout->ClipBoundaryVertices()[1], {0.5, 0.5});
    auto underlay = Find<entities::PdfUnderlay>(back, d.underlay->Handle());
    ASSERT_TRUE(underlay);
    ExpectXYZ(underlay->InsertPoint(), {3, 4, 0});
    EXPECT_EQ(underlay->Rotation(), 0.25);
    EXPECT_EQ(underlay->ZScale(), 4);
    EXPECT_EQ(underlay->Contrast(), 70);
    EXPECT_EQ(underlay->Fade(), 20);
    EXPECT_EQ(underlay->ClipBoundaryVertices().size(), 3u);
    ASSERT_TRUE(underlay->Definition());
    EXPECT_EQ(underlay->Definition()->Page().value_or(""), "2");
    EXPECT_EQ(underlay->Definition()->File().value_or(""), "survey.pdf");
}

TEST_P(DwgComplexRoundTrip, EveryRecordComesBackEqual)
{
    // Each version gets a new drawing, because writing assigns versions and classes to the
    // document. Notes of the reader are handed on so that a missing entity can be explained in the
    // failure text.
    const ACadVersion version = GetParam();
    Drawing d = MakeDrawing();
    Section section = WriteSection(*d.doc, version);
    std::vector<std::string> notes;
    auto back = ReadSection(section, *d.doc, version, &notes);
    ExpectEveryRecord(d, *back, version, Written(section, *d.clip) != 0, notes);
}

// The last argument names each case after its version. Test names may hold only letters, digits
// and underscores and must be unique, which the version names fulfil.
INSTANTIATE_TEST_SUITE_P(Versions, DwgComplexRoundTrip,
                         ::testing::Values(ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021,
                                           ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032),
                         [](const auto &info) { return std::string(VersionName(info.param)); });

// ---- single records -------------------------------------------------------------------------

TEST(DwgComplexRecords, ViewportFieldsAndLayerPointersByVersion)
{
    // What differs between the two versions: the type code of the frozen layer references, and
    // whether a reference to the viewport's header stands behind the boundary.
    struct Case {
        ACadVersion version;
        int layerCode;
        bool headerAfterBoundary;
    };
    for (const Case c : {Case{ACadVersion::AC1015, 5, true}, Case{ACadVersion::AC1018, 4, false}}) {
        SCOPED_TRACE(VersionName(c.version));
        Drawing d = MakeDrawing();
        Probe p(*d.doc, c.version);
        auto &r = p.reader.Open(*d.viewport);
        // The reads have to follow the record type by type. The fields are packed as bits without
        // marks between them, so one wrong read shifts everything after it and the count at the
        // end comes out as nonsense. That makes the single check below cover the layout of all the
        // fields before it.
        r.Read3BitDouble();
        r.ReadBitDouble();
        r.ReadBitDouble();
        r.Read3BitDouble();
        r.Read3BitDouble();
        for (int i = 0; i < 6; ++i)
            r.ReadBitDouble();
        for (int i = 0; i < 4; ++i)
            r.Read2RawDouble();
        r.ReadBitShort();
        EXPECT_EQ(r.ReadBitLong(), 2); // frozen layers
    }
    // The handle layout: frozen layers, boundary, (R2000) header, UCSs.
    for (const Case c : {Case{ACadVersion::AC1015, 5, true}, Case{ACadVersion::AC1018, 4, false}}) {
        SCOPED_TRACE(VersionName(c.version));
        Drawing d = MakeDrawing();
        Probe p(*d.doc, c.version);
        p.reader.Open(*d.viewport);
        // The layers come in the order they were frozen, as soft or hard references depending on
        // the version: code 5 in R2000 and code 4 in R2004.
        EXPECT_EQ(p.reader.Ref(), std::make_pair(c.layerCode, d.frozenA->Handle()));
        EXPECT_EQ(p.reader.Ref(), std::make_pair(c.layerCode, d.frozenB->Handle()));
        // Written gives 0 when the polyline has no record, and in that case a null reference is
        // what the record should hold.
        EXPECT_EQ(p.reader.Ref(), std::make_pair(5, Written(p.section, *d.clip)));
        if (c.headerAfterBoundary) {
            // R2000 has one more reference here, and it is null because no viewport header was
            // made. Leaving out this read would let one of the next checks take its place and hide
            // a missing reference.
            EXPECT_EQ(p.reader.Ref(), std::make_pair(5, uint64_t(0)));
        }
        EXPECT_EQ(p.reader.Ref(), std::make_pair(5, uint64_t(0)));
        EXPECT_EQ(p.reader.Ref(), std::make_pair(5, uint64_t(0)));
        // After the two null references to coordinate systems less than one byte is left, so the
        // list of references is complete.
        EXPECT_LT(p.reader.HandleBitsLeft(), 8);
    }
}

// The view itself, such as the target and the height, isn't among the fields of the old record; it
// travels in the extended data, which Open has already read with the common data. Only three
// values and one reference remain to be checked.
TEST(DwgComplexRecords, R14ViewportHasOnlyCentreSizeAndOneNullHandle)
{
    Drawing d = MakeDrawing();
    Probe p(*d.doc, ACadVersion::AC1014);
    auto &r = p.reader.Open(*d.viewport);
    ExpectXYZ(r.Read3BitDouble(), {4, 3, 0});
    EXPECT_EQ(r.ReadBitDouble(), 8);
    EXPECT_EQ(r.ReadBitDouble(), 6);
    EXPECT_EQ(p.reader.Ref(), std::make_pair(5, uint64_t(0)));
    EXPECT_LT(p.reader.HandleBitsLeft(), 8);
}

TEST(DwgComplexRecords, OleFrameBytesAndTheirWrapping)
{
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(version));
        Drawing d = MakeDrawing();
        Probe p(*d.doc, version);
        auto &r = p.reader.Open(*d.ole);
        // The two shorts, the length and the bytes follow each other directly. R14 has neither the
        // second short nor the byte at the end, so reading them there would run past the record's
        // fields.
        EXPECT_EQ(r.ReadBitShort(), 2);
        if (version >= ACadVersion::AC1015) {
            EXPECT_EQ(r.ReadBitShort(), 0);
        }
        // The length must be right before the bytes are read, hence the ASSERT: a wrong one would
        // make the next call read something else. It counts all 1000 bytes, including the 152
        // ahead of the OLE data.
        ASSERT_EQ(r.ReadBitLong(), 1000);
        EXPECT_EQ(r.ReadBytes(1000), *d.ole->BinaryData());
        if (version >= ACadVersion::AC1015) {
            EXPECT_EQ(r.ReadByte(), 3);
        }
    }
}

TEST(DwgComplexRecords, LeaderBoxUntilR2007AndR14ArrowSize)
{
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1021, ACadVersion::AC1024}) {
        SCOPED_TRACE(VersionName(version));
        Drawing d = MakeDrawing();
        // The arrow size and the scale are chosen so that their product, 0.5 * 4 = 2.0, is neither
        // of the two. The R14 record has to hold the product, as the last check shows. The style
        // is changed before the section is written.
        d.leader->Style()->SetArrowSize(0.5);
        d.leader->Style()->SetScaleFactor(4);
        Probe p(*d.doc, version);
        auto &r = p.reader.Open(*d.leader);
        EXPECT_FALSE(r.ReadBit());
        r.ReadBitShort();
        r.ReadBitShort();
        ASSERT_EQ(r.ReadBitLong(), 3);
        for (int i = 0; i < 3; ++i)
            r.Read3BitDouble();
        ExpectXYZ(r.Read3BitDouble(), {0, 0, 0}); // origin: the first vertex
        // Three vectors are skipped to reach the annotation offset: the normal, the horizontal
        // direction and the block offset.
        r.Read3BitDouble();
        r.Read3BitDouble();
        r.Read3BitDouble();
        ExpectXYZ(r.Read3BitDouble(), {0.25, 0.5, 0});
        if (version == ACadVersion::AC1014)
            r.ReadBitDouble(); // gap
        // The box of height 2.5 and width 12 is in the record up to R2007. In R2010 the two bits
        // below follow the offset at once, so a box written by mistake would upset them.
        if (version <= ACadVersion::AC1021) {
            EXPECT_EQ(r.ReadBitDouble(), 2.5);
            EXPECT_EQ(r.ReadBitDouble(), 12);
        }
        EXPECT_TRUE(r.ReadBit());
        EXPECT_TRUE(r.ReadBit());
        // Only the R14 record of the three carries an arrow type and the scaled arrow size after
        // the two bits.
        if (version == ACadVersion::AC1014) {
            EXPECT_EQ(r.ReadBitShort(), 0);
            EXPECT_EQ(r.ReadBitDouble(), 2.0);
        }
    }
}

TEST(DwgComplexRecords, ImageClipBoundaryForms)
{
    struct Case {
        std::vector<math::XY> vertices;
        int16_t type;
        std::vector<math::XY> written;
    };
    // Each case gives the vertices set on the image, the clip type and the points expected in the
    // record. Pixel centres lie on whole numbers, so the full image of 640 by 480 reaches half a
    // pixel further on each side: from -0.5 to 639.5 and to 479.5.
    const std::vector<Case> cases = {
        {{{1, 2}, {30, 40}}, 1, {{1, 2}, {30, 40}}},
        {{{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 2, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}},
        // Without two corners the whole image is the clip.
        {{}, 1, {{-0.5, -0.5}, {639.5, 479.5}}},
        {{{3, 3}}, 1, {{-0.5, -0.5}, {639.5, 479.5}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vertices.size());
        // One version on each side of R2010, where the clip mode bit comes in between the fade and
        // the clip type.
        for (ACadVersion version : {ACadVersion::AC1021, ACadVersion::AC1024}) {
            Drawing d = MakeDrawing();
            d.image->SetClipBoundaryVertices(c.vertices);
            Probe p(*d.doc, version);
            auto &r = p.reader.Open(*d.image);
            r.ReadBitLong();
            r.Read3BitDouble();
            r.Read3BitDouble();
            r.Read3BitDouble();
            r.Read2RawDouble();
            r.ReadBitShort();
            r.ReadBit();
            // A known value halfway through the record: if one of the skipped reads above were
            // wrong, this would fail before the clip is looked at.
            EXPECT_EQ(r.ReadByte(), 60);
            r.ReadByte();
            r.ReadByte();
            if (version >= ACadVersion::AC1024) {
                EXPECT_TRUE(r.ReadBit()); // clip mode inside
            }
            ASSERT_EQ(r.ReadBitShort(), c.type);
            // A rectangle is always two corners and has no count in the record; only a polygon of
            // type 2 is preceded by its number of points.
            size_t n = 2;
            if (c.type == 2)
                n = static_cast<size_t>(r.ReadBitLong());
            ASSERT_EQ(n, c.written.size());
            for (const auto &v : c.written)
                ExpectXY(r.Read2RawDouble(), v);
        }
    }
}

TEST(DwgComplexRecords, WipeoutStartsWithFlagsSeven)
{
    Drawing d = MakeDrawing();
    Probe p(*d.doc, ACadVersion::AC1018);
    auto &r = p.reader.Open(*d.wipeout);
    // Skips the version number, the insertion point, the two pixel vectors and the size. The flags
    // that follow are the same field as in an image record.
    r.ReadBitLong();
    r.Read3BitDouble();
    r.Read3BitDouble();
    r.Read3BitDouble();
    r.Read2RawDouble();
    EXPECT_EQ(r.ReadBitShort(), 7);
    // And a wipeout read back keeps them.
    std::vector<std::string> notes;
    // The same bytes are now read by the normal path, so the raw field and the property are
    // checked against one record.
    auto back = ReadSection(p.section, *d.doc, ACadVersion::AC1018, &notes);
    auto wipeout = Find<entities::Wipeout>(*back, d.wipeout->Handle());
    ASSERT_TRUE(wipeout) << ::testing::PrintToString(notes);
    EXPECT_EQ(static_cast<int>(wipeout->Flags()), 7);
}

TEST(DwgComplexRecords, HatchGradientBlockPixelSizeAndFitData)
{
    // A plain solid hatch: R2004+ always carry the gradient block; no pixel size without a
    // derived path; no pattern fields when solid.
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024}) {
        SCOPED_TRACE(VersionName(version));
        // Both runs set the pixel size to 0.75, but only the derived one may write it. In the
        // other run the seed count follows the fill mark directly, so a stray pixel size would
        // spoil that count.
        for (bool derived : {false, true}) {
            Drawing d = MakeDrawing();
            auto solid = std::make_shared<entities::Hatch>();
            solid->SetIsSolid(true);
            solid->SetPatternType(entities::HatchPatternType::SolidFill);
            auto path = std::make_shared<Path>();
            auto spline = std::make_shared<Path::Spline>();
            spline->Degree = 2;
            // Three control points of degree 2 need 3 + 2 + 1 = 6 knots. The weights are 0, which
            // is harmless because the spline isn't rational and they aren't written.
            spline->Knots = {0, 0, 0, 1, 1, 1};
            spline->ControlPoints = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
            path->AddEdge(spline);
            path->AddEdge(std::make_shared<Path::Line>(math::XY{2, 0}, math::XY{0, 0}));
            path->SetFlags(static_cast<entities::BoundaryPathFlags>(derived ? 4 : 1));
            solid->Paths().push_back(path);
            solid->SetPixelSize(0.75);
            solid->SeedPoints() = {{7, 8}};
            d.doc->ModelSpace()->Entities().Add(solid);
            Probe p(*d.doc, version);
            auto &r = p.reader.Open(*solid);
            if (version >= ACadVersion::AC1018) {
                // The block of a hatch without a gradient: the mark is 0, there are no colours,
                // and the name is empty. Because the colour count is 0, the name follows it with
                // no colour entries in between.
                EXPECT_EQ(r.ReadBitLong(), 0);
                EXPECT_EQ(r.ReadBitLong(), 0);
                r.ReadBitDouble();
                r.ReadBitDouble();
                EXPECT_EQ(r.ReadBitLong(), 0);
                r.ReadBitDouble();
                EXPECT_EQ(r.ReadBitLong(), 0);
                EXPECT_EQ(r.ReadVariableText(), "");
            }
            r.ReadBitDouble();
            r.Read3BitDouble();
            // The name of a solid fill; no pattern name was set on this hatch.
            EXPECT_EQ(r.ReadVariableText(), "SOLID");
            EXPECT_TRUE(r.ReadBit());
            r.ReadBit();
            ASSERT_EQ(r.ReadBitLong(), 1);
            // The flags are those of the path as given. Bit 2 is missing because this path
            // consists of edges.
            EXPECT_EQ(r.ReadBitLong(), derived ? 4 : 1);
            ASSERT_EQ(r.ReadBitLong(), 2);
            // Every edge starts with its kind: 4 is the spline here and 1 the line further down.
            // The number of edges comes before the first of them.
            EXPECT_EQ(r.ReadByte(), 4);
            EXPECT_EQ(r.ReadBitLong(), 2);
            EXPECT_FALSE(r.ReadBit());
            r.ReadBit();
            EXPECT_EQ(r.ReadBitLong(), 6);
            EXPECT_EQ(r.ReadBitLong(), 3);
            for (int i = 0; i < 6; ++i)
                r.ReadBitDouble();
            for (int i = 0; i < 3; ++i)
                r.Read2RawDouble(); // no weights when not rational
            // With no fit points the count alone is written. The two tangents would follow only if
            // there were points, so the next byte is already the kind of the second edge.
            if (version >= ACadVersion::AC1024) {
                EXPECT_EQ(r.ReadBitLong(), 0); // fit points, and then no tangents
            }
            EXPECT_EQ(r.ReadByte(), 1);
            r.Read2RawDouble();
            r.Read2RawDouble();
            EXPECT_EQ(r.ReadBitLong(), 0); // boundary objects
            r.ReadBitShort();
            // For a solid hatch the record goes on from here to the pixel size or the seeds;
            // angle, scale, double mark and pattern lines are absent.
            EXPECT_EQ(r.ReadBitShort(), 1); // solid fill
            if (derived) {
                EXPECT_EQ(r.ReadBitDouble(), 0.75);
            }
            ASSERT_EQ(r.ReadBitLong(), 1);
            ExpectXY(r.Read2RawDouble(), {7, 8});
        }
    }
}

// Bulges are stored per vertex only if one of them isn't zero. Here all are zero, so the mark is
// false and each vertex is just two raw doubles, with the boundary object count straight behind
// the last one.
TEST(DwgComplexRecords, PolylinePathWithoutBulgesWritesNone)
{
    Drawing d = MakeDrawing();
    auto hatch = std::make_shared<entities::Hatch>();
    auto path = std::make_shared<Path>();
    path->AddEdge(std::make_shared<Path::Polyline>(std::vector<math::XYZ>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true));
    hatch->Paths().push_back(path);
    d.doc->ModelSpace()->Entities().Add(hatch);
    Probe p(*d.doc, ACadVersion::AC1015);
    auto &r = p.reader.Open(*hatch);
    r.ReadBitDouble();
    r.Read3BitDouble();
    r.ReadVariableText();
    r.ReadBit();
    r.ReadBit();
    ASSERT_EQ(r.ReadBitLong(), 1);
    // The path was given no flags, and yet 2 is in the record: the writer derives the polyline bit
    // from the kind of edge.
    EXPECT_EQ(r.ReadBitLong(), 2);
    EXPECT_FALSE(r.ReadBit()); // no bulges
    EXPECT_TRUE(r.ReadBit());
    ASSERT_EQ(r.ReadBitLong(), 3);
    ExpectXY(r.Read2RawDouble(), {0, 0});
    ExpectXY(r.Read2RawDouble(), {1, 0});
    ExpectXY(r.Read2RawDouble(), {1, 1});
    EXPECT_EQ(r.ReadBitLong(), 0);
}

TEST(DwgComplexRecords, DanglingBoundaryObjectsAreDroppedAndRepeatsCountOnce)
{
    Drawing d = MakeDrawing();
    // This is the path inside the drawing's hatch, not a copy, so the references added here are
    // written with it.
    auto &path = *d.hatch->Paths()[1];
    auto unwritten = std::make_shared<entities::Line>();
    // The path now has three references: the leader, the leader again and a line without a record.
    // Reading must reduce them to the single leader.
    path.Entities().push_back(path.Entities()[0]);
    path.Entities().push_back(unwritten); // never in the document: written as a null handle
    auto back = ReadSection(WriteSection(*d.doc, ACadVersion::AC1032), *d.doc, ACadVersion::AC1032);
    auto hatch = Find<entities::Hatch>(*back, d.hatch->Handle());
    ASSERT_TRUE(hatch);
    ASSERT_EQ(hatch->Paths()[1]->Entities().size(), 1u);
    EXPECT_EQ(hatch->Paths()[1]->Edges().size(), 1u);
}

TEST(DwgComplexRecords, PdfReferenceClassIsReadAsAnUnderlay)
{
    // Other programs name the underlay's class PDFREFERENCE.
    Drawing d = MakeDrawing();
    // Writing comes first, so the bytes hold the record under the class number of the normal name.
    // The record contains that number and not the name, which is why renaming the class afterwards
    // changes how the same bytes are understood.
    Section section = WriteSection(*d.doc, ACadVersion::AC1032);
    bool renamed = false;
    for (const auto &c : d.doc->Classes().Items())
        if (c->DxfName == "PDFUNDERLAY") {
            c->DxfName = "PDFREFERENCE";
            renamed = true;
        }
    // Without this check the test would pass for the wrong reason if the class were never in the
    // list, because nothing would have been renamed.
    ASSERT_TRUE(renamed);
    std::vector<std::string> notes;
    auto back = ReadSection(section, *d.doc, ACadVersion::AC1032, &notes);
    auto underlay = Find<entities::PdfUnderlay>(*back, d.underlay->Handle());
    ASSERT_TRUE(underlay) << ::testing::PrintToString(notes);
    ExpectXYZ(underlay->InsertPoint(), {3, 4, 0});
    ASSERT_TRUE(underlay->Definition());
    EXPECT_EQ(underlay->Definition()->File().value_or(""), "survey.pdf");
}

TEST(DwgComplexRecords, OutOfRangeImageValuesTakeTheNearestAccepted)
{
    Drawing d = MakeDrawing();
    Probe p(*d.doc, ACadVersion::AC1018);
    // Brightness byte set to 200 in the written record.
    auto &r = p.reader.Open(*d.image);
    // These reads only move the position to the first bit of the brightness; their values don't
    // matter. They must match the order of the image record in this version.
    r.ReadBitLong();
    r.Read3BitDouble();
    r.Read3BitDouble();
    r.Read3BitDouble();
    r.Read2RawDouble();
    r.ReadBitShort();
    r.ReadBit();
    const int64_t at = r.PositionInBits();
    Section section = p.section;
    // A field can start at any bit. For position 1003 the byte is 125 and the shift is 3, so the
    // first five bits of the value go to the low end of byte 125 and the other three to the high
    // end of byte 126.
    const size_t byte = static_cast<size_t>(at / 8);
    const int shift = static_cast<int>(at % 8);
    // Overwrite the eight bits at `at` with 200; the record's check value is not verified.
    auto put = [&](size_t i, uint8_t mask, uint8_t bits) { section.bytes[i] = uint8_t((section.bytes[i] & ~mask) | bits); };
    const uint8_t value = 200;
    // With a shift of 3 the value 200, in bits 11001000, is split into 11001 and 000. The masks
    // keep the neighbouring bits of both bytes, which belong to other fields.
    put(byte, uint8_t(0xFF >> shift), uint8_t(value >> shift));
    if (shift)
        put(byte + 1, uint8_t(0xFF << (8 - shift)), uint8_t(value << (8 - shift)));
    std::vector<std::string> notes;
    auto back = ReadSection(section, *d.doc, ACadVersion::AC1018, &notes);
    auto image = Find<entities::RasterImage>(*back, d.image->Handle());
    ASSERT_TRUE(image);
    // The value is out of range, so the nearest limit, 100, is taken instead of dropping the
    // image. The contrast after it is still 40, which shows that the patch touched just its eight
    // bits.
    EXPECT_EQ(image->Brightness(), 100);
    EXPECT_EQ(image->Contrast(), 40);
    // Only the start of the message is fixed; the reason in the brackets is left open. The handle
    // appears in decimal here, not in hex as elsewhere in this test file.
    const std::string note = "IMAGE with handle " + std::to_string(d.image->Handle()) + ": value 200 was refused (";
    EXPECT_NE(std::find_if(notes.begin(), notes.end(), [&](const std::string &n) { return n.rfind(note, 0) == 0; }),
              notes.end())
        << ::testing::PrintToString(notes);
}

} // namespace

// ---- table styles ---------------------------------------------------------------------------

namespace {

// Writes single objects into a section, as the object queue would.
class ObjectProbeWriter : public DwgObjectWriter {
public:
    using DwgObjectWriter::DwgObjectWriter;
    // Skips the document's other objects, so the section holds this one record. The section start
    // must be written first, since the positions in the map are counted with it.
    void WriteOnly(CadObject &object)
    {
        writeSectionStart();
        writeObject(object);
    }
};

// Reads a table style record of a section.
class StyleProbe : public DwgObjectReader {
public:
    using DwgObjectReader::DwgObjectReader;
    // Reads the whole record through the reader's own method and gives the template, in which
    // references are still handles and nothing is linked yet. The result is null if the record
    // gave another kind of template.
    std::shared_ptr<io::CadTableStyleTemplate> Read(uint64_t handle)
    {
        getEntityType(_map.at(handle));
        return std::dynamic_pointer_cast<io::CadTableStyleTemplate>(readTableStyle());
    }
    // The counterpart to Read for checking raw fields: it stops after the common data, and the
    // caller goes on field by field.
    dwg::IDwgStreamReader &Open(uint64_t handle)
    {
        getEntityType(_map.at(handle));
        tmpl = std::make_shared<io::CadTemplate>(std::make_shared<TableStyle>());
        readCommonNonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // Reads one cell style from where the readers stand and moves them past it, so calls can
    // alternate with plain reads on the stream that Open returned. The style is returned by value
    // because its template ends with this call.
    TableStyle::CellStyle CellStyleWithId()
    {
        io::CadCellStyleTemplate cell;
        readCellStyleWithId(cell);
        return cell.GetCellStyle();
    }
    std::shared_ptr<io::CadTemplate> tmpl;
};

// Writes one table style alone and prepares a reader for it. Classes and version come first,
// because the record needs the style's class number and the writer takes its layout from the
// version. The reader is held by pointer since it can only be made after the map exists.
struct StyleSection {
    StyleSection(CadDocument &doc, TableStyle &style, ACadVersion version) : target(false), builder(version, target, {})
    {
        doc.UpdateDxfClasses(false);
        doc.Header()->SetVersion(version);
        auto stream = std::make_shared<io::MemoryStream>();
        ObjectProbeWriter writer(stream, doc, io::TextEncoding::Windows1252());
        ostrel::dwg_test::Collect(writer.OnNotification, notes);
        writer.WriteOnly(style);
        map = writer.Map();
        // This has to be an EXPECT: a constructor can't use ASSERT, which returns from the
        // function. When it fails, the later lookup of the handle throws.
        EXPECT_TRUE(map.count(style.Handle())) << ::testing::PrintToString(notes);
        target.SetHeader(std::make_shared<CadHeader>(target));
        reader = std::make_unique<StyleProbe>(
            version, builder,
            dwg::DwgStreamReaderBase::GetStreamHandler(version, std::make_shared<io::MemoryStream>(stream->ToArray()),
                                                       io::TextEncoding::Windows1252()),
            std::deque<uint64_t>{}, map, doc.Classes());
    }
    std::vector<std::string> notes;
    std::map<uint64_t, int64_t> map;
    CadDocument target;
    dwg::DwgDocumentBuilder builder;
    std::unique_ptr<StyleProbe> reader;
};

// Builds a style in which the title carries nearly all the settings, while the data and header
// styles stay close to their defaults. Fields that end up in the wrong row style are therefore
// easy to spot.
std::shared_ptr<TableStyle> MakeStyle(CadDocument &doc)
{
    auto style = std::make_shared<TableStyle>("Schedule");
    style->SetDescription(std::string("Door schedule"));
    style->SetFlowDirection(TableFlowDirectionType::Up);
    style->SetHorizontalCellMargin(0.2);
    style->SetSuppressHeaderRow(true);
    auto &title = style->TitleCellStyle();
    title.TextHeight = 5;
    title.HasData = true;
    // The margins set below are part of the cell style's record because this override mark is
    // present.
    title.MarginOverrideFlags = TableStyle::MarginFlags(1);
    title.VerticalMargin = 0.3;
    title.MarginVerticalSpacing = 0.7;
    // Only the left and top borders are applied, and left is set first. The record still lists the
    // top one first, and leaves out the others.
    title.LeftBorder.ApplyBorder = true;
    title.LeftBorder.Color = Color(int16_t(2));
    title.LeftBorder.LineWeight = LineWeightType::W50;
    title.TopBorder.ApplyBorder = true;
    title.TopBorder.Type = TableStyle::BorderType::Double;
    title.TopBorder.DoubleLineSpacing = 0.25;
    title.TopBorder.IsInvisible = true;
    title.BackgroundColor = Color(int16_t(4));
    title.Color = Color(int16_t(6));
    title.ContentLayoutFlags = TableStyle::CellContentLayoutFlags(2);
    title.TextColor = Color(int16_t(1));
    title.CellAlignment = TableStyle::CellAlignmentType(5);
    style->DataCellStyle().TextHeight = 1.5;
    style->DataCellStyle().HasData = true;
    // A base style without data must still be written as a full style; the header is the one that
    // covers this case.
    style->HeaderCellStyle().HasData = false;
    TableStyle::CellStyle extra;
    extra.Name = std::string("Notes");
    // The id stays 7 in the style itself, but the index written in front of the style in the
    // record is a different number, 101.
    extra.Id = 7;
    extra.HasData = true;
    extra.TextHeight = 0.5;
    // The data style is listed here as well as being one of the base styles. It must not be
    // written twice, so the record holds four styles and not five.
    style->CellStyles() = {style->DataCellStyle(), extra};
    doc.TableStyles()->Add(style);
    return style;
}

} // namespace

TEST(DwgComplexRecords, TableStyleR2010FormOrderAndBorders)
{
    for (ACadVersion version : {ACadVersion::AC1024, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(version));
        CadDocument doc;
        auto style = MakeStyle(doc);
        StyleSection section(doc, *style, version);
        auto &r = section.reader->Open(style->Handle());
        // The R2010 form starts with a zero byte, then has the description and two zero numbers
        // before the first cell style. The older form doesn't begin this way, so the reader must
        // choose by version.
        EXPECT_EQ(r.ReadByte(), 0);
        EXPECT_EQ(r.ReadVariableText(), "Door schedule");
        EXPECT_EQ(r.ReadBitLong(), 0);
        EXPECT_EQ(r.ReadBitLong(), 0);
        // The table's own cell style, then the count: title, header, data and one more.
        auto tmpl = section.reader->Read(style->Handle());
        ASSERT_TRUE(tmpl);
        EXPECT_EQ(tmpl->GetCadObject()->ObjectName(), "TABLESTYLE");
        ASSERT_EQ(tmpl->CellStyleTemplates.size(), 4u);
        std::vector<std::string> names;
        for (const auto &c : tmpl->CellStyleTemplates)
            names.push_back(c->GetCellStyle().Name.value_or("?"));
        EXPECT_EQ(names, (std::vector<std::string>{"_TITLE", "_HEADER", "_DATA", "Notes"}));
        // The template's own style is checked, not the finished table style: the text style and
        // line types are still separate handles at this stage.
        const auto &title = tmpl->CellStyleTemplates[0]->GetCellStyle();
        EXPECT_EQ(title.TextHeight, 5);
        EXPECT_EQ(title.VerticalMargin, 0.3);
        EXPECT_EQ(title.MarginVerticalSpacing, 0.7);
        EXPECT_EQ(title.BackgroundColor, Color(int16_t(4)));
        EXPECT_EQ(title.Color, Color(int16_t(6)));
        EXPECT_EQ(static_cast<int>(title.ContentLayoutFlags), 2);
        EXPECT_TRUE(title.TopBorder.ApplyBorder);
        EXPECT_TRUE(title.TopBorder.IsInvisible);
        EXPECT_EQ(title.TopBorder.Type, TableStyle::BorderType::Double);
        EXPECT_EQ(title.TopBorder.DoubleLineSpacing, 0.25);
        EXPECT_TRUE(title.LeftBorder.ApplyBorder);
        EXPECT_EQ(title.LeftBorder.LineWeight, LineWeightType::W50);
        EXPECT_EQ(title.LeftBorder.Color, Color(int16_t(2)));
        EXPECT_FALSE(title.RightBorder.ApplyBorder);
        // Borders: top first, line types not kept.
        const auto &pairs = tmpl->CellStyleTemplates[0]->BorderLineTypePairs;
        // One pair for each border that was written, so two here. The handle is 0 in the first, as
        // no line type is stored.
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(pairs[0].first, TableStyle::CellEdgeFlags::Top);
        EXPECT_EQ(pairs[1].first, TableStyle::CellEdgeFlags::Left);
        EXPECT_EQ(pairs[0].second, 0u);
        // A base style without data (as DXF leaves it) is written with its data, id and name.
        EXPECT_TRUE(tmpl->CellStyleTemplates[1]->GetCellStyle().HasData);
        // The base styles have fixed ids, so the header gets 2 although nothing in the document
        // set it.
        EXPECT_EQ(tmpl->CellStyleTemplates[1]->GetCellStyle().Id, 2);
        EXPECT_EQ(tmpl->CellStyleTemplates[3]->GetCellStyle().Id, 7);
        EXPECT_EQ(tmpl->CellStyleTemplates[3]->GetCellStyle().TextHeight, 0.5);
    }
}

TEST(DwgComplexRecords, TableStyleIndicesAndBorderCount)
{
    CadDocument doc;
    auto style = MakeStyle(doc);
    StyleSection section(doc, *style, ACadVersion::AC1027);
    auto &r = section.reader->Open(style->Handle());
    r.ReadByte();
    r.ReadVariableText();
    r.ReadBitLong();
    r.ReadBitLong();
    // The style of the table as a whole comes ahead of the count and has no index of its own.
    EXPECT_EQ(section.reader->CellStyleWithId().Name.value_or(""), "Table");
    ASSERT_EQ(r.ReadBitLong(), 4);
    std::vector<int32_t> indices;
    for (int i = 0; i < 4; ++i) {
        // Index and style alternate, so both reads have to stay in the loop even though the style
        // isn't used: it moves the stream on to the next index.
        indices.push_back(r.ReadBitLong());
        section.reader->CellStyleWithId();
    }
    // Title, header and data have the indices 1, 2 and 3, and further styles count from 101. The
    // last number is therefore not the style's id of 7.
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 3, 101}));
}

TEST(DwgComplexRecords, TableStyleR2007FormRowStyles)
{
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021}) {
        SCOPED_TRACE(VersionName(version));
        CadDocument doc;
        auto style = MakeStyle(doc);
        // Set for all three versions, though only one of them has room for it; the checks at the
        // end expect nothing in the other two.
        style->DataCellStyle().ValueFormatString = std::string("%lu2");
        style->DataCellStyle().ValueDataType = 2;
        StyleSection section(doc, *style, version);
        auto tmpl = section.reader->Read(style->Handle());
        ASSERT_TRUE(tmpl);
        auto back = std::dynamic_pointer_cast<TableStyle>(tmpl->GetCadObject());
        EXPECT_EQ(back->Description().value_or(""), "Door schedule");
        EXPECT_EQ(back->FlowDirection(), TableFlowDirectionType::Up);
        EXPECT_EQ(back->HorizontalCellMargin(), 0.2);
        EXPECT_TRUE(back->SuppressHeaderRow());
        // The older form has exactly three row styles in a fixed order. The extra style named
        // Notes has no place there and is lost.
        ASSERT_EQ(tmpl->CellStyleTemplates.size(), 3u);
        // Data, title, header.
        const auto &data = tmpl->CellStyleTemplates[0]->GetCellStyle();
        const auto &title = tmpl->CellStyleTemplates[1]->GetCellStyle();
        EXPECT_EQ(data.TextHeight, 1.5);
        EXPECT_EQ(title.TextHeight, 5);
        EXPECT_EQ(title.TextColor, Color(int16_t(1)));
        EXPECT_EQ(title.BackgroundColor, Color(int16_t(4)));
        EXPECT_EQ(static_cast<int>(title.CellAlignment), 5);
        EXPECT_TRUE(title.TopBorder.IsInvisible);
        EXPECT_EQ(title.LeftBorder.LineWeight, LineWeightType::W50);
        // The colour and weight of the left border come back although the older form doesn't store
        // a mark for an applied border in this check.
        EXPECT_EQ(title.LeftBorder.Color, Color(int16_t(2)));
        // Value formats only in R2007.
        EXPECT_EQ(data.ValueFormatString.value_or(""), version == ACadVersion::AC1021 ? "%lu2" : "");
        EXPECT_EQ(data.ValueDataType, version == ACadVersion::AC1021 ? 2 : 0);
    }
}

// ---- tables ---------------------------------------------------------------------------------

namespace {

struct TableDrawing {
    std::shared_ptr<CadDocument> doc = std::make_shared<CadDocument>();
    std::shared_ptr<entities::TableEntity> table;
};

// A 2 x 2 table of texts in model space, its first row in the title style of a style of its own
// whose cell styles, like one cell's override, use the text style "Notes".
std::shared_ptr<entities::TableEntity> AddTable(CadDocument &doc)
{
    // The block, the text style and the table style are put into the document before the table
    // that refers to them.
    auto block = std::make_shared<BlockRecord>("*T1");
    doc.BlockRecords()->Add(block);
    auto notes = std::make_shared<TextStyle>("Notes");
    doc.TextStyles()->Add(notes);
    auto style = std::make_shared<TableStyle>("Schedule");
    style->SetDescription(std::string("door schedule"));
    style->TitleCellStyle().TextHeight = 5;
    style->TitleCellStyle().TextStyle = notes;
    style->TitleCellStyle().HasData = true;
    style->DataCellStyle().HasData = true;
    style->DataCellStyle().TopBorder.ApplyBorder = true;
    style->DataCellStyle().TopBorder.LineWeight = LineWeightType::W50;
    doc.TableStyles()->Add(style);
    auto table = std::make_shared<entities::TableEntity>(block);
    table->SetStyle(style);
    auto &t = *table;
    t.SetInsertPoint({10, 20, 0});
    t.SetHorizontalDirection({1, 0, 0});
    t.Content()->SetName("Doors");
    for (int c = 0; c < 2; ++c) {
        entities::TableEntity::Column column;
        column.Name = "C";
        column.Name += std::to_string(c);
        // Widths of 30 and 31 and, below, heights of 8 and 9 differ so that a swap of rows or
        // columns is noticed.
        column.Width = 30 + c;
        t.Columns().push_back(column);
    }
    for (int r = 0; r < 2; ++r) {
        entities::TableEntity::Row row;
        row.Height = 8 + r;
        for (int c = 0; c < 2; ++c) {
            TableCell cell;
            cell.ToolTip = "tip " + std::to_string(r) + std::to_string(c);
            CellContent content;
            content.ContentType = TableCellContentType::Value;
            // The texts count through the cells row by row: row 1, column 0 holds D2, because 1 *
            // 2 + 0 = 2.
            content.CadValue.SetValue(std::string("D") + std::to_string(r * 2 + c), CadValueType::String);
            cell.Contents.push_back(content);
            row.Cells.push_back(cell);
        }
        t.Rows().push_back(row);
    }
    // The mark is set without any link behind it. This is enough for the writer to report that a
    // data link isn't written, and the cell comes back without the mark.
    t.Rows()[1].Cells[1].HasLinkedData = true;
    // Joins the two cells of the first row: row 0 only, from column 0 to column 1.
    t.MergedCellRanges().push_back({0, 0, 0, 1});
    t.SetHasBreadData(true);
    t.BreakData().BreakSpacing = 2.5;
    t.BreakData().Heights.push_back({40, {1, 2, 3}});
    t.BreakRowRanges().push_back({{4, 5, 6}, 0, 1});
    // Assigned after the title style has its text height and text style. In the file the row
    // refers to the style by id, and reading matches it to the title style again.
    t.Rows()[0].CellStyle = style->TitleCellStyle();
    // This is a reference into the row's vector, so it is taken only after all rows and cells have
    // been added; adding more could move them.
    TableCell &styled = t.Rows()[0].Cells[1];
    styled.StyleOverride.HasData = true;
    styled.StyleOverride.TextHeight = 3.5;
    styled.StyleOverride.TextStyle = notes;
    // The format of the content is separate from the override of the cell, and each has its own
    // text style reference, so both are set.
    styled.Contents[0].Format.HasData = true;
    styled.Contents[0].Format.TextStyle = notes;
    doc.ModelSpace()->Entities().Add(table);
    return table;
}

TableDrawing MakeTable()
{
    TableDrawing d;
    d.table = AddTable(*d.doc);
    return d;
}

} // namespace

// The table of AddTable as read back, with its style, row style and cell text styles.
void ExpectTable(const CadDocument &back, const std::vector<std::string> &written,
                 const std::vector<std::string> &read)
{
    // The table is searched by kind alone, so the document read back should hold no later table
    // than the one from AddTable.
    auto table = Find<entities::TableEntity>(back);
    ASSERT_TRUE(table) << ::testing::PrintToString(written) << ::testing::PrintToString(read);
    ExpectXYZ(table->InsertPoint(), {10, 20, 0});
    EXPECT_EQ(table->Content()->Name(), "Doors");
    ASSERT_EQ(table->Columns().size(), 2u);
    EXPECT_EQ(table->Columns()[1].Name, "C1");
    EXPECT_EQ(table->Columns()[1].Width, 31);
    ASSERT_EQ(table->Rows().size(), 2u);
    EXPECT_EQ(table->Rows()[1].Height, 9);
    ASSERT_EQ(table->Rows()[1].Cells.size(), 2u);
    const auto &cell = table->Rows()[1].Cells[0];
    EXPECT_EQ(cell.ToolTip.value_or(""), "tip 10");
    ASSERT_EQ(cell.Contents.size(), 1u);
    EXPECT_EQ(std::get<std::string>(cell.Contents[0].CadValue.Value()), "D2");
    // The link mark is dropped, while the contents of that cell must still be there, as the next
    // check shows.
    EXPECT_FALSE(table->Rows()[1].Cells[1].HasLinkedData);
    EXPECT_EQ(table->Rows()[1].Cells[1].Contents.size(), 1u);
    ASSERT_EQ(table->MergedCellRanges().size(), 1u);
    EXPECT_EQ(table->MergedCellRanges()[0].RightColumnIndex, 1);
    EXPECT_TRUE(table->HasBreadData());
    EXPECT_EQ(table->BreakData().BreakSpacing, 2.5);
    ASSERT_EQ(table->BreakData().Heights.size(), 1u);
    EXPECT_EQ(table->BreakData().Heights[0].Height, 40);
    ASSERT_EQ(table->BreakRowRanges().size(), 1u);
    EXPECT_EQ(table->BreakRowRanges()[0].EndRowIndex, 1);

    // The style, and the title style the first row takes by its id.
    auto style = table->Style();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Name(), "Schedule");
    EXPECT_EQ(style->Description().value_or(""), "door schedule");
    EXPECT_EQ(style->TitleCellStyle().TextHeight, 5);
    ASSERT_TRUE(style->TitleCellStyle().TextStyle);
    EXPECT_EQ(style->TitleCellStyle().TextStyle->Name(), "Notes");
    EXPECT_TRUE(style->DataCellStyle().TopBorder.ApplyBorder);
    EXPECT_EQ(style->DataCellStyle().TopBorder.LineWeight, LineWeightType::W50);
    ASSERT_TRUE(table->Rows()[0].CellStyle);
    // The id 1 belongs to the title style. The text height proves that the row got the settings of
    // that style and not just its number.
    EXPECT_EQ(table->Rows()[0].CellStyle->Id, 1);
    EXPECT_EQ(table->Rows()[0].CellStyle->TextHeight, 5);
    EXPECT_FALSE(table->Rows()[1].CellStyle);
    // A cell's override and its content's format keep their text style.
    const auto &styled = table->Rows()[0].Cells[1];
    EXPECT_TRUE(styled.StyleOverride.HasData);
    EXPECT_EQ(styled.StyleOverride.TextHeight, 3.5);
    ASSERT_TRUE(styled.StyleOverride.TextStyle);
    EXPECT_EQ(styled.StyleOverride.TextStyle->Name(), "Notes");
    ASSERT_EQ(styled.Contents.size(), 1u);
    ASSERT_TRUE(styled.Contents[0].Format.TextStyle);
    EXPECT_EQ(styled.Contents[0].Format.TextStyle->Name(), "Notes");
    ASSERT_TRUE(table->Rows()[1].Cells[0].StyleOverride.TextStyle);
    // This cell had no override at all. It still comes back with a text style, the default one of
    // the document.
    EXPECT_EQ(table->Rows()[1].Cells[0].StyleOverride.TextStyle->Name(), "Standard");
}

class DwgComplexTableRoundTrip : public ::testing::TestWithParam<ACadVersion> {};

TEST_P(DwgComplexTableRoundTrip, TableContentComesBack)
{
    const ACadVersion version = GetParam();
    TableDrawing d = MakeTable();
    // The writer's notes are kept in the section, so the message about the data link can be looked
    // for without reading the file again.
    Section section = WriteSection(*d.doc, version);
    // A data link is not written; the cell keeps its contents.
    EXPECT_NE(std::find_if(section.notes.begin(), section.notes.end(),
                           [](const std::string &n) { return n.find("data link") != std::string::npos; }),
              section.notes.end());
    std::vector<std::string> notes;
    auto back = ReadSection(section, *d.doc, version, &notes);
    ExpectTable(*back, section.notes, notes);
}

// Only versions from R2010 on are listed, since no table record is written for the older ones.
INSTANTIATE_TEST_SUITE_P(Versions, DwgComplexTableRoundTrip,
                         ::testing::Values(ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032),
                         [](const auto &info) { return std::string(VersionName(info.param)); });

TEST(DwgComplexRecords, TablesOnlyFromR2010AndTheirReservedFields)
{
    {
        TableDrawing d = MakeTable();
        Section section = WriteSection(*d.doc, ACadVersion::AC1018);
        // The table is left out as a whole: its handle isn't in the map, so a reader of an R2004
        // section doesn't meet a partial record.
        EXPECT_FALSE(section.map.count(d.table->Handle()));
    }
    for (ACadVersion version : {ACadVersion::AC1024, ACadVersion::AC1027}) {
        SCOPED_TRACE(VersionName(version));
        TableDrawing d = MakeTable();
        Probe p(*d.doc, version);
        auto &r = p.reader.Open(*d.table);
        ExpectXYZ(r.Read3BitDouble(), {10, 20, 0});
        // Scale factors of 1 are shortened to two bits with the value 3; no doubles follow for
        // them.
        EXPECT_EQ(r.Read2Bits(), 3); // scale 1, 1, 1
        r.ReadBitDouble();
        r.Read3BitDouble();
        EXPECT_FALSE(r.ReadBit()); // no attributes
        EXPECT_EQ(r.ReadByte(), 0);
        EXPECT_EQ(r.ReadBitLong(), 0);
        // The field in this place differs in type: a single bit in R2010 and a packed number in
        // R2013. Reading the wrong one would break the name of the content that follows.
        if (version == ACadVersion::AC1024) {
            EXPECT_TRUE(r.ReadBit());
        } else {
            EXPECT_EQ(r.ReadBitLong(), 0);
        }
        EXPECT_EQ(r.ReadVariableText(), "Doors");
    }
}

// ---- tables of the older form ----------------------------------------------------------------

namespace {

// Writes a table record of the older form: the common and insert data, then the test's fields.
class OldTableWriter : public DwgObjectWriter {
public:
    using DwgObjectWriter::DwgObjectWriter;
    // Writes everything up to the table's own fields and then calls the test with the record's
    // writer. registerObject ends the record and notes its position, so it must come last; what
    // the callback writes before it belongs to this record. The callback's second argument is
    // passed on to the colour writes.
    template <class F> void Write(entities::TableEntity &table, F fields)
    {
        writeSectionStart();
        writeCommonEntityData(table);
        writeCommonInsertData(table);
        fields(*_writer, R2004Pre);
        registerObject(table);
    }
    // Makes the writer's own value routine reachable from the test, so that cell values have the
    // layout of the version being written.
    void Value(const CadValue &value) { writeCadValue(value); }
};

void writeCadValueOf(OldTableWriter &writer, const CadValue &value) { writer.Value(value); }

class TableProbe : public DwgObjectReader {
public:
    using DwgObjectReader::DwgObjectReader;
    // The counterpart to OldTableWriter: the template holds the table together with handles that
    // aren't looked up yet, such as the style and the attributes.
    std::shared_ptr<io::CadTableEntityTemplate> Read(uint64_t handle)
    {
        getEntityType(_map.at(handle));
        return std::dynamic_pointer_cast<io::CadTableEntityTemplate>(readTableEntity());
    }
};

} // namespace

TEST(DwgComplexRecords, OlderTableFormIsReadWithItsCellsAndOverrides)
{
    using document::DwgReferenceType;
    for (ACadVersion version : {ACadVersion::AC1018, ACadVersion::AC1021}) {
        SCOPED_TRACE(VersionName(version));
        const bool r2007 = version == ACadVersion::AC1021;
        CadDocument doc;
        auto block = std::make_shared<BlockRecord>("*T2");
        doc.BlockRecords()->Add(block);
        auto table = std::make_shared<entities::TableEntity>(block);
        doc.ModelSpace()->Entities().Add(table);
        doc.UpdateDxfClasses(false);
        // The version has to be set before the writer is made, as the writer decides by it how
        // text and colours are laid out.
        doc.Header()->SetVersion(version);
        const uint64_t style = doc.TableStyles()->GetEntry("Standard")->Handle();
        auto stream = std::make_shared<io::MemoryStream>();
        OldTableWriter writer(stream, doc, io::TextEncoding::Windows1252());
        writer.Write(*table, [&](dwg::IDwgStreamWriter &w, bool textColor) {
            // From here on the test plays the part of the missing writer for this form. The number
            // and order of the calls must match what the reader takes, because no field carries a
            // name or a length.
            w.WriteBitShort(3);
            w.Write3BitDouble({1, 0, 0});
            w.WriteBitLong(2); // columns
            w.WriteBitLong(1); // rows
            // As two columns and one row were announced, two widths and one height follow: 30, 40
            // and then 8.
            w.WriteBitDouble(30);
            w.WriteBitDouble(40);
            w.WriteBitDouble(8);
            w.HandleReference(DwgReferenceType::HardPointer, style);
            // A text cell: inline text before R2007, with alignment, height and top border overrides.
            w.WriteBitShort(1);
            // The fields of a cell in order: edge flags 5, not merged, fits automatically, the two
            // border sizes, the rotation and a null reference to a value.
            w.WriteByte(5);
            w.WriteBit(false);
            w.WriteBit(true);
            w.WriteBitLong(0);
            w.WriteBitLong(0);
            w.WriteBitDouble(0);
            w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
            // R2007 leaves out the text here and stores it in the value at the end of the cell.
            // Both ways must lead to the same content, Door.
            if (!r2007) w.WriteVariableText("Door");
            w.WriteBit(true);
            // With these four bits the reader takes, in this order, the virtual edge flags 2, the
            // alignment 5, the height 2.5, and the colour, weight and visibility of the top
            // border. A visibility of 0 makes the border invisible.
            w.WriteBitLong(0x1 | 0x20 | 0x40 | 0x400);
            w.WriteByte(2);
            w.WriteBitShort(5);
            w.WriteBitDouble(2.5);
            w.WriteCmColor(Color(int16_t(3)), textColor);
            w.WriteBitShort(50);
            w.WriteBitShort(0); // not visible
            if (r2007) {
                w.WriteBitLong(0);
                CadValue value;
                value.SetValue(std::string("Door"), CadValueType::String);
                writeCadValueOf(writer, value);
            }
            // A block cell with one attribute and no overrides.
            w.WriteBitShort(2);
            // The block cell is merged, has sizes of 3 and 4 and is turned by 0.5. Instead of a
            // text it continues with a block scale of 2 and a list of attributes.
            w.WriteByte(0);
            w.WriteBit(true);
            w.WriteBit(false);
            w.WriteBitLong(3);
            w.WriteBitLong(4);
            w.WriteBitDouble(0.5);
            w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
            w.WriteBitDouble(2);
            w.WriteBit(true);
            w.WriteBitShort(1);
            // The handle belongs to no object. It only has to show up unchanged in the cell's
            // template, since nothing is resolved in this test.
            w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0x99));
            w.WriteBitShort(0);
            w.WriteVariableText("A1");
            w.WriteBit(false);
            if (r2007) {
                w.WriteBitLong(0);
                // In R2007 even an empty value is written and gives the cell one content; in R2004
                // the block cell ends with none.
                writeCadValueOf(writer, CadValue());
            }
            // Table overrides: the header suppressed (read before the flow direction), the title colour.
            w.WriteBit(true);
            // Three bits are set and three values follow, lowest bit first. The bit for
            // suppressing the title isn't set, so that setting must stay false.
            w.WriteBitLong(0x2 | 0x4 | 0x20);
            w.WriteBit(true);
            w.WriteBitShort(1);
            w.WriteCmColor(Color(int16_t(1)), textColor);
            // Border colours of two borders, no line weights, the visibility of one.
            w.WriteBit(true);
            // The number of set bits is the number of colours to be read, here two. The three
            // border groups each begin with their own mark, so the missing weights take a single
            // bit.
            w.WriteBitLong(0x1 | 0x4);
            w.WriteCmColor(Color(int16_t(2)), textColor);
            w.WriteCmColor(Color(int16_t(4)), textColor);
            w.WriteBit(false);
            w.WriteBit(true);
            w.WriteBitLong(0x20000);
            w.WriteBitShort(1);
        });
        CadDocument target(false);
        target.SetHeader(std::make_shared<CadHeader>(target));
        dwg::DwgDocumentBuilder builder(version, target, {});
        TableProbe reader(version, builder,
                          dwg::DwgStreamReaderBase::GetStreamHandler(version, std::make_shared<io::MemoryStream>(stream->ToArray()),
                                                                     io::TextEncoding::Windows1252()),
                          {}, writer.Map(), doc.Classes());
        auto tmpl = reader.Read(table->Handle());
        ASSERT_TRUE(tmpl);
        const auto &back = *tmpl->TableEntity();
        EXPECT_EQ(back.ValueFlag(), 3);
        // The style is still a handle in the template. Comparing it shows that the reference is
        // read at its right place among the handles of the record.
        EXPECT_EQ(tmpl->StyleHandle.value_or(0), style);
        ASSERT_EQ(back.Columns().size(), 2u);
        EXPECT_EQ(back.Columns()[1].Width, 40);
        ASSERT_EQ(back.Rows().size(), 1u);
        EXPECT_EQ(back.Rows()[0].Height, 8);
        ASSERT_EQ(back.Rows()[0].Cells.size(), 2u);
        const auto &text = back.Rows()[0].Cells[0];
        EXPECT_EQ(text.Type, CellType::Text);
        EXPECT_EQ(text.EdgeFlags, 5);
        EXPECT_TRUE(text.AutoFit);
        ASSERT_EQ(text.Contents.size(), 1u);
        EXPECT_EQ(std::get<std::string>(text.Contents[0].CadValue.Value()), "Door");
        EXPECT_EQ(text.VirtualEdgeFlag, 2);
        EXPECT_EQ(static_cast<int>(text.StyleOverride.CellAlignment), 5);
        EXPECT_EQ(text.StyleOverride.TextHeight, 2.5);
        EXPECT_EQ(text.StyleOverride.TopBorder.Color, Color(int16_t(3)));
        EXPECT_EQ(text.StyleOverride.TopBorder.LineWeight, LineWeightType::W50);
        EXPECT_TRUE(text.StyleOverride.TopBorder.IsInvisible);
        const auto &blockCell = back.Rows()[0].Cells[1];
        EXPECT_EQ(blockCell.Type, CellType::Block);
        EXPECT_EQ(blockCell.MergedValue, 1);
        EXPECT_EQ(blockCell.BorderWidth, 3);
        EXPECT_EQ(blockCell.BorderHeight, 4);
        EXPECT_EQ(blockCell.Rotation, 0.5);
        EXPECT_EQ(blockCell.BlockScale, 2);
        EXPECT_EQ(blockCell.Contents.size(), r2007 ? 1u : 0u);
        ASSERT_EQ(tmpl->CadTableCellTemplates.size(), 2u);
        // The attribute is kept as a pair of handle and text in the template of the second cell;
        // its index isn't kept.
        EXPECT_EQ(tmpl->CadTableCellTemplates[1]->AttributeHandles,
                  (std::vector<std::pair<uint64_t, std::string>>{{0x99, "A1"}}));
        EXPECT_TRUE(back.OverrideFlag());
        ASSERT_TRUE(back.Content()->StyleOverride());
        EXPECT_TRUE(back.Content()->StyleOverride()->SuppressHeaderRow());
        EXPECT_FALSE(back.Content()->StyleOverride()->SuppressTitle());
        EXPECT_TRUE(back.OverrideBorderColor());
        EXPECT_FALSE(back.OverrideBorderLineWeight());
        EXPECT_TRUE(back.OverrideBorderVisibility());
    }
}

// ---- whole files ----------------------------------------------------------------------------

namespace {

const ACadVersion kWritable[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                 ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

// Writes a whole file into memory. The stream must stay open, because its contents are fetched
// after the writer is done. Notes are added to the caller's list, so one list can collect both
// writing and reading.
io::Bytes WriteDwg(const std::shared_ptr<CadDocument> &doc, std::vector<std::string> &notes)
{
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, doc);
    writer.Configuration().CloseStream = false;
    writer.OnNotification.Add([&notes](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
    writer.Write();
    return out->ToArray();
}

std::shared_ptr<CadDocument> ReadDwg(const io::Bytes &bytes, std::vector<std::string> &notes)
{
    dwg::DwgReader reader(std::make_shared<io::MemoryStream>(bytes),
                          [&notes](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
    reader.Configuration().Failsafe = false;
    return reader.Read();
}

std::string DxfText(const std::shared_ptr<CadDocument> &doc, ACadVersion version)
{
    // This changes the version of the caller's document and not just of the output, so whatever is
    // written from it next uses the same version.
    doc->Header()->SetVersion(version);
    auto stream = std::make_shared<io::MemoryStream>();
    dxf::DxfWriter::Write(stream, doc, false);
    const io::Bytes bytes = stream->ToArray();
    return std::string(bytes.begin(), bytes.end());
}

using Groups = std::vector<std::pair<int, std::string>>;

// The records of the kinds in DXF text, by "TYPE HANDLE", each with its groups after the handle
// up to the next record.
std::map<std::string, Groups> DxfRecords(const std::string &text, const std::set<std::string> &kinds)
{
    // DXF text is a series of line pairs, a code and then its value. Groups are collected only
    // while a record of a wanted kind is open, and a pair with code 0 closes it.
    std::istringstream in(text);
    std::map<std::string, Groups> out;
    std::string code, value, type;
    Groups *current = nullptr;
    bool kept = false;
    int reactors = 0;
    while (std::getline(in, code) && std::getline(in, value)) {
        // Only the value is freed of a carriage return. The code line doesn't need it, since stoi
        // skips leading blanks and stops at the first character that isn't a digit.
        if (!value.empty() && value.back() == '\r') value.pop_back();
        const int c = std::stoi(code);
        if (c == 0) {
            type = value;
            kept = kinds.count(value) != 0;
            current = nullptr;
            continue;
        }
        if (!kept) continue;
        // The first code 5 of a record is its handle and opens the entry; a later code 5 is an
        // ordinary group. The pointer stays valid while entries are added, because a std::map
        // doesn't move its elements.
        if (c == 5 && !current) {
            // Image reactors are made anew on each write: they are told apart by their order.
            current = &out[type == "IMAGEDEF_REACTOR" ? type + " #" + std::to_string(reactors++) : type + " " + value];
            continue;
        }
        if (current) current->emplace_back(c, value);
    }
    return out;
}

// Each group ends with a blank, the last one too. The pattern for fit data in Kept relies on this.
std::string Text(const Groups &groups)
{
    std::string out;
    for (const auto &[c, v] : groups) out += std::to_string(c) + "=" + v + " ";
    return out;
}

// The groups without what DWG of the version does not keep (the image reactors' handles,
// which each write makes anew, aside).
std::string Kept(const std::string &key, const Groups &groups, ACadVersion version)
{
    // The key starts with the kind, so "HATCH 2F" gives HATCH.
    const std::string kind = key.substr(0, key.find(' '));
    Groups kept;
    bool reactors = false;
    // Both sides of a comparison go through this filter, so a group removed here is not compared
    // at all. For a viewport before R2000 the loop stops once group 69 has been kept, and the view
    // data after it is ignored.
    for (const auto &[c, v] : groups) {
        // An R14 viewport record holds only its centre and size.
        if (kind == "VIEWPORT" && version < ACadVersion::AC1015 && !kept.empty() && kept.back().first == 69) break;
        // DWG keeps no viewport style sheet.
        if (kind == "VIEWPORT" && c == 1) continue;
        // From R2010 a leader has no box.
        if (kind == "LEADER" && version >= ACadVersion::AC1024 && (c == 40 || c == 41)) continue;
        // Group 102 opens the reactor list with its name and closes it with a brace, which turns
        // the mark off again. Within the list the handles are replaced by a word, so their number
        // still counts but not their values.
        if (c == 102) reactors = v == "{ACAD_REACTORS";
        if ((kind == "IMAGE" && c == 360) || (reactors && c == 330)) {
            kept.emplace_back(c, "reactor");
            continue;
        }
        kept.emplace_back(c, v);
    }
    // A spline with fit data, as in "97=3 11=0 21=10 11=-1.5 21=5 ...", is reduced to "97=0 ".
    // Group 97 also counts boundary objects, but there a reference follows and not a point, so
    // that count is left as it is.
    std::string text = Text(kept);
    // Spline edges carry fit data only from R2010.
    if (kind == "HATCH" && version < ACadVersion::AC1024)
        text = std::regex_replace(text, std::regex("97=[1-9][0-9]* (1[123]=\\S+ 2[123]=\\S+ )+"), "97=0 ");
    return text;
}


} // namespace

TEST(DwgComplexWholeFile, EveryRecordComesBackFromAWholeFileInEveryWritableVersion)
{
    for (ACadVersion version : kWritable) {
        SCOPED_TRACE(VersionName(version));
        Drawing d = MakeDrawing();
        // Tables are written from R2010 on, so for older versions the drawing goes without one and
        // no note about it is expected.
        if (version >= ACadVersion::AC1024)
            AddTable(*d.doc);
        d.doc->Header()->SetVersion(version);
        std::vector<std::string> notes;
        const io::Bytes file = WriteDwg(d.doc, notes);
        auto back = ReadDwg(file, notes);
        // In a whole file the clip polyline is always present, so the viewport's boundary has to
        // be found from R2000 on.
        ExpectEveryRecord(d, *back, version, true, notes);
        if (version >= ACadVersion::AC1024)
            ExpectTable(*back, notes, {});
        // The cell's data link is reported as not written; nothing else is.
        const std::string link = "The data link of a table cell is not written; the cell keeps its contents.";
        // Exactly one, as a single cell of the table carries the mark; a second note would mean
        // that the cell was written twice.
        EXPECT_EQ(std::count(notes.begin(), notes.end(), link), version >= ACadVersion::AC1024 ? 1 : 0);
        for (const auto &n : notes)
            if (n != "Object type not implemented Ostrel.Objects.MultiLeaderStyle" && n != link) ADD_FAILURE() << n;
    }
}

// The two versions the library reads but does not write: whole files of the same records.
TEST(DwgComplexWholeFile, EveryRecordComesBackFromWholeR13AndR2007Files)
{
    for (ACadVersion version : {ACadVersion::AC1012, ACadVersion::AC1021}) {
        SCOPED_TRACE(VersionName(version));
        Drawing d = MakeDrawing();
        std::vector<std::string> notes;
        // The bytes come from the test's own writers for these versions, and only the reading side
        // is the library's normal one. The version in the header is checked next, to be sure that
        // the intended format was read.
        auto back = ReadDwg(version == ACadVersion::AC1012 ? ::dwg_test::WriteR13(d.doc) : ::dwg_test::WriteR2007(d.doc), notes);
        EXPECT_EQ(back->Header()->Version(), version);
        ExpectEveryRecord(d, *back, version, true, notes);
        for (const auto &n : notes)
            if (n != "Object type not implemented Ostrel.Objects.MultiLeaderStyle") ADD_FAILURE() << n;
    }
}

// DXF read, written as DWG, read back and written as DXF again: the records of this family and
// what they point at give the same DXF groups, except what DWG does not keep.
TEST(DwgComplexWholeFile, DrawingConvertsFromDxfThroughDwgToTheSameDxf)
{
    const std::set<std::string> kinds = {"HATCH", "VIEWPORT", "LEADER", "OLE2FRAME", "IMAGE", "WIPEOUT",
                                         "PDFUNDERLAY", "ACAD_TABLE", "TABLESTYLE", "IMAGEDEF", "IMAGEDEF_REACTOR",
                                         "PDFDEFINITION", "LWPOLYLINE", "LAYER"};
    for (ACadVersion version : kWritable) {
        SCOPED_TRACE(VersionName(version));
        Drawing d = MakeDrawing();
        if (version >= ACadVersion::AC1024)
            AddTable(*d.doc);
        const std::string first = DxfText(d.doc, version);
        // The drawing takes a detour through DXF first, and the comparison is made with the DXF of
        // this second document. What the DXF reader itself changes is then on both sides, and only
        // losses from DWG can make a difference.
        auto source = dxf::DxfReader::Read(std::make_shared<io::MemoryStream>(io::Bytes(first.begin(), first.end())), nullptr);
        const std::string dxf = DxfText(source, version);
        std::vector<std::string> notes;
        auto back = ReadDwg(WriteDwg(source, notes), notes);
        for (const auto &n : notes)
            if (n != "Object type not implemented Ostrel.Objects.MultiLeaderStyle" && n.find("data link") == std::string::npos)
                ADD_FAILURE() << n;
        const auto want = DxfRecords(dxf, kinds);
        const auto got = DxfRecords(DxfText(back, version), kinds);
        // A lower limit on the number of records, so that an empty or badly split text can't make
        // the loops below pass without comparing anything.
        EXPECT_GE(want.size(), version >= ACadVersion::AC1024 ? 14u : 12u);
        for (const auto &[key, groups] : want) {
            SCOPED_TRACE(key);
            const auto found = got.find(key);
            // Goes on with the next record, so one run lists all the missing ones.
            if (found == got.end()) {
                ADD_FAILURE() << "missing";
                continue;
            }
            EXPECT_EQ(Kept(key, found->second, version), Kept(key, groups, version));
        }
        // The other direction: a record that exists only after the DWG step would not be noticed
        // by the loop above.
        for (const auto &[key, groups] : got)
            EXPECT_TRUE(want.count(key)) << key << " is new";
    }
}

// ---- outside check --------------------------------------------------------------------------

namespace {

// Returns what the command prints, with its error output mixed in. The exit status isn't reported,
// and if the command can't be started the text is empty, so callers have to recognise success by
// the text itself.
std::string RunCommand(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Our DXF as ezdxf reads it: "TYPE HANDLE LAYER" for each hatch, image, viewport and leader of
// every layout.
const char *kEzdxfComplex = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for layout in doc.layouts:
    for e in layout:
        if e.dxftype() in ('HATCH', 'IMAGE', 'VIEWPORT', 'LEADER'):
            print(e.dxftype(), e.dxf.handle.upper(), e.dxf.layer)
)PY";

// The hatch boundaries of our DXF (first file) that the outside reader's DXF export (second
// file) does not hold, then "COMPARED n". Hatches are matched by pattern name (the export gives
// new handles); each path is compared by its flags, and an edge path by its line, arc and
// ellipse edges: the export writes neither spline edges nor the vertices of polyline paths.
const char *kEzdxfBoundaries = R"PY(
import sys, ezdxf
def r(v):
    return round(float(v), 6) + 0.0
def p(v):
    return tuple(r(c) for c in v)
def edge(e):
    if e.type == 1: return ('line', p(e.start), p(e.end))
    if e.type == 2: return ('arc', p(e.center), r(e.radius), r(e.start_angle), r(e.end_angle), bool(e.ccw))
    if e.type == 3: return ('ellipse', p(e.center), p(e.major_axis), r(e.ratio), r(e.start_angle), r(e.end_angle), bool(e.ccw))
    return None
def hatches(name):
    out = {}
    for layout in ezdxf.readfile(name).layouts:
        for h in layout.query('HATCH'):
            paths = []
            for path in h.paths:
                edges = tuple(x for x in (edge(e) for e in getattr(path, 'edges', [])) if x is not None)
                paths.append((int(path.path_type_flags), edges))
            out.setdefault(h.dxf.pattern_name, []).append(paths)
    return out
ours, outside = hatches(sys.argv[1]), hatches(sys.argv[2])
count = 0
for name, items in ours.items():
    for paths in items:
        count += sum(1 + len(edges) for _, edges in paths)
        if paths not in outside.get(name, []): print(name, paths, 'outside:', outside.get(name))
print('COMPARED', count)
)PY";

} // namespace

TEST(DwgComplexOutside, OutsideReaderListsTheRecordsAndHatchBoundariesOfOurDxf)
{
    const std::string package = outside_test::OutsideReaderPackage();
    // The process number keeps test runs that happen at the same time out of each other's files.
    const std::string dir = testing::TempDir() + "dwg_complex_outside_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string listing = dir + "/list.py", boundaries = dir + "/boundaries.py";
    // The stream is a temporary and is closed at the end of the statement, so the script is
    // complete on disk before it is run.
    std::ofstream(listing) << kEzdxfComplex;
    std::ofstream(boundaries) << kEzdxfBoundaries;
    const std::set<std::string> kinds = {"HATCH", "IMAGE", "VIEWPORT", "LEADER"};
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024, ACadVersion::AC1027,
                                ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(version));
        Drawing d = MakeDrawing();
        // From R2007 the outside reader reads text styles as other programs write them: with a
        // font file and a last height.
        auto standard = (*d.doc->TextStyles())["Standard"];
        standard->SetFilename("txt");
        standard->SetLastHeight(2.5);
        // Every entity gets a layer of its own, so the layer name in the listings also tells
        // whether the layer reference was read from the right place.
        auto layer = [&](const std::string &name) {
            auto l = std::make_shared<Layer>(name);
            d.doc->Layers()->Add(l);
            return l;
        };
        d.hatch->SetLayer(layer("Hatching"));
        d.gradient->SetLayer(layer("Fills"));
        d.image->SetLayer(layer("Photos"));
        d.leader->SetLayer(layer("Notes"));
        d.viewport->SetLayer(layer("Sheets"));
        d.doc->Header()->SetVersion(version);
        const std::string base = dir + "/complex_" + VersionName(version);
        // Both files are written from one document, so handles agree between them and the two
        // listings can be compared line by line. The outside reader gets the DWG, ezdxf the DXF.
        dwg::DwgWriter::Write(base + ".dwg", d.doc);
        dxf::DxfWriter::Write(base + ".dxf", d.doc, false);
        const std::string outside = RunCommand("LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                               "/bridge/tests/tools/dwg_outside_entities.mjs' '" + base + ".dwg' '" +
                                               base + ".outside.dxf'");
        // The first line of the output must report success. It is then cut off, and the remaining
        // lines are filtered by kind.
        ASSERT_EQ(outside.rfind("OK ", 0), 0u) << "@mlightcad/libdxfrw-web (node): " << outside;
        // Multisets keep repeated lines, so an entity listed twice by one side makes the
        // comparison fail.
        std::multiset<std::string> theirs, ours;
        std::istringstream outsideLines(outside.substr(outside.find('\n') + 1));
        for (std::string line; std::getline(outsideLines, line);)
            if (kinds.count(line.substr(0, line.find(' ')))) theirs.insert(line);
        const std::string ezdxf = RunCommand("/usr/bin/python3 '" + listing + "' '" + base + ".dxf'");
        std::istringstream ourLines(ezdxf);
        for (std::string line; std::getline(ourLines, line);) {
            // Error output is part of the text, so a line that doesn't start with a known kind is
            // most likely a message from Python and ends the test with the full output shown.
            ASSERT_TRUE(kinds.count(line.substr(0, line.find(' ')))) << "python3-ezdxf: " << ezdxf;
            ours.insert(line);
        }
        // Two hatches, the image, the leader, the sheet's viewport and the layout's own.
        EXPECT_EQ(ours.size(), 6u) << ezdxf;
        EXPECT_EQ(theirs, ours);
        EXPECT_EQ(theirs.count("HATCH " + HandleHex(d.hatch->Handle()) + " Hatching"), 1u);

        // The order of the files matters: the hatches of the first are looked for in the second,
        // not the other way round.
        const std::string differences =
            RunCommand("/usr/bin/python3 '" + boundaries + "' '" + base + ".dxf' '" + base + ".outside.dxf'");
        const size_t last = differences.rfind("COMPARED ");
        ASSERT_NE(last, std::string::npos) << "python3-ezdxf: " << differences;
        // The number starts after the nine characters of the mark. The pattern hatch has two paths
        // and the gradient hatch one; the edges counted are line, arc and ellipse, while the
        // spline is passed over: 3 + 3 = 6.
        EXPECT_EQ(std::stoi(differences.substr(last + 9)), 6) << differences; // three paths, three edges
        EXPECT_EQ(differences.substr(0, last), "");
    }
    // Reached only if no ASSERT failed above; after such a failure the files remain in the
    // directory and can be looked at.
    std::filesystem::remove_all(dir);
}

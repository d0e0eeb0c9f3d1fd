// Hatch, leader, multiline and dimension records of the DXF writer: their groups, and every
// version and form read and audited by python3-ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "document/mline_style.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf_writer_support.h"
#include "entities/dimension_kinds.h"
#include "entities/hatch.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "entities/mline.h"
#include "io/cad_exception.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;
using entities::Hatch;
using entities::HatchBoundaryPath;

namespace {

// Takes base-class pointers, so one brace list can mix edge kinds, as {spline, closing} does
// below. The list order is the order the written edges are checked in.
std::shared_ptr<HatchBoundaryPath> pathOf(std::vector<std::shared_ptr<HatchBoundaryPath::Edge>> edges)
{
    return std::make_shared<HatchBoundaryPath>(edges);
}

// Builds the same outline in two forms: one closed four-vertex polyline edge, or four separate
// line edges. The writer must treat them differently: the polyline form is expected to give path
// type 92 2 and 93 4 vertices, the line form 92 0 and 93 4 edges.
std::shared_ptr<HatchBoundaryPath> square(double size, bool asPolyline)
{
    if (asPolyline)
        return pathOf({std::make_shared<HatchBoundaryPath::Polyline>(
            std::vector<math::XYZ>{{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}}, true)});
    std::vector<std::shared_ptr<HatchBoundaryPath::Edge>> edges;
    const math::XY corners[] = {{0, 0}, {size, 0}, {size, size}, {0, size}};
    // The modulo closes the loop: for i = 3 the edge runs from {0, size} back to corner 0.
    for (int i = 0; i < 4; ++i)
        edges.push_back(std::make_shared<HatchBoundaryPath::Line>(corners[i], corners[(i + 1) % 4]));
    return pathOf(edges);
}

// Returns a new hatch on each call, so a test may clear or replace its paths without touching
// another test. No pattern is set here, yet the head check below expects the name SOLID.
std::shared_ptr<Hatch> solidHatch()
{
    auto hatch = std::make_shared<Hatch>();
    hatch->SetIsSolid(true);
    hatch->SetPatternType(entities::HatchPatternType::SolidFill);
    hatch->Paths().push_back(square(4, true));
    return hatch;
}

std::shared_ptr<entities::HatchPattern> ansi31()
{
    auto pattern = std::make_shared<entities::HatchPattern>("ANSI31");
    entities::HatchPattern::Line line;
    line.SetAngle(M_PI / 4);
    line.SetOffset({-2.2450640303, 2.2450640303});
    line.DashLengths() = {1.5, -0.5};
    pattern->Lines().push_back(line);
    return pattern;
}

// The records of one kind written into model space of a fresh document.
std::vector<std::vector<Group>> writeRecords(const std::vector<std::shared_ptr<entities::Entity>> &list,
                                             const std::string &name,
                                             ACadVersion version = ACadVersion::AC1032)
{
    auto doc = std::make_shared<document::CadDocument>(version);
    // The document gets the entity itself, not a copy made here. Tests that write the same entity
    // a second time therefore pass in a Clone().
    for (const auto &e : list) doc->ModelSpace()->Entities().Add(e);
    // Looks in the ENTITIES section alone, so a record of the same name elsewhere in the output
    // would not be counted.
    return Records(Section(Groups(Write(doc).bytes), "ENTITIES"), name);
}

// The groups of a record from the kind marker on.
std::vector<Group> body(const std::vector<Group> &record, const std::string &marker)
{
    // Stops at the first matching marker but returns everything up to the end of the record, so
    // groups of later subclasses are included too.
    for (size_t i = 0; i < record.size(); ++i)
        if (record[i].code == 100 && record[i].value == marker)
            return std::vector<Group>(record.begin() + i, record.end());
    // A missing marker gives an empty list, so a later comparison with expected values fails
    // instead of matching groups from another part of the record.
    return {};
}

// Keeps the values as text and in record order. Comparisons therefore pin both the number
// formatting ("0", "0.5") and the order of repeated codes.
std::vector<std::string> valuesOf(const std::vector<Group> &groups, int code)
{
    std::vector<std::string> out;
    for (const auto &g : groups)
        if (g.code == code) out.push_back(g.value);
    return out;
}

} // namespace

// Angles go in as radians and come out as degrees in groups 50 and 51. A full circle must keep a
// difference of 360 between the two: if both ends were reduced to one turn separately, they would
// coincide and the arc would read as empty.
TEST(DxfWriterHatch, BoundaryArcsKeepFullTurnsRecognisable)
{
    // In the second case 90 to 450 degrees becomes -270 to 90: the end is brought back into one
    // turn and the start moves by the same 360. The third case shows that a negative start stays
    // negative (-90 to 0) instead of becoming 270.
    struct Case {
        double start, end;
        const char *s, *e;
    } cases[] = {
        {0, 2 * M_PI, "0", "360"},
        {M_PI / 2, M_PI / 2 + 2 * M_PI, "-270", "90"},
        {-M_PI / 2, 0, "-90", "0"},
        {M_PI / 2, M_PI, "90", "180"},
    };
    for (const auto &c : cases) {
        auto hatch = solidHatch();
        // Drops the square that solidHatch() adds, so the hatch holds just the two edges under
        // test.
        hatch->Paths().clear();
        auto arc = std::make_shared<HatchBoundaryPath::Arc>();
        arc->Radius = 2;
        arc->StartAngle = c.start;
        arc->EndAngle = c.end;
        arc->CounterClockWise = true;
        // The ellipse gets the same angles as the arc, so both edge kinds must follow the same
        // rule for full turns.
        auto ellipse = std::make_shared<HatchBoundaryPath::Ellipse>();
        ellipse->MajorAxisEndPoint = {3, 0};
        ellipse->RadiusRatio = 0.5;
        ellipse->StartAngle = c.start;
        ellipse->EndAngle = c.end;
        hatch->Paths().push_back(pathOf({arc}));
        hatch->Paths().push_back(pathOf({ellipse}));
        const auto records = writeRecords({hatch}, "HATCH");
        ASSERT_EQ(records.size(), 1u);
        const auto b = body(records[0], "AcDbHatch");
        // Two equal values are expected: the first comes from the arc path, the second from the
        // ellipse path, in the order the paths were added.
        EXPECT_EQ(valuesOf(b, 50), (std::vector<std::string>{c.s, c.s})) << c.start << " " << c.end;
        EXPECT_EQ(valuesOf(b, 51), (std::vector<std::string>{c.e, c.e})) << c.start << " " << c.end;
    }
}

TEST(DxfWriterHatch, PathsEdgesAndPatternGroups)
{
    // A solid hatch whose only path is one polyline: no pattern part, no edge count.
    {
        const auto b = body(writeRecords({solidHatch()}, "HATCH")[0], "AcDbHatch");
        // Compares the first twelve groups as one block because their order matters as well as
        // their values. The slice ends with the path count (91) and the type of the first path
        // (92).
        const std::vector<Group> head(b.begin(), b.begin() + 12);
        EXPECT_EQ(head, (std::vector<Group>{{100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"},
                                           {210, "0"}, {220, "0"}, {230, "1"}, {2, "SOLID"},
                                           {70, "1"}, {71, "0"}, {91, "1"}, {92, "2"}}));
        EXPECT_EQ(b[12], (Group{72, "0"})); // has-bulge, not an edge type
        EXPECT_EQ(b[13], (Group{73, "1"}));
        EXPECT_EQ(b[14], (Group{93, "4"}));
        // The Z of a polyline vertex carries its bulge. All four are 0 here, so 72 is 0 and no
        // vertex writes a 42.
        EXPECT_FALSE(HasCode(b, 42));
        // 52, 41, 77 and 78 belong to the pattern part, which a solid fill leaves out. 47 is the
        // pixel size, which the next test expects for a derived path.
        for (int code : {52, 41, 77, 78, 47}) EXPECT_FALSE(HasCode(b, code)) << code;
    }
    // Four line edges, a bulged polyline, a pattern turned by -pi/4 with a line at 2 pi.
    {
        auto hatch = std::make_shared<Hatch>();
        hatch->SetPattern(ansi31());
        // Pattern() hands out the hatch's own pattern, so the change made to its line further down
        // reaches the written record.
        auto pattern = hatch->Pattern();
        hatch->Paths().push_back(square(10, false));
        hatch->Paths().push_back(pathOf({std::make_shared<HatchBoundaryPath::Polyline>(
            std::vector<math::XYZ>{{2, 2, 0.5}, {4, 2, 0}, {4, 4, 0}}, true)}));
        // Set after the pattern, so the line angle is not turned with it.
        hatch->SetPatternAngle(-M_PI / 4);
        pattern->Lines()[0].SetAngle(2 * M_PI);
        hatch->SeedPoints() = {{1, 1}, {3, 3}};
        const auto b = body(writeRecords({hatch}, "HATCH")[0], "AcDbHatch");
        size_t at = 0;
        while (at < b.size() && b[at].code != 92) ++at;
        // Skips to the first path and takes 23 groups: 92 and 93, four line edges of five groups
        // each, and the closing 97.
        const std::vector<Group> lines(b.begin() + at, b.begin() + at + 23);
        std::vector<Group> expected{{92, "0"}, {93, "4"}};
        // The corners of square(10, false) as they should appear in the text. Edge i runs from
        // corner i to corner j, so the last one goes from (0, 10) back to (0, 0).
        const char *xs[] = {"0", "10", "10", "0"}, *ys[] = {"0", "0", "10", "10"};
        for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            expected.insert(expected.end(), {{72, "1"}, {10, xs[i]}, {20, ys[i]}, {11, xs[j]}, {21, ys[j]}});
        }
        expected.push_back({97, "0"});
        EXPECT_EQ(lines, expected);
        // A single bulge of 0.5 is enough to make all three vertices write a 42, including the two
        // whose bulge is 0.
        EXPECT_EQ(valuesOf(b, 42), (std::vector<std::string>{"0.5", "0", "0"}));
        // The pattern angle of -45 degrees is written as its positive equivalent, 360 - 45 = 315.
        EXPECT_EQ(valuesOf(b, 52), (std::vector<std::string>{"315"}));
        // A line angle of exactly one full turn stays 360 and is not reduced to 0.
        EXPECT_EQ(valuesOf(b, 53), (std::vector<std::string>{"360"}));
        EXPECT_EQ(valuesOf(b, 78), (std::vector<std::string>{"1"}));
        EXPECT_EQ(valuesOf(b, 49), (std::vector<std::string>{"1.5", "-0.5"}));
        EXPECT_EQ(valuesOf(b, 98), (std::vector<std::string>{"2"}));
        EXPECT_FALSE(HasCode(b, 450)) << "a pattern with lines and a gradient that is off and empty";
        // A gradient that is on follows the pattern and the seed points.
        const auto copy = std::dynamic_pointer_cast<Hatch>(hatch->Clone());
        // No gradient was ever set on this hatch, yet GetGradientColor() returns an object that
        // can be switched on. The change is made on a clone because the hatch itself already sits
        // in the first document.
        copy->GetGradientColor()->SetEnabled(true);
        const auto on = body(writeRecords({copy}, "HATCH")[0], "AcDbHatch");
        const auto seeds = std::find(on.begin(), on.end(), Group{98, "2"});
        // Guards the index below. If 98 is not found, the distance is 0 and the test stops here
        // instead of reading past the end.
        ASSERT_GT(on.end() - seeds, 5);
        // Position 5 is the first group after the seed points: 98, then a 10 and 20 pair for each
        // of the two points.
        EXPECT_EQ(seeds[5], (Group{450, "1"}));
        // The gradient name closes the record, so nothing may be written after it.
        EXPECT_EQ(on.back().code, 470);
    }
}

TEST(DxfWriterHatch, SplineEdgesPixelSizeAndGradient)
{
    auto hatch = solidHatch();
    auto spline = std::make_shared<HatchBoundaryPath::Spline>();
    spline->Degree = 3;
    // A cubic spline with four control points needs 4 + 3 + 1 = 8 knots. Four equal knots at each
    // end make the curve start and end on its outer control points.
    spline->Knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // The third component is the weight of the control point, not a height.
    spline->ControlPoints = {{0, 0, 1}, {1, 2, 1}, {3, 2, 1}, {4, 0, 1}};
    // Leads from the end of the spline back to its start, which closes the loop.
    auto closing = std::make_shared<HatchBoundaryPath::Line>(math::XY{4, 0}, math::XY{0, 0});
    auto derived = pathOf({spline, closing});
    derived->SetFlags(entities::BoundaryPathFlags::Derived);
    // Assigning the list replaces the square from solidHatch(), so the group counts below come
    // from this path alone.
    hatch->Paths() = {derived};
    auto gradient = std::make_shared<entities::HatchGradientPattern>("LINEAR");
    gradient->SetEnabled(true);
    // One colour given by index and one by RGB, because they are written differently: both get a
    // 63, but just the RGB one gets a 421.
    gradient->Colors().emplace_back(0.0, document::Color(int16_t(5)));
    gradient->Colors().emplace_back(1.0, document::Color(255, 0, 0));
    hatch->SetGradientColor(gradient);

    const auto b = body(writeRecords({hatch}, "HATCH", ACadVersion::AC1018)[0], "AcDbHatch");
    // Non-rational without fit points: no weights, 97 0 and no tangents.
    EXPECT_EQ(valuesOf(b, 94), (std::vector<std::string>{"3"}));
    EXPECT_EQ(valuesOf(b, 96), (std::vector<std::string>{"4"}));
    EXPECT_FALSE(HasCode(b, 42));
    EXPECT_FALSE(HasCode(b, 12));
    // The first 97 is the spline's count of fit points, the second the path's count of source
    // objects. Both are written even though they are 0.
    EXPECT_EQ(valuesOf(b, 97), (std::vector<std::string>{"0", "0"}));
    // A derived path writes the pixel size even when it is 0.
    EXPECT_EQ(valuesOf(b, 47), (std::vector<std::string>{"0"}));
    // The RGB colour also needs an index for group 63: pure red becomes 1.
    EXPECT_EQ(valuesOf(b, 63), (std::vector<std::string>{"5", "1"}));
    // The low 24 bits are the FF0000 of Color(255, 0, 0). The value is written as a signed 32-bit
    // integer, and since the top bit is set the text is negative: -1023475712.
    EXPECT_EQ(valuesOf(b, 421), (std::vector<std::string>{std::to_string(int32_t(0xC2FF0000u))}));
    EXPECT_EQ(valuesOf(b, 470), (std::vector<std::string>{"LINEAR"}));
    EXPECT_EQ(valuesOf(b, 450), (std::vector<std::string>{"1"}));

    const auto copy = std::dynamic_pointer_cast<Hatch>(hatch->Clone());
    // The same hatch written as AC1015 must drop the whole gradient block, so the loop below
    // checks the full range of codes from 450 to 470.
    const auto old = body(writeRecords({copy}, "HATCH", ACadVersion::AC1015)[0], "AcDbHatch");
    for (int code = 450; code <= 470; ++code) EXPECT_FALSE(HasCode(old, code)) << code;
}

// A hatch with pattern lines and a gradient keeps both through DXF (R2004 on), as ezdxf reads it.
TEST(DxfWriterHatch, PatternLinesAndGradientBothComeBack)
{
    // The process id keeps test runs that go on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("ostrel_dxfw_pg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The indented lines run once per file inside the script's check function, and the last
    // argument names the values to report. They come back as fields[0] and fields[1] of each row.
    std::string script = EzdxfAuditScript(
        "    h = msp.query('HATCH').first\n"
        "    g = h.gradient\n"
        "    desc = '%s:%d:%d' % (h.dxf.pattern_name, len(h.pattern.lines) if h.pattern else 0, len(h.seeds))\n"
        "    grad = '%s:%d' % (g.name, g.number_of_colors) if g else '-'\n",
        "desc, grad");
    // AC1015 is the version without gradient groups, AC1018 the first one with them.
    for (const ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1032}) {
        auto doc = std::make_shared<document::CadDocument>(version);
        SCOPED_TRACE(doc->Header()->ToString());
        auto hatch = std::make_shared<Hatch>();
        hatch->SetPattern(ansi31());
        hatch->Paths().push_back(square(10, false));
        hatch->SeedPoints() = {{1, 1}};
        auto gradient = std::make_shared<entities::HatchGradientPattern>("SPHERICAL");
        gradient->SetEnabled(true);
        gradient->SetAngle(0.5);
        gradient->Colors().emplace_back(0.0, document::Color(int16_t(5)));
        gradient->Colors().emplace_back(1.0, document::Color(255, 128, 0));
        hatch->SetGradientColor(gradient);
        doc->ModelSpace()->Entities().Add(hatch);
        const std::string text = Write(doc).bytes;

        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto back = dxf::DxfReader::Read(
            std::make_shared<io::MemoryStream>(std::vector<uint8_t>(text.begin(), text.end())), &config);
        // Finds the hatch by the handle it had when written, so this also relies on the writer and
        // the reader both keeping handles.
        auto read = std::dynamic_pointer_cast<Hatch>(back->GetCadObject(hatch->Handle()));
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->Pattern());
        EXPECT_EQ(read->Pattern()->Name(), "ANSI31");
        ASSERT_EQ(read->Pattern()->Lines().size(), 1u);
        EXPECT_EQ(read->Pattern()->Lines()[0].DashLengths(), (std::vector<double>{1.5, -0.5}));
        const auto back_gradient = read->GetGradientColor();
        // Even the AC1015 file must give a gradient object back. What differs there is that it is
        // not enabled.
        ASSERT_TRUE(back_gradient);
        if (version >= ACadVersion::AC1018) {
            EXPECT_TRUE(back_gradient->Enabled());
            EXPECT_EQ(back_gradient->Name(), "SPHERICAL");
            EXPECT_EQ(back_gradient->Angle(), 0.5);
            ASSERT_EQ(back_gradient->Colors().size(), 2u);
            EXPECT_EQ(back_gradient->Colors()[0].GetColor(), document::Color(int16_t(5)));
            EXPECT_EQ(back_gradient->Colors()[1].Value(), 1.0);
        } else {
            EXPECT_FALSE(back_gradient->Enabled()); // no gradient groups before R2004
        }
        const auto path = dir / (doc->Header()->ToString() + ".dxf");
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before Python opens it.
        std::ofstream(path, std::ios::binary) << text;
        script += "check('" + path.string() + "')\n";
    }
    // Python is started once, after all files exist, and works through the check calls collected
    // in the loop.
    const EzdxfAudit audit = RunEzdxfAudit(script);
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    // Without this count, a file that gave no row would go unnoticed, because the loop below
    // checks just the rows that came back.
    EXPECT_EQ(audit.rows.size(), 3u);
    for (const auto &[path, fields] : audit.rows) {
        ASSERT_EQ(fields.size(), 2u) << path;
        // Pattern name, number of pattern lines and number of seed points.
        EXPECT_EQ(fields[0], "ANSI31:1:1") << path;
        // The version is recognised by the file name. SPHERICAL:2 is the gradient name with its
        // two colours.
        EXPECT_EQ(fields[1], path.find("AC1015") == std::string::npos ? "SPHERICAL:2" : "-") << path;
    }
    // After a failed expectation the files stay on disk, so they can be opened and examined.
    if (!HasFailure()) std::filesystem::remove_all(dir);
}

TEST(DxfWriterLeaderMLine, LeaderHookLineAndMLineSegments)
{
    // g74 is the expected hook line direction (Same gives 1, Opposite 0) and g75 tells whether
    // there is a hook line. In the second case the step from the last vertex (4, 5) to the one
    // before it (5, 5) is (1, 0), along the horizontal direction, so 75 is 1. In the third it is
    // (-1, 0), so 75 is 0. A single vertex has no such step.
    struct Case {
        std::vector<math::XYZ> vertices;
        entities::HookLineDirection direction;
        const char *g74, *g75;
    } cases[] = {
        {{{0, 0, 0}}, entities::HookLineDirection::Opposite, "0", "0"},
        // The second-to-last vertex lies along the horizontal direction from the last one.
        {{{0, 0, 0}, {5, 5, 0}, {4, 5, 0}}, entities::HookLineDirection::Same, "1", "1"},
        {{{0, 0, 0}, {5, 5, 0}, {6, 5, 0}}, entities::HookLineDirection::Opposite, "0", "0"},
        // Coinciding last vertices have no direction: written without a hook line.
        {{{0, 0, 0}, {5, 5, 0}, {5, 5, 0}}, entities::HookLineDirection::Opposite, "0", "0"},
    };
    for (const auto &c : cases) {
        auto leader = std::make_shared<entities::Leader>();
        leader->Vertices() = c.vertices;
        leader->SetHookLineDirection(c.direction);
        const auto records = writeRecords({leader}, "LEADER");
        ASSERT_EQ(records.size(), 1u) << c.vertices.size();
        const auto b = body(records[0], "AcDbLeader");
        EXPECT_EQ(valuesOf(b, 3), (std::vector<std::string>{"Standard"}));
        EXPECT_EQ(valuesOf(b, 74), (std::vector<std::string>{c.g74}));
        EXPECT_EQ(valuesOf(b, 75), (std::vector<std::string>{c.g75}));
        // The vertex count must agree with the number of 10 groups that follow, for the one-vertex
        // leader as well.
        EXPECT_EQ(valuesOf(b, 76), (std::vector<std::string>{std::to_string(c.vertices.size())}));
        EXPECT_EQ(valuesOf(b, 10).size(), c.vertices.size());
    }

    auto mline = std::make_shared<entities::MLine>();
    entities::MLine::Vertex v;
    v.SetPosition({1, 2, 0});
    v.SetDirection({1, 0, 0});
    v.SetMiter({0, 1, 0});
    entities::MLine::Vertex::Segment segment;
    segment.Parameters() = {0, 0.5};
    v.Segments().push_back(segment);
    mline->Vertices().push_back(v);
    const auto b = body(writeRecords({mline}, "MLINE")[0], "AcDbMline");
    // Read from the style so that the test does not depend on how many elements Standard has.
    // Group 73 must give this number even though the vertex below holds one segment.
    const size_t elements = mline->Style()->Elements().size();
    EXPECT_EQ(valuesOf(b, 2), (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(valuesOf(b, 340).size(), 1u);
    EXPECT_EQ(valuesOf(b, 73), (std::vector<std::string>{std::to_string(elements)}));
    size_t at = 0;
    while (at < b.size() && b[at].code != 11) ++at;
    // Makes sure that at least 13 groups remain, the length of the expected list. The comparison
    // then runs to the end of the record, so extra groups after the vertex would fail too.
    ASSERT_LT(at + 13, b.size() + 1);
    EXPECT_EQ(std::vector<Group>(b.begin() + at, b.end()),
              (std::vector<Group>{{11, "1"}, {21, "2"}, {31, "0"}, {12, "1"}, {22, "0"}, {32, "0"},
                                  {13, "0"}, {23, "1"}, {33, "0"}, {74, "2"}, {41, "0"}, {41, "0.5"},
                                  {75, "0"}}));
}

namespace {

// Hatches of every fill and edge kind, two leaders and a multiline.
std::shared_ptr<document::CadDocument> annotationDocument(ACadVersion version)
{
    auto doc = std::make_shared<document::CadDocument>(version);
    // The order in which entities are added here is the order in which the audit's description
    // strings list them.
    auto &entities = doc->ModelSpace()->Entities();

    entities.Add(solidHatch());

    auto pattern = std::make_shared<Hatch>();
    pattern->SetPattern(ansi31());
    pattern->SetPatternScale(2);
    pattern->Paths().push_back(square(10, false));
    pattern->SeedPoints() = {{5, 5}};
    entities.Add(pattern);

    // Puts all the boundary kinds into one hatch, one path each, with the spline sharing its path
    // with a closing line. The audit reads them back in this order as EA/EE/ESL/P3.
    auto edges = std::make_shared<Hatch>();
    auto gradient = std::make_shared<entities::HatchGradientPattern>("CYLINDER");
    gradient->SetEnabled(true);
    gradient->Colors().emplace_back(0.0, document::Color(int16_t(5)));
    gradient->Colors().emplace_back(1.0, document::Color(255, 128, 0));
    edges->SetGradientColor(gradient);
    edges->SetIsSolid(true);
    auto arc = std::make_shared<HatchBoundaryPath::Arc>();
    arc->Center = {20, 0};
    arc->Radius = 2;
    arc->EndAngle = 2 * M_PI;
    arc->CounterClockWise = true;
    edges->Paths().push_back(pathOf({arc}));
    auto ellipse = std::make_shared<HatchBoundaryPath::Ellipse>();
    ellipse->Center = {30, 0};
    ellipse->MajorAxisEndPoint = {3, 0};
    ellipse->RadiusRatio = 0.5;
    ellipse->EndAngle = 2 * M_PI;
    ellipse->CounterClockWise = true;
    edges->Paths().push_back(pathOf({ellipse}));
    auto spline = std::make_shared<HatchBoundaryPath::Spline>();
    spline->Degree = 3;
    spline->IsRational = true;
    spline->Knots = {0, 0, 0, 0, 1, 1, 1, 1};
    // Weights of 0.5 on the inner points, together with IsRational, bring out the weight groups
    // that the plain spline in the earlier test must not have.
    spline->ControlPoints = {{40, 0, 1}, {41, 2, 0.5}, {43, 2, 0.5}, {44, 0, 1}};
    spline->FitPoints = {{40, 0}, {44, 0}};
    spline->StartTangent = {0, 1};
    spline->EndTangent = {0, -1};
    edges->Paths().push_back(pathOf({spline, std::make_shared<HatchBoundaryPath::Line>(
                                                 math::XY{44, 0}, math::XY{40, 0})}));
    // A bulge of 1 turns the side from (50, 0) to (52, 0) into a half circle.
    edges->Paths().push_back(pathOf({std::make_shared<HatchBoundaryPath::Polyline>(
        std::vector<math::XYZ>{{50, 0, 1}, {52, 0, 0}, {52, 2, 0}}, true)}));
    edges->SeedPoints() = {{20, 0}, {30, 0}};
    entities.Add(edges);

    auto leader = std::make_shared<entities::Leader>();
    // The vertex before the last lies to the left of it, so this leader has no hook line and the
    // audit reports 3:0.
    leader->Vertices() = {{0, 0, 0}, {5, 5, 0}, {8, 5, 0}};
    leader->SetArrowHeadEnabled(true);
    entities.Add(leader);
    // The last two vertices coincide, which leaves no direction to work with. The file must still
    // pass the audit.
    auto stuck = std::make_shared<entities::Leader>();
    stuck->Vertices() = {{0, 0, 0}, {2, 2, 0}, {2, 2, 0}};
    entities.Add(stuck);

    auto mline = std::make_shared<entities::MLine>();
    mline->SetStartPoint({0, 10, 0});
    mline->SetFlags(entities::MLineFlags::HasVertices);
    for (double x : {0.0, 10.0, 20.0}) {
        entities::MLine::Vertex v;
        v.SetPosition({x, 10, 0});
        v.SetDirection({1, 0, 0});
        v.SetMiter({0, 1, 0});
        mline->Vertices().push_back(v);
    }
    entities.Add(mline);
    // The segments are filled in after the multiline was added, so their number follows the style
    // it has as part of the document. Each vertex gets one segment per style element.
    for (auto &v : mline->Vertices()) {
        for (size_t i = 0; i < mline->Style()->Elements().size(); ++i) {
            entities::MLine::Vertex::Segment s;
            // The first parameter is the element's distance from the vertex along the miter: 0.5
            // for element 0 and -0.5 for the others. The second one starts the line at that point.
            s.Parameters() = {i == 0 ? 0.5 : -0.5, 0};
            v.Segments().push_back(s);
        }
    }
    return doc;
}

} // namespace

TEST(DxfWriterAnnotationsEzdxf, EveryVersionAndFormPassesTheAudit)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_annot_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const ACadVersion versions[] = {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021,
                                    ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};
    // Builds one description per hatch: name, solid flag, paths, seed count, pattern line count
    // and gradient. A polyline path becomes P with its vertex count, other paths E with the first
    // letter of each edge type, so a spline and a line give ESL. The extra argument, gradient,
    // tells check whether to ask ezdxf for a gradient at all.
    std::string script = EzdxfAuditScript(
        "    hs = msp.query('HATCH')\n"
        "    desc = []\n"
        "    for h in hs:\n"
        "        kinds = []\n"
        "        for p in h.paths:\n"
        "            if p.type.name == 'POLYLINE': kinds.append('P%d' % len(p.vertices))\n"
        "            else: kinds.append('E' + ''.join(e.type.name[0] for e in p.edges))\n"
        "        g = h.gradient\n"
        "        pat = h.pattern.lines if h.pattern else []\n"
        "        desc.append('%s:%d:%s:%d:%d:%s' % (h.dxf.pattern_name, h.dxf.solid_fill, '/'.join(kinds),\n"
        "            len(h.seeds), len(pat), ((g.name or 'none') if g else '-') if gradient else '-'))\n"
        "    ls = ['%d:%d' % (len(l.vertices), l.dxf.has_hookline) for l in msp.query('LEADER')]\n"
        "    ms = ['%s:%d' % (m.dxf.style_name, len(m.vertices)) for m in msp.query('MLINE')]\n",
        "','.join(desc), ','.join(ls), ','.join(ms)", ", gradient");
    size_t files = 0;
    for (const ACadVersion version : versions) {
        for (const bool binary : {false, true}) {
            auto doc = annotationDocument(version);
            // The suffix a or b keeps the text and binary files of one version apart.
            const auto path = dir / (doc->Header()->ToString() + (binary ? "b" : "a") + ".dxf");
            // ezdxf's audit deletes a dimension without its picture block: the writer makes them.
            dxf::DxfWriterConfiguration config;
            config.UpdateDimensionsInModel = true;
            dxf::DxfWriter::Write(path.string(), doc, binary, &config);
            script += "check('" + path.string() + "', " +
                      (version >= ACadVersion::AC1018 ? "True" : "False") + ")\n";
            ++files;
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    for (const auto &[path, fields] : audit.rows) {
        ASSERT_EQ(fields.size(), 3u) << path;
        const std::string &hatches = fields[0], &leaders = fields[1], &mlines = fields[2];
        const bool gradient = path.find("AC1015") == std::string::npos;
        // From AC1018 on the plain solid hatch reports a gradient without a name ("none"), while
        // the hatch with pattern lines reports no gradient at all ("-"). This matches the missing
        // 450 in the group test above.
        EXPECT_EQ(hatches, std::string("SOLID:1:P4:0:0:") + (gradient ? "none" : "-") +
                               ",ANSI31:0:ELLLL:1:1:-,SOLID:1:EA/EE/ESL/P3:2:0:" +
                               (gradient ? "CYLINDER" : "-"))
            << path;
        EXPECT_EQ(leaders, "3:0,3:0") << path;
        EXPECT_EQ(mlines, "Standard:3") << path;
    }
    // Compares with the number of files written, two forms for each of six versions, so a file
    // that produced no row is noticed.
    EXPECT_EQ(audit.rows.size(), files);
    std::filesystem::remove_all(dir);
}

namespace {

// An edge of a class the writer does not know.
class OddEdge : public HatchBoundaryPath::Edge {
public:
    // Claims to be a line although the class is not one. The write can therefore fail as expected
    // only if the writer goes by the class and not by Type().
    HatchBoundaryPath::EdgeType Type() const override { return HatchBoundaryPath::EdgeType::Line; }
    void ApplyTransform(const math::Transform &) override {}
    std::shared_ptr<Edge> Clone() const override { return std::make_shared<OddEdge>(); }
    math::BoundingBox GetBoundingBox() const override { return {}; }
    std::shared_ptr<entities::Entity> ToEntity() const override { return nullptr; }
    void AppendCrossingPieces(std::vector<HatchBoundaryPath::CrossingPiece> &) const override {}
};

} // namespace

TEST(DxfWriterHatch, AnEdgeOfAnUnknownClassEndsTheWrite)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    // The first path is the ordinary square, so the error has to come from the second path, after
    // a valid one.
    auto hatch = solidHatch();
    hatch->Paths().push_back(pathOf({std::make_shared<OddEdge>()}));
    doc->ModelSpace()->Entities().Add(hatch);
    // A try block is used instead of EXPECT_THROW because both the kind and the message of the
    // exception are checked.
    try {
        Write(doc);
        // Reached only when Write() returns normally, which counts as a failure.
        ADD_FAILURE() << "no exception";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_NE(e.Message().find("Unknown Hatch.BoundaryPath.Edge type "), std::string::npos);
        EXPECT_NE(e.Message().find("OddEdge"), std::string::npos) << e.Message();
    }
}

TEST(DxfWriterDimension, KindPartsAndCommonGroups)
{
    using namespace entities;
    auto linear = std::make_shared<DimensionLinear>();
    linear->SetFirstPoint({0, 0, 0});
    linear->SetSecondPoint({0, 10, 0});
    linear->SetRotation(M_PI / 2);
    // The placeholder "<>" must be written to group 1 unchanged, while the empty text of the
    // aligned dimension must give no group 1.
    linear->SetText(std::string("<>"));
    auto aligned = std::make_shared<DimensionAligned>(math::XYZ{0, 0, 0}, math::XYZ{3, 4, 0});
    aligned->SetText(std::string());
    auto radius = std::make_shared<DimensionRadius>();
    // Radius and diameter get identical input, so their records can be compared below and may
    // differ in the subclass marker.
    radius->SetAngleVertex({5, 0, 0});
    radius->SetLeaderLength(2);
    auto diameter = std::make_shared<DimensionDiameter>();
    diameter->SetAngleVertex({5, 0, 0});
    diameter->SetLeaderLength(2);
    auto arc = std::make_shared<DimensionArc>();
    arc->SetStartAngle(0.25);
    arc->SetEndAngle(1.5);
    auto ordinate = std::make_shared<DimensionOrdinate>();
    ordinate->SetFeatureLocation({1, 2, 0});
    ordinate->SetLeaderEndpoint({1, 5, 0});

    // The two versions lie on either side of the change checked below: groups 74 and 75 are
    // expected from AC1021 on and not in AC1018.
    for (const ACadVersion version : {ACadVersion::AC1018, ACadVersion::AC1021}) {
        auto doc = std::make_shared<document::CadDocument>(version);
        std::vector<std::shared_ptr<Entity>> list{linear, aligned, radius, diameter, arc, ordinate};
        for (auto &e : list) {
            // The same six dimensions go into a new document in each round, so clones are added
            // and the originals stay unattached.
            auto copy = std::dynamic_pointer_cast<Entity>(e->Clone());
            doc->ModelSpace()->Entities().Add(copy);
        }
        const auto entitiesSection = Section(Groups(Write(doc).bytes), "ENTITIES");
        auto dims = Records(entitiesSection, "DIMENSION");
        const auto arcs = Records(entitiesSection, "ARC_DIMENSION");
        // Six dimensions were added, but the arc dimension has a record name of its own, which
        // leaves five under DIMENSION.
        ASSERT_EQ(dims.size(), 5u);
        ASSERT_EQ(arcs.size(), 1u);
        for (const auto &d : dims) {
            const bool flips = HasCode(d, 74) && HasCode(d, 75);
            EXPECT_EQ(flips, version >= ACadVersion::AC1021);
        }
        const auto tail = [](const std::vector<Group> &r, size_t n) {
            return std::vector<Group>(r.end() - n, r.end());
        };
        // The rotated dimension is the one whose marker comes after its points and angle, so the
        // record ends with it. The rotation of pi/2 is written as 90 degrees.
        EXPECT_EQ(tail(dims[0], 8), (std::vector<Group>{{13, "0"}, {23, "0"}, {33, "0"}, {14, "0"},
                                                       {24, "10"}, {34, "0"}, {50, "90"},
                                                       {100, "AcDbRotatedDimension"}}));
        EXPECT_EQ(valuesOf(dims[0], 1), (std::vector<std::string>{"<>"}));
        EXPECT_EQ(tail(dims[1], 7), (std::vector<Group>{{100, "AcDbAlignedDimension"}, {13, "0"}, {23, "0"},
                                                       {33, "0"}, {14, "3"}, {24, "4"}, {34, "0"}}));
        EXPECT_FALSE(HasCode(dims[1], 1));
        // Five groups from the end: the marker and the four that follow it. Apart from the marker
        // they must be equal for radius and diameter.
        const auto radial = tail(dims[2], 5), diametric = tail(dims[3], 5);
        EXPECT_EQ(radial[0], (Group{100, "AcDbRadialDimension"}));
        EXPECT_EQ(diametric[0], (Group{100, "AcDbDiametricDimension"}));
        EXPECT_EQ(std::vector<Group>(radial.begin() + 1, radial.end()),
                  std::vector<Group>(diametric.begin() + 1, diametric.end()));
        const auto a = body(arcs[0], "AcDbArcDimension");
        // These angles are written in radians as they were set, unlike the rotation in group 50
        // above.
        EXPECT_EQ(valuesOf(a, 40), (std::vector<std::string>{"0.25"}));
        EXPECT_EQ(valuesOf(a, 41), (std::vector<std::string>{"1.5"}));
        EXPECT_EQ(a.back(), (Group{71, "0"}));
        // The ordinate was added sixth but has index 4 here, because the arc dimension before it
        // is not in this list.
        EXPECT_EQ(tail(dims[4], 7), (std::vector<Group>{{100, "AcDbOrdinateDimension"}, {13, "1"}, {23, "2"},
                                                       {33, "0"}, {14, "1"}, {24, "5"}, {34, "0"}}));
    }
}

TEST(DxfWriterDimensionEzdxf, EveryKindPassesTheAuditInEveryVersion)
{
    using namespace entities;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_dim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The low four bits of dimtype hold the kind. The mask drops the flag bits above them, so the
    // result does not depend on which flags the writer sets.
    std::string script = EzdxfAuditScript(
        "    kinds = sorted('%d' % (d.dxf.dimtype & 15) for d in msp.query('DIMENSION'))\n",
        "','.join(kinds)");
    size_t files = 0;
    for (const ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021,
                                      ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032}) {
        for (const bool binary : {false, true}) {
            auto doc = std::make_shared<document::CadDocument>(version);
            auto linear = std::make_shared<DimensionLinear>();
            linear->SetSecondPoint({10, 0, 0});
            linear->SetDefinitionPoint({10, 5, 0});
            auto aligned = std::make_shared<DimensionAligned>(math::XYZ{0, 0, 0}, math::XYZ{3, 4, 0});
            auto radius = std::make_shared<DimensionRadius>();
            radius->SetAngleVertex({5, 0, 0});
            auto diameter = std::make_shared<DimensionDiameter>();
            diameter->SetAngleVertex({5, 0, 0});
            // The definition point lies opposite the angle vertex (5, 0, 0), which gives a
            // diameter of 10.
            diameter->SetDefinitionPoint({-5, 0, 0});
            auto ordinate = std::make_shared<DimensionOrdinate>();
            ordinate->SetFeatureLocation({1, 2, 0});
            ordinate->SetLeaderEndpoint({1, 5, 0});
            // The two points lie on the X and Y axes at equal distance from the origin.
            auto three = std::make_shared<DimensionAngular3Pt>();
            three->SetFirstPoint({5, 0, 0});
            three->SetSecondPoint({0, 5, 0});
            // The vector is spelled out with the base type because the six pointers have different
            // types and could not form one list otherwise.
            for (const std::shared_ptr<Entity> &e : std::vector<std::shared_ptr<Entity>>{
                     linear, aligned, radius, diameter, ordinate, three})
                doc->ModelSpace()->Entities().Add(e);
            const auto path = dir / (doc->Header()->ToString() + (binary ? "b" : "a") + ".dxf");
            // ezdxf's audit deletes a dimension without its picture block: the writer makes them.
            dxf::DxfWriterConfiguration config;
            config.UpdateDimensionsInModel = true;
            dxf::DxfWriter::Write(path.string(), doc, binary, &config);
            script += "check('" + path.string() + "')\n";
            ++files;
        }
    }
    const EzdxfAudit audit = RunEzdxfAudit(script);
    if (!audit.ran) FAIL() << "python3-ezdxf is not available";
    // In the order created, the kinds are 0 linear, 1 aligned, 4 radius, 3 diameter, 6 ordinate
    // and 5 three-point angular; the script sorts them. A dimension that the audit deleted would
    // show up as a missing digit.
    for (const auto &[path, fields] : audit.rows)
        EXPECT_EQ(fields, (std::vector<std::string>{"0,1,3,4,5,6"})) << path;
    EXPECT_EQ(audit.rows.size(), files);
    std::filesystem::remove_all(dir);
}

// Pattern explosion: lines clipped to the boundary by the even-odd rule, holes, curved and
// polyline loops, dashes and dots, and the total length against ezdxf's hatching.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "entities/hatch.h"
#include "entities/line.h"
#include "ezdxf_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::XY;
using math::XYZ;
using Path = Hatch::BoundaryPath;

namespace {

// Builds hatches from loops and pattern lines, explodes the pattern into line entities, and checks
// their number, ends and lengths against hand-worked values or ezdxf's total. polygonPath and
// patternLine make the parts and hatchOf joins them; ExplodePattern then cuts the pattern lines at
// the loops. The last test sends a script through runPython and rebuilds the same hatches from the
// tagged text it prints.
constexpr double kPi = 3.141592653589793;

// Corners are given without repeating the first one, since the last edge returns to it by itself.
// Without corners the path has no edges.
std::shared_ptr<Path> polygonPath(const std::vector<XY> &corners)
{
    auto path = std::make_shared<Path>();
    for (size_t i = 0; i < corners.size(); ++i)
        path->AddEdge(
            std::make_shared<Path::Line>(corners[i], corners[(i + 1) % corners.size()]));
    return path;
}

// The offset is in drawing coordinates and is not turned by the angle: lines at pi/2 with offset
// (-0.1, 0) stand 0.1 apart in X. Without dashes the line is unbroken.
HatchPattern::Line patternLine(double angle, XY base, XY offset, std::vector<double> dashes = {})
{
    HatchPattern::Line l;
    l.SetAngle(angle);
    l.SetBasePoint(base);
    l.SetOffset(offset);
    l.DashLengths() = std::move(dashes);
    return l;
}

// Pattern angle and scale are left at the values of a new hatch, so the lines are used just as
// they were passed in.
std::shared_ptr<Hatch> hatchOf(std::vector<std::shared_ptr<Path>> paths,
                               std::vector<HatchPattern::Line> lines)
{
    auto hatch = std::make_shared<Hatch>();
    auto pattern = std::make_shared<HatchPattern>("TEST");
    pattern->Lines() = std::move(lines);
    hatch->SetPattern(pattern);
    hatch->Paths() = std::move(paths);
    return hatch;
}

double length(const Line &l)
{
    return math::VectorExtensions::GetLength(l.EndPoint() - l.StartPoint());
}

// Lines start at Y = 0.5 and step by 1, giving 0.5 to 9.5. The half step keeps them off the
// horizontal sides, where a line would run along an edge.
TEST(HatchExplode, SquareGivesTenFullLines)
{
    auto hatch = hatchOf({polygonPath({XY(0, 0), XY(10, 0), XY(10, 10), XY(0, 10)})},
                         {patternLine(0, XY(0, 0.5), XY(0, 1))});
    hatch->SetColor(document::Color(3));
    const auto lines = hatch->ExplodePattern();
    ASSERT_EQ(lines.size(), 10u);
    std::vector<double> ys;
    for (const auto &l : lines) {
        ys.push_back(l->StartPoint().Y);
        EXPECT_EQ(l->StartPoint().Y, l->EndPoint().Y);
        EXPECT_NEAR(std::min(l->StartPoint().X, l->EndPoint().X), 0, 1e-12);
        EXPECT_NEAR(std::max(l->StartPoint().X, l->EndPoint().X), 10, 1e-12);
        EXPECT_EQ(l->StartPoint().Z, 0);
        EXPECT_EQ(l->GetColor(), document::Color(3));
        EXPECT_EQ(l->GetLineType()->Name(), "Continuous");
    }
    // Sorted because the test does not fix the order of the lines; the minimum and maximum above
    // leave their direction open in the same way.
    std::sort(ys.begin(), ys.end());
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(ys[i], 0.5 + i, 1e-12);
}

TEST(HatchExplode, NothingToExplode)
{
    const auto square = polygonPath({XY(0, 0), XY(1, 0), XY(1, 1), XY(0, 1)});
    auto noPattern = hatchOf({square}, {patternLine(0, XY(0, 0), XY(0, 0.1))});
    // Removed after building, so this hatch still has its loop and lacks only the pattern.
    noPattern->SetPattern(nullptr);
    struct Case {
        const char *name;
        std::shared_ptr<Hatch> hatch;
    } cases[] = {
        {"no pattern", noPattern},
        {"no lines", hatchOf({square}, {})},
        {"no paths", hatchOf({}, {patternLine(0, XY(0, 0), XY(0, 0.1))})},
        {"a path without edges",
         hatchOf({std::make_shared<Path>()}, {patternLine(0, XY(0, 0), XY(0, 0.1))})},
        {"dashes summing to zero", hatchOf({square}, {patternLine(0, XY(0, 0.5), XY(0, 1), {0, 0})})},
    };
    // Zero dashes are the case to watch: a round of length 0 never advances along the line, so it
    // has to give nothing instead of repeating without end.
    for (const Case &c : cases) EXPECT_TRUE(c.hatch->ExplodePattern().empty()) << c.name;
}

TEST(HatchExplode, HolesAndCurvedLoops)
{
    // A square with a square hole: lines through the hole split in two.
    auto framed = hatchOf({polygonPath({XY(0, 0), XY(10, 0), XY(10, 10), XY(0, 10)}),
                           polygonPath({XY(3, 3), XY(7, 3), XY(7, 7), XY(3, 7)})},
                          {patternLine(0, XY(0, 0.5), XY(0, 1))});
    double total = 0;
    const auto framedLines = framed->ExplodePattern();
    for (const auto &l : framedLines) total += length(*l);
    // The lines at 3.5, 4.5, 5.5 and 6.5 meet the hole and give two pieces each: 6 + 4 * 2 = 14.
    // Their length is 6 * 10 + 4 * 6 = 84, the area of the frame, as the lines are 1 apart.
    EXPECT_EQ(framedLines.size(), 14u);
    EXPECT_NEAR(total, 100 - 16, 1e-9);

    // An arch: a half circle on three sides of a rectangle. Vertical lines run unbroken from
    // the base to the arc.
    auto arch = std::make_shared<Path>();
    Path::Arc top;
    top.Radius = 1;
    top.EndAngle = kPi;
    top.CounterClockWise = true;
    arch->AddEdge(top.Clone());
    arch->AddEdge(std::make_shared<Path::Line>(XY(-1, 0), XY(-1, -2)));
    arch->AddEdge(std::make_shared<Path::Line>(XY(-1, -2), XY(1, -2)));
    arch->AddEdge(std::make_shared<Path::Line>(XY(1, -2), XY(1, 0)));
    const auto archLines =
        hatchOf({arch}, {patternLine(kPi / 2, XY(0.05, 0), XY(-0.1, 0))})->ExplodePattern();
    // X runs from -0.95 to 0.95 in steps of 0.1, so there are 20 lines. A chord closing the arc at
    // Y = 0 would add a crossing there and break them.
    ASSERT_EQ(archLines.size(), 20u);
    for (const auto &l : archLines) {
        const double x = l->StartPoint().X;
        EXPECT_NEAR(std::min(l->StartPoint().Y, l->EndPoint().Y), -2, 1e-12);
        EXPECT_NEAR(std::max(l->StartPoint().Y, l->EndPoint().Y), std::sqrt(1 - x * x), 1e-4);
    }

    // A disc from one circle, from one full ellipse of ratio 1 and from one polyline edge of
    // two half turns gives the same chords, also just below the start of the curves, where
    // their last samples end.
    Path::Arc circle;
    circle.Radius = 5;
    circle.EndAngle = 2 * kPi;
    circle.CounterClockWise = true;
    auto disc = std::make_shared<Path>();
    disc->AddEdge(circle.Clone());
    Path::Ellipse round;
    round.MajorAxisEndPoint = XY(5, 0);
    round.RadiusRatio = 1;
    round.EndAngle = 2 * kPi;
    round.CounterClockWise = true;
    auto ellipseDisc = std::make_shared<Path>();
    ellipseDisc->AddEdge(round.Clone());
    auto bulged = std::make_shared<Path>();
    // Bulge 1 on both vertices makes two half turns, from (5, 0) to (-5, 0) and, as the edge is
    // closed, back again.
    bulged->AddEdge(std::make_shared<Path::Polyline>(
        std::vector<XYZ>{XYZ(5, 0, 1), XYZ(-5, 0, 1)}, true));
    for (const auto &path : {disc, ellipseDisc, bulged}) {
        const auto lines =
            hatchOf({path}, {patternLine(0, XY(0, -0.05), XY(0, 1))})->ExplodePattern();
        // Y runs from -4.05 to 4.95 in steps of 1; the next line down, at -5.05, misses the disc.
        // The chord length is compared loosely, since the curves are followed through samples.
        ASSERT_EQ(lines.size(), 10u);
        for (const auto &l : lines) {
            const double y = l->StartPoint().Y;
            EXPECT_NEAR(length(*l), 2 * std::sqrt(25 - y * y), 1e-2) << y;
        }
    }
}

TEST(HatchExplode, DashesAndDots)
{
    auto hatch = hatchOf({polygonPath({XY(0, 0), XY(3, 0), XY(3, 1), XY(0, 1)})},
                         {patternLine(0, XY(0, 0.5), XY(0, 1), {0.5, -0.25, 0})});
    const auto lines = hatch->ExplodePattern();
    // Rounds of dash, gap and dot over a length of 3; the fourth dot would sit on the end.
    ASSERT_EQ(lines.size(), 7u);
    // One round is 0.5 + 0.25 + 0 = 0.75 long, so four fit into 3. That gives four dashes and
    // three dots, with the last dash running from 2.25 to 2.75.
    EXPECT_NEAR(lines[6]->EndPoint().X, 2.75, 1e-12);
    for (int i = 0; i < 3; ++i) {
        const Line &dash = *lines[2 * i];
        const Line &dot = *lines[2 * i + 1];
        EXPECT_NEAR(dash.StartPoint().X, 0.75 * i, 1e-12);
        EXPECT_NEAR(dash.EndPoint().X, 0.75 * i + 0.5, 1e-12);
        EXPECT_EQ(dash.GetLineType()->Name(), "Continuous");
        EXPECT_NEAR(dot.StartPoint().X, 0.75 * (i + 1), 1e-12);
        // A dot becomes a line of length 1e-12, not zero.
        EXPECT_NEAR(length(dot), 1e-12, 1e-15);
        // Dots keep the hatch's line type.
        EXPECT_EQ(dot.GetLineType()->Name(), hatch->GetLineType()->Name());
    }
    // The rhythm runs from the base point: a segment starting inside a dash finishes it.
    auto shifted = hatchOf({polygonPath({XY(0.25, 0), XY(1, 0), XY(1, 1), XY(0.25, 1)})},
                           {patternLine(0, XY(0, 0.5), XY(0, 1), {0.5, -0.25})});
    const auto rest = shifted->ExplodePattern();
    // Counted from X = 0, dashes cover 0 to 0.5 and 0.75 to 1.25. The boundary cuts them to 0.25
    // to 0.5 and 0.75 to 1.
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_NEAR(rest[0]->StartPoint().X, 0.25, 1e-12);
    EXPECT_NEAR(rest[0]->EndPoint().X, 0.5, 1e-12);
    EXPECT_NEAR(rest[1]->StartPoint().X, 0.75, 1e-12);
    EXPECT_NEAR(rest[1]->EndPoint().X, 1, 1e-12);
}

// The same boundaries and pattern lines hatched by ezdxf: a concave polygon with a hole
// whose vertices lie on pattern lines, and a wavy outline of 1,000 edges. The total length of
// the lines agrees.
TEST(HatchExplode, TotalLengthMatchesEzdxf)
{
    // The output is a stream of tagged records: B opens a loop, V adds a vertex to it, P gives a
    // pattern line and T ends the shape with ezdxf's total. repr prints numbers so that they read
    // back exactly.
    const std::string out = ostrel_test::runPython(R"(
import ezdxf, math
from ezdxf.render import hatching
doc = ezdxf.new()
wavy = []
for i in range(1000):
    a = 2 * math.pi * i / 1000
    r = 10 + math.sin(a * 25)
    wavy.append((r * math.cos(a), r * math.sin(a)))
shapes = [[[(0, 0), (10, 0), (10, 6), (5, 3), (0, 6)], [(2, 1), (4, 1), (4, 2), (2, 2)]],
          [wavy]]
for paths in shapes:
    h = doc.modelspace().add_hatch()
    h.set_pattern_fill("USER", definition=[[45, (0, 0), (-0.25, 0.25), []],
                                           [0, (0.1, 0.2), (0.3, 0.7), []],
                                           [120, (0.3, 0.1), (-0.2, -0.45), []]])
    for p in paths:
        h.paths.add_polyline_path(p, is_closed=True)
        print("B")
        for x, y in p:
            print("V", repr(x), repr(y))
    for l in h.pattern.lines:
        print("P", l.angle, l.base_point.x, l.base_point.y, l.offset.x, l.offset.y)
    total = 0
    for a, b in hatching.hatch_entity(h):
        total += (b - a).magnitude
    print("T", repr(total))
)");
    // runPython drops the error output here, so a script that fails before printing anything also
    // ends up in this branch.
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::istringstream in(out);
    std::vector<std::vector<XY>> paths;
    std::vector<HatchPattern::Line> lines;
    std::string tag;
    int shapes = 0;
    while (in >> tag) {
        if (tag == "B") {
            paths.emplace_back();
        } else if (tag == "V") {
            double x, y;
            in >> x >> y;
            // Relies on a B record having come first, as back() needs a loop to add to.
            paths.back().emplace_back(x, y);
        } else if (tag == "P") {
            double a, bx, by, ox, oy;
            in >> a >> bx >> by >> ox >> oy;
            // ezdxf gives the angle in degrees: 45 becomes pi/4.
            lines.push_back(patternLine(a * kPi / 180, XY(bx, by), XY(ox, oy)));
        } else if (tag == "T") {
            double expected;
            in >> expected;
            std::vector<std::shared_ptr<Path>> boundary;
            for (const auto &p : paths) boundary.push_back(polygonPath(p));
            ASSERT_EQ(lines.size(), 3u);
            double total = 0;
            for (const auto &l : hatchOf(boundary, lines)->ExplodePattern()) total += length(*l);
            // The tolerance is relative, one millionth of the total, so it suits both shapes
            // whatever their size.
            EXPECT_NEAR(total, expected, 1e-6 * expected) << "shape " << shapes;
            // Emptied for the next shape, which would otherwise include the loops and pattern
            // lines of this one.
            paths.clear();
            lines.clear();
            ++shapes;
        }
    }
    // Catches a script that stopped halfway: its partial output would pass the check for empty
    // text but lack a T record.
    EXPECT_EQ(shapes, 2);
}

} // namespace

// Line-type patterns laid along polylines as 3D polylines: dashes, spaces, dots, point sizes,
// closed paths and patterns that cannot advance.
#include "document/line_type.h"
#include "entities/lw_polyline.h"
#include "entities/polyline.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::document;
using entities::Polyline3D;
using math::XY;
using math::XYZ;

namespace {

// The sign of a length picks the element: positive is a dash, negative a space and zero a dot.
// DASHED {0.5, -0.25} thus repeats every 0.75 units.
std::shared_ptr<LineType> Pattern(const std::string &name, std::vector<double> lengths)
{
    auto lt = std::make_shared<LineType>(name);
    for (double l : lengths) {
        auto s = std::make_shared<LineType::Segment>();
        s->SetLength(l);
        lt->AddSegment(s);
    }
    return lt;
}

// Each polyline as its list of vertex X values (all paths here run along X).
std::vector<std::vector<double>> Xs(const std::vector<std::shared_ptr<Polyline3D>> &shape)
{
    std::vector<std::vector<double>> out;
    for (const auto &p : shape) {
        std::vector<double> xs;
        for (const auto &v : p->Vertices().Elements()) {
            // Xs keeps only X, so a vertex off the X axis has to fail here or the comparison would
            // miss it.
            EXPECT_EQ(v->Location().Y, 0);
            xs.push_back(v->Location().X);
        }
        out.push_back(xs);
    }
    return out;
}

// Order counts, for the polylines and for the vertices in them. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void ExpectXs(const std::vector<std::vector<double>> &got,
              const std::vector<std::vector<double>> &expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), expected[i].size()) << i;
        for (size_t k = 0; k < got[i].size(); ++k) EXPECT_NEAR(got[i][k], expected[i][k], 1e-12);
    }
}

} // namespace

TEST(PolylineLineTypeShape, DashesSpacesAndDots)
{
    // The first dash covers 0 to 0.5, the space runs to 0.75, and the second dash would end at
    // 1.25 but is cut at the path's end, X 1.
    const auto dashed = Pattern("DASHED", {0.5, -0.25});
    ExpectXs(Xs(dashed->CreateLineTypeShape(0.01, std::vector<XYZ>{{0, 0, 0}, {1, 0, 0}})),
             {{0, 0.5}, {0.75, 1}});

    // One repeat is 1 unit long: dash to 0.5, space to 0.75, dot, space to 1, then a new dash cut
    // at 1.25. The dot shows up as two polylines, a stroke as long as the point size (0.75 to
    // 0.76) and a polyline with the single vertex 0.75.
    const auto dashDot = Pattern("DASHDOT", {0.5, -0.25, 0, -0.25});
    ExpectXs(Xs(dashDot->CreateLineTypeShape(0.01, std::vector<XYZ>{{0, 0, 0}, {1.25, 0, 0}})),
             {{0, 0.5}, {0.75, 0.76}, {0.75}, {1, 1.25}});

    // Without a point size a new path's ByLayer weight resolves to the default weight: 0.03.
    const auto dots = dashDot->CreateLineTypeShape(std::vector<XY>{{0, 0}, {1.25, 0}});
    ExpectXs(Xs(dots), {{0, 0.5}, {0.75, 0.78}, {0.75}, {1, 1.25}});
    for (const auto &p : dots) {
        EXPECT_EQ(p->Document(), nullptr);
        EXPECT_FALSE(p->IsClosed());
    }
}

TEST(PolylineLineTypeShape, PointSizeFollowsTheLineWeight)
{
    // The pattern opens with its dot, so the first polyline starts at X 0 and its second vertex
    // lies at the point size itself.
    const auto dot = Pattern("DOT", {0, -1});
    // Weight W0 still gives a dot some length, 0.001, so its two vertices do not coincide.
    const std::pair<LineWeightType, double> cases[] = {
        {LineWeightType::W25, 0.25}, {LineWeightType::W0, 0.001}, {LineWeightType::ByLayer, 0.03}};
    for (const auto &[weight, size] : cases) {
        entities::LwPolyline path(std::vector<XY>{{0, 0}, {0.5, 0}});
        path.SetLineWeight(weight);
        const auto shape = dot->CreateLineTypeShape(path);
        ASSERT_GE(shape.size(), 1u);
        EXPECT_NEAR(shape[0]->Vertices()[1]->Location().X, size, 1e-12);
    }
}

TEST(PolylineLineTypeShape, ClosedPathsAndPlainLineTypes)
{
    entities::LwPolyline square(std::vector<XY>{{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    square.SetIsClosed(true);
    // Without segments the path comes back as one polyline that carries the closed flag, so the
    // first vertex is not repeated at the end.
    const auto plain = LineType("Continuous").CreateLineTypeShape(square);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(plain[0]->IsClosed());
    ASSERT_EQ(plain[0]->Vertices().Count(), 4u);
    EXPECT_EQ(plain[0]->Vertices()[2]->Location(), XYZ(1, 1, 0));

    // Four edges of a closed path, the last back to the start.
    const auto shape = Pattern("LONG", {2, -1})->CreateLineTypeShape(square, 0.1);
    // The dash of 2 is longer than an edge of 1, and each edge is drawn whole because the pattern
    // starts afresh at every corner. Run on along the perimeter of 4, it would leave the third
    // edge as a space.
    ASSERT_EQ(shape.size(), 4u);
    EXPECT_EQ(shape[3]->Vertices()[0]->Location(), XYZ(0, 1, 0));
    EXPECT_EQ(shape[3]->Vertices()[1]->Location(), XYZ(0, 0, 0));

    // A pattern that never advances draws the edge plainly.
    const auto stuck = Pattern("DOTS", {0, 0})->CreateLineTypeShape(0.1, std::vector<XYZ>{{0, 0, 0}, {2, 0, 0}});
    // Both lengths are zero, so stepping through the pattern would stay at X 0 for ever; the
    // result is the whole edge as one line.
    ExpectXs(Xs(stuck), {{0, 2}});
}

TEST(PolylineLineTypeShape, TooFewPoints)
{
    const auto lt = Pattern("DASHED", {0.5, -0.25});
    try {
        lt->CreateLineTypeShape(std::vector<XYZ>{{0, 0, 0}});
        // FAIL returns from the test, so a missing exception is reported here and does not reach
        // the handler below.
        FAIL() << "no error";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_STREQ(e.what(), "The list must contain at least 2 points to create the shape.");
    }
}

// Splines: evaluation, approximation, flags, fit-point interpolation, transforms, clones, the
// DXF description, and evaluation checked against python3-ezdxf.
#include "document/dxf_map.h"
#include "entities/dxf_descriptors.h"
#include "entities/spline.h"
#include "ezdxf_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::XYZ;

namespace {

// Compares each coordinate with an absolute tolerance. Failures are reported at these lines and
// not at the caller's, so a failing test has to be found by its name and values.
void ExpectNear(const XYZ &a, const XYZ &b, double tol = 1e-9)
{
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

using test_support::messageOf;

// Four points at the default degree 3 make a single Bezier segment, whose values are easy to work
// out by hand. No knots or weights are set, so evaluation has to supply its own.
void FourPoints(Spline &s) { s.ControlPoints() = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 1}}; }

// The curve parameter of a fit point as a normalised position.
double Position(const Spline &s, size_t i)
{
    // The first four knots of a clamped cubic coincide, so fit point i sits at knot 3 + i.
    // Dividing by the knot span gives the 0 to 1 position that PointOnSpline takes. With knots
    // {0,0,0,0,3,3,3,3}, fit point 1 reads knot 4, which is 3, and lands at 1. The first and last
    // knots must differ.
    const auto &k = s.Knots();
    return (k[3 + i] - k.front()) / (k.back() - k.front());
}

} // namespace

TEST(SplineTest, NewSplineHasItsDefaultsAndRefusesEvaluation)
{
    Spline s;
    EXPECT_EQ(s.Degree(), 3);
    EXPECT_EQ(s.ControlPointTolerance(), 1e-7);
    EXPECT_EQ(s.FitTolerance(), 1e-10);
    EXPECT_EQ(s.KnotTolerance(), 1e-7);
    EXPECT_EQ(s.Normal(), XYZ(0, 0, 1));
    EXPECT_EQ(s.GetObjectType(), document::ObjectType::SPLINE);
    EXPECT_EQ(messageOf([&] { s.PolygonalVertexes(10); }),
              "A spline entity with control points is required.");
    // The list starts with a point in it to show that a failed call empties its output and does
    // not leave old points behind.
    std::vector<XYZ> pts{{1, 1, 1}};
    EXPECT_FALSE(s.TryPolygonalVertexes(10, pts));
    EXPECT_TRUE(pts.empty());
    XYZ p;
    EXPECT_FALSE(s.TryPointOnSpline(0.5, p));
    // A failed evaluation leaves NaN in the result, so a caller who ignores the return value does
    // not get a plausible point.
    EXPECT_TRUE(std::isnan(p.X));
    EXPECT_EQ(s.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);

    // Without control points the fit points give the box.
    s.FitPoints() = {{0, 0, 0}, {2, 3, 1}};
    EXPECT_EQ(s.GetBoundingBox().Max(), XYZ(2, 3, 1));
}

TEST(SplineTest, ArgumentsOutOfRange)
{
    Spline s;
    FourPoints(s);
    // The limits have no tolerance: 1.0000001 is already refused. NaN needs care, because a test
    // such as t < 0 || t > 1 is false for it and would let it through.
    for (double t : {-0.01, 1.0000001, std::nan("")}) {
        EXPECT_EQ(messageOf([&] { s.PointOnSpline(t); }),
                  "The parametric position must be a value between 0 and 1.")
            << t;
        XYZ p;
        EXPECT_FALSE(s.TryPointOnSpline(t, p));
    }
    EXPECT_EQ(messageOf([&] { s.PolygonalVertexes(1); }),
              "The precision must be equal or greater than two.");
    Spline negative;
    FourPoints(negative);
    // The degree can be set to a negative number without complaint; the evaluation is what refuses
    // it.
    negative.SetDegree(-1);
    std::vector<XYZ> pts;
    EXPECT_FALSE(negative.TryPolygonalVertexes(4, pts));
}

TEST(SplineTest, ClampedCubicRunsFromFirstToLastControlPoint)
{
    // A clamped vector has points + degree + 1 knots, here 4 + 3 + 1 = 8, with degree + 1 equal
    // ones at each end. With six points the two inner knots 1 and 2 appear and the end moves to 6
    // - 3 = 3.
    EXPECT_EQ(SplineMath::CreateKnotVector(4, 3, false),
              (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(SplineMath::CreateKnotVector(6, 3, false),
              (std::vector<double>{0, 0, 0, 0, 1, 2, 3, 3, 3, 3}));
    // The periodic vector is uniform and longer: 4 + 2 * 2 + 1 = 9 knots, room for two wrapped
    // control points. The usable range runs from knot 2 (value 0) to knot 6 (value 2), which is
    // four spans of 0.5 for four points.
    EXPECT_EQ(SplineMath::CreateKnotVector(4, 2, true),
              (std::vector<double>{-1, -0.5, 0, 0.5, 1, 1.5, 2, 2.5, 3}));

    Spline s;
    FourPoints(s);
    EXPECT_EQ(s.PointOnSpline(0), XYZ(0, 0, 0));
    ExpectNear(s.PointOnSpline(1), XYZ(4, 0, 1));
    // A Bezier cubic at its middle: (P0 + 3 P1 + 3 P2 + P3) / 8.
    ExpectNear(s.PointOnSpline(0.5), XYZ(2, 1.5, 0.125));
    const auto two = s.PolygonalVertexes(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], XYZ(0, 0, 0));
    EXPECT_EQ(two[1], XYZ(4, 0, 1));
    const auto five = s.PolygonalVertexes(5);
    ASSERT_EQ(five.size(), 5u);
    // Five samples on an open curve lie at 0, 0.25, 0.5, 0.75 and 1, so index 2 is the middle
    // worked out above.
    ExpectNear(five[2], XYZ(2, 1.5, 0.125));

    // Weights of another count are ignored; matching ones pull the curve.
    s.Weights() = {1, 5, 1};
    ExpectNear(s.PointOnSpline(0.5), XYZ(2, 1.5, 0.125));
    s.Weights() = {1, 5, 5, 1};
    // With weights 1, 5, 5, 1 the middle height is (15 * 2 + 15 * 2) / (1 + 15 + 15 + 1) = 60 / 32
    // = 1.875, against 1.5 unweighted.
    EXPECT_GT(s.PointOnSpline(0.5).Y, 1.5);

    // Stored knots of the wrong count are replaced by the clamped vector.
    s.Weights().clear();
    s.Knots() = {0, 0, 1, 1};
    ExpectNear(s.PointOnSpline(0.5), XYZ(2, 1.5, 0.125));
}

TEST(SplineTest, BasisFunctionsSumToOneAtHighDegree)
{
    // Fourteen points at degree 10 give knots from 0 to 14 - 10 = 4, and the samples stay below
    // that end. The eleven equal knots at each end create zero-width spans, whose 0/0 terms must
    // count as zero for the sum to be 1.
    const std::vector<double> k = SplineMath::CreateKnotVector(14, 10, false);
    for (double u : {0.0, 0.3, 1.7, 2.5, 3.999}) {
        double sum = 0;
        for (int i = 0; i < 14; ++i) sum += SplineMath::ComputeNurb(k, i, 10, u);
        EXPECT_NEAR(sum, 1.0, 1e-12) << u;
    }
    // Degree 0 is the step function of its span.
    EXPECT_EQ(SplineMath::ComputeNurb({0, 1, 2}, 1, 0, 1.5), 1.0);
    EXPECT_EQ(SplineMath::ComputeNurb({0, 1, 2}, 0, 0, 1.5), 0.0);
}

TEST(SplineTest, ClosedAndPeriodicFlags)
{
    Spline s;
    s.SetFlags(SplineFlags::Planar);
    s.SetIsClosed(true);
    // 9 is Planar (8) plus Closed (1). Closing also sets bit 4 in the second flag word, so the two
    // words have to change together.
    EXPECT_EQ(static_cast<int>(s.Flags()), 9);
    EXPECT_EQ(static_cast<int>(s.Flags1()), 4);
    EXPECT_FALSE(s.IsPeriodic());
    s.SetFlags1(static_cast<SplineFlags1>(1 | 4)); // MethodFitPoints, Closed
    // Flags is still 9 and lacks the periodic bit. Adding the fit-point method to the closed bit
    // in Flags1 is what turns the answer true.
    EXPECT_TRUE(s.IsPeriodic());
    s.SetIsPeriodic(true);
    EXPECT_EQ(static_cast<int>(s.Flags()), 11);
    s.SetFlags1(SplineFlags1::None);
    // With Flags1 cleared, the periodic bit (2) in Flags is enough by itself.
    EXPECT_TRUE(s.IsPeriodic());
    s.SetIsClosed(false);
    // Opening the spline takes bit 1 away, 11 - 1 = 10, and leaves the periodic bit alone.
    EXPECT_EQ(static_cast<int>(s.Flags()), 10);
    EXPECT_EQ(static_cast<int>(s.Flags1()), 0);
}

TEST(SplineTest, ClosedSplineDoesNotRepeatItsStart)
{
    Spline s;
    s.ControlPoints() = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {-1, 1, 0}};
    s.SetIsPeriodic(true);
    const auto pts = s.PolygonalVertexes(16);
    ASSERT_EQ(pts.size(), 16u);
    for (const XYZ &p : pts) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    // The last sample stops short of the start, so a consumer has to join the ends itself. The
    // periodic flag alone brings this about, as SetIsClosed is not called here.
    EXPECT_NE(pts.front(), pts.back());
    // A periodic curve comes back to where it started.
    ExpectNear(s.PointOnSpline(1), s.PointOnSpline(0), 1e-9);
}

TEST(SplineTest, TwoFitPointsMakeAStraightCubic)
{
    Spline s;
    s.FitPoints() = {{0, 0, 0}, {3, 0, 0}};
    ASSERT_TRUE(s.UpdateFromFitPoints(0));
    // The last knot is the distance between the two points, 3. The inner control points lie a
    // third of the way in from each end, at 1 and 2, and the weights are filled with ones.
    EXPECT_EQ(s.Knots(), (std::vector<double>{0, 0, 0, 0, 3, 3, 3, 3}));
    EXPECT_EQ(s.ControlPoints(), (std::vector<XYZ>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(s.Weights(), (std::vector<double>{1, 1, 1, 1}));
}

TEST(SplineTest, RefusedUpdatesChangeNothing)
{
    struct Case {
        const char *name;
        int degree;
        KnotParametrization kind;
        std::vector<XYZ> fit;
    };
    const Case cases[] = {
        {"degree 2", 2, KnotParametrization::Chord, {{0, 0, 0}, {3, 0, 0}}},
        {"one point", 3, KnotParametrization::Chord, {{0, 0, 0}}},
        {"custom", 3, KnotParametrization::Custom, {{0, 0, 0}, {3, 0, 0}}},
        {"unknown", 3, static_cast<KnotParametrization>(7), {{0, 0, 0}, {3, 0, 0}}},
        // The first tangent estimate is zero.
        {"zero tangent", 3, KnotParametrization::Chord, {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}},
        // Repeated points give a repeated knot and no solution.
        {"repeated", 3, KnotParametrization::Chord, {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {3, 0, 0}}},
    };
    for (const Case &c : cases) {
        // The spline starts with valid data and uneven weights, so that an update which writes its
        // results before it is sure of success would show. UpdateFromFitPoints has to finish its
        // work before replacing control points, knots or weights.
        Spline s;
    FourPoints(s);
        s.SetDegree(c.degree);
        s.SetKnotParametrization(c.kind);
        s.FitPoints() = c.fit;
        s.Knots() = {0, 0, 0, 0, 1, 1, 1, 1};
        s.Weights() = {1, 2, 2, 1};
        // Plain auto makes a copy here. A reference would be compared with itself below and could
        // never differ.
        const auto points = s.ControlPoints();
        EXPECT_FALSE(s.UpdateFromFitPoints(0)) << c.name;
        EXPECT_EQ(s.ControlPoints(), points) << c.name;
        EXPECT_EQ(s.Weights(), (std::vector<double>{1, 2, 2, 1})) << c.name;
        EXPECT_EQ(s.Knots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1})) << c.name;
    }
}

TEST(SplineTest, InterpolationPassesThroughEveryFitPoint)
{
    struct Case {
        const char *name;
        KnotParametrization kind;
        std::vector<XYZ> fit;
        XYZ start, end;
    };
    // Zero tangents in a row ask for estimated ones; the other rows prescribe theirs.
    const Case cases[] = {
        // Three points: the single interior control point keeps the curve on the middle one.
        {"three, tangents", KnotParametrization::Chord, {{0, 0, 0}, {2, 2, 0}, {4, 0, 0}},
         {1, 1, 0}, {1, -1, 0}},
        {"five, tangents", KnotParametrization::Chord,
         {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 1, 0}, {6, 4, 2}}, {0, 1, 0}, {1, 0, 0}},
        {"five, square root", KnotParametrization::SquareRoot,
         {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 1, 0}, {6, 4, 2}}, {0, 1, 0}, {1, 0, 0}},
        {"four, uniform, estimated", KnotParametrization::Uniform,
         {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, {0, 0, 0}, {0, 0, 0}},
        {"six, chord, estimated", KnotParametrization::Chord,
         {{0, 0, 0}, {1, 1, 0}, {3, 1.5, 0}, {4, 0, 0}, {6, -1, 1}, {7, 1, 0}}, {0, 0, 0},
         {0, 0, 0}},
    };
    for (const Case &c : cases) {
        Spline s;
        s.SetKnotParametrization(c.kind);
        s.FitPoints() = c.fit;
        s.SetStartTangent(c.start);
        s.SetEndTangent(c.end);
        ASSERT_TRUE(s.UpdateFromFitPoints(0)) << c.name;
        // Two control points more than fit points: one extra beside each end, to shape the curve's
        // direction there.
        ASSERT_EQ(s.ControlPoints().size(), c.fit.size() + 2) << c.name;
        EXPECT_TRUE(s.HasValidKnotCount()) << c.name;
        EXPECT_EQ(s.Weights().size(), s.ControlPoints().size());
        for (size_t i = 0; i < c.fit.size(); ++i)
            ExpectNear(s.PointOnSpline(Position(s, i)), c.fit[i], 1e-9);
        // The estimate leaves the stored tangents alone.
        EXPECT_EQ(s.StartTangent(), c.start);
        // The formula holds for prescribed tangents only. For estimated ones c.start is zero and
        // says nothing about the direction used.
        if (c.start != XYZ::Zero) {
            // A cubic leaves its first control point with derivative 3 * (P1 - P0) / h, where h is
            // the first non-empty knot span. Solved for P1, that is the fit point plus tangent * h
            // / 3: a span of 3 and tangent (1,0,0) put it one unit along X.
            const double h = s.Knots()[4] - s.Knots()[3];
            ExpectNear(s.ControlPoints()[1], c.fit[0] + c.start * (h / 3), 1e-12);
        }
    }
}

TEST(SplineTest, RefinementRoundsAreBounded)
{
    Spline s;
    s.FitPoints() = {{0, 0, 0}, {1, 1, 0}, {3, 1.5, 0}, {4, 0, 0}, {6, -1, 1}};
    // One round is too few for these five points, and the failed call leaves the control points
    // empty. The fit points survive, so the call with 0, which does not mean zero rounds, succeeds
    // on the same spline.
    EXPECT_FALSE(s.UpdateFromFitPoints(1));
    EXPECT_TRUE(s.ControlPoints().empty());
    EXPECT_TRUE(s.UpdateFromFitPoints(0));
}

TEST(SplineTest, TransformMovesPointsAndTurnsDirections)
{
    Spline s;
    FourPoints(s);
    s.FitPoints() = {{0, 0, 0}, {4, 0, 1}};
    s.SetStartTangent({1, 0, 0});
    s.SetEndTangent({0, 1, 0});
    s.Knots() = {0, 0, 0, 0, 2, 2, 2, 2};
    // A translation moves control and fit points but must leave tangents and normal alone, since
    // those are directions.
    s.ApplyTransform(math::Transform::CreateTranslation({1, 2, 3}));
    EXPECT_EQ(s.ControlPoints()[3], XYZ(5, 2, 4));
    EXPECT_EQ(s.FitPoints()[0], XYZ(1, 2, 3));
    EXPECT_EQ(s.StartTangent(), XYZ(1, 0, 0));
    EXPECT_EQ(s.EndTangent(), XYZ(0, 1, 0));
    EXPECT_EQ(s.Normal(), XYZ(0, 0, 1));

    // Rotation and scale part the directions: the tangents keep the factor, so (0,1,0) becomes
    // (0,0,2), while the normal returns to unit length as (0,-1,0). The moved point (1,2,3) is
    // doubled to (2,4,6) and turned to (2,-6,4).
    s.ApplyTransform(math::Transform(math::Matrix4::CreateFromAxisAngle({1, 0, 0}, M_PI / 2) *
                                     math::Matrix4::CreateScale(2.0)));
    EXPECT_EQ(s.StartTangent(), XYZ(2, 0, 0));
    ExpectNear(s.EndTangent(), XYZ(0, 0, 2), 1e-12);
    ExpectNear(s.Normal(), XYZ(0, -1, 0), 1e-12);
    ExpectNear(s.ControlPoints()[0], XYZ(2, -6, 4), 1e-12);
    // Knots belong to the parameter and not to space, so a transform leaves them as they are.
    EXPECT_EQ(s.Knots(), (std::vector<double>{0, 0, 0, 0, 2, 2, 2, 2}));
}

TEST(SplineTest, BoundingBoxFollowsTheCurve)
{
    Spline s;
    FourPoints(s);
    const auto box = s.GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(0, 0, 0));
    // The control points reach 2 in Y, but the curve peaks at 1.5 in its middle, so a box around
    // the control polygon would fail here.
    EXPECT_NEAR(box.Max().Y, 1.5, 1e-4); // the curve stays below its control polygon
    EXPECT_EQ(box.Max().X, 4);
}

TEST(SplineTest, CloneOwnsItsLists)
{
    Spline s;
    FourPoints(s);
    s.FitPoints() = {{1, 1, 1}};
    s.Knots() = {0, 0, 0, 0, 1, 1, 1, 1};
    s.Weights() = {1, 1, 1, 1};
    // Clone returns a base pointer, hence the cast. Each list of the copy is then altered, and any
    // storage shared with the source would show up in s.
    auto c = std::dynamic_pointer_cast<Spline>(s.Clone());
    ASSERT_TRUE(c);
    c->ControlPoints()[0] = XYZ(9, 9, 9);
    c->FitPoints().clear();
    c->Knots()[7] = 5;
    c->Weights().push_back(3);
    EXPECT_EQ(s.ControlPoints()[0], XYZ(0, 0, 0));
    EXPECT_EQ(s.FitPoints().size(), 1u);
    EXPECT_EQ(s.Knots()[7], 1);
    EXPECT_EQ(s.Weights().size(), 4u);
}

TEST(SplineTest, DxfMapHasTheSplineCodes)
{
    const document::DxfMap map = document::DxfMap::Create<Spline>();
    EXPECT_EQ(map.Name(), "SPLINE");
    const document::DxfClassMap *sub = map.FindSubClass("AcDbSpline");
    ASSERT_NE(sub, nullptr);
    // The keys are compared in order, so moving a code fails as surely as dropping one. Points and
    // directions take three codes each, such as 210, 220 and 230 for the normal.
    EXPECT_EQ(sub->DxfProperties().Keys(),
              (std::vector<int32_t>{71, 73, 74, 72, 43, 44, 42, 70, 13, 23, 33, 210, 220, 230,
                                    12, 22, 32}));
    EXPECT_EQ(sub->DxfProperties().At(72).ReferenceType(), document::DxfReferenceType::Count);

    Spline s;
    FourPoints(s);
    const document::DxfClassMap filled = document::DxfClassMap::Create(s);
    // Creating the class map from an object also fills in its values. Code 71 holds the degree,
    // here the default 3, and is compared as a 32-bit integer.
    EXPECT_EQ(filled.DxfProperties().At(71).StoredValue(), document::DxfValue(int32_t(3)));
}

// Rational evaluation of clamped and non-uniform curves against ezdxf's NURBS evaluator.
TEST(SplineTest, EvaluationMatchesEzdxf)
{
    struct Case {
        int degree;
        std::vector<XYZ> points;
        std::vector<double> weights;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {3,
         {{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {4, 2, 0}, {5, 0, 2}, {7, 1, 0}},
         {1, 0.5, 2, 1, 3, 1},
         {0, 0, 0, 0, 0.5, 1.5, 4, 4, 4, 4}},
        {5,
         {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 3, 0}, {4, 0, 2}, {5, 1, 0}, {6, 2, 1}},
         {1, 1, 2, 0.5, 1, 1, 1},
         {0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 3, 3, 3}},
        {10, {}, {}, {}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // The degree 10 row is left empty in the table and filled here by its index, so reordering the
    // rows means changing this index as well.
    for (int i = 0; i < 13; ++i)
        all[2].points.push_back(XYZ(i, std::sin(i * 0.7) * 3, (i % 3) * 0.5));
    all[2].weights.assign(13, 1.0);
    all[2].knots = SplineMath::CreateKnotVector(13, 10, false);

    // The samples stop at 0.999, so the end of the curve is not part of this comparison.
    const double ts[] = {0, 0.1, 0.25, 0.5, 0.77, 0.999};
    std::ostringstream py;
    // Seventeen significant digits let a double survive the trip through text unchanged; fewer
    // would add differences of their own.
    py.precision(17);
    py << "from ezdxf.math import BSpline\n";
    for (const Case &c : all) {
        py << "s = BSpline([";
        for (const XYZ &p : c.points) py << "(" << p.X << "," << p.Y << "," << p.Z << "),";
        // ezdxf takes the order, which is the degree plus one.
        py << "], order=" << c.degree + 1 << ", knots=[";
        for (double k : c.knots) py << k << ",";
        py << "], weights=[";
        for (double w : c.weights) py << w << ",";
        py << "])\n";
        // ezdxf takes the parameter in knot units, PointOnSpline a position from 0 to 1.
        // Multiplying by the last knot is enough because each vector starts at 0: with knots
        // ending at 4, position 0.5 becomes 2.
        for (double t : ts) py << "print(*s.point(" << t * c.knots.back() << "))\n";
    }
    const std::string out = ostrel_test::runPython(py.str());
    // A missing ezdxf fails the test and does not skip it.
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::istringstream in(out);
    for (const Case &c : all) {
        Spline s;
        s.SetDegree(c.degree);
        s.ControlPoints() = c.points;
        s.Weights() = c.weights;
        s.Knots() = c.knots;
        // The results carry no labels, so these loops must run in the same order as the ones that
        // wrote the script.
        for (double t : ts) {
            XYZ e;
            in >> e.X >> e.Y >> e.Z;
            ExpectNear(s.PointOnSpline(t), e, 1e-9);
        }
    }
}

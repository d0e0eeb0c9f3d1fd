// Hatches and their boundary paths: edges made from entities and back, the polyline rule and
// flag, transforms of edges, patterns and hatches, boxes, copies and the DXF description.
#include <gtest/gtest.h>

#include <cmath>

#include "document/dxf_map.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/hatch.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/spline.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::Transform;
using math::XY;
using math::XYZ;
using Path = Hatch::BoundaryPath;

namespace {

// Checks hatches and the edges of their boundary paths by building them in memory, running a
// conversion, transform, copy or DXF description on them, and comparing the result with values
// worked out by hand. Source entities enter a path through its constructor, or through Entities()
// followed by UpdateEdges(), and become edges; ToEntity() and Explode() lead back to entities. The
// two builders make new objects on each call, so no test hands its hatch to another. Within a test
// the order of steps matters: several read the same edge or pattern again after a second transform
// and count on what the first one left.
constexpr double kPi = 3.141592653589793;

// Compares X and Y separately, so the tolerance bounds each coordinate and not the distance
// between the points.
void expectNear(const XY &a, const XY &b, double tol = 1e-9)
{
    EXPECT_NEAR(a.X, b.X, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.Y, b.Y, tol) << a.ToString() << " vs " << b.ToString();
}

// Edges run counter-clockwise from the origin, each starting where the one before it ended. The
// Explode check relies on this order: with size 1 the second edge runs from (1, 0) to (1, 1).
std::shared_ptr<Path> squarePath(double size)
{
    auto path = std::make_shared<Path>();
    const XY c[4] = {XY(0, 0), XY(size, 0), XY(size, size), XY(0, size)};
    // The remainder closes the loop: for i = 3 the end is c[4 % 4] = c[0], the origin.
    for (int i = 0; i < 4; ++i) path->AddEdge(std::make_shared<Path::Line>(c[i], c[(i + 1) % 4]));
    return path;
}

// A hatch with one pattern line family, angle 0.5 and scale 2 applied through the setters.
std::shared_ptr<Hatch> patternedHatch()
{
    auto hatch = std::make_shared<Hatch>();
    auto pattern = std::make_shared<HatchPattern>("P");
    HatchPattern::Line l;
    l.SetBasePoint(XY(1, 0.5));
    l.SetOffset(XY(0, 1));
    l.DashLengths() = {0.5, -0.25};
    pattern->Lines().push_back(l);
    // The pattern goes in before the angle and the scale, because those setters also change the
    // lines of the pattern the hatch holds at that moment. The first dash thus grows from 0.5 to
    // 1.
    hatch->SetPattern(pattern);
    hatch->SetPatternAngle(0.5);
    hatch->SetPatternScale(2);
    hatch->Paths().push_back(squarePath(10));
    return hatch;
}

TEST(HatchEdges, ComeFromEntitiesAndGoBack)
{
    // A circle: one counter-clockwise arc edge over the full turn.
    Path circlePath(std::vector<std::shared_ptr<Entity>>{std::make_shared<Circle>(XYZ(1, 2, 0), 3)});
    // 5 is 1 | 4: the bit of External is set, while bit 2, which reports a polyline edge, is not,
    // since a circle becomes an arc edge.
    EXPECT_EQ(circlePath.Flags(), static_cast<BoundaryPathFlags>(5));
    ASSERT_EQ(circlePath.Edges().size(), 1u);
    const auto &arcEdge = static_cast<const Path::Arc &>(*circlePath.Edges()[0]);
    EXPECT_EQ(arcEdge.Type(), Path::EdgeType::CircularArc);
    EXPECT_EQ(arcEdge.Center, XY(1, 2));
    EXPECT_EQ(arcEdge.Radius, 3);
    EXPECT_EQ(arcEdge.StartAngle, 0);
    EXPECT_EQ(arcEdge.EndAngle, 2 * kPi);
    EXPECT_TRUE(arcEdge.CounterClockWise);
    auto full = std::dynamic_pointer_cast<Arc>(arcEdge.ToEntity());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->StartAngle(), 0);
    EXPECT_EQ(full->EndAngle(), 2 * kPi);

    // A clockwise arc edge from 0 to pi/2 is the counter-clockwise arc 3pi/2 .. 2pi.
    Path::Arc cw;
    // Angles of a clockwise edge are measured the other way round, so ToEntity mirrors and swaps
    // them: the new start is 2pi - pi/2 = 3pi/2 and the new end is 2pi - 0 = 2pi.
    cw.Radius = 1;
    cw.EndAngle = kPi / 2;
    cw.CounterClockWise = false;
    auto mirrored = std::dynamic_pointer_cast<Arc>(cw.ToEntity());
    EXPECT_DOUBLE_EQ(mirrored->StartAngle(), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(mirrored->EndAngle(), 2 * kPi);

    // Arc entities keep their angles; ellipses, lines and splines their own edge kinds.
    auto ellipse = std::make_shared<Ellipse>();
    ellipse->SetCenter(XYZ(1, 1, 0));
    ellipse->SetMajorAxisEndPoint(XYZ(0, 2, 0));
    ellipse->SetRadiusRatio(0.5);
    ellipse->SetStartParameter(0.5);
    ellipse->SetEndParameter(2);
    auto spline = std::make_shared<Spline>();
    spline->SetDegree(2);
    spline->ControlPoints() = {XYZ(0, 0, 0), XYZ(1, 2, 0), XYZ(3, 0, 0)};
    // One weight short for three control points on purpose: the edge fills the missing one with 1,
    // giving {1, 2, 1}.
    spline->Weights() = {1, 2};
    spline->Knots() = {0, 0, 0, 1, 1, 1};
    Path mixed(std::vector<std::shared_ptr<Entity>>{
        std::make_shared<Arc>(XYZ(0, 0, 0), 2, 0.25, 1.5), ellipse,
        std::make_shared<Line>(XYZ(1, 2, 3), XYZ(4, 5, 6)), spline});
    ASSERT_EQ(mixed.Edges().size(), 4u);
    // The static casts check nothing at run time, so they rely on the edges keeping the order of
    // the source entities: arc, ellipse, line, spline.
    const auto &a = static_cast<const Path::Arc &>(*mixed.Edges()[0]);
    EXPECT_EQ(a.StartAngle, 0.25);
    EXPECT_EQ(a.EndAngle, 1.5);
    const auto &e = static_cast<const Path::Ellipse &>(*mixed.Edges()[1]);
    EXPECT_EQ(e.MajorAxisEndPoint, XY(0, 2));
    // The major axis end point is relative to the centre. (0, 2) points straight up, hence pi/2;
    // its length 2 is half the major axis, so the full axes are 4 and 4 * 0.5 = 2.
    EXPECT_DOUBLE_EQ(e.Rotation(), kPi / 2);
    EXPECT_EQ(e.MajorAxis(), 4);
    EXPECT_EQ(e.MinorAxis(), 2);
    EXPECT_EQ(e.StartAngle, 0.5);
    const auto &l = static_cast<const Path::Line &>(*mixed.Edges()[2]);
    // Edges are flat: the heights 3 and 6 of the line's ends are dropped.
    EXPECT_EQ(l.Start, XY(1, 2));
    EXPECT_EQ(l.End, XY(4, 5));
    const auto &s = static_cast<const Path::Spline &>(*mixed.Edges()[3]);
    EXPECT_TRUE(s.IsRational);
    EXPECT_EQ(s.Weights(), (std::vector<double>{1, 2, 1}));
    auto back = std::dynamic_pointer_cast<Spline>(s.ToEntity());
    ASSERT_TRUE(back);
    // The flags are set by ToEntity itself; the test put none on the source spline.
    EXPECT_EQ(static_cast<int>(back->Flags()), 1 | 4);
    EXPECT_EQ(back->Flags1(), SplineFlags1::Closed);
    EXPECT_EQ(back->Weights(), (std::vector<double>{1, 2, 1}));
    EXPECT_EQ(back->ControlPoints()[1], XYZ(1, 2, 0));
    EXPECT_EQ(back->Knots(), spline->Knots());
    auto ellipseBack = std::dynamic_pointer_cast<Ellipse>(e.ToEntity());
    EXPECT_EQ(ellipseBack->MajorAxisEndPoint(), XYZ(0, 2, 0));
    EXPECT_EQ(ellipseBack->EndParameter(), 2);

    // Explode gives every edge's entity in order.
    auto hatch = std::make_shared<Hatch>();
    hatch->Paths().push_back(squarePath(1));
    const auto pieces = hatch->Explode();
    ASSERT_EQ(pieces.size(), 4u);
    for (const auto &p : pieces) EXPECT_TRUE(std::dynamic_pointer_cast<Line>(p));
    EXPECT_EQ(std::static_pointer_cast<Line>(pieces[1])->StartPoint(), XYZ(1, 0, 0));
}

// Covers sources that cannot become edges: an entity of the wrong type in a path, and a spline
// without control points.
TEST(HatchEdges, EntityErrors)
{
    std::string message;
    auto line = std::make_shared<Line>(XYZ(0, 0, 0), XYZ(1, 0, 0));
    Path path;
    path.Entities() = {line, std::make_shared<Point>(XYZ(1, 1, 0)), line};
    EXPECT_EQ(test_support::kindOf([&] { path.UpdateEdges(); }, &message),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(message, "The entity type POINT cannot be part of a hatch boundary. Only Arc, "
                       "Circle, Ellipse, Line, Polyline2D, Polyline3D, and Spline entities are "
                       "allowed.");
    // UpdateEdges works through the entities in order and stops at the point. The edge of the
    // first line stays in the path, and the second line is never reached.
    EXPECT_EQ(path.Edges().size(), 1u);

    // The braces matter: with parentheses this would declare a function instead of building an
    // edge, and nothing would be raised.
    const auto e = test_support::raised([] { Path::Spline edge{Spline()}; });
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
    EXPECT_STREQ(e.what(),
                 "The HatchBoundaryPath spline edge requires a spline entity with control points.");
    EXPECT_EQ(e.ParamName(), "spline");
}

// A polyline edge must be the only edge of its path. The rule is tried in both orders of adding,
// and through UpdateEdges.
TEST(HatchEdges, PolylineRuleAndFlag)
{
    auto lw = std::make_shared<LwPolyline>(std::vector<XY>{XY(0, 0), XY(4, 0), XY(4, 3)});
    lw->Vertices()[1].SetBulge(0.5);
    lw->SetIsClosed(true);
    Path path(std::vector<std::shared_ptr<Entity>>{lw});
    ASSERT_EQ(path.Edges().size(), 1u);
    const auto &edge = static_cast<const Path::Polyline &>(*path.Edges()[0]);
    // The third coordinate of a polyline edge's vertex holds the bulge, not a height: the second
    // vertex (4, 0) with bulge 0.5 becomes (4, 0, 0.5).
    EXPECT_EQ(edge.Vertices, (std::vector<XYZ>{XYZ(0, 0, 0), XYZ(4, 0, 0.5), XYZ(4, 3, 0)}));
    EXPECT_TRUE(edge.IsClosed);
    EXPECT_TRUE(edge.HasBulge());
    EXPECT_TRUE(path.IsPolyline());

    // The stored flags lack bit 2; every read reports it while the polyline edge is there.
    path.SetFlags(BoundaryPathFlags::External);
    EXPECT_EQ(static_cast<int>(path.Flags()), 1 | 2);
    // A second edge beside a polyline edge is refused and leaves the path as it was.
    EXPECT_EQ(test_support::kindOf([&] { path.AddEdge(std::make_shared<Path::Line>()); }),
              ErrorKind::InvalidOperation);
    EXPECT_EQ(path.Edges().size(), 1u);
    // Copied before the removal, because `edge` refers to an object owned by the path and may
    // dangle once the path lets go of it.
    const auto polylineEdge = edge.Clone();
    path.RemoveEdgeAt(0);
    EXPECT_EQ(static_cast<int>(path.Flags()), 1);
    path.AddEdge(std::make_shared<Path::Line>());
    EXPECT_EQ(test_support::kindOf([&] { path.AddEdge(polylineEdge); }),
              ErrorKind::InvalidOperation);

    // A polyline and a line as sources: the line's edge breaks the rule.
    Path both;
    both.Entities() = {lw, std::make_shared<Line>(XYZ(0, 0, 0), XYZ(1, 0, 0))};
    EXPECT_EQ(test_support::kindOf([&] { both.UpdateEdges(); }), ErrorKind::InvalidOperation);

    // Heavy polylines give polyline edges too; their points follow the bulge arcs.
    auto p2 = std::make_shared<Polyline2D>(
        std::vector<std::shared_ptr<Vertex2D>>{std::make_shared<Vertex2D>(XY(0, 0)),
                                               std::make_shared<Vertex2D>(XY(2, 0))},
        false);
    // Bulge 1 is a half turn, so the segment from (0, 0) to (2, 0) becomes a half circle of radius
    // 1 about (1, 0). The third of five points is its middle, at X = 1 and 1 away from the axis;
    // the absolute value leaves the side open.
    p2->Vertices().Elements()[0]->SetBulge(1);
    Path heavy(std::vector<std::shared_ptr<Entity>>{p2});
    const auto points = heavy.GetPoints(5);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_NEAR(points[2].X, 1, 1e-12);
    EXPECT_NEAR(std::fabs(points[2].Y), 1, 1e-12);
}

TEST(HatchEdges, CurvedEdgesCrossLinesWithoutAChord)
{
    // An upper half circle: a vertical line crosses it once. A chord from its first sample to
    // its last would add a crossing on the X axis.
    Path::Arc half;
    half.Radius = 1;
    half.EndAngle = kPi;
    half.CounterClockWise = true;
    // Every hit lies on the curve (two neighbouring samples may both report one crossing).
    auto expectOnlyOnTheCurve = [](const std::vector<XY> &hits, double y) {
        // Checked first, because the loop would pass without testing anything if there were no
        // hits. The tolerance of 1e-4 allows for hits found between samples of the curve.
        ASSERT_FALSE(hits.empty());
        for (const XY &p : hits) EXPECT_NEAR(p.Y, y, 1e-4);
    };
    // The line runs straight up at X = 0.5, where the unit circle has Y = sqrt(1 - 0.25). A chord
    // would add a hit at Y = 0, which fails the check.
    expectOnlyOnTheCurve(half.FindIntersections(math::Line2D(XY(0.5, -5), XY(0, 1))),
                         std::sqrt(0.75));

    // Half axes 2 and 1: at X = 1 the height is sqrt(1 - 1/4), the same value as for the arc
    // above.
    Path::Ellipse halfEllipse;
    halfEllipse.MajorAxisEndPoint = XY(2, 0);
    halfEllipse.RadiusRatio = 0.5;
    halfEllipse.EndAngle = kPi;
    halfEllipse.CounterClockWise = true;
    expectOnlyOnTheCurve(halfEllipse.FindIntersections(math::Line2D(XY(1, -5), XY(0, 1))),
                         std::sqrt(0.75));

    // For X = 0.3 the formula below gives t = 0.65 and a height of 4 * 0.65 * 0.35 = 0.91.
    Spline arch;
    arch.SetDegree(2);
    arch.ControlPoints() = {XYZ(-1, 0, 0), XYZ(0, 2, 0), XYZ(1, 0, 0)};
    arch.Knots() = {0, 0, 0, 1, 1, 1};
    // x = 2t - 1, y = 2t(1 - t) * 2.
    expectOnlyOnTheCurve(
        Path::Spline(arch).FindIntersections(math::Line2D(XY(0.3, -5), XY(0, 1))),
        4 * 0.65 * 0.35);

    // A full circle is closed all the way round, also between its last sample and its start.
    Path::Arc circle;
    circle.Radius = 1;
    circle.EndAngle = 2 * kPi;
    circle.CounterClockWise = true;
    // Just below the start point (1, 0), the right-hand crossing falls between the last sample and
    // the start. Were that gap left open, only the crossing near (-1, 0) would be found.
    EXPECT_EQ(circle.FindIntersections(math::Line2D(XY(-5, -0.001), XY(1, 0))).size(), 2u);

    // The box of an arc edge follows its sampled points.
    const auto box = half.GetBoundingBox();
    EXPECT_NEAR(box.Min().Y, 0, 1e-12);
    // Looser than the other limits: the ends of the arc are samples themselves, but its top may
    // lie between two of them.
    EXPECT_NEAR(box.Max().Y, 1, 1e-4);
    EXPECT_NEAR(box.Min().X, -1, 1e-12);
}

TEST(HatchTransform, MovesEdgesAndKeepsShapes)
{
    auto hatch = std::make_shared<Hatch>();
    auto curves = std::make_shared<Path>();
    Path::Arc arc;
    arc.Center = XY(1, 1);
    arc.Radius = 2;
    arc.StartAngle = 0.5;
    arc.EndAngle = 1.5;
    arc.CounterClockWise = true;
    // The path gets a copy, so `arc` keeps its angles 0.5 and 1.5 for the clockwise case at the
    // end.
    curves->AddEdge(arc.Clone());
    Path::Ellipse ellipse;
    ellipse.Center = XY(2, 2);
    ellipse.MajorAxisEndPoint = XY(3, 1);
    ellipse.RadiusRatio = 0.5;
    curves->AddEdge(ellipse.Clone());
    Path::Spline spline;
    spline.ControlPoints = {XYZ(0, 0, 1), XYZ(1, 1, 2)};
    spline.FitPoints = {XY(0.5, 0.5)};
    curves->AddEdge(spline.Clone());
    hatch->Paths().push_back(curves);
    hatch->Paths().push_back(std::make_shared<Path>(std::vector<std::shared_ptr<Path::Edge>>{
        std::make_shared<Path::Polyline>(std::vector<XYZ>{XYZ(0, 0, 0.3), XYZ(1, 0, 0)}, true)}));

    hatch->ApplyTranslation(XYZ(5, 0, 0));
    // These references are read again after the rotation, so a transform has to change the edges
    // in place; replacing them would leave the references dangling.
    const auto &a = static_cast<const Path::Arc &>(*curves->Edges()[0]);
    EXPECT_EQ(a.Center, XY(6, 1));
    EXPECT_NEAR(a.Radius, 2, 1e-15);
    EXPECT_NEAR(a.StartAngle, 0.5, 1e-15);
    const auto &e = static_cast<const Path::Ellipse &>(*curves->Edges()[1]);
    EXPECT_EQ(e.Center, XY(7, 2));
    // Unchanged by the move, since it is an offset from the centre and not a position.
    EXPECT_EQ(e.MajorAxisEndPoint, XY(3, 1));
    const auto &s = static_cast<const Path::Spline &>(*curves->Edges()[2]);
    // Only X and Y are moved as a position; the third value stays 2. The bulge 0.3 of the polyline
    // vertex below is kept in the same way.
    EXPECT_EQ(s.ControlPoints[1], XYZ(6, 1, 2));
    EXPECT_EQ(s.FitPoints[0], XY(5.5, 0.5));
    const auto &p = static_cast<const Path::Polyline &>(*hatch->Paths()[1]->Edges()[0]);
    EXPECT_EQ(p.Vertices[0], XYZ(5, 0, 0.3));

    // A quarter turn: arc angles turn with it, both ways round.
    hatch->ApplyRotation(XYZ::AxisZ, kPi / 2);
    EXPECT_NEAR(a.StartAngle, 0.5 + kPi / 2, 1e-12);
    // The result of turning (3, 1) by a quarter, which maps (x, y) to (-y, x).
    expectNear(e.MajorAxisEndPoint, XY(-1, 3));
    Path::Arc cw = arc;
    // Turning a clockwise edge counter-clockwise lowers its stored angles, because they are
    // measured clockwise: a turn of 0.25 takes 0.5 to 0.25 and 1.5 to 1.25.
    cw.CounterClockWise = false;
    cw.ApplyTransform(Transform::CreateRotation(XYZ::AxisZ, 0.25));
    EXPECT_NEAR(cw.StartAngle, 0.25, 1e-12);
    EXPECT_NEAR(cw.EndAngle, 1.25, 1e-12);
}

TEST(HatchTransform, PatternFollowsTheHatch)
{
    const auto reference = patternedHatch();
    // Stays valid and unchanged through the loop, because the transforms run on clones and the
    // reference hatch is left alone.
    const HatchPattern::Line &before = reference->Pattern()->Lines()[0];
    EXPECT_EQ(reference->PatternScale(), 2);
    EXPECT_NEAR(before.Angle(), 0.5, 1e-15);

    // angle and scale are the totals expected on the hatch; turn, factor and move are the changes
    // expected on its pattern line. With scale 3 the hatch goes from 2 to 6, while the line grows
    // by 3.
    struct Case {
        const char *name;
        Transform transform;
        double angle, scale, turn, factor;
        XY move;
    } cases[] = {
        {"identity", Transform(), 0.5, 2, 0, 1, XY(0, 0)},
        {"quarter turn", Transform::CreateRotation(XYZ::AxisZ, kPi / 2), 0.5 + kPi / 2, 2,
         kPi / 2, 1, XY(0, 0)},
        {"scale 3", Transform::CreateScaling(XYZ(3, 3, 3)), 0.5, 6, 0, 3, XY(0, 0)},
        {"move", Transform::CreateTranslation(XYZ(4, -1, 0)), 0.5, 2, 0, 1, XY(4, -1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto hatch = std::static_pointer_cast<Hatch>(reference->Clone());
        hatch->ApplyTransform(c.transform);
        EXPECT_NEAR(hatch->PatternAngle(), c.angle, 1e-12);
        EXPECT_NEAR(hatch->PatternScale(), c.scale, 1e-12);
        const HatchPattern::Line &after = hatch->Pattern()->Lines()[0];
        EXPECT_NEAR(after.Angle(), before.Angle() + c.turn, 1e-12);
        // The base point is a position and is turned, scaled and then moved; the offset is a step
        // between lines, so the move must not touch it.
        const XY turned = XY::Rotate(before.BasePoint(), c.turn) * c.factor + c.move;
        expectNear(after.BasePoint(), turned, 1e-12);
        expectNear(after.Offset(), XY::Rotate(before.Offset(), c.turn) * c.factor, 1e-12);
        ASSERT_EQ(after.DashLengths().size(), 2u);
        // Dashes grow with the hatch: in the scale case the first goes from 1 to 3. The factors
        // are positive, so a gap keeps its negative sign.
        EXPECT_NEAR(after.DashLengths()[0], before.DashLengths()[0] * c.factor, 1e-12);
        EXPECT_NEAR(after.DashLengths()[1], before.DashLengths()[1] * c.factor, 1e-12);
        EXPECT_EQ(hatch->Normal(), XYZ::AxisZ);
    }
}

// A pattern scale of zero would spoil any step that divides by it, so both the default of 1 and a
// zero set by hand are followed through transforms.
TEST(HatchTransform, NewHatchHasScaleOneAndStaysFinite)
{
    Hatch fresh;
    EXPECT_EQ(fresh.PatternScale(), 1);
    EXPECT_EQ(fresh.Pattern()->Name(), "SOLID");
    EXPECT_TRUE(fresh.Pattern()->Lines().empty());
    EXPECT_FALSE(fresh.GetGradientColor()->Enabled());

    // Patterned and never scaled, then moved and scaled: the lines stay finite and follow.
    auto hatch = std::make_shared<Hatch>();
    auto pattern = std::make_shared<HatchPattern>("P");
    HatchPattern::Line l;
    l.SetBasePoint(XY(1, 0));
    l.SetOffset(XY(0, 1));
    pattern->Lines().push_back(l);
    hatch->SetPattern(pattern);
    hatch->Paths().push_back(squarePath(2));
    hatch->ApplyTranslation(XYZ(1, 1, 0));
    hatch->ApplyScaling(XYZ(2, 2, 2));
    EXPECT_NEAR(hatch->PatternScale(), 2, 1e-12);
    // The move takes the base point from (1, 0) to (2, 1), the scaling to (4, 2). The hatch works
    // on the very pattern it was given, so the result shows through `pattern`.
    EXPECT_EQ(pattern->Lines()[0].BasePoint(), XY(4, 2));
    EXPECT_EQ(pattern->Lines()[0].Offset(), XY(0, 2));

    // A scale of zero set on purpose: the turn still reaches the lines.
    hatch->SetPattern(nullptr);
    hatch->SetPatternScale(0);
    hatch->SetPattern(pattern);
    hatch->ApplyRotation(XYZ::AxisZ, kPi / 2);
    EXPECT_TRUE(std::isfinite(pattern->Lines()[0].BasePoint().X));
    EXPECT_NEAR(pattern->Lines()[0].Angle(), kPi / 2, 1e-12);
    EXPECT_NEAR(hatch->PatternAngle(), kPi / 2, 1e-12);
}

// Fills the lists and objects a hatch holds, clones it, changes the clone, and then reads the
// source to see that nothing came through.
TEST(HatchCopies, CloneSharesNothingWithItsSource)
{
    auto hatch = patternedHatch();
    hatch->GetGradientColor()->Colors().push_back(GradientColor(0, document::Color(3)));
    hatch->SeedPoints().push_back(XY(1, 1));
    auto entityPath = std::make_shared<Path>(std::vector<std::shared_ptr<Entity>>{
        std::make_shared<Circle>(XYZ(5, 5, 0), 1)});
    hatch->Paths().push_back(entityPath);
    auto clone = std::static_pointer_cast<Hatch>(hatch->Clone());

    clone->Pattern()->Lines()[0].DashLengths().push_back(9);
    clone->GetGradientColor()->Colors().clear();
    clone->Paths()[0]->AddEdge(std::make_shared<Path::Line>());
    // Changes an edge object and not just the list of edges: a clone that copied only the pointers
    // would move the source's edge as well.
    static_cast<Path::Line &>(*clone->Paths()[0]->Edges()[0]).Start = XY(-1, -1);
    std::static_pointer_cast<Circle>(clone->Paths()[1]->Entities()[0])->SetRadius(7);
    clone->SeedPoints().clear();

    EXPECT_EQ(hatch->Pattern()->Lines()[0].DashLengths().size(), 2u);
    EXPECT_EQ(hatch->GetGradientColor()->Colors().size(), 1u);
    EXPECT_EQ(hatch->Paths()[0]->Edges().size(), 4u);
    EXPECT_EQ(static_cast<const Path::Line &>(*hatch->Paths()[0]->Edges()[0]).Start, XY(0, 0));
    EXPECT_EQ(std::static_pointer_cast<Circle>(entityPath->Entities()[0])->Radius(), 1);
    EXPECT_EQ(hatch->SeedPoints().size(), 1u);
    EXPECT_EQ(clone->PatternScale(), 2);
    EXPECT_EQ(clone->Paths()[1]->Flags(), static_cast<BoundaryPathFlags>(5));

    // Boxes: the paths' edges and their source entities.
    const auto box = hatch->GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(0, 0, 0));
    // The circle spans 4 to 6 and lies inside the square, so the square alone sets the box. The
    // clone's edge, moved to (-1, -1), does not reach it.
    EXPECT_EQ(box.Max(), XYZ(10, 10, 0));
    EXPECT_EQ(Hatch().GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
}

TEST(HatchDxf, DescriptionAndValues)
{
    using document::DxfMap;
    // Made from the type alone, this map describes the entity; the one made from a hatch below
    // also carries that object's values.
    const DxfMap map = DxfMap::Create<Hatch>();
    EXPECT_EQ(map.Name(), "HATCH");
    ASSERT_NE(map.FindSubClass("AcDbHatch"), nullptr);
    auto hatch = patternedHatch();
    hatch->SetStyle(HatchStyleType::Outer);
    hatch->SetElevation(1.5);
    const auto filled = document::DxfClassMap::Create(*hatch);
    EXPECT_EQ(filled.DxfProperties().At(30).StoredValue(), document::DxfValue(1.5));
    EXPECT_EQ(filled.DxfProperties().At(41).StoredValue(), document::DxfValue(2.0));
    EXPECT_EQ(filled.DxfProperties().At(52).ReferenceType(), document::DxfReferenceType::IsAngle);
    EXPECT_EQ(filled.DxfProperties().At(91).ReferenceType(), document::DxfReferenceType::Count);
    // Setting the scale through the map scales the pattern lines too.
    filled.DxfProperties().At(41).SetValue(*hatch, document::DxfValue(2.0));
    EXPECT_EQ(hatch->PatternScale(), 2);
    // The setter multiplies the lines by the value it is given, even when the hatch already has
    // that scale: 0.5 became 1 in patternedHatch and becomes 2 here, while the scale still reads
    // 2.
    EXPECT_NEAR(hatch->Pattern()->Lines()[0].DashLengths()[0], 2, 1e-12);
}

} // namespace

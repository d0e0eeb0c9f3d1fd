// Circles, arcs and ellipses: defaults and checks, point generation, boxes, transforms about
// every axis and through reflections, and the bulge conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "ezdxf_support.h"
#include "io/cad_exception.h"
#include "exception_support.h"

using namespace ostrel;
using entities::Arc;
using entities::Circle;
using entities::Ellipse;
using math::Matrix4;
using math::Transform;
using math::XY;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180;

using test_support::raised;

::testing::AssertionResult near(const XYZ &a, const XYZ &b, double tol = 1e-9)
{
    if (std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol && std::fabs(a.Z - b.Z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

// Transforms of every kind the planar entities must follow: turns about each axis, a
// reflection given as a matrix (decomposed into a half turn and a negated scale), a
// reflection with a quarter turn, uniform scales about a point and a translation.
struct NamedTransform {
    const char *name;
    Transform transform;
};
std::vector<NamedTransform> transforms()
{
    // Each row scales equally in every direction or not at all, sign aside, so a circle stays a
    // circle and the same list serves all the curves. The non-uniform scale is added only in the
    // ellipse test.
    return {
        {"about X", Transform::CreateRotation(XYZ::AxisX, 0.7)},
        {"about Y", Transform::CreateRotation(XYZ::AxisY, -1.1)},
        {"about Z", Transform::CreateRotation(XYZ::AxisZ, 2.0)},
        {"about (1,2,3)", Transform::CreateRotation(XYZ(1, 2, 3), 0.9)},
        {"mirror X", Transform(Matrix4::CreateScale(XYZ(-1, 1, 1)))},
        {"mirror Z", Transform(Matrix4::CreateScale(XYZ(1, 1, -1)))},
        {"mirror and turn", Transform(Matrix4::CreateFromAxisAngle(XYZ::AxisZ, kPi / 2) *
                                      Matrix4::CreateScale(XYZ(1, -1, 1)))},
        {"mirror by parts", Transform(XYZ(1, 2, 3), XYZ(-1, 1, 1), XYZ(0.2, 0, 0))},
        {"scale about a point", Transform::CreateScaling(XYZ(2.5, 2.5, 2.5), XYZ(1, 2, 3))},
        {"translation", Transform::CreateTranslation(XYZ(4, -5, 6))},
    };
}

// Unit vectors, for instance 0.09 + 0.16 + 0.75 = 1 for the last. Besides the plain Z axis they
// include its opposite and tilted planes, where object coordinates differ from world coordinates.
const XYZ kNormals[] = {XYZ::AxisZ, XYZ(0.6, 0, 0.8), XYZ(0, -1, 0), XYZ(0, 0, -1),
                        XYZ(0.3, 0.4, -0.8660254037844386)};

} // namespace

TEST(EntitiesCurves, CircleDefaultsChecksAndPoints)
{
    Circle c;
    EXPECT_EQ(c.Radius(), 1.0);
    EXPECT_EQ(c.Center(), XYZ::Zero);
    EXPECT_EQ(c.RadiusRatio(), 1.0);
    math::BoundingBox box = c.GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(-1, -1, 0));
    EXPECT_EQ(box.Max(), XYZ(1, 1, 0));
    EXPECT_EQ(c.PolygonalVertexes(4),
              (std::vector<XYZ>{{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}));

    // The check comes before the assignment, so a refused zero leaves the radius at 1; the
    // constructor applies the same check.
    CadException e = raised([&] { c.SetRadius(0); });
    EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
    EXPECT_STREQ(e.what(), "The radius must be greater than 0.");
    EXPECT_EQ(c.Radius(), 1.0);
    EXPECT_STREQ(raised([] { Circle({0, 0, 0}, -2); }).what(), "The radius must be greater than 0.");
    EXPECT_STREQ(raised([&] { c.PolygonalVertexes(1); }).what(),
                 "The arc precision must be equal or greater than two.");
    EXPECT_STREQ(raised([] { Arc().PolygonalVertexes(1); }).what(),
                 "The arc precision must be equal or greater than two.");
    EXPECT_STREQ(raised([] { Ellipse().PolygonalVertexes(1); }).what(),
                 "The precision must be equal or greater than two.");

    // The box follows the normal: it holds the circle's points and touches them.
    for (const XYZ &n : kNormals) {
        Circle tilted({1, 2, 3}, 2);
        tilted.SetNormal(n);
        const math::BoundingBox b = tilted.GetBoundingBox();
        // With 4096 points on a radius of 2, a sampled extreme falls short of the true one by at
        // most 2 * (1 - cos(pi / 4096)), about 6e-7, well inside the 1e-5 allowed.
        const math::BoundingBox sampled = math::BoundingBox::FromPoints(tilted.PolygonalVertexes(4096));
        EXPECT_TRUE(near(b.Min(), sampled.Min(), 1e-5)) << n.ToString();
        EXPECT_TRUE(near(b.Max(), sampled.Max(), 1e-5)) << n.ToString();
        EXPECT_TRUE(near(tilted.PolarCoordinateRelativeToCenter(0), tilted.PolygonalVertexes(4)[0]));
    }
}

TEST(EntitiesCurves, ArcAnglesSweepAndPoints)
{
    Arc a;
    EXPECT_EQ(a.StartAngle(), 0.0);
    EXPECT_EQ(a.EndAngle(), kPi);
    EXPECT_EQ(a.Sweep(), kPi);
    // An arc's vertices include both ends, so 3 points give the start, the middle and the end. A
    // circle is closed and does not repeat its first point, which is why its 4 points in the test
    // above fall on quarter turns.
    const auto pts = a.PolygonalVertexes(3);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_TRUE(near(pts[0], {1, 0, 0}, 1e-15));
    EXPECT_TRUE(near(pts[1], {0, 1, 0}, 1e-15));
    EXPECT_TRUE(near(pts[2], {-1, 0, 0}, 1e-15));
    // The end angle may be smaller than the start: 90 - 270 = -180 degrees, and a full turn is
    // added to give 180.
    EXPECT_NEAR(Arc({0, 0, 0}, 1, 3 * kPi / 2, kPi / 2).Sweep(), kPi, 1e-15);

    XYZ s, e;
    Arc({1, 1, 0}, 2, 0, kPi / 2).GetEndVertices(s, e);
    EXPECT_EQ(s, XYZ(3, 1, 0));
    EXPECT_EQ(e, XYZ(1, 3, 0));
    const math::BoundingBox box = Arc({1, 1, 0}, 2, 0, kPi / 2).GetBoundingBox();
    // A quarter arc does not fill the whole circle's box: the smallest X is that of its end point
    // (1, 3) and the smallest Y that of its start point (3, 1).
    EXPECT_TRUE(near(box.Min(), {1, 1, 0}, 1e-12));
    EXPECT_TRUE(near(box.Max(), {3, 3, 0}, 1e-12));

    // From a centre and two points, about the normal; the centre is kept in object
    // coordinates of the normal.
    Arc byPoints({1, 1, 0}, {1, 3, 0}, {-1, 1, 0});
    EXPECT_EQ(byPoints.Radius(), 2.0);
    EXPECT_EQ(byPoints.StartAngle(), kPi / 2);
    EXPECT_EQ(byPoints.EndAngle(), kPi);
    const XYZ n(0.6, 0, 0.8);
    // Both offsets have length 2 and are perpendicular to n, as -1.6 * 0.6 + 1.2 * 0.8 = 0 shows
    // for the second, so the points really lie on one circle in that plane.
    Arc tilted(XYZ(1, 2, 3), XYZ(1, 2, 3) + XYZ(0, 2, 0), XYZ(1, 2, 3) + XYZ(-1.6, 0, 1.2), n);
    tilted.GetEndVertices(s, e);
    EXPECT_TRUE(near(s, {1, 4, 3}));
    EXPECT_TRUE(near(e, {-0.6, 2, 4.2}));
    EXPECT_TRUE(near(tilted.WorldCenter(), {1, 2, 3}));
}

TEST(EntitiesCurves, ArcTransformCases)
{
    struct Case {
        const char *name;
        XYZ normal;
        double start, end;
        Transform transform;
        double expectStart, expectEnd;
    };
    // Angles are measured in the plane's own axes. A turn about Z adds 30 degrees when the normal
    // is Z, but a tilted plane's axes turn along with it and the angles stay. The identity returns
    // 200 degrees as -160, the same direction. A mirror in X sends the quarter from 0 to 90 to the
    // quarter from 90 to 180, with start and end exchanged so the arc still runs
    // counter-clockwise. Both ways of writing the mirror must agree.
    const Case cases[] = {
        {"turn about Z", XYZ::AxisZ, 10 * kDeg, 100 * kDeg,
         Transform::CreateRotation(XYZ::AxisZ, 30 * kDeg), 40 * kDeg, 130 * kDeg},
        {"tilted, turn about Z", XYZ(0.6, 0, 0.8), 10 * kDeg, 100 * kDeg,
         Transform::CreateRotation(XYZ::AxisZ, 30 * kDeg), 10 * kDeg, 100 * kDeg},
        {"identity", XYZ(0.6, 0, 0.8), 10 * kDeg, 200 * kDeg, Transform(), 10 * kDeg,
         -160 * kDeg},
        {"mirror, unturned", XYZ::AxisZ, 0, kPi / 2, Transform(XYZ::Zero, XYZ(-1, 1, 1), XYZ::Zero),
         kPi / 2, kPi},
        {"mirror as a matrix", XYZ::AxisZ, 0, kPi / 2,
         Transform(Matrix4::CreateScale(XYZ(-1, 1, 1))), kPi / 2, kPi},
    };
    for (const Case &c : cases) {
        Arc arc({0, 0, 0}, 2, c.start, c.end);
        arc.SetNormal(c.normal);
        arc.ApplyTransform(c.transform);
        EXPECT_NEAR(arc.StartAngle(), c.expectStart, 1e-12) << c.name;
        EXPECT_NEAR(arc.EndAngle(), c.expectEnd, 1e-12) << c.name;
        EXPECT_NEAR(arc.Radius(), 2, 1e-12) << c.name;
    }
    Arc tilted;
    tilted.SetNormal({0.6, 0, 0.8});
    tilted.ApplyTransform(Transform::CreateRotation(XYZ::AxisZ, 30 * kDeg));
    EXPECT_TRUE(near(tilted.Normal(), {0.6 * std::cos(30 * kDeg), 0.6 * std::sin(30 * kDeg), 0.8},
                     1e-15));

    Circle circle({1, 2, 0}, 1.5);
    circle.ApplyTransform(Transform::CreateScaling({2, 2, 2}));
    EXPECT_EQ(circle.Center(), XYZ(2, 4, 0));
    EXPECT_EQ(circle.Radius(), 3.0);
}

TEST(EntitiesCurves, TransformedCurvesKeepTheirPoints)
{
    // Whatever the transform and the plane, the carried entity passes through the carried
    // points: the ends and the middle of an arc, the centre, a point and the plane of a circle.
    for (const NamedTransform &t : transforms()) {
        for (const XYZ &n : kNormals) {
            Arc arc({1, -2, 0.5}, 1.5, 0.3, 2.2);
            arc.SetNormal(n);
            XYZ s0, e0;
            // Taken after SetNormal, because the centre is held in object coordinates and a new
            // normal moves the arc in the world.
            arc.GetEndVertices(s0, e0);
            // The angle 1.25 is halfway between 0.3 and 2.2, so the carried point must be the
            // middle of the new arc as well.
            const XYZ m0 = arc.PolarCoordinateRelativeToCenter(1.25);
            arc.ApplyTransform(t.transform);
            XYZ s1, e1;
            arc.GetEndVertices(s1, e1);
            // A reflection reverses the run, so the carried start becomes the end.
            const bool mirrored = t.transform.Matrix().GetDeterminant() < 0;
            EXPECT_TRUE(near(mirrored ? e1 : s1, t.transform.ApplyTransform(s0)))
                << t.name << " " << n.ToString();
            EXPECT_TRUE(near(mirrored ? s1 : e1, t.transform.ApplyTransform(e0)))
                << t.name << " " << n.ToString();
            // Half the sweep is added to the start instead of averaging the two angles, as the end
            // may have wrapped: from 10 to -160 degrees the average is -75, while 10 + 190 / 2 =
            // 105 is the middle.
            const double mid = arc.StartAngle() + arc.Sweep() / 2;
            EXPECT_TRUE(near(arc.PolarCoordinateRelativeToCenter(mid),
                             t.transform.ApplyTransform(m0)))
                << t.name << " " << n.ToString();
            EXPECT_NEAR(math::VectorExtensions::GetLength(arc.Normal()), 1, 1e-12);

            Circle circle({1, -2, 0.5}, 1.5);
            circle.SetNormal(n);
            const XYZ c0 = circle.WorldCenter(), p0 = circle.PolarCoordinateRelativeToCenter(0.4);
            circle.ApplyTransform(t.transform);
            EXPECT_TRUE(near(circle.WorldCenter(), t.transform.ApplyTransform(c0))) << t.name;
            // The angle 0.4 need not belong to the same point after the transform, since a
            // circle's zero direction follows from its normal. The checks therefore ask only that
            // the carried point is one radius from the centre and in the plane.
            EXPECT_NEAR(math::VectorExtensions::DistanceFrom(t.transform.ApplyTransform(p0),
                                                             circle.WorldCenter()),
                        circle.Radius(), 1e-9)
                << t.name;
            EXPECT_NEAR(math::VectorExtensions::Dot(t.transform.ApplyTransform(p0) -
                                                        circle.WorldCenter(),
                                                    circle.Normal()),
                        0, 1e-9)
                << t.name << ": the plane follows";
        }
    }
}

TEST(EntitiesCurves, EllipseDefaultsChecksAndTransforms)
{
    Ellipse e;
    EXPECT_TRUE(e.IsFullEllipse());
    // MajorAxis and MinorAxis are full lengths, twice the distance from the centre to the axis end
    // point, which is 1 here.
    EXPECT_EQ(e.MajorAxis(), 2.0);
    EXPECT_EQ(e.MinorAxis(), 2.0);
    EXPECT_EQ(e.MinorAxisEndPoint(), XYZ(0, 1, 0));
    EXPECT_EQ(e.Rotation(), 0.0);
    e.SetRadiusRatio(1);
    for (double bad : {0.0, 1.5, -0.1}) {
        CadException x = raised([&] { e.SetRadiusRatio(bad); });
        EXPECT_EQ(x.Kind(), ErrorKind::ArgumentOutOfRange);
        EXPECT_STREQ(x.what(), "Radius ratio must be a value between 0 (not included) and 1.");
    }
    EXPECT_EQ(e.RadiusRatio(), 1.0);

    Ellipse skew;
    // The setter accepts an axis along the normal; the conflict shows up in IsValid, which returns
    // false and adds a note about it.
    skew.SetMajorAxisEndPoint({0, 0, 1});
    std::vector<std::string> notes;
    EXPECT_FALSE(skew.IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032, notes));
    EXPECT_EQ(notes, std::vector<std::string>{"Normal and MajorAxisEndPoint must be perpendicular."});
    EXPECT_TRUE(e.IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032));

    Ellipse a;
    a.SetCenter({1, 2, 3});
    a.SetMajorAxisEndPoint({2, 0, 0});
    a.SetRadiusRatio(0.5);
    a.SetStartParameter(0.5);
    a.SetEndParameter(2.5);
    auto bp = document::CloneTyped(a);
    Ellipse &b = *bp;
    b.ApplyTransform(Transform());
    EXPECT_EQ(b.Center(), a.Center());
    EXPECT_EQ(b.MajorAxisEndPoint(), a.MajorAxisEndPoint());
    EXPECT_EQ(b.Normal(), a.Normal());
    EXPECT_EQ(b.RadiusRatio(), 0.5);
    EXPECT_EQ(b.StartParameter(), 0.5);
    b.ApplyTransform(Transform::CreateTranslation({1, 1, 1}));
    EXPECT_EQ(b.Center(), XYZ(2, 3, 4));
    // The end point of the major axis is relative to the centre, so a translation leaves it alone
    // while a rotation turns it.
    EXPECT_EQ(b.MajorAxisEndPoint(), XYZ(2, 0, 0));
    b.ApplyTransform(Transform::CreateRotation(XYZ::AxisZ, kPi / 2));
    EXPECT_EQ(b.MajorAxisEndPoint(), XYZ(0, 2, 0));

    // A scale that makes the minor axis the longer swaps the axes: ratio 2 becomes 0.5 about
    // the other axis, and the parameters move so the end points stay.
    auto cp = document::CloneTyped(a);
    Ellipse &c = *cp;
    XYZ s0, e0;
    c.GetEndVertices(s0, e0);
    const Transform stretch = Transform::CreateScaling({1, 8, 1});
    c.ApplyTransform(stretch);
    // The half axes are 2 along X and 1 along Y. Stretching Y by 8 makes them 2 and 8, so Y
    // becomes the major axis and the ratio is 2 / 8 = 0.25.
    EXPECT_TRUE(near(c.MajorAxisEndPoint(), {0, 8, 0}, 1e-12));
    EXPECT_NEAR(c.RadiusRatio(), 0.25, 1e-15);
    XYZ s1, e1;
    c.GetEndVertices(s1, e1);
    EXPECT_TRUE(near(s1, stretch.ApplyTransform(s0)));
    EXPECT_TRUE(near(e1, stretch.ApplyTransform(e0)));
    Ellipse full;
    full.SetMajorAxisEndPoint({1, 0, 0});
    full.SetRadiusRatio(0.5);
    full.ApplyTransform(stretch);
    // Moving the parameters along with the swapped axes must not turn a closed ellipse into a
    // partial one.
    EXPECT_TRUE(full.IsFullEllipse());
    EXPECT_NEAR(full.RadiusRatio(), 0.25, 1e-15);

    // Every transform, and a shearing non-uniform scale of a turned ellipse, carries the
    // points of the curve.
    std::vector<NamedTransform> all = transforms();
    all.push_back({"non-uniform scale", Transform::CreateScaling({3, 1, 0.5})});
    for (const NamedTransform &t : all) {
        for (const XYZ &n : kNormals) {
            Ellipse el;
            el.SetNormal(n);
            // The cross product makes the axis perpendicular to the normal, which a valid ellipse
            // needs. The fixed vector is parallel to none of the normals, so the axis never has
            // zero length.
            const XYZ major = XYZ::Cross(n, XYZ(0.2, 0.5, 0.7)) * 3;
            el.SetMajorAxisEndPoint(major);
            el.SetCenter({1, 2, 3});
            el.SetRadiusRatio(0.4);
            el.SetStartParameter(0.3);
            el.SetEndParameter(4);
            XYZ p0, q0;
            el.GetEndVertices(p0, q0);
            const XYZ m0 = el.PolarCoordinateRelativeToCenter(2);
            el.ApplyTransform(t.transform);
            XYZ p1, q1;
            el.GetEndVertices(p1, q1);
            // No exchange of ends here, unlike the arc test: the start stays the start under a
            // reflection too.
            EXPECT_TRUE(near(p1, t.transform.ApplyTransform(p0))) << t.name << " " << n.ToString();
            EXPECT_TRUE(near(q1, t.transform.ApplyTransform(q0))) << t.name << " " << n.ToString();
            // The middle point lies on the carried curve between the ends.
            double best = 1e9;
            // After an uneven scale the parameter of the carried point is not known, so the
            // nearest of 20000 samples is taken. They are about 3.7 / 20000 = 0.000185 apart in
            // parameter, and with these axis lengths the nearest one lies closer than 1e-3.
            for (const XYZ &p : el.PolygonalVertexes(20000))
                best = std::min(best, math::VectorExtensions::DistanceFrom(p, t.transform.ApplyTransform(m0)));
            EXPECT_LT(best, 1e-3) << t.name << " " << n.ToString();
            EXPECT_LE(el.RadiusRatio(), 1.0);
            EXPECT_TRUE(el.IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032))
                << t.name;
        }
    }
}

TEST(EntitiesCurves, BulgeConversions)
{
    // The bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle, here
    // with centre (1, 0) and radius 1. A positive value runs counter-clockwise from the first
    // point to the second: from 180 degrees through the bottom (1, -1) to 0.
    auto arc = Arc::CreateFromBulge({0, 0}, {2, 0}, 1);
    EXPECT_EQ(arc->Center(), XYZ(1, 0, 0));
    EXPECT_EQ(arc->Radius(), 1.0);
    EXPECT_EQ(arc->StartAngle(), kPi);
    EXPECT_EQ(arc->EndAngle(), 0.0);
    EXPECT_EQ(arc->Normal(), XYZ::AxisZ);
    EXPECT_TRUE(near(arc->PolarCoordinateRelativeToCenter(arc->StartAngle() + arc->Sweep() / 2),
                     {1, -1, 0}, 1e-15));
    arc = Arc::CreateFromBulge({0, 0}, {2, 0}, -1);
    EXPECT_EQ(arc->Center(), XYZ(1, 0, 0));
    // A negative bulge runs clockwise, but an arc is stored counter-clockwise, so it starts at the
    // second point.
    EXPECT_EQ(arc->StartAngle(), 0.0);
    EXPECT_EQ(arc->EndAngle(), kPi);
    // Zero stands for a straight segment and has no arc. Two equal points fail through the radius
    // check instead, as their distance gives a radius of 0.
    EXPECT_EQ(raised([] { Arc::CreateFromBulge({0, 0}, {2, 0}, 0); }).ParamName(), "bulge");
    EXPECT_STREQ(raised([] { Arc::CreateFromBulge({1, 1}, {1, 1}, 0.5); }).what(),
                 "The radius must be greater than 0.");

    EXPECT_NEAR(Arc::GetBulge({0, 0}, {1, 0}, {0, 1}, false), std::tan(kPi / 8), 1e-15);
    // Going clockwise from (1, 0) to (0, 1) covers 270 degrees instead of 90; a quarter of that is
    // 3 * pi / 8, and the sign marks the direction.
    EXPECT_NEAR(Arc::GetBulge({0, 0}, {1, 0}, {0, 1}, true), std::tan(-3 * kPi / 8), 1e-15);
    EXPECT_NEAR(Arc::GetBulgeFromAngle(kPi), 1, 1e-15);

    // Centre and radius agree with ezdxf's bulge_to_arc, and the bulge read back from the arc
    // is the one given.
    struct Seg {
        XY a, b;
        double bulge;
    };
    const Seg segs[] = {{{0, 0}, {2, 0}, 0.5},   {{1, 2}, {-3, 4}, -0.3}, {{5, 5}, {5, 9}, 2.5},
                        {{-1, -1}, {3, 0}, -1.7}, {{0, 0}, {0.001, 0}, 0.01}};
    std::ostringstream py;
    // 17 significant digits carry a double into the Python script without loss.
    py.precision(17);
    py << "import ezdxf.math as m\n";
    for (const Seg &s : segs)
        py << "c,a0,a1,r=m.bulge_to_arc((" << s.a.X << "," << s.a.Y << "),(" << s.b.X << ","
           << s.b.Y << ")," << s.bulge << ")\nprint(repr(c.x),repr(c.y),repr(r))\n";
    // One run answers for all the segments, one line each, so the loop below must read them in the
    // order they were written.
    std::istringstream out(ostrel_test::runPython(py.str()));
    for (const Seg &s : segs) {
        double r;
        const XY c = Arc::GetCenter(s.a, s.b, s.bulge, r);
        auto made = Arc::CreateFromBulge(s.a, s.b, s.bulge);
        XYZ p, q;
        made->GetEndVertices(p, q);
        const XY from = s.bulge > 0 ? s.a : s.b;
        EXPECT_TRUE(near(p, XYZ(from), 1e-9)) << s.bulge;
        EXPECT_NEAR(Arc::GetBulge(c, s.a, s.b, s.bulge < 0), s.bulge, 1e-9);
        double x, y, rr;
        // If Python gives too little output, extraction fails for this and the following segments,
        // and each is reported as a failure and not skipped.
        if (out >> x >> y >> rr) {
            EXPECT_NEAR(c.X, x, 1e-9) << s.bulge;
            EXPECT_NEAR(c.Y, y, 1e-9) << s.bulge;
            EXPECT_NEAR(r, rr, 1e-9) << s.bulge;
        } else {
            ADD_FAILURE() << "ezdxf gave no answer";
        }
    }
}

/*
 * Implements the circular arc as a circle with a start and an end angle in radians, running
 * counterclockwise about its normal. The center is held in the coordinates of the arc's plane, so
 * methods that take or give world points convert through the arbitrary axis matrix. The static
 * methods work in 2D and convert between arcs and polyline bulges, the tangent of a quarter of the
 * swept angle.
 */
#include "entities/arc.h"

#include <cmath>

#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using math::Matrix3;
using math::XY;
using math::XYZ;
namespace MH = math::MathHelper;

Arc::Arc(const XYZ &center, double radius, double startAngle, double endAngle)
    : Circle(center, radius), startAngle_(startAngle), endAngle_(endAngle)
{
}

// Takes world points. The first row of the matrix is the plane's X axis, from which both angles
// are measured. The radius comes from the start point alone; the end point gives only a direction.
Arc::Arc(const XYZ &center, const XYZ &start, const XYZ &end, const XYZ &normal)
{
    SetNormal(normal);
    const Matrix3 toPlane = Matrix3::ArbitraryAxis(normal);
    SetCenter(toPlane * center);
    SetRadius(math::VectorExtensions::GetLength(start - center));
    const XYZ axisX(toPlane.M00, toPlane.M01, toPlane.M02);
    startAngle_ = axisX.GetAngle(start - center, normal);
    endAngle_ = axisX.GetAngle(end - center, normal);
}

double Arc::Sweep() const
{
    double e = endAngle_;
    // An arc may pass angle zero: from 3pi/2 to pi/2 the end becomes 5pi/2 and the sweep is pi.
    // Equal angles give 0, not a full turn.
    if (startAngle_ > e) e += MH::TwoPI;
    return e - startAngle_;
}

std::vector<XYZ> Arc::PolygonalVertexes(int precision) const
{
    checkPrecision(precision);
    return math::CurveExtensions::PolygonalVertexes(precision, Center(), startAngle_, endAngle_,
                                                    Radius(),
                                                    math::VectorExtensions::Normalize(Normal()));
}

void Arc::GetEndVertices(XYZ &start, XYZ &end) const
{
    const math::Matrix4 toWorld = math::Matrix4::GetArbitraryAxis(Normal());
    const XYZ c = Center();
    const double r = Radius();
    // The point is built in the plane around the center first and turned into world coordinates as
    // a whole.
    start = toWorld * (c + XYZ(r * MH::Cos(startAngle_), r * MH::Sin(startAngle_), 0));
    end = toWorld * (c + XYZ(r * MH::Cos(endAngle_), r * MH::Sin(endAngle_), 0));
}

math::Arc2D Arc::ToArc2D() const
{
    return math::Arc2D(XY(Center().X, Center().Y), Radius(), startAngle_, endAngle_);
}

XY Arc::GetCenter(const XY &start, const XY &end, double bulge)
{
    double radius;
    return GetCenter(start, end, bulge, radius);
}

XY Arc::GetCenter(const XY &start, const XY &end, double bulge, double &radius)
{
    // The bulge must not be zero, or the sine below is zero too. From (0, 0) to (2, 0) with bulge
    // 1, theta is pi, the radius 1, gamma 0 and the center (1, 0).
    const double theta = 4 * std::atan(std::fabs(bulge));
    const XY chord = end - start;
    radius = std::hypot(chord.X, chord.Y) / 2 / std::sin(theta / 2);
    const double sign = bulge > 0 ? 1.0 : (bulge < 0 ? -1.0 : 0.0);
    const double gamma = (MH::PI - theta) / 2 * sign + std::atan2(chord.Y, chord.X);
    return XY(start.X + radius * MH::Cos(gamma), start.Y + radius * MH::Sin(gamma));
}

std::shared_ptr<Arc> Arc::CreateFromBulge(const XY &p1, const XY &p2, double bulge)
{
    if (bulge == 0 || !std::isfinite(bulge))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "A segment with a zero bulge is a line, not an arc.", "bulge");
    double radius;
    const XY c = GetCenter(p1, p2, bulge, radius);
    // A negative bulge runs clockwise, so the ends are swapped to keep the arc counterclockwise.
    const XY &s = bulge >= 0 ? p1 : p2;
    const XY &e = bulge >= 0 ? p2 : p1;
    auto arc = std::make_shared<Arc>();
    arc->SetCenter(XYZ(c.X, c.Y, 0));
    arc->SetNormal(XYZ::AxisZ);
    arc->SetRadius(radius);
    arc->startAngle_ = std::atan2(s.Y - c.Y, s.X - c.X);
    arc->endAngle_ = std::atan2(e.Y - c.Y, e.X - c.X);
    return arc;
}

double Arc::GetBulge(const XY &center, const XY &start, const XY &end, bool clockwise)
{
    const XY u = start - center, v = end - center;
    // The signed angle lies between -pi and pi and is then shifted to match the direction. For a
    // quarter turn from (1, 0) to (0, 1) around the origin the bulge is tan(pi/8), about 0.414;
    // clockwise it is tan(-3pi/8), about -2.414.
    double a = std::atan2(-u.Y * v.X + u.X * v.Y, u.X * v.X + u.Y * v.Y);
    if (clockwise && a > 0) a -= MH::TwoPI;
    if (!clockwise && a < 0) a += MH::TwoPI;
    return std::tan(a / 4);
}

void Arc::ApplyTransform(const math::Transform &transform)
{
    Matrix3 linear, planeToWorld, worldToPlane;
    transformCircle(transform, linear, planeToWorld, worldToPlane);
    const double nr = Radius();
    const XYZ s = carryVector(XYZ(nr * std::cos(startAngle_), nr * std::sin(startAngle_), 0),
                              linear, planeToWorld, worldToPlane);
    const XYZ e = carryVector(XYZ(nr * std::cos(endAngle_), nr * std::sin(endAngle_), 0), linear,
                              planeToWorld, worldToPlane);
    const double a = std::atan2(s.Y, s.X), b = std::atan2(e.Y, e.X);
    // Mirroring reverses the running direction, so the ends trade places: mirrored in X, the arc
    // from 0 to pi/2 has its ends at pi and pi/2 and must start at pi/2.
    const bool mirrored = determinant(linear) < 0;
    startAngle_ = MH::FixZero(mirrored ? b : a);
    endAngle_ = MH::FixZero(mirrored ? a : b);
}

math::BoundingBox Arc::GetBoundingBox() const
{
    // The box encloses points sampled along the arc at a precision of 256.
    return math::BoundingBox::FromPoints(PolygonalVertexes(256));
}

} // namespace ostrel::entities

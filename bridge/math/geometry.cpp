/*
 * Intersects lines with lines and circles, and samples circular and elliptic arcs as points. The
 * header's templates reduce a line or segment to an origin and a direction before calling in here,
 * so the other operand counts as unbounded. A miss comes back as a NaN point or an empty list,
 * while bad arguments throw CadException. The polygon functions share one precision check and one
 * step rule.
 */
#include "math/geometry.h"

#include <algorithm>
#include <cmath>

namespace ostrel::math {

using namespace VectorExtensions;

XY Line2D::intersect(const XY &origin, const XY &e) const
{
    const XY &d = Direction;
    if (IsParallel(d, e))
        return XY::NaN;
    // Cross products give t = (w x e) / (d x e), and the divisor is zero for the parallel
    // directions rejected above. From (0,0) along (1,0) against (2,-1) along (0,1), w is (2,-1), t
    // is 2 and the result is (2,0).
    const XY w = origin - Origin;
    const double t = (w.X * e.Y - w.Y * e.X) / (e.Y * d.X - e.X * d.Y);
    return Origin + d * t;
}

bool Line2D::Equals(const Line2D &other) const
{
    return LineExtensions::IsPointOnLine(*this, other.Origin) && Direction == other.Direction;
}

Line3D::Line3D(const XYZ &origin, const XYZ &direction) : Origin(origin)
{
    // A zero-length Segment3D throws here too, because its FindIntersection builds a Line3D.
    if (direction == XYZ::Zero)
        throw CadException(ErrorKind::InvalidArgument,
                           "The direction vector of the line cannot be a zero vector.");
    Direction = Normalize(direction);
}

XYZ Line3D::intersect(const XYZ &origin, const XYZ &v) const
{
    const XYZ &u = Direction;
    const XYZ w = Origin - origin;
    // The vector between the closest points is perpendicular to both directions; those two
    // conditions are solved for s and t. den vanishes for parallel directions.
    const double a = Dot(u, u), b = Dot(u, v), c = Dot(v, v), d = Dot(u, w), e = Dot(v, w);
    const double den = a * c - b * b;
    const double s = (b * e - c * d) / den;
    const double t = (a * e - b * d) / den;
    const XYZ p = Origin + u * s;
    const XYZ q = origin + v * t;
    return p == q ? p : XYZ::NaN;
}

bool Line3D::Equals(const Line3D &other) const
{
    return LineExtensions::IsPointOnLine(*this, other.Origin) && Direction == other.Direction;
}

XY Segment2D::clip(const XY &p) const
{
    // Both ends count as inside. A NaN point fails the comparisons, so a parallel result stays
    // NaN.
    if (p.X >= std::min(Origin.X, End.X) && p.X <= std::max(Origin.X, End.X) &&
        p.Y >= std::min(Origin.Y, End.Y) && p.Y <= std::max(Origin.Y, End.Y))
        return p;
    return XY::NaN;
}

XYZ Segment3D::clip(const XYZ &p) const
{
    if (p.X >= std::min(Origin.X, End.X) && p.X <= std::max(Origin.X, End.X) &&
        p.Y >= std::min(Origin.Y, End.Y) && p.Y <= std::max(Origin.Y, End.Y))
        return p;
    return XYZ::NaN;
}

std::vector<XY> Circle2D::intersections(const XY &origin, const XY &dir, bool tolerant) const
{
    const double dx = dir.X, dy = dir.Y;
    const double r2 = Radius * Radius;
    const double dr2 = dx * dx + dy * dy;
    const XY g = origin - Center;
    // |D| divided by the length of dir is the line's distance from the center, so the sign of disc
    // tells a crossing from a miss. Radius 5 and the line y = 3 along (1,0) give D = -3, disc = 16
    // and the points (4,3) and (-4,3).
    const double D = g.X * dy - g.Y * dx;
    const double disc = r2 * dr2 - D * D;
    const double sgn = dy < 0 ? -1 : 1;
    std::vector<XY> out;
    const bool tangent = tolerant ? (disc >= -1e-12 && disc <= 1e-12) : disc == 0;
    // Must precede the negative test: the tolerant form also accepts a slightly negative disc,
    // which has no real root.
    if (tangent) {
        out.push_back(Center + XY(D * dy / dr2, -D * dx / dr2));
        return out;
    }
    if (disc < 0)
        return out;
    const double sq = std::sqrt(disc);
    // Pairing sgn with the absolute dy puts the point with the greater or equal Y first, whichever
    // way the line runs.
    out.push_back(Center + XY((D * dy + sgn * dx * sq) / dr2, (-D * dx + std::fabs(dy) * sq) / dr2));
    out.push_back(Center + XY((D * dy - sgn * dx * sq) / dr2, (-D * dx - std::fabs(dy) * sq) / dr2));
    return out;
}

bool Arc2D::InAngularRange(const XY &point) const
{
    // Only the direction from the center is tested, not the distance, so the point should already
    // lie on the circle.
    const XY d = point - Center;
    return MathHelper::IsAngleInRange(std::atan2(d.Y, d.X), StartAngle, EndAngle, 1e-12);
}

std::vector<XY> Arc2D::filter(std::vector<XY> points) const
{
    std::vector<XY> out;
    for (const XY &p : points)
        if (InAngularRange(p))
            out.push_back(p);
    return out;
}

namespace CurveExtensions {

XYZ PolarCoordinate(double angle, const XYZ &center, const XYZ &normal, const XYZ &majorAxis,
                    double radiusRatio)
{
    // minor is as long as majorAxis only if normal is a unit vector perpendicular to it;
    // radiusRatio then shortens it.
    const XYZ minor = XYZ::Cross(normal, majorAxis);
    return center + majorAxis * std::cos(angle) + minor * radiusRatio * std::sin(angle);
}

namespace {

void CheckPrecision(int precision)
{
    // StepOf divides by precision - 1 for an open arc, so a single point would divide by zero.
    if (precision < 2)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The precision must be equal or greater than two.", "precision");
}

double StepOf(int precision, double start, double end)
{
    // Four points over a full turn lie 90 degrees apart and stop at 270; four over a half turn lie
    // 60 apart and include both ends.
    const double d = end - start - MathHelper::TwoPI;
    const bool fullTurn = d >= -1e-12 && d <= 1e-12;
    return (end - start) / (fullTurn ? precision : precision - 1);
}

} // namespace

std::vector<XYZ> PolygonalVertexes(int precision, const XYZ &center, double start, double end,
                                   double radius, const XYZ &normal)
{
    CheckPrecision(precision);
    // Equal angles therefore mean a full turn, and 270 to 90 degrees becomes 270 to 450.
    if (start >= end)
        end += MathHelper::TwoPI;
    const Matrix4 m = Matrix4::GetArbitraryAxis(normal);
    const double step = StepOf(precision, start, end);
    std::vector<XYZ> out;
    out.reserve(static_cast<size_t>(precision));
    double a = start;
    for (int i = 0; i < precision; ++i) {
        out.push_back(m * (center + XYZ(radius * MathHelper::Cos(a), radius * MathHelper::Sin(a), 0)));
        a += step;
    }
    return out;
}

std::vector<XYZ> PolygonalVertexes(double segmentLength, const XYZ &center, double start,
                                   double end, double radius, const XYZ &normal)
{
    // The count comes from the whole circumference, whatever the sweep: radius 1 and length 1 give
    // 7. The upper limit also stops an infinite count before the cast to int.
    const double count = std::ceil(MathHelper::TwoPI * radius / segmentLength);
    if (count > 1e7)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The segment length is too small for the arc.", "segmentLength");
    // NaN, negative and too small counts all become 3.
    const int n = count >= 2 ? static_cast<int>(count) : 3;
    return PolygonalVertexes(n, center, start, end, radius, normal);
}

std::vector<XYZ> PolygonalVertexes(int precision, const XYZ &center, double start, double end,
                                   const XYZ &normal, const XYZ &majorAxisEnd, double ratio)
{
    CheckPrecision(precision);
    if (start >= end)
        end += MathHelper::TwoPI;
    const XYZ major = majorAxisEnd - center;
    // Built at full length from the major axis, so normal must be a unit vector; ratio is applied
    // per point.
    const XYZ minor = XYZ::Cross(normal, major);
    const double step = StepOf(precision, start, end);
    std::vector<XYZ> out;
    out.reserve(static_cast<size_t>(precision));
    double a = start;
    for (int i = 0; i < precision; ++i) {
        out.push_back(center + major * MathHelper::Cos(a) + minor * (MathHelper::Sin(a) * ratio));
        a += step;
    }
    return out;
}

} // namespace CurveExtensions

} // namespace ostrel::math

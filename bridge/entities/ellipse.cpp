/*
 * Computes points, axes and validity of an ellipse held as a major semi-axis vector, a unit normal
 * and an axis ratio, so the minor axis is derived on demand. Point sampling, the end vertices and
 * the bounding box all read the same centre, axis, normal and parameter fields. ApplyTransform
 * rewrites those fields together, because turning the axes also changes what a given parameter
 * means.
 */
#include "entities/ellipse.h"

#include <cmath>

#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using math::XYZ;
namespace MH = math::MathHelper;
namespace VE = math::VectorExtensions;

void Ellipse::SetRadiusRatio(double ratio)
{
    // Written as a negated test so that NaN, which fails both comparisons, is rejected too.
    if (!(ratio > 0 && ratio <= 1))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Radius ratio must be a value between 0 (not included) and 1.",
                           "value");
    radiusRatio_ = ratio;
}

bool Ellipse::IsFullEllipse() const
{
    return startParameter_ == 0 && endParameter_ == MH::TwoPI;
}

double Ellipse::MajorAxis() const { return 2 * VE::GetLength(majorAxisEndPoint_); }

XYZ Ellipse::MinorAxisEndPoint() const
{
    const XYZ dir = VE::Normalize(XYZ::Cross(normal_, VE::Normalize(majorAxisEndPoint_)));
    return dir * (VE::GetLength(majorAxisEndPoint_) * radiusRatio_);
}

XYZ Ellipse::PolarCoordinateRelativeToCenter(double t) const
{
    // The cross product is not normalised here, so the sine term has the right length only for a
    // unit normal perpendicular to the major axis.
    return center_ + majorAxisEndPoint_ * std::cos(t) +
           XYZ::Cross(normal_, majorAxisEndPoint_) * (radiusRatio_ * std::sin(t));
}

std::vector<XYZ> Ellipse::PolygonalVertexes(int precision) const
{
    return math::CurveExtensions::PolygonalVertexes(precision, center_, startParameter_,
                                                    endParameter_, normal_,
                                                    center_ + majorAxisEndPoint_, radiusRatio_);
}

void Ellipse::GetEndVertices(XYZ &start, XYZ &end) const
{
    start = PolarCoordinateRelativeToCenter(startParameter_);
    end = PolarCoordinateRelativeToCenter(endParameter_);
}

bool Ellipse::IsValid(document::CadFileFormat format, document::ACadVersion version,
                      std::vector<std::string> &messages) const
{
    bool valid = CadObject::IsValid(format, version, messages);
    if (std::fabs(VE::Dot(normal_, majorAxisEndPoint_)) > MH::Epsilon) {
        messages.push_back("Normal and MajorAxisEndPoint must be perpendicular.");
        valid = false;
    }
    return valid;
}

namespace {

// A parameter moved by a shift, kept in [0, 2 pi).
double shiftParameter(double p, double shift)
{
    // One wrap each way is enough for a parameter in [0, 2 pi], since the shift lies between -pi/2
    // and pi/2.
    double q = p - shift;
    if (q < 0) q += MH::TwoPI;
    if (q >= MH::TwoPI) q -= MH::TwoPI;
    return MH::FixZero(q);
}

} // namespace

void Ellipse::ApplyTransform(const math::Transform &transform)
{
    const double majorLength = VE::GetLength(majorAxisEndPoint_);
    // Taken before any field changes, since it needs the old normal, major axis and ratio.
    const XYZ minor =
        VE::Normalize(XYZ::Cross(normal_, majorAxisEndPoint_)) * (majorLength * radiusRatio_);
    center_ = transform.ApplyTransform(center_);
    const math::Matrix3 linear = linearPart(transform);
    const XYZ u = MH::FixZero(linear * majorAxisEndPoint_);
    const XYZ v = MH::FixZero(linear * minor);
    // A collapsed axis or an overflow leaves no ellipse to solve for, so the ratio and parameters
    // stay as they were.
    if (VE::IsZero(u) || VE::IsZero(v) || !std::isfinite(VE::GetLength(u + v))) {
        majorAxisEndPoint_ = u;
        normal_ = transformNormal(transform, normal_);
        return;
    }

    // The carried curve is centre + cos t u + sin t v. Its major axis lies at the parameter
    // t0 where |cos t u + sin t v| is largest: tan 2 t0 = 2 u.v / (|u|^2 - |v|^2).
    const double uu = VE::Dot(u, u), vv = VE::Dot(v, v);
    double a = uu - vv, b = 2 * VE::Dot(u, v);
    const double scale = uu + vv;
    // The tolerance grows with the squared size, so tiny and huge ellipses snap alike.
    if (std::fabs(a) <= MH::Epsilon * scale) a = 0;
    if (std::fabs(b) <= MH::Epsilon * scale) b = 0;
    double t0 = 0;
    XYZ major = u, minorAxis = v;
    if (b == 0) {
        // Perpendicular axes: kept, or swapped when the carried minor axis is the longer.
        if (a < 0) {
            t0 = MH::HalfPI;
            major = v;
            // The minus sign keeps the direction of travel. With u = (1, 0, 0) and v = (0, 2, 0),
            // the major axis becomes (0, 2, 0), the minor (-1, 0, 0), the ratio 0.5, and a start
            // of 0 moves to 3 pi/2.
            minorAxis = -u;
        }
    } else {
        t0 = std::atan2(b, a) / 2;
        const double c = std::cos(t0), s = std::sin(t0);
        major = MH::FixZero(u * c + v * s);
        minorAxis = MH::FixZero(v * c - u * s);
    }
    majorAxisEndPoint_ = major;
    normal_ = VE::Normalize(XYZ::Cross(major, minorAxis));
    const double ratio = VE::GetLength(minorAxis) / VE::GetLength(major);
    radiusRatio_ = std::min(1.0, ratio);
    // A full ellipse keeps 0 and 2 pi; shifting would make both ends equal and lose the exact
    // values IsFullEllipse tests.
    if (t0 != 0 && !IsFullEllipse()) {
        startParameter_ = shiftParameter(startParameter_, t0);
        endParameter_ = shiftParameter(endParameter_, t0);
    }
}

math::BoundingBox Ellipse::GetBoundingBox() const
{
    return math::BoundingBox::FromPoints(PolygonalVertexes(100));
}

} // namespace ostrel::entities

/*
 * Computes points, transforms and extents of a circle whose centre is stored in the plane of its
 * normal. The transposed arbitrary-axis matrix takes plane coordinates to world ones. The radius
 * stays above zero through both SetRadius and transforms.
 */
#include "entities/circle.h"

#include <cmath>

#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using math::Matrix3;
using math::XYZ;
using math::MathHelper::FixZero;

Circle::Circle(const XYZ &center, double radius) : center_(center) { SetRadius(radius); }

void Circle::SetRadius(double radius)
{
    // Written as a negated test so that NaN is refused too; radius <= 0 would let it through.
    if (!(radius > 0))
        throw CadException(ErrorKind::ArgumentOutOfRange, "The radius must be greater than 0.",
                           "value");
    radius_ = radius;
}

void Circle::checkPrecision(int precision)
{
    if (precision < 2)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The arc precision must be equal or greater than two.", "precision");
}

XYZ Circle::WorldCenter() const { return Matrix3::ArbitraryAxis(Normal()).Transpose() * center_; }

XYZ Circle::PolarCoordinateRelativeToCenter(double angle) const
{
    const Matrix3 toWorld = Matrix3::ArbitraryAxis(Normal()).Transpose();
    const XYZ v = toWorld * XYZ(radius_, 0, 0);
    // Must have unit length, or the sine term would be scaled. With normal Z, centre (2, 3, 0),
    // radius 5 and angle pi/2, v is (5, 0, 0), the cross product (0, 5, 0) and the point (2, 8,
    // 0).
    const XYZ n = math::VectorExtensions::Normalize(Normal());
    return toWorld * center_ + v * std::cos(angle) + XYZ::Cross(n, v) * std::sin(angle);
}

std::vector<XYZ> Circle::PolygonalVertexes(int precision) const
{
    checkPrecision(precision);
    return math::CurveExtensions::PolygonalVertexes(precision, center_, 0, math::MathHelper::TwoPI,
                                                    radius_,
                                                    math::VectorExtensions::Normalize(Normal()));
}

void Circle::transformCircle(const math::Transform &transform, Matrix3 &linear,
                             Matrix3 &planeToWorld, Matrix3 &worldToPlane)
{
    // Kept because SetNormal replaces it below, while the matrices need both normals.
    const XYZ oldNormal = Normal();
    const XYZ newNormal = transformNormal(transform, Normal());
    linear = getWorldMatrix(transform, oldNormal, newNormal, planeToWorld, worldToPlane);
    center_ = FixZero(applyWorldMatrix(center_, transform, planeToWorld, worldToPlane));
    SetNormal(newNormal);
    // Only the radius along the plane's x axis is carried: a uniform scale of 2 turns 5 into 10.
    const XYZ r = carryVector(XYZ(radius_, 0, 0), linear, planeToWorld, worldToPlane);
    const double radius = std::hypot(r.X, r.Y);
    // A transform that flattens this vector to zero leaves the old radius in place.
    if (radius > 0) radius_ = radius;
}

void Circle::ApplyTransform(const math::Transform &transform)
{
    Matrix3 linear, planeToWorld, worldToPlane;
    transformCircle(transform, linear, planeToWorld, worldToPlane);
}

math::BoundingBox Circle::GetBoundingBox() const
{
    // Along each world axis the circle reaches r * sqrt(1 - n_i^2) from its centre.
    const XYZ n = math::VectorExtensions::Normalize(Normal());
    const XYZ c = WorldCenter();
    // The clamp keeps rounding in the normal from giving a negative root. For normal Z and radius
    // 5 the reaches are 5, 5 and 0, a flat box.
    auto reach = [this](double ni) { return radius_ * std::sqrt(std::max(0.0, 1 - ni * ni)); };
    const XYZ d(reach(n.X), reach(n.Y), reach(n.Z));
    math::BoundingBox box;
    box.SetMin(c - d);
    box.SetMax(c + d);
    return box;
}

} // namespace ostrel::entities

/*
 * Supplies the non-template parts of the vector records: the index error, the component hash, and
 * normals and angles of 3D directions.
 */
#include "math/vector.h"

#include <cstring>

namespace ostrel::math {

namespace detail {

void ThrowIndex(unsigned dimension)
{
    throw CadException(ErrorKind::IndexOutOfRange,
                       "The index must be between 0 and " + std::to_string(dimension) + ".");
}

int32_t HashDouble(double d)
{
    // Equal values must hash alike, and -0 == +0 although their bits differ.
    if (d == 0)
        d = 0; // -0 hashes as +0
    if (std::isnan(d))
        d = std::numeric_limits<double>::quiet_NaN();
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    // Folds the high half into the low one: 1.0 has the bits 3FF00000 00000000 and hashes to
    // 0x3FF00000.
    return static_cast<int32_t>(static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32));
}

} // namespace detail

XYZ XYZ::FindNormal(const XYZ &p1, const XYZ &p2, const XYZ &p3)
{
    return VectorExtensions::Normalize(Cross(p2 - p1, p3 - p1));
}

namespace {

double CosBetween(const XYZ &a, const XYZ &b)
{
    using namespace VectorExtensions;
    return Dot(a, b) / std::sqrt(GetLengthSquared(a) * GetLengthSquared(b));
}

} // namespace

double XYZ::GetAngle(const XYZ &other) const
{
    const double k = CosBetween(*this, other);
    // Snapping near 1 and -1 keeps rounding from pushing acos out of its domain. A zero vector
    // makes k NaN, which fails this test and is returned as NaN.
    if (std::fabs(std::fabs(k) - 1) <= 1e-12)
        return k > 0 ? 0.0 : 3.141592653589793;
    return std::acos(k);
}

double XYZ::GetAngle(const XYZ &other, const XYZ &referenceNormal) const
{
    const double k = CosBetween(*this, other);
    if (std::fabs(std::fabs(k) - 1) <= 1e-12)
        return k > 0 ? 0.0 : 3.141592653589793;
    const double a = GetAngle(other);
    // From X to Y the cross product is +Z: a normal of +Z gives pi/2, and -Z gives 3pi/2.
    if (VectorExtensions::Dot(Cross(*this, other), referenceNormal) > 0)
        return a;
    return 2 * 3.141592653589793 - a;
}

} // namespace ostrel::math

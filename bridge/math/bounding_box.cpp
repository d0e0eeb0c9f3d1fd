/*
 * Computes axis-aligned boxes from points and other boxes, with an extent tag that tells empty,
 * point, finite and infinite boxes apart. Merge decides by the tag before it touches coordinates,
 * and the list versions fold into it starting from Null.
 */
#include "math/bounding_box.h"

#include <cmath>
#include <limits>

namespace ostrel::math {

namespace {

// The smaller of two coordinates: NaN when either is NaN, and -0 below +0.
double MinOf(double a, double b)
{
    // Without this test the result would depend on the order: NaN < 1 is false, so MinOf(NaN, 1)
    // would give 1 while MinOf(1, NaN) gives NaN.
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? a : b;
    return a < b ? a : b;
}

// Mirrors MinOf; for equal zeros the positive one wins, so MaxOf(-0.0, 0.0) is +0.
double MaxOf(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::numeric_limits<double>::quiet_NaN();
    if (a == b)
        return std::signbit(a) ? b : a;
    return a > b ? a : b;
}

} // namespace

const BoundingBox BoundingBox::Null(BoundingBoxExtent::Null);
const BoundingBox BoundingBox::Infinite(BoundingBoxExtent::Infinite);

BoundingBox::BoundingBox(const XYZ &point) : extent_(BoundingBoxExtent::Point), min_(point), max_(point)
{
}

// The corners may come in any order, as each axis is sorted separately: (5, 0, 2) and (1, 3, 2)
// give min (1, 0, 2) and max (5, 3, 2).
BoundingBox::BoundingBox(const XYZ &a, const XYZ &b)
    : min_(MinOf(a.X, b.X), MinOf(a.Y, b.Y), MinOf(a.Z, b.Z)),
      max_(MaxOf(a.X, b.X), MaxOf(a.Y, b.Y), MaxOf(a.Z, b.Z))
{
    extent_ = (a == b) ? BoundingBoxExtent::Point : BoundingBoxExtent::Finite;
}

BoundingBox::BoundingBox(BoundingBoxExtent extent) : extent_(extent)
{
    switch (extent) {
    case BoundingBoxExtent::Null:
        min_ = XYZ::NaN;
        max_ = XYZ::NaN;
        break;
    case BoundingBoxExtent::Infinite: {
        const double inf = std::numeric_limits<double>::infinity();
        min_ = XYZ(-inf, -inf, -inf);
        max_ = XYZ(inf, inf, inf);
        break;
    }
    default:
        break;
    }
}

double BoundingBox::LengthX() const { return std::fabs(max_.X - min_.X); }
double BoundingBox::LengthY() const { return std::fabs(max_.Y - min_.Y); }
double BoundingBox::LengthZ() const { return std::fabs(max_.Z - min_.Z); }

BoundingBox BoundingBox::Merge(const BoundingBox &other) const
{
    // Infinite is tested first so that it wins even over Null. Null must be handled before the
    // minimum and maximum, as its NaN corners would turn the whole result into NaN.
    if (extent_ == BoundingBoxExtent::Infinite || other.extent_ == BoundingBoxExtent::Infinite)
        return Infinite;
    if (extent_ == BoundingBoxExtent::Null)
        return other;
    if (other.extent_ == BoundingBoxExtent::Null)
        return *this;
    const XYZ lo(MinOf(min_.X, other.min_.X), MinOf(min_.Y, other.min_.Y), MinOf(min_.Z, other.min_.Z));
    const XYZ hi(MaxOf(max_.X, other.max_.X), MaxOf(max_.Y, other.max_.Y), MaxOf(max_.Z, other.max_.Z));
    return BoundingBox(lo, hi);
}

BoundingBox BoundingBox::Merge(const std::vector<BoundingBox> &boxes)
{
    BoundingBox r = Null;
    for (const auto &b : boxes)
        r = r.Merge(b);
    return r;
}

BoundingBox BoundingBox::FromPoints(const std::vector<XYZ> &points)
{
    // An empty list leaves Null as the result.
    BoundingBox r = Null;
    for (const auto &p : points)
        r = r.Merge(BoundingBox(p));
    return r;
}

bool BoundingBox::IsIn(const XYZ &p) const
{
    if (p.X < min_.X || p.Y < min_.Y || p.Z < min_.Z)
        return false;
    if (p.X > max_.X || p.Y > max_.Y || p.Z > max_.Z)
        return false;
    return true;
}

// Tests the two extreme corners only. For a box from 0 to 10 on every axis, one from 5 to 15 gives
// partial true and result false; one from 2 to 4 gives true for both.
bool BoundingBox::IsIn(const BoundingBox &box, bool &partial) const
{
    const bool a = IsIn(box.min_);
    const bool b = IsIn(box.max_);
    partial = a || b;
    return a && b;
}

BoundingBox BoundingBox::Move(const XYZ &d) const { return BoundingBox(min_ + d, max_ + d); }

} // namespace ostrel::math

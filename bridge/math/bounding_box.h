// Axis-aligned extent with an explicit kind, so that the empty box and the box of all space
// merge like ordinary boxes.
#pragma once

#include "math/vector.h"

#include <cstdint>
#include <vector>

namespace ostrel::math {

enum class BoundingBoxExtent : int32_t {
    Null = 0,
    Finite = 1,
    Infinite = 2,
    Point = 3,
};

class BoundingBox {
public:
    // Extent Null, six NaN coordinates.
    static const BoundingBox Null;
    // Extent Infinite, corners at minus and plus infinity.
    static const BoundingBox Infinite;

    // Six zeros, extent Finite.
    BoundingBox() : BoundingBox(BoundingBoxExtent::Finite) {}
    // A single point.
    explicit BoundingBox(const XYZ &point);
    // The component-wise minimum and maximum; extent Point when the points are equal.
    BoundingBox(const XYZ &a, const XYZ &b);
    BoundingBox(double minX, double minY, double minZ, double maxX, double maxY, double maxZ)
        : BoundingBox(XYZ(minX, minY, minZ), XYZ(maxX, maxY, maxZ))
    {
    }
    explicit BoundingBox(BoundingBoxExtent extent);

    BoundingBoxExtent Extent() const { return extent_; }
    const XYZ &Min() const { return min_; }
    void SetMin(const XYZ &v) { min_ = v; }
    const XYZ &Max() const { return max_; }
    void SetMax(const XYZ &v) { max_ = v; }
    double LengthX() const;
    double LengthY() const;
    double LengthZ() const;
    XYZ Center() const { return min_ + (max_ - min_) * 0.5; }

    BoundingBox Merge(const BoundingBox &other) const;
    static BoundingBox Merge(const std::vector<BoundingBox> &boxes);
    static BoundingBox FromPoints(const std::vector<XYZ> &points);

    // Bounds included; every point counts as inside a Null box.
    bool IsIn(const XYZ &point) const;
    bool IsIn(const BoundingBox &box, bool &partial) const;
    bool IsIn(const BoundingBox &box) const
    {
        bool partial;
        return IsIn(box, partial);
    }
    // Both corners moved; the extent is recomputed from them.
    BoundingBox Move(const XYZ &displacement) const;

private:
    BoundingBoxExtent extent_ = BoundingBoxExtent::Finite;
    XYZ min_;
    XYZ max_;
};

} // namespace ostrel::math

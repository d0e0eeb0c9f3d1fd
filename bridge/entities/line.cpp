/*
 * Transforms a line by its two end points and its normal, and computes its bounding box.
 */
#include "entities/line.h"

namespace ostrel::entities {

void Line::ApplyTransform(const math::Transform &transform)
{
    startPoint_ = transform.ApplyTransform(startPoint_);
    endPoint_ = transform.ApplyTransform(endPoint_);
    SetNormal(transformNormal(transform, Normal()));
}

math::BoundingBox Line::GetBoundingBox() const
{
    // Finite even for a line of zero length.
    const math::BoundingBox corners(startPoint_, endPoint_);
    math::BoundingBox box;
    // Points (5,0,0) and (2,3,0) give the minimum (2,0,0) and the maximum (5,3,0).
    box.SetMin(corners.Min());
    box.SetMax(corners.Max());
    return box;
}

bool Line::HasZeroNormal() const { return Normal() == math::XYZ::Zero; }

} // namespace ostrel::entities

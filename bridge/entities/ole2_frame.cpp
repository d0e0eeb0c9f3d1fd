/*
 * Shifts both corners of an OLE frame by one offset, which keeps its size, and spans its box from
 * them.
 */
#include "entities/ole2_frame.h"

namespace ostrel::entities {

void Ole2Frame::ApplyTransform(const math::Transform &transform)
{
    const math::Matrix4 m = transform.Matrix();
    // The matrix holds its translation in M30 to M32.
    const math::XYZ translation(m.M30, m.M31, m.M32);
    lowerRightCorner_ = lowerRightCorner_ + translation;
    upperLeftCorner_ = upperLeftCorner_ + translation;
}

math::BoundingBox Ole2Frame::GetBoundingBox() const
{
    return math::BoundingBox::FromPoints({upperLeftCorner_, lowerRightCorner_});
}

} // namespace ostrel::entities

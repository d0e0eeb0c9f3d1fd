/*
 * Moves a mechanical entity by transforming its position and nothing else.
 */
#include "entities/mechanical_entities.h"

namespace ostrel::entities {

void MechanicalEntity::ApplyTransform(const math::Transform &transform)
{
    position_ = transform.ApplyTransform(position_);
}

} // namespace ostrel::entities

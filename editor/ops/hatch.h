// Hatch operations used by the drawing model.
#pragma once

#include <cstddef>

#include "model/entity.h"

// Rebuilds a HATCH's display entities from its loops, plane and pattern; false with a message.
bool hatch_regenerate(EntityRecord *e, char *msg, size_t msg_size);

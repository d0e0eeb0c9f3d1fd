// BLOCK and INSERT on a drawing.
#pragma once

#include <cstddef>

#include "model/geometry.h"

struct Drawing;

// Moves the selected entities of the edited space into a new block and inserts it in their place.
bool block_define(Drawing *d, const char *name, char *msg, size_t msg_size, Vec3 base_point);
// Appends an INSERT of the named block on the current layer.
bool block_insert(Drawing *d, const char *name, char *msg, size_t msg_size, double scale_x, double scale_y,
                  double rotation_deg, Vec3 point);

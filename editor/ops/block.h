// BLOCK and INSERT on a drawing.
#pragma once

#include <cstddef>

#include "model/geometry.h"

struct Document;
struct Drawing;

// Moves the selected entities of the edited space into a new block and inserts it in their place.
bool block_define(Drawing *d, const char *name, char *msg, size_t msg_size, Vec3 base_point);
// Appends an INSERT of the named block on the current layer.
bool block_insert(Drawing *d, const char *name, char *msg, size_t msg_size, double scale_x, double scale_y,
                  double rotation_deg, Vec3 point);
// BLOCK on the document as one undo step; the chain-base and MATCHPROP source indices follow
// their entities (-1 when they moved into the block).
bool doc_block_define(Document *doc, const char *name, char *msg, size_t msg_size, Vec3 base_point);
// INSERT on the document as one undo step.
bool doc_block_insert(Document *doc, const char *name, char *msg, size_t msg_size, double scale_x,
                      double scale_y, double rotation_deg, Vec3 point);

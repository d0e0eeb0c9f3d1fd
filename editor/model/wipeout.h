// Wipeout boundaries and draw order (SORTENTSTABLE objects, LAYERORDER).
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/entity.h"

struct Drawing;
struct DxfGroupList;

// Validates a boundary and fills out with a new WIPEOUT (vertices copied); false with a message.
bool wipeout_from_boundary(const Vertex4 *vertices, uint64_t count, int32_t layer, EntityRecord *out, char *msg,
                           size_t msg_size);
// ((b - a) x (c - a)) . normal, the signed orientation of the crossing test.
double wipeout_orientation(Vec3 a, Vec3 b, Vec3 c, Vec3 normal);
// True when a WIPEOUT exists in the current space or any block.
bool drawing_has_wipeout(const Drawing *d);
// Reorders entity lists by the drawing's kept SORTENTSTABLE records.
void drawing_apply_sortents(Drawing *d);
// The entity list a SORTENTSTABLE orders, or null.
EntityList *sortents_owner_list(Drawing *d, const DxfGroupList *table);
// Whether moving the layer's entities to the front or back changes the list; apply performs it.
bool layer_partition(EntityList *list, int32_t layer, bool to_front, bool apply);

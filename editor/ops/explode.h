// EXPLODE: block references, polylines, meshes and hatches into simpler entities.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"

struct Document;
struct Drawing;
struct EntityList;
struct EntityRecord;

constexpr int32_t kExplodeMaxDepth = 25;  // nesting at which a block reference counts as recursive

// Replaces the selected explodable entities by their pieces (selected, fresh handles); false with
// a message and the drawing unchanged when nothing could be exploded or a block is missing.
bool selection_explode(Drawing *d, char *msg, size_t msg_size);
// Appends the pieces of one entity under the transform; false for a missing or recursive block.
bool explode_entity(Drawing *d, const EntityRecord *source, EntityList *out, int32_t layer, int32_t colour,
                    int32_t depth, Xform t);
// EXPLODE on the document: runs on a clone, swapped in as one undo step; logs "Exploded.".
bool doc_explode(Document *doc, char *msg, size_t msg_size);

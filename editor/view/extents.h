// Drawing extents in projected view coordinates: exact through the render walk, or quick
// from each entity's precomputed box.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"
#include "view/block_extents.h"
#include "view/stroke.h"

// User record of the extents sinks: the box grown so far and the projection of its points.
struct ExtentsQuery {
    Box2 box;
    int32_t view_code;
    BlockBoxCache *blocks;  // quick extents: boxes of blocks, null for the exact walk
};

// Box of everything the walk draws from the space being edited, projected for the view code.
Box2 drawing_extents_view(const Drawing *d, bool include_hidden_layers, int32_t view_code);
// drawing_extents_view in the plan view.
Box2 drawing_extents(const Drawing *d, bool include_hidden_layers);
// The quicker box from entity boxes; layers that are off never count.
Box2 drawing_projected_extents(const Drawing *d, int32_t view_code);
// Recursive worker of drawing_projected_extents.
void entity_list_projected_extents(const Drawing *d, const EntityList *list, ExtentsQuery *q, int32_t depth,
                                   Xform x);

// Sink callbacks of the extents queries.
void extents_sink_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void extents_sink_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                       Xform x);

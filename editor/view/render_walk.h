// The render walk: the one traversal that hands a drawing's geometry to a RenderSink.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/render_sink.h"
#include "view/block_extents.h"

// Nesting depth at which a walk level draws nothing (blocks and kept sub-entities add one).
constexpr int32_t kRenderMaxDepth = 25;

// Draws the entity list of the space being edited (analysis caches prepared unless query_only).
void render_drawing(const Drawing *d, RenderSink *sink);
// render_drawing, where insert_boxes draws an INSERT of a block expanding to more than
// kBlockBoxWeightLimit entities as the twelve edges of its block's box (for extents).
void render_drawing_boxed(const Drawing *d, RenderSink *sink, bool insert_boxes);
// Draws one entity as a list of one: index 0, not selected, depth 0.
void render_entity(const Drawing *d, const EntityRecord *e, RenderSink *sink, Xform x);
// Draws a list with an inherited colour, selected flag, top-level index, transform and depth.
void render_entity_list(const Drawing *d, const EntityList *list, RenderSink *sink, int32_t colour,
                        uint8_t selected, uint64_t index, Xform x, int32_t depth);

// Walk internals shared by the walk and the drawing of each entity type.

// State of one walk: the stop flag and lookups built on first use.
struct RenderWalk {
    const Drawing *drawing;
    RenderSink *sink;
    bool stopped;                // the file-operation guard asked to stop
    double *layer_lineweights;   // per layer, lineweight in mm of the kept LAYER record; < -1 = unread
    int32_t *layer_linetypes;    // per layer, its linetype's index + 2 (1 = none, 0 = unread)
    uint8_t *layer_byblock;      // per layer, 1 when its linetype is BYBLOCK (read with layer_linetypes)
    int32_t *block_slots;        // hash of block names: index + 1, 0 empty
    uint64_t block_slot_count;   // power of two, 0 = not built
    BlockBoxCache *block_boxes;  // made on the first INSERT that needs a box
    bool insert_boxes;           // large blocks drawn as their boxes (render_drawing_boxed)
    struct PlacedBlock *placed;  // culling walks: large blocks already drawn with the same state
    uint64_t placed_size;        // power of two, 0 = none
    uint64_t placed_count;
    struct QoraNodalLoads *nodal_loads;  // the analysis nodal loads, read on the first LINE; in the sink while the walk lasts
};

// Starts a walk of the drawing into the sink.
void render_walk_begin(RenderWalk *walk, const Drawing *d, RenderSink *sink);
// Frees what the walk built.
void render_walk_end(RenderWalk *walk);
// One level of the walk; false when the walk was stopped.
bool render_walk_list(RenderWalk *walk, const EntityList *list, int32_t colour, uint8_t selected, uint64_t index,
                      const Xform &x, int32_t depth);
// The top level of a walk over some records of a list, in the order given (ascending for the
// walk's order): each as render_walk_list would draw it at depth 0.
bool render_walk_indices(RenderWalk *walk, const EntityList *list, const uint64_t *indices, uint64_t count);
// The walk of render_drawing over only the records of the edited list whose boxes meet the
// rectangle of the sink's view grown by margin (the spatial index's candidates); false (nothing
// drawn) when the index is not used for the drawing, and the caller walks everything. In a
// rotated view the records left out draw nothing within the rectangle (a full walk may draw
// strokes of them elsewhere).
bool render_drawing_within(const Drawing *d, RenderSink *sink, double xmin, double ymin, double xmax, double ymax,
                           double margin);
// The first block whose name equals the name without regard to case, or null.
const BlockDefinition *render_walk_block(RenderWalk *walk, const char *name);
// Step 13 of the walk: the output of one visible entity by its type.
void render_entity_by_type(RenderWalk *walk, const EntityRecord *e, int32_t colour, uint8_t selected,
                           uint64_t index, const Xform &x, int32_t depth);
// Analysis nodes: the distinct end points (1e-6 apart) of member LINEs in list order, with the LINE
// that brought each; nodes and owners hold 2n + 1 entries. False when memory ran out.
bool analysis_nodes_build(const Drawing *d, const RenderSink *sink, Vec3 *nodes, const EntityRecord **owners,
                          uint64_t *count);
// A kind-0 (rotated or linear) DIMENSION: lines, arrows, measured text and tolerances.
void render_linear_dimension(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t colour,
                             uint8_t selected, uint64_t index, Xform x);

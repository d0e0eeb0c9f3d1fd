// Spatial index of an entity list's plan boxes: a uniform grid that picking, window selection,
// object snap and the culled render walk ask for candidates before their exact tests.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

// Lists with fewer records than this are searched by the plain walk; UINT64_MAX turns the index off.
extern uint64_t spatial_index_min_entities;

// Sorted, distinct top-level indices of the records whose boxes meet a query rectangle.
struct SpatialCandidates {
    uint64_t *items;
    uint64_t count;
    uint64_t capacity;
};

// Frees the candidate array and clears the record.
void spatial_candidates_free(SpatialCandidates *c);

// The candidates of the drawing's edited list whose plan (x, y) box meets the rectangle grown by
// margin, always including records without a bounded box (rays, lines, viewports, analysis
// blocks). False (nothing written) when the list is below the size limit or the index cannot be
// had; the caller then walks the whole list. The index follows the list: it is rebuilt lazily,
// and after an edit (change stamp, record array or count moved) only records of chunks written
// or replaced since are digested again, and only those whose geometry, style or block changed
// get new boxes.
bool spatial_index_query(const Drawing *d, double xmin, double ymin, double xmax, double ymax, double margin,
                         SpatialCandidates *out);
// The same for a rectangle of a view's projected coordinates (view_project): the records whose
// boxes meet the plan box of what the view shows there of the drawing's extents; the plan
// query for view 0. False when no index serves the drawing, or the view maps no volume.
bool spatial_index_query_view(const Drawing *d, int32_t view_code, double xmin, double ymin, double xmax,
                              double ymax, double margin, SpatialCandidates *out);
// First INSERT of the edited list with that DXF handle (the owner of a top-level ATTRIB), -1 none,
// from the index's table; false when the index is not built for the list.
bool spatial_index_owner(const Drawing *d, uint64_t handle, int64_t *owner);
// True when the edited list holds analysis members or blocks (their overlay depends on the whole
// drawing, so culled frames walk everything).
bool spatial_index_has_analysis(const Drawing *d);
// Drops every cached index (tests, and drawings switched wholesale).
void spatial_index_clear_all();

// Conservative plan box of one top-level record of the drawing; false when it has no bounded
// box (it is then always a candidate). Exposed for tests.
bool spatial_entity_box(const Drawing *d, const EntityRecord *e, Box2 *box);

// Counters of the last refresh, for tests and benchmarks.
struct SpatialIndexStats {
    uint64_t builds;          // whole rebuilds of the boxes
    uint64_t box_updates;     // boxes recomputed by the last refresh
    uint64_t grid_rebuilds;   // grids rebuilt from kept boxes
    uint64_t digests;         // records digested by the last refresh (those of chunks written or replaced since the one before)
};
SpatialIndexStats spatial_index_stats();

// Boundary search around a picked point: edges of the UCS plane, planar graph, faces and
// islands; BPOLY and hatch from a point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"
#include "ops/plane_curves.h"

struct Document;

// Work limits of the boundary search.
constexpr uint64_t kBoundaryEdgesMax = 12000;
constexpr uint64_t kBoundarySplitsMax = 50000;
constexpr uint64_t kBoundaryHalfEdgesMax = 40000;
// Chords of a full turn of an arc piece.
constexpr int kBoundaryArcChordsPerTurn = 256;

// Collector of block geometry: the plane and the list the walk's segments go to.
struct PlaneEdgeCollector {
    PlaneFrame frame;
    PlaneSegmentList *list;
};

// Graph nodes with a hash grid of cells as large as the tolerance, so a lookup only looks at
// the nodes of the nine cells around the point.
struct BoundaryNodes {
    Vec3 *items;
    uint64_t count;
    uint64_t capacity;
    uint64_t *bucket_heads;   // first node of each bucket + 1, 0 = empty
    uint64_t *next_in_bucket; // per node: next node of its bucket + 1
    uint64_t bucket_count;    // a power of two
    double cell;
};

// RenderSink segment callback: keeps a segment whose two ends lie on the collector's plane.
void plane_edge_collect(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// Index of the first node within the tolerance of the point, else the point is appended.
uint64_t node_find_or_add(BoundaryNodes *nodes, double tolerance, Vec3 point);
// Frees the node arrays and zeroes the record.
void boundary_nodes_free(BoundaryNodes *nodes);

// The smallest closed area around the pick point in the UCS plane as a closed POLYLINE (world
// coordinates, no bulges); islands inside it go to the list when one is given.
bool boundary_from_point(Document *doc, EntityRecord *out, EntityList *islands, char *msg, size_t msg_size,
                         Vec3 pick);
// BPOLY: adds the boundary around the point to the drawing as one undo step.
bool bpoly_create(Document *doc, char *msg, size_t msg_size, Vec3 pick);
// A new HATCH (no pattern yet) whose loops are the boundary around the point and its islands.
bool hatch_from_point(Document *doc, EntityRecord *out, char *msg, size_t msg_size, Vec3 pick);

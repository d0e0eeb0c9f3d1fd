// TRIM and EXTEND of one curve against the other curves of its plane, and the cursor pick
// that the curve-editing commands share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"
#include "ops/plane_curves.h"

struct Document;

// Subdivisions of an arc piece when the cursor's place along the target is searched.
constexpr int kTrimPickArcParts = 256;
// Line pieces of an edge arc mapped into an ellipse's unit-circle space.
constexpr int kTrimEllipseEdgeParts = 2048;

// User record of the render walk while edges are collected.
struct TrimEdgeCollector {
    const Document *doc;
    PlaneFrame frame;
    PlaneSegmentList *edges;
    uint64_t target;
};

// Index of the entity under the cursor (world point), or -1; ignore_locks also finds entities
// on locked layers (the drawing is not changed).
int64_t document_pick_entity(const Document *doc, uint8_t ignore_locks, Vec3 cursor);
// TRIM (trim = 1) or EXTEND (0) of the target at the side of the cursor; true when changed.
bool trim_extend(Document *doc, int64_t target, int trim, char *msg, size_t msg_size, Vec3 cursor);
// RenderSink segment callback: keeps the walk's segments that are edges for the target.
void trim_collect_edge(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// Appends a copy of the target reduced to the curve parameters a .. b (nothing when shorter
// than 1e-8); sign is -1 when the frame normal points down.
void curve_emit_part(const EntityRecord *target, const PlaneSegment *pieces, uint64_t count, EntityList *out,
                     double sign, double a, double b, PlaneFrame frame);

// Grips: the editable points of entities, moving one, and the viewport under a point.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;
struct Drawing;
struct EntityRecord;

// Number of grips of the entity; writes at most capacity of them (world points) when out is set.
uint64_t entity_grip_points(const Drawing *d, const EntityRecord *e, Vec3 *out, uint64_t capacity);
// Moves grip n of the entity (a copy) to the target; false and no change when it cannot.
bool entity_grip_move(Drawing *d, EntityRecord *e, uint64_t n, Vec3 target);
// A grip drag on the live drawing, as one undo step.
bool grip_edit(Document *doc, uint64_t entity_index, uint64_t grip, Vec3 target);
// Index of the topmost paper-space VIEWPORT under the point, or -1.
int64_t viewport_at_point(Document *doc, double x, double y);

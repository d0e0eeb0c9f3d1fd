// PEDIT internals shared by the command steps, Join and the vertex editor.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;
struct EntityRecord;

// Records one PEDIT undo step (the target at that step is kept for PEDIT's Undo).
void pedit_undo_push(Document *doc);
// Vertex editor input in steps 4 to 11: typed text and points (Insert, Move, Tangent).
bool pedit_vertex_option(Document *doc, const char *text);
void pedit_vertex_point(Document *doc, Vec3 point);
// Rebuilds the vertex list (and the records) from the listed old vertices in list order.
void pline_select_vertices(EntityRecord *e, const uint64_t *list, uint64_t count);

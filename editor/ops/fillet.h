// FILLET and CHAMFER geometry: the corner of two lines, of two segments of one polyline, and
// every corner of a polyline. Each changes the drawing as one undo step or logs one message.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;
struct EntityRecord;

// Corner of two LINE entities picked at q1 and q2 (world); FILLET or CHAMFER by the command name.
bool fillet_two_lines(Document *doc, uint64_t line1, Vec3 q1, uint64_t line2, Vec3 q2);
// FILLET of straight segments s1 and s2 = s1 + gap (gap 1 or 2) of one 2D polyline.
bool fillet_two_segments(Document *doc, uint64_t polyline, uint64_t s1, uint64_t s2, int32_t gap);
// Polyline mode: every corner of a straight-segment polyline.
bool fillet_polyline_corners(Document *doc, uint64_t polyline);
// Appends a vertex to a polyline being built (overwriting a last vertex at the same place),
// carrying the widths of the source segment at source_index.
void polyline_append_vertex(EntityRecord *built, const EntityRecord *source, uint64_t source_index, double bulge,
                            Vec3 position);

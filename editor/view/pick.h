// Picking: the entity nearest the cursor, the dimension whose text is nearest, and how far
// the selection reaches from a point.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

// User record of the picking sinks.
struct PickQuery {
    Vec3 cursor;              // projected view coordinates, z = 0
    double best_distance;     // starts at the tolerance
    int64_t best_index;       // top-level entity, -1 none
    const Drawing *drawing;
    int32_t view_code;
    int64_t dimension_index;  // dimension_nearest: the dimension being tested
};

// User record of selection_max_distance.
struct MaxDistanceQuery {
    const Drawing *drawing;
    Vec3 reference;           // world
    double max_distance;
};

// Index of the nearest top-level entity within the tolerance (view units), or -1.
int64_t drawing_nearest_entity(const Drawing *d, int32_t view_code, double tolerance, Vec3 cursor);
// drawing_nearest_entity in the plan view with the cursor's z set to 0.
int64_t drawing_nearest_entity_plan(const Drawing *d, double tolerance, Vec3 cursor);
// Index of the DIMENSION whose measured text is nearest the cursor, or -1.
int64_t dimension_nearest(const Drawing *d, int32_t view_code, double tolerance, Vec3 cursor);
// Largest world distance from the point to the selected entities; 1 when not above 1e-9.
double selection_max_distance(const Drawing *d, Vec3 point);

// Sink callbacks of the queries above.
void pick_sink_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void pick_sink_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user, Xform x);
void pick_sink_dimension_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                              Xform x);
void pick_sink_image(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user, Xform x);
void pick_sink_polygon(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                       Xform x);
void maxdist_sink_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void maxdist_sink_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                       Xform x);

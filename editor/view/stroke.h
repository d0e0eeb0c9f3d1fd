// Shared primitives of the render walk: entity colours, dashed strokes, triangles,
// arc tessellation, conics, marker circles, culling boxes and polyline simplification.
#pragma once

#include <cstdint>

#include "model/geometry.h"
#include "model/render_sink.h"

struct Drawing;
struct EntityRecord;

// Most chords one arc or circle is broken into.
constexpr int32_t kMaxArcSegments = 2048;
// Most pattern periods one dashed segment is broken into; finer patterns are drawn solid.
constexpr double kMaxDashPeriods = 100000.0;

// The resolved colour of an entity (true colour, ACI), with ByLayer and ByBlock worked out.
int32_t entity_color(const Drawing *d, const EntityRecord *e, int32_t inherited);

// Transforms a segment, dashes it with the sink's linetype state and hands it to on_segment.
void sink_stroke_segment(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, Xform x, Vec3 a,
                         Vec3 b);
// Hands one transformed triangle to on_lit_triangle or on_triangle.
void sink_emit_triangle(RenderSink *sink, int32_t colour, uint8_t selected, Vec3 a, Vec3 b, Vec3 c);
// Number of chords (1..2048) that keep an arc within half a pixel of its true shape.
int32_t arc_segment_count(double radius, double sweep, double pixels_per_unit);
// Strokes a CIRCLE, ARC or ELLIPSE as chords.
void sink_draw_conic(RenderSink *sink, const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
                     Xform x);
// Analysis marker: one circle (mode 1: U-V, mode 2: U-W) or three (any other mode) of 32 chords.
void sink_draw_marker_circles(RenderSink *sink, int32_t mode, int32_t colour, uint8_t selected, uint64_t index,
                              double radius, Xform x, Vec3 centre, Vec3 u, Vec3 v, Vec3 w);

// Grows a box by (x, y) of a point; points with a coordinate that is not finite are dropped.
void box2_add_point(Box2 *box, Vec3 p);
// Grows a box by a point put through the transform and projected for the view code.
void box_add_projected_point(Box2 *box, int32_t view_code, Vec3 p, Xform x);
// Grows a box by the eight corners of a conic's bounding cube (an ARC counts as its circle).
void box_add_conic_corners(Box2 *box, const EntityRecord *e, int32_t view_code, Xform x);
// Projected box of an entity for culling; false for kinds that have none.
bool entity_view_box(const EntityRecord *e, int32_t view_code, Box2 *box, Xform x);

// Vertex indices kept by Ramer-Douglas-Peucker at the tolerance (a closed polyline ends with
// its first vertex again); null and count 0 without vertices. The caller frees the array.
uint64_t *pline_display_reduce(const EntityRecord *e, uint64_t *count, double tolerance);

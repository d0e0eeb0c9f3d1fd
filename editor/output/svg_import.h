// SVG import: the attribute and number readers of the tag scanner and the shape geometry that
// turns one accepted element into polylines in drawing millimetres.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

constexpr uint64_t kImportEntityLimit = 1000000;   // entities one import may create
constexpr uint64_t kSvgElementPointLimit = 1000000; // points one element may offer
constexpr size_t kSvgPathDataSize = 0x100000;       // "d" and "points" values

// Builds the polylines of one shape element.
struct SvgPolylineBuilder {
    EntityList *target;
    double ctm[6];          // x' = a x + c y + e, y' = b x + d y + f
    Vertex4 *vertices;      // the polyline being built: (x', y', 0, bulge 0)
    uint64_t vertex_count, vertex_capacity;
    int32_t colour;
    uint64_t points;
};

// 1 with the value, 0 (buffer emptied) when absent, -1 when malformed or too long.
int svg_attribute(const char *attrs, const char *name, char *out, size_t size);
// Skips white space and commas and reads a finite number of magnitude at most 1e12.
bool svg_parse_number(const char **cursor, double *out);
// A length attribute in millimetres; absent gives default_px * 25.4 / 96.
bool svg_parse_length_mm(const char *attrs, const char *name, double default_px, double *out);
// A coordinate attribute (a number, optionally "px"); absent gives 0.
bool svg_parse_coordinate(const char *attrs, const char *name, double *out);

// Starts a builder for a shape of that colour under the transform.
void svg_builder_init(SvgPolylineBuilder *b, EntityList *target, const double ctm[6], int32_t colour);
// Frees the polyline being built.
void svg_builder_free(SvgPolylineBuilder *b);
bool svg_add_point(SvgPolylineBuilder *b, double x, double y);
bool svg_flush_polyline(SvgPolylineBuilder *b, bool closed);
bool svg_arc_to(SvgPolylineBuilder *b, int large_arc, int sweep, double rx, double ry, double rotation_deg,
                double x1, double y1, double x2, double y2);
bool svg_cubic_to(SvgPolylineBuilder *b, int depth, const double p0[2], const double p1[2], const double p2[2],
                  const double p3[2]);
// The geometry of one element ("path", "line", "polyline", "polygon", "rect", "circle", "ellipse").
bool svg_import_shape(const char *element, const char *attrs, const double ctm[6], int32_t colour,
                      EntityList *target);

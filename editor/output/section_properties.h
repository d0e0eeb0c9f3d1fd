// The results of one section measurement of a closed planar area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/geometry.h"
#include "model/render_sink.h"

// Sixteen values in the UCS given to the computation; lengths in drawing units.
struct SectionProperties {
    double area;
    double perimeter;
    double xc, yc, zc;
    double ix, iy, ixy;
    double ix0, iy0, ixy0;
    double i1, i2;
    double axis1_angle;
    double w_top, w_bottom;
};

// One piece of a measured boundary (world): straight p0 to p1, or the curve
// centre + major cos(theta) + minor sin(theta) for theta = start + t sweep, t in [0, 1].
struct SectionSegment {
    Vec3 p0, p1;
    Vec3 centre, major, minor;
    double start, sweep;
    uint8_t curved;
};

constexpr uint64_t kSectionMaxSegments = 8192;  // pieces of one boundary
constexpr uint64_t kSectionMaxSamples = 4096;   // polygon vertices sampled for the crossing test

struct Drawing;
struct EntityRecord;

// Measures the entity as an area or a curve in the UCS given; false with a message.
bool section_properties_compute(const Drawing *d, const EntityRecord *e, bool area, SectionProperties *out,
                                char *msg, size_t msg_size, Vec3 origin, Vec3 x_axis, Vec3 y_axis);
struct Document;

// The report of a measurement, lines separated by line feeds: the full form, or area and
// perimeter only when long_form is false.
void section_report_text(const SectionProperties *s, bool long_form, char *out, size_t size);
// The 2D box of the kept measurement's entity in its measurement UCS; false when it draws nothing.
bool section_entity_box(const Document *doc, Box2 *box);
// Writes "sectionprops.html" beside the drawing through a staged file; the message is always set.
bool section_report_save_html(const Document *doc, char *msg, size_t msg_size);
// Writes text with the double quote, ampersand, less-than and greater-than signs as entities.
void html_escape(FILE *f, const char *text);
// One axis line of a kept measurement (world points).
struct SectionAxis {
    Vec3 start, end;
};
// The centroidal axes of the document's kept measurement, and the principal axes when they
// differ: 4 or 2 lines; 0 when no measured entity is kept or it draws nothing.
int section_axes(const Document *doc, SectionAxis lines[4]);

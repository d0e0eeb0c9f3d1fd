// The results of one section measurement of a closed planar area.
#pragma once

#include <cstddef>

#include "model/geometry.h"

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

struct Drawing;
struct EntityRecord;

// Measures the entity as an area or a curve in the UCS given; false with a message.
bool section_properties_compute(const Drawing *d, const EntityRecord *e, bool area, SectionProperties *out,
                                char *msg, size_t msg_size, Vec3 origin, Vec3 x_axis, Vec3 y_axis);
struct Document;

// The report of a measurement, lines separated by line feeds: the full form, or area and
// perimeter only when long_form is false.
void section_report_text(const SectionProperties *s, bool long_form, char *out, size_t size);
// One axis line of a kept measurement (world points).
struct SectionAxis {
    Vec3 start, end;
};
// The centroidal axes of the document's kept measurement, and the principal axes when they
// differ: 4 or 2 lines; 0 when no measured entity is kept or it draws nothing.
int section_axes(const Document *doc, SectionAxis lines[4]);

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

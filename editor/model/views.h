// View codes, the custom view table and the pick of one polyline segment (the document's
// views are in view/view_commands.h).
#pragma once

#include <cstdint>

#include "model/entity.h"

struct Drawing;

// A custom view: its right and up axes.
struct CustomView {
    Vec3 right;
    Vec3 up;
};

// Packed code of azimuth and elevation in degrees (0 when either is not finite).
int32_t view_code_encode(double azimuth, double elevation);
// Azimuth and elevation in degrees of a code.
void view_code_decode(int32_t view_code, double *azimuth, double *elevation);
// Direction towards the viewer of a code.
Vec3 view_direction(int32_t view_code);
// The custom code of an equal entry (within 1e-12), adding one when there is none.
int32_t view_custom_intern(Vec3 right, Vec3 up);
// Number of entries of the custom view table.
uint64_t view_custom_count();
// The code that matches the drawing's saved view axes.
int32_t view_code_of_saved(const Drawing *d);
// The piece of a polyline nearest the world point in the view (LINE or ARC, on the polyline's
// layer); other entities are copied unchanged. False for a polyline of fewer than two vertices.
bool polyline_pick_segment(const EntityRecord *e, int32_t view_code, EntityRecord *out, Vec3 point);

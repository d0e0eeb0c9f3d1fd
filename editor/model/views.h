// View codes, the custom view table, orbit, zoom to extents, saved views, the extents centre,
// the pick tolerance and the pick of one polyline segment.
#pragma once

#include <cstdint>

#include "model/entity.h"

struct Document;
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
// Turns the view by the angle changes (degrees) keeping the pivot at its screen position.
void view_orbit(Document *doc, double d_azimuth, double d_elevation, Vec3 pivot);
// Fits the drawing's extents into the document's view.
void view_zoom_extents(Document *doc);
// Stores the current view in the drawing (only with a sized view and a usable scale).
void view_save(Document *doc);
// Applies the drawing's saved view; false when there is none usable or the view has no size.
bool view_restore(Document *doc);
// Centre of the drawing's extents (visible layers), the origin when empty.
Vec3 drawing_extents_center(const Drawing *d);
// The pick box of the preferences plus two pixels, in drawing units.
double view_pick_tolerance(const Document *doc);
// The piece of a polyline nearest the world point in the view (LINE or ARC, on the polyline's
// layer); other entities are copied unchanged. False for a polyline of fewer than two vertices.
bool polyline_pick_segment(const EntityRecord *e, int32_t view_code, EntityRecord *out, Vec3 point);

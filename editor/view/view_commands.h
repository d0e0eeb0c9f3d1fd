// Views of a document: orbit, zoom to extents, saved views, the extents centre and the pick
// tolerance.
#pragma once

#include "model/geometry.h"

struct Document;
struct Drawing;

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

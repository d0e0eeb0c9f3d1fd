// ROTATE and SCALE by reference, the cursor angle and factor of their second step, and
// ROTATE3D about an axis.
#pragma once

#include "model/geometry.h"

struct Document;

// Angle in degrees of to - from in the Document's UCS.
double ucs_angle_deg(const Document *doc, Vec3 from, Vec3 to);
// ROTATE's angle about world Z for a cursor position (negated in a face-down UCS).
double rotate_preview_angle(const Document *doc, Vec3 base, Vec3 cursor);
// SCALE's factor for a cursor position at step 1; false when none is available.
bool scale_preview_factor(const Document *doc, double *factor, Vec3 cursor);
// Reference mode's live value (angle difference or factor); false when none is available.
bool reference_preview_value(const Document *doc, double *value, Vec3 cursor);
// Applies the rotation angle (degrees, UCS sense) or scale factor to the selection.
void reference_apply(Document *doc, double value);
// Turns the selection about the Document's ROTATE3D axis by the angle in degrees.
void rotate3d_apply(Document *doc, double angle_deg);

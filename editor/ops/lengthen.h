// LENGTHEN and the curve measures it rests on: length, end point, the lengthened copy and the
// dynamic target length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"

struct Document;

// Bisection steps of an ellipse's new sweep.
constexpr int kLengthenEllipseSteps = 60;

// Length of a LINE, ARC, ELLIPSE or POLYLINE (closing segment not counted); NaN otherwise.
double curve_length(const EntityRecord *e);
// The start or end point of a curve.
void curve_endpoint(Vec3 *out, const EntityRecord *e, uint8_t at_start);
// A copy of the curve lengthened at one end to the target (length, or included angle in degrees
// with the angle flag); out holds nothing to free on failure.
bool curve_lengthen(const EntityRecord *e, uint8_t at_start, uint8_t angle, EntityRecord *out, char *msg,
                    size_t msg_size, double target);
// The target length that puts the changed end nearest the point; NaN when none.
double curve_lengthen_to_point(const EntityRecord *e, uint8_t at_start, Vec3 point);
// Lengthens the entity in the drawing as one undo step (failures go to the message log).
void lengthen_pick(Document *doc, int64_t index, uint8_t at_start, uint8_t angle, double target);
// The dynamic preview: the stored entity lengthened to the cursor.
bool lengthen_preview(Document *doc, EntityRecord *out, Vec3 cursor);

// OFFSET and DOUBLEOFFSET: parallel copies of lines, circles, arcs, ellipses and polylines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"

struct Document;

// Joints farther than this many distances from their source vertex refuse the offset.
constexpr double kOffsetJointReach = 1000;
// Points per full turn of an offset ellipse, and its bounds.
constexpr int kOffsetEllipsePointsPerTurn = 720;
constexpr int kOffsetEllipsePointsMin = 4;
constexpr int kOffsetEllipsePointsMax = 4096;

// True for LINE, CIRCLE, ARC, ELLIPSE and POLYLINE.
bool offset_type_supported(const EntityRecord *e);
// A parallel copy at the distance: side +1 left of the curve's direction (ellipse: outward), -1
// right (inward), 0 the side of the point. Out holds nothing to free on failure.
bool offset_curve(const EntityRecord *source, int side, EntityRecord *out, char *msg, size_t msg_size,
                  double distance, Vec3 point);
// The cursor carried onto the curve's plane along the view direction; false when edge-on.
bool offset_side_from_view(const EntityRecord *e, int32_t view_code, Vec3 *out, Vec3 cursor);
// The OFFSET step: the document's source entity offset by its distance toward the cursor.
bool offset_pick(Document *doc, EntityRecord *out, char *msg, size_t msg_size, Vec3 cursor);
// Copies on both sides (out[0] side +1, out[1] side -1); both or none.
bool offset_both_sides(const EntityRecord *source, EntityRecord out[2], char *msg, size_t msg_size, double distance);
// DOUBLEOFFSET: adds both copies of the entity to the drawing as one undo step.
bool doubleoffset_pick(Document *doc, int64_t index, char *msg, size_t msg_size, double distance);
// A polyline made from another one's geometry loses a fit record that no longer describes its
// vertices (fitted or splined control vertices, or widths of another vertex count).
void pline_result_fit_reset(EntityRecord *e);

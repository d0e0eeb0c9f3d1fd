// Polyline fit record: segment widths, tangents, control vertices and fit mode of a POLYLINE.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct EntityRecord;

// Per-vertex widths and tangent of a polyline.
struct PlineVertexData {
    double start_width;    // width at the start of the segment that begins here (never negative)
    double end_width;      // width at the end of that segment
    double tangent_angle;  // radians in the XY plane
    uint8_t tangent_set;   // 1 when tangent_angle is to be used
};

// Owned by a POLYLINE EntityRecord through its fit pointer.
struct PlineFitData {
    PlineVertexData *records;  // one per vertex (mode 0) or per control vertex (mode 1, 2)
    uint64_t record_count;
    Vertex4 *control;          // control vertices while a fitted or splined curve is shown
    uint64_t control_count;
    int32_t mode;              // 0 none, 1 fit, 2 spline
    uint8_t linetype_generation;
};

// A new deep copy of both arrays, mode and flag; null for null.
PlineFitData *pline_fit_copy(const PlineFitData *fit);
// Frees both arrays and the record; null does nothing.
void pline_fit_free(PlineFitData *fit);
// Transforms the fit record of an entity whose geometry is being transformed (none: nothing).
void pline_fit_transform(EntityRecord *e, const Xform *t);

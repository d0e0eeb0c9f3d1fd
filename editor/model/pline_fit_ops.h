// Polyline fit record operations: per-segment widths, the MIRELKAN_PEDIT extended data, and
// the whole-polyline operations Fit, Spline, Decurve, Reverse and conversion to a polyline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/entity.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/kept_records.h"

// Read limits of the MIRELKAN_PEDIT block.
constexpr uint64_t kPlineFitMaxRecords = 8192;
constexpr uint64_t kPlineFitMaxControl = 8192;
// Spline samples per control segment, and at most.
constexpr uint64_t kPlineSplineSamplesPerSegment = 16;
constexpr uint64_t kPlineSplineSamplesMax = 8192;
// Pieces of an ARC converted to a polyline, at most.
constexpr int kPlineArcPiecesMax = 64;

// The entity's fit record, created when missing, with one vertex record per (control) vertex.
PlineFitData *pline_fit_get(EntityRecord *entity);
// Start and end width of displayed segment i; both 0 when nothing is known.
void pline_segment_width(const EntityRecord *entity, uint64_t i, double *start_width, double *end_width);
// Writes the MIRELKAN_PEDIT extended data of an entity that has a fit record.
void pline_fit_write_xdata(FILE *out, const EntityRecord *entity);
// Reads the MIRELKAN_PEDIT extended data kept in the entity's DXF groups.
void pline_fit_read_xdata(EntityRecord *entity);

// Turns a LINE, ARC or SPLINE into a POLYLINE; true when the entity is now a polyline.
bool pline_from_curve(EntityRecord *entity);
// Fit (mode 1, arcs through the vertices) or Spline (mode 2, cubic B-spline of the vertices).
bool pline_fit_apply(EntityRecord *entity, int32_t mode);
// Gives back the control vertices of a fitted polyline and straightens every segment.
void pline_decurve(EntityRecord *entity);
// Reverses the direction of a polyline (a fitted one is refitted on its reversed control polygon).
void pline_reverse(EntityRecord *entity);

// Dimension geometry computed on demand from a DIMENSION entity and its
// dimension style, and the preset dimension styles of new drawings.
#pragma once

#include "model/drawing.h"
#include "model/entity.h"
#include "model/geometry.h"
#include "model/style_record.h"

// The computed geometry of one dimension; never stored.
struct DimensionGeometry {
    Vec3 x_axis;               // linear: unit measuring direction; others: OCS X axis
    Vec3 y_axis;               // linear: normal x x_axis; others: OCS Y axis
    Vec3 line_start;           // first end of the dimension line or arc (first arrow)
    Vec3 line_end;             // second end (second arrow)
    Vec3 text_position;
    double measurement;        // linear: absolute length; others: the measured value
    double signed_measurement; // linear: signed length along x_axis; others: = measurement
    double text_height;        // size x text_ratio x overall_scale
    double arrow_size;         // size x overall_scale
};

// The dimension style used for an entity: by name, else the drawing's first
// dimension style; without a drawing, the defaults (a process-wide scratch record).
const StyleRecord *dim_style_for(const Drawing *drawing, const EntityRecord *entity);
// Geometry of any supported kind; false when degenerate or of another kind.
bool dim_geometry(const Drawing *drawing, const EntityRecord *entity, DimensionGeometry *geometry);
// Geometry of a linear dimension (kind 0).
bool dim_geometry_linear(const Drawing *drawing, const EntityRecord *entity, DimensionGeometry *geometry);
// Geometry of the diameter, radius, angular, ordinate and arc-length kinds.
bool dim_geometry_other(const Drawing *drawing, const EntityRecord *entity, DimensionGeometry *geometry);
// Start angle and sweep (radians) of an angular dimension relative to its first arm.
void dim_angular_angles(const EntityRecord *entity, double *start, double *sweep);
// Sets the sizes of a dimension style from one base size (ignored unless finite and > 0).
void dimstyle_scale_from_base(StyleRecord *style, double base);
// Appends the preset dimension styles that are missing and fit; records no undo step.
void dimstyle_add_presets(Drawing *drawing);

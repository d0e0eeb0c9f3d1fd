// Kept DXF groups of entities that commands create.
#pragma once

#include "model/drawing.h"
#include "model/entity.h"

// Replaces an MTEXT's content groups (line breaks become \P), its height and
// rotation (degrees); 0 for other kinds, without kept groups, or when the
// encoded content would exceed 8,191 bytes.
int mtext_set_content(Drawing *drawing, EntityRecord *entity, const char *content, double height, double rotation);
// Writes the entity's style into every group 7 and its text height into every group 40 of its
// kept groups (inserting them before the extended data when missing); 0 when it cannot.
int preserved_update(Drawing *drawing, EntityRecord *entity);
// Rebuilds a SPLINE's display polyline from its kept groups; 0 when it cannot.
int spline_refit(EntityRecord *entity);

// Gives a command-made SPLINE, MTEXT, RAY, XLINE or LEADER its kept DXF record; 0 for other
// kinds or when it has one.
int preserved_create(Drawing *drawing, EntityRecord *entity);

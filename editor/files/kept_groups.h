// Kept DXF groups of entities that commands create.
#pragma once

#include "model/drawing.h"
#include "model/entity.h"

// Replaces an MTEXT's content groups (line breaks become \P), its height and
// rotation (degrees); 0 for other kinds, without kept groups, or when the
// encoded content would exceed 8,191 bytes.
int mtext_set_content(Drawing *drawing, EntityRecord *entity, const char *content, double height, double rotation);

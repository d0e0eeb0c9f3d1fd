// Dimensions built from picks: radial, diameter, arc length, angular and ordinate dimensions,
// and the chain base of DIMCONTINUE and DIMBASELINE. The public steps are declared in
// ops/command_ops.h (dimension_pick_point, leader_option, dimension_chain_base).
#pragma once

#include "model/geometry.h"

struct Document;
struct StyleRecord;

// The final pick of an object dimension: fills the template's placement, checks its geometry and
// adds a copy (own undo step), then ends the command.
void dimension_place(Document *doc, Vec3 point);
// The current dimension style of the document's drawing (its first one, or the defaults, when
// the current index names none).
const StyleRecord *dimension_current_style(const Document *doc);

// Owners that take entities read before them: polylines (vertices and SEQEND) and inserts
// (attributes and SEQEND).
#pragma once

#include "io/templates/cad_template.h"

namespace ostrel::io {

// Hands the object to the owner template when it is exactly a polyline template (any vertex,
// or exactly a SEQEND) or an insert template (exactly an attribute, or exactly a SEQEND);
// false when the owner does not take it.
bool AssignToSequenceOwner(ICadObjectTemplate &owner, document::CadObject &object);

} // namespace ostrel::io

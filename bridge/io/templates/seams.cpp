// Templates that are not built yet: no owner template takes orphans, so the builder reports
// the assignment as not implemented.
#include "io/templates/owner_assignment.h"

namespace ostrel::io {

bool AssignToSequenceOwner(ICadObjectTemplate &, document::CadObject &) { return false; }

} // namespace ostrel::io

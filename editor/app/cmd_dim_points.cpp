// Point steps of the linear dimension and inquiry commands.
#include "app/cmd_steps_internal.h"
#include "app/document.h"

namespace cmd_steps {

bool dim_point_step(Document *, Vec3) { return false; }

}  // namespace cmd_steps

// Point steps of the 3D primitive, UCS, view and viewport commands.
#include "app/cmd_steps_internal.h"
#include "app/document.h"

namespace cmd_steps {

bool view_point_step(Document *, Vec3) { return false; }

}  // namespace cmd_steps

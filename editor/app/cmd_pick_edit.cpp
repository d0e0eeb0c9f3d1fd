// Point steps of the entity-pick editing commands.
#include "app/cmd_steps_internal.h"
#include "app/document.h"

namespace cmd_steps {

bool pick_point_step(Document *, Vec3) { return false; }

}  // namespace cmd_steps

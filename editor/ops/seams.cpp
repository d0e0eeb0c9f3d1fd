// Stand-ins for operations whose own code has not landed yet; each reports "not available".
#include "model/memory.h"
#include "ops/hatch.h"

bool hatch_regenerate(EntityRecord *, char *msg, size_t msg_size)
{
    if (msg && msg_size)
        str_copy_bounded(msg, msg_size, "Hatch regeneration is not available.");
    return false;
}

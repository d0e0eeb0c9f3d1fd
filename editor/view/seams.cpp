// Stand-ins for the analysis overlay until it is built: nothing is an analysis member,
// switches keep their defaults and members get no symbols.
#include "view/qora_overlay.h"

bool qora_view_switch(const Drawing *, const char *, uint8_t default_on)
{
    return default_on != 0;
}

BlockDefinition *qora_member_profile(const Drawing *, const EntityRecord *)
{
    return nullptr;
}

bool qora_member_releases(const EntityRecord *, int32_t *, int32_t *)
{
    return false;
}

void qora_draw_member(const Drawing *, const EntityRecord *, RenderSink *, int32_t, uint8_t, uint64_t, Xform)
{
}

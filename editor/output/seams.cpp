// Stand-in for viewport drawing until layouts are built: a viewport draws nothing.
#include "output/viewport.h"

void viewport_draw(const Drawing *, const EntityRecord *, RenderSink *, int32_t, uint8_t, uint64_t, Xform)
{
}


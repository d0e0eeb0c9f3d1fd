// Stand-in for viewport drawing until layouts are built: a viewport draws nothing.
#include <cstring>

#include "model/memory.h"
#include "output/plot_style.h"
#include "output/viewport.h"

void viewport_draw(const Drawing *, const EntityRecord *, RenderSink *, int32_t, uint8_t, uint64_t, Xform)
{
}

// Plot style files are not available until plotting lands; the table stays empty.
void plot_style_defaults(PlotStyleTable *table, int32_t)
{
    memset(table, 0, sizeof *table);
}

bool plot_style_write(const PlotStyleTable *, const char *, char *msg, size_t msg_size)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, "Plot style files are not available.");
    return false;
}

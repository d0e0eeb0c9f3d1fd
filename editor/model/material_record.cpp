// Defaults of the layer material.
#include "model/material_record.h"

#include <cstring>

#include "model/memory.h"

// Starts from zeroed memory, so offsets, rotation, mapping mode, texture path and present need no
// lines of their own.
MaterialRecord material_default()
{
    MaterialRecord m;
    memset(&m, 0, sizeof m);
    str_copy_bounded(m.name, sizeof m.name, "Default");
    m.scale_u = 1000;
    m.scale_v = 1000;
    m.opacity = 1;
    m.colour = 0xFFFFFF;
    return m;
}

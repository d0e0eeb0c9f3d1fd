// Stand-ins for file-layer services whose owners have not landed yet; each reports "not available".
#include "files/dxf_save.h"
#include "files/kept_groups.h"
#include "model/memory.h"

// Not available until the kept groups of command-made entities exist.
int mtext_set_content(Drawing *, EntityRecord *, const char *, double, double) { return 0; }
int preserved_update(Drawing *, EntityRecord *) { return 0; }
int spline_refit(EntityRecord *) { return 0; }

// Not available until the DXF writer exists.
bool dxf_save_file(const char *, const Drawing *, int, char *msg, size_t msg_size)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, "Saving DXF is not available.");
    return false;
}

bool dxf_save_file_2018(const char *path, const Drawing *drawing, char *msg, size_t msg_size)
{
    return dxf_save_file(path, drawing, 1032, msg, msg_size);
}

// Kept records of command-made curves are not built yet: the curve cannot be created.
int preserved_create(Drawing *, EntityRecord *) { return 0; }

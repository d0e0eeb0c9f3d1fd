// Stand-ins for file-layer services whose owners have not landed yet; each reports "not available".
#include "files/file_dispatch.h"
#include "files/kept_groups.h"
#include "model/memory.h"

// Not available until the kept groups of command-made entities exist.
int mtext_set_content(Drawing *, EntityRecord *, const char *, double, double) { return 0; }
int preserved_update(Drawing *, EntityRecord *) { return 0; }
int spline_refit(EntityRecord *) { return 0; }

bool drawing_file_save(const char *, const Drawing *, int32_t, int32_t, char *msg, size_t msg_size)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, "Saving drawings is not available.");
    return false;
}

// No converter worker exists yet: this process is never the worker.
int converter_worker_main(int, char **)
{
    return -1;
}

// Kept records of command-made curves are not built yet: the curve cannot be created.
int preserved_create(Drawing *, EntityRecord *) { return 0; }

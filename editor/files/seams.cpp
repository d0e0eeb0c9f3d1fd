// Stand-ins for file-layer services whose owners have not landed yet; each reports "not available".
#include "files/kept_groups.h"
#include "model/memory.h"

// Not available until the kept groups of command-made entities exist.
int mtext_set_content(Drawing *, EntityRecord *, const char *, double, double) { return 0; }
int preserved_update(Drawing *, EntityRecord *) { return 0; }
int spline_refit(EntityRecord *) { return 0; }

// Kept records of command-made curves are not built yet: the curve cannot be created.
int preserved_create(Drawing *, EntityRecord *) { return 0; }

// Stand-ins for file-layer services whose owners have not landed yet.
#include "files/kept_groups.h"

// Not available until the kept groups of command-made entities exist.
int mtext_set_content(Drawing *, EntityRecord *, const char *, double, double) { return 0; }

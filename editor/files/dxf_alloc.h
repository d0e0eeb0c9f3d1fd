// Allocation helpers of the DXF files area: failure ends the program.
#pragma once
#include <cstddef>

void *dxf_xrealloc(void *block, size_t size);
char *dxf_xstrndup(const char *text, size_t len);
char *dxf_xstrdup(const char *text);

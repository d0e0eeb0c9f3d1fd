// STL and SVG: export of a drawing's view and import into a drawing.
#pragma once

#include <cstddef>

struct Drawing;

// Writes an STL or SVG export of the drawing in the view; always leaves a message.
bool export_stl_svg(const char *path, const Drawing *d, int view_code, char *msg, size_t msg_size);
// Reads an STL or SVG file into the drawing; false with a message.
bool import_stl_svg(const char *path, Drawing *d, char *msg, size_t msg_size);

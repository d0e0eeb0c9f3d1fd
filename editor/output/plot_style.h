// Plot style tables: printed colour and line width per ACI colour.
#pragma once

#include <cstddef>
#include <cstdint>

// One row: printed colour and line width in millimetres (0 = hairline).
struct PlotStyleEntry {
    uint8_t red, green, blue;
    double width_mm;
};

// Rows indexed by ACI number; row 0 is unused.
struct PlotStyleTable {
    PlotStyleEntry rows[256];
};

// Rows of the ACI colours at 0.25 mm, ACI 7 black; monochrome when the flag is set.
void plot_style_defaults(PlotStyleTable *table, int32_t monochrome);
// Blacks every row except the greys 8, 9 and 250..255.
void plot_style_monochrome(PlotStyleTable *table);
// Reads a .kvplot file over the table; false with a message and the table untouched.
bool plot_style_read(PlotStyleTable *table, const char *path, char *msg, size_t msg_size);
// Writes a .kvplot file through a temporary name; false with a message.
bool plot_style_write(const PlotStyleTable *table, const char *path, char *msg, size_t msg_size);

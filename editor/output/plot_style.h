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

// Fills the table with the built-in rows of a kind (0 standard, 1 monochrome).
void plot_style_defaults(PlotStyleTable *table, int32_t kind);
// Writes a .kvplot file through a temporary name; false with a message.
bool plot_style_write(const PlotStyleTable *table, const char *path, char *msg, size_t msg_size);

// Plotting a paper-space layout: the plot transform of its plot area onto the paper and the
// one-page vector PDF written through the render walk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/layout_record.h"
#include "output/plot_style.h"

struct Drawing;

// Where a plotted drawing lands: a drawing point (x, y) is at
// (x * mm_per_unit + offset_x_mm, y * mm_per_unit + offset_y_mm) mm from the lower-left paper corner.
struct PlotTransform {
    double area_min_x, area_min_y;  // plotted area in drawing units (0 when none)
    double area_max_x, area_max_y;
    uint8_t has_area;               // a window or the extents placed the drawing
    double scale;                   // paper units per drawing unit
    double mm_per_unit;             // millimetres on paper per drawing unit
    double offset_x_mm, offset_y_mm;
};

// Images a PDF may hold (distinct file paths).
constexpr size_t kPdfImageLimit = 10000;
// Output paths must stay below this length.
constexpr size_t kPdfPathLimit = 2048;

// Maps the layout's plot area onto its paper; the drawing gives the extents. False with a message.
bool plot_transform(const Drawing *d, const LayoutRecord *layout, PlotTransform *out, char *msg, size_t msg_size);
// Writes layout index (1-based) as a PDF under the file-operation guard; the drawing is never changed.
bool pdf_export(const char *path, const Drawing *d, int layout_index, const PlotStyleTable *styles, char *msg,
                size_t msg_size);
// The export itself, without the guard.
bool pdf_write_layout(const char *path, const Drawing *d, int layout_index, const PlotStyleTable *styles, char *msg,
                      size_t msg_size);

// Window and crossing selection through the render walk.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

// User record of the window selection sink.
struct WindowQuery {
    double xmin, ymin, xmax, ymax;  // projected view coordinates
    uint8_t *touched;               // per top-level entity: some segment overlaps the rectangle
    uint8_t *all_inside;            // per top-level entity: no segment end lies outside
    uint64_t count;                 // entries of both arrays
    int32_t view_code;
};

// Selects by window (all inside) or crossing (touched); keep_others keeps the other flags.
void selection_window(Drawing *d, bool crossing, bool keep_others, int32_t view_code, Vec3 a, Vec3 b);
// selection_window in the plan view.
void selection_window_plan(Drawing *d, bool crossing, bool keep_others, Vec3 a, Vec3 b);

// Sink callbacks of the window selection.
void window_sink_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void window_sink_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                      Xform x);

// What the screen view keeps in the Application between and during frames: the drawing
// flags of one view rendering, the 3D buffers, the display plot-style table, the saved
// viewport clip and the canvas (the thin drawing layer over SDL's renderer).
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/plot_style.h"

struct CanvasRecorder;
struct GlState;

// One integer rectangle of the canvas (x, y, w, h).
struct CanvasRect {
    int32_t x, y, w, h;
};

// Points of a depth-tested 3D line batched before one renderer call.
constexpr size_t kCanvasPointBatch = 4096;

struct ScreenViewState {
    uint8_t view_render_active;     // a view rendering is in progress
    double lineweight_pixels;       // width of the current entity's lines; 0 = thin
    double pixels_per_paper_mm;     // set per frame by the view renderer

    // 3D buffers (view-sized W x H, row 0 the top row of the view)
    float *z_buffer;                // depth toward the viewer; -inf empty
    uint8_t *color_buffer;          // RGBA per pixel; alpha 0 empty
    int32_t buffer_width, buffer_height;
    uint8_t z_buffer_live;          // the buffers belong to the frame being drawn
    float *transparency_accumulator;  // 5 floats per pixel
    size_t accumulator_capacity;    // pixels the accumulator holds
    int32_t raster_pass;            // 0 opaque, 1 transparency

    // display plot-style table of the active layout
    PlotStyleTable plot_style_display;
    uint8_t plot_style_loaded;
    uint8_t plot_style_colours;

    // clip saved by a viewport begin
    CanvasRect saved_clip;
    uint8_t saved_clip_enabled;

    // the OpenGL surface renderer's state; null until the first 3D frame that may use it
    GlState *gl_state;

    // canvas: current colour, blending and clip (mirrored into the renderer), an optional
    // recorder and the point batch of depth-tested lines
    uint8_t rgba[4];
    uint8_t blend;
    CanvasRect clip;
    uint8_t clip_on;
    CanvasRecorder *recorder;
    float point_batch[kCanvasPointBatch * 2];
    size_t point_count;

    // Whole-pixel drawing of the shell's kept 2D view: line ends are rounded in pixels anchored
    // to the drawing (the pan's whole part added afterwards) and lines are stepped here, so a pan
    // by whole pixels moves every pixel unchanged and a repainted strip matches a full frame.
    uint8_t exact_raster;         // on while the shell renders its kept view
    uint8_t raster_inexact;       // something was drawn that such a pan does not move exactly
    uint8_t anchor_kept;          // the frame keeps the anchors set before it (view_anchor_keep)
    int64_t anchor_x, anchor_y;   // whole pixels from the anchored plane to the window
    double frac_x, frac_y;        // fractional parts of the pan and of the view's top offset
    double reach_x, reach_y;      // centre of the anchored square that lines are clipped to
    CanvasRect strip;             // with strip_on, only this part of the view is painted
    uint8_t strip_on;
};

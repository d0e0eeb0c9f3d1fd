// The thin drawing layer of the screen view: every pixel the view puts on the window goes
// through these calls, which draw on the Application's SDL renderer (when there is one)
// and, when a recorder is attached, also record what was drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "view/screen_state.h"

struct Application;

enum CanvasOpKind : int32_t {
    CANVAS_LINE = 1,         // x0, y0 to x1, y1
    CANVAS_POINT = 2,        // x0, y0
    CANVAS_TRIANGLE = 3,     // x0, y0, x1, y1, x2, y2
    CANVAS_FILL_RECT = 4,    // x0, y0, w, h
    CANVAS_RECT_OUTLINE = 5, // x0, y0, w, h
    CANVAS_IMAGE = 6,        // x0, y0, w, h
    CANVAS_MASK = 7,         // x0, y0, w, h: part of a coverage mask
};

// One recorded drawing call with the colour it was drawn in.
struct CanvasOp {
    CanvasOpKind kind;
    uint8_t r, g, b, a;
    float x0, y0, x1, y1, x2, y2;
    int32_t w, h;
};

// Growable record of drawing calls; draw_too also sends them to the renderer.
struct CanvasRecorder {
    CanvasOp *ops;
    size_t count;
    size_t capacity;
    uint64_t renderer_flushes;  // canvas_renderer_flush calls
};

// Frees the recorded calls and clears the recorder.
void canvas_recorder_free(CanvasRecorder *rec);

void canvas_set_colour(Application *app, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Sets the draw colour of a colour value (ACI or true colour), opaque.
void canvas_set_colour_value(Application *app, int32_t colour);
void canvas_set_blend(Application *app, bool on);
void canvas_line(Application *app, float x0, float y0, float x1, float y1);
// Lines from point to point of count (x, y) pairs, drawn as canvas_line draws each.
void canvas_lines(Application *app, const float *xy, int32_t count);
// One point, batched until the colour changes, another call draws or canvas_flush.
void canvas_point(Application *app, float x, float y);
// One whole pixel of the anchored 2D drawing, batched as canvas_point.
void canvas_pixel(Application *app, int32_t x, int32_t y);
// Draws the batched points.
void canvas_flush(Application *app);
// Draws the batched points and hands the renderer's queued commands on (SDL_RenderFlush).
void canvas_renderer_flush(Application *app);
// One filled triangle of three (x, y) pairs in the given RGBA colour.
void canvas_triangle(Application *app, const float xy[6], const uint8_t rgba[4]);
void canvas_fill_rect(Application *app, int32_t x, int32_t y, int32_t w, int32_t h);
void canvas_rect_outline(Application *app, int32_t x, int32_t y, int32_t w, int32_t h);
// RGBA bytes in memory order as one alpha-blended texture at (x, y); false when the
// texture cannot be made.
bool canvas_image(Application *app, const uint8_t *rgba, int32_t w, int32_t h, int32_t x, int32_t y);
// The same for pixels worked out on the anchored plane of a whole-pixel frame (the same whatever
// the view's position), which a pan may move.
bool canvas_image_anchored(Application *app, const uint8_t *rgba, int32_t w, int32_t h, int32_t x, int32_t y);
// Pixels (0xAARRGGBB) in place of the output's at (x, y), without blending; marks nothing inexact.
bool canvas_pixels_copy(Application *app, const uint32_t *argb, int32_t w, int32_t h, int32_t x, int32_t y);
// A texture of the renderer in the current colour with the coverage bytes as alpha, for drawing
// many small pieces of it (glyphs); null without a renderer or when it cannot be made. The
// renderer owns it: it goes away with the renderer or through canvas_mask_free.
void *canvas_mask_create(Application *app, const uint8_t *coverage, int32_t w, int32_t h);
void canvas_mask_free(void *mask);
// Copies the part (sx, sy, w, h) of a mask to (x, y), alpha-blended.
void canvas_mask_draw(Application *app, void *mask, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                      int32_t y);
// The current clip rectangle and whether clipping is on.
bool canvas_clip_get(const Application *app, CanvasRect *rect);
// Sets the clip rectangle, or turns clipping off for null.
void canvas_clip_set(Application *app, const CanvasRect *rect);

// Interface drawing routines the drawing view shares with the workspace shell.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Application;

// Glyphs of the interface bitmap font: code points 32..255, 8 x 14 pixels, 14 row bytes each.
constexpr int32_t kUiGlyphWidth = 8;
constexpr int32_t kUiGlyphHeight = 14;

// Fills a rectangle in the interface colour of the slot.
void ui_rect_fill(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t slot);
// One-pixel rectangle outline in the interface colour of the slot.
void ui_rect_outline(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t slot);
// Interface text at (x, y).
void ui_text(Application *app, int32_t x, int32_t y, const char *text, int32_t slot);
// The 14 row bytes of the interface font's glyph for a code point 32..255, or null when the
// font is not available.
const uint8_t *ui_font_glyph(uint32_t code);

// Segment callbacks of previews (user = PreviewTarget): a segment of the world box fitted
// centred into the target box, y up; nothing once the file-operation guard has stopped.
void preview_line(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// A stroke of stroke-font text: through the text's own frame and the target's text transform,
// in the target's text colour.
void preview_text_line(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// preview_line with colour 7 turned for the interface theme (black while the view paints).
void preview_line_themed(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// The isometric projection ((x - y) 0.8660254, (x + y) 0.5 + z); the extents pass only grows the box.
Vec3 preview_iso_project(Vec3 p);
void preview_line_iso(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// Stroke-font samples at an origin (y up from it), in black or, under the dark theme, near white.
struct FontPreviewOrigin {
    Application *application;
    double x, y;
};
struct FontPreviewOriginInt {
    Application *application;
    int32_t x, y;
};
void font_preview_line(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void font_preview_line_2(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);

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

// Stroke callback of preview targets (user = PreviewTarget): one text stroke through the
// target's text transform, in its text colour, fitted into the preview.
void preview_line_3d(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);

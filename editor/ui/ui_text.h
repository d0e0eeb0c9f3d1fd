// Interface text on the 8 px character grid: the face fonts/UI.ttf at 14 px when it opens,
// else the built-in 8 x 14 bitmap font.
#pragma once

#include <cstdint>

#include "ui/ui_draw.h"

struct Application;

constexpr int32_t kUiFacePixels = 14;
constexpr int32_t kUiFaceLineHeight = 18;
constexpr int32_t kUiBitmapLineHeight = 17;
constexpr int32_t kUiTextClipSize = 1024;

// Draws at most max_chars bytes of the text (cut at the last whole character), 1,023 at most.
void ui_text_clip(Application *app, int32_t x, int32_t y, const char *text, int32_t colour, int32_t max_chars);
// True when interface text is drawn with the face (looked for on the first call in a run).
bool ui_text_face_loaded(Application *app);
// Drops the glyph textures made for the application's renderer; call before the renderer goes.
void ui_text_release(Application *app);
// Closes the face so the next text looks for it again (the program's folder may have changed).
void ui_text_font_reset();

// Stand-ins for the workspace shell's drawing routines until the shell is built: colour slots
// are drawn as the colour values they name (no theme), and the interface bitmap font is not
// available, so interface text draws nothing.
#include "ui/ui_draw.h"

#include "view/canvas.h"

void ui_rect_fill(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t slot)
{
    canvas_set_colour_value(app, slot);
    canvas_fill_rect(app, x, y, w, h);
}

void ui_rect_outline(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t slot)
{
    canvas_set_colour_value(app, slot);
    canvas_rect_outline(app, x, y, w, h);
}

void ui_text(Application *, int32_t, int32_t, const char *, int32_t) {}

const uint8_t *ui_font_glyph(uint32_t)
{
    return nullptr;
}

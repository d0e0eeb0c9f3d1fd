// Stand-ins for the workspace shell's drawing routines until the shell is built: colour slots
// are drawn as the colour values they name (no theme), and the interface bitmap font is not
// available, so interface text draws nothing.
#include "ui/ui_draw.h"

#include "app/document.h"
#include "view/canvas.h"
#include "view/preview_sinks.h"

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

// Until the shell's preview lines exist, text strokes are placed by the text's insertion and
// rotation and the target's text transform, without dashes or batching.
void preview_line_3d(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    PreviewTarget *t = (PreviewTarget *)user;
    const EntityRecord *e = t->text_entity;
    if (!e) return;
    Xform place = xform_insert_2d(1, 1, e->rotation, e->p0, Vec3{0, 0, 0});
    Xform all = xform_compose(&t->text_xform, &place);
    float x0, y0, x1, y1;
    preview_map_point(t, xform_apply(&all, a), &x0, &y0);
    preview_map_point(t, xform_apply(&all, b), &x1, &y1);
    canvas_set_colour_value(t->application, t->text_colour);
    canvas_line(t->application, x0, y0, x1, y1);
}

// Preview and thumbnail sinks.
#include "view/preview_sinks.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/file_op_guard.h"
#include "model/cxf_font.h"
#include "model/linetypes.h"
#include "model/text_style.h"
#include "ui/ui_draw.h"
#include "view/canvas.h"
#include "view/screen_text.h"

void preview_map_point(const PreviewTarget *t, Vec3 p, float *x, float *y)
{
    double sw = (t->box.xmax - t->box.xmin) * t->scale, shh = (t->box.ymax - t->box.ymin) * t->scale;
    double ox = (t->target_w - sw) / 2 + t->target_x, oy = (t->target_h + shh) / 2 + t->target_y;
    if (t->project) p = view_project(t->view_code, p);
    *x = (float)(ox + (p.x - t->box.xmin) * t->scale);
    *y = (float)(oy - (p.y - t->box.ymin) * t->scale);
}

void preview_sink_triangle(int32_t colour, uint8_t, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    PreviewTarget *t = (PreviewTarget *)user;
    if (!file_op_check(nullptr, 0)) return;
    if (++t->triangle_count % kPreviewFlushTriangles == 0) canvas_renderer_flush(t->application);
    uint8_t rgba[4] = {0, 0, 0, 255};
    aci_to_rgb(colour, &rgba[0], &rgba[1], &rgba[2]);
    float xy[6];
    preview_map_point(t, a, &xy[0], &xy[1]);
    preview_map_point(t, b, &xy[2], &xy[3]);
    preview_map_point(t, c, &xy[4], &xy[5]);
    canvas_triangle(t->application, xy, rgba);
}

bool preview_sink_text(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    PreviewTarget *t = (PreviewTarget *)user;
    if (t->skip_tiny_texts && e->text_height * t->scale * xform_text_scale(&xform) < 4) return false;
    t->text_colour = colour;
    t->text_entity = e;
    t->text_xform = xform;
    const Drawing *d = t->drawing ? t->drawing : &t->application->active_document.drawing;
    bool dim = std::strcmp(e->name, "$DIMTEXT") == 0;
    int32_t idx = style_lookup(d, e->style, dim);
    const char *font = "Standard.cxf";
    if (idx >= 0) font = dim ? d->dim_styles[idx].font_file : d->text_styles[idx].font_file;
    return cxf_text_emit(font, e->text, preview_text_line, t, e->text_height, 1);
}

bool preview_sink_text_themed(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                              Xform xform)
{
    PreviewTarget *t = (PreviewTarget *)user;
    if (colour == 7) {
        if (t->application->screen.view_render_active || t->application->active_document.options.interface_theme < 2)
            colour = 0;
        else
            colour = kTrueColourFlag + 0xF2F2F2;
    }
    return preview_sink_text(e, colour, selected, index, user, xform);
}

void preview_sink_text_slot(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                            Xform xform)
{
    preview_sink_text(e, colour, selected, index, user, xform);
}

void preview_sink_text_themed_slot(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index,
                                   void *user, Xform xform)
{
    preview_sink_text_themed(e, colour, selected, index, user, xform);
}

void preview_slot_free(FilePreviewCache *cache)
{
    if (cache->texture) SDL_DestroyTexture(cache->texture);
    cache->texture = nullptr;
    if (cache->drawing) {
        drawing_free(cache->drawing);
        free(cache->drawing);
        cache->drawing = nullptr;
    }
    cache->valid = 0;
    cache->width = cache->height = 0;
    cache->message[0] = 0;
    cache->path[0] = 0;
}

// The segment callbacks of every preview: the file dialog's pane, thumbnails, the Block Manager,
// the Dimension Styles sample, the Primitives tiles and the stroke-font samples.
#include <cmath>
#include <initializer_list>

#include "app/document.h"
#include "model/file_op_guard.h"
#include "model/geometry.h"
#include "ui/ui_draw.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/preview_sinks.h"

namespace {

// Turns model segments into canvas lines for previews. The plain, text, themed and isometric
// callbacks draw through preview_line, which hands each segment to draw_mapped to be scaled and
// centred in a target rectangle. Their user pointer is a PreviewTarget that also carries the line
// counter from call to call. The two font callbacks bypass this and draw unscaled strokes from an
// origin.
constexpr int32_t kTrue = 0x1000000;

void draw_mapped(PreviewTarget *t, int32_t colour, Vec3 a, Vec3 b)
{
    Application *app = t->application;
    if (t->project) {
        a = view_project(t->view_code, a);
        b = view_project(t->view_code, b);
    }
    if (t->skip_tiny && std::hypot(b.x - a.x, b.y - a.y) * t->scale < 0.5) return;
    canvas_set_colour_value(app, colour);
    double sw = (t->box.xmax - t->box.xmin) * t->scale, sh = (t->box.ymax - t->box.ymin) * t->scale;
    // y0 is the bottom edge of the centred box, since screen y runs down. With target_y 0,
    // target_h 100 and sh 60 it is 80, so ymin lands on 80 and ymax on 20.
    double x0 = t->target_x + (t->target_w - sw) / 2, y0 = t->target_y + (sh + t->target_h) / 2;
    double ax = x0 + (a.x - t->box.xmin) * t->scale, ay = y0 - (a.y - t->box.ymin) * t->scale;
    double bx = x0 + (b.x - t->box.xmin) * t->scale, by = y0 - (b.y - t->box.ymin) * t->scale;
    if (!(t->line_width > 1)) {
        canvas_line(app, (float)ax, (float)ay, (float)bx, (float)by);
        return;
    }
    // Wide lines are parallel one-pixel lines centred on the segment: width 2.5 gives three, at
    // offsets -1, 0 and 1.
    int32_t n = (int32_t)std::ceil(t->line_width);
    double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
    // A segment without length has no normal, so its copies are stacked vertically.
    double nx = 0, ny = 1;
    if (len >= 1e-9) {
        nx = -dy / len;
        ny = dx / len;
    }
    for (int32_t i = 0; i < n; ++i) {
        double o = i - (n - 1) / 2.0;
        canvas_line(app, (float)(ax + o * nx), (float)(ay + o * ny), (float)(bx + o * nx), (float)(by + o * ny));
    }
}

int32_t themed_seven(const Application *app)
{
    if (app->screen.view_render_active) return 0;
    return ui_theme(app) == THEME_DARK ? kTrue + 0xF2F2F2 : 0;
}

void font_stroke(Application *app, double ox, double oy, Vec3 a, Vec3 b)
{
    canvas_set_colour_value(app, ui_theme(app) == THEME_DARK && !app->screen.view_render_active ? kTrue + 0xF2F2F2 : 0);
    canvas_line(app, (float)(ox + a.x), (float)(oy - a.y), (float)(ox + b.x), (float)(oy - b.y));
}

}  // namespace

void preview_line(int32_t colour, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    PreviewTarget *t = (PreviewTarget *)user;
    // A failed check drops the segment before it is counted or drawn.
    if (!file_op_check(nullptr, 0)) return;
    if (++t->line_count % 512 == 0) canvas_renderer_flush(t->application);
    draw_mapped(t, colour, a, b);
}

void preview_text_line(int32_t, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    PreviewTarget *t = (PreviewTarget *)user;
    const EntityRecord *e = t->text_entity;
    if (!e) return;
    // The stroke goes from the text's local plane to world coordinates, and only then through the
    // preview's own transform.
    Vec3 wa = xform_apply(&t->text_xform, entity_local_to_wcs(e, a.x, a.y));
    Vec3 wb = xform_apply(&t->text_xform, entity_local_to_wcs(e, b.x, b.y));
    preview_line(t->text_colour, selected, index, user, wa, wb);
}

void preview_line_themed(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    PreviewTarget *t = (PreviewTarget *)user;
    preview_line(colour == 7 ? themed_seven(t->application) : colour, selected, index, user, a, b);
}

Vec3 preview_iso_project(Vec3 p)
{
    // The factors are cos 30 and sin 30 degrees: (1,0,0) goes to (0.866, 0.5), and z moves a point
    // straight up.
    return Vec3{(p.x - p.y) * 0.8660254, (p.x + p.y) * 0.5 + p.z, 0};
}

void preview_line_iso(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    PreviewTarget *t = (PreviewTarget *)user;
    Vec3 pa = preview_iso_project(a), pb = preview_iso_project(b);
    // The measuring pass only grows the box and draws nothing; box_started must be 0 before its
    // first segment.
    if (t->extents_only) {
        for (Vec3 p : {pa, pb}) {
            if (!t->box_started) {
                t->box = Box2{p.x, p.y, p.x, p.y, 1};
                t->box_started = 1;
            }
            t->box.xmin = std::fmin(t->box.xmin, p.x);
            t->box.ymin = std::fmin(t->box.ymin, p.y);
            t->box.xmax = std::fmax(t->box.xmax, p.x);
            t->box.ymax = std::fmax(t->box.ymax, p.y);
        }
        return;
    }
    uint8_t project = t->project;
    // The points are already flat, so draw_mapped must not project them again; the caller's flag
    // is put back afterwards.
    t->project = 0;
    preview_line(colour == 7 ? 0 : colour, selected, index, user, pa, pb);
    t->project = project;
}

void font_preview_line(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    FontPreviewOrigin *o = (FontPreviewOrigin *)user;
    font_stroke(o->application, o->x, o->y, a, b);
}

void font_preview_line_2(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    FontPreviewOriginInt *o = (FontPreviewOriginInt *)user;
    font_stroke(o->application, o->x, o->y, a, b);
}

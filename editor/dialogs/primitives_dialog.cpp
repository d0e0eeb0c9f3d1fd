// Primitives: twelve tiles, each an isometric wireframe of its solid built with the commands'
// own mesh generators (measured in a first pass, drawn fitted in the second), and the keys and
// clicks that start a primitive's command.
#include "dialogs/primitives_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "app/document.h"
#include "dialogs/info_dialogs.h"
#include "ops/mesh_primitives.h"
#include "ui/dialog_geometry.h"
#include "ui/shell.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/preview_sinks.h"
#include "view/render_walk.h"

namespace {

// Shows a grid of solids and turns a click or key into the matching command. One row number ties
// everything together: it indexes this table, picks the solid in primitive_preview_mesh, places
// the tile through primdlg_tile_rect and is the value held in the shared dialog selection.
// Reordering the rows therefore means reordering the cases of that switch as well. Both input
// handlers end in start or close, and drawing builds its meshes afresh for each paint.
constexpr PrimitiveRow kRows[kPrimitiveCount] = {
    {"BOX", "Box"},         {"SPHERE", "Sphere"},   {"CYLINDER", "Cylinder"},
    {"CONE", "Cone"},       {"TORUS", "Torus"},     {"WEDGE", "Wedge"},
    {"DOME", "Dome"},       {"DISH", "Dish"},       {"PYRAMID", "Pyramid"},
    {"PYRAMIDFRUSTUM", "Pyramid Frustum"},          {"CONEFRUSTUM", "Cone Frustum"},
    {"TUBE", "Tube"},
};

void close(Application *app)
{
    app->dialog_id = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// An invalid row returns before anything changes, so the palette stays open. The palette closes
// before the command is sent; in the other order, close would wipe a dialog id that the command
// had set.
void start(Application *app, int32_t row)
{
    if (row < 0 || row >= kPrimitiveCount) return;
    close(app);
    ui_command(app, kRows[row].command);
    app->view_dirty = 1;
}

void draw_tile(Application *app, int32_t n, const UiRect &t)
{
    ui_panel(app, t.x, t.y, t.w, t.h, true);
    // The white area stops 24 pixels above the tile's bottom edge, which leaves a strip for the
    // label.
    const UiRect white{t.x + 4, t.y + 4, t.w - 8, t.h - 28};
    canvas_set_colour_value(app, 0x1000000 + 0xFFFFFF);
    canvas_fill_rect(app, white.x, white.y, std::max(0, white.w), std::max(0, white.h));
    EntityRecord mesh = primitive_preview_mesh(n);
    const Drawing *d = &app->active_document.drawing;
    Xform identity;
    xform_identity(&identity);
    PreviewTarget target{};
    target.application = app;
    // The first walk only collects the bounding box in target. The sink holds a pointer to target,
    // so the same sink serves the second walk once the flag is cleared and the scale is set.
    target.extents_only = 1;
    target.drawing = d;
    RenderSink sink{};
    sink.on_segment = preview_line_iso;
    sink.user = &target;
    sink.pixels_per_unit = 20;
    sink.include_hidden_layers = 1;
    render_entity(d, &mesh, &sink, identity);
    // When the walk produced no segment there is no box to fit, and the tile keeps just its white
    // area and label.
    if (target.box_started) {
        const UiRect area{t.x + 12, t.y + 10, t.w - 24, t.h - 40};
        // The lower bound keeps a flat or single-point box from dividing by zero.
        const double ew = std::max(target.box.xmax - target.box.xmin, 0.001);
        const double eh = std::max(target.box.ymax - target.box.ymin, 0.001);
        // The smaller ratio keeps the proportions and fits both directions: an area of 116 by 80
        // and a box of 4 by 4 give min(29, 20) = 20.
        target.scale = std::min(area.w / ew, area.h / eh);
        target.target_x = area.x;
        target.target_y = area.y;
        target.target_w = area.w;
        target.target_h = area.h;
        target.extents_only = 0;
        CanvasRect saved;
        const bool clipped = canvas_clip_get(app, &saved);
        CanvasRect clip{white.x, white.y, std::max(0, white.w), std::max(0, white.h)};
        canvas_clip_set(app, &clip);
        render_entity(d, &mesh, &sink, identity);
        // Puts back the clip found on entry, or removes clipping if there was none, so later tiles
        // and the frame's buttons are not cut to this tile.
        canvas_clip_set(app, clipped ? &saved : nullptr);
    }
    entity_destroy(&mesh);
    ui_text_clip(app, t.x + 8, t.y + t.h - 18, kRows[n].label, 0, std::max(0, (t.w - 16) / 8));
}

}  // namespace

const PrimitiveRow *primitive_table() { return kRows; }

// Cylinder, cone and cone frustum share one generator and differ in the top radius: 1, 0 and 0.5.
// Dome and dish differ in the first argument alone. An unknown row still returns an initialised
// entity, so the caller can destroy the result without a special case.
EntityRecord primitive_preview_mesh(int32_t row)
{
    const Vec3 o{0, 0, 0}, up{0, 0, 1};
    switch (row) {
    case 0: return mesh_box(0, Vec3{-1, -1, 0}, Vec3{1, 1, 2});
    case 1: return mesh_sphere_default(0, 1, up);
    case 2: return mesh_cone_default(0, 1, 1, 2, o);
    case 3: return mesh_cone_default(0, 1, 0, 2, o);
    case 4: return mesh_torus_default(0, 1, 0.35, up);
    case 5: return mesh_wedge(0, Vec3{-1, -1, 0}, Vec3{1, 1, 2});
    case 6: return mesh_dome_default(0, 0, 1, o);
    case 7: return mesh_dome_default(1, 0, 1, o);
    case 8: return mesh_pyramid(4, 0, 1.4, 0, 2, o);
    case 9: return mesh_pyramid(4, 0, 1.4, 0.65, 1.6, o);
    case 10: return mesh_cone_default(0, 1, 0.5, 1.6, o);
    case 11: return mesh_tube_default(0, 1, 0.6, 1.2, o);
    default: return entity_init(ENTITY_MESH, 0);
    }
}

void primdlg_open(Application *app)
{
    ui_registries_reset(app);
    app->dialog_id = kDialogPrimitives;
    app->ui.dialog.selection = 0;
    // The dialog state is shared between dialogs, so typing and status are cleared rather than
    // carried over from the previous one.
    app->ui.dialog.typing = 0;
    app->ui.dialog.status[0] = 0;
    app->view_dirty = 1;
}

void primdlg_draw(Application *app)
{
    const UiRect f = primdlg_rect(app);
    const int32_t sel = app->ui.dialog.selection;
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "Primitives");
    for (int32_t n = 0; n < kPrimitiveCount; ++n) {
        const UiRect t = primdlg_tile_rect(app, n);
        draw_tile(app, n, t);
        if (n == sel) {
            // Two nested outlines, 2 and 1 pixels outside the tile, make a thicker frame without
            // covering the preview.
            ui_rect_outline(app, t.x - 2, t.y - 2, t.w + 4, t.h + 4, 5);
            ui_rect_outline(app, t.x - 1, t.y - 1, t.w + 2, t.h + 2, 5);
        }
    }
    const int32_t chars = std::max(0, (f.w - 300) / 8);
    if (sel >= 0 && sel < kPrimitiveCount) ui_text_clip(app, f.x + 20, f.y + f.h - 46, kRows[sel].command, 0, chars);
    ui_text_clip(app, f.x + 20, f.y + f.h - 24, "Arrows: select; Enter: start; Esc: close.", 0, chars);
    ui_button(app, f.x + f.w - 280, f.y + f.h - 40, 150, "Start command");
    ui_button(app, f.x + f.w - 120, f.y + f.h - 40, 100, "Close");
}

void primdlg_click(Application *app, int32_t x, int32_t y)
{
    // This test must come first, because everything below measures against the palette's own
    // frame.
    if (app->dialog_id == kDialogDrawingProperties) {
        drawprops_click(app, x, y);
        return;
    }
    const UiRect f = primdlg_rect(app);
    if (x >= f.x + f.w - 40 && x <= f.x + f.w && y >= f.y && y <= f.y + 34) return close(app);
    // The button strip is settled before the tiles. In a frame 800 wide, x offsets 520 to 679
    // start the selected row, the gap between the buttons included, and offsets from 680 close.
    if (y >= f.y + f.h - 40 && y < f.y + f.h - 10) {
        if (x < f.x + f.w - 280) return;
        if (x < f.x + f.w - 120) return start(app, app->ui.dialog.selection);
        return close(app);
    }
    for (int32_t n = 0; n < kPrimitiveCount; ++n) {
        const UiRect t = primdlg_tile_rect(app, n);
        // A tile starts its command at once, without becoming the selection first. The right and
        // bottom edges are excluded, so tiles that touch cannot both match.
        if (x >= t.x && x < t.x + t.w && y >= t.y && y < t.y + t.h) return start(app, n);
    }
}

void primdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    int32_t &sel = app->ui.dialog.selection;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    // The reference writes straight to the shared selection, so a value out of range is repaired
    // before any arithmetic uses it.
    if (sel < 0 || sel >= kPrimitiveCount) sel = 0;
    switch (key) {
    case SDLK_ESCAPE: close(app); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: start(app, sel); return;
    // Adding 11 and taking the remainder by 12 steps back by one without going negative: 0 becomes
    // 11. Up and Down do the same in steps of four, so Down from 9 gives 1.
    case SDLK_TAB: sel = (sel + (shift ? kPrimitiveCount - 1 : 1)) % kPrimitiveCount; return;
    case SDLK_RIGHT: sel = (sel + 1) % kPrimitiveCount; return;
    case SDLK_LEFT: sel = (sel + kPrimitiveCount - 1) % kPrimitiveCount; return;
    case SDLK_DOWN: sel = (sel + 4) % kPrimitiveCount; return;
    case SDLK_UP: sel = (sel + kPrimitiveCount - 4) % kPrimitiveCount; return;
    case SDLK_HOME: sel = 0; return;
    case SDLK_END: sel = kPrimitiveCount - 1; return;
    default: return;
    }
}

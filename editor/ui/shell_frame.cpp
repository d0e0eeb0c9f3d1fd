// The workspace frame: the cached drawing view, its pointer overlays, the menu bar, toolbar
// strip, command area, status bar, open menus and dialog, and the click ring.
#include <SDL.h>

#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "app/options.h"
#include "model/memory.h"
#include "ui/dialog_hooks.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/command_preview.h"
#include "view/osnap.h"
#include "view/screen_sink.h"
#include "view/selection_count.h"
#include "view/view_coords.h"
#include "view/view_render.h"
#include "files/kept_groups.h"
#include "model/text_codes.h"
#include "output/viewport.h"
#include "view/screen_text.h"

namespace {

// Draws one pass of the workspace, back to front, from shell_frame. The drawing view is kept in a
// window-sized texture: a dirty view is rendered into it whole, a panned one is shifted into a
// second texture by move_kept_view, and otherwise the stored pixels are just copied. Pointer
// overlays go over that copy and never into the texture, followed by bars, menus and dialogs.
// window_resized creates both textures or neither; without them the view is rendered anew in each
// pass. ShellState records the scale, size and anchor of the stored pixels, which decide whether
// they may be shifted.
constexpr int32_t kTrue = 0x1000000;
// Indexed by osnap_result.kind, so the order must follow the snap kinds; draw_overlays gives
// entries 5 and 6 their own marker shapes.
const char *const kSnapLabels[9] = {"END", "MID", "CEN", "QUAD", "INS", "INT", "PERP", "TAN", "NEAR"};

bool is(const Document *doc, const char *name)
{
    return strcmp(doc->command_name, name) == 0;
}

// Counts code points rather than bytes, because draw_command_area places the input field at eight
// pixels per character.
size_t utf8_chars(const char *s)
{
    size_t n = 0;
    while (*s) {
        utf8_decode_next(&s);
        ++n;
    }
    return n;
}

size_t selected_count(const Document *doc)
{
    return (size_t)view_selected_count(&doc->drawing.entities);
}

// Pass clear as false when only strips are drawn: SDL_RenderClear ignores the clip and would wipe
// the pixels just shifted. The module hooks must stay paired around view_render, so that temporary
// geometry is gone again before anything else uses the drawing.
void render_view(Application *app, bool clear = true)
{
    if (clear) {
        int32_t rgb = screen_background_rgb(app);
        SDL_SetRenderDrawColor(app->renderer, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb, 255);
        SDL_RenderClear(app->renderer);
        canvas_set_colour(app, (uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb, 255);
    }
    if (g_shell_module_hooks.view_build) g_shell_module_hooks.view_build(app);
    view_render(app);
    if (g_shell_module_hooks.view_restore) g_shell_module_hooks.view_restore(app);
}

// Notes what the kept view now holds: whether a whole-pixel pan may move it, and from where.
void note_kept_view(Application *app, bool movable)
{
    ShellState *sh = &app->ui.shell;
    const Document *doc = &app->active_document;
    const ScreenViewState *st = &app->screen;
    // Shifting is limited to view_mode 0 and view_code 0, whatever the caller found out about the
    // raster.
    sh->view_movable = movable && doc->view_mode == 0 && doc->view_code == 0 ? 1 : 0;
    // Remembers that these pixels come from the middle of a pan or orbit, so that move_kept_view
    // refuses to reuse them once the movement has ended.
    sh->view_fast = (app->pan_active || app->orbit_active) ? 1 : 0;
    sh->view_anchor_x = st->anchor_x;
    sh->view_anchor_y = st->anchor_y;
    sh->view_frac_x = st->frac_x;
    sh->view_frac_y = st->frac_y;
    sh->view_reach_x = st->reach_x;
    sh->view_reach_y = st->reach_y;
    sh->view_scale = doc->view_scale;
    sh->view_w = doc->view_width;
    sh->view_h = doc->view_height;
}

// The whole view drawn into the kept texture with whole-pixel lines.
void render_kept_view(Application *app, SDL_Texture *tex)
{
    ScreenViewState *st = &app->screen;
    SDL_SetRenderTarget(app->renderer, tex);
    // Both flags are requests and answers at once: they are set before the render and read after
    // it, since drawing may clear exact_raster or set raster_inexact. Either change makes the
    // picture unfit for shifting.
    st->exact_raster = 1;
    st->raster_inexact = 0;
    ++app->ui.shell.view_renders;
    render_view(app);
    bool exact = st->exact_raster != 0;
    st->exact_raster = 0;
    SDL_SetRenderTarget(app->renderer, nullptr);
    // After an exact render shell_frame draws the UCS icon over each copy of the texture, so the
    // icon keeps its place while the pixels move.
    app->ui.shell.view_icon_later = exact ? 1 : 0;
    note_kept_view(app, exact && !st->raster_inexact);
}

// After a pan by whole pixels: the kept view copied over by the pan into its twin, and only
// the uncovered strips drawn. False when the kept view cannot be moved (it is then redrawn).
bool move_kept_view(Application *app)
{
    ShellState *sh = &app->ui.shell;
    Document *doc = &app->active_document;
    ScreenViewState *st = &app->screen;
    SDL_Texture *front = (SDL_Texture *)sh->view_texture, *back = (SDL_Texture *)sh->view_back;
    bool fast = app->pan_active || app->orbit_active;
    // Any change of scale, size or view kind makes the stored pixels useless. Pixels drawn fast
    // during a pan are also refused once it is over, which forces the full redraw.
    if (!sh->view_movable || !front || !back || doc->view_mode != 0 || doc->view_code != 0 ||
        doc->view_scale != sh->view_scale || doc->view_width != sh->view_w || doc->view_height != sh->view_h ||
        (sh->view_fast && !fast))
        return false;
    // The stored fractions are offered to the view anchor so that the new position differs from
    // the old one by whole pixels only; otherwise lines in the strips would not meet those in the
    // shifted part.
    bool same_plane = view_anchor_keep(app, sh->view_frac_x, sh->view_frac_y) && st->reach_x == sh->view_reach_x &&
                      st->reach_y == sh->view_reach_y;
    int64_t dx = st->anchor_x - sh->view_anchor_x, dy = st->anchor_y - sh->view_anchor_y;
    int32_t W = doc->view_width, H = doc->view_height;
    // A shift of half the view or more is redrawn instead. With W at 1000, 499 pixels are still
    // moved and 500 are not.
    if (!same_plane || 2 * std::llabs(dx) >= W || 2 * std::llabs(dy) >= H) return false;
    st->exact_raster = 1;
    st->anchor_kept = 1;
    // A texture cannot be read while it is the render target, hence the twin.
    SDL_SetRenderTarget(app->renderer, back);
    canvas_clip_set(app, nullptr);
    // The unshifted copy fills the rows outside the view; the second copy, clipped to the view,
    // then replaces the view area with the shifted pixels.
    SDL_RenderCopy(app->renderer, front, nullptr, nullptr);
    CanvasRect view{0, kViewTopRows, W, H};
    canvas_clip_set(app, &view);
    SDL_Rect src{0, kViewTopRows, W, H}, dst{(int)dx, kViewTopRows + (int)dy, W, H};
    SDL_RenderCopy(app->renderer, front, &src, &dst);
    canvas_clip_set(app, nullptr);
    // The strips are drawn as the kept view was: without fast drawing when it had none.
    uint8_t pan = app->pan_active, orbit = app->orbit_active;
    // Both flags are cleared only for the strips and restored below, since the pan itself is still
    // going on.
    if (!sh->view_fast) app->pan_active = app->orbit_active = 0;
    st->raster_inexact = 0;
    CanvasRect strips[2];
    int n = 0;
    // With dx 30, dy -10, W 1000 and H 600 the strips are the left 30 columns at full height and
    // the bottom 10 rows at full width.
    if (dx > 0) strips[n++] = CanvasRect{0, kViewTopRows, (int32_t)dx, H};
    else if (dx < 0) strips[n++] = CanvasRect{W + (int32_t)dx, kViewTopRows, (int32_t)-dx, H};
    if (dy > 0) strips[n++] = CanvasRect{0, kViewTopRows, W, (int32_t)dy};
    else if (dy < 0) strips[n++] = CanvasRect{0, kViewTopRows + H + (int32_t)dy, W, (int32_t)-dy};
    // Stops at the first strip that could not be drawn exactly, as the result is thrown away then.
    for (int i = 0; i < n && st->exact_raster; ++i) {
        st->strip = strips[i];
        st->strip_on = 1;
        render_view(app, false);
        st->strip_on = 0;
    }
    app->pan_active = pan;
    app->orbit_active = orbit;
    bool ok = st->exact_raster && !st->raster_inexact;
    st->exact_raster = 0;
    st->anchor_kept = 0;
    SDL_SetRenderTarget(app->renderer, nullptr);
    // The textures change places even on failure. That does no harm, because the caller then marks
    // the view dirty and redraws the new front texture whole.
    sh->view_texture = back;
    sh->view_back = front;
    if (!ok) return false;
    bool was_fast = sh->view_fast;
    ++sh->view_moves;
    note_kept_view(app, true);
    // note_kept_view has just set view_fast from the current pan, but the pixels are still of the
    // older quality. Without this line a fully drawn view would count as fast and be redrawn
    // needlessly when the pan ends.
    sh->view_fast = was_fast;
    return true;
}

// TEXT and MTEXT at their content step show the typed line in place.
void draw_live_text(Application *app)
{
    Document *doc = &app->active_document;
    // By step 3 the earlier answers are stored: the position in step_points[0], the height in
    // command_value and the rotation in the x of step_points[1].
    if (!((is(doc, "TEXT") || is(doc, "MTEXT")) && doc->command_step == 3 && doc->command_line[0])) return;
    Drawing *d = &doc->drawing;
    bool mtext = is(doc, "MTEXT");
    EntityRecord e = entity_init(mtext ? ENTITY_MTEXT : ENTITY_TEXT, d->current_layer);
    e.p0 = doc->step_points[0];
    e.text_height = doc->command_value;
    e.rotation = doc->step_points[1].x;
    if (d->current_text_style >= 0 && d->current_text_style < d->text_style_count)
        entity_set_style(&e, d->text_styles[d->current_text_style].name);
    if (mtext) {
        e.p1 = doc->ucs_x_axis;
        e.p2 = doc->ucs_y_axis;
        e.normal = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
        entity_set_text(&e, doc->command_line);
        // The temporary record owns resources from here on, so the failure path has to destroy it
        // just as the normal end does.
        if (!preserved_create(d, &e)) {
            entity_destroy(&e);
            return;
        }
    } else {
        char decoded[kEntityTextSize];
        // TEXT shows its codes decoded, while MTEXT above keeps the typed line as it is.
        text_decode_codes(decoded, sizeof decoded, doc->command_line, false);
        entity_set_text(&e, decoded);
    }
    RenderSink sink{};
    sink.on_segment = screen_sink_segment;
    sink.on_triangle = screen_sink_triangle;
    sink.on_text = screen_sink_text;
    sink.user = app;
    sink.pixels_per_unit = doc->view_scale;
    preview_detail::draw_alone(app, &e, &sink);
    entity_destroy(&e);
}

// A number typed at an angle step turns the tracking line to that angle from the reference.
void draw_tracking_line(Application *app, Vec3 cursor)
{
    Document *doc = &app->active_document;
    CommandReference ref;
    if (!command_reference(doc, &ref)) return;
    Vec3 end = cursor;
    char *stop = nullptr;
    const char *line = doc->command_line;
    double typed = line[0] ? strtod(line, &stop) : 0;
    // The whole line must be a finite number: 45 turns the line, while 45x or inf leaves it at the
    // cursor.
    if (line[0] && stop && !*stop && std::isfinite(typed)) {
        Vec3 off = vec3_sub(cursor, ref.base);
        double u = vec3_dot(off, ref.x_axis), v = vec3_dot(off, ref.y_axis);
        double len = std::hypot(u, v);
        // Keeps the line at least 20 pixels long when the cursor is near the base; at a scale of 4
        // pixels per unit that is 5 units. The negated test below also catches a length that is
        // not a number.
        double min_len = doc->view_scale > 0 ? 20 / doc->view_scale : 0;
        if (!(len >= min_len)) len = min_len;
        // Each part is reduced before the sum, so huge typed values do not swamp the offset. An
        // offset of 350 with 20 typed gives 10 degrees.
        double deg = fmod(fmod(ref.angle_offset, 360) + fmod(typed, 360), 360);
        double a = deg * M_PI / 180;
        end = vec3_add(ref.base, vec3_add(vec3_scale(len * cos(a), ref.x_axis), vec3_scale(len * sin(a), ref.y_axis)));
    }
    view_draw_segment(app, 4, ref.base, end);
}

// The pointer's overlays over the copied view: crosshair or pickbox, snap marker, selection
// window, rubber band or the command's own preview.
void draw_overlays(Application *app)
{
    Document *doc = &app->active_document;
    int32_t mx = app->mouse_x, my = app->mouse_y;
    // Set for the whole time the overlays are drawn, so every way out of this method has to clear
    // it again.
    app->screen.view_render_active = 1;
    Vec3 cursor;
    cursor_resolve_point(&cursor, app, mx, my);
    // The resolved point is shared through step_points[3]; draw_status_bar prints it later in the
    // same pass. While overlays are skipped, the status bar shows the last value stored.
    doc->step_points[3] = cursor;
    CanvasRect view_clip{0, kShellViewTop, doc->view_width, doc->view_height};
    canvas_clip_set(app, &view_clip);
    // Drawn before the pointer test, so the typed text stays visible when the mouse leaves the
    // view.
    draw_live_text(app);
    canvas_clip_set(app, nullptr);
    if (!app->mouse_inside || !app->ui.shell.pointer_seen || !shell_in_view(app, mx, my)) {
        app->screen.view_render_active = 0;
        return;
    }
    CanvasRect clip = view_clip;
    if (!shell_overlay_clip(app, &clip)) {
        app->screen.view_render_active = 0;
        return;
    }
    canvas_clip_set(app, &clip);
    // The crosshair follows the resolved point, not the raw mouse position.
    ScreenPoint sp = model_to_screen(app, cursor);
    bool running = doc->command_name[0] != 0;
    bool object_step = running && command_step_picks_object(app);
    int32_t bg = screen_background_rgb(app);
    int32_t box_colour = screen_rgb_is_light(bg) ? 0 : 7;
    int32_t p = doc->options.pickbox;
    auto pickbox = [&]() {
        canvas_set_colour_value(app, box_colour);
        // An odd side keeps the box centred on the pixel: a pickbox of 3 gives a square of 7.
        canvas_rect_outline(app, (int32_t)sp.x - p, (int32_t)sp.y - p, 2 * p + 1, 2 * p + 1);
    };
    // The order of the cases matters. A pending window takes precedence over an object step, so
    // its second corner gets a crosshair instead of a pickbox; with no command running both are
    // drawn.
    if (doc->window_pending || (is(doc, "STRETCH") && doc->command_step <= 1 && !doc->selecting_objects)) {
        view_draw_crosshair(app, false, sp.x, sp.y);
    } else if (object_step) {
        pickbox();
    } else if (running) {
        view_draw_crosshair(app, false, sp.x, sp.y);
    } else {
        view_draw_crosshair(app, true, sp.x, sp.y);
        pickbox();
    }
    if (!object_step) {
        int32_t a = doc->options.aperture;
        if (doc->osnap_on && doc->options.aperture_box) {
            canvas_set_colour_value(app, box_colour);
            canvas_rect_outline(app, (int32_t)sp.x - a, (int32_t)sp.y - a, 2 * a + 1, 2 * a + 1);
        }
        // A one-time snap shows its marker even while the permanent snaps are off.
        if ((doc->osnap_on || app->osnap_once_active) && app->osnap_result.found) {
            ScreenPoint q = model_to_screen(app, app->osnap_result.point);
            int32_t m = doc->options.marker_size, x = (int32_t)q.x, y = (int32_t)q.y;
            canvas_set_colour_value(app, 2);
            int32_t kind = app->osnap_result.kind;
            if (kind == 5) {
                canvas_line(app, (float)(x - m), (float)(y - m), (float)(x + m), (float)(y + m));
                canvas_line(app, (float)(x - m), (float)(y + m), (float)(x + m), (float)(y - m));
            } else if (kind == 6) {
                canvas_line(app, (float)(x - m), (float)(y - m), (float)(x - m), (float)(y + m));
                canvas_line(app, (float)(x - m), (float)(y + m), (float)(x + m), (float)(y + m));
                canvas_rect_outline(app, x - m, y, m, m);
            } else {
                canvas_rect_outline(app, x - m, y - m, 2 * m + 1, 2 * m + 1);
            }
            // The range test guards the label table; a kind outside it still gets its square
            // marker, but no text.
            if (kind >= 0 && kind < 9) ui_text(app, x + 10, y - 22, kSnapLabels[kind], 2);
        }
    }
    shell_draw_grip_ghost(app, cursor);
    if (doc->window_pending) {
        ScreenPoint c = model_to_screen(app, doc->window_corner);
        int32_t x0 = (int32_t)c.x, y0 = (int32_t)c.y, x1 = (int32_t)sp.x, y1 = (int32_t)sp.y;
        // The box needs its top left corner and positive sizes, so the corners are sorted. The
        // last argument keeps the direction: from x 300 to x 120 the box starts at 120, is 180
        // wide and is flagged as drawn leftwards.
        view_draw_selection_box(app, x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, std::abs(x1 - x0), std::abs(y1 - y0),
                                x0 > x1);
    } else {
        shell_draw_step_preview(app, cursor, object_step);
    }
    draw_tracking_line(app, cursor);
    canvas_clip_set(app, nullptr);
    app->screen.view_render_active = 0;
}

void draw_menu_bar(Application *app)
{
    ui_rect_fill(app, 0, 0, app->window_width, kShellMenuBarHeight, 9);
    int32_t x = 6;
    for (int32_t i = 0; i < menubar_title_count(); ++i) {
        int32_t w = menubar_title_width(i);
        hot_rect_register(app, x, 1, w, 22);
        bool open = app->open_menu == i;
        if (open) ui_rect_fill(app, x, 1, w, 22, 5);
        // Text is eight pixels per character, so the title is cut to what fits between the margins
        // of its cell.
        ui_text_clip(app, x + 12, 5, menubar_title(i), open ? 7 : 0, (w - 20) / 8);
        x += w;
    }
}

void draw_command_area(Application *app)
{
    Document *doc = &app->active_document;
    int32_t W = app->window_width, H = app->window_height;
    int32_t theme = ui_theme(app);
    canvas_set_colour_value(app, theme == THEME_DOS ? kTrue + 0x0000AA
                                 : theme == THEME_OLD_SCHOOL ? kTrue
                                                             : kTrue + 0x202020);
    canvas_fill_rect(app, 0, H - kShellCommandArea, W, kShellCommandArea);
    canvas_set_colour_value(app, 8);
    canvas_line(app, 0, (float)(H - kShellCommandArea), (float)(W - 1), (float)(H - kShellCommandArea));
    // At most the last two messages are shown, the older one above: with log_count 5 these are
    // entries 3 and 4, at H - 88 and H - 70.
    int32_t shown = doc->log_count < 2 ? doc->log_count : 2;
    for (int32_t k = 0; k < shown; ++k) {
        const char *line = doc->message_log[doc->log_count - shown + k];
        ui_text_clip(app, 8, H - 88 + 18 * k, line, 7, (W - 16) / 8);
    }
    const char *prompt = doc->prompt[0] ? doc->prompt : "Command:";
    ui_text(app, 8, H - 52, prompt, 7);
    // Eight pixels per character plus the margins: the eight characters of the default prompt put
    // the input at x 80.
    int32_t x = 8 * (int32_t)utf8_chars(prompt) + 16;
    // The editable field appears only while the command line can receive typing; under a dialog or
    // module form the same text is drawn plainly.
    if (app->dialog_id == 0 && !app->ui.file_dialog_open && !(shell_module_shown(app) & kModuleShownForm))
        ui_text_field(app, x, H - 52, W - x - 8, 20, doc->command_line, true, 7);
    else
        ui_text_clip(app, x, H - 52, doc->command_line, 7, (W - x - 8) / 8);
}

void draw_status_bar(Application *app)
{
    Document *doc = &app->active_document;
    int32_t W = app->window_width, H = app->window_height;
    // This bar covers the lowest 26 of the 96 rows that draw_command_area fills, so it must be
    // drawn after it.
    ui_rect_fill(app, 0, H - kShellStatusBar, W, kShellStatusBar, 9);
    char status[512];
    Vec3 c = doc->step_points[3];
    // A switch that is off prints as many spaces as its word has letters, which keeps the rest of
    // the line from jumping.
    snprintf(status, sizeof status, "%11.3f,%11.3f  %s   %s   %s   %s    %zu selected", c.x, c.y,
             doc->osnap_on ? "OSNAP" : "     ", doc->grid_on ? "GRID" : "    ", doc->ortho_on ? "ORTHO" : "     ",
             snap_to_grid ? "SNAP" : "    ", selected_count(doc));
    ui_text_clip(app, 8, H - 20, status, 0, (W - 16) / 8);
}

void draw_click_ring(Application *app)
{
    PressState *p = &app->ui.press;
    if (!p->active) return;
    uint32_t e = SDL_GetTicks() - p->time_ms;
    // Ends the ring and, through press.active, the frames that shell_busy asks for. The limit also
    // keeps the unsigned alpha formula below from running under zero.
    if (e > 179) {
        p->active = 0;
        return;
    }
    canvas_set_blend(app, true);
    // Fades in a straight line from 220 at the press through 110 at 90 ms to 1 at 179 ms, while
    // the radius grows from 3 to nearly 13.
    canvas_set_colour(app, 70, 140, 255, (uint8_t)(((39600 - 220 * e) >> 2) / 45));
    double r = 3 + 10.0 * e / 180;
    for (int k = 0; k < 16; ++k) {
        double a0 = k * 2 * M_PI / 16, a1 = (k + 1) * 2 * M_PI / 16;
        canvas_line(app, (float)(p->click_x + r * cos(a0)), (float)(p->click_y + r * sin(a0)),
                    (float)(p->click_x + r * cos(a1)), (float)(p->click_y + r * sin(a1)));
    }
    canvas_set_blend(app, false);
}

void apply_cursor_visibility(Application *app)
{
    if (!app->window) return;
    const Document *doc = &app->active_document;
    const MenuState *m = &app->ui.menu;
    const int32_t module = shell_module_shown(app);
    const bool form = (module & kModuleShownForm) != 0;
    // The system pointer is hidden only where the crosshair or pickbox stands in for it. It stays
    // visible over menus, dialogs, the orbit gizmo and progress boxes, and for a module form
    // unless that form waits for a pick.
    bool hide = !(form && !(module & kModuleShownPicking)) && !(module & kModuleShownProgress) &&
                app->mouse_inside && app->ui.shell.pointer_seen && shell_in_view(app, app->mouse_x, app->mouse_y) &&
                app->dialog_id == 0 && !app->ui.file_dialog_open && app->open_menu < 0 && !m->ctx_open &&
                !m->dropdown_kind && !m->selector_open &&
                (doc->options.hide_navigation || form || !orbit_gizmo_enabled(app) ||
                 !orbit_gizmo_near(app, app->mouse_x, app->mouse_y));
    // SDL is called only when the state changes; cursor_hidden holds what was last requested.
    if (hide != (app->ui.shell.cursor_hidden != 0)) {
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        app->ui.shell.cursor_hidden = hide ? 1 : 0;
    }
}

}  // namespace

// Intersects the given clip with the active viewport's rectangle on screen. Outside layout model
// space, or without an active viewport, the clip is left as it came and the result is true.
bool shell_overlay_clip(const Application *app, CanvasRect *clip)
{
    const Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    if (!(d->active_layout > 0 && d->model_space_in_layout)) return true;
    const EntityRecord *vp = layout_active_viewport(doc);
    if (!vp) return true;
    double S = doc->paper_view_scale;
    double cx = vp->p0.x * S + doc->paper_pan_x;
    // Paper y runs up from the bottom of the view. With a view height of 600 that edge is at 656,
    // so a scaled and panned y of 200 lands on 456.
    double cy = (double)(doc->view_height + kShellViewTop) - (vp->p0.y * S + doc->paper_pan_y);
    double hw = vp->side->vp_width * S / 2, hh = vp->side->vp_height * S / 2;
    double x0 = std::fmax(clip->x, cx - hw), x1 = std::fmin(clip->x + clip->w, cx + hw);
    double y0 = std::fmax(clip->y, cy - hh), y1 = std::fmin(clip->y + clip->h, cy + hh);
    if (!(x1 > x0 && y1 > y0)) return false;
    *clip = CanvasRect{(int32_t)x0, (int32_t)y0, (int32_t)std::ceil(x1 - x0), (int32_t)std::ceil(y1 - y0)};
    return true;
}

bool shell_in_view(const Application *app, int32_t x, int32_t y)
{
    const Document *doc = &app->active_document;
    // The view's last row is included: a height of 600 accepts y from 56 to 655, and a height of 0
    // accepts nothing.
    return x >= 0 && x < doc->view_width && y >= kShellViewTop && y <= doc->view_height + kShellViewTop - 1;
}

void shell_window_title(const Application *app, char *out, size_t size)
{
    const char *path = app->active_document.file_path;
    const char *name = path;
    // Either separator ends a folder name, so paths written in the Windows manner are shortened
    // too.
    for (const char *c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    if (!path[0]) name = "Untitled";
    // The position is shown only with several documents open and counts from 1: index 0 of three
    // gives [1/3].
    if (app->document_count >= 2)
        snprintf(out, size, "MIRELKAN 27-RC2 : %.*s [%d/%d]", 2016, name, app->active_index + 1, app->document_count);
    else
        snprintf(out, size, "MIRELKAN 27-RC2 : %s", name);
}

void window_resized(Application *app)
{
    int w = 0, h = 0;
    if (app->window) SDL_GetWindowSize(app->window, &w, &h);
    else if (app->renderer) SDL_GetRendererOutputSize(app->renderer, &w, &h);
    app->window_width = w;
    app->window_height = h;
    Document *doc = &app->active_document;
    doc->view_width = w;
    // A window no taller than the fixed rows gets a view height of 0, never a negative one.
    doc->view_height = h > kShellRows ? h - kShellRows : 0;
    ShellState *s = &app->ui.shell;
    if (s->view_texture) SDL_DestroyTexture((SDL_Texture *)s->view_texture);
    if (s->view_back) SDL_DestroyTexture((SDL_Texture *)s->view_back);
    s->view_texture = s->view_back = nullptr;
    // New textures hold no picture yet, so nothing may be shifted until the next full render.
    s->view_movable = 0;
    if (app->renderer && w > 0 && h > 0) {
        // Opaque copies: the view is painted whole, so the frame copies it without blending.
        for (void **t : {&s->view_texture, &s->view_back}) {
            *t = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (*t) SDL_SetTextureBlendMode((SDL_Texture *)*t, SDL_BLENDMODE_NONE);
        }
        // One texture alone is of no use to the swap in move_kept_view, so a half success is
        // undone and shell_frame falls back to drawing directly.
        if (!s->view_texture || !s->view_back) {
            if (s->view_texture) SDL_DestroyTexture((SDL_Texture *)s->view_texture);
            if (s->view_back) SDL_DestroyTexture((SDL_Texture *)s->view_back);
            s->view_texture = s->view_back = nullptr;
        }
    }
    if (dialog_hooks() && dialog_hooks()->resized) dialog_hooks()->resized(app);
    app->view_dirty = 1;
}

void window_set_fullscreen(Application *app, bool on)
{
    if (!app->window) return;
    // The desktop fullscreen value consists of more than one bit and shares one with plain
    // fullscreen, so the whole mask is compared.
    bool now = (SDL_GetWindowFlags(app->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (now != on && SDL_SetWindowFullscreen(app->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log_printf(&app->active_document, "Fullscreen failed: %s", SDL_GetError());
        return;
    }
    // The state is read back from the window instead of being taken from the request, and the
    // sizes are then refreshed even when nothing had to change.
    app->ui.shell.fullscreen =
        (SDL_GetWindowFlags(app->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_resized(app);
}

void shell_release(Application *app)
{
    ShellState *s = &app->ui.shell;
    if (s->view_texture) SDL_DestroyTexture((SDL_Texture *)s->view_texture);
    if (s->view_back) SDL_DestroyTexture((SDL_Texture *)s->view_back);
    s->view_texture = s->view_back = nullptr;
    s->view_movable = 0;
    toolbar_release(app);
    filedlg_release(app);
    ui_text_release(app);
    // Cursor visibility belongs to SDL as a whole, not to this window, so a hidden pointer is
    // brought back here.
    if (app->window) SDL_ShowCursor(SDL_ENABLE);
}

int32_t shell_module_shown(const Application *app)
{
    return g_shell_module_hooks.shown ? g_shell_module_hooks.shown(app) : 0;
}

bool shell_busy(Application *app)
{
    const InterfaceState *ui = &app->ui;
    return app->view_dirty || app->pan_active || app->orbit_active || ui->gizmo.dragging || ui->press.active ||
           app->dialog_id != 0 || ui->file_dialog_open ||
           (g_shell_module_hooks.busy && g_shell_module_hooks.busy(app));
}

// Settles pending state first, then paints; what is drawn later covers what came before. The view
// and its overlays must precede the bars, and the click ring comes last so that nothing hides it.
void shell_frame(Application *app)
{
    Document *doc = &app->active_document;
    if (!app->renderer) return;
    // A one-time snap does not outlive the command it was chosen for.
    if (!doc->command_name[0]) app->osnap_once_active = 0;
    if (!app->ui.file_dialog_open && app->ui.file_dialog.preview_valid) filedlg_preview_drop(app);
    if (app->dialog_id == 0 && is(doc, "SECTIONPROPS") && doc->inquiry_entity >= 0 && doc->command_step == 2) {
        app->dialog_id = 18;
        app->ui.dialog.status[0] = 0;
    }
    // The live view of the viewport whose model space is edited goes back into it.
    if (doc->drawing.active_layout > 0 && doc->drawing.model_space_in_layout) viewport_view_store(doc);
    apply_cursor_visibility(app);
    ShellState *sh = &app->ui.shell;
    if (sh->view_texture) {
        // A dirty view skips the shift, as it is rendered whole anyway; a failed shift turns into
        // a full render in this same pass.
        if (!app->view_dirty && sh->view_panned && !move_kept_view(app)) app->view_dirty = 1;
        sh->view_panned = 0;
        // Fetched only now, because move_kept_view may have exchanged the two textures.
        SDL_Texture *tex = (SDL_Texture *)sh->view_texture;
        if (app->view_dirty) {
            render_kept_view(app, tex);
            app->view_dirty = 0;
        }
        SDL_RenderCopy(app->renderer, tex, nullptr, nullptr);
        if (sh->view_icon_later) view_render_ucs_icon(app);
    } else {
        sh->view_panned = 0;
        render_view(app);
        app->view_dirty = 0;
    }
    bool over_gizmo = orbit_gizmo_enabled(app) && orbit_gizmo_near(app, app->mouse_x, app->mouse_y);
    // No crosshair or snap marker is drawn under a dialog, during an orbit or over the gizmo,
    // where the pointer is not used for picking points.
    if (app->dialog_id == 0 && !app->ui.file_dialog_open && !app->orbit_active && !app->ui.gizmo.dragging &&
        !over_gizmo)
        draw_overlays(app);
    ui_frame_begin(app);
    char title[kWindowTitleSize];
    shell_window_title(app, title, sizeof title);
    // The title is rebuilt in each pass but sent to the window only when its text differs.
    if (app->window && strcmp(title, app->ui.shell.last_title) != 0) {
        SDL_SetWindowTitle(app->window, title);
        str_copy_bounded(app->ui.shell.last_title, sizeof app->ui.shell.last_title, title);
    }
    draw_menu_bar(app);
    toolbar_draw(app);
    draw_command_area(app);
    draw_status_bar(app);
    layout_selector_draw(app);
    menus_draw(app);
    propbar_dropdown_draw(app);
    if (app->ui.file_dialog_open) filedlg_draw(app);
    if (app->dialog_id == kDialogUnsaved) unsaved_dialog_draw(app);
    else if (app->dialog_id != 0 && dialog_hooks()) dialog_hooks()->draw(app);
    orbit_gizmo_draw(app);
    ctxmenu_draw(app);
    if (g_shell_module_hooks.draw) g_shell_module_hooks.draw(app);
    draw_click_ring(app);
    canvas_flush(app);
}

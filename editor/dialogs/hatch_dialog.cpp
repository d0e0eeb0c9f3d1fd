// Boundary Hatch: the built-in pattern list with a preview, angle and scale drafts, boundary
// objects selected or a closed area picked in the drawing while the dialog is hidden, and the
// new HATCH added as one undo step.
#include "dialogs/hatch_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ops/boundary.h"
#include "ops/hatch.h"
#include "ops/hatch_patterns.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/osnap.h"

namespace {

// Runs the hatch dialog from opening to the finished entity. Text drafts live in the shared
// DialogState, while the list position, the picked hatch and the cached preview live in
// HatchDialogState. A pick hides the dialog by setting dialog_id to 0 and one of two pick flags;
// hatchdlg_view_pick or hatchdlg_pick_return then brings it back through reopen, with the drafts
// untouched. hatchdlg_apply uses the picked hatch if there is one and the drawing's selection
// otherwise. The click tests repeat the pixel offsets of hatchdlg_draw as plain numbers, so a
// control that moves must be changed in both.
constexpr int32_t kWidth = 820, kHeight = 540;
constexpr double kPreviewPixels = 2.8;  // per drawing unit of the 80 x 80 preview square

HatchDialogState *hs(Application *app) { return &dialog_copies(app)->hatch; }

// Centres the dialog in the window and adds the distance the user has dragged it. With a window
// 1280 wide and no drag, the left edge is (1280 - 820) / 2 = 230. Drawing and hit testing both
// start from this rectangle, which keeps them aligned after a drag or a resize.
UiRect frame_rect(const Application *app)
{
    const auto &o = app->ui.dialog.drag_offset[kDialogHatch];
    return UiRect{(app->window_width - kWidth) / 2 + o.dx, (app->window_height - kHeight) / 2 + o.dy, kWidth, kHeight};
}

// A finite number; a field of nothing but blanks is no number (it would read as 0).
bool number_of(const char *text, double *value)
{
    // The loop stops at the first character that is not white space. An empty string never enters
    // it, so blank stays true and the field is refused before any parsing.
    bool blank = true;
    for (const char *c = text; *c && blank; ++c) blank = strchr(" \t\n\v\f\r", *c) != nullptr;
    return !blank && field_parse_number(text, value);
}

// The angle and scale of fields 1 and 2, the scale positive.
bool angle_and_scale(Application *app, double *angle, double *scale)
{
    const DialogState *ds = &app->ui.dialog;
    return number_of(ds->fields[1], angle) && number_of(ds->fields[2], scale) && *scale > 0;
}

// Destroys the picked hatch and puts a blank record in its place. The blank record matters: later
// calls destroy the same field again, and hatchdlg_apply and hatchdlg_draw test its type and hatch
// pointer, so neither may see freed data.
void free_working(Application *app)
{
    HatchDialogState *h = hs(app);
    entity_destroy(&h->working);
    h->working = EntityRecord{};
}

// At most one of the two flags is set at a time, and both must be 0 while the dialog is showing,
// because hatchdlg_view_pick and hatchdlg_pick_return act on them alone.
void clear_picks(Application *app)
{
    app->hatch_point_pick = 0;
    app->hatch_boundary_pick = 0;
}

// The common way out for OK, Cancel and Esc. It drops the picked hatch and the pick flags but
// keeps the cached preview, which can serve the next opening; hatchdlg_free releases that.
void close_dialog(Application *app)
{
    free_working(app);
    clear_picks(app);
    app->dialog_id = 0;
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Hides the dialog while the drawing takes the picks.
void hide_for_pick(Application *app, bool point, const char *prompt)
{
    Document *doc = &app->active_document;
    command_cancel(doc);
    doc->command_line[0] = 0;
    app->dialog_id = 0;
    app->ui.dialog.typing = 0;
    // The focus is a pointer, so it is cleared with the typing flag; otherwise keys meant for the
    // drawing could still have a field as their target.
    app->ui.text_fields.focused = nullptr;
    ui_registries_reset(app);
    app->hatch_point_pick = point ? 1 : 0;
    app->hatch_boundary_pick = point ? 0 : 1;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, prompt);
    app->view_dirty = 1;
}

// Shows the dialog again after a pick. Pattern, drafts and the working hatch are left alone, so
// the user continues where the dialog was hidden; only the old status text and the pick state go.
void reopen(Application *app)
{
    Document *doc = &app->active_document;
    command_cancel(doc);
    doc->command_line[0] = 0;
    clear_picks(app);
    app->dialog_id = kDialogHatch;
    app->ui.dialog.status[0] = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Field 0 is the pattern list, which is not typed into, so choosing it turns typing off. Fields 1
// and 2, angle and scale, take the text focus. Callers must pass 0 to 2, since k also indexes the
// drafts.
void focus_field(Application *app, int32_t k)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = k;
    if (k == 0) {
        ds->typing = 0;
        app->ui.text_fields.focused = nullptr;
        return;
    }
    ds->typing = 1;
    field_focus(app, ds->fields[k]);
}

// The preview's pattern lines, made again only when the pattern, angle or scale changed.
bool preview_lines(Application *app, double angle, double scale)
{
    HatchDialogState *h = hs(app);
    // The comparison of angle and scale is exact, which suits a cache: any edit that changes the
    // parsed value rebuilds the lines, while retyping 1 as 1.0 does not.
    if (h->preview_valid && h->preview_pattern == h->pattern && h->preview_angle == angle && h->preview_scale == scale)
        return h->preview_ok;
    entity_list_free(&h->preview);
    h->preview_ok = hatch_pattern_preview(hatch_pattern_name((uint32_t)h->pattern), &h->preview, angle, scale);
    if (!h->preview_ok) entity_list_free(&h->preview);
    // A failure is cached too. A pattern that is too dense is therefore refused once and not
    // generated again on every frame; the next try comes when the pattern, angle or scale differs.
    h->preview_valid = 1;
    h->preview_pattern = h->pattern;
    h->preview_angle = angle;
    h->preview_scale = scale;
    return h->preview_ok;
}

// Works from the text drafts as they stand, so the picture follows the typing. While a field is
// half typed or invalid, a message replaces the lines and the cache is left as it was.
void draw_preview(Application *app, int32_t x, int32_t y)
{
    double angle = 0, scale = 0;
    if (!angle_and_scale(app, &angle, &scale)) {
        ui_text(app, x + 354, y + 178, "Enter a valid angle and scale", 0);
        return;
    }
    if (!preview_lines(app, angle, scale)) {
        ui_text(app, x + 354, y + 178, "Pattern too dense for preview", 0);
        return;
    }
    // The clip in force before the preview is saved here and put back at the end, or removed if
    // there was none. Without that, the controls drawn after the preview would be cut to its
    // rectangle.
    CanvasRect saved{};
    const bool clipped = canvas_clip_get(app, &saved);
    CanvasRect inner{x + 340, y + 80, 452, 234};
    canvas_clip_set(app, &inner);
    canvas_set_colour_value(app, ui_color(app, 0, true));
    const EntityList &lines = std::as_const(hs(app)->preview);
    // Pixel position of the pattern's origin, the lower left corner of the square. The square is
    // 80 * 2.8 = 224 pixels wide, so it spans x + 454 to x + 678, centred in the inner panel.
    // Drawing y grows upwards and screen y downwards, hence the subtraction from oy below.
    const double ox = x + 454, oy = y + 309;
    for (uint64_t i = 0; i < lines.count; ++i) {
        const EntityRecord &e = lines.items[i];
        canvas_line(app, (float)(ox + kPreviewPixels * e.p0.x), (float)(oy - kPreviewPixels * e.p0.y),
                    (float)(ox + kPreviewPixels * e.p1.x), (float)(oy - kPreviewPixels * e.p1.y));
    }
    canvas_clip_set(app, clipped ? &saved : nullptr);
}

}  // namespace

void hatchdlg_free(Application *app)
{
    // Tested first because everything after it reaches into the dialog state; with no state
    // allocated there is nothing to free.
    if (!app->dialog_copies) return;
    free_working(app);
    HatchDialogState *h = hs(app);
    entity_list_free(&h->preview);
    h->preview_valid = 0;
}

void hatchdlg_open(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    HatchDialogState *h = hs(app);
    command_cancel(&app->active_document);
    ds->typing = 0;
    app->ui.text_fields.focused = nullptr;
    free_working(app);
    clear_picks(app);
    // Finds the list index of the starting pattern; if the name is not in the table the list
    // starts at index 0.
    int32_t start = 0;
    for (uint32_t i = 0; i < hatch_pattern_count(); ++i)
        if (strcmp(hatch_pattern_name(i), "ANSI31") == 0) {
            start = (int32_t)i;
            break;
        }
    h->pattern = start;
    // This may lie too far down for a full page of rows; hatchdlg_draw clamps it before using it.
    h->top = start;
    str_copy_bounded(ds->fields[0], kDialogFieldSize, "ANSI31");
    str_copy_bounded(ds->fields[1], kDialogFieldSize, "0");
    str_copy_bounded(ds->fields[2], kDialogFieldSize, "1");
    ds->focused_field = 0;
    ds->status[0] = 0;
    app->dialog_id = kDialogHatch;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// The index drives the list and the preview, while hatchdlg_apply reads the name in field 0, so
// both are set here together. Code that changes the pattern should go through this function to
// keep them equal.
void hatchdlg_select(Application *app, int32_t n)
{
    HatchDialogState *h = hs(app);
    DialogState *ds = &app->ui.dialog;
    const int32_t count = (int32_t)hatch_pattern_count();
    h->pattern = std::clamp(n, 0, count - 1);
    if (h->pattern < h->top) h->top = h->pattern;
    // Scrolls just far enough to make the row the last one visible. With 14 rows and top at 0,
    // selecting 20 gives top = 20 - 13 = 7, showing 7 to 20. Selecting 3 after that moves top up
    // to 3 by the line before.
    if (h->pattern > h->top + kHatchListRows - 1) h->top = h->pattern - (kHatchListRows - 1);
    h->top = std::clamp(h->top, 0, std::max(0, count - kHatchListRows));
    str_copy_bounded(ds->fields[0], kDialogFieldSize, hatch_pattern_name((uint32_t)h->pattern));
    ds->status[0] = 0;
}

// Validates first, then builds the hatch from one of two sources. Every refusal returns before
// close_dialog, so the dialog stays open with its drafts and the user can correct them and press
// OK again.
bool hatchdlg_apply(Application *app)
{
    Document *doc = &app->active_document;
    DialogState *ds = &app->ui.dialog;
    HatchDialogState *h = hs(app);
    double angle = 0, scale = 0;
    if (!angle_and_scale(app, &angle, &scale)) {
        str_copy_bounded(ds->status, sizeof ds->status, "Enter a finite angle and positive scale.");
        return false;
    }
    char msg[kDialogStatusSize] = "";
    if (h->working.type == ENTITY_HATCH && h->working.hatch) {
        // The pattern is set on a clone, so a refused pattern or a failed add leaves the picked
        // boundary as it was for another try. The clone is destroyed on both outcomes, and the
        // original goes in close_dialog.
        EntityRecord copy = entity_clone(&h->working);
        bool ok = hatch_set_pattern(&copy, ds->fields[0], msg, sizeof msg, angle, scale) &&
                  hatch_add(doc, &copy, msg, sizeof msg);
        entity_destroy(&copy);
        if (!ok) {
            str_copy_bounded(ds->status, sizeof ds->status, msg[0] ? msg : "The hatch could not be added.");
            return false;
        }
    } else if (!hatch_from_selection(doc, ds->fields[0], msg, sizeof msg, angle, scale)) {
        str_copy_bounded(ds->status, sizeof ds->status, msg[0] ? msg : "The hatch could not be added.");
        return false;
    }
    close_dialog(app);
    return true;
}

void hatchdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    DialogState *ds = &app->ui.dialog;
    HatchDialogState *h = hs(app);
    if (key == SDLK_a && (modifiers & KMOD_CTRL)) ds->typing = 1;
    // The text field gets the key before the dialog does, so a key it uses, for example to edit a
    // draft, never reaches the list. An edit also clears the status, since an earlier refusal may
    // no longer apply.
    if (field_edit_key(app, key, modifiers)) {
        ds->status[0] = 0;
        return;
    }
    switch (key) {
    case SDLK_ESCAPE: close_dialog(app); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: hatchdlg_apply(app); return;
    case SDLK_TAB: {
        // Cycles through list, angle and scale. Adding 2 modulo 3 is one step back without a
        // negative value: from 0, Shift+Tab gives 2 and Tab gives 1.
        int32_t k = std::clamp(ds->focused_field, 0, 2);
        focus_field(app, (modifiers & KMOD_SHIFT) ? (k + 2) % 3 : (k + 1) % 3);
        return;
    }
    // None of these keys checks a bound, because hatchdlg_select clamps: Page Up at pattern 5 asks
    // for -9 and gets 0.
    case SDLK_HOME: hatchdlg_select(app, 0); return;
    case SDLK_END: hatchdlg_select(app, (int32_t)hatch_pattern_count() - 1); return;
    case SDLK_UP: hatchdlg_select(app, h->pattern - 1); return;
    case SDLK_DOWN: hatchdlg_select(app, h->pattern + 1); return;
    case SDLK_PAGEUP: hatchdlg_select(app, h->pattern - kHatchListRows); return;
    case SDLK_PAGEDOWN: hatchdlg_select(app, h->pattern + kHatchListRows); return;
    default: return;
    }
}

void hatchdlg_click(Application *app, int32_t x, int32_t y)
{
    HatchDialogState *h = hs(app);
    const UiRect f = frame_rect(app);
    // Coordinates relative to the dialog corner, so the tests below hold wherever it has been
    // dragged.
    const int32_t rx = x - f.x, ry = y - f.y;
    if (rx > 775 && rx <= 809 && ry > 4 && ry <= 34) return close_dialog(app);
    if (rx > 19 && rx <= 309 && ry > 78 && ry <= 428) {
        // Rows are 25 pixels high and 14 * 25 = 350 covers 79 to 428 exactly. A click at ry = 130
        // gives (130 - 79) / 25 = 2, the third visible row. A click below the last pattern of a
        // short list is clamped to that pattern.
        hatchdlg_select(app, (ry - 79) / 25 + h->top);
        app->ui.dialog.typing = 0;
        app->ui.dialog.focused_field = 0;
        app->ui.text_fields.focused = nullptr;
        return;
    }
    if (ry > 437 && ry <= 467) {
        if (rx > 19 && rx <= 157) return hatchdlg_select(app, h->pattern - kHatchListRows);
        if (rx > 171 && rx <= 309) return hatchdlg_select(app, h->pattern + kHatchListRows);
        if (rx > 337 && rx <= 539) {
            // A picked hatch takes precedence over selected objects in hatchdlg_apply, so it has
            // to go before the user selects objects. The point pick below keeps it, and
            // hatchdlg_view_pick replaces it only once a new area is found.
            free_working(app);
            return hide_for_pick(app, false,
                                 "HATCH: select boundary objects; Enter or right-click returns to dialog:");
        }
        if (rx > 557 && rx <= 789)
            return hide_for_pick(app, true, "HATCH: pick a point inside a closed area; Esc returns to dialog:");
        return;
    }
    if (ry > 359 && ry <= 387) {
        if (rx > 453 && rx <= 583) return focus_field(app, 1);
        if (rx > 659 && rx <= 789) return focus_field(app, 2);
        return;
    }
    if (ry > 501 && ry <= 531) {
        if (rx > 557 && rx <= 665) hatchdlg_apply(app);
        else if (rx > 685 && rx <= 793) close_dialog(app);
    }
}

void hatchdlg_draw(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    HatchDialogState *h = hs(app);
    const Document *doc = &app->active_document;
    const UiRect f = frame_rect(app);
    const int32_t x = f.x, y = f.y;
    const int32_t count = (int32_t)hatch_pattern_count();
    ui_dialog_frame(app, x, y, kWidth, kHeight, "Boundary Hatch");

    char line[160];
    snprintf(line, sizeof line, "CAD patterns (%zu)", (size_t)count);
    ui_group_box(app, x + 16, y + 56, 298, 374, line);
    ui_panel(app, x + 20, y + 76, 290, 354, false);
    ui_rect_fill(app, x + 23, y + 79, 284, 350, 7);
    // Clamped on every frame because hatchdlg_open sets top without a bound and the scrollbar
    // below is handed a pointer to it.
    h->top = std::clamp(h->top, 0, std::max(0, count - kHatchListRows));
    for (int32_t i = 0; i < kHatchListRows && h->top + i < count; ++i) {
        const int32_t n = h->top + i, ry = y + 84 + 25 * i;
        const bool selected = n == h->pattern;
        if (selected) ui_rect_fill(app, x + 24, ry - 4, 282, 24, 5);
        ui_text_clip(app, x + 30, ry, hatch_pattern_name((uint32_t)n), selected ? 7 : 0, 33);
    }
    ui_scrollbar(app, x + 312, y + 79, 18, 350, &h->top, count, kHatchListRows);
    ui_button(app, x + 20, y + 438, 138, "Previous");
    ui_button(app, x + 172, y + 438, 138, "Next");

    ui_text(app, x + 338, y + 50, "Pattern preview", 0);
    ui_panel(app, x + 336, y + 76, 460, 242, false);
    ui_rect_fill(app, x + 340, y + 80, 452, 234, 7);
    draw_preview(app, x, y);

    ui_group_box(app, x + 332, y + 344, 464, 50, "Pattern properties");
    ui_group_box(app, x + 332, y + 398, 464, 74, "Boundary");
    ui_text(app, x + 338, y + 369, "Angle (deg):", 0);
    ui_field_box(app, x + 454, y + 360, 130, 28, ds->fields[1], ds->typing && ds->focused_field == 1);
    ui_text(app, x + 602, y + 369, "Scale:", 0);
    ui_field_box(app, x + 660, y + 360, 130, 28, ds->fields[2], ds->typing && ds->focused_field == 2);

    const Drawing *d = &doc->drawing;
    // The current layer index is checked against the table before use; an index outside it shows
    // an empty name.
    const char *layer = d->current_layer >= 0 && (uint64_t)d->current_layer < d->layer_count
                            ? d->layers[d->current_layer].name
                            : "";
    // Counts from the same source that hatchdlg_apply would use: the loops of the picked hatch if
    // there is one, otherwise the selected entities. The figure thus tells the user what OK will
    // work on.
    size_t boundaries = 0;
    if (h->working.type == ENTITY_HATCH && h->working.hatch) {
        boundaries = (size_t)h->working.hatch->loop_count;
    } else {
        const EntityList &list = std::as_const(d->entities);
        for (uint64_t i = 0; i < list.count; ++i) boundaries += list.items[i].selected ? 1 : 0;
    }
    snprintf(line, sizeof line, "Layer: %.60s  |  Boundaries: %zu", layer, boundaries);
    ui_text_clip(app, x + 338, y + 405, line, 0, 54);
    ui_button(app, x + 338, y + 438, 202, "Select objects...");
    ui_button(app, x + 558, y + 438, 232, "Pick point...");

    if (ds->status[0]) ui_text_clip(app, x + 22, y + 480, ds->status, 1, 96);
    else ui_text_clip(app, x + 22, y + 480, "Native DXF HATCH. Angle rotates the pattern about the current UCS.", 0, 96);
    ui_button(app, x + 558, y + 502, 108, "OK");
    ui_button(app, x + 686, y + 502, 108, "Cancel");
}

// Handles a press only while the point pick waits. If no area is found, the reason goes to the log
// and the function still returns true with the flag set, so the press is consumed and the user can
// try another point.
bool hatchdlg_view_pick(Application *app, int32_t x, int32_t y)
{
    if (!app->hatch_point_pick) return false;
    Document *doc = &app->active_document;
    Vec3 p;
    cursor_resolve_point(&p, app, x, y);
    EntityRecord found{};
    char msg[kDialogStatusSize] = "";
    if (!hatch_from_point(doc, &found, msg, sizeof msg, p)) {
        log_printf(doc, "%s", msg[0] ? msg : "No closed boundary was found around the point.");
        return true;
    }
    free_working(app);
    // The plain assignment hands the contents of found over to the dialog state, so found must not
    // be destroyed here. The previous hatch is freed first because the assignment would lose it.
    hs(app)->working = found;
    reopen(app);
    return true;
}

// Ends either pick without taking a point. The objects selected meanwhile are not stored here;
// hatchdlg_apply reads them from the drawing when OK is pressed.
bool hatchdlg_pick_return(Application *app)
{
    if (!app->hatch_point_pick && !app->hatch_boundary_pick) return false;
    reopen(app);
    return true;
}

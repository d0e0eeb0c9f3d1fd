// Array: rectangular and polar array drafts with a schematic preview, the centre picked in the
// drawing, and the array applied on the selection as one undo step.
#include "dialogs/array_dialog.h"

#include <SDL.h>

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ops/array.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/osnap.h"

namespace {

// Edits five text drafts in the shared dialog state and turns them into an ArraySettings for the
// document. Field 0 holds the mode, which decides what fields 1 to 4 mean in drawing, input and
// apply alike. Keys and clicks change drafts or focus, drawing reads the same drafts afresh for
// its sketch, and strict checking waits for arraydlg_apply. A centre pick closes the dialog while
// array_centre_pick stays set; a press in the view or a return then reopens it through
// end_centre_pick with the drafts kept. Drawn positions and click ranges are separate literals
// that have to move together.
constexpr double kPi = 3.14159265358979323846;

// The mode lives in field 0 as text, so arraydlg_defaults switches it simply by rewriting the
// drafts.
bool polar_mode(const Application *app) { return strcmp(app->ui.dialog.fields[0], "P") == 0; }

// A finite number; a field of nothing but blanks is no number (it would read as 0).
bool number_of(const char *text, double *value)
{
    bool blank = true;
    // The loop stops at the first character that is not blank. Its *c test also keeps the
    // terminator away from strchr, which would find it and count it as a blank.
    for (const char *c = text; *c && blank; ++c) blank = strchr(" \t\n\v\f\r", *c) != nullptr;
    return !blank && field_parse_number(text, value);
}

// A whole number from 1 to 10000.
bool count_of(const char *text, int32_t *out)
{
    double v = 0;
    // The range test comes before the cast, so the conversion to int32_t cannot overflow. "2.5"
    // fails the floor comparison and "0" fails the lower bound.
    if (!number_of(text, &v) || v != std::floor(v) || v < 1 || v > kArrayMaxItems) return false;
    *out = (int32_t)v;
    return true;
}

// The preview's reading of a count field: anything unreadable counts as 1.
int32_t preview_count(const char *text)
{
    double v = 0;
    // The 1e6 limit keeps the cast in range, so 2000000 reads as 1 here. Zero and negative values
    // pass through, and the callers clamp them.
    if (!number_of(text, &v) || v != std::floor(v) || std::fabs(v) > 1e6) return 1;
    return (int32_t)v;
}

// Leaves the field drafts and array_centre_pick alone; the centre pick depends on both surviving
// the close.
void close_dialog(Application *app)
{
    app->dialog_id = 0;
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

void focus_field(Application *app, int32_t k)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = k;
    // Polar field 3 is the rotate checkbox, not text. It still becomes focused_field, so Space can
    // toggle it and the drawing can outline it, but no text field may hold the focus.
    if (polar_mode(app) && k == 3) {
        ds->typing = 0;
        app->ui.text_fields.focused = nullptr;
        return;
    }
    ds->typing = 1;
    field_focus(app, ds->fields[k]);
}

void toggle_rotate(Application *app)
{
    char *f = app->ui.dialog.fields[3];
    // Any draft other than exactly "Yes" turns into "Yes".
    str_copy_bounded(f, kDialogFieldSize, strcmp(f, "Yes") == 0 ? "No" : "Yes");
}

void start_centre_pick(Application *app)
{
    Document *doc = &app->active_document;
    // With dialog_id at 0, this flag is what tells arraydlg_view_pick and arraydlg_pick_return
    // that the dialog is waiting to come back.
    app->array_centre_pick = 1;
    close_dialog(app);
    doc->command_line[0] = 0;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "Pick polar array center (Esc returns to Array):");
}

void end_centre_pick(Application *app)
{
    Document *doc = &app->active_document;
    app->array_centre_pick = 0;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "Command:");
    // Reopens by setting the id directly. Going through arraydlg_open would overwrite the drafts,
    // and the centre just picked, with the rectangular defaults.
    app->dialog_id = kDialogArray;
    app->ui.dialog.status[0] = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

void square(Application *app, int32_t cx, int32_t cy, int32_t slot)
{
    // The given point is the middle of the 14 pixel box, hence the offset of 7.
    ui_rect_outline(app, cx - 7, cy - 7, 14, 14, slot);
}

}  // namespace

void arraydlg_defaults(Application *app, bool polar)
{
    static const char *const kRect[5] = {"R", "3", "3", "10", "10"};
    static const char *const kPolar[5] = {"P", "6", "360", "Yes", "0,0,0"};
    DialogState *ds = &app->ui.dialog;
    // Field 0 is written with the rest, so this call also sets the mode. Pressing the button of
    // the mode already in use therefore resets its drafts as well.
    for (int32_t k = 0; k < 5; ++k) str_copy_bounded(ds->fields[k], kDialogFieldSize, polar ? kPolar[k] : kRect[k]);
    ds->status[0] = 0;
}

void arraydlg_open(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    arraydlg_defaults(app, false);
    app->array_centre_pick = 0;
    app->dialog_id = kDialogArray;
    // Field 1 is marked but typing stays off, so a first Tab moves on to field 2.
    ds->focused_field = 1;
    ds->typing = 0;
    ds->selection = 0;
    ds->scroll = 0;
    app->ui.text_fields.focused = nullptr;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

bool arraydlg_apply(Application *app)
{
    Document *doc = &app->active_document;
    DialogState *ds = &app->ui.dialog;
    ArraySettings s{};
    int32_t first = 0;
    // Field 1 is a count in both modes, rows or total items, so it is checked before the mode
    // splits the rest.
    if (!count_of(ds->fields[1], &first)) {
        str_copy_bounded(ds->status, sizeof ds->status, "Enter an integer count from 1 to 10000.");
        return false;
    }
    if (polar_mode(app)) {
        double fill = 0;
        Vec3 centre{};
        // Both values go into locals and reach the settings after the checks pass. The members of
        // the other mode keep the zeros from the initialiser.
        if (!number_of(ds->fields[2], &fill) || !parse_point(doc, ds->fields[4], &centre)) {
            str_copy_bounded(ds->status, sizeof ds->status, "Enter a valid fill angle and center (x,y[,z]).");
            return false;
        }
        s.polar = 1;
        s.count = first;
        s.fill_angle = fill;
        s.centre = centre;
        // Accepts any letter case of "Yes" and also "1"; every other text means the items are not
        // rotated.
        s.rotate_items = strcasecmp(ds->fields[3], "Yes") == 0 || strcmp(ds->fields[3], "1") == 0;
    } else {
        int32_t columns = 0;
        double row_spacing = 0, column_spacing = 0;
        if (!count_of(ds->fields[2], &columns) || !number_of(ds->fields[3], &row_spacing) ||
            !number_of(ds->fields[4], &column_spacing)) {
            str_copy_bounded(ds->status, sizeof ds->status, "Enter valid columns and row/column spacings.");
            return false;
        }
        s.rows = first;
        s.columns = columns;
        s.row_spacing = row_spacing;
        s.column_spacing = column_spacing;
    }
    // The current UCS axes give the directions in which columns and rows advance, so a rotated UCS
    // turns a rectangular array with it.
    s.column_direction = doc->ucs_x_axis;
    s.row_direction = doc->ucs_y_axis;
    char msg[kDialogStatusSize] = "";
    // A refusal returns before the cancel and close below, so the dialog stays open with its
    // drafts. The fallback text covers a failure that leaves msg empty.
    if (!doc_array_apply(doc, &s, msg, sizeof msg)) {
        str_copy_bounded(ds->status, sizeof ds->status, msg[0] ? msg : "The array could not be made.");
        return false;
    }
    command_cancel(doc);
    close_dialog(app);
    return true;
}

void arraydlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    DialogState *ds = &app->ui.dialog;
    // Typing is switched on before the field editor is offered the key, so Ctrl+A also works when
    // no field was being edited.
    if (key == SDLK_a && (modifiers & KMOD_CTRL)) ds->typing = 1;
    // The field editor has first claim on every key; the switch below sees just those it declines.
    // An edit clears the old refusal, since it may no longer apply.
    if (field_edit_key(app, key, modifiers)) {
        ds->status[0] = 0;
        return;
    }
    switch (key) {
    case SDLK_ESCAPE: close_dialog(app); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: arraydlg_apply(app); return;
    case SDLK_BACKSPACE:
    case SDLK_a: ds->status[0] = 0; return;
    case SDLK_SPACE:
        ds->status[0] = 0;
        if (polar_mode(app) && ds->focused_field == 3) {
            toggle_rotate(app);
            ds->swallow_space = 1;
        }
        return;
    case SDLK_TAB: {
        int32_t k = ds->focused_field;
        // A focus outside 1 to 4 starts from the end that wraps, so Tab lands on field 1 and
        // Shift+Tab on field 4.
        if (k < 1 || k > 4) k = (modifiers & KMOD_SHIFT) ? 1 : 4;
        k = (modifiers & KMOD_SHIFT) ? (k == 1 ? 4 : k - 1) : (k == 4 ? 1 : k + 1);
        focus_field(app, k);
        return;
    }
    default: return;
    }
}

void arraydlg_click(Application *app, int32_t x, int32_t y)
{
    DialogState *ds = &app->ui.dialog;
    const UiRect f = fixed_dialog_rect(app);
    // Positions are relative to the dialog corner. The comparisons exclude the low edge and
    // include the high one: a button drawn at 20 with width 180 takes 20 to 199, written as > 19
    // and <= 199.
    const int32_t rx = x - f.x, ry = y - f.y;
    const bool polar = polar_mode(app);
    if (rx > 715 && rx <= 749 && ry > 4 && ry <= 34) return close_dialog(app);
    if (ry > 53 && ry <= 83) {
        if (rx > 19 && rx <= 199) return arraydlg_defaults(app, false);
        if (rx > 219 && rx <= 399) return arraydlg_defaults(app, true);
    }
    if (polar && rx > 23 && rx <= 387 && ry > 371 && ry <= 401) return start_centre_pick(app);
    for (int32_t k = 1; k <= 4; ++k) {
        // Rows are 54 pixels apart and accept 28 pixels of height. Field 3 starts at 154 + 108 =
        // 262 and takes 262 to 289, the box arraydlg_draw paints there.
        const int32_t top = 154 + 54 * (k - 1);
        if (rx <= 189 || rx > 387 || ry < top || ry > top + 27) continue;
        if (polar && k == 3) {
            toggle_rotate(app);
            ds->focused_field = 3;
            ds->typing = 0;
            app->ui.text_fields.focused = nullptr;
        } else {
            focus_field(app, k);
        }
        return;
    }
    if (ry > 461 && ry <= 491) {
        if (rx > 507 && rx <= 615) arraydlg_apply(app);
        else if (rx > 627 && rx <= 735) close_dialog(app);
    }
}

void arraydlg_draw(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    const UiRect f = fixed_dialog_rect(app);
    const int32_t x = f.x, y = f.y;
    const bool polar = polar_mode(app);
    ui_dialog_frame(app, x, y, 760, 510, "Array");
    ui_button(app, x + 20, y + 54, 180, "Rectangular");
    ui_button(app, x + 220, y + 54, 180, "Polar");
    ui_rect_outline(app, x + (polar ? 220 : 20) - 1, y + 53, 182, 32, 5);

    size_t selected = 0;
    const EntityList *list = &d->entities;
    for (uint64_t i = 0; i < list->count; ++i) selected += list->items[i].selected ? 1 : 0;
    char line[128];
    snprintf(line, sizeof line, "Objects selected: %zu", selected);
    ui_text(app, x + 22, y + 106, line, 0);

    ui_group_box(app, x + 16, y + 132, 386, 270, polar ? "Count and placement" : "Count and spacing");
    static const char *const kRectLabels[4] = {"Rows:", "Columns:", "Row spacing:", "Column spacing:"};
    static const char *const kPolarLabels[4] = {"Total items:", "Angle to fill:", "Rotate objects:", "Center (x,y,z):"};
    for (int32_t k = 1; k <= 4; ++k) {
        const int32_t off = 54 * (k - 1);
        ui_text(app, x + 24, y + 160 + off, polar ? kPolarLabels[k - 1] : kRectLabels[k - 1], 0);
        if (polar && k == 3) {
            ui_checkbox(app, x + 190, y + 154 + off, 198, 28, ds->fields[3], strcasecmp(ds->fields[3], "Yes") == 0);
            // The checkbox has typing off and so gets no focus mark from a text field; this
            // outline shows it instead.
            if (ds->focused_field == 3) ui_rect_outline(app, x + 188, y + 152 + off, 202, 32, 5);
            continue;
        }
        ui_field_box(app, x + 190, y + 154 + off, 198, 28, ds->fields[k], ds->typing && ds->focused_field == k);
    }

    ui_text(app, x + 438, y + 108, "Pattern preview", 0);
    ui_panel(app, x + 420, y + 140, 316, 250, false);
    ui_rect_fill(app, x + 426, y + 146, 304, 238, 7);
    if (!polar) {
        // The clamps keep the sketch inside its panel and also lift zero or negative counts to
        // one. A draft of 20000 still draws 7 rows, although apply would refuse it.
        const int32_t r = std::clamp(preview_count(ds->fields[1]), 1, 7);
        const int32_t c = std::clamp(preview_count(ds->fields[2]), 1, 8);
        // The grid is stretched over a fixed 260 by 190 pixels and ignores the spacings. Three
        // columns land at 448, 578 and 708. Using at least 2 in the divisor avoids dividing by
        // zero for a single row or column. Item 0,0, at the bottom left, gets its own colour for
        // the original.
        for (int32_t j = 0; j < r; ++j)
            for (int32_t i = 0; i < c; ++i)
                square(app, x + 448 + i * 260 / (std::max(c, 2) - 1), y + 360 - j * 190 / (std::max(r, 2) - 1),
                       i == 0 && j == 0 ? 1 : 8);
    } else {
        // The lower limit of 2 keeps n - 1 in the step below from being zero.
        const int32_t n = std::clamp(preview_count(ds->fields[1]), 2, 16);
        double fill = 360;
        // Setting 360 again gives a full circle for an unreadable angle, whatever the failed parse
        // left in fill.
        if (!number_of(ds->fields[2], &fill)) fill = 360;
        // On a full turn the last item would fall on the first, so the angle is split into n
        // parts: 6 items over 360 step by 60. A partial arc has an item at both ends: 6 over 180
        // step by 36.
        const double step = std::fabs(std::fabs(fill) - 360) < 1e-9 ? fill / n : fill / (n - 1);
        for (int32_t k = 0; k < n; ++k) {
            const double a = k * step * kPi / 180;
            // Screen y grows downwards, so the sine is subtracted to make positive angles run
            // counterclockwise.
            square(app, x + 577 + (int32_t)std::lround(95 * std::cos(a)), y + 266 - (int32_t)std::lround(95 * std::sin(a)),
                   k == 0 ? 1 : 8);
        }
        canvas_set_colour_value(app, ui_color(app, 0, true));
        canvas_line(app, (float)(x + 572), (float)(y + 266), (float)(x + 582), (float)(y + 266));
        canvas_line(app, (float)(x + 577), (float)(y + 261), (float)(x + 577), (float)(y + 271));
        ui_button(app, x + 24, y + 372, 364, "Pick center in drawing");
    }
    ui_text(app, x + 438, y + 406, polar ? "Rotation about WCS Z" : "Spacing follows current UCS", 0);
    if (ds->status[0]) ui_text_clip(app, x + 22, y + 438, ds->status, 1, 87);
    else ui_text_clip(app, x + 22, y + 438, "Tab selects a field; Ctrl+A selects all. Counts include the original.", 0, 87);
    ui_button(app, x + 508, y + 462, 108, "OK");
    ui_button(app, x + 628, y + 462, 108, "Cancel");
}

bool arraydlg_view_pick(Application *app, int32_t x, int32_t y)
{
    if (!app->array_centre_pick) return false;
    Document *doc = &app->active_document;
    Vec3 p;
    cursor_resolve_point(&p, app, x, y);
    // Turns the picked world point into UCS coordinates by projecting its offset from the origin
    // on each axis, with z from the cross product. With origin (10,0,0), x axis (0,1,0) and y axis
    // (-1,0,0), the point (10,5,0) is written as "5,0,0".
    const Vec3 d = vec3_sub(p, doc->ucs_origin);
    const Vec3 z = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
    snprintf(app->ui.dialog.fields[4], kDialogFieldSize, "%.12g,%.12g,%.12g", vec3_dot(d, doc->ucs_x_axis),
             vec3_dot(d, doc->ucs_y_axis), vec3_dot(d, z));
    end_centre_pick(app);
    return true;
}

bool arraydlg_pick_return(Application *app)
{
    if (!app->array_centre_pick) return false;
    end_centre_pick(app);
    return true;
}

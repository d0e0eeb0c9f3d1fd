// Select linetype: the drawing's linetypes with a drawn sample of each, returning the chosen
// name to the Layer Manager's linetype field; Load LIN... goes through the file dialog.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/document.h"
#include "dialogs/block_dialog.h"
#include "dialogs/dialogs.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// Lists the drawing's linetypes with a stroke sample each and hands the chosen name back to the
// layer dialog through fields[2]. Opening looks up the name already in that field to place the
// selection, keys and clicks then move it, and finish either copies the new name or leaves the
// field alone. Selection and scroll are kept in one shared picker state that drawing reads each
// frame. Click handling repeats the pixel offsets used for drawing, so the two must change
// together.
constexpr int32_t kRows = 13;
// Length of a pattern sample in pixels; drawn from x + 240 it ends at x + 430, short of the
// description at x + 450.
constexpr double kRun = 190;

LinetypePickerState *lp(Application *app) { return &dialog_copies(app)->linetypes; }

int32_t linetype_count(const Application *app) { return app->active_document.drawing.linetype_count; }

void select(Application *app, int32_t n)
{
    LinetypePickerState *p = lp(app);
    const int32_t count = linetype_count(app);
    if (count <= 0) return;
    p->selection = std::clamp(n, 0, count - 1);
    // Scrolls only as far as needed to show the row: with scroll 0, selecting row 13 gives scroll
    // 1, so rows 1 to 13 are visible.
    if (p->selection < p->scroll) p->scroll = p->selection;
    if (p->selection >= p->scroll + kRows) p->scroll = p->selection - kRows + 1;
}

// Back to the Layer Manager; take copies the selected name into its linetype field.
void finish(Application *app, bool take)
{
    LinetypePickerState *p = lp(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    // The range check matters for an empty list, where the selection can still be 0; the field
    // then keeps its old text.
    if (take && p->selection >= 0 && p->selection < d->linetype_count)
        str_copy_bounded(ds->fields[2], kDialogFieldSize, d->linetypes[p->selection].name);
    app->dialog_id = kDialogLayers;
    ds->typing = 0;
    app->ui.text_fields.focused = nullptr;
    if (take) {
        ds->focused_field = 2;
        dialog_copies(app)->layers.control_focus = 2;
    }
    ui_registries_reset(app);
    app->view_dirty = 1;
}

}  // namespace

// Walks the dash list cyclically until kRun is covered and stores the pen-down stretches as start
// and end offsets. Negative lengths are gaps, which only advance the position. Dashes {0.5, -0.25}
// become 1.5 and 0.75 pixels, giving runs 0 to 1.5, 2.25 to 3.75 and so on. Without dashes the
// result is one solid run.
int32_t linetypedlg_pattern_runs(const double *dashes, int32_t dash_count, double runs[][2], int32_t max_runs)
{
    int32_t n = 0;
    if (dash_count <= 0) {
        if (max_runs > 0) {
            runs[0][0] = 0;
            runs[0][1] = kRun;
            n = 1;
        }
        return n;
    }
    double at = 0;
    for (int32_t step = 0; step < 1000 && at < kRun; ++step) {
        const double l = dashes[step % dash_count];
        // Three pixels per unit, with a zero length drawn as a one pixel dot. The 0.5 minimum
        // keeps the walk moving, so 190 pixels take at most 380 steps.
        const double len = l == 0 ? 1 : std::max(3 * std::fabs(l), 0.5);
        const double end = std::min(at + len, kRun);
        if (l >= 0 && n < max_runs) {
            // Touching pieces (dots in a row) are one stroke.
            if (n > 0 && runs[n - 1][1] >= at) runs[n - 1][1] = end;
            else {
                runs[n][0] = at;
                runs[n][1] = end;
                ++n;
            }
        }
        at = end;
    }
    return n;
}

void linetypedlg_open(Application *app)
{
    LinetypePickerState *p = lp(app);
    const Drawing *d = &app->active_document.drawing;
    int32_t n = linetype_lookup(d, app->ui.dialog.fields[2]);
    p->selection = n < 0 ? 0 : n;
    // Puts the selected row on top unless that would leave blank rows below: with 20 linetypes and
    // row 15 selected, scroll is 7.
    p->scroll = std::max(0, std::min(p->selection, d->linetype_count - kRows));
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
    app->dialog_id = kDialogLinetypes;
    ui_registries_reset(app);
}

void linetypedlg_key(Application *app, int32_t key, uint16_t)
{
    LinetypePickerState *p = lp(app);
    if (key == SDLK_ESCAPE) return finish(app, false);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return finish(app, true);
    const int32_t n = dialog_list_key_row(key, p->selection, kRows, linetype_count(app) - 1);
    if (n >= 0) select(app, n);
}

void linetypedlg_click(Application *app, int32_t x, int32_t y)
{
    LinetypePickerState *p = lp(app);
    const UiRect f = fixed_dialog_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y;
    if (rx > 710 && rx <= 759 && ry >= 0 && ry <= 32) return finish(app, false);
    // The scrollbar starts at 724 and overlaps the list area, which reaches 739, so it must get
    // the click before the row test.
    if (scrollbar_click(app, x, y)) return;
    if (rx > 19 && rx <= 739 && ry > 71 && ry <= 396) {
        // Rows are 25 pixels high from offset 72, so ry 97 is the second visible row.
        const int32_t row = (ry - 72) / 25 + p->scroll;
        if (row >= 0 && row < linetype_count(app)) p->selection = row;
        return;
    }
    if (ry <= 465 || ry > 495) return;
    if (rx > 21 && rx <= 181) {
        app->dialog_id = 0;
        ui_registries_reset(app);
        filedlg_open(app, false);
        // Set after the file dialog is opened and before the refresh, so that the refresh runs
        // with the flag on.
        app->ui.file_dialog.linetypes = 1;
        filedlg_refresh(app);
    } else if (rx > 441 && rx <= 581) {
        finish(app, true);
    } else if (rx > 601 && rx <= 731) {
        finish(app, false);
    }
}

void linetypedlg_draw(Application *app)
{
    LinetypePickerState *p = lp(app);
    const Drawing *d = &app->active_document.drawing;
    const UiRect f = fixed_dialog_rect(app);
    const int32_t x = f.x, y = f.y;
    ui_dialog_frame(app, x, y, 760, 510, "Select linetype");
    ui_text(app, x + 22, y + 44, "Name                      Pattern / Description", 0);
    ui_panel(app, x + 16, y + 66, 728, 334, false);
    ui_rect_fill(app, x + 20, y + 70, 720, 326, 7);
    // The number of linetypes may have changed since the last frame, so the scroll is brought back
    // into range before rows are indexed.
    p->scroll = std::clamp(p->scroll, 0, std::max(0, d->linetype_count - kRows));
    for (int32_t k = 0; k < kRows; ++k) {
        const int32_t i = p->scroll + k;
        if (i >= d->linetype_count) break;
        const LinetypeRecord *lt = &d->linetypes[i];
        const int32_t ry = y + 72 + 25 * k;
        const bool sel = i == p->selection;
        if (sel) ui_rect_fill(app, x + 20, ry, 720, 24, 5);
        const int32_t text = sel ? 7 : 0;
        ui_text_clip(app, x + 26, ry + 5, lt->name, text, 24);
        ui_text_clip(app, x + 450, ry + 5, lt->description, text, 34);
        double runs[1000][2];
        const int32_t n = linetypedlg_pattern_runs(lt->dashes, lt->dash_count, runs, 1000);
        canvas_set_colour_value(app, ui_color(app, text, true));
        for (int32_t r = 0; r < n; ++r) {
            const int32_t a = x + 240 + (int32_t)std::lround(runs[r][0]);
            const int32_t e = x + 240 + (int32_t)std::lround(runs[r][1]);
            // Rounding can collapse a short run, such as 2.5 to 3.0 where both ends become 3, so
            // at least one pixel is drawn.
            canvas_fill_rect(app, a, ry + 12, std::max(1, e - a), 1);
        }
    }
    ui_scrollbar(app, x + 724, y + 72, 18, 325, &p->scroll, d->linetype_count, kRows);
    ui_text(app, x + 22, y + 415, "Load simple .lin definitions: LINETYPE LOAD path.lin", 0);
    ui_text(app, x + 22, y + 438, "Select here, then Apply in Layer manager. Scale uses drawing units.", 0);
    ui_button(app, x + 22, y + 466, 160, "Load LIN...");
    ui_button(app, x + 442, y + 466, 140, "Select");
    ui_button(app, x + 602, y + 466, 130, "Cancel");
}

// The Layer Manager: a working copy of the layer table whose property edits are staged and
// applied as one undo step, while New, Set current, Delete, Isolate, Restore and draw order
// act at once and refresh the copy without losing the other rows' staged edits.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/manager_apply.h"
#include "dialogs/block_dialog.h"
#include "dialogs/materials_dialog.h"
#include "dialogs/dialogs.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ops/draw_order.h"
#include "ops/table_edits.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace {

// Marks a colour as 0xRRGGBB rather than a small colour number: pure red is 0x1000000 | 0xFF0000 =
// 0x1FF0000.
constexpr int32_t kTrueColour = 0x1000000;
// Control numbers in Tab order: 0 to 3 are the fields, 4 to 6 the check boxes, 7 to 17 the
// buttons, 18 the colour button next to field 1 and 19 the materials button. control_enter and the
// focus outlines in layerdlg_draw use the same numbers, so renumbering has to reach them too.
constexpr int32_t kTabOrder[] = {0, 1, 18, 2, 4, 5, 6, 3, 19, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// Actions of the button controls 7 to 17.
constexpr int32_t kButtonActions[] = {4, 0, 13, 7, 8, 9, 11, 12, 5, 14, 15};

LayerManagerState *lm(Application *app) { return &dialog_copies(app)->layers; }

Document *doc_of(Application *app) { return &app->active_document; }

// The text and the error flag are stored apart; layerdlg_draw paints the message in colour 1 while
// the flag is set.
void status_set(Application *app, const char *text, bool error)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
    lm(app)->error = error ? 1 : 0;
}

// Leaves the error flag as it was, so an action that failed sets the flag by hand after this call.
void status_from_log(Application *app)
{
    const Document *d = doc_of(app);
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, d->log_count ? d->message_log[d->log_count - 1] : "");
}

// The colour is kept as text because it is edited like a typed field; its range is checked on
// Apply. The snapshot is the whole record the row was made from: row_pending and layerdlg_refresh
// recognise an edit by comparing the row against it.
void row_from_layer(LayerRow *row, const LayerRecord *layer)
{
    memset(row, 0, sizeof *row);
    str_copy_bounded(row->name, sizeof row->name, layer->name);
    snprintf(row->colour, sizeof row->colour, "%d", layer->colour);
    str_copy_bounded(row->linetype, sizeof row->linetype, layer->linetype);
    row->visible = layer->on;
    row->locked = layer->locked;
    row->plot = !layer->no_plot;
    row->snapshot = *layer;
}

// Also false while no working copy is loaded, so layerdlg_action does nothing before layerdlg_open
// or after layerdlg_free.
bool selection_valid(Application *app)
{
    const LayerManagerState *s = lm(app);
    int32_t sel = app->ui.dialog.selection;
    return s->valid && sel >= 0 && (uint64_t)sel < s->row_count;
}

// Twelve significant digits, so 0.1 prints as "0.1". The draft and the comparison in layerdlg_draw
// both come through here; another format in one of them would make an untouched scale look edited.
// The buffer must hold kDialogFieldSize characters.
void print_ltscale(char *out, double v) { snprintf(out, kDialogFieldSize, "%.12g", v); }

// "1" and "255" pass, "0", "256" and text that is no number fail. The output is left alone on
// failure, and swatch relies on that to keep its default colour.
bool colour_index(const char *text, int32_t *out)
{
    long v;
    if (!dialog_parse_int(text, &v) || v < 1 || v > 255) return false;
    *out = (int32_t)v;
    return true;
}

// Compares the texts as typed: a colour of "07" counts as an edit of 7, while a linetype that
// differs in letter case alone does not.
bool row_pending(const LayerRow *r)
{
    char c[16];
    snprintf(c, sizeof c, "%d", r->snapshot.colour);
    return strcmp(r->name, r->snapshot.name) != 0 || strcmp(r->colour, c) != 0 ||
           str_compare_nocase(r->linetype, r->snapshot.linetype) != 0 || r->visible != r->snapshot.on ||
           r->locked != r->snapshot.locked || r->plot != !r->snapshot.no_plot;
}

// Drops the staged edits and copies the drawing's table afresh. Row i stands for layer i, and the
// actions index both tables with one number, so the rows must keep the order of the layers. At
// least one element is requested, so an empty table does not ask for zero bytes.
void rows_rebuild(Application *app)
{
    LayerManagerState *s = lm(app);
    const Drawing *d = &doc_of(app)->drawing;
    free(s->rows);
    s->row_count = d->layer_count;
    s->rows = (LayerRow *)mem_calloc_checked(s->row_count ? s->row_count : 1, sizeof(LayerRow));
    for (uint64_t i = 0; i < s->row_count; ++i) row_from_layer(&s->rows[i], &d->layers[i]);
}

// Moves the list by the least amount that shows row n. With 10 visible rows and scroll 0, row 12
// gives 12 - 10 + 1 = 3, so rows 3 to 12 are shown.
void scroll_to_show(Application *app, int32_t n)
{
    DialogState *ds = &app->ui.dialog;
    int32_t visible = std::max(1, layerdlg_visible_rows(app));
    if (n < ds->scroll) ds->scroll = n;
    else if (n >= ds->scroll + visible) ds->scroll = n - visible + 1;
    if (ds->scroll < 0) ds->scroll = 0;
}

// Runs one command line as the dialog's explicit actions do.
void run_line(Application *app, const char *line)
{
    Document *doc = doc_of(app);
    // Cancelled first, so that the line is not taken as input by a command still running.
    command_cancel(doc);
    command_line_execute(doc, line);
    app->view_dirty = 1;
}

// Used for fields 0, 1 and 3. Field 2, the linetype, is chosen in its own dialog and takes no
// typing here.
void focus_text(Application *app, int32_t field)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = field;
    ds->typing = 1;
    field_focus(app, ds->fields[field]);
}

void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

// Edits that were not applied are lost with the rows, which is how Cancel, Escape and the close
// box discard them.
void close_dialog(Application *app)
{
    layerdlg_free(app);
    app->dialog_id = 0;
    drop_focus(app);
    ui_registries_reset(app);
}

// Enter and Space differ on the text fields and when nothing has the focus: there Enter applies
// the edits (action 5), while Space makes the selected layer current (action 0). On the other
// controls both do the same. Control 9, for instance, is entry 9 - 7 = 2 of kButtonActions, which
// is 13, Rename.
void control_enter(Application *app, int32_t control, bool space)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    if (control < 0 || control == 0 || control == 1 || control == 3) {
        layerdlg_action(app, space ? 0 : 5);
    } else if (control == 2) {
        // The typed texts must reach the row before another dialog takes over, since
        // layerdlg_store_draft does nothing while dialog_id names another dialog.
        layerdlg_store_draft(app);
        drop_focus(app);
        linetypedlg_open(app);
    } else if (control >= 4 && control <= 6 && selection_valid(app)) {
        LayerRow *r = &s->rows[ds->selection];
        // The flag is changed in the row itself. It has no text field, so a later
        // layerdlg_store_draft does not overwrite it.
        uint8_t *flag = control == 4 ? &r->visible : control == 5 ? &r->locked : &r->plot;
        *flag = !*flag;
    } else if (control >= 7 && control <= 17) {
        layerdlg_action(app, kButtonActions[control - 7]);
    } else if (control == 18) {
        layerdlg_action(app, 3);
    } else if (control == 19) {
        layerdlg_action(app, 10);
    }
}

}  // namespace

// 30 pixels of header and 26 for a row: a list 290 high shows (290 - 30) / 26 = 10 rows. A small
// window can give zero or less, so callers clamp or test the result.
int32_t layerdlg_visible_rows(const Application *app) { return (layerdlg_list_rect(app).h - 30) / 26; }

// May run twice or before anything was allocated: the pointer to the copies is tested and free
// accepts null. A draft_row of -1 means that the fields belong to no row.
void layerdlg_free(Application *app)
{
    if (!app->dialog_copies) return;
    LayerManagerState *s = &app->dialog_copies->layers;
    free(s->rows);
    s->rows = nullptr;
    s->valid = 0;
    s->row_count = 0;
    s->draft_row = -1;
    s->from_layers = 0;
}

void layerdlg_open(Application *app)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &doc_of(app)->drawing;
    layerdlg_free(app);
    rows_rebuild(app);
    s->draft_row = -1;
    s->control_focus = -1;
    print_ltscale(s->ltscale_draft, d->ltscale);
    // Filled before layerdlg_select_row runs, because that call first stores the fields; a text
    // left here by another dialog would replace the scale just read from the drawing.
    str_copy_bounded(ds->fields[3], kDialogFieldSize, s->ltscale_draft);
    ds->status[0] = 0;
    // A current layer index outside the table falls back to row 0.
    ds->selection = d->current_layer >= 0 && (uint64_t)d->current_layer < d->layer_count ? d->current_layer : 0;
    s->valid = 1;
    s->error = 0;
    app->dialog_id = kDialogLayers;
    ds->focused_field = 0;
    ds->scroll = 0;
    ui_registries_reset(app);
    layerdlg_select_row(app);
    int32_t visible = layerdlg_visible_rows(app);
    if (visible > 0 && ds->selection >= visible - 1) ds->scroll = ds->selection - visible + 1;
}

// Copies the fields back into the row they were loaded from. That is draft_row, which differs from
// the selection for a moment while the user changes rows. The fields belong to the dialog state,
// not to this copy, so nothing is stored unless this dialog is the open one. The scale belongs to
// no row and is stored even when draft_row is -1.
void layerdlg_store_draft(Application *app)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid || app->dialog_id != kDialogLayers) return;
    if (s->draft_row >= 0 && (uint64_t)s->draft_row < s->row_count) {
        LayerRow *r = &s->rows[s->draft_row];
        str_copy_bounded(r->name, sizeof r->name, ds->fields[0]);
        str_copy_bounded(r->colour, sizeof r->colour, ds->fields[1]);
        str_copy_bounded(r->linetype, sizeof r->linetype, ds->fields[2]);
    }
    str_copy_bounded(s->ltscale_draft, sizeof s->ltscale_draft, ds->fields[3]);
}

// Stores the old row before loading the new one; the other order would lose the text typed for the
// old row. Once draft_row names the new row, later stores go there.
void layerdlg_select_row(Application *app)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    layerdlg_store_draft(app);
    if (!selection_valid(app)) return;
    const LayerRow *r = &s->rows[ds->selection];
    str_copy_bounded(ds->fields[0], kDialogFieldSize, r->name);
    str_copy_bounded(ds->fields[1], kDialogFieldSize, r->colour);
    str_copy_bounded(ds->fields[2], kDialogFieldSize, r->linetype);
    str_copy_bounded(ds->fields[3], kDialogFieldSize, s->ltscale_draft);
    drop_focus(app);
    s->draft_row = ds->selection;
    s->control_focus = -1;
}

void layerdlg_select(Application *app, int32_t n)
{
    LayerManagerState *s = lm(app);
    if (n < 0 || (uint64_t)n >= s->row_count) return;
    // Changing the selection here loses nothing: draft_row still names the old row when
    // layerdlg_select_row stores the fields.
    app->ui.dialog.selection = n;
    if (s->valid) layerdlg_select_row(app);
    scroll_to_show(app, n);
}

// Merges the live table into the rows value by value. What still equals its snapshot was not
// edited and takes the live value; what differs is a staged edit and stays. If a colour was 7, is
// staged as 3 and is now 5 in the drawing, the row keeps 3 and its snapshot becomes 5. Rows and
// layers are paired by index, so an added or deleted layer must be mirrored in the rows first.
// Typed texts must be stored beforehand, because the fields are reloaded at the end.
void layerdlg_refresh(Application *app)
{
    LayerManagerState *s = lm(app);
    const Drawing *d = &doc_of(app)->drawing;
    for (uint64_t i = 0; i < s->row_count && i < d->layer_count; ++i) {
        LayerRow *r = &s->rows[i];
        const LayerRecord *live = &d->layers[i];
        char c[16];
        snprintf(c, sizeof c, "%d", r->snapshot.colour);
        if (strcmp(r->name, r->snapshot.name) == 0) str_copy_bounded(r->name, sizeof r->name, live->name);
        if (strcmp(r->colour, c) == 0) snprintf(r->colour, sizeof r->colour, "%d", live->colour);
        if (strcmp(r->linetype, r->snapshot.linetype) == 0) str_copy_bounded(r->linetype, sizeof r->linetype, live->linetype);
        if (r->visible == r->snapshot.on) r->visible = live->on;
        if (r->locked == r->snapshot.locked) r->locked = live->locked;
        // One flag is the reverse of the other, so the two being different means that the row was
        // not edited.
        if (r->plot != r->snapshot.no_plot) r->plot = !live->no_plot;
        r->snapshot = *live;
    }
    // Without this, layerdlg_select_row would first store the old field texts over the values just
    // merged.
    s->draft_row = -1;
    if (s->valid) layerdlg_select_row(app);
}

// Typed texts are stored before the switch, so the cases can work on the rows and reload the
// fields. Command lines take the layer name from the drawing and not from the row, because the
// drawing does not know a staged rename until Apply.
void layerdlg_action(Application *app, int32_t action)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    Document *doc = doc_of(app);
    Drawing *d = &doc->drawing;
    if (!selection_valid(app)) return;
    layerdlg_store_draft(app);
    // Apply and OK write their own message and Cancel closes the dialog; the other actions start
    // with an empty message and a cleared error flag.
    if (action != 5 && action != 14 && action != 15) status_set(app, "", false);
    const int32_t sel = ds->selection;
    char line[kDialogFieldSize + 32];
    switch (action) {
    case 1: s->rows[sel].visible = !s->rows[sel].visible; break;
    case 2: s->rows[sel].locked = !s->rows[sel].locked; break;
    case 3: {
        str_copy_bounded(s->saved_colour, sizeof s->saved_colour, ds->fields[1]);
        ds->typing = 0;
        acidlg_open(app, kDialogLayers, 1, ds->fields[1]);
        break;
    }
    case 13: {
        if (strcmp(d->layers[sel].name, "0") == 0) {
            status_set(app, "Layer 0 cannot be renamed.", true);
            break;
        }
        s->control_focus = 0;
        focus_text(app, 0);
        // With the anchor at the start and the caret at the end the whole name is selected, so
        // typing replaces it.
        app->ui.text_fields.anchor = 0;
        app->ui.text_fields.caret = strlen(ds->fields[0]);
        break;
    }
    case 10:
        s->from_layers = 1;
        materialdlg_open_from_layers(app, sel);
        break;
    case 0: {
        snprintf(line, sizeof line, "LAYER SET \"%s\"", d->layers[sel].name);
        run_line(app, line);
        layerdlg_refresh(app);
        status_from_log(app);
        break;
    }
    case 4: {
        char name[32];
        // Takes the first free number. Both tables are searched, since a staged rename is not in
        // the drawing yet: with "Layer 1" in the drawing and "Layer 2" staged, the new layer
        // becomes "Layer 3".
        for (int32_t n = 1;; ++n) {
            snprintf(name, sizeof name, "Layer %d", n);
            bool used = layer_lookup(d, name) >= 0;
            for (uint64_t i = 0; i < d->layer_count && !used; ++i)
                if (str_compare_nocase(d->layers[i].name, name) == 0) used = true;
            for (uint64_t i = 0; i < s->row_count && !used; ++i)
                if (str_compare_nocase(s->rows[i].name, name) == 0) used = true;
            if (!used) break;
        }
        int32_t colour = 7;
        // The new layer takes the colour in the field if that is a valid index, otherwise 7.
        if (!colour_index(ds->fields[1], &colour)) colour = 7;
        snprintf(line, sizeof line, "LAYER NEW \"%s\" %d", name, colour);
        const uint64_t before = d->layer_count;
        run_line(app, line);
        // The layer count tells whether the command worked, and the new layer is read from the end
        // of the table. Adding one row instead of rebuilding them keeps the staged edits of the
        // others.
        if (d->layer_count > before) {
            s->rows = (LayerRow *)mem_realloc_checked(s->rows, (size_t)(s->row_count + 1) * sizeof(LayerRow));
            row_from_layer(&s->rows[s->row_count], &d->layers[d->layer_count - 1]);
            s->row_count++;
            s->draft_row = -1;
            layerdlg_select(app, (int32_t)s->row_count - 1);
            status_from_log(app);
            layerdlg_action(app, 13);
            return;
        }
        layerdlg_refresh(app);
        status_from_log(app);
        s->error = 1;
        break;
    }
    case 7: {
        snprintf(line, sizeof line, "LAYER DELETE \"%s\"", d->layers[sel].name);
        const uint64_t before = d->layer_count;
        run_line(app, line);
        bool shrank = d->layer_count < before;
        if (shrank) {
            // The row is taken out by hand so that rows and layers line up again before
            // layerdlg_refresh pairs them by index. With 5 rows and row 1 deleted, 5 - 1 - 1 = 3
            // rows move up one place.
            memmove(&s->rows[sel], &s->rows[sel + 1], (size_t)(s->row_count - (uint64_t)sel - 1) * sizeof(LayerRow));
            s->row_count--;
            s->draft_row = -1;
            // Deleting the last row leaves the selection one past the end, so it moves to the new
            // last row.
            if ((uint64_t)ds->selection >= s->row_count) ds->selection = (int32_t)s->row_count - 1;
        }
        layerdlg_refresh(app);
        status_from_log(app);
        s->error = shrank ? 0 : 1;
        break;
    }
    case 9:
        run_line(app, "UNISOLATE");
        layerdlg_refresh(app);
        status_from_log(app);
        break;
    case 8:
        doc_layer_isolate(doc, sel);
        layerdlg_refresh(app);
        // Isolating calls the document directly and not through run_line, so the view has to be
        // marked here.
        app->view_dirty = 1;
        status_set(app, "Layer isolated. Restore returns the previous visibility.", false);
        break;
    case 11:
    case 12: {
        char msg[256] = "";
        // One call serves both directions: the flag is true for 12, bring to front, and false for
        // 11, send to back.
        bool done = doc_layer_draw_order(doc, sel, action == 12, msg, sizeof msg);
        s->error = done ? 0 : 1;
        if (done) status_set(app, "Layer draw order updated.", false);
        else if (msg[0]) status_set(app, msg, true);
        app->grip_edit_active = 0;
        app->view_dirty = 1;
        break;
    }
    // Apply and OK share this case. The table, the scale and the colours are checked before the
    // drawing is touched; a failed check returns with the staged edits kept and the dialog open,
    // so OK closes it after a successful apply alone.
    case 5:
    case 15: {
        s->error = 0;
        layerdlg_store_draft(app);
        // A row names its record by the snapshot it was made from: a table changed under the
        // dialog (a command, a module) is refused rather than written over other records.
        bool changed = d->layer_count != s->row_count;
        for (uint64_t i = 0; i < s->row_count && !changed; ++i)
            if (strcmp(s->rows[i].snapshot.name, d->layers[i].name) != 0) changed = true;
        if (changed) {
            status_set(app, "The layer list changed. Reopen Layer Manager.", true);
            return;
        }
        char *end = nullptr;
        double ltscale = strtod(s->ltscale_draft, &end);
        // The whole text has to be a number: for "2x" the end pointer stops at the x. The empty
        // text needs its own test, because there the end pointer stands on the terminator as it
        // does after a good number. strtod also accepts "inf" and "nan", which isfinite refuses.
        if (!s->ltscale_draft[0] || *end || !std::isfinite(ltscale) || ltscale <= 0 || ltscale > 1e9) {
            status_set(app, "Enter a positive global linetype scale (up to 1e9).", true);
            return;
        }
        LayerRecord *records = (LayerRecord *)mem_calloc_checked(s->row_count ? s->row_count : 1, sizeof(LayerRecord));
        for (uint64_t i = 0; i < s->row_count; ++i) {
            const LayerRow *r = &s->rows[i];
            // The record starts as the live layer, so properties that this dialog does not edit
            // are carried over unchanged.
            LayerRecord *out = &records[i];
            *out = d->layers[i];
            str_copy_bounded(out->name, sizeof out->name, r->name);
            str_copy_bounded(out->linetype, sizeof out->linetype, r->linetype);
            if (!colour_index(r->colour, &out->colour)) {
                char text[160];
                // The name is cut at 90 characters so that the rest of the sentence still fits in
                // the buffer.
                snprintf(text, sizeof text, "Layer %.90s: enter an ACI color from 1 to 255.", r->name);
                free(records);
                // Keeps layerdlg_select from storing the fields again. The row at fault is then
                // shown with its text ready to be corrected; the rows after it are checked on the
                // next Apply.
                s->draft_row = -1;
                layerdlg_select(app, (int32_t)i);
                status_set(app, text, true);
                return;
            }
            out->on = r->visible;
            out->locked = r->locked;
            out->no_plot = !r->plot;
        }
        char msg[256] = "";
        bool ok = layer_manager_apply(doc, records, s->row_count, msg, sizeof msg, ltscale);
        free(records);
        if (!ok) {
            status_set(app, msg, true);
            return;
        }
        // Reading the rows back from the drawing renews the snapshots, so nothing counts as
        // pending afterwards.
        rows_rebuild(app);
        print_ltscale(s->ltscale_draft, d->ltscale);
        // Must come before layerdlg_select_row, which stores the fields first: a typed "2.0" would
        // otherwise replace the "2" just printed, and the dialog would report a pending edit.
        str_copy_bounded(ds->fields[3], kDialogFieldSize, s->ltscale_draft);
        s->draft_row = -1;
        layerdlg_select_row(app);
        app->view_dirty = 1;
        status_set(app, "Layer properties applied.", false);
        // Comes last, since closing frees the rows used above.
        if (action == 15) close_dialog(app);
        break;
    }
    case 14: close_dialog(app); break;
    default: break;
    }
}

void layerdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) layerdlg_open(app);
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (key == SDLK_ESCAPE) {
        layerdlg_store_draft(app);
        if (selection_valid(app)) close_dialog(app);
        return;
    }
    if (key == SDLK_TAB) {
        const int32_t n = (int32_t)(sizeof kTabOrder / sizeof kTabOrder[0]);
        int32_t at = -1;
        for (int32_t i = 0; i < n; ++i)
            if (kTabOrder[i] == s->control_focus) at = i;
        // Adding n - 1 is one step back modulo n: from place 0 with Shift, (0 + 19) % 20 = 19, the
        // last control. When no control has the focus, Tab starts at the first and Shift+Tab at
        // the last.
        if (at < 0) at = shift ? n - 1 : 0;
        else at = (at + (shift ? n - 1 : 1)) % n;
        s->control_focus = kTabOrder[at];
        // These three take typing. For the others the text focus is dropped, so that Space works
        // the control instead of going to a field.
        if (s->control_focus == 0 || s->control_focus == 1 || s->control_focus == 3) {
            focus_text(app, s->control_focus);
        } else {
            drop_focus(app);
        }
        return;
    }
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (enter || (key == SDLK_SPACE && !ds->typing)) {
        // Set before the control acts, because New and Rename move the focus into a text field
        // during this same key press.
        if (key == SDLK_SPACE) ds->swallow_space = 1;
        control_enter(app, s->control_focus, key == SDLK_SPACE);
        return;
    }
    if (field_edit_key(app, key, modifiers)) {
        ds->status[0] = 0;
        return;
    }
    // A key that the text field did not take must not move the list selection while the user is
    // typing.
    if (ds->typing) return;
    const int32_t page = std::max(1, layerdlg_visible_rows(app));
    const int32_t last = (int32_t)s->row_count - 1;
    const int32_t n = dialog_list_key_row(key, ds->selection, page, last);
    if (n >= 0) layerdlg_select(app, n);
}

void layerdlg_click(Application *app, int32_t x, int32_t y)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) layerdlg_open(app);
    const UiRect f = layerdlg_rect(app);
    auto in = [&](UiRect r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    if (x >= f.x + f.w - 44 && x < f.x + f.w - 10 && y >= f.y + 5 && y < f.y + 35) {
        layerdlg_store_draft(app);
        if (selection_valid(app)) close_dialog(app);
        return;
    }
    if (scrollbar_click(app, x, y)) return;
    // These are action numbers, not control numbers: layerdlg_control_rect is asked with the
    // number that layerdlg_action takes.
    static const int32_t kButtons[] = {4, 0, 13, 7, 8, 9, 11, 12, 5, 14, 15, 3, 10};
    for (int32_t a : kButtons)
        if (in(layerdlg_control_rect(app, a))) {
            ds->typing = 0;
            layerdlg_action(app, a);
            return;
        }
    for (int32_t n = 0; n < 4; ++n) {
        if (!in(layerdlg_field_rect(app, n))) continue;
        ds->focused_field = n;
        s->control_focus = n;
        if (n == 2) {
            layerdlg_store_draft(app);
            drop_focus(app);
            linetypedlg_open(app);
        } else {
            focus_text(app, n);
        }
        return;
    }
    for (int32_t n = 0; n < 3; ++n) {
        if (!in(layerdlg_button_rect(app, n)) || !selection_valid(app)) continue;
        LayerRow *r = &s->rows[ds->selection];
        uint8_t *flag = n == 0 ? &r->visible : n == 1 ? &r->locked : &r->plot;
        *flag = !*flag;
        s->control_focus = 4 + n;
        drop_focus(app);
        return;
    }
    const UiRect L = layerdlg_list_rect(app);
    if (x >= L.x && x < L.x + L.w - 18 && y >= L.y + 30 && y < L.y + L.h) {
        // Reverses the placing in layerdlg_draw. With scroll 3, a click 60 pixels below the header
        // is row 3 + 60 / 26 = 5.
        int32_t row = ds->scroll + (y - L.y - 30) / 26;
        if (row < 0 || (uint64_t)row >= s->row_count) return;
        // Selected first, so that a click in the Current column acts on the row under the pointer
        // and not on the one selected before.
        layerdlg_select(app, row);
        int32_t c[8];
        layerdlg_columns(app, c);
        if (x < c[1]) layerdlg_action(app, 0);
        else if (x >= c[3] && x < c[4]) s->rows[row].visible = !s->rows[row].visible;
        else if (x >= c[4] && x < c[5]) s->rows[row].locked = !s->rows[row].locked;
        else if (x >= c[5] && x < c[6]) s->rows[row].plot = !s->rows[row].plot;
    }
}

namespace {

// A text that is no valid colour, as may happen halfway through typing, leaves the square in
// colour 8.
void swatch(Application *app, int32_t x, int32_t y, int32_t size, const char *draft)
{
    int32_t c = 8;
    colour_index(draft, &c);
    uint8_t r, g, b;
    aci_to_rgb(c, &r, &g, &b);
    ui_rect_fill(app, x, y, size, size, kTrueColour | (r << 16) | (g << 8) | b);
    ui_rect_outline(app, x, y, size, size, 0);
}

}  // namespace

void layerdlg_draw(Application *app)
{
    LayerManagerState *s = lm(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &doc_of(app)->drawing;
    if (!s->valid) layerdlg_open(app);
    // Stored at each draw, so the list follows the text while it is typed. If the selection was
    // moved without layerdlg_select, draft_row still names the old row: its texts are saved here
    // and the new row is loaded next.
    layerdlg_store_draft(app);
    if (ds->selection != s->draft_row) layerdlg_select_row(app);
    const UiRect f = layerdlg_rect(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "MIRELKAN 27-RC2 - Layer Manager");

    // the list
    const UiRect L = layerdlg_list_rect(app);
    int32_t c[8];
    layerdlg_columns(app, c);
    ui_panel(app, L.x, L.y, L.w, L.h, false);
    ui_rect_fill(app, L.x + 2, L.y + 2, L.w - 4, 28, 8);
    static const char *const kHeads[] = {"Current", "Name", "Color", "Visible", "Locked", "Plot", "Linetype"};
    for (int32_t i = 0; i < 7; ++i) {
        // Text is counted as 8 pixels a character: a column 78 wide has room for (78 - 8) / 8 = 8
        // characters.
        ui_text_clip(app, c[i] + 6, L.y + 9, kHeads[i], 0, std::max(0, (c[i + 1] - c[i] - 8) / 8));
        if (i > 0) ui_rect_fill(app, c[i], L.y + 2, 1, L.h - 4, 8);
    }
    const int32_t visible = std::max(0, layerdlg_visible_rows(app));
    const int32_t list_right = L.x + L.w - 20;
    for (int32_t k = 0; k < visible; ++k) {
        const int32_t i = ds->scroll + k;
        if (i < 0 || (uint64_t)i >= s->row_count) break;
        const LayerRow *r = &s->rows[i];
        const int32_t y = L.y + 30 + 26 * k;
        const bool selected = i == ds->selection;
        ui_rect_fill(app, L.x + 2, y, list_right - L.x - 2, 26, selected ? 5 : (k % 2 ? 254 : 7));
        const int32_t text = selected ? 7 : 0;
        // The star follows the drawing, because Set current acts at once; the other cells show the
        // staged values.
        if (i == d->current_layer) ui_text(app, c[0] + 28, y + 6, "*", text);
        const int32_t name_w = std::min(c[2], list_right) - c[1] - 10;
        ui_text_clip(app, c[1] + 6, y + 6, r->name, text, std::max(0, name_w / 8));
        swatch(app, c[2] + 6, y + 4, 18, r->colour);
        ui_text_clip(app, c[2] + 30, y + 6, r->colour, text, 6);
        ui_checkbox(app, c[3] + 8, y + 1, 24, 24, "", r->visible);
        ui_checkbox(app, c[4] + 8, y + 1, 24, 24, "", r->locked);
        ui_checkbox(app, c[5] + 8, y + 1, 24, 24, "", r->plot);
        if (c[6] + 8 < list_right)
            ui_text_clip(app, c[6] + 6, y + 6, r->linetype, text, std::max(0, (list_right - c[6] - 8) / 8));
    }
    ui_scrollbar(app, L.x + L.w - 18, L.y + 30, 16, L.h - 32, &ds->scroll, (int32_t)s->row_count, visible);

    // the selected layer
    const int32_t col = (f.w - 56) * 60 / 100;
    const int32_t gy = f.y + f.h - 300;
    ui_group_box(app, f.x + 20, gy, col, 170, "Selected layer");
    static const char *const kLabels[] = {"Name", "Color ACI", "Linetype"};
    for (int32_t n = 0; n < 3; ++n) {
        UiRect r = layerdlg_field_rect(app, n);
        ui_text(app, f.x + 32, r.y + 5, kLabels[n], 0);
        const bool typed = ds->typing && ds->focused_field == n;
        ui_field_box(app, r.x, r.y, r.w, r.h, ds->fields[n], typed || s->control_focus == n);
        if (n == 2) ui_arrow(app, r.x + r.w - 12, r.y + 12, 0, 0);
    }
    {
        UiRect b = layerdlg_control_rect(app, 3);
        ui_button(app, b.x, b.y, b.w, "Choose...");
        swatch(app, b.x + b.w + 8, b.y + 3, 24, ds->fields[1]);
    }
    static const char *const kChecks[] = {"Visible", "Locked", "Plot"};
    if (selection_valid(app)) {
        const LayerRow *r = &s->rows[ds->selection];
        const uint8_t flags[3] = {r->visible, r->locked, r->plot};
        for (int32_t n = 0; n < 3; ++n) {
            UiRect b = layerdlg_button_rect(app, n);
            ui_checkbox(app, b.x, b.y, b.w, b.h, kChecks[n], flags[n] != 0);
            if (s->control_focus == 4 + n) ui_rect_outline(app, b.x - 2, b.y - 2, b.w + 4, b.h + 4, 5);
        }
    }

    // drawing settings
    ui_group_box(app, f.x + col + 36, gy, f.w - col - 56, 170, "Drawing settings");
    {
        UiRect r = layerdlg_field_rect(app, 3);
        ui_text(app, r.x, r.y - 20, "Global linetype scale", 0);
        ui_field_box(app, r.x, r.y, r.w, r.h, ds->fields[3], (ds->typing && ds->focused_field == 3) || s->control_focus == 3);
        UiRect m = layerdlg_control_rect(app, 10);
        ui_button(app, m.x, m.y, m.w, "Materials...");
        ui_text(app, m.x + m.w + 10, m.y + 8, "Selected layer only", 0);
    }

    // explicit actions
    ui_group_box(app, f.x + 20, f.y + f.h - 122, f.w - 480, 56, "Layers");
    ui_group_box(app, f.x + f.w - 448, f.y + f.h - 122, 160, 56, "Visibility");
    ui_group_box(app, f.x + f.w - 280, f.y + f.h - 122, 260, 56, "Draw order");
    // Same order as kButtonActions: entry k is control 7 + k, which the focus outline below
    // depends on. Moving a button means changing both tables.
    static const struct {
        int32_t action;
        const char *label;
    } kButtons[] = {{4, "New"},     {0, "Set current"},  {13, "Rename"},        {7, "Delete unused"},
                    {8, "Isolate"}, {9, "Restore"},      {11, "Send to back"}, {12, "Bring to front"},
                    {5, "Apply"},   {14, "Cancel"},      {15, "OK"}};
    for (int32_t k = 0; k < (int32_t)(sizeof kButtons / sizeof kButtons[0]); ++k) {
        UiRect b = layerdlg_control_rect(app, kButtons[k].action);
        if (kButtons[k].action == 5) {
            // Apply is painted by hand in its own fill colour instead of through ui_button, so its
            // rectangle is registered here. The label is centred as 5 characters of 8 pixels, 40
            // in all.
            hot_rect_register(app, b.x, b.y, b.w, 30);
            ui_panel(app, b.x, b.y, b.w, 30, true);
            ui_rect_fill(app, b.x + 2, b.y + 2, b.w - 4, 26, kTrueColour | 0x000080);
            ui_text(app, b.x + (b.w - 40) / 2, b.y + 8, "Apply", 7);
        } else {
            ui_button(app, b.x, b.y, b.w, kButtons[k].label);
        }
        if (s->control_focus == 7 + k) ui_rect_outline(app, b.x - 2, b.y - 2, b.w + 4, 34, 5);
    }
    if (s->control_focus == 18) {
        UiRect b = layerdlg_control_rect(app, 3);
        ui_rect_outline(app, b.x - 2, b.y - 2, b.w + 4, 34, 5);
    } else if (s->control_focus == 19) {
        UiRect b = layerdlg_control_rect(app, 10);
        ui_rect_outline(app, b.x - 2, b.y - 2, b.w + 4, 34, 5);
    }

    // the message line
    const char *message;
    int32_t colour = 0;
    if (ds->status[0]) {
        message = ds->status;
        if (s->error) colour = 1;
    } else {
        char lt[kDialogFieldSize];
        print_ltscale(lt, d->ltscale);
        // Compares texts, not numbers: "1.0" typed for a scale of 1 counts as pending until Apply
        // prints the value again.
        bool pending = strcmp(s->ltscale_draft, lt) != 0;
        for (uint64_t i = 0; i < s->row_count && !pending; ++i) pending = row_pending(&s->rows[i]);
        message = pending ? "Pending properties. Apply saves; Cancel discards the draft."
                          : "Properties are staged. Explicit layer actions take effect immediately.";
    }
    // A frame 998 wide gives the message (998 - 48 - 350) / 8 = 75 characters and leaves the right
    // part of the line free.
    ui_text_clip(app, f.x + 24, f.y + f.h - 32, message, colour, std::max(0, (f.w - 48 - 350) / 8));
}

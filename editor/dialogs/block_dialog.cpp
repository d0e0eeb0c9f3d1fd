// The Block Manager: the drawing's named block definitions with a preview, Insert and Create
// handed to the INSERT and BLOCK commands, Rename and Delete unused as undoable edits.
#include "dialogs/block_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ops/table_edits.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/extents.h"
#include "view/preview_sinks.h"
#include "view/render_walk.h"

namespace {

// Keeps a list of block definitions, a target name draft and a button focus in step with the
// drawing. The selection is a list row, not a block index, so lookups go through
// blockmgr_block_index, which skips hidden names. Keys and clicks run operations through
// blockmgr_action, which asks blockmgr_check first; the same check greys buttons and makes Tab
// pass over them. Rename and Delete edit the document and leave the dialog open, while Insert and
// Create run a command line and close it once the command waits. Drawing also clamps the scroll
// offset that later clicks use.
constexpr const char *kInUse = "In use: erase or explode references before deleting.";
constexpr const char *kBadName = "Enter an unused target name without spaces or reserved characters.";

// The one filter behind counting, indexing and drawing. If these disagreed, a click would select a
// different definition from the one shown on that row.
bool listed(const BlockDefinition *b) { return b->name[0] != '*'; }

// Returns a pointer into the drawing's block array, or null when the selection matches no row.
// Fetch it again after an edit instead of keeping it.
const BlockDefinition *selected_block(const Application *app)
{
    int32_t i = blockmgr_block_index(app, app->ui.dialog.selection);
    return i < 0 ? nullptr : &app->active_document.drawing.blocks[i];
}

int32_t visible_rows(const Application *app)
{
    const UiRect L = blockmgr_list_rect(app);
    // The header takes 28 pixels and each row 24, so a list 220 high shows 192 / 24 = 8 rows. A
    // list too small for its header gives 0, not a negative count.
    return std::max(0, (L.h - 28) / 24);
}

// Ends text editing but leaves button_focus alone, so Tab can move from the name field to a
// button.
void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

void close_dialog(Application *app)
{
    app->ui.dialog.status[0] = 0;
    drop_focus(app);
    app->dialog_id = 0;
    ui_registries_reset(app);
}

void status_set(Application *app, const char *text)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
}

bool target_name_valid(const char *name)
{
    if (!name[0]) return false;
    for (const char *c = name; *c; ++c) {
        // Going through unsigned char lets bytes from 0x80 up pass. As negative chars they would
        // compare below 0x20 and be refused as control characters.
        const unsigned char b = (unsigned char)*c;
        // Space is among the refused characters because Create puts the name unquoted into a
        // command line.
        if (b < 0x20 || b == 0x7F || strchr(" <>/\\\";:*?|=,", b)) return false;
    }
    return true;
}

void keep_visible(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    // At least one row is assumed, so the selection stays a valid target even when the list has no
    // room. With 8 visible rows and scroll 0, selecting row 10 gives scroll 3, which shows rows 3
    // to 10.
    const int32_t visible = std::max(1, visible_rows(app));
    if (ds->selection < ds->scroll) ds->scroll = ds->selection;
    else if (ds->selection >= ds->scroll + visible) ds->scroll = ds->selection - visible + 1;
    ds->scroll = std::max(0, ds->scroll);
}

// Replaces whatever was typed as the target name with the name of the new row, and clears the
// button focus, so a following Enter means Insert.
void select_row(Application *app, int32_t row)
{
    DialogState *ds = &app->ui.dialog;
    ds->selection = row;
    tabledlg_load_row(app);
    drop_focus(app);
    ds->button_focus = -1;
}

// Runs the command line of Insert or Create; the dialog closes when the command then waits.
void start_command(Application *app, const char *line)
{
    Document *doc = &app->active_document;
    // Any command in progress is ended first, so the line starts a new command instead of
    // answering the old one's prompt.
    command_cancel(doc);
    command_line_execute(doc, line);
    // A command that is still active has a name here. An empty name means it already ended, so the
    // dialog stays open to show the message.
    if (doc->command_name[0]) close_dialog(app);
    else status_set(app, "Cannot start the operation; check selected objects and locked layers.");
    app->view_dirty = 1;
}

void run_focused(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    ds->status[0] = 0;
    // Close is handled here because blockmgr_action has no case that closes the dialog.
    if (ds->button_focus == BLOCKMGR_CLOSE) {
        close_dialog(app);
        return;
    }
    // No focus (-1) and the name field (0) both become 1, so Enter there runs Insert.
    blockmgr_action(app, std::max(1, ds->button_focus));
}

void focus_name(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = 0;
    ds->typing = 1;
    field_focus(app, ds->fields[0]);
}

// Walks the definition twice: a first pass collects its extents, and a second draws it at the
// scale those extents allow.
void draw_preview(Application *app, const BlockDefinition *b, UiRect P)
{
    const Drawing *d = &app->active_document.drawing;
    Xform identity;
    xform_identity(&identity);
    ExtentsQuery q{};
    RenderSink measure{};
    measure.on_segment = extents_sink_segment;
    measure.on_text = extents_sink_text;
    measure.user = &q;
    measure.pixels_per_unit = 1000;
    // Hidden layers count in both passes. Measuring without them could let their geometry fall
    // outside the fitted box.
    measure.include_hidden_layers = 1;
    measure.query_only = 1;
    render_entity_list(d, &b->entities, &measure, 0, 0, 0, identity, 0);
    // A definition with nothing to measure leaves the panel blank, as there is no box to scale
    // from.
    if (!q.box.has_point) return;
    const int32_t iw = P.w - 20, ih = P.h - 20;
    if (iw <= 0 || ih <= 0) return;
    const double width = q.box.xmax - q.box.xmin, height = q.box.ymax - q.box.ymin;
    PreviewTarget t{};
    t.application = app;
    t.box = q.box;
    // The smaller ratio makes both directions fit: a 50 by 50 box in 200 by 100 pixels gets min(2,
    // 4) = 2. The 1e-9 floor prevents division by zero for a flat box, such as a single horizontal
    // line.
    t.scale = std::min(ih / std::max(height, 1e-9), iw / std::max(width, 1e-9));
    t.target_x = P.x + 10;
    t.target_y = P.y + 10;
    t.target_w = iw;
    t.target_h = ih;
    t.drawing = d;
    t.skip_tiny_texts = 1;
    t.line_width = 1;
    RenderSink sink{};
    sink.on_segment = preview_line_themed;
    sink.on_text = preview_sink_text_themed_slot;
    sink.on_fill_triangle = preview_sink_triangle;
    sink.user = &t;
    sink.pixels_per_unit = t.scale;
    sink.include_hidden_layers = 1;
    // Pending drawing is flushed before the clip changes and again before it is restored, so each
    // batch is drawn under its own clip rectangle.
    canvas_flush(app);
    CanvasRect saved;
    const bool clipped = canvas_clip_get(app, &saved);
    CanvasRect clip{P.x, P.y, P.w, P.h};
    canvas_clip_set(app, &clip);
    render_entity_list(d, &b->entities, &sink, 0, 0, 0, identity, 0);
    canvas_flush(app);
    // Puts back the caller's clip, or none if none was set, so the rest of the dialog is not cut
    // to the preview panel.
    canvas_clip_set(app, clipped ? &saved : nullptr);
}

}  // namespace

// Counts listed definitions until the wanted row is reached. With blocks *A, DOOR, *B and WINDOW,
// row 1 gives index 3, and row 2 gives -1.
int32_t blockmgr_block_index(const Application *app, int32_t row)
{
    if (row < 0) return -1;
    const Drawing *d = &app->active_document.drawing;
    int32_t n = 0;
    for (uint64_t i = 0; i < d->block_count; ++i) {
        if (!listed(&d->blocks[i])) continue;
        if (n++ == row) return (int32_t)i;
    }
    return -1;
}

// Uses the same filter as blockmgr_block_index, so rows 0 to count - 1 all resolve to a
// definition.
int32_t tabledlg_count(const Application *app)
{
    const Drawing *d = &app->active_document.drawing;
    int32_t n = 0;
    for (uint64_t i = 0; i < d->block_count; ++i)
        if (listed(&d->blocks[i])) ++n;
    return n;
}

void tabledlg_load_row(Application *app)
{
    const BlockDefinition *b = selected_block(app);
    if (b) str_copy_bounded(app->ui.dialog.fields[0], kDialogFieldSize, b->name);
}

void blockmgr_open(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    ds->status[0] = 0;
    drop_focus(app);
    ds->button_focus = -1;
    ds->selection = 0;
    ds->focused_field = 0;
    ds->scroll = 0;
    // The drafts are emptied before the first row is loaded, because tabledlg_load_row leaves
    // field 0 unchanged when there are no rows.
    for (auto &f : ds->fields) f[0] = 0;
    app->dialog_id = kDialogBlocks;
    tabledlg_load_row(app);
    app->view_dirty = 1;
}

// Has no side effects, and must stay that way: drawing calls it for every button on each pass, and
// Tab calls it while searching for a stop.
bool blockmgr_check(const Application *app, int32_t action)
{
    switch (action) {
    case BLOCKMGR_CLOSE: return true;
    case BLOCKMGR_CREATE: return entity_list_count_selected(&app->active_document.drawing.entities) > 0;
    case BLOCKMGR_INSERT:
    case BLOCKMGR_RENAME: return selected_block(app) != nullptr;
    case BLOCKMGR_DELETE: {
        const BlockDefinition *b = selected_block(app);
        // References are counted by name over the drawing; one is enough to block deletion.
        return b && block_count_references(&app->active_document.drawing, b->name) == 0;
    }
    default: return false;
    }
}

void blockmgr_action(Application *app, int32_t action)
{
    DialogState *ds = &app->ui.dialog;
    Document *doc = &app->active_document;
    // Checked again here because Enter and clicks can reach an action whose button is drawn as
    // disabled.
    if (!blockmgr_check(app, action)) {
        status_set(app, action == BLOCKMGR_DELETE   ? kInUse
                        : action == BLOCKMGR_CREATE ? "Select objects in the drawing before Create selected."
                                                    : "Select a block definition first.");
        return;
    }
    const char *target = ds->fields[0];
    // Insert and Delete work on the selected row and ignore the draft, so a bad target name does
    // not stop them.
    if ((action == BLOCKMGR_CREATE || action == BLOCKMGR_RENAME) && !target_name_valid(target)) {
        status_set(app, kBadName);
        return;
    }
    // The extra 16 characters hold the command word and its space in front of a full target name.
    char line[kDialogFieldSize + 16];
    switch (action) {
    case BLOCKMGR_RENAME:
    case BLOCKMGR_DELETE: {
        char name[kNameSize];
        // The name is copied out first, so the edit is not handed a pointer into the very
        // definition it renames or removes.
        str_copy_bounded(name, sizeof name, selected_block(app)->name);
        char msg[256] = "";
        const bool done = action == BLOCKMGR_RENAME ? doc_block_rename(doc, name, target, msg, sizeof msg)
                                                    : doc_block_delete(doc, name, msg, sizeof msg);
        if (!done) {
            status_set(app, msg[0] ? msg : "The definition could not be changed.");
            return;
        }
        const int32_t rows = tabledlg_count(app);
        // Deleting the last of 5 rows moves the selection from 4 to 3. The inner max keeps the
        // upper limit at 0 when no rows remain, since std::clamp needs its low bound not to exceed
        // the high one.
        ds->selection = std::clamp(ds->selection, 0, std::max(0, rows - 1));
        // The draft is brought back in line with the selected row, or emptied by hand when there
        // is no row to load from.
        if (rows > 0) tabledlg_load_row(app);
        else ds->fields[0][0] = 0;
        drop_focus(app);
        status_set(app, action == BLOCKMGR_RENAME ? "Definition renamed; references updated. Undo is available."
                                                  : "Unused definition deleted. Undo is available.");
        app->view_dirty = 1;
        return;
    }
    case BLOCKMGR_CREATE:
        // Create refuses a name already in use before any command starts. A refusal of Rename
        // comes back through msg instead.
        if (block_lookup(&doc->drawing, target) >= 0) {
            status_set(app, "Target name already exists. Enter another name for Create.");
            return;
        }
        snprintf(line, sizeof line, "BLOCK %s", target);
        start_command(app, line);
        return;
    case BLOCKMGR_INSERT:
        // Uses the name of the selected definition, not the typed target.
        snprintf(line, sizeof line, "INSERT %s", selected_block(app)->name);
        start_command(app, line);
        return;
    default: return;
    }
}

void blockmgr_key(Application *app, int32_t key, uint16_t modifiers)
{
    DialogState *ds = &app->ui.dialog;
    if (key == SDLK_ESCAPE) {
        close_dialog(app);
        return;
    }
    // Escape and Tab are handled before the field editor sees the key, so they work the same while
    // a name is being typed.
    if (key == SDLK_TAB) {
        // Adding 5 modulo 6 is one step back, which avoids a negative remainder for Shift+Tab.
        const int32_t step = (modifiers & KMOD_SHIFT) ? 5 : 1;
        // Without a focus the start is one step short of the end wanted: Tab goes 5 to 0, the name
        // field, and Shift+Tab goes 0 to 5, Close.
        int32_t f = ds->button_focus < 0 ? (step == 1 ? 5 : 0) : ds->button_focus;
        for (int32_t k = 0; k < 6; ++k) {
            f = (f + step) % 6;
            // Stops 0 and Close are accepted unconditionally, so the search ends within six steps.
            // With the four actions disabled, Tab just alternates between these two.
            if (f == 0 || f == BLOCKMGR_CLOSE || blockmgr_check(app, f)) break;
        }
        ds->button_focus = f;
        if (f == 0) focus_name(app);
        else drop_focus(app);
        return;
    }
    if (field_edit_key(app, key, modifiers)) return;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    // Space presses a button only when no text is being typed; Enter does so in either state.
    if (enter || (key == SDLK_SPACE && !ds->typing)) {
        if (key == SDLK_SPACE) ds->swallow_space = 1;
        run_focused(app);
        return;
    }
    const int32_t rows = tabledlg_count(app);
    if (ds->typing || rows == 0) return;
    const int32_t n = dialog_list_key_row(key, ds->selection, std::max(1, visible_rows(app)), rows - 1);
    // A negative row means the key does not move through the list, and the selection is left as it
    // is.
    if (n < 0) return;
    select_row(app, n);
    // Has to follow select_row, because it scrolls to the selection stored there.
    keep_visible(app);
}

void blockmgr_click(Application *app, int32_t x, int32_t y)
{
    DialogState *ds = &app->ui.dialog;
    const UiRect f = blockmgr_rect(app);
    const int32_t b = f.y + f.h;
    if (x >= f.x + f.w - 34 && x < f.x + f.w - 10 && y >= f.y + 8 && y < f.y + 32) {
        close_dialog(app);
        return;
    }
    if (scrollbar_click(app, x, y)) return;
    for (int32_t n = 1; n <= 5; ++n) {
        const UiRect r = blockmgr_button_rect(app, n);
        // The rectangles come from the same function that drawing uses, so the clickable area
        // follows the buttons when the dialog is resized.
        if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h) continue;
        if (n == BLOCKMGR_CLOSE) {
            close_dialog(app);
        } else {
            ds->status[0] = 0;
            blockmgr_action(app, n);
        }
        return;
    }
    if (x >= f.x + 140 && x < f.x + f.w - 34 && y >= b - 160 && y < b - 134) {
        ds->typing = 1;
        ds->focused_field = 0;
        ds->button_focus = 0;
        // The field gets the click first; if it does not take it, the focus is set directly so
        // that typing can still begin.
        if (!field_click(app, x, y, false)) field_focus(app, ds->fields[0]);
        return;
    }
    if (x >= f.x + 22 && x < f.x + (f.w - 60) / 2 + 6 && y > f.y + 103 && y < b - 242) {
        // The range test above keeps y - f.y - 104 from going negative. A click 160 below the
        // dialog top with scroll 2 gives 2 + 56 / 24 = row 4.
        const int32_t row = ds->scroll + (y - f.y - 104) / 24;
        // Clicks in the empty space below the last row change nothing.
        if (row < tabledlg_count(app)) {
            select_row(app, row);
            ds->status[0] = 0;
        }
    }
}

void blockmgr_draw(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    const UiRect f = blockmgr_rect(app);
    const int32_t x = f.x, y = f.y, w = f.w, h = f.h, b = y + h;
    ui_dialog_frame(app, x, y, w, h, "MIRELKAN 27-RC2 - Block Manager");
    const UiRect L = blockmgr_list_rect(app);
    ui_group_box(app, x + 16, y + 48, L.w + 12, h - 288, "Definitions");
    ui_group_box(app, L.x + L.w + 18, y + 48, w - L.w - 52, h - 288, "Definition preview");

    const int32_t rows = tabledlg_count(app);
    ui_panel(app, L.x - 2, L.y - 2, L.w + 4, L.h + 4, false);
    ui_rect_fill(app, L.x, L.y, L.w, L.h, 7);
    ui_panel(app, L.x, L.y, L.w, 26, true);
    ui_text(app, L.x + 6, L.y + 6, "Definition", 0);
    ui_text(app, L.x + L.w - 186, L.y + 6, "Objects", 0);
    ui_text(app, L.x + L.w - 100, L.y + 6, "References", 0);
    const int32_t visible = visible_rows(app);
    // The list can shrink between draws, after a deletion for instance, so the stored offset is
    // pulled back before rows are placed with it.
    ds->scroll = std::clamp(ds->scroll, 0, std::max(0, rows - visible));
    // 52 pixels is the least height that holds the 28 pixel header and one 24 pixel row.
    if (L.h > 51) {
        int32_t row = 0;
        for (uint64_t i = 0; i < d->block_count; ++i) {
            const BlockDefinition *bd = &d->blocks[i];
            if (!listed(bd)) continue;
            const int32_t r = row++;
            if (r < ds->scroll) continue;
            // Stopping at the first row past the bottom also spares the reference count, which is
            // taken for each drawn row.
            if (r >= ds->scroll + visible) break;
            const int32_t ry = L.y + 33 + 24 * (r - ds->scroll);
            const bool sel = r == ds->selection;
            // The highlight starts 5 pixels above the text, at the top of the row, and ends 16
            // short of the right edge to leave the scrollbar column free.
            if (sel) ui_rect_fill(app, L.x, ry - 5, L.w - 16, 24, 5);
            const int32_t text = sel ? 7 : 0;
            char count[32];
            ui_text_clip(app, L.x + 6, ry, bd->name, text, std::max(0, (L.w - 202) / 8));
            snprintf(count, sizeof count, "%zu", (size_t)bd->entities.count);
            ui_text(app, L.x + L.w - 184, ry, count, text);
            snprintf(count, sizeof count, "%zu", (size_t)block_count_references(d, bd->name));
            ui_text(app, L.x + L.w - 100, ry, count, text);
        }
    }
    ui_scrollbar(app, L.x + L.w - 16, L.y + 28, 16, visible * 24, &ds->scroll, rows, visible);
    if (rows == 0) ui_text(app, L.x + 8, L.y + 44, "No definitions. Select objects, then Create.", 0);

    ui_panel(app, L.x + L.w + 22, L.y - 2, w - L.w - 60, L.h + 4, false);
    const UiRect P{L.x + L.w + 24, L.y, w - L.w - 64, L.h};
    ui_rect_fill(app, P.x, P.y, P.w, P.h, 7);
    const BlockDefinition *sel = selected_block(app);
    if (sel) draw_preview(app, sel, P);

    ui_group_box(app, x + 16, b - 224, w - 32, 140, "Selected definition");
    ui_text(app, x + 30, b - 196, "Name", 0);
    ui_panel(app, x + 138, b - 204, w - 536, 30, false);
    ui_rect_fill(app, x + 140, b - 202, w - 540, 26, 254);
    ui_text_clip(app, x + 146, b - 196, sel ? sel->name : "None", 0, std::max(0, (w - 552) / 8));
    const uint64_t refs = sel ? block_count_references(d, sel->name) : 0;
    char counts[96];
    snprintf(counts, sizeof counts, "Objects: %zu   References: %zu", (size_t)(sel ? sel->entities.count : 0),
             (size_t)refs);
    ui_text_clip(app, x + w - 384, b - 197, counts, 0, 44);
    ui_text(app, x + 30, b - 154, "Target name", 0);
    ui_field_box(app, x + 140, b - 160, w - 174, 26, ds->fields[0], ds->typing && ds->focused_field == 0);
    ui_text(app, x + 30, b - 114, "Create uses selected objects; Rename updates references.", 0);

    // The result of the last action comes first, then the reason Delete is disabled, then the
    // general hint.
    const char *message = ds->status[0] ? ds->status
                          : (sel && refs) ? kInUse
                                          : "Insert asks for position, scale and angle; Create asks for base point.";
    ui_text_clip(app, x + 20, b - 68, message, ds->status[0] ? 1 : 0, std::max(0, (w - 40) / 8));

    static const char *const kLabels[] = {"", "Insert", "Create selected", "Rename", "Delete unused", "Close"};
    for (int32_t n = 1; n <= 5; ++n) {
        const UiRect r = blockmgr_button_rect(app, n);
        const bool enabled = blockmgr_check(app, n);
        // A disabled button is drawn without its label, which is then centred by hand in colour
        // slot 8 at 8 pixels a character: "Insert" is 48 wide, so a 120 pixel button leaves 36 on
        // each side.
        ui_button(app, r.x, r.y, r.w, enabled ? kLabels[n] : "");
        if (!enabled) {
            const int32_t tw = (int32_t)strlen(kLabels[n]) * 8;
            ui_text(app, r.x + (r.w - tw) / 2, r.y + 8, kLabels[n], 8);
        }
        if (ds->button_focus == n) ui_rect_outline(app, r.x - 1, r.y - 1, r.w + 2, r.h + 2, 5);
    }
}

// Options: a working copy of the preferences over seven pages, the library path list, and
// Apply, which checks the drafts, writes options.conf and applies it to every open drawing.
#include <SDL.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dialogs/library_dialog.h"
#include "files/dxf_versions.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/gl_surface.h"

namespace {

// A page is known by its index here: 0 is Files and 6 is 3D Mesh. The page numbers in kFields and
// kChecks, the switches in click and draw, and the sevens in the tab arithmetic all depend on this
// order and count.
const char *const kPageNames[7] = {"Files",     "Display",     "Grid / Snap", "Drafting",
                                   "Selection", "Preferences", "3D Mesh"};

// Describes one typed setting. draft is the slot in DialogState::fields holding its text, row goes
// to optionsdlg_row_rect, and integer tells whether offset leads to an int32_t or a double.
struct OptionsField {
    int32_t page, draft, row;
    const char *label;
    bool integer;
    size_t offset;  // of the setting in Options
};

// offsetof drops the member's type, so the integer flag must be given correctly by hand. A wrong
// flag compiles, but load and apply would then read and write the setting as the wrong type.
#define OPT_FIELD(page, draft, row, label, member, integer) {page, draft, row, label, integer, offsetof(Options, member)}

// Order within a page is the Tab order, and the order of the whole table decides which bad value
// Apply reports first. Draft numbers must stay unique. Slots 12 and 13 are absent because the two
// backgrounds use them as "r,g,b" text.
const OptionsField kFields[] = {
    OPT_FIELD(1, 4, 2, "Crosshair size (%)", crosshair, true),
    OPT_FIELD(2, 0, 0, "Grid spacing X", grid_x, false),
    OPT_FIELD(2, 1, 1, "Grid spacing Y", grid_y, false),
    OPT_FIELD(2, 2, 2, "Snap spacing X", snap_x, false),
    OPT_FIELD(2, 3, 3, "Snap spacing Y", snap_y, false),
    OPT_FIELD(3, 5, 0, "Object snap aperture (px radius)", aperture, true),
    OPT_FIELD(3, 8, 1, "AutoSnap marker size (px)", marker_size, true),
    OPT_FIELD(6, 14, 0, "SURFTAB1 around axis (3..256)", surftab1, true),
    OPT_FIELD(6, 15, 1, "SURFTAB2 along profile (2..256)", surftab2, true),
    OPT_FIELD(4, 6, 0, "Pickbox half-size (px)", pickbox, true),
    OPT_FIELD(4, 7, 1, "Grip half-size (px)", grip_size, true),
    OPT_FIELD(5, 9, 0, "Mouse wheel zoom factor", wheel_factor, false),
    OPT_FIELD(5, 10, 1, "Inquiry annotation text height", inquiry_height, false),
    OPT_FIELD(5, 11, 2, "Recent drawings (1..10)", recent_limit, true),
};

// y is measured from the top of the dialog. offset must name a one-byte flag, since a click flips
// it through flag_at.
struct OptionsCheckbox {
    int32_t page, y;
    const char *label;
    size_t offset;
};

#define OPT_CHECK(page, y, label, member) {page, y, label, offsetof(Options, member)}

// These have no text draft: a click changes the working copy directly and draw reads it back from
// there. Boxes on one page need at least 24 pixels between their y values, the height of the strip
// that takes clicks.
const OptionsCheckbox kChecks[] = {
    OPT_CHECK(1, 222, "Hide 3D navigator", hide_navigation),
    OPT_CHECK(1, 254, "Display UCS icon", axes),
    OPT_CHECK(1, 366, "Accelerate 3D surfaces (OpenGL)", gpu_surfaces),
    OPT_CHECK(2, 290, "Display grid (F7)", grid),
    OPT_CHECK(2, 326, "Snap to grid (F9)", snap_grid),
    OPT_CHECK(2, 362, "Adaptive grid density", adaptive_grid),
    OPT_CHECK(2, 398, "Ortho mode (F8)", ortho),
    OPT_CHECK(3, 208, "Display aperture box", aperture_box),
    OPT_CHECK(3, 244, "Running object snap (F3)", osnap),
    OPT_CHECK(4, 208, "Display selection grips", grips),
    OPT_CHECK(5, 340, "Button click feedback", button_feedback),
};

// The index is the bit number in snap_modes, so Center is bit 2. Reordering the names would change
// the meaning of stored masks.
const char *const kSnapModes[9] = {"Endpoint",     "Midpoint",      "Center",  "Quadrant", "Insertion",
                                   "Intersection", "Perpendicular", "Tangent", "Nearest"};

OptionsDialogState *od(Application *app) { return &dialog_copies(app)->options; }

void status_set(Application *app, const char *text) { str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text); }

// These three turn a table offset back into a typed pointer. Nothing checks the type, so callers
// choose by the integer flag or by the table the offset came from.
double *real_at(Options *o, size_t offset) { return (double *)((char *)o + offset); }
int32_t *int_at(Options *o, size_t offset) { return (int32_t *)((char *)o + offset); }
uint8_t *flag_at(Options *o, size_t offset) { return (uint8_t *)((char *)o + offset); }

// Leaves focused_field as it was. Tab can therefore go on from the last field used, and the color
// picker opens with the chosen background's slot still set.
void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

// A negative field means the library path field, which has its own longer buffer; other values
// index DialogState::fields.
void focus_field(Application *app, int32_t field)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = field;
    ds->typing = 1;
    field_focus(app, field < 0 ? od(app)->path_field : ds->fields[field]);
}

// Empties the field when the selection is outside the list, as with selected_path 0 and no paths.
void show_selected_path(Application *app)
{
    OptionsDialogState *s = od(app);
    const Options *o = &s->working;
    if (s->selected_path >= 0 && s->selected_path < o->library_path_count)
        str_copy_bounded(s->path_field, sizeof s->path_field, o->library_paths[s->selected_path]);
    else
        s->path_field[0] = 0;
}

// The shared dialog state has room for one long field. ensure_open repeats the claim before each
// key, click and draw.
void claim_long_field(Application *app)
{
    app->ui.dialog.long_field = od(app)->path_field;
    app->ui.dialog.long_field_size = sizeof od(app)->path_field;
}

// Clearing valid discards the working copy, because the next use goes through optionsdlg_open and
// copies the settings again. The page is kept, so the dialog reopens on the same one. long_field
// is released only while it still points at this dialog's buffer.
void close_dialog(Application *app)
{
    od(app)->valid = 0;
    app->dialog_id = 0;
    drop_focus(app);
    if (app->ui.dialog.long_field == od(app)->path_field) app->ui.dialog.long_field = nullptr;
    ui_registries_reset(app);
}

// The numeric fields of a page in table order, with the two background drafts of the Display
// page; the Tab order.
int32_t page_fields(int32_t page, int32_t out[8])
{
    // Display gives 12, 13, 4, and Grid / Snap gives 0, 1, 2, 3. Callers pass room for eight, so a
    // page must not grow beyond that.
    int32_t n = 0;
    if (page == 1) {
        out[n++] = 12;
        out[n++] = 13;
    }
    for (const OptionsField &f : kFields)
        if (f.page == page) out[n++] = f.draft;
    return n;
}

// A whole background draft "r,g,b" with nothing but blanks after it.
bool parse_rgb(const char *text, int32_t *out)
{
    // %n stores how many characters were read and does not count towards the 3. The loop then
    // checks what follows, so "10,20,30 " passes and "10,20,30x" fails. The color is packed as
    // 0xRRGGBB, here 0x0A141E, and out is written only on success.
    int r, g, b, used = 0;
    if (sscanf(text, "%d,%d,%d%n", &r, &g, &b, &used) != 3) return false;
    for (const char *p = text + used; *p; ++p)
        if (*p != ' ' && *p != '\t') return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    *out = (r << 16) | (g << 8) | b;
    return true;
}

// stat follows symbolic links, so a link to a folder counts as one. An empty path gives false.
bool is_folder(const char *path)
{
    struct stat st;
    return path[0] && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const char *theme_name(int32_t theme)
{
    switch (theme) {
    case THEME_DOS: return "DOS Classic";
    case THEME_DARK: return "Dark";
    default: return "Old School";
    }
}

const char *graphics_name(int32_t mode)
{
    switch (mode) {
    case 1: return "GPU";
    case 2: return "Software (CPU)";
    default: return "Automatic";
    }
}

void cycle_theme(Application *app)
{
    Options *o = &od(app)->working;
    o->interface_theme = o->interface_theme == THEME_OLD_SCHOOL ? THEME_DOS
                         : o->interface_theme == THEME_DOS      ? THEME_DARK
                                                                 : THEME_OLD_SCHOOL;
}

void cycle_graphics(Application *app)
{
    Options *o = &od(app)->working;
    // Steps 0, 1, 2 and back to 0. The remainder of a negative number is zero or negative in C++,
    // for example -5 gives -1, so the next line brings a bad stored value back to 0.
    o->graphics_mode = (o->graphics_mode + 1) % 3;
    if (o->graphics_mode < 0) o->graphics_mode = 0;
}

void cycle_format(Application *app)
{
    Options *o = &od(app)->working;
    // Cycles 1, 2, 5 and back to 1; an unknown value also goes to 1. Format 5 is not left paired
    // with version 1009, so arriving there with 1009 moves the version to 1012.
    o->save_format = o->save_format == 1 ? 2 : o->save_format == 2 ? 5 : 1;
    if (o->save_format == 5 && o->save_dxf_version == 1009) o->save_dxf_version = 1012;
}

void step_version(Application *app)
{
    Options *o = &od(app)->working;
    // With format 5 a step that lands on 1009 jumps to 1032 instead, which keeps the rule set in
    // cycle_format and lets further clicks go on from there.
    o->save_dxf_version = dxf_version_older(o->save_dxf_version, false);
    if (o->save_format == 5 && o->save_dxf_version == 1009) o->save_dxf_version = 1032;
}

void next_page(Application *app, int32_t step)
{
    OptionsDialogState *s = od(app);
    // The added 7 handles stepping back from the first page: (0 - 1) % 7 is -1, and -1 + 7 gives
    // page 6. Focus is dropped because the focused field belongs to the page being left.
    s->page = ((s->page + step) % 7 + 7) % 7;
    drop_focus(app);
}

// Picks up the folder the file dialog chose for the path field.
void return_from_browse(Application *app)
{
    // Does nothing until the file dialog has closed, then clears browsing so the result is taken
    // once. Without a chosen folder the path field stays as it was. A chosen folder only fills the
    // field; Add or Update puts it in the list.
    OptionsDialogState *s = od(app);
    if (!s->browsing || app->ui.file_dialog_open) return;
    s->browsing = 0;
    FileDialogState *fd = &app->ui.file_dialog;
    if (fd->folder_chosen) {
        fd->folder_chosen = 0;
        str_copy_bounded(s->path_field, sizeof s->path_field, fd->folder_path);
        focus_field(app, -1);
    }
}

// Key, click and draw all start here. Browsing sets dialog_id to 0 but leaves valid at 1, so
// coming back does not reload and unapplied edits in the working copy survive. Opening has to come
// first, since it clears browsing.
void ensure_open(Application *app)
{
    if (!od(app)->valid) optionsdlg_open(app);
    claim_long_field(app);
    return_from_browse(app);
}

}  // namespace

// Overwrites the text drafts from the working copy, so anything typed but not applied is lost. It
// must follow each bulk change to working, because Apply reads these settings from the drafts.
void optionsdlg_load(Application *app)
{
    OptionsDialogState *s = od(app);
    DialogState *ds = &app->ui.dialog;
    for (const OptionsField &f : kFields) {
        // Twelve significant digits show 0.1 as "0.1" without binary noise. Apply parses this same
        // text, so a value with more digits is rounded when it is applied.
        if (f.integer) snprintf(ds->fields[f.draft], kDialogFieldSize, "%d", *int_at(&s->working, f.offset));
        else snprintf(ds->fields[f.draft], kDialogFieldSize, "%.12g", *real_at(&s->working, f.offset));
    }
    const int32_t m = s->working.model_background, l = s->working.layout_background;
    // Unpacks 0xRRGGBB into the form parse_rgb reads: 0x0A141E becomes "10,20,30".
    snprintf(ds->fields[12], kDialogFieldSize, "%d,%d,%d", (m >> 16) & 255, (m >> 8) & 255, m & 255);
    snprintf(ds->fields[13], kDialogFieldSize, "%d,%d,%d", (l >> 16) & 255, (l >> 8) & 255, l & 255);
}

// Brings four drawing aids up to date in the working copy, replacing unapplied ticks for them. No
// draft reload is needed, as the check boxes are drawn straight from working. Grid snap comes from
// a global, not from the document.
void optionsdlg_refresh_aids(Application *app)
{
    OptionsDialogState *s = od(app);
    const Document *doc = &app->active_document;
    s->working.grid = doc->grid_on;
    s->working.snap_grid = snap_to_grid;
    s->working.osnap = doc->osnap_on;
    s->working.ortho = doc->ortho_on;
}

// Starts from the document's stored options, then lays the drawing's live values over them so the
// dialog shows the current state. This must be finished before optionsdlg_load turns the working
// copy into text.
void optionsdlg_open(Application *app)
{
    OptionsDialogState *s = od(app);
    DialogState *ds = &app->ui.dialog;
    const Document *doc = &app->active_document;
    s->working = doc->options;
    s->working.snap_modes = doc->snap_modes;
    s->working.grid_x = doc->grid_spacing;
    s->working.inquiry_height = doc->inquiry_height;
    s->working.grid = doc->grid_on;
    s->working.snap_grid = snap_to_grid;
    s->working.osnap = doc->osnap_on;
    s->working.ortho = doc->ortho_on;
    s->working.axes = doc->axes_on;
    // The page survives closing, so the last one is shown again; the clamp keeps it a valid index
    // into kPageNames.
    s->page = std::clamp(s->page, 0, 6);
    s->valid = 1;
    s->browsing = 0;
    optionsdlg_load(app);
    s->selected_path = 0;
    show_selected_path(app);
    app->dialog_id = kDialogOptions;
    menus_close(app);
    ui_registries_reset(app);
    ds->status[0] = 0;
    ds->focused_field = 0;
    drop_focus(app);
    claim_long_field(app);
}

// Builds the result in a local copy, so a failure leaves the working copy, the file and the
// drawings as they were, with the reason in the status line. Drafts of all pages are checked, and
// the message may name a field on a page not shown. Returns true only after saving and applying.
bool optionsdlg_apply(Application *app)
{
    OptionsDialogState *s = od(app);
    DialogState *ds = &app->ui.dialog;
    Document *doc = &app->active_document;
    Options copy = s->working;
    char msg[kDialogStatusSize];
    for (const OptionsField &f : kFields) {
        const char *text = ds->fields[f.draft];
        char *end = nullptr;
        errno = 0;
        const double v = strtod(text, &end);
        // Rejects empty text, trailing characters such as "5px", and nan or infinity. An
        // overflowing "1e999" is caught too, because strtod returns infinity for it.
        bool ok = end != text && *end == 0 && std::isfinite(v);
        // Whole numbers may be written as "3.0", but "2.5" fails. The range is tested before the
        // cast below, since converting a double that does not fit int32_t is undefined.
        if (ok && f.integer) ok = v == std::floor(v) && v >= 0 && v <= 1000000;
        if (!ok) {
            snprintf(msg, sizeof msg, "Invalid value: %s", f.label);
            status_set(app, msg);
            return false;
        }
        if (f.integer) *int_at(&copy, f.offset) = (int32_t)v;
        else *real_at(&copy, f.offset) = v;
    }
    if (!parse_rgb(ds->fields[12], &copy.model_background) || !parse_rgb(ds->fields[13], &copy.layout_background)) {
        status_set(app, "Background colors require RGB values from 0 to 255.");
        return false;
    }
    // The order matters: the file is written only after validation passes, and drawings change
    // only after the write succeeds. A failed save therefore never leaves drawings running on
    // unsaved options.
    if (!options_validate(&copy, msg, sizeof msg) || !options_write(&copy, doc->options_path, msg, sizeof msg)) {
        status_set(app, msg);
        return false;
    }
    // The active document is a member of its own beside the documents array, so it gets its own
    // call. The loop skips empty slots.
    options_apply(doc, &copy);
    for (int32_t i = 0; i < app->document_count; ++i)
        if (app->documents && app->documents[i]) options_apply(app->documents[i], &copy);
    inquiry_height_save(doc);
    s->working = copy;
    library_free(library_browser(app));  // the browser lists the new paths when it opens again
    app->view_dirty = 1;
    // app->graphics_mode is the mode the program is running with. A different choice is saved, but
    // the message tells the user that it needs a restart.
    status_set(app, copy.graphics_mode == app->graphics_mode
                        ? "Options saved and applied to open drawings."
                        : "Options saved. Restart MIRELKAN to apply the graphics mode.");
    return true;
}

// action is the button's position in the row drawn on the Files page, from 0 for Add to 6 for
// Browse. Only the working copy changes; the list reaches the file and the drawings through Apply.
void optionsdlg_library_paths(Application *app, int32_t action)
{
    OptionsDialogState *s = od(app);
    Options *o = &s->working;
    Document *doc = &app->active_document;
    switch (action) {
    case 6: {
        FileDialogState *fd = &app->ui.file_dialog;
        char start[kPathSize];
        str_copy_bounded(start, sizeof start, s->path_field);
        const bool start_here = is_folder(start);
        // Marks that a folder is awaited, then hides this dialog without close_dialog, which would
        // discard the working copy. return_from_browse picks up the answer.
        s->browsing = 1;
        app->dialog_id = 0;
        drop_focus(app);
        ui_registries_reset(app);
        filedlg_open(app, false);
        // Folder mode and the start path are set after filedlg_open and before filedlg_refresh, so
        // the refresh runs with both in place. A path that is not an existing folder is not passed
        // on.
        fd->folder = 1;
        fd->folder_chosen = 0;
        if (start_here) str_copy_bounded(fd->folder_path, sizeof fd->folder_path, start);
        filedlg_refresh(app);
        return;
    }
    case 5:
        str_copy_bounded(s->path_field, sizeof s->path_field, doc->cadlib_folder);
        focus_field(app, -1);
        status_set(app, "");
        return;
    case 0:
    case 1: {
        // Update needs a selected row and quietly does nothing without one. Add has no such need,
        // because it makes its own row.
        if (action == 1 && (o->library_path_count == 0 || s->selected_path < 0 ||
                            s->selected_path >= o->library_path_count))
            return;
        if (!is_folder(s->path_field)) {
            status_set(app, "Choose an existing Library directory.");
            return;
        }
        char resolved[PATH_MAX];
        // realpath gives an absolute path without links or "..", so the strcmp below also finds
        // the same folder under another spelling: "/a/b/../c" and "/a/c" match when b is a plain
        // folder. The length test prevents a path from being cut short in its list row.
        if (!realpath(s->path_field, resolved) || strlen(resolved) >= kPathSize) {
            status_set(app, "Cannot resolve Library folder path.");
            return;
        }
        str_copy_bounded(s->path_field, sizeof s->path_field, resolved);
        // Update skips its own row, so saving a row with an unchanged path is not reported as a
        // duplicate.
        for (int32_t i = 0; i < o->library_path_count; ++i)
            if ((action == 0 || i != s->selected_path) && strcmp(o->library_paths[i], resolved) == 0) {
                status_set(app, "This Library path is already listed.");
                return;
            }
        if (action == 0) {
            if (o->library_path_count >= kMaxLibraryPaths) {
                status_set(app, "At most eight Library paths.");
                return;
            }
            // The new row takes the old count as its index: with two paths it becomes row 2 and
            // the count 3. The limit check above keeps that index inside library_paths.
            s->selected_path = o->library_path_count++;
        }
        str_copy_bounded(o->library_paths[s->selected_path], kPathSize, resolved);
        status_set(app, "");
        return;
    }
    case 2:
        if (s->selected_path >= 0 && s->selected_path < o->library_path_count) {
            // Closes the gap by moving later rows up, then empties the freed last row. Removing
            // row 1 of three leaves the selection on 1, now the former row 2. Removing row 2 moves
            // it back to 1, and an emptied list ends with selection 0 and a blank path field.
            for (int32_t i = s->selected_path; i + 1 < o->library_path_count; ++i)
                memcpy(o->library_paths[i], o->library_paths[i + 1], kPathSize);
            o->library_paths[--o->library_path_count][0] = 0;
            if (s->selected_path >= o->library_path_count) s->selected_path = o->library_path_count - 1;
            if (s->selected_path < 0) s->selected_path = 0;
        }
        show_selected_path(app);
        status_set(app, "");
        return;
    case 3:
    case 4: {
        // Swaps the row with its neighbor and lets the selection follow the moved path. The range
        // test makes Up on the first row and Down on the last do nothing.
        const int32_t a = s->selected_path, b = a + (action == 3 ? -1 : 1);
        if (a >= 0 && a < o->library_path_count && b >= 0 && b < o->library_path_count) {
            char t[kPathSize];
            memcpy(t, o->library_paths[a], kPathSize);
            memcpy(o->library_paths[a], o->library_paths[b], kPathSize);
            memcpy(o->library_paths[b], t, kPathSize);
            s->selected_path = b;
        }
        show_selected_path(app);
        status_set(app, "");
        return;
    }
    default: return;
    }
}

// Resets only the working copy and its drafts; the file and the drawings change on Apply. When a
// personal library folder is set it becomes the single listed path, otherwise the list from
// options_defaults stands.
void optionsdlg_defaults(Application *app)
{
    OptionsDialogState *s = od(app);
    const Document *doc = &app->active_document;
    options_defaults(&s->working);
    if (doc->cadlib_folder[0]) {
        str_copy_bounded(s->working.library_paths[0], kPathSize, doc->cadlib_folder);
        s->working.library_path_count = 1;
    }
    optionsdlg_load(app);
    s->selected_path = 0;
    show_selected_path(app);
    status_set(app, "");
}

// The order of the tests decides who gets a key: Escape, the Display page's Alt shortcuts,
// Ctrl+Tab for pages, Tab for fields, Enter, and the rest goes to the focused text field.
void optionsdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    ensure_open(app);
    OptionsDialogState *s = od(app);
    DialogState *ds = &app->ui.dialog;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0, shift = (modifiers & KMOD_SHIFT) != 0,
               alt = (modifiers & KMOD_ALT) != 0;
    if (key == SDLK_ESCAPE) {
        close_dialog(app);
        return;
    }
    if (s->page == 1 && alt && (key == SDLK_t || key == SDLK_g)) {
        if (key == SDLK_t) cycle_theme(app);
        else cycle_graphics(app);
        return;
    }
    if (key == SDLK_TAB && ctrl) {
        next_page(app, shift ? -1 : 1);
        return;
    }
    if (key == SDLK_TAB) {
        if (s->page == 0) {
            focus_field(app, -1);
            return;
        }
        int32_t order[8];
        const int32_t n = page_fields(s->page, order);
        if (n == 0) return;
        int32_t at = -1;
        // Finds the focused draft in the page's order. On Grid / Snap with four fields, Tab from
        // index 3 gives (3 + 1) % 4 = 0, and Shift+Tab from 0 gives (0 + 3) % 4 = 3. If the focus
        // belongs to another page, Tab takes the first field and Shift+Tab the last.
        for (int32_t i = 0; i < n; ++i)
            if (order[i] == ds->focused_field) at = i;
        at = at < 0 ? (shift ? n - 1 : 0) : (at + (shift ? n - 1 : 1)) % n;
        focus_field(app, order[at]);
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        // While the path field is being typed in, Enter stores the path instead of closing the
        // dialog: it updates the selected row, or adds one when the list is empty.
        if (s->page == 0 && ds->focused_field < 0 && ds->typing) {
            optionsdlg_library_paths(app, s->working.library_path_count > 0 ? 1 : 0);
            return;
        }
        // A failed Apply keeps the dialog open, so the drafts can be corrected and the status
        // message read.
        if (optionsdlg_apply(app)) close_dialog(app);
        return;
    }
    field_edit_key(app, key, modifiers);
}

// Tests the frame buttons and tabs first, then the tables, then the areas special to each page;
// the first hit wins. Many positions are repeated as plain numbers in optionsdlg_draw, so moving a
// control means changing both.
void optionsdlg_click(Application *app, int32_t x, int32_t y)
{
    ensure_open(app);
    OptionsDialogState *s = od(app);
    DialogState *ds = &app->ui.dialog;
    Options *o = &s->working;
    const UiRect f = optionsdlg_rect(app);
    const int32_t r = f.x + f.w, b = f.y + f.h;
    auto in = [&](int32_t x0, int32_t y0, int32_t w, int32_t h) {
        return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
    };
    // close box, the bottom buttons
    if (x >= f.x + f.w - 44 && x < f.x + f.w - 10 && y >= f.y + 5 && y < f.y + 35) return close_dialog(app);
    if (in(f.x + 22, b - 43, 120, 30)) return optionsdlg_defaults(app);
    if (in(r - 406, b - 43, 120, 30)) {
        if (optionsdlg_apply(app)) close_dialog(app);
        return;
    }
    if (in(r - 274, b - 43, 120, 30)) return close_dialog(app);
    if (in(r - 142, b - 43, 120, 30)) {
        optionsdlg_apply(app);
        return;
    }
    // page tabs
    const int32_t c = (f.w - 32) / 7;
    if (x > f.x + 15 && x < r - 16 && y > f.y + 41 && y <= f.y + 71 && c > 0) {
        // The tab width is rounded down, which leaves spare pixels on the right. With a width of
        // 800, c is 109 and an offset of 765 gives 7, which min brings back to the last page.
        s->page = std::min(6, (x - f.x - 16) / c);
        drop_focus(app);
        return;
    }
    // numeric fields
    for (const OptionsField &fl : kFields) {
        if (fl.page != s->page) continue;
        const UiRect row = optionsdlg_row_rect(app, fl.row);
        if (in(row.x, row.y, row.w, row.h)) {
            focus_field(app, fl.draft);
            field_click(app, x, y, false);
            return;
        }
    }
    // check boxes
    for (const OptionsCheckbox &cb : kChecks) {
        if (cb.page != s->page) continue;
        // The strip taking clicks has a fixed width, so it can reach beyond the drawn label.
        if (x > f.x + 27 && x <= f.x + 509 && y >= f.y + cb.y && y <= f.y + cb.y + 23) {
            uint8_t *v = flag_at(o, cb.offset);
            *v = !*v;
            drop_focus(app);
            return;
        }
    }
    switch (s->page) {
    case 0: {
        if (x > f.x + 23 && x < r - 24 && y > f.y + 109 && y <= f.y + 277) {
            // Rows are 21 pixels high and the area holds eight. An offset of 135 from the top
            // gives (135 - 110) / 21 = row 1. Clicks below the last path leave the selection
            // alone.
            const int32_t row = (y - f.y - 110) / 21;
            if (row >= 0 && row < o->library_path_count) {
                s->selected_path = row;
                show_selected_path(app);
                drop_focus(app);
            }
            return;
        }
        if (x > f.x + 89 && x < r - 22 && y > f.y + 293 && y <= f.y + 323) {
            focus_field(app, -1);
            field_click(app, x, y, false);
            return;
        }
        const int32_t bw = (f.w - 44) / 7;
        if (y > f.y + 337 && y <= f.y + 367 && x >= f.x + 22 && bw > 0) {
            // Rounding bw down can leave pixels that give 7 or more at the right edge, hence the
            // range test.
            const int32_t action = (x - f.x - 22) / bw;
            if (action >= 0 && action < 7) optionsdlg_library_paths(app, action);
        }
        return;
    }
    case 1:
        for (int32_t k = 0; k < 2; ++k) {
            const UiRect row = optionsdlg_row_rect(app, k);
            if (in(row.x, row.y, row.w, row.h)) {
                focus_field(app, 12 + k);
                field_click(app, x, y, false);
                return;
            }
            if (in(row.x + 165, row.y, 100, 30)) {
                // Set before truecolor_open so that slot 12 or 13 identifies the background whose
                // button was pressed; drop_focus ends typing without clearing it.
                ds->focused_field = 12 + k;
                drop_focus(app);
                truecolor_open(app);
                return;
            }
        }
        if (in(f.x + 365, f.y + 302, 220, 30)) cycle_graphics(app);
        else if (in(f.x + 365, f.y + 408, 270, 30)) cycle_theme(app);
        return;
    case 3:
        if (y > f.y + 291 && y <= f.y + 443 && x > f.x + 27 && x <= f.x + 739) {
            // The column gives 0 or 1 and each row adds 2. A click at x 400, y 330 gives 1 + 2 * 1
            // = 3, Quadrant. The empty cell right of Nearest gives 9 and is ignored.
            const int32_t bit = (x > f.x + 387 ? 1 : 0) + 2 * ((y - f.y - 292) / 32);
            if (bit >= 0 && bit <= 8) o->snap_modes ^= 1u << bit;
        }
        return;
    case 5:
        if (in(f.x + 365, f.y + 244, 270, 30)) cycle_format(app);
        else if (in(f.x + 365, f.y + 284, 270, 30)) step_version(app);
        return;
    default: return;
    }
}

// Draws from the working copy and the drafts, so unapplied edits are visible at once. Going
// through ensure_open also lets a finished folder choice appear without waiting for a key or
// click.
void optionsdlg_draw(Application *app)
{
    ensure_open(app);
    OptionsDialogState *s = od(app);
    DialogState *ds = &app->ui.dialog;
    const Options *o = &s->working;
    const Document *doc = &app->active_document;
    const UiRect f = optionsdlg_rect(app);
    const int32_t r = f.x + f.w, b = f.y + f.h;
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "Options");
    const int32_t c = (f.w - 32) / 7;
    for (int32_t k = 0; k < 7; ++k) {
        ui_button(app, f.x + 16 + k * c, f.y + 42, c - 3, kPageNames[k]);
        if (k == s->page) ui_rect_outline(app, f.x + 15 + k * c, f.y + 41, c - 1, 32, 5);
    }
    for (const OptionsField &fl : kFields) {
        if (fl.page != s->page) continue;
        const UiRect row = optionsdlg_row_rect(app, fl.row);
        ui_text(app, f.x + 28, row.y + 7, fl.label, 0);
        ui_field_box(app, row.x, row.y, row.w, row.h, ds->fields[fl.draft],
                     ds->typing && ds->focused_field == fl.draft);
    }
    for (const OptionsCheckbox &cb : kChecks) {
        if (cb.page != s->page) continue;
        const Options *w = &s->working;
        const bool on = *(const uint8_t *)((const char *)w + cb.offset) != 0;
        ui_checkbox(app, f.x + 28, f.y + cb.y, 8 * (int32_t)strlen(cb.label) + 28, 18, cb.label, on);
    }
    char line[2304];
    switch (s->page) {
    case 0: {
        ui_text(app, f.x + 22, f.y + 86, "Library search paths (up to 8; each folder contains categories)", 0);
        ui_panel(app, f.x + 20, f.y + 106, f.w - 40, 180, false);
        ui_rect_fill(app, f.x + 22, f.y + 108, f.w - 44, 176, 7);
        for (int32_t i = 0; i < o->library_path_count; ++i) {
            const int32_t ry = f.y + 113 + 21 * i;
            const bool sel = i == s->selected_path;
            if (sel) ui_rect_fill(app, f.x + 24, ry - 3, f.w - 48, 21, 5);
            // The limit is a count of characters, taking 8 pixels for each; max keeps it from
            // going negative in a narrow dialog.
            ui_text_clip(app, f.x + 30, ry, o->library_paths[i], sel ? 7 : 0, std::max(0, (f.w - 64) / 8));
        }
        ui_text(app, f.x + 22, f.y + 300, "Folder:", 0);
        ui_panel(app, f.x + 90, f.y + 294, f.w - 112, 30, false);
        ui_rect_fill(app, f.x + 92, f.y + 296, f.w - 116, 26, 7);
        const bool typed = ds->typing && ds->focused_field < 0;
        ui_text_field(app, f.x + 96, f.y + 299, f.w - 124, 22, s->path_field, typed, 0);
        if (typed) ui_rect_outline(app, f.x + 91, f.y + 295, f.w - 114, 28, 5);
        static const char *const kButtons[7] = {"Add", "Update", "Remove", "Up", "Down", "User Library", "Browse..."};
        const int32_t bw = (f.w - 44) / 7;
        for (int32_t k = 0; k < 7; ++k) ui_button(app, f.x + 22 + k * bw, f.y + 338, bw - 6, kButtons[k]);
        ui_text(app, f.x + 22, f.y + 390, "Personal library (writable):", 0);
        ui_text_clip(app, f.x + 22, f.y + 412, doc->cadlib_folder, 0, std::max(0, (f.w - 44) / 8));
        break;
    }
    case 1: {
        static const char *const kRows[2] = {"Model space background (RGB)", "Layout background (RGB)"};
        for (int32_t k = 0; k < 2; ++k) {
            const UiRect row = optionsdlg_row_rect(app, k);
            ui_text(app, f.x + 28, row.y + 7, kRows[k], 0);
            ui_field_box(app, row.x, row.y, row.w, row.h, ds->fields[12 + k],
                         ds->typing && ds->focused_field == 12 + k);
            ui_button(app, row.x + 165, row.y, 100, "Color...");
        }
        ui_text(app, f.x + 28, f.y + 280, "ACI 7 and the cursor adapt to the background contrast.", 0);
        ui_text(app, f.x + 28, f.y + 310, "Display acceleration:", 0);
        ui_button(app, f.x + 365, f.y + 302, 220, graphics_name(o->graphics_mode));
        SDL_RendererInfo info;
        // info is filled in only when the call returns 0, so it is read only in that branch.
        if (app->renderer && SDL_GetRendererInfo(app->renderer, &info) == 0)
            snprintf(line, sizeof line, "Current: %s | Backend: %s",
                     (info.flags & SDL_RENDERER_ACCELERATED) ? "accelerated" : "software (CPU)",
                     info.name ? info.name : "unknown");
        else
            snprintf(line, sizeof line, "Current renderer: unavailable");
        ui_text(app, f.x + 28, f.y + 342, line, 0);
        const GlState *gl = app->screen.gl_state;
        // The first matching reason wins. The check box comes from the working copy, so unticking
        // it changes this line before Apply, while app->graphics_mode is the mode in use. A GPU
        // status is shown only once GL has been tried.
        if (!o->gpu_surfaces || app->graphics_mode == 2)
            snprintf(line, sizeof line, "3D: CPU (acceleration disabled)");
        else if (doc->drawing.active_layout > 0)
            snprintf(line, sizeof line, "3D: CPU (layout view)");
        else if (gl && gl->tried)
            snprintf(line, sizeof line, "3D: %.240s", gl->gpu_status);
        else
            snprintf(line, sizeof line, "3D: %.240s", "automatic on the next shaded frame");
        ui_text(app, f.x + 28, f.y + 394, line, 8);
        ui_text(app, f.x + 28, f.y + 416, "Interface theme:", 0);
        ui_button(app, f.x + 365, f.y + 408, 270, theme_name(o->interface_theme));
        break;
    }
    case 3:
        for (int32_t bit = 0; bit < 9; ++bit) {
            // The reverse of the click arithmetic: odd bits go in the right column and each pair
            // moves down 32 pixels, so bit 3 is drawn at x 388, y 324.
            const int32_t cx = f.x + (bit % 2 ? 388 : 28), cy = f.y + 292 + 32 * (bit / 2);
            ui_checkbox(app, cx, cy, 8 * (int32_t)strlen(kSnapModes[bit]) + 28, 18, kSnapModes[bit],
                        (o->snap_modes >> bit) & 1u);
        }
        break;
    case 5:
        ui_text(app, f.x + 28, f.y + 251, "Default drawing save format:", 0);
        ui_button(app, f.x + 365, f.y + 244, 270, filedlg_type_label(o->save_format));
        ui_text(app, f.x + 28, f.y + 291, "Default DXF save version:", 0);
        ui_button(app, f.x + 365, f.y + 284, 270, dxf_version_name(o->save_dxf_version));
        ui_text(app, f.x + 28, f.y + 390, "Click each selector to cycle the available defaults.", 0);
        break;
    case 6:
        ui_text(app, f.x + 28, f.y + 224, "Controls new curved primitives and their live previews.", 0);
        ui_text(app, f.x + 28, f.y + 252, "Existing meshes keep their geometry.", 0);
        break;
    default: break;
    }
    ui_text_clip(app, f.x + 22, b - 100, ds->status, 0, std::max(0, (f.w - 44) / 8));
    ui_text_clip(app, f.x + 22, b - 77, doc->options_path, 8, std::max(0, (f.w - 44) / 8));
    ui_button(app, f.x + 22, b - 43, 120, "Defaults");
    ui_button(app, r - 406, b - 43, 120, "OK");
    ui_button(app, r - 274, b - 43, 120, "Cancel");
    ui_button(app, r - 142, b - 43, 120, "Apply");
}

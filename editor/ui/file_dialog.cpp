// The file dialog: opening in a mode, listing a folder, places, selection, type and version
// lists, clicks, keys and drawing with the cached preview.
#include "ui/file_dialog.h"

#include <SDL.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "app/user_dirs.h"
#include "files/dxf_versions.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "model/image.h"
#include "model/memory.h"
#include "model/views.h"
#include "ui/dialog_hooks.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/extents.h"
#include "view/preview_sinks.h"
#include "view/render_walk.h"

namespace {

// Bit 24 lies just above a 24-bit RGB value, so adding it leaves the three colour bytes as they
// are.
constexpr int32_t kTrue = 0x1000000;
// Newest first. These nine values plus the 0 that filedlg_version_list puts in front when opening
// make ten, which is why the item buffers hold ten.
const int32_t kVersionOrder[9] = {1032, 1027, 1024, 1021, 1018, 1015, 1014, 1012, 1009};

FileDialogState *dlg(Application *app)
{
    return &app->ui.file_dialog;
}

// The extension after the last "." of the last path part, with its dot; "" when none.
const char *extension_of(const char *name)
{
    // The separator scan keeps a dot in a folder name from counting: "a.b/plan" gives "". The
    // result points into name when there is a dot, so callers can turn a matched extension into an
    // offset within fd->name.
    const char *base = name;
    for (const char *c = name; *c; ++c)
        if (*c == '/' || *c == '\\') base = c + 1;
    const char *dot = strrchr(base, '.');
    return dot ? dot : "";
}

bool drawing_mode(const FileDialogState *fd)
{
    // Plain open and save, insert, import and export all pass, since their flags are not tested.
    // It decides whether the type button and the version control are drawn and take clicks.
    return !fd->linetypes && !fd->plot_style && !fd->folder && !fd->raster_image && !fd->rendered_png &&
           !fd->layout_pdf && !fd->module_field;
}

bool preview_mode(const FileDialogState *fd)
{
    return !fd->module_field && !fd->save && !fd->plot_style && !fd->linetypes && !fd->folder;
}

bool listed_file(const FileDialogState *fd, const char *name)
{
    // The special modes answer before the type filter is reached, because fd->type still holds
    // whatever filedlg_open gave it and means nothing for them. For drawings the first test sets
    // what the mode can take at all, then fd->type narrows it. Case is ignored, so "PLAN.DXF" is
    // listed.
    const char *ext = extension_of(name);
    if (!ext[0]) return false;
    auto is = [&](const char *e) { return strcasecmp(ext, e) == 0; };
    if (fd->plot_style) return is(".kvplot");
    if (fd->raster_image) return is(".png") || is(".jpg") || is(".jpeg") || is(".bmp");
    if (fd->rendered_png) return is(".png");
    if (fd->layout_pdf) return is(".pdf");
    if (fd->linetypes) return is(".lin");
    bool ok = is(".dxf") || is(".dwg") || ((fd->import || fd->export_mode) && (is(".stl") || is(".svg")));
    if (!ok) return false;
    switch (fd->type) {
    case kFileTypeDxf:
    case kFileTypeBinaryDxf: return is(".dxf");
    case kFileTypeDwg: return is(".dwg");
    case kFileTypeStl: return is(".stl");
    case kFileTypeSvg: return is(".svg");
    default: return true;
    }
}

int entry_compare(const void *pa, const void *pb)
{
    const FileDialogEntry *a = (const FileDialogEntry *)pa, *b = (const FileDialogEntry *)pb;
    // Folders come before files. The final strcmp orders names that differ in case alone, such as
    // "a.dxf" and "A.dxf"; qsort is not stable, so without it their order could change from one
    // refresh to the next.
    if (a->is_folder != b->is_folder) return a->is_folder ? -1 : 1;
    int c = strcasecmp(a->name, b->name);
    return c ? c : strcmp(a->name, b->name);
}

void set_message(Application *app, const char *text)
{
    str_copy_bounded(dlg(app)->message, sizeof dlg(app)->message, text);
}

void places_read(Application *app)
{
    FileDialogState *fd = dlg(app);
    // The array is allocated once, refilled on later calls and freed in filedlg_release. If the
    // allocation fails the count becomes 0, so drawing and clicks never index the null pointer.
    if (!fd->places) fd->places = (FilePlace *)calloc(kFileDialogPlaceLimit, sizeof(FilePlace));
    fd->place_count = fd->places ? file_places_list(fd->places, kFileDialogPlaceLimit) : 0;
}

// Enters the folder's parent or a place; the name is cleared unless saving.
void go_to(Application *app, const char *folder)
{
    FileDialogState *fd = dlg(app);
    str_copy_bounded(fd->folder_path, sizeof fd->folder_path, folder);
    if (!fd->save) fd->name[0] = 0;
    filedlg_refresh(app);
}

bool rect_has(int32_t rx, int32_t ry, int32_t rw, int32_t rh, int32_t x, int32_t y)
{
    // The right and bottom edges are outside, so two rectangles that share an edge never both
    // claim a press.
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
}

const char *version_label(int32_t v, char *buf, size_t size)
{
    // The result is either a literal or buf itself, so it must be used before buf is filled again,
    // as the drawing loop does row by row.
    if (v == 0) return "Auto (from header)";
    snprintf(buf, size, "%s (AC%d)", dxf_version_name(v), v);
    return buf;
}

int32_t selector_items(const FileDialogState *fd, int32_t out[10])
{
    // Drawing, clicks and keys take their items from here, so a row number means the same item in
    // each of them.
    if (fd->selector == 1) return filedlg_type_list(fd->save, fd->import, out);
    return filedlg_version_list(fd, out);
}

void scroll_to_current(Application *app)
{
    FileDialogState *fd = dlg(app);
    FileDialogLayout l = filedlg_layout(app);
    // Moves the scroll by the least that shows the current entry: with 10 rows, scroll 0 and
    // current 12, it becomes 12 - 10 + 1 = 3. A current of -1 pulls the scroll to -1, which the
    // last line puts back to 0.
    int32_t rows = app->window_height < 366 ? 1 : l.rows;
    if (rows < 1) rows = 1;
    if (fd->current < fd->entry_scroll) fd->entry_scroll = fd->current;
    if (fd->current >= fd->entry_scroll + rows) fd->entry_scroll = fd->current - rows + 1;
    if (fd->entry_scroll < 0) fd->entry_scroll = 0;
}

int32_t selected_files(const FileDialogState *fd)
{
    int32_t n = 0;
    for (int32_t i = 0; i < fd->entry_count; ++i) n += fd->entries[i].selected && !fd->entries[i].is_folder;
    return n;
}

const char *mode_title(const FileDialogState *fd)
{
    // The special modes are tested before save because they can be combined with it: a PDF export
    // runs with save set as well and would otherwise be titled as saving a drawing.
    if (fd->plot_style) return fd->save ? "Export Plot Style - KVPLOT" : "Import Plot Style - KVPLOT";
    if (fd->folder) return "Choose Library Folder - enter folder, then Select";
    if (fd->linetypes) return "Load Linetypes - LIN";
    if (fd->layout_pdf) return "Save Layout PDF";
    if (fd->rendered_png) return "Save Rendered Image - PNG";
    if (fd->raster_image) return "Attach Raster Image - PNG / JPEG / BMP";
    if (fd->export_mode) return "Export - STL / SVG";
    if (fd->import) return "Import - DXF / DWG / STL / SVG";
    if (fd->insert_block) return "Insert Drawing as Block";
    if (fd->save) return "Save Drawing - DXF / DWG";
    return "Open Drawings - DXF / DWG";
}

const char *accept_label(const FileDialogState *fd)
{
    if (fd->folder) return "Select";
    if (fd->plot_style) return fd->save ? "Save" : "Open";
    if (fd->linetypes) return "Load";
    if (fd->layout_pdf || fd->rendered_png) return "Save";
    if (fd->raster_image) return "Attach";
    if (fd->export_mode) return "Export";
    if (fd->import) return "Import";
    if (fd->insert_block) return "Insert";
    return fd->save ? "Save" : "Open";
}

void draw_folder_icon(Application *app, int32_t x, int32_t y)
{
    canvas_set_colour_value(app, kTrue + 0x4EA9D5);
    canvas_fill_rect(app, x, y + 2, 6, 3);
    canvas_fill_rect(app, x, y + 4, 14, 9);
}

void draw_page_icon(Application *app, int32_t x, int32_t y)
{
    ui_rect_outline(app, x + 2, y + 1, 9, 12, 8);
}

}  // namespace

FiledlgOverwriteAsk filedlg_overwrite_ask = nullptr;

void filedlg_reopen_dialog(Application *app, int32_t id)
{
    // Page Setup and the Plot Style Manager come back through the dialogs; the others say they
    // are not there yet.
    if ((id == 20 || id == 22) && dialog_hooks() && dialog_hooks()->reopen) {
        // The hook is left to set up the dialog itself; dialog_id is not touched on this path.
        dialog_hooks()->reopen(app, id);
        return;
    }
    // Reached for these two ids when no reopen hook is installed. The user gets a log line and
    // dialog_id is cleared, so the shell is not left with an id nothing can show.
    static const struct {
        int32_t id;
        const char *name;
    } kNotYet[] = {{20, "Page Setup"}, {22, "Plot Style Manager"}};
    for (const auto &d : kNotYet)
        if (d.id == id) {
            log_printf(&app->active_document, "%s is not available.", d.name);
            app->dialog_id = 0;
            return;
        }
    // An id outside this short list, 0 included, ends with no dialog open.
    app->dialog_id = id == kDialogUnsaved || id == 13 || id == 26 || id == 27 ? id : 0;
}

FileDialogLayout filedlg_layout(const Application *app)
{
    FileDialogLayout l{};
    int32_t W = app->window_width, H = app->window_height;
    // Leaves 60 pixels free on each side until the size limit is reached. A 1280 x 800 window
    // gives 940 x 640 at (170, 80) before the drag offset is added.
    l.w = W - 120 < 940 ? W - 120 : 940;
    l.h = H - 120 < 640 ? H - 120 : 640;
    l.x = (W - l.w) / 2 + app->ui.dialog.drag_offset[kFileDialogSlot].dx;
    l.y = (H - l.h) / 2 + app->ui.dialog.drag_offset[kFileDialogSlot].dy;
    l.r = l.x + l.w;
    l.b = l.y + l.h;
    // A window narrower than 960 gives a dialog narrower than 840, since w is then W - 120. That
    // is the same limit filedlg_list_width tests, and the two must change together or the list and
    // the places panel stop lining up.
    bool narrow = W < 960;
    l.L = narrow ? 174 : 194;
    l.places_w = narrow ? 164 : 184;
    // 226 pixels go to the parts above and below the rows, and a row is 20 high: a height of 640
    // gives 414 / 20 = 20 rows. A window height of 366 is the first that fits one row, as (246 -
    // 226) / 20 = 1.
    l.rows = H < 366 ? 0 : (l.h - 226) / 20;
    if (l.rows < 0) l.rows = 0;
    l.list_x = l.x + l.L + 14;
    l.list_w = filedlg_list_width(&app->ui.file_dialog, l.w);
    l.preview = preview_mode(&app->ui.file_dialog);
    return l;
}

bool filedlg_multi_select_allowed(const FileDialogState *fd)
{
    // Leaves plain Open as the one mode with several selected files. Elsewhere the highlighted row
    // is fd->current and the selected flags stay clear.
    return !fd->save && !fd->module_field && !fd->insert_block && !fd->linetypes && !fd->layout_pdf &&
           !fd->import && !fd->export_mode && !fd->folder && !fd->rendered_png && !fd->raster_image &&
           !fd->plot_style;
}

int32_t filedlg_type_list(bool save, bool import, int32_t out[6])
{
    // Gives 3 items when saving, 4 when opening and 6 when opening for import, which is the size
    // the caller's array must have.
    int32_t n = 0;
    if (!save) out[n++] = kFileTypeAll;
    out[n++] = kFileTypeDxf;
    out[n++] = kFileTypeDwg;
    out[n++] = kFileTypeBinaryDxf;
    if (import) {
        out[n++] = kFileTypeStl;
        out[n++] = kFileTypeSvg;
    }
    return n;
}

const char *filedlg_type_label(int32_t type)
{
    switch (type) {
    case kFileTypeAll: return "Auto / All supported";
    case kFileTypeDxf: return "DXF ASCII - native";
    case kFileTypeDwg: return "DWG - Ostrel";
    case kFileTypeStl: return "STL";
    case kFileTypeSvg: return "SVG";
    case kFileTypeBinaryDxf: return "DXF binary - Ostrel";
    default: return "";
    }
}

int32_t filedlg_version_list(const FileDialogState *fd, int32_t out[10])
{
    int32_t n = 0;
    if (!fd->save) out[n++] = 0;
    // A binary DXF cannot be saved as 1009 here, so that entry is left out of the list.
    // filedlg_open and filedlg_set_type keep to the same rule by moving 1009 up to 1012.
    for (int32_t v : kVersionOrder)
        if (!(fd->save && fd->type == kFileTypeBinaryDxf && v == 1009)) out[n++] = v;
    return n;
}

int32_t filedlg_list_width(const FileDialogState *fd, int32_t w)
{
    // With a preview the list gets half of the free width: a dialog 940 wide leaves 706, so 353
    // for the list, and the preview pane in filedlg_draw works out to 353 too. Without one the
    // list takes 706 + 12 = 718.
    int32_t free_w = w < 840 ? w - 40 - 174 : w - 40 - 194;
    return preview_mode(fd) ? free_w / 2 : free_w + 12;
}

void filedlg_open(Application *app, bool save)
{
    FileDialogState *fd = dlg(app);
    Document *doc = &app->active_document;
    app->ui.file_dialog_open = 1;
    // Resets the state to a plain open or save. A caller that wants a special mode must set its
    // flag after this call and list the folder again, as pdf_export_start does, because the flags
    // are cleared below and the listing here uses the plain filter.
    fd->module_field = 0;
    fd->show_hidden = 0;
    fd->save = save ? 1 : 0;
    fd->place_scroll = 0;
    places_read(app);
    if (save) {
        fd->type = doc->options.save_format;
        // The document's stored format may be one that this dialog does not save, and then ASCII
        // DXF is used.
        if (fd->type != kFileTypeDxf && fd->type != kFileTypeDwg && fd->type != kFileTypeBinaryDxf)
            fd->type = kFileTypeDxf;
        fd->version = doc->options.save_dxf_version;
        if (!dxf_version_supported(fd->version)) fd->version = 1032;
        // A DXF version too old for what the drawing holds is raised to 1032 and not just to the
        // minimum: with a need of 1021 and a stored 1015, the result is 1032. DWG skips this
        // check.
        int need = dxf_store_min_version(&doc->drawing);
        if (fd->type != kFileTypeDwg && fd->version > 0 && fd->version < need) fd->version = 1032;
        // Runs after the minimum check, so 1009 gets here only if the drawing's contents allow it,
        // and the step up to 1012 cannot fall below what they need.
        if (fd->type == kFileTypeBinaryDxf && fd->version == 1009) fd->version = 1012;
    } else {
        fd->type = kFileTypeAll;
        fd->version = 0;
    }
    fd->selector = 0;
    fd->insert_block = fd->linetypes = fd->layout_pdf = fd->import = fd->export_mode = 0;
    fd->folder = fd->rendered_png = fd->raster_image = fd->plot_style = 0;
    fd->confirmed[0] = 0;
    fd->name[0] = 0;
    fd->message[0] = 0;
    // The folder is kept from one opening to the next, so a starting folder is picked only while
    // the path is still empty: the examples folder if it exists, else the program's own folder,
    // else ".". The open document's folder then replaces that choice if its path has one.
    if (!fd->folder_path[0]) {
        struct stat st;
        if (doc->examples_folder[0] && stat(doc->examples_folder, &st) == 0 && S_ISDIR(st.st_mode)) {
            str_copy_bounded(fd->folder_path, sizeof fd->folder_path, doc->examples_folder);
        } else {
            // SDL_GetBasePath may return null and its result belongs to the caller, so it is
            // copied before being freed.
            char *base = SDL_GetBasePath();
            str_copy_bounded(fd->folder_path, sizeof fd->folder_path, base && base[0] ? base : ".");
            SDL_free(base);
        }
        const char *slash = strrchr(doc->file_path, '/');
        if (doc->file_path[0] && slash) {
            size_t n = (size_t)(slash - doc->file_path);
            // For a file directly under the root, such as "/plan.dxf", the slash is at offset 0.
            // Keeping one character gives "/" where an empty path would result.
            if (n == 0) n = 1;
            if (n < sizeof fd->folder_path) {
                memcpy(fd->folder_path, doc->file_path, n);
                fd->folder_path[n] = 0;
            }
        }
    }
    if (save) str_copy_bounded(fd->name, sizeof fd->name, fd->type == kFileTypeDwg ? "drawing.dwg" : "drawing.dxf");
    ui_registries_reset(app);
    filedlg_refresh(app);
    menus_close(app);
    app->view_dirty = 1;
}

void pdf_export_start(Application *app, int32_t return_dialog)
{
    Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    // active_layout counts from 1, with layouts[active_layout - 1] as its entry; 0 or less means
    // that no layout is active.
    if (d->active_layout <= 0 || d->active_layout > d->layout_count) {
        log_printf(doc, "Select a layout before exporting PDF.");
        return;
    }
    FileDialogState *fd = dlg(app);
    // Read again in file_dialog_close, where the value 20 brings that dialog back after the export
    // dialog closes.
    fd->pdf_return_dialog = return_dialog;
    app->dialog_id = 0;
    filedlg_open(app, true);
    // Must follow filedlg_open, which clears this flag and writes a default drawing name. The
    // second refresh below is needed because the first one listed drawings and not PDF files.
    fd->layout_pdf = 1;
    char base[96];
    str_copy_bounded(base, sizeof base, d->layouts[d->active_layout - 1].name);
    // The layout name becomes a file name, so path separators and characters that some file
    // systems refuse turn into underscores: "A/1" is offered as "A_1.pdf".
    for (char *c = base; *c; ++c)
        if (strchr("/\\:*?\"<>|", *c)) *c = '_';
    snprintf(fd->name, sizeof fd->name, "%s.pdf", base);
    filedlg_refresh(app);
    app->view_dirty = 1;
}

void filedlg_refresh(Application *app)
{
    char msg[kFileOpMessageSize] = "";
    // The listing runs between file_op_begin and file_op_end so that filedlg_list_folder can stop
    // when file_op_check says so. The message from file_op_end is set last, because a completed
    // listing clears the message line.
    file_op_begin("Reading folder", kFileOpPreviewLimitMs);
    if (file_op_check(nullptr, 0)) filedlg_list_folder(app);
    file_op_check(nullptr, 0);
    if (!file_op_end(true, msg, sizeof msg) && msg[0]) set_message(app, msg);
}

void filedlg_list_folder(Application *app)
{
    FileDialogState *fd = dlg(app);
    // The old list and preview go first, so an early return below leaves an empty list with no
    // current entry and not rows from another folder.
    filedlg_preview_drop(app);
    free(fd->entries);
    fd->entries = nullptr;
    fd->entry_count = fd->entry_capacity = 0;
    fd->entry_scroll = 0;
    fd->current = fd->anchor = -1;
    fd->list_focus = 0;
    char real[PATH_MAX];
    // Resolves links and the ".." that the Up button and the parent entry append, so "/home/a/.."
    // is stored as "/home" and the path does not grow with each step. If it fails the path stays
    // as it was, and opendir decides whether it can be read.
    if (realpath(fd->folder_path, real)) {
        // A cut-off path could name a different folder, so a result that does not fit is refused
        // before it is copied.
        if (strlen(real) >= kFileDialogPathSize) {
            set_message(app, "Folder path is too long.");
            return;
        }
        str_copy_bounded(fd->folder_path, sizeof fd->folder_path, real);
    }
    DIR *dir = opendir(fd->folder_path);
    if (!dir) {
        set_message(app, "Cannot read this folder.");
        return;
    }
    bool complete = true;
    char full[kFileDialogPathSize + kFileDialogNameSize + 2];
    struct dirent *de;
    while ((de = readdir(dir)) != nullptr) {
        char msg[kFileOpMessageSize];
        if (!file_op_check(msg, sizeof msg)) {
            set_message(app, msg);
            complete = false;
            break;
        }
        const char *name = de->d_name;
        if (strcmp(name, ".") == 0) continue;
        // ".." is kept even when hidden names are off, because it is the list's own way up.
        if (!fd->show_hidden && name[0] == '.' && strcmp(name, "..") != 0) continue;
        snprintf(full, sizeof full, "%s/%s", fd->folder_path, name);
        struct stat st;
        // stat follows links, so a link to a folder is listed as a folder. If stat fails, as for a
        // broken link, the entry counts as a file and must still pass the name filters below.
        bool is_folder = stat(full, &st) == 0 && S_ISDIR(st.st_mode);
        if (!is_folder && fd->folder) continue;
        // Files for a module field are chosen by the form's hook; with no hook installed the list
        // shows folders alone.
        if (!is_folder && fd->module_field && !(g_filedlg_form_hooks.lists && g_filedlg_form_hooks.lists(app, name)))
            continue;
        if (!is_folder && !fd->module_field && !listed_file(fd, name)) continue;
        // Tested before an entry is added, so the entries already read stay and are still sorted.
        // They are the first ones readdir returned, not the first by name.
        if (fd->entry_count == kFileDialogListLimit) {
            set_message(app, "Folder list limited to 20000 entries; choose a subfolder or filter.");
            complete = false;
            break;
        }
        if (fd->entry_count == fd->entry_capacity) {
            // Doubles from 128 but stops at the list limit, so the array never grows past what the
            // check above lets in.
            int32_t cap = fd->entry_capacity ? fd->entry_capacity * 2 : 128;
            if (cap > kFileDialogListLimit) cap = kFileDialogListLimit;
            // The result goes into its own pointer because realloc leaves the old block in place
            // when it fails; the entries read so far remain usable and owned by fd.
            void *grown = realloc(fd->entries, (size_t)cap * sizeof(FileDialogEntry));
            if (!grown) {
                set_message(app, "Insufficient memory to list this folder.");
                complete = false;
                break;
            }
            fd->entries = (FileDialogEntry *)grown;
            fd->entry_capacity = cap;
        }
        FileDialogEntry *e = &fd->entries[fd->entry_count++];
        str_copy_bounded(e->name, sizeof e->name, name);
        e->is_folder = is_folder ? 1 : 0;
        e->selected = 0;
    }
    closedir(dir);
    if (fd->entry_count > 1) qsort(fd->entries, (size_t)fd->entry_count, sizeof(FileDialogEntry), entry_compare);
    // A listing that was stopped or cut short keeps its message, so the user can tell that the
    // rows are not the whole folder.
    if (complete) fd->message[0] = 0;
}

void filedlg_select(Application *app, int32_t index, uint16_t mods)
{
    FileDialogState *fd = dlg(app);
    if (index < 0 || index >= fd->entry_count) return;
    bool open_mode = filedlg_multi_select_allowed(fd);
    fd->current = index;
    // In plain Open this gives the keyboard to the list, so Space and Ctrl+A act on entries and
    // not on the filename field. In the other modes typing keeps going to the field.
    fd->list_focus = open_mode ? 1 : 0;
    FileDialogEntry *e = &fd->entries[index];
    bool shift = (mods & KMOD_SHIFT) != 0, ctrl = (mods & KMOD_CTRL) != 0;
    if (open_mode && !e->is_folder) {
        if (shift) {
            if (!ctrl)
                for (int32_t i = 0; i < fd->entry_count; ++i) fd->entries[i].selected = 0;
            // The range runs from the anchor, which stays put when it is already set. With anchor
            // 3, Shift on 7 selects 3 to 7, and Shift on 5 afterwards selects 3 to 5. With Ctrl
            // held too, the earlier selection is kept and the range is added. Folders inside the
            // range are skipped.
            int32_t a = fd->anchor >= 0 ? fd->anchor : index;
            int32_t lo = a < index ? a : index, hi = a < index ? index : a;
            for (int32_t i = lo; i <= hi; ++i)
                if (!fd->entries[i].is_folder) fd->entries[i].selected = 1;
            if (fd->anchor < 0) fd->anchor = index;
        } else if (ctrl) {
            e->selected = e->selected ? 0 : 1;
            fd->anchor = index;
        } else {
            for (int32_t i = 0; i < fd->entry_count; ++i) fd->entries[i].selected = 0;
            e->selected = 1;
            fd->anchor = index;
        }
    } else {
        // Covers a folder in plain Open and any entry in the single-choice modes. No file stays
        // selected and the anchor is gone, so the next Shift click starts a new range at its own
        // row.
        for (int32_t i = 0; i < fd->entry_count; ++i) fd->entries[i].selected = 0;
        fd->anchor = -1;
    }
    str_copy_bounded(fd->name, sizeof fd->name, e->name);
    // In plain Open the field must not show a name when nothing is selected, which happens after
    // choosing a folder or after Ctrl takes away the last selected file.
    if (open_mode && selected_files(fd) == 0) fd->name[0] = 0;
    fd->confirmed[0] = 0;
    fd->message[0] = 0;
}

void filedlg_set_type(Application *app, int32_t type)
{
    FileDialogState *fd = dlg(app);
    fd->type = type;
    fd->selector = 0;
    if (fd->save) {
        if (type == kFileTypeBinaryDxf && fd->version == 1009) fd->version = 1012;
        const char *ext = extension_of(fd->name);
        if (strcasecmp(ext, ".dxf") == 0 || strcasecmp(ext, ".dwg") == 0) {
            // Swaps a known drawing extension and leaves the rest of the name: "plan.v2.dxf"
            // becomes "plan.v2.dwg", while "plan" and "plan.txt" stay as typed. The copy is
            // bounded by the room left after the offset.
            size_t at = (size_t)(ext - fd->name);
            str_copy_bounded(fd->name + at, sizeof fd->name - at, type == kFileTypeDwg ? ".dwg" : ".dxf");
        }
    }
    // The type decides which files listed_file lets through, so the folder is listed again. That
    // also drops the preview, which was read using the old type.
    filedlg_refresh(app);
    app->view_dirty = 1;
}

void file_dialog_close(Application *app)
{
    FileDialogState *fd = dlg(app);
    Document *doc = &app->active_document;
    ui_registries_reset(app);
    app->view_dirty = 1;
    // The modes are checked in order and the first match returns. The module field comes first and
    // clears folder too, since otherwise a folder picked for a module would later be taken for the
    // library folder choice. Each branch clears its flag and the open state before the next dialog
    // is brought up.
    if (fd->module_field) {
        fd->module_field = 0;
        fd->folder = 0;
        app->ui.file_dialog_open = 0;
        if (g_filedlg_form_hooks.close) g_filedlg_form_hooks.close(app);
        return;
    }
    if (fd->plot_style) {
        fd->plot_style = 0;
        app->ui.file_dialog_open = 0;
        filedlg_reopen_dialog(app, 22);
        return;
    }
    if (fd->rendered_png) {
        fd->rendered_png = 0;
        app->ui.file_dialog_open = 0;
        filedlg_reopen_dialog(app, fd->png_return_dialog);
        return;
    }
    if (fd->folder) {
        fd->folder = 0;
        app->ui.file_dialog_open = 0;
        filedlg_reopen_dialog(app, 26);
        return;
    }
    // Taken before the flag is cleared, because the return to dialog 20 is decided after the file
    // dialog has been marked closed.
    bool was_pdf = fd->layout_pdf;
    app->ui.file_dialog_open = 0;
    fd->layout_pdf = 0;
    if (was_pdf && fd->pdf_return_dialog == 20) filedlg_reopen_dialog(app, 20);
    // If the save was asked for on the way to something else, closing with this flag still set
    // gives up that plan as well: the command is cancelled, and a pending save prompt and a
    // running close-all are ended.
    if (fd->save_before_continue) {
        command_cancel(doc);
        fd->save_before_continue = 0;
        if (app->save_prompt_pending) {
            app->save_prompt_pending = 0;
            app->closing_all = 0;
            if (app->dialog_id == kDialogUnsaved) app->dialog_id = 0;
        }
    }
    if (fd->linetypes) {
        fd->linetypes = 0;
        filedlg_reopen_dialog(app, 13);
    }
}

void filedlg_preview_drop(Application *app)
{
    FileDialogState *fd = dlg(app);
    // With no renderer the pointer is just forgotten, since SDL destroys a renderer's textures
    // together with it.
    if (fd->preview_texture && app->renderer) SDL_DestroyTexture((SDL_Texture *)fd->preview_texture);
    fd->preview_texture = nullptr;
    if (fd->preview_drawing) {
        // The struct came from calloc in filedlg_preview, so its contents are released first and
        // then the struct. Clearing every pointer and preview_valid makes a second call harmless
        // and forces a new read on the next draw.
        drawing_free(fd->preview_drawing);
        free(fd->preview_drawing);
    }
    fd->preview_drawing = nullptr;
    fd->preview_valid = 0;
    fd->preview_path[0] = 0;
    fd->preview_message[0] = 0;
    fd->preview_w = fd->preview_h = 0;
}

void filedlg_release(Application *app)
{
    FileDialogState *fd = dlg(app);
    filedlg_preview_drop(app);
    free(fd->entries);
    fd->entries = nullptr;
    fd->entry_count = fd->entry_capacity = 0;
    free(fd->places);
    fd->places = nullptr;
    fd->place_count = 0;
}

bool filedlg_name_path(const FileDialogState *fd, char *out, size_t size)
{
    const char *n = fd->name;
    // Accepts a leading slash or backslash, or a drive such as "C:/". "C:plan" does not count and
    // is joined to the current folder.
    bool absolute = n[0] == '/' || n[0] == '\\' ||
                    (isalpha((unsigned char)n[0]) && n[1] == ':' && (n[2] == '/' || n[2] == '\\'));
    int k = absolute ? snprintf(out, size, "%s", n) : snprintf(out, size, "%s/%s", fd->folder_path, n);
    // False when the path was cut off, so callers never work on a shortened path that names
    // another file.
    return k >= 0 && (size_t)k < size;
}

// Clicks.

void filedlg_click(Application *app, int32_t x, int32_t y, int32_t clicks)
{
    FileDialogState *fd = dlg(app);
    FileDialogLayout l = filedlg_layout(app);
    uint16_t mods = (uint16_t)SDL_GetModState();
    // An open selector list lies over the other controls, so it gets the press before them. A
    // press beside it just closes it and does nothing else.
    if (fd->selector) {
        int32_t items[10];
        int32_t n = selector_items(fd, items);
        int32_t bx = fd->selector == 1 ? l.x + 14 : l.x + 228;
        // The same geometry as in filedlg_draw: rows of 22 pixels stacked upwards from the button.
        // With 4 items the list starts 88 above it, and a press 50 below its top is row 50 / 22 =
        // 2.
        int32_t bottom = l.b - 130, top = bottom - 22 * n;
        if (x >= bx && x < bx + 244 && y >= top && y < bottom) {
            int32_t v = items[(y - top) / 22];
            if (fd->selector == 1) {
                filedlg_set_type(app, v);
            } else {
                fd->version = v;
                // The version is passed to the reader but is not part of the preview's cache test,
                // so the old preview must be dropped here to be read again.
                filedlg_preview_drop(app);
            }
        }
        fd->selector = 0;
        app->view_dirty = 1;
        return;
    }
    if (x >= l.r - 44 && x < l.r - 10 && y > l.y + 4 && y <= l.y + 34) {
        file_dialog_close(app);
        return;
    }
    if (rect_has(l.x + 14, l.y + 34, 44, 30, x, y)) {
        char up[kFileDialogPathSize];
        // If the path with "/.." does not fit, the press does nothing; filedlg_list_folder
        // resolves the ".." afterwards.
        if ((size_t)snprintf(up, sizeof up, "%s/..", fd->folder_path) < sizeof up) go_to(app, up);
        return;
    }
    if (rect_has(l.r - 102, l.y + 34, 88, 30, x, y)) {
        places_read(app);
        filedlg_refresh(app);
        return;
    }
    int32_t rows_y = l.y + 96;
    // The last 18 pixels of the column belong to the scrollbar and are left out. A press on an
    // empty row below the last place is taken and ignored.
    if (x >= l.x + 10 && x < l.x + 10 + l.places_w - 18 && y >= rows_y && y < rows_y + 20 * l.rows) {
        int32_t i = (y - rows_y) / 20 + fd->place_scroll;
        if (i < fd->place_count) {
            char path[kFileDialogPathSize];
            str_copy_bounded(path, sizeof path, fd->places[i].path);
            go_to(app, path);
        }
        return;
    }
    if (x >= l.list_x && x < l.list_x + l.list_w - 18 && y >= rows_y && y < rows_y + 20 * l.rows) {
        int32_t i = (y - rows_y) / 20 + fd->entry_scroll;
        if (i >= fd->entry_count) return;
        bool open_mode = filedlg_multi_select_allowed(fd);
        // Must be read before filedlg_select moves the current entry to this row; otherwise a
        // first click would already look like a second one.
        bool was_current = fd->current == i;
        bool plain = !(mods & (KMOD_SHIFT | KMOD_CTRL));
        FileDialogEntry *e = &fd->entries[i];
        if (clicks > 1 && plain) {
            // A double click on a file that is already selected leaves the selection alone, so a
            // group of selected files can be accepted together. Any other entry is made the sole
            // choice first.
            if (!(open_mode && !e->is_folder && e->selected)) filedlg_select(app, i, 0);
            filedlg_accept(app);
            return;
        }
        filedlg_select(app, i, mods);
        // One plain click enters a folder. In the single-choice modes a plain click on the row
        // that was already current accepts it, even if the two clicks were too far apart to count
        // as a double click.
        if (fd->entries[i].is_folder && plain) filedlg_accept(app);
        else if (was_current && !open_mode && plain) filedlg_accept(app);
        return;
    }
    if (rect_has(l.r - 256, l.b - 109, 240, 18, x, y)) {
        fd->show_hidden = fd->show_hidden ? 0 : 1;
        filedlg_refresh(app);
        return;
    }
    if (drawing_mode(fd) && rect_has(l.x + 14, l.b - 130, 200, 30, x, y)) {
        if (fd->export_mode) {
            // Export has two formats, so the button switches between them and opens no list. When
            // saving, a known drawing or export extension in the name follows the switch.
            int32_t t = fd->type == kFileTypeStl ? kFileTypeSvg : kFileTypeStl;
            fd->type = t;
            const char *ext = extension_of(fd->name);
            if (fd->save && (strcasecmp(ext, ".dxf") == 0 || strcasecmp(ext, ".dwg") == 0 ||
                             strcasecmp(ext, ".stl") == 0 || strcasecmp(ext, ".svg") == 0)) {
                size_t at = (size_t)(ext - fd->name);
                str_copy_bounded(fd->name + at, sizeof fd->name - at, t == kFileTypeStl ? ".stl" : ".svg");
            }
            filedlg_refresh(app);
        } else {
            fd->selector = 1;
        }
        app->view_dirty = 1;
        return;
    }
    // The version list opens for the same types whose version filedlg_preview hands to the reader.
    if (drawing_mode(fd) && !fd->export_mode &&
        (fd->type == kFileTypeAll || fd->type == kFileTypeDxf || fd->type == kFileTypeBinaryDxf) &&
        rect_has(l.x + 228, l.b - 130, 220, 30, x, y)) {
        fd->selector = 2;
        app->view_dirty = 1;
        return;
    }
    if (rect_has(l.x + 94, l.b - 80, l.w - 106, 28, x, y)) {
        fd->list_focus = 0;
        field_click(app, x, y, (mods & KMOD_SHIFT) != 0);
        return;
    }
    if (rect_has(l.r - 190, l.b - 36, 80, 30, x, y)) {
        filedlg_accept(app);
        return;
    }
    if (rect_has(l.r - 100, l.b - 36, 85, 30, x, y)) file_dialog_close(app);
}

// Keys.

void filedlg_key(Application *app, int32_t key, uint16_t mods)
{
    FileDialogState *fd = dlg(app);
    bool open_mode = filedlg_multi_select_allowed(fd);
    if (key == SDLK_ESCAPE) {
        // The first Esc closes an open selector list, and the next one closes the dialog.
        if (fd->selector) fd->selector = 0;
        else file_dialog_close(app);
        app->view_dirty = 1;
        return;
    }
    if (fd->selector) {
        int32_t items[10];
        int32_t n = selector_items(fd, items);
        if (fd->selector == 1) {
            int32_t at = 0;
            for (int32_t i = 0; i < n; ++i)
                if (items[i] == fd->type) at = i;
            // Adding n before the modulo keeps Up from going negative: with 4 items at row 0, (0 +
            // 4 - 1) % 4 = 3, the last one. The arrows change the type without listing the folder;
            // Enter does that through filedlg_set_type.
            if (key == SDLK_DOWN) fd->type = items[(at + 1) % n];
            else if (key == SDLK_UP) fd->type = items[(at + n - 1) % n];
            else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) filedlg_set_type(app, fd->type);
        } else {
            bool binary = fd->type == kFileTypeBinaryDxf;
            // Steps to the next older version and wraps to 1032 where this mode has no such entry:
            // at 0 when saving, and at 1009 for binary DXF.
            auto older = [&](int32_t v) {
                int32_t o = dxf_version_older(v, !fd->save && !binary);
                if (fd->save && o == 0) o = 1032;
                if (binary && o == 1009) o = 1032;
                return o;
            };
            if (key == SDLK_DOWN) {
                fd->version = older(fd->version);
            } else if (key == SDLK_UP) {
                int32_t v = fd->version;
                // There is no step towards newer versions, so Up goes round the older chain until
                // the next step would return to the start. From 1032 when saving ASCII DXF, that
                // stops at 1009. The bound ends the loop if the chain never comes back to the
                // starting value.
                for (int32_t k = 0; k < 11; ++k) {
                    int32_t next = older(v);
                    if (next == fd->version) break;
                    v = next;
                }
                fd->version = v;
            } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                fd->selector = 0;
                filedlg_preview_drop(app);
            }
        }
        app->view_dirty = 1;
        return;
    }
    if (open_mode && fd->list_focus) {
        if ((mods & KMOD_CTRL) && key == SDLK_a) {
            for (int32_t i = 0; i < fd->entry_count; ++i) fd->entries[i].selected = !fd->entries[i].is_folder;
            return;
        }
        if (key == SDLK_SPACE) {
            // Passing Ctrl makes Space toggle the current entry without touching the others. SDL
            // reports the same key again as text input, hence the swallow_space mark. With no
            // current entry, filedlg_select returns at once.
            filedlg_select(app, fd->current, KMOD_CTRL);
            app->ui.dialog.swallow_space = 1;
            return;
        }
    }
    // The filename field sees the key first when it has the focus. An edit voids confirmed, since
    // that was set for the earlier name.
    if (!fd->list_focus && field_edit_key(app, key, mods)) {
        fd->confirmed[0] = 0;
        return;
    }
    if (key == SDLK_BACKSPACE) {
        // Removes a whole UTF-8 character: bytes of the form 10xxxxxx are passed over to reach the
        // lead byte. For "é", stored as C3 A9, n goes from 2 to 1 and the cut is made at byte 0.
        size_t n = strlen(fd->name);
        while (n > 0 && ((uint8_t)fd->name[n - 1] & 0xC0) == 0x80) --n;
        if (n > 0) fd->name[n - 1] = 0;
        fd->confirmed[0] = 0;
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        filedlg_accept(app);
        return;
    }
    if ((key == SDLK_UP || key == SDLK_DOWN) && fd->entry_count > 0) {
        int32_t i = fd->current + (key == SDLK_UP ? -1 : 1);
        // With no current entry either arrow starts at the first row; after that the ends of the
        // list hold the position without wrapping.
        if (fd->current < 0) i = 0;
        if (i < 0) i = 0;
        if (i >= fd->entry_count) i = fd->entry_count - 1;
        // In plain Open a bare arrow moves just the outline and leaves the selected files alone.
        // With Shift or Ctrl, and in the single-choice modes, the move goes through filedlg_select
        // and changes the choice.
        if (open_mode && !(mods & (KMOD_SHIFT | KMOD_CTRL))) {
            fd->current = i;
            fd->list_focus = 1;
        } else {
            filedlg_select(app, i, mods);
        }
        scroll_to_current(app);
        app->view_dirty = 1;
    }
}

// Drawing.

void filedlg_draw(Application *app)
{
    FileDialogState *fd = dlg(app);
    // The positions below are repeated as numbers in filedlg_click, so moving a control means
    // changing both. The open selector list is painted last because it covers other controls.
    FileDialogLayout l = filedlg_layout(app);
    int32_t x = l.x, y = l.y, w = l.w, h = l.h, r = l.r, b = l.b;
    ui_dialog_frame(app, x, y, w, h, mode_title(fd));
    ui_rect_outline(app, r - 32, y + 10, 20, 20, 0);
    ui_button(app, x + 14, y + 34, 44, "Up");
    ui_button(app, r - 102, y + 34, 88, "Refresh");
    ui_panel(app, x + 66, y + 36, w - 176, 26, false);
    // Text widths are counted in characters of 8 pixels: a dialog 940 wide shows (940 - 194) / 8 =
    // 93 characters of the path.
    ui_text_clip(app, x + 74, y + 42, fd->folder_path, 0, (w - 194) / 8);

    // places
    int32_t rows = l.rows;
    ui_panel(app, x + 10, y + 68, l.places_w, h - 204, false);
    ui_rect_fill(app, x + 12, y + 72, l.places_w - 4, 20, 8);
    ui_text(app, x + 18, y + 74, "Places / Drives", 7);
    for (int32_t k = 0; k < rows; ++k) {
        int32_t i = fd->place_scroll + k;
        if (i >= fd->place_count) break;
        int32_t ry = y + 96 + 20 * k;
        bool here = strcmp(fd->places[i].path, fd->folder_path) == 0;
        if (here) ui_rect_fill(app, x + 12, ry, l.places_w - 22, 20, 5);
        draw_folder_icon(app, x + 18, ry + 3);
        ui_text_clip(app, x + 40, ry + 2, fd->places[i].label, here ? 7 : 0, (l.places_w - 52) / 8);
    }
    if (rows > 0) ui_scrollbar(app, x + 10 + l.places_w - 20, y + 96, 18, 20 * rows, &fd->place_scroll, fd->place_count, rows);

    // the list
    ui_panel(app, x + l.L + 10, y + 68, w - l.L - 24, h - 204, false);
    ui_rect_fill(app, l.list_x, y + 72, l.list_w, 20, 8);
    ui_text(app, l.list_x + 24, y + 74, "Name", 7);
    bool open_mode = filedlg_multi_select_allowed(fd);
    for (int32_t k = 0; k < rows; ++k) {
        int32_t i = fd->entry_scroll + k;
        if (i >= fd->entry_count) break;
        const FileDialogEntry *e = &fd->entries[i];
        int32_t ry = y + 96 + 20 * k;
        // Plain Open fills the selected rows and outlines the current one if it is not selected,
        // so the keyboard position stays visible. The other modes fill the current row.
        bool filled = open_mode ? e->selected != 0 : i == fd->current;
        if (filled) ui_rect_fill(app, l.list_x, ry, l.list_w - 20, 20, 5);
        else if (open_mode && i == fd->current) ui_rect_outline(app, l.list_x, ry, l.list_w - 20, 20, 5);
        if (e->is_folder) draw_folder_icon(app, l.list_x + 4, ry + 3);
        else draw_page_icon(app, l.list_x + 4, ry + 3);
        ui_text_clip(app, l.list_x + 24, ry + 2, e->name, filled ? 7 : 0, (l.list_w - 46) / 8);
    }
    if (rows > 0)
        ui_scrollbar(app, l.list_x + l.list_w - 18, y + 96, 18, 20 * rows, &fd->entry_scroll, fd->entry_count, rows);

    if (l.preview && rows > 0) {
        int32_t px = x + l.L + l.list_w + 26, pw = w - l.L - l.list_w - 40, ph = rows * 20 + 24;
        // Drawing the preview may read a file, so it runs under its own time limit. If the
        // operation was stopped, the partial preview is dropped and not kept in the cache.
        file_op_begin("File preview", kFileOpPreviewLimitMs);
        filedlg_preview(app, px, y + 72, pw, ph);
        char msg[kFileOpMessageSize];
        if (!file_op_end(true, msg, sizeof msg)) filedlg_preview_drop(app);
    }

    ui_checkbox(app, r - 256, b - 109, 240, 18, "Show hidden folders", fd->show_hidden != 0);
    // type and version
    char label[128];
    if (fd->raster_image || fd->rendered_png || fd->layout_pdf) {
        const char *t = fd->raster_image ? "Type: PNG / JPEG / BMP" : fd->rendered_png ? "Type: PNG (*.png)" : "Type: PDF (*.pdf)";
        ui_text(app, x + 14, b - 122, t, 0);
        ui_text(app, x + 228, b - 122,
                fd->raster_image ? "External image reference" : fd->rendered_png ? "Rendered view" : "Vector PDF", 0);
    } else if (drawing_mode(fd)) {
        snprintf(label, sizeof label, "%s  v", filedlg_type_label(fd->type));
        ui_button(app, x + 14, b - 130, 200, fd->export_mode ? filedlg_type_label(fd->type) : label);
        char vb[64];
        if (fd->export_mode || fd->type == kFileTypeStl || fd->type == kFileTypeSvg) {
            ui_text(app, x + 228, b - 122, "Native export", 0);
        } else if (fd->type == kFileTypeDwg) {
            snprintf(label, sizeof label, "Version: %s  v", fd->save ? "2018" : "Auto");
            ui_button(app, x + 228, b - 130, 220, label);
        } else {
            snprintf(label, sizeof label, "Version: %s  v", fd->version ? dxf_version_name(fd->version) : "Auto");
            ui_button(app, x + 228, b - 130, 220, label);
        }
        (void)vb;
    }
    // name, hint, buttons
    ui_text(app, x + 14, b - 75, fd->folder ? "Folder:" : "Filename:", 0);
    ui_panel(app, x + 94, b - 80, w - 106, 28, false);
    ui_text_field(app, x + 102, b - 73, w - 124, 20, fd->name, !fd->list_focus, 0);
    char hint[256];
    // A message takes the place of the key hints until it is cleared, for example by selecting an
    // entry or by a complete listing.
    if (fd->message[0]) {
        ui_text_clip(app, x + 14, b - 46, fd->message, 1, (w - 28) / 8);
    } else {
        if (open_mode)
            snprintf(hint, sizeof hint, "%d selected. Ctrl: add/remove; Shift: range; Ctrl+A: all. Enter opens.",
                     (int)selected_files(fd));
        else
            snprintf(hint, sizeof hint, "Select a file, then Enter. Click a folder to browse. Esc closes.");
        ui_text_clip(app, x + 14, b - 46, hint, 0, (w - 28) / 8);
    }
    ui_button(app, r - 190, b - 36, 80, accept_label(fd));
    ui_button(app, r - 100, b - 36, 85, "Cancel");
    // an open selector list above its button
    if (fd->selector) {
        int32_t items[10];
        int32_t n = selector_items(fd, items);
        int32_t bx = fd->selector == 1 ? x + 14 : x + 228;
        // Must match the rectangle that filedlg_click tests, or a press would pick a different row
        // from the one shown.
        int32_t bottom = b - 130, top = bottom - 22 * n;
        ui_panel(app, bx, top, 244, 22 * n, false);
        char buf[64];
        for (int32_t i = 0; i < n; ++i) {
            bool cur = fd->selector == 1 ? items[i] == fd->type : items[i] == fd->version;
            if (cur) ui_rect_fill(app, bx + 2, top + 22 * i, 240, 22, 5);
            const char *t = fd->selector == 1 ? filedlg_type_label(items[i]) : version_label(items[i], buf, sizeof buf);
            ui_text_clip(app, bx + 8, top + 22 * i + 3, t, cur ? 7 : 0, 29);
        }
    }
}

void filedlg_preview(Application *app, int32_t x, int32_t y, int32_t w, int32_t h)
{
    FileDialogState *fd = dlg(app);
    ui_rect_fill(app, x, y, w, h, 0);
    ui_rect_outline(app, x, y, w, h, 8);
    ui_text(app, x + 8, y + 8, "Preview", 7);
    if (!fd->name[0]) {
        filedlg_preview_drop(app);
        ui_text(app, x + 8, y + 36, fd->raster_image ? "Select an image" : "Select a drawing", 8);
        return;
    }
    char path[kFileDialogPathSize];
    if (!filedlg_name_path(fd, path, sizeof path)) return;
    struct stat st;
    // Only regular files are read: a FIFO or device would block the interface.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        filedlg_preview_drop(app);
        return;
    }
    uint8_t kind = fd->raster_image ? 1 : 0;
    // The picture area leaves 8 pixels at the left, right and bottom and 30 at the top for the
    // heading: a pane of 353 x 424 gives 337 x 386.
    int32_t tw = w - 16, th = h - 38;
    // The cached preview is reused while path, size and modification time are unchanged, so a
    // redraw does not read the file again. Type and version are not compared, so code that changes
    // them has to drop the preview itself.
    bool same = fd->preview_valid && fd->preview_kind == kind && strcmp(fd->preview_path, path) == 0 &&
                fd->preview_size == (uint64_t)st.st_size && fd->preview_mtime_s == (int64_t)st.st_mtim.tv_sec &&
                fd->preview_mtime_ns == (int64_t)st.st_mtim.tv_nsec;
    if (!same) {
        filedlg_preview_drop(app);
        // Set before the read, along with the key, so a file that fails to load is remembered as
        // failed and not read again on every frame.
        fd->preview_valid = 1;
        fd->preview_kind = kind;
        str_copy_bounded(fd->preview_path, sizeof fd->preview_path, path);
        fd->preview_size = (uint64_t)st.st_size;
        fd->preview_mtime_s = (int64_t)st.st_mtim.tv_sec;
        fd->preview_mtime_ns = (int64_t)st.st_mtim.tv_nsec;
        ++fd->preview_generation;
        if (kind == 1) {
            ImageBuffer img{};
            if (load_image(&img, path) && app->renderer) {
                SDL_Texture *t = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                                   img.width, img.height);
                if (t) {
                    // SDL copies the pixels into the texture, so the image buffer can be freed
                    // below whether or not a texture was made. The pitch is four bytes per pixel.
                    SDL_UpdateTexture(t, nullptr, img.pixels, img.width * 4);
                    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                    fd->preview_texture = t;
                    fd->preview_w = img.width;
                    fd->preview_h = img.height;
                }
            }
            image_free(&img);
        } else {
            // Owned here until the read succeeds, then handed to fd->preview_drawing, which
            // filedlg_preview_drop frees. On failure both the contents and the struct are released
            // on the spot.
            Drawing *d = (Drawing *)calloc(1, sizeof(Drawing));
            if (d) {
                drawing_init(d);
                char msg[kFileDialogMessageSize] = "";
                // A type with no reader format of its own, such as All, STL or SVG, passes 0; the
                // version is likewise passed just for All and the two DXF types.
                int32_t format = fd->type == kFileTypeDxf || fd->type == kFileTypeDwg || fd->type == kFileTypeBinaryDxf
                                     ? fd->type
                                     : 0;
                int32_t version = fd->type == kFileTypeAll || fd->type == kFileTypeDxf || fd->type == kFileTypeBinaryDxf
                                      ? fd->version
                                      : 0;
                file_op_begin("Drawing preview", kFileOpPreviewLimitMs);
                bool ok = drawing_file_open(path, d, format, version, msg, sizeof msg);
                char stop[kFileOpMessageSize] = "";
                // file_op_end stands to the left of && so that it runs even when the read failed;
                // otherwise the operation would stay open.
                ok = file_op_end(ok, stop, sizeof stop) && ok;
                if (ok) {
                    fd->preview_drawing = d;
                } else {
                    drawing_free(d);
                    free(d);
                    str_copy_bounded(fd->preview_message, sizeof fd->preview_message,
                                     msg[0] ? msg : stop[0] ? stop : "Preview unavailable");
                }
            }
        }
    }
    if (kind == 1) {
        if (!fd->preview_texture) {
            ui_text(app, x + 8, y + 36, "Image preview unavailable", 8);
            return;
        }
        // The margins alone use 16 x 38, so a smaller pane has no room for a picture and the scale
        // below would not be positive.
        if (w <= 16 || h <= 38) return;
        canvas_flush(app);
        for (int32_t cy = 0; cy < th; cy += 16)
            for (int32_t cx = 0; cx < tw; cx += 16) {
                // Grey squares show through the transparent parts of an image. Those at the right
                // and bottom edges are cut to fit: at a width of 337 the last column starts at 336
                // and is 1 pixel wide.
                int32_t g = ((cx / 16 + cy / 16) & 1) ? 64 : 96;
                canvas_set_colour(app, (uint8_t)g, (uint8_t)g, (uint8_t)g, 255);
                canvas_fill_rect(app, x + 8 + cx, y + 30 + cy, cx + 16 <= tw ? 16 : tw - cx, cy + 16 <= th ? 16 : th - cy);
            }
        // The smaller ratio keeps the whole image visible in its proportions: 674 x 386 in an area
        // of 337 x 386 gives min(1, 0.5) = 0.5, so 337 x 193, centred. Small images are enlarged.
        // A very thin one could round to 0, so each side is at least 1.
        double s = std::fmin((double)th / fd->preview_h, (double)tw / fd->preview_w);
        int32_t dw = (int32_t)lround(fd->preview_w * s), dh = (int32_t)lround(fd->preview_h * s);
        if (dw < 1) dw = 1;
        if (dh < 1) dh = 1;
        // SDL_RenderCopy draws directly, so the canvas is flushed first to put the squares under
        // the image and not over it.
        canvas_flush(app);
        SDL_Rect dst{x + 8 + (tw - dw) / 2, y + 30 + (th - dh) / 2, dw, dh};
        SDL_RenderCopy(app->renderer, (SDL_Texture *)fd->preview_texture, nullptr, &dst);
        char caption[64];
        snprintf(caption, sizeof caption, "Preview - %d x %d px", (int)fd->preview_w, (int)fd->preview_h);
        // Paints over the "Preview" heading drawn earlier so that the caption with the pixel size
        // can replace it.
        ui_rect_fill(app, x + 1, y + 4, w - 2, 22, 0);
        ui_text_clip(app, x + 8, y + 8, caption, 7, (w - 16) / 8);
        return;
    }
    if (!fd->preview_drawing) {
        ui_text_clip(app, x + 8, y + 36, fd->preview_message[0] ? fd->preview_message : "Preview unavailable", 8,
                     (w - 16) / 8);
        return;
    }
    if (tw <= 0 || th <= 0) return;
    const Drawing *d = fd->preview_drawing;
    // The drawing is kept apart from its picture, so a change in pane size renders it again
    // without reading the file.
    if (!fd->preview_texture || fd->preview_w != tw || fd->preview_h != th) {
        if (fd->preview_texture) SDL_DestroyTexture((SDL_Texture *)fd->preview_texture);
        fd->preview_texture = nullptr;
        int32_t code = 0;
        Box2 box{};
        // A view saved in the file is preferred: a height of 10 with an aspect of 1.5 gives half
        // sizes 5 and 7.5 around the projected target. An aspect of 0 or less counts as 1.
        // Otherwise the box comes from the drawing's extents.
        if (d->saved_view.valid && d->saved_view.height > 0) {
            code = view_custom_intern(d->saved_view.right, d->saved_view.up);
            Vec3 c = view_project(code, d->saved_view.target);
            double hh = d->saved_view.height / 2, hw = hh * (d->saved_view.aspect > 0 ? d->saved_view.aspect : 1);
            box = Box2{c.x - hw, c.y - hh, c.x + hw, c.y + hh, 1};
        } else {
            box = drawing_extents_view(d, false, 0);
            if (!box.has_point) {
                // An empty drawing still needs a box with some size for the scale; the message is
                // shown over the blank picture.
                box = Box2{-1, -1, 1, 1, 0};
                str_copy_bounded(fd->preview_message, sizeof fd->preview_message, "No visible geometry");
            }
        }
        SDL_Texture *t = app->renderer ? SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_RGBA8888,
                                                           SDL_TEXTUREACCESS_TARGET, tw, th)
                                       : nullptr;
        if (!t) {
            ui_text(app, x + 8, y + 36, "Preview unavailable", 8);
            return;
        }
        // What is already queued belongs to the window, so it is flushed before the render target
        // changes. The clip and the old target are saved and put back after the walk, since later
        // drawing in this frame relies on them.
        canvas_flush(app);
        CanvasRect saved_clip;
        bool clipped = canvas_clip_get(app, &saved_clip);
        canvas_clip_set(app, nullptr);
        SDL_Texture *before = SDL_GetRenderTarget(app->renderer);
        SDL_SetRenderTarget(app->renderer, t);
        SDL_SetRenderDrawColor(app->renderer, 0, 0, 0, 255);
        SDL_RenderClear(app->renderer);
        PreviewTarget pt{};
        pt.application = app;
        pt.box = box;
        // A lone horizontal or vertical line has a box with no height or width; the floor avoids
        // dividing by zero, and the other side then sets the scale. A box of 100 x 50 in 337 x 386
        // gives min(3.37, 7.72) = 3.37.
        double bw = std::fmax(box.xmax - box.xmin, 1e-9), bh = std::fmax(box.ymax - box.ymin, 1e-9);
        pt.scale = std::fmin(tw / bw, th / bh);
        // Written as a negated comparison so that a NaN scale is replaced too.
        if (!(pt.scale > 1e-9)) pt.scale = 1e-9;
        pt.target_x = 0;
        pt.target_y = 0;
        pt.target_w = tw;
        pt.target_h = th;
        pt.drawing = d;
        pt.view_code = code;
        pt.project = 1;
        pt.skip_tiny = 1;
        pt.skip_tiny_texts = 1;
        pt.line_width = 1;
        RenderSink sink{};
        sink.on_segment = preview_line;
        sink.on_text = preview_sink_text_slot;
        sink.on_fill_triangle = preview_sink_triangle;
        // The sink points at the local pt, which is enough because render_drawing finishes with it
        // before this block ends. Both must carry the same scale, box and view code, or the
        // culling would not match what is drawn.
        sink.user = &pt;
        sink.pixels_per_unit = pt.scale;
        sink.min_pixel_size = 0.75;
        sink.reduce_pixel_tolerance = 2;
        sink.cull = 1;
        sink.view_code = code;
        sink.view_box[0] = box.xmin;
        sink.view_box[1] = box.ymin;
        sink.view_box[2] = box.xmax;
        sink.view_box[3] = box.ymax;
        sink.view_box_test = 1;
        render_drawing(d, &sink);
        // Must come before the target is restored; otherwise lines still queued would land in the
        // window and be missing from the texture.
        canvas_flush(app);
        SDL_SetRenderTarget(app->renderer, before);
        canvas_clip_set(app, clipped ? &saved_clip : nullptr);
        fd->preview_texture = t;
        fd->preview_w = tw;
        fd->preview_h = th;
    }
    canvas_flush(app);
    SDL_Rect dst{x + 8, y + 30, tw, th};
    SDL_RenderCopy(app->renderer, (SDL_Texture *)fd->preview_texture, nullptr, &dst);
    if (fd->preview_message[0]) ui_text(app, x + 8, y + 36, fd->preview_message, 8);
}

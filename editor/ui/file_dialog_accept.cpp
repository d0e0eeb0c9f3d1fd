// The file dialog's accept actions: open, save, export, insert, attach, render, load, or enter
// a folder named in the name field. Every refusal keeps the dialog open with a message.
#include <SDL.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/command_line.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "files/bridge_client.h"
#include "files/file_dispatch.h"
#include "model/image.h"
#include "model/memory.h"
#include "output/paper_commands.h"
#include "output/plot_style.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/view_render.h"

namespace {

// Path buffers share this size; the command-line buffers below add 32 bytes, enough for the
// longest verb, INSERTDRAWING, with its blank, two quotes and terminator.
constexpr size_t kPath = kFileDialogPathSize;

void say(FileDialogState *fd, const char *text)
{
    str_copy_bounded(fd->message, sizeof fd->message, text);
}

// The document and command calls in this file leave their failure text in the message log, so the
// newest log line is copied into the dialog, where the refusal is shown. An empty log clears the
// message.
void say_last_log(Application *app)
{
    const Document *doc = &app->active_document;
    say(&app->ui.file_dialog, doc->log_count ? doc->message_log[doc->log_count - 1] : "");
}

bool is_folder(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// The extension of the name's last part (with its dot), or "".
const char *extension_of(const char *name)
{
    // The search for a dot starts after the last separator, so "a.b/plan" yields "" and not
    // ".b/plan". The result points into name and lives only as long as that buffer.
    const char *base = name;
    for (const char *c = name; *c; ++c)
        if (*c == '/' || *c == '\\') base = c + 1;
    const char *dot = strrchr(base, '.');
    return dot ? dot : "";
}

// Appends the extension to a name without one; false when another extension is there or it
// does not fit.
bool want_extension(char *path, size_t size, const char *ext, bool *other)
{
    const char *have = extension_of(path);
    *other = false;
    // A lone trailing dot counts as an extension: "plan." gives "." here, so nothing is appended
    // and the name is reported as having another extension.
    if (!have[0]) {
        size_t n = strlen(path);
        // The equal case is refused because the terminator needs a byte: with size 10, "abcde"
        // plus ".pdf" fits with 9 characters, while "abcdef" plus ".pdf" does not.
        if (n + strlen(ext) >= size) return false;
        strcat(path, ext);
        return true;
    }
    if (strcasecmp(have, ext) == 0) return true;
    *other = true;
    return false;
}

// Clears the open flag but no mode flag, so a caller ends its own mode itself and can still read
// its return dialog from the state afterwards.
void close_dialog(Application *app)
{
    app->ui.file_dialog_open = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// True once the destination was confirmed, or when there is nothing to replace.
bool confirmed(FileDialogState *fd, const char *path, const char *message)
{
    // Replacing a file takes two presses: the first stores the path and refuses, the second finds
    // the same path stored and passes. A changed name no longer matches and is asked about again.
    // Callers pass the path with its extension already added, so "plan" and "plan.pdf" count as
    // the same destination.
    if (!exists(path) || strcmp(fd->confirmed, path) == 0) return true;
    str_copy_bounded(fd->confirmed, sizeof fd->confirmed, path);
    say(fd, message);
    return false;
}

// Import reads the chosen table into the Plot Style Manager's draft; Export writes the draft.
// Both close the dialog and return to the manager.
void plot_style_accept(Application *app, char *path, size_t path_size)
{
    FileDialogState *fd = &app->ui.file_dialog;
    PlotStyleDialogState *st = &app->ui.plot_style_dialog;
    DialogState *ds = &app->ui.dialog;
    char msg[kFileDialogMessageSize] = "";
    if (!fd->save) {
        if (strcasecmp(extension_of(path), ".kvplot") != 0) {
            say(fd, "Choose a .kvplot style file.");
            return;
        }
        // Reads into a local table, so a failed read or an overlong filename leaves the manager's
        // draft untouched.
        PlotStyleTable table;
        if (!plot_style_read(&table, path, msg, sizeof msg)) {
            say(fd, msg[0] ? msg : "Choose a .kvplot style file.");
            return;
        }
        const char *slash = strrchr(path, '/');
        const char *base = slash ? slash + 1 : path;
        if (strlen(base) > 95) {
            say(fd, "Style filename is too long.");
            return;
        }
        st->draft = table;
        str_copy_bounded(ds->fields[0], kDialogFieldSize, base);
        // An active row outside 1 to 255 falls back to row 1, and the colour and width fields are
        // then refilled from the imported draft to match it.
        const PlotStyleEntry &e = st->draft.rows[st->active_index >= 1 && st->active_index <= 255 ? st->active_index : 1];
        snprintf(ds->fields[1], kDialogFieldSize, "%u,%u,%u", e.red, e.green, e.blue);
        snprintf(ds->fields[2], kDialogFieldSize, "%.9g", e.width_mm);
        str_copy_bounded(ds->status, kDialogStatusSize, "Style imported. Save pattern to keep it in the pattern folder.");
    } else {
        bool other = false;
        if (!want_extension(path, path_size, ".kvplot", &other)) {
            say(fd, other ? "Choose a .kvplot style file." : "Path too long.");
            return;
        }
        if (strlen(path) >= 2048) {
            say(fd, "Path too long.");
            return;
        }
        if (!confirmed(fd, path, "File exists. Press Save again to replace it, or Cancel.")) return;
        if (!plot_style_write(&st->draft, path, msg, sizeof msg)) {
            say(fd, msg);
            return;
        }
        char text[kDialogStatusSize];
        snprintf(text, sizeof text, "Exported plot style: %.180s", path);
        str_copy_bounded(ds->status, kDialogStatusSize, text);
    }
    // The mode flag is cleared before the manager returns, on success only; each refusal above
    // leaves it set so that the next press comes back here.
    fd->plot_style = 0;
    close_dialog(app);
    filedlg_reopen_dialog(app, 22);
}

// The format passed to the readers: STL (3) and SVG (4) become 0, the "all" type, while the
// drawing types pass through unchanged.
int32_t open_format(const FileDialogState *fd)
{
    return fd->type == 0 || fd->type == 1 || fd->type == 2 || fd->type == 5 ? fd->type : 0;
}

// The chosen version counts for all files, DXF and binary DXF; for DWG, STL and SVG 0 is passed
// instead.
int32_t open_version(const FileDialogState *fd)
{
    return fd->type == 0 || fd->type == 1 || fd->type == 5 ? fd->version : 0;
}

// Opens the selected files one by one. A file that opens is deselected and a failed one stays
// selected, so pressing Open again retries just the failures. With three chosen and b.dxf failing,
// the message reads "Opened 2; 1 failed: b.dxf." and the dialog stays.
void open_selected(Application *app)
{
    FileDialogState *fd = &app->ui.file_dialog;
    int32_t opened = 0, failed = 0;
    char first_failed[kFileDialogNameSize] = "";
    // Opening switches the active document; the list is the dialog's own and stays.
    for (int32_t i = 0; i < fd->entry_count; ++i) {
        FileDialogEntry *e = &fd->entries[i];
        if (!e->selected || e->is_folder) continue;
        char path[kPath];
        // A path cut short by the buffer is counted as a failure, since the shortened text could
        // name a different file.
        bool fits = (size_t)snprintf(path, sizeof path, "%s/%s", fd->folder_path, e->name) < sizeof path;
        if (fits && document_open_file(app, path, open_format(fd), open_version(fd))) {
            e->selected = 0;
            ++opened;
        } else {
            if (!failed) str_copy_bounded(first_failed, sizeof first_failed, e->name);
            ++failed;
        }
    }
    fd->list_focus = 1;
    app->ui.text_fields.focused = nullptr;
    if (failed) {
        snprintf(fd->message, sizeof fd->message, "Opened %d; %d failed: %.170s. Failed files remain selected.",
                 (int)opened, (int)failed, first_failed);
        return;
    }
    fd->message[0] = 0;
    close_dialog(app);
}

// Renders the view off-screen in the RENDERED mode without grid, axes, grips or highlighting
// and writes it as PNG; every switch is restored on every path.
bool render_png(Application *app, const char *path)
{
    Document *doc = &app->active_document;
    int32_t vw = doc->view_width, vh = doc->view_height;
    // Refuses before any state is changed. The product is taken in 64 bits so that it cannot
    // overflow; 5000 by 3200 is exactly 16000000 pixels and still passes, needing 64 million bytes
    // for the pixels.
    if (!app->renderer || vw <= 0 || vh <= 0 || (int64_t)vw * vh > 16000000) return false;
    int32_t mode = doc->view_mode;
    uint8_t grid = doc->grid_on, axes = doc->axes_on, grips = doc->options.grips;
    EntityList *list = &doc->drawing.entities;
    // Asks for at least one byte, because calloc may return null for a size of zero and an empty
    // drawing would then look like a lack of memory.
    uint8_t *selected = (uint8_t *)calloc(list->count ? list->count : 1, 1);
    if (!selected) return false;
    // Selection is saved by list index and put back the same way, so the entity list must keep its
    // order and length while the view is rendered.
    for (uint64_t i = 0; i < list->count; ++i) {
        selected[i] = list->items[i].selected;
        list->items[i].selected = 0;
    }
    doc->view_mode = 4;
    doc->grid_on = doc->axes_on = 0;
    doc->options.grips = 0;
    bool ok = false;
    unsigned char *pixels = nullptr;
    // The texture has the window's size, not the view's, because the view is drawn at its usual
    // place in the window and is cut out from kShellViewTop down afterwards.
    SDL_Texture *t = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET,
                                       app->window_width, app->window_height);
    if (t) {
        // Canvas work still queued belongs to the old target, so it is flushed before the switch;
        // the second flush brings the view into the texture before it is read.
        canvas_flush(app);
        SDL_Texture *before = SDL_GetRenderTarget(app->renderer);
        SDL_SetRenderTarget(app->renderer, t);
        // The background is packed as red, green, blue from the high byte down: 0x102030 gives 16,
        // 32 and 48.
        int32_t rgb = doc->options.model_background;
        SDL_SetRenderDrawColor(app->renderer, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb, 255);
        SDL_RenderClear(app->renderer);
        view_render(app);
        canvas_flush(app);
        pixels = (unsigned char *)malloc((size_t)vw * (size_t)vh * 4);
        SDL_Rect area{0, kShellViewTop, vw, vh};
        // SDL reads from the current render target, so this must come before the old target is
        // restored. RGBA32 means the bytes lie in the order R, G, B, A on any machine, with rows
        // of vw * 4 bytes.
        if (pixels && SDL_RenderReadPixels(app->renderer, &area, SDL_PIXELFORMAT_RGBA32, pixels, vw * 4) == 0)
            ok = save_png(path, vw, vh, pixels);
        SDL_SetRenderTarget(app->renderer, before);
        SDL_DestroyTexture(t);
    }
    free(pixels);
    for (uint64_t i = 0; i < list->count; ++i) list->items[i].selected = selected[i];
    free(selected);
    doc->view_mode = mode;
    doc->grid_on = grid;
    doc->axes_on = axes;
    doc->options.grips = grips;
    app->view_dirty = 1;
    return ok;
}

// Only the Overwrite button gives true. Escape gives 0, closing the box without a button gives -1,
// and a box that cannot be shown also counts as no.
bool default_overwrite_ask(Application *app, const char *path)
{
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Overwrite"},
    };
    SDL_MessageBoxData data{SDL_MESSAGEBOX_WARNING, app->window, "Overwrite drawing?", path, 2, buttons, nullptr};
    int chosen = 0;
    return SDL_ShowMessageBox(&data, &chosen) == 0 && chosen == 1;
}

// The drawing save of the dialog, and Save before continuing with the pending question.
void save_drawing(Application *app, const char *path)
{
    FileDialogState *fd = &app->ui.file_dialog;
    Document *doc = &app->active_document;
    int32_t version = fd->type == 2 ? 1032 : fd->version;
    // Here a message box asks about replacing, not a second press. The running command is not
    // cancelled on this path, because it is still waiting for the "Discard" answer given below.
    if (fd->save_before_continue) {
        FiledlgOverwriteAsk ask = filedlg_overwrite_ask ? filedlg_overwrite_ask : default_overwrite_ask;
        if (exists(path) && !ask(app, path)) return;
        if (!document_save_as(doc, path, fd->type, version)) {
            say_last_log(app);
            return;
        }
        // Cleared only after the save succeeded; a declined question or a failed save leaves the
        // pending action waiting and the dialog open.
        fd->save_before_continue = 0;
        close_dialog(app);
        // Two things can have been waiting: a tab close, which is finished directly, or a command,
        // which now gets "Discard" since the drawing is already saved. If that command turns out
        // to be OPEN, the dialog comes back for reading.
        if (app->save_prompt_pending) {
            document_tab_close_now(app);
            return;
        }
        command_line_execute(&app->active_document, "Discard");
        if (strcmp(app->active_document.command_name, "OPEN") == 0) filedlg_open(app, false);
        return;
    }
    if (!confirmed(fd, path, "File exists. Press Save again to replace it, or Cancel.")) return;
    // Ends a running command before the save; this comes after the confirmation, so a first press
    // that only asks does not disturb it.
    command_cancel(doc);
    if (document_save_as(doc, path, fd->type, version)) close_dialog(app);
    else say_last_log(app);
}

// A module form's file or folder field: a named folder is entered, else the path is answered.
void accept_module_field(Application *app)
{
    FileDialogState *fd = &app->ui.file_dialog;
    char path[kFileDialogPathSize];
    // With no name typed, folder mode answers with the folder being shown, and file mode does
    // nothing.
    if (!fd->name[0]) {
        if (!fd->folder) return;
        str_copy_bounded(path, sizeof path, fd->folder_path);
    } else if (!filedlg_name_path(fd, path, sizeof path)) {
        say(fd, "Path too long");
        return;
    } else {
        struct stat st;
        // Naming a folder enters it even in folder mode and clears the name, so it takes a second
        // accept to answer with that folder.
        if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            str_copy_bounded(fd->folder_path, sizeof fd->folder_path, path);
            fd->name[0] = 0;
            filedlg_refresh(app);
            return;
        }
    }
    char message[kFileDialogMessageSize] = "";
    if (!g_filedlg_form_hooks.answer) {
        app->ui.file_dialog_open = 0;
        fd->module_field = 0;
        return;
    }
    if (!g_filedlg_form_hooks.answer(app, path, message, sizeof message)) {
        if (message[0]) say(fd, message);
        return;
    }
    // filedlg_accept tests module_field before anything else, so a flag left set would send the
    // next ordinary accept to the form.
    fd->module_field = 0;
    fd->folder = 0;
    app->ui.file_dialog_open = 0;
    app->view_dirty = 1;
}

}  // namespace

// Static storage starts zeroed, so the members are null until the module host sets them;
// accept_module_field tests answer for this before calling it.
FileDialogFormHooks g_filedlg_form_hooks;

// Runs one accept from the dialog's state. The order of the tests matters: a module field comes
// first, then selected files, an empty name and a named folder, and only then the modes, each of
// which returns. A plain open of the typed name is what remains at the end.
void filedlg_accept(Application *app)
{
    FileDialogState *fd = &app->ui.file_dialog;
    Document *doc = &app->active_document;
    if (fd->module_field) {
        accept_module_field(app);
        return;
    }
    bool open_mode = filedlg_multi_select_allowed(fd);
    // In Open mode selected files win over the typed name; selected folders do not count here.
    if (open_mode) {
        for (int32_t i = 0; i < fd->entry_count; ++i)
            if (fd->entries[i].selected && !fd->entries[i].is_folder) {
                open_selected(app);
                return;
            }
    }
    if (!fd->name[0]) {
        // An empty name in folder mode accepts the folder being shown: folder_chosen is set before
        // dialog 26 is shown again. Other modes ignore the press.
        if (fd->folder) {
            fd->folder = 0;
            fd->folder_chosen = 1;
            close_dialog(app);
            filedlg_reopen_dialog(app, 26);
        }
        return;
    }
    char path[kPath];
    if (!filedlg_name_path(fd, path, sizeof path)) {
        say(fd, "Path too long.");
        return;
    }
    // Tested before the modes add extensions, so a folder called "plans" is entered and not turned
    // into "plans.pdf".
    if (is_folder(path)) {
        str_copy_bounded(fd->folder_path, sizeof fd->folder_path, path);
        fd->name[0] = 0;
        filedlg_refresh(app);
        return;
    }
    if (fd->raster_image) {
        struct stat st;
        ImageBuffer img{};
        // A FIFO or device would block the reader: only regular files are decoded.
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || !load_image(&img, path)) {
            say(fd, "Cannot decode image. Choose PNG, JPEG or uncompressed 24/32-bit BMP.");
            return;
        }
        // The decoding was only a trial; the command below gets the path, not the pixels.
        image_free(&img);
        char line[kPath + 32];
        snprintf(line, sizeof line, "IMAGEATTACH %c%s%c", '"', path, '"');
        // Without the cancel, a command still running could take the line as its own input.
        command_cancel(doc);
        command_line_execute(doc, line);
        // Being at step 1 of IMAGEATTACH shows that the command took the path and goes on with its
        // next input, so the dialog makes way for it.
        if (strcmp(doc->command_name, "IMAGEATTACH") == 0 && doc->command_step == 1) close_dialog(app);
        else say_last_log(app);
        return;
    }
    if (fd->folder) {
        say(fd, "Choose a folder, enter it, then press Select.");
        return;
    }
    bool other = false;
    if (fd->rendered_png) {
        if (!want_extension(path, sizeof path, ".png", &other)) {
            say(fd, other ? "Choose a filename ending in .png." : "Path too long.");
            return;
        }
        if (!confirmed(fd, path, "File exists. Press Save again to replace it, or Cancel.")) return;
        if (!render_png(app, path)) {
            say(fd, "Could not export rendered PNG.");
            return;
        }
        fd->rendered_png = 0;
        close_dialog(app);
        filedlg_reopen_dialog(app, fd->png_return_dialog);
        log_printf(doc, "Rendered image saved: %s", path);
        return;
    }
    // Only the extension is settled here; the question about replacing follows in the mode's own
    // branch below, when the path is final.
    if (fd->layout_pdf && !want_extension(path, sizeof path, ".pdf", &other)) {
        say(fd, other ? "Choose a filename ending in .pdf." : "Path too long.");
        return;
    }
    if (fd->export_mode && !want_extension(path, sizeof path, fd->type == 3 ? ".stl" : ".svg", &other)) {
        say(fd, other ? "Filename extension must match the export type." : "Path too long.");
        return;
    }
    // Picks out the saves that write a drawing; plot styles, linetypes, PDF and PNG have their own
    // extension rules.
    bool drawing_save = fd->save && !fd->plot_style && !fd->linetypes && !fd->layout_pdf && !fd->rendered_png;
    if (drawing_save && !fd->export_mode) {
        const char *ext = extension_of(path);
        const char *want = fd->type == 2 ? ".dwg" : ".dxf";
        // Only .dxf and .dwg count as extensions here: "plan.v2" saved as DXF becomes
        // "plan.v2.dxf", while "plan.dwg" with DXF chosen is refused.
        if (strcasecmp(ext, ".dxf") == 0 || strcasecmp(ext, ".dwg") == 0) {
            if (strcasecmp(ext, want) != 0) {
                say(fd, "Filename extension must match the selected file type.");
                return;
            }
        } else if (strlen(path) + 4 >= sizeof path) {
            say(fd, "Path too long.");
            return;
        } else {
            strcat(path, want);
        }
        if (fd->type == 2 && !bridge_available()) {
            say(fd, "DWG requires the Ostrel bridge; choose DXF.");
            return;
        }
    }
    if (strlen(path) >= kPath - 1) {
        say(fd, "Path too long.");
        return;
    }
    if (fd->plot_style) {
        plot_style_accept(app, path, sizeof path);
        return;
    }
    if (fd->export_mode) {
        if (!confirmed(fd, path, "File exists. Press Export again to replace it, or Cancel.")) return;
        if (document_export(doc, path)) close_dialog(app);
        else say_last_log(app);
        return;
    }
    if (fd->layout_pdf) {
        if (!confirmed(fd, path, "File exists. Press Save again to replace it, or Cancel.")) return;
        if (exportpdf_run(doc, path)) {
            fd->layout_pdf = 0;
            close_dialog(app);
            // Unlike the PNG export, this goes back to a dialog only when the recorded one is 20.
            if (fd->pdf_return_dialog == 20) filedlg_reopen_dialog(app, 20);
        } else {
            say_last_log(app);
        }
        return;
    }
    // Paths go into command lines quoted, so blanks and quotes in them arrive whole.
    char line[kPath + 32];
    if (fd->linetypes) {
        // The stamp shows whether the load changed the drawing. If it is the same afterwards, the
        // dialog stays open with the last log line.
        uint64_t stamp = doc->drawing.change_stamp;
        command_cancel(doc);
        snprintf(line, sizeof line, "LINETYPE LOAD \"%s\"", path);
        command_line_execute(doc, line);
        if (doc->drawing.change_stamp != stamp) {
            fd->linetypes = 0;
            close_dialog(app);
            filedlg_reopen_dialog(app, 13);
        } else {
            say_last_log(app);
        }
        return;
    }
    if (fd->insert_block) {
        // A trial read into a scratch drawing, freed at once, so an unreadable file is refused
        // before the running command is cancelled.
        Drawing *scratch = (Drawing *)calloc(1, sizeof(Drawing));
        if (!scratch) {
            say(fd, "Insufficient memory to read the drawing.");
            return;
        }
        drawing_init(scratch);
        char msg[kFileDialogMessageSize] = "";
        bool ok = drawing_file_open(path, scratch, open_format(fd), open_version(fd), msg, sizeof msg);
        drawing_free(scratch);
        free(scratch);
        if (!ok) {
            say(fd, msg[0] ? msg : "Cannot read this drawing.");
            return;
        }
        command_cancel(doc);
        snprintf(line, sizeof line, "INSERTDRAWING \"%s\"", path);
        command_line_execute(doc, line);
        if (doc->command_name[0] && doc->command_step == 1) close_dialog(app);
        else say_last_log(app);
        return;
    }
    if (fd->save) {
        save_drawing(app, path);
        return;
    }
    // Same mapping as open_format and open_version for the listed types: STL and SVG open as
    // "all", and DWG passes version 0.
    int32_t format = fd->type == 2 ? 2 : (fd->type == 3 || fd->type == 4) ? 0 : fd->type;
    int32_t version = fd->type == 0 || fd->type == 1 || fd->type == 5 ? fd->version : 0;
    if (document_open_file(app, path, format, version)) {
        close_dialog(app);
    } else {
        say_last_log(app);
    }
}

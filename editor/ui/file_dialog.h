// The program's own file dialog: modes, folder listing, places, type and version choices,
// multiple selection, the cached preview, and the accept actions of every mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/interface_state.h"

struct Application;

constexpr int32_t kFileTypeAll = 0, kFileTypeDxf = 1, kFileTypeDwg = 2, kFileTypeStl = 3, kFileTypeSvg = 4,
                  kFileTypeBinaryDxf = 5;

// The dialog's frame rect and its layout numbers.
struct FileDialogLayout {
    int32_t x, y, w, h, r, b;
    int32_t L;          // left column: 174 narrow, 194 wide
    int32_t rows;       // rows of the places and file lists
    int32_t list_x, list_w;
    int32_t places_w;
    bool preview;       // the mode shows a preview pane
};

FileDialogLayout filedlg_layout(const Application *app);
// Opens the dialog for reading or saving; callers then set their mode and refresh.
void filedlg_open(Application *app, bool save);
// Re-lists the folder under the file-operation guard.
void filedlg_refresh(Application *app);
void filedlg_list_folder(Application *app);
// True in Open mode (no mode flag, not saving).
bool filedlg_multi_select_allowed(const FileDialogState *fd);
// The type choices: at most 6.
int32_t filedlg_type_list(bool save, bool import, int32_t out[6]);
const char *filedlg_type_label(int32_t type);
// The version choices of the mode and type.
int32_t filedlg_version_list(const FileDialogState *fd, int32_t out[10]);
int32_t filedlg_list_width(const FileDialogState *fd, int32_t dialog_w);
void filedlg_select(Application *app, int32_t index, uint16_t modifiers);
void filedlg_set_type(Application *app, int32_t type);
// A left press while the dialog is open (clicks is SDL's click count).
void filedlg_click(Application *app, int32_t x, int32_t y, int32_t clicks);
// A key while the dialog is open.
void filedlg_key(Application *app, int32_t key, uint16_t modifiers);
void filedlg_accept(Application *app);
void file_dialog_close(Application *app);
void filedlg_draw(Application *app);
void filedlg_preview(Application *app, int32_t x, int32_t y, int32_t w, int32_t h);
// Drops the preview texture and drawing.
void filedlg_preview_drop(Application *app);
// Frees the entries, places and preview (at exit).
void filedlg_release(Application *app);
// Shows the dialog a mode returns to when the dialog closes.
void filedlg_reopen_dialog(Application *app, int32_t id);
// EXPORTPDF: the file dialog saving the current layout as PDF.
void pdf_export_start(Application *app, int32_t return_dialog);
// The destination of a typed name: as it is when absolute or a drive path, else in the folder;
// false when it would not fit.
bool filedlg_name_path(const FileDialogState *fd, char *out, size_t size);

// The module host's side of the module field mode, set at start-up (null members: no module
// forms). The link to the form lives with the module host.
struct FileDialogFormHooks {
    // Whether a file name passes the linked field's extensions (false once the form is gone).
    bool (*lists)(Application *app, const char *name);
    // The accept of the module field mode for a path; false keeps the dialog with the message.
    bool (*answer)(Application *app, const char *path, char *msg, size_t msg_size);
    // Close without a choice: the previous text back, a form of its own kind cancelled.
    void (*close)(Application *app);
};
extern FileDialogFormHooks g_filedlg_form_hooks;

// The "Overwrite drawing?" question of Save before continuing: true to overwrite. Replaceable
// so that tests never block on a message box.
typedef bool (*FiledlgOverwriteAsk)(Application *app, const char *path);
extern FiledlgOverwriteAsk filedlg_overwrite_ask;

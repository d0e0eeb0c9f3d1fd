// The dialog framework: opening the dialogs by their command words, drawing the open dialog,
// its keys and clicks, title-bar drags, and the Layer Manager and Select ACI Color dialogs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dialogs/dialog_records.h"

struct Application;

// Dialog ids the dialogs here open.
constexpr int32_t kDialogLayers = 1;
constexpr int32_t kDialogTextStyles = 2;
constexpr int32_t kDialogDimStyles = 3;
constexpr int32_t kDialogAci = 4;
constexpr int32_t kDialogFonts = 6;
constexpr int32_t kDialogTrueColor = 24;
constexpr int32_t kDialogAliases = 14;
constexpr int32_t kDialogAliasPrompt = 15;
constexpr int32_t kDialogOptions = 26;

// The shell's hooks into the dialogs (installed by the program at start-up).
void dialogs_install_hooks();
// Frees every working copy and picker state of the application.
void dialogs_release(Application *app);
// The application's working copies, made on first use.
DialogCopies *dialog_copies(Application *app);

// Opens the dialog a command word names (LA, LAYER, @LAYERMAN, ST, STYLE, @STYLEMAN, PAGESETUP,
// @LAYOUTPROPS, @LAYOUTNEW, PLOTSTYLE); false when it names none here.
bool dialog_open_named(Application *app, const char *word);
// Draws the open dialog; nothing when none is open.
void dialog_draw(Application *app);
// Acts on one key press in the open dialog.
void dialog_key(Application *app, int32_t key, uint16_t modifiers);
// A left press while a dialog is open: a title-bar drag, else the dialog's click handler.
void dialog_press(Application *app, int32_t x, int32_t y);
// Pointer motion during a title drag; false when no drag runs (or it just ended).
bool dialog_drag_motion(Application *app, int32_t x, int32_t y, bool left_held);
// The left button's release ends a title drag.
void dialog_drag_release(Application *app);

// Reads a whole decimal integer with nothing else around it.
bool dialog_parse_int(const char *text, long *value);
// The row a list's navigation key (Up, Down, Page Up, Page Down, Home, End) moves to from
// current, within 0..last; -1 for any other key.
int32_t dialog_list_key_row(int32_t key, int32_t current, int32_t page, int32_t last);

// Layer Manager (dialog 1).
void layerdlg_open(Application *app);
void layerdlg_store_draft(Application *app);
void layerdlg_select_row(Application *app);
void layerdlg_select(Application *app, int32_t n);
void layerdlg_refresh(Application *app);
void layerdlg_action(Application *app, int32_t action);
void layerdlg_key(Application *app, int32_t key, uint16_t modifiers);
void layerdlg_click(Application *app, int32_t x, int32_t y);
void layerdlg_draw(Application *app);
// Frees the working copy (the dialog stays as it is).
void layerdlg_free(Application *app);
// Rows of the list that fit its height.
int32_t layerdlg_visible_rows(const Application *app);

// Select ACI Color (dialog 4).
void acidlg_open(Application *app, int32_t caller, int32_t caller_field, const char *value);
void acidlg_cancel(Application *app);
void acidlg_apply_index(Application *app);
bool acidlg_parse_index(const Application *app, int32_t *out);
void acidlg_key(Application *app, int32_t key, uint16_t modifiers);
void acidlg_click(Application *app, int32_t x, int32_t y);
void acidlg_draw(Application *app);

// Text Styles (dialog 2).
void styledlg_open(Application *app);
void styledlg_store_draft(Application *app);
void styledlg_load_row(Application *app);
void styledlg_select(Application *app, int32_t n);
void styledlg_action(Application *app, int32_t action);
bool styledlg_apply(Application *app);
void styledlg_key(Application *app, int32_t key, uint16_t modifiers);
void styledlg_click(Application *app, int32_t x, int32_t y);
void styledlg_draw(Application *app);
int32_t styledlg_visible_rows(const Application *app);

// Dimension Styles (dialog 3).
void dimdlg_open(Application *app);
void dimdlg_load_all(Application *app);
// Prints a style into the field drafts and the synced height.
void dimdlg_show_values(Application *app, const StyleRecord *style);
void dimdlg_load_style(Application *app, const StyleRecord *style);
void dimdlg_store_draft(Application *app);
void dimdlg_select_row(Application *app);
void dimdlg_select(Application *app, int32_t n);
// The field drafts as a style record; false with the refusal in msg.
bool dimdlg_check(Application *app, StyleRecord *out, char *msg, size_t msg_size);
void dimdlg_field_step(Application *app, int32_t field, int32_t step);
void dimdlg_sync_text_height(Application *app, int32_t field);
void dimdlg_action(Application *app, int32_t action);
bool dimdlg_apply(Application *app);
void dimdlg_click(Application *app, int32_t x, int32_t y);
void dimdlg_key(Application *app, int32_t key, uint16_t modifiers);
void dimdlg_draw(Application *app);
void dimdlg_preview(Application *app, UiRect box);
// Frees the working copy (the dialog stays as it is).
void dimdlg_free(Application *app);
int32_t dimdlg_visible_rows(const Application *app);

// Select Drawing Font (dialog 6).
void fontdlg_load(Application *app);
void fontdlg_key(Application *app, int32_t key, uint16_t modifiers);
void fontdlg_click(Application *app, int32_t x, int32_t y);
void fontdlg_draw(Application *app);

// True Color (dialog 24), opened over dialogs 22, 26 and 27.
void truecolor_open(Application *app);
void truecolor_close(Application *app, bool ok);
bool truecolor_parse_rgb(Application *app);
void truecolor_show_rgb(Application *app);
void truecolor_rgb_to_hsv(Application *app);
void truecolor_hsv_to_rgb(uint8_t out[3], double hue, double saturation, double value);
void truecolor_drag(Application *app, int32_t x, int32_t y);
void truecolor_key(Application *app, int32_t key, uint16_t modifiers);
void truecolor_click(Application *app, int32_t x, int32_t y);
void truecolor_draw(Application *app);
// Frees the cached square.
void truecolor_release(Application *app);

// Options (dialog 26).
void optionsdlg_open(Application *app);
// The drawing aids of the document (OSNAP, GRID, ORTHO, SNAP) into the open dialog's copy.
void optionsdlg_refresh_aids(Application *app);
// Fills the drafts from the working copy.
void optionsdlg_load(Application *app);
// Checks the drafts, writes options.conf and applies it to every open drawing.
bool optionsdlg_apply(Application *app);
// The library path buttons: 0 Add, 1 Update, 2 Remove, 3 Up, 4 Down, 5 User Library, 6 Browse...
void optionsdlg_library_paths(Application *app, int32_t action);
// The working copy becomes the defaults (nothing saved).
void optionsdlg_defaults(Application *app);
void optionsdlg_key(Application *app, int32_t key, uint16_t modifiers);
void optionsdlg_click(Application *app, int32_t x, int32_t y);
void optionsdlg_draw(Application *app);

// Command aliases (dialog 14) and its unsaved-changes prompt (15).
void aliasdlg_open(Application *app);
// Copies the selected row into the drafts.
void aliasdlg_load_row(Application *app);
// True when the drafts differ from the selected row (any draft, without a selection).
bool aliasdlg_row_changed(Application *app);
// 0 Add / Update, 1 Delete, 2 Save, 3 Reload, 4 Close.
void aliasdlg_edit(Application *app, int32_t action);
bool aliasdlg_save(Application *app);
void aliasdlg_key(Application *app, int32_t key, uint16_t modifiers);
void aliasdlg_click(Application *app, int32_t x, int32_t y);
void aliasdlg_draw(Application *app);

// The Plot Style Manager (dialog 22) and its Unsaved plot pattern prompt (28): a draft of the
// 255 ACI rows, selections, presets, saving as a .kvplot file and assigning it to the layout.
#pragma once

#include <cstddef>
#include <cstdint>

struct Application;

constexpr int32_t kDialogPlotStyle = 22;
constexpr int32_t kDialogPlotStylePrompt = 28;
constexpr int32_t kPlotStyleDropdownRows = 10;

// Opens the manager; opener is 20 when Page Setup parked its drafts, else 0.
void plotstyledlg_open(Application *app, int32_t opener);
// Fills the file list from the plot-style folder (directory order, at most 64).
void plotstyle_list_files(Application *app);
// Shows the active entry's colour and width in fields 1 and 2.
void plotstyledlg_show_entry(Application *app);
// Fields 1 or 2 differ from what plotstyledlg_show_entry writes.
bool plotstyledlg_entry_changed(const Application *app);
// The name, the output fields or any entry differ from the stored table.
bool plotstyledlg_changed(const Application *app);
// Gives the selected entries the output fields' colour and width.
void plotstyledlg_apply_selected(Application *app);
// Checks field 0 as a .kvplot file name and builds its path in the plot-style folder.
bool plotstyle_name_check(Application *app, char *path, size_t path_size);
// Saves the draft and assigns it (to the layout, or back to Page Setup).
bool plotstyle_save(Application *app);
// Answer of the prompt: 0 Save, 1 Discard, 2 Cancel.
void plotstyledlg_unsaved_answer(Application *app, int32_t answer);
// Close box, "Close" and Esc: the prompt when the draft changed, else closes.
void plotstyledlg_close(Application *app);
// A click on list row n (0-based from the first visible row) with the keyboard modifiers held.
void plotstyledlg_row_click(Application *app, int32_t row, bool shift, bool ctrl);
// Up (-1) or Down (+1): the active index moves by one.
void plotstyledlg_step(Application *app, int32_t delta, bool shift);
// The wheel over the dialog: 3 rows a notch (negative scrolls up).
void plotstyledlg_wheel(Application *app, int32_t notches);
// Rows the list shows for the frame's height.
int32_t plotstyledlg_visible_rows(const Application *app);
// Draws dialog 22, or 28 over it.
void plotstyledlg_draw(Application *app);
// Left clicks of dialogs 22 and 28.
void plotstyledlg_click(Application *app, int32_t x, int32_t y, uint16_t modifiers);
// Keys of dialogs 22 and 28; true when taken.
bool plotstyledlg_key(Application *app, int32_t key, uint16_t modifiers);

// The Import (save false) or Export (save true) file dialog in its plot-style mode; false when
// it could not open.
bool plotstyle_file_dialog_open(Application *app, bool save);
// The True Color picker on field 1; false when it could not open.
bool plotstyle_colour_picker_open(Application *app);

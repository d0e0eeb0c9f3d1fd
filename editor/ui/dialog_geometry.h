// Dialog geometry: the frame rule and the control rectangles that a dialog's drawing, clicks
// and keys all compute from the window size and the dialog's drag offset.
#pragma once

#include <cstdint>

#include "app/interface_state.h"

struct Application;

// Frames (textwin_rect is in ui/text_field.h).
UiRect pagesetup_rect(const Application *app);
UiRect plotstyledlg_rect(const Application *app);
UiRect library_rect(const Application *app);
UiRect dimdlg_rect(const Application *app);
UiRect blockmgr_rect(const Application *app);
UiRect primdlg_rect(const Application *app);
UiRect optionsdlg_rect(const Application *app);
UiRect layerdlg_rect(const Application *app);
UiRect styledlg_rect(const Application *app);
UiRect filedlg_rect(const Application *app);
// The fixed 760 x 510 frame of Select ACI Color, Command aliases and Select linetype.
UiRect fixed_dialog_rect(const Application *app);

// Page Setup: page 0 main, 1 and 2 the advanced pages (the dialog's selection).
bool pagesetup_control_rect(const Application *app, int32_t field, UiRect *rect);
UiRect pagesetup_option_rect(const Application *app, int32_t n);
UiRect pagesetup_field_rect(const Application *app, int32_t control);
bool pagesetup_item_rect(const Application *app, int32_t field, UiRect *rect);
// The open drop-down list: kind -3 the scale list, -2 the paper sizes, else a field id;
// plot_style_files counts the plot style tables listed for field 4.
UiRect pagesetup_dropdown_rect(const Application *app, int32_t kind, int32_t plot_style_files);

// Select ACI Color cells 1..255; the hit is 0 between cells.
UiRect acidlg_cell_rect(const Application *app, int32_t index);
int32_t acidlg_cell_hit(const Application *app, int32_t x, int32_t y);

UiRect library_tile_rect(const Application *app, int32_t n);
UiRect primdlg_tile_rect(const Application *app, int32_t n);

// Dimension Styles; page is the dialog's page 0..3.
UiRect dimdlg_button_rect(const Application *app, int32_t n);
UiRect dimdlg_fields_rect(const Application *app);
UiRect dimdlg_column_rect(const Application *app, int32_t column);
void dimdlg_field_rect(const Application *app, int32_t page, int32_t field, UiRect *rect, int32_t *label_x);

UiRect blockmgr_button_rect(const Application *app, int32_t n);
UiRect blockmgr_list_rect(const Application *app);
UiRect optionsdlg_row_rect(const Application *app, int32_t row);

UiRect layerdlg_list_rect(const Application *app);
void layerdlg_columns(const Application *app, int32_t out[8]);
UiRect layerdlg_field_rect(const Application *app, int32_t n);
UiRect layerdlg_button_rect(const Application *app, int32_t n);
UiRect layerdlg_control_rect(const Application *app, int32_t id);

UiRect styledlg_list_rect(const Application *app);
UiRect styledlg_control_rect(const Application *app, int32_t n);
UiRect styledlg_button_rect(const Application *app, int32_t n);

// The widget kit: interface colours with their themes, bevelled faces, buttons, checkboxes,
// group and field boxes, dialog frames, scrollbars, and the per-frame registries that make
// these immediate-mode widgets react to the next events.
#pragma once

#include <cstdint>

#include "app/interface_state.h"
#include "ui/ui_draw.h"

struct Application;

enum InterfaceTheme : int32_t {
    THEME_OLD_SCHOOL = 0,
    THEME_DOS = 1,
    THEME_DARK = 2,
};

// The theme of the active document's options.
int32_t ui_theme(const Application *app);
// The interface colour after the theme mapping (unchanged while the drawing view paints).
int32_t ui_color(const Application *app, int32_t colour, bool is_text);
// Filled disc in the colour's own RGB (not theme-mapped).
void ui_disc(Application *app, int32_t cx, int32_t cy, int32_t r, int32_t colour);
// Small filled triangle: direction 0 down, 1 up, 2 right, 3 left.
void ui_arrow(Application *app, int32_t cx, int32_t cy, int32_t direction, int32_t colour);
// Bevelled face, raised or sunken; small raised faces are buttons with press feedback.
void ui_panel(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, bool raised);
// True while the rect was pressed less than 140 ms ago in the current dialog context.
bool ui_pressed(const Application *app, int32_t x, int32_t y, int32_t w, int32_t h);
// Push button 30 px high; "v", "^", ">", "<" draw arrows, "label v" is a drop-down button.
void ui_button(Application *app, int32_t x, int32_t y, int32_t w, const char *label);
void ui_checkbox(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *label, bool checked);
void ui_group_box(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *title);
// Sunken box showing a buffer; an editable dialog buffer becomes a text field.
void ui_field_box(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, char *buffer, bool active);
// Dialog window with title bar and close box; records the frame for dragging.
void ui_dialog_frame(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *title);
// Clamps the scroll index, draws the bar and registers it as a scroll region.
void ui_scrollbar(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t *scroll, int32_t total,
                  int32_t visible);
// The thumb of a scroll region.
UiRect scrollbar_thumb(const ScrollRegion *region);
// A left press on a registered scroll region: true when one took it.
bool scrollbar_click(Application *app, int32_t x, int32_t y);
// Moves the captured thumb to the pointer's y.
void scrollbar_drag(Application *app, int32_t y);
// The wheel over a scroll region: true when one took it (3 rows a notch, up scrolls up).
bool scrollbar_wheel(Application *app, int32_t x, int32_t y, int32_t notches);

// Adds a rect to the hot rects unless an equal one is there or 512 are registered.
void hot_rect_register(Application *app, int32_t x, int32_t y, int32_t w, int32_t h);
// The press context: the open dialog id, plus 100 while the file dialog is open.
int32_t ui_press_context(const Application *app);
// Records a left press for feedback when it falls in a hot rect (last registered wins).
void ui_press_record(Application *app, int32_t x, int32_t y, uint32_t now_ms);
// Empties the hot rects, scroll regions and text fields at the start of a frame.
void ui_frame_begin(Application *app);
// Drops every registry entry and the focus that point into an owner about to go away (a dialog
// closing, a form ending, the drawing switching), so no later event writes through them.
void ui_registries_reset(Application *app);
// True when the buffer is one of the dialog field drafts.
bool ui_is_dialog_draft(const Application *app, const char *buffer);

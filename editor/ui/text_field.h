// Text entry: the single-line text field, the one keyboard focus, where typed text goes, the
// editing keys, the dialog number parser, the read-only text view and the Text Window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/interface_state.h"

struct Application;

constexpr int32_t kDialogTextWindow = 25;

// Draws a field and registers it for clicks; focused takes the keyboard focus for the buffer.
void ui_text_field(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, char *buffer, bool focused,
                   int32_t colour);
// Gives the keyboard focus to the buffer (caret at its end unless it already had focus).
void field_focus(Application *app, char *buffer);
// A left press on a field drawn last frame: focus and caret there; true when one took it.
bool field_click(Application *app, int32_t x, int32_t y, bool shift);
// Selects the whole text of the focused field.
void field_select_all(Application *app);
// A module form's edit buffer while it holds the keyboard focus (set by the module host; null:
// none), with its size.
extern char *(*field_form_buffer)(Application *app, size_t *size);
// The buffer typed text and editing keys go to, with its size; null when none.
char *field_active(Application *app, size_t *size);
// Routes one typed UTF-8 text.
void text_input(Application *app, const char *text);
// Inserts at the caret, replacing the selection; false (nothing inserted) when it would not fit.
bool field_insert(Application *app, char *buffer, size_t size, const char *text);
// Removes the selected bytes of the focused buffer.
void field_delete_selection(Application *app, char *buffer);
// The editing keys of the focused buffer (SDL key code and modifiers); true when taken.
bool field_edit_key(Application *app, int32_t key, uint16_t modifiers);
// Reads a dialog field as a finite number (white space around it allowed); false leaves value.
bool field_parse_number(const char *text, double *value);

// The read-only multi-line view of the open dialog's text.
void ui_text_view(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *text);
// The text offset under a point of the view drawn last.
uint32_t text_view_hit(const Application *app, int32_t x, int32_t y);
// The keys of the open dialog's text view (select all, copy, scrolling); true when taken.
bool text_view_key(Application *app, int32_t key, uint16_t modifiers);
// A left press in the open dialog's text view: caret (and anchor unless Shift), a double click
// selects the word; starts a selection drag. True when the press was in the view.
bool text_view_press(Application *app, int32_t x, int32_t y, bool shift, int32_t clicks);
// Pointer motion of a selection drag: the selection's end follows the pointer.
void text_view_drag(Application *app, int32_t x, int32_t y);

// The Text Window's frame.
UiRect textwin_rect(const Application *app);
// Opens the Text Window on the newest log lines, all lines selected.
void textwin_open(Application *app);
// Puts all log lines, or the selected ones, on the clipboard; the status line tells.
void textwin_copy(Application *app, bool all);

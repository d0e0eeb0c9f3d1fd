// The form window of a module form: drawing, keys, typed text and clicks.
#pragma once

#include <cstddef>
#include <cstdint>

struct Application;
struct FormInstance;

// Draws the form (or an animation's banner) over the workspace.
void form_window_draw(Application *app, FormInstance *form);
// A key while the form is shown; true when taken (a shown form takes every key).
bool form_window_key(Application *app, FormInstance *form, int32_t key, uint16_t modifiers);
// Typed text for the focused field; true when taken.
bool form_window_text(Application *app, FormInstance *form, const char *text);
// A left press or release at a window point; true when taken (a shown form is modal).
bool form_window_click(Application *app, FormInstance *form, int32_t x, int32_t y, bool pressed);
// Mouse motion with the button held: moves a dragged window.
void form_window_motion(Application *app, FormInstance *form, int32_t x, int32_t y);
// Wheel notches (up positive) at a window point; false leaves them to the view (picks, animations).
bool form_window_wheel(Application *app, FormInstance *form, int32_t x, int32_t y, int32_t notches);
// The text colour and the box and grid interiors of a form: its own theme ("light", "dark")
// under the old-school interface theme, else the ordinary colours 0 and 7.
int32_t form_text_color(const Application *app, const FormInstance *f);
int32_t form_back_color(const Application *app, const FormInstance *f);
// The window title: the localized title, else by severity and kind in the form's language.
void form_window_title(const FormInstance *form, char *out, size_t size);
// The cut of labels, banners and cells: at most chars characters and size - 1 bytes, never
// inside a UTF-8 sequence.
void form_text_fit(char *out, size_t size, const char *text, int32_t chars);
// Sets the hooks of the file dialog (file and folder fields answered through it) and of the
// text fields (the editing keys reach the form's edit buffer).
void form_window_install_hooks();
// The document shows no form any more: a file dialog opened for one of its fields closes.
void form_window_file_link_drop(Application *app);
// The focused field's edit buffer.
const char *form_window_edit_buffer();
// The window rect and a field's box as laid out by the last frame (x, y, w, h); false when none.
bool form_window_rect(int32_t index, int32_t out[4]);

// The workspace shell: the frame drawn each pass, keyboard and mouse routing with the command
// line and its history, the menu bar and pull-down menus, the interface command dispatcher,
// the Save / Discard / Cancel question and the progress box of long file operations.
#pragma once

#include <cstdint>

#include "app/interface_state.h"

struct Application;
union SDL_Event;
struct SDL_KeyboardEvent;

constexpr int32_t kShellMenuBarHeight = 24;
constexpr int32_t kShellViewTop = 56;
constexpr int32_t kShellRows = 152;  // menu bar, toolbar strip and command area
constexpr int32_t kShellCommandArea = 96;
constexpr int32_t kShellStatusBar = 26;
constexpr int32_t kDialogUnsaved = 12;

// Frame and window (shell_frame.cpp).
void shell_frame(Application *app);
void window_resized(Application *app);
void window_set_fullscreen(Application *app, bool on);
// The title shown for the active document ("MIRELKAN 27-RC2 : name [i/n]").
void shell_window_title(const Application *app, char *out, size_t size);
// True when the window point lies in the drawing view.
bool shell_in_view(const Application *app, int32_t x, int32_t y);
// Releases the view texture and the glyph textures before the renderer goes.
void shell_release(Application *app);

// Keyboard and mouse (shell_input.cpp).
void shell_key(Application *app, int32_t key, uint16_t modifiers, bool repeat);
void shell_mouse_button(Application *app, int32_t x, int32_t y, bool pressed, int32_t clicks);
// One SDL event of the main loop, routed by kind.
void shell_event(Application *app, const SDL_Event *ev);
// Appends a submitted line to the history (once when it repeats the last line).
void history_add(Application *app, const char *line);
// Submits the command line: to the command engine, or ui_command while idle.
void shell_submit(Application *app);

// Workspace actions (workspace_actions.cpp).
void ui_command(Application *app, const char *command);
// The tick of each pass: shows or drops the Unsaved changes dialog; returns the dialog id before.
int32_t shell_tick(Application *app);
// The answer of the Unsaved changes dialog: 0 Save, 1 Discard, 2 Cancel.
void unsaved_answer(Application *app, int32_t answer);
void website_open(Application *app);
// The URL of the command reference (optionally at a command's anchor); false when not found.
bool help_url(const Application *app, const char *command, char *out, size_t size);
int progress_callback(void *user, const char *label, int64_t elapsed_ms);
int progress_overlay(Application *app, const char *label, int64_t elapsed_ms);

// Menus (menus.cpp).
struct MenuRow {
    const char *label;
    const char *command;
};
constexpr int32_t kMenuTitles = 11;
constexpr int32_t kMenuRecent = 1000;
int32_t menu_id_from_name(const char *command);
const MenuRow *menu_items(const Application *app, int32_t id, int32_t *count);
int32_t menubar_title_width(int32_t i);
int32_t menubar_hit(int32_t x);
const char *menubar_title(int32_t i);
void menu_label_aliases(const Application *app, const char *command, char *label, size_t size);
int32_t menu_rect(const Application *app, int32_t id);
void menus_layout(Application *app, UiRect out[kMenuLevels]);
int32_t menu_item_hit(const Application *app, int32_t id, UiRect rect, int32_t x, int32_t y);
void menu_open_sub(Application *app, int32_t level, int32_t row);
void menu_activate(Application *app, int32_t level, int32_t row);
void menus_draw(Application *app);
// Opens a menu-bar title at level 0 (hot row first when keyboard is set).
void menu_open_title(Application *app, int32_t title, bool keyboard);
void menus_close(Application *app);
// Keys of an open pull-down; true when taken.
bool menus_key(Application *app, int32_t key, uint16_t modifiers);
// A left press while a pull-down is open or on the menu bar; true when taken.
bool menus_click(Application *app, int32_t x, int32_t y);
void menus_motion(Application *app, int32_t x, int32_t y);

// The Unsaved changes dialog (unsaved_dialog.cpp).
void unsaved_dialog_draw(Application *app);
void unsaved_dialog_key(Application *app, int32_t key, uint16_t modifiers);
bool unsaved_dialog_click(Application *app, int32_t x, int32_t y);
UiRect unsaved_dialog_button(const Application *app, int32_t answer);

// The workspace shell: the frame drawn each pass, keyboard and mouse routing with the command
// line and its history, the menu bar and pull-down menus, the interface command dispatcher,
// the Save / Discard / Cancel question and the progress box of long file operations.
#pragma once

#include <cstdint>
#include <cstddef>

#include "app/interface_state.h"
#include "view/screen_state.h"
#include "view/view_coords.h"

struct Application;
struct Document;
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
// True while frames must keep coming without input: a pan, orbit or press feedback, an open
// dialog or file dialog, a module form, progress box or module work.
bool shell_busy(Application *app);
// The ghost of the entity whose grip is being dragged, its grip at the cursor.
void shell_draw_grip_ghost(Application *app, Vec3 cursor);
// The running command's window, edit ghost or rubber band toward the cursor (world point).
void shell_draw_step_preview(Application *app, Vec3 cursor, bool object_step);
// Narrows the view clip to the viewport whose model space is edited; false when nothing is left.
bool shell_overlay_clip(const Application *app, CanvasRect *clip);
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
// Opens a web address for the Command Reference and the website; false with the reason when the
// machine cannot open it. Tests install one (null: the desktop's xdg-open).
typedef bool (*UrlOpener)(const char *url, char *why, size_t why_size);
void shell_set_url_opener(UrlOpener opener);
// The desktop's opener itself.
bool shell_desktop_url_open(const char *url, char *why, size_t why_size);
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
// Reloads the menus' alias table from alias.conf (emptied when the aliases do not check) and
// expands each alias to the command it finally runs.
void alias_menu_reload(Application *app);
void alias_menu_expand(Application *app);
int32_t menu_rect(const Application *app, int32_t id);
void menus_layout(Application *app, UiRect out[kMenuLevels]);
int32_t menu_item_hit(const Application *app, int32_t id, UiRect rect, int32_t x, int32_t y);
void menu_open_sub(Application *app, int32_t level, int32_t row);
void menu_activate(Application *app, int32_t level, int32_t row);
void menus_draw(Application *app);
// Module menus follow the built-in titles, and the module progress box is drawn and clicked,
// through hooks the entry point sets from the module host (null: none).
struct ShellModuleHooks {
    int32_t (*menu_count)();
    const char *(*menu_title)(int32_t index);
    // Rows of module menu index (level 0) or of a submenu's numeric id (10000 and above).
    const MenuRow *(*menu_rows)(int32_t index, int32_t id, int32_t *count);
    void (*draw)(Application *app);
    bool (*click)(Application *app, int32_t x, int32_t y);  // true when the click was the box's
    // A shown module form's keys, typed text, releases and drags; true when taken.
    bool (*key)(Application *app, int32_t key, uint16_t modifiers);
    bool (*text)(Application *app, const char *text);
    bool (*release)(Application *app, int32_t x, int32_t y);
    void (*motion)(Application *app, int32_t x, int32_t y);
    // Wheel notches (up positive) at the pointer; true when the form took them.
    bool (*wheel)(Application *app, int32_t x, int32_t y, int32_t notches);
    // Around each render of the view: an animation's temporary geometry in, then the drawing back.
    void (*view_build)(Application *app);
    void (*view_restore)(Application *app);
    // A module form, progress box or unfinished operation that needs frames without input.
    bool (*busy)(Application *app);
    // What the active document shows of modules: kModuleShown* bits.
    int32_t (*shown)(const Application *app);
};
constexpr int32_t kModuleShownForm = 1;      // a module form (of any kind)
constexpr int32_t kModuleShownPicking = 2;   // the form waits for a pick in the drawing
constexpr int32_t kModuleShownProgress = 4;  // a progress box (no form)
constexpr int32_t kModuleShownAnimation = 8; // the form is an animation
// The bits of g_shell_module_hooks.shown, 0 without modules.
int32_t shell_module_shown(const Application *app);
extern ShellModuleHooks g_shell_module_hooks;
// Built-in titles and module menus together.
int32_t menubar_title_count();
// Opens a menu-bar title at level 0 (hot row first when keyboard is set).
void menu_open_title(Application *app, int32_t title, bool keyboard);
void menus_close(Application *app);
// Keys of an open pull-down; true when taken.
bool menus_key(Application *app, int32_t key, uint16_t modifiers);
// A left press while a pull-down is open or on the menu bar; true when taken.
bool menus_click(Application *app, int32_t x, int32_t y);
void menus_motion(Application *app, int32_t x, int32_t y);

// Context menu (context_menu.cpp).
int32_t ctxmenu_row_count(const Application *app);
UiRect ctxmenu_rect(const Application *app);
const char *ctxmenu_label(const Application *app, int32_t row);
// The row under the point or -1 (also makes it the hot row).
int32_t ctxmenu_hit(Application *app, int32_t x, int32_t y);
bool ctxmenu_item_enabled(const Application *app, int32_t row);
void ctxmenu_activate(Application *app, int32_t row);
// Opens the menu at the point, kept inside the window below the toolbar strip.
void ctxmenu_open(Application *app, int32_t x, int32_t y, bool command_mode);
void ctxmenu_key(Application *app, int32_t key);
void ctxmenu_draw(Application *app);
// The right-button press of the main loop: Enter, or the context menu.
void shell_right_press(Application *app, int32_t x, int32_t y, bool shift);

// Toolbar, property bar and layout selector (toolbar.cpp).
constexpr int32_t kToolbarButtons = 8;
constexpr int32_t kToolbarIconSize = 24;
constexpr int32_t kToolbarIconStripW = kToolbarButtons * kToolbarIconSize;
// The eight icons side by side, red, green, blue, alpha bytes per pixel.
void toolbar_icon_pixels(uint8_t *rgba);
UiRect toolbar_button_rect(const Application *app, int32_t i);
const char *toolbar_command(int32_t i);
bool toolbar_click(Application *app, int32_t x, int32_t y);
void toolbar_draw(Application *app);
void toolbar_release(Application *app);
// Box n: 0 layer, 1 text style, 2 dimension style, 3 layout selector.
UiRect propbar_dropdown_rect(const Application *app, int32_t n);
int32_t propbar_row_count(const Application *app, int32_t kind);
bool propbar_click(Application *app, int32_t x, int32_t y);
void propbar_dropdown_key(Application *app, int32_t key);
void propbar_apply(Application *app);
void propbar_dropdown_draw(Application *app);
void layout_selector_draw(Application *app);
// A press while no dialog is open: true when the selector took it.
bool layout_selector_click(Application *app, int32_t x, int32_t y);
void layout_selector_key(Application *app, int32_t key);
bool layout_selector_wheel(Application *app, int32_t x, int32_t y, int32_t notches);

// Orbit gizmo (orbit_gizmo.cpp).
ScreenPoint orbit_gizmo_centre(const Application *app);
// True within 62 pixels of the gizmo's centre.
bool orbit_gizmo_near(const Application *app, int32_t x, int32_t y);
bool orbit_gizmo_enabled(const Application *app);
ScreenPoint orbit_gizmo_axis_point(const Application *app, int32_t n);
// A left press or release; true when the gizmo took it.
bool orbit_gizmo_mouse(Application *app, int32_t x, int32_t y, bool pressed);
void orbit_gizmo_motion(Application *app, int32_t x, int32_t y, int32_t dx, int32_t dy);
void orbit_gizmo_draw(Application *app);
// The module host's test whether the document can take interaction now.
bool view_has_keyboard(const Application *app, const Document *document);

// The region router of left presses and releases.
void shell_click(Application *app, int32_t x, int32_t y, bool pressed);

// The Unsaved changes dialog (unsaved_dialog.cpp).
void unsaved_dialog_draw(Application *app);
void unsaved_dialog_key(Application *app, int32_t key, uint16_t modifiers);
bool unsaved_dialog_click(Application *app, int32_t x, int32_t y);
UiRect unsaved_dialog_button(const Application *app, int32_t answer);

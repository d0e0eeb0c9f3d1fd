// The dialogs' entry points into the shell, installed at start-up (the dialogs sit above the
// shell). Without them the shell answers "not available" for the dialog commands.
#pragma once

#include <cstdint>

struct Application;

struct DialogHooks {
    // Opens the dialog a command word names; false when the word names none of them.
    bool (*open)(Application *app, const char *word);
    // Draws the open dialog.
    void (*draw)(Application *app);
    // One key press for the open dialog.
    void (*key)(Application *app, int32_t key, uint16_t modifiers);
    // A left press while a dialog is open (title drags included).
    void (*press)(Application *app, int32_t x, int32_t y);
    // Pointer motion while a dialog is open; true while a drag (title bar, picker) takes it.
    bool (*motion)(Application *app, int32_t x, int32_t y, bool left_held);
    // The left button's release.
    void (*release)(Application *app);
    // Shows a dialog again after the file dialog it opened closes (Page Setup, Plot Style Manager).
    void (*reopen)(Application *app, int32_t id);
    // The window changed size: textures the dialogs keep for it are dropped (null: nothing).
    void (*resized)(Application *app);
    // A typed change (insertion or deletion) of the focused field of the open dialog.
    void (*field_changed)(Application *app);
    // A press in the drawing view while a dialog waits for a point there (hatch point pick,
    // array centre pick); true when it took the press.
    bool (*view_pick)(Application *app, int32_t x, int32_t y);
    // Esc, Enter or a right-click while a dialog waits in the drawing: back to that dialog;
    // true when a dialog was waiting (Enter only returns to the hatch dialog).
    bool (*pick_return)(Application *app, bool escape);
    // Opens Edit Text on an entity (a dimension's text in dimension mode); false when it did not open.
    bool (*text_edit_open)(Application *app, int64_t entity, bool dimension_mode);
    // F3, F7, F8 or F9 changed a drawing aid: an open Options dialog takes it into its copy.
    void (*aids_changed)(Application *app);
};

// Installs the hooks (copied); null uninstalls them.
void dialog_hooks_install(const DialogHooks *hooks);
// The installed hooks, or null.
const DialogHooks *dialog_hooks();
// Offers an entity to Edit Text through the hooks; without them logs that the dialog is not
// available for a text or dimension and answers false.
bool shell_text_edit_open(Application *app, int64_t entity, bool dimension_mode);

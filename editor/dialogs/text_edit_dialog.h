// Edit Text (dialog 8): the content, height and angle of one TEXT or MTEXT, or the override
// text of one DIMENSION, edited in place with a stroke-font preview.
#pragma once

#include <cstddef>
#include <cstdint>

struct Application;

constexpr int32_t kDialogEditText = 8;
constexpr size_t kEditTextContentSize = 8192;

// The edited entity and the content draft (height and angle are field drafts 1 and 2).
struct EditTextState {
    uint64_t entity_index;  // where the entity was when the dialog opened
    uint64_t handle;        // what Apply looks the entity up by
    uint8_t dimension_mode; // the Edit Dimension Text form
    uint8_t mtext;
    int32_t text_field;     // 0 content, 1 height, 2 angle
    char content[kEditTextContentSize];
};

// Opens the dialog on an entity; false (nothing changed) when the entity cannot be edited in
// that mode or an MTEXT's content is over the editor's limit (then logged).
bool textdlg_open(Application *app, int64_t entity_index, bool dimension_mode);
// DDEDIT: the one selected text, else a pick of a text in the drawing.
void textdlg_command(Application *app);
void textdlg_draw(Application *app);
void textdlg_click(Application *app, int32_t x, int32_t y);
void textdlg_key(Application *app, int32_t key, uint16_t modifiers);
// Commits the drafts; a refusal stays in the status line with the dialog open.
bool textdlg_apply(Application *app);

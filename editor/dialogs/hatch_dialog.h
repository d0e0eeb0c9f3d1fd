// Boundary Hatch (dialog 10): a built-in pattern with its angle and scale, and the boundary of a
// new HATCH from the selected objects or from a point picked inside a closed area.
#pragma once

#include <cstdint>

#include "model/entity.h"

struct Application;

constexpr int32_t kDialogHatch = 10;
constexpr int32_t kHatchListRows = 14;

// The dialog's state beside its field drafts (0 pattern name, 1 angle, 2 scale).
struct HatchDialogState {
    int32_t pattern;       // index of the selected built-in pattern
    int32_t top;           // first pattern shown in the list
    EntityRecord working;  // the HATCH a point pick found, waiting for OK; type 0 when none
    // The preview's pattern lines for the pattern, angle and scale they were made for.
    EntityList preview;
    uint8_t preview_valid, preview_ok;
    int32_t preview_pattern;
    double preview_angle, preview_scale;
};

// HATCH, BHATCH: the dialog at ANSI31, angle 0, scale 1, with nothing left of an earlier pick.
void hatchdlg_open(Application *app);
// Selects pattern n (clamped), scrolls the list to show it and puts its name into field 0.
void hatchdlg_select(Application *app, int32_t n);
// Checks the angle and scale and adds the hatch; false leaves the refusal in the status line.
bool hatchdlg_apply(Application *app);
void hatchdlg_draw(Application *app);
void hatchdlg_click(Application *app, int32_t x, int32_t y);
void hatchdlg_key(Application *app, int32_t key, uint16_t modifiers);
// A press in the drawing view during the point pick; true when the pick was waiting.
bool hatchdlg_view_pick(Application *app, int32_t x, int32_t y);
// Esc, Enter or a right-click during either pick: the dialog comes back; true when one waited.
bool hatchdlg_pick_return(Application *app);
// Frees the working hatch and the preview (the dialog stays as it is).
void hatchdlg_free(Application *app);

// Array (dialog 7): the rows, columns and spacings of a rectangular array, or the items, fill
// angle, rotation and centre of a polar one, in field drafts 0 to 4, with a schematic preview
// and a centre picked in the drawing.
#pragma once

#include <cstdint>

struct Application;

constexpr int32_t kDialogArray = 7;

// Fills fields 0 to 4 with the defaults of the mode and empties the status line.
void arraydlg_defaults(Application *app, bool polar);
// ARRAY with a selection: the dialog opens at the rectangular defaults.
void arraydlg_open(Application *app);
// Checks the fields and applies the array as one undo step; false leaves the refusal in the
// status line and the dialog open.
bool arraydlg_apply(Application *app);
void arraydlg_draw(Application *app);
void arraydlg_click(Application *app, int32_t x, int32_t y);
void arraydlg_key(Application *app, int32_t key, uint16_t modifiers);
// A press in the drawing view while the centre is picked: the point goes into field 4; true
// when the pick was waiting.
bool arraydlg_view_pick(Application *app, int32_t x, int32_t y);
// Esc during the centre pick: back to the dialog with the old centre; true when it waited.
bool arraydlg_pick_return(Application *app);

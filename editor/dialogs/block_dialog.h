// The Block Manager (dialog 5) and Select linetype (dialog 13, opened over the Layer Manager).
#pragma once

#include <cstdint>

struct Application;

constexpr int32_t kDialogBlocks = 5;
constexpr int32_t kDialogLinetypes = 13;

// Block Manager actions (and button_focus values): 0 is the name field, 5 Close.
enum BlockManagerAction : int32_t {
    BLOCKMGR_INSERT = 1,
    BLOCKMGR_CREATE = 2,
    BLOCKMGR_RENAME = 3,
    BLOCKMGR_DELETE = 4,
    BLOCKMGR_CLOSE = 5,
};

// Rows of the list: the block definitions whose names do not start with "*".
int32_t tabledlg_count(const Application *app);
// Field 0 becomes the name of the selected row's definition; nothing outside the rows.
void tabledlg_load_row(Application *app);
// Index into the drawing's blocks of list row n, or -1.
int32_t blockmgr_block_index(const Application *app, int32_t row);

void blockmgr_open(Application *app);
bool blockmgr_check(const Application *app, int32_t action);
void blockmgr_action(Application *app, int32_t action);
void blockmgr_key(Application *app, int32_t key, uint16_t modifiers);
void blockmgr_click(Application *app, int32_t x, int32_t y);
void blockmgr_draw(Application *app);

// Opens Select linetype on the linetype named by the Layer Manager's field 2.
void linetypedlg_open(Application *app);
void linetypedlg_key(Application *app, int32_t key, uint16_t modifiers);
void linetypedlg_click(Application *app, int32_t x, int32_t y);
void linetypedlg_draw(Application *app);
// The pattern sample's drawn pieces along its 190 px run: start and end offsets in pixels, at
// most max_runs of them (a linetype without dashes is one piece); answers how many.
int32_t linetypedlg_pattern_runs(const double *dashes, int32_t dash_count, double runs[][2], int32_t max_runs);

// Page Setup (dialog 20) and New Layout (dialog 21): the page setup of the current layout edited
// as text drafts, checked into a LayoutRecord and applied with one undo step; the drop-down lists,
// plot option bits, clicks and keys; the preview's checks and cache key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/interface_state.h"

struct Application;

constexpr int32_t kDialogPageSetup = 20;
constexpr int32_t kDialogNewLayout = 21;

// Page-setup drafts: rows 0..30 hold the record's fields, then these.
constexpr int32_t kPageSetupRows = 31;
constexpr int32_t kDraftPlotFlags = 31;
constexpr int32_t kDraftLayoutFlags = 32;
constexpr int32_t kDraftSwap = 33;
constexpr int32_t kDraftLineweightFactor = 34;
constexpr int32_t kDraftDisplayLineweights = 35;
constexpr int32_t kPageSetupDrafts = 36;

// Drop-down lists besides the choice fields (which use their field id).
constexpr int32_t kListNone = -1;
constexpr int32_t kListPaper = -2;
constexpr int32_t kListScales = -3;
constexpr int32_t kListPlotStyles = 4;

constexpr int32_t kIsoPaperCount = 7;
constexpr int32_t kStandardScaleCount = 11;
constexpr int32_t kPageSetupOptionCount = 12;
constexpr int32_t kPageSetupListRows = 8;

// One row of the page-setup field table.
struct PageSetupField {
    const char *label;
    const char *help;
    size_t offset;  // of the LayoutRecord field
    int32_t kind;   // 0 text, 1 number, 2 integer
};

// The 31 rows.
extern const PageSetupField kPageSetupFields[kPageSetupRows];

// Opens Page Setup for the current layout (logs why not in model space).
void pagesetup_open(Application *app);
// Opens New Layout with an empty name.
void newlayout_open(Application *app);
// Draws dialog 20 or 21.
void pagesetup_draw(Application *app);
// Left clicks of dialogs 20 and 21.
void pagesetup_click(Application *app, int32_t x, int32_t y);
// Keys of dialogs 20 and 21 (SDL key code and modifiers); true when taken.
bool pagesetup_key(Application *app, int32_t key, uint16_t modifiers);

// Opens a drop-down list: kListPaper, kListScales, kListPlotStyles or a choice field id.
void pagesetup_open_list(Application *app, int32_t list);
// Picks entry n of the open list (standard scales, paper sizes, plot styles or a choice).
void pagesetup_pick_scale(Application *app, int32_t entry);
// First visible row of the open list.
int32_t pagesetup_list_scroll(const Application *app);
// Entries of the open list.
int32_t pagesetup_list_count(const Application *app);
// Text of entry n of the open list.
const char *pagesetup_list_entry(const Application *app, int32_t entry);
// Tab k (0..2) of the advanced pages' strip.
UiRect pagesetup_tab_rect(const Application *app, int32_t k);
// Toggles plot option n (0..9 plot flags, 10..11 layout flags).
void pagesetup_toggle_flag(Application *app, int32_t index);

// Turns the drafts into a record (a copy of the current layout's); false with the message.
bool pagesetup_check(Application *app, LayoutRecord *out, char *msg, size_t msg_size);
// Checks and applies the drafts; closes the dialog on success, else the status tells why.
bool pagesetup_apply(Application *app);
// Runs "LAYOUT NEW name"; closes the dialog when a layout was added.
void pagesetup_new_layout(Application *app);

// The display text of a field: a choice field's name for its value, else its draft.
const char *pagesetup_field_text(const DialogState *ds, int32_t field);
// The paper-size button: "ISO A4 v" or "Custom v".
void pagesetup_paper_label(const DialogState *ds, char *out, size_t size);
// The ISO size (0 A0 .. 6 A6) of width x height in either orientation within 0.1 mm, else -1.
int32_t pagesetup_paper_match(double width, double height);
// The preview's plot scale for the drafts; false with the message the preview shows instead.
bool pagesetup_preview_scale(Application *app, double *scale, char *msg, size_t msg_size);
// The preview's scale line: "Scale %.6g:1", "Scale 1:%.6g" or "Check plot settings".
void pagesetup_scale_text(double scale, char *out, size_t size);
// A field of the current page: a choice field's face, fields 4 and 17 with their list
// button, else a text field.
void pagesetup_combo_draw(Application *app, int32_t field, UiRect rect);
// The sheet preview in the panel (cached in a window-sized render target); the plot scale
// shown with it, 0 when the settings do not plot.
void pagesetup_preview(Application *app, UiRect panel, double *scale);
// Frees the preview's texture.
void pagesetup_preview_release(Application *app);
// The preview cache key of the drafts, drawing, layout, texture size and panel.
uint64_t pagesetup_preview_hash(const Application *app, int32_t texture_w, int32_t texture_h, UiRect panel);

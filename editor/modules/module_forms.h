// Module forms, progress boxes, module menus and overlays: the records the host keeps for them
// and the operations the shell, the scheduler and the tests call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/image.h"
#include "modules/mirelkan_api.h"

struct Application;
struct Document;
struct RenderSink;

constexpr int32_t kFormMaxFields = 128;
constexpr size_t kFormTextSize = 4096;
constexpr size_t kFormMessageSize = 256;
constexpr size_t kFormIdSize = 64;
constexpr size_t kFormTypeSize = 24;
constexpr int32_t kGridMaxColumns = 64;
constexpr uint64_t kFormMaxOptions = 4096;

// One field of a shown form.
struct FormFieldSlot {
    const Value *definition;  // the FormField map: a view into the form's copy, or owned_definition
    Value value;
    Value owned_definition;   // a choice field's definition after an options update
    uint64_t revision;        // raised on every assignment
    char language[3];
    char id[kFormIdSize];
    char type[kFormTypeSize];
    char display[kFormTextSize];
    char message[kFormMessageSize];
    char tile_path[2048];
    ImageBuffer tile_image;
    char confirmed_path[2048];  // a save-file field's path confirmed for overwriting
    int32_t tab, row, column, span, height, precision;
    int32_t grid_row, grid_column, anchor_row, anchor_column, scroll, first_column;
    int32_t column_widths[kGridMaxColumns];
    uint8_t readonly, required;
};

// One shown form; the id is the id of its job.
struct FormInstance {
    FormInstance *next;
    uint64_t form_id, operation_id, document_id, module_id;
    Value definition;
    char kind[24], language[3], theme[8];
    FormFieldSlot slots[kFormMaxFields];
    int32_t field_count, focused, active_tab, report_scroll;
    int32_t drag_x, drag_y, width, height;
    uint64_t animation_start;
    double animation_factor;
    int32_t pick_state;  // 0 none, k > 0 field k-1 picks, -1 the single field picks and submits
    Value pick_selection;
    double picked_point[3];
    uint8_t picked_valid;
    char subentity_kind[24];
    int64_t subentity_index;
    uint8_t subentity_valid;
    uint8_t notify_changes, remove_from_selection, wheel_scroll;
};

// One progress box of an operation.
struct ProgressItem {
    ProgressItem *next;
    uint64_t progress_id, operation_id, document_id, module_id;
    uint64_t pending_job;
    char title[256];
    char text[512];
    double fraction;
    uint8_t cancellable, cancel_requested;
};

// One item of a module menu level.
struct ModuleMenuItem {
    const char *label;
    const char *command;
    int32_t submenu;  // numeric id, 0 none
    uint8_t separator;
};

// One level of a module menu: the menu itself or a submenu.
struct ModuleMenuNode {
    int32_t id;
    const char *title;
    ModuleMenuItem *items;
    int32_t item_count;
    ModuleMenuNode *child, *sibling;
};

// A module menu in the menu bar.
struct ModuleMenuRecord {
    ModuleMenuRecord *next;
    uint64_t module_id;
    char menu_id[64];
    char title[25];
    Value registration;  // labels and commands point into it
    ModuleMenuNode *root;
};

// ---- Forms (form_model.cpp) ----

// The UiApi form entries.
int32_t form_show(uint64_t operation_id, const Value *form, uint64_t *out_form_id);
int32_t form_state(uint64_t form_id, uint32_t size, FormState *out);
int32_t form_set_field(uint64_t form_id, const char *field, uint64_t length, const Value *value);
// Whether shown forms are drawn and answered by the workspace; while not, form_show gives
// KV_E_UI_UNAVAILABLE even where progress boxes and overlays are offered (default: drawn).
void forms_set_drawn(bool drawn);
// The first form shown for the document, or null.
FormInstance *module_form_of_document(const Document *doc);
FormInstance *module_form_find(uint64_t form_id);
// Assigns a value to field i (validated leniently); notify posts a change event when asked for.
int32_t form_set_field_value(FormInstance *form, int32_t index, const Value *value, bool notify);
// Parses typed text by the field's type and assigns it with a change event.
int32_t form_set_field_text(FormInstance *form, int32_t index, const char *text);
// The values map: one entry per field, keyed by id (a deep copy).
int32_t form_values(const FormInstance *form, Value *out);
// Posts a change event for the field (button presses).
void form_field_event(FormInstance *form, const char *field_id);
// Checks every field strictly and completes the form's job with the values (or, for a confirm
// form, the answer); 100 with the first failing field focused.
int32_t form_submit(FormInstance *form, bool accept);
void form_cancel(FormInstance *form);
// Option count and option n of a list-like field (layers, text styles, colours, options).
int32_t form_list_table_count(const FormInstance *form, const FormFieldSlot *slot);
bool form_list_option(Value *out, const FormInstance *form, const FormFieldSlot *slot, int32_t n, char label[128]);
bool form_option_selected(const FormFieldSlot *slot, const Value *option);
bool form_is_radio_choice(const FormFieldSlot *slot);
bool form_field_enabled(const FormInstance *form, const FormFieldSlot *slot);
// The localized body text of a report or a form without fields; false when empty.
bool form_report_text(const FormInstance *form, const char **text, uint64_t *length);
// The text of a localizable value for a language ("en", then "pt", then "es" as fall-backs).
const char *form_localized(const Value *text, const char *language, uint64_t *length);
// Frees every field slot (values, owned definitions, tile images).
void form_slots_release(FormInstance *form);
// Removes every form of the operation or job and frees them.
void forms_release_operation(uint64_t id);
void forms_free_all();

// ---- Picking in the drawing (form_picks.cpp) ----

// The field a pick fills (field 0 for pick state -1, else state - 1); -1 while not picking.
int32_t form_pick_field(const FormInstance *form);
// Starts picking for field i; a selection field's value seeds the selection being built.
void form_pick_start(FormInstance *form, int32_t index);
// A pick at a world point (commit: Enter ends the pick with what it holds); a status.
int32_t form_pick(FormInstance *form, bool commit, Vec3 point);
// Adds (or, with the remove flag, removes) what a window or crossing between two world corners
// selects to the selection being built; the drawing is not changed.
int32_t form_window_select(FormInstance *form, bool crossing, Vec3 a, Vec3 b);
// Esc while picking: an input opened straight into picking is cancelled, others show again.
void form_pick_leave(FormInstance *form);

// ---- String grids (form_grid.cpp) ----

int32_t form_grid_columns(const FormFieldSlot *slot);
int32_t form_grid_rows(const FormFieldSlot *slot);
bool form_grid_column_readonly(const FormFieldSlot *slot, int32_t column);
// The text of a cell value: "true"/"false", "%lld", "%.*f" with the precision, a string as is.
void value_format_cell(const Value *cell, int32_t precision, char *out, size_t size);
// The cell, or null outside the grid.
const Value *form_grid_cell(const FormFieldSlot *slot, int32_t row, int32_t column);
// The cell's text in out (empty outside the grid); false outside the grid.
bool form_grid_cell_text(const FormFieldSlot *slot, int32_t row, int32_t column, char *out, size_t size);
// Typed text into one cell, parsed and checked by its column, with a change event.
int32_t form_grid_set_cell(FormInstance *form, int32_t field, int32_t row, int32_t column, const char *text);
// Tab- and line-separated text from a cell on; the whole paste or nothing, with a change event.
int32_t form_grid_paste(FormInstance *form, int32_t field, int32_t row, int32_t column, const char *text);
// Inserts a row of column defaults at a position, or deletes the row there.
int32_t form_grid_row_insert_delete(FormInstance *form, int32_t field, int32_t position, bool insert);
// Sorts the rows by a column (stable, numbers numerically, texts byte by byte).
void form_grid_sort(FormInstance *form, int32_t field, int32_t column);
// The selection rectangle's cell texts, tabs between cells and line feeds between rows (malloc'd;
// null for an empty grid or past 16 MiB).
char *form_grid_copy_text(const FormFieldSlot *slot);

// ---- Form values (form_values.cpp) ----

// Stores a message in the slot, translated into the slot's language when the table knows it.
void form_set_message(FormFieldSlot *slot, const char *english);
// Typed text to a value by type; 0, or 100 with the message in the slot.
int32_t form_parse_text(FormFieldSlot *slot, const char *type, const char *text, Value *out);
// One value against a definition (a field's or a grid column's); 0 or 100 with the message.
int32_t form_validate_value(const FormInstance *form, FormFieldSlot *slot, const Value *definition,
                            const Value *value, const char *type, bool strict);
// A field's value by the field's type; string grids row by row.
int32_t form_validate_field(const FormInstance *form, FormFieldSlot *slot, const Value *value, bool strict);
// The path check of file and folder fields.
bool form_check_path(const FormInstance *form, FormFieldSlot *slot);
int32_t form_field_check_path(FormInstance *form, int32_t index);
bool form_type_is_numeric(const char *type);
// The factor between stored and shown numbers of the field.
double form_field_scale(const Value *definition);
// The definition entry of a key, or null.
const Value *form_key(const Value *map, const char *key);
bool form_bool(const Value *map, const char *key, bool fallback);

// ---- Availability, progress, menus, overlays (module_ui.cpp) ----

typedef bool (*UiAvailableTest)(void *user, const Document *doc);
// Installed by the desktop start-up; headless runs install nothing.
void ui_available_set_callback(UiAvailableTest test, void *user);
bool ui_available_for(uint64_t document_id);
ProgressItem *progress_of_document(const Document *doc);
void progress_request_cancel(ProgressItem *item);
// The box's title ("Progresso" when empty) and text as drawn: at most 55 bytes, cut before a
// character that would not fit whole.
void progress_box_captions(const ProgressItem *item, char title[64], char text[64]);
// Draws the document's progress box into the window of that size, then completes its pending
// update job.
void progress_box_draw(Application *app, ProgressItem *item, int32_t window_width, int32_t window_height);
// True when the window point lies on the box's Cancel button.
bool progress_cancel_hit(const ProgressItem *item, int32_t window_width, int32_t window_height, int32_t x, int32_t y);
// Completes a drawn box's pending update job.
void progress_frame_drawn(ProgressItem *item);
int32_t module_menu_count();
const ModuleMenuRecord *module_menu_at(int32_t index);
const ModuleMenuNode *module_menu_find_item(int32_t numeric_id);
void module_menus_remove_module(uint64_t module_id);
void form_draw_picks(const Document *doc, RenderSink *sink);
bool form_base_point(const Document *doc, double out[3]);
// Opens a saved report in the browser ("Report URL: %s" under the dummy video driver).
void report_open_browser(Application *app, const char *path);
// Removes the forms, progress boxes and overlay of an operation or job that finished.
void ui_release_operation(uint64_t id);
void ui_shutdown();

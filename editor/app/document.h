// The Application record, the Document record of one open drawing, and the document tabs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/alias.h"
#include "app/interface_state.h"
#include "app/options.h"
#include "model/drawing.h"
#include "model/undo.h"
#include "output/section_properties.h"
#include "view/screen_state.h"
#include "view/osnap.h"

struct SDL_Window;
struct SDL_Renderer;
struct DocumentRegistryRecord;
struct DialogCopies;

constexpr int32_t kLogLines = 128;
constexpr size_t kLogLineSize = 512;  // each line at most 511 bytes
constexpr size_t kCommandNameSize = 40;
constexpr size_t kCommandTextSize = 2048;
constexpr size_t kPromptSize = 256;
constexpr size_t kCommandLineSize = 2048;
constexpr int32_t kPointModifierLimit = 8;
constexpr int32_t kUcsHistoryLimit = 10;
constexpr int32_t kRecentFileLimit = 10;
constexpr int32_t kPickedCurveLimit = 32;
constexpr int32_t kPeditUndoLimit = 32;
constexpr int32_t kStepPoints = 5;
constexpr int32_t kDialogUnsavedChanges = 12;

// Module status codes the command engine reports (the module interface header defines them too).
#ifndef MIRELKAN_API_H
constexpr int32_t KV_CANCELLED = 2;
constexpr int32_t KV_E_INVALID_ARGUMENT = 100;
constexpr int32_t KV_E_LAYER_LOCKED = 109;
constexpr int32_t KV_E_IO = 113;
#endif

// One pending point modifier (FROM, M2P, .X, .Y) of the running command.
struct PointModifier {
    int32_t kind;           // 1 FROM, 2 M2P, 3 .X, 4 .Y
    int32_t has_reference;  // the first point was given
    Vec3 reference;
    char saved_prompt[kPromptSize];
};

// One open drawing with its command state, preferences, folders and view.
struct Document {
    // point input
    PointModifier point_modifier_stack[kPointModifierLimit];
    int32_t point_modifier_depth;

    // model; the change stamp is drawing.change_stamp
    Drawing drawing;
    uint64_t saved_stamp;
    uint64_t revision;

    // display cache (derived display entities and the stamp they were made for)
    EntityList display_cache;
    uint64_t display_cache_stamp;

    // module link
    DocumentRegistryRecord *module_record;

    // preferences and live settings
    Options options;
    uint8_t ortho_on, grid_on, osnap_on, axes_on;
    double grid_spacing;
    uint32_t snap_modes;

    // folders
    char options_path[kPathSize];
    char cadlib_folder[kPathSize];
    char textures_folder[kPathSize];
    char config_folder[kPathSize];
    char alias_path[kPathSize];
    char examples_folder[kPathSize];
    char inquiry_height_path[kPathSize];
    char plotstyles_folder[kPathSize];
    uint8_t environment_ready;

    // edit history
    Drawing *clipboard;
    UndoHistory undo;

    // view
    double view_scale;
    double pan_x, pan_y;
    int32_t view_width, view_height;
    int32_t view_code;
    int32_t view_mode;
    Vec3 ucs_origin, ucs_x_axis, ucs_y_axis;
    // paper space: the sheet view kept while model space is edited through a viewport
    double paper_view_scale, paper_pan_x, paper_pan_y;
    int64_t active_viewport;         // index of that VIEWPORT in the parked paper-space list
    uint64_t viewport_store_stamp;   // change stamp after the last viewport view store
    int32_t viewport_store_id;       // id of the viewport it stored into
    Vec3 ucs_history_origin[kUcsHistoryLimit];
    Vec3 ucs_history_x_axis[kUcsHistoryLimit];
    Vec3 ucs_history_y_axis[kUcsHistoryLimit];
    int32_t ucs_history_count;

    // file
    int32_t file_format;   // 1 ASCII DXF, 2 DWG, 5 binary DXF
    int32_t file_version;  // DXF version code
    char file_path[kPathSize];

    // recent files
    char recent_files[kRecentFileLimit][kPathSize];
    int32_t recent_count;

    // command line
    char command_line[kCommandLineSize];

    // message log
    char message_log[kLogLines][kLogLineSize];
    int32_t log_count;
    int32_t pending_severity;

    // command state
    char command_name[kCommandNameSize];
    char last_command[kCommandNameSize];
    char command_text[kCommandTextSize];
    int32_t command_step;
    Vec3 step_points[kStepPoints];
    int64_t last_dimension;
    EntityRecord scratch_entity;
    Drawing *insert_preview;  // INSERTDRAWING: the chosen file, read once, freed when the command ends
    Vertex4 *point_list_items;
    uint64_t point_list_count;
    uint64_t point_list_capacity;
    uint64_t pedit_target;
    uint64_t pedit_vertex;
    uint64_t pedit_marked_vertex;
    uint64_t pedit_undo_targets[kPeditUndoLimit];
    int32_t pedit_mode;
    int32_t pedit_undo_base;
    int32_t pedit_join_type;
    uint8_t pedit_multiple;
    double pedit_join_fuzz;
    double pedit_start_width;
    int64_t inquiry_entity;
    Vec3 inquiry_ucs[3];
    SectionProperties inquiry_section;
    uint8_t inquiry_result_pending;
    uint8_t inquiry_is_sectionprops;
    uint8_t dist_multiple;
    double inquiry_height;
    double dist_accumulated;
    uint8_t isolation_active;
    int32_t isolation_saved_current;
    char (*isolation_saved_names)[kNameSize];
    uint8_t *isolation_saved_on;
    uint64_t isolation_saved_count;
    double command_value;
    double offset_distance;
    int32_t lengthen_mode;
    int32_t lengthen_input;
    uint8_t lengthen_angle;
    uint8_t lengthen_at_end;
    double lengthen_value;
    uint64_t lengthen_entity;
    uint64_t lengthen_edits;
    int64_t target_entity;
    double fillet_radius;
    double chamfer_distance1, chamfer_distance2;
    double chamfer_angle;
    uint8_t chamfer_by_angle;
    uint8_t fillet_no_trim;
    uint8_t fillet_multiple;
    int32_t command_substate;
    int64_t fillet_picks[2];
    Vec3 fillet_first_point;
    uint64_t picked_curves[kPickedCurveLimit];
    uint64_t picked_curve_count;
    int32_t mesh_m_size;
    int32_t mesh_n_size;
    uint8_t trim_all_edges;
    uint8_t selecting_objects;
    uint8_t selection_remove;
    int32_t selection_window_mode;
    Vec3 rotate3d_axis_point;
    Vec3 rotate3d_axis_direction;
    uint8_t rotate3d_axis_defined;
    uint8_t option_flag;
    uint8_t copy_multiple;
    uint8_t copy_mode_prompt;
    uint8_t reference_mode;
    int32_t reference_step;
    double reference_value;
    uint64_t entity_count_at_start;
    uint64_t chain_start_count;
    uint64_t *previous_selection;
    uint64_t previous_selection_count;
    uint64_t previous_selection_capacity;
    uint64_t previous_selection_stamp;
    int32_t command_mode;
    int32_t ellipse_by_center;
    uint8_t circle_diameter;
    uint8_t window_pending;
    Vec3 window_corner;
    uint8_t stretch_window_crossing;
    double stretch_window[4];
    uint8_t stretch_window_set;
    int32_t stretch_window_view;
    char prompt[kPromptSize];

    // process
    uint8_t quit_requested;
};

// The whole editor state: window, the active document inline, the other tabs on the heap.
struct Application {
    SDL_Window *window;
    SDL_Renderer *renderer;
    int32_t graphics_mode;
    int32_t window_width, window_height;
    char base_folder[kPathSize];

    Document active_document;
    Document **documents;  // one slot per tab; the active slot is null
    int32_t document_count;
    int32_t active_index;

    uint8_t save_prompt_pending;
    uint8_t closing_all;
    int32_t dialog_id;

    int32_t open_menu;
    uint8_t view_dirty;
    uint8_t orbit_mode;
    uint8_t pan_active, orbit_active;
    Vec3 orbit_pivot;
    uint8_t mouse_inside;
    int32_t mouse_x, mouse_y;

    AliasTable alias_editor_table;  // the alias dialog's table of alias.conf
    AliasTable menu_alias_table;    // aliases shown in the menus

    ScreenViewState screen;         // drawing view flags, 3D buffers and canvas
    InterfaceState ui;              // widget registries, keyboard focus, dialog bookkeeping

    // cursor to drawing point
    OsnapResult osnap_result;   // snap of the last resolved cursor position
    uint8_t shift_held;         // Shift inverts ortho
    uint8_t grip_edit_active;   // a grip is being dragged
    uint64_t grip_edit_entity;
    uint64_t grip_edit_number;
    uint8_t osnap_once_active;  // one-shot object snap of the next point
    uint32_t osnap_once_modes;
    uint8_t hatch_point_pick;   // the hatch dialog picks an internal point
    uint8_t hatch_boundary_pick; // the hatch dialog selects boundary objects
    uint8_t array_centre_pick;  // the array dialog picks its centre
    uint8_t array_pending;      // ARRAY started without a selection: the dialog opens after it
    uint8_t text_edit_pick;     // a text is being picked for editing

    // the dialogs' working copies and picker states, owned by the dialogs; the drop function
    // (set by them) frees the working copies when the drawing switches
    DialogCopies *dialog_copies;
    void (*dialog_copies_drop)(Application *app);
};

// Sets the document up fresh in place (defaults, new drawing, banner in the log).
void document_init(Document *doc);
// Releases what the document owns; the record itself stays the caller's.
void document_free(Document *doc);
// A new heap document carrying the active document's preferences, folders and recent files.
Document *document_create(Application *app);
// Makes the tab at index (modulo the tab count, negatives wrapping) active.
void document_tab_switch(Application *app, int32_t index);
// Takes ownership of a heap document and shows it as a tab (replacing an untouched one).
void document_tab_add(Application *app, Document *doc);
// Closes the active tab without asking.
void document_tab_close_now(Application *app);
// Closes the active tab, asking first when it has unsaved changes.
void document_tab_close(Application *app, bool closing_all);
// True when the file is shown in a tab (an already open file switches to its tab).
bool document_open_file(Application *app, const char *path, int32_t format, int32_t version);
// True while the active document waits on CONFIRM_NEW, CONFIRM_OPEN or CONFIRM_EXIT.
bool confirm_pending(const Application *app);
// Drops interface state tied to the previous active document.
void ui_reset_for_document(Application *app);
// True when the document has unsaved changes.
bool document_is_modified(const Document *doc);
// The program banner "MIRELKAN 27-RC2".
const char *app_version_text();

// The interface records the Application holds for the widget kit and the dialogs: the per-frame
// hot rects, scrollbars and text fields, the pressed face, the one keyboard focus, the text view
// and Text Window, and the dialog bookkeeping. The functions that use them live in ui/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"
#include "model/layout_record.h"
#include "output/plot_style.h"

// One window rectangle in pixels.
struct UiRect {
    int32_t x, y, w, h;
};

constexpr int32_t kHotRectLimit = 512;
constexpr int32_t kScrollRegionLimit = 16;
constexpr int32_t kTextFieldLimit = 20;
constexpr uint32_t kPressFeedbackMs = 140;  // a pressed face shows sunken below this
constexpr uint32_t kClickRingMs = 180;

// Rects of the button faces drawn this frame (press feedback).
struct HotRectRegistry {
    UiRect rects[kHotRectLimit];
    int32_t count;
};

// The last pressed hot rect.
struct PressState {
    UiRect rect;
    int32_t context;  // open dialog id, plus 100 while the file dialog is open
    uint32_t time_ms;
    uint8_t active;
    int32_t click_x, click_y;
};

// One scrollbar drawn this frame and the scroll index it drives.
struct ScrollRegion {
    UiRect rect;
    int32_t *scroll;
    int32_t total, visible;
};

// Scrollbars of this frame and the thumb drag.
struct ScrollRegionRegistry {
    ScrollRegion regions[kScrollRegionLimit];
    int32_t count;
    int32_t drag_region;
    int32_t grab_offset;
    uint8_t dragging;
};

// Longest editable buffer (the Edit Text dialog's text): the edit copy holds any of them whole.
constexpr size_t kEditCopySize = 8192;

// One text field drawn this frame.
struct TextFieldEntry {
    UiRect rect;
    char *buffer;
};

// The program's one keyboard focus and this frame's text fields.
struct TextFieldRegistry {
    char *focused;
    char edit_copy[kEditCopySize];
    uint64_t caret, anchor, scroll;
    TextFieldEntry fields[kTextFieldLimit];
    int32_t count;
};

constexpr size_t kTextViewSize = 8192;
constexpr int32_t kTextViewLineLimit = 1023;

// The read-only multi-line view of an information dialog.
struct TextViewState {
    int32_t owner;  // dialog id whose text is shown
    char text[kTextViewSize];
    UiRect rect;
    uint32_t line_starts[kTextViewLineLimit + 1];
    int32_t line_count;
    int32_t scroll;
    uint32_t select_anchor, select_end;
    uint8_t selecting;
};

// The Text Window's scroll and line selection.
struct TextWindowState {
    int32_t first_line;
    int32_t column_offset;
    int32_t select_first, select_last;
    int32_t anchor;  // the line of the last plain click; a Shift+click selects from it
    int32_t dragging;  // a press on a line drags the selection until the release (mouse captured)
};

constexpr int32_t kDialogFieldCount = 43;
constexpr size_t kDialogFieldSize = 96;
constexpr size_t kDialogStatusSize = 256;
constexpr int32_t kDialogSlots = 30;
constexpr int32_t kFileDialogSlot = 29;

// Bookkeeping of the open dialog; the open dialog's id is Application::dialog_id.
struct DialogState {
    int32_t button_focus;
    int32_t selection;
    int32_t focused_field;
    int32_t scroll;
    struct {
        int32_t dx, dy;
    } drag_offset[kDialogSlots];
    UiRect frame_rect;
    int32_t frame_slot;
    int32_t drag_slot;
    int32_t drag_grab_x, drag_grab_y;
    uint8_t drag_active;
    char fields[kDialogFieldCount][kDialogFieldSize];
    uint8_t typing;
    uint8_t swallow_space;
    char status[kDialogStatusSize];
    // A longer text of the open dialog beside the drafts (the Materials texture path): it takes
    // the typing while focused_field is -1; null when the dialog has none.
    char *long_field;
    size_t long_field_size;
};

// Page Setup (dialog 20) beside the DialogState: the page setup parked while the Plot Style
// Manager is open from it, the paper list and the open drop-down.
struct PageSetupState {
    LayoutRecord working_copy;
    uint8_t resume_from_copy;  // the next opening loads the drafts from working_copy
    uint8_t landscape;
    int32_t paper_index;       // ISO A0..A6 shown in the paper list
    int32_t open_list;         // -1 none, -2 paper sizes, -3 standard scales, else a field id
    int32_t list_highlight;
    void *preview_texture;     // the preview's render target (null: drawn directly)
    void *preview_renderer;    // the renderer that made it
    uint8_t preview_valid;     // the texture holds the preview of preview_hash
    int32_t preview_width, preview_height;
    uint64_t preview_hash;
    double preview_scale;
};

constexpr int32_t kPlotStyleFileLimit = 64;
constexpr size_t kPlotStyleNameSize = 96;

// The Plot Style Manager (dialog 22) and its unsaved-pattern prompt (28).
struct PlotStyleDialogState {
    PlotStyleTable draft;
    PlotStyleTable stored;
    char stored_name[kPlotStyleNameSize];
    uint8_t selected[256];
    int32_t active_index;
    int32_t anchor_index;
    int32_t scroll;
    int32_t opener;            // 20 when opened from Page Setup
    char files[kPlotStyleFileLimit][kPlotStyleNameSize];
    int32_t file_count;
    uint8_t list_open;
    int32_t prompt_focus;      // highlighted answer of the prompt: 0 Save, 1 Discard, 2 Cancel
};

constexpr int32_t kGlyphAtlasSlots = 8;
constexpr int32_t kHistoryLines = 100;
constexpr size_t kHistoryLineSize = 2048;
constexpr size_t kWindowTitleSize = 2080;
constexpr int32_t kMenuLevels = 4;  // a menu and three submenu levels below it

// Submitted command lines, shared by all documents, with the recall position.
struct CommandHistory {
    char lines[kHistoryLines][kHistoryLineSize];
    int32_t count;
    int32_t index;
    char pending[kHistoryLineSize];
};

// The open pull-down menus and the context menu.
struct MenuState {
    int32_t depth;
    int32_t level_menu[kMenuLevels];
    int32_t level_hot[kMenuLevels];
    uint8_t ctx_open;
    uint8_t ctx_command_mode;
    int32_t ctx_x, ctx_y, ctx_hot;
    int32_t dropdown_kind;  // property-bar drop-down: 0 none, 1 layers, 2 text styles, 3 dimension styles
    int32_t dropdown_row, dropdown_scroll;
    uint8_t selector_open;  // the layout selector's list
    int32_t selector_scroll;
};

// The orbit gizmo's drag.
struct OrbitGizmoState {
    uint8_t dragging;
    uint8_t moved;  // the pointer moved 4 pixels or more since the press
    int32_t knob;   // axis knob under the press, 0..5 (+X, -X, +Y, -Y, +Z, -Z) or -1
    int32_t press_x, press_y;
    Vec3 pivot;
};

// The window part of the workspace: the cached view texture and the title last set.
struct ShellState {
    void *view_texture;  // SDL texture of the window's size; null when it could not be made
    void *view_back;     // its twin, which a pan copies the moved view into
    uint8_t view_panned;     // the view moved by whole pixels since the texture was drawn
    // What the texture holds: a whole-pixel frame that a pan may move (view_movable), drawn
    // with these anchors, their fractions and line reach, and whether with fast drawing.
    uint8_t view_movable;
    uint8_t view_fast;
    uint8_t view_icon_later;  // the texture leaves the UCS icon out: it is drawn over it
    uint64_t view_moves;      // pans served by moving the kept view
    uint64_t view_renders;    // kept views drawn anew
    uint8_t key_kept_view;    // the key in hand only edited the command line: the kept view stays
    int64_t view_anchor_x, view_anchor_y;
    double view_frac_x, view_frac_y, view_reach_x, view_reach_y, view_scale;
    int32_t view_w, view_h;
    uint8_t fullscreen;
    uint8_t cursor_hidden;
    char last_title[kWindowTitleSize];
    int32_t unsaved_focus;   // highlighted answer of the Unsaved changes dialog
    uint8_t pointer_seen;       // the pointer moved or pressed over the window (overlays wait for it)
    uint8_t window_from_press;  // a selection window started by a press was dragged
    int32_t drag_distance;      // pointer travel with the left button held
};

struct Drawing;
struct FilePlace;

constexpr size_t kFileDialogPathSize = 2048;
constexpr size_t kFileDialogNameSize = 512;
constexpr size_t kFileDialogMessageSize = 256;
constexpr int32_t kFileDialogListLimit = 20000;
constexpr int32_t kFileDialogPlaceLimit = 64;

// One listed folder entry.
struct FileDialogEntry {
    char name[kFileDialogNameSize];
    uint8_t is_folder;
    uint8_t selected;
};

// The program's own file dialog; open is InterfaceState::file_dialog_open.
struct FileDialogState {
    uint8_t module_field;  // answering a module form's file or folder field
    uint8_t show_hidden;
    uint8_t save;          // the name is a file to write
    uint8_t insert_block;
    uint8_t linetypes;
    uint8_t layout_pdf;
    uint8_t import;
    uint8_t export_mode;   // STL or SVG export
    uint8_t folder;        // a folder is chosen, not a file
    uint8_t folder_chosen; // the folder mode ended by choosing folder_path
    uint8_t rendered_png;
    uint8_t raster_image;
    uint8_t plot_style;
    char confirmed[kFileDialogPathSize];  // destination whose file-exists message was shown
    int32_t type;          // 0 all supported, 1 ASCII DXF, 2 DWG, 3 STL, 4 SVG, 5 binary DXF
    int32_t version;       // DXF version code, 0 = from the file
    int32_t selector;      // open list: 0 none, 1 types, 2 versions
    // the cached preview
    void *preview_texture;     // SDL texture of the renderer the dialog draws on
    uint8_t preview_kind;      // 1 image, 0 drawing
    uint8_t preview_valid;
    int32_t preview_w, preview_h;    // image pixels, or the rendered drawing's texture size
    uint64_t preview_size;
    int64_t preview_mtime_s, preview_mtime_ns;
    int32_t preview_generation;
    Drawing *preview_drawing;  // owned
    char preview_path[kFileDialogPathSize];
    char preview_message[kFileDialogMessageSize];
    char folder_path[kFileDialogPathSize];  // the listed folder, kept while the program runs
    char name[kFileDialogPathSize];         // the file name field
    FilePlace *places;                       // owned, kFileDialogPlaceLimit entries
    int32_t place_count, place_scroll;
    FileDialogEntry *entries;                // owned
    int32_t entry_count, entry_capacity, entry_scroll;
    int32_t current, anchor;
    uint8_t list_focus;
    char message[kFileDialogMessageSize];
    uint8_t save_before_continue;            // opened by the Save answer for an untitled drawing
    int32_t pdf_return_dialog, png_return_dialog;
};

// Everything of the interface kept in the Application.
struct InterfaceState {
    HotRectRegistry hot_rects;
    PressState press;
    ScrollRegionRegistry scroll_regions;
    TextFieldRegistry text_fields;
    TextViewState text_view;
    TextWindowState text_window;
    DialogState dialog;
    PageSetupState page_setup;
    PlotStyleDialogState plot_style_dialog;
    ShellState shell;
    CommandHistory history;
    MenuState menu;
    OrbitGizmoState gizmo;
    int32_t last_clicks;      // click count of the last left press
    void *toolbar_icons;      // static texture of the eight toolbar icons, of toolbar_renderer
    void *toolbar_renderer;
    uint8_t file_dialog_open;
    FileDialogState file_dialog;
    uint8_t redraw;           // the interface asks for another frame
    // the face's glyphs 32..255 in a few text colours, textures of glyph_renderer (owned by
    // that renderer; ui_text_release drops them)
    void *glyph_atlas[kGlyphAtlasSlots];
    uint32_t glyph_atlas_rgb[kGlyphAtlasSlots];
    int32_t glyph_atlas_next;
    void *glyph_renderer;
};

// Forgets every registered widget, the thumb drag, the press and the keyboard focus: they point
// into owners (a dialog's drafts, a form, the previous drawing) that may be about to go.
inline void interface_state_forget_owners(InterfaceState *ui)
{
    ui->hot_rects.count = 0;
    ui->scroll_regions.count = 0;
    ui->scroll_regions.dragging = 0;
    ui->scroll_regions.drag_region = -1;
    ui->text_fields.count = 0;
    ui->text_fields.focused = nullptr;
    ui->text_fields.caret = ui->text_fields.anchor = ui->text_fields.scroll = 0;
    ui->text_fields.edit_copy[0] = 0;
    ui->press.active = 0;
}

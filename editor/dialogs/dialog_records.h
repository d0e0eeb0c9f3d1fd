// The working copies and picker states of the dialogs, held by the Application beside its
// DialogState (Application::dialog_copies, made on first use and dropped by dialogs_release).
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/interface_state.h"
#include "dialogs/hatch_dialog.h"
#include "dialogs/library_dialog.h"
#include "dialogs/settings_records.h"
#include "dialogs/text_edit_dialog.h"
#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/material_record.h"
#include "model/style_record.h"

// One layer of the Layer Manager's working copy: the drafts and the record they started from.
struct LayerRow {
    char name[kDialogFieldSize];
    char colour[kDialogFieldSize];
    char linetype[kDialogFieldSize];
    uint8_t visible, locked, plot;
    LayerRecord snapshot;
};

// The Layer Manager's working copy (dialog 1).
struct LayerManagerState {
    LayerRow *rows;
    uint64_t row_count;
    int32_t draft_row;      // the row whose values are in the field drafts; -1 none
    int32_t control_focus;  // keyboard focus among the controls; -1 none
    int32_t from_layers;    // 1 while Materials was opened from here
    uint8_t valid;
    uint8_t error;          // the status line holds an error
    char ltscale_draft[kDialogFieldSize];
    char saved_colour[kDialogFieldSize];  // field 1 while Select ACI Color is open over it
};

// Select ACI Color (dialog 4).
struct AciPickerState {
    int32_t initial;
    int32_t current;
    int32_t caller;
    int32_t caller_field;
    char saved_field1[kDialogFieldSize];
    char message[kDialogFieldSize];
};

// One text style as the Text Styles dialog edits it (height and width printed "%.12g").
struct TextStyleDraft {
    char name[kDialogFieldSize];
    char font[kDialogFieldSize];
    char height[kDialogFieldSize];
    char width[kDialogFieldSize];
};

// Text Styles (dialog 2): a draft per style, then the staged new ones.
struct TextStyleState {
    TextStyleDraft drafts[kMaxStyles];
    int32_t draft_count;
    int32_t existing_count;
    int32_t draft_row;
    int32_t control_focus;
    uint8_t valid;
    uint8_t error;
};

constexpr int32_t kFontPickerNames = 128;

// Select Drawing Font (dialog 6).
struct FontPickerState {
    char names[kFontPickerNames][kCxfFontNameSize];
    int32_t count;
    int32_t selection;
    int32_t scroll;
    int32_t caller;
};

// True Color (dialog 24): an RGB colour chosen by hue, saturation and value or typed into
// fields 34 to 36.
struct TrueColorState {
    int32_t caller;
    int32_t caller_field;
    uint8_t rgb[3];
    uint8_t opening_rgb[3];
    double hue, saturation, value;
    int32_t rgb_focus;
    int32_t drag;             // 0 none, 1 the saturation/value square, 2 the hue bar
    void *square_texture;     // SDL texture of the square, of square_renderer
    void *square_renderer;
    double square_hue;        // the hue the square was made for; -1 none
};

// Select linetype (dialog 13), opened over the Layer Manager.
struct LinetypePickerState {
    int32_t selection;  // index into the drawing's linetypes
    int32_t scroll;
};

constexpr int32_t kMaterialPresetCount = 32;
constexpr int32_t kMaterialFieldCount = 13;

// Materials (dialog 27): the material of one target layer and the drawing's lighting, edited as
// drafts in fields 0 to 12 and the texture path.
struct MaterialsDialogState {
    MaterialRecord draft;
    char texture_text[kMaterialPathSize];
    double ambient, diffuse;
    double light[3];
    int32_t target_layer;
    int32_t selected_preset;  // -1 none
    int32_t layer_scroll;
    int32_t library_scroll;   // first visible row of presets (3 a row), 0 to 7
    uint8_t layer_list_focus, library_focus;
    uint8_t from_layer_manager;
    char baseline_fields[kMaterialFieldCount][kDialogFieldSize];
    char baseline_texture[kMaterialPathSize];
    int32_t baseline_mode;
    void *thumbnails[kMaterialPresetCount];  // SDL textures of thumbnail_renderer; null until made
    uint8_t thumbnail_tried[kMaterialPresetCount];
    void *thumbnail_renderer;
};

// One dimension style as Dimension Styles edits it: a draft per field of the dialog.
struct DimStyleRow {
    char drafts[kDialogFieldCount][kDialogFieldSize];
    char synced_height[kDialogFieldSize];
};

// Dimension Styles (dialog 3): the drawing's styles, then the staged new ones.
struct DimStyleState {
    DimStyleRow *rows;       // owned, room for kMaxStyles
    int32_t count;
    int32_t existing_count;  // the drawing's style count when the rows were made or last applied
    int32_t draft_row;       // the row whose drafts are in the field drafts; -1 none
    int32_t control_focus;   // 0..42 a field, 50..53 a page tab, 60..66 a button; -1 none
    uint8_t valid;
    uint8_t error;
    int32_t page;            // 0..3, kept between openings
    int32_t preview_kind;    // 0..6, kept between openings
    char synced_height[kDialogFieldSize];  // the text height as last printed or derived
};

// Everything the dialogs keep between frames besides the DialogState.
struct DialogCopies {
    LayerManagerState layers;
    AciPickerState aci;
    TextStyleState styles;
    DimStyleState dims;
    FontPickerState fonts;
    TrueColorState truecolor;
    LinetypePickerState linetypes;
    EditTextState text_edit;
    MaterialsDialogState materials;
    LibraryBrowser library;
    OptionsDialogState options;
    AliasDialogState aliases;
    HatchDialogState hatch;
};

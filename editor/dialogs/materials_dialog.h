// Materials (dialog 27): a layer's material and the drawing's lighting, 32 built-in presets
// with texture thumbnails, personal presets as .kvmat files, applied as one undo step.
#pragma once

#include <cstddef>
#include <cstdint>

struct Application;

constexpr int32_t kDialogMaterials = 27;

struct MaterialPreset {
    const char *name;
    const char *texture;
    double tile;
    double opacity;
};

// The built-in presets, kMaterialPresetCount of them.
const MaterialPreset *material_presets();

// Opens on the drawing's current layer.
void materialdlg_open(Application *app);
// Opens from the Layer Manager on its selected layer; closing returns there.
void materialdlg_open_from_layers(Application *app, int32_t layer);
void materialdlg_load(Application *app);
bool materialdlg_check(Application *app);
bool materialdlg_changed(Application *app);
void materialdlg_apply(Application *app);
void materialdlg_remove(Application *app);
void materialdlg_select_layer(Application *app, int32_t layer);
void materialdlg_apply_preset(Application *app, int32_t preset);
void materialdlg_preset_io(Application *app, bool save);
// Closes (back to the Layer Manager when opened from it); unapplied edits are dropped.
void materialdlg_close(Application *app);
void materialdlg_key(Application *app, int32_t key, uint16_t modifiers);
void materialdlg_click(Application *app, int32_t x, int32_t y);
void materialdlg_draw(Application *app);
// Frees the preset thumbnails.
void materialdlg_release(Application *app);
// The personal preset file of a preset name: "<folder>/materials/<name>.kvmat" with every byte
// other than ASCII letters, digits, "_" and "-" turned into "_" ("Default" when empty); false
// when it does not fit.
bool materialdlg_preset_path(const char *folder, const char *name, char *out, size_t size);

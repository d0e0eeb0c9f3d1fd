// The Materials dialog: one target layer's material with the drawing's lighting, the preset
// library with texture thumbnails, personal .kvmat presets, Apply and Remove as undoable edits.
#include "dialogs/materials_dialog.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dialogs/material_images.h"
#include "model/fs.h"
#include "model/material.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// Drawing and clicking both work out the dialog's corner from this size, and both spell out the
// same offsets inside it. Move a control in materialdlg_draw and its rectangle in
// materialdlg_click must follow.
constexpr int32_t kW = 880, kH = 560;
constexpr int32_t kRenderedMode = 4;  // the view mode RENDER selects
constexpr int32_t kPresetPairs = 64;
// The line buffers add two bytes to this, for the newline and the terminator.
constexpr size_t kPresetLine = 4096;
constexpr const char *kCheckMessage = "Check RGB, positive tile sizes, opacity and lighting (0 to 1).";

// Each row gives the shown name, the texture file looked up by material_image_get, the tile size
// used for both U and V, and the opacity. The row index also selects the thumbnail and is what
// selected_preset holds, so reordering rows needs no other change but their number must stay
// kMaterialPresetCount.
const MaterialPreset kPresets[kMaterialPresetCount] = {
    {"Steel / brushed", "steel.png", 500, 1},
    {"Aluminum", "aluminum.png", 500, 1},
    {"Copper", "copper.png", 500, 1},
    {"Oak", "oak.png", 1000, 1},
    {"Walnut", "walnut.png", 1000, 1},
    {"Pine", "pine.png", 1000, 1},
    {"Concrete", "concrete.png", 1000, 1},
    {"Brick", "brick.png", 1000, 1},
    {"Ceramic tiles", "ceramic.png", 600, 1},
    {"Wood flooring", "wood_floor.png", 1200, 1},
    {"Grass", "grass.png", 1000, 1},
    {"Glass / clear", "glass.png", 1000, 0.25},
    {"Granite / gray", "granite_gray.png", 1000, 1},
    {"Granite / black", "granite_black.png", 1000, 1},
    {"Marble / white", "marble_white.png", 1000, 1},
    {"Marble / green", "marble_green.png", 1000, 1},
    {"Limestone", "limestone.png", 1000, 1},
    {"Sandstone", "sandstone.png", 1000, 1},
    {"Slate", "slate.png", 1000, 1},
    {"Basalt", "basalt.png", 1000, 1},
    {"Travertine", "travertine.png", 1000, 1},
    {"Quartzite", "quartzite.png", 1000, 1},
    {"Carpet / gray", "carpet_gray.png", 1000, 1},
    {"Carpet / beige", "carpet_beige.png", 1000, 1},
    {"Roof / concrete tile", "roof_concrete.png", 600, 1},
    {"Copper / polished", "copper_polished.png", 500, 1},
    {"Copper / patina", "copper_patina.png", 500, 1},
    {"Earth / dry", "earth_dry.png", 1000, 1},
    {"Earth / red", "earth_red.png", 1000, 1},
    {"Gravel", "gravel.png", 1000, 1},
    {"Sand", "sand.png", 1000, 1},
    {"Asphalt", "asphalt.png", 1000, 1},
};

// The order is that of DialogState's fields: 0 is the name, 1 the RGB text, 2 to 12 the eleven
// numbers that materialdlg_load writes and materialdlg_check reads back.
constexpr const char *kLabels[kMaterialFieldCount] = {"Name",     "RGB",      "Tile U",  "Tile V",  "Rotation",
                                                      "Offset U", "Offset V", "Opacity", "Ambient", "Diffuse",
                                                      "Light X",  "Light Y",  "Light Z"};
// Indexed by the draft's mapping_mode, 0 to 3.
constexpr const char *kModes[] = {"Cubic", "XY", "XZ", "YZ"};

MaterialsDialogState *ms(Application *app) { return &dialog_copies(app)->materials; }

Drawing *drawing_of(Application *app) { return &app->active_document.drawing; }

void status_set(Application *app, const char *text)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
}

// Leaves focused_field as it is, so Tab can go on from the last field. Drawing therefore tests
// typing as well before it marks a field.
void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

// Field -1 stands for the texture path, whose text lives in the dialog's own state and not in the
// fields array. The two list flags are cleared because materialdlg_key looks at them before it
// passes a key to a text field.
void focus_field(Application *app, int32_t field)
{
    DialogState *ds = &app->ui.dialog;
    MaterialsDialogState *m = ms(app);
    m->layer_list_focus = m->library_focus = 0;
    ds->focused_field = field;
    ds->typing = 1;
    field_focus(app, field < 0 ? m->texture_text : ds->fields[field]);
}

// Remembers the texts and mapping mode that materialdlg_changed compares against. Call it after
// materialdlg_load: taken earlier, it would hold the previous texts and the newly loaded layer
// would count as edited.
void take_baselines(Application *app)
{
    MaterialsDialogState *m = ms(app);
    for (int32_t i = 0; i < kMaterialFieldCount; ++i)
        str_copy_bounded(m->baseline_fields[i], kDialogFieldSize, app->ui.dialog.fields[i]);
    str_copy_bounded(m->baseline_texture, sizeof m->baseline_texture, m->texture_text);
    m->baseline_mode = m->draft.mapping_mode;
}

// A whole finite number: blank or partly numeric texts are refused.
bool parse_real(const char *text, double *out)
{
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return false;
    return field_parse_number(text, out);
}

// "%n" is stored once the third number has been read, so used marks where the rest of the text
// begins. "184, 115, 51" sets used to 12 and gives 0xB87333, while "184,115,51x" is refused for
// its tail. The colour is written only on success.
bool parse_rgb(const char *text, int32_t *colour)
{
    int r, g, b, used = -1;
    if (sscanf(text, " %d , %d , %d%n", &r, &g, &b, &used) != 3 || used < 0) return false;
    for (const char *c = text + used; *c; ++c)
        if (!strchr(" \t", *c)) return false;
    if (r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) return false;
    *colour = (r << 16) | (g << 8) | b;
    return true;
}

// Copies the layer's material into the draft, so edits stay out of the drawing until Apply. An
// index outside the layers gives the default material, and apply_draft later refuses that target.
void target_from_layer(Application *app, int32_t layer)
{
    MaterialsDialogState *m = ms(app);
    Drawing *d = drawing_of(app);
    m->target_layer = layer;
    m->draft = layer >= 0 && (uint64_t)layer < d->layer_count ? d->layers[layer].material : material_default();
}

// Six rows are visible, so the view moves just far enough to show row n: from scroll 0, layer 9
// sets the scroll to 4 and rows 4 to 9 are shown.
void scroll_to_layer(MaterialsDialogState *m, int32_t n)
{
    if (n < m->layer_scroll) m->layer_scroll = n;
    else if (n > m->layer_scroll + 5) m->layer_scroll = n - 5;
}

// Presets stand three to a row with four rows visible. Preset 20 is in row 6, so from scroll 0 the
// library scrolls to 3 and shows rows 3 to 6.
void scroll_to_preset(MaterialsDialogState *m, int32_t n)
{
    const int32_t row = n / 3;
    if (row < m->library_scroll) m->library_scroll = row;
    else if (row > m->library_scroll + 3) m->library_scroll = row - 3;
}

// Leaves for dialog id, where 0 means none. long_field points at this dialog's texture text, so it
// is withdrawn before another dialog takes over.
void close_to(Application *app, int32_t id)
{
    app->ui.dialog.long_field = nullptr;
    app->ui.dialog.long_field_size = 0;
    drop_focus(app);
    app->dialog_id = id;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Writes a temporary file beside the target and renames it over the target once everything is
// written and closed. A failure on the way removes the temporary file and leaves an earlier preset
// as it was.
bool write_preset(const char *path, const MaterialRecord *draft)
{
    char folder[kPathSize];
    str_copy_bounded(folder, sizeof folder, path);
    char *slash = strrchr(folder, '/');
    if (slash) {
        *slash = 0;
        make_dirs(folder);
    }
    DxfGroupList groups{};
    material_to_xdata(draft, &groups);
    char tmp[kPathSize + 48];
    FILE *f = nullptr;
    // Only a name that already exists is worth another try, with the next number; other errors,
    // such as a folder that cannot be written, end the loop at once.
    for (uint32_t n = 0; n < 16 && !f; ++n) {
        snprintf(tmp, sizeof tmp, "%s.%ld-%u.tmp", path, (long)getpid(), n);
        f = create_exclusive(tmp, true);
        if (!f && errno != EEXIST) break;
    }
    bool ok = f != nullptr && groups.count > 0;
    if (f) {
        ok = fputs("KVMaterial 1\n", f) >= 0 && ok;
        for (uint64_t i = 0; i < groups.count && ok; ++i)
            ok = fprintf(f, "%d\n%s\n", groups.items[i].code, groups.items[i].value ? groups.items[i].value : "") >= 0;
        // fclose stands first so that the file is closed even after a failed write. Its result
        // counts too, because buffered data may reach the disk only here.
        ok = fclose(f) == 0 && ok;
        if (ok) ok = rename_file(tmp, path);
        if (!ok) unlink(tmp);
    }
    dxf_groups_free(&groups);
    return ok;
}

// 1 read, 0 not found, -1 invalid.
int read_preset(const char *path, MaterialRecord *out)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    char line[kPresetLine + 2];
    bool ok = fgets(line, sizeof line, f) && strcmp(line, "KVMaterial 1\n") == 0;
    DxfGroupList groups{};
    for (int32_t pair = 0; ok && pair < kPresetPairs; ++pair) {
        // The end of the file is fine here, between pairs; after a code line it makes the preset
        // invalid.
        if (!fgets(line, sizeof line, f)) break;
        size_t n = strlen(line);
        char *end = nullptr;
        long code = strtol(line, &end, 10);
        // The code line must hold the number and its newline with nothing between them, and the
        // code must lie in the DXF extended data range 1000 to 1071.
        if (n == 0 || line[n - 1] != '\n' || end == line || *end != '\n' || code < 1000 || code > 1071) {
            ok = false;
            break;
        }
        char text[kPresetLine + 2];
        if (!fgets(text, sizeof text, f)) {
            ok = false;
            break;
        }
        size_t t = strlen(text);
        // A value without a newline is accepted just as the last line of the file; elsewhere it
        // means that the line did not fit the buffer.
        if (t > 0 && text[t - 1] != '\n' && !feof(f)) {
            ok = false;  // longer than a preset line may be
            break;
        }
        while (t > 0 && (text[t - 1] == '\n' || text[t - 1] == '\r')) text[--t] = 0;
        dxf_groups_push(&groups, (int32_t)code, text);
    }
    fclose(f);
    MaterialRecord m = material_default();
    ok = ok && material_from_xdata(&m, &groups) && m.present;
    dxf_groups_free(&groups);
    if (!ok) return -1;
    *out = m;
    return 1;
}

// Draws preset n into a 166 x 70 box. Textures belong to the renderer that made them, so a
// different renderer clears the whole set and lets each preset be tried again.
void thumbnail(Application *app, int32_t n, int32_t x, int32_t y)
{
    MaterialsDialogState *m = ms(app);
    if (m->thumbnail_renderer != app->renderer) {
        for (void *&t : m->thumbnails) {
            if (t && m->thumbnail_renderer) SDL_DestroyTexture((SDL_Texture *)t);
            t = nullptr;
        }
        memset(m->thumbnail_tried, 0, sizeof m->thumbnail_tried);
        m->thumbnail_renderer = app->renderer;
    }
    // Marked before loading, so a missing picture costs one attempt per renderer and not one per
    // frame. Keeping textures here also matters because the library has more presets than the
    // image cache has slots.
    if (!m->thumbnail_tried[n] && app->renderer) {
        m->thumbnail_tried[n] = 1;
        const ImageBuffer *img = material_image_get(app, kPresets[n].texture);
        if (img) {
            SDL_Texture *t = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                               img->width, img->height);
            // SDL copies the pixels into the texture, so the thumbnail outlives the cache slot
            // that img points into.
            if (t) SDL_UpdateTexture(t, nullptr, img->pixels, img->width * 4);
            m->thumbnails[n] = t;
        }
    }
    SDL_Texture *t = (SDL_Texture *)m->thumbnails[n];
    if (!t) {
        ui_rect_fill(app, x, y, 166, 70, 8);
        return;
    }
    // The starting size of 1 keeps the divisions below defined if the query fails.
    int tw = 1, th = 1;
    SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
    // The smaller ratio makes the whole picture fit: 1024 x 1024 is limited by 70 / 1024, becomes
    // 70 x 70 and is centred 48 pixels from the left. The minimum of 1 keeps very long, thin
    // pictures visible.
    const double s = std::min(166.0 / tw, 70.0 / th);
    const int32_t dw = std::max(1, (int32_t)(tw * s)), dh = std::max(1, (int32_t)(th * s));
    // SDL_RenderCopy draws directly on the renderer, past the ui helpers, so the canvas is flushed
    // first to keep the drawing order.
    canvas_flush(app);
    SDL_Rect dst{x + (166 - dw) / 2, y + (70 - dh) / 2, dw, dh};
    SDL_RenderCopy(app->renderer, t, nullptr, &dst);
}

// The right and bottom edges are outside, so touching rectangles do not share a pixel.
bool in(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return px >= x && px < x + w && py >= y && py < y + h;
}

}  // namespace

const MaterialPreset *material_presets() { return kPresets; }

// Turns a preset name into a file name by replacing each byte other than an ASCII letter, digit,
// underscore or hyphen. Slashes and dots are replaced too, so the name cannot lead to another
// folder. "Oak / dark" becomes "Oak___dark.kvmat" and an empty name "Default.kvmat"; names that
// differ only in replaced characters share one file. False means that the path did not fit.
bool materialdlg_preset_path(const char *folder, const char *name, char *out, size_t size)
{
    char safe[kDialogFieldSize];
    size_t n = 0;
    for (const char *c = name; *c && n + 1 < sizeof safe; ++c) {
        const unsigned char b = (unsigned char)*c;
        safe[n++] = (isalnum(b) && b < 0x80) || b == '_' || b == '-' ? (char)b : '_';
    }
    safe[n] = 0;
    int len = snprintf(out, size, "%s/materials/%s.kvmat", folder, n ? safe : "Default");
    return len >= 0 && (size_t)len < size && (size_t)len <= 2047;
}

// Writes the draft and the lighting out as text. The baselines are left to the caller: opening or
// selecting a layer takes new ones, while a preset keeps the old ones so that it still counts as
// an unapplied change.
void materialdlg_load(Application *app)
{
    MaterialsDialogState *m = ms(app);
    DialogState *ds = &app->ui.dialog;
    const MaterialRecord *r = &m->draft;
    str_copy_bounded(ds->fields[0], kDialogFieldSize, r->name);
    snprintf(ds->fields[1], kDialogFieldSize, "%d,%d,%d", (r->colour >> 16) & 0xFF, (r->colour >> 8) & 0xFF,
             r->colour & 0xFF);
    // The order must match the v array in materialdlg_check, which reads the same fields back by
    // position.
    const double values[] = {r->scale_u, r->scale_v,  r->rotation, r->offset_u, r->offset_v, r->opacity,
                             m->ambient, m->diffuse, m->light[0],  m->light[1],  m->light[2]};
    for (int32_t i = 0; i < 11; ++i) snprintf(ds->fields[2 + i], kDialogFieldSize, "%.8g", values[i]);
    str_copy_bounded(m->texture_text, sizeof m->texture_text, r->texture_path);
}

namespace {

// Ambient and diffuse both zero are taken as lighting that was not set, and starting values are
// offered instead; their direction has a length of about 1. They reach the drawing only through
// Apply.
void load_lighting(Application *app)
{
    MaterialsDialogState *m = ms(app);
    const Drawing *d = drawing_of(app);
    if (d->ambient == 0 && d->diffuse == 0) {
        m->ambient = 0.3;
        m->diffuse = 0.7;
        m->light[0] = 0.267;
        m->light[1] = -0.535;
        m->light[2] = 0.802;
    } else {
        m->ambient = d->ambient;
        m->diffuse = d->diffuse;
        m->light[0] = d->light_direction.x;
        m->light[1] = d->light_direction.y;
        m->light[2] = d->light_direction.z;
    }
}

}  // namespace

// The order matters: target and lighting are set first, materialdlg_load turns them into text, and
// the baselines are taken from that text.
void materialdlg_open(Application *app)
{
    MaterialsDialogState *m = ms(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = drawing_of(app);
    menus_close(app);
    // A current layer outside the list falls back to layer 0.
    const int32_t current = d->current_layer >= 0 && (uint64_t)d->current_layer < d->layer_count ? d->current_layer : 0;
    target_from_layer(app, current);
    // Puts the current layer on the last of the six visible rows, or leaves the list at its top
    // for layers 0 to 5.
    m->layer_scroll = std::max(0, current - 5);
    m->library_scroll = 0;
    m->selected_preset = -1;
    m->layer_list_focus = m->library_focus = 0;
    m->from_layer_manager = 0;
    app->dialog_id = kDialogMaterials;
    ds->focused_field = 0;
    drop_focus(app);
    ds->status[0] = 0;
    // The texture path has a buffer of its own outside the fields, so its address and size are
    // published here; close_to and materialdlg_release withdraw them.
    ds->long_field = m->texture_text;
    ds->long_field_size = sizeof m->texture_text;
    load_lighting(app);
    materialdlg_load(app);
    take_baselines(app);
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Opens on the current layer first, then switches to the given one, so the fields and baselines
// have to be taken again. The flag is set after opening because materialdlg_open clears it; it
// makes Close return to the Layer Manager.
void materialdlg_open_from_layers(Application *app, int32_t layer)
{
    materialdlg_open(app);
    MaterialsDialogState *m = ms(app);
    m->from_layer_manager = 1;
    target_from_layer(app, layer);
    m->layer_scroll = std::max(0, layer - 5);
    materialdlg_load(app);
    take_baselines(app);
}

// Reads all texts into local copies and stores them in the draft and lighting only when every test
// has passed. A refusal changes nothing but the status line. The drawing is not touched either
// way.
bool materialdlg_check(Application *app)
{
    MaterialsDialogState *m = ms(app);
    DialogState *ds = &app->ui.dialog;
    // Starting from the draft keeps what has no text field, such as the mapping mode.
    MaterialRecord r = m->draft;
    str_copy_bounded(r.name, sizeof r.name, ds->fields[0]);
    str_copy_bounded(r.texture_path, sizeof r.texture_path, m->texture_text);
    double v[11];
    bool ok = parse_rgb(ds->fields[1], &r.colour);
    // Stops at the first bad number, leaving the rest of v unset; the block below reads v only
    // while ok still holds.
    for (int32_t i = 0; i < 11 && ok; ++i) ok = parse_real(ds->fields[2 + i], &v[i]);
    if (ok) {
        r.scale_u = v[0];
        r.scale_v = v[1];
        r.rotation = v[2];
        r.offset_u = v[3];
        r.offset_v = v[4];
        r.opacity = v[5];
        r.present = 1;
        // Ambient and diffuse must lie in 0 to 1, and a light vector shorter than 1e-10 is refused
        // because it gives no usable direction.
        ok = material_validate(&r) && v[6] >= 0 && v[6] <= 1 && v[7] >= 0 && v[7] <= 1 &&
             std::sqrt(v[8] * v[8] + v[9] * v[9] + v[10] * v[10]) >= 1e-10;
    }
    if (!ok) {
        status_set(app, kCheckMessage);
        return false;
    }
    // An empty path is allowed and means no texture. Otherwise the picture must load now, and it
    // then stays in the cache for the next request.
    if (r.texture_path[0] && !material_image_get(app, r.texture_path)) {
        status_set(app, "Texture unreadable: use PNG/JPEG, up to 16 megapixels.");
        return false;
    }
    m->draft = r;
    m->ambient = v[6];
    m->diffuse = v[7];
    for (int32_t i = 0; i < 3; ++i) m->light[i] = v[8 + i];
    ds->status[0] = 0;
    return true;
}

// Compares texts and not values, so "500" retyped as "500.0" counts as a change. The mapping mode
// has no text and is compared by itself.
bool materialdlg_changed(Application *app)
{
    MaterialsDialogState *m = ms(app);
    for (int32_t i = 0; i < kMaterialFieldCount; ++i)
        if (strcmp(app->ui.dialog.fields[i], m->baseline_fields[i]) != 0) return true;
    return strcmp(m->texture_text, m->baseline_texture) != 0 || m->draft.mapping_mode != m->baseline_mode;
}

namespace {

// Apply; false when the check refused it.
bool apply_draft(Application *app)
{
    MaterialsDialogState *m = ms(app);
    Document *doc = &app->active_document;
    Drawing *d = &doc->drawing;
    if (m->target_layer < 0 || (uint64_t)m->target_layer >= d->layer_count) return false;
    const bool changed = materialdlg_changed(app);
    if (!materialdlg_check(app)) return false;
    LayerRecord *layer = &d->layers[m->target_layer];
    // Nothing new to store means no undo step. The present flag is compared as well because the
    // check sets it in the draft: applying untouched fields to a layer without a material is still
    // an edit.
    if (!changed && m->draft.present == layer->material.present) {
        app->view_dirty = 1;
        return true;
    }
    // Must come before the first write, so that undo gets back the old material and the old
    // lighting.
    undo_record(&doc->undo, d);
    layer->material = m->draft;
    // The lighting belongs to the drawing, so applying it for one layer changes it for all of
    // them.
    d->ambient = m->ambient;
    d->diffuse = m->diffuse;
    d->light_direction = Vec3{m->light[0], m->light[1], m->light[2]};
    doc->view_mode = kRenderedMode;
    edit_commit(doc);
    app->view_dirty = 1;
    // The stored state becomes the new reference, which lets another layer be selected.
    take_baselines(app);
    return true;
}

}  // namespace

void materialdlg_apply(Application *app) { apply_draft(app); }

// Puts the default material on the layer as one undoable edit and reloads the fields from it. The
// typed texts are not checked, since they are replaced; the drawing's lighting stays.
void materialdlg_remove(Application *app)
{
    MaterialsDialogState *m = ms(app);
    Document *doc = &app->active_document;
    Drawing *d = &doc->drawing;
    if (m->target_layer < 0 || (uint64_t)m->target_layer >= d->layer_count) return;
    undo_record(&doc->undo, d);
    d->layers[m->target_layer].material = material_default();
    edit_commit(doc);
    m->draft = material_default();
    materialdlg_load(app);
    take_baselines(app);
    app->view_dirty = 1;
}

void materialdlg_select_layer(Application *app, int32_t n)
{
    MaterialsDialogState *m = ms(app);
    const Drawing *d = drawing_of(app);
    if (n < 0 || (uint64_t)n >= d->layer_count || n == m->target_layer) return;
    // Loading another layer overwrites the fields, so unapplied edits block the change and the
    // user is told why. Clicking the current target has already returned above and gives no
    // message.
    if (materialdlg_changed(app)) {
        status_set(app, "Apply to this layer before selecting another; Close discards the draft.");
        return;
    }
    target_from_layer(app, n);
    materialdlg_load(app);
    take_baselines(app);
    app->ui.dialog.status[0] = 0;
    drop_focus(app);
    scroll_to_layer(m, n);
}

// Replaces the whole draft, so colour, rotation, offsets and mapping mode return to their defaults
// too. The layer keeps its material until Apply, and as the baselines are not retaken, differing
// texts count as a change.
void materialdlg_apply_preset(Application *app, int32_t n)
{
    MaterialsDialogState *m = ms(app);
    if (n < 0 || n >= kMaterialPresetCount) return;
    m->selected_preset = n;
    MaterialRecord r = material_default();
    str_copy_bounded(r.name, sizeof r.name, kPresets[n].name);
    str_copy_bounded(r.texture_path, sizeof r.texture_path, kPresets[n].texture);
    r.present = 1;
    r.scale_u = r.scale_v = kPresets[n].tile;
    r.opacity = kPresets[n].opacity;
    m->draft = r;
    materialdlg_load(app);
    drop_focus(app);
    app->ui.dialog.status[0] = 0;
    scroll_to_preset(m, n);
}

// The file name comes from the Name field for both directions. Loading fills only the draft and
// the fields; the layer changes with Apply.
void materialdlg_preset_io(Application *app, bool save)
{
    MaterialsDialogState *m = ms(app);
    const Document *doc = &app->active_document;
    if (!doc->config_folder[0]) {
        status_set(app, "Personal configuration directory unavailable.");
        return;
    }
    char path[kPathSize];
    if (!materialdlg_preset_path(doc->config_folder, app->ui.dialog.fields[0], path, sizeof path)) return;
    if (save) {
        // The check moves the typed texts into the draft that is written. It sets its own message
        // when it refuses, so nothing is added here.
        if (!materialdlg_check(app)) return;
        status_set(app, write_preset(path, &m->draft) ? "Personal preset saved (.kvmat)." : "Could not save personal preset.");
        return;
    }
    MaterialRecord r;
    const int got = read_preset(path, &r);
    if (got == 0) {
        status_set(app, "Preset not found. Enter its name, then Load preset.");
    } else if (got < 0) {
        status_set(app, "Invalid material preset.");
    } else {
        m->draft = r;
        materialdlg_load(app);
        app->ui.dialog.status[0] = 0;
    }
}

// Unapplied edits are dropped without a question. The dialog returns to the Layer Manager if it
// was opened from there and that state is still valid; otherwise no dialog stays open.
void materialdlg_close(Application *app)
{
    MaterialsDialogState *m = ms(app);
    LayerManagerState *layers = &dialog_copies(app)->layers;
    if (m->from_layer_manager && layers->valid) {
        m->from_layer_manager = 0;
        close_to(app, kDialogLayers);
        app->ui.dialog.status[0] = 0;
        // The drafts hold this dialog's fields: the Layer Manager's come back from its rows.
        str_copy_bounded(app->ui.dialog.fields[3], kDialogFieldSize, layers->ltscale_draft);
        layers->draft_row = -1;
        layerdlg_refresh(app);
        return;
    }
    m->from_layer_manager = 0;
    app->ui.dialog.status[0] = 0;
    close_to(app, 0);
}

// Call it while the renderer that made the thumbnails still exists, because destroying an SDL
// renderer frees its textures as well. Clearing the tried marks and the renderer lets a later draw
// build them again.
void materialdlg_release(Application *app)
{
    if (!app->dialog_copies) return;
    MaterialsDialogState *m = &app->dialog_copies->materials;
    for (void *&t : m->thumbnails) {
        if (t && m->thumbnail_renderer) SDL_DestroyTexture((SDL_Texture *)t);
        t = nullptr;
    }
    memset(m->thumbnail_tried, 0, sizeof m->thumbnail_tried);
    m->thumbnail_renderer = nullptr;
    // Another dialog may have published its own long field since, so it is cleared only while it
    // still points here.
    if (app->ui.dialog.long_field == m->texture_text) {
        app->ui.dialog.long_field = nullptr;
        app->ui.dialog.long_field_size = 0;
    }
}

// Escape, Enter and Tab are handled first and work the same wherever the focus is. Other keys go
// to the layer list, the library or the text field, in that order.
void materialdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    MaterialsDialogState *m = ms(app);
    DialogState *ds = &app->ui.dialog;
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (key == SDLK_ESCAPE) return materialdlg_close(app);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return materialdlg_apply(app);
    if (key == SDLK_TAB) {
        // Tab leads from the library to the layer list and from there to the first field, with or
        // without Shift. Shift+Tab on the first field goes back to the list.
        if (m->library_focus) {
            m->library_focus = 0;
            m->layer_list_focus = 1;
            drop_focus(app);
        } else if (m->layer_list_focus) {
            focus_field(app, 0);
        } else if (shift && ds->focused_field == 0) {
            m->layer_list_focus = 1;
            drop_focus(app);
        } else {
            // 14 places: fields 0 to 12, then the path (-1)
            int32_t place = ds->focused_field < 0 ? 13 : std::min(ds->focused_field, 12);
            // Adding 13 modulo 14 is one step back without a negative number: from the path, place
            // 13, it gives 26 % 14 = 12, the last field. Forwards, 13 + 1 wraps to 0.
            place = (place + (shift ? 13 : 1)) % 14;
            focus_field(app, place == 13 ? -1 : place);
        }
        return;
    }
    if (m->layer_list_focus) {
        const int32_t last = (int32_t)drawing_of(app)->layer_count - 1;
        const int32_t n = dialog_list_key_row(key, m->target_layer, 6, last);
        // A negative row means that the key does not move the selection.
        if (n >= 0) materialdlg_select_layer(app, n);
        return;
    }
    if (m->library_focus) {
        // With no preset selected the move starts from 0, so Right picks preset 1.
        const int32_t from = m->selected_preset < 0 ? 0 : m->selected_preset;
        int32_t n = from;
        switch (key) {
        case SDLK_LEFT: n -= 1; break;
        case SDLK_RIGHT: n += 1; break;
        case SDLK_UP: n -= 3; break;
        case SDLK_DOWN: n += 3; break;
        // A page is the twelve visible presets, four rows of three.
        case SDLK_PAGEUP: n -= 12; break;
        case SDLK_PAGEDOWN: n += 12; break;
        case SDLK_HOME: n = 0; break;
        case SDLK_END: n = kMaterialPresetCount - 1; break;
        default: return;
        }
        // Moving applies the preset to the draft at once. Steps beyond the ends stop there: Down
        // from 30 would be 33 and gives 31.
        materialdlg_apply_preset(app, std::clamp(n, 0, kMaterialPresetCount - 1));
        return;
    }
    field_edit_key(app, key, modifiers);
}

void materialdlg_click(Application *app, int32_t px, int32_t py)
{
    MaterialsDialogState *m = ms(app);
    DialogState *ds = &app->ui.dialog;
    const int32_t x = (app->window_width - kW) / 2 + ds->drag_offset[kDialogMaterials].dx;
    const int32_t y = (app->window_height - kH) / 2 + ds->drag_offset[kDialogMaterials].dy;
    // Tested first because both scrollbars lie inside the rectangles of the list and library
    // below, which would otherwise take the click as a selection. The position tells which of the
    // two gets the focus.
    if (scrollbar_click(app, px, py)) {
        const bool list = in(px, py, x + 590, y + 64, 276, 144);
        m->layer_list_focus = list;
        m->library_focus = !list;
        drop_focus(app);
        return;
    }
    if (px >= x + kW - 44 && px < x + kW - 10 && py >= y + 5 && py < y + 35) return materialdlg_close(app);
    if (in(px, py, x + 590, y + 64, 276, 144)) {
        m->layer_list_focus = 1;
        m->library_focus = 0;
        drop_focus(app);
        materialdlg_select_layer(app, m->layer_scroll + (py - y - 64) / 24);
        // Rows are 24 pixels high. A click below the last layer gives an index that
        // materialdlg_select_layer ignores.
        return;
    }
    if (in(px, py, x + 18, y + 64, 560, 384)) {
        const int32_t X = px - x, Y = py - y;
        // Tiles are 166 pixels wide but 180 apart, so remainders 166 to 179 fall in the gap
        // between two of them.
        if ((X - 18) % 180 > 165) return;
        // With scroll 2, a click at X 400, Y 200 is in visible row 1 and column 2: 3 + 6 + 2 =
        // preset 11.
        const int32_t n = ((Y - 64) / 96) * 3 + m->library_scroll * 3 + (X - 18) / 180;
        if (n > 31) return;
        m->library_focus = 1;
        m->layer_list_focus = 0;
        materialdlg_apply_preset(app, n);
        return;
    }
    for (int32_t i = 0; i < kMaterialFieldCount; ++i) {
        // The same grid as in materialdlg_draw, where the box sits 15 below its label: 237 + 15 =
        // 252. Field 7 is in column 1, row 3, at x + 732, y + 372.
        const int32_t fx = x + 600 + (i % 2) * 132, fy = y + 252 + (i / 2) * 40;
        if (!in(px, py, fx, fy, 124, 24)) continue;
        focus_field(app, i);
        // The RGB field takes the focus like the others, but the click opens the colour dialog
        // instead of going to the text.
        if (i == 1) truecolor_open(app);
        else field_click(app, px, py, false);
        return;
    }
    if (in(px, py, x + 18, y + 490, 562, 27)) {
        focus_field(app, -1);
        field_click(app, px, py, false);
        return;
    }
    // All buttons share this 30 pixel band, so from here on the horizontal position alone decides;
    // the ranges repeat the button positions and widths in materialdlg_draw.
    if (py < y + 524 || py >= y + 554) return;
    if (px >= x + 18 && px < x + 148) {
        // Cycles through the four entries of kModes, 3 going back to 0. This changes the draft
        // directly, and materialdlg_changed notices it through baseline_mode.
        m->draft.mapping_mode = (m->draft.mapping_mode + 1) % 4;
    } else if (px >= x + 155 && px < x + 255) {
        materialdlg_preset_io(app, false);
    } else if (px >= x + 262 && px < x + 362) {
        materialdlg_preset_io(app, true);
    } else if (px >= x + 369 && px < x + 469) {
        // Empties just the text; the draft's path follows at the next successful check.
        m->texture_text[0] = 0;
    } else if (px >= x + 476 && px < x + 576) {
        // Rendering starts only after Apply succeeded, so the picture shows the material in the
        // fields and not an older one.
        if (apply_draft(app)) {
            drop_focus(app);
            ui_command(app, "RENDERPNG");
        }
    } else if (px >= x + 590 && px < x + 675) {
        materialdlg_apply(app);
    } else if (px >= x + 680 && px < x + 765) {
        materialdlg_remove(app);
    } else if (px >= x + 770 && px < x + 862) {
        materialdlg_close(app);
    }
}

void materialdlg_draw(Application *app)
{
    MaterialsDialogState *m = ms(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = drawing_of(app);
    const int32_t x = (app->window_width - kW) / 2 + ds->drag_offset[kDialogMaterials].dx;
    const int32_t y = (app->window_height - kH) / 2 + ds->drag_offset[kDialogMaterials].dy;
    ui_dialog_frame(app, x, y, kW, kH, "Materials - Layer assignments and texture library");
    char caption[64];
    snprintf(caption, sizeof caption, "Material library (%d)", kMaterialPresetCount);
    ui_group_box(app, x + 10, y + 48, 568, 400, caption);
    ui_group_box(app, x + 586, y + 48, 282, 164, "Target layer");
    ui_group_box(app, x + 586, y + 226, 282, 294, "Material and lighting");

    // 32 presets fill 11 rows and 4 are visible, so 7 is the highest first row.
    m->library_scroll = std::clamp(m->library_scroll, 0, 7);
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t n = m->library_scroll * 3 + i;
        // The last row is not full: at scroll 7 the twelfth place would be preset 32, one past the
        // end.
        if (n >= kMaterialPresetCount) break;
        const int32_t tx = x + 18 + (i % 3) * 180, ty = y + 64 + (i / 3) * 96;
        ui_rect_fill(app, tx, ty, 166, 70, 7);
        thumbnail(app, n, tx, ty);
        ui_rect_outline(app, tx, ty, 166, 70, n == m->selected_preset ? 5 : 8);
        ui_text_clip(app, tx, ty + 74, kPresets[n].name, 0, 21);
    }
    ui_scrollbar(app, x + 558, y + 64, 18, 384, &m->library_scroll, 11, 4);

    // The layer list borrows the text field box for its frame and focus mark, and passes an empty
    // text so that nothing is written inside.
    static char no_text[1];
    ui_field_box(app, x + 588, y + 62, 280, 148, no_text, m->layer_list_focus != 0);
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t n = m->layer_scroll + k;
        if (n < 0 || (uint64_t)n >= d->layer_count) break;
        const int32_t ry = y + 64 + 24 * k;
        const bool target = n == m->target_layer;
        if (target) ui_rect_fill(app, x + 590, ry, 258, 24, 5);
        ui_text_clip(app, x + 596, ry + 5, d->layers[n].name, target ? 7 : 0, 30);
    }
    ui_scrollbar(app, x + 848, y + 64, 18, 144, &m->layer_scroll, (int32_t)d->layer_count, 6);

    for (int32_t i = 0; i < kMaterialFieldCount; ++i) {
        const int32_t fx = x + 600 + (i % 2) * 132, fy = y + 237 + (i / 2) * 40;
        ui_text_clip(app, fx, fy, kLabels[i], 0, 15);
        ui_field_box(app, fx, fy + 15, 124, 24, ds->fields[i], ds->typing && ds->focused_field == i);
    }
    ui_text(app, x + 18, y + 470, "Texture PNG/JPEG (path or personal texture filename):", 0);
    ui_field_box(app, x + 18, y + 490, 562, 27, m->texture_text, ds->typing && ds->focused_field == -1);

    char mode[32];
    // The clamp keeps the index inside kModes whatever mode the draft holds.
    snprintf(mode, sizeof mode, "Mapping: %s", kModes[std::clamp(m->draft.mapping_mode, 0, 3)]);
    ui_button(app, x + 18, y + 524, 130, mode);
    ui_button(app, x + 155, y + 524, 100, "Load preset");
    ui_button(app, x + 262, y + 524, 100, "Save preset");
    ui_button(app, x + 369, y + 524, 100, "Clear image");
    ui_button(app, x + 476, y + 524, 100, "Render PNG");
    ui_button(app, x + 590, y + 524, 85, "Apply");
    ui_button(app, x + 680, y + 524, 85, "Remove");
    ui_button(app, x + 770, y + 524, 92, "Close");
    // A status message takes the place of the hint until it is cleared.
    if (ds->status[0]) ui_text_clip(app, x + 18, y + 452, ds->status, 1, 69);
    else ui_text_clip(app, x + 18, y + 452, "Scroll library for more presets. Apply assigns; Close discards edits.", 0, 69);
}

// The Materials dialog without a window: the field check, Apply as one undo step that switches
// to the rendered view, the target-layer guard, personal .kvmat presets (name, folder remade,
// round trip, CR LF refused), texture lookup, the shipped preset pictures, and the return to
// the Layer Manager.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/command_line.h"
#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dialogs/material_images.h"
#include "dialogs/materials_dialog.h"
#include "dxf_read_support.h"
#include "model/memory.h"
#include "modules/module_host.h"
#include "modules_support.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// Each test gets a Materials dialog that is already open, with its draft loaded for the current
// layer and a temporary configuration folder of its own. The folder is a member initializer, so it
// exists before the constructor body copies its path.
struct MaterialsFixture : UiFixture {
    std::string dir = dxftest::temp_dir("materials");
    MaterialsFixture() : UiFixture(1280, 800, 0)
    {
        dialogs_install_hooks();
        window_resized(app);
        str_copy_bounded(app->base_folder, sizeof app->base_folder, MIRELKAN_BUILD_DIR "/");
        str_copy_bounded(doc()->config_folder, sizeof doc()->config_folder, dir.c_str());
        // A second layer beside the current one gives the target-layer guard something to switch
        // to.
        layer_ensure(&doc()->drawing, "Walls", 3);
        ui_command(app, "materials");
    }
    // This body runs before the base fixture's destructor, so app is still alive while the dialog
    // copies and cached pictures are released.
    ~MaterialsFixture()
    {
        dialogs_release(app);
        material_image_cache_free();
        dxftest::remove_dir(dir);
    }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    MaterialsDialogState *ms() { return &dialog_copies(app)->materials; }
    // Writes straight into the field buffer and bypasses typing, so a test can plant text that key
    // input might filter. Text longer than kDialogFieldSize is cut.
    void set(int32_t field, const char *text) { str_copy_bounded(ds()->fields[field], kDialogFieldSize, text); }
};

// Binary mode keeps line endings as they are on disk, which the header comparison depends on. A
// file that cannot be opened gives an empty string, so a failed save shows up as a mismatch.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

constexpr const char *kCheck = "Check RGB, positive tile sizes, opacity and lighting (0 to 1).";

}  // namespace

TEST(DialogMaterials, CheckRefusesBadFields)
{
    MaterialsFixture f;
    ASSERT_EQ(f.app->dialog_id, kDialogMaterials);
    // Each row plants one text in one field. The limits themselves are covered: 255 in a colour
    // passes and 256 fails, 0 and 1 pass for a lighting value, and 0 fails for a tile size.
    struct Case {
        int32_t field;
        const char *text;
        bool ok;
    } cases[] = {
        {1, "255,0,0", true}, {1, " 1 , 2 , 3 ", true}, {1, "256,0,0", false}, {1, "1,2", false},
        {1, "1,2,3,4", false}, {1, "-1,0,0", false},   {7, "1.5", false},     {7, "0", true},
        {8, "-0.1", false},    {2, "0", false},         {3, "-5", false},      {4, "", false},
        {5, "2x", false},      {12, "nan", false},      {9, "1", true},
    };
    for (const Case &c : cases) {
        // Reloading restores all fields. Otherwise a bad value from one row would still be there
        // to fail the next good one.
        materialdlg_load(f.app);
        f.set(c.field, c.text);
        // An accepted check is expected to leave the status empty, so the message of the row
        // before has to go first.
        f.ds()->status[0] = 0;
        EXPECT_EQ(materialdlg_check(f.app), c.ok) << c.field << " " << c.text;
        EXPECT_STREQ(f.ds()->status, c.ok ? "" : kCheck) << c.field << " " << c.text;
    }
    // light direction of zero length
    materialdlg_load(f.app);
    // Each zero is a valid number by itself; it is the three together that give a direction
    // without length.
    f.set(10, "0");
    f.set(11, "0");
    f.set(12, "0");
    EXPECT_FALSE(materialdlg_check(f.app));
    materialdlg_load(f.app);
    str_copy_bounded(f.ms()->texture_text, sizeof f.ms()->texture_text, "no_such_texture.png");
    EXPECT_FALSE(materialdlg_check(f.app));
    EXPECT_STREQ(f.ds()->status, "Texture unreadable: use PNG/JPEG, up to 16 megapixels.");
    const std::string fifo = f.dir + "/pipe.png";
    // Opening a FIFO for reading blocks until a writer appears, so a check that opened it would
    // hang the test. The .png name rules out a refusal by extension.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    str_copy_bounded(f.ms()->texture_text, sizeof f.ms()->texture_text, fifo.c_str());
    EXPECT_FALSE(materialdlg_check(f.app)) << "a FIFO is never opened";
}

// Follows one layer through apply, repeated apply, preset, undo and remove. The counters are taken
// before the first apply and later counts are compared with them.
TEST(DialogMaterials, ApplyIsOneUndoStepAndRemoveClears)
{
    MaterialsFixture f;
    Document *doc = f.doc();
    const int32_t target = f.ms()->target_layer;
    ASSERT_EQ(target, doc->drawing.current_layer);
    ASSERT_FALSE(doc->drawing.layers[target].material.present);
    // Unchanged fields on a layer without a material still apply: the draft is present.
    const int32_t steps = doc->undo.undo_count;
    const uint64_t revision = doc->revision;
    materialdlg_apply(f.app);
    EXPECT_TRUE(doc->drawing.layers[target].material.present);
    EXPECT_EQ(doc->undo.undo_count, steps + 1);
    EXPECT_EQ(doc->revision, revision + 1);
    EXPECT_EQ(doc->drawing.change_stamp, doc->revision);
    EXPECT_EQ(doc->view_mode, 4);
    materialdlg_apply(f.app);
    EXPECT_EQ(doc->undo.undo_count, steps + 1) << "nothing changed, nothing recorded";
    // A preset fills the draft alone; the layer keeps its material until the next apply.
    materialdlg_apply_preset(f.app, 3);
    EXPECT_STREQ(f.ds()->fields[0], "Oak");
    EXPECT_STREQ(f.ms()->texture_text, "oak.png");
    materialdlg_apply(f.app);
    EXPECT_STREQ(f.ds()->status, "");
    EXPECT_STREQ(doc->drawing.layers[target].material.texture_path, "oak.png");
    EXPECT_DOUBLE_EQ(doc->drawing.layers[target].material.scale_u, 1000);
    // The light direction is stored with the drawing and not with the layer, yet the same apply
    // writes it.
    EXPECT_NEAR(doc->drawing.light_direction.z, 0.802, 1e-12);
    // Two steps were recorded, the plain material and then Oak. One UNDO takes back Oak, so the
    // texture is empty again while the material of the first step is still present.
    command_line_execute(doc, "UNDO");
    EXPECT_STREQ(doc->drawing.layers[target].material.texture_path, "");
    EXPECT_TRUE(doc->drawing.layers[target].material.present);
    materialdlg_remove(f.app);
    EXPECT_FALSE(doc->drawing.layers[target].material.present);
    EXPECT_STREQ(f.ds()->fields[0], "Default");
}

// Apply and remove must each queue one change event, however many properties they touch. The third
// read has to report pending, which also shows that filling the draft from a preset sends nothing.
TEST(DialogMaterials, ApplyAndRemoveTellTheModules)
{
    MaterialsFixture f;
    const uint64_t id = registry_document_id(f.doc());
    ASSERT_NE(id, 0u);
    uint64_t listener = 0;
    const HostApi &host = modules_test::host();
    ASSERT_EQ(host.event->event_subscribe(modules_test::example_module_id(), id, 1, &listener), KV_OK);
    materialdlg_apply_preset(f.app, 6);
    materialdlg_apply(f.app);
    materialdlg_remove(f.app);
    for (int i = 0; i < 2; ++i) {
        EventRecord rec;
        ASSERT_EQ(host.event->event_next(listener, sizeof rec, &rec), KV_OK) << i;
        EXPECT_EQ(rec.kind, MODULE_EVENT_CHANGED);
    }
    EventRecord rec;
    EXPECT_EQ(host.event->event_next(listener, sizeof rec, &rec), KV_PENDING);
    host.event->event_unsubscribe(listener);
}

TEST(DialogMaterials, TargetLayerGuardAndKeys)
{
    MaterialsFixture f;
    const int32_t walls = layer_lookup(&f.doc()->drawing, "Walls");
    // The preset makes the draft differ from what was loaded, and that difference is what blocks
    // the layer switch below.
    materialdlg_apply_preset(f.app, 11);
    EXPECT_STREQ(f.ds()->fields[7], "0.25");
    materialdlg_select_layer(f.app, walls);
    EXPECT_STREQ(f.ds()->status, "Apply to this layer before selecting another; Close discards the draft.");
    EXPECT_NE(f.ms()->target_layer, walls);
    materialdlg_load(f.app);  // back to what was loaded: no change pending
    materialdlg_close(f.app);
    ui_command(f.app, "MATERIALS");
    materialdlg_select_layer(f.app, walls);
    EXPECT_EQ(f.ms()->target_layer, walls);
    // the preset grid: End then Left picks preset 30, Up three back
    f.ms()->library_focus = 1;
    // The grid has three columns, so Up subtracts 3: End goes to 31, Left to 30, Up to 27.
    materialdlg_key(f.app, SDLK_END, 0);
    materialdlg_key(f.app, SDLK_LEFT, 0);
    materialdlg_key(f.app, SDLK_UP, 0);
    EXPECT_EQ(f.ms()->selected_preset, 27);
    EXPECT_STREQ(f.ds()->fields[0], "Earth / dry");
    // The scroll counts rows of three and four rows are visible, so the last visible preset is
    // scroll * 3 + 11. Preset 27 needs a scroll of at least 6 (6 * 3 + 11 = 29), as 5 reaches only
    // 26.
    EXPECT_GE(f.ms()->library_scroll * 3 + 11, 27);
    materialdlg_key(f.app, SDLK_TAB, 0);
    EXPECT_TRUE(f.ms()->layer_list_focus);
    materialdlg_key(f.app, SDLK_TAB, 0);
    EXPECT_EQ(f.ds()->focused_field, 0);
    EXPECT_TRUE(f.ds()->typing);
    materialdlg_key(f.app, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_TRUE(f.ms()->layer_list_focus);
    f.ms()->layer_list_focus = 0;
    f.ds()->focused_field = 12;
    // Emptied so that the text typed below is the whole content of the path.
    f.ms()->texture_text[0] = 0;
    materialdlg_key(f.app, SDLK_TAB, 0);
    EXPECT_EQ(f.ds()->focused_field, -1) << "after the last field comes the texture path";
    text_input(f.app, "brick.png");
    EXPECT_STREQ(f.ms()->texture_text, "brick.png");
    materialdlg_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.ds()->long_field, nullptr);
}

// The preset name in field 0 decides the file, for saving and for loading. The slash and the space
// in it become underscores, so the name cannot reach into another folder.
TEST(DialogMaterials, PersonalPresetsSaveAndLoad)
{
    MaterialsFixture f;
    materialdlg_apply_preset(f.app, 7);
    f.set(0, "Wood/Oak 2");
    f.set(1, "10,20,30");
    const std::string file = f.dir + "/materials/Wood_Oak_2.kvmat";
    materialdlg_preset_io(f.app, true);
    EXPECT_STREQ(f.ds()->status, "Personal preset saved (.kvmat).");
    const std::string text = slurp(file);
    // rfind with position 0 can match at the start only, so this is a starts-with test on the
    // three header lines.
    EXPECT_EQ(text.rfind("KVMaterial 1\n1001\nZELPA_MATERIAL\n", 0), 0u) << text;
    for (const auto &entry : std::filesystem::directory_iterator(f.dir + "/materials"))
        EXPECT_EQ(entry.path().filename(), "Wood_Oak_2.kvmat") << "no temporary file is left";
    // saving again after the folder was removed remakes it
    std::filesystem::remove_all(f.dir + "/materials");
    materialdlg_preset_io(f.app, true);
    EXPECT_EQ(slurp(file), text);
    char saved[kMaterialFieldCount][kDialogFieldSize];
    // Keeps all fields as the reference for the round trip, because the next preset overwrites
    // them.
    memcpy(saved, f.ds()->fields, sizeof saved);
    materialdlg_apply_preset(f.app, 0);
    // Loading finds the file by this name, which preset 0 has just replaced.
    f.set(0, "Wood/Oak 2");
    materialdlg_preset_io(f.app, false);
    EXPECT_STREQ(f.ds()->status, "");
    for (int32_t i = 0; i < kMaterialFieldCount; ++i) EXPECT_STREQ(f.ds()->fields[i], saved[i]) << i;
    EXPECT_STREQ(f.ms()->texture_text, "brick.png");
    // a CR LF header, a bad code and a missing text line are refused; the draft stays
    std::string crlf = text;
    // The header line is 13 characters with its line feed, so exactly that line gets the CR LF
    // ending and the rest of the file stays valid.
    crlf.replace(0, 13, "KVMaterial 1\r\n");
    for (const std::string &bad : {crlf, std::string("KVMaterial 1\n999\nx\n"), std::string("KVMaterial 1\n1001\n"),
                                   std::string("KVMaterial 2\n")}) {
        dxftest::write_file(f.dir + "/materials/Bad.kvmat", bad);
        f.set(0, "Bad");
        materialdlg_preset_io(f.app, false);
        EXPECT_STREQ(f.ds()->status, "Invalid material preset.") << bad;
        // The texture path is the witness that the draft was kept, since the test itself
        // overwrites the name field.
        EXPECT_STREQ(f.ms()->texture_text, "brick.png");
    }
    f.set(0, "Missing");
    materialdlg_preset_io(f.app, false);
    EXPECT_STREQ(f.ds()->status, "Preset not found. Enter its name, then Load preset.");
    // With no configuration folder a save is refused with its own message. Cleanup still works
    // because the destructor uses dir, not this copy.
    f.doc()->config_folder[0] = 0;
    materialdlg_preset_io(f.app, true);
    EXPECT_STREQ(f.ds()->status, "Personal configuration directory unavailable.");
    char path[4096];
    EXPECT_TRUE(materialdlg_preset_path("/c", "", path, sizeof path));
    EXPECT_STREQ(path, "/c/materials/Default.kvmat");
    // Replacement goes byte by byte: each accented letter is two bytes in UTF-8 and gives two
    // underscores, while letters, digits, hyphen and underscore stay.
    EXPECT_TRUE(materialdlg_preset_path("/c", "\xC3\xA9t\xC3\xA9-1_x", path, sizeof path));
    EXPECT_STREQ(path, "/c/materials/__t__-1_x.kvmat");
}

TEST(DialogMaterials, PresetPicturesShipAndDraw)
{
    MaterialsFixture f;
    for (int32_t n = 0; n < kMaterialPresetCount; ++n) {
        const ImageBuffer *img = material_image_get(f.app, material_presets()[n].texture);
        ASSERT_NE(img, nullptr) << material_presets()[n].texture;
        EXPECT_EQ(img->width, 256);
        EXPECT_EQ(img->height, 256);
    }
    // Clearing to 0 first means a pixel that is still 0 afterwards was never drawn.
    f.clear(0);
    materialdlg_draw(f.app);
    const int32_t x = (1280 - 880) / 2, y = (800 - 560) / 2;
    // the brick tile shows its own colours, not the grey of a missing picture
    const uint32_t p = f.pixel(x + 18 + 180 + 83, y + 64 + 2 * 96 + 35);
    EXPECT_NE(p, 0x808080u);
    EXPECT_NE(p, 0u);
}

TEST(DialogMaterials, LayerManagerOpensAndGetsItsFieldsBack)
{
    MaterialsFixture f;
    materialdlg_close(f.app);
    ui_command(f.app, "LA");
    ASSERT_EQ(f.app->dialog_id, kDialogLayers);
    // These must be copies: both dialogs share the same field buffers, and opening Materials
    // overwrites them.
    const std::string name = f.ds()->fields[0], ltscale = f.ds()->fields[3];
    layerdlg_action(f.app, 10);
    ASSERT_EQ(f.app->dialog_id, kDialogMaterials);
    EXPECT_TRUE(f.ms()->from_layer_manager);
    EXPECT_EQ(f.ms()->target_layer, f.ds()->selection);
    // Escape has to lead back to the manager and not close everything, with the shared fields
    // restored to what they held before.
    materialdlg_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, kDialogLayers);
    EXPECT_EQ(f.ds()->fields[0], name);
    EXPECT_EQ(f.ds()->fields[3], ltscale);
}

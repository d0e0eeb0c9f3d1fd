// The Block Manager and Select linetype without a window: anonymous blocks never listed, the
// refusals, Rename with references saved and read by python3-ezdxf, Undo, Delete, Create and
// Insert handing over to their commands, Tab skipping disabled buttons, the preview, the
// linetype samples and the round trip through the Layer Manager's linetype field.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "app/command_line.h"
#include "app/document.h"
#include "dialogs/block_dialog.h"
#include "dialogs/dialogs.h"
#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ops_support.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// Opens the Block Manager on a small drawing: Chair is defined but not inserted, *U1 is anonymous,
// and Desk is inserted twice. The tests lean on these roles for what may be deleted, renamed or
// listed.
struct BlockFixture : UiFixture {
    BlockFixture() : UiFixture(1280, 800, 0)
    {
        dialogs_install_hooks();
        window_resized(app);
        Drawing *d = &app->active_document.drawing;
        opstest::add_block(d, "Chair", {opstest::line({0, 0, 0}, {10, 0, 0}, 0, false),
                                        opstest::line({0, 0, 0}, {0, 10, 0}, 0, false)});
        // Placed between the two named blocks on purpose for the row numbers: Desk is the third
        // definition but row 1 of the list, so a list row cannot serve as a definition index.
        opstest::add_block(d, "*U1", {opstest::line({0, 0, 0}, {1, 1, 0}, 0, false)});
        opstest::add_block(d, "Desk", {opstest::line({0, 0, 0}, {20, 5, 0}, 0, false)});
        // Both references are unselected. They make Desk count as in use, and Create has nothing
        // to work on until a test selects one.
        entity_list_append_new(&d->entities, opstest::insert("Desk", {5, 5, 0}, false));
        entity_list_append_new(&d->entities, opstest::insert("Desk", {50, 5, 0}, false));
        ui_command(app, "BM");
    }
    ~BlockFixture() { dialogs_release(app); }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    // Loading the row copies the definition's name into field 0, so the selection has to be set
    // first. It also overwrites anything put there by target().
    void row(int32_t n)
    {
        ds()->selection = n;
        tabledlg_load_row(app);
    }
    // Sets the name that Rename and Create read. Call it after row(), which would replace it.
    void target(const char *name) { str_copy_bounded(ds()->fields[0], kDialogFieldSize, name); }
};

// Reads the saved file with a separate DXF library, so the check does not rest on the editor's own
// reader. Names starting with '*' are left out, which covers the layout blocks of a DXF file as
// well as *U1. Sorting makes the output comparable as plain text.
const char kCheck[] = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('blocks', ' '.join(sorted(b.name for b in doc.blocks if not b.name.startswith('*'))))
print('inserts', ' '.join(sorted(e.dxf.name for e in doc.modelspace().query('INSERT'))))
)PY";

}  // namespace

TEST(DialogBlocks, ListsNamedDefinitionsAndRefusesUnsafeActions)
{
    BlockFixture f;
    ASSERT_EQ(f.app->dialog_id, kDialogBlocks);
    EXPECT_EQ(tabledlg_count(f.app), 2) << "*U1 is never listed";
    EXPECT_STREQ(f.ds()->fields[0], "Chair");
    f.row(1);
    EXPECT_STREQ(f.ds()->fields[0], "Desk");
    // The check only answers whether the action is possible. Running the action anyway must refuse
    // it and put the reason in the status line.
    EXPECT_FALSE(blockmgr_check(f.app, BLOCKMGR_DELETE));
    const uint64_t stamp = f.doc()->drawing.change_stamp;
    blockmgr_action(f.app, BLOCKMGR_DELETE);
    EXPECT_STREQ(f.ds()->status, "In use: erase or explode references before deleting.");
    // One name for each reason: a blank, nothing at all, a slash, a question mark, a tab and a
    // comma. The comparison of the change stamp afterwards shows that no attempt touched the
    // drawing.
    for (const char *bad : {"a b", "", "x/y", "q?", "tab\there", "a,b"}) {
        f.target(bad);
        blockmgr_action(f.app, BLOCKMGR_RENAME);
        EXPECT_STREQ(f.ds()->status, "Enter an unused target name without spaces or reserved characters.") << bad;
    }
    EXPECT_EQ(f.doc()->drawing.change_stamp, stamp) << "refusals leave the drawing alone";
    // The name itself is acceptable here, so what Create refuses is the empty selection.
    f.target("Table");
    blockmgr_action(f.app, BLOCKMGR_CREATE);
    EXPECT_STREQ(f.ds()->status, "Select objects in the drawing before Create selected.");
    // Selection past the list: Insert and Rename need a definition.
    f.ds()->selection = 7;
    // The list has two rows, so selection 7 points at no definition. Insert must notice this
    // before it looks up a name.
    EXPECT_FALSE(blockmgr_check(f.app, BLOCKMGR_INSERT));
    blockmgr_action(f.app, BLOCKMGR_INSERT);
    EXPECT_STREQ(f.ds()->status, "Select a block definition first.");
}

TEST(DialogBlocks, RenameUpdatesReferencesSavesAndUndoes)
{
    BlockFixture f;
    f.row(1);
    f.target("Desk_2");
    const int32_t steps = f.doc()->undo.undo_count;
    blockmgr_action(f.app, BLOCKMGR_RENAME);
    EXPECT_STREQ(f.ds()->status, "Definition renamed; references updated. Undo is available.");
    // The definition and both references change in a single undo step, so one Undo cannot leave
    // references to a name that no longer exists.
    EXPECT_EQ(f.doc()->undo.undo_count, steps + 1);
    EXPECT_STREQ(f.ds()->fields[0], "Desk_2");
    const std::string dir = dxftest::temp_dir("blockmgr");
    const std::string path = dir + "/renamed.dxf";
    char msg[512] = "";
    // Saved while the new name is in force, before the Undo below.
    ASSERT_TRUE(dxf_save_file(path.c_str(), &f.doc()->drawing, 0, msg, sizeof msg)) << msg;
    int status = 0;
    const std::string out = dxftest::run_python(dir, kCheck, "'" + path + "'", &status);
    EXPECT_EQ(status, 0) << out;
    // Chair is untouched, *U1 is filtered out, and both inserts now carry the new name.
    EXPECT_EQ(out, "blocks Chair Desk_2\ninserts Desk_2 Desk_2\n");
    command_line_execute(f.doc(), "UNDO");
    // block_lookup gives an index from 0 up, or a negative number when the name is missing. Undo
    // must bring back the old name and remove the new one.
    EXPECT_GE(block_lookup(&f.doc()->drawing, "Desk"), 0);
    EXPECT_LT(block_lookup(&f.doc()->drawing, "Desk_2"), 0);
    // Delete unused of the last row clamps the selection to the new last row.
    f.row(0);
    // Chair is in row 0 and nothing refers to it, so it may go. Desk then moves up to row 0, and
    // its name is loaded into the field.
    blockmgr_action(f.app, BLOCKMGR_DELETE);
    EXPECT_STREQ(f.ds()->status, "Unused definition deleted. Undo is available.");
    EXPECT_EQ(tabledlg_count(f.app), 1);
    EXPECT_STREQ(f.ds()->fields[0], "Desk");
    dxftest::remove_dir(dir);
}

TEST(DialogBlocks, CreateAndInsertStartTheirCommands)
{
    BlockFixture f;
    Drawing *d = &f.doc()->drawing;
    d->entities.items[0].selected = 1;
    // The selection is in place now, so this refusal is about the name that is already taken.
    f.target("Desk");
    blockmgr_action(f.app, BLOCKMGR_CREATE);
    EXPECT_STREQ(f.ds()->status, "Target name already exists. Enter another name for Create.");
    f.target("Pair");
    blockmgr_action(f.app, BLOCKMGR_CREATE);
    // Create defines no block itself. It closes the dialog and leaves BLOCK running with the
    // target name as its text.
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "BLOCK");
    EXPECT_STREQ(f.doc()->command_text, "Pair");
    ui_command(f.app, "BLOCKMAN");
    ASSERT_EQ(f.app->dialog_id, kDialogBlocks);
    // On a fresh opening row 0 is selected, so Insert passes on Chair and not the "Pair" typed
    // earlier.
    blockmgr_action(f.app, BLOCKMGR_INSERT);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "INSERT");
    EXPECT_STREQ(f.doc()->command_text, "Chair");
    // a definition read from a file may have a blank in its name: Insert hands it over whole
    opstest::add_block(d, "Big desk", {opstest::line({0, 0, 0}, {3, 3, 0}, 0, false)});
    ui_command(f.app, "BLOCKMAN");
    // The fourth definition is the third one listed, because *U1 is skipped. Hence row 2.
    f.row(2);
    blockmgr_action(f.app, BLOCKMGR_INSERT);
    EXPECT_STREQ(f.doc()->command_name, "INSERT");
    EXPECT_STREQ(f.doc()->command_text, "Big desk");
}

TEST(DialogBlocks, TabSkipsDisabledButtonsAndEnterRunsTheFocus)
{
    BlockFixture f;
    f.row(1);  // referenced: Delete unused is disabled, and nothing is selected for Create
    int32_t seen[6];
    for (int32_t &s : seen) {
        // Six Tabs are more than one full round. Stops 2 and 4 are disabled and skipped, so the
        // order is 0, 1, 3, 5 and then 0 and 1 again.
        blockmgr_key(f.app, SDLK_TAB, 0);
        s = f.ds()->button_focus;
    }
    EXPECT_EQ(std::vector<int32_t>(seen, seen + 6), (std::vector<int32_t>{0, 1, 3, 5, 0, 1}));
    blockmgr_key(f.app, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(f.ds()->button_focus, 0);
    // Stop 0 is the name field, so typing is on there and off at the buttons.
    EXPECT_TRUE(f.ds()->typing);
    blockmgr_key(f.app, SDLK_TAB, KMOD_LSHIFT);
    // Going backwards wraps as well, from 0 to 5.
    EXPECT_EQ(f.ds()->button_focus, 5);
    EXPECT_FALSE(f.ds()->typing);
    blockmgr_key(f.app, SDLK_UP, 0);
    EXPECT_EQ(f.ds()->selection, 0);
    // Moving through the list takes the focus off the buttons; -1 means that none has it.
    EXPECT_EQ(f.ds()->button_focus, -1);
    EXPECT_STREQ(f.ds()->fields[0], "Chair");
    blockmgr_key(f.app, SDLK_END, 0);
    EXPECT_EQ(f.ds()->selection, 1);
    f.ds()->button_focus = 5;
    blockmgr_key(f.app, SDLK_SPACE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    // Space ran the focused button and closed the dialog. Its text event is still to come, and the
    // flag keeps that blank from being typed elsewhere.
    EXPECT_TRUE(f.ds()->swallow_space);
}

TEST(DialogBlocks, DrawsThePreviewAndClicksSelectRows)
{
    BlockFixture f;
    f.clear(0);
    blockmgr_draw(f.app);
    const UiRect L = blockmgr_list_rect(f.app);
    // The preview lies 24 pixels right of the list and takes the rest of the 1000 pixel frame less
    // the margins.
    const int32_t px = L.x + L.w + 24, pw = 1000 - 24 - L.w - 64;  // preview box
    bool ink = false;
    // The scan stays 12 pixels inside the box so that its border does not count as ink. The
    // background comes from a pixel near the box corner, and the loop ends at the first row with
    // something drawn.
    for (int32_t y = L.y + 12; y < L.y + L.h - 12 && !ink; y += 2)
        ink = f.row_has_ink(y, px + 12, px + pw - 12, f.pixel(px + 2, L.y + 2));
    EXPECT_TRUE(ink) << "the selected definition is drawn in the preview";
    const UiRect fr = blockmgr_rect(f.app);
    // Rows are 24 pixels high from y 104, so this is 5 pixels into the second row, which is Desk.
    blockmgr_click(f.app, L.x + 30, fr.y + 104 + 24 + 5);
    EXPECT_EQ(f.ds()->selection, 1);
    EXPECT_STREQ(f.ds()->fields[0], "Desk");
    const UiRect close = blockmgr_button_rect(f.app, 5);
    blockmgr_click(f.app, close.x + 5, close.y + 5);
    EXPECT_EQ(f.app->dialog_id, 0);
}

TEST(DialogLinetypes, PatternSamples)
{
    struct Case {
        // Positive values are dashes, negative ones gaps and zeros dots, and the sample is 190
        // pixels wide. With {10, -5} a dash takes 30 pixels and a gap 15, so dashes start at 0,
        // 45, 90, 135 and 180: five, the last cut at 190. With {0, -2} a dot takes 1 pixel and a
        // gap 6, which gives 28 dots starting at 0, 7 and so on to 189.
        std::vector<double> dashes;
        std::vector<std::pair<double, double>> first;  // the first pieces
        int32_t count;
    } cases[] = {
        {{}, {{0, 190}}, 1},
        {{0, 0, 0}, {{0, 190}}, 1},  // dots advance by one pixel: a solid run
        {{10, -5}, {{0, 30}, {45, 75}}, 5},
        {{0.1, -0.1}, {{0, 0.5}, {1, 1.5}}, 190},
        {{0, -2}, {{0, 1}, {7, 8}}, 28},
    };
    for (const Case &c : cases) {
        double runs[1000][2];
        const int32_t n = linetypedlg_pattern_runs(c.dashes.data(), (int32_t)c.dashes.size(), runs, 1000);
        EXPECT_EQ(n, c.count) << c.dashes.size();
        // Bounded by the returned count too, so a result that is too short is not read past its
        // end.
        for (size_t i = 0; i < c.first.size() && (int32_t)i < n; ++i) {
            EXPECT_DOUBLE_EQ(runs[i][0], c.first[i].first);
            EXPECT_DOUBLE_EQ(runs[i][1], c.first[i].second);
        }
        // No piece may run past the sample. Every case yields at least one piece, even the empty
        // pattern, so n - 1 is a valid index.
        EXPECT_LE(runs[n - 1][1], 190);
    }
}

TEST(DialogLinetypes, SelectReturnsTheNameToTheLayerManager)
{
    UiFixture f(1280, 800, 0);
    dialogs_install_hooks();
    window_resized(f.app);
    Drawing *d = &f.app->active_document.drawing;
    // The test picks the linetype at index 4, so at least five must exist.
    ASSERT_GE(d->linetype_count, 5);
    ui_command(f.app, "LA");
    ASSERT_EQ(f.app->dialog_id, kDialogLayers);
    const UiRect field = layerdlg_field_rect(f.app, 2);
    layerdlg_click(f.app, field.x + 4, field.y + 4);
    ASSERT_EQ(f.app->dialog_id, kDialogLinetypes);
    // The list opens on the linetype that the layer's field names, not on its first row.
    EXPECT_EQ(dialog_copies(f.app)->linetypes.selection, linetype_lookup(d, f.app->ui.dialog.fields[2]));
    linetypedlg_draw(f.app);
    linetypedlg_key(f.app, SDLK_HOME, 0);
    // Home and four Downs reach index 4. Esc must drop that choice, so the layer's field may not
    // show its name afterwards.
    for (int i = 0; i < 4; ++i) linetypedlg_key(f.app, SDLK_DOWN, 0);
    linetypedlg_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, kDialogLayers);
    EXPECT_STRNE(f.app->ui.dialog.fields[2], d->linetypes[4].name);
    layerdlg_click(f.app, field.x + 4, field.y + 4);
    linetypedlg_key(f.app, SDLK_HOME, 0);
    // Read while the linetype dialog is the open one; the later clicks on this dialog reuse it.
    const UiRect fr = fixed_dialog_rect(f.app);
    // Rows are 25 pixels high from y 72, so four rows down and 3 pixels in hits index 4, the same
    // linetype that Esc refused to hand over.
    linetypedlg_click(f.app, fr.x + 100, fr.y + 72 + 25 * 4 + 3);  // the fifth row
    linetypedlg_click(f.app, fr.x + 500, fr.y + 470);             // Select
    EXPECT_EQ(f.app->dialog_id, kDialogLayers);
    EXPECT_STREQ(f.app->ui.dialog.fields[2], d->linetypes[4].name);
    // The Layer Manager gets its focus back on the field that opened the list, but without typing,
    // so stray keys do not edit the name.
    EXPECT_EQ(f.app->ui.dialog.focused_field, 2);
    EXPECT_FALSE(f.app->ui.dialog.typing);

    // Load LIN...: the file dialog in linetypes mode, back here after a load and after Esc
    const std::string dir = dxftest::temp_dir("linload");
    // A minimal linetype file: a header line with name and description, then a pattern line with a
    // dash of 1 and a gap of 0.5.
    dxftest::write_file(dir + "/mine.lin", "*WIDGETS_DASH,Widgets dash __ __\nA,1,-0.5\n");
    const int32_t before = d->linetype_count;
    layerdlg_click(f.app, field.x + 4, field.y + 4);
    linetypedlg_click(f.app, fr.x + 60, fr.y + 470);
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    EXPECT_TRUE(f.app->ui.file_dialog.linetypes);
    // Closing without a choice must return to the linetype dialog, not to the Layer Manager or the
    // drawing.
    file_dialog_close(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogLinetypes);
    linetypedlg_click(f.app, fr.x + 60, fr.y + 470);
    // Folder and name are set directly in the file dialog's state, in place of browsing and
    // typing, before accepting.
    str_copy_bounded(f.app->ui.file_dialog.folder_path, sizeof f.app->ui.file_dialog.folder_path, dir.c_str());
    str_copy_bounded(f.app->ui.file_dialog.name, sizeof f.app->ui.file_dialog.name, "mine.lin");
    filedlg_accept(f.app);
    EXPECT_FALSE(f.app->ui.file_dialog_open);
    EXPECT_EQ(f.app->dialog_id, kDialogLinetypes);
    EXPECT_EQ(d->linetype_count, before + 1);
    EXPECT_GE(linetype_lookup(d, "WIDGETS_DASH"), 0);
    dxftest::remove_dir(dir);
    // This test uses the plain UiFixture, so it releases the file dialog and the dialog copies
    // itself.
    filedlg_release(f.app);
    dialogs_release(f.app);
}

// Options and Command aliases without a window: refusals that leave options.conf as it was,
// RGB backgrounds, the library path list and its folder browse, the theme saved and applied;
// alias cycles refused, staged rows, Save refused when alias.conf changed on disk, and the
// unsaved-changes prompt.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/alias.h"
#include "app/document.h"
#include "app/options.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace fs = std::filesystem;

namespace {

// Reads the file byte for byte: binary mode keeps line endings as they are, so comparing two
// results compares the files exactly. A file that cannot be opened gives an empty string instead
// of an error.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each instance makes its own temporary folder and points the document's option, alias and library
// paths into it, so a test can write, append and compare files without touching those of another
// instance. opt() and al() reach the state behind the open dialog, while doc() is the document
// that a successful apply changes.
struct SettingsFixture : UiFixture {
    fs::path dir;
    SettingsFixture() : UiFixture(1280, 800)
    {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/mirelkan-settings-XXXXXX";
        dir = mkdtemp(tmpl);
        dialogs_install_hooks();
        window_resized(app);
        // The paths are set before options_write, which writes to options_path, and before a test
        // opens a dialog that loads from them.
        Document *d = doc();
        str_copy_bounded(d->options_path, kPathSize, (dir / "options.conf").c_str());
        str_copy_bounded(d->alias_path, kPathSize, (dir / "alias.conf").c_str());
        str_copy_bounded(d->cadlib_folder, kPathSize, dir.c_str());
        char msg[256];
        // Writes a first options.conf, so that the refusal tests compare against real content.
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(options_write(&d->options, d->options_path, msg, sizeof msg)) << msg;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a dialog reads it. The entries form a chain, B to A to LINE, which the cycle and
        // menu checks depend on.
        std::ofstream(dir / "alias.conf") << "; aliases\nA, *LINE\nB, *A\n";
    }
    // Runs before the base destructor, so app still exists while the dialog state and both alias
    // tables are released. The folder goes last.
    ~SettingsFixture()
    {
        dialogs_release(app);
        filedlg_release(app);
        alias_table_free(&app->alias_editor_table);
        alias_table_free(&app->menu_alias_table);
        fs::remove_all(dir);
    }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    OptionsDialogState *opt() { return &dialog_copies(app)->options; }
    AliasDialogState *al() { return &dialog_copies(app)->aliases; }
    // Writes the draft text directly, with no key handling, focus or typing state involved, so a
    // test can put in text of any form up to the field size.
    void set(int32_t n, const char *text) { str_copy_bounded(ds()->fields[n], kDialogFieldSize, text); }
    std::string conf() { return slurp(dir / "options.conf"); }
};

}  // namespace

TEST(DialogOptions, RefusalsLeaveTheFileAsItWas)
{
    // Each row is a draft index, the text put into it and the refusal expected. "10 " and
    // "255,0,0x" show that the whole text must be consumed and not just a leading number; "12.5"
    // is refused where a whole number is wanted, "inf" because it is not a usable factor, and
    // "1,2" because a colour needs three parts.
    const struct {
        int32_t draft;
        const char *text;
        const char *message;
    } kCases[] = {
        {0, "10 ", "Invalid value: Grid spacing X"},
        {0, "", "Invalid value: Grid spacing X"},
        {4, "12.5", "Invalid value: Crosshair size (%)"},
        {11, "1e7", "Invalid value: Recent drawings (1..10)"},
        {9, "inf", "Invalid value: Mouse wheel zoom factor"},
        {12, "256,0,0", "Background colors require RGB values from 0 to 255."},
        {13, "255,0,0x", "Background colors require RGB values from 0 to 255."},
        {12, "1,2", "Background colors require RGB values from 0 to 255."},
    };
    for (const auto &c : kCases) {
        // A new fixture for each row, since a refused draft stays in its field and would be judged
        // again with the next row.
        SettingsFixture f;
        ui_command(f.app, "OPTIONS");
        ASSERT_EQ(f.app->dialog_id, kDialogOptions);
        const std::string before = f.conf();
        f.set(c.draft, c.text);
        EXPECT_FALSE(optionsdlg_apply(f.app));
        EXPECT_STREQ(f.ds()->status, c.message) << c.draft << " \"" << c.text << "\"";
        EXPECT_EQ(f.conf(), before);
        EXPECT_STREQ(f.ds()->fields[c.draft], c.text) << "the drafts stay";
    }
    // Crosshair 0 passes the draft check and is judged by the option ranges.
    SettingsFixture f;
    ui_command(f.app, "@options");
    ASSERT_EQ(f.app->dialog_id, kDialogOptions);
    const std::string before = f.conf();
    f.set(4, "0");
    EXPECT_FALSE(optionsdlg_apply(f.app));
    // "0" parses as a whole number, so the message must differ from the one that "12.5" gets in
    // the table above. The exact wording of the range check is left open here.
    EXPECT_STRNE(f.ds()->status, "Invalid value: Crosshair size (%)");
    EXPECT_EQ(f.conf(), before);
    // Defaults then Cancel saves nothing.
    optionsdlg_defaults(f.app);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.conf(), before);
}

// Follows one set of changes from the drafts and the working copy into the document, then into
// options.conf, and reads the file back to prove both got the same values.
TEST(DialogOptions, BackgroundThemeAndApply)
{
    SettingsFixture f;
    ui_command(f.app, "OPTIONS");
    f.set(12, "255,0,0");
    f.set(0, "12.5");
    // Points into the dialog's working copy. It is used again after the first apply, which works
    // because apply leaves the dialog open.
    Options *w = &f.opt()->working;
    w->interface_theme = THEME_DARK;
    // The page is switched directly because the click below is meant for a control on page 1.
    f.opt()->page = 1;
    // Click positions are offsets from the dialog's corner, so they do not depend on where the
    // dialog sits in the window.
    const UiRect r = optionsdlg_rect(f.app);
    optionsdlg_click(f.app, r.x + 400, r.y + 420);  // the theme button
    EXPECT_EQ(w->interface_theme, THEME_OLD_SCHOOL) << "Dark cycles to Old School";
    ASSERT_TRUE(optionsdlg_apply(f.app)) << f.ds()->status;
    EXPECT_STREQ(f.ds()->status, "Options saved and applied to open drawings.");
    // The three numbers are packed with red in the high byte: 255,0,0 becomes 255 << 16, which is
    // 0xFF0000.
    EXPECT_EQ(f.doc()->options.model_background, 0xFF0000);
    EXPECT_EQ(f.doc()->options.interface_theme, THEME_OLD_SCHOOL);
    // The grid spacing is checked on the document itself and not in its options, so apply has to
    // carry draft 0 further than the options record.
    EXPECT_DOUBLE_EQ(f.doc()->grid_spacing, 12.5);
    Options back;
    // Fills the whole record first, then options_read puts the file's values over it.
    options_defaults(&back);
    char msg[256];
    ASSERT_TRUE(options_read(&back, f.doc()->options_path, msg, sizeof msg)) << msg;
    EXPECT_EQ(back.interface_theme, THEME_OLD_SCHOOL);
    EXPECT_EQ(back.model_background, 0xFF0000);
    // A graphics mode other than the running one asks for a restart.
    w->graphics_mode = (f.app->graphics_mode + 1) % 3;
    ASSERT_TRUE(optionsdlg_apply(f.app));
    EXPECT_STREQ(f.ds()->status, "Options saved. Restart MIRELKAN to apply the graphics mode.");
    // OK by Enter closes.
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_EQ(f.app->dialog_id, 0);
}

// The second argument of optionsdlg_library_paths chooses the action: 0 adds the text of
// path_field, 1 updates the selected row with it, 2 removes, 3 moves up, 4 moves down and 6
// browses. Each step builds on the list the step before left behind, so their order matters.
TEST(DialogOptions, LibraryPaths)
{
    SettingsFixture f;
    ui_command(f.app, "OPTIONS");
    OptionsDialogState *s = f.opt();
    auto path = [&](const char *text) { str_copy_bounded(s->path_field, kPathSize, text); };
    path((f.dir / "missing").c_str());
    optionsdlg_library_paths(f.app, 0);
    EXPECT_STREQ(f.ds()->status, "Choose an existing Library directory.");
    // Nine folders for a list that holds eight: lib0 to lib7 fill it and lib8 is the one that must
    // be refused.
    for (int32_t i = 0; i < 9; ++i) fs::create_directory(f.dir / ("lib" + std::to_string(i)));
    for (int32_t i = 0; i < 8; ++i) {
        // The detour through ".." names the same folder in a longer form, so lib7/../lib7 has to
        // be stored as plain lib7.
        path((f.dir / ("lib" + std::to_string(i)) / ".." / ("lib" + std::to_string(i))).c_str());
        optionsdlg_library_paths(f.app, 0);
        EXPECT_STREQ(f.ds()->status, "") << i;
    }
    EXPECT_EQ(s->working.library_path_count, 8);
    // The expected value also goes through canonical, because the temporary folder itself may be
    // reached through a symbolic link.
    EXPECT_EQ(std::string(s->working.library_paths[7]), fs::canonical(f.dir / "lib7").string()) << "resolved";
    path((f.dir / "lib8").c_str());
    optionsdlg_library_paths(f.app, 0);
    EXPECT_STREQ(f.ds()->status, "At most eight Library paths.");
    EXPECT_EQ(s->working.library_path_count, 8);
    path((f.dir / "lib3").c_str());
    // The list is still full here, yet the answer is about the duplicate and not the limit, so the
    // duplicate check has to come first.
    optionsdlg_library_paths(f.app, 0);
    EXPECT_STREQ(f.ds()->status, "This Library path is already listed.");
    // Up at the top moves nothing; Down swaps; Remove of the last selects the new last.
    s->selected_path = 0;
    optionsdlg_library_paths(f.app, 3);
    EXPECT_EQ(s->selected_path, 0);
    // Rows 0 and 1 change places: lib1 is now first and lib0 second. The selection and path_field
    // follow the moved path.
    optionsdlg_library_paths(f.app, 4);
    EXPECT_EQ(s->selected_path, 1);
    EXPECT_EQ(std::string(s->working.library_paths[1]), fs::canonical(f.dir / "lib0").string());
    EXPECT_STREQ(s->path_field, s->working.library_paths[1]);
    s->selected_path = 7;
    // Row 7 goes and seven rows remain, so the selection has to drop to 6 to stay inside the list.
    optionsdlg_library_paths(f.app, 2);
    EXPECT_EQ(s->working.library_path_count, 7);
    EXPECT_EQ(s->selected_path, 6);
    // Update keeps its own path, refuses another's.
    path(s->working.library_paths[6]);
    // Row 6 is selected and now holds lib6, the same path as the field, so the duplicate check
    // must skip the row being updated. The second update offers the path of row 0, which is
    // another row and therefore a duplicate.
    optionsdlg_library_paths(f.app, 1);
    EXPECT_STREQ(f.ds()->status, "");
    path(s->working.library_paths[0]);
    optionsdlg_library_paths(f.app, 1);
    EXPECT_STREQ(f.ds()->status, "This Library path is already listed.");

    // Browse... chooses a folder in the file dialog and comes back with it in the path field.
    path((f.dir / "lib8").c_str());
    // The text in path_field becomes the starting folder of the file dialog, which runs in folder
    // mode and takes the place of Options until it is accepted.
    optionsdlg_library_paths(f.app, 6);
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    EXPECT_TRUE(f.app->ui.file_dialog.folder);
    EXPECT_EQ(std::string(f.app->ui.file_dialog.folder_path), (f.dir / "lib8").string());
    filedlg_accept(f.app);
    EXPECT_FALSE(f.app->ui.file_dialog_open);
    ASSERT_EQ(f.app->dialog_id, kDialogOptions);
    shell_frame(f.app);
    EXPECT_EQ(std::string(s->path_field), (f.dir / "lib8").string());
    EXPECT_TRUE(f.ds()->typing);
    // path_field is not one of the numbered draft fields, so no index has the focus although
    // typing is on. The "x" typed next shows where the text really goes.
    EXPECT_EQ(f.ds()->focused_field, -1);
    text_input(f.app, "x");
    EXPECT_EQ(std::string(s->path_field), (f.dir / "lib8").string() + "x") << "the path field takes the typing";
    EXPECT_EQ(s->working.library_path_count, 7) << "the working copy survives the file dialog";
}

// One long session in which each step starts from the state of the last. In aliasdlg_edit, action
// 0 adds or updates, 1 deletes, 3 reloads and 4 closes.
TEST(DialogAliases, CyclesRowsSaveAndPrompt)
{
    SettingsFixture f;
    ui_command(f.app, "ALIASEDIT");
    ASSERT_EQ(f.app->dialog_id, kDialogAliases);
    // The table belongs to app and the drafts to the dialog state. Both pointers are used across
    // closing and reopening the dialog.
    AliasTable *t = &f.app->alias_editor_table;
    AliasDialogState *s = f.al();
    // The comment line in the file is not an entry, so two rows are loaded. The drafts show row 0,
    // and its command comes without the star that the file format puts before it.
    ASSERT_EQ(t->count, 2);
    EXPECT_STREQ(s->alias_draft, "A");
    EXPECT_STREQ(s->command_draft, "LINE");
    // A to B while B leads to A: a cycle, refused with the table unchanged.
    str_copy_bounded(s->command_draft, kAliasCommandSize, "B");
    aliasdlg_edit(f.app, 0);
    EXPECT_STRNE(f.ds()->status, "");
    EXPECT_EQ(t->count, 2);
    EXPECT_STREQ(t->entries[0].command, "LINE");
    EXPECT_FALSE(s->unsaved);
    // Another row while the drafts differ is refused.
    shell_key(f.app, SDLK_DOWN, 0, false);
    // This depends on the refusal above: the draft still says B while row 0 holds LINE, so moving
    // on would lose what was typed.
    EXPECT_STREQ(f.ds()->status, "Add / Update before changing rows; Close offers Save / Discard / Cancel.");
    EXPECT_EQ(s->selected, 0);
    // Typing a new alias through the fields, Enter adds it.
    const UiRect r = fixed_dialog_rect(f.app);
    shell_frame(f.app);
    aliasdlg_click(f.app, r.x + 200, r.y + 340);
    ASSERT_TRUE(f.ds()->typing);
    // Selecting all first makes the typing replace the old text "A" and not extend it.
    field_select_all(f.app);
    text_input(f.app, "zz");
    shell_key(f.app, SDLK_TAB, 0, false);
    field_select_all(f.app);
    text_input(f.app, "ZOOM E");
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_STREQ(f.ds()->status, "");
    // ZZ matches no listed alias, so a row is added and A keeps its command. The typed "zz" is
    // stored in upper case, and the new row becomes the selected one.
    ASSERT_EQ(t->count, 3);
    EXPECT_TRUE(s->unsaved);
    EXPECT_STREQ(t->entries[s->selected].alias, "ZZ");
    const std::string before = slurp(f.dir / "alias.conf");
    // Close with staged changes opens the prompt; Discard keeps the file.
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogAliasPrompt);
    shell_key(f.app, SDLK_c, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogAliases) << "Cancel goes back";
    // Going back from the prompt keeps the staged row, so a reload, which would drop it, is still
    // refused.
    aliasdlg_edit(f.app, 3);
    EXPECT_STREQ(f.ds()->status, "Save changes or close/discard before reloading.");
    aliasdlg_edit(f.app, 4);
    ASSERT_EQ(f.app->dialog_id, kDialogAliasPrompt);
    shell_key(f.app, SDLK_d, 0, false);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(slurp(f.dir / "alias.conf"), before);

    // Save is refused when the file changed on disk since it was loaded.
    ui_command(f.app, "ALIASEDIT");
    // The table is read from the file again: the discarded ZZ is gone and A and B remain.
    ASSERT_EQ(t->count, 2);
    str_copy_bounded(s->alias_draft, kAliasNameSize, "Q");
    str_copy_bounded(s->command_draft, kAliasCommandSize, "QUIT");
    // Appends a line behind the dialog's back, after the table was loaded. What the file holds now
    // is what must survive the refused save.
    std::ofstream(f.dir / "alias.conf", std::ios::app) << "W, *WBLOCK\n";
    const std::string changed = slurp(f.dir / "alias.conf");
    EXPECT_FALSE(aliasdlg_save(f.app));
    EXPECT_STRNE(f.ds()->status, "");
    EXPECT_EQ(slurp(f.dir / "alias.conf"), changed);
    EXPECT_EQ(t->count, 3) << "Save added the filled-in alias first";
    // Reopened on the new file, a Save writes it and keeps the comment.
    f.al()->unsaved = 0;
    // With unsaved cleared and the drafts matching their row again, Close has nothing to ask about
    // and goes straight to no dialog.
    aliasdlg_load_row(f.app);
    aliasdlg_edit(f.app, 4);
    ASSERT_EQ(f.app->dialog_id, 0);
    ui_command(f.app, "ALIASEDIT");
    // A, B and the W appended from outside. The Q staged before never reached the file.
    ASSERT_EQ(t->count, 3);
    s->selected = 2;
    // Needed because selected was set directly, which leaves the drafts on the row shown before.
    aliasdlg_load_row(f.app);
    aliasdlg_edit(f.app, 1);
    EXPECT_EQ(s->selected, 1) << "deleting the last row selects the new last";
    EXPECT_STREQ(s->alias_draft, "B");
    ASSERT_TRUE(aliasdlg_save(f.app)) << f.ds()->status;
    EXPECT_STREQ(f.ds()->status, "Aliases saved. Changes are active immediately.");
    const std::string saved = slurp(f.dir / "alias.conf");
    EXPECT_NE(saved.find("; aliases"), std::string::npos);
    EXPECT_EQ(saved.find("WBLOCK"), std::string::npos);
    // The lookup ignores case and goes one step: b gives A, not the LINE that A leads to.
    EXPECT_STREQ(alias_lookup(f.doc(), "b"), "A");
    // The menus show every alias that finally runs a command, B through A included.
    char label[256] = "Line";
    // label is both input and output: the aliases are appended to the text already in it, within
    // the given size.
    menu_label_aliases(f.app, "LINE", label, sizeof label);
    EXPECT_STREQ(label, "Line  [A, B]");
    std::ofstream(f.dir / "alias.conf") << "A, *B\nB, *A\n";
    // The cycle was written straight to the file, past the editor's own check, so the menu table
    // has to detect it while loading.
    alias_menu_reload(f.app);
    EXPECT_EQ(f.app->menu_alias_table.count, 0) << "a cyclic file shows no aliases";
}

// Apply copies the dialog's working values over the document. Were a function key to change the
// document alone, pressing OK would silently undo it, so each key has to reach the working copy
// too.
TEST(DialogOptions, FunctionKeysWhileOpenReachTheCopy)
{
    SettingsFixture f;
    ui_command(f.app, "OPTIONS");
    ASSERT_EQ(f.app->dialog_id, kDialogOptions);
    const uint8_t osnap = f.doc()->osnap_on, grid = f.doc()->grid_on, ortho = f.doc()->ortho_on;
    // snap_to_grid is a global and not part of the document, so its value outlives this fixture
    // and would carry over into the next test.
    const uint8_t snap = snap_to_grid;
    for (int32_t key : {SDLK_F3, SDLK_F7, SDLK_F8, SDLK_F9}) shell_key(f.app, key, 0, false);
    ASSERT_EQ(f.app->dialog_id, kDialogOptions) << "the keys leave the dialog open";
    EXPECT_NE(f.doc()->osnap_on, osnap);
    ASSERT_TRUE(optionsdlg_apply(f.app)) << f.ds()->status;
    EXPECT_NE(f.doc()->osnap_on, osnap) << "OK keeps what F3 switched";
    EXPECT_NE(f.doc()->grid_on, grid);
    EXPECT_NE(f.doc()->ortho_on, ortho);
    EXPECT_NE(snap_to_grid, snap);
    shell_key(f.app, SDLK_F9, 0, false);  // the process-wide switch back
}

// Page Setup, New Layout and the Plot Style Manager driven through their click, key and check
// functions: drafts, lists, Apply with undo, saving and assigning plot styles, the prompt.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "app/command_line.h"
#include "app_test_support.h"
#include "dialogs/dialogs.h"
#include "dialogs/page_setup.h"
#include "dialogs/plot_style_dialog.h"
#include "dialogs/plot_style_display.h"
#include "model/memory.h"
#include "output/plot_style.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui_support.h"

namespace {

// Works the layout and plot style dialogs by clicks at their control rectangles, by keys and by
// calls to their functions, then checks draft texts, status line, document, files and pixels. Page
// Setup drafts are text in ds()->fields and reach the layout only on Apply; the plot style draft
// lives in psm()->draft and reaches disk only on save or export. DialogFixture installs the hooks,
// gives each test its own style folder and releases the dialogs at the end. Manager clicks use
// fixed pixel offsets, so moving its controls means changing them here too.
struct DialogFixture : UiFixture {
    app_test::TempDir dir;
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    PlotStyleDialogState *psm() { return &app->ui.plot_style_dialog; }
    DialogFixture() : UiFixture(1280, 800)
    {
        dialogs_install_hooks();
        // Plot styles are listed, read and saved in this test's temporary folder.
        str_copy_bounded(doc()->plotstyles_folder, sizeof doc()->plotstyles_folder, dir.path.c_str());
    }
    ~DialogFixture()
    {
        filedlg_release(app);
        dialogs_release(app);
    }
    void run(const char *line) { command_line_execute(doc(), line); }
    // Writes the draft directly, without going through focus or text input.
    void set(int32_t field, const char *text) { str_copy_bounded(ds()->fields[field], kDialogFieldSize, text); }
    std::string field(int32_t i) { return ds()->fields[i]; }
    std::string status() { return ds()->status; }
    // With an empty log the index would be -1, so an empty string is returned instead.
    std::string last_log() { return doc()->log_count ? doc()->message_log[doc()->log_count - 1] : ""; }
    void click(UiRect r) { pagesetup_click(app, r.x + r.w / 2, r.y + r.h / 2); }
    // A click on a Plot Style Manager point relative to the frame's corner.
    void psm_click(int32_t dx, int32_t dy, uint16_t mods = 0)
    {
        const UiRect f = plotstyledlg_rect(app);
        plotstyledlg_click(app, f.x + dx, f.y + dy, mods);
    }
    // Row n (ACI n with no scroll) of the manager's list.
    void psm_row(int32_t aci, uint16_t mods = 0) { psm_click(40, 113 + 24 * (aci - 1 - psm()->scroll) + 12, mods); }
    int32_t psm_selected()
    {
        int32_t n = 0;
        // Entries are numbered 1 to 255, and index 0 is left out of the count.
        for (int i = 1; i <= 255; ++i) n += psm()->selected[i];
        return n;
    }
};

}  // namespace

TEST(PageSetupDialog, OpensWithThePaperAndPicksFromItsLists)
{
    DialogFixture f;
    // There is no layout yet, so the dialog must stay closed and explain itself in the command
    // log.
    pagesetup_open(f.app);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.last_log(), "Select a layout first, or use LAYOUT NEW name.");

    f.run("LAYOUT NEW A");
    pagesetup_open(f.app);
    ASSERT_EQ(f.app->dialog_id, kDialogPageSetup);
    EXPECT_EQ(f.ds()->focused_field, 5);
    EXPECT_EQ(f.field(5), "297");
    EXPECT_EQ(f.field(6), "210");
    // 672 is 512 + 128 + 32. The checks below follow single bits of this sum.
    EXPECT_EQ(f.field(kDraftPlotFlags), "672");
    EXPECT_EQ(f.app->ui.page_setup.paper_index, 4);
    EXPECT_TRUE(f.app->ui.page_setup.landscape);
    char label[32];
    pagesetup_paper_label(f.ds(), label, sizeof label);
    EXPECT_STREQ(label, "ISO A4 v");
    EXPECT_STREQ(pagesetup_field_text(f.ds(), 13), "Layout");
    // No listed paper measures 300 by 200, so the label falls back to Custom.
    f.set(5, "300");
    f.set(6, "200");
    pagesetup_paper_label(f.ds(), label, sizeof label);
    EXPECT_STREQ(label, "Custom v");

    // Paper list: ISO A3 in landscape.
    f.click(pagesetup_field_rect(f.app, 0));
    ASSERT_EQ(f.app->ui.page_setup.open_list, kListPaper);
    EXPECT_EQ(pagesetup_list_count(f.app), 7);
    const UiRect list = pagesetup_dropdown_rect(f.app, kListPaper, 0);
    // Rows are 24 pixels high, so this lands 5 pixels into the row with index 3.
    pagesetup_click(f.app, list.x + 10, list.y + 3 * 24 + 5);
    EXPECT_EQ(f.app->ui.page_setup.open_list, kListNone);
    // The sheet was in landscape before the pick, so A3 arrives with its longer side as width.
    EXPECT_EQ(f.field(5), "420");
    EXPECT_EQ(f.field(6), "297");
    EXPECT_EQ(f.field(3), "ISO_A3");
    EXPECT_EQ(f.field(11), "1");

    // Portrait swaps width and height; Landscape swaps them back.
    f.click(pagesetup_field_rect(f.app, 1));
    EXPECT_EQ(f.field(5), "297");
    EXPECT_EQ(f.field(6), "420");
    // A second click on Portrait must change nothing. Swapping blindly would bring back 420 by
    // 297.
    f.click(pagesetup_field_rect(f.app, 1));
    EXPECT_EQ(f.field(5), "297");
    f.click(pagesetup_field_rect(f.app, 2));
    EXPECT_EQ(f.field(5), "420");

    // Fit to paper sets "Use standard scale"; picking 1:50 clears it.
    f.click(pagesetup_field_rect(f.app, 4));
    // 672 + 16: the standard scale bit is added and the other bits stay.
    EXPECT_EQ(f.field(kDraftPlotFlags), "688");
    EXPECT_EQ(f.field(26), "0");
    pagesetup_open_list(f.app, kListScales);
    EXPECT_EQ(pagesetup_list_scroll(f.app), 0);
    EXPECT_STREQ(pagesetup_list_entry(f.app, 6), "1:50");
    // The highlight starts at the top. This press and the five in the loop move it to entry 6,
    // which is 1:50.
    EXPECT_TRUE(pagesetup_key(f.app, SDLK_DOWN, 0));
    for (int i = 0; i < 5; ++i) pagesetup_key(f.app, SDLK_DOWN, 0);
    EXPECT_TRUE(pagesetup_key(f.app, SDLK_RETURN, 0));
    EXPECT_EQ(f.field(16), "1");
    EXPECT_EQ(f.field(17), "50");
    EXPECT_EQ(f.field(kDraftPlotFlags), "672");

    // A choice field opens its list; the pick writes its index.
    UiRect area;
    ASSERT_TRUE(pagesetup_control_rect(f.app, 13, &area));
    f.click(area);
    ASSERT_EQ(f.app->ui.page_setup.open_list, 13);
    // The list opens on the current value: field 13 holds 5, shown as "Layout" above.
    EXPECT_EQ(f.app->ui.page_setup.list_highlight, 5);
    // The pick goes to whichever list is open, here the one of field 13, and not to the scale.
    pagesetup_pick_scale(f.app, 4);
    EXPECT_EQ(f.field(13), "4");
    EXPECT_STREQ(pagesetup_field_text(f.ds(), 13), "Window");
    // An index beyond the list has no name, so its raw text is shown.
    f.set(13, "9");
    EXPECT_STREQ(pagesetup_field_text(f.ds(), 13), "9");

    // Plot options page: "Print lineweights" toggles bit 128.
    f.click(pagesetup_field_rect(f.app, 9));
    EXPECT_EQ(f.ds()->selection, 1);
    // Number 7 stands for bit 2^7, so 672 - 128 leaves 544.
    pagesetup_toggle_flag(f.app, 7);
    EXPECT_EQ(f.field(kDraftPlotFlags), "544");
    // Number 10 acts on the layout flags, which are a separate draft from the plot flags.
    pagesetup_toggle_flag(f.app, 10);
    EXPECT_EQ(f.field(kDraftLayoutFlags), "0");
}

TEST(PageSetupDialog, CheckRefusesAndApplyTakesOneUndoStep)
{
    DialogFixture f;
    f.run("LAYOUT NEW A");
    f.run("LAYOUT NEW B");
    // B is current after being created, so A has to be chosen again. B stays as the name that the
    // draft "b" collides with, since names are compared without regard to case.
    f.run("LAYOUT SET A");
    pagesetup_open(f.app);
    struct Refusal {
        int32_t field;
        // Each text breaks one rule: a fraction or too large a value for the tab order, a word or
        // a number that overflows to infinity for the width, a negative unit, and a factor below
        // 0.01. The last row parses as a number but fails the joint check of paper, margins and
        // scale.
        const char *text, *message;
    } refusals[] = {
        {22, "1.5", "Invalid value: Tab order"},
        {22, "40000", "Invalid value: Tab order"},
        {5, "wide", "Invalid value: Paper width (mm)"},
        {5, "1e999", "Invalid value: Paper width (mm)"},
        {11, "-1", "Invalid value: Paper units"},
        {kDraftLineweightFactor, "0", "Display lineweight factor must be between 0.01 and 100."},
        {0, "b", "Invalid or duplicate layout name."},
        {10, "300", "Invalid paper, margins, scale, plot window or plot options."},
    };
    const int32_t undo = f.doc()->undo.undo_count;
    for (const Refusal &r : refusals) {
        // The old text is put back after each row, so that every refusal is due to its own field
        // alone.
        const std::string before = f.field(r.field);
        f.set(r.field, r.text);
        // These numbers name controls, not draft fields: control 10 is the Apply button, while
        // field 10 is one of the drafts refused above.
        f.click(pagesetup_field_rect(f.app, 10));
        EXPECT_EQ(f.status(), r.message) << r.text;
        EXPECT_EQ(f.app->dialog_id, kDialogPageSetup) << r.text;
        EXPECT_EQ(f.doc()->undo.undo_count, undo) << r.text;
        f.set(r.field, before.c_str());
    }
    EXPECT_STREQ(f.doc()->drawing.layouts[0].name, "A");

    f.set(7, "12.5");
    f.set(0, "Sheet 1");
    f.click(pagesetup_field_rect(f.app, 10));
    EXPECT_EQ(f.app->dialog_id, kDialogPageSetup);
    EXPECT_EQ(f.status(), "Page setup applied.");
    // Two drafts were changed, yet one undo must take both back.
    EXPECT_EQ(f.doc()->undo.undo_count, undo + 1);
    EXPECT_DOUBLE_EQ(f.doc()->drawing.layouts[0].margin_left, 12.5);
    EXPECT_STREQ(f.doc()->drawing.layouts[0].name, "Sheet 1");
    EXPECT_EQ(f.field(7), "12.5");

    // The preview's scale follows the drafts; a bad draft shows its message instead.
    double scale = 0;
    char msg[256];
    f.set(17, "50");
    EXPECT_TRUE(pagesetup_preview_scale(f.app, &scale, msg, sizeof msg)) << msg;
    // One paper unit for 50 drawing units is 1 / 50.
    EXPECT_DOUBLE_EQ(scale, 0.02);
    pagesetup_scale_text(scale, msg, sizeof msg);
    EXPECT_STREQ(msg, "Scale 1:50");
    const uint64_t hash = pagesetup_preview_hash(f.app, 10, 10, UiRect{0, 0, 10, 10});
    f.set(23, "2");
    // The hash must change even for drafts that fail the check. Otherwise the cached preview would
    // stay on screen in place of the message.
    EXPECT_NE(pagesetup_preview_hash(f.app, 10, 10, UiRect{0, 0, 10, 10}), hash);
    EXPECT_FALSE(pagesetup_preview_scale(f.app, &scale, msg, sizeof msg));
    EXPECT_STREQ(msg, "Select As displayed or Wireframe for PDF.");
    f.set(23, "0");

    // Keys: Tab walks the main page's fields, Enter applies, Esc closes.
    f.ds()->focused_field = 5;
    pagesetup_key(f.app, SDLK_TAB, 0);
    EXPECT_EQ(f.ds()->focused_field, 6);
    pagesetup_key(f.app, SDLK_TAB, KMOD_LSHIFT);
    pagesetup_key(f.app, SDLK_TAB, KMOD_LSHIFT);
    // Two steps back lead from 6 over 5 to 34, so the Tab order does not follow the field numbers.
    EXPECT_EQ(f.ds()->focused_field, 34);
    f.set(9, "7");
    pagesetup_key(f.app, SDLK_RETURN, 0);
    // Enter applies and closes, whereas the Apply button leaves the dialog open.
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_DOUBLE_EQ(f.doc()->drawing.layouts[0].margin_right, 7);
    pagesetup_open(f.app);
    pagesetup_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
}

TEST(NewLayoutDialog, CreatesOrKeepsTheDialogWithTheMessage)
{
    DialogFixture f;
    newlayout_open(f.app);
    ASSERT_EQ(f.app->dialog_id, kDialogNewLayout);
    f.set(0, "Plan A");
    pagesetup_key(f.app, SDLK_RETURN, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    ASSERT_EQ(f.doc()->drawing.layout_count, 1);
    EXPECT_STREQ(f.doc()->drawing.layouts[0].name, "Plan A");
    // Layouts count from 1 here, so the new one is layouts[0].
    EXPECT_EQ(f.doc()->drawing.active_layout, 1);

    newlayout_open(f.app);
    // Differs from "Plan A" only in case and is still a duplicate.
    f.set(0, "plan a");
    f.click(pagesetup_field_rect(f.app, 10));
    EXPECT_EQ(f.app->dialog_id, kDialogNewLayout);
    EXPECT_EQ(f.status(), "Choose a unique layout name without reserved characters.");
    // Control 12 cancels. The click and key functions of Page Setup serve this dialog as well.
    f.click(pagesetup_field_rect(f.app, 12));
    EXPECT_EQ(f.app->dialog_id, 0);
}

TEST(PlotStyleManager, EditsSavesAndAssigns)
{
    DialogFixture f;
    plotstyledlg_open(f.app, 0);
    ASSERT_EQ(f.app->dialog_id, kDialogPlotStyle);
    EXPECT_EQ(f.field(0), "standard.kvplot");
    EXPECT_EQ(f.field(1), "255,0,0");
    EXPECT_EQ(f.field(2), "0.25");
    EXPECT_FALSE(plotstyledlg_changed(f.app));

    // Refused output values change nothing.
    struct Output {
        // The pairs fail one by one on a channel above 255, a width above 10, a missing channel, a
        // trailing comma and a width that is no number.
        const char *colour, *width;
    } refused[] = {{"0,0,256", "0.25"}, {"1,2,3", "10.5"}, {"1,2", "1"}, {"1,2,3,", "1"}, {"1,2,3", "x"}};
    for (const Output &v : refused) {
        f.set(1, v.colour);
        f.set(2, v.width);
        plotstyledlg_apply_selected(f.app);
        EXPECT_EQ(f.status(), "RGB: 0..255,0..255,0..255; width: 0..10 mm.") << v.colour << " " << v.width;
        // The draft row must keep its value, as a refused entry may not be applied in part.
        EXPECT_EQ(f.psm()->draft.rows[1].red, 255);
    }
    // With output fields edited and entries selected: no row change, no save.
    f.set(1, "1, 2, 3 ");
    f.set(2, "0.5");
    // The edited output fields belong to the active entry and would be lost on a change of row, so
    // the click is refused. Row 4 is hit at y 113 + 24 * 3 + 12, or 197 from the frame's top.
    f.psm_row(4);
    EXPECT_EQ(f.status(), "Apply to selected before changing the active index.");
    EXPECT_EQ(f.psm()->active_index, 1);
    plotstyledlg_key(f.app, SDLK_RETURN, 0);
    EXPECT_EQ(f.status(), "Apply to selected before saving the pattern.");

    // Apply to selected through its button.
    const UiRect fr = plotstyledlg_rect(f.app);
    // G repeats the dialog's own split between the list and the controls on its right.
    const int32_t G = fr.w * 3 / 5;
    f.psm_click(G + 34 + 5, 252 + 5);
    EXPECT_EQ(f.status(), "Applied to 1 selected indices. Save to keep this pattern.");
    // The spaces in "1, 2, 3 " are accepted, unlike the trailing comma refused above.
    EXPECT_EQ(f.psm()->draft.rows[1].blue, 3);
    EXPECT_DOUBLE_EQ(f.psm()->draft.rows[1].width_mm, 0.5);
    EXPECT_TRUE(plotstyledlg_changed(f.app));

    // Shift from 10 to 5 selects 5..10; Ctrl on 7 removes it.
    f.psm_row(10);
    // The range runs upwards from the active entry 10 and takes in both ends, which makes six.
    f.psm_row(5, KMOD_LSHIFT);
    EXPECT_EQ(f.psm_selected(), 6);
    EXPECT_TRUE(f.psm()->selected[5] && f.psm()->selected[10]);
    f.psm_row(7, KMOD_LCTRL);
    EXPECT_EQ(f.psm_selected(), 5);
    EXPECT_FALSE(f.psm()->selected[7]);
    // Ctrl took entry 7 out of the selection but still made it active, so the output fields show
    // its values.
    EXPECT_EQ(f.psm()->active_index, 7);
    EXPECT_EQ(f.field(1), "0,0,0");
    plotstyledlg_key(f.app, SDLK_DOWN, 0);
    EXPECT_EQ(f.psm()->active_index, 8);
    // Moving with the arrow key replaces the whole selection by the new active entry.
    EXPECT_EQ(f.psm_selected(), 1);

    // Model space: Save writes the file and says so.
    plotstyledlg_key(f.app, SDLK_RETURN, 0);
    EXPECT_EQ(f.status(), "Plot style saved.");
    EXPECT_FALSE(plotstyledlg_changed(f.app));
    // Reads the file back from disk, so the check covers what was written and not the draft in
    // memory.
    PlotStyleTable back;
    char msg[256];
    ASSERT_TRUE(plot_style_read(&back, (f.dir / "standard.kvplot").c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(back.rows[1].green, 2);

    // File names.
    struct Name {
        const char *name;
        // The extension may be in upper case but needs a name before it. Slashes, colons and a
        // double dot are refused, so a name cannot lead out of the style folder.
        bool ok;
    } names[] = {{"a.kvplot", true}, {"B.KVPLOT", true}, {".kvplot", false}, {"x/a.kvplot", false},
                 {"a..kvplot", false}, {"a:b.kvplot", false}, {"a.kvplo", false}};
    for (const Name &n : names) {
        f.set(0, n.name);
        // A good name leaves the status untouched, so an earlier message has to be cleared for the
        // comparison with the empty text.
        f.ds()->status[0] = 0;
        char path[2048];
        EXPECT_EQ(plotstyle_name_check(f.app, path, sizeof path), n.ok) << n.name;
        EXPECT_EQ(f.status(), n.ok ? "" : "Use a filename ending in .kvplot, without folders.") << n.name;
        if (n.ok) {
            EXPECT_EQ(std::string(path), f.dir / n.name);
        }
    }
    f.set(0, "standard.kvplot");

    // With a layout current, saving assigns the table through one undo step.
    f.run("LAYOUT NEW A");
    plotstyledlg_open(f.app, 0);
    f.set(0, "mine.kvplot");
    // Counted after LAYOUT NEW, so that the one extra step below belongs to the save.
    const int32_t undo = f.doc()->undo.undo_count;
    EXPECT_TRUE(plotstyle_save(f.app));
    EXPECT_EQ(f.status(), "Plot style saved and assigned to the current layout.");
    EXPECT_STREQ(f.doc()->drawing.layouts[0].plot_style_table, "mine.kvplot");
    EXPECT_EQ(f.doc()->undo.undo_count, undo + 1);
    EXPECT_TRUE(app_test::exists(f.dir / "mine.kvplot"));
}

TEST(PlotStyleManager, DropDownPresetsPromptAndPageSetupReturn)
{
    DialogFixture f;
    PlotStyleTable t;
    plot_style_defaults(&t, 0);
    char msg[256];
    for (int i = 0; i < 12; ++i) {
        // Each file carries its own number in the green of row 3, which later tells which file was
        // really loaded.
        t.rows[3].green = (uint8_t)i;
        char name[32];
        std::snprintf(name, sizeof name, "p%d.kvplot", i);
        ASSERT_TRUE(plot_style_write(&t, (f.dir / name).c_str(), msg, sizeof msg));
    }
    // A file with another extension must not be listed, so the count stays at 12.
    app_test::write_file(f.dir / "notes.txt", "x");
    f.run("LAYOUT NEW A");
    plotstyledlg_open(f.app, 0);
    EXPECT_EQ(f.psm()->file_count, 12);
    const UiRect fr = plotstyledlg_rect(f.app);
    f.psm_click(fr.w - 42 + 5, 42 + 5);
    ASSERT_TRUE(f.psm()->list_open);
    // The list starts 73 pixels down and shows ten rows of 24 pixels, so this point is the first
    // place below it.
    f.psm_click(170, 73 + 10 * 24 + 5);  // below the tenth row: closes
    EXPECT_FALSE(f.psm()->list_open);
    EXPECT_EQ(f.field(0), "standard.kvplot");
    f.psm_click(fr.w - 42 + 5, 42 + 5);
    f.psm_click(170, 73 + 2 * 24 + 5);
    const std::string picked = f.psm()->files[2];
    EXPECT_EQ(f.field(0), picked);
    // The order of the list is not assumed. The number is read from the picked name, where stoi
    // stops at the dot: "p10.kvplot" gives 10.
    EXPECT_EQ(f.psm()->draft.rows[3].green, std::stoi(picked.substr(1)));
    EXPECT_FALSE(plotstyledlg_changed(f.app));

    // Presets and selection buttons.
    const int32_t G = fr.w * 3 / 5, o = G + 34, half = (fr.w - G - 46) / 2;
    f.psm_click(o + 5, 298 + 5);
    EXPECT_EQ(f.psm()->draft.rows[1].red, 0);
    // The preset changes row 1 but must leave row 8 as it was loaded.
    EXPECT_EQ(f.psm()->draft.rows[8].red, t.rows[8].red);
    EXPECT_TRUE(plotstyledlg_changed(f.app));
    f.psm_click(fr.w - 42 + 5, 42 + 5);
    // Loading another file would overwrite the changed draft, so the list does not even open.
    EXPECT_EQ(f.status(), "Save this draft or close/discard before loading another pattern.");
    EXPECT_FALSE(f.psm()->list_open);
    f.psm_click(o + 5, 338 + 5);
    EXPECT_EQ(f.psm()->draft.rows[1].red, 255);
    EXPECT_EQ(f.psm()->draft.rows[7].red, 0);
    f.psm_click(o + 5, 384 + 5);
    EXPECT_EQ(f.psm_selected(), 255);
    f.psm_click(o + half + 5, 384 + 5);
    EXPECT_EQ(f.psm_selected(), 0);

    // Closing a changed draft asks; "c" returns, "d" discards.
    f.psm()->draft.rows[2].width_mm = 1;
    plotstyledlg_key(f.app, SDLK_ESCAPE, 0);
    // The draft differs from what was loaded, so Esc leads to the question instead of closing.
    EXPECT_EQ(f.app->dialog_id, kDialogPlotStylePrompt);
    plotstyledlg_key(f.app, 'c', 0);
    EXPECT_EQ(f.app->dialog_id, kDialogPlotStyle);
    plotstyledlg_close(f.app);
    plotstyledlg_key(f.app, SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(f.psm()->prompt_focus, 2);
    plotstyledlg_key(f.app, 'd', 0);
    EXPECT_EQ(f.app->dialog_id, 0);

    // From Page Setup: Edit... parks the drafts; Discard returns to them.
    pagesetup_open(f.app);
    // This width is never applied. Finding it again after the return proves that the drafts were
    // kept, not read anew from the layout.
    f.set(5, "400");
    f.set(4, "p1.kvplot");
    f.click(pagesetup_field_rect(f.app, 8));
    ASSERT_EQ(f.app->dialog_id, kDialogPlotStyle);
    EXPECT_EQ(f.psm()->opener, kDialogPageSetup);
    EXPECT_EQ(f.field(0), "p1.kvplot");
    // Row 3 shows the number of p1, so the file named in the draft was loaded and not merely its
    // name shown.
    EXPECT_EQ(f.psm()->draft.rows[3].green, 1);
    f.psm()->draft.rows[2].width_mm = 2;
    plotstyledlg_close(f.app);
    ASSERT_EQ(f.app->dialog_id, kDialogPlotStylePrompt);
    // Answer 1 discards. Since Page Setup opened the manager, closing leads back there and not to
    // the drawing.
    plotstyledlg_unsaved_answer(f.app, 1);
    EXPECT_EQ(f.app->dialog_id, kDialogPageSetup);
    EXPECT_EQ(f.field(5), "400");
    // A save from there hands the name back to Page Setup and leaves the layout alone.
    f.click(pagesetup_field_rect(f.app, 8));
    f.set(0, "handed.kvplot");
    EXPECT_TRUE(plotstyle_save(f.app));
    EXPECT_EQ(f.status(), "Pattern saved; Apply Page Setup to assign it.");
    // Assigning the table is left to Apply, which can still be refused or cancelled, so the layout
    // has no table yet.
    EXPECT_STREQ(f.doc()->drawing.layouts[0].plot_style_table, "");
    plotstyledlg_close(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogPageSetup);
    EXPECT_EQ(f.field(4), "handed.kvplot");
}

TEST(LayoutPlotStyleDisplay, LoadsTheNamedTableOnlyWhenShown)
{
    DialogFixture f;
    PlotStyleTable t;
    plot_style_defaults(&t, 0);
    t.rows[7] = PlotStyleEntry{9, 8, 7, 1};
    char msg[256];
    ASSERT_TRUE(plot_style_write(&t, (f.dir / "show.kvplot").c_str(), msg, sizeof msg));
    f.run("LAYOUT NEW A");
    LayoutRecord &L = f.doc()->drawing.layouts[0];
    struct Case {
        const char *name;
        // Bit 2 asks for the table's colours. The table is loaded when either this bit or the
        // lineweight display wants it, but the colours flag follows the bit alone. A name with a
        // folder, a missing file and an empty name load nothing.
        int32_t flags;
        uint8_t lineweights;
        uint8_t loaded, colours;
    } cases[] = {
        {"show.kvplot", 2, 0, 1, 1},   {"show.kvplot", 0, 1, 1, 0}, {"show.kvplot", 0, 0, 0, 0},
        {"../show.kvplot", 2, 0, 0, 0}, {"missing.kvplot", 2, 0, 0, 0}, {"", 2, 1, 0, 0},
    };
    for (const Case &c : cases) {
        str_copy_bounded(L.plot_style_table, kNameSize, c.name);
        L.plot_flags = c.flags;
        L.display_lineweights = c.lineweights;
        // Both flags start as set, so a case that expects 0 proves that the call clears the old
        // state.
        f.app->screen.plot_style_loaded = f.app->screen.plot_style_colours = 1;
        layout_plotstyle_load(f.app);
        EXPECT_EQ(f.app->screen.plot_style_loaded, c.loaded) << c.name << " " << c.flags;
        EXPECT_EQ(f.app->screen.plot_style_colours, c.colours) << c.name << " " << c.flags;
        if (c.loaded) {
            EXPECT_EQ(f.app->screen.plot_style_display.rows[7].red, 9);
        }
    }
    f.run("LAYOUT SET Model");
    layout_plotstyle_load(f.app);
    // Model space has no table of its own, so the one loaded for a layout must not linger.
    EXPECT_EQ(f.app->screen.plot_style_loaded, 0);
}

namespace {

// The preview panel of a Page Setup frame, as the dialog lays it out.
UiRect preview_panel(const Application *app)
{
    const UiRect f = pagesetup_rect(app);
    // These sizes repeat the dialog's layout and have to change together with it, or
    // sheet_extent() samples the wrong place.
    const int32_t c = (f.w - 52) * 56 / 100;
    return UiRect{f.x + c + 40, f.y + 62, f.w - c - 60, f.h - 48 - 186 - 14};
}

// The white run of the sheet through the panel's middle row and column.
void sheet_extent(UiFixture &f, UiRect p, int32_t *w, int32_t *h)
{
    *w = *h = 0;
    // Only pure white counts, so ink crossing the middle row or column makes the result slightly
    // smaller than the sheet.
    for (int32_t x = p.x; x < p.x + p.w; ++x) *w += f.pixel(x, p.y + p.h / 2) == 0xFFFFFF;
    for (int32_t y = p.y; y < p.y + p.h; ++y) *h += f.pixel(p.x + p.w / 2, y) == 0xFFFFFF;
}

}  // namespace

// The dialogs open by their command words and draw: the sheet preview turns with the rotation,
// shows a failing check's message instead of a sheet, comes back from its texture, and
// Generate PDF writes the layout through the file dialog and returns to Page Setup.
TEST(PageSetupDialog, WordsPreviewAndGeneratePdf)
{
    DialogFixture f;
    f.run("LAYOUT NEW A");
    f.run("LINE 20,20 200,150 ");
    ASSERT_TRUE(dialog_open_named(f.app, "pagesetup"));
    ASSERT_EQ(f.app->dialog_id, kDialogPageSetup);
    dialog_draw(f.app);
    const UiRect p = preview_panel(f.app);
    int32_t w, h;
    sheet_extent(f, p, &w, &h);
    // A4 has a ratio of 297 / 210, about 1.41. The bounds of 1.3 and 1.5 leave room for rounding
    // and ink.
    EXPECT_GT(w, h * 13 / 10) << "A4 landscape is wider than tall";
    EXPECT_LT(w, h * 15 / 10);
    bool ink = false;  // the line, dark on the sheet
    for (int32_t x = p.x; x < p.x + p.w && !ink; ++x)
        for (int32_t y = p.y; y < p.y + p.h && !ink; y += 2) {
            // Dark means all three channels below 80, so the line is found even when its edges are
            // blended with the white sheet.
            const uint32_t c = f.pixel(x, y);
            ink = ((c >> 16) & 255) < 80 && ((c >> 8) & 255) < 80 && (c & 255) < 80;
        }
    EXPECT_TRUE(ink);

    // Painted over, the panel comes back from the cached texture.
    SDL_Rect r{p.x, p.y, p.w, p.h};
    // Black paint removes the sheet, so white can reappear only if the next draw really puts the
    // preview back.
    SDL_SetRenderDrawColor(f.app->renderer, 0, 0, 0, 255);
    SDL_RenderFillRect(f.app->renderer, &r);
    const uint64_t key = f.app->ui.page_setup.preview_hash;
    dialog_draw(f.app);
    // With the drafts unchanged the key must stay the same, which is what allows the cached
    // texture to be used.
    EXPECT_EQ(f.app->ui.page_setup.preview_hash, key);
    int32_t w2, h2;
    sheet_extent(f, p, &w2, &h2);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);

    // Field 12 is the rotation, given as a choice: 1 means 90 degrees.
    f.set(12, "1");
    dialog_draw(f.app);
    sheet_extent(f, p, &w2, &h2);
    EXPECT_GT(h2, w2) << "rotated 90 degrees the sheet stands upright";
    f.set(12, "0");
    // A tab order of 1.5 fails the check, as in the refusals tested earlier, so there is no sheet
    // to draw.
    f.set(22, "1.5");
    dialog_draw(f.app);
    sheet_extent(f, p, &w2, &h2);
    EXPECT_EQ(w2 + h2, 0) << "the message shows instead of a sheet";
    f.set(22, "1");

    // Generate PDF: Apply, then "Save Layout PDF"; writing it returns to Page Setup.
    f.click(pagesetup_field_rect(f.app, 11));
    FileDialogState *fd = &f.app->ui.file_dialog;
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    EXPECT_TRUE(fd->layout_pdf);
    // The suggested name is the layout's name with the PDF extension.
    EXPECT_STREQ(fd->name, "A.pdf");
    const std::string pdf = f.dir / "sheet.pdf";
    str_copy_bounded(fd->name, sizeof fd->name, pdf.c_str());
    filedlg_accept(f.app);
    EXPECT_FALSE(f.app->ui.file_dialog_open) << fd->message;
    EXPECT_TRUE(app_test::exists(pdf));
    EXPECT_EQ(f.app->dialog_id, kDialogPageSetup);
    EXPECT_NE(f.last_log().find("PDF created: " + pdf), std::string::npos) << f.last_log();
    // Cancelling the file dialog also comes back.
    f.click(pagesetup_field_rect(f.app, 11));
    // Control 11 is the Generate PDF button, although field 11 holds the paper units.
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    file_dialog_close(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogPageSetup);

    ASSERT_TRUE(dialog_open_named(f.app, "@LAYOUTNEW"));
    EXPECT_EQ(f.app->dialog_id, kDialogNewLayout);
    dialog_draw(f.app);
    dialog_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    ASSERT_TRUE(dialog_open_named(f.app, "PLOTSTYLE"));
    EXPECT_EQ(f.app->dialog_id, kDialogPlotStyle);
    dialog_draw(f.app);
    // The draft is unchanged, so Esc closes the manager without asking.
    dialog_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
}

// Import reads a table into the draft and Export writes the draft, both through the file
// dialog in its plot-style mode, which then returns to the manager.
TEST(PlotStyleManager, ImportAndExportThroughTheFileDialog)
{
    DialogFixture f;
    // A second folder, so that imported and exported files are clearly apart from the style
    // folder.
    app_test::TempDir other;
    PlotStyleTable t;
    plot_style_defaults(&t, 0);
    t.rows[1] = PlotStyleEntry{10, 20, 30, 0.5};
    char msg[256];
    const std::string source = other / "shared.kvplot";
    ASSERT_TRUE(plot_style_write(&t, source.c_str(), msg, sizeof msg)) << msg;
    plotstyledlg_open(f.app, 0);
    const UiRect fr = plotstyledlg_rect(f.app);
    const int32_t G = fr.w * 3 / 5, o = G + 34, half = (fr.w - G - 46) / 2;
    FileDialogState *fd = &f.app->ui.file_dialog;

    f.psm_click(o + 5, 482 + 5);  // Import...
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    EXPECT_TRUE(fd->plot_style);
    EXPECT_FALSE(fd->save);
    // The manager steps aside while the file dialog is open and is brought back afterwards.
    EXPECT_EQ(f.app->dialog_id, 0);
    str_copy_bounded(fd->name, sizeof fd->name, (other / "notes.txt").c_str());
    filedlg_accept(f.app);
    // A wrong extension leaves the file dialog open with a message, so the next name can be tried
    // right away.
    EXPECT_STREQ(fd->message, "Choose a .kvplot style file.");
    str_copy_bounded(fd->name, sizeof fd->name, source.c_str());
    filedlg_accept(f.app);
    EXPECT_FALSE(f.app->ui.file_dialog_open) << fd->message;
    EXPECT_EQ(f.app->dialog_id, kDialogPlotStyle);
    EXPECT_EQ(f.field(0), "shared.kvplot");
    EXPECT_EQ(f.field(1), "10,20,30");
    EXPECT_EQ(f.field(2), "0.5");
    // Import fills only the draft. The style folder gets no file until the pattern is saved.
    EXPECT_EQ(f.status(), "Style imported. Save pattern to keep it in the pattern folder.");

    f.psm_click(o + half + 5, 482 + 5);  // Export...
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    EXPECT_TRUE(fd->save);
    EXPECT_STREQ(fd->name, "shared.kvplot");
    // Given without an extension: the export adds .kvplot itself.
    const std::string out = other / "copy";
    str_copy_bounded(fd->name, sizeof fd->name, out.c_str());
    filedlg_accept(f.app);
    EXPECT_FALSE(f.app->ui.file_dialog_open) << fd->message;
    EXPECT_TRUE(app_test::exists(out + ".kvplot"));
    // The second export uses the same bare name, so the check for an existing file has to look for
    // the completed name, copy.kvplot.
    f.psm_click(o + half + 5, 482 + 5);
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    str_copy_bounded(fd->name, sizeof fd->name, out.c_str());
    filedlg_accept(f.app);
    // The second export asks before replacing the file.
    EXPECT_STREQ(fd->message, "File exists. Press Save again to replace it, or Cancel.");
    filedlg_accept(f.app);
    EXPECT_FALSE(f.app->ui.file_dialog_open) << fd->message;
    EXPECT_EQ(f.status(), "Exported plot style: " + out + ".kvplot");
    PlotStyleTable back;
    ASSERT_TRUE(plot_style_read(&back, (out + ".kvplot").c_str(), msg, sizeof msg)) << msg;
    // The values went from the imported file through the draft into the exported one.
    EXPECT_EQ(back.rows[1].red, 10);
    EXPECT_DOUBLE_EQ(back.rows[1].width_mm, 0.5);

    f.psm_click(o + 5, 482 + 5);
    // Cancelling must also lead back to the manager.
    file_dialog_close(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogPlotStyle);
}

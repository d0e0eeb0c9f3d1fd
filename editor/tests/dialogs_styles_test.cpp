// Text Styles and Select Drawing Font without a window: staged new styles, the 64-style limit,
// refused heights, Set current of a staged style, a table changed under the dialog, and the
// font picker with and without fonts.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "model/cxf_font.h"
#include "model/memory.h"
#include "text_font_fixture.h"
#include "model/linetypes.h"
#include "ui/dialog_geometry.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// Each test starts with Text Styles already open. The font folder is set before the dialog opens,
// and since font_dir_set takes no app, that setting is not bound to the fixture and the destructor
// has to set it again.
struct StyleFixture : UiFixture {
    StyleFixture() : UiFixture(1280, 800)
    {
        font_dir_set(MIRELKAN_BUILD_DIR "/");
        dialogs_install_hooks();
        window_resized(app);
        ui_command(app, "ST");
    }
    ~StyleFixture()
    {
        dialogs_release(app);
        font_dir_set("");
    }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    TextStyleState *st() { return &dialog_copies(app)->styles; }
    // Changes the field text and not the draft behind it. The draft gets the text at a later
    // frame, selection or action.
    void retype(int32_t field, const char *text) { str_copy_bounded(ds()->fields[field], kDialogFieldSize, text); }
};

}  // namespace

// In styledlg_action, 0 stages a new style, 1 sets the current one, 2 opens the font picker, 3
// applies and 4 cancels.
TEST(DialogStyles, NewIsStagedUntilApply)
{
    StyleFixture f;
    ASSERT_EQ(f.app->dialog_id, kDialogTextStyles);
    const int32_t existing = f.doc()->drawing.text_style_count;
    styledlg_action(f.app, 0);
    EXPECT_STREQ(f.ds()->fields[0], "Style 1");
    EXPECT_STREQ(f.ds()->status, "New style is pending. Apply creates the definition.");
    EXPECT_TRUE(f.ds()->typing);
    text_input(f.app, "style 2");  // replaces the selected name
    // The text typed into the name field must be stored in the first draft before the next name is
    // chosen. That frees "Style 1" again, and "Style 2" counts as taken because names are compared
    // without regard to case.
    styledlg_action(f.app, 0);
    EXPECT_STREQ(f.ds()->fields[0], "Style 1") << "style 2 is taken by the first draft";
    // current_text_style is an index into the drawing's own table, where a staged style has no
    // place yet.
    styledlg_action(f.app, 1);
    EXPECT_STREQ(f.ds()->status, "Apply the new style before setting it current.");
    EXPECT_TRUE(f.st()->error);
    EXPECT_EQ(f.doc()->drawing.text_style_count, existing);
    const int32_t steps = f.doc()->undo.undo_count;
    styledlg_action(f.app, 3);
    EXPECT_STREQ(f.ds()->status, "Text-style properties applied.");
    EXPECT_EQ(f.doc()->drawing.text_style_count, existing + 2);
    EXPECT_STREQ(f.doc()->drawing.text_styles[existing].name, "style 2");
    // Two styles were created, but the whole Apply is a single undo step. They are appended in
    // draft order, so the first is found at index existing.
    EXPECT_EQ(f.doc()->undo.undo_count, steps + 1);
    styledlg_action(f.app, 3);
    EXPECT_EQ(f.doc()->undo.undo_count, steps + 1) << "an unchanged Apply records nothing";
    // Set current of an applied style acts at once
    styledlg_select(f.app, existing);
    styledlg_action(f.app, 1);
    EXPECT_EQ(f.doc()->drawing.current_text_style, existing);
    // a new draft never applied is gone after Cancel
    styledlg_action(f.app, 0);
    styledlg_action(f.app, 4);
    EXPECT_EQ(f.app->dialog_id, 0);
    // Opening the dialog again builds the drafts from the drawing, which holds the two applied
    // styles and not the cancelled one.
    ui_command(f.app, "STYLE");
    EXPECT_EQ(f.st()->draft_count, existing + 2);
}

TEST(DialogStyles, LimitHeightsAndChangedTable)
{
    StyleFixture f;
    while (f.st()->draft_count < kMaxStyles) styledlg_action(f.app, 0);
    // Drafts count towards the limit before they are applied, so the refusal comes although the
    // drawing itself has gained no style.
    styledlg_action(f.app, 0);
    EXPECT_STREQ(f.ds()->status, "Text-style limit reached (64).");
    EXPECT_EQ(f.st()->draft_count, kMaxStyles);

    for (const char *height : {"2.5mm", "0", "-1", "", "nan"}) {
        StyleFixture g;
        styledlg_action(g.app, 0);
        g.retype(2, height);
        // Moving to row 0 stores the bad height with its draft and leaves it unselected. Apply
        // must therefore check every draft and not just the visible one, then bring the refused
        // one back with its text exactly as typed.
        styledlg_select(g.app, 0);
        styledlg_action(g.app, 3);
        EXPECT_STREQ(g.ds()->status, "Style Style 1: enter positive height and width factor.") << height;
        EXPECT_EQ(g.ds()->selection, g.st()->draft_count - 1) << "the refused draft is selected";
        EXPECT_STREQ(g.ds()->fields[2], height);
    }

    // A style renamed under the open dialog: the drafts would be applied over another record.
    StyleFixture h;
    h.retype(2, "7");
    // Changes the name in the drawing directly, so the table no longer matches what the drafts
    // were taken from. The height 7 must then reach no record.
    str_copy_bounded(h.doc()->drawing.text_styles[0].name, kNameSize, "Moved");
    styledlg_action(h.app, 5);
    EXPECT_STREQ(h.ds()->status, "The style list changed. Reopen Text Styles.");
    EXPECT_EQ(h.app->dialog_id, kDialogTextStyles);
    EXPECT_NE(h.doc()->drawing.text_styles[0].text_height, 7.0);
}

TEST(DialogStyles, FontPicker)
{
    StyleFixture f;
    str_copy_bounded(f.ds()->fields[1], kDialogFieldSize, "romans.cxf");
    styledlg_action(f.app, 2);
    ASSERT_EQ(f.app->dialog_id, kDialogFonts);
    FontPickerState *p = &dialog_copies(f.app)->fonts;
    // Makes sure that names[0] and the selected name can be read below.
    ASSERT_GT(p->count, 2);
    EXPECT_STREQ(p->names[p->selection], "RomanS.cxf") << "the caller's font, without regard to case";
    shell_frame(f.app);
    shell_key(f.app, SDLK_HOME, 0, false);
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogTextStyles);
    EXPECT_STREQ(f.ds()->fields[1], p->names[0]);
    shell_frame(f.app);
    EXPECT_STREQ(f.st()->drafts[f.ds()->selection].font, p->names[0]) << "stored into the draft on the next frame";

    FontFolder empty;  // also the working folder, whose fonts/ is searched first
    // The working folder belongs to the whole process. It is remembered here and restored at the
    // end, and the checks in between are all EXPECT, so a failing one cannot skip the restore.
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(empty.root.c_str()), 0);
    str_copy_bounded(f.ds()->fields[1], kDialogFieldSize, "keep.cxf");
    styledlg_action(f.app, 2);
    // p still points to the same picker state, which was filled again when the picker opened.
    EXPECT_EQ(p->count, 0);
    shell_frame(f.app);
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogTextStyles);
    EXPECT_STREQ(f.ds()->fields[1], "keep.cxf") << "Select with no fonts changes nothing";
    EXPECT_EQ(chdir(here), 0);
}

namespace {

// Pixels of the dark theme's text colour in the window after one frame.
int light_pixels(StyleFixture &f)
{
    // Clears what an earlier frame left, so that the count covers this frame alone.
    f.clear(0);
    shell_frame(f.app);
    int n = 0;
    // Counts exact matches, so blended edge pixels of another shade are left out.
    for (int32_t y = 0; y < 800; y += 1)
        for (int32_t x = 0; x < 1280; ++x) n += f.pixel(x, y) == 0xF2F2F2;
    return n;
}

}  // namespace

TEST(DialogStyles, PreviewsAreReadableInTheDarkTheme)
{
    StyleFixture f;  // the dark theme
    ASSERT_EQ(f.app->dialog_id, kDialogTextStyles);
    str_copy_bounded(f.ds()->fields[1], kDialogFieldSize, "RomanS.cxf");
    const int with_font = light_pixels(f);
    str_copy_bounded(f.ds()->fields[2], kDialogFieldSize, "0");  // no preview: a refusal instead
    const int without = light_pixels(f);
    // Labels and buttons use the same colour and appear in both frames, so subtracting cancels
    // them. What remains is mainly the preview, less the pixels of the refusal text.
    EXPECT_GT(with_font - without, 800) << "the style preview's strokes are drawn in the text colour";
    str_copy_bounded(f.ds()->fields[2], kDialogFieldSize, "2.5");

    styledlg_action(f.app, 2);
    ASSERT_EQ(f.app->dialog_id, kDialogFonts);
    FontPickerState *p = &dialog_copies(f.app)->fonts;
    ASSERT_GE(p->selection, 0);
    const int font = light_pixels(f);
    const int32_t chosen = p->selection;
    // Without a selection the picker draws no preview, while the rest of the window stays nearly
    // the same. The selection is put back afterwards.
    p->selection = -1;
    const int none = light_pixels(f);
    p->selection = chosen;
    EXPECT_GT(font - none, 1500) << "the font preview's strokes are drawn in the text colour";
}

TEST(DialogAci, SwatchesShowTheirColourInEveryTheme)
{
    for (int32_t theme : {0, 1, 2}) {
        StyleFixture f;
        f.app->active_document.options.interface_theme = theme;
        acidlg_open(f.app, kDialogTextStyles, 0, "7");
        ASSERT_EQ(f.app->dialog_id, kDialogAci);
        f.app->mouse_x = f.app->mouse_y = 0;  // no hover outline
        shell_frame(f.app);
        for (int32_t i : {1, 5, 7, 8, 9, 250, 254, 255}) {
            // The centre of the cell is sampled to keep clear of its border. The three components
            // are packed as in the window's pixels, for example 255,0,0 as 0xFF0000.
            const UiRect r = acidlg_cell_rect(f.app, i);
            uint8_t cr, cg, cb;
            aci_to_rgb(i, &cr, &cg, &cb);
            EXPECT_EQ(f.pixel(r.x + r.w / 2, r.y + r.h / 2), (uint32_t)(cr << 16 | cg << 8 | cb))
                << "theme " << theme << " index " << i;
        }
    }
}

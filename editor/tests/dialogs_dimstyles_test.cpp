// Dimension Styles without a window: the text-height coupling, the check's refusals, Apply ISO
// read back by ezdxf, staged styles and their limit, a failing row selected by Apply, a table
// changed under the dialog, the colour and font pickers, keys, and the seven preview samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// The constructor opens the dialog with the command D, so each test starts with the drawing's
// styles already loaded. Edits go into the shared text buffers of ui.dialog, addressed by field
// number, while dims keeps one row of drafts per style. Style properties reach the drawing's
// dim_styles only through an Apply.
struct DimFixture : UiFixture {
    DimFixture() : UiFixture(1280, 800)
    {
        font_dir_set(MIRELKAN_BUILD_DIR "/");
        dialogs_install_hooks();
        window_resized(app);
        ui_command(app, "D");
    }
    // A derived destructor runs before its base's, so app still exists while the dialogs are
    // released. font_dir_set takes no app, so the directory set by the constructor would outlast
    // this fixture if it were not put back here.
    ~DimFixture()
    {
        dialogs_release(app);
        font_dir_set("");
    }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    DimStyleState *dim() { return &dialog_copies(app)->dims; }
    const char *field(int32_t n) { return ds()->fields[n]; }
    // Writes the buffer directly, past the text input, so no coupled field is recalculated as it
    // is with type(). This suits tests that need a draft to stand exactly as given.
    void set(int32_t n, const char *text) { str_copy_bounded(ds()->fields[n], kDialogFieldSize, text); }
    // Replaces a field's text by typing, as a user who selected it all would.
    void type(int32_t n, const char *text)
    {
        // text_input takes no field number and goes by the focus state, so these must be set
        // first. Selecting everything makes the new text replace the old draft instead of being
        // inserted into it.
        ds()->focused_field = n;
        ds()->typing = 1;
        field_focus(app, ds()->fields[n]);
        field_select_all(app);
        text_input(app, text);
    }
    std::string check()
    {
        // The record filled by the check is scratch and is dropped. A pass returns the empty
        // string, so a single comparison in a test covers both the verdict and the wording.
        StyleRecord r;
        char msg[256] = "";
        return dimdlg_check(app, &r, msg, sizeof msg) ? "" : msg;
    }
};

}  // namespace

TEST(DialogDimStyles, OpensFromEveryWordAndCouplesTheTextHeight)
{
    for (const char *word : {"D", "DIMSTYLE", "@DIMMAN"}) {
        DimFixture f;
        f.ds()->status[0] = 0;
        ui_command(f.app, word);
        EXPECT_EQ(f.app->dialog_id, kDialogDimStyles) << word;
        EXPECT_STREQ(f.field(0), f.doc()->drawing.dim_styles[f.doc()->drawing.current_dim_style].name);
    }
    DimFixture f;
    // Field 3 is the arrow size, 4 the ratio and 35 the text height, tied by height = arrow size *
    // ratio. Typing a height solves for the ratio, 5 / 2.5 = 2. Typing a size or a ratio
    // recalculates the height, 4 * 2 = 8 and then 4 * 0.5 = 2.
    f.type(3, "2.5");
    f.type(35, "5");
    EXPECT_STREQ(f.field(4), "2") << "Text height 5 over arrow 2.5";
    f.type(3, "4");
    EXPECT_STREQ(f.field(35), "8") << "arrow 4 at ratio 2";
    f.type(4, "0.5");
    EXPECT_STREQ(f.field(35), "2");
    // Without a readable arrow size the height 9 cannot be turned into a ratio, so the ratio keeps
    // its last value. When the size becomes 3 the height follows from that kept ratio, 3 * 0.5 =
    // 1.5, and overwrites the 9.
    f.type(3, "x");
    f.type(35, "9");
    EXPECT_STREQ(f.field(4), "0.5") << "nothing is derived from an arrow size that is no number";
    EXPECT_EQ(f.check(), "Invalid numeric value in field 3.");
    f.type(3, "3");
    EXPECT_STREQ(f.field(35), "1.5");
    EXPECT_EQ(f.check(), "");
    // A height typed wrong stays pending and is refused, not dropped.
    f.type(35, "-1");
    EXPECT_EQ(f.check(), "DIMTXT and DIMASZ must be positive.");
    // Action 4 is Apply. It runs into the same refusal as the check and must show that message in
    // the status and raise the error flag.
    dimdlg_action(f.app, 4);
    EXPECT_STREQ(f.ds()->status, "DIMTXT and DIMASZ must be positive.");
    EXPECT_TRUE(f.dim()->error);
}

TEST(DialogDimStyles, CheckRefusals)
{
    // Each row spoils or stretches one field of a style that otherwise passes, so the message can
    // come only from that field. Colours in 22 to 24 run from 0 to 256, and 257 gets the same
    // message as the unparsable 3.5. Unit 6 in field 14 does parse and so reaches the later range
    // message. The trailing blank in "2 " is tolerated, but an empty number is not.
    const struct {
        int32_t field;
        const char *text;
        const char *message;  // "" passes
    } kCases[] = {
        {22, "257", "Precision, unit and color fields require valid integers."},
        {23, "3.5", "Precision, unit and color fields require valid integers."},
        {24, "-1", "Precision, unit and color fields require valid integers."},
        {22, "0", ""},
        {24, "256", ""},
        {9, "2 ", ""},
        {39, "-2", "Invalid angular or leader choice."},
        {41, "9", "Invalid angular or leader choice."},
        {39, "-1", ""},
        {42, "x", "Invalid center mark size."},
        {42, "-3", ""},
        {5, "abc", "Invalid numeric value in field 5."},
        {34, "", "Invalid numeric value in field 34."},
        {10, "0", "Check positive sizes/scales, units 1-5, precision 0-8 and colors 0-256."},
        {14, "6", "Check positive sizes/scales, units 1-5, precision 0-8 and colors 0-256."},
        {2, "ROUND", "Check positive sizes/scales, units 1-5, precision 0-8 and colors 0-256."},
    };
    for (const auto &c : kCases) {
        // A new fixture per row keeps a refused draft from spoiling the rows after it.
        DimFixture f;
        f.set(c.field, c.text);
        EXPECT_EQ(f.check(), c.message) << c.field << " \"" << c.text << "\"";
        // Read before Apply, because a refusal must leave the undo history as long as it was.
        const int32_t steps = f.doc()->undo.undo_count;
        dimdlg_action(f.app, 4);
        if (c.message[0]) {
            EXPECT_STREQ(f.ds()->status, c.message);
            EXPECT_EQ(f.doc()->undo.undo_count, steps);
            EXPECT_STREQ(f.field(c.field), c.text) << "the drafts stay as typed";
        } else {
            EXPECT_STREQ(f.ds()->status, "Dimension-style properties applied.") << c.field << " " << c.text;
        }
    }
    // Passing the check is not enough: the special values must also arrive in the record
    // unchanged. -1 is the lowest choice field 39 accepts, and 0 and 256 are the two ends of the
    // colour range.
    DimFixture f;
    f.set(39, "-1");
    EXPECT_EQ(f.check(), "");
    dimdlg_action(f.app, 4);
    EXPECT_EQ(f.doc()->drawing.dim_styles[0].angle_decimals, -1);
    // The second round uses the same open dialog, since Apply stores the drafts without closing
    // it.
    f.set(22, "0");
    f.set(23, "256");
    dimdlg_action(f.app, 4);
    EXPECT_EQ(f.doc()->drawing.dim_styles[0].dimline_colour, 0) << "ByBlock";
    EXPECT_EQ(f.doc()->drawing.dim_styles[0].extline_colour, 256) << "ByLayer";
}

TEST(DialogDimStyles, ApplyIsoIsPendingThenSavedAsDimdliAndDimexo)
{
    DimFixture f;
    const int32_t steps = f.doc()->undo.undo_count;
    dimdlg_action(f.app, 4);
    EXPECT_EQ(f.doc()->undo.undo_count, steps) << "an unchanged Apply records nothing";
    // Apply ISO scales the other sizes from the text height. With 3.5 the arrow size is 3.5, the
    // baseline spacing 4.8 * 3.5 = 16.8 and the extension offset 0.25 * 3.5 = 0.875.
    f.type(35, "3.5");
    dimdlg_action(f.app, 3);
    EXPECT_STREQ(f.ds()->status, "ISO sizes are pending. Apply saves; Cancel discards the draft.");
    EXPECT_STREQ(f.field(3), "3.5");
    EXPECT_STREQ(f.field(7), "16.8");
    EXPECT_STREQ(f.field(5), "0.875");
    EXPECT_STREQ(f.field(2), "CLOSED FILLED");
    EXPECT_NE(f.doc()->drawing.dim_styles[0].baseline_spacing, 16.8) << "pending until Apply";
    dimdlg_action(f.app, 4);
    EXPECT_STREQ(f.ds()->status, "Dimension-style properties applied.");
    // All the sizes changed by the ISO draft are stored together, so one UNDO is enough to take
    // them back.
    EXPECT_EQ(f.doc()->undo.undo_count, steps + 1);
    const StyleRecord &s = f.doc()->drawing.dim_styles[0];
    EXPECT_DOUBLE_EQ(s.baseline_spacing, 16.8);
    EXPECT_DOUBLE_EQ(s.ext_offset, 0.875);
    EXPECT_DOUBLE_EQ(s.text_height, 3.5);

    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal. Afterwards dir holds the name of the directory it created.
    char dir[] = "/tmp/mirelkan-dimdlg-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    const std::string path = std::string(dir) + "/iso.dxf";
    char msg[256] = "";
    ASSERT_TRUE(dxf_save_file_2018(path.c_str(), &f.doc()->drawing, msg, sizeof msg)) << msg;
    int status = 0;
    // An independent reader confirms that the values land under the DXF names a CAD program looks
    // up: the spacing as dimdli, the offset as dimexo and the arrow size as dimasz. The path and
    // the style name are quoted so that blanks do not split them.
    const std::string out = dxftest::run_python(dir,
                                                "import sys, ezdxf\n"
                                                "doc = ezdxf.readfile(sys.argv[1])\n"
                                                "s = doc.dimstyles.get(sys.argv[2])\n"
                                                "print('%g %g %g' % (s.dxf.dimdli, s.dxf.dimexo, s.dxf.dimasz))\n",
                                                "'" + path + "' '" + s.name + "'", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "16.8 0.875 3.5\n");
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());

    // Cancel drops ISO drafts never applied.
    f.type(35, "10");
    dimdlg_action(f.app, 3);
    dimdlg_action(f.app, 5);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_DOUBLE_EQ(f.doc()->drawing.dim_styles[0].baseline_spacing, 16.8);
}

TEST(DialogDimStyles, UntouchedStylesKeepTheirExactValues)
{
    // A ratio that twelve digits cannot print: an Apply that changed nothing keeps it exactly
    // and records no step, while an edited style is read back from its drafts.
    DimFixture f;
    // The dialog is closed before the record is edited and opened again afterwards, so that its
    // drafts are loaded from the new values.
    dimdlg_action(f.app, 5);
    StyleRecord *s = &f.doc()->drawing.dim_styles[0];
    s->text_ratio = 1.0 / 3.0;
    // Height, size and ratio have to agree in the record just as the coupled fields do in the
    // dialog.
    s->text_height = s->size * s->text_ratio;
    ui_command(f.app, "D");
    const int32_t steps = f.doc()->undo.undo_count;
    dimdlg_action(f.app, 4);
    EXPECT_STREQ(f.ds()->status, "Dimension-style properties applied.");
    EXPECT_EQ(f.doc()->undo.undo_count, steps);
    // The comparison is exact on purpose. Had the ratio been read back from a draft of twelve
    // digits, 0.333333333333, it would no longer equal 1.0 / 3.0.
    EXPECT_EQ(f.doc()->drawing.dim_styles[0].text_ratio, 1.0 / 3.0);
    // Field 7 is the baseline spacing. One changed draft is enough for Apply to read the style
    // from its texts and record a step.
    f.set(7, "9");
    dimdlg_action(f.app, 4);
    EXPECT_EQ(f.doc()->undo.undo_count, steps + 1);
    EXPECT_EQ(f.doc()->drawing.dim_styles[0].baseline_spacing, 9.0);
}

TEST(DialogDimStyles, StagedStylesLimitAndFailingRow)
{
    DimFixture f;
    // The number of records in the drawing is also the row index of the first staged style, so the
    // two styles added below sit at existing and existing + 1.
    const int32_t existing = f.doc()->drawing.dim_style_count;
    dimdlg_action(f.app, 0);
    EXPECT_STREQ(f.field(0), "Dim style 1");
    EXPECT_STREQ(f.ds()->status, "New style is pending. Apply creates the definition.");
    EXPECT_TRUE(f.ds()->typing);
    text_input(f.app, "dim style 2");  // replaces the selected name
    // The rename has freed "Dim style 1", so the second New takes that number again instead of
    // counting on to 3.
    dimdlg_action(f.app, 0);
    EXPECT_STREQ(f.field(0), "Dim style 1") << "dim style 2 is taken, without regard to case";
    // Action 1 sets the selected style current. A staged row has no record in the drawing yet, so
    // there is no index that current_dim_style could take.
    dimdlg_action(f.app, 1);
    EXPECT_STREQ(f.ds()->status, "Apply the new style before setting it current.");
    EXPECT_TRUE(f.dim()->error);
    EXPECT_EQ(f.doc()->drawing.dim_style_count, existing);

    // A failing row that is not selected is selected by Apply with its message.
    f.set(22, "257");
    // Selecting another row stores the texts of the row being left in its drafts. That is how 257
    // is still there when Apply brings the failing row back.
    dimdlg_select(f.app, 0);
    dimdlg_action(f.app, 4);
    EXPECT_STREQ(f.ds()->status, "Precision, unit and color fields require valid integers.");
    EXPECT_EQ(f.ds()->selection, existing + 1);
    EXPECT_STREQ(f.field(22), "257");
    // One bad row blocks the whole Apply: the valid "dim style 2" is not created either, so the
    // drawing never holds half of the staged rows.
    EXPECT_EQ(f.doc()->drawing.dim_style_count, existing);
    f.set(22, "3");
    dimdlg_action(f.app, 4);
    EXPECT_STREQ(f.ds()->status, "Dimension-style properties applied.");
    ASSERT_EQ(f.doc()->drawing.dim_style_count, existing + 2);
    // Staged rows become records in the order in which they were added, so row and record indexes
    // agree after Apply.
    EXPECT_STREQ(f.doc()->drawing.dim_styles[existing].name, "dim style 2");
    EXPECT_EQ(f.doc()->drawing.dim_styles[existing + 1].dimline_colour, 3);
    // The same action that was refused for a staged row works now that the row has a record.
    dimdlg_action(f.app, 1);
    EXPECT_EQ(f.doc()->drawing.current_dim_style, existing + 1);
    EXPECT_STREQ(f.ds()->status, "Current style updated; property drafts are unchanged.");

    while (f.dim()->count < kMaxStyles) dimdlg_action(f.app, 0);
    dimdlg_action(f.app, 0);
    EXPECT_STREQ(f.ds()->status, "Dimension-style limit reached (64).");
    EXPECT_EQ(f.dim()->count, kMaxStyles);

    // A style renamed under the open dialog: the drafts would be applied over another record.
    DimFixture g;
    g.set(7, "12");
    str_copy_bounded(g.doc()->drawing.dim_styles[0].name, kNameSize, "Moved");
    // The name in the table no longer matches the one the dialog loaded. Action 6 has to notice
    // this before writing, keep the dialog open, and leave the spacing of 12 out of the renamed
    // record.
    dimdlg_action(g.app, 6);
    EXPECT_STREQ(g.ds()->status, "The style list changed. Reopen Dimension Styles.");
    EXPECT_EQ(g.app->dialog_id, kDialogDimStyles);
    EXPECT_NE(g.doc()->drawing.dim_styles[0].baseline_spacing, 12.0);
}

TEST(DialogDimStyles, StepsChecksAndKeys)
{
    DimFixture f;
    // ROUND is not among the arrow names, so both directions start from CLOSED, whose neighbours
    // are OPEN forwards and DOT FILLED backwards. The draft is set again before the second step
    // because the first one replaced it.
    f.set(2, "ROUND");
    dimdlg_field_step(f.app, 2, 1);
    EXPECT_STREQ(f.field(2), "OPEN") << "a name not in the list steps as CLOSED";
    f.set(2, "ROUND");
    dimdlg_field_step(f.app, 2, -1);
    EXPECT_STREQ(f.field(2), "DOT FILLED");
    // Stepping past the end wraps to the lowest choice, which differs by field: 12 goes to 0 in
    // field 15, but 8 goes to -1 in field 39.
    f.set(15, "12");
    dimdlg_field_step(f.app, 15, 1);
    EXPECT_STREQ(f.field(15), "0");
    f.set(39, "8");
    dimdlg_field_step(f.app, 39, 1);
    EXPECT_STREQ(f.field(39), "-1");
    f.set(30, "1");
    f.set(31, "0");
    dimdlg_field_step(f.app, 31, 1);
    EXPECT_STREQ(f.field(31), "1");
    EXPECT_STREQ(f.field(30), "0") << "Limits on turns Tolerance off";

    // Tab from nowhere goes to the first tab (field 0 only for a staged style), Shift+Tab to OK.
    shell_key(f.app, SDLK_TAB, 0, false);
    EXPECT_EQ(f.dim()->control_focus, 50);
    // The tabs have focus numbers from 50 upwards, and moving between them with Right also changes
    // the page: 50 + 2 gives page 2.
    shell_key(f.app, SDLK_RIGHT, 0, false);
    shell_key(f.app, SDLK_RIGHT, 0, false);
    EXPECT_EQ(f.dim()->page, 2);
    EXPECT_EQ(f.dim()->control_focus, 52);
    // The order visits the controls of the page shown, not the field numbers in sequence. Reaching
    // a text field also starts typing in it.
    for (int32_t i = 0; i < 2; ++i) shell_key(f.app, SDLK_TAB, 0, false);
    EXPECT_EQ(f.dim()->control_focus, 1) << "the first field of page 2";
    EXPECT_TRUE(f.ds()->typing);
    shell_key(f.app, SDLK_TAB, 0, false);
    EXPECT_EQ(f.dim()->control_focus, 35);
    // -1 means that no control has the focus. Typing is cleared too, so the next key starts from
    // the same state as a dialog just opened.
    f.dim()->control_focus = -1;
    f.ds()->typing = 0;
    shell_key(f.app, SDLK_TAB, KMOD_LSHIFT, false);
    EXPECT_EQ(f.dim()->control_focus, 66);
    // Space on a check box steps it and types no blank.
    f.dim()->page = 0;
    f.dim()->control_focus = 18;
    // Copied into a string because field() points into the live buffer; a kept pointer would be
    // compared with itself after the step.
    const std::string before = f.field(18);
    shell_key(f.app, SDLK_SPACE, 0, false);
    EXPECT_NE(f.field(18), before);
    EXPECT_TRUE(f.ds()->swallow_space);
    // SDL reports Space twice, as a key press and then as text input. The key arms swallow_space
    // and the text event that follows uses it up, so a later blank is typed normally.
    text_input(f.app, " ");
    EXPECT_FALSE(f.ds()->swallow_space);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_FALSE(f.dim()->valid);
}

TEST(DialogDimStyles, ColourAndFontPickersReturnIntoTheirFields)
{
    DimFixture f;
    f.dim()->page = 0;
    shell_frame(f.app);
    const std::string font = f.field(1);
    UiRect r;
    int32_t label_x;
    // The call also fills label_x, which is not used here. A click 5 pixels inside the right end
    // of the colour field's rectangle opens the picker.
    dimdlg_field_rect(f.app, 0, 23, &r, &label_x);
    f.set(23, "300");
    dimdlg_click(f.app, r.x + r.w - 5, r.y + 5);
    ASSERT_EQ(f.app->dialog_id, kDialogAci);
    // The picker edits its index in the shared field 1, the very buffer that holds the font name
    // in this dialog. The font draft therefore has to be saved on opening and restored on both
    // ways out.
    EXPECT_STREQ(f.field(1), "7") << "300 is no index: the picker opens at 7";
    acidlg_cancel(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogDimStyles);
    EXPECT_STREQ(f.field(23), "300");
    EXPECT_EQ(f.field(1), font);
    dimdlg_click(f.app, r.x + r.w - 5, r.y + 5);
    // Here field 1 belongs to the picker. Applying moves the 5 to field 23, where the picker was
    // opened from, and then gives field 1 its font name back.
    f.set(1, "5");
    acidlg_apply_index(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogDimStyles);
    EXPECT_STREQ(f.field(23), "5");
    EXPECT_EQ(f.field(1), font) << "the font draft is left as it was";
    shell_frame(f.app);
    // The row's own draft must hold the new colour, not just the edit buffer, or selecting another
    // style would lose it.
    EXPECT_STREQ(f.dim()->rows[f.ds()->selection].drafts[23], "5");

    dimdlg_action(f.app, 2);
    ASSERT_EQ(f.app->dialog_id, kDialogFonts);
    FontPickerState *p = &dialog_copies(f.app)->fonts;
    // With a single font, End would have nowhere to move and the choice below would prove nothing.
    ASSERT_GT(p->count, 1);
    shell_frame(f.app);
    shell_key(f.app, SDLK_END, 0, false);
    shell_key(f.app, SDLK_RETURN, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogDimStyles);
    EXPECT_STREQ(f.field(1), p->names[p->count - 1]);
    EXPECT_STREQ(f.field(23), "5") << "the drafts survive the pickers";
}

TEST(DialogDimStyles, PreviewDrawsEverySampleOrTheCheckMessage)
{
    DimFixture f;
    const UiRect fr = dimdlg_rect(f.app);
    // Ink inside the sample area, below the caption band, of another colour than the fill.
    auto ink = [&]() {
        // The grey is set before each drawing so that no pixels of the previous sample are
        // counted. The fill is read at fr.y + 294, just below the counted rows fr.y + 100 to fr.y
        // + 287, where the samples leave the background alone.
        f.clear(0x808080);
        ui_frame_begin(f.app);
        dimdlg_draw(f.app);
        const uint32_t fill = f.pixel(fr.x + 18 + 4, fr.y + 70 + 224);
        int32_t n = 0;
        for (int32_t y = fr.y + 70 + 30; y < fr.y + 70 + 218; ++y)
            for (int32_t x = fr.x + 18 + 4; x < fr.x + 18 + 224; ++x)
                if (f.pixel(x, y) != fill) ++n;
        return n;
    };
    for (int32_t kind = 0; kind < 7; ++kind) {
        f.dim()->preview_kind = kind;
        EXPECT_GT(ink(), 20) << "sample " << kind;
    }
    // The loop left preview_kind at 6, the last of the seven samples. The click at fr.y + 80 hits
    // the caption band above the sample area and steps on, which wraps to 0.
    dimdlg_click(f.app, fr.x + 30, fr.y + 80);
    EXPECT_EQ(f.dim()->preview_kind, 0) << "the band wraps after Ordinate";
    // A size of 0 fails the check, so there is no valid style to draw a sample with, yet the area
    // must not stay empty.
    f.set(10, "0");
    EXPECT_GT(ink(), 20) << "the check message is drawn instead";
}

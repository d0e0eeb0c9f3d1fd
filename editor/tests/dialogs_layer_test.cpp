// The dialog framework and the Layer Manager without a window: opening by command word, the
// staged drafts and their refusals, explicit actions, Apply as one undo step, a table changed
// under the open dialog, title drags, and the Select ACI Color picker.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "app/document.h"
#include "dialogs/dialogs.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// Leaves the dialog closed, so that a test can add layers first and have them loaded as rows on
// opening. ui.dialog holds the texts of the selected row, and layers in the dialog copies holds
// the drafts of every row.
struct DialogFixture : UiFixture {
    DialogFixture() : UiFixture(1280, 800)
    {
        dialogs_install_hooks();
        window_resized(app);
    }
    ~DialogFixture() { dialogs_release(app); }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    LayerManagerState *lm() { return &dialog_copies(app)->layers; }
    void key(int32_t k, uint16_t mod = 0) { shell_key(app, k, mod, false); }
    void type(const char *text) { text_input(app, text); }
    // Replaces the focused draft's text.
    void retype(int32_t field, const char *text)
    {
        // Fills the buffer directly and then points the editor at it, so its cursor state belongs
        // to the new text. The typing flag is left as it is.
        str_copy_bounded(ds()->fields[field], kDialogFieldSize, text);
        field_focus(app, ds()->fields[field]);
    }
    // Changes the drawing's table itself, not the dialog's rows. Called while the dialog is open,
    // it makes the two differ, which Apply refuses.
    void add_layer(const char *name, int32_t colour) { layer_ensure(&doc()->drawing, name, colour); }
};

}  // namespace

TEST(DialogLayers, OpensByWordAndDrawsItsFrame)
{
    for (const char *word : {"LA", "LAYER", "@LAYERMAN"}) {
        DialogFixture f;
        ui_command(f.app, word);
        ASSERT_EQ(f.app->dialog_id, kDialogLayers) << word;
        // The frame rectangle is filled in while drawing, so a frame has to run before it is read.
        shell_frame(f.app);
        const UiRect r = f.ds()->frame_rect;
        EXPECT_EQ(f.ds()->frame_slot, kDialogLayers);
        EXPECT_EQ(r.w, 1100);
        EXPECT_EQ(f.pixel(r.x + r.w / 2, r.y + 20), 0x000000u) << "the title bar in the dark theme";
        EXPECT_EQ(f.lm()->row_count, f.doc()->drawing.layer_count);
        f.key(SDLK_ESCAPE);
        EXPECT_EQ(f.app->dialog_id, 0);
        // Closing also marks the copied rows as no longer valid, so the next opening loads them
        // afresh.
        EXPECT_FALSE(f.lm()->valid);
    }
}

TEST(DialogLayers, NewNamesSkipDraftsAndApplyIsOneUndoStep)
{
    DialogFixture f;
    ui_command(f.app, "LA");
    // Action 4 is New. Unlike a new dimension style, the layer enters the drawing at once, and
    // only its properties and name are then edited as drafts.
    layerdlg_action(f.app, 4);
    ASSERT_EQ(f.lm()->row_count, 2u);
    EXPECT_STREQ(f.doc()->drawing.layers[1].name, "Layer 1");
    EXPECT_TRUE(f.ds()->typing) << "New starts a rename";
    EXPECT_EQ(f.ds()->focused_field, 0);
    f.type("layer 3");  // replaces the selected name
    EXPECT_STREQ(f.ds()->fields[0], "layer 3");
    // The drawing still calls the renamed layer "Layer 1", so 2 is the next free number. For the
    // third layer both the drawing's names and the drafts count: 2 exists, 3 is staged, so it gets
    // 4.
    layerdlg_action(f.app, 4);
    EXPECT_STREQ(f.doc()->drawing.layers[2].name, "Layer 2");
    layerdlg_action(f.app, 4);
    EXPECT_STREQ(f.doc()->drawing.layers[3].name, "Layer 4") << "a staged layer 3 (any case) is skipped";
    EXPECT_STREQ(f.lm()->rows[1].name, "layer 3") << "the staged rename survives the refresh";

    // an unchanged Apply records nothing; a changed one is one undo step
    DialogFixture g;
    g.add_layer("Walls", 3);
    ui_command(g.app, "LA");
    // Taken after the layer was added and the dialog opened, so only what Apply records is
    // counted.
    const int32_t steps = g.doc()->undo.undo_count;
    layerdlg_action(g.app, 5);
    EXPECT_STREQ(g.ds()->status, "Layer properties applied.");
    EXPECT_EQ(g.doc()->undo.undo_count, steps) << "nothing changed";
    layerdlg_select(g.app, 1);
    // Field 1 is the colour of the selected row, while field 3 is the linetype scale of the whole
    // drawing. Apply has to store both within the same undo step.
    g.retype(1, "1");
    g.retype(3, "2.5");
    layerdlg_action(g.app, 5);
    EXPECT_FALSE(g.lm()->error) << g.ds()->status;
    EXPECT_EQ(g.doc()->drawing.layers[1].colour, 1);
    EXPECT_EQ(g.doc()->drawing.ltscale, 2.5);
    EXPECT_EQ(g.doc()->undo.undo_count, steps + 1);
    // A single UNDO must bring back both the layer colour and the scale, and must not remove the
    // layer added before the dialog was opened.
    command_line_execute(g.doc(), "UNDO");
    EXPECT_EQ(g.doc()->drawing.layers[1].colour, 3);
    EXPECT_EQ(g.doc()->drawing.ltscale, 1.0);
    EXPECT_EQ(g.doc()->drawing.layer_count, 2u);
}

TEST(DialogLayers, ApplyRefusesBadColoursAndScales)
{
    // A layer needs a real colour, so 0 and 256, which dimension styles accept as ByBlock and
    // ByLayer, are refused here, as are trailing letters and an empty text.
    for (const char *colour : {"0", "256", "12a", ""}) {
        DialogFixture f;
        f.add_layer("A", 2);
        f.add_layer("B", 4);
        ui_command(f.app, "LA");
        layerdlg_select(f.app, 0);
        f.retype(0, "0");  // unchanged
        layerdlg_select(f.app, 2);
        f.retype(1, "5");
        layerdlg_select(f.app, 1);
        f.retype(1, colour);
        // The bad row is deliberately not the selected one when Apply runs, so Apply must find it
        // among the drafts and select it itself. Each selection stores the texts of the row being
        // left.
        layerdlg_select(f.app, 0);
        const int32_t steps = f.doc()->undo.undo_count;
        layerdlg_action(f.app, 5);
        EXPECT_STREQ(f.ds()->status, "Layer A: enter an ACI color from 1 to 255.") << colour;
        EXPECT_TRUE(f.lm()->error);
        EXPECT_EQ(f.ds()->selection, 1) << "the refused row is selected";
        EXPECT_STREQ(f.ds()->fields[1], colour) << "and loaded";
        EXPECT_STREQ(f.lm()->rows[2].colour, "5") << "other drafts are kept";
        // Layer B has a valid draft, but the refusal of A keeps it out of the drawing too: all
        // rows are checked before any is written.
        EXPECT_EQ(f.doc()->drawing.layers[2].colour, 4);
        EXPECT_EQ(f.doc()->undo.undo_count, steps);
    }
    // The upper bound is inclusive: 1e9 passes and 1000000100 does not. strtod would read inf as a
    // number, so it has to be refused by its value, whereas 2x is refused for the character left
    // over.
    struct Case {
        const char *scale;
        bool ok;
    } cases[] = {{"1e9", true}, {"0.5", true}, {"1.0000001e9", false}, {"0", false},
                 {"-1", false}, {"inf", false}, {"", false},           {"2x", false}};
    for (const Case &c : cases) {
        DialogFixture f;
        ui_command(f.app, "LA");
        f.retype(3, c.scale);
        layerdlg_action(f.app, 5);
        if (c.ok) {
            EXPECT_STREQ(f.ds()->status, "Layer properties applied.") << c.scale;
            // The exact comparison holds because the expected value is read from the same text.
            EXPECT_EQ(f.doc()->drawing.ltscale, strtod(c.scale, nullptr));
        } else {
            EXPECT_STREQ(f.ds()->status, "Enter a positive global linetype scale (up to 1e9).") << c.scale;
            EXPECT_EQ(f.doc()->drawing.ltscale, 1.0);
        }
    }
}

TEST(DialogLayers, TableChangedUnderTheDialogIsRefused)
{
    // A layer renamed (by a module, say) while the dialog is open: Apply by index would write
    // the row's drafts over another record.
    DialogFixture f;
    f.add_layer("A", 2);
    f.add_layer("B", 4);
    ui_command(f.app, "LA");
    layerdlg_select(f.app, 1);
    f.retype(1, "6");
    str_copy_bounded(f.doc()->drawing.layers[1].name, kNameSize, "Moved");
    // Action 15 is OK, which applies and then closes. Since the apply part is refused, the dialog
    // stays open and the draft colour 6 never reaches the layer now called Moved.
    layerdlg_action(f.app, 15);
    EXPECT_STREQ(f.ds()->status, "The layer list changed. Reopen Layer Manager.");
    EXPECT_TRUE(f.lm()->error);
    EXPECT_EQ(f.app->dialog_id, kDialogLayers) << "OK keeps the dialog open on a refusal";
    EXPECT_EQ(f.doc()->drawing.layers[1].colour, 2);
    EXPECT_STREQ(f.doc()->drawing.layers[1].name, "Moved");

    DialogFixture g;
    g.add_layer("A", 2);
    ui_command(g.app, "LA");
    // Here the names loaded on opening still match, but the drawing has three layers against the
    // dialog's two rows.
    g.add_layer("Extra", 3);
    layerdlg_action(g.app, 5);
    EXPECT_STREQ(g.ds()->status, "The layer list changed. Reopen Layer Manager.") << "a changed count";
}

TEST(DialogLayers, ExplicitActionsAndRefusals)
{
    DialogFixture f;
    f.add_layer("A", 2);
    f.add_layer("B", 4);
    ui_command(f.app, "LA");
    layerdlg_select(f.app, 0);
    // Action 13 starts a rename. Layer 0 is refused before any typing begins, so its name field
    // never takes input.
    layerdlg_action(f.app, 13);
    EXPECT_STREQ(f.ds()->status, "Layer 0 cannot be renamed.");
    EXPECT_FALSE(f.ds()->typing);
    // a staged rename of A stays pending over Set current of B
    layerdlg_select(f.app, 1);
    f.retype(0, "Alpha");
    layerdlg_select(f.app, 2);
    // Action 0 sets the current layer in the drawing at once. Refreshing the rows after it must
    // not drop the drafts still waiting for Apply.
    layerdlg_action(f.app, 0);
    EXPECT_EQ(f.doc()->drawing.current_layer, 2);
    EXPECT_STREQ(f.lm()->rows[1].name, "Alpha");
    EXPECT_STREQ(f.doc()->drawing.layers[1].name, "A");
    // deleting the last row selects the new last row
    layerdlg_action(f.app, 0 + 0);
    // Layer 0 is made current first, so that the layer deleted next is not the current one.
    layerdlg_select(f.app, 0);
    layerdlg_action(f.app, 0);
    layerdlg_select(f.app, 2);
    // Action 7 deletes the selected layer from the drawing without waiting for Apply. Index 2 no
    // longer exists afterwards, so the selection moves to 1.
    layerdlg_action(f.app, 7);
    EXPECT_EQ(f.doc()->drawing.layer_count, 2u) << f.ds()->status;
    EXPECT_EQ(f.lm()->row_count, 2u);
    EXPECT_EQ(f.ds()->selection, 1);
    EXPECT_STREQ(f.lm()->rows[1].name, "Alpha");
    // Plot cell toggles only that row's draft; the drawing changes at Apply
    shell_frame(f.app);
    const UiRect L = layerdlg_list_rect(f.app);
    int32_t c[8];
    layerdlg_columns(f.app, c);
    // The list has a header 30 pixels high and rows of 26, so row r starts at L.y + 30 + 26 * r.
    // With r = 0 and 10 pixels added, the click falls inside the first row, in the column that
    // begins at c[5].
    shell_mouse_button(f.app, c[5] + 10, L.y + 30 + 26 * 0 + 10, true, 1);
    EXPECT_EQ(f.ds()->selection, 0);
    EXPECT_FALSE(f.lm()->rows[0].plot);
    EXPECT_TRUE(f.lm()->rows[1].plot);
    // The record stores the opposite sense of the draft: clearing plot in the row becomes no_plot
    // in the layer, and only at Apply.
    EXPECT_FALSE(f.doc()->drawing.layers[0].no_plot);
    shell_frame(f.app);
    layerdlg_action(f.app, 5);
    EXPECT_TRUE(f.doc()->drawing.layers[0].no_plot);
    // The rename staged at the start of the test has outlived Set current, the deletion and the
    // Plot click, and is applied along with them.
    EXPECT_STREQ(f.doc()->drawing.layers[1].name, "Alpha");
}

TEST(DialogLayers, KeysTabOrderAndSpace)
{
    DialogFixture f;
    f.add_layer("A", 2);
    ui_command(f.app, "LA");
    f.key(SDLK_TAB);
    EXPECT_EQ(f.lm()->control_focus, 0);
    EXPECT_TRUE(f.ds()->typing);
    f.key(SDLK_TAB);
    // Two more presses lead from 0 to 18, so the order is not that of the control numbers. Three
    // steps back from 18 pass 0 and wrap to 17, the last control.
    f.key(SDLK_TAB);
    EXPECT_EQ(f.lm()->control_focus, 18);
    EXPECT_FALSE(f.ds()->typing);
    f.key(SDLK_TAB, KMOD_LSHIFT);
    f.key(SDLK_TAB, KMOD_LSHIFT);
    f.key(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(f.lm()->control_focus, 17) << "Shift+Tab wraps";
    // Space on the Visible box toggles it and types no blank into the next field
    f.lm()->control_focus = 4;
    // Set by hand along with the focus, because Space must reach the box as a key press and not a
    // text field.
    f.ds()->typing = 0;
    const uint8_t before = f.lm()->rows[f.ds()->selection].visible;
    f.key(SDLK_SPACE);
    EXPECT_NE(f.lm()->rows[f.ds()->selection].visible, before);
    // The focus moves to the name field between the key press and its text event. The blank must
    // be dropped even though a text field would now accept it.
    f.ds()->typing = 1;
    f.ds()->focused_field = 0;
    field_focus(f.app, f.ds()->fields[0]);
    const std::string name = f.ds()->fields[0];
    f.type(" ");
    EXPECT_EQ(f.ds()->fields[0], name) << "the Space that pressed a control is swallowed";
    // Up, Down, Home and End when not typing
    f.ds()->typing = 0;
    f.key(SDLK_HOME);
    EXPECT_EQ(f.ds()->selection, 0);
    f.key(SDLK_END);
    EXPECT_EQ(f.ds()->selection, 1);
    // Down on the last row stays there; unlike Tab, moving through the rows does not wrap.
    f.key(SDLK_DOWN);
    EXPECT_EQ(f.ds()->selection, 1);
    f.key(SDLK_UP);
    EXPECT_EQ(f.ds()->selection, 0);
}

TEST(DialogFramework, TitleDragKeepsThePlaceAcrossReopening)
{
    DialogFixture f;
    ui_command(f.app, "LA");
    shell_frame(f.app);
    const UiRect r = f.ds()->frame_rect;
    shell_mouse_button(f.app, r.x + 100, r.y + 20, true, 1);
    ASSERT_TRUE(f.ds()->drag_active);
    // The pointer goes far beyond the window, so the frame has to be held at the edge instead of
    // following it out.
    EXPECT_TRUE(dialog_drag_motion(f.app, r.x + 100 + 5000, r.y + 20, true));
    dialog_drag_release(f.app);
    EXPECT_FALSE(f.ds()->drag_active);
    const int32_t W = f.app->window_width;
    // The offset counts from the centred place, (W - r.w) / 2, and the furthest allowed place is W
    // - r.w. With widths of 1280 and 1100 that is 180 - 90 = 90. Writing it as a difference stays
    // right for odd values, where the division rounds down.
    EXPECT_EQ(f.ds()->drag_offset[kDialogLayers].dx, (W - r.w) - (W - r.w) / 2) << "kept at the right edge";
    f.key(SDLK_ESCAPE);
    // The offset is stored per dialog number outside the rows that closing invalidates, so it is
    // still there for the next opening.
    ui_command(f.app, "LA");
    shell_frame(f.app);
    EXPECT_EQ(f.ds()->frame_rect.x + f.ds()->frame_rect.w, W) << "reopens where it was left";
    // motion without the button ends the drag
    shell_mouse_button(f.app, f.ds()->frame_rect.x + 100, f.ds()->frame_rect.y + 20, true, 1);
    EXPECT_FALSE(dialog_drag_motion(f.app, 10, 10, false));
    EXPECT_FALSE(f.ds()->drag_active);
}

TEST(DialogAci, TypingOpeningCancelAndMoves)
{
    DialogFixture f;
    ui_command(f.app, "LA");
    f.retype(1, "300");
    // Action 3 opens the colour picker, which works in the same field 1 that holds the layer's
    // colour draft. The 300 must therefore be kept aside while the picker shows 7.
    layerdlg_action(f.app, 3);
    ASSERT_EQ(f.app->dialog_id, kDialogAci);
    EXPECT_EQ(dialog_copies(f.app)->aci.current, 7) << "an unreadable draft opens at 7";
    EXPECT_STREQ(f.ds()->fields[1], "7");
    f.key(SDLK_ESCAPE);
    EXPECT_EQ(f.app->dialog_id, kDialogLayers);
    EXPECT_STREQ(f.ds()->fields[1], "300") << "Cancel gives the draft back";

    layerdlg_action(f.app, 3);
    f.key(SDLK_TAB);
    f.key(SDLK_BACKSPACE);
    // The index field takes digits only and at most three of them: the a is dropped, 1, 2 and 3
    // are kept, and the 4 no longer fits.
    for (const char *t : {"1", "2", "a", "3", "4"}) f.type(t);
    EXPECT_STREQ(f.ds()->fields[1], "123");
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, kDialogLayers);
    EXPECT_STREQ(f.ds()->fields[1], "123");
    // A readable draft is used as it is, so the picker now opens at 123. It stays open for the
    // moves below.
    layerdlg_action(f.app, 3);
    EXPECT_EQ(dialog_copies(f.app)->aci.current, 123);

    AciPickerState *p = &dialog_copies(f.app)->aci;
    // From 10 to 249 the indexes form columns of ten: Right adds 10, and Down stops at the foot of
    // a column, as at 19. The ranges 1 to 9 and 250 to 255 are rows of their own, joined by the
    // steps 9 to 10 and 250 to 249. A move with no target leaves the index alone.
    struct Move {
        int32_t from, key, to;
    } moves[] = {{19, SDLK_DOWN, 19}, {9, SDLK_DOWN, 10}, {10, SDLK_UP, 10}, {10, SDLK_RIGHT, 20},
                 {249, SDLK_RIGHT, 249}, {250, SDLK_LEFT, 249}, {255, SDLK_RIGHT, 255}, {1, SDLK_LEFT, 1},
                 {100, SDLK_END, 255}, {100, SDLK_HOME, 1}};
    // While typing, keys belong to the index field; the flag is cleared so that they move the
    // selection in the grid.
    f.ds()->typing = 0;
    for (const Move &m : moves) {
        p->current = m.from;
        acidlg_key(f.app, m.key, 0);
        EXPECT_EQ(p->current, m.to) << m.from << " key " << m.key;
    }
    p->current = 42;
    // The test sets current directly, so the text has to be brought into line by hand before
    // Return applies it.
    snprintf(f.ds()->fields[1], kDialogFieldSize, "42");
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, kDialogLayers);
    EXPECT_STREQ(f.ds()->fields[1], "42");
    shell_frame(f.app);
    EXPECT_STREQ(f.lm()->rows[f.ds()->selection].colour, "42") << "the draft row takes the index";
    snprintf(f.ds()->fields[1], kDialogFieldSize, "x");
    layerdlg_action(f.app, 3);
    // The draft x opened the picker at 7, and this 0 is then written over the picker's own text.
    // Applying it must fail inside the picker, with the message there and the dialog still open.
    snprintf(f.ds()->fields[1], kDialogFieldSize, "0");
    acidlg_apply_index(f.app);
    EXPECT_STREQ(dialog_copies(f.app)->aci.message, "Enter an index from 1 to 255.");
    EXPECT_EQ(f.app->dialog_id, kDialogAci);
}

// The Array and Boundary Hatch dialogs without a window: the count and field refusals, rotation
// words, the polar fill, the centre pick through a rotated UCS and its Esc, ARRAY started
// without a selection; the hatch dialog's fresh openings, page buttons, refusals and preview,
// point picks counting islands, and Esc from the object selection keeping the selection.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/document.h"
#include "dialogs/array_dialog.h"
#include "dialogs/dialogs.h"
#include "dialogs/hatch_dialog.h"
#include "model/memory.h"
#include "ops/hatch_patterns.h"
#include "ops_support.h"
#include "ui/dialog_hooks.h"
#include "ui/shell.h"
#include "ui_support.h"
#include "view/osnap.h"
#include "view/view_coords.h"

namespace {

// Each test runs the editor at 1280 by 800 with no window. The click helpers below rely on that
// size, because they work out the corner of a centred dialog from it.
struct ToolFixture : UiFixture {
    ToolFixture() : UiFixture(1280, 800, 0)
    {
        dialogs_install_hooks();
        window_resized(app);
    }
    // The dialog copies go first, while the hooks are still installed. The hook call takes no app,
    // so what it sets would outlive this fixture; passing nullptr clears it before the next test.
    ~ToolFixture()
    {
        dialogs_release(app);
        dialog_hooks_install(nullptr);
    }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    EntityList &entities() { return doc()->drawing.entities; }
    void add(const EntityRecord &e) { entity_list_append_new(&entities(), e); }
    // Writes straight into the dialog's buffer, bypassing focus, typing and key handling. Text
    // longer than the field is cut at kDialogFieldSize. Call it after the dialog is open and after
    // any mode button, since both load default texts over the fields.
    void field(int32_t k, const char *text) { str_copy_bounded(ds()->fields[k], kDialogFieldSize, text); }
    // A press at a point of the array frame (relative to its corner).
    void array_click(int32_t rx, int32_t ry)
    {
        // The frame is 760 by 510 and centred, so its corner is at (260,145). A click at (300,60)
        // therefore reaches the dialog as (560,205).
        arraydlg_click(app, (1280 - 760) / 2 + rx, (800 - 510) / 2 + ry);
    }
    void hatch_click(int32_t rx, int32_t ry)
    {
        // Same idea for a frame of 820 by 540: the corner is at (230,130), so (600,450) becomes
        // (830,580).
        hatchdlg_click(app, (1280 - 820) / 2 + rx, (800 - 540) / 2 + ry);
    }
    HatchDialogState *hatch() { return &dialog_copies(app)->hatch; }
    bool logged(const char *part)
    {
        for (int32_t i = 0; i < doc()->log_count; ++i)
            if (strstr(doc()->message_log[i], part)) return true;
        return false;
    }
    // The rectangle (0,0)-(100,60) as four selected LINEs, with an island square inside.
    void rectangle_with_island()
    {
        // The four sides become items 0 to 3. The final false leaves them unselected, so a test
        // that needs a selected boundary has to select it itself.
        add(opstest::line({0, 0, 0}, {100, 0, 0}, 0, false));
        add(opstest::line({100, 0, 0}, {100, 60, 0}, 0, false));
        add(opstest::line({100, 60, 0}, {0, 60, 0}, 0, false));
        add(opstest::line({0, 60, 0}, {0, 0, 0}, 0, false));
        // The island is item 4, a closed polyline from (60,20) to (80,40). Tests index it by that
        // position, so the order of these additions matters. The point (20,30) is inside the
        // rectangle but outside the island.
        add(opstest::polyline({{60, 20, 0, 0}, {80, 20, 0, 0}, {80, 40, 0, 0}, {60, 40, 0, 0}}, true));
    }
};

const char kCountRefusal[] = "Enter an integer count from 1 to 10000.";

}  // namespace

TEST(ArrayDialog, CountsAndFieldsAreChecked)
{
    // The texts stand in dialog order. After "R" come the rows, columns and two spacings; after
    // "P" come the item count, fill angle, rotate word and centre. Field 0 alone sets the mode
    // here, because the test writes it directly instead of clicking a button.
    struct Case {
        bool polar;
        const char *fields[5];
        const char *status;  // nullptr: passes the dialog's own checks
    };
    // The count is checked before the other fields and has its own message. The cases sit on both
    // sides of its range: 0 and 10001 are refused, 10000 passes. A fraction or an empty text is
    // refused as well, not rounded or read as 0.
    const Case cases[] = {
        {false, {"R", "3.5", "3", "10", "10"}, kCountRefusal},
        {false, {"R", "0", "3", "10", "10"}, kCountRefusal},
        {false, {"R", "10001", "1", "10", "10"}, kCountRefusal},
        {false, {"R", "", "3", "10", "10"}, kCountRefusal},
        {false, {"R", "10000", "1", "10", "10"}, nullptr},
        {false, {"R", "3", "0", "10", "10"}, "Enter valid columns and row/column spacings."},
        {false, {"R", "3", "3", "ten", "10"}, "Enter valid columns and row/column spacings."},
        // a spacing of blanks is no spacing (it must not read as 0)
        {false, {"R", "3", "3", "10", "   "}, "Enter valid columns and row/column spacings."},
        {true, {"P", "6", "abc", "Yes", "0,0,0"}, "Enter a valid fill angle and center (x,y[,z])."},
        {true, {"P", "6", "  ", "Yes", "0,0,0"}, "Enter a valid fill angle and center (x,y[,z])."},
        {true, {"P", "6", "360", "Yes", "0;0"}, "Enter a valid fill angle and center (x,y[,z])."},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, because an accepted array closes the dialog and leaves
        // thousands of entities that would upset the next case's counts.
        ToolFixture f;
        f.add(opstest::line({0, 0, 0}, {5, 0, 0}));
        ui_command(f.app, "ARRAY");
        ASSERT_EQ(f.app->dialog_id, kDialogArray);
        for (int32_t k = 0; k < 5; ++k) f.field(k, c.fields[k]);
        bool ok = arraydlg_apply(f.app);
        if (c.status) {
            EXPECT_FALSE(ok) << c.fields[1];
            EXPECT_STREQ(f.ds()->status, c.status) << c.fields[1] << " " << c.fields[3] << " " << c.fields[4];
            // A refusal must leave the dialog open for correction and the drawing with just its
            // source line.
            EXPECT_EQ(f.app->dialog_id, kDialogArray);
            EXPECT_EQ(f.entities().count, 1u);
        } else {
            EXPECT_TRUE(ok) << f.ds()->status;
            // 10000 rows by 1 column is 10000 cells. The source fills one of them, so 9999 copies
            // are added.
            EXPECT_EQ(f.entities().count, 10000u);
            EXPECT_EQ(f.app->dialog_id, 0);
        }
    }
}

TEST(ArrayDialog, OperationRefusalStaysInTheDialog)
{
    ToolFixture f;
    f.add(opstest::line({0, 0, 0}, {5, 0, 0}));
    ui_command(f.app, "ARRAY");
    // Clicking Polar reloads the defaults, so the count has to be written after it.
    f.array_click(300, 60);  // Polar
    f.field(1, "1");         // a polar array needs at least two items
    // A count of 1 is within 1 to 10000 and passes the dialog's own check, so this refusal comes
    // from the array operation. Its wording belongs to the operation; the test asks only that some
    // text is shown and that it is not the count message.
    EXPECT_FALSE(arraydlg_apply(f.app));
    EXPECT_NE(f.ds()->status[0], 0);
    EXPECT_STRNE(f.ds()->status, kCountRefusal);
    EXPECT_EQ(f.app->dialog_id, kDialogArray);
    EXPECT_EQ(f.entities().count, 1u);
}

TEST(ArrayDialog, RotateWordsAndPolarFill)
{
    struct Case {
        const char *rotate;
        bool rotates;
    };
    // Upper or lower case does not matter for "yes", and "1" counts as yes too. Other words, even
    // "true", mean no rotation and are not refused.
    const Case cases[] = {{"Yes", true}, {"yes", true}, {"1", true}, {"true", false}, {"No", false}};
    for (const Case &c : cases) {
        ToolFixture f;
        f.add(opstest::line({10, 0, 0}, {12, 0, 0}));
        ui_command(f.app, "ARRAY");
        f.array_click(300, 60);
        // Six items over a 180 degree fill lie 180 / (6 - 1) = 36 degrees apart, counting the
        // source at 0. The copies stand at 36, 72, 108, 144 and 180 degrees.
        f.field(1, "6");
        f.field(2, "180");
        f.field(3, c.rotate);
        ASSERT_TRUE(arraydlg_apply(f.app)) << f.ds()->status;
        ASSERT_EQ(f.entities().count, 6u);
        // the last copy lies at 180 degrees: turned end for end when rotated, else moved there
        const EntityRecord &last = std::as_const(f.entities()).items[5];
        // Rotated by 180 degrees, the line from 10 to 12 runs from -10 to -12, so dx is -2. A copy
        // that is only moved keeps dx at +2. The length is 2 either way, so the sign tells the two
        // apart.
        const double dx = last.p1.x - last.p0.x;
        EXPECT_NEAR(std::fabs(dx), 2, 1e-9) << c.rotate;
        EXPECT_NEAR(last.p0.y, 0, 1e-9) << c.rotate;
        EXPECT_NEAR(last.p1.y, 0, 1e-9) << c.rotate;
        EXPECT_EQ(dx < 0, c.rotates) << c.rotate;
        if (c.rotates) {
            // Checked for rotated copies only: there the start point itself turns about the
            // centre, from 10 to -10.
            EXPECT_NEAR(last.p0.x, -10, 1e-9);
        }
        // the copy before it, at 144 degrees, is turned only when rotating
        const EntityRecord &fifth = std::as_const(f.entities()).items[4];
        // At 144 degrees a turned line of length 2 rises by 2 * sin(144), about 1.18, while a
        // moved one stays level. This catches an array that turns just its last copy.
        EXPECT_EQ(std::fabs(fifth.p1.y - fifth.p0.y) > 1e-6, c.rotates) << c.rotate;
    }
}

TEST(ArrayDialog, ModeButtonsReloadDefaultsAndRotateToggles)
{
    ToolFixture f;
    f.add(opstest::line({0, 0, 0}, {5, 0, 0}));
    ui_command(f.app, "ARRAY");
    // These defaults are compared again after returning from Polar, which shows that switching
    // modes reloads every field and keeps no edits from either side.
    const char *rect[5] = {"R", "3", "3", "10", "10"};
    for (int32_t k = 0; k < 5; ++k) EXPECT_STREQ(f.ds()->fields[k], rect[k]);
    f.field(1, "7");
    f.array_click(300, 60);  // Polar: the edits are gone
    const char *polar[5] = {"P", "6", "360", "Yes", "0,0,0"};
    for (int32_t k = 0; k < 5; ++k) EXPECT_STREQ(f.ds()->fields[k], polar[k]);
    f.array_click(250, 154 + 108 + 10);  // the rotate checkbox
    EXPECT_STREQ(f.ds()->fields[3], "No");
    // The click toggles the word in field 3 but starts no typing. That is why the Space that
    // follows toggles it back instead of entering a blank.
    EXPECT_EQ(f.ds()->typing, 0);
    dialog_key(f.app, SDLK_SPACE, 0);
    EXPECT_STREQ(f.ds()->fields[3], "Yes");
    // SDL reports a Space both as a key press and as text. The flag makes the dialog drop the text
    // half, which would otherwise put a blank in a field.
    EXPECT_EQ(f.ds()->swallow_space, 1);
    text_input(f.app, " ");  // the Space's own text goes nowhere
    for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(strchr(f.ds()->fields[k], ' '), nullptr);
    // Tab leaves the checkbox for the centre field, which takes text, so typing is switched on
    // again.
    dialog_key(f.app, SDLK_TAB, 0);
    EXPECT_EQ(f.ds()->focused_field, 4);
    EXPECT_EQ(f.ds()->typing, 1);
    f.array_click(100, 60);  // Rectangular
    for (int32_t k = 0; k < 5; ++k) EXPECT_STREQ(f.ds()->fields[k], rect[k]);
    dialog_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.entities().count, 1u);
}

TEST(ArrayDialog, CentrePickThroughRotatedUcsAndEscKeepsTheOldCentre)
{
    ToolFixture f;
    Document *doc = f.doc();
    f.add(opstest::line({300, 0, 0}, {302, 0, 0}));
    // The UCS is a quarter turn with its origin at (5,5): its X axis is world +Y and its Y axis is
    // world -X. A world point (x,y) reads as (y - 5, -(x - 5)), so world (5,15) is (10,0). A
    // centre left in world coordinates would not match.
    doc->ucs_origin = Vec3{5, 5, 0};
    doc->ucs_x_axis = Vec3{0, 1, 0};
    doc->ucs_y_axis = Vec3{-1, 0, 0};
    ui_command(f.app, "ARRAY");
    f.array_click(300, 60);
    // A centre unlike the default "0,0,0", so that both a reload of defaults and a changed value
    // would show after Esc.
    f.field(4, "1,2,0");
    f.array_click(200, 380);  // Pick center in drawing
    // During the pick the dialog is closed and array_centre_pick alone records that it must come
    // back. Its fields have to survive that gap.
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.app->array_centre_pick, 1);
    EXPECT_STREQ(doc->prompt, "Pick polar array center (Esc returns to Array):");
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->dialog_id, kDialogArray);
    EXPECT_EQ(f.app->array_centre_pick, 0);
    EXPECT_STREQ(f.ds()->fields[4], "1,2,0");
    EXPECT_STREQ(doc->prompt, "Command:");
    EXPECT_EQ(f.entities().count, 1u) << "Esc returned without touching the selection";
    EXPECT_EQ(std::as_const(f.entities()).items[0].selected, 1);

    f.array_click(200, 380);
    const int32_t sx = 400, sy = 300;
    Vec3 p;
    // The world point for this pixel is taken before the click, while the pick is still running,
    // because the click reopens the dialog.
    cursor_resolve_point(&p, f.app, sx, sy);
    shell_mouse_button(f.app, sx, sy, true, 1);
    shell_mouse_button(f.app, sx, sy, false, 1);
    ASSERT_EQ(f.app->dialog_id, kDialogArray);
    double u = 0, v = 0, w = 0;
    ASSERT_EQ(sscanf(f.ds()->fields[4], "%lf,%lf,%lf", &u, &v, &w), 3) << f.ds()->fields[4];
    // The field holds UCS coordinates and p is a world point, so the expected values apply the
    // quarter turn by hand.
    EXPECT_NEAR(u, p.y - 5, 1e-6);
    EXPECT_NEAR(v, -(p.x - 5), 1e-6);
    EXPECT_NEAR(w, 0, 1e-9);
    // Two items over 360 degrees: the copy lies opposite the source about the picked point.
    f.field(1, "2");
    // With a full circle the step is 360 / 2 = 180 degrees; the last item does not land on the
    // source again.
    ASSERT_TRUE(arraydlg_apply(f.app)) << f.ds()->status;
    ASSERT_EQ(f.entities().count, 2u);
    const EntityRecord &copy = std::as_const(f.entities()).items[1];
    // Points opposite each other have the centre as their midpoint. The source starts at world
    // (300,0), so this holds only if the field's UCS text was turned back into world coordinates.
    EXPECT_NEAR((copy.p0.x + 300) / 2, p.x, 1e-6);
    EXPECT_NEAR((copy.p0.y + 0) / 2, p.y, 1e-6);
}

TEST(ArrayDialog, ArrayWithoutSelectionOpensOnceObjectsAreChosen)
{
    ToolFixture f;
    f.add(opstest::line({0, 0, 0}, {5, 0, 0}, 0, false));
    // With nothing selected the command stays active and asks for objects, and array_pending
    // remembers that the dialog is still owed.
    ui_command(f.app, "ARRAY");
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "ARRAY");
    EXPECT_EQ(f.app->array_pending, 1);
    command_line_execute(f.doc(), "ALL");
    // The tick runs while objects are already chosen but the selection has not been ended. The
    // dialog must wait for that end, not merely for a non-empty selection.
    shell_tick(f.app);
    EXPECT_EQ(f.app->dialog_id, 0) << "still selecting";
    shell_key(f.app, SDLK_RETURN, 0, false);  // ends the selection
    // Opening the dialog also ends the command and clears the pending flag, so a later tick does
    // not open it a second time.
    EXPECT_EQ(f.app->dialog_id, kDialogArray);
    EXPECT_EQ(f.app->array_pending, 0);
    EXPECT_STREQ(f.doc()->command_name, "");
    ASSERT_TRUE(arraydlg_apply(f.app)) << f.ds()->status;
    // The defaults are 3 rows by 3 columns: one source line and eight copies.
    EXPECT_EQ(f.entities().count, 9u);
}

TEST(HatchDialog, EachOpeningStartsFresh)
{
    ToolFixture f;
    f.rectangle_with_island();
    ui_command(f.app, "HATCH");
    ASSERT_EQ(f.app->dialog_id, kDialogHatch);
    // The index is read from the dialog and checked by name, so the test does not depend on where
    // ANSI31 stands in the pattern table.
    const int32_t ansi31 = f.hatch()->pattern;
    EXPECT_STREQ(hatch_pattern_name((uint32_t)ansi31), "ANSI31");
    EXPECT_STREQ(f.ds()->fields[0], "ANSI31");
    EXPECT_STREQ(f.ds()->fields[1], "0");
    EXPECT_STREQ(f.ds()->fields[2], "1");
    // a point pick, then other values; BHATCH drops both
    f.hatch_click(600, 450);
    ASSERT_EQ(f.app->hatch_point_pick, 1);
    ScreenPoint s = model_to_screen(f.app, Vec3{20, 30, 0});
    // The pick goes straight to the dialog's handler here, without mouse events. On success the
    // found boundary is kept in working until it is applied or dropped.
    EXPECT_TRUE(hatchdlg_view_pick(f.app, s.x, s.y));
    ASSERT_EQ(f.hatch()->working.type, ENTITY_HATCH);
    hatchdlg_select(f.app, 3);
    f.field(1, "45");
    f.field(2, "2");
    // The second command arrives without OK or Esc in between, so the opening itself has to
    // discard the boundary, the pattern and the edited fields.
    ui_command(f.app, "BHATCH");
    // Type 0 together with a null hatch pointer means that no picked boundary is held.
    EXPECT_EQ(f.hatch()->working.type, 0);
    EXPECT_EQ(f.hatch()->working.hatch, nullptr);
    EXPECT_EQ(f.hatch()->pattern, ansi31);
    // The list is scrolled so that the selected pattern is the first row shown.
    EXPECT_EQ(f.hatch()->top, ansi31);
    EXPECT_STREQ(f.ds()->fields[0], "ANSI31");
    EXPECT_STREQ(f.ds()->fields[1], "0");
    EXPECT_STREQ(f.ds()->fields[2], "1");
}

TEST(HatchDialog, PagesStopAtTheEndsAndKeysSelect)
{
    ToolFixture f;
    ui_command(f.app, "HATCH");
    const int32_t last = (int32_t)hatch_pattern_count() - 1;
    // Index 2 is less than a page from the start, so Previous must stop at 0 and not run negative.
    hatchdlg_select(f.app, 2);
    f.hatch_click(80, 450);  // Previous
    EXPECT_EQ(f.hatch()->pattern, 0);
    EXPECT_EQ(f.hatch()->top, 0);
    f.hatch_click(80, 450);
    EXPECT_EQ(f.hatch()->pattern, 0);
    // Three short of the end, Next must stop at the last pattern instead of moving a whole page.
    hatchdlg_select(f.app, last - 3);
    f.hatch_click(240, 450);  // Next
    EXPECT_EQ(f.hatch()->pattern, last);
    // The scroll stops with the last pattern in the bottom row, so the page stays full.
    EXPECT_EQ(f.hatch()->top, last - kHatchListRows + 1);
    f.hatch_click(240, 450);
    EXPECT_EQ(f.hatch()->pattern, last);
    EXPECT_STREQ(f.ds()->fields[0], hatch_pattern_name((uint32_t)last));
    // Rows are 25 pixels high from y 79, so y 134 falls in row index 2. The pattern is top + 2,
    // that is (last - kHatchListRows + 1) + 2.
    f.hatch_click(100, 79 + 25 * 2 + 5);  // the third row shown
    EXPECT_EQ(f.hatch()->pattern, last - kHatchListRows + 3);
    dialog_key(f.app, SDLK_HOME, 0);
    EXPECT_EQ(f.hatch()->pattern, 0);
    dialog_key(f.app, SDLK_PAGEDOWN, 0);
    // Page Down moves the selection by a full page, from 0 to kHatchListRows. The list scrolls
    // only as far as needed to show it, one row, so top becomes 1.
    EXPECT_EQ(f.hatch()->pattern, kHatchListRows);
    EXPECT_EQ(f.hatch()->top, 1);
    dialog_key(f.app, SDLK_UP, 0);
    EXPECT_EQ(f.hatch()->pattern, kHatchListRows - 1);
    dialog_key(f.app, SDLK_END, 0);
    EXPECT_EQ(f.hatch()->pattern, last);
    // Tab goes to the angle, typing; a typed key empties the status line
    str_copy_bounded(f.ds()->status, kDialogStatusSize, "old");
    dialog_key(f.app, SDLK_TAB, 0);
    EXPECT_EQ(f.ds()->focused_field, 1);
    EXPECT_EQ(f.ds()->typing, 1);
    dialog_key(f.app, SDLK_END, 0);  // now a caret key of the field
    EXPECT_EQ(f.hatch()->pattern, last);
    EXPECT_STREQ(f.ds()->status, "");
}

TEST(HatchDialog, BadAngleOrScaleIsRefusedAndNotPreviewed)
{
    struct Case {
        const char *angle, *scale;
    };
    // The scale must be above zero, and both numbers must be finite. Empty and blank texts are
    // refused rather than read as 0, and so is "nan", which the C library would accept as a
    // number.
    const Case bad[] = {{"0", "0"}, {"0", "-1"}, {"x", "1"}, {"0", " "}, {"", "1"}, {"0", "nan"}};
    ToolFixture f;
    f.rectangle_with_island();
    // With a usable boundary selected, the refusals below can come only from the angle or the
    // scale.
    f.entities().items[4].selected = 1;  // the closed square
    ui_command(f.app, "HATCH");
    const int32_t px = (1280 - 820) / 2, py = (800 - 540) / 2;
    // ink of the preview square below the place of its message
    auto ink = [&]() {
        // Redraws the dialog on plain grey and samples every third pixel of the preview, 70
        // columns by 35 rows. The background colour is read to the right of that area, at x 700
        // against an area ending at 670. The result is the number of samples that differ, so 0
        // means nothing is drawn there.
        f.clear(0x808080);
        hatchdlg_draw(f.app);
        const uint32_t bg = f.pixel(px + 700, py + 300);
        int32_t n = 0;
        for (int32_t y = py + 200; y < py + 305; y += 3)
            for (int32_t x = px + 460; x < px + 670; x += 3) n += f.pixel(x, y) != bg;
        return n;
    };
    // The zero checks in the loop mean something only if valid values do leave ink in the same
    // area, so that is proved first.
    EXPECT_GT(ink(), 50) << "ANSI31 lines over the square";
    for (const Case &c : bad) {
        f.field(1, c.angle);
        f.field(2, c.scale);
        EXPECT_FALSE(hatchdlg_apply(f.app));
        EXPECT_STREQ(f.ds()->status, "Enter a finite angle and positive scale.") << c.angle << "/" << c.scale;
        EXPECT_EQ(ink(), 0) << c.angle << "/" << c.scale;
    }
    EXPECT_EQ(f.entities().count, 5u);
    f.field(1, "45");
    f.field(2, "2");
    // Scale 2 spreads the pattern lines further apart, so fewer samples hit them and the limit is
    // lower than before.
    EXPECT_GT(ink(), 20);
    ASSERT_TRUE(hatchdlg_apply(f.app)) << f.ds()->status;
    // One hatch is added after the five boundary entities, which makes it item 5. It carries the
    // typed angle and scale.
    ASSERT_EQ(f.entities().count, 6u);
    const EntityRecord &h = std::as_const(f.entities()).items[5];
    ASSERT_EQ(h.type, ENTITY_HATCH);
    EXPECT_STREQ(h.hatch->name, "ANSI31");
    EXPECT_DOUBLE_EQ(h.hatch->angle, 45);
    EXPECT_DOUBLE_EQ(h.hatch->scale, 2);
    EXPECT_EQ(f.app->dialog_id, 0);
}

TEST(HatchDialog, PointPickCountsIslandsAndAddsOneUndoStep)
{
    ToolFixture f;
    f.rectangle_with_island();
    ui_command(f.app, "HATCH");
    f.hatch_click(600, 450);  // Pick point...
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->prompt, "HATCH: pick a point inside a closed area; Esc returns to dialog:");
    // outside every area: logged, the pick goes on
    ScreenPoint out = model_to_screen(f.app, Vec3{-50, -50, 0});
    shell_mouse_button(f.app, out.x, out.y, true, 1);
    shell_mouse_button(f.app, out.x, out.y, false, 1);
    EXPECT_EQ(f.app->dialog_id, 0);
    // A miss must not end the pick or bring the dialog back; the user can simply click again.
    EXPECT_EQ(f.app->hatch_point_pick, 1);
    EXPECT_GT(f.doc()->log_count, 0);
    ScreenPoint in = model_to_screen(f.app, Vec3{20, 30, 0});
    shell_mouse_button(f.app, in.x, in.y, true, 1);
    shell_mouse_button(f.app, in.x, in.y, false, 1);
    ASSERT_EQ(f.app->dialog_id, kDialogHatch);
    EXPECT_EQ(f.app->hatch_point_pick, 0);
    ASSERT_NE(f.hatch()->working.hatch, nullptr);
    // The picked point lies left of the island, so the area found is the rectangle with the square
    // as a hole.
    EXPECT_EQ(f.hatch()->working.hatch->loop_count, 2u) << "the outer loop and the island";
    f.clear(0);
    hatchdlg_draw(f.app);  // "Boundaries: 2"
    // Taken after the pick and the drawing, so that the difference below counts just what OK adds.
    const int32_t steps = f.doc()->undo.undo_count;
    dialog_key(f.app, SDLK_RETURN, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    ASSERT_EQ(f.entities().count, 6u);
    EXPECT_EQ(f.doc()->undo.undo_count, steps + 1);
    const EntityRecord &h = std::as_const(f.entities()).items[5];
    EXPECT_EQ(h.hatch->loop_count, 2u);
    EXPECT_STREQ(h.hatch->name, "ANSI31");
    // The added entity still has both of its loops, while the dialog no longer points to any
    // hatch.
    EXPECT_EQ(f.hatch()->working.hatch, nullptr);
}

TEST(HatchDialog, EscFromObjectSelectionKeepsItAndOkHatchesIt)
{
    ToolFixture f;
    f.rectangle_with_island();
    ui_command(f.app, "HATCH");
    // This pick has its own flag, separate from the point pick, because clicks here select
    // entities instead of looking for an enclosing area.
    f.hatch_click(400, 450);  // Select objects...
    EXPECT_EQ(f.app->hatch_boundary_pick, 1);
    EXPECT_STREQ(f.doc()->prompt, "HATCH: select boundary objects; Enter or right-click returns to dialog:");
    // a click on the closed square selects it in the ordinary way
    ScreenPoint on = model_to_screen(f.app, Vec3{70, 20, 0});
    // World (70,20) is the middle of the island's lower edge, so the click hits the polyline
    // itself and not the space within it.
    shell_mouse_button(f.app, on.x, on.y, true, 1);
    shell_mouse_button(f.app, on.x, on.y, false, 1);
    ASSERT_EQ(std::as_const(f.entities()).items[4].selected, 1);
    // Esc here ends only the pick and reopens the dialog. The selection must stay, because OK
    // takes its boundary from it.
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    ASSERT_EQ(f.app->dialog_id, kDialogHatch);
    EXPECT_EQ(f.app->hatch_boundary_pick, 0);
    EXPECT_EQ(std::as_const(f.entities()).items[4].selected, 1);
    // Enter returns as well
    f.hatch_click(400, 450);
    shell_key(f.app, SDLK_RETURN, 0, false);
    ASSERT_EQ(f.app->dialog_id, kDialogHatch);
    // No point was picked, so the boundary comes from the selected square. The new hatch follows
    // the five entities as item 5.
    f.hatch_click(610, 515);  // OK
    EXPECT_EQ(f.app->dialog_id, 0) << f.ds()->status;
    ASSERT_EQ(f.entities().count, 6u);
    EXPECT_EQ(std::as_const(f.entities()).items[5].type, ENTITY_HATCH);
}

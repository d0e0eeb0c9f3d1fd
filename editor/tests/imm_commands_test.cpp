// Commands carried out at once by the command line: every word runs headless, and the
// messages and limits of the settings, views, UCS, styles and file words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmd_support.h"
#include "model/drawing.h"
#include "model/memory.h"

using cmd_test::Doc;

namespace {

// Adds one line and sets its selected flag directly, so no SELECT word runs first and the log
// holds only what the tested word says.
void select_line(Doc &t)
{
    EntityRecord *e = t.add_line({0, 0, 0}, {10, 0, 0});
    e->selected = 1;
}

}  // namespace

// A table of command lines, each run without a window. A row passes when the word is known and, if
// the row names an effect, when that effect shows. Rows with an empty expectation only prove that
// the word is dispatched.
TEST(Immediate, EveryWordRunsHeadless)
{
    struct Case {
        const char *line;
        const char *expect;  // a logged text, or the running command (prefix "cmd:"), or ""
        // When true, one selected line exists before the word runs. ARRAY, HATCH and COPYBASE get
        // it so that they pass any check for a selection and reach their own prompt or usage text.
        bool selection;
    };
    // The "cmd:" rows name the command left running, which may differ from the word typed: BHATCH
    // ends in HATCH, IMPORT in INSERTDRAWING, and SAVE on a fresh document in SAVEAS.
    const Case cases[] = {
        {"LAYMCUR", "Current layer: 0", true},
        {"ALIASES", "Command aliases:", false},
        {"ARRAY R 2 2 5 5", "", true},
        {"ARRAY X", "ARRAY Rectangular / Polar", true},
        {"ARRAY P 4 360 2 0,0", "ARRAY P items angle rotate(0/1) center_x,center_y[,z]", true},
        {"LIBRARY", "Library: open the desktop", false},
        {"OPTIONS", "OPTIONS: open Tools > Options", false},
        {"EXPORT", "cmd:EXPORT", false},
        {"WIPEOUTFRAME 1.5", "WIPEOUTFRAME must be 0, 1 or 2.", false},
        {"WIPEOUTFRAME", "cmd:WIPEOUTFRAME", false},
        {"WIPEOUT", "cmd:WIPEOUT", false},
        {"IMAGEATTACH", "cmd:IMAGEATTACH", false},
        {"LAYERORDER Side", "LAYERORDER Front/Back [layer name]", false},
        {"INSERTDRAWING", "cmd:INSERTDRAWING", false},
        {"IMPORT", "cmd:INSERTDRAWING", false},
        {"MATERIALS", "MATERIALS: use the desktop Material Manager.", false},
        {"RENDERPNG", "RENDERPNG: use the desktop Material Manager.", false},
        {"RENDER", "", false},
        {"WIREFRAME", "", false},
        {"HIDE", "", false},
        {"SHADE", "", false},
        {"SHADEMODE", "SHADEMODE Wireframe / Hidden / Shaded / ShadedWithEdges (Shade)", false},
        {"ORBIT", "Orbit: hold Shift", false},
        {"ORBIT 30,x", "ORBIT yaw,elevation (degrees)", false},
        {"UCS P", "No previous UCS is stored.", false},
        {"UCS Z", "UCS Z angle in degrees", false},
        {"UCS", "cmd:UCS", false},
        {"DIMSTYLE SET X", "DIMSTYLE SET name font", false},
        {"PURGE", "PURGE: 0 layouts", false},
        {"PURGE X", "PURGE [All/Layouts/Dimstyles/Textstyles/Blocks/Layers]", false},
        {"BLOCKRENAME A", "BLOCKRENAME name new_name", false},
        {"BLOCKDELETE", "BLOCKDELETE name", false},
        {"STYLE", "STYLE name [font.cxf height width precision]", false},
        {"STYLE name font 2", "Invalid style values.", false},
        {"DIMSTYLE nosuch", "Style not found.", false},
        {"HELP", "ZOOM", false},
        {"ABOUT", "MIRELKAN", false},
        {"UNDO", "Nothing to undo.", false},
        {"REDO", "Nothing to redo.", false},
        {"SELECT ALL", "0 objects selected.", false},
        {"SELECT", "cmd:SELECT", false},
        {"DESELECT", "", true},
        {"ERASE", "", true},
        {"BLOCKS", "No blocks defined.", false},
        {"EXPLODE", "", true},
        {"VIEW TOP", "View: TOP", false},
        {"VPOINT 1,1,1", "View: 1,1,1", false},
        {"VIEW nowhere", "VIEW Top/Bottom/Front/Back", false},
        {"ZOOM 0", "ZOOM Window / Extents / positive scale factor / factorXP.", false},
        {"ZOOM", "cmd:ZOOM", false},
        {"PAN", "PAN dx,dy, or drag", false},
        {"REDRAW", "", false},
        {"NEW", "", false},
        {"EXIT", "", false},
        {"OPEN", "cmd:OPEN", false},
        {"SAVE", "cmd:SAVEAS", false},
        {"SAVEAS", "cmd:SAVEAS", false},
        {"SURFTAB1", "cmd:SURFTAB1", false},
        {"SURFTAB2", "cmd:SURFTAB2", false},
        {"LTSCALE 0", "LTSCALE requires a positive scale (up to 1e9).", false},
        {"ENTLTSCALE 2", "Select entities before ENTLTSCALE.", false},
        {"LINETYPE", "LINETYPE LOAD path.lin | SET type", false},
        {"HATCH", "cmd:HATCH", true},
        {"BHATCH", "cmd:HATCH", true},
        {"LAYER", "cmd:LAYER", false},
        {"COPYBASE", "cmd:COPYBASE", true},
        {"COPYCLIP", "Select objects before COPYCLIP.", false},
        {"PASTECLIP", "Clipboard is empty.", false},
        {"DDEDIT", "Select one TEXT object before DDEDIT.", false},
        {"PLAN", "Plan view aligned to current UCS.", false},
        {"UNISOLATE", "No isolated layers to restore.", false},
        {"ISOLATE nosuch", "Layer not found.", false},
        {"ISOLATE", "cmd:ISOLATE", false},
        {"DIST", "cmd:DIST", false},
    };
    for (const Case &c : cases) {
        // Every row gets its own document. Many rows leave a command waiting for input, and a
        // shared document would feed the next row's line to that prompt.
        Doc t;
        if (c.selection) select_line(t);
        t.run(c.line);
        // These two checks hold for every row, including those that expect no text.
        EXPECT_FALSE(t.logged("Unknown command")) << c.line;
        EXPECT_FALSE(t.logged("not available")) << c.line;
        const std::string e = c.expect;
        // rfind with position 0 is a starts-with test, and substr(4) drops the prefix: "cmd:ZOOM"
        // is compared with the running command as "ZOOM".
        if (e.rfind("cmd:", 0) == 0) {
            EXPECT_EQ(std::string(t.doc->command_name), e.substr(4)) << c.line;
        } else if (!e.empty()) {
            // The last logged line goes into the failure text, so a mismatch shows what the
            // command said instead.
            EXPECT_TRUE(t.logged(e)) << c.line << " logged " << t.last_log();
        }
    }
}

// The UCS history holds ten entries. Eleven moves push the oldest one out, and the undo loop then
// counts how many can be restored.
TEST(Immediate, UcsHistoryAndTurn)
{
    Doc t;
    // Each point is relative to the origin reached so far, so the x values add up: 0 + 1 + ... +
    // 10 = 55.
    for (int i = 0; i < 11; ++i) t.run("UCS " + std::to_string(i) + ",0,0");
    EXPECT_DOUBLE_EQ(t.doc->ucs_origin.x, 55);  // typed points are read in the moved UCS
    int restored = 0;
    // Twelve tries are two more than the history can serve, so the loop runs into the refusal and
    // would also expose a history that kept too much.
    for (int i = 0; i < 12; ++i) {
        t.run("UCS P");
        if (!t.logged("No previous UCS is stored.")) ++restored;
    }
    EXPECT_EQ(restored, 10);
    EXPECT_DOUBLE_EQ(t.doc->ucs_origin.x, 0);  // the oldest kept is the origin before "1,0,0"
    t.run("UCS W");
    // The angle may follow the axis letter without a space. From the world axes, 30 degrees turns
    // the x axis to (0.866, 0.5).
    t.run("UCS Z30");
    EXPECT_NEAR(t.doc->ucs_x_axis.x, cos(M_PI / 6), 1e-12);
    EXPECT_NEAR(t.doc->ucs_x_axis.y, sin(M_PI / 6), 1e-12);
}

TEST(Immediate, ViewAsksForTheViewWhenTypedAlone)
{
    Doc t;
    t.run("VIEW");  // Space submits the word before its argument in the window
    EXPECT_STREQ(t.doc->command_name, "VIEW");
    // While VIEW is waiting, the next line is its answer and not a new command, so ISO must not
    // reach the command lookup.
    t.run("ISO");
    EXPECT_EQ(t.doc->view_code, 1);
    // An empty command name means that nothing is running: one valid answer ends VIEW.
    EXPECT_STREQ(t.doc->command_name, "");
    EXPECT_FALSE(t.logged("Unknown command: ISO. F1 lists commands."));
    t.run("VIEW FRONT");
    EXPECT_EQ(t.doc->view_code, 2);
    t.run("VIEW");
    // An empty line stands for Enter. It ends the prompt and leaves FRONT, view code 2, in place.
    t.run("");
    EXPECT_STREQ(t.doc->command_name, "") << "Enter at the prompt leaves the view";
    EXPECT_EQ(t.doc->view_code, 2);
}

// A plain factor zooms about the middle of the window: the drawing point shown there must stay
// there, so pan has to change together with scale.
TEST(Immediate, ZoomClampsAndKeepsCentre)
{
    Doc t;
    t.doc->view_scale = 1;
    // With a width of 200 the middle is at x = 100. At scale 1 and pan 30 the drawing x shown
    // there is (100 - 30) / 1 = 70.
    t.doc->view_width = 200, t.doc->view_height = 100;
    t.doc->pan_x = 30, t.doc->pan_y = 20;
    t.run("ZOOM 2");
    EXPECT_DOUBLE_EQ(t.doc->view_scale, 2);
    // Keeping drawing x 70 at the middle under scale 2 needs pan = 100 - 140 = -40.
    EXPECT_DOUBLE_EQ(t.doc->pan_x, 100 - 70 * 2);
    t.run("ZOOM 1e20");
    // A factor that is too large is accepted and clamped to 1e8, unlike the negative factor below,
    // which changes nothing.
    EXPECT_DOUBLE_EQ(t.doc->view_scale, 1e8);
    const double s = t.doc->view_scale;
    t.run("ZOOM -1");
    EXPECT_EQ(t.doc->view_scale, s);
}

TEST(Immediate, StylesAndSettings)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    t.run("STYLE NOTE romans.cxf 2.5 0.8");
    // STYLE with values both stores the style and makes it current, so the current index finds the
    // new record.
    int32_t cur = d->current_text_style;
    EXPECT_STREQ(d->text_styles[cur].name, "NOTE");
    EXPECT_DOUBLE_EQ(d->text_styles[cur].text_height, 2.5);
    while (d->text_style_count < kMaxStyles) t.run("STYLE S" + std::to_string(d->text_style_count) + " f.cxf 1 1");
    // The loop above names each style after the current count, so every pass adds a new one and
    // the table ends exactly full. This name is new as well and has no free slot.
    t.run("STYLE ONEMORE f.cxf 1 1");
    EXPECT_EQ(t.last_log(), "Style limit reached.");
    t.run("WIPEOUTFRAME 2");
    EXPECT_EQ(d->wipeout_frame, 2);
    // Three is the first value above the range. The message repeats the allowed values.
    t.run("WIPEOUTFRAME 3");
    EXPECT_EQ(t.last_log(), "WIPEOUTFRAME must be 0, 1 or 2.");
    t.run("LTSCALE 0.25");
    EXPECT_DOUBLE_EQ(d->ltscale, 0.25);
    t.run("LAYER NEW WALLS");
    // WALLS was just created, so the missing linetype is what causes this refusal.
    t.run("LINETYPE SET nosuch");
    EXPECT_EQ(t.last_log(), "Choose an existing layer and loaded linetype.");
    // LA is enough to pick Layers from the PURGE options. The many text styles made above still
    // count as 0 removed, since only layers are looked at, and WALLS stays because LAYER NEW made
    // it current.
    t.run("PURGE LA");
    EXPECT_EQ(t.last_log(), "PURGE: 0 layouts, 0 dimension styles, 0 text styles, 0 blocks, 0 layers removed.");
}

// EXIT on a changed drawing must not quit. It turns into a running CONFIRM_EXIT command whose
// prompt takes the answer, and quit_requested stays false meanwhile.
TEST(Immediate, UnsavedChangesQuestion)
{
    Doc t;
    // Any change to the drawing would do here; a new layer is enough to make it count as unsaved.
    t.run("LAYER NEW WALLS");
    t.run("EXIT");
    EXPECT_STREQ(t.doc->command_name, "CONFIRM_EXIT");
    EXPECT_STREQ(t.doc->prompt, "Unsaved changes. Save / Discard / Cancel:");
    EXPECT_FALSE(t.doc->quit_requested);
    // Answering Save writes no file here. It only tells the user to cancel and use SAVEAS.
    t.run("S");
    EXPECT_TRUE(t.logged("Use Cancel then SAVEAS before continuing."));
    // A document without changes skips the question and asks to quit at once.
    Doc clean;
    clean.run("EXIT");
    EXPECT_TRUE(clean.doc->quit_requested);
}

// ISOLATE hides the other layers and remembers their state. UNISOLATE has to bring back both the
// visibility and the layer that was current.
TEST(Immediate, IsolateAndRestore)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    t.run("LAYER NEW A");
    t.run("LAYER NEW B");
    t.run("ISOLATE A");
    EXPECT_EQ(t.last_log(), "Isolated layer: A");
    EXPECT_EQ(d->layers[layer_lookup(d, "B")].on, 0);
    // The rename happens while the layer is hidden, so a restore that looked up the remembered
    // name B would miss it.
    t.run("LAYER RENAME B C");
    t.run("UNISOLATE");
    EXPECT_EQ(t.last_log(), "Previous layer visibility restored.");
    EXPECT_EQ(d->layers[layer_lookup(d, "C")].on, 1);
    // NEW B had made this layer current before ISOLATE, and it is current again under its new
    // name.
    EXPECT_EQ(d->current_layer, layer_lookup(d, "C"));
}

TEST(Immediate, DimstyleSetAndBlockWords)
{
    Doc t;
    Drawing *d = &t.doc->drawing;
    // The word TICK is stored as arrow_kind 2. The numbers after it are positional, so their order
    // matters.
    t.run("DIMSTYLE SET ARCH romans.cxf TICK 2.5 0.8 0.6 1.25 3.75 0.6 2 1 1");
    const int32_t i = d->current_dim_style;
    // The index is used on the style array below, so the test stops here if no style became
    // current.
    ASSERT_GE(i, 0);
    EXPECT_TRUE(t.logged("Command: DIMSTYLE SET")) << t.last_log();
    EXPECT_STREQ(d->dim_styles[i].name, "ARCH");
    EXPECT_EQ(d->dim_styles[i].arrow_kind, 2);
    EXPECT_DOUBLE_EQ(d->dim_styles[i].text_height, 2.0);
    // One word too many is refused with the usage line and is not silently dropped.
    t.run("DIMSTYLE SET ARCH romans.cxf TICK 2.5 0.8 0.6 1.25 3.75 0.6 2 1 1 extra");
    EXPECT_TRUE(t.last_log().rfind("DIMSTYLE SET name font", 0) == 0) << t.last_log();

    // This adds the block straight to the drawing, past the command line, so the undo count is
    // read only afterwards as the base for the next check.
    block_append(d, "DOOR", Vec3{0, 0, 0});
    const int32_t undo = t.doc->undo.undo_count;
    // Renaming a block to its own name changes nothing and must not leave an empty undo step.
    t.run("BLOCKRENAME DOOR DOOR");
    EXPECT_EQ(t.doc->undo.undo_count, undo);
    t.run("BLOCKRENAME DOOR *X");
    EXPECT_EQ(t.last_log(), "Enter a valid, unused block name.");
    // A refused name is also reported through pending_severity, with the value 100, besides the
    // logged text.
    EXPECT_EQ(t.doc->pending_severity, 100);
    t.run("BLOCKRENAME DOOR GATE");
    EXPECT_GE(block_lookup(&t.doc->drawing, "GATE"), 0);
    t.run("BLOCKS");
    EXPECT_TRUE(t.logged("GATE"));
    t.run("BLOCKDELETE GATE");
    // A negative index means that no block has that name.
    EXPECT_LT(block_lookup(&t.doc->drawing, "GATE"), 0);
    // UNDO takes back only the deletion. The block returns as GATE, not as DOOR, because the
    // rename was an earlier step of its own.
    t.run("UNDO");
    EXPECT_EQ(t.last_log(), "Undo.");
    EXPECT_GE(block_lookup(&t.doc->drawing, "GATE"), 0);
}

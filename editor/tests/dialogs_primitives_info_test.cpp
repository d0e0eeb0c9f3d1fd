// Primitives and the information dialogs without a window: the palette's keys, clicks and
// previews (drawn, leaving nothing in the drawing), Drawing Properties of an untitled and of a
// saved drawing, Section Properties' buttons and closing, About, and the Text Window's
// selection after the log dropped its oldest lines.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "dialogs/dialogs.h"
#include "dialogs/info_dialogs.h"
#include "dialogs/primitives_dialog.h"
#include "dxf_read_support.h"
#include "modules/module_forms.h"
#include "ops/command_ops.h"
#include "ops_support.h"
#include "output/section_properties.h"
#include "ui/dialog_geometry.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "ui_support.h"

namespace {

// Drives the dialogs through the shell's own key, mouse and frame entry points, so routing and hit
// testing are exercised along with each dialog. The destructor releases the dialog copies while
// the base fixture's app is still alive.
struct InfoFixture : UiFixture {
    InfoFixture() : UiFixture(1280, 800, 0)
    {
        dialogs_install_hooks();
        // The section report reaches the browser through this hook, so it has to be installed
        // before the HTML Report button is clicked.
        info_dialogs_set_report_opener(report_open_browser);
        window_resized(app);
    }
    ~InfoFixture() { dialogs_release(app); }
    Document *doc() { return &app->active_document; }
    DialogState *ds() { return &app->ui.dialog; }
    // An empty log gives an empty string, which avoids reading the entry before the first.
    std::string last_log() { return doc()->log_count ? doc()->message_log[doc()->log_count - 1] : ""; }
    // Looks through the whole kept log for a line starting with the prefix, so lines logged
    // afterwards do not hide it.
    bool logged(const std::string &prefix)
    {
        for (int32_t i = 0; i < doc()->log_count; ++i)
            if (std::string(doc()->message_log[i]).rfind(prefix, 0) == 0) return true;
        return false;
    }
    void key(SDL_Keycode k, uint16_t mod = 0) { shell_key(app, k, mod, false); }
    // Sends a press and a release at the same point. Modifiers are not passed along, so a
    // Shift+click needs SDL_SetModState around the call.
    void click(int32_t x, int32_t y)
    {
        shell_mouse_button(app, x, y, true, 1);
        shell_mouse_button(app, x, y, false, 1);
    }
    // Builds the text directly from the document, so it also works while the dialog is closed.
    std::string properties()
    {
        char text[8192];
        drawprops_text(app, text, sizeof text);
        return text;
    }
    // A closed 10 x 4 rectangle measured by SECTIONPROPS, waiting at its second step.
    void measure()
    {
        // A second call reuses the rectangle at index 0 even after Draw Axes has appended more
        // entities.
        if (doc()->drawing.entities.count == 0)
            entity_list_append(&doc()->drawing.entities,
                               opstest::polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 4, 0, 0}, {0, 4, 0, 0}}, true));
        command_line_execute(doc(), "SECTIONPROPS");
        SectionProperties s{};
        char msg[256];
        // A failed ASSERT in a helper returns from the helper alone, so the tests check the dialog
        // or the command step themselves afterwards.
        ASSERT_TRUE(section_properties_compute(&doc()->drawing, &doc()->drawing.entities.items[0], true, &s, msg,
                                               sizeof msg, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}))
            << msg;
        // The result belongs to entity 0, the rectangle just measured. Both are stored after the
        // command has started, since they are part of its running state.
        doc()->inquiry_entity = 0;
        inquiry_keep_result(doc(), &s);
    }
};

}  // namespace

TEST(DialogPrimitives, KeysWalkTheGridAndEnterStartsTheCommand)
{
    InfoFixture f;
    ui_command(f.app, "primitives");
    ASSERT_EQ(f.app->dialog_id, kDialogPrimitives);
    EXPECT_EQ(f.ds()->selection, 0);
    // Twelve tiles in rows of four, with all moves wrapping modulo 12: Down from 9 gives 13, which
    // wraps to 1, and Up from 1 gives -3, which wraps to 9. Right and Tab add 1, Left and
    // Shift+Tab subtract 1.
    struct Step {
        SDL_Keycode key;
        uint16_t mod;
        int32_t from, to;
    } steps[] = {
        {SDLK_DOWN, 0, 9, 1},  {SDLK_UP, 0, 1, 9},       {SDLK_RIGHT, 0, 11, 0}, {SDLK_LEFT, 0, 0, 11},
        {SDLK_TAB, 0, 3, 4},   {SDLK_TAB, KMOD_SHIFT, 0, 11}, {SDLK_HOME, 0, 7, 0}, {SDLK_END, 0, 2, 11},
        {SDLK_DOWN, 0, 5, 9},
    };
    for (const Step &s : steps) {
        // Setting the start directly keeps the rows independent of each other.
        f.ds()->selection = s.from;
        f.key(s.key, s.mod);
        EXPECT_EQ(f.ds()->selection, s.to) << "key " << s.key << " from " << s.from;
    }
    f.ds()->selection = 11;
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "TUBE");
}

// A wheel notch over an open dialog is one Up (away from the user) or Down; the view keeps its zoom.
TEST(DialogPrimitives, WheelNotchesArriveAsUpAndDown)
{
    InfoFixture f;
    ui_command(f.app, "primitives");
    ASSERT_EQ(f.app->dialog_id, kDialogPrimitives);
    // Compared for exact equality at the end: a zoom in and back out could leave a rounding
    // difference, so the view must not be touched at all.
    const double scale = f.doc()->view_scale;
    f.app->mouse_x = 640;  // over the dialog, in the drawing area
    f.app->mouse_y = 400;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    f.ds()->selection = 1;
    wheel.wheel.y = 1;
    shell_event(f.app, &wheel);
    EXPECT_EQ(f.ds()->selection, 9) << "away from the user: Up";
    // The amount counts notches, so -2 means two Down steps of four: 9 wraps to 1, then goes to 5.
    wheel.wheel.y = -2;
    shell_event(f.app, &wheel);
    EXPECT_EQ(f.ds()->selection, 5) << "two notches towards the user: Down twice";
    EXPECT_EQ(f.app->dialog_id, kDialogPrimitives);
    EXPECT_EQ(f.doc()->view_scale, scale);
}

TEST(DialogPrimitives, TilesDrawWireframesAndClicksStartTheirCommand)
{
    InfoFixture f;
    ui_command(f.app, "PRIMITIVES");
    ui_frame_begin(f.app);
    dialog_draw(f.app);
    for (int32_t n = 0; n < kPrimitiveCount; ++n) {
        const UiRect t = primdlg_tile_rect(f.app, n);
        int32_t ink = 0;
        // Samples every second pixel inside the tile, inset so that its edges are not counted.
        // Each sample that is not white adds 1, and more than 20 are needed for a preview to count
        // as drawn.
        for (int32_t y = t.y + 6; y < t.y + t.h - 26; y += 2)
            for (int32_t x = t.x + 6; x < t.x + t.w - 6; x += 2) ink += f.pixel(x, y) != 0xFFFFFF;
        EXPECT_GT(ink, 20) << primitive_table()[n].label;
    }
    EXPECT_EQ(f.doc()->drawing.entities.count, 0u) << "previews leave no entity";
    // Drawing previews must not mark the document as changed either; an entity added and removed
    // again would pass the count above but could still move the stamp.
    EXPECT_EQ(f.doc()->drawing.change_stamp, 0u);
    // A click on a tile starts that tile's command whatever was selected.
    f.ds()->selection = 0;
    // Tile 10 while tile 0 is selected: CONEFRUSTUM can then come from the click position alone.
    const UiRect cone = primdlg_tile_rect(f.app, 10);
    f.click(cone.x + cone.w / 2, cone.y + cone.h / 2);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "CONEFRUSTUM");
    // Ends the started command, so that the next command name checked cannot be left over from
    // this one.
    f.key(SDLK_ESCAPE);
    // "Start command" starts the selected one; "Close" closes.
    ui_command(f.app, "PRIMITIVES");
    f.ds()->selection = 4;
    // Taken once and used again after reopening, as the dialog comes up in the same place.
    const UiRect r = primdlg_rect(f.app);
    f.click(r.x + r.w - 200, r.y + r.h - 25);
    EXPECT_STREQ(f.doc()->command_name, "TORUS");
    f.key(SDLK_ESCAPE);
    ui_command(f.app, "PRIMITIVES");
    f.click(r.x + r.w - 60, r.y + r.h - 25);
    EXPECT_EQ(f.app->dialog_id, 0);
    // The empty name shows that Close started nothing, although a tile was selected.
    EXPECT_STREQ(f.doc()->command_name, "");
}

TEST(DialogDrawingProperties, UntitledAndSavedDrawings)
{
    InfoFixture f;
    ui_command(f.app, "PROPERTIES");
    ASSERT_EQ(f.app->dialog_id, kDialogDrawingProperties);
    std::string text = f.properties();
    for (const char *line : {"Name: Untitled\n", "Path: Not saved\n", "Size: Not saved\n",
                             "Modified on disk: Unavailable\n", "Created: Unavailable on this filesystem\n",
                             "Objects: 0   Blocks: 0   Definitions: 0\n", "Status: Saved\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    // Its text view: Ctrl+A and Ctrl+C copy it all; a press and a Shift+press select a range.
    ui_frame_begin(f.app);
    dialog_draw(f.app);
    f.key(SDLK_a, KMOD_CTRL);
    f.key(SDLK_c, KMOD_CTRL);
    // SDL hands over an allocated copy that the caller has to release with SDL_free.
    char *clip = SDL_GetClipboardText();
    EXPECT_EQ(std::string(clip), text);
    SDL_free(clip);
    // Read after the draw above, so the clicks use the place where the text was laid out.
    const UiRect view = f.app->ui.text_view.rect;
    f.click(view.x + 2, view.y + 5);
    // The click helper carries no modifiers, so Shift is set as global SDL state and has to be
    // reset, or later input would count as shifted too.
    SDL_SetModState(KMOD_LSHIFT);
    // Characters are 8 pixels wide, so 6 * 8 + 2 falls at column 6. The range from column 0 up to
    // there is the six characters of "Name: ", with the space.
    f.click(view.x + 6 * 8 + 2, view.y + 5);
    SDL_SetModState(KMOD_NONE);
    f.key(SDLK_c, KMOD_CTRL);
    clip = SDL_GetClipboardText();
    EXPECT_EQ(std::string(clip), "Name: ");
    SDL_free(clip);
    EXPECT_EQ(f.app->dialog_id, kDialogDrawingProperties);
    f.key(SDLK_RETURN);
    EXPECT_EQ(f.app->dialog_id, 0);

    std::string dir = dxftest::temp_dir("dialogs");
    std::string path = dir + "/plan.dxf";
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p1 = Vec3{10, 0, 0};
    entity_list_append(&f.doc()->drawing.entities, line);
    ASSERT_TRUE(document_save(f.doc(), path.c_str()));
    text = f.properties();
    EXPECT_NE(text.find("Name: plan.dxf\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Path: " + path + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Size: "), std::string::npos);
    EXPECT_EQ(text.find("Size: Not saved"), std::string::npos);
    EXPECT_NE(text.find("Objects: 1   Blocks: 0   Definitions: 0\nBlock instances: 0"), std::string::npos) << text;
    EXPECT_NE(text.find("Writer version: 2018 (AC1032)   DWG bridge: "), std::string::npos);
    // Moving the stamp away from its value at the save is enough to count as modified; both the
    // objects line and the status line must show it.
    f.doc()->drawing.change_stamp += 1;
    text = f.properties();
    EXPECT_NE(text.find("Definitions: 0   Modified\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Status: Modified\n"), std::string::npos);
    // The Close button and the close box.
    ui_command(f.app, "PROPERTIES");
    ui_frame_begin(f.app);
    dialog_draw(f.app);
    const UiRect fr = f.ds()->frame_rect;
    f.click(fr.x + fr.w - 60, fr.y + 415);
    EXPECT_EQ(f.app->dialog_id, 0);
    ui_command(f.app, "PROPERTIES");
    // The close box is clicked with the frame measured before, since the reopened dialog has the
    // same place and size.
    f.click(fr.x + fr.w - 20, fr.y + 20);
    EXPECT_EQ(f.app->dialog_id, 0);
    dxftest::remove_dir(dir);
}

TEST(DialogSectionProperties, ButtonsAndClosing)
{
    InfoFixture f;
    f.measure();
    ASSERT_STREQ(f.doc()->command_name, "SECTIONPROPS");
    ASSERT_EQ(f.doc()->command_step, 2);
    // No command word opens this dialog: a frame does, when it finds SECTIONPROPS waiting at its
    // second step with a result kept.
    shell_frame(f.app);
    ASSERT_EQ(f.app->dialog_id, kDialogSectionProperties);
    const UiRect r = f.ds()->frame_rect;
    // HTML Report of an untitled drawing: refused, no browser.
    f.click(r.x + 450, r.y + 415);
    EXPECT_STREQ(f.ds()->status, "Save the drawing before exporting its section report.");
    EXPECT_FALSE(f.logged("Report URL: "));
    // Draw Axes keeps the dialog and the command.
    const uint64_t before = f.doc()->drawing.entities.count;
    f.click(r.x + 280, r.y + 415);
    EXPECT_STREQ(f.ds()->status, "Centroidal axes added. Use UNDO to remove them.");
    EXPECT_GT(f.doc()->drawing.entities.count, before);
    shell_frame(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogSectionProperties);
    // Saved: the report is written and its file URL logged under the dummy driver.
    std::string dir = dxftest::temp_dir("dialogs");
    // The report is written beside the drawing, which is why an untitled drawing was refused above
    // and a saved one is needed here.
    ASSERT_TRUE(document_save(f.doc(), (dir + "/part.dxf").c_str()));
    f.click(r.x + 450, r.y + 415);
    EXPECT_EQ(std::string(f.ds()->status), "Saved report: " + dir + "/sectionprops.html");
    EXPECT_TRUE(f.logged("Report URL: file://" + dir + "/sectionprops.html"));
    // The status text is logged after the URL, so it is the last line, and the URL has to be
    // searched for with logged.
    EXPECT_EQ(f.last_log(), "Saved report: " + dir + "/sectionprops.html");
    EXPECT_EQ(access((dir + "/sectionprops.html").c_str(), R_OK), 0);
    // Esc ends the command, so the dialog does not come back.
    f.key(SDLK_ESCAPE);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "");
    // An extra frame is the real check: if the command were still waiting, this frame would open
    // the dialog again.
    shell_frame(f.app);
    EXPECT_EQ(f.app->dialog_id, 0);
    // The Close button does the same.
    f.measure();
    shell_frame(f.app);
    ASSERT_EQ(f.app->dialog_id, kDialogSectionProperties);
    f.click(r.x + r.w - 70, r.y + 415);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.doc()->command_name, "");
    dxftest::remove_dir(dir);
}

TEST(DialogAbout, OpensAndCloses)
{
    InfoFixture f;
    // Three words lead to the same dialog, and the keypad Enter has to close it each time.
    for (const char *word : {"ABOUT", "CREDITS", "@ABOUT"}) {
        ui_command(f.app, word);
        ASSERT_EQ(f.app->dialog_id, kDialogAbout) << word;
        ui_frame_begin(f.app);
        dialog_draw(f.app);
        f.key(SDLK_KP_ENTER);
        EXPECT_EQ(f.app->dialog_id, 0) << word;
    }
    ui_command(f.app, "ABOUT");
    const UiRect r = f.ds()->frame_rect;
    f.click(r.x + 100, r.y + 130);  // the web address
    EXPECT_EQ(f.app->dialog_id, kDialogAbout);
    // Either log line is accepted, because whether there is an address depends on the build. In
    // both cases the click must leave the dialog open.
    EXPECT_TRUE(f.logged("Website: ") || f.logged("This build has no website address."));
    f.click(r.x + 700, r.y + 515);
    EXPECT_EQ(f.app->dialog_id, 0);
}

TEST(DialogTextWindow, SelectsTheKeptLinesAndShiftClicksARange)
{
    InfoFixture f;
    // The log keeps 128 lines, so most of these 300 are dropped. The selection must cover indexes
    // 0 to 127 of what was kept and not the number of lines ever logged.
    for (int i = 0; i < 300; ++i) log_printf(f.doc(), "line %d", i);
    f.key(SDLK_F2);
    ASSERT_EQ(f.app->dialog_id, kDialogTextWindow);
    TextWindowState *tw = &f.app->ui.text_window;
    EXPECT_EQ(tw->select_first, 0);
    EXPECT_EQ(tw->select_last, 127);
    ui_frame_begin(f.app);
    dialog_draw(f.app);
    const UiRect r = textwin_rect(f.app);
    // The dialog's height less 138 pixels holds the list, at 18 pixels a row. The window opens at
    // the end of the log, so the first visible line is 128 - rows.
    const int32_t rows = (r.h - 138) / 18;
    EXPECT_EQ(tw->first_line, 128 - rows);
    f.key(SDLK_HOME);
    EXPECT_EQ(tw->first_line, 0);
    f.click(r.x + 100, r.y + 68 + 18 * 2 + 5);
    EXPECT_EQ(tw->select_first, 2);
    EXPECT_EQ(tw->select_last, 2);
    SDL_SetModState(KMOD_LSHIFT);
    f.click(r.x + 100, r.y + 68 + 18 * 6 + 5);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(tw->select_first, 2);
    EXPECT_EQ(tw->select_last, 6);
    f.key(SDLK_END);
    EXPECT_EQ(tw->first_line, 128 - rows);
    f.key(SDLK_RIGHT);
    EXPECT_EQ(tw->column_offset, 8);
    f.key(SDLK_LEFT);
    // One Right moved 8 columns, so the second Left has nothing to undo and must stop at 0, not go
    // negative.
    f.key(SDLK_LEFT);
    EXPECT_EQ(tw->column_offset, 0);
    f.key(SDLK_a, KMOD_CTRL);
    EXPECT_EQ(tw->select_last, 127);
    f.key(SDLK_F2);
    EXPECT_EQ(f.app->dialog_id, 0);
}

TEST(DialogTextWindow, DragSelectsLinesAndScrollsPastTheList)
{
    InfoFixture f;
    // Fewer lines than the log can hold, so nothing is dropped and the log still has more lines
    // than the list shows.
    for (int i = 0; i < 100; ++i) log_printf(f.doc(), "line %d", i);
    f.key(SDLK_F2);
    ASSERT_EQ(f.app->dialog_id, kDialogTextWindow);
    ui_frame_begin(f.app);
    dialog_draw(f.app);
    // Scrolling to the top makes the row on screen equal to the line index, which the expected
    // numbers below rely on.
    f.key(SDLK_HOME);
    TextWindowState *tw = &f.app->ui.text_window;
    const UiRect r = textwin_rect(f.app);
    const int32_t rows = (r.h - 138) / 18;
    // Sends a motion event whose button mask says whether the left button is held. Unlike the
    // click helper it goes through shell_event, which is where drags are followed.
    auto motion = [&](int32_t y, bool held) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEMOTION;
        ev.motion.x = r.x + 100;
        ev.motion.y = y;
        ev.motion.yrel = 1;
        ev.motion.state = held ? SDL_BUTTON_LMASK : 0;
        shell_event(f.app, &ev);
    };
    const int32_t line3 = r.y + 68 + 18 * 3 + 5;
    shell_mouse_button(f.app, r.x + 100, line3, true, 1);
    motion(line3 + 18 * 4, true);
    EXPECT_EQ(tw->select_first, 3);
    EXPECT_EQ(tw->select_last, 7);
    motion(line3 - 18 * 2, true);  // back above the anchor
    EXPECT_EQ(tw->select_first, 1);
    EXPECT_EQ(tw->select_last, 3);
    // Below the list the view scrolls a line per motion and the selection follows.
    motion(r.y + 68 + 18 * rows + 10, true);
    motion(r.y + 68 + 18 * rows + 10, true);
    EXPECT_EQ(tw->first_line, 2);
    EXPECT_EQ(tw->select_first, 3);
    EXPECT_EQ(tw->select_last, 2 + rows - 1);
    // The release happens below the list and must still end the drag.
    shell_mouse_button(f.app, r.x + 100, r.y + 68 + 18 * rows + 10, false, 1);
    EXPECT_EQ(tw->dragging, 0);
    motion(line3, true);  // after the release a motion selects nothing
    EXPECT_EQ(tw->select_last, 2 + rows - 1);
    // Losing the focus ends a drag that never saw its release.
    shell_mouse_button(f.app, r.x + 100, line3, true, 1);
    EXPECT_EQ(tw->dragging, 1);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    shell_event(f.app, &lost);
    EXPECT_EQ(tw->dragging, 0);
}

// The widget kit drawn into a software renderer: theme colours, press feedback, scrollbars,
// interface text with both fonts, text fields edited through pushed events, dialog geometry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "app/message_log.h"
#include "dialogs/text_edit_dialog.h"
#include "app_test_support.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui_support.h"

namespace {

// Checks widget behaviour by building a UiFixture per test, setting application state directly,
// calling a widget function and reading back pixels, registries or text buffers. Drawing and input
// are linked: ui_button, ui_scrollbar and ui_text_field record where they were drawn, and the
// click functions look up those records, so a test draws first and clicks afterwards. Scrollbars
// and fields are registered with pointers to the caller's own scroll value or text, which is why
// clicks change the tests' local variables. The constant here is bit 24, just above a 24-bit RGB
// value, and marks a colour as direct RGB rather than a palette index.
constexpr int32_t kTrue = 0x1000000;

}  // namespace

// The same index can map differently as a fill and as text: in the dark theme 7 becomes 0x242424
// as a face but 0xF2F2F2 as text, and in the DOS theme 9 turns white as a fill but stays 9 as
// text. Direct RGB input is remapped too, as the 0x505050 text case shows.
TEST(UiTheme, ColourMappingPerTheme)
{
    UiFixture f;
    struct Case {
        int32_t theme, colour;
        bool text;
        int32_t expected;
    } const cases[] = {
        {THEME_DARK, 7, false, kTrue + 0x242424}, {THEME_DARK, 7, true, kTrue + 0xF2F2F2},
        {THEME_DARK, 5, false, kTrue + 0x365D85}, {THEME_DARK, 1, true, kTrue + 0xFF9292},
        {THEME_DARK, 3, false, 3},                {THEME_DARK, kTrue + 0x505050, true, kTrue + 0xA8A8A8},
        {THEME_DOS, 9, false, kTrue + 0xFFFFFF},  {THEME_DOS, 254, false, kTrue + 0xFFFFFF},
        {THEME_DOS, 7, false, 7},                 {THEME_DOS, 8, false, 8},
        {THEME_DOS, 0, true, 0},                  {THEME_DOS, 9, true, 9},
        {THEME_OLD_SCHOOL, 7, false, 7},          {THEME_OLD_SCHOOL, 0, true, 0},
        {5, 7, false, kTrue + 0x242424},  // unknown themes map as dark
    };
    for (const Case &c : cases) {
        f.app->active_document.options.interface_theme = c.theme;
        EXPECT_EQ(ui_color(f.app, c.colour, c.text), c.expected) << "theme " << c.theme << " colour " << c.colour;
    }
    f.app->active_document.options.interface_theme = THEME_DARK;
    // While the view itself is being rendered the theme must not touch colours. The dark theme is
    // set again first because the last case left an unknown theme, and 7 would become 0x242424 if
    // the flag were ignored.
    f.app->screen.view_render_active = 1;
    EXPECT_EQ(ui_color(f.app, 7, false), 7);
    EXPECT_EQ(ui_color(f.app, 0, true), 0);
}

TEST(UiPanel, ButtonFacesRegisterAndShowPressFeedback)
{
    UiFixture f(900, 600, THEME_OLD_SCHOOL);
    ui_frame_begin(f.app);
    // The size limit for a button face is inclusive at 300 by 200. This panel is one pixel too
    // wide and the next one pixel too high, while the 300 by 200 panel below registers, giving a
    // count of 2 together with the OK button.
    ui_panel(f.app, 10, 10, 301, 30, true);
    ui_panel(f.app, 10, 50, 100, 201, true);
    EXPECT_EQ(f.app->ui.hot_rects.count, 0) << "large faces are windows, never buttons";
    ui_panel(f.app, 10, 300, 300, 200, true);
    ui_button(f.app, 400, 10, 80, "OK");
    ui_button(f.app, 400, 10, 80, "OK");
    EXPECT_EQ(f.app->ui.hot_rects.count, 2) << "the same button twice registers once";
    // Each rect has a different x, so duplicate detection does not merge them and the 600 attempts
    // run past the table's limit. Further registrations must then be ignored rather than written
    // beyond the end.
    for (int32_t i = 0; i < 600; ++i) hot_rect_register(f.app, i, 0, 1, 1);
    EXPECT_EQ(f.app->ui.hot_rects.count, kHotRectLimit) << "the 513th rect is dropped";

    // A press 139 ms ago still sinks the face, 140 ms no longer; another dialog never.
    ui_frame_begin(f.app);
    ui_button(f.app, 400, 10, 80, "OK");
    // The point (420, 20) lies inside the button, which spans x 400 to 480 and y 10 to 40. The
    // record also remembers the dialog that was current, and the last case below relies on that.
    ui_press_record(f.app, 420, 20, SDL_GetTicks());
    ASSERT_TRUE(f.app->ui.press.active);
    struct Case {
        uint32_t age;
        int32_t dialog;
        bool pressed;
    } const cases[] = {{139, 0, true}, {140, 0, false}, {0, 0, true}, {0, 4, false}};
    for (const Case &c : cases) {
        // Moving the time stamp back gives the press its age without sleeping. The tick count is
        // in milliseconds.
        f.app->ui.press.time_ms = SDL_GetTicks() - c.age;
        f.app->dialog_id = c.dialog;
        EXPECT_EQ(ui_pressed(f.app, 400, 10, 80, 30), c.pressed) << c.age << " ms, dialog " << c.dialog;
    }
    // Sunken: the top edge is drawn dark (80), raised light (255).
    f.app->dialog_id = 0;
    // The press is stamped afresh, so the panel is drawn inside the 140 ms window. The dialog
    // number had to go back to 0 first, since the last case left it at 4 and the face would not
    // sink.
    f.app->ui.press.time_ms = SDL_GetTicks();
    ui_panel(f.app, 400, 10, 80, 30, true);
    EXPECT_EQ(f.pixel(440, 10), 0x505050u);
    f.app->ui.press.active = 0;
    ui_panel(f.app, 400, 10, 80, 30, true);
    EXPECT_EQ(f.pixel(440, 10), 0xFFFFFFu);
    EXPECT_EQ(f.pixel(440, 20), 0xC0C0C0u);
}

TEST(UiButton, ArrowAndDropDownLabels)
{
    UiFixture f(400, 200, THEME_OLD_SCHOOL);
    ui_button(f.app, 10, 10, 40, "^");
    // An up arrow: its point is at the top (y 15 - 3), its base below (y 15 + 2).
    EXPECT_EQ(f.pixel(30, 25 - 2), 0x000000u);
    // Four pixels left of the centre, row 23 is still outside the triangle while row 26 is inside
    // it. This pair of probes tells an up arrow from a down arrow, which the centre column alone
    // could not.
    EXPECT_NE(f.pixel(26, 25 - 2), 0x000000u);
    EXPECT_EQ(f.pixel(26, 25 + 1), 0x000000u);
    ui_button(f.app, 100, 10, 120, "Layer v");
    // The drop-down arrow sits 14 px left of the right edge.
    EXPECT_EQ(f.pixel(100 + 120 - 14, 25 + 1), 0x000000u);
}

// The last two arguments of ui_scrollbar are the total and the visible rows, so the largest scroll
// value is total minus visible, here 1000 - 10 = 990. Clamping happens during the draw call, even
// when the bar is too short or not needed and no region is registered.
TEST(UiScrollbar, ThumbClampAndClicks)
{
    UiFixture f;
    ui_frame_begin(f.app);
    int32_t scroll = -1;
    ui_scrollbar(f.app, 10, 10, 16, 47, &scroll, 1000, 10);
    EXPECT_EQ(scroll, 0) << "a 47-px bar still clamps";
    EXPECT_EQ(f.app->ui.scroll_regions.count, 0);
    scroll = 5;
    ui_scrollbar(f.app, 10, 10, 16, 132, &scroll, 10, 10);
    EXPECT_EQ(scroll, 0);
    EXPECT_EQ(f.app->ui.scroll_regions.count, 0) << "all rows visible: nothing drawn or registered";

    scroll = 0;
    ui_scrollbar(f.app, 10, 10, 16, 132, &scroll, 1000, 10);
    ASSERT_EQ(f.app->ui.scroll_regions.count, 1);
    UiRect t = scrollbar_thumb(&f.app->ui.scroll_regions.regions[0]);
    // The 132 px bar loses 16 px to each arrow, leaving a 100 px track. A proportional thumb would
    // be 100 * 10 / 1000 = 1 px high, so a minimum of 18 applies. Its top at scroll 0 is 10 + 16 =
    // 26.
    EXPECT_EQ(t.h, 18);
    EXPECT_EQ(t.y, 26);
    EXPECT_TRUE(scrollbar_click(f.app, 15, 100));  // track below the thumb: one page
    EXPECT_EQ(scroll, 10);
    EXPECT_TRUE(scrollbar_click(f.app, 15, 12));   // top arrow: one row
    EXPECT_EQ(scroll, 9);
    scroll = 990;
    EXPECT_TRUE(scrollbar_click(f.app, 15, 135));  // bottom arrow at the last row stays
    EXPECT_EQ(scroll, 990);
    EXPECT_FALSE(scrollbar_click(f.app, 100, 100));
    // Dragging the thumb to the bottom of the track reaches the last row.
    scroll = 0;
    // The press is 4 px below the thumb's top edge, and the drag keeps that grip offset. The thumb
    // can travel 100 - 18 = 82 px, so the pointer at 10 + 16 + 82 + 4 puts it at the very end of
    // the track.
    ASSERT_TRUE(scrollbar_click(f.app, 15, 30));
    ASSERT_TRUE(f.app->ui.scroll_regions.dragging);
    scrollbar_drag(f.app, 10 + 16 + 82 + 4);
    EXPECT_EQ(scroll, 990);
    // The wheel works with the pointer 700 px left of the bar, over the content it scrolls, as
    // long as the height matches. One notch up moves three rows: 990 becomes 987.
    EXPECT_TRUE(scrollbar_wheel(f.app, 15 - 700, 50, 1));
    EXPECT_EQ(scroll, 987);
}

TEST(UiText, LineHeightsOfFaceAndBitmapFont)
{
    // An empty working directory keeps the second pass from finding a font face by relative path,
    // which forces the bitmap font.
    app_test::TempDir empty;
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    for (int face = 1; face >= 0; --face) {
        SCOPED_TRACE(face ? "fonts/UI.ttf" : "bitmap font");
        // The font choice outlives a fixture, so it is dropped before each pass. Without this the
        // second pass would still draw with the face loaded in the first.
        ui_text_font_reset();
        if (!face) {
            ASSERT_EQ(chdir(empty.path.c_str()), 0);
        }
        {
            UiFixture f(200, 100, THEME_OLD_SCHOOL);
            if (face) {
                // The face beside the program (the tests run in the build tree).
                str_copy_bounded(f.app->base_folder, sizeof f.app->base_folder, MIRELKAN_BUILD_DIR "/");
            }
            EXPECT_EQ(ui_text_face_loaded(f.app), face == 1) << "fonts/UI.ttf must be in " MIRELKAN_BUILD_DIR;
            ui_text(f.app, 10, 10, "H\nH", 7);
            int32_t first = -1, second = -1;
            for (int32_t y = 0; y < 100; ++y) {
                bool ink = f.row_has_ink(y, 10, 18, 0);
                if (ink && first < 0) first = y;
                // Ink more than 12 rows below the first inked row is taken as the second line.
                // Nearer rows may still belong to the first H and would give a false line height.
                if (ink && first >= 0 && y > first + 12 && second < 0) second = y;
            }
            ASSERT_GE(first, 0);
            ASSERT_GE(second, 0);
            EXPECT_EQ(second - first, face ? kUiFaceLineHeight : kUiBitmapLineHeight);
            EXPECT_TRUE(f.row_has_ink(first + 2, 10, 18, 0));
            // Nothing may be drawn right of the 8 px cell in this row, so a single H keeps to its
            // column whichever font is in use.
            for (int32_t x = 18; x < 40; ++x) EXPECT_EQ(f.pixel(x, first + 2), 0u) << x;
        }
        ASSERT_EQ(chdir(here), 0);
    }
    // Later tests must not inherit the bitmap fallback chosen while the working directory was
    // empty.
    ui_text_font_reset();
}

// A glyph is 14 bytes, one per pixel row from the top, and the lowest bit is the rightmost column.
// Codes without a glyph of their own must still return 14 readable bytes: 127 to 159 share the
// box, while the control code 7 and the far code point 0x263A share a question mark.
TEST(UiText, BitmapGlyphRules)
{
    const uint8_t *box = ui_font_glyph(127);
    for (uint32_t cp = 128; cp <= 159; ++cp) EXPECT_EQ(memcmp(ui_font_glyph(cp), box, 14), 0) << cp;
    int32_t ink = 0;
    for (int32_t r = 0; r < 14; ++r) ink += box[r] != 0;
    EXPECT_GT(ink, 4) << "a hollow box, not a blank";
    for (uint32_t cp : {32u, 160u, 173u})
        for (int32_t r = 0; r < 14; ++r) EXPECT_EQ(ui_font_glyph(cp)[r], 0) << cp;
    const uint8_t *q = ui_font_glyph('?'), *beyond = ui_font_glyph(0x263A), *control = ui_font_glyph(7);
    EXPECT_EQ(beyond[0], 0);
    // Row 0 is checked apart because it has to be blank in the substitute glyph. The other 13 rows
    // are compared with the real question mark.
    EXPECT_EQ(memcmp(beyond + 1, q + 1, 13), 0);
    EXPECT_EQ(memcmp(control, beyond, 14), 0);
    for (uint32_t cp = 33; cp <= 126; ++cp) {
        int32_t set = 0;
        for (int32_t r = 0; r < 14; ++r) {
            set += ui_font_glyph(cp)[r] != 0;
            // The empty last column is the gap between neighbouring characters, as glyphs stand 8
            // px apart.
            EXPECT_EQ(ui_font_glyph(cp)[r] & 1, 0) << "rightmost column empty, code " << cp;
        }
        EXPECT_GT(set, 0) << "printable ASCII has ink, code " << cp;
    }
}

TEST(UiText, ClipCutsAtWholeCharacters)
{
    ui_text_font_reset();
    UiFixture f(100, 40, THEME_OLD_SCHOOL);
    // Recording only (no renderer): each drawn pixel is a point.
    SDL_Renderer *keep = f.app->renderer;
    // With the renderer taken away, drawing goes to the recorder, and the number of points
    // measures how much text was drawn. Two texts can then be compared without reading pixels.
    f.app->renderer = nullptr;
    CanvasRecorder rec{};
    f.app->screen.recorder = &rec;
    auto points = [&](const char *text, int32_t max) {
        // The count restarts for each text and is read after the flush, so one result never
        // includes points of an earlier call. INT32_MAX stands for the unclipped function.
        rec.count = 0;
        if (max == INT32_MAX) ui_text(f.app, 0, 0, text, 7);
        else ui_text_clip(f.app, 0, 0, text, 7, max);
        canvas_flush(f.app);
        return rec.count;
    };
    size_t a = points("a", INT32_MAX);
    ASSERT_GT(a, 0u);
    // The limit counts bytes, not characters. The text has 3 bytes, and a limit of 2 would split
    // the accented letter, so the whole letter is left out and the result equals a plain "a".
    EXPECT_EQ(points("a\xC3\xA9", 2), a) << "the cut falls before the two-byte character";
    EXPECT_GT(points("a\xC3\xA9", 3), a);
    EXPECT_EQ(points("abc", 0), 0u);
    EXPECT_EQ(points("abc", -5), 0u);
    EXPECT_EQ(points("abc", 99), points("abc", INT32_MAX));
    // The recorder is detached before its memory is freed, because the application would otherwise
    // keep a pointer to it. The renderer goes back before the fixture ends.
    f.app->screen.recorder = nullptr;
    canvas_recorder_free(&rec);
    f.app->renderer = keep;
}

TEST(UiTextField, InsertionLimitsPasteAndCaretClicks)
{
    UiFixture f;
    DialogState *ds = &f.app->ui.dialog;
    f.app->dialog_id = 7;
    // Both the typing flag and a focused field are needed to send typed text and pasted text to a
    // dialog's draft.
    ds->typing = 1;
    ds->focused_field = 2;
    char *draft = ds->fields[2];
    std::string full(95, 'x');
    strcpy(draft, full.c_str());
    f.push_text("y");
    f.pump();
    EXPECT_EQ(std::string(draft), full) << "a 95-byte draft takes nothing more";
    SDL_SetClipboardText("abcd");
    f.push_key(SDLK_v, KMOD_LCTRL);
    f.pump();
    EXPECT_EQ(std::string(draft), full) << "an over-long paste inserts nothing";
    // With 3 bytes selected a 3-byte paste fits.
    f.app->ui.text_fields.anchor = 92;
    // The caret stands at 95 and the anchor at 92, so the selection frees three bytes and the
    // length ends at 95 - 3 + 3 = 95. The tab must arrive as a blank, since the field holds a
    // single line.
    SDL_SetClipboardText("a\tb");
    f.push_key(SDLK_v, KMOD_LCTRL);
    f.pump();
    EXPECT_EQ(std::string(draft), std::string(92, 'x') + "a b");

    // Clicks: 3 px in puts the caret at 0, 4 px after the first character.
    strcpy(draft, "hello");
    ui_frame_begin(f.app);
    // Drawing the field registers its rectangle and its buffer, and field_click finds it by them.
    // Characters are 8 px wide and a click goes to the nearest boundary: 24 px in gives (24 + 4) /
    // 8 = 3.
    ui_text_field(f.app, 100, 100, 100, 18, draft, false, 0);
    EXPECT_TRUE(field_click(f.app, 103, 105, false));
    EXPECT_EQ(f.app->ui.text_fields.caret, 0u);
    EXPECT_TRUE(field_click(f.app, 104, 105, false));
    EXPECT_EQ(f.app->ui.text_fields.caret, 1u);
    EXPECT_TRUE(field_click(f.app, 124, 105, true));
    EXPECT_EQ(f.app->ui.text_fields.caret, 3u);
    EXPECT_EQ(f.app->ui.text_fields.anchor, 1u) << "Shift keeps the anchor";
    EXPECT_FALSE(field_click(f.app, 300, 105, false));
}

TEST(UiTextField, EditingKeys)
{
    UiFixture f;
    Document *doc = &f.app->active_document;
    TextFieldRegistry *tf = &f.app->ui.text_fields;
    doc->command_line[0] = 0;
    // A false result means the key was not used and the caller may give it another meaning. Once
    // the line holds text, the same key selects all of it.
    EXPECT_FALSE(field_edit_key(f.app, SDLK_a, KMOD_LCTRL)) << "Ctrl+A on an empty command line is the shell's";
    EXPECT_FALSE(field_edit_key(f.app, SDLK_DELETE, 0));
    f.push_text("x");
    f.pump();
    EXPECT_TRUE(field_edit_key(f.app, SDLK_a, KMOD_LCTRL));
    EXPECT_EQ(tf->anchor, 0u);
    EXPECT_EQ(tf->caret, 1u);

    strcpy(doc->command_line, "line two words");
    // Text written straight into the buffer bypasses the field's state, so focus is set again
    // before caret and anchor are placed by hand. Focusing puts the caret at the end of the text,
    // which the Backspace step further down depends on.
    field_focus(f.app, doc->command_line);
    tf->caret = 7;
    tf->anchor = 2;
    EXPECT_TRUE(field_edit_key(f.app, SDLK_LEFT, 0));
    EXPECT_EQ(tf->caret, 2u) << "Left collapses a selection to its start, no further";
    EXPECT_EQ(tf->anchor, 2u);
    // In "line two words" the words start at 0, 5 and 9. From 2 the caret goes to 5; the next
    // step, with Shift, goes on to 9 and leaves the anchor at 5 as the start of a selection.
    EXPECT_TRUE(field_edit_key(f.app, SDLK_RIGHT, KMOD_LCTRL));
    EXPECT_EQ(tf->caret, 5u) << "word right: to the end of the word and over the blank";
    EXPECT_TRUE(field_edit_key(f.app, SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT));
    EXPECT_EQ(tf->caret, 9u);
    EXPECT_EQ(tf->anchor, 5u);
    EXPECT_TRUE(field_edit_key(f.app, SDLK_LEFT, KMOD_LCTRL));
    EXPECT_EQ(tf->caret, 5u);
    EXPECT_TRUE(field_edit_key(f.app, SDLK_END, 0));
    strcpy(doc->command_line, "caf\xC3\xA9");
    field_focus(f.app, doc->command_line);
    f.push_key(SDLK_BACKSPACE);
    f.pump();
    EXPECT_STREQ(doc->command_line, "caf") << "Backspace removes both bytes of the character";
    f.push_key(SDLK_HOME);
    f.push_key(SDLK_DELETE);
    f.pump();
    EXPECT_STREQ(doc->command_line, "af");
    // Ctrl+X cuts the selection to the clipboard.
    tf->anchor = 0;
    tf->caret = 2;
    EXPECT_TRUE(field_edit_key(f.app, SDLK_x, KMOD_RCTRL));
    EXPECT_STREQ(doc->command_line, "");
    // SDL hands out a copy of the clipboard text that the caller must release with SDL_free.
    char *clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "af");
    SDL_free(clip);
}

TEST(UiTextField, LongBufferKeepsTheCaretWhereTheEditIs)
{
    // The Edit Text dialog's 8,192-byte text: an edit in the middle of a 5,000-byte text stays
    // there instead of jumping to the end on every keystroke.
    UiFixture f;
    static char text[8192];
    std::string body(5000, 'a');
    strcpy(text, body.c_str());
    field_focus(f.app, text);
    TextFieldRegistry *tf = &f.app->ui.text_fields;
    // Equal caret and anchor mean that nothing is selected, so the insertion replaces no text.
    tf->caret = tf->anchor = 10;
    ASSERT_TRUE(field_insert(f.app, text, sizeof text, "X"));
    // The second insertion shows that the first one moved the caret from 10 to 11. Had it jumped
    // to the end, Y would stand after the 5,000 letters instead of next to X.
    ASSERT_TRUE(field_insert(f.app, text, sizeof text, "Y"));
    EXPECT_EQ(std::string(text, 13), "aaaaaaaaaaXYa");
    // Ctrl+A and Ctrl+C in the dialog's long field copy all of it, far past the size of the command
    // line and of the field's edit copy; the command line then copies its own text alone.
    DialogState *ds = &f.app->ui.dialog;
    f.app->dialog_id = kDialogEditText;
    ds->typing = 1;
    // No numbered draft is focused, so the editing keys go to the long field, whose buffer and
    // size the dialog state carries.
    ds->focused_field = -1;
    ds->long_field = text;
    ds->long_field_size = sizeof text;
    EXPECT_TRUE(field_edit_key(f.app, SDLK_a, KMOD_LCTRL));
    EXPECT_TRUE(field_edit_key(f.app, SDLK_c, KMOD_LCTRL));
    char *clip = SDL_GetClipboardText();
    EXPECT_EQ(strlen(clip), 5002u);
    EXPECT_STREQ(clip, text);
    SDL_free(clip);
    f.app->dialog_id = 0;
    ds->typing = 0;
    // The pointer is cleared along with the dialog number and the typing flag, so that the keys
    // below reach the command line again.
    ds->long_field = nullptr;
    strcpy(f.app->active_document.command_line, "short");
    field_edit_key(f.app, SDLK_c, KMOD_LCTRL);  // no selection: the clipboard keeps the long text
    clip = SDL_GetClipboardText();
    EXPECT_EQ(strlen(clip), 5002u);
    SDL_free(clip);
    EXPECT_TRUE(field_edit_key(f.app, SDLK_a, KMOD_LCTRL));
    EXPECT_TRUE(field_edit_key(f.app, SDLK_c, KMOD_LCTRL));
    clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "short");
    SDL_free(clip);
}

TEST(UiTextField, ScrollKeepsTheCaretVisible)
{
    UiFixture f;
    char *line = f.app->active_document.command_line;
    strcpy(line, "abcdefghijklmnopqrstuvwxyz");
    field_focus(f.app, line);
    TextFieldRegistry *tf = &f.app->ui.text_fields;
    // The 100 px field shows 12 columns, numbered 0 to 11. A caret at 11 still fits; at 12 it
    // needs a column of its own, and a scroll of 1 puts it in the last one. The scroll is adjusted
    // while drawing, hence a draw after each caret move.
    tf->caret = tf->anchor = 11;
    ui_frame_begin(f.app);
    ui_text_field(f.app, 10, 10, 100, 18, line, true, 0);  // 12 columns
    EXPECT_EQ(tf->scroll, 0u);
    tf->caret = tf->anchor = 12;
    ui_text_field(f.app, 10, 10, 100, 18, line, true, 0);
    EXPECT_EQ(tf->scroll, 1u) << "past column 12 the text scrolls by one character";
    tf->caret = tf->anchor = 0;
    ui_text_field(f.app, 10, 10, 100, 18, line, true, 0);
    EXPECT_EQ(tf->scroll, 0u);
}

// Surrounding blanks and tabs are accepted, but the whole remaining text must be a finite number.
// Blanks alone count as 0, whereas an empty string is refused.
TEST(UiTextField, ParseNumber)
{
    struct Case {
        const char *text;
        bool ok;
        double value;
    } const cases[] = {
        {"2.5 ", true, 2.5}, {" 2.5\t", true, 2.5}, {"   ", true, 0},      {"-1e3", true, -1000},
        {"2.5x", false, 0},  {"", false, 0},         {"1e999", false, 0}, {"inf", false, 0},
        {"nan", false, 0},   {"x", false, 0},
    };
    for (const Case &c : cases) {
        // The starting value of 42 shows that a failed parse leaves the caller's variable
        // untouched.
        double v = 42;
        EXPECT_EQ(field_parse_number(c.text, &v), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(v, c.ok ? c.value : 42) << '"' << c.text << '"';
    }
}

// Without a dialog, input belongs to the command line. With one open it goes to the focused draft
// or nowhere: field_active returns null for fields that take no typing and never falls back to the
// command line.
TEST(UiTextField, RoutingAndRegistryReset)
{
    UiFixture f;
    size_t size = 0;
    EXPECT_EQ(field_active(f.app, &size), f.app->active_document.command_line);
    EXPECT_EQ(size, kCommandLineSize);
    DialogState *ds = &f.app->ui.dialog;
    struct Case {
        int32_t dialog;
        uint8_t typing;
        int32_t focus;
        const char *field0;
        bool draft;
    } const cases[] = {
        {1, 1, 4, "", true},  {1, 0, 4, "", false}, {16, 1, 0, "", false}, {18, 1, 0, "", false},
        {11, 1, 0, "", false}, {10, 1, 0, "", false}, {10, 1, 1, "", true}, {3, 1, 14, "", false},
        {3, 1, 13, "", true}, {7, 1, 3, "P", false}, {7, 1, 3, "R", true}, {1, 1, 43, "", false},
    };
    for (const Case &c : cases) {
        f.app->dialog_id = c.dialog;
        ds->typing = c.typing;
        ds->focused_field = c.focus;
        // The first draft can decide whether another one is editable. In dialog 7, field 3 is
        // closed to typing when field 0 holds "P" and open when it holds "R".
        strcpy(ds->fields[0], c.field0);
        char *target = field_active(f.app, &size);
        EXPECT_EQ(target, c.draft ? ds->fields[c.focus] : nullptr) << "dialog " << c.dialog << " focus " << c.focus;
    }
    // A Space that pressed a button never reaches the next field.
    f.app->dialog_id = 1;
    ds->typing = 1;
    ds->focused_field = 4;
    ds->fields[4][0] = 0;
    // The flag works for one Space. The first call uses it up and inserts nothing, the second
    // types normally, so the draft ends with a single blank.
    ds->swallow_space = 1;
    text_input(f.app, " ");
    text_input(f.app, " ");
    EXPECT_STREQ(ds->fields[4], " ");
    // After the owner goes, no registered field or scrollbar writes through its pointer.
    ui_frame_begin(f.app);
    int32_t scroll = 0;
    ui_text_field(f.app, 10, 10, 100, 18, ds->fields[4], true, 0);
    ui_scrollbar(f.app, 200, 10, 16, 200, &scroll, 100, 10);
    // The registered entries hold the addresses of a draft and of the local scroll variable. Both
    // clicks below land inside the old rectangles, so they would still hit if the reset left the
    // entries in place.
    ui_registries_reset(f.app);
    EXPECT_FALSE(field_click(f.app, 20, 15, false));
    EXPECT_FALSE(scrollbar_click(f.app, 205, 100));
    EXPECT_EQ(f.app->ui.text_fields.focused, nullptr);
}

TEST(UiTextView, WrapsAndLimitsLines)
{
    UiFixture f;
    f.app->dialog_id = 16;
    std::string text(45, 'a');
    ui_text_view(f.app, 10, 10, 160, 200, text.c_str());
    const TextViewState *tv = &f.app->ui.text_view;
    // The 160 px width holds 20 characters of 8 px, so 45 letters wrap into 20 + 20 + 5.
    ASSERT_EQ(tv->line_count, 3);
    EXPECT_EQ(tv->line_starts[1], 20u);
    // The point is 28 px from the left edge on the second line, which rounds to column (28 + 4) /
    // 8 = 4 and gives offset 20 + 4 = 24.
    EXPECT_EQ(text_view_hit(f.app, 10 + 8 * 3 + 4, 10 + 25), 24u);
    // Below the last line the hit is the end of the text, whatever the x position; column 0 of the
    // last line would have given 40.
    EXPECT_EQ(text_view_hit(f.app, 12, 10 + 500), 45u);
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "l\n";
    ui_text_view(f.app, 10, 10, 160, 200, many.c_str());
    // Lines beyond the limit are dropped, so the array of line starts is not overrun.
    EXPECT_EQ(tv->line_count, kTextViewLineLimit);
    std::string blank = "a\n\nb";
    ui_text_view(f.app, 10, 10, 160, 200, blank.c_str());
    EXPECT_EQ(tv->line_count, 3) << "an empty line counts";
}

TEST(UiTextWindow, OpensOnTheNewestLinesAndCopies)
{
    UiFixture f(1280, 800);
    Document *doc = &f.app->active_document;
    for (int i = 0; i < 300; ++i) log_printf(doc, "line %d", i);
    // The log keeps the newest kLogLines entries, so line numbers in the window count from the
    // oldest line still held, not from the first one ever written.
    ASSERT_EQ(doc->log_count, kLogLines);
    f.app->open_menu = 3;
    textwin_open(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogTextWindow);
    EXPECT_EQ(f.app->open_menu, -1);
    const TextWindowState *tw = &f.app->ui.text_window;
    EXPECT_EQ(tw->select_first, 0);
    EXPECT_EQ(tw->select_last, kLogLines - 1);
    UiRect r = textwin_rect(f.app);
    EXPECT_EQ(r.h, 680);
    // Of the 680 px height, 138 are not available for lines, and at 18 px a line (680 - 138) / 18
    // = 30 fit. The view therefore starts 30 lines before the end.
    EXPECT_EQ(tw->first_line, kLogLines - (680 - 138) / 18);
    textwin_copy(f.app, false);
    EXPECT_STREQ(f.app->ui.dialog.status, "Text copied to clipboard.");
    char *clip = SDL_GetClipboardText();
    std::string copied = clip;
    SDL_free(clip);
    EXPECT_EQ(copied.substr(copied.size() - 8), "line 299");
    // Line breaks stand between lines and not after the last, hence one fewer than the number of
    // lines. The whole log is copied because opening the window selects all of it.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), kLogLines - 1);
}

TEST(UiGeometry, FramesFollowTheWindowAndTheDrag)
{
    UiFixture f(900, 600);
    f.app->dialog_id = 1;
    UiRect r = layerdlg_rect(f.app);
    EXPECT_EQ(r.w, 876);
    EXPECT_EQ(r.x, 12);
    EXPECT_EQ(r.h, 560);
    // Drag offsets are kept per dialog, indexed by dialog number, and shift the frame together
    // with everything placed relative to it. The list moves by the same 30 and -5 as its frame.
    f.app->ui.dialog.drag_offset[1].dx = 30;
    f.app->ui.dialog.drag_offset[1].dy = -5;
    UiRect moved = layerdlg_list_rect(f.app);
    EXPECT_EQ(moved.x, 12 + 30 + 20);
    EXPECT_EQ(moved.y, 20 - 5 + 52);
    f.app->dialog_id = 4;
    // Cells are 20 by 22 px with columns 22 px apart, and the next column holds the number ten
    // higher. Zero is the answer for a miss, as the gap beside cell 10 shows.
    UiRect cell = acidlg_cell_rect(f.app, 10);
    EXPECT_EQ(acidlg_cell_hit(f.app, cell.x, cell.y), 10);
    EXPECT_EQ(acidlg_cell_hit(f.app, cell.x + 19, cell.y + 21), 10);
    EXPECT_EQ(acidlg_cell_hit(f.app, cell.x + 20, cell.y + 5), 0) << "the 2 px gap right of cell 10";
    EXPECT_EQ(acidlg_cell_hit(f.app, cell.x + 22, cell.y), 20);
    // Dimension Styles: buttons 4, 5, 6 end 206, 114 and 22 px from the right edge.
    f.app->dialog_id = 3;
    UiRect dim = dimdlg_rect(f.app);
    for (int32_t n = 4; n <= 6; ++n) {
        UiRect b = dimdlg_button_rect(f.app, n);
        EXPECT_EQ(dim.x + dim.w - (b.x + b.w), 206 - 92 * (n - 4));
    }
    // Page Setup on a short window: rows move up and narrow controls do not fit.
    UiFixture small(300, 300);
    small.app->dialog_id = 20;
    UiRect ctl;
    EXPECT_FALSE(pagesetup_control_rect(small.app, 4, &ctl));
    EXPECT_TRUE(pagesetup_control_rect(small.app, 16, &ctl));
    // Control 16 must sit less than 106 px below the top of the frame, which shows that its row
    // has moved up to fit the 300 px window.
    EXPECT_LT(ctl.y, pagesetup_rect(small.app).y + 106);
}

TEST(UiDialogFrame, CaptionAndFrameRecord)
{
    UiFixture f(900, 600, THEME_OLD_SCHOOL);
    f.app->dialog_id = 11;
    ui_dialog_frame(f.app, 100, 100, 400, 300, "About MIRELKAN");
    // The frame is stored under the number of the open dialog. An open file dialog takes a slot of
    // its own, although the dialog number is still 11 when the second frame is drawn.
    EXPECT_EQ(f.app->ui.dialog.frame_slot, 11);
    EXPECT_EQ(f.app->ui.dialog.frame_rect.w, 400);
    EXPECT_EQ(f.pixel(300, 108), 0x000080u) << "navy title bar";
    // The last argument is the background colour to ignore, so ink here means any pixel that is
    // not navy.
    EXPECT_TRUE(f.row_has_ink(120, 118, 130, 0x000080)) << "caption text in the bar";
    f.app->ui.file_dialog_open = 1;
    ui_dialog_frame(f.app, 100, 100, 400, 300, "Open");
    EXPECT_EQ(f.app->ui.dialog.frame_slot, kFileDialogSlot);
}

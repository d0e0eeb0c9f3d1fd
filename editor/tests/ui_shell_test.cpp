// The workspace shell without a window: frame geometry, title, keys and history, menus,
// interface commands, the Unsaved changes question and the progress box.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/alias.h"
#include "app/command_line.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

// An empty log gives an empty string instead of reading the entry before the first. The text is
// returned as a copy, so it stays valid while later commands add lines.
std::string last_log(const Application *app)
{
    const Document *d = &app->active_document;
    return d->log_count ? d->message_log[d->log_count - 1] : "";
}

// The text replaces whatever the command line held and Enter goes through shell_key. No text
// events are sent, so blanks in the text do not act as Enter. An empty text is a bare Enter, which
// ends a running LINE.
void type_line(Application *app, const char *text)
{
    str_copy_bounded(app->active_document.command_line, kCommandLineSize, text);
    shell_key(app, SDLK_RETURN, 0, false);
}

}  // namespace

TEST(UiShellFrame, GeometryTitleAndCommandArea)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    // In a window 600 high the view covers rows 56 to 503, which is 448 rows, and leaves 96 rows
    // below it. The checks that follow probe the first and last row inside and the rows just
    // outside.
    EXPECT_EQ(doc->view_width, 900);
    EXPECT_EQ(doc->view_height, 448);
    EXPECT_TRUE(shell_in_view(f.app, 0, 56));
    EXPECT_TRUE(shell_in_view(f.app, 899, 503));
    EXPECT_FALSE(shell_in_view(f.app, 10, 504));
    EXPECT_FALSE(shell_in_view(f.app, 10, 55));
    // A frame has to be drawn before the pixels are read.
    shell_frame(f.app);
    EXPECT_EQ(f.pixel(800, 10), 0x303030u) << "menu bar in the dark theme";
    EXPECT_EQ(f.pixel(890, 504 + 2), 0x202020u) << "the command area starts at 504";
    EXPECT_EQ(f.pixel(890, 503), 0x000000u) << "the view ends at 503";
    shell_release(f.app);

    char title[kWindowTitleSize];
    shell_window_title(f.app, title, sizeof title);
    EXPECT_STREQ(title, "MIRELKAN 27-RC2 : Untitled");
    // The title shows what follows the last separator, and a backslash counts as one on this
    // platform too.
    str_copy_bounded(doc->file_path, sizeof doc->file_path, "C:\\plans\\a.dxf");
    shell_window_title(f.app, title, sizeof title);
    EXPECT_STREQ(title, "MIRELKAN 27-RC2 : a.dxf");
    // The tab count and index are set by hand without making tabs. The index counts from zero, so
    // 1 is shown as 2 of 3, and the count goes back to 0 before the fixture is torn down.
    f.app->document_count = 3;
    f.app->active_index = 1;
    shell_window_title(f.app, title, sizeof title);
    EXPECT_STREQ(title, "MIRELKAN 27-RC2 : a.dxf [2/3]");
    f.app->document_count = 0;
}

TEST(UiShellKeys, HistoryRepeatsAndSpace)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    CommandHistory *h = &f.app->ui.history;
    history_add(f.app, "ZOOM E");
    history_add(f.app, "ZOOM E");
    EXPECT_EQ(h->count, 1) << "a repeated line is kept once";
    // With ZOOM E already kept, these hundred lines make 101. The oldest entry leaves, so L0 moves
    // to the front and the count stops at 100.
    for (int i = 0; i < 100; ++i) {
        char line[16];
        snprintf(line, sizeof line, "L%d", i);
        history_add(f.app, line);
    }
    EXPECT_EQ(h->count, 100);
    EXPECT_STREQ(h->lines[0], "L0") << "the 101st line dropped the first";
    EXPECT_STREQ(h->lines[99], "L99");
    // Recall must set this text aside when Up replaces it, so that Down past the newest entry can
    // bring it back.
    strcpy(doc->command_line, "typed");
    shell_key(f.app, SDLK_UP, 0, false);
    EXPECT_STREQ(doc->command_line, "L99");
    shell_key(f.app, SDLK_DOWN, 0, false);
    EXPECT_STREQ(doc->command_line, "typed") << "Down at the end shows the line typed before recall";
    doc->command_line[0] = 0;

    uint8_t grid = doc->grid_on;
    shell_key(f.app, SDLK_F7, 0, false);
    shell_key(f.app, SDLK_F7, 0, true);
    shell_key(f.app, SDLK_F7, 0, true);
    EXPECT_NE(doc->grid_on, grid) << "F7 with key repeat toggles once";

    // Three answers bring TEXT to step 3, where the string itself is entered.
    type_line(f.app, "TEXT");
    ASSERT_STREQ(doc->command_name, "TEXT");
    type_line(f.app, "0,0");
    type_line(f.app, "2.5");
    type_line(f.app, "0");
    ASSERT_EQ(doc->command_step, 3);
    strcpy(doc->command_line, "two");
    // This is the key press alone; the blank would arrive as a separate text event. The line
    // therefore stays "two", and an unchanged step shows that it was not submitted.
    shell_key(f.app, SDLK_SPACE, 0, false);
    EXPECT_STREQ(doc->command_line, "two") << "Space in TEXT step 3 is text, not Enter";
    EXPECT_EQ(doc->command_step, 3);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_STREQ(doc->command_name, "");
}

// Keys typed on the command line leave the kept view as drawn: only a change of the drawing,
// the view, the selection or the display draws it anew.
TEST(UiShellKeys, TypingOnTheCommandLineKeepsTheView)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    for (int i = 0; i < 50; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p1 = Vec3{10.0 + i, 5.0 * i, 0};
        entity_list_append(&doc->drawing.entities, e);
    }
    history_add(f.app, "ZOOM E");
    shell_frame(f.app);
    ASSERT_NE(f.app->ui.shell.view_texture, nullptr);
    // This is a reference, so it follows the counter as frames are drawn, while the copy taken
    // below stays fixed for comparison.
    const uint64_t &renders = f.app->ui.shell.view_renders;
    // Each key is followed by a frame, so a redraw that it causes is counted before the next
    // check.
    auto key = [&](SDL_Keycode k, uint16_t mod) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = k;
        ev.key.keysym.mod = mod;
        shell_event(f.app, &ev);
        shell_frame(f.app);
    };
    // Each character is sent as a key press and then as a text event, the order in which SDL
    // reports typing. SDL's key codes for letters are the lower-case ones, hence the conversion.
    auto type = [&](const char *text) {
        for (const char *c = text; *c; ++c) {
            key(*c == ' ' ? SDLK_SPACE : (SDL_Keycode)std::tolower((unsigned char)*c), 0);
            SDL_Event ev{};
            ev.type = SDL_TEXTINPUT;
            ev.text.text[0] = *c;
            shell_event(f.app, &ev);
            shell_frame(f.app);
        }
    };
    const uint64_t drawn = renders;
    type("LINEX");
    EXPECT_STREQ(doc->command_line, "LINEX");
    key(SDLK_BACKSPACE, 0);
    for (SDL_Keycode k : {SDLK_LEFT, SDLK_RIGHT, SDLK_HOME, SDLK_END, SDLK_LSHIFT, SDLK_F5}) key(k, 0);
    key(SDLK_LEFT, KMOD_SHIFT);
    // With text on the command line Ctrl+A stays within that line. The same keys at the end of
    // this test, on an empty line, select the entities and cost one redraw.
    key(SDLK_a, KMOD_CTRL);
    key(SDLK_UP, 0);
    EXPECT_STREQ(doc->command_line, "ZOOM E");
    key(SDLK_DOWN, 0);
    EXPECT_STREQ(doc->command_line, "LINE");
    EXPECT_EQ(renders, drawn) << "no key so far changed what the view shows";

    // From here each change of state must cost exactly one redraw. Comparing exact counts catches
    // a needless redraw as well as a missed one.
    key(SDLK_RETURN, 0);
    ASSERT_STREQ(doc->command_name, "LINE");
    type("0,0");
    EXPECT_EQ(renders, drawn + 1) << "the command started; its typed point did not change the view";
    key(SDLK_F7, 0);
    EXPECT_EQ(renders, drawn + 2) << "the grid was turned on or off";
    key(SDLK_ESCAPE, 0);
    EXPECT_EQ(renders, drawn + 3);
    key(SDLK_a, KMOD_CTRL);
    EXPECT_EQ(renders, drawn + 4) << "SELECT ALL through Ctrl+A on an empty line";
    shell_release(f.app);
}

TEST(UiShellMenus, AliasesAndCascades)
{
    UiFixture f(700, 600);
    AliasTable *t = &f.app->menu_alias_table;
    // The entries come zeroed from the C heap and are given back through alias_table_free once the
    // labels are checked.
    t->entries = (AliasEntry *)calloc(3, sizeof(AliasEntry));
    strcpy(t->entries[0].alias, "L");
    strcpy(t->entries[0].command, "LINE");
    strcpy(t->entries[1].alias, "C");
    strcpy(t->entries[1].command, "CIRCLE");
    strcpy(t->entries[2].alias, "LI");
    // The command is in lower case to show that matching ignores case: both L and LI appear in the
    // label of LINE.
    strcpy(t->entries[2].command, "line");
    t->count = 3;
    char label[1024] = "Line";
    menu_label_aliases(f.app, "LINE", label, sizeof label);
    EXPECT_STREQ(label, "Line  [L, LI]");
    strcpy(label, "Zoom");
    menu_label_aliases(f.app, "@SUB_ZOOM", label, sizeof label);
    EXPECT_STREQ(label, "Zoom") << "submenu rows get no aliases";
    alias_table_free(t);

    // The first title starts at x = 6, so 5 misses every title, and 62 already falls on the
    // second.
    EXPECT_EQ(menubar_hit(6), 0);
    EXPECT_EQ(menubar_hit(62), 1);
    EXPECT_EQ(menubar_hit(5), -1);
    EXPECT_EQ(menu_id_from_name("@SUB_3D"), 113);
    EXPECT_EQ(menu_id_from_name("@RECENT"), kMenuRecent);
    EXPECT_EQ(menu_id_from_name("LINE"), -1);

    // Draw (title 6) near the right edge: its 3D submenu opens to the left of the parent.
    menu_open_title(f.app, 6, false);
    // Row 18 of the Draw menu is the 3D submenu. The window is 700 wide, so the submenu does not
    // fit on the right and goes to the left, overlapping its parent by 2 pixels.
    menu_open_sub(f.app, 0, 18);
    UiRect r[kMenuLevels];
    menus_layout(f.app, r);
    ASSERT_EQ(f.app->ui.menu.depth, 2);
    EXPECT_EQ(r[1].x + r[1].w - 2, r[0].x) << "opens left of its parent";
    // A separator leaves the menu open; a row outside closes it.
    int32_t sep_y = r[0].y + 4 + 4 * 25 + 4;
    // The point is 108 pixels below the menu's top: 4 of border, four rows of 25, then 4 into the
    // separator. No item is hit, yet the menu takes the click and stays open.
    EXPECT_EQ(menu_item_hit(f.app, 6, r[0], r[0].x + 20, sep_y), -1);
    EXPECT_TRUE(menus_click(f.app, r[0].x + 20, sep_y));
    EXPECT_EQ(f.app->open_menu, 6);
    EXPECT_TRUE(menus_click(f.app, 650, 580));
    EXPECT_EQ(f.app->open_menu, -1);
    // A fifth level never opens.
    menu_open_title(f.app, 6, false);
    // Depth and last level are written directly to stand for a full cascade. The depth must not
    // grow past kMenuLevels, because an array of rectangles such as the one above has one place
    // for each level.
    f.app->ui.menu.depth = kMenuLevels;
    f.app->ui.menu.level_menu[kMenuLevels - 1] = 6;
    menu_open_sub(f.app, kMenuLevels - 1, 18);
    EXPECT_EQ(f.app->ui.menu.depth, kMenuLevels);
}

TEST(UiShellActions, HelpPendingQuestionDropsAndUnsaved)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    str_copy_bounded(f.app->base_folder, sizeof f.app->base_folder, MIRELKAN_BUILD_DIR "/");
    ui_command(f.app, "HELP LINE");
    std::string line = last_log(f.app);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(line.rfind("Command Reference: file://", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.size() - 5), "#LINE");
    ui_command(f.app, "HELP NOSUCHWORD");
    // An unknown word still leads to the reference, but without a # anchor.
    EXPECT_EQ(last_log(f.app).find('#'), std::string::npos);
    ui_command(f.app, "@WEBSITE");
    EXPECT_EQ(last_log(f.app), "This build has no website address.");
    ui_command(f.app, "FULLSCREEN MAYBE");
    EXPECT_EQ(last_log(f.app), "FULLSCREEN [ON/OFF] or F11");
    ui_command(f.app, "LAYER");
    EXPECT_EQ(last_log(f.app), "Layer Manager is not available.");
    EXPECT_EQ(f.app->dialog_id, 0) << "nothing opens that would take the keys";

    // A drawing with changes: OPEN asks, and a second OPEN meanwhile is refused.
    type_line(f.app, "LINE");
    type_line(f.app, "0,0");
    type_line(f.app, "10,0");
    type_line(f.app, "");
    // The rest of the test depends on unsaved changes; the empty line above ended LINE and left
    // one entity.
    ASSERT_TRUE(document_is_modified(doc));
    command_line_execute(doc, "OPEN a.dxf");
    ASSERT_STREQ(doc->command_name, "CONFIRM_OPEN");
    // The command by itself only puts the document into CONFIRM_OPEN; the dialog appears on the
    // next tick.
    shell_tick(f.app);
    EXPECT_EQ(f.app->dialog_id, kDialogUnsaved);
    ui_command(f.app, "OPEN a.dxf");
    EXPECT_EQ(last_log(f.app), "Answer the pending Save/Discard/Cancel prompt first.");
    shell_key(f.app, SDLK_TAB, 0, false);
    EXPECT_EQ(f.app->ui.shell.unsaved_focus, 1);
    // The letter answers Cancel directly, although Tab has just moved the focus to button 1.
    shell_key(f.app, SDLK_c, 0, false);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(doc->command_name, "");
    EXPECT_EQ(doc->drawing.entities.count, 1u) << "Cancel keeps the drawing";

    // A dropped path too long for "OPEN %s" is refused, never opened cut short.
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    std::string longpath = "/tmp/" + std::string(2100, 'x') + ".dxf";
    // SDL hands over ownership of a dropped file's name, and the receiver releases it with
    // SDL_free, so the string has to come from SDL_malloc. It is 5 + 2100 + 4 = 2109 characters,
    // plus one byte for the end.
    drop.drop.file = (char *)SDL_malloc(longpath.size() + 1);
    strcpy(drop.drop.file, longpath.c_str());
    shell_event(f.app, &drop);
    EXPECT_EQ(last_log(f.app), "The dropped file's path is too long to open.");

    // CLOSE with changes shows the question; Discard closes the tab.
    ui_command(f.app, "CLOSE");
    // CLOSE shows the question at once, with no tick in between.
    EXPECT_EQ(f.app->dialog_id, kDialogUnsaved);
    EXPECT_TRUE(f.app->save_prompt_pending);
    unsaved_dialog_click(f.app, unsaved_dialog_button(f.app, 1).x + 5, unsaved_dialog_button(f.app, 1).y + 5);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_EQ(f.app->active_document.drawing.entities.count, 0u);
    shell_release(f.app);
}

TEST(UiShellProgress, NoBoxBefore250MsAndEscCancels)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    // A known colour marks the pixels that nothing has drawn over.
    f.clear(0x123456);
    EXPECT_EQ(progress_overlay(f.app, "Saving drawing", 100), 1);
    EXPECT_EQ(f.pixel(450, 300), 0x123456u) << "no box before 250 ms";
    EXPECT_EQ(progress_overlay(f.app, "Saving drawing", 400), 1);
    EXPECT_NE(f.pixel(450, 300), 0x123456u) << "the box after 250 ms";
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    // The event goes into SDL's queue, so progress_overlay has to fetch it itself. The time passed
    // next is 100 again, below the limit for the box, to show that input is read even while
    // nothing is displayed.
    SDL_PushEvent(&esc);
    EXPECT_EQ(progress_overlay(f.app, "Saving drawing", 100), 0) << "Esc cancels even before the box shows";
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(progress_overlay(f.app, "Saving drawing", 500), 0) << "a window close cancels";
    // The overlay uses up the quit event: it cancels the running operation and does not become a
    // request to end the program.
    EXPECT_FALSE(f.app->active_document.quit_requested) << "the program goes on";
    shell_release(f.app);
}

TEST(UiShellMouse, ShiftClickWhileIdleDeselects)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    for (int i = 0; i < 2; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{0, 10.0 * i, 0};
        e.p1 = Vec3{100, 10.0 * i, 0};
        e.selected = 1;
        entity_list_append_new(&doc->drawing.entities, e);
    }
    const ScreenPoint s = model_to_screen(f.app, Vec3{25, 0, 0});
    ASSERT_TRUE(shell_in_view(f.app, (int32_t)s.x, (int32_t)s.y));
    f.app->mouse_x = (int32_t)s.x;
    f.app->mouse_y = (int32_t)s.y;
    // shell_mouse_button takes no modifiers, so Shift is set in SDL's global state. It must be
    // cleared after the press, or the next click would count as a Shift click too.
    SDL_SetModState(KMOD_LSHIFT);
    shell_mouse_button(f.app, (int32_t)s.x, (int32_t)s.y, true, 1);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(doc->drawing.entities.items[0].selected, 0) << "Shift+click removes the picked entity";
    EXPECT_EQ(doc->drawing.entities.items[1].selected, 1);
    EXPECT_EQ(doc->selection_remove, 0) << "the next plain click adds again";
    shell_mouse_button(f.app, (int32_t)s.x, (int32_t)s.y, true, 1);
    EXPECT_EQ(doc->drawing.entities.items[0].selected, 1);

    // Shift with a window: the entities inside it leave the selection when it completes.
    const ScreenPoint a = model_to_screen(f.app, Vec3{-10, -5, 0}), b = model_to_screen(f.app, Vec3{110, 5, 0});
    SDL_SetModState(KMOD_LSHIFT);
    shell_mouse_button(f.app, (int32_t)a.x, (int32_t)a.y, true, 1);
    ASSERT_EQ(doc->window_pending, 1);
    shell_mouse_button(f.app, (int32_t)b.x, (int32_t)b.y, true, 1);
    SDL_SetModState(KMOD_NONE);
    EXPECT_EQ(doc->window_pending, 0);
    EXPECT_EQ(doc->drawing.entities.items[0].selected, 0);
    EXPECT_EQ(doc->drawing.entities.items[1].selected, 1);
    EXPECT_EQ(doc->selection_remove, 0);
}

TEST(UiShellKeys, AltLetterOpensAModuleMenu)
{
    UiFixture f(1280, 800);
    window_resized(f.app);
    // The hooks are global, so the old set is kept and put back at the end; otherwise later tests
    // in the same run would see these menus.
    const ShellModuleHooks saved = g_shell_module_hooks;
    // The rows are static because the hook returns a pointer to them, which has to stay valid
    // after the call.
    static const MenuRow kRows[] = {{"Run check", "QCHECK"}};
    g_shell_module_hooks.menu_count = []() { return (int32_t)2; };
    g_shell_module_hooks.menu_title = [](int32_t i) { return i == 0 ? "Quality" : "Survey"; };
    g_shell_module_hooks.menu_rows = [](int32_t, int32_t, int32_t *count) {
        *count = 1;
        return kRows;
    };
    shell_key(f.app, SDLK_s, KMOD_LALT, false);
    // Module menus are numbered after the built-in ones, so Survey, at index 1, gets kMenuTitles +
    // 1.
    EXPECT_EQ(f.app->open_menu, kMenuTitles + 1) << "Alt+S opens the second module menu";
    menus_close(f.app);
    shell_key(f.app, SDLK_f, KMOD_LALT, false);
    EXPECT_EQ(f.app->open_menu, 0) << "built-in mnemonics come first";
    menus_close(f.app);
    shell_key(f.app, SDLK_z, KMOD_LALT, false);
    EXPECT_LT(f.app->open_menu, 0) << "a letter no title has opens nothing";
    g_shell_module_hooks = saved;
}

TEST(UiShellActions, HelpWithoutABrowserSaysSo)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    str_copy_bounded(f.app->base_folder, sizeof f.app->base_folder, MIRELKAN_BUILD_DIR "/");
    // An opener that cannot open anything: HELP, F1 and the Help menu's row all say so.
    static std::string asked;
    // The opener captures nothing, which is why the address goes into a static string. It returns
    // false and writes a reason, and HELP is expected to log that reason followed by the address.
    shell_set_url_opener([](const char *url, char *why, size_t size) {
        asked = url;
        snprintf(why, size, "no web browser could be started");
        return false;
    });
    // The command, the key and the menu row are tried in turn. The address is cleared each time,
    // so a way that never calls the opener fails the check.
    for (int way = 0; way < 3; ++way) {
        asked.clear();
        if (way == 0) ui_command(f.app, "HELP");
        if (way == 1) shell_key(f.app, SDLK_F1, 0, false);
        if (way == 2) {
            int32_t n = 0;
            const MenuRow *rows = menu_items(f.app, 10, &n);
            ASSERT_GT(n, 0);
            EXPECT_STREQ(rows[0].command, "HELP");
            ui_command(f.app, rows[0].command);
        }
        EXPECT_EQ(asked.rfind("file://", 0), 0u) << way;
        EXPECT_EQ(last_log(f.app).rfind("Cannot open Command Reference: no web browser could be started. file://", 0),
                  0u)
            << way << ": " << last_log(f.app);
    }
    // A null opener ends the replacement, so that later tests do not use the lambda above.
    shell_set_url_opener(nullptr);

    // The desktop's opener itself, with no xdg-open on PATH and with one that finds no browser.
    char folder[] = "/tmp/mirelkan-opener-XXXXXX";
    // mkdtemp writes the final name into its argument, so the template is an array and not a
    // pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char *saved = getenv("PATH");
    // PATH is copied because the pointer from getenv may no longer be valid once setenv has run.
    const std::string path = saved ? saved : "";
    char why[256];
    // The new folder is still empty, so a search along this PATH cannot find xdg-open.
    setenv("PATH", folder, 1);
    EXPECT_FALSE(shell_desktop_url_open("file:///nowhere/index.html", why, sizeof why));
    EXPECT_STREQ(why, "no program to open web pages was found (xdg-open is not installed)");
    const std::string fake = std::string(folder) + "/xdg-open";
    FILE *script = fopen(fake.c_str(), "w");
    ASSERT_NE(script, nullptr);
    fputs("#!/bin/sh\nexit 3\n", script);
    fclose(script);
    chmod(fake.c_str(), 0755);
    // The folder comes first, so the script with exit status 3 is found before an installed
    // xdg-open. That status must then appear in the message.
    setenv("PATH", (std::string(folder) + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_FALSE(shell_desktop_url_open("file:///nowhere/index.html", why, sizeof why));
    EXPECT_STREQ(why, "no web browser could be started (xdg-open ended with 3)");
    setenv("PATH", path.c_str(), 1);
    // The script is removed first because rmdir takes only an empty folder.
    unlink(fake.c_str());
    rmdir(folder);
}

namespace {

// These are globals because the hook lambdas capture nothing. The counters are set to zero before
// each use.
int32_t g_fake_shown;
int g_form_keys;
int g_form_draws;

}  // namespace

// A module form or progress box stood in for by the shell's module hooks.
TEST(UiShellModules, FormsAndProgressBoxesTakeTheirInputInOrder)
{
    UiFixture f(1280, 800);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    const ShellModuleHooks saved = g_shell_module_hooks;
    g_shell_module_hooks.shown = [](const Application *) { return g_fake_shown; };
    // Returning true means that the form took the key, so the counter shows which keys got as far
    // as the form.
    g_shell_module_hooks.key = [](Application *, int32_t, uint16_t) {
        ++g_form_keys;
        return true;
    };
    // The module declines every click, so when a press has no effect below, the shell itself held
    // it back.
    g_shell_module_hooks.click = [](Application *, int32_t, int32_t) { return false; };

    // A progress box: a press in the view neither picks nor opens a window.
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{100, 0, 0};
    entity_list_append_new(&doc->drawing.entities, e);
    g_fake_shown = kModuleShownProgress;
    // One point lies on the line, the other 60 units above it in empty space. Without the box the
    // first press would pick the line and the second would start a selection window.
    const ScreenPoint on = model_to_screen(f.app, Vec3{30, 0, 0}), off = model_to_screen(f.app, Vec3{30, 60, 0});
    shell_mouse_button(f.app, (int32_t)on.x, (int32_t)on.y, true, 1);
    shell_mouse_button(f.app, (int32_t)off.x, (int32_t)off.y, true, 1);
    shell_mouse_button(f.app, (int32_t)off.x, (int32_t)off.y, false, 1);
    EXPECT_EQ(doc->drawing.entities.items[0].selected, 0);
    EXPECT_EQ(doc->window_pending, 0);
    g_fake_shown = 0;
    shell_mouse_button(f.app, (int32_t)on.x, (int32_t)on.y, true, 1);
    EXPECT_EQ(doc->drawing.entities.items[0].selected, 1) << "without the box the press picks";

    // A form: no orbit gizmo; keys go to an orbit drag's Esc and the context menu first.
    g_fake_shown = kModuleShownForm;
    EXPECT_FALSE(orbit_gizmo_enabled(f.app));
    g_form_keys = 0;
    // The drag is set by hand. Esc must end it without reaching the form, and the context menu
    // opened next has the same precedence.
    f.app->ui.gizmo.dragging = 1;
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->ui.gizmo.dragging, 0);
    EXPECT_EQ(g_form_keys, 0) << "Esc ended the drag";
    ctxmenu_open(f.app, 400, 300, false);
    ASSERT_TRUE(f.app->ui.menu.ctx_open);
    shell_key(f.app, SDLK_DOWN, 0, false);
    EXPECT_EQ(g_form_keys, 0) << "the context menu took the key";
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_FALSE(f.app->ui.menu.ctx_open);
    shell_key(f.app, SDLK_a, 0, false);
    EXPECT_EQ(g_form_keys, 1) << "then the form";

    // Drawn every frame, over an open dialog too; the command line is not a field meanwhile.
    g_shell_module_hooks.draw = [](Application *) { ++g_form_draws; };
    g_form_draws = 0;
    shell_frame(f.app);
    EXPECT_EQ(g_form_draws, 1);
    EXPECT_EQ(f.app->ui.text_fields.count, 0) << "the command line is plain text under a form";
    // An open dialog must not suppress the form's drawing, so the counter still goes up by one for
    // this frame.
    f.app->dialog_id = kDialogUnsaved;
    shell_frame(f.app);
    EXPECT_EQ(g_form_draws, 2);
    f.app->dialog_id = 0;
    // With both the dialog and the form gone, the next frame registers the command line as a text
    // field again.
    g_fake_shown = 0;
    shell_frame(f.app);
    EXPECT_EQ(f.app->ui.text_fields.count, 1) << "the command line edits again";
    EXPECT_TRUE(orbit_gizmo_enabled(f.app));
    g_shell_module_hooks = saved;
}

// The toolbar strip, property drop-downs, layout selector, context menu, orbit gizmo, grips and
// the pointer overlays of the workspace, driven through the shell's own routes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "ops/properties.h"
#include "output/paper_commands.h"
#include "output/viewport.h"
#include "model/layouts.h"
#include "model/memory.h"
#include "model/views.h"
#include "ui/shell.h"
#include "ui_support.h"
#include "view/view_coords.h"

namespace {

EntityRecord *add_line(Application *app, Vec3 a, Vec3 b, int32_t layer = 0)
{
    EntityRecord e = entity_init(ENTITY_LINE, layer);
    e.p0 = a;
    e.p1 = b;
    return entity_list_append(&app->active_document.drawing.entities, e);
}

std::string last_log(const Application *app)
{
    const Document *d = &app->active_document;
    return d->log_count ? d->message_log[d->log_count - 1] : "";
}

}  // namespace

TEST(UiToolbar, GeometryIconsAndButtons)
{
    UiFixture f(1280, 800);
    window_resized(f.app);
    const int32_t xs[4] = {191, 478, 765, 1022}, ws[4] = {249, 249, 249, 250};
    for (int32_t n = 0; n < 4; ++n) {
        UiRect r = propbar_dropdown_rect(f.app, n);
        EXPECT_EQ(r.x, xs[n]) << n;
        EXPECT_EQ(r.w, ws[n]) << n;
        EXPECT_EQ(r.y, 28);
    }
    const int32_t bx[6] = {8, 37, 68, 97, 128, 157};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(toolbar_button_rect(f.app, i).x, bx[i]);
    EXPECT_EQ(toolbar_button_rect(f.app, 6).x, 478 - 30);
    EXPECT_EQ(toolbar_button_rect(f.app, 7).x, 765 - 30);
    f.app->window_width = 400;
    EXPECT_EQ(propbar_dropdown_rect(f.app, 3).x, 371) << "narrow windows keep the selector at 371";
    f.app->window_width = 1280;

    // Every icon cell holds opaque pixels, and they reach the screen.
    std::vector<uint8_t> px(kToolbarIconStripW * kToolbarIconSize * 4);
    toolbar_icon_pixels(px.data());
    for (int32_t i = 0; i < kToolbarButtons; ++i) {
        int32_t opaque = 0;
        for (int32_t y = 0; y < kToolbarIconSize; ++y)
            for (int32_t x = 0; x < kToolbarIconSize; ++x)
                opaque += px[4 * (y * kToolbarIconStripW + i * kToolbarIconSize + x) + 3] == 255;
        EXPECT_GT(opaque, 40) << "icon " << i;
    }
    shell_frame(f.app);
    UiRect save = toolbar_button_rect(f.app, 2);
    int32_t blue = 0;
    for (int32_t y = save.y; y < save.y + save.h; ++y)
        for (int32_t x = save.x; x < save.x + save.w; ++x) blue += f.pixel(x, y) == 0x2F5FA8u;
    EXPECT_GT(blue, 50) << "the Save icon is drawn on its button";

    // A button sends its command and closes open lists: OPTIONS logs it is not there yet.
    f.app->ui.menu.selector_open = 1;
    UiRect opt = toolbar_button_rect(f.app, 4);
    EXPECT_TRUE(toolbar_click(f.app, opt.x + 2, opt.y + 2));
    EXPECT_EQ(f.app->ui.menu.selector_open, 0);
    EXPECT_EQ(last_log(f.app), "Options is not available.");
    EXPECT_FALSE(toolbar_click(f.app, 185, 30)) << "between the buttons and the boxes";
    shell_release(f.app);
}

TEST(UiToolbar, PropertyDropDownsRowsKeysAndApply)
{
    UiFixture f(1280, 800);
    window_resized(f.app);
    Drawing *d = &f.app->active_document.drawing;
    for (int32_t i = 1; i < 30; ++i) {
        char name[16];
        snprintf(name, sizeof name, "L%d", (int)i);
        layer_ensure(d, name, 1);
    }
    d->layers[3].locked = 1;
    d->current_layer = 20;
    UiRect box = propbar_dropdown_rect(f.app, 0);
    ASSERT_TRUE(propbar_click(f.app, box.x + 10, box.y + 10));
    MenuState *m = &f.app->ui.menu;
    EXPECT_EQ(m->dropdown_kind, 1);
    EXPECT_EQ(m->dropdown_row, 20);
    EXPECT_EQ(m->dropdown_scroll, 9) << "row 20 is the last of the 12 shown";
    shell_frame(f.app);
    ASSERT_EQ(f.app->ui.scroll_regions.count, 1) << "30 rows get a scrollbar";
    // A click on the scrollbar does not apply a row.
    ScrollRegion sb = f.app->ui.scroll_regions.regions[0];
    EXPECT_EQ(sb.rect.x, box.x + box.w - 20);
    shell_click(f.app, sb.rect.x + 5, sb.rect.y + 30, true);
    EXPECT_EQ(m->dropdown_kind, 1);
    EXPECT_EQ(d->current_layer, 20);
    // Keys: Home, End, PageUp clamp; Enter applies the hot row (nothing selected: current).
    propbar_dropdown_key(f.app, SDLK_HOME);
    EXPECT_EQ(m->dropdown_row, 0);
    EXPECT_EQ(m->dropdown_scroll, 0);
    propbar_dropdown_key(f.app, SDLK_PAGEUP);
    EXPECT_EQ(m->dropdown_row, 0);
    propbar_dropdown_key(f.app, SDLK_END);
    EXPECT_EQ(m->dropdown_row, 29);
    EXPECT_EQ(m->dropdown_scroll, 18);
    propbar_dropdown_key(f.app, SDLK_UP);
    propbar_dropdown_key(f.app, SDLK_RETURN);
    EXPECT_EQ(m->dropdown_kind, 0);
    EXPECT_EQ(d->current_layer, 28);

    // A row click applies the layer to the selection; entities on locked layers keep theirs.
    EntityRecord *a = add_line(f.app, {0, 0, 0}, {1, 0, 0}, 0);
    a->selected = 1;
    ASSERT_TRUE(propbar_click(f.app, box.x + 10, box.y + 10));
    EXPECT_EQ(m->dropdown_row, 0) << "the selection's layer is hot";
    propbar_click(f.app, box.x + 10, box.y + box.h + 2 + 24 * 5 + 10);
    EXPECT_EQ(d->entities.items[0].layer, 5);
    EXPECT_EQ(m->dropdown_kind, 0);
    d->entities.items[0].layer = 3;
    ASSERT_TRUE(propbar_click(f.app, box.x + 10, box.y + 10));
    propbar_click(f.app, box.x + 10, box.y + box.h + 2 + 24 * 6 + 10);
    EXPECT_EQ(d->entities.items[0].layer, 3);
    EXPECT_FALSE(last_log(f.app).empty()) << "the refusal is logged";

    // PageDown on row 5 of 8 stops at the last row; a press elsewhere closes.
    d->layer_count = 8;
    m->dropdown_kind = 1;
    m->dropdown_row = 5;
    m->dropdown_scroll = 0;
    propbar_dropdown_key(f.app, SDLK_PAGEDOWN);
    EXPECT_EQ(m->dropdown_row, 7);
    d->layer_count = 30;
    shell_click(f.app, 600, 400, true);
    EXPECT_EQ(m->dropdown_kind, 0);
    // Shown text: a layer and a text selected on different layers vary; no dimension: a dash.
    EntityRecord t = entity_init(ENTITY_TEXT, 7);
    t.selected = 1;
    entity_list_append(&d->entities, t);
    EXPECT_EQ(selection_common_style(&f.app->active_document, 0), -2);
    shell_release(f.app);
}

TEST(UiToolbar, LayoutSelectorListAndKeys)
{
    UiFixture f(1280, 800);
    window_resized(f.app);
    Drawing *d = &f.app->active_document.drawing;
    char msg[256];
    int32_t before = d->layout_count;
    char name[32];
    while (d->layout_count < 3) {
        snprintf(name, sizeof name, "Sheet%d", (int)d->layout_count);
        ASSERT_TRUE(layout_create(d, name, msg, sizeof msg)) << msg;
    }
    ASSERT_EQ(d->layout_count, 3) << before;
    UiRect r = propbar_dropdown_rect(f.app, 3);
    ASSERT_TRUE(layout_selector_click(f.app, r.x + 20, 40));
    EXPECT_EQ(f.app->ui.menu.selector_open, 1);
    EXPECT_FALSE(layout_selector_wheel(f.app, r.x + 20, 52 + 24 * 4 + 2, -1)) << "below the 4 rows";
    EXPECT_TRUE(layout_selector_wheel(f.app, r.x + 20, 60, -1));
    EXPECT_EQ(f.app->ui.menu.selector_scroll, 0) << "4 rows cannot scroll";
    shell_frame(f.app);
    // Row 2 is the second layout.
    ASSERT_TRUE(layout_selector_click(f.app, r.x + 20, 52 + 24 * 2 + 5));
    EXPECT_EQ(d->active_layout, 2);
    EXPECT_EQ(f.app->ui.menu.selector_open, 0);
    // Keys while open: Down to the next layout, not past the last; Esc closes.
    f.app->ui.menu.selector_open = 1;
    shell_key(f.app, SDLK_DOWN, 0, false);
    EXPECT_EQ(d->active_layout, 3);
    shell_key(f.app, SDLK_DOWN, 0, false);
    EXPECT_EQ(d->active_layout, 3);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->ui.menu.selector_open, 0);
    layout_switch(&f.app->active_document, 0);
    shell_release(f.app);
}

TEST(UiContextMenu, VariantsEnablingPlacementAndSnap)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    // Idle with nothing selected: the 8 idle rows, Copy grey; it stays inside the window.
    shell_right_press(f.app, 895, 495, false);
    ASSERT_EQ(f.app->ui.menu.ctx_open, 1);
    EXPECT_EQ(ctxmenu_row_count(f.app), 8);
    EXPECT_FALSE(ctxmenu_item_enabled(f.app, 0));
    EXPECT_FALSE(ctxmenu_item_enabled(f.app, 3)) << "no undo step";
    EXPECT_TRUE(ctxmenu_item_enabled(f.app, 6));
    UiRect r = ctxmenu_rect(f.app);
    EXPECT_LE(r.x + r.w, 900);
    EXPECT_LT(r.y + r.h, 600 - 25);
    EXPECT_GE(r.y, 56);
    shell_frame(f.app);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    EXPECT_EQ(f.app->ui.menu.ctx_open, 0);

    // One entity selected: a right press without Shift is Enter, with Shift the 16-row menu.
    add_line(f.app, {0, 0, 0}, {10, 0, 0})->selected = 1;
    shell_right_press(f.app, 300, 200, true);
    ASSERT_EQ(f.app->ui.menu.ctx_open, 1);
    EXPECT_EQ(ctxmenu_row_count(f.app), 16);
    EXPECT_STREQ(ctxmenu_label(f.app, 8), "Copy");
    EXPECT_TRUE(ctxmenu_item_enabled(f.app, 8));
    EXPECT_FALSE(ctxmenu_item_enabled(f.app, 7)) << "the separator";
    r = ctxmenu_rect(f.app);
    EXPECT_EQ(r.h, 8 + 25 * 15 + 9);
    EXPECT_EQ(ctxmenu_hit(f.app, r.x + 20, r.y + 4 + 7 * 25 + 4), -1) << "the separator is not hit";
    EXPECT_EQ(ctxmenu_hit(f.app, r.x + 20, r.y + 4 + 7 * 25 + 9 + 3), 8);
    // Down from row 6 skips the separator.
    f.app->ui.menu.ctx_hot = 6;
    ctxmenu_key(f.app, SDLK_DOWN);
    EXPECT_EQ(f.app->ui.menu.ctx_hot, 8);
    // Erase (row 5) runs through the dispatcher and closes the menu.
    shell_mouse_button(f.app, r.x + 20, r.y + 4 + 5 * 25 + 5, true, 1);
    EXPECT_EQ(f.app->ui.menu.ctx_open, 0);
    EXPECT_EQ(doc->drawing.entities.count, 0u);

    // During a command: the command variant; Endpoint sets a one-point snap.
    command_line_execute(doc, "LINE");
    shell_right_press(f.app, 300, 200, true);
    ASSERT_EQ(f.app->ui.menu.ctx_open, 1);
    EXPECT_EQ(ctxmenu_row_count(f.app), 15);
    ctxmenu_activate(f.app, 4);
    EXPECT_EQ(f.app->osnap_once_active, 1);
    EXPECT_EQ(f.app->osnap_once_modes, 1u);
    EXPECT_EQ(last_log(f.app), "One-point object snap: Endpoint");
    // Cancel is the Esc key: the snap is dropped first.
    shell_right_press(f.app, 300, 200, true);
    ctxmenu_activate(f.app, 14);
    EXPECT_EQ(f.app->osnap_once_active, 0);
    shell_release(f.app);
}

TEST(UiOrbitGizmo, ReachKnobClickAndGrips)
{
    UiFixture f(1280, 800);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    ScreenPoint c = orbit_gizmo_centre(f.app);
    EXPECT_EQ(c.x, 1280 - 76);
    EXPECT_EQ(c.y, 132);
    // 62 px from the centre starts an orbit drag; 63 px goes to the view.
    shell_mouse_button(f.app, (int32_t)c.x, (int32_t)c.y + 62, true, 1);
    EXPECT_EQ(f.app->ui.gizmo.dragging, 1);
    EXPECT_EQ(f.app->ui.gizmo.knob, -1);
    shell_mouse_button(f.app, (int32_t)c.x, (int32_t)c.y + 62, false, 1);
    EXPECT_EQ(f.app->ui.gizmo.dragging, 0);
    EXPECT_EQ(doc->view_code, 0) << "a press off the knobs without moving changes nothing";
    shell_mouse_button(f.app, (int32_t)c.x, (int32_t)c.y + 63, true, 1);
    EXPECT_EQ(f.app->ui.gizmo.dragging, 0);
    EXPECT_TRUE(doc->window_pending) << "the press went to the view and opened a window";
    shell_key(f.app, SDLK_ESCAPE, 0, false);

    // +Z clicked while looking down Z, with 3 px of movement: the view looks from below.
    ScreenPoint z = orbit_gizmo_axis_point(f.app, 4);
    EXPECT_EQ(z.x, c.x);
    EXPECT_EQ(z.y, c.y) << "+Z points at the viewer in the plan view";
    ScreenPoint xk = orbit_gizmo_axis_point(f.app, 0);
    EXPECT_EQ(xk.x, c.x + 43);
    shell_mouse_button(f.app, (int32_t)z.x, (int32_t)z.y, true, 1);
    ASSERT_EQ(f.app->ui.gizmo.knob, 4) << "the knob nearer the viewer wins the tie with -Z";
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = (int32_t)z.x + 3;
    ev.motion.y = (int32_t)z.y;
    ev.motion.xrel = 3;
    ev.motion.state = SDL_BUTTON_LMASK;
    shell_event(f.app, &ev);
    EXPECT_EQ(f.app->ui.gizmo.moved, 0);
    shell_mouse_button(f.app, (int32_t)z.x + 3, (int32_t)z.y, false, 1);
    double az, el;
    view_code_decode(doc->view_code, &az, &el);
    EXPECT_NEAR(el, -90, 1e-9);
    // Dragging 10 px orbits.
    doc->view_code = 0;
    shell_mouse_button(f.app, (int32_t)c.x + 50, (int32_t)c.y, true, 1);
    ev.motion.x = (int32_t)c.x + 60;
    ev.motion.xrel = 10;
    shell_event(f.app, &ev);
    EXPECT_EQ(f.app->ui.gizmo.moved, 1);
    shell_mouse_button(f.app, (int32_t)c.x + 60, (int32_t)c.y, false, 1);
    EXPECT_NE(doc->view_code, 0);
    doc->view_code = 0;
    // Hidden navigation: no gizmo.
    doc->options.hide_navigation = 1;
    EXPECT_FALSE(orbit_gizmo_enabled(f.app));
    doc->options.hide_navigation = 0;

    // grip_size 5: a grip 9 px from the press is picked, 10 px is not.
    doc->options.grips = 1;
    doc->options.grip_size = 5;
    doc->view_scale = 1;
    doc->pan_x = 100;
    doc->pan_y = 100;
    add_line(f.app, {100, 100, 0}, {300, 100, 0})->selected = 1;
    ScreenPoint g = model_to_screen(f.app, Vec3{100, 100, 0});
    shell_mouse_button(f.app, (int32_t)g.x + 10, (int32_t)g.y, true, 1);
    EXPECT_EQ(f.app->grip_edit_active, 0);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    doc->drawing.entities.items[0].selected = 1;
    shell_mouse_button(f.app, (int32_t)g.x + 9, (int32_t)g.y, true, 1);
    EXPECT_EQ(f.app->grip_edit_active, 1);
    EXPECT_EQ(last_log(f.app), "Grip: specify new position; Esc cancels.");
    shell_release(f.app);
}

TEST(UiShellOverlays, DoubleClickLiveTextAndTrackingLine)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    doc->view_scale = 1;
    doc->pan_x = 0;
    doc->pan_y = 0;
    // A double click on empty space acts as one press (it opens a selection window).
    shell_mouse_button(f.app, 200, 300, true, 2);
    EXPECT_TRUE(doc->window_pending);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    // A double click on a text offers it to Edit Text, then acts as a press.
    EntityRecord t = entity_init(ENTITY_TEXT, 0);
    t.p0 = Vec3{100, 100, 0};
    t.text_height = 20;
    entity_set_text(&t, "NOTE");
    entity_list_append(&doc->drawing.entities, t);
    ScreenPoint p = model_to_screen(f.app, Vec3{110, 105, 0});
    shell_mouse_button(f.app, (int32_t)p.x, (int32_t)p.y, true, 2);
    bool offered = false;
    for (int32_t i = 0; i < doc->log_count; ++i)
        offered |= std::string(doc->message_log[i]) == "Edit Text is not available.";
    EXPECT_TRUE(offered);
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    doc->drawing.entities.count = 0;
    entity_list_free(&doc->drawing.entities);

    // TEXT at its content step shows the typed line in place.
    f.app->mouse_inside = 0;
    command_line_execute(doc, "TEXT");
    command_point_input(doc, Vec3{100, 100, 0});
    command_line_execute(doc, "40");
    command_line_execute(doc, "0");
    ASSERT_EQ(doc->command_step, 3);
    auto ink = [&]() {
        int32_t n = 0;
        ScreenPoint o = model_to_screen(f.app, Vec3{100, 100, 0});
        for (int32_t y = (int32_t)o.y - 45; y < (int32_t)o.y + 2; ++y)
            for (int32_t x = (int32_t)o.x; x < (int32_t)o.x + 120; ++x) n += f.pixel(x, y) != 0;
        return n;
    };
    f.app->view_dirty = 1;
    shell_frame(f.app);
    int32_t empty = ink();
    str_copy_bounded(doc->command_line, kCommandLineSize, "HI");
    f.app->view_dirty = 1;
    shell_frame(f.app);
    EXPECT_GT(ink(), empty + 20) << "the typed text is drawn at the insertion point";
    shell_key(f.app, SDLK_ESCAPE, 0, false);
    shell_release(f.app);
}

// Every preview family draws in the highlight colour toward the pointer (and frees what it made:
// the sanitizer tree runs this with leak checks).
TEST(UiShellOverlays, CommandPreviewsDrawTowardThePointer)
{
    struct Case {
        const char *what;
        std::vector<const char *> lines;
        bool select_line;
        double pointer_y = 51;  // beside the line at y 50 (on it for the offsets' pick)
    } kCases[] = {
        {"PLINE", {"PLINE", "10,10", "60,10"}, false},
        {"CIRCLE", {"CIRCLE", "20,20"}, false},
        {"ELLIPSE", {"ELLIPSE", "10,10", "40,10"}, false},
        {"ARCCSE", {"ARCCSE", "20,20", "40,20"}, false},
        {"RECTANG", {"RECTANG", "10,10"}, false},
        {"3DFACE", {"3DFACE", "10,10", "60,10"}, false},
        {"AREA", {"AREA", "10,10", "60,10"}, false},
        {"DIMLINEAR", {"DIMLINEAR", "10,10", "60,20"}, false},
        {"ZOOM window", {"ZOOM", "W", "5,5"}, false},
        {"OFFSET", {"OFFSET", "5", "50,50"}, false},
        {"DOUBLEOFFSET", {"DOUBLEOFFSET", "5"}, false},
        {"STRETCH", {"STRETCH", "C", "80,40", "120,60", "", "100,50"}, false},
        {"MIRROR", {"MIRROR", "0,0"}, true, 80},
    };
    for (const Case &c : kCases) {
        UiFixture f(900, 600);
        window_resized(f.app);
        Document *doc = &f.app->active_document;
        doc->view_scale = 4;
        doc->pan_x = doc->pan_y = 0;
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{20, 50, 0};
        e.p1 = Vec3{100, 50, 0};
        e.selected = c.select_line ? 1 : 0;
        entity_list_append_new(&doc->drawing.entities, e);
        const ScreenPoint p = model_to_screen(f.app, Vec3{60, c.pointer_y, 0});
        f.app->mouse_inside = 1;
        f.app->ui.shell.pointer_seen = 1;
        f.app->mouse_x = (int32_t)p.x;
        f.app->mouse_y = (int32_t)p.y;
        auto highlight = [&]() {
            f.app->view_dirty = 1;
            f.clear(0);
            shell_frame(f.app);
            int32_t n = 0;
            for (int32_t y = 57; y < 600 - 97; ++y)
                for (int32_t x = 0; x < 900; ++x) n += f.pixel(x, y) == 0x00FFFF;
            return n;
        };
        const int32_t idle = highlight();
        for (const char *l : c.lines) command_line_execute(doc, l);
        ASSERT_TRUE(doc->command_name[0]) << c.what;
        EXPECT_GT(highlight(), idle + 30) << c.what;
        command_cancel(doc);
    }

    // A dragged grip: the line's copy with its end at the pointer.
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{40, 0, 0};
    entity_list_append_new(&doc->drawing.entities, e);
    f.app->grip_edit_active = 1;
    f.app->grip_edit_entity = 0;
    f.app->grip_edit_number = 1;
    const ScreenPoint p = model_to_screen(f.app, Vec3{30, 30, 0});
    f.app->mouse_inside = 1;
    f.app->ui.shell.pointer_seen = 1;
    f.app->mouse_x = (int32_t)p.x;
    f.app->mouse_y = (int32_t)p.y;
    auto highlight = [&]() {
        f.clear(0);
        shell_frame(f.app);
        int32_t n = 0;
        for (int32_t y = 57; y < 600 - 97; ++y)
            for (int32_t x = 0; x < 900; ++x) n += f.pixel(x, y) == 0x00FFFF;
        return n;
    };
    f.app->grip_edit_active = 0;
    const int32_t idle = highlight();
    f.app->grip_edit_active = 1;
    EXPECT_GT(highlight(), idle + 40);
    f.app->grip_edit_active = 0;
}

TEST(UiShellFrame, TheEditedViewportKeepsTheLiveViewEachFrame)
{
    UiFixture f(900, 600);
    window_resized(f.app);
    Document *doc = &f.app->active_document;
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{100, 50, 0};
    entity_list_append_new(&doc->drawing.entities, e);
    for (const char *l : {"LAYOUT NEW A", "MVIEW 10,10 60,60", "MSPACE"}) command_line_execute(doc, l);
    ASSERT_TRUE(doc->drawing.model_space_in_layout);
    shell_frame(f.app);
    const Vec3 before = layout_active_viewport(doc)->side->view_centre;
    doc->pan_x += 12;  // a pan by the main loop, no command
    shell_frame(f.app);
    EXPECT_NE(layout_active_viewport(doc)->side->view_centre.x, before.x) << "the frame stored the moved view";
}

// Interface colours, bevelled faces and the widgets built from them, with the per-frame hot
// rects and scroll regions.
#include "ui/widgets.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "model/memory.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "view/canvas.h"

namespace {

// Added to a 24-bit RGB value to tell it from the small colour numbers: kTrue alone is RGB black,
// while 0 is colour number 0, which the themes may remap.
constexpr int32_t kTrue = 0x1000000;

bool rect_equal(const UiRect &r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    return r.x == x && r.y == y && r.w == w && r.h == h;
}

// The right and bottom edges are exclusive, so two rects that touch never both contain a point.
bool rect_contains(const UiRect &r, int32_t x, int32_t y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

void set_colour(Application *app, int32_t colour)
{
    canvas_set_colour_value(app, colour);
}

void set_grey(Application *app, uint8_t g)
{
    canvas_set_colour(app, g, g, g, 255);
}

void line(Application *app, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    canvas_line(app, (float)x0, (float)y0, (float)x1, (float)y1);
}

// The largest scroll index shows the last full page: 40 rows with 10 visible allow 0 to 30. When
// everything fits, the only index is 0.
int32_t clamp_scroll(int32_t v, int32_t total, int32_t visible)
{
    int32_t max = total > visible ? total - visible : 0;
    if (v < 0) v = 0;
    if (v > max) v = max;
    return v;
}

}  // namespace

int32_t ui_theme(const Application *app)
{
    return app->active_document.options.interface_theme;
}

int32_t ui_color(const Application *app, int32_t colour, bool is_text)
{
    // Drawing content must keep its own colours, so no theme applies while the view is being
    // painted.
    if (app->screen.view_render_active) return colour;
    int32_t theme = ui_theme(app);
    if (theme == THEME_OLD_SCHOOL) return colour;
    bool dos = theme == THEME_DOS;
    // The same number can map differently for faces and for text: in the dark theme 7 is a dark
    // field background here but a light text colour below.
    if (!is_text) {
        switch (colour) {
        case 5: return dos ? colour : kTrue + 0x365D85;
        case 7: return dos ? colour : kTrue + 0x242424;
        case 8: return dos ? colour : kTrue + 0x555555;
        case 9:
        case 254: return dos ? kTrue + 0xFFFFFF : kTrue + 0x303030;
        default: return colour;
        }
    }
    if (dos) return colour;
    switch (colour) {
    case 0: return kTrue + 0xF2F2F2;
    case 1: return kTrue + 0xFF9292;
    case 5: return kTrue + 0x91B9EF;
    case 7: return kTrue + 0xF2F2F2;
    case 8:
    case 9:
    case kTrue + 0x505050: return kTrue + 0xA8A8A8;
    default: return colour;
    }
}

void ui_rect_outline(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour)
{
    set_colour(app, ui_color(app, colour, false));
    canvas_rect_outline(app, x, y, w, h);
}

void ui_rect_fill(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour)
{
    set_colour(app, ui_color(app, colour, false));
    canvas_fill_rect(app, x, y, w, h);
}

// Fills the disc with one horizontal line per row; the half width of row i is the truncated root
// of r² - i², so r = 5 at i = 3 gives 4.
void ui_disc(Application *app, int32_t cx, int32_t cy, int32_t r, int32_t colour)
{
    set_colour(app, colour);
    for (int32_t i = -r; i <= r; ++i) {
        int32_t k = (int32_t)std::sqrt((double)r * r - (double)i * i);
        line(app, cx - k, cy + i, cx + k, cy + i);
    }
}

void ui_arrow(Application *app, int32_t cx, int32_t cy, int32_t direction, int32_t colour)
{
    // The base triangle points down, with its tip at (0, 3). The other directions mirror or swap
    // the offsets: direction 2 puts b on the x axis, which moves the tip to cx + 3.
    static const int32_t base[3][2] = {{-4, -2}, {4, -2}, {0, 3}};
    float v[6];
    for (int i = 0; i < 3; ++i) {
        int32_t a = base[i][0], b = base[i][1];
        int32_t px, py;
        switch (direction) {
        case 1: px = cx + a; py = cy - b; break;
        case 2: px = cx + b; py = cy + a; break;
        case 3: px = cx - b; py = cy + a; break;
        default: px = cx + a; py = cy + b; break;
        }
        v[2 * i] = (float)px;
        v[2 * i + 1] = (float)py;
    }
    uint8_t rgba[4] = {0, 0, 0, 255};
    aci_to_rgb(ui_color(app, colour, true), &rgba[0], &rgba[1], &rgba[2]);
    canvas_triangle(app, v, rgba);
    set_grey(app, 255);
    // The light line runs from the first corner to the tip, shifted by one pixel up and left, and
    // the line in colour 8 follows the edge from the second corner to the tip; together they give
    // the arrow its relief.
    canvas_line(app, v[0] - 1, v[1] - 1, v[4] - 1, v[5] - 1);
    set_colour(app, 8);
    canvas_line(app, v[2], v[3], v[4], v[5]);
}

void hot_rect_register(Application *app, int32_t x, int32_t y, int32_t w, int32_t h)
{
    HotRectRegistry *reg = &app->ui.hot_rects;
    // A button registers its rect and its panel may do so again, so equal rects are skipped to
    // save places. Past the limit a rect is dropped and merely gets no press feedback.
    for (int32_t i = 0; i < reg->count; ++i)
        if (rect_equal(reg->rects[i], x, y, w, h)) return;
    if (reg->count >= kHotRectLimit) return;
    reg->rects[reg->count++] = UiRect{x, y, w, h};
}

int32_t ui_press_context(const Application *app)
{
    // The offset separates a press in the file dialog from one in the dialog under it: dialog 3
    // gives 3, and 103 while the file dialog is open.
    return app->dialog_id + (app->ui.file_dialog_open ? 100 : 0);
}

void ui_press_record(Application *app, int32_t x, int32_t y, uint32_t now_ms)
{
    const HotRectRegistry *reg = &app->ui.hot_rects;
    // Runs backwards because what is registered later is drawn later and so lies on top.
    for (int32_t i = reg->count - 1; i >= 0; --i) {
        if (!rect_contains(reg->rects[i], x, y)) continue;
        PressState *p = &app->ui.press;
        // The rect is copied, not referenced by index, because ui_frame_begin empties the registry
        // before the next frame asks ui_pressed about it. The time must come from the SDL_GetTicks
        // clock that ui_pressed reads.
        p->rect = reg->rects[i];
        p->context = ui_press_context(app);
        p->time_ms = now_ms;
        p->active = 1;
        p->click_x = x;
        p->click_y = y;
        return;
    }
}

bool ui_pressed(const Application *app, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const PressState *p = &app->ui.press;
    if (!p->active) return false;
    // The unsigned difference stays right when the tick counter wraps: a press at 0xFFFFFFF0 read
    // at 0x10 is 32 ms old.
    if ((uint32_t)(SDL_GetTicks() - p->time_ms) >= kPressFeedbackMs) return false;
    if (p->context != ui_press_context(app)) return false;
    // The match is exact, so a widget must be drawn with the same rect it registered; one that
    // moved or was resized since the press shows no feedback.
    return rect_equal(p->rect, x, y, w, h);
}

void ui_panel(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, bool raised)
{
    // The size limit keeps large raised faces such as dialog frames from acting as buttons. A hot
    // face that is pressed is drawn sunken for the time of the feedback.
    if (raised && w <= 300 && h <= 200) {
        hot_rect_register(app, x, y, w, h);
        if (ui_pressed(app, x, y, w, h)) raised = false;
    }
    int32_t theme = ui_theme(app);
    int32_t face = kTrue + 0xC0C0C0;
    uint8_t light = 255, dark = 80;
    if (theme == THEME_DOS) {
        face = kTrue + 0xFFFFFF;
    } else if (theme != THEME_OLD_SCHOOL) {
        face = kTrue + 0x303030;
        light = 75;
        dark = 20;
    }
    set_colour(app, face);
    canvas_fill_rect(app, x, y, w, h);
    // Light on the top and left edges makes the face look raised; swapping the two greys makes it
    // look sunken.
    uint8_t first = raised ? light : dark, second = raised ? dark : light;
    set_grey(app, first);
    line(app, x, y, x + w - 1, y);
    line(app, x, y, x, y + h - 1);
    set_grey(app, second);
    line(app, x + w - 1, y, x + w - 1, y + h - 1);
    line(app, x, y + h - 1, x + w - 1, y + h - 1);
}

void ui_button(Application *app, int32_t x, int32_t y, int32_t w, const char *label)
{
    hot_rect_register(app, x, y, w, 30);
    // While pressed, the label or arrow moves one pixel right and down with the sunken face.
    int32_t d = ui_pressed(app, x, y, w, 30) ? 1 : 0;
    ui_panel(app, x, y, w, 30, true);
    size_t n = strlen(label);
    // The length test has to come first, since strchr would also find the terminating zero of an
    // empty label.
    if (n == 1 && strchr("v^><", label[0])) {
        int32_t dir = label[0] == 'v' ? 0 : label[0] == '^' ? 1 : label[0] == '>' ? 2 : 3;
        ui_arrow(app, x + w / 2 + d, y + 15 + d, dir, 0);
        return;
    }
    // The trailing "v" is a drop-down mark, not text. For "Layer v" k starts at 6, the loop strips
    // the space and "Layer" is drawn at the left, with the arrow at the right.
    if (n > 1 && label[n - 1] == 'v' && label[n - 2] == ' ') {
        char text[128];
        size_t k = n - 1;
        while (k > 0 && label[k - 1] == ' ') --k;
        if (k > sizeof text - 1) k = sizeof text - 1;
        memcpy(text, label, k);
        text[k] = 0;
        // Keeps 32 px for the margin and the arrow: a 140 px button shows at most 13 characters.
        int32_t max = (w - 32) / 8;
        ui_text_clip(app, x + 8 + d, y + 8 + d, text, 0, max < 0 ? 0 : max);
        ui_arrow(app, x + w - 14 + d, y + 15 + d, 0, 0);
        return;
    }
    // Centres the label on the 8 px grid: "Save" on a 140 px button starts (140 - 32) / 2 = 54 px
    // in.
    ui_text(app, x + (w - 8 * (int32_t)n) / 2 + d, y + 8 + d, label, 0);
}

void ui_checkbox(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *label, bool checked)
{
    int32_t by = y + (h - 18) / 2;
    ui_panel(app, x, by, 18, 18, false);
    ui_rect_fill(app, x + 2, by + 2, 14, 14, 7);
    if (checked) {
        int32_t tick = 0;
        // The box is filled with colour 7, which the dark theme turns nearly black, so the tick
        // must be light there. This is the same condition under which ui_color remaps the fill.
        if (!app->screen.view_render_active && ui_theme(app) != THEME_OLD_SCHOOL && ui_theme(app) != THEME_DOS)
            tick = kTrue + 0xF2F2F2;
        set_colour(app, tick);
        // Two passes, one pixel apart, make the tick two pixels thick.
        for (int32_t i = by + 8; i <= by + 9; ++i) {
            line(app, x + 4, i, x + 7, i + 3);
            line(app, x + 7, i + 3, x + 14, i - 4);
        }
    }
    ui_text_clip(app, x + 26, y + (h - 14) / 2, label, 0, (w - 26) / 8);
    // The whole row is hot, label included, not just the 18 px box.
    hot_rect_register(app, x, y, w, h);
}

void ui_group_box(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *title)
{
    ui_rect_outline(app, x, y, w, h, 8);
    // Painted over the outline so that the top edge is broken behind the title; it must follow the
    // outline and precede the text.
    ui_rect_fill(app, x + 8, y - 6, 8 * (int32_t)strlen(title) + 12, 18, 9);
    ui_text(app, x + 14, y - 5, title, 0);
}

bool ui_is_dialog_draft(const Application *app, const char *buffer)
{
    const char *first = app->ui.dialog.fields[0];
    const char *end = first + sizeof app->ui.dialog.fields;
    if (buffer && buffer == app->ui.dialog.long_field) return true;
    // Only the start of a field counts as a draft: the remainder test rejects a pointer into the
    // middle of one, and the range test rejects buffers that live elsewhere.
    return buffer >= first && buffer < end && (size_t)(buffer - first) % kDialogFieldSize == 0;
}

void ui_field_box(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, char *buffer, bool active)
{
    // The bevel is drawn 2 px outside the given rect, so x, y, w and h describe the inner area.
    ui_panel(app, x - 2, y - 2, w + 4, h + 4, false);
    ui_rect_fill(app, x, y, w, h, 7);
    if (active) ui_rect_outline(app, x, y, w, h, 5);
    // Only dialog drafts become editable text fields; other buffers are shown as clipped text and
    // take no input through this box.
    if (ui_is_dialog_draft(app, buffer)) {
        ui_text_field(app, x + 6, y + 4, w - 10, h - 6, buffer, active, 0);
        return;
    }
    ui_text_clip(app, x + 6, y + 4, buffer, 0, (w - 8) / 8);
}

void ui_dialog_frame(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, const char *title)
{
    DialogState *ds = &app->ui.dialog;
    ds->frame_rect = UiRect{x, y, w, h};
    // The file dialog can be open over another dialog, so it takes the slot first; otherwise the
    // frame belongs to the open dialog.
    ds->frame_slot = app->ui.file_dialog_open ? kFileDialogSlot : app->dialog_id;
    ui_panel(app, x, y, w, h, true);
    ui_rect_outline(app, x + 3, y + 3, w - 6, h - 6, 8);
    set_colour(app, ui_theme(app) == THEME_OLD_SCHOOL || ui_theme(app) == THEME_DOS ? kTrue + 0x000080 : kTrue);
    canvas_fill_rect(app, x + 6, y + 6, w - 12, 28);
    char caption[256];
    if (strncmp(title, "MIRELKAN", 8) == 0) str_copy_bounded(caption, sizeof caption, title);
    else snprintf(caption, sizeof caption, "MIRELKAN 27-RC2 - %s", title);
    // The 68 px left out hold the margin and the close box: a 540 px dialog has room for 59
    // characters.
    int32_t max = (w - 68) / 8;
    ui_text_clip(app, x + 18, y + 13, caption, kTrue + 0xFFFFFF, max < 0 ? 0 : max);
    ui_panel(app, x + w - 32, y + 10, 20, 20, true);
    ui_text(app, x + w - 26, y + 12, "X", 0);
}

UiRect scrollbar_thumb(const ScrollRegion *r)
{
    // The track is the bar without its two 16 px arrow buttons. With h = 232 it is 200 px; 10 of
    // 40 rows visible give a 50 px thumb, and scroll 15 of 30 puts it 75 px below the track's top.
    int32_t t = r->rect.h - 32, ty = r->rect.y + 16;
    int32_t s, top = ty;
    if (r->visible < r->total) {
        // The product is taken in 64 bits because a long list could overflow 32.
        s = (int32_t)((int64_t)t * r->visible / r->total);
        // A thumb under 18 px would be hard to grab. The cap to the track comes second and wins on
        // very short bars: h = 48 leaves 16 px.
        if (s < 18) s = 18;
        if (s > t) s = t;
        top = ty + (int32_t)((int64_t)(t - s) * *r->scroll / (r->total - r->visible));
    } else if (r->total == 0) {
        s = t;
    } else {
        s = (int32_t)((int64_t)t * r->visible / r->total);
        if (s < 18) s = 18;
        if (s > t) s = t;
    }
    return UiRect{r->rect.x, top, r->rect.w, s};
}

// The scroll index is clamped even when no bar is drawn, so a list that shrank returns to a valid
// row. The region keeps the scroll pointer, so its target must outlive the registry entry, until
// ui_frame_begin or ui_registries_reset.
void ui_scrollbar(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, int32_t *scroll, int32_t total,
                  int32_t visible)
{
    *scroll = clamp_scroll(*scroll, total, visible);
    if (total <= visible || h < 48) return;
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    ScrollRegion region{UiRect{x, y, w, h}, scroll, total, visible};
    // With the registry full the bar is still drawn but does not react to the mouse.
    if (reg->count < kScrollRegionLimit) reg->regions[reg->count++] = region;
    ui_panel(app, x, y, w, h, false);
    ui_panel(app, x, y, w, 16, true);
    ui_panel(app, x, y + h - 16, w, 16, true);
    ui_arrow(app, x + w / 2, y + 8, 1, 0);
    ui_arrow(app, x + w / 2, y + h - 8, 0, 0);
    UiRect t = scrollbar_thumb(&region);
    ui_panel(app, t.x, t.y, t.w, t.h, true);
}

bool scrollbar_click(Application *app, int32_t x, int32_t y)
{
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    for (int32_t i = reg->count - 1; i >= 0; --i) {
        ScrollRegion *r = &reg->regions[i];
        if (!rect_contains(r->rect, x, y)) continue;
        // Nothing can scroll, but the press is still taken so that it does not reach what lies
        // under the bar.
        if (r->visible >= r->total) return true;
        if (y > r->rect.y + 15 && y < r->rect.y + r->rect.h - 16) {
            UiRect t = scrollbar_thumb(r);
            // Above the thumb pages up, below it pages down, and on the thumb a drag starts. The
            // grab offset keeps the thumb from jumping to the pointer.
            if (y < t.y) {
                *r->scroll -= r->visible;
            } else if (y < t.y + t.h) {
                reg->dragging = 1;
                reg->drag_region = i;
                reg->grab_offset = y - t.y;
                // Capturing keeps mouse moves coming when the pointer leaves the window during the
                // drag.
                SDL_CaptureMouse(SDL_TRUE);
            } else {
                *r->scroll += r->visible;
            }
        } else if (y <= r->rect.y + 15) {
            *r->scroll -= 1;
        } else {
            *r->scroll += 1;
        }
        *r->scroll = clamp_scroll(*r->scroll, r->total, r->visible);
        app->ui.redraw = 1;
        return true;
    }
    return false;
}

void scrollbar_drag(Application *app, int32_t y)
{
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    // The index refers to the registry of the latest frame, so it is checked again: the region may
    // be gone after a redraw.
    if (reg->drag_region < 0 || reg->drag_region >= reg->count) {
        reg->dragging = 0;
        return;
    }
    ScrollRegion *r = &reg->regions[reg->drag_region];
    UiRect t = scrollbar_thumb(r);
    int32_t range = r->rect.h - 32 - t.h;
    if (range > 0) {
        int32_t span = r->total - r->visible > 0 ? r->total - r->visible : 0;
        // The inverse of scrollbar_thumb: with a range of 150 px and a span of 30 rows, a thumb 75
        // px down the track gives row 15. A thumb that fills the track has range 0 and skips the
        // division.
        double v = (double)(y - reg->grab_offset - r->rect.y - 16) * span / range;
        *r->scroll = (int32_t)std::lround(v);
    }
    *r->scroll = clamp_scroll(*r->scroll, r->total, r->visible);
    app->ui.redraw = 1;
}

bool scrollbar_wheel(Application *app, int32_t x, int32_t y, int32_t notches)
{
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    for (int32_t i = reg->count - 1; i >= 0; --i) {
        ScrollRegion *r = &reg->regions[i];
        if (y < r->rect.y || y >= r->rect.y + r->rect.h) continue;
        // The region reaches 740 px to the left of the bar, so the wheel also works over the
        // content beside it.
        if (x < r->rect.x - 740 || x >= r->rect.x + r->rect.w) continue;
        *r->scroll = clamp_scroll(*r->scroll - 3 * notches, r->total, r->visible);
        app->ui.redraw = 1;
        return true;
    }
    return false;
}

// Only the counts are reset. The press and the drag survive into the new frame, and a drag finds
// its region by index, so the bars must be registered in the same order each frame.
void ui_frame_begin(Application *app)
{
    app->ui.hot_rects.count = 0;
    app->ui.scroll_regions.count = 0;
    app->ui.text_fields.count = 0;
}

void ui_registries_reset(Application *app)
{
    // The mouse capture is held by SDL, not by the interface state, so it is released separately,
    // and the flag is read before the state is dropped.
    if (app->ui.scroll_regions.dragging) SDL_CaptureMouse(SDL_FALSE);
    interface_state_forget_owners(&app->ui);
}

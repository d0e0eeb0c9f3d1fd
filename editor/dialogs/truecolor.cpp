// True Color: an RGB colour chosen on a saturation/value square and a hue bar, typed as red,
// green and blue, or taken from nine quick colours; "R,G,B" goes back into the caller's field.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dialogs/plot_style_dialog.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// Keeps one working colour in two forms, three RGB bytes and a hue, saturation and value. Typed
// numbers and quick colours set the bytes first and derive the HSV from them; dragging sets the
// HSV first and derives the bytes. Opening records the calling dialog and field and loads the
// starting colour; the key, mouse and draw handlers then share that state until closing writes the
// text back or drops it. The square's texture is cached between frames and released on closing.
constexpr int32_t kTrueColour = 0x1000000;
constexpr int32_t kOptionsDialog = 26;
constexpr int32_t kPlotStyleDialog = 22;
constexpr int32_t kFirstRgbField = 34;

TrueColorState *tc(Application *app) { return &dialog_copies(app)->truecolor; }

// Centres the 700 by 470 frame and adds the dragged offset: a 1280 by 800 window with no offset
// gives (290, 165). Hit tests and drawing both start from this rectangle, so they move together.
UiRect frame_rect(const Application *app)
{
    const auto &o = app->ui.dialog.drag_offset[kDialogTrueColor];
    return UiRect{(app->window_width - 700) / 2 + o.dx, (app->window_height - 470) / 2 + o.dy, 700, 470};
}

// Bit 24 marks a direct RGB value, so even black (0x1000000) differs from plain colour numbers
// such as 7 and 8 passed to the same drawing calls.
int32_t rgb_value(const uint8_t c[3]) { return kTrueColour | (c[0] << 16) | (c[1] << 8) | c[2]; }

bool parse_byte(const char *text, int32_t *out)
{
    long v;
    // The range is checked on the long, before narrowing, and *out is left alone on failure.
    if (!dialog_parse_int(text, &v) || v < 0 || v > 255) return false;
    *out = (int32_t)v;
    return true;
}

void set_rgb(Application *app, const uint8_t c[3])
{
    // The bytes go in first, because both calls below read them.
    memcpy(tc(app)->rgb, c, 3);
    truecolor_rgb_to_hsv(app);
    truecolor_show_rgb(app);
}

void focus_rgb(Application *app, int32_t i)
{
    DialogState *ds = &app->ui.dialog;
    tc(app)->rgb_focus = i;
    // While typing is set, truecolor_draw parses the three fields again on each frame.
    ds->typing = 1;
    ds->focused_field = kFirstRgbField + i;
    field_focus(app, ds->fields[kFirstRgbField + i]);
}

// The quick colours: black, then ACI 1 to 8.
void quick_colour(int32_t k, uint8_t out[3])
{
    if (k == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    aci_to_rgb(k, &out[0], &out[1], &out[2]);
}

// Five swatches to a row: k = 7 is column 2 of row 1, at (514, 348) inside the frame.
UiRect quick_rect(UiRect f, int32_t k) { return UiRect{f.x + 416 + 49 * (k % 5), f.y + 308 + 40 * (k / 5), 38, 28}; }

}  // namespace

// Picks one of six 60-degree sectors, then lifts all channels by m to reach the wanted value. Hue
// 90 at full saturation and value gives h = 1.5, c = 1, x = 0.5 and m = 0, so sector 1 yields
// (128, 255, 0).
void truecolor_hsv_to_rgb(uint8_t out[3], double hue, double saturation, double value)
{
    const double h = std::fmod(hue + 360, 360) / 60;
    const double c = saturation * value, x = c * (1 - std::fabs(std::fmod(h, 2) - 1)), m = value - c;
    double r, g, b;
    switch ((int)std::floor(h)) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: r = c, g = 0, b = x; break;
    }
    out[0] = (uint8_t)std::lround((m + r) * 255);
    out[1] = (uint8_t)std::lround((m + g) * 255);
    out[2] = (uint8_t)std::lround((m + b) * 255);
}

void truecolor_rgb_to_hsv(Application *app)
{
    TrueColorState *t = tc(app);
    const double r = t->rgb[0] / 255.0, g = t->rgb[1] / 255.0, b = t->rgb[2] / 255.0;
    const double v = std::max({r, g, b}), delta = v - std::min({r, g, b});
    t->value = v;
    t->saturation = v > 0 ? delta / v : 0;
    // Greys and black have no hue, so the previous one is kept and the square does not jump to
    // red.
    if (delta <= 1e-10) return;
    double h;
    if (v == r) h = std::fmod((g - b) / delta, 6);
    else if (v == g) h = (b - r) / delta + 2;
    else h = (r - g) / delta + 4;
    // The red case can be negative: (255, 0, 128) gives about -30.1 degrees, which becomes 329.9
    // here.
    t->hue = std::fmod(h * 60 + 360, 360);
}

void truecolor_show_rgb(Application *app)
{
    for (int32_t i = 0; i < 3; ++i)
        snprintf(app->ui.dialog.fields[kFirstRgbField + i], kDialogFieldSize, "%u", (unsigned)tc(app)->rgb[i]);
}

bool truecolor_parse_rgb(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    // Values are gathered here first, so one bad field leaves the whole colour as it was.
    int32_t v[3];
    for (int32_t i = 0; i < 3; ++i)
        if (!parse_byte(ds->fields[kFirstRgbField + i], &v[i])) {
            str_copy_bounded(ds->status, kDialogStatusSize, "Red, green and blue must be integers from 0 to 255.");
            return false;
        }
    for (int32_t i = 0; i < 3; ++i) tc(app)->rgb[i] = (uint8_t)v[i];
    truecolor_rgb_to_hsv(app);
    ds->status[0] = 0;
    return true;
}

void truecolor_open(Application *app)
{
    TrueColorState *t = tc(app);
    DialogState *ds = &app->ui.dialog;
    // Must be read before dialog_id is overwritten below; closing returns to this dialog.
    t->caller = app->dialog_id;
    // Only the options dialog names its field by focus; other callers use field 1, which is also
    // the fallback for an index out of range.
    t->caller_field = t->caller == kOptionsDialog ? ds->focused_field : 1;
    if (t->caller_field < 0 || t->caller_field >= kDialogFieldCount) t->caller_field = 1;
    uint8_t colour[3] = {0, 0, 0};
    if (t->caller == kPlotStyleDialog) {
        const PlotStyleDialogState *p = &app->ui.plot_style_dialog;
        // An active index outside 1 to 255 falls back to row 7.
        const int32_t a = p->active_index >= 1 && p->active_index <= 255 ? p->active_index : 7;
        colour[0] = p->draft.rows[a].red;
        colour[1] = p->draft.rows[a].green;
        colour[2] = p->draft.rows[a].blue;
    }
    int r, g, b;
    char extra;
    // Valid text in the caller's field overrides the colour chosen above. The extra %c catches
    // trailing characters: "1,2,3x" converts four items and is refused, while trailing blanks
    // still give three.
    if (sscanf(ds->fields[t->caller_field], "%d,%d,%d %c", &r, &g, &b, &extra) == 3 && r >= 0 && r <= 255 && g >= 0 &&
        g <= 255 && b >= 0 && b <= 255) {
        colour[0] = (uint8_t)r;
        colour[1] = (uint8_t)g;
        colour[2] = (uint8_t)b;
    }
    memcpy(t->opening_rgb, colour, 3);
    // Conversion leaves the hue alone for greys, so without this a grey start would show the hue
    // of an earlier visit.
    t->hue = 0;
    set_rgb(app, colour);
    t->rgb_focus = 0;
    t->drag = 0;
    // No real hue is negative, so the square is painted afresh on the first draw.
    t->square_hue = -1;
    app->dialog_id = kDialogTrueColor;
    ds->typing = 0;
    ds->status[0] = 0;
    ui_registries_reset(app);
}

bool plotstyle_colour_picker_open(Application *app)
{
    truecolor_open(app);
    return true;
}

void truecolor_release(Application *app)
{
    // Tests the pointer itself instead of going through tc(), so releasing before any dialog state
    // exists does nothing.
    if (!app->dialog_copies) return;
    TrueColorState *t = &app->dialog_copies->truecolor;
    // SDL frees a renderer's textures along with it, so a texture made by another renderer is only
    // forgotten, not destroyed.
    if (t->square_texture && t->square_renderer == app->renderer) SDL_DestroyTexture((SDL_Texture *)t->square_texture);
    t->square_texture = nullptr;
    t->square_renderer = nullptr;
    t->square_hue = -1;
}

void truecolor_close(Application *app, bool ok)
{
    TrueColorState *t = tc(app);
    DialogState *ds = &app->ui.dialog;
    if (ok) {
        // A bad number keeps the dialog open, with the parser's message in the status line.
        if (!truecolor_parse_rgb(app)) return;
        snprintf(ds->fields[t->caller_field], kDialogFieldSize, "%u,%u,%u", (unsigned)t->rgb[0], (unsigned)t->rgb[1],
                 (unsigned)t->rgb[2]);
    }
    if (t->drag) SDL_CaptureMouse(SDL_FALSE);
    t->drag = 0;
    truecolor_release(app);
    ds->typing = 0;
    ds->status[0] = 0;
    // Hands control back to the caller with its field focused again; on Cancel that field's text
    // has not been touched.
    app->dialog_id = t->caller;
    ds->focused_field = t->caller_field;
    ui_registries_reset(app);
}

void truecolor_drag(Application *app, int32_t x, int32_t y)
{
    TrueColorState *t = tc(app);
    const UiRect f = frame_rect(app);
    // The square and the hue bar share the same top edge, 78 below the frame's.
    const double dy = y - f.y - 78;
    if (t->drag == 1) {
        // Clamping lets a captured drag leave the square and hold at its edge. Frame x 22 gives
        // saturation 0 and 341 gives 1; the top row is value 1 and the bottom row 0.
        t->saturation = std::clamp((x - f.x - 22) / 319.0, 0.0, 1.0);
        t->value = 1 - std::clamp(dy / 219.0, 0.0, 1.0);
    } else if (t->drag == 2) {
        // Stops just short of 360, which would wrap round to 0.
        t->hue = std::clamp(dy * 360 / 219.0, 0.0, 359.999);
    } else {
        return;
    }
    truecolor_hsv_to_rgb(t->rgb, t->hue, t->saturation, t->value);
    truecolor_show_rgb(app);
    // Ends typing so the next draw does not parse the rounded bytes back into HSV; at value 0, for
    // instance, that would reset the saturation to 0.
    app->ui.dialog.typing = 0;
    app->ui.dialog.status[0] = 0;
}

void truecolor_key(Application *app, int32_t key, uint16_t modifiers)
{
    TrueColorState *t = tc(app);
    if (key == SDLK_ESCAPE) return truecolor_close(app, false);
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return truecolor_close(app, true);
    if (key == SDLK_TAB) {
        const bool shift = (modifiers & KMOD_SHIFT) != 0;
        // Adding 2 modulo 3 steps backwards: Shift+Tab on red (0) goes to blue (2).
        focus_rgb(app, (t->rgb_focus + (shift ? 2 : 1)) % 3);
        return;
    }
    // Each edit is tried at once; a half-typed number only sets the status, and the last good
    // colour stays.
    if (field_edit_key(app, key, modifiers)) truecolor_parse_rgb(app);
}

void truecolor_click(Application *app, int32_t x, int32_t y)
{
    TrueColorState *t = tc(app);
    const UiRect f = frame_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y;
    // The first area is the right end of the title strip, the second the Cancel button.
    if ((rx >= 656 && ry > 4 && ry <= 34) || (rx > 549 && rx <= 669 && ry > 423 && ry <= 453))
        return truecolor_close(app, false);
    if (rx > 415 && rx <= 535 && ry > 423 && ry <= 453) return truecolor_close(app, true);
    if (ry > 77 && ry <= 297 && ((rx > 21 && rx <= 341) || (rx > 353 && rx <= 382))) {
        // 1 drags in the square, 2 on the hue bar; truecolor_drag tells them apart by this value.
        t->drag = rx <= 341 ? 1 : 2;
        SDL_CaptureMouse(SDL_TRUE);
        // Applies the press itself, so a click without movement already picks a colour.
        truecolor_drag(app, x, y);
        return;
    }
    for (int32_t i = 0; i < 3; ++i)
        if (rx > 492 && rx <= 666 && ry >= 78 + 54 * i && ry < 106 + 54 * i) {
            focus_rgb(app, i);
            return;
        }
    for (int32_t k = 0; k < 9; ++k) {
        const UiRect q = quick_rect(f, k);
        if (x >= q.x && x < q.x + q.w && y >= q.y && y < q.y + q.h) {
            uint8_t c[3];
            quick_colour(k, c);
            set_rgb(app, c);
            return;
        }
    }
}

namespace {

// The saturation/value square of the hue: made once per hue as a streaming texture.
void draw_square(Application *app, int32_t x, int32_t y)
{
    TrueColorState *t = tc(app);
    if (!app->renderer) return;
    // The renderer was replaced and its textures went with it, so the stale pointer is dropped and
    // a new texture made below.
    if (t->square_texture && t->square_renderer != app->renderer) {
        t->square_texture = nullptr;
        t->square_hue = -1;
    }
    if (!t->square_texture) {
        t->square_texture = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 320, 220);
        t->square_renderer = app->renderer;
        t->square_hue = -1;
    }
    if (!t->square_texture) return;
    // Saturation and value are the square's axes, so only a change of hue needs new pixels.
    if (t->square_hue < 0 || std::fabs(t->hue - t->square_hue) > 0.001) {
        // Static because 281,600 bytes would be a heavy load on the stack.
        static uint32_t pixels[320 * 220];
        for (int32_t i = 0; i < 220; ++i)
            for (int32_t j = 0; j < 320; ++j) {
                uint8_t c[3];
                // The same 319 and 219 steps as in truecolor_drag, so the colour under the pointer
                // is the one picked.
                truecolor_hsv_to_rgb(c, t->hue, j / 319.0, 1 - i / 219.0);
                pixels[i * 320 + j] = 0xFF000000u | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
            }
        SDL_UpdateTexture((SDL_Texture *)t->square_texture, nullptr, pixels, 320 * 4);
        t->square_hue = t->hue;
    }
    canvas_flush(app);
    SDL_Rect dst{x, y, 320, 220};
    SDL_RenderCopy(app->renderer, (SDL_Texture *)t->square_texture, nullptr, &dst);
}

}  // namespace

void truecolor_draw(Application *app)
{
    TrueColorState *t = tc(app);
    DialogState *ds = &app->ui.dialog;
    // Picks up changes to the field text before anything is drawn from the colour, and refreshes
    // the status message.
    if (ds->typing) truecolor_parse_rgb(app);
    const UiRect f = frame_rect(app);
    const char *caption = t->caller == kPlotStyleDialog ? "Plot Color - True Color RGB" : "True Color - RGB";
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, caption);
    ui_text(app, f.x + 22, f.y + 58, "Saturation / brightness", 0);
    draw_square(app, f.x + 22, f.y + 78);
    ui_text(app, f.x + 350, f.y + 58, "Hue", 0);
    for (int32_t r = 0; r < 220; ++r) {
        uint8_t c[3];
        truecolor_hsv_to_rgb(c, r * 360.0 / 220, 1, 1);
        ui_rect_fill(app, f.x + 354, f.y + 78 + r, 29, 1, rgb_value(c));
    }
    // The inverse of the drag mapping: saturation 0.5 puts the marker 160 pixels into the square.
    const int32_t mx = f.x + 22 + (int32_t)std::lround(319 * t->saturation);
    const int32_t my = f.y + 78 + (int32_t)std::lround(219 * (1 - t->value));
    ui_rect_outline(app, mx - 4, my - 4, 9, 9, kTrueColour);
    ui_rect_outline(app, mx - 3, my - 3, 7, 7, 7);
    const int32_t hy = f.y + 78 + (int32_t)std::lround(219 * t->hue / 360);
    ui_rect_outline(app, f.x + 351, hy - 2, 35, 5, kTrueColour);
    ui_rect_outline(app, f.x + 352, hy - 1, 33, 3, 7);
    static const char *const kNames[3] = {"Red:", "Green:", "Blue:"};
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t y = f.y + 78 + 54 * i;
        ui_text(app, f.x + 416, y + 7, kNames[i], 0);
        const bool typed = ds->typing && t->rgb_focus == i;
        ui_field_box(app, f.x + 493, y, 174, 28, ds->fields[kFirstRgbField + i], typed);
    }
    char hex[16];
    snprintf(hex, sizeof hex, "#%02X%02X%02X", t->rgb[0], t->rgb[1], t->rgb[2]);
    ui_text(app, f.x + 493, f.y + 246, hex, 0);
    ui_text(app, f.x + 22, f.y + 318, "Original", 0);
    ui_rect_fill(app, f.x + 22, f.y + 338, 138, 30, rgb_value(t->opening_rgb));
    ui_text(app, f.x + 180, f.y + 318, "Selected", 0);
    ui_rect_fill(app, f.x + 180, f.y + 338, 138, 30, rgb_value(t->rgb));
    for (int32_t k = 0; k < 9; ++k) {
        uint8_t c[3];
        quick_colour(k, c);
        const UiRect q = quick_rect(f, k);
        ui_rect_fill(app, q.x, q.y, q.w, q.h, rgb_value(c));
        ui_rect_outline(app, q.x, q.y, q.w, q.h, 8);
    }
    if (ds->status[0]) ui_text_clip(app, f.x + 22, f.y + 396, ds->status, 1, 81);
    ui_button(app, f.x + 416, f.y + 424, 119, "Select");
    ui_button(app, f.x + 550, f.y + 424, 119, "Cancel");
}

// The toolbar strip: eight icon buttons, the layer / text style / dimension style boxes with their
// drop-down lists, and the layout selector.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "ops/properties.h"
#include "output/paper_commands.h"
#include "ui/shell.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/selection_count.h"

namespace {

// The index ties three things together: the command passed to ui_command, the rectangle from
// toolbar_button_rect and the icon cell copied by toolbar_draw. Reordering the entries means
// moving the icons in toolbar_icon_pixels as well.
const char *const kToolbarCommands[kToolbarButtons] = {"NEW",     "@OPEN",     "SAVE",      "@SAVE",
                                                       "OPTIONS", "@LAYERMAN", "@STYLEMAN", "@DIMMAN"};

// The right and bottom edges are excluded, so two rectangles that touch never both claim a pixel.
bool contains(UiRect r, int32_t x, int32_t y)
{
    return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Pixels of the icon strip, drawn into an RGBA buffer of kToolbarIconStripW x kToolbarIconSize.
struct IconCanvas {
    uint8_t *px;
    int32_t origin;  // x of the icon's cell
    void set(int32_t x, int32_t y, uint32_t rgb)
    {
        // Clips to the icon's own cell, so a shape that overruns cannot paint into the
        // neighbouring icon or outside the buffer.
        if (x < 0 || y < 0 || x >= kToolbarIconSize || y >= kToolbarIconSize) return;
        uint8_t *p = px + 4 * ((size_t)y * kToolbarIconStripW + (size_t)(origin + x));
        // The colour is 0xRRGGBB and is stored as the bytes R, G, B, A, the layout icons_ensure
        // uploads.
        p[0] = (uint8_t)(rgb >> 16);
        p[1] = (uint8_t)(rgb >> 8);
        p[2] = (uint8_t)rgb;
        // Each pixel set becomes opaque, so colour 0 gives black and not a hole.
        p[3] = 255;
    }
    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb)
    {
        for (int32_t j = y; j < y + h; ++j)
            for (int32_t i = x; i < x + w; ++i) set(i, j, rgb);
    }
    void frame(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rgb)
    {
        fill(x, y, w, 1, rgb);
        fill(x, y + h - 1, w, 1, rgb);
        fill(x, y, 1, h, rgb);
        fill(x + w - 1, y, 1, h, rgb);
    }
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb)
    {
        // The step count is the longer axis distance, so neighbouring steps are at most one pixel
        // apart and the line has no gaps. From (4, 21) to (11, 3) the distances are 7 and 18,
        // which gives 19 pixels. A single point has n = 0, and t then stays 0 instead of dividing
        // by zero.
        int32_t n = std::abs(x1 - x0) > std::abs(y1 - y0) ? std::abs(x1 - x0) : std::abs(y1 - y0);
        for (int32_t k = 0; k <= n; ++k) {
            double t = n ? (double)k / n : 0;
            set((int32_t)lround(x0 + (x1 - x0) * t), (int32_t)lround(y0 + (y1 - y0) * t), rgb);
        }
    }
    void ring(double cx, double cy, double r0, double r1, uint32_t rgb)
    {
        for (int32_t j = 0; j < kToolbarIconSize; ++j)
            for (int32_t i = 0; i < kToolbarIconSize; ++i) {
                // Measures from the pixel's centre, hence the 0.5; a ring centred on a whole
                // coordinate such as 12 comes out symmetric.
                double d = std::hypot(i + 0.5 - cx, j + 0.5 - cy);
                if (d >= r0 && d <= r1) set(i, j, rgb);
            }
    }
};

void icon_sheet(IconCanvas &c, int32_t x, int32_t y, int32_t w, int32_t h)
{
    c.fill(x, y, w, h, 0xF4F4F0);
    c.frame(x, y, w, h, 0x404040);
}

void icon_floppy(IconCanvas &c)
{
    c.fill(3, 3, 18, 18, 0x2F5FA8);
    c.frame(3, 3, 18, 18, 0x1A2E50);
    c.fill(7, 4, 10, 6, 0xE8E8E8);
    c.fill(13, 5, 2, 4, 0x2F5FA8);
    c.fill(6, 13, 12, 7, 0xF4F4F0);
    c.fill(8, 15, 8, 1, 0x808080);
    c.fill(8, 17, 8, 1, 0x808080);
}

}  // namespace

// The caller's buffer must hold kToolbarIconStripW * kToolbarIconSize * 4 bytes. Setting origin
// selects the cell that the following shapes go to, in steps of 24; toolbar_draw reads cell i at
// kToolbarIconSize * i, so both must agree.
void toolbar_icon_pixels(uint8_t *rgba)
{
    // Alpha starts at 0, so pixels no shape touches let the button panel show through.
    memset(rgba, 0, (size_t)kToolbarIconStripW * kToolbarIconSize * 4);
    IconCanvas c{rgba, 0};
    // New: a sheet with a folded corner
    c.origin = 0;
    icon_sheet(c, 5, 2, 14, 20);
    c.fill(14, 2, 5, 5, 0);
    c.line(14, 2, 18, 6, 0x404040);
    c.line(14, 2, 14, 6, 0x404040);
    c.line(14, 6, 18, 6, 0x404040);
    // Open: a folder
    c.origin = 24;
    c.fill(2, 6, 8, 3, 0xC89030);
    c.fill(2, 8, 20, 13, 0xE8B040);
    c.frame(2, 8, 20, 13, 0x6A4A10);
    // The lighter front leans: each row is 16 wide and starts further right towards the top, at x
    // = 7 for y = 12 and x = 3 for y = 19.
    for (int32_t y = 12; y < 20; ++y) c.fill(3 + (20 - y) / 2, y, 16, 1, 0xF6CC60);
    // Save: a floppy disk
    c.origin = 48;
    icon_floppy(c);
    // Save As: the floppy with a pencil
    c.origin = 72;
    icon_floppy(c);
    // The pencil runs diagonally from (12, 20) up to (20, 12), with a dark edge below it.
    for (int32_t k = 0; k < 9; ++k) {
        c.fill(12 + k, 20 - k, 3, 2, 0xE0A020);
        c.set(12 + k, 22 - k, 0x303030);
    }
    c.fill(11, 20, 2, 2, 0x303030);
    // Options: a gear
    c.origin = 96;
    c.ring(12, 12, 4, 8, 0x707880);
    for (int32_t k = 0; k < 8; ++k) {
        // Eight 3 x 3 teeth stand 45 degrees apart at radius 9; the 1 subtracted centres each
        // block on its point. For k = 0 the block covers x 20 to 22 and y 11 to 13.
        double a = k * M_PI / 4;
        int32_t tx = (int32_t)lround(12 + 9 * cos(a)) - 1, ty = (int32_t)lround(12 + 9 * sin(a)) - 1;
        c.fill(tx, ty, 3, 3, 0x707880);
    }
    // Drawn after the teeth, so the dark rim stays unbroken where they overlap it.
    c.ring(12, 12, 7, 8, 0x404850);
    // Layer Manager: three stacked sheets
    c.origin = 120;
    const uint32_t kLayers[3] = {0x5795ED, 0x8ACB58, 0xE65B64};
    for (int32_t k = 0; k < 3; ++k) {
        // The sheets start at rows 4, 9 and 14 and are six rows high, so each later one covers the
        // bottom row of the one before.
        int32_t y = 4 + 5 * k;
        for (int32_t j = 0; j < 6; ++j) c.fill(3 + (5 - j), y + j, 14, 1, kLayers[k]);
        c.line(3 + 5, y, 17 + 5, y, 0x303030);
        c.line(3, y + 5, 17, y + 5, 0x303030);
        c.line(8, y, 3, y + 5, 0x303030);
        c.line(22, y, 17, y + 5, 0x303030);
    }
    // Text Styles: a letter A
    c.origin = 144;
    // Three strokes side by side thicken each leg; the feet move inwards by one pixel per stroke
    // and the tops by half that, so the legs taper towards the top.
    for (int32_t w = 0; w < 3; ++w) {
        c.line(4 + w, 21, 11 + w / 2, 3, 0x202020);
        c.line(19 - w, 21, 12 - w / 2, 3, 0x202020);
    }
    c.fill(8, 14, 8, 2, 0x202020);
    c.fill(2, 21, 20, 1, 0xC03030);
    // Dimension Styles: a dimension line between two extension lines, with arrows and a figure
    c.origin = 168;
    c.fill(3, 4, 1, 18, 0x303030);
    c.fill(20, 4, 1, 18, 0x303030);
    c.fill(4, 16, 16, 1, 0x2F5FA8);
    for (int32_t k = 0; k < 4; ++k) {
        // Column k of an arrowhead is 2k + 1 pixels high and centred on row 16: 1, 3, 5, 7 going
        // away from the tip.
        c.fill(4 + k, 16 - k, 1, 2 * k + 1, 0x2F5FA8);
        c.fill(19 - k, 16 - k, 1, 2 * k + 1, 0x2F5FA8);
    }
    c.fill(8, 6, 8, 6, 0xF4F4F0);
    c.frame(8, 6, 8, 6, 0x808080);
    c.fill(10, 8, 4, 2, 0x303030);
}

// Boxes 0 to 2 are the layer, text style and dimension style boxes; any other n gives the layout
// selector. Drawing and hit tests both take their geometry from here.
UiRect propbar_dropdown_rect(const Application *app, int32_t n)
{
    int32_t W = app->window_width;
    // u is the box width b plus an 8 pixel gap. For W = 1283, b is 250 and u is 258, so the boxes
    // start at 191, 479 and 767 and the selector at 1025, also 250 wide. Up to W = 410 the boxes
    // stay at 32 pixels.
    int32_t u = W <= 410 ? 40 : ((W - 283) >> 2) + 8;
    int32_t b = W <= 410 ? 32 : (W - 283) >> 2;
    switch (n) {
    case 0:
        return UiRect{191, 28, b, 24};
    case 1:
        return UiRect{u + 221, 28, b, 24};
    case 2:
        return UiRect{2 * u + 251, 28, b, 24};
    default: {
        int32_t x = W <= 410 ? 371 : 3 * u + 251;
        return UiRect{x, 28, W - x - 8, 24};
    }
    }
}

UiRect toolbar_button_rect(const Application *app, int32_t i)
{
    static const int32_t kX[6] = {8, 37, 68, 97, 128, 157};
    static const int32_t kW[6] = {26, 28, 26, 28, 26, 26};
    if (i >= 0 && i < 6) return UiRect{kX[i], 28, kW[i], 24};
    // Buttons 6 and 7 stand 30 pixels left of boxes 1 and 2, so they move with the window width
    // while the first six are fixed.
    UiRect box = propbar_dropdown_rect(app, i == 6 ? 1 : 2);
    return UiRect{box.x - 30, box.y, 26, 24};
}

const char *toolbar_command(int32_t i)
{
    return i >= 0 && i < kToolbarButtons ? kToolbarCommands[i] : "";
}

bool toolbar_click(Application *app, int32_t x, int32_t y)
{
    for (int32_t i = 0; i < kToolbarButtons; ++i) {
        if (!contains(toolbar_button_rect(app, i), x, y)) continue;
        // Both lists are marked closed before the command runs, so it starts with none open.
        app->ui.menu.selector_open = 0;
        app->ui.menu.dropdown_kind = 0;
        ui_command(app, kToolbarCommands[i]);
        app->view_dirty = 1;
        return true;
    }
    return false;
}

// Kinds are 1 for layers, 2 for text styles and 3 for dimension styles, one more than the box
// number n; 0 means no list is open and counts no rows.
int32_t propbar_row_count(const Application *app, int32_t kind)
{
    const Drawing *d = &app->active_document.drawing;
    return kind == 1 ? (int32_t)d->layer_count : kind == 2 ? d->text_style_count : kind == 3 ? d->dim_style_count : 0;
}

namespace {

const char *row_name(const Application *app, int32_t kind, int32_t row)
{
    const Drawing *d = &app->active_document.drawing;
    // An unknown kind has a row count of 0 and returns here, so the last branch below is reached
    // for kind 3 only.
    if (row < 0 || row >= propbar_row_count(app, kind)) return "";
    return kind == 1 ? d->layers[row].name : kind == 2 ? d->text_styles[row].name : d->dim_styles[row].name;
}

// Also drops the registered scroll regions and any drag in progress, so neither outlives the list.
void dropdown_close(Application *app)
{
    app->ui.menu.dropdown_kind = 0;
    app->ui.scroll_regions.count = 0;
    app->ui.scroll_regions.dragging = 0;
    app->view_dirty = 1;
}

// Builds the icon texture once per renderer. When creation fails the pointer stays null,
// toolbar_draw shows bare buttons, and the next draw tries again.
void icons_ensure(Application *app)
{
    InterfaceState *ui = &app->ui;
    if (ui->toolbar_renderer != app->renderer) {
        // SDL frees a renderer's textures along with it, so the old pointer is only forgotten;
        // destroying it here would free it twice.
        ui->toolbar_icons = nullptr;  // went with its renderer
        ui->toolbar_renderer = app->renderer;
    }
    if (ui->toolbar_icons || !app->renderer) return;
    static uint8_t pixels[kToolbarIconStripW * kToolbarIconSize * 4];
    toolbar_icon_pixels(pixels);
    SDL_Texture *t = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                       kToolbarIconStripW, kToolbarIconSize);
    if (!t) return;
    SDL_UpdateTexture(t, nullptr, pixels, kToolbarIconStripW * 4);
    // Without blending, the transparent pixels around each icon would overwrite the button panel.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    ui->toolbar_icons = t;
}

}  // namespace

// Call this while the renderer still exists. The texture is destroyed only if it belongs to the
// current renderer; otherwise the pointer is just dropped. A second call finds null and does
// nothing.
void toolbar_release(Application *app)
{
    InterfaceState *ui = &app->ui;
    if (ui->toolbar_icons && ui->toolbar_renderer == app->renderer && app->renderer)
        SDL_DestroyTexture((SDL_Texture *)ui->toolbar_icons);
    ui->toolbar_icons = nullptr;
    ui->toolbar_renderer = nullptr;
}

void toolbar_draw(Application *app)
{
    ui_panel(app, 0, kShellMenuBarHeight, app->window_width, 32, true);
    icons_ensure(app);
    for (int32_t i = 0; i < kToolbarButtons; ++i) {
        UiRect r = toolbar_button_rect(app, i);
        hot_rect_register(app, r.x, r.y, r.w, r.h);
        ui_panel(app, r.x, r.y, r.w, r.h, true);
        if (!app->ui.toolbar_icons) continue;
        int32_t d = ui_pressed(app, r.x, r.y, r.w, r.h) ? 1 : 0;
        // The icon goes straight to the SDL renderer, so pending canvas drawing is flushed first
        // to keep the panel beneath it.
        canvas_flush(app);
        SDL_Rect src{kToolbarIconSize * i, 0, kToolbarIconSize, kToolbarIconSize};
        // Centres the icon across the button, and a pressed button shifts it one pixel right and
        // down.
        SDL_Rect dst{r.x + (r.w - kToolbarIconSize) / 2 + d, r.y + d, kToolbarIconSize, kToolbarIconSize};
        SDL_RenderCopy(app->renderer, (SDL_Texture *)app->ui.toolbar_icons, &src, &dst);
    }
    Document *doc = &app->active_document;
    // One pass for the selection's size; with nothing selected the boxes show the current styles.
    bool any_selected = view_selected_count(&doc->drawing.entities) > 0;
    const int32_t current[3] = {doc->drawing.current_layer, doc->drawing.current_text_style,
                                doc->drawing.current_dim_style};
    for (int32_t n = 0; n < 3; ++n) {
        UiRect r = propbar_dropdown_rect(app, n);
        hot_rect_register(app, r.x, r.y, r.w, r.h);
        ui_panel(app, r.x, r.y, r.w, r.h, false);
        ui_rect_fill(app, r.x + 2, r.y + 2, r.w - 24, 20, 7);
        // A value of -2 means the selected entities differ, and any other negative value shows a
        // dash. Otherwise it is a row index, looked up under kind n + 1.
        int32_t v = any_selected ? selection_common_style(doc, n) : current[n];
        char text[512];
        snprintf(text, sizeof text, "%s", v == -2 ? "*VARIES*" : v < 0 ? "\xE2\x80\x94" : row_name(app, n + 1, v));
        ui_text_clip(app, r.x + 6, r.y + 6, text, 0, (r.w - 32) / 8);
        ui_panel(app, r.x + r.w - 22, r.y + 1, 21, 22, true);
        ui_arrow(app, r.x + r.w - 12, r.y + 12, 0, 0);
    }
}

void propbar_apply(Application *app)
{
    MenuState *m = &app->ui.menu;
    char msg[256] = "";
    // A refusal is logged only when it comes with a message. The list closes either way, and must
    // do so last because closing zeroes the kind used here.
    if (!selection_set_style(&app->active_document, m->dropdown_kind - 1, m->dropdown_row, msg, sizeof msg) && msg[0])
        log_printf(&app->active_document, "%s", msg);
    dropdown_close(app);
}

bool propbar_click(Application *app, int32_t x, int32_t y)
{
    MenuState *m = &app->ui.menu;
    // While a list is open every click is taken: one on a row applies it, and one elsewhere just
    // closes the list.
    if (m->dropdown_kind) {
        UiRect r = propbar_dropdown_rect(app, m->dropdown_kind - 1);
        int32_t count = propbar_row_count(app, m->dropdown_kind);
        int32_t rows = count < 12 ? count : 12;
        if (x >= r.x && x < r.x + r.w - 20 && y > r.y + r.h + 1 && y < r.y + r.h + 2 + 24 * rows) {
            // Rows start two pixels below the box. With the box at y 28 and 24 high, a click at y
            // = 100 gives (100 - 54) / 24 = 1; with a scroll of 5 that is row 6.
            m->dropdown_row = (y - r.y - r.h - 2) / 24 + m->dropdown_scroll;
            propbar_apply(app);
        } else {
            dropdown_close(app);
        }
        return true;
    }
    for (int32_t n = 0; n < 3; ++n) {
        if (!contains(propbar_dropdown_rect(app, n), x, y)) continue;
        menus_close(app);
        m->dropdown_kind = n + 1;
        int32_t v = selection_common_style(&app->active_document, n);
        // A negative value, as for a mixed selection, starts the highlight at the first row.
        m->dropdown_row = v < 0 ? 0 : v;
        // Rows past the first twelve open as the last visible one: row 15 gives scroll 4, showing
        // rows 4 to 15.
        m->dropdown_scroll = m->dropdown_row <= 10 ? 0 : m->dropdown_row - 11;
        app->view_dirty = 1;
        return true;
    }
    return false;
}

void propbar_dropdown_key(Application *app, int32_t key)
{
    MenuState *m = &app->ui.menu;
    int32_t count = propbar_row_count(app, m->dropdown_kind);
    int32_t row = m->dropdown_row;
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        propbar_apply(app);
        return;
    case SDLK_ESCAPE:
        dropdown_close(app);
        return;
    case SDLK_HOME: row = 0; break;
    case SDLK_END: row = count - 1; break;
    case SDLK_PAGEUP: row -= 12; break;
    case SDLK_PAGEDOWN: row += 12; break;
    case SDLK_UP: row -= 1; break;
    case SDLK_DOWN: row += 1; break;
    default: return;
    }
    // The order of the two limits matters: in an empty list End gives -1, which the second raises
    // to 0.
    if (row > count - 1) row = count - 1;
    if (row < 0) row = 0;
    m->dropdown_row = row;
    // Scrolls just far enough to keep the row among the twelve visible ones.
    if (row < m->dropdown_scroll) m->dropdown_scroll = row;
    if (row > m->dropdown_scroll + 11) m->dropdown_scroll = row - 11;
    app->view_dirty = 1;
}

void propbar_dropdown_draw(Application *app)
{
    MenuState *m = &app->ui.menu;
    if (!m->dropdown_kind) return;
    UiRect r = propbar_dropdown_rect(app, m->dropdown_kind - 1);
    int32_t count = propbar_row_count(app, m->dropdown_kind);
    int32_t rows = count < 12 ? count : 12;
    const Drawing *d = &app->active_document.drawing;
    ui_panel(app, r.x, r.y + r.h, r.w, 24 * rows + 4, false);
    ui_rect_fill(app, r.x + 2, r.y + r.h + 2, r.w - 4, 24 * rows, 7);
    // The scrollbar receives the scroll position by pointer and may change it, so it runs before
    // the rows are read from it.
    ui_scrollbar(app, r.x + r.w - 20, r.y + r.h + 2, 18, 24 * rows, &m->dropdown_scroll, count, rows);
    for (int32_t k = 0; k < rows; ++k) {
        int32_t e = m->dropdown_scroll + k;
        if (e >= count) break;
        int32_t ty = r.y + r.h + 8 + 24 * k;
        bool hot = e == m->dropdown_row;
        if (hot) ui_rect_fill(app, r.x + 2, ty - 6, r.w - 22, 24, 5);
        // Longer layer names are cut by snprintf, which may also cut off the suffixes.
        char text[180];
        if (m->dropdown_kind == 1)
            snprintf(text, sizeof text, "%s%s%s", d->layers[e].name, d->layers[e].locked ? " [Locked]" : "",
                     d->layers[e].on ? "" : " [Off]");
        else
            snprintf(text, sizeof text, "%s", row_name(app, m->dropdown_kind, e));
        ui_text_clip(app, r.x + 7, ty, text, hot ? 7 : 0, (r.w - 32) / 8);
    }
}

// The layout selector: "Model space" is entry 0, layout r entry r.
namespace {

int32_t selector_current(const Application *app)
{
    return app->active_document.drawing.active_layout;
}

// Counts the model space entry too, and shows at most ten rows.
int32_t selector_rows(const Application *app)
{
    int32_t n = app->active_document.drawing.layout_count + 1;
    return n < 10 ? n : 10;
}

const char *selector_name(const Application *app, int32_t entry)
{
    const Drawing *d = &app->active_document.drawing;
    // Layouts are stored from 0 while entries count from 1, hence the minus one; an entry out of
    // range reads as model space.
    return entry <= 0 || entry > d->layout_count ? "Model space" : d->layouts[entry - 1].name;
}

void selector_clamp(Application *app)
{
    MenuState *m = &app->ui.menu;
    // The largest scroll that still fills the list: 13 layouts make 14 entries, and with 10
    // visible the top is 4.
    int32_t top = app->active_document.drawing.layout_count + 1 - selector_rows(app);
    if (m->selector_scroll > top) m->selector_scroll = top;
    if (m->selector_scroll < 0) m->selector_scroll = 0;
}

}  // namespace

void layout_selector_draw(Application *app)
{
    UiRect r = propbar_dropdown_rect(app, 3);
    int32_t W = app->window_width;
    ui_panel(app, r.x, r.y, r.w, r.h, false);
    ui_text_clip(app, r.x + 8, 33, selector_name(app, selector_current(app)), 0, (r.w - 40) / 8);
    ui_arrow(app, W - 25, 40, 0, 0);
    MenuState *m = &app->ui.menu;
    if (!m->selector_open) return;
    int32_t rows = selector_rows(app);
    // The layout count may have changed, or opening may have scrolled too far, so the position is
    // limited before rows are drawn.
    selector_clamp(app);
    ui_rect_fill(app, r.x, 52, r.w, 24 * rows, 7);
    ui_panel(app, r.x, 52, r.w, 24 * rows, false);
    for (int32_t k = 0; k < rows; ++k) {
        int32_t h = m->selector_scroll + k;
        bool current = h == selector_current(app);
        if (current) ui_rect_fill(app, r.x + 2, 54 + 24 * k, r.w - 4, 22, 5);
        ui_text_clip(app, r.x + 8, 57 + 24 * k, selector_name(app, h), current ? 7 : 0, (r.w - 16) / 8);
    }
}

bool layout_selector_click(Application *app, int32_t x, int32_t y)
{
    MenuState *m = &app->ui.menu;
    UiRect r = propbar_dropdown_rect(app, 3);
    int32_t W = app->window_width;
    if (m->selector_open) {
        // Any click closes the open list and is taken, whether or not it hits an entry.
        m->selector_open = 0;
        int32_t rows = selector_rows(app);
        if (x >= r.x && x < W - 8 && y >= 52 && y < 52 + 24 * rows) {
            int32_t entry = (y - 52) / 24 + m->selector_scroll;
            layout_switch(&app->active_document, entry);
        }
        app->view_dirty = 1;
        return true;
    }
    if (x >= r.x && x <= W - 8 && y >= 28 && y <= 51) {
        m->selector_open = 1;
        // Puts the current layout in the ninth row where possible: entry 12 gives scroll 4. The
        // upper limit is left to selector_clamp at the next draw.
        m->selector_scroll = selector_current(app) - 8 < 0 ? 0 : selector_current(app) - 8;
        app->view_dirty = 1;
        return true;
    }
    return false;
}

// The arrow keys switch layouts at once, so Enter and Escape both merely close the list and Escape
// does not go back.
void layout_selector_key(Application *app, int32_t key)
{
    MenuState *m = &app->ui.menu;
    Document *doc = &app->active_document;
    if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        m->selector_open = 0;
    } else if (key == SDLK_UP || key == SDLK_DOWN) {
        int32_t cur = selector_current(app) + (key == SDLK_UP ? -1 : 1);
        if (cur >= 0 && cur <= doc->drawing.layout_count) {
            layout_switch(doc, cur);
            // Read again after the switch, so the scroll follows the layout that is really active.
            cur = selector_current(app);
            m->selector_scroll = cur - 8 < 0 ? 0 : cur - 8;
        }
    } else {
        return;
    }
    app->view_dirty = 1;
}

bool layout_selector_wheel(Application *app, int32_t x, int32_t y, int32_t notches)
{
    MenuState *m = &app->ui.menu;
    if (!m->selector_open) return false;
    UiRect r = propbar_dropdown_rect(app, 3);
    if (x < r.x || x >= r.x + r.w || y < 52 || y >= 52 + 24 * selector_rows(app)) return false;
    // Three rows per notch; positive notches move towards the first entry.
    m->selector_scroll -= 3 * notches;
    // Equals the entry count less ten visible rows. With 4 layouts it is -5, so the zero limit has
    // to come second.
    int32_t top = app->active_document.drawing.layout_count - 9;
    if (m->selector_scroll > top) m->selector_scroll = top;
    if (m->selector_scroll < 0) m->selector_scroll = 0;
    app->view_dirty = 1;
    return true;
}

// Drawing of Page Setup and New Layout: the three panels of the main page, the advanced pages,
// the drop-down lists, and the sheet preview kept in a render-target texture.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "dialogs/page_setup.h"
#include "dialogs/plot_style_dialog.h"
#include "dialogs/plot_style_display.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/views.h"
#include "output/pdf_plot.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/render_walk.h"
#include "view/screen_images.h"
#include "view/screen_sink.h"
#include "view/screen_text.h"
#include "view/view_coords.h"

namespace {

// Bit 24 tells an RGB value in the low 24 bits from a colour index, so kRgb by itself is black and
// kRgb | 0xFFFFFF is white.
constexpr int32_t kRgb = 0x1000000;  // a true colour for the interface routines

// Entry n pairs with kOptionBitsDrawn[n] and with the rectangle of option n, so an option added or
// moved here has to change position in the bit table as well.
const char *const kOptionLabels[kPageSetupOptionCount] = {
    "Plot viewport borders", "Show plot styles",    "Centered on paper",    "Hidden geometry",
    "Use standard scale",    "Use plot styles",     "Scale lineweights",    "Print lineweights",
    "Draw viewports first",  "Model plot settings", "Scale layout linetypes", "Check layout limits"};
// The first ten bits test the plot flags draft and the last two the layout flags draft, which is
// why 1 and 2 occur twice. Bit 256 has no checkbox on this page.
const int32_t kOptionBitsDrawn[kPageSetupOptionCount] = {1, 2, 4, 8, 16, 32, 64, 128, 512, 1024, 1, 2};
// Field numbers for the first two advanced tabs. draw_advanced_page holds the lengths of this
// table and the next as the literals 12 and 7, so adding a field means changing the count there
// too.
const int32_t kDetailFields[] = {0, 1, 2, 3, 11, 12, 22, 28, 29, 30, 26, 27};
const int32_t kRenderFields[] = {18, 19, 20, 21, 23, 24, 25};
const char *const kTabs[3] = {"Page details", "Window / render", "Plot options"};

// These fields get no text field: pagesetup_combo_draw shows them as one clickable panel with an
// arrow.
bool is_choice_field(int32_t field)
{
    return field == 11 || field == 12 || field == 13 || field == 23 || field == 24;
}

// Reads a draft as a whole number. Text that does not parse, a fraction such as 2.5 and a
// magnitude above 2e9 give 0, which callers cannot tell from a typed 0. The limit keeps the cast
// inside a 32-bit long.
long draft_long(const Application *app, int32_t i)
{
    double v = 0;
    if (!field_parse_number(app->ui.dialog.fields[i], &v) || v != std::floor(v) || std::fabs(v) > 2e9) return 0;
    return (long)v;
}

// Unlike draft_long this keeps fractions and has no range limit. The parse result is ignored, and
// v starts at 0 so that it is defined when the parser stores nothing.
double draft_value(const Application *app, int32_t i)
{
    double v = 0;
    field_parse_number(app->ui.dialog.fields[i], &v);
    return v;
}

// Focus alone is not enough: a field can hold the focus while typing is off, and then it is
// outlined but not in edit mode.
bool typing_in(const Application *app, int32_t field)
{
    return app->ui.dialog.typing && app->ui.dialog.focused_field == field;
}

// A text field on a draft, outlined while it has the focus.
void text_field(Application *app, UiRect r, int32_t field)
{
    // A layout squeezed to no width gives an empty rectangle, and such a field is skipped
    // altogether.
    if (r.w <= 0) return;
    ui_field_box(app, r.x, r.y, r.w, r.h, app->ui.dialog.fields[field], typing_in(app, field));
    if (app->ui.dialog.focused_field == field) ui_rect_outline(app, r.x - 1, r.y - 1, r.w + 2, r.h + 2, 5);
}

// Writes a label that starts width px left of the field and stops 6 px short of it. With 8 px
// characters a width of 104 leaves 98 / 8 = 12 characters, just enough for "Width factor".
void label_left(Application *app, UiRect r, int32_t width, const char *text)
{
    ui_text_clip(app, r.x - width, r.y + 5, text, 0, std::max(0, (width - 6) / 8));
}

// Tests the draft text, not the stored layout, so checkboxes follow edits that have not been
// applied yet.
bool bit_set(const Application *app, int32_t draft, int32_t bit) { return (draft_long(app, draft) & bit) != 0; }

// A dashed outline, 5 px on and 5 px off, in the RGB of ACI 8.
void dashed_rect(Application *app, float x0, float y0, float x1, float y1)
{
    uint8_t r, g, b;
    aci_to_rgb(8, &r, &g, &b);
    canvas_set_colour(app, r, g, b, 255);
    // The first corner is repeated at the end so that four segments close the outline.
    const float pts[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int s = 0; s < 4; ++s) {
        const float ax = pts[s][0], ay = pts[s][1], bx = pts[s + 1][0], by = pts[s + 1][1];
        const float len = std::hypot(bx - ax, by - ay);
        // Each side starts a new dash at its own corner and the last dash is cut at the end: a
        // side of 23 px gets 0-5, 10-15 and 20-23. A side of length 0 skips the loop, so nothing
        // is divided by 0.
        for (float t = 0; t < len; t += 10) {
            const float e = std::min(t + 5, len);
            canvas_line(app, ax + (bx - ax) * t / len, ay + (by - ay) * t / len, ax + (bx - ax) * e / len,
                        ay + (by - ay) * e / len);
        }
    }
}

// Shows a reason in place of the preview, with 12 px kept free at each side.
void panel_message(Application *app, UiRect r, const char *text)
{
    ui_text_clip(app, r.x + 12, r.y + 12, text, 0, std::max(0, (r.w - 24) / 8));
}

// The preview's sinks draw nothing highlighted.
void plain_segment(int32_t colour, uint8_t, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    screen_sink_segment(colour, 0, index, user, a, b);
}
void plain_triangle(int32_t colour, uint8_t, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    screen_sink_triangle(colour, 0, user, a, b, c);
}
void plain_text(const EntityRecord *e, int32_t colour, uint8_t, uint64_t index, void *user, Xform x)
{
    screen_sink_text(e, colour, 0, index, user, x);
}
void plain_image(const EntityRecord *e, int32_t colour, uint8_t, uint64_t index, void *user, Xform x)
{
    screen_sink_image(e, colour, 0, index, user, x);
}
void plain_polygon(const EntityRecord *e, int32_t colour, uint8_t, uint64_t index, void *user, Xform x)
{
    screen_sink_polygon(e, colour, 0, index, user, x);
}

// Maps a point of the unturned paper (mm from its lower-left corner) onto the turned sheet.
void turn_paper(int32_t r, double w, double h, double px, double py, double *sx, double *sy)
{
    // r has to be reduced to 0..3 first, since other values count as unturned. On a 210 x 297
    // sheet the corner (0, 0) goes to (0, 210) for r = 1, a quarter turn clockwise, and to (297,
    // 0) for r = 3, a quarter turn the other way.
    switch (r) {
    case 1: *sx = py, *sy = w - px; break;
    case 2: *sx = w - px, *sy = h - py; break;
    case 3: *sx = h - py, *sy = px; break;
    default: *sx = px, *sy = py; break;
    }
}

// Steps 1 to 6 of the preview into the current render target.
void preview_paint(Application *app, UiRect panel, double *scale)
{
    *scale = 0;
    // The texture keeps its earlier content, so the whole panel is painted over before a message
    // or a sheet is drawn.
    ui_rect_fill(app, panel.x, panel.y, panel.w, panel.h, 8);
    char msg[kDialogStatusSize] = "";
    LayoutRecord rec;
    // rec is the layout record that the rest of the preview works from. When the check fails
    // without a text of its own, the fallback sentence is shown.
    if (!pagesetup_check(app, &rec, msg, sizeof msg)) {
        panel_message(app, panel, msg[0] ? msg : "Select a layout first, or use LAYOUT NEW name.");
        return;
    }
    if (rec.shade_mode > 1) {
        panel_message(app, panel, "Select As displayed or Wireframe for PDF.");
        return;
    }
    Document *doc = &app->active_document;
    Drawing *d = &doc->drawing;
    PlotTransform t;
    // The scale is handed out after this last check, so the caller sees 0 whenever a message
    // replaces the sheet.
    if (!plot_transform(d, &rec, &t, msg, sizeof msg)) {
        panel_message(app, panel, msg);
        return;
    }
    *scale = t.scale;

    // the sheet, turned by the rotation
    const int32_t r = ((rec.rotation % 4) + 4) % 4;
    const double pw = rec.paper_width, ph = rec.paper_height;
    // A quarter turn swaps the sides. pw and ph stay the unturned paper size, while sw and sh are
    // the sheet as it appears on screen.
    const double sw = r % 2 ? ph : pw, sh = r % 2 ? pw : ph;
    // k is in pixels per mm, and the smaller ratio wins so that the sheet fits both ways with at
    // least 14 px around it. A 297 x 210 sheet in a 428 x 328 panel gives min(300 / 210, 400 /
    // 297) = 1.347.
    const double k = std::min((panel.h - 28) / sh, (panel.w - 28) / sw);
    // A panel under 28 px makes k negative and a paper side of 0 can make it infinite or NaN. The
    // negated comparison also catches NaN.
    if (!(k > 0) || !std::isfinite(k)) return;
    const double sx0 = panel.x + (panel.w - sw * k) / 2, sy0 = panel.y + (panel.h - sh * k) / 2;
    // Takes mm on the unturned paper to window pixels. Sheet y runs up and window y runs down,
    // hence sh - ty.
    auto to_px = [&](double mx, double my, float *x, float *y) {
        double tx, ty;
        turn_paper(r, pw, ph, mx, my, &tx, &ty);
        *x = (float)(sx0 + tx * k);
        *y = (float)(sy0 + (sh - ty) * k);
    };
    const int32_t ix = (int32_t)std::lround(sx0), iy = (int32_t)std::lround(sy0);
    const int32_t iw = (int32_t)std::lround(sw * k), ih = (int32_t)std::lround(sh * k);
    ui_rect_fill(app, ix, iy, iw, ih, kRgb | 0xFFFFFF);
    ui_rect_outline(app, ix, iy, iw, ih, kRgb);
    float ax, ay, bx, by;
    // The margins are measured on the unturned paper, so both corners of the printable area go
    // through the same turn as the drawing.
    to_px(rec.margin_left, rec.margin_bottom, &ax, &ay);
    to_px(pw - rec.margin_right, ph - rec.margin_top, &bx, &by);
    // After a turn the lower-left corner may lie at the top or the right, so the pixel corners
    // have to be sorted again.
    const float px0 = std::min(ax, bx), px1 = std::max(ax, bx), py0 = std::min(ay, by), py1 = std::max(ay, by);
    dashed_rect(app, px0, py0, px1, py1);
    canvas_flush(app);

    // clip: the printable area, and for a plot window also the window
    double cx0 = std::max<double>(px0, panel.x), cy0 = std::max<double>(py0, panel.y);
    double cx1 = std::min<double>(px1, panel.x + panel.w), cy1 = std::min<double>(py1, panel.y + panel.h);
    // The window is in drawing units and becomes paper mm by scale and offset: x = 10 at 0.5 mm
    // per unit with an offset of 20 mm lies at 25 mm. Its corners can swap in the turn as well, so
    // min and max are taken again.
    if (rec.plot_area == 4) {
        to_px(rec.window_min_x * t.mm_per_unit + t.offset_x_mm, rec.window_min_y * t.mm_per_unit + t.offset_y_mm,
              &ax, &ay);
        to_px(rec.window_max_x * t.mm_per_unit + t.offset_x_mm, rec.window_max_y * t.mm_per_unit + t.offset_y_mm,
              &bx, &by);
        cx0 = std::max<double>(cx0, std::min(ax, bx));
        cx1 = std::min<double>(cx1, std::max(ax, bx));
        cy0 = std::max<double>(cy0, std::min(ay, by));
        cy1 = std::min<double>(cy1, std::max(ay, by));
    }
    // An empty or NaN clip ends the preview here, before live state is replaced. Below this point
    // the function must run through to the restoring lines at its end.
    if (!(cx1 > cx0) || !(cy1 > cy0)) return;

    // the drawing, through a view of the sheet
    const int32_t index = d->active_layout - 1;
    // render_drawing works on the live document, so the draft layout and a sheet view are put into
    // it for the length of the call and taken out afterwards. pagesetup_draw closes the dialog
    // when active_layout is 0 or less, so the index is not negative.
    const LayoutRecord saved_layout = d->layouts[index];
    ScreenViewState *st = &app->screen;
    const uint8_t saved_loaded = st->plot_style_loaded, saved_colours = st->plot_style_colours;
    // The whole table is copied, because layout_plotstyle_load reads the draft's table into the
    // same place that the normal view uses.
    const PlotStyleTable saved_table = st->plot_style_display;
    const double saved_scale = doc->view_scale, saved_pan_x = doc->pan_x, saved_pan_y = doc->pan_y;
    const double saved_paper_mm = st->pixels_per_paper_mm;
    const int32_t saved_code = doc->view_code, saved_mode = doc->view_mode;
    // Must come before layout_plotstyle_load, which takes the table name and flags from the active
    // layout in the document.
    d->layouts[index] = rec;
    layout_plotstyle_load(app);
    // The loader looks at bit 2 and at the lineweight display, not at bit 32. Without "Use plot
    // styles" the loaded table is therefore switched off again here.
    if (!(rec.plot_flags & 32)) st->plot_style_loaded = st->plot_style_colours = 0;
    // ox and oy are where the drawing's origin falls on the turned sheet, in mm from its
    // lower-left corner.
    double ox = t.offset_x_mm, oy = t.offset_y_mm;
    int32_t code = 0;
    switch (r) {
    // The three cases repeat turn_paper for the plot offset and add the matching view axes. With a
    // paper width of 210 and an offset of (10, 20), r = 1 puts the origin at (20, 200), drawing +Y
    // points right and drawing +X points down. A change in turn_paper needs the same change here.
    case 1: code = view_custom_intern(Vec3{0, 1, 0}, Vec3{-1, 0, 0}), ox = t.offset_y_mm, oy = pw - t.offset_x_mm; break;
    case 2: code = view_custom_intern(Vec3{-1, 0, 0}, Vec3{0, -1, 0}), ox = pw - t.offset_x_mm, oy = ph - t.offset_y_mm; break;
    case 3: code = view_custom_intern(Vec3{0, -1, 0}, Vec3{1, 0, 0}), ox = ph - t.offset_y_mm, oy = t.offset_x_mm; break;
    default: break;
    }
    // Pixels per drawing unit: mm per unit times pixels per mm.
    doc->view_scale = t.mm_per_unit * k;
    doc->view_code = code;
    doc->view_mode = 0;
    doc->pan_x = sx0 + k * ox;
    // pan_y counts upwards from window row view_height + kViewTopRows, so the row of the sheet's
    // bottom edge is subtracted and the origin's height on the sheet added.
    doc->pan_y = (double)doc->view_height + kViewTopRows - (sy0 + sh * k) + k * oy;
    CanvasRect saved_clip;
    // saved_clip has a meaning only when this returns true; otherwise the clip is switched off
    // again at the end.
    const bool clipped = canvas_clip_get(app, &saved_clip);
    // Rounded outwards to whole pixels so that no edge is cut off: 10.4 to 20.2 becomes x = 10
    // with a width of ceil(10.2) = 11.
    const CanvasRect clip{(int32_t)std::floor(cx0), (int32_t)std::floor(cy0), (int32_t)std::ceil(cx1 - std::floor(cx0)),
                          (int32_t)std::ceil(cy1 - std::floor(cy0))};
    canvas_clip_set(app, &clip);
    st->view_render_active = 1;
    st->z_buffer_live = 0;
    st->lineweight_pixels = 0;
    // Sizes given in paper mm have to follow the reduced sheet instead of the normal view's scale.
    st->pixels_per_paper_mm = k;
    RenderSink sink{};
    sink.on_segment = plain_segment;
    sink.on_text = plain_text;
    sink.on_fill_triangle = plain_triangle;
    sink.on_viewport_begin = screen_sink_viewport_clip;
    sink.on_viewport_end = screen_sink_clip_restore;
    sink.on_image = plain_image;
    sink.on_polygon = plain_polygon;
    // Without a lineweight callback the segments are drawn with lineweight_pixels left at the 0
    // set above.
    sink.on_lineweight = rec.display_lineweights ? screen_sink_lineweight : nullptr;
    sink.user = app;
    sink.pixels_per_unit = doc->view_scale;
    sink.apply_linetypes = 1;
    render_sink_from_view(app, &sink);
    sink.plotting = 1;
    // Bit 1 is "Plot viewport borders" on the options tab.
    sink.plot_viewport_borders = (rec.plot_flags & 1) ? 1 : 0;
    render_drawing(d, &sink);
    // What is still queued belongs to the sheet, so it is flushed while the preview's clip and
    // view are in place.
    canvas_flush(app);
    st->view_render_active = 0;
    st->lineweight_pixels = 0;
    st->pixels_per_paper_mm = saved_paper_mm;
    canvas_clip_set(app, clipped ? &saved_clip : nullptr);
    doc->view_scale = saved_scale;
    doc->pan_x = saved_pan_x;
    doc->pan_y = saved_pan_y;
    doc->view_code = saved_code;
    doc->view_mode = saved_mode;
    // Puts the stored layout back, so the draft does not reach the document through the preview.
    d->layouts[index] = saved_layout;
    st->plot_style_display = saved_table;
    st->plot_style_loaded = saved_loaded;
    st->plot_style_colours = saved_colours;
}

void draw_list(Application *app)
{
    const PageSetupState *ps = &app->ui.page_setup;
    if (ps->open_list == kListNone) return;
    // The height depends on the number of plot style files as well, since the table list is filled
    // from them.
    const UiRect r = pagesetup_dropdown_rect(app, ps->open_list, app->ui.plot_style_dialog.file_count);
    if (r.h <= 0) return;
    ui_panel(app, r.x - 2, r.y - 2, r.w + 4, r.h + 4, false);
    ui_rect_fill(app, r.x, r.y, r.w, r.h, 7);
    const int32_t first = pagesetup_list_scroll(app), count = pagesetup_list_count(app);
    // Three limits end the list: the row maximum, the last entry and the height of the rectangle.
    // A height of 100 has room for four rows, because 4 * 24 = 96 fits and 120 does not.
    for (int32_t i = 0; i < kPageSetupListRows && first + i < count && (i + 1) * 24 <= r.h; ++i) {
        const int32_t entry = first + i;
        // The highlight is an entry number, not a row on screen, so it stays with its entry while
        // the list scrolls.
        const bool lit = entry == ps->list_highlight;
        if (lit) ui_rect_fill(app, r.x, r.y + 24 * i, r.w, 24, 5);
        ui_text_clip(app, r.x + 8, r.y + 24 * i + 5, pagesetup_list_entry(app, entry), lit ? 7 : 0,
                     std::max(0, (r.w - 16) / 8));
    }
}

// f is the dialog's frame and c the width of the left column. Two numberings meet here:
// pagesetup_field_rect takes control numbers and pagesetup_control_rect mostly draft field
// numbers, so 5 is "Show styles" in the first and the paper width in the second.
void draw_main_page(Application *app, const UiRect &f, int32_t c)
{
    DialogState *ds = &app->ui.dialog;
    const int32_t x = f.x, y = f.y;
    UiRect r;
    char text[128];

    // Paper
    UiRect b0 = pagesetup_field_rect(app, 0);
    const UiRect m8 = pagesetup_field_rect(app, 8);
    // The row pitch shrinks with the dialog and stops growing at 40 px: a height of 620 gives 30,
    // and from 720 on it is 40.
    const int32_t s = std::min((f.h - 320) / 10, 40);
    // The boxes are stacked by the same pitch. At s = 40 they start 48, 254 and 444 px below the
    // top and are 182, 168 and 140 px high, which leaves just over 20 px between them.
    ui_group_box(app, x + 16, y + 48, c + 8, std::max(40, 3 * s + 62), "Paper");
    ui_group_box(app, x + 16, y + 4 * s + 94, c + 8, std::max(40, 3 * s + 48), "Plot area and scale");
    ui_group_box(app, x + 16, y + 8 * s + 124, c + 8, std::max(40, 2 * s + 60), "Plot style");
    ui_text(app, x + 32, b0.y + 8, "Size", 0);
    pagesetup_paper_label(ds, text, sizeof text);
    ui_button(app, b0.x, b0.y, b0.w, text);
    // Orientation is not a draft of its own but follows from the sizes typed, and a square sheet
    // counts as portrait.
    const bool landscape = draft_value(app, 5) > draft_value(app, 6);
    for (int32_t k = 1; k <= 2; ++k) {
        UiRect b = pagesetup_field_rect(app, k);
        if (b.w <= 0) continue;
        ui_button(app, b.x, b.y, b.w, k == 1 ? "Portrait" : "Landscape");
        // The comparison holds for just one of the two buttons, so one of them carries the
        // outline.
        if ((k == 2) == landscape) ui_rect_outline(app, b.x - 2, b.y - 2, b.w + 4, b.h + 4, 0);
    }
    if (pagesetup_control_rect(app, 5, &r)) {
        label_left(app, r, 80, "Width mm");
        text_field(app, r, 5);
    }
    if (pagesetup_control_rect(app, 6, &r)) {
        label_left(app, r, 88, "Height mm");
        text_field(app, r, 6);
    }
    static const struct {
        int32_t field;
        const char *label;
    } kMargins[] = {{7, "Left (mm)"}, {9, "Right (mm)"}, {10, "Top (mm)"}, {8, "Bottom (mm)"}};
    // The table fixes the order of drawing, not the field order: bottom is field 8 and comes last.
    for (const auto &m : kMargins) {
        if (!pagesetup_control_rect(app, m.field, &r)) continue;
        ui_text_clip(app, r.x, r.y - 18, m.label, 0, std::max(0, r.w / 8));
        text_field(app, r, m.field);
    }

    // Plot area and scale
    if (pagesetup_control_rect(app, 13, &r)) {
        label_left(app, r, 88, "Plot area");
        pagesetup_combo_draw(app, 13, r);
    }
    if (pagesetup_control_rect(app, 16, &r)) {
        label_left(app, r, 88, "Scale");
        text_field(app, r, 16);
        ui_text(app, r.x + r.w + 8, r.y + 5, ":", 0);
    }
    if (pagesetup_control_rect(app, 17, &r)) pagesetup_combo_draw(app, 17, r);
    {
        UiRect fit = pagesetup_field_rect(app, 4);
        // Fit to paper is "Use standard scale" together with scale type 0 in draft 26. An
        // unreadable draft 26 also counts as 0, because draft_long returns that.
        const bool on = bit_set(app, kDraftPlotFlags, 16) && draft_long(app, 26) == 0;
        if (fit.w > 0) ui_checkbox(app, fit.x, fit.y, fit.w, fit.h, "Fit to paper", on);
        UiRect centre = pagesetup_field_rect(app, 3);
        if (centre.w > 0) ui_checkbox(app, centre.x, centre.y, centre.w, centre.h, "Center on paper",
                                      bit_set(app, kDraftPlotFlags, 4));
    }
    if (pagesetup_control_rect(app, 14, &r)) {
        label_left(app, r, 80, "Offset X");
        text_field(app, r, 14);
    }
    if (pagesetup_control_rect(app, 15, &r)) {
        label_left(app, r, 80, "Offset Y");
        text_field(app, r, 15);
    }

    // Plot style
    if (pagesetup_control_rect(app, 4, &r)) {
        label_left(app, r, 58, "Table");
        pagesetup_combo_draw(app, 4, r);
    }
    if (m8.w > 0) ui_button(app, m8.x, m8.y, m8.w, "Edit...");
    // These are the same flag bits as on the options tab, so a change on one page shows on the
    // other.
    static const struct {
        int32_t control, bit;
        const char *label;
    } kChecks[] = {{5, 2, "Show styles"}, {6, 32, "Use styles"}, {7, 128, "Lineweights"}};
    for (const auto &k : kChecks) {
        UiRect b = pagesetup_field_rect(app, k.control);
        if (b.w > 0) ui_checkbox(app, b.x, b.y, b.w, b.h, k.label, bit_set(app, kDraftPlotFlags, k.bit));
    }
    UiRect dl = pagesetup_field_rect(app, 13);
    // Kept in a draft of its own. It concerns the screen, while bit 128 above is the plot flag for
    // printed lineweights.
    ui_checkbox(app, dl.x, dl.y, dl.w, dl.h, "Display lineweights", draft_long(app, kDraftDisplayLineweights) != 0);
    // Control 34 is the place of the field, while its text sits in the draft
    // kDraftLineweightFactor.
    if (pagesetup_control_rect(app, 34, &r)) {
        label_left(app, r, 104, "Width factor");
        text_field(app, r, kDraftLineweightFactor);
    }
}

void draw_advanced_page(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    for (int32_t k = 0; k < 3; ++k) {
        const UiRect t = pagesetup_tab_rect(app, k);
        // selection is 0 on the main page and 1 to 3 here, one more than the tab's position.
        ui_panel(app, t.x, t.y, t.w, t.h, ds->selection != k + 1);
        if (ds->selection == k + 1) ui_rect_fill(app, t.x + 2, t.y + 2, t.w - 4, t.h - 4, 7);
        ui_text(app, t.x + (t.w - 8 * (int32_t)std::strlen(kTabs[k])) / 2, t.y + 8, kTabs[k], 0);
    }
    if (ds->selection == 3) {
        for (int32_t n = 0; n < kPageSetupOptionCount; ++n) {
            const UiRect o = pagesetup_option_rect(app, n);
            // Options 0 to 9 read the plot flags and 10 and 11 the layout flags, in step with the
            // bit table.
            ui_checkbox(app, o.x, o.y, o.w, o.h, kOptionLabels[n],
                        bit_set(app, n < 10 ? kDraftPlotFlags : kDraftLayoutFlags, kOptionBitsDrawn[n]));
        }
        return;
    }
    const int32_t *fields = ds->selection == 1 ? kDetailFields : kRenderFields;
    const int32_t count = ds->selection == 1 ? 12 : 7;
    for (int32_t i = 0; i < count; ++i) {
        UiRect r;
        if (!pagesetup_item_rect(app, fields[i], &r) || r.w <= 0) continue;
        ui_text_clip(app, r.x, r.y - 18, kPageSetupFields[fields[i]].label, 0, std::max(0, r.w / 8));
        pagesetup_combo_draw(app, fields[i], r);
    }
}

// Shares the frame and button places of Page Setup: Create sits where Apply does and Cancel keeps
// its place. Field 0 holds the new name.
void newlayout_draw(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    const UiRect f = pagesetup_rect(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "New Layout");
    ui_text(app, f.x + 24, f.y + 84, "Layout name:", 0);
    ui_field_box(app, f.x + 140, f.y + 78, std::max(0, f.w - 180), 28, ds->fields[0], ds->typing != 0);
    ui_text_clip(app, f.x + 24, f.y + f.h - 80, ds->status, 0, std::max(0, (f.w - 48) / 8));
    const UiRect create = pagesetup_field_rect(app, 10), cancel = pagesetup_field_rect(app, 12);
    ui_button(app, create.x, create.y, create.w, "Create");
    ui_button(app, cancel.x, cancel.y, cancel.w, "Cancel");
}

}  // namespace

// Draws one field in one of three forms: a choice panel, a text field with an arrow button (4 and
// 17), or a plain text field. Callers can pass any field number without knowing its kind.
void pagesetup_combo_draw(Application *app, int32_t field, UiRect r)
{
    DialogState *ds = &app->ui.dialog;
    if (r.w <= 0) return;
    if (is_choice_field(field)) {
        hot_rect_register(app, r.x, r.y, r.w, r.h);
        ui_panel(app, r.x, r.y, r.w, r.h, true);
        ui_text_clip(app, r.x + 8, r.y + (r.h - 14) / 2, pagesetup_field_text(ds, field), 0, std::max(0, (r.w - 32) / 8));
        ui_arrow(app, r.x + r.w - 14, r.y + r.h / 2, 0, 0);
        if (ds->focused_field == field) ui_rect_outline(app, r.x - 1, r.y - 1, r.w + 2, r.h + 2, 5);
        return;
    }
    if (field == 4 || field == 17) {
        // The arrow button takes 24 px at the right and 2 px stay free between it and the text.
        const UiRect narrow{r.x, r.y, r.w - 26, r.h};
        // The hint gives way as soon as typing starts in the field, so that the caret does not
        // stand in a sentence that is not its content.
        const bool empty_hint = field == 4 && !ds->fields[4][0] && !typing_in(app, 4);
        if (empty_hint) {
            ui_panel(app, narrow.x - 2, narrow.y - 2, narrow.w + 4, narrow.h + 4, false);
            ui_rect_fill(app, narrow.x, narrow.y, narrow.w, narrow.h, 7);
            ui_text_clip(app, narrow.x + 6, narrow.y + 4, "None (index colors)", 8, std::max(0, (narrow.w - 8) / 8));
            if (ds->focused_field == 4) ui_rect_outline(app, r.x - 1, r.y - 1, narrow.w + 2, r.h + 2, 5);
            // the text field is still registered, so a click focuses it
            TextFieldRegistry *tf = &app->ui.text_fields;
            if (tf->count < kTextFieldLimit) tf->fields[tf->count++] = TextFieldEntry{narrow, ds->fields[4]};
        } else {
            text_field(app, narrow, field);
        }
        hot_rect_register(app, r.x + r.w - 24, r.y, 24, r.h);
        ui_panel(app, r.x + r.w - 24, r.y, 24, r.h, true);
        ui_arrow(app, r.x + r.w - 12, r.y + r.h / 2, 0, 0);
        return;
    }
    text_field(app, r, field);
}

// Painting the drawing on each frame would be slow, so the result is kept in a texture and painted
// again when the hash of its inputs changes. scale returns the plot scale, or 0 when there is no
// sheet to show.
void pagesetup_preview(Application *app, UiRect panel, double *scale)
{
    PageSetupState *ps = &app->ui.page_setup;
    SDL_Renderer *renderer = app->renderer;
    const int32_t W = app->window_width, H = app->window_height;
    // The texture is as large as the window, so panel coordinates are the same in both and
    // painting needs no offset. A new window size therefore needs a new texture.
    if (ps->preview_texture && (ps->preview_renderer != renderer || ps->preview_width != W || ps->preview_height != H)) {
        // SDL frees a renderer's textures together with the renderer. After a change of renderer
        // the old pointer is dropped and must not be destroyed again.
        if (ps->preview_renderer == renderer) SDL_DestroyTexture((SDL_Texture *)ps->preview_texture);
        ps->preview_texture = nullptr;
    }
    if (!ps->preview_texture && renderer && W > 0 && H > 0) {
        ps->preview_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, W, H);
        ps->preview_renderer = renderer;
        ps->preview_width = W;
        ps->preview_height = H;
        ps->preview_hash = 0;
        ps->preview_valid = 0;
    }
    SDL_Texture *tex = (SDL_Texture *)ps->preview_texture;
    // Without a texture the preview still works, but it is painted straight to the current target
    // on each call.
    if (!tex) {
        preview_paint(app, panel, scale);
        ps->preview_scale = *scale;
        return;
    }
    const uint64_t key = pagesetup_preview_hash(app, W, H, panel);
    if (!ps->preview_valid || key != ps->preview_hash) {
        // Drawing queued for the window has to go out before the target changes, or it would land
        // in the texture.
        canvas_flush(app);
        CanvasRect saved_clip;
        const bool clipped = canvas_clip_get(app, &saved_clip);
        canvas_clip_set(app, nullptr);
        SDL_Texture *before = SDL_GetRenderTarget(renderer);
        if (SDL_SetRenderTarget(renderer, tex) == 0) {
            // The scale is stored beside the texture, so frames that reuse the picture can still
            // report it.
            preview_paint(app, panel, &ps->preview_scale);
            // The same in the other direction: the last queued part of the preview must reach the
            // texture before the target is set back.
            canvas_flush(app);
            SDL_SetRenderTarget(renderer, before);
            ps->preview_hash = key;
            ps->preview_valid = 1;
        } else {
            preview_paint(app, panel, &ps->preview_scale);
        }
        canvas_clip_set(app, clipped ? &saved_clip : nullptr);
    }
    const SDL_Rect area{panel.x, panel.y, panel.w, panel.h};
    if (ps->preview_valid) SDL_RenderCopy(renderer, tex, &area, &area);
    *scale = ps->preview_scale;
}

// Follows the rule above for a renderer that has changed. The pointers are cleared, so a second
// call finds nothing to destroy.
void pagesetup_preview_release(Application *app)
{
    PageSetupState *ps = &app->ui.page_setup;
    if (ps->preview_texture && ps->preview_renderer == app->renderer) SDL_DestroyTexture((SDL_Texture *)ps->preview_texture);
    ps->preview_texture = nullptr;
    ps->preview_renderer = nullptr;
    ps->preview_valid = 0;
}

void pagesetup_draw(Application *app)
{
    if (app->dialog_id == kDialogNewLayout) {
        newlayout_draw(app);
        return;
    }
    DialogState *ds = &app->ui.dialog;
    // Page Setup edits a paper layout. When none is active the dialog closes itself instead of
    // drawing.
    if (app->active_document.drawing.active_layout <= 0) {
        app->dialog_id = 0;
        return;
    }
    const UiRect f = pagesetup_rect(app);
    // The left column takes 56 percent of the width after 52 px of margins: a frame of 952 gives
    // 504, which leaves 388 for the preview.
    const int32_t c = (f.w - 52) * 56 / 100;
    char text[160];
    std::snprintf(text, sizeof text, "Page Setup - %s", ds->fields[0]);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, text);
    if (ds->selection == 0) draw_main_page(app, f, c);
    else draw_advanced_page(app);
    const UiRect toggle = pagesetup_field_rect(app, 9);
    ui_button(app, toggle.x, toggle.y, toggle.w, ds->selection == 0 ? "> Advanced settings" : "< Back to main settings");

    // the preview panel
    const int32_t px = f.x + c + 40, pw = f.w - c - 60, py = f.y + 48, ph = f.h - 48 - 186;
    // In a small frame the preview is left out and the fields stay usable.
    if (pw > 40 && ph > 40) {
        ui_group_box(app, px - 8, py - 4, pw + 16, ph + 58, "Preview");
        const UiRect panel{px, py + 14, pw, ph - 14};
        double scale = 0;
        pagesetup_preview(app, panel, &scale);
        // Built from the typed drafts, so the size is shown even while the panel holds a message.
        std::snprintf(text, sizeof text, "%.0f x %.0f mm", draft_value(app, 5), draft_value(app, 6));
        // Each caption gets half the panel: pw / 16 characters of 8 px are pw / 2 px.
        ui_text_clip(app, px, py + ph + 8, text, 0, std::max(0, pw / 16));
        pagesetup_scale_text(scale, text, sizeof text);
        ui_text_clip(app, px + pw / 2, py + ph + 8, text, 0, std::max(0, pw / 16));
    }

    // help, status, layout name and buttons
    const char *help = "";
    // This draft has its own help text, tested before the lookup in kPageSetupFields, whose index
    // is checked against kPageSetupRows.
    if (ds->focused_field == kDraftLineweightFactor)
        help = "Display only: 1 = physical lineweight; factor 0.01..100. PDF widths are unchanged.";
    else if (ds->focused_field >= 0 && ds->focused_field < kPageSetupRows)
        help = kPageSetupFields[ds->focused_field].help;
    const int32_t line_chars = std::max(0, (f.w - 48) / 8);
    ui_text_clip(app, f.x + 24, f.y + f.h - 86, help, 8, line_chars);
    ui_text_clip(app, f.x + 24, f.y + f.h - 66, ds->status, 1, line_chars);
    std::snprintf(text, sizeof text, "Layout: %s", ds->fields[0]);
    ui_text_clip(app, f.x + 24, f.y + f.h - 36, text, 0, std::max(0, (f.w - 440) / 8));
    const UiRect apply = pagesetup_field_rect(app, 10), pdf = pagesetup_field_rect(app, 11),
                 cancel = pagesetup_field_rect(app, 12);
    ui_button(app, apply.x, apply.y, apply.w, "Apply");
    // Put together by hand because this button has its own fill colour; the hot rectangle is
    // registered here as well.
    hot_rect_register(app, pdf.x, pdf.y, pdf.w, 30);
    ui_panel(app, pdf.x, pdf.y, pdf.w, 30, true);
    ui_rect_fill(app, pdf.x + 2, pdf.y + 2, pdf.w - 4, 26, kRgb | 0x000080);
    ui_text(app, pdf.x + (pdf.w - 8 * 12) / 2, pdf.y + 8, "Generate PDF", 7);
    ui_button(app, cancel.x, cancel.y, cancel.w, "Cancel");
    // The open list comes last so that it covers the fields and buttons beneath it.
    draw_list(app);
}

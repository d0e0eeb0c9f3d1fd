// The frame rule and the control rectangles of the dialogs (integer pixels, divisions truncate).
#include "ui/dialog_geometry.h"

#include <algorithm>

#include "app/document.h"

namespace {

// Computes dialog rectangles in window pixels without drawing or storing anything. A frame
// function centres a box limited by the window size and adds the drag offset; the control
// functions then place their rectangles from that frame's edges. Because positions are recomputed
// on each call, a resize or drag takes effect at once. The offset belongs to whichever dialog is
// open at the time, so a rectangle is meaningful while its own dialog is the open one.
struct Offset {
    int32_t dx, dy;
};

Offset drag_offset(const Application *app)
{
    // An open file dialog takes precedence over dialog_id. A slot outside the table means no
    // offset.
    int32_t slot = app->ui.file_dialog_open ? kFileDialogSlot : app->dialog_id;
    if (slot < 0 || slot >= kDialogSlots) return Offset{0, 0};
    return Offset{app->ui.dialog.drag_offset[slot].dx, app->ui.dialog.drag_offset[slot].dy};
}

// mw and mh are the total margins, split between both sides. In a 1024 x 768 window,
// pagesetup_rect gets min(1000, 1100) by min(728, 700), so 1000 x 700 at (12, 34) before dragging.
UiRect frame(const Application *app, int32_t max_w, int32_t max_h, int32_t mw, int32_t mh)
{
    int32_t W = app->window_width, H = app->window_height;
    int32_t w = std::min(W - mw, max_w), h = std::min(H - mh, max_h);
    Offset o = drag_offset(app);
    return UiRect{(W - w) / 2 + o.dx, (H - h) / 2 + o.dy, w, h};
}

int32_t pagesetup_page(const Application *app)
{
    return app->ui.dialog.selection;
}

// f is the frame, c the basic width of the left column, s the vertical step that pulls rows
// together in a low frame, and l the width of half a column. A 1100 x 700 frame gives c = 586, s =
// 38 and l = 281.
struct PageSetupMetrics {
    UiRect f;
    int32_t c, s, l;
};

PageSetupMetrics pagesetup_metrics(const Application *app)
{
    PageSetupMetrics m;
    m.f = pagesetup_rect(app);
    m.c = (m.f.w - 52) * 56 / 100;
    m.s = std::min((m.f.h - 320) / 10, 40);
    m.l = (m.c - 24) / 2;
    return m;
}

// A field's index here is its cell in pagesetup_option_rect, six to a column. pagesetup_item_rect
// holds the lengths 12 and 7 as literals, so change them together with these lists.
const int32_t kAdvancedPage1[] = {0, 1, 2, 3, 11, 12, 22, 28, 29, 30, 26, 27};
const int32_t kAdvancedPage2[] = {18, 19, 20, 21, 23, 24, 25};

}  // namespace

UiRect pagesetup_rect(const Application *app) { return frame(app, 1100, 700, 24, 40); }
UiRect plotstyledlg_rect(const Application *app) { return frame(app, 940, 650, 28, 40); }
UiRect library_rect(const Application *app) { return frame(app, 1080, 650, 24, 48); }
UiRect dimdlg_rect(const Application *app) { return frame(app, 1100, 660, 24, 48); }
UiRect blockmgr_rect(const Application *app) { return frame(app, 1000, 620, 24, 40); }
UiRect primdlg_rect(const Application *app) { return frame(app, 880, 640, 40, 40); }
UiRect optionsdlg_rect(const Application *app) { return frame(app, 1000, 640, 40, 60); }
UiRect layerdlg_rect(const Application *app) { return frame(app, 1100, 700, 24, 40); }
UiRect styledlg_rect(const Application *app) { return frame(app, 1000, 660, 24, 40); }
UiRect filedlg_rect(const Application *app) { return frame(app, 940, 640, 120, 120); }

// Unlike the other frames this one does not shrink, so in a window smaller than 760 x 510 its
// undragged origin is negative.
UiRect fixed_dialog_rect(const Application *app)
{
    Offset o = drag_offset(app);
    return UiRect{(app->window_width - 760) / 2 + o.dx, (app->window_height - 510) / 2 + o.dy, 760, 510};
}

// Returns false for an unknown field or when the column is too narrow to leave a positive width.
// The rectangle is written in both cases, so test the result before using it.
bool pagesetup_control_rect(const Application *app, int32_t field, UiRect *rect)
{
    PageSetupMetrics m = pagesetup_metrics(app);
    int32_t x = m.f.x, y = m.f.y, c = m.c, s = m.s, l = m.l;
    switch (field) {
    case 4: *rect = UiRect{x + 90, y + 8 * s + 140, c - 168, 24}; return c > 168;
    case 5:
    case 6: *rect = UiRect{x + 112 + (field == 6 ? l + 8 : 0), y + 72 + s, l - 88, 24}; return l > 88;
    case 7:
    case 9:
    case 10:
    case 8: {
        int32_t q = (c - 24) / 4;
        // From left to right the quarters hold fields 7, 9, 10 and 8.
        int32_t k = field == 7 ? 0 : field == 9 ? 1 : field == 10 ? 2 : 3;
        *rect = UiRect{x + 32 + q * k, y + 72 + 3 * s, q - 10, 24};
        return q > 10;
    }
    case 13: *rect = UiRect{x + 120, y + 4 * s + 106, c - 112, 24}; return c > 112;
    case 14:
    case 15: *rect = UiRect{x + 112 + (field == 15 ? l + 8 : 0), y + 7 * s + 106, l - 88, 24}; return l > 88;
    case 16: *rect = UiRect{x + 120, y + 5 * s + 106, 60, 24}; return true;
    case 17: *rect = UiRect{x + 202, y + 5 * s + 106, 70, 24}; return true;
    case 34: *rect = UiRect{x + c - 62, y + 10 * s + 148, 70, 24}; return true;
    default: *rect = UiRect{0, 0, 0, 0}; return false;
    }
}

// Control numbers here are separate from the field numbers of pagesetup_control_rect: control 8
// sits to the right of field 4, 12 pixels after it. Many rows end at x + c + 8, the right edge of
// the left column. Numbers not listed get the bottom right button.
UiRect pagesetup_field_rect(const Application *app, int32_t control)
{
    PageSetupMetrics m = pagesetup_metrics(app);
    int32_t x = m.f.x, y = m.f.y, w = m.f.w, h = m.f.h, c = m.c, s = m.s, mm = c - 24;
    switch (control) {
    case 0: return UiRect{x + 84, y + 72, 140, 30};
    case 1: return UiRect{x + 234, y + 72, 96, 30};
    case 2: return UiRect{x + 336, y + 72, c - 328, 30};
    case 3: return UiRect{x + 32, y + 6 * s + 106, mm, 28};
    case 4: return UiRect{x + 286, y + 5 * s + 106, c - 278, 28};
    case 5:
    case 6:
    // Multiplying before dividing keeps rounding from adding up: for mm = 562 the three offsets
    // are 0, 187 and 374.
    case 7: return UiRect{x + 32 + (control - 5) * mm / 3, y + 9 * s + 140, mm / 3, 28};
    case 8: return UiRect{x + c - 66, y + 8 * s + 140, 74, 30};
    case 9: return UiRect{x + 20, y + h - 124, c, 30};
    case 10: return UiRect{x + w - 390, y + h - 44, 100, 30};
    case 11: return UiRect{x + w - 280, y + h - 44, 150, 30};
    case 13: return UiRect{x + 32, y + 10 * s + 148, 220, 24};
    default: return UiRect{x + w - 120, y + h - 44, 100, 30};
    }
}

// Fills downwards, six cells to a column. In a 700-high frame the pitch is 73, so n = 8 is the
// third cell of the second column, 146 below its top.
UiRect pagesetup_option_rect(const Application *app, int32_t n)
{
    PageSetupMetrics m = pagesetup_metrics(app);
    int32_t c = m.c, h = m.f.h;
    return UiRect{m.f.x + 32 + (n / 6) * (c - 24) / 2, m.f.y + 106 + ((h - 260) / 6) * (n % 6), (c - 52) / 2, 24};
}

bool pagesetup_item_rect(const Application *app, int32_t field, UiRect *rect)
{
    int32_t page = pagesetup_page(app);
    if (page == 0) return pagesetup_control_rect(app, field, rect);
    // Any page other than 0 and 1 uses the second list.
    const int32_t *list = page == 1 ? kAdvancedPage1 : kAdvancedPage2;
    int32_t n = page == 1 ? 12 : 7;
    for (int32_t i = 0; i < n; ++i) {
        if (list[i] != field) continue;
        *rect = pagesetup_option_rect(app, i);
        return true;
    }
    *rect = UiRect{0, 0, 0, 0};
    return false;
}

UiRect pagesetup_dropdown_rect(const Application *app, int32_t kind, int32_t plot_style_files)
{
    UiRect f = pagesetup_rect(app);
    UiRect under;
    int32_t w, h;
    if (kind == -3) {
        pagesetup_control_rect(app, 16, &under);
        w = 190;
        h = 192;
    } else if (kind == -2) {
        under = pagesetup_field_rect(app, 0);
        w = std::max(190, under.w);
        h = 168;
    } else {
        // A field that has no place on the current page falls back to the position of control 0.
        if (!pagesetup_item_rect(app, kind, &under)) under = pagesetup_field_rect(app, 0);
        w = std::max(190, under.w);
        int32_t rows = 0;
        switch (kind) {
        // One row more than there are files, with at most 8 rows: 3 files give 4 rows, 20 files
        // give 8.
        case 4: rows = std::min(plot_style_files + 1, 8); break;
        case 11: rows = 3; break;  // paper units
        case 12: rows = 4; break;  // paper rotation
        case 13: rows = 6; break;  // plot area
        case 23: rows = 4; break;  // shade mode
        case 24: rows = 6; break;  // shade quality
        default: rows = 0; break;
        }
        h = 24 * rows;
    }
    int32_t top = under.y + 32;
    // A list that would run too low slides up to end 54 above the frame's bottom, clear of the
    // button row. For kind 4 with 8 rows in a 700-high frame at y = 34, top goes from 510 to 488,
    // which covers part of the field itself.
    if (top + h > f.y + f.h - 53) top = f.y + f.h - 54 - h;
    return UiRect{under.x, top, w, h};
}

// Indexes 10 to 249 run down columns of ten: 37 gives k = 27, so column 2, row 7. The other two
// ranges share one line below the grid. Anything else, 0 included, gets an empty rectangle.
UiRect acidlg_cell_rect(const Application *app, int32_t i)
{
    UiRect f = fixed_dialog_rect(app);
    if (i >= 10 && i <= 249) {
        int32_t k = i - 10;
        return UiRect{f.x + 24 + 22 * (k / 10), f.y + 86 + 24 * (k % 10), 20, 22};
    }
    if (i >= 1 && i <= 9) return UiRect{f.x + 24 + 34 * (i - 1), f.y + 366, 30, 28};
    if (i >= 250 && i <= 255) return UiRect{f.x + 348 + 34 * (i - 250), f.y + 366, 30, 28};
    return UiRect{0, 0, 0, 0};
}

// Tests the same rectangles that acidlg_cell_rect hands out, so clicks cannot drift from the
// layout. 0 is free to mean no hit because cells start at 1.
int32_t acidlg_cell_hit(const Application *app, int32_t x, int32_t y)
{
    for (int32_t i = 1; i <= 255; ++i) {
        UiRect r = acidlg_cell_rect(app, i);
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return i;
    }
    return 0;
}

// n counts positions on the visible page, row by row; the frame is divided for 4 columns by 3
// rows, so 0 to 11 fit. At 1080 x 650 the pitch is 210 x 164 and tile 5 starts at (430, 234)
// within the frame.
UiRect library_tile_rect(const Application *app, int32_t n)
{
    UiRect f = library_rect(app);
    int32_t c = (f.w - 238) / 4, d = (f.h - 156) / 3;
    return UiRect{f.x + 220 + c * (n % 4), f.y + 70 + d * (n / 4), c - 8, d - 8};
}

// The same 4 by 3 scheme, with a gap of 10 between tiles.
UiRect primdlg_tile_rect(const Application *app, int32_t n)
{
    UiRect f = primdlg_rect(app);
    int32_t c = (f.w - 32) / 4, d = (f.h - 88) / 3;
    return UiRect{f.x + 16 + c * (n % 4), f.y + 44 + d * (n / 4), c - 10, d - 10};
}

UiRect dimdlg_button_rect(const Application *app, int32_t n)
{
    UiRect f = dimdlg_rect(app);
    static const int32_t widths[4] = {72, 108, 128, 96};
    // Buttons 0 to 3 line up from the left with their own widths, so button 2 starts at 18 + 80 +
    // 116 = 214.
    if (n >= 0 && n < 4) {
        int32_t x = f.x + 18;
        for (int32_t k = 0; k < n; ++k) x += widths[k] + 8;
        return UiRect{x, f.y + f.h - 40, widths[n], 30};
    }
    // Later buttons are anchored to the right edge: 4, 5 and 6 start at w - 290, w - 198 and w -
    // 106.
    return UiRect{f.x + f.w + 92 * n - 658, f.y + f.h - 40, 84, 30};
}

// Ends 84 above the frame's bottom, level with the columns of dimdlg_column_rect.
UiRect dimdlg_fields_rect(const Application *app)
{
    UiRect f = dimdlg_rect(app);
    return UiRect{f.x + 18, f.y + 346, 228, f.h - 430};
}

UiRect dimdlg_column_rect(const Application *app, int32_t k)
{
    UiRect f = dimdlg_rect(app);
    int32_t e = (f.w - 292) / 2;
    return UiRect{f.x + 260 + k * (e + 12), f.y + 144, e, f.h - 228};
}

// Finds the field's position in the page's list and fills the first column before the second. The
// field must belong to the page, because position 0 is also the starting value of the search.
void dimdlg_field_rect(const Application *app, int32_t page, int32_t field, UiRect *rect, int32_t *label_x)
{
    UiRect f = dimdlg_rect(app);
    // Field 0 has one fixed place above the columns, whatever the page.
    if (field == 0) {
        *rect = UiRect{f.x + 336, f.y + 48, f.w - 356, 26};
        *label_x = f.x + 260;
        return;
    }
    static const int32_t p0[] = {2, 3, 5, 6, 7, 10, 12, 18, 19, 20, 21, 36, 22, 23};
    static const int32_t p1[] = {14, 9, 11, 13, 15, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
    static const int32_t p2[] = {1, 35, 4, 8, 16, 17, 37, 24};
    static const int32_t p3[] = {38, 39, 40, 41, 42};
    const int32_t *list = p0;
    // per is the number of rows in the first column. On page 1, field 28 has position 8, so with
    // per = 8 it opens the second column.
    int32_t n = 14, per = 7;
    if (page == 1) { list = p1; n = 15; per = 8; }
    else if (page == 2) { list = p2; n = 8; per = 4; }
    else if (page == 3) { list = p3; n = 5; per = 3; }
    int32_t pos = 0;
    for (int32_t i = 0; i < n; ++i)
        if (list[i] == field) pos = i;
    UiRect col = dimdlg_column_rect(app, pos / per);
    int32_t row = pos % per;
    // Rows are 46 apart in a tall frame and closer in a low one: a height of 600 gives 43.
    int32_t pitch = f.h >= 632 ? 46 : (f.h - 256) / 8;
    int32_t y = f.y + 180 + row * pitch;
    *label_x = col.x + 12;
    // These fields take the column's full width and start at label_x; the others are aligned to
    // the right, leaving room for a label.
    bool spans = (field >= 16 && field <= 21) || field == 26 || field == 30 || field == 31 || field == 36 ||
                 field == 37;
    bool choice = field == 2 || field == 14 || field == 15 || (field >= 38 && field <= 41);
    int32_t w = field == 1 ? 160 : choice ? 144 : 104;
    if (spans) *rect = UiRect{col.x + 12, y, col.w - 24, 24};
    else *rect = UiRect{col.x + col.w - 12 - w, y, w, 24};
}

UiRect blockmgr_list_rect(const Application *app)
{
    UiRect f = blockmgr_rect(app);
    return UiRect{f.x + 22, f.y + 76, (f.w - 60) / 2, f.h - 318};
}

UiRect blockmgr_button_rect(const Application *app, int32_t n)
{
    UiRect f = blockmgr_rect(app);
    static const int32_t widths[5] = {92, 148, 100, 148, 0};
    // Numbering starts at 1 here. Button 3 starts at 20 + 102 + 158 = 280; any other number gets
    // the button at the right edge.
    if (n >= 1 && n <= 4) {
        int32_t x = f.x + 20;
        for (int32_t k = 1; k < n; ++k) x += widths[k - 1] + 10;
        return UiRect{x, f.y + f.h - 42, widths[n - 1], 30};
    }
    return UiRect{f.x + f.w - 120, f.y + f.h - 42, 100, 30};
}

UiRect optionsdlg_row_rect(const Application *app, int32_t row)
{
    UiRect f = optionsdlg_rect(app);
    return UiRect{f.x + 365, f.y + 104 + 42 * row, 150, 28};
}

UiRect layerdlg_list_rect(const Application *app)
{
    UiRect f = layerdlg_rect(app);
    return UiRect{f.x + 20, f.y + 52, f.w - 40, f.h - 366};
}

// The second step absorbs the frame's width and the rest are fixed, so out[7] stays 18 inside the
// list's right edge. A width of 1100 gives offsets 20, 90, 560, 650, 724, 798, 862 and 1062.
void layerdlg_columns(const Application *app, int32_t out[8])
{
    UiRect f = layerdlg_rect(app);
    const int32_t steps[7] = {70, f.w - 630, 90, 74, 74, 64, 200};
    out[0] = f.x + 20;
    for (int32_t i = 1; i < 8; ++i) out[i] = out[i - 1] + steps[i - 1];
}

// Fields 0 to 2 stack in the left part, 38 apart. Field 1 is kept short because control 3 of
// layerdlg_control_rect stands beside it; field 3 is in the right part.
UiRect layerdlg_field_rect(const Application *app, int32_t n)
{
    UiRect f = layerdlg_rect(app);
    int32_t c = (f.w - 56) * 60 / 100;
    if (n == 3) return UiRect{f.x + c + 48, f.y + f.h - 252, f.w - c - 92, 24};
    if (n == 1) return UiRect{f.x + 116, f.y + f.h - 244, 80, 24};
    return UiRect{f.x + 116, f.y + f.h - 282 + 38 * n, c - 110, 24};
}

UiRect layerdlg_button_rect(const Application *app, int32_t n)
{
    UiRect f = layerdlg_rect(app);
    int32_t c = (f.w - 56) * 60 / 100, q = (c - 24) / 3;
    return UiRect{f.x + 32 + n * q, f.y + f.h - 168, q, 24};
}

UiRect layerdlg_control_rect(const Application *app, int32_t id)
{
    UiRect f = layerdlg_rect(app);
    int32_t x = f.x, y = f.y, w = f.w, h = f.h, c = (w - 56) * 60 / 100;
    switch (id) {
    case 3: {
        UiRect r = layerdlg_field_rect(app, 1);
        return UiRect{r.x + 92, r.y - 2, 100, 30};
    }
    case 5: return UiRect{x + w - 332, y + h - 40, 96, 30};
    case 14: return UiRect{x + w - 224, y + h - 40, 96, 30};
    case 15: return UiRect{x + w - 116, y + h - 40, 96, 30};
    case 8: return UiRect{x + w - 438, y + h - 100, 68, 30};
    case 9: return UiRect{x + w - 364, y + h - 100, 68, 30};
    case 10: return UiRect{x + c + 48, y + h - 208, 150, 30};
    case 11: return UiRect{x + w - 270, y + h - 100, 108, 30};
    case 12: return UiRect{x + w - 156, y + h - 100, 124, 30};
    case 4:
    case 0:
    case 13:
    case 7: {
        static const int32_t order[4] = {4, 0, 13, 7};
        static const int32_t extra[4] = {52, 104, 72, 120};
        // The four buttons share the width left over, each adding its own extra. At 1100 base is
        // 59 and the widths are 111, 163, 131 and 179. The 862 accounts for the extras, gaps and
        // buttons to the right, so the row ends before control 8.
        int32_t base = (w - 862) / 4;
        int32_t px = x + 30;
        // Walks in screen order, which differs from id order, since each start depends on the
        // widths before it.
        for (int32_t k = 0; k < 4; ++k) {
            int32_t bw = base + extra[k];
            if (order[k] == id) return UiRect{px, y + h - 100, bw, 30};
            px += bw + 6;
        }
        return UiRect{0, 0, 0, 0};
    }
    default: return UiRect{0, 0, 0, 0};
    }
}

UiRect styledlg_list_rect(const Application *app)
{
    UiRect f = styledlg_rect(app);
    return UiRect{f.x + 20, f.y + 52, f.w - 40, f.h - 344};
}

UiRect styledlg_control_rect(const Application *app, int32_t n)
{
    UiRect f = styledlg_rect(app);
    int32_t c = (f.w - 56) * 55 / 100;
    // Control 1 is 100 narrower than control 0 to make room for button 2, which starts 18 after
    // it.
    int32_t w = n == 0 ? c - 132 : n == 1 ? c - 232 : 120;
    return UiRect{f.x + 136, f.y + f.h - 252 + 40 * n, w, 24};
}

UiRect styledlg_button_rect(const Application *app, int32_t n)
{
    UiRect f = styledlg_rect(app);
    int32_t c = (f.w - 56) * 55 / 100;
    if (n == 0 || n == 1) return UiRect{f.x + 20 + 126 * n, f.y + f.h - 40, 116, 30};
    if (n == 2) {
        UiRect r = styledlg_control_rect(app, 1);
        return UiRect{f.x + c - 78, r.y - 2, 84, 30};
    }
    // Buttons from 3 on are anchored to the right edge: 3, 4 and 5 start at w - 332, w - 224 and w
    // - 116.
    return UiRect{f.x + f.w + 108 * n - 656, f.y + f.h - 40, 96, 30};
}

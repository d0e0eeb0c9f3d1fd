// Page Setup and New Layout: drafts of the current layout's page setup, their check into a
// LayoutRecord, Apply through page_setup_apply, the drop-down lists, clicks and keys.
#include "dialogs/page_setup.h"

#include <SDL.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/plot_style_dialog.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/undo.h"
#include "output/paper_commands.h"
#include "output/pdf_plot.h"
#include "ui/dialog_geometry.h"
#include "ui/file_dialog.h"
#include "ui/text_field.h"

// Keeps the page setup of the active layout as text drafts in the shared dialog state while it is
// edited. pagesetup_open fills the drafts from the stored layout or a parked copy, edits and list
// picks rewrite draft text, and pagesetup_check parses the text back into a typed record that
// pagesetup_apply hands on. A field number is at once a row of kPageSetupFields and a draft index,
// and the drafts from 31 up hold values without a row. While open_list is not kListNone, the list
// takes keys and nearly all clicks before the fields do. New Layout shares the same state and
// entry points but uses draft 0 and runs a command line.
#define LAYOUT_FIELD(f) offsetof(LayoutRecord, f)

// The row order is fixed, because the code below names fields by number: 5 and 6 are the paper
// size, 16 and 17 the two scale parts, 4 the plot style table. Inserting or moving a row means
// renumbering the page lists, choice_names and each such use. The kind must match the member's
// type, since fill_drafts and pagesetup_check read and write through the offset with a cast chosen
// by kind alone.
const PageSetupField kPageSetupFields[kPageSetupRows] = {
    {"Layout name", "Unique name for this paper-space layout.", LAYOUT_FIELD(name), 0},
    {"Page setup name", "Name of the page setup stored with this layout.", LAYOUT_FIELD(page_setup_name), 0},
    {"Output device", "Stored device name. Generate PDF uses the built-in vector PDF writer.",
     LAYOUT_FIELD(output_device), 0},
    {"Paper / media name", "Media name stored with the layout; set its physical dimensions below.",
     LAYOUT_FIELD(paper_name), 0},
    {"Plot style table", "A .kvplot filename from the Plot Style Manager, used for layout preview and PDF export.",
     LAYOUT_FIELD(plot_style_table), 0},
    {"Paper width (mm)", "Physical paper width in millimeters, including when paper units are inches.",
     LAYOUT_FIELD(paper_width), 1},
    {"Paper height (mm)", "Physical paper height in millimeters.", LAYOUT_FIELD(paper_height), 1},
    {"Left margin (mm)", "Non-printable margin at the left edge.", LAYOUT_FIELD(margin_left), 1},
    {"Bottom margin (mm)", "Non-printable margin at the bottom edge.", LAYOUT_FIELD(margin_bottom), 1},
    {"Right margin (mm)", "Non-printable margin at the right edge.", LAYOUT_FIELD(margin_right), 1},
    {"Top margin (mm)", "Non-printable margin at the top edge.", LAYOUT_FIELD(margin_top), 1},
    {"Paper units", "0 = Inches; 1 = Millimeters; 2 = Pixels.", LAYOUT_FIELD(paper_units), 2},
    {"Paper rotation", "0 = 0 degrees; 1 = 90; 2 = 180; 3 = 270.", LAYOUT_FIELD(rotation), 2},
    {"Plot area", "0 Display; 1 Extents; 2 Limits; 3 View; 4 Window; 5 Layout.", LAYOUT_FIELD(plot_area), 2},
    {"Horizontal offset", "Plot origin offset in the chosen paper units.", LAYOUT_FIELD(plot_origin_x), 1},
    {"Vertical offset", "Plot origin offset in the chosen paper units.", LAYOUT_FIELD(plot_origin_y), 1},
    {"Scale: paper units", "Numerator of the plot scale (positive).", LAYOUT_FIELD(scale_paper_units), 1},
    {"Scale: drawing units", "Denominator of the plot scale; 1 / 50 represents 1:50.",
     LAYOUT_FIELD(scale_drawing_units), 1},
    {"Window minimum X", "Lower-left corner of the plot window in drawing units.", LAYOUT_FIELD(window_min_x), 1},
    {"Window minimum Y", "Lower-left corner of the plot window in drawing units.", LAYOUT_FIELD(window_min_y), 1},
    {"Window maximum X", "Upper-right corner of the plot window in drawing units.", LAYOUT_FIELD(window_max_x), 1},
    {"Window maximum Y", "Upper-right corner of the plot window in drawing units.", LAYOUT_FIELD(window_max_y), 1},
    {"Tab order", "Positive tab order, stored with the layout.", LAYOUT_FIELD(tab_order), 2},
    {"Shade mode", "0 As displayed; 1 Wireframe; 2 Hidden; 3 Rendered.", LAYOUT_FIELD(shade_mode), 2},
    {"Shade quality", "0 Draft; 1 Preview; 2 Normal; 3 Presentation; 4 Maximum; 5 Custom.",
     LAYOUT_FIELD(shade_quality), 2},
    {"Shade resolution (dpi)", "Custom shade resolution, 100 through 32767 dpi.", LAYOUT_FIELD(shade_dpi), 2},
    {"Standard scale type", "Standard plot scale index (0 Fit; 16 1:1; 17 1:2; 18 1:4; 19 1:8).",
     LAYOUT_FIELD(standard_scale_type), 2},
    {"Standard scale factor", "Numeric factor associated with the standard plot scale.",
     LAYOUT_FIELD(standard_scale_factor), 1},
    {"Paper origin X", "Paper image origin X in paper units.", LAYOUT_FIELD(paper_origin_x), 1},
    {"Paper origin Y", "Paper image origin Y in paper units.", LAYOUT_FIELD(paper_origin_y), 1},
    {"Named view to plot", "View name used when Plot area is set to View.", LAYOUT_FIELD(plot_view_name), 0},
};

#undef LAYOUT_FIELD

namespace {

// Sides are in millimeters with the shorter one first; the orientation is applied when a size is
// picked.
struct IsoPaper {
    const char *name;
    double short_side, long_side;
};
// The index is the number in the ISO name, so entry 4 is A4. pagesetup_pick_scale relies on this
// when it builds the media name from the entry.
const IsoPaper kIsoPapers[kIsoPaperCount] = {{"ISO A0", 841, 1189}, {"ISO A1", 594, 841}, {"ISO A2", 420, 594},
                                             {"ISO A3", 297, 420},  {"ISO A4", 210, 297}, {"ISO A5", 148, 210},
                                             {"ISO A6", 105, 148}};
// Drawing units per one paper unit: entry 6 is 50 and is listed as 1:50.
const int32_t kStandardScales[kStandardScaleCount] = {1, 2, 5, 10, 20, 25, 50, 100, 200, 500, 1000};

// In these five tables the position of a name is the integer stored in the record, so reordering
// one would change the meaning of saved layouts.
const char *const kUnitNames[] = {"Inches", "Millimeters", "Pixels"};
const char *const kRotationNames[] = {"0 degrees", "90 degrees CCW", "180 degrees", "90 degrees CW"};
const char *const kAreaNames[] = {"Display", "Extents", "Limits", "Named view", "Window", "Layout"};
const char *const kShadeNames[] = {"As displayed", "Wireframe", "Hidden", "Rendered"};
const char *const kQualityNames[] = {"Draft", "Preview", "Normal", "Presentation", "Maximum", "Custom"};

// Entries 0 to 9 are bits of the plot flags and entries 10 and 11 are bits of the layout flags,
// which is why 1 and 2 appear twice. pagesetup_toggle_flag makes the split.
const int32_t kOptionBits[kPageSetupOptionCount] = {1, 2, 4, 8, 16, 32, 64, 128, 512, 1024, 1, 2};

// Fields of each page in their Tab order.
const int32_t kMainFields[] = {5, 6, 7, 9, 10, 8, 13, 16, 17, 14, 15, 4, 34};
// Pages 1 and 2 of the advanced view. Page 3 shows option bits, which are clicked and have no Tab
// stops.
const int32_t kDetailFields[] = {0, 1, 2, 3, 11, 12, 22, 28, 29, 30, 26, 27};
const int32_t kRenderFields[] = {18, 19, 20, 21, 23, 24, 25};

// The names of a choice field's values and their count; none for other fields.
const char *const *choice_names(int32_t field, int32_t *count)
{
    // Each count must equal the length of its name table, because callers check a value against
    // the count and then index the table with it.
    switch (field) {
    case 11: *count = 3; return kUnitNames;
    case 12: *count = 4; return kRotationNames;
    case 13: *count = 6; return kAreaNames;
    case 23: *count = 4; return kShadeNames;
    case 24: *count = 6; return kQualityNames;
    default: *count = 0; return nullptr;
    }
}

bool is_choice(int32_t field)
{
    int32_t n;
    return choice_names(field, &n) != nullptr;
}

// Returns the live buffer, so writing through it changes the draft at once.
char *draft(Application *app, int32_t i) { return app->ui.dialog.fields[i]; }

void set_draft(Application *app, int32_t i, const char *text) { str_copy_bounded(draft(app, i), kDialogFieldSize, text); }

// All numbers go through double, so integer callers pass "%.0f" to get plain digits, such as 420
// giving "420".
void set_draftf(Application *app, int32_t i, const char *format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    set_draft(app, i, text);
}

void set_status(Application *app, const char *text)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
}

// A draft read as an integer: parses completely and is integral; false otherwise.
bool draft_integer(const char *text, long *out)
{
    double v;
    // The floor test turns away fractions and NaN, and the 2e9 limit turns away infinity and keeps
    // the cast inside a 32-bit long. "12.0" passes as 12, while "12.5" fails. The output is left
    // untouched on failure.
    if (!field_parse_number(text, &v) || v != std::floor(v) || std::fabs(v) > 2e9) return false;
    *out = (long)v;
    return true;
}

int32_t draft_flags(const Application *app, int32_t i)
{
    // Starts at 0 because draft_integer writes only on success, so an unreadable draft counts as
    // no flags set.
    long v = 0;
    draft_integer(app->ui.dialog.fields[i], &v);
    return (int32_t)v;
}

void set_flags(Application *app, int32_t i, int32_t v) { set_draftf(app, i, "%.0f", (double)v); }

// An unreadable draft counts as 0 here. pagesetup_check does not use this function, since there
// bad text must be reported instead.
double draft_number(const Application *app, int32_t i)
{
    double v = 0;
    field_parse_number(app->ui.dialog.fields[i], &v);
    return v;
}

// Writes each row as text according to its kind, the inverse of the parsing in pagesetup_check.
// Numbers keep up to 12 significant digits, so 210.0 becomes "210". The drafts without a table row
// are filled one by one after the loop; kDraftSwap is only scratch space and is left out.
void fill_drafts(Application *app, const LayoutRecord *L)
{
    const char *base = reinterpret_cast<const char *>(L);
    for (int32_t i = 0; i < kPageSetupRows; ++i) {
        const PageSetupField &f = kPageSetupFields[i];
        if (f.kind == 0) set_draft(app, i, base + f.offset);
        else if (f.kind == 1) set_draftf(app, i, "%.12g", *reinterpret_cast<const double *>(base + f.offset));
        else set_draftf(app, i, "%.0f", (double)*reinterpret_cast<const int32_t *>(base + f.offset));
    }
    set_draftf(app, kDraftLineweightFactor, "%.12g", L->display_lineweight_factor);
    set_flags(app, kDraftDisplayLineweights, L->display_lineweights ? 1 : 0);
    set_flags(app, kDraftPlotFlags, L->plot_flags);
    set_flags(app, kDraftLayoutFlags, L->layout_flags);
}

// Used by both dialogs. Clearing open_list here keeps a list from still being open when the dialog
// is shown again.
void close_dialog(Application *app)
{
    app->dialog_id = 0;
    app->ui.page_setup.open_list = kListNone;
    app->ui.dialog.typing = 0;
    interface_state_forget_owners(&app->ui);
}

// Opening or picking in a list turns typing off and drops the text focus.
void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

// The right and bottom edges are excluded, so two rectangles that touch do not both claim a pixel.
bool inside(UiRect r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

bool on_close_box(const UiRect &f, int32_t x, int32_t y)
{
    return x >= f.x + f.w - 44 && x < f.x + f.w - 10 && y > f.y + 4 && y <= f.y + 34;
}


// The drop-down arrow at the right end of fields 4 and 17.
UiRect list_button_rect(const Application *app, int32_t field)
{
    UiRect r;
    pagesetup_control_rect(app, field, &r);
    return UiRect{r.x + r.w - 24, r.y, 24, r.h};
}

void toggle_bit(Application *app, int32_t d, int32_t bit) { set_flags(app, d, draft_flags(app, d) ^ bit); }

// Swaps the text of width and height rather than parsed values, so the digits stay as typed and
// unreadable text is moved unchanged. The spare draft kDraftSwap holds the old width in between.
void swap_orientation(Application *app)
{
    set_draft(app, kDraftSwap, draft(app, 5));
    set_draft(app, 5, draft(app, 6));
    set_draft(app, 6, draft(app, kDraftSwap));
}

// Equal sides count as portrait, and an unreadable side counts as 0.
bool landscape_now(const Application *app) { return draft_number(app, 5) > draft_number(app, 6); }

// The fields of the current page in Tab order.
const int32_t *page_fields(const Application *app, int32_t *count)
{
    switch (app->ui.dialog.selection) {
    case 0: *count = (int32_t)(sizeof kMainFields / sizeof kMainFields[0]); return kMainFields;
    case 1: *count = (int32_t)(sizeof kDetailFields / sizeof kDetailFields[0]); return kDetailFields;
    case 2: *count = (int32_t)(sizeof kRenderFields / sizeof kRenderFields[0]); return kRenderFields;
    default: *count = 0; return nullptr;
    }
}

// The rect of a field shown on the current page (advanced page 1 and 2 use the option rows).
bool shown_field_rect(const Application *app, int32_t field, UiRect *r)
{
    int32_t page = app->ui.dialog.selection;
    // Page 3 has no fields, so a focused field left over from another page is reported as not
    // shown.
    if (page == 3) return false;
    if (page == 0) return pagesetup_control_rect(app, field, r);
    return pagesetup_item_rect(app, field, r);
}

// With typing, the draft buffer itself becomes the text field being edited. Without it, as for
// choice fields reached by Tab, the text focus is cleared so that keys do not go into a buffer.
void focus_field(Application *app, int32_t field, bool typing)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = field;
    ds->typing = typing ? 1 : 0;
    if (typing) field_focus(app, ds->fields[field]);
    else app->ui.text_fields.focused = nullptr;
}

void newlayout_click(Application *app, int32_t x, int32_t y)
{
    const UiRect f = pagesetup_rect(app);
    // New Layout borrows two button positions from Page Setup: control 12 closes the dialog and
    // control 10 creates the layout.
    if (on_close_box(f, x, y) || inside(pagesetup_field_rect(app, 12), x, y)) {
        close_dialog(app);
    } else if (inside(pagesetup_field_rect(app, 10), x, y)) {
        // The whole width of the name band reacts, not just the text box, so a click near the name
        // also starts typing.
        pagesetup_new_layout(app);
    } else if (y >= f.y + 72 && y < f.y + 112 && x >= f.x && x < f.x + f.w) {
        if (!field_click(app, x, y, false)) focus_field(app, 0, true);
        app->ui.dialog.focused_field = 0;
        app->ui.dialog.typing = 1;
    }
}

// A click with a list open: a row picks, anything else closes it.
void list_click(Application *app, int32_t x, int32_t y)
{
    PageSetupState *ps = &app->ui.page_setup;
    const UiRect r = pagesetup_dropdown_rect(app, ps->open_list, app->ui.plot_style_dialog.file_count);
    if (inside(r, x, y)) {
        // Rows are 24 pixels high. A click 50 pixels below the top with the list scrolled by 3
        // gives 50 / 24 = 2, so entry 5.
        const int32_t entry = (y - r.y) / 24 + pagesetup_list_scroll(app);
        // A click in the box below the last entry picks nothing and falls through to closing the
        // list.
        if (entry < pagesetup_list_count(app)) {
            pagesetup_pick_scale(app, entry);
            return;
        }
    }
    ps->open_list = kListNone;
}

void main_page_click(Application *app, int32_t x, int32_t y)
{
    for (int32_t control = 0; control <= 13; ++control) {
        // pagesetup_click has already dealt with controls 9 to 12 before it calls this.
        if (control == 9 || control == 10 || control == 11 || control == 12) continue;
        if (!inside(pagesetup_field_rect(app, control), x, y)) continue;
        switch (control) {
        case 0: pagesetup_open_list(app, kListPaper); return;
        case 1:
        case 2:
            // Control 1 asks for portrait and control 2 for landscape, and the sides are swapped
            // only when the current shape differs. With 210 x 297, control 2 gives 297 x 210, and
            // a second click on it changes nothing.
            if (landscape_now(app) != (control == 2)) swap_orientation(app);
            // Read back from the drafts rather than from the control, because a square sheet stays
            // portrait whichever control is clicked.
            app->ui.page_setup.landscape = landscape_now(app) ? 1 : 0;
            return;
        case 3: toggle_bit(app, kDraftPlotFlags, 4); return;
        case 4: {
            const int32_t flags = draft_flags(app, kDraftPlotFlags);
            // Flips bit 16, the same bit that picking a standard scale clears. Field 26 is set to
            // "0", Fit in the field table, whichever way the bit goes.
            set_flags(app, kDraftPlotFlags, flags & 16 ? flags & ~16 : flags | 16);
            set_draft(app, 26, "0");
            return;
        }
        case 5: toggle_bit(app, kDraftPlotFlags, 2); return;
        case 6: toggle_bit(app, kDraftPlotFlags, 32); return;
        case 7: toggle_bit(app, kDraftPlotFlags, 128); return;
        case 8: {
            // Edit...: the drafts are parked and the manager opens over Page Setup.
            LayoutRecord parked;
            // With a bad draft the manager does not open; the message stays in the status line and
            // the user can correct the text.
            if (!pagesetup_check(app, &parked, app->ui.dialog.status, kDialogStatusSize)) return;
            app->ui.page_setup.working_copy = parked;
            // Tells the next pagesetup_open to read working_copy instead of the stored layout, so
            // edits that were not applied survive the trip through the manager.
            app->ui.page_setup.resume_from_copy = 1;
            plotstyledlg_open(app, kDialogPageSetup);
            return;
        }
        case 13:
            set_draft(app, kDraftDisplayLineweights, draft_flags(app, kDraftDisplayLineweights) ? "0" : "1");
            return;
        default: break;
        }
    }
    if (inside(list_button_rect(app, 17), x, y)) pagesetup_open_list(app, kListScales);
    else if (inside(list_button_rect(app, 4), x, y)) pagesetup_open_list(app, kListPlotStyles);
}

}  // namespace

UiRect pagesetup_tab_rect(const Application *app, int32_t k)
{
    const UiRect f = pagesetup_rect(app);
    // Tabs are 168 wide at a step of 176, which leaves a gap of 8: tab 0 starts 20 from the left
    // edge and tab 1 starts 196 from it.
    return UiRect{f.x + 20 + 176 * k, f.y + 46, 168, 30};
}

// Both sides must fit the same orientation of one size. For example 297.05 x 210 returns 4,
// because the width is within 0.1 of the long side of A4 and the height equals its short side.
int32_t pagesetup_paper_match(double width, double height)
{
    for (int32_t i = 0; i < kIsoPaperCount; ++i) {
        const IsoPaper &p = kIsoPapers[i];
        if ((std::fabs(width - p.short_side) <= 0.1 && std::fabs(height - p.long_side) <= 0.1) ||
            (std::fabs(width - p.long_side) <= 0.1 && std::fabs(height - p.short_side) <= 0.1))
            return i;
    }
    return -1;
}

void pagesetup_paper_label(const DialogState *ds, char *out, size_t size)
{
    double w = 0, h = 0;
    // If either side does not parse, the label falls back to Custom instead of matching against
    // half a size.
    const bool ok = field_parse_number(ds->fields[5], &w) && field_parse_number(ds->fields[6], &h);
    const int32_t i = ok ? pagesetup_paper_match(w, h) : -1;
    std::snprintf(out, size, "%s v", i >= 0 ? kIsoPapers[i].name : "Custom");
}

// Returns a pointer into a name table or into the draft itself, so the text can change with the
// next edit. For field 12 the draft "2" shows as "180 degrees", while "7" is outside the table and
// shows as typed.
const char *pagesetup_field_text(const DialogState *ds, int32_t field)
{
    int32_t count;
    const char *const *names = choice_names(field, &count);
    long v;
    if (names && draft_integer(ds->fields[field], &v) && v >= 0 && v < count) return names[v];
    return ds->fields[field];
}

void pagesetup_open(Application *app)
{
    Document *doc = &app->active_document;
    pspace_enter(doc);
    // Layout numbers start at 1, so 0 or less means that no paper layout is active and layout n is
    // stored at index n - 1.
    if (doc->drawing.active_layout <= 0) {
        log_printf(doc, "Select a layout first, or use LAYOUT NEW name.");
        return;
    }
    command_cancel(doc);
    DialogState *ds = &app->ui.dialog;
    PageSetupState *ps = &app->ui.page_setup;
    app->dialog_id = kDialogPageSetup;
    ds->selection = 0;
    ds->focused_field = 5;
    ds->typing = 0;
    ds->status[0] = 0;
    ps->open_list = kListNone;
    ps->list_highlight = 0;
    // A4 is the entry highlighted in the paper list when the sheet matches no ISO size.
    ps->paper_index = 4;
    const LayoutRecord *source = &doc->drawing.layouts[doc->drawing.active_layout - 1];
    if (ps->resume_from_copy) {
        source = &ps->working_copy;
        // The parked copy is used once. Leaving the flag set would make later openings show old
        // drafts instead of the stored layout.
        ps->resume_from_copy = 0;
    }
    fill_drafts(app, source);
    ps->landscape = source->paper_width > source->paper_height ? 1 : 0;
    const int32_t match = pagesetup_paper_match(source->paper_width, source->paper_height);
    ps->paper_index = match >= 0 ? match : 4;
}

void newlayout_open(Application *app)
{
    command_cancel(&app->active_document);
    DialogState *ds = &app->ui.dialog;
    app->dialog_id = kDialogNewLayout;
    // Draft 0 is shared with the layout name row of Page Setup, so text left over from there has
    // to be cleared.
    ds->fields[0][0] = 0;
    ds->focused_field = 0;
    ds->typing = 1;
    ds->status[0] = 0;
    field_focus(app, ds->fields[0]);
}

// Plot styles have one entry more than there are files, for "None" at the top. With no list open
// the id reaches choice_names, which gives a count of 0.
int32_t pagesetup_list_count(const Application *app)
{
    const int32_t list = app->ui.page_setup.open_list;
    if (list == kListPaper) return kIsoPaperCount;
    if (list == kListScales) return kStandardScaleCount;
    if (list == kListPlotStyles) return app->ui.plot_style_dialog.file_count + 1;
    int32_t count;
    choice_names(list, &count);
    return count;
}

const char *pagesetup_list_entry(const Application *app, int32_t entry)
{
    // The scale text lives in one static buffer that the next scale entry overwrites, so a caller
    // must use or copy it before asking for another.
    static char text[32];
    const int32_t list = app->ui.page_setup.open_list;
    // This check also protects the last line: a list id that is not a choice field has a count of
    // 0 and returns here, before the null name table could be indexed.
    if (entry < 0 || entry >= pagesetup_list_count(app)) return "";
    if (list == kListPaper) return kIsoPapers[entry].name;
    if (list == kListScales) {
        std::snprintf(text, sizeof text, "1:%d", kStandardScales[entry]);
        return text;
    }
    if (list == kListPlotStyles) return entry == 0 ? "None (index colors)" : app->ui.plot_style_dialog.files[entry - 1];
    int32_t count;
    return choice_names(list, &count)[entry];
}

// The scroll position is not stored but derived from the highlight, so moving the highlight is
// what scrolls the list.
int32_t pagesetup_list_scroll(const Application *app)
{
    const PageSetupState *ps = &app->ui.page_setup;
    const int32_t count = pagesetup_list_count(app);
    // Highlights 0 to 7 keep the list at the top; beyond that the highlighted entry becomes the
    // last of the 8 visible rows. In the scale list, entry 10 gives 10 - 7 = 3, so entries 3 to 10
    // show.
    int32_t start = ps->list_highlight - (kPageSetupListRows - 1);
    if (start < 0) start = 0;
    if (ps->open_list == kListPlotStyles) {
        if (start >= count - 6 && count > 7) start = count - 7;
    } else if (ps->open_list == kListScales) {
        if (start > kStandardScaleCount - kPageSetupListRows) start = kStandardScaleCount - kPageSetupListRows;
    } else if (start > count - kPageSetupListRows) {
        start = count > kPageSetupListRows ? count - kPageSetupListRows : 0;
    }
    return start < 0 ? 0 : start;
}

// Starts the highlight on the entry that matches the current drafts, or on entry 0 when none does,
// so that Enter straight after opening keeps a matching value.
void pagesetup_open_list(Application *app, int32_t list)
{
    PageSetupState *ps = &app->ui.page_setup;
    ps->open_list = list;
    ps->list_highlight = 0;
    if (list == kListPaper) {
        ps->list_highlight = ps->paper_index;
        // Taken from the drafts again, because the user may have typed a new width or height
        // since; the pick then keeps the orientation of the sheet.
        ps->landscape = landscape_now(app) ? 1 : 0;
    } else if (list == kListScales) {
        // The ratio is compared rather than the two drafts, so 1 and 50 or 2 and 100 both
        // highlight 1:50. The lower bound on the divisor prevents a division by zero when field 16
        // is empty, zero or unreadable.
        const double ratio = draft_number(app, 17) / std::fmax(draft_number(app, 16), 1e-9);
        for (int32_t i = 0; i < kStandardScaleCount; ++i)
            if (std::fabs(ratio - kStandardScales[i]) <= 1e-9) ps->list_highlight = i;
    } else if (list == kListPlotStyles) {
        // The files are listed before the search, since both the names and the count are read from
        // that state. Entry 0 is "None", hence the + 1 on a match.
        plotstyle_list_files(app);
        const PlotStyleDialogState *st = &app->ui.plot_style_dialog;
        for (int32_t i = 0; i < st->file_count; ++i)
            if (!std::strcmp(st->files[i], draft(app, 4))) ps->list_highlight = i + 1;
    } else {
        long v;
        int32_t count;
        choice_names(list, &count);
        if (draft_integer(draft(app, list), &v) && v >= 0 && v < count) ps->list_highlight = (int32_t)v;
    }
    // From here keys belong to the list. focused_field is kept, so a choice field is still the
    // current one after the list closes.
    drop_focus(app);
}

// Serves whichever list is open, not only the scales. It writes only drafts, so nothing reaches
// the layout until Apply, and an entry out of range leaves the list open.
void pagesetup_pick_scale(Application *app, int32_t entry)
{
    PageSetupState *ps = &app->ui.page_setup;
    const int32_t list = ps->open_list;
    if (entry < 0 || entry >= pagesetup_list_count(app)) return;
    if (list == kListScales) {
        // Entry 6 writes "1" and "50", and bit 16 of the plot flags is cleared so that the
        // explicit ratio is what the drafts hold.
        set_draft(app, 16, "1");
        set_draftf(app, 17, "%.0f", kStandardScales[entry]);
        set_flags(app, kDraftPlotFlags, draft_flags(app, kDraftPlotFlags) & ~16);
    } else if (list == kListPaper) {
        const IsoPaper &p = kIsoPapers[entry];
        ps->paper_index = entry;
        // The orientation noted when the list was opened decides which side becomes the width.
        // Entry 3 in landscape gives width "420", height "297" and media name "ISO_A3", and the
        // paper units are set to 1, Millimeters.
        set_draftf(app, 5, "%.0f", ps->landscape ? p.long_side : p.short_side);
        set_draftf(app, 6, "%.0f", ps->landscape ? p.short_side : p.long_side);
        set_draftf(app, 3, "ISO_A%.0f", entry);
        set_draft(app, 11, "1");
        app->ui.dialog.status[0] = 0;
    } else if (list == kListPlotStyles) {
        set_draft(app, 4, entry == 0 ? "" : app->ui.plot_style_dialog.files[entry - 1]);
    } else {
        set_draftf(app, list, "%.0f", entry);
    }
    ps->open_list = kListNone;
    drop_focus(app);
}

void pagesetup_toggle_flag(Application *app, int32_t index)
{
    if (index < 0 || index >= kPageSetupOptionCount) return;
    // Index 8 flips bit 512 of the plot flags, while index 10 flips bit 1 of the layout flags.
    toggle_bit(app, index < 10 ? kDraftPlotFlags : kDraftLayoutFlags, kOptionBits[index]);
}

// Parses into a local record and copies it to the output only when all drafts are good, so a
// failure leaves the caller's record as it was. It checks form and a few ranges only;
// page_setup_apply can still refuse the result. With no active layout it returns false without
// writing a message.
bool pagesetup_check(Application *app, LayoutRecord *out, char *msg, size_t msg_size)
{
    const Document *doc = &app->active_document;
    if (doc->drawing.active_layout <= 0) return false;
    // Starting from the stored record keeps the members that have no draft at their present
    // values.
    LayoutRecord r = doc->drawing.layouts[doc->drawing.active_layout - 1];
    char *base = reinterpret_cast<char *>(&r);
    char text[160];
    for (int32_t i = 0; i < kPageSetupRows; ++i) {
        const PageSetupField &f = kPageSetupFields[i];
        const char *d = draft(app, i);
        double v;
        long n;
        bool ok = true;
        // Text rows are copied without a check and are cut to fit kNameSize, so each text member
        // in the table must have at least that much room. The number and integer rows store their
        // value only after it has parsed, and integers must also lie in 0 to 32767.
        if (f.kind == 0) str_copy_bounded(base + f.offset, kNameSize, d);
        else if (f.kind == 1) ok = field_parse_number(d, &v) && (*reinterpret_cast<double *>(base + f.offset) = v, true);
        else ok = draft_integer(d, &n) && n >= 0 && n <= 32767 && (*reinterpret_cast<int32_t *>(base + f.offset) = (int32_t)n, true);
        // The first bad row ends the check and is named by its label, for example "Invalid value:
        // Paper width (mm)".
        if (!ok) {
            std::snprintf(text, sizeof text, "Invalid value: %s", f.label);
            str_copy_bounded(msg, msg_size, text);
            return false;
        }
    }
    double factor;
    // Both limits are allowed. This draft has no table row, so the loop above has not parsed it.
    if (!field_parse_number(draft(app, kDraftLineweightFactor), &factor) || factor < 0.01 || factor > 100) {
        str_copy_bounded(msg, msg_size, "Display lineweight factor must be between 0.01 and 100.");
        return false;
    }
    r.display_lineweight_factor = factor;
    r.display_lineweights = draft_flags(app, kDraftDisplayLineweights) != 0 ? 1 : 0;
    r.plot_flags = draft_flags(app, kDraftPlotFlags);
    r.layout_flags = draft_flags(app, kDraftLayoutFlags);
    *out = r;
    // An empty message on success also wipes an earlier error when the buffer is the status line.
    if (msg && msg_size) msg[0] = 0;
    return true;
}

// Two stages can refuse, the parsing here and then page_setup_apply. Both write their reason to
// the status line and leave the dialog open with its drafts intact.
bool pagesetup_apply(Application *app)
{
    LayoutRecord r;
    if (!pagesetup_check(app, &r, app->ui.dialog.status, kDialogStatusSize)) return false;
    if (!page_setup_apply(&app->active_document, &r, app->ui.dialog.status, kDialogStatusSize)) return false;
    close_dialog(app);
    app->view_dirty = 1;
    return true;
}

void pagesetup_new_layout(Application *app)
{
    Document *doc = &app->active_document;
    char line[116];
    std::snprintf(line, sizeof line, "LAYOUT NEW %s", draft(app, 0));
    // The command's success is judged by the layout count, so it is noted before the command runs.
    const int before = doc->drawing.layout_count;
    command_line_execute(doc, line);
    if (doc->drawing.layout_count > before) {
        close_dialog(app);
        app->view_dirty = 1;
    } else {
        // The last line of the message log becomes the status, so the user sees the reason without
        // leaving the dialog.
        set_status(app, doc->log_count ? doc->message_log[doc->log_count - 1] : "");
    }
}

// The order of the tests matters. The close box works even with a list open, then an open list
// takes the click, and only after that come the buttons, tabs, options and fields that the list
// may cover.
void pagesetup_click(Application *app, int32_t x, int32_t y)
{
    if (app->dialog_id == kDialogNewLayout) {
        newlayout_click(app, x, y);
        return;
    }
    PageSetupState *ps = &app->ui.page_setup;
    DialogState *ds = &app->ui.dialog;
    if (on_close_box(pagesetup_rect(app), x, y)) {
        close_dialog(app);
        return;
    }
    if (ps->open_list != kListNone) {
        list_click(app, x, y);
        return;
    }
    if (inside(pagesetup_field_rect(app, 12), x, y)) {
        close_dialog(app);
        return;
    }
    if (inside(pagesetup_field_rect(app, 10), x, y)) {
        // A successful apply closes the dialog, so it is opened again to refill the drafts from
        // the stored layout. Opening resets the page and the status, hence the page is saved first
        // and the message is set last.
        const int32_t page = ds->selection;
        if (pagesetup_apply(app)) {
            pagesetup_open(app);
            ds->selection = page;
            set_status(app, "Page setup applied.");
        }
        return;
    }
    if (inside(pagesetup_field_rect(app, 11), x, y)) {
        // Export starts only after the drafts have been stored. A refused setup keeps the dialog
        // open with the reason.
        if (pagesetup_apply(app)) pdf_export_start(app, kDialogPageSetup);
        return;
    }
    if (inside(pagesetup_field_rect(app, 9), x, y)) {
        // Switches between the main page and the advanced pages, which are entered at page 1 from
        // the main page.
        ds->selection = ds->selection == 0 ? 1 : 0;
        ds->typing = 0;
        return;
    }
    if (ds->selection > 0) {
        for (int32_t k = 0; k < 3; ++k)
            if (inside(pagesetup_tab_rect(app, k), x, y)) {
                // Tabs 0 to 2 select pages 1 to 3, since page 0 is the main page.
                ds->selection = k + 1;
                ds->typing = 0;
                return;
            }
        if (ds->selection == 3) {
            for (int32_t n = 0; n < kPageSetupOptionCount; ++n)
                if (inside(pagesetup_option_rect(app, n), x, y)) {
                    pagesetup_toggle_flag(app, n);
                    return;
                }
            return;
        }
    } else {
        main_page_click(app, x, y);
        // The list arrow lies inside its field's rectangle. Without this return the loop below
        // would find the same click in field 4 or 17 and start typing there while the list is
        // open.
        if (ps->open_list != kListNone) return;
    }
    int32_t count;
    const int32_t *fields = page_fields(app, &count);
    for (int32_t i = 0; i < count; ++i) {
        UiRect r;
        if (!shown_field_rect(app, fields[i], &r) || !inside(r, x, y)) continue;
        if (is_choice(fields[i])) {
            ds->focused_field = fields[i];
            pagesetup_open_list(app, fields[i]);
        } else {
            // The field gets the focus first, then the same click is passed on to the text field
            // code.
            focus_field(app, fields[i], true);
            field_click(app, x, y, false);
        }
        return;
    }
}

// Handles keys from the innermost state outwards: New Layout, then an open list, then the dialog's
// own keys. Keys left over go to the text field code, whose answer is returned.
bool pagesetup_key(Application *app, int32_t key, uint16_t modifiers)
{
    PageSetupState *ps = &app->ui.page_setup;
    DialogState *ds = &app->ui.dialog;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (app->dialog_id == kDialogNewLayout) {
        if (key == SDLK_ESCAPE) close_dialog(app);
        else if (enter) pagesetup_new_layout(app);
        else return field_edit_key(app, key, modifiers);
        return true;
    }
    // An open list takes each key, including those it has no use for, so nothing is typed into a
    // draft behind it. The highlight stops at both ends, and Escape closes only the list, not the
    // dialog.
    if (ps->open_list != kListNone) {
        const int32_t count = pagesetup_list_count(app);
        if (key == SDLK_UP && ps->list_highlight > 0) ps->list_highlight--;
        else if (key == SDLK_DOWN && ps->list_highlight + 1 < count) ps->list_highlight++;
        else if (enter || key == SDLK_SPACE) {
            // SDL can report the same press as text input too, so the flag marks a space that has
            // already been used as a command.
            if (key == SDLK_SPACE) ds->swallow_space = 1;
            pagesetup_pick_scale(app, ps->list_highlight);
        } else if (key == SDLK_ESCAPE || key == SDLK_TAB) ps->open_list = kListNone;
        return true;
    }
    if (key == SDLK_ESCAPE) {
        close_dialog(app);
        return true;
    }
    if (enter) {
        pagesetup_apply(app);
        return true;
    }
    // Left and Right do not step through the values; like Space they open the list. The focused
    // field may belong to another page, so the list opens only if the field is shown on this one.
    if ((key == SDLK_LEFT || key == SDLK_RIGHT || key == SDLK_SPACE) && is_choice(ds->focused_field)) {
        UiRect r;
        if (shown_field_rect(app, ds->focused_field, &r)) {
            if (key == SDLK_SPACE) ds->swallow_space = 1;
            pagesetup_open_list(app, ds->focused_field);
            return true;
        }
    }
    if (key == SDLK_TAB) {
        int32_t count;
        const int32_t *fields = page_fields(app, &count);
        if (!count) return true;
        int32_t at = -1;
        for (int32_t i = 0; i < count; ++i)
            if (fields[i] == ds->focused_field) at = i;
        const bool back = (modifiers & KMOD_SHIFT) != 0;
        // Shift+Tab adds count - 1 instead of subtracting 1, which avoids a negative remainder. On
        // the main page with 13 fields, going back from position 0 gives 12 % 13 = 12, the last
        // field. If the focused field is not on this page, the walk starts at the first field, or
        // at the last with Shift.
        at = at < 0 ? (back ? count - 1 : 0) : (at + (back ? count - 1 : 1)) % count;
        // Choice fields are focused without typing, so that Space and the arrow keys open their
        // list.
        focus_field(app, fields[at], !is_choice(fields[at]));
        return true;
    }
    return field_edit_key(app, key, modifiers);
}

// Works on a record parsed from the drafts and never applies it, so the preview follows edits
// while the stored layout stays unchanged. The scale is 0 on each failure, which
// pagesetup_scale_text turns into its fallback line.
bool pagesetup_preview_scale(Application *app, double *scale, char *msg, size_t msg_size)
{
    *scale = 0;
    LayoutRecord r;
    if (!pagesetup_check(app, &r, msg, msg_size)) return false;
    // Values above 1 are Hidden, Rendered and anything beyond the name table.
    if (r.shade_mode > 1) {
        str_copy_bounded(msg, msg_size, "Select As displayed or Wireframe for PDF.");
        return false;
    }
    // The transform reads the drawing only for its extents; the record is passed beside it.
    PlotTransform t;
    const bool ok = plot_transform(&app->active_document.drawing, &r, &t, msg, msg_size);
    if (ok) *scale = t.scale;
    return ok;
}

void pagesetup_scale_text(double scale, char *out, size_t size)
{
    // The larger side of the ratio is written as the number: 2 gives "Scale 2:1", 0.02 gives
    // "Scale 1:50" and exactly 1 gives "Scale 1:1".
    if (scale >= 1) std::snprintf(out, size, "Scale %.6g:1", scale);
    else if (scale > 0) std::snprintf(out, size, "Scale 1:%.6g", 1 / scale);
    else str_copy_bounded(out, size, "Check plot settings");
}

// Hashes the draft text, not parsed values, so "1" and "1.0" give different keys and cost at most
// a needless redraw. The drawing's change stamp is mixed in so that edits to the drawing change
// the key as well.
uint64_t pagesetup_preview_hash(const Application *app, int32_t texture_w, int32_t texture_h, UiRect panel)
{
    uint64_t h = 0x14650fb0739d0383ull;
    // One step in the FNV-1a order: XOR the byte in first, then multiply.
    auto mix = [&h](unsigned char byte) {
        h ^= byte;
        h *= 0x100000001b3ull;
    };
    for (int32_t i = 0; i < kPageSetupDrafts; ++i) {
        const char *d = app->ui.dialog.fields[i];
        // The loop runs up to and including the terminating zero, which separates the drafts.
        // Without it "12" followed by "3" would hash the same as "1" followed by "23".
        for (size_t k = 0; k <= std::strlen(d); ++k) mix((unsigned char)d[k]);
    }
    // Each value is widened to 64 bits and fed in from its lowest byte up, so the result does not
    // depend on the machine's byte order.
    const uint64_t words[8] = {app->active_document.drawing.change_stamp,
                               (uint64_t)(int64_t)app->active_document.drawing.active_layout,
                               (uint64_t)(int64_t)texture_w,
                               (uint64_t)(int64_t)texture_h,
                               (uint64_t)(int64_t)panel.x,
                               (uint64_t)(int64_t)panel.y,
                               (uint64_t)(int64_t)panel.w,
                               (uint64_t)(int64_t)panel.h};
    for (uint64_t w : words)
        for (int b = 0; b < 8; ++b) mix((unsigned char)(w >> (8 * b)));
    return h;
}

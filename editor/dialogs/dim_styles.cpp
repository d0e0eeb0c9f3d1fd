// Dimension Styles: every dimension style held as 43 text drafts over four pages, staged new
// styles, the text-height coupling, the check that turns drafts into a style record, Apply ISO,
// Apply of all styles as one undo step, and a live preview of seven sample dimensions.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/manager_apply.h"
#include "dialogs/dialogs.h"
#include "model/dim_geometry.h"
#include "model/memory.h"
#include "model/text_codes.h"
#include "model/text_style.h"
#include "ui/dialog_geometry.h"
#include "ui/text_field.h"
#include "ui/ui_draw.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/extents.h"
#include "view/preview_sinks.h"
#include "view/render_walk.h"

namespace {

// Lies just above the 24 bits of an RGB value, so it can be ORed with one without changing it, as
// the Apply button's fill does.
constexpr int32_t kTrueColour = 0x1000000;
constexpr int32_t kFields = kDialogFieldCount;
// Fields, tabs and buttons share one number space in control_focus: 0 to 42 are fields, 50 to 53
// the tabs and 60 to 66 the buttons. The gaps let a plain range test tell the three kinds apart.
constexpr int32_t kTabFirst = 50;
constexpr int32_t kButtonFirst = 60;
constexpr int32_t kButtonCount = 7;
// Drawing, hit testing and the visible row count all use this height, so a click lands on the row
// that was drawn there.
constexpr int32_t kRowHeight = 24;

// The index is the field number used throughout: in the drafts, the page lists, print_style and
// dimdlg_check. Changing the order here means changing it in all of them. The " (" before the DXF
// name matters too, because short_label cuts there.
const char *const kLabels[kFields] = {
    "Style name",
    "Font (DIMTXSTY)",
    "Arrowhead (DIMBLK)",
    "Arrow size (DIMASZ)",
    "Text / mark ratio",
    "Origin offset (DIMEXO)",
    "Beyond dim (DIMEXE)",
    "Baseline (DIMDLI)",
    "Text gap (DIMGAP)",
    "Precision (DIMDEC)",
    "Scale (DIMSCALE)",
    "Measurement (DIMLFAC)",
    "Line extend (DIMDLE)",
    "Rounding (DIMRND)",
    "Units (DIMUNIT)",
    "Zero suppress (DIMZIN)",
    "Above line (DIMTAD)",
    "Inside horiz. (DIMTIH)",
    "Hide ext. 1 (DIMSE1)",
    "Hide ext. 2 (DIMSE2)",
    "Hide dim. 1 (DIMSD1)",
    "Hide dim. 2 (DIMSD2)",
    "Dim color (DIMCLRD)",
    "Ext. color (DIMCLRE)",
    "Text color (DIMCLRT)",
    "Suffix / <> (DIMPOST)",
    "Alternate (DIMALT)",
    "Alt. factor (DIMALTF)",
    "Alt. digits (DIMALTD)",
    "Alt. suffix (DIMAPOST)",
    "Tolerance (DIMTOL)",
    "Limits (DIMLIM)",
    "Upper tol. (DIMTP)",
    "Lower tol. (DIMTM)",
    "Tol. size (DIMTFAC)",
    "Text height (DIMTXT)",
    "Inside line (DIMTOFL)",
    "Outside horiz (DIMTOH)",
    "Angle units (DIMAUNIT)",
    "Angle digits (DIMADEC)",
    "Arc symbol (DIMARCSYM)",
    "Leader (DIMLDRBLK)",
    "Center mark (DIMCEN)",
};

// One tab page. Only the first count entries of fields are in use, and their order is also the Tab
// order on the page.
struct PageFields {
    const char *caption;
    const char *groups[2];
    int32_t fields[15];
    int32_t count;
};

// Each field from 1 to 42 appears on exactly one page. Field 0, the style name, is on none because
// it is shown whatever the page. A field left out of these lists could be neither seen nor edited,
// though Apply would still check it.
const PageFields kPages[4] = {
    {"Geometry", {"Sizes", "Lines"}, {2, 3, 5, 6, 7, 10, 12, 18, 19, 20, 21, 36, 22, 23}, 14},
    {"Format", {"Primary units", "Alternate / tolerance"}, {14, 9, 11, 13, 15, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}, 15},
    {"Annotation", {"Text appearance", "Text placement"}, {1, 35, 4, 8, 16, 17, 37, 24}, 8},
    {"Curves / Leaders", {"Angles / arcs", "Leaders / centers"}, {38, 39, 40, 41, 42}, 5},
};

// Arrowhead kinds as the draft names them, in stepping order, and as the field shows them.
const char *const kArrowNames[6] = {"OPEN", "DOT", "TICK", "CLOSED FILLED", "DOT FILLED", "CLOSED"};
// Parallel to kArrowNames. Drafts hold the kArrowNames spelling and these texts are for display
// only, so "DOT" shows as "Dot blank" and "DOT FILLED" as "Dot".
const char *const kArrowShown[6] = {"Open", "Dot blank", "Arch. tick", "Closed filled", "Dot", "Closed"};
// The index is preview_kind, which sample_entity also switches on.
const char *const kPreviewKinds[7] = {"Linear", "Angular", "Radius", "Diameter", "Arc length", "Leader", "Ordinate"};

// Makes the working copies if needed, so the result is not null; its rows pointer still is until
// dimdlg_open allocates them.
DimStyleState *dm(Application *app) { return &dialog_copies(app)->dims; }

// On/off fields. Their drafts hold "0" or "1", and a click or Space flips them instead of starting
// text entry.
bool is_check(int32_t n) { return (n >= 16 && n <= 21) || n == 26 || n == 30 || n == 31 || n == 36 || n == 37; }
// Fields that step through a fixed set of values and are not typed into.
bool is_choice(int32_t n) { return n == 2 || n == 14 || n == 15 || (n >= 38 && n <= 41); }
// Text fields with a "..." button at the right: field 1 opens the font picker, and 22 to 24 open
// the colour picker.
bool has_button(int32_t n) { return n == 1 || (n >= 22 && n <= 24); }

// The match is exact, including case. An empty draft, which print_style writes for a kind outside
// 0 to 5, comes back as -1.
int32_t arrow_index(const char *name)
{
    for (int32_t i = 0; i < 6; ++i)
        if (strcmp(name, kArrowNames[i]) == 0) return i;
    return -1;
}

void status_set(Application *app, const char *text, bool error)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize, text);
    dm(app)->error = error ? 1 : 0;
}

// The rows test matters after dimdlg_free, when the selection may still hold an old index. A
// drawing without styles also fails here, since its count is 0.
bool selection_valid(Application *app)
{
    const int32_t sel = app->ui.dialog.selection;
    return dm(app)->valid && dm(app)->rows && sel >= 0 && sel < dm(app)->count;
}

// Rows from existing_count on exist only in this dialog until Apply. Their names can be edited;
// those of the drawing's own styles cannot.
bool staged_selected(Application *app) { return selection_valid(app) && app->ui.dialog.selection >= dm(app)->existing_count; }

// Both must go together: typing sends keys to the field editor, and focused is the buffer it works
// on.
void drop_focus(Application *app)
{
    app->ui.dialog.typing = 0;
    app->ui.text_fields.focused = nullptr;
}

void focus_text(Application *app, int32_t field)
{
    DialogState *ds = &app->ui.dialog;
    ds->focused_field = field;
    ds->typing = 1;
    field_focus(app, ds->fields[field]);
}

bool number(const char *text, double *out) { return field_parse_number(text, out); }

// Reads through a double, so the value is tested for a fraction and for its range before the cast,
// which therefore cannot overflow. "4.5" is refused, and so is a NaN, which compares unequal to
// its own floor.
bool whole(const char *text, long lo, long hi, int32_t *out)
{
    double v;
    if (!field_parse_number(text, &v) || v != std::floor(v) || v < (double)lo || v > (double)hi) return false;
    *out = (int32_t)v;
    return true;
}

// A draft read as a whole number (any non-zero number reads as on for the check boxes).
long draft_long(const char *text)
{
    double v;
    // Unreadable text counts as 0. The limit keeps the cast within a 32-bit long, and a fraction
    // is cut towards zero, so 2.9 reads as 2.
    if (!field_parse_number(text, &v) || std::fabs(v) > 1e9) return 0;
    return (long)v;
}

// Twelve digits keep the drafts short but can lose the end of a stored value, which is why
// row_untouched exists.
void print_real(char *out, double v) { snprintf(out, kDialogFieldSize, "%.12g", v); }
void print_int(char *out, long v) { snprintf(out, kDialogFieldSize, "%ld", v); }

// Prints a style into 43 drafts and the synced height.
void print_style(char drafts[kFields][kDialogFieldSize], char *synced, const StyleRecord *s)
{
    // The draft numbers here must agree with the field lists in dimdlg_check, which reads the same
    // texts back.
    str_copy_bounded(drafts[0], kDialogFieldSize, s->name);
    str_copy_bounded(drafts[1], kDialogFieldSize, s->font_file);
    str_copy_bounded(drafts[2], kDialogFieldSize,
                     s->arrow_kind >= 0 && s->arrow_kind < 6 ? kArrowNames[s->arrow_kind] : "");
    print_real(drafts[3], s->size);
    print_real(drafts[4], s->text_ratio);
    print_real(drafts[5], s->ext_offset);
    print_real(drafts[6], s->ext_beyond);
    print_real(drafts[7], s->baseline_spacing);
    print_real(drafts[8], s->text_gap);
    print_int(drafts[9], s->decimals);
    print_real(drafts[10], s->overall_scale);
    print_real(drafts[11], s->measure_scale);
    print_real(drafts[12], s->dimline_extension);
    print_real(drafts[13], s->round_off);
    print_int(drafts[14], s->linear_unit);
    print_int(drafts[15], s->zero_suppress);
    print_int(drafts[16], s->text_above ? 1 : 0);
    print_int(drafts[17], s->text_inside_horizontal ? 1 : 0);
    print_int(drafts[18], s->suppress_extline1 ? 1 : 0);
    print_int(drafts[19], s->suppress_extline2 ? 1 : 0);
    print_int(drafts[20], s->suppress_dimline1 ? 1 : 0);
    print_int(drafts[21], s->suppress_dimline2 ? 1 : 0);
    print_int(drafts[22], s->dimline_colour);
    print_int(drafts[23], s->extline_colour);
    print_int(drafts[24], s->text_colour);
    str_copy_bounded(drafts[25], kDialogFieldSize, s->post_template);
    print_int(drafts[26], s->alt_units ? 1 : 0);
    print_real(drafts[27], s->alt_factor);
    print_int(drafts[28], s->alt_decimals);
    str_copy_bounded(drafts[29], kDialogFieldSize, s->alt_post_template);
    print_int(drafts[30], s->tolerances ? 1 : 0);
    print_int(drafts[31], s->limits ? 1 : 0);
    print_real(drafts[32], s->tol_plus);
    print_real(drafts[33], s->tol_minus);
    print_real(drafts[34], s->tol_text_factor);
    // Text height is not copied from the record but worked out from arrow size and ratio: 2.5 with
    // a ratio of 1.2 shows 3.
    print_real(drafts[35], s->size * s->text_ratio);
    print_int(drafts[36], s->force_line_inside ? 1 : 0);
    print_int(drafts[37], s->text_outside_horizontal ? 1 : 0);
    print_int(drafts[38], s->angle_unit);
    print_int(drafts[39], s->angle_decimals);
    print_int(drafts[40], s->arc_symbol);
    print_int(drafts[41], s->leader_arrow_kind);
    print_real(drafts[42], s->centre_mark);
    // Starting out equal to draft 35 marks the height as not edited. dimdlg_check treats a
    // difference between the two as a height that was typed and still has to be turned into a
    // ratio.
    str_copy_bounded(synced, kDialogFieldSize, drafts[35]);
}

void row_from_style(DimStyleRow *row, const StyleRecord *s) { print_style(row->drafts, row->synced_height, s); }

void rows_from_drawing(Application *app)
{
    DimStyleState *s = dm(app);
    const Drawing *d = &app->active_document.drawing;
    // Setting both counts alike drops any staged styles, so this runs on opening and after a
    // successful Apply. The clamp keeps a larger table within the allocated rows.
    s->count = s->existing_count = std::clamp(d->dim_style_count, 0, kMaxStyles);
    for (int32_t i = 0; i < s->count; ++i) row_from_style(&s->rows[i], &d->dim_styles[i]);
}

// Scrolls by the least amount that brings row n into view. With five rows visible and scroll at 0,
// row 7 gives scroll 3, showing rows 3 to 7.
void scroll_to_show(Application *app, int32_t n)
{
    DialogState *ds = &app->ui.dialog;
    const int32_t visible = std::max(1, dimdlg_visible_rows(app));
    if (n < ds->scroll) ds->scroll = n;
    else if (n >= ds->scroll + visible) ds->scroll = n - visible + 1;
    if (ds->scroll < 0) ds->scroll = 0;
}

// Edits and staged styles not yet applied are lost with the rows. Resetting the registries removes
// the hot rectangles that the closed dialog had registered.
void close_dialog(Application *app)
{
    dimdlg_free(app);
    app->dialog_id = 0;
    drop_focus(app);
    ui_registries_reset(app);
}

// Drafts 0..42 and the synced height of the dialog, saved while Apply checks other rows.
struct SavedDrafts {
    char fields[kFields][kDialogFieldSize];
    char synced[kDialogFieldSize];
};

// Apply passes row after row through the dialog's own field buffers, because dimdlg_check reads
// nowhere else. These two functions put back what the user was looking at.
void drafts_save(Application *app, SavedDrafts *out)
{
    memcpy(out->fields, app->ui.dialog.fields, sizeof out->fields);
    memcpy(out->synced, dm(app)->synced_height, sizeof out->synced);
}

void drafts_restore(Application *app, const SavedDrafts *in)
{
    memcpy(app->ui.dialog.fields, in->fields, sizeof in->fields);
    memcpy(dm(app)->synced_height, in->synced, sizeof in->synced);
}

// Copies only; draft_row is not changed. A caller must set it or restore the drafts afterwards, or
// the next dimdlg_store_draft would write this row's texts into another row. n must be a valid
// row.
void row_into_drafts(Application *app, int32_t n)
{
    const DimStyleRow *r = &dm(app)->rows[n];
    memcpy(app->ui.dialog.fields, r->drafts, sizeof r->drafts);
    memcpy(dm(app)->synced_height, r->synced_height, sizeof r->synced_height);
}

// True when a row's drafts are exactly what its stored style prints: Apply then keeps the
// stored record as it is, rather than its twelve-digit reading.
bool row_untouched(const DimStyleRow *row, const StyleRecord *style)
{
    // The style is printed again and compared as text. A stored size of 0.1234567890123 prints as
    // 0.123456789012; reading that back would change the record although nobody had edited it.
    DimStyleRow printed;
    row_from_style(&printed, style);
    for (int32_t n = 0; n < kFields; ++n)
        if (strcmp(printed.drafts[n], row->drafts[n]) != 0) return false;
    return strcmp(printed.synced_height, row->synced_height) == 0;
}

// The tab cycle of the current state: field 0 while a staged style is selected, the tabs, the
// page's fields, the buttons.
int32_t tab_cycle(Application *app, int32_t out[32])
{
    // Returns the number of ids written. The longest case is a staged style on the Format page: 1
    // name, 4 tabs, 15 fields and 7 buttons make 27, within the 32 slots that the caller provides.
    int32_t n = 0;
    if (staged_selected(app)) out[n++] = 0;
    for (int32_t t = 0; t < 4; ++t) out[n++] = kTabFirst + t;
    const PageFields &p = kPages[std::clamp(dm(app)->page, 0, 3)];
    for (int32_t i = 0; i < p.count; ++i) out[n++] = p.fields[i];
    for (int32_t b = 0; b < kButtonCount; ++b) out[n++] = kButtonFirst + b;
    return n;
}

void control_focus_set(Application *app, int32_t control)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    s->control_focus = control;
    if (control >= 0 && control < kFields) {
        // Boxes and choices take the focus mark but not the keyboard text, so Space and the arrow
        // keys reach dimdlg_key's stepping instead of the field editor.
        if (is_check(control) || is_choice(control)) {
            ds->focused_field = control;
            drop_focus(app);
        } else {
            focus_text(app, control);
        }
    } else {
        drop_focus(app);
    }
}

void show_page(Application *app, int32_t page)
{
    DimStyleState *s = dm(app);
    dimdlg_store_draft(app);
    // Wraps both ways: page -1 becomes 3 and page 4 becomes 0. The inner +4 is needed because %
    // keeps the sign of a negative number.
    s->page = ((page % 4) + 4) % 4;
    s->control_focus = kTabFirst + s->page;
    drop_focus(app);
}

// The text shown in a choice field's box.
void choice_text(int32_t field, const char *draft, char *out, size_t size)
{
    const long v = draft_long(draft);
    const char *t = nullptr;
    switch (field) {
    case 2: {
        const int32_t k = arrow_index(draft);
        // A draft that is not a known arrow name is shown as it stands, so an odd value remains
        // visible.
        t = k >= 0 ? kArrowShown[k] : draft;
        break;
    }
    case 14: {
        static const char *const kUnits[] = {"Scientific", "Decimal", "Engineering", "Architectural", "Fractional"};
        // Stored units count from 1, so unit 2 picks the second name, "Decimal". Anything outside
        // 1 to 5 shows "?".
        t = v >= 1 && v <= 5 ? kUnits[v - 1] : "?";
        break;
    }
    case 15: t = v == 4 ? "Leading" : v == 8 ? "Trailing" : v == 12 ? "Both" : "None"; break;
    case 38: {
        static const char *const kAngles[] = {"Degrees", "Deg/min/sec", "Gradians", "Radians"};
        t = v >= 0 && v <= 3 ? kAngles[v] : "Degrees";
        break;
    }
    case 39:
        // -1 means that the angle takes its digits from the general precision field. Other values
        // are printed straight into out, hence the early return past the shared copy at the end.
        if (v == -1) t = "Use DIMDEC";
        else {
            snprintf(out, size, "%ld", v);
            return;
        }
        break;
    case 40: t = v == 1 ? "Above text" : v == 2 ? "None" : "Before text"; break;
    case 41: t = v == -1 ? "Use DIMBLK" : v >= 0 && v <= 5 ? kArrowShown[v] : "Open"; break;
    default: t = draft; break;
    }
    str_copy_bounded(out, size, t);
}

// The label shown in the page: without its parenthesised DXF name.
void short_label(int32_t field, char *out, size_t size)
{
    str_copy_bounded(out, size, kLabels[field]);
    // "Arrow size (DIMASZ)" becomes "Arrow size". A label without the bracket, such as "Text /
    // mark ratio", stays whole. The full form still appears in the message line when the field has
    // the focus.
    char *p = strstr(out, " (");
    if (p) *p = 0;
}

long cycle(long v, long lo, long hi, int32_t step)
{
    const long n = hi - lo + 1;
    // A value outside the range is first moved to the end that wraps next, so 9 in the range 1 to
    // 5 steps up to 1 and down to 5.
    if (v < lo || v > hi) v = step > 0 ? hi : lo;
    // The second modulo handles negative steps: from 1 down in 1 to 5, (0 - 1) % 5 is -1, plus 5
    // is 4, which gives 5.
    return lo + (((v - lo + step) % n) + n) % n;
}

}  // namespace

// May be zero or negative when the frame is short, so callers raise it to at least 0 for drawing
// and 1 for scrolling.
int32_t dimdlg_visible_rows(const Application *app) { return (dimdlg_rect(app).h - 430) / kRowHeight; }

// Can be called repeatedly, since the pointer is nulled and free accepts null. The page and
// preview kind are left alone so that they carry over to the next opening. If the dialog is still
// showing, its next draw, key or click sees valid at 0 and opens it again from the drawing.
void dimdlg_free(Application *app)
{
    if (!app->dialog_copies) return;
    DimStyleState *s = &app->dialog_copies->dims;
    free(s->rows);
    s->rows = nullptr;
    s->valid = 0;
    s->draft_row = -1;
    s->count = s->existing_count = 0;
}

// Changes what is on screen, not the row; the row follows at the next dimdlg_store_draft.
void dimdlg_show_values(Application *app, const StyleRecord *style)
{
    print_style(app->ui.dialog.fields, dm(app)->synced_height, style);
}

void dimdlg_load_style(Application *app, const StyleRecord *style) { dimdlg_show_values(app, style); }

void dimdlg_load_all(Application *app)
{
    DimStyleState *s = dm(app);
    rows_from_drawing(app);
    // Must come before dimdlg_select_row, which begins by storing the field drafts. With an old
    // draft_row it would write the previous texts over a row just read from the drawing.
    s->draft_row = -1;
    dimdlg_select_row(app);
}

// Rows, dialog_id, selection and valid must all be set before dimdlg_load_all, because the
// selection is loaded only if selection_valid accepts it. Any earlier working copy is thrown away,
// including unsaved edits.
void dimdlg_open(Application *app)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    dimdlg_free(app);
    // Room for the full limit is taken at once, so adding a staged style never moves the rows.
    s->rows = (DimStyleRow *)mem_calloc_checked(kMaxStyles, sizeof(DimStyleRow));
    ds->status[0] = 0;
    app->dialog_id = kDialogDimStyles;
    const int32_t count = std::clamp(d->dim_style_count, 0, kMaxStyles);
    // Falls back to the first style if the drawing's current index is out of range. In an empty
    // table 0 is not a valid row either, and selection_valid then reports that.
    ds->selection = d->current_dim_style >= 0 && d->current_dim_style < count ? d->current_dim_style : 0;
    s->valid = 1;
    s->error = 0;
    s->control_focus = -1;
    s->page = std::clamp(s->page, 0, 3);
    s->preview_kind = std::clamp(s->preview_kind, 0, 6);
    ds->focused_field = 1;
    ds->scroll = 0;
    ds->typing = 0;
    ui_registries_reset(app);
    dimdlg_load_all(app);
    // Scrolling needs the rows and the frame in place, so it comes last; the current style may lie
    // below the first screenful.
    scroll_to_show(app, ds->selection);
}

void dimdlg_store_draft(Application *app)
{
    DimStyleState *s = dm(app);
    // The field buffers are shared between dialogs. While the font or colour picker is open over
    // this one they may hold its text, so nothing is stored unless this dialog is the open one.
    if (!s->valid || !s->rows || app->dialog_id != kDialogDimStyles) return;
    if (s->draft_row < 0 || s->draft_row >= s->count) return;
    DimStyleRow *r = &s->rows[s->draft_row];
    memcpy(r->drafts, app->ui.dialog.fields, sizeof r->drafts);
    memcpy(r->synced_height, s->synced_height, sizeof r->synced_height);
}

void dimdlg_select_row(Application *app)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    // The order matters: the old row is stored under draft_row, then the new row replaces the
    // buffers, and only then does draft_row move. Any other order would lose edits or file them
    // under the wrong style.
    dimdlg_store_draft(app);
    if (!selection_valid(app)) return;
    row_into_drafts(app, ds->selection);
    // The text under the caret has just been replaced, so the focus is dropped along with it.
    drop_focus(app);
    s->draft_row = ds->selection;
    s->control_focus = -1;
}

void dimdlg_select(Application *app, int32_t n)
{
    // Refusing an index outside the list also covers the row 0 that dialog_list_key_row returns
    // for an empty list.
    if (!dm(app)->valid || n < 0 || n >= dm(app)->count) return;
    app->ui.dialog.selection = n;
    dimdlg_select_row(app);
    scroll_to_show(app, n);
}

// Reads the dialog's field buffers, not a row, so a caller that wants another row must load it
// first. It changes no drafts, which lets the preview call it on every draw. out is written only
// on success, so a refused style never leaves a half-filled record behind.
bool dimdlg_check(Application *app, StyleRecord *out, char *msg, size_t msg_size)
{
    char (*f)[kDialogFieldSize] = app->ui.dialog.fields;
    auto fail = [&](const char *text) {
        str_copy_bounded(msg, msg_size, text);
        return false;
    };
    StyleRecord r;
    // Record members that have no draft keep their default values.
    style_defaults(&r);
    str_copy_bounded(r.name, sizeof r.name, f[0]);
    str_copy_bounded(r.font_file, sizeof r.font_file, f[1]);
    r.arrow_kind = arrow_index(f[2]);
    // One range serves fields 38 to 41. It is set by the angle digits, which run from -1 to 8, so
    // it is wider than the other three choices need.
    int32_t choices[4];
    for (int32_t i = 0; i < 4; ++i)
        if (!whole(f[38 + i], -1, 8, &choices[i])) return fail("Invalid angular or leader choice.");
    r.angle_unit = choices[0];
    r.angle_decimals = choices[1];
    r.arc_symbol = choices[2];
    r.leader_arrow_kind = choices[3];
    if (!number(f[42], &r.centre_mark)) return fail("Invalid center mark size.");
    // Paired with targets by position, so both lists must be changed together. Field 35 is missing
    // on purpose: the height is not stored as typed but turned into a ratio further down.
    static const int32_t kReals[] = {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 27, 32, 33, 34};
    double *const targets[] = {&r.size,          &r.text_ratio,        &r.ext_offset,   &r.ext_beyond,
                               &r.baseline_spacing, &r.text_gap,        &r.overall_scale, &r.measure_scale,
                               &r.dimline_extension, &r.round_off,      &r.alt_factor,   &r.tol_plus,
                               &r.tol_minus,     &r.tol_text_factor};
    for (size_t i = 0; i < sizeof kReals / sizeof kReals[0]; ++i)
        if (!number(f[kReals[i]], targets[i])) {
            snprintf(msg, msg_size, "Invalid numeric value in field %d.", kReals[i]);
            return false;
        }
    // Paired with ints by position. The upper limit of 256 comes from the colour fields; precision
    // and units pass this test with values that are too large for them, and the final message
    // names their tighter limits.
    static const int32_t kInts[] = {9, 14, 15, 22, 23, 24, 28};
    int32_t *const ints[] = {&r.decimals,       &r.linear_unit,    &r.zero_suppress, &r.dimline_colour,
                             &r.extline_colour, &r.text_colour,    &r.alt_decimals};
    for (size_t i = 0; i < sizeof kInts / sizeof kInts[0]; ++i)
        if (!whole(f[kInts[i]], 0, 256, ints[i])) return fail("Precision, unit and color fields require valid integers.");
    // A typed height that has not been synced takes precedence over the ratio field: height 5 with
    // arrow size 2.5 gives a ratio of 2. If the texts are equal, the ratio read above stands with
    // its own digits.
    if (strcmp(f[35], dm(app)->synced_height) != 0) {
        double height;
        // Written as !(x > 0) so that a NaN is refused too, and so that the division below never
        // sees a zero size.
        if (!number(f[35], &height) || !(height > 0) || !(r.size > 0)) return fail("DIMTXT and DIMASZ must be positive.");
        r.text_ratio = height / r.size;
    }
    // Paired with flags by position. The drafts are reduced to exactly 0 or 1, and unreadable text
    // counts as off rather than as an error.
    static const int32_t kFlags[] = {16, 17, 18, 19, 20, 21, 26, 30, 31, 36, 37};
    uint8_t *const flags[] = {&r.text_above,        &r.text_inside_horizontal, &r.suppress_extline1,
                              &r.suppress_extline2, &r.suppress_dimline1,      &r.suppress_dimline2,
                              &r.alt_units,         &r.tolerances,             &r.limits,
                              &r.force_line_inside, &r.text_outside_horizontal};
    for (size_t i = 0; i < sizeof kFlags / sizeof kFlags[0]; ++i) *flags[i] = draft_long(f[kFlags[i]]) != 0 ? 1 : 0;
    text_decode_codes(r.post_template, sizeof r.post_template, f[25], false);
    text_decode_codes(r.alt_post_template, sizeof r.alt_post_template, f[29], false);
    r.width_factor = 1;
    // Must follow the ratio correction above. The finished record is then validated as a whole,
    // since a height can overflow or reach zero even when size and ratio each parsed.
    r.text_height = r.size * r.text_ratio;
    if (!std::isfinite(r.text_height) || !(r.text_height > 0) || !style_validate(&r))
        return fail("Check positive sizes/scales, units 1-5, precision 0-8 and colors 0-256.");
    if (msg_size) msg[0] = 0;
    *out = r;
    return true;
}

void dimdlg_field_step(Application *app, int32_t field, int32_t step)
{
    DialogState *ds = &app->ui.dialog;
    char *d = ds->fields[field];
    const long v = draft_long(d);
    switch (field) {
    case 2: {
        int32_t k = arrow_index(d);
        // An unknown arrow name is treated as the last kind, so stepping forward starts at "OPEN".
        if (k < 0) k = 5;
        str_copy_bounded(d, kDialogFieldSize, kArrowNames[(k + step + 6) % 6]);
        return;
    }
    case 14: print_int(d, cycle(v, 1, 5, step)); break;
    // Steps by four within 0 to 15, so the values go 0, 4, 8, 12 and back to 0, shown as None,
    // Leading, Trailing and Both. The two low bits of a stored value survive: 5 becomes 9.
    case 15: print_int(d, ((v + 4 * step) % 16 + 16) % 16); break;
    case 38: print_int(d, cycle(v, 0, 3, step)); break;
    case 39: print_int(d, cycle(v, -1, 8, step)); break;
    case 40: print_int(d, cycle(v, 0, 2, step)); break;
    case 41: print_int(d, cycle(v, -1, 5, step)); break;
    default:
        // Plain text fields have no next value, so a step leaves them alone.
        if (!is_check(field)) return;
        {
            const bool on = v == 0;
            print_int(d, on ? 1 : 0);
            // Tolerances and limits exclude each other. Switching one on clears the other, while
            // switching one off leaves the other as it was.
            if (on && field == 30) print_int(ds->fields[31], 0);
            if (on && field == 31) print_int(ds->fields[30], 0);
        }
        break;
    }
    ds->status[0] = 0;
    dm(app)->error = 0;
}

// Keeps height = arrow size x ratio while the user types. With arrow size 2.5, a typed height of 5
// sets the ratio to 2; changing the arrow size to 3 afterwards keeps the ratio and moves the
// height to 6. Numbers that are incomplete or not positive change nothing, so a half-typed value
// does not spoil its partner.
void dimdlg_sync_text_height(Application *app, int32_t field)
{
    char (*f)[kDialogFieldSize] = app->ui.dialog.fields;
    if (field != 3 && field != 4 && field != 35) return;
    double arrow, ratio, height;
    if (!number(f[3], &arrow) || !(arrow > 0)) return;
    if (field == 35) {
        if (!number(f[35], &height) || !(height > 0)) return;
        print_real(f[4], height / arrow);
    } else {
        if (!number(f[4], &ratio) || !(ratio > 0)) return;
        print_real(f[35], arrow * ratio);
    }
    // Only a derived value counts as synced: a height typed wrong stays pending, and the check
    // refuses it rather than dropping it.
    str_copy_bounded(dm(app)->synced_height, kDialogFieldSize, f[35]);
}

// Checks every row before touching the drawing, so a single bad style leaves the document
// unchanged. Returns true only when the styles were accepted, which the OK button relies on to
// decide whether to close.
bool dimdlg_apply(Application *app)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    dimdlg_store_draft(app);
    s->error = 1;
    // Existing rows name their styles by their read-only names: a table changed under the
    // dialog is refused rather than written over other styles.
    bool changed = s->existing_count != d->dim_style_count;
    // Names are compared by position, so a deleted, renamed or reordered style is noticed even if
    // the count is the same.
    for (int32_t i = 0; i < s->existing_count && !changed; ++i)
        if (strcmp(s->rows[i].drafts[0], d->dim_styles[i].name) != 0) changed = true;
    if (changed) {
        status_set(app, "The style list changed. Reopen Dimension Styles.", true);
        return false;
    }
    StyleRecord *records = (StyleRecord *)mem_calloc_checked(kMaxStyles, sizeof(StyleRecord));
    SavedDrafts *shown = (SavedDrafts *)mem_calloc_checked(1, sizeof(SavedDrafts));
    // Taken after dimdlg_store_draft, so the saved texts and the selected row agree.
    drafts_save(app, shown);
    char msg[256] = "";
    for (int32_t i = 0; i < s->count; ++i) {
        row_into_drafts(app, i);
        if (!dimdlg_check(app, &records[i], msg, sizeof msg)) {
            drafts_restore(app, shown);
            // The shown row was stored at the start of Apply. Clearing draft_row makes the
            // selection below load row i without storing anything first, and the user then sees
            // the refused style with the reason.
            s->draft_row = -1;
            dimdlg_select(app, i);
            status_set(app, msg, true);
            free(shown);
            free(records);
            return false;
        }
        // This comes after the check, so an untouched style that fails validation still stops
        // Apply. It applies to the drawing's own rows only, as a staged row has no stored record
        // to keep.
        if (i < s->existing_count && row_untouched(&s->rows[i], &d->dim_styles[i])) records[i] = d->dim_styles[i];
    }
    drafts_restore(app, shown);
    free(shown);
    const bool ok = dimstyle_manager_apply(doc, records, s->count, msg, sizeof msg);
    free(records);
    if (!ok) {
        status_set(app, msg, true);
        return false;
    }
    // Read back so that staged styles now count as existing ones: their names become read-only and
    // existing_count matches the table for the next Apply.
    rows_from_drawing(app);
    // Without this, dimdlg_select_row would store the old field texts over the rows just read.
    s->draft_row = -1;
    if (ds->selection >= s->count) ds->selection = s->count - 1;
    dimdlg_select_row(app);
    app->view_dirty = 1;
    status_set(app, "Dimension-style properties applied.", false);
    return true;
}

// The numbers are those of the buttons: 0 New, 1 Set current, 2 Choose font, 3 Apply ISO, 4 Apply,
// 5 Cancel, 6 OK. The drafts are stored first, so that each action works on what is on screen, and
// the old status is cleared before an action sets its own.
void dimdlg_action(Application *app, int32_t action)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) dimdlg_open(app);
    dimdlg_store_draft(app);
    status_set(app, "", false);
    switch (action) {
    case 0: {
        if (s->count >= kMaxStyles) {
            status_set(app, "Dimension-style limit reached (64).", true);
            return;
        }
        if (!selection_valid(app)) return;
        // A new style starts as a copy of the selected row as edited, including changes that have
        // not been applied.
        DimStyleRow fresh = s->rows[ds->selection];
        // Takes the first free number, comparing without regard to case. Staged rows are searched
        // as well, so pressing New twice gives two different names. The search ends because the
        // row count is limited.
        for (int32_t n = 1;; ++n) {
            snprintf(fresh.drafts[0], kDialogFieldSize, "Dim style %d", n);
            bool used = false;
            for (int32_t i = 0; i < s->count && !used; ++i)
                used = str_compare_nocase(s->rows[i].drafts[0], fresh.drafts[0]) == 0;
            if (!used) break;
        }
        s->rows[s->count++] = fresh;
        dimdlg_select(app, s->count - 1);
        // Set after dimdlg_select, which resets the control focus to -1.
        s->control_focus = 0;
        focus_text(app, 0);
        // With the anchor at the start and the caret at the end the whole proposed name is
        // selected, so typing replaces it.
        app->ui.text_fields.anchor = 0;
        app->ui.text_fields.caret = strlen(ds->fields[0]);
        status_set(app, "New style is pending. Apply creates the definition.", false);
        return;
    }
    case 1: {
        char msg[256] = "";
        // A staged style has no entry in the drawing's table yet, so there is no index to make
        // current. For an existing style the change goes to the document at once, without applying
        // the drafts.
        if (staged_selected(app)) {
            status_set(app, "Apply the new style before setting it current.", true);
        } else if (dimstyle_set_current(&app->active_document, selection_valid(app) ? ds->selection : -1, msg,
                                        sizeof msg)) {
            app->view_dirty = 1;
            status_set(app, "Current style updated; property drafts are unchanged.", false);
        } else {
            status_set(app, msg, true);
        }
        return;
    }
    case 2:
        // The picker is told who opened it. The rows stay allocated meanwhile, and
        // dimdlg_store_draft does nothing until this dialog is the open one again.
        dialog_copies(app)->fonts.caller = kDialogDimStyles;
        fontdlg_load(app);
        drop_focus(app);
        app->dialog_id = kDialogFonts;
        ui_registries_reset(app);
        return;
    case 3: {
        StyleRecord r;
        char msg[256] = "";
        if (!dimdlg_check(app, &r, msg, sizeof msg)) {
            status_set(app, msg, true);
            return;
        }
        // Rescales the checked record from its own text height, then prints it back into the
        // drafts. The drawing does not change until Apply.
        dimstyle_scale_from_base(&r, r.text_height);
        dimdlg_show_values(app, &r);
        dimdlg_store_draft(app);
        drop_focus(app);
        status_set(app, "ISO sizes are pending. Apply saves; Cancel discards the draft.", false);
        return;
    }
    case 4: dimdlg_apply(app); return;
    case 6:
        // A refused Apply leaves the dialog open, with the offending style selected and the
        // message showing.
        if (dimdlg_apply(app)) close_dialog(app);
        return;
    case 5: close_dialog(app); return;
    default: return;
    }
}

// The order of the tests decides who gets a key: Esc, Tab and Enter work even while typing, then
// the field editor takes what it wants, and what is left steps a choice or moves through the list.
void dimdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) dimdlg_open(app);
    if (key == SDLK_ESCAPE) {
        dimdlg_action(app, 5);
        return;
    }
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const int32_t cf = s->control_focus;
    const bool on_button = cf >= kButtonFirst && cf < kButtonFirst + kButtonCount;
    const bool on_tab = cf >= kTabFirst && cf < kTabFirst + 4;
    const bool on_choice = cf >= 0 && cf < kFields && (is_check(cf) || is_choice(cf));
    if (key == SDLK_TAB) {
        int32_t cycle_ids[32];
        const int32_t n = tab_cycle(app, cycle_ids);
        int32_t at = -1;
        for (int32_t i = 0; i < n; ++i)
            if (cycle_ids[i] == cf) at = i;
        // With the focus on nothing in the cycle, Tab starts at the first entry and Shift+Tab at
        // the last. Otherwise adding n - 1 modulo n steps back without going negative: from entry
        // 0 of 25 it reaches 24, the OK button.
        if (at < 0) at = shift ? n - 1 : 0;
        else at = (at + (shift ? n - 1 : 1)) % n;
        control_focus_set(app, cycle_ids[at]);
        return;
    }
    if (on_tab && (key == SDLK_LEFT || key == SDLK_RIGHT)) {
        show_page(app, s->page + (key == SDLK_LEFT ? -1 : 1));
        return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        // Enter while typing applies without closing the dialog. With a control focused it acts on
        // that control, and with none it applies as well.
        if (ds->typing) dimdlg_action(app, 4);
        else if (on_button) dimdlg_action(app, cf - kButtonFirst);
        else if (on_tab) show_page(app, cf - kTabFirst);
        else if (on_choice) dimdlg_field_step(app, cf, 1);
        else dimdlg_action(app, 4);
        return;
    }
    if (key == SDLK_SPACE && !ds->typing) {
        // SDL reports a key press and the text it types as separate events. The flag is set before
        // the action because New starts typing in the name field, where the same Space could
        // otherwise replace the selected name.
        ds->swallow_space = 1;
        if (on_button) dimdlg_action(app, cf - kButtonFirst);
        else if (on_tab) show_page(app, cf - kTabFirst);
        else if (on_choice) dimdlg_field_step(app, cf, 1);
        else dimdlg_action(app, 1);
        return;
    }
    if (field_edit_key(app, key, modifiers)) {
        ds->status[0] = 0;
        return;
    }
    // Keys that the field editor declined must not move the list while a field is being edited, as
    // that would swap the drafts under the caret.
    if (ds->typing) return;
    if (on_choice && (key == SDLK_LEFT || key == SDLK_RIGHT)) {
        dimdlg_field_step(app, cf, key == SDLK_LEFT ? -1 : 1);
        return;
    }
    const int32_t page = std::max(1, dimdlg_visible_rows(app));
    const int32_t row = dialog_list_key_row(key, ds->selection, page, s->count - 1);
    if (row >= 0) dimdlg_select(app, row);
}

// Areas are tested from the frame inwards, and the first hit ends the search. The rectangles have
// to match those used in dimdlg_draw, since the two compute several of them separately.
void dimdlg_click(Application *app, int32_t x, int32_t y)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    if (!s->valid) dimdlg_open(app);
    const UiRect f = dimdlg_rect(app);
    auto in = [&](UiRect r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
    if (x >= f.x + f.w - 34 && x < f.x + f.w - 10 && y >= f.y + 8 && y < f.y + 32) {
        dimdlg_action(app, 5);
        return;
    }
    if (scrollbar_click(app, x, y)) return;
    for (int32_t b = 0; b < kButtonCount; ++b)
        if (in(dimdlg_button_rect(app, b))) {
            ds->typing = 0;
            dimdlg_action(app, b);
            return;
        }
    // The caption strip at the top of the preview box. A click goes on to the next sample, and
    // after the seventh comes the first again.
    if (x >= f.x + 18 && x < f.x + 246 && y >= f.y + 70 && y < f.y + 100) {
        s->preview_kind = (s->preview_kind + 1) % 7;
        ds->typing = 0;
        return;
    }
    const UiRect L = dimdlg_fields_rect(app);
    // The right 18 pixels belong to the scroll bar, and the offset of 2 is the panel border that
    // drawing also leaves. With scroll at 2, a click 50 pixels below the first row's top gives 2 +
    // 50 / 24 = 4.
    if (x >= L.x && x < L.x + L.w - 18 && y >= L.y + 2 && y < L.y + L.h) {
        const int32_t row = ds->scroll + (y - L.y - 2) / kRowHeight;
        if (row < 0 || row >= s->count) return;
        dimdlg_select(app, row);
        // The left strip is where the "*" is drawn. A click there also makes the style current,
        // and the row is selected first because the action works on the selection.
        if (x <= L.x + 19) dimdlg_action(app, 1);
        return;
    }
    // The same division as in dimdlg_draw, with a gap of 3 pixels between tabs. For a frame 1000
    // wide, t is 180: the first tab covers 260 to 436 and the second starts at 440, measured from
    // the frame's left edge.
    const int32_t t = (f.w - 280) / 4;
    if (y >= f.y + 94 && y < f.y + 124)
        for (int32_t i = 0; i < 4; ++i)
            if (x >= f.x + 260 + i * t && x < f.x + 257 + (i + 1) * t) {
                show_page(app, i);
                return;
            }
    UiRect r;
    int32_t label_x;
    dimdlg_field_rect(app, s->page, 0, &r, &label_x);
    if (in(r)) {
        // The names of the drawing's own styles are what Apply uses to recognise them, so only a
        // staged name can be edited.
        if (!staged_selected(app)) {
            drop_focus(app);
            return;
        }
        s->control_focus = 0;
        focus_text(app, 0);
        field_click(app, x, y, false);
        return;
    }
    const PageFields &p = kPages[std::clamp(s->page, 0, 3)];
    for (int32_t i = 0; i < p.count; ++i) {
        const int32_t n = p.fields[i];
        dimdlg_field_rect(app, s->page, n, &r, &label_x);
        if (!in(r)) continue;
        ds->focused_field = n;
        s->control_focus = n;
        if (is_check(n) || is_choice(n)) {
            drop_focus(app);
            dimdlg_field_step(app, n, 1);
            return;
        }
        // The right end of the field is its button, if it has one; for other fields the click
        // falls through and places the caret.
        if (x >= r.x + r.w - 28) {
            if (n == 1) {
                dimdlg_action(app, 2);
                return;
            }
            if (has_button(n)) {
                // The colour picker works in the shared field buffers, so the edits have to be in
                // the row before it opens. n tells it which field the chosen colour is for.
                dimdlg_store_draft(app);
                acidlg_open(app, kDialogDimStyles, n, ds->fields[n]);
                return;
            }
        }
        focus_text(app, n);
        field_click(app, x, y, false);
        return;
    }
}

namespace {

// The sample dimension of the preview, drawn in a drawing of its own.
void sample_entity(Drawing *d, const StyleRecord *style, int32_t kind)
{
    // The sample is sized from the style's own arrow size, so it grows with the arrows and they
    // keep their proportion once it is fitted to the box. At a scaled arrow size of 2.5, k is 1
    // and the coordinates below are used as written.
    const double s = style->size * style->overall_scale, k = s / 2.5;
    EntityRecord e = entity_init(kind == 5 ? ENTITY_LEADER : ENTITY_DIMENSION, 0);
    e.handle = 1;  // the sample takes no handle from the drawing's counter
    // The entity finds its style by name, so this must be the name that the preview puts into the
    // drawing's style table.
    entity_set_style(&e, style->name);
    if (kind == 0) {
        e.side.edit()->dim_kind = 0;
        e.p0 = Vec3{0, 0, 0};
        e.p1 = Vec3{24 * s, 0, 0};
        e.p2 = Vec3{0, 5.6 * s, 0};
    } else {
        e.p0 = Vec3{0, 0, 0};
        e.p1 = Vec3{35 * k, 0, 0};
        e.p2 = Vec3{0, 35 * k, 0};
        e.side.edit()->def_point1 = e.side.edit()->def_point2 = Vec3{34 * k, 34 * k, 0};
        e.text_moved = 1;
        switch (kind) {
        case 1: e.side.edit()->dim_kind = 5; break;
        case 2:
        case 3:
            // The two kinds share their geometry; 4 is the radius dimension and 3 the diameter.
            e.side.edit()->dim_kind = kind == 2 ? 4 : 3;
            e.side.edit()->def_point2 = Vec3{45 * k, 10 * k, 0};
            break;
        case 4:
            e.side.edit()->dim_kind = 8;
            e.radius = 35 * k;
            e.sweep = M_PI / 2;
            break;
        case 5:
            // The count must be set before the vertices are written, as it provides their storage.
            entity_set_vertex_count(&e, 3);
            e.vertices[0] = Vertex4{0, 0, 0, 0};
            e.vertices[1] = Vertex4{25 * k, 20 * k, 0, 0};
            e.vertices[2] = Vertex4{45 * k, 20 * k, 0, 0};
            e.text_height = s;
            break;
        case 6:
            e.side.edit()->dim_kind = 6;
            e.side.edit()->ordinate_x = 1;
            e.p0 = Vec3{-20 * k, 0, 0};
            e.p1 = Vec3{0, 0, 0};
            e.p2 = e.side.edit()->def_point2 = Vec3{15 * k, 25 * k, 0};
            e.side.edit()->dim_direction = Vec3{1, 0, 0};
            break;
        default: break;
        }
    }
    entity_list_append(&d->entities, e);
}

}  // namespace

// Builds a throwaway drawing on each call, so the user's document is never touched. The style
// comes from the live drafts, so the picture follows the typing, and while the drafts are refused
// the reason is shown in place of the sample.
void dimdlg_preview(Application *app, UiRect box)
{
    DimStyleState *s = dm(app);
    ui_panel(app, box.x, box.y, box.w, box.h, false);
    ui_rect_fill(app, box.x + 2, box.y + 2, box.w - 4, box.h - 4, 7);
    StyleRecord style;
    char msg[256] = "";
    if (!dimdlg_check(app, &style, msg, sizeof msg)) {
        ui_text_clip(app, box.x + 10, box.y + box.h / 2 - 7, msg, 1, std::max(0, (box.w - 20) / 8));
        return;
    }
    const int32_t kind = std::clamp(s->preview_kind, 0, 6);
    Drawing *d = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
    drawing_init(d);
    d->dim_styles[0] = style;
    d->dim_style_count = 1;
    d->current_dim_style = 0;
    sample_entity(d, &style, kind);
    const Box2 ext = drawing_extents(d, false);
    if (ext.has_point) {
        const UiRect area{box.x + 10, box.y + 30, box.w - 20, box.h - 40};
        // The lower bound avoids a division by zero when the sample is perfectly flat in one
        // direction.
        const double ew = std::max(ext.xmax - ext.xmin, 1e-9), eh = std::max(ext.ymax - ext.ymin, 1e-9);
        PreviewTarget pt{};
        pt.application = app;
        pt.box = ext;
        // The smaller ratio makes the sample fit both ways: extents of 60 by 20 in an area of 208
        // by 188 allow 9.4 by height but about 3.47 by width, so 3.47 is used.
        pt.scale = std::min(area.h / eh, area.w / ew);
        pt.target_x = area.x;
        pt.target_y = area.y;
        pt.target_w = area.w;
        pt.target_h = area.h;
        pt.drawing = d;
        pt.line_width = 1;
        RenderSink sink{};
        sink.on_segment = preview_line_themed;
        sink.on_text = preview_sink_text_themed_slot;
        sink.on_fill_triangle = preview_sink_triangle;
        sink.user = &pt;
        sink.pixels_per_unit = pt.scale;
        sink.query_only = 1;
        CanvasRect saved;
        // The caller's clip is saved and put back afterwards, and if there was none the clip is
        // removed. Otherwise the rest of the dialog would be cut to the preview box.
        const bool clipped = canvas_clip_get(app, &saved);
        CanvasRect clip{box.x + 3, box.y + 3, box.w - 6, box.h - 6};
        canvas_clip_set(app, &clip);
        render_drawing(d, &sink);
        canvas_clip_set(app, clipped ? &saved : nullptr);
    }
    // drawing_free releases what the drawing holds; the block itself came from mem_calloc_checked
    // and is freed separately.
    drawing_free(d);
    free(d);
    char caption[64];
    snprintf(caption, sizeof caption, "Preview: %s >", kPreviewKinds[kind]);
    ui_text(app, box.x + 10, box.y + 8, caption, 0);
}

void dimdlg_draw(Application *app)
{
    DimStyleState *s = dm(app);
    DialogState *ds = &app->ui.dialog;
    const Drawing *d = &app->active_document.drawing;
    // After the working copies have been dropped, for example through drop_copies, the open dialog
    // loads itself again here before any row is read.
    if (!s->valid) dimdlg_open(app);
    // Storing on each draw lets the list show a staged name while it is being typed, since the
    // list prints from the rows. It must come before the selection test below, which may load a
    // different row.
    dimdlg_store_draft(app);
    if (ds->selection != s->draft_row) dimdlg_select_row(app);
    const UiRect f = dimdlg_rect(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "MIRELKAN 27-RC2 - Dimension Styles");

    // the style list
    const UiRect L = dimdlg_fields_rect(app);
    ui_text(app, L.x, L.y - 20, "Styles / Current *", 0);
    ui_panel(app, L.x, L.y, L.w, L.h, false);
    ui_rect_fill(app, L.x + 2, L.y + 2, L.w - 4, L.h - 4, 7);
    const int32_t visible = std::max(0, dimdlg_visible_rows(app));
    for (int32_t k = 0; k < visible; ++k) {
        const int32_t i = ds->scroll + k;
        if (i < 0 || i >= s->count) break;
        const int32_t y = L.y + 2 + kRowHeight * k;
        if (y + kRowHeight > L.y + L.h) break;
        const bool selected = i == ds->selection;
        if (selected) ui_rect_fill(app, L.x + 2, y, L.w - 20, kRowHeight, 5);
        const int32_t text = selected ? 7 : 0;
        // The current index refers to the drawing's table, so a staged row never gets the star.
        if (i == d->current_dim_style && i < s->existing_count) ui_text(app, L.x + 6, y + 5, "*", text);
        ui_text_clip(app, L.x + 20, y + 5, s->rows[i].drafts[0], text, std::max(0, (L.w - 42) / 8));
    }
    ui_scrollbar(app, L.x + L.w - 18, L.y + 2, 16, L.h - 4, &ds->scroll, s->count, visible);

    // the name
    UiRect r;
    int32_t label_x;
    dimdlg_field_rect(app, s->page, 0, &r, &label_x);
    ui_text(app, label_x, r.y + 6, "Name", 0);
    // Drawn as an entry box only when the name can be edited, which matches the test in
    // dimdlg_click.
    if (staged_selected(app)) {
        const bool typed = ds->typing && ds->focused_field == 0;
        ui_field_box(app, r.x, r.y, r.w, r.h, ds->fields[0], typed);
        if (s->control_focus == 0) ui_rect_outline(app, r.x - 2, r.y - 2, r.w + 4, r.h + 4, 5);
    } else {
        ui_panel(app, r.x - 2, r.y - 2, r.w + 4, r.h + 4, false);
        ui_rect_fill(app, r.x, r.y, r.w, r.h, 254);
        ui_text_clip(app, r.x + 6, r.y + 5, ds->fields[0], 0, std::max(0, (r.w - 8) / 8));
    }

    dimdlg_preview(app, UiRect{f.x + 18, f.y + 70, 228, 228});

    // the page tabs
    const int32_t t = (f.w - 280) / 4;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t tx = f.x + 260 + i * t, tw = t - 3;
        const bool current = i == s->page;
        ui_panel(app, tx, f.y + 94, tw, 30, !current);
        if (current) ui_rect_fill(app, tx + 2, f.y + 96, tw - 4, 26, 7);
        ui_text_clip(app, tx + 10, f.y + 102, kPages[i].caption, 0, std::max(0, (tw - 16) / 8));
        if (s->control_focus == kTabFirst + i) ui_rect_outline(app, tx - 2, f.y + 92, tw + 4, 34, 5);
    }

    // the page
    const PageFields &p = kPages[std::clamp(s->page, 0, 3)];
    for (int32_t c = 0; c < 2; ++c) {
        const UiRect col = dimdlg_column_rect(app, c);
        ui_group_box(app, col.x, col.y, col.w, col.h, p.groups[c]);
    }
    for (int32_t i = 0; i < p.count; ++i) {
        const int32_t n = p.fields[i];
        dimdlg_field_rect(app, s->page, n, &r, &label_x);
        char label[64];
        short_label(n, label, sizeof label);
        if (is_check(n)) {
            ui_checkbox(app, r.x, r.y, r.w, r.h, label, draft_long(ds->fields[n]) != 0);
        } else {
            ui_text_clip(app, label_x, r.y + 5, label, 0, std::max(0, (r.x - label_x - 8) / 8));
            if (is_choice(n)) {
                char shown[kDialogFieldSize];
                choice_text(n, ds->fields[n], shown, sizeof shown);
                ui_panel(app, r.x - 2, r.y - 2, r.w + 4, r.h + 4, false);
                ui_rect_fill(app, r.x, r.y, r.w, r.h, 7);
                ui_text_clip(app, r.x + 6, r.y + 5, shown, 0, std::max(0, (r.w - 28) / 8));
                ui_arrow(app, r.x + r.w - 12, r.y + 12, 0, 0);
                hot_rect_register(app, r.x, r.y, r.w, r.h);
            } else {
                // The text box gives up 30 pixels to the button, which takes the last 26.
                const int32_t w = has_button(n) ? r.w - 30 : r.w;
                const bool typed = ds->typing && ds->focused_field == n;
                ui_field_box(app, r.x, r.y, w, r.h, ds->fields[n], typed);
                if (has_button(n)) {
                    const int32_t bx = r.x + r.w - 26;
                    hot_rect_register(app, bx, r.y, 26, r.h);
                    ui_panel(app, bx, r.y, 26, r.h, true);
                    ui_text(app, bx + 1, r.y + 5, "...", 0);
                }
            }
        }
        if (s->control_focus == n) ui_rect_outline(app, r.x - 3, r.y - 3, r.w + 6, r.h + 6, 5);
    }

    // the message line
    const char *message;
    int32_t colour = 0;
    // Starts at 1, so the name field gives no hint. The line shows a status first, then the full
    // label of the focused field with its DXF name, and otherwise the general note.
    const int32_t focus = s->control_focus >= 1 && s->control_focus < kFields ? s->control_focus : -1;
    if (ds->status[0]) {
        message = ds->status;
        if (s->error) colour = 1;
    } else if (focus > 0) {
        message = kLabels[focus];
    } else {
        message = "0 = ByBlock; 256 = ByLayer. Apply saves drafts; Set current is independent.";
    }
    ui_text_clip(app, f.x + 260, f.y + f.h - 70, message, colour, std::max(0, (f.w - 280) / 8));

    // The position is the action number passed to dimdlg_action, so the order cannot be changed on
    // its own.
    static const char *const kButtons[kButtonCount] = {"New",   "Set current", "Choose font...", "Apply ISO",
                                                       "Apply", "Cancel",      "OK"};
    for (int32_t b = 0; b < kButtonCount; ++b) {
        const UiRect br = dimdlg_button_rect(app, b);
        // Apply is drawn by hand to get its own fill colour, so it has to register its hot
        // rectangle itself. The 40 in the centring is the width of five letters at 8 pixels each.
        if (b == 4) {
            hot_rect_register(app, br.x, br.y, br.w, 30);
            ui_panel(app, br.x, br.y, br.w, 30, true);
            ui_rect_fill(app, br.x + 2, br.y + 2, br.w - 4, 26, kTrueColour | 0x000080);
            ui_text(app, br.x + (br.w - 40) / 2, br.y + 8, "Apply", 7);
        } else {
            ui_button(app, br.x, br.y, br.w, kButtons[b]);
        }
        if (s->control_focus == kButtonFirst + b) ui_rect_outline(app, br.x - 2, br.y - 2, br.w + 4, 34, 5);
    }
}

// Commands the command line carries out at once: settings, views, UCS, styles and tables,
// selection and lists, and the document file commands.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "model/dim_format.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "ops/table_edits.h"
#include "model/text_style.h"
#include "model/undo.h"
#include "model/views.h"
#include "model/wipeout.h"
#include "ops/array.h"
#include "ops/edit_commit.h"
#include "ops/explode.h"
#include "ops/properties.h"
#include "ops/selection_transform.h"
#include "model/layouts.h"
#include "output/viewport.h"
#include "output/viewport_undo.h"
#include "view/view_commands.h"
#include "ops/draw_order.h"

namespace {

// Carries out command words that need no further dialogue, and starts the prompted command when an
// argument is missing. command_immediate matches the word against a fixed sequence and calls a
// small handler; start and start_fed lead into the stepwise command engine, the latter passing the
// arguments on as if they had been typed at the prompt. Handlers that change drawing data in place
// validate first, then call undo_record, make the change and finish with edit_commit, so a refused
// command leaves no undo step. Failures reach the caller through the log level or
// pending_severity, not through the return value.
constexpr int32_t kSevere = 100;
constexpr size_t kEngineMessageSize = 256;
constexpr size_t kExplodeMessageSize = 512;

// A fixed ASCII set that does not depend on the locale and is defined for negative char values,
// which isspace is not.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
// Command words are matched exactly and so must arrive in upper case; options typed by the user go
// through kw, which ignores case.
bool is(const char *a, const char *b) { return strcmp(a, b) == 0; }
bool kw(const char *a, const char *b) { return str_compare_nocase(a, b) == 0; }

// Copies the first word (at most size - 1 bytes) and answers the text after it and its blanks.
const char *first_word(const char *s, char *out, size_t size)
{
    while (is_space(*s)) ++s;
    size_t n = 0;
    while (s[n] && !is_space(s[n])) ++n;
    // The copy is cut to the buffer, but the skip below uses the full length n, so the tail of a
    // long word is not taken for the next argument. With size 8, "SELECTION ALL" gives "SELECTI"
    // and answers "ALL".
    const size_t m = n < size - 1 ? n : size - 1;
    memcpy(out, s, m);
    out[m] = 0;
    s += n;
    while (is_space(*s)) ++s;
    return s;
}

// The text with blanks trimmed at both ends and one pair of surrounding double quotes removed.
void unquote(const char *s, char *out, size_t size)
{
    while (is_space(*s)) ++s;
    str_copy_bounded(out, size, s);
    size_t n = strlen(out);
    while (n > 0 && is_space(out[n - 1])) out[--n] = 0;
    // Two characters are needed, so a lone quote is kept as text. The ranges overlap, hence
    // memmove. Blanks inside the quotes are kept.
    if (n >= 2 && out[0] == '"' && out[n - 1] == '"') {
        memmove(out, out + 1, n - 2);
        out[n - 2] = 0;
    }
}

// A whole-text finite number of any magnitude (trailing blanks allowed).
bool plain_number(const char *text, double *out)
{
    char *end = nullptr;
    const double v = strtod(text, &end);
    // strtod leaves end at the start when it finds no number. The test after the blanks refuses
    // text such as "2x", and the finite test refuses inf, nan and values that overflow, such as
    // 1e999.
    if (end == text) return false;
    while (is_space(*end)) ++end;
    if (*end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Takes a quoted or padded number through parse_number and also demands a finite result. The
// output may already have been written when this answers false, so callers use it just on success.
bool strict_number(const char *s, double *out)
{
    char buf[128];
    unquote(s, buf, sizeof buf);
    return parse_number(buf, out) && std::isfinite(*out);
}

// Begins a prompted command. The caller's prompt is written after command_begin so that it is the
// one left standing; without one, whatever command_begin set up remains.
void start(Document *doc, const char *word, const char *prompt = nullptr)
{
    command_begin(doc, word);
    if (prompt) str_copy_bounded(doc->prompt, sizeof doc->prompt, prompt);
}

// Starts a command and gives it the arguments as its first input. The name is checked in between
// because command_begin may leave no command running, and then there is nothing to feed. Input
// that is refused marks the command as failed through pending_severity.
void start_fed(Document *doc, const char *word, const char *args, const char *prompt = nullptr)
{
    start(doc, word, prompt);
    if (args[0] && doc->command_name[0] && !command_text_input(doc, args)) doc->pending_severity = kSevere;
}

uint64_t selected_count(const Document *doc) { return entity_list_count_selected(&doc->drawing.entities); }

// Puts the document into a waiting state by setting the command fields directly, without
// command_begin. The original arguments are parked in command_text, so a file name given to OPEN
// is still there when the question is answered.
void confirm_question(Document *doc, const char *name, const char *args)
{
    str_copy_bounded(doc->command_text, sizeof doc->command_text, args);
    str_copy_bounded(doc->command_name, sizeof doc->command_name, name);
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "Unsaved changes. Save / Discard / Cancel:");
}

// Tests for a difference and not for a larger stamp, so a stamp that moved either way from the
// saved one counts as unsaved.
bool unsaved(const Document *doc) { return doc->drawing.change_stamp != doc->saved_stamp; }

// While model space is edited through a viewport, the view belongs to that viewport, so a zoom or
// pan has to be stored back into it.
void after_view_change(Document *doc)
{
    if (doc->drawing.model_space_in_layout) viewport_view_store(doc);
}

// ---- information and configuration ----

bool cmd_laymcur(Document *doc)
{
    Drawing *d = &doc->drawing;
    EntityList *space = drawing_active_space(d);
    if (entity_list_count_selected(space) == 1) {
        for (uint64_t i = 0; i < space->count; ++i)
            if (space->items[i].selected) {
                const int32_t layer = space->items[i].layer;
                // An object with a layer index outside the table is not used; leaving the loop
                // ends at the pick prompt below.
                if (layer < 0 || (uint64_t)layer >= d->layer_count) break;
                undo_record(&doc->undo, d);
                d->current_layer = layer;
                edit_commit(doc);
                // Set by hand because this path never goes through command_begin.
                str_copy_bounded(doc->last_command, sizeof doc->last_command, "LAYMCUR");
                log_printf(doc, "Current layer: %s", d->layers[layer].name);
                return true;
            }
    }
    start(doc, "LAYMCUR", "Select object whose layer will become current:");
    return true;
}

// Runs ARRAY from a single line of arguments, or starts the prompted form when there are none.
// Columns run along the current UCS X axis and rows along its Y axis, so a rotated UCS turns the
// array with it.
void cmd_array(Document *doc, const char *args)
{
    if (!args[0]) {
        start(doc, "ARRAY");
        return;
    }
    char form[16];
    const char *rest = first_word(args, form, sizeof form);
    ArraySettings s{};
    s.column_direction = doc->ucs_x_axis;
    s.row_direction = doc->ucs_y_axis;
    if (kw(form, "R") || kw(form, "RECTANGULAR")) {
        char extra[2];
        int rows = 0, cols = 0;
        double rs = 0, cs = 0;
        // The final %1s exists to catch surplus text: "2 3 10 5" converts four fields and passes,
        // while "2 3 10 5 x" converts five and is refused. Fewer than four is refused by the same
        // test.
        if (sscanf(rest, "%d %d %lf %lf %1s", &rows, &cols, &rs, &cs, extra) != 4) {
            log_printf(doc, "ARRAY R rows columns row_spacing column_spacing");
            return;
        }
        s.rows = rows, s.columns = cols, s.row_spacing = rs, s.column_spacing = cs;
    } else if (kw(form, "P") || kw(form, "POLAR")) {
        char extra[2], centre[128];
        int items = 0, rotate = -1;
        double angle = 0;
        Vec3 c{};
        // "P 6 360 1 10,20" gives six items over 360 degrees, rotated, about 10,20. The centre is
        // read as one word, so it must not contain blanks.
        if (sscanf(rest, "%d %lf %d %127s %1s", &items, &angle, &rotate, centre, extra) != 4 || (rotate != 0 && rotate != 1) ||
            !parse_point(doc, centre, &c)) {
            log_printf(doc, "ARRAY P items angle rotate(0/1) center_x,center_y[,z]");
            return;
        }
        s.polar = 1, s.count = items, s.fill_angle = angle, s.rotate_items = (uint8_t)rotate, s.centre = c;
    } else {
        log_printf(doc, "ARRAY Rectangular / Polar");
        return;
    }
    char msg[kEngineMessageSize];
    if (!doc_array_apply(doc, &s, msg, sizeof msg)) log_printf_level(doc, kSevere, "%s", msg);
}

void cmd_wipeoutframe(Document *doc, const char *args)
{
    if (!args[0]) {
        char p[kPromptSize];
        snprintf(p, sizeof p, "WIPEOUTFRAME [0/1/2] <%d>:", doc->drawing.wipeout_frame);
        start(doc, "WIPEOUTFRAME", p);
        return;
    }
    double v = 0;
    // Comparing with the three exact values refuses fractions such as 1.5, which also means the
    // cast to an integer below loses nothing.
    if (!strict_number(args, &v) || (v != 0 && v != 1 && v != 2)) {
        log_printf_level(doc, kSevere, "WIPEOUTFRAME must be 0, 1 or 2.");
        return;
    }
    undo_record(&doc->undo, &doc->drawing);
    doc->drawing.wipeout_frame = (int32_t)v;
    edit_commit(doc);
}

void cmd_layerorder(Document *doc, const char *args)
{
    char side[16];
    const char *rest = first_word(args, side, sizeof side);
    if (!kw(side, "FRONT") && !kw(side, "BACK")) {
        log_printf(doc, "LAYERORDER Front/Back [layer name]");
        return;
    }
    char name[kNameSize];
    unquote(rest, name, sizeof name);
    // Without a name the current layer is used. The lookup result is not tested here;
    // doc_layer_draw_order decides, and its message is logged if it refuses.
    const int32_t layer = name[0] ? layer_lookup(&doc->drawing, name) : doc->drawing.current_layer;
    char msg[kEngineMessageSize];
    if (doc_layer_draw_order(doc, layer, kw(side, "FRONT"), msg, sizeof msg))
        log_printf(doc, "Layer display order updated.");
    else
        log_printf_level(doc, kSevere, "%s", msg);
}

// ---- views and UCS ----

bool cmd_shademode(Document *doc, const char *args)
{
    char k[32];
    first_word(args, k, sizeof k);
    // Several words share one mode: 0 wireframe, 1 hidden, 2 shaded with edges, 3 shaded without
    // edges, 4 rendered. The immediate commands RENDER, WIREFRAME, HIDE and SHADE set the same
    // numbers. An unknown word prints the choices and leaves the mode alone.
    static const struct { const char *word; int mode; } modes[] = {
        {"RENDERED", 4}, {"W", 0}, {"WIREFRAME", 0}, {"2D", 0}, {"H", 1}, {"HIDDEN", 1}, {"SHADED", 3}, {"NOEDGES", 3},
        {"SHADEDWITHEDGES", 2}, {"EDGES", 2}, {"S", 2}, {"SHADE", 2}, {"GOURAUD", 2}};
    for (const auto &m : modes)
        if (k[0] && kw(k, m.word)) {
            doc->view_mode = m.mode;
            return true;
        }
    log_printf(doc, "SHADEMODE Wireframe / Hidden / Shaded / ShadedWithEdges (Shade)");
    return true;
}

void cmd_orbit(Document *doc, const char *args)
{
    if (!args[0]) {
        log_printf(doc, "Orbit: hold Shift and drag with the middle mouse button.");
        return;
    }
    double yaw = 0, elev = 0;
    int used = 0;
    // The blank before the comma in the format lets "30 , 20" through. %n stores how much was read
    // and is not counted in the result, so 2 means both numbers were found; the tail is then
    // checked for leftovers.
    if (sscanf(args, "%lf ,%lf%n", &yaw, &elev, &used) != 2 || !std::isfinite(yaw) || !std::isfinite(elev)) {
        log_printf(doc, "ORBIT yaw,elevation (degrees)");
        return;
    }
    const char *tail = args + used;
    while (is_space(*tail)) ++tail;
    if (*tail) {
        log_printf(doc, "ORBIT yaw,elevation (degrees)");
        return;
    }
    // The arguments are absolute angles but view_orbit takes a change, so the current angles are
    // subtracted. From yaw 30 and elevation 20, "45,35" turns by 15 and 15.
    double az = 0, el = 0;
    view_code_decode(doc->view_code, &az, &el);
    view_orbit(doc, yaw - az, elev - el, drawing_extents_center(&doc->drawing));
}

void set_ucs_axes(Document *doc, Vec3 x, Vec3 y)
{
    doc->ucs_x_axis = x;
    doc->ucs_y_axis = y;
}

// Changes the user coordinate system by keyword, Z rotation or new origin. ORIGIN and the
// three-point form only start a prompted command. PREVIOUS is handled before the push further
// down, since storing the current UCS first would make it return to itself.
void cmd_ucs(Document *doc, const char *args)
{
    char a[kCommandTextSize];
    unquote(args, a, sizeof a);
    if (kw(a, "ORIGIN") || kw(a, "O")) {
        start(doc, "UCS_ORIGIN", "UCS origin:");
        return;
    }
    if (!a[0] || kw(a, "3POINT") || kw(a, "3")) {
        start(doc, "UCS", "UCS origin:");
        return;
    }
    if (kw(a, "PREVIOUS") || kw(a, "P")) {
        if (doc->ucs_history_count <= 0) {
            log_printf(doc, "No previous UCS is stored.");
            return;
        }
        // The count is lowered before use, so it doubles as the index of the newest entry: with
        // three stored, entry 2 is restored and two remain.
        const int32_t i = --doc->ucs_history_count;
        doc->ucs_origin = doc->ucs_history_origin[i];
        set_ucs_axes(doc, doc->ucs_history_x_axis[i], doc->ucs_history_y_axis[i]);
        return;
    }
    // Stores the current UCS before a branch below replaces its origin or axes, which is what
    // gives PREVIOUS something to return to.
    ucs_history_push(doc);
    if (kw(a, "WORLD") || kw(a, "W")) {
        // World also resets the origin, while the other named planes change just the axes and
        // leave the origin where it is.
        doc->ucs_origin = Vec3{0, 0, 0};
        set_ucs_axes(doc, Vec3{1, 0, 0}, Vec3{0, 1, 0});
    } else if (kw(a, "FRONT")) {
        // The normal is X cross Y: here (1,0,0) cross (0,0,1) gives (0,-1,0), facing the front.
        // RIGHT gives (1,0,0) the same way.
        set_ucs_axes(doc, Vec3{1, 0, 0}, Vec3{0, 0, 1});
    } else if (kw(a, "RIGHT") || kw(a, "YZ")) {
        set_ucs_axes(doc, Vec3{0, 1, 0}, Vec3{0, 0, 1});
    } else if (kw(a, "TOP")) {
        set_ucs_axes(doc, Vec3{1, 0, 0}, Vec3{0, 1, 0});
    } else if (kw(a, "ZX")) {
        // Must be tested before the Z angle form, which accepts anything starting with Z and would
        // try to read "X" as a number.
        set_ucs_axes(doc, Vec3{0, 0, 1}, Vec3{1, 0, 0});
    } else if (kw(a, "VIEW")) {
        Vec3 r, u, dir;
        view_basis(doc->view_code, &r, &u, &dir);
        set_ucs_axes(doc, r, u);
    } else if (a[0] == 'Z' || a[0] == 'z') {
        // The angle follows the letter directly or after blanks, so "Z90" and "Z 90" both work.
        double deg = 0;
        if (!strict_number(a + 1, &deg)) {
            log_printf(doc, "UCS Z angle in degrees / World / Top / Front / Right / ZX / YZ / View / Origin / 3point");
            return;
        }
        const double r = deg * M_PI / 180.0, c = cos(r), s = sin(r);
        const Vec3 x = doc->ucs_x_axis, y = doc->ucs_y_axis;
        // Rotates both axes in their own plane about the UCS normal, working from copies of the
        // old pair. From the world axes, 90 degrees gives X (0,1,0) and Y (-1,0,0).
        set_ucs_axes(doc, Vec3{x.x * c + y.x * s, x.y * c + y.y * s, x.z * c + y.z * s},
                     Vec3{y.x * c - x.x * s, y.y * c - x.y * s, y.z * c - x.z * s});
    } else {
        // Text that is no keyword is tried as a point, which moves the origin and keeps the axes.
        Vec3 p{};
        if (parse_point(doc, a, &p))
            doc->ucs_origin = p;
        else
            log_printf(doc, "UCS World / Top / Front / Right / ZX / YZ / View / Origin / 3point / Z angle");
    }
}

// ---- styles and tables ----

int32_t style_index(const StyleRecord *t, int32_t n, const char *name)
{
    for (int32_t i = 0; i < n; ++i)
        if (kw(t[i].name, name)) return i;
    return -1;
}

// Defines or edits a dimension style from one full line of twelve values and makes it current. The
// values are gathered in a local record and validated as a whole before the drawing is touched.
void cmd_dimstyle_set(Document *doc, const char *args)
{
    Drawing *d = &doc->drawing;
    StyleRecord s;
    style_defaults(&s);
    char name[kNameSize], font[kNameSize], arrow[32], extra[2];
    double size, ratio, off, beyond, base, gap, overall, measure;
    int decimals;
    const char *usage = "DIMSTYLE SET name font OPEN/DOT/TICK size ratio offset beyond baseline gap decimals overall measurement";
    // %*s skips the word SET and is not counted, so a correct line converts exactly 12 fields; a
    // thirteenth lands in extra and is refused.
    const int n = sscanf(args, "%*s %95s %95s %31s %lf %lf %lf %lf %lf %lf %d %lf %lf %1s", name, font, arrow, &size, &ratio, &off,
                         &beyond, &base, &gap, &decimals, &overall, &measure, extra);
    if (n != 12) {
        log_printf(doc, "%s", usage);
        return;
    }
    str_copy_bounded(s.name, sizeof s.name, name);
    str_copy_bounded(s.font_file, sizeof s.font_file, font);
    // The plain words map to kinds 0, 1 and 2; other names are left to dim_arrow_lookup.
    s.arrow_kind = kw(arrow, "OPEN") || kw(arrow, "ARROW") ? 0 : kw(arrow, "DOT") || kw(arrow, "CIRCLE") ? 1 : kw(arrow, "TICK") ? 2 : dim_arrow_lookup(arrow);
    s.size = size, s.text_ratio = ratio, s.ext_offset = off, s.ext_beyond = beyond, s.baseline_spacing = base;
    s.text_gap = gap, s.decimals = decimals, s.overall_scale = overall, s.measure_scale = measure;
    // The height is derived, not typed: size 2.5 with ratio 1.2 gives text 3 units high.
    s.text_height = size * ratio;
    s.width_factor = 1;
    if (!style_validate(&s)) {
        log_printf(doc, "%s", usage);
        return;
    }
    int32_t i = style_index(d->dim_styles, d->dim_style_count, name);
    // The limit matters just for a new name, as editing an existing style needs no free slot.
    if (i < 0 && d->dim_style_count >= kMaxStyles) {
        log_printf_level(doc, kSevere, "Style limit reached.");
        return;
    }
    undo_record(&doc->undo, d);
    if (i < 0) {
        i = d->dim_style_count++;
        d->dim_styles[i] = s;
    } else {
        // An existing style is updated field by field so that settings this command does not carry
        // survive; a new one gets the defaults for them.
        StyleRecord *t = &d->dim_styles[i];
        str_copy_bounded(t->name, sizeof t->name, name);
        str_copy_bounded(t->font_file, sizeof t->font_file, font);
        t->arrow_kind = s.arrow_kind, t->size = s.size, t->text_ratio = ratio, t->ext_offset = off, t->ext_beyond = beyond;
        t->baseline_spacing = base, t->text_gap = gap, t->decimals = decimals, t->overall_scale = overall;
        t->measure_scale = measure, t->text_height = s.text_height, t->width_factor = 1;
    }
    d->current_dim_style = i;
    edit_commit(doc);
}

void cmd_purge(Document *doc, const char *args)
{
    char k[32];
    first_word(args, k, sizeof k);
    uint32_t flags = 0;
    // A bare PURGE means everything; otherwise one keyword selects one kind of table.
    if (!k[0] || kw(k, "ALL") || kw(k, "A")) flags = kPurgeAll;
    else if (kw(k, "LAYOUTS") || kw(k, "LO")) flags = kPurgeLayouts;
    else if (kw(k, "DIMSTYLES") || kw(k, "D")) flags = kPurgeDimStyles;
    else if (kw(k, "TEXTSTYLES") || kw(k, "T")) flags = kPurgeTextStyles;
    else if (kw(k, "BLOCKS") || kw(k, "B")) flags = kPurgeBlocks;
    else if (kw(k, "LAYERS") || kw(k, "LA")) flags = kPurgeLayers;
    else {
        log_printf(doc, "PURGE [All/Layouts/Dimstyles/Textstyles/Blocks/Layers]");
        return;
    }
    PurgeResult r{};
    // Fills the counts that are reported below. A refusal is logged as severe, so a caller can
    // tell it from a run that found nothing to remove.
    if (!drawing_purge(doc, flags, &r)) {
        log_printf_level(doc, kSevere, "PURGE failed; drawing unchanged.");
        return;
    }
    log_printf(doc, "PURGE: %zu layouts, %zu dimension styles, %zu text styles, %zu blocks, %zu layers removed.",
               (size_t)r.layouts, (size_t)r.dim_styles, (size_t)r.text_styles, (size_t)r.blocks, (size_t)r.layers);
}

void cmd_block_table(Document *doc, const char *word, const char *args)
{
    const bool rename = is(word, "BLOCKRENAME");
    char a[kNameSize] = "", b[kNameSize] = "";
    // Fields are split at blanks, so a block name containing a blank cannot be given here. Rename
    // needs both names, while delete reads just the first.
    const int n = sscanf(args, "%95s %95s", a, b);
    if (n < 1 || (rename && n < 2)) {
        log_printf(doc, "%s name%s", word, rename ? " new_name" : "");
        return;
    }
    char msg[kEngineMessageSize];
    const bool ok = rename ? doc_block_rename(doc, a, b, msg, sizeof msg) : doc_block_delete(doc, a, msg, sizeof msg);
    if (!ok) log_printf_level(doc, kSevere, "%s", msg);
}

// Dimensions carry their own text height, so a changed style height has to be written into those
// that use the style.
void dimension_heights(EntityList *l, const char *name, double h)
{
    for (uint64_t i = 0; i < l->count; ++i)
        if (l->items[i].type == ENTITY_DIMENSION && kw(l->items[i].style, name)) l->items[i].text_height = h;
}

// Serves both STYLE and DIMSTYLE by pointing table, count and current at the matching set. One
// field selects an existing style; four or five define or edit one and also make it current. Two
// or three fields are refused as incomplete.
void cmd_style(Document *doc, const char *word, const char *args)
{
    Drawing *d = &doc->drawing;
    const bool text = is(word, "STYLE");
    char name[kNameSize] = "", font[kNameSize] = "";
    double h = 0, w = 0;
    // Stands when the fifth field is absent, so "STYLE A x.cxf 3 1" gets precision 2.
    int prec = 2;
    const int n = sscanf(args, "%95s %95s %lf %lf %d", name, font, &h, &w, &prec);
    if (n < 1) {
        log_printf(doc, "%s name [font.cxf height width precision]", word);
        return;
    }
    StyleRecord *table = text ? d->text_styles : d->dim_styles;
    int32_t *count = text ? &d->text_style_count : &d->dim_style_count;
    int32_t *current = text ? &d->current_text_style : &d->current_dim_style;
    int32_t i = style_index(table, *count, name);
    if (n == 1) {
        if (i < 0) {
            log_printf(doc, "Style not found.");
            return;
        }
        undo_record(&doc->undo, d);
        *current = i;
        edit_commit(doc);
        return;
    }
    if (n < 4 || !std::isfinite(h) || !std::isfinite(w) || h <= 0 || w <= 0 || prec < 0 || prec > 8) {
        log_printf_level(doc, kSevere, "Invalid style values.");
        return;
    }
    if (i < 0 && *count >= kMaxStyles) {
        log_printf_level(doc, kSevere, "Style limit reached.");
        return;
    }
    undo_record(&doc->undo, d);
    if (i < 0) {
        // A new slot is filled with defaults before use, since the text branch below sets just
        // some of the fields.
        i = (*count)++;
        style_defaults(&table[i]);
    }
    StyleRecord *s = &table[i];
    if (text) {
        str_copy_bounded(s->name, sizeof s->name, name);
        str_copy_bounded(s->font_file, sizeof s->font_file, font);
        s->text_height = h, s->width_factor = w, s->size = h, s->decimals = prec;
    } else {
        // Unlike the text branch, this resets an existing dimension style to defaults before
        // applying the new values.
        style_defaults(s);
        str_copy_bounded(s->name, sizeof s->name, name);
        str_copy_bounded(s->font_file, sizeof s->font_file, font);
        // For dimensions the width field is the size, and the ratio follows from it: height 3 with
        // 2.5 gives 1.2. The check above has already refused a zero divisor.
        s->text_height = h, s->width_factor = 1, s->size = w, s->decimals = prec, s->text_ratio = h / w;
        // Dimensions inside block definitions are updated as well as those in the current entity
        // list, so both show the new height.
        dimension_heights(&d->entities, name, h);
        for (uint64_t b = 0; b < d->block_count; ++b) dimension_heights(&d->blocks[b].entities, name, h);
    }
    *current = i;
    edit_commit(doc);
}

// ---- selection, editing and lists ----

void cmd_help(Document *doc)
{
    log_printf(doc, "Classic command reference — supported options:");
    for (int i = 0; i < command_ref_count(); ++i) {
        const CommandRef *r = command_ref_at(i);
        log_printf(doc, "%-15s %s", r->name, r->description);
    }
}

void cmd_about(Document *doc)
{
    log_printf(doc, "%s", app_version_text());
    log_printf(doc, "A desktop CAD editor for 2D and 3D drafting driven by typed commands.");
    log_printf(doc, "Drawings are kept as ASCII DXF; DWG and binary DXF go through the kv_ostrel converter.");
    log_printf(doc, "Type HELP for the command reference.");
}

// ALL is answered at once; anything else, including other keywords, starts the prompted selection.
void cmd_select(Document *doc, const char *args)
{
    doc->stretch_window_crossing = 0;
    char k[8];
    first_word(args, k, sizeof k);
    if (kw(k, "ALL")) {
        Drawing *d = &doc->drawing;
        EntityList *space = drawing_active_space(d);
        size_t n = 0;
        for (uint64_t i = 0; i < space->count; ++i) {
            EntityRecord *e = &space->items[i];
            // Writes 0 as well as 1, so objects on layers that cannot be edited lose an earlier
            // selection and the count matches what is selected.
            e->selected = layer_index_editable(d, e->layer) ? 1 : 0;
            n += e->selected;
        }
        log_printf(doc, "%zu objects selected.", n);
        return;
    }
    start(doc, "SELECT", "Select objects [All/Last/Previous/Window/Crossing/Remove/Add]:");
    doc->selecting_objects = 1;
}

void cmd_blocks(Document *doc)
{
    const Drawing *d = &doc->drawing;
    if (!d->block_count) {
        log_printf(doc, "No blocks defined. Select objects, then BLOCK.");
        return;
    }
    for (uint64_t b = 0; b < d->block_count; ++b)
        log_printf(doc, "%-24s %zu objects", d->blocks[b].name, (size_t)d->blocks[b].entities.count);
}

void cmd_explode(Document *doc)
{
    // Exploding works on a clone, so a failure part way leaves the document's drawing as it was.
    Drawing *copy = drawing_clone(&doc->drawing);
    char msg[kExplodeMessageSize];
    if (!selection_explode(copy, msg, sizeof msg)) {
        drawing_release(copy);
        log_printf(doc, "%s", msg);
        return;
    }
    // The document takes over the clone here, which is why it is released just on the failure
    // path.
    document_adopt_drawing(doc, copy);
    log_printf(doc, "Exploded.");
}

// Sets the view direction from a name or, for VPOINT, from a point the viewer looks from, then
// zooms to the extents. Names give a fixed code, an encoded azimuth and elevation, or a custom
// pair of axes.
bool cmd_view(Document *doc, const char *word, const char *args)
{
    char k[32];
    unquote(args, k, sizeof k);
    // The bare word asks for the view, so "VIEW" then "ISO" (Space submits the word) works too.
    if (!k[0] && !doc->command_name[0]) {
        // Prompts just while no command is running; an empty argument during a command falls
        // through to the usage line.
        start(doc, word,
              is(word, "VPOINT") ? "View point x,y,z:"
                                 : "View [Top/Bottom/Front/Back/Left/Right/ISO/SWiso/SEiso/NEiso/NWiso]:");
        return true;
    }
    int32_t code = 0;
    bool ok = true;
    // Negative means no isometric name was given, as the four real azimuths are positive.
    double iso_az = -1;
    if (kw(k, "TOP")) code = 0;
    else if (kw(k, "FRONT")) code = 2;
    else if (kw(k, "RIGHT")) code = 3;
    else if (kw(k, "ISO")) code = 1;
    else if (kw(k, "BOTTOM")) code = view_code_encode(0, -90);
    else if (kw(k, "BACK")) code = view_code_encode(180, 0);
    else if (kw(k, "LEFT")) code = view_code_encode(270, 0);
    else if (kw(k, "SWISO")) iso_az = 315;
    else if (kw(k, "SEISO")) iso_az = 45;
    else if (kw(k, "NEISO")) iso_az = 135;
    else if (kw(k, "NWISO")) iso_az = 225;
    else ok = false;
    if (iso_az >= 0) {
        const double a = iso_az * M_PI / 180.0, s = sin(a), c = cos(a);
        // Builds the right axis and the direction to the viewer, the constants being the square
        // roots of 2/3 and 1/3. For SWISO, 315 degrees gives right (0.707,-0.707,0) and viewer
        // (-0.577,-0.577,0.577), which is the southwest from above.
        const Vec3 r{c, s, 0}, dv{0.816496580927726 * s, -0.816496580927726 * c, 0.5773502691896258};
        // Up is viewer direction cross right; for SWISO that is (0.408,0.408,0.816).
        const Vec3 u{dv.y * r.z - dv.z * r.y, dv.z * r.x - dv.x * r.z, dv.x * r.y - dv.y * r.x};
        code = view_custom_intern(r, u);
    }
    if (!ok && is(word, "VPOINT")) {
        double x, y, z;
        int used = 0;
        // Reads args and not k, which is cut to 31 characters. A vector of nearly zero length has
        // no direction and is refused.
        if (sscanf(args, "%lf ,%lf ,%lf%n", &x, &y, &z, &used) == 3 && std::isfinite(x) && std::isfinite(y) &&
            std::isfinite(z) && sqrt(x * x + y * y + z * z) > 1e-10) {
            const char *tail = args + used;
            while (is_space(*tail)) ++tail;
            if (!*tail) {
                // Azimuth is measured from the negative Y side, so 0,-1,0 gives 0 and 1,0,0 gives
                // 90. The point 1,1,1 gives azimuth 135 and elevation about 35.26.
                code = view_code_encode(atan2(x, -y) * 180.0 / M_PI, atan2(z, hypot(x, y)) * 180.0 / M_PI);
                ok = true;
            }
        }
    }
    if (!ok) {
        log_printf(doc, "VIEW Top/Bottom/Front/Back/Left/Right/SWiso/SEiso/NEiso/NWiso; VPOINT x,y,z");
        return true;
    }
    doc->view_code = code;
    // The old pan and scale were chosen for another direction, so the drawing is fitted again.
    view_zoom_extents(doc);
    log_printf(doc, "View: %s", args);
    return true;
}

void cmd_zoom(Document *doc, const char *args)
{
    // Tried before anything else, so a factor ending in XP never reaches the plain number branch.
    if (zoom_xp(doc, args)) return;
    if (!args[0]) {
        start(doc, "ZOOM");
        return;
    }
    char w[32];
    const char *rest = first_word(args, w, sizeof w);
    if (kw(w, "W") || kw(w, "WINDOW")) {
        start(doc, "ZOOM_WINDOW");
        // strtok writes into its input, so the corners are split from a copy.
        char work[kCommandTextSize];
        str_copy_bounded(work, sizeof work, rest);
        // Words are fed one at a time, so "W 0,0 10,10" supplies both corners. The loop stops as
        // soon as the command has ended, and surplus words are dropped.
        for (char *tok = strtok(work, " \t"); tok && doc->command_name[0]; tok = strtok(nullptr, " \t"))
            if (!command_text_input(doc, tok)) doc->pending_severity = kSevere;
        return;
    }
    char a[64];
    unquote(args, a, sizeof a);
    double f = 0;
    if (kw(a, "E") || kw(a, "EXTENTS")) {
        view_zoom_extents(doc);
    } else if (plain_number(a, &f) && f > 0) {
        const double s = doc->view_scale;
        // The factor multiplies the current scale, so 2 doubles what is shown; the result is held
        // between 1e-8 and 1e8.
        double s2 = f * s;
        if (s2 < 1e-8) s2 = 1e-8;
        if (s2 > 1e8) s2 = 1e8;
        const double cx = doc->view_width / 2.0, cy = doc->view_height / 2.0;
        if (s > 0) {
            // Keeps the drawing point at the middle of the view in place. With centre 400, pan 100
            // and scale 2, that point is (400 - 100) / 2 = 150; at scale 4 the pan becomes -200,
            // and -200 + 150 * 4 is 400 again. The guard avoids dividing by a zero scale.
            doc->pan_x = cx - (cx - doc->pan_x) / s * s2;
            doc->pan_y = cy - (cy - doc->pan_y) / s * s2;
        }
        doc->view_scale = s2;
    } else {
        log_printf(doc, "ZOOM Window / Extents / positive scale factor / factorXP.");
    }
    after_view_change(doc);
}

void cmd_pan(Document *doc, const char *args)
{
    Vec3 p{};
    if (args[0] && parse_point(doc, args, &p)) {
        // The displacement is in drawing units and the pan in view units, so it is scaled: at
        // scale 2, "10,5" adds 20 and 10.
        doc->pan_x += doc->view_scale * p.x;
        doc->pan_y += doc->view_scale * p.y;
    } else {
        log_printf(doc, "PAN dx,dy, or drag with the middle mouse button.");
    }
    after_view_change(doc);
}

// ---- remaining commands ----

void cmd_ltscale(Document *doc, const char *word, const char *args)
{
    double v = 0;
    if (!strict_number(args, &v) || v <= 0 || v > 1e9) {
        log_printf_level(doc, kSevere, "%s requires a positive scale (up to 1e9).", word);
        return;
    }
    Drawing *d = &doc->drawing;
    if (is(word, "ENTLTSCALE")) {
        // Checked before undo_record, so an empty selection adds no undo step.
        if (!selected_count(doc)) {
            log_printf(doc, "Select entities before ENTLTSCALE.");
            return;
        }
        undo_record(&doc->undo, d);
        for (uint64_t i = 0; i < d->entities.count; ++i) {
            EntityRecord *e = &d->entities.items[i];
            // Selected objects on locked layers are passed over without a message.
            if (e->selected && !layer_index_locked(d, e->layer)) e->linetype_scale = v;
        }
    } else {
        undo_record(&doc->undo, d);
        d->ltscale = v;
    }
    edit_commit(doc);
}

void cmd_linetype(Document *doc, const char *args)
{
    char w1[16], w2[kNameSize];
    const char *rest = first_word(args, w1, sizeof w1);
    if (kw(w1, "LOAD")) {
        char path[kCommandTextSize];
        unquote(rest, path, sizeof path);
        // The file is read into a clone because a bad file may fail after part of it has been
        // taken in. On success just the linetype table and its count are copied back, and the
        // clone is released either way.
        Drawing *copy = drawing_clone(&doc->drawing);
        char msg[kEngineMessageSize];
        const bool ok = linetype_load_lin(copy, path, msg, sizeof msg);
        if (ok) {
            undo_record(&doc->undo, &doc->drawing);
            // The table is an array inside the drawing record, so sizeof covers the whole of it
            // and no pointers to shared memory are needed for the table itself.
            memcpy(doc->drawing.linetypes, copy->linetypes, sizeof doc->drawing.linetypes);
            doc->drawing.linetype_count = copy->linetype_count;
            edit_commit(doc);
            log_printf(doc, "%s", msg);
        } else {
            log_printf_level(doc, kSevere, "%s", msg);
        }
        drawing_release(copy);
        return;
    }
    const char *after = first_word(rest, w2, sizeof w2);
    // Requires exactly one word after SET; a missing type or extra text ends at the usage line.
    if (kw(w1, "SET") && w2[0] && !after[0]) {
        Drawing *d = &doc->drawing;
        if (kw(w2, "BYLAYER")) {
            undo_record(&doc->undo, d);
            drawing_reset_linetypes(d);
            edit_commit(doc);
            return;
        }
        // Falls back to layer "0" when the current layer index lies outside the table.
        const char *layer = d->current_layer >= 0 && (uint64_t)d->current_layer < d->layer_count ? d->layers[d->current_layer].name : "0";
        char line[224];
        // Goes through layer_command, so SET DASHED on layer Walls acts like the layer option
        // LINETYPE "Walls" "DASHED". Both names are quoted, which keeps blanks in a layer name
        // intact.
        snprintf(line, sizeof line, "LINETYPE \"%s\" \"%s\"", layer, w2);
        layer_command(doc, line);
        return;
    }
    log_printf(doc, "LINETYPE LOAD path.lin | SET type (current layer). LTSCALE value; ENTLTSCALE value.");
}

void cmd_ddedit(Document *doc)
{
    const EntityList *l = &doc->drawing.entities;
    const uint64_t n = entity_list_count_selected(l);
    if (n >= 2) {
        log_printf(doc, "Select exactly one TEXT object.");
        return;
    }
    for (uint64_t i = 0; i < l->count && n == 1; ++i)
        if (l->items[i].selected) {
            // A single selected object that is not TEXT leaves the loop and gets the message
            // below.
            if (l->items[i].type != ENTITY_TEXT) break;
            start(doc, "DDEDIT", "Replacement text:");
            // The running command finds its object through this index. It is held in a double,
            // which stores whole numbers exactly up to 2^53.
            doc->command_value = (double)i;
            return;
        }
    log_printf(doc, n ? "Select exactly one TEXT object." : "Select one TEXT object before DDEDIT.");
}

// Turns the view to look straight at the UCS plane while the middle of the drawing stays where it
// is on screen.
void cmd_plan(Document *doc)
{
    const Vec3 c = drawing_extents_center(&doc->drawing);
    const Vec3 p0 = view_project(doc->view_code, c);
    doc->view_code = view_custom_intern(doc->ucs_x_axis, doc->ucs_y_axis);
    const Vec3 p1 = view_project(doc->view_code, c);
    // The centre is projected before and after the change and the pan takes up the difference. At
    // scale 2, a projection moving from 10 to 4 adds 12 to the pan, and 12 + 2 * 4 equals the
    // former 2 * 10.
    doc->pan_x += doc->view_scale * (p0.x - p1.x);
    doc->pan_y += doc->view_scale * (p0.y - p1.y);
    log_printf(doc, "Plan view aligned to current UCS.");
}

void cmd_unisolate(Document *doc)
{
    if (!doc->isolation_active) {
        log_printf(doc, "No isolated layers to restore.");
        return;
    }
    Drawing *d = &doc->drawing;
    undo_record(&doc->undo, d);
    for (uint64_t i = 0; i < doc->isolation_saved_count; ++i) {
        // Layers are found again by name, since their positions may have changed since the
        // isolation; a name that no longer exists is skipped.
        const int32_t l = layer_lookup(d, doc->isolation_saved_names[i]);
        if (l >= 0) d->layers[l].on = doc->isolation_saved_on[i];
    }
    const int32_t cur = doc->isolation_saved_current;
    // The saved current layer is an index into the saved lists, not into today's layer table, so
    // it is translated through its saved name.
    if (cur >= 0 && (uint64_t)cur < doc->isolation_saved_count) {
        const int32_t l = layer_lookup(d, doc->isolation_saved_names[cur]);
        if (l >= 0) d->current_layer = l;
    }
    // Cleared so that a second UNISOLATE reports nothing to restore instead of applying the old
    // state again.
    doc->isolation_active = 0;
    edit_commit(doc);
    log_printf(doc, "Previous layer visibility restored.");
}

void cmd_isolate(Document *doc, const char *args)
{
    Drawing *d = &doc->drawing;
    char name[kNameSize];
    unquote(args, name, sizeof name);
    // A name on the command line takes precedence over the selection.
    if (name[0]) {
        const int32_t l = layer_lookup(d, name);
        if (l < 0) log_printf(doc, "Layer not found.");
        else doc_layer_isolate(doc, l);
        return;
    }
    EntityList *space = drawing_active_space(d);
    int32_t layer = -1;
    bool one = false;
    for (uint64_t i = 0; i < space->count; ++i) {
        if (!space->items[i].selected) continue;
        if (layer < 0 && !one) layer = space->items[i].layer, one = true;
        else if (space->items[i].layer != layer) one = false, layer = -2;
    }
    if (one && layer >= 0) {
        doc_layer_isolate(doc, layer);
        return;
    }
    start(doc, "ISOLATE", "Select an object on the layer to isolate:");
}

}  // namespace

// Dispatches one command word. True means the word was dealt with, even if it was refused or has
// just started a prompt; false means it is not one of these commands. Many branches use the comma
// operator to run a handler and then return true. The tests run from top to bottom, and some
// depend on that order.
bool command_immediate(Document *doc, const char *word, const char *args)
{
    // Handlers read args[0] without a null test, so a null pointer becomes an empty string here.
    args = args ? args : "";
    if (is(word, "LAYMCUR")) return cmd_laymcur(doc);
    if (is(word, "ALIASES")) {
        if (args[0]) str_copy_bounded(doc->alias_path, sizeof doc->alias_path, args);
        log_printf(doc, "Command aliases: %s (loaded on each command)", doc->alias_path);
        return true;
    }
    if (is(word, "ARRAY")) return cmd_array(doc, args), true;
    if (is(word, "LIBRARY")) {
        log_printf(doc, "Library: open the desktop Blocks > Library dialog, or use INSERTDRAWING path in headless mode.");
        return true;
    }
    if (is(word, "OPTIONS")) {
        log_printf(doc, "OPTIONS: open Tools > Options in the desktop interface. Settings: %s", doc->options_path);
        return true;
    }
    if (is(word, "EXPORT")) {
        if (!args[0]) {
            start(doc, "EXPORT", "Export filename (.stl / .svg):");
        } else {
            char path[kPathSize];
            unquote(args, path, sizeof path);
            document_export(doc, path);
        }
        return true;
    }
    if (is(word, "WIPEOUTFRAME")) return cmd_wipeoutframe(doc, args), true;
    if (is(word, "WIPEOUT")) return start_fed(doc, "WIPEOUT", args, "Specify first point or [Frames/Polyline] <Polyline>:"), true;
    if (is(word, "IMAGEATTACH")) return start_fed(doc, "IMAGEATTACH", args), true;
    if (is(word, "LAYERORDER")) return cmd_layerorder(doc, args), true;
    if (is(word, "INSERTDRAWING") || is(word, "IMPORT")) return start_fed(doc, "INSERTDRAWING", args), true;
    if (is(word, "MATERIALS") || is(word, "RENDERPNG")) {
        log_printf(doc, "%s: use the desktop Material Manager.", word);
        return true;
    }
    if (is(word, "RENDER")) return doc->view_mode = 4, true;
    if (is(word, "WIREFRAME")) return doc->view_mode = 0, true;
    if (is(word, "HIDE")) return doc->view_mode = 1, true;
    if (is(word, "SHADE")) return doc->view_mode = 2, true;
    if (is(word, "SHADEMODE")) return cmd_shademode(doc, args);
    if (is(word, "ORBIT")) return cmd_orbit(doc, args), true;
    if (is(word, "UCS")) return cmd_ucs(doc, args), true;
    // Must come before the general DIMSTYLE test. The blank after SET is required so that a style
    // named "SETUP" still reaches cmd_style.
    if (is(word, "DIMSTYLE") && strlen(args) > 3 && strncasecmp(args, "SET", 3) == 0 && is_space(args[3]))
        return cmd_dimstyle_set(doc, args), true;
    if (is(word, "PURGE")) return cmd_purge(doc, args), true;
    if (is(word, "BLOCKRENAME") || is(word, "BLOCKDELETE")) return cmd_block_table(doc, word, args), true;
    if (is(word, "STYLE") || is(word, "DIMSTYLE")) return cmd_style(doc, word, args), true;
    if (is(word, "HELP")) return cmd_help(doc), true;
    if (is(word, "ABOUT")) return cmd_about(doc), true;
    if (is(word, "UNDO") || is(word, "REDO")) {
        const bool redo = is(word, "REDO");
        // The result says whether there was a step to take, which picks between the two messages
        // for each direction.
        const bool done = undo_redo_keep_viewport(doc, redo ? 1 : 0);
        undo_budget_notice(doc);
        log_printf(doc, "%s", redo ? (done ? "Redo." : "Nothing to redo.") : (done ? "Undo." : "Nothing to undo."));
        return true;
    }
    if (is(word, "SELECT")) return cmd_select(doc, args), true;
    if (is(word, "DESELECT")) {
        doc->stretch_window_crossing = 0;
        drawing_clear_selection(&doc->drawing);
        return true;
    }
    if (is(word, "ERASE")) return command_erase(doc), true;
    if (is(word, "BLOCKS") || is(word, "BLOCKMAN")) return cmd_blocks(doc), true;
    if (is(word, "EXPLODE")) return cmd_explode(doc), true;
    {
        // A drawing aid that an alias produced.
        char line[kCommandTextSize];
        // Word and arguments are joined back into one line because command_transparent_setting
        // expects the text as typed. If it does not recognise the line, the tests go on.
        snprintf(line, sizeof line, "%s%s%s", word, args[0] ? " " : "", args);
        if (command_transparent_setting(doc, line)) return true;
    }
    if (is(word, "VIEW") || is(word, "VPOINT")) return cmd_view(doc, word, args);
    if (is(word, "ZOOM")) return cmd_zoom(doc, args), true;
    if (is(word, "PAN")) return cmd_pan(doc, args), true;
    if (is(word, "REDRAW")) return true;
    if (is(word, "NEW")) {
        // NEW, EXIT and OPEN act at once on an unchanged drawing and otherwise turn into a Save /
        // Discard / Cancel question.
        if (unsaved(doc)) confirm_question(doc, "CONFIRM_NEW", args);
        else document_new(doc);
        return true;
    }
    if (is(word, "EXIT")) {
        if (unsaved(doc)) confirm_question(doc, "CONFIRM_EXIT", args);
        else doc->quit_requested = 1;
        return true;
    }
    if (is(word, "OPEN")) {
        // With unsaved changes the file name waits in command_text; otherwise it is fed straight
        // to the OPEN prompt.
        if (unsaved(doc)) confirm_question(doc, "CONFIRM_OPEN", args);
        else start_fed(doc, "OPEN", args);
        return true;
    }
    if (is(word, "SAVE")) {
        // A name given here is used, then the document's own file, and a drawing without either is
        // sent on to SAVEAS.
        if (args[0]) {
            char path[kPathSize];
            unquote(args, path, sizeof path);
            document_save(doc, path);
        } else if (doc->file_path[0]) {
            char path[kPathSize];
            str_copy_bounded(path, sizeof path, doc->file_path);
            document_save(doc, path);
        } else {
            start(doc, "SAVEAS");
        }
        return true;
    }
    if (is(word, "SAVEAS")) return start_fed(doc, "SAVEAS", args), true;
    if (is(word, "SURFTAB1") || is(word, "SURFTAB2")) {
        char p[kPromptSize];
        // The prompt shows the current value in angle brackets. The local buffer may go out of
        // scope afterwards because start copies it into the document.
        snprintf(p, sizeof p, "%s <%d>:", word, is(word, "SURFTAB1") ? doc->options.surftab1 : doc->options.surftab2);
        start_fed(doc, word, args, p);
        return true;
    }
    if (is(word, "LTSCALE") || is(word, "ENTLTSCALE")) return cmd_ltscale(doc, word, args), true;
    if (is(word, "LINETYPE")) return cmd_linetype(doc, args), true;
    if (is(word, "HATCH") || is(word, "BHATCH")) return start_fed(doc, "HATCH", args, "Pattern name [angle scale] <ANSI31 0 1>:"), true;
    if (is(word, "LAYER")) {
        if (args[0]) layer_command(doc, args);
        else start(doc, "LAYER");
        return true;
    }
    if (is(word, "COPYBASE")) return start_fed(doc, "COPYBASE", args), true;
    if (is(word, "COPYCLIP")) {
        if (!selected_count(doc)) log_printf(doc, "Select objects before COPYCLIP.");
        else clipboard_copy_selection(doc, Vec3{0, 0, 0});
        return true;
    }
    if (is(word, "PASTECLIP")) {
        // Both a missing clipboard and one without objects count as empty.
        if (doc->clipboard && doc->clipboard->entities.count > 0)
            start_fed(doc, "PASTECLIP", args, "Paste displacement from original coordinates:");
        else
            log_printf(doc, "Clipboard is empty.");
        return true;
    }
    if (is(word, "DDEDIT")) return cmd_ddedit(doc), true;
    if (is(word, "PLAN")) return cmd_plan(doc), true;
    if (is(word, "UNISOLATE")) return cmd_unisolate(doc), true;
    if (is(word, "ISOLATE")) return cmd_isolate(doc, args), true;
    if (is(word, "DIST")) return start(doc, "DIST", "First distance point or [Multiple]:"), true;
    return false;
}

// Symbol-table entries of a DXF file into the drawing's view, linetypes, layers and styles.
#include "files/dxf_tables_read.h"
#include "files/dxf_entity_decoder.h"
#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/material.h"
#include "model/material_record.h"
#include "model/memory.h"
#include "model/text_codes.h"

#include <cmath>
#include <cstring>

namespace {

// Turns one symbol-table entry, the groups in [first, end), into fields of the Drawing.
// dxf_read_table_entry picks a reader by table name; the reader pulls values by group code,
// replaces out-of-range ones or drops the entry, and then stores by name, so a later entry of the
// same name overwrites the earlier one. The view is the exception: the first usable one stays.
// Text and dimension styles share dxf_resolve_font for their fonts. Arrowheads may be given as
// handles, so the block records must already be in the drawing's kept records when dimension
// styles are read.
constexpr double kPi = 3.14159265358979323846;

struct FontPair {
    const char *dxf;
    const char *cxf;
};

// Consulted only after the installed fonts, without regard to case. kDxfFontMapCount must match
// the number of rows: a larger count would leave null names at the end for dxf_resolve_font to
// compare.
const FontPair kDxfFontMap[kDxfFontMapCount] = {
    {"txt.shx", "Standard.cxf"},     {"standard.shx", "Standard.cxf"}, {"simplex.shx", "ZelpaSimplex.cxf"},
    {"romans.shx", "RomanS.cxf"},    {"romant.shx", "ZelpaSerif.cxf"}, {"isocp.shx", "ZelpaISO.cxf"},
    {"isocp2.shx", "ZelpaISO.cxf"},  {"isoct.shx", "ZelpaISO.cxf"},    {"gothice.shx", "ZelpaSans.cxf"},
    {"gothicg.shx", "ZelpaSans.cxf"}, {"monotxt.shx", "CourierCad.cxf"}, {"arial.ttf", "ZelpaSans.cxf"},
    {"times.ttf", "ZelpaSerif.cxf"}, {"cour.ttf", "CourierCad.cxf"},
};

double real(const DxfGroupTable *t, uint64_t a, uint64_t b, int code, double def)
{
    return dxf_group_real(t, a, b, code, def);
}

bool has(const DxfGroupTable *t, uint64_t a, uint64_t b, int code)
{
    return dxf_group_find(t, a, b, code) < b;
}

bool finite_vec(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Builds the view axes from the view direction and the twist, then moves the target to the middle
// of the view. Nothing is stored until all checks pass, so a rejected entry leaves saved_view as
// it was and a later *ACTIVE entry can still fill it.
void read_vport(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d)
{
    if (d->saved_view.valid || str_compare_nocase(dxf_group_text(t, a, b, 2, ""), "*ACTIVE") != 0)
        return;
    Vec3 dir = dxf_group_point(t, a, b, 16);
    double len = vec3_length(dir);
    // A missing height or aspect becomes NaN, which fails the range tests below and so rejects the
    // entry. The tests are written as negated comparisons for that reason.
    double height = real(t, a, b, 40, NAN), aspect = real(t, a, b, 41, NAN), twist = real(t, a, b, 51, 0);
    int flags = (int)real(t, a, b, 71, 0);
    if (!finite_vec(dir) || !(len > 1e-12) || !(height > 1e-12 && height < 1e15) ||
        !(aspect > 1e-9 && aspect < 1e9) || !std::isfinite(twist) || (flags & 1))
        return;
    Vec3 n = vec3_scale(1.0 / len, dir), X, Y;
    ocs_axes_from_normal(n, &X, &Y);
    double tw = twist * kPi / 180.0;
    // The twist turns the axes within the view plane: 0 leaves right = X and up = Y, while 90
    // degrees gives right = -Y and up = X.
    Vec3 right = vec3_sub(vec3_scale(std::cos(tw), X), vec3_scale(std::sin(tw), Y));
    Vec3 up = vec3_add(vec3_scale(std::sin(tw), X), vec3_scale(std::cos(tw), Y));
    Vec3 c = dxf_group_point(t, a, b, 12);
    // The centre in group 12 is measured in the view plane, so it is carried along right and up
    // before being added to the target. A centre of (10, 5) moves the target 10 along right and 5
    // along up.
    Vec3 target = vec3_add(dxf_group_point(t, a, b, 17), vec3_add(vec3_scale(c.x, right), vec3_scale(c.y, up)));
    if (!finite_vec(target))
        return;
    d->saved_view.target = target;
    d->saved_view.right = right;
    d->saved_view.up = up;
    d->saved_view.height = height;
    d->saved_view.aspect = aspect;
    d->saved_view.valid = 1;
}

// Collects the pattern in a local record and stores it whole at the end, so each early return
// keeps an existing linetype of that name untouched.
void read_ltype(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d)
{
    LinetypeRecord lt;
    std::memset(&lt, 0, sizeof lt);
    str_copy_bounded(lt.name, sizeof lt.name, dxf_group_text(t, a, b, 2, ""));
    str_copy_bounded(lt.description, sizeof lt.description, dxf_group_text(t, a, b, 3, ""));
    double sum = 0;
    for (uint64_t i = a + 1; i < b; ++i) {
        const DxfTableGroup &g = t->items[i];
        double v = 0;
        // A nonzero 74 marks a dash with embedded text or a shape. The record holds dash lengths
        // only, so the whole linetype is dropped.
        if (g.code == 74 && dxf_parse_real(g.value, g.length, &v) && v != 0)
            return;
        if (g.code != 49)
            continue;
        if (lt.dash_count == kMaxDashes)
            return;
        if (!dxf_parse_real(g.value, g.length, &v) || std::fabs(v) > 1e12)
            return;
        lt.dashes[lt.dash_count++] = v;
        sum += std::fabs(v);
    }
    if (!lt.name[0] || !str_compare_nocase(lt.name, "BYLAYER") || !str_compare_nocase(lt.name, "BYBLOCK"))
        return;
    // A pattern made only of zero lengths would never advance along a line. An entry without
    // dashes passes, as that is a continuous line.
    if (lt.dash_count > 0 && sum == 0)
        return;
    // Redefining a known linetype works even when the table is full; only new names are dropped
    // then.
    int32_t i = linetype_lookup(d, lt.name);
    if (i >= 0)
        d->linetypes[i] = lt;
    else if (d->linetype_count < kMaxLinetypes)
        d->linetypes[d->linetype_count++] = lt;
}

// Exactly five finite 1040 values of the first ZELPA_RENDER block set the lighting.
void read_render_xdata(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d)
{
    uint64_t s = b;
    for (uint64_t i = a; i < b; ++i)
        if (t->items[i].code == 1001 && std::strcmp(t->items[i].value, "ZELPA_RENDER") == 0) {
            s = i;
            break;
        }
    if (s == b)
        return;
    double v[6];
    int n = 0;
    for (uint64_t i = s + 1; i < b && t->items[i].code != 1001; ++i) {
        if (t->items[i].code != 1040)
            continue;
        // Testing the count before parsing keeps the index within v and rejects a sixth value. A
        // block with too many values is ignored as a whole, not cut short.
        if (n == 5 || !dxf_parse_real(t->items[i].value, t->items[i].length, &v[n]))
            return;
        ++n;
    }
    if (n != 5 || v[0] < 0 || v[0] > 1 || v[1] < 0 || v[1] > 1)
        return;
    Vec3 dir{v[2], v[3], v[4]};
    // Refuses a zero direction, which could not be normalised, and NaN as well.
    if (!(vec3_length(dir) > 1e-10))
        return;
    d->ambient = v[0];
    d->diffuse = v[1];
    d->light_direction = dir;
}

void read_layer(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d)
{
    const char *name = dxf_group_text(t, a, b, 2, "0");
    // The sign of group 62 carries the off state: -3 means colour 3 with the layer off, and a
    // missing group means colour 7 with it on.
    int c = (int)real(t, a, b, 62, 7);
    int colour = c < 0 ? -c : c;
    // A layer's colour is an ACI index 1..255; anything else reads as 7.
    if (colour < 1 || colour > 255)
        colour = 7;
    int32_t li = layer_ensure(d, name, colour);
    LayerRecord &L = d->layers[li];
    str_copy_bounded(L.linetype, sizeof L.linetype, dxf_group_text(t, a, b, 6, "CONTINUOUS"));
    // The extended data is gathered with its application names (1001), since material_from_xdata
    // gets only this list. Without any, the layer's material is left alone.
    DxfGroupList xdata{};
    for (uint64_t x = a; x < b; ++x)
        if (t->items[x].code >= 1000)
            dxf_groups_push(&xdata, t->items[x].code, t->items[x].value);
    if (xdata.count)
        material_from_xdata(&L.material, &xdata);
    dxf_groups_free(&xdata);
    // Set again after layer_ensure, so the file's colour holds even if the layer was there before.
    L.colour = colour;
    // Bit 1 is frozen and bit 4 is locked, so 5 means both. The on field is derived from frozen
    // and off, and must be updated with them.
    int flags = (int)real(t, a, b, 70, 0);
    L.frozen = (flags & 1) ? 1 : 0;
    L.off = c < 0 ? 1 : 0;
    L.on = !L.frozen && !L.off;
    L.locked = (flags & 4) ? 1 : 0;
    L.no_plot = (has(t, a, b, 290) && real(t, a, b, 290, 1) == 0) || !str_compare_nocase(L.name, "DEFPOINTS");
    // The lighting of the whole drawing travels on layer 0; the same block on another layer has no
    // effect. An entry without a name counts as layer 0 too.
    if (std::strcmp(name, "0") == 0)
        read_render_xdata(t, a, b, d);
}

int find_style(const StyleRecord *styles, int count, const char *name) // same rule as style_lookup
{
    for (int i = 0; i < count; ++i)
        if (!str_compare_nocase(styles[i].name, name))
            return i;
    return -1;
}

void read_style(const DxfGroupTable *t, uint64_t a, uint64_t b, Drawing *d)
{
    const char *name = dxf_group_text(t, a, b, 2, "STANDARD");
    // Names with this prefix, in exactly this case, never become text styles of the drawing.
    if (std::strncmp(name, "KV_DIM_", 7) == 0)
        return;
    int i = find_style(d->text_styles, d->text_style_count, name);
    if (i < 0) {
        if (d->text_style_count >= kMaxStyles)
            return;
        i = d->text_style_count++;
    }
    StyleRecord &s = d->text_styles[i];
    str_copy_bounded(s.name, sizeof s.name, name);
    char font[kDxfFontNameSize];
    dxf_resolve_font(dxf_group_text(t, a, b, 3, "Standard.cxf"), font);
    str_copy_bounded(s.font_file, sizeof s.font_file, font);
    // A height of zero or less, or none at all, becomes 2.5, so the style always has a usable text
    // height.
    double h = real(t, a, b, 40, 0);
    s.text_height = h > 0 ? h : 2.5;
    s.width_factor = real(t, a, b, 41, 1);
    s.size = real(t, a, b, 41, 2.5);
    int dec = (int)real(t, a, b, 271, 2);
    s.decimals = dec >= 0 && dec <= 8 ? dec : 2;
}

bool flag(const DxfGroupTable *t, uint64_t a, uint64_t b, int code, double def)
{
    return (int)real(t, a, b, code, def) != 0;
}

// Starts from style_defaults, then reads each setting with its own fallback. A missing group and
// an unusable value can differ: without group 44 ext_beyond is 1.5, but a negative 44 gives 0. For
// files up to version 1014, extended data then overrides some of the settings.
void read_dimstyle(const DxfGroupTable *t, uint64_t a, uint64_t b, int version, Drawing *d)
{
    const char *name = dxf_group_text(t, a, b, 2, "STANDARD");
    int i = find_style(d->dim_styles, d->dim_style_count, name);
    if (i < 0) {
        if (d->dim_style_count >= kMaxStyles)
            return;
        i = d->dim_style_count++;
    }
    StyleRecord &s = d->dim_styles[i];
    style_defaults(&s);
    str_copy_bounded(s.name, sizeof s.name, name);
    char font[kDxfFontNameSize];
    dxf_resolve_font(dxf_group_text(t, a, b, 999, "Standard.cxf"), font);
    str_copy_bounded(s.font_file, sizeof s.font_file, font);
    double v = real(t, a, b, 140, 2.5);
    s.text_height = v > 0 ? v : 2.5;
    s.width_factor = 1;
    v = real(t, a, b, 41, 2.5);
    s.size = v > 0 ? v : 2.5;
    int n = (int)real(t, a, b, 271, 2);
    s.decimals = n >= 0 && n <= 8 ? n : 2;
    // Both values were forced above zero just before, so the division is sound: height 5 with size
    // 2.5 gives 2.
    s.text_ratio = s.text_height / s.size;
    s.arrow_kind = dxf_arrowhead_kind(t, a, b, 342, d);
    s.angle_unit = (int)real(t, a, b, 275, 0);
    s.angle_decimals = (int)real(t, a, b, 179, -1);
    s.arc_symbol = (int)real(t, a, b, 90, 0);
    s.centre_mark = real(t, a, b, 141, 0);
    // A missing or empty 341 gives -1, meaning no leader arrowhead was named. Calling
    // dxf_arrowhead_kind here would instead report the closed filled arrow for an empty reference.
    uint64_t l = dxf_group_find(t, a, b, 341);
    s.leader_arrow_kind = l < b && t->items[l].length ? dxf_arrowhead_kind(t, a, b, 341, d) : -1;
    v = real(t, a, b, 42, 1);
    s.ext_offset = v > 0 ? v : 0;
    v = real(t, a, b, 44, 1.5);
    s.ext_beyond = v > 0 ? v : 0;
    v = real(t, a, b, 43, 7);
    s.baseline_spacing = v > 0 ? v : 7;
    v = real(t, a, b, 147, 1);
    s.text_gap = v > 0 ? v : 0;
    v = real(t, a, b, 40, 1);
    s.overall_scale = v > 0 ? v : 1;
    // A negative factor counts by its magnitude, and zero, which would turn every measurement into
    // 0, becomes 1.
    v = std::fabs(real(t, a, b, 144, 1));
    s.measure_scale = v == 0 ? 1 : v;
    v = real(t, a, b, 46, 0);
    s.dimline_extension = v > 0 ? v : 0;
    v = real(t, a, b, 45, 0);
    s.round_off = v > 0 ? v : 0;
    // Group 277 wins over the older 270 when both are present.
    n = (int)(has(t, a, b, 277) ? real(t, a, b, 277, 2) : real(t, a, b, 270, 2));
    s.linear_unit = n >= 1 && n <= 5 ? n : 2;
    s.zero_suppress = (int)real(t, a, b, 78, 0) & 15;
    s.text_above = flag(t, a, b, 77, 1);
    s.text_inside_horizontal = flag(t, a, b, 73, 0);
    s.text_outside_horizontal = flag(t, a, b, 74, 0);
    s.suppress_extline1 = flag(t, a, b, 75, 0);
    s.suppress_extline2 = flag(t, a, b, 76, 0);
    s.suppress_dimline1 = flag(t, a, b, 281, 0);
    s.suppress_dimline2 = flag(t, a, b, 282, 0);
    s.force_line_inside = flag(t, a, b, 172, 1);
    int *colours[3] = {&s.dimline_colour, &s.extline_colour, &s.text_colour};
    for (int k = 0; k < 3; ++k) {
        // Groups 176, 177 and 178 in the order of the array above. Values outside 0 to 256 become
        // 256, colour by layer.
        n = (int)real(t, a, b, 176 + k, 256);
        *colours[k] = n < 0 || n > 256 ? 256 : n;
    }
    s.alt_units = flag(t, a, b, 170, 0);
    v = real(t, a, b, 143, 25.4);
    s.alt_factor = v > 0 ? v : 25.4;
    n = (int)real(t, a, b, 171, 2);
    s.alt_decimals = n >= 0 && n <= 8 ? n : 2;
    s.tolerances = flag(t, a, b, 71, 0);
    s.limits = flag(t, a, b, 72, 0);
    // Limits and tolerances exclude each other; limits win when a file sets both.
    if (s.limits)
        s.tolerances = 0;
    s.tol_plus = std::fabs(real(t, a, b, 47, 0));
    s.tol_minus = std::fabs(real(t, a, b, 48, 0));
    v = real(t, a, b, 146, 0.65);
    s.tol_text_factor = v > 0 && v <= 10 ? v : 0.65;
    text_decode_codes(s.post_template, sizeof s.post_template, dxf_group_text(t, a, b, 3, ""), false);
    text_decode_codes(s.alt_post_template, sizeof s.alt_post_template, dxf_group_text(t, a, b, 4, ""), false);
    if (version > 1014)
        return;
    for (uint64_t k = a; k < b; ++k) {
        if (t->items[k].code != 1001 || std::strcmp(t->items[k].value, "ZELPA_DXF_STYLE") != 0)
            continue;
        int vals[7];
        int got = 0;
        // Stops at the next application name or after seven values; further 1070 values are
        // ignored. The one-group range passed to real makes it read this very group, not the first
        // 1070 of the entry.
        for (uint64_t j = k + 1; j < b && t->items[j].code != 1001 && got < 7; ++j)
            if (t->items[j].code == 1070)
                vals[got++] = (int)real(t, j, j + 1, 1070, 0);
        // A block is applied whole or not at all, and a later valid one overrides an earlier one.
        // The values 1, 2, 4, 0, 1, -1, 0 set angle unit 2 with 4 decimals, suppress only the
        // second dimension line, and leave the leader arrowhead unnamed and the arc symbol 0.
        if (got < 7 || vals[0] != 1 || vals[1] < 0 || vals[1] > 3 || vals[2] < -1 || vals[2] > 8 ||
            vals[3] < 0 || vals[3] > 1 || vals[4] < 0 || vals[4] > 1 || vals[5] < -1 || vals[5] > 5 ||
            vals[6] < 0 || vals[6] > 2)
            continue;
        s.angle_unit = vals[1];
        s.angle_decimals = vals[2];
        s.suppress_dimline1 = (uint8_t)vals[3];
        s.suppress_dimline2 = (uint8_t)vals[4];
        s.leader_arrow_kind = vals[5];
        s.arc_symbol = vals[6];
    }
}

} // namespace

// Drops the folders, with either slash, then tries the installed fonts, the map and finally
// Standard.cxf, so out is always filled, even for a null name. If no installed font has that name,
// C:\fonts\ROMANS.SHX becomes RomanS.cxf.
void dxf_resolve_font(const char *name, char out[kDxfFontNameSize])
{
    const char *cut = name ? name : "";
    for (const char *p = cut; *p; ++p)
        if (*p == '/' || *p == '\\')
            cut = p + 1;
    // Static to keep the list off the stack; each call fills it anew.
    static char fonts[kDxfFontListCapacity][kCxfFontNameSize];
    int32_t n = font_list(fonts, kDxfFontListCapacity);
    for (int32_t i = 0; i < n; ++i)
        if (!str_compare_nocase(fonts[i], cut)) {
            str_copy_bounded(out, kDxfFontNameSize, fonts[i]);
            return;
        }
    for (const FontPair &f : kDxfFontMap)
        if (!str_compare_nocase(f.dxf, cut)) {
            str_copy_bounded(out, kDxfFontNameSize, f.cxf);
            return;
        }
    str_copy_bounded(out, kDxfFontNameSize, "Standard.cxf");
}

// Accepts a block name or a handle in the given group. An empty or missing reference is the closed
// filled arrow, and one that cannot be resolved is the open arrow.
int dxf_arrowhead_kind(const DxfGroupTable *t, uint64_t first, uint64_t end, int code, const Drawing *d)
{
    // A tick size above zero overrides any block named for the dimension line, but not the
    // leader's arrowhead.
    if (code == 342 && real(t, first, end, 142, 0) > 0)
        return DIM_ARROW_TICK;
    const char *r = dxf_group_text(t, first, end, code, nullptr);
    if (!r && code == 342)
        r = dxf_group_text(t, first, end, 5, nullptr);
    if (!r)
        r = "";
    if (!*r)
        return DIM_ARROW_CLOSED_FILLED;
    // Longer words are tested before those they contain: DOTFILLED would also match DOT, and
    // CLOSEDFILLED would match CLOSED.
    if (std::strstr(r, "DOTFILLED"))
        return DIM_ARROW_DOT_FILLED;
    if (std::strstr(r, "CLOSEDFILLED"))
        return DIM_ARROW_CLOSED_FILLED;
    if (std::strstr(r, "CLOSED"))
        return DIM_ARROW_CLOSED;
    if (std::strstr(r, "TICK"))
        return DIM_ARROW_TICK;
    if (std::strstr(r, "DOT"))
        return DIM_ARROW_DOT;
    if (std::strstr(r, "OPEN"))
        return DIM_ARROW_OPEN;
    // A handle names the block record of the arrowhead's block (kept before the tables are read).
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const DxfGroupList &g = d->kept_records[i].groups;
        if (!g.count || g.items[0].code != 0 || std::strcmp(g.items[0].value, "BLOCK_RECORD") != 0)
            continue;
        // Handles are hexadecimal, so case is ignored, and the "!" given for a record without a
        // handle can match none.
        if (str_compare_nocase(dxf_groups_find(&g, 5, "!"), r) != 0)
            continue;
        const char *n = dxf_groups_find(&g, 2, "");
        if (std::strstr(n, "TICK"))
            return DIM_ARROW_TICK;
        // The block named exactly _DOT is the filled dot; other names containing DOT fall through
        // to the plain dot below.
        if (!str_compare_nocase(n, "_DOT") || std::strstr(n, "DOTFILLED"))
            return DIM_ARROW_DOT_FILLED;
        if (std::strstr(n, "CLOSEDFILLED"))
            return DIM_ARROW_CLOSED_FILLED;
        if (std::strstr(n, "CLOSED"))
            return DIM_ARROW_CLOSED;
        if (std::strstr(n, "DOT"))
            return DIM_ARROW_DOT;
    }
    return DIM_ARROW_OPEN;
}

// Types not listed are ignored. Layers keep their linetype by name, so LAYER entries may come
// before the LTYPE entries they use. The version matters only to dimension styles.
void dxf_read_table_entry(const DxfGroupTable *t, uint64_t first, uint64_t end, const char *type, int version,
                          Drawing *d)
{
    if (!std::strcmp(type, "VPORT"))
        read_vport(t, first, end, d);
    else if (!std::strcmp(type, "LTYPE"))
        read_ltype(t, first, end, d);
    else if (!std::strcmp(type, "LAYER"))
        read_layer(t, first, end, d);
    else if (!std::strcmp(type, "STYLE"))
        read_style(t, first, end, d);
    else if (!std::strcmp(type, "DIMSTYLE"))
        read_dimstyle(t, first, end, version, d);
}

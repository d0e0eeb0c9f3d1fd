// Tables and kept sections of the intermediate 2018 DXF: VPORT with the current view, LTYPE,
// LAYER, STYLE with generated dimension text styles, DIMSTYLE, APPID, kept tables, and the
// entities written back from their kept groups.
#include "files/dxf_writer.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/material.h"
#include "model/memory.h"
#include "model/text_codes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Shared switch that generated_name reads on each call. Names are computed afresh whenever they
// are asked for, so it must keep one value for a whole write; changing it between two calls could
// give the same dimension style two different text style names.
bool dxf_write_r12_names = false;

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr size_t kDecodedTextSize = 512;

bool is_code(int c, const int *codes, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (codes[i] == c)
            return true;
    return false;
}

// The kept TABLES entry of that table and name, or null.
const KeptRecord *kept_entry(const KeptTableIndex *index, const char *table, const char *name)
{
    return kept_table_index_find(index, table, table, name);
}

// Kept groups of an entry that the model does not write itself: the codes outside `own` and
// outside brace groups, then (xdata) the XDATA of every application but the skipped ones.
void write_kept_extras(FILE *f, const KeptRecord *k, const int *own, size_t own_count, bool xdata,
                       const char *const *skip_apps, size_t skip_count)
{
    // An entry with no counterpart among the kept records, such as a style added after reading,
    // has nothing to carry over.
    if (!k)
        return;
    const DxfGroupList &g = k->groups;
    bool brace = false, skipping = false;
    // Item 0 is the code 0 group holding the entry type, which the callers have already written.
    for (uint64_t i = 1; i < g.count; ++i) {
        int c = g.items[i].code;
        if (c == 102) {
            // Any 102 value other than "}" opens a brace group and "}" closes it. Both markers and
            // the groups between them are dropped, so no half-open brace group can reach the
            // output.
            brace = std::strcmp(g.items[i].value, "}") != 0;
            continue;
        }
        if (brace)
            continue;
        if (c >= 1000) {
            if (!xdata)
                continue;
            if (c == 1001) {
                // Each 1001 starts another application's XDATA, so the decision made here holds up
                // to the next 1001. With ZELPA_RENDER skipped, the run 1001 ZELPA_RENDER, 1040,
                // 1001 OTHER, 1070 leaves only the last two groups.
                skipping = false;
                for (size_t s = 0; s < skip_count; ++s)
                    if (!str_compare_nocase(g.items[i].value, skip_apps[s]))
                        skipping = true;
            }
            if (!skipping)
                dxf_put_text(f, c, g.items[i].value);
            continue;
        }
        // The xdata flag splits the work into two passes. Callers run the plain pass first, then
        // put their own XDATA, then run the second pass, because XDATA has to follow an entry's
        // ordinary groups.
        if (xdata || is_code(c, own, own_count))
            continue;
        dxf_put_text(f, c, g.items[i].value);
    }
}

// Growing list of application names, unique without regard to case and kept in order of first
// appearance. It borrows the strings from literals and from the drawing, so the drawing must
// outlive it; only the pointer array is freed, by the user of the list.
struct NameList {
    const char **items = nullptr;
    size_t count = 0, cap = 0;
    void add(const char *name)
    {
        // Null and empty names are ignored, so callers can pass the "" that a failed group lookup
        // returns.
        if (!name || !*name)
            return;
        for (size_t i = 0; i < count; ++i)
            if (!str_compare_nocase(items[i], name))
                return;
        if (count == cap) {
            // Capacity goes 16, 32, 64 and so on; realloc of the initial null array acts as a
            // first allocation.
            cap = cap ? cap * 2 : 16;
            items = (const char **)mem_realloc_checked(items, cap * sizeof *items);
        }
        items[count++] = name;
    }
    void add_from(const DxfGroupList &g)
    {
        for (uint64_t i = 0; i < g.count; ++i)
            if (g.items[i].code == 1001)
                add(g.items[i].value);
    }
    void add_from_list(const EntityList &l)
    {
        for (uint64_t i = 0; i < l.count; ++i)
            if (l.items[i].preserved)
                add_from(l.items[i].preserved->groups);
    }
};

} // namespace

// Generated name of one dimension style, unique against the text styles and the names before it.
static void generated_name(const Drawing *d, const char *dim_style, char (*made)[kDxfDimStyleNameSize], int before,
                           char *buf)
{
    // The limit counts characters without the terminator, and is the shorter R12 one when that
    // switch is on.
    size_t limit = dxf_write_r12_names ? kDxfR12NameLimit : kDxfDimStyleNameSize - 1;
    for (unsigned n = 0;; ++n) {
        char suffix[16] = "";
        if (n)
            std::snprintf(suffix, sizeof suffix, "_%u", n);
        // 7 is the length of "KV_DIM_". The style name is cut to what remains, so the suffix
        // always stays whole: a limit of L leaves L - 7 characters at first and L - 9 once "_1" is
        // added.
        size_t room = limit - 7 - std::strlen(suffix);
        if (room > 88)
            room = 88;
        std::snprintf(buf, kDxfDimStyleNameSize, "KV_DIM_%.*s%s", (int)room, dim_style, suffix);
        bool taken = false;
        // A clash with a real text style or an earlier generated name moves on to the next number.
        // If the drawing has a text style KV_DIM_A, dimension style A gets KV_DIM_A_1. The same
        // loop separates long names that become equal once cut.
        for (int32_t i = 0; i < d->text_style_count && !taken; ++i)
            taken = !str_compare_nocase(d->text_styles[i].name, buf);
        for (int i = 0; i < before && !taken; ++i)
            taken = !str_compare_nocase(made[i], buf);
        if (!taken)
            return;
    }
}

void dxf_dim_text_style_name(const Drawing *d, const char *dim_style, char *buf)
{
    // Names are rebuilt from the first dimension style up to the wanted one, since each depends on
    // those before it. The result therefore depends only on the drawing and the R12 switch, and
    // separate callers get the same name without storing it.
    char made[kMaxStyles + 1][kDxfDimStyleNameSize];
    int count = d->dim_style_count < kMaxStyles ? d->dim_style_count : kMaxStyles;
    for (int i = 0; i < count; ++i) {
        generated_name(d, d->dim_styles[i].name, made, i, made[i]);
        // The comparison ignores case, so a reference spelled differently from the style still
        // finds its generated name.
        if (!str_compare_nocase(d->dim_styles[i].name, dim_style)) {
            std::memcpy(buf, made[i], kDxfDimStyleNameSize);
            return;
        }
    }
    // A style not found in the drawing still gets a name, one that differs from all those
    // generated above.
    generated_name(d, dim_style, made, count, buf);
}

void dxf_write_kept_sections(FILE *f, const Drawing *d, const char *section)
{
    // The section is framed even when no kept record belongs to it, which gives an empty but
    // well-formed section.
    dxf_put_text(f, 0, "SECTION");
    dxf_put_text(f, 2, section);
    for (uint64_t i = 0; i < d->kept_count; ++i)
        if (!std::strcmp(d->kept_records[i].section, section))
            dxf_write_group_list(f, &d->kept_records[i].groups);
    dxf_put_text(f, 0, "ENDSEC");
}

void dxf_write_view_groups(FILE *f, const Drawing *d)
{
    const SavedView &v = d->saved_view;
    // Right cross up points from the target towards the viewer, which is the view direction DXF
    // expects in group 16.
    Vec3 dir = vec3_cross(v.right, v.up);
    Vec3 ax, ay;
    ocs_axes_from_normal(dir, &ax, &ay);
    // The view centre is zero because the target in group 17 carries the position.
    dxf_write_point(f, 12, Vec3{0, 0, 0});
    dxf_write_point(f, 16, dir);
    dxf_write_point(f, 17, v.target);
    dxf_put_real(f, 40, v.height);
    dxf_put_real(f, 41, v.aspect);
    // The twist is the angle of the view's right vector against the axes derived from the
    // direction, negated and in degrees. Looking straight down with axes X and Y, right = (1,0,0)
    // gives 0 and right = (0,1,0) gives -90.
    dxf_put_real(f, 51, -std::atan2(vec3_dot(v.right, ay), vec3_dot(v.right, ax)) * kRadToDeg);
    dxf_put_int(f, 71, 0);
}

void dxf_write_vport_table(FILE *f, const Drawing *d)
{
    // Without a valid view no VPORT table is written here; dxf_write_kept_tables then passes on
    // the kept one or makes an empty one. Both functions must test the same flag, or the table
    // would appear twice or not at all.
    if (!d->saved_view.valid)
        return;
    // Groups that dxf_write_view_groups replaces, with the Y and Z codes of its points (22 and 32
    // for 12, and so on). They are left out of the kept entry so that old and new values do not
    // both appear.
    static const int kViewCodes[] = {12, 16, 17, 22, 26, 27, 32, 36, 37, 40, 41, 51, 71};
    dxf_put_text(f, 0, "TABLE");
    dxf_put_text(f, 2, "VPORT");
    bool merged = false;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(k.section, "TABLES") || std::strcmp(k.table, "VPORT") || !k.groups.count ||
            std::strcmp(k.groups.items[0].value, "VPORT"))
            continue;
        // Several entries may be named *ACTIVE, one per tile of a split screen. The first takes
        // the current view; the rest, and the named ones, go out as kept.
        if (merged || str_compare_nocase(dxf_groups_find(&k.groups, 2, ""), "*ACTIVE")) {
            dxf_write_group_list(f, &k.groups);
            continue;
        }
        merged = true;
        bool placed = false;
        for (uint64_t g = 0; g < k.groups.count; ++g) {
            int c = k.groups.items[g].code;
            // The new view groups go in just before the first XDATA group, as ordinary groups may
            // not follow XDATA. From there on the kept groups are copied unfiltered.
            if (c == 1001 && !placed) {
                dxf_write_view_groups(f, d);
                placed = true;
            }
            if (!placed && is_code(c, kViewCodes, sizeof kViewCodes / sizeof kViewCodes[0]))
                continue;
            dxf_put_text(f, c, k.groups.items[g].value);
        }
        // The entry had no XDATA, so the view groups close it.
        if (!placed)
            dxf_write_view_groups(f, d);
    }
    // No kept active entry was found, so a minimal one is made to hold the view.
    if (!merged) {
        dxf_put_text(f, 0, "VPORT");
        dxf_put_text(f, 2, "*ACTIVE");
        dxf_put_int(f, 70, 0);
        dxf_write_point(f, 10, Vec3{0, 0, 0});
        dxf_write_point(f, 11, Vec3{1, 1, 0});
        dxf_write_view_groups(f, d);
        dxf_put_int(f, 72, 1000);
    }
    dxf_put_text(f, 0, "ENDTAB");
}

void dxf_write_ltype_table(FILE *f, const Drawing *d)
{
    dxf_put_text(f, 0, "TABLE");
    dxf_put_text(f, 2, "LTYPE");
    dxf_put_int(f, 70, dxf_count16(d->linetype_count));
    for (int32_t i = 0; i < d->linetype_count; ++i) {
        const LinetypeRecord &l = d->linetypes[i];
        dxf_put_text(f, 0, "LTYPE");
        dxf_put_text(f, 2, l.name);
        dxf_put_int(f, 70, 0);
        dxf_put_text(f, 3, l.description);
        dxf_put_int(f, 72, 65);
        dxf_put_int(f, 73, l.dash_count);
        // Group 40 is the full pattern length. Gaps are stored as negative lengths, hence the
        // absolute values: dashes 0.5 and -0.25 give 0.75.
        double total = 0;
        for (int32_t k = 0; k < l.dash_count; ++k)
            total += std::fabs(l.dashes[k]);
        dxf_put_real(f, 40, total);
        for (int32_t k = 0; k < l.dash_count; ++k) {
            dxf_put_real(f, 49, l.dashes[k]);
            dxf_put_int(f, 74, 0);
        }
    }
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(k.section, "TABLES") || std::strcmp(k.table, "LTYPE") || !k.groups.count ||
            std::strcmp(k.groups.items[0].value, "LTYPE"))
            continue;
        // A kept linetype that the model also holds was written above from the model; only those
        // the model does not know are copied, which avoids two entries of one name.
        if (linetype_lookup(d, dxf_groups_find(&k.groups, 2, "")) >= 0)
            continue;
        dxf_write_group_list(f, &k.groups);
    }
    dxf_put_text(f, 0, "ENDTAB");
}

void dxf_write_layer_table(FILE *f, const Drawing *d)
{
    // Includes 420, which the plain pass must not copy because it is written below only under a
    // condition, and handle groups such as 5, 105 and 330, which are dropped.
    static const int kOwn[] = {0, 2, 5, 6, 62, 70, 100, 105, 290, 330, 390, 420};
    static const char *const kOwnApps[] = {"ZELPA_MATERIAL", "ZELPA_RENDER"};
    dxf_put_text(f, 0, "TABLE");
    dxf_put_text(f, 2, "LAYER");
    KeptTableIndex kept{};
    kept_table_index_build(&kept, d);
    dxf_put_int(f, 70, dxf_count16(d->layer_count));
    for (uint64_t i = 0; i < d->layer_count; ++i) {
        const LayerRecord &l = d->layers[i];
        const KeptRecord *k = kept_entry(&kept, "LAYER", l.name);
        dxf_put_text(f, 0, "LAYER");
        dxf_put_int(f, 290, l.no_plot ? 0 : 1);
        dxf_put_text(f, 2, l.name);
        // Frozen and off stay as read while the layer's visibility is unchanged; a layer hidden
        // since is written off, one shown since thawed and on.
        const bool as_read = (l.on != 0) == (!l.frozen && !l.off);
        // A layer read frozen and still hidden has on = 0 and frozen = 1, so both sides of the
        // test are false and frozen is kept. If it is shown since, on = 1 no longer matches, and
        // both flags are written clear. A visible layer hidden since becomes off, not frozen.
        const bool frozen = as_read && l.frozen;
        const bool off = as_read ? l.off != 0 : !l.on;
        dxf_put_int(f, 70, (l.locked ? 4 : 0) | (frozen ? 1 : 0));
        // DXF marks a layer as off by a negative colour: colour 7 is written as -7.
        dxf_put_int(f, 62, off ? -l.colour : l.colour);
        dxf_put_text(f, 6, l.linetype[0] ? l.linetype : "CONTINUOUS");
        if (k) {
            // The true colour stays while the layer keeps the colour it was read with.
            if (std::abs(std::atoi(dxf_groups_find(&k->groups, 62, "0"))) == l.colour) {
                // The kept 62 is compared by magnitude because its sign only tells off from on: a
                // kept -3 still matches colour 3. After a colour change the old 420 is left out,
                // as it would override the new 62.
                const char *tc = dxf_groups_find(&k->groups, 420, nullptr);
                if (tc)
                    dxf_put_text(f, 420, tc);
            }
            write_kept_extras(f, k, kOwn, sizeof kOwn / sizeof kOwn[0], false, nullptr, 0);
        }
        DxfGroupList m{};
        material_to_xdata(&l.material, &m);
        dxf_write_group_list(f, &m);
        dxf_groups_free(&m);
        // Ambient, diffuse and light direction belong to the whole drawing and travel as XDATA on
        // layer 0. The five values share code 1040, so only their order tells them apart.
        if (!std::strcmp(l.name, "0")) {
            dxf_put_text(f, 1001, "ZELPA_RENDER");
            dxf_put_real(f, 1040, d->ambient);
            dxf_put_real(f, 1040, d->diffuse);
            dxf_put_real(f, 1040, d->light_direction.x);
            dxf_put_real(f, 1040, d->light_direction.y);
            dxf_put_real(f, 1040, d->light_direction.z);
        }
        // The application names written above are skipped here, or a layer would carry the old
        // material or light data beside the new.
        write_kept_extras(f, k, kOwn, sizeof kOwn / sizeof kOwn[0], true, kOwnApps, 2);
    }
    kept_table_index_free(&kept);
    dxf_put_text(f, 0, "ENDTAB");
}

void dxf_write_style_table(FILE *f, const Drawing *d)
{
    static const int kOwn[] = {0, 2, 3, 4, 5, 40, 41, 42, 50, 70, 71, 100, 105, 330};
    dxf_put_text(f, 0, "TABLE");
    dxf_put_text(f, 2, "STYLE");
    KeptTableIndex kept{};
    kept_table_index_build(&kept, d);
    // Each dimension style adds one generated text style, so both counts are summed.
    dxf_put_int(f, 70, dxf_count16(d->text_style_count + d->dim_style_count));
    for (int32_t i = 0; i < d->text_style_count; ++i) {
        const StyleRecord &s = d->text_styles[i];
        const KeptRecord *k = kept_entry(&kept, "STYLE", s.name);
        dxf_put_text(f, 0, "STYLE");
        dxf_put_text(f, 2, s.name);
        dxf_put_int(f, 70, 0);
        dxf_put_real(f, 40, s.text_height);
        dxf_put_real(f, 41, s.width_factor);
        dxf_put_real(f, 50, 0);
        dxf_put_int(f, 71, 0);
        dxf_put_real(f, 42, s.text_height);
        dxf_put_text(f, 3, s.font_file);
        dxf_put_text(f, 4, "");
        write_kept_extras(f, k, kOwn, sizeof kOwn / sizeof kOwn[0], false, nullptr, 0);
        write_kept_extras(f, k, kOwn, sizeof kOwn / sizeof kOwn[0], true, nullptr, 0);
    }
    char name[kDxfDimStyleNameSize];
    for (int32_t i = 0; i < d->dim_style_count; ++i) {
        const StyleRecord &s = d->dim_styles[i];
        // Going through dxf_dim_text_style_name keeps this name equal to the one any other caller
        // gets for the style.
        dxf_dim_text_style_name(d, s.name, name);
        dxf_put_text(f, 0, "STYLE");
        dxf_put_text(f, 2, name);
        dxf_put_int(f, 70, 0);
        // Height 0 means not fixed, which lets the dimension style's own text height in group 140
        // take effect; the size goes only into group 42, the last height used.
        dxf_put_real(f, 40, 0);
        dxf_put_real(f, 41, 1);
        dxf_put_real(f, 50, 0);
        dxf_put_int(f, 71, 0);
        dxf_put_real(f, 42, s.text_height);
        dxf_put_text(f, 3, s.font_file);
        dxf_put_text(f, 4, "");
    }
    kept_table_index_free(&kept);
    dxf_put_text(f, 0, "ENDTAB");
}

void dxf_write_dimstyle_table(FILE *f, const Drawing *d)
{
    static const int kOwn[] = {0,   2,   3,   4,   5,   40,  41,  42,  43,  44,  45,  46,  47,  48,  70,
                               71,  72,  73,  74,  75,  76,  77,  78,  90,  100, 105, 140, 141, 142, 143,
                               144, 146, 147, 170, 171, 172, 176, 177, 178, 179, 270, 271, 275, 277, 278,
                               281, 282, 330, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 999};
    static const char *const kOwnApps[] = {"ZELPA_DXF_STYLE"};
    dxf_put_text(f, 0, "TABLE");
    dxf_put_text(f, 2, "DIMSTYLE");
    KeptTableIndex kept{};
    kept_table_index_build(&kept, d);
    dxf_put_int(f, 70, dxf_count16(d->dim_style_count));
    char block[kDxfMarkerNameSize];
    for (int32_t i = 0; i < d->dim_style_count; ++i) {
        const StyleRecord &s = d->dim_styles[i];
        const KeptRecord *k = kept_entry(&kept, "DIMSTYLE", s.name);
        dxf_put_text(f, 0, "DIMSTYLE");
        dxf_put_text(f, 2, s.name);
        dxf_put_int(f, 70, 0);
        dxf_put_int(f, 275, s.angle_unit);
        dxf_put_int(f, 179, s.angle_decimals);
        dxf_put_int(f, 90, s.arc_symbol);
        dxf_put_real(f, 141, s.centre_mark);
        // The model stores text height as a ratio to the arrow size: size 2.5 and ratio 1.2 give
        // 3.0. Group 41 below gets the size itself.
        dxf_put_real(f, 140, s.size * s.text_ratio);
        dxf_put_real(f, 41, s.size);
        dxf_put_int(f, 271, s.decimals);
        dxf_put_real(f, 40, s.overall_scale);
        dxf_put_real(f, 42, s.ext_offset);
        dxf_put_real(f, 43, s.baseline_spacing);
        dxf_put_real(f, 44, s.ext_beyond);
        dxf_put_real(f, 147, s.text_gap);
        dxf_put_real(f, 144, s.measure_scale);
        dxf_put_int(f, 77, s.text_above);
        dxf_put_int(f, 278, 46);
        dxf_put_real(f, 142, 0);
        dxf_put_real(f, 46, s.dimline_extension);
        dxf_put_real(f, 45, s.round_off);
        dxf_put_int(f, 277, s.linear_unit);
        dxf_put_int(f, 78, s.zero_suppress);
        dxf_put_int(f, 73, s.text_inside_horizontal);
        dxf_put_int(f, 74, s.text_outside_horizontal);
        dxf_put_int(f, 75, s.suppress_extline1);
        dxf_put_int(f, 76, s.suppress_extline2);
        dxf_put_int(f, 281, s.suppress_dimline1);
        dxf_put_int(f, 282, s.suppress_dimline2);
        dxf_put_int(f, 172, s.force_line_inside);
        dxf_put_int(f, 176, s.dimline_colour);
        dxf_put_int(f, 177, s.extline_colour);
        dxf_put_int(f, 178, s.text_colour);
        dxf_put_int(f, 170, s.alt_units);
        dxf_put_real(f, 143, s.alt_factor);
        dxf_put_int(f, 171, s.alt_decimals);
        dxf_put_int(f, 71, s.tolerances);
        dxf_put_int(f, 72, s.limits);
        dxf_put_real(f, 47, s.tol_plus);
        dxf_put_real(f, 48, s.tol_minus);
        dxf_put_real(f, 146, s.tol_text_factor);
        dxf_put_text(f, 3, s.post_template);
        dxf_put_text(f, 4, s.alt_post_template);
        dxf_marker_block_name(d, s.arrow_kind, block);
        dxf_put_text(f, 342, block);
        // A negative kind means that no separate leader arrowhead is set, so group 341 is left
        // out.
        if (s.leader_arrow_kind >= 0) {
            dxf_marker_block_name(d, s.leader_arrow_kind, block);
            dxf_put_text(f, 341, block);
        }
        write_kept_extras(f, k, kOwn, sizeof kOwn / sizeof kOwn[0], false, nullptr, 0);
        // DIMSTYLE has no group for a font file, so it travels in a comment group. 999 is in kOwn
        // so that a comment kept from an earlier read is not repeated beside it.
        dxf_put_text(f, 999, s.font_file);
        // These values all have code 1070 and are told apart by position alone; inserting or
        // reordering one changes the meaning of those after it. The leader kind is written here
        // even when negative, unlike group 341.
        dxf_put_text(f, 1001, "ZELPA_DXF_STYLE");
        dxf_put_int(f, 1070, 1);
        dxf_put_int(f, 1070, s.angle_unit);
        dxf_put_int(f, 1070, s.angle_decimals);
        dxf_put_int(f, 1070, s.suppress_dimline1);
        dxf_put_int(f, 1070, s.suppress_dimline2);
        dxf_put_int(f, 1070, s.leader_arrow_kind);
        dxf_put_int(f, 1070, s.arc_symbol);
        write_kept_extras(f, k, kOwn, sizeof kOwn / sizeof kOwn[0], true, kOwnApps, 1);
    }
    kept_table_index_free(&kept);
    dxf_put_text(f, 0, "ENDTAB");
}

void dxf_write_appid_table(FILE *f, const Drawing *d)
{
    // An application must be registered in APPID before its XDATA may be used, so the names come
    // from what the writer itself emits, the kept APPID entries, and the 1001 groups in kept
    // records, entities and blocks.
    NameList names;
    names.add("ACAD");
    names.add("ZELPA_RENDER");
    names.add("ZELPA_DXF_STYLE");
    names.add("MIRELKAN_PEDIT");
    for (uint64_t i = 0; i < d->layer_count; ++i)
        if (d->layers[i].material.present)
            names.add("ZELPA_MATERIAL");
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (!std::strcmp(k.section, "TABLES") && !std::strcmp(k.table, "APPID") && k.groups.count &&
            !std::strcmp(k.groups.items[0].value, "APPID"))
            names.add(dxf_groups_find(&k.groups, 2, ""));
    }
    for (uint64_t i = 0; i < d->kept_count; ++i)
        names.add_from(d->kept_records[i].groups);
    names.add_from_list(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        names.add_from_list(d->blocks[b].entities);
    dxf_put_text(f, 0, "TABLE");
    dxf_put_text(f, 2, "APPID");
    dxf_put_int(f, 70, dxf_count16(names.count));
    for (size_t i = 0; i < names.count; ++i) {
        dxf_put_text(f, 0, "APPID");
        dxf_put_text(f, 2, names.items[i]);
        dxf_put_int(f, 70, 0);
    }
    dxf_put_text(f, 0, "ENDTAB");
    // Frees the array only; the names belong to the drawing or are literals.
    std::free(names.items);
}

void dxf_write_kept_tables(FILE *f, const Drawing *d)
{
    const char *open = nullptr;
    bool view_valid = d->saved_view.valid != 0;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(k.section, "TABLES") || !k.table[0])
            continue;
        const char *t = k.table;
        // These tables are left out here; VPORT is too, but only when the current view is valid,
        // as dxf_write_vport_table then writes it.
        if (!std::strcmp(t, "LAYER") || !std::strcmp(t, "STYLE") || !std::strcmp(t, "DIMSTYLE") ||
            !std::strcmp(t, "LTYPE") || !std::strcmp(t, "BLOCK_RECORD") || !std::strcmp(t, "APPID") ||
            (!std::strcmp(t, "VPORT") && view_valid))
            continue;
        // A change of table name closes the open table and starts the next, which relies on the
        // records of one table standing together in the kept list.
        if (!open || std::strcmp(open, t)) {
            if (open)
                dxf_put_text(f, 0, "ENDTAB");
            dxf_put_text(f, 0, "TABLE");
            dxf_put_text(f, 2, t);
            open = t;
        }
        const char *type = k.groups.count ? k.groups.items[0].value : "";
        // The table's frame is written by this function, so a kept TABLE head or ENDTAB would
        // double it. A table whose only record is its head still comes out as an empty table.
        if (!std::strcmp(type, "TABLE") || !std::strcmp(type, "ENDTAB"))
            continue;
        dxf_write_group_list(f, &k.groups);
    }
    if (open)
        dxf_put_text(f, 0, "ENDTAB");
    // These tables are made empty when the drawing kept nothing for them. One kept record of the
    // table, even just its head, counts as found because the loop above has then opened it.
    static const char *const kMade[] = {"VPORT", "VIEW", "UCS"};
    for (const char *t : kMade) {
        if (!std::strcmp(t, "VPORT") && view_valid)
            continue;
        bool found = false;
        for (uint64_t i = 0; i < d->kept_count && !found; ++i)
            found = !std::strcmp(d->kept_records[i].section, "TABLES") && !std::strcmp(d->kept_records[i].table, t);
        if (found)
            continue;
        dxf_put_text(f, 0, "TABLE");
        dxf_put_text(f, 2, t);
        dxf_put_int(f, 70, 0);
        dxf_put_text(f, 0, "ENDTAB");
    }
}

void dxf_write_kept_entity(FILE *f, const Drawing *d, const EntityRecord *e)
{
    const PreservedRecord *p = e->preserved;
    if (!p)
        return;
    dxf_put_text(f, 0, p->dxf_type[0] ? p->dxf_type : entity_type_name(e->type));
    dxf_write_common_groups(f, d, e);
    const DxfGroupList &g = p->groups;
    // Fewer than two groups means nothing beyond the type, which is already written.
    if (g.count < 2)
        return;
    const char *type = p->dxf_type;
    bool attrib = !std::strcmp(type, "ATTRIB"), attdef = !std::strcmp(type, "ATTDEF");
    bool seqend = !std::strcmp(type, "SEQEND");
    bool follow = !std::strcmp(type, "SPLINE") || !std::strcmp(type, "LEADER");
    Vec3 ax{1, 0, 0}, ay{0, 1, 0};
    if (attrib || attdef)
        ocs_axes_from_normal(e->normal, &ax, &ay);
    // The model holds the point in world coordinates while ATTRIB and ATTDEF store it along the
    // entity's own axes. For normal (0,0,-1) with axes (-1,0,0) and (0,1,0), the point (5,2,0) is
    // written as (-5,2,0).
    Vec3 ocs{vec3_dot(e->p0, ax), vec3_dot(e->p0, ay), vec3_dot(e->p0, e->normal)};
    bool brace = false;
    bool seen10 = false;
    uint64_t vi = 0;
    const Vertex4 *cur = nullptr;
    char num[kDxfRealSize];
    for (uint64_t i = 1; i < g.count; ++i) {
        int c = g.items[i].code;
        const char *v = g.items[i].value;
        if (c == 102) {
            brace = std::strcmp(v, "}") != 0;
            continue;
        }
        if (brace)
            continue;
        // Handle and general properties such as layer, colour and linetype are left to
        // dxf_write_common_groups, so a value as read cannot override one changed since.
        if (c == 5 || c == 8 || c == 62 || c == 6 || c == 39 || c == 48 || c == 60 || c == 347 || c == 370 ||
            c == 420 || c == 430 || c == 440)
            continue;
        if (c == 330) {
            // The owner reference is passed on only for ATTRIB and SEQEND; for other types it is
            // dropped.
            if (attrib || seqend)
                dxf_put_text(f, c, v);
            continue;
        }
        // Spline and leader points come from the model, so edits to them are written. Each group
        // 10 moves on to the next vertex and the 20 and 30 after it use the same one; those before
        // the first 10 are copied as kept. Without vertices the kept points pass through.
        if (follow && e->vertex_count && (c == 10 || ((c == 20 || c == 30) && seen10))) {
            if (c == 10) {
                // If the kept groups hold more points than the model has vertices, the last vertex
                // is repeated, which keeps the index in range.
                uint64_t k = vi < e->vertex_count ? vi : e->vertex_count - 1;
                cur = &e->vertices[k];
                ++vi;
                seen10 = true;
                dxf_format_real(num, cur->x);
            } else {
                dxf_format_real(num, c == 20 ? cur->y : cur->z);
            }
            dxf_put_text(f, c, num);
            continue;
        }
        if (attrib || attdef) {
            if (c == 1) {
                char dec[kDecodedTextSize];
                // The kept string is preferred while its decoded form still equals the model's
                // text, because it preserves the original control codes. Changed text, or text too
                // long for the buffer, is written from the model.
                bool fit = text_decode_codes(dec, sizeof dec, v, false);
                dxf_put_text(f, 1, fit && !std::strcmp(dec, e->text) ? v : e->text);
                continue;
            }
            if (c == 2) {
                // The model's name holds at most kNameSize - 1 characters. A longer kept tag whose
                // beginning still matches is written in full instead of being cut; a renamed one
                // takes the model's name.
                dxf_put_text(f, 2, std::strncmp(v, e->name, kNameSize - 1) == 0 ? v : e->name);
                continue;
            }
            if (c == 7) {
                dxf_put_text(f, 7, e->style);
                continue;
            }
            if (c == 10 || c == 20 || c == 30) {
                dxf_put_real(f, c, c == 10 ? ocs.x : c == 20 ? ocs.y : ocs.z);
                continue;
            }
            if (c == 40) {
                dxf_put_real(f, 40, e->text_height);
                continue;
            }
            if (c == 50) {
                dxf_put_real(f, 50, e->rotation);
                continue;
            }
        }
        // Whatever was not handled above goes out as it was read, in its original order, including
        // subclass markers and XDATA.
        dxf_put_text(f, c, v);
    }
}

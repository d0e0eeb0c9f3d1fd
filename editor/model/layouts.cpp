// Layouts: records, creation, page-setup validation, activation by list swap, and the
// LAYOUT objects, BLOCK_RECORD entries and dictionaries that carry them in DXF files.
#include "model/layouts.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// layout_create and layout_update refuse a name holding one of these characters. The generated
// paper-space block names begin with "*", which is in the set, but they are built in layout_create
// and never go through has_reserved.
const char kReserved[] = "<>/\\\":;?*|=";

// A caller that wants no message may pass a null msg or a zero size. Longer text is cut to fit and
// still terminated.
void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

// An empty name gives false here, so callers test for emptiness themselves.
bool has_reserved(const char *name)
{
    return std::strpbrk(name, kReserved) != nullptr;
}

void swap_lists(EntityList *a, EntityList *b)
{
    EntityList t = *a;
    *a = *b;
    *b = t;
}

// Takes the 1-based number used by active_layout, so n = 1 reads layouts[0]. The result is -1 for
// model space (0), for a number past the last layout and for a layout whose block_lookup fails, so
// callers test the sign before indexing blocks.
int32_t layout_block(const Drawing *d, int n)
{
    return n > 0 && n <= d->layout_count ? block_lookup(d, d->layouts[n - 1].block_name) : -1;
}

void groups_insert(DxfGroupList *list, uint64_t at, int code, const char *text)
{
    dxf_groups_insert(list, at, code, text);
}

void groups_remove(DxfGroupList *list, uint64_t at, uint64_t n)
{
    dxf_groups_erase(list, at, n);
}

// The type is the value of group 0, and it counts only when that is the first group. Otherwise the
// answer is an empty string, never null, so the result can go straight to strcmp.
const char *record_type(const KeptRecord &k)
{
    return k.groups.count && k.groups.items[0].code == 0 ? k.groups.items[0].value : "";
}

// Both the table and the record's own type must match, with case respected.
bool is_block_record(const KeptRecord &k)
{
    return !std::strcmp(k.section, "TABLES") && !std::strcmp(k.table, "BLOCK_RECORD") &&
           !std::strcmp(record_type(k), "BLOCK_RECORD");
}

bool is_object(const KeptRecord &k, const char *type)
{
    return !std::strcmp(k.section, "OBJECTS") && !std::strcmp(record_type(k), type);
}

// Group 5 holds the handle. A record without one is parsed as "0".
uint64_t first_handle(const KeptRecord &k)
{
    return dxf_handle_parse(dxf_groups_find(&k.groups, 5, "0"));
}

// Fifteen significant digits keep decimal input readable: 0.1 is written as 0.1, where seventeen
// digits would give 0.10000000000000001.
void fmt_real(char *buf, size_t size, double v)
{
    std::snprintf(buf, size, "%.15g", v);
}

void set_real(DxfGroupList *g, const char *sub, int code, double v)
{
    char buf[64];
    fmt_real(buf, sizeof buf, v);
    group_set(g, sub, code, buf);
}

void set_int(DxfGroupList *g, const char *sub, int code, long long v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", v);
    group_set(g, sub, code, buf);
}

// Handles are written as uppercase hexadecimal without a prefix, so 256 becomes 100.
void set_handle(DxfGroupList *g, const char *sub, int code, uint64_t h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)h);
    group_set(g, sub, code, buf);
}

// The first match in the half-open range wins. An empty range such as {0, 0} gives def, so a
// missing subclass needs no separate test. The pointer returned refers to the list's own text.
const char *range_text(const DxfGroupList *l, GroupRange r, int code, const char *def)
{
    for (uint64_t i = r.first; i < r.end; ++i)
        if (l->items[i].code == code)
            return l->items[i].value;
    return def;
}

// An integer field: the number truncated and held within the 32-bit range.
int32_t group_int(const DxfGroupList *l, GroupRange r, int code, int32_t def)
{
    double v = group_double(l, r, code, def);
    return v > 2147483647.0 ? 2147483647 : v < -2147483648.0 ? (int32_t)-2147483647 - 1 : (int32_t)v;
}

// Handles for the records the layout writer makes: counting up from above every handle in use,
// or, when that count would pass FFFFFFFFFFFFFFFF, the lowest handles from 256 that no record uses.
struct HandleSource {
    uint64_t next;
    std::vector<uint64_t> used;  // sorted, gap mode only
    uint64_t at;                 // gap mode: position in used
    bool gaps;
};

// Takes a snapshot of the handles in kept records (groups 5 and 105) and on entities, leaving out
// entities whose handle is 0. It must be sorted because handle_take walks it once from the front;
// duplicates do no harm there.
void handles_from_gaps(const Drawing *d, HandleSource *s)
{
    s->gaps = true;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const DxfGroupList &g = d->kept_records[i].groups;
        for (uint64_t k = 0; k < g.count; ++k)
            if (g.items[k].code == 5 || g.items[k].code == 105)
                s->used.push_back(dxf_handle_parse(g.items[k].value));
    }
    auto scan = [&](const EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i)
            if (l.items[i].dxf_handle)
                s->used.push_back(l.items[i].dxf_handle);
    };
    scan(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        scan(d->blocks[b].entities);
    std::sort(s->used.begin(), s->used.end());
    s->next = 256;
    s->at = 0;
}

// In gap mode, at and next only move forward. With used = {256, 257, 257, 259} and next = 256, the
// loop steps over 256 and both copies of 257, returns 258 and leaves next at 259; the following
// call returns 260. Handles given out need not be added to used, since next has already passed
// them.
uint64_t handle_take(HandleSource *s)
{
    if (!s->gaps)
        return s->next++;
    for (;;) {
        while (s->at < s->used.size() && s->used[s->at] < s->next)
            ++s->at;
        if (s->at < s->used.size() && s->used[s->at] == s->next) {
            ++s->next;
            continue;
        }
        return s->next++;
    }
}

} // namespace

// The memset gives every field not named below zero, among them the handle, rotation, plot origin
// and plot window; a zero handle marks a layout with no LAYOUT object yet. A null name becomes
// empty. layouts_read_objects repeats several of these values as fallbacks for absent groups (297,
// 210, 5, 672, 300), so a change here must be made there too.
void layout_defaults(LayoutRecord *out, const char *name)
{
    std::memset(out, 0, sizeof *out);
    str_copy_bounded(out->name, sizeof out->name, name ? name : "");
    str_copy_bounded(out->output_device, sizeof out->output_device, "None");
    str_copy_bounded(out->paper_name, sizeof out->paper_name, "ISO_A4");
    out->paper_width = 297;
    out->paper_height = 210;
    out->margin_left = out->margin_bottom = out->margin_right = out->margin_top = 5;
    out->scale_paper_units = 1;
    out->scale_drawing_units = 1;
    out->paper_units = 1;
    out->plot_area = 5;
    out->plot_flags = 672;
    out->layout_flags = 1;
    out->tab_order = 1;
    out->shade_dpi = 300;
    out->standard_scale_factor = 1;
    out->display_lineweight_factor = 1;
}

// -1 stands for "Model" and for a null name as well as for an unknown one. A caller that must tell
// them apart, as layout_create does, has to compare with "Model" itself.
int layout_find(const Drawing *d, const char *name)
{
    if (!name || !str_compare_nocase(name, "Model"))
        return -1;
    for (int i = 0; i < d->layout_count; ++i)
        if (!str_compare_nocase(d->layouts[i].name, name))
            return i;
    return -1;
}

// While a layout is active its paper entities sit in d->entities, and the model-space list is
// parked in that layout's block. With model_space_in_layout set, the two have been swapped back,
// so model space is in d->entities again.
EntityList *drawing_active_space(Drawing *d)
{
    if (d->active_layout > 0 && !d->model_space_in_layout) {
        int32_t b = layout_block(d, d->active_layout);
        if (b >= 0)
            return &d->blocks[b].entities;
    }
    return &d->entities;
}

// Going from layout 1 to layout 2 takes two swaps: the first returns paper 1 to its block and
// brings model space into d->entities, the second parks model space in block 2 and brings out
// paper 2. Swapping straight between the two blocks would leave model space in the wrong place.
bool layout_activate(Drawing *d, int n)
{
    if (n < 0 || n > d->layout_count)
        return false;
    // Both blocks are looked up before anything moves, so a false answer changes nothing.
    int32_t target = n > 0 ? layout_block(d, n) : -1;
    int32_t cur = d->active_layout > 0 ? layout_block(d, d->active_layout) : -1;
    // The lookups matter only if a swap will happen. Asking for the layout that is already
    // current, with its paper list in place, succeeds without needing its block.
    if ((d->model_space_in_layout || n != d->active_layout) &&
        ((n > 0 && target < 0) || (d->active_layout > 0 && cur < 0)))
        return false;
    // Puts the paper list back in d->entities first, because the swaps below assume the normal
    // arrangement. If n is the current layout, this alone is the whole change.
    if (d->model_space_in_layout) {
        swap_lists(&d->entities, &d->blocks[cur].entities);
        d->model_space_in_layout = 0;
    }
    if (n == d->active_layout)
        return true;
    if (cur >= 0)
        swap_lists(&d->entities, &d->blocks[cur].entities);
    if (target >= 0)
        swap_lists(&d->entities, &d->blocks[target].entities);
    d->active_layout = n;
    // Selection flags belong to the list being edited, so the list that has just come in starts
    // with nothing selected.
    for (uint64_t i = 0; i < d->entities.count; ++i)
        d->entities.items[i].selected = 0;
    return true;
}

void block_add_empty(Drawing *d, const char *name)
{
    if (block_lookup(d, name) < 0)
        block_append(d, name, Vec3{0, 0, 0});
}

// All checks come before the first change, so a refusal leaves the drawing as it was. "Model" is
// tested apart because layout_find answers -1 for it, which would otherwise look like a free name.
bool layout_create(Drawing *d, const char *name, char *msg, size_t msg_size)
{
    if (!name || !*name || std::strlen(name) >= kNameSize || !str_compare_nocase(name, "Model") ||
        layout_find(d, name) >= 0 || has_reserved(name)) {
        set_msg(msg, msg_size, "Choose a unique layout name without reserved characters.");
        return false;
    }
    if (d->layout_count >= kMaxLayouts) {
        set_msg(msg, msg_size, "Layout limit reached (64).");
        return false;
    }
    LayoutRecord r;
    layout_defaults(&r, name);
    char block[kNameSize] = "*Paper_Space";
    // Tries the bare name first, then *Paper_Space1, *Paper_Space2 and so on until no block has
    // it. With the bare name and suffix 1 taken, the new layout gets *Paper_Space2.
    for (unsigned k = 1; block_lookup(d, block) >= 0; ++k)
        std::snprintf(block, sizeof block, "*Paper_Space%u", k);
    str_copy_bounded(r.block_name, sizeof r.block_name, block);
    block_add_empty(d, block);
    // Places the new layout by count: the third layout gets tab order 3.
    r.tab_order = d->layout_count + 1;
    d->layouts[d->layout_count++] = r;
    return true;
}

// Checks run in the order name, number range, page rules, lineweight factor, and the first failure
// sets the message. Nothing is stored until all have passed.
bool layout_update(Drawing *d, int index, const LayoutRecord *rec, char *msg, size_t msg_size)
{
    bool name_ok = index >= 0 && index < d->layout_count && rec->name[0] &&
                   str_compare_nocase(rec->name, "Model") != 0 && !has_reserved(rec->name);
    // The layout's own entry is left out, so an edit may keep its name or change only its case.
    for (int i = 0; name_ok && i < d->layout_count; ++i)
        if (i != index && !str_compare_nocase(d->layouts[i].name, rec->name))
            name_ok = false;
    if (!name_ok) {
        set_msg(msg, msg_size, "Invalid or duplicate layout name.");
        return false;
    }
    const double values[17] = {rec->paper_width,   rec->paper_height,       rec->margin_left,   rec->margin_bottom,
                               rec->margin_right,  rec->margin_top,         rec->plot_origin_x, rec->plot_origin_y,
                               rec->scale_paper_units, rec->scale_drawing_units, rec->window_min_x, rec->window_min_y,
                               rec->window_max_x,  rec->window_max_y,       rec->standard_scale_factor,
                               rec->paper_origin_x, rec->paper_origin_y};
    for (double v : values)
        if (!std::isfinite(v) || std::fabs(v) > 1e12) {
            set_msg(msg, msg_size, "Page values must be finite and within range.");
            return false;
        }
    // The unsigned casts test both ends at once: -1 turns into 4294967295 and fails "<= 2". The
    // margins must leave a printable area, so a width of 10 with side margins of 5 and 5 is
    // refused. The plot window is checked only for plot_area 4, where it must have positive width
    // and height; with other values a zero window is accepted.
    bool page = rec->paper_width > 0 && rec->paper_height > 0 && rec->margin_left >= 0 && rec->margin_bottom >= 0 &&
                rec->margin_right >= 0 && rec->margin_top >= 0 &&
                rec->paper_width > rec->margin_left + rec->margin_right &&
                rec->paper_height > rec->margin_bottom + rec->margin_top && rec->scale_paper_units > 0 &&
                rec->scale_drawing_units > 0 && (uint32_t)rec->paper_units <= 2 && (uint32_t)rec->rotation <= 3 &&
                (uint32_t)rec->plot_area <= 5 && rec->shade_dpi >= 100 && rec->shade_dpi <= 32767 &&
                (uint32_t)rec->shade_mode <= 3 && (uint32_t)rec->shade_quality <= 5 && rec->tab_order > 0 &&
                (uint32_t)rec->plot_flags <= 0x7FFF && (uint32_t)rec->layout_flags <= 3 &&
                (uint32_t)rec->standard_scale_type <= 32 && rec->standard_scale_factor >= 0 &&
                (rec->plot_area != 4 || (rec->window_min_x < rec->window_max_x && rec->window_min_y < rec->window_max_y));
    if (!page) {
        set_msg(msg, msg_size, "Invalid paper, margins, scale, plot window or plot options.");
        return false;
    }
    // The finite test is needed because NaN is neither below 0.01 nor above 100 and would pass
    // both comparisons.
    if (!std::isfinite(rec->display_lineweight_factor) || rec->display_lineweight_factor < 0.01 ||
        rec->display_lineweight_factor > 100) {
        set_msg(msg, msg_size, "Display lineweight factor must be between 0.01 and 100.");
        return false;
    }
    // The block name and handle come from the stored record, whatever the caller put in rec. They
    // tie the layout to its entities and its LAYOUT object, and through the handle a renamed
    // layout finds the same object at the next write.
    LayoutRecord r = *rec;
    std::memcpy(r.block_name, d->layouts[index].block_name, sizeof r.block_name);
    r.dxf_handle = d->layouts[index].dxf_handle;
    d->layouts[index] = r;
    return true;
}

// A found range starts at 1 or later, since first is the group after the marker. {0, 0} can
// therefore only mean that the subclass is missing, while a marker with nothing after it gives an
// empty range with a nonzero start. group_set relies on this difference.
GroupRange subclass_groups(const DxfGroupList *list, const char *subclass)
{
    for (uint64_t i = 0; i < list->count; ++i)
        if (list->items[i].code == 100 && !std::strcmp(list->items[i].value, subclass)) {
            uint64_t e = i + 1;
            while (e < list->count && list->items[e].code != 100)
                ++e;
            return GroupRange{i + 1, e};
        }
    return GroupRange{0, 0};
}

// The whole text must be a number: "12.5" is accepted, but "12.5mm" and an empty value give def,
// because strtod must stop exactly at the end of the string.
double group_double(const DxfGroupList *list, GroupRange range, int code, double def)
{
    const char *s = range_text(list, range, code, nullptr);
    if (!s)
        return def;
    char *end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || *end || !std::isfinite(v) || std::fabs(v) > 1e12)
        return def;
    return v;
}

// An existing group is overwritten where it stands, so the order of the others is unchanged. A
// missing subclass is created at the end of the list, and later calls then find it and insert into
// it.
void group_set(DxfGroupList *list, const char *subclass, int code, const char *text)
{
    uint64_t first = 0, end = list->count;
    if (subclass) {
        GroupRange r = subclass_groups(list, subclass);
        if (r.first == 0 && r.end == 0) {
            dxf_groups_push(list, 100, subclass);
            dxf_groups_push(list, code, text);
            return;
        }
        first = r.first;
        end = r.end;
    }
    for (uint64_t i = first; i < end; ++i)
        if (list->items[i].code == code) {
            dxf_groups_set(list, i, text);
            return;
        }
    // Inserting at end puts the group just before the next 100 marker. Pushing it to the back of
    // the list could place it in another subclass, where the same code means something else.
    if (subclass)
        groups_insert(list, end, code, text);
    else
        dxf_groups_push(list, code, text);
}

// Group 0 has to be pushed first, because record_type looks only at the first group. The index
// returned is that of the last record, just appended.
uint64_t kept_record_add(Drawing *d, const char *section, const char *table, const char *type, uint64_t handle)
{
    KeptRecord k;
    std::memset(&k, 0, sizeof k);
    str_copy_bounded(k.section, sizeof k.section, section);
    str_copy_bounded(k.table, sizeof k.table, table ? table : "");
    dxf_groups_push(&k.groups, 0, type);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)handle);
    dxf_groups_push(&k.groups, 5, buf);
    drawing_append_kept(d, k);
    return d->kept_count - 1;
}

void layout_block_rename(Drawing *d, const char *old_name, const char *new_name)
{
    // old_name may point into the very block or layout record that is overwritten below. Without
    // the copy, the later comparisons would look for the new name.
    char old_copy[kNameSize];
    str_copy_bounded(old_copy, sizeof old_copy, old_name);
    int32_t b = block_lookup(d, old_copy);
    if (b >= 0)
        str_copy_bounded(d->blocks[b].name, kNameSize, new_name);
    for (int i = 0; i < d->layout_count; ++i)
        if (!str_compare_nocase(d->layouts[i].block_name, old_copy))
            str_copy_bounded(d->layouts[i].block_name, kNameSize, new_name);
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        KeptRecord &k = drawing_kept_edit(d)[i];
        if (!is_block_record(k))
            continue;
        // Only the first group 2 is the record's name, so the loop stops there whether or not it
        // matched.
        for (uint64_t g = 0; g < k.groups.count; ++g)
            if (k.groups.items[g].code == 2) {
                if (!str_compare_nocase(k.groups.items[g].value, old_copy))
                    dxf_groups_set(&k.groups, g, new_name);
                break;
            }
    }
    auto fix = [&](EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i) {
            EntityRecord &e = l.items[i];
            if (e.type != ENTITY_INSERT || str_compare_nocase(e.name, old_copy))
                continue;
            entity_set_name(&e, new_name);
            // A preserved entity also carries its original groups, so the block name in them has
            // to change together with the entity's name.
            if (e.preserved)
                for (uint64_t g = 0; g < e.preserved->groups.count; ++g)
                    if (e.preserved->groups.items[g].code == 2) {
                        dxf_groups_set(&e.preserved->groups, g, new_name);
                        break;
                    }
        }
    };
    // INSERTs can be nested, so the contents of every block are searched as well as the current
    // list.
    fix(d->entities);
    for (uint64_t i = 0; i < d->block_count; ++i)
        fix(d->blocks[i].entities);
}

// Three passes: layouts from LAYOUT objects, default layouts for paper-space blocks that no layout
// claims, then a sort by tab order. The kept records themselves are not changed.
void layouts_read_objects(Drawing *d)
{
    d->layout_count = 0;
    d->active_layout = 0;
    for (uint64_t r = 0; r < d->kept_count && d->layout_count < kMaxLayouts; ++r) {
        const KeptRecord &k = d->kept_records[r];
        if (!is_object(k, "LAYOUT"))
            continue;
        const DxfGroupList *g = &k.groups;
        GroupRange lay = subclass_groups(g, "AcDbLayout"), ps = subclass_groups(g, "AcDbPlotSettings");
        const char *name = range_text(g, lay, 1, "");
        // "Model" gets no record, since active_layout 0 stands for it. Of several objects with the
        // same name, the first that was accepted wins.
        if (!*name || !str_compare_nocase(name, "Model") || layout_find(d, name) >= 0)
            continue;
        LayoutRecord L;
        layout_defaults(&L, name);
        L.dxf_handle = first_handle(k);
        // This is the group 330 inside AcDbLayout, which names the BLOCK_RECORD. The 330 before
        // the first subclass marker is the object's owner, so the search must stay within the lay
        // range.
        const char *owner = range_text(g, lay, 330, nullptr);
        const char *block = nullptr;
        if (owner) {
            uint64_t h = dxf_handle_parse(owner);
            for (uint64_t i = 0; i < d->kept_count && !block; ++i)
                if (is_block_record(d->kept_records[i]) && first_handle(d->kept_records[i]) == h)
                    block = dxf_groups_find(&d->kept_records[i].groups, 2, nullptr);
        }
        // A layout without a block would have no entity list to swap in, so it is skipped. If a
        // *Paper_Space block is left without a layout because of this, the second pass gives it a
        // default one.
        if (!block || !*block)
            continue;
        str_copy_bounded(L.block_name, sizeof L.block_name, block);
        str_copy_bounded(L.page_setup_name, kNameSize, range_text(g, ps, 1, ""));
        str_copy_bounded(L.output_device, kNameSize, range_text(g, ps, 2, "None"));
        str_copy_bounded(L.paper_name, kNameSize, range_text(g, ps, 4, "ISO_A4"));
        str_copy_bounded(L.plot_view_name, kNameSize, range_text(g, ps, 6, ""));
        str_copy_bounded(L.plot_style_table, kNameSize, range_text(g, ps, 7, ""));
        L.margin_left = group_double(g, ps, 40, 5);
        L.margin_bottom = group_double(g, ps, 41, 5);
        L.margin_right = group_double(g, ps, 42, 5);
        L.margin_top = group_double(g, ps, 43, 5);
        L.paper_width = group_double(g, ps, 44, 297);
        L.paper_height = group_double(g, ps, 45, 210);
        L.plot_origin_x = group_double(g, ps, 46, 0);
        L.plot_origin_y = group_double(g, ps, 47, 0);
        L.window_min_x = group_double(g, ps, 48, 0);
        L.window_min_y = group_double(g, ps, 49, 0);
        L.window_max_x = group_double(g, ps, 140, 0);
        L.window_max_y = group_double(g, ps, 141, 0);
        L.scale_paper_units = group_double(g, ps, 142, 1);
        L.scale_drawing_units = group_double(g, ps, 143, 1);
        L.plot_flags = group_int(g, ps, 70, 672);
        L.paper_units = group_int(g, ps, 72, 1);
        L.rotation = group_int(g, ps, 73, 0);
        L.plot_area = group_int(g, ps, 74, 5);
        L.standard_scale_type = group_int(g, ps, 75, 0);
        L.shade_mode = group_int(g, ps, 76, 0);
        L.shade_quality = group_int(g, ps, 77, 0);
        L.shade_dpi = group_int(g, ps, 78, 300);
        L.standard_scale_factor = group_double(g, ps, 147, 1);
        L.paper_origin_x = group_double(g, ps, 148, 0);
        L.paper_origin_y = group_double(g, ps, 149, 0);
        L.layout_flags = group_int(g, lay, 70, 1);
        L.tab_order = group_int(g, lay, 71, d->layout_count + 1);
        // Reads back the XDATA group written in step 5 of layouts_write_objects, which runs to the
        // next 1001 or the end of the record. A factor outside 0.01 to 100 falls back to 1,
        // keeping the stored value within what layout_update accepts.
        for (uint64_t i = 0; i < g->count; ++i) {
            if (g->items[i].code != 1001 || std::strcmp(g->items[i].value, "MIRELKAN_LAYOUT_DISPLAY"))
                continue;
            uint64_t e = i + 1;
            while (e < g->count && g->items[e].code != 1001)
                ++e;
            GroupRange x{i + 1, e};
            L.display_lineweights = group_double(g, x, 1070, 0) == 1 ? 1 : 0;
            double f = group_double(g, x, 1040, 1);
            L.display_lineweight_factor = f >= 0.01 && f <= 100 ? f : 1;
            break;
        }
        // A BLOCK_RECORD can be present without a block definition. The empty block makes sure
        // later lookups by name succeed.
        block_add_empty(d, L.block_name);
        d->layouts[d->layout_count++] = L;
    }
    for (uint64_t b = 0; b < d->block_count && d->layout_count < kMaxLayouts; ++b) {
        const char *bn = d->blocks[b].name;
        if (std::strncmp(bn, "*Paper_Space", 12))
            continue;
        bool used = false;
        for (int i = 0; i < d->layout_count && !used; ++i)
            used = !str_compare_nocase(d->layouts[i].block_name, bn);
        if (used)
            continue;
        char name[kNameSize];
        // Starts one above the current count and climbs past names already taken: with two
        // layouts, one of them called Layout3, the new one becomes Layout4.
        for (int n = d->layout_count + 1;; ++n) {
            std::snprintf(name, sizeof name, "Layout%d", n);
            if (layout_find(d, name) < 0)
                break;
        }
        LayoutRecord L;
        layout_defaults(&L, name);
        str_copy_bounded(L.block_name, sizeof L.block_name, bn);
        d->layouts[d->layout_count++] = L;
    }
    // Insertion sort by tab order. The strict comparison keeps equal values in the order they were
    // read, so orders 3, 1, 1 put the second and third layouts ahead of the first without
    // exchanging them.
    for (int i = 1; i < d->layout_count; ++i) {
        LayoutRecord key = d->layouts[i];
        int j = i - 1;
        while (j >= 0 && d->layouts[j].tab_order > key.tab_order) {
            d->layouts[j + 1] = d->layouts[j];
            --j;
        }
        d->layouts[j + 1] = key;
    }
}

// The steps depend on their order: block names are settled before BLOCK_RECORDs are matched by
// name, the handle source is ready before any record is made, and the dictionary is rebuilt last,
// when every LAYOUT object exists.
void layouts_write_objects(Drawing *d)
{
    if (d->layout_count == 0)
        return;
    // 1. The first layout's block becomes "*Paper_Space".
    bool used = false;
    for (int i = 0; i < d->layout_count && !used; ++i)
        used = !str_compare_nocase(d->layouts[i].block_name, "*Paper_Space");
    if (!used && block_lookup(d, d->layouts[0].block_name) >= 0) {
        bool kept_ps = false;
        // A BLOCK_RECORD can hold the name even when no such block is defined, so the table
        // entries are searched separately from the blocks.
        for (uint64_t i = 0; i < d->kept_count && !kept_ps; ++i)
            kept_ps = is_block_record(d->kept_records[i]) &&
                      !str_compare_nocase(dxf_groups_find(&d->kept_records[i].groups, 2, ""), "*Paper_Space");
        if (block_lookup(d, "*Paper_Space") >= 0 || kept_ps) {
            char backup[kNameSize];
            for (unsigned n = 1;; ++n) {
                std::snprintf(backup, sizeof backup, "KV_PAPER_BACKUP_%u", n);
                if (block_lookup(d, backup) < 0)
                    break;
            }
            // The old holder must move away first. Renaming the first layout's block before this
            // would leave two holders of the name, and this call would then catch both.
            layout_block_rename(d, "*Paper_Space", backup);
        }
        char first[kNameSize];
        str_copy_bounded(first, sizeof first, d->layouts[0].block_name);
        layout_block_rename(d, first, "*Paper_Space");
    }
    // 2. Next handle above every handle in use.
    uint64_t next = 256;
    // A handle at this ceiling plus 1024 gives FFFFFFFFFFFFFFFE, so the addition below cannot wrap
    // round to a small number.
    const uint64_t ceiling = 0xFFFFFFFFFFFFFBFEull;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const DxfGroupList &g = d->kept_records[i].groups;
        for (uint64_t k = 0; k < g.count; ++k)
            if (g.items[k].code == 5 || g.items[k].code == 105) {
                uint64_t h = dxf_handle_parse(g.items[k].value);
                // Jumps 1024 past the handle found, not just one. After 2F0 (752), next is 1776,
                // and a later 500 (1280) changes nothing because it is already below next.
                if (h >= next && h <= ceiling)
                    next = h + 1024;
            }
    }
    auto scan = [&](const EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i)
            if (l.items[i].dxf_handle >= next && l.items[i].dxf_handle <= ceiling)
                next = l.items[i].dxf_handle + 1024;
    };
    scan(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        scan(d->blocks[b].entities);
    HandleSource handles{next, {}, 0, false};
    // Records made below: two dictionaries and a BLOCK_RECORD and a LAYOUT per layout and model.
    const uint64_t needed = 2 + 2 * (uint64_t)(d->layout_count + 1);
    if (next > UINT64_MAX - needed)
        handles_from_gaps(d, &handles);
    // 3. Root and layout dictionaries.
    int64_t root = -1, layout_dict = -1;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (!is_object(k, "DICTIONARY"))
            continue;
        for (uint64_t g = 0; g < k.groups.count; ++g)
            if (k.groups.items[g].code == 3 && !std::strcmp(k.groups.items[g].value, "ACAD_LAYOUT"))
                root = (int64_t)i;
    }
    // Without an ACAD_LAYOUT entry, the root is recognised by its owner handle of 0; this is also
    // how a root made below is marked.
    if (root < 0)
        for (uint64_t i = 0; i < d->kept_count && root < 0; ++i)
            if (is_object(d->kept_records[i], "DICTIONARY") &&
                !std::strcmp(dxf_groups_find(&d->kept_records[i].groups, 330, ""), "0"))
                root = (int64_t)i;
    if (root >= 0) {
        const DxfGroupList &g = d->kept_records[root].groups;
        const char *entry = nullptr;
        // A dictionary entry is a pair, the name in group 3 and the handle in the group right
        // after it. The bound k + 1 keeps the read of the second half inside the list.
        for (uint64_t k = 0; k + 1 < g.count; ++k)
            if (g.items[k].code == 3 && !std::strcmp(g.items[k].value, "ACAD_LAYOUT"))
                entry = g.items[k + 1].value;
        if (entry) {
            uint64_t h = dxf_handle_parse(entry);
            for (uint64_t i = 0; i < d->kept_count; ++i)
                if (first_handle(d->kept_records[i]) == h && !std::strcmp(d->kept_records[i].section, "OBJECTS"))
                    layout_dict = (int64_t)i;
        }
    }
    if (root < 0) {
        root = (int64_t)kept_record_add(d, "OBJECTS", "", "DICTIONARY", handle_take(&handles));
        // Records are carried across kept_record_add as indexes, and the group list is fetched
        // again after each append.
        DxfGroupList *g = &drawing_kept_edit(d)[root].groups;
        dxf_groups_push(g, 330, "0");
        dxf_groups_push(g, 100, "AcDbDictionary");
        dxf_groups_push(g, 281, "1");
    }
    uint64_t root_handle = first_handle(d->kept_records[root]);
    if (layout_dict < 0) {
        uint64_t h = handle_take(&handles);
        layout_dict = (int64_t)kept_record_add(d, "OBJECTS", "", "DICTIONARY", h);
        DxfGroupList *g = &drawing_kept_edit(d)[layout_dict].groups;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)root_handle);
        dxf_groups_push(g, 330, buf);
        dxf_groups_push(g, 100, "AcDbDictionary");
        dxf_groups_push(g, 281, "1");
        DxfGroupList *rg = &drawing_kept_edit(d)[root].groups;
        dxf_groups_push(rg, 3, "ACAD_LAYOUT");
        std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)h);
        dxf_groups_push(rg, 350, buf);
    }
    uint64_t dict_handle = first_handle(d->kept_records[layout_dict]);
    // 4. The model layout, then each layout.
    for (int li = -1; li < d->layout_count; ++li) {
        LayoutRecord model;
        LayoutRecord *L;
        if (li < 0) {
            layout_defaults(&model, "Model");
            model.plot_flags |= 1024;
            str_copy_bounded(model.block_name, kNameSize, "*Model_Space");
            model.tab_order = 0;
            L = &model;
        } else {
            L = &d->layouts[li];
        }
        int64_t br = -1;
        for (uint64_t i = 0; i < d->kept_count; ++i)
            if (is_block_record(d->kept_records[i]) &&
                !str_compare_nocase(dxf_groups_find(&d->kept_records[i].groups, 2, ""), L->block_name))
                br = (int64_t)i;
        if (br < 0) {
            br = (int64_t)kept_record_add(d, "TABLES", "BLOCK_RECORD", "BLOCK_RECORD", handle_take(&handles));
            dxf_groups_push(&drawing_kept_edit(d)[br].groups, 2, L->block_name);
        }
        uint64_t br_handle = first_handle(d->kept_records[br]);
        int64_t obj = -1;
        for (uint64_t i = 0; i < d->kept_count; ++i) {
            const KeptRecord &k = d->kept_records[i];
            if (!is_object(k, "LAYOUT"))
                continue;
            // A known handle decides alone, so a layout renamed in the editor updates its old
            // object instead of getting a second one. The name is used only when the handle is 0,
            // as for a newly created layout and for the temporary model record.
            if (L->dxf_handle ? first_handle(k) == L->dxf_handle
                              : !str_compare_nocase(range_text(&k.groups, subclass_groups(&k.groups, "AcDbLayout"), 1, ""),
                                                    L->name))
                obj = (int64_t)i;
        }
        bool created = obj < 0;
        if (created) {
            obj = (int64_t)kept_record_add(d, "OBJECTS", "", "LAYOUT", handle_take(&handles));
            char buf[32];
            std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)dict_handle);
            // Pushed before any subclass exists, so this owner handle stays ahead of the first 100
            // marker. The 330 set further down belongs to AcDbLayout and points to the
            // BLOCK_RECORD, and neither overwrites the other.
            dxf_groups_push(&drawing_kept_edit(d)[obj].groups, 330, buf);
        }
        // Step 5 finds the object by this handle, so it is stored even when the object was matched
        // by name or has just been made.
        L->dxf_handle = first_handle(d->kept_records[obj]);
        DxfGroupList *g = &drawing_kept_edit(d)[obj].groups;
        const char *ps = "AcDbPlotSettings";
        group_set(g, ps, 1, L->page_setup_name);
        group_set(g, ps, 2, L->output_device);
        group_set(g, ps, 4, L->paper_name);
        group_set(g, ps, 7, L->plot_style_table);
        group_set(g, ps, 6, L->plot_view_name);
        set_real(g, ps, 44, L->paper_width);
        set_real(g, ps, 45, L->paper_height);
        set_real(g, ps, 40, L->margin_left);
        set_real(g, ps, 41, L->margin_bottom);
        set_real(g, ps, 42, L->margin_right);
        set_real(g, ps, 43, L->margin_top);
        set_real(g, ps, 46, L->plot_origin_x);
        set_real(g, ps, 47, L->plot_origin_y);
        set_real(g, ps, 142, L->scale_paper_units);
        set_real(g, ps, 143, L->scale_drawing_units);
        set_int(g, ps, 72, L->paper_units);
        set_int(g, ps, 73, L->rotation);
        set_int(g, ps, 74, L->plot_area);
        set_int(g, ps, 70, L->plot_flags);
        set_real(g, ps, 48, L->window_min_x);
        set_real(g, ps, 49, L->window_min_y);
        set_real(g, ps, 140, L->window_max_x);
        set_real(g, ps, 141, L->window_max_y);
        set_int(g, ps, 76, L->shade_mode);
        set_int(g, ps, 77, L->shade_quality);
        set_int(g, ps, 78, L->shade_dpi);
        set_int(g, ps, 75, L->standard_scale_type);
        set_real(g, ps, 147, L->standard_scale_factor);
        set_real(g, ps, 148, L->paper_origin_x);
        set_real(g, ps, 149, L->paper_origin_y);
        const char *ly = "AcDbLayout";
        group_set(g, ly, 1, L->name);
        set_int(g, ly, 70, L->layout_flags);
        set_int(g, ly, 71, li < 0 ? 0 : L->tab_order);
        set_handle(g, ly, 330, br_handle);
        // Only a new object gets these values; an existing one keeps the limits, extents and UCS
        // it was read with.
        if (created) {
            // Points in x, y, z order: limits, insertion base, extents, elevation, UCS origin and axes.
            static const int codes[] = {10, 20, 11, 21, 12, 22, 32, 14, 24, 34, 15, 25, 35, 146,
                                        13, 23, 33, 16, 26, 36, 17, 27, 37, 76};
            for (int c : codes) {
                // The upper corners take the paper size, so a default sheet gets 11 = 297 and 21 =
                // 210, and likewise 15 and 25. Codes 16 and 27 are set to 1, making the axes (1,
                // 0, 0) and (0, 1, 0). The remaining codes are 0.
                if (c == 11 || c == 15)
                    set_real(g, ly, c, L->paper_width);
                else if (c == 21 || c == 25)
                    set_real(g, ly, c, L->paper_height);
                else
                    set_int(g, ly, c, c == 16 || c == 27 ? 1 : 0);
            }
        }
    }
    // 5. Display data.
    for (int li = 0; li < d->layout_count; ++li) {
        for (uint64_t i = 0; i < d->kept_count; ++i) {
            KeptRecord &k = drawing_kept_edit(d)[i];
            if (!is_object(k, "LAYOUT") || first_handle(k) != d->layouts[li].dxf_handle)
                continue;
            DxfGroupList *g = &k.groups;
            // The old display group is removed up to the next 1001, so XDATA of other applications
            // stays and repeated saves do not pile up copies. The new one goes at the end of the
            // record.
            for (uint64_t x = 0; x < g->count; ++x)
                if (g->items[x].code == 1001 && !std::strcmp(g->items[x].value, "MIRELKAN_LAYOUT_DISPLAY")) {
                    uint64_t e = x + 1;
                    while (e < g->count && g->items[e].code != 1001)
                        ++e;
                    groups_remove(g, x, e - x);
                    break;
                }
            dxf_groups_push(g, 1001, "MIRELKAN_LAYOUT_DISPLAY");
            dxf_groups_push(g, 1070, d->layouts[li].display_lineweights ? "1" : "0");
            char buf[64];
            fmt_real(buf, sizeof buf, d->layouts[li].display_lineweight_factor);
            dxf_groups_push(g, 1040, buf);
            break;
        }
    }
    // 6. Layout dictionary entries.
    DxfGroupList *dg = &drawing_kept_edit(d)[layout_dict].groups;
    // Entries only: the handles inside brace groups (its extension dictionary) stay.
    bool in_brace = false;
    // After a removal the next group has moved into position x, so x advances only when a group is
    // kept. A 102 group opens a brace section unless its value is "}", which closes it.
    for (uint64_t x = 0; x < dg->count;) {
        int c = dg->items[x].code;
        if (c == 102)
            in_brace = std::strcmp(dg->items[x].value, "}") != 0;
        if (!in_brace && (c == 3 || c == 350 || c == 360))
            groups_remove(dg, x, 1);
        else
            ++x;
    }
    // Goes through the LAYOUT objects and not d->layouts, so the model layout and named objects
    // that never became layouts are listed too. Each name must be followed directly by its handle,
    // since step 3 reads entries as such pairs.
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (!is_object(k, "LAYOUT"))
            continue;
        const char *name = range_text(&k.groups, subclass_groups(&k.groups, "AcDbLayout"), 1, "");
        if (!*name)
            continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)first_handle(k));
        dg = &drawing_kept_edit(d)[layout_dict].groups;
        dxf_groups_push(dg, 3, name);
        dxf_groups_push(dg, 350, buf);
    }
}

// Analysis overlay: member identity, end releases, view switches, extruded sections, node and
// member labels, profile names and direction arrows of QORA member LINEs.
#include "view/analysis_overlay.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/kept_records.h"
#include "model/memory.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "modules/module_store.h"
#include "modules/value.h"
#include "view/render_walk.h"
#include "view/stroke.h"

namespace {

// The default table, used until analysis_host_set installs another. g_host is never null, so
// callers here use it without a check.
const AnalysisHost kModuleHost = {document_display_options, store_read_drawing, store_read_number};
const AnalysisHost *g_host = &kModuleHost;

// A name's position is its bit in the view mask. switch_on passes bit numbers and qora_view_switch
// turns the name back into the same bit, so reordering this list changes which switch each drawing
// step obeys.
const char *const kSwitchNames[6] = {"QORA_V_NODES",      "QORA_V_MEMBERS",  "QORA_V_SECTIONS",
                                     "QORA_V_DIRECTIONS", "QORA_V_PROFILES", "QORA_V_SUPPORTS"};
constexpr double kNodeTolerance = 1e-6;

// Returns the kept groups of a LINE, or null when there are two or fewer. The list still belongs
// to the entity and must not be freed.
const DxfGroupList *kept_groups(const EntityRecord *e)
{
    return e->type == ENTITY_LINE && e->preserved && e->preserved->groups.count > 2 ? &e->preserved->groups : nullptr;
}

// A complete decimal integer (optional sign, digits, nothing after).
bool parse_whole(const char *text, long long *out)
{
    if (!text || !*text) return false;
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // No digits at all, or anything left after them, is a failure: "2x" is rejected rather than
    // read as 2. An overflowing number comes back clamped by strtoll, so callers still need their
    // own range check.
    if (end == text || *end) return false;
    *out = v;
    return true;
}

bool switch_on(const Drawing *d, int bit, bool default_on)
{
    return qora_view_switch(d, kSwitchNames[bit], default_on ? 1 : 0);
}

// The member's "QORA_ROTATION" degrees (0 when absent or not finite).
double member_rotation(const EntityRecord *e)
{
    const DxfGroupList *g = kept_groups(e);
    if (!g) return 0;
    for (uint64_t i = 0; i < g->count; ++i) {
        if (g->items[i].code != 1001 || std::strcmp(g->items[i].value, "QORA_ROTATION") != 0) continue;
        // Code 1001 opens the next application's section, so the scan stops there and cannot pick
        // up another application's 1040 value.
        for (uint64_t k = i + 1; k < g->count && g->items[k].code != 1001; ++k) {
            if (g->items[k].code != 1040) continue;
            double v = std::strtod(g->items[k].value, nullptr);
            return std::isfinite(v) ? v : 0;
        }
        // The first QORA_ROTATION section decides, even when it holds no 1040 value.
        return 0;
    }
    return 0;
}

// The layer's "rotation_deg" from the store (0 when absent or of another kind).
double layer_rotation(const Drawing *d, const EntityRecord *e)
{
    if (e->layer < 0 || (uint64_t)e->layer >= d->layer_count) return 0;
    char key[kNameSize + 8];
    std::snprintf(key, sizeof key, "layer:%s", d->layers[e->layer].name);
    // Zeroed so that value_free below gets a defined value even when the read fails.
    Value v{};
    double deg = 0;
    if (g_host->read_drawing(d, "org.mirelkan.qora", key, &v) == 0 && v.kind == VALUE_MAP) {
        const Value *r = value_map_find(v.u.map.entries, v.u.map.count, "rotation_deg");
        // The angle may be stored as a real or an integer, so 45.0 and 45 give the same result. r
        // points into v, so the number is copied out before v is freed.
        if (r && r->kind == VALUE_REAL && std::isfinite(r->u.real)) deg = r->u.real;
        if (r && r->kind == VALUE_INT) deg = (double)r->u.integer;
    }
    value_free(&v);
    return deg;
}

// 1-based number of the node at p and whether this LINE brought it.
bool node_number(const Drawing *d, const EntityRecord *e, RenderSink *sink, Vec3 p, uint64_t *number)
{
    // Uses the sink's node table when there is one. Otherwise a temporary table is built and freed
    // within this call, which repeats the work for each member end.
    const Vec3 *nodes = sink->qora_nodes;
    const EntityRecord *const *owners = sink->qora_node_entities;
    uint64_t count = sink->qora_node_count;
    Vec3 *own_nodes = nullptr;
    const EntityRecord **own_owners = nullptr;
    if (!nodes) {
        uint64_t n = d->entities.count;
        // Two slots per entity, one for each end of a line; the extra one keeps the size above
        // zero for an empty drawing.
        own_nodes = (Vec3 *)std::malloc((2 * n + 1) * sizeof(Vec3));
        own_owners = (const EntityRecord **)std::malloc((2 * n + 1) * sizeof(EntityRecord *));
        // On failure the count becomes 0, so the search below reads nothing and the result is
        // false.
        if (!own_nodes || !own_owners || !analysis_nodes_build(d, sink, own_nodes, own_owners, &count)) count = 0;
        nodes = own_nodes;
        owners = own_owners;
    }
    bool found = false;
    for (uint64_t i = 0; i < count; ++i) {
        if (vec3_distance(nodes[i], p) > kNodeTolerance) continue;
        // The first node within tolerance decides. When several members meet at a node, only its
        // recorded owner gets true, so the node is labelled once. The number is written in either
        // case.
        found = owners[i] == e;
        *number = i + 1;
        break;
    }
    std::free(own_nodes);
    std::free(own_owners);
    return found;
}

// Sweeps each usable polyline of the profile block along the member: its corners are placed at
// both ends, then joined by edge strokes and side triangles.
void draw_sections(const Drawing *d, const EntityRecord *e, const BlockDefinition *profile, RenderSink *sink,
                   int32_t colour, uint8_t selected, uint64_t index, const Xform &x, Vec3 fy, Vec3 fz)
{
    // Member and layer rotations add up. With 30 on the member and 60 on the layer the section
    // turns 90 degrees, so ys becomes fz and zs becomes minus fy.
    double a = (member_rotation(e) + layer_rotation(d, e)) * 3.14159265358979323846 / 180.0;
    Vec3 ys = vec3_add(vec3_scale(std::cos(a), fy), vec3_scale(std::sin(a), fz));
    Vec3 zs = vec3_add(vec3_scale(-std::sin(a), fy), vec3_scale(std::cos(a), fz));
    for (uint64_t b = 0; b < profile->entities.count; ++b) {
        const EntityRecord *pl = &profile->entities.items[b];
        // The upper limit also protects S and E, which have room for kQoraProfileVertexMax
        // corners.
        if (pl->type != ENTITY_POLYLINE || pl->vertex_count < (uint64_t)kQoraProfileVertexMin ||
            pl->vertex_count > (uint64_t)kQoraProfileVertexMax)
            continue;
        uint64_t n = pl->vertex_count;
        Vec3 S[kQoraProfileVertexMax], E[kQoraProfileVertexMax];
        for (uint64_t k = 0; k < n; ++k) {
            // The outline lies in the vertices' y and z; their x is not used.
            Vec3 off = vec3_add(vec3_scale(pl->vertices[k].y, ys), vec3_scale(pl->vertices[k].z, zs));
            S[k] = vec3_add(e->p0, off);
            E[k] = vec3_add(e->p1, off);
        }
        auto tri = [&](Vec3 p, Vec3 q, Vec3 r) {
            sink_emit_triangle(sink, colour, selected, xform_apply(&x, p), xform_apply(&x, q), xform_apply(&x, r));
        };
        for (uint64_t k = 0; k < n; ++k) {
            // Wraps round to close the outline: with four corners, corner 3 joins corner 0.
            uint64_t m = (k + 1) % n;
            sink_stroke_segment(sink, colour, selected, index, x, S[k], S[m]);
            sink_stroke_segment(sink, colour, selected, index, x, E[k], E[m]);
            sink_stroke_segment(sink, colour, selected, index, x, S[k], E[k]);
            tri(S[k], S[m], E[m]);
            tri(S[k], E[m], E[k]);
        }
        // Only four-cornered outlines get filled ends. The two caps list their corners in opposite
        // order, so they face away from each other.
        if (n == 4) {
            tri(S[0], S[3], S[2]);
            tri(S[0], S[2], S[1]);
            tri(E[0], E[1], E[2]);
            tri(E[0], E[2], E[3]);
        }
    }
}

// Draws the text of the profile block's second entity along the member. That entity must exist and
// hold text, which qora_member_profile checks for the blocks it returns.
void draw_profile_name(const EntityRecord *e, const BlockDefinition *profile, RenderSink *sink, int32_t colour,
                       uint8_t selected, uint64_t index, const Xform &x, double H, Vec3 mid, Vec3 fx, Vec3 fy)
{
    if (!sink->on_text) return;
    Vec3 right, up, dir;
    view_basis(sink->view_code, &right, &up, &dir);
    Vec3 ty = vec3_cross(dir, fx);
    double len = vec3_length(ty);
    // A member pointing along the view direction gives a cross product of almost zero length,
    // which cannot be normalised, so the member's own y axis is used.
    ty = len < 1e-8 ? fy : vec3_scale(1 / len, ty);
    EntityRecord t = entity_init(ENTITY_TEXT, e->layer);
    entity_set_name(&t, "$QORA");
    t.text_height = H;
    // Two text heights to the minus fy side, while the member number sits one height to the plus
    // side, which keeps the two apart.
    t.p0 = vec3_sub(mid, vec3_scale(2 * H, fy));
    t.p1 = fx;
    t.p2 = ty;
    entity_set_text(&t, profile->entities.items[1].text);
    sink->on_text(&t, colour, selected, index, sink->user, x);
}

}  // namespace

const AnalysisHost *analysis_host()
{
    return g_host;
}

// Null brings back the default table. Only the pointer is kept, so the host must outlive its use.
void analysis_host_set(const AnalysisHost *host)
{
    g_host = host ? host : &kModuleHost;
}

bool qora_view_switch(const Drawing *d, const char *name, uint8_t default_on)
{
    int bit = -1;
    for (int i = 0; i < 6; ++i)
        if (name && std::strcmp(name, kSwitchNames[i]) == 0) bit = i;
    int32_t mask = kQoraDefaultViewMask;
    // An unknown or null name, or a host that cannot supply options, yields the caller's default.
    if (bit < 0 || !g_host->display_options(d, &mask, nullptr)) return default_on != 0;
    // A mask of 5 has bits 0 and 2 set, so nodes and sections are on and the rest are off.
    return (mask >> bit) & 1;
}

// Finds the profile block through the number in the member's QORA section: 12 leads to the block
// QORA_PROFILE_12. The result points into the drawing's block array and is not the caller's to
// free.
BlockDefinition *qora_member_profile(const Drawing *d, const EntityRecord *e)
{
    const DxfGroupList *g = kept_groups(e);
    if (!g) return nullptr;
    long long n = 0;
    for (uint64_t k = 0; k + 2 < g->count; ++k) {
        if (g->items[k].code != 1001 || std::strcmp(g->items[k].value, "QORA") != 0 || g->items[k + 1].code != 1071)
            continue;
        n = std::strtoll(g->items[k + 1].value, nullptr, 10);
        break;
    }
    // Covers a missing section as well as text that strtoll reads as 0.
    if (n <= 0) return nullptr;
    char name[64];
    std::snprintf(name, sizeof name, "QORA_PROFILE_%lld", n);
    for (uint64_t i = 0; i < d->block_count; ++i) {
        BlockDefinition *b = &d->blocks[i];
        if (str_compare_nocase(b->name, name) != 0) continue;
        const EntityList *list = &b->entities;
        // The first block with the right name settles the search; if its contents do not qualify,
        // the result is null.
        if (list->count < 2) return nullptr;
        uint64_t v = list->items[0].vertex_count;
        if (!list->items[0].vertices || v < (uint64_t)kQoraProfileVertexMin || v > (uint64_t)kQoraProfileVertexMax)
            return nullptr;
        return list->items[1].type == ENTITY_TEXT ? b : nullptr;
    }
    return nullptr;
}

// Reads two codes from 0 to 3 that directly follow the QORA_RELEASES marker. A malformed section
// is skipped and the search goes on. The outputs are written only on success, so callers must test
// the result.
bool qora_member_releases(const EntityRecord *e, int32_t *start_code, int32_t *end_code)
{
    const DxfGroupList *g = kept_groups(e);
    if (!g) return false;
    for (uint64_t k = 0; k + 2 < g->count; ++k) {
        if (g->items[k].code != 1001 || std::strcmp(g->items[k].value, "QORA_RELEASES") != 0) continue;
        if (g->items[k + 1].code != 1070 || g->items[k + 2].code != 1070) continue;
        long long s = 0, t = 0;
        if (!parse_whole(g->items[k + 1].value, &s) || !parse_whole(g->items[k + 2].value, &t)) continue;
        if (s < 0 || s > 3 || t < 0 || t > 3) continue;
        *start_code = (int32_t)s;
        *end_code = (int32_t)t;
        return true;
    }
    return false;
}

double qora_text_height(RenderSink *sink)
{
    // The height is kept in the sink, so once it is positive the store is not read again for that
    // sink.
    if (sink->qora_text_height <= 0) sink->qora_text_height = g_host->read_number("org.mirelkan.qora", "QORATEXTHEIGHT", 1);
    return sink->qora_text_height;
}

// Builds a right-handed set of unit axes with x from p0 to p1. A member along global X gets y =
// (0,1,0) and z = (0,0,1).
bool qora_member_frame(const EntityRecord *e, Vec3 *x, Vec3 *y, Vec3 *z, double *length)
{
    Vec3 dv = vec3_sub(e->p1, e->p0);
    double L = vec3_length(dv);
    *length = L;
    // Written as a negation so that a NaN length fails too. The length is already stored by then,
    // but the axes are left untouched.
    if (!(L >= 1e-10)) return false;
    *x = vec3_scale(1 / L, dv);
    // Close to vertical, crossing with global Z would give almost nothing to normalise, so global
    // Y takes over. A member straight up gets y = (1,0,0) and z = (0,1,0).
    Vec3 ref = std::fabs(x->z) > 0.999 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    Vec3 yy = vec3_cross(ref, *x);
    *y = vec3_scale(1 / vec3_length(yy), yy);
    *z = vec3_cross(*x, *y);
    return true;
}

void qora_draw_label(const EntityRecord *member, RenderSink *sink, const char *text, int32_t colour,
                     uint8_t selected, uint64_t index, double height, Xform x, Vec3 position)
{
    if (!sink->on_text) return;
    EntityRecord t = entity_init(ENTITY_TEXT, member->layer);
    entity_set_name(&t, "$QORA");
    t.p0 = position;
    t.text_height = height;
    entity_set_text(&t, text);
    t.p1 = t.p2 = Vec3{0, 0, 0};
    sink->on_text(&t, colour, selected, index, sink->user, x);
}

void qora_draw_member(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t colour, uint8_t selected,
                      uint64_t index, Xform x)
{
    if (e->type != ENTITY_LINE) return;
    int32_t load_case = 0;
    if (!g_host->display_options(d, nullptr, &load_case)) load_case = 0;
    // Loads come before the profile test, so a LINE without a profile still has these calls made
    // for it.
    qora_draw_nodal_loads(d, e, sink, load_case, selected, index, x);
    qora_draw_member_loads(d, e, sink, load_case, selected, index, x);

    const BlockDefinition *profile = nullptr;
    // The sink's per-layer profile takes precedence; the member's own record is consulted only
    // when that gives none.
    if (e->layer >= 0 && (uint64_t)e->layer < sink->qora_profile_count && sink->qora_profiles)
        profile = sink->qora_profiles[e->layer];
    if (!profile) profile = qora_member_profile(d, e);
    Vec3 fx, fy, fz;
    double L = 0;
    if (!profile || !qora_member_frame(e, &fx, &fy, &fz, &L) || L < 1e-9) return;
    double H = qora_text_height(sink);
    if (switch_on(d, 2, false)) draw_sections(d, e, profile, sink, colour, selected, index, x, fy, fz);
    const LinetypeRecord *pattern = sink->linetype;
    // The line pattern is set aside for labels and arrows, after the sections have been drawn with
    // it. Any return added below must restore it first, or later drawing through this sink loses
    // its pattern.
    sink->linetype = nullptr;
    char text[64];
    if (switch_on(d, 0, false)) {
        for (Vec3 p : {e->p0, e->p1}) {
            uint64_t number = 0;
            if (!node_number(d, e, sink, p, &number)) continue;
            std::snprintf(text, sizeof text, "N%llu", (unsigned long long)number);
            qora_draw_label(e, sink, text, colour, selected, index, H, x, vec3_add(p, Vec3{H, H, 0}));
        }
    }
    Vec3 mid = vec3_scale(0.5, vec3_add(e->p0, e->p1));
    if (switch_on(d, 1, false)) {
        std::snprintf(text, sizeof text, "#%llu", (unsigned long long)e->handle);
        qora_draw_label(e, sink, text, colour, selected, index, H, x, vec3_add(mid, vec3_scale(H, fy)));
    }
    if (switch_on(d, 4, false)) draw_profile_name(e, profile, sink, colour, selected, index, x, H, mid, fx, fy);
    if (switch_on(d, 3, false)) {
        // For a length of 10 the tip lies 0.8 past the midpoint, and the barbs start 0.2 past it,
        // 0.2 to either side. The arrow points from p0 to p1 and scales with the member.
        Vec3 tip = vec3_add(mid, vec3_scale(0.08 * L, fx));
        Vec3 base = vec3_sub(tip, vec3_scale(0.06 * L, fx));
        Vec3 side = vec3_scale(0.02 * L, fy);
        sink_stroke_segment(sink, colour, selected, index, x, mid, tip);
        sink_stroke_segment(sink, colour, selected, index, x, vec3_add(base, side), tip);
        sink_stroke_segment(sink, colour, selected, index, x, vec3_sub(base, side), tip);
    }
    sink->linetype = pattern;
}

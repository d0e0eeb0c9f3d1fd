// Wipeout boundary validation and draw order from SORTENTSTABLE records.
#include "model/wipeout.h"
#include "model/layouts.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/kept_records.h"
#include "model/memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Callers that want no text may pass a null buffer or size 0; a longer text is cut to fit and
// still terminated.
void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

Vec3 pos(const Vertex4 &v)
{
    return Vec3{v.x, v.y, v.z};
}

bool has_wipeout(const EntityList &l)
{
    for (uint64_t i = 0; i < l.count; ++i)
        if (l.items[i].type == ENTITY_WIPEOUT)
            return true;
    return false;
}

// One entry of a SORTENTSTABLE: the handle of an entity and the handle that takes its place in
// sorting.
struct SortPair {
    uint64_t entity;
    uint64_t sort;
};

uint64_t entity_dxf_handle(const EntityRecord &e)
{
    return e.dxf_handle;
}

} // namespace

// Twice the signed area of the triangle for a unit normal: positive when a, b, c turn
// counter-clockwise as seen from the tip of the normal. With (0,0,0), (1,0,0), (0,1,0) and normal
// (0,0,1) it is 1; swapping b and c gives -1.
double wipeout_orientation(Vec3 a, Vec3 b, Vec3 c, Vec3 normal)
{
    return vec3_dot(vec3_cross(vec3_sub(b, a), vec3_sub(c, a)), normal);
}

// The checks build on each other: the normal needs finite corners, and the plane and crossing
// tests need a unit normal. On failure out stays untouched; on success it receives a newly
// allocated vertex array.
bool wipeout_from_boundary(const Vertex4 *vertices, uint64_t count, int32_t layer, EntityRecord *out, char *msg,
                           size_t msg_size)
{
    uint64_t n = count;
    // A repeated first corner at the end is dropped, so five points that close a square become
    // four. Three points are never trimmed.
    if (n > 3 && vec3_distance(pos(vertices[n - 1]), pos(vertices[0])) <= 1e-10)
        --n;
    if (!vertices || n < 3 || n > kMaxWipeoutVertices) {
        set_msg(msg, msg_size, "WIPEOUT requires 3 to 1024 polygon vertices.");
        return false;
    }
    Vec3 v0 = pos(vertices[0]);
    Vec3 normal{0, 0, 0};
    double far = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const Vertex4 &v = vertices[i];
        // The bulge test is written as a negated comparison so that NaN is refused too.
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || std::fabs(v.x) > 1e15 ||
            std::fabs(v.y) > 1e15 || std::fabs(v.z) > 1e15 || !(std::fabs(v.w) <= 1e-12)) {
            set_msg(msg, msg_size, "Use finite, straight polygon edges.");
            return false;
        }
        // The cross products add up to a vector along the normal with twice the polygon's area as
        // its length: 2 for a unit square. Measuring from the first corner keeps the numbers small
        // when the outline lies far from the origin.
        Vec3 a = vec3_sub(pos(v), v0), b = vec3_sub(pos(vertices[(i + 1) % n]), v0);
        normal = vec3_add(normal, vec3_cross(a, b));
        far = std::max(far, vec3_length(a));
    }
    double nl = vec3_length(normal);
    // A symmetric bow tie ends here, as its two halves cancel: (0,0), (1,1), (1,0), (0,1) sums to
    // zero. Other crossings are left to the edge pairs below.
    if (!std::isfinite(nl) || nl < 1e-12) {
        set_msg(msg, msg_size, "WIPEOUT boundary has zero area or crossing edges.");
        return false;
    }
    normal = vec3_scale(1.0 / nl, normal);
    // The tolerance grows with the outline: a reach of 5000 units gives 5e-6, and anything up to 1
    // unit gives 1e-9.
    double tol = 1e-9 * std::max(far, 1.0);
    for (uint64_t i = 0; i < n; ++i) {
        Vec3 a = pos(vertices[i]), b = pos(vertices[(i + 1) % n]);
        if (vec3_distance(a, b) < tol || std::fabs(vec3_dot(vec3_sub(a, v0), normal)) > tol) {
            set_msg(msg, msg_size, "WIPEOUT requires a planar polygon with distinct corners.");
            return false;
        }
        // Starting at i + 2 leaves out the next edge, which shares a corner with this one and
        // would count as touching.
        for (uint64_t j = i + 2; j < n; ++j) {
            // The first and last edges meet at the first corner, so they are neighbours as well.
            if (i == 0 && j == n - 1)
                continue;
            Vec3 c = pos(vertices[j]), dd = pos(vertices[(j + 1) % n]);
            double o1 = wipeout_orientation(a, b, c, normal), o2 = wipeout_orientation(a, b, dd, normal);
            double o3 = wipeout_orientation(c, dd, a, normal), o4 = wipeout_orientation(c, dd, b, normal);
            // A proper crossing has the ends of each edge on strictly opposite sides of the other.
            // Contacts and overlaps, where an orientation can be zero, are caught by the distances
            // in touch.
            bool cross = ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
            bool touch = point_segment_distance(c, a, b) <= tol || point_segment_distance(dd, a, b) <= tol ||
                         point_segment_distance(a, c, dd) <= tol || point_segment_distance(b, c, dd) <= tol;
            if (cross || touch) {
                set_msg(msg, msg_size, "WIPEOUT boundary must not self-intersect.");
                return false;
            }
        }
    }
    EntityRecord e = entity_init(ENTITY_WIPEOUT, layer);
    // Only the n corners kept are stored; the closed flag stands for the edge back to the first.
    e.vertices = (Vertex4 *)mem_alloc_checked(n * sizeof(Vertex4));
    std::memcpy(e.vertices, vertices, n * sizeof(Vertex4));
    e.vertex_count = n;
    e.p0 = v0;
    e.normal = normal;
    e.closed = 1;
    *out = e;
    return true;
}

bool drawing_has_wipeout(const Drawing *d)
{
    if (has_wipeout(d->entities))
        return true;
    // Block definitions count even when no insert uses them.
    for (uint64_t b = 0; b < d->block_count; ++b)
        if (has_wipeout(d->blocks[b].entities))
            return true;
    return false;
}

// Follows the table's owner handle to a BLOCK_RECORD, takes the name from there and answers the
// entity list that holds that block's contents. Null when a link of this chain is missing.
EntityList *sortents_owner_list(Drawing *d, const DxfGroupList *table)
{
    uint64_t owner = 0;
    bool after = false, found = false;
    for (uint64_t i = 0; i < table->count; ++i) {
        const DxfGroup &g = table->items[i];
        // A 330 group before the subclass marker is ignored. If several follow it, the last one
        // wins.
        if (g.code == 100 && !std::strcmp(g.value, "AcDbSortentsTable"))
            after = true;
        else if (after && g.code == 330) {
            owner = dxf_handle_parse(g.value);
            found = true;
        }
    }
    if (!found)
        return nullptr;
    const char *name = nullptr;
    for (uint64_t i = 0; i < d->kept_count && !name; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(k.section, "TABLES") || std::strcmp(k.table, "BLOCK_RECORD"))
            continue;
        if (dxf_handle_parse(dxf_groups_find(&k.groups, 5, "0")) == owner &&
            !std::strcmp(dxf_groups_find(&k.groups, 0, ""), "BLOCK_RECORD"))
            name = dxf_groups_find(&k.groups, 2, nullptr);
    }
    if (!name)
        return nullptr;
    // The comparison answers 0 for equal names, hence the negation.
    if (!str_compare_nocase(name, "*Model_Space"))
        return drawing_active_space(d);
    // active_layout counts from 1, so 1 means layouts[0]. While that layout is being edited its
    // contents are in d->entities, so the block's list isn't the one to sort.
    if (d->active_layout > 0 && d->active_layout <= d->layout_count && !d->model_space_in_layout &&
        !str_compare_nocase(name, d->layouts[d->active_layout - 1].block_name))
        return &d->entities;
    int32_t b = block_lookup(d, name);
    return b >= 0 ? &d->blocks[b].entities : nullptr;
}

// Each entity gets a sort key, its own handle unless the table names another, and the list is put
// in ascending key order. Handles 10, 20, 30 with the pair 30 to 5 give keys 10, 20, 5 and the
// order 30, 10, 20. Several tables are applied in turn.
void drawing_apply_sortents(Drawing *d)
{
    for (uint64_t r = 0; r < d->kept_count; ++r) {
        const KeptRecord &k = d->kept_records[r];
        if (!k.groups.count || std::strcmp(k.groups.items[0].value, "SORTENTSTABLE"))
            continue;
        EntityList *list = sortents_owner_list(d, &k.groups);
        if (!list || list->count < 2)
            continue;
        SortPair *pairs = nullptr;
        uint64_t np = 0;
        for (uint64_t i = 0; i < k.groups.count; ++i) {
            if (k.groups.items[i].code != 331)
                continue;
            // Each 331 takes the nearest 5 after it, so the record's own handle in front is never
            // used as a sort handle. A 331 with no 5 behind it adds no pair.
            for (uint64_t j = i + 1; j < k.groups.count; ++j)
                if (k.groups.items[j].code == 5) {
                    pairs = (SortPair *)mem_realloc_checked(pairs, (np + 1) * sizeof(SortPair));
                    pairs[np++] = SortPair{dxf_handle_parse(k.groups.items[i].value),
                                           dxf_handle_parse(k.groups.items[j].value)};
                    break;
                }
        }
        // Sorted by entity for the binary search below. Stability lets the first pair in the
        // record win when an entity is listed twice.
        std::stable_sort(pairs, pairs + np, [](const SortPair &a, const SortPair &b) { return a.entity < b.entity; });
        struct Keyed {
            uint64_t key;
            uint64_t index;
        };
        Keyed *keys = (Keyed *)mem_alloc_checked(list->count * sizeof(Keyed));
        bool after_insert = false;
        for (uint64_t i = 0; i < list->count; ++i) {
            const EntityRecord &e = std::as_const(*list).items[i];
            // An insert's attributes and closing SEQEND go where the insert goes, after it.
            const bool follower = e.type == ENTITY_ATTRIB ||
                                  (e.type == ENTITY_PROXY && e.preserved && !std::strcmp(e.preserved->dxf_type, "SEQEND"));
            if (after_insert && follower) {
                // Sharing the insert's key is enough, because the stable sort keeps equal keys in
                // list order. The index i - 1 exists, since after_insert is false for the first
                // entity.
                keys[i] = Keyed{keys[i - 1].key, i};
                continue;
            }
            after_insert = e.type == ENTITY_INSERT;
            uint64_t h = entity_dxf_handle(e);
            uint64_t key = h;
            SortPair probe{h, 0};
            SortPair *p = std::lower_bound(pairs, pairs + np, probe,
                                           [](const SortPair &a, const SortPair &b) { return a.entity < b.entity; });
            if (p != pairs + np && p->entity == h)
                key = p->sort;
            keys[i] = Keyed{key, i};
        }
        std::stable_sort(keys, keys + list->count, [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
        // The records are gathered in a separate array, as reordering in place would overwrite
        // entries still to be read.
        EntityRecord *sorted = (EntityRecord *)mem_alloc_checked(list->count * sizeof(EntityRecord));
        for (uint64_t i = 0; i < list->count; ++i)
            sorted[i] = list->items[keys[i].index];
        entity_list_store(list, sorted);
        std::free(sorted);
        std::free(keys);
        std::free(pairs);
    }
}

// The front is the end of the list. With layers 1, 2, 1, 3, bringing layer 1 to the front gives 2,
// 3, 1, 1. The answer tells whether the order differs, even when apply is false and nothing is
// moved.
bool layer_partition(EntityList *list, int32_t layer, bool to_front, bool apply)
{
    // Changed when some entity of the other group stands where this group belongs.
    bool seen_other = false, seen_layer = false, change = false;
    for (uint64_t i = 0; i < list->count; ++i) {
        bool on = std::as_const(*list).items[i].layer == layer;
        if (to_front) {
            if (on)
                seen_layer = true;
            else if (seen_layer)
                change = true;
        } else {
            if (!on)
                seen_other = true;
            else if (seen_other)
                change = true;
        }
    }
    if (change && apply) {
        EntityRecord *tmp = (EntityRecord *)mem_alloc_checked(list->count * sizeof(EntityRecord));
        // Two passes over the list keep the order inside each group. Each entity matches exactly
        // one pass, so w ends at list->count.
        uint64_t w = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (uint64_t i = 0; i < list->count; ++i) {
                bool on = list->items[i].layer == layer;
                bool first_group = to_front ? !on : on;
                if ((pass == 0) == first_group)
                    tmp[w++] = list->items[i];
            }
        entity_list_store(list, tmp);
        std::free(tmp);
    }
    return change;
}

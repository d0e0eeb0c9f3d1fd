// DXF group lists, kept records, preserved entity records and extension-dictionary copies.
#include "model/kept_records.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "model/drawing.h"
#include "model/memory.h"
#include "model/string_pool.h"

// Stores raw DXF groups as ordered lists whose texts sit in chained chunks, and builds on them
// records that a drawing or an entity keeps. Kept table entries can be looked up by scan or
// through a hash index. An entity's preserved record is shared by count, so code that changes one
// first goes through PreservedSlot::edit to get a copy of its own. Transforms and point edits then
// rewrite the number texts in place. Copying an extension dictionary runs as a batch: begin, one
// call per entity, end, with new handles drawn from one counter that lives in the batch.
struct DxfTextChunk {
    DxfTextChunk *next;  // older chunk
    size_t used;
    size_t size;         // bytes of text room after the header
};

namespace {

constexpr size_t kTextChunkMin = 256;       // first chunk of a list grown by pushes
constexpr size_t kTextChunkMax = 65536;     // chunks grow by doubling up to this
constexpr uint64_t kGroupsFirstCapacity = 8;

char *chunk_data(DxfTextChunk *c)
{
    // The text starts right behind the header, in the same allocation, so freeing the chunk frees
    // its texts too.
    return reinterpret_cast<char *>(c + 1);
}

// A new chunk of at least need bytes: exactly need when exact (a reserve that knows the total),
// else the next size of the doubling.
DxfTextChunk *chunk_add(DxfGroupList *list, size_t need, bool exact = false)
{
    // Doubles the newest chunk, held between the two limits. A list with no chunk gets 256 bytes;
    // if 300 are needed it gets 300, and the next chunk is then 600. After a tiny exact chunk of
    // 10 bytes the doubling gives 20, which is raised to 256.
    size_t size = list->texts ? list->texts->size * 2 : kTextChunkMin;
    if (size < kTextChunkMin)
        size = kTextChunkMin;
    if (size > kTextChunkMax)
        size = kTextChunkMax;
    if (size < need || exact)
        size = need;
    DxfTextChunk *c = static_cast<DxfTextChunk *>(mem_alloc_checked(sizeof(DxfTextChunk) + size));
    // The new chunk goes to the head of the chain, where dxf_groups_store looks for room.
    c->next = list->texts;
    c->used = 0;
    c->size = size;
    list->texts = c;
    return c;
}

void groups_grow(DxfGroupList *list, uint64_t need)
{
    if (need <= list->capacity)
        return;
    // Doubling keeps repeated pushes cheap: capacity runs 8, 16, 32 and so on, unless need is
    // larger still. The array may move here, so a DxfGroup pointer taken earlier must not be used
    // afterwards; the texts stay where they are.
    uint64_t cap = list->capacity ? list->capacity * 2 : kGroupsFirstCapacity;
    if (cap < need)
        cap = need;
    list->items = static_cast<DxfGroup *>(mem_realloc_checked(list->items, cap * sizeof(DxfGroup)));
    list->capacity = cap;
}

} // namespace

// Counts what is allocated, not what is used: spare array capacity and unfilled chunk room are
// included.
uint64_t dxf_groups_bytes(const DxfGroupList *list)
{
    uint64_t n = list->capacity * sizeof(DxfGroup);
    for (const DxfTextChunk *c = list->texts; c; c = c->next)
        n += sizeof(DxfTextChunk) + c->size;
    return n;
}

char *dxf_groups_store(DxfGroupList *list, const char *text, size_t len)
{
    DxfTextChunk *c = list->texts;
    // Only the newest chunk is tried, so room left in older ones stays unused. The extra byte is
    // for the closing zero: a text of 4 characters needs 5 bytes free.
    if (!c || c->size - c->used < len + 1)
        c = chunk_add(list, len + 1);
    char *dst = chunk_data(c) + c->used;
    // With len 0 the text pointer may be null, which memcpy must not be given.
    if (len)
        std::memcpy(dst, text, len);
    dst[len] = 0;
    c->used += len + 1;
    return dst;
}

void dxf_groups_reserve(DxfGroupList *list, uint64_t groups, size_t text_bytes)
{
    if (list->count + groups > list->capacity) {
        // Grows to the exact total instead of doubling, which suits a caller that knows how many
        // groups will follow.
        list->items = static_cast<DxfGroup *>(mem_realloc_checked(list->items, (list->count + groups) * sizeof(DxfGroup)));
        list->capacity = list->count + groups;
    }
    DxfTextChunk *c = list->texts;
    // The room must lie in one chunk, since a text is never split and only the newest chunk is
    // filled. With text_bytes 0 no chunk is added.
    if (text_bytes && (!c || c->size - c->used < text_bytes))
        chunk_add(list, text_bytes, true);
}

void dxf_groups_push_n(DxfGroupList *list, int32_t code, const char *text, size_t len)
{
    groups_grow(list, list->count + 1);
    DxfGroup *g = &list->items[list->count++];
    g->code = code;
    g->value = dxf_groups_store(list, text, len);
}

void dxf_groups_push(DxfGroupList *list, int32_t code, const char *text)
{
    if (!text)
        text = "";
    dxf_groups_push_n(list, code, text, std::strlen(text));
}

void dxf_groups_insert(DxfGroupList *list, uint64_t at, int32_t code, const char *text)
{
    if (at > list->count)
        at = list->count;
    if (!text)
        text = "";
    // The text is copied into a chunk before the array grows or shifts. Chunks never move, so v
    // stays good through both steps.
    char *v = dxf_groups_store(list, text, std::strlen(text));
    groups_grow(list, list->count + 1);
    // Opens a gap by moving the tail up one place; the ranges overlap, hence memmove. With 5
    // groups and at 2, groups 2 to 4 move to 3 to 5.
    std::memmove(list->items + at + 1, list->items + at, (list->count - at) * sizeof(DxfGroup));
    list->items[at].code = code;
    list->items[at].value = v;
    ++list->count;
}

void dxf_groups_erase(DxfGroupList *list, uint64_t at, uint64_t n)
{
    if (at >= list->count)
        return;
    // Compared by subtraction, because at + n could overflow for a huge n meant as "to the end".
    if (n > list->count - at)
        n = list->count - at;
    std::memmove(list->items + at, list->items + at + n, (list->count - at - n) * sizeof(DxfGroup));
    // The array keeps its capacity and the erased texts keep their bytes in the chunks until the
    // list is freed.
    list->count -= n;
}

void dxf_groups_set(DxfGroupList *list, uint64_t i, const char *text)
{
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    // The index is not checked: i must be below count.
    DxfGroup *g = &list->items[i];
    // Every value lives in this list's own storage, so a text that fits is overwritten in place.
    if (g->value && std::strlen(g->value) >= len) {
        // memmove allows text to point into the very value being replaced. The room is judged by
        // the current length, not the original one: after "12.5" is replaced by "7", writing
        // "12.5" again takes new storage.
        std::memmove(g->value, text, len + 1);
        return;
    }
    g->value = dxf_groups_store(list, text, len);
}

void dxf_groups_free(DxfGroupList *list)
{
    DxfTextChunk *c = list->texts;
    while (c) {
        // The link has to be read before the chunk that holds it is freed.
        DxfTextChunk *next = c->next;
        free(c);
        c = next;
    }
    free(list->items);
    *list = DxfGroupList{};
}

DxfGroupList dxf_groups_clone(const DxfGroupList *list)
{
    DxfGroupList c{};
    if (list->count == 0)
        return c;
    // Measures all texts with their closing zeros first, so that the copy needs one array and one
    // chunk of exact size. Texts "LINE" and "5A" need 5 + 3 = 8 bytes.
    size_t total = 0;
    for (uint64_t i = 0; i < list->count; ++i)
        total += std::strlen(list->items[i].value ? list->items[i].value : "") + 1;
    dxf_groups_reserve(&c, list->count, total);
    for (uint64_t i = 0; i < list->count; ++i) {
        const char *v = list->items[i].value ? list->items[i].value : "";
        dxf_groups_push_n(&c, list->items[i].code, v, std::strlen(v));
    }
    return c;
}

// The result points into the list, so it lasts no longer than the list, and a later dxf_groups_set
// on that group may overwrite it. The default is handed back as given, null included.
const char *dxf_groups_find(const DxfGroupList *list, int32_t code, const char *default_text)
{
    for (uint64_t i = 0; i < list->count; ++i)
        if (list->items[i].code == code)
            return list->items[i].value;
    return default_text;
}

void dxf_group_set_real(DxfGroupList *list, uint64_t i, double value)
{
    char buf[64];
    // to_chars ignores the locale, so the decimal point is a dot whatever the user's settings. It
    // writes no closing zero, hence the byte held back at the end of the buffer.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::general, 15);
    if (r.ec != std::errc())
        snprintf(buf, sizeof buf, "%.15g", value);
    else
        *r.ptr = 0;
    dxf_groups_set(list, i, buf);
}

void dxf_group_set_handle(DxfGroupList *list, uint64_t i, uint64_t handle)
{
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf - 1, handle, 16);
    *r.ptr = 0;
    // to_chars writes hexadecimal in lower case; 431 comes out as "1af" and is stored as "1AF".
    for (char *p = buf; p < r.ptr; ++p)
        if (*p >= 'a' && *p <= 'f')
            *p = char(*p - 'a' + 'A');
    dxf_groups_set(list, i, buf);
}

uint64_t dxf_handle_parse(const char *text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    uint64_t v = 0;
    for (;; ++text) {
        char c = *text;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Each digit shifts the value by four bits: "1AF" goes 0x1, 0x1A, 0x1AF. Beyond 16 digits
        // the leading ones fall off the top. The first character that is not a hex digit ends the
        // number.
        v = (v << 4) | uint64_t(d);
    }
    return v;
}

uint64_t kept_record_handle(const KeptRecord *record)
{
    const char *type = dxf_groups_find(&record->groups, 0, "");
    // In DXF a DIMSTYLE table entry carries its handle in group 105, unlike other records, which
    // use group 5.
    int32_t code = strcmp(type, "DIMSTYLE") == 0 ? 105 : 5;
    const char *h = dxf_groups_find(&record->groups, code, nullptr);
    return h ? dxf_handle_parse(h) : 0;
}

// Scans the records in order and stops at the first match, even if that one has no handle, in
// which case the result is 0. kept_table_index_handle gives the same answer without the scan.
uint64_t kept_table_handle(const Drawing *d, const char *table, const char *type, const char *name)
{
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord *r = &d->kept_records[i];
        if (strcmp(r->section, "TABLES") != 0 || strcmp(r->table, table) != 0)
            continue;
        if (strcmp(dxf_groups_find(&r->groups, 0, ""), type) != 0)
            continue;
        if (str_compare_nocase(dxf_groups_find(&r->groups, 2, ""), name) != 0)
            continue;
        const char *h = dxf_groups_find(&r->groups, strcmp(type, "DIMSTYLE") == 0 ? 105 : 5, nullptr);
        return h ? dxf_handle_parse(h) : 0;
    }
    return 0;
}

namespace {

uint64_t kept_table_key(const char *table, const char *type, const char *name)
{
    // The hash ignores case in all three parts, while kept_table_matches ignores it only in the
    // name. Keys that match therefore hash alike, as probing requires; those differing only in the
    // case of table or type merely share a probe chain and are told apart there.
    return str_hash_nocase(name) * 31 + str_hash_nocase(table) * 7 + str_hash_nocase(type);
}

bool kept_table_matches(const KeptRecord *r, const char *table, const char *type, const char *name)
{
    return strcmp(r->table, table) == 0 && strcmp(dxf_groups_find(&r->groups, 0, ""), type) == 0 &&
           str_compare_nocase(dxf_groups_find(&r->groups, 2, ""), name) == 0;
}

}  // namespace

void kept_table_index_build(KeptTableIndex *index, const Drawing *d)
{
    // Counts the entries first to size the table at no less than twice their number: 8 entries fit
    // in 16 slots, 9 need 32. At least half the slots thus stay empty, which is what ends the
    // probing here and in kept_table_index_find.
    uint64_t n = 0;
    for (uint64_t i = 0; i < d->kept_count; ++i)
        if (strcmp(d->kept_records[i].section, "TABLES") == 0)
            ++n;
    uint64_t size = 16;
    while (size < 2 * n)
        size <<= 1;
    // Any earlier slots are overwritten, not freed, so a built index must go through
    // kept_table_index_free before it is built again.
    index->slots = static_cast<const KeptRecord **>(mem_calloc_checked(size, sizeof(KeptRecord *)));
    index->slot_count = size;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord *r = &d->kept_records[i];
        if (strcmp(r->section, "TABLES") != 0)
            continue;
        const char *type = dxf_groups_find(&r->groups, 0, "");
        const char *name = dxf_groups_find(&r->groups, 2, "");
        uint64_t k = kept_table_key(r->table, type, name) & (size - 1);
        // Linear probing: step to the next slot, wrapping by the mask, until an empty slot or an
        // equal key turns up. An equal key means a duplicate entry, and the first one is kept.
        while (index->slots[k] && !kept_table_matches(index->slots[k], r->table, type, name))
            k = (k + 1) & (size - 1);
        if (!index->slots[k])
            index->slots[k] = r;
    }
}

const KeptRecord *kept_table_index_find(const KeptTableIndex *index, const char *table, const char *type,
                                        const char *name)
{
    // A zeroed or freed index has no slots; without this test the mask would wrap and null would
    // be read.
    if (!index->slot_count)
        return nullptr;
    uint64_t mask = index->slot_count - 1;
    for (uint64_t k = kept_table_key(table, type, name) & mask; index->slots[k]; k = (k + 1) & mask)
        if (kept_table_matches(index->slots[k], table, type, name))
            return index->slots[k];
    return nullptr;
}

uint64_t kept_table_index_handle(const KeptTableIndex *index, const char *table, const char *type,
                                 const char *name)
{
    const KeptRecord *r = kept_table_index_find(index, table, type, name);
    if (!r)
        return 0;
    const char *h = dxf_groups_find(&r->groups, strcmp(type, "DIMSTYLE") == 0 ? 105 : 5, nullptr);
    return h ? dxf_handle_parse(h) : 0;
}

void kept_table_index_free(KeptTableIndex *index)
{
    free(index->slots);
    index->slots = nullptr;
    index->slot_count = 0;
}

KeptRecord kept_record_clone(const KeptRecord *record)
{
    // The record starts uninitialised and every field is filled below, so a field added to
    // KeptRecord has to be copied here as well.
    KeptRecord c;
    memcpy(c.section, record->section, sizeof c.section);
    memcpy(c.table, record->table, sizeof c.table);
    c.groups = dxf_groups_clone(&record->groups);
    return c;
}

void kept_record_free(KeptRecord *record)
{
    dxf_groups_free(&record->groups);
}

PreservedRecord *preserved_new(const char *dxf_type)
{
    // Zeroed memory already means empty lists, verbatim off and held alone.
    PreservedRecord *p = static_cast<PreservedRecord *>(mem_calloc_checked(1, sizeof(PreservedRecord)));
    p->dxf_type.chars = str_intern(dxf_type ? dxf_type : "", kNameSize - 1);
    return p;
}

namespace {

// A new record with the type, verbatim flag and groups of another; no owned entities.
PreservedRecord *preserved_copy_head(const PreservedRecord *record)
{
    // The share count stays 0 from the zeroed memory and must not be copied: the new record has
    // one holder.
    PreservedRecord *c = static_cast<PreservedRecord *>(mem_calloc_checked(1, sizeof(PreservedRecord)));
    c->dxf_type = record->dxf_type;
    c->verbatim = record->verbatim;
    c->groups = dxf_groups_clone(&record->groups);
    return c;
}

}  // namespace

PreservedRecord *preserved_clone(const PreservedRecord *record)
{
    if (!record)
        return nullptr;
    PreservedRecord *c = preserved_copy_head(record);
    for (uint64_t i = 0; i < record->owned_entities.count; ++i)
        entity_list_append_new(&c->owned_entities, entity_clone(&record->owned_entities.items[i]));
    return c;
}

PreservedRecord *preserved_share(const PreservedRecord *record)
{
    if (!record)
        return nullptr;
    PreservedRecord *r = const_cast<PreservedRecord *>(record);
    // Only the count changes, which is why a const record is accepted. Each share has to be
    // matched by one preserved_free or by an edit that splits off.
    r->shares++;
    return r;
}

// Copy on write. With two holders shares is 1: the caller gets a copy with shares 0 and the old
// record drops to 0, now held alone by the other. Use the returned pointer, as one read from the
// slot earlier may still name the shared record.
PreservedRecord *PreservedSlot::edit()
{
    if (record && record->shares > 0) {
        // Groups copied, sub-entities shared chunk by chunk.
        PreservedRecord *c = preserved_copy_head(record);
        c->owned_entities = entity_list_share(&record->owned_entities);
        record->shares--;
        record = c;
    }
    return record;
}

void preserved_free(const PreservedRecord *record)
{
    if (!record)
        return;
    PreservedRecord *r = const_cast<PreservedRecord *>(record);
    if (r->shares > 0) {
        r->shares--;
        return;
    }
    dxf_groups_free(&r->groups);
    entity_list_free(&r->owned_entities);
    free(r);
}

void preserved_sync_points(EntityRecord *e)
{
    PreservedRecord *p = e->preserved.edit();
    if (!p)
        return;
    if (e->type == ENTITY_POLYLINE) {
        // From here on the polyline is written from the entity's fields, so its groups need no
        // update.
        p->verbatim = 0;
        return;
    }
    if (e->type != ENTITY_SPLINE && e->type != ENTITY_LEADER)
        return;
    uint64_t v = 0;
    const Vertex4 *cur = nullptr;
    for (uint64_t i = 0; i < p->groups.count; ++i) {
        DxfGroup *g = &p->groups.items[i];
        if (g->code == 10) {
            // Each group 10 starts the next vertex, and the 20 and 30 after it belong to that
            // vertex. The walk ends once the vertices run out, leaving later groups as they were.
            if (v >= e->vertex_count)
                return;
            cur = &e->vertices[v++];
            dxf_group_set_real(&p->groups, i, cur->x);
        } else if (cur && g->code == 20) {
            dxf_group_set_real(&p->groups, i, cur->y);
        } else if (cur && g->code == 30) {
            dxf_group_set_real(&p->groups, i, cur->z);
        }
    }
}

void preserved_transform(EntityRecord *e, const Xform *t)
{
    const PreservedRecord *kept = e->preserved;
    // Groups that are not written back hold no geometry: a shared record stays shared.
    if (!kept || (kept->owned_entities.count == 0 && !kept->verbatim))
        return;
    PreservedRecord *p = e->preserved.edit();
    // Scale and turn are read from m[0] and m[1]: with 0 and 2 the scale is 2 and the angle 90
    // degrees. The scale goes to text heights, the angle to text rotation.
    double sx = std::hypot(t->m[0], t->m[1]);
    double rot = std::atan2(t->m[1], t->m[0]) * 180.0 / 3.14159265358979323846;
    for (uint64_t i = 0; i < p->owned_entities.count; ++i) {
        EntityRecord *s = &p->owned_entities.items[i];
        if (s->type == ENTITY_TEXT) {
            s->p0 = xform_apply(t, s->p0);
            s->text_height *= sx;
            s->rotation += rot;
        } else {
            s->p0 = xform_apply(t, s->p0);
            s->p1 = xform_apply(t, s->p1);
            for (uint64_t k = 0; k < s->vertex_count; ++k) {
                Vertex4 *v = &s->vertices[k];
                Vec3 q = xform_apply(t, Vec3{v->x, v->y, v->z});
                v->x = q.x;
                v->y = q.y;
                v->z = q.z;
            }
        }
    }
    if (!p->verbatim)
        return;
    if (strcmp(p->dxf_type, "LWPOLYLINE") == 0) {
        // The record is now written from the entity's fields, so the coordinates in its groups are
        // left untransformed.
        p->verbatim = 0;
        return;
    }
    bool direction_11 = e->type == ENTITY_RAY || e->type == ENTITY_XLINE || e->type == ENTITY_MTEXT;
    // This pointer stays good through the loop because dxf_group_set_real swaps texts and never
    // moves the array. The indices are kept beside gy and gz since that call takes an index.
    DxfGroup *g = p->groups.items;
    uint64_t n = p->groups.count;
    for (uint64_t i = 0; i < n; ++i) {
        int32_t c = g[i].code;
        if (c < 10 || c > 13)
            continue;
        DxfGroup *gy = nullptr, *gz = nullptr;
        uint64_t iy = 0, iz = 0;
        // Looks for the y and z partners of this x, 20 and 30 for a 10, and stops at the next
        // group with the same code, which starts another point. A missing partner counts as 0 and
        // is not added.
        for (uint64_t k = i + 1; k < n && g[k].code != c; ++k) {
            if (!gy && g[k].code == c + 10) {
                gy = &g[k];
                iy = k;
            } else if (!gz && g[k].code == c + 20) {
                gz = &g[k];
                iz = k;
            }
        }
        // All three numbers are read before any is written back, since each result may depend on
        // all of them.
        Vec3 q{strtod(g[i].value, nullptr), gy ? strtod(gy->value, nullptr) : 0.0,
               gz ? strtod(gz->value, nullptr) : 0.0};
        if (c == 10 || (c == 11 && !direction_11)) {
            q = xform_apply(t, q);
        } else if (c == 11) {
            q = xform_apply_vector(t, q);
            double len = vec3_length(q);
            // A direction is brought back to length 1: (2, 0, 0) becomes (1, 0, 0). One that
            // shrank to nearly nothing is left alone to avoid dividing by zero.
            if (len > 1e-12)
                q = vec3_scale(1.0 / len, q);
        } else {
            q = xform_apply_vector(t, q);
        }
        dxf_group_set_real(&p->groups, i, q.x);
        if (gy)
            dxf_group_set_real(&p->groups, iy, q.y);
        if (gz)
            dxf_group_set_real(&p->groups, iz, q.z);
    }
    if (e->type == ENTITY_MTEXT || e->type == ENTITY_ATTRIB || e->type == ENTITY_ATTDEF) {
        for (uint64_t i = 0; i < n; ++i)
            if (g[i].code == 40 || g[i].code == 41)
                dxf_group_set_real(&p->groups, i, strtod(g[i].value, nullptr) * sx);
    }
}

void preserved_remap_owner(EntityRecord *e, uint64_t old_handle, uint64_t new_handle)
{
    PreservedRecord *p = e->preserved.edit();
    if (!p)
        return;
    for (uint64_t i = 0; i < p->groups.count; ++i) {
        DxfGroup *g = &p->groups.items[i];
        // Compares values, not texts, so "01A" and "1A" are the same handle. An old_handle of 0
        // would also match texts without any hex digit.
        if ((g->code == 330 || g->code == 1005) && dxf_handle_parse(g->value) == old_handle)
            dxf_group_set_handle(&p->groups, i, new_handle);
    }
}

namespace {

// Keeps one huge handle in a drawing from pushing the counter to where it would wrap around.
constexpr uint64_t kHandleCeiling = ~uint64_t(0) - 1024;  // handles at or above are ignored

void raise_floor(uint64_t h, uint64_t *floor)
{
    // The floor is the lowest number above the handles seen: 0x2F0 raises 0x100 to 0x2F1, while
    // 0x50 changes nothing.
    if (h >= *floor && h < kHandleCeiling)
        *floor = h + 1;
}

void raise_floor_list(const EntityList *list, uint64_t *floor)
{
    for (uint64_t i = 0; i < list->count; ++i)
        raise_floor(list->items[i].dxf_handle, floor);
}

void rewrite_handles(DxfGroupList *groups, uint64_t old_entity, uint64_t new_entity,
                     const std::unordered_map<uint64_t, uint64_t> &map)
{
    for (uint64_t i = 0; i < groups->count; ++i) {
        DxfGroup *g = &groups->items[i];
        if (g->code != 5 && g->code != 330 && g->code != 350 && g->code != 360 && g->code != 1005)
            continue;
        uint64_t h = dxf_handle_parse(g->value);
        // An entity that had no handle passes 0, and without the first test each "0" reference
        // would be turned into the new entity. Handles found neither here nor in the map keep
        // their text, so they go on naming the same objects.
        if (old_entity != 0 && h == old_entity) {
            dxf_group_set_handle(groups, i, new_entity);
            continue;
        }
        auto it = map.find(h);
        if (it != map.end())
            dxf_group_set_handle(groups, i, it->second);
    }
}

} // namespace

namespace {

// Kept records of a source drawing by DXF handle: the first OBJECTS record and the first of any section.
struct KeptIndex {
    // Both maps hold positions in src->kept_records rather than pointers, so they survive a move
    // of that array.
    std::unordered_map<uint64_t, uint64_t> objects;
    std::unordered_map<uint64_t, uint64_t> any;
};

KeptIndex *batch_index(XdictionaryCloneBatch *batch)
{
    if (!batch->index) {
        KeptIndex *index = new KeptIndex;
        const Drawing *src = batch->src;
        for (uint64_t i = 0; i < src->kept_count; ++i) {
            uint64_t h = kept_record_handle(&src->kept_records[i]);
            // emplace leaves an existing entry alone, so the first record with a handle wins.
            index->any.emplace(h, i);
            if (strcmp(src->kept_records[i].section, "OBJECTS") == 0)
                index->objects.emplace(h, i);
        }
        batch->index = index;
    }
    return static_cast<KeptIndex *>(batch->index);
}

const KeptRecord *index_find(const Drawing *src, const std::unordered_map<uint64_t, uint64_t> &map, uint64_t h)
{
    auto it = map.find(h);
    return it == map.end() ? nullptr : &src->kept_records[it->second];
}

} // namespace

void xdictionary_clone_batch_begin(XdictionaryCloneBatch *batch, Drawing *dst, const Drawing *src)
{
    batch->dst = dst;
    batch->src = src;
    batch->next = 0;
    batch->index = nullptr;
}

void xdictionary_clone_batch_end(XdictionaryCloneBatch *batch)
{
    // The cast is needed for the destructor to run, as index is a void pointer. Clearing it makes
    // a second end harmless.
    delete static_cast<KeptIndex *>(batch->index);
    batch->index = nullptr;
}

void xdictionary_clone(Drawing *dst, const Drawing *src, EntityRecord *e)
{
    // Spares the scan of dst when there is nothing to renumber. Each call here scans dst afresh,
    // so many entities are better served by one batch.
    if (!e->preserved && !e->dxf_handle)
        return;
    XdictionaryCloneBatch batch;
    xdictionary_clone_batch_begin(&batch, dst, src);
    xdictionary_clone_batch(&batch, e);
    xdictionary_clone_batch_end(&batch);
}

void xdictionary_clone_batch(XdictionaryCloneBatch *batch, EntityRecord *e)
{
    // edit gives the entity its own record, so the new handles written below do not show up in
    // other holders.
    PreservedRecord *p = e->preserved.edit();
    if (!p && !e->dxf_handle)
        return;
    Drawing *dst = batch->dst;
    const Drawing *src = batch->src;
    // Done once per batch: the counter starts above the handles of dst's kept records, entities
    // and block entities, and no lower than 0x100.
    if (batch->next == 0) {
        uint64_t floor = 0x100;
        for (uint64_t i = 0; i < dst->kept_count; ++i)
            raise_floor(kept_record_handle(&dst->kept_records[i]), &floor);
        raise_floor_list(&dst->entities, &floor);
        for (uint64_t b = 0; b < dst->block_count; ++b)
            raise_floor_list(&dst->blocks[b].entities, &floor);
        batch->next = floor;
    }
    uint64_t &next = batch->next;
    uint64_t entity_handle = next++;
    uint64_t old_entity = e->dxf_handle;
    if (!p) {
        // A plain record keeps only its handle: the copy takes a new one.
        e->dxf_handle = entity_handle;
        return;
    }

    std::vector<uint64_t> queue;
    std::unordered_map<uint64_t, uint64_t> map;
    // A handle gets its new number as soon as it is queued, before its object is copied, so
    // references in either direction can be resolved. The map also stops cycles and repeats. Past
    // the limit a handle is neither queued nor mapped.
    auto enqueue = [&](uint64_t h) {
        if (h == 0 || map.count(h) || queue.size() >= kXdictionaryQueueLimit)
            return;
        queue.push_back(h);
        map[h] = next++;
    };
    bool in_xdict = false;
    for (uint64_t i = 0; i < p->groups.count; ++i) {
        const DxfGroup *g = &p->groups.items[i];
        if (g->code == 102) {
            // Group 102 both opens and closes an application section, so any other 102 text, such
            // as "}", ends the dictionary part. A 360 outside it is not followed.
            in_xdict = strcmp(g->value, "{ACAD_XDICTIONARY") == 0;
            continue;
        }
        if (in_xdict && g->code == 360)
            enqueue(dxf_handle_parse(g->value));
    }

    std::vector<KeptRecord> copies;
    if (!queue.empty()) {
        KeptIndex *index = batch_index(batch);
        // Walked by index because enqueue appends to the queue during the loop, which could
        // invalidate iterators.
        for (size_t qi = 0; qi < queue.size(); ++qi) {
            uint64_t old = queue[qi];
            const KeptRecord *r = index_find(src, index->objects, old);
            if (!r)
                continue;
            copies.push_back(kept_record_clone(r));
            for (uint64_t i = 0; i < r->groups.count; ++i) {
                const DxfGroup *g = &r->groups.items[i];
                uint64_t h = dxf_handle_parse(g->value);
                if (g->code == 360) {
                    enqueue(h);
                } else if (g->code == 350 && h != 0) {
                    const KeptRecord *owned = index_find(src, index->any, h);
                    // A 360 is followed outright, but a 350 only if the target's first 330 names
                    // this object as its owner. Otherwise the copy keeps pointing at the existing
                    // object.
                    if (owned && dxf_handle_parse(dxf_groups_find(&owned->groups, 330, "0")) == old)
                        enqueue(h);
                }
            }
        }
    }

    // Rewriting waits until the walk is over and the map is complete: a dictionary names its
    // children by 360 and they name it back by 330.
    for (KeptRecord &c : copies)
        rewrite_handles(&c.groups, old_entity, entity_handle, map);
    rewrite_handles(&p->groups, old_entity, entity_handle, map);
    e->dxf_handle = entity_handle;
    // Appended last, because when dst and src are one drawing, growing its kept records during the
    // walk could move the array that r points into.
    for (KeptRecord &c : copies)
        drawing_append_kept(dst, c);
}

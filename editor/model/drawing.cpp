// Drawing defaults, deep copy and release; layer and block tables.
#include "model/drawing.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "model/hatch_data.h"
#include "model/memory.h"
#include "model/name_slots.h"
#include "model/pline_fit.h"

// Layer, block and kept-record arrays grow in powers of two: an array holding n records always has
// room for table_room(n), so a file with tens of thousands of layers is not copied once per layer.
static uint64_t table_room(uint64_t n)
{
    return n == 0 ? 0 : std::max<uint64_t>(8, std::bit_ceil(n));
}

template <class T>
static T *table_grow(T *records, uint64_t count)
{
    if (count + 1 <= table_room(count))
        return records;
    return static_cast<T *>(mem_realloc_checked(records, table_room(count + 1) * sizeof(T)));
}

// The kept-record table: a header with its holders' count and room, then the records.
struct KeptTable {
    uint64_t refs;
    uint64_t room;
    uint64_t bytes;  // heap bytes of the records' groups as last measured; UINT64_MAX = not known
};

static KeptTable *kept_table(const Drawing *d)
{
    return d->kept_records ? reinterpret_cast<KeptTable *>(const_cast<KeptRecord *>(d->kept_records)) - 1 : nullptr;
}

static KeptRecord *kept_table_new(uint64_t room)
{
    KeptTable *t = static_cast<KeptTable *>(mem_alloc_checked(sizeof(KeptTable) + room * sizeof(KeptRecord)));
    t->refs = 1;
    t->room = room;
    t->bytes = UINT64_MAX;
    return reinterpret_cast<KeptRecord *>(t + 1);
}

static void kept_table_release(Drawing *d)
{
    KeptTable *t = kept_table(d);
    if (t && --t->refs == 0) {
        KeptRecord *r = reinterpret_cast<KeptRecord *>(t + 1);
        for (uint64_t i = 0; i < d->kept_count; ++i)
            kept_record_free(&r[i]);
        free(t);
    }
    d->kept_records = nullptr;
}

KeptRecord *drawing_kept_edit(Drawing *d)
{
    KeptTable *t = kept_table(d);
    if (!t)
        return nullptr;
    if (t->refs > 1) {
        KeptRecord *c = kept_table_new(t->room);
        for (uint64_t i = 0; i < d->kept_count; ++i)
            c[i] = kept_record_clone(&d->kept_records[i]);
        t->refs--;
        d->kept_records = c;
    }
    kept_table(d)->bytes = UINT64_MAX;  // the caller may change the records
    return const_cast<KeptRecord *>(d->kept_records);
}

void drawing_kept_adopt(Drawing *d, KeptRecord *records, uint64_t count)
{
    kept_table_release(d);
    d->kept_count = 0;
    if (!records || count == 0) {
        free(records);
        return;
    }
    KeptRecord *c = kept_table_new(table_room(count));
    memcpy(static_cast<void *>(c), records, count * sizeof(KeptRecord));
    free(records);
    d->kept_records = c;
    d->kept_count = count;
}

void drawing_init(Drawing *d)
{
    memset(d, 0, sizeof *d);
    linetypes_standard(d);
    d->ltscale = 1.0;
    layer_ensure(d, "0", 7);
    d->wipeout_frame = 1;
    d->ambient = 0.3;
    d->diffuse = 0.7;
    d->light_direction = Vec3{0.267, -0.535, 0.802};
    d->text_style_count = 1;
    d->dim_style_count = 1;
    StyleRecord *t = &d->text_styles[0];
    memset(t, 0, sizeof *t);
    str_copy_bounded(t->name, sizeof t->name, "STANDARD");
    str_copy_bounded(t->font_file, sizeof t->font_file, "Standard.cxf");
    t->text_height = 2.5;
    t->width_factor = 1.0;
    t->size = 1.0;
    t->decimals = 2;
    style_defaults(&d->dim_styles[0]);
    d->change_stamp = 0;
    d->ucs_origin = Vec3{0, 0, 0};
    d->ucs_x_dir = Vec3{1, 0, 0};
    d->ucs_y_dir = Vec3{0, 1, 0};
}

void drawing_free(Drawing *d)
{
    entity_list_free(&d->entities);
    for (uint64_t i = 0; i < d->block_count; ++i)
        entity_list_free(&d->blocks[i].entities);
    kept_table_release(d);
    free(d->blocks);
    free(d->layers);
    free(d->layer_slots);
    memset(d, 0, sizeof *d);
}

namespace {

uint64_t entity_owned_bytes(const EntityRecord &e);

uint64_t list_bytes(const EntityList &l)
{
    uint64_t n = l.capacity * sizeof(EntityRecord);
    for (uint64_t i = 0; i < l.count; ++i)
        n += entity_owned_bytes(l.items[i]);
    return n;
}

uint64_t entity_owned_bytes(const EntityRecord &e)
{
    if (entity_owns_nothing(&e))
        return 0;
    uint64_t n = e.vertex_count * sizeof(Vertex4);
    if (e.side.record)
        n += sizeof(EntitySide) + (e.side->image_path ? strlen(e.side->image_path) + 1 : 0);
    if (e.fit)
        n += sizeof(PlineFitData) + e.fit->record_count * sizeof(PlineVertexData) +
             e.fit->control_count * sizeof(Vertex4);
    if (e.hatch) {
        const HatchData &h = *e.hatch;
        n += sizeof(HatchData) + h.loop_count * sizeof(HatchLoop) + h.line_count * sizeof(HatchPatternLine);
        for (uint64_t i = 0; i < h.loop_count; ++i)
            n += list_bytes(h.loops[i].entities);
        for (uint64_t i = 0; i < h.line_count; ++i)
            n += h.lines[i].dash_count * sizeof(double);
        n += list_bytes(h.display);
    }
    if (e.preserved)
        n += sizeof(PreservedRecord) + dxf_groups_bytes(&e.preserved->groups) +
             list_bytes(e.preserved->owned_entities);
    return n;
}

}  // namespace

uint64_t drawing_bytes(const Drawing *d)
{
    uint64_t n = sizeof(Drawing) + list_bytes(d->entities) + d->layer_count * sizeof(LayerRecord) +
                 d->block_count * sizeof(BlockDefinition) + d->kept_count * sizeof(KeptRecord);
    for (uint64_t i = 0; i < d->block_count; ++i)
        n += list_bytes(d->blocks[i].entities);
    for (uint64_t i = 0; i < d->kept_count; ++i)
        n += dxf_groups_bytes(&d->kept_records[i].groups);
    return n;
}

uint64_t drawing_mark_chunks(const Drawing *d)
{
    const uint64_t mark = entity_list_mark_new();
    entity_list_mark(&d->entities, mark);
    for (uint64_t i = 0; i < d->block_count; ++i)
        entity_list_mark(&d->blocks[i].entities, mark);
    return mark;
}

uint64_t drawing_shared_bytes(const Drawing *d, uint64_t live_mark)
{
    auto owned = [](const EntityRecord *e) { return entity_owned_bytes(*e); };
    uint64_t n = sizeof(Drawing) + entity_list_shared_bytes(&d->entities, owned, live_mark) +
                 d->layer_count * sizeof(LayerRecord) + d->block_count * sizeof(BlockDefinition);
    for (uint64_t i = 0; i < d->block_count; ++i)
        n += entity_list_shared_bytes(&d->blocks[i].entities, owned, live_mark);
    if (KeptTable *t = kept_table(d)) {
        // A shared table no longer changes, so its size is measured once.
        if (t->bytes == UINT64_MAX || t->refs == 1) {
            uint64_t bytes = t->room * sizeof(KeptRecord);
            for (uint64_t i = 0; i < d->kept_count; ++i)
                bytes += dxf_groups_bytes(&d->kept_records[i].groups);
            t->bytes = bytes;
        }
        n += t->bytes / (live_mark == UINT64_MAX ? 1 : t->refs);
    }
    return n;
}

Drawing *drawing_clone(const Drawing *d)
{
    Drawing *c = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    memcpy(c, d, sizeof *c);
    c->entities = EntityList{};
    c->layers = nullptr;
    c->blocks = nullptr;
    c->kept_records = nullptr;
    c->layer_slots = nullptr;
    c->layer_slot_count = 0;
    c->layer_slots_of = nullptr;
    c->layer_slots_indexed = 0;
    if (KeptTable *t = kept_table(d)) {
        t->refs++;
        c->kept_records = d->kept_records;
    }
    if (d->layer_count > 0) {
        c->layers = static_cast<LayerRecord *>(mem_alloc_checked(table_room(d->layer_count) * sizeof(LayerRecord)));
        memcpy(c->layers, d->layers, d->layer_count * sizeof(LayerRecord));
    }
    layer_index_rebuild(c);
    c->entities = entity_list_share(&d->entities);
    if (d->block_count > 0) {
        c->blocks = static_cast<BlockDefinition *>(mem_calloc_checked(table_room(d->block_count), sizeof(BlockDefinition)));
        for (uint64_t i = 0; i < d->block_count; ++i) {
            memcpy(c->blocks[i].name, d->blocks[i].name, sizeof c->blocks[i].name);
            c->blocks[i].base_point = d->blocks[i].base_point;
            c->blocks[i].entities = entity_list_share(&d->blocks[i].entities);
        }
    }
    return c;
}

namespace {

bool layer_index_current(const Drawing *d)
{
    return d->layer_slot_count && d->layer_slots_of == d->layers && d->layer_slots_indexed == d->layer_count;
}

void layer_index_put(Drawing *d, uint64_t i)
{
    name_slots_put(d->layer_slots, d->layer_slot_count, i, [d](uint64_t j) { return d->layers[j].name; });
}

}  // namespace

void layer_index_rebuild(Drawing *d)
{
    uint64_t size = 16;
    while (size < 2 * (d->layer_count + 1))
        size <<= 1;
    if (size != d->layer_slot_count) {
        free(d->layer_slots);
        d->layer_slots = static_cast<int32_t *>(mem_calloc_checked(size, sizeof(int32_t)));
        d->layer_slot_count = size;
    } else {
        memset(d->layer_slots, 0, size * sizeof(int32_t));
    }
    for (uint64_t i = 0; i < d->layer_count; ++i)
        layer_index_put(d, i);
    d->layer_slots_of = d->layers;
    d->layer_slots_indexed = d->layer_count;
}

int32_t layer_lookup(const Drawing *d, const char *name)
{
    if (layer_index_current(d)) {
        return name_slots_find(d->layer_slots, d->layer_slot_count, name,
                               [d](uint64_t j) { return d->layers[j].name; });
    }
    for (uint64_t i = 0; i < d->layer_count; ++i)
        if (str_compare_nocase(d->layers[i].name, name) == 0)
            return int32_t(i);
    return -1;
}

int32_t layer_ensure(Drawing *d, const char *name, int32_t colour)
{
    // Compare the name as it would be stored, so a long name finds its own layer again.
    char stored[kNameSize];
    str_copy_bounded(stored, sizeof stored, name);
    if (!layer_index_current(d))
        layer_index_rebuild(d);
    int32_t found = layer_lookup(d, stored);
    if (found >= 0)
        return found;
    d->layers = table_grow(d->layers, d->layer_count);
    LayerRecord *l = &d->layers[d->layer_count];
    memset(l, 0, sizeof *l);
    str_copy_bounded(l->name, sizeof l->name, stored);
    l->on = 1;
    l->colour = (colour >= 1 && colour <= 255) ? colour : 7;
    l->material = material_default();
    str_copy_bounded(l->linetype, sizeof l->linetype, "CONTINUOUS");
    int32_t index = int32_t(d->layer_count++);
    if (2 * (d->layer_count + 1) > d->layer_slot_count) {
        layer_index_rebuild(d);
    } else {
        layer_index_put(d, uint64_t(index));
        d->layer_slots_of = d->layers;
        d->layer_slots_indexed = d->layer_count;
    }
    return index;
}

int32_t block_lookup(const Drawing *d, const char *name)
{
    for (uint64_t i = 0; i < d->block_count; ++i)
        if (str_compare_nocase(d->blocks[i].name, name) == 0)
            return int32_t(i);
    return -1;
}

int32_t block_append(Drawing *d, const char *name, Vec3 base_point)
{
    d->blocks = table_grow(d->blocks, d->block_count);
    BlockDefinition *b = &d->blocks[d->block_count];
    memset(b, 0, sizeof *b);
    str_copy_bounded(b->name, sizeof b->name, name);
    b->base_point = base_point;
    return int32_t(d->block_count++);
}

namespace {

// Per block, once: whether its tree inserts the name, and its height (the longest chain of
// defined blocks below it, kBlockNestingLimit for a cycle).
struct BlockReach {
    const Drawing *d;
    const char *name;
    uint8_t *state;  // 0 not seen, 1 being walked, 2 done
    uint8_t *reaches;
    int *height;
};

void block_reach(BlockReach *r, int32_t b, int level)
{
    r->state[b] = 1;
    const EntityList *list = &r->d->blocks[b].entities;
    int height = 0;
    uint8_t reaches = 0;
    for (uint64_t i = 0; i < list->count && !reaches && height < kBlockNestingLimit; ++i) {
        const EntityRecord *e = &list->items[i];
        if (e->type != ENTITY_INSERT)
            continue;
        if (str_compare_nocase(e->name, r->name) == 0) {
            reaches = 1;
            break;
        }
        int32_t inner = block_lookup(r->d, e->name);
        if (inner < 0)
            continue;
        // Deeper than the limit answers as a cycle would, without walking further.
        if (r->state[inner] == 0 && level < kBlockNestingLimit)
            block_reach(r, inner, level + 1);
        int below = r->state[inner] != 2 ? kBlockNestingLimit : r->height[inner];
        if (below + 1 > height)
            height = below + 1 < kBlockNestingLimit ? below + 1 : kBlockNestingLimit;
        reaches = r->reaches[inner];
    }
    r->reaches[b] = reaches;
    r->height[b] = height;
    r->state[b] = 2;
}

}  // namespace

bool block_references_name(const Drawing *d, int32_t block_index, const char *name, int depth)
{
    // A new block inserted in a space adds one level above this tree.
    if (depth >= kBlockNestingLimit - 1)
        return true;
    if (block_index < 0 || uint64_t(block_index) >= d->block_count)
        return false;
    BlockReach r{d, name, static_cast<uint8_t *>(mem_calloc_checked(d->block_count, 1)),
                 static_cast<uint8_t *>(mem_calloc_checked(d->block_count, 1)),
                 static_cast<int *>(mem_calloc_checked(d->block_count, sizeof(int)))};
    block_reach(&r, block_index, depth);
    bool found = r.reaches[block_index] || depth + r.height[block_index] >= kBlockNestingLimit - 1;
    free(r.state);
    free(r.reaches);
    free(r.height);
    return found;
}

DrawingStatistics drawing_statistics(const Drawing *d)
{
    DrawingStatistics s{};
    s.entity_count = d->entities.count;
    for (uint64_t i = 0; i < d->entities.count; ++i)
        if (d->entities.items[i].type == ENTITY_INSERT)
            ++s.insert_count;
    for (uint64_t i = 0; i < d->block_count; ++i)
        if (d->blocks[i].name[0] != '*')
            ++s.named_block_count;
    return s;
}

void drawing_append_kept(Drawing *d, KeptRecord record)
{
    KeptRecord *r = drawing_kept_edit(d);
    KeptTable *t = kept_table(d);
    if (!t || d->kept_count + 1 > t->room) {
        const uint64_t room = table_room(d->kept_count + 1);
        if (t) {
            t = static_cast<KeptTable *>(mem_realloc_checked(t, sizeof(KeptTable) + room * sizeof(KeptRecord)));
            t->room = room;
            r = reinterpret_cast<KeptRecord *>(t + 1);
        } else {
            r = kept_table_new(room);
        }
        d->kept_records = r;
    }
    r[d->kept_count++] = record;
}

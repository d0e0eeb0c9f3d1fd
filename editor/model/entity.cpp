// Entity defaults, deep copies and destruction, entity lists and the handle counter.
#include "model/entity.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "model/chunk_pool.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/string_pool.h"

// Stores entities bitwise in reference-counted chunks, so copying a list to an empty one costs a
// table of pointers and records are duplicated when a shared chunk is about to change. Appends go
// through one slot finder that grows the table or the small first chunk, and indexing a changeable
// list detaches a shared chunk before handing out a reference. What a record owns moves with its
// bytes, so each path either transfers ownership, deep-copies through the clone functions, or
// drops records without destroying them. The write flag, version and mark in each chunk let caches
// and byte counts skip chunks that stayed the same. The names in this table must keep the order of
// EntityType.
const char *const kEntityTypeNames[kEntityTypeCount] = {
    "LINE",  "CIRCLE", "ARC",   "ELLIPSE", "POLYLINE", "TEXT",     "INSERT", "POINT",
    "DIMENSION", "3DFACE", "MESH", "HATCH", "SPLINE", "MTEXT",  "ATTRIB", "ATTDEF",
    "RAY",   "XLINE",  "LEADER", "PROXY",  "VIEWPORT", "IMAGE",   "WIPEOUT",
};

uint64_t next_entity_handle = 1;

const char *entity_type_name(int32_t type)
{
    // Type values outside the enum are caught here, before they can index past the table.
    if (type < 0 || type >= kEntityTypeCount)
        return "PROXY";
    return kEntityTypeNames[type];
}

namespace {
const EntitySide kNoSide{};
}

const EntitySide *EntitySideSlot::operator->() const
{
    // The fallback is one shared constant record, so reads need no null check and allocate
    // nothing. Changes have to go through edit().
    return record ? record : &kNoSide;
}

EntitySide *EntitySideSlot::edit()
{
    // The raw allocation is filled from the defaults, which gives unit scales and a null
    // image_path that entity_destroy can free.
    if (!record) {
        record = static_cast<EntitySide *>(mem_alloc_checked(sizeof(EntitySide)));
        *record = kNoSide;
    }
    return record;
}

EntityRecord entity_init(EntityType type, int32_t layer)
{
    EntityRecord e;
    // Zeroing makes all owning pointers null and the counts and handles 0, so a new record passes
    // entity_owns_nothing and can be copied bitwise. Pooled texts left null read as an empty
    // string.
    memset(&e, 0, sizeof e);
    e.type = type;
    e.layer = layer;
    // The two default names are interned on the first call and their pointers reused, so creating
    // many records does not search the pool each time.
    static const char *const bylayer = str_intern("BYLAYER", kNameSize - 1);
    static const char *const standard = str_intern("STANDARD", kNameSize - 1);
    e.linetype.chars = bylayer;
    e.linetype_scale = 1.0;
    e.lineweight = -1;
    // A full turn in radians, so a record given only a centre and radius is a whole circle.
    e.sweep = 6.283185307179586;
    e.text_height = 2.5;
    e.style.chars = standard;
    e.normal = Vec3{0, 0, 1};
    return e;
}

void entity_set_scales(EntityRecord *e, double x, double y, double z)
{
    // Unit scales are already what a missing side record reads as, so nothing is allocated. A
    // record that has a side record is still written, since its old scales may differ from 1.
    if (!e->side.record && x == 1 && y == 1 && z == 1)
        return;
    EntitySide *s = e->side.edit();
    s->scale_x = x;
    s->scale_y = y;
    s->scale_z = z;
}

void entity_set_text(EntityRecord *e, const char *text)
{
    // The pool limit leaves one byte of kEntityTextSize for the terminating zero. The old text is
    // not freed, as the record does not own it.
    e->text.chars = str_intern(text, kEntityTextSize - 1);
}

void entity_set_name(EntityRecord *e, const char *name)
{
    e->name.chars = str_intern(name, kNameSize - 1);
}

void entity_set_style(EntityRecord *e, const char *style)
{
    e->style.chars = str_intern(style, kNameSize - 1);
}

void entity_set_linetype(EntityRecord *e, const char *linetype)
{
    e->linetype.chars = str_intern(linetype, kNameSize - 1);
}

namespace {

// Full-size chunks live in the chunk pool, smaller first chunks on the heap.
EntityChunk *chunk_new(uint64_t capacity)
{
    // The capacity decides the allocator here and again in chunk_free, so a chunk's capacity must
    // change only together with its memory, as first_chunk_grow does.
    auto *c = static_cast<EntityChunk *>(capacity == kEntityChunkSize
                                             ? chunk_pool_take()
                                             : mem_alloc_checked(sizeof(EntityChunk) + capacity * sizeof(EntityRecord)));
    c->records = reinterpret_cast<EntityRecord *>(c + 1);
    c->refs = 1;
    c->capacity = capacity;
    // A new chunk counts as written with its owned bytes unknown, because the caller is about to
    // fill it.
    c->owned_bytes = UINT64_MAX;
    c->mark = 0;
    c->version = entity_chunk_version_new();
    c->written = 1;
    return c;
}

void chunk_free(EntityChunk *c)
{
    if (c->capacity == kEntityChunkSize)
        chunk_pool_give(c);
    else
        free(c);
}

// The list that holds this storage (items is always an EntityList's first member).
const EntityList *list_of(const EntityChunks *items)
{
    // Works only while items is the first member of EntityList; entity_chunks_detach needs it to
    // reach the record count from the storage alone.
    return reinterpret_cast<const EntityList *>(items);
}

// Records of chunk k that a list of count records uses.
uint64_t chunk_fill(uint64_t count, uint64_t k)
{
    const uint64_t start = k << kEntityChunkShift;
    // With 600 records, chunk 0 gives 256, chunk 2 gives 600 - 512 = 88 and chunk 3 gives 0.
    // Testing the start first keeps the unsigned subtraction from wrapping for chunks that are
    // reserved but empty.
    return count <= start ? 0 : (count - start < kEntityChunkSize ? count - start : kEntityChunkSize);
}

// Lets go of a chunk; the last holder destroys the fill records it used.
void chunk_release(EntityChunk *c, uint64_t fill)
{
    // While another list still holds the chunk, its records and all they own must stay untouched.
    if (--c->refs > 0)
        return;
    EntityRecord *r = c->records;
    for (uint64_t i = 0; i < fill; ++i)
        if (!entity_owns_nothing(&r[i]))
            entity_destroy(&r[i]);
    chunk_free(c);
}

void table_room_for(EntityList *list, uint64_t chunks)
{
    EntityChunks &t = list->items;
    if (chunks <= t.table_room)
        return;
    // Doubling keeps repeated appends cheap: a table of 3 slots asked for 7 goes to 6, then 12.
    // The added slots hold no valid pointers until a chunk is stored, so readers stop at
    // chunk_count.
    uint64_t room = t.table_room ? t.table_room : 1;
    while (room < chunks)
        room *= 2;
    // Caches keyed by the table address are told before the reallocation, while the old address is
    // still valid.
    entity_list_released(t.chunks);
    t.chunks = static_cast<EntityChunk **>(mem_realloc_checked(t.chunks, room * sizeof(EntityChunk *)));
    t.table_room = room;
}

// Grows the first chunk of a list that holds no other in place to cap records (it is made the
// list's own first); a record at *src inside it is found again.
void first_chunk_grow(EntityList *list, uint64_t cap, const EntityRecord **src)
{
    EntityChunks &t = list->items;
    // Moving a shared chunk would leave the other lists with a dangling pointer, so the list first
    // takes its own copy. A source record in the old chunk stays readable, since another list
    // still holds it.
    if (t.chunks[0]->refs > 1)
        entity_chunks_detach(&t, 0);
    EntityChunk *c = t.chunks[0];
    const EntityRecord *old = c->records;
    const bool inside = src && *src >= old && *src < old + list->count;
    // The position is saved as an index because the pointer is useless once the chunk has moved.
    const uint64_t offset = inside ? uint64_t(*src - old) : 0;
    entity_list_released(t.chunks);
    if (cap == kEntityChunkSize) {
        auto *full = static_cast<EntityChunk *>(chunk_pool_take());
        // The pool supplies full-size chunks, so the last growth step cannot be a realloc. The
        // header is copied too, which carries over the reference count and mark; the copied
        // records pointer still names the old memory until it is set again below.
        memcpy(static_cast<void *>(full), c, sizeof(EntityChunk) + c->capacity * sizeof(EntityRecord));
        free(c);
        c = full;
    } else {
        c = static_cast<EntityChunk *>(mem_realloc_checked(c, sizeof(EntityChunk) + cap * sizeof(EntityRecord)));
    }
    c->records = reinterpret_cast<EntityRecord *>(c + 1);
    c->version = entity_chunk_version_new();
    c->written = 1;
    // The list's room grows by the difference, so this must run before the chunk's own capacity is
    // overwritten. Going from 4 to 8 adds 4.
    list->capacity += cap - c->capacity;
    c->capacity = cap;
    t.chunks[0] = c;
    if (inside)
        *src = c->records + offset;
}

// Makes room for one more record and answers its slot (the record at *src is found again if
// it lived in a first chunk that moved).
EntityRecord *append_slot(EntityList *list, const EntityRecord **src)
{
    EntityChunks &t = list->items;
    // Splits the next index into chunk and position: for count 300, k is 1 and at is 44.
    const uint64_t k = list->count >> kEntityChunkShift, at = list->count & kEntityChunkMask;
    if (list->count == list->capacity) {
        // Only a lone, not yet full-size first chunk grows in place. Once it has 256 records, k is
        // 1 and a new full-size chunk is added, so earlier records no longer move.
        if (k == 0 && t.chunk_count == 1) {
            const uint64_t cap = t.chunks[0]->capacity * 2;
            first_chunk_grow(list, cap < kEntityChunkSize ? cap : kEntityChunkSize, src);
        } else {
            table_room_for(list, k + 1);
            const uint64_t cap = k == 0 ? kEntityListFirstCapacity : kEntityChunkSize;
            t.chunks[k] = chunk_new(cap);
            t.chunk_count = k + 1;
            list->capacity += cap;
        }
    }
    EntityChunk *c = t.chunks[k];
    // Room in a shared chunk is not free to use: writing there would change memory the other lists
    // hold. Detaching copies the records before this position and leaves the slot for the caller
    // to fill.
    if (c->refs > 1)
        return &entity_chunks_detach(&t, k)[at];
    c->written = 1;
    return &c->records[at];
}

EntityRecord *append_copy(EntityList *list, const EntityRecord &record)
{
    // The source is tracked by pointer because the record may sit in the very chunk that
    // append_slot moves; reading through the reference afterwards could touch freed memory.
    const EntityRecord *src = &record;
    EntityRecord *slot = append_slot(list, &src);
    if (slot != src)
        memcpy(static_cast<void *>(slot), src, sizeof *slot);
    list->count++;
    return slot;
}

uint64_t fresh_handle()
{
    // A counter of 0 means it has wrapped round. Since 0 stands for no handle and later values
    // would repeat, the process stops instead.
    if (next_entity_handle == 0)
        abort();
    return next_entity_handle++;
}

} // namespace

EntityRecord *entity_chunks_detach(EntityChunks *items, uint64_t k)
{
    EntityChunk *old = items->chunks[k];
    // Copies just the records this list uses. The replacement has the same capacity as the old
    // chunk, so the list's capacity stays right.
    const uint64_t fill = chunk_fill(list_of(items)->count, k);
    EntityChunk *c = chunk_new(old->capacity);
    const EntityRecord *from = old->records;
    EntityRecord *to = c->records;
    // Records that own nothing copy bitwise; the others are copied again over their slots.
    memcpy(static_cast<void *>(to), from, fill * sizeof(EntityRecord));
    // After the bitwise copy, owning records still point at the old chunk's memory. Overwriting
    // them with clones, without destroying them first, leaves the originals to the old chunk.
    for (uint64_t i = 0; i < fill; ++i)
        if (!entity_owns_nothing(&from[i]))
            to[i] = entity_clone_keeping_handles(&from[i]);
    // No check for zero is needed, as callers detach only a chunk with more than one holder.
    old->refs--;
    items->chunks[k] = c;
    return to;
}

EntityRecord *entity_list_append(EntityList *list, const EntityRecord &record)
{
    EntityRecord *slot = append_copy(list, record);
    // The handle is tested in the stored slot, so the caller's record is left unchanged and keeps
    // its 0.
    if (slot->handle == 0)
        slot->handle = fresh_handle();
    return slot;
}

EntityRecord *entity_list_append_new(EntityList *list, const EntityRecord &record)
{
    EntityRecord *slot = append_copy(list, record);
    slot->handle = fresh_handle();
    return slot;
}

void (*entity_list_release_hook)(const void *table) = nullptr;

void entity_list_released(const void *table)
{
    if (table && entity_list_release_hook)
        entity_list_release_hook(table);
}

void entity_list_free(EntityList *list)
{
    EntityChunks &t = list->items;
    // Reserved chunks past the last record have a fill of 0, so their unset memory is never read
    // as records.
    for (uint64_t k = 0; k < t.chunk_count; ++k)
        chunk_release(t.chunks[k], chunk_fill(list->count, k));
    entity_list_released(t.chunks);
    free(t.chunks);
    *list = EntityList{};
}

void entity_destroy(EntityRecord *e)
{
    if (entity_owns_nothing(e))
        return;
    // Each pointer is cleared after its free, and the vertex count with its array, so the record
    // then owns nothing and a second call returns at once.
    pline_fit_free(e->fit);
    e->fit = nullptr;
    hatch_data_free(e->hatch);
    e->hatch = nullptr;
    preserved_free(e->preserved);
    e->preserved = nullptr;
    free(e->vertices);
    e->vertices = nullptr;
    e->vertex_count = 0;
    // The path hangs off the side record, so it has to be freed first.
    if (e->side.record)
        free(e->side.record->image_path);
    free(e->side.record);
    e->side.record = nullptr;
}

namespace {

EntityRecord clone_record(const EntityRecord *e, bool keep_sub_handles)
{
    EntityRecord c;
    // Takes over the plain fields, handles and pooled texts. Until the steps below replace them,
    // the copy's owning pointers are the source's.
    memcpy(&c, e, sizeof c);
    if (entity_owns_nothing(e))
        return c;
    if (e->side.record) {
        c.side.record = static_cast<EntitySide *>(mem_alloc_checked(sizeof(EntitySide)));
        *c.side.record = *e->side.record;
        c.side.record->image_path = mem_strdup_checked(e->side.record->image_path);
    }
    c.vertices = nullptr;
    if (e->vertex_count > 0 && e->vertices) {
        size_t bytes = e->vertex_count * sizeof(Vertex4);
        c.vertices = static_cast<Vertex4 *>(mem_alloc_checked(bytes));
        memcpy(c.vertices, e->vertices, bytes);
    } else {
        // A count without an array would make readers walk a null pointer, so the copy gets 0.
        c.vertex_count = 0;
    }
    c.fit = pline_fit_copy(e->fit);
    // Chunk copies share hatch and kept records, so their sub-entities keep the same handles; an
    // ordinary clone asks for separate ones.
    c.hatch = keep_sub_handles ? hatch_data_share(e->hatch) : hatch_data_copy(e->hatch);
    c.preserved = keep_sub_handles ? preserved_share(e->preserved) : preserved_clone(e->preserved);
    return c;
}

}  // namespace

EntityRecord entity_clone(const EntityRecord *e)
{
    return clone_record(e, false);
}

EntityRecord entity_clone_keeping_handles(const EntityRecord *e)
{
    return clone_record(e, true);
}

EntityList entity_list_share(const EntityList *src)
{
    EntityList l{};
    const EntityChunks &s = src->items;
    if (s.chunk_count == 0)
        return l;
    // The table belongs to the new list and fits the chunks exactly; a later append beyond them
    // grows it through table_room_for.
    l.items.chunks = static_cast<EntityChunk **>(mem_alloc_checked(s.chunk_count * sizeof(EntityChunk *)));
    l.items.chunk_count = l.items.table_room = s.chunk_count;
    for (uint64_t k = 0; k < s.chunk_count; ++k) {
        // A written chunk may have changed since it was last measured or seen; shared, it no
        // longer changes.
        EntityChunk *c = s.chunks[k];
        if (c->written) {
            c->owned_bytes = UINT64_MAX;
            c->version = entity_chunk_version_new();
            c->written = 0;
        }
        l.items.chunks[k] = c;
        // The count in the chunk itself goes up, so although src is const, its next change to this
        // chunk will also detach.
        c->refs++;
    }
    l.count = src->count;
    l.capacity = src->capacity;
    return l;
}

void entity_list_clone_into(EntityList *dst, const EntityList *src)
{
    if (dst->count == 0) {
        // A list without records may still hold reserved chunks and a table, which would leak if
        // it were simply overwritten.
        entity_list_free(dst);
        *dst = entity_list_share(src);
        return;
    }
    // Room for the total is made once, so the first chunk does not move repeatedly during the
    // appends.
    entity_list_reserve(dst, dst->count + src->count);
    for (uint64_t i = 0; i < src->count; ++i)
        entity_list_append(dst, entity_clone(&src->items[i]));
}

void entity_list_reserve(EntityList *list, uint64_t n)
{
    if (n <= list->capacity)
        return;
    EntityChunks &t = list->items;
    if (t.chunk_count == 1 && t.chunks[0]->capacity < kEntityChunkSize) {
        uint64_t cap = t.chunks[0]->capacity;
        // For n = 10, a first chunk of 4 grows to 8, then 16. For n = 300 it stops at 256 and the
        // rest comes from further chunks.
        while (cap < n && cap < kEntityChunkSize)
            cap *= 2;
        first_chunk_grow(list, cap < kEntityChunkSize ? cap : kEntityChunkSize, nullptr);
        if (n <= list->capacity)
            return;
    }
    const uint64_t chunks = (n + kEntityChunkMask) >> kEntityChunkShift;
    table_room_for(list, chunks);
    for (uint64_t k = t.chunk_count; k < chunks; ++k) {
        uint64_t cap = kEntityChunkSize;
        // A fresh list gets the smallest power of two that fits, but at least 4: n = 10 halves 256
        // down to 16.
        if (k == 0)
            while (cap / 2 >= n && cap / 2 >= kEntityListFirstCapacity)
                cap /= 2;
        t.chunks[k] = chunk_new(cap);
        list->capacity += cap;
    }
    if (chunks > t.chunk_count)
        t.chunk_count = chunks;
}

void entity_list_erase(EntityList *list, uint64_t at, uint64_t n)
{
    if (at >= list->count || n == 0)
        return;
    // Written as a subtraction so that a huge n cannot overflow at + n; it then means up to the
    // end.
    if (n > list->count - at)
        n = list->count - at;
    for (uint64_t i = at; i < at + n; ++i)
        entity_destroy(&list->items[i]);
    // Records are moved down bitwise, so ownership moves with them. The old copies left beyond the
    // new count are not destroyed, and the chunks stay as spare room.
    for (uint64_t i = at + n; i < list->count; ++i)
        memcpy(static_cast<void *>(&list->items[i - n]), &list->items[i], sizeof(EntityRecord));
    list->count -= n;
}

EntityRecord entity_list_take(EntityList *list, uint64_t at)
{
    // The caller must pass an index below count. Indexing the changeable list detaches a shared
    // chunk first, so the pointers in the answer belong to this list's own copy.
    EntityRecord e = list->items[at];
    for (uint64_t i = at + 1; i < list->count; ++i)
        memcpy(static_cast<void *>(&list->items[i - 1]), &list->items[i], sizeof(EntityRecord));
    list->count--;
    return e;
}

void entity_list_insert(EntityList *list, uint64_t at, const EntityRecord &record)
{
    if (at >= list->count) {
        append_copy(list, record);
        return;
    }
    EntityRecord keep;
    memcpy(static_cast<void *>(&keep), &record, sizeof keep);  // the record may live in the list
    // Repeating the last record opens the gap at the end. With 4 records and at = 1, index 3 is
    // copied to 4, the loop moves 2 to 3 and 1 to 2, and the kept record goes to 1.
    append_copy(list, list->items[list->count - 1]);
    // Runs from the back so that each record is read before it is overwritten. It starts at count
    // - 2 because the append has already raised count and filled the last slot.
    for (uint64_t i = list->count - 2; i > at; --i)
        memcpy(static_cast<void *>(&list->items[i]), &list->items[i - 1], sizeof(EntityRecord));
    memcpy(static_cast<void *>(&list->items[at]), &keep, sizeof keep);
}

int64_t entity_list_index_of(const EntityList *list, const EntityRecord *e)
{
    for (uint64_t k = 0; k < list->items.chunk_count; ++k) {
        const EntityRecord *r = list->items.chunks[k]->records;
        const uint64_t fill = chunk_fill(list->count, k);
        // Addresses are compared chunk by chunk, as chunks are not adjacent in memory. The sixth
        // record of chunk 1 gives 256 + 5 = 261, and slots past the fill do not match.
        if (e >= r && e < r + fill)
            return int64_t((k << kEntityChunkShift) + uint64_t(e - r));
    }
    return -1;
}

void entity_list_store(EntityList *list, const EntityRecord *records)
{
    // The array must hold at least count records. The old contents are overwritten without being
    // destroyed, so their ownership has to live on in the new order.
    for (uint64_t i = 0; i < list->count; ++i)
        memcpy(static_cast<void *>(&list->items[i]), &records[i], sizeof(EntityRecord));
}

void entity_list_forget_tail(EntityList *list, uint64_t n)
{
    if (n >= list->count)
        return;
    EntityChunks &t = list->items;
    // Chunks wholly past the new end go without destroying their records.
    const uint64_t keep = (n + kEntityChunkMask) >> kEntityChunkShift;
    // For n = 300, keep is 2, so chunks from index 2 on go. A chunk that other lists hold just
    // loses one holder.
    for (uint64_t k = keep; k < t.chunk_count; ++k) {
        list->capacity -= t.chunks[k]->capacity;
        if (--t.chunks[k]->refs == 0)
            chunk_free(t.chunks[k]);
        t.chunks[k] = nullptr;
    }
    if (keep < t.chunk_count)
        t.chunk_count = keep;
    // At an exact multiple such as 256 the last kept chunk is still full, so its cached data
    // remains valid and no mark is needed.
    if (n & kEntityChunkMask)
        t.chunks[n >> kEntityChunkShift]->written = 1;  // holds fewer records now
    list->count = n;
}

const EntityList *entity_list_of_one(EntityListOfOne *one, const EntityRecord *e)
{
    // The const is cast away only to fit the chunk type; the answer is a const list, through which
    // the record cannot be changed. Being marked written with version 0, the chunk is never taken
    // for unchanged by a cache.
    one->chunk = EntityChunk{const_cast<EntityRecord *>(e), 1, 1, UINT64_MAX, 0, 0, 1};
    one->table[0] = &one->chunk;
    one->list = EntityList{EntityChunks{one->table, 1, 1}, 1, 1};
    return &one->list;
}

EntityList entity_list_view(const EntityRecord *records, uint64_t n)
{
    EntityList v{};
    entity_list_reserve(&v, n);
    // Uses append_copy and not entity_list_append, so a record without a handle keeps 0 and no
    // handle is used up.
    for (uint64_t i = 0; i < n; ++i)
        append_copy(&v, records[i]);
    return v;
}

EntityList entity_list_view_of(const EntityList *src)
{
    EntityList v{};
    entity_list_reserve(&v, src->count);
    // Reading through the const source does not detach its chunks. The pointers in the copies stay
    // owned by src, which must outlive the view.
    for (uint64_t i = 0; i < src->count; ++i)
        append_copy(&v, src->items[i]);
    return v;
}

void entity_list_view_free(EntityList *view)
{
    // Forgetting the records first is essential: entity_list_free alone would destroy what the
    // source list still owns. After it, just the empty table is left to free.
    entity_list_forget_tail(view, 0);
    entity_list_free(view);
}

uint64_t entity_chunk_version_new()
{
    static std::atomic<uint64_t> last{0};
    // The first answer is 1, which leaves 0 to mean never seen. Relaxed order is enough because
    // callers need the numbers to be unique, not to order other memory.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void entity_list_settle(EntityList *list)
{
    for (uint64_t k = 0; k < list->items.chunk_count; ++k) {
        EntityChunk *c = list->items.chunks[k];
        // Chunks that are not written keep their version, so caches that have already read them
        // stay valid.
        if (c->written && c->refs == 1) {
            c->owned_bytes = UINT64_MAX;
            c->version = entity_chunk_version_new();
            c->written = 0;
        }
    }
}

uint64_t entity_list_mark_new()
{
    static uint64_t last = 0;
    // Starts at 1, so a new mark does not match fresh chunks, whose mark is 0.
    return ++last;
}

void entity_list_mark(const EntityList *list, uint64_t mark)
{
    // Sets the mark directly in the chunk header, without a changeable record access, so nothing
    // is detached or flagged as written.
    for (uint64_t k = 0; k < list->items.chunk_count; ++k)
        list->items.chunks[k]->mark = mark;
}

uint64_t entity_list_shared_bytes(const EntityList *list, uint64_t (*owned)(const EntityRecord *), uint64_t mark)
{
    uint64_t n = list->items.table_room * sizeof(EntityChunk *);
    for (uint64_t k = 0; k < list->items.chunk_count; ++k) {
        EntityChunk *c = list->items.chunks[k];
        // Mark 0 must not be compared, since unmarked chunks also bear 0 and would all be skipped.
        if (mark && mark != UINT64_MAX && c->mark == mark)
            continue;
        uint64_t bytes = c->owned_bytes;
        // The callback runs again only when the figure is unknown or the chunk may have changed;
        // otherwise the stored bytes are used.
        if (bytes == UINT64_MAX || c->written) {
            const uint64_t fill = chunk_fill(list->count, k);
            bytes = 0;
            for (uint64_t i = 0; i < fill; ++i)
                if (!entity_owns_nothing(&c->records[i]))
                    bytes += owned(&c->records[i]);
            // Kept only while the chunk is not written (it may still change otherwise).
            c->owned_bytes = c->written ? UINT64_MAX : bytes;
        }
        // A full chunk whose records own nothing is a 56-byte header plus 256 * 256 bytes, 65592
        // in all; with two holders each counts 32796. The division rounds down.
        n += (sizeof(EntityChunk) + c->capacity * sizeof(EntityRecord) + bytes) / (mark == UINT64_MAX ? 1 : c->refs);
    }
    return n;
}

uint64_t entity_list_count_selected(const EntityList *list)
{
    uint64_t n = 0;
    // The list is const, so counting neither copies shared chunks nor marks them as written.
    for (uint64_t i = 0; i < list->count; ++i)
        if (list->items[i].selected)
            ++n;
    return n;
}

void entity_set_vertex_count(EntityRecord *e, uint64_t count)
{
    // Checked before the old array is freed and before the narrowing below, which would otherwise
    // store a count smaller than the array.
    if (count > UINT32_MAX)
        mem_oom_abort();
    free(e->vertices);
    // Old vertices are not carried over. A count of 0 leaves a null pointer, so the record can
    // again count as owning nothing.
    e->vertices = count ? static_cast<Vertex4 *>(mem_calloc_checked(count, sizeof(Vertex4))) : nullptr;
    e->vertex_count = (uint32_t)count;
}

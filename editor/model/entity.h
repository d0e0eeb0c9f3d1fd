// Entity records of every kind, entity lists and the process-wide entity handle counter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"

struct PlineFitData;
struct HatchData;
struct PreservedRecord;

// Entity kinds; the value indexes kEntityTypeNames (the DXF type names written).
enum EntityType : int32_t {
    ENTITY_LINE = 0,
    ENTITY_CIRCLE = 1,
    ENTITY_ARC = 2,
    ENTITY_ELLIPSE = 3,
    ENTITY_POLYLINE = 4,
    ENTITY_TEXT = 5,
    ENTITY_INSERT = 6,
    ENTITY_POINT = 7,
    ENTITY_DIMENSION = 8,
    ENTITY_3DFACE = 9,
    ENTITY_MESH = 10,
    ENTITY_HATCH = 11,
    ENTITY_SPLINE = 12,
    ENTITY_MTEXT = 13,
    ENTITY_ATTRIB = 14,
    ENTITY_ATTDEF = 15,
    ENTITY_RAY = 16,
    ENTITY_XLINE = 17,
    ENTITY_LEADER = 18,
    ENTITY_PROXY = 19,
    ENTITY_VIEWPORT = 20,
    ENTITY_IMAGE = 21,
    ENTITY_WIPEOUT = 22,
};

constexpr int kEntityTypeCount = 23;
constexpr size_t kNameSize = 96;         // name fields: at most 95 bytes and a zero
constexpr size_t kEntityTextSize = 512;  // EntityRecord::text: at most 511 bytes and a zero
constexpr uint64_t kMaxWipeoutVertices = 1024;  // corners of a WIPEOUT clip polygon

// Colour values: 0 ByLayer, -1 ByBlock, 1..255 ACI, kTrueColourFlag + 0xRRGGBB a true colour.
constexpr int32_t kColourByLayer = 0;
constexpr int32_t kColourByBlock = -1;
constexpr int32_t kTrueColourFlag = 0x1000000;

// DXF type names indexed by EntityType ("LINE" .. "WIPEOUT").
extern const char *const kEntityTypeNames[kEntityTypeCount];
// Name of an entity type, "PROXY" for a value outside the table.
const char *entity_type_name(int32_t type);

// A text of the process-wide pool (model/string_pool.h) held by a record: reads as a never-null
// const char *, is set only through the entity_set_* calls, and a bitwise copy shares it safely.
struct PooledText {
    const char *chars;
    operator const char *() const { return chars ? chars : ""; }
};

// What only viewports, dimensions, images and scaled inserts use, kept beside their record (zeros
// and unit scales when the record has none).
struct EntitySide {
    Vec3 view_centre, view_target, view_direction;  // VIEWPORT: the view it shows
    double vp_width, vp_height;
    double view_height;
    double view_twist;           // degrees
    int32_t vp_id, vp_status, vp_flags;
    int32_t image_width, image_height;  // IMAGE: pixels
    int32_t dim_kind;            // 0 linear, 3 diameter, 4 radius, 5 angular, 6 ordinate, 8 arc length
    uint8_t ordinate_x;
    Vec3 def_point1, def_point2;
    Vec3 dim_direction;
    double scale_x = 1, scale_y = 1, scale_z = 1;  // INSERT
    char *image_path;            // IMAGE: owned path
};

// The side record of an entity, owned: reading through a record that has none gives the default
// record; edit() gives one to change, making it first (set to the defaults).
struct EntitySideSlot {
    EntitySide *record;
    const EntitySide *operator->() const;
    EntitySide *edit();
};

// The kept DXF record of an entity (kept_records.h). Records may share one (a chunk copied for
// an undo snapshot shares it with the copy it came from): reading never copies, while edit() and
// access through a changeable slot first give the slot a record of its own when it is shared.
struct PreservedSlot {
    PreservedRecord *record;
    const PreservedRecord *operator->() const { return record; }
    PreservedRecord *operator->() { return edit(); }
    operator const PreservedRecord *() const { return record; }
    PreservedRecord *edit();
    PreservedSlot &operator=(PreservedRecord *r)
    {
        record = r;
        return *this;
    }
};

// One entity of any kind, stored by value; owns vertices, fit, hatch, preserved and its side
// record. Fields a LINE never uses sit in the side record, which most records lack.
struct EntityRecord {
    EntityType type;
    int32_t layer;               // index into the Drawing's layer table
    uint64_t handle;             // 0 = none given yet
    uint64_t dxf_handle;         // DXF handle (group 5) read or given for saving; 0 = none
    int32_t colour;              // colour value
    int32_t lineweight;          // hundredths of a millimetre; -1 ByLayer
    PooledText linetype;         // linetype name, "BYLAYER" or "BYBLOCK"
    double linetype_scale;
    uint8_t selected;
    uint8_t closed;
    uint8_t text_moved;
    uint32_t vertex_count;       // of vertices (an array of more would exceed any memory the process has)
    Vec3 p0, p1, p2;
    double radius;
    double start_angle;          // radians
    double sweep;                // signed radians
    double text_height;
    double rotation;             // degrees
    PooledText text;
    PooledText name;             // block name, attribute tag or role marker
    PooledText style;            // text style, or dimension style for DIMENSION and LEADER
    Vec3 normal;
    Vertex4 *vertices;           // owned, exactly vertex_count long
    PlineFitData *fit;           // owned polyline widths, tangents and fit state
    HatchData *hatch;            // owned hatch pattern, loops and display entities
    PreservedSlot preserved;     // owned (or shared) kept DXF groups and sub-entities
    EntitySideSlot side;         // owned viewport, dimension, image and insert scale fields
};
static_assert(sizeof(EntityRecord) == 256, "records stay small: a large drawing holds millions");

// Whether the record owns no heap memory (a bitwise copy of it is then a full copy).
inline bool entity_owns_nothing(const EntityRecord *e)
{
    return !e->vertices && e->vertex_count == 0 && !e->fit && !e->hatch && !e->preserved.record &&
           !e->side.record;
}

// Entity lists keep their records in chunks of kEntityChunkSize records (the first chunk of a
// list grows 4, 8, .., 256, so the many one-record sub-entity lists stay small). A chunk is
// shared by every list that holds it (an undo snapshot and the live drawing after a copy):
// cloning a list shares its chunks, and a list changes a chunk only once it holds it alone.
constexpr uint64_t kEntityListFirstCapacity = 4;
constexpr uint64_t kEntityChunkShift = 8;
constexpr uint64_t kEntityChunkSize = uint64_t(1) << kEntityChunkShift;
constexpr uint64_t kEntityChunkMask = kEntityChunkSize - 1;

// One chunk: its records (they follow the header), its holders' count and its room.
// Every changeable access sets `written`; sharing a written chunk clears it and gives the chunk
// a new `version`. A chunk whose version is as a cache saw it while it was not written holds
// the same records as then, so caches (the view's spatial index, the undo byte count) need only
// look again at chunks written or replaced since.
struct EntityChunk {
    EntityRecord *records;
    uint64_t refs;
    uint64_t capacity;
    uint64_t owned_bytes;  // heap bytes its records own, as measured while not written; UINT64_MAX = not known
    uint64_t mark;         // the last entity_list_mark naming it
    uint64_t version;      // a number no other chunk has had (0 for a list of one)
    uint64_t written;      // 1 from a changeable access until the chunk is next shared
};

// A new version number (never 0; safe from any thread).
uint64_t entity_chunk_version_new();
// What a cache keeps of a chunk it read: its version, or 0 (never the same) while it is written.
inline uint64_t entity_chunk_seen(const EntityChunk *c) { return c->written ? 0 : c->version; }
// Whether the chunk holds the records it held when entity_chunk_seen answered seen.
inline bool entity_chunk_unchanged(const EntityChunk *c, uint64_t seen)
{
    return seen != 0 && !c->written && c->version == seen;
}

struct EntityChunks;
// Gives the list a chunk of its own in place of a shared one (records deep-copied) and answers
// its records.
EntityRecord *entity_chunks_detach(EntityChunks *items, uint64_t chunk);

// The record storage of an EntityList (only ever its items member): the chunk table, owned.
// Reading through a const list never copies; indexing a non-const list gives a record that may
// be changed, first copying its chunk when another list shares it. A reference stays valid
// until the list grows past a first chunk below full size, or is freed.
struct EntityChunks {
    EntityChunk **chunks;
    uint64_t chunk_count;   // chunks held
    uint64_t table_room;    // slots of chunks
    const EntityRecord &operator[](uint64_t i) const { return chunks[i >> kEntityChunkShift]->records[i & kEntityChunkMask]; }
    EntityRecord &operator[](uint64_t i)
    {
        EntityChunk *c = chunks[i >> kEntityChunkShift];
        if (c->refs > 1)
            return entity_chunks_detach(this, i >> kEntityChunkShift)[i & kEntityChunkMask];
        c->written = 1;
        return c->records[i & kEntityChunkMask];
    }
    explicit operator bool() const { return chunk_count != 0; }
    bool operator==(decltype(nullptr)) const { return chunks == nullptr; }
    bool operator==(const EntityChunks &o) const { return chunks == o.chunks; }
};

// Records in order, held in chunks; owns its records (what a shared chunk's records own is held
// by the chunk). A bitwise copy moves ownership; all zero is empty.
struct EntityList {
    EntityChunks items;
    uint64_t count;
    uint64_t capacity;  // records the chunks have room for
};

// Next entity handle of the process: starts at 1, only grows, never saved.
extern uint64_t next_entity_handle;

// Called with a list's chunk table just before it is freed or moved by growth, so that caches
// keyed by the table (the spatial index of the view) forget it; null = nobody listens.
extern void (*entity_list_release_hook)(const void *table);
// Calls the hook for a non-null table.
void entity_list_released(const void *table);
// The key of a list's storage that entity_list_released names (null when it has none).
inline const void *entity_list_key(const EntityList *list) { return list->items.chunks; }

// A new record of that type on that layer with the defaults, owning nothing.
EntityRecord entity_init(EntityType type, int32_t layer);
// Sets an INSERT's scales; a record without a side record gets one only for scales other than 1.
void entity_set_scales(EntityRecord *e, double x, double y, double z);
// Set the pooled texts, cut to their capacities (kEntityTextSize, kNameSize) as a bounded copy does.
void entity_set_text(EntityRecord *e, const char *text);
void entity_set_name(EntityRecord *e, const char *name);
void entity_set_style(EntityRecord *e, const char *style);
void entity_set_linetype(EntityRecord *e, const char *linetype);
// Stores the record at the end (ownership moves in); gives it a handle when its handle is 0.
EntityRecord *entity_list_append(EntityList *list, const EntityRecord &record);
// As entity_list_append, but always with a fresh handle.
EntityRecord *entity_list_append_new(EntityList *list, const EntityRecord &record);
// Destroys every record, frees the array and clears the list.
void entity_list_free(EntityList *list);
// Frees what the record owns and clears those pointers; fixed fields stay.
void entity_destroy(EntityRecord *e);
// A deep copy that keeps the source's handle.
EntityRecord entity_clone(const EntityRecord *e);
// The same keeping the handles of kept sub-entities too (their list is shared), as a chunk
// copy does.
EntityRecord entity_clone_keeping_handles(const EntityRecord *e);
// Appends an entity_clone of every record of src to dst (handles kept); an empty dst shares
// src's chunks instead.
void entity_list_clone_into(EntityList *dst, const EntityList *src);
// A list that shares every chunk of src (nothing is copied until one of the two changes it).
EntityList entity_list_share(const EntityList *src);
// Room for at least n records in all (existing records stay where they are).
void entity_list_reserve(EntityList *list, uint64_t n);
// Removes n records from index at on (they are destroyed), keeping the order of the rest.
void entity_list_erase(EntityList *list, uint64_t at, uint64_t n);
// Removes the record at index at without destroying it (ownership moves to the answer).
EntityRecord entity_list_take(EntityList *list, uint64_t at);
// Inserts the record before index at (ownership moves in; at == count appends); keeps its handle.
void entity_list_insert(EntityList *list, uint64_t at, const EntityRecord &record);
// Index of the record at that address in the list, else -1.
int64_t entity_list_index_of(const EntityList *list, const EntityRecord *e);
// Puts records[i] bitwise at every index i (a reordering of records taken from the list itself).
void entity_list_store(EntityList *list, const EntityRecord *records);
// Drops the records from index n on without destroying them (their ownership went elsewhere).
void entity_list_forget_tail(EntityList *list, uint64_t n);
// A list of one record that stays where it is (not copied, not owned), for code that walks a
// list: it lives in the caller's holder and is never grown or freed.
struct EntityListOfOne {
    EntityChunk chunk;
    EntityChunk *table[1];
    EntityList list;
};
const EntityList *entity_list_of_one(EntityListOfOne *one, const EntityRecord *e);
// A list of bitwise copies of n records (of an array, or the first n of a list), owning nothing
// they own, for code that walks or marks a list; release it with entity_list_view_free.
EntityList entity_list_view(const EntityRecord *records, uint64_t n);
EntityList entity_list_view_of(const EntityList *src);
void entity_list_view_free(EntityList *view);
// Clears the write mark of every chunk the list holds alone, each taking a new version as a
// shared chunk does (for a list just read, of which no changeable reference is kept), so caches
// look again only at what is written after.
void entity_list_settle(EntityList *list);
// A new mark, set on every chunk of the list (and of each list given it again).
uint64_t entity_list_mark_new();
void entity_list_mark(const EntityList *list, uint64_t mark);
// Heap bytes the list holds besides chunks bearing the mark (0 = none): each chunk's bytes, with
// what its records own, divided among the lists that share it (UINT64_MAX: each chunk wholly); what records own is cached in
// chunks not written since they were last shared.
uint64_t entity_list_shared_bytes(const EntityList *list, uint64_t (*owned)(const EntityRecord *), uint64_t mark);
// Number of records whose selected flag is set.
uint64_t entity_list_count_selected(const EntityList *list);
// Gives the record a vertex array of count zeroed vertices (replacing any old one).
void entity_set_vertex_count(EntityRecord *e, uint64_t count);

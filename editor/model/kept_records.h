// Kept DXF data: raw groups of entities, tables, classes and objects written back unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

struct Drawing;

// One DXF group: code and text. The text lives in its list's text storage; change it only
// through the dxf_groups_* / dxf_group_set_* calls below.
struct DxfGroup {
    int32_t code;
    char *value;
};

// A block of a list's text storage; blocks are chained and never move.
struct DxfTextChunk;

// Groups in order. The list owns the array (capacity items) and the text storage that holds every
// value; freeing the list frees both, cloning copies the texts into the clone's own storage, a
// bitwise copy moves ownership. All zero is empty.
struct DxfGroupList {
    DxfGroup *items;
    uint64_t count;
    uint64_t capacity;
    DxfTextChunk *texts;
};
// The raw DXF form kept with an entity (held through EntityRecord::preserved). A record copied
// for an undo snapshot shares it; it changes only while held alone (PreservedSlot::edit).
struct PreservedRecord {
    PooledText dxf_type;        // DXF type name as read ("LWPOLYLINE", "SPLINE", ...), pooled
    uint8_t verbatim;           // 1 = written from groups, 0 = from the record's fields
    DxfGroupList groups;        // all groups, type group first
    EntityList owned_entities;  // sub-entities drawn in its place or with it
    uint64_t shares;            // holders besides the first (0 = held alone)
};

constexpr size_t kKeptSectionSize = 16;

// A TABLES, CLASSES or OBJECTS record kept with the drawing.
struct KeptRecord {
    char section[kKeptSectionSize];  // "TABLES", "CLASSES", "OBJECTS", ...
    char table[kNameSize];           // table name of TABLES records ("LAYER", ...)
    DxfGroupList groups;             // type group first
};

constexpr uint64_t kXdictionaryQueueLimit = 4096;  // objects followed by xdictionary_clone

// Heap bytes of the list: its group array and text storage.
uint64_t dxf_groups_bytes(const DxfGroupList *list);
// Appends a group with a copy of the text (null is stored as "").
void dxf_groups_push(DxfGroupList *list, int32_t code, const char *text);
// Appends a group with a copy of len bytes of text.
void dxf_groups_push_n(DxfGroupList *list, int32_t code, const char *text, size_t len);
// Inserts a group with a copy of the text before index at (at == count appends).
void dxf_groups_insert(DxfGroupList *list, uint64_t at, int32_t code, const char *text);
// Removes n groups from index at on, keeping the order of the rest.
void dxf_groups_erase(DxfGroupList *list, uint64_t at, uint64_t n);
// Replaces the text of group i by a copy of text (null is stored as "").
void dxf_groups_set(DxfGroupList *list, uint64_t i, const char *text);
// Room for at least groups more groups and text_bytes more bytes of text (zeros included).
void dxf_groups_reserve(DxfGroupList *list, uint64_t groups, size_t text_bytes);
// A copy of len bytes of text and a zero in the list's text storage (lives as long as the list).
char *dxf_groups_store(DxfGroupList *list, const char *text, size_t len);
// Frees every text and the array; the list becomes empty.
void dxf_groups_free(DxfGroupList *list);
// A new list with copies of every group, in order.
DxfGroupList dxf_groups_clone(const DxfGroupList *list);
// Text of the first group with that code, else the default.
const char *dxf_groups_find(const DxfGroupList *list, int32_t code, const char *default_text);
// Replaces the text of group i by the number printed with "%.15g".
void dxf_group_set_real(DxfGroupList *list, uint64_t i, double value);
// Replaces the text of group i by the handle in upper-case hexadecimal.
void dxf_group_set_handle(DxfGroupList *list, uint64_t i, uint64_t handle);
// Value of a hexadecimal handle text (leading hex digits; 0 when none).
uint64_t dxf_handle_parse(const char *text);

// DXF handle of a kept record: first 105 for DIMSTYLE, else first 5; 0 when none.
uint64_t kept_record_handle(const KeptRecord *record);
// DXF handle of a kept TABLES entry; 0 when there is none.
uint64_t kept_table_handle(const Drawing *d, const char *table, const char *type, const char *name);

// Kept TABLES entries hashed by table, entry type and name (ASCII case ignored), for writers that
// look up every entry of a table; valid while the drawing's kept records stay as they were.
struct KeptTableIndex {
    const KeptRecord **slots;  // first record of each key, null empty
    uint64_t slot_count;       // power of two, 0 = not built
};
// Indexes every kept TABLES entry of the drawing.
void kept_table_index_build(KeptTableIndex *index, const Drawing *d);
// The first kept entry of that table, type (its group 0) and name, or null.
const KeptRecord *kept_table_index_find(const KeptTableIndex *index, const char *table, const char *type,
                                        const char *name);
// DXF handle of the entry kept_table_index_find answers; 0 when there is none.
uint64_t kept_table_index_handle(const KeptTableIndex *index, const char *table, const char *type,
                                 const char *name);
// Frees the slots.
void kept_table_index_free(KeptTableIndex *index);
// Deep copy of a kept record (section, table, groups).
KeptRecord kept_record_clone(const KeptRecord *record);
// Frees the record's groups.
void kept_record_free(KeptRecord *record);

// A new empty PreservedRecord of that DXF type (not verbatim, no handle).
PreservedRecord *preserved_new(const char *dxf_type);
// Deep copy: groups cloned, sub-entities cloned with fresh handles; null for null.
PreservedRecord *preserved_clone(const PreservedRecord *record);
// The same record for one more holder (an undo snapshot's copy; handles kept); null for null.
PreservedRecord *preserved_share(const PreservedRecord *record);
// A holder lets go of the record: the last one frees groups, sub-entities and the record; null
// does nothing.
void preserved_free(const PreservedRecord *record);
// After a grip edit, writes the entity's vertices back into its kept groups.
void preserved_sync_points(EntityRecord *e);
// Applies the transform to the sub-entities and to the coordinates kept in the groups.
void preserved_transform(EntityRecord *e, const Xform *t);
// Every group 330 or 1005 equal to old_handle gets new_handle.
void preserved_remap_owner(EntityRecord *e, uint64_t old_handle, uint64_t new_handle);
// New DXF handle for an entity placed in dst and copies of its extension dictionary's objects.
void xdictionary_clone(Drawing *dst, const Drawing *src, EntityRecord *e);

// A run of xdictionary_clone calls into one drawing (COPY, ARRAY, paste, EXPLODE): the next free
// handle of dst and an index of src's kept records are found once, not once per entity. Between
// begin and end only the batch may give dst new DXF handles or drop src's kept records.
struct XdictionaryCloneBatch {
    Drawing *dst;
    const Drawing *src;
    uint64_t next;          // next free DXF handle of dst; 0 = not found yet
    void *index;            // handle -> kept record of src, built on first use
};

// Starts a batch copying into dst from src.
void xdictionary_clone_batch_begin(XdictionaryCloneBatch *batch, Drawing *dst, const Drawing *src);
// xdictionary_clone of one copied entity within the batch.
void xdictionary_clone_batch(XdictionaryCloneBatch *batch, EntityRecord *e);
// Frees what the batch built.
void xdictionary_clone_batch_end(XdictionaryCloneBatch *batch);

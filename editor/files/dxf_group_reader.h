// The DXF group reader: a whole ASCII DXF file as (code, text) groups in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// One group of a table: the text lives in the table's own storage (never freed singly). Twelve
// bytes, code and length sharing one word: a large file holds many millions of them.
constexpr uint32_t kDxfGroupLengthMax = (uint32_t(1) << 20) - 1;
struct __attribute__((packed, aligned(4))) DxfTableGroup {
    int32_t code : 12;
    uint32_t length : 20; // bytes of value, without the terminating zero (at most kDxfGroupLengthMax)
    char *value;
};
static_assert(sizeof(DxfTableGroup) == 12, "a group is twelve bytes");

// A block of the table's text storage for values replaced after reading.
struct DxfTextBlock;

// The open limits follow the memory the process can have: the group memory is two fifths of it,
// with ten million groups per 256 MiB of group memory and a file image as large as the group
// memory (a process of 640 MiB gets ten million groups and 256 MiB).
constexpr uint64_t kDxfGroupsPerUnit = 10000000;
constexpr uint64_t kDxfGroupMemoryUnit = 268435456;
constexpr uint64_t kDxfGroupTableFirstCapacity = 2048;
// A save writes more groups than the file it came from held (handles, owners, markers, full
// precision): while saving, the tables may hold this many times the open limits, so a drawing that
// opens can be saved.
constexpr uint64_t kDxfSaveLimitFactor = 4;

// The limits of the group tables: the open limits, or the save limits while a save runs.
struct DxfGroupLimits {
    uint64_t groups;
    uint64_t memory;
    uint64_t file_image;
    bool saving;
};
const DxfGroupLimits &dxf_group_limits();
// The open limits of a process that can have `process_memory` bytes.
DxfGroupLimits dxf_group_limits_for(uint64_t process_memory);
// The memory the process can have: physical memory, bounded by its address-space and data limits
// and by the memory limits of its control groups.
uint64_t dxf_process_memory();
// Sets the limits as for a process of that many bytes (0: as probed); not while a read runs.
void dxf_group_limits_set_memory(uint64_t process_memory);
// A save starts (true) or ends (false); each start is ended once.
void dxf_group_limits_saving(bool saving);
// The message of a table past its limits, naming the limit: the open message, or while saving
// "This drawing is too large to save as DXF (N groups, limit M)."
void dxf_group_limit_message(char *msg, size_t msg_size, bool memory, uint64_t groups);

// The whole file in file order; owns the file image and every text.
struct DxfGroupTable {
    DxfTableGroup *items;
    uint64_t count;
    uint64_t capacity;
    char *image;          // the file's bytes; values point into it (a large file's are packed
                          // together by the cut: the bytes between them are not the file's)
    size_t image_size;
    size_t image_capacity; // bytes allocated at image
    DxfTextBlock *blocks; // storage of replaced values
    uint64_t text_total;  // running sum of (length + 1) for the memory limit
};

// Appends every group of the open file to the (empty or reset) table; false with a message on a
// fault. The item array and file buffer of a reset table are used again when large enough.
bool dxf_read_groups(FILE *file, DxfGroupTable *table, char *msg, size_t msg_size);
// Reads groups from a buffer of size bytes and one more (mem_* or malloc allocated) that the
// table takes over; the buffer is freed with the table, also on a fault.
bool dxf_read_groups_owned(char *data, size_t size, DxfGroupTable *table, char *msg, size_t msg_size);
// Reads groups from bytes already in memory (the table takes a copy).
bool dxf_read_groups_from_memory(const char *data, size_t size, DxfGroupTable *table, char *msg,
                                 size_t msg_size);
// Frees every text and the item array; the table becomes empty.
void dxf_group_table_free(DxfGroupTable *table);
// Empties the table but keeps its item array and file buffer for the next read into it.
void dxf_group_table_reset(DxfGroupTable *table);
// How far a reader that walks the table once in order has given its memory back.
struct DxfTableRelease {
    size_t items_bytes;  // of the item array
    size_t image_bytes;  // of the file image
};
// Gives the memory of the groups before `keep`, and of the image bytes before the value of the
// first of the others, back to the system (whole steps of it; they read as zeros afterwards, and
// the sanitizer reports any read of them). For one pass that never looks back: the table is freed
// or reset after it.
void dxf_group_table_release_before(DxfGroupTable *table, uint64_t keep, DxfTableRelease *done);
// The same for any array walked once in order: gives the bytes of block before upto back to the
// system in whole steps (*done: bytes given back so far, 0 at first); dxf_release_undo makes the
// block addressable again before it is freed.
void dxf_release_before(void *block, size_t upto, size_t *done);
void dxf_release_undo(void *block, size_t size);
// Replaces the text of group i by a copy of text (kept in the table's storage).
void dxf_group_table_set_value(DxfGroupTable *table, uint64_t i, const char *text, size_t len);

// Cuts the bytes of the table's image from offset `from` to its end into groups appended to the
// table, with the checks, limits and messages of dxf_read_groups; line numbers the line at `from`.
bool dxf_group_table_cut(DxfGroupTable *table, size_t from, size_t line, char *msg, size_t msg_size);
// True when the reader accepts the text as the value of a group with that code (numbers checked).
bool dxf_group_value_valid(int code, const char *value, size_t len);
// True for codes whose values the reader checks as numbers; real-valued codes in particular.
bool dxf_group_value_numeric(int code);
bool dxf_group_value_real(int code);
// Longest value line the reader takes, line feed included.
constexpr size_t kDxfValueLineMax = 8191;

// Indexes the first group of every code in [first, end) so that lookups on exactly this
// range answer at once; a later call replaces the index, dxf_group_index_clear drops it.
void dxf_group_index_record(const DxfGroupTable *table, uint64_t first, uint64_t end);
void dxf_group_index_clear();

// The first group `code` in [first, end) read as a finite number, else def.
double dxf_group_real(const DxfGroupTable *table, uint64_t first, uint64_t end, int code, double def);
// Text of the first group `code` in [first, end), else def.
const char *dxf_group_text(const DxfGroupTable *table, uint64_t first, uint64_t end, int code,
                           const char *def);
// Index of the first group `code` in [first, end), else end.
uint64_t dxf_group_find(const DxfGroupTable *table, uint64_t first, uint64_t end, int code);
// End of the record that starts at first (the next group 0 or the table's end).
uint64_t dxf_record_end(const DxfGroupTable *table, uint64_t first);

// True when the text equals the literal; the first byte settles most record-type tests.
inline bool dxf_text_is(const char *text, const char *literal)
{
    return text[0] == literal[0] && std::strcmp(text, literal) == 0;
}

// Parses a whole text as a finite double (no hexadecimal forms); false when it is not one.
bool dxf_parse_real(const char *text, size_t len, double *out);
// Parses a hexadecimal handle; leading hexadecimal digits only, 0 when none.
uint64_t dxf_parse_handle(const char *text);

// A record of a group table that carries a DXF handle, for a handle index sorted by handle.
struct DxfHandleRecord {
    uint64_t handle;
    uint64_t first; // index of the record's group 0
    uint64_t end;
};

// -1, 0 or 1 by the two records' handles (for qsort of an array of record pointers).
int dxf_handle_compare(const void *a, const void *b);
// The record with that handle in a sorted index, or null.
const DxfHandleRecord *dxf_handle_find(const DxfHandleRecord *const *index, uint64_t count, uint64_t handle);
struct Drawing;
// True when some kept OBJECTS record has that (non-zero) handle in its group 5.
bool dxf_is_kept_object(const Drawing *d, uint64_t handle);

// Common entity property codes that kept groups carry and the writer handles as a set.
bool dxf_code_is_reference(int code);
// Subclass marker of a DIMENSION by DXF type name and flags (group 70), or null.
const char *dxf_dimension_subclass_for(const char *type_name, int flags);

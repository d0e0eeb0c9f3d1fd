// The 2018 finaliser: handles, owners, subclass markers, the BLOCK_RECORD table, the model and
// paper space blocks, the root objects and $HANDSEED, added while copying the intermediate text.
#include "files/dxf_group_reader.h"
#include "files/dxf_versions.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "files/parallel_run.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kFirstHandle = 0x100;
// raise_first_free hands out h + 1024 as the next free handle, so this ceiling keeps that sum
// inside 64 bits: 0xFFFFFFFFFFFFFBFE + 0x400 is 0xFFFFFFFFFFFFFFFE, just short of wrapping to
// zero.
constexpr uint64_t kHandleCeiling = 0xFFFFFFFFFFFFFBFEull;
// Length of the two style arrays in Finaliser. STYLE entries past this number are not remembered,
// and a DIMSTYLE that uses one of them is written without its 340 group.
constexpr int kRememberedStyles = 128;

void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

// Handles tend to run in sequence and the tables index by the low bits alone, so the shifts fold
// high bits down and the multiplication spreads neighbouring handles over the slots.
uint64_t hash_handle(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Open-addressing set of handles; zero marks an empty slot; sized once, never grows.
struct HandleSet {
    uint64_t *slots = nullptr;
    uint64_t mask = 0;
    // The capacity is a power of two, so that mask can replace a modulo, and at least twice the
    // expected number of handles. For 100 records the loop runs 32, 64, 128, 256, 512 and stops
    // there, as 2 * 132 = 264. The caller must pass an upper bound for the later add calls: the
    // probe loops below end only at a match or an empty slot, and nothing here enlarges the table.
    bool init(uint64_t records)
    {
        uint64_t cap = 32;
        while (cap < 2 * (records + 32))
            cap <<= 1;
        slots = (uint64_t *)std::calloc(cap, sizeof(uint64_t));
        mask = cap - 1;
        return slots != nullptr;
    }
    // Linear probing from the hashed slot, wrapping at the end through the mask. Asking for handle
    // 0 gives false, because the first slot equal to zero is taken as empty before the comparison
    // is made.
    bool contains(uint64_t h) const
    {
        for (uint64_t i = hash_handle(h) & mask;; i = (i + 1) & mask) {
            if (!slots[i])
                return false;
            if (slots[i] == h)
                return true;
        }
    }
    void add(uint64_t h)
    {
        // Zero is the empty marker, so storing it would claim nothing and yet look like a free
        // slot. Records without a handle can therefore be passed in without a check by the caller.
        if (!h)
            return;
        for (uint64_t i = hash_handle(h) & mask;; i = (i + 1) & mask) {
            if (slots[i] == h)
                return;
            if (!slots[i]) {
                slots[i] = h;
                return;
            }
        }
    }
};

// Names (case ignored) with handles, in order of insertion.
struct NameMap {
    // The name pointers are borrowed, not copied: the group table and the drawing they point into
    // must outlive the map. The position in names and handles is the stable index that add and
    // find answer; growth moves the arrays but not the indices.
    const char **names = nullptr;
    uint64_t *handles = nullptr;
    uint64_t count = 0, cap = 0;
    // Zero means an empty slot, which is why positions are stored one higher: the name at index 0
    // is held as 1.
    uint64_t *slots = nullptr; // index + 1
    uint64_t mask = 0;
    // Doubles the slot table and enters the names again from their array, so the old slots can be
    // freed before the new ones are filled. From the initial mask of 0 the first call makes 2
    // slots, the next ones 4, 8 and so on.
    void rehash()
    {
        uint64_t n = (mask + 1) ? (mask + 1) * 2 : 64;
        std::free(slots);
        slots = (uint64_t *)mem_calloc_checked(n, sizeof(uint64_t));
        mask = n - 1;
        for (uint64_t k = 0; k < count; ++k) {
            uint64_t i = str_hash_nocase(names[k]) & mask;
            while (slots[i])
                i = (i + 1) & mask;
            slots[i] = k + 1;
        }
    }
    int64_t find(const char *name) const
    {
        // Before the first add there is no slot table to probe, so an empty map answers -1 here.
        // Later the probe is sure to meet an empty slot, since add keeps the table at most half
        // full.
        if (!slots)
            return -1;
        for (uint64_t i = str_hash_nocase(name) & mask;; i = (i + 1) & mask) {
            if (!slots[i])
                return -1;
            if (!str_compare_nocase(names[slots[i] - 1], name))
                return (int64_t)(slots[i] - 1);
        }
    }
    // Adds unless present; answers the index.
    uint64_t add(const char *name, uint64_t handle)
    {
        // A name already present keeps its first handle; the handle passed now is ignored. The
        // block registry relies on this when the input holds its own *Model_Space or *Paper_Space
        // block.
        int64_t k = find(name);
        if (k >= 0)
            return (uint64_t)k;
        if (count == cap) {
            cap = cap ? cap * 2 : 64;
            names = (const char **)mem_realloc_checked(names, cap * sizeof *names);
            handles = (uint64_t *)mem_realloc_checked(handles, cap * sizeof *handles);
        }
        names[count] = name;
        handles[count] = handle;
        ++count;
        // The new name is already in the array and counted at this point, so rehash enters it
        // together with the others. Only without a rehash does it need a slot of its own, and
        // count, raised just before, is then exactly its index plus one.
        if (2 * count > mask + 1)
            rehash();
        else {
            uint64_t i = str_hash_nocase(name) & mask;
            while (slots[i])
                i = (i + 1) & mask;
            slots[i] = count;
        }
        return count - 1;
    }
    void free_all()
    {
        std::free(names);
        std::free(handles);
        std::free(slots);
    }
};

// Output through a private buffer written to the stream in large pieces, or, without a stream,
// kept in a block that grows (the text of a part written on a worker thread).
constexpr size_t kOutBuffer = 1 << 18;

// The same type serves two uses. With a stream, cap stays fixed and a full buffer is flushed; with
// f null, the block grows and holds the whole text until the owner takes it. The struct has no
// destructor, so whoever creates an Out frees buf.
struct Out {
    FILE *f;
    char *buf = nullptr;
    size_t used = 0;
    size_t cap = kOutBuffer;
    void flush()
    {
        if (used && f)
            fwrite_unlocked(buf, 1, used, f);
        // In the memory form used must survive a flush, because the buffer is the only copy of the
        // text.
        if (f)
            used = 0;
    }
    // Memory form: room for n more bytes.
    void reserve(size_t n)
    {
        // The test on buf matters for a fresh memory Out, which starts with no block and cap 0.
        // Growth then begins at kOutBuffer and doubles until the n bytes fit after the ones
        // already used.
        if (buf && used + n <= cap)
            return;
        size_t c = cap ? cap : kOutBuffer;
        while (c < used + n)
            c *= 2;
        buf = (char *)mem_realloc_checked(buf, c);
        cap = c;
    }
    void put(const char *p, size_t n)
    {
        if (used + n > cap) {
            if (!f) {
                reserve(n);
            } else {
                flush();
                // A piece larger than the whole buffer can't be gathered, so it goes straight to
                // the stream. The flush just before it keeps the bytes in order.
                if (n > cap) {
                    fwrite_unlocked(p, 1, n, f);
                    return;
                }
            }
        }
        std::memcpy(buf + used, p, n);
        used += n;
    }
    // Writes one group as two lines, the code and then the value. The 16 spare bytes cover the
    // code, at most 11 characters for an int, and the two line ends, so the fast path below needs
    // no further checks.
    void raw(int code, const char *value, size_t len)
    {
        if (used + len + 16 > cap) {
            if (!f) {
                reserve(len + 16);
            } else {
                // Too little room left in the stream form: the group goes out in three pieces
                // through put, which flushes or writes directly as each piece needs. A value
                // longer than the buffer is handled this way too.
                char head[16];
                auto r = std::to_chars(head, head + 12, code);
                size_t n = (size_t)(r.ptr - head);
                head[n++] = '\n';
                put(head, n);
                put(value, len);
                put("\n", 1);
                return;
            }
        }
        // Room for the whole group line: written straight into the buffer.
        char *p = std::to_chars(buf + used, buf + used + 12, code).ptr;
        *p++ = '\n';
        std::memcpy(p, value, len);
        p += len;
        *p++ = '\n';
        used = (size_t)(p - buf);
    }
    void text(int code, const char *value)
    {
        raw(code, value, std::strlen(value));
    }
    void group(const DxfTableGroup &g)
    {
        raw(g.code, g.value, g.length);
    }
    // DXF handles are written here in upper-case hexadecimal without leading zeros, while to_chars
    // gives lower case, so the letters are raised afterwards: 0x2af becomes 2AF.
    void handle(int code, uint64_t h)
    {
        char buf[24];
        auto r = std::to_chars(buf, buf + 20, h, 16);
        for (char *p = buf; p < r.ptr; ++p)
            if (*p >= 'a' && *p <= 'f')
                *p = (char)(*p - 'a' + 'A');
        raw(code, buf, (size_t)(r.ptr - buf));
    }
    void integer(int code, long long v)
    {
        char buf[24];
        auto r = std::to_chars(buf, buf + 22, v);
        raw(code, buf, (size_t)(r.ptr - buf));
    }
};

// The state shared by both passes. prepare reads the whole input and settles what earlier parts of
// the file must know about later ones: the first free handle, the block registry, the root
// objects, the layouts and the positions of the OBJECTS records. copy_records then walks the input
// once more and writes. Names kept here point into the group table or the drawing, and the arrays
// are released by dxf_finalise_2018_groups.
struct Finaliser {
    const DxfGroupTable *t;
    const Drawing *d;
    Out out;
    // Next handle to give out. prepare lifts it above the handles found in the input and in the
    // kept records before anything calls fresh, and from then on it only counts up.
    uint64_t next = kFirstHandle;
    // Handles already spoken for: those of the kept records, added in prepare, and those that
    // graphical records have kept for themselves. place_graphical consults it before it lets a
    // record keep its own handle.
    HandleSet registry;
    // Index 0 is the model space block and index 1 the paper space block, because prepare adds
    // these two first. Other code reads handles[0] and handles[1] on the strength of that order.
    NameMap blocks;      // block registry: name -> block record handle
    NameMap kept_blocks; // kept BLOCK_RECORD entries
    // root is the root dictionary; the others are the objects hung below it. acad_group and
    // plot_dict stay 0 when the input already has its own, while placeholder is set in both cases,
    // as the layers refer to it.
    uint64_t root = 0, acad_group = 0, plot_dict = 0, placeholder = 0;
    bool root_found = false, group_found = false, plot_found = false;
    uint64_t root_record = 0; // record start of the root dictionary
    uint64_t block_record_table = 0;
    uint64_t handseed = 0;
    bool have_bylayer = false, have_byblock = false;
    // Filled as STYLE entries are written and read when DIMSTYLE entries follow, so a style can be
    // linked only if its table comes before the DIMSTYLE table in the input.
    const char *style_names[kRememberedStyles];
    uint64_t style_handles[kRememberedStyles];
    int style_count = 0;
    // Record positions of OBJECTS records by handle, sorted, for root object checks.
    uint64_t *object_handles = nullptr;
    uint64_t *object_starts = nullptr;
    uint64_t object_count = 0;
    // Block record handle -> LAYOUT handle.
    uint64_t *layout_owner = nullptr;
    uint64_t *layout_handle = nullptr;
    uint64_t layout_count = 0;
    KeptTableIndex kept_tables{};  // built on the first table entry

    uint64_t fresh()
    {
        return next++;
    }
};

uint64_t parse_hex(const DxfTableGroup &g)
{
    return dxf_parse_handle(g.value);
}

bool is(const DxfTableGroup &g, const char *s)
{
    return dxf_text_is(g.value, s);
}

// Moves the first free handle past h with a gap of 1024. Starting at 0x100, a handle 0x2A0 gives
// 0x6A0; a following 0x300 is already below that and changes nothing.
void raise_first_free(uint64_t *first, uint64_t h)
{
    if (h >= *first && h <= kHandleCeiling)
        *first = h + 1024;
}

// Binary search for the first entry not below h, answering the group position of the record or -1.
// With duplicate handles it finds the one that stands first in the file, as the sort is stable.
int64_t find_object(const Finaliser &F, uint64_t h)
{
    uint64_t lo = 0, hi = F.object_count;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        if (F.object_handles[mid] < h)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < F.object_count && F.object_handles[lo] == h)
        return (int64_t)F.object_starts[lo];
    return -1;
}

void sort_objects(Finaliser &F)
{
    // Insertion-free merge sort by handle of (handle, start) pairs.
    uint64_t n = F.object_count;
    if (n < 2)
        return;
    uint64_t *h2 = (uint64_t *)mem_alloc_checked(n * sizeof(uint64_t));
    uint64_t *s2 = (uint64_t *)mem_alloc_checked(n * sizeof(uint64_t));
    for (uint64_t width = 1; width < n; width *= 2) {
        for (uint64_t i = 0; i < n; i += 2 * width) {
            // The two runs are [a, am) and [b, bm), both cut off at n. With n = 5 and width 4 they
            // are 0 to 4 and 4 to 5; if no second run exists, b equals bm and the first is simply
            // copied.
            uint64_t a = i, am = i + width < n ? i + width : n, b = am, bm = i + 2 * width < n ? i + 2 * width : n;
            uint64_t k = i;
            while (a < am || b < bm) {
                // Taking from the left run on equal handles keeps records with the same handle in
                // file order, which find_object depends on.
                bool take_a = b >= bm || (a < am && F.object_handles[a] <= F.object_handles[b]);
                uint64_t src = take_a ? a++ : b++;
                h2[k] = F.object_handles[src];
                s2[k] = F.object_starts[src];
                ++k;
            }
        }
        std::memcpy(F.object_handles, h2, n * sizeof(uint64_t));
        std::memcpy(F.object_starts, s2, n * sizeof(uint64_t));
    }
    std::free(h2);
    std::free(s2);
}

// Handle in the group after the first group 3 equal to name (case ignored), 0 when none.
uint64_t entry_after(const DxfGroupTable *t, uint64_t a, uint64_t b, const char *name, uint64_t *at)
{
    // The bound i + 1 < b makes sure a group follows the name within the record. When nothing
    // matches, *at is left as it was, so a caller can preset it to a position that means none.
    for (uint64_t i = a + 1; i + 1 < b; ++i)
        if (t->items[i].code == 3 && !str_compare_nocase(t->items[i].value, name)) {
            if (at)
                *at = i;
            return parse_hex(t->items[i + 1]);
        }
    return 0;
}

const char *first_text(const DxfGroupTable *t, uint64_t a, uint64_t b, int code, const char *def)
{
    return dxf_group_text(t, a + 1, b, code, def);
}

// Gives the second subclass marker of a table entry, after the common AcDbSymbolTableRecord. LTYPE
// has no test of its own; it falls through to the last line, as does any table name not listed.
const char *entry_marker(const char *table)
{
    if (dxf_text_is(table, "APPID"))
        return "AcDbRegAppTableRecord";
    if (dxf_text_is(table, "VPORT"))
        return "AcDbViewportTableRecord";
    if (dxf_text_is(table, "VIEW"))
        return "AcDbViewTableRecord";
    if (dxf_text_is(table, "UCS"))
        return "AcDbUCSTableRecord";
    if (dxf_text_is(table, "LAYER"))
        return "AcDbLayerTableRecord";
    if (dxf_text_is(table, "STYLE"))
        return "AcDbTextStyleTableRecord";
    if (dxf_text_is(table, "DIMSTYLE"))
        return "AcDbDimStyleTableRecord";
    return "AcDbLinetypeTableRecord";
}

// A missing group counts as 0, so callers can pass the result of a failed search or an unset
// pointer of RecordScan directly.
int group_int(const DxfTableGroup *g)
{
    return g ? std::atoi(g->value) : 0;
}

const DxfTableGroup *first_group(const DxfTableGroup *t, uint64_t a, uint64_t b, int code)
{
    for (uint64_t i = a + 1; i < b; ++i)
        if (t[i].code == code)
            return &t[i];
    return nullptr;
}

// First subclass marker of a graphical record type, or null.
const char *type_marker(const char *type, int flags, int flags71)
{
    if (dxf_text_is(type, "LINE"))
        return "AcDbLine";
    if (dxf_text_is(type, "POINT"))
        return "AcDbPoint";
    if (dxf_text_is(type, "CIRCLE") || dxf_text_is(type, "ARC"))
        return "AcDbCircle";
    if (dxf_text_is(type, "ELLIPSE"))
        return "AcDbEllipse";
    if (dxf_text_is(type, "TEXT") || dxf_text_is(type, "ATTRIB") || dxf_text_is(type, "ATTDEF"))
        return "AcDbText";
    if (dxf_text_is(type, "LWPOLYLINE"))
        return "AcDbPolyline";
    // The bits are tested from 64 down, so a polyline with several of them set takes the first
    // match: 70 = 72, that is 64 + 8, is a polyface mesh and not a 3D polyline.
    if (dxf_text_is(type, "POLYLINE"))
        return (flags & 64) ? "AcDbPolyFaceMesh" : (flags & 16) ? "AcDbPolygonMesh" : (flags & 8) ? "AcDb3dPolyline"
                                                                                                   : "AcDb2dPolyline";
    if (dxf_text_is(type, "VERTEX")) {
        // Bits 64 and 128 together decide: 128 alone is a face record, 192 a polyface mesh vertex,
        // 64 alone a polygon mesh vertex. This test must come first, since the later ones look at
        // single bits.
        if ((flags & 192) == 128)
            return "AcDbFaceRecord";
        if ((flags & 64) && (flags & 128))
            return "AcDbPolyFaceMeshVertex";
        if (flags & 64)
            return "AcDbPolygonMeshVertex";
        if (flags & 32)
            return "AcDb3dPolylineVertex";
        return "AcDb2dVertex";
    }
    if (dxf_text_is(type, "SPLINE"))
        return "AcDbSpline";
    if (dxf_text_is(type, "MTEXT"))
        return "AcDbMText";
    if (dxf_text_is(type, "RAY"))
        return "AcDbRay";
    if (dxf_text_is(type, "XLINE"))
        return "AcDbXline";
    if (dxf_text_is(type, "LEADER"))
        return "AcDbLeader";
    if (dxf_text_is(type, "HATCH"))
        return "AcDbHatch";
    if (dxf_text_is(type, "IMAGE"))
        return "AcDbRasterImage";
    if (dxf_text_is(type, "WIPEOUT"))
        return "AcDbWipeout";
    if (dxf_text_is(type, "VIEWPORT"))
        return "AcDbViewport";
    if (dxf_text_is(type, "3DFACE"))
        return "AcDbFace";
    if (dxf_text_is(type, "SOLID") || dxf_text_is(type, "TRACE"))
        return "AcDbTrace";
    // An insert repeated in columns (70) or rows (71) has a class of its own. Counts of 0 or 1, or
    // no counts, mean a single block reference.
    if (dxf_text_is(type, "INSERT"))
        return flags > 1 || flags71 > 1 ? "AcDbMInsertBlock" : "AcDbBlockReference";
    if (dxf_text_is(type, "DIMENSION") || dxf_text_is(type, "ARC_DIMENSION"))
        return "AcDbDimension";
    if (dxf_text_is(type, "BLOCK"))
        return "AcDbBlockBegin";
    if (dxf_text_is(type, "ENDBLK"))
        return "AcDbBlockEnd";
    return nullptr;
}

// Properties any entity may carry. They belong under AcDbEntity, so emit_graphical collects them
// with this test ahead of the type's own marker and leaves them out with the same test when it
// copies the rest.
bool common_code(int c)
{
    return c == 6 || c == 39 || c == 48 || c == 60 || c == 347 || c == 370 || c == 420 || c == 430 || c == 440;
}

// Checks the record's own subclass chain (its 100 groups other than AcDbEntity).
bool chain_ok(const char *type, const DxfTableGroup *g, uint64_t a, uint64_t b, const char *first)
{
    const char *expect[4];
    int n = 0;
    expect[n++] = first;
    bool rotated_dim = false;
    if (dxf_text_is(type, "VERTEX")) {
        expect[0] = "AcDbVertex";
        expect[n++] = first;
    } else if (dxf_text_is(type, "ARC")) {
        expect[n++] = "AcDbArc";
    } else if (dxf_text_is(type, "TEXT")) {
        expect[n++] = "AcDbText";
    } else if (dxf_text_is(type, "ATTRIB")) {
        expect[n++] = "AcDbAttribute";
    } else if (dxf_text_is(type, "ATTDEF")) {
        expect[n++] = "AcDbAttributeDefinition";
    } else if (dxf_text_is(type, "DIMENSION") || dxf_text_is(type, "ARC_DIMENSION")) {
        int flags = group_int(first_group(g, a, b, 70));
        const char *sub = dxf_dimension_subclass_for(type, flags);
        if (!sub)
            return false;
        expect[n++] = sub;
        // A dimension whose low three bits of 70 are 0 needs a third marker: 70 = 32 leaves 0 and
        // asks for AcDbRotatedDimension, while 70 = 33 leaves 1 and does not.
        if (dxf_text_is(type, "DIMENSION") && (flags & 7) == 0) {
            expect[n++] = "AcDbRotatedDimension";
            rotated_dim = true;
        }
    }
    (void)rotated_dim;
    int k = 0;
    bool xrecord_end = false;
    for (uint64_t i = a + 1; i < b; ++i) {
        if (g[i].code != 100 || dxf_text_is(g[i].value, "AcDbEntity"))
            continue;
        if (xrecord_end)
            return false;
        if (k < n && !std::strcmp(g[i].value, expect[k])) {
            ++k;
            continue;
        }
        bool att = dxf_text_is(type, "ATTRIB") || dxf_text_is(type, "ATTDEF");
        // Attributes may end with one AcDbXrecord part, accepted only after the full chain. Once
        // it has been seen, a further marker other than AcDbEntity makes the chain invalid.
        if (att && k == n && dxf_text_is(g[i].value, "AcDbXrecord")) {
            xrecord_end = true;
            continue;
        }
        return false;
    }
    return k == n;
}

// What one pass over a graphical record finds: first groups outside brace groups, brace
// groups, common-property groups and own subclass markers.
struct RecordScan {
    const DxfTableGroup *g5 = nullptr, *g8 = nullptr, *g62 = nullptr, *g66 = nullptr, *g70 = nullptr,
                        *g71 = nullptr;
    const DxfTableGroup *first330 = nullptr; // outside brace groups
    bool braces = false, common = false, markers = false;
};

// Fills only fields that are still unset, so *r must be freshly initialised. It touches nothing
// but the record and *r, which is what allows run_part to call it on several threads.
void scan_record(const DxfTableGroup *g, uint64_t a, uint64_t b, RecordScan *r)
{
    bool brace = false;
    for (uint64_t i = a + 1; i < b; ++i) {
        const DxfTableGroup &x = g[i];
        switch (x.code) {
        case 102:
            r->braces = true;
            // A 102 group either opens a brace group, with a text such as {ACAD_REACTORS, or
            // closes it with a lone }. Anything but the closing brace counts as an opening.
            brace = std::strcmp(x.value, "}") != 0;
            continue;
        case 5:
            if (!r->g5)
                r->g5 = &x;
            break;
        case 8:
            if (!r->g8)
                r->g8 = &x;
            break;
        case 62:
            if (!r->g62)
                r->g62 = &x;
            break;
        case 66:
            if (!r->g66)
                r->g66 = &x;
            break;
        case 70:
            if (!r->g70)
                r->g70 = &x;
            break;
        case 71:
            if (!r->g71)
                r->g71 = &x;
            break;
        default:
            break;
        }
        // Inside a brace group a 330 is a reactor or some application's link, not the owner.
        // Leaving such groups here keeps them from being taken for first330, a marker or a common
        // property.
        if (brace)
            continue;
        if (x.code == 330 && !r->first330)
            r->first330 = &x;
        else if (x.code == 100 && std::strcmp(x.value, "AcDbEntity"))
            r->markers = true;
        else if (common_code(x.code))
            r->common = true;
    }
}

// What earlier records mean for the owner of later ones: the open block, the last polyline and the
// last insert. One instance runs through all BLOCKS and ENTITIES records, so the records must be
// placed in file order and on one thread.
struct GraphicState {
    uint64_t block_record = 0;
    uint64_t last_polyline = 0;
    bool insert_open = false;
    // The insert's handle in the output and in the input. They differ when the input handle was
    // already taken, and attributes that name the old one must be led to the new one.
    uint64_t insert_new = 0;
    uint64_t insert_old = 0;
};

// Where a graphical record goes: its handle and owner, fixed in file order.
struct Placed {
    uint64_t handle, owner;
};

// Decides handle and owner and moves GraphicState on. A record keeps its own handle if it has one
// that nobody holds yet; otherwise it draws a fresh one. Fresh handles are given in call order, so
// calling this in another order would change the output.
Placed place_graphical(Finaliser &F, GraphicState &S, uint64_t a, uint64_t b, bool in_entities, const RecordScan &sc)
{
    const DxfTableGroup *g = F.t->items;
    const char *type = g[a].value;
    uint64_t own = sc.g5 ? parse_hex(*sc.g5) : 0;
    // Fresh handles lie above every handle of the input, so only taken own handles need noting.
    uint64_t h = own && !F.registry.contains(own) ? own : F.fresh();
    if (h == own)
        F.registry.add(h);
    bool vertex = dxf_text_is(type, "VERTEX"), seqend = dxf_text_is(type, "SEQEND");
    bool attrib = dxf_text_is(type, "ATTRIB");
    if (dxf_text_is(type, "BLOCK")) {
        // A BLOCK record owns itself in the same way as its contents: the block record is looked
        // up by name and stays the owner of all that follows until the next BLOCK.
        int64_t k = F.blocks.find(first_text(F.t, a, b, 2, ""));
        S.block_record = k >= 0 ? F.blocks.handles[k] : 0;
        S.insert_open = false;
    }
    // The default owner: the model space block record for ENTITIES, the record of the current
    // block for BLOCKS.
    uint64_t owner = in_entities ? F.blocks.handles[0] : S.block_record;
    // A vertex belongs to its polyline whatever its own 330 says, since the polyline may just have
    // been given another handle.
    if (vertex) {
        owner = S.last_polyline;
    } else if (attrib || seqend) {
        uint64_t first330 = sc.first330 ? parse_hex(*sc.first330) : 0;
        uint64_t current = in_entities ? F.blocks.handles[0] : S.block_record;
        owner = first330;
        // Example: an INSERT with handle 2F0 finds it taken and becomes 6A0. Its ATTRIB still says
        // 330 2F0, which equals insert_old, so the owner written is 6A0.
        if (owner && S.insert_old && owner == S.insert_old)
            owner = S.insert_new;
        // While an insert with attributes is open, a missing owner, or one that names only the
        // surrounding block, is replaced by the insert. Any other owner given by the record
        // stands.
        if (S.insert_open && (owner == 0 || owner == current))
            owner = S.insert_new;
        // No owner and no open insert: an attribute falls back to the surrounding block, a SEQEND
        // to the last polyline, whose vertex list it closes.
        if (!owner)
            owner = attrib ? current : S.last_polyline;
    }
    if (dxf_text_is(type, "POLYLINE")) {
        S.last_polyline = h;
        S.insert_open = false;
    } else if (dxf_text_is(type, "INSERT")) {
        // Group 66 says that attributes follow. Without it the insert is not open, and the next
        // ATTRIB or SEQEND is not drawn to it by default.
        S.insert_open = sc.g66 && std::atoi(sc.g66->value) != 0;
        S.insert_new = h;
        S.insert_old = own;
    } else if (seqend) {
        S.insert_open = false;
    }
    return Placed{h, owner};
}

// The text of a placed record; reads only the table and the record (safe on worker threads).
bool emit_graphical(const DxfGroupTable *t, Out &o, uint64_t a, uint64_t b, const RecordScan &sc, Placed p,
                    char *msg, size_t msg_size)
{
    const DxfTableGroup *g = t->items;
    const char *type = g[a].value;
    o.group(g[a]);
    o.handle(5, p.handle);
    // The two brace groups of the owner links.
    int brace = 0; // 0 outside, 1 kept brace, 2 other brace
    // First pass over the brace groups: only the extension dictionary and reactor links go out
    // here, before the owner. Other brace groups wait for the last pass, which in turn skips these
    // two kinds.
    for (uint64_t i = a + 1; i < b && sc.braces; ++i) {
        if (g[i].code == 102) {
            if (dxf_text_is(g[i].value, "}")) {
                if (brace == 1)
                    o.group(g[i]);
                brace = 0;
            } else {
                brace = (is(g[i], "{ACAD_XDICTIONARY") || is(g[i], "{ACAD_REACTORS")) ? 1 : 2;
                if (brace == 1)
                    o.group(g[i]);
            }
            continue;
        }
        if (brace == 1)
            o.group(g[i]);
    }
    bool vertex = dxf_text_is(type, "VERTEX");
    bool attrib = dxf_text_is(type, "ATTRIB");
    o.handle(330, p.owner);
    // Entity groups.
    o.text(100, "AcDbEntity");
    // Every graphical record leaves with a layer; one that names none is put on layer 0.
    if (sc.g8)
        o.group(*sc.g8);
    else
        o.text(8, "0");
    if (sc.g62)
        o.group(*sc.g62);
    brace = 0;
    for (uint64_t i = a + 1; i < b && sc.common; ++i) {
        if (g[i].code == 102) {
            brace = std::strcmp(g[i].value, "}") ? 1 : 0;
            continue;
        }
        if (!brace && common_code(g[i].code))
            o.group(g[i]);
    }
    int flags = group_int(sc.g70);
    const char *marker = type_marker(type, flags, group_int(sc.g71));
    bool own_markers = sc.markers;
    bool dimension = dxf_text_is(type, "DIMENSION") || dxf_text_is(type, "ARC_DIMENSION");
    const char *dim_sub = nullptr;
    if (dimension) {
        dim_sub = dxf_dimension_subclass_for(type, flags);
        // Without markers of its own the record needs a known subclass name. Refusing here
        // guarantees that dim_sub is not null wherever dim_pending is true further down.
        if (!own_markers && !dim_sub) {
            set_msg(msg, msg_size, "Unsupported DXF dimension subclass; destination preserved.");
            return false;
        }
    }
    if (own_markers && marker && !chain_ok(type, g, a, b, marker)) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "Invalid DXF subclass chain for %s; destination preserved.", type);
        return false;
    }
    // Markers are either all taken from the record or all inserted. A record that has some must
    // pass chain_ok as it stands; it is not filled up.
    bool insert_markers = !own_markers;
    if (insert_markers && marker) {
        if (vertex && std::strcmp(marker, "AcDbFaceRecord"))
            o.text(100, "AcDbVertex");
        o.text(100, marker);
    }
    // Further markers can't be written yet, as each must stand right before the first group of its
    // part. These flags hold them back until the copy loop meets that group, and each is cleared
    // once used so that its marker appears once.
    bool arc_pending = insert_markers && dxf_text_is(type, "ARC");
    bool attrib_pending = insert_markers && attrib;
    bool attdef_pending = insert_markers && dxf_text_is(type, "ATTDEF");
    bool dim_pending = insert_markers && dimension;
    bool text_pending = insert_markers && (dxf_text_is(type, "TEXT") ||
                                           (dxf_text_is(type, "DIMENSION") && (flags & 7) == 0));
    brace = 0;
    bool seen8 = false, seen62 = false;
    for (uint64_t i = a + 1; i < b; ++i) {
        const DxfTableGroup &x = g[i];
        int c = x.code;
        if (c == 102) {
            if (dxf_text_is(x.value, "}")) {
                if (brace == 2)
                    o.group(x);
                brace = 0;
            } else {
                brace = (is(x, "{ACAD_XDICTIONARY") || is(x, "{ACAD_REACTORS")) ? 1 : 2;
                if (brace == 2)
                    o.group(x);
            }
            continue;
        }
        // Reactor and dictionary groups went out ahead of the owner; a second copy here would
        // double them.
        if (brace == 1)
            continue;
        // Other brace groups are copied unchanged, before the filters below can remove or mark any
        // of their groups.
        if (brace == 2) {
            o.group(x);
            continue;
        }
        if (c == 5 || c == 330 || common_code(c))
            continue;
        if (c == 100 && dxf_text_is(x.value, "AcDbEntity"))
            continue;
        // The first layer and, below, the first colour already stand under AcDbEntity. Only the
        // first is skipped: a later 8 or 62 is data of the type itself and stays in its place.
        if (c == 8 && !seen8) {
            seen8 = true;
            continue;
        }
        if (c == 62 && !seen62) {
            seen62 = true;
            continue;
        }
        if (dimension && c == 140)
            continue;
        // In an arc, centre and radius belong to AcDbCircle and the angles to AcDbArc. With groups
        // 10, 20, 40, 50, 51 the marker therefore lands between 40 and 50.
        if (arc_pending && c == 50) {
            o.text(100, "AcDbArc");
            arc_pending = false;
        }
        if (attrib_pending && c == 2) {
            o.text(100, "AcDbAttribute");
            attrib_pending = false;
        }
        if (attdef_pending && (c == 2 || c == 3)) {
            o.text(100, "AcDbAttributeDefinition");
            attdef_pending = false;
        }
        if (dim_pending && (c == 13 || c == 15 || c == 40)) {
            o.text(100, dim_sub);
            dim_pending = false;
        }
        // Codes from 1000 up are extended data, which must follow the last subclass part, so a
        // marker still waiting is written before it. The dimension's own subclass goes first to
        // keep the chain in the order that chain_ok expects.
        if (text_pending && c > 999) {
            if (dim_pending) {
                o.text(100, dim_sub);
                dim_pending = false;
            }
            if (dxf_text_is(type, "TEXT"))
                o.text(100, "AcDbText");
            else
                o.text(100, "AcDbRotatedDimension");
            text_pending = false;
        }
        o.group(x);
    }
    // The record ended without a group that would have released the waiting markers, so they close
    // it, again with the dimension subclass before AcDbRotatedDimension.
    if (dim_pending)
        o.text(100, dim_sub);
    if (text_pending) {
        if (dxf_text_is(type, "TEXT"))
            o.text(100, "AcDbText");
        else
            o.text(100, "AcDbRotatedDimension");
    }
    return true;
}

// The one-thread path: scan, place and emit for a single record, straight into the main output.
// copy_graphical_run does the same three steps for whole windows, so a change in their order or
// arguments has to be made in both.
bool copy_graphical(Finaliser &F, GraphicState &S, uint64_t a, uint64_t b, bool in_entities, char *msg,
                    size_t msg_size)
{
    RecordScan sc;
    scan_record(F.t->items, a, b, &sc);
    Placed p = place_graphical(F, S, a, b, in_entities, sc);
    return emit_graphical(F.t, F.out, a, b, sc, p, msg, msg_size);
}

// Runs of graphical records are finalised a window at a time: the records are scanned on worker
// threads, handles and owners are fixed here in file order, the text of each part is written on
// a worker thread into memory, and the parts are appended in order. The bytes are those of a
// one-thread copy; a refusal is reported for the first refused record in file order.
constexpr uint64_t kRunWindow = 32768;     // records finalised at a time
// Short windows, also the last one of a long run, take the one-thread path. Both paths give the
// same bytes, so this limit affects speed only.
constexpr uint64_t kRunMinRecords = 2048;  // shorter runs are written on this thread alone
// Also the length of the fixed arrays RunBuffers::parts and scan in prepare. Thread counts are
// asked for with this limit and index those arrays directly.
constexpr unsigned kRunMaxThreads = 8;

// The share of one worker. start, scans and placed are common to all parts, but a worker writes
// only scans in [from, to) and its own out and failed, so no locks are needed.
struct RunPart {
    const DxfGroupTable *t;
    const uint64_t *start; // record starts of the window, one more for the end
    RecordScan *scans;
    const Placed *placed;
    uint64_t from, to;     // window positions
    Out out{nullptr, nullptr, 0, 0};
    uint64_t failed;       // first refused position, or to
};

struct RunShared {
    RunPart *parts;
    bool emit; // false: scan the records, true: write their text
};

// Runs twice for each window, told apart by emit. Between the two calls the main thread fills
// placed, so the second call may rely on scans and placed being complete.
void run_part(void *ctx, unsigned k)
{
    RunShared *r = static_cast<RunShared *>(ctx);
    RunPart &p = r->parts[k];
    if (!r->emit) {
        for (uint64_t n = p.from; n < p.to; ++n) {
            // The scans array comes from a plain allocation and is reused by later windows, so
            // each element is reset first; scan_record would otherwise keep old pointers as first
            // finds.
            p.scans[n] = RecordScan{};
            scan_record(p.t->items, p.start[n], p.start[n + 1], &p.scans[n]);
        }
        return;
    }
    // Forgets the text of the previous window but keeps the block, so the memory is reused from
    // window to window.
    p.out.used = 0;
    p.failed = p.to;
    char msg[8];
    for (uint64_t n = p.from; n < p.to; ++n)
        if (!emit_graphical(p.t, p.out, p.start[n], p.start[n + 1], p.scans[n], p.placed[n], msg, sizeof msg)) {
            // The rest of this part is left unwritten. Its refused record is the first in the
            // part, and the main thread needs only the first one in file order.
            p.failed = n;
            return;
        }
}

// Frees everything on each way out of copy_graphical_run, including refusals and a stop between
// windows. The parts' text blocks are released here as well, since Out does not free its own.
struct RunBuffers {
    uint64_t *start = nullptr;
    RecordScan *scans = nullptr;
    Placed *placed = nullptr;
    RunPart parts[kRunMaxThreads];
    ~RunBuffers()
    {
        std::free(start);
        std::free(scans);
        std::free(placed);
        for (RunPart &p : parts)
            std::free(p.out.buf);
    }
};

// Finalises the graphical records from i up to the next SECTION or ENDSEC record; *next is
// where the copy goes on.
bool copy_graphical_run(Finaliser &F, GraphicState &S, uint64_t i, bool in_entities, uint64_t *next, char *msg,
                        size_t msg_size)
{
    const DxfGroupTable *t = F.t;
    const DxfTableGroup *g = t->items;
    // A run ends at the end of the table or at a section boundary. These records are left for
    // copy_records, which has to add things around them.
    auto stops = [&](uint64_t k) {
        return k >= t->count || dxf_text_is(g[k].value, "SECTION") || dxf_text_is(g[k].value, "ENDSEC");
    };
    unsigned threads = parallel_threads(kRunMaxThreads);
    RunBuffers B;
    while (!stops(i)) {
        if (!file_op_check(msg, msg_size))
            return false;
        // The window's records.
        if (!B.start) {
            B.start = (uint64_t *)mem_alloc_checked((kRunWindow + 1) * sizeof(uint64_t));
            B.scans = (RecordScan *)mem_alloc_checked(kRunWindow * sizeof(RecordScan));
            B.placed = (Placed *)mem_alloc_checked(kRunWindow * sizeof(Placed));
        }
        uint64_t n = 0, k = i;
        while (n < kRunWindow && !stops(k)) {
            B.start[n++] = k;
            k = dxf_record_end(t, k);
        }
        B.start[n] = k;
        if (threads < 2 || n < kRunMinRecords) {
            for (uint64_t r = 0; r < n; ++r)
                if (!copy_graphical(F, S, B.start[r], B.start[r + 1], in_entities, msg, msg_size))
                    return false;
            i = k;
            continue;
        }
        for (unsigned p = 0; p < threads; ++p) {
            RunPart &part = B.parts[p];
            part.t = t;
            part.start = B.start;
            part.scans = B.scans;
            part.placed = B.placed;
            // Splits without gaps or overlap, because one part's to is the next one's from by the
            // same formula. 5001 records on 4 threads give the bounds 0, 1250, 2500, 3750, 5001.
            part.from = n * p / threads;
            part.to = n * (p + 1) / threads;
        }
        RunShared shared{B.parts, false};
        parallel_run(threads, run_part, &shared);
        // This must stay a plain loop on one thread between the two parallel steps: it draws fresh
        // handles and follows blocks, polylines and inserts from record to record.
        for (uint64_t r = 0; r < n; ++r)
            B.placed[r] = place_graphical(F, S, B.start[r], B.start[r + 1], in_entities, B.scans[r]);
        shared.emit = true;
        parallel_run(threads, run_part, &shared);
        for (unsigned p = 0; p < threads; ++p) {
            RunPart &part = B.parts[p];
            // Parts are checked in file order and each one stops at its first refusal, so this is
            // the first refused record of the window. Later parts are dropped unread.
            if (part.failed < part.to) {
                // Written again here for the message the caller's buffer takes.
                Out scratch{nullptr, nullptr, 0, 0};
                uint64_t r = part.failed;
                emit_graphical(t, scratch, B.start[r], B.start[r + 1], B.scans[r], B.placed[r], msg, msg_size);
                std::free(scratch.buf);
                return false;
            }
            F.out.put(part.out.buf, part.out.used);
        }
        i = k;
    }
    *next = i;
    return true;
}

// Model and paper space blocks that the intermediate does not hold.
void write_space_blocks(Finaliser &F, bool have_model, bool have_paper)
{
    Out &o = F.out;
    for (int k = 0; k < 2; ++k) {
        if (k == 0 ? have_model : have_paper)
            continue;
        const char *name = k == 0 ? "*Model_Space" : "*Paper_Space";
        uint64_t rec = F.blocks.handles[k];
        o.text(0, "BLOCK");
        o.handle(5, F.fresh());
        o.handle(330, rec);
        o.text(100, "AcDbEntity");
        o.text(8, "0");
        o.text(100, "AcDbBlockBegin");
        o.text(2, name);
        o.text(70, "0");
        o.text(10, "0");
        o.text(20, "0");
        o.text(30, "0");
        o.text(3, name);
        o.text(1, "");
        o.text(0, "ENDBLK");
        o.handle(5, F.fresh());
        o.handle(330, rec);
        o.text(100, "AcDbEntity");
        o.text(8, "0");
        o.text(100, "AcDbBlockEnd");
    }
}

// Relies on prepare having given each registry entry a handle that is not zero. The entries are
// written in registry order, model space and paper space first, and their handles are the same
// ones the blocks' contents name as owner.
void write_block_record_table(Finaliser &F)
{
    Out &o = F.out;
    o.text(0, "TABLE");
    o.text(2, "BLOCK_RECORD");
    o.handle(5, F.block_record_table);
    o.text(330, "0");
    o.text(100, "AcDbSymbolTable");
    o.integer(70, dxf_count16(F.blocks.count));
    for (uint64_t i = 0; i < F.blocks.count; ++i) {
        o.text(0, "BLOCK_RECORD");
        o.handle(5, F.blocks.handles[i]);
        o.handle(330, F.block_record_table);
        o.text(100, "AcDbSymbolTableRecord");
        o.text(100, "AcDbBlockTableRecord");
        o.text(2, F.blocks.names[i]);
        o.text(70, "0");
        o.text(280, "1");
        o.text(281, "0");
        // Links the block to its layout. Only the first layout that names this block record is
        // used; blocks without one get no 340 group.
        for (uint64_t k = 0; k < F.layout_count; ++k)
            if (F.layout_owner[k] == F.blocks.handles[i]) {
                o.handle(340, F.layout_handle[k]);
                break;
            }
    }
    o.text(0, "ENDTAB");
}

// Rewrites one entry: handle, owner and markers are written anew and the remaining groups copied.
// table names the table being copied and table_handle its TABLE record, which copy_records has
// written before.
void write_table_entry(Finaliser &F, const char *table, uint64_t table_handle, uint64_t a, uint64_t b)
{
    const DxfTableGroup *g = F.t->items;
    Out &o = F.out;
    const char *type = g[a].value;
    bool dimstyle = dxf_text_is(type, "DIMSTYLE");
    const char *name = first_text(F.t, a, b, 2, nullptr);
    // A DIMSTYLE entry carries its handle in group 105, as its group 5 has another use; the other
    // tables use 5.
    const DxfTableGroup *own5 = first_group(g, a, b, dimstyle ? 105 : 5);
    uint64_t h = 0;
    // Several VPORT entries may share one name, so a lookup by name could give them all the same
    // handle. They keep their own instead.
    if (dxf_text_is(table, "VPORT")) {
        h = own5 ? parse_hex(*own5) : 0;
    } else {
        // For the other tables the kept record of the same name decides, then the entry's own
        // handle, then a fresh one. The index is built on first use, when its slot count is still
        // 0.
        if (name && !F.kept_tables.slot_count)
            kept_table_index_build(&F.kept_tables, F.d);
        h = name ? kept_table_index_handle(&F.kept_tables, table, type, name) : 0;
        if (!h && own5)
            h = parse_hex(*own5);
    }
    if (!h)
        h = F.fresh();
    o.group(g[a]);
    o.handle(dimstyle ? 105 : 5, h);
    o.handle(330, table_handle);
    o.text(100, "AcDbSymbolTableRecord");
    o.text(100, entry_marker(table));
    bool layer = dxf_text_is(type, "LAYER");
    if (layer) {
        // Each layer must point at a plot style object. The kept 390 is used only if its handle
        // still belongs to a record of OBJECTS in this output; otherwise the layer takes the
        // placeholder, so no dangling link is written.
        uint64_t ps = F.placeholder;
        const KeptRecord *k = name ? kept_table_index_find(&F.kept_tables, "LAYER", "LAYER", name) : nullptr;
        if (k) {
            const char *v = dxf_groups_find(&k->groups, 390, nullptr);
            uint64_t kh = v ? dxf_handle_parse(v) : 0;
            if (kh && find_object(F, kh) >= 0)
                ps = kh;
        }
        o.handle(390, ps);
        const DxfTableGroup *lw = first_group(g, a, b, 370);
        if (lw)
            o.group(*lw);
        else
            o.text(370, "-3");
    }
    if (dxf_text_is(type, "STYLE") && F.style_count < kRememberedStyles) {
        // An unnamed style is stored as an empty text so that the comparison for DIMSTYLE never
        // gets a null pointer.
        F.style_names[F.style_count] = name ? name : "";
        F.style_handles[F.style_count++] = h;
    }
    if (dimstyle) {
        char sname[kDxfDimStyleNameSize];
        dxf_dim_text_style_name(F.d, name ? name : "STANDARD", sname);
        for (int i = 0; i < F.style_count; ++i)
            if (!str_compare_nocase(F.style_names[i], sname)) {
                o.handle(340, F.style_handles[i]);
                break;
            }
    }
    int brace = 0;
    for (uint64_t i = a + 1; i < b; ++i) {
        const DxfTableGroup &x = g[i];
        int c = x.code;
        if (c == 102) {
            brace = std::strcmp(x.value, "}") ? 1 : 0;
            o.group(x);
            continue;
        }
        // These were written anew at the top. A 330 within braces is a link and not the owner, so
        // it is kept.
        if (c == 5 || c == 105 || c == 100 || (c == 330 && !brace))
            continue;
        // Both were written above for layers, from the input or as defaults, and must not appear
        // twice.
        if (layer && (c == 390 || c == 370))
            continue;
        // In the intermediate these groups hold block names, while the output needs block record
        // handles. A name the registry does not know has no handle, and the group is dropped.
        if (dimstyle && (c == 341 || c == 342)) {
            int64_t k = F.blocks.find(x.value);
            if (k >= 0)
                o.handle(c, F.blocks.handles[k]);
            continue;
        }
        o.group(x);
    }
}

// Called just before ENDTAB of the LTYPE table. The number of entries written here depends on the
// same two flags that copy_records used to correct the count in the table head, so the two must
// change together.
void write_missing_linetypes(Finaliser &F, uint64_t table_handle)
{
    Out &o = F.out;
    for (int k = 0; k < 2; ++k) {
        if (k == 0 ? F.have_bylayer : F.have_byblock)
            continue;
        o.text(0, "LTYPE");
        o.handle(5, F.fresh());
        o.handle(330, table_handle);
        o.text(100, "AcDbSymbolTableRecord");
        o.text(100, "AcDbLinetypeTableRecord");
        o.text(2, k == 0 ? "BYLAYER" : "BYBLOCK");
        o.text(70, "0");
        o.text(3, "");
        o.text(72, "65");
        o.text(73, "0");
        o.text(40, "0");
    }
}

constexpr uint64_t kPrepareMinGroups = 65536; // fewer groups are scanned on this thread alone

// One part of the first look at the groups: texts valid UTF-8, positions of handle groups (and
// of extended-data handles, which fresh handles must not take even when they name nothing).
struct PrepareScan {
    const DxfTableGroup *items;
    uint64_t from, to;
    bool utf8_ok = true;
    uint64_t *handles = nullptr; // positions of groups 5, 105 and 1005, ascending
    uint64_t count = 0, cap = 0;
};

void prepare_part(void *ctx, unsigned k)
{
    PrepareScan &p = static_cast<PrepareScan *>(ctx)[k];
    for (uint64_t i = p.from; i < p.to; ++i) {
        const DxfTableGroup &g = p.items[i];
        if (g.code == 5 || g.code == 105 || g.code == 1005) {
            if (p.count == p.cap) {
                p.cap = p.cap ? p.cap * 2 : 256;
                p.handles = (uint64_t *)mem_realloc_checked(p.handles, p.cap * sizeof(uint64_t));
            }
            p.handles[p.count++] = i;
        }
        // Plain ASCII is valid UTF-8, so the full check is spent only on texts with a byte of 0x80
        // or more.
        bool high = false;
        for (uint32_t n = 0; n < g.length && !high; ++n)
            high = (unsigned char)g.value[n] >= 0x80;
        if (high && !utf8_is_valid(g.value, g.length))
            p.utf8_ok = false;
    }
}

// First pass. Steps build on each other: the free handle limit must be known before the first
// fresh call, the objects sorted before the plot style links are followed, and the block names
// complete before their handles are filled in. On failure the arrays collected so far stay in F
// and are freed by the caller.
bool prepare(Finaliser &F, char *msg, size_t msg_size)
{
    const DxfTableGroup *t_items = F.t->items;
    const DxfGroupTable *t = F.t;
    // Texts are checked and handle groups found in parts on worker threads.
    unsigned parts = t->count < kPrepareMinGroups ? 1 : parallel_threads(kRunMaxThreads);
    PrepareScan scan[kRunMaxThreads];
    for (unsigned k = 0; k < parts; ++k) {
        scan[k].items = t_items;
        scan[k].from = t->count * k / parts;
        scan[k].to = t->count * (k + 1) / parts;
    }
    parallel_run(parts, prepare_part, scan);
    bool utf8_ok = true;
    for (unsigned k = 0; k < parts; ++k)
        utf8_ok = utf8_ok && scan[k].utf8_ok;
    if (!utf8_ok) {
        for (unsigned k = 0; k < parts; ++k)
            std::free(scan[k].handles);
        set_msg(msg, msg_size, "Invalid UTF-8 in DXF output; destination preserved.");
        return false;
    }
    uint64_t first = kFirstHandle;
    for (unsigned k = 0; k < parts; ++k) {
        for (uint64_t n = 0; n < scan[k].count; ++n)
            raise_first_free(&first, parse_hex(t_items[scan[k].handles[n]]));
        std::free(scan[k].handles);
    }
    // Kept records count too, since table entries and block records may take their handles back
    // from there; a fresh handle must not fall on one of them.
    for (uint64_t i = 0; i < F.d->kept_count; ++i) {
        const DxfGroupList &g = F.d->kept_records[i].groups;
        for (uint64_t k = 0; k < g.count; ++k)
            if (g.items[k].code == 5 || g.items[k].code == 105)
                raise_first_free(&first, dxf_handle_parse(g.items[k].value));
    }
    F.next = first;
    // Records of OBJECTS, layouts, block names and linetypes of the intermediate.
    char section[32] = "", table[32] = "";
    uint64_t records = 0;
    uint64_t obj_cap = 0, lay_cap = 0;
    bool in_tables = false, in_objects = false; // what section holds
    for (uint64_t i = 0; i < t->count;) {
        if (t->items[i].code != 0) {
            ++i;
            continue;
        }
        uint64_t end = dxf_record_end(t, i);
        // Counts the records so that the registry can be sized: at most one handle is added for
        // each record and one for each kept record.
        ++records;
        const char *type = t->items[i].value;
        if (dxf_text_is(type, "SECTION")) {
            str_copy_bounded(section, sizeof section, dxf_group_text(t, i + 1, end, 2, ""));
            in_tables = dxf_text_is(section, "TABLES");
            in_objects = dxf_text_is(section, "OBJECTS");
        } else if (dxf_text_is(type, "ENDSEC")) {
            section[0] = 0;
            in_tables = in_objects = false;
        } else if (in_tables) {
            if (dxf_text_is(type, "TABLE"))
                str_copy_bounded(table, sizeof table, dxf_group_text(t, i + 1, end, 2, ""));
            else if (dxf_text_is(type, "ENDTAB"))
                table[0] = 0;
            else if (dxf_text_is(table, "LTYPE") && dxf_text_is(type, "LTYPE")) {
                const char *n = dxf_group_text(t, i + 1, end, 2, "");
                if (!str_compare_nocase(n, "BYLAYER"))
                    F.have_bylayer = true;
                if (!str_compare_nocase(n, "BYBLOCK"))
                    F.have_byblock = true;
            }
        } else if (in_objects) {
            uint64_t h5 = dxf_group_find(t, i + 1, end, 5);
            if (h5 < end) {
                if (F.object_count == obj_cap) {
                    obj_cap = obj_cap ? obj_cap * 2 : 64;
                    F.object_handles = (uint64_t *)mem_realloc_checked(F.object_handles, obj_cap * sizeof(uint64_t));
                    F.object_starts = (uint64_t *)mem_realloc_checked(F.object_starts, obj_cap * sizeof(uint64_t));
                }
                F.object_handles[F.object_count] = parse_hex(t->items[h5]);
                F.object_starts[F.object_count++] = i;
            }
            if (!F.root_found && dxf_text_is(type, "DICTIONARY")) {
                uint64_t o = dxf_group_find(t, i + 1, end, 330);
                // The root dictionary is the first DICTIONARY in OBJECTS whose owner is missing or
                // 0. The search answers end when the record has no 330.
                if (o == end || dxf_text_is(t->items[o].value, "0")) {
                    F.root_found = true;
                    F.root_record = i;
                    F.root = h5 < end ? parse_hex(t->items[h5]) : 0;
                }
            }
            if (dxf_text_is(type, "LAYOUT")) {
                // A LAYOUT holds more than one 330: the one ahead of the AcDbLayout marker is the
                // owner of the object, the one after it names the block record. So the search
                // starts at the marker.
                for (uint64_t k = i + 1; k < end; ++k)
                    if (t->items[k].code == 100 && dxf_text_is(t->items[k].value, "AcDbLayout")) {
                        uint64_t o = dxf_group_find(t, k + 1, end, 330);
                        if (o < end && h5 < end) {
                            if (F.layout_count == lay_cap) {
                                lay_cap = lay_cap ? lay_cap * 2 : 16;
                                F.layout_owner = (uint64_t *)mem_realloc_checked(F.layout_owner, lay_cap * 8);
                                F.layout_handle = (uint64_t *)mem_realloc_checked(F.layout_handle, lay_cap * 8);
                            }
                            F.layout_owner[F.layout_count] = parse_hex(t->items[o]);
                            F.layout_handle[F.layout_count++] = parse_hex(t->items[h5]);
                        }
                        break;
                    }
            }
        }
        i = end;
    }
    sort_objects(F);
    if (F.root_found) {
        uint64_t end = dxf_record_end(t, F.root_record);
        for (uint64_t k = F.root_record + 1; k < end; ++k)
            if (t->items[k].code == 3 && dxf_text_is(t->items[k].value, "ACAD_GROUP"))
                F.group_found = true;
        // Follows the chain from the root entry to its dictionary and on to the Normal entry. Each
        // link must lead to a record that exists in OBJECTS; if one is broken, plot_found stays
        // false and a new dictionary and placeholder replace the entry.
        uint64_t ps = entry_after(t, F.root_record, end, "ACAD_PLOTSTYLENAME", nullptr);
        int64_t ps_rec = ps ? find_object(F, ps) : -1;
        if (ps_rec >= 0) {
            uint64_t pe = dxf_record_end(t, (uint64_t)ps_rec);
            uint64_t normal = entry_after(t, (uint64_t)ps_rec, pe, "Normal", nullptr);
            if (normal && find_object(F, normal) >= 0) {
                F.plot_found = true;
                F.placeholder = normal;
            }
        }
    }
    if (!F.root_found)
        F.root = F.fresh();
    if (!F.group_found)
        F.acad_group = F.fresh();
    if (!F.plot_found) {
        F.plot_dict = F.fresh();
        F.placeholder = F.fresh();
    }
    // $HANDSEED must lie above all handles in use, but the header is written before most fresh
    // ones are drawn. The seed is therefore set with room to spare, two handles for each input
    // group and 32 more: with next at 1280 and 1000 groups it is 1280 + 2000 + 32 = 3312, written
    // as CF0.
    F.handseed = F.next + 2 * t->count + 32;
    // Block registry.
    for (uint64_t i = 0; i < F.d->kept_count; ++i) {
        // Collects the handles that block records had before, by name. If a name occurs twice, the
        // first kept record wins, as add ignores repeats.
        const KeptRecord &k = F.d->kept_records[i];
        if (dxf_text_is(k.section, "TABLES") && dxf_text_is(k.table, "BLOCK_RECORD") && k.groups.count &&
            dxf_text_is(k.groups.items[0].value, "BLOCK_RECORD")) {
            const char *h = dxf_groups_find(&k.groups, 5, nullptr);
            F.kept_blocks.add(dxf_groups_find(&k.groups, 2, ""), h ? dxf_handle_parse(h) : 0);
        }
    }
    // These two must be added ahead of the names from the input, which fixes them at index 0 and 1
    // even if the input lists its own space blocks later or lacks them.
    F.blocks.add("*Model_Space", 0);
    F.blocks.add("*Paper_Space", 0);
    section[0] = 0;
    bool in_blocks = false;
    for (uint64_t i = 0; i < t->count;) {
        uint64_t end = dxf_record_end(t, i);
        if (t->items[i].code == 0) {
            const char *type = t->items[i].value;
            if (dxf_text_is(type, "SECTION")) {
                str_copy_bounded(section, sizeof section, dxf_group_text(t, i + 1, end, 2, ""));
                in_blocks = dxf_text_is(section, "BLOCKS");
            } else if (in_blocks && dxf_text_is(type, "BLOCK"))
                F.blocks.add(dxf_group_text(t, i + 1, end, 2, ""), 0);
        }
        // The fallback to i + 1 keeps the loop moving in case the record end does not lie beyond
        // i.
        i = end > i ? end : i + 1;
    }
    for (uint64_t i = 0; i < F.blocks.count; ++i) {
        // A block known from before gets its old block record handle back, so links to it stay
        // valid. The 0 left for the others is the sign for the next loop to draw a fresh one.
        int64_t k = F.kept_blocks.find(F.blocks.names[i]);
        F.blocks.handles[i] = k >= 0 ? F.kept_blocks.handles[k] : 0;
    }
    for (uint64_t i = 0; i < F.blocks.count; ++i)
        if (!F.blocks.handles[i])
            F.blocks.handles[i] = F.fresh();
    F.block_record_table = F.fresh();
    if (!F.registry.init(F.d->kept_count + records)) {
        set_msg(msg, msg_size, "Cannot allocate DXF handle registry.");
        return false;
    }
    // Reserves the kept handles before any graphical record is placed. An entity that carries one
    // of them is given a fresh handle instead.
    for (uint64_t i = 0; i < F.d->kept_count; ++i)
        F.registry.add(kept_record_handle(&F.d->kept_records[i]));
    return true;
}

// Second pass: walks the records, copies or rewrites each according to its section and adds what
// prepare found missing. Additions belong either right after a SECTION head or right before its
// ENDSEC, so those two branches hold most of them.
bool copy_records(Finaliser &F, char *msg, size_t msg_size)
{
    const DxfGroupTable *t = F.t;
    const DxfTableGroup *g = t->items;
    Out &o = F.out;
    char section[32] = "", table[32] = "";
    uint64_t table_handle = 0;
    bool class_dict = false, class_placeholder = false;
    GraphicState S;
    uint64_t i = 0;
    while (i < t->count && g[i].code != 0)
        o.group(g[i++]);
    while (i < t->count) {
        if (!file_op_check(msg, msg_size))
            return false;
        uint64_t end = dxf_record_end(t, i);
        const char *type = g[i].value;
        if (dxf_text_is(type, "SECTION")) {
            str_copy_bounded(section, sizeof section, dxf_group_text(t, i + 1, end, 2, ""));
            for (uint64_t k = i; k < end; ++k)
                o.group(g[k]);
            // Header variables are not records of their own, as no group 0 stands between them.
            // The SECTION record just copied thus holds the entire header, and the seed becomes
            // its last variable.
            if (dxf_text_is(section, "HEADER")) {
                o.text(9, "$HANDSEED");
                o.handle(5, F.handseed);
            } else if (dxf_text_is(section, "BLOCKS")) {
                bool have_model = false, have_paper = false;
                // Looks ahead to the end of the section, because the missing space blocks are
                // written before any of its blocks has been copied.
                for (uint64_t k = end; k < t->count; k = dxf_record_end(t, k)) {
                    if (g[k].code != 0)
                        break;
                    if (dxf_text_is(g[k].value, "ENDSEC"))
                        break;
                    if (dxf_text_is(g[k].value, "BLOCK")) {
                        const char *n = dxf_group_text(t, k + 1, dxf_record_end(t, k), 2, "");
                        if (!str_compare_nocase(n, "*Model_Space"))
                            have_model = true;
                        if (!str_compare_nocase(n, "*Paper_Space"))
                            have_paper = true;
                    }
                }
                write_space_blocks(F, have_model, have_paper);
            } else if (dxf_text_is(section, "OBJECTS") && !F.root_found) {
                // Without a root in the input a new one opens the section, followed by the objects
                // of the input. The dictionaries it names are written at ENDSEC under the same
                // handles.
                o.text(0, "DICTIONARY");
                o.handle(5, F.root);
                o.text(330, "0");
                o.text(100, "AcDbDictionary");
                o.text(281, "1");
                o.text(3, "ACAD_GROUP");
                o.handle(350, F.acad_group);
                if (!F.plot_found) {
                    o.text(3, "ACAD_PLOTSTYLENAME");
                    o.handle(350, F.plot_dict);
                }
            }
        } else if (dxf_text_is(type, "ENDSEC")) {
            // The two classes are declared only if their objects will be written, which is the
            // case when plot_found is false. class_dict and class_placeholder were set while the
            // section's records passed, so a class already declared is not repeated.
            if (dxf_text_is(section, "CLASSES") && !F.plot_found) {
                static const char *const kClasses[2][2] = {{"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"},
                                                           {"ACDBPLACEHOLDER", "AcDbPlaceHolder"}};
                for (int k = 0; k < 2; ++k) {
                    if (k == 0 ? class_dict : class_placeholder)
                        continue;
                    o.text(0, "CLASS");
                    o.text(1, kClasses[k][0]);
                    o.text(2, kClasses[k][1]);
                    o.text(3, "ObjectDBX Classes");
                    o.text(90, "0");
                    o.text(91, "1");
                    o.text(280, "0");
                    o.text(281, "0");
                }
            } else if (dxf_text_is(section, "TABLES")) {
                // The block record table goes in as the last table, after those of the input.
                write_block_record_table(F);
            } else if (dxf_text_is(section, "OBJECTS")) {
                if (!F.group_found) {
                    o.text(0, "DICTIONARY");
                    o.handle(5, F.acad_group);
                    o.handle(330, F.root);
                    o.text(100, "AcDbDictionary");
                    o.text(281, "1");
                }
                if (!F.plot_found) {
                    o.text(0, "ACDBDICTIONARYWDFLT");
                    o.handle(5, F.plot_dict);
                    o.handle(330, F.root);
                    o.text(100, "AcDbDictionary");
                    o.text(281, "1");
                    o.text(3, "Normal");
                    o.handle(350, F.placeholder);
                    o.text(100, "AcDbDictionaryWithDefault");
                    o.handle(340, F.placeholder);
                    o.text(0, "ACDBPLACEHOLDER");
                    o.handle(5, F.placeholder);
                    o.handle(330, F.plot_dict);
                }
            }
            // The ENDSEC record itself is copied after the additions, which keeps them inside
            // their section.
            for (uint64_t k = i; k < end; ++k)
                o.group(g[k]);
            section[0] = 0;
        } else if (dxf_text_is(section, "CLASSES")) {
            for (uint64_t k = i; k < end; ++k) {
                if (g[k].code == 1 && dxf_text_is(g[k].value, "ACDBDICTIONARYWDFLT"))
                    class_dict = true;
                if (g[k].code == 1 && dxf_text_is(g[k].value, "ACDBPLACEHOLDER"))
                    class_placeholder = true;
                o.group(g[k]);
            }
        } else if (dxf_text_is(section, "TABLES")) {
            if (dxf_text_is(type, "TABLE")) {
                str_copy_bounded(table, sizeof table, dxf_group_text(t, i + 1, end, 2, ""));
                uint64_t h = 0;
                for (uint64_t k = 0; k < F.d->kept_count && !h; ++k) {
                    const KeptRecord &kr = F.d->kept_records[k];
                    if (dxf_text_is(kr.section, "TABLES") && !std::strcmp(kr.table, table) && kr.groups.count &&
                        dxf_text_is(kr.groups.items[0].value, "TABLE"))
                        h = dxf_handle_parse(dxf_groups_find(&kr.groups, 5, "0"));
                }
                // The table gets back the handle of its kept TABLE record, the first one found
                // with a handle that is not zero, or else a fresh one. Its entries name it as
                // owner, so it is held until the next TABLE.
                table_handle = h ? h : F.fresh();
                long long n = std::atoll(dxf_group_text(t, i + 1, end, 70, "0"));
                // The head must count the linetypes added at ENDTAB: with 70 = 3 and only BYLAYER
                // present, 4 is written. A negative count from the input is raised to 0 below.
                if (dxf_text_is(table, "LTYPE"))
                    n += (F.have_bylayer ? 0 : 1) + (F.have_byblock ? 0 : 1);
                o.text(0, "TABLE");
                o.text(2, table);
                o.handle(5, table_handle);
                o.text(330, "0");
                o.text(100, "AcDbSymbolTable");
                o.integer(70, dxf_count16(n > 0 ? (uint64_t)n : 0));
                if (dxf_text_is(table, "DIMSTYLE"))
                    o.text(100, "AcDbDimStyleTable");
            } else if (dxf_text_is(type, "ENDTAB")) {
                if (dxf_text_is(table, "LTYPE"))
                    write_missing_linetypes(F, table_handle);
                for (uint64_t k = i; k < end; ++k)
                    o.group(g[k]);
                table[0] = 0;
            } else {
                write_table_entry(F, table, table_handle, i, end);
            }
        } else if (dxf_text_is(section, "BLOCKS") || dxf_text_is(section, "ENTITIES")) {
            // Handles all records up to the section's end in one call and moves end there, so the
            // outer loop goes on at ENDSEC. Only BLOCKS and ENTITIES reach this branch, which is
            // why the first letter tells them apart.
            if (!copy_graphical_run(F, S, i, section[0] == 'E', &end, msg, msg_size))
                return false;
        } else if (dxf_text_is(section, "OBJECTS") && F.root_found && i == F.root_record) {
            // Position of an old plot style entry that leads nowhere. The name and its handle, at
            // drop and drop + 1, are left out, because a new entry follows below. Preset to end,
            // it matches no group if there is no such entry.
            uint64_t drop = end;
            if (!F.plot_found)
                entry_after(t, i, end, "ACAD_PLOTSTYLENAME", &drop);
            for (uint64_t k = i; k < end; ++k) {
                if (k == drop || k == drop + 1)
                    continue;
                o.group(g[k]);
            }
            // Entries added at the end of the root record, naming the dictionaries that are
            // written at ENDSEC.
            if (!F.group_found) {
                o.text(3, "ACAD_GROUP");
                o.handle(350, F.acad_group);
            }
            if (!F.plot_found) {
                o.text(3, "ACAD_PLOTSTYLENAME");
                o.handle(350, F.plot_dict);
            }
        } else {
            for (uint64_t k = i; k < end; ++k)
                o.group(g[k]);
        }
        i = end;
    }
    return true;
}

} // namespace

bool dxf_finalise_2018(FILE *in, FILE *out, const Drawing *d, char *msg, size_t msg_size)
{
    DxfGroupTable t;
    // The table is freed below even when reading fails, so it must start out as all zeros.
    std::memset(&t, 0, sizeof t);
    bool ok = dxf_read_groups(in, &t, msg, msg_size) && dxf_finalise_2018_groups(&t, out, d, msg, msg_size);
    dxf_group_table_free(&t);
    return ok;
}

// Runs the two passes and cleans up after both, so there is a single way out whatever fails. The
// table and the drawing are only read and must stay alive throughout, as the name maps point into
// them. Text written before a refusal still reaches the stream, so on false the caller must not
// use what out holds.
bool dxf_finalise_2018_groups(const DxfGroupTable *t, FILE *out, const Drawing *d, char *msg, size_t msg_size)
{
    Finaliser F;
    F.t = t;
    F.d = d;
    F.out.f = out;
    F.out.buf = (char *)mem_alloc_checked(kOutBuffer);
    bool ok = prepare(F, msg, msg_size) && copy_records(F, msg, msg_size);
    // Writes the rest of the buffer; this must come before the buffer is freed and before the
    // stream's error state is read.
    F.out.flush();
    std::free(F.out.buf);
    std::free(F.registry.slots);
    F.blocks.free_all();
    F.kept_blocks.free_all();
    std::free(F.object_handles);
    std::free(F.object_starts);
    std::free(F.layout_owner);
    std::free(F.layout_handle);
    kept_table_index_free(&F.kept_tables);
    // The write calls do not look at their results. The stream's error flag stays set after a
    // failed write, so this one test at the end covers them all.
    return ok && !std::ferror(out);
}

// Staged DXF validation: the saved file read back from disk and checked for the structure a
// reader relies on before it may replace the destination.
#include "files/dxf_group_reader.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "files/parallel_run.h"
#include "model/memory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads a staged file into a flat table of groups, cuts that into records at the groups with code
// 0, and refuses the file with a message at the first broken rule. run sets the order: build fills
// the records, the symbol sets and the handle index, then come table counts, handle seed and
// duplicate handles, and last check_records and check_cycles. The later passes depend on the
// earlier ones, because find bisects arrays that build has sorted. Strings in records and name
// sets are pointers into the group table, so it has to outlive both.
constexpr int kTableKinds = 9;
constexpr uint64_t kRecordsPerGuardCheck = 16;
const char *const kTables[kTableKinds] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                          "UCS",   "APPID", "DIMSTYLE", "BLOCK_RECORD"};
// These values index kTables, Validator::symbols and the counts in run, so they have to follow the
// order of kTables: T_LAYER is 2 and kTables[2] is "LAYER".
enum { T_VPORT, T_LTYPE, T_LAYER, T_STYLE, T_VIEW, T_UCS, T_APPID, T_DIMSTYLE, T_BLOCK_RECORD };

// A record runs from the group 0 that names its type up to, but not including, end, which is the
// next group 0 or the end of the table. Handle and owner stay 0 when the record has none.
struct Rec {
    uint64_t start, end;
    uint64_t handle, owner;
    const char *section; // "" when none
    const char *table;   // "" when none
};

// Case-blind set of names (pointers into the group table).
struct NameSet {
    // Open addressing over mask + 1 slots, a power of two; a null slot is free. The names are not
    // copied or owned.
    const char **slots = nullptr;
    uint64_t mask = 0, count = 0;
    bool contains(const char *name) const
    {
        if (!slots)
            return false;
        // The probe ends because add keeps at least half of the slots free, so a null slot turns
        // up sooner or later.
        for (uint64_t i = str_hash_nocase(name) & mask;; i = (i + 1) & mask) {
            if (!slots[i])
                return false;
            if (!str_compare_nocase(slots[i], name))
                return true;
        }
    }
    void grow()
    {
        // Starts at 32 slots and doubles, which keeps the count a power of two so that masking a
        // hash picks a slot.
        uint64_t n = slots ? (mask + 1) * 2 : 32;
        const char **old = slots;
        uint64_t old_n = slots ? mask + 1 : 0;
        slots = (const char **)mem_calloc_checked(n, sizeof *slots);
        mask = n - 1;
        // The new mask can send a name to another slot, so the old names are placed afresh. They
        // are known to differ, so no comparison is needed.
        for (uint64_t i = 0; i < old_n; ++i)
            if (old[i]) {
                uint64_t k = str_hash_nocase(old[i]) & mask;
                while (slots[k])
                    k = (k + 1) & mask;
                slots[k] = old[i];
            }
        std::free(old);
    }
    // False when the name was there already.
    bool add(const char *name)
    {
        if (contains(name))
            return false;
        // Grows before the table would be more than half full: with 32 slots the 16th name still
        // fits, the 17th makes 34 > 32 and doubles it to 64.
        if (!slots || 2 * (count + 1) > mask + 1)
            grow();
        // The hash is masked only now, since grow may have changed the mask.
        uint64_t k = str_hash_nocase(name) & mask;
        while (slots[k])
            k = (k + 1) & mask;
        slots[k] = name;
        ++count;
        return true;
    }
    void clear()
    {
        // Frees the slot array only, and leaves the set empty and ready for new names, as
        // check_record needs at the start of a table.
        std::free(slots);
        slots = nullptr;
        mask = count = 0;
    }
};

// Accepts a string of 1 to 16 hex digits and nothing else, so "1F" gives 31 while "", "1F " and
// "0x1F" are refused. On refusal *out is left unset.
bool complete_hex(const char *s, uint64_t *out)
{
    if (!*s)
        return false;
    uint64_t v = 0;
    int n = 0;
    for (; *s; ++s, ++n) {
        char c = *s;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        // Sixteen digits fill 64 bits; a 17th would push the top digit out and turn one handle
        // into another.
        if (n >= 16)
            return false;
        v = v * 16 + (uint64_t)d;
    }
    *out = v;
    return true;
}

// The working state of one validation. It has no destructor, so dxf_validate_staged_into frees the
// arrays and name sets after both success and failure.
struct Validator {
    DxfGroupTable t;
    Rec *recs = nullptr;
    uint64_t rec_count = 0;
    uint64_t *index = nullptr; // record numbers with handles, sorted by handle
    uint64_t *keys = nullptr;  // their handles, in the same order
    uint64_t index_count = 0;
    uint64_t handseed = 0;
    NameSet symbols[kTableKinds];
    bool strict = false;
    bool r12 = false;

    const char *type(uint64_t r) const
    {
        return t.items[recs[r].start].value;
    }
    // Last lookup: neighbouring records mostly name the same owner.
    mutable uint64_t last_handle = 0;
    mutable int64_t last_record = -1;
    // The same with the last lookup kept by the caller.
    int64_t find(uint64_t h, uint64_t *lh, int64_t *lr) const
    {
        // Worker threads have to use this form. The other find writes last_handle and last_record
        // in the shared validator although it is const, which would be a data race.
        if (h && h == *lh)
            return *lr;
        *lh = h;
        *lr = bisect(h);
        return *lr;
    }
    int64_t find(uint64_t h) const
    {
        if (h && h == last_handle)
            return last_record;
        last_handle = h;
        last_record = bisect(h);
        return last_record;
    }
    // Finds the first key not below h. With keys 10, 20, 30 and h 20, mid 1 sets hi to 1, mid 0
    // sets lo to 1, and the result is index[1]. Needs the sorted keys from sort_index; gives -1
    // when the handle is absent.
    int64_t bisect(uint64_t h) const
    {
        uint64_t lo = 0, hi = index_count;
        while (lo < hi) {
            uint64_t mid = (lo + hi) / 2;
            if (keys[mid] < h)
                lo = mid + 1;
            else
                hi = mid;
        }
        // lo equals index_count when h is above the last key, so the bound is tested before the
        // key is read.
        if (lo < index_count && keys[lo] == h)
            return (int64_t)index[lo];
        return -1;
    }
};

// Matches the exact spelling, unlike the case-blind symbol names, and gives -1 for a table outside
// the nine kinds, which callers must test before indexing.
int table_kind(const char *name)
{
    for (int i = 0; i < kTableKinds; ++i)
        if (!std::strcmp(kTables[i], name))
            return i;
    return -1;
}

// Orders index by handle, then copies the handles into keys in the same order. Equal handles end
// up next to each other, which the duplicate test in run depends on.
void sort_index(Validator &V)
{
    uint64_t n = V.index_count;
    V.keys = (uint64_t *)mem_alloc_checked((n ? n : 1) * sizeof(uint64_t));
    bool sorted = true;
    // Stops at the first descent. Equal neighbours count as sorted, so duplicates alone do not
    // cause a sort.
    for (uint64_t i = 1; i < n && sorted; ++i)
        sorted = V.recs[V.index[i - 1]].handle <= V.recs[V.index[i]].handle;
    if (!sorted) {
        struct Key {
            uint64_t handle, record;
        };
        Key *k = (Key *)mem_alloc_checked(n * sizeof(Key));
        for (uint64_t i = 0; i < n; ++i)
            k[i] = Key{V.recs[V.index[i]].handle, V.index[i]};
        // Natural merge sort: saved files hold a few long ascending runs of handles.
        Key *tmp = (Key *)mem_alloc_checked(n * sizeof(Key));
        // Ties go by record number, so records that share a handle keep their file order.
        auto less = [](const Key &x, const Key &y) {
            return x.handle < y.handle || (x.handle == y.handle && x.record < y.record);
        };
        // A pass merges neighbouring runs in pairs. 5 6 1 2 9 3 becomes 1 2 5 6 9 3 after the
        // first pass, with two runs written, and 1 2 3 5 6 9 after the second, which writes one
        // run and ends the loop.
        for (;;) {
            uint64_t runs = 0, out = 0, i = 0;
            while (i < n) {
                uint64_t a = i, am = i + 1;
                while (am < n && !less(k[am], k[am - 1]))
                    ++am;
                // When the first run reaches the end, the second is empty (bm equals am) and the
                // merge below just copies the first.
                uint64_t b = am, bm = am < n ? am + 1 : am;
                while (bm < n && !less(k[bm], k[bm - 1]))
                    ++bm;
                while (a < am || b < bm)
                    tmp[out++] = (b >= bm || (a < am && !less(k[b], k[a]))) ? k[a++] : k[b++];
                ++runs;
                i = bm;
            }
            // Swapped before the exit test, so the sorted keys are in k however many passes were
            // made, and tmp is the buffer to drop.
            Key *swap = k;
            k = tmp;
            tmp = swap;
            if (runs <= 1)
                break;
        }
        std::free(tmp);
        for (uint64_t i = 0; i < n; ++i)
            V.index[i] = k[i].record;
        std::free(k);
    }
    for (uint64_t i = 0; i < n; ++i)
        V.keys[i] = V.recs[V.index[i]].handle;
}

// Expected target type of a handle reference, or null when it only has to resolve.
const char *expected_target(const char *type, int code)
{
    // Turns most types away by their first letter before any full comparison. A type added to the
    // chain below needs its initial listed here too, or it would get null.
    switch (type[0]) {
    case 'D': case 'B': case 'L': case 'V': case 'U': case 'I':
        break;
    default:
        return nullptr;
    }
    if (dxf_text_is(type, "DIMSTYLE")) {
        if (code == 340)
            return "STYLE";
        if (code >= 341 && code <= 344)
            return "BLOCK_RECORD";
    } else if (dxf_text_is(type, "BLOCK_RECORD")) {
        if (code == 340)
            return "LAYOUT";
    } else if (dxf_text_is(type, "LTYPE")) {
        if (code == 340)
            return "STYLE";
    } else if (dxf_text_is(type, "LAYER")) {
        if (code == 390)
            return "ACDBPLACEHOLDER";
    } else if (dxf_text_is(type, "VPORT") || dxf_text_is(type, "VIEW") || dxf_text_is(type, "LAYOUT")) {
        if (code == 345 || code == 346)
            return "UCS";
    } else if (dxf_text_is(type, "UCS")) {
        if (code == 346)
            return "UCS";
    } else if (dxf_text_is(type, "IMAGE")) {
        if (code == 340)
            return "IMAGEDEF";
        if (code == 360)
            return "IMAGEDEF_REACTOR";
    }
    return nullptr;
}

// Returns false in all cases, so a caller can write return fail(...) or assign it to ok. A null or
// zero-sized buffer loses only the text, and a long message is cut to fit. The attribute has the
// compiler check the arguments against the format.
bool fail(char *msg, size_t msg_size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
bool fail(char *msg, size_t msg_size, const char *fmt, ...)
{
    if (msg && msg_size) {
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(msg, msg_size, fmt, ap);
        va_end(ap);
    }
    return false;
}

// The most records handed to the workers in one round.
constexpr uint64_t kCheckWindow = 65536;
// A shorter run of independent records is checked on the calling thread.
constexpr uint64_t kCheckMinRecords = 4096;
// Also the length of the part arrays on the stack, so the thread count used with them must not
// exceed it.
constexpr unsigned kCheckMaxThreads = 8;

// Handle and owner of each record, found in parts on worker threads.
constexpr uint64_t kBuildMinRecords = 16384;
constexpr uint64_t kFindMinGroups = 262144; // smaller tables are searched for records on this thread

// A half-open range of records. The ranges of one round do not overlap, so the workers write to
// recs without a lock.
struct BuildPart {
    Validator *V;
    uint64_t from, to;
};

void build_part(void *ctx, unsigned k)
{
    BuildPart &p = static_cast<BuildPart *>(ctx)[k];
    const DxfGroupTable &t = p.V->t;
    for (uint64_t n = p.from; n < p.to; ++n) {
        Rec &r = p.V->recs[n];
        uint64_t i = r.start, end = r.end;
        const char *type = t.items[i].value;
        // The SECTION record of the header runs on over the header variables, and the group 5
        // after $HANDSEED in it is the seed, not a handle of the record.
        if (std::strcmp(type, "SECTION")) {
            // DIMSTYLE entries keep their own handle in group 105 instead of 5.
            uint64_t h = dxf_group_find(&t, i + 1, end, dxf_text_is(type, "DIMSTYLE") ? 105 : 5);
            r.handle = h < end ? dxf_parse_handle(t.items[h].value) : 0;
        }
        // A group 102 with "}" closes an application's block and any other 102 opens one. A 330
        // inside such a block refers to something other than the owner, so only those outside
        // count, and the scan ends at the first group 100, after which 330 has other meanings. If
        // several qualify, the last one stands.
        bool brace = false;
        for (uint64_t k2 = i + 1; k2 < end; ++k2) {
            const DxfTableGroup &g = t.items[k2];
            if (g.code == 100)
                break;
            if (g.code == 102) {
                brace = std::strcmp(g.value, "}") != 0;
                continue;
            }
            if (!brace && g.code == 330)
                r.owner = dxf_parse_handle(g.value);
        }
    }
}

// The records that start in one stretch of groups: counted first, then written from out on.
struct FindPart {
    const DxfTableGroup *items;
    uint64_t from, to; // groups
    uint64_t total;    // groups of the table
    uint64_t count;
    // Null during the counting round; set by build for the writing round.
    Rec *out;
};

void find_part(void *ctx, unsigned k)
{
    FindPart &p = static_cast<FindPart *>(ctx)[k];
    // Runs twice over the same ranges. The counts of the first round tell build where in recs a
    // part may start to write in the second.
    if (!p.out) {
        uint64_t n = 0;
        for (uint64_t i = p.from; i < p.to; ++i)
            n += p.items[i].code == 0;
        p.count = n;
        return;
    }
    Rec *o = p.out;
    // The end is provisional: build replaces it by the start of the next record, and for the last
    // record the table's end is already right. The empty strings spare later comparisons a null
    // test.
    for (uint64_t i = p.from; i < p.to; ++i)
        if (p.items[i].code == 0)
            *o++ = Rec{i, p.total, 0, 0, "", ""};
}

// Works in four steps that need each other's results: find the record starts, set the ends, read
// handles and owners, then walk the records in file order for sections, tables and symbols.
bool build(Validator &V, char *msg, size_t msg_size)
{
    const DxfGroupTable &t = V.t;
    unsigned gparts = t.count < kFindMinGroups ? 1 : parallel_threads(kCheckMaxThreads);
    FindPart fp[kCheckMaxThreads];
    // Neighbouring parts share a bound, so no group is missed or taken twice: 10 groups in 3 parts
    // give 0 to 3, 3 to 6 and 6 to 10.
    for (unsigned k = 0; k < gparts; ++k)
        fp[k] = FindPart{t.items, t.count * k / gparts, t.count * (k + 1) / gparts, t.count, 0, nullptr};
    parallel_run(gparts, find_part, fp);
    uint64_t n = 0;
    for (unsigned k = 0; k < gparts; ++k)
        n += fp[k].count;
    // Plain malloc, so that running out of memory here becomes a refusal with a message. If only
    // one of the two arrays was obtained, dxf_validate_staged_into still frees it.
    V.recs = (Rec *)std::malloc((n ? n : 1) * sizeof(Rec));
    V.index = (uint64_t *)std::malloc((n ? n : 1) * sizeof(uint64_t));
    if (!V.recs || !V.index)
        return fail(msg, msg_size, "%s", "Cannot allocate DXF validation index.");
    uint64_t at = 0;
    // Running sums of the counts place the parts one after another: counts 3, 0 and 5 give offsets
    // 0, 3 and 3. The records therefore come out in file order.
    for (unsigned k = 0; k < gparts; ++k) {
        fp[k].out = V.recs + at;
        at += fp[k].count;
    }
    parallel_run(gparts, find_part, fp);
    // Written as r + 1 < n because n - 1 would wrap around when there are no records.
    for (uint64_t r = 0; r + 1 < n; ++r)
        V.recs[r].end = V.recs[r + 1].start;
    unsigned parts = n < kBuildMinRecords ? 1 : parallel_threads(kCheckMaxThreads);
    BuildPart bp[kCheckMaxThreads];
    for (unsigned k = 0; k < parts; ++k)
        bp[k] = BuildPart{&V, n * k / parts, n * (k + 1) / parts};
    // Must follow the loop above, since build_part searches up to the final end of a record.
    parallel_run(parts, build_part, bp);
    // Section and table carry over from one record to the next, so this walk stays on one thread.
    const char *section = "", *table = "";
    bool in_tables = false;
    for (uint64_t q = 0; q < n; ++q) {
        Rec &r = V.recs[q];
        uint64_t i = r.start, end = r.end;
        const char *type = t.items[i].value;
        // Assigned before the type is looked at, so ENDSEC and ENDTAB still carry the section or
        // table they close. SECTION and TABLE replace the value below with the name they open.
        r.section = section;
        r.table = table;
        if (type[0] == 'S' && dxf_text_is(type, "SECTION")) {
            section = dxf_group_text(&t, i + 1, end, 2, "");
            in_tables = dxf_text_is(section, "TABLES");
            // The value of the variable is the group after its name, hence k + 1 < end. Without
            // the variable handseed stays 0, and run then refuses a strict file that has handles.
            if (dxf_text_is(section, "HEADER"))
                for (uint64_t k = i + 1; k + 1 < end; ++k)
                    if (t.items[k].code == 9 && dxf_text_is(t.items[k].value, "$HANDSEED")) {
                        V.handseed = dxf_parse_handle(t.items[k + 1].value);
                        break;
                    }
            table = "";
            r.section = section;
        } else if (type[0] == 'E' && dxf_text_is(type, "ENDSEC")) {
            section = "";
            table = "";
            in_tables = false;
        } else if (type[0] == 'T' && dxf_text_is(type, "TABLE")) {
            table = dxf_group_text(&t, i + 1, end, 2, "");
            r.table = table;
        } else if (type[0] == 'E' && dxf_text_is(type, "ENDTAB")) {
            table = "";
        }
        // Records without a handle stay out of the index, so handle 0 never resolves to a record.
        if (r.handle)
            V.index[V.index_count++] = q;
        V.rec_count = q + 1;
        // Symbol names of the standard tables.
        if (!in_tables || !r.table[0])
            continue;
        int kind = table_kind(r.table);
        // The type has to equal the table's name, which leaves out the TABLE and ENDTAB records
        // and anything foreign between the entries.
        if (kind >= 0 && dxf_text_is(r.section, "TABLES") && !std::strcmp(type, r.table)) {
            uint64_t g2 = dxf_group_find(&t, i + 1, end, 2);
            // A repeated name is ignored here; check_record refuses it later through its own set
            // of names.
            if (g2 < end)
                V.symbols[kind].add(t.items[g2].value);
        }
    }
    sort_index(V);
    return true;
}

// R12 files may use BYLAYER and BYBLOCK as line types without listing them in the LTYPE table. For
// other versions they have to be entries like any other name.
bool symbol_ok(const Validator &V, int kind, const char *name)
{
    if (V.r12 && kind == T_LTYPE && (!str_compare_nocase(name, "BYLAYER") || !str_compare_nocase(name, "BYBLOCK")))
        return true;
    return V.symbols[kind].contains(name);
}

// What checking a record carries over from the records before it.
struct CheckContext {
    // Handle of the latest TABLE record, which the entries after it must name as their owner.
    uint64_t table_record_handle = 0;
    // Names met so far in the current table, to detect repeats.
    NameSet names;
    uint64_t last_handle = 0; // last handle lookup
    int64_t last_record = -1;
    // Neighbouring records mostly share their section and type: what depends on them only is
    // worked out again when they change.
    const char *last_section = nullptr, *last_type = nullptr;
    bool in_tables = false, in_graphics = false;
    bool text_like = false, dim_like = false, structure = false, is_vertex = false, is_attrib = false,
         is_seqend = false;
    void see(const char *section, const char *type)
    {
        // A pointer comparison is enough: build gives the records of a section the same pointer,
        // and a differing pointer only costs working the flags out again.
        if (section != last_section) {
            last_section = section;
            in_tables = dxf_text_is(section, "TABLES");
            in_graphics = dxf_text_is(section, "BLOCKS") || dxf_text_is(section, "ENTITIES");
        }
        // Compared by text, because two records of one type may hold it at different addresses.
        if (!last_type || std::strcmp(type, last_type)) {
            last_type = type;
            text_like = dxf_text_is(type, "TEXT") || dxf_text_is(type, "MTEXT") || dxf_text_is(type, "ATTRIB") ||
                        dxf_text_is(type, "ATTDEF");
            dim_like = dxf_text_is(type, "DIMENSION") || dxf_text_is(type, "ARC_DIMENSION") ||
                       dxf_text_is(type, "LEADER");
            structure = dxf_text_is(type, "SECTION") || dxf_text_is(type, "ENDSEC");
            is_vertex = dxf_text_is(type, "VERTEX");
            is_attrib = dxf_text_is(type, "ATTRIB");
            is_seqend = dxf_text_is(type, "SEQEND");
        }
    }
};

// Checks record r; reads only the validator and C (records outside the tables may be checked on
// worker threads, each with a context of its own).
bool check_record(const Validator &V, CheckContext &C, uint64_t r, char *msg, size_t msg_size)
{
    const DxfGroupTable &t = V.t;
    bool ok = true;
    const Rec &R = V.recs[r];
    const char *type = V.type(r);
    C.see(R.section, type);
    bool tables = C.in_tables;
    // SECTION and ENDSEC carry the name of the section they open or close, but they are no
    // entities and need neither handle nor owner.
    bool graphic = C.in_graphics && !C.structure;
    bool text_like = C.text_like, dim_like = C.dim_like, is_vertex = C.is_vertex, is_attrib = C.is_attrib,
         is_seqend = C.is_seqend;
    if (dxf_text_is(type, "TABLE")) {
        if (V.strict) {
            uint64_t o = dxf_group_find(&t, R.start + 1, R.end, 330);
            if (!R.handle || o == R.end || std::strcmp(t.items[o].value, "0")) {
                return fail(msg, msg_size, "Invalid %s table owner/handle; destination preserved.", R.table);
            }
        }
        // The entries that follow are compared with this handle and this set, so the records of a
        // table have to pass through one context in file order.
        C.table_record_handle = R.handle;
        C.names.clear();
    } else if (tables && R.table[0] && !std::strcmp(type, R.table)) {
        uint64_t g2 = dxf_group_find(&t, R.start + 1, R.end, 2);
        if (g2 == R.end || !t.items[g2].value[0]) {
            return fail(msg, msg_size, "Empty symbol name in DXF %s table; destination preserved.", R.table);
        }
        // VPORT entries may share a name, as several viewports can make up one configuration.
        // Elsewhere names are compared without case, so "Walls" after "WALLS" is a repeat.
        if (std::strcmp(R.table, "VPORT") && !C.names.add(t.items[g2].value)) {
            return fail(msg, msg_size, "Duplicate DXF %s symbol: %.80s; destination preserved.", R.table,
                      t.items[g2].value);
        }
        if (V.strict) {
            uint64_t o = dxf_group_find(&t, R.start + 1, R.end, 330);
            if (!R.handle || o == R.end || dxf_parse_handle(t.items[o].value) != C.table_record_handle) {
                return fail(msg, msg_size, "Invalid DXF %s table entry owner; destination preserved.", type);
            }
        }
    }
    if (V.strict && graphic && !R.handle) {
        return fail(msg, msg_size, "Missing DXF handle for %s; destination preserved.", type);
    }
    bool brace = false, marker = false, owner_seen = false;
    // Group number of the record's first 1001. Zero can mean none because k starts at R.start + 1.
    uint64_t app_first = 0;
    bool layer_entry = tables && dxf_text_is(type, "LAYER") && dxf_text_is(R.table, "LAYER");
    for (uint64_t k = R.start + 1; k < R.end && ok; ++k) {
        const DxfTableGroup &g = t.items[k];
        int c = g.code;
        if (c == 102) {
            brace = std::strcmp(g.value, "}") != 0;
            continue;
        }
        if (c == 100)
            marker = true;
        if (c == 1001) {
            // Looks back over the record's earlier application names. For the first one j starts
            // at k, so nothing is compared.
            for (uint64_t j = app_first ? app_first : k; j < k; ++j)
                if (t.items[j].code == 1001 && !str_compare_nocase(t.items[j].value, g.value)) {
                    ok = fail(msg, msg_size, "Repeated DXF XDATA application %.80s in %s; destination preserved.",
                              g.value, type);
                    break;
                }
            if (!ok)
                break;
            if (!app_first)
                app_first = k;
            // Applies to all versions, not just the strict ones.
            if (!V.symbols[T_APPID].contains(g.value)) {
                ok = fail(msg, msg_size, "Unresolved DXF %s symbol: %.80s (in %s); destination preserved.", "APPID",
                          g.value, type);
                break;
            }
            continue;
        }
        // The group codes taken as handle references: 347 is tested, while 370 lies between the
        // two ranges and is not.
        if (V.strict && ((c >= 330 && c <= 369) || (c >= 390 && c <= 399) || c == 1005)) {
            uint64_t h = 0;
            if (!complete_hex(g.value, &h)) {
                ok = fail(msg, msg_size, "Invalid DXF handle in %s group %d; destination preserved.", type, c);
                break;
            }
            // Zero is a null reference: it gets no lookup, and the tests below let it through
            // except as the owner of an entity.
            int64_t target = h ? V.find(h, &C.last_handle, &C.last_record) : -1;
            // Extended data may name an object the drawing no longer holds: kept as written.
            if (c == 1005 && target < 0)
                continue;
            if (h && target < 0) {
                ok = fail(msg, msg_size, "Unresolved DXF handle %s in %s group %d; destination preserved.", g.value,
                          type, c);
                break;
            }
            // No type expects a particular target of its owner group.
            const char *want = brace || c == 330 ? nullptr : expected_target(type, c);
            // A nonzero h has a record by now, as the unresolved ones left the loop above, so
            // target can be used as an index.
            if (h && want && std::strcmp(V.type((uint64_t)target), want)) {
                ok = fail(msg, msg_size, "Wrong DXF target for %s group %d (expected %s); destination preserved.",
                          type, c, want);
                break;
            }
            // Only a 330 before the first group 100 and outside an application's block names the
            // owner. Vertices belong to a POLYLINE, attributes to an INSERT, a SEQEND to either,
            // and the remaining entities to a BLOCK_RECORD.
            if (graphic && c == 330 && !brace && !marker) {
                owner_seen = true;
                if (!h) {
                    ok = fail(msg, msg_size, "Missing DXF owner for %s; destination preserved.", type);
                    break;
                }
                const char *tt = V.type((uint64_t)target);
                const char *expect = "BLOCK_RECORD";
                bool good;
                if (is_vertex) {
                    expect = "POLYLINE";
                    good = !std::strcmp(tt, expect);
                } else if (is_attrib) {
                    expect = "INSERT";
                    good = !std::strcmp(tt, expect);
                } else if (is_seqend) {
                    expect = "POLYLINE or INSERT";
                    good = dxf_text_is(tt, "POLYLINE") || dxf_text_is(tt, "INSERT");
                } else {
                    good = !std::strcmp(tt, expect);
                }
                if (!good) {
                    ok = fail(msg, msg_size,
                              "Wrong DXF target for %s group %d (expected %s); destination preserved.", type, c,
                              expect);
                    break;
                }
            }
            continue;
        }
        // Extended data and application blocks use their own meaning of group codes, so no symbol
        // is looked up for them.
        if (c >= 1000 || brace)
            continue;
        // Picks the table in which the value must be listed: group 8 of an entity goes to LAYER,
        // group 7 of a TEXT to STYLE. An INSERT's block is looked up in strict files only, since
        // R12 may lack the BLOCK_RECORD table. -1 means no lookup.
        int kind = -1;
        if (graphic && c == 8)
            kind = T_LAYER;
        else if (graphic && c == 6)
            kind = T_LTYPE;
        else if (text_like && c == 7)
            kind = T_STYLE;
        else if (dim_like && c == 3)
            kind = T_DIMSTYLE;
        else if (V.strict && c == 2 && dxf_text_is(type, "INSERT"))
            kind = T_BLOCK_RECORD;
        else if (layer_entry && c == 6)
            kind = T_LTYPE;
        if (kind >= 0 && !symbol_ok(V, kind, g.value)) {
            ok = fail(msg, msg_size, "Unresolved DXF %s symbol: %.80s (in %s); destination preserved.",
                      kTables[kind], g.value, type);
            break;
        }
    }
    // Catches an entity that reached its end without any owner group in the place where one
    // counts.
    if (ok && V.strict && graphic && !owner_seen)
        ok = fail(msg, msg_size, "Missing DXF owner for %s; destination preserved.", type);
    return ok;
}

// Records checked a window at a time; runs of records outside the TABLES section are checked in
// parts on worker threads. The refusal is that of the first refused record in file order.

struct CheckPart {
    const Validator *V;
    uint64_t from, to;
    uint64_t failed; // first refused record, or to
};

void check_part(void *ctx, unsigned k)
{
    CheckPart &p = static_cast<CheckPart *>(ctx)[k];
    CheckContext C;
    // The text is thrown away; check_records repeats the refused record to get the full message.
    char msg[8];
    // to stands for no refusal, as it lies past the last record of the part.
    p.failed = p.to;
    for (uint64_t r = p.from; r < p.to; ++r)
        if (!check_record(*p.V, C, r, msg, sizeof msg)) {
            p.failed = r;
            break;
        }
    C.names.clear();
}

// Records that depend on no record before them: outside TABLES and not a TABLE record.
bool checks_alone(const Validator &V, uint64_t r)
{
    return std::strcmp(V.recs[r].section, "TABLES") && std::strcmp(V.type(r), "TABLE");
}

bool check_records(Validator &V, char *msg, size_t msg_size)
{
    CheckContext C;
    bool ok = true;
    unsigned threads = parallel_threads(kCheckMaxThreads);
    uint64_t serial_until = 0; // records before this are checked here, one by one
    for (uint64_t r = 0; r < V.rec_count && ok;) {
        if (r % kRecordsPerGuardCheck == 0 && !file_op_check(msg, msg_size)) {
            ok = false;
            break;
        }
        // Only tried past serial_until, with more than one thread, and from a record that needs no
        // context.
        if (threads > 1 && r >= serial_until && checks_alone(V, r)) {
            uint64_t end = r;
            while (end < V.rec_count && end - r < kCheckWindow && checks_alone(V, end))
                ++end;
            if (end - r >= kCheckMinRecords) {
                CheckPart parts[kCheckMaxThreads];
                uint64_t n = end - r;
                for (unsigned k = 0; k < threads; ++k)
                    parts[k] = CheckPart{&V, r + n * k / threads, r + n * (k + 1) / threads, 0};
                parallel_run(threads, check_part, parts);
                // The parts lie in file order and each stops at its first refusal, so the first
                // part with one holds the earliest refused record.
                for (unsigned k = 0; k < threads && ok; ++k)
                    if (parts[k].failed < parts[k].to) {
                        // Checked again here for the message the caller's buffer takes.
                        CheckContext again;
                        // A fresh context gives the worker's result again, because these records
                        // depend on none before them. Should the record pass this time, the file
                        // is still refused below.
                        ok = check_record(V, again, parts[k].failed, msg, msg_size);
                        again.names.clear();
                        if (ok)
                            ok = fail(msg, msg_size, "%s", "DXF validation failed; destination preserved.");
                    }
                r = end;
                continue;
            }
            // Remembers where a short run ends. For 3000 records from number 100 on this is 3100;
            // without it the records after 100 would scan the rest of the run again one by one.
            serial_until = end;
        }
        ok = check_record(V, C, r, msg, msg_size);
        ++r;
    }
    C.names.clear();
    return ok;
}

// Follows the owner links upwards from the indexed records. A chain ends at owner 0, at a handle
// that does not resolve, or at a record already marked.
bool check_cycles(Validator &V, char *msg, size_t msg_size)
{
    // Records whose owner chain is known to end; a chain that reaches one ends as well.
    uint8_t *ends = (uint8_t *)mem_calloc_checked(V.rec_count ? V.rec_count : 1, 1);
    uint64_t *path = (uint64_t *)mem_alloc_checked((V.index_count + 2) * sizeof(uint64_t));
    bool ok = true;
    for (uint64_t i = 0; i < V.index_count && ok; ++i) {
        uint64_t r = V.index[i];
        if (ends[r])
            continue;
        uint64_t steps = 0, depth = 0;
        path[depth++] = r;
        uint64_t owner = V.recs[r].owner;
        while (owner) {
            int64_t next = V.find(owner);
            if (next < 0 || ends[next])
                break;
            // A chain without a loop cannot take more steps than there are indexed records. If A
            // and B own each other, the count is 2 and the third step is refused.
            if (++steps > V.index_count) {
                ok = fail(msg, msg_size, "Cyclic DXF ownership at handle %llX; destination preserved.",
                          (unsigned long long)V.recs[r].handle);
                break;
            }
            if (depth < V.index_count + 2)
                path[depth++] = (uint64_t)next;
            owner = V.recs[next].owner;
        }
        // Marks the whole path, not just its start, so later chains stop where they meet it and no
        // record is walked twice.
        if (ok)
            for (uint64_t k = 0; k < depth; ++k)
                ends[path[k]] = 1;
    }
    std::free(ends);
    std::free(path);
    return ok;
}

// The order decides which fault is reported when a file has several, and the later checks count on
// the earlier ones having passed.
bool run(Validator &V, int version, char *msg, size_t msg_size)
{
    if (!build(V, msg, msg_size))
        return false;
    V.strict = version > 1009;
    V.r12 = version == 1009;
    // Tables present once; a bad handle seed takes precedence over a table fault.
    char table_msg[256] = "";
    int counts[kTableKinds] = {};
    for (uint64_t r = 0; r < V.rec_count; ++r) {
        const char *type = V.type(r);
        if (type[0] == 'T' && dxf_text_is(type, "TABLE")) {
            int kind = table_kind(V.recs[r].table);
            if (kind >= 0)
                ++counts[kind];
        }
        // An EOF record is allowed in last place only.
        if (type[0] == 'E' && r + 1 < V.rec_count && dxf_text_is(type, "EOF"))
            return fail(msg, msg_size, "%s", "DXF end of file before the last record; destination preserved.");
    }
    for (int k = 0; k < kTableKinds && !table_msg[0]; ++k) {
        // An R12 file may come without a BLOCK_RECORD table, or with several.
        if (k == T_BLOCK_RECORD && V.r12)
            continue;
        if (counts[k] != 1)
            std::snprintf(table_msg, sizeof table_msg, "Missing or repeated DXF %s table; destination preserved.",
                          kTables[k]);
    }
    if (V.strict && V.index_count) {
        // The index is sorted, so its last entry has the largest handle. The seed has to be
        // strictly above it: a largest handle of 1F is refused with seed 1F and passes with 20.
        uint64_t largest = V.recs[V.index[V.index_count - 1]].handle;
        if (largest >= V.handseed)
            return fail(msg, msg_size, "%s", "DXF HANDSEED does not exceed all object handles; destination preserved.");
    }
    if (table_msg[0])
        return fail(msg, msg_size, "%s", table_msg);
    // Sorting has put equal handles side by side, so comparing neighbours finds them all. This
    // comes before the checks that use find, where a handle must stand for one record.
    for (uint64_t i = 1; i < V.index_count; ++i)
        if (V.recs[V.index[i]].handle == V.recs[V.index[i - 1]].handle)
            return fail(msg, msg_size, "Duplicate DXF handle %llX; destination preserved.",
                        (unsigned long long)V.recs[V.index[i]].handle);
    if (!check_records(V, msg, msg_size))
        return false;
    return check_cycles(V, msg, msg_size);
}

} // namespace

bool dxf_validate_staged(const char *path, int version, char *msg, size_t msg_size)
{
    DxfGroupTable scratch;
    // All zeros is the empty table that dxf_validate_staged_into starts from.
    std::memset(&scratch, 0, sizeof scratch);
    bool ok = dxf_validate_staged_into(path, version, &scratch, msg, msg_size);
    dxf_group_table_free(&scratch);
    return ok;
}

// The caller keeps ownership of scratch and can pass it again for the next file. If the file
// cannot be opened, scratch is left untouched.
bool dxf_validate_staged_into(const char *path, int version, DxfGroupTable *scratch, char *msg, size_t msg_size)
{
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return fail(msg, msg_size, "%s", "Cannot reopen staged DXF for validation.");
    Validator V;
    // Works on a copy of the struct that shares its arrays with scratch. The copy is stored back
    // at the end, on failure too, as reading may have changed the pointers or sizes.
    V.t = *scratch;
    dxf_group_table_reset(&V.t);
    bool ok = dxf_read_groups(f, &V.t, msg, msg_size);
    std::fclose(f);
    if (ok)
        ok = run(V, version, msg, msg_size);
    // These still point into the group table but own only their slots, so the table itself stays
    // intact for the caller.
    for (NameSet &s : V.symbols)
        s.clear();
    std::free(V.recs);
    std::free(V.index);
    std::free(V.keys);
    *scratch = V.t;
    // Success leaves an empty message, whatever the calls before wrote into the buffer.
    if (ok && msg && msg_size)
        msg[0] = 0;
    return ok;
}

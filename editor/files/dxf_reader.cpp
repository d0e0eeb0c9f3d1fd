// The DXF reader: header, code pages, kept records, tables, blocks, polylines, hatches,
// insert arrays and the drawing-wide passes after reading.
#include "files/dxf_reader.h"
#include "files/dxf_entity_decoder.h"
#include "files/dxf_group_reader.h"
#include "files/dxf_predecode.h"
#include "files/dxf_tables_read.h"
#include "files/dxf_versions.h"
#include "model/file_op_guard.h"
#include "files/parallel_run.h"
#include "model/block_name_index.h"
#include "model/drawing.h"
#include "model/geometry.h"
#include "model/hatch_data.h"
#include "model/image.h"
#include "model/kept_records.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/text_style.h"
#include "model/wipeout.h"
#include "model/pline_fit_ops.h"
#include "model/layouts.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDeg = kPi / 180.0;
constexpr size_t kCodePageSize = 64;
constexpr size_t kSectionNameSize = 32;
constexpr size_t kTableNameSize = 96;

// Callers may pass no buffer; a text that is too long is cut to fit.
void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

const char kIncomplete[] = "Incomplete ASCII DXF (missing ENTITIES, EOF or SEQEND).";
const char kBadVersion[] = "Unsupported or malformed DXF $ACADVER; supported versions are R12 through 2018.";

// Names the text codes by excluding the numeric ranges: 1, 5, 100 and 330 hold text, 40, 70 and
// 1071 do not. convert_texts works on the codes accepted here, so a numeric range missing from the
// list costs time, while a text range wrongly listed would leave its strings unconverted.
bool is_text_code(int c)
{
    return !((c >= 10 && c <= 59) || (c >= 60 && c <= 99) || (c >= 110 && c <= 149) || (c >= 170 && c <= 179) ||
             (c >= 210 && c <= 239) || (c >= 270 && c <= 299) || (c >= 370 && c <= 389) ||
             (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 469) ||
             (c >= 1010 && c <= 1071));
}

constexpr uint64_t kPartsMinGroups = 262144; // smaller tables are scanned on this thread alone
constexpr unsigned kScanMaxThreads = 8;

// The callers hold their parts in arrays of kScanMaxThreads, so a larger limit here needs larger
// arrays there.
unsigned scan_parts(const DxfGroupTable *t)
{
    return t->count < kPartsMinGroups ? 1 : parallel_threads(kScanMaxThreads);
}

// Positions of every record's group 0 and of every header variable's group 9, in file order.
struct RecordIndex {
    // Group indexes, allocated by index_records. The struct has no destructor: dxf_load frees the
    // arrays itself, vars and bounds as soon as the header has been read and starts after the main
    // pass.
    uint64_t *starts = nullptr;
    uint64_t count = 0;
    uint64_t *vars = nullptr;
    uint64_t var_count = 0;
    // Records that start, end or cut short a section (SECTION, ENDSEC, EOF), ascending.
    uint64_t *bounds = nullptr;
    uint64_t bound_count = 0;
    // End of record r: the next record's start or the table's end.
    uint64_t end(const DxfGroupTable *t, uint64_t r) const
    {
        return r + 1 < count ? starts[r + 1] : t->count;
    }
    // The first record from r on that starts, ends or cuts short a section, else count.
    uint64_t next_bound(uint64_t r) const
    {
        // bounds holds record numbers, not group indexes. A bound at r itself counts: with bounds
        // 0, 5 and 9, asking from 5 gives 5 and from 6 gives 9. Callers must therefore step past a
        // bound they have dealt with, which their loop increment does.
        const uint64_t *at = std::lower_bound(bounds, bounds + bound_count, r);
        return at < bounds + bound_count ? *at : count;
    }
};

// One worker's stretch of groups, used twice by index_records: first to count, then, with out and
// var_out set, to store.
struct IndexPart {
    const DxfGroupTable *t;
    uint64_t from, to;  // groups
    uint64_t count;     // records found
    uint64_t var_count; // groups 9 found
    uint64_t *out;      // where they go (second pass)
    uint64_t *var_out;
};

// The null out pointer selects the counting pass. Both passes test the same codes over the same
// range, so the second stores exactly as many positions as the first counted.
void index_part(void *ctx, unsigned k)
{
    IndexPart &p = static_cast<IndexPart *>(ctx)[k];
    const DxfTableGroup *g = p.t->items;
    if (!p.out) {
        uint64_t n = 0, v = 0;
        for (uint64_t i = p.from; i < p.to; ++i) {
            n += g[i].code == 0;
            v += g[i].code == 9;
        }
        p.count = n;
        p.var_count = v;
        return;
    }
    uint64_t *o = p.out, *ov = p.var_out;
    for (uint64_t i = p.from; i < p.to; ++i) {
        if (g[i].code == 0)
            *o++ = i;
        else if (g[i].code == 9)
            *ov++ = i;
    }
}

// Counts in parallel, gives each part its place by adding up the counts, then fills in parallel.
// Parts that find 3, 5 and 2 records store from 0, 3 and 8, so the workers never share an element
// and the positions come out in file order without sorting.
RecordIndex index_records(const DxfGroupTable *t)
{
    unsigned parts = scan_parts(t);
    IndexPart ip[kScanMaxThreads];
    // Adjacent parts use the same formula for their common border, so no group is missed or seen
    // twice: 10 groups in 3 parts give 0 to 3, 3 to 6 and 6 to 10, each end excluded.
    for (unsigned k = 0; k < parts; ++k)
        ip[k] = IndexPart{t, t->count * k / parts, t->count * (k + 1) / parts, 0, 0, nullptr, nullptr};
    parallel_run(parts, index_part, ip);
    RecordIndex x;
    for (unsigned k = 0; k < parts; ++k) {
        x.count += ip[k].count;
        x.var_count += ip[k].var_count;
    }
    // Room for one element is asked for even when nothing was found, so no allocation has size
    // zero.
    x.starts = (uint64_t *)mem_alloc_checked((x.count ? x.count : 1) * sizeof(uint64_t));
    x.vars = (uint64_t *)mem_alloc_checked((x.var_count ? x.var_count : 1) * sizeof(uint64_t));
    uint64_t at = 0, var_at = 0;
    for (unsigned k = 0; k < parts; ++k) {
        ip[k].out = x.starts + at;
        ip[k].var_out = x.vars + var_at;
        at += ip[k].count;
        var_at += ip[k].var_count;
    }
    // The parts still hold their ranges and counts; only the output pointers have changed, and
    // they switch the workers to storing.
    parallel_run(parts, index_part, ip);
    return x;
}

bool is_section_bound(const char *type)
{
    return dxf_text_is(type, "SECTION") || dxf_text_is(type, "ENDSEC") || dxf_text_is(type, "EOF");
}

// A worker's own growing list of bounds. Nothing is shared while scanning, and index_sections
// joins the lists in part order, which keeps the record numbers ascending as next_bound's binary
// search needs.
struct BoundScan {
    const DxfGroupTable *t;
    const RecordIndex *idx;
    uint64_t from, to;  // records
    uint64_t *found = nullptr;
    uint64_t count = 0, cap = 0;
};

void bound_scan_part(void *ctx, unsigned k)
{
    BoundScan &p = static_cast<BoundScan *>(ctx)[k];
    for (uint64_t r = p.from; r < p.to; ++r) {
        if (!is_section_bound(p.t->items[p.idx->starts[r]].value))
            continue;
        // Bounds are few, so the list starts small and doubles, and a part without any allocates
        // nothing.
        if (p.count == p.cap) {
            p.cap = p.cap ? p.cap * 2 : 64;
            p.found = (uint64_t *)mem_realloc_checked(p.found, p.cap * sizeof(uint64_t));
        }
        p.found[p.count++] = r;
    }
}

// Finds the section bounds among the records, once their texts are final: passes that look
// only at some sections go from one bound to the next over the others.
void index_sections(const DxfGroupTable *t, RecordIndex *idx)
{
    // Splits the records, not the groups, between the workers; the starts found by index_records
    // must be complete by now.
    unsigned parts = scan_parts(t);
    BoundScan scans[kScanMaxThreads];
    for (unsigned k = 0; k < parts; ++k) {
        scans[k].t = t;
        scans[k].idx = idx;
        scans[k].from = idx->count * k / parts;
        scans[k].to = idx->count * (k + 1) / parts;
    }
    parallel_run(parts, bound_scan_part, scans);
    uint64_t n = 0;
    for (unsigned k = 0; k < parts; ++k)
        n += scans[k].count;
    idx->bounds = (uint64_t *)mem_alloc_checked((n ? n : 1) * sizeof(uint64_t));
    idx->bound_count = 0;
    for (unsigned k = 0; k < parts; ++k) {
        // A part that found nothing still has a null list, which must not reach memcpy.
        if (scans[k].count)
            std::memcpy(idx->bounds + idx->bound_count, scans[k].found, scans[k].count * sizeof(uint64_t));
        idx->bound_count += scans[k].count;
        std::free(scans[k].found);
    }
}

// Version from the header scan; false for a malformed or repeated $ACADVER.
bool scan_header(const DxfGroupTable *t, const RecordIndex &idx, int *version, char *code_page, bool *named)
{
    *version = 1009;
    *named = false;
    // Without $ACADVER the file is read as version 1009, and without $DWGCODEPAGE named stays
    // false, which makes choose_code_page and convert_texts fall back to their defaults.
    code_page[0] = 0;
    bool seen = false;
    for (uint64_t n = 0; n < idx.var_count; ++n) {
        uint64_t i = idx.vars[n];
        // A variable name that is the table's last group has no value to look at, and nothing can
        // follow it.
        if (i + 1 >= t->count)
            break;
        const char *v = t->items[i].value;
        if (dxf_text_is(v, "$ACADVER")) {
            const DxfTableGroup &n = t->items[i + 1];
            // Takes exactly "AC" and four digits under group 1, so "AC1015" gives 1015. A second
            // $ACADVER is refused even when it repeats the first.
            if (seen || n.code != 1 || n.length != 6 || n.value[0] != 'A' || n.value[1] != 'C')
                return false;
            int num = 0;
            for (int k = 2; k < 6; ++k) {
                if (n.value[k] < '0' || n.value[k] > '9')
                    return false;
                num = num * 10 + (n.value[k] - '0');
            }
            // The range is checked first, then dxf_version_supported decides about the numbers
            // within it.
            if (num < 1009 || num > 1032 || !dxf_version_supported(num))
                return false;
            *version = num;
            seen = true;
        } else if (dxf_text_is(v, "$DWGCODEPAGE")) {
            // When the page is named more than once the last name wins, unlike the version.
            str_copy_bounded(code_page, kCodePageSize, t->items[i + 1].value);
            *named = true;
        }
    }
    return true;
}

// Turns the header's name into one for text_iconv_n. From 1021 on the text is UTF-8 whatever the
// header names. For older files "ANSI_1251" becomes "CP1251" and "DOS850" becomes "CP850", while
// an unnamed or unknown page becomes "CP1252".
void choose_code_page(int version, const char *named_page, bool named, char *out)
{
    if (version >= 1021) {
        str_copy_bounded(out, kCodePageSize, "UTF-8");
        return;
    }
    if (!named) {
        str_copy_bounded(out, kCodePageSize, "CP1252");
        return;
    }
    if (!str_compare_nocase(named_page, "UTF-8") || dxf_text_is(named_page, "UTF8"))
        str_copy_bounded(out, kCodePageSize, "UTF-8");
    else if (!std::strncmp(named_page, "ANSI_", 5) && named_page[5])
        std::snprintf(out, kCodePageSize, "CP%s", named_page + 5);
    else if (!std::strncmp(named_page, "DOS", 3) && named_page[3])
        std::snprintf(out, kCodePageSize, "CP%s", named_page + 3);
    else
        str_copy_bounded(out, kCodePageSize, "CP1252");
}

enum { kSectionOther, kSectionTables, kSectionBlocks, kSectionEntities };
// The record loops ask file_op_check once in this many records, so a stopped operation is noticed
// soon without a call for each record.
constexpr uint64_t kRecordsPerGuardCheck = 16;

// Text groups holding bytes above 127 or a \U+ escape, found in parts on worker threads.
struct TextScan {
    // As in BoundScan, each worker collects hits in a list of its own; convert_texts walks the
    // lists in part order and frees them.
    const DxfGroupTable *t;
    uint64_t from, to;
    uint64_t *hits = nullptr;
    uint64_t count = 0, cap = 0;
};

// Only reads the table. Most groups of a drawing are plain ASCII or numbers, so the slow work of
// converting is left to the few groups noted here.
void text_scan_part(void *ctx, unsigned k)
{
    TextScan &p = static_cast<TextScan *>(ctx)[k];
    for (uint64_t i = p.from; i < p.to; ++i) {
        const DxfTableGroup &g = p.t->items[i];
        if (!is_text_code(g.code))
            continue;
        // All bytes are joined by OR, so one test of the top bit after the loop tells whether the
        // group holds anything beyond ASCII.
        unsigned char acc = 0;
        bool escape = false;
        const unsigned char *s = (const unsigned char *)g.value;
        for (uint32_t n = 0; n < g.length; ++n) {
            acc |= s[n];
            // The bound on n keeps the look at the next two characters within the group's length.
            if (s[n] == '\\' && n + 2 < g.length && s[n + 1] == 'U' && s[n + 2] == '+')
                escape = true;
        }
        if (!(acc & 0x80) && !escape)
            continue;
        if (p.count == p.cap) {
            p.cap = p.cap ? p.cap * 2 : 256;
            p.hits = (uint64_t *)mem_realloc_checked(p.hits, p.cap * sizeof(uint64_t));
        }
        p.hits[p.count++] = i;
    }
}

// Finds the groups to convert in parallel but changes them on this thread alone, since every
// change goes through the one table. False, with the message set, when a text cannot be converted
// or the operation was stopped.
bool convert_texts(DxfGroupTable *t, int version, const char *code_page, bool named, char *msg, size_t msg_size)
{
    // When the file names its page or its version fixes UTF-8, that page is applied to every text
    // beyond ASCII. Otherwise the page is only assumed, and a text that is already valid UTF-8 is
    // kept as it stands.
    bool strict = named || version >= 1021;
    if (!file_op_check(msg, msg_size))
        return false;
    unsigned parts = scan_parts(t);
    TextScan scans[kScanMaxThreads];
    for (unsigned k = 0; k < parts; ++k) {
        scans[k].t = t;
        scans[k].from = t->count * k / parts;
        scans[k].to = t->count * (k + 1) / parts;
    }
    parallel_run(parts, text_scan_part, scans);
    bool ok = true;
    uint64_t done = 0;
    for (unsigned k = 0; k < parts && ok; ++k)
        for (uint64_t h = 0; h < scans[k].count && ok; ++h) {
            // Asked again every 256 hits, as converting is the slow part.
            if ((done++ & 255) == 0 && !file_op_check(msg, msg_size)) {
                ok = false;
                break;
            }
            uint64_t i = scans[k].hits[h];
            DxfTableGroup &g = t->items[i];
            unsigned char acc = 0;
            for (uint32_t n = 0; n < g.length; ++n)
                acc |= (unsigned char)g.value[n];
            char *converted = nullptr;
            if (acc & 0x80) {
                if (!strict && utf8_is_valid(g.value, g.length))
                    converted = nullptr;
                else if (!(converted = text_iconv_n(g.value, g.length, code_page, "UTF-8"))) {
                    if (msg && msg_size)
                        std::snprintf(msg, msg_size, "DXF text encoding %s is invalid or unsupported (group %zu).",
                                      code_page, (size_t)(i + 1));
                    ok = false;
                    break;
                }
            }
            // Escapes are decoded after the page conversion and from its result, so a text holding
            // both old-page bytes and escapes ends wholly in UTF-8.
            const char *src = converted ? converted : g.value;
            if (std::strstr(src, "\\U+")) {
                char *decoded = dxf_decode_unicode_escapes(src);
                // src may point into converted, so that buffer is freed only once the decoding is
                // done.
                std::free(converted);
                if (!decoded) {
                    set_msg(msg, msg_size, "Invalid DXF Unicode escape or insufficient memory.");
                    ok = false;
                    break;
                }
                converted = decoded;
            }
            if (converted) {
                dxf_group_table_set_value(t, i, converted, std::strlen(converted));
                std::free(converted);
            }
        }
    // Failures above leave the loops through ok rather than by returning, so the hit lists of all
    // parts are freed here in every case.
    for (unsigned k = 0; k < parts; ++k)
        std::free(scans[k].hits);
    return ok && file_op_check(msg, msg_size);
}

// Looks through the whole table whatever record a group 2 belongs to. This is slow but runs only
// for unnamed entries, and it also keeps the new name clear of block and layer names.
bool group2_taken(const DxfGroupTable *t, const char *name)
{
    for (uint64_t i = 0; i < t->count; ++i)
        if (t->items[i].code == 2 && !str_compare_nocase(t->items[i].value, name))
            return true;
    return false;
}

// Names unnamed STYLE and DIMSTYLE entries and points empty references at the first of each.
void name_unnamed_styles(DxfGroupTable *t, const RecordIndex &idx)
{
    // Both stay empty until an unnamed entry has been given a name. References are filled in only
    // from then on, so the pass relies on TABLES coming before BLOCKS and ENTITIES in the file.
    char first_style[kNameSize] = "", first_dim[kNameSize] = "";
    char section[kSectionNameSize] = "";
    bool tables = false, graphic = false;
    for (uint64_t r = 0; r < idx.count; ++r) {
        // Outside the tables, and in drawn sections before any style was named, only the next
        // section's bound matters.
        if (!tables && !(graphic && (first_style[0] || first_dim[0]))) {
            // The loop goes on with the bound itself, which may be the SECTION record that
            // switches tables or graphic on.
            r = idx.next_bound(r);
            if (r >= idx.count)
                break;
        }
        uint64_t i = idx.starts[r], end = idx.end(t, r);
        const char *type = t->items[i].value;
        if (dxf_text_is(type, "SECTION")) {
            str_copy_bounded(section, sizeof section, dxf_group_text(t, i, end, 2, ""));
            tables = dxf_text_is(section, "TABLES");
            graphic = dxf_text_is(section, "BLOCKS") || dxf_text_is(section, "ENTITIES");
            continue;
        }
        if (dxf_text_is(type, "ENDSEC")) {
            section[0] = 0;
            tables = graphic = false;
            continue;
        }
        if (tables && (dxf_text_is(type, "STYLE") || dxf_text_is(type, "DIMSTYLE"))) {
            // An entry with no group 2 at all has no place for a name and is left alone, as is one
            // that has a name.
            uint64_t g2 = dxf_group_find(t, i, end, 2);
            if (g2 == end || t->items[g2].length)
                continue;
            bool dim = type[0] == 'D';
            char name[kNameSize];
            // Counts up until the name is free: KV_UNNAMED_STYLE_1, then KV_UNNAMED_STYLE_2, and
            // the same with DIM for dimension styles.
            for (unsigned n = 1;; ++n) {
                std::snprintf(name, sizeof name, "KV_UNNAMED_%s_%u", dim ? "DIM" : "STYLE", n);
                if (!group2_taken(t, name))
                    break;
            }
            dxf_group_table_set_value(t, g2, name, std::strlen(name));
            char *first = dim ? first_dim : first_style;
            // Only the first new name of each kind is remembered, so every empty reference leads
            // to the same entry.
            if (!first[0])
                str_copy_bounded(first, kNameSize, name);
        } else if (graphic && (first_style[0] || first_dim[0])) {
            bool dimension = dxf_text_is(type, "DIMENSION") || dxf_text_is(type, "ARC_DIMENSION");
            for (uint64_t k = i + 1; k < end; ++k) {
                DxfTableGroup &g = t->items[k];
                if (g.length)
                    continue;
                // Group 7 names a text style in any drawn record. Group 3 names a dimension style
                // only in dimensions and holds other text elsewhere, so it is filled in for those
                // two types alone.
                if (g.code == 7 && first_style[0])
                    dxf_group_table_set_value(t, k, first_style, std::strlen(first_style));
                else if (g.code == 3 && dimension && first_dim[0])
                    dxf_group_table_set_value(t, k, first_dim, std::strlen(first_dim));
            }
        }
    }
}

// What makes a kept record the same as one read before it: a table by its name, a table entry
// by its handle (without one, by its type and name), a class by its DXF name, an object by its
// handle. Empty for a record that nothing identifies (it is always kept).
std::string kept_identity(const KeptRecord &k)
{
    // The leading letters C, O, H and N keep the kinds of identity apart, and line feeds part the
    // fields, so that a table "A" with entry "BC" cannot equal a table "AB" with entry "C".
    const char *type = dxf_groups_find(&k.groups, 0, "");
    if (!std::strcmp(k.section, "CLASSES"))
        return std::string("C\n") + dxf_groups_find(&k.groups, 1, "");
    const uint64_t handle = kept_record_handle(&k);
    if (!std::strcmp(k.section, "OBJECTS"))
        return handle ? "O\n" + std::to_string(handle) : std::string();
    if (!std::strcmp(type, "TABLE") || !std::strcmp(type, "ENDTAB"))
        return std::string(type) + "\n" + k.table;
    if (handle)
        return std::string("H\n") + k.table + "\n" + std::to_string(handle);
    std::string id = std::string("N\n") + k.table + "\n" + type + "\n" + dxf_groups_find(&k.groups, 2, "");
    // Table entry names do not differ by case, so "Wall" and "WALL" must give the same identity.
    for (char &c : id)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return id;
}

// Keeps every TABLES, OBJECTS and CLASSES record. A section named again (a file that repeats its
// TABLES or OBJECTS) adds only what the first did not hold: its records already kept are left
// out, and the new entries of a table given again join that table. Answers the records left out.
size_t keep_raw_records(const DxfGroupTable *t, const RecordIndex &idx, Drawing *d)
{
    // table holds the name from the last TABLE record until its ENDTAB, and is copied into every
    // record kept between them; later passes find the entries of a table by it.
    char section[kSectionNameSize] = "", table[kTableNameSize] = "";
    bool kept = false;
    static const char *const kKept[] = {"TABLES", "OBJECTS", "CLASSES"};
    // One flag for each name in kKept, set when the section is first met.
    bool seen[3] = {};
    // Within a section named before; within a table given again there.
    bool repeat = false, again = false;
    // The identities of the records kept, made when a section is first named again.
    std::unordered_set<std::string> ids;
    bool identified = false;
    // New entries of tables given again, in order; each joins the first table of its name.
    std::vector<KeptRecord> joining;
    size_t left_out = 0;
    // The records in joining own their groups and belong to no drawing yet, so an early return has
    // to free them.
    auto drop_joining = [&] {
        for (KeptRecord &k : joining)
            kept_record_free(&k);
        joining.clear();
    };
    for (uint64_t r = 0; r < idx.count; ++r) {
        // A stopped operation ends the pass with what was kept so far. No error is returned here:
        // main_pass asks the same question at its first record and fails the load.
        if (r % kRecordsPerGuardCheck == 0 && !file_op_check(nullptr, 0)) {
            drop_joining();
            return left_out;
        }
        // Records of other sections are passed over to the next section's bound.
        if (!kept) {
            r = idx.next_bound(r);
            if (r >= idx.count || !file_op_check(nullptr, 0)) {
                drop_joining();
                return left_out;
            }
        }
        uint64_t i = idx.starts[r], end = idx.end(t, r);
        const char *type = t->items[i].value;
        if (dxf_text_is(type, "SECTION")) {
            str_copy_bounded(section, sizeof section, dxf_group_text(t, i, end, 2, ""));
            kept = repeat = false;
            for (size_t s = 0; s < 3; ++s)
                if (dxf_text_is(section, kKept[s])) {
                    kept = true;
                    repeat = seen[s];
                    seen[s] = true;
                }
            again = false;
            // The identities are made only now, from the records already kept, so a file without
            // repeated sections never pays for them. From here on every record passes through the
            // set, in sections met for the first time too.
            if (repeat && !identified) {
                identified = true;
                for (uint64_t k = 0; k < d->kept_count; ++k)
                    if (std::string id = kept_identity(d->kept_records[k]); !id.empty())
                        ids.insert(std::move(id));
            }
        } else if (dxf_text_is(type, "ENDSEC") || dxf_text_is(type, "EOF")) {
            // A section cut short by EOF ends there; the end of file is never kept.
            section[0] = 0;
            kept = false;
        } else if (kept) {
            // The name is taken before the record is built, so the TABLE record itself already
            // carries it.
            if (dxf_text_is(type, "TABLE"))
                str_copy_bounded(table, sizeof table, dxf_group_text(t, i, end, 2, ""));
            KeptRecord k;
            std::memset(&k, 0, sizeof k);
            str_copy_bounded(k.section, sizeof k.section, section);
            str_copy_bounded(k.table, sizeof k.table, table);
            k.groups = dxf_groups_from_table(t, i, end);
            const bool ends_table = dxf_text_is(type, "ENDTAB");
            // Cleared only after k took its copy: the ENDTAB record has to carry the name of the
            // table it closes, by which the joining entries find their place.
            if (ends_table)
                table[0] = 0;
            // The usual path, before any section was repeated: nothing to compare, the record is
            // simply kept.
            if (!identified) {
                drawing_append_kept(d, k);
                continue;
            }
            // Its identity joins the kept ones as it is asked about.
            std::string id = kept_identity(k);
            // insert answers false in second when the identity was there already. A record without
            // an identity is never known and so is never left out for being a copy.
            const bool known = !id.empty() && !ids.insert(std::move(id)).second;
            // A TABLE record seen before means that the entries after it belong to a table already
            // kept.
            if (repeat && dxf_text_is(type, "TABLE"))
                again = known;
            // The ENDTAB of a table given again is left out even when the first table had none, as
            // it would close nothing.
            if (repeat && (known || (again && ends_table))) {
                kept_record_free(&k);
                ++left_out;
            } else if (repeat && again) {
                joining.push_back(k);
            } else {
                drawing_append_kept(d, k);
            }
            if (ends_table)
                again = false;
        }
    }
    if (joining.empty())
        return left_out;
    // Each joins before the end of the first table of its name (at the end when that has none).
    const uint64_t count = d->kept_count + joining.size();
    // A second array is filled in one pass instead of inserting into the old one again and again.
    // A LAYER table with A and B, given again with B and C, ends as TABLE, A, B, C, ENDTAB.
    KeptRecord *records = static_cast<KeptRecord *>(mem_alloc_checked(count * sizeof(KeptRecord)));
    std::vector<bool> placed(joining.size(), false);
    uint64_t n = 0;
    for (uint64_t k = 0; k < d->kept_count; ++k) {
        const KeptRecord &r = d->kept_records[k];
        if (!std::strcmp(r.section, "TABLES") && !std::strcmp(dxf_groups_find(&r.groups, 0, ""), "ENDTAB"))
            for (size_t j = 0; j < joining.size(); ++j)
                if (!placed[j] && !std::strcmp(joining[j].table, r.table)) {
                    records[n++] = joining[j];
                    placed[j] = true;
                }
        records[n++] = r;
    }
    // Entries whose first table had no ENDTAB are put last, so nothing set aside is lost.
    for (size_t j = 0; j < joining.size(); ++j)
        if (!placed[j])
            records[n++] = joining[j];
    // The records moved: the old table is given back without freeing their groups.
    d->kept_count = 0;
    drawing_kept_adopt(d, records, n);
    return left_out;
}

// Header variables the save writes itself or that would no longer hold after edits: the model's
// own, the version's, handles, extents and names of table entries.
bool header_variable_rewritten(const DxfGroupTable *t, uint64_t i, uint64_t end)
{
    static const char *const kRewritten[] = {
        "$ACADVER",  "$ACADMAINTVER", "$DWGCODEPAGE", "$LTSCALE",   "$INSBASE",   "$UCSORG",    "$UCSXDIR",
        "$UCSYDIR",  "$HANDSEED",     "$EXTMIN",      "$EXTMAX",    "$CLAYER",    "$CELTYPE",   "$TEXTSTYLE",
        "$DIMSTYLE", "$DIMTXSTY",     "$CMLSTYLE",    "$UCSNAME",   "$UCSBASE",   "$PUCSNAME",  "$PUCSBASE",
        "$DIMBLK",   "$DIMBLK1",      "$DIMBLK2",     "$DIMLDRBLK", "$DIMLTYPE",  "$DIMLTEX1",  "$DIMLTEX2",
        "$VERSIONGUID", "$CMATERIAL", "$STYLESHEET"};
    const char *v = t->items[i].value;
    for (const char *name : kRewritten)
        if (dxf_text_is(v, name))
            return true;
    // A variable that refers to an object by handle is left out whatever its name, because handles
    // may change when the drawing is saved.
    for (uint64_t k = i + 1; k < end; ++k) {
        int c = t->items[k].code;
        if (c == 5 || c == 105 || (c >= 320 && c <= 369) || (c >= 390 && c <= 399))
            return true;
    }
    return false;
}

// The current layer, text style and dimension style the header names; bound once the tables are read.
struct CurrentNames {
    // Kept as names because HEADER comes before TABLES: no layer or style exists yet that an index
    // could point to.
    char layer[kNameSize];
    char text_style[kNameSize];
    char dim_style[kNameSize];
};

// Takes the first group with the code. Without one, out is left as it was, which is an empty name
// as dxf_load starts with a zeroed CurrentNames.
void name_from(const DxfGroupTable *t, uint64_t i, uint64_t end, int code, char *out)
{
    for (uint64_t k = i + 1; k < end; ++k)
        if (t->items[k].code == code) {
            str_copy_bounded(out, kNameSize, t->items[k].value);
            return;
        }
}

// A name that is empty or not found leaves the drawing's current index alone, so it keeps pointing
// at the entry it had. Must run after the tables have been read.
void bind_current_names(Drawing *d, const CurrentNames &names)
{
    int32_t i = names.layer[0] ? layer_lookup(d, names.layer) : -1;
    if (i >= 0) d->current_layer = i;
    i = names.text_style[0] ? style_lookup(d, names.text_style, false) : -1;
    if (i >= 0) d->current_text_style = i;
    i = names.dim_style[0] ? style_lookup(d, names.dim_style, true) : -1;
    if (i >= 0) d->current_dim_style = i;
}


// True for a group code DXF defines as a value (not a record type, variable name or comment).
bool header_value_code(int c)
{
    // Both ends of each pair are included. The codes 0, 9 and 999 fall between the ranges: a
    // record type, a variable name and a comment.
    static const int16_t kRanges[][2] = {
        {1, 8},     {10, 18},   {20, 28},   {30, 58},   {60, 79},   {90, 100},  {102, 102}, {105, 105},
        {110, 112}, {120, 122}, {130, 132}, {140, 149}, {160, 179}, {210, 210}, {220, 220}, {230, 230},
        {270, 481}, {1000, 1071}};
    for (const auto &r : kRanges)
        if (c >= r[0] && c <= r[1])
            return true;
    return false;
}

// The header variable names kept so far (their group indices), hashed, so a name given twice
// is found at once.
struct SeenNames {
    // A hash table with open addressing. It stores positions and compares the names in the group
    // table itself, so that table must outlive it and its texts must not change meanwhile.
    const DxfGroupTable *t;
    uint64_t *slots;  // group index + 1; 0 empty
    uint64_t mask;
    SeenNames(const DxfGroupTable *table, uint64_t names) : t(table)
    {
        // At least twice as many slots as names, in a power of two: 100 names give 256. Some slot
        // is therefore always empty, which ends every search, and the mask can stand in for a
        // division.
        uint64_t n = 16;
        while (n < names * 2)
            n *= 2;
        slots = (uint64_t *)mem_calloc_checked(n, sizeof(uint64_t));
        mask = n - 1;
    }
    ~SeenNames() { std::free(slots); }
    // The destructor frees slots, so a copy would free them twice.
    SeenNames(const SeenNames &) = delete;
    SeenNames &operator=(const SeenNames &) = delete;
    // False when the name of group i was added before.
    bool add(uint64_t i)
    {
        // Hashes the bytes of the name, then walks from that slot until it meets the same name or
        // an empty slot, wrapping at the end. Names that differ in case count as different.
        const char *name = t->items[i].value;
        uint64_t h = 1469598103934665603ull;
        for (const char *c = name; *c; ++c)
            h = (h ^ (unsigned char)*c) * 1099511628211ull;
        for (uint64_t k = h & mask;; k = (k + 1) & mask) {
            if (!slots[k]) {
                // The index is stored plus one, as 0 marks an empty slot and group 0 is a valid
                // index.
                slots[k] = i + 1;
                return true;
            }
            if (!std::strcmp(t->items[slots[k] - 1].value, name))
                return false;
        }
    }
};

// Keeps a header variable's groups as read, without groups of codes DXF does not define and
// without comments; a variable left without a value, or named again, is left out. Answers the
// groups left out.
size_t keep_header_variable(const DxfGroupTable *t, uint64_t i, uint64_t end, SeenNames &seen, DxfGroupList *out)
{
    // The groups are counted before anything is stored, so a variable without a value leaves no
    // lone name in the list.
    size_t left_out = 0;
    uint64_t values = 0;
    for (uint64_t k = i + 1; k < end; ++k)
        if (header_value_code(t->items[k].code))
            ++values;
        else
            ++left_out;
    // The name is added to the set only when it has a value, so an empty first mention does not
    // shut out a later full one. The count then covers the name as well: a name with 3 groups
    // gives 4.
    if (!values || !seen.add(i))
        return end - i;
    dxf_groups_push(out, 9, t->items[i].value);
    for (uint64_t k = i + 1; k < end; ++k)
        if (header_value_code(t->items[k].code))
            dxf_groups_push(out, t->items[k].code, t->items[k].value);
    return left_out;
}

// Answers the header groups left out as stray.
size_t read_header_variables(const DxfGroupTable *t, const RecordIndex &idx, Drawing *d, CurrentNames *names)
{
    size_t left_out = 0;
    // Sized for all header variables, so the set never has to grow.
    SeenNames seen(t, idx.var_count);
    // The variables the model does not hold are kept as read, in one HEADER record.
    KeptRecord kept;
    std::memset(&kept, 0, sizeof kept);
    str_copy_bounded(kept.section, sizeof kept.section, "HEADER");
    for (uint64_t n = 0; n < idx.var_count; ++n) {
        uint64_t i = idx.vars[n];
        uint64_t end = i + 1;
        // A variable ends at the next name or at the next record, so the last one does not run
        // into ENDSEC.
        while (end < t->count && t->items[end].code != 9 && t->items[end].code != 0)
            ++end;
        const char *v = t->items[i].value;
        if (dxf_text_is(v, "$LTSCALE")) {
            double s = dxf_group_real(t, i, end, 40, 0);
            // A zero, negative or non-finite scale is ignored and the drawing keeps the one it
            // started with.
            if (std::isfinite(s) && s > 0)
                d->ltscale = s;
        } else if (dxf_text_is(v, "$INSBASE")) {
            d->insertion_base = dxf_group_point(t, i, end, 10);
        } else if (dxf_text_is(v, "$UCSORG")) {
            d->ucs_origin = dxf_group_point(t, i, end, 10);
        } else if (dxf_text_is(v, "$UCSXDIR")) {
            d->ucs_x_dir = dxf_group_point(t, i, end, 10);
        } else if (dxf_text_is(v, "$UCSYDIR")) {
            d->ucs_y_dir = dxf_group_point(t, i, end, 10);
        } else if (dxf_text_is(v, "$CLAYER")) {
            name_from(t, i, end, 8, names->layer);
        } else if (dxf_text_is(v, "$TEXTSTYLE")) {
            name_from(t, i, end, 7, names->text_style);
        } else if (dxf_text_is(v, "$DIMSTYLE")) {
            name_from(t, i, end, 2, names->dim_style);
        } else if (v[0] == '$' && end > i + 1 && !header_variable_rewritten(t, i, end)) {
            // Reached by names that begin with $, have at least one group and are not written anew
            // by the save.
            left_out += keep_header_variable(t, i, end, seen, &kept.groups);
        }
    }
    // An empty HEADER record is not kept. Its groups pass to the drawing, so kept is not freed
    // here.
    if (kept.groups.count)
        drawing_append_kept(d, kept);
    Vec3 X = d->ucs_x_dir, Y = d->ucs_y_dir;
    // Makes the UCS axes perpendicular and of unit length by taking from Y its part along X: X =
    // (2, 0, 0) and Y = (1, 1, 0) give (1, 0, 0) and (0, 1, 0). Axes that are zero or parallel
    // span no plane and are replaced by the world's.
    if (vec3_length(X) >= 1e-10 && vec3_length(vec3_cross(X, Y)) >= 1e-10) {
        X = vec3_scale(1.0 / vec3_length(X), X);
        Y = vec3_sub(Y, vec3_scale(vec3_dot(X, Y), X));
        Y = vec3_scale(1.0 / vec3_length(Y), Y);
    } else {
        X = Vec3{1, 0, 0};
        Y = Vec3{0, 1, 0};
    }
    d->ucs_x_dir = X;
    d->ucs_y_dir = Y;
    return left_out;
}

constexpr size_t kFaceNotesSize = 1024;

// Pairs the handle of a paper space's block record with its block's name, so that entities_target
// can find the block from the owner an entity names.
struct PaperRecord {
    uint64_t handle;
    char name[kNameSize];
};

// What main_pass carries from one record to the next. dxf_load clears it with memset and then sets
// the pointers, the version and block, so any field added here must be right when its bytes are
// zero.
struct ReadState {
    DxfGroupTable *t;
    const RecordIndex *index;
    Drawing *d;
    int version;
    char section[kSectionNameSize];
    int section_kind; // kSectionOther, kSectionTables, ...
    int32_t block; // -1 none
    bool saw_entities, saw_eof;
    size_t skipped;
    // pending POLYLINE or MESH
    bool pending;
    // Owned by the state while pending is true. finish_pending hands it to a list; if the pass
    // ends before that, dxf_load destroys it together with face_holder.
    EntityRecord pend;
    int32_t pend_block; // -2 entities, else block index
    // Group index of the POLYLINE record. The groups from here on must stay readable until the
    // polyline is finished.
    uint64_t pend_first;
    int pend_flags;
    // Collects the face corners of a polyface mesh, while pend.vertices holds the positions that
    // the face records point into.
    EntityRecord face_holder;
    uint64_t pend_bad_faces; // face records of the pending polyface that were dropped
    // one line per polyface that lost face records, and how many polyfaces are not named there
    char face_notes[kFaceNotesSize];
    size_t face_notes_more;
    // paper-space block records
    PaperRecord *paper;
    uint64_t paper_count;
    DxfPredecode *ahead; // plain entity records decoded on worker threads, or null
    // an INSERT's attribute run (66 = 1) waiting for its SEQEND
    bool attrib_run;
    // The insert's list and layer, kept because the INSERT record itself has gone into its list by
    // the time a missing SEQEND is noticed.
    int32_t run_where;
    int32_t run_layer;
    uint64_t run_owner;     // the INSERT's handle (0: none)
    size_t runs_closed;     // attribute runs and polylines given the SEQEND they lacked
    size_t strays_dropped;  // ATTRIB and SEQEND records outside any run
    BlockNameIndex blocks_by_name;
};

// where must be -2 or a valid block index; the -1 that ReadState.block uses for no block is not
// handled here.
EntityList *list_of(ReadState &s, int32_t where)
{
    return where == -2 ? &s.d->entities : &s.d->blocks[where].entities;
}

// Makes an empty block at the origin when the name is not there yet, so a paper space that has no
// definition still has a list to receive its entities.
int32_t ensure_block(ReadState &s, const char *name)
{
    int32_t b = block_name_index_lookup(&s.blocks_by_name, s.d, name);
    return b >= 0 ? b : block_append(s.d, name, Vec3{0, 0, 0});
}

// Reads the kept BLOCK_RECORD entries, so it must run after keep_raw_records and before main_pass
// asks for an entity's owner.
void collect_paper_records(ReadState &s)
{
    const Drawing *d = s.d;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (!dxf_text_is(k.section, "TABLES") || !dxf_text_is(k.table, "BLOCK_RECORD"))
            continue;
        // The TABLE and ENDTAB records carry the same table name; the type in the first group
        // tells the entries from them.
        if (!k.groups.count || !dxf_text_is(k.groups.items[0].value, "BLOCK_RECORD"))
            continue;
        const char *name = dxf_groups_find(&k.groups, 2, "");
        // Compares the first 12 characters, so *Paper_Space0 and its like are taken too.
        if (std::strncmp(name, "*Paper_Space", 12))
            continue;
        s.paper = (PaperRecord *)mem_realloc_checked(s.paper, (s.paper_count + 1) * sizeof(PaperRecord));
        s.paper[s.paper_count].handle = dxf_parse_handle(dxf_groups_find(&k.groups, 5, "0"));
        str_copy_bounded(s.paper[s.paper_count].name, kNameSize, name);
        ++s.paper_count;
    }
}

// List index for an entity record of ENTITIES: -2 model space, else a block.
int32_t entities_target(ReadState &s, uint64_t a, uint64_t b)
{
    // The owner handle comes first, as it tells several paper spaces apart. Without a match, a
    // nonzero group 67 still means paper space but cannot say which, so *Paper_Space is used.
    uint64_t owner = dxf_parse_handle(dxf_group_text(s.t, a, b, 330, "0"));
    for (uint64_t i = 0; i < s.paper_count; ++i)
        if (s.paper[i].handle == owner)
            return ensure_block(s, s.paper[i].name);
    if (dxf_group_real(s.t, a, b, 67, 0) != 0)
        return ensure_block(s, "*Paper_Space");
    return -2;
}

void append_vertex_to(EntityRecord *e, Vertex4 v)
{
    e->vertices = (Vertex4 *)mem_realloc_checked(e->vertices, (e->vertex_count + 1) * sizeof(Vertex4));
    e->vertices[e->vertex_count++] = v;
}

// A face record naming fewer than three vertices, or one not read yet, is dropped and counted.
bool pending_vertex(ReadState &s, uint64_t a, uint64_t b)
{
    const DxfGroupTable *t = s.t;
    Vec3 p = dxf_group_point(t, a, b, 10);
    // In a polyface mesh a VERTEX with a nonzero group 71 is a face that lists vertex numbers; the
    // others are positions.
    if (s.pend.type == ENTITY_MESH && (int)dxf_group_real(t, a, b, 71, 0) != 0) {
        int idx[4];
        int used = 0;
        for (int k = 0; k < 4; ++k) {
            idx[k] = (int)dxf_group_real(t, a, b, 71 + k, 0);
            if (idx[k] != 0)
                ++used;
        }
        // The first three numbers must be given; a zero in the fourth place makes a triangle.
        bool ok = used >= 3 && idx[0] && idx[1] && idx[2];
        // Numbers count from 1 and may refer only to vertices already read, so a face that comes
        // ahead of its vertices fails here instead of reading past the array.
        for (int k = 0; ok && k < 4; ++k)
            if (idx[k] && (uint64_t)std::abs(idx[k]) > s.pend.vertex_count)
                ok = false;
        if (!ok) {
            ++s.pend_bad_faces;
            return true;
        }
        // A negative number means that the edge leaving that corner is hidden. The corner is
        // stored with w = -1 for hidden and 0 for visible.
        auto corner = [&](int k, bool hidden) {
            const Vertex4 &v = s.pend.vertices[std::abs(idx[k]) - 1];
            append_vertex_to(&s.face_holder, Vertex4{v.x, v.y, v.z, hidden ? -1.0 : 0.0});
        };
        // A four-sided face becomes two triangles, with the shared diagonal hidden in both. Face
        // 1, 2, 3, 4 is stored as corners 1, 2, 3 and 1, 3, 4, where 3 in the first and 1 in the
        // second carry the hidden mark.
        bool quad = idx[3] != 0;
        corner(0, idx[0] < 0);
        corner(1, idx[1] < 0);
        corner(2, quad || idx[2] < 0);
        if (quad) {
            corner(0, true);
            corner(2, idx[2] < 0);
            corner(3, idx[3] < 0);
        }
        return true;
    }
    double bulge = dxf_group_real(t, a, b, 42, 0);
    append_vertex_to(&s.pend, Vertex4{p.x, p.y, p.z, bulge});
    double sw = dxf_group_real(t, a, b, 40, 0), ew = dxf_group_real(t, a, b, 41, 0);
    // Width data is made only once a vertex has a positive width, so plain polylines carry none.
    // Negative widths are stored as 0.
    if (s.pend.type == ENTITY_POLYLINE && (sw > 0 || ew > 0)) {
        PlineFitData *f = pline_fit_get(&s.pend);
        f->records[s.pend.vertex_count - 1].start_width = sw > 0 ? sw : 0;
        f->records[s.pend.vertex_count - 1].end_width = ew > 0 ? ew : 0;
    } else if (s.pend.fit && s.pend.fit->record_count < s.pend.vertex_count) {
        // Once width data exists its records must keep pace with the vertices, so the function is
        // called here only for its effect on them.
        pline_fit_get(&s.pend);
    }
    return true;
}

// Takes over e; the caller must not use or destroy it afterwards. The entity reaches its list only
// in finish_pending.
void start_pending(ReadState &s, EntityRecord e, int32_t where, uint64_t first)
{
    s.pending = true;
    s.pend = e;
    s.pend_block = where;
    s.pend_first = first;
    // The flags come from the kept groups and count as 0 when the record kept none. Bit 8 marks a
    // 3D polyline, 16 a polygon mesh and 64 a polyface mesh.
    s.pend_flags = (int)std::atof(e.preserved ? dxf_groups_find(&e.preserved->groups, 70, "0") : "0");
    s.face_holder = entity_init(ENTITY_MESH, e.layer);
    s.pend_bad_faces = 0;
}

// Names the pending polyface and the count of its dropped face records in the notes.
void note_dropped_faces(ReadState &s)
{
    // Must run before the entity is moved into its list, as it reads the handle from pend.
    if (!s.pend_bad_faces)
        return;
    char name[32] = "without handle";
    if (s.pend.dxf_handle)
        std::snprintf(name, sizeof name, "%llX", (unsigned long long)s.pend.dxf_handle);
    size_t n = std::strlen(s.face_notes);
    char line[192];
    std::snprintf(line, sizeof line,
                  "%sPolyface mesh %s: %llu face records naming fewer than three vertices or an unread vertex were "
                  "dropped.",
                  n ? "\n" : "", name, (unsigned long long)s.pend_bad_faces);
    // A line goes in whole or not at all: one that does not fit with its end mark is only counted,
    // and dxf_load reports that number.
    if (n + std::strlen(line) < sizeof s.face_notes)
        std::memcpy(s.face_notes + n, line, std::strlen(line) + 1);
    else
        ++s.face_notes_more;
}

// Turns the pending record into a mesh, a proxy for a polygon mesh, or a polyline, and puts it in
// its list. seqend_end is the first group after the polyline; with seqend_lost it is the start of
// the record that cut it short.
void finish_pending(ReadState &s, uint64_t seqend_end, bool seqend_lost = false)
{
    EntityRecord e = s.pend;
    s.pending = false;
    note_dropped_faces(s);
    if (e.type == ENTITY_MESH) {
        // The positions have done their work once the faces are resolved, so the corners take
        // their place. The holder's pointer is cleared because it is destroyed below.
        std::free(e.vertices);
        e.vertices = s.face_holder.vertices;
        e.vertex_count = s.face_holder.vertex_count;
        s.face_holder.vertices = nullptr;
        s.face_holder.vertex_count = 0;
    } else if ((s.pend_flags & 16) && !(s.pend_flags & 64)) {
        // A polygon mesh keeps its whole DXF form (header, vertices, SEQEND) and is
        // drawn through a 3D polyline of its vertices.
        EntityRecord shown = entity_init(ENTITY_POLYLINE, e.layer);
        shown.colour = kColourByBlock;
        shown.vertices = e.vertices;
        shown.vertex_count = e.vertex_count;
        // shown has taken the vertices over; without clearing them here two entities would own one
        // array.
        e.vertices = nullptr;
        e.vertex_count = 0;
        pline_fit_free(e.fit);
        e.fit = nullptr;
        e.type = ENTITY_PROXY;
        // Copies the groups from the POLYLINE up to seqend_end, which is why main_pass must not
        // release them while a polyline is pending.
        preserved_from_groups(&e, s.t, s.pend_first, seqend_end, true);
        if (seqend_lost) {
            // The kept form needs its end, so a lost SEQEND is added, on the layer of the header
            // or "0" when that names none.
            dxf_groups_push(&e.preserved->groups, 0, "SEQEND");
            dxf_groups_push(&e.preserved->groups, 8, dxf_group_text(s.t, s.pend_first, seqend_end, 8, "0"));
        }
        entity_list_append_new(&e.preserved->owned_entities, shown);
    } else {
        // The vertices of a 2D polyline are in the OCS of its normal and are turned into world
        // coordinates here, all at the height of the header. With normal (0, 0, -1), whose axes
        // are (-1, 0, 0) and (0, 1, 0), the point (2, 3) at height 5 becomes (-2, 3, -5). 3D
        // polylines are in world coordinates already.
        if (!(s.pend_flags & 8) && (std::fabs(e.normal.x) + std::fabs(e.normal.y) > 1e-10 || e.normal.z < 0)) {
            Vec3 X, Y;
            ocs_axes_from_normal(e.normal, &X, &Y);
            double len = vec3_length(e.normal);
            Vec3 n = len > 0 ? vec3_scale(1.0 / len, e.normal) : e.normal;
            double elev = e.p0.z;
            for (uint64_t i = 0; i < e.vertex_count; ++i) {
                Vertex4 &v = e.vertices[i];
                Vec3 w = vec3_add(vec3_add(vec3_scale(v.x, X), vec3_scale(v.y, Y)), vec3_scale(elev, n));
                v.x = w.x;
                v.y = w.y;
                v.z = w.z;
            }
        }
        pline_fit_read_xdata(&e);
    }
    // For a mesh the holder's corners have been moved out; for the other kinds it never received
    // any.
    entity_destroy(&s.face_holder);
    entity_list_append_new(list_of(s, s.pend_block), e);
}

// Hatch boundary edges and pattern; false skips the hatch.
bool read_hatch(ReadState &s, uint64_t a, uint64_t b, EntityRecord *out, bool *no_paths)
{
    const DxfGroupTable *t = s.t;
    EntityRecord e;
    dxf_read_common_props(t, a, b, s.d, &e, ENTITY_HATCH);
    double nl = vec3_length(e.normal);
    e.normal = vec3_scale(1.0 / nl, e.normal);
    // Zeroed, so entity_destroy can take the hatch apart at any stage of the reading. From the
    // next line on e owns it, and every failure has to go through fail.
    HatchData *h = (HatchData *)mem_calloc_checked(1, sizeof(HatchData));
    e.hatch = h;
    // The frame is the OCS itself, raised to the hatch's height along the normal, so the boundary
    // numbers of the file can be stored without conversion.
    ocs_axes_from_normal(e.normal, &h->x_axis, &h->y_axis);
    h->origin = vec3_scale(dxf_group_real(t, a, b, 30, 0), e.normal);
    str_copy_bounded(h->name, sizeof h->name, dxf_group_text(t, a, b, 2, "SOLID"));
    h->solid = dxf_group_real(t, a, b, 70, 0) != 0;
    h->pattern_type = (int32_t)dxf_group_real(t, a, b, 76, 1);
    // Group 75 divides the record: the boundary paths lie before it, the angle, scale and pattern
    // lines after it. The two halves are searched apart because they share codes, and a hatch
    // without it cannot be read.
    uint64_t g75 = dxf_group_find(t, a, b, 75);
    *no_paths = false;
    auto fail = [&]() {
        entity_destroy(&e);
        return false;
    };
    if (g75 == b)
        return fail();
    h->style = (int32_t)dxf_group_real(t, g75, b, 75, 0);
    h->angle = dxf_group_real(t, g75, b, 52, 0);
    h->scale = dxf_group_real(t, g75, b, 41, 1);
    // The pattern lines are divided by the scale below, so zero, negative and non-finite scales
    // are refused, as are styles outside 0 to 2.
    if (!std::isfinite(h->angle) || !std::isfinite(h->scale) || !(h->scale > 0) || h->style < 0 || h->style > 2)
        return fail();
    uint64_t edges = 0;
    // Each group 92 opens a path, which runs to the next 92 or to group 75.
    for (uint64_t i = a + 1; i < g75; ++i) {
        if (t->items[i].code != 92)
            continue;
        uint64_t pe = i + 1;
        while (pe < g75 && t->items[pe].code != 92)
            ++pe;
        if (h->loop_count == (uint64_t)kHatchMaxPaths)
            return fail();
        int flags = (int)dxf_group_real(t, i, i + 1, 92, 0);
        h->loops = (HatchLoop *)mem_realloc_checked(h->loops, (h->loop_count + 1) * sizeof(HatchLoop));
        HatchLoop &loop = h->loops[h->loop_count++];
        // The grown memory is not zeroed. The new loop is cleared before anything can fail, as
        // fail walks over all the loops counted so far.
        std::memset(&loop, 0, sizeof loop);
        loop.flag = flags;
        // Bit 2 marks a path given as one polyline of points and bulges. It is closed unless group
        // 73 says otherwise.
        if (flags & 2) {
            EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
            pl.closed = dxf_group_real(t, i, pe, 73, 1) != 0;
            for (uint64_t k = i + 1; k < pe; ++k) {
                const DxfTableGroup &g = t->items[k];
                double v = 0;
                // Group 97 starts the list of source objects, which holds no vertices.
                if (g.code == 97)
                    break;
                if (g.code == 10) {
                    dxf_parse_real(g.value, g.length, &v);
                    // Group 10 opens a vertex; groups 20 and 42 then fill in the y and the bulge
                    // of the last one opened. The edge limit counts these vertices too.
                    entity_append_vertex(&pl, Vec3{v, 0, 0}, 0);
                    if (++edges > (uint64_t)kHatchMaxEdges) {
                        entity_destroy(&pl);
                        return fail();
                    }
                } else if (pl.vertex_count && g.code == 20 && dxf_parse_real(g.value, g.length, &v)) {
                    pl.vertices[pl.vertex_count - 1].y = v;
                } else if (pl.vertex_count && g.code == 42 && dxf_parse_real(g.value, g.length, &v)) {
                    pl.vertices[pl.vertex_count - 1].w = v;
                }
            }
            if (pl.vertex_count < 2) {
                // pl is in no list yet, so fail would not reach it.
                entity_destroy(&pl);
                return fail();
            }
            entity_list_append_new(&loop.entities, pl);
        } else {
            // In the other form each group 72 opens an edge, which runs to the next 72 or to the
            // end of the path.
            for (uint64_t k = i + 1; k < pe; ++k) {
                if (t->items[k].code != 72)
                    continue;
                uint64_t ee = k + 1;
                while (ee < pe && t->items[ee].code != 72)
                    ++ee;
                // Counted over all paths of the hatch, not for each path.
                if (++edges > (uint64_t)kHatchMaxEdges)
                    return fail();
                int type = (int)dxf_group_real(t, k, k + 1, 72, 0);
                EntityRecord ed;
                if (type == 1) {
                    ed = entity_init(ENTITY_LINE, 0);
                    ed.p0 = Vec3{dxf_group_real(t, k, ee, 10, 0), dxf_group_real(t, k, ee, 20, 0), 0};
                    ed.p1 = Vec3{dxf_group_real(t, k, ee, 11, 0), dxf_group_real(t, k, ee, 21, 0), 0};
                } else if (type == 2 || type == 3) {
                    // An arc or ellipse runs counterclockwise unless group 73 is 0, and without
                    // its angles it is a full turn from 0 to 360.
                    bool ccw = dxf_group_real(t, k, ee, 73, 1) != 0;
                    double sa = dxf_group_real(t, k, ee, 50, 0) * kDeg, ea = dxf_group_real(t, k, ee, 51, 360) * kDeg;
                    ed = entity_init(type == 2 ? ENTITY_ARC : ENTITY_ELLIPSE, 0);
                    ed.p0 = Vec3{dxf_group_real(t, k, ee, 10, 0), dxf_group_real(t, k, ee, 20, 0), 0};
                    double r = 1;
                    if (type == 2) {
                        ed.radius = dxf_group_real(t, k, ee, 40, 0);
                        if (!(ed.radius > 0))
                            return fail();
                    } else {
                        Vec3 major{dxf_group_real(t, k, ee, 11, 0), dxf_group_real(t, k, ee, 21, 0), 0};
                        r = dxf_group_real(t, k, ee, 40, 1);
                        ed.p1 = major;
                        // The minor half-axis is the major one turned by 90 degrees and shortened
                        // by the ratio: (4, 0) with ratio 0.5 gives (0, 2).
                        ed.p2 = vec3_scale(r, Vec3{-major.y, major.x, 0});
                        if (vec3_length(ed.p1) < 1e-12 || vec3_length(ed.p2) < 1e-12)
                            return fail();
                    }
                    // param divides by the ratio, so it is kept away from zero; an arc keeps the
                    // ratio 1.
                    double rr = r > 1e-12 ? r : 1e-12;
                    // Ellipse angles are given as seen from the centre and become the ellipse's
                    // parameter, the reverse of what write_curve_edge does. With ratio 0.5 an
                    // angle of 26.57 degrees becomes 45.
                    auto param = [&](double ang) {
                        return type == 3 ? std::atan2(std::sin(ang) / rr, std::cos(ang)) : ang;
                    };
                    // Gives a sweep above 0 and up to a full turn: from 350 to 10 degrees is 20,
                    // and equal angles mean the whole curve.
                    auto span = [](double s0, double e0) {
                        double sw = std::fmod(e0 - s0, kTwoPi);
                        if (sw < 0)
                            sw += kTwoPi;
                        return sw < 1e-12 ? kTwoPi : sw;
                    };
                    if (ccw) {
                        double s0 = param(sa), e0 = param(ea);
                        ed.start_angle = s0;
                        ed.sweep = span(s0, e0);
                    } else {
                        // Clockwise edges have mirrored angles, so the start is negated and the
                        // sweep made negative. Start 0 and end 90 run from 0 to -90 degrees.
                        ed.start_angle = param(-sa);
                        ed.sweep = -span(param(sa), param(ea));
                    }
                } else if (type == 4) {
                    ed = entity_init(ENTITY_POLYLINE, 0);
                    // A spline edge is stored as a polyline. It joins the loop only when it could
                    // be read, so it is destroyed here otherwise.
                    if (!dxf_read_spline(t, k + 1, ee, &ed, (int)dxf_group_real(t, k, ee, 94, 3), 42)) {
                        entity_destroy(&ed);
                        return fail();
                    }
                } else {
                    return fail();
                }
                entity_list_append_new(&loop.entities, ed);
            }
            // A path without a single edge spoils the hatch, as a polyline path with fewer than
            // two vertices does.
            if (!loop.entities.count)
                return fail();
        }
    }
    // A hatch with no path at all is told apart from a broken one: main_pass drops it without
    // adding it to the skipped records.
    if (!h->loop_count) {
        *no_paths = true;
        entity_destroy(&e);
        return false;
    }
    // Pattern lines after group 75.
    for (uint64_t i = g75 + 1; i < b; ++i) {
        // Group 53 opens a pattern line, which ends at the next 53 or where the seed points (98)
        // or the gradient data (450) begin.
        if (t->items[i].code != 53)
            continue;
        uint64_t le = i + 1;
        while (le < b && t->items[le].code != 53 && t->items[le].code != 98 && t->items[le].code != 450)
            ++le;
        if (h->line_count == (uint64_t)kHatchMaxPatternLines)
            return fail();
        h->lines = (HatchPatternLine *)mem_realloc_checked(h->lines, (h->line_count + 1) * sizeof(HatchPatternLine));
        HatchPatternLine &pl = h->lines[h->line_count++];
        // Cleared before the dashes are read, since fail frees the dashes of every line counted.
        std::memset(&pl, 0, sizeof pl);
        // The file gives pattern lines as drawn, with the hatch's angle and scale applied. Both
        // are taken out here and put back by dxf_write_hatch: with angle 45 and scale 2, a line at
        // 45 degrees with dashes of 6 is stored as 0 degrees and 3.
        pl.angle = dxf_group_real(t, i, le, 53, 0) - h->angle;
        double c = std::cos(-h->angle * kDeg), sn = std::sin(-h->angle * kDeg);
        double bx = dxf_group_real(t, i, le, 43, 0), by = dxf_group_real(t, i, le, 44, 0);
        double ox = dxf_group_real(t, i, le, 45, 0), oy = dxf_group_real(t, i, le, 46, 0);
        pl.origin_x = (bx * c - by * sn) / h->scale;
        pl.origin_y = (bx * sn + by * c) / h->scale;
        pl.delta_x = (ox * c - oy * sn) / h->scale;
        pl.delta_y = (ox * sn + oy * c) / h->scale;
        for (uint64_t k = i + 1; k < le; ++k) {
            if (t->items[k].code != 49)
                continue;
            if (pl.dash_count == (uint64_t)kHatchMaxDashes)
                return fail();
            double v = 0;
            dxf_parse_real(t->items[k].value, t->items[k].length, &v);
            pl.dashes = (double *)mem_realloc_checked(pl.dashes, (pl.dash_count + 1) * sizeof(double));
            pl.dashes[pl.dash_count++] = v / h->scale;
        }
        // The loop's own increment then lands on the group that ended this line.
        i = le - 1;
    }
    char msg[256];
    // A solid fill or given lines are used as read. A patterned hatch without lines gets them by
    // its name instead, at the same angle and scale.
    bool filled = (h->solid || h->line_count) ? hatch_regenerate(&e, msg, sizeof msg)
                                              : hatch_set_pattern(&e, h->name, msg, sizeof msg, h->angle, h->scale);
    if (!filled)
        return fail();
    // Done last, so a hatch that failed never copies its groups.
    preserved_from_groups(&e, t, a, b, false);
    *out = e;
    return true;
}

// Expands an INSERT array into its list; false when the array is too large.
bool expand_insert(ReadState &s, uint64_t a, uint64_t b, EntityRecord *ins, EntityList *target, char *msg,
                   size_t msg_size)
{
    // Missing counts are 1, and counts below 1 are taken as 1, so an insert always gives at least
    // one copy.
    long long cols = (long long)dxf_group_real(s.t, a, b, 70, 1), rows = (long long)dxf_group_real(s.t, a, b, 71, 1);
    if (cols < 1)
        cols = 1;
    if (rows < 1)
        rows = 1;
    // The sides are tested first, so the product is formed only from two numbers within the limit.
    // Going over it fails the whole load, not just this insert.
    if (cols > kDxfInsertArrayMaxSide || rows > kDxfInsertArrayMaxSide || cols * rows > kDxfInsertArrayMaxCount) {
        entity_destroy(ins);
        set_msg(msg, msg_size, "DXF insert array too large.");
        return false;
    }
    if (cols * rows == 1) {
        // A plain insert: the decoded record itself is the single copy.
        entity_list_append_new(target, *ins);
        return true;
    }
    double dx = dxf_group_real(s.t, a, b, 44, 0), dy = dxf_group_real(s.t, a, b, 45, 0);
    // Columns and rows run along the insert's own rotated axes: at 90 degrees a column spacing of
    // 10 moves the second copy by (0, 10).
    double r = ins->rotation * kDeg, c = std::cos(r), sn = std::sin(r);
    for (long long row = 0; row < rows; ++row)
        for (long long col = 0; col < cols; ++col) {
            EntityRecord copy = entity_clone(ins);
            copy.p0.x += col * dx * c - row * dy * sn;
            copy.p0.y += col * dx * sn + row * dy * c;
            if (copy.preserved) {
                // Each copy is one plain insert: the array groups go, and only the first
                // copy keeps the DXF identity and extension dictionary of the record.
                DxfGroupList &g = copy.preserved->groups;
                bool first = row == 0 && col == 0;
                // Groups that stay are moved to the front in place; w counts them and never gets
                // ahead of i.
                uint64_t w = 0;
                bool in_xdict = false;
                for (uint64_t i = 0; i < g.count; ++i) {
                    DxfGroup &x = g.items[i];
                    bool drop = x.code == 70 || x.code == 71 || x.code == 44 || x.code == 45;
                    if (!first) {
                        // The dictionary group runs from its opening 102 to the closing brace.
                        // in_xdict is cleared only after drop was set, so the brace goes with the
                        // rest.
                        if (x.code == 102 && dxf_text_is(x.value, "{ACAD_XDICTIONARY"))
                            in_xdict = true;
                        if (in_xdict || x.code == 5)
                            drop = true;
                        if (in_xdict && x.code == 102 && dxf_text_is(x.value, "}"))
                            in_xdict = false;
                    }
                    if (!drop)
                        g.items[w++] = x;
                }
                g.count = w;
            }
            // A handle names one object, so only the first copy keeps it.
            if (row != 0 || col != 0)
                copy.dxf_handle = 0;
            entity_list_append_new(target, copy);
        }
    // The clones are in the list and the original is needed no more. In the single-copy case above
    // it was handed over instead.
    entity_destroy(ins);
    return true;
}

// Tells entity types from the records that give a file its structure; main_pass uses it so that a
// stray BLOCK or ENDBLK in ENTITIES is not decoded.
bool is_entity_record(const char *type)
{
    return !dxf_text_is(type, "SECTION") && !dxf_text_is(type, "ENDSEC") && !dxf_text_is(type, "EOF") &&
           !dxf_text_is(type, "BLOCK") && !dxf_text_is(type, "ENDBLK");
}

// The attributes and the SEQEND after an INSERT belong to it whatever owner they name (some
// writers name the space): the owner group outside the braces becomes the insert's handle, so
// edits of the insert take them along.
void own_by_insert(EntityRecord *e, uint64_t owner)
{
    if (!e->preserved)
        return;
    // Read through a const view; the changeable one is taken only when the owner really differs.
    const DxfGroupList &read = std::as_const(*e).preserved->groups;
    // A 330 inside a brace group names a reactor or the like, not the owner, so those are passed
    // over. The first one outside decides and ends the search.
    bool in_brace = false;
    for (uint64_t i = 0; i < read.count; ++i) {
        const DxfGroup &g = read.items[i];
        if (g.code == 102)
            in_brace = g.value[0] == '{';
        else if (g.code == 330 && !in_brace) {
            if (dxf_handle_parse(g.value) != owner)
                dxf_group_set_handle(&e->preserved->groups, i, owner);
            return;
        }
    }
}

// Closes an attribute run that ended without its SEQEND with one of its own, on the insert's
// layer, in the insert's list.
void close_attrib_run(ReadState &s)
{
    // Writes a small SEQEND as DXF text and sends it through the usual group reader and decoder,
    // so it ends up like one read from a file.
    s.attrib_run = false;
    char text[kNameSize + 32];
    // The layer index is checked against the table, and "0" is used when it does not fit.
    const char *layer = s.run_layer >= 0 && (uint64_t)s.run_layer < s.d->layer_count ? s.d->layers[s.run_layer].name : "0";
    // The owner group is written only when the insert had a handle.
    int n = s.run_owner ? std::snprintf(text, sizeof text, "0\nSEQEND\n330\n%llX\n8\n%s\n",
                                        (unsigned long long)s.run_owner, layer)
                        : std::snprintf(text, sizeof text, "0\nSEQEND\n8\n%s\n", layer);
    DxfGroupTable seqend{};
    EntityRecord e;
    if (n > 0 && (size_t)n < sizeof text && dxf_read_groups_from_memory(text, (size_t)n, &seqend, nullptr, 0) &&
        dxf_read_entity(&seqend, 0, seqend.count, s.d, &e))
        entity_list_append_new(list_of(s, s.run_where), e);
    dxf_group_table_free(&seqend);
    ++s.runs_closed;
}

// Walks the records once in file order and fills the drawing's tables, blocks and entities. False,
// with the message set, when the operation was stopped, a block is defined twice or an insert
// array is too large; records it cannot decode are only counted.
bool main_pass(ReadState &s, char *msg, size_t msg_size)
{
    DxfGroupTable *t = s.t;
    Drawing *d = s.d;
    const RecordIndex &idx = *s.index;
    // The pass never looks back past a pending polyline's header: what lies before it goes back
    // to the system as the records are made, so the table and the drawing do not peak together.
    DxfTableRelease released{0, 0};
    size_t starts_released = 0;
    for (uint64_t r = 0; r < idx.count; ++r) {
        uint64_t a = idx.starts[r], end = idx.end(t, r);
        if (r % kRecordsPerGuardCheck == 0) {
            if (!file_op_check(msg, msg_size))
                return false;
            // A polygon mesh copies its groups from the header on when it ends, so nothing from
            // pend_first on may go while a polyline is pending.
            dxf_group_table_release_before(t, s.pending ? s.pend_first : a, &released);
            dxf_release_before(idx.starts, r * sizeof(uint64_t), &starts_released);
        }
        const char *type = t->items[a].value;
        // A run that ends before its SEQEND (damaged or missing) gets one of its own.
        if (s.attrib_run && !dxf_text_is(type, "ATTRIB") && !dxf_text_is(type, "SEQEND"))
            close_attrib_run(s);
        // This comes before the section records are handled, so ENDSEC or EOF completes an open
        // polyline too. a is the first group after its last vertex.
        if (s.pending && !dxf_text_is(type, "VERTEX") && !dxf_text_is(type, "SEQEND")) {
            finish_pending(s, a, true);
            ++s.runs_closed;
        }
        // Structure records all start with E or S; entity types are tested only past them.
        if (type[0] == 'S' && dxf_text_is(type, "SECTION")) {
            str_copy_bounded(s.section, sizeof s.section, dxf_group_text(t, a, end, 2, ""));
            s.section_kind = dxf_text_is(s.section, "TABLES")     ? kSectionTables
                             : dxf_text_is(s.section, "BLOCKS")   ? kSectionBlocks
                             : dxf_text_is(s.section, "ENTITIES") ? kSectionEntities
                                                                   : kSectionOther;
            if (s.section_kind == kSectionEntities)
                s.saw_entities = true;
            continue;
        }
        if (type[0] == 'E' && dxf_text_is(type, "ENDSEC")) {
            s.section[0] = 0;
            s.section_kind = kSectionOther;
            // Closes a block that had no ENDBLK, so the next section's records cannot fall into
            // it.
            s.block = -1;
            continue;
        }
        if (type[0] == 'E' && dxf_text_is(type, "EOF")) {
            s.saw_eof = true;
            continue;
        }
        if (s.section_kind == kSectionTables) {
            // Only these five tables have a form in the model. Entries of the others live on in
            // the kept records.
            if (dxf_text_is(type, "VPORT") || dxf_text_is(type, "LTYPE") || dxf_text_is(type, "LAYER") ||
                dxf_text_is(type, "STYLE") || dxf_text_is(type, "DIMSTYLE"))
                dxf_read_table_entry(t, a, end, type, s.version, d);
            continue;
        }
        bool blocks = s.section_kind == kSectionBlocks;
        if (blocks && dxf_text_is(type, "BLOCK")) {
            const char *name = dxf_group_text(t, a, end, 2, "");
            // True for a block without any content, when the very next record closes it.
            bool next_endblk = end < t->count && dxf_text_is(t->items[end].value, "ENDBLK");
            // These blocks are not read as definitions: names with the two KV prefixes, the model
            // space, and a *Paper_Space that is empty. With block at -1 the records inside them
            // are passed over.
            if (!std::strncmp(name, "*KV_MARK_", 9) || !std::strncmp(name, "*KV_D_", 6) ||
                !str_compare_nocase(name, "*Model_Space") ||
                (!str_compare_nocase(name, "*Paper_Space") && next_endblk)) {
                s.block = -1;
                continue;
            }
            // Inserts find blocks by name, so two of the same name cannot both be kept, and the
            // load fails.
            if (block_name_index_lookup(&s.blocks_by_name, d, name) >= 0) {
                set_msg(msg, msg_size, "DXF has duplicate block definitions.");
                return false;
            }
            s.block = block_append(d, name, dxf_group_point(t, a, end, 10));
            continue;
        }
        if (blocks && dxf_text_is(type, "ENDBLK")) {
            s.block = -1;
            continue;
        }
        bool entities = s.section_kind == kSectionEntities;
        // Leaves only entity records of ENTITIES or of an open block.
        if (!(entities || (blocks && s.block >= 0)) || !is_entity_record(type))
            continue;
        // Whatever is not a VERTEX or SEQEND has already finished the pending polyline above, so
        // both cases here belong to it.
        if (s.pending) {
            if (dxf_text_is(type, "VERTEX")) {
                pending_vertex(s, a, end);
                continue;
            }
            if (dxf_text_is(type, "SEQEND")) {
                finish_pending(s, end);
                continue;
            }
        }
        // The SEQEND of a polyline was taken above, so one that arrives here belongs to an
        // attribute run or to nothing. ATTRIB records outside a run are dropped likewise and
        // reported.
        if (dxf_text_is(type, "SEQEND") ? !s.attrib_run : dxf_text_is(type, "ATTRIB") && !s.attrib_run) {
            ++s.strays_dropped;
            continue;
        }
        // Noted before SEQEND clears the flag, as the SEQEND itself must also be owned by the
        // insert.
        const bool run_member = s.attrib_run;  // an ATTRIB or the SEQEND of the run
        if (dxf_text_is(type, "SEQEND"))
            s.attrib_run = false;
        // In BLOCKS the open block decides; in ENTITIES the owner or the paper space flag does.
        int32_t where = blocks ? s.block : entities_target(s, a, end);
        if (dxf_text_is(type, "HATCH")) {
            EntityRecord h;
            bool no_paths = false;
            if (read_hatch(s, a, end, &h, &no_paths))
                entity_list_append_new(list_of(s, where), h);
            else if (!no_paths)
                ++s.skipped;
            continue;
        }
        EntityRecord e;
        bool decoded;
        // False when this record was not decoded ahead, and it is then decoded here. The records
        // must be asked for in file order.
        if (s.ahead && dxf_predecode_take(s.ahead, a, &e, &decoded)) {
            // One lookup: the record is not worth indexing.
            int32_t layer = dxf_entity_layer(t, a, end, d);
            // The lookup above is made for failed records as well, because it may add the layer to
            // the table, and the order of layers has to follow the file.
            if (decoded)
                e.layer = layer;
        } else {
            // The index serves this one record and is cleared before the next.
            dxf_group_index_record(t, a, end);
            decoded = dxf_read_entity(t, a, end, d, &e);
            dxf_group_index_clear();
        }
        if (!decoded) {
            ++s.skipped;
            continue;
        }
        if (run_member && s.run_owner)
            own_by_insert(&e, s.run_owner);
        // Held back until its vertices have been read.
        if (dxf_text_is(type, "POLYLINE")) {
            start_pending(s, e, where, a);
        } else if (e.type == ENTITY_POLYLINE) {
            // A polyline that came whole in one record needs no pending state and goes straight to
            // its list.
            pline_fit_read_xdata(&e);
            entity_list_append_new(list_of(s, where), e);
        } else if (e.type == ENTITY_INSERT) {
            // Copied first, as expand_insert gives e away or destroys it.
            const int32_t layer = e.layer;
            const uint64_t handle = e.dxf_handle;
            if (!expand_insert(s, a, end, &e, list_of(s, where), msg, msg_size))
                return false;
            // Set only after the insert is in its list, so the attributes and SEQEND follow it
            // there. A nonzero group 66 announces them.
            if (std::atoi(dxf_group_text(t, a, end, 66, "0")) != 0) {
                s.attrib_run = true;
                s.run_where = where;
                s.run_layer = layer;
                s.run_owner = handle;
            }
        } else {
            entity_list_append_new(list_of(s, where), e);
        }
    }
    return true;
}

// Linetypes kept only as their table records (text or shape elements): written as read, so
// entities naming them keep them.
struct KeptLinetypes {
    const char **names;
    uint64_t count;
};

// The names point into the kept records, so those must not change while the result is in use; the
// caller frees the array alone.
KeptLinetypes kept_linetypes(const Drawing *d)
{
    KeptLinetypes k{nullptr, 0};
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &r = d->kept_records[i];
        if (!std::strcmp(r.section, "TABLES") && !std::strcmp(r.table, "LTYPE") && r.groups.count &&
            !std::strcmp(r.groups.items[0].value, "LTYPE")) {
            k.names = (const char **)mem_realloc_checked(k.names, (k.count + 1) * sizeof(const char *));
            k.names[k.count++] = dxf_groups_find(&r.groups, 2, "");
        }
    }
    return k;
}

// BYLAYER and BYBLOCK are always known. The model's table is asked next, then the linetypes that
// exist only as kept records.
bool linetype_known(const Drawing *d, const KeptLinetypes &kept, const char *name)
{
    if (!str_compare_nocase(name, "BYLAYER") || !str_compare_nocase(name, "BYBLOCK") || linetype_lookup(d, name) >= 0)
        return true;
    for (uint64_t i = 0; i < kept.count; ++i)
        if (!str_compare_nocase(kept.names[i], name))
            return true;
    return false;
}

struct LinetypePart {
    const Drawing *d;
    const KeptLinetypes *kept;
    EntityList *list;
    uint64_t from, to;
};

void settle_part(void *ctx, unsigned k)
{
    LinetypePart &p = static_cast<LinetypePart *>(ctx)[k];
    for (uint64_t i = p.from; i < p.to; ++i)
        if (!linetype_known(p.d, *p.kept, std::as_const(*p.list).items[i].linetype))
            entity_set_linetype(&p.list->items[i], "BYLAYER");
}

// Entities keep a linetype the table holds; any other becomes BYLAYER (long lists in parts on
// worker threads: each entity is settled by itself, and each part holds whole chunks, since
// changing a record marks its chunk).
void settle_linetypes(Drawing *d)
{
    const KeptLinetypes kept = kept_linetypes(d);
    auto fix = [d, &kept](EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i)
            if (!linetype_known(d, kept, l.items[i].linetype))
                entity_set_linetype(&l.items[i], "BYLAYER");
    };
    // Short lists are settled on this thread, where starting workers would cost more than it
    // saves.
    unsigned parts = d->entities.count < 16384 ? 1 : parallel_threads(kScanMaxThreads);
    LinetypePart lp[kScanMaxThreads];
    // Borders are rounded down to the start of a chunk, and a part ends where the next begins.
    // Were chunks 1024 long, 20000 entities in 2 parts would split at 9216 instead of 10000. No
    // two workers then mark the same chunk.
    for (unsigned k = 0; k < parts; ++k)
        lp[k] = LinetypePart{d, &kept, &d->entities, k ? (d->entities.count * k / parts) & ~kEntityChunkMask : 0,
                             k + 1 < parts ? (d->entities.count * (k + 1) / parts) & ~kEntityChunkMask
                                           : d->entities.count};
    parallel_run(parts, settle_part, lp);
    for (uint64_t b = 0; b < d->block_count; ++b)
        fix(d->blocks[b].entities);
    std::free(kept.names);
}

// Asks the kept records, not the model's tables: a style can be in the file and still have found
// no room in the model. The two passes that repair style names rely on that difference.
bool style_in_file(const Drawing *d, const char *table, const char *name)
{
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (dxf_text_is(k.section, "TABLES") && !std::strcmp(k.table, table) && k.groups.count &&
            !std::strcmp(k.groups.items[0].value, table) && !str_compare_nocase(dxf_groups_find(&k.groups, 2, ""), name))
            return true;
    }
    return false;
}

namespace {

// The codes by which kept records point to other records; a record's own handle, 5 or 105, is not
// among them.
bool kept_reference_code(int32_t c)
{
    return (c >= 330 && c <= 369) || (c >= 390 && c <= 399);
}

// The handles the kept records name, ascending and each once, with whether a record has it.
struct NamedHandles {
    // Two arrays side by side: found[k] belongs to handles[k]. The handles must be sorted, as slot
    // searches by halving.
    uint64_t *handles = nullptr;
    uint8_t *found = nullptr;
    uint64_t count = 0;
    // The slot of h, or count when no kept record names it.
    uint64_t slot(uint64_t h) const
    {
        const uint64_t *at = std::lower_bound(handles, handles + count, h);
        return at < handles + count && *at == h ? (uint64_t)(at - handles) : count;
    }
    bool exists(uint64_t h) const
    {
        const uint64_t k = slot(h);
        return k < count && found[k];
    }
};

NamedHandles kept_named_handles(const Drawing *d)
{
    NamedHandles n;
    uint64_t cap = 0;
    for (uint64_t k = 0; k < d->kept_count; ++k) {
        const DxfGroupList &g = d->kept_records[k].groups;
        // Starts after the type in group 0 and stops at the extended data, whose handles are left
        // alone by the later pass too.
        for (uint64_t i = 1; i < g.count && g.items[i].code < 1000; ++i) {
            if (!kept_reference_code(g.items[i].code)) continue;
            const uint64_t h = dxf_parse_handle(g.items[i].value);
            // Handle 0 means no object, so it can never dangle.
            if (!h) continue;
            if (n.count == cap) {
                cap = cap ? cap * 2 : 256;
                n.handles = (uint64_t *)mem_realloc_checked(n.handles, cap * sizeof(uint64_t));
            }
            n.handles[n.count++] = h;
        }
    }
    // The same owner is named by many records; sorting and dropping repeats leaves each handle
    // once.
    std::sort(n.handles, n.handles + n.count);
    n.count = (uint64_t)(std::unique(n.handles, n.handles + n.count) - n.handles);
    // One byte more than needed, so the size is never zero.
    n.found = (uint8_t *)mem_calloc_checked(n.count + 1, 1);
    return n;
}

// Bit 16 without bit 64 is a polygon mesh, the one kind that finish_pending keeps whole with its
// vertex handles.
bool polyline_rebuilt(const DxfGroupTable *t, uint64_t first, uint64_t end)
{
    const int flags = (int)dxf_group_real(t, first, end, 70, 0);
    return !((flags & 16) && !(flags & 64));
}

bool vertex_or_seqend(const char *type)
{
    return dxf_text_is(type, "VERTEX") || dxf_text_is(type, "SEQEND");
}

// One stretch of records looked through for the named handles they carry.
struct HandleScan {
    const DxfGroupTable *t;
    const RecordIndex *idx;
    const NamedHandles *named;
    uint64_t from, to;  // records
    uint8_t *found;     // per named handle
};

void handle_scan_part(void *ctx, unsigned k)
{
    HandleScan &p = static_cast<HandleScan *>(ctx)[k];
    const DxfGroupTable *t = p.t;
    const RecordIndex &idx = *p.idx;
    // The vertices and SEQEND of a polyline are written anew with fresh handles (a polygon
    // mesh's excepted, kept whole): references to them name nothing once saved. A stretch that
    // starts among them takes the state of the record before them.
    bool rebuilt = false;
    // Walks back over vertices to the record that began them. A stretch starting at the third
    // VERTEX of a polyline thus finds its POLYLINE record, which may lie in another worker's
    // stretch. The loop stops by itself at record 0.
    for (uint64_t r = p.from; r-- > 0;) {
        const uint64_t i = idx.starts[r];
        const char *type = t->items[i].value;
        if (vertex_or_seqend(type))
            continue;
        rebuilt = dxf_text_is(type, "POLYLINE") && polyline_rebuilt(t, i, idx.end(t, r));
        break;
    }
    for (uint64_t r = p.from; r < p.to; ++r) {
        uint64_t i = idx.starts[r], end = idx.end(t, r);
        const char *type = t->items[i].value;
        if (dxf_text_is(type, "POLYLINE")) {
            // The POLYLINE's own handle still counts and is looked up below; only the records
            // after it are passed over.
            rebuilt = polyline_rebuilt(t, i, end);
        } else if (rebuilt && vertex_or_seqend(type)) {
            continue;
        } else {
            rebuilt = false;
        }
        // DIMSTYLE entries carry their handle in group 105, all other records in group 5.
        const int32_t code = dxf_text_is(type, "DIMSTYLE") ? 105 : 5;
        const uint64_t h = dxf_parse_handle(dxf_group_text(t, i, end, code, "0"));
        // count stands for a handle that is missing or that no kept record names.
        const uint64_t slot = h ? p.named->slot(h) : p.named->count;
        if (slot < p.named->count)
            p.found[slot] = 1;
    }
}

} // namespace

// Handle groups of the kept table and object records that name no record of the file are
// dropped (an owner becomes 0, a dictionary entry goes with its name), so the drawing saves
// without loose references; the count of dropped references.
size_t drop_dangling_references(const DxfGroupTable *t, const RecordIndex &idx, Drawing *d)
{
    // Only the handles the kept records name are looked for among the records' own.
    NamedHandles named = kept_named_handles(d);
    // No references, so nothing can dangle and the scan is saved.
    if (!named.count) {
        std::free(named.handles);
        std::free(named.found);
        return 0;
    }
    unsigned parts = scan_parts(t);
    HandleScan scans[kScanMaxThreads];
    for (unsigned k = 0; k < parts; ++k) {
        scans[k].t = t;
        scans[k].idx = &idx;
        scans[k].named = &named;
        scans[k].from = idx.count * k / parts;
        scans[k].to = idx.count * (k + 1) / parts;
        // Each worker marks an array of its own, and the arrays are joined by OR afterwards, so no
        // byte is written by two threads.
        scans[k].found = (uint8_t *)mem_calloc_checked(named.count, 1);
    }
    parallel_run(parts, handle_scan_part, scans);
    for (unsigned k = 0; k < parts; ++k) {
        for (uint64_t h = 0; h < named.count; ++h)
            named.found[h] |= scans[k].found[h];
        std::free(scans[k].found);
    }
    size_t dropped = 0;
    for (uint64_t k = 0; k < d->kept_count; ++k) {
        DxfGroupList &g = drawing_kept_edit(d)[k].groups;
        bool owner_seen = false, brace = false;
        for (uint64_t i = 1; i < g.count;) {
            const int32_t c = g.items[i].code;
            if (c >= 1000) break; // extended data keeps its own handles
            // Set by a group 102 that opens a brace group and cleared by the one that closes it.
            if (c == 102) brace = std::strcmp(g.items[i].value, "}") != 0;
            if (!kept_reference_code(c)) {
                ++i;
                continue;
            }
            // The first 330 outside braces is the owner. A 330 inside braces or after it is an
            // ordinary reference.
            const bool owner = c == 330 && !brace && !owner_seen;
            if (owner) owner_seen = true;
            const uint64_t h = dxf_parse_handle(g.items[i].value);
            if (!h || named.exists(h)) {
                ++i;
                continue;
            }
            ++dropped;
            if (owner) {
                // The owner group stays in place with the value 0, so the record keeps its form.
                dxf_groups_set(&g, i, "0");
                ++i;
            } else if ((c == 350 || c == 360) && i > 1 && g.items[i - 1].code == 3) {
                // A dictionary entry is a name in group 3 followed by its handle. With the name at
                // 5 and the handle at 6 both go, the next group moves to 5, and i follows it
                // there.
                dxf_groups_erase(&g, i - 1, 2);
                --i;
            } else {
                // i stays as it is, since the next group has moved into its place.
                dxf_groups_erase(&g, i, 1);
                // A brace group left without members goes too: an empty {ACAD_XDICTIONARY
                // group is refused by other readers.
                if (brace && i > 0 && i < g.count && g.items[i - 1].code == 102 && g.items[i].code == 102 &&
                    !std::strcmp(g.items[i].value, "}") && std::strcmp(g.items[i - 1].value, "}")) {
                    dxf_groups_erase(&g, i - 1, 2);
                    --i;
                    brace = false;
                }
            }
        }
    }
    std::free(named.handles);
    std::free(named.found);
    return dropped;
}

// Entities naming a style that no table of the file holds use the first style; the count.
size_t map_missing_styles(Drawing *d)
{
    size_t mapped = 0;
    // Dimensions and leaders look in the dimension styles, texts and attributes in the text
    // styles.
    auto fix = [&](EntityRecord &e) {
        bool dim = e.type == ENTITY_DIMENSION || e.type == ENTITY_LEADER;
        bool text = e.type == ENTITY_TEXT || e.type == ENTITY_MTEXT || e.type == ENTITY_ATTRIB || e.type == ENTITY_ATTDEF;
        // Passes over an empty name, a style the model holds and one the file holds but the model
        // does not, which is the case of map_dropped_styles.
        if ((!dim && !text) || !e.style[0] || style_lookup(d, e.style, dim) >= 0 ||
            style_in_file(d, dim ? "DIMSTYLE" : "STYLE", e.style))
            return;
        // Without any style there is nothing to turn to, and the entity keeps its name.
        if ((dim ? d->dim_style_count : d->text_style_count) <= 0) return;
        char missing[kNameSize];
        // Copied first, as setting the new style overwrites the name that is searched for in the
        // kept groups.
        str_copy_bounded(missing, sizeof missing, e.style);
        entity_set_style(&e, dim ? d->dim_styles[0].name : d->text_styles[0].name);
        if (e.preserved) {
            for (uint64_t i = 0; i < e.preserved->owned_entities.count; ++i)
                entity_set_style(&e.preserved->owned_entities.items[i], e.style);
            // Kept groups name the style the entity now uses.
            DxfGroupList &g = e.preserved->groups;
            // Stops at the extended data, where codes have other meanings.
            for (uint64_t i = 0; i < g.count && g.items[i].code < 1000; ++i)
                if (g.items[i].code == (dim ? 3 : 7) && !str_compare_nocase(g.items[i].value, missing))
                    dxf_groups_set(&g, i, e.style);
        }
        ++mapped;
    };
    // Only texts and dimensions name styles: the others are passed over without a changeable
    // access, which would mark their chunks written.
    auto fix_list = [&](EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i) {
            const EntityType type = std::as_const(l).items[i].type;
            if (type == ENTITY_DIMENSION || type == ENTITY_LEADER || type == ENTITY_TEXT || type == ENTITY_MTEXT ||
                type == ENTITY_ATTRIB || type == ENTITY_ATTDEF)
                fix(l.items[i]);
        }
    };
    fix_list(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        fix_list(d->blocks[b].entities);
    return mapped;
}

// The style groups (7 of texts, 3 of dimensions) of kept groups that name the old style.
void rename_style_groups(PreservedRecord *p, int32_t code, const char *old_name, const char *new_name)
{
    if (!p)
        return;
    // Every matching group is changed, and names are compared without regard to case.
    for (uint64_t i = 0; i < p->groups.count; ++i)
        if (p->groups.items[i].code == code && str_compare_nocase(p->groups.items[i].value, old_name) == 0)
            dxf_groups_set(&p->groups, i, new_name);
}

// Entities naming a style the tables could not hold use the first style instead, in their kept
// groups too (MTEXT and the other kinds written from them).
size_t map_dropped_styles(Drawing *d)
{
    size_t mapped = 0;
    auto fix = [&](EntityRecord &e) {
        bool dim = e.type == ENTITY_DIMENSION || e.type == ENTITY_LEADER;
        bool text = e.type == ENTITY_TEXT || e.type == ENTITY_MTEXT || e.type == ENTITY_ATTRIB || e.type == ENTITY_ATTDEF;
        if (!dim && !text)
            return;
        // The opposite test to map_missing_styles: the file defines the style but the model does
        // not hold it.
        if (style_lookup(d, e.style, dim) >= 0 || !style_in_file(d, dim ? "DIMSTYLE" : "STYLE", e.style))
            return;
        char old_name[kNameSize];
        str_copy_bounded(old_name, sizeof old_name, e.style);
        entity_set_style(&e, dim ? d->dim_styles[0].name : d->text_styles[0].name);
        const int32_t code = dim ? 3 : 7;
        // An entity without kept groups is no special case, as the function returns at once for a
        // null record.
        rename_style_groups(e.preserved.edit(), code, old_name, e.style);
        if (e.preserved)
            for (uint64_t i = 0; i < e.preserved->owned_entities.count; ++i) {
                EntityRecord &owned = e.preserved->owned_entities.items[i];
                entity_set_style(&owned, e.style);
                // The code follows the type of the owned entity, not that of its owner: the text
                // inside a dimension names its style in group 7.
                rename_style_groups(owned.preserved.edit(), owned.type == ENTITY_DIMENSION ? 3 : 7, old_name, e.style);
            }
        ++mapped;
    };
    // Only a full table can have turned a style away, so the entities are looked through only when
    // one of the two has reached the limit.
    if (d->text_style_count < kMaxStyles && d->dim_style_count < kMaxStyles)
        return 0;
    for (uint64_t i = 0; i < d->entities.count; ++i)
        fix(d->entities.items[i]);
    for (uint64_t b = 0; b < d->block_count; ++b)
        for (uint64_t i = 0; i < d->blocks[b].entities.count; ++i)
            fix(d->blocks[b].entities.items[i]);
    return mapped;
}

} // namespace

// Reads into a new Drawing and replaces *drawing only when everything has succeeded, so a failed
// load leaves the caller's drawing as it was. selected_version 0 accepts the version of the file,
// and a null image_base means path. After a successful load msg holds notes for the user, or is
// empty.
bool dxf_load(const char *path, Drawing *drawing, int selected_version, char *msg, size_t msg_size,
              const char *image_base)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "Cannot open DXF: %s", std::strerror(errno));
        return false;
    }
    DxfGroupTable t{};
    bool ok = dxf_read_groups(f, &t, msg, msg_size);
    std::fclose(f);
    if (!ok) {
        // The groups read before the failure are freed as well.
        dxf_group_table_free(&t);
        return false;
    }
    // Converting texts changes values only, so the positions found first stay valid.
    RecordIndex idx = index_records(&t);
    // For failures before the new Drawing exists. The arrays not made yet are null, which free
    // accepts.
    auto fail_early = [&]() {
        std::free(idx.starts);
        std::free(idx.vars);
        std::free(idx.bounds);
        dxf_group_table_free(&t);
        return false;
    };
    int version = 1009;
    char named_page[kCodePageSize], code_page[kCodePageSize];
    bool named = false;
    if (!scan_header(&t, idx, &version, named_page, &named)) {
        set_msg(msg, msg_size, kBadVersion);
        return fail_early();
    }
    // The order counts: the version decides the page, and the page decides how the texts are
    // converted.
    choose_code_page(version, named_page, named, code_page);
    if (!convert_texts(&t, version, code_page, named, msg, msg_size))
        return fail_early();
    if (selected_version != 0 && selected_version != version) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "DXF version mismatch: file is %s, selected %s. Use Auto or the matching version.",
                          dxf_version_name(version), dxf_version_name(selected_version));
        return fail_early();
    }
    // Only now are the texts final. The passes that jump from bound to bound, name_unnamed_styles
    // and keep_raw_records, need this index.
    index_sections(&t, &idx);
    name_unnamed_styles(&t, idx);

    Drawing *d = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
    drawing_init(d);
    d->source_version = version;
    // The kept records come first, then their dangling references are dropped. The header is read
    // after both, so its kept record is not searched for references.
    const size_t repeated = keep_raw_records(&t, idx, d);
    const size_t dangling = drop_dangling_references(&t, idx, d);
    CurrentNames current{};
    const size_t stray_header = read_header_variables(&t, idx, d, &current);
    // The variable positions and the bounds have served their last pass. main_pass needs only
    // starts, so the memory is given back before the drawing grows.
    std::free(idx.vars);
    idx.vars = nullptr;
    std::free(idx.bounds);
    idx.bounds = nullptr;
    idx.bound_count = 0;
    ReadState s;
    // Clears the flags, counters and name index; block needs -1 for none, since 0 is the first
    // block.
    std::memset(&s, 0, sizeof s);
    s.t = &t;
    s.index = &idx;
    s.d = d;
    s.version = version;
    s.block = -1;
    collect_paper_records(s);
    ok = t.count > 0;
    if (!ok)
        set_msg(msg, msg_size, kIncomplete);
    DxfPredecode ahead;
    // When it answers false there is nothing to free, and main_pass decodes every record by
    // itself.
    if (ok && dxf_predecode_start(&ahead, &t, d, idx.starts, idx.count))
        s.ahead = &ahead;
    if (ok)
        ok = main_pass(s, msg, msg_size);
    // Done after a failed pass too: the workers may still be reading the table, which is freed
    // below.
    if (s.ahead)
        dxf_predecode_free(s.ahead);
    s.ahead = nullptr;
    // Any later record would have closed the run, so this is the case of an INSERT or ATTRIB that
    // ends the table.
    if (ok && s.attrib_run)
        close_attrib_run(s);
    // Reached when the table ends inside a polyline or the pass failed there. The parts are freed
    // in both cases, but the message of an earlier failure is not overwritten.
    if (s.pending) {
        entity_destroy(&s.pend);
        entity_destroy(&s.face_holder);
        if (ok) {
            set_msg(msg, msg_size, kIncomplete);
            ok = false;
        }
    }
    std::free(s.paper);
    block_name_index_free(&s.blocks_by_name);
    // main_pass gave the front of this array back to the system, which has to be undone before the
    // array is freed.
    dxf_release_undo(idx.starts, idx.count * sizeof(uint64_t));
    std::free(idx.starts);
    dxf_group_table_free(&t);
    // Without an ENTITIES section or an EOF record the file is taken as cut short, even when
    // everything before was readable.
    if (ok && !(s.saw_entities && s.saw_eof)) {
        set_msg(msg, msg_size, kIncomplete);
        ok = false;
    }
    if (ok) {
        // Reads the kept records, and relative image paths need a place to start from. It comes
        // before the check so that the entities are checked with their images.
        drawing_read_image_objects(d, image_base ? image_base : path);
        ok = drawing_check_for_dxf(d, &d->entities, 0, msg, msg_size);
        for (uint64_t b = 0; ok && b < d->block_count; ++b)
            ok = drawing_check_for_dxf(d, &d->blocks[b].entities, 0, msg, msg_size);
    }
    size_t mapped = 0, missing = 0;
    if (ok) {
        // These passes need the finished tables and lists. Styles dropped for lack of room are
        // mapped before missing ones, and each pass leaves the other's cases alone.
        settle_linetypes(d);
        mapped = map_dropped_styles(d);
        missing = map_missing_styles(d);
        layouts_read_objects(d);
        drawing_apply_sortents(d);
        // Last of the passes, as it looks the header's names up in the tables.
        bind_current_names(d, current);
        ok = file_op_check(msg, msg_size);
    }
    // All failures since the Drawing was made end here, so it is freed in one place.
    if (!ok) {
        drawing_free(d);
        std::free(d);
        return false;
    }
    drawing_free(drawing);
    *drawing = *d;
    // The assignment handed over everything the new drawing owns, so only the struct itself is
    // freed and drawing_free must not be called on it.
    std::free(d);
    drawing->change_stamp = 0;
    if (msg && msg_size) {
        // The notes below are added one behind the other. Each starts at the current end with the
        // room that is left, and a note that does not fit is cut.
        msg[0] = 0;
        if (s.skipped)
            std::snprintf(msg, msg_size, "Opened DXF; %zu unsupported records were skipped. Review before saving.",
                          s.skipped);
        if (mapped) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu entities named styles beyond the 64-style limit and now use the first style.",
                          n ? " " : "", mapped);
        }
        if (missing) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu entities named styles missing from the tables and now use %s.",
                          n ? "\n" : "", missing, drawing->text_styles[0].name);
        }
        if (dangling) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu references to missing objects were dropped.", n ? "\n" : "",
                          dangling);
        }
        if (repeated) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu records that a repeated section held again were left out.",
                          n ? "\n" : "", repeated);
        }
        if (stray_header) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu stray header groups were left out.", n ? "\n" : "",
                          stray_header);
        }
        if (s.runs_closed) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu attribute runs or polylines without SEQEND were closed.",
                          n ? "\n" : "", s.runs_closed);
        }
        if (s.strays_dropped) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu ATTRIB or SEQEND records outside an insert or polyline were left out.",
                          n ? "\n" : "", s.strays_dropped);
        }
        // Already a finished text, built line by line in note_dropped_faces; the meshes it had no
        // room for are counted in the next note.
        if (s.face_notes[0]) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%s", n ? "\n" : "", s.face_notes);
        }
        if (s.face_notes_more) {
            size_t n = std::strlen(msg);
            std::snprintf(msg + n, msg_size - n, "%s%zu more polyface meshes lost face records.", n ? "\n" : "",
                          s.face_notes_more);
        }
    }
    return true;
}

// The version down-converter: copies a 2018 DXF (for R12 the intermediate text) group by group
// into an older version, dropping or rewriting what that version cannot hold and encoding texts.
#include "files/dxf_group_reader.h"
#include "files/dxf_versions.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "model/memory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kSectionSize = 32;
constexpr size_t kTableSize = 32;
constexpr size_t kTypeSize = 48;

// Both strings are borrowed, so an entry is good only while the group table is; the array alone is
// freed.
struct BlockRecordName {
    const char *handle;
    const char *name;
};

// Writes one group as a code line and a value line. A line break inside the value would shift each
// later code and value by a line, so it is refused before anything of the group is written. Stream
// errors are not checked here; the copy looks at ferror once at its end.
bool write_group(FILE *f, int code, const char *text, size_t len, int version, char *msg, size_t msg_size)
{
    bool high = false;
    for (size_t i = 0; i < len; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c == '\n' || c == '\r') {
            if (msg && msg_size)
                std::snprintf(msg, msg_size, "%s", "DXF group contains an embedded line break; destination preserved.");
            return false;
        }
        if (c >= 0x80)
            high = true;
    }
    char *encoded = nullptr;
    if (high) {
        // The encoder takes no length, so `text` must end in a zero byte, and its result is freed
        // below. Plain ASCII skips this step and is written from the caller's memory.
        encoded = dxf_encode_text(text, version);
        if (!encoded) {
            if (msg && msg_size)
                std::snprintf(msg, msg_size,
                              "DXF %s cannot encode this text. Choose R13+ for Unicode escapes or 2007+ for UTF-8. "
                              "Destination preserved.",
                              dxf_version_name(version));
            return false;
        }
        text = encoded;
        len = std::strlen(encoded);
    }
    char line[512];
    // Twelve bytes hold the longest int, -2147483648 with 11 characters. Code 1000 takes 5 bytes
    // with its line end, so a value of up to 506 bytes goes out in a single write and a longer one
    // in three. The unlocked calls need a stream that no other thread uses meanwhile.
    auto r = std::to_chars(line, line + 12, code);
    size_t n = (size_t)(r.ptr - line);
    line[n++] = '\n';
    if (n + len + 1 <= sizeof line) {
        std::memcpy(line + n, text, len);
        n += len;
        line[n++] = '\n';
        fwrite_unlocked(line, 1, n, f);
    } else {
        fwrite_unlocked(line, 1, n, f);
        fwrite_unlocked(text, 1, len, f);
        putc_unlocked('\n', f);
    }
    std::free(encoded);
    return true;
}

// Object records an older version cannot hold, found before the copy: the records go, and so do
// the dictionary entries, references and header variables that name them.
struct LeaveOut {
    std::vector<uint64_t> records;  // index of each left-out record's group 0, ascending
    std::vector<uint64_t> handles;  // their handles, sorted
    std::vector<std::string> classes;  // class names left out with their records, sorted
    std::vector<std::pair<std::string, uint64_t>> counts;  // records left out by type
};

// Object types every version from R13 on holds without a class entry.
bool built_in_object(const char *type)
{
    static const char *const kinds[] = {"DICTIONARY", "XRECORD", "GROUP", "MLINESTYLE", "ACAD_PROXY_OBJECT"};
    for (const char *k : kinds)
        if (dxf_text_is(type, k))
            return true;
    return false;
}

// The objects of layouts and plot styles, which came with 2000 (built in from then on: files
// of other programs give LAYOUT and ACDBPLACEHOLDER no class entry).
bool layout_object(const char *type)
{
    static const char *const kinds[] = {"LAYOUT", "PLOTSETTINGS", "ACDBPLACEHOLDER", "ACDBDICTIONARYWDFLT",
                                        "DICTIONARYWDFLT"};
    for (const char *k : kinds)
        if (dxf_text_is(type, k))
            return true;
    return false;
}

void count_type(LeaveOut *p, const char *type)
{
    // The plot-style name dictionary and its default carry nothing of the drawing's own.
    if (dxf_text_is(type, "ACDBDICTIONARYWDFLT") || dxf_text_is(type, "ACDBPLACEHOLDER"))
        return;
    // A linear search keeps the types in the order they were first met, which is the order of the
    // notice.
    for (auto &c : p->counts)
        if (c.first == type) {
            ++c.second;
            return;
        }
    p->counts.emplace_back(type, 1);
}

// Groups whose value is a handle of another record.
bool reference_code(int c)
{
    return (c >= 330 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481;
}

bool handle_left_out(const LeaveOut &p, const char *text)
{
    if (p.handles.empty())
        return false;
    // A handle of 0 names no record and so never matches. The search needs `handles` sorted, which
    // plan_leave_out does before it returns.
    uint64_t h = dxf_parse_handle(text);
    return h && std::binary_search(p.handles.begin(), p.handles.end(), h);
}

// The owner of an object record: its first 330 outside a 102 group.
uint64_t record_owner(const DxfGroupTable &t, uint64_t first, uint64_t end)
{
    // Handles in a 102 group are reactors and the like, not owners. With 102 "{ACAD_REACTORS", 330
    // "A", 102 "}", 330 "C", the owner is C. Without a 330 outside such a group the result is 0,
    // meaning no owner.
    bool in_group = false;
    for (uint64_t k = first + 1; k < end; ++k) {
        const DxfTableGroup &g = t.items[k];
        if (g.code == 102)
            in_group = g.value[0] == '{';
        else if (g.code == 330 && !in_group)
            return dxf_parse_handle(g.value);
    }
    return 0;
}

// Decides what to leave out before the first byte is written, since classes and references can
// come ahead of the objects they name. For R12 it only counts records for the notice, because the
// copy skips those whole sections. For later versions it marks objects that cannot be held,
// spreads the mark to what they own, and then builds the sorted lists the copy searches.
void plan_leave_out(const DxfGroupTable &t, int version, int source_version, LeaveOut *p)
{
    struct Object {
        uint64_t first, handle, owner;
        bool out;
    };
    // From 2000 on, a drawing read at the version or an older one has nothing to leave out.
    if (version >= 1015 && source_version <= version)
        return;
    std::vector<Object> objects;
    std::vector<std::string> class_names;
    bool classes_sorted = true;
    char section[kSectionSize] = "";
    for (uint64_t i = 0; i < t.count;) {
        if (t.items[i].code != 0) {
            ++i;
            continue;
        }
        uint64_t end = dxf_record_end(&t, i);
        const char *type = t.items[i].value;
        if (dxf_text_is(type, "SECTION")) {
            str_copy_bounded(section, sizeof section, dxf_group_text(&t, i + 1, end, 2, ""));
        } else if (dxf_text_is(type, "ENDSEC")) {
            section[0] = 0;
        } else if (version == 1009) {
            // A drawing read from R12 had none of these in its file: they are the editor's own.
            if (source_version != 1009 && (dxf_text_is(section, "OBJECTS") || dxf_text_is(section, "CLASSES"))) {
                count_type(p, dxf_text_is(section, "CLASSES") ? "CLASS" : type);
            }
        } else if (dxf_text_is(section, "CLASSES") && dxf_text_is(type, "CLASS")) {
            class_names.emplace_back(dxf_group_text(&t, i + 1, end, 1, ""));
            classes_sorted = false;
        } else if (dxf_text_is(section, "OBJECTS")) {
            // Sorted once when the first object after the class entries is met, as the binary
            // search below needs it; the flag saves sorting again for each object.
            if (!classes_sorted) {
                std::sort(class_names.begin(), class_names.end());
                classes_sorted = true;
            }
            // A record a newer file kept is held by an older version when that version has it
            // built in or the file declares its class; layouts start with 2000.
            bool out = version <= 1014 && layout_object(type);
            if (!out && source_version > version && !built_in_object(type) && !layout_object(type))
                out = !std::binary_search(class_names.begin(), class_names.end(), std::string(type));
            objects.push_back({i, dxf_parse_handle(dxf_group_text(&t, i + 1, end, 5, "0")),
                               record_owner(t, i, end), out});
        }
        i = end;
    }
    if (version == 1009)
        return;
    // What a left-out record owns goes with it, to any depth.
    std::vector<std::pair<uint64_t, size_t>> by_owner;  // (owner handle, object index)
    std::vector<uint64_t> work;
    for (size_t k = 0; k < objects.size(); ++k) {
        if (objects[k].owner)
            by_owner.emplace_back(objects[k].owner, k);
        if (objects[k].out && objects[k].handle)
            work.push_back(objects[k].handle);
    }
    // Sorting by owner puts the objects of one owner side by side. With (A,2), (A,5), (C,1), the
    // search for (A,0) lands on (A,2) and the loop stops at C.
    std::sort(by_owner.begin(), by_owner.end());
    while (!work.empty()) {
        uint64_t h = work.back();
        work.pop_back();
        auto at = std::lower_bound(by_owner.begin(), by_owner.end(), std::make_pair(h, (size_t)0));
        for (; at != by_owner.end() && at->first == h; ++at) {
            Object &o = objects[at->second];
            // An object already marked has been queued before, so it is passed over; this also
            // ends the walk when owners form a loop.
            if (o.out)
                continue;
            o.out = true;
            if (o.handle)
                work.push_back(o.handle);
        }
    }
    std::vector<std::string> kept_types;
    for (const Object &o : objects) {
        const char *type = t.items[o.first].value;
        if (!o.out) {
            kept_types.emplace_back(type);
            continue;
        }
        // Objects are visited in file order, so the indexes come out ascending, which the copy
        // needs to follow them with a single cursor.
        p->records.push_back(o.first);
        if (o.handle)
            p->handles.push_back(o.handle);
        count_type(p, type);
        if (!built_in_object(type))
            p->classes.emplace_back(type);
    }
    std::sort(p->handles.begin(), p->handles.end());
    // A class stays while a record of it stays.
    std::sort(kept_types.begin(), kept_types.end());
    std::sort(p->classes.begin(), p->classes.end());
    p->classes.erase(std::unique(p->classes.begin(), p->classes.end()), p->classes.end());
    // One MATERIAL may go with its owner while another stays; the class entry must then remain for
    // the second. Both lists have been sorted above, for std::unique and for this search.
    p->classes.erase(std::remove_if(p->classes.begin(), p->classes.end(),
                                    [&](const std::string &c) {
                                        return std::binary_search(kept_types.begin(), kept_types.end(), c);
                                    }),
                     p->classes.end());
}

// Appends to the text already in `notices`, which must be a valid string on entry, and starts a
// new line if it isn't empty. Two layouts and one material end the line with "left out: 2 LAYOUT,
// 1 MATERIAL."
void leave_out_notice(const LeaveOut &p, int version, char *notices, size_t size)
{
    if (!notices || !size || p.counts.empty())
        return;
    size_t n = std::strlen(notices);
    if (n + 1 >= size)
        return;
    int w = std::snprintf(notices + n, size - n, "%sDXF %s cannot hold these records; left out:", n ? "\n" : "",
                          dxf_version_name(version));
    for (size_t k = 0; w > 0 && k < p.counts.size(); ++k) {
        // snprintf returns the length it wanted, so `n` can pass the buffer size after a cut. The
        // check comes before the next write, as `size - n` would otherwise wrap around; the cut
        // text still ends in a zero byte.
        n += (size_t)w;
        if (n + 1 >= size)
            return;
        w = std::snprintf(notices + n, size - n, "%s %llu %s", k ? "," : "",
                          (unsigned long long)p.counts[k].second, p.counts[k].first.c_str());
    }
    n = std::strlen(notices);
    if (n + 2 < size)
        std::snprintf(notices + n, size - n, ".");
}

// Whether a header value of this code survives the copy to the version (what the copy below
// drops outside tables and entities).
bool header_value_held(int c, int version)
{
    // These tests have to agree with the drops in dxf_convert_version_groups; a code dropped there
    // but held here would leave a variable name without a value. $CELWEIGHT has its value in 370
    // and so goes for R14, and $HANDSEED has its in 5 and goes for R12.
    if (version <= 1014 && (c == 370 || c == 390))
        return false;
    if (version == 1009 && (c == 100 || c == 102 || c == 105 || c == 5 || (c >= 90 && c <= 99) ||
                            (c >= 280 && c <= 369)))
        return false;
    return true;
}

} // namespace

bool dxf_convert_version(FILE *in, FILE *out, int version, char *msg, size_t msg_size, int source_version,
                         char *notices, size_t notices_size)
{
    DxfGroupTable t;
    // Zeroed first so that the table can be freed even when reading fails early. A failed read
    // also keeps the copy from starting.
    std::memset(&t, 0, sizeof t);
    bool ok = dxf_read_groups(in, &t, msg, msg_size) &&
              dxf_convert_version_groups(&t, out, version, msg, msg_size, source_version, notices, notices_size);
    dxf_group_table_free(&t);
    return ok;
}

// Copies in one pass. Each group 0 sets the section, table and record flags that the groups after
// it are judged by. The filters run in a fixed order: skipped sections, left-out records and
// references, header variables, then changes to single groups. A false result can leave `out`
// partly written.
bool dxf_convert_version_groups(const DxfGroupTable *groups, FILE *out, int version, char *msg, size_t msg_size,
                                int source_version, char *notices, size_t notices_size)
{
    const DxfGroupTable &t = *groups;
    bool r12 = version == 1009;
    // The bounds lie between the versions: 1015 is 2000, 1018 is 2004 and 1021 is 2007, so a limit
    // of 1017 takes in 2000 but not 2004.
    bool upto_r14 = version <= 1014, upto_2000 = version <= 1017, upto_2004 = version <= 1020;
    // BLOCK_RECORD handles and names for DIMSTYLE arrowheads of R13 and R14.
    BlockRecordName *records = nullptr;
    uint64_t record_count = 0;
    // Collected ahead because a DIMSTYLE may come before the block records it points to. R12 does
    // not need the list, as its 342 values are written as they stand.
    if (upto_r14 && !r12) {
        for (uint64_t i = 0; i < t.count; ++i) {
            if (t.items[i].code != 0 || !dxf_text_is(t.items[i].value, "BLOCK_RECORD"))
                continue;
            uint64_t end = dxf_record_end(&t, i);
            records = (BlockRecordName *)mem_realloc_checked(records, (record_count + 1) * sizeof *records);
            records[record_count++] = {dxf_group_text(&t, i + 1, end, 5, ""), dxf_group_text(&t, i + 1, end, 2, "")};
        }
    }
    char section[kSectionSize] = "", table[kTableSize] = "", type[kTypeSize] = "";
    bool skip_section = false, skip_table = false;
    bool want_version = false, want_codepage = false;
    bool dim_has_50 = true;
    bool is_dimstyle = false, is_dimension = false, is_layer = false, is_ltype = false, is_block_record = false;
    bool graphic = false;
    bool ok = true;
    char value[32];
    LeaveOut plan;
    plan_leave_out(t, version, source_version, &plan);
    size_t next_out = 0;
    bool dictionary = false, want_handling = false;
    for (uint64_t i = 0; i < t.count && ok; ++i) {
        // Asks the guard at group indexes divisible by 256, index 0 included; a refusal ends the
        // copy as a failure with the guard's message.
        if ((i & 255) == 0 && !file_op_check(msg, msg_size)) {
            ok = false;
            break;
        }
        const DxfTableGroup &g = t.items[i];
        int c = g.code;
        const char *text = g.value;
        size_t len = g.length;
        if (c == 0) {
            // Only the next group 0 shows that a dimension had no group 50, so the missing angle
            // of 0 is added here, before `type` is overwritten with the new record.
            if (r12 && dxf_text_is(type, "DIMENSION") && !dim_has_50 && !skip_section)
                ok = write_group(out, 50, "0", 1, version, msg, msg_size);
            if (!ok)
                break;
            str_copy_bounded(type, sizeof type, text);
            dim_has_50 = false;
            is_dimstyle = dxf_text_is(type, "DIMSTYLE");
            is_dimension = dxf_text_is(type, "DIMENSION");
            is_layer = dxf_text_is(type, "LAYER");
            is_ltype = dxf_text_is(type, "LTYPE");
            is_block_record = dxf_text_is(type, "BLOCK_RECORD");
            const char *next = i + 1 < t.count && t.items[i + 1].code == 2 ? t.items[i + 1].value : "";
            if (dxf_text_is(text, "SECTION")) {
                str_copy_bounded(section, sizeof section, next);
                graphic = dxf_text_is(section, "BLOCKS") || dxf_text_is(section, "ENTITIES");
                // The SECTION group itself is dropped by the `continue` below, the contents by the
                // skip test further down, and the ENDSEC through `was`, so no half of the pair
                // remains.
                skip_section = r12 && (dxf_text_is(section, "CLASSES") || dxf_text_is(section, "OBJECTS"));
                if (skip_section)
                    continue;
            } else if (dxf_text_is(text, "ENDSEC")) {
                bool was = skip_section;
                skip_section = false;
                section[0] = 0;
                graphic = false;
                if (was)
                    continue;
            } else if (dxf_text_is(text, "TABLE")) {
                str_copy_bounded(table, sizeof table, next);
                skip_table = r12 && dxf_text_is(table, "BLOCK_RECORD");
                if (skip_table)
                    continue;
            } else if (dxf_text_is(text, "ENDTAB")) {
                bool was = skip_table;
                skip_table = false;
                table[0] = 0;
                if (was)
                    continue;
            }
        }
        // This must stay after the group 0 handling: ENDSEC and ENDTAB have to be seen there to
        // end the skipping, or the rest of the file would be lost.
        if (skip_section || skip_table)
            continue;
        if (c == 0) {
            dictionary = dxf_text_is(type, "DICTIONARY") || dxf_text_is(type, "ACDBDICTIONARYWDFLT");
            bool out_record = false;
            if (next_out < plan.records.size() && plan.records[next_out] == i) {
                ++next_out;
                out_record = true;
            } else if (!plan.classes.empty() && dxf_text_is(type, "CLASS")) {
                const char *name = dxf_group_text(&t, i + 1, dxf_record_end(&t, i), 1, "");
                out_record = std::binary_search(plan.classes.begin(), plan.classes.end(), std::string(name));
            }
            if (out_record) {
                // One less than the record's end, because the loop adds one: a record from 100
                // with the next at 112 sets 111 and goes on at 112. The type and flags are cleared
                // so that nothing later is treated as part of the dropped record.
                i = dxf_record_end(&t, i) - 1;
                type[0] = 0;
                is_dimstyle = is_dimension = is_layer = is_ltype = is_block_record = dictionary = false;
                continue;
            }
        } else if (!plan.handles.empty()) {
            // Entries, references and header variables naming a left-out record go with it.
            if (c == 3 && dictionary && i + 1 < t.count && (t.items[i + 1].code == 350 || t.items[i + 1].code == 360) &&
                handle_left_out(plan, t.items[i + 1].value)) {
                ++i;
                continue;
            }
            if (reference_code(c) && handle_left_out(plan, text))
                continue;
        }
        if (c == 9 && dxf_text_is(section, "HEADER")) {
            // A variable none of whose values the version holds, or one naming a left-out
            // record, is left out whole rather than written without a value.
            uint64_t end = i + 1;
            bool held = false, names_out = false;
            for (; end < t.count && t.items[end].code != 9 && t.items[end].code != 0; ++end) {
                int vc = t.items[end].code;
                // One value that survives is enough to keep the variable, so a point in 10, 20 and
                // 30 stays. The scan ends at the next 9 or 0, and a variable without values is
                // left out too.
                held = held || header_value_held(vc, version);
                names_out = names_out || (reference_code(vc) && handle_left_out(plan, t.items[end].value));
            }
            if (!held || names_out) {
                i = end - 1;
                continue;
            }
            // R12 output carries no handles.
            want_handling = r12 && dxf_text_is(text, "$HANDLING");
        }
        if (want_handling && c == 70) {
            want_handling = false;
            ok = write_group(out, c, "0", 1, version, msg, msg_size);
            continue;
        }
        // The two flags apply only to the group directly after the name; any other group reaching
        // the reset below clears them, so a later 1 or 3 is not taken for the version or code
        // page.
        if (c == 9) {
            want_version = dxf_text_is(text, "$ACADVER");
            want_codepage = dxf_text_is(text, "$DWGCODEPAGE");
            ok = write_group(out, c, text, len, version, msg, msg_size);
            continue;
        }
        if (want_version && c == 1) {
            want_version = false;
            // The version number is the one in the file's own tag: 1015 gives AC1015.
            int n = std::snprintf(value, sizeof value, "AC%d", version);
            ok = write_group(out, c, value, (size_t)n, version, msg, msg_size);
            continue;
        }
        if (want_codepage && c == 3) {
            want_codepage = false;
            const char *cp = version >= 1021 ? "UTF-8" : "ANSI_1252";
            ok = write_group(out, c, cp, std::strlen(cp), version, msg, msg_size);
            continue;
        }
        want_version = want_codepage = false;
        if (c == 0) {
            ok = write_group(out, c, text, len, version, msg, msg_size);
            continue;
        }
        bool dimstyle = is_dimstyle;
        // Noted before the filters below.
        if (is_dimension && c == 50)
            dim_has_50 = true;
        int code = c;
        if (upto_r14 && (c == 370 || c == 390))
            continue;
        if (upto_r14 && is_layer && c == 290)
            continue;
        // 2000 moved the linear unit format from 270 to 277, so for older versions the value goes
        // back under its former code.
        if (upto_r14 && dimstyle && c == 277) {
            code = 270;
        } else if (upto_r14 && dimstyle && (c == 341 || c == 278 || c == 281 || c == 282 || c == 179 || c == 275)) {
            continue;
        } else if (upto_r14 && dimstyle && c == 342) {
            // Before 2000 a DIMSTYLE names its arrow block in 5 instead of pointing to a block
            // record. A 342 of "1F" becomes 5 with the name of the record whose handle is 1F;
            // without a match the text stays as it is. As an earlier branch of the chain, this
            // keeps 342 from the R12 drop of 280 to 369.
            code = 5;
            if (!r12)
                for (uint64_t k = 0; k < record_count; ++k)
                    if (!str_compare_nocase(records[k].handle, text)) {
                        text = records[k].name;
                        len = std::strlen(text);
                        break;
                    }
        } else if (upto_2000 && dimstyle && c == 90) {
            continue;
        } else if (upto_2004 && is_block_record && (c == 280 || c == 281)) {
            continue;
        } else if (r12) {
            if (is_dimension && (c == 140 || c == 42))
                continue;
            if (graphic && c == 48)
                continue;
            // Subclass markers, application groups and handles do not go into R12 output. A 5 in a
            // DIMSTYLE is kept, since there it is the arrow block's name and not a handle.
            if (c == 100 || c == 102 || c == 105)
                continue;
            if (c == 5 && !dimstyle)
                continue;
            if (is_ltype && c == 74)
                continue;
            if ((c >= 90 && c <= 99) || (c >= 280 && c <= 369))
                continue;
        }
        ok = write_group(out, code, text, len, version, msg, msg_size);
    }
    // The same addition for a dimension that is the last record of the table, with no group 0
    // after it.
    if (ok && r12 && dxf_text_is(type, "DIMENSION") && !dim_has_50)
        ok = write_group(out, 50, "0", 1, version, msg, msg_size);
    std::free(records);
    // The notice is added only when the copy went through, so a failed conversion reports its
    // message alone.
    if (ok)
        leave_out_notice(plan, version, notices, notices_size);
    // Catches the write errors that write_group passes over. Bytes still in the stream's buffer
    // are written only when the caller flushes or closes it.
    return ok && !std::ferror(out);
}

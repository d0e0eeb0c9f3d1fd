// The version down-converter: copies a 2018 DXF (for R12 the intermediate text) group by group
// into an older version, dropping or rewriting what that version cannot hold and encoding texts.
#include "files/dxf_group_reader.h"
#include "files/dxf_versions.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "model/memory.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kSectionSize = 32;
constexpr size_t kTableSize = 32;
constexpr size_t kTypeSize = 48;

struct BlockRecordName {
    const char *handle;
    const char *name;
};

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

} // namespace

bool dxf_convert_version(FILE *in, FILE *out, int version, char *msg, size_t msg_size)
{
    DxfGroupTable t;
    std::memset(&t, 0, sizeof t);
    bool ok = dxf_read_groups(in, &t, msg, msg_size) && dxf_convert_version_groups(&t, out, version, msg, msg_size);
    dxf_group_table_free(&t);
    return ok;
}

bool dxf_convert_version_groups(const DxfGroupTable *groups, FILE *out, int version, char *msg, size_t msg_size)
{
    const DxfGroupTable &t = *groups;
    bool r12 = version == 1009;
    bool upto_r14 = version <= 1014, upto_2000 = version <= 1017, upto_2004 = version <= 1020;
    // BLOCK_RECORD handles and names for DIMSTYLE arrowheads of R13 and R14.
    BlockRecordName *records = nullptr;
    uint64_t record_count = 0;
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
    for (uint64_t i = 0; i < t.count && ok; ++i) {
        if ((i & 255) == 0 && !file_op_check(msg, msg_size)) {
            ok = false;
            break;
        }
        const DxfTableGroup &g = t.items[i];
        int c = g.code;
        const char *text = g.value;
        size_t len = g.length;
        if (c == 0) {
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
        if (skip_section || skip_table)
            continue;
        if (c == 9) {
            want_version = dxf_text_is(text, "$ACADVER");
            want_codepage = dxf_text_is(text, "$DWGCODEPAGE");
            ok = write_group(out, c, text, len, version, msg, msg_size);
            continue;
        }
        if (want_version && c == 1) {
            want_version = false;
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
        if (is_dimension && c == 50)
            dim_has_50 = true;
        int code = c;
        if (upto_r14 && (c == 370 || c == 390))
            continue;
        if (upto_r14 && is_layer && c == 290)
            continue;
        if (upto_r14 && dimstyle && c == 277) {
            code = 270;
        } else if (upto_r14 && dimstyle && (c == 341 || c == 278 || c == 281 || c == 282 || c == 179 || c == 275)) {
            continue;
        } else if (upto_r14 && dimstyle && c == 342) {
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
    if (ok && r12 && dxf_text_is(type, "DIMENSION") && !dim_has_50)
        ok = write_group(out, 50, "0", 1, version, msg, msg_size);
    std::free(records);
    return ok && !std::ferror(out);
}

/*
 * Checks layer materials and converts them to and from extended-data groups. Writer and reader
 * share one layout that depends on order as well as on group codes, so a change to one needs the
 * same change in the other. material_validate guards both directions: an invalid material is not
 * written, and one that was read is checked before it reaches the caller.
 */
#include "model/material.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/memory.h"

namespace {

const char kMaterialApp[] = "ZELPA_MATERIAL";

// DXF text gives each value a line of its own, so a break inside a value would shift all groups
// after it.
bool has_line_break(const char *s) { return strchr(s, '\r') || strchr(s, '\n'); }

// Seventeen significant digits let strtod give back exactly the same double.
void push_real(DxfGroupList *g, double v) {
    char b[40];
    snprintf(b, sizeof b, "%.17g", v);
    dxf_groups_push(g, 1040, b);
}

void push_int(DxfGroupList *g, int32_t code, long v) {
    char b[24];
    snprintf(b, sizeof b, "%ld", v);
    dxf_groups_push(g, code, b);
}

// A number that uses the whole text.
bool parse_real(const char *t, double *out) {
    if (!t || !*t) return false;
    char *end;
    errno = 0;
    double v = strtod(t, &end);
    // Text after the number fails, so "12abc" is refused. "nan" and "inf" get through here and are
    // caught later by material_validate.
    if (*end || errno == ERANGE) return false;
    *out = v;
    return true;
}

bool parse_int(const char *t, long lo, long hi, int32_t *out) {
    if (!t || !*t) return false;
    char *end;
    errno = 0;
    long v = strtol(t, &end, 10);
    // Both limits are inclusive, and the test runs on the long, before the value is narrowed to 32
    // bits.
    if (*end || errno == ERANGE || v < lo || v > hi) return false;
    *out = (int32_t)v;
    return true;
}

}  // namespace

bool material_validate(const MaterialRecord *m) {
    if (has_line_break(m->name) || has_line_break(m->texture_path)) return false;
    // NaN compares false with everything and would pass the range test alone, so finiteness is
    // checked first.
    if (!std::isfinite(m->scale_u) || m->scale_u <= 1e-9) return false;
    if (!std::isfinite(m->scale_v) || m->scale_v <= 1e-9) return false;
    if (!std::isfinite(m->offset_u) || !std::isfinite(m->offset_v) || !std::isfinite(m->rotation)) return false;
    if (!std::isfinite(m->opacity) || m->opacity < 0 || m->opacity > 1) return false;
    if (m->colour < 0 || m->colour > 0xFFFFFF) return false;
    if (m->mapping_mode < 0 || m->mapping_mode > 3) return false;
    return true;
}

void material_to_xdata(const MaterialRecord *m, DxfGroupList *g) {
    if (!m->present || !material_validate(m)) return;
    dxf_groups_push(g, 1001, kMaterialApp);
    // The reader demands "1" in the first 1070 group and takes the second as the mapping mode, so
    // these two may not change places.
    dxf_groups_push(g, 1070, "1");
    push_int(g, 1071, m->colour);
    push_int(g, 1070, m->mapping_mode);
    // The name must precede the path: the reader takes the first 1000 group as the name and joins
    // all later ones into the path.
    dxf_groups_push(g, 1000, m->name);
    push_real(g, m->scale_u);
    push_real(g, m->scale_v);
    push_real(g, m->offset_u);
    push_real(g, m->offset_v);
    push_real(g, m->rotation);
    push_real(g, m->opacity);
    // The path in pieces of at most 240 bytes, never cut inside a UTF-8 sequence.
    const char *p = m->texture_path;
    size_t len = strnlen(p, sizeof m->texture_path);
    size_t at = 0;
    char piece[kMaterialPathPiece + 1];
    while (at < len) {
        // If a two-byte character sits at bytes 239 and 240, the cut moves back from 240 to 239.
        // The limit at + 1 guarantees progress even when only continuation bytes are found.
        size_t next = at + kMaterialPathPiece;
        if (next >= len) {
            next = len;
        } else {
            while (next > at + 1 && ((unsigned char)p[next] & 0xC0) == 0x80) next--;
        }
        memcpy(piece, p + at, next - at);
        piece[next - at] = 0;
        dxf_groups_push(g, 1000, piece);
        at = next;
    }
}

bool material_from_xdata(MaterialRecord *out, const DxfGroupList *g) {
    // Everything is collected in this local record, so the early returns below need no clean-up.
    MaterialRecord m = material_default();
    bool found = false, have_name = false;
    int n1070 = 0, n1040 = 0;
    size_t path_len = 0;
    // The order must match the push_real calls of material_to_xdata, since the groups carry no
    // field names.
    double *reals[6] = {&m.scale_u, &m.scale_v, &m.offset_u, &m.offset_v, &m.rotation, &m.opacity};
    for (uint64_t i = 0; i < g->count; i++) {
        const DxfGroup &gr = g->items[i];
        const char *t = gr.value ? gr.value : "";
        if (gr.code == 1001) {
            // Another application name ends the material's section; groups before the section are
            // passed over.
            if (found) break;
            found = strcmp(t, kMaterialApp) == 0;
            continue;
        }
        if (!found) continue;
        switch (gr.code) {
        case 1070:
            if (n1070 == 0) {
                if (strcmp(t, "1") != 0) return false;
            } else if (n1070 == 1) {
                if (!parse_int(t, 0, 3, &m.mapping_mode)) return false;
            } else {
                return false;
            }
            n1070++;
            break;
        case 1071:
            // No count is kept for the colour, so without this group it stays the default white.
            if (!parse_int(t, 0, 0xFFFFFF, &m.colour)) return false;
            break;
        case 1040:
            if (n1040 >= 6 || !parse_real(t, reals[n1040])) return false;
            n1040++;
            break;
        case 1000:
            if (!have_name) {
                str_copy_bounded(m.name, sizeof m.name, t);
                have_name = true;
            } else {
                size_t n = strlen(t);
                // One byte is kept for the terminator; a longer path is refused, not cut.
                if (path_len + n > sizeof m.texture_path - 1) return false;
                memcpy(m.texture_path + path_len, t, n);
                path_len += n;
                m.texture_path[path_len] = 0;
            }
            break;
        default:
            break;
        }
    }
    if (!found || n1070 != 2 || !have_name || n1040 != 6 || !material_validate(&m)) return false;
    m.present = 1;
    *out = m;
    return true;
}

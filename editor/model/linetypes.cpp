// Linetype table, the standard set, the LIN file reader and the ACI palette.
#include "model/linetypes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/drawing.h"
#include "model/memory.h"

namespace {

// Keeps a drawing's linetype table, fills it with the standard set, reads LIN files into it and
// turns colour numbers into red, green and blue. Standard and file patterns alike become
// LinetypeRecord values and enter a table through linetype_set, which uses linetype_lookup to find
// an entry to replace. A LIN file is parsed line by line into a work copy of the table, and the
// copy goes back to the drawing only once the whole file was accepted. The colour conversion
// stands apart and touches no table.
struct StandardLinetype {
    const char *name;
    const char *description;
    int count;
    double dashes[6];
};

// Positions matter: linetypes_standard also makes half and double size variants of entries 1 to 8,
// so a pattern inserted among them shifts which ones get variants.
const StandardLinetype kStandard[] = {
    {"CONTINUOUS", "Solid line", 0, {0}},
    {"DASHED", "Dashed", 2, {12.7, -6.35}},
    {"HIDDEN", "Hidden edges", 2, {6.35, -3.175}},
    {"CENTER", "Center line", 4, {31.75, -6.35, 6.35, -6.35}},
    {"DASHDOT", "Dash and dot", 4, {12.7, -6.35, 0, -6.35}},
    {"DOT", "Dotted", 2, {0, -6.35}},
    {"DIVIDE", "Dash and two dots", 6, {12.7, -6.35, 0, -6.35, 0, -6.35}},
    {"BORDER", "Two dashes and dot", 6, {12.7, -6.35, 12.7, -6.35, 0, -6.35}},
    {"PHANTOM", "Long and two short dashes", 6, {31.75, -6.35, 6.35, -6.35, 6.35, -6.35}},
    {"ACAD_ISO02W100", "ISO dashed", 2, {12, -3}},
    {"ACAD_ISO03W100", "ISO dashed spaced", 2, {12, -18}},
    {"ACAD_ISO04W100", "ISO long dash dot", 4, {24, -3, 0, -3}},
    {"ACAD_ISO05W100", "ISO long dash double dot", 6, {24, -3, 0, -3, 0, -3}},
};

// The factor scales dashes and gaps alike and leaves dots at 0. DASHED with factor 0.5 becomes
// 6.35, -3.175. The count must not exceed what the source array holds.
LinetypeRecord make_record(const char *name, const char *description, int count, const double *dashes,
                           double factor)
{
    LinetypeRecord r;
    memset(&r, 0, sizeof r);
    str_copy_bounded(r.name, sizeof r.name, name);
    str_copy_bounded(r.description, sizeof r.description, description);
    r.dash_count = count;
    for (int i = 0; i < count; ++i)
        r.dashes[i] = dashes[i] * factor;
    return r;
}

const char *skip_blanks(const char *s)
{
    while (*s == ' ' || *s == '\t')
        ++s;
    return s;
}

// Reads "A, n, n, ..." into the record; false when the line is not a valid simple pattern.
bool parse_pattern(const char *line, LinetypeRecord *r)
{
    const char *s = line;
    if (*s != 'A' && *s != 'a')
        return false;
    s = skip_blanks(s + 1);
    if (*s != ',')
        return false;
    ++s;
    int count = 0;
    for (;;) {
        s = skip_blanks(s);
        char *end = nullptr;
        errno = 0;
        double v = strtod(s, &end);
        // strtod also accepts "inf" and "nan", so finiteness is tested apart. The count test comes
        // before the store and refuses a 33rd number. After a trailing comma strtod finds no
        // number, which fails here as well.
        if (end == s || !std::isfinite(v) || std::fabs(v) > 1e12 || count >= kMaxDashes)
            return false;
        r->dashes[count++] = v;
        s = skip_blanks(end);
        if (*s == ',') {
            ++s;
            continue;
        }
        if (*s == '\0' || *s == ';')
            break;
        return false;
    }
    r->dash_count = count;
    // A pattern may start with a dash or a dot but not with a gap, and one element alone is
    // refused. The record is already partly overwritten by now, so a caller must discard it on
    // false.
    if (count < 2 || r->dashes[0] < 0)
        return false;
    // Dots add no length, so "A,0,0" is refused, while "A,0,-6.35" has length 6.35 and passes.
    double sum = 0;
    for (int i = 0; i < count; ++i)
        sum += std::fabs(r->dashes[i]);
    return sum > 0;
}

void write_msg(char *msg, size_t msg_size, const char *text)
{
    // A null buffer or size 0 means that the caller wants no message.
    if (msg && msg_size)
        str_copy_bounded(msg, msg_size, text);
}

} // namespace

bool linetype_set(Drawing *d, const LinetypeRecord *record)
{
    if (record->name[0] == '\0' || str_compare_nocase(record->name, "BYLAYER") == 0 ||
        str_compare_nocase(record->name, "BYBLOCK") == 0)
        return false;
    // The lookup comes before the capacity test, so an existing name can still be replaced in a
    // full table. A replaced entry keeps its index, and a new one goes to the end.
    int32_t i = linetype_lookup(d, record->name);
    if (i >= 0) {
        d->linetypes[i] = *record;
        return true;
    }
    if (d->linetype_count >= kMaxLinetypes)
        return false;
    d->linetypes[d->linetype_count++] = *record;
    return true;
}

int32_t linetype_lookup(const Drawing *d, const char *name)
{
    for (int32_t i = 0; i < d->linetype_count; ++i)
        if (str_compare_nocase(d->linetypes[i].name, name) == 0)
            return i;
    return -1;
}

void linetypes_standard(Drawing *d)
{
    d->linetype_count = 0;
    for (const StandardLinetype &s : kStandard) {
        LinetypeRecord r = make_record(s.name, s.description, s.count, s.dashes, 1.0);
        linetype_set(d, &r);
    }
    // DASHED gives DASHED2 with 6.35, -3.175 and DASHEDX2 with 25.4, -12.7. Thirteen base entries
    // plus eight pairs make the 29 standard linetypes, with the variants after all the base
    // entries.
    for (int i = 1; i <= 8; ++i) {
        const StandardLinetype &s = kStandard[i];
        char name[kNameSize];
        snprintf(name, sizeof name, "%s2", s.name);
        LinetypeRecord half = make_record(name, s.description, s.count, s.dashes, 0.5);
        linetype_set(d, &half);
        snprintf(name, sizeof name, "%sX2", s.name);
        LinetypeRecord twice = make_record(name, s.description, s.count, s.dashes, 2.0);
        linetype_set(d, &twice);
    }
}

bool linetype_load_lin(Drawing *d, const char *path, char *msg, size_t msg_size)
{
    static const char kInvalid[] =
        "No types loaded: invalid LIN, full library, or only unsupported text/SHX patterns.";
    FILE *f = fopen(path, "r");
    if (!f) {
        char buf[1200];
        snprintf(buf, sizeof buf, "Cannot open LIN file: %s", path);
        write_msg(msg, msg_size, buf);
        return false;
    }
    // Only the linetype table changes, so the work copy holds just that table.
    Drawing *work = static_cast<Drawing *>(mem_calloc_checked(1, sizeof(Drawing)));
    // The drawing's entries come along, so a definition in the file replaces one of the same name,
    // and old and new entries together count against kMaxLinetypes.
    memcpy(work->linetypes, d->linetypes, sizeof work->linetypes);
    work->linetype_count = d->linetype_count;

    // waiting is true from a "*name" header until its pattern line is read; it is what ties the
    // two lines together.
    bool invalid = false, waiting = false;
    int loaded = 0, skipped = 0;
    LinetypeRecord pending;
    memset(&pending, 0, sizeof pending);
    char line[2048];
    while (!invalid && fgets(line, sizeof line, f)) {
        size_t n = strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            line[--n] = '\0';
        const char *s = line;
        while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\v' || *s == '\f')
            ++s;
        // Blank and comment lines leave waiting as it is, so they may also stand between a header
        // and its pattern.
        if (*s == '\0' || *s == ';')
            continue;
        if (*s == '*') {
            // A second header before the first one got its pattern rejects the whole file.
            if (waiting) {
                invalid = true;
                break;
            }
            // Clearing the record keeps dashes or a description of the previous linetype from
            // showing up in this one.
            memset(&pending, 0, sizeof pending);
            const char *name = s + 1;
            const char *comma = strchr(name, ',');
            // "*DASHED,Two strokes" gives the name DASHED and the description "Two strokes".
            // Without a comma the rest of the line is the name.
            size_t name_len = comma ? size_t(comma - name) : strlen(name);
            if (name_len > kNameSize - 1)
                name_len = kNameSize - 1;
            memcpy(pending.name, name, name_len);
            pending.name[name_len] = '\0';
            if (comma)
                str_copy_bounded(pending.description, sizeof pending.description, comma + 1);
            waiting = true;
            continue;
        }
        if (!waiting) {
            invalid = true;
            break;
        }
        // Brackets enclose text or shape elements, which a LinetypeRecord cannot hold. Such a
        // definition is counted and dropped with its header, and reading goes on.
        if (strchr(s, '[') || strchr(s, ']')) {
            ++skipped;
            waiting = false;
            continue;
        }
        // A forbidden name or a full table rejects the file just as a malformed pattern does.
        if (!parse_pattern(s, &pending) || !linetype_set(work, &pending)) {
            invalid = true;
            break;
        }
        ++loaded;
        waiting = false;
    }
    // The stream must still be open for ferror. A header left waiting at the end of the file has
    // no pattern and makes it invalid.
    if (ferror(f) || waiting)
        invalid = true;
    fclose(f);
    if (invalid || loaded == 0) {
        free(work);
        write_msg(msg, msg_size, kInvalid);
        return false;
    }
    memcpy(d->linetypes, work->linetypes, sizeof d->linetypes);
    d->linetype_count = work->linetype_count;
    free(work);
    char buf[128];
    snprintf(buf, sizeof buf, "Loaded %d simple linetypes; skipped %d text/SHX definitions.", loaded, skipped);
    write_msg(msg, msg_size, buf);
    return true;
}

// Four ranges are tried in turn; a value in none of them, that is a negative one or 256 to
// 0xFFFFFF, gives white.
void aci_to_rgb(int32_t c, uint8_t *red, uint8_t *green, uint8_t *blue)
{
    static const uint8_t kBase[10][3] = {
        {0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
        {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192},
    };
    // Larger values carry the colour itself in their low 24 bits, and the bits above are ignored:
    // 0x1FF8000 gives 255, 128, 0.
    if (c > 0xFFFFFF) {
        *red = uint8_t((c >> 16) & 0xFF);
        *green = uint8_t((c >> 8) & 0xFF);
        *blue = uint8_t(c & 0xFF);
        return;
    }
    if (c >= 0 && c <= 9) {
        *red = kBase[c][0];
        *green = kBase[c][1];
        *blue = kBase[c][2];
        return;
    }
    // Each run of ten numbers is one of 24 hues, a quarter of a sector apart. For 30, h is 2, q is
    // 0.5, sector 0 and f 0.5; with v 255 and low 0, rise is 127.5, so the result is 255, 127, 0.
    if (c >= 10 && c <= 249) {
        static const double kBright[5] = {255, 204, 153, 127, 76};
        int k = c - 10;
        int h = k / 10;
        double q = h * 0.25;
        int sector = int(q);
        double f = q - sector;
        double v = kBright[(k % 10) / 2];
        // Odd numbers are the paler partner of the even one before: 10 gives 255, 0, 0 and 11
        // gives 255, 127, 127.
        double low = (c % 2 == 1) ? v / 2 : 0;
        double rise = low + f * (v - low);
        double fall = v - f * (v - low);
        double r, g, b;
        switch (sector) {
        case 0: r = v; g = rise; b = low; break;
        case 1: r = fall; g = v; b = low; break;
        case 2: r = low; g = v; b = rise; break;
        case 3: r = low; g = fall; b = v; break;
        case 4: r = rise; g = low; b = v; break;
        default: r = v; g = low; b = fall; break;
        }
        *red = uint8_t(r);
        *green = uint8_t(g);
        *blue = uint8_t(b);
        return;
    }
    if (c >= 250 && c <= 255) {
        static const uint8_t kGrey[6] = {51, 91, 132, 173, 214, 255};
        *red = *green = *blue = kGrey[c - 250];
        return;
    }
    *red = *green = *blue = 255;
}

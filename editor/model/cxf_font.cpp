/*
 * Loads stroke fonts from text files and turns strings into line segments. The first request for a
 * name opens its file, parses it line by line into glyphs whose arcs and bulges are already broken
 * into chords, and builds a code lookup; later requests are answered from a fixed cache. Nothing
 * is evicted, so returned font pointers stay valid, but a full cache takes no further fonts.
 * Drawing and measuring share one path: cxf_text_emit walks the text and hands out segments, and
 * the extents are gathered by a callback on it. Cache, missing list and parse buffers are static
 * and unlocked, so loading belongs on one thread.
 */
#include "model/cxf_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>

#include "model/memory.h"

namespace {

CxfFont g_cache[kCxfFontCacheSize];
int32_t g_cache_count = 0;
char g_font_dir[kFontDirSize];

// Fonts found missing lately: a drawing whose texts name a missing font asks for it once per text
// and frame, and the folders are searched again only after a while (a font copied in is found).
struct MissingFont {
    char name[kCxfFontNameSize];
    struct timespec at;
};
constexpr int kMissingFonts = 16;
constexpr double kMissingRetrySeconds = 2.0;
MissingFont g_missing[kMissingFonts];
int g_missing_next = 0;

double seconds_between(const struct timespec &a, const struct timespec &b)
{
    return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

// True while the last failed search for this name is under two seconds old. The monotonic clock
// keeps changes of the system time out of it.
bool missing_lately(const char *name)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    for (const MissingFont &m : g_missing)
        if (m.name[0] && strcmp(m.name, name) == 0) return seconds_between(m.at, now) < kMissingRetrySeconds;
    return false;
}

void remember_missing(const char *name)
{
    // A name already listed only gets a new time, so it never takes up two places.
    for (MissingFont &m : g_missing)
        if (strcmp(m.name, name) == 0) {
            clock_gettime(CLOCK_MONOTONIC, &m.at);
            return;
        }
    MissingFont &m = g_missing[g_missing_next];
    // The entries are reused in a ring, so a seventeenth missing name replaces the first.
    g_missing_next = (g_missing_next + 1) % kMissingFonts;
    str_copy_bounded(m.name, sizeof m.name, name);
    clock_gettime(CLOCK_MONOTONIC, &m.at);
}

constexpr size_t kLineSize = 16384;        // longer lines are read as several
constexpr int kMaxPolylineNumbers = 4095;  // a PL line with more is dropped whole
constexpr double kPi = 3.14159265358979323846;

void glyph_add_segment(CxfGlyph *g, double x1, double y1, double x2, double y2) {
    if (g->segment_count == g->segment_capacity) {
        uint64_t cap = g->segment_capacity ? g->segment_capacity * 2 : 16;
        g->segments = (CxfSegment *)mem_realloc_checked(g->segments, cap * sizeof(CxfSegment));
        g->segment_capacity = cap;
    }
    g->segments[g->segment_count++] = {x1, y1, 0, x2, y2, 0};
    // max_x starts at 0 in a cleared glyph, so it is never negative. It sets the advance of glyphs
    // that state none.
    if (x1 > g->max_x) g->max_x = x1;
    if (x2 > g->max_x) g->max_x = x2;
}

// Counter-clockwise arc from a0 to a1 (degrees) in chords of at most 5 degrees.
void glyph_add_arc(CxfGlyph *g, double cx, double cy, double r, double a0, double a1) {
    // NaN or infinity would spoil the chord count below, so such an arc is dropped.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(a0) ||
        !std::isfinite(a1))
        return;
    double start = fmod(a0, 360.0);
    // From 350 to 10 degrees the remainder is -340, and adding 360 gives a sweep of 20, drawn as
    // four chords of 5. Equal angles give a full circle of 72 chords.
    double sweep = fmod(fmod(a1, 360.0) - start, 360.0);
    if (sweep <= 0) sweep += 360.0;
    int n = (int)ceil(sweep / 5.0);
    if (n < 1) n = 1;
    double step = sweep / n;
    double px = cx + r * cos(start * kPi / 180), py = cy + r * sin(start * kPi / 180);
    for (int i = 1; i <= n; i++) {
        double a = (start + step * i) * kPi / 180;
        double x = cx + r * cos(a), y = cy + r * sin(a);
        glyph_add_segment(g, px, py, x, y);
        px = x;
        py = y;
    }
}

// One polyline segment from (x1, y1) with bulge b to (x2, y2).
void glyph_add_bulge_segment(CxfGlyph *g, double x1, double y1, double b, double x2, double y2) {
    double c = hypot(x2 - x1, y2 - y1);
    // No bulge or no chord length means a straight segment; both values are divisors below.
    if (fabs(b) < 1e-10 || c < 1e-10) {
        glyph_add_segment(g, x1, y1, x2, y2);
        return;
    }
    // The bulge is the tangent of a quarter of the arc's angle. From (0, 0) to (2, 0) with b = 1
    // the chord is 2, r is 1, h is 0 and the centre is (1, 0); the arc runs from 180 to 360
    // degrees, below the chord.
    double r = (b * b + 1) * c / (4 * fabs(b));
    double h = (1 - b * b) * c / (4 * b);
    double cx = (x1 + x2) / 2 + h * (-(y2 - y1)) / c;
    double cy = (y1 + y2) / 2 + h * (x2 - x1) / c;
    double a1 = atan2(y1 - cy, x1 - cx) * 180 / kPi;
    double a2 = a1 + 4 * atan(b) * 180 / kPi;
    // A negative bulge runs clockwise and makes a2 the smaller angle. Sorting the two draws the
    // same arc counter-clockwise from its other end.
    glyph_add_arc(g, cx, cy, r, std::min(a1, a2), std::max(a1, a2));
}

bool starts_with(const char *s, const char *prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// Reads comma-separated triples of x, y and bulge, where the bulge belongs to the segment that
// leaves its vertex. Reading stops at the first thing that is not a finite number.
void parse_polyline(CxfGlyph *g, const char *p, bool closed) {
    static double v[kMaxPolylineNumbers + 1];
    int n = 0;
    for (;;) {
        char *end;
        double x = strtod(p, &end);
        if (end == p || !std::isfinite(x)) break;
        if (n == kMaxPolylineNumbers) return;  // too many numbers: the whole line is dropped
        v[n++] = x;
        p = end;
        if (*p != ',') break;
        p++;
    }
    // At least two whole vertices are needed; a count that is not a multiple of three draws
    // nothing.
    if (n < 6 || n % 3 != 0) return;
    int count = n / 3;
    // A closed line adds the segment from the last vertex back to the first, using the last bulge,
    // which an open line ignores.
    int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; i++) {
        int j = (i + 1) % count;
        glyph_add_bulge_segment(g, v[3 * i], v[3 * i + 1], v[3 * i + 2], v[3 * j], v[3 * j + 1]);
    }
}

// A line such as [0041] opens the glyph for code 0x41, and the drawing lines after it belong to
// that glyph until the next header. Lines that match no form are skipped.
void font_parse_line(CxfFont *f, const char *line) {
    unsigned code;
    char close;
    if (line[0] == '[' && sscanf(line, "[%x%c", &code, &close) == 2 && close == ']') {
        if (f->glyph_count == f->glyph_capacity) {
            uint64_t cap = f->glyph_capacity ? f->glyph_capacity * 2 : 128;
            f->glyphs = (CxfGlyph *)mem_realloc_checked(f->glyphs, cap * sizeof(CxfGlyph));
            f->glyph_capacity = cap;
        }
        CxfGlyph *g = &f->glyphs[f->glyph_count++];
        // New array elements hold garbage after the realloc, and the segment list relies on
        // starting with a null pointer and zero counts.
        memset(g, 0, sizeof *g);
        g->code = (int32_t)code;
        return;
    }
    if (starts_with(line, "# LetterSpacing:")) {
        double v;
        if (sscanf(line + 16, "%lf", &v) == 1) f->letter_spacing = v;
        return;
    }
    if (starts_with(line, "# WordSpacing:")) {
        double v;
        if (sscanf(line + 14, "%lf", &v) == 1) f->word_spacing = v;
        return;
    }
    // Drawing lines ahead of the first header have no glyph to go to.
    if (f->glyph_count == 0) return;
    // The glyph is looked up again for each line because growing the array may move it.
    CxfGlyph *g = &f->glyphs[f->glyph_count - 1];
    double a, b, c, d, e;
    if (starts_with(line, "# Advance:")) {
        if (sscanf(line + 10, "%lf", &a) == 1 && std::isfinite(a) && a >= 0 && a < 1000) {
            g->advance = a;
            // The flag tells a stated advance of 0 from none at all.
            g->has_advance = 1;
        }
        return;
    }
    if (starts_with(line, "PL ")) {
        parse_polyline(g, line + 3, false);
        return;
    }
    if (starts_with(line, "PLC ")) {
        parse_polyline(g, line + 4, true);
        return;
    }
    if (sscanf(line, "L %lf,%lf,%lf,%lf", &a, &b, &c, &d) == 4) {
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d))
            glyph_add_segment(g, a, b, c, d);
        return;
    }
    if (sscanf(line, "A %lf,%lf,%lf,%lf,%lf", &a, &b, &c, &d, &e) == 5) {
        if (c > 0) glyph_add_arc(g, a, b, c, d, e);
        return;
    }
    if (sscanf(line, "AR %lf,%lf,%lf,%lf,%lf", &a, &b, &c, &d, &e) == 5) {
        // AR arcs run clockwise, so the two angles are swapped to give the same arc
        // counter-clockwise.
        if (c > 0) glyph_add_arc(g, a, b, c, e, d);
        return;
    }
}

// Builds the code point lookup: the first definition of each code wins.
void font_build_index(CxfFont *f) {
    for (int i = 0; i < 256; i++) f->latin1[i] = -1;
    uint64_t others = 0;
    for (uint64_t i = 0; i < f->glyph_count; i++)
        if (f->glyphs[i].code < 0 || f->glyphs[i].code > 255) others++;
    f->index = others ? (CxfGlyphIndexEntry *)mem_realloc_checked(nullptr, others * sizeof(CxfGlyphIndexEntry))
                      : nullptr;
    uint64_t n = 0;
    for (uint64_t i = 0; i < f->glyph_count; i++) {
        int32_t code = f->glyphs[i].code;
        if (code >= 0 && code <= 255) {
            if (f->latin1[code] < 0) f->latin1[code] = (int32_t)i;
        } else {
            f->index[n++] = {code, (int32_t)i};
        }
    }
    // The sort must be stable: equal codes stay in file order, and the pass below keeps the first
    // of each. The comparison is unsigned, as in the search.
    std::stable_sort(f->index, f->index + n,
                     [](const CxfGlyphIndexEntry &a, const CxfGlyphIndexEntry &b) {
                         return (uint32_t)a.code < (uint32_t)b.code;
                     });
    uint64_t w = 0;
    for (uint64_t i = 0; i < n; i++)
        if (w == 0 || f->index[w - 1].code != f->index[i].code) f->index[w++] = f->index[i];
    f->index_count = w;
    // A question mark stands in for characters the font lacks; without one the fallback is -1.
    f->fallback = f->latin1[(unsigned char)'?'];
}

FILE *font_open(const char *name) {
    char path[kFontDirSize + 128];
    // The fonts folder under the working directory comes first. The configured folder is joined
    // without a separator, so it must end in one: /a/ gives /a/fonts/name.
    snprintf(path, sizeof path, "fonts/%s", name);
    FILE *fp = fopen(path, "r");
    if (!fp && g_font_dir[0]) {
        snprintf(path, sizeof path, "%.1800sfonts/%.95s", g_font_dir, name);
        fp = fopen(path, "r");
    }
    return fp;
}

// The length limit lets the cache store the name uncut, so a later strcmp finds it again.
// Separators are refused because the name is appended to a folder.
bool name_is_plain(const char *name) {
    return name && name[0] && strlen(name) < kCxfFontNameSize && !strchr(name, '/') && !strchr(name, '\\');
}

const CxfFont *cache_find(const char *name) {
    static int32_t last = -1;  // text is laid out font by font: try the last hit first
    if (last >= 0 && last < g_cache_count && strcmp(g_cache[last].name, name) == 0) return &g_cache[last];
    for (int32_t i = 0; i < g_cache_count; i++)
        if (strcmp(g_cache[i].name, name) == 0) {
            last = i;
            return &g_cache[i];
        }
    return nullptr;
}

// Precomposed letters of a base letter and a combining mark.
struct Composition {
    uint32_t mark;
    const char *bases;
    const char *composed;
};
const Composition kCompositions[] = {
    {0x300, "AEIOUaeiou", "ÀÈÌÒÙàèìòù"},
    {0x301, "AEIOUYaeiouy", "ÁÉÍÓÚÝáéíóúý"},
    {0x302, "AEIOUaeiou", "ÂÊÎÔÛâêîôû"},
    {0x303, "ANOano", "ÃÑÕãñõ"},
    {0x308, "AEIOUYaeiouy", "ÄËÏÖÜŸäëïöüÿ"},
    {0x327, "Cc", "Çç"},
};

uint32_t compose(uint32_t base, uint32_t mark) {
    for (const Composition &c : kCompositions) {
        if (c.mark != mark) continue;
        const char *pos = base < 0x80 ? strchr(c.bases, (int)base) : nullptr;
        // strchr also finds the terminator, so a base of 0 needs its own test.
        if (!pos || base == 0) return 0;
        const char *q = c.composed;
        uint32_t cp = 0;
        // The composed letters take several bytes each, so they are counted off by decoding: E
        // with mark 0x301 is at index 1, and the second letter decoded is É.
        for (long i = 0; i <= pos - c.bases; i++) cp = utf8_decode_next(&q);
        return cp;
    }
    return 0;
}

void box_add(Box2 *box, Vec3 p) {
    // One infinite or NaN coordinate would ruin the whole box, so such points are left out.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!box->has_point) {
        box->xmin = box->xmax = p.x;
        box->ymin = box->ymax = p.y;
        box->has_point = 1;
        return;
    }
    if (p.x < box->xmin) box->xmin = p.x;
    if (p.x > box->xmax) box->xmax = p.x;
    if (p.y < box->ymin) box->ymin = p.y;
    if (p.y > box->ymax) box->ymax = p.y;
}

void box_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b) {
    box_add((Box2 *)user, a);
    box_add((Box2 *)user, b);
}

}  // namespace

void font_dir_set(const char *path) {
    str_copy_bounded(g_font_dir, sizeof g_font_dir, path ? path : "");
    memset(g_missing, 0, sizeof g_missing);  // another folder: look again
}

const char *font_dir_get() { return g_font_dir; }

const CxfFont *cxf_font_load(const char *name) {
    if (!name) return nullptr;
    const CxfFont *hit = cache_find(name);
    if (hit) return hit;
    // These tests run before any file access, so a refused name costs no search of the folders.
    if (g_cache_count >= kCxfFontCacheSize || !name_is_plain(name) || missing_lately(name)) return nullptr;
    FILE *fp = font_open(name);
    if (!fp) {
        remember_missing(name);
        return nullptr;
    }
    // The slot is taken once the file opens, even if no glyph turns up in it; cxf_font_check tells
    // that case apart.
    CxfFont *f = &g_cache[g_cache_count++];
    memset(f, 0, sizeof *f);
    str_copy_bounded(f->name, sizeof f->name, name);
    f->letter_spacing = 3.0;
    f->word_spacing = 6.75;
    static char line[kLineSize];
    while (fgets(line, sizeof line, fp)) {
        size_t n = strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
        font_parse_line(f, line);
    }
    fclose(fp);
    font_build_index(f);
    return f;
}

bool font_available(const char *name) { return cxf_font_load(name) != nullptr; }

// Loads the font and, if that fails, repeats the loader's conditions in turn to find the reason
// for the message. A usable font leaves the message empty.
bool cxf_font_check(const char *name, char *msg, size_t msg_size) {
    const CxfFont *f = cxf_font_load(name);
    const char *n = name ? name : "";
    if (f && f->glyph_count > 0) {
        if (msg_size) msg[0] = 0;
        return true;
    }
    if (f) {
        snprintf(msg, msg_size, "Font file %.95s holds no glyphs; it may be damaged.", n);
    } else if (!name_is_plain(name)) {
        snprintf(msg, msg_size, "Font name %.95s must be a plain file name under 96 bytes.", n);
    } else if (!cache_find(n) && g_cache_count >= kCxfFontCacheSize) {
        snprintf(msg, msg_size, "Font cache is full (%d fonts); %.95s cannot be loaded.", kCxfFontCacheSize, n);
    } else {
        snprintf(msg, msg_size, "Font file %.95s is missing from the fonts folder.", n);
    }
    return false;
}

const CxfGlyph *cxf_font_glyph(const CxfFont *f, uint32_t code) {
    int32_t gi = -1;
    if (code < 256) {
        gi = f->latin1[code];
    } else {
        // Finds the first entry whose code is not below the one wanted, then checks that it is
        // equal.
        uint64_t lo = 0, hi = f->index_count;
        while (lo < hi) {
            uint64_t mid = (lo + hi) / 2;
            if ((uint32_t)f->index[mid].code < code) lo = mid + 1;
            else hi = mid;
        }
        if (lo < f->index_count && (uint32_t)f->index[lo].code == code) gi = f->index[lo].glyph;
    }
    if (gi < 0) gi = f->fallback;
    // Null comes back only when neither the character nor the fallback has a glyph.
    return gi < 0 ? nullptr : &f->glyphs[gi];
}

// The pen moves in font units and scaling happens only as segments go out, so width_factor
// stretches glyphs and spacing alike in x and leaves the line spacing alone. False means the font
// could not be loaded, and then no segment has been sent.
bool cxf_text_emit(const char *font_name, const char *text, SinkSegmentFn callback, void *user, double height,
                   double width_factor) {
    const CxfFont *f = cxf_font_load(font_name);
    if (!f) return false;
    const double scale = height / kCxfCapitalHeight;
    const double sx = scale * width_factor;
    double x = 0, y = 0;
    const char *p = text ? text : "";
    for (;;) {
        uint32_t cp = utf8_decode_next(&p);
        if (cp == 0) break;
        unsigned char next = (unsigned char)*p;
        // 0xCC and 0xCD are the UTF-8 lead bytes of U+0300 to U+037F, where the combining marks
        // lie. A mark that does not compose is not consumed and comes up as the next character.
        if (next == 0xCC || next == 0xCD) {
            const char *q = p;
            uint32_t mark = utf8_decode_next(&q);
            uint32_t composed = compose(cp, mark);
            if (composed) {
                cp = composed;
                p = q;
            }
        }
        if (cp == '\n') {
            x = 0;
            y -= kCxfLineSpacing;
            continue;
        }
        if (cp == ' ') {
            x += f->word_spacing;
            continue;
        }
        const CxfGlyph *g = cxf_font_glyph(f, cp);
        if (!g) continue;
        if (callback) {
            for (uint64_t i = 0; i < g->segment_count; i++) {
                const CxfSegment &s = g->segments[i];
                callback(7, 0, 0, user, Vec3{(x + s.x1) * sx, (y + s.y1) * scale, 0},
                         Vec3{(x + s.x2) * sx, (y + s.y2) * scale, 0});
            }
        }
        // Without a stated advance the pen moves by the glyph's right edge plus the letter
        // spacing.
        x += g->has_advance ? g->advance : g->max_x + f->letter_spacing;
    }
    return true;
}

bool cxf_text_extents(const char *font_name, const char *text, Box2 *box, double height, double width_factor) {
    memset(box, 0, sizeof *box);
    // A failed first call has added nothing to the box, so measuring again with the standard font
    // starts clean.
    if (!cxf_text_emit(font_name, text, box_segment, box, height, width_factor))
        cxf_text_emit("Standard.cxf", text, box_segment, box, height, width_factor);
    // Text that draws nothing, such as spaces alone, has no extents and gives false.
    return box->has_point != 0;
}

double cxf_text_half_width(const char *font_name, const char *text, double height) {
    Box2 box;
    // This is the middle of the drawn box measured from the text's origin, so a box from 1 to 5
    // gives 3, not 2.
    if (cxf_text_extents(font_name, text, &box, height, 1.0)) return (box.xmin + box.xmax) / 2;
    // Without a box the width is estimated at 0.7 of the height per character: four characters of
    // height 10 give 14.
    return 0.35 * height * (double)utf8_length(text ? text : "");
}

namespace {

void list_folder(const char *folder, char (*names)[kCxfFontNameSize], int32_t capacity, int32_t *count) {
    DIR *dir = opendir(folder);
    if (!dir) return;
    while (struct dirent *e = readdir(dir)) {
        const char *dot = strrchr(e->d_name, '.');
        if (!dot || str_compare_nocase(dot, ".cxf") != 0) continue;
        // Longer names are skipped because name_is_plain would refuse to load them.
        if (strlen(e->d_name) >= kCxfFontNameSize) continue;
        bool dup = false;
        // Names already listed are compared without case, so a font present in both folders
        // appears once, as spelled in the folder read first.
        for (int32_t i = 0; i < *count && !dup; i++) dup = str_compare_nocase(names[i], e->d_name) == 0;
        if (dup || *count >= capacity) continue;
        str_copy_bounded(names[*count], kCxfFontNameSize, e->d_name);
        (*count)++;
    }
    closedir(dir);
}

}  // namespace

int32_t font_list(char (*names)[kCxfFontNameSize], int32_t capacity) {
    int32_t count = 0;
    if (!names || capacity <= 0) return 0;
    list_folder("fonts", names, capacity, &count);
    if (g_font_dir[0]) {
        char folder[kFontDirSize + 16];
        snprintf(folder, sizeof folder, "%.2000sfonts", g_font_dir);
        list_folder(folder, names, capacity, &count);
    }
    // Sorting waits until both folders are read, so their names end up in one order.
    qsort(names, (size_t)count, kCxfFontNameSize,
          [](const void *a, const void *b) { return str_compare_nocase((const char *)a, (const char *)b); });
    return count;
}

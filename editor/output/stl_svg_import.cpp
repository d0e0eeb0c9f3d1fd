// STL and SVG import into a new drawing: binary and ASCII STL as 3D faces, and the SVG subset
// read by the program's own tag scanner (no DOCTYPE, no entities) as polylines in millimetres.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "model/file_op_guard.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "output/exchange.h"
#include "output/svg_import.h"

namespace {

// 128 MiB, in bytes.
constexpr uint64_t kImportFileLimit = 0x8000000;
constexpr uint32_t kStlTriangleLimit = 1000000;
constexpr int kSvgDepthLimit = 128;
// This size and the three below include the terminator, so an element name may have at most 39
// characters. Longer names and values are refused, not cut.
constexpr size_t kElementNameSize = 40;
constexpr size_t kPaintSize = 128;
constexpr size_t kBoxSize = 256;
constexpr size_t kStyleSize = 4096;
// Largest magnitude accepted for one SVG number.
constexpr double kNumberLimit = 1e12;

const char kStlInvalid[] = "Invalid, empty or truncated STL mesh.";
const char kSvgInvalid[] = "Invalid or unsupported SVG geometry/units; convert text to paths and flatten effects.";

void set_msg(char *msg, size_t size, const char *text) { str_copy_bounded(msg, size, text); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// ---- STL ----

bool import_add_face(EntityList *list, const double v[9])
{
    if (!file_op_check(nullptr, 0)) return false;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(v[i])) return false;
    if (list->count >= kImportEntityLimit) return false;
    EntityRecord e = entity_init(ENTITY_3DFACE, 0);
    entity_set_vertex_count(&e, 3);
    for (int k = 0; k < 3; ++k) e.vertices[k] = Vertex4{v[3 * k], v[3 * k + 1], v[3 * k + 2], 0};
    e.closed = 1;
    entity_list_append_new(list, e);
    return true;
}

// Matches one whole word after optional white space, case-sensitively: facet does not match
// facets. The cursor moves only on a match, which lets stl_read try endsolid first and then facet
// at the same place.
bool stl_keyword(const char **cursor, const char *word)
{
    const char *c = *cursor;
    while (is_space(*c)) ++c;
    const size_t n = std::strlen(word);
    if (std::strncmp(c, word, n) != 0) return false;
    if (c[n] && !is_space(c[n])) return false;
    *cursor = c + n;
    return true;
}

// strtod skips leading white space itself, line breaks included. On failure the cursor stays put,
// though out may already hold some of the numbers.
bool stl_parse_vec3(const char **cursor, double out[3])
{
    const char *c = *cursor;
    for (int i = 0; i < 3; ++i) {
        char *end = nullptr;
        out[i] = std::strtod(c, &end);
        if (end == c || !std::isfinite(out[i])) return false;
        c = end;
    }
    *cursor = c;
    return true;
}

// Assembles the little-endian bytes by shifts, so the result does not depend on the byte order of
// the machine or on the alignment of p.
float read_f32(const unsigned char *p)
{
    uint32_t u = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Tries the binary layout first and the ASCII grammar second. data must have a zero byte at
// data[size], because the ASCII branch uses C string functions. A mesh without faces is refused in
// either form.
bool stl_read(const unsigned char *data, uint64_t size, Drawing *d)
{
    EntityList *list = &d->entities;
    if (size >= 84) {
        const uint32_t n = (uint32_t)data[80] | (uint32_t)data[81] << 8 | (uint32_t)data[82] << 16 |
                           (uint32_t)data[83] << 24;
        // The exact size decides, not the leading word, because a binary header may also begin
        // with solid. Three triangles need 84 + 50 * 3 = 234 bytes; one byte more or less sends
        // the data to the ASCII branch.
        if (n <= kStlTriangleLimit && size == 84 + 50 * (uint64_t)n) {
            for (uint32_t i = 0; i < n; ++i) {
                // Each record of 50 bytes holds a normal of 12, three corners of 36 and 2
                // attribute bytes. Only the corners are read.
                const unsigned char *r = data + 84 + 50 * (uint64_t)i + 12;
                double v[9];
                for (int k = 0; k < 9; ++k) v[k] = read_f32(r + 4 * k);
                if (!import_add_face(list, v)) return false;
            }
            return list->count > 0;
        }
    }
    // A zero byte would end the C string scans early, so such data is not taken as ASCII.
    if (std::memchr(data, 0, size)) return false;
    const char *c = reinterpret_cast<const char *>(data);
    if (!stl_keyword(&c, "solid")) return false;
    while (*c && *c != '\n' && *c != '\r') ++c;
    for (;;) {
        if (stl_keyword(&c, "endsolid")) break;
        double normal[3], v[9];
        // The normal must parse as three finite numbers to keep the cursor in step, but its values
        // are not stored.
        if (!stl_keyword(&c, "facet") || !stl_keyword(&c, "normal") || !stl_parse_vec3(&c, normal) ||
            !stl_keyword(&c, "outer") || !stl_keyword(&c, "loop"))
            return false;
        for (int k = 0; k < 3; ++k)
            if (!stl_keyword(&c, "vertex") || !stl_parse_vec3(&c, v + 3 * k)) return false;
        if (!stl_keyword(&c, "endloop") || !stl_keyword(&c, "endfacet")) return false;
        if (!import_add_face(list, v)) return false;
    }
    return list->count > 0;
}

// ---- SVG ----

// One open element.
struct SvgElementState {
    // Maps this element's user units to drawing millimetres, with the transforms of its ancestors
    // included.
    double ctm[6];
    char name[kElementNameSize];
    char stroke[kPaintSize];
    char fill[kPaintSize];
    // Nothing is drawn for this element. Children start as a copy of the parent's state, so the
    // flag covers the whole subtree.
    uint8_t skip;
};

// Computes a times b for matrices laid out as in SVG matrix(a b c d e f); a point is mapped by b
// first, then by a. The product is built in r before the copy, so out may be a or b, as the
// callers here do.
void matrix_multiply(const double a[6], const double b[6], double out[6])
{
    const double r[6] = {a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], a[0] * b[2] + a[2] * b[3],
                         a[1] * b[2] + a[3] * b[3], a[0] * b[4] + a[2] * b[5] + a[4],
                         a[1] * b[4] + a[3] * b[5] + a[5]};
    std::memcpy(out, r, sizeof r);
}

void trim(char *s)
{
    size_t n = std::strlen(s);
    while (n && is_space(s[n - 1])) s[--n] = 0;
    size_t k = 0;
    while (s[k] && is_space(s[k])) ++k;
    if (k) std::memmove(s, s + k, n - k + 1);
}

// A paint, display or visibility property: the attribute, then the style declaration; 1 found,
// 0 absent, -1 malformed.
int svg_property(const char *attrs, const char *name, char *out, size_t size)
{
    int r = svg_attribute(attrs, name, out, size);
    if (r < 0) return -1;
    char *style = static_cast<char *>(mem_alloc_checked(kStyleSize));
    const int s = svg_attribute(attrs, "style", style, kStyleSize);
    if (s < 0) {
        std::free(style);
        return -1;
    }
    if (s == 1) {
        char *decl = style;
        while (decl) {
            char *next = std::strchr(decl, ';');
            // Cuts the text at the semicolon and steps past it; without one next stays null and
            // the loop ends after this declaration.
            if (next) *next++ = 0;
            char *colon = std::strchr(decl, ':');
            if (colon) {
                *colon = 0;
                char *value = colon + 1;
                trim(decl);
                trim(value);
                if (!std::strcmp(decl, name)) {
                    if (std::strlen(value) >= size) {
                        std::free(style);
                        return -1;
                    }
                    str_copy_bounded(out, size, value);
                    r = 1;
                }
            }
            decl = next;
        }
    }
    std::free(style);
    return r;
}

// Multiplies the listed functions from left to right, so the last one acts on the point first. For
// translate(10) scale(2) the point (1, 0) becomes 2 by the scale and then 12. Blank text gives the
// identity, and out is written only on success.
bool parse_transform(const char *text, double out[6])
{
    double m[6] = {1, 0, 0, 1, 0, 0};
    const char *c = text;
    for (;;) {
        while (is_space(*c) || *c == ',') ++c;
        if (!*c) break;
        char name[24];
        size_t n = 0;
        while (std::isalpha((unsigned char)*c)) {
            if (n + 1 >= sizeof name) return false;
            name[n++] = *c++;
        }
        name[n] = 0;
        if (!n) return false;
        while (is_space(*c) || *c == ',') ++c;
        if (*c++ != '(') return false;
        double v[6];
        int count = 0;
        for (;;) {
            while (is_space(*c) || *c == ',') ++c;
            if (*c == ')') {
                ++c;
                break;
            }
            // A seventh number is refused before it could be stored past the end of v.
            if (count == 6 || !svg_parse_number(&c, &v[count])) return false;
            ++count;
        }
        double f[6] = {1, 0, 0, 1, 0, 0};
        const double deg = 3.14159265358979323846 / 180;
        if (!std::strcmp(name, "matrix") && count == 6) {
            std::memcpy(f, v, sizeof f);
        } else if (!std::strcmp(name, "translate") && (count == 1 || count == 2)) {
            f[4] = v[0];
            f[5] = count == 2 ? v[1] : 0;
        } else if (!std::strcmp(name, "scale") && (count == 1 || count == 2)) {
            f[0] = v[0];
            f[3] = count == 2 ? v[1] : v[0];
        } else if (!std::strcmp(name, "rotate") && (count == 1 || count == 3)) {
            const double a = v[0] * deg, ca = std::cos(a), sa = std::sin(a);
            const double cx = count == 3 ? v[1] : 0, cy = count == 3 ? v[2] : 0;
            f[0] = ca;
            f[1] = sa;
            f[2] = -sa;
            f[3] = ca;
            // Turns about (cx, cy) by moving that point to the origin and back. rotate(90, 10, 0)
            // gives f[4] = 10 and f[5] = -10, so (10, 0) maps to x = 0 + 10 and y = 10 - 10, which
            // is itself.
            f[4] = cx - ca * cx + sa * cy;
            f[5] = cy - sa * cx - ca * cy;
        } else if (!std::strcmp(name, "skewX") && count == 1) {
            f[2] = std::tan(v[0] * deg);
        } else if (!std::strcmp(name, "skewY") && count == 1) {
            f[1] = std::tan(v[0] * deg);
        } else {
            // An unknown name or a wrong number of arguments refuses the whole text.
            return false;
        }
        matrix_multiply(m, f, m);
    }
    for (double x : m)
        if (!std::isfinite(x)) return false;
    std::memcpy(out, m, sizeof m);
    return true;
}

// Reads exactly n digits and does not look at what follows; the callers compare the string length
// first.
bool hex_value(const char *s, size_t n, uint32_t *out)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + (uint32_t)d;
    }
    *out = v;
    return true;
}

// The colour value of a paint text; false for paints the importer does not take.
bool paint_colour(const char *p, int32_t *out)
{
    // Black and white both become colour 7, which the SVG export writes as black. The match is on
    // these spellings only: rgb(0,0,0) becomes the true colour 0x1000000.
    static const char *const aci7[] = {"black", "white", "#000000", "#ffffff", "#000", "#fff"};
    for (const char *k : aci7)
        if (!strcasecmp(p, k)) {
            *out = 7;
            return true;
        }
    const size_t n = std::strlen(p);
    uint32_t v;
    if (p[0] == '#' && n == 7 && hex_value(p + 1, 6, &v)) {
        *out = 0x1000000 + (int32_t)v;
        return true;
    }
    if (p[0] == '#' && n == 4 && hex_value(p + 1, 3, &v)) {
        // Multiplying by 17 doubles each hex digit: #f80 gives 15 * 17 = 255 and 8 * 17 = 136, the
        // same as #ff8800.
        const uint32_t r = (v >> 8) & 15, g = (v >> 4) & 15, b = v & 15;
        *out = 0x1000000 + (int32_t)((r * 17) << 16 | (g * 17) << 8 | b * 17);
        return true;
    }
    unsigned r, g, b;
    char tail;
    // sscanf would itself accept a minus sign or blanks before a number, so those are refused by
    // separate searches. The tail character proves that the closing parenthesis was reached.
    if (std::sscanf(p, "rgb(%u,%u,%u%c", &r, &g, &b, &tail) == 4 && tail == ')' && r <= 255 && g <= 255 &&
        b <= 255 && p[n - 1] == ')' && !std::strchr(p, '-') && !std::strchr(p, ' ') && !std::strchr(p, '%')) {
        const char *close = std::strchr(p, ')');
        if (close && close[1] == 0) {
            *out = 0x1000000 + (int32_t)(r << 16 | g << 8 | b);
            return true;
        }
    }
    static const struct {
        const char *name;
        int32_t rgb;
    } named[] = {{"red", 0xFF0000},    {"green", 0x008000}, {"blue", 0x0000FF},   {"yellow", 0xFFFF00},
                 {"gray", 0x808080},   {"grey", 0x808080},  {"orange", 0xFFA500}, {"purple", 0x800080},
                 {"cyan", 0x00FFFF},   {"magenta", 0xFF00FF}};
    for (const auto &c : named)
        if (!strcasecmp(p, c.name)) {
            *out = 0x1000000 + c.rgb;
            return true;
        }
    return false;
}

// The viewport transform of the root element.
bool root_transform(const char *attrs, double ctm[6])
{
    char box[kBoxSize], par[kBoxSize];
    const int rb = svg_attribute(attrs, "viewBox", box, sizeof box);
    if (rb < 0) return false;
    // Used when there is no viewBox; its last two values are then the default width and height in
    // pixels.
    double vb[4] = {0, 0, 300, 150};
    if (rb == 1) {
        const char *c = box;
        for (double &x : vb)
            if (!svg_parse_number(&c, &x)) return false;
        while (is_space(*c) || *c == ',') ++c;
        if (*c || !(vb[2] > 0) || !(vb[3] > 0)) return false;
    }
    double W, H;
    if (!svg_parse_length_mm(attrs, "width", vb[2], &W) || !svg_parse_length_mm(attrs, "height", vb[3], &H))
        return false;
    if (rb != 1) {
        const double k = 25.4 / 96;
        // One user unit is one pixel here, and y is flipped because drawing y grows upward. With a
        // height of 96px H is 25.4, so y = 0 maps to 25.4 and y = 96 to 0.
        const double m[6] = {k, 0, 0, -k, 0, H};
        std::memcpy(ctm, m, sizeof m);
        return true;
    }
    const int rp = svg_attribute(attrs, "preserveAspectRatio", par, sizeof par);
    if (rp < 0) return false;
    double sx = W / vb[2], sy = H / vb[3], ox = 0, oy = 0;
    if (!(rp == 1 && !std::strcmp(par, "none"))) {
        // One scale serves both axes: the larger for slice, the smaller otherwise. A 100 by 50 mm
        // page with viewBox 0 0 10 10 has sx = 10 and sy = 5, so s = 5. The spare width of 50 is
        // halved, and x from 0 to 10 lands on 25 to 75.
        const double s = rp == 1 && std::strstr(par, "slice") ? std::fmax(sx, sy) : std::fmin(sx, sy);
        const double spare_x = W - vb[2] * s, spare_y = H - vb[3] * s;
        ox = rp == 1 && std::strstr(par, "xMin") ? 0 : rp == 1 && std::strstr(par, "xMax") ? spare_x : spare_x / 2;
        oy = rp == 1 && std::strstr(par, "YMin") ? 0 : rp == 1 && std::strstr(par, "YMax") ? spare_y : spare_y / 2;
        sx = sy = s;
    }
    // x' = sx (x - min x) + ox, y' = H - oy - sy (y - min y)
    const double m[6] = {sx, 0, 0, -sy, ox - sx * vb[0], H - oy + sy * vb[1]};
    for (double x : m)
        if (!std::isfinite(x)) return false;
    std::memcpy(ctm, m, sizeof m);
    return true;
}

// State of one SVG read. depth indexes the innermost open element in stack, and a starting element
// fills the entry above it. attrs is allocated and freed by svg_read around each tag.
struct SvgReader {
    const char *text;
    Drawing *drawing;
    SvgElementState *stack;  // kSvgDepthLimit + 1 entries; 0 is the root's parent
    int depth;
    bool root_seen, root_closed;
    bool omitted;
    char *attrs;             // the attribute text of the current tag
    char msg[256];
};

// Keeps the first message, so a precise reason is not replaced by a general one further out. It
// returns false so that callers can report and leave in one statement.
bool fail(SvgReader *r, const char *text)
{
    if (!r->msg[0]) set_msg(r->msg, sizeof r->msg, text);
    return false;
}

// Builds the element's state from its parent's, applies its own attributes, and imports it at once
// if it is a shape. Paints, visibility and transform are parsed even inside skipped elements, so a
// malformed one there still fails the import.
bool start_element(SvgReader *r, const char *name, bool self_closing)
{
    // The new state goes to stack[depth + 1], so the depth limit has to be tested before that
    // entry is touched.
    if (r->root_closed || r->depth >= kSvgDepthLimit) return fail(r, kSvgInvalid);
    const bool is_svg = !std::strcmp(name, "svg");
    if (r->depth == 0 && !is_svg) return fail(r, kSvgInvalid);
    if (r->depth > 0 && is_svg) return fail(r, "Nested SVG viewports are not supported; flatten them first.");
    SvgElementState &parent = r->stack[r->depth];
    SvgElementState &s = r->stack[r->depth + 1];
    // The copy is how transform, paints and skip are inherited; whatever follows overrides only
    // what this element sets.
    s = parent;
    str_copy_bounded(s.name, sizeof s.name, name);
    const char *a = r->attrs;
    if (r->depth == 0) {
        if (!root_transform(a, s.ctm)) return fail(r, kSvgInvalid);
        r->root_seen = true;
    }
    static const char *const skipped[] = {"defs", "metadata", "title", "desc", "script"};
    for (const char *k : skipped)
        if (!std::strcmp(name, k)) s.skip = 1;
    char value[kPaintSize];
    int found = svg_property(a, "stroke", value, sizeof value);
    if (found < 0) return fail(r, kSvgInvalid);
    if (found) str_copy_bounded(s.stroke, sizeof s.stroke, value);
    found = svg_property(a, "fill", value, sizeof value);
    if (found < 0) return fail(r, kSvgInvalid);
    if (found) str_copy_bounded(s.fill, sizeof s.fill, value);
    found = svg_property(a, "display", value, sizeof value);
    if (found < 0) return fail(r, kSvgInvalid);
    if (found && !std::strcmp(value, "none")) s.skip = 1;
    found = svg_property(a, "visibility", value, sizeof value);
    if (found < 0) return fail(r, kSvgInvalid);
    if (found && !std::strcmp(value, "hidden")) s.skip = 1;
    {
        char *t = static_cast<char *>(mem_alloc_checked(kStyleSize));
        const int rt = svg_attribute(a, "transform", t, kStyleSize);
        double m[6];
        const bool ok = rt == 0 || (rt == 1 && parse_transform(t, m));
        std::free(t);
        if (!ok) return fail(r, kSvgInvalid);
        // Parent matrix on the left: the element's own transform acts first, then those of its
        // ancestors and the root.
        if (rt == 1) matrix_multiply(s.ctm, m, s.ctm);
    }
    if (!s.skip) {
        // Present, malformed or too long for the probe: each is refused.
        char probe[2];
        for (const char *k : {"clip-path", "mask", "filter", "class"})
            if (svg_attribute(a, k, probe, sizeof probe) != 0)
                return fail(r, "SVG clipping, masks, filters and CSS classes must be flattened first.");
        for (const char *k : {"style", "use", "image", "foreignObject"})
            if (!std::strcmp(name, k))
                return fail(r, "SVG CSS, use, images and embedded documents must be flattened/converted to paths first.");
        static const char *const shapes[] = {"path", "line", "polyline", "polygon", "rect", "circle", "ellipse"};
        bool shape = false;
        for (const char *k : shapes) shape = shape || !std::strcmp(name, k);
        if (shape) {
            int32_t colour = 7;
            // The outline takes the stroke paint, or the fill when the stroke is none. With both
            // none the shape is still imported, in colour 7. A paint that paint_colour does not
            // know fails the import.
            const char *paint = std::strcmp(s.stroke, "none") ? s.stroke : std::strcmp(s.fill, "none") ? s.fill : nullptr;
            if (paint && !paint_colour(paint, &colour)) return fail(r, kSvgInvalid);
            if (!svg_import_shape(name, a, s.ctm, colour, &r->drawing->entities)) return fail(r, kSvgInvalid);
        } else if (!is_svg && std::strcmp(name, "g")) {
            // An element of another kind, such as text, is left out with its children instead of
            // failing the import. The flag adds a note to the success message.
            r->omitted = true;
            s.skip = 1;
        }
    }
    // A self-closing tag has no end tag to come, so its entry is not kept open and the next
    // sibling overwrites it.
    if (!self_closing) ++r->depth;
    return true;
}

// End tags must close the innermost open element by name. Returning to depth 0 closes the root,
// after which start_element refuses further elements.
bool end_element(SvgReader *r, const char *name)
{
    if (r->depth == 0 || std::strcmp(r->stack[r->depth].name, name)) return fail(r, kSvgInvalid);
    --r->depth;
    if (r->depth == 0) r->root_closed = true;
    return true;
}

// Walks from one < to the next and hands each tag to start_element or end_element; the text
// between tags is passed over. The buffer must end with a zero byte at text[size].
bool svg_read(SvgReader *r, uint64_t size)
{
    const char *t = r->text;
    if (std::memchr(t, 0, size) || std::strstr(t, "<!DOCTYPE") || std::strstr(t, "<!ENTITY"))
        return fail(r, "SVG XML entities/DOCTYPE are not supported.");
    const char *c = t;
    for (;;) {
        c = std::strchr(c, '<');
        if (!c) break;
        if (!file_op_check(r->msg, sizeof r->msg)) return false;
        if (!std::strncmp(c, "<!--", 4)) {
            const char *e = std::strstr(c + 4, "-->");
            if (!e) return fail(r, kSvgInvalid);
            c = e + 3;
            continue;
        }
        if (!std::strncmp(c, "<?", 2)) {
            const char *e = std::strstr(c + 2, "?>");
            if (!e) return fail(r, kSvgInvalid);
            c = e + 2;
            continue;
        }
        // Comments were handled above, so what remains with an exclamation mark, such as a CDATA
        // section, is refused.
        if (c[1] == '!') return fail(r, kSvgInvalid);
        const bool end_tag = c[1] == '/';
        const char *n = c + (end_tag ? 2 : 1);
        size_t len = 0;
        while (n[len] && !is_space(n[len]) && n[len] != '/' && n[len] != '>') ++len;
        if (len == 0 || len >= kElementNameSize) return fail(r, kSvgInvalid);
        char name[kElementNameSize];
        std::memcpy(name, n, len);
        name[len] = 0;
        const char *p = n + len;
        char quote = 0;
        // A > inside a quoted value does not end the tag, so the open quote character is tracked.
        while (*p && (quote || *p != '>')) {
            if (quote) {
                if (*p == quote) quote = 0;
            } else if (*p == '"' || *p == '\'') {
                quote = *p;
            }
            ++p;
        }
        if (!*p) return fail(r, kSvgInvalid);
        // For <g/> the name ends at the slash, p stands one past it, and alen is 1 - 1 = 0, so the
        // slash does not reach the attributes.
        const bool self_closing = !end_tag && p > n + len && p[-1] == '/';
        const size_t alen = (size_t)(p - (n + len)) - (self_closing ? 1 : 0);
        r->attrs = static_cast<char *>(mem_alloc_checked(alen + 1));
        std::memcpy(r->attrs, n + len, alen);
        r->attrs[alen] = 0;
        const bool ok = end_tag ? end_element(r, name) : start_element(r, name, self_closing);
        std::free(r->attrs);
        r->attrs = nullptr;
        if (!ok) return false;
        c = p + 1;
    }
    // A file cut off before its root end tag is refused even if shapes were already read, and so
    // is one that produced no entity.
    if (!r->root_seen || !r->root_closed || r->drawing->entities.count == 0) return fail(r, kSvgInvalid);
    return true;
}

// Parses into a separate drawing and replaces the target only at the very end, so a failed import
// leaves the target as it was. A name without the .stl ending is read as SVG.
bool stl_svg_read(const char *path, Drawing *target, char *msg, size_t msg_size)
{
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        set_msg(msg, msg_size, "Cannot read import file.");
        return false;
    }
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || (uint64_t)size > kImportFileLimit || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        set_msg(msg, msg_size, "Import file exceeds 128 MiB limit.");
        return false;
    }
    // One extra byte for the terminator that both parsers rely on.
    char *text = static_cast<char *>(std::malloc((size_t)size + 1));
    if (!text) {
        std::fclose(f);
        set_msg(msg, msg_size, "Insufficient memory to read import file.");
        return false;
    }
    uint64_t got = 0;
    bool read_ok = true;
    while (got < (uint64_t)size) {
        if (!file_op_check(nullptr, 0)) {
            read_ok = false;
            break;
        }
        // Blocks of 64 KiB let the guard be consulted during a long read. A short read means the
        // file ended early or failed, and both are errors.
        const size_t want = (uint64_t)size - got < 65536 ? (size_t)((uint64_t)size - got) : 65536;
        const size_t n = std::fread(text + got, 1, want, f);
        got += n;
        if (n < want) {
            read_ok = false;
            break;
        }
    }
    std::fclose(f);
    if (!read_ok) {
        std::free(text);
        set_msg(msg, msg_size, "Cannot read complete import file.");
        return false;
    }
    text[size] = 0;
    Drawing *d = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    drawing_init(d);
    const char *dot = std::strrchr(path, '.');
    bool ok;
    if (dot && !strcasecmp(dot, ".stl")) {
        ok = stl_read(reinterpret_cast<const unsigned char *>(text), (uint64_t)size, d);
        if (!ok) set_msg(msg, msg_size, kStlInvalid);
        else set_msg(msg, msg_size, "STL imported as triangular faces. STL has no unit metadata: 1 file unit = 1 drawing unit.");
    } else {
        SvgReader r;
        std::memset(&r, 0, sizeof r);
        r.text = text;
        r.drawing = d;
        r.stack = static_cast<SvgElementState *>(mem_calloc_checked(kSvgDepthLimit + 2, sizeof(SvgElementState)));
        const double id[6] = {1, 0, 0, 1, 0, 0};
        std::memcpy(r.stack[0].ctm, id, sizeof id);
        // Initial paints of SVG: no stroke and a black fill, so a shape without paint attributes
        // gets colour 7.
        str_copy_bounded(r.stack[0].stroke, kPaintSize, "none");
        str_copy_bounded(r.stack[0].fill, kPaintSize, "black");
        ok = svg_read(&r, (uint64_t)size);
        std::free(r.stack);
        if (ok) {
            char text_ok[320];
            std::snprintf(text_ok, sizeof text_ok,
                          "SVG imported as outlines in mm; curves approximated by polylines; fills are outlines.%s",
                          r.omitted ? " Text/unsupported elements were omitted; convert them to paths to preserve them." : "");
            set_msg(msg, msg_size, text_ok);
        } else {
            set_msg(msg, msg_size, r.msg[0] ? r.msg : kSvgInvalid);
        }
    }
    std::free(text);
    ok = ok && file_op_check(msg, msg_size);
    if (!ok) {
        drawing_free(d);
        std::free(d);
        return false;
    }
    // The old contents are released first, then the new ones move over by plain copy. The target
    // now owns what d pointed to, so only the outer block of d is freed, without drawing_free.
    drawing_free(target);
    *target = *d;
    std::free(d);
    return true;
}

}  // namespace

// Returns 1 when found, 0 when absent and -1 when malformed or too long for out, terminator
// included. The scan stops at the first match, so later attributes are not checked. Values are
// copied as written, with no entity decoding.
int svg_attribute(const char *attrs, const char *name, char *out, size_t size)
{
    if (size) out[0] = 0;
    const char *c = attrs;
    const size_t want = std::strlen(name);
    for (;;) {
        while (is_space(*c)) ++c;
        if (!*c || *c == '/') return 0;
        const char *n = c;
        while (*c && !is_space(*c) && *c != '=') ++c;
        const size_t len = (size_t)(c - n);
        while (is_space(*c)) ++c;
        if (*c != '=' || len == 0) return -1;
        ++c;
        while (is_space(*c)) ++c;
        const char q = *c;
        if (q != '"' && q != '\'') return -1;
        const char *v = ++c;
        while (*c && *c != q) ++c;
        if (!*c) return -1;
        const size_t vlen = (size_t)(c - v);
        ++c;
        // Comparing the length as well keeps stroke from matching stroke-width.
        if (len == want && !std::strncmp(n, name, len)) {
            if (vlen >= size) return -1;
            std::memcpy(out, v, vlen);
            out[vlen] = 0;
            return 1;
        }
    }
}

// Separators before the number are optional, so 10-5 reads as 10 and then -5 in two calls. On
// failure neither the cursor nor out changes.
bool svg_parse_number(const char **cursor, double *out)
{
    const char *c = *cursor;
    while (is_space(*c) || *c == ',') ++c;
    char *end = nullptr;
    const double v = std::strtod(c, &end);
    if (end == c || !std::isfinite(v) || std::fabs(v) > kNumberLimit) return false;
    *out = v;
    *cursor = end;
    return true;
}

// Reads a length greater than zero and converts it to millimetres at 96 pixels per inch: 2in gives
// 50.8 and 96px gives 25.4. An absent attribute takes default_px; units outside the table, such as
// % or em, fail.
bool svg_parse_length_mm(const char *attrs, const char *name, double default_px, double *out)
{
    char buf[kPaintSize];
    const int r = svg_attribute(attrs, name, buf, sizeof buf);
    if (r < 0) return false;
    if (r == 0) {
        *out = default_px * 25.4 / 96;
        return true;
    }
    const char *c = buf;
    double v;
    if (!svg_parse_number(&c, &v) || !(v > 0)) return false;
    while (is_space(*c)) ++c;
    static const struct {
        const char *unit;
        double mm;
    } units[] = {{"mm", 1}, {"cm", 10}, {"in", 25.4}, {"pt", 25.4 / 72}, {"pc", 25.4 / 6}, {"px", 25.4 / 96}, {"", 25.4 / 96}};
    for (const auto &u : units)
        if (!std::strcmp(c, u.unit)) {
            *out = v * u.mm;
            return std::isfinite(*out);
        }
    return false;
}

// The result stays in user units, since the element's matrix does the conversion to millimetres.
// An absent attribute gives 0 and true; a unit other than px fails.
bool svg_parse_coordinate(const char *attrs, const char *name, double *out)
{
    char buf[kPaintSize];
    const int r = svg_attribute(attrs, name, buf, sizeof buf);
    if (r < 0) return false;
    *out = 0;
    if (r == 0) return true;
    const char *c = buf;
    if (!svg_parse_number(&c, out)) return false;
    while (is_space(*c)) ++c;
    return !*c || !std::strcmp(c, "px");
}

bool import_stl_svg(const char *path, Drawing *d, char *msg, size_t msg_size)
{
    if (!path || !*path || !d || !msg || !msg_size) return false;
    file_op_begin("Importing drawing", kFileOpOpenLimitMs);
    msg[0] = 0;
    // The checks run from left to right and stop at the first failure, so the file is not parsed
    // unless check_input_file accepts it. file_op_end is reached on both outcomes.
    bool ok = file_op_check(msg, msg_size) && check_input_file(path, msg, msg_size) &&
              stl_svg_read(path, d, msg, msg_size);
    return file_op_end(ok, msg, msg_size);
}

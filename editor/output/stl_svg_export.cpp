// STL and SVG export: two passes of the render walk, the first counting and measuring, the
// second writing a temporary file beside the destination that then replaces it.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "model/fs.h"
#include "model/file_op_guard.h"
#include "model/cxf_font.h"
#include "model/geometry.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "output/exchange.h"
#include "view/render_walk.h"

namespace {

// Exclusive bound on the path length. The longest accepted path, 2047 characters, with the 11 of
// .export.tmp and the terminator needs 2059 bytes, which kTempPathSize holds.
constexpr size_t kPathLimit = 2048;
constexpr size_t kTempPathSize = 2080;

const char kRasterText[] =
    "SVG raster images and wipeout masks are not supported. Use DXF/DWG or PDF, or hide the image layer.";
const char kNoFacesText[] = "No valid triangular faces to export. STL requires faces/meshes, not 2D lines.";
const char kNoSvgText[] = "No visible supported geometry to export as SVG.";
const char kFailedText[] = "Export failed; existing destination was preserved.";

// The sink's user record of one export.
struct ExportState {
    FILE *file;  // null in the first pass
    const Drawing *drawing;
    // The box in projected view coordinates. The first pass grows it and the second subtracts it
    // from each point, so it must stay unchanged between them. An STL export leaves it at zero.
    double min_x, min_y, max_x, max_y;
    uint8_t box_valid;
    uint64_t count;
    int32_t view_code;
    // Set by the callbacks and not cleared between the passes; either pass that ends with it set
    // fails the export.
    uint8_t invalid;
    uint8_t unsupported_raster;
};

void set_msg(char *msg, size_t size, const char *text) { str_copy_bounded(msg, size, text); }

bool finite3(Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Writes one ASCII facet, or only counts it while there is no file. Corners go out in drawing
// coordinates, without the view projection. A degenerate triangle is dropped uncounted, while a
// non-finite one fails the whole export.
void stl_emit_facet(int32_t, uint8_t, void *user, Vec3 p0, Vec3 p1, Vec3 p2)
{
    ExportState *s = static_cast<ExportState *>(user);
    // fmax passes over a NaN, so the search for the largest component would hide one; this test
    // has to come first.
    if (!finite3(p0) || !finite3(p1) || !finite3(p2)) {
        s->invalid = 1;
        return;
    }
    // The cross product of corners near the double range overflows; the corners are first
    // scaled by their largest component, so the edges stay within 2 and the normal finite.
    double m = 0;
    for (Vec3 p : {p0, p1, p2}) m = std::fmax(m, std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    // With all corners at the origin there is no scale to divide by.
    if (m == 0) return;
    const double k = 1 / m;
    const Vec3 q0 = vec3_scale(k, p0);
    const Vec3 n = vec3_cross(vec3_sub(vec3_scale(k, p1), q0), vec3_sub(vec3_scale(k, p2), q0));
    const double len = vec3_length(n);
    // Scaling shrank the cross product by m squared, so multiplying back compares twice the real
    // area. Corners (0,0,0), (1000,0,0) and (0,1000,0) give len 1, and 1 * 1000 * 1000 = 1e6.
    if (len * m * m < 1e-15) return;  // degenerate in drawing units
    const Vec3 u = vec3_scale(1 / len, n);
    if (!finite3(u)) {
        s->invalid = 1;
        return;
    }
    if (s->file) {
        // Twelve numbers of at most 19 characters plus the fixed words come to about 310 bytes.
        // put and the separators do not test the room left, so more digits or longer words must
        // still fit in 512.
        char line[512];
        char *o = line;
        auto put = [&](const char *text) {
            const size_t n = std::strlen(text);
            std::memcpy(o, text, n);
            o += n;
        };
        auto num = [&](double v) { o = std::to_chars(o, line + sizeof line, v, std::chars_format::general, 12).ptr; };
        auto vec = [&](const char *head, Vec3 v) {
            put(head);
            num(v.x);
            *o++ = ' ';
            num(v.y);
            *o++ = ' ';
            num(v.z);
        };
        vec("facet normal ", u);
        vec("\n outer loop\n  vertex ", p0);
        vec("\n  vertex ", p1);
        vec("\n  vertex ", p2);
        put("\n endloop\nendfacet\n");
        std::fwrite(line, 1, (size_t)(o - line), s->file);
    }
    s->count++;
}

// Without a file it grows the box; with one it writes the segment relative to the finished box.
// Both passes project with the same view_code, otherwise the box would not match the points.
void svg_emit_segment(int32_t colour, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    ExportState *s = static_cast<ExportState *>(user);
    const Vec3 p = view_project(s->view_code, a), q = view_project(s->view_code, b);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) {
        s->invalid = 1;
        return;
    }
    if (!s->file) {
        if (!s->box_valid) {
            s->min_x = s->max_x = p.x;
            s->min_y = s->max_y = p.y;
            s->box_valid = 1;
        }
        for (Vec3 v : {p, q}) {
            s->min_x = std::fmin(s->min_x, v.x);
            s->max_x = std::fmax(s->max_x, v.x);
            s->min_y = std::fmin(s->min_y, v.y);
            s->max_y = std::fmax(s->max_y, v.y);
        }
    } else {
        // Colour 7 stays black. Values from 0x1000000 up carry RGB in their low 24 bits, so
        // 0x1FF8000 is written as #ff8000.
        uint8_t rgb[3] = {0, 0, 0};
        if (colour >= 0x1000000) {
            rgb[0] = (uint8_t)(colour >> 16);
            rgb[1] = (uint8_t)(colour >> 8);
            rgb[2] = (uint8_t)colour;
        } else if (colour != 7) {
            aci_to_rgb(colour, &rgb[0], &rgb[1], &rgb[2]);
        }
        // SVG y grows downward, so y is measured from max_y: the point (min_x, max_y) lands on 0
        // 0.
        std::fprintf(s->file, "<path d=\"M %.12g %.12g L %.12g %.12g\" stroke=\"#%02x%02x%02x\"/>\n", p.x - s->min_x,
                     s->max_y - p.y, q.x - s->min_x, s->max_y - q.y, rgb[0], rgb[1], rgb[2]);
    }
    s->count++;
}

// The strokes return through svg_emit_segment with the same state, so text widens the box and is
// counted like other lines.
void export_text_strokes(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    ExportState *s = static_cast<ExportState *>(user);
    text_entity_emit(s->drawing, e, xform, colour, svg_emit_segment, s);
}

// Setting invalid as well stops the export after the first pass, before a file is created. Only
// the SVG sink installs this callback.
void export_flag_unsupported(const EntityRecord *, int32_t, uint8_t, uint64_t, void *user, Xform)
{
    ExportState *s = static_cast<ExportState *>(user);
    s->invalid = 1;
    s->unsupported_raster = 1;
}

}  // namespace

bool stl_svg_write(const char *path, const Drawing *d, int view_code, char *msg, size_t msg_size)
{
    const char *dot = std::strrchr(path, '.');
    const bool stl = dot && !strcasecmp(dot, ".stl");
    if (!stl && !(dot && !strcasecmp(dot, ".svg"))) {
        set_msg(msg, msg_size, "EXPORT requires a .stl or .svg filename.");
        return false;
    }
    ExportState s;
    std::memset(&s, 0, sizeof s);
    s.drawing = d;
    s.view_code = view_code;
    RenderSink sink;
    std::memset(&sink, 0, sizeof sink);
    if (stl) {
        sink.on_triangle = stl_emit_facet;
    } else {
        sink.on_segment = svg_emit_segment;
        sink.on_text = export_text_strokes;
        sink.on_image = export_flag_unsupported;
        sink.on_polygon = export_flag_unsupported;
    }
    sink.user = &s;
    sink.pixels_per_unit = 10;
    sink.reduce_pixel_tolerance = 0.05;

    render_drawing(d, &sink);
    if (!file_op_check(msg, msg_size)) return false;
    if (s.invalid || s.count == 0) {
        set_msg(msg, msg_size, s.unsupported_raster ? kRasterText : stl ? kNoFacesText : kNoSvgText);
        return false;
    }
    // A lone vertical line has no width, and a viewBox with a zero side is not rendered, hence the
    // floor of 0.001.
    const double W = std::fmax(s.max_x - s.min_x, 0.001), H = std::fmax(s.max_y - s.min_y, 0.001);
    // Finite points far apart give a box (and offsets) beyond the double range.
    if (!stl && (!std::isfinite(W) || !std::isfinite(H))) {
        set_msg(msg, msg_size, kNoSvgText);
        return false;
    }
    char temp[kTempPathSize];
    const int n = std::snprintf(temp, sizeof temp, "%s.export.tmp", path);
    if (n < 0 || (size_t)n >= sizeof temp) {
        set_msg(msg, msg_size, "Export path too long.");
        return false;
    }
    FILE *f = create_exclusive(temp, true);
    if (!f) {
        set_msg(msg, msg_size, "Cannot create export file (check folder or existing .export.tmp file).");
        return false;
    }
    // On the heap for this export alone: as a thread-local array it would cost every thread of
    // the process its size.
    constexpr size_t kBufferSize = size_t(1) << 20;
    char *buffer = static_cast<char *>(mem_alloc_checked(kBufferSize));
    std::setvbuf(f, buffer, _IOFBF, kBufferSize);
    if (stl) {
        std::fputs("solid mirelkan\n", f);
    } else {
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", f);
        std::fprintf(f,
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.12gmm\" height=\"%.12gmm\" viewBox=\"0 0 "
                     "%.12g %.12g\">\n",
                     W, H, W, H);
        std::fputs("<g fill=\"none\" stroke-width=\"0.25\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n", f);
    }
    // Only the count restarts; the box from the first pass is still needed.
    s.count = 0;
    s.file = f;
    render_drawing(d, &sink);
    std::fputs(stl ? "endsolid mirelkan\n" : "</g>\n</svg>\n", f);
    bool ok = !s.invalid && !std::ferror(f);
    // Closing flushes the last of the buffer, so a full disk may show only here. fclose stands
    // first in the expression so that it runs even after an earlier failure, and the buffer may be
    // freed only once the stream is closed.
    ok = std::fclose(f) == 0 && ok;
    std::free(buffer);
    ok = ok && file_op_check(msg, msg_size);
    ok = ok && rename_file(temp, path);
    if (!ok) {
        unlink(temp);
        // A message from the file operation guard is kept; the general text is used only when
        // there is none.
        if (!file_op_message()[0]) set_msg(msg, msg_size, kFailedText);
        return false;
    }
    set_msg(msg, msg_size,
            stl ? "STL exported as ASCII triangles; units follow the drawing. Watertightness is not guaranteed."
                : "SVG exported as 2D outlines in mm using the current view; text and curves are vector strokes.");
    return true;
}

// Arguments are tested before file_op_begin, so a refused call leaves no operation open; after it,
// success and failure both pass through file_op_end.
bool export_stl_svg(const char *path, const Drawing *d, int view_code, char *msg, size_t msg_size)
{
    if (!path || !*path || std::strlen(path) >= kPathLimit || !d || !msg || !msg_size) return false;
    file_op_begin("Exporting drawing", kFileOpSaveLimitMs);
    msg[0] = 0;
    bool ok = file_op_check(msg, msg_size) && stl_svg_write(path, d, view_code, msg, msg_size);
    return file_op_end(ok, msg, msg_size);
}

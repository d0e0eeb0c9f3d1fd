// Generated blocks of saved DXF files: the six arrowhead markers and one block per DIMENSION
// holding what the editor draws for it.
#include "files/dxf_writer.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "view/render_walk.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
// With the tip at the origin, a side ending at x = -1 lies 0.2679 off the axis, which is 15
// degrees, so the two sides of an arrowhead open 30 degrees.
constexpr double kTan15 = 0.2679491924311227;
// A quarter of the square root of 2: the tick runs from (-kTick, -kTick) to (kTick, kTick), a 45
// degree stroke of length 1 centred on the origin.
constexpr double kTick = 0.35355339059327373;
constexpr int kArrowKinds = 6;
constexpr int kDotWedges = 32;

// Indexed by the DIM_ARROW_ values. Names are picked by index and shapes by the switch in
// dxf_write_marker_blocks, so a changed order would put one marker's shape under another's name.
const char *const kArrowNames[kArrowKinds] = {"OPEN", "DOT", "TICK", "CLOSEDFILLED", "DOTFILLED", "CLOSED"};

struct DimBlockContext {
    FILE *out;
    const Drawing *drawing;
    int32_t layer;
};

// Starts a block whose base point is the origin, so coordinates written after it are used as they
// are. The 1 in group 70 marks the block as anonymous. Each call needs a block_end after the
// contents.
void block_head(FILE *f, const char *name)
{
    dxf_put_text(f, 0, "BLOCK");
    dxf_put_text(f, 8, "0");
    dxf_put_text(f, 2, name);
    dxf_put_int(f, 70, 1);
    dxf_write_point(f, 10, Vec3{0, 0, 0});
    dxf_put_text(f, 3, name);
    dxf_put_text(f, 1, "");
}

void block_end(FILE *f)
{
    dxf_put_text(f, 0, "ENDBLK");
    dxf_put_text(f, 8, "0");
}

void marker_line(FILE *f, const Drawing *d, Vec3 a, Vec3 b)
{
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p0 = a;
    e.p1 = b;
    dxf_write_entity_dispatch(f, d, &e, 0);
}

void marker_solid(FILE *f, const Drawing *d, Vec3 a, Vec3 b, Vec3 c)
{
    EntityRecord e = entity_init(ENTITY_3DFACE, 0);
    entity_set_name(&e, "SOLID");
    // A triangle goes out as four corners with the third repeated. The array is on the stack, so
    // the record must not be used after this call returns.
    Vertex4 v[4] = {{a.x, a.y, a.z, 0}, {b.x, b.y, b.z, 0}, {c.x, c.y, c.z, 0}, {c.x, c.y, c.z, 0}};
    e.vertices = v;
    e.vertex_count = 4;
    dxf_write_entity_dispatch(f, d, &e, 0);
}

void emit_line(int32_t colour, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    DimBlockContext *c = (DimBlockContext *)user;
    EntityRecord e = entity_init(ENTITY_LINE, c->layer);
    e.colour = colour;
    e.p0 = a;
    e.p1 = b;
    dxf_write_entity_dispatch(c->out, c->drawing, &e, 0);
}

void emit_triangle(int32_t colour, uint8_t, void *user, Vec3 a, Vec3 b, Vec3 c3)
{
    DimBlockContext *c = (DimBlockContext *)user;
    EntityRecord e = entity_init(ENTITY_3DFACE, c->layer);
    e.colour = colour;
    Vec3 n = vec3_cross(vec3_sub(b, a), vec3_sub(c3, a));
    // A normal without x and y means the triangle is parallel to the XY plane and can be a SOLID;
    // a tilted one stays a 3DFACE. (0,0,0), (1,0,0), (0,1,0) gives the normal (0,0,1) and a SOLID,
    // while (0,0,0), (1,0,0), (0,0,1) gives (0,-1,0) and a 3DFACE.
    if (std::fabs(n.x) + std::fabs(n.y) < 1e-10)
        entity_set_name(&e, "SOLID");
    Vertex4 v[4] = {{a.x, a.y, a.z, 0}, {b.x, b.y, b.z, 0}, {c3.x, c3.y, c3.z, 0}, {c3.x, c3.y, c3.z, 0}};
    e.vertices = v;
    e.vertex_count = 4;
    dxf_write_entity_dispatch(c->out, c->drawing, &e, 0);
}

void emit_text(const EntityRecord *text, int32_t colour, uint8_t, uint64_t, void *user, Xform)
{
    DimBlockContext *c = (DimBlockContext *)user;
    // A shallow copy: the fields cleared below belong to the source text, and a zero handle keeps
    // the source's handle from being written a second time. Nothing is freed here.
    EntityRecord e = *text;
    e.vertices = nullptr;
    e.vertex_count = 0;
    e.fit = nullptr;
    e.hatch = nullptr;
    e.preserved = nullptr;
    e.dxf_handle = 0;
    e.layer = c->layer;
    e.colour = colour;
    char style[kNameSize];
    dxf_dim_text_style_name(c->drawing, text->style, style);
    entity_set_style(&e, style);
    Vec3 n = vec3_cross(text->p1, text->p2);
    // The normal comes from the text's two direction vectors; when they are parallel or zero it
    // falls back to the Z axis, so a zero normal is not passed on.
    e.normal = vec3_length(n) < 1e-10 ? Vec3{0, 0, 1} : n;
    dxf_write_entity_dispatch(c->out, c->drawing, &e, 0);
}

} // namespace

void dxf_dimblock_emit_line(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    emit_line(colour, selected, index, user, a, b);
}

void dxf_dimblock_emit_triangle(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    emit_triangle(colour, selected, user, a, b, c);
}

void dxf_dimblock_emit_text(const EntityRecord *text, int32_t colour, uint8_t selected, uint64_t index, void *user,
                            Xform xform)
{
    emit_text(text, colour, selected, index, user, xform);
}

// An unknown kind gets the closed filled marker. The number at the end rises until the drawing has
// no block of that name: with *KV_MARK_DOT_0 taken, the result is *KV_MARK_DOT_1. The same drawing
// gives the same name again, so references can be built separately from the block.
void dxf_marker_block_name(const Drawing *d, int kind, char *buf)
{
    const char *name = kind >= 0 && kind < kArrowKinds ? kArrowNames[kind] : kArrowNames[DIM_ARROW_CLOSED_FILLED];
    for (unsigned n = 0;; ++n) {
        std::snprintf(buf, kDxfMarkerNameSize, "*KV_MARK_%s_%u", name, n);
        if (block_lookup(d, buf) < 0)
            return;
    }
}

void dxf_dimension_block_name(const Drawing *d, uint64_t index, char *buf)
{
    for (unsigned k = 0;; ++k) {
        std::snprintf(buf, kDxfDimBlockNameSize, "*KV_D_%zu_%u", (size_t)index, k);
        if (block_lookup(d, buf) < 0)
            return;
    }
}

void dxf_write_marker_blocks(FILE *f, const Drawing *d)
{
    char name[kDxfMarkerNameSize];
    Vec3 o{0, 0, 0}, up{-1, kTan15, 0}, down{-1, -kTan15, 0};
    for (int kind = 0; kind < kArrowKinds; ++kind) {
        dxf_marker_block_name(d, kind, name);
        block_head(f, name);
        switch (kind) {
        case DIM_ARROW_OPEN:
            marker_line(f, d, o, up);
            marker_line(f, d, o, down);
            break;
        case DIM_ARROW_DOT: {
            EntityRecord e = entity_init(ENTITY_CIRCLE, 0);
            e.radius = 0.25;
            dxf_write_entity_dispatch(f, d, &e, 0);
            break;
        }
        case DIM_ARROW_TICK:
            marker_line(f, d, Vec3{-kTick, -kTick, 0}, Vec3{kTick, kTick, 0});
            break;
        case DIM_ARROW_CLOSED_FILLED:
            marker_solid(f, d, o, up, down);
            break;
        case DIM_ARROW_DOT_FILLED:
            for (int i = 0; i < kDotWedges; ++i) {
                // Each wedge spans a 32nd of the circle: wedge 0 runs from 0 to pi/16 and wedge 31
                // ends at 2 pi. The divisor 16 is half of kDotWedges, so the two must change
                // together.
                double a = i * kPi / 16, b = (i + 1) * kPi / 16;
                marker_solid(f, d, o, Vec3{0.25 * std::cos(a), 0.25 * std::sin(a), 0},
                             Vec3{0.25 * std::cos(b), 0.25 * std::sin(b), 0});
            }
            break;
        default:
            marker_line(f, d, o, up);
            marker_line(f, d, up, down);
            marker_line(f, d, down, o);
            break;
        }
        block_end(f);
    }
}

void dxf_write_dimension_block(FILE *f, const Drawing *d, const EntityRecord *dimension, uint64_t index)
{
    char name[kDxfDimBlockNameSize];
    dxf_dimension_block_name(d, index, name);
    block_head(f, name);
    Drawing *copy = (Drawing *)mem_alloc_checked(sizeof(Drawing));
    // The copy shares everything with the drawing except its entity list, which is replaced by one
    // holding just this dimension. The renderer then draws that alone, and the free below releases
    // the struct and nothing it points to. `holder` has to live until the render is over.
    std::memcpy(copy, d, sizeof(Drawing));
    EntityListOfOne holder;
    copy->entities = *entity_list_of_one(&holder, dimension);
    // Entities are written against the full drawing, not the copy.
    DimBlockContext ctx{f, d, dimension->layer};
    RenderSink sink;
    std::memset(&sink, 0, sizeof sink);
    sink.on_segment = dxf_dimblock_emit_line;
    sink.on_text = dxf_dimblock_emit_text;
    sink.on_triangle = dxf_dimblock_emit_triangle;
    sink.user = &ctx;
    sink.pixels_per_unit = 1;
    sink.include_hidden_layers = 1;
    sink.query_only = 1;
    render_drawing(copy, &sink);
    std::free(copy);
    block_end(f);
}

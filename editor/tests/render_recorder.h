// A render sink for the walk's tests: records segments, triangles (plain, filled, lit),
// texts and lineweight calls in the order the walk emits them.
#pragma once

#include <string>
#include <vector>

#include "model/drawing.h"
#include "model/memory.h"
#include "model/render_sink.h"
#include "view/render_walk.h"

// Records what the render walk emits and supplies the drawings and entities to feed it.
// WalkRecorder installs segment and text callbacks when it is made; triangle and lineweight
// callbacks are added on request, since the walk chooses its path by the callbacks a sink has. The
// callbacks find the recorder through sink.user and append in the order of the calls. TestDrawing
// owns a drawing for the length of a test, and the make_ functions build entities to put in it.
struct WalkSegment {
    int32_t colour;
    uint8_t selected;
    uint64_t index;
    Vec3 a, b;
};

struct WalkTriangle {
    char kind;  // 't' on_triangle, 'f' on_fill_triangle, 'l' on_lit_triangle
    int32_t colour;
    Vec3 a, b, c;
};

struct WalkText {
    int32_t colour;
    uint8_t selected;
    uint64_t index;
    std::string text, name, style;
    Vec3 p0, p1, p2;
    double height;
    Xform xform;
};

struct WalkLineweight {
    int32_t colour;
    double mm;
};

struct WalkRecorder {
    RenderSink sink{};
    std::vector<WalkSegment> segments;
    std::vector<WalkTriangle> triangles;
    std::vector<WalkText> texts;
    std::vector<WalkLineweight> lineweights;
    std::vector<int32_t> layers_seen;  // sink layer_index at each segment

    // The scale decides how finely arcs are divided and how large pixel-sized marks such as points
    // and dots become, so expected counts and lengths hold for one value of it.
    explicit WalkRecorder(double pixels_per_unit = 100)
    {
        sink.user = this;
        sink.pixels_per_unit = pixels_per_unit;
        sink.on_segment = [](int32_t c, uint8_t s, uint64_t i, void *u, Vec3 a, Vec3 b) {
            WalkRecorder *r = static_cast<WalkRecorder *>(u);
            r->segments.push_back({c, s, i, a, b});
            // The layer is not an argument of the callback but state that the walk keeps in the
            // sink, so it has to be read during the call. Entry k belongs to segment k.
            r->layers_seen.push_back(r->sink.layer_index);
        };
        sink.on_text = [](const EntityRecord *e, int32_t c, uint8_t s, uint64_t i, void *u, Xform x) {
            static_cast<WalkRecorder *>(u)->texts.push_back(
                {c, s, i, (const char *)e->text, (const char *)e->name, (const char *)e->style, e->p0, e->p1, e->p2, e->text_height, x});
        };
    }
    // Call this before drawing. Without a fill callback, wide polyline bands arrive here as well
    // and are recorded as 't'.
    void record_triangles()
    {
        sink.on_triangle = [](int32_t c, uint8_t, void *u, Vec3 a, Vec3 b, Vec3 d) {
            static_cast<WalkRecorder *>(u)->triangles.push_back({'t', c, a, b, d});
        };
    }
    // Filled bands then arrive as 'f', which shows that the walk preferred this callback to the
    // plain one.
    void record_fills()
    {
        sink.on_fill_triangle = [](int32_t c, uint8_t, void *u, Vec3 a, Vec3 b, Vec3 d) {
            static_cast<WalkRecorder *>(u)->triangles.push_back({'f', c, a, b, d});
        };
    }
    void record_lineweights()
    {
        sink.on_lineweight = [](int32_t c, void *u, double mm) {
            static_cast<WalkRecorder *>(u)->lineweights.push_back({c, mm});
        };
    }
    // sink.user holds this object's address, so a copy would still record into the original.
    WalkRecorder(const WalkRecorder &) = delete;
    WalkRecorder &operator=(const WalkRecorder &) = delete;
};

// A drawing made in a test and freed with it.
struct TestDrawing {
    Drawing d;
    TestDrawing() { drawing_init(&d); }
    ~TestDrawing() { drawing_free(&d); }
    TestDrawing(const TestDrawing &) = delete;
    TestDrawing &operator=(const TestDrawing &) = delete;

    // Returns the entity as stored in the drawing, so that a test can go on changing it before it
    // draws.
    EntityRecord *add(EntityRecord e) { return entity_list_append(&d.entities, e); }
    // The block is given by the index that block_append returned; it is not checked against the
    // number of blocks.
    EntityRecord *add_to(int32_t block, EntityRecord e) { return entity_list_append(&d.blocks[block].entities, e); }
    EntityRecord *line(Vec3 a, Vec3 b, int32_t layer = 0)
    {
        EntityRecord e = entity_init(ENTITY_LINE, layer);
        e.p0 = a;
        e.p1 = b;
        return add(e);
    }
};

inline EntityRecord make_line(Vec3 a, Vec3 b, int32_t layer = 0)
{
    EntityRecord e = entity_init(ENTITY_LINE, layer);
    e.p0 = a;
    e.p1 = b;
    return e;
}

// The block is referred to by name, so the name has to match the one given to block_append.
inline EntityRecord make_insert(const char *block, Vec3 at, int32_t layer = 0)
{
    EntityRecord e = entity_init(ENTITY_INSERT, layer);
    entity_set_name(&e, block);
    e.p0 = at;
    return e;
}

// The fourth value of a vertex becomes the bulge, or the edge mark once a test changes the type to
// a face. The vertices are allocated here, so an entity that is not added to a drawing needs
// entity_destroy.
inline EntityRecord make_polyline(std::initializer_list<Vertex4> vertices, bool closed = false)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&e, vertices.size());
    uint64_t k = 0;
    for (const Vertex4 &v : vertices)
        e.vertices[k++] = v;
    // Closing is a flag; the first vertex must not be repeated in the list.
    e.closed = closed ? 1 : 0;
    return e;
}

inline Xform identity_xform()
{
    Xform x;
    xform_identity(&x);
    return x;
}

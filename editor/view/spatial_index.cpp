// Spatial index: conservative plan boxes of top-level records, a uniform grid over them, and the
// refresh that keeps both in step with the list through edits, undo and list switches.
#include "view/spatial_index.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/cxf_font.h"
#include "model/dim_geometry.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/hatch_data.h"
#include "model/text_style.h"
#include "files/parallel_run.h"
#include "view/render_walk.h"

uint64_t spatial_index_min_entities = 2048;

namespace {

// Pixels per unit of the walk that boxes records without a closed form.
constexpr double kBoxPixelsPerUnit = 1000.0;
// The grid has levels of cells four times wider each, up to one cell over everything: a record
// sits in the finest level where its box spans at most this many cells.
constexpr uint64_t kLevelCellSpan = 16;
constexpr int kMaxLevels = 12;
constexpr int kCacheSlots = 4;

enum : uint8_t { kBoxEmpty = 0, kBoxBounded = 1, kBoxAlways = 2 };
constexpr uint8_t kAnalysisMember = 0x80;

struct Box3 {
    double lo[3], hi[3];
    bool any;
};

void box3_add(Box3 *b, Vec3 p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return;
    double v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; k++) {
        if (!b->any || v[k] < b->lo[k])
            b->lo[k] = v[k];
        if (!b->any || v[k] > b->hi[k])
            b->hi[k] = v[k];
    }
    b->any = true;
}

void box3_grow(Box3 *b, double margin)
{
    for (int k = 0; k < 3; k++) {
        b->lo[k] -= margin;
        b->hi[k] += margin;
    }
}

bool name_begins(const char *name, const char *prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

bool plain_normal(const EntityRecord *e)
{
    Vec3 n = e->normal;
    return std::fabs(n.x) < 1e-12 && std::fabs(n.y) < 1e-12 && (n.z == 0 || std::fabs(std::fabs(n.z) - 1) < 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Boxes



// Fonts asked about by one refresh: a missing font is looked for once, not once per text.
constexpr int kFontMemo = 16;

struct BoxBuild {
    const Drawing *d;
    Box3 *block_boxes;
    uint8_t *block_state;  // 0 unknown, 1 being boxed, 2 bounded, 3 unbounded
    char font_names[kFontMemo][kNameSize];
    uint8_t font_present[kFontMemo];
    int font_count;
};

bool font_usable(BoxBuild *bb, const char *name)
{
    for (int k = 0; k < bb->font_count; k++)
        if (std::strcmp(bb->font_names[k], name) == 0)
            return bb->font_present[k] != 0;
    bool present = font_available(name);
    if (bb->font_count < kFontMemo) {
        str_copy_bounded(bb->font_names[bb->font_count], kNameSize, name);
        bb->font_present[bb->font_count++] = present ? 1 : 0;
    }
    return present;
}

bool record_box(BoxBuild *bb, const EntityRecord *e, const Xform &x, int32_t depth, Box3 *box);

// Every text-like output lies within this reach of the text's insertion point: strokes of its
// font or of the fallback, estimated widths, screen offsets, flipped analysis placements.
void text_reach(BoxBuild *bb, const EntityRecord *e, const Xform &x, Box3 *box)
{
    const Drawing *d = bb->d;
    double h = std::fabs(e->text_height);
    if (!std::isfinite(h))
        h = 0;
    double n = (double)utf8_length(e->text);
    double xmin = 0, xmax = 1.0 * h * n, ymin = -0.5 * h, ymax = 1.5 * h;
    bool dimension = std::strcmp(e->name, "$DIMTEXT") == 0;
    const StyleRecord *table = dimension ? d->dim_styles : d->text_styles;
    int32_t count = dimension ? d->dim_style_count : d->text_style_count;
    const char *fonts[3] = {"Standard.cxf", nullptr, nullptr};
    double wf = 1;
    for (int t = 0; t < 2; t++) {
        const StyleRecord *tab = t == 0 ? table : (dimension ? d->text_styles : d->dim_styles);
        int32_t c = t == 0 ? count : (dimension ? d->text_style_count : d->dim_style_count);
        if (c <= 0)
            continue;
        int32_t s = style_lookup(d, e->style, t == 0 ? dimension : !dimension);
        const StyleRecord *st = &tab[s >= 0 && s < c ? s : 0];
        fonts[1 + t] = st->font_file;
        if (st->width_factor > wf && std::isfinite(st->width_factor))
            wf = st->width_factor;
    }
    xmax *= wf;
    for (const char *font : fonts) {
        Box2 b{};
        if (font && font_usable(bb, font) && cxf_text_extents(font, e->text, &b, h, wf) && b.has_point) {
            xmin = std::fmin(xmin, b.xmin);
            xmax = std::fmax(xmax, b.xmax);
            ymin = std::fmin(ymin, b.ymin);
            ymax = std::fmax(ymax, b.ymax);
        }
    }
    // Within the disc of radius r about the insertion point in the text's plane, taken through
    // both frames a text is laid out in: its own axes (p1, p2) and the transform's plane.
    double r = std::hypot(std::fmax(std::fabs(xmin), std::fabs(xmax)), std::fmax(std::fabs(ymin), std::fabs(ymax)));
    if (name_begins(e->name, "$QORA") ||
        (e->layer >= 0 && (uint64_t)e->layer < d->layer_count && name_begins(d->layers[e->layer].name, "QORA_")))
        r *= 2;  // analysis texts are mirrored about their own box
    r += h;      // screen texts sit off their point by 0.65 h along both view axes
    Vec3 frames[2][2] = {{Vec3{1, 0, 0}, Vec3{0, 1, 0}}, {Vec3{1, 0, 0}, Vec3{0, 1, 0}}};
    if (vec3_length(e->p1) >= 0.5 && vec3_length(e->p2) >= 0.5) {
        frames[0][0] = e->p1;
        frames[0][1] = e->p2;
    }
    double reach[3] = {0, 0, 0};
    for (auto &f : frames) {
        Vec3 a = xform_apply_vector(&x, f[0]), b = xform_apply_vector(&x, f[1]);
        double ea[3] = {a.x, a.y, a.z}, eb[3] = {b.x, b.y, b.z};
        for (int k = 0; k < 3; k++)
            reach[k] = std::fmax(reach[k], r * std::hypot(ea[k], eb[k]) * (1 + 1e-9));
    }
    // Screen texts of a rotated view lie along its axes, out of their plane by as much.
    reach[2] = std::fmax(reach[2], r * (1 + 1e-9));
    Vec3 c = xform_apply(&x, e->p0);
    box3_add(box, Vec3{c.x - reach[0], c.y - reach[1], c.z - reach[2]});
    box3_add(box, Vec3{c.x + reach[0], c.y + reach[1], c.z + reach[2]});
}

struct WalkBox {
    BoxBuild *bb;
    Box3 box;
};

void walkbox_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    WalkBox *w = (WalkBox *)user;
    box3_add(&w->box, a);
    box3_add(&w->box, b);
}

void walkbox_triangle(int32_t, uint8_t, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    WalkBox *w = (WalkBox *)user;
    box3_add(&w->box, a);
    box3_add(&w->box, b);
    box3_add(&w->box, c);
}

void walkbox_lit_triangle(int32_t colour, uint8_t selected, const MaterialRecord *, void *user, Vec3 a, Vec3 b,
                          Vec3 c)
{
    walkbox_triangle(colour, selected, user, a, b, c);
}

void walkbox_text(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    WalkBox *w = (WalkBox *)user;
    text_reach(w->bb, e, x, &w->box);
}

void walkbox_image(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    WalkBox *w = (WalkBox *)user;
    Vec3 c1 = vec3_add(e->p0, e->p1);
    Vec3 corners[4] = {e->p0, c1, vec3_add(c1, e->p2), vec3_add(e->p0, e->p2)};
    for (Vec3 p : corners)
        box3_add(&w->box, xform_apply(&x, p));
}

void walkbox_polygon(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    WalkBox *w = (WalkBox *)user;
    for (uint64_t k = 0; k < e->vertex_count && e->vertices; k++)
        box3_add(&w->box, xform_apply(&x, Vec3{e->vertices[k].x, e->vertices[k].y, e->vertices[k].z}));
}

// The box of what the render walk draws for the record, grown by the chord error of any curve.
void walk_box(BoxBuild *bb, const EntityRecord *e, const Xform &x, int32_t depth, Box3 *box)
{
    const Drawing *d = bb->d;
    WalkBox w{bb, {}};
    RenderSink sink{};
    sink.on_segment = walkbox_segment;
    sink.on_text = walkbox_text;
    sink.on_triangle = walkbox_triangle;
    sink.on_fill_triangle = walkbox_triangle;
    sink.on_lit_triangle = walkbox_lit_triangle;
    sink.on_image = walkbox_image;
    sink.on_polygon = walkbox_polygon;
    sink.user = &w;
    sink.pixels_per_unit = kBoxPixelsPerUnit;
    sink.include_hidden_layers = 1;
    sink.query_only = 1;
    EntityListOfOne one;
    render_entity_list(d, entity_list_of_one(&one, e), &sink, 0, 0, 0, x, depth);
    if (!w.box.any)
        return;
    double diag = 0;
    for (int k = 0; k < 3; k++)
        diag += w.box.hi[k] - w.box.lo[k];
    box3_grow(&w.box, 1.0 / kBoxPixelsPerUnit + 4e-6 * diag);
    box3_add(box, Vec3{w.box.lo[0], w.box.lo[1], w.box.lo[2]});
    box3_add(box, Vec3{w.box.hi[0], w.box.hi[1], w.box.hi[2]});
}

void add_point(Box3 *box, const Xform &x, Vec3 p)
{
    box3_add(box, xform_apply(&x, p));
}

void add_conic(Box3 *box, const EntityRecord *e, const Xform &x)
{
    double hx, hy, hz;
    if (e->type == ENTITY_ELLIPSE) {
        hx = std::fabs(e->p1.x) + std::fabs(e->p2.x);
        hy = std::fabs(e->p1.y) + std::fabs(e->p2.y);
        hz = std::fabs(e->p1.z) + std::fabs(e->p2.z);
    } else {
        hx = hy = hz = std::fabs(e->radius);
    }
    for (int k = 0; k < 8; k++)
        add_point(box, x, Vec3{e->p0.x + (k & 1 ? hx : -hx), e->p0.y + (k & 2 ? hy : -hy), e->p0.z + (k & 4 ? hz : -hz)});
}

void add_vertices(Box3 *box, const EntityRecord *e, const Xform &x)
{
    for (uint64_t k = 0; k < e->vertex_count && e->vertices; k++)
        add_point(box, x, Vec3{e->vertices[k].x, e->vertices[k].y, e->vertices[k].z});
}

// Box of a block's records in its own frame; false when one of them is unbounded.
bool block_box(BoxBuild *bb, const BlockDefinition *block, Box3 *out)
{
    const Drawing *d = bb->d;
    uint64_t b = (uint64_t)(block - d->blocks);
    if (bb->block_state[b] == 2) {
        *out = bb->block_boxes[b];
        return true;
    }
    if (bb->block_state[b] == 3 || bb->block_state[b] == 1)
        return false;  // a block inside itself repeats down to the depth limit: no box
    bb->block_state[b] = 1;
    Box3 box{};
    Xform identity;
    xform_identity(&identity);
    bool bounded = true;
    for (uint64_t i = 0; i < block->entities.count && bounded; i++)
        bounded = record_box(bb, &block->entities.items[i], identity, 1, &box);
    bb->block_state[b] = bounded ? 2 : 3;
    bb->block_boxes[b] = box;
    *out = box;
    return bounded;
}

const BlockDefinition *block_named(const Drawing *d, const char *name)
{
    int32_t b = block_lookup(d, name);
    return b >= 0 ? &d->blocks[b] : nullptr;
}

// Conservative box of a record through the transform: what the walk draws and every snap point.
bool record_box(BoxBuild *bb, const EntityRecord *e, const Xform &x, int32_t depth, Box3 *box)
{
    const Drawing *d = bb->d;
    if (depth >= kRenderMaxDepth)
        return true;
    switch (e->type) {
    case ENTITY_RAY:
    case ENTITY_XLINE:
    case ENTITY_VIEWPORT:
        return false;
    case ENTITY_INSERT: {
        if (name_begins(e->name, "QORA_"))
            return false;
        add_point(box, x, e->p0);
        const BlockDefinition *block = block_named(d, e->name);
        if (!block)
            return true;
        Box3 inner{};
        if (!block_box(bb, block, &inner))
            return false;
        if (!inner.any)
            return true;
        Xform placement = xform_for_insert(e, block);
        Xform composed = xform_compose(&x, &placement);
        for (int k = 0; k < 8; k++)
            add_point(box, composed,
                      Vec3{k & 1 ? inner.hi[0] : inner.lo[0], k & 2 ? inner.hi[1] : inner.lo[1],
                           k & 4 ? inner.hi[2] : inner.lo[2]});
        return true;
    }
    case ENTITY_LINE:
        add_point(box, x, e->p0);
        add_point(box, x, e->p1);
        if (e->preserved)
            walk_box(bb, e, x, depth, box);  // end releases of analysis members
        return true;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
        add_conic(box, e, x);
        if (!plain_normal(e))
            walk_box(bb, e, x, depth, box);
        return true;
    case ENTITY_POLYLINE:
        add_vertices(box, e, x);
        // Whole circles of the bulge arcs: their centres are snap points.
        for (uint64_t i = 0; i < e->vertex_count && e->vertices; i++) {
            const Vertex4 &v = e->vertices[i];
            const Vertex4 &w = e->vertices[(i + 1) % e->vertex_count];
            if (!(std::fabs(v.w) > 0))
                continue;
            EntityRecord arc = entity_init(ENTITY_ARC, 0);
            if (arc_from_bulge_ocs(&arc, v, w, e->normal))
                add_conic(box, &arc, x);
            arc = entity_init(ENTITY_ARC, 0);
            if (arc_from_bulge(&arc, v, w))
                add_conic(box, &arc, x);
        }
        if (!plain_normal(e) || e->fit || e->preserved)
            walk_box(bb, e, x, depth, box);
        return true;
    case ENTITY_TEXT:
    case ENTITY_ATTRIB:
    case ENTITY_ATTDEF:
        text_reach(bb, e, x, box);
        if (e->preserved)
            walk_box(bb, e, x, depth, box);
        return true;
    case ENTITY_POINT:
        add_point(box, x, e->p0);
        return true;
    default:
        break;
    }
    if (e->type == ENTITY_DIMENSION || e->type == ENTITY_IMAGE || e->type == ENTITY_MTEXT ||
        e->type == ENTITY_LEADER || e->type == ENTITY_PROXY)
        add_point(box, x, e->p0);
    if (e->type == ENTITY_DIMENSION) {
        add_point(box, x, e->p1);
        add_point(box, x, e->p2);
        add_point(box, x, e->side->def_point1);
        add_point(box, x, e->side->def_point2);
        DimensionGeometry g;
        if (dim_geometry(d, e, &g)) {
            add_point(box, x, g.line_start);
            add_point(box, x, g.line_end);
            add_point(box, x, g.text_position);
            double r = std::fabs(g.arrow_size);
            if (std::isfinite(r))
                for (Vec3 end : {g.line_start, g.line_end}) {
                    add_point(box, x, Vec3{end.x - r, end.y - r, end.z - r});
                    add_point(box, x, Vec3{end.x + r, end.y + r, end.z + r});
                }
        }
    }
    if (e->type == ENTITY_IMAGE) {
        Vec3 c1 = vec3_add(e->p0, e->p1);
        add_point(box, x, c1);
        add_point(box, x, vec3_add(c1, e->p2));
        add_point(box, x, vec3_add(e->p0, e->p2));
    }
    add_vertices(box, e, x);
    if (e->preserved) {
        // Kept sub-entities are snapped to as records of their own (splines).
        for (uint64_t i = 0; i < e->preserved->owned_entities.count; i++)
            if (!record_box(bb, &e->preserved->owned_entities.items[i], x, depth + 1, box))
                return false;
    }
    walk_box(bb, e, x, depth, box);
    return true;
}

bool analysis_member(const EntityRecord *e)
{
    if (e->type != ENTITY_LINE || !e->preserved)
        return false;
    const DxfGroupList &g = e->preserved->groups;
    for (uint64_t k = 0; k < g.count; k++)
        if (g.items[k].code == 1001 && name_begins(g.items[k].value, "QORA"))
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Digests: any change that can move a box changes the digest.

// Word-wise multiply-xor: each step is a bijection of the state for a given word, so records
// that differ in one word always differ in their digest.
// Four lanes take the words in turn, so the multiplications of a record overlap; the lanes are
// folded by the same step, which keeps a change of one word a change of the digest.
struct Hash {
    uint64_t lane[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full};
    unsigned next = 0;
    void add(uint64_t v)
    {
        uint64_t &h = lane[next++ & 3];
        h = (h ^ v) * 0x100000001b3ull;
    }
    uint64_t value() const
    {
        uint64_t h = lane[0];
        for (int k = 1; k < 4; ++k) h = (h ^ lane[k]) * 0x100000001b3ull;
        return (h ^ next) * 0x100000001b3ull;
    }
    void add(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, sizeof u);
        add(u);
    }
    void add(Vec3 v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    void add(const void *p) { add((uint64_t)(uintptr_t)p); }
    void bytes(const void *p, size_t n)
    {
        const unsigned char *c = (const unsigned char *)p;
        size_t k = 0;
        for (; k + 8 <= n; k += 8) {
            uint64_t u;
            std::memcpy(&u, c + k, 8);
            add(u);
        }
        uint64_t tail = 0;
        for (; k < n; k++)
            tail = tail << 8 | c[k];
        add(tail);
    }
};

void hash_vertices(Hash *hs, const Vertex4 *v, uint64_t n)
{
    hs->add(n);
    if (v)
        hs->bytes(v, n * sizeof(Vertex4));
}

uint64_t list_digest(const EntityList *list, int depth);

uint64_t entity_digest(const EntityRecord *e, int depth)
{
    Hash hs;
    hs.add((uint64_t)e->type);
    hs.add(e->handle);
    hs.add(e->p0);
    hs.add(e->p1);
    hs.add(e->p2);
    hs.add(e->radius);
    hs.add(e->start_angle);
    hs.add(e->sweep);
    hs.add(e->text_height);
    hs.add(e->rotation);
    hs.add(e->side->scale_x);
    hs.add(e->side->scale_y);
    hs.add(e->side->scale_z);
    hs.add((const void *)e->text.chars);
    hs.add((const void *)e->name.chars);
    hs.add((const void *)e->style.chars);
    hs.add(e->side->def_point1);
    hs.add(e->side->def_point2);
    hs.add((uint64_t)e->side->dim_kind | (uint64_t)e->side->ordinate_x << 32 | (uint64_t)e->closed << 40 |
           (uint64_t)e->text_moved << 48);
    hs.add(e->normal);
    hs.add(e->side->dim_direction);
    if (e->type == ENTITY_VIEWPORT) {
        hs.add(e->side->vp_width);
        hs.add(e->side->vp_height);
    }
    hash_vertices(&hs, e->vertices, e->vertex_count);
    // Owned records by content only: undo and copies give them new addresses.
    if (e->fit) {
        hs.add((uint64_t)e->fit->mode);
        hash_vertices(&hs, e->fit->control, e->fit->control_count);
        hs.add(e->fit->record_count);
        if (e->fit->records)
            hs.bytes(e->fit->records, e->fit->record_count * sizeof(*e->fit->records));
    }
    if (e->hatch) {
        hs.add((uint64_t)1);
        hs.add(depth < 4 ? list_digest(&e->hatch->display, depth + 1) : e->hatch->display.count);
    }
    hs.add(e->dxf_handle);
    if (e->preserved) {
        hs.add(e->preserved->groups.count);
        hs.add(depth < 4 ? list_digest(&e->preserved->owned_entities, depth + 1) : e->preserved->owned_entities.count);
    }
    return hs.value();
}

uint64_t list_digest(const EntityList *list, int depth)
{
    Hash hs;
    hs.add(list->count);
    for (uint64_t i = 0; i < list->count; i++)
        hs.add(entity_digest(&list->items[i], depth));
    return hs.value();
}

// What boxes depend on besides their own record: styles and blocks.
uint64_t context_digest(const Drawing *d)
{
    Hash hs;
    hs.add((uint64_t)d->text_style_count);
    hs.add((uint64_t)d->dim_style_count);
    if (d->text_style_count > 0 && d->text_style_count <= kMaxStyles)
        hs.bytes(d->text_styles, (size_t)d->text_style_count * sizeof(StyleRecord));
    if (d->dim_style_count > 0 && d->dim_style_count <= kMaxStyles)
        hs.bytes(d->dim_styles, (size_t)d->dim_style_count * sizeof(StyleRecord));
    hs.add(d->layer_count);
    for (uint64_t l = 0; l < d->layer_count; l++)
        hs.bytes(d->layers[l].name, std::strlen(d->layers[l].name));
    hs.add(d->block_count);
    for (uint64_t b = 0; b < d->block_count; b++) {
        hs.bytes(d->blocks[b].name, std::strlen(d->blocks[b].name));
        hs.add(d->blocks[b].base_point);
        hs.add(list_digest(&d->blocks[b].entities, 1));
    }
    return hs.value();
}

// ---------------------------------------------------------------------------------------------
// The index record and its cache

struct Index {
    const void *items;  // the chunk table of the list indexed; null = orphaned (kept for reuse)
    uint64_t count;
    uint64_t stamp;
    uint64_t context;
    uint64_t last_use;
    bool valid;       // boxes, digests and grid describe `count` records
    bool has_analysis_blocks;
    uint64_t analysis_members;

    // A box holding every bounded record's whole box (3D), for queries of rotated views; it
    // only grows between full builds.
    double world_lo[3], world_hi[3];
    bool world_any;

    uint64_t *digest;
    double *box;      // xmin, ymin, xmax, ymax per record
    uint8_t *kind;    // kBox* | kAnalysisMember
    uint64_t *handle;
    uint64_t capacity;

    double gx0, gy0;
    struct Level {
        double cell;
        uint64_t nx, ny;
        uint32_t *cell_start;  // nx * ny + 1
        uint32_t *cell_items;
    } level[kMaxLevels];
    int level_count;
    uint64_t grid_count;   // records the grid was built over
    uint32_t *always;
    uint64_t always_count;
    uint32_t *extra;       // records whose boxes changed since the grid was built
    uint64_t extra_count, extra_capacity;

    uint32_t *mark;
    uint32_t mark_generation;

    uint64_t *owner_keys;
    uint64_t *owner_slots;  // index + 1
    uint64_t owner_size;

    uint64_t *chunk_seen;   // entity_chunk_seen of each chunk of the list at the last refresh
    uint64_t chunk_seen_count, chunk_seen_capacity;
    uint64_t *scratch;      // the refresh's digests
    uint64_t scratch_capacity;
    uint32_t *dirty;        // chunks whose digests the refresh computed
    uint64_t dirty_count, dirty_capacity;
};

Index *g_cache[kCacheSlots];
uint64_t g_use_clock;
SpatialIndexStats g_stats;

void index_free_grid(Index *ix)
{
    for (int l = 0; l < ix->level_count; l++) {
        std::free(ix->level[l].cell_start);
        std::free(ix->level[l].cell_items);
    }
    std::memset(ix->level, 0, sizeof ix->level);
    ix->level_count = 0;
    std::free(ix->always);
    ix->always = nullptr;
    ix->always_count = 0;
    ix->extra_count = 0;
}

void index_free(Index *ix)
{
    if (!ix)
        return;
    index_free_grid(ix);
    std::free(ix->digest);
    std::free(ix->box);
    std::free(ix->kind);
    std::free(ix->handle);
    std::free(ix->extra);
    std::free(ix->mark);
    std::free(ix->owner_keys);
    std::free(ix->owner_slots);
    std::free(ix->chunk_seen);
    std::free(ix->scratch);
    std::free(ix->dirty);
    std::free(ix);
}

void forget_items(const void *items)
{
    for (Index *ix : g_cache)
        if (ix && ix->items == items)
            ix->items = nullptr;
}

uint64_t hash_handle(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

void owner_table_build(Index *ix, const EntityList *list)
{
    std::free(ix->owner_keys);
    std::free(ix->owner_slots);
    ix->owner_keys = ix->owner_slots = nullptr;
    ix->owner_size = 0;
    uint64_t inserts = 0;
    for (uint64_t i = 0; i < list->count; i++)
        if (list->items[i].type == ENTITY_INSERT && list->items[i].preserved && list->items[i].dxf_handle)
            inserts++;
    if (!inserts)
        return;
    uint64_t size = 16;
    while (size < inserts * 2)
        size <<= 1;
    ix->owner_size = size;
    ix->owner_keys = (uint64_t *)mem_calloc_checked(size, sizeof(uint64_t));
    ix->owner_slots = (uint64_t *)mem_calloc_checked(size, sizeof(uint64_t));
    for (uint64_t i = 0; i < list->count; i++) {
        const EntityRecord &e = list->items[i];
        if (e.type != ENTITY_INSERT || !e.preserved || !e.dxf_handle)
            continue;
        uint64_t h = e.dxf_handle;
        uint64_t k = hash_handle(h) & (size - 1);
        while (ix->owner_slots[k] && ix->owner_keys[k] != h)
            k = (k + 1) & (size - 1);
        if (!ix->owner_slots[k]) {
            ix->owner_keys[k] = h;
            ix->owner_slots[k] = i + 1;
        }
    }
}

void index_reserve(Index *ix, uint64_t n)
{
    if (n <= ix->capacity)
        return;
    uint64_t cap = ix->capacity ? ix->capacity : 1024;
    while (cap < n)
        cap *= 2;
    ix->digest = (uint64_t *)mem_realloc_checked(ix->digest, cap * sizeof(uint64_t));
    ix->box = (double *)mem_realloc_checked(ix->box, cap * 4 * sizeof(double));
    ix->kind = (uint8_t *)mem_realloc_checked(ix->kind, cap);
    ix->handle = (uint64_t *)mem_realloc_checked(ix->handle, cap * sizeof(uint64_t));
    ix->mark = (uint32_t *)mem_realloc_checked(ix->mark, cap * sizeof(uint32_t));
    std::memset(ix->mark, 0, cap * sizeof(uint32_t));
    ix->mark_generation = 0;
    ix->capacity = cap;
}

// The box around every bounded record's whole box (3D) that a refresh grows.
struct WorldBox {
    double lo[3], hi[3];
    bool any;
};

// Boxes one top-level record into slot i, growing the world box (the index's own when null).
void compute_box(Index *ix, BoxBuild *bb, const EntityRecord *e, uint64_t i, WorldBox *world = nullptr)
{
    Box3 b{};
    Xform identity;
    xform_identity(&identity);
    bool bounded = record_box(bb, e, identity, 0, &b);
    double *out = &ix->box[4 * i];
    uint8_t kind = kBoxEmpty;
    double *lo = world ? world->lo : ix->world_lo, *hi = world ? world->hi : ix->world_hi;
    bool &any = world ? world->any : ix->world_any;
    if (!bounded) {
        kind = kBoxAlways;
    } else if (b.any) {
        kind = kBoxBounded;
        out[0] = b.lo[0];
        out[1] = b.lo[1];
        out[2] = b.hi[0];
        out[3] = b.hi[1];
        if (!(std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]) && std::isfinite(out[3])))
            kind = kBoxAlways;
        if (kind == kBoxBounded && std::isfinite(b.lo[2]) && std::isfinite(b.hi[2])) {
            for (int k = 0; k < 3; k++) {
                if (!any || b.lo[k] < lo[k])
                    lo[k] = b.lo[k];
                if (!any || b.hi[k] > hi[k])
                    hi[k] = b.hi[k];
            }
            any = true;
        } else if (kind == kBoxBounded) {
            kind = kBoxAlways;
        }
    }
    if (kind != kBoxBounded)
        out[0] = out[1] = out[2] = out[3] = 0;
    if (analysis_member(e))
        kind |= kAnalysisMember;
    ix->kind[i] = kind;
}

// Records whose box is their own geometry alone (no block, font, walk or kept record): boxed
// on any thread.
bool plain_box_kind(const EntityRecord *e)
{
    switch (e->type) {
    case ENTITY_LINE:
        return !e->preserved;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
        return plain_normal(e);
    case ENTITY_POLYLINE:
        return plain_normal(e) && !e->fit && !e->preserved;
    case ENTITY_POINT:
        return true;
    default:
        return false;
    }
}

// A whole build of the boxes: the plain records on several threads, each part growing a world
// box of its own, and the others after on the calling thread in order.
struct BoxJob {
    Index *ix;
    const Drawing *d;
    uint64_t n;
    unsigned parts;
    WorldBox world[kParallelMaxParts];
    std::vector<uint32_t> rest[kParallelMaxParts];
};

void box_part(void *ctx, unsigned part)
{
    BoxJob *job = static_cast<BoxJob *>(ctx);
    const EntityList *list = &job->d->entities;
    const uint64_t from = job->n * part / job->parts, to = job->n * (part + 1) / job->parts;
    BoxBuild bb{};
    bb.d = job->d;
    WorldBox &w = job->world[part];
    w.any = false;
    for (uint64_t i = from; i < to; i++) {
        const EntityRecord *e = &list->items[i];
        if (plain_box_kind(e))
            compute_box(job->ix, &bb, e, i, &w);
        else
            job->rest[part].push_back((uint32_t)i);
    }
}

void boxes_build(Index *ix, BoxBuild *bb, const Drawing *d, uint64_t n)
{
    BoxJob *job = new BoxJob();
    job->ix = ix;
    job->d = d;
    job->n = n;
    job->parts = n >= 65536 ? parallel_threads(8) : 1;
    parallel_run(job->parts, box_part, job);
    for (unsigned p = 0; p < job->parts; p++) {
        const WorldBox &w = job->world[p];
        if (!w.any)
            continue;
        for (int k = 0; k < 3; k++) {
            if (!ix->world_any || w.lo[k] < ix->world_lo[k])
                ix->world_lo[k] = w.lo[k];
            if (!ix->world_any || w.hi[k] > ix->world_hi[k])
                ix->world_hi[k] = w.hi[k];
        }
        ix->world_any = true;
    }
    for (unsigned p = 0; p < job->parts; p++)
        for (uint32_t i : job->rest[p])
            compute_box(ix, bb, &d->entities.items[i], i);
    delete job;
}

uint64_t cell_of(double v, double origin, double cell, uint64_t n)
{
    double c = std::floor((v - origin) / cell);
    if (!(c > 0))
        return 0;
    if (c >= (double)n)
        return n - 1;
    return (uint64_t)c;
}

void grid_build(Index *ix)
{
    index_free_grid(ix);
    uint64_t n = ix->count;
    ix->grid_count = n;
    double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
    uint64_t bounded = 0, always = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint8_t k = ix->kind[i] & 3;
        if (k == kBoxAlways) {
            always++;
            continue;
        }
        if (k != kBoxBounded)
            continue;
        const double *b = &ix->box[4 * i];
        xmin = std::fmin(xmin, b[0]);
        ymin = std::fmin(ymin, b[1]);
        xmax = std::fmax(xmax, b[2]);
        ymax = std::fmax(ymax, b[3]);
        bounded++;
    }
    ix->always = (uint32_t *)mem_alloc_checked((always ? always : 1) * sizeof(uint32_t));
    for (uint64_t i = 0; i < n; i++)
        if ((ix->kind[i] & 3) == kBoxAlways)
            ix->always[ix->always_count++] = (uint32_t)i;
    if (!bounded)
        return;
    double w = std::fmax(xmax - xmin, 1e-9), h = std::fmax(ymax - ymin, 1e-9);
    // About two records per cell at the finest level, the cells as square as the extents allow.
    double target = std::fmax(1.0, (double)bounded / 2.0);
    double cell = std::sqrt(w * h / target);
    if (!(cell > 0) || !std::isfinite(cell))
        cell = std::fmax(w, h);
    cell = std::fmax(cell, std::fmax(w, h) / 4096.0);
    ix->gx0 = xmin;
    ix->gy0 = ymin;
    for (int l = 0; l < kMaxLevels; l++) {
        Index::Level &lv = ix->level[l];
        lv.cell = cell;
        lv.nx = (uint64_t)std::fmax(1.0, std::fmin(std::ceil(w / cell), 4096.0));
        lv.ny = (uint64_t)std::fmax(1.0, std::fmin(std::ceil(h / cell), 4096.0));
        ix->level_count = l + 1;
        if (lv.nx == 1 && lv.ny == 1)
            break;
        cell *= 4;
    }
    ix->level[ix->level_count - 1].nx = ix->level[ix->level_count - 1].ny = 1;
    ix->level[ix->level_count - 1].cell = std::fmax(w, h) * 2;
    uint8_t *at = (uint8_t *)mem_alloc_checked(n ? n : 1);
    for (int l = 0; l < ix->level_count; l++)
        ix->level[l].cell_start = (uint32_t *)mem_calloc_checked(ix->level[l].nx * ix->level[l].ny + 1, sizeof(uint32_t));
    uint64_t entries[kMaxLevels] = {};
    auto span_of = [&](const double *b, const Index::Level &lv, uint64_t r[4]) {
        r[0] = cell_of(b[0], xmin, lv.cell, lv.nx);
        r[1] = cell_of(b[1], ymin, lv.cell, lv.ny);
        r[2] = cell_of(b[2], xmin, lv.cell, lv.nx);
        r[3] = cell_of(b[3], ymin, lv.cell, lv.ny);
        return (r[2] - r[0] + 1) * (r[3] - r[1] + 1);
    };
    for (uint64_t i = 0; i < n; i++) {
        if ((ix->kind[i] & 3) != kBoxBounded)
            continue;
        const double *b = &ix->box[4 * i];
        uint64_t r[4];
        int l = 0;
        while (l + 1 < ix->level_count && span_of(b, ix->level[l], r) > kLevelCellSpan)
            l++;
        Index::Level &lv = ix->level[l];
        entries[l] += span_of(b, lv, r);
        at[i] = (uint8_t)l;
        for (uint64_t y = r[1]; y <= r[3]; y++)
            for (uint64_t x = r[0]; x <= r[2]; x++)
                lv.cell_start[y * lv.nx + x + 1]++;
    }
    uint32_t *fill[kMaxLevels];
    for (int l = 0; l < ix->level_count; l++) {
        Index::Level &lv = ix->level[l];
        uint64_t cells = lv.nx * lv.ny;
        for (uint64_t c = 0; c < cells; c++)
            lv.cell_start[c + 1] += lv.cell_start[c];
        lv.cell_items = (uint32_t *)mem_alloc_checked((entries[l] ? entries[l] : 1) * sizeof(uint32_t));
        fill[l] = (uint32_t *)mem_alloc_checked(cells * sizeof(uint32_t));
        std::memcpy(fill[l], lv.cell_start, cells * sizeof(uint32_t));
    }
    for (uint64_t i = 0; i < n; i++) {
        if ((ix->kind[i] & 3) != kBoxBounded)
            continue;
        Index::Level &lv = ix->level[at[i]];
        uint64_t r[4];
        span_of(&ix->box[4 * i], lv, r);
        for (uint64_t y = r[1]; y <= r[3]; y++)
            for (uint64_t x = r[0]; x <= r[2]; x++)
                lv.cell_items[fill[at[i]][y * lv.nx + x]++] = (uint32_t)i;
    }
    for (int l = 0; l < ix->level_count; l++)
        std::free(fill[l]);
    std::free(at);
    g_stats.grid_rebuilds++;
}

void extra_push(Index *ix, uint64_t i)
{
    if (ix->extra_count == ix->extra_capacity) {
        ix->extra_capacity = ix->extra_capacity ? ix->extra_capacity * 2 : 64;
        ix->extra = (uint32_t *)mem_realloc_checked(ix->extra, ix->extra_capacity * sizeof(uint32_t));
    }
    ix->extra[ix->extra_count++] = (uint32_t)i;
}

struct DigestJob {
    const EntityList *list;
    uint64_t *out;
    const uint32_t *chunks;
    uint64_t chunk_count;
    unsigned parts;
    const uint64_t *old;  // digests to compare with (same length), or null
    std::vector<uint32_t> changed[kParallelMaxParts];  // records whose digest differs, in order
};

void digest_part(void *ctx, unsigned part)
{
    DigestJob *job = (DigestJob *)ctx;
    uint64_t n = job->list->count;
    uint64_t from = job->chunk_count * part / job->parts, to = job->chunk_count * (part + 1) / job->parts;
    for (uint64_t c = from; c < to; c++) {
        uint64_t i0 = (uint64_t)job->chunks[c] << kEntityChunkShift;
        uint64_t i1 = i0 + kEntityChunkSize < n ? i0 + kEntityChunkSize : n;
        for (uint64_t i = i0; i < i1; i++) {
            job->out[i] = entity_digest(&job->list->items[i], 0);
            if (job->old && job->out[i] != job->old[i])
                job->changed[part].push_back((uint32_t)i);
        }
    }
}

template <typename T> void grow_to(T **items, uint64_t *capacity, uint64_t n)
{
    if (n <= *capacity)
        return;
    uint64_t cap = *capacity ? *capacity : 64;
    while (cap < n)
        cap *= 2;
    *items = (T *)mem_realloc_checked(*items, cap * sizeof(T));
    *capacity = cap;
}

// Digests of every record of the list into ix->scratch, on a few threads for many records.
// Chunks unchanged since the last refresh keep the digests the index holds (copied only when
// every digest is wanted); the others are listed in ix->dirty. Unless every digest is wanted
// (the list kept its length), the records whose digest moved are appended to changed in order.
uint64_t *list_digests(Index *ix, const EntityList *list, bool every, std::vector<uint32_t> *changed)
{
    uint64_t n = list->count;
    uint64_t chunks = (n + kEntityChunkMask) >> kEntityChunkShift;
    grow_to(&ix->scratch, &ix->scratch_capacity, n ? n : 1);
    grow_to(&ix->dirty, &ix->dirty_capacity, chunks ? chunks : 1);
    ix->dirty_count = 0;
    uint64_t work = 0;
    for (uint64_t k = 0; k < chunks; k++) {
        uint64_t i0 = k << kEntityChunkShift;
        uint64_t i1 = i0 + kEntityChunkSize < n ? i0 + kEntityChunkSize : n;
        if (ix->valid && k < ix->chunk_seen_count && i1 <= ix->count &&
            entity_chunk_unchanged(list->items.chunks[k], ix->chunk_seen[k])) {
            if (every)
                std::memcpy(&ix->scratch[i0], &ix->digest[i0], (i1 - i0) * sizeof(uint64_t));
            continue;
        }
        ix->dirty[ix->dirty_count++] = (uint32_t)k;
        work += i1 - i0;
    }
    g_stats.digests = work;
    DigestJob *job = new DigestJob{list, ix->scratch, ix->dirty, ix->dirty_count, 1, every ? nullptr : ix->digest, {}};
    if (work >= 65536)
        job->parts = parallel_threads(8);
    if (job->parts > 1)
        parallel_run(job->parts, digest_part, job);
    else
        digest_part(job, 0);
    changed->clear();
    for (unsigned p = 0; p < job->parts; p++)
        changed->insert(changed->end(), job->changed[p].begin(), job->changed[p].end());
    delete job;
    return ix->scratch;
}

// Notes what every chunk of the list is now, for the next refresh.
void chunks_seen(Index *ix, const EntityList *list)
{
    uint64_t chunks = (list->count + kEntityChunkMask) >> kEntityChunkShift;
    grow_to(&ix->chunk_seen, &ix->chunk_seen_capacity, chunks ? chunks : 1);
    for (uint64_t k = 0; k < chunks; k++)
        ix->chunk_seen[k] = entity_chunk_seen(list->items.chunks[k]);
    ix->chunk_seen_count = chunks;
}

bool owner_slot_names(const Index *ix, uint64_t i)
{
    for (uint64_t k = 0; k < ix->owner_size; k++)
        if (ix->owner_slots[k] == i + 1)
            return true;
    return false;
}

// Brings the index in step with the list: boxes of records whose digest moved are recomputed,
// the others kept (by position, else by handle after insertions and deletions).
void index_refresh(Index *ix, const Drawing *d)
{
    const EntityList *list = &d->entities;
    uint64_t n = list->count;
    uint64_t context = context_digest(d);
    bool full = !ix->valid || context != ix->context;
    BoxBuild bb{};
    bb.d = d;
    bb.block_boxes = (Box3 *)mem_calloc_checked(d->block_count ? d->block_count : 1, sizeof(Box3));
    bb.block_state = (uint8_t *)mem_calloc_checked(d->block_count ? d->block_count : 1, 1);
    uint64_t updates = 0;
    uint64_t old_n = ix->valid ? ix->count : 0;
    bool regrid = full;
    bool owners_dirty = full || n != old_n;
    const bool same_length = !full && n == old_n;
    std::vector<uint32_t> changed;
    uint64_t *digests = list_digests(ix, list, !same_length, &changed);
    if (same_length) {
        // Same length: of the chunks that may have changed in place, the records whose digests
        // moved; changed records go to the extra list.
        uint64_t limit = 256 + n / 32;
        for (uint32_t i : changed) {
            const EntityRecord *e = &list->items[i];
            uint64_t dg = digests[i];
            if (e->type == ENTITY_INSERT || owner_slot_names(ix, i))
                owners_dirty = true;
            ix->digest[i] = dg;
            ix->handle[i] = e->handle;
            uint8_t old_kind = ix->kind[i];
            double old_box[4];
            std::memcpy(old_box, &ix->box[4 * i], sizeof old_box);
            compute_box(ix, &bb, e, i);
            updates++;
            if (ix->kind[i] != old_kind || std::memcmp(old_box, &ix->box[4 * i], sizeof old_box) != 0)
                extra_push(ix, i);
        }
        if (ix->extra_count > limit)
            regrid = true;
    } else if (!full) {
        // Records inserted or removed: keep boxes by handle where the digest still matches.
        uint64_t *old_digest = ix->digest, *old_handle = ix->handle;
        double *old_box = ix->box;
        uint8_t *old_kind = ix->kind;
        uint64_t size = 16;
        while (size < old_n * 2)
            size <<= 1;
        uint64_t *slots = (uint64_t *)mem_calloc_checked(size, sizeof(uint64_t));
        for (uint64_t j = 0; j < old_n; j++) {
            if (!old_handle[j])
                continue;
            uint64_t k = hash_handle(old_handle[j]) & (size - 1);
            while (slots[k] && old_handle[slots[k] - 1] != old_handle[j])
                k = (k + 1) & (size - 1);
            if (!slots[k])
                slots[k] = j + 1;
        }
        ix->digest = nullptr;
        ix->box = nullptr;
        ix->kind = nullptr;
        ix->handle = nullptr;
        std::free(ix->mark);
        ix->mark = nullptr;
        ix->capacity = 0;
        index_reserve(ix, n ? n : 1);
        bool appended_only = n > old_n;
        for (uint64_t i = 0; i < n; i++) {
            const EntityRecord *e = &list->items[i];
            uint64_t dg = digests[i];
            int64_t from = -1;
            if (i < old_n && old_digest[i] == dg && old_handle[i] == e->handle) {
                from = (int64_t)i;
            } else if (e->handle) {
                uint64_t k = hash_handle(e->handle) & (size - 1);
                while (slots[k] && old_handle[slots[k] - 1] != e->handle)
                    k = (k + 1) & (size - 1);
                if (slots[k] && old_digest[slots[k] - 1] == dg)
                    from = (int64_t)slots[k] - 1;
            }
            ix->digest[i] = dg;
            ix->handle[i] = e->handle;
            if (from >= 0) {
                std::memcpy(&ix->box[4 * i], &old_box[4 * from], 4 * sizeof(double));
                ix->kind[i] = old_kind[from];
                if (from != (int64_t)i)
                    appended_only = false;
            } else {
                compute_box(ix, &bb, e, i);
                updates++;
                if (i < old_n)
                    appended_only = false;
            }
        }
        std::free(slots);
        std::free(old_digest);
        std::free(old_handle);
        std::free(old_box);
        std::free(old_kind);
        if (appended_only && n - old_n <= 256 + n / 32) {
            for (uint64_t i = old_n; i < n; i++)
                extra_push(ix, i);
        } else {
            regrid = true;
        }
    }
    if (full) {
        ix->world_any = false;
        index_reserve(ix, n ? n : 1);
        for (uint64_t i = 0; i < n; i++) {
            ix->digest[i] = digests[i];
            ix->handle[i] = list->items[i].handle;
        }
        boxes_build(ix, &bb, d, n);
        updates = n;
        g_stats.builds++;
    }
    std::free(bb.block_boxes);
    std::free(bb.block_state);
    chunks_seen(ix, list);
    ix->count = n;
    ix->context = context;
    ix->analysis_members = 0;
    for (uint64_t i = 0; i < n; i++)
        if (ix->kind[i] & kAnalysisMember)
            ix->analysis_members++;
    ix->has_analysis_blocks = false;
    for (uint64_t b = 0; b < d->block_count; b++)
        if (name_begins(d->blocks[b].name, "QORA_"))
            ix->has_analysis_blocks = true;
    if (regrid)
        grid_build(ix);
    if (owners_dirty)
        owner_table_build(ix, list);
    ix->valid = true;
    g_stats.box_updates = updates;
}

// The index of the drawing's edited list, brought up to date; null below the size limit.
Index *index_for(const Drawing *d)
{
    const EntityList *list = &d->entities;
    if (list->count < spatial_index_min_entities || list->count == 0 || list->count >= UINT32_MAX || !list->items)
        return nullptr;
    if (!entity_list_release_hook)
        entity_list_release_hook = forget_items;
    Index *ix = nullptr;
    for (Index *c : g_cache)
        if (c && c->items == entity_list_key(list))
            ix = c;
    if (!ix) {
        // An orphan (its list was freed or moved) is the likeliest to match: undo swaps in a copy.
        int slot = -1;
        for (int k = 0; k < kCacheSlots && slot < 0; k++)
            if (!g_cache[k] || !g_cache[k]->items)
                slot = k;
        if (slot < 0) {
            slot = 0;
            for (int k = 1; k < kCacheSlots; k++)
                if (g_cache[k]->last_use < g_cache[slot]->last_use)
                    slot = k;
        }
        if (!g_cache[slot])
            g_cache[slot] = (Index *)mem_calloc_checked(1, sizeof(Index));
        ix = g_cache[slot];
        ix->items = entity_list_key(list);
        ix->stamp = d->change_stamp + 1;  // forces the refresh below
    }
    ix->last_use = ++g_use_clock;
    if (!ix->valid || ix->count != list->count || ix->stamp != d->change_stamp) {
        index_refresh(ix, d);
        ix->stamp = d->change_stamp;
    }
    return ix;
}

bool box_meets(const double *b, double x0, double y0, double x1, double y1)
{
    return !(b[0] > x1 || b[2] < x0 || b[1] > y1 || b[3] < y0);
}

void candidates_push(SpatialCandidates *c, uint64_t i)
{
    if (c->count == c->capacity) {
        c->capacity = c->capacity ? c->capacity * 2 : 256;
        c->items = (uint64_t *)mem_realloc_checked(c->items, c->capacity * sizeof(uint64_t));
    }
    c->items[c->count++] = i;
}


}  // namespace

void spatial_candidates_free(SpatialCandidates *c)
{
    std::free(c->items);
    *c = SpatialCandidates{};
}

bool spatial_index_query(const Drawing *d, double xmin, double ymin, double xmax, double ymax, double margin,
                         SpatialCandidates *out)
{
    out->count = 0;
    double x0 = std::fmin(xmin, xmax) - margin, x1 = std::fmax(xmin, xmax) + margin;
    double y0 = std::fmin(ymin, ymax) - margin, y1 = std::fmax(ymin, ymax) + margin;
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
        return false;
    Index *ix = index_for(d);
    if (!ix)
        return false;
    if (++ix->mark_generation == 0) {
        std::memset(ix->mark, 0, ix->capacity * sizeof(uint32_t));
        ix->mark_generation = 1;
    }
    uint32_t gen = ix->mark_generation;
    auto consider = [&](uint32_t i) {
        if (i >= ix->count || ix->mark[i] == gen)
            return;
        uint8_t k = ix->kind[i] & 3;
        if (k == kBoxAlways || (k == kBoxBounded && box_meets(&ix->box[4 * i], x0, y0, x1, y1))) {
            ix->mark[i] = gen;
            candidates_push(out, i);
        }
    };
    // A rectangle over the finest grid (which spans every box it was built from) visits every
    // cell that holds a record: the records are then taken in order by their boxes alone.
    if (ix->level_count > 0 && x0 <= ix->gx0 && y0 <= ix->gy0 &&
        x1 >= ix->gx0 + ix->level[0].cell * (double)ix->level[0].nx &&
        y1 >= ix->gy0 + ix->level[0].cell * (double)ix->level[0].ny) {
        if (out->capacity < ix->count) {
            out->capacity = ix->count;
            out->items = (uint64_t *)mem_realloc_checked(out->items, out->capacity * sizeof(uint64_t));
        }
        for (uint64_t i = 0; i < ix->count; i++) {
            uint8_t k = ix->kind[i] & 3;
            if (k == kBoxAlways || (k == kBoxBounded && box_meets(&ix->box[4 * i], x0, y0, x1, y1)))
                candidates_push(out, i);
        }
        return true;
    }
    for (int l = 0; l < ix->level_count; l++) {
        const Index::Level &lv = ix->level[l];
        if (x0 > ix->gx0 + lv.cell * (double)lv.nx || x1 < ix->gx0 || y0 > ix->gy0 + lv.cell * (double)lv.ny ||
            y1 < ix->gy0)
            continue;
        uint64_t cx0 = cell_of(x0, ix->gx0, lv.cell, lv.nx), cx1 = cell_of(x1, ix->gx0, lv.cell, lv.nx);
        uint64_t cy0 = cell_of(y0, ix->gy0, lv.cell, lv.ny), cy1 = cell_of(y1, ix->gy0, lv.cell, lv.ny);
        for (uint64_t y = cy0; y <= cy1; y++)
            for (uint64_t k = lv.cell_start[y * lv.nx + cx0], end = lv.cell_start[y * lv.nx + cx1 + 1]; k < end; k++)
                consider(lv.cell_items[k]);
    }
    for (uint64_t k = 0; k < ix->always_count; k++)
        consider(ix->always[k]);
    for (uint64_t k = 0; k < ix->extra_count; k++)
        consider(ix->extra[k]);
    if (out->count > 1 && out->count >= ix->count / 8) {
        // Most records meet the rectangle: their marks give them in order without sorting.
        uint64_t n = 0;
        for (uint64_t i = 0; i < ix->count; i++)
            if (ix->mark[i] == gen)
                out->items[n++] = i;
    } else if (out->count > 1) {
        std::sort(out->items, out->items + out->count);
    }
    return true;
}

bool spatial_index_query_view(const Drawing *d, int32_t view_code, double xmin, double ymin, double xmax,
                              double ymax, double margin, SpatialCandidates *out)
{
    if (view_code == 0)
        return spatial_index_query(d, xmin, ymin, xmax, ymax, margin, out);
    out->count = 0;
    double a0 = std::fmin(xmin, xmax) - margin, a1 = std::fmax(xmin, xmax) + margin;
    double b0 = std::fmin(ymin, ymax) - margin, b1 = std::fmax(ymin, ymax) + margin;
    if (!(std::isfinite(a0) && std::isfinite(a1) && std::isfinite(b0) && std::isfinite(b1)))
        return false;
    Index *ix = index_for(d);
    if (!ix)
        return false;
    if (!ix->world_any)  // bounded records none: only those always asked for
        return spatial_index_query(d, 0, 0, 0, 0, 0, out);
    // The view maps p to (r.p, u.p). Of the index's world box it shows within the rectangle the
    // points whose coordinate k along the world axis nearest the view direction n = r x u lies
    // in the box and whose other two i, j solve r.p = a, u.p = b: linear in (a, b, p_k), so
    // bounded term by term.
    Vec3 ex = view_project(view_code, Vec3{1, 0, 0}), ey = view_project(view_code, Vec3{0, 1, 0});
    Vec3 ez = view_project(view_code, Vec3{0, 0, 1});
    double r[3] = {ex.x, ey.x, ez.x}, u[3] = {ex.y, ey.y, ez.y};
    double n[3] = {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2], r[0] * u[1] - r[1] * u[0]};
    int k = 2;
    for (int m = 0; m < 2; m++)
        if (std::fabs(n[m]) > std::fabs(n[k]))
            k = m;
    int i = (k + 1) % 3, j = (k + 2) % 3;
    double D = r[i] * u[j] - r[j] * u[i];
    if (!(std::fabs(D) > 1e-9) || !std::isfinite(D))
        return false;
    // p_i = (u_j a - r_j b + (r_j u_k - u_j r_k) t) / D, p_j = (r_i b - u_i a + (u_i r_k - r_i u_k) t) / D.
    const double ranges[3][2] = {{a0, a1}, {b0, b1}, {ix->world_lo[k], ix->world_hi[k]}};
    double coef[2][3] = {{u[j] / D, -r[j] / D, (r[j] * u[k] - u[j] * r[k]) / D},
                         {-u[i] / D, r[i] / D, (u[i] * r[k] - r[i] * u[k]) / D}};
    double lo3[3], hi3[3];
    lo3[k] = ix->world_lo[k];
    hi3[k] = ix->world_hi[k];
    for (int row = 0; row < 2; row++) {
        int axis = row == 0 ? i : j;
        lo3[axis] = hi3[axis] = 0;
        for (int m = 0; m < 3; m++) {
            double p = coef[row][m] * ranges[m][0], q = coef[row][m] * ranges[m][1];
            lo3[axis] += std::fmin(p, q);
            hi3[axis] += std::fmax(p, q);
        }
    }
    // Slack for the rounding of the projections the exact tests make.
    double scale = 1;
    for (int m = 0; m < 3; m++)
        scale = std::fmax(scale, std::fmax(std::fabs(ix->world_lo[m]), std::fabs(ix->world_hi[m])));
    for (double v : {a0, a1, b0, b1})
        scale = std::fmax(scale, std::fabs(v));
    double slack = 1e-7 * scale;
    double lo[2], hi[2];
    for (int m = 0; m < 2; m++) {
        // Every bounded box lies within the world box: what lies beyond it meets none.
        lo[m] = std::fmax(lo3[m] - slack, ix->world_lo[m] - slack);
        hi[m] = std::fmin(hi3[m] + slack, ix->world_hi[m] + slack);
        if (!(lo[m] <= hi[m]) && std::isfinite(lo[m]) && std::isfinite(hi[m]))
            lo[m] = hi[m] = ix->world_hi[m] + 2 * slack + 1;  // meets only the unbounded records
    }
    return spatial_index_query(d, lo[0], lo[1], hi[0], hi[1], 0, out);
}

bool spatial_index_owner(const Drawing *d, uint64_t handle, int64_t *owner)
{
    Index *ix = nullptr;
    for (Index *c : g_cache)
        if (c && c->valid && c->items == entity_list_key(&d->entities) && c->count == d->entities.count &&
            c->stamp == d->change_stamp)
            ix = c;
    if (!ix)
        return false;
    *owner = -1;
    if (!ix->owner_size || handle == 0)
        return true;
    uint64_t k = hash_handle(handle) & (ix->owner_size - 1);
    while (ix->owner_slots[k]) {
        if (ix->owner_keys[k] == handle) {
            *owner = (int64_t)ix->owner_slots[k] - 1;
            return true;
        }
        k = (k + 1) & (ix->owner_size - 1);
    }
    return true;
}

bool spatial_index_has_analysis(const Drawing *d)
{
    Index *ix = index_for(d);
    return !ix || ix->analysis_members > 0 || ix->has_analysis_blocks;
}

void spatial_index_clear_all()
{
    for (Index *&ix : g_cache) {
        index_free(ix);
        ix = nullptr;
    }
}

bool spatial_entity_box(const Drawing *d, const EntityRecord *e, Box2 *box)
{
    BoxBuild bb{};
    bb.d = d;
    bb.block_boxes = (Box3 *)mem_calloc_checked(d->block_count ? d->block_count : 1, sizeof(Box3));
    bb.block_state = (uint8_t *)mem_calloc_checked(d->block_count ? d->block_count : 1, 1);
    Box3 b{};
    Xform identity;
    xform_identity(&identity);
    bool bounded = record_box(&bb, e, identity, 0, &b);
    std::free(bb.block_boxes);
    std::free(bb.block_state);
    *box = Box2{b.lo[0], b.lo[1], b.hi[0], b.hi[1], (uint8_t)(b.any ? 1 : 0)};
    return bounded;
}

SpatialIndexStats spatial_index_stats()
{
    return g_stats;
}

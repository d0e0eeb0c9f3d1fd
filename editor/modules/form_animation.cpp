// Animation forms: the "$animation" description checked and taken over by a shown form, the
// phase of each frame, and the temporary view that swaps the animated geometry in for one render
// and puts the drawing back.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/memory.h"
#include "modules/form_animation.h"
#include "modules/host_internal.h"
#include "modules/module_forms.h"
#include "modules/value.h"

namespace {

constexpr uint64_t kPointBytes = 48, kPrimitiveBytes = 20, kSectionBytes = 112;
constexpr uint64_t kMaxRecords = 500000;
constexpr uint32_t kSegment = 0xFFFFFFFFu;
constexpr double kTwoPi = 6.283185307179586;
const char *const kAnimationLayer = "$ANIMATION_VIEW";

struct PointRecord {
    double position[3], displacement[3];
};
struct PrimitiveRecord {
    uint32_t a, b, c, d;
    int32_t colour;
};
struct SectionRecord {
    uint32_t first, count;
    double origin[3], origin_change[3], axis[3], axis_change[3], twist;
};
static_assert(sizeof(PointRecord) == kPointBytes && sizeof(PrimitiveRecord) == kPrimitiveBytes &&
                  sizeof(SectionRecord) == kSectionBytes,
              "animation records are packed");

bool is_bytes(const Value *v)
{
    return v && v->kind == VALUE_BYTES;
}

bool finite_all(const double *d, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(d[i])) return false;
    return true;
}

Vec3 v3(const double d[3])
{
    return Vec3{d[0], d[1], d[2]};
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 cross(Vec3 a, Vec3 b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 scaled(Vec3 a, double s)
{
    return Vec3{a.x * s, a.y * s, a.z * s};
}

Vec3 plus(Vec3 a, Vec3 b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}

double length_of(Vec3 a)
{
    return std::sqrt(dot(a, a));
}

// A copied record of a byte value at index i (byte values need not be aligned).
template <typename T>
T record_at(const Value *bytes, uint64_t i)
{
    T r;
    std::memcpy(&r, bytes->u.string.data + i * sizeof(T), sizeof(T));
    return r;
}

double period_of(const Value *map)
{
    const Value *p = form_key(map, "period_ms");
    if (p && p->kind == VALUE_INT) return double(p->u.integer);
    if (p && p->kind == VALUE_REAL) return p->u.real;
    return 2400;
}

// The checks of a description; true when it may be shown.
bool description_valid(const Value *map)
{
    if (!map || map->kind != VALUE_MAP) return false;
    const Value *kind = form_key(map, "kind");
    if (!kind || kind->kind != VALUE_STRING || kind->u.string.length != 9 || std::memcmp(kind->u.string.data, "animation", 9))
        return false;
    const Value *period = form_key(map, "period_ms");
    if (period && (period->kind == VALUE_INT || period->kind == VALUE_REAL)) {
        double p = period_of(map);
        if (!std::isfinite(p) || p < 100 || p > 60000) return false;
    }
    const Value *points = form_key(map, "points"), *primitives = form_key(map, "primitives");
    if (!is_bytes(points) || !is_bytes(primitives)) return false;
    uint64_t pn = points->u.string.length, qn = primitives->u.string.length;
    if (pn == 0 || pn % kPointBytes || pn / kPointBytes > kMaxRecords) return false;
    if (qn == 0 || qn % kPrimitiveBytes || qn / kPrimitiveBytes > kMaxRecords) return false;
    uint64_t point_count = pn / kPointBytes;
    for (uint64_t i = 0; i < point_count; ++i) {
        PointRecord r = record_at<PointRecord>(points, i);
        if (!finite_all(r.position, 3) || !finite_all(r.displacement, 3)) return false;
    }
    bool shaded = form_bool(map, "shaded", false);
    for (uint64_t i = 0; i < qn / kPrimitiveBytes; ++i) {
        PrimitiveRecord r = record_at<PrimitiveRecord>(primitives, i);
        if (r.a >= point_count || r.b >= point_count) return false;
        if (r.c != kSegment && (!shaded || r.c >= point_count || r.d >= point_count)) return false;
    }
    const Value *sections = form_key(map, "sections");
    if (sections && sections->kind != VALUE_NULL) {
        if (!is_bytes(sections) || sections->u.string.length % kSectionBytes) return false;
        uint64_t end = 0;
        for (uint64_t i = 0; i < sections->u.string.length / kSectionBytes; ++i) {
            SectionRecord r = record_at<SectionRecord>(sections, i);
            if (r.count < 3 || r.count > 512 || uint64_t(r.first) + r.count > point_count || r.first < end) return false;
            if (!finite_all(r.origin, 13)) return false;
            if (dot(v3(r.axis), v3(r.axis)) < 1e-12) return false;
            end = uint64_t(r.first) + r.count;
        }
    }
    const Value *hide = form_key(map, "hide_layers");
    if (hide && hide->kind != VALUE_ARRAY) return false;
    return true;
}

// The temporary arrays, kept from frame to frame so that an animation does not fault in
// fresh pages for every frame; given back when the animation ends.
struct FrameBuffers {
    // The last frame's view: the drawing's record chunks shared, then the animated records. It
    // is kept while the drawing's records stay the same, so a frame rewrites the animated records
    // in place instead of allocating them again.
    EntityList view;
    uint64_t drawing_count;
    Vertex4 *corners;
    uint64_t corner_capacity;
    Vec3 *animated;
    uint64_t animated_capacity;
};
FrameBuffers g_buffers;

template <typename T>
T *reserve(T *&block, uint64_t &capacity, uint64_t count)
{
    if (count <= capacity && block) return block;
    std::free(block);
    block = static_cast<T *>(std::malloc((count ? count : 1) * sizeof(T)));
    capacity = block ? count : 0;
    return block;
}

// Frees the kept view; the faces' corners live in the corner array, not in the records.
void kept_view_free()
{
    EntityList &v = g_buffers.view;
    for (uint64_t i = g_buffers.drawing_count; i < v.count; ++i) {
        if (static_cast<const EntityList &>(v).items[i].vertices) {
            v.items[i].vertices = nullptr;
            v.items[i].vertex_count = 0;
        }
    }
    entity_list_free(&v);  // caches keyed by its table (the view's spatial index) forget it
    g_buffers.drawing_count = 0;
}

// Whether the kept view still fronts the drawing's records: the same count and every full
// chunk shared (a write to a shared chunk gives the drawing a copy of its own). The records of
// a last, partly filled chunk are the view's own copies; they are taken again every frame.
bool kept_view_fits(const EntityList &drawing, uint64_t total)
{
    const EntityList &v = g_buffers.view;
    if (!v.items || v.count != total || g_buffers.drawing_count != drawing.count) return false;
    uint64_t full = drawing.count >> kEntityChunkShift;
    for (uint64_t k = 0; k < full; ++k)
        if (v.items.chunks[k] != drawing.items.chunks[k]) return false;
    return true;
}

void free_save_arrays(AnimationFrameSave *save)
{
    std::free(save->layers);
    save->layers = nullptr;
    save->corners = nullptr;
}

bool layer_hidden(const Value *hide, const char *name)
{
    if (!hide || hide->kind != VALUE_ARRAY) return false;
    size_t n = std::strlen(name);
    for (uint64_t i = 0; i < hide->u.array.count; ++i) {
        const Value *t = &hide->u.array.items[i];
        if (t->kind == VALUE_STRING && t->u.string.length == n && strncasecmp(t->u.string.data, name, n) == 0) return true;
    }
    return false;
}

}  // namespace

Vec3 vec3_rotate_axis(Vec3 v, double angle, Vec3 axis)
{
    double c = std::cos(angle), s = std::sin(angle);
    return plus(plus(scaled(v, c), scaled(cross(axis, v), s)), scaled(axis, dot(axis, v) * (1 - c)));
}

int32_t form_animation_set(FormInstance *form, const Value *map)
{
    if (!description_valid(map)) return KV_E_INVALID_ARGUMENT;
    Value copy{};
    int32_t st = value_copy(&copy, map);
    if (st != KV_OK) return st;
    form_slots_release(form);
    value_free(&form->definition);
    form->definition = copy;
    std::strcpy(form->kind, "animation");
    form->field_count = 0;
    form->focused = -1;
    form->pick_state = 0;
    value_free(&form->pick_selection);
    form->animation_start = 0;
    form->animation_factor = 0;
    return KV_OK;
}

double form_animation_phase(FormInstance *form, uint64_t now_ms)
{
    if (form->animation_start == 0) form->animation_start = now_ms ? now_ms : 1;
    double t = double(now_ms - form->animation_start);
    form->animation_factor = 0.5 - 0.5 * std::cos(kTwoPi * t / period_of(&form->definition));
    return form->animation_factor;
}

bool animation_view_build(Document *doc, const FormInstance *form, AnimationFrameSave *save)
{
    *save = AnimationFrameSave{};
    const Value *map = &form->definition;
    const Value *points = form_key(map, "points"), *primitives = form_key(map, "primitives");
    if (!is_bytes(points) || !is_bytes(primitives)) return false;
    Drawing *d = &doc->drawing;
    uint64_t point_count = points->u.string.length / kPointBytes;
    uint64_t primitive_count = primitives->u.string.length / kPrimitiveBytes;
    uint64_t total = d->entities.count + primitive_count;
    save->corners = reserve(g_buffers.corners, g_buffers.corner_capacity, 4 * primitive_count);
    save->layers = static_cast<LayerRecord *>(std::malloc((d->layer_count + 1) * sizeof(LayerRecord)));
    Vec3 *animated = reserve(g_buffers.animated, g_buffers.animated_capacity, point_count);
    if (!save->corners || !save->layers || !animated) {
        free_save_arrays(save);
        animation_buffers_release();
        return false;
    }
    double f = form->animation_factor;
    for (uint64_t i = 0; i < point_count; ++i) {
        PointRecord r = record_at<PointRecord>(points, i);
        animated[i] = plus(v3(r.position), scaled(v3(r.displacement), f));
    }
    // Section rings move rigidly with their cross-section.
    const Value *sections = form_key(map, "sections");
    for (uint64_t k = 0; is_bytes(sections) && k < sections->u.string.length / kSectionBytes; ++k) {
        SectionRecord r = record_at<SectionRecord>(sections, k);
        Vec3 u0 = scaled(v3(r.axis), 1 / length_of(v3(r.axis)));
        Vec3 sum = plus(u0, scaled(v3(r.axis_change), f));
        Vec3 u1 = length_of(sum) < 1e-12 ? u0 : scaled(sum, 1 / length_of(sum));
        Vec3 axis{0, 0, 1};
        double angle = 0;
        Vec3 c = cross(u0, u1);
        double cd = dot(u0, u1);
        cd = cd < -1 ? -1 : cd > 1 ? 1 : cd;
        if (length_of(c) > 1e-12) {
            angle = std::atan2(length_of(c), cd);
            axis = scaled(c, 1 / length_of(c));
        } else if (cd < 0) {
            Vec3 w = std::fabs(u0.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
            Vec3 n = cross(u0, w);
            axis = scaled(n, 1 / length_of(n));
            angle = kTwoPi / 2;
        }
        Vec3 a = v3(r.origin), b = v3(r.origin_change);
        for (uint32_t j = 0; j < r.count; ++j) {
            PointRecord p = record_at<PointRecord>(points, uint64_t(r.first) + j);
            Vec3 rel = plus(v3(p.position), scaled(a, -1));
            if (angle != 0) rel = vec3_rotate_axis(rel, angle, axis);
            rel = vec3_rotate_axis(rel, f * r.twist, u1);
            animated[r.first + j] = plus(plus(a, scaled(b, f)), rel);
        }
    }
    save->drawing = *d;
    save->view_mode = doc->view_mode;
    save->gpu_surfaces = doc->options.gpu_surfaces;
    // Isolated results: only the supports of the analysis view and no module overlay.
    if (DocumentRegistryRecord *r = registry_find_id(registry_document_id(doc))) {
        save->registered = 1;
        save->analysis_mask = r->analysis_mask;
        save->analysis_mask_set = r->analysis_mask_set;
        save->overlay_stamp = r->overlay_stamp;
        if (form_bool(map, "isolate_results", false)) {
            r->analysis_mask = (r->analysis_mask_set ? r->analysis_mask : 32) & 32;
            r->analysis_mask_set = 1;
            r->overlay_stamp = ~d->change_stamp;
        }
    }
    const Value *hide = form_key(map, "hide_layers");
    if (d->layer_count) std::memcpy(save->layers, d->layers, d->layer_count * sizeof(LayerRecord));
    for (uint64_t i = 0; i < d->layer_count; ++i)
        if (layer_hidden(hide, save->layers[i].name)) save->layers[i].on = 0;
    LayerRecord *extra = &save->layers[d->layer_count];
    std::memcpy(extra, d->layer_count ? &d->layers[0] : save->layers, sizeof(LayerRecord));
    if (!d->layer_count) std::memset(extra, 0, sizeof(LayerRecord));
    std::snprintf(extra->name, sizeof extra->name, "%s", kAnimationLayer);
    std::snprintf(extra->linetype, sizeof extra->linetype, "%s", "CONTINUOUS");
    extra->colour = 7;
    extra->on = 1;
    extra->locked = extra->frozen = extra->off = extra->no_plot = 0;
    int32_t layer = int32_t(d->layer_count);
    // The view shares the drawing's record chunks (nothing copied until a chunk is written) and
    // holds the animated records after them.
    EntityList &view = g_buffers.view;
    const EntityList &records = d->entities;
    bool reuse = kept_view_fits(records, total);
    if (reuse) {
        for (uint64_t i = records.count & ~kEntityChunkMask; i < records.count; ++i) {
            EntityRecord &copy = view.items[i];
            entity_destroy(&copy);
            copy = entity_clone_keeping_handles(&records.items[i]);
        }
        entity_list_released(entity_list_key(&view));  // the animated records move
    } else {
        kept_view_free();
        view = entity_list_share(&records);
        g_buffers.drawing_count = records.count;
        entity_list_reserve(&view, total);
    }
    EntityRecord line = entity_init(ENTITY_LINE, layer), face = entity_init(ENTITY_3DFACE, layer);
    face.closed = 1;
    face.vertex_count = 4;
    for (uint64_t i = 0; i < primitive_count; ++i) {
        PrimitiveRecord r = record_at<PrimitiveRecord>(primitives, i);
        EntityRecord out;
        if (r.c == kSegment) {
            out = line;
            out.p0 = animated[r.a];
            out.p1 = animated[r.b];
        } else {
            out = face;
            Vertex4 *corners = &save->corners[4 * i];
            const uint32_t index[4] = {r.a, r.b, r.c, r.d};
            for (int k = 0; k < 4; ++k) corners[k] = Vertex4{animated[index[k]].x, animated[index[k]].y, animated[index[k]].z, 0};
            out.vertices = corners;
            out.p0 = animated[r.a];
            out.p1 = animated[r.b];
            out.p2 = animated[r.c];
        }
        out.colour = r.colour;
        if (reuse) {
            view.items[records.count + i] = out;  // the record it replaces owns nothing
        } else {
            out.handle = 1;  // kept by the append (no handle of the process is used up), cleared below
            entity_list_append(&view, out)->handle = 0;
        }
    }
    save->drawing_count = records.count;
    save->view = view;
    d->entities = view;
    d->layers = save->layers;
    d->layer_count = d->layer_count + 1;
    d->layer_slots = nullptr;  // lookups scan the temporary layers; the drawing keeps its index
    d->layer_slot_count = 0;
    d->layer_slots_of = nullptr;
    if (form_bool(map, "shaded", false)) {
        doc->view_mode = 3;
        doc->options.gpu_surfaces = 0;
    }
    save->valid = 1;
    return true;
}

void animation_buffers_release()
{
    kept_view_free();
    std::free(g_buffers.corners);
    std::free(g_buffers.animated);
    g_buffers = FrameBuffers{};
}

void animation_frame_restore(Document *doc, AnimationFrameSave *save)
{
    if (!save->valid) return;
    g_buffers.view = doc->drawing.entities;  // kept for the next frame
    doc->drawing = save->drawing;
    doc->view_mode = save->view_mode;
    doc->options.gpu_surfaces = save->gpu_surfaces;
    if (save->registered) {
        if (DocumentRegistryRecord *r = registry_find_id(registry_document_id(doc))) {
            r->analysis_mask = save->analysis_mask;
            r->analysis_mask_set = save->analysis_mask_set;
            r->overlay_stamp = save->overlay_stamp;
        }
    }
    free_save_arrays(save);
    *save = AnimationFrameSave{};
}

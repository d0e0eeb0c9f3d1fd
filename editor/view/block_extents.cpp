// Block boxes: each block's contents walked once, nested blocks through their own boxes.
#include "view/block_extents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/kept_records.h"
#include "model/memory.h"
#include "view/render_walk.h"
#include "view/stroke.h"

namespace {

// Computes a box for each block by rendering its plain entities into a private sink whose
// callbacks grow the box, and by adding the transformed corners of nested blocks' boxes.
// block_box_get recurses through INSERTs and keeps results in the cache, so each block is walked
// once. The cache must be initialised first, and its drawing must keep its blocks unchanged while
// the boxes are in use. Points with a coordinate that is not finite are ignored.
void box_grow(BlockBox *b, Vec3 p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return;
    if (!b->has_point) {
        b->lo = b->hi = p;
        b->has_point = 1;
        return;
    }
    b->lo = Vec3{std::fmin(b->lo.x, p.x), std::fmin(b->lo.y, p.y), std::fmin(b->lo.z, p.z)};
    b->hi = Vec3{std::fmax(b->hi.x, p.x), std::fmax(b->hi.y, p.y), std::fmax(b->hi.z, p.z)};
}

Vec3 corner(const BlockBox *b, int k)
{
    // Bits 0, 1 and 2 of k choose the high x, y and z, so 0 to 7 visit every corner.
    return Vec3{k & 1 ? b->hi.x : b->lo.x, k & 2 ? b->hi.y : b->lo.y, k & 4 ? b->hi.z : b->lo.z};
}

void sink_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    box_grow((BlockBox *)user, a);
    box_grow((BlockBox *)user, b);
}

void sink_text(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    double h = e->text_height;
    // An estimate without the font: 4 characters of height 10 take 36 by 10.
    double w = 0.9 * h * (double)utf8_length(e->text);
    double cx[4] = {0, w, 0, w};
    double cy[4] = {0, 0, h, h};
    for (int k = 0; k < 4; k++)
        box_grow((BlockBox *)user, xform_apply(&x, entity_local_to_wcs(e, cx[k], cy[k])));
}

uint64_t add_weight(uint64_t a, uint64_t b)
{
    // Subtracting from the limit avoids overflow; b must not exceed the limit itself.
    return a > (UINT64_MAX >> 2) - b ? (UINT64_MAX >> 2) : a + b;
}

}  // namespace

void block_box_cache_init(BlockBoxCache *cache, const Drawing *d, bool include_hidden_layers)
{
    cache->drawing = d;
    cache->boxes = nullptr;
    cache->include_hidden_layers = include_hidden_layers ? 1 : 0;
}

void block_box_cache_free(BlockBoxCache *cache)
{
    std::free(cache->boxes);
    cache->boxes = nullptr;
}

const BlockBox *block_box_get(BlockBoxCache *cache, int32_t block_index)
{
    const Drawing *d = cache->drawing;
    if (block_index < 0 || (uint64_t)block_index >= d->block_count)
        return nullptr;
    if (!cache->boxes)
        cache->boxes = (BlockBox *)mem_calloc_checked(d->block_count, sizeof(BlockBox));
    BlockBox *b = &cache->boxes[block_index];
    // Also returns a box still in progress. A block that contains itself thus finds an empty box
    // of weight 0, which ends the recursion.
    if (b->state)
        return b;
    b->state = 1;
    // Grown apart from the cache, so a cycle cannot read a half-built box.
    BlockBox grown{};
    RenderSink sink{};
    sink.on_segment = sink_segment;
    sink.on_text = sink_text;
    sink.user = &grown;
    sink.pixels_per_unit = 1000;
    sink.include_hidden_layers = cache->include_hidden_layers;
    sink.query_only = 1;
    Xform identity;
    xform_identity(&identity);
    const EntityList *list = &d->blocks[block_index].entities;
    uint64_t weight = 0;
    for (uint64_t i = 0; i < list->count; i++) {
        const EntityRecord *e = &list->items[i];
        if (e->type != ENTITY_INSERT) {
            render_entity(d, e, &sink, identity);
            weight = add_weight(weight, 1);
            continue;
        }
        int32_t layer = e->layer;
        if (layer < 0 || (uint64_t)layer >= d->layer_count)
            layer = 0;
        if (d->layer_count && !cache->include_hidden_layers && !d->layers[layer].on)
            continue;
        // In DXF, group 60 with value 1 marks an invisible entity.
        if (e->preserved && std::strcmp(dxf_groups_find(&e->preserved->groups, 60, "0"), "1") == 0)
            continue;
        int32_t inner_index = block_lookup(d, e->name);
        const BlockBox *inner = block_box_get(cache, inner_index);
        if (!inner)
            continue;
        weight = add_weight(weight, inner->weight);
        if (!inner->has_point)
            continue;
        Xform placement = xform_for_insert(e, &d->blocks[inner_index]);
        // All eight corners are needed because the placement may rotate; the result encloses the
        // nested box but can be larger than its contents.
        for (int k = 0; k < 8; k++)
            box_grow(&grown, xform_apply(&placement, corner(inner, k)));
    }
    b = &cache->boxes[block_index];
    b->lo = grown.lo;
    b->hi = grown.hi;
    b->has_point = grown.has_point;
    // One more for the block itself, so even an empty block weighs 1.
    b->weight = add_weight(weight, 1);
    b->state = 2;
    return b;
}

void block_box_add_projected(const BlockBox *b, int32_t view_code, const Xform &x, Box2 *box)
{
    if (!b->has_point)
        return;
    for (int k = 0; k < 8; k++)
        box2_add_point(box, view_project(view_code, xform_apply(&x, corner(b, k))));
}

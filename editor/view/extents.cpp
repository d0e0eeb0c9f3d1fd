// Extents queries: a walk into a box-growing sink, or per-entity boxes with the walk as fallback.
#include "view/extents.h"

#include <cstring>

#include "model/kept_records.h"
#include "model/memory.h"
#include "view/render_walk.h"

// Measures how much room a drawing takes up in a view by growing one box held in an ExtentsQuery.
// The exact queries send the whole render walk into the two sink callbacks, which project each
// point before adding it. The projected query goes through the entity list itself, takes
// ready-made boxes where it can and gives the remaining entities to the same callbacks.
void extents_sink_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    ExtentsQuery *q = (ExtentsQuery *)user;
    box2_add_point(&q->box, view_project(q->view_code, a));
    box2_add_point(&q->box, view_project(q->view_code, b));
}

void extents_sink_text(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    ExtentsQuery *q = (ExtentsQuery *)user;
    double h = e->text_height;
    // Width is estimated at 0.9 of the height per character: 5 characters of height 10 give 45 by
    // 10. All four corners are added because rotation or the view can make any of them the
    // outermost.
    double w = 0.9 * h * (double)utf8_length(e->text);
    double cx[4] = {0, w, 0, w};
    double cy[4] = {0, 0, h, h};
    for (int k = 0; k < 4; k++)
        box2_add_point(&q->box, view_project(q->view_code, xform_apply(&x, entity_local_to_wcs(e, cx[k], cy[k]))));
}

Box2 drawing_extents_view(const Drawing *d, bool include_hidden_layers, int32_t view_code)
{
    // Value initialisation leaves the box empty, so an empty drawing returns a box without points.
    ExtentsQuery q{};
    q.view_code = view_code;
    RenderSink sink{};
    sink.on_segment = extents_sink_segment;
    sink.on_text = extents_sink_text;
    sink.user = &q;
    sink.pixels_per_unit = 1000;
    sink.include_hidden_layers = include_hidden_layers ? 1 : 0;
    render_drawing_boxed(d, &sink, true);
    return q.box;
}

Box2 drawing_extents(const Drawing *d, bool include_hidden_layers)
{
    return drawing_extents_view(d, include_hidden_layers, 0);
}

Box2 drawing_projected_extents(const Drawing *d, int32_t view_code)
{
    ExtentsQuery q{};
    q.view_code = view_code;
    BlockBoxCache blocks;
    block_box_cache_init(&blocks, d, false);
    q.blocks = &blocks;
    Xform identity;
    xform_identity(&identity);
    entity_list_projected_extents(d, &d->entities, &q, 0, identity);
    // The query's block pointer refers to this cache, so it is freed after the walk has finished;
    // the box is a plain result by then.
    block_box_cache_free(&blocks);
    return q.box;
}

void entity_list_projected_extents(const Drawing *d, const EntityList *list, ExtentsQuery *q, int32_t depth,
                                   Xform x)
{
    // Ends the recursion for blocks that insert themselves, directly or through others.
    if (depth >= kRenderMaxDepth)
        return;
    RenderSink fallback{};
    fallback.on_segment = extents_sink_segment;
    fallback.on_text = extents_sink_text;
    fallback.user = q;
    fallback.pixels_per_unit = 0.1;
    fallback.reduce_pixel_tolerance = 2;
    for (uint64_t i = 0; i < list->count; i++) {
        const EntityRecord *e = &list->items[i];
        if (d->layer_count > 0) {
            int32_t layer = e->layer;
            if (layer < 0 || (uint64_t)layer >= d->layer_count)
                layer = 0;
            if (!d->layers[layer].on)
                continue;
        }
        // DXF group 60 with the value 1 marks an entity as invisible; a missing group is read as
        // 0.
        if (e->preserved && std::strcmp(dxf_groups_find(&e->preserved->groups, 60, "0"), "1") == 0)
            continue;
        Box2 box{};
        if (entity_view_box(e, q->view_code, &box, x)) {
            // An entity can answer with an empty box; it adds nothing and is not walked either.
            if (box.has_point) {
                // These corners are already in view coordinates and must not be projected a second
                // time.
                box2_add_point(&q->box, Vec3{box.xmin, box.ymin, 0});
                box2_add_point(&q->box, Vec3{box.xmax, box.ymax, 0});
            }
            continue;
        }
        if (e->type == ENTITY_INSERT) {
            int32_t b = block_lookup(d, e->name);
            if (b < 0)
                continue;
            Xform placement = xform_for_insert(e, &d->blocks[b]);
            // Passing both transforms on as one lets nested inserts carry the placement of every
            // block around them.
            Xform composed = xform_compose(&x, &placement);
            const BlockBox *box = q->blocks ? block_box_get(q->blocks, b) : nullptr;
            // Heavy blocks use their cached box, while light ones are walked entity by entity.
            if (box && box->weight > kBlockBoxWeightLimit)
                block_box_add_projected(box, q->view_code, composed, &q->box);
            else
                entity_list_projected_extents(d, &d->blocks[b].entities, q, depth + 1, composed);
            continue;
        }
        render_entity(d, e, &fallback, x);
    }
}

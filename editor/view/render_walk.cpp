// The render walk: visibility, culling, colour, layer, linetype and lineweight state per entity,
// block recursion and the analysis caches of a whole-drawing walk.
#include "view/render_walk.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "model/file_op_guard.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "view/qora_overlay.h"
#include "view/spatial_index.h"
#include "view/stroke.h"

namespace {

// Marks a cache slot whose layer has not been looked up. It has to differ from the stored codes
// that layer_lineweight interprets, such as -2 and -3, which are kept in the same slots.
constexpr double kLineweightUnread = -100.0;
constexpr double kDefaultLineweightMm = 0.25;

// Mixes the high bits into the low ones, because the tables here take their slot from the low bits
// with a power-of-two mask.
uint64_t hash_handle(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Smallest power of two from 16 up that holds n entries at most half full: 8 gives 16, 9 gives 32.
// The spare half guarantees an empty slot, which is what ends the linear probes.
uint64_t table_size_for(uint64_t n)
{
    uint64_t size = 16;
    while (size < n * 2)
        size <<= 1;
    return size;
}

// The fallback covers both a record without kept groups and a group that is absent, so callers can
// pass the result straight to strcmp or atoi as long as their fallback is not null.
const char *group_text(const EntityRecord *e, int32_t code, const char *fallback)
{
    if (!e->preserved)
        return fallback;
    const char *t = dxf_groups_find(&e->preserved->groups, code, fallback);
    return t ? t : fallback;
}

// First INSERT of a list by the DXF handle of its kept record, built on the first owned ATTRIB.
struct OwnerTable {
    uint64_t *keys;
    uint64_t *slots;  // entity index + 1, 0 empty
    // Zero when the list has no usable INSERT, otherwise a power of two.
    uint64_t size;
    // Kept apart from size, since a list without INSERTs is built and still has size 0.
    bool built;
};

void owner_table_build(OwnerTable *t, const EntityList *list)
{
    // Set before the early return below, so that a list without INSERTs is scanned once and not
    // again for each ATTRIB.
    t->built = true;
    uint64_t inserts = 0;
    for (uint64_t i = 0; i < list->count; i++)
        if (list->items[i].type == ENTITY_INSERT && list->items[i].preserved && list->items[i].dxf_handle != 0)
            inserts++;
    if (inserts == 0)
        return;
    t->size = table_size_for(inserts);
    t->keys = (uint64_t *)mem_calloc_checked(t->size, sizeof(uint64_t));
    t->slots = (uint64_t *)mem_calloc_checked(t->size, sizeof(uint64_t));
    for (uint64_t i = 0; i < list->count; i++) {
        const EntityRecord &e = list->items[i];
        if (e.type != ENTITY_INSERT || !e.preserved || e.dxf_handle == 0)
            continue;
        uint64_t h = e.dxf_handle;
        uint64_t k = hash_handle(h) & (t->size - 1);
        while (t->slots[k] && t->keys[k] != h)
            k = (k + 1) & (t->size - 1);
        // A handle that is already present keeps its earlier entry, so with duplicate handles the
        // first INSERT of the list is the owner.
        if (!t->slots[k]) {
            t->keys[k] = h;
            t->slots[k] = i + 1;
        }
    }
}

// Returns an index into the list the table was built from, or -1. The size test comes first
// because an empty table has no arrays to probe.
int64_t owner_table_find(const OwnerTable *t, uint64_t handle)
{
    if (!t->size || handle == 0)
        return -1;
    uint64_t k = hash_handle(handle) & (t->size - 1);
    while (t->slots[k]) {
        if (t->keys[k] == handle)
            return (int64_t)t->slots[k] - 1;
        k = (k + 1) & (t->size - 1);
    }
    return -1;
}

// Lineweight in mm of a layer's kept LAYER table record (group 370), 0.25 without one.
double layer_lineweight(RenderWalk *walk, int32_t layer, double parent_mm, int32_t depth)
{
    const Drawing *d = walk->drawing;
    if (layer < 0 || (uint64_t)layer >= d->layer_count)
        return kDefaultLineweightMm;
    // Allocated on first use, so walks whose sink takes no lineweights do not pay for it.
    if (!walk->layer_lineweights) {
        walk->layer_lineweights = (double *)mem_alloc_checked(d->layer_count * sizeof(double));
        for (uint64_t i = 0; i < d->layer_count; i++)
            walk->layer_lineweights[i] = kLineweightUnread;
    }
    // The slot holds the raw group value and not the resulting width, because the answer for -2
    // depends on the parent and depth of each call.
    double &slot = walk->layer_lineweights[layer];
    if (slot == kLineweightUnread) {
        // Group 370 as stored: -3 when the record has none, and 0.25 mm when there is no record.
        double raw = -3;
        bool found = false;
        for (uint64_t i = 0; i < d->kept_count && !found; i++) {
            const KeptRecord &r = d->kept_records[i];
            if (std::strcmp(r.table, "LAYER") != 0)
                continue;
            const char *name = dxf_groups_find(&r.groups, 2, nullptr);
            // Layer names are matched without regard to case, and the first matching record ends
            // the scan. The scan is linear over the kept records, hence the cache.
            if (!name || str_compare_nocase(name, d->layers[layer].name) != 0)
                continue;
            found = true;
            raw = std::atoi(dxf_groups_find(&r.groups, 370, "-3"));
        }
        slot = found ? raw : -3;
    }
    // Stored values are hundredths of a millimetre: 35 gives 0.35 mm. Negative values are codes,
    // and -2 takes the parent's width inside a block; the others end at the default.
    if (slot >= 0)
        return slot / 100.0;
    if (slot == -2 && depth > 0)
        return parent_mm;
    return kDefaultLineweightMm;
}

bool name_begins(const char *name, const char *prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The block must point into the drawing's own block array, because its cache index comes from
// pointer subtraction. The cache is set up with the sink's hidden-layer setting at the first call,
// so that setting must not change during a walk.
const BlockBox *walk_block_box(RenderWalk *walk, const BlockDefinition *block)
{
    if (!walk->block_boxes) {
        walk->block_boxes = (BlockBoxCache *)mem_alloc_checked(sizeof(BlockBoxCache));
        block_box_cache_init(walk->block_boxes, walk->drawing, walk->sink->include_hidden_layers != 0);
    }
    return block_box_get(walk->block_boxes, (int32_t)(block - walk->drawing->blocks));
}

// The twelve edges of a block box, through the transform.
void draw_block_box(RenderSink *sink, const BlockBox *b, int32_t colour, uint8_t selected, uint64_t index,
                    const Xform &x)
{
    if (!b->has_point || !sink->on_segment)
        return;
    Vec3 c[8];
    // Bits 0, 1 and 2 of k choose the high or low x, y and z, so corner 5 has high x, low y and
    // high z.
    for (int k = 0; k < 8; k++)
        c[k] = xform_apply(&x, Vec3{k & 1 ? b->hi.x : b->lo.x, k & 2 ? b->hi.y : b->lo.y, k & 4 ? b->hi.z : b->lo.z});
    // Each edge joins two corners that differ in one bit and is drawn from the end where the bit
    // is clear, so none comes twice. Corner 5, for example, gives the one edge to corner 7.
    for (int k = 0; k < 8; k++)
        for (int bit = 1; bit < 8; bit <<= 1)
            if (!(k & bit))
                sink->on_segment(colour, selected, index, sink->user, c[k], c[k | bit]);
}

}  // namespace

// A large block drawn once with this placement and drawing state: drawing it again gives the same
// output, so a culling walk (the screen) draws it once.
struct PlacedBlock {
    const BlockDefinition *block;
    double m[12];
    const LinetypeRecord *linetype;
    double linetype_scale, lineweight_mm;
    // Part of the key so that two top-level inserts lying on top of each other are both drawn and
    // each reports its own index to the sink.
    uint64_t index;
    int32_t colour, layer_index;
    uint8_t selected, used;
};

namespace {

bool placed_same(const PlacedBlock &a, const PlacedBlock &b)
{
    return a.block == b.block && std::memcmp(a.m, b.m, sizeof a.m) == 0 && a.linetype == b.linetype &&
           a.linetype_scale == b.linetype_scale && a.lineweight_mm == b.lineweight_mm && a.index == b.index &&
           a.colour == b.colour && a.layer_index == b.layer_index && a.selected == b.selected;
}

// Linetype, scales, layer and selection are left out of the hash. Placements that differ in those
// alone share a starting slot and are told apart by placed_same while probing.
uint64_t placed_hash(const PlacedBlock &p)
{
    uint64_t h = hash_handle((uint64_t)(uintptr_t)p.block ^ p.index * 0x9e3779b97f4a7c15ull);
    for (double v : p.m) {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = hash_handle(h ^ bits);
    }
    return h ^ (uint64_t)(uint32_t)p.colour;
}

// True when the placement was new (and is now recorded).
bool placed_add(RenderWalk *walk, const PlacedBlock &p)
{
    // Growing before the probe keeps the table at most half full, so the probe below meets an
    // unused slot. With the first size of 64, the 33rd placement doubles it to 128.
    if (2 * (walk->placed_count + 1) > walk->placed_size) {
        uint64_t size = walk->placed_size ? walk->placed_size * 2 : 64;
        PlacedBlock *grown = (PlacedBlock *)mem_calloc_checked(size, sizeof(PlacedBlock));
        for (uint64_t i = 0; i < walk->placed_size; i++) {
            if (!walk->placed[i].used)
                continue;
            uint64_t k = placed_hash(walk->placed[i]) & (size - 1);
            // The old entries are already distinct, so rehashing looks for a free slot without
            // comparing them.
            while (grown[k].used)
                k = (k + 1) & (size - 1);
            grown[k] = walk->placed[i];
        }
        std::free(walk->placed);
        walk->placed = grown;
        walk->placed_size = size;
    }
    uint64_t mask = walk->placed_size - 1;
    uint64_t k = placed_hash(p) & mask;
    for (; walk->placed[k].used; k = (k + 1) & mask)
        if (placed_same(walk->placed[k], p))
            return false;
    walk->placed[k] = p;
    walk->placed[k].used = 1;
    walk->placed_count++;
    return true;
}

}  // namespace

// Zeroing leaves every cache empty, to be built when first needed. The drawing and sink are
// borrowed and must outlive the walk. Options such as insert_boxes have to be set after this call,
// which would clear them.
void render_walk_begin(RenderWalk *walk, const Drawing *d, RenderSink *sink)
{
    std::memset(walk, 0, sizeof *walk);
    walk->drawing = d;
    walk->sink = sink;
}

// Frees what the walk built and clears the pointers, so a second call does nothing further. It can
// still read the sink, which must therefore be alive here.
void render_walk_end(RenderWalk *walk)
{
    std::free(walk->layer_lineweights);
    std::free(walk->layer_linetypes);
    std::free(walk->layer_byblock);
    walk->layer_linetypes = nullptr;
    walk->layer_byblock = nullptr;
    std::free(walk->block_slots);
    if (walk->block_boxes) {
        block_box_cache_free(walk->block_boxes);
        std::free(walk->block_boxes);
    }
    std::free(walk->placed);
    if (walk->nodal_loads) {
        // The sink's pointer is cleared when it refers to this walk's loads, which are about to be
        // freed. A pointer set by someone else is left alone.
        if (walk->sink->qora_nodal_loads == walk->nodal_loads)
            walk->sink->qora_nodal_loads = nullptr;
        qora_nodal_loads_free(walk->nodal_loads);
        walk->nodal_loads = nullptr;
    }
    walk->layer_lineweights = nullptr;
    walk->block_slots = nullptr;
    walk->block_slot_count = 0;
    walk->block_boxes = nullptr;
    walk->placed = nullptr;
    walk->placed_size = walk->placed_count = 0;
}

// Finds a block by name without regard to case, or returns null. The result points into the
// drawing's block array, as walk_block_box requires. Both the short scan and the table give the
// first definition when names repeat.
const BlockDefinition *render_walk_block(RenderWalk *walk, const char *name)
{
    const Drawing *d = walk->drawing;
    if (d->block_count == 0)
        return nullptr;
    // For a handful of blocks a plain scan is used and no table is allocated.
    if (d->block_count < 8) {
        for (uint64_t i = 0; i < d->block_count; i++)
            if (str_compare_nocase(d->blocks[i].name, name) == 0)
                return &d->blocks[i];
        return nullptr;
    }
    if (!walk->block_slot_count) {
        uint64_t size = table_size_for(d->block_count);
        walk->block_slots = (int32_t *)mem_calloc_checked(size, sizeof(int32_t));
        walk->block_slot_count = size;
        for (uint64_t i = 0; i < d->block_count; i++) {
            uint64_t k = str_hash_nocase(d->blocks[i].name) & (size - 1);
            bool seen = false;
            // Slots hold block index + 1, so 0 can mean empty. A later block with a name already
            // in the table is left out.
            while (walk->block_slots[k]) {
                if (str_compare_nocase(d->blocks[walk->block_slots[k] - 1].name, d->blocks[i].name) == 0) {
                    seen = true;
                    break;
                }
                k = (k + 1) & (size - 1);
            }
            if (!seen)
                walk->block_slots[k] = (int32_t)(i + 1);
        }
    }
    uint64_t mask = walk->block_slot_count - 1;
    for (uint64_t k = str_hash_nocase(name) & mask; walk->block_slots[k]; k = (k + 1) & mask) {
        const BlockDefinition *b = &d->blocks[walk->block_slots[k] - 1];
        if (str_compare_nocase(b->name, name) == 0)
            return b;
    }
    return nullptr;
}

namespace {

// Steps 1-13 of the walk for one record of a list (the file-operation check done by the caller).
// The kinds drawn by strokes alone within their box, which a dot stands for below a pixel.
bool dot_below_pixel(int32_t type)
{
    return type == ENTITY_LINE || type == ENTITY_CIRCLE || type == ENTITY_ARC || type == ENTITY_ELLIPSE ||
           type == ENTITY_POLYLINE || type == ENTITY_SPLINE;
}

// Tests that reject the record come first, then culling, then the sink's drawing state is changed,
// the entity drawn and the state put back. The transform x leads from this list's coordinates to
// the drawing's. At depth 0 the record's own index is reported, deeper down top_index.
void walk_record(RenderWalk *walk, const EntityList *list, uint64_t i, int32_t inherited_colour,
                 uint8_t inherited_selected, uint64_t top_index, const Xform &x, int32_t depth, OwnerTable *owners,
                 bool indexed)
{
    const Drawing *d = walk->drawing;
    RenderSink *sink = walk->sink;
    const EntityRecord *e = &list->items[i];
    int32_t layer = e->layer;
    // A layer out of range is treated as layer 0, which also makes the record inherit like a layer
    // 0 entity when it sits inside a block.
    if (layer < 0 || (uint64_t)layer >= d->layer_count)
        layer = 0;
    const LayerRecord *lr = d->layer_count ? &d->layers[layer] : nullptr;
    if (lr) {
        // Viewports pass the no-plot test but are still subject to the test of a switched-off
        // layer below.
        if (sink->plotting && lr->no_plot && e->type != ENTITY_VIEWPORT)
            return;
        if (!sink->include_hidden_layers && !lr->on)
            return;
    }
    if (e->preserved) {
        // Group 60 with the value 1 marks an entity as invisible.
        if (std::strcmp(group_text(e, 60, "0"), "1") == 0)
            return;
        // Bit 1 of group 70 marks an attribute as invisible.
        if ((e->type == ENTITY_ATTRIB || e->type == ENTITY_ATTDEF) &&
            (std::atoi(group_text(e, 70, "0")) & 1))
            return;
    }
    if (e->type == ENTITY_INSERT && name_begins(e->name, "QORA_SUPPORT_") &&
        !qora_view_switch(d, "QORA_V_SUPPORTS", 1))
        return;
    int32_t colour = entity_color(d, e, inherited_colour);
    // A selected insert makes its whole contents selected. Otherwise the record's own flag counts.
    uint8_t selected = inherited_selected ? inherited_selected : (e->selected ? 1 : 0);
    uint64_t index = depth == 0 ? i : top_index;
    // Null for an unknown block name. Such an insert draws nothing further down.
    const BlockDefinition *block = e->type == ENTITY_INSERT ? render_walk_block(walk, e->name) : nullptr;
    const BlockBox *block_box = nullptr;
    Xform composed;
    if (block) {
        Xform placement = xform_for_insert(e, block);
        // Leads from the block's own coordinates through this insert and then through the
        // enclosing transform. It serves both the culling box and the recursion.
        composed = xform_compose(&x, &placement);
        if (sink->cull || walk->insert_boxes)
            block_box = walk_block_box(walk, block);
    }
    if (sink->cull) {
        Box2 box{};
        bool boxed = false;
        if (block_box) {
            block_box_add_projected(block_box, sink->view_code, composed, &box);
            boxed = box.has_point != 0;
        } else {
            boxed = entity_view_box(e, sink->view_code, &box, x);
        }
        // A record for which no box could be found is not culled and goes on to be drawn.
        if (boxed) {
            bool culled = false;
            if (sink->view_box_test) {
                // Sixteen pixels in drawing units: at 4 pixels per unit the view box grows by 4
                // units on each side. The lower bound avoids a division by zero.
                double margin = 16.0 / std::fmax(sink->pixels_per_unit, 1e-12);
                const double *v = sink->view_box;
                culled = v[0] - margin > box.xmax || box.xmin > v[2] + margin || v[1] - margin > box.ymax ||
                         box.ymin > v[3] + margin;
            }
            // Size is judged by the longer side of the box, so a long thin entity stays. With a
            // minimum of 2 pixels and 0.5 pixels per unit, a box 3 units long measures 1.5 pixels
            // and is dropped. Selected entities are exempt.
            if (!culled && !selected && sink->min_pixel_size > 0 &&
                sink->min_pixel_size >
                    sink->pixels_per_unit * std::fmax(box.xmax - box.xmin, box.ymax - box.ymin))
                culled = true;
            if (culled) {
                sink->culled_count++;
                return;
            }
            // Below a pixel a curve is one dot: a stroke of no length at the middle of its box.
            if (sink->sub_pixel_dots && sink->view_code == 0 && !sink->on_lineweight && dot_below_pixel(e->type) &&
                sink->pixels_per_unit * std::fmax(box.xmax - box.xmin, box.ymax - box.ymin) < 1 && sink->on_segment) {
                // With view code 0 the box coordinates serve directly as x and y of the point,
                // which is why other views do not take this branch. A box of 0.4 by 0.2 units at 2
                // pixels per unit measures 0.8 pixels and becomes a dot.
                const Vec3 c{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2, 0};
                sink->on_segment(colour, selected, index, sink->user, c, c);
                return;
            }
        }
    }
    // Inside a block an attribute definition is a template for the values of each insert. Just the
    // constant ones, bit 2 of group 70, are drawn as they stand.
    if (e->type == ENTITY_ATTDEF && depth > 0 && e->preserved && !(std::atoi(group_text(e, 70, "0")) & 2))
        return;
    // A top-level ATTRIB is reported under the index of the INSERT that owns it, named by the
    // handle in group 330, so that a pick on the text leads to the insert. Without a known owner
    // it keeps its own index.
    if (e->type == ENTITY_ATTRIB && depth == 0 && e->preserved) {
        uint64_t handle = dxf_handle_parse(group_text(e, 330, "0"));
        int64_t owner = -1;
        // On an indexed walk the spatial index is asked first. The owner table, which needs a scan
        // of the whole list, is the fallback when the index has no answer.
        if (!indexed || !spatial_index_owner(d, handle, &owner)) {
            if (!owners->built)
                owner_table_build(owners, list);
            owner = owner_table_find(owners, handle);
        }
        if (owner >= 0) {
            index = (uint64_t)owner;
            // The text follows the selection of its insert, not its own flag.
            if (!inherited_selected)
                selected = list->items[owner].selected ? 1 : 0;
        }
    }

    // From here to the restoring lines at the end there must be no return: the sink is shared by
    // the whole walk, and a skipped restore would pass this entity's state on to its siblings.
    const LinetypeRecord *saved_linetype = sink->linetype;
    double saved_scale = sink->linetype_scale;
    double saved_phase = sink->dash_phase;
    int32_t saved_layer = sink->layer_index;
    const MaterialRecord *saved_material = sink->layer_material;
    double saved_lineweight = sink->lineweight_mm;

    // An entity on layer 0 inside a block takes the layer of the insert, which is the value
    // already in the sink.
    if (!(depth > 0 && layer == 0))
        sink->layer_index = layer;
    if (sink->layer_index >= 0 && (uint64_t)sink->layer_index < d->layer_count)
        sink->layer_material = &d->layers[sink->layer_index].material;

    if (sink->apply_linetypes) {
        const LinetypeRecord *pattern = nullptr;
        double scale = 1;
        bool inherit = depth > 0 && layer == 0;
        if (!inherit && lr && !walk->layer_linetypes) {
            walk->layer_linetypes = (int32_t *)mem_calloc_checked(d->layer_count, sizeof(int32_t));
            walk->layer_byblock = (uint8_t *)mem_calloc_checked(d->layer_count, 1);
        }
        if (!inherit && lr && !walk->layer_linetypes[layer]) {
            // The layer's linetype looked up once for the walk.
            walk->layer_byblock[layer] = str_compare_nocase(lr->linetype, "BYBLOCK") == 0 ? 1 : 0;
            // Stored plus 2 so that a lookup result of -1 becomes 1 and stays distinct from 0,
            // which means not looked up yet.
            walk->layer_linetypes[layer] = linetype_lookup(d, lr->linetype) + 2;
        }
        // A BYBLOCK layer hands on the insert's linetype inside a block. At the top level there is
        // nothing to inherit and the pattern stays null.
        if (!inherit && lr && walk->layer_byblock[layer]) {
            inherit = depth > 0;
        } else if (!inherit && lr) {
            int32_t lt = walk->layer_linetypes[layer] - 2;
            pattern = lt >= 0 ? &d->linetypes[lt] : nullptr;
            scale = d->ltscale;
        }
        if (inherit) {
            // The saved values are those the enclosing insert set for its contents, including its
            // own scale.
            pattern = saved_linetype;
            scale = saved_scale;
        }
        // Scales multiply down the nesting. With a drawing scale of 10, an insert of 2 and an
        // inheriting entity of 0.5, the insert gets 20 and the entity 10.
        if (e->linetype_scale > 0)
            scale *= e->linetype_scale;
        if (e->type == ENTITY_TEXT || e->type == ENTITY_POINT || e->type == ENTITY_DIMENSION ||
            e->type == ENTITY_HATCH)
            pattern = nullptr;
        if (pattern && e->type == ENTITY_LINE) {
            double period = 0;
            for (int32_t k = 0; k < pattern->dash_count && k < kMaxDashes; k++)
                period += std::fabs(pattern->dashes[k]);
            // A line shorter than one full pattern is drawn solid. A period of 0.75 at scale 10 is
            // 7.5, so a line of length 5 loses its pattern. The length is taken after the
            // transform, as it appears in the drawing.
            double length = vec3_distance(xform_apply(&x, e->p0), xform_apply(&x, e->p1));
            if (period * scale > length)
                pattern = nullptr;
        }
        sink->linetype = pattern;
        sink->linetype_scale = scale;
        // Each entity starts its pattern from the beginning and does not continue the previous
        // one.
        sink->dash_phase = 0;
    }

    if (sink->on_lineweight) {
        double mm;
        // Zero and above are hundredths of a millimetre, so 50 gives 0.5 mm. The code -1 takes the
        // layer's width and -2 that of the insert.
        if (e->lineweight >= 0)
            mm = e->lineweight / 100.0;
        else if (e->lineweight == -1)
            mm = layer_lineweight(walk, sink->layer_index, saved_lineweight, depth);
        else if (e->lineweight == -2 && depth > 0)
            mm = saved_lineweight;
        else
            mm = kDefaultLineweightMm;
        // Has to be set before the recursion below, where the block's entities read it as the
        // width of their insert.
        sink->lineweight_mm = mm;
        sink->on_lineweight(colour, sink->user, mm);
    }

    if (e->type == ENTITY_INSERT) {
        // In this mode a heavy block is shown by its box edges and its contents are not walked.
        if (block && walk->insert_boxes && block_box && block_box->weight > kBlockBoxWeightLimit) {
            draw_block_box(sink, block_box, colour, selected, index, composed);
        } else if (block) {
            bool draw = true;
            // Repeats are dropped on culling walks alone; other sinks receive each placement.
            // Lighter blocks skip the record, as drawing them again is cheap.
            if (sink->cull && block_box && block_box->weight > kBlockBoxWeightLimit) {
                PlacedBlock p{};
                p.block = block;
                std::memcpy(p.m, composed.m, sizeof p.m);
                // Linetype, scale, lineweight and layer are read from the sink, so the record must
                // be made after the state above has been set for this insert.
                p.linetype = sink->linetype;
                p.linetype_scale = sink->linetype_scale;
                p.lineweight_mm = sink->lineweight_mm;
                p.index = index;
                p.colour = colour;
                p.layer_index = sink->layer_index;
                p.selected = selected;
                draw = placed_add(walk, p);
            }
            // One level deeper. The depth limit in render_walk_list ends the recursion when a
            // block contains itself.
            if (draw)
                render_walk_list(walk, &block->entities, colour, selected, index, composed, depth + 1);
        }
    } else {
        render_entity_by_type(walk, e, colour, selected, index, x, depth);
    }

    // The sink is told of the old width as well, since it may keep its own pen state beside the
    // field.
    if (sink->on_lineweight) {
        sink->lineweight_mm = saved_lineweight;
        sink->on_lineweight(colour, sink->user, saved_lineweight);
    }
    sink->layer_index = saved_layer;
    sink->layer_material = saved_material;
    sink->linetype = saved_linetype;
    sink->linetype_scale = saved_scale;
    sink->dash_phase = saved_phase;
}

}  // namespace

// Returns false once the walk has been stopped, and that stays so for the rest of the walk. A null
// or empty list and one beyond the depth limit count as done and return true.
bool render_walk_list(RenderWalk *walk, const EntityList *list, int32_t inherited_colour, uint8_t inherited_selected,
                      uint64_t top_index, const Xform &x, int32_t depth)
{
    if (walk->stopped)
        return false;
    if (depth >= kRenderMaxDepth || !list || list->count == 0)
        return true;
    // One table for each list, because its entries are indices into that list. It allocates
    // nothing until an ATTRIB needs it.
    OwnerTable owners{};
    for (uint64_t i = 0; i < list->count; i++) {
        // Asked before each record at each depth, so that a long walk can be stopped inside a
        // large block too.
        if (!file_op_check(nullptr, 0)) {
            walk->stopped = true;
            break;
        }
        walk_record(walk, list, i, inherited_colour, inherited_selected, top_index, x, depth, &owners, false);
        // The stop may have come from a nested list, so the flag is tested again after the record.
        if (walk->stopped)
            break;
    }
    std::free(owners.keys);
    std::free(owners.slots);
    return !walk->stopped;
}

// Draws the chosen top-level records in the order given. The indices must refer to the drawing's
// own entity list, because ATTRIB owners are looked up through its spatial index. Indices beyond
// the list are skipped.
bool render_walk_indices(RenderWalk *walk, const EntityList *list, const uint64_t *indices, uint64_t count)
{
    if (walk->stopped)
        return false;
    Xform identity;
    xform_identity(&identity);
    OwnerTable owners{};
    for (uint64_t k = 0; k < count; k++) {
        if (!file_op_check(nullptr, 0)) {
            walk->stopped = true;
            break;
        }
        if (indices[k] < list->count)
            walk_record(walk, list, indices[k], 0, 0, 0, identity, 0, &owners, true);
        if (walk->stopped)
            break;
    }
    std::free(owners.keys);
    std::free(owners.slots);
    return !walk->stopped;
}

// Runs a walk of its own, so its caches live for this one call. Many small calls on one drawing
// build them again each time.
void render_entity_list(const Drawing *d, const EntityList *list, RenderSink *sink, int32_t colour,
                        uint8_t selected, uint64_t index, Xform x, int32_t depth)
{
    RenderWalk walk;
    render_walk_begin(&walk, d, sink);
    render_walk_list(&walk, list, colour, selected, index, x, depth);
    render_walk_end(&walk);
}

// The entity is wrapped in a list on the stack, so the sink receives index 0 for it, and an ATTRIB
// drawn this way finds no owner.
void render_entity(const Drawing *d, const EntityRecord *e, RenderSink *sink, Xform x)
{
    EntityListOfOne one;
    render_entity_list(d, entity_list_of_one(&one, e), sink, 0, 0, 0, x, 0);
}

namespace {

constexpr double kNodeTolerance = 1e-6;
// An int64_t reaches about 9.2e18, so the cast and the steps to neighbouring cells stay in range.
// With the tolerance above, coordinates from about 4e12 on go to the far list.
constexpr double kNodeCellLimit = 4e18;  // cell indices beyond this go to the far list

// Nodes hashed by cells of the node tolerance, so that merging stays linear.
struct NodeGrid {
    int64_t *cell_keys;   // 3 per slot
    uint64_t *heads;      // node index + 1 per slot, 0 empty
    uint64_t *next;       // per node: the next node of its cell + 1
    uint64_t slot_count;  // power of two
    uint64_t *far;        // nodes whose cell cannot be computed (huge or not finite)
    uint64_t far_count;
};

// The capacity is the largest number of nodes that may be added, as it sizes the chain and far
// arrays without a later check. On false some arrays may be allocated, so the caller has to free
// the grid in either case.
bool node_grid_init(NodeGrid *g, uint64_t capacity)
{
    g->slot_count = table_size_for(capacity);
    g->cell_keys = (int64_t *)std::calloc(g->slot_count * 3, sizeof(int64_t));
    g->heads = (uint64_t *)std::calloc(g->slot_count, sizeof(uint64_t));
    g->next = (uint64_t *)std::calloc(capacity, sizeof(uint64_t));
    g->far = (uint64_t *)std::calloc(capacity, sizeof(uint64_t));
    return g->cell_keys && g->heads && g->next && g->far;
}

void node_grid_free(NodeGrid *g)
{
    std::free(g->cell_keys);
    std::free(g->heads);
    std::free(g->next);
    std::free(g->far);
}

bool node_cell(Vec3 p, int64_t cell[3])
{
    // Floor keeps cells equally wide across zero: 2.5e-6 falls in cell 2 and -0.5e-6 in cell -1,
    // where a plain cast would give 0.
    double c[3] = {std::floor(p.x / kNodeTolerance), std::floor(p.y / kNodeTolerance),
                   std::floor(p.z / kNodeTolerance)};
    for (int k = 0; k < 3; k++) {
        // Written as a negated comparison so that a NaN is rejected too.
        if (!(std::fabs(c[k]) < kNodeCellLimit))
            return false;
        cell[k] = (int64_t)c[k];
    }
    return true;
}

// Gives the slot of the cell or, when it is not there, the empty slot where it belongs, which
// node_grid_add then fills.
uint64_t node_slot(const NodeGrid *g, const int64_t cell[3], bool *found)
{
    uint64_t h = hash_handle((uint64_t)cell[0] * 73856093u ^ (uint64_t)cell[1] * 19349663u ^
                             (uint64_t)cell[2] * 83492791u);
    uint64_t k = h & (g->slot_count - 1);
    while (g->heads[k]) {
        const int64_t *key = &g->cell_keys[3 * k];
        if (key[0] == cell[0] && key[1] == cell[1] && key[2] == cell[2]) {
            *found = true;
            return k;
        }
        k = (k + 1) & (g->slot_count - 1);
    }
    *found = false;
    return k;
}

// A cell is as wide as the tolerance, so a node near p lies in p's cell or one of the 26 around
// it. The exact distance is still tested, since neighbours can be further apart than the
// tolerance.
bool node_grid_near(const NodeGrid *g, const Vec3 *nodes, Vec3 p)
{
    for (uint64_t k = 0; k < g->far_count; k++)
        if (vec3_distance(nodes[g->far[k]], p) <= kNodeTolerance)
            return true;
    int64_t cell[3];
    if (!node_cell(p, cell))
        return false;
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                int64_t c[3] = {cell[0] + dx, cell[1] + dy, cell[2] + dz};
                bool found;
                uint64_t slot = node_slot(g, c, &found);
                if (!found)
                    continue;
                for (uint64_t i = g->heads[slot]; i; i = g->next[i - 1])
                    if (vec3_distance(nodes[i - 1], p) <= kNodeTolerance)
                        return true;
            }
    return false;
}

// Does not look for duplicates, so node_grid_near has to be asked first. The node must already be
// written at index, because its position is read from the array.
void node_grid_add(NodeGrid *g, const Vec3 *nodes, uint64_t index)
{
    int64_t cell[3];
    if (!node_cell(nodes[index], cell)) {
        g->far[g->far_count++] = index;
        return;
    }
    bool found;
    uint64_t slot = node_slot(g, cell, &found);
    if (!found) {
        g->cell_keys[3 * slot] = cell[0];
        g->cell_keys[3 * slot + 1] = cell[1];
        g->cell_keys[3 * slot + 2] = cell[2];
    }
    // Puts the node at the head of its cell's chain. Links hold index + 1, so 0 ends the chain.
    g->next[index] = g->heads[slot];
    g->heads[slot] = index + 1;
}

}  // namespace

// Gathers the distinct end points of the member lines. Both output arrays need room for two
// entries per entity of the drawing. False means that memory ran out, and count is then left
// unset.
bool analysis_nodes_build(const Drawing *d, const RenderSink *sink, Vec3 *nodes, const EntityRecord **owners,
                          uint64_t *count)
{
    const EntityList *list = &d->entities;
    NodeGrid grid{};
    // Two ends per line, plus one so that an empty drawing does not ask for zero bytes, for which
    // calloc may return null and look like a failure.
    if (!node_grid_init(&grid, 2 * list->count + 1)) {
        node_grid_free(&grid);
        return false;
    }
    uint64_t n = 0;
    for (uint64_t i = 0; i < list->count; i++) {
        const EntityRecord *e = &list->items[i];
        if (e->type != ENTITY_LINE)
            continue;
        // A layer known to have a profile makes each line on it a member without a further lookup.
        // The sink's profiles should therefore be set before this call.
        bool member = e->layer >= 0 && (uint64_t)e->layer < sink->qora_profile_count && sink->qora_profiles &&
                      sink->qora_profiles[e->layer];
        if (!member && !qora_member_profile(d, e))
            continue;
        for (Vec3 p : {e->p0, e->p1}) {
            // Compared with kept nodes alone, so merging does not creep along a chain. After a
            // node at 0, a point at 0.9e-6 is dropped, while one at 1.8e-6 becomes a new node.
            if (node_grid_near(&grid, nodes, p))
                continue;
            nodes[n] = p;
            // The owner is the first line to reach the node; later lines that meet there are not
            // recorded.
            owners[n] = e;
            node_grid_add(&grid, nodes, n);
            n++;
        }
    }
    node_grid_free(&grid);
    *count = n;
    return true;
}

namespace {

// Profiles per layer and analysis nodes, as the overlay expects them in the sink.
void prepare_analysis(const Drawing *d, RenderSink *sink, BlockDefinition ***profiles_out, Vec3 **nodes_out,
                      const EntityRecord ***node_entities_out)
{
    const EntityList *list = &d->entities;
    if (d->block_count > 0) {
        // At least one slot, as calloc may return null for none.
        uint64_t slots = d->layer_count ? d->layer_count : 1;
        BlockDefinition **profiles = (BlockDefinition **)std::calloc(slots, sizeof(BlockDefinition *));
        if (profiles) {
            for (uint64_t i = 0; i < list->count; i++) {
                const EntityRecord *e = &list->items[i];
                // The first entity that yields a profile decides for its layer. Entities without
                // one leave the entry null, and the next on that layer is tried.
                if (e->layer < 0 || (uint64_t)e->layer >= d->layer_count || profiles[e->layer])
                    continue;
                profiles[e->layer] = qora_member_profile(d, e);
            }
            // Set before the nodes are built, because analysis_nodes_build reads them from the
            // sink.
            sink->qora_profiles = profiles;
            sink->qora_profile_count = d->layer_count;
            *profiles_out = profiles;
        }
    }
    if (!qora_view_switch(d, "QORA_V_NODES", 0))
        return;
    uint64_t n = list->count;
    // Keeps 2n + 1 entries of Vec3 within SIZE_MAX. The pointer array has smaller elements and is
    // covered by the same test.
    if (n > (SIZE_MAX / sizeof(Vec3) - 1) / 2)
        return;
    Vec3 *nodes = (Vec3 *)std::malloc((2 * n + 1) * sizeof(Vec3));
    const EntityRecord **owners = (const EntityRecord **)std::malloc((2 * n + 1) * sizeof(EntityRecord *));
    if (!nodes || !owners) {
        std::free(nodes);
        std::free(owners);
        return;
    }
    uint64_t count = 0;
    if (!analysis_nodes_build(d, sink, nodes, owners, &count)) {
        std::free(nodes);
        std::free(owners);
        return;
    }
    // The sink borrows the arrays. The caller frees them through the out parameters after the
    // walk.
    sink->qora_nodes = nodes;
    sink->qora_node_entities = owners;
    sink->qora_node_count = count;
    *nodes_out = nodes;
    *node_entities_out = owners;
}

}  // namespace

// Walks just the candidates of the spatial index. False means that nothing was drawn and the
// caller has to walk the whole drawing.
bool render_drawing_within(const Drawing *d, RenderSink *sink, double xmin, double ymin, double xmax, double ymax,
                           double margin)
{
    // Analysis overlays draw from the whole drawing (node numbers, load scales): walk everything.
    if (!sink->query_only && (spatial_index_has_analysis(d) || qora_nodal_loads_present(d)))
        return false;
    SpatialCandidates candidates{};
    if (!spatial_index_query_view(d, sink->view_code, xmin, ymin, xmax, ymax, margin, &candidates)) {
        spatial_candidates_free(&candidates);
        return false;
    }
    RenderWalk walk;
    render_walk_begin(&walk, d, sink);
    // Must run before the candidates are freed, as the walk reads their indices directly.
    render_walk_indices(&walk, &d->entities, candidates.items, candidates.count);
    render_walk_end(&walk);
    // Entities the index left out do not reach the walk, so they are added here to those it culled
    // itself.
    if (sink->cull)
        sink->culled_count += d->entities.count - candidates.count;
    spatial_candidates_free(&candidates);
    return true;
}

void render_drawing(const Drawing *d, RenderSink *sink)
{
    if (sink->cull && sink->view_box_test) {
        // Beyond the walk's own 16-pixel culling margin: lineweights and markers drawn in pixels.
        double margin = 32.0 / std::fmax(sink->pixels_per_unit, 1e-12);
        const double *v = sink->view_box;
        // Without a usable index the code goes on to the full walk below, which culls entity by
        // entity.
        if (render_drawing_within(d, sink, v[0], v[1], v[2], v[3], margin))
            return;
    }
    render_drawing_boxed(d, sink, false);
}

void render_drawing_boxed(const Drawing *d, RenderSink *sink, bool insert_boxes)
{
    // The sink's analysis fields are saved because prepare_analysis overwrites them with arrays
    // that live for this call alone.
    BlockDefinition **saved_profiles = sink->qora_profiles;
    uint64_t saved_profile_count = sink->qora_profile_count;
    Vec3 *saved_nodes = sink->qora_nodes;
    const EntityRecord **saved_node_entities = sink->qora_node_entities;
    uint64_t saved_node_count = sink->qora_node_count;
    BlockDefinition **profiles = nullptr;
    Vec3 *nodes = nullptr;
    const EntityRecord **node_entities = nullptr;
    // A query-only walk leaves the sink's analysis fields as the caller set them.
    if (!sink->query_only)
        prepare_analysis(d, sink, &profiles, &nodes, &node_entities);
    Xform identity;
    xform_identity(&identity);
    RenderWalk walk;
    render_walk_begin(&walk, d, sink);
    walk.insert_boxes = insert_boxes;
    render_walk_list(&walk, &d->entities, 0, 0, 0, identity, 0);
    render_walk_end(&walk);
    // Put back before the arrays are freed, so that the sink is not left pointing at released
    // memory.
    sink->qora_profiles = saved_profiles;
    sink->qora_profile_count = saved_profile_count;
    sink->qora_nodes = saved_nodes;
    sink->qora_node_entities = saved_node_entities;
    sink->qora_node_count = saved_node_count;
    std::free(profiles);
    std::free(nodes);
    std::free(node_entities);
}

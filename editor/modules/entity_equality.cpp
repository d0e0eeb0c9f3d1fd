// Whole-record equality of entities and drawings, so that a module write which changes any
// field (normal, scales, dimension, hatch, image, viewport, material, settings) is never lost.
#include <cstdlib>
#include <cstring>

#include "model/drawing.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/pline_fit.h"
#include "modules/api_entity.h"

namespace {

// Compares entities, their attached data and whole drawings by value, stopping at the first
// difference. The small helpers at the top feed entity_records_equal, which entity_lists_equal
// applies pair by pair; hatches and preserved records hold entity lists of their own, so the
// comparison recurses through them. Counts are compared before the arrays they measure, because
// the loops index both sides with one count. In text fields a null pointer and an empty string
// count as the same.
bool text_equal(const char *a, const char *b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool vec_equal(const Vec3 &a, const Vec3 &b)
{
    // The comparison is exact, without a tolerance: 0.0 equals -0.0, and a NaN differs even from
    // itself, so a record with a NaN counts as changed.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// There is only one count, so the caller must already know that both arrays hold n vertices.
bool vertices_equal(const Vertex4 *a, const Vertex4 *b, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z || a[i].w != b[i].w) return false;
    return true;
}

bool groups_equal(const DxfGroupList &a, const DxfGroupList &b)
{
    if (a.count != b.count) return false;
    // Order matters: the same groups in another sequence are unequal.
    for (uint64_t i = 0; i < a.count; ++i)
        if (a.items[i].code != b.items[i].code || !text_equal(a.items[i].value, b.items[i].value)) return false;
    return true;
}

bool fit_equal(const PlineFitData *a, const PlineFitData *b)
{
    // When either pointer is null, the answer is true only if both are.
    if (!a || !b) return a == b;
    if (a->record_count != b->record_count || a->control_count != b->control_count || a->mode != b->mode ||
        a->linetype_generation != b->linetype_generation)
        return false;
    for (uint64_t i = 0; i < a->record_count; ++i) {
        const PlineVertexData &x = a->records[i], &y = b->records[i];
        if (x.start_width != y.start_width || x.end_width != y.end_width || x.tangent_angle != y.tangent_angle ||
            x.tangent_set != y.tangent_set)
            return false;
    }
    // The control counts were matched above, so one count serves both arrays.
    return vertices_equal(a->control, b->control, a->control_count);
}

bool hatch_equal(const HatchData *a, const HatchData *b)
{
    if (!a || !b) return a == b;
    if (!text_equal(a->name, b->name) || a->angle != b->angle || a->scale != b->scale || a->style != b->style ||
        a->pattern_type != b->pattern_type || a->solid != b->solid || !vec_equal(a->origin, b->origin) ||
        !vec_equal(a->x_axis, b->x_axis) || !vec_equal(a->y_axis, b->y_axis) ||
        a->loop_count != b->loop_count || a->line_count != b->line_count)
        return false;
    // Handles are left out here, so boundaries with the same content but renumbered entities still
    // match.
    for (uint64_t i = 0; i < a->loop_count; ++i)
        if (a->loops[i].flag != b->loops[i].flag || !entity_lists_equal(&a->loops[i].entities, &b->loops[i].entities, false))
            return false;
    for (uint64_t i = 0; i < a->line_count; ++i) {
        const HatchPatternLine &x = a->lines[i], &y = b->lines[i];
        if (x.angle != y.angle || x.origin_x != y.origin_x || x.origin_y != y.origin_y || x.delta_x != y.delta_x ||
            x.delta_y != y.delta_y || x.dash_count != y.dash_count)
            return false;
        // The dash counts are equal by now, so k stays within both arrays.
        for (uint64_t k = 0; k < x.dash_count; ++k)
            if (x.dashes[k] != y.dashes[k]) return false;
    }
    // The display entities take part too, so a hatch whose definition is unchanged but whose drawn
    // lines differ is unequal.
    return entity_lists_equal(&a->display, &b->display, false);
}

bool preserved_equal(const PreservedRecord *a, const PreservedRecord *b)
{
    if (!a || !b) return a == b;
    return text_equal(a->dxf_type, b->dxf_type) && a->verbatim == b->verbatim &&
           groups_equal(a->groups, b->groups) && entity_lists_equal(&a->owned_entities, &b->owned_entities, false);
}

// Every fixed field of the record, field by field (padding bytes never take part).
bool fixed_fields_equal(const EntityRecord *a, const EntityRecord *b)
{
// A new field in EntityRecord must be added to this list or to entity_records_equal, otherwise a
// change to it goes unnoticed. The selected flag is included, so selecting an entity makes it
// differ.
#define SAME(f) (a->f == b->f)
#define SAME_VEC(f) vec_equal(a->f, b->f)
    return SAME(type) && SAME(dxf_handle) && SAME(side->image_width) && SAME(side->image_height) && SAME(layer) && SAME(colour) &&
           SAME(linetype_scale) && SAME(lineweight) && SAME(selected) && SAME(closed) && SAME(text_moved) &&
           SAME_VEC(p0) && SAME_VEC(p1) && SAME_VEC(p2) && SAME(radius) && SAME(start_angle) && SAME(sweep) &&
           SAME(text_height) && SAME(rotation) && SAME(side->scale_x) && SAME(side->scale_y) && SAME(side->scale_z) &&
           SAME_VEC(side->def_point1) && SAME_VEC(side->def_point2) && SAME(side->dim_kind) && SAME(side->ordinate_x) && SAME_VEC(normal) &&
           SAME_VEC(side->dim_direction) && SAME_VEC(side->view_centre) && SAME_VEC(side->view_target) && SAME_VEC(side->view_direction) &&
           SAME(side->vp_width) && SAME(side->vp_height) && SAME(side->view_height) && SAME(side->view_twist) && SAME(side->vp_id) &&
           SAME(side->vp_status) && SAME(side->vp_flags) && SAME(vertex_count);
#undef SAME
#undef SAME_VEC
}

}  // namespace

bool entity_records_equal(const EntityRecord *a, const EntityRecord *b, bool compare_handles)
{
    // The fixed fields must come first: they include vertex_count, on which the vertices_equal
    // call below depends.
    if ((compare_handles && a->handle != b->handle) || !fixed_fields_equal(a, b)) return false;
    return text_equal(a->linetype, b->linetype) && text_equal(a->text, b->text) && text_equal(a->name, b->name) &&
           text_equal(a->style, b->style) && text_equal(a->side->image_path, b->side->image_path) &&
           vertices_equal(a->vertices, b->vertices, a->vertex_count) && fit_equal(a->fit, b->fit) &&
           hatch_equal(a->hatch, b->hatch) && preserved_equal(a->preserved, b->preserved);
}

bool entity_lists_equal(const EntityList *a, const EntityList *b, bool compare_handles)
{
    if (a->count != b->count) return false;
    // Entities are paired by position, so two lists with the same entities in another order are
    // unequal.
    for (uint64_t i = 0; i < a->count; ++i)
        if (!entity_records_equal(&a->items[i], &b->items[i], compare_handles)) return false;
    return true;
}

bool drawings_equal(const Drawing *a, const Drawing *b)
{
    // The loops below index both drawings with the counts of a, so these must match before
    // anything else is read.
    if (a->kept_count != b->kept_count || a->layer_count != b->layer_count || a->block_count != b->block_count)
        return false;
    for (uint64_t i = 0; i < a->kept_count; ++i) {
        const KeptRecord &x = a->kept_records[i], &y = b->kept_records[i];
        if (!text_equal(x.section, y.section) || !text_equal(x.table, y.table) || !groups_equal(x.groups, y.groups))
            return false;
    }
    // Every setting and fixed table (linetypes, styles, UCS, view, layouts) byte for byte.
    // Heap copies: a Drawing is large.
    Drawing *fa = static_cast<Drawing *>(std::malloc(sizeof(Drawing)));
    Drawing *fb = static_cast<Drawing *>(std::malloc(sizeof(Drawing)));
    // std::free accepts null, so this also covers the case where only one allocation failed.
    if (!fa || !fb) {
        std::free(fa);
        std::free(fb);
        return false;  // unknown counts as changed
    }
    // These are raw byte images, not drawings of their own. The pointers inside still belong to a
    // and b, so the copies are given back with plain std::free and nothing they point at is
    // released.
    std::memcpy(static_cast<void *>(fa), a, sizeof(Drawing));
    std::memcpy(static_cast<void *>(fb), b, sizeof(Drawing));
    Drawing *both[2] = {fa, fb};
    // Equal drawings keep their arrays at different addresses, so the pointers are blanked in both
    // images before the byte comparison. A new pointer member of Drawing must be blanked here as
    // well and compared by content elsewhere in this function.
    for (Drawing *d : both) {
        std::memset(static_cast<void *>(&d->entities), 0, sizeof d->entities);
        d->layers = nullptr;
        d->blocks = nullptr;
        d->kept_records = nullptr;
        // The layer-name hash is a lookup cache, not drawing content.
        d->layer_slots = nullptr;
        d->layer_slot_count = 0;
        d->layer_slots_of = nullptr;
        d->layer_slots_indexed = 0;
    }
    // Padding and bytes behind the end of a fixed string count too, so the test can report a
    // difference that has no meaning, but it misses no changed setting.
    bool same = std::memcmp(static_cast<const void *>(fa), static_cast<const void *>(fb), sizeof(Drawing)) == 0;
    std::free(fa);
    std::free(fb);
    if (!same) return false;
    // Layers are compared as raw bytes in table order. The count test keeps null arrays away from
    // memcmp.
    if (a->layer_count && std::memcmp(a->layers, b->layers, a->layer_count * sizeof(LayerRecord)) != 0) return false;
    if (!entity_lists_equal(&a->entities, &b->entities)) return false;
    for (uint64_t i = 0; i < a->block_count; ++i) {
        const BlockDefinition &x = a->blocks[i], &y = b->blocks[i];
        if (!text_equal(x.name, y.name) || !vec_equal(x.base_point, y.base_point) ||
            !entity_lists_equal(&x.entities, &y.entities))
            return false;
    }
    return true;
}

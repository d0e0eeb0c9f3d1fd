// ARRAY.
#include "ops/array.h"

#include <cmath>
#include <vector>

#include "app/document.h"
#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/kept_records.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "ops/selection_transform.h"

namespace {

constexpr const char *kPolarMessage = "Polar array: 2..10000 items and a nonzero fill angle from -360 to 360.";
constexpr const char *kRectangularMessage =
    "Rectangular array: valid rows/columns, at most 10000 cells, nonzero active spacings.";
constexpr const char *kCopiesMessage = "Array must create copies, with at most 1000000 new entities.";

bool finite3(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

bool selection_array(Drawing *d, const ArraySettings *s, char *msg, size_t msg_size)
{
    EntityList *space = &d->entities;
    std::vector<uint64_t> members;
    for (uint64_t i = 0; i < space->count; ++i) {
        const EntityRecord *e = &space->items[i];
        if (!e->selected) continue;
        if (e->layer >= 0 && (uint64_t)e->layer < d->layer_count &&
            (!d->layers[e->layer].on || d->layers[e->layer].locked))
            continue;
        members.push_back(i);
    }
    if (members.empty()) return edit_fail(msg, msg_size, "Select visible, unlocked objects before Array.");
    const EntityRecord *last = &space->items[members.back()];
    const Vec3 reference =
        last->vertex_count ? Vec3{last->vertices[0].x, last->vertices[0].y, last->vertices[0].z} : last->p0;
    uint64_t items;
    if (s->polar) {
        if (s->count < 2 || s->count > kArrayMaxItems || !std::isfinite(s->fill_angle) ||
            std::fabs(s->fill_angle) < 1e-10 || std::fabs(s->fill_angle) > 360 || !finite3(s->centre))
            return edit_fail(msg, msg_size, kPolarMessage);
        items = (uint64_t)s->count;
    } else {
        if (s->rows < 1 || s->rows > kArrayMaxItems || s->columns < 1 || s->columns > kArrayMaxItems ||
            (int64_t)s->rows * s->columns > kArrayMaxItems || !std::isfinite(s->row_spacing) ||
            !std::isfinite(s->column_spacing))
            return edit_fail(msg, msg_size, kRectangularMessage);
        if (s->rows == 1 && s->columns == 1) return edit_fail(msg, msg_size, kCopiesMessage);
        if ((s->rows > 1 && std::fabs(s->row_spacing) < 1e-10) ||
            (s->columns > 1 && std::fabs(s->column_spacing) < 1e-10))
            return edit_fail(msg, msg_size, kRectangularMessage);
        items = (uint64_t)s->rows * (uint64_t)s->columns;
    }
    if ((uint64_t)members.size() * (items - 1) > kArrayMaxCopies) return edit_fail(msg, msg_size, kCopiesMessage);

    const bool full_circle = std::fabs(std::fabs(s->fill_angle) - 360) <= 1e-9;
    const double step = s->polar ? (full_circle ? s->fill_angle / s->count : s->fill_angle / (s->count - 1)) : 0;
    const Vec3 column_dir = vec3_length(s->column_direction) <= 1e-10 ? Vec3{1, 0, 0} : s->column_direction;
    const Vec3 row_dir = vec3_length(s->row_direction) <= 1e-10 ? Vec3{0, 1, 0} : s->row_direction;
    XdictionaryCloneBatch batch;
    xdictionary_clone_batch_begin(&batch, d, d);
    for (uint64_t t = 1; t < items; ++t) {
        Xform x;
        if (s->polar) {
            x = xform_insert_2d(1, 1, (double)t * step, s->centre, s->centre);
            if (!s->rotate_items) x = xform_translation(vec3_sub(xform_apply(&x, reference), reference));
        } else {
            const double col = (double)(t % (uint64_t)s->columns), row = (double)(t / (uint64_t)s->columns);
            x = xform_translation(vec3_add(vec3_scale(col * s->column_spacing, column_dir),
                                           vec3_scale(row * s->row_spacing, row_dir)));
        }
        for (uint64_t i : members) {
            EntityRecord c = entity_clone_transformed(&space->items[i], x);
            xdictionary_clone_batch(&batch, &c);
            c.selected = 0;
            entity_list_append_new(space, c);
        }
    }
    xdictionary_clone_batch_end(&batch);
    d->change_stamp++;
    return edit_ok(msg, msg_size);
}

bool doc_array_apply(Document *doc, const ArraySettings *settings, char *msg, size_t msg_size)
{
    Drawing *c = drawing_clone(&doc->drawing);
    if (!selection_array(c, settings, msg, msg_size)) {
        drawing_release(c);
        return false;
    }
    document_adopt_drawing(doc, c);
    return true;
}

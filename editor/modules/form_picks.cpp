// Picking for point, entity and selection fields: the pick of one point or entity, window and
// crossing selection into the selection being built, and leaving a pick.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/document.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "modules/host_api.h"
#include "modules/module_forms.h"
#include "modules/value.h"
#include "view/pick.h"
#include "view/select_window.h"
#include "view/view_commands.h"

namespace {

// Upper bound on references in the selection being built. The single pick and the window selection
// both test it before appending, so the count can reach 65535 but never pass it.
constexpr uint64_t kMaxPickSelection = 65535;

bool is_type(const FormFieldSlot *s, const char *t)
{
    return std::strcmp(s->type, t) == 0;
}

// Whether the entity passes the field's filter: type names compared without regard to case, a
// marked 3DFACE counting as SOLID, no filter passing all.
bool passes_filter(const FormFieldSlot *slot, const EntityRecord *e)
{
    // A missing filter, one that isn't an array and an empty array all let every entity through.
    // has_filter must keep the same three conditions, because nearest_matching relies on it to
    // skip the filtering.
    const Value *filter = form_key(slot->definition, "filter");
    if (!filter || filter->kind != VALUE_ARRAY || filter->u.array.count == 0) return true;
    const char *name = api_entity_type_name(e);
    size_t n = std::strlen(name);
    for (uint64_t i = 0; i < filter->u.array.count; ++i) {
        const Value *t = &filter->u.array.items[i];
        // The length test comes first so that a filter word which is only a prefix can't match:
        // "POLY" has 4 characters and fails against the 8 of "POLYLINE". Array items that aren't
        // strings are passed over.
        if (t->kind == VALUE_STRING && t->u.string.length == n && strncasecmp(t->u.string.data, name, n) == 0)
            return true;
    }
    return false;
}

bool has_filter(const FormFieldSlot *slot)
{
    const Value *filter = form_key(slot->definition, "filter");
    return filter && filter->kind == VALUE_ARRAY && filter->u.array.count > 0;
}

// The nearest entity passing the filter within the pick tolerance at the view-plane point, or -1.
int64_t nearest_matching(const Document *doc, const FormFieldSlot *slot, Vec3 cursor)
{
    const Drawing *d = &doc->drawing;
    double tolerance = view_pick_tolerance(doc);
    // Without a filter the drawing can be searched directly, which avoids copying its records.
    if (!has_filter(slot)) return drawing_nearest_entity(d, doc->view_code, tolerance, cursor);
    // A view of the drawing holding only the matching records (bitwise, owning nothing).
    uint64_t n = d->entities.count;
    // At least one element is requested, so an empty drawing doesn't ask for a zero-sized block.
    EntityRecord *items = static_cast<EntityRecord *>(mem_alloc_checked((n ? n : 1) * sizeof(EntityRecord)));
    uint64_t *index = static_cast<uint64_t *>(mem_alloc_checked((n ? n : 1) * sizeof(uint64_t)));
    uint64_t m = 0;
    for (uint64_t i = 0; i < n; ++i)
        if (passes_filter(slot, &d->entities.items[i])) {
            std::memcpy(&items[m], &d->entities.items[i], sizeof(EntityRecord));
            // index maps a position in the filtered array back to the drawing. If records 1 and 4
            // match, index holds {1, 4}, and a hit at position 1 is returned as 4.
            index[m++] = i;
        }
    Drawing view = *d;
    view.entities = entity_list_view(items, m);
    int64_t found = m ? drawing_nearest_entity(&view, doc->view_code, tolerance, cursor) : -1;
    int64_t result = found >= 0 ? int64_t(index[found]) : -1;
    entity_list_view_free(&view.entities);
    // Frees only the array. Pointers inside the copied records still belong to the drawing, so the
    // records must not be freed one by one.
    std::free(items);
    std::free(index);
    return result;
}

// Linear search by handle alone; the document id in the reference isn't compared. The position is
// written to at only on a match, and at may be null.
bool selection_has(const Value *sel, uint64_t handle, uint64_t *at)
{
    const EntityRef *refs = static_cast<const EntityRef *>(sel->u.refs.items);
    for (uint64_t i = 0; i < sel->u.refs.count; ++i)
        if (refs[i].handle == handle) {
            if (at) *at = i;
            return true;
        }
    return false;
}

// Makes the selection being built an entity reference list (empty when it was none).
void selection_ensure(FormInstance *form)
{
    if (form->pick_selection.kind == VALUE_ENTITY_REF_LIST) return;
    value_free(&form->pick_selection);
    // Only the kind is set here, so the code depends on value_free having left the item pointer
    // null and the count zero.
    form->pick_selection.kind = VALUE_ENTITY_REF_LIST;
}

// Grows the array by one reference. If realloc fails, the old array and count stay as they were,
// so the selection remains usable.
bool selection_append(Value *sel, EntityRef ref)
{
    EntityRef *grown = static_cast<EntityRef *>(std::realloc(sel->u.refs.items, (sel->u.refs.count + 1) * sizeof(EntityRef)));
    if (!grown) return false;
    grown[sel->u.refs.count++] = ref;
    sel->u.refs.items = grown;
    return true;
}

// Closes the gap by moving the later references down, which keeps their order. With 5 references
// and at 1, three are moved; for the last one, none are. at must be below the count, or the
// unsigned subtraction wraps. The array isn't shrunk.
void selection_remove(Value *sel, uint64_t at)
{
    EntityRef *refs = static_cast<EntityRef *>(sel->u.refs.items);
    std::memmove(&refs[at], &refs[at + 1], (sel->u.refs.count - at - 1) * sizeof(EntityRef));
    --sel->u.refs.count;
}

double segment_distance(Vec3 p, Vec3 a, Vec3 b)
{
    double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    // A zero-length segment would divide by zero, so t becomes 0 and the distance is measured to
    // a.
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(a.x + dx * t - p.x, a.y + dy * t - p.y);
}

Vec3 projected(int32_t view_code, const Vertex4 &v)
{
    return view_project(view_code, Vec3{v.x, v.y, v.z});
}

// Tests which side of each edge p lies on. Signs that agree mean inside, whichever way the
// triangle winds, and a zero counts for either side, so edges belong to it. With corners (0,0),
// (4,0), (0,4), the point (1,1) gives 4, 8, 4 and is inside; (5,1) gives 4 and -8 and is outside.
bool inside_triangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c)
{
    double d1 = (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
    double d2 = (p.x - c.x) * (b.y - c.y) - (b.x - c.x) * (p.y - c.y);
    double d3 = (p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y);
    bool negative = d1 < 0 || d2 < 0 || d3 < 0, positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// The sub-entity of a picked entity at the view-plane point: a polyline's vertex or segment, a
// face's face 1, a mesh's triangle.
void record_subentity(FormInstance *form, const Document *doc, const EntityRecord *e, Vec3 p)
{
    // Cleared first, so an entity type not handled below leaves no sub-entity from an earlier
    // pick.
    form->subentity_valid = 0;
    form->subentity_kind[0] = 0;
    int32_t view = doc->view_code;
    if (e->type == ENTITY_POLYLINE && e->vertex_count > 0) {
        double best = INFINITY;
        uint64_t at = 0;
        for (uint64_t i = 0; i < e->vertex_count; ++i) {
            Vec3 v = projected(view, e->vertices[i]);
            double dist = std::hypot(v.x - p.x, v.y - p.y);
            if (dist < best) best = dist, at = i;
        }
        // A vertex within tolerance wins over the segments, which would otherwise be at least as
        // near. A polyline with one vertex always reports it, since an open one has no segment to
        // fall back on.
        if (best <= view_pick_tolerance(doc) || e->vertex_count == 1) {
            std::strcpy(form->subentity_kind, "vertex");
        } else {
            // A closed polyline has one more segment, from the last vertex to the first. With 4
            // vertices, i = 3 pairs vertex 3 with (3 + 1) % 4 = 0.
            uint64_t segments = e->closed ? e->vertex_count : e->vertex_count - 1;
            best = INFINITY;
            for (uint64_t i = 0; i < segments; ++i) {
                double dist = segment_distance(p, projected(view, e->vertices[i]),
                                               projected(view, e->vertices[(i + 1) % e->vertex_count]));
                if (dist < best) best = dist, at = i;
            }
            std::strcpy(form->subentity_kind, "segment");
        }
        // The reported index counts from 1, for vertices, segments and faces alike.
        form->subentity_index = int64_t(at + 1);
        form->subentity_valid = 1;
    } else if (e->type == ENTITY_3DFACE) {
        std::strcpy(form->subentity_kind, "face");
        form->subentity_index = 1;
        form->subentity_valid = 1;
    } else if (e->type == ENTITY_MESH && e->vertex_count >= 3) {
        // Each three consecutive vertices form one triangle, and a remainder of one or two is
        // ignored.
        uint64_t triangles = e->vertex_count / 3, at = 0;
        double best = INFINITY;
        bool inside = false;
        for (uint64_t t = 0; t < triangles && !inside; ++t) {
            Vec3 a = projected(view, e->vertices[3 * t]), b = projected(view, e->vertices[3 * t + 1]),
                 c = projected(view, e->vertices[3 * t + 2]);
            // The first triangle in list order that contains the point is taken, without comparing
            // depth. If none does, the one with the nearest edge is used.
            if (inside_triangle(p, a, b, c)) {
                at = t;
                inside = true;
                break;
            }
            double dist = std::fmin(segment_distance(p, a, b), std::fmin(segment_distance(p, b, c), segment_distance(p, c, a)));
            if (dist < best) best = dist, at = t;
        }
        std::strcpy(form->subentity_kind, "face");
        form->subentity_index = int64_t(at + 1);
        form->subentity_valid = 1;
    }
}

void pick_end(FormInstance *form)
{
    form->pick_state = 0;
    value_free(&form->pick_selection);
}

}  // namespace

// Decodes pick_state: 0 means no pick, a positive value is the field index plus one, and a
// negative value means field 0. So 3 gives index 2. An index beyond the fields gives -1.
int32_t form_pick_field(const FormInstance *form)
{
    if (form->pick_state == 0) return -1;
    int32_t i = form->pick_state > 0 ? form->pick_state - 1 : 0;
    return i < form->field_count ? i : -1;
}

// Starts a pick, replacing the one in progress; an index out of range leaves that one untouched.
// The state set here is positive, so finishing such a pick doesn't submit the form and leaving it
// doesn't cancel it.
void form_pick_start(FormInstance *form, int32_t index)
{
    if (index < 0 || index >= form->field_count) return;
    form->pick_state = index + 1;
    value_free(&form->pick_selection);
    FormFieldSlot *slot = &form->slots[index];
    // A selection field continues from the references it already holds. If they can't be copied,
    // the pick starts with an empty selection.
    if (is_type(slot, "selection") && slot->value.kind == VALUE_ENTITY_REF_LIST &&
        value_copy(&form->pick_selection, &slot->value) != KV_OK)
        form->pick_selection = Value{};
}

// Handles one click, or with commit the confirmation that ends the pick. Points and entities
// finish on the first successful click, whereas a selection field gathers clicks until commit.
// Every error return before pick_end leaves the pick active, so the user can try again.
int32_t form_pick(FormInstance *form, bool commit, Vec3 point)
{
    int32_t i = form_pick_field(form);
    if (i < 0) return KV_E_INVALID_ARGUMENT;
    FormFieldSlot *slot = &form->slots[i];
    bool point_field = is_type(slot, "point"), entity_field = is_type(slot, "entity");
    bool selection_field = is_type(slot, "selection");
    if (!point_field && !entity_field && !selection_field) return KV_E_UNSUPPORTED;
    // Read now because pick_end resets pick_state to 0 before the decision to submit is made.
    bool submits = form->pick_state == -1;
    Document *doc = nullptr;
    if (commit) {
        if (selection_field) {
            selection_ensure(form);
            int32_t st = form_set_field_value(form, i, &form->pick_selection, true);
            // On failure the built selection is kept, since pick_end hasn't run.
            if (st != KV_OK) return st;
        } else if (slot->value.kind == VALUE_NULL && slot->required) {
            form_set_message(slot, "Select a matching entity");
            return KV_E_INVALID_ARGUMENT;
        }
    } else if (point_field) {
        Value v{};
        v.kind = VALUE_POINT;
        v.u.numbers[0] = point.x, v.u.numbers[1] = point.y, v.u.numbers[2] = point.z;
        int32_t st = form_set_field_value(form, i, &v, true);
        if (st != KV_OK) return st;
    } else {
        int32_t st = api_document(form->document_id, &doc);
        if (st != KV_OK) return st;
        // The search works in the view plane, while picked_point below keeps the point as it was
        // passed in.
        Vec3 cursor = view_project(doc->view_code, point);
        int64_t found = nearest_matching(doc, slot, cursor);
        if (found < 0) {
            // With ignore_misses a click on nothing succeeds without a message, and the pick stays
            // active.
            if (form_bool(slot->definition, "ignore_misses", false)) return KV_OK;
            form_set_message(slot, "Select a matching entity");
            return KV_E_NOT_FOUND;
        }
        const EntityRecord *e = &doc->drawing.entities.items[found];
        if (selection_field) {
            selection_ensure(form);
            Value *sel = &form->pick_selection;
            uint64_t at = 0;
            bool present = selection_has(sel, e->handle, &at);
            slot->message[0] = 0;
            // In remove mode a click on an entity that isn't selected changes nothing; in add
            // mode, neither does a click on one already selected. Handles therefore aren't added
            // twice.
            if (form->remove_from_selection) {
                if (present) selection_remove(sel, at);
            } else if (!present) {
                if (sel->u.refs.count >= kMaxPickSelection) {
                    form_set_message(slot, "Selection too large");
                    return KV_E_INVALID_ARGUMENT;
                }
                if (!selection_append(sel, EntityRef{form->document_id, e->handle})) return KV_E_OUT_OF_MEMORY;
            }
            return KV_OK;  // picking goes on
        }
        Value v{};
        v.kind = VALUE_ENTITY_REF;
        v.u.ref.document_id = form->document_id;
        v.u.ref.handle = e->handle;
        st = form_set_field_value(form, i, &v, true);
        if (st != KV_OK) return st;
        form->picked_point[0] = point.x, form->picked_point[1] = point.y, form->picked_point[2] = point.z;
        form->picked_valid = 1;
        record_subentity(form, doc, e, cursor);
    }
    slot->message[0] = 0;
    pick_end(form);
    if (submits) return form_submit(form, true);
    return KV_OK;
}

// Adds or removes all matching entities in the window as one step. The work is done on next, so a
// failure partway leaves pick_selection as it was. The pick remains active afterwards.
int32_t form_window_select(FormInstance *form, bool crossing, Vec3 a, Vec3 b)
{
    int32_t i = form_pick_field(form);
    if (i < 0 || !is_type(&form->slots[i], "selection")) return KV_E_INVALID_ARGUMENT;
    FormFieldSlot *slot = &form->slots[i];
    Document *doc = nullptr;
    int32_t st = api_document(form->document_id, &doc);
    if (st != KV_OK) return st;
    // The window selects on a copy of the records, so the drawing keeps its own selection.
    const Drawing *d = &doc->drawing;
    uint64_t n = d->entities.count;
    Drawing copy = *d;
    // Must come before selection_window, because until here copy.entities is still the drawing's
    // own list.
    copy.entities = entity_list_view_of(&d->entities);
    EntityChunks &items = copy.entities.items;
    selection_window(&copy, crossing, false, doc->view_code, view_project(doc->view_code, a),
                     view_project(doc->view_code, b));
    selection_ensure(form);
    Value next{};
    st = value_copy(&next, &form->pick_selection);
    if (st == KV_OK && next.kind != VALUE_ENTITY_REF_LIST) next.kind = VALUE_ENTITY_REF_LIST;
    // The loop stops at the first error, and doesn't run at all if the copy above failed.
    for (uint64_t k = 0; k < n && st == KV_OK; ++k) {
        if (!items[k].selected || !passes_filter(slot, &items[k])) continue;
        uint64_t at = 0;
        bool present = selection_has(&next, items[k].handle, &at);
        if (form->remove_from_selection) {
            if (present) selection_remove(&next, at);
        } else if (!present) {
            // The limit applies to the total, including references picked earlier. With 65530
            // held, the sixth new entity fails and none of the window's entities are kept.
            if (next.u.refs.count >= kMaxPickSelection) st = KV_E_INVALID_ARGUMENT;
            else if (!selection_append(&next, EntityRef{form->document_id, items[k].handle})) st = KV_E_OUT_OF_MEMORY;
        }
    }
    entity_list_view_free(&copy.entities);
    if (st != KV_OK) {
        value_free(&next);
        if (st == KV_E_INVALID_ARGUMENT) form_set_message(slot, "Selection too large");
        return st;
    }
    value_free(&form->pick_selection);
    // Ownership of the array passes to the form, so next must not be freed after this.
    form->pick_selection = next;
    slot->message[0] = 0;
    return KV_OK;
}

// Drops the selection being built without writing it to the field. As in form_pick, the state is
// read before pick_end clears it; -1 means that leaving the pick also cancels the form.
void form_pick_leave(FormInstance *form)
{
    bool cancels = form->pick_state == -1;
    pick_end(form);
    if (cancels) form_cancel(form);
}

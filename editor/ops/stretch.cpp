// STRETCH and window selection.
#include "ops/stretch.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/document.h"
#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/hatch_data.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "ops/hatch.h"
#include "ops/properties.h"
#include "ops/selection_transform.h"
#include "view/select_window.h"

namespace {

// The window holds min x, min y, max x, max y in view coordinates. Projected depth is not tested,
// so a point at any distance along the view direction can count as inside.
bool inside(const double *w, int32_t view_code, Vec3 p)
{
    Vec3 q = view_project(view_code, p);
    return q.x >= w[0] && q.x <= w[2] && q.y >= w[1] && q.y <= w[3];
}

// The test uses the projected point, but the displacement is added to the unprojected one, so disp
// is in the same space as the entity's own coordinates.
bool move_if_inside(const double *w, int32_t view_code, Vec3 *p, Vec3 d)
{
    if (!inside(w, view_code, *p)) return false;
    *p = vec3_add(*p, d);
    return true;
}

}  // namespace

bool entity_stretch(EntityRecord *e, const double *window, int32_t view_code, Vec3 disp)
{
    if (!window) {
        // The clone has to be made before the old record is destroyed, because it is built from
        // that record's data.
        EntityRecord c = entity_clone_transformed(e, xform_translation(disp));
        entity_destroy(e);
        *e = c;
        return true;
    }
    bool moved = false;
    if (e->type == ENTITY_HATCH && e->hatch) {
        // The hatch follows p0 alone: it either shifts its origin and is regenerated from there,
        // or stays put. Its vertices are not tested one by one.
        if (inside(window, view_code, e->p0)) {
            e->hatch->origin = vec3_add(e->hatch->origin, disp);
            char drop[128];
            hatch_regenerate(e, drop, sizeof drop);
            moved = true;
        }
    } else if (e->type == ENTITY_LINE) {
        // Both ends are tested before the results are combined. A single || expression would skip
        // p1 whenever p0 had moved.
        bool a = move_if_inside(window, view_code, &e->p0, disp);
        bool b = move_if_inside(window, view_code, &e->p1, disp);
        moved = a || b;
    } else if (e->vertex_count) {
        // Each vertex is decided on its own: with two of four inside, those two move, the others
        // stay, and the segments between them stretch.
        for (uint64_t k = 0; k < e->vertex_count; ++k) {
            Vertex4 &v = e->vertices[k];
            Vec3 p{v.x, v.y, v.z};
            if (!move_if_inside(window, view_code, &p, disp)) continue;
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            moved = true;
        }
    } else if (e->type == ENTITY_DIMENSION) {
        bool a = move_if_inside(window, view_code, &e->p0, disp);
        bool b = move_if_inside(window, view_code, &e->p1, disp);
        bool c = move_if_inside(window, view_code, &e->p2, disp);
        // edit() stands behind the conditions, so the writable side data is requested only when
        // the moved text or the dimension kind calls for this point.
        bool t = e->text_moved && move_if_inside(window, view_code, &e->side.edit()->def_point2, disp);
        bool r = (e->side->dim_kind == 5 || e->side->dim_kind == 8) && move_if_inside(window, view_code, &e->side.edit()->def_point1, disp);
        moved = a || b || c || t || r;
    } else {
        // What is left follows its p0, so a circle with its centre inside moves whole and keeps
        // its radius.
        moved = move_if_inside(window, view_code, &e->p0, disp);
    }
    return moved;
}

uint64_t selection_stretch(Drawing *d, const double *window, int32_t view_code, Vec3 disp)
{
    uint64_t changed = 0;
    EntityList *space = &d->entities;
    for (uint64_t i = 0; i < space->count; ++i) {
        EntityRecord *e = &space->items[i];
        if (!e->selected || !layer_index_editable(d, e->layer)) continue;
        if (entity_stretch(e, window, view_code, disp)) ++changed;
    }
    // The stamp rises once per call, however many entities moved, and stays the same when none
    // did.
    if (changed) d->change_stamp++;
    return changed;
}

bool doc_stretch(Document *doc, char *msg, size_t msg_size, Vec3 disp)
{
    // The finite tests are needed beside the length test, since a NaN length compares false with
    // 1e-10 and would pass.
    if (!std::isfinite(disp.x) || !std::isfinite(disp.y) || !std::isfinite(disp.z) || vec3_length(disp) < 1e-10)
        return edit_fail(msg, msg_size, "Specify a nonzero finite displacement.");
    // The stretch works on a clone, so a refusal just releases it and leaves the document's
    // drawing as it was.
    Drawing *c = drawing_clone(&doc->drawing);
    // Without a remembered crossing window a null window is passed, and the selected entities move
    // whole.
    const bool crossing = doc->stretch_window_set && doc->stretch_window_crossing;
    if (selection_stretch(c, crossing ? doc->stretch_window : nullptr, doc->stretch_window_view, disp) == 0) {
        drawing_release(c);
        return edit_fail(msg, msg_size, "No editable vertices inside the crossing window.");
    }
    document_adopt_drawing(doc, c);
    // The crossing window serves one stretch. Until another crossing drag, a further STRETCH moves
    // whole entities.
    doc->stretch_window_crossing = 0;
    return edit_ok(msg, msg_size);
}

void doc_select_window(Document *doc, bool crossing, bool add, Vec3 first_corner, Vec3 second_corner)
{
    Drawing *d = &doc->drawing;
    const int32_t view = doc->view_code;
    const Vec3 pa = view_project(view, first_corner), pb = view_project(view, second_corner);
    if (doc->selection_remove) {
        const uint64_t n = d->entities.count;
        std::vector<uint8_t> before(n);
        for (uint64_t i = 0; i < n; ++i) before[i] = d->entities.items[i].selected;
        // The flags are saved first because this call overwrites them; add is false so that they
        // show this window's hits and not the earlier selection.
        selection_window(d, crossing, false, view, pa, pb);
        for (uint64_t i = 0; i < n; ++i) {
            EntityRecord *e = &d->entities.items[i];
            // A selected entity that was hit becomes deselected, a selected one that was missed is
            // selected again, and an unselected one stays unselected.
            e->selected = before[i] ? !e->selected : 0;
        }
        return;
    }
    const bool trim_edges = doc->command_step == 0 && (str_compare_nocase(doc->command_name, "TRIM") == 0 ||
                                                       str_compare_nocase(doc->command_name, "EXTEND") == 0);
    if (trim_edges) {
        Drawing scratch;
        memcpy(&scratch, d, sizeof scratch);
        // The scratch drawing shares its pointers with the real one, so the layers are copied
        // before unlocking; otherwise the document's own layers would lose their locks. This lets
        // edges on locked layers be picked.
        std::vector<LayerRecord> layers(d->layers, d->layers + d->layer_count);
        for (LayerRecord &l : layers) l.locked = 0;
        scratch.layers = layers.data();
        selection_window(&scratch, crossing, add, view, pa, pb);
        d->entities = scratch.entities;  // the list record is shared; its flags changed in place
    } else {
        selection_window(d, crossing, add, view, pa, pb);
    }
    if (doc->command_step != 0 && str_compare_nocase(doc->command_name, "MATCHPROP") == 0) {
        matchprop_apply(doc, -1);
        return;
    }
    // Sorting the corners gives the order inside() relies on: projected corners (5,1) and (2,4)
    // are stored as 2, 1, 5, 4.
    doc->stretch_window[0] = std::fmin(pa.x, pb.x);
    doc->stretch_window[1] = std::fmin(pa.y, pb.y);
    doc->stretch_window[2] = std::fmax(pa.x, pb.x);
    doc->stretch_window[3] = std::fmax(pa.y, pb.y);
    doc->stretch_window_view = view;
    doc->stretch_window_crossing = crossing;
    doc->stretch_window_set = 1;
}

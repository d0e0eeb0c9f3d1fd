// A module hands an entity to the running command's step, as a pick in the drawing would.
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "ops/command_ops.h"
#include "output/section_properties.h"

// Offers an entity, named by its handle, to the step the running command is at, and answers with a
// KV_ code. The handle is resolved and the layer lock tested first, so those two refusals apply
// whatever the command is. Then the inquiry, surface, object selection and ROTATE3D axis cases are
// tried in that order, and the first that matches decides the result.
int32_t command_pick_entity(Document *doc, uint64_t handle)
{
    EntityList *space = &doc->drawing.entities;
    uint64_t index = space->count;
    for (uint64_t i = 0; i < space->count; ++i)
        if (space->items[i].handle == handle) {
            index = i;
            break;
        }
    if (index == space->count) return KV_E_ENTITY_GONE;
    EntityRecord *e = &space->items[index];
    const Drawing *d = &doc->drawing;
    if (d->layer_count) {
        // A layer index outside the table counts as layer 0: with 3 layers, an entity on layer 7
        // or -1 is tested against the lock of layer 0.
        int32_t layer = e->layer < 0 || (uint64_t)e->layer >= d->layer_count ? 0 : e->layer;
        if (d->layers[layer].locked) return KV_E_LAYER_LOCKED;
    }
    const char *c = doc->command_name;
    // AREA takes an entity only at step 10; at other steps the call falls through to the tests
    // below.
    if (command_is_inquiry(c) && !doc->inquiry_result_pending && (strcmp(c, "AREA") != 0 || doc->command_step == 10)) {
        SectionProperties section{};
        char msg[256];
        if (!section_properties_compute(d, e, strcmp(c, "LENGTH") != 0, &section, msg, sizeof msg, doc->ucs_origin,
                                        doc->ucs_x_axis, doc->ucs_y_axis))
            return KV_E_INVALID_ARGUMENT;
        doc->inquiry_entity = (int64_t)index;
        doc->inquiry_section = section;
        if (strcmp(c, "LENGTH") == 0)
            command_end(doc);
        else
            inquiry_keep_result(doc, &section);
        return KV_OK;
    }
    if (command_is_surface(c)) {
        if ((doc->command_step != 0 && doc->command_step != 4) || strcmp(c, "3DMESH") == 0) return KV_E_INVALID_ARGUMENT;
        return surface_pick_curve(doc, index) ? KV_OK : KV_E_INVALID_ARGUMENT;
    }
    if (doc->selecting_objects) {
        e->selected = doc->selection_remove ? 0 : 1;
        return KV_OK;
    }
    if (strcmp(c, "ROTATE3D") == 0 && doc->command_step == 10 &&
        (e->type == ENTITY_LINE || e->type == ENTITY_CIRCLE || e->type == ENTITY_ARC)) {
        doc->step_points[0] = e->p0;
        // A circle or arc gives the axis p0 to p0 plus normal: (2,3,0) with normal (0,0,1) yields
        // (2,3,0) and (2,3,1).
        doc->step_points[1] = e->type == ENTITY_LINE ? e->p1 : vec3_add(e->p0, e->normal);
        rotate_prompt(doc);
        return doc->pending_severity;
    }
    return KV_E_UNSUPPORTED;
}

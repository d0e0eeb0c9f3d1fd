// QLEADER: picked points, then a LEADER with its kept DXF record and an optional TEXT just
// above the last point, both in one undo step.
#include "ops/quick_leader.h"

#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "files/kept_groups.h"
#include "model/memory.h"
#include "model/style_record.h"
#include "model/text_codes.h"
#include "model/undo.h"
#include "ops/command_ops.h"
#include "ops/dimension_picks.h"
#include "ops/edit_commit.h"

// Collects picked points in the Document's point list and later turns them into a leader with an
// optional text. Each accepted point is also stored as the last point and sets the step to 1,
// while step 2 expects the annotation and refuses points. The creating method reads the same list,
// needs at least two points, and ends the command once the entities are added.
void qleader_pick_point(Document *doc, Vec3 point)
{
    if (doc->command_step == 2) {
        log_printf(doc, "Enter annotation text or press Enter for no text.");
        return;
    }
    command_push_point(doc, point);
    doc->step_points[4] = point;
    doc->command_step = 1;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "Next leader point (Enter for annotation):");
}

void leader_create(Document *doc, const char *annotation)
{
    if (doc->point_list_count < 2) return;
    Drawing *d = &doc->drawing;
    const StyleRecord *style = dimension_current_style(doc);
    const Vec3 z = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
    EntityRecord leader = entity_init(ENTITY_LEADER, d->current_layer);
    entity_set_vertex_count(&leader, doc->point_list_count);
    memcpy(leader.vertices, doc->point_list_items, sizeof(Vertex4) * doc->point_list_count);
    leader.normal = z;
    entity_set_style(&leader, style->name);
    leader.text_height = style->size * style->overall_scale;
    // The kept record is made before the snapshot, so a failure returns with the leader freed and
    // no undo step taken.
    if (!preserved_create(d, &leader)) {
        entity_destroy(&leader);
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Cannot create leader.");
        return;
    }
    // One snapshot ahead of both additions lets a single undo remove the leader and its text
    // together.
    undo_record(&doc->undo, d);
    command_add_entity(doc, false, leader);
    if (annotation && annotation[0]) {
        const Vertex4 last = doc->point_list_items[doc->point_list_count - 1];
        EntityRecord text = entity_init(ENTITY_TEXT, d->current_layer);
        // The text is raised from the last point along the UCS Y axis: a gap of 0.5 at overall
        // scale 4 gives 2 units.
        text.p0 = vec3_add(Vec3{last.x, last.y, last.z},
                           vec3_scale(style->text_gap * style->overall_scale, doc->ucs_y_axis));
        text.p1 = doc->ucs_x_axis;
        text.p2 = doc->ucs_y_axis;
        text.normal = z;
        text.text_height = style->text_height * style->overall_scale;
        char decoded[kEntityTextSize];
        text_decode_codes(decoded, sizeof decoded, annotation, false);
        entity_set_text(&text, decoded);
        command_add_entity(doc, false, text);
    }
    command_end(doc);
}

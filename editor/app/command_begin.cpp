// Starting an interactive command: the cleared step state, the scratch entity and the first prompt.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "ops/command_ops.h"

namespace {

// Puts the document into the first step of a newly typed command. command_begin clears the step
// state through begin_fields, may turn the command away, then walks one long chain of name tests
// where the first match sets up that command's own fields and prompt. The order of the chain
// matters, because the general branch that asks for a selection sits in the middle and takes any
// flagged command not matched above it. Later input reads what is left here: command_name,
// command_step, the counters and the scratch entity.
bool is(const char *word, const char *name) { return strcmp(word, name) == 0; }

// Exact, case-sensitive match against the list; the executor upper-cases the typed word before it
// gets here.
bool is_any(const char *word, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (strcmp(word, n) == 0) return true;
    return false;
}

// Cuts text that is longer than the prompt buffer instead of writing past it.
void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// The start state of every command (the reset set, the word and the counters).
void begin_fields(Document *doc, const char *word)
{
    // The reset has to come first: it also empties command_name, so the word is copied in only
    // afterwards.
    command_state_reset_fields(doc);
    str_copy_bounded(doc->command_name, sizeof doc->command_name, word);
    doc->dist_multiple = 0;
    doc->dist_accumulated = 0;
    doc->fillet_multiple = 0;
    doc->copy_multiple = 1;
    // Baseline for later steps: Enter in COPY compares the current entity count with it to tell
    // whether a copy has already been placed.
    doc->entity_count_at_start = doc->drawing.entities.count;
    doc->chain_start_count = doc->drawing.entities.count;
    // The scratch entity owns storage, so the old one is released before the fresh dimension
    // entity overwrites it.
    entity_destroy(&doc->scratch_entity);
    doc->scratch_entity = entity_init(ENTITY_DIMENSION, doc->drawing.current_layer);
}

// Undoes begin_fields far enough that command_name is empty again, which is how callers of
// command_begin learn that nothing was started.
void refuse_start(Document *doc)
{
    command_state_reset_fields(doc);
    set_prompt(doc, "Command:");
}

// Normal of the UCS plane. It has unit length only while the two axes are unit vectors at right
// angles.
Vec3 ucs_z(const Document *doc) { return vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis); }

// Stores indices in drawing order, not in the order the user picked. Selected entities beyond
// kPickedCurveLimit are left out without a message. The indices hold only as long as no entity is
// added or removed ahead of them.
void collect_selected_curves(Document *doc)
{
    const EntityList *space = &doc->drawing.entities;
    doc->picked_curve_count = 0;
    for (uint64_t i = 0; i < space->count && doc->picked_curve_count < (uint64_t)kPickedCurveLimit; ++i)
        if (space->items[i].selected) doc->picked_curves[doc->picked_curve_count++] = i;
}

}  // namespace

void command_begin(Document *doc, const char *word)
{
    // From here on, tests use the document's own bounded copy of the word, so w stays valid only
    // until a reset empties command_name.
    begin_fields(doc, word);
    const char *w = doc->command_name;

    if (is(w, "ROTATE") || is(w, "MIRROR")) {
        Vec3 z = ucs_z(doc);
        // The UCS normal must point straight up or down in world terms. World axes give z =
        // (0,0,1) and pass; a UCS with X = (1,0,0) and Y = (0,0,1) gives z = (0,-1,0), so the sum
        // is 1 and the command is refused. A flipped normal (0,0,-1) passes as well.
        if (std::fabs(z.x) + std::fabs(z.y) > 1e-10 || std::fabs(z.z) < 1e-10) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT,
                             "%s requires a UCS parallel to the WCS XY plane. Use UCS World; drawing unchanged.", w);
            refuse_start(doc);
            return;
        }
    }

    const EntityList *space = &doc->drawing.entities;
    // Taken before the chain, since some branches below clear the selection themselves.
    bool nothing_selected = entity_list_count_selected(space) == 0;
    const CommandRef *row = command_ref_find(w);

    if (is(w, "LENGTHEN")) {
        doc->lengthen_mode = 0;
        doc->lengthen_input = 0;
        doc->lengthen_angle = 0;
        // The largest uint64_t marks "no entity yet"; 0 would be a valid index.
        doc->lengthen_entity = (uint64_t)-1;
        doc->lengthen_edits = 0;
        set_prompt(doc, "Select object to measure or [DElta/Percent/Total/DYnamic]:");
    } else if (is(w, "PEDIT")) {
        doc->pedit_mode = 0;
        doc->pedit_join_type = 0;
        doc->pedit_multiple = 0;
        doc->pedit_join_fuzz = 0;
        // Remembers how deep the undo history was when the command began; FILLET and CHAMFER store
        // their starting depth in the same field.
        doc->pedit_undo_base = doc->undo.undo_count;
        doc->pedit_target = (uint64_t)-1;
        doc->pedit_vertex = 0;
        uint64_t count = 0;
        for (uint64_t i = 0; i < space->count; ++i) {
            // Selected entities that PEDIT cannot edit are skipped, not reported. With valid ones
            // at indices 3 and 7, the target becomes 3, count ends at 2 and pedit_multiple is set;
            // with just one valid, it stays 0.
            if (!space->items[i].selected || !pedit_target_valid(doc, i)) continue;
            if (count++ == 0) doc->pedit_target = i;
        }
        if (count) {
            doc->pedit_multiple = count > 1;
            pedit_convert(doc, false);
        } else {
            set_prompt(doc, "Select polyline or [Multiple]:");
        }
    } else if (command_is_inquiry(w)) {
        doc->inquiry_entity = -1;
        doc->inquiry_result_pending = 0;
        doc->inquiry_is_sectionprops = is(w, "SECTIONPROPS");
        set_prompt(doc, is(w, "AREA") ? "First point or [Object]:" : "Select object:");
    } else if (is(w, "FILLET") || is(w, "CHAMFER")) {
        doc->fillet_picks[0] = doc->fillet_picks[1] = -1;
        doc->pedit_undo_base = doc->undo.undo_count;
        if (is(w, "FILLET"))
            log_printf(doc, "Current settings: Radius = %.8g", doc->fillet_radius);
        else
            log_printf(doc, "Current settings: Distance 1 = %.8g, Distance 2 = %.8g", doc->chamfer_distance1,
                       doc->chamfer_distance2);
        fillet_first_prompt(doc);
    } else if (is_any(w, {"EXTRUDE", "REVOLVE", "LOFT"})) {
        // A selection made beforehand serves as the profile list, so the picking prompt is skipped
        // when at least one curve was collected.
        collect_selected_curves(doc);
        if (doc->picked_curve_count)
            surface_command_prompt(doc);
        else
            set_prompt(doc, "Select profile curves in order (Enter finishes selection):");
    } else if (is(w, "EDGESURF")) {
        set_prompt(doc, "Select four connected boundary curves in order:");
    } else if (is(w, "PLANESURF")) {
        // Starts at step 10 instead of 0, so the corner prompt has a step number of its own.
        doc->command_step = 10;
        set_prompt(doc, "First corner or [Object]:");
    } else if (is(w, "3DMESH")) {
        set_prompt(doc, "Mesh size in M direction (2..64):");
    } else if (is_any(w, {"SWEEP", "RULESURF", "TABSURF", "REVSURF", "SURFPATCH"})) {
        set_prompt(doc, "Select profile / first boundary curve:");
    } else if (command_is_object_dimension(w)) {
        doc->scratch_entity.normal = ucs_z(doc);
        const Drawing *d = &doc->drawing;
        // An index outside the style table leaves the scratch dimension with the style it was
        // initialised with.
        if (d->current_dim_style >= 0 && d->current_dim_style < d->dim_style_count)
            entity_set_style(&doc->scratch_entity,
                             d->dim_styles[d->current_dim_style].name);
        if (is(w, "DIMANGULAR"))
            set_prompt(doc, "Select arc or first line (Enter for vertex):");
        else if (is(w, "DIMORDINATE"))
            set_prompt(doc, "Feature location:");
        else if (is(w, "QLEADER"))
            set_prompt(doc, "Leader arrow point:");
        else
            set_prompt(doc, "Select circle or arc:");
    } else if (row && (row->flags & CMD_SELECTION_FIRST) && nothing_selected) {
        // command_step stays at its reset value while objects are gathered. Enter then closes the
        // selection and runs the same word again; as something is selected by then, this branch is
        // passed over and the command's own branch further down gives the prompt.
        doc->selecting_objects = 1;
        set_prompt(doc, "Select objects [All/Last/Previous/Window/Crossing/Remove/Add]:");
    } else if (is(w, "DIMBASELINE") || is(w, "DIMCONTINUE")) {
        // Without an earlier dimension to build on, the command is dropped right away.
        if (!dimension_chain_base(doc, true)) refuse_start(doc);
    } else if (is(w, "STRETCH")) {
        // Steps 2 to 4 are the range for which command_enter supplies STRETCH defaults.
        doc->command_step = 2;
        set_prompt(doc, "Specify stretch base point or [Displacement] <Displacement>:");
    } else if (is(w, "ROTATE3D")) {
        set_prompt(doc,
                   "Specify first point on axis or define axis by [Object/Last/View/Xaxis/Yaxis/Zaxis/2points]:");
    } else if (is(w, "COPYBASE")) {
        set_prompt(doc, "Specify base point:");
    } else if (is(w, "COPY")) {
        set_prompt(doc, "Specify base point or [Displacement/Mode]:");
    } else if (is(w, "MATCHPROP")) {
        // The source is picked on its own, so an earlier selection must not linger.
        drawing_clear_selection(&doc->drawing);
        set_prompt(doc, "Match Properties: select source entity:");
    } else if (is(w, "UCS_ORIGIN")) {
        set_prompt(doc, "UCS origin:");
    } else if (is(w, "ARRAY")) {
        set_prompt(doc, "Array: R rows columns row_spacing column_spacing | P items angle rotate(0/1) center:");
    } else if (is(w, "IMAGEATTACH")) {
        set_prompt(doc, "Image filename (PNG/JPEG/BMP):");
    } else if (is(w, "INSERTDRAWING")) {
        set_prompt(doc, "DXF drawing to insert:");
    } else if (is(w, "ZOOM_WINDOW")) {
        set_prompt(doc, "Zoom window: first corner:");
    } else if (is(w, "ZOOM")) {
        set_prompt(doc, "Zoom [Window/Extents] or scale factor <Extents>:");
    } else if (is_any(w, {"DIMLINEAR", "DIMALIGNED", "DIMHORIZONTAL", "DIMVERTICAL"})) {
        set_prompt(doc, "Specify first extension line origin or Enter to select object:");
    } else if (is_any(w, {"LINE", "PLINE", "RECTANG", "ARC", "3DFACE", "SOLID", "LEADER", "RAY", "XLINE"})) {
        set_prompt(doc, "First point:");
    } else if (is(w, "SPLINE")) {
        set_prompt(doc, "First control point:");
    } else if (is(w, "BPOLY")) {
        set_prompt(doc, "Pick a point inside a closed area:");
    } else if (is(w, "CIRCLE")) {
        set_prompt(doc, "Specify center point or [3P/2P]:");
    } else if (is(w, "ELLIPSE")) {
        set_prompt(doc, "Specify axis endpoint or [Center]:");
    } else if (is(w, "ARCCSE")) {
        set_prompt(doc, "Arc center point:");
    } else if (is(w, "MIRROR")) {
        set_prompt(doc, "First point of mirror line:");
    } else if (is(w, "TEXT") || is(w, "MTEXT")) {
        set_prompt(doc, "Text insertion point:");
    } else if (is(w, "BLOCK")) {
        set_prompt(doc, "Block name:");
    } else if (is(w, "INSERT")) {
        set_prompt(doc, "Block name to insert:");
    } else if (is(w, "PYRAMID") || is(w, "PYRAMIDFRUSTUM")) {
        set_prompt(doc, "Number of base sides (3..64):");
    } else if (is_any(w, {"DOME", "DISH", "TUBE", "CONEFRUSTUM"})) {
        set_prompt(doc, "Base / rim center:");
    } else if (is(w, "POLYGON")) {
        set_prompt(doc, "Number of sides (3..1024):");
    } else if (is(w, "OFFSET") || is(w, "DOUBLEOFFSET")) {
        drawing_clear_selection(&doc->drawing);
        // Recorded at the start, so Enter on an idle command line can repeat the command.
        str_copy_bounded(doc->last_command, sizeof doc->last_command, w);
        snprintf(doc->prompt, sizeof doc->prompt, "%s distance <%.12g>:", is(w, "OFFSET") ? "Offset" : "Double offset",
                 doc->offset_distance);
    } else if (is(w, "TRIM") || is(w, "EXTEND")) {
        // The selection is emptied because it is about to collect the reference edges; leftovers
        // would count as edges and defeat the "none selected means all" rule in command_enter.
        drawing_clear_selection(&doc->drawing);
        str_copy_bounded(doc->last_command, sizeof doc->last_command, w);
        set_prompt(doc, "Select reference entities; Enter uses all if none selected:");
    } else if (is(w, "OPEN")) {
        set_prompt(doc, "DXF file to open:");
    } else if (is(w, "SAVEAS")) {
        set_prompt(doc, "DXF filename:");
    } else if (is(w, "LAYER")) {
        set_prompt(doc, "Layer: NEW name color | SET/HIDE/SHOW/LOCK/UNLOCK name:");
    } else {
        // Commands without a branch of their own start by asking for a base point.
        set_prompt(doc, "Base point:");
    }
}

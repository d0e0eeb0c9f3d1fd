// Ending commands, the reset set and the shared step services.
#include "app/command_state.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/module_host.h"

// Returns a document to the idle command state and gives the command steps their shared services:
// point list, UCS history, previous selection, name tests and text parsing. command_end,
// command_cancel and command_reset all go through command_state_reset_fields, but only the first
// two report to a module and pump it. What must outlive the command, such as its name for
// last_command, is therefore taken before the reset. The reset leaves the selected flags alone,
// and it empties the point list without freeing its buffer.
void command_state_reset_fields(Document *doc)
{
    doc->command_name[0] = 0;
    doc->circle_diameter = 0;
    doc->window_pending = 0;
    doc->command_substate = 0;
    doc->option_flag = 0;
    doc->copy_mode_prompt = 0;
    doc->reference_mode = 0;
    doc->reference_step = 0;
    doc->command_mode = 0;
    doc->ellipse_by_center = 0;
    doc->command_step = 0;
    doc->point_modifier_depth = 0;
    doc->point_list_count = 0;
    // Entity indices start at 0, so -1 is the value for no target.
    doc->target_entity = -1;
    doc->picked_curve_count = 0;
    doc->mesh_m_size = 0;
    doc->mesh_n_size = 0;
    doc->trim_all_edges = 0;
    doc->selecting_objects = 0;
    doc->selection_remove = 0;
    doc->selection_window_mode = 0;
    doc->command_line[0] = 0;
    drawing_release(doc->insert_preview);
    // Cleared at once, because a second reset would otherwise release the same drawing again.
    doc->insert_preview = nullptr;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "Command:");
}

void command_reset(Document *doc)
{
    command_state_reset_fields(doc);
}

// The result and the name are read before the reset clears the command. The pump comes last, so
// whatever it runs finds the document idle.
void command_end(Document *doc)
{
    module_builtin_set_result(doc, doc->pending_severity);
    selection_indices(doc);
    if (doc->command_name[0]) str_copy_bounded(doc->last_command, sizeof doc->last_command, doc->command_name);
    command_state_reset_fields(doc);
    module_pump();
}

// Unlike command_end, this leaves last_command and the previous selection untouched. KV_CANCELLED
// is reported only when a command was running, which has to be tested before the name is cleared.
void command_cancel(Document *doc)
{
    module_cancel_document_ops(doc);
    if (doc->command_name[0]) module_builtin_set_result(doc, KV_CANCELLED);
    document_transaction_drop(doc);
    command_state_reset_fields(doc);
    module_pump();
}

void command_cancel_deselect(Document *doc)
{
    command_cancel(doc);
    doc->stretch_window_crossing = 0;
    drawing_clear_selection(&doc->drawing);
}

void drawing_clear_selection(Drawing *d)
{
    for (uint64_t i = 0; i < d->entities.count; ++i) d->entities.items[i].selected = 0;
    for (uint64_t b = 0; b < d->block_count; ++b) {
        EntityList *list = &d->blocks[b].entities;
        for (uint64_t i = 0; i < list->count; ++i) list->items[i].selected = 0;
    }
}

// Stores positions in the entity list, not handles, together with the change stamp of the drawing
// they were taken from. The buffer only grows; a smaller selection reuses it.
void selection_indices(Document *doc)
{
    const EntityList *space = &doc->drawing.entities;
    uint64_t n = entity_list_count_selected(space);
    if (n == 0) return;
    if (n > doc->previous_selection_capacity) {
        doc->previous_selection =
            (uint64_t *)mem_realloc_checked(doc->previous_selection, n * sizeof(uint64_t));
        doc->previous_selection_capacity = n;
    }
    doc->previous_selection_count = 0;
    doc->previous_selection_stamp = doc->drawing.change_stamp;
    for (uint64_t i = 0; i < space->count; ++i)
        if (space->items[i].selected) doc->previous_selection[doc->previous_selection_count++] = i;
}

void command_push_point(Document *doc, Vec3 p)
{
    if (doc->point_list_count == doc->point_list_capacity) {
        // Doubling: a long PLINE or SPLINE does not copy its points at every new one.
        uint64_t cap = doc->point_list_capacity < 8 ? 8 : doc->point_list_capacity * 2;
        doc->point_list_items =
            (Vertex4 *)mem_realloc_checked(doc->point_list_items, cap * sizeof(Vertex4));
        doc->point_list_capacity = cap;
    }
    doc->point_list_items[doc->point_list_count++] = Vertex4{p.x, p.y, p.z, 0};
}

void ucs_history_push(Document *doc)
{
    // When full, the entries shift down by one and the count drops to 9, so the new UCS lands in
    // slot 9 and the count returns to 10.
    if (doc->ucs_history_count >= kUcsHistoryLimit) {
        for (int32_t i = 0; i + 1 < kUcsHistoryLimit; ++i) {
            doc->ucs_history_origin[i] = doc->ucs_history_origin[i + 1];
            doc->ucs_history_x_axis[i] = doc->ucs_history_x_axis[i + 1];
            doc->ucs_history_y_axis[i] = doc->ucs_history_y_axis[i + 1];
        }
        doc->ucs_history_count = kUcsHistoryLimit - 1;
    }
    int32_t n = doc->ucs_history_count++;
    doc->ucs_history_origin[n] = doc->ucs_origin;
    doc->ucs_history_x_axis[n] = doc->ucs_x_axis;
    doc->ucs_history_y_axis[n] = doc->ucs_y_axis;
}

// The comparison is case-sensitive, so names must come in upper case as in the lists. The callers
// pass the count by hand: a name added without raising it is not found.
static bool name_in(const char *name, const char *const *names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (strcmp(name, names[i]) == 0) return true;
    return false;
}

bool command_is_inquiry(const char *name)
{
    static const char *const names[] = {"LENGTH", "SECTIONPROPS", "AREA"};
    return name_in(name, names, 3);
}

bool command_is_surface(const char *name)
{
    static const char *const names[] = {"EXTRUDE", "REVOLVE", "SWEEP", "LOFT", "RULESURF", "TABSURF",
                                        "REVSURF", "EDGESURF", "PLANESURF", "SURFPATCH", "3DMESH"};
    return name_in(name, names, 11);
}

bool command_is_object_dimension(const char *name)
{
    static const char *const names[] = {"DIMARC", "DIMRADIUS", "DIMDIAMETER", "DIMANGULAR",
                                        "DIMORDINATE", "QLEADER"};
    return name_in(name, names, 6);
}

void reference_prompt(Document *doc)
{
    bool scale = strcmp(doc->command_name, "SCALE") == 0;
    const char *text;
    // Steps 0 and 1 accept a typed value or points, the later ones ask for points only. A command
    // other than SCALE gets the angle wording.
    switch (doc->reference_step) {
    case 0: text = scale ? "Specify reference length or first point:" : "Specify reference angle or first point:"; break;
    case 1: text = scale ? "Specify new length or [Points]:" : "Specify new angle or [Points]:"; break;
    case 2: text = "Specify second reference point:"; break;
    case 3: text = "Specify first new-length/angle point:"; break;
    default: text = "Specify second new-length/angle point:"; break;
    }
    str_copy_bounded(doc->prompt, sizeof doc->prompt, text);
}

// Either form may be null, which means it does not exist and cannot match.
bool keyword_is_either(const char *word, const char *keyword, const char *short_form)
{
    return (keyword && str_compare_nocase(word, keyword) == 0) ||
           (short_form && str_compare_nocase(word, short_form) == 0);
}

void path_realpath(const char *path, char *out)
{
    // With a null buffer realpath allocates the result, which is freed below. It fails for a path
    // that does not exist, and then the given text is copied; out must hold kRealPathSize bytes.
    char *resolved = realpath(path, nullptr);
    str_copy_bounded(out, kRealPathSize, resolved ? resolved : path);
    free(resolved);
}

void text_unquote(char *text)
{
    size_t n = strlen(text);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // For a quoted abc, n is 5: three characters move down and the terminator goes to index 3.
    if (n >= 2 && text[0] == '"' && text[n - 1] == '"') {
        memmove(text, text + 1, n - 2);
        text[n - 2] = 0;
    }
}

bool parse_number(const char *text, double *out)
{
    if (!text || !text[0]) return false;
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old value would refuse a
    // good number.
    errno = 0;
    double v = strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == '\v' || *end == '\f') ++end;
    if (*end || errno) return false;
    // strtod also accepts words for infinity and NaN, which are turned away here. *out is written
    // only on success, so a caller keeps its old value after a refusal.
    if (!std::isfinite(v) || std::fabs(v) > 1e15) return false;
    *out = v;
    return true;
}

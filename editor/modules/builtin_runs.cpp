// Built-in command lines run for modules: the snapshot, feeding inputs as typed text, picked
// points and entities, the working-copy swap and the result map of a successful run.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/command_table.h"
#include "app/document.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_host.h"
#include "modules/value.h"
#include "ops/edit_commit.h"

namespace {

// Runs a built-in command for a module as if its inputs were typed, and makes the outcome all or
// nothing. operation_builtin_run sets the drawing and undo history aside, starts the command line
// and passes each value through operation_feed_input; builtin_run_finish then builds the result
// and either commits one undo step or puts everything back. During an open transaction the working
// copy takes the drawing's place for the length of the run. The flags and snapshots in the
// OperationRecord tie these stages together, and module_builtin_set_result writes the command's
// status into it while the run is unfinished.
const char *const kRefusedCommands[] = {"NEW",     "OPEN",       "EXIT",     "CLOSE",     "PRIMITIVES", "PROPERTIES",
                                        "MATERIALS", "RENDERPNG", "OPTIONS",  "LIBRARY",   "HELP",       "FULLSCREEN",
                                        "PAGESETUP", "ALIASEDIT", "PLOTSTYLE", "BLOCKMAN", "BHATCH"};

// Counts the command calls in progress for module_builtin_executing. The destructor lowers the
// count on each way out of the block, and copying is disabled because a copy would lower it twice.
struct BuiltinScope {
    BuiltinScope() { ++g_host.builtin_count; }
    ~BuiltinScope() { --g_host.builtin_count; }
    BuiltinScope(const BuiltinScope &) = delete;
    BuiltinScope &operator=(const BuiltinScope &) = delete;
};

Document *document_of(const OperationRecord *r)
{
    Document *doc = nullptr;
    return api_document(r->document_id, &doc) == KV_OK ? doc : nullptr;
}

// Appends without looking for an existing key. The value is copied shallowly: on success the map
// owns what it points to, on failure the caller still does.
bool map_add(Value *map, const char *key, const Value &v)
{
    ValueMapEntry *grown = static_cast<ValueMapEntry *>(
        std::realloc(map->u.map.entries, (map->u.map.count + 1) * sizeof(ValueMapEntry)));
    if (!grown) return false;
    // Stored before the key is allocated, because realloc may have moved the old array. The count
    // rises only at the end, so a failed key leaves no half-filled entry visible.
    map->u.map.entries = grown;
    ValueMapEntry &e = grown[map->u.map.count];
    size_t n = std::strlen(key);
    e.key = static_cast<char *>(std::malloc(n + 1));
    if (!e.key) return false;
    std::memcpy(e.key, key, n + 1);
    e.key_length = n;
    e.value = v;
    ++map->u.map.count;
    return true;
}

Value real_value(double x)
{
    Value v{};
    v.kind = VALUE_REAL;
    v.u.real = x;
    return v;
}

}  // namespace

// Exchanges the two drawings by plain struct copy, so nothing is duplicated and a second call
// undoes the first. Calls must come in pairs, inward and then outward. keep_changes matters only
// on the way out: it either marks the transaction as modified or ends it, after the real drawing
// is back in place. Returns false when there is no working copy.
bool document_swap_working_copy(Document *doc, bool inward, bool keep_changes)
{
    DocumentRegistryRecord *r = registry_find_id(registry_document_id(doc));
    if (!r || !r->working_copy) return false;
    Drawing held = doc->drawing;
    doc->drawing = *r->working_copy;
    *r->working_copy = held;
    r->swapped_in = inward ? 1 : 0;
    if (inward) return true;
    if (keep_changes) r->modified = 1;
    else transaction_end(r);
    return true;
}

// Replaces the selection with exactly the given entities. All references are checked before a flag
// changes, so a failure leaves the old selection; an empty list clears it.
int32_t selection_apply(Document *doc, uint64_t document_id, const EntityRef *refs, uint64_t count)
{
    EntityList &list = doc->drawing.entities;
    std::vector<uint64_t> picked;
    for (uint64_t i = 0; i < count; ++i) {
        if (refs[i].document_id != document_id) return KV_E_INVALID_ARGUMENT;
        const EntityRecord *e = nullptr;
        for (uint64_t k = 0; k < list.count && !e; ++k)
            if (list.items[k].handle == refs[i].handle) e = &list.items[k];
        if (!e) return KV_E_ENTITY_GONE;
        if (e->layer >= 0 && uint64_t(e->layer) < doc->drawing.layer_count && doc->drawing.layers[e->layer].locked)
            return KV_E_LAYER_LOCKED;
        picked.push_back(refs[i].handle);
    }
    // binary_search needs sorted handles, and duplicates do no harm: 7, 3, 7 becomes 3, 7, 7 and
    // selects entities 3 and 7 while 5 is cleared.
    std::sort(picked.begin(), picked.end());
    for (uint64_t k = 0; k < list.count; ++k)
        list.items[k].selected = std::binary_search(picked.begin(), picked.end(), list.items[k].handle) ? 1 : 0;
    return KV_OK;
}

// Turns one value into the matching command line action; null or an empty string acts as Enter. It
// needs a running command, and reports the first status found: a direct one, then the document's
// pending severity, then the status of a finished command.
int32_t operation_feed_input(OperationRecord *r, const Value *input)
{
    Document *doc = document_of(r);
    if (!doc || !doc->command_name[0]) return KV_E_INVALID_ARGUMENT;
    doc->pending_severity = 0;
    // Stays at -1 unless a case yields a status of its own. KV_OK is 0, so a successful pick also
    // counts as a direct status.
    int32_t direct = -1;
    {
        BuiltinScope scope;
        char line[2100];
        const uint32_t kind = input ? input->kind : VALUE_NULL;
        switch (kind) {
        case VALUE_NULL: command_enter_checked(doc); break;
        case VALUE_BOOL: command_line_execute(doc, input->u.boolean ? "YES" : "NO"); break;
        case VALUE_INT:
            std::snprintf(line, sizeof line, "%lld", (long long)input->u.integer);
            command_line_execute(doc, line);
            break;
        case VALUE_REAL:
            // 17 significant digits are enough for a double to survive the trip through text
            // exactly.
            std::snprintf(line, sizeof line, "%.17g", input->u.real);
            command_line_execute(doc, line);
            break;
        case VALUE_STRING:
            if (!api_text_copy(line, 2048, input->u.string.data, input->u.string.length)) direct = KV_E_INVALID_ARGUMENT;
            else if (!line[0]) command_enter_checked(doc);
            else command_line_execute(doc, line);
            break;
        case VALUE_POINT:
            command_point_input(doc, Vec3{input->u.numbers[0], input->u.numbers[1], input->u.numbers[2]});
            break;
        case VALUE_VECTOR: {
            Vec3 v{input->u.numbers[0], input->u.numbers[1], input->u.numbers[2]};
            // A vector is typed as a relative point, which is read along the axes of the user
            // coordinate system, so it is projected onto them first. With x = (0, 1, 0) and y =
            // (-1, 0, 0), the vector (0, 5, 0) becomes "@5,0,0".
            Vec3 z = vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis);
            std::snprintf(line, sizeof line, "@%.17g,%.17g,%.17g", vec3_dot(v, doc->ucs_x_axis),
                          vec3_dot(v, doc->ucs_y_axis), vec3_dot(v, z));
            command_line_execute(doc, line);
            break;
        }
        case VALUE_ENTITY_REF:
            direct = input->u.ref.document_id == r->document_id ? command_pick_entity(doc, input->u.ref.handle)
                                                               : KV_E_INVALID_ARGUMENT;
            break;
        case VALUE_ENTITY_REF_LIST:
            direct = selection_apply(doc, r->document_id, static_cast<const EntityRef *>(input->u.refs.items),
                                     input->u.refs.count);
            break;
        default: direct = KV_E_UNSUPPORTED; break;
        }
    }
    if (direct >= 0) return direct;
    if (doc->pending_severity) return doc->pending_severity;
    return r->completion_pending ? r->pending_status : KV_OK;
}

// Starts the command and feeds the prepared inputs. Failures after the snapshot return without
// restoring anything; builtin_run_finish does that from the snapshot fields.
int32_t operation_builtin_run(OperationRecord *r)
{
    Document *doc = document_of(r);
    if (!doc) return KV_E_DOCUMENT_CLOSED;
    for (const char *name : kRefusedCommands)
        if (std::strcmp(r->name, name) == 0) return KV_E_UI_UNAVAILABLE;
    r->undo_or_redo = std::strcmp(r->name, "UNDO") == 0 || std::strcmp(r->name, "REDO") == 0;
    // A transaction's changes live in its working copy, so the command must run on that.
    // Interactive runs are refused, as they would keep the copy swapped in while waiting for the
    // user.
    if (transaction_is_open(doc)) {
        if (r->interactive || r->undo_or_redo) return KV_E_TRANSACTION;
        document_swap_working_copy(doc, true, true);
        r->working_copy_swapped = 1;
    }
    r->snapshot_taken = 1;
    if (!r->undo_or_redo) {
        // The history moves into the snapshot by struct copy, and the live one is zeroed rather
        // than cleared, since clearing would free steps the snapshot now owns. The command's own
        // steps then collect in an empty history. UNDO and REDO skip this because they need the
        // real one.
        r->drawing_snapshot = drawing_clone(&doc->drawing);
        r->undo_snapshot = static_cast<UndoHistory *>(mem_calloc_checked(1, sizeof(UndoHistory)));
        *r->undo_snapshot = doc->undo;
        std::memset(&doc->undo, 0, sizeof doc->undo);
    }
    // Commands with flag bit 4 are refused on a locked current layer before they start.
    const CommandRef *row = command_ref_find(r->name);
    const Drawing &d = doc->drawing;
    if (row && (row->flags & 4) && d.current_layer >= 0 && uint64_t(d.current_layer) < d.layer_count &&
        d.layers[d.current_layer].locked)
        return KV_E_LAYER_LOCKED;
    const Value *inputs = nullptr;
    // The argument is either the input array itself or a map with optional "selection" and
    // "inputs". The selection must be set before the command line runs, so the command finds it.
    if (r->inputs_only) {
        inputs = &r->argument;
    } else {
        const Value *selection = value_map_find(r->argument.u.map.entries, r->argument.u.map.count, "selection");
        if (selection) {
            int32_t st = selection_apply(doc, r->document_id, static_cast<const EntityRef *>(selection->u.refs.items),
                                         selection->u.refs.count);
            if (st != KV_OK) return st;
        }
        inputs = value_map_find(r->argument.u.map.entries, r->argument.u.map.count, "inputs");
    }
    doc->pending_severity = 0;
    // Read before the command changes the counts. The first letter is enough, as only UNDO and
    // REDO get here with the flag set.
    const int32_t steps_before = r->undo_or_redo ? (r->name[0] == 'U' ? doc->undo.undo_count : doc->undo.redo_count) : 0;
    char line[2100];
    std::snprintf(line, sizeof line, "%s%s%s", r->name, r->initial_text[0] ? " " : "", r->initial_text);
    r->feeding = 1;
    {
        BuiltinScope scope;
        command_line_execute(doc, line);
    }
    if (doc->pending_severity) {
        r->feeding = 0;
        return doc->pending_severity;
    }
    if (inputs) {
        for (uint64_t i = 0; i < inputs->u.array.count; ++i) {
            // The command has ended although inputs remain. If it finishes after two of three
            // inputs, the third makes the run fail instead of being typed as a new command.
            if (r->completion_pending || !doc->command_name[0]) {
                r->feeding = 0;
                return KV_E_INVALID_ARGUMENT;
            }
            int32_t st = operation_feed_input(r, &inputs->u.array.items[i]);
            if (st != KV_OK) {
                r->feeding = 0;
                return st;
            }
        }
    }
    r->feeding = 0;
    if (r->undo_or_redo && steps_before == 0) return KV_E_NOT_FOUND;
    // The command's own status goes to operation_finish; the KV_OK returned here only says that
    // the run was handled.
    if (r->completion_pending) {
        operation_finish(r, r->pending_status);
        return KV_OK;
    }
    if (!doc->command_name[0]) {
        operation_finish(r, KV_OK);
        return KV_OK;
    }
    // The command still waits for input, which only an interactive run may do.
    if (!r->interactive) return KV_E_INVALID_ARGUMENT;
    return KV_OK;  // the user goes on at the command line
}

// Builds the result map from the live drawing and the snapshot, so it must run before either is
// replaced or released. The operation's old result is freed only once the new map is complete.
int32_t operation_builtin_result(OperationRecord *r, Document *doc)
{
    Value map{};
    map.kind = VALUE_MAP;
    Value v;
    value_set_int(&v, int64_t(doc->drawing.change_stamp));
    bool ok = map_add(&map, "revision", v);
    value_set_int(&v, int64_t(doc->drawing.entities.count));
    ok = ok && map_add(&map, "entity_count", v);
    if (ok && r->drawing_snapshot) {
        std::vector<uint64_t> before;
        before.reserve(r->drawing_snapshot->entities.count);
        for (uint64_t i = 0; i < r->drawing_snapshot->entities.count; ++i)
            before.push_back(r->drawing_snapshot->entities.items[i].handle);
        // A new entity is one whose handle wasn't there before: 10, 11 before and 10, 11, 12 after
        // gives 12. Entities changed under the same handle aren't listed.
        std::sort(before.begin(), before.end());
        std::vector<EntityRef> created;
        for (uint64_t i = 0; i < doc->drawing.entities.count; ++i) {
            uint64_t h = doc->drawing.entities.items[i].handle;
            if (!std::binary_search(before.begin(), before.end(), h)) created.push_back(EntityRef{r->document_id, h});
        }
        Value list{};
        list.kind = VALUE_ENTITY_REF_LIST;
        list.u.refs.count = created.size();
        if (!created.empty()) {
            list.u.refs.items = std::malloc(created.size() * sizeof(EntityRef));
            if (!list.u.refs.items) ok = false;
            else std::memcpy(list.u.refs.items, created.data(), created.size() * sizeof(EntityRef));
        }
        ok = ok && map_add(&map, "created", list);
        // On failure the list never entered the map, so it is freed here; otherwise the map owns
        // it.
        if (!ok) value_free(&list);
    }
    if (ok && std::strcmp(r->name, "DIST") == 0) ok = map_add(&map, "distance", real_value(doc->dist_accumulated));
    if (ok && (std::strcmp(r->name, "LENGTH") == 0 || std::strcmp(r->name, "AREA") == 0 ||
               std::strcmp(r->name, "SECTIONPROPS") == 0)) {
        const SectionProperties &s = doc->inquiry_section;
        const char *keys[] = {"area", "perimeter", "cx", "cy", "z", "ix", "iy", "ixy", "ix_origin", "iy_origin",
                              "ixy_origin", "i1", "i2", "angle", "w_top", "w_bottom"};
        // The values pair with the keys by position, so a change to one array needs the same
        // change in the other and in the loop's 16.
        const double values[] = {s.area, s.perimeter, s.xc, s.yc, s.zc, s.ix, s.iy, s.ixy, s.ix0, s.iy0,
                                 s.ixy0, s.i1, s.i2, s.axis1_angle, s.w_top, s.w_bottom};
        for (int i = 0; i < 16 && ok; ++i) ok = map_add(&map, keys[i], real_value(values[i]));
    }
    if (!ok) {
        value_free(&map);
        return KV_E_OUT_OF_MEMORY;
    }
    value_free(&r->result);
    r->result = map;
    return KV_OK;
}

// Finishing a built-in run: commit the run as one undo step and one change event, or restore the
// drawing and undo history it started from.
void builtin_run_finish(OperationRecord *r, int32_t *status)
{
    Document *doc = document_of(r);
    if (!doc) return;
    if (doc->command_name[0]) {
        // Set before cancelling, because module_builtin_set_result skips runs that are already
        // pending and so can't take the cancellation for this run's result.
        r->completion_pending = 1;
        command_cancel(doc);
    }
    DocumentRegistryRecord *rec = registry_find_id(r->document_id);
    // Discards the steps the command recorded and moves the original history back. Only the
    // holding struct is freed, since its contents are live again; a second call does nothing.
    auto restore_history = [&] {
        if (!r->undo_snapshot) return;
        undo_history_clear(&doc->undo);
        doc->undo = *r->undo_snapshot;
        std::free(r->undo_snapshot);
        r->undo_snapshot = nullptr;
    };
    // Restores the snapshot while the working copy is still swapped in. Swapping first would put
    // the working copy's snapshot over the real drawing.
    auto roll_back = [&] {
        if (r->drawing_snapshot) {
            drawing_free(&doc->drawing);
            doc->drawing = *r->drawing_snapshot;
            std::free(r->drawing_snapshot);
            r->drawing_snapshot = nullptr;
        }
        if (r->working_copy_swapped) document_swap_working_copy(doc, false, false);
        r->working_copy_swapped = 0;
        r->snapshot_taken = 0;
        if (rec) rec->redraw_requested = 1;
    };
    if (*status == KV_OK) {
        int32_t built = operation_builtin_result(r, doc);
        if (r->snapshot_taken && !r->undo_or_redo) {
            // The original history must be back before the push below, so that the whole run lands
            // on it as a single step.
            restore_history();
            if (built != KV_OK) {
                roll_back();
                *status = built;
            } else {
                // An unchanged stamp means no undo step and no event. Changes made inside a
                // transaction also skip both, as they stay in the working copy.
                if (!r->working_copy_swapped && r->drawing_snapshot &&
                    r->drawing_snapshot->change_stamp != doc->drawing.change_stamp) {
                    document_push_undo(doc, r->drawing_snapshot);  // the snapshot moves into the history
                    r->drawing_snapshot = nullptr;
                    module_event_post(MODULE_EVENT_CHANGED, r->document_id, doc->drawing.change_stamp, nullptr);
                }
                if (r->drawing_snapshot) drawing_release(r->drawing_snapshot);
                r->drawing_snapshot = nullptr;
                // Hands the changed working copy back to the open transaction and marks it as
                // modified.
                if (r->working_copy_swapped) document_swap_working_copy(doc, false, true);
                r->working_copy_swapped = 0;
                r->snapshot_taken = 0;
                if (rec) rec->redraw_requested = 1;
            }
        } else if (built != KV_OK) {
            *status = built;
            document_transaction_drop(doc);
        }
        return;
    }
    if (r->snapshot_taken && !r->undo_or_redo) {
        restore_history();
        roll_back();
    } else if (r->working_copy_swapped) {
        document_swap_working_copy(doc, false, false);
        r->working_copy_swapped = 0;
    }
    document_transaction_drop(doc);
}

void module_builtin_set_result(Document *doc, int32_t status)
{
    uint64_t id = registry_document_id(doc);
    if (!id) return;
    OperationRecord *first = nullptr;
    // The loop doesn't stop at a match, so the last fitting run in the list gets the status. Once
    // a run is pending it is passed over, which keeps its first status.
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (r->builtin && !r->finished && !r->completion_pending && r->document_id == id) first = r;
    if (first) {
        first->completion_pending = 1;
        first->pending_status = status;
    }
}

// Covers a run from its snapshot until builtin_run_finish clears the mark, including the time an
// interactive command waits for the user.
bool module_builtin_active(const Document *doc)
{
    uint64_t id = registry_document_id(doc);
    if (!id) return false;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (r->builtin && !r->finished && r->snapshot_taken && r->document_id == id) return true;
    return false;
}

// True only while a command call is on the stack, so it is false for an interactive run that is
// waiting, even though module_builtin_active is true.
bool module_builtin_executing()
{
    return g_host.builtin_count > 0;
}

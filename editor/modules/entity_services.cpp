// The entity and selection services of the module interface: reads of an open drawing and
// writes inside a transaction's working copy.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "modules/api_entity.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/service_tables.h"
#include "modules/module_host.h"
#include "modules/value.h"

namespace {

// Serves module calls that read, change and select entities, found by document id and handle.
// Reads go through lookup_read and see the working copy if there is one, otherwise the live
// drawing. Writes first find their transaction, then check the target with find_for_write, change
// the working copy and set the modified flag. Once the transaction is found, a refused write
// normally ends it through fail, so a module cannot carry on after an error. Selection calls work
// on the live drawing instead and need a running operation and no open transaction. Analysis ids,
// releases and xdata are stored as DXF groups in the entity's preserved record.
constexpr uint64_t kMaxDefineItems = 4096;
constexpr uint64_t kMaxXdataItems = 4096;
// Upper limit for the xdata of one entity over all applications together, as added up in
// api_entity_set_xdata.
constexpr uint64_t kMaxXdataBytes = 16383;
constexpr uint64_t kMaxSelection = 100000;

// The drawing reads look at: the working copy while a transaction is open.
const Drawing *read_drawing(Document *doc)
{
    DocumentRegistryRecord *r = registry_find_id(registry_document_id(doc));
    return r && r->working_copy ? r->working_copy : &doc->drawing;
}

// The entity of a handle: the space being edited, then every block in table order.
EntityRecord *find_handle(Drawing *d, uint64_t handle, EntityList **list_out = nullptr)
{
    // A plain scan in which the first match wins, so its cost grows with the size of the drawing.
    for (uint64_t i = 0; i < d->entities.count; ++i)
        if (d->entities.items[i].handle == handle) {
            // The list is reported only on a hit; after a miss the caller's pointer keeps its old
            // value.
            if (list_out) *list_out = &d->entities;
            return &d->entities.items[i];
        }
    for (uint64_t b = 0; b < d->block_count; ++b) {
        EntityList *l = &d->blocks[b].entities;
        for (uint64_t i = 0; i < l->count; ++i)
            if (l->items[i].handle == handle) {
                if (list_out) *list_out = l;
                return &l->items[i];
            }
    }
    return nullptr;
}

// A read lookup: thread, document, handle; 107 when gone.
int32_t lookup_read(uint64_t document_id, uint64_t handle, const Drawing **d_out, const EntityRecord **e_out)
{
    Document *doc = nullptr;
    int32_t st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    // Handle 0 is refused before the search, so an entity without a handle cannot be found by
    // accident.
    if (handle == 0) return KV_E_INVALID_ARGUMENT;
    const Drawing *d = read_drawing(doc);
    // The cast lets reads and writes share one search, which changes nothing in the drawing.
    const EntityRecord *e = find_handle(const_cast<Drawing *>(d), handle);
    if (!e) return KV_E_ENTITY_GONE;
    *d_out = d;
    *e_out = e;
    return KV_OK;
}

// The open transaction of an id: 100 for 0, 116, 110 when there is none.
int32_t find_transaction(uint64_t transaction_id, DocumentRegistryRecord **out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (transaction_id == 0) return KV_E_INVALID_ARGUMENT;
    *out = registry_find_transaction(transaction_id);
    // On failure there is no record to end, so callers return this status directly and do not pass
    // it to fail.
    return *out ? KV_OK : KV_E_TRANSACTION;
}

// Ends the transaction and passes the failure on.
int32_t fail(DocumentRegistryRecord *r, int32_t status)
{
    // Callers return straight after this and use neither the record nor an entity pointer from its
    // working copy again.
    transaction_end(r);
    return status;
}

int32_t find_for_write(DocumentRegistryRecord *r, uint64_t document_id, uint64_t handle, EntityRecord **out,
                       EntityList **list = nullptr)
{
    // A transaction belongs to one document, so a handle from another is refused even if the same
    // number exists here.
    if (document_id != r->document_id || handle == 0) return KV_E_INVALID_ARGUMENT;
    EntityRecord *e = find_handle(r->working_copy, handle, list);
    if (!e) return KV_E_ENTITY_GONE;
    // The range test protects the table access. An entity whose layer index lies outside the table
    // counts as not locked.
    if (e->layer >= 0 && uint64_t(e->layer) < r->working_copy->layer_count && r->working_copy->layers[e->layer].locked)
        return KV_E_LAYER_LOCKED;
    *out = e;
    return KV_OK;
}

bool props_equal(const EntityRecord *a, const EntityRecord *b)
{
    // These are the same six fields that api_entity_set_properties copies back. A field added
    // there must be added here, or a change to it alone would be taken for no change.
    return a->layer == b->layer && a->colour == b->colour && a->lineweight == b->lineweight &&
           a->linetype_scale == b->linetype_scale && std::strcmp(a->linetype, b->linetype) == 0 &&
           std::strcmp(a->style, b->style) == 0;
}

PreservedRecord *kept_of(EntityRecord *e)
{
    // The record is created on first use under the entity's type name. Call this only after all
    // arguments are checked, since it already alters the entity.
    if (!e->preserved) e->preserved = preserved_new(kEntityTypeNames[e->type]);
    return e->preserved.edit();
}

// Removes every xdata block of an application (its 1001 group up to the next 1001).
void remove_application(PreservedRecord *p, const char *application)
{
    DxfGroupList *g = &p->groups;
    // The index stays put after an erase because the following groups move down into its place.
    // With 1001 A, 1071, 1001 B, removing A erases two groups and B is then examined at the same
    // index.
    for (uint64_t i = 0; i < g->count;) {
        if (g->items[i].code == 1001 && std::strcmp(g->items[i].value, application) == 0) {
            uint64_t end = i + 1;
            while (end < g->count && g->items[end].code != 1001) ++end;
            dxf_groups_erase(g, i, end - i);
        } else {
            ++i;
        }
    }
}

// Index of the first 1001 group of the application, or the group count.
uint64_t application_at(const PreservedRecord *p, const char *application)
{
    const DxfGroupList &g = p->groups;
    // The name must match exactly, including upper and lower case.
    for (uint64_t i = 0; i < g.count; ++i)
        if (g.items[i].code == 1001 && std::strcmp(g.items[i].value, application) == 0) return i;
    return g.count;
}

bool parse_int(const char *text, int64_t lo, int64_t hi, int64_t *out)
{
    if (!text || !*text) return false;
    char *end = nullptr;
    // strtoll reports overflow through errno and does not clear it on success, so an old error
    // would otherwise be taken for a new one.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    // The whole text must be used up: "12" passes, while "12x" stops at the x and is refused.
    if (errno || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool releases_of(const EntityRecord *e, int *start, int *end)
{
    if (!e->preserved) return false;
    uint64_t at = application_at(e->preserved, "QORA_RELEASES");
    const DxfGroupList &g = e->preserved->groups;
    // A missing application gives at == count, which this bound refuses as well. With 5 groups, a
    // block at index 2 fits (2, 3, 4) and one at index 3 does not.
    if (at + 2 >= g.count + 0 || g.items[at + 1].code != 1070 || g.items[at + 2].code != 1070) return false;
    int64_t a, b;
    // A stored value outside 0 to 3 is treated as if no releases were present.
    if (!parse_int(g.items[at + 1].value, 0, 3, &a) || !parse_int(g.items[at + 2].value, 0, 3, &b)) return false;
    *start = int(a);
    *end = int(b);
    return true;
}

// Entity reads.

int32_t api_entity_count(uint64_t document_id, uint64_t *out)
{
    Document *doc = nullptr;
    // The thread is checked before the arguments, so a call from the wrong thread gets that error
    // whatever it passed.
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    *out = read_drawing(doc)->entities.count;
    return KV_OK;
}

int32_t api_entity_ref_at(uint64_t document_id, uint64_t index, EntityRef *out)
{
    Document *doc = nullptr;
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    const Drawing *d = read_drawing(doc);
    // Indexes follow the current list and shift when an entity is deleted, so a module should keep
    // the handle and not the index.
    if (index >= d->entities.count) return KV_E_NOT_FOUND;
    *out = EntityRef{document_id, d->entities.items[index].handle};
    return KV_OK;
}

int32_t api_entity_read(uint64_t document_id, uint64_t handle, EntityReadout **out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    const Drawing *d;
    const EntityRecord *e;
    st = lookup_read(document_id, handle, &d, &e);
    if (st != KV_OK) return st;
    // The readout is handed to the caller, who gives it back through api_readout_free.
    return api_entity_readout(d, document_id, e, out);
}

int32_t api_entity_exists(uint64_t document_id, uint64_t handle, int *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    const Drawing *d;
    const EntityRecord *e;
    st = lookup_read(document_id, handle, &d, &e);
    // A missing entity is an answer here and not an error. Other failures are passed on and leave
    // the output unset.
    if (st == KV_E_ENTITY_GONE) {
        *out = 0;
        return KV_OK;
    }
    if (st == KV_OK) *out = 1;
    return st;
}

// Entity writes.

int32_t api_entity_add(uint64_t transaction, const ApiEntity *entity, EntityRef *out)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    // Even a missing output pointer ends the transaction, before anything has been added.
    if (!out) return fail(r, KV_E_INVALID_ARGUMENT);
    EntityRecord e;
    st = api_entity_to_record(r->working_copy, entity, nullptr, &e);
    if (st != KV_OK) return fail(r, st);
    // The handle returned below is read from the stored record, not from the local e.
    EntityRecord *added = entity_list_append_new(&r->working_copy->entities, e);
    r->modified = 1;
    *out = EntityRef{r->document_id, added->handle};
    return KV_OK;
}

int32_t api_entity_replace(uint64_t transaction, uint64_t document_id, uint64_t handle, const ApiEntity *entity)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *old;
    if ((st = find_for_write(r, document_id, handle, &old)) != KV_OK) return fail(r, st);
    EntityRecord e;
    st = api_entity_to_record(r->working_copy, entity, old, &e);
    if (st != KV_OK) return fail(r, st);
    // Writing back identical content leaves the modified flag alone. The converted record was not
    // stored, so it has to be destroyed here.
    if (entity_records_equal(&e, old)) {
        entity_destroy(&e);
        return KV_OK;
    }
    // The old content is released and its slot overwritten, so the entity keeps its place in the
    // list. What e owns now belongs to the slot, so e is not destroyed.
    entity_destroy(old);
    *old = e;
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_set_properties(uint64_t transaction, uint64_t document_id, uint64_t handle, const ApiEntityProps *p)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *e;
    if ((st = find_for_write(r, document_id, handle, &e)) != KV_OK) return fail(r, st);
    if (!p) return fail(r, KV_E_INVALID_ARGUMENT);
    EntityRecord copy = *e;  // shares the owned pointers; only common properties change
    // The properties are tried on the copy, so a refused or unchanged set leaves the stored entity
    // untouched.
    if ((st = api_props_apply(r->working_copy, &copy, p)) != KV_OK) return fail(r, st);
    if (props_equal(&copy, e)) return KV_OK;
    e->layer = copy.layer;
    e->colour = copy.colour;
    e->lineweight = copy.lineweight;
    e->linetype_scale = copy.linetype_scale;
    e->linetype = copy.linetype;
    e->style = copy.style;
    // In DXF, groups 420 and 430 hold the true colour and the colour name. Left in place, they
    // would contradict the colour just set.
    if (e->preserved) {
        DxfGroupList *g = &e->preserved->groups;
        // Running backwards means an erase shifts only groups already examined. The test comes
        // before the decrement, so the last pass has i = 0 and the unsigned index does not wrap
        // inside the loop.
        for (uint64_t i = g->count; i-- > 0;)
            if (g->items[i].code == 420 || g->items[i].code == 430) dxf_groups_erase(g, i, 1);
    }
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_delete(uint64_t transaction, uint64_t document_id, uint64_t handle)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *e;
    EntityList *list = nullptr;
    if ((st = find_for_write(r, document_id, handle, &e, &list)) != KV_OK) return fail(r, st);
    // The handle may have been found inside a block, so the erase uses the list that
    // find_for_write reported and not always the edited space.
    entity_list_erase(list, uint64_t(entity_list_index_of(list, e)), 1);
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_copy(uint64_t transaction, uint64_t document_id, uint64_t handle, EntityRef *out)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    if (!out) return fail(r, KV_E_INVALID_ARGUMENT);
    EntityRecord *e;
    if ((st = find_for_write(r, document_id, handle, &e)) != KV_OK) return fail(r, st);
    // The clone is a separate record, so later edits to the copy do not reach the source.
    EntityRecord copy = entity_clone(e);
    xdictionary_clone(r->working_copy, r->working_copy, &copy);
    // The copy starts unselected even if its source is selected.
    copy.selected = 0;
    // The copy goes into the space being edited, even when the source lies inside a block
    // definition.
    EntityRecord *added = entity_list_append_new(&r->working_copy->entities, copy);
    r->modified = 1;
    *out = EntityRef{r->document_id, added->handle};
    return KV_OK;
}

int32_t api_entity_analysis_ids(uint64_t document_id, uint64_t handle, int *a, int *b)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!a || !b) return KV_E_INVALID_ARGUMENT;
    const Drawing *d;
    const EntityRecord *e;
    if ((st = lookup_read(document_id, handle, &d, &e)) != KV_OK) return st;
    // Three groups are the minimum: the application name and two numbers.
    if (!e->preserved || e->preserved->groups.count < 3) return KV_E_NOT_FOUND;
    const DxfGroupList &g = e->preserved->groups;
    uint64_t at = application_at(e->preserved, "QORA");
    int64_t x, y;
    // The two numbers must directly follow the name: 1001 "QORA", 1071 "7", 1071 "12" gives a = 7
    // and b = 12. The outputs are written only when both can be read.
    if (at + 2 >= g.count || g.items[at + 1].code != 1071 || g.items[at + 2].code != 1071 ||
        !parse_int(g.items[at + 1].value, INT_MIN, INT_MAX, &x) || !parse_int(g.items[at + 2].value, INT_MIN, INT_MAX, &y))
        return KV_E_NOT_FOUND;
    *a = int(x);
    *b = int(y);
    return KV_OK;
}

int32_t api_entity_set_analysis_ids(uint64_t transaction, uint64_t document_id, uint64_t handle, int a, int b)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *e;
    if ((st = find_for_write(r, document_id, handle, &e)) != KV_OK) return fail(r, st);
    // Both ids are positive or both are zero: 7 and 12 are stored, 0 and 0 remove the stored pair,
    // 7 and 0 are refused.
    if (a < 0 || b < 0 || (a == 0) != (b == 0)) return fail(r, KV_E_INVALID_ARGUMENT);
    PreservedRecord *p = kept_of(e);
    // The old block goes first, otherwise the reader would still find the earlier pair in front of
    // the new one.
    remove_application(p, "QORA");
    if (a) {
        // The ids are not negative here, so the longest text is 2147483647: ten digits and the
        // terminator.
        char text[16];
        dxf_groups_push(&p->groups, 1001, "QORA");
        std::snprintf(text, sizeof text, "%d", a);
        dxf_groups_push(&p->groups, 1071, text);
        std::snprintf(text, sizeof text, "%d", b);
        dxf_groups_push(&p->groups, 1071, text);
    }
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_insert_info(uint64_t document_id, uint64_t handle, uint32_t size, InsertInfo *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(InsertInfo)) return KV_E_BUFFER_TOO_SMALL;
    const Drawing *d;
    const EntityRecord *e;
    if ((st = lookup_read(document_id, handle, &d, &e)) != KV_OK) return st;
    if (e->type != ENTITY_INSERT) return KV_E_UNSUPPORTED;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(InsertInfo));
    str_copy_bounded(out->block_name, sizeof out->block_name, e->name);
    out->insertion[0] = e->p0.x, out->insertion[1] = e->p0.y, out->insertion[2] = e->p0.z;
    out->x_scale = e->side->scale_x, out->y_scale = e->side->scale_y, out->z_scale = e->side->scale_z;
    // Entities store degrees and the interface uses radians, so 90 becomes about 1.5708.
    // api_entity_insert_block converts the other way.
    out->rotation = e->rotation * M_PI / 180.0;
    return KV_OK;
}

int32_t api_entity_insert_block(uint64_t transaction, const InsertInfo *ins, const char *layer, uint64_t layer_length,
                                EntityRef *out)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    // The name comes in a fixed array, so it must contain a terminator before it can be used as a
    // C string.
    if (!ins || !out || !std::memchr(ins->block_name, 0, sizeof ins->block_name)) return fail(r, KV_E_INVALID_ARGUMENT);
    // The block must already exist in the working copy; one defined earlier in the same
    // transaction counts.
    if (block_lookup(r->working_copy, ins->block_name) < 0) return fail(r, KV_E_NOT_FOUND);
    double degrees = ins->rotation * 180.0 / M_PI;
    // One test covers seven numbers, since an infinity or NaN in any of them makes the sum
    // non-finite. Finite values so large that their sum overflows are refused too.
    double sum = ins->insertion[0] + ins->insertion[1] + ins->insertion[2] + ins->x_scale + ins->y_scale +
                 ins->z_scale + degrees;
    if (!std::isfinite(sum) || ins->x_scale == 0 || ins->y_scale == 0 || ins->z_scale == 0)
        return fail(r, KV_E_INVALID_ARGUMENT);
    EntityRecord e = entity_init(ENTITY_INSERT, r->working_copy->current_layer);
    entity_set_name(&e, ins->block_name);
    e.p0 = Vec3{ins->insertion[0], ins->insertion[1], ins->insertion[2]};
    entity_set_scales(&e, ins->x_scale, ins->y_scale, ins->z_scale);
    e.rotation = degrees;
    // Members not set here start as zero or null. The record then passes through the same property
    // check as api_entity_set_properties.
    ApiEntityProps props{};
    props.layer = ApiText{layer, layer_length};
    props.lineweight = -1;
    props.linetype_scale = 1;
    if ((st = api_props_apply(r->working_copy, &e, &props)) != KV_OK) {
        // The record is not in any list yet, so nothing else would release it.
        entity_destroy(&e);
        return fail(r, st);
    }
    EntityRecord *added = entity_list_append_new(&r->working_copy->entities, e);
    r->modified = 1;
    *out = EntityRef{r->document_id, added->handle};
    return KV_OK;
}

bool name_line_safe(const char *name)
{
    // Only carriage return and line feed are looked for; other characters pass.
    return !std::strpbrk(name, "\r\n");
}

int32_t api_entity_define_block(uint64_t transaction, const char *name, uint64_t length, const ApiEntity *items,
                                uint64_t count)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    char block[kNameSize];
    // The block needs a name that fits the buffer and between 1 and 4096 entities, so an empty
    // block cannot be defined.
    if (length == 0 || !api_text_copy(block, sizeof block, name, length) || count < 1 || count > kMaxDefineItems ||
        !items)
        return fail(r, KV_E_INVALID_ARGUMENT);
    // A name is written as one DXF line, and the layout blocks are the program's own.
    if (!name_line_safe(block) || strncasecmp(block, "*Model_Space", 12) == 0 || strncasecmp(block, "*Paper_Space", 12) == 0)
        return fail(r, KV_E_INVALID_ARGUMENT);
    if (block_lookup(r->working_copy, block) >= 0) return KV_E_ALREADY_EXISTS;  // the transaction stays open
    // The entities are gathered in a local list first, so the block comes into being only when all
    // of them have converted. A bad item frees those already gathered.
    EntityList list{};
    for (uint64_t i = 0; i < count; ++i) {
        EntityRecord e;
        st = api_entity_to_record(r->working_copy, &items[i], nullptr, &e);
        if (st != KV_OK) {
            entity_list_free(&list);
            return fail(r, st);
        }
        entity_list_append_new(&list, e);
    }
    int32_t index = block_append(r->working_copy, block, Vec3{0, 0, 0});
    // The list is handed over to the block, which owns the entities from here on, so it is not
    // freed.
    r->working_copy->blocks[index].entities = list;
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_releases(uint64_t document_id, uint64_t handle, int *start, int *end)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!start || !end) return KV_E_INVALID_ARGUMENT;
    const Drawing *d;
    const EntityRecord *e;
    if ((st = lookup_read(document_id, handle, &d, &e)) != KV_OK) return st;
    // Releases exist for lines only; other types are refused both here and in the setter.
    if (e->type != ENTITY_LINE) return KV_E_UNSUPPORTED;
    return releases_of(e, start, end) ? KV_OK : KV_E_NOT_FOUND;
}

int32_t api_entity_set_releases(uint64_t transaction, uint64_t document_id, uint64_t handle, uint32_t start, uint32_t end)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *e;
    if ((st = find_for_write(r, document_id, handle, &e)) != KV_OK) return fail(r, st);
    if (e->type != ENTITY_LINE) return fail(r, KV_E_UNSUPPORTED);
    // The values are unsigned, so the upper bound is enough. releases_of applies the same range
    // when reading.
    if (start > 3 || end > 3) return fail(r, KV_E_INVALID_ARGUMENT);
    int a, b;
    // Storing the releases that are already there changes nothing and does not mark the
    // transaction as modified.
    if (releases_of(e, &a, &b) && uint32_t(a) == start && uint32_t(b) == end) return KV_OK;
    PreservedRecord *p = kept_of(e);
    remove_application(p, "QORA_RELEASES");
    // After the range check a value is a single digit, so the digit and its terminator fit.
    char text[4];
    dxf_groups_push(&p->groups, 1001, "QORA_RELEASES");
    std::snprintf(text, sizeof text, "%u", start);
    dxf_groups_push(&p->groups, 1070, text);
    std::snprintf(text, sizeof text, "%u", end);
    dxf_groups_push(&p->groups, 1070, text);
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_xdata(uint64_t document_id, uint64_t handle, const char *application, uint64_t length,
                         uint32_t size, OperationResult *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    char app[32];
    if (!out || !api_identifier_copy(application, length, app)) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(OperationResult)) return KV_E_BUFFER_TOO_SMALL;
    const Drawing *d;
    const EntityRecord *e;
    if ((st = lookup_read(document_id, handle, &d, &e)) != KV_OK) return st;
    if (!e->preserved || !e->preserved->groups.count) return KV_E_NOT_FOUND;
    const DxfGroupList &g = e->preserved->groups;
    uint64_t at = application_at(e->preserved, app);
    if (at == g.count) return KV_E_NOT_FOUND;
    uint64_t end = at + 1;
    while (end < g.count && g.items[end].code != 1001) ++end;
    // The application name itself is not returned: with the name at index 2 and the next 1001 at
    // index 6, n = 6 - 2 - 1 = 3.
    uint64_t n = end - at - 1;
    Value array{};
    array.kind = VALUE_ARRAY;
    array.u.array.count = n;
    // calloc zeroes the items, so after a failure value_free meets zeroed entries in the part not
    // yet filled. A name with nothing behind it gives an empty array.
    array.u.array.items = n ? static_cast<Value *>(std::calloc(n, sizeof(Value))) : nullptr;
    if (n && !array.u.array.items) return KV_E_OUT_OF_MEMORY;
    // The first value that cannot be converted sets st and ends the loop, so a partial array is
    // not returned.
    for (uint64_t i = 0; i < n && st == KV_OK; ++i) {
        const DxfGroup &grp = g.items[at + 1 + i];
        Value *v = &array.u.array.items[i];
        if (grp.code == 1070 || grp.code == 1071) {
            int64_t x;
            // Both integer codes are read as integers. Stored text that is not a number in the
            // 32-bit range is reported as an I/O error.
            if (parse_int(grp.value, INT_MIN, INT_MAX, &x)) value_set_int(v, x);
            else st = KV_E_IO;
        } else if (grp.code == 1040) {
            char *endp = nullptr;
            double x = std::strtod(grp.value, &endp);
            // An empty text would leave endp on the terminator and look fully parsed, so it is
            // tested separately.
            if (!*grp.value || *endp || !std::isfinite(x)) st = KV_E_IO;
            else v->kind = VALUE_REAL, v->u.real = x;
        } else if (grp.code == 1000) {
            if (!value_set_string(v, grp.value, std::strlen(grp.value))) st = KV_E_OUT_OF_MEMORY;
        } else {
            // Other group codes have no matching value kind, and one of them makes the whole read
            // fail.
            st = KV_E_UNSUPPORTED;
        }
    }
    if (st != KV_OK) {
        value_free(&array);
        return st;
    }
    // The output is touched only after every value has converted. The array then belongs to the
    // result and is not freed here.
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(OperationResult));
    out->result = array;
    return KV_OK;
}

int32_t api_entity_set_xdata(uint64_t transaction, uint64_t document_id, uint64_t handle, const char *application,
                             uint64_t length, const Value *groups)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *e;
    if ((st = find_for_write(r, document_id, handle, &e)) != KV_OK) return fail(r, st);
    char app[32];
    if (!api_identifier_copy(application, length, app) || !groups || groups->kind != VALUE_ARRAY ||
        groups->u.array.count > kMaxXdataItems || (groups->u.array.count && !groups->u.array.items))
        return fail(r, KV_E_INVALID_ARGUMENT);
    // Size of the xdata after the change: other applications as stored, then this one.
    uint64_t bytes = 0;
    if (e->preserved) {
        const DxfGroupList &g = e->preserved->groups;
        bool skipping = false;
        for (uint64_t i = 0; i < g.count; ++i) {
            const DxfGroup &grp = g.items[i];
            // Each 1001 group starts a new application, so the flag is decided afresh there. The
            // old data of this application is skipped because it is about to be replaced.
            if (grp.code == 1001) skipping = std::strcmp(grp.value, app) == 0;
            // Codes below 1000 are ordinary groups and not xdata, so they do not count towards the
            // limit.
            if (skipping || grp.code < 1000) continue;
            bytes += grp.code == 1001   ? std::strlen(grp.value) + 3
                     : grp.code == 1070 ? 4
                     : grp.code == 1071 ? 6
                     : grp.code == 1040 ? 10
                                        : std::strlen(grp.value) + 3;
        }
    }
    const uint64_t n = groups->u.array.count;
    bool invalid = false;
    // The costs match those used for stored groups. Application "DEMO" with one integer and the
    // string "ab" adds 4 + 3, then 6, then 2 + 3, which is 18 bytes.
    if (n) bytes += std::strlen(app) + 3;
    for (uint64_t i = 0; i < n; ++i) {
        const Value &v = groups->u.array.items[i];
        // Integers are stored in a 1071 group, which holds 32 bits, so larger ones are refused and
        // not cut off.
        if (v.kind == VALUE_INT && v.u.integer >= INT_MIN && v.u.integer <= INT_MAX) bytes += 6;
        else if (v.kind == VALUE_REAL && std::isfinite(v.u.real)) bytes += 10;
        else if (v.kind == VALUE_STRING && v.u.string.length <= 255 && utf8_valid(v.u.string.data, v.u.string.length) &&
                 !std::memchr(v.u.string.data, 0, v.u.string.length) &&
                 !std::memchr(v.u.string.data, '\n', v.u.string.length) &&
                 !std::memchr(v.u.string.data, '\r', v.u.string.length))
            bytes += v.u.string.length + 3;
        else invalid = true;
    }
    // The size is judged before validity, so data that is both too large and invalid reports the
    // size. Nothing has been changed up to this point.
    if (bytes > kMaxXdataBytes) return fail(r, KV_E_BUFFER_TOO_SMALL);
    if (invalid) return fail(r, KV_E_INVALID_ARGUMENT);
    PreservedRecord *p = kept_of(e);
    // An empty array ends here in effect: the old data is removed and not even the application
    // name is written.
    remove_application(p, app);
    if (n) dxf_groups_push(&p->groups, 1001, app);
    for (uint64_t i = 0; i < n; ++i) {
        const Value &v = groups->u.array.items[i];
        char text[40];
        if (v.kind == VALUE_INT) {
            std::snprintf(text, sizeof text, "%lld", (long long)v.u.integer);
            dxf_groups_push(&p->groups, 1071, text);
        } else if (v.kind == VALUE_REAL) {
            // Seventeen significant digits are enough to read back exactly the same double.
            std::snprintf(text, sizeof text, "%.17g", v.u.real);
            dxf_groups_push(&p->groups, 1040, text);
        } else {
            // The string is passed with its length, so it does not depend on a terminator.
            dxf_groups_push_n(&p->groups, 1000, v.u.string.data, v.u.string.length);
        }
    }
    r->modified = 1;
    return KV_OK;
}

int32_t api_entity_set_insert_point(uint64_t transaction, uint64_t document_id, uint64_t handle, double x, double y,
                                    double z)
{
    DocumentRegistryRecord *r;
    int32_t st = find_transaction(transaction, &r);
    if (st != KV_OK) return st;
    EntityRecord *e;
    if ((st = find_for_write(r, document_id, handle, &e)) != KV_OK) return fail(r, st);
    if (e->type != ENTITY_INSERT) return fail(r, KV_E_UNSUPPORTED);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return fail(r, KV_E_INVALID_ARGUMENT);
    // Moving an insert to where it already is leaves the modified flag alone.
    if (e->p0.x == x && e->p0.y == y && e->p0.z == z) return KV_OK;
    e->p0 = Vec3{x, y, z};
    r->modified = 1;
    return KV_OK;
}

// Selection.

int32_t selection_operation_document(uint64_t operation_id, Document **doc_out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    // The selection can be changed only from within an operation that is still running, and the
    // document is the one that operation was started for.
    if (!operation_is_running(operation_id)) return KV_E_NOT_FOUND;
    OperationContext ctx;
    if ((st = operation_context_internal(operation_id, &ctx)) != KV_OK) return st;
    Document *doc = nullptr;
    if (api_document(ctx.document_id, &doc) != KV_OK) return KV_E_DOCUMENT_CLOSED;
    // Only the active document's selection may be changed; for another one the call reports busy.
    if (!document_is_active(doc)) return KV_E_BUSY;
    // The flags are written to the live drawing, so the call is refused while a working copy
    // stands in for it.
    if (transaction_is_open(doc)) return KV_E_TRANSACTION;
    *doc_out = doc;
    return KV_OK;
}

int32_t api_selection_set(uint64_t operation_id, const EntityRefList *refs)
{
    Document *doc = nullptr;
    int32_t st = selection_operation_document(operation_id, &doc);
    if (st != KV_OK) return st;
    if (!refs || refs->count > kMaxSelection || (refs->count && !refs->items)) return KV_E_INVALID_ARGUMENT;
    const uint64_t id = registry_document_id(doc);
    EntityList &list = doc->drawing.entities;
    // All references are checked before any flag is changed, so a failing call leaves the
    // selection as it was.
    for (uint64_t i = 0; i < refs->count; ++i) {
        const EntityRef &ref = refs->items[i];
        if (ref.handle == 0 || ref.document_id != id) return KV_E_INVALID_ARGUMENT;
        const EntityRecord *e = nullptr;
        // Only the edited space is searched, so the handle of an entity inside a block definition
        // is reported as gone.
        for (uint64_t k = 0; k < list.count && !e; ++k)
            if (list.items[k].handle == ref.handle) e = &list.items[k];
        if (!e) return KV_E_ENTITY_GONE;
        if (e->layer >= 0 && uint64_t(e->layer) < doc->drawing.layer_count) {
            // An entity on a layer that is switched off cannot be selected, and one on a locked
            // layer is refused with its own status.
            if (!doc->drawing.layers[e->layer].on) return KV_E_INVALID_ARGUMENT;
            if (doc->drawing.layers[e->layer].locked) return KV_E_LAYER_LOCKED;
        }
    }
    // The new set replaces the old one, so an empty list clears the selection. A reference given
    // twice just sets the same flag again.
    for (uint64_t k = 0; k < list.count; ++k) list.items[k].selected = 0;
    for (uint64_t i = 0; i < refs->count; ++i)
        for (uint64_t k = 0; k < list.count; ++k)
            if (list.items[k].handle == refs->items[i].handle) list.items[k].selected = 1;
    registry_find_id(id)->redraw_requested = 1;
    return KV_OK;
}

int32_t api_selection_clear(uint64_t operation_id)
{
    Document *doc = nullptr;
    int32_t st = selection_operation_document(operation_id, &doc);
    if (st != KV_OK) return st;
    bool any = false;
    EntityList &list = doc->drawing.entities;
    for (uint64_t k = 0; k < list.count; ++k) {
        // This remembers whether anything was selected, so that clearing an empty selection asks
        // for no redraw.
        any = any || list.items[k].selected;
        list.items[k].selected = 0;
    }
    if (any) registry_find_id(registry_document_id(doc))->redraw_requested = 1;
    return KV_OK;
}

void api_readout_free(EntityReadout *readout)
{
    api_entity_readout_free(readout);
}

constexpr ApiHeader table(uint32_t entries)
{
    // The size is 16 bytes of header plus 8 per function pointer: 21 entries give 16 + 168 = 184.
    return ApiHeader{16 + 8 * entries, KV_ABI_MAJOR, KV_ABI_MINOR, 0};
}

}  // namespace

// The count given to table must match the entries below. Callers find a function by its position,
// so reordering them would make a module call the wrong one.
const EntityApi kEntityApi = {
    table(21),
    api_entity_record_init,
    api_entity_count,
    api_entity_ref_at,
    api_entity_read,
    api_readout_free,
    api_entity_exists,
    api_entity_add,
    api_entity_replace,
    api_entity_set_properties,
    api_entity_delete,
    api_entity_copy,
    api_entity_analysis_ids,
    api_entity_set_analysis_ids,
    api_entity_insert_info,
    api_entity_insert_block,
    api_entity_define_block,
    api_entity_releases,
    api_entity_set_releases,
    api_entity_xdata,
    api_entity_set_xdata,
    api_entity_set_insert_point,
};

// Two entries give a size of 16 + 2 * 8 = 32.
const SelectionApi kSelectionApi = {table(2), api_selection_set, api_selection_clear};

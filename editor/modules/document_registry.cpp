// The module host's registry of open documents and the document entries of the interface.
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_host.h"
#include "modules/service_tables.h"

// Keeps a linked list of open documents, hands out their ids and answers the document calls listed
// in the function tables further down. Interface calls name a document by number through
// registry_find_id, while host code passes a Document pointer that record_of checks against the
// list. The list head, the active id and the id counter are shared state, so a document must be
// added before the other calls can find it. While a record holds a working copy, the counts in the
// document info come from that copy and not from the live drawing.
DocumentRegistryRecord *g_documents;

namespace {

// Zero means that no document is active, which is why ids start at 1.
uint64_t g_active_document;
// Ids only count up, so the id of a closed document is not given to a later one.
uint64_t g_next_document_id = 1;

// The record that the document links to, when it is still in the registry and points at it.
DocumentRegistryRecord *record_of(const Document *doc)
{
    // The link is compared with list members and not followed, so a stale pointer simply gives
    // null.
    if (!doc || !doc->module_record) return nullptr;
    for (DocumentRegistryRecord *r = g_documents; r; r = r->next)
        if (r == doc->module_record) return r;
    return nullptr;
}

int32_t api_document_active(uint64_t *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    // The id is looked up again, so an active id without a record reports a closed document.
    if (!g_active_document || !registry_find_id(g_active_document)) return KV_E_DOCUMENT_CLOSED;
    *out = g_active_document;
    return KV_OK;
}

int32_t api_document_count(uint64_t *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    uint64_t n = 0;
    for (DocumentRegistryRecord *r = g_documents; r; r = r->next) ++n;
    *out = n;
    return KV_OK;
}

int32_t api_document_id_at(uint64_t index, uint64_t *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    // The index counts down as the list is walked. New records go to the front, so with ids 1, 2
    // and 3 added in that order, index 0 gives 3 and index 2 gives 1.
    for (DocumentRegistryRecord *r = g_documents; r; r = r->next, --index)
        if (index == 0) {
            *out = r->document_id;
            return KV_OK;
        }
    return KV_E_NOT_FOUND;
}

void vec_out(double out[3], Vec3 v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

int32_t api_document_info(uint64_t document_id, uint32_t size, DocumentInfo *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    // A larger size is accepted, but only sizeof(DocumentInfo) bytes are cleared and filled.
    if (size < sizeof(DocumentInfo)) return KV_E_BUFFER_TOO_SMALL;
    Document *doc = nullptr;
    st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    DocumentRegistryRecord *r = registry_find_id(document_id);
    const Drawing *d = r->working_copy ? r->working_copy : &doc->drawing;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(DocumentInfo));
    out->document_id = document_id;
    // During a transaction the revision stays at stamp_at_begin, whatever has been changed in the
    // working copy.
    out->revision = r->working_copy ? r->stamp_at_begin : doc->drawing.change_stamp;
    out->entity_count = d->entities.count;
    out->layer_count = d->layer_count;
    // The flags add up: 1 for model space, 2 for unsaved changes, 4 for a working copy. A modified
    // transaction in layout 0 gives 1 + 2 + 4 = 7.
    if (d->active_layout == 0 || d->model_space_in_layout) out->flags |= 1;
    if (doc->saved_stamp != doc->drawing.change_stamp || (r->working_copy && r->modified)) out->flags |= 2;
    if (r->working_copy) out->flags |= 4;
    vec_out(out->ucs_origin, doc->ucs_origin);
    vec_out(out->ucs_x_axis, doc->ucs_x_axis);
    vec_out(out->ucs_y_axis, doc->ucs_y_axis);
    // The z axis is derived, not stored: x (1,0,0) and y (0,1,0) give (0,0,1).
    vec_out(out->ucs_z_axis, vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis));
    str_copy_bounded(out->path, sizeof out->path, doc->file_path);
    return KV_OK;
}

int32_t api_document_is_open(uint64_t document_id, int *out)
{
    if (!out) return KV_E_INVALID_ARGUMENT;
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    // Id 0 is an invalid argument, while an unknown id is a normal answer of 0.
    if (document_id == 0) return KV_E_INVALID_ARGUMENT;
    *out = registry_find_id(document_id) ? 1 : 0;
    return KV_OK;
}

int32_t api_document_request_redraw(uint64_t document_id)
{
    int32_t st = api_document(document_id, nullptr);
    if (st != KV_OK) return st;
    // The lookup is used unchecked, so this relies on api_document succeeding only for ids in the
    // list.
    registry_find_id(document_id)->redraw_requested = 1;
    return KV_OK;
}

int32_t api_document_undo(uint64_t document_id)
{
    return document_undo_redo(document_id, false);
}

int32_t api_document_redo(uint64_t document_id)
{
    return document_undo_redo(document_id, true);
}

}  // namespace

// The leading number is the table size in bytes: 16 for the header plus 8 for each of the ten
// entries makes 96. Callers depend on the order of the entries.
const DocumentApi kDocumentApi = {
    {96, KV_ABI_MAJOR, KV_ABI_MINOR, 0}, api_document_active, api_document_count, api_document_id_at,
    api_document_info, api_document_is_open, api_document_request_redraw, api_document_undo,
    api_document_redo, document_set_overlay, document_set_display_options,
};

// Three entries after the header: 16 + 3 * 8 = 40.
const TransactionApi kTransactionApi = {
    {40, KV_ABI_MAJOR, KV_ABI_MINOR, 0}, transaction_begin, transaction_commit, transaction_abort,
};

DocumentRegistryRecord *registry_find_id(uint64_t document_id)
{
    if (!document_id) return nullptr;
    for (DocumentRegistryRecord *r = g_documents; r; r = r->next)
        if (r->document_id == document_id) return r;
    return nullptr;
}

uint64_t registry_document_id(const Document *doc)
{
    // A Document that shares the link but is not the one the record points at gets 0 until it is
    // rebound.
    DocumentRegistryRecord *r = record_of(doc);
    return r && r->document == doc ? r->document_id : 0;
}

bool transaction_is_open(const Document *doc)
{
    DocumentRegistryRecord *r = record_of(doc);
    return r && r->working_copy;
}

void document_registry_add(Document *doc)
{
    // Adding a document that is already listed keeps its id and only renews the back pointer.
    if (DocumentRegistryRecord *r = record_of(doc)) {
        r->document = doc;
        return;
    }
    if (!api_thread_is_owner()) return;
    // The counter reaches 0 only after wrapping round, and 0 is reserved for "no document".
    if (g_next_document_id == 0) mem_oom_abort();
    DocumentRegistryRecord *r = static_cast<DocumentRegistryRecord *>(mem_calloc_checked(1, sizeof *r));
    r->document = doc;
    r->document_id = g_next_document_id++;
    r->next = g_documents;
    g_documents = r;
    doc->module_record = r;
    api_thread_set_owner(true);
    // The first document becomes active by itself; later ones wait for document_registry_activate.
    if (!g_active_document) g_active_document = r->document_id;
}

void document_registry_remove(Document *doc)
{
    DocumentRegistryRecord *r = record_of(doc);
    if (!r) {
        if (doc) doc->module_record = nullptr;
        return;
    }
    r->document = doc;
    // Closing is announced while the record is still linked, so its id can still be looked up
    // during this call.
    module_document_closing(doc);
    module_event_post(MODULE_EVENT_CLOSED, r->document_id, doc->drawing.change_stamp, nullptr);
    if (r->working_copy) drawing_release(r->working_copy);
    entity_list_free(&r->overlay);
    // Walking the links themselves lets the head be removed like any other record. The loop needs
    // no null test because record_of has found r in this list.
    DocumentRegistryRecord **link = &g_documents;
    while (*link != r) link = &(*link)->next;
    *link = r->next;
    // The active role passes to the list head, the newest document left, or to none.
    if (g_active_document == r->document_id) g_active_document = g_documents ? g_documents->document_id : 0;
    std::free(r);
    doc->module_record = nullptr;
    if (!g_documents) api_thread_set_owner(false);
}

void document_registry_rebind(Document *doc)
{
    // This serves a Document that now lives at another address: its link still finds the record,
    // and only the back pointer changes.
    if (DocumentRegistryRecord *r = record_of(doc)) r->document = doc;
}

void document_registry_activate(Document *doc)
{
    DocumentRegistryRecord *r = record_of(doc);
    if (!r) return;
    r->document = doc;
    // The id is set before the event is posted, so a handler that asks for the active document
    // gets the new one.
    g_active_document = r->document_id;
    module_event_post(MODULE_EVENT_ACTIVATED, r->document_id, doc->drawing.change_stamp, nullptr);
}

Document *registry_active_document()
{
    DocumentRegistryRecord *r = g_active_document ? registry_find_id(g_active_document) : nullptr;
    return r ? r->document : nullptr;
}

bool document_is_active(const Document *doc)
{
    uint64_t id = registry_document_id(doc);
    return id && id == g_active_document;
}

void document_transaction_drop(Document *doc)
{
    DocumentRegistryRecord *r = record_of(doc);
    // While swapped_in is set, the record is left exactly as it is.
    if (!r || r->swapped_in) return;
    if (r->working_copy) drawing_release(r->working_copy);
    r->working_copy = nullptr;
    r->transaction_id = 0;
    r->nesting = 0;
    r->modified = 0;
    r->store_changed = 0;
}

bool document_transaction_open(const Document *doc)
{
    DocumentRegistryRecord *r = record_of(doc);
    // Stricter than transaction_is_open, which also answers true while swapped_in is set.
    return r && r->working_copy && !r->swapped_in;
}

void module_event_post_document(Document *doc, int32_t kind)
{
    uint64_t id = registry_document_id(doc);
    if (id) module_event_post(uint64_t(kind), id, doc->drawing.change_stamp, nullptr);
}

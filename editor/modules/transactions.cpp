// Module write transactions on a working copy of a document's drawing, undo and redo for
// modules, the module overlay and the analysis display values.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/api_entity.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_host.h"
#include "ops/edit_commit.h"
#include "output/viewport_undo.h"

constexpr uint64_t kMaxOverlayItems = 500000;

namespace {

uint64_t g_next_transaction_id = 1;

void clear_transaction(DocumentRegistryRecord *r)
{
    if (r->working_copy) drawing_release(r->working_copy);
    r->working_copy = nullptr;
    r->transaction_id = 0;
    r->nesting = 0;
    r->modified = 0;
    r->store_changed = 0;
}

}  // namespace

DocumentRegistryRecord *registry_find_transaction(uint64_t transaction_id)
{
    if (!transaction_id) return nullptr;
    for (DocumentRegistryRecord *r = g_documents; r; r = r->next)
        if (r->transaction_id == transaction_id && r->working_copy) return r;
    return nullptr;
}

void transaction_end(DocumentRegistryRecord *r)
{
    if (r && !r->swapped_in) clear_transaction(r);
}

int32_t transaction_begin(uint64_t document_id, const char *name, uint64_t length, uint64_t *out)
{
    if (!out) return KV_E_INVALID_ARGUMENT;
    Document *doc = nullptr;
    int32_t st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    DocumentRegistryRecord *r = registry_find_id(document_id);
    char copy[256];
    if (length == 0 || !api_text_copy(copy, sizeof copy, name, length)) return KV_E_INVALID_ARGUMENT;
    if (doc->command_name[0] || doc->window_pending || !operation_transaction_allowed(doc)) return KV_E_BUSY;
    if (r->working_copy) {
        if (r->nesting == UINT32_MAX) return KV_E_BUSY;
        ++r->nesting;
        *out = r->transaction_id;
        return KV_OK;
    }
    if (g_next_transaction_id == 0) return KV_E_INTERNAL;
    r->working_copy = drawing_clone(&doc->drawing);
    r->nesting = 1;
    r->modified = 0;
    r->store_changed = 0;
    r->transaction_id = g_next_transaction_id++;
    r->stamp_at_begin = doc->drawing.change_stamp;
    std::memcpy(r->name, copy, sizeof copy);
    *out = r->transaction_id;
    return KV_OK;
}

int32_t transaction_commit(uint64_t transaction_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (transaction_id == 0) return KV_E_INVALID_ARGUMENT;
    DocumentRegistryRecord *r = registry_find_transaction(transaction_id);
    if (!r) return KV_E_TRANSACTION;
    Document *doc = r->document;
    if (doc->drawing.change_stamp != r->stamp_at_begin) {
        clear_transaction(r);
        return KV_E_BUSY;
    }
    if (r->nesting > 1) {
        --r->nesting;
        return KV_OK;
    }
    if (!r->modified || drawings_equal(r->working_copy, &doc->drawing)) {
        clear_transaction(r);
        return KV_OK;
    }
    if (doc->revision == UINT64_MAX || doc->drawing.change_stamp == UINT64_MAX) {
        clear_transaction(r);
        return KV_E_INTERNAL;
    }
    // The working copy becomes the drawing and the drawing the undo step, both moved, not copied;
    // the edit commit takes the next stamp and posts the change event.
    if (doc->revision < r->stamp_at_begin) doc->revision = r->stamp_at_begin;
    Drawing *copy = r->working_copy;
    r->working_copy = nullptr;
    document_adopt_drawing(doc, copy);
    r->redraw_requested = 1;
    log_printf(doc, "API: %s", r->name);
    bool store_changed = r->store_changed;
    uint64_t id = r->document_id;
    clear_transaction(r);
    if (store_changed) module_event_post(MODULE_EVENT_STORE_CHANGED, id, doc->drawing.change_stamp, nullptr);
    return KV_OK;
}

int32_t transaction_abort(uint64_t transaction_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (transaction_id == 0) return KV_E_INVALID_ARGUMENT;
    DocumentRegistryRecord *r = registry_find_transaction(transaction_id);
    if (!r) return KV_E_TRANSACTION;
    clear_transaction(r);
    return KV_OK;
}

int32_t document_undo_redo(uint64_t document_id, bool redo)
{
    Document *doc = nullptr;
    int32_t st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    DocumentRegistryRecord *r = registry_find_id(document_id);
    if (r->working_copy || doc->command_name[0]) return KV_E_BUSY;
    if ((redo ? doc->undo.redo_count : doc->undo.undo_count) == 0) return KV_E_NOT_FOUND;
    return undo_redo_keep_viewport(doc, redo ? 1 : 0) ? KV_OK : KV_E_NOT_FOUND;
}

int32_t document_set_overlay(uint64_t document_id, const ApiEntity *items, uint64_t count)
{
    Document *doc = nullptr;
    int32_t st = api_document(document_id, &doc);
    if (st != KV_OK) return st;
    if (count > kMaxOverlayItems || (count && !items)) return KV_E_INVALID_ARGUMENT;
    EntityList list{};
    for (uint64_t i = 0; i < count; ++i) {
        ApiEntity item = items[i];
        bool screen = item.screen_text == 1;
        if (item.screen_text > 1 || (screen && item.kind != API_ENTITY_TEXT)) st = KV_E_INVALID_ARGUMENT;
        item.screen_text = 0;
        EntityRecord e;
        if (st == KV_OK) st = api_entity_to_record(&doc->drawing, &item, nullptr, &e);
        if (st != KV_OK) {
            entity_list_free(&list);
            return st;
        }
        if (screen) entity_set_name(&e, "$SCREEN_TEXT");
        entity_list_append_new(&list, e);
    }
    DocumentRegistryRecord *r = registry_find_id(document_id);
    entity_list_free(&r->overlay);
    r->overlay = list;
    r->overlay_stamp = doc->drawing.change_stamp;
    r->redraw_requested = 1;
    return KV_OK;
}

const EntityList *document_overlay_current(const Document *doc)
{
    DocumentRegistryRecord *r = registry_find_id(registry_document_id(doc));
    if (!r || !r->overlay.count || r->overlay_stamp != doc->drawing.change_stamp) return nullptr;
    return &r->overlay;
}

int32_t document_set_display_options(uint64_t document_id, uint32_t mask, int32_t load_case, int *out_mask,
                                     int *out_load_case)
{
    int32_t st = api_document(document_id, nullptr);
    if (st != KV_OK) return st;
    DocumentRegistryRecord *r = registry_find_id(document_id);
    if (mask != 0xFFFFFFFFu) {
        if (mask >= 64) return KV_E_INVALID_ARGUMENT;
        r->analysis_mask = int32_t(mask);
        r->analysis_mask_set = 1;
    }
    if (load_case != INT_MIN) {
        if (load_case < 0) return KV_E_INVALID_ARGUMENT;
        r->load_case = load_case;
        r->load_case_set = 1;
    }
    if (out_mask) *out_mask = r->analysis_mask_set ? r->analysis_mask : 32;
    if (out_load_case) *out_load_case = r->load_case_set ? r->load_case : 0;
    r->redraw_requested = 1;
    return KV_OK;
}

bool document_display_options(const Drawing *d, int32_t *analysis_view_mask, int32_t *load_case)
{
    for (DocumentRegistryRecord *r = g_documents; r; r = r->next) {
        if (&r->document->drawing != d && r->working_copy != d) continue;
        if (analysis_view_mask) *analysis_view_mask = r->analysis_mask_set ? r->analysis_mask : 32;
        if (load_case) *load_case = r->load_case_set ? r->load_case : 0;
        return true;
    }
    return false;
}

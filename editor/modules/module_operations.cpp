// Module commands, the command entries of the interface, operations and the module command
// typed on the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "app/alias.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_host.h"
#include "modules/value.h"

OperationRecord *g_operations;

namespace {

std::atomic<CommandRecord *> g_command_head;
CommandRecord *g_command_tail;  // written on the owner thread only
uint64_t g_next_operation_id = 1;
// Records by id, so that delivering to a parent does not walk the whole list.
std::unordered_map<uint64_t, OperationRecord *> g_operation_index;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool module_usable(uint64_t module_id)
{
    ModuleRecord *m = module_find(module_id);
    return m && !m->loading && !m->unloading && !g_host.shutting_down;
}

void fill_builtin_info(const CommandRef *row, CommandInfo *out)
{
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(CommandInfo));
    out->name = row->name;
    out->name_length = std::strlen(row->name);
    out->description = row->description ? row->description : "";
    out->description_length = std::strlen(out->description);
    out->flags = uint64_t(row->flags) & 7u;
}

void fill_module_info(const CommandRecord *c, CommandInfo *out)
{
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(CommandInfo));
    out->name = c->name;
    out->name_length = std::strlen(c->name);
    out->description = c->description;
    out->description_length = std::strlen(c->description);
    out->module_id = c->registration.module_id;
}

DocumentRegistryRecord *registry_of(uint64_t document_id)
{
    return registry_find_id(document_id);
}

uint32_t ancestor_count(const OperationRecord *r)
{
    uint32_t n = 0;
    for (OperationRecord *p = operation_find(r->parent_id); p && n < 64; p = operation_find(p->parent_id)) ++n;
    return n;
}

bool is_ancestor_or_self(uint64_t candidate, const OperationRecord *r)
{
    for (const OperationRecord *p = r; p; p = operation_find(p->parent_id))
        if (p->id == candidate) return true;
    return false;
}


// Splits the (alias-expanded) command text into the name and the initial text.
int32_t split_line(Document *doc, OperationRecord *r, const char *text)
{
    char expanded[4096];
    if (!alias_expand(doc, text, expanded, sizeof expanded)) return KV_E_INVALID_ARGUMENT;
    const char *p = expanded;
    while (is_blank(*p)) ++p;
    size_t wn = 0;
    while (p[wn] && !is_blank(p[wn])) ++wn;
    if (!command_name_normalize(r->name, p, wn)) return KV_E_INVALID_ARGUMENT;
    const char *rest = p + wn;
    while (is_blank(*rest)) ++rest;
    if (std::strlen(rest) >= sizeof r->initial_text) return KV_E_INVALID_ARGUMENT;
    str_copy_bounded(r->initial_text, sizeof r->initial_text, rest);
    if (!r->inputs_only && r->argument.kind == VALUE_MAP) {
        const Value *initial = value_map_find(r->argument.u.map.entries, r->argument.u.map.count, "initial");
        if (initial) {
            if (initial->kind != VALUE_STRING || r->initial_text[0]) return KV_E_INVALID_ARGUMENT;
            if (!api_text_copy(r->initial_text, sizeof r->initial_text, initial->u.string.data, initial->u.string.length))
                return KV_E_INVALID_ARGUMENT;
        }
    }
    return KV_OK;
}

int32_t check_builtin_argument(const OperationRecord *r)
{
    const Value &a = r->argument;
    if (r->inputs_only) return a.kind == VALUE_ARRAY ? KV_OK : KV_E_INVALID_ARGUMENT;
    if (a.kind != VALUE_MAP) return KV_E_INVALID_ARGUMENT;
    int inputs = 0, selection = 0, initial = 0;
    for (uint64_t i = 0; i < a.u.map.count; ++i) {
        const ValueMapEntry &e = a.u.map.entries[i];
        const char *k = e.key;
        if (std::strcmp(k, "inputs") == 0 && e.value.kind == VALUE_ARRAY) ++inputs;
        else if (std::strcmp(k, "selection") == 0 && e.value.kind == VALUE_ENTITY_REF_LIST) ++selection;
        else if (std::strcmp(k, "initial") == 0) ++initial;
        else return KV_E_INVALID_ARGUMENT;
    }
    return inputs > 1 || selection > 1 || initial > 1 ? KV_E_INVALID_ARGUMENT : KV_OK;
}

// Finishes a module operation after its start callback returned.
void after_start_callback(OperationRecord *r, Document *doc, bool transaction_before, int32_t result)
{
    if (result == KV_PENDING) {
        if (!transaction_before && transaction_is_open(doc)) {
            document_transaction_drop(doc);
            r->completion_pending = 1;
            r->pending_status = KV_E_TRANSACTION;
        }
        return;
    }
    if (r->finished || r->finishing) return;
    operation_finish(r, r->completion_pending ? r->pending_status : result);
}

}  // namespace

OperationRecord *operation_find(uint64_t id)
{
    if (!id) return nullptr;
    auto it = g_operation_index.find(id);
    return it == g_operation_index.end() ? nullptr : it->second;
}

void operation_link(OperationRecord *r)
{
    r->next = g_operations;
    g_operations = r;
    g_operation_index[r->id] = r;
}

uint64_t operation_live_count()
{
    return g_operation_index.size();
}

uint64_t operation_next_id()
{
    if (g_next_operation_id == 0) return 0;
    return g_next_operation_id++;
}

void operation_record_free(OperationRecord *r)
{
    auto it = g_operation_index.find(r->id);
    if (it != g_operation_index.end() && it->second == r) g_operation_index.erase(it);
    value_free(&r->argument);
    value_free(&r->result);
    if (r->drawing_snapshot) drawing_release(r->drawing_snapshot);
    if (r->undo_snapshot) {
        undo_history_clear(r->undo_snapshot);
        std::free(r->undo_snapshot);
    }
    std::free(r);
}

void operations_free_all()
{
    while (g_operations) {
        OperationRecord *r = g_operations;
        g_operations = r->next;
        operation_record_free(r);
    }
    g_operation_index.clear();
}

void commands_free_all()
{
    CommandRecord *c = g_command_head.exchange(nullptr);
    g_command_tail = nullptr;
    while (c) {
        CommandRecord *next = c->next.load();
        std::free(c->description);
        delete c;
        c = next;
    }
}

uint64_t command_count()
{
    uint64_t n = uint64_t(command_ref_count());
    for (CommandRecord *c = g_command_head.load(); c; c = c->next.load())
        if (c->active.load()) ++n;
    return n;
}

int32_t command_info_at(uint64_t index, uint32_t size, CommandInfo *out)
{
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(CommandInfo)) return KV_E_BUFFER_TOO_SMALL;
    uint64_t rows = uint64_t(command_ref_count());
    if (index < rows) {
        fill_builtin_info(command_ref_at(int(index)), out);
        return KV_OK;
    }
    index -= rows;
    for (CommandRecord *c = g_command_head.load(); c; c = c->next.load()) {
        if (!c->active.load()) continue;
        if (index-- == 0) {
            fill_module_info(c, out);
            return KV_OK;
        }
    }
    return KV_E_NOT_FOUND;
}

int32_t command_find(const char *name, uint64_t length, uint32_t size, CommandInfo *out)
{
    char upper[kCommandNameBytes];
    if (!command_name_normalize(upper, name, length)) return KV_E_INVALID_ARGUMENT;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(CommandInfo)) return KV_E_BUFFER_TOO_SMALL;
    if (const CommandRef *row = command_ref_find(upper)) {
        fill_builtin_info(row, out);
        return KV_OK;
    }
    if (CommandRecord *c = module_command_find(upper)) {
        fill_module_info(c, out);
        return KV_OK;
    }
    return KV_E_NOT_FOUND;
}

CommandRecord *module_command_find(const char *upper_name)
{
    for (CommandRecord *c = g_command_head.load(); c; c = c->next.load())
        if (c->active.load() && std::strcmp(c->name, upper_name) == 0) return c;
    return nullptr;
}

bool module_command_exists(const char *word)
{
    char upper[kCommandNameBytes];
    if (!word || !command_name_normalize(upper, word, std::strlen(word))) return false;
    return module_command_find(upper) != nullptr;
}

void module_commands_deactivate(uint64_t module_id)
{
    for (CommandRecord *c = g_command_head.load(); c; c = c->next.load())
        if (c->registration.module_id == module_id) c->active.exchange(0);
}

int32_t command_register(const CommandRegistration *reg)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!reg) return KV_E_INVALID_ARGUMENT;
    st = api_header_check(&reg->header, sizeof(CommandRegistration));
    if (st != KV_OK) return st;
    ModuleRecord *m = module_find(reg->module_id);
    if (!m || m->unloading || g_host.shutting_down || !reg->start) return KV_E_INVALID_ARGUMENT;
    char upper[kCommandNameBytes];
    if (!command_name_normalize(upper, reg->name, reg->name_length)) return KV_E_INVALID_ARGUMENT;
    if (command_ref_find(upper) || module_command_find(upper)) return KV_E_COMMAND_CONFLICT;
    if (str_compare_nocase(alias_lookup(nullptr, upper), upper) != 0) return KV_E_COMMAND_CONFLICT;
    if (reg->description_length > 65535 || !utf8_valid(reg->description, reg->description_length) ||
        (reg->description_length && std::memchr(reg->description, 0, reg->description_length)))
        return KV_E_INVALID_ARGUMENT;
    CommandRecord *c = new (std::nothrow) CommandRecord();
    if (!c) return KV_E_OUT_OF_MEMORY;
    c->description = static_cast<char *>(std::malloc(reg->description_length + 1));
    if (!c->description) {
        delete c;
        return KV_E_OUT_OF_MEMORY;
    }
    if (reg->description_length) std::memcpy(c->description, reg->description, reg->description_length);
    c->description[reg->description_length] = 0;
    std::memcpy(c->name, upper, sizeof upper);
    c->registration = *reg;
    c->registration.name = c->name;
    c->registration.name_length = std::strlen(c->name);
    c->registration.description = c->description;
    c->active.store(1);
    c->next.store(nullptr);
    if (g_command_tail) g_command_tail->next.exchange(c);
    else g_command_head.exchange(c);
    g_command_tail = c;
    return KV_OK;
}

int32_t command_unregister(uint64_t module_id, const char *name, uint64_t length)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    char upper[kCommandNameBytes];
    if (!command_name_normalize(upper, name, length)) return KV_E_INVALID_ARGUMENT;
    CommandRecord *c = module_command_find(upper);
    if (!c) return KV_E_NOT_FOUND;
    if (c->registration.module_id != module_id) return KV_E_INVALID_ARGUMENT;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (!r->finished && r->command == c) return KV_E_BUSY;
    c->active.exchange(0);
    return KV_OK;
}

int32_t operation_start(const OperationStart *req, uint64_t *out_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!req || !out_id) return KV_E_INVALID_ARGUMENT;
    st = api_header_check(&req->header, sizeof(OperationStart));
    if (st != KV_OK) return st;
    if (!module_usable(req->module_id) || req->inputs_only > 1 || req->interactive > 1) return KV_E_INVALID_ARGUMENT;
    Document *doc = nullptr;
    st = api_document(req->document_id, &doc);
    if (st != KV_OK) return st;
    if (registry_of(req->document_id)->closing) return KV_E_NOT_FOUND;
    OperationRecord *parent = nullptr;
    if (req->parent_id) {
        parent = operation_find(req->parent_id);
        if (!parent || parent->builtin || parent->job || parent->finished || !parent->command ||
            parent->command->registration.module_id != req->module_id || parent->document_id != req->document_id ||
            !parent->in_callback)
            return KV_E_INVALID_ARGUMENT;
        if (ancestor_count(parent) > kMaxOperationAncestors) return KV_E_BUSY;
    }
    uint64_t live = 0;
    for (OperationRecord *r = g_operations; r; r = r->next) {
        ++live;
        if (r->finished || r->parked || r->document_id != req->document_id) continue;
        if (!parent || !is_ancestor_or_self(r->id, parent)) return KV_E_BUSY;
    }
    if (live >= kMaxLiveOperations) return KV_E_BUSY;
    if (doc->command_name[0]) return KV_E_BUSY;

    OperationRecord *r = static_cast<OperationRecord *>(std::calloc(1, sizeof(OperationRecord)));
    if (!r) return KV_E_OUT_OF_MEMORY;
    r->start_header = req->header;
    r->module_id = req->module_id;
    r->document_id = req->document_id;
    r->parent_id = req->parent_id;
    r->inputs_only = req->inputs_only;
    r->interactive = req->interactive;
    r->status = KV_PENDING;
    char text[4096];
    if (!api_text_copy(text, sizeof text, req->command, req->command_length)) st = KV_E_INVALID_ARGUMENT;
    if (st == KV_OK) {
        const char *p = text;
        while (is_blank(*p)) ++p;
        size_t wn = 0;
        while (p[wn] && !is_blank(p[wn])) ++wn;
        if (!command_name_normalize(r->name, p, wn)) st = KV_E_INVALID_ARGUMENT;
    }
    if (st == KV_OK) st = value_copy(&r->argument, &req->argument);
    if (st == KV_OK) st = split_line(doc, r, text);
    if (st == KV_OK) {
        r->command = module_command_find(r->name);
        if (!r->command) {
            if (command_ref_find(r->name)) {
                r->builtin = 1;
                st = check_builtin_argument(r);
            } else {
                st = KV_E_NOT_FOUND;
            }
        }
    }
    uint64_t id = st == KV_OK ? operation_next_id() : 0;
    if (st == KV_OK && !id) st = KV_E_INTERNAL;
    if (st != KV_OK) {
        operation_record_free(r);
        return st;
    }
    r->id = id;
    r->command_text = r->name;
    r->command_length = std::strlen(r->name);
    operation_link(r);
    *out_id = id;

    if (r->command) {
        bool before = transaction_is_open(doc);
        r->transaction_open_at_callback = before;
        int32_t result = KV_E_INTERNAL;
        const CommandRegistration &reg = r->command->registration;
        r->in_callback = 1;
        if (!module_call(reg.module_id, "command callback", doc, [&] { result = reg.start(reg.user_data, id); }))
            result = KV_E_INTERNAL;
        r->in_callback = 0;
        after_start_callback(r, doc, before, result);
        modules_unload_failed();
    } else {
        int32_t run = operation_builtin_run(r);
        if (run != KV_OK && !r->finished && !r->finishing) operation_finish(r, run);
    }
    scheduler_run_when_idle();
    return KV_OK;
}

int32_t operation_result(uint64_t id, uint32_t size, OperationResult *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(OperationResult)) return KV_E_BUFFER_TOO_SMALL;
    scheduler_run_when_idle();
    OperationRecord *r = operation_find(id);
    if (!r) return KV_E_NOT_FOUND;
    if (r->finished) {
        OperationRecord *p = operation_find(r->parent_id);
        if (p && p->in_callback) r->delivered = 1;
    }
    OperationResult res;
    std::memset(&res, 0, sizeof res);
    api_header_fill(&res.header, sizeof(OperationResult));
    res.id = r->id;
    res.status = r->status;
    st = value_copy(&res.result, &r->result);
    if (st != KV_OK) return st;
    if (r->status >= 100) {
        res.error_code = r->status;
        res.error_source = "command";
        res.error_source_length = 7;
        res.status_name = status_name(r->status);
        res.status_name_length = std::strlen(res.status_name);
    }
    *out = res;
    return KV_OK;
}

int32_t operation_cancel(uint64_t id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    OperationRecord *r = operation_find(id);
    if (!r) return KV_E_NOT_FOUND;
    if (r->finished) return KV_OK;
    if (r->feeding || r->in_callback) return KV_E_BUSY;
    if (r->command && r->command->registration.cancel) {
        const CommandRegistration &reg = r->command->registration;
        r->in_callback = 1;
        module_call(reg.module_id, "cancel callback", nullptr, [&] { reg.cancel(reg.user_data, id); });
        r->in_callback = 0;
    }
    if (r->finished || r->finishing) return KV_OK;
    operation_finish(r, KV_CANCELLED);
    return KV_OK;
}

void operation_result_release(OperationResult *result)
{
    if (!result) return;
    value_free(&result->result);
    value_free(&result->details);
    std::memset(result, 0, sizeof *result);
}

int32_t operation_resume(uint64_t id, const Value *input)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    OperationRecord *r = operation_find(id);
    if (!r) return KV_E_NOT_FOUND;
    if (r->finished || !r->builtin) return KV_E_BUSY;
    if (r->feeding || g_host.callback_depth > 0) return KV_E_BUSY;
    Value copy;
    std::memset(&copy, 0, sizeof copy);
    if (input) {
        st = value_copy(&copy, input);
        if (st != KV_OK) return st;
    }
    Document *doc = nullptr;
    st = api_document(r->document_id, &doc);
    if (st == KV_OK) {
        r->feeding = 1;
        st = operation_feed_input(r, &copy);
        r->feeding = 0;
    }
    value_free(&copy);
    if (st != KV_OK) {
        if (!r->finished && !r->finishing) operation_finish(r, st);
    } else if (!r->finished && !r->finishing && (r->completion_pending || !doc->command_name[0])) {
        operation_finish(r, r->pending_status);
    }
    scheduler_run_when_idle();
    return st;
}

int32_t operation_context_internal(uint64_t id, OperationContext *out)
{
    OperationRecord *r = operation_find(id);
    if (!r || r->finished || !r->in_callback) return KV_E_NOT_FOUND;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(OperationContext));
    out->module_id = r->command ? r->command->registration.module_id : r->module_id;
    out->document_id = r->document_id;
    out->parent_id = r->parent_id;
    out->argument = r->argument;
    out->inputs_only = r->inputs_only;
    out->interactive = r->interactive;
    return KV_OK;
}

int32_t operation_context(uint64_t id, uint32_t size, OperationContext *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(OperationContext)) return KV_E_BUFFER_TOO_SMALL;
    return operation_context_internal(id, out);
}

int32_t operation_complete(uint64_t id, int32_t status, const Value *result)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    OperationRecord *r = operation_find(id);
    if (!r || r->builtin || r->finished) return KV_E_NOT_FOUND;
    if (status == KV_PENDING || r->finishing) return KV_E_INVALID_ARGUMENT;
    Value copy;
    std::memset(&copy, 0, sizeof copy);
    if (result) {
        st = value_copy(&copy, result);
        if (st != KV_OK) return st;
    }
    value_free(&r->result);
    r->result = copy;
    if (r->in_callback) {
        r->completion_pending = 1;
        r->pending_status = status;
    } else {
        operation_finish(r, status);
    }
    return KV_OK;
}

int32_t operation_release(uint64_t id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    OperationRecord *r = operation_find(id);
    if (!r) return KV_E_NOT_FOUND;
    if (!r->finished || r->in_callback || r->finishing) return KV_E_BUSY;
    OperationRecord *p = operation_find(r->parent_id);
    if (p && !p->finished && !r->delivered) return KV_E_BUSY;
    if (g_host.callback_depth > 0 || g_host.pump_depth > 0) {
        r->release_requested = 1;
        return KV_OK;
    }
    OperationRecord **link = &g_operations;
    while (*link != r) link = &(*link)->next;
    *link = r->next;
    operation_record_free(r);
    return KV_OK;
}

bool operation_is_running(uint64_t id)
{
    OperationRecord *r = operation_find(id);
    return r && !r->finished && !r->finishing;
}

bool module_command_typed(Document *doc, const char *line)
{
    if (g_host.builtin_count > 0 || doc->command_name[0] || !api_thread_is_owner()) return false;
    const char *p = line;
    while (is_blank(*p)) ++p;
    size_t wn = 0;
    while (p[wn] && !is_blank(p[wn])) ++wn;
    char upper[kCommandNameBytes];
    if (wn > 39 || !command_name_normalize(upper, p, wn)) return false;
    if (!module_command_find(upper)) {
        module_cancel_document_ops(doc);
        return false;
    }
    const char *rest = p + wn;
    if (is_blank(*rest)) ++rest;
    OperationStart req;
    std::memset(&req, 0, sizeof req);
    api_header_fill(&req.header, sizeof req);
    req.module_id = module_command_find(upper)->registration.module_id;
    req.document_id = registry_document_id(doc);
    req.command = upper;
    req.command_length = std::strlen(upper);
    req.interactive = 1;
    req.argument.kind = VALUE_STRING;
    req.argument.u.string.data = const_cast<char *>(rest);
    req.argument.u.string.length = std::strlen(rest);
    uint64_t id = 0;
    int32_t st = operation_start(&req, &id);
    if (st != KV_OK) {
        log_printf(doc, "%s", status_name(st));
        return true;
    }
    if (OperationRecord *r = operation_find(id)) r->typed = 1;
    scheduler_run_when_idle();
    return true;
}

void module_cancel_document_ops(Document *doc)
{
    if (!host_idle()) return;
    uint64_t id = registry_document_id(doc);
    if (!id) return;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (r->builtin && !r->finished && r->document_id == id) return;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (!r->finished && !r->finishing && !r->parked && r->document_id == id) operation_cancel(r->id);
    scheduler_run_when_idle();
}

void module_document_closing(Document *doc)
{
    uint64_t id = registry_document_id(doc);
    DocumentRegistryRecord *rec = registry_find_id(id);
    if (!rec) return;
    uint8_t before = rec->closing;
    rec->closing = 1;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (!r->finished && !r->finishing && r->document_id == id) operation_cancel(r->id);
    scheduler_run_when_idle();
    rec->closing = before;
}

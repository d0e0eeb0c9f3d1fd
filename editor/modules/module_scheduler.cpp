// Jobs, finishing operations and the scheduler pass that delivers finished children.
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_files.h"
#include "modules/module_forms.h"
#include "modules/module_host.h"
#include "modules/value.h"

namespace {

// Carries operation records through their life in the shared list g_operations: created, finished,
// delivered to a parent, freed. job_create links a pending job under an operation, and
// job_complete stores its value and either finishes it or marks an intermediate result. A
// scheduler pass then hands such records to the parent's callback through deliver, repeats while
// something moves, and ends with sweep, which unlinks and frees. Parents are looked up by id, so a
// parent that has gone simply ends the delivery. The finishing and delivered flags keep re-entrant
// calls from doing a step twice.
Document *document_of(const OperationRecord *r)
{
    Document *doc = nullptr;
    return api_document(r->document_id, &doc) == KV_OK ? doc : nullptr;
}

void finish_unless_done(OperationRecord *p, int32_t status)
{
    if (!p->finished && !p->finishing) operation_finish(p, status);
}

// Hands a finished (or intermediate) record to its parent's child-finished callback.
void deliver(OperationRecord *x)
{
    OperationRecord *p = operation_find(x->parent_id);
    if (!p || p->finished || !p->command) return;
    CommandChildFinishedCallback child_finished = p->command->registration.child_finished;
    if (!child_finished) {
        if (!p->finishing) operation_finish(p, KV_E_UNSUPPORTED);
        return;
    }
    OperationResult res;
    std::memset(&res, 0, sizeof res);
    api_header_fill(&res.header, sizeof res);
    res.id = x->id;
    res.status = x->status;
    res.result = x->result;
    if (x->status >= 100) res.error_code = x->status;
    res.status_name = status_name(x->status);
    res.status_name_length = std::strlen(res.status_name);
    Document *doc = document_of(p);
    // Remembered so that a transaction opened inside the callback can be told from one that was
    // open before it; operation_finish reads the stored copy when the callback finishes its own
    // operation.
    bool before = doc && transaction_is_open(doc);
    p->transaction_open_at_callback = before;
    p->parked = 0;
    int32_t result = KV_E_INTERNAL;
    const CommandRegistration &reg = p->command->registration;
    p->in_callback = 1;
    if (!module_call(reg.module_id, "command callback", doc, [&] { result = child_finished(reg.user_data, p->id, &res); }))
        result = KV_E_INTERNAL;
    p->in_callback = 0;
    // The parent goes on waiting, but it may not leave a transaction open that its callback began:
    // that one is dropped and the parent ends with KV_E_TRANSACTION.
    if (result == KV_PENDING) {
        if (!before && doc && transaction_is_open(doc)) {
            document_transaction_drop(doc);
            finish_unless_done(p, KV_E_TRANSACTION);
        } else if (p->completion_pending) {
            finish_unless_done(p, p->pending_status);
        }
        return;
    }
    finish_unless_done(p, p->completion_pending ? p->pending_status : result);
}

void sweep()
{
    // The pointer to the link makes removing the head the same as removing from the middle: with
    // A, B, C and B going, link is A's next field and afterwards refers to C, so it must not
    // advance.
    OperationRecord **link = &g_operations;
    while (*link) {
        OperationRecord *r = *link;
        if (!r->finished || (!r->release_requested && !r->typed)) {
            link = &r->next;
            continue;
        }
        if (r->typed && r->status != KV_OK && r->status != KV_CANCELLED) {
            if (Document *doc = document_of(r)) {
                if (r->result.kind == VALUE_STRING && r->result.u.string.length)
                    log_printf(doc, "%.*s", int(r->result.u.string.length > 2048 ? 2048 : r->result.u.string.length),
                               r->result.u.string.data);
                else
                    log_printf(doc, "%s", status_name(r->status));
            }
        }
        *link = r->next;
        operation_record_free(r);
    }
}

}  // namespace

int32_t job_create(uint64_t operation_id, uint64_t *out_job_id, bool needs_ui)
{
    OperationContext ctx;
    int32_t st = operation_context_internal(operation_id, &ctx);
    if (st != KV_OK) return st;
    Document *doc = nullptr;
    st = api_document(ctx.document_id, &doc);
    if (st != KV_OK) return st;
    DocumentRegistryRecord *rec = registry_find_id(ctx.document_id);
    if (g_host.shutting_down || rec->closing) return KV_E_NOT_FOUND;
    if (needs_ui && !ctx.interactive) return KV_E_UI_UNAVAILABLE;
    if (transaction_is_open(doc)) return KV_E_TRANSACTION;
    if (operation_live_count() >= kMaxLiveOperations) return KV_E_BUSY;
    uint64_t id = operation_next_id();
    if (!id) return KV_E_BUSY;
    OperationRecord *j = static_cast<OperationRecord *>(std::calloc(1, sizeof(OperationRecord)));
    if (!j) return KV_E_OUT_OF_MEMORY;
    j->id = id;
    j->job = 1;
    j->module_id = ctx.module_id;
    j->document_id = ctx.document_id;
    j->parent_id = operation_id;
    j->status = KV_PENDING;
    operation_link(j);
    *out_job_id = id;
    return KV_OK;
}

int32_t job_complete(uint64_t job_id, int32_t status, const Value *result)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    OperationRecord *j = operation_find(job_id);
    if (!j || j->finished || !j->job) return KV_E_NOT_FOUND;
    if (!result) return KV_E_INVALID_ARGUMENT;
    Value copy;
    st = value_copy(&copy, result);
    if (st != KV_OK) return st;
    value_free(&j->result);
    j->result = copy;
    // A pending status keeps the job alive. The flag holds one result: two intermediate
    // completions before the next pass deliver only the second.
    if (status == KV_PENDING) j->intermediate_result = 1;
    else operation_finish(j, status);
    return KV_OK;
}

void operation_finish(OperationRecord *r, int32_t status)
{
    // Set before children are cancelled and hooks run, so calls that come back for this record see
    // it as already ending.
    r->finishing = 1;
    for (OperationRecord *c = g_operations; c; c = c->next)
        if (c->parent_id == r->id && !c->finished && !c->finishing) operation_cancel(c->id);
    if (r->builtin) builtin_run_finish(r, &status);
    Document *doc = document_of(r);
    // A command that ends with its own transaction still open loses it, and success turns into
    // KV_E_TRANSACTION while another status is kept. Jobs, builtins and transactions open before
    // the callback are exempt.
    if (!r->builtin && !r->job && !r->transaction_open_at_callback && doc && transaction_is_open(doc)) {
        document_transaction_drop(doc);
        if (status == KV_OK) status = KV_E_TRANSACTION;
    }
    if (r->event_wait) event_waits_remove_job(r->id);
    if (r->job) process_job_stop(r->id);
    ui_release_operation(r->id);
    r->status = status;
    r->finished = 1;
    r->finishing = 0;
    if (r->command) {
        Value details;
        value_set_int(&details, status);
        module_event_post(MODULE_EVENT_OPERATION_FINISHED, r->document_id, 0, &details);
        if (CommandFinishedCallback finished = r->command->registration.finished) {
            const CommandRegistration &reg = r->command->registration;
            r->in_callback = 1;
            module_call(reg.module_id, "command callback", doc, [&] { finished(reg.user_data, r->id, status); });
            r->in_callback = 0;
        }
    }
}

void operation_scheduler_run()
{
    ++g_host.pump_depth;
    process_jobs_poll();
    event_waits_poll();
    // Delivering a child can finish a parent that stands earlier in the list, which this walk has
    // passed; the next round picks it up. The round limit stops operations that keep producing
    // progress from holding the caller.
    for (uint32_t round = 0; round < kSchedulerRounds; ++round) {
        bool progress = false;
        for (OperationRecord *r = g_operations; r; r = r->next) {
            if (r->finished && !r->delivered) {
                // Marked before the call, so a pass reached again from the callback does not
                // deliver it twice.
                r->delivered = 1;
                deliver(r);
                progress = true;
            } else if (r->builtin && !r->finished && !r->finishing && r->snapshot_taken && !r->feeding &&
                       !r->completion_pending) {
                Document *doc = nullptr;
                int32_t st = api_document(r->document_id, &doc);
                if (st != KV_OK) {
                    operation_finish(r, st);
                    progress = true;
                } else if (!doc->command_name[0]) {
                    operation_finish(r, doc->pending_severity);
                    progress = true;
                }
            } else if (!r->finished && !r->finishing && r->completion_pending && !r->feeding) {
                operation_finish(r, r->pending_status);
                if (r->finished && !r->delivered) {
                    r->delivered = 1;
                    deliver(r);
                }
                progress = true;
            } else if (r->intermediate_result) {
                // Cleared first, so an intermediate result set during the callback survives for
                // the next visit.
                r->intermediate_result = 0;
                deliver(r);
                progress = true;
            }
        }
        if (!progress) break;
    }
    --g_host.pump_depth;
    // Freeing waits until the walks are over, as they hold pointers into the list.
    sweep();
}

void scheduler_run_when_idle()
{
    if (!host_idle()) return;
    modules_unload_failed();
    operation_scheduler_run();
    modules_unload_failed();
}

bool module_operations_pending()
{
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (!r->finished) return true;
    return false;
}

int module_pump()
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    // The positive codes say why no pass ran: 1 inside a module callback, 2 inside a running pass,
    // 3 while builtins are counted.
    if (g_host.callback_depth) return 1;
    if (g_host.pump_depth) return 2;
    if (g_host.builtin_count) return 3;
    modules_unload_failed();
    operation_scheduler_run();
    modules_unload_failed();
    return 0;
}

// With a callback running, the other unfinished, unparked operations of the document must be its
// ancestors or descendants; without one, any such operation refuses. If operation 5 is in its
// callback, its job 6 passes through the second climb, but an unrelated operation 7 gives false.
bool operation_transaction_allowed(Document *doc)
{
    uint64_t id = registry_document_id(doc);
    OperationRecord *c = nullptr;
    for (OperationRecord *r = g_operations; r; r = r->next)
        if (!r->finished && r->document_id == id && r->in_callback) c = r;
    for (OperationRecord *r = g_operations; r; r = r->next) {
        if (r->finished || r->parked || r->document_id != id) continue;
        if (!c) return false;
        bool related = false;
        for (OperationRecord *a = c; a && !related; a = operation_find(a->parent_id)) related = a == r;
        for (OperationRecord *a = r; a && !related; a = operation_find(a->parent_id)) related = a == c;
        if (!related) return false;
    }
    return true;
}

void operation_park(uint64_t operation_id, uint64_t job_id)
{
    OperationRecord *op = operation_find(operation_id);
    OperationRecord *job = operation_find(job_id);
    // Parked records do not block operation_transaction_allowed; deliver clears the parent's mark
    // before its callback.
    if (op && job) op->parked = job->parked = 1;
}

// Event listeners with bounded queues, posting, and waits for the next event as jobs.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/value.h"

namespace {

struct EventNode {
    EventNode *next;
    EventRecord record;
};

// Kept on g_listeners, newest first. head and tail are null together and queue_length counts the
// linked nodes, so a push or pop on a live listener must keep all three in step. A document_filter
// of 0 accepts events of any document, and dropped counts the events lost since the last overflow
// record.
struct Listener {
    Listener *next;
    uint64_t id;
    uint64_t module_id;
    uint64_t document_filter;
    uint64_t mask;
    uint64_t dropped;
    int32_t queue_length;
    EventNode *head, *tail;
};

// Refers to its listener by id, not by pointer, so event_waits_poll can notice that the listener
// is gone. deadline is in host_clock_ms time.
struct EventWait {
    EventWait *next;
    uint64_t listener_id;
    uint64_t job_id;
    uint64_t deadline;
};

Listener *g_listeners;
EventWait *g_waits;
// Both counters start at 1 and treat 0 as exhausted: once an increment wraps to 0, subscribing
// returns KV_E_BUSY and posting stops, so no id or sequence is handed out twice.
uint64_t g_next_listener_id = 1;
uint64_t g_next_sequence = 1;

Listener *listener_find(uint64_t id)
{
    for (Listener *l = g_listeners; l; l = l->next)
        if (l->id == id) return l;
    return nullptr;
}

uint32_t listener_count()
{
    uint32_t n = 0;
    for (Listener *l = g_listeners; l; l = l->next) ++n;
    return n;
}

void node_free(EventNode *n)
{
    value_free(&n->record.details);
    std::free(n);
}

// Unlinks and frees a listener with its queue; waits on it complete with KV_CANCELLED.
void listener_remove(Listener *l)
{
    Listener **link = &g_listeners;
    while (*link != l) link = &(*link)->next;
    *link = l->next;
    EventWait **w = &g_waits;
    while (*w) {
        EventWait *wait = *w;
        if (wait->listener_id != l->id) {
            w = &wait->next;
            continue;
        }
        *w = wait->next;
        Value null_value;
        std::memset(&null_value, 0, sizeof null_value);
        // The id is saved because the wait is freed before its job completes, so g_waits no longer
        // holds the wait by then.
        uint64_t job = wait->job_id;
        std::free(wait);
        job_complete(job, KV_CANCELLED, &null_value);
    }
    while (l->head) {
        EventNode *n = l->head;
        l->head = n->next;
        node_free(n);
    }
    std::free(l);
}

void wait_unlink(EventWait *wait)
{
    EventWait **link = &g_waits;
    while (*link && *link != wait) link = &(*link)->next;
    if (*link) *link = wait->next;
}

// Duplicates the key but stores the value as it is, without a deep copy. On success the entry
// takes over whatever v owns; on failure the caller still has to free it.
bool map_put(ValueMapEntry *e, const char *key, const Value &v)
{
    size_t n = std::strlen(key);
    e->key = static_cast<char *>(std::malloc(n + 1));
    if (!e->key) return false;
    std::memcpy(e->key, key, n + 1);
    e->key_length = n;
    e->value = v;
    return true;
}

// The map a finished wait delivers: kind, sequence, document, revision and details.
bool wait_result(const EventRecord &rec, Value *out)
{
    std::memset(out, 0, sizeof *out);
    out->kind = VALUE_MAP;
    out->u.map.entries = static_cast<ValueMapEntry *>(std::calloc(5, sizeof(ValueMapEntry)));
    if (!out->u.map.entries) return false;
    // The count covers all five entries before they are filled; calloc has zeroed them, so
    // value_free(out) can be given a partly built map.
    out->u.map.count = 5;
    ValueMapEntry *e = out->u.map.entries;
    Value v;
    char text[32];
    value_set_int(&v, int64_t(rec.kind));
    bool ok = map_put(&e[0], "kind", v);
    // These numbers travel as decimal text because a signed 64-bit integer could not hold those
    // above 9223372036854775807. The longest has 20 digits, which fits text.
    const uint64_t numbers[3] = {rec.sequence, rec.document_id, rec.revision};
    const char *keys[3] = {"sequence", "document", "revision"};
    for (int i = 0; i < 3 && ok; ++i) {
        int n = std::snprintf(text, sizeof text, "%llu", (unsigned long long)numbers[i]);
        ok = value_set_string(&v, text, size_t(n)) && map_put(&e[1 + i], keys[i], v);
        if (!ok) value_free(&v);
    }
    Value details;
    std::memset(&details, 0, sizeof details);
    if (ok && value_copy(&details, &rec.details) != KV_OK) ok = false;
    if (ok && !map_put(&e[4], "details", details)) {
        value_free(&details);
        ok = false;
    }
    if (!ok) value_free(out);
    return ok;
}

}  // namespace

int32_t event_subscribe(uint64_t module_id, uint64_t document_id, uint64_t mask, uint64_t *out_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    st = module_listing_by_id(module_id, nullptr);
    if (st != KV_OK) return st;
    // Valid masks are 1 to 127, the low seven bits; 0 would match no event.
    if (mask == 0 || mask >= 128 || !out_id) return KV_E_INVALID_ARGUMENT;
    if (document_id) {
        st = api_document(document_id, nullptr);
        if (st != KV_OK) return st;
    }
    if (listener_count() >= kMaxListeners || g_next_listener_id == 0) return KV_E_BUSY;
    Listener *l = static_cast<Listener *>(std::calloc(1, sizeof(Listener)));
    if (!l) return KV_E_OUT_OF_MEMORY;
    l->id = g_next_listener_id++;
    l->module_id = module_id;
    l->document_filter = document_id;
    l->mask = mask;
    l->next = g_listeners;
    g_listeners = l;
    *out_id = l->id;
    return KV_OK;
}

int32_t event_unsubscribe(uint64_t listener_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    Listener *l = listener_find(listener_id);
    if (!l) return KV_E_NOT_FOUND;
    listener_remove(l);
    return KV_OK;
}

int32_t event_next(uint64_t listener_id, uint32_t size, EventRecord *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(EventRecord)) return KV_E_BUFFER_TOO_SMALL;
    Listener *l = listener_find(listener_id);
    if (!l) return KV_E_NOT_FOUND;
    // Losses are reported before queued events: the overflow record carries the count in details
    // and resets it, so the next call goes on to the queue. Its sequence is drawn now, so unless
    // the counter has run out it is higher than those of the events still queued behind it.
    if (l->dropped) {
        std::memset(out, 0, sizeof *out);
        api_header_fill(&out->header, sizeof(EventRecord));
        out->sequence = g_next_sequence ? g_next_sequence++ : 0;
        out->kind = MODULE_EVENT_OVERFLOW;
        out->document_id = l->document_filter;
        value_set_int(&out->details, int64_t(l->dropped));
        l->dropped = 0;
        return KV_OK;
    }
    EventNode *n = l->head;
    if (!n) return KV_PENDING;
    l->head = n->next;
    if (!l->head) l->tail = nullptr;
    --l->queue_length;
    *out = n->record;
    // The record was copied out shallowly, so its details now belong to the caller, who gives them
    // back through event_record_release. node_free here would free them under the caller.
    std::free(n);
    return KV_OK;
}

void event_record_release(EventRecord *record)
{
    if (!record) return;
    value_free(&record->details);
    std::memset(record, 0, sizeof *record);
}

int32_t event_wait(uint64_t operation_id, uint64_t listener_id, uint64_t timeout_ms, uint64_t *out_job_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out_job_id) return KV_E_INVALID_ARGUMENT;
    OperationContext ctx;
    st = operation_context_internal(operation_id, &ctx);
    if (st != KV_OK) return st;
    Listener *l = listener_find(listener_id);
    if (!l) return KV_E_NOT_FOUND;
    if (l->module_id != ctx.module_id || timeout_ms > kEventWaitMaxMs) return KV_E_INVALID_ARGUMENT;
    // A listener has at most one pending wait; a second would compete for the same events.
    for (EventWait *w = g_waits; w; w = w->next)
        if (w->listener_id == listener_id) return KV_E_BUSY;
    // The wait is allocated before the job is created, so running out of memory here leaves no job
    // behind and no operation parked.
    EventWait *wait = static_cast<EventWait *>(std::calloc(1, sizeof(EventWait)));
    if (!wait) return KV_E_OUT_OF_MEMORY;
    uint64_t job = 0;
    st = job_create(operation_id, &job, false);
    if (st != KV_OK) {
        std::free(wait);
        return st;
    }
    operation_find(job)->event_wait = 1;
    operation_park(operation_id, job);
    wait->listener_id = listener_id;
    wait->job_id = job;
    // A timeout of 0 selects the default rather than an immediate return. The queue is not looked
    // at here: an event already in it completes the job at a later event_waits_poll.
    wait->deadline = host_clock_ms() + (timeout_ms ? timeout_ms : kEventWaitDefaultMs);
    wait->next = g_waits;
    g_waits = wait;
    *out_job_id = job;
    return KV_OK;
}

void module_event_post(uint64_t kind, uint64_t document_id, uint64_t revision, const Value *details)
{
    if (!g_listeners || g_next_sequence == 0) return;
    // One number per post, shared by all listeners that take the event and used up even when none
    // match. A gap in the numbers a listener sees therefore need not mean a loss.
    uint64_t sequence = g_next_sequence++;
    for (Listener *l = g_listeners; l; l = l->next) {
        if (!(l->mask & kind) || (l->document_filter && l->document_filter != document_id)) continue;
        // A full queue gives up its oldest event to make room for the new one. If building the new
        // node then fails too, this single post adds 2 to dropped.
        if (l->queue_length >= kMaxQueuedEvents) {
            EventNode *oldest = l->head;
            l->head = oldest->next;
            if (!l->head) l->tail = nullptr;
            --l->queue_length;
            node_free(oldest);
            ++l->dropped;
        }
        // calloc gives a null next, which the append at the tail relies on, and zeroed details for
        // a post that carries none.
        EventNode *n = static_cast<EventNode *>(std::calloc(1, sizeof(EventNode)));
        if (n && details && value_copy(&n->record.details, details) != KV_OK) {
            std::free(n);
            n = nullptr;
        }
        if (!n) {
            ++l->dropped;
            continue;
        }
        api_header_fill(&n->record.header, sizeof(EventRecord));
        n->record.sequence = sequence;
        n->record.kind = kind;
        n->record.revision = revision;
        n->record.document_id = document_id;
        if (l->tail) l->tail->next = n;
        else l->head = n;
        l->tail = n;
        ++l->queue_length;
    }
}

void event_waits_poll()
{
    EventWait *wait = g_waits;
    while (wait) {
        // Taken first because the branches that finish a wait free it.
        EventWait *next = wait->next;
        Listener *l = listener_find(wait->listener_id);
        Value null_value;
        std::memset(&null_value, 0, sizeof null_value);
        if (!l) {
            wait_unlink(wait);
            uint64_t job = wait->job_id;
            std::free(wait);
            job_complete(job, KV_CANCELLED, &null_value);
        } else if (l->head || l->dropped) {
            wait_unlink(wait);
            uint64_t job = wait->job_id;
            std::free(wait);
            EventRecord rec;
            // Takes one record off the listener, the overflow record first if events were lost. It
            // is consumed even if building the map or completing the job fails afterwards.
            int32_t st = event_next(l->id, sizeof rec, &rec);
            Value map;
            if (st == KV_OK && wait_result(rec, &map)) {
                int32_t done = job_complete(job, st, &map);
                if (done != KV_OK) job_complete(job, done, &null_value);
                value_free(&map);
            } else {
                job_complete(job, st == KV_OK ? KV_E_OUT_OF_MEMORY : st, &null_value);
            }
            if (st == KV_OK) event_record_release(&rec);
        } else if (host_clock_ms() >= wait->deadline) {
            wait_unlink(wait);
            uint64_t job = wait->job_id;
            std::free(wait);
            job_complete(job, KV_E_TIMEOUT, &null_value);
        }
        wait = next;
    }
}

void module_listeners_remove(uint64_t module_id)
{
    Listener *l = g_listeners;
    while (l) {
        Listener *next = l->next;
        if (l->module_id == module_id) listener_remove(l);
        l = next;
    }
}

// listener_remove completes the waits tied to each listener as cancelled; waits left over after
// that are freed without completing their jobs.
void events_free_all()
{
    while (g_listeners) listener_remove(g_listeners);
    while (g_waits) {
        EventWait *w = g_waits;
        g_waits = w->next;
        std::free(w);
    }
}

// Drops the wait without completing the job, unlike event_waits_poll and listener_remove.
void event_waits_remove_job(uint64_t job_id)
{
    EventWait **link = &g_waits;
    while (*link) {
        EventWait *w = *link;
        if (w->job_id == job_id) {
            *link = w->next;
            std::free(w);
        } else {
            link = &w->next;
        }
    }
}

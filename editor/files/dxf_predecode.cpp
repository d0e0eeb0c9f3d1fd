// Decoding ahead on worker threads. Decoding a plain record reads only its groups and the
// process-wide text pool; the layer, which may add to the drawing's layer table, is left to
// the main pass so that layers appear in the order of the file.
#include "files/dxf_predecode.h"

#include "files/dxf_entity_decoder.h"
#include "files/parallel_run.h"
#include "model/memory.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

enum : uint8_t { kAheadEmpty, kAheadDecoded, kAheadFailed, kAheadTaken };

uint64_t first_of(const DxfPredecode *p, uint64_t k)
{
    return p->starts[p->taken[k]];
}

uint64_t end_of(const DxfPredecode *p, uint64_t k)
{
    const uint64_t r = p->taken[k];
    return r + 1 < p->records ? p->starts[r + 1] : p->table->count;
}

void decode_share(const DxfPredecodeShare &s)
{
    DxfPredecode *p = s.p;
    DxfPredecodeWindow *w = s.w;
    dxf_decoder_defer_layers(true);
    for (uint64_t k = s.from; k < s.to; ++k) {
        uint64_t a = first_of(p, k), b = end_of(p, k);
        EntityRecord *slot = &w->slots[k - w->begin];
        dxf_group_index_record(p->table, a, b);
        bool ok = dxf_read_entity(p->table, a, b, p->drawing, slot);
        dxf_group_index_clear();
        w->state[k - w->begin] = ok ? kAheadDecoded : kAheadFailed;
    }
    dxf_decoder_defer_layers(false);
}

void decode_part(void *ctx, unsigned k)
{
    decode_share(static_cast<DxfPredecodeShare *>(ctx)[k]);
}

void release_window(DxfPredecodeWindow *w)
{
    for (uint64_t k = 0; k < w->end - w->begin; ++k)
        if (w->state[k] == kAheadDecoded)
            entity_destroy(&w->slots[k]);
    w->begin = w->end = 0;
}

// Splits records [from, from + window) of w into the shares; answers the number of parts.
unsigned prepare_window(DxfPredecode *p, DxfPredecodeWindow *w, uint64_t from)
{
    release_window(w);
    dxf_release_undo(w->slots, w->released);
    w->released = 0;
    w->swept = 0;
    uint64_t to = from + kPredecodeWindow < p->count ? from + kPredecodeWindow : p->count;
    w->begin = from;
    w->end = to;
    std::memset(w->state, kAheadEmpty, to - from);
    uint64_t n = to - from;
    unsigned parts = p->threads;
    if (n < (uint64_t)parts * 64)
        parts = 1;
    for (unsigned i = 0; i < parts; ++i)
        p->shares[i] = DxfPredecodeShare{p, w, from + n * i / parts, from + n * (i + 1) / parts};
    return parts;
}

void wait_next(DxfPredecode *p)
{
    if (p->next_running)
        parallel_wait(&p->job);
    p->next_running = false;
}

// Makes the window holding the cursor's record current and starts decoding the one after it.
void advance(DxfPredecode *p)
{
    wait_next(p);
    // Records before the cursor are never looked at again.
    dxf_release_before(p->taken, p->cursor * sizeof(uint32_t), &p->taken_released);
    if (p->next.end > p->next.begin && p->cursor >= p->next.begin && p->cursor < p->next.end) {
        DxfPredecodeWindow w = p->now;
        p->now = p->next;
        p->next = w;
    } else {
        // Nothing ahead for this record: decode its window on the worker threads and this one.
        unsigned parts = prepare_window(p, &p->now, p->cursor);
        parallel_run(parts, decode_part, p->shares);
    }
    if (p->now.end < p->count) {
        unsigned parts = prepare_window(p, &p->next, p->now.end);
        parallel_start(&p->job, parts, decode_part, p->shares);
        p->next_running = true;
    } else if (p->next.slots) {
        // The last window: the other one's memory goes back while the drawing is at its largest.
        release_window(&p->next);
        dxf_release_undo(p->next.slots, p->next.released);
        std::free(p->next.slots);
        std::free(p->next.state);
        p->next.slots = nullptr;
        p->next.state = nullptr;
    }
}

} // namespace

bool dxf_predecode_start(DxfPredecode *p, const DxfGroupTable *t, Drawing *d, const uint64_t *starts,
                         uint64_t records)
{
    std::memset(p, 0, sizeof *p);
    unsigned threads = parallel_threads(kPredecodeMaxThreads);
    if (threads < 2 || records > UINT32_MAX)
        return false;
    // One pass into room for every record: pages past those found are never touched.
    p->taken = static_cast<uint32_t *>(mem_alloc_checked((records ? records : 1) * sizeof(uint32_t)));
    uint64_t n = 0;
    bool in = false;
    for (uint64_t r = 0; r < records; ++r) {
        uint64_t i = starts[r];
        const char *v = t->items[i].value;
        if (dxf_text_is(v, "SECTION")) {
            in = i + 1 < t->count && t->items[i + 1].code == 2 && dxf_text_is(t->items[i + 1].value, "ENTITIES");
        } else if (dxf_text_is(v, "ENDSEC")) {
            in = false;
        } else if (in && dxf_entity_decodes_alone(v)) {
            p->taken[n++] = (uint32_t)r;
        }
    }
    if (n < kPredecodeMinRecords) {
        std::free(p->taken);
        p->taken = nullptr;
        return false;
    }
    uint64_t w = n < kPredecodeWindow ? n : kPredecodeWindow;
    for (DxfPredecodeWindow *win : {&p->now, &p->next}) {
        win->slots = static_cast<EntityRecord *>(mem_alloc_checked(w * sizeof(EntityRecord)));
        win->state = static_cast<uint8_t *>(mem_calloc_checked(w, 1));
    }
    p->table = t;
    p->starts = starts;
    p->records = records;
    p->drawing = d;
    p->count = n;
    p->threads = threads;
    return true;
}

bool dxf_predecode_take(DxfPredecode *p, uint64_t first, EntityRecord *out, bool *decoded)
{
    while (p->cursor < p->count && first_of(p, p->cursor) < first)
        ++p->cursor;
    if (p->cursor >= p->count || first_of(p, p->cursor) != first)
        return false;
    if (p->cursor < p->now.begin || p->cursor >= p->now.end)
        advance(p);
    uint64_t k = p->cursor - p->now.begin;
    *decoded = p->now.state[k] == kAheadDecoded;
    if (*decoded)
        *out = p->now.slots[k];
    p->now.state[k] = kAheadTaken;
    ++p->cursor;
    // Slots behind the cursor go back to the system while the drawing grows (the window fills
    // them again); records passed over without being taken are destroyed first.
    if ((k & 1023) == 1023) {
        DxfPredecodeWindow &w = p->now;
        for (; w.swept <= k; ++w.swept)
            if (w.state[w.swept] == kAheadDecoded) {
                entity_destroy(&w.slots[w.swept]);
                w.state[w.swept] = kAheadTaken;
            }
        dxf_release_before(w.slots, (k + 1) * sizeof(EntityRecord), &w.released);
    }
    return true;
}

void dxf_predecode_free(DxfPredecode *p)
{
    wait_next(p);
    for (DxfPredecodeWindow *w : {&p->now, &p->next}) {
        if (w->slots)
            release_window(w);
        dxf_release_undo(w->slots, w->released);
        std::free(w->slots);
        std::free(w->state);
    }
    dxf_release_undo(p->taken, p->count * sizeof(uint32_t));
    std::free(p->taken);
    std::memset(p, 0, sizeof *p);
}

// Decoding ahead on worker threads. Decoding a plain record reads only its groups and the
// process-wide text pool; the layer, which may add to the drawing's layer table, is left to
// the main pass so that layers appear in the order of the file.
#include "files/dxf_predecode.h"

#include "files/dxf_entity_decoder.h"
#include "files/parallel_run.h"
#include "model/memory.h"

#include <cstdlib>
#include <cstring>

namespace {

enum : uint8_t { kAheadEmpty, kAheadDecoded, kAheadFailed, kAheadTaken };

struct Share {
    DxfPredecode *p;
    uint64_t from, to;  // record indexes
};

void decode_share(const Share &s)
{
    DxfPredecode *p = s.p;
    dxf_decoder_defer_layers(true);
    for (uint64_t k = s.from; k < s.to; ++k) {
        uint64_t a = p->first[k], b = p->end[k];
        EntityRecord *slot = &p->slots[k - p->window_begin];
        dxf_group_index_record(p->table, a, b);
        bool ok = dxf_read_entity(p->table, a, b, p->drawing, slot);
        dxf_group_index_clear();
        p->state[k - p->window_begin] = ok ? kAheadDecoded : kAheadFailed;
    }
    dxf_decoder_defer_layers(false);
}

void decode_part(void *ctx, unsigned k)
{
    decode_share(static_cast<Share *>(ctx)[k]);
}

void release_window(DxfPredecode *p)
{
    for (uint64_t k = 0; k < p->window_end - p->window_begin; ++k)
        if (p->state[k] == kAheadDecoded)
            entity_destroy(&p->slots[k]);
}

// Decodes records [from, from + window) on the worker threads and this one.
void decode_window(DxfPredecode *p, uint64_t from)
{
    release_window(p);
    uint64_t to = from + kPredecodeWindow < p->count ? from + kPredecodeWindow : p->count;
    p->window_begin = from;
    p->window_end = to;
    std::memset(p->state, kAheadEmpty, to - from);
    uint64_t n = to - from;
    unsigned parts = p->threads;
    if (n < (uint64_t)parts * 64)
        parts = 1;
    Share shares[kPredecodeMaxThreads];
    for (unsigned i = 0; i < parts; ++i)
        shares[i] = Share{p, from + n * i / parts, from + n * (i + 1) / parts};
    parallel_run(parts, decode_part, shares);
}

} // namespace

bool dxf_predecode_start(DxfPredecode *p, const DxfGroupTable *t, Drawing *d)
{
    std::memset(p, 0, sizeof *p);
    unsigned threads = parallel_threads(kPredecodeMaxThreads);
    if (threads < 2)
        return false;
    uint64_t n = 0;
    bool in = false;
    for (int pass = 0; pass < 2; ++pass) {
        in = false;
        uint64_t k = 0;
        for (uint64_t i = 0; i < t->count; ++i) {
            if (t->items[i].code != 0)
                continue;
            const char *v = t->items[i].value;
            if (!std::strcmp(v, "SECTION")) {
                in = i + 1 < t->count && t->items[i + 1].code == 2 && !std::strcmp(t->items[i + 1].value, "ENTITIES");
            } else if (!std::strcmp(v, "ENDSEC")) {
                in = false;
            } else if (in && dxf_entity_decodes_alone(v)) {
                if (pass == 1) {
                    p->first[k] = i;
                    p->end[k] = dxf_record_end(t, i);
                }
                ++k;
            }
        }
        if (pass == 0) {
            n = k;
            if (n < kPredecodeMinRecords)
                return false;
            p->first = static_cast<uint64_t *>(mem_alloc_checked(n * sizeof(uint64_t)));
            p->end = static_cast<uint64_t *>(mem_alloc_checked(n * sizeof(uint64_t)));
        }
    }
    uint64_t w = n < kPredecodeWindow ? n : kPredecodeWindow;
    p->slots = static_cast<EntityRecord *>(mem_alloc_checked(w * sizeof(EntityRecord)));
    p->state = static_cast<uint8_t *>(mem_calloc_checked(w, 1));
    p->table = t;
    p->drawing = d;
    p->count = n;
    p->threads = threads;
    return true;
}

bool dxf_predecode_take(DxfPredecode *p, uint64_t first, EntityRecord *out, bool *decoded)
{
    while (p->cursor < p->count && p->first[p->cursor] < first)
        ++p->cursor;
    if (p->cursor >= p->count || p->first[p->cursor] != first)
        return false;
    if (p->cursor >= p->window_end)
        decode_window(p, p->cursor);
    uint64_t k = p->cursor - p->window_begin;
    *decoded = p->state[k] == kAheadDecoded;
    if (*decoded)
        *out = p->slots[k];
    p->state[k] = kAheadTaken;
    ++p->cursor;
    return true;
}

void dxf_predecode_free(DxfPredecode *p)
{
    if (p->slots)
        release_window(p);
    std::free(p->slots);
    std::free(p->state);
    std::free(p->first);
    std::free(p->end);
    std::memset(p, 0, sizeof *p);
}

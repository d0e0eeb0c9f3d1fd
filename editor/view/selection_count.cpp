// Selected records counted by chunk, with the counts of unchanged chunks kept.
#include "view/selection_count.h"

#include <vector>

#include "files/parallel_run.h"
#include "model/entity.h"

namespace {

// Counts the selected records of a list chunk by chunk, rereading only the chunks that differ from
// what was last counted. view_selected_count gathers the stale chunk numbers in g_todo, count_part
// recounts them on one or more threads, and the total is summed from g_kept. Both vectors live on
// between calls, so calls must not overlap.
struct ChunkCount {
    uint64_t seen;  // entity_chunk_seen when counted
    uint32_t fill;  // records of the chunk then in the list
    uint32_t selected;
};

struct CountJob {
    const EntityList *list;
    std::vector<ChunkCount> *kept;
    const std::vector<uint32_t> *todo;  // chunks to count again
    unsigned parts;
};

uint32_t chunk_fill(const EntityList *list, uint64_t k)
{
    const uint64_t left = list->count - (k << kEntityChunkShift);
    return (uint32_t)(left < kEntityChunkSize ? left : kEntityChunkSize);
}

void count_part(void *ctx, unsigned part)
{
    CountJob *job = static_cast<CountJob *>(ctx);
    const size_t n = job->todo->size();
    // Shares meet without gap or overlap: 10 chunks in 4 parts give 0-2, 2-5, 5-7 and 7-10, ends
    // excluded.
    const size_t from = n * part / job->parts, to = n * (part + 1) / job->parts;
    for (size_t t = from; t < to; ++t) {
        const uint64_t k = (*job->todo)[t];
        const EntityChunk *c = job->list->items.chunks[k];
        const uint32_t fill = chunk_fill(job->list, k);
        uint32_t selected = 0;
        for (uint32_t i = 0; i < fill; ++i) selected += c->records[i].selected != 0;
        (*job->kept)[k] = ChunkCount{entity_chunk_seen(c), fill, selected};
    }
}

std::vector<ChunkCount> g_kept;
std::vector<uint32_t> g_todo;

}  // namespace

uint64_t view_selected_count(const EntityList *list)
{
    if (!list || list->count == 0 || !list->items) return 0;
    const uint64_t chunks = (list->count + kEntityChunkMask) >> kEntityChunkShift;
    // A new slot has fill 0, which no chunk in range can have, so it is counted before its number
    // is used.
    if (g_kept.size() < chunks) g_kept.resize(chunks, ChunkCount{0, 0, 0});
    g_todo.clear();
    for (uint64_t k = 0; k < chunks; ++k) {
        const ChunkCount &kc = g_kept[k];
        if (kc.fill != chunk_fill(list, k) || !entity_chunk_unchanged(list->items.chunks[k], kc.seen))
            g_todo.push_back((uint32_t)k);
    }
    CountJob job{list, &g_kept, &g_todo, 1};
    if (g_todo.size() * kEntityChunkSize >= 65536) job.parts = parallel_threads(8);
    if (job.parts > 1) parallel_run(job.parts, count_part, &job);
    else count_part(&job, 0);
    uint64_t n = 0;
    // Stops at the list's own chunks: g_kept never shrinks and may still hold slots of a longer
    // list.
    for (uint64_t k = 0; k < chunks; ++k) n += g_kept[k].selected;
    return n;
}

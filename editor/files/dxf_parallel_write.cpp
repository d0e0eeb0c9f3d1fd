// Entities written on several threads: a window of entities is split into parts, each part is
// captured as groups on a worker thread, and the parts are appended in order. A part that could
// not be captured plainly is written again on this thread, so the groups are always those a
// one-thread write gives.
#include "files/dxf_group_reader.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "files/parallel_run.h"
#include "model/drawing.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kWriteWindow = 32768;      // entities written ahead at a time
constexpr uint64_t kWriteMinEntities = 8192;  // smaller lists are written on one thread
constexpr unsigned kWriteMaxThreads = 8;

// The kinds whose writers read only the entity and the drawing's tables.
bool writes_alone(const EntityRecord *e)
{
    if (e->preserved && (e->preserved->verbatim || (e->type >= ENTITY_SPLINE && e->type <= ENTITY_PROXY)))
        return true;
    switch (e->type) {
    case ENTITY_LINE:
    case ENTITY_POINT:
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
    case ENTITY_ELLIPSE:
    case ENTITY_3DFACE:
    case ENTITY_INSERT:
        return true;
    case ENTITY_TEXT:
        return !std::strchr(e->text, '\n');
    default:
        return false;
    }
}

struct WritePart {
    const Drawing *d;
    const EntityList *list;
    uint64_t from, to;
    DxfGroupTable table;
    bool ok;
};

void write_part(WritePart *p)
{
    dxf_write_unguarded = true;
    FILE *f = dxf_capture_open(&p->table);
    p->ok = false;
    if (f) {
        for (uint64_t i = p->from; i < p->to; ++i)
            dxf_write_entity_dispatch(f, p->d, &p->list->items[i], i);
        p->ok = dxf_capture_close_part(f);
    }
    dxf_write_unguarded = false;
}

void write_window_part(void *ctx, unsigned k)
{
    write_part(&static_cast<WritePart *>(ctx)[k]);
}

void write_alone(FILE *f, const Drawing *d, const EntityList *list, uint64_t from, uint64_t to)
{
    for (uint64_t i = from; i < to; ++i)
        dxf_write_entity_dispatch(f, d, &list->items[i], i);
}

// A window whose parts are captured on worker threads while this thread appends the one before.
struct Window {
    WritePart parts[kWriteMaxThreads];
    unsigned count = 0;
    ParallelJob job;
    bool running = false;
};

// Waits for the window and appends its parts in order.
void finish_window(FILE *f, Window *w)
{
    if (!w->running)
        return;
    parallel_wait(&w->job);
    w->running = false;
    for (unsigned k = 0; k < w->count; ++k) {
        WritePart &p = w->parts[k];
        if (!p.ok || !dxf_capture_append(f, &p.table))
            write_alone(f, p.d, p.list, p.from, p.to);
        dxf_group_table_free(&p.table);
    }
}

} // namespace

void dxf_write_entity_list(FILE *f, const Drawing *d, const EntityList *list)
{
    unsigned threads = parallel_threads(kWriteMaxThreads);
    uint64_t n = list->count;
    DxfGroupTable probe{};
    bool capturing = threads > 1 && n >= kWriteMinEntities && dxf_capture_append(f, &probe);
    if (!capturing) {
        write_alone(f, d, list, 0, n);
        return;
    }
    Window windows[2];
    int current = 0;
    for (uint64_t w = 0; w < n; w += kWriteWindow) {
        uint64_t end = w + kWriteWindow < n ? w + kWriteWindow : n;
        bool alone = true;
        for (uint64_t i = w; i < end && alone; ++i)
            alone = writes_alone(&list->items[i]);
        if (!alone || file_op_guard.message[0] || !file_op_check(nullptr, 0)) {
            finish_window(f, &windows[1 - current]);
            write_alone(f, d, list, w, end);
            continue;
        }
        Window &win = windows[current];
        uint64_t count = end - w;
        for (unsigned k = 0; k < threads; ++k)
            win.parts[k] = WritePart{d, list, w + count * k / threads, w + count * (k + 1) / threads, DxfGroupTable{}, false};
        win.count = threads;
        parallel_start(&win.job, threads, write_window_part, win.parts);
        win.running = true;
        finish_window(f, &windows[1 - current]);
        current = 1 - current;
    }
    finish_window(f, &windows[1 - current]);
}

// One module scheduler pass over 4,096 live records (an operation and its 4,095 jobs): idle,
// and with every job posting an intermediate result to its parent; one module transaction
// (begin, entity_add of a LINE, commit) on a drawing of 200,000 entities; the table export PDF of
// 10,000 rows by 8 columns; one animation frame of 100,000 segments over a drawing of 200,000
// entities (phase, temporary view, a render walk over it, restore).
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/document.h"
#include "model/cxf_font.h"
#include "model/undo.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/form_animation.h"
#include "modules/module_files.h"
#include "modules/module_forms.h"
#include "modules/value.h"
#include "view/render_walk.h"

namespace {

// Times five parts of the module host: an idle scheduler pass, a pass with deliveries, one
// transaction, the table PDF and one animation frame. The two scheduler benchmarks share one live
// operation that setup() starts on first use: start_jobs fills g_jobs, and count_delivery raises
// g_deliveries for each result that reaches the parent. Both callbacks answer KV_PENDING, so the
// same operation and jobs serve pass after pass. The other three build their own data ahead of
// their timed loops. They are also registered first, so in the default order the live records do
// not exist yet while they run.
std::vector<uint64_t> g_jobs;
uint64_t g_deliveries;

// Called through operation_start with the new operation's id. Counting starts at 1 because the
// operation itself takes one of the kMaxLiveOperations records, which leaves 4,095 of 4,096 for
// jobs. A refused job ends the loop early; Setup then sees a lower live count and leaves ok false.
int32_t start_jobs(void *, uint64_t id)
{
    for (uint32_t i = 1; i < kMaxLiveOperations; ++i) {
        uint64_t job = 0;
        if (job_create(id, &job, false) != KV_OK) break;
        g_jobs.push_back(job);
    }
    return KV_PENDING;
}

// The KV_PENDING answer keeps the parent open after a delivery, as every further pass delivers to
// this same operation.
int32_t count_delivery(void *, uint64_t, const OperationResult *)
{
    ++g_deliveries;
    return KV_PENDING;
}

// A registered document with one module operation owning 4,095 jobs.
struct Setup {
    Document *doc = new Document;
    bool ok = false;
    // Each step feeds the next: the module id goes into the registration, and the registered name
    // is what operation_start asks for. Any refusal returns with ok still false, which both
    // scheduler benchmarks test before their loops.
    Setup()
    {
        document_init(doc);
        HostApi host;
        host_query(1, 20, 0, sizeof host, &host);
        uint64_t module = 0;
        if (host.module->module_load(EXAMPLE_MODULE, std::strlen(EXAMPLE_MODULE), &module) != KV_OK) return;
        CommandRegistration reg{};
        reg.header = ApiHeader{sizeof reg, 1, 20, 0};
        reg.module_id = module;
        reg.name = "BENCHJOBS";
        reg.name_length = 9;
        reg.start = start_jobs;
        reg.child_finished = count_delivery;
        if (host.command->command_register(&reg) != KV_OK) return;
        OperationStart req{};
        req.header = ApiHeader{sizeof req, 1, 20, 0};
        req.module_id = module;
        req.document_id = registry_document_id(doc);
        req.command = "BENCHJOBS";
        req.command_length = 9;
        uint64_t id = 0;
        // Success alone is not enough, since start_jobs also answers KV_PENDING when it stopped
        // early; the live count shows that every record is in use.
        ok = host.command->operation_start(&req, &id) == KV_OK && operation_live_count() == kMaxLiveOperations;
    }
};

Setup &setup()
{
    // Built on the first call and kept for the process: the library calls a benchmark function
    // several times, and a second Setup would find the live records already taken.
    static Setup s;
    return s;
}

void BM_SchedulerPassIdle(benchmark::State &state)
{
    // An error raised before the loop makes the library run no iterations.
    if (!setup().ok) state.SkipWithError("module operation not started");
    for (auto _ : state) operation_scheduler_run();
    state.SetItemsProcessed(state.iterations() * int64_t(operation_live_count()));
}

void BM_SchedulerPassDeliveries(benchmark::State &state)
{
    if (!setup().ok) state.SkipWithError("module operation not started");
    Value null_value{};
    for (auto _ : state) {
        state.PauseTiming();
        // Posting is preparation and stays out of the timing. KV_PENDING marks the result as
        // intermediate, so the job stays live and the same ids can post again in the next
        // iteration.
        for (uint64_t job : g_jobs) job_complete(job, KV_PENDING, &null_value);
        // Zeroed after the posts and before the pass, so the comparison below counts only what
        // this one pass delivered.
        g_deliveries = 0;
        state.ResumeTiming();
        operation_scheduler_run();
        if (g_deliveries != g_jobs.size()) state.SkipWithError("not every job was delivered");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(g_jobs.size()));
}

// A second document holding 200,000 LINEs.
void BM_TransactionAddCommit(benchmark::State &state)
{
    // Static, so repeated calls of this function reuse the drawing instead of appending 200,000
    // LINEs again.
    static Document *doc = [] {
        Document *d = new Document;
        document_init(d);
        for (int64_t i = 0; i < 200000; ++i) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            // Rows of 500: i = 1234 starts at (234, 2), and its LINE ends at (234.5, 2.5).
            e.p0 = Vec3{double(i % 500), double(i / 500), 0};
            e.p1 = Vec3{e.p0.x + 0.5, e.p0.y + 0.5, 0};
            entity_list_append(&d->drawing.entities, e);
        }
        return d;
    }();
    HostApi host;
    host_query(1, 20, 0, sizeof host, &host);
    const uint64_t id = registry_document_id(doc);
    ApiEntity line;
    host.entity->entity_record_init(API_ENTITY_LINE, sizeof line, &line);
    line.data.line.end[0] = 1;
    for (auto _ : state) {
        uint64_t tx = 0;
        EntityRef ref;
        if (host.transaction->transaction_begin(id, "bench", 5, &tx) != KV_OK ||
            host.entity->entity_add(tx, &line, &ref) != KV_OK || host.transaction->transaction_commit(tx) != KV_OK)
            state.SkipWithError("transaction refused");
        state.PauseTiming();
        undo_history_clear(&doc->undo);  // keep memory flat: one step per iteration
        state.ResumeTiming();
    }
    // The count is read after the loop, so it is the drawing's final size and not the 200,000 it
    // started with.
    state.SetItemsProcessed(state.iterations() * int64_t(doc->drawing.entities.count));
}

// Finds build/fonts from the benchmark's own folder (build/bench).
void set_font_dir()
{
    char exe[PATH_MAX];
    // readlink writes no terminating zero; the byte held back here is where exe[n] = 0 goes when
    // the path fills the buffer.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    exe[n] = 0;
    if (char *slash = strrchr(exe, '/')) slash[1] = 0;
    font_dir_set((std::string(exe) + "../").c_str());
}

// Rows of 8 cells laid out and assembled as the table PDF in memory: one character a cell
// (range 1 = 0), or names, integers, reals and a two-line note (range 1 = 1). The stroke font
// draws a character in about eight segments of 36 bytes, so 10,000 rows of realistic cells
// would pass the 64 MiB output limit.
void BM_TablePdf(benchmark::State &state)
{
    set_font_dir();
    if (!font_available("Standard.cxf")) {
        state.SkipWithError("fonts/Standard.cxf is missing");
        return;
    }
    const int kRows = int(state.range(0));
    const bool realistic = state.range(1) != 0;
    constexpr int kColumns = 8;
    std::vector<std::string> texts;
    texts.reserve(kRows * 2);
    std::vector<Value> cells(size_t(kRows) * kColumns), rows(kRows), titles(kColumns);
    // All strings are made before any cell points at one. A push_back that reallocated later would
    // move short strings together with their characters and leave the cells dangling. Row r owns
    // entries 2r (name) and 2r + 1 (note).
    for (int r = 0; r < kRows; ++r) {
        texts.push_back("Member B" + std::to_string(r));
        texts.push_back("Checked\nrow " + std::to_string(r % 97));
    }
    for (int r = 0; r < kRows; ++r) {
        // cells has its full size from the start and is never resized, so the row pointers stored
        // in rows stay valid during the export.
        Value *row = &cells[size_t(r) * kColumns];
        for (int c = 0; c < kColumns; ++c) {
            Value &v = row[c];
            v = Value{};
            if (!realistic) {
                static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
                v.kind = VALUE_STRING;
                // Points into the middle of the literal, so only the length of 1 ends the cell.
                // For r = 35, c = 3 the index is 38 % 36 = 2, the letter C.
                v.u.string.data = const_cast<char *>(kLetters + (r + c) % 36);
                v.u.string.length = 1;
            } else if (c == 0 || c == 7) {
                // The comparison adds 0 or 1: row 5 reads entry 10 for column 0 and entry 11 for
                // column 7.
                const std::string &t = texts[size_t(r) * 2 + (c == 7)];
                v.kind = VALUE_STRING;
                v.u.string.data = const_cast<char *>(t.c_str());
                v.u.string.length = t.size();
            } else if (c % 2) {
                v.kind = VALUE_INT;
                v.u.integer = int64_t(r) * c;
            } else {
                v.kind = VALUE_REAL;
                v.u.real = r * 0.125 + c;
            }
        }
        rows[size_t(r)].kind = VALUE_ARRAY;
        rows[size_t(r)].u.array.items = row;
        rows[size_t(r)].u.array.count = kColumns;
    }
    for (Value &t : titles) {
        t = Value{};
        t.kind = VALUE_STRING;
        t.u.string.data = const_cast<char *>("Column");
        t.u.string.length = 6;
    }
    Value columns{}, body{};
    columns.kind = body.kind = VALUE_ARRAY;
    columns.u.array.items = titles.data();
    columns.u.array.count = kColumns;
    body.u.array.items = rows.data();
    body.u.array.count = kRows;
    uint64_t bytes = 0;
    for (auto _ : state) {
        char *out = nullptr;
        uint64_t length = 0;
        int32_t st = table_export_bytes(&columns, &body, "Member checks", 3, &out, &length);
        if (st != KV_OK) {
            state.SkipWithError(("export failed: " + std::to_string(st)).c_str());
            return;
        }
        bytes = length;
        // The caller owns the returned buffer and releases it with free, inside the timed part of
        // each iteration.
        free(out);
    }
    state.counters["pdf_MB"] = double(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Matches RenderSink::on_segment; user must point to a uint64_t, which is raised by one for each
// segment.
void count_segment(int32_t, uint8_t, uint64_t, void *user, Vec3, Vec3)
{
    ++*static_cast<uint64_t *>(user);
}

void BM_AnimationFrame(benchmark::State &state)
{
    constexpr uint64_t kEntities = 200000, kPrimitives = 100000;
    Document *doc = new Document;
    document_init(doc);
    for (uint64_t i = 0; i < kEntities; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = Vec3{double(i % 1000), double(i / 1000), 0};
        e.p1 = Vec3{e.p0.x + 0.5, e.p0.y + 0.5, 0};
        entity_list_append(&doc->drawing.entities, e);
    }
    std::string points, primitives;
    // One point more than there are primitives, since primitive i names points i and i + 1: the
    // last, 99,999, needs point 100,000.
    for (uint64_t i = 0; i <= kPrimitives; ++i) {
        double p[6] = {double(i % 500), double(i / 500), 0, 0.1, 0.2, 0};
        points.append(reinterpret_cast<const char *>(p), sizeof p);
    }
    for (uint32_t i = 0; i < kPrimitives; ++i) {
        uint32_t r[4] = {i, i + 1, 0xFFFFFFFFu, 0};
        int32_t colour = 3;
        // Fields are appended as raw bytes without padding: 16 + 4 = 20 bytes a primitive, against
        // 48 bytes a point.
        primitives.append(reinterpret_cast<const char *>(r), sizeof r);
        primitives.append(reinterpret_cast<const char *>(&colour), sizeof colour);
    }
    ValueMapEntry e[3] = {};
    auto key = [](ValueMapEntry &entry, const char *k) {
        entry.key = const_cast<char *>(k);
        entry.key_length = std::strlen(k);
    };
    key(e[0], "kind");
    value_set_string(&e[0].value, "animation", 9);
    key(e[1], "points");
    e[1].value.kind = VALUE_BYTES;
    // Borrowed from the std::string, which must not change or go away while form is in use.
    e[1].value.u.string.data = points.data();
    e[1].value.u.string.length = points.size();
    key(e[2], "primitives");
    e[2].value.kind = VALUE_BYTES;
    e[2].value.u.string.data = primitives.data();
    e[2].value.u.string.length = primitives.size();
    // Zeroed memory leaves every field not set below at zero. It comes from calloc, so it goes
    // back through free and not delete.
    FormInstance *form = static_cast<FormInstance *>(calloc(1, sizeof(FormInstance)));
    form->definition.kind = VALUE_MAP;
    form->definition.u.map.entries = e;
    form->definition.u.map.count = 3;
    uint64_t segments = 0, now = 1;
    for (auto _ : state) {
        // now grows before each call, so the frames get 17, 33, 49 and so on, and no two share a
        // phase time.
        form_animation_phase(form, now += 16);
        AnimationFrameSave save;
        if (!animation_view_build(doc, form, &save)) {
            state.SkipWithError("no temporary view");
            break;
        }
        RenderSink sink{};
        sink.on_segment = count_segment;
        sink.user = &segments;
        sink.pixels_per_unit = 10;
        render_drawing(&doc->drawing, &sink);
        // Undoes animation_view_build before the next frame builds again. The failure branch above
        // breaks out instead, as there is no view to restore.
        animation_frame_restore(doc, &save);
    }
    // segments is not reset between frames, so the total is divided by the number of frames.
    state.counters["segments_per_frame"] = double(segments) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * (kEntities + kPrimitives));
    // Only this value is released: the two byte values belong to std::strings, the keys are
    // literals and the entries sit on the stack. Freeing form->definition as a whole would reach
    // all of them.
    value_free(&e[0].value);
    free(form);
    document_free(doc);
    delete doc;
}

}  // namespace

BENCHMARK(BM_AnimationFrame)->UseRealTime()->Unit(benchmark::kMillisecond);
// The arguments are the row count and the cell style: 10,000 rows of single characters, then 1,000
// rows of realistic cells.
BENCHMARK(BM_TablePdf)->Args({10000, 0})->Args({1000, 1})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransactionAddCommit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchedulerPassIdle)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchedulerPassDeliveries)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

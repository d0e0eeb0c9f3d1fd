// One module scheduler pass over 4,096 live records (an operation and its 4,095 jobs): idle,
// and with every job posting an intermediate result to its parent; one module transaction
// (begin, entity_add of a LINE, commit) on a drawing of 200,000 entities.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/document.h"
#include "model/undo.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"

namespace {

std::vector<uint64_t> g_jobs;
uint64_t g_deliveries;

int32_t start_jobs(void *, uint64_t id)
{
    for (uint32_t i = 1; i < kMaxLiveOperations; ++i) {
        uint64_t job = 0;
        if (job_create(id, &job, false) != KV_OK) break;
        g_jobs.push_back(job);
    }
    return KV_PENDING;
}

int32_t count_delivery(void *, uint64_t, const OperationResult *)
{
    ++g_deliveries;
    return KV_PENDING;
}

// A registered document with one module operation owning 4,095 jobs.
struct Setup {
    Document *doc = new Document;
    bool ok = false;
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
        ok = host.command->operation_start(&req, &id) == KV_OK && operation_live_count() == kMaxLiveOperations;
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void BM_SchedulerPassIdle(benchmark::State &state)
{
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
        for (uint64_t job : g_jobs) job_complete(job, KV_PENDING, &null_value);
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
    static Document *doc = [] {
        Document *d = new Document;
        document_init(d);
        for (int64_t i = 0; i < 200000; ++i) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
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
    state.SetItemsProcessed(state.iterations() * int64_t(doc->drawing.entities.count));
}

}  // namespace

BENCHMARK(BM_TransactionAddCommit)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchedulerPassIdle)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SchedulerPassDeliveries)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// Parts of a job on threads of their own (POSIX threads; no pool: the jobs are few and large).
#include "files/parallel_run.h"

#include <atomic>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr unsigned kMaxParts = kParallelMaxParts;

// Zero means no limit.
std::atomic<unsigned> thread_limit{0};

struct Task {
    void (*fn)(void *, unsigned);
    void *ctx;
    unsigned part;
};

void *run_task(void *arg)
{
    Task *t = static_cast<Task *>(arg);
    t->fn(t->ctx, t->part);
    return nullptr;
}

void *run_job_task(void *arg)
{
    ParallelTask *t = static_cast<ParallelTask *>(arg);
    t->fn(t->ctx, t->part);
    return nullptr;
}

} // namespace

// The smallest of the processor count, max, kMaxParts and the limit wins, but never less than 1:
// with 6 processors, max 8 and limit 4 the answer is 4.
unsigned parallel_threads(unsigned max)
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    if (n < 1)
        n = 1;
    if (max > kMaxParts)
        max = kMaxParts;
    unsigned limit = thread_limit.load(std::memory_order_relaxed);
    if (limit && max > limit)
        max = limit;
    if (max < 1)
        max = 1;
    return n > (long)max ? max : (unsigned)n;
}

unsigned parallel_set_limit(unsigned limit)
{
    // Reading and replacing are one atomic step, so a caller can put the previous limit back
    // later.
    return thread_limit.exchange(limit);
}

void parallel_run(unsigned parts, void (*fn)(void *ctx, unsigned part), void *ctx)
{
    if (parts > kMaxParts)
        parts = kMaxParts;
    // The threads read their tasks from this stack frame, so the function must not return before
    // it has joined them.
    Task tasks[kMaxParts];
    pthread_t ids[kMaxParts];
    bool started[kMaxParts] = {};
    for (unsigned k = 1; k < parts; ++k) {
        tasks[k] = Task{fn, ctx, k};
        started[k] = pthread_create(&ids[k], nullptr, run_task, &tasks[k]) == 0;
    }
    if (parts > 0)
        fn(ctx, 0);
    // Parts without a thread run here one after another, once part 0 is done, so no part may wait
    // for another.
    for (unsigned k = 1; k < parts; ++k) {
        if (started[k])
            pthread_join(ids[k], nullptr);
        else
            fn(ctx, k);
    }
}

void parallel_start(ParallelJob *job, unsigned parts, void (*fn)(void *ctx, unsigned part), void *ctx)
{
    static_assert(sizeof(pthread_t) == sizeof(unsigned long), "thread ids are kept as unsigned long");
    if (parts > kMaxParts)
        parts = kMaxParts;
    job->parts = parts;
    for (unsigned k = 0; k < parts; ++k) {
        // The threads point into job, which must stay where it is until parallel_wait.
        job->tasks[k] = ParallelTask{fn, ctx, k};
        pthread_t id;
        job->started[k] = pthread_create(&id, nullptr, run_job_task, &job->tasks[k]) == 0;
        job->ids[k] = (unsigned long)id;
        if (!job->started[k])
            fn(ctx, k);
    }
}

void parallel_wait(ParallelJob *job)
{
    for (unsigned k = 0; k < job->parts; ++k)
        if (job->started[k])
            pthread_join((pthread_t)job->ids[k], nullptr);
    // With no parts left, a second wait does nothing.
    job->parts = 0;
}

// Work split over a few threads: the parts of a job run side by side and the caller waits.
#pragma once

constexpr unsigned kParallelMaxParts = 16;

// Processors to use, at most max and at most the process-wide limit (at least 1).
unsigned parallel_threads(unsigned max);
// Sets the process-wide limit on threads per job (0: as many as there are processors) and
// answers the previous one; a limit of 1 runs every job on the calling thread alone.
unsigned parallel_set_limit(unsigned limit);
// Runs fn(ctx, k) for k = 0 .. parts - 1: part 0 on the calling thread, the others on threads of
// their own (on the caller too when no thread can be had); returns when all have ended.
void parallel_run(unsigned parts, void (*fn)(void *ctx, unsigned part), void *ctx);

// A job whose parts all run on threads of their own while the caller goes on.
struct ParallelTask {
    void (*fn)(void *, unsigned);
    void *ctx;
    unsigned part;
};
struct ParallelJob {
    unsigned parts;
    bool started[kParallelMaxParts];
    unsigned long ids[kParallelMaxParts]; // pthread_t
    ParallelTask tasks[kParallelMaxParts];
};
// Starts fn(ctx, k) for k = 0 .. parts - 1 on threads of their own; a part that gets no thread
// runs on the caller before this returns. ctx must stay valid until parallel_wait.
void parallel_start(ParallelJob *job, unsigned parts, void (*fn)(void *ctx, unsigned part), void *ctx);
// Waits until every part of a started job has ended.
void parallel_wait(ParallelJob *job);

// Files and child processes for modules: bounded reads, atomic writes, listings, the desktop
// opener, process jobs with captured output, and the growable buffer the encoders write into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/mirelkan_api.h"

constexpr uint64_t kFileMaxBytes = 16777216;          // one file read or written by a module
constexpr uint32_t kFolderMaxEntries = 4096;
constexpr size_t kApiPathSize = 2048;
constexpr uint64_t kOutputBufferMax = 67108864;       // 64 MiB
constexpr uint64_t kOutputPrintfMax = 1048576;
constexpr uint64_t kSpawnMaxArguments = 256;
constexpr uint64_t kSpawnMaxArgumentBytes = 30000;
constexpr uint64_t kSpawnDefaultTimeMs = 30000;
constexpr uint64_t kSpawnMaxTimeMs = 86400000;
constexpr uint64_t kSpawnDefaultCapture = 1048576;
constexpr uint64_t kSpawnMaxCapture = 4194304;

// A growable byte buffer that always keeps a NUL after its data; once it records an error
// (KV_E_BUFFER_TOO_SMALL past 64 MiB, KV_E_OUT_OF_MEMORY) nothing more is appended.
struct OutputBuffer {
    char *data;
    uint64_t length;
    uint64_t capacity;
    int32_t error;
};

void output_buffer_append(OutputBuffer *b, const void *bytes, uint64_t n);
void output_buffer_printf(OutputBuffer *b, const char *format, ...) __attribute__((format(printf, 2, 3)));
void output_buffer_free(OutputBuffer *b);

// Copies a path argument (strict UTF-8, no NUL, shorter than size) and terminates it; empty
// text only when allowed.
bool api_path_copy(const char *text, uint64_t length, char *destination, size_t size, bool allow_empty);
// Writes the bytes through an exclusively created temporary file beside the destination,
// synced, then renamed over it (mode 1) or linked to it (mode 0: 117 when it exists); 0, 100,
// 108, 113, 117.
int32_t file_write_atomic(const char *destination, const void *bytes, uint64_t size, uint32_t mode);

// The bytes of a table export (format 1 CSV, 2 HTML, 3 PDF) of any size, built in memory
// without the interface's cell limit (benchmarks); 0 or the first failure, *out freed with free.
int32_t table_export_bytes(const Value *columns, const Value *rows, const char *title, uint32_t format, char **out,
                           uint64_t *length);

// Drains the children's output, completes the jobs of those that ended or ran out of time.
void process_jobs_poll();
// Kills and frees the child of the job, completing nothing.
void process_job_stop(uint64_t job_id);
// Kills and frees every child.
void process_jobs_free_all();

// The converter worker: the editor started again with --kv-convert-worker to run one conversion
// through the library, watched by the editor under the file-operation guard.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kWorkerPathSize = 2048;
constexpr size_t kWorkerMessageSize = 4096;  // message buffer the worker gives the library
constexpr size_t kWorkerReadChunk = 512;
constexpr int kWorkerPollMs = 20;
constexpr const char *kWorkerSwitch = "--kv-convert-worker";

// The program's own path recorded at start-up (empty until then).
const char *converter_own_path();
// Records the own path (/proc/self/exe, else the fallback); used at start-up and by tests.
void converter_record_own_path(const char *fallback);
// Sets the program the worker runs as (tests start the editor binary from another program).
void converter_set_own_path(const char *path);
// Work on the output before the worker has ended: `read` runs on the first file the library
// writes and closes in the folder `dir` (its output, read while the library checks it) and
// stands when that file, unchanged, is moved in as `name`, which the library does only with a
// complete output; otherwise `discard` undoes it and `read` runs again on the file moved in.
// Its answer counts only when the worker then exits with 0; `ran` stays false when no move was
// seen (nothing read is kept), and the caller reads the output after the exit instead.
struct ConverterOutputRead {
    const char *dir;
    const char *name;
    bool (*read)(void *ctx, const char *path);
    void (*discard)(void *ctx);
    void *ctx;
    bool ran;
    bool ok;
};

// The environment the worker starts with: the editor's own, with the allocator asked to back its
// heap with transparent huge pages and to grow it 64 MiB at a time (a conversion allocates
// hundreds of megabytes in small blocks). A GLIBC_TUNABLES of the user's is extended with the
// tunables it does not set itself; one that sets them all is kept as it is.
// `made` gets the one entry made, if any; both go to converter_worker_environment_free.
char **converter_worker_environment(char **made);
void converter_worker_environment_free(char **env, char *made);
// Runs the worker on one conversion; true when it exited with 0. Its output (standard output
// and error) is the message of a failure.
bool run_converter_worker(const char *exe, const char *input, const char *output, int32_t version,
                          int32_t binary, int32_t expected_version, char *msg, size_t msg_size,
                          ConverterOutputRead *early = nullptr);
// Makes the private folder "kv-interchange-XXXXXX" under TMPDIR or /tmp (2048-byte buffer).
bool interchange_temp_dir(char *out, char *msg, size_t msg_size);
// Removes the interchange folder and the files inside it.
void interchange_remove(const char *dir);

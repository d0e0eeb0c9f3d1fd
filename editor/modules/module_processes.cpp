// Child processes run as module jobs: started with an argument vector (never through a shell
// unless the module asks for one), output captured without blocking, time limits enforced.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_files.h"
#include "modules/module_host.h"
#include "modules/service_tables.h"
#include "modules/value.h"

extern char **environ;

namespace {

constexpr size_t kDrainBlock = 16384;
constexpr uint64_t kDrainPerPoll = 262144;

// One running child.
struct ProcessJob {
    ProcessJob *next;
    uint64_t job_id;
    uint64_t deadline_ms;
    uint64_t capture_limit;
    OutputBuffer out, err;
    uint64_t out_truncated, err_truncated;
    pid_t pid;
    int out_fd, err_fd;
};

ProcessJob *g_processes;

void close_fd(int *fd)
{
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

// Reads what the stream has now, keeping at most the capture limit.
void drain(int *fd, OutputBuffer *buffer, uint64_t *truncated, uint64_t limit)
{
    char block[kDrainBlock];
    uint64_t taken = 0;
    while (*fd >= 0 && taken < kDrainPerPoll) {
        ssize_t n = ::read(*fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK) close_fd(fd);
            return;
        }
        if (n == 0) {
            close_fd(fd);
            return;
        }
        taken += uint64_t(n);
        uint64_t room = buffer->length < limit ? limit - buffer->length : 0;
        uint64_t keep = uint64_t(n) < room ? uint64_t(n) : room;
        if (keep) output_buffer_append(buffer, block, keep);
        *truncated += uint64_t(n) - keep;
    }
}

void drain_both(ProcessJob *p)
{
    drain(&p->out_fd, &p->out, &p->out_truncated, p->capture_limit);
    drain(&p->err_fd, &p->err, &p->err_truncated, p->capture_limit);
}

void reap(pid_t pid)
{
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Kills a child still running (its whole group), reaps it, closes and frees everything.
void process_free(ProcessJob *p, bool running)
{
    if (running && p->pid > 0) {
        ::kill(-p->pid, SIGKILL);
        ::kill(p->pid, SIGKILL);
        reap(p->pid);
    }
    close_fd(&p->out_fd);
    close_fd(&p->err_fd);
    output_buffer_free(&p->out);
    output_buffer_free(&p->err);
    std::free(p);
}

void unlink_process(ProcessJob *p)
{
    for (ProcessJob **link = &g_processes; *link; link = &(*link)->next)
        if (*link == p) {
            *link = p->next;
            return;
        }
}

void set_bytes(Value *v, const OutputBuffer &b)
{
    std::memset(v, 0, sizeof *v);
    v->kind = VALUE_BYTES;
    v->u.string.data = b.data;
    v->u.string.length = b.length;
}

void set_bool(Value *v, bool on)
{
    std::memset(v, 0, sizeof *v);
    v->kind = VALUE_BOOL;
    v->u.boolean = on;
}

void complete(ProcessJob *p, int32_t status, int64_t exit_code)
{
    if (status == KV_OK) status = p->err.error ? p->err.error : p->out.error;
    ValueMapEntry e[5];
    std::memset(e, 0, sizeof e);
    static const char *const kKeys[5] = {"exit_code", "stdout", "stderr", "stdout_truncated", "stderr_truncated"};
    for (int i = 0; i < 5; ++i) {
        e[i].key = const_cast<char *>(kKeys[i]);
        e[i].key_length = std::strlen(kKeys[i]);
    }
    value_set_int(&e[0].value, exit_code);
    set_bytes(&e[1].value, p->out);
    set_bytes(&e[2].value, p->err);
    set_bool(&e[3].value, p->out_truncated != 0);
    set_bool(&e[4].value, p->err_truncated != 0);
    Value result{};
    result.kind = VALUE_MAP;
    result.u.map.entries = e;
    result.u.map.count = 5;
    int32_t st = job_complete(p->job_id, status, &result);
    if (st != KV_OK) {
        Value null_value{};
        job_complete(p->job_id, st, &null_value);
    }
}

bool copy_arguments(const Value &a, char ***out)
{
    if (a.kind != VALUE_ARRAY || a.u.array.count > kSpawnMaxArguments || (a.u.array.count && !a.u.array.items))
        return false;
    for (uint64_t i = 0; i < a.u.array.count; ++i) {
        const Value &s = a.u.array.items[i];
        if (s.kind != VALUE_STRING || s.u.string.length > kSpawnMaxArgumentBytes ||
            (s.u.string.length && (!s.u.string.data || std::memchr(s.u.string.data, 0, s.u.string.length))))
            return false;
    }
    char **argv = static_cast<char **>(std::calloc(a.u.array.count + 2, sizeof(char *)));
    if (!argv) return false;
    for (uint64_t i = 0; i < a.u.array.count; ++i) {
        const Value &s = a.u.array.items[i];
        argv[i + 1] = static_cast<char *>(std::malloc(s.u.string.length + 1));
        if (!argv[i + 1]) {
            for (uint64_t k = 1; k <= i; ++k) std::free(argv[k]);
            std::free(argv);
            return false;
        }
        if (s.u.string.length) std::memcpy(argv[i + 1], s.u.string.data, s.u.string.length);
        argv[i + 1][s.u.string.length] = 0;
    }
    *out = argv;
    return true;
}

void free_arguments(char **argv)
{
    if (!argv) return;
    for (size_t i = 1; argv[i]; ++i) std::free(argv[i]);
    std::free(argv);
}

// A pipe whose ends are close-on-exec and above the standard descriptors.
bool make_pipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    for (int k = 0; k < 2; ++k)
        if (fds[k] <= 2) {
            int moved = ::fcntl(fds[k], F_DUPFD_CLOEXEC, 3);
            ::close(fds[k]);
            fds[k] = moved;
        }
    if (fds[0] < 0 || fds[1] < 0) {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        return false;
    }
    return true;
}

// Starts the child in a process group of its own; false when it could not be started.
bool start_child(const char *program, char **argv, const char *folder, ProcessJob *p)
{
    int out_pipe[2], err_pipe[2];
    if (!make_pipe(out_pipe)) return false;
    if (!make_pipe(err_pipe)) {
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (folder[0]) posix_spawn_file_actions_addchdir_np(&actions, folder);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    argv[0] = const_cast<char *>(program);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
    argv[0] = nullptr;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return false;
    }
    ::fcntl(out_pipe[0], F_SETFL, ::fcntl(out_pipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(err_pipe[0], F_SETFL, ::fcntl(err_pipe[0], F_GETFL) | O_NONBLOCK);
    p->pid = pid;
    p->out_fd = out_pipe[0];
    p->err_fd = err_pipe[0];
    return true;
}

int32_t api_process_spawn(uint64_t operation_id, const SpawnRequest *request, uint64_t *out_job_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!request || !out_job_id) return KV_E_INVALID_ARGUMENT;
    if ((st = api_header_check(&request->header, sizeof(SpawnRequest))) != KV_OK) return st;
    char program[kApiPathSize], folder[kApiPathSize];
    if (!api_path_copy(request->program.data, request->program.length, program, sizeof program, false) ||
        !api_path_copy(request->working_folder.data, request->working_folder.length, folder, sizeof folder, true))
        return KV_E_INVALID_ARGUMENT;
    uint64_t time_limit = request->time_limit_ms ? request->time_limit_ms : kSpawnDefaultTimeMs;
    uint64_t capture = request->capture_limit ? request->capture_limit : kSpawnDefaultCapture;
    if (time_limit > kSpawnMaxTimeMs || capture > kSpawnMaxCapture) return KV_E_INVALID_ARGUMENT;
    char **argv = nullptr;
    if (request->arguments.kind != VALUE_ARRAY) return KV_E_INVALID_ARGUMENT;
    if (!copy_arguments(request->arguments, &argv)) {
        // An argument list that breaks a rule, or no memory for its copy.
        return KV_E_INVALID_ARGUMENT;
    }
    ProcessJob *p = static_cast<ProcessJob *>(std::calloc(1, sizeof(ProcessJob)));
    if (!p) {
        free_arguments(argv);
        return KV_E_OUT_OF_MEMORY;
    }
    p->out_fd = p->err_fd = -1;
    uint64_t job = 0;
    if ((st = job_create(operation_id, &job, false)) != KV_OK) {
        free_arguments(argv);
        std::free(p);
        return st;
    }
    p->job_id = job;
    p->capture_limit = capture;
    bool started = start_child(program, argv, folder, p);
    free_arguments(argv);
    *out_job_id = job;
    if (!started) {
        std::free(p);
        Value null_value{};
        job_complete(job, KV_E_IO, &null_value);
        return KV_OK;
    }
    p->deadline_ms = host_clock_ms() + time_limit;
    p->next = g_processes;
    g_processes = p;
    return KV_OK;
}

int32_t api_process_shell(uint64_t operation_id, const char *command, uint64_t command_length, const char *folder,
                          uint64_t folder_length, uint64_t timeout_ms, uint64_t *out_job_id)
{
    Value args[2];
    std::memset(args, 0, sizeof args);
    args[0].kind = args[1].kind = VALUE_STRING;
    args[0].u.string.data = const_cast<char *>("-c");
    args[0].u.string.length = 2;
    args[1].u.string.data = const_cast<char *>(command);
    args[1].u.string.length = command_length;
    if (!command && command_length) return KV_E_INVALID_ARGUMENT;
    SpawnRequest r;
    std::memset(&r, 0, sizeof r);
    api_header_fill(&r.header, sizeof r);
    r.program = ApiText{"/bin/sh", 7};
    r.working_folder = ApiText{folder, folder_length};
    r.arguments.kind = VALUE_ARRAY;
    r.arguments.u.array.items = args;
    r.arguments.u.array.count = 2;
    r.time_limit_ms = timeout_ms;
    return api_process_spawn(operation_id, &r, out_job_id);
}

int64_t exit_code_of(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

void process_jobs_poll()
{
    ProcessJob *p = g_processes;
    while (p) {
        ProcessJob *next = p->next;
        drain_both(p);
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        // Looked at without reaping, so the group id cannot be reused before it is killed.
        bool exited = ::waitid(P_PID, id_t(p->pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == p->pid;
        if (exited) {
            ::kill(-p->pid, SIGKILL);
            int status = 0;
            while (::waitpid(p->pid, &status, 0) < 0 && errno == EINTR) {
            }
            unlink_process(p);
            drain_both(p);
            complete(p, KV_OK, exit_code_of(status));
            process_free(p, false);
        } else if (host_clock_ms() >= p->deadline_ms) {
            unlink_process(p);
            ::kill(-p->pid, SIGKILL);
            ::kill(p->pid, SIGKILL);
            reap(p->pid);
            close_fd(&p->out_fd);
            close_fd(&p->err_fd);
            complete(p, KV_E_TIMEOUT, -1);
            process_free(p, false);
        }
        p = next;
    }
}

bool process_jobs_running()
{
    return g_processes != nullptr;
}

void process_job_stop(uint64_t job_id)
{
    for (ProcessJob *p = g_processes; p; p = p->next)
        if (p->job_id == job_id) {
            unlink_process(p);
            process_free(p, true);
            return;
        }
}

void process_jobs_free_all()
{
    while (g_processes) {
        ProcessJob *p = g_processes;
        g_processes = p->next;
        process_free(p, true);
    }
}

const ProcessApi kProcessApi = {ApiHeader{16 + 8 * 2, KV_ABI_MAJOR, KV_ABI_MINOR, 0}, api_process_spawn,
                                api_process_shell};

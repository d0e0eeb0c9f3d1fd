// The worker process: its command line, the conversion it runs, and how the editor watches it.
#include "files/converter_worker.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/fs.h"
#include "files/bridge_client.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "model/memory.h"

extern char **environ;

namespace {

char own_path[kWorkerPathSize];

const char kTunables[] = "GLIBC_TUNABLES=";
// The worker's heap is backed by transparent huge pages and grows 64 MiB at a time: grown in
// small steps, its top stays in small pages and a conversion takes tens of thousands of faults.
const char *const kWorkerTunables[] = {"glibc.malloc.hugetlb=1", "glibc.malloc.top_pad=67108864"};
constexpr size_t kWorkerTunablesSize = 128;  // room for all of them, separated

bool parse_int(const char *text, int32_t *out)
{
    if (!text || !text[0]) return false;
    char *end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
    *out = (int32_t)v;
    return true;
}

void append_output(char *msg, size_t msg_size, size_t *used, const char *data, size_t n)
{
    size_t room = msg_size - 1 - *used;
    if (n > room) n = room;
    memcpy(msg + *used, data, n);
    *used += n;
    msg[*used] = 0;
}

// Reads whatever the pipe holds now; false at end of file.
bool drain_pipe(int fd, char *msg, size_t msg_size, size_t *used)
{
    char chunk[kWorkerReadChunk];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            append_output(msg, msg_size, used, chunk, (size_t)n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0;  // EAGAIN: open and empty
    }
}

// A descriptor that becomes readable when the worker exits, or -1 (older kernels): the loop
// then finds the exit on its next tick.
int exit_watch(pid_t pid)
{
#ifdef SYS_pidfd_open
    return (int)syscall(SYS_pidfd_open, pid, 0);
#else
    (void)pid;
    return -1;
#endif
}

// Watches the folder for files written, changed and moved in it; -1 when it cannot.
int move_watch(const ConverterOutputRead *early)
{
    if (!early || !early->read || !early->discard || !early->dir || !early->name) return -1;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return -1;
    const uint32_t mask = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
    if (inotify_add_watch(fd, early->dir, mask) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool regular_file_in(const char *dir, const char *name)
{
    char path[kWorkerPathSize];
    int len = snprintf(path, sizeof path, "%s/%s", dir, name);
    struct stat st;
    return len > 0 && (size_t)len < sizeof path && lstat(path, &st) == 0 && S_ISREG(st.st_mode);
}

struct FileMark {
    dev_t dev;
    ino_t ino;
    off_t size;
    timespec mtime;
};

bool mark_of(const char *path, FileMark *m)
{
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *m = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

bool same_mark(const FileMark &a, const FileMark &b)
{
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec;
}

bool path_in(const char *dir, const char *name, char *path)
{
    int len = snprintf(path, kWorkerPathSize, "%s/%s", dir, name);
    return len > 0 && (size_t)len < kWorkerPathSize;
}

// The output read ahead: the first file written and closed in the folder is the output the
// library goes on to check, and it is read while that check runs. The read stands when that
// very file, unchanged since it was closed, is then moved into place under the output's name.
struct ReadAhead {
    char name[256];
    FileMark mark;
    uint32_t cookie;  // of its move out of that name, 0 before
    bool tried, kept;
};

// Follows the watched folder's events: 1 once the output is in place (and read, early->ran),
// 0 not yet, -1 when the watch is lost.
int follow_moves(int fd, ConverterOutputRead *early, ReadAhead *ahead)
{
    alignas(inotify_event) char events[4096];
    char path[kWorkerPathSize];
    for (;;) {
        ssize_t n = read(fd, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno == EAGAIN ? 0 : -1;
        for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= n;) {
            const auto *e = (const inotify_event *)(events + at);
            at += (ssize_t)sizeof(inotify_event) + e->len;
            if (e->mask & (IN_Q_OVERFLOW | IN_IGNORED)) return -1;
            if (!e->len) continue;
            const bool ours = ahead->kept && strcmp(e->name, ahead->name) == 0;
            if (e->mask & IN_MOVED_TO && strcmp(e->name, early->name) == 0) {
                if (!path_in(early->dir, early->name, path)) return -1;
                FileMark now;
                bool stands = ahead->kept && ahead->cookie && e->cookie == ahead->cookie && mark_of(path, &now) &&
                              same_mark(now, ahead->mark);
                if (!stands) {
                    if (ahead->kept) early->discard(early->ctx);
                    ahead->kept = false;
                    if (!regular_file_in(early->dir, early->name)) return -1;
                    early->ok = early->read(early->ctx, path);
                }
                early->ran = true;
                return 1;
            }
            if (ours && e->mask & IN_MOVED_FROM) {
                ahead->cookie = e->cookie;
            } else if (ours && e->mask & (IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_CLOSE_WRITE)) {
                // Changed after it was read: what was read is not the output.
                early->discard(early->ctx);
                ahead->kept = false;
            } else if (e->mask & IN_CLOSE_WRITE && !ahead->tried && strcmp(e->name, early->name) != 0 &&
                       strlen(e->name) < sizeof ahead->name && path_in(early->dir, e->name, path)) {
                ahead->tried = true;
                // Whatever changes it from here on shows as an event before its move.
                FileMark before;
                if (!mark_of(path, &before)) continue;
                if (early->read(early->ctx, path)) {
                    snprintf(ahead->name, sizeof ahead->name, "%s", e->name);
                    ahead->mark = before;
                    ahead->kept = true;
                    early->ok = true;
                } else {
                    // A failed read is left for the output in place, which says it for itself.
                    early->discard(early->ctx);
                }
            }
        }
    }
}

// True when the tunables text (name=value entries separated by ':') sets the tunable named by
// the first `name` bytes of `entry`.
bool tunable_set(const char *tunables, const char *entry, size_t name)
{
    for (const char *at = tunables; at && *at;) {
        if (!strncmp(at, entry, name) && at[name] == '=') return true;
        at = strchr(at, ':');
        if (at) ++at;
    }
    return false;
}

// The worker leads its own process group: whatever the library started goes with it.
void kill_and_reap(pid_t pid)
{
    if (kill(-pid, SIGKILL) != 0) kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

const char *converter_own_path()
{
    return own_path;
}

void converter_record_own_path(const char *fallback)
{
    if (!own_executable_path(fallback, own_path, sizeof own_path)) own_path[0] = 0;
}

void converter_set_own_path(const char *path)
{
    str_copy_bounded(own_path, sizeof own_path, path ? path : "");
}

bool interchange_temp_dir(char *out, char *msg, size_t msg_size)
{
    const char *tmp = getenv("TMPDIR");
    if (!tmp || !tmp[0]) tmp = "/tmp";
    int len = snprintf(out, kWorkerPathSize, "%s/kv-interchange-XXXXXX", tmp);
    if (len < 0 || (size_t)len >= kWorkerPathSize) {
        out[0] = 0;
        snprintf(msg, msg_size, "Cannot create interchange temporary directory: %s", strerror(ENAMETOOLONG));
        return false;
    }
    if (!mkdtemp(out)) {
        int err = errno;
        out[0] = 0;
        snprintf(msg, msg_size, "Cannot create interchange temporary directory: %s", strerror(err));
        return false;
    }
    return true;
}

void interchange_remove(const char *dir)
{
    if (!dir || !dir[0]) return;
    // The folder is private to one conversion; whatever the library left in it goes too.
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        DIR *d = fdopendir(fd);
        if (d) {
            while (struct dirent *e = readdir(d)) {
                if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
                if (unlinkat(dirfd(d), e->d_name, 0) != 0) unlinkat(dirfd(d), e->d_name, AT_REMOVEDIR);
            }
            closedir(d);
        } else {
            close(fd);
        }
    }
    rmdir(dir);
}

char **converter_worker_environment(char **made)
{
    *made = nullptr;
    size_t n = 0, at = SIZE_MAX;
    for (; environ[n]; ++n)
        if (at == SIZE_MAX && !strncmp(environ[n], kTunables, sizeof kTunables - 1)) at = n;
    const char *old = at == SIZE_MAX ? "" : environ[at] + sizeof kTunables - 1;
    // Settings of the user's own stand: only the tunables they leave unset are added.
    char add[kWorkerTunablesSize] = "";
    size_t used = 0;
    for (const char *t : kWorkerTunables) {
        if (tunable_set(old, t, (size_t)(strchr(t, '=') - t))) continue;
        int len = snprintf(add + used, sizeof add - used, "%s%s", used ? ":" : "", t);
        if (len > 0 && (size_t)len < sizeof add - used) used += (size_t)len;
    }
    if (!used) return environ;
    char **env = (char **)mem_alloc_checked((n + 2) * sizeof *env);
    memcpy(env, environ, n * sizeof *env);
    const size_t size = sizeof kTunables + strlen(old) + 1 + used;
    *made = (char *)mem_alloc_checked(size);
    snprintf(*made, size, "%s%s%s%s", kTunables, old, old[0] ? ":" : "", add);
    if (at == SIZE_MAX)
        env[n++] = *made;
    else
        env[at] = *made;
    env[n] = nullptr;
    return env;
}

void converter_worker_environment_free(char **env, char *made)
{
    if (env != environ) free(env);
    free(made);
}

bool run_converter_worker(const char *exe, const char *input, const char *output, int32_t version,
                          int32_t binary, int32_t expected_version, char *msg, size_t msg_size,
                          ConverterOutputRead *early)
{
    if (early) early->ran = early->ok = false;
    if (!exe || !exe[0] || !input || !output || !msg || msg_size <= 1) return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        snprintf(msg, msg_size, "Cannot create converter pipe: %s", strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    int err = posix_spawn_file_actions_init(&actions);
    if (err) {
        close(fds[0]);
        close(fds[1]);
        snprintf(msg, msg_size, "Cannot initialize converter: %s", strerror(err));
        return false;
    }
    // Input from /dev/null, both output streams into the pipe; nothing else of the editor's is
    // left open in the child, which leads a process group of its own.
    posix_spawnattr_t attr;
    bool attr_made = false;
    err = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!err) err = posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (!err) err = posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    if (!err) err = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    if (!err) err = posix_spawnattr_init(&attr);
    if (!err) attr_made = true;
    if (!err) err = posix_spawnattr_setpgroup(&attr, 0);
    if (!err) err = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    if (err) {
        if (attr_made) posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        close(fds[1]);
        snprintf(msg, msg_size, "Cannot prepare converter: %s", strerror(err));
        return false;
    }
    char version_text[16], binary_text[16], expected_text[16];
    snprintf(version_text, sizeof version_text, "%d", version);
    snprintf(binary_text, sizeof binary_text, "%d", binary);
    snprintf(expected_text, sizeof expected_text, "%d", expected_version);
    // Watched before the worker starts, so its move cannot come first.
    int moves = move_watch(early);
    char *argv[] = {(char *)exe, (char *)kWorkerSwitch, (char *)input, (char *)output,
                    version_text, binary_text, expected_text, nullptr};
    pid_t pid = 0;
    char *env_made = nullptr;
    char **env = converter_worker_environment(&env_made);
    err = posix_spawnp(&pid, exe, &actions, &attr, argv, env);
    converter_worker_environment_free(env, env_made);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err) {
        close(fds[0]);
        if (moves >= 0) close(moves);
        snprintf(msg, msg_size, "Cannot start drawing converter: %s", strerror(err));
        return false;
    }
    int fd = fds[0];
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        kill_and_reap(pid);
        close(fd);
        if (moves >= 0) close(moves);
        snprintf(msg, msg_size, "Cannot monitor drawing converter.");
        return false;
    }
    int exits = exit_watch(pid);
    ReadAhead ahead{};
    msg[0] = 0;
    size_t used = 0;
    bool open_pipe = true;
    bool exited = false, ok = false;
    for (;;) {
        if (open_pipe) open_pipe = drain_pipe(fd, msg, msg_size, &used);
        if (moves >= 0) {
            int moved = follow_moves(moves, early, &ahead);
            if (moved != 0) {
                close(moves);
                moves = -1;
                if (moved < 0 && ahead.kept) early->discard(early->ctx);
                ahead.kept = false;
            }
            if (moved > 0) continue;
        }
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) {
            if (!file_op_check(msg, msg_size)) break;
            // Woken by output, the output's move or the exit; the tick is for the guard.
            struct pollfd p[3];
            nfds_t n = 0;
            if (open_pipe) p[n++] = {fd, POLLIN, 0};
            if (moves >= 0) p[n++] = {moves, POLLIN, 0};
            if (exits >= 0) p[n++] = {exits, POLLIN, 0};
            poll(p, n, kWorkerPollMs);
            continue;
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            snprintf(msg, msg_size, "Cannot monitor drawing converter: %s", strerror(errno));
            break;
        }
        exited = true;
        if (open_pipe) drain_pipe(fd, msg, msg_size, &used);
        // A move made just before the exit is still in the queue.
        if (moves >= 0 && follow_moves(moves, early, &ahead) < 0 && ahead.kept) {
            early->discard(early->ctx);
            ahead.kept = false;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            // A successful conversion prints what it left out or changed, a line each.
            if (used > msg_size - 1) used = msg_size - 1;
            msg[used] = 0;
            while (used > 0 && (msg[used - 1] == '\n' || msg[used - 1] == '\r')) msg[--used] = 0;
            ok = true;
        } else if (WIFSIGNALED(status)) {
            snprintf(msg, msg_size,
                     "Drawing converter stopped unexpectedly (signal %d). The current drawing was preserved.",
                     WTERMSIG(status));
        } else if (!used) {
            snprintf(msg, msg_size, "Drawing converter failed (exit %d).", WEXITSTATUS(status));
        }
        break;
    }
    // Read ahead but never moved into place: not the output.
    if (ahead.kept && !early->ran) early->discard(early->ctx);
    if (!exited)
        kill_and_reap(pid);
    else
        kill(-pid, SIGKILL);  // children the library left behind
    close(fd);
    if (moves >= 0) close(moves);
    if (exits >= 0) close(exits);
    return ok;
}

int converter_worker_main(int argc, char **argv)
{
    if (argc < 2 || strcmp(argv[1], kWorkerSwitch) != 0) {
        converter_record_own_path(argc > 0 ? argv[0] : nullptr);
        return -1;
    }
    if (argc != 4 && argc != 7) return 2;
    int32_t version = 0, binary = 0, expected = 0;
    if (argc == 7 && (!parse_int(argv[4], &version) || !parse_int(argv[5], &binary) ||
                      !parse_int(argv[6], &expected)))
        return 2;
    bridge_load();
    if (!bridge_state.convert) {
        fputs("DWG/binary DXF requires the optional Ostrel converter.\n", stderr);
        return 1;
    }
    char *message = (char *)mem_calloc_checked(1, kWorkerMessageSize);
    int result;
    if (binary == 0 && expected == 0 && (version == 0 || version == 1032 || version == -1)) {
        if (bridge_state.convert_options)
            result = bridge_state.convert_options(argv[2], argv[3], version, 0, 0, message, kWorkerMessageSize);
        else
            result = bridge_state.convert(argv[2], argv[3], message, kWorkerMessageSize);
    } else if (bridge_state.convert_options) {
        result = bridge_state.convert_options(argv[2], argv[3], version, binary, expected, message,
                                              kWorkerMessageSize);
    } else {
        free(message);
        fputs("Rebuild/update the Ostrel bridge to enable versioned/binary DXF.\n", stderr);
        return 1;
    }
    message[kWorkerMessageSize - 1] = 0;
    if (result != 0) {
        fprintf(stderr, "%s\n", message[0] ? message : "Ostrel conversion failed.");
        free(message);
        return 1;
    }
    // The notices of a successful conversion go to the editor's message log.
    if (message[0]) fprintf(stdout, "%s\n", message);
    fflush(stdout);
    free(message);
    return 0;
}

// File-system helpers below the drawing model: folders, exclusive creation, renames, the
// program's own path and path resolution.
#include "model/fs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "model/memory.h"

// Wraps POSIX file calls for folders, new files, renames and paths, working in fixed buffers of
// kFsPathSize bytes and refusing paths that do not fit. Failure shows as false, a null FILE or an
// empty string; make_dirs and save_destination also leave the reason in errno. For a save through
// a staged file, save_destination finds the file at the end of a link chain, and
// keep_destination_mode copies that file's permissions before it is replaced.
bool is_directory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool make_dirs(const char *path)
{
    size_t n = strlen(path);
    if (n >= kFsPathSize) {
        errno = ENAMETOOLONG;
        return false;
    }
    char prefix[kFsPathSize];
    memcpy(prefix, path, n + 1);
    // Cuts the path at each slash and at its end, so "/a/b" creates "/a" and then "/a/b". Starting
    // at 1 keeps the leading slash from yielding an empty prefix.
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && prefix[i] != '/') continue;
        char saved = prefix[i];
        prefix[i] = 0;
        if (mkdir(prefix, 0700) != 0 && errno != EEXIST) return false;
        // EEXIST is also reported when a plain file has that name, so the prefix is checked to be
        // a folder.
        if (!is_directory(prefix)) {
            errno = ENOTDIR;
            return false;
        }
        prefix[i] = saved;
    }
    return true;
}

FILE *create_exclusive(const char *path, bool binary)
{
    // The x flag makes fopen fail if the file exists, so the test and the creation are a single
    // step.
    return fopen(path, binary ? "wbx" : "wx");
}

bool rename_file(const char *from, const char *to)
{
    return rename(from, to) == 0;
}

bool own_executable_path(const char *fallback, char *buf, size_t size)
{
    if (!buf || size <= 1) return false;
    ssize_t n = readlink("/proc/self/exe", buf, size - 1);
    // readlink adds no terminator and cuts long results silently, so one that fills the buffer is
    // treated as cut.
    if (n > 0 && (size_t)n < size - 1) {
        buf[n] = 0;
        return true;
    }
    if (fallback && strlen(fallback) < size) {
        memcpy(buf, fallback, strlen(fallback) + 1);
        return true;
    }
    buf[0] = 0;
    return false;
}

void installation_folder(char *out, size_t out_size)
{
    char exe[kFsPathSize];
    out[0] = 0;
    if (!own_executable_path(nullptr, exe, sizeof exe)) return;
    char *slash = strrchr(exe, '/');
    if (!slash) return;
    // A program directly in the root keeps the slash: "/app" gives "/", while "/opt/app" gives
    // "/opt".
    if (slash == exe) slash[1] = 0; else *slash = 0;
    str_copy_bounded(out, out_size, exe);
}

bool resolve_path(const char *base_file, const char *path, char *out, size_t out_size)
{
    if (!path || !path[0] || strchr(path, '\r') || strchr(path, '\n')) return false;
    char joined[kFsPathSize];
    // Setting bit 32 folds letters to lower case, so a drive prefix such as "C:" or "c:" counts as
    // absolute and is not joined to the base folder.
    bool absolute = path[0] == '/' || path[0] == '\\' ||
                    (((path[0] | 32) >= 'a' && (path[0] | 32) <= 'z') && path[1] == ':');
    if (absolute) {
        if (strlen(path) >= sizeof joined) return false;
        strcpy(joined, path);
    } else {
        char folder[kFsPathSize] = "";
        const char *slash = base_file ? strrchr(base_file, '/') : nullptr;
        if (slash) {
            size_t n = slash == base_file ? 1 : (size_t)(slash - base_file);
            if (n >= sizeof folder) return false;
            memcpy(folder, base_file, n);
            folder[n] = 0;
        }
        size_t fn = strlen(folder);
        const char *sep = (fn == 0 || folder[fn - 1] == '/') ? "" : "/";
        // snprintf returns the length it wanted to write, so a value of at least the buffer size
        // means the path was cut.
        if ((size_t)snprintf(joined, sizeof joined, "%s%s%s", folder, sep, path) >= sizeof joined) return false;
    }
    char *resolved = realpath(joined, nullptr);
    if (resolved) {
        bool fits = strlen(resolved) < out_size;
        if (fits) strcpy(out, resolved);
        free(resolved);
        return fits;
    }
    // realpath fails for a file that does not exist yet; the joined path is then used as it is,
    // with links and ".." left in.
    if (joined[0] == '/') {
        if (strlen(joined) >= out_size) return false;
        strcpy(out, joined);
        return true;
    }
    char cwd[kFsPathSize];
    if (!getcwd(cwd, sizeof cwd)) return false;
    return (size_t)snprintf(out, out_size, "%s/%s", cwd, joined) < out_size;
}

bool save_destination(const char *path, char *out, size_t size)
{
    char cur[kFsPathSize], target[kFsPathSize];
    if (!path || std::strlen(path) >= sizeof cur || size == 0) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(cur, path);
    for (int hop = 0;; ++hop) {
        struct stat st;
        // lstat looks at the link itself. Following one hop at a time, unlike realpath, also works
        // when the last target is missing.
        if (lstat(cur, &st) != 0) {
            if (errno != ENOENT)
                return false;
            break;  // a new file
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
                errno = ENXIO;
                return false;
            }
            break;
        }
        // Up to 40 links are followed; a 41st is taken for a loop.
        if (hop == 40) {
            errno = ELOOP;
            return false;
        }
        ssize_t n = readlink(cur, target, sizeof target - 1);
        if (n < 0)
            return false;
        target[n] = 0;
        if (target[0] == '/') {
            std::strcpy(cur, target);
        } else {
            // Relative to the link's own folder.
            const char *slash = std::strrchr(cur, '/');
            size_t dir = slash ? (size_t)(slash - cur) + 1 : 0;
            // Replaces the link's name but keeps its folder: "/d/link" pointing to "sub/a" becomes
            // "/d/sub/a". The test also leaves room for the terminator.
            if (dir + (size_t)n >= sizeof cur) {
                errno = ENAMETOOLONG;
                return false;
            }
            std::memcpy(cur + dir, target, (size_t)n + 1);
        }
    }
    if (std::strlen(cur) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::strcpy(out, cur);
    return true;
}

void keep_destination_mode(const char *staged, const char *destination)
{
    struct stat st;
    if (stat(destination, &st) == 0 && S_ISREG(st.st_mode))
        chmod(staged, st.st_mode & 07777);
}

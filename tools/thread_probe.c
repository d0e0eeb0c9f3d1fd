// Preloaded into the release tree's test processes: each test that starts a thread of the
// project's own code appends its name (from --gtest_filter) to the file named by
// THREAD_PROBE_LOG, once per process. The ThreadSanitizer stage then runs exactly those tests.
// Threads of other libraries (a GL driver's workers, say) and processes that are not one test
// (ctest, python, node) are not recorded.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <stdlib.h>
#include <stdatomic.h>
#include <string.h>
#include <unistd.h>

typedef int (*create_fn)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);

static atomic_int recorded;

// The test this process runs, from its command line; empty when it runs no single test.
static size_t test_name(char *out, size_t size)
{
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buf[8192];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return 0;
    buf[n] = 0;
    static const char key[] = "--gtest_filter=";
    for (ssize_t i = 0; i < n; i += (ssize_t)strlen(buf + i) + 1) {
        if (strncmp(buf + i, key, sizeof key - 1) == 0) {
            const char *name = buf + i + sizeof key - 1;
            size_t len = strlen(name);
            if (len == 0 || len + 1 >= size || strpbrk(name, "*?:-"))
                return 0;
            memcpy(out, name, len);
            return len;
        }
    }
    return 0;
}

// True when the thread's entry lies in the program itself, in a library of the project's, or in
// the C++ standard library (the entry of std::thread and std::async).
static int own_thread(void *(*start)(void *))
{
    Dl_info info;
    struct link_map *map = NULL;
    if (!dladdr1((void *)start, &info, (void **)&map, RTLD_DL_LINKMAP) || !map)
        return 0;
    if (map->l_name == NULL || map->l_name[0] == 0)
        return 1; // the main program
    if (strstr(map->l_name, "kv_ostrel"))
        return 1;
    return strstr(map->l_name, "libstdc++") != NULL;
}

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    static create_fn next;
    if (!next)
        next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
    if (!atomic_load(&recorded) && own_thread(start) && !atomic_exchange(&recorded, 1)) {
        const char *path = getenv("THREAD_PROBE_LOG");
        char line[4096];
        size_t len = path ? test_name(line, sizeof line) : 0;
        if (len) {
            line[len++] = '\n';
            int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ssize_t w = write(fd, line, len);
                (void)w;
                close(fd);
            }
        }
    }
    return next(thread, attr, start, arg);
}

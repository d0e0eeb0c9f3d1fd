// A stand-in conversion library for the converter tests. FAKE_OSTREL_MODE picks what a
// conversion does: "ok" (default) copies an ASCII DXF input or writes a small ASCII DXF,
// "fail" answers -1 with a message, "long" with a 3,000-byte one, "exit3" exits with 3, "segv" dies of SIGSEGV, "sleep"
// sleeps a minute, "child" starts a child that sleeps a minute (its pid logged as "child N") and
// sleeps too. "moved" writes the output beside the destination and moves it over, as the library
// does; "moved-fail", "moved-segv" and "moved-sleep" then fail, die or sleep a minute, and
// "moved-ack" waits up to ten seconds for a file named like the output plus ".ack" and names what it
// found in its notice. "checked" writes the output (as 2018) beside the destination, waits up to ten
// seconds for another process to read it (as the library checks what it wrote) and then moves it
// over, naming in its notice whether it was read; "checked-rewrite" writes it again with a LINE
// more before the move, "checked-fail" removes it and fails, "checked-segv" dies of SIGSEGV
// instead of moving it, "checked-old" leaves the drawing's R12 version, waits a tenth of a second
// instead and writes it again as "checked-rewrite" does, "checked-scratch" first writes a
// one-CIRCLE drawing to another file in the folder and waits for that to be read. The version entry answers 2 when FAKE_OSTREL_REJECT names this file.
// FAKE_OSTREL_LOG names a file that gets one line per call, what standard input reads from and the
// descriptors left open.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/inotify.h>
#include <string>
#include <unistd.h>

namespace {

const char kDrawing[] =
    "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
    "0\nSECTION\n2\nENTITIES\n"
    "0\nLINE\n8\nFAKE\n10\n0\n20\n0\n30\n0\n11\n10\n21\n5\n31\n0\n"
    "0\nCIRCLE\n8\nFAKE\n10\n3\n20\n4\n30\n0\n40\n2\n"
    "0\nENDSEC\n0\nEOF\n";

void reply(char *msg, size_t size, const char *text)
{
    if (msg && size) snprintf(msg, size, "%s", text);
}

void log_call(const char *entry, const char *in, const char *out, int v, int b, int e)
{
    const char *log = getenv("FAKE_OSTREL_LOG");
    if (!log || !log[0]) return;
    FILE *f = fopen(log, "a");
    if (!f) return;
    fprintf(f, "%s %s %s %d %d %d\n", entry, in, out, v, b, e);
    char input[256];
    ssize_t n = readlink("/proc/self/fd/0", input, sizeof input - 1);
    input[n > 0 ? n : 0] = 0;
    fprintf(f, "stdin %s\n", input);
    int self = fileno(f);
    if (DIR *d = opendir("/proc/self/fd")) {
        int own = dirfd(d);
        while (dirent *ent = readdir(d)) {
            int fd = atoi(ent->d_name);
            if (ent->d_name[0] != '.' && fd > 2 && fd != own && fd != self) fprintf(f, "open-fd %d\n", fd);
        }
        closedir(d);
    }
    fclose(f);
}

bool read_file(const char *path, std::string *out)
{
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    fclose(f);
    return true;
}

int convert_moved(const std::string &m, const std::string &data, const char *out, char *msg, size_t size)
{
    const std::string tmp = std::string(out) + ".part";
    FILE *f = fopen(tmp.c_str(), "wb");
    bool written = f && fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f && fclose(f) != 0) written = false;
    if (!written || rename(tmp.c_str(), out) != 0) {
        reply(msg, size, "Fake converter cannot write the output.");
        return -1;
    }
    if (m == "moved-fail") {
        reply(msg, size, "Fake converter failed after its output.");
        return -1;
    }
    if (m == "moved-segv") {
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    if (m == "moved-sleep") sleep(60);
    if (m == "moved-ack") {
        const std::string ack = std::string(out) + ".ack";
        bool seen = false;
        for (int i = 0; i < 1000 && !seen; ++i) {
            seen = access(ack.c_str(), F_OK) == 0;
            if (!seen) usleep(10000);
        }
        reply(msg, size, seen ? "acknowledged" : "no acknowledgement");
    }
    return 0;
}

bool write_whole(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    bool written = f && fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f && fclose(f) != 0) written = false;
    return written;
}

// A watch for files of the folder closed by a reader, made before the file is written.
int read_watch(const char *out)
{
    std::string dir = out;
    dir = dir.substr(0, dir.rfind('/') + 1);
    int fd = inotify_init1(IN_CLOEXEC);
    if (fd >= 0 && inotify_add_watch(fd, dir.c_str(), IN_CLOSE_NOWRITE) < 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// True once the file named like the path was closed by a reader, within ten seconds.
bool wait_read(int fd, const std::string &path)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    alignas(inotify_event) char events[4096];
    for (int tick = 0; fd >= 0 && tick < 1000; ++tick) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        ssize_t n = read(fd, events, sizeof events);
        for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= n;) {
            const auto *e = (const inotify_event *)(events + at);
            if (e->len && name == e->name) return true;
            at += (ssize_t)sizeof(inotify_event) + e->len;
        }
    }
    return false;
}

int convert_checked(const std::string &m, std::string data, const char *out, char *msg, size_t size)
{
    const std::string tmp = std::string(out) + ".part";
    const std::string scratch = tmp + ".scratch";
    // The library's check writes a file of 2004 or older again, which is then not read ahead.
    const bool old = m == "checked-old";
    const size_t version = data.find("AC1009");
    if (!old && version != std::string::npos) data.replace(version, 6, "AC1032");
    const int watch = old ? -1 : read_watch(out);
    const char kCircle[] = "0\nSECTION\n2\nENTITIES\n0\nCIRCLE\n8\nS\n10\n0\n20\n0\n30\n0\n40\n1\n"
                           "0\nENDSEC\n0\nEOF\n";
    bool written = (m != "checked-scratch" || write_whole(scratch, kCircle)) && write_whole(tmp, data);
    bool seen = written && wait_read(watch, m == "checked-scratch" ? scratch : tmp);
    if (old) usleep(100000);
    if (watch >= 0) close(watch);
    if (!written) {
        reply(msg, size, "Fake converter cannot write the output.");
        return -1;
    }
    if (m == "checked-segv") {
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    if (m == "checked-fail") {
        unlink(tmp.c_str());
        reply(msg, size, "Fake converter's check refused the output.");
        return -1;
    }
    const char kLine[] = "0\nLINE\n8\nFAKE\n10\n1\n20\n1\n30\n0\n11\n2\n21\n2\n31\n0\n";
    const size_t end = data.rfind("0\nENDSEC");
    if ((m == "checked-rewrite" || old) && (end == std::string::npos || !write_whole(tmp, data.insert(end, kLine)))) {
        reply(msg, size, "Fake converter cannot write the output again.");
        return -1;
    }
    if (rename(tmp.c_str(), out) != 0) {
        reply(msg, size, "Fake converter cannot move the output.");
        return -1;
    }
    reply(msg, size, seen ? "read before the move" : "not read before the move");
    return 0;
}

int convert(const char *in, const char *out, char *msg, size_t size)
{
    const char *mode = getenv("FAKE_OSTREL_MODE");
    std::string m = mode ? mode : "ok";
    if (m == "fail") {
        reply(msg, size, "Fake converter refused the file.");
        return -1;
    }
    if (m == "long") {
        reply(msg, size, std::string(3000, 'x').c_str());
        return -1;
    }
    if (m == "exit3") _exit(3);
    if (m == "segv") {
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
    }
    if (m == "sleep") sleep(60);
    if (m == "child") {
        pid_t child = fork();
        if (child == 0) {
            sleep(60);
            _exit(0);
        }
        if (const char *log = getenv("FAKE_OSTREL_LOG")) {
            if (FILE *f = fopen(log, "a")) {
                fprintf(f, "child %d\n", (int)child);
                fclose(f);
            }
        }
        sleep(60);
    }
    std::string data;
    if (!read_file(in, &data)) {
        reply(msg, size, "Fake converter cannot read the input.");
        return -1;
    }
    if (data.compare(0, 9, "0\nSECTION") != 0) data = kDrawing;
    if (m.compare(0, 5, "moved") == 0) return convert_moved(m, data, out, msg, size);
    if (m.compare(0, 7, "checked") == 0) return convert_checked(m, data, out, msg, size);
    FILE *f = fopen(out, "wb");
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size()) {
        if (f) fclose(f);
        reply(msg, size, "Fake converter cannot write the output.");
        return -1;
    }
    fclose(f);
    // A success that names what it left out, as the library does.
    reply(msg, size, m == "notices" ? "left out: 8 VISUALSTYLE objects\nHATCH with handle 9: style kept" : "");
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int kv_ostrel_version(char *text, size_t size)
{
    reply(text, size, "Fake Ostrel / test / ABI 1");
    const char *reject = getenv("FAKE_OSTREL_REJECT");
    Dl_info info;
    if (reject && reject[0] && dladdr((void *)&kv_ostrel_version, &info) && info.dli_fname &&
        strcmp(info.dli_fname, reject) == 0)
        return 2;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int kv_ostrel_convert(const char *in, const char *out, char *msg,
                                                                        size_t size)
{
    log_call("convert", in, out, 0, 0, 0);
    return convert(in, out, msg, size);
}

#ifndef FAKE_OSTREL_NO_OPTIONS
extern "C" __attribute__((visibility("default"))) int kv_ostrel_convert_options(const char *in, const char *out,
                                                                                int version, int binary, int expected,
                                                                                char *msg, size_t size)
{
    log_call("options", in, out, version, binary, expected);
    return convert(in, out, msg, size);
}
#endif

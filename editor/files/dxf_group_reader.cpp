// The DXF group reader: one pass over the file image, values cut in place.
#include "files/dxf_group_reader.h"
#include "model/memory.h"
#include "model/file_op_guard.h"
#include "files/parallel_run.h"
#include "model/drawing.h"
#include "model/kept_records.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif


namespace {

// Saves running in the process; their worker threads capture parts under the same limits.
std::atomic<int> saves_running{0};

DxfGroupLimits save_limits_of(const DxfGroupLimits &open)
{
    return DxfGroupLimits{kDxfSaveLimitFactor * open.groups, kDxfSaveLimitFactor * open.memory,
                          kDxfSaveLimitFactor * open.file_image, true};
}

struct LimitPair {
    DxfGroupLimits open, save;
};

LimitPair &limit_pair()
{
    static LimitPair pair = [] {
        const DxfGroupLimits open = dxf_group_limits_for(dxf_process_memory());
        return LimitPair{open, save_limits_of(open)};
    }();
    return pair;
}

// The whole of a small file into buf (NUL-terminated); false when it cannot be read. Plain
// system calls: the probe allocates nothing, so it also answers under a tight data limit.
bool read_small_file(const char *path, char *buf, size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t used = 0;
    for (;;) {
        const ssize_t n = read(fd, buf + used, size - 1 - used);
        if (n <= 0)
            break;
        used += (size_t)n;
        if (used == size - 1)
            break;
    }
    close(fd);
    buf[used] = 0;
    return true;
}

// The smallest memory limit of the process's control groups (v2, or v1's memory controller) and
// of their parents.
uint64_t cgroup_memory_limit()
{
    uint64_t limit = UINT64_MAX;
    char list[4096];
    if (!read_small_file("/proc/self/cgroup", list, sizeof list))
        return limit;
    for (char *line = list; *line;) {
        char *next = std::strchr(line, '\n');
        if (next)
            *next++ = 0;
        else
            next = line + std::strlen(line);
        // "0::/path" for v2; "N:controllers:/path" for v1, the memory controller among them.
        char *a = std::strchr(line, ':');
        char *b = a ? std::strchr(a + 1, ':') : nullptr;
        if (b) {
            *b = 0;
            const bool v2 = a[1] == 0;
            char *path = b + 1;
            if (v2 || std::strstr(a + 1, "memory")) {
                for (;;) {
                    char file[1200], value[64];
                    std::snprintf(file, sizeof file, "%s%s%s", v2 ? "/sys/fs/cgroup" : "/sys/fs/cgroup/memory",
                                  std::strcmp(path, "/") == 0 ? "" : path,
                                  v2 ? "/memory.max" : "/memory.limit_in_bytes");
                    if (read_small_file(file, value, sizeof value)) {
                        char *end = nullptr;
                        const unsigned long long v = std::strtoull(value, &end, 10);
                        if (end != value && v > 0 && v < limit)
                            limit = v;
                    }
                    char *slash = std::strrchr(path, '/');
                    if (!slash || slash == path)
                        break;
                    *slash = 0;
                }
            }
        }
        line = next;
    }
    return limit;
}

} // namespace

uint64_t dxf_process_memory()
{
    uint64_t usable = UINT64_MAX;
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        usable = (uint64_t)pages * (uint64_t)page;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (uint64_t)limit.rlim_cur < usable)
        usable = (uint64_t)limit.rlim_cur;
    if (getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (uint64_t)limit.rlim_cur < usable)
        usable = (uint64_t)limit.rlim_cur;
    const uint64_t group = cgroup_memory_limit();
    return group < usable ? group : usable;
}

DxfGroupLimits dxf_group_limits_for(uint64_t process_memory)
{
    // At least a few MiB, so that a process that cannot tell its memory still reads small files.
    uint64_t memory = process_memory / 5 * 2;
    if (memory < (uint64_t(16) << 20))
        memory = uint64_t(16) << 20;
    const uint64_t groups = (uint64_t)((unsigned __int128)memory * kDxfGroupsPerUnit / kDxfGroupMemoryUnit);
    return DxfGroupLimits{groups, memory, memory, false};
}

void dxf_group_limits_set_memory(uint64_t process_memory)
{
    const DxfGroupLimits open = dxf_group_limits_for(process_memory ? process_memory : dxf_process_memory());
    limit_pair() = LimitPair{open, save_limits_of(open)};
}

const DxfGroupLimits &dxf_group_limits()
{
    LimitPair &pair = limit_pair();
    return saves_running.load(std::memory_order_relaxed) > 0 ? pair.save : pair.open;
}

void dxf_group_limits_saving(bool saving)
{
    saves_running.fetch_add(saving ? 1 : -1, std::memory_order_relaxed);
}

void dxf_group_limit_message(char *msg, size_t msg_size, bool memory, uint64_t groups)
{
    if (!msg || !msg_size)
        return;
    const DxfGroupLimits &l = dxf_group_limits();
    if (l.saving)
        std::snprintf(msg, msg_size, "This drawing is too large to save as DXF (%llu groups, limit %llu).",
                      (unsigned long long)groups, (unsigned long long)l.groups);
    else if (memory)
        std::snprintf(msg, msg_size,
                      "DXF input exceeds the %llu MiB group-memory limit of this machine. Simplify or split the drawing.",
                      (unsigned long long)(l.memory >> 20));
    else
        std::snprintf(msg, msg_size,
                      "DXF exceeds the limit of %llu groups of this machine. Simplify or split the drawing.",
                      (unsigned long long)l.groups);
}
struct DxfTextBlock {
    DxfTextBlock *next;
    size_t used;
    size_t size;
    char data[1];
};

namespace {

constexpr size_t kCodeLineMax = 63;   // characters of a code line, line feed included
constexpr size_t kValueLineMax = kDxfValueLineMax;
constexpr size_t kTextBlockSize = 1 << 16;

enum ValueKind { kText, kReal, kInt16, kInt32, kInt8, kBool };

ValueKind value_kind(int c)
{
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
        (c >= 460 && c <= 469) || (c >= 1010 && c <= 1059))
        return kReal;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 279) ||
        (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || c == 1070)
        return kInt16;
    if ((c >= 80 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) ||
        (c >= 1060 && c <= 1069) || c == 1071)
        return kInt32;
    if (c >= 280 && c <= 289)
        return kInt8;
    if (c >= 290 && c <= 299)
        return kBool;
    return kText;
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Base-10 integer of the whole text within [lo, hi].
bool parse_int(const char *s, size_t len, long long lo, long long hi)
{
    size_t i = 0;
    while (i < len && is_space(s[i]))
        ++i;
    bool neg = false;
    if (i < len && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    if (i >= len)
        return false;
    long long v = 0;
    for (; i < len; ++i) {
        char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > 4000000000LL)
            return false;
    }
    if (neg)
        v = -v;
    return v >= lo && v <= hi;
}

// Group code of a code line: decimal 0..1071 with optional blanks and sign; -1 when invalid.
int parse_code(const char *s, size_t len)
{
    size_t i = 0;
    while (i < len && is_space(s[i]))
        ++i;
    bool neg = false;
    if (i < len && (s[i] == '+' || s[i] == '-'))
        neg = s[i++] == '-';
    size_t digits = 0;
    long v = 0;
    while (i < len && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        if (v > 100000)
            return -1;
        ++i;
        ++digits;
    }
    if (digits == 0)
        return -1;
    while (i < len && is_space(s[i]))
        ++i;
    if (i != len)
        return -1;
    if (neg)
        v = -v;
    return v >= 0 && v <= 1071 ? (int)v : -1;
}

bool value_valid(int code, const char *s, size_t len)
{
    switch (value_kind(code)) {
    case kText:
        return true;
    case kReal:
        return dxf_parse_real(s, len, nullptr);
    case kInt16:
        // Flags and counts of 70..78 are also written unsigned (a table of 40,000 layers); a
        // table's entry count (70) is written past 16 bits by other programs (70,002 layers).
        return parse_int(s, len, -32768, code == 70 ? 2147483647LL : code >= 71 && code <= 78 ? 65535 : 32767);
    case kInt32:
        return parse_int(s, len, -2147483648LL, 2147483647LL);
    case kInt8:
        return parse_int(s, len, 0, 255);
    case kBool:
        return parse_int(s, len, 0, 1);
    }
    return true;
}

void set_msg(char *msg, size_t msg_size, const char *fmt, size_t line)
{
    if (msg && msg_size)
        std::snprintf(msg, msg_size, fmt, line);
}

// Cuts the groups of buf[pos, size) in place; line is the line number at pos. The sink takes
// each group (Out::add), ends each value (Out::end_value) and asks the guard (Out::guard).
template <class Out>
bool cut_groups(char *buf, size_t pos, size_t size, size_t line, Out &out, char *msg, size_t msg_size)
{
    if (pos == 0 && size >= 3 && (unsigned char)buf[0] == 0xEF && (unsigned char)buf[1] == 0xBB &&
        (unsigned char)buf[2] == 0xBF)
        pos = 3;
    for (;;) {
        if (pos >= size)
            return true;
        if (!out.guard(msg, msg_size))
            return false;
        size_t avail = size - pos;
        char *code_line = buf + pos;
        size_t lim = avail < kCodeLineMax ? avail : kCodeLineMax;
        // Usual form: blanks, up to four digits, line feed.
        int code = -1;
        size_t code_len = 0;
        {
            size_t k = 0;
            while (k < lim && code_line[k] == ' ')
                ++k;
            size_t d0 = k;
            int v = 0;
            while (k < lim && k - d0 < 5 && (unsigned)(code_line[k] - '0') < 10)
                v = v * 10 + (code_line[k++] - '0');
            if (k < lim && code_line[k] == '\n' && k > d0 && k - d0 < 5) {
                code_len = k;
                code = v <= 1071 ? v : -1;
            } else {
                const char *lf = (const char *)std::memchr(code_line, '\n', lim);
                if (!lf) {
                    set_msg(msg, msg_size, "DXF: overlong group code at line %zu.", line);
                    return false;
                }
                code_len = (size_t)(lf - code_line);
                code = parse_code(code_line, code_len);
            }
        }
        pos += code_len + 1;
        if (pos >= size) {
            set_msg(msg, msg_size, "DXF: missing value at line %zu.", line);
            return false;
        }
        avail = size - pos;
        char *val = buf + pos;
        size_t vlim = avail < kValueLineMax ? avail : kValueLineMax;
        // One-character values ("0", "1") are common enough to skip the search.
        char *vlf = avail >= 2 && val[0] != '\n' && val[1] == '\n' ? val + 1 : (char *)std::memchr(val, '\n', vlim);
        size_t val_line_len;
        if (vlf) {
            val_line_len = (size_t)(vlf - val);
            pos += val_line_len + 1;
        } else if (avail <= kValueLineMax - 1) {
            val_line_len = avail;
            pos = size;
        } else {
            set_msg(msg, msg_size, "DXF: overlong group value at line %zu.", line + 1);
            return false;
        }
        const char *cr = val_line_len == 1   ? (val[0] == '\r' ? val : nullptr)
                         : val_line_len != 0 ? (const char *)std::memchr(val, '\r', val_line_len)
                                             : nullptr;
        size_t cr_at = cr ? (size_t)(cr - val) : (size_t)-1;
        if (code < 0) {
            set_msg(msg, msg_size, "DXF: invalid group code at line %zu.", line);
            return false;
        }
        size_t len = cr_at < val_line_len ? cr_at : val_line_len;
        if (code != 1 && code != 3 && code != 1000) {
            while (len > 0 && is_space(val[len - 1]))
                --len;
            while (len > 0 && (*val == ' ' || *val == '\t')) {
                ++val;
                --len;
            }
        }
        out.end_value(val + len);
        if (!value_valid(code, val, len)) {
            set_msg(msg, msg_size, "DXF: invalid numeric value at line %zu.", line + 1);
            return false;
        }
        if (!out.add(code, val, len, msg, msg_size))
            return false;
        line += 2;
    }
}

// The table itself: grows as groups come, with the memory and group-count limits.
struct TableSink {
    DxfGroupTable *t;
    bool guard(char *msg, size_t msg_size) { return (t->count & 255) != 0 || file_op_check(msg, msg_size); }
    void end_value(char *at) { *at = 0; }
    bool add(int code, char *val, size_t len, char *msg, size_t msg_size)
    {
        if (t->text_total + len + 1 + 16 * (t->count + 1) > dxf_group_limits().memory) {
            dxf_group_limit_message(msg, msg_size, true, t->count + 1);
            return false;
        }
        if (t->count == t->capacity) {
            uint64_t cap = t->capacity ? t->capacity * 2 : kDxfGroupTableFirstCapacity;
            t->items = (DxfTableGroup *)mem_realloc_checked(t->items, cap * sizeof(DxfTableGroup));
            t->capacity = cap;
        }
        t->text_total += len + 1;
        DxfTableGroup &g = t->items[t->count++];
        g.code = code;
        g.length = (uint32_t)len;
        g.value = val;
        if (t->count > dxf_group_limits().groups) {
            dxf_group_limit_message(msg, msg_size, false, t->count);
            return false;
        }
        return true;
    }
};

// Tokenizes the table's image in place from offset pos on; line is the line number there.
bool tokenize_from(DxfGroupTable *t, size_t pos, size_t line, char *msg, size_t msg_size)
{
    TableSink out{t};
    return cut_groups(t->image, pos, t->image_size, line, out, msg, msg_size);
}

constexpr size_t kParallelReadMin = 8 << 20; // smaller files are read on one thread
constexpr unsigned kParallelReadParts = 8;

// One stretch of a regular file read into its place in the buffer.
struct ReadPart {
    int fd;
    char *buf;
    size_t from, to;
    bool ok;
};

void read_part(void *ctx, unsigned k)
{
    ReadPart &p = static_cast<ReadPart *>(ctx)[k];
    size_t at = p.from;
    while (at < p.to) {
        ssize_t n = pread(p.fd, p.buf + at, p.to - at, (off_t)at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += (size_t)n;
    }
    p.ok = at == p.to;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t kGiveBackRun = 4096;  // page by page, so small test files exercise it
#else
constexpr uintptr_t kGiveBackRun = uintptr_t(1) << 20;
#endif

// One part of a large image cut on a thread of its own into a fixed stretch of the table. The
// byte each value end overwrote is kept, so that a part that fails can be undone; or, when the
// file can be read again instead (`packed`), each value moves down to the part's start as it is
// cut and the pages the moves leave behind go back to the system, so that the file image and the
// groups do not peak together.
struct PartSink {
    DxfTableGroup *items;
    uint64_t count, capacity;
    uint64_t text_total;
    std::atomic<bool> *stop;  // set by a part that fails: the others need not go on
    bool main_thread;   // asks the file-operation guard
    char *guard_msg;
    size_t guard_msg_size;
    char *pending = nullptr;  // end of the value being checked, not yet added
    bool refused = false;     // the guard stopped the read
    // The bytes the ends of the values overwrote: the first one's, and each other one where it
    // differs (a part's lines end alike, so the list mostly stays empty).
    struct Overwritten {
        uint64_t group;
        char byte;
    };
    char common = 0;
    Overwritten *odd = nullptr;
    uint64_t odd_count = 0, odd_capacity = 0;
    char *packed = nullptr;    // where the next value goes, when packing
    uintptr_t given_back = 0;  // end of the pages given back so far
    bool guard(char *, size_t)
    {
        if ((count & 255) != 0)
            return true;
        if (stop->load(std::memory_order_relaxed))
            return false;
        if (main_thread && !file_op_check(guard_msg, guard_msg_size)) {
            refused = true;
            return false;
        }
        return true;
    }
    void end_value(char *at)
    {
        if (count >= capacity)
            return;  // add refuses this group
        if (packed) {
            *at = 0;
            return;
        }
        if (count == 0) {
            common = *at;
        } else if (*at != common) {
            if (odd_count == odd_capacity) {
                odd_capacity = odd_capacity ? odd_capacity * 2 : 256;
                odd = (Overwritten *)mem_realloc_checked(odd, odd_capacity * sizeof(Overwritten));
            }
            odd[odd_count++] = Overwritten{count, *at};
        }
        pending = at;
        *at = 0;
    }
    bool add(int code, char *val, size_t len, char *, size_t)
    {
        if (count >= capacity)
            return false;
        pending = nullptr;
        text_total += len + 1;
        if (packed) {
            // The value moves over bytes already cut: nothing ahead of the cut is touched.
            if (packed != val)
                std::memmove(packed, val, len + 1);
            items[count++] = DxfTableGroup{code, (uint32_t)len, packed};
            packed += len + 1;
            if ((count & 4095) == 0)
                give_back(val, kGiveBackRun);
            return true;
        }
        items[count++] = DxfTableGroup{code, (uint32_t)len, val};
        return true;
    }
    // Gives back the whole pages between the packed values and `upto` (bytes already cut), once
    // they make at least `least` bytes: each call stops the part's sibling threads to flush their
    // address translations, so the cut gives back in runs.
    void give_back(const char *upto, uintptr_t least = 1)
    {
        const uintptr_t page = 4096;
        uintptr_t lo = ((uintptr_t)packed + page - 1) & ~(page - 1);
        if (lo < given_back)
            lo = given_back;
        const uintptr_t hi = (uintptr_t)upto & ~(page - 1);
        if (hi > lo && hi - lo >= least) {
            madvise((void *)lo, hi - lo, MADV_DONTNEED);
            given_back = hi;
        }
    }
    // Puts back every byte this part overwrote.
    void undo()
    {
        uint64_t k = 0;
        auto byte_of = [&](uint64_t i) { return k < odd_count && odd[k].group == i ? odd[k++].byte : common; };
        for (uint64_t i = 0; i < count; ++i)
            items[i].value[items[i].length] = byte_of(i);
        if (pending)
            *pending = byte_of(count);
        release();
    }
    void release()
    {
        std::free(odd);
        odd = nullptr;
        odd_count = odd_capacity = 0;
    }
};

struct Part {
    char *buf;
    size_t from, to;  // bytes
    size_t line;      // line number at from (odd: a code line)
    uint64_t first;   // index of its first group in the table
    uint64_t expected;  // groups it must give (the last part: at most this)
    PartSink sink;
    bool ok;
};

void cut_part(void *ctx, unsigned k)
{
    Part *p = static_cast<Part *>(ctx) + k;
    p->ok = cut_groups(p->buf, p->from, p->to, p->line, p->sink, nullptr, 0);
    if (p->sink.packed) {
        // The bytes after the packed values are not looked at again, whatever the outcome. Only
        // the guard's refusal stops the others: a fault is reported by the one-thread cut.
        p->sink.give_back(p->buf + p->to);
        if (p->sink.refused)
            p->sink.stop->store(true, std::memory_order_relaxed);
        return;
    }
    if (!p->ok)
        p->sink.stop->store(true, std::memory_order_relaxed);
}

// Line feeds in each byte range of the image.
struct LineCount {
    const char *buf;
    const size_t *from;  // parts + 1 bounds
    size_t *count;
};

void count_lines(void *ctx, unsigned k)
{
    LineCount *c = static_cast<LineCount *>(ctx);
    size_t n = 0;
    for (const char *q = c->buf + c->from[k], *e = c->buf + c->from[k + 1];
         (q = (const char *)std::memchr(q, '\n', (size_t)(e - q))) != nullptr; ++q)
        ++n;
    c->count[k] = n;
}

// Moves the values of one cut part together at its start, over the code lines and line ends
// between them, and gives the bytes freed at the part's end back to the system: values keep
// their file order, so the image shrinks by about a third without moving across parts.
struct Compaction {
    DxfTableGroup *items;
    char *buf;
    const size_t *from;    // parts + 1 bounds
    const uint64_t *first; // parts + 1 group indexes
};

void compact_part(void *ctx, unsigned k)
{
    const Compaction *c = static_cast<const Compaction *>(ctx);
    char *dst = c->buf + c->from[k];
    for (uint64_t i = c->first[k]; i < c->first[k + 1]; ++i) {
        DxfTableGroup &g = c->items[i];
        if (g.value != dst)
            std::memmove(dst, g.value, (size_t)g.length + 1);
        g.value = dst;
        dst += (size_t)g.length + 1;
    }
    const uintptr_t page = 4096;
    const uintptr_t lo = ((uintptr_t)dst + page - 1) & ~(page - 1);
    const uintptr_t hi = (uintptr_t)(c->buf + c->from[k + 1]) & ~(page - 1);
    if (hi > lo)
        madvise((void *)lo, hi - lo, MADV_DONTNEED);
}

constexpr size_t kParallelCutMin = 4 << 20;  // images smaller than this are cut on one thread
constexpr unsigned kParallelCutParts = 8;

// Cuts a large image on several threads. Any problem (a bad group, a limit, parts that do not
// meet) undoes the work and answers false with *tried set, so the one-thread cut gives the
// exact message; *tried false means the image was not suitable and nothing was touched. With
// `file` (an open file the whole image was read from, -1: none) the parts pack their values as
// they cut, and a problem reads the image from the file again instead of undoing (*reread is
// false when that failed).
bool tokenize_parallel(DxfGroupTable *t, int file, bool *tried, bool *cancelled, bool *reread, char *msg,
                       size_t msg_size)
{
    *reread = true;
    *tried = false;
    *cancelled = false;
    unsigned parts = parallel_threads(kParallelCutParts);
    char *buf = t->image;
    size_t size = t->image_size;
    if (parts < 2 || size < kParallelCutMin || t->count != 0)
        return false;
    size_t start = size >= 3 && (unsigned char)buf[0] == 0xEF && (unsigned char)buf[1] == 0xBB &&
                           (unsigned char)buf[2] == 0xBF
                       ? 3
                       : 0;
    // Part bounds at line starts; each part starts on a code line (odd line number).
    size_t from[kParallelCutParts + 1];
    from[0] = start;
    for (unsigned k = 1; k < parts; ++k) {
        size_t at = start + (size - start) / parts * k;
        const char *nl = at < size ? (const char *)std::memchr(buf + at, '\n', size - at) : nullptr;
        from[k] = nl ? (size_t)(nl - buf) + 1 : size;
        if (from[k] <= from[k - 1])
            return false;
    }
    from[parts] = size;
    size_t lines[kParallelCutParts];
    LineCount lc{buf, from, lines};
    parallel_run(parts, count_lines, &lc);
    // Part k starts on line line[k]; a part that would start on a value line starts one line later,
    // taking that line feed from its own count to the part before.
    size_t line[kParallelCutParts + 1];
    line[0] = 1;
    bool moved = false;
    for (unsigned k = 1; k <= parts; ++k) {
        line[k] = line[k - 1] + lines[k - 1] - (moved ? 1 : 0);
        moved = false;
        if (k < parts && line[k] % 2 == 0) {
            const char *nl = (const char *)std::memchr(buf + from[k], '\n', from[k + 1] - from[k]);
            if (!nl)
                return false;
            from[k] = (size_t)(nl - buf) + 1;
            line[k] += 1;
            moved = true;
            if (from[k] >= from[k + 1])
                return false;
        }
    }
    uint64_t total = (line[parts] - 1) / 2 + 1;
    if (total > dxf_group_limits().groups)
        return false;
    *tried = true;
    t->items = (DxfTableGroup *)mem_realloc_checked(t->items, total * sizeof(DxfTableGroup));
    mem_hint_huge(t->items, total * sizeof(DxfTableGroup));
    t->capacity = total;
    // Packing is only for an image whose values cannot pass the memory limit: the one-thread cut
    // would then refuse nothing the parts accept.
    const bool pack = file >= 0 && size + 16 * total <= dxf_group_limits().memory;
    std::atomic<bool> stop{false};
    Part p[kParallelCutParts];
    for (unsigned k = 0; k < parts; ++k) {
        uint64_t first = (line[k] - 1) / 2;
        uint64_t expected = k + 1 < parts ? (line[k + 1] - line[k]) / 2 : total - first;
        p[k] = Part{buf, from[k], k + 1 < parts ? from[k + 1] : size, line[k], first, expected,
                    PartSink{t->items + first, 0, expected, 0, &stop, k == 0, msg, msg_size},
                    false};
        if (pack)
            p[k].sink.packed = buf + from[k];
    }
    parallel_run(parts, cut_part, p);
    bool ok = true;
    uint64_t text = 0;
    for (unsigned k = 0; k < parts; ++k) {
        ok = ok && p[k].ok && (k + 1 == parts ? p[k].sink.count <= p[k].expected : p[k].sink.count == p[k].expected);
        text += p[k].sink.text_total;
    }
    uint64_t count = p[parts - 1].first + p[parts - 1].sink.count;
    ok = ok && text + 16 * count <= dxf_group_limits().memory && count <= dxf_group_limits().groups;
    if (!ok) {
        // The guard's refusal stands; anything else is undone (or read again) for the one-thread cut.
        *cancelled = p[0].sink.refused;
        for (unsigned k = 0; k < parts; ++k)
            if (pack)
                p[k].sink.release();
            else
                p[k].sink.undo();
        t->count = 0;
        t->text_total = 0;
        if (pack && !*cancelled) {
            ReadPart again[kParallelReadParts];
            const unsigned n = parallel_threads(kParallelReadParts);
            for (unsigned k = 0; k < n; ++k)
                again[k] = ReadPart{file, buf, size / n * k, k + 1 == n ? size : size / n * (k + 1), false};
            parallel_run(n, read_part, again);
            for (unsigned k = 0; k < n; ++k)
                *reread = *reread && again[k].ok;
        }
        return false;
    }
    for (unsigned k = 0; k < parts; ++k)
        p[k].sink.release();
    t->count = count;
    t->text_total = text;
    if (pack)
        return true;
    uint64_t first[kParallelCutParts + 1];
    for (unsigned k = 0; k < parts; ++k)
        first[k] = p[k].first;
    first[parts] = count;
    from[parts] = size;
    Compaction compaction{t->items, buf, from, first};
    parallel_run(parts, compact_part, &compaction);
    return true;
}

// file: as for tokenize_parallel.
bool tokenize(DxfGroupTable *t, char *msg, size_t msg_size, int file = -1)
{
    bool tried = false, cancelled = false, reread = true;
    if (tokenize_parallel(t, file, &tried, &cancelled, &reread, msg, msg_size))
        return true;
    if (cancelled)
        return false;
    if (!reread) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "Cannot read DXF: the file changed while it was read.");
        return false;
    }
    return tokenize_from(t, 0, 1, msg, msg_size);
}

} // namespace

bool dxf_group_table_cut(DxfGroupTable *table, size_t from, size_t line, char *msg, size_t msg_size)
{
    return tokenize_from(table, from, line, msg, msg_size);
}

bool dxf_group_value_valid(int code, const char *value, size_t len)
{
    return value_valid(code, value, len);
}

bool dxf_group_value_numeric(int code)
{
    return value_kind(code) != kText;
}

bool dxf_group_value_real(int code)
{
    return value_kind(code) == kReal;
}

namespace {

// Plain decimal without exponent: [+-]digits[.digits] or [+-].digits; such a text
// is always finite and in range when it has fewer than 300 digits.
bool plain_decimal(const char *s, size_t len, bool *has_exponent)
{
    size_t i = 0;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        ++i;
    size_t digits = 0;
    while (i < len && (unsigned)(s[i] - '0') < 10) {
        ++i;
        ++digits;
    }
    if (i < len && s[i] == '.') {
        ++i;
        while (i < len && (unsigned)(s[i] - '0') < 10) {
            ++i;
            ++digits;
        }
    }
    *has_exponent = i < len && (s[i] == 'e' || s[i] == 'E');
    return digits > 0 && digits < 300 && i == len;
}

// A whole text [+-]digits[.digits] of at most 15 significant digits and 22 decimals, in one pass:
// the digits and the power of ten are exact doubles, so one correctly rounded division gives the
// correctly rounded value. False for any other text (left to the general parse).
bool short_decimal(const char *s, size_t len, double *out)
{
    static const double kTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    bool neg = false;
    if (i < len && (s[0] == '-' || s[0] == '+'))
        neg = s[i++] == '-';
    uint64_t n = 0;
    int seen = 0, significant = 0, decimals = 0;
    bool point = false;
    for (; i < len; ++i) {
        char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if ((unsigned)(c - '0') >= 10)
            return false;
        ++seen;
        decimals += point;
        if (n == 0 && c == '0')
            continue;
        if (++significant > 15)
            return false;
        n = n * 10 + (uint64_t)(c - '0');
    }
    if (seen == 0 || decimals > 22)
        return false;
    double v = (double)n / kTen[decimals];
    *out = neg ? -v : v;
    return true;
}

double plain_decimal_value(const char *s, size_t len)
{
    // Texts of more digits convert exactly through from_chars.
    double v = 0;
    const char *b = s;
    if (*b == '+')
        ++b;
    std::from_chars(b, s + len, v);
    return v;
}

} // namespace

bool dxf_parse_real(const char *s, size_t len, double *out)
{
    // One digit, as "0" and "1" in the defaults converted files spell out.
    if (len == 1 && (unsigned)(s[0] - '0') < 10) {
        if (out)
            *out = (double)(s[0] - '0');
        return true;
    }
    size_t i = 0;
    while (i < len && is_space(s[i]))
        ++i;
    s += i;
    len -= i;
    if (out && short_decimal(s, len, out))
        return true;
    bool has_exponent = false;
    if (plain_decimal(s, len, &has_exponent)) {
        if (out)
            *out = plain_decimal_value(s, len);
        return true;
    }
    if (!has_exponent || len == 0)
        return false;
    i = 0;
    if (s[i] == '+') {
        ++i;
        if (i < len && s[i] == '-')
            return false;
    }
    if (i >= len)
        return false;
    double v = 0;
    auto r = std::from_chars(s + i, s + len, v);
    if (r.ec != std::errc() || r.ptr != s + len || !std::isfinite(v))
        return false;
    if (out)
        *out = v;
    return true;
}

uint64_t dxf_parse_handle(const char *text)
{
    uint64_t v = 0;
    if (!text)
        return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    for (; *p; ++p) {
        int h;
        if (*p >= '0' && *p <= '9')
            h = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            h = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            h = *p - 'A' + 10;
        else
            break;
        v = v * 16 + (uint64_t)h;
    }
    return v;
}

bool dxf_read_groups_owned(char *data, size_t size, DxfGroupTable *table, char *msg, size_t msg_size)
{
    data[size] = 0;
    table->image = data;
    table->image_size = size;
    table->image_capacity = size + 1;
    return tokenize(table, msg, msg_size);
}

bool dxf_read_groups_from_memory(const char *data, size_t size, DxfGroupTable *table, char *msg,
                                 size_t msg_size)
{
    table->image = (char *)mem_realloc_checked(nullptr, size + 1);
    std::memcpy(table->image, data, size);
    table->image[size] = 0;
    table->image_size = size;
    table->image_capacity = size + 1;
    return tokenize(table, msg, msg_size);
}

namespace {

// Reads the first size bytes of a regular file not yet read from in parts on worker threads
// (the copying, and the buffer's page faults, side by side) and leaves the stream after them.
// False, with the stream untouched, when any part fell short: the caller reads it in order.
bool read_parallel(FILE *file, char *buf, size_t size)
{
    unsigned parts = parallel_threads(kParallelReadParts);
    if (parts < 2 || size < kParallelReadMin || std::ftell(file) != 0)
        return false;
    ReadPart p[kParallelReadParts];
    for (unsigned k = 0; k < parts; ++k)
        p[k] = ReadPart{fileno(file), buf, size / parts * k, k + 1 == parts ? size : size / parts * (k + 1), false};
    parallel_run(parts, read_part, p);
    for (unsigned k = 0; k < parts; ++k)
        if (!p[k].ok)
            return false;
    return std::fseek(file, (long)size, SEEK_SET) == 0;
}

} // namespace

bool dxf_read_groups(FILE *file, DxfGroupTable *table, char *msg, size_t msg_size)
{
    struct stat st;
    size_t cap = 1 << 20;
    bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    const bool from_start = std::ftell(file) == 0;
    if (regular)
        cap = (size_t)st.st_size + 1;
    // A buffer kept from an earlier read grows in place where it can (its pages stay mapped).
    char *buf = table->image;
    if (buf && table->image_capacity >= cap + 1)
        cap = table->image_capacity - 1;
    else
        buf = (char *)mem_realloc_checked(buf, cap + 1);
    mem_hint_huge(buf, cap + 1);
    table->image = nullptr;
    table->image_size = table->image_capacity = 0;
    size_t used = 0;
    // Whatever follows the stated size (a file still growing) is read on in order.
    if (regular && cap >= (size_t)st.st_size && (uint64_t)st.st_size <= dxf_group_limits().file_image &&
        read_parallel(file, buf, (size_t)st.st_size))
        used = (size_t)st.st_size;
    for (;;) {
        if (used == cap) {
            cap *= 2;
            buf = (char *)mem_realloc_checked(buf, cap + 1);
        }
        size_t n = std::fread(buf + used, 1, cap - used, file);
        used += n;
        if (n == 0) {
            if (std::ferror(file)) {
                std::free(buf);
                return false;
            }
            break;
        }
        // The whole file is held while it is cut into groups; no drawing that fits the
        // group limits comes near this size.
        if (used > dxf_group_limits().file_image) {
            std::free(buf);
            dxf_group_limit_message(msg, msg_size, true, 0);
            return false;
        }
    }
    buf[used] = 0;
    table->image = buf;
    table->image_size = used;
    table->image_capacity = cap + 1;
    // A regular file read whole can give its image again, so the cut may pack it as it goes.
    const bool whole = regular && from_start && used == (size_t)st.st_size;
    return tokenize(table, msg, msg_size, whole ? fileno(file) : -1);
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr uintptr_t kReleaseStep = 4096;  // page by page, so small test files exercise it
#else
constexpr uintptr_t kReleaseStep = uintptr_t(2) << 20;  // whole huge pages
#endif

// Releases the whole steps of block[done, upto) (never a byte outside the block).
void release_range(char *block, size_t upto, size_t *done)
{
    uintptr_t lo = ((uintptr_t)block + *done + kReleaseStep - 1) & ~(kReleaseStep - 1);
    uintptr_t hi = ((uintptr_t)block + upto) & ~(kReleaseStep - 1);
    if (hi <= lo)
        return;
#if defined(__SANITIZE_ADDRESS__)
    __asan_poison_memory_region((void *)lo, hi - lo);
#endif
    madvise((void *)lo, hi - lo, MADV_DONTNEED);
    *done = hi - (uintptr_t)block;
}

// Makes the released parts of the table addressable again before its blocks are used or freed.
void unpoison_table(DxfGroupTable *table)
{
#if defined(__SANITIZE_ADDRESS__)
    if (table->items)
        __asan_unpoison_memory_region(table->items, table->capacity * sizeof(DxfTableGroup));
    if (table->image)
        __asan_unpoison_memory_region(table->image, table->image_capacity);
#else
    (void)table;
#endif
}

} // namespace

void dxf_release_before(void *block, size_t upto, size_t *done)
{
    release_range((char *)block, upto, done);
}

void dxf_release_undo(void *block, size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    if (block)
        __asan_unpoison_memory_region(block, size);
#else
    (void)block;
    (void)size;
#endif
}

void dxf_group_table_release_before(DxfGroupTable *table, uint64_t keep, DxfTableRelease *done)
{
    if (keep > table->count)
        keep = table->count;
    release_range((char *)table->items, keep * sizeof(DxfTableGroup), &done->items_bytes);
    // Values in the image follow the file order: the first one at or after keep bounds them all.
    const char *image = table->image, *image_end = table->image + table->image_size;
    for (uint64_t i = keep; i < table->count && i < keep + 64; ++i) {
        const char *v = table->items[i].value;
        if (v >= image && v <= image_end) {
            release_range(table->image, (size_t)(v - image), &done->image_bytes);
            return;
        }
    }
}

void dxf_group_table_reset(DxfGroupTable *table)
{
    unpoison_table(table);
    DxfTextBlock *b = table->blocks;
    while (b) {
        DxfTextBlock *next = b->next;
        std::free(b);
        b = next;
    }
    table->blocks = nullptr;
    table->count = 0;
    table->text_total = 0;
    table->image_size = 0;
}

void dxf_group_table_free(DxfGroupTable *table)
{
    if (!table)
        return;
    unpoison_table(table);
    std::free(table->items);
    std::free(table->image);
    DxfTextBlock *b = table->blocks;
    while (b) {
        DxfTextBlock *next = b->next;
        std::free(b);
        b = next;
    }
    std::memset(table, 0, sizeof *table);
}

void dxf_group_table_set_value(DxfGroupTable *table, uint64_t i, const char *text, size_t len)
{
    DxfTextBlock *b = table->blocks;
    if (!b || b->size - b->used < len + 1) {
        size_t size = len + 1 > kTextBlockSize ? len + 1 : kTextBlockSize;
        DxfTextBlock *nb = (DxfTextBlock *)mem_realloc_checked(nullptr, sizeof(DxfTextBlock) + size);
        nb->size = size;
        nb->used = 0;
        if (b && len + 1 > kTextBlockSize) { // keep filling the current block
            nb->next = b->next;
            b->next = nb;
        } else {
            nb->next = b;
            table->blocks = nb;
        }
        b = nb;
    }
    char *dst = b->data + b->used;
    std::memcpy(dst, text, len);
    dst[len] = 0;
    b->used += len + 1;
    table->items[i].value = dst;
    table->items[i].length = (uint32_t)len;
}

namespace {

constexpr int kCodeCount = 1072;

// First index of each code within one record, valid while `generation` matches.
struct RecordIndex {
    const DxfGroupTable *table = nullptr;
    uint64_t first = 0, end = 0;
    uint32_t generation = 0;
    uint32_t stamp[kCodeCount] = {};
    uint64_t at[kCodeCount] = {};
};

thread_local RecordIndex g_index;  // one per thread: records decode on worker threads too

} // namespace

void dxf_group_index_record(const DxfGroupTable *table, uint64_t first, uint64_t end)
{
    if (++g_index.generation == 0) {
        std::memset(g_index.stamp, 0, sizeof g_index.stamp);
        g_index.generation = 1;
    }
    g_index.table = table;
    g_index.first = first;
    g_index.end = end;
    for (uint64_t i = first; i < end; ++i) {
        int c = table->items[i].code;
        if (g_index.stamp[c] != g_index.generation) {
            g_index.stamp[c] = g_index.generation;
            g_index.at[c] = i;
        }
    }
}

void dxf_group_index_clear()
{
    g_index.table = nullptr;
}

uint64_t dxf_group_find(const DxfGroupTable *table, uint64_t first, uint64_t end, int code)
{
    if (table == g_index.table && first == g_index.first && end == g_index.end) {
        if (code < 0 || code >= kCodeCount || g_index.stamp[code] != g_index.generation)
            return end;
        return g_index.at[code];
    }
    for (uint64_t i = first; i < end; ++i)
        if (table->items[i].code == code)
            return i;
    return end;
}

double dxf_group_real(const DxfGroupTable *table, uint64_t first, uint64_t end, int code, double def)
{
    uint64_t i = dxf_group_find(table, first, end, code);
    if (i == end)
        return def;
    double v;
    const DxfTableGroup &g = table->items[i];
    return dxf_parse_real(g.value, g.length, &v) ? v : def;
}

const char *dxf_group_text(const DxfGroupTable *table, uint64_t first, uint64_t end, int code,
                           const char *def)
{
    uint64_t i = dxf_group_find(table, first, end, code);
    return i == end ? def : table->items[i].value;
}

uint64_t dxf_record_end(const DxfGroupTable *table, uint64_t first)
{
    const DxfTableGroup *g = table->items;
    uint64_t i = first + 1, n = table->count;
    // Four codes a step: records are mostly longer than that.
    while (i + 4 <= n && g[i].code != 0 && g[i + 1].code != 0 && g[i + 2].code != 0 && g[i + 3].code != 0)
        i += 4;
    while (i < n && g[i].code != 0)
        ++i;
    return i;
}

bool dxf_code_is_reference(int code)
{
    switch (code) {
    case 6: case 39: case 48: case 60: case 347: case 370: case 420: case 430: case 440:
        return true;
    default:
        return false;
    }
}

const char *dxf_dimension_subclass_for(const char *type_name, int flags)
{
    if (type_name && std::strcmp(type_name, "ARC_DIMENSION") == 0)
        return "AcDbArcDimension";
    switch (flags & 7) {
    case 0:
    case 1:
        return "AcDbAlignedDimension";
    case 2:
        return "AcDb2LineAngularDimension";
    case 3:
        return "AcDbDiametricDimension";
    case 4:
        return "AcDbRadialDimension";
    case 5:
        return "AcDb3PointAngularDimension";
    case 6:
        return "AcDbOrdinateDimension";
    default:
        return nullptr;
    }
}

int dxf_handle_compare(const void *a, const void *b)
{
    const DxfHandleRecord *x = *(const DxfHandleRecord *const *)a;
    const DxfHandleRecord *y = *(const DxfHandleRecord *const *)b;
    return x->handle < y->handle ? -1 : x->handle > y->handle ? 1 : 0;
}

const DxfHandleRecord *dxf_handle_find(const DxfHandleRecord *const *index, uint64_t count, uint64_t handle)
{
    uint64_t lo = 0, hi = count;
    while (lo < hi) {
        uint64_t mid = lo + (hi - lo) / 2;
        if (index[mid]->handle < handle)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count && index[lo]->handle == handle ? index[lo] : nullptr;
}

bool dxf_is_kept_object(const Drawing *d, uint64_t handle)
{
    if (handle == 0)
        return false;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (!std::strcmp(k.section, "OBJECTS") && dxf_parse_handle(dxf_groups_find(&k.groups, 5, "0")) == handle)
            return true;
    }
    return false;
}

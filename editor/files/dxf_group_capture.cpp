// The intermediate form of a save kept as groups: group lines are stored in the table's image
// already cut ("code\nvalue\0") instead of being printed and read back; anything unusual (raw
// text printed to the stream, a value the reader would trim, refuse or split) is kept as text
// and cut by the group reader itself, so the table always equals reading the text back.
#include "files/dxf_group_reader.h"
#include "files/dxf_writer.h"
#include "model/memory.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kFirstImage = 1 << 22;
constexpr size_t kMessageSize = 256;
constexpr size_t kNoPending = SIZE_MAX;

struct Capture {
    FILE *stream = nullptr;
    DxfGroupTable *t = nullptr;
    size_t pending = kNoPending; // image offset where text not yet cut starts
    size_t pending_lines = 0;    // line feeds in that text
    size_t line = 1;             // line number of the next group's code line
    bool failed = false;
    bool used_text = false;      // some text was cut by the group reader
    char msg[kMessageSize] = "";
};

// One capture per thread: parts of the entities are captured on worker threads.
thread_local Capture capture;

void fail(const char *text)
{
    if (capture.failed)
        return;
    capture.failed = true;
    std::snprintf(capture.msg, sizeof capture.msg, "%s", text);
}

// Room for n more bytes; item values hold image offsets while the capture runs, so the image
// may move.
char *reserve(size_t n)
{
    DxfGroupTable *t = capture.t;
    if (t->image_size + n + 1 > t->image_capacity) {
        size_t cap = t->image_capacity ? t->image_capacity : kFirstImage;
        while (cap < t->image_size + n + 1)
            cap *= 2;
        t->image = (char *)mem_realloc_checked(t->image, cap);
        t->image_capacity = cap;
    }
    return t->image + t->image_size;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Cuts the pending text once it ends on a whole group (an even number of line feeds).
void cut_pending(bool at_end)
{
    if (capture.pending == kNoPending || capture.failed)
        return;
    DxfGroupTable *t = capture.t;
    if (!at_end && (capture.pending_lines % 2 != 0 || t->image[t->image_size - 1] != '\n'))
        return;
    uint64_t first = t->count;
    char msg[kMessageSize] = "";
    t->image[t->image_size] = 0;
    bool ok = dxf_group_table_cut(t, capture.pending, capture.line, msg, sizeof msg);
    for (uint64_t i = first; i < t->count; ++i)
        t->items[i].value = (char *)(uintptr_t)(t->items[i].value - t->image);
    if (!ok) {
        fail(msg);
        return;
    }
    capture.line += capture.pending_lines;
    capture.pending = kNoPending;
    capture.pending_lines = 0;
}

void append_text(const char *bytes, size_t n)
{
    capture.used_text = true;
    char *p = reserve(n);
    std::memcpy(p, bytes, n);
    if (capture.pending == kNoPending)
        capture.pending = capture.t->image_size;
    capture.t->image_size += n;
    for (const char *q = p, *end = p + n; (q = (const char *)std::memchr(q, '\n', (size_t)(end - q))); ++q)
        ++capture.pending_lines;
}

// Whether the reader would take the group line as it stands, value untouched.
bool plain_group(int code, const char *value, size_t len, bool clean)
{
    if (code < 0 || code > 1071 || len > kDxfValueLineMax - 1)
        return false;
    if (clean)
        return true;
    if (std::memchr(value, '\n', len) || std::memchr(value, '\r', len))
        return false;
    if (code != 1 && code != 3 && code != 1000 && len > 0 &&
        (is_blank(value[len - 1]) || value[0] == ' ' || value[0] == '\t'))
        return false;
    return !dxf_group_value_numeric(code) || dxf_group_value_valid(code, value, len);
}

ssize_t stream_write(void *, const char *bytes, size_t n)
{
    if (!capture.failed) {
        append_text(bytes, n);
        cut_pending(false);
    }
    return (ssize_t)n;
}

} // namespace

FILE *dxf_capture_open(DxfGroupTable *table)
{
    if (capture.stream)
        return nullptr;
    cookie_io_functions_t io{};
    io.write = stream_write;
    FILE *f = fopencookie(nullptr, "w", io);
    if (!f)
        return nullptr;
    // Unbuffered: raw text reaches the table in order with the groups written around it.
    std::setvbuf(f, nullptr, _IONBF, 0);
    capture = Capture{};
    capture.stream = f;
    capture.t = table;
    *table = DxfGroupTable{};
    return f;
}

void dxf_capture_reserve(FILE *f, uint64_t groups, size_t bytes)
{
    if (!f || f != capture.stream)
        return;
    DxfGroupTable *t = capture.t;
    if (t->count != 0 || t->image_size != 0)
        return;
    if (groups > dxf_group_limits().groups)
        groups = dxf_group_limits().groups;
    if (bytes > dxf_group_limits().memory)
        bytes = dxf_group_limits().memory;
    if (groups > t->capacity) {
        t->items = (DxfTableGroup *)mem_realloc_checked(t->items, groups * sizeof(DxfTableGroup));
        mem_hint_huge(t->items, groups * sizeof(DxfTableGroup));
        t->capacity = groups;
    }
    if (bytes + 1 > t->image_capacity) {
        t->image = (char *)mem_realloc_checked(t->image, bytes + 1);
        mem_hint_huge(t->image, bytes + 1);
        t->image_capacity = bytes + 1;
    }
}

bool dxf_capture_group(FILE *f, int code, const char *value, size_t len, bool clean)
{
    if (f != capture.stream || !f)
        return false;
    if (capture.failed)
        return true;
    DxfGroupTable *t = capture.t;
    if (capture.pending != kNoPending || !plain_group(code, value, len, clean)) {
        char head[16];
        size_t n = (size_t)(std::to_chars(head, head + 12, code).ptr - head);
        head[n++] = '\n';
        append_text(head, n);
        append_text(value, len);
        append_text("\n", 1);
        cut_pending(false);
        return true;
    }
    if (t->text_total + len + 1 + 16 * (t->count + 1) > dxf_group_limits().memory) {
        char text[160];
        dxf_group_limit_message(text, sizeof text, true, t->count + 1);
        fail(text);
        return true;
    }
    char *p = reserve(len + 16);
    char *start = p;
    p = std::to_chars(p, p + 12, code).ptr;
    *p++ = '\n';
    size_t offset = (size_t)(p - t->image);
    std::memcpy(p, value, len);
    p += len;
    *p++ = 0;
    t->image_size += (size_t)(p - start);
    if (t->count == t->capacity) {
        uint64_t cap = t->capacity ? t->capacity * 2 : kDxfGroupTableFirstCapacity;
        t->items = (DxfTableGroup *)mem_realloc_checked(t->items, cap * sizeof(DxfTableGroup));
        t->capacity = cap;
    }
    t->text_total += len + 1;
    DxfTableGroup &g = t->items[t->count++];
    g.code = code;
    g.length = (uint32_t)len;
    g.value = (char *)(uintptr_t)offset;
    capture.line += 2;
    if (t->count > dxf_group_limits().groups) {
        char text[160];
        dxf_group_limit_message(text, sizeof text, false, t->count);
        fail(text);
    }
    return true;
}

bool dxf_capture_real_is_clean(int code, double v)
{
    // Normal numbers and zeros print in forms the reader's number parser always takes.
    int kind = std::fpclassify(v);
    return (kind == FP_NORMAL || kind == FP_ZERO) && (dxf_group_value_real(code) || !dxf_group_value_numeric(code));
}

bool dxf_capture_close(FILE *f, char *msg, size_t msg_size)
{
    if (!f || f != capture.stream)
        return false;
    std::fclose(f);
    capture.stream = nullptr;
    cut_pending(true);
    DxfGroupTable *t = capture.t;
    reserve(0);
    t->image[t->image_size] = 0;
    for (uint64_t i = 0; i < t->count; ++i)
        t->items[i].value = t->image + (uintptr_t)t->items[i].value;
    capture.t = nullptr;
    if (capture.failed) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "%s", capture.msg);
        return false;
    }
    return true;
}

bool dxf_capture_close_part(FILE *f)
{
    if (!f || f != capture.stream)
        return false;
    bool plain = !capture.used_text && !capture.failed;
    return dxf_capture_close(f, nullptr, 0) && plain;
}

bool dxf_capture_append(FILE *f, const DxfGroupTable *part)
{
    if (!f || f != capture.stream || capture.failed || capture.pending != kNoPending)
        return false;
    DxfGroupTable *t = capture.t;
    uint64_t count = t->count + part->count;
    if (count > dxf_group_limits().groups || t->text_total + part->text_total + 16 * count > dxf_group_limits().memory)
        return false;
    if (part->count == 0)
        return true;
    size_t base = t->image_size;
    char *p = reserve(part->image_size);
    std::memcpy(p, part->image, part->image_size);
    t->image_size += part->image_size;
    if (count > t->capacity) {
        uint64_t cap = t->capacity ? t->capacity : kDxfGroupTableFirstCapacity;
        while (cap < count)
            cap *= 2;
        t->items = (DxfTableGroup *)mem_realloc_checked(t->items, cap * sizeof(DxfTableGroup));
        t->capacity = cap;
    }
    for (uint64_t i = 0; i < part->count; ++i) {
        const DxfTableGroup &g = part->items[i];
        t->items[t->count + i] = DxfTableGroup{g.code, g.length, (char *)(uintptr_t)(base + (size_t)(g.value - part->image))};
    }
    t->count = count;
    t->text_total += part->text_total;
    capture.line += 2 * part->count;
    return true;
}

// Out-of-memory policy, bounded copies, UTF-8 walking and case-blind comparison.
#include "model/memory.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

// Supplies checked allocation, bounded copies, UTF-8 walking and case-blind comparison and
// hashing. A failed allocation asks the release hook through release_some and is tried again for
// as long as the hook reports freed memory; after that mem_oom_abort ends the program. operator
// new takes the same path through new_handler while a hook is set. The string functions work on
// bytes and fold ASCII letters alone.
void mem_hint_huge(void *block, size_t size)
{
#ifdef MADV_HUGEPAGE
    if (size < kHugeHintMin)
        return;
    constexpr uintptr_t kPage = 4096;
    // madvise needs a page-aligned start, and the hint must not reach beyond the block, so the
    // start is rounded up and the end down. A block at 0x10010 of 0x2000000 bytes gives 0x11000 to
    // 0x2010000.
    uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    uintptr_t to = (reinterpret_cast<uintptr_t>(block) + size) & ~(kPage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

void mem_oom_abort()
{
    fputs("MIRELKAN: out of memory\n", stderr);
    abort();
}

namespace {

std::atomic<MemReleaseHook> g_release_hook{nullptr};

// True when the hook gave memory back, so a failed allocation may be tried again.
bool release_some()
{
    MemReleaseHook hook = g_release_hook.load();
    return hook && hook();
}

// Returning makes operator new try again, so this may return only after memory was released;
// otherwise it would loop forever.
void new_handler()
{
    if (!release_some())
        mem_oom_abort();
}

} // namespace

void mem_release_hook_set(MemReleaseHook hook)
{
    g_release_hook.store(hook);
    // Without a hook the handler is removed, and a failing operator new throws as usual.
    std::set_new_handler(hook ? new_handler : nullptr);
}

void *mem_realloc_checked(void *block, size_t size)
{
    // Handled apart because realloc with size 0 behaves differently between libraries, and its
    // null would look like exhausted memory.
    if (size == 0) {
        free(block);
        return nullptr;
    }
    void *p = realloc(block, size);
    // A failed realloc leaves the block as it was, so it is tried again after a release.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    while (!p && release_some())
        p = realloc(block, size);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    if (!p)
        mem_oom_abort();
    return p;
}

void *mem_alloc_checked(size_t size)
{
    // malloc(0) may answer null without having failed, hence at least one byte.
    void *p = malloc(size ? size : 1);
    while (!p && release_some())
        p = malloc(size ? size : 1);
    if (!p)
        mem_oom_abort();
    mem_hint_huge(p, size);
    return p;
}

void *mem_calloc_checked(size_t count, size_t size)
{
    if (count == 0 || size == 0)
        count = size = 1;
    void *p = calloc(count, size);
    while (!p && release_some())
        p = calloc(count, size);
    if (!p)
        mem_oom_abort();
    // The division shows that count * size does not overflow before the product is used.
    if (size <= SIZE_MAX / count)
        mem_hint_huge(p, count * size);
    return p;
}

char *mem_strdup_checked(const char *text)
{
    if (!text)
        return nullptr;
    size_t n = strlen(text) + 1;
    char *p = static_cast<char *>(mem_alloc_checked(n));
    memcpy(p, text, n);
    return p;
}

void str_copy_bounded(char *dst, size_t size, const char *src)
{
    if (size == 0)
        return;
    if (!src)
        src = "";
    // strnlen reads no more than size - 1 bytes, so a longer source need not be scanned to its
    // end. With size 4, "abcdef" becomes "abc".
    size_t n = strnlen(src, size - 1);
    memmove(dst, src, n);
    dst[n] = '\0';
}

static int upper_ascii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

int str_compare_nocase(const char *a, const char *b)
{
    // Null compares as empty text. Unsigned bytes keep values above 127 positive in the
    // difference.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a ? a : "");
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b ? b : "");
    for (;; ++p, ++q) {
        int d = upper_ascii(*p) - upper_ascii(*q);
        if (d != 0 || *p == 0)
            return d;
    }
}

static bool is_continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

uint32_t utf8_decode_next(const char **cursor)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(*cursor);
    unsigned char b0 = s[0];
    if (b0 == 0)
        return 0;
    // Lead bytes C0 and C1 are left out because they would encode ASCII in two bytes. The
    // terminator is no continuation byte, so the tests stop before reading past it. C3 A9 gives
    // 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF && is_continuation(s[1])) {
        *cursor += 2;
        return (uint32_t(b0 & 0x1F) << 6) | (s[1] & 0x3F);
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && is_continuation(s[1]) && is_continuation(s[2])) {
        *cursor += 3;
        return (uint32_t(b0 & 0x0F) << 12) | (uint32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && is_continuation(s[1]) && is_continuation(s[2]) &&
        is_continuation(s[3])) {
        *cursor += 4;
        return (uint32_t(b0 & 0x07) << 18) | (uint32_t(s[1] & 0x3F) << 12) |
               (uint32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    }
    *cursor += 1;
    // A byte that starts no valid sequence is returned as its own value, and the cursor still
    // moves on.
    return b0;
}

size_t utf8_length(const char *text)
{
    size_t n = 0;
    while (utf8_decode_next(&text) != 0)
        ++n;
    return n;
}

void utf8_drop_last(char *text)
{
    size_t n = strlen(text);
    // With bytes 61 C3 A9 the loop steps over A9, stops at C3 and leaves "a". Empty text stays
    // empty.
    while (n > 0) {
        --n;
        if (!is_continuation(static_cast<unsigned char>(text[n])))
            break;
    }
    text[n] = '\0';
}

uint64_t str_hash_nocase(const char *text)
{
    uint64_t h = 1469598103934665603ull;
    for (; *text; ++text) {
        unsigned char c = (unsigned char)*text;
        // Names that str_compare_nocase finds equal must hash alike, or name_slots_find would miss
        // them.
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c - 'A' + 'a');
        h = (h ^ c) * 1099511628211ull;
    }
    return h;
}

// Process-wide text pool: texts in large never-moving chunks, found again through an
// open-addressing table of (hash, length, pointer).
#include "model/string_pool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "model/memory.h"

namespace {

constexpr size_t kChunkBytes = 256 * 1024;
constexpr size_t kFirstSlots = 1024;  // power of two

// A null text marks a free slot. Entries are never removed, so a probe may stop at the first free
// slot and conclude that the text is absent.
struct Slot {
    const char *text;
    uint32_t length;
    uint32_t hash;
};

// Every access to these fields needs pool_lock; grow_table and store expect the caller to hold it.
struct Pool {
    Slot *slots = nullptr;
    size_t slot_count = 0;  // power of two
    size_t used = 0;
    char *chunk = nullptr;  // current chunk, filled from the front
    size_t chunk_left = 0;
    size_t bytes = 0;
};

Pool pool;
std::mutex pool_lock;  // texts are interned from worker threads while a DXF file is read

// Recent texts of this thread, found again without taking the lock.
struct RecentText {
    const char *text;
    uint32_t length;
    uint32_t hash;
};
// The pointers kept here cannot go stale, because pooled texts are never freed or moved.
constexpr int kRecentTexts = 4;
thread_local RecentText t_recent[kRecentTexts];
thread_local int t_recent_next = 0;

// Eight bytes are mixed at a time, then the tail singly. The value depends on the machine's byte
// order, so it suits only this in-memory table.
uint32_t hash_bytes(const char *p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x100000001b3ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i)
        h = (h ^ (unsigned char)p[i]) * 0x100000001b3ull;
    h ^= h >> 32;
    return (uint32_t)h;
}

void grow_table()
{
    // Doubling keeps the size a power of two, which the index mask relies on. Entries are placed
    // by their stored hash, without reading the texts again.
    size_t n = pool.slot_count ? pool.slot_count * 2 : kFirstSlots;
    Slot *s = static_cast<Slot *>(mem_calloc_checked(n, sizeof(Slot)));
    for (size_t i = 0; i < pool.slot_count; ++i) {
        const Slot &o = pool.slots[i];
        if (!o.text)
            continue;
        size_t j = o.hash & (n - 1);
        while (s[j].text)
            j = (j + 1) & (n - 1);
        s[j] = o;
    }
    pool.bytes += (n - pool.slot_count) * sizeof(Slot);
    std::free(pool.slots);
    pool.slots = s;
    pool.slot_count = n;
}

char *store(const char *text, size_t len)
{
    size_t need = len + 1;
    char *dst;
    // A text needing more than 65536 bytes with its terminator gets its own block, so it does not
    // use up a chunk. For smaller ones, the unused end of the old chunk is abandoned when a new
    // one starts.
    if (need > kChunkBytes / 4) {
        dst = static_cast<char *>(mem_alloc_checked(need));
    } else {
        if (need > pool.chunk_left) {
            pool.chunk = static_cast<char *>(mem_alloc_checked(kChunkBytes));
            pool.chunk_left = kChunkBytes;
        }
        dst = pool.chunk;
        pool.chunk += need;
        pool.chunk_left -= need;
    }
    pool.bytes += need;
    std::memcpy(dst, text, len);
    dst[len] = 0;
    return dst;
}

void remember(const Slot &s)
{
    t_recent[t_recent_next] = RecentText{s.text, s.length, s.hash};
    t_recent_next = (t_recent_next + 1) % kRecentTexts;
}

} // namespace

const char *str_intern_n(const char *text, size_t len)
{
    if (len == 0 || !text)
        return "";
    // Slot keeps the length in 32 bits, so a longer text is cut to that limit before hashing.
    if (len > UINT32_MAX)
        len = UINT32_MAX;
    uint32_t h = hash_bytes(text, len);
    for (const RecentText &r : t_recent)
        if (r.text && r.hash == h && r.length == len && !std::memcmp(r.text, text, len))
            return r.text;
    std::lock_guard<std::mutex> hold(pool_lock);
    // Growing before the table passes three quarters full guarantees a free slot, without which
    // the probe loop below might not end. The first call finds zero slots and creates the table;
    // 1024 slots hold 768 texts before doubling.
    if ((pool.used + 1) * 4 > pool.slot_count * 3)
        grow_table();
    size_t mask = pool.slot_count - 1;
    size_t j = h & mask;
    for (;;) {
        Slot &s = pool.slots[j];
        if (!s.text) {
            s.text = store(text, len);
            s.length = (uint32_t)len;
            s.hash = h;
            ++pool.used;
            remember(s);
            return s.text;
        }
        // Hash and length are compared first to spare most byte comparisons; memcmp settles
        // equality, also for texts containing zero bytes.
        if (s.hash == h && s.length == len && !std::memcmp(s.text, text, len)) {
            remember(s);
            return s.text;
        }
        j = (j + 1) & mask;
    }
}

const char *str_intern(const char *text, size_t max_bytes)
{
    if (!text)
        return "";
    return str_intern_n(text, strnlen(text, max_bytes));
}

size_t str_pool_bytes()
{
    std::lock_guard<std::mutex> hold(pool_lock);
    return pool.bytes;
}

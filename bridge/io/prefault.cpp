#include "io/prefault.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace ostrel::io {

void PrefaultForWrite(void *begin, size_t bytes) noexcept
{
    if (bytes < kPrefaultMinimum) return;
    // Parts on 2 MiB boundaries, so that each may be a huge page of its own.
    constexpr uintptr_t kPage = 4096, kPart = uintptr_t(2) << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kPage - 1);
    if (last <= first) return;
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    const uintptr_t span = last - first;
    const uintptr_t part = std::max<uintptr_t>(kPart, ((span / threads) + kPart - 1) & ~(kPart - 1));
    auto populate = [](uintptr_t from, uintptr_t to) {
        if (to > from) ::madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
    };
    // The first part ends on a boundary; the calling thread takes it.
    const uintptr_t firstEnd = std::min(last, ((first + part) & ~(kPart - 1)));
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(threads);
        for (uintptr_t from = firstEnd; from < last; from += part) {
            const uintptr_t to = std::min(last, from + part);
            helpers.emplace_back(populate, from, to);
        }
    } catch (...) {
        // Whatever could not be handed out is left to be faulted as it is written.
    }
    populate(first, firstEnd);
    for (std::thread &helper : helpers) helper.join();
}

} // namespace ostrel::io

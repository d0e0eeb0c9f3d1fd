// Objects of the thread arena made on reading threads and freed elsewhere, before and after
// their threads end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "io/block_pool.h"

using ostrel::io::MakeArenaShared;
using ostrel::io::ThreadArena;

namespace {

std::atomic<int> alive{0};

// Checks on destruction that its bytes were not overwritten by another block.
template <size_t N>
struct Probe {
    explicit Probe(uint32_t seed) : Seed(seed)
    {
        for (size_t i = 0; i < N; ++i) Bytes[i] = uint8_t(seed + i);
        ++alive;
    }
    ~Probe()
    {
        for (size_t i = 0; i < N; ++i) EXPECT_EQ(Bytes[i], uint8_t(Seed + i));
        --alive;
    }
    uint32_t Seed;
    uint8_t Bytes[N];
};

} // namespace

TEST(ThreadArena, BlocksOutliveTheirThreadAndAreFreedAnywhere)
{
    // Several chunks a thread; every other block freed on its thread while it still makes
    // more, the rest on this thread after the threads ended. Blocks too large for a chunk
    // take the global allocator.
    constexpr int kThreads = 4;
    constexpr uint32_t kEach = 3000;
    std::vector<std::shared_ptr<void>> kept[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&kept, t] {
            std::shared_ptr<void> dropped;
            for (uint32_t i = 0; i < kEach; ++i) {
                const uint32_t seed = uint32_t(t) * kEach + i;
                std::shared_ptr<void> p;
                if (i % 97 == 0) p = MakeArenaShared<Probe<2000>>(seed);
                else if (i % 2) p = MakeArenaShared<Probe<40>>(seed);
                else p = MakeArenaShared<Probe<150>>(seed);
                if (i % 2) dropped = std::move(p); // frees the one before
                else kept[t].push_back(std::move(p));
            }
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(alive.load(), kThreads * int(kEach / 2));
    for (auto &list : kept) list.clear();
    EXPECT_EQ(alive.load(), 0);
}

TEST(ThreadArena, AThreadReusesAChunkWhoseBlocksAreFreed)
{
    // Made and freed in turn, a thread's blocks keep to one chunk.
    const auto chunkOf = [](const void *p) { return uintptr_t(p) & ~uintptr_t(ThreadArena::kChunkSize - 1); };
    std::thread([&] {
        auto first = MakeArenaShared<Probe<100>>(1);
        const uintptr_t chunk = chunkOf(first.get());
        first.reset();
        for (uint32_t i = 0; i < 5000; ++i) {
            auto p = MakeArenaShared<Probe<100>>(i);
            EXPECT_EQ(chunkOf(p.get()), chunk) << i;
            if (chunkOf(p.get()) != chunk) break;
        }
    }).join();
    EXPECT_EQ(alive.load(), 0);
}

TEST(ThreadArena, LanesKeepTheirOwnChunks)
{
    // Blocks of the two lanes made in turn on one thread never share a chunk, so freeing one
    // lane's blocks frees its chunks while the other lane's live on.
    const auto chunkOf = [](const void *p) { return uintptr_t(p) & ~uintptr_t(ThreadArena::kChunkSize - 1); };
    std::thread([&] {
        std::vector<std::shared_ptr<Probe<100>>> passing, lasting;
        for (uint32_t i = 0; i < 4000; ++i) {
            passing.push_back(MakeArenaShared<Probe<100>>(i));
            lasting.push_back(MakeArenaShared<Probe<100>, ostrel::io::ArenaLane::Lasting>(i));
        }
        std::vector<uintptr_t> passingChunks;
        for (const auto &p : passing) passingChunks.push_back(chunkOf(p.get()));
        std::sort(passingChunks.begin(), passingChunks.end());
        for (const auto &p : lasting)
            ASSERT_FALSE(std::binary_search(passingChunks.begin(), passingChunks.end(), chunkOf(p.get())));
        passing.clear();
        for (uint32_t i = 0; i < 4000; ++i) EXPECT_EQ(lasting[i]->Seed, i);
    }).join();
    EXPECT_EQ(alive.load(), 0);
}

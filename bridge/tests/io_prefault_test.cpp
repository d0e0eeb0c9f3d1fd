// Memory made present ahead of being filled keeps what it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/prefault.h"
#include "io/slot_map.h"

using ostrel::io::PrefaultForWrite;
using ostrel::io::PrefaultSpare;

namespace {

uint64_t pattern(size_t i) { return i * 0x9E3779B97F4A7C15ull + 7; }

TEST(Prefault, KeepsContentsOfAnyRange)
{
    // 24 MB: parts on several threads, with an unaligned start and end.
    std::vector<uint64_t> v(3 << 20);
    for (size_t i = 0; i < v.size(); ++i) v[i] = pattern(i);
    const struct {
        size_t offsetBytes, bytes;
    } ranges[] = {
        {0, v.size() * 8},
        {3, v.size() * 8 - 11},
        {4096 * 5 + 1, (size_t(2) << 20) + 17},
        {100, 64},  // below the minimum: nothing is done
        {0, 0},
    };
    for (const auto &r : ranges) {
        PrefaultForWrite(reinterpret_cast<char *>(v.data()) + r.offsetBytes, r.bytes);
        size_t wrong = 0;
        for (size_t i = 0; i < v.size(); ++i) wrong += v[i] != pattern(i);
        EXPECT_EQ(wrong, 0u) << r.offsetBytes << " " << r.bytes;
    }
    PrefaultForWrite(nullptr, 0);
}

TEST(Prefault, SpareRoomIsFilledAfterwards)
{
    std::vector<uint64_t> v(1000, 5);
    v.reserve(4 << 20);
    PrefaultSpare(v);
    ASSERT_EQ(v.size(), 1000u);
    EXPECT_EQ(v.front(), 5u);
    EXPECT_EQ(v.back(), 5u);
    for (size_t i = v.size(); i < v.capacity(); ++i) v.push_back(pattern(i));
    size_t wrong = 0;
    for (size_t i = 1000; i < v.size(); ++i) wrong += v[i] != pattern(i);
    EXPECT_EQ(wrong, 0u);

    // Many small reservations in turn (a block record's members at a time) move the map's
    // elements a few times, not at each reservation.
    ostrel::io::SlotMap<uint64_t, uint64_t> stepped;
    const uint64_t *seen = nullptr;
    int moves = 0;
    for (uint64_t k = 1; k <= 20000; ++k) {
        stepped.Reserve(stepped.Size() + 1);
        stepped.Insert(k, k);
        const uint64_t *at = stepped.Find(1);
        if (at != seen) ++moves, seen = at;
    }
    EXPECT_LT(moves, 40);

    // A map reserved for many keys finds each of them.
    ostrel::io::SlotMap<uint64_t, uint64_t, ostrel::io::HandleRunHash> map;
    map.Reserve(1 << 20);
    for (uint64_t k = 1; k <= (1 << 20); ++k) ASSERT_TRUE(map.Insert(k, pattern(k)));
    size_t missing = 0;
    for (uint64_t k = 1; k <= (1 << 20); ++k) {
        const auto *found = map.Find(k);
        missing += !found || *found != pattern(k);
    }
    EXPECT_EQ(missing, 0u);
}

} // namespace

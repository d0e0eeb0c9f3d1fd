// The handle map keeps key 0 beside its slots: it must behave as any other key.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <vector>

#include "io/handle_map.h"
#include "io/templates/cad_template.h"

using ostrel::io::HandleMap;
using ostrel::io::HandleSet;

TEST(HandleMap, KeyZeroAmongOthers)
{
    // Inserts, a repeat, erasures (0, a key inside a run, a missing key) and a copy, checked
    // against std::map after each step.
    struct Step {
        const char *name;
        bool erase;
        uint64_t key;
        bool expected;
    };
    const Step steps[] = {
        {"add 0", false, 0, true},     {"add 1", false, 1, true},       {"repeat 0", false, 0, false},
        {"add 17", false, 17, true},   {"erase 0", true, 0, true},      {"erase 0 again", true, 0, false},
        {"add 0 back", false, 0, true}, {"erase missing", true, 99, false}, {"erase 1", true, 1, true},
    };
    HandleMap<int> map;
    std::map<uint64_t, int> expected;
    for (uint64_t k = 2; k < 200; ++k) {
        map.Emplace(k * 16, int(k));
        expected[k * 16] = int(k);
    }
    int value = 1000;
    for (const Step &s : steps) {
        if (s.erase) {
            EXPECT_EQ(map.Erase(s.key), s.expected) << s.name;
            expected.erase(s.key);
        } else {
            EXPECT_EQ(map.Emplace(s.key, value), s.expected) << s.name;
            expected.emplace(s.key, value);
        }
        ++value;
        const HandleMap<int> copy = map;
        const HandleMap<int> *maps[] = {&map, &copy};
        for (const HandleMap<int> *m : maps) {
            EXPECT_EQ(m->Size(), expected.size()) << s.name;
            std::map<uint64_t, int> seen;
            m->ForEach([&](uint64_t k, int v) { seen[k] = v; });
            EXPECT_EQ(seen, expected) << s.name;
            EXPECT_EQ(m->Contains(0), expected.count(0) == 1) << s.name;
            const int *zero = m->Find(0);
            EXPECT_EQ(zero ? *zero : -1, expected.count(0) ? expected[0] : -1) << s.name;
        }
    }
}

TEST(HandleMap, SetWithHandleZeroPastItsIndexSize)
{
    HandleSet set;
    std::vector<uint64_t> order;
    for (uint64_t h : {5u, 0u, 7u}) order.push_back(h);
    for (uint64_t h = 100; h < 140; ++h) order.push_back(h);
    for (uint64_t h : order) EXPECT_TRUE(set.Add(h)) << h;
    EXPECT_FALSE(set.Add(0));
    EXPECT_TRUE(set.Contains(0));
    EXPECT_EQ(std::vector<uint64_t>(set.begin(), set.end()), order);
}

TEST(HandleMap, DenseBlocksBesideScatteredKeys)
{
    // Runs of handles that fill pages (in order, backwards, and across a page's edge), keys
    // scattered far apart, and erasures that empty a page, checked against std::map after each
    // phase, in the map and in a copy.
    HandleMap<uint64_t> map;
    std::map<uint64_t, uint64_t> expected;
    auto add = [&](uint64_t k) {
        const bool fresh = expected.emplace(k, k * 3).second;
        EXPECT_EQ(map.Emplace(k, k * 3), fresh) << k;
    };
    auto erase = [&](uint64_t k) { EXPECT_EQ(map.Erase(k), expected.erase(k) == 1) << k; };
    auto check = [&](const char *phase) {
        const HandleMap<uint64_t> copy = map;
        for (const HandleMap<uint64_t> *m : {static_cast<const HandleMap<uint64_t> *>(&map), &copy}) {
            EXPECT_EQ(m->Size(), expected.size()) << phase;
            std::map<uint64_t, uint64_t> seen;
            m->ForEach([&](uint64_t k, uint64_t v) { EXPECT_TRUE(seen.emplace(k, v).second) << phase << " " << k; });
            EXPECT_EQ(seen, expected) << phase;
            for (uint64_t k : {uint64_t(1), uint64_t(4095), uint64_t(4096), uint64_t(9000), uint64_t(1) << 40}) {
                const uint64_t *v = m->Find(k);
                EXPECT_EQ(v ? *v : ~uint64_t(0), expected.count(k) ? expected.at(k) : ~uint64_t(0)) << phase << " " << k;
            }
        }
    };
    for (uint64_t k = 1; k < 3000; ++k) add(k);
    for (uint64_t i = 0; i < 500; ++i) add((uint64_t(1) << 40) + i * 7919);
    check("a run and scattered keys");
    for (uint64_t k = 12000; k >= 3000; --k) add(k);
    for (uint64_t k = 1; k < 12000; k += 5) add(k);
    check("a run backwards and repeats");
    for (uint64_t k = 4096; k < 8192; ++k) erase(k);
    for (uint64_t k = 1; k < 3000; k += 3) erase(k);
    erase(uint64_t(1) << 40);
    check("an emptied page and erasures");
    for (uint64_t k = 8191; k >= 4096; --k) add(k);
    check("the page filled again");
}

TEST(HandleMap, HandlesThatStartHighTakePages)
{
    // A file whose handles start past a million: its dense blocks take pages as low ones do;
    // blocks so far out that the list of pages would outweigh them do not.
    for (const auto &[first, pages] : {std::pair<uint64_t, size_t>{4096, 2}, {uint64_t(1) << 20, 2},
                                       {uint64_t(0x1000A5), 2}, {uint64_t(1) << 30, 0}}) {
        HandleMap<uint64_t> map;
        size_t made = 0;
        map.PreparePages(8192, [&](size_t i) { return first + i; }, [&](size_t count, const auto &part) {
            made = count;
            part(0, count);
        });
        EXPECT_EQ(made, pages) << first;
        for (uint64_t k = first; k < first + 8192; ++k) EXPECT_TRUE(map.Emplace(k, k + 1)) << k;
        EXPECT_EQ(map.Size(), 8192u);
        EXPECT_EQ(*map.Find(first + 5000), first + 5001);
        EXPECT_FALSE(map.Emplace(first + 8191, 0));
    }
}

TEST(HandleMap, PagesPreparedAheadHoldWhatIsInsertedAfter)
{
    // Keys already in the array (in a block about to take a page and elsewhere), then pages made
    // ahead for the keys to come (dense blocks, a block with too few of them, one past the limit
    // of pages for so few), then those keys and more inserted: the map holds what std::map does,
    // a repeat of a moved key is refused, and the parts of the preparation ran as asked.
    HandleMap<uint64_t> map;
    std::map<uint64_t, uint64_t> expected;
    auto add = [&](uint64_t k) {
        const bool fresh = expected.emplace(k, k + 1).second;
        EXPECT_EQ(map.Emplace(k, k + 1), fresh) << k;
    };
    for (uint64_t k : {uint64_t(5000), uint64_t(5001), uint64_t(70000), uint64_t(3)}) add(k);
    std::vector<uint64_t> coming;
    for (uint64_t k = 4096; k < 12288; ++k) coming.push_back(k);     // two whole pages
    for (uint64_t k = 20480; k < 20480 + 100; ++k) coming.push_back(k); // too few for a page
    for (uint64_t k = 0; k < 2000; ++k) coming.push_back((uint64_t(1) << 30) + k); // beyond the pages' reach
    size_t parts = 0, made = 0;
    map.PreparePages(coming.size(), [&](size_t i) { return coming[i]; }, [&](size_t count, const auto &part) {
        made = count;
        for (size_t begin = 0; begin < count; begin += 1) {
            part(begin, begin + 1);
            ++parts;
        }
    });
    EXPECT_EQ(made, 2u);
    EXPECT_EQ(parts, 2u);
    EXPECT_FALSE(map.Emplace(5000, 0));
    EXPECT_EQ(*map.Find(5001), 5002u);
    for (uint64_t k : coming) add(k);
    for (uint64_t k = 1; k < 30000; k += 7) add(k);
    const HandleMap<uint64_t> copy = map;
    for (const HandleMap<uint64_t> *m : {static_cast<const HandleMap<uint64_t> *>(&map), &copy}) {
        EXPECT_EQ(m->Size(), expected.size());
        std::map<uint64_t, uint64_t> seen;
        m->ForEach([&](uint64_t k, uint64_t v) { EXPECT_TRUE(seen.emplace(k, v).second) << k; });
        EXPECT_EQ(seen, expected);
    }
    // A preparation whose pages cannot be made leaves the map as it was.
    HandleMap<uint64_t> other;
    other.Emplace(4097, 1);
    other.PreparePages(coming.size(), [&](size_t i) { return coming[i]; },
                       [](size_t, const auto &) { throw std::bad_alloc(); });
    EXPECT_EQ(other.Size(), 1u);
    EXPECT_EQ(*other.Find(4097), 1u);
    for (uint64_t k = 4096; k < 4200; ++k) other.Emplace(k, k);
    EXPECT_EQ(other.Size(), 104u);
    EXPECT_EQ(*other.Find(4097), 1u);
}

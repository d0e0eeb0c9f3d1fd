// Maps created from several threads at once: equal maps, one cache entry per class.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "document/dxf_descriptors.h"
#include "document/dxf_map.h"
#include "entities/line.h"

using namespace ostrel::document;

namespace {

// Name, own codes, then each marker with its codes and the property names.
std::vector<std::string> describe(const DxfMap &map)
{
    // Everything goes into one flat list of strings, so a plain vector comparison also covers the
    // order of codes and markers.
    std::vector<std::string> out{map.Name()};
    auto add = [&](const DxfMapBase &m) {
        out.push_back("[" + m.Name() + "]");
        for (const auto &e : m.DxfProperties())
            out.push_back(std::to_string(e.first) + ":" + e.second->Name());
    };
    add(map);
    for (const auto &s : map.SubClasses()) add(*s.second);
    return out;
}

} // namespace

TEST(DxfMapConcurrencyTest, EightThreadsGetEqualMapsAndOneCacheEntry)
{
    constexpr int kThreads = 8;
    for (const ClassDescriptor *type : {&ostrel::entities::Line::DxfDescriptor(),
                                        &DimensionStyleDescriptor()}) {
        // Both caches are emptied for each type, so the threads compete for a first build and the
        // counts checked after the join belong to this type alone.
        DxfMap::ClearCache();
        DxfClassMap::ClearCache();
        std::atomic<int> ready{0};
        // The vectors get their full size before a thread starts and thread i writes just to slot
        // i, so the slots need no lock; join comes before the main thread reads them.
        std::vector<DxfMap> maps(kThreads);
        std::vector<DxfClassMap> classMaps(kThreads);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                // A start barrier: a thread spins until all eight have counted themselves in, so
                // that the first Create calls overlap.
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                for (int round = 0; round < 50; ++round) {
                    maps[i] = DxfMap::Create(*type);
                    classMaps[i] = DxfClassMap::Create(*type);
                    // Each caller may change its own copy.
                    maps[i].DxfProperties().Remove(330);
                    // A dimension style has code 2 and takes the value; a Line has no such code,
                    // so the step is skipped for it.
                    if (auto *p = classMaps[i].DxfProperties().FindMutable(2))
                        p->SetStoredValue(std::string("name"));
                }
                // This last map replaces the one that lost 330. If the removal had reached the
                // cached map, 330 would be missing in the check below.
                maps[i] = DxfMap::Create(*type);
            });
        for (auto &t : threads) t.join();

        EXPECT_EQ(DxfMap::CacheCount(), 1u);
        EXPECT_EQ(DxfClassMap::CacheCount(), 1u);
        const auto expected = describe(maps[0]);
        for (int i = 1; i < kThreads; ++i) {
            EXPECT_EQ(describe(maps[i]), expected) << i;
            // Find yields a pointer, so for a Line this asks for the very same property object,
            // not just an equal one.
            EXPECT_EQ(maps[i].DxfProperties().Find(5), maps[0].DxfProperties().Find(5));
            EXPECT_EQ(classMaps[i].DxfProperties().Keys(), classMaps[0].DxfProperties().Keys());
        }
        EXPECT_TRUE(maps[0].DxfProperties().ContainsKey(330));
        EXPECT_TRUE(DxfClassMap::Create(*type).DxfProperties().begin()->second->StoredValue().Empty());
    }
}

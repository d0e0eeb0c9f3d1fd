// The compact members of templates: optional handles over the whole 64-bit range, and names
// shared between templates.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "io/templates/cad_template.h"

using ostrel::io::OptionalHandle;
using ostrel::io::SharedName;

namespace {

TEST(TemplateMembers, OptionalHandleKeepsEveryValue)
{
    // Values at and above 2^63 are held on the heap; they must read back the same.
    const uint64_t values[] = {0, 1, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xC000000000000000ull,
                               0xC000000000000001ull, 0xFFFFFFFFFFFFFFFFull};
    for (uint64_t v : values) {
        SCOPED_TRACE(v);
        OptionalHandle h = v;
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(*h, v);
        EXPECT_EQ(h, std::optional<uint64_t>(v));
        OptionalHandle copy = h;
        h = std::nullopt;
        EXPECT_FALSE(h);
        EXPECT_EQ(copy.value(), v);
        OptionalHandle moved = std::move(copy);
        EXPECT_EQ(std::optional<uint64_t>(moved), std::optional<uint64_t>(v));
        moved = uint64_t(5);
        EXPECT_EQ(moved, 5u);
        moved = std::optional<uint64_t>(v);
        EXPECT_EQ(moved.value_or(1), v);
    }
    OptionalHandle none;
    EXPECT_FALSE(none.has_value());
    EXPECT_EQ(none.value_or(7), 7u);
    EXPECT_EQ(none, std::optional<uint64_t>());
    EXPECT_FALSE(none == 0u) << "absent is not handle 0";
    EXPECT_THROW(none.value(), std::bad_optional_access);
}

TEST(TemplateMembers, SharedNamesStayIndependent)
{
    // More distinct names in a row than a thread keeps for reuse.
    std::vector<SharedName> names(20);
    for (size_t i = 0; i < names.size(); ++i) names[i] = std::to_string(i % 10);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], std::to_string(i % 10));
    // Replacing one name leaves the others that shared it.
    names[0] = "Other";
    EXPECT_EQ(names[0], "Other");
    EXPECT_EQ(names[10], "0");
    names[10] = std::string();
    EXPECT_TRUE(names[10].empty());
    EXPECT_EQ(names[10].str(), "");
    // A name made on one thread outlives that thread's cache.
    SharedName fromThread;
    std::thread([&] { fromThread = "Walls"; }).join();
    SharedName copy = fromThread;
    fromThread = "Doors";
    EXPECT_EQ(copy, "Walls");
    EXPECT_EQ(fromThread, "Doors");
}

} // namespace

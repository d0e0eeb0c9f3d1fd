// Property-accessor maps built from a class's description.
#include <gtest/gtest.h>

#include <thread>

#include "document/property_expression.h"

using namespace ostrel::document;

namespace {

// Checks that a PropertyExpression map built from the PropertyRows of a type pair is keyed by
// variable name and hands out typed getters and setters. It also checks that Shared() gives one
// instance, even to threads that ask at the same moment. The specialization below supplies the
// rows, and both tests reach them through Shared().
struct Sample {
    int Width = 1;
    int Computed() const { return Width * 2; }
    std::string ReadOnlyName = "fixed";
};

struct Variable {
    std::string Name;
};

} // namespace

template <>
struct ostrel::document::PropertyRows<Sample, Variable> {
    using Value = int;
    static std::vector<PropertyRow<Sample, Variable, int>> Get()
    {
        // The third row repeats $WIDTH with a getter that returns -1, so a map in which later rows
        // win would report the name Shadow. A null setter marks a row as read-only.
        return {
            {{"Width", "Int32"}, {"$WIDTH"},
             [](const Sample &s) { return s.Width; },
             [](Sample &s, const int &v) { s.Width = v; }},
            {{"Computed", "Int32"}, {"$COMPUTED"},
             [](const Sample &s) { return s.Computed(); }, nullptr},
            {{"Shadow", "Int32"}, {"$WIDTH"}, [](const Sample &) { return -1; }, nullptr},
        };
    }
    static std::string Key(const PropertyDescription &, const Variable &v) { return v.Name; }
};

TEST(DocumentPropertyExpression, KeysAccessorsAndFirstRowWins)
{
    const auto &map = PropertyExpression<Sample, Variable>::Shared();
    EXPECT_EQ(map.Keys(), (std::vector<std::string>{"$WIDTH", "$COMPUTED"}));
    Sample s;
    const auto &width = map.GetProperty("$WIDTH");
    EXPECT_EQ(width.Property.Name, "Width");
    ASSERT_TRUE(width.Setter);
    // The setter has to write into s itself: Width becomes 21, so the Computed getter further down
    // gives 2 * 21 = 42.
    width.Setter(s, 21);
    EXPECT_EQ(width.Getter(s), 21);
    const auto &computed = map.GetProperty("$COMPUTED");
    EXPECT_FALSE(computed.Setter);
    EXPECT_EQ(computed.Getter(s), 42);
    try {
        map.GetProperty("$NONE");
        FAIL();
    } catch (const ostrel::CadException &e) {
        EXPECT_EQ(e.Kind(), ostrel::ErrorKind::KeyNotFound);
    }
    EXPECT_EQ(map.TryGetProperty("$NONE"), nullptr);
}

TEST(DocumentPropertyExpression, SharedMapIsBuiltOnceAcrossThreads)
{
    // Sized up front so that each thread writes only its own element and needs no lock.
    std::vector<const PropertyExpression<Sample, Variable> *> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = &PropertyExpression<Sample, Variable>::Shared(); });
    for (auto &t : threads) t.join();
    for (auto *p : seen) EXPECT_EQ(p, seen[0]);
}

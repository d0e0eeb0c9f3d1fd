// Normals, thicknesses and line-type scales that most entities leave at their defaults: every
// value set reads back bit for bit (a negative zero included), through clones and property
// matching, and a zero normal still fails the check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/point.h"

using namespace ostrel;
using math::XYZ;

namespace {

// Equality alone would accept 0.0 against -0.0, so the sign bit is compared too. With both
// conditions, two finite doubles match only if their bits do; a NaN matches nothing, not even
// itself.
bool sameBits(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

::testing::AssertionResult sameBits(const XYZ &a, const XYZ &b)
{
    if (sameBits(a.X, b.X) && sameBits(a.Y, b.Y) && sameBits(a.Z, b.Z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

// Reaches one entity class through the base type, so that a single loop can put the same checks to
// each of them.
struct Kind {
    const char *name;
    std::function<std::shared_ptr<entities::Entity>()> make;
    std::function<XYZ(const entities::Entity &)> normal;
    std::function<void(entities::Entity &, const XYZ &)> setNormal;
    std::function<double(const entities::Entity &)> thickness;
    std::function<void(entities::Entity &, double)> setThickness;
};

template <class T> Kind kindOf(const char *name)
{
    // The casts are unchecked, so a Kind may only be handed entities from its own make, or clones
    // of them.
    return {name,
            [] { return std::make_shared<T>(); },
            [](const entities::Entity &e) { return static_cast<const T &>(e).Normal(); },
            [](entities::Entity &e, const XYZ &n) { static_cast<T &>(e).SetNormal(n); },
            [](const entities::Entity &e) { return static_cast<const T &>(e).Thickness(); },
            [](entities::Entity &e, double t) { static_cast<T &>(e).SetThickness(t); }};
}

} // namespace

TEST(EntitySparseFields, NormalAndThicknessReadBackBitForBit)
{
    const Kind kinds[] = {kindOf<entities::Line>("Line"), kindOf<entities::Circle>("Circle"),
                          kindOf<entities::Arc>("Arc"), kindOf<entities::Point>("Point")};
    // These sit close to the default on purpose. A negative zero compares equal to 0 with ==, and
    // 1.0000000000000002 is the next double above 1, so storage that skipped "default" normals by
    // == or by a tolerance would lose them.
    const XYZ normals[] = {XYZ(0, 0, 1), XYZ(-0.0, 0, 1), XYZ(0, -0.0, 1), XYZ(0, 0, 1.0000000000000002),
                           XYZ(0, 0, -1), XYZ(0.6, 0.8, 0)};
    // -0.0 equals the default under ==, and -1e-300 would vanish under any usual tolerance.
    const double thicknesses[] = {0.0, -0.0, 2.5, -1e-300};
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto fresh = kind.make();
        EXPECT_TRUE(sameBits(kind.normal(*fresh), XYZ(0, 0, 1)));
        EXPECT_TRUE(sameBits(kind.thickness(*fresh), 0.0));
        for (const XYZ &n : normals) {
            for (double t : thicknesses) {
                // A new entity for each of the 24 pairs keeps a value left by one pair from hiding
                // a failed store in the next.
                auto e = kind.make();
                kind.setNormal(*e, n);
                kind.setThickness(*e, t);
                EXPECT_TRUE(sameBits(kind.normal(*e), n));
                EXPECT_TRUE(sameBits(kind.thickness(*e), t));
                // The clone has to be taken before the reset below, while the entity still holds
                // the values under test.
                auto copy = std::static_pointer_cast<entities::Entity>(e->Clone());
                EXPECT_TRUE(sameBits(kind.normal(*copy), n));
                EXPECT_TRUE(sameBits(kind.thickness(*copy), t));
                // Back to the defaults after a stored value.
                kind.setNormal(*e, XYZ(0, 0, 1));
                kind.setThickness(*e, 0);
                EXPECT_TRUE(sameBits(kind.normal(*e), XYZ(0, 0, 1)));
                EXPECT_TRUE(sameBits(kind.thickness(*e), 0.0));
            }
        }
        auto zero = kind.make();
        // The setter takes the zero vector without complaint here; it is IsValid that has to turn
        // it down.
        kind.setNormal(*zero, XYZ::Zero);
        EXPECT_FALSE(zero->IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032));
    }
}

TEST(EntitySparseFields, LineTypeScaleFollowsClonesAndMatching)
{
    // 1.0 is the default itself; the other scales must survive as set, including 0.0 and the
    // double just above 1.
    for (double scale : {1.0, -0.0, 0.0, 0.25, 1.0000000000000002}) {
        SCOPED_TRACE(scale);
        entities::Line line;
        EXPECT_TRUE(sameBits(line.LineTypeScale(), 1.0));
        line.SetLineTypeScale(scale);
        EXPECT_TRUE(sameBits(line.LineTypeScale(), scale));
        auto copy = std::static_pointer_cast<entities::Line>(line.Clone());
        EXPECT_TRUE(sameBits(copy->LineTypeScale(), scale));
        // A different class from the source, so the scale has to travel as a property common to
        // entities.
        entities::Circle matched;
        matched.MatchProperties(&line);
        EXPECT_TRUE(sameBits(matched.LineTypeScale(), scale));
        // Matching a default scale resets a stored one.
        entities::Point plain;
        // The circle still holds the line's scale here, for example 0.25, and must come back to
        // exactly 1.0.
        matched.MatchProperties(&plain);
        EXPECT_TRUE(sameBits(matched.LineTypeScale(), 1.0));
    }
}

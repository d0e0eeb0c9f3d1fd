// The standard arrowhead blocks: names, contents, the ByBlock properties of their entities,
// fresh records on every read, and their use as a dimension's arrows.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimension_arrowhead.h"
#include "entities/dimension_kinds.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/solid.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::BlockRecord;
using math::XY;
using math::XYZ;

namespace {

using Factory = std::shared_ptr<BlockRecord> (*)();

// Joins the entity names in drawing order with single spaces, so one comparison checks kinds,
// count and order. A block without entities gives an empty string, which is what the "_None" row
// expects.
std::string kinds(const BlockRecord &r)
{
    std::string out;
    for (const auto &e : r.Entities().Elements()) {
        if (!out.empty()) out += ' ';
        out += e->ObjectName();
    }
    return out;
}

} // namespace

TEST(DimensionArrowhead, EveryArrowheadHasItsNameAndEntities)
{
    // Holds the factory rather than a finished block, because each row calls it twice to compare
    // two separate reads.
    struct Row {
        Factory make;
        const char *name;
        const char *entities;
    } const rows[] = {
        {&DimensionArrowhead::ArchitecturalTick, "_ArchTick", "LWPOLYLINE"},
        {&DimensionArrowhead::BoxBlank, "_BoxBlank", "LINE LINE LINE LINE LINE"},
        {&DimensionArrowhead::BoxFilled, "_BoxFilled", "SOLID LINE"},
        {&DimensionArrowhead::Closed, "_Closed", "LINE LINE LINE LINE"},
        {&DimensionArrowhead::ClosedBlank, "_ClosedBlank", "LINE LINE LINE"},
        {&DimensionArrowhead::DatumFilled, "_DatumFilled", "SOLID"},
        {&DimensionArrowhead::DatumTriangle, "_DatumBlank", "LINE LINE LINE"},
        {&DimensionArrowhead::Dot, "_Dot", "LWPOLYLINE LINE"},
        {&DimensionArrowhead::DotBlank, "_DotBlank", "CIRCLE LINE"},
        {&DimensionArrowhead::DotSmall, "_DotSmall", "LWPOLYLINE"},
        {&DimensionArrowhead::DotSmallBlank, "_DotSmallBlank", "CIRCLE"},
        {&DimensionArrowhead::Integral, "_Integral", "ARC ARC"},
        {&DimensionArrowhead::None, "_None", ""},
        {&DimensionArrowhead::Oblique, "_Oblique", "LINE"},
        {&DimensionArrowhead::Open, "_Open", "LINE LINE LINE"},
        {&DimensionArrowhead::Open30, "_Open30", "LINE LINE LINE"},
        {&DimensionArrowhead::Open90, "_Open90", "LINE LINE LINE"},
        {&DimensionArrowhead::OriginIndicator, "_Origin", "CIRCLE LINE"},
        {&DimensionArrowhead::OriginIndicator2, "_Origin2", "CIRCLE CIRCLE LINE"},
    };
    for (const Row &r : rows) {
        // Adds the arrowhead's name to any failure inside the loop, where the line number alone
        // would not tell the rows apart.
        SCOPED_TRACE(r.name);
        auto block = r.make();
        EXPECT_EQ(block->Name(), r.name);
        EXPECT_EQ(block->Document(), nullptr);
        EXPECT_EQ(kinds(*block), r.entities);
        // The insert decides how the arrowhead looks.
        for (const auto &e : block->Entities().Elements()) {
            // Entities on layer "0" with ByBlock properties take layer, line type, colour and
            // weight from the insert, so one arrowhead block serves dimensions of any look.
            EXPECT_EQ(e->GetLayer()->Name(), "0");
            EXPECT_EQ(e->GetLineType()->Name(), "ByBlock");
            EXPECT_EQ(e->GetColor(), document::Color::ByBlock);
            EXPECT_EQ(e->LineWeight(), document::LineWeightType::ByBlock);
        }
        // Every read is a new record; its contents are the same.
        auto again = r.make();
        // Since each call builds a new record, changing one can't alter another dimension's
        // arrows. Code that wants both arrows to share a block has to keep the pointer and pass it
        // twice.
        EXPECT_NE(again, block);
        EXPECT_EQ(kinds(*again), kinds(*block));
    }
    // The function is called DatumTriangle but its block "_DatumBlank", so a lookup by block name
    // has to use this constant. STREQ compares the characters, not the addresses.
    EXPECT_STREQ(DimensionArrowhead::DatumBlankName, "_DatumBlank");
}

TEST(DimensionArrowhead, GeometryInTheUnitFrame)
{
    auto closed = DimensionArrowhead::Closed();
    auto lines = closed->Entities().Elements();
    auto first = std::dynamic_pointer_cast<Line>(lines[0]);
    // The tip lies at the origin and the body reaches back to x = -1, with the edges 1/6 above and
    // below at most. Inserts rely on this frame to place, turn and scale an arrowhead.
    EXPECT_EQ(first->StartPoint(), XYZ(-1, 1.0 / 6, 0));
    EXPECT_EQ(first->EndPoint(), XYZ(0, 0, 0));
    auto tail = std::dynamic_pointer_cast<Line>(lines[3]);
    EXPECT_EQ(tail->EndPoint(), XYZ(-1, 0, 0));

    auto dot = std::dynamic_pointer_cast<LwPolyline>(DimensionArrowhead::Dot()->Entities()[0]);
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->IsClosed());
    EXPECT_DOUBLE_EQ(dot->ConstantWidth(), 0.5);
    ASSERT_EQ(dot->Vertices().size(), 2u);
    EXPECT_EQ(dot->Vertices()[0].Location(), XY(-0.25, 0));
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means a half circle. Two half
    // circles of radius 0.25 drawn 0.5 wide cover everything from the centre out to radius 0.5,
    // which gives a filled dot.
    EXPECT_DOUBLE_EQ(dot->Vertices()[0].Bulge(), 1);
    EXPECT_DOUBLE_EQ(dot->Vertices()[1].Bulge(), 1);
    // The polyline of a dot spans its width: a closed pair of half circles.
    const math::BoundingBox box = dot->GetBoundingBox();
    // The box follows the path of the polyline at radius 0.25, not the outer edge of its wide
    // stroke.
    EXPECT_NEAR(box.Min().X, -0.25, 1e-12);
    EXPECT_NEAR(box.Max().X, 0.25, 1e-12);

    auto tick =
        std::dynamic_pointer_cast<LwPolyline>(DimensionArrowhead::ArchitecturalTick()->Entities()[0]);
    // A bulge of 0 keeps the segment straight; the tick gets its thickness from the constant width
    // alone.
    EXPECT_DOUBLE_EQ(tick->Vertices()[0].Bulge(), 0);
    EXPECT_DOUBLE_EQ(tick->ConstantWidth(), 0.15);

    auto box2 = std::dynamic_pointer_cast<Solid>(DimensionArrowhead::BoxFilled()->Entities()[0]);
    // The first and fourth corners are opposite ones, so together they fix a unit square centred
    // on the origin.
    EXPECT_EQ(box2->FirstCorner(), XYZ(-0.5, 0.5, 0));
    EXPECT_EQ(box2->FourthCorner(), XYZ(0.5, -0.5, 0));

    auto integral = DimensionArrowhead::Integral()->Entities().Elements();
    auto second = std::dynamic_pointer_cast<Arc>(integral[1]);
    EXPECT_EQ(second->Center(), XYZ(-0.44488802, 0.09133463, 0));
    EXPECT_DOUBLE_EQ(second->Radius(), 0.4541666700000001);
    // Angles are in radians: this arc runs from 282 to 348 degrees.
    EXPECT_DOUBLE_EQ(second->StartAngle(), 4.9218284909877905);
    EXPECT_DOUBLE_EQ(second->EndAngle(), 6.073745796984934);

    auto origin2 = DimensionArrowhead::OriginIndicator2()->Entities().Elements();
    EXPECT_DOUBLE_EQ(std::dynamic_pointer_cast<Circle>(origin2[1])->Radius(), 0.25);
}

TEST(DimensionArrowhead, DimensionsInsertArrowheadsAtTheirLineEnds)
{
    DimensionAligned d(XYZ(0, 0, 0), XYZ(10, 0, 0));
    d.SetOffset(3);
    auto open = DimensionArrowhead::Open();
    auto tick = DimensionArrowhead::ArchitecturalTick();
    // The style must have its arrows before UpdateBlock, which reads the style while it builds the
    // block.
    d.Style()->SetDimArrow1(open);
    d.Style()->SetDimArrow2(tick);
    d.UpdateBlock();
    std::vector<std::shared_ptr<Insert>> inserts;
    for (const auto &e : d.GetBlock()->Entities().Elements())
        if (auto i = std::dynamic_pointer_cast<Insert>(e)) inserts.push_back(i);
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_EQ(inserts[0]->GetBlock(), open);
    EXPECT_EQ(inserts[0]->InsertPoint(), XYZ(0, 3, 0));
    // The body of an arrowhead points towards negative x, so at the line's start it needs half a
    // turn to lie inwards; at the far end it already does and stays at 0.
    EXPECT_NEAR(inserts[0]->Rotation(), std::numbers::pi, 1e-12);
    EXPECT_EQ(inserts[1]->GetBlock(), tick);
    EXPECT_EQ(inserts[1]->InsertPoint(), XYZ(10, 3, 0));
    EXPECT_DOUBLE_EQ(inserts[1]->Rotation(), 0);
    // The insert's scale is the style's arrow size, 0.18 by default, since an arrowhead is one
    // unit long.
    EXPECT_DOUBLE_EQ(inserts[1]->XScale(), 0.18);
    // The first arrowhead's tail, carried by its insert, lies on the dimension line inside.
    const auto placed = inserts[0]->Explode();
    auto tail = std::dynamic_pointer_cast<Line>(placed[2]);
    ASSERT_NE(tail, nullptr);
    // Traces a point through the insert: the tail ends at x = -1, becomes -0.18 when scaled, 0.18
    // after the half turn, and moves to (0.18, 3) with the insertion point.
    EXPECT_NEAR(tail->EndPoint().X, 0.18, 1e-12);
    EXPECT_NEAR(tail->EndPoint().Y, 3, 1e-12);
}

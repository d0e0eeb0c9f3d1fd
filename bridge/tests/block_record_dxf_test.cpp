// DXF maps of block records, the block brackets, viewports, plot settings and layouts:
// markers, codes and values read and written through the maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/dxf_map.h"
#include "document/layout.h"
#include "entities/block.h"
#include "entities/viewport.h"

using namespace ostrel;
using namespace ostrel::document;

namespace {

// Keeps the order in which the map lists its subclasses, so the comparisons below check the order
// of the markers as well as their names.
std::vector<std::string> markers(const DxfMap &map)
{
    std::vector<std::string> names;
    for (const auto &s : map.SubClasses()) names.push_back(s.first);
    return names;
}

// The codes come in the order of the map's keys, not sorted, so a changed order fails the
// comparison too.
std::vector<int32_t> codes(const DxfMapBase &map) { return map.DxfProperties().Keys(); }

} // namespace

TEST(BlockRecordDxf, MapsHaveTheirMarkersAndCodes)
{
    // One row for a map: its name, the markers of its subclasses in order, and the full code list
    // of the subclass that the type adds itself.
    struct Case {
        const char *name;
        DxfMap map;
        std::vector<std::string> markers;
        const char *own;
        std::vector<int32_t> ownCodes;
    };
    const Case cases[] = {
        {"BLOCK", DxfMap::Create<entities::Block>(), {"AcDbEntity", "AcDbBlockBegin"},
         "AcDbBlockBegin", {2, 3, 10, 20, 30, 70, 71, 1, 4}},
        {"ENDBLK", DxfMap::Create<entities::BlockEnd>(), {"AcDbEntity", "AcDbBlockEnd"},
         "AcDbBlockEnd", {}},
        {"BLOCK_RECORD", DxfMap::Create<BlockRecord>(),
         {"AcDbSymbolTableRecord", "AcDbBlockTableRecord"}, "AcDbBlockTableRecord",
         {340, 280, 281, 310, 70, 2}},
        {"LAYOUT", DxfMap::Create<Layout>(), {"AcDbPlotSettings", "AcDbLayout"}, "AcDbLayout",
         {1, 70, 71, 10, 20, 11, 21, 12, 22, 32, 13, 23, 33, 14, 24, 34, 15, 25, 35, 16, 26,
          36, 17, 27, 37, 76, 146, 330, 331, 345, 346}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.map.Name(), c.name);
        EXPECT_EQ(markers(c.map), c.markers) << c.name;
        const DxfClassMap *own = c.map.FindSubClass(c.own);
        // Stops the test before the pointer is dereferenced below.
        ASSERT_TRUE(own) << c.name;
        EXPECT_EQ(codes(*own), c.ownCodes) << c.name;
    }

    DxfMap viewport = DxfMap::Create<entities::Viewport>();
    EXPECT_EQ(markers(viewport), (std::vector<std::string>{"AcDbEntity", "AcDbViewport"}));
    const DxfClassMap &vp = *viewport.FindSubClass("AcDbViewport");
    // For the viewport a selection of codes is checked for presence, not the complete list or its
    // order.
    for (int32_t code : {10, 40, 41, 69, 68, 12, 50, 51, 90, 340, 281, 79, 170, 348, 63, 421})
        EXPECT_TRUE(vp.DxfProperties().ContainsKey(code)) << code;
    EXPECT_FALSE(vp.DxfProperties().ContainsKey(331)); // frozen layers are handled by the files

    DxfMap plot = DxfMap::Create<PlotSettings>();
    EXPECT_EQ(plot.Name(), "PLOTSETTINGS");
    const DxfClassMap &ps = *plot.FindSubClass("AcDbPlotSettings");
    EXPECT_EQ(ps.DxfProperties().At(333).ReferenceType(), DxfReferenceType::Ignored);
    // Reads through the getter from a fresh PlotSettings. The flags arrive as an EnumValue that
    // holds the plain number, 688 = 512 + 128 + 32 + 16.
    EXPECT_EQ(ps.DxfProperties().At(70).GetValue(PlotSettings()).Get<EnumValue>().Value, 688);
}

TEST(BlockRecordDxf, ValuesTravelThroughTheMaps)
{
    entities::Block block;
    DxfMap map = DxfMap::Create<entities::Block>();
    const DxfClassMap &own = *map.FindSubClass("AcDbBlockBegin");
    // The property is looked up by its code, and the setter gets the code again because several
    // codes can share one value: 10, 20 and 30 are separate keys for the base point, and 10 sets
    // its X.
    own.DxfProperties().At(2).SetValue(2, block, DxfValue(std::string("Door")));
    own.DxfProperties().At(10).SetValue(10, block, DxfValue(2.5));
    // The raw 16-bit number is turned into the flag enumeration, where 1 is Anonymous.
    own.DxfProperties().At(70).SetValue(70, block, DxfValue(int16_t(1)));
    EXPECT_EQ(block.Name(), "Door");
    EXPECT_EQ(block.BasePoint().X, 2.5);
    EXPECT_EQ(block.Flags(), entities::BlockTypeFlags::Anonymous);

    entities::Viewport viewport;
    DxfMap vmap = DxfMap::Create<entities::Viewport>();
    const DxfClassMap &vp = *vmap.FindSubClass("AcDbViewport");
    vp.DxfProperties().At(40).SetValue(40, viewport, DxfValue(12.0));
    EXPECT_EQ(viewport.Width(), 12.0);
    // Only the angle mark of code 51 is checked here, not a conversion of its value.
    EXPECT_EQ(vp.DxfProperties().At(51).ReferenceType(), DxfReferenceType::IsAngle);

    Layout layout;
    DxfMap lmap = DxfMap::Create<Layout>();
    const DxfClassMap &lo = *lmap.FindSubClass("AcDbLayout");
    lo.DxfProperties().At(1).SetValue(1, layout, DxfValue(std::string("Sheet")));
    lo.DxfProperties().At(71).SetValue(71, layout, DxfValue(int32_t(3)));
    EXPECT_EQ(layout.Name(), "Sheet");
    EXPECT_EQ(layout.TabOrder(), 3);
    // The layout's map also carries the plot settings subclass, and its getters work on the Layout
    // object itself. Nothing was set for code 4, so the paper name read here is the default of a
    // new layout.
    const DxfClassMap &ps = *lmap.FindSubClass("AcDbPlotSettings");
    EXPECT_EQ(ps.DxfProperties().At(4).GetValue(layout).ToString(),
              "ISO_A4_(210.00_x_297.00_MM)");
}

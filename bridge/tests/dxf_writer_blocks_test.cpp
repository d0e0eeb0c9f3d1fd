/*
 * Writes small documents to DXF with Write, splits the result into code and value groups, and
 * checks what blocks and layouts leave in the BLOCKS, ENTITIES, OBJECTS and TABLES sections. Both
 * tests narrow the output step by step, from file to section to record, and then compare groups by
 * value. Handles tie the objects in memory to their records, so they are formatted the way the
 * file holds them. Group codes repeat between subclasses, so a record is cut at a 100 marker where
 * the position or meaning of a code depends on it.
 */
#include <gtest/gtest.h>

#include "document/block_record.h"
#include "document/layout.h"
#include "document/plot_settings.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "entities/block.h"
#include "entities/line.h"
#include "entities/viewport.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// Handles are compared as upper-case hex without prefix or leading zeros: 255 becomes FF. Sixteen
// digits and the terminator are the longest result and fit the buffer.
std::string hex(uint64_t h)
{
    char b[20];
    snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
    return b;
}

// The result starts with the marker itself, so index 1 is the first group behind it. A missing
// marker gives an empty vector.
std::vector<Group> From(const std::vector<Group> &record, const Group &from)
{
    return std::vector<Group>(std::find(record.begin(), record.end(), from), record.end());
}

} // namespace

TEST(DxfWriterBlocks, SpacesGoToEntitiesAndBlocksAreWrittenInPlace)
{
    for (const auto version : {ACadVersion::AC1015, ACadVersion::AC1012}) {
        auto doc = std::make_shared<document::CadDocument>(version);
        auto model = doc->ModelSpace();
        auto line = std::make_shared<entities::Line>();
        model->Entities().Add(line);
        auto part = std::make_shared<document::BlockRecord>("PART");
        doc->BlockRecords()->Add(part);
        part->Entities().Add(std::make_shared<entities::Line>());
        part->SetIsUnloaded(true);
        part->BlockEntity()->SetComments("a part");

        const auto groups = Groups(Write(doc).bytes);
        const auto blocks = Section(groups, "BLOCKS");
        std::vector<std::string> order;
        for (const auto &g : blocks)
            if (g.code == 0) order.push_back(g.value);
        // The two empty pairs belong to the model and paper space. The model space does hold a
        // line, but that goes to ENTITIES; only PART keeps its line between BLOCK and ENDBLK.
        EXPECT_EQ(order, (std::vector<std::string>{"BLOCK", "ENDBLK", "BLOCK", "ENDBLK", "BLOCK",
                                                   "LINE", "ENDBLK"}));
        const auto entities = Section(groups, "ENTITIES");
        const auto lines = Records(entities, "LINE");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(std::find(lines[0].begin(), lines[0].end(), Group{5, hex(line->Handle())}),
                  lines[0].end());
        EXPECT_NE(std::find(lines[0].begin(), lines[0].end(), Group{67, "0"}), lines[0].end());

        const auto partBlock = Records(blocks, "BLOCK").at(2);
        const std::vector<Group> head = From(partBlock, Group{100, "AcDbBlockBegin"});
        // The unloaded state shows up as group 71, from AC1015 on; group 70 stays 0 in both
        // versions.
        std::vector<Group> expected{{100, "AcDbBlockBegin"}, {2, "PART"}, {70, "0"}};
        if (version >= ACadVersion::AC1015) expected.push_back({71, "1"});
        for (const Group &g : std::vector<Group>{{10, "0"}, {20, "0"}, {30, "0"}, {3, "PART"}, {4, "a part"}})
            expected.push_back(g);
        EXPECT_EQ(head, expected);
        const auto end = Records(blocks, "ENDBLK").at(0);
        EXPECT_EQ(From(end, Group{100, "AcDbEntity"}),
                  (std::vector<Group>{{100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"}}));
    }
}

TEST(DxfWriterBlocks, LayoutsAndPlotSettings)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto layout = doc->PaperSpace()->GetLayout();
    layout->SetNumeratorScale(1);
    layout->SetDenominatorScale(50);
    layout->SetUnprintableMargin(document::PaperMargin(1, 2, 3, 4));
    layout->SetLayoutFlags(document::LayoutFlags::LimitsChecking);

    const auto objects = Section(Groups(Write(doc).bytes), "OBJECTS");
    std::vector<Group> record;
    for (const auto &r : Records(objects, "LAYOUT"))
        if (std::find(r.begin(), r.end(), Group{5, hex(layout->Handle())}) != r.end()) record = r;
    ASSERT_FALSE(record.empty());
    const auto settings = From(record, Group{100, "AcDbPlotSettings"});
    // The first match wins, which matters because settings runs to the end of the record and takes
    // in the AcDbLayout groups too.
    auto at = [&](int code) {
        for (const auto &g : settings)
            if (g.code == code) return g.value;
        return std::string("(none)");
    };
    EXPECT_EQ(at(40) + "," + at(41) + "," + at(42) + "," + at(43), "1,2,3,4");
    // Group 147 is the quotient of the two scale values: 1 / 50 = 0.02.
    EXPECT_EQ(at(142) + "," + at(143) + "," + at(147), "1,50,0.02");
    const auto own = From(record, Group{100, "AcDbLayout"});
    ASSERT_GE(own.size(), 3u);
    EXPECT_EQ(own[1], (Group{1, "Layout1"}));
    EXPECT_EQ(own[2], (Group{70, "2"}));
    EXPECT_NE(std::find(own.begin(), own.end(), Group{330, hex(doc->PaperSpace()->Handle())}),
              own.end());
    // The layout of the paper space names its paper viewport as the last active one.
    if (auto viewport = layout->LastActiveViewport()) {
        EXPECT_NE(std::find(own.begin(), own.end(), Group{331, hex(viewport->Handle())}), own.end());
    }

    const auto tables = Section(Groups(Write(doc).bytes), "TABLES");
    for (const auto &r : Records(tables, "BLOCK_RECORD"))
        if (std::find(r.begin(), r.end(), Group{2, "*Paper_Space"}) != r.end()) {
            EXPECT_NE(std::find(r.begin(), r.end(), Group{340, hex(layout->Handle())}), r.end());
        }
    dxf::DxfWriterConfiguration noOptional;
    noOptional.WriteOptionalValues = false;
    // Groups 280 and 281 of a block record count as optional values, so this configuration must
    // leave them out.
    for (const auto &r : Records(Section(Groups(Write(doc, false, noOptional).bytes), "TABLES"), "BLOCK_RECORD")) {
        EXPECT_FALSE(HasCode(r, 280));
        EXPECT_FALSE(HasCode(r, 281));
    }
}

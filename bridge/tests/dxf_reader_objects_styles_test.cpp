// Multileader styles through the OBJECTS reader and the names of table-style cell styles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/multileader_style.h"
#include "document/table_style.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/cad_table_templates.h"
#include "objects_read_support.h"

namespace {

using namespace objects_test;

// Each test hands the OBJECTS reader one hand-written record, runs the read, and then looks up the
// resulting template by the record's handle. Handles in the groups are hexadecimal text, so group
// 5 with "2F" is fetched as 0x2F. References to other objects stay on the template as numbers,
// while plain values are already set on the typed object behind it. Both tests end by requiring
// that no message of type None was recorded, which is how an untaken group would show.
TEST(DxfReaderMLeaderStyle, ReferencesAreHandlesAndTheRestGoesToTheMap)
{
    ObjectsRead read({{0, "MLEADERSTYLE"}, {5, "2F"}, {330, "F"}, {100, "AcDbMLeaderStyle"}, {179, "2"},
                      {170, "1"}, {90, "3"}, {340, "14"}, {3, "Callout"}, {341, "1A"}, {342, "11"},
                      {45, "3.5"}, {141, "90"}, {343, "1B"}, {300, "note"}, {271, "1"}});
    read.run();
    auto tmpl = read.get<io::CadMLeaderStyleTemplate>(0x2F);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(0xF));
    EXPECT_EQ(tmpl->LeaderLineTypeHandle, std::optional<uint64_t>(0x14));
    EXPECT_EQ(tmpl->ArrowheadHandle, std::optional<uint64_t>(0x1A));
    EXPECT_EQ(tmpl->MTextStyleHandle, std::optional<uint64_t>(0x11));
    EXPECT_EQ(tmpl->BlockContentHandle, std::optional<uint64_t>(0x1B));
    const auto &style = *tmpl->Typed();
    EXPECT_EQ(style.ContentType(), document::LeaderContentType::Block);
    EXPECT_EQ(style.MaxLeaderSegmentsPoints(), 3);
    EXPECT_EQ(style.Description(), "Callout");
    EXPECT_EQ(style.TextHeight(), 3.5);
    // The record gives the rotation in degrees and the style holds radians: 90 becomes pi / 2. The
    // conversion is floating point, hence the tolerance instead of an exact comparison.
    EXPECT_NEAR(style.BlockContentRotation(), M_PI / 2, 1e-12);
    EXPECT_EQ(style.DefaultTextContents(), "note");
    // 179 and every other group are taken: nothing is reported.
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

TEST(DxfReaderTableStyle, CellStylesKeepTheirNames)
{
    // Each group 7 opens a new cell style, and a 300 names the one that is open. The three 7
    // groups therefore give three styles, and the last has no 300 before the record ends.
    ObjectsRead read({{0, "TABLESTYLE"}, {5, "20"}, {100, "AcDbTableStyle"}, {7, "Standard"}, {300, "_TITLE"},
                      {140, "1"}, {7, "Standard"}, {300, "Body"}, {140, "2"}, {7, "Standard"}, {140, "3"}});
    read.run();
    auto tmpl = read.get<io::CadTableStyleTemplate>(0x20);
    ASSERT_TRUE(tmpl);
    ASSERT_EQ(tmpl->CellStyleTemplates.size(), 3u);
    EXPECT_EQ(tmpl->CellStyleTemplates[0]->GetCellStyle().Name, std::optional<std::string>("_TITLE"));
    EXPECT_EQ(tmpl->CellStyleTemplates[1]->GetCellStyle().Name, std::optional<std::string>("Body"));
    // The name stays unset, neither an empty string nor "Body" carried over from the style before.
    EXPECT_FALSE(tmpl->CellStyleTemplates[2]->GetCellStyle().Name);
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

} // namespace

/*
 * Checks how text-like entities are written, group by group, and how the result changes with the
 * file version and the optional-values setting. EntitiesOf queues the given entities and runs the
 * entities section writer alone; Records splits the body, and From cuts a record at a marker so
 * that its tail can be compared. The same entity object is often written several times under
 * different settings, so the differences come from the settings and not from the entity.
 */
#include <gtest/gtest.h>

#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "entities/attribute.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

std::vector<Group> EntitiesOf(const std::vector<std::shared_ptr<entities::Entity>> &list,
                              ACadVersion version = ACadVersion::AC1032,
                              const dxf::DxfWriterConfiguration &config = {})
{
    // A new document is made for every call. The entities are not added to it but only queued in
    // the holder, in list order, which is also the order in which the tests expect the records.
    auto doc = NewDocument(version);
    io::CadObjectHolder holder;
    for (const auto &e : list) holder.Entities.push(e);
    return SectionBody<dxf::DxfEntitiesSectionWriter>(*doc, holder, config);
}

// The groups from the first group `from` on.
std::vector<Group> From(const std::vector<Group> &record, const Group &from)
{
    // Starts at the first match and gives an empty list when there is none.
    return std::vector<Group>(std::find(record.begin(), record.end(), from), record.end());
}

// Drops the values, for tests that fix only which groups appear and in what order.
std::vector<int> Codes(const std::vector<Group> &groups)
{
    std::vector<int> out;
    for (const auto &g : groups) out.push_back(g.code);
    return out;
}

} // namespace

TEST(DxfWriterTexts, TextGroupsAndOptionalOnes)
{
    auto text = std::make_shared<entities::TextEntity>();
    text->SetValue("Hi");
    text->SetHeight(2.5);
    auto turned = std::make_shared<entities::TextEntity>();
    turned->SetWidthFactor(0.8);
    turned->SetRotation(M_PI / 2);
    turned->SetVerticalAlignment(entities::TextVerticalAlignmentType::Top);

    const auto body = EntitiesOf({text, turned});
    const auto records = Records(body, "TEXT");
    ASSERT_EQ(records.size(), 2u);
    // An unturned text of normal width has neither 50 nor 41, and default alignment leaves out 72
    // and 73. The closing 100 is the second AcDbText marker, after which only the vertical
    // alignment would follow.
    const std::vector<int> plain{100, 1, 10, 20, 30, 40, 7, 11, 21, 31, 210, 220, 230, 100};
    EXPECT_EQ(Codes(From(records[0], Group{100, "AcDbText"})), plain);
    const auto second = From(records[1], Group{100, "AcDbText"});
    EXPECT_NE(std::find(second.begin(), second.end(), Group{41, "0.8"}), second.end());
    EXPECT_NE(std::find(second.begin(), second.end(), Group{50, "90"}), second.end());
    EXPECT_EQ(second.back(), (Group{73, "3"}));

    dxf::DxfWriterConfiguration noOptional;
    // The turned text has a width factor and an alignment that differ from the defaults, yet 41
    // and 73 go: the setting drops optional groups whatever their value. The style name in group 7
    // is not optional and stays.
    noOptional.WriteOptionalValues = false;
    const auto bare = Records(EntitiesOf({turned}, ACadVersion::AC1032, noOptional), "TEXT").at(0);
    EXPECT_FALSE(HasCode(bare, 41));
    EXPECT_FALSE(HasCode(bare, 11));
    EXPECT_FALSE(HasCode(bare, 73));
    EXPECT_TRUE(HasCode(bare, 7));
}

TEST(DxfWriterTexts, AttributesByVersion)
{
    auto attribute = std::make_shared<entities::AttributeEntity>();
    attribute->SetTag("TAG");
    attribute->SetAttributeType(entities::AttributeType::MultiLine);
    attribute->SetVerticalAlignment(entities::TextVerticalAlignmentType::Middle);
    attribute->SetMText(std::make_shared<entities::MText>("inner"));
    auto definition = std::make_shared<entities::AttributeDefinition>();
    definition->SetTag("DEF");
    definition->SetPrompt("Value?");

    const auto older = Records(EntitiesOf({attribute}, ACadVersion::AC1027), "ATTRIB").at(0);
    // Attributes carry the vertical alignment in 74, not in 73 as TEXT does. In AC1027 the record
    // ends there, although the attribute is multiline and has an inner MText.
    const std::vector<Group> olderTail{{100, "AcDbAttribute"}, {2, "TAG"}, {70, "0"}, {73, "0"},
                                       {74, "2"}};
    EXPECT_EQ(From(older, Group{100, "AcDbAttribute"}), olderTail);
    EXPECT_EQ(std::count(older.begin(), older.end(), Group{100, "AcDbText"}), 1);

    const auto newer = From(Records(EntitiesOf({attribute}), "ATTRIB").at(0), Group{74, "2"});
    // Guards the fixed positions up to index 7 that are read below. Index 0 is the 74 group
    // itself.
    ASSERT_GE(newer.size(), 8u);
    EXPECT_EQ(newer[1], (Group{71, "2"}));
    EXPECT_EQ(newer[2], (Group{72, "0"}));
    EXPECT_EQ(newer[6], (Group{101, "Embedded Object"}));
    EXPECT_EQ(newer[7].code, 10);
    // The inner MText follows the embedded object marker directly with its insertion point,
    // without the subclass marker a free-standing MTEXT has.
    EXPECT_EQ(std::count(newer.begin(), newer.end(), Group{100, "AcDbMText"}), 0);
    EXPECT_NE(std::find(newer.begin(), newer.end(), Group{1, "inner"}), newer.end());

    const auto def = Records(EntitiesOf({definition}), "ATTDEF").at(0);
    // The prompt comes before the tag. No 74 follows, since the alignment was left at its default.
    const std::vector<Group> defTail{{100, "AcDbAttributeDefinition"}, {3, "Value?"}, {2, "DEF"},
                                     {70, "0"}, {73, "0"}};
    EXPECT_EQ(From(def, Group{100, "AcDbAttributeDefinition"}), defTail);
}

TEST(DxfWriterTexts, MTextPiecesBackgroundAndColumns)
{
    std::string value;
    // 600 letters are more than one group takes: the text is cut into pieces of 250, 250 and 100,
    // where the leading ones use code 3 and the last one code 1.
    for (int i = 0; i < 600; ++i) value += char('a' + i % 26);
    auto mtext = std::make_shared<entities::MText>(value);
    mtext->SetBackgroundFillFlags(entities::BackgroundFillFlags(1));
    mtext->SetBackgroundColor(document::Color(int16_t(5)));
    auto columns = std::make_shared<entities::TextColumnData>();
    columns->SetColumnType(entities::ColumnType(1));
    columns->ColumnCount = 2;
    columns->Heights = {3, 4};
    mtext->SetColumnData(columns);

    const auto record = Records(EntitiesOf({mtext}), "MTEXT").at(0);
    std::vector<std::pair<int, size_t>> pieces;
    for (const auto &g : record)
        if (g.code == 1 || g.code == 3) pieces.emplace_back(g.code, g.value.size());
    EXPECT_EQ(pieces, (std::vector<std::pair<int, size_t>>{{3, 250}, {3, 250}, {1, 100}}));
    EXPECT_NE(std::find(record.begin(), record.end(), Group{90, "1"}), record.end());
    EXPECT_NE(std::find(record.begin(), record.end(), Group{63, "5"}), record.end());
    // The background has an index colour, so 63 holds it and no true colour group 421 is written.
    EXPECT_FALSE(HasCode(record, 421));
    EXPECT_TRUE(HasCode(record, 441));
    // The column heights close the record, one group 46 per column in the order of the list.
    EXPECT_EQ(record[record.size() - 2], (Group{46, "3"}));
    EXPECT_EQ(record.back(), (Group{46, "4"}));

    // In AC1015 the same entity loses its background fill and its columns, with no embedded object
    // in their place.
    const auto old = Records(EntitiesOf({mtext}, ACadVersion::AC1015), "MTEXT").at(0);
    EXPECT_FALSE(HasCode(old, 46));
    EXPECT_FALSE(HasCode(old, 90));
    EXPECT_FALSE(HasCode(old, 101));
}

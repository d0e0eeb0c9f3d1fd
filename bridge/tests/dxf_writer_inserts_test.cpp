// Block references with their attributes, shapes, geometric tolerances, entities that cannot be
// written, and long multi-line texts.
#include <gtest/gtest.h>

#include "document/block_record.h"
#include "document/dimension_style.h"
#include "document/extended_data.h"
#include "document/text_style.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "entities/attribute.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/polyline.h"
#include "entities/shape.h"
#include "entities/tolerance.h"
#include "entities/unknown_entity.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// Result of writing one entities section: the groups in file order, and the notices the writer
// raised on the way.
struct Body {
    std::vector<Group> groups;
    std::vector<std::string> messages;
};

// Queues just the listed entities, in list order, and runs the entities section writer alone, so a
// test sees no other sections. The tests add the entities to model space first, since the records
// are compared with the handles they have in the document.
Body EntitiesOf(document::CadDocument &doc,
                const std::vector<std::shared_ptr<entities::Entity>> &list,
                const dxf::DxfWriterConfiguration &config = {})
{
    Body out;
    io::CadObjectHolder holder;
    for (const auto &e : list) holder.Entities.push(e);
    out.groups = SectionBody<dxf::DxfEntitiesSectionWriter>(doc, holder, config, &out.messages);
    return out;
}

// Drops the values so that a test can compare which groups a record has, and in what order, in a
// single expectation.
std::vector<int> Codes(const std::vector<Group> &groups)
{
    std::vector<int> out;
    for (const auto &g : groups) out.push_back(g.code);
    return out;
}

// The groups after the record's kind marker `marker`.
std::vector<Group> After(const std::vector<Group> &record, const std::string &marker)
{
    // The marker group itself is skipped. A record without the marker gives an empty list, so a
    // test that indexes the result depends on the marker being there.
    auto it = std::find(record.begin(), record.end(), Group{100, marker});
    return it == record.end() ? std::vector<Group>{} : std::vector<Group>(it + 1, record.end());
}

// Formats a handle the way the file spells it, in upper case without leading zeros, so 255 becomes
// FF. The longest 64-bit value needs 16 digits and a terminator, which fits the 20 bytes.
std::string Hex(uint64_t handle)
{
    char b[20];
    snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(handle));
    return b;
}

} // namespace

// The extended data of a polyline or an insert ends its own record: none lands on the vertices,
// attributes or SEQEND that follow it.
TEST(DxfWriterInserts, CompositeExtendedDataEndsTheOwnersRecord)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto block = std::make_shared<document::BlockRecord>("DOOR");
    doc->BlockRecords()->Add(block);
    auto polyline = std::make_shared<entities::Polyline3D>();
    for (int i = 0; i < 2; ++i) polyline->Vertices().Add(std::make_shared<entities::Vertex3D>(math::XYZ{double(i), 0, 0}));
    auto insert = std::make_shared<entities::Insert>(block);
    auto attribute = std::make_shared<entities::AttributeEntity>();
    attribute->SetTag("T");
    insert->Attributes().Add(attribute);
    auto plain = std::make_shared<entities::Insert>(block);
    // Three cases in one list: an owner with vertices, one with attributes, and an insert with
    // nothing after it.
    const std::vector<std::shared_ptr<entities::Entity>> owners{polyline, insert, plain};
    for (const auto &owner : owners) {
        doc->ModelSpace()->Entities().Add(owner);
        owner->ExtendedData().Add("KV").Records.push_back(std::make_shared<document::ExtendedDataInteger16>(7));
    }
    const auto body = EntitiesOf(*doc, owners).groups;
    std::vector<std::string> order;
    // Reduces the section to record names, with a mark wherever extended data begins (code 1001).
    // The place of the mark tells which record holds the data: between POLYLINE and the first
    // VERTEX it belongs to the polyline.
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i].code == 0) order.push_back(body[i].value);
        if (body[i].code == 1001) order.push_back("xdata");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"POLYLINE", "xdata", "VERTEX", "VERTEX", "SEQEND", "INSERT", "xdata",
                                               "ATTRIB", "SEQEND", "INSERT", "xdata"}));
    const auto records = Records(body, "INSERT");
    ASSERT_EQ(records.size(), 2u);
    // The flag 66 still comes before the extended data, which closes the record with the
    // application name (1001) and the integer 7 (1070).
    EXPECT_EQ(Codes(After(records[0], "AcDbBlockReference")),
              (std::vector<int>{2, 10, 20, 30, 41, 42, 43, 50, 70, 71, 44, 45, 210, 220, 230, 66, 1001, 1070}));
}

TEST(DxfWriterInserts, InsertWithAttributesWritesThemAndItsSeqend)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto block = std::make_shared<document::BlockRecord>("DOOR");
    doc->BlockRecords()->Add(block);
    auto layer = std::make_shared<document::Layer>("Doors");
    doc->Layers()->Add(layer);

    auto insert = std::make_shared<entities::Insert>(block);
    insert->SetInsertPoint({5, 6, 0});
    // Angles are set in radians and written in degrees, so this quarter turn is expected as 90 in
    // group 50.
    insert->SetRotation(M_PI / 2);
    insert->SetColumnSpacing(7); // written even for a single reference
    for (const char *tag : {"WIDTH", "MAKER"}) {
        auto attribute = std::make_shared<entities::AttributeEntity>();
        attribute->SetTag(tag);
        attribute->SetValue(std::string(tag) + "-value");
        insert->Attributes().Add(attribute);
    }
    doc->ModelSpace()->Entities().Add(insert);
    insert->SetLayer(layer);
    // This second insert has no attributes and follows the first, so it shows both where the
    // SEQEND stops and what a bare reference leaves out.
    auto plain = std::make_shared<entities::Insert>(block);
    doc->ModelSpace()->Entities().Add(plain);

    const auto body = EntitiesOf(*doc, {insert, plain}).groups;
    const auto records = Records(body, "INSERT");
    ASSERT_EQ(records.size(), 2u);
    const auto own = After(records[0], "AcDbBlockReference");
    // The full code list is compared first because the checks below pick groups by position: index
    // 7 is the rotation, 8 and 9 are the column and row counts, and 10 is the column spacing.
    EXPECT_EQ(Codes(own), (std::vector<int>{2, 10, 20, 30, 41, 42, 43, 50, 70, 71, 44, 45, 210,
                                            220, 230, 66}));
    EXPECT_EQ(own[0], (Group{2, "DOOR"}));
    EXPECT_EQ(own[7], (Group{50, "90"}));
    EXPECT_EQ(own[8], (Group{70, "1"}));
    EXPECT_EQ(own[9], (Group{71, "1"}));
    EXPECT_EQ(own[10], (Group{44, "7"}));
    // Group 66 announces that attribute records follow, and it is the last group of the insert's
    // own part.
    EXPECT_EQ(own.back(), (Group{66, "1"}));

    // INSERT, ATTRIB, ATTRIB, SEQEND, then the next record.
    std::vector<std::string> order;
    for (const auto &g : body)
        if (g.code == 0) order.push_back(g.value);
    EXPECT_EQ(order, (std::vector<std::string>{"INSERT", "ATTRIB", "ATTRIB", "SEQEND", "INSERT"}));
    const auto attribs = Records(body, "ATTRIB");
    EXPECT_NE(std::find(attribs[0].begin(), attribs[0].end(), Group{2, "WIDTH"}), attribs[0].end());
    EXPECT_NE(std::find(attribs[1].begin(), attribs[1].end(), Group{2, "MAKER"}), attribs[1].end());

    // The SEQEND is a record in its own right with five groups: its name, its handle, its owner,
    // the entity marker and a layer. The handle must be the one held by the attribute collection,
    // and the owner is the insert, not the last attribute.
    const auto seqend = Records(body, "SEQEND").at(0);
    ASSERT_EQ(seqend.size(), 5u);
    EXPECT_EQ(seqend[1].code, 5);
    EXPECT_EQ(seqend[1].value, Hex(insert->Attributes().Seqend()->Handle()));
    EXPECT_EQ(seqend[2], (Group{330, Hex(insert->Handle())}));
    EXPECT_EQ(seqend[3], (Group{100, "AcDbEntity"}));
    EXPECT_EQ(seqend[4].code, 8);

    // Without attributes: neither 66 nor a SEQEND.
    EXPECT_FALSE(HasCode(records[1], 66));
}

// An insert with more than one column or row changes its kind marker to AcDbMInsertBlock, but its
// record is still named INSERT, which is why the record is looked up by that name.
TEST(DxfWriterInserts, MultipleInsertKeepsItsRecordName)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1018);
    auto block = std::make_shared<document::BlockRecord>("GRID");
    doc->BlockRecords()->Add(block);
    auto insert = std::make_shared<entities::Insert>(block);
    insert->SetColumnCount(3);
    insert->SetRowCount(2);
    insert->SetColumnSpacing(10);
    insert->SetRowSpacing(5);
    doc->ModelSpace()->Entities().Add(insert);

    const auto record = Records(EntitiesOf(*doc, {insert}).groups, "INSERT").at(0);
    const auto own = After(record, "AcDbMInsertBlock");
    // Guards the indexing below, as a missing marker would leave the list empty.
    ASSERT_FALSE(own.empty());
    // The counts and spacings sit at the same positions as in a single reference: 70 and 71 for
    // columns and rows, 44 and 45 for their spacings. Four different numbers make a swap of rows
    // and columns show up.
    EXPECT_EQ(own[8], (Group{70, "3"}));
    EXPECT_EQ(own[9], (Group{71, "2"}));
    EXPECT_EQ(own[10], (Group{44, "10"}));
    EXPECT_EQ(own[11], (Group{45, "5"}));
}

TEST(DxfWriterInserts, ShapeAndToleranceGroups)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto shapes = std::make_shared<document::TextStyle>("LTSHAPES");
    shapes->SetFilename("ltypeshp.shx");
    // Marks the style as a shape file, not a text font; the shape below refers to this style.
    shapes->SetFlags(document::StyleFlags::IsShape);
    doc->TextStyles()->Add(shapes);

    auto shape = std::make_shared<entities::Shape>(shapes);
    shape->SetInsertionPoint({1, 2, 0});
    shape->SetSize(2.5);
    shape->SetRotation(M_PI);
    // A negative angle is brought into the range of a full turn when written: minus 90 degrees
    // becomes 270.
    shape->SetObliqueAngle(-M_PI / 2);
    auto bare = std::make_shared<entities::Shape>();
    auto tolerance = std::make_shared<entities::Tolerance>();
    tolerance->SetDirection({1, 0, 0});
    tolerance->SetText("{\\Fgdt;j}%%v0.1");
    auto empty = std::make_shared<entities::Tolerance>();
    for (auto e : std::vector<std::shared_ptr<entities::Entity>>{shape, bare, tolerance, empty})
        doc->ModelSpace()->Entities().Add(e);

    dxf::DxfWriterConfiguration config;
    // Shapes are written only with this option on; under the default configuration they are left
    // out with a notice, as the test of left-out entities shows.
    config.WriteShapes = true;
    const auto body = EntitiesOf(*doc, {shape, bare, tolerance, empty}, config).groups;
    const auto shapeRecords = Records(body, "SHAPE");
    ASSERT_EQ(shapeRecords.size(), 2u);
    const auto own = After(shapeRecords[0], "AcDbShape");
    EXPECT_EQ(Codes(own),
              (std::vector<int>{39, 10, 20, 30, 40, 2, 50, 41, 51, 210, 220, 230}));
    // Group 2 carries the name of the style the shape was given, LTSHAPES.
    EXPECT_EQ(own[5], (Group{2, "LTSHAPES"}));
    EXPECT_EQ(own[6], (Group{50, "180"}));
    EXPECT_EQ(own[8], (Group{51, "270"}));
    // A shape without a style keeps every other group.
    EXPECT_EQ(Codes(After(shapeRecords[1], "AcDbShape")),
              (std::vector<int>{39, 10, 20, 30, 40, 50, 41, 51, 210, 220, 230}));

    const auto tolerances = Records(body, "TOLERANCE");
    ASSERT_EQ(tolerances.size(), 2u);
    const auto fcf = After(tolerances[0], "AcDbFcf");
    EXPECT_EQ(Codes(fcf), (std::vector<int>{3, 10, 20, 30, 11, 21, 31, 210, 220, 230, 1}));
    // No dimension style was set on the tolerance, so the name written is Standard.
    EXPECT_EQ(fcf[0], (Group{3, "Standard"}));
    // The formatting codes in the text pass through unchanged, and the text comes last, after the
    // normal.
    EXPECT_EQ(fcf.back(), (Group{1, "{\\Fgdt;j}%%v0.1"}));
    // An empty tolerance text writes no group 1 at all, so the record ends with the last normal
    // component.
    EXPECT_EQ(After(tolerances[1], "AcDbFcf").back().code, 230);
}

// Leaving out an entity must neither stop the section nor pass silently: the line after the two
// unwritable entities is still written, and each omission gives one notice.
TEST(DxfWriterInserts, EntitiesThatAreLeftOutAreReported)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    auto dxfClass = std::make_shared<document::DxfClass>();
    dxfClass->DxfName = "ACME_GADGET";
    dxfClass->CppClassName = "AcmeGadget";
    // This entity has only a class and no kept groups, so there is nothing to write for it.
    auto unknown = std::make_shared<entities::UnknownEntity>(dxfClass);
    auto shape = std::make_shared<entities::Shape>();
    auto line = std::make_shared<entities::Line>();
    for (auto e : std::vector<std::shared_ptr<entities::Entity>>{unknown, shape, line})
        doc->ModelSpace()->Entities().Add(e);

    const auto out = EntitiesOf(*doc, {unknown, shape, line});
    EXPECT_EQ(Records(out.groups, "ACME_GADGET").size(), 0u);
    EXPECT_EQ(Records(out.groups, "SHAPE").size(), 0u);
    EXPECT_EQ(Records(out.groups, "LINE").size(), 1u);
    // Notices come in the order of the entities, so the unknown entity is the first and the shape
    // the second.
    ASSERT_EQ(out.messages.size(), 2u);
    EXPECT_NE(out.messages[0].find("ACME_GADGET"), std::string::npos) << out.messages[0];
    // Notices give handles in decimal, unlike the hexadecimal form used in the file.
    EXPECT_NE(out.messages[0].find(std::to_string(unknown->Handle())), std::string::npos);
    EXPECT_NE(out.messages[1].find("Shape with handle " + std::to_string(shape->Handle())),
              std::string::npos)
        << out.messages[1];
}

TEST(DxfWriterInserts, LongMultiLineTextIsCutInCharactersNotBytes)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1032);
    std::string value;
    // Every third character is a euro sign of three bytes and the others take two, so 600
    // characters make 200 * 3 + 400 * 2 = 1400 bytes. Cutting at every 250 bytes would give six
    // pieces, with the third ending inside a euro sign (107 * 7 = 749, plus one byte).
    for (int i = 0; i < 600; ++i) value += i % 3 ? "\xC3\xA4" : "\xE2\x82\xAC"; // ä and €
    auto mtext = std::make_shared<entities::MText>(value);
    doc->ModelSpace()->Entities().Add(mtext);

    const auto record = Records(EntitiesOf(*doc, {mtext}).groups, "MTEXT").at(0);
    auto characters = [](const std::string &s) {
        size_t n = 0;
        // Counts the bytes that start a character. UTF-8 continuation bytes have the top bits 10
        // and are skipped, so C3 A4 counts once.
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    std::vector<std::pair<int, size_t>> pieces;
    std::string joined;
    for (const auto &g : record) {
        // A long text is spread over groups of code 3, and code 1 holds the last piece; the other
        // groups of the record do not matter here.
        if (g.code != 1 && g.code != 3) continue;
        pieces.emplace_back(g.code, characters(g.value));
        joined += g.value;
    }
    // 600 characters split into 250, 250 and a rest of 100.
    EXPECT_EQ(pieces, (std::vector<std::pair<int, size_t>>{{3, 250}, {3, 250}, {1, 100}}));
    // Joining the pieces in file order must give the text back, so no character is lost, doubled
    // or broken at a cut.
    EXPECT_EQ(joined, value);
}

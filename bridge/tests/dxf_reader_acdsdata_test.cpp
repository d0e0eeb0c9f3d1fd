// The ACDSDATA section: schemas with properties and embedded records, records with columns,
// and the failure that drops the whole storage.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/cad_document.h"
#include "dxf/reader/dxf_section_readers.h"
#include "dxf_stream_support.h"
#include "io/dxf_document_builder.h"
#include "io/file_data_storage.h"

namespace {

using namespace ostrel;
using io::NotificationType;

using Groups = std::vector<std::pair<int, std::string>>;

// Reads one ACDSDATA section inside its constructor, so a test then looks at the builder, the
// document, the reader's position and the messages. doc is declared ahead of builder because
// members are initialised in declaration order and the builder is constructed with doc.
struct AcdsRead {
    // Passing false for closed leaves ENDSEC and EOF out, so the text stops right after the last
    // group of body.
    explicit AcdsRead(const Groups &body, bool closed = true)
        : builder(document::ACadVersion::AC1027, doc, dxf::DxfReaderConfiguration())
    {
        // The handler is attached before Read runs, since a notification raised earlier would be
        // missed. It captures this, so an AcdsRead has to stay where it was constructed.
        builder.OnNotification.Add([this](const void *, const io::NotificationEventArgs &n) {
            messages.emplace_back(n.GetNotificationType(), n.Message());
        });
        Groups all = {{0, "SECTION"}, {2, "ACDSDATA"}, {70, "2"}, {71, "6"}};
        all.insert(all.end(), body.begin(), body.end());
        if (closed) all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
        std::string text;
        for (const auto &[code, value] : all) text += std::to_string(code) + "\n" + value + "\n";
        reader = ostrel_test::textReader(text);
        // Two steps bring the reader past 0 SECTION onto 2 ACDSDATA, the group on which the
        // section reader is started. The 70 and 71 groups are left for it to read.
        reader->ReadNext();
        reader->ReadNext();
        dxf::DxfAcdsDataSectionReader(*reader, builder).Read();
    }
    bool has(NotificationType type, const std::string &text) const
    {
        for (const auto &m : messages)
            if (m.first == type && m.second == text) return true;
        return false;
    }
    document::CadDocument doc{false};
    io::DxfDocumentBuilder builder;
    std::unique_ptr<dxf::DxfTextReader> reader;
    std::vector<std::pair<NotificationType, std::string>> messages;
};

// One schema with the number 0, three properties and three embedded records. A 2 group names a
// property until the first 101 and an embedded record after it. The list ends inside the third
// record, which has a name but no 280 or 291.
const Groups kSchema = {{0, "ACDSSCHEMA"}, {90, "0"},   {1, "AcDb3DSolid_ASM_Data"}, {2, "AcDbDs::ID"},
                        {280, "10"},       {91, "8"},   {2, "ASM_Data"},            {280, "15"},
                        {91, "0"},         {2, "Wide"}, {280, "300"},               {101, "ACDSRECORD"},
                        {95, "0"},         {90, "2"},   {2, "AcDbDs::TreatedAsObjectData"}, {280, "1"},
                        {291, "1"},        {101, "ACDSRECORD"}, {95, "1"}, {90, "3"}, {2, "AcDbDs::Legacy"},
                        {280, "1"},        {291, "1"},  {101, "ACDSRECORD"}, {2, "Third"}};

TEST(DxfReaderAcdsData, SchemasAndRecords)
{
    Groups body = kSchema;
    // The ID column comes twice, with the handles 2A and 2B. The binary column is split over two
    // 310 groups of 2 and 3 bytes, which together make the 5 that 94 announces.
    body.insert(body.end(), {{0, "acdsrecord"}, {90, "0"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "2A"},
                             {2, "ASM_Data"}, {280, "15"}, {94, "5"}, {310, "0102"}, {310, "030405"},
                             {99, "1"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "2B"}});
    AcdsRead r(body);
    ASSERT_TRUE(r.builder.DataStorage);
    EXPECT_EQ(r.reader->ValueAsString(), "ENDSEC");
    const auto &storage = *r.builder.DataStorage;
    ASSERT_EQ(storage.Schemes.size(), 1u);
    const auto &schema = storage.Schemes[0];
    EXPECT_EQ(schema.Name, std::optional<std::string>("AcDb3DSolid_ASM_Data"));
    ASSERT_EQ(schema.Properties.size(), 3u);
    EXPECT_EQ(schema.Properties[0].Type, std::optional<uint32_t>(10));
    EXPECT_EQ(int(schema.Properties[0].PropertyFlags), 8);
    EXPECT_EQ(schema.Properties[1].Type, std::optional<uint32_t>(15));
    // 300 keeps its low byte.
    EXPECT_EQ(schema.Properties[2].Type, std::optional<uint32_t>(44));
    ASSERT_EQ(schema.EmbeddedRecords.size(), 3u);
    EXPECT_EQ(schema.EmbeddedRecords[1].Name, "AcDbDs::Legacy");
    EXPECT_EQ(schema.EmbeddedRecords[1].Id, 1);
    EXPECT_EQ(schema.EmbeddedRecords[1].Value291, 1);

    // The keyword in lower case still starts a record.
    ASSERT_EQ(storage.Records.size(), 1u);
    const auto &record = storage.Records[0];
    // Two columns, not three: the second AcDbDs::ID is refused with a warning, and the handle
    // checked below is still 2A from the first.
    ASSERT_EQ(record.Columns.Count(), 2u);
    const auto *id = record.Columns.Find("AcDbDs::ID");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Handle, 0x2Au);
    const auto *data = record.Columns.Find("ASM_Data");
    ASSERT_TRUE(data && data->Data);
    EXPECT_EQ(data->Data->ToArray(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(r.has(NotificationType::Warning, "Unexpected code 99 in ACDS record column."));
    EXPECT_TRUE(r.has(NotificationType::Warning, "Duplicate column name 'AcDbDs::ID' found in ACDS record."));
}

TEST(DxfReaderAcdsData, RecordsBesideTheAcisDataGoOnTheDocument)
{
    // The schemas are numbered 0 and 5, so the 90 of a record has to be matched with a schema's
    // number and not with its position in the list: number 5 is the second one.
    const Groups body = {
        {0, "ACDSSCHEMA"}, {90, "0"}, {1, "AcDb_Thumbnail_Schema"}, {2, "AcDbDs::ID"}, {280, "10"}, {91, "8"},
        {2, "Thumbnail_Data"}, {280, "15"}, {91, "0"},
        {0, "ACDSSCHEMA"}, {90, "5"}, {1, "AcDb3DSolid_ASM_Data"}, {2, "AcDbDs::ID"}, {280, "10"}, {91, "8"},
        {2, "ASM_Data"}, {280, "15"}, {91, "0"},
        // The thumbnail of a layout, ACIS data, a record of no schema, one without data, a second thumbnail.
        {0, "ACDSRECORD"}, {90, "0"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "22"}, {2, "Thumbnail_Data"},
        {280, "15"}, {94, "4"}, {310, "0A0B"}, {310, "0C0D"},
        {0, "ACDSRECORD"}, {90, "5"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "2A"}, {2, "ASM_Data"}, {280, "15"},
        {94, "2"}, {310, "0102"},
        {0, "ACDSRECORD"}, {90, "7"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "2B"}, {2, "Other"}, {280, "15"},
        {94, "1"}, {310, "01"},
        {0, "ACDSRECORD"}, {90, "0"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "2C"},
        {0, "ACDSRECORD"}, {90, "0"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, "1F"}, {2, "Thumbnail_Data"},
        {280, "15"}, {94, "1"}, {310, "FF"}};
    AcdsRead r(body);
    // The ACIS data stay with the builder for their entity, and nowhere else.
    ASSERT_TRUE(r.builder.DataStorage);
    // The builder's storage is not filtered: it holds the five records of the section, including
    // the three that do not reach the document.
    EXPECT_EQ(r.builder.DataStorage->Records.size(), 5u);
    ASSERT_TRUE(r.doc.DataStorage());
    const auto kept = io::CadFileDataStorage::KeptRecords(*r.doc.DataStorage());
    // The thumbnails of 22 and 1F remain, in file order and not sorted by handle.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].Schema, "AcDb_Thumbnail_Schema");
    EXPECT_EQ(kept[0].Handle, 0x22u);
    EXPECT_EQ(kept[0].Data, (std::vector<uint8_t>{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(kept[1].Handle, 0x1Fu);
    EXPECT_EQ(kept[1].Data, (std::vector<uint8_t>{0xFF}));
    EXPECT_TRUE(r.has(NotificationType::Warning, "The ACDS record of the unknown schema 7 is left out."));
    EXPECT_TRUE(r.has(NotificationType::Warning,
                      "The ACDS record of the schema AcDb_Thumbnail_Schema has no owner or no data and is left out."));
}

TEST(DxfReaderAcdsData, AFailureDropsTheStorage)
{
    // The text breaks off after the name Third. The schema read up to there is given up too, and
    // the failure arrives as an Error notification, not as an exception out of the constructor.
    AcdsRead r(kSchema, false);
    EXPECT_FALSE(r.builder.DataStorage);
    EXPECT_FALSE(r.doc.DataStorage());
    EXPECT_TRUE(r.has(NotificationType::Error, "An error occurred while reading the ACDSDATA"));
}

} // namespace

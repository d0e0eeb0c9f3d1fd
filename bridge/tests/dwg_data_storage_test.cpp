// The data-storage section "AcDb:AcDsPrototype_1b": the storage the writer makes from modeler
// geometry read back by both readers, the layout's edge cases on sections patched byte by
// byte, damaged sections, and whole R2013 and R2018 files whose solids keep their ACIS data.
#include <gtest/gtest.h>

#include "document/cad_document.h"
#include "dwg/dwg_data_storage.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "io/file_data_storage.h"
#include "io/file_data_storage_segments.h"
#include "io/stream.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel;
using document::ACadVersion;
using dwg::DwgPrototype1bWriter;

// Byte i is seed + 7i + i / 512, cut to 8 bits. The 7i part repeats after 256 bytes, so the last
// term shifts the values by one from each 512-byte stretch to the next. With seed 1 the bytes
// begin 1, 8, 15, and byte 512 is 2 where byte 0 is 1. Exchanged or misplaced stretches therefore
// show up in a comparison.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = uint8_t(seed + i * 7 + (i >> 9));
    return out;
}

// The name stands after the # that ends the lump record, so it sets one text apart from another
// without changing the records.
std::string Sat(const std::string &name)
{
    return "700 0 1 0\n@6 Ostrel @12 ACIS 700 NT @24 Mon Dec 28 10:00:00 2026\n1 9.9999999999999995e-07 1e-10\n"
           "body $-1 -1 $-1 $1 $-1 $-1 #\nlump $-1 -1 $-1 $-1 $2 $0 # " + name + "\nEnd-of-ACIS-data\n";
}

// Solids with the data given, each with a handle of its own.
std::vector<std::shared_ptr<entities::ModelerGeometry>> Solids(const std::vector<std::vector<uint8_t>> &data)
{
    std::vector<std::shared_ptr<entities::ModelerGeometry>> out;
    // The tests rely on this start: the first solid is looked up as 0x100 and the second as 0x101.
    uint64_t handle = 0x100;
    for (const auto &d : data) {
        auto solid = std::make_shared<entities::Solid3D>();
        solid->SetHandle(handle++);
        solid->SetAcisData(d);
        out.push_back(solid);
    }
    return out;
}

// Little-endian read. The at() calls throw past the end, so a wrong position fails the test
// instead of reading stray memory.
uint32_t Get32(const std::vector<uint8_t> &b, size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
// Counterpart of Get32: 0x11223344 is stored as 44 33 22 11. It overwrites in place and never
// resizes the vector, so positions worked out before a patch stay valid.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}

// Positions in a section the writer made.
struct Layout {
    explicit Layout(const std::vector<uint8_t> &b) : bytes(b) {}
    // A reference, not a copy: the positions follow the current bytes, patches included, and the
    // vector must outlive the Layout.
    const std::vector<uint8_t> &bytes;
    // The word at 24 leads to the segment index, whose 12-byte entries start 48 bytes in. Entry 6
    // is thus 48 + 72 = 120 bytes after the start of the index. The first four bytes of the entry
    // are taken as the segment's position, which is enough for the small sections made here.
    size_t Segment(uint32_t index) const { return Get32(bytes, Get32(bytes, 24) + 48 + index * 12); }
    // Entry j of the data index: segment, local offset, schema.
    size_t DataIndexEntry(size_t j) const { return Segment(Get32(bytes, 40)) + 48 + 8 + j * 12; }
    // The value (its size word) of header j of the data segment.
    size_t Value(uint32_t segment, size_t j) const
    {
        const size_t start = Segment(segment);
        // The word at 36 counts 16-byte units from the segment's start to the area of the values.
        // Headers are 20 bytes each, and the word at 16 in a header is the value's offset in that
        // area. For j = 1 that word is at 48 + 20 + 16 = 84.
        return start + 16 * Get32(bytes, start + 36) + Get32(bytes, start + 48 + j * 20 + 16);
    }
};

// Runs both readers over the same bytes during construction and keeps what each one produced.
// Messages of the first reader and of the builder go to notes, those of the older reader to
// legacyNotes. If the first reader throws, the constructor is left and the older one does not run.
// The builder's handler captures this, so a Read has to stay where it was built.
struct Read {
    explicit Read(const std::vector<uint8_t> &bytes, bool failsafe = false) : doc(false), builder(make(failsafe))
    {
        builder->OnNotification.Add([this](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
        dwg::DwgPrototype1bReader reader(ACadVersion::AC1032, *builder, bytes);
        reader.OnNotification.Add([this](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
        reader.Read();
        dwg::DwgPrototype1bReaderObsolete legacyReader(ACadVersion::AC1032, *builder, bytes);
        legacyReader.OnNotification.Add(
            [this](const void *, const io::NotificationEventArgs &n) { legacyNotes.push_back(n.Message()); });
        legacy = legacyReader.Read();
    }
    // Runs from the initializer list, when doc exists but builder does not yet. It may therefore
    // use doc and must not touch the members declared after it.
    std::unique_ptr<dwg::DwgDocumentBuilder> make(bool failsafe)
    {
        dwg::DwgReaderConfiguration configuration;
        configuration.Failsafe = failsafe;
        return std::make_unique<dwg::DwgDocumentBuilder>(ACadVersion::AC1032, doc, configuration);
    }
    // The ASM data of the record for the handle; none without a record.
    std::optional<std::vector<uint8_t>> Data(uint64_t handle) const
    {
        // No storage at all gives the same answer as a storage without a record for the handle.
        if (!builder->DataStorage) return std::nullopt;
        for (const auto &r : builder->DataStorage->Records) {
            const auto *id = r.Columns.Find(io::CadFileDataStorage::AcDbDsId);
            const auto *data = r.Columns.Find(io::CadFileDataStorage::AsmData);
            // A record whose data could not be read gives an empty vector, not nullopt, so the
            // tests can tell lost data from a missing record.
            if (id && data && id->Handle == handle) return data->Data ? data->Data->ToArray() : std::vector<uint8_t>{};
        }
        return std::nullopt;
    }
    // Must stay declared before builder: members are initialized in this order, and make() hands
    // doc to the builder.
    document::CadDocument doc;
    std::unique_ptr<dwg::DwgDocumentBuilder> builder;
    std::shared_ptr<io::DataStorage> legacy;
    std::vector<std::string> notes, legacyNotes;
};

TEST(DwgDataStorage, TheWrittenStorageReadsBackThroughBothReaders)
{
    // Small values, two of blob pages, and enough to need a second data segment.
    std::vector<std::vector<uint8_t>> data = {Pattern(20, 1), Pattern(DwgPrototype1bWriter::BlobPageSize * 2 + 5, 2),
                                              Pattern(1, 3)};
    // The seeds 10 to 15 give each large value its own content, so data returned for the wrong
    // handle is noticed.
    for (int i = 0; i < 6; ++i) data.push_back(Pattern(900000, uint8_t(10 + i)));
    const auto solids = Solids(data);
    const auto bytes = DwgPrototype1bWriter::Write(io::CadFileDataStorage(solids));
    Read read(bytes);
    EXPECT_TRUE(read.notes.empty());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(read.legacyNotes.empty()) << read.legacyNotes.front();
    ASSERT_TRUE(read.builder->DataStorage);
    const auto &storage = *read.builder->DataStorage;
    ASSERT_EQ(storage.Schemes.size(), 6u);
    EXPECT_EQ(storage.Schemes[0].Name, "AcDb_Thumbnail_Schema");
    const auto &acis = storage.Schemes[5];
    EXPECT_EQ(acis.Name, "AcDb3DSolid_ASM_Data");
    EXPECT_EQ(acis.Index, 5u);
    ASSERT_EQ(acis.EmbeddedRecords.size(), 2u);
    EXPECT_EQ(acis.EmbeddedRecords[0].Name, "AcDbDs::ID");
    EXPECT_EQ(acis.EmbeddedRecords[0].Type, 10u);
    EXPECT_EQ(acis.EmbeddedRecords[1].Name, "ASM_Data");
    EXPECT_EQ(acis.EmbeddedRecords[1].Type, 15u);
    ASSERT_EQ(storage.Records.size(), solids.size());
    for (size_t i = 0; i < solids.size(); ++i) {
        SCOPED_TRACE(i);
        // The record's Index names its schema: 5 is the AcDb3DSolid_ASM_Data schema checked above.
        EXPECT_EQ(storage.Records[i].Index, 5u);
        // The optional is compared directly with the vector, so a missing record is a failed check
        // and not an access to an empty optional.
        EXPECT_EQ(read.Data(solids[i]->Handle()), *solids[i]->AcisData());
        EXPECT_EQ(read.legacy->GetDataByHandle(solids[i]->Handle()), *solids[i]->AcisData());
    }
    EXPECT_EQ(read.legacy->GetSchemaData("AcDb3DSolid_ASM_Data").size(), solids.size());
    // The six large values come to 5.4 million bytes, which has to be spread over at least two
    // segments.
    EXPECT_GE(read.legacy->DataFields.size(), 2u);
    // The three blobs belong to the second solid: two full pages and one of 5 bytes. The values of
    // 900000 bytes stay inline and add none.
    EXPECT_EQ(read.legacy->Blobs.size(), 3u);
}

TEST(DwgDataStorage, InlineDataFillsItsRoomExactlyAndOneByteMoreIsNeither)
{
    const auto solids = Solids({Pattern(33, 1), Pattern(40, 2)});
    auto bytes = DwgPrototype1bWriter::Write(io::CadFileDataStorage(solids));
    // Segment 6 is the data segment in the writer's layout. If the writer numbers its segments
    // differently, this number has to follow, as does the 4 used for the schema data further down.
    const size_t first = Layout(bytes).Value(6, 0), second = Layout(bytes).Value(6, 1);
    ASSERT_EQ(second - first, 33u + 4u); // the room of the first value: size + 4
    EXPECT_EQ(Read(bytes).Data(0x100), Pattern(33, 1));

    // A size of 34 in a room for 33 would take in the first byte of the next value's size word.
    // Both readers have to give up this value and still find the second, whose position comes from
    // its own header.
    Put32(bytes, first, 34);
    Read read(bytes);
    EXPECT_EQ(read.Data(0x100), std::vector<uint8_t>{});
    EXPECT_EQ(read.Data(0x101), Pattern(40, 2));
    EXPECT_TRUE(read.legacy->GetDataByHandle(0x100).empty());
    EXPECT_EQ(read.legacy->GetDataByHandle(0x101), Pattern(40, 2));
}

TEST(DwgDataStorage, BlobPagesComeInListOrderOrInPageOrder)
{
    const auto solids = Solids({Pattern(DwgPrototype1bWriter::BlobPageSize + 10, 5)});
    auto bytes = DwgPrototype1bWriter::Write(io::CadFileDataStorage(solids));
    const size_t value = Layout(bytes).Value(6, 0);
    // A value kept in blob pages has this mark where an inline value has its size. The two asserts
    // stop the test before it patches words that are not page references.
    ASSERT_EQ(Get32(bytes, value), 0xBB106BB1u);
    ASSERT_EQ(Get32(bytes, value + 12), 2u);
    // Pages listed as 1, 0.
    const uint32_t page0 = Get32(bytes, value + 36), page1 = Get32(bytes, value + 44);
    // The page references are 8 bytes apart and start at 36. Only their first words are exchanged;
    // the words at 40 and 48 keep their places.
    Put32(bytes, value + 36, page1);
    Put32(bytes, value + 44, page0);
    const auto &data = *solids[0]->AcisData();
    // In list order the 10 bytes of the second page come first, followed by the full first page.
    std::vector<uint8_t> listed(data.begin() + DwgPrototype1bWriter::BlobPageSize, data.end());
    listed.insert(listed.end(), data.begin(), data.begin() + DwgPrototype1bWriter::BlobPageSize);
    Read read(bytes);
    EXPECT_EQ(read.Data(0x100), listed);
    // The older reader orders the pages by their own numbers, so the changed list has no effect on
    // it.
    EXPECT_EQ(read.legacy->GetDataByHandle(0x100), data);
}

TEST(DwgDataStorage, ADataIndexEntryOfSegmentZeroIsIgnored)
{
    auto bytes = DwgPrototype1bWriter::Write(io::CadFileDataStorage(Solids({Pattern(8, 1), Pattern(9, 2)})));
    // The entry stays in place and the number of entries is unchanged, so a reader has to skip it
    // and go on to the second one.
    Put32(bytes, Layout(bytes).DataIndexEntry(0), 0);
    Read read(bytes);
    ASSERT_TRUE(read.builder->DataStorage);
    EXPECT_EQ(read.builder->DataStorage->Records.size(), 1u);
    EXPECT_FALSE(read.Data(0x100));
    EXPECT_EQ(read.Data(0x101), Pattern(9, 2));
    EXPECT_FALSE(read.legacy->ContainsDataWithHandle(0x100));
    EXPECT_TRUE(read.legacy->ContainsDataWithHandle(0x101));
}

TEST(DwgDataStorage, DamagedSectionsAreReportedOrFailTheRead)
{
    const auto whole = DwgPrototype1bWriter::Write(io::CadFileDataStorage(Solids({Pattern(300, 1)})));
    // The value of 300 bytes makes the section longer than 200, so the cut is always possible. The
    // second case is an empty section.
    std::vector<std::vector<uint8_t>> damaged = {std::vector<uint8_t>(whole.begin(), whole.begin() + 200), {}};
    auto badType = whole;
    // The type of the schema data's first member: above 15.
    const size_t schemaData = Layout(badType).Segment(4);
    // The type word follows 48 header bytes and 12 bytes of other fields, 60 bytes into the
    // segment.
    Put32(badType, schemaData + 48 + 2 + 2 + 4 + 4, 99);
    damaged.push_back(badType);
    for (const auto &bytes : damaged) {
        SCOPED_TRACE(bytes.size());
        Read failsafe(bytes, true);
        ASSERT_EQ(failsafe.notes.size(), 1u);
        EXPECT_EQ(failsafe.notes[0], "An error occurred while reading the Prototype1b");
        EXPECT_FALSE(failsafe.builder->DataStorage);
        // The older picture only reports, with Failsafe off too.
        ASSERT_EQ(failsafe.legacyNotes.size(), 1u);
        EXPECT_EQ(failsafe.legacyNotes[0], "An error occurred while reading the Prototype1b");
        // The exception comes from the first reader inside the constructor, so no Read is created.
        EXPECT_THROW(Read strict(bytes, false), std::exception);
    }
    // With Failsafe off, Read throws before it reaches the older reader. That reader therefore
    // gets a run of its own here to show that it reports the error without throwing.
    document::CadDocument doc(false);
    dwg::DwgDocumentBuilder builder(ACadVersion::AC1032, doc, {});
    builder.Configuration.Failsafe = false;
    std::vector<std::string> notes;
    dwg::DwgPrototype1bReaderObsolete legacy(ACadVersion::AC1032, builder, badType);
    legacy.OnNotification.Add([&](const void *, const io::NotificationEventArgs &n) {
        EXPECT_EQ(n.GetNotificationType(), io::NotificationType::Error);
        notes.push_back(n.Message());
    });
    EXPECT_NO_THROW(legacy.Read());
    EXPECT_EQ(notes.size(), 1u);
}

// ---- whole files ----------------------------------------------------------------------------

io::Bytes WriteDwg(const std::shared_ptr<document::CadDocument> &doc, std::vector<std::string> &notes)
{
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, doc);
    // The bytes are taken from the stream after Write, so the writer must leave it open.
    writer.Configuration().CloseStream = false;
    writer.OnNotification.Add([&notes](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
    writer.Write();
    return out->ToArray();
}

TEST(DwgDataStorage, SolidsRegionsAndBodiesKeepTheirDataInEveryWritableVersion)
{
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024,
                                ACadVersion::AC1027, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(version));
        auto doc = std::make_shared<document::CadDocument>();
        doc->Header()->SetVersion(version);
        std::vector<std::shared_ptr<entities::ModelerGeometry>> kept = {
            std::make_shared<entities::Solid3D>(), std::make_shared<entities::Region>(),
            std::make_shared<entities::CadBody>()};
        for (size_t i = 0; i < kept.size(); ++i) {
            const std::string sat = Sat("shape" + std::to_string(i));
            kept[i]->SetAcisData(std::vector<uint8_t>(sat.begin(), sat.end()));
            doc->ModelSpace()->Entities().Add(kept[i]);
        }
        // Binary data has a place only in the data-storage section.
        auto binary = std::make_shared<entities::Solid3D>();
        std::vector<uint8_t> sab(entities::ModelerGeometry::BinarySignature().begin(),
                                 entities::ModelerGeometry::BinarySignature().end());
        // These bytes are not real ACIS content. The signature in front makes the data binary, and
        // the test asks only that it comes back unchanged.
        const auto tail = Pattern(5000, 9);
        sab.insert(sab.end(), tail.begin(), tail.end());
        binary->SetAcisData(sab);
        doc->ModelSpace()->Entities().Add(binary);
        doc->ModelSpace()->Entities().Add(std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{3, 4, 0}));

        std::vector<std::string> notes;
        const auto bytes = WriteDwg(doc, notes);
        // The section exists from AC1027 on: false for AC1024, true for AC1027 and AC1032. The
        // checks on the binary solid below turn on this.
        const bool storage = version >= ACadVersion::AC1027;
        dwg::DwgReader reader(std::make_shared<io::MemoryStream>(bytes),
                              [&notes](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
        // An error while reading should end the test with an exception instead of passing as a
        // notice.
        reader.Configuration().Failsafe = false;
        EXPECT_EQ(reader.GetSectionBuffer("AcDb:AcDsPrototype_1b") != nullptr, storage);
        auto back = reader.Read();
        const auto legacy = reader.DataStorage();
        // The list holds the notices of both the writing and the reading. Other notices are
        // accepted; those that name the section or a modeler entity by its handle fail the test.
        for (const auto &n : notes)
            EXPECT_TRUE(n.find("Prototype1b") == std::string::npos && n.find("ModelerGeometry with handle") == std::string::npos) << n;
        for (const auto &source : kept) {
            SCOPED_TRACE(source->ObjectName());
            auto read = back->GetCadObject<entities::ModelerGeometry>(source->Handle());
            // A failed ASSERT leaves the whole test, so the remaining versions are not tried
            // either.
            ASSERT_TRUE(read);
            ASSERT_TRUE(read->AcisData());
            EXPECT_EQ(*read->AcisData(), *source->AcisData());
        }
        auto readBinary = back->GetCadObject<entities::Solid3D>(binary->Handle());
        ASSERT_TRUE(readBinary);
        if (storage) {
            ASSERT_TRUE(readBinary->AcisData());
            EXPECT_EQ(*readBinary->AcisData(), sab);
            ASSERT_TRUE(legacy);
            EXPECT_EQ(legacy->GetDataByHandle(binary->Handle()), sab);
        } else {
            // In the older versions the solid itself survives and only its binary data is gone.
            EXPECT_FALSE(readBinary->AcisData());
            EXPECT_FALSE(legacy);
        }
    }
}

TEST(DwgDataStorage, ADrawingWithoutModelerDataHasNoSection)
{
    auto doc = std::make_shared<document::CadDocument>();
    doc->Header()->SetVersion(ACadVersion::AC1032);
    // No data is set on this solid, so even a version that supports the section has nothing to put
    // into it.
    doc->ModelSpace()->Entities().Add(std::make_shared<entities::Solid3D>());
    std::vector<std::string> notes;
    const auto bytes = WriteDwg(doc, notes);
    dwg::DwgReader reader(std::make_shared<io::MemoryStream>(bytes));
    EXPECT_FALSE(reader.GetSectionBuffer("AcDb:AcDsPrototype_1b"));
    // The storage is asked for after the read, so a null result means the read found none.
    reader.Read();
    EXPECT_FALSE(reader.DataStorage());
}

} // namespace

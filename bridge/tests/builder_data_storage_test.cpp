// The data-storage models: the storage built from modeler entities, the segment classes'
// queries and the older picture of the section with its lookups by handle and schema.
#include <gtest/gtest.h>

#include "entities/modeler_geometry.h"
#include "exception_support.h"
#include "io/file_data_storage.h"
#include "io/file_data_storage_segments.h"

using namespace ostrel;
using namespace ostrel::io;

// Records point at a schema by its position, so the case pins the order of the schema list and
// then checks that each solid became one record pointing at position 5.
TEST(DataStorage, BuiltFromSolidsHasTheSixSchemasAndOneRecordEach)
{
    std::vector<std::shared_ptr<entities::ModelerGeometry>> solids;
    // Each payload begins with its solid's own handle byte, so a record paired with the wrong
    // solid fails on the bytes as well as on the handle.
    for (uint64_t handle : {0x2A, 0x2B}) {
        auto s = std::make_shared<entities::Solid3D>();
        s->SetHandle(handle);
        s->SetAcisData(std::vector<uint8_t>{uint8_t(handle), 1});
        solids.push_back(s);
    }
    CadFileDataStorage storage(solids);
    std::vector<std::string> names;
    // Joining number and name lets one comparison cover the Index values, the names and their
    // order; a missing name would show as a bare "5:".
    for (const auto &s : storage.Schemes) names.push_back(std::to_string(s.Index) + ":" + s.Name.value_or(""));
    EXPECT_EQ(names, (std::vector<std::string>{"0:AcDb_Thumbnail_Schema", "1:AcDbDs::TreatedAsObjectDataSchema",
                                               "2:AcDbDs::LegacySchema", "3:AcDbDs::IndexedPropertySchema",
                                               "4:AcDbDs::HandleAttributeSchema", "5:AcDb3DSolid_ASM_Data"}));
    const auto &thumbnail = storage.Schemes[0].Properties;
    ASSERT_EQ(thumbnail.size(), 3u);
    EXPECT_EQ(thumbnail[0].Name, "AcDbDs::ID");
    EXPECT_EQ(thumbnail[0].Type, 10u);
    EXPECT_EQ(int(thumbnail[0].PropertyFlags), 8);
    EXPECT_EQ(int(thumbnail[2].PropertyFlags), 1);
    EXPECT_EQ(storage.Schemes[3].Properties[0].Name, "AcDs:Indexable");

    ASSERT_EQ(storage.Records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto &record = storage.Records[i];
        // 5 is the position of AcDb3DSolid_ASM_Data in the list above, so a schema inserted before
        // it would break this link.
        EXPECT_EQ(record.Index, 5u);
        ASSERT_EQ(record.Columns.Count(), 2u);
        // Sorted by bytes, "ASM_Data" would come before "AcDbDs::ID", since 'S' is below 'c'; the
        // id column in front therefore fails a container that sorts its keys.
        EXPECT_EQ(record.Columns.begin()->first, "AcDbDs::ID");
        EXPECT_EQ(record.Columns.Find("AcDbDs::ID")->Handle, solids[i]->Handle());
        const auto *data = record.Columns.Find("ASM_Data");
        EXPECT_EQ(data->DataType, 15);
        // The stream has to be handed over at its start, or code that reads from the current
        // position would miss part of the payload.
        EXPECT_EQ(data->Data->Position(), 0);
        EXPECT_EQ(data->Data->ToArray(), *solids[i]->AcisData());
    }
    // An empty list is valid input: it gives a storage without records and no exception.
    EXPECT_TRUE(CadFileDataStorage(std::vector<std::shared_ptr<entities::ModelerGeometry>>{}).Records.empty());

    // The region has had no ACIS data set. The two good solids ahead of it do not help: the
    // constructor throws, so no partly filled storage comes out of it.
    solids.push_back(std::make_shared<entities::Region>());
    auto e = test_support::raised([&] { CadFileDataStorage broken(solids); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "buffer");

    AcdsRecord record;
    record.Columns.Add("A", AcdsRecordColumn{});
    // Add refuses a key that is already there instead of replacing its column.
    EXPECT_EQ(test_support::kindOf([&] { record.Columns.Add("A", AcdsRecordColumn{}); }), ErrorKind::DuplicateKey);
}

// These are plain structures filled by hand, so the case covers the queries and text forms without
// reading a file.
TEST(DataStorageSegments, QueriesOfTheIndexAndDataSegments)
{
    DataIndexSegment index;
    index.Entries = {{3, 0, 5}, {4, 8, 3}};
    auto found = index.GetEntriesBySchemaIndex(3);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].SchemaIndex, 5u);
    EXPECT_EQ(found[0].ToString(), "SchemaIndex 5 | SegmentIndex 3 | LocalOffset: 0");

    SchemaIndex schemas;
    // The braces hold index, segment and local offset, as the ToString check below shows.
    // GetSchemaIndexes returns the middle value, each once: 7, 7 and 9 give 7 and 9, and the 2 of
    // the property pointer is not included.
    schemas.SchemaPointers = {{0, 7, 0}, {1, 7, 16}, {2, 9, 0}};
    schemas.PropertyPointers = {{5, 2, 4}};
    EXPECT_EQ(schemas.GetSchemaIndexes(), (std::vector<uint32_t>{7, 9}));
    // All four pointers come back in one list with the property pointer ahead of the three schema
    // pointers.
    auto all = schemas.GetAllPointers();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].ToString(), "Index: 5 | SegmentIndex: 2 | LocalOffset: 4");

    DataField::DataEntry entry;
    // With neither inline data nor a blob reference the entry yields nothing, and the call does
    // not throw.
    EXPECT_FALSE(entry.GetData());
    entry.BlobReference = std::make_shared<DataField::DataBlobReference>();
    // The pages are joined in the order they are pushed here; no page number is set on them.
    for (std::vector<uint8_t> page : {std::vector<uint8_t>{0x41, 0x42}, std::vector<uint8_t>{0x43, 0x44}}) {
        auto blob = std::make_shared<Blob01>();
        blob->Data = page;
        entry.BlobReference->Blobs.push_back(blob);
    }
    EXPECT_EQ(entry.GetData(), (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44}));
    // Inline data takes precedence: the blob reference is still set, yet its four bytes are not
    // returned.
    entry.Data = std::vector<uint8_t>{9};
    EXPECT_EQ(entry.GetData(), std::vector<uint8_t>{9});

    FileSegmentIndex segments;
    segments.AddEntry(128, 64);
    EXPECT_EQ(segments.Entries[0].ToString(), "Offset: 128 | Size: 64");
    EXPECT_EQ(FileHeader().Version, 2);
}

namespace {

// Makes an entry with inline bytes and no blob reference; the paged entry below adds its reference
// afterwards.
legacy::DataEntry entryOf(uint64_t handle, uint32_t schema, std::vector<uint8_t> data)
{
    legacy::DataEntry e;
    e.Header.Handle = handle;
    e.Header.SchemaIndex = schema;
    e.Value.Data = std::move(data);
    return e;
}

} // namespace

// One storage grows through the case, so the order of steps matters: data lookups come first, then
// the schema name, then the search entry that links the schema to handles.
TEST(LegacyDataStorage, LookupsByHandleBlobPagesAndSchemas)
{
    DataStorage storage;
    legacy::DataField field;
    // Handle 0x10 is entered twice with different bytes so that a lookup has to choose between
    // them.
    field.Entries = {entryOf(0x10, 5, {1}), entryOf(0x10, 5, {2}), entryOf(0x11, 5, {3}), entryOf(0x12, 0, {4})};
    legacy::DataEntry paged = entryOf(0x13, 5, {});
    paged.Value.BlobReference = legacy::DataBlobReference{};
    // The pointers name segment 21 before 20, while the blobs below give segment 20 page 0 and
    // segment 21 page 1. Following the pointers as listed would return A1 A0.
    paged.Value.BlobReference->SegmentPointers = {{21, 0}, {20, 0}};
    field.Entries.push_back(paged);
    storage.DataFields.push_back(field);
    for (auto [segment, page, byte] : {std::tuple{20u, 0u, 0xA0}, std::tuple{21u, 1u, 0xA1}}) {
        legacy::Blob01 blob;
        blob.Header().SegmentIndex = segment;
        blob.PageIndex = page;
        blob.Data = {uint8_t(byte)};
        storage.Blobs.push_back(blob);
    }

    // The first of the two entries for 0x10 answers, and the subscript reads by handle, not by
    // position.
    EXPECT_EQ(storage[0x10], std::vector<uint8_t>{1});
    EXPECT_EQ(storage.GetDataByHandle(0x13), (std::vector<uint8_t>{0xA0, 0xA1})); // page order, not list order
    // The vector starts with a byte in it to show that a failed lookup clears the output and
    // leaves no stale data behind.
    std::vector<uint8_t> data{7};
    EXPECT_FALSE(storage.TryGetDataByHandle(0x99, data));
    EXPECT_TRUE(data.empty());
    std::string message;
    EXPECT_EQ(test_support::kindOf([&] { storage.GetDataByHandle(0x99); }, &message), ErrorKind::KeyNotFound);
    // The message writes the handle in decimal: 0x99 is 153.
    EXPECT_EQ(message, "Unable to find data in DataStorage for handle 153");

    legacy::SchemaData schemas;
    legacy::Schema acis;
    acis.Index = 5;
    acis.Name = legacy::Schema::ACIS;
    schemas.Values.push_back(acis);
    storage.SchemaFields.push_back(schemas);
    ASSERT_NE(storage.GetSchemaByName("AcDb3DSolid_ASM_Data"), nullptr);
    // Schema names are compared with case, and a miss gives a null pointer, not an exception.
    EXPECT_EQ(storage.GetSchemaByName("acdb3dsolid_asm_data"), nullptr);
    EXPECT_TRUE(storage.GetSchemaData("AcDb3DSolid_ASM_Data").empty()); // no search entry yet

    legacy::SchemaSearchEntry search;
    search.SchemaNameIndex = 5;
    // The ids sit in two groups, which the result joins in order: 0x11 from the first, then 0x10
    // from the second. Handle 0x12 has an empty index list and contributes no entry.
    search.IdEntryObjects = {{{0x11, {1}}, {0x12, {}}}, {{0x10, {2}}}};
    storage.SchemaSearch.Entries.push_back(search);
    auto entries = storage.GetSchemaData("AcDb3DSolid_ASM_Data");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Header.Handle, 0x11u);
    EXPECT_EQ(entries[1].Value.Data, std::vector<uint8_t>{1}); // the first entry of the handle

    // A listed handle without a data entry fails the whole query; the entries that could be found
    // are not returned on their own.
    storage.SchemaSearch.Entries[0].IdEntryObjects.push_back({{0x77, {1}}});
    EXPECT_EQ(test_support::kindOf([&] { storage.GetSchemaData("AcDb3DSolid_ASM_Data"); }), ErrorKind::KeyNotFound);
}

// The segments of the data-storage section as they are read, and the older picture of the same
// section (DataStorage) with its queries by handle and by schema name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/cad_object.h"
#include "io/file_data_storage.h"

namespace ostrel::io {

// The types up to the legacy namespace form one picture of the section. FileHeader, SchemaIndex,
// SchemaData, Blob01 and DataField exist again in legacy with other fields, so an unqualified name
// means a different type on each side of that namespace.
class FileHeader {
public:
    uint32_t FileSignature = 0;
    int32_t FileHeaderSize = 0;
    // This and Version start at 2, so a header made from scratch already carries them.
    // legacy::FileHeader starts both at 0.
    int32_t Unknown1 = 2;
    int32_t Version = 2;
    int32_t Unknown2 = 0;
    int32_t DataStorageRevision = 0;
    int32_t SegmentIndexOffset = 0;
    int32_t SegmentIndexUnknown = 0;
    int32_t SegmentIndexEntryCount = 0;
    int32_t SchemaIndexSegmentIndex = 0;
    int32_t DataIndexSegmentIndex = 0;
    int32_t SearchSegmentIndex = 0;
    int32_t PreviousSaveIndex = 0;
    int32_t FileSize = 0;
};

class FileSegmentHeader {
public:
    // Not the sizeof of this class: Name is an optional string, so a header cannot be copied to or
    // from 48 raw bytes and has to be moved field by field.
    static constexpr int SIZE = 48;
    int16_t Signature = 0;
    // Six characters; none until read.
    std::optional<std::string> Name;
    uint32_t SegmentIndex = 0;
    int32_t IsBlob = 0;
    uint32_t SegmentSize = 0;
    int32_t Unknown2 = 0;
    int32_t DataStorageRevision = 0;
    int32_t Unknown3 = 0;
    int32_t SystemDataAlignmentOffset = 0;
    int32_t ObjectDataAlignmentOffset = 0;

    // A name that was not read and an empty name give the same text. Test Name itself to tell them
    // apart.
    std::string ToString() const { return Name.value_or(""); }
};

class FileSegment {
public:
    // Lets a derived segment be destroyed through a FileSegment pointer. Declaring it also drops
    // the implicit move of this base, so moving a derived segment copies Header while its own
    // vectors still move.
    virtual ~FileSegment() = default;
    FileSegmentHeader Header;
    std::string ToString() const { return Header.Name.value_or(""); }
};

class FileSegmentIndex : public FileSegment {
public:
    struct Entry {
        uint64_t Offset = 0;
        uint32_t Size = 0;
        // Offset 128 and size 64 give "Offset: 128 | Size: 64".
        std::string ToString() const
        {
            return "Offset: " + std::to_string(Offset) + " | Size: " + std::to_string(Size);
        }
    };
    // The position in the list is the segment index.
    std::vector<Entry> Entries;
    // Appending gives the entry the next segment index: the first call describes segment 0, the
    // third segment 2. An index without a segment still needs an entry, or all later ones shift
    // down.
    void AddEntry(uint64_t offset, uint32_t size) { Entries.push_back({offset, size}); }
};

class DataIndexSegment : public FileSegment {
public:
    struct Entry {
        uint32_t SegmentIndex = 0;
        uint32_t LocalOffset = 0;
        uint32_t SchemaIndex = 0;
        // The text starts with the schema, but the fields start with the segment: Entry{5, 0, 2}
        // reads "SchemaIndex 2 | SegmentIndex 5 | LocalOffset: 0". Mind the field order in brace
        // initialisation, as all three have the same type.
        std::string ToString() const
        {
            return "SchemaIndex " + std::to_string(SchemaIndex) + " | SegmentIndex " + std::to_string(SegmentIndex) +
                   " | LocalOffset: " + std::to_string(LocalOffset);
        }
    };
    // A flat list: entries of one data segment repeat its SegmentIndex, where legacy::DataIndex
    // groups the offsets under a single DataSegmentIndex.
    std::vector<Entry> Entries;
    // The entries of the data segment with that index.
    std::vector<Entry> GetEntriesBySchemaIndex(uint32_t index) const;
};

class SchemaIndex : public FileSegment {
public:
    struct Pointer {
        uint32_t Index = 0;
        uint32_t SegmentIndex = 0;
        uint32_t LocalOffset = 0;
        std::string ToString() const
        {
            return "Index: " + std::to_string(Index) + " | SegmentIndex: " + std::to_string(SegmentIndex) +
                   " | LocalOffset: " + std::to_string(LocalOffset);
        }
    };
    // A position in the result of GetAllPointers is not a position in this list, since the
    // property pointers come first there: with three of those, schema pointer 0 is found at 3.
    std::vector<Pointer> SchemaPointers;
    std::vector<Pointer> PropertyPointers;
    std::vector<std::string> SchemaNames;

    // The segments that hold schema data, in first-seen order.
    std::vector<uint32_t> GetSchemaIndexes() const;
    // The property pointers, then the schema pointers.
    std::vector<Pointer> GetAllPointers() const;
};

class SchemaData : public FileSegment {
public:
    std::vector<AcdsSchema> Schemes;
};

class Blob01 : public FileSegment {
public:
    uint64_t TotalDataSize = 0;
    uint64_t PageStartOffset = 0;
    uint64_t PageDataSize = 0;
    // Orders the pages of one blob. DataEntry::GetData joins by list order and not by this number,
    // so pages have to be listed in ascending PageIndex.
    uint32_t PageIndex = 0;
    uint32_t PageCount = 0;
    std::vector<uint8_t> Data;
};

class DataField : public FileSegment {
public:
    struct DataHeader {
        uint64_t Handle = 0;
        uint32_t LocalOffset = 0;
        uint32_t Size = 0;
        // The handle is written in decimal, so 0x1F reads as 31, and Size is left out.
        std::string ToString() const
        {
            return "Handle " + std::to_string(Handle) + " | LocalOffset " + std::to_string(LocalOffset);
        }
    };
    struct DataBlobReference {
        uint64_t TotalDataSize = 0;
        uint32_t PageCount = 0;
        uint32_t RecordSize = 0;
        uint32_t PageSize = 0;
        uint32_t LastPageSize = 0;
        uint32_t Unknown1 = 0;
        uint32_t Unknown2 = 0;
        // Holds the page segments themselves, so an entry can join its data without the rest of
        // the section. legacy::DataBlobReference holds only segment numbers.
        std::vector<std::shared_ptr<Blob01>> Blobs;
    };
    struct DataEntry {
        DataHeader Header;
        uint32_t DataSize = 0;
        // Present but empty means a value of zero bytes. Absent, with BlobReference null as well,
        // means no data, and GetData keeps that difference in its result.
        std::optional<std::vector<uint8_t>> Data;
        // Copying an entry duplicates Data but shares this reference, so a page added through one
        // copy shows in the other.
        std::shared_ptr<DataBlobReference> BlobReference;
        // The data itself, or the pages of its blob joined in list order; none without either.
        std::optional<std::vector<uint8_t>> GetData() const;
    };
    std::vector<DataEntry> DataEntries;
};

namespace legacy {

// The fields follow the order of FileSegmentHeader, but the unknown ones are numbered one lower:
// Unknown1 here stands where Unknown2 stands there, and Unknown2 where Unknown3 does.
class SegmentHeader {
public:
    static constexpr int SIZE = 48;
    int16_t Signature = 0;
    std::optional<std::string> Name;
    uint32_t SegmentIndex = 0;
    int32_t IsBlob = 0;
    uint32_t SegmentSize = 0;
    int32_t Unknown1 = 0;
    int32_t DataStorageRevision = 0;
    int32_t Unknown2 = 0;
    int32_t SystemDataAlignmentOffset = 0;
    int32_t ObjectDataAlignmentOffset = 0;
    // With a six-byte name the fields above come to 40 bytes, 8 short of SIZE.
    std::vector<uint8_t> AlignmentBytes;
};

// What the segment reader returns.
class IPrototype1bSegment {
public:
    virtual ~IPrototype1bSegment() = default;
    // The reference is writable, so a caller can change the header in place as well as replace it
    // with SetHeader.
    virtual SegmentHeader &Header() = 0;
    virtual void SetHeader(SegmentHeader header) = 0;
};

// A segment class with its header.
class Segment : public IPrototype1bSegment {
public:
    SegmentHeader &Header() override { return header_; }
    // Serves const segments. The interface has no const form, so a const segment must be reached
    // as a Segment or a derived class to read its header.
    const SegmentHeader &Header() const { return header_; }
    // Taken by value and moved in, so passing a temporary header copies neither its name nor its
    // alignment bytes.
    void SetHeader(SegmentHeader header) override { header_ = std::move(header); }

private:
    SegmentHeader header_;
};

class FileHeader {
public:
    uint32_t FileSignature = 0;
    int32_t FileHeaderSize = 0;
    int32_t UnknownFlag = 0;
    int32_t Unknown1 = 0;
    int32_t Version = 0;
    int32_t Unknown2 = 0;
    int32_t DataStorageRevision = 0;
    int32_t SegmentIndexOffset = 0;
    int32_t SegmentIndexUnknown = 0;
    int32_t SegmentIndexEntryCount = 0;
    int32_t SchemaIndexSegmentIndex = 0;
    int32_t DataIndexSegmentIndex = 0;
    int32_t SearchSegmentIndex = 0;
    int32_t PreviousSaveIndex = 0;
    int32_t FileSize = 0;
    int32_t Unknown3 = 0;
    int32_t FreeSpaceSegmentIndex = 0;
    int32_t FreeSpaceEntryCount = 0;
    int32_t Unknown5 = 0;
    std::vector<uint8_t> UnknownRemaining;
};

struct SegmentIndexEntry {
    uint64_t Offset = 0;
    uint32_t Size = 0;
};

class SegmentIndex : public Segment {
public:
    // Keyed by number, so gaps need no filler entries, unlike FileSegmentIndex. The key is signed
    // while SegmentHeader::SegmentIndex is unsigned. Look up with find: operator[] would add a
    // zero entry for a missing key.
    std::map<int32_t, SegmentIndexEntry> Pointers;
};

// Carries no segment number of its own; the DataIndexEntry that holds it supplies that.
struct DataIndexEntryPointer {
    uint32_t Offset = 0;
    uint32_t SchemaIndex = 0;
};

struct DataIndexEntry {
    uint32_t DataSegmentIndex = 0;
    std::vector<DataIndexEntryPointer> Pointers;
};

class DataIndex : public Segment {
public:
    int32_t Unknown1 = 0;
    std::map<uint32_t, DataIndexEntry> Entries;
};

struct SchemaPropertyPointer {
    uint32_t SchemaIndex = 0;
    uint32_t Index = 0;
    uint32_t Offset = 0;
};

class SchemaIndex : public Segment {
public:
    uint32_t Unknown1 = 0;
    uint32_t UnknownIndex1 = 0;
    int64_t UnknownMagic = 0;
    // The three pointer lists share one element type, so the compiler does not notice when an
    // element is put into the wrong list.
    std::vector<SchemaPropertyPointer> SchemaPointer;
    std::vector<SchemaPropertyPointer> UnknownPropertyEntryPointer;
    std::vector<SchemaPropertyPointer> SchemaUnknownPropertyPointer;
    std::vector<std::string> SchemaNames;
};

class SchemaProperty {
public:
    std::string Name;
    uint32_t NameIndex = 0;
    uint32_t PropertyFlags = 0;
    // With a count of 3 and a TypeSize of 8, Values holds three vectors of 8 bytes. Change the
    // three together.
    uint32_t PropertyValueCount = 0;
    uint32_t TypeSize = 0;
    uint32_t Unknown1 = 0;
    uint32_t Unknown2 = 0;
    // No type is a state of its own, distinct from type 0.
    std::optional<uint32_t> Type;
    // PropertyValueCount values of TypeSize bytes each.
    std::vector<std::vector<uint8_t>> Values;
};

class Schema {
public:
    // DataStorage::GetSchemaByName compares the exact name, so these strings must keep their
    // spelling and case, or the schema is not found.
    static constexpr const char *ACIS = "AcDb3DSolid_ASM_Data";
    static constexpr const char *HANDLE_ATTRIBUTE = "AcDbDs::HandleAttributeSchema";
    static constexpr const char *INDEXED_PROPERTY = "AcDbDs::IndexedPropertySchema";
    static constexpr const char *LEGACY = "AcDbDs::LegacySchema";
    static constexpr const char *THUMBNAIL = "AcDb_Thumbnail_Schema";
    static constexpr const char *TREATED_AS_OBJECT_DATA = "AcDbDs::TreatedAsObjectDataSchema";

    uint32_t Index = 0;
    std::vector<uint64_t> Indices;
    std::string Name;
    std::vector<SchemaProperty> Properties;
};

struct SchemaUnknownProperty {
    uint32_t DataSize = 0;
    uint32_t UnknownFlags = 0;
};

class SchemaData : public Segment {
public:
    std::vector<SchemaUnknownProperty> SchemaUnknownProperties;
    std::vector<Schema> Values;
};

struct SearchEntryObject {
    uint64_t Handle = 0;
    std::vector<uint64_t> Indices;
};

// DataStorage::GetSchemaData returns data in the order of this entry, so rearranging its objects
// rearranges that result.
struct SchemaSearchEntry {
    uint32_t SchemaNameIndex = 0;
    uint32_t Unknown1 = 0;
    std::string SchemaName;
    std::vector<uint64_t> SortedIndices;
    // Nested lists: reaching each object takes a loop over the outer list and one over the inner.
    std::vector<std::vector<SearchEntryObject>> IdEntryObjects;
};

class SchemaSearch : public Segment {
public:
    std::vector<SchemaSearchEntry> Entries;
};

struct FreeSpaceArea {
    uint64_t Position = 0;
    uint32_t Size = 0;
};

class FreeSpace : public Segment {
public:
    uint64_t Unknown = 0;
    std::vector<FreeSpaceArea> FreeSpaces;
};

class PreviousSave : public Segment {
public:
    // The type is qualified because the member takes the same name, which would otherwise change
    // meaning inside the class.
    legacy::FileHeader FileHeader;
};

class Blob01 : public Segment {
public:
    uint64_t TotalDataSize = 0;
    uint64_t PageStartOffset = 0;
    uint64_t PageDataSize = 0;
    // DataStorage::ResolveDataEntry sorts by this number before joining, so the pages may be
    // stored in any order.
    uint32_t PageIndex = 0;
    uint32_t PageCount = 0;
    std::vector<uint8_t> Data;
};

// Names its pages by segment number only. Joining them needs the blobs held by DataStorage, which
// is why ResolveDataEntry is a member there and not of the entry.
struct DataBlobReference {
    uint64_t TotalDataSize = 0;
    uint32_t PageCount = 0;
    uint32_t RecordSize = 0;
    uint32_t PageSize = 0;
    uint32_t LastPageSize = 0;
    uint32_t Unknown1 = 0;
    uint32_t Unknown2 = 0;
    // (page segment index, second word).
    std::vector<std::pair<uint32_t, uint32_t>> SegmentPointers;
};

struct DataHeader {
    uint32_t EntrySize = 0;
    uint32_t Unknown1 = 0;
    uint64_t Handle = 0;
    uint32_t DataOffset = 0;
    uint32_t SchemaIndex = 0;
};

struct DataValue {
    uint32_t DataSize = 0;
    // Not optional, unlike the newer DataEntry: without a BlobReference, an empty vector cannot be
    // told from data that is missing.
    std::vector<uint8_t> Data;
    std::optional<DataBlobReference> BlobReference;
};

struct DataEntry {
    DataHeader Header;
    DataValue Value;
};

class DataField : public Segment {
public:
    std::vector<DataEntry> Entries;
};

// Each pointer is null until it is set, so test it before use. Copies of this struct share the
// same index segments.
struct DataStoragePointers {
    std::shared_ptr<legacy::SegmentIndex> SegmentIndex;
    std::shared_ptr<legacy::DataIndex> DataIndex;
    std::shared_ptr<legacy::SchemaIndex> SchemaIndex;
    std::shared_ptr<legacy::FreeSpace> FreeSpace;
};

} // namespace legacy

// The older picture of the data-storage section, with queries by handle and schema name.
class DataStorage {
public:
    // Qualified on purpose: at this place plain FileHeader would be the other class, the one
    // without the free-space fields.
    legacy::FileHeader FileHeader;
    std::shared_ptr<legacy::PreviousSave> PreviousSave;
    legacy::DataStoragePointers IndexPointers;
    // The schemas are held by value, so adding to this list or to a Values list inside it can
    // leave earlier Schema pointers dangling.
    std::vector<legacy::SchemaData> SchemaFields;
    legacy::SchemaSearch SchemaSearch;
    std::vector<legacy::DataField> DataFields;
    std::vector<legacy::Blob01> Blobs;

    // The first schema of that exact name, or null.
    const legacy::Schema *GetSchemaByName(const std::string &name) const;
    // The entries of the schema's objects in the order of its search entry; empty without one.
    std::vector<legacy::DataEntry> GetSchemaData(const legacy::Schema *schema) const;
    std::vector<legacy::DataEntry> GetSchemaData(const std::string &name) const;
    bool ContainsDataWithHandle(uint64_t handle) const;
    // The data of the first entry of the handle; a handle without one is key not found.
    std::vector<uint8_t> GetDataByHandle(uint64_t handle) const;
    bool TryGetDataByHandle(uint64_t handle, std::vector<uint8_t> &data) const;
    // The entry's data, or its blob pages ordered by page index and joined.
    std::vector<uint8_t> ResolveDataEntry(const legacy::DataEntry &entry) const;

    // A handle without an entry fails as in GetDataByHandle; nothing is inserted, unlike
    // operator[] of std::map. The bytes come back by value, so changing them does not change the
    // storage.
    std::vector<uint8_t> operator[](uint64_t handle) const { return GetDataByHandle(handle); }
    std::vector<uint8_t> operator[](const document::CadObject &object) const
    {
        return GetDataByHandle(object.Handle());
    }
};

} // namespace ostrel::io

/*
 * Decodes the data-storage section, whose segments hold binary entity data such as ACIS bodies,
 * and builds it anew for writing. Both readers walk the bytes with a bounds-checked Cursor that
 * throws when a read would pass the end: the first follows the indexes and yields records with
 * their bytes, the second keeps the segments much as they lie in the section. The writer spreads
 * the record values over data segments and blob pages, fixes the segment numbers beforehand and
 * fills the segment index last, when the offsets are known. Segment numbers tie the parts
 * together, so an index has to be read before the segments it describes.
 */
#include "dwg/dwg_data_storage.h"

#include "io/cad_exception.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

namespace ostrel::dwg {

using io::NotificationType;

namespace {

// Stands where an inline value has its size and tells that the bytes lie in blob pages. The
// readers test for a fitting size first and for this value second.
constexpr uint32_t kBlobMarker = 0xBB106BB1;
constexpr const char *kErrorMessage = "An error occurred while reading the Prototype1b";

// Being noreturn, it lets callers go on after a failed test without an else branch or a dummy
// return value.
[[noreturn]] void Fail(const std::string &what)
{
    throw CadException(ErrorKind::FormatError, "The data-storage section is damaged: " + what + ".");
}

// Little-endian values of the section's bytes, failing at its end.
class Cursor {
public:
    // Only a reference is kept, so the vector must outlive the cursor and keep its size. _at never
    // passes the size of the vector, which keeps the subtraction in Left() from wrapping.
    explicit Cursor(const std::vector<uint8_t> &bytes) : _bytes(bytes) {}

    uint64_t Position() const { return _at; }
    uint64_t Left() const { return _bytes.size() - _at; }
    // The signed parameter lets a negative offset be refused instead of turning into a huge one. A
    // position equal to the size is allowed: it is the end, from which nothing more can be taken.
    void Seek(int64_t position)
    {
        if (position < 0 || uint64_t(position) > _bytes.size())
            Fail("a position lies outside the section");
        _at = static_cast<size_t>(position);
    }
    // Skips to the next multiple (of the section position); padding past the end stops there.
    void Align(uint64_t multiple)
    {
        // Rounds up: position 35 with a multiple of 16 gives 48, and 48 stays 48.
        const uint64_t to = (_at + multiple - 1) / multiple * multiple;
        _at = static_cast<size_t>(std::min<uint64_t>(to, _bytes.size()));
    }
    // The fixed-size reads come through here, so this one test bounds them. The pointer goes
    // straight into the section's bytes without a copy.
    const uint8_t *Take(uint64_t n)
    {
        if (n > Left())
            Fail("a value passes the section's end");
        const uint8_t *p = _bytes.data() + _at;
        _at += static_cast<size_t>(n);
        return p;
    }
    uint16_t U16()
    {
        const uint8_t *p = Take(2);
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32()
    {
        const uint8_t *p = Take(4);
        // Each byte is widened before its shift, since p[3] << 24 would overflow a signed int for
        // bytes from 0x80 up. The bytes B1 6B 10 BB give 0xBB106BB1.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64()
    {
        // The low word is read in a statement of its own because C++ does not fix the order in
        // which the two operands of | are evaluated.
        const uint64_t low = U32();
        return low | uint64_t(U32()) << 32;
    }
    std::vector<uint8_t> Bytes(uint64_t n)
    {
        const uint8_t *p = Take(n);
        return std::vector<uint8_t>(p, p + n);
    }
    // Takes exactly six bytes and expects no terminator; names such as _data_ fill the field.
    std::string Name6()
    {
        const uint8_t *p = Take(6);
        return std::string(reinterpret_cast<const char *>(p), 6);
    }
    // Looks for the zero byte before it moves, so a list that is cut off in the middle of a name
    // fails here. An empty name still takes one byte.
    std::string CString()
    {
        const auto begin = _bytes.begin() + std::ptrdiff_t(_at);
        const auto end = std::find(begin, _bytes.end(), uint8_t(0));
        if (end == _bytes.end())
            Fail("a name has no end");
        std::string text(begin, end);
        _at += text.size() + 1;
        return text;
    }
    // A count of items of at least itemBytes each that the section can still hold.
    uint64_t Count(int64_t count, uint64_t itemBytes)
    {
        // Divides instead of multiplying, so a huge count cannot overflow the test: with 100 bytes
        // left and 12 per item, 8 passes and 9 fails. Callers run it before they reserve or loop,
        // which keeps a damaged count from causing a huge allocation.
        if (count < 0 || (itemBytes > 0 && uint64_t(count) > Left() / itemBytes))
            Fail("a count passes the section's end");
        return uint64_t(count);
    }

private:
    const std::vector<uint8_t> &_bytes;
    size_t _at = 0;
};

// Takes 48 bytes in all: 40 of fields and 8 that are skipped. The position afterwards is the base
// for the offsets in the data index.
io::FileSegmentHeader ReadSegmentHeader(Cursor &c)
{
    io::FileSegmentHeader h;
    h.Signature = c.I16();
    h.Name = c.Name6();
    h.SegmentIndex = c.U32();
    h.IsBlob = c.I32();
    h.SegmentSize = c.U32();
    h.Unknown2 = c.I32();
    h.DataStorageRevision = c.I32();
    h.Unknown3 = c.I32();
    h.SystemDataAlignmentOffset = c.I32();
    h.ObjectDataAlignmentOffset = c.I32();
    c.Take(8);
    return h;
}

// One typed member: flags, name index, type, size, the extra word and the stored values.
struct Member {
    int32_t Flags = 0;
    uint32_t NameIndex = 0;
    // Empty when the flag value 2 is set, which is not the same as a type of 0.
    std::optional<uint32_t> Type;
    uint32_t TypeSize = 0;
    uint32_t Unknown1 = 0;
    uint32_t Unknown2 = 0;
    std::vector<std::vector<uint8_t>> Values;
};

// Reads a member in the order in which the writer puts it down: flags, name index, type, a size
// for type 14 only, the extra word, count and values. With flags 0, type 14, size 24 and a count
// of 2 it takes 4 + 4 + 4 + 4 + 2 + 48 = 66 bytes. Members carry no length of their own, so a slip
// here shifts everything behind it.
Member ReadMember(Cursor &c)
{
    Member m;
    m.Flags = c.I32();
    m.NameIndex = c.U32();
    if ((m.Flags & 2) == 0) {
        m.Type = c.U32();
        // The code is used as an index into TypeSizes, so it has to be checked before the lookup.
        if (*m.Type > 15)
            Fail("a member has the type code " + std::to_string(*m.Type));
        m.TypeSize = *m.Type == 14 ? c.U32() : io::AcdsSchemaRecord::TypeSizes[*m.Type];
    }
    // These are comparisons, not bit tests: flags of 9 bring no extra word. The writer uses the
    // same two comparisons.
    if (m.Flags == 1)
        m.Unknown1 = c.U32();
    else if (m.Flags == 8)
        m.Unknown2 = c.U32();
    const uint16_t values = c.U16();
    // A member without a type, or with a size of 0, has no value bytes, whatever its count says.
    if (m.TypeSize > 0) {
        c.Count(values, m.TypeSize);
        for (uint16_t i = 0; i < values; ++i)
            m.Values.push_back(c.Bytes(m.TypeSize));
    }
    return m;
}

std::vector<uint64_t> ReadIndices(Cursor &c)
{
    const uint16_t n = c.U16();
    // Checked before the vector is sized and filled; each index takes 8 bytes.
    c.Count(n, 8);
    std::vector<uint64_t> out(n);
    for (auto &v : out)
        v = c.U64();
    return out;
}

std::vector<std::string> ReadNames(Cursor &c)
{
    // Even an empty name takes its terminating byte, hence the item size of 1. The check also
    // bounds the reserve below.
    const uint64_t n = c.Count(c.U32(), 1);
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(n));
    for (uint64_t i = 0; i < n; ++i)
        names.push_back(c.CString());
    return names;
}

const std::string &NameAt(const std::vector<std::string> &names, uint64_t index)
{
    if (index >= names.size())
        Fail("the name index " + std::to_string(index) + " is outside the name list");
    return names[static_cast<size_t>(index)];
}

// The room of value j: up to the next header's offset, the last one up to the segment's end.
template <class Offset>
uint32_t Room(const std::vector<Offset> &offsets, size_t j, uint32_t segmentSize, int32_t objectAlignment)
{
    // The offsets have to ascend, because the unsigned difference would wrap otherwise. For
    // offsets 0 and 40 in a segment of 256 bytes with an object alignment of 5, value 0 has 40
    // bytes of room and value 1 has 256 - 80 - 40 = 136.
    if (j + 1 < offsets.size())
        return offsets[j + 1] - offsets[j];
    return segmentSize - 16u * static_cast<uint32_t>(objectAlignment) - offsets[j];
}

} // namespace

// ---- the storage reader ---------------------------------------------------------------------

DwgPrototype1bReader::DwgPrototype1bReader(document::ACadVersion version, DwgDocumentBuilder &builder,
                                           std::vector<uint8_t> bytes)
    : DwgSectionIO(version), _builder(builder), _bytes(std::move(bytes))
{
}

// Fills a local object and hands it to the builder only when the whole section was read, so no
// half-read storage gets there. After a failure in failsafe mode a notification goes out and the
// builder's DataStorage stays as it was; otherwise the exception goes on to the caller.
void DwgPrototype1bReader::Read()
{
    auto storage = std::make_shared<io::CadFileDataStorage>();
    try {
        read(*storage);
    } catch (const std::exception &) {
        if (!_builder.Failsafe())
            throw;
        notify(kErrorMessage, NotificationType::Error, std::current_exception());
        return;
    }
    _builder.DataStorage = storage;
}

// Works from the outside in: file header, segment index, schema index, schema data, data index,
// data. The order is binding, because segment numbers need the segment index, schemas need the
// pointers of the schema index, and records need the finished schemas.
void DwgPrototype1bReader::read(io::CadFileDataStorage &storage)
{
    Cursor c(_bytes);
    io::FileHeader file;
    file.FileSignature = c.U32();
    file.FileHeaderSize = c.I32();
    file.Unknown1 = c.I32();
    file.Version = c.I32();
    file.Unknown2 = c.I32();
    file.DataStorageRevision = c.I32();
    file.SegmentIndexOffset = c.I32();
    file.SegmentIndexUnknown = c.I32();
    file.SegmentIndexEntryCount = c.I32();
    file.SchemaIndexSegmentIndex = c.I32();
    file.DataIndexSegmentIndex = c.I32();
    file.SearchSegmentIndex = c.I32();
    file.PreviousSaveIndex = c.I32();
    file.FileSize = c.I32();

    io::FileSegmentIndex segments;
    // The segment index is reached by a byte offset, since numbers cannot be resolved until it has
    // been read. Each entry takes 12 bytes, 8 for the offset and 4 for the size.
    c.Seek(file.SegmentIndexOffset);
    segments.Header = ReadSegmentHeader(c);
    const uint64_t count = c.Count(file.SegmentIndexEntryCount, 12);
    segments.Entries.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        // Read in its own statement: as two arguments of one call, the reads could happen in
        // either order.
        const uint64_t offset = c.U64();
        segments.AddEntry(offset, c.U32());
    }
    // Turns a segment number into a position and moves the cursor there. The offset is returned
    // because the alignment offsets count from the segment's start, not from the end of its
    // header.
    auto seekSegment = [&](int64_t index) {
        if (index < 0 || uint64_t(index) >= segments.Entries.size())
            Fail("the segment index " + std::to_string(index) + " is outside the segment index");
        const uint64_t offset = segments.Entries[static_cast<size_t>(index)].Offset;
        if (offset > _bytes.size())
            Fail("a segment lies outside the section");
        c.Seek(static_cast<int64_t>(offset));
        return offset;
    };

    // Schema index.
    io::SchemaIndex schemaIndex;
    const uint64_t schemaStart = seekSegment(file.SchemaIndexSegmentIndex);
    schemaIndex.Header = ReadSegmentHeader(c);
    const uint64_t k1 = c.Count(c.U32(), 12);
    c.U32();
    for (uint64_t i = 0; i < k1; ++i) {
        io::SchemaIndex::Pointer p;
        p.Index = c.U32();
        p.SegmentIndex = c.U32();
        p.LocalOffset = c.U32();
        schemaIndex.SchemaPointers.push_back(p);
    }
    c.U64();
    const uint64_t k2 = c.Count(c.U32(), 12);
    c.U32();
    // Here the segment comes first and the index last, unlike in the schema pointers above.
    for (uint64_t i = 0; i < k2; ++i) {
        io::SchemaIndex::Pointer p;
        p.SegmentIndex = c.U32();
        p.LocalOffset = c.U32();
        p.Index = c.U32();
        schemaIndex.PropertyPointers.push_back(p);
    }
    // The names lie at a multiple of 16 bytes from the segment's start: an offset of 6 means 96
    // bytes. With 0 no names are read, and then the first schema fails in NameAt().
    if (schemaIndex.Header.SystemDataAlignmentOffset != 0) {
        c.Seek(int64_t(schemaStart) + 16 * int64_t(schemaIndex.Header.SystemDataAlignmentOffset));
        schemaIndex.SchemaNames = ReadNames(c);
    }

    // Schema data.
    for (uint32_t segment : schemaIndex.GetSchemaIndexes()) {
        seekSegment(segment);
        io::SchemaData data;
        data.Header = ReadSegmentHeader(c);
        // Eight bytes for each property pointer into this segment stand ahead of the schemas and
        // have to be stepped over.
        for (const auto &p : schemaIndex.PropertyPointers)
            if (p.SegmentIndex == data.Header.SegmentIndex) {
                c.U32();
                c.U32();
            }
        // The schemas are read one after another without using their offsets, so the order of the
        // pointers has to be the order in the segment.
        for (const auto &p : schemaIndex.SchemaPointers) {
            if (p.SegmentIndex != segment)
                continue;
            io::AcdsSchema schema;
            schema.Indices = ReadIndices(c);
            const uint16_t m = c.U16();
            for (uint16_t i = 0; i < m; ++i) {
                Member member = ReadMember(c);
                io::AcdsSchemaRecord record;
                record.Flags = static_cast<io::SchemaRecordFlags>(member.Flags);
                record.NameIndex = member.NameIndex;
                record.Type = member.Type.value_or(0);
                record.TypeSize = member.TypeSize;
                record.Unknown1 = member.Unknown1;
                record.Unknown2 = member.Unknown2;
                record.Values = std::move(member.Values);
                schema.EmbeddedRecords.push_back(std::move(record));
            }
            schema.Index = p.Index;
            schema.Name = NameAt(schemaIndex.SchemaNames, p.Index);
            data.Schemes.push_back(std::move(schema));
        }
        // The member names follow the last schema of the segment, so they can be assigned only in
        // a second pass. A record's NameIndex counts within this list, not within the schema
        // names.
        c.Align(16);
        const std::vector<std::string> names = ReadNames(c);
        for (auto &schema : data.Schemes)
            for (auto &record : schema.EmbeddedRecords)
                record.Name = NameAt(names, record.NameIndex);
        for (auto &schema : data.Schemes)
            storage.Schemes.push_back(std::move(schema));
    }

    // Data index.
    io::DataIndexSegment dataIndex;
    seekSegment(file.DataIndexSegmentIndex);
    dataIndex.Header = ReadSegmentHeader(c);
    const uint64_t entries = c.Count(c.I32(), 12);
    c.I32();
    for (uint64_t i = 0; i < entries; ++i) {
        io::DataIndexSegment::Entry e;
        e.SegmentIndex = c.U32();
        e.LocalOffset = c.U32();
        e.SchemaIndex = c.U32();
        // Number 0 stands for no segment, so such an entry holds no value.
        if (e.SegmentIndex != 0)
            dataIndex.Entries.push_back(e);
    }

    // Points into storage.Schemes, which is complete by now; adding a schema after this could move
    // the elements and leave the pointers dangling. If an index occurs twice, emplace keeps the
    // first schema.
    std::unordered_map<uint32_t, const io::AcdsSchema *> schemaOf;
    for (const auto &s : storage.Schemes)
        schemaOf.emplace(s.Index, &s);
    // Builds one record with a column for each member of its schema. Only the AcDbDsId and AsmData
    // columns receive a value, the handle and the bytes; the others carry just name and type. When
    // GetData() gives nothing, the stream is empty rather than missing.
    auto addRecord = [&](const io::DataField::DataEntry &entry, const io::DataIndexSegment::Entry &index) {
        io::AcdsRecord record;
        record.Index = index.SchemaIndex;
        const auto found = schemaOf.find(index.SchemaIndex);
        if (found == schemaOf.end())
            Fail("a record names the schema " + std::to_string(index.SchemaIndex) + ", which is not there");
        for (const auto &member : found->second->EmbeddedRecords) {
            io::AcdsRecordColumn column;
            column.Name = member.Name;
            column.DataType = static_cast<int16_t>(member.Type);
            if (member.Name == io::CadFileDataStorage::AcDbDsId)
                column.Handle = entry.Header.Handle;
            else if (member.Name == io::CadFileDataStorage::AsmData)
                column.Data = std::make_shared<io::MemoryStream>(entry.GetData().value_or(std::vector<uint8_t>{}));
            // A copy, so that the key does not depend on the name inside the column that is moved
            // in the same call.
            const std::string name = column.Name;
            record.Columns.Add(name, std::move(column));
        }
        storage.Records.push_back(std::move(record));
    };

    // Data.
    std::vector<uint32_t> dataSegments;
    // The set drops repeats while the vector keeps the order of first appearance: entries for
    // segments 6, 6, 7, 6 give 6, 7. The order of the records follows from it.
    std::set<uint32_t> seen;
    for (const auto &e : dataIndex.Entries)
        if (seen.insert(e.SegmentIndex).second)
            dataSegments.push_back(e.SegmentIndex);
    for (uint32_t segment : dataSegments) {
        const uint64_t start = seekSegment(segment);
        io::DataField field;
        field.Header = ReadSegmentHeader(c);
        if (field.Header.SegmentSize == 0)
            continue;
        const uint64_t base = c.Position();
        // The lookup is given the segment's number here, not a schema index.
        const auto list = dataIndex.GetEntriesBySchemaIndex(segment);
        if (list.empty())
            continue;
        std::vector<io::DataField::DataHeader> headers;
        for (const auto &e : list) {
            // Offsets in the data index count from the end of the segment header, whereas the
            // LocalOffset in a value's own header counts from the object base below.
            c.Seek(int64_t(base) + e.LocalOffset);
            io::DataField::DataHeader h;
            h.Size = c.U32();
            c.U32();
            h.Handle = c.U64();
            h.LocalOffset = c.U32();
            headers.push_back(h);
        }
        std::vector<uint32_t> offsets;
        for (const auto &h : headers)
            offsets.push_back(h.LocalOffset);
        const int64_t objectBase = int64_t(start) + 16 * int64_t(field.Header.ObjectDataAlignmentOffset);
        for (size_t j = 0; j < headers.size(); ++j) {
            c.Seek(objectBase + headers[j].LocalOffset);
            const uint32_t room = Room(offsets, j, field.Header.SegmentSize, field.Header.ObjectDataAlignmentOffset);
            io::DataField::DataEntry entry;
            entry.Header = headers[j];
            entry.DataSize = c.U32();
            // The sum is made in 64 bits, so a size near 2^32 cannot wrap to a small one. An entry
            // that is neither inline data nor a blob reference still becomes a record.
            if (uint64_t(entry.DataSize) + 4 <= room) {
                entry.Data = c.Bytes(entry.DataSize);
            } else if (entry.DataSize == kBlobMarker) {
                auto blob = std::make_shared<io::DataField::DataBlobReference>();
                blob->TotalDataSize = c.U64();
                blob->PageCount = c.U32();
                blob->RecordSize = c.U32();
                blob->PageSize = c.U32();
                blob->LastPageSize = c.U32();
                blob->Unknown1 = c.U32();
                blob->Unknown2 = c.U32();
                // Called for its check alone: each page takes 8 bytes in the list that follows, so
                // a damaged page count fails before the loop.
                c.Count(blob->PageCount, 8);
                for (uint32_t p = 0; p < blob->PageCount; ++p) {
                    const uint32_t pageSegment = c.U32();
                    c.U32();
                    // The page list goes on behind this entry, so the position is kept while the
                    // cursor visits the page's own segment.
                    const uint64_t back = c.Position();
                    seekSegment(pageSegment);
                    auto page = std::make_shared<io::Blob01>();
                    page->Header = ReadSegmentHeader(c);
                    page->TotalDataSize = c.U64();
                    page->PageStartOffset = c.U64();
                    page->PageIndex = c.U32();
                    page->PageCount = c.U32();
                    page->PageDataSize = c.U64();
                    page->Data = c.Bytes(page->PageDataSize);
                    blob->Blobs.push_back(std::move(page));
                    c.Seek(int64_t(back));
                }
                entry.BlobReference = std::move(blob);
            }
            addRecord(entry, list[j]);
        }
    }
}

// ---- the legacy reader ----------------------------------------------------------------------

namespace {

// Reads the section segment by segment into the io::legacy types. The index segments come first
// and are kept in IndexPointers, because schema and data segments can only be decoded with their
// help. The parsing methods share the cursor c, and at() puts its position back after each visit.
class LegacyReader {
public:
    LegacyReader(const std::vector<uint8_t> &bytes, io::DataStorage &storage) : c(bytes), _storage(storage) {}

    // Reads the fixed 72 bytes: 4 for the signature, 2 + 2 for size and flag, and sixteen fields
    // of 4. A longer header leaves its rest in UnknownRemaining, which is 56 bytes for a size of
    // 128. The header is returned and not stored, because previousSave() reads a second one the
    // same way.
    io::legacy::FileHeader FileHeader()
    {
        io::legacy::FileHeader h;
        h.FileSignature = c.U32();
        h.FileHeaderSize = c.I16();
        h.UnknownFlag = c.I16();
        h.Unknown1 = c.I32();
        h.Version = c.I32();
        h.Unknown2 = c.I32();
        h.DataStorageRevision = c.I32();
        h.SegmentIndexOffset = c.I32();
        h.SegmentIndexUnknown = c.I32();
        h.SegmentIndexEntryCount = c.I32();
        h.SchemaIndexSegmentIndex = c.I32();
        h.DataIndexSegmentIndex = c.I32();
        h.SearchSegmentIndex = c.I32();
        h.PreviousSaveIndex = c.I32();
        h.FileSize = c.I32();
        h.Unknown3 = c.I32();
        h.FreeSpaceSegmentIndex = c.I32();
        h.FreeSpaceEntryCount = c.I32();
        h.Unknown5 = c.I32();
        if (h.FileHeaderSize > 72)
            h.UnknownRemaining = c.Bytes(uint64_t(h.FileHeaderSize - 72));
        return h;
    }

    void Read()
    {
        _storage.FileHeader = FileHeader();
        const auto &file = _storage.FileHeader;
        auto &pointers = _storage.IndexPointers;
        // The segment index has to come first: offsetOf() looks the numbers of the other segments
        // up in it, and it alone is reached by a byte offset.
        pointers.SegmentIndex = expect<io::legacy::SegmentIndex>(at(file.SegmentIndexOffset), "segidx");
        pointers.DataIndex = expect<io::legacy::DataIndex>(at(offsetOf(file.DataIndexSegmentIndex)), "datidx");
        pointers.SchemaIndex = expect<io::legacy::SchemaIndex>(at(offsetOf(file.SchemaIndexSegmentIndex)), "schidx");
        // Here and for the previous save, number 0 means that there is no such segment; the three
        // indexes and the search segment are required.
        if (file.FreeSpaceSegmentIndex != 0)
            pointers.FreeSpace = expect<io::legacy::FreeSpace>(at(offsetOf(file.FreeSpaceSegmentIndex)), "freesp");
        if (file.PreviousSaveIndex != 0)
            _storage.PreviousSave = expect<io::legacy::PreviousSave>(at(offsetOf(file.PreviousSaveIndex)), "prvsav");
        _storage.SchemaSearch = *expect<io::legacy::SchemaSearch>(at(offsetOf(file.SearchSegmentIndex)), "search");
        // Resolves the names through the schema index, which therefore has to be read before the
        // search segment.
        for (auto &entry : _storage.SchemaSearch.Entries)
            entry.SchemaName = NameAt(pointers.SchemaIndex->SchemaNames, entry.SchemaNameIndex);

        _storage.SchemaFields.clear();
        _storage.DataFields.clear();
        _storage.Blobs.clear();
        // Visits every segment that has a size, the index segments once more included, but keeps
        // only schema data, data and blobs. Both indexes must be set by now, as schemaData() and
        // dataField() take their layout from them.
        for (const auto &[index, entry] : pointers.SegmentIndex->Pointers) {
            if (entry.Size == 0)
                continue;
            auto segment = at(int64_t(entry.Offset));
            if (auto *s = dynamic_cast<io::legacy::SchemaData *>(segment.get()))
                _storage.SchemaFields.push_back(std::move(*s));
            else if (auto *d = dynamic_cast<io::legacy::DataField *>(segment.get()))
                _storage.DataFields.push_back(std::move(*d));
            else if (auto *b = dynamic_cast<io::legacy::Blob01 *>(segment.get()))
                _storage.Blobs.push_back(std::move(*b));
        }
    }

private:
    // The type of a segment follows from the name in its header, so the cast shows whether the
    // number or offset led to the kind that was asked for.
    template <class T>
    std::shared_ptr<T> expect(std::shared_ptr<io::legacy::IPrototype1bSegment> segment, const char *name)
    {
        auto typed = std::dynamic_pointer_cast<T>(segment);
        if (!typed)
            Fail(std::string("the segment read as ") + name + " is of another kind");
        return typed;
    }

    // Needs IndexPointers.SegmentIndex, so the segment index itself cannot be found this way.
    int64_t offsetOf(int32_t index)
    {
        const auto &list = _storage.IndexPointers.SegmentIndex->Pointers;
        const auto found = list.find(index);
        if (found == list.end())
            Fail("the segment index " + std::to_string(index) + " is outside the segment index");
        return int64_t(found->second.Offset);
    }

    // The segment at the position; the reading position comes back.
    std::shared_ptr<io::legacy::IPrototype1bSegment> at(int64_t position)
    {
        const uint64_t back = c.Position();
        c.Seek(position);
        auto segment = readSegment();
        c.Seek(int64_t(back));
        return segment;
    }

    io::legacy::SegmentHeader header()
    {
        io::legacy::SegmentHeader h;
        h.Signature = c.I16();
        h.Name = c.Name6();
        h.SegmentIndex = c.U32();
        h.IsBlob = c.I32();
        h.SegmentSize = c.U32();
        h.Unknown1 = c.I32();
        h.DataStorageRevision = c.I32();
        h.Unknown2 = c.I32();
        h.SystemDataAlignmentOffset = c.I32();
        h.ObjectDataAlignmentOffset = c.I32();
        h.AlignmentBytes = c.Bytes(8);
        return h;
    }

    // The six-character name selects the parser, which starts right behind the 48-byte header. An
    // unknown name throws, because its layout cannot be told. Only dataField() also gets the
    // start, as its object offsets count from there.
    std::shared_ptr<io::legacy::IPrototype1bSegment> readSegment()
    {
        const uint64_t start = c.Position();
        io::legacy::SegmentHeader h = header();
        const std::string name = h.Name.value_or("");
        std::shared_ptr<io::legacy::IPrototype1bSegment> segment;
        if (name == "blob01") segment = blob();
        else if (name == "schdat") segment = schemaData(h);
        else if (name == "freesp") segment = freeSpace();
        else if (name == "segidx") segment = segmentIndex();
        else if (name == "datidx") segment = dataIndex();
        else if (name == "schidx") segment = schemaIndex();
        else if (name == "search") segment = search();
        else if (name == "prvsav") segment = previousSave();
        else if (name == "_data_") segment = dataField(h, start);
        else
            throw CadException(ErrorKind::FormatError, "Unknown segment type \"" + name + "\"");
        // Both values are worked out before the header is moved into the segment.
        const bool isBlob = h.IsBlob == 1;
        const uint64_t end = start + h.SegmentSize;
        segment->SetHeader(std::move(h));
        // Moves only forward and not past the section's end: a segment of 256 bytes that starts at
        // 128 leads to 384. For blobs the position is left to blob(), which aligns it.
        if (!isBlob && end > c.Position())
            c.Seek(int64_t(std::min<uint64_t>(end, c.Position() + c.Left())));
        return segment;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> segmentIndex()
    {
        auto s = std::make_shared<io::legacy::SegmentIndex>();
        // The number of entries stands in the file header and not in the segment, so
        // _storage.FileHeader has to be set first. The position in the list becomes the segment
        // number.
        const uint64_t n = c.Count(_storage.FileHeader.SegmentIndexEntryCount, 12);
        for (uint64_t i = 0; i < n; ++i) {
            io::legacy::SegmentIndexEntry e;
            e.Offset = c.U64();
            e.Size = c.U32();
            s->Pointers.emplace(int32_t(i), e);
        }
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> dataIndex()
    {
        auto s = std::make_shared<io::legacy::DataIndex>();
        const uint64_t n = c.Count(c.I32(), 12);
        s->Unknown1 = c.I32();
        for (uint64_t i = 0; i < n; ++i) {
            const uint32_t segment = c.U32();
            const uint32_t offset = c.U32();
            const uint32_t schema = c.U32();
            if (segment == 0)
                continue;
            // The subscript creates the entry on first use, so the pointers of one segment gather
            // in one place and keep their order in the index.
            auto &entry = s->Entries[segment];
            entry.DataSegmentIndex = segment;
            entry.Pointers.push_back({offset, schema});
        }
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> schemaIndex()
    {
        auto s = std::make_shared<io::legacy::SchemaIndex>();
        const uint64_t n = c.Count(c.U32(), 12);
        s->Unknown1 = c.U32();
        for (uint64_t i = 0; i < n; ++i) {
            io::legacy::SchemaPropertyPointer p;
            p.Index = c.U32();
            p.SchemaIndex = c.U32();
            p.Offset = c.U32();
            s->SchemaPointer.push_back(p);
        }
        s->UnknownMagic = c.I32();
        const uint64_t properties = c.Count(c.U32(), 12);
        const uint64_t unknown = c.Count(c.U32(), 12);
        for (uint64_t i = 0; i < properties; ++i) {
            io::legacy::SchemaPropertyPointer p;
            p.SchemaIndex = c.U32();
            p.Offset = c.U32();
            p.Index = c.U32();
            s->UnknownPropertyEntryPointer.push_back(p);
        }
        for (uint64_t i = 0; i < unknown; ++i) {
            io::legacy::SchemaPropertyPointer p;
            p.Index = c.U32();
            p.SchemaIndex = c.U32();
            p.Offset = c.U32();
            s->SchemaUnknownPropertyPointer.push_back(p);
        }
        // In the loop above, the index word comes before segment and offset. With a property count
        // of 0, that loop and this closing word cover the same bytes that the storage reader takes
        // as one skipped word followed by segment, offset and index.
        s->UnknownIndex1 = c.U32();
        // The names are found by rounding up the position and not by the header's alignment
        // offset, so the fields above have to be consumed to the last byte.
        c.Align(16);
        s->SchemaNames = ReadNames(c);
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> schemaData(const io::legacy::SegmentHeader &h)
    {
        auto s = std::make_shared<io::legacy::SchemaData>();
        const auto &index = _storage.IndexPointers.SchemaIndex;
        // The schema index tells which schemas lie in this segment; without it only the name list
        // is read.
        if (index) {
            for (const auto &p : index->SchemaUnknownPropertyPointer)
                if (p.SchemaIndex == h.SegmentIndex) {
                    io::legacy::SchemaUnknownProperty u;
                    u.DataSize = c.U32();
                    u.UnknownFlags = c.U32();
                    s->SchemaUnknownProperties.push_back(u);
                }
            for (const auto &p : index->SchemaPointer) {
                if (p.SchemaIndex != h.SegmentIndex)
                    continue;
                io::legacy::Schema schema;
                schema.Index = p.Index;
                schema.Name = NameAt(index->SchemaNames, p.Index);
                schema.Indices = ReadIndices(c);
                const uint16_t m = c.U16();
                for (uint16_t i = 0; i < m; ++i) {
                    Member member = ReadMember(c);
                    io::legacy::SchemaProperty property;
                    property.NameIndex = member.NameIndex;
                    property.PropertyFlags = static_cast<uint32_t>(member.Flags);
                    property.PropertyValueCount = static_cast<uint32_t>(member.Values.size());
                    property.TypeSize = member.TypeSize;
                    property.Unknown1 = member.Unknown1;
                    property.Unknown2 = member.Unknown2;
                    property.Type = member.Type;
                    property.Values = std::move(member.Values);
                    schema.Properties.push_back(std::move(property));
                }
                s->Values.push_back(std::move(schema));
            }
        }
        c.Align(16);
        const std::vector<std::string> names = ReadNames(c);
        for (auto &schema : s->Values)
            for (auto &property : schema.Properties)
                property.Name = NameAt(names, property.NameIndex);
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> search()
    {
        auto s = std::make_shared<io::legacy::SchemaSearch>();
        // An entry takes at least 16 bytes: 4 for the name index, 8 for the count of sorted
        // indices and 4 for the count of groups.
        const uint64_t n = c.Count(c.I32(), 16);
        for (uint64_t i = 0; i < n; ++i) {
            io::legacy::SchemaSearchEntry e;
            e.SchemaNameIndex = c.U32();
            // The count has 64 bits, while Count() takes a signed number. Capping it keeps a huge
            // value positive, and the comparison with the bytes left then refuses it.
            const uint64_t k = c.Count(int64_t(std::min<uint64_t>(c.U64(), INT64_MAX)), 8);
            for (uint64_t j = 0; j < k; ++j)
                e.SortedIndices.push_back(c.U64());
            const uint64_t groups = c.Count(c.U32(), 4);
            // The extra word is there only when there are groups; reading it for a count of 0
            // would swallow the start of the next entry.
            if (groups != 0) {
                e.Unknown1 = c.U32();
                for (uint64_t g = 0; g < groups; ++g) {
                    std::vector<io::legacy::SearchEntryObject> group;
                    const uint64_t objects = c.Count(c.U32(), 16);
                    for (uint64_t o = 0; o < objects; ++o) {
                        io::legacy::SearchEntryObject object;
                        object.Handle = c.U64();
                        const uint64_t indices = c.Count(int64_t(std::min<uint64_t>(c.U64(), INT64_MAX)), 8);
                        for (uint64_t x = 0; x < indices; ++x)
                            object.Indices.push_back(c.U64());
                        group.push_back(std::move(object));
                    }
                    e.IdEntryObjects.push_back(std::move(group));
                }
            }
            s->Entries.push_back(std::move(e));
        }
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> freeSpace()
    {
        auto s = std::make_shared<io::legacy::FreeSpace>();
        s->Unknown = c.U64();
        // As with the segment index, the count comes from the file header.
        const uint64_t n = c.Count(_storage.FileHeader.FreeSpaceEntryCount, 12);
        for (uint64_t i = 0; i < n; ++i) {
            io::legacy::FreeSpaceArea a;
            a.Position = c.U64();
            a.Size = c.U32();
            s->FreeSpaces.push_back(a);
        }
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> previousSave()
    {
        auto s = std::make_shared<io::legacy::PreviousSave>();
        // The body is a complete file header of its own and is kept apart from the one in
        // _storage.
        s->FileHeader = FileHeader();
        return s;
    }

    std::shared_ptr<io::legacy::IPrototype1bSegment> blob()
    {
        auto s = std::make_shared<io::legacy::Blob01>();
        s->TotalDataSize = c.U64();
        s->PageStartOffset = c.U64();
        s->PageIndex = c.U32();
        s->PageCount = c.U32();
        s->PageDataSize = c.U64();
        s->Data = c.Bytes(s->PageDataSize);
        // Blob pages end at a multiple of 128 in the section; a page whose data end at 300 leaves
        // the cursor at 384.
        c.Align(128);
        return s;
    }

    // The data index tells where the value headers of this segment lie. Without the index, or
    // without an entry for this segment, the result is a data field that has no values.
    std::shared_ptr<io::legacy::IPrototype1bSegment> dataField(const io::legacy::SegmentHeader &h, uint64_t start)
    {
        auto s = std::make_shared<io::legacy::DataField>();
        const auto &index = _storage.IndexPointers.DataIndex;
        if (!index)
            return s;
        const auto found = index->Entries.find(h.SegmentIndex);
        if (found == index->Entries.end())
            return s;
        const uint64_t base = c.Position();
        uint64_t farthest = base;
        std::vector<io::legacy::DataEntry> entries;
        for (const auto &pointer : found->second.Pointers) {
            c.Seek(int64_t(base) + pointer.Offset);
            io::legacy::DataEntry e;
            e.Header.EntrySize = c.U32();
            e.Header.Unknown1 = c.U32();
            e.Header.Handle = c.U64();
            e.Header.DataOffset = c.U32();
            e.Header.SchemaIndex = pointer.SchemaIndex;
            farthest = std::max<uint64_t>(farthest, c.Position());
            entries.push_back(std::move(e));
        }
        c.Seek(int64_t(farthest));
        // The order in the index need not be the order of the offsets, and Room() subtracts
        // neighbouring offsets, so the entries are sorted first. Being stable, the sort leaves
        // entries with equal offsets in index order.
        std::stable_sort(entries.begin(), entries.end(), [](const io::legacy::DataEntry &a, const io::legacy::DataEntry &b) {
            return a.Header.DataOffset < b.Header.DataOffset;
        });
        std::vector<uint32_t> offsets;
        for (const auto &e : entries)
            offsets.push_back(e.Header.DataOffset);
        const int64_t objectBase = int64_t(start) + 16 * int64_t(h.ObjectDataAlignmentOffset);
        for (size_t j = 0; j < entries.size(); ++j) {
            auto &e = entries[j];
            c.Seek(objectBase + e.Header.DataOffset);
            const uint32_t room = Room(offsets, j, h.SegmentSize, h.ObjectDataAlignmentOffset);
            const uint32_t size = c.U32();
            if (uint64_t(size) + 4 <= room) {
                e.Value.DataSize = size;
                e.Value.Data = c.Bytes(size);
            } else if (size == kBlobMarker) {
                e.Value.DataSize = size;
                io::legacy::DataBlobReference blob;
                blob.TotalDataSize = c.U64();
                blob.PageCount = c.U32();
                blob.RecordSize = c.U32();
                blob.PageSize = c.U32();
                blob.LastPageSize = c.U32();
                blob.Unknown1 = c.U32();
                blob.Unknown2 = c.U32();
                c.Count(blob.PageCount, 8);
                // Unlike the storage reader, this one keeps only the page references; the pages
                // themselves arrive in _storage.Blobs as segments of their own. The number is read
                // in a separate statement to fix the order of the two reads.
                for (uint32_t p = 0; p < blob.PageCount; ++p) {
                    const uint32_t segment = c.U32();
                    blob.SegmentPointers.emplace_back(segment, c.U32());
                }
                e.Value.BlobReference = std::move(blob);
            }
        }
        s->Entries = std::move(entries);
        return s;
    }

    Cursor c;
    io::DataStorage &_storage;
};

} // namespace

DwgPrototype1bReaderObsolete::DwgPrototype1bReaderObsolete(document::ACadVersion version,
                                                           DwgDocumentBuilder &builder, std::vector<uint8_t> bytes)
    : DwgSectionIO(version), _builder(builder), _bytes(std::move(bytes))
{
}

// Returns an object in either case. After a failure it holds what was read up to then, for example
// the file header and the indexes if a data segment is at fault.
std::shared_ptr<io::DataStorage> DwgPrototype1bReaderObsolete::Read()
{
    auto storage = std::make_shared<io::DataStorage>();
    try {
        read(*storage);
    } catch (const std::exception &) {
        // The entities' data do not depend on this picture: its failure never fails the read.
        notify(kErrorMessage, NotificationType::Error, std::current_exception());
    }
    return storage;
}

void DwgPrototype1bReaderObsolete::read(io::DataStorage &storage) { LegacyReader(_bytes, storage).Read(); }

// ---- the writer -----------------------------------------------------------------------------

namespace {

// A growing byte buffer, the little-endian counterpart of Cursor: what U16, U32, U64 and CString
// append, the methods there read back.
class Out {
public:
    std::vector<uint8_t> b;
    void U16(uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    void U64(uint64_t v)
    {
        U32(uint32_t(v));
        U32(uint32_t(v >> 32));
    }
    void Bytes(const uint8_t *p, size_t n) { b.insert(b.end(), p, p + n); }
    void CString(const std::string &s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
    }
    // Fills with zeros up to the next multiple: 50 bytes with 16 become 64, and 64 stay 64. It
    // counts from the buffer's start, which agrees with Cursor::Align() because the segments start
    // at multiples of 128 in the section.
    void Pad(size_t multiple) { b.resize((b.size() + multiple - 1) / multiple * multiple, 0); }
};

constexpr size_t kHeaderSize = 0x80;
constexpr size_t kSegmentAlignment = 128;

// A segment in the making: its body follows a 48-byte header filled in at the end.
struct Segment {
    // Sets the header's 48 bytes aside at once, so the size of out includes them from the start.
    Segment(const char *segmentName, bool blob = false) : name(segmentName), isBlob(blob) { out.b.resize(48); }
    std::string name;
    bool isBlob;
    int32_t systemAlignment = 0;
    int32_t objectAlignment = 0;
    Out out;

    // Pads before the size is written, so that the stored size covers the padding. Six bytes of
    // the name are copied, so a finished segment needs a name of at least six characters; the
    // nameless segment 0 is never finished. The 40 bytes of fields are filled up to 48 with 0x55.
    void Finish(uint32_t index)
    {
        out.Pad(kSegmentAlignment);
        Out h;
        h.U16(0xD5AC);
        h.Bytes(reinterpret_cast<const uint8_t *>(name.data()), 6);
        h.U32(index);
        h.U32(isBlob ? 1 : 0);
        h.U32(static_cast<uint32_t>(out.b.size()));
        h.U32(0);
        h.U32(0);
        h.U32(0);
        h.U32(static_cast<uint32_t>(systemAlignment));
        h.U32(static_cast<uint32_t>(objectAlignment));
        h.b.resize(48, 0x55);
        std::memcpy(out.b.data(), h.b.data(), 48);
    }
};

struct Value {
    uint64_t Handle = 0;
    uint32_t Schema = 0;
    std::vector<uint8_t> Data;
};

// These are positions in the segments vector and at the same time the numbers stored in the
// section, so the emplace_back calls in Write() have to keep this order.
constexpr uint32_t kSegmentIndex = 1, kDataIndex = 2, kSchemaIndex = 3, kSchemaData = 4, kSearch = 5,
                   kFirstData = 6;

} // namespace

// Plans before it writes: the values are spread over data segments and pages first, which fixes
// the number of segments and with it each segment's number. The bodies are then filled, the
// headers finished, the offsets added up and the segment index completed, and only at the end is
// everything joined behind the file header.
std::vector<uint8_t> DwgPrototype1bWriter::Write(const io::CadFileDataStorage &storage)
{
    // The values of the records: the handle and the binary column (the ACIS data, a thumbnail).
    std::vector<Value> values;
    values.reserve(storage.Records.size());
    for (const auto &record : storage.Records) {
        Value v;
        v.Schema = record.Index;
        if (const auto *id = record.Columns.Find(io::CadFileDataStorage::AcDbDsId))
            v.Handle = id->Handle;
        // The first column of type 15 with a stream supplies the bytes, and further ones are not
        // written. A record without a handle or bytes still gets an entry, with handle 0 or an
        // empty value.
        for (const auto &[name, column] : record.Columns)
            if (column.DataType == 15 && column.Data) {
                v.Data = column.Data->ToArray();
                break;
            }
        values.push_back(std::move(v));
    }

    // Values to data segments; large ones to blob pages.
    std::vector<std::vector<size_t>> dataSegments;
    // Starts out as full, so that the first value opens a segment; without values there is none. A
    // segment is closed only after it has reached the limit, so its last value may pass it.
    size_t filled = DataSegmentSize;
    size_t pages = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t size = values[i].Data.size();
        // A value of exactly BlobPageSize stays inline. The loop that writes the values repeats
        // this test and the rounding up, and both must agree, since the segment count is fixed
        // here. If a page held 100 bytes, 250 bytes would make (250 + 99) / 100 = 3 pages.
        const bool blob = size > BlobPageSize;
        if (blob)
            pages += (size + BlobPageSize - 1) / BlobPageSize;
        const size_t room = blob ? 48 : size + 4;
        if (filled >= DataSegmentSize) {
            dataSegments.emplace_back();
            filled = 0;
        }
        dataSegments.back().push_back(i);
        filled += room;
    }
    const uint32_t firstBlob = kFirstData + static_cast<uint32_t>(dataSegments.size());
    const uint32_t segmentCount = firstBlob + static_cast<uint32_t>(pages);

    std::vector<Segment> segments;
    // Needed for more than speed: dataIndex below is a reference into this vector and stays in use
    // while segments are pushed, so a reallocation would leave it dangling.
    segments.reserve(segmentCount);
    segments.emplace_back("");      // 0: none
    segments.emplace_back("segidx"); // filled last
    segments.emplace_back("datidx");
    segments.emplace_back("schidx");
    segments.emplace_back("schdat");
    segments.emplace_back("search");

    // Data segments and blob pages; the data index lists every value.
    Out &dataIndex = segments[kDataIndex].out;
    dataIndex.U32(static_cast<uint32_t>(values.size()));
    dataIndex.U32(0);
    // Pages are set aside because their numbers start behind the last data segment. They are
    // appended in the order in which nextBlob counts, so that number and position in segments
    // agree.
    std::vector<Segment> blobs;
    uint32_t nextBlob = firstBlob;
    for (size_t d = 0; d < dataSegments.size(); ++d) {
        const uint32_t index = kFirstData + static_cast<uint32_t>(d);
        Segment segment("_data_");
        const auto &list = dataSegments[d];
        // A value header takes 20 bytes. Two values give 48 + 40 = 88 bytes, rounded up to 96, and
        // so an object alignment of 6.
        const size_t headers = 48 + list.size() * 20;
        const size_t objects = (headers + 15) / 16 * 16;
        segment.objectAlignment = static_cast<int32_t>(objects / 16);
        Out body;
        for (size_t j = 0; j < list.size(); ++j) {
            const Value &v = values[list[j]];
            dataIndex.U32(index);
            dataIndex.U32(static_cast<uint32_t>(j * 20));
            dataIndex.U32(v.Schema);
            // Offsets count from the object base, and the values follow without gaps. Sizes of 10
            // and 20 give offsets 0 and 14, so the room the readers work out for the first is 14,
            // just its 4 + 10 bytes.
            const size_t offset = body.b.size();
            const size_t size = v.Data.size();
            if (size > BlobPageSize) {
                const uint32_t count = static_cast<uint32_t>((size + BlobPageSize - 1) / BlobPageSize);
                // Lies between 1 and BlobPageSize; a size that is a whole multiple gives a full
                // last page and not an empty one.
                const uint32_t last = static_cast<uint32_t>(size - size_t(count - 1) * BlobPageSize);
                body.U32(kBlobMarker);
                body.U64(size);
                body.U32(count);
                // This field has 32 bits, so a larger size is capped; the full size stands in the
                // 64-bit field before it.
                body.U32(static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX)));
                body.U32(BlobPageSize);
                body.U32(last);
                body.U32(0);
                body.U32(0);
                for (uint32_t p = 0; p < count; ++p) {
                    body.U32(nextBlob++);
                    body.U32(0);
                    Segment page("blob01", true);
                    const size_t from = size_t(p) * BlobPageSize;
                    const size_t n = p + 1 == count ? last : BlobPageSize;
                    page.out.U64(size);
                    page.out.U64(from);
                    page.out.U32(p);
                    page.out.U32(count);
                    page.out.U64(n);
                    page.out.Bytes(v.Data.data() + from, n);
                    blobs.push_back(std::move(page));
                }
            } else {
                body.U32(static_cast<uint32_t>(size));
                body.Bytes(v.Data.data(), size);
            }
            Out &h = segment.out;
            h.U32(static_cast<uint32_t>(body.b.size() - offset));
            h.U32(0);
            h.U64(v.Handle);
            h.U32(static_cast<uint32_t>(offset));
        }
        // Fills the gap between the last value header and the object base with zeros, so the body
        // starts where objectAlignment says.
        segment.out.b.resize(objects, 0);
        segment.out.Bytes(body.b.data(), body.b.size());
        segments.push_back(std::move(segment));
    }
    for (auto &page : blobs)
        segments.push_back(std::move(page));

    // Schema index: one pointer per schema into the schema data, then the schema names by index.
    Out &schemaIndex = segments[kSchemaIndex].out;
    schemaIndex.U32(static_cast<uint32_t>(storage.Schemes.size()));
    schemaIndex.U32(0);
    uint32_t maxIndex = 0;
    // Runs in the order of storage.Schemes, as does the loop that writes the schema data; the
    // readers match pointers and schemas by that order.
    for (const auto &s : storage.Schemes) {
        schemaIndex.U32(s.Index);
        schemaIndex.U32(kSchemaData);
        schemaIndex.U32(0);
        maxIndex = std::max(maxIndex, s.Index);
    }
    for (int i = 0; i < 4; ++i)
        schemaIndex.U32(0);
    schemaIndex.Pad(16);
    // Taken before the names are added, as it marks where they begin. One schema gives 48 + 8 + 12
    // + 16 = 84 bytes, padded to 96, so the value is 6.
    segments[kSchemaIndex].systemAlignment = static_cast<int32_t>(schemaIndex.b.size() / 16);
    // A schema's index is its place in the name list, so gaps get empty names: indexes 0 and 2
    // make a list of three. Without schemas the list is empty, which maxIndex alone could not tell
    // from a single index 0.
    std::vector<std::string> schemaNames(storage.Schemes.empty() ? 0 : size_t(maxIndex) + 1);
    for (const auto &s : storage.Schemes)
        schemaNames[s.Index] = s.Name.value_or("");
    schemaIndex.U32(static_cast<uint32_t>(schemaNames.size()));
    for (const auto &n : schemaNames)
        schemaIndex.CString(n);

    // Schema data: the schemas with their typed members, then the member names.
    Out &schemaData = segments[kSchemaData].out;
    std::vector<std::string> names;
    std::map<std::string, uint32_t> nameIndex;
    for (const auto &s : storage.Schemes) {
        schemaData.U16(static_cast<uint16_t>(s.Indices.size()));
        for (uint64_t v : s.Indices)
            schemaData.U64(v);
        schemaData.U16(static_cast<uint16_t>(s.Properties.size()));
        for (const auto &p : s.Properties) {
            // Offers the next free number and gets the old one back if the name is known: members
            // A, B, A get 0, 1, 0, while names holds A and B.
            auto [it, added] = nameIndex.emplace(p.Name, static_cast<uint32_t>(names.size()));
            if (added)
                names.push_back(p.Name);
            const int32_t flags = static_cast<int32_t>(p.PropertyFlags);
            const bool typed = (flags & 2) == 0;
            // Capped at 15, because the type is used as an index into TypeSizes and ReadMember()
            // refuses higher codes.
            const uint32_t type = std::min<uint32_t>(p.Type.value_or(0), 15);
            schemaData.U32(static_cast<uint32_t>(flags));
            schemaData.U32(it->second);
            if (typed) {
                schemaData.U32(type);
                if (type == 14)
                    schemaData.U32(p.TypeSize);
            }
            if (flags == 1)
                schemaData.U32(p.Unknown1);
            else if (flags == 8)
                schemaData.U32(p.Unknown2);
            const uint32_t size = !typed ? 0 : type == 14 ? p.TypeSize : io::AcdsSchemaRecord::TypeSizes[type];
            // Values of another length are left out, since the reader takes count times size bytes
            // and would lose its place. The limit of 0xFFFF is the most that the 16-bit count can
            // hold.
            std::vector<const std::vector<uint8_t> *> kept;
            if (size > 0)
                for (const auto &value : p.Values)
                    if (value.size() == size && kept.size() < 0xFFFF)
                        kept.push_back(&value);
            schemaData.U16(static_cast<uint16_t>(kept.size()));
            for (const auto *value : kept)
                schemaData.Bytes(value->data(), value->size());
        }
    }
    schemaData.Pad(16);
    schemaData.U32(static_cast<uint32_t>(names.size()));
    for (const auto &n : names)
        schemaData.CString(n);

    // Search: per schema with records, its records' handles in order.
    Out &search = segments[kSearch].out;
    // Lists each schema in use once, in order of first appearance; schemas without records get no
    // search entry.
    std::vector<uint32_t> searched;
    for (const auto &v : values)
        if (std::find(searched.begin(), searched.end(), v.Schema) == searched.end())
            searched.push_back(v.Schema);
    search.U32(static_cast<uint32_t>(searched.size()));
    for (uint32_t schema : searched) {
        std::vector<const Value *> of;
        for (const auto &v : values)
            if (v.Schema == schema)
                of.push_back(&v);
        search.U32(schema);
        search.U64(of.size());
        // The positions count within this schema's records and not over all values. For two
        // records the list is 0, 1, and each object below then names its one position next to its
        // handle.
        for (size_t i = 0; i < of.size(); ++i)
            search.U64(i);
        // One group, its extra word and the number of objects, in the order in which
        // LegacyReader::search() takes them.
        search.U32(1);
        search.U32(0);
        search.U32(static_cast<uint32_t>(of.size()));
        for (size_t i = 0; i < of.size(); ++i) {
            search.U64(of[i]->Handle);
            search.U64(1);
            search.U64(i);
        }
    }

    // The segment index, then the layout: each segment at a multiple of 128.
    Out &index = segments[kSegmentIndex].out;
    // The index lists its own size and stands before the other segments, so its length is fixed
    // before the offsets are worked out. Seven segments take 48 + 84 = 132 bytes, padded to 256,
    // which puts segment 2 at 128 + 256 = 384.
    index.b.resize(48 + size_t(segmentCount) * 12, 0);
    // Finishing pads each segment to a multiple of 128, so it has to happen before the sizes are
    // added up.
    for (uint32_t i = 2; i < segmentCount; ++i)
        segments[i].Finish(i);
    segments[kSegmentIndex].out.Pad(kSegmentAlignment);
    std::vector<uint64_t> offsets(segmentCount, 0);
    uint64_t at = kHeaderSize;
    for (uint32_t i = 1; i < segmentCount; ++i) {
        offsets[i] = at;
        at += segments[i].out.b.size();
    }
    {
        Out entries;
        // Entry 0 gets offset 0 and size 0, and the legacy reader passes over it because of that
        // size. The entries have to start with it so that the position in the list is the segment
        // number.
        for (uint32_t i = 0; i < segmentCount; ++i) {
            entries.U64(offsets[i]);
            entries.U32(i == 0 ? 0 : static_cast<uint32_t>(segments[i].out.b.size()));
        }
        std::memcpy(index.b.data() + 48, entries.b.data(), entries.b.size());
        // The padding in Finish() changes nothing here, as the length is already a multiple of
        // 128; the offsets and sizes just written therefore stay right.
        segments[kSegmentIndex].Finish(kSegmentIndex);
    }
    // The file header's offset and size fields are read back as signed 32-bit numbers, so the
    // total has to stay within INT32_MAX.
    if (at > uint64_t(INT32_MAX))
        throw CadException(ErrorKind::NotSupported, "The ACIS data of the drawing exceed 2 GB in the data-storage section.");

    Out file;
    file.U32(0x73446341); // "AcDs"
    file.U16(static_cast<uint16_t>(kHeaderSize));
    file.U16(0);
    file.U32(2);
    file.U32(2);
    file.U32(0);
    file.U32(0);
    file.U32(static_cast<uint32_t>(offsets[kSegmentIndex]));
    file.U32(0);
    file.U32(segmentCount);
    file.U32(kSchemaIndex);
    file.U32(kDataIndex);
    file.U32(kSearch);
    file.U32(0); // previous save
    file.U32(static_cast<uint32_t>(at));
    file.U32(0);
    file.U32(0); // free space
    file.U32(0);
    file.U32(0);
    // The 72 bytes of fields are filled up to 128, the position for which segment 1 was laid out.
    file.b.resize(kHeaderSize, 0);
    file.b.reserve(static_cast<size_t>(at));
    // Starts at 1 because segment 0 is only a placeholder without a place in the layout. The order
    // has to be that of the offsets.
    for (uint32_t i = 1; i < segmentCount; ++i)
        file.Bytes(segments[i].out.b.data(), segments[i].out.b.size());
    // The buffer is a member of file and not a local variable, so a plain return would copy it.
    return std::move(file.b);
}

} // namespace ostrel::dwg

/*
 * Builds the data-storage records to be written and searches the section that was read. The
 * constructor fills the schema list and makes one record per geometry; KeptRecords then collects
 * what the geometries do not cover from a read section, and Add files each such record under a
 * schema of the same name. On the reading side, lookups by schema or handle find entries, and
 * ResolveDataEntry turns an entry into bytes, either inline or joined from blob pages.
 */
#include "io/file_data_storage.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "io/cad_exception.h"
#include "entities/modeler_geometry.h"
#include "io/file_data_storage_segments.h"

namespace ostrel::io {

namespace {

AcdsSchemaProperty property(const char *name, uint32_t type, int32_t flags)
{
    AcdsSchemaProperty p;
    p.Name = name;
    p.Type = type;
    p.PropertyFlags = static_cast<AcdsSchemaPropertyFlags>(flags);
    return p;
}

AcdsSchema schema(const char *name, uint32_t index, std::vector<AcdsSchemaProperty> properties)
{
    AcdsSchema s;
    s.Name = name;
    s.Index = index;
    s.Properties = std::move(properties);
    return s;
}

} // namespace

CadFileDataStorage::CadFileDataStorage(const std::vector<std::shared_ptr<entities::ModelerGeometry>> &geometries)
{
    using S = CadFileDataStorage;
    // The index given to each schema is what a record stores to name its schema, so the numbers
    // must stay distinct. Type 10 marks the property that carries a handle and type 15 the one
    // that carries binary data; Add relies on both codes.
    Schemes.push_back(schema(S::ThumbnailSchema, 0,
                             {property(S::AcDbDsId, 10, 8), property(S::ThumbnailData, 15, 0),
                              property(S::TreatedAsObjectData, 1, 1)}));
    Schemes.push_back(schema(S::TreatedAsObjectDataSchemaName, 1, {property(S::TreatedAsObjectData, 1, 0)}));
    Schemes.push_back(schema(S::LegacySchemaName, 2, {property(S::Legacy, 1, 0)}));
    Schemes.push_back(schema(S::IndexedPropertySchemaName, 3, {property(S::Indexable, 1, 0)}));
    Schemes.push_back(schema(S::HandleAttributeSchemaName, 4, {property(S::HandleAttribute, 1, 0)}));
    Schemes.push_back(schema(S::AcDb3DSolid_ASM_Data, 5, {property(S::AcDbDsId, 10, 8), property(S::AsmData, 15, 0)}));

    for (const auto &geometry : geometries) {
        // Throwing here abandons the whole construction, so a single geometry without data means
        // no storage at all.
        if (!geometry || !geometry->AcisData())
            throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "buffer");
        AcdsRecord record;
        // Must equal the index of the AcDb3DSolid_ASM_Data schema pushed above, whose two
        // properties the columns below repeat by name and type.
        record.Index = 5;
        AcdsRecordColumn id;
        id.Name = S::AcDbDsId;
        id.DataType = 10;
        id.Handle = geometry->Handle();
        record.Columns.Add(id.Name, id);
        AcdsRecordColumn data;
        data.Name = S::AsmData;
        data.DataType = 15;
        data.Data = std::make_shared<MemoryStream>(*geometry->AcisData(), false);
        record.Columns.Add(data.Name, data);
        Records.push_back(std::move(record));
    }
}

std::vector<KeptDataRecord> CadFileDataStorage::KeptRecords(const DataStorage &storage)
{
    // Holds pointers to names inside storage, so the map must not outlive it. If two schemas share
    // an index, emplace keeps the first.
    std::unordered_map<uint32_t, const std::string *> names;
    for (const auto &field : storage.SchemaFields)
        for (const auto &schema : field.Values) names.emplace(schema.Index, &schema.Name);
    std::vector<KeptDataRecord> out;
    for (const auto &field : storage.DataFields)
        for (const auto &entry : field.Entries) {
            auto name = names.find(entry.Header.SchemaIndex);
            // An entry whose schema index is not declared has no name to be kept under and is
            // dropped as well.
            if (name == names.end() || *name->second == AcDb3DSolid_ASM_Data) continue;
            KeptDataRecord record;
            record.Schema = *name->second;
            record.Handle = entry.Header.Handle;
            try {
                // Throws when a blob page is absent; the local record is then discarded and the
                // loop goes on with the next entry.
                record.Data = storage.ResolveDataEntry(entry);
            } catch (const CadException &) {
                continue;
            }
            out.push_back(std::move(record));
        }
    return out;
}

std::string CadFileDataStorage::Describe(const std::vector<KeptDataRecord> &records)
{
    // A vector searched linearly keeps the first-seen order, which an unordered map would lose.
    std::vector<std::pair<std::string, size_t>> counts;
    for (const auto &r : records) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == r.Schema; });
        if (it == counts.end())
            counts.emplace_back(r.Schema, 1);
        else
            ++it->second;
    }
    std::string text;
    for (const auto &[schema, n] : counts)
        text += (text.empty() ? "" : ", ") + std::to_string(n) + (n == 1 ? " record" : " records") +
                " of the schema " + schema;
    return text;
}

bool CadFileDataStorage::Add(const KeptDataRecord &kept)
{
    // Matches by name, not index, because a read section may number its schemas differently. A
    // default-constructed storage has no schemas, so every record is refused until some are added.
    auto schema = std::find_if(Schemes.begin(), Schemes.end(), [&](const AcdsSchema &s) { return s.Name == kept.Schema; });
    if (schema == Schemes.end()) return false;
    AcdsRecord record;
    record.Index = schema->Index;
    bool binary = false;
    for (const auto &p : schema->Properties) {
        // Type is optional; an empty one differs from both codes and is skipped here, which makes
        // the dereferences below valid.
        if (p.Type != 10u && p.Type != 15u) continue;
        if (record.Columns.Find(p.Name)) continue;
        AcdsRecordColumn column;
        column.Name = p.Name;
        column.DataType = static_cast<int16_t>(*p.Type);
        if (*p.Type == 10) {
            column.Handle = kept.Handle;
        } else {
            // Only the first binary property receives the bytes; further ones get no column.
            if (binary) continue;
            binary = true;
            column.Data = std::make_shared<MemoryStream>(kept.Data, false);
        }
        record.Columns.Add(column.Name, column);
    }
    // Records is still untouched at this point. For example, the thumbnail schema yields an ID and
    // a data column and passes, while the legacy schema has only a type 1 property and fails.
    if (!binary) return false;
    Records.push_back(std::move(record));
    return true;
}

std::vector<DataIndexSegment::Entry> DataIndexSegment::GetEntriesBySchemaIndex(uint32_t index) const
{
    std::vector<Entry> out;
    for (const auto &e : Entries)
        if (e.SegmentIndex == index) out.push_back(e);
    return out;
}

std::vector<uint32_t> SchemaIndex::GetSchemaIndexes() const
{
    std::vector<uint32_t> out;
    std::unordered_set<uint32_t> seen;
    // insert reports whether the value is new, so indexes 5, 2, 5 give 5, 2 in order of first
    // appearance.
    for (const auto &p : SchemaPointers)
        if (seen.insert(p.SegmentIndex).second) out.push_back(p.SegmentIndex);
    return out;
}

std::vector<SchemaIndex::Pointer> SchemaIndex::GetAllPointers() const
{
    // Property pointers come first, then schema pointers; duplicates are kept.
    std::vector<Pointer> out = PropertyPointers;
    out.insert(out.end(), SchemaPointers.begin(), SchemaPointers.end());
    return out;
}

std::optional<std::vector<uint8_t>> DataField::DataEntry::GetData() const
{
    // Inline data wins over a blob reference. Neither gives none, whereas a reference without
    // blobs gives an empty vector.
    if (Data) return Data;
    if (!BlobReference) return std::nullopt;
    std::vector<uint8_t> out;
    // Joins the blobs in list order without sorting by page, and passes over null ones.
    for (const auto &blob : BlobReference->Blobs)
        if (blob) out.insert(out.end(), blob->Data.begin(), blob->Data.end());
    return out;
}

const legacy::Schema *DataStorage::GetSchemaByName(const std::string &name) const
{
    for (const auto &field : SchemaFields)
        for (const auto &s : field.Values)
            if (s.Name == name) return &s;
    // The overload of GetSchemaData taking a name passes this null on and so returns an empty list
    // for an unknown schema.
    return nullptr;
}

std::vector<legacy::DataEntry> DataStorage::GetSchemaData(const legacy::Schema *schema) const
{
    if (!schema) return {};
    const legacy::SchemaSearchEntry *search = nullptr;
    for (const auto &e : SchemaSearch.Entries)
        if (e.SchemaNameIndex == schema->Index) {
            search = &e;
            break;
        }
    if (!search) return {};

    // Limited to this schema, since an entry of another schema may carry the same handle. On a
    // repeated handle the first entry stays.
    std::unordered_map<uint64_t, const legacy::DataEntry *> byHandle;
    for (const auto &field : DataFields)
        for (const auto &entry : field.Entries)
            if (entry.Header.SchemaIndex == schema->Index) byHandle.emplace(entry.Header.Handle, &entry);

    std::vector<legacy::DataEntry> out;
    for (const auto &group : search->IdEntryObjects)
        for (const auto &object : group) {
            // Tested before the lookup, so an object without indices may name a handle that has no
            // entry and cause no error.
            if (object.Indices.empty()) continue;
            auto it = byHandle.find(object.Handle);
            if (it == byHandle.end())
                throw CadException(ErrorKind::KeyNotFound, "The given key '" + std::to_string(object.Handle) +
                                                               "' was not present in the dictionary.");
            // The result follows the order of the search index, not that of the data fields.
            out.push_back(*it->second);
        }
    return out;
}

std::vector<legacy::DataEntry> DataStorage::GetSchemaData(const std::string &name) const
{
    return GetSchemaData(GetSchemaByName(name));
}

bool DataStorage::ContainsDataWithHandle(uint64_t handle) const
{
    for (const auto &field : DataFields)
        for (const auto &entry : field.Entries)
            if (entry.Header.Handle == handle) return true;
    return false;
}

std::vector<uint8_t> DataStorage::GetDataByHandle(uint64_t handle) const
{
    // Schemas are not compared: if several entries share the handle, the first in section order is
    // returned.
    for (const auto &field : DataFields)
        for (const auto &entry : field.Entries)
            if (entry.Header.Handle == handle) return ResolveDataEntry(entry);
    throw CadException(ErrorKind::KeyNotFound, "Unable to find data in DataStorage for handle " + std::to_string(handle));
}

bool DataStorage::TryGetDataByHandle(uint64_t handle, std::vector<uint8_t> &data) const
{
    data.clear();
    // False covers only an unknown handle. An entry with a missing blob page still throws from
    // GetDataByHandle, leaving data empty.
    if (!ContainsDataWithHandle(handle)) return false;
    data = GetDataByHandle(handle);
    return true;
}

std::vector<uint8_t> DataStorage::ResolveDataEntry(const legacy::DataEntry &entry) const
{
    if (!entry.Value.BlobReference) return entry.Value.Data;
    std::vector<const legacy::Blob01 *> pages;
    for (const auto &pointer : entry.Value.BlobReference->SegmentPointers) {
        auto it = std::find_if(Blobs.begin(), Blobs.end(),
                               [&](const legacy::Blob01 &b) { return b.Header().SegmentIndex == pointer.first; });
        // A missing page fails the whole entry instead of giving shortened data; KeptRecords
        // depends on this exception.
        if (it == Blobs.end())
            throw CadException(ErrorKind::InvalidOperation, "Sequence contains no matching element");
        pages.push_back(&*it);
    }
    // Pointers may be listed out of page order: pages 2, 0, 1 are joined as 0, 1, 2. Sorting
    // pointers avoids moving the page data, and equal page indexes keep their listed order.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const legacy::Blob01 *a, const legacy::Blob01 *b) { return a->PageIndex < b->PageIndex; });
    std::vector<uint8_t> out;
    for (const auto *page : pages) out.insert(out.end(), page->Data.begin(), page->Data.end());
    return out;
}

} // namespace ostrel::io

// The ACDSDATA section: data-storage schemas and records.
#include <memory>
#include <string>
#include <unordered_map>

#include "dxf/reader/dxf_section_readers.h"
#include "io/file_data_storage.h"
#include "io/file_data_storage_segments.h"
#include "io/strings.h"

namespace ostrel::dxf {

namespace {

using io::NotificationType;

// Reads the data-storage section into schemas and records on the builder, then hands what
// keptStorage picks from them to the document. The read methods share one stream reader and move
// it themselves: they start on the group that opens their item and return with the reader on the
// first group that is not theirs, so a caller goes on without another ReadNext. A column whose
// byte count is wrong raises a flag that the section loop asks for before it stores the record. A
// failure anywhere drops the section's whole storage and is reported instead of rethrown.
class AcdsReader {
public:
    explicit AcdsReader(DxfSectionReaderBase &base) : base_(base), reader_(base.Reader()) {}

    io::AcdsSchema readSchema()
    {
        io::AcdsSchema schema;
        reader_.ReadNext();
        while (reader_.Code() != 0) {
            switch (reader_.Code()) {
            case 1: schema.Name = reader_.ValueAsString(); break;
            // readProperty stops on the group after the property, so the loop continues without a
            // ReadNext; advancing here would lose the next property's name or the 0 group that
            // ends the schema.
            case 2: schema.Properties.push_back(readProperty()); continue;
            case 90: schema.Index = uint32_t(reader_.ValueAsInt()); break;
            case 101:
                // Another embedded object name falls through to the ReadNext below, and its groups
                // are then looked at as if they were the schema's own.
                if (reader_.ValueAsString() == "ACDSRECORD") {
                    schema.EmbeddedRecords.push_back(readEmbeddedRecord());
                    continue;
                }
                break;
            default: break;
            }
            reader_.ReadNext();
        }
        return schema;
    }

    // A record with a damaged column sets damaged().
    io::AcdsRecord readRecord()
    {
        // The flag describes one record, so it is cleared here before readColumn can set it again.
        damaged_ = false;
        io::AcdsRecord record;
        reader_.ReadNext();
        // A 101 group ends the record as well; the section loop then skips forward to the next 0
        // group.
        while (reader_.Code() != 0 && reader_.Code() != 101) {
            if (reader_.Code() == 2) {
                io::AcdsRecordColumn column = readColumn();
                // The name is copied because the column is moved away in the call that uses the
                // name as its key.
                std::string name = column.Name;
                // The first column of a name wins. The second has been read in full by now, so the
                // reader is in the right place, and if it was damaged the record still counts as
                // damaged.
                if (record.Columns.Contains(name))
                    base_.notify("Duplicate column name '" + name + "' found in ACDS record.",
                                 NotificationType::Warning);
                else
                    record.Columns.Add(name, std::move(column));
                continue;
            }
            if (reader_.Code() == 90) record.Index = uint32_t(reader_.ValueAsInt());
            reader_.ReadNext();
        }
        return record;
    }

    // Speaks of the latest readRecord call, so ask before reading another record.
    bool damaged() const { return damaged_; }

private:
    io::AcdsSchemaProperty readProperty()
    {
        io::AcdsSchemaProperty property;
        property.Name = reader_.ValueAsString();
        reader_.ReadNext();
        // A 2 group starts the next property and a 101 group an embedded record; both are left for
        // readSchema to handle.
        while (reader_.Code() != 0 && reader_.Code() != 2 && reader_.Code() != 101) {
            if (reader_.Code() == 91)
                property.PropertyFlags = static_cast<io::AcdsSchemaPropertyFlags>(reader_.ValueAsShort());
            else if (reader_.Code() == 280)
                property.Type = uint32_t(uint8_t(reader_.ValueAsShort()));
            reader_.ReadNext();
        }
        return property;
    }

    io::AcdsSchemaRecord readEmbeddedRecord()
    {
        io::AcdsSchemaRecord record;
        reader_.ReadNext();
        // Here a 2 group is the record's name and not the start of a property, so unlike
        // readProperty this loop runs past it and ends on 0 or 101.
        while (reader_.Code() != 0 && reader_.Code() != 101) {
            switch (reader_.Code()) {
            case 2: record.Name = reader_.ValueAsString(); break;
            case 90: record.Index = reader_.ValueAsInt(); break;
            case 91: record.Flags = static_cast<io::SchemaRecordFlags>(reader_.ValueAsInt()); break;
            case 95: record.Id = reader_.ValueAsShort(); break;
            case 280: record.Type = uint32_t(reader_.ValueAsInt()); break;
            case 291: record.Value291 = reader_.ValueAsBool() ? 1 : 0; break;
            default: break;
            }
            reader_.ReadNext();
        }
        return record;
    }

    io::AcdsRecordColumn readColumn()
    {
        io::AcdsRecordColumn column;
        column.Name = reader_.ValueAsString();
        // -1 means that no 94 group gave a length, in which case the bytes are not checked against
        // one.
        int64_t declared = -1;
        reader_.ReadNext();
        while (reader_.Code() != 0 && reader_.Code() != 2 && reader_.Code() != 101) {
            switch (reader_.Code()) {
            case 94: declared = reader_.ValueAsInt(); break;
            case 280: column.DataType = reader_.ValueAsShort(); break;
            case 310: {
                // The first chunk makes the stream and later ones append to it: chunks of 127, 127
                // and 46 bytes give 300, which must equal a declared 300. A column without chunks
                // counts as 0 bytes.
                if (!column.Data) column.Data = std::make_shared<io::MemoryStream>();
                if (const std::vector<uint8_t> *bytes = reader_.ValueAsBinaryChunk())
                    column.Data->Write(bytes->data(), bytes->size());
                break;
            }
            case 320: column.Handle = reader_.ValueAsHandle(); break;
            default:
                base_.notify("Unexpected code " + std::to_string(reader_.Code()) + " in ACDS record column.",
                             NotificationType::Warning);
                break;
            }
            reader_.ReadNext();
        }
        // The chunks give as many bytes as the column says it holds, or the record is damaged.
        const int64_t read = column.Data ? column.Data->Length() : 0;
        if (declared >= 0 && read != declared) {
            base_.notify("The ACDS record column " + column.Name + " holds " + std::to_string(read) + " bytes of " +
                             std::to_string(declared) + ": the record is left out.",
                         NotificationType::Warning);
            damaged_ = true;
        }
        return column;
    }

    DxfSectionReaderBase &base_;
    IDxfStreamReader &reader_;
    bool damaged_ = false;
};

// The records of the section that no entity gives again (all but the ACIS data) as the document's
// data storage, each with its schema, owner handle and bytes; none when there are none.
std::shared_ptr<io::DataStorage> keptStorage(const io::CadFileDataStorage &storage, DxfSectionReaderBase &base)
{
    // Points at the names inside storage.Schemes, which stays unchanged during the call. For a
    // repeated index emplace keeps the first schema, and a schema without a name is not entered,
    // so its records count as unknown.
    std::unordered_map<uint32_t, const std::string *> names;
    for (const auto &schema : storage.Schemes)
        if (schema.Name) names.emplace(schema.Index, &*schema.Name);
    io::legacy::SchemaData schemas;
    io::legacy::DataField data;
    std::unordered_map<uint32_t, bool> listed;
    for (const auto &record : storage.Records) {
        const auto name = names.find(record.Index);
        if (name == names.end()) {
            base.notify("The ACDS record of the unknown schema " + std::to_string(record.Index) + " is left out.",
                        io::NotificationType::Warning);
            continue;
        }
        // Passed over before the schema is listed, so no schema is carried along for these
        // records.
        if (*name->second == io::CadFileDataStorage::AcDb3DSolid_ASM_Data) continue;
        // The column named as the owner id comes first; without it the loop below takes the first
        // column of type 10. The data is the first column of type 15.
        const io::AcdsRecordColumn *owner = record.Columns.Find(io::CadFileDataStorage::AcDbDsId);
        const io::AcdsRecordColumn *bytes = nullptr;
        for (const auto &[columnName, column] : record.Columns) {
            if (!owner && column.DataType == 10) owner = &column;
            if (!bytes && column.DataType == 15) bytes = &column;
        }
        if (!owner || !bytes) {
            base.notify("The ACDS record of the schema " + *name->second + " has no owner or no data and is left out.",
                        io::NotificationType::Warning);
            continue;
        }
        // A schema is copied when its first kept record turns up, so schemas without kept records
        // stay out and none is listed twice.
        if (!listed[record.Index]) {
            listed[record.Index] = true;
            io::legacy::Schema schema;
            schema.Index = record.Index;
            schema.Name = *name->second;
            schemas.Values.push_back(std::move(schema));
        }
        io::legacy::DataEntry entry;
        entry.Header.Handle = owner->Handle;
        entry.Header.SchemaIndex = record.Index;
        // A data column that had no chunks is kept as an entry of size 0.
        if (bytes->Data) entry.Value.Data = bytes->Data->ToArray();
        entry.Value.DataSize = uint32_t(entry.Value.Data.size());
        data.Entries.push_back(std::move(entry));
    }
    if (data.Entries.empty()) return nullptr;
    auto kept = std::make_shared<io::DataStorage>();
    kept->SchemaFields.push_back(std::move(schemas));
    kept->DataFields.push_back(std::move(data));
    return kept;
}

} // namespace

void DxfAcdsDataSectionReader::Read()
{
    _builder.DataStorage = std::make_shared<io::CadFileDataStorage>();
    try {
        AcdsReader acds(*this);
        _reader.ReadNext();
        while (_reader.ValueAsString() != "ENDSEC") {
            // Steps over the section name and over whatever a record left unread, such as the
            // groups after a 101.
            if (_reader.Code() != 0) {
                _reader.ReadNext();
                continue;
            }
            std::string keyword = io::ToUpper(_reader.ValueAsString());
            if (keyword == "ACDSSCHEMA") _builder.DataStorage->Schemes.push_back(acds.readSchema());
            else if (keyword == "ACDSRECORD") {
                // The record is read to its end even when it is then dropped, which keeps the
                // reader in step for the next one.
                io::AcdsRecord record = acds.readRecord();
                if (!acds.damaged()) _builder.DataStorage->Records.push_back(std::move(record));
            }
            else _reader.ReadNext();
        }
        // As from a DWG file, the other records stay on the document and go with their owners,
        // whose handles are the file's until the document is renumbered.
        if (auto kept = keptStorage(*_builder.DataStorage, *this))
            _builder.DocumentToBuild().SetDataStorage(std::move(kept));
    } catch (...) {
        // Schemas and records read before the failure go too, so later steps see either a complete
        // storage or none.
        _builder.DataStorage = nullptr;
        notify("An error occurred while reading the ACDSDATA", NotificationType::Error, std::current_exception());
    }
}

} // namespace ostrel::dxf

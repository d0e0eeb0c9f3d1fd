// The ACDSDATA section: data-storage schemas and records.
#include <string>

#include "dxf/reader/dxf_section_readers.h"
#include "io/file_data_storage.h"
#include "io/strings.h"

namespace ostrel::dxf {

namespace {

using io::NotificationType;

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
            case 2: schema.Properties.push_back(readProperty()); continue;
            case 90: schema.Index = uint32_t(reader_.ValueAsInt()); break;
            case 101:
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

    io::AcdsRecord readRecord()
    {
        io::AcdsRecord record;
        reader_.ReadNext();
        while (reader_.Code() != 0 && reader_.Code() != 101) {
            if (reader_.Code() == 2) {
                io::AcdsRecordColumn column = readColumn();
                std::string name = column.Name;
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

private:
    io::AcdsSchemaProperty readProperty()
    {
        io::AcdsSchemaProperty property;
        property.Name = reader_.ValueAsString();
        reader_.ReadNext();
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
        reader_.ReadNext();
        while (reader_.Code() != 0 && reader_.Code() != 2 && reader_.Code() != 101) {
            switch (reader_.Code()) {
            case 94: break;
            case 280: column.DataType = reader_.ValueAsShort(); break;
            case 310: {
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
        return column;
    }

    DxfSectionReaderBase &base_;
    IDxfStreamReader &reader_;
};

} // namespace

void DxfAcdsDataSectionReader::Read()
{
    _builder.DataStorage = std::make_shared<io::CadFileDataStorage>();
    try {
        AcdsReader acds(*this);
        _reader.ReadNext();
        while (_reader.ValueAsString() != "ENDSEC") {
            if (_reader.Code() != 0) {
                _reader.ReadNext();
                continue;
            }
            std::string keyword = io::ToUpper(_reader.ValueAsString());
            if (keyword == "ACDSSCHEMA") _builder.DataStorage->Schemes.push_back(acds.readSchema());
            else if (keyword == "ACDSRECORD") _builder.DataStorage->Records.push_back(acds.readRecord());
            else _reader.ReadNext();
        }
    } catch (...) {
        _builder.DataStorage = nullptr;
        notify("An error occurred while reading the ACDSDATA", NotificationType::Error, std::current_exception());
    }
}

} // namespace ostrel::dxf

// The data-storage records of a drawing: schemas and records whose columns carry the handle
// of a modeler-geometry entity and its ACIS data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/stream.h"
#include "io/templates/cad_template.h"

namespace ostrel::entities {
class ModelerGeometry;
}

namespace ostrel::io {

enum class SchemaRecordFlags : int32_t { None = 0, Unknown0 = 1, NoType = 2, Unknown1 = 8 };
enum class AcdsSchemaPropertyFlags : int32_t { None = 0, Unknown1 = 1, NoType = 2, Unknown2 = 8 };

class AcdsSchemaRecord {
public:
    // Bytes per value of each type code; code 14 stores its size with the member.
    static constexpr uint32_t TypeSizes[16] = {0, 0, 2, 1, 2, 4, 8, 1, 2, 4, 8, 4, 8, 0, 0, 0};

    std::string Name;
    std::vector<std::vector<uint8_t>> Values;
    SchemaRecordFlags Flags = SchemaRecordFlags::None;
    int32_t Id = 0;
    int32_t Index = 0;
    uint32_t NameIndex = 0;
    uint32_t Type = 0;
    uint32_t TypeSize = 0;
    uint32_t Unknown1 = 0;
    uint32_t Unknown2 = 0;
    int16_t Value291 = 0;

    std::string ToString() const { return std::to_string(Id) + " | " + Name; }
};

class AcdsSchemaProperty {
public:
    std::string Name;
    std::vector<std::vector<uint8_t>> Values;
    uint32_t NameIndex = 0;
    AcdsSchemaPropertyFlags PropertyFlags = AcdsSchemaPropertyFlags::None;
    uint32_t PropertyValueCount = 0;
    uint32_t TypeSize = 0;
    uint32_t Unknown1 = 0;
    uint32_t Unknown2 = 0;
    std::optional<uint32_t> Type;

    std::string ToString() const { return Name; }
};

class AcdsSchema {
public:
    std::vector<AcdsSchemaRecord> EmbeddedRecords;
    std::vector<uint64_t> Indices;
    std::optional<std::string> Name;
    std::vector<AcdsSchemaProperty> Properties;
    uint32_t Index = 0;

    std::string ToString() const { return std::to_string(Index) + " : " + Name.value_or(""); }
};

class AcdsRecordColumn {
public:
    std::string Name;
    std::shared_ptr<MemoryStream> Data;
    uint64_t Handle = 0;
    int16_t DataType = 0;

    std::string ToString() const { return Name + " : " + std::to_string(DataType); }
};

class AcdsRecord {
public:
    // Columns by name (exact comparison), in insertion order.
    InsertionMap<std::string, AcdsRecordColumn> Columns;
    uint32_t Index = 0;

    std::string ToString() const { return std::to_string(Index) + " : AcdsRecord"; }
};

class DataStorage;

// A record of a read data-storage section that no entity gives again.
struct KeptDataRecord {
    std::string Schema;
    uint64_t Handle = 0;
    std::vector<uint8_t> Data;
};

class CadFileDataStorage {
public:
    static constexpr const char *AcDb3DSolid_ASM_Data = "AcDb3DSolid_ASM_Data";
    static constexpr const char *AcDbDsId = "AcDbDs::ID";
    static constexpr const char *AsmData = "ASM_Data";
    static constexpr const char *HandleAttribute = "AcDbDs::HandleAttribute";
    static constexpr const char *HandleAttributeSchemaName = "AcDbDs::HandleAttributeSchema";
    static constexpr const char *Indexable = "AcDs:Indexable";
    static constexpr const char *IndexedPropertySchemaName = "AcDbDs::IndexedPropertySchema";
    static constexpr const char *Legacy = "AcDbDs::Legacy";
    static constexpr const char *LegacySchemaName = "AcDbDs::LegacySchema";
    static constexpr const char *ThumbnailData = "Thumbnail_Data";
    static constexpr const char *ThumbnailSchema = "AcDb_Thumbnail_Schema";
    static constexpr const char *TreatedAsObjectData = "AcDbDs::TreatedAsObjectData";
    static constexpr const char *TreatedAsObjectDataSchemaName = "AcDbDs::TreatedAsObjectDataSchema";

    CadFileDataStorage() = default;
    // The six schemas of the vocabulary and one ACIS record per entity, in order; an entity
    // without ACIS data is a null-argument error.
    explicit CadFileDataStorage(const std::vector<std::shared_ptr<entities::ModelerGeometry>> &geometries);

    // The entries of the older picture but the ACIS data of modeler geometry (the entities give
    // those again), with their schema names, in section order; an entry whose blob pages are
    // missing is left out.
    static std::vector<KeptDataRecord> KeptRecords(const DataStorage &storage);
    // "1 record of the schema A, 2 records of the schema B", in first-seen order.
    static std::string Describe(const std::vector<KeptDataRecord> &records);
    // Adds the record under the schema of its name, with the schema's handle and binary
    // columns; false when there is no such schema or it has no binary column.
    bool Add(const KeptDataRecord &record);

    std::vector<AcdsRecord> Records;
    std::vector<AcdsSchema> Schemes;
};

} // namespace ostrel::io

// The data-storage section "AcDb:AcDsPrototype_1b": a small segmented database that keeps the
// ACIS data of R2013+ modeler geometry. Two readers (the storage records the builder hands to
// the entities, and the older segment picture the document keeps) and the writer.
#pragma once

#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_section_io.h"
#include "io/file_data_storage.h"
#include "io/file_data_storage_segments.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::dwg {

// Fills the builder's DataStorage with the section's schemas and records. An error fails the
// read with Failsafe off; with it on it is reported and the builder keeps no storage.
class DwgPrototype1bReader : public DwgSectionIO {
public:
    DwgPrototype1bReader(document::ACadVersion version, DwgDocumentBuilder &builder, std::vector<uint8_t> bytes);
    std::string SectionName() const override { return DwgSectionDefinition::AcDsPrototype; }
    void Read();

private:
    void read(io::CadFileDataStorage &storage);
    DwgDocumentBuilder &_builder;
    std::vector<uint8_t> _bytes;
};

// The older picture of the section, which the document keeps and the writers carry records of.
// The entities' data come from the first reader, so an error here is only reported (as an
// Error) and the storage is returned as far as it was filled.
class DwgPrototype1bReaderObsolete : public DwgSectionIO {
public:
    DwgPrototype1bReaderObsolete(document::ACadVersion version, DwgDocumentBuilder &builder,
                                 std::vector<uint8_t> bytes);
    std::string SectionName() const override { return DwgSectionDefinition::AcDsPrototype; }
    std::shared_ptr<io::DataStorage> Read();

private:
    void read(io::DataStorage &storage);
    [[maybe_unused]] DwgDocumentBuilder &_builder;
    std::vector<uint8_t> _bytes;
};

// Writes the storage as the section both readers read: file header, segment index, data index,
// schema index, schema data, search, the data segments and blob pages for large values.
class DwgPrototype1bWriter {
public:
    // Values above this size go to blob pages of at most this size.
    static constexpr uint32_t BlobPageSize = 0x100000;
    // A data segment is closed once its object data pass this size.
    static constexpr uint32_t DataSegmentSize = 0x400000;

    static std::vector<uint8_t> Write(const io::CadFileDataStorage &storage);
};

} // namespace ostrel::dwg

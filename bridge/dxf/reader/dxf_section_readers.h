// The section readers of a DXF file: each is entered on the group that names its section and
// returns on the section's ENDSEC group.
#pragma once

#include <memory>

#include "dxf/reader/dxf_section_reader_base.h"
#include "entities/block.h"

namespace ostrel::dxf {

class DxfEntitiesSectionReader : public DxfSectionReaderBase {
public:
    using DxfSectionReaderBase::DxfSectionReaderBase;
    // Large sections of a file are read on several threads (dxf_entities_parallel.h).
    void Read() override;
    // One record, entered on its 0 group and left on the next record's: its template filed,
    // or under Failsafe a failure reported and the record skipped.
    void ReadRecord();
};

class DxfBlockSectionReader : public DxfSectionReaderBase {
public:
    using DxfSectionReaderBase::DxfSectionReaderBase;
    void Read() override;

private:
    void readBlock();
    void readBlockEnd(const std::shared_ptr<entities::BlockEnd> &blockEnd);
};

class DxfTablesSectionReader : public DxfSectionReaderBase {
public:
    using DxfSectionReaderBase::DxfSectionReaderBase;
    void Read() override;
    // One TABLE record, entered on its 0 group; left on the first group after its entries.
    void ReadTable();
};

// The data storage of the file; a failure inside it drops the storage and never ends the read.
class DxfAcdsDataSectionReader : public DxfSectionReaderBase {
public:
    using DxfSectionReaderBase::DxfSectionReaderBase;
    void Read() override;
};

// Files an entity template read in ENTITIES (block null) or in a block: registered with the
// builder and handed to its owner, model space or the orphans (which keep the block's template).
void FileEntityTemplate(io::DxfDocumentBuilder &builder, const std::shared_ptr<io::CadEntityTemplate> &tmpl,
                        const std::shared_ptr<io::CadBlockRecordTemplate> &block);

} // namespace ostrel::dxf

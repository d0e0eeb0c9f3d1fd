// The BLOCKS section: every block definition; the entities of the two spaces go to ENTITIES.
#include "document/block_record.h"
#include "document/tables.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/block.h"
#include "io/strings.h"

namespace ostrel::dxf {

using document::DxfValue;

// Passes on the content of a space instead of writing it inside the block. With spaces_ set, the
// record itself is queued; otherwise its entities are pushed one by one into the holder, leaving
// out null slots.
void DxfBlocksSectionWriter::handOn(const std::shared_ptr<document::BlockRecord> &space)
{
    if (spaces_) {
        spaces_->push_back(space);
        return;
    }
    // One pass over the entities: a position lookup walks a collection with holes.
    for (auto &entity : space->Entities().Elements())
        if (entity) holder_.Entities.push(std::move(entity));
}

// Writes each record as BLOCK, its entities and ENDBLK, in table order. Without a block record
// table nothing is written.
void DxfBlocksSectionWriter::writeSection()
{
    auto records = document_.GetTable<document::BlockRecordsTable>(
        document::DocumentTable::BlockRecords);
    if (!records) return;
    const document::DxfClassMap *map = classMap(entities::Block::DxfDescriptor());
    const bool release12 = version_ <= document::ACadVersion::AC1009;
    for (const auto &record : records->Entries()) {
        if (!record) continue;
        const std::string name = record->Name();
        const bool space = io::EqualsIgnoreCase(name, document::BlockRecord::ModelSpaceName) ||
                           io::EqualsIgnoreCase(name, document::BlockRecord::PaperSpaceName);
        // Release 12 has no blocks for the spaces, and a name starting with *Paper_Space is
        // a layout of a later release.
        const bool layoutBlock = space || io::ToUpper(name).rfind("*PAPER_SPACE", 0) == 0;
        // For release 12, a space still hands on its entities although no BLOCK is written, while
        // another layout's block is dropped together with its entities, with a notice.
        if (release12 && layoutBlock) {
            if (space) {
                handOn(record);
            } else {
                notify("Block " + name + " of a layout is not written in version AC1009.",
                       io::NotificationType::NotSupported);
            }
            continue;
        }
        if (std::shared_ptr<entities::Block> block = record->BlockEntity()) {
            writer_.WriteValue(0, "BLOCK");
            writeCommonObjectData(*block);
            writeCommonEntityData(*block);
            writer_.WriteValue(100, "AcDbBlockBegin");
            // The path group appears only for a block that has a non-empty path.
            if (auto path = block->XRefPath(); path && !path->empty())
                writer_.WriteValue(1, *path, map);
            writer_.WriteValue(2, name, map);
            writer_.WriteValue(70, static_cast<int16_t>(block->Flags()), map);
            // The unloaded mark is written from AC1015 on; for earlier versions it is left out.
            if (version_ >= document::ACadVersion::AC1015 && block->IsUnloaded())
                writer_.WriteValue(71, int16_t(1), map);
            writer_.Write(10, block->BasePoint(), map);
            // The format carries the block name twice, in 2 and again in 3.
            writer_.WriteValue(3, name, map);
            if (auto comments = block->Comments()) writer_.WriteValue(4, *comments, map);
        }

        // The two spaces get a BLOCK and ENDBLK pair with nothing between them; writing their
        // entities here as well would put them in the file twice.
        if (space) {
            handOn(record);
        } else {
            for (std::shared_ptr<entities::Entity> &entity : record->Entities().Elements())
                if (entity) writeEntity(*entity);
        }

        if (std::shared_ptr<entities::BlockEnd> end = record->BlockEnd()) {
            writer_.WriteValue(0, "ENDBLK");
            writeCommonObjectData(*end);
            // The end record gets just the entity marker and its layer, not the full common entity
            // data written for the block.
            writer_.WriteValue(100, "AcDbEntity");
            writer_.WriteValue(8, end->GetLayer()->Name());
            writer_.WriteValue(100, "AcDbBlockEnd");
        }
    }
}

} // namespace ostrel::dxf

/*
 * Links an insert to its block, its SEQEND and its attributes, taking the attributes either from a
 * linked chain or from the owned handles.
 */
#include "io/templates/cad_insert_template.h"

#include "document/block_record.h"
#include "entities/seqend.h"

namespace ostrel::io {

void CadInsertTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto insert = Typed();
    if (!insert) return;

    std::shared_ptr<document::BlockRecord> block;
    if (getTableReference(builder, BlockHeaderHandle, BlockName, block))
        insert->SetBlock(block);
    else
        builder.Notify("Block " + FormatHandle(BlockHeaderHandle) + " | " + BlockName + " not found for Insert " +
                           std::to_string(insert->Handle()),
                       NotificationType::Warning);

    std::shared_ptr<entities::Seqend> seqend;
    if (builder.TryGetCadObject(SeqendHandle, seqend)) insert->Attributes().SetSeqend(seqend);

    // Any first handle selects the chain, and the owned handles are then ignored. Without an end
    // handle the walk stops at the first handle that has no entity template or repeats.
    if (FirstAttributeHandle) {
        for (const auto &attribute : getEntitiesCollection<entities::AttributeEntity>(
                 builder, *FirstAttributeHandle, EndAttributeHandle.value_or(0)))
            insert->Attributes().Add(attribute);
        return;
    }
    // An object of another type is skipped here, whereas the chain walk throws on it.
    for (uint64_t handle : ownedObjectsHandlers_) {
        std::shared_ptr<entities::AttributeEntity> attribute;
        if (builder.TryGetCadObject(handle, attribute)) insert->Attributes().Add(attribute);
    }
}

} // namespace ostrel::io

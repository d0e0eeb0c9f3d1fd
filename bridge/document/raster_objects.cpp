#include "document/raster_objects.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::document {

std::shared_ptr<BlockRecord> GeoData::point(std::shared_ptr<BlockRecord> block)
{
    if (!Document()) return block;
    auto table = Document()->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
    if (!table) return block;
    return table->UpdateReference(
        *this, std::move(block),
        FollowingAssign<BlockRecord>([this] { return hostBlock_; },
                                     [this](std::shared_ptr<BlockRecord> b) {
                                         if (b) hostBlock_ = std::move(b);
                                     }));
}

void GeoData::SetHostBlock(std::shared_ptr<BlockRecord> block)
{
    if (!block) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    hostBlock_ = point(std::move(block));
}

void GeoData::AssignDocument(CadDocument &document)
{
    CadObject::AssignDocument(document);
    if (hostBlock_) hostBlock_ = point(hostBlock_);
}

void GeoData::UnassignDocument()
{
    if (Document() && hostBlock_ && !hostBlock_->Name().empty())
        if (auto table = Document()->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords))
            table->RemoveReference(hostBlock_->Name(), *this);
    CadObject::UnassignDocument();
}

} // namespace ostrel::document

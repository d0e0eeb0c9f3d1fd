/*
 * Keeps the host block of a geographic location in step with the document's block record table.
 * Setting a host and joining a document both pass the record through point(), which registers this
 * object with the table and gives back the record to hold. Leaving a document takes the
 * registration out again but keeps the host.
 */
#include "document/raster_objects.h"

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::document {

std::shared_ptr<BlockRecord> GeoData::point(std::shared_ptr<BlockRecord> block)
{
    // Without a document or a table there is nothing to register with, and the block is held as
    // given.
    if (!Document()) return block;
    auto table = Document()->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
    if (!table) return block;
    return table->UpdateReference(
        *this, std::move(block),
        FollowingAssign<BlockRecord>([this] { return HostBlock(); },
                                     [this](std::shared_ptr<BlockRecord> b) {
                                         // A null record is ignored, so this callback cannot clear
                                         // the host.
                                         if (b) hostBlock_.Hold(std::move(b), Document());
                                     }));
}

void GeoData::SetHostBlock(std::shared_ptr<BlockRecord> block)
{
    // Checked first, so a null argument leaves both the table and the current host untouched.
    if (!block) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    hostBlock_.Hold(point(std::move(block)), Document());
}

void GeoData::AssignDocument(CadDocument &document)
{
    // The base call comes first because point() asks Document() for the table and would otherwise
    // return the host unregistered.
    CadObject::AssignDocument(document);
    if (auto host = HostBlock()) hostBlock_.Hold(point(std::move(host)), Document());
}

void GeoData::UnassignDocument()
{
    // This strong pointer keeps the record alive while the object moves from one state to the
    // other, as the held reference may be weak inside a document.
    auto host = HostBlock();
    // Must run before the base call, while Document() still leads to the table holding the
    // registration. The table is searched by name, so a host without one is skipped.
    if (Document() && host && !host->Name().empty())
        if (auto table = Document()->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords))
            table->RemoveReference(host->Name(), *this);
    CadObject::UnassignDocument();
    // Detached, it keeps its host.
    hostBlock_.Hold(std::move(host), Document());
}

} // namespace ostrel::document

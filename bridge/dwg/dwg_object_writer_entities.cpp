#include "dwg/dwg_object_writer.h"

namespace ostrel::dwg {

// No entity record is written by this build yet.
bool DwgObjectWriter::hasEntityRecordWriter(const document::CadObject &) { return false; }

bool DwgObjectWriter::writeEntityRecord(entities::Entity &) { return false; }

} // namespace ostrel::dwg

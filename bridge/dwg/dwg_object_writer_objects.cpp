#include "dwg/dwg_object_writer.h"

namespace ostrel::dwg {

bool DwgObjectWriter::hasObjectRecordWriter(const document::CadObject &) { return false; }

bool DwgObjectWriter::writeObjectRecord(document::CadObject &) { return false; }

} // namespace ostrel::dwg

#include "dwg/dwg_object_writer.h"

namespace ostrel::dwg {

// No viewport, OLE, leader, image, underlay, hatch or table record is written by this build yet.
bool DwgObjectWriter::hasComplexRecordWriter(const document::CadObject &) { return false; }

bool DwgObjectWriter::writeComplexRecord(document::CadObject &) { return false; }

} // namespace ostrel::dwg

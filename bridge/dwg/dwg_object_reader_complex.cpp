#include "dwg/dwg_object_reader.h"

namespace ostrel::dwg {

// No viewport, OLE, leader, image, underlay, hatch or table record is read by this build yet.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readComplexRecord(const std::string &) { return nullptr; }

} // namespace ostrel::dwg

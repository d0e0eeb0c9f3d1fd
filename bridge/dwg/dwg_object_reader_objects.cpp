#include "dwg/dwg_object_reader.h"

namespace ostrel::dwg {

std::shared_ptr<io::CadTemplate> DwgObjectReader::readObjectRecord(const std::string &) { return nullptr; }

} // namespace ostrel::dwg

#include "dwg/dwg_object_reader.h"

namespace ostrel::dwg {

// No entity record is read by this build yet.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readEntityRecord(const std::string &) { return nullptr; }

} // namespace ostrel::dwg

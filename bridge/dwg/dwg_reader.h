// The DWG reader.
#pragma once

#include <memory>
#include <string>

#include "io/cad_reader_base.h"

namespace ostrel::dwg {

// A DWG reader on the file at the path.
std::unique_ptr<io::ICadReader> CreateDwgFileReader(const std::string &path, io::NotificationCallback notification);

} // namespace ostrel::dwg

// The DXF reader.
#pragma once

#include <memory>
#include <string>

#include "io/cad_reader_base.h"

namespace ostrel::dxf {

// A DXF reader on the file at the path.
std::unique_ptr<io::ICadReader> CreateDxfFileReader(const std::string &path, io::NotificationCallback notification);

} // namespace ostrel::dxf

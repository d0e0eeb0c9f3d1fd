// Services of the DXF reader that are not built yet; they report that they are not available.
#include "dxf/reader/dxf_reader.h"

namespace ostrel::dxf {

std::unique_ptr<io::ICadReader> CreateDxfFileReader(const std::string &, io::NotificationCallback)
{
    throw CadException(ErrorKind::NotImplemented, "The DXF reader is not available.");
}

} // namespace ostrel::dxf

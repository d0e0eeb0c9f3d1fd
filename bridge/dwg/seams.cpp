// Services of the DWG reader that are not built yet; they report that they are not available.
#include "dwg/dwg_reader.h"

namespace ostrel::dwg {

std::unique_ptr<io::ICadReader> CreateDwgFileReader(const std::string &, io::NotificationCallback)
{
    throw CadException(ErrorKind::NotImplemented, "The DWG reader is not available.");
}

} // namespace ostrel::dwg

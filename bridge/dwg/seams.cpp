// Services of the DWG reader and writer that are not built yet; they report that they are not available.
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"

namespace ostrel::dwg {

std::unique_ptr<io::ICadReader> CreateDwgFileReader(const std::string &, io::NotificationCallback)
{
    throw CadException(ErrorKind::NotImplemented, "The DWG reader is not available.");
}

void WriteDwgFile(const std::string &, std::shared_ptr<document::CadDocument>)
{
    throw CadException(ErrorKind::NotImplemented, "The DWG writer is not available.");
}

} // namespace ostrel::dwg

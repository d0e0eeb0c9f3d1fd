// Services of the DWG reader and writer that are not built yet; they report that they are not available.
#include "dwg/dwg_object_codec.h"
#include "io/cad_exception.h"

namespace ostrel::dwg {

void ReadDwgObjects(document::ACadVersion, document::CadDocument &, std::shared_ptr<DwgStreamReaderBase>,
                    std::deque<uint64_t>, const std::map<uint64_t, int64_t> &, const io::CadReaderConfiguration &,
                    io::NotificationEventHandler::Callback)
{
    throw CadException(ErrorKind::NotImplemented, "The DWG object reader is not available.");
}

void WriteDwgObjects(document::ACadVersion, std::shared_ptr<io::Stream>, document::CadDocument &,
                     std::shared_ptr<const io::Encoding>, const io::CadWriterConfiguration &,
                     std::map<uint64_t, int64_t> &, io::NotificationEventHandler::Callback)
{
    throw CadException(ErrorKind::NotImplemented, "The DWG object writer is not available.");
}

} // namespace ostrel::dwg

// The object codec's entry points the pipelines call: every object of the objects section,
// read from the header handles outward and written with the map of handle to position.
#pragma once

#include "document/cad_document.h"
#include "dwg/dwg_header_handles.h"
#include "dwg/dwg_stream_reader.h"
#include "io/cad_configuration.h"
#include "io/notification.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

namespace ostrel::dwg {

// Reads the objects reachable from the queued handles into the document.
void ReadDwgObjects(document::ACadVersion version, document::CadDocument &document,
                    std::shared_ptr<DwgStreamReaderBase> objects, std::deque<uint64_t> queue,
                    const std::map<uint64_t, int64_t> &map, const io::CadReaderConfiguration &configuration,
                    io::NotificationEventHandler::Callback notification);

// Writes every object of the document into the stream; the map receives each handle's position.
void WriteDwgObjects(document::ACadVersion version, std::shared_ptr<io::Stream> stream,
                     document::CadDocument &document, std::shared_ptr<const io::Encoding> encoding,
                     const io::CadWriterConfiguration &configuration, std::map<uint64_t, int64_t> &map,
                     io::NotificationEventHandler::Callback notification);

} // namespace ostrel::dwg

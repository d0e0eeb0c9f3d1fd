// The binary DXF path the DWG benchmarks measure beside their own: a document written to bytes in
// a version, and bytes read back strictly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/cad_document.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/stream.h"

namespace ostrel_bench {

// The document as binary DXF in the version (the document's header takes the version).
inline std::vector<uint8_t> writeBinaryDxf(const std::shared_ptr<ostrel::document::CadDocument> &doc,
                                           ostrel::document::ACadVersion version)
{
    doc->Header()->SetVersion(version);
    auto stream = std::make_shared<ostrel::io::MemoryStream>();
    ostrel::dxf::DxfWriter::Write(stream, doc, true);
    return stream->ToArray();
}

// The bytes read with Failsafe off.
inline std::shared_ptr<ostrel::document::CadDocument> readDxf(const std::vector<uint8_t> &bytes)
{
    ostrel::dxf::DxfReaderConfiguration configuration;
    configuration.Failsafe = false;
    return ostrel::dxf::DxfReader::Read(std::make_shared<ostrel::io::MemoryStream>(bytes), &configuration);
}

}  // namespace ostrel_bench

// Decodes a proxy-graphics block (the little-endian record stream DWG and DXF files carry
// with entities) into its records, in block order.
#pragma once

#include "document/acad_version.h"
#include "entities/proxy_geometry.h"
#include "io/encoding.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::entities {

class ProxyGeometryReader {
public:
    // The records of the block. version is the version of the file being read (it chooses the
    // bit coding of lightweight polylines); encoding decodes the code-page texts (the default
    // text encoding when none). Data that ends inside a record fails with end of stream.
    static ProxyGeometryList ReadGeometries(document::ACadVersion version,
                                            std::shared_ptr<const io::Encoding> encoding,
                                            const uint8_t *data, size_t size);
    static ProxyGeometryList ReadGeometries(document::ACadVersion version,
                                            std::shared_ptr<const io::Encoding> encoding,
                                            const std::vector<uint8_t> &bytes)
    {
        return ReadGeometries(version, std::move(encoding), bytes.data(), bytes.size());
    }
};

} // namespace ostrel::entities

// Encodes an entity's proxy-graphics records into the block format the reader decodes.
#pragma once

#include "document/acad_version.h"
#include "entities/proxy_geometry.h"
#include "io/encoding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::entities {

class ProxyGeometryWriter {
public:
    ProxyGeometryWriter(document::ACadVersion version, std::shared_ptr<const io::Encoding> encoding);

    // The block: total size, record count, then each record's size, type and data. Records of
    // a class without a layout are left out and not counted.
    static std::vector<uint8_t> WriteGeometries(document::ACadVersion version,
                                                std::shared_ptr<const io::Encoding> encoding,
                                                const ProxyGeometryList &geometries);

    // One record without its size field (type code, then data), or none for a record of a
    // class without a layout.
    std::optional<std::vector<uint8_t>> writeGeometry(const IProxyGeometry &geometry) const;

    document::ACadVersion Version() const { return version_; }

private:
    document::ACadVersion version_;
    std::shared_ptr<const io::Encoding> encoding_;
};

} // namespace ostrel::entities

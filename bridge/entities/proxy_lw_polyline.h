// The bit-coded lightweight polyline of a proxy-graphics record.
#pragma once

#include "document/acad_version.h"
#include "entities/lw_polyline.h"
#include "io/encoding.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::entities {

// The polyline coded in data for the version; used gives the number of bytes the bit reader
// took. A bulge, identifier or width count above the number of points fails with argument out
// of range; a version without a bit coding with not supported.
std::shared_ptr<LwPolyline> ReadProxyLwPolyline(document::ACadVersion version, const uint8_t *data,
                                                size_t size, size_t &used);
// The polyline's bit coding for the version, padded to whole bytes.
std::vector<uint8_t> WriteProxyLwPolyline(document::ACadVersion version,
                                          std::shared_ptr<const io::Encoding> encoding,
                                          const LwPolyline &polyline);

} // namespace ostrel::entities

// The proxy-graphics reader over arbitrary bytes (byte 0 picks the version, the rest is the
// block). A block that reads is written again: that block must read, and writing what it gives
// must reproduce it byte for byte. Failures may only be the library's own exception.
#include "entities/proxy_geometry_reader.h"
#include "entities/proxy_geometry_writer.h"

#include <cstdio>
#include <cstdlib>

using namespace ostrel;
using namespace ostrel::entities;
using document::ACadVersion;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const ACadVersion versions[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                           ACadVersion::AC1021, ACadVersion::AC1032};
    const ACadVersion version = versions[data[0] % 5];
    const auto encoding = io::TextEncoding::Windows1252();
    ProxyGeometryList first;
    try {
        first = ProxyGeometryReader::ReadGeometries(version, encoding, data + 1, size - 1);
    } catch (const CadException &) {
        return 0;
    }
    const auto once = ProxyGeometryWriter::WriteGeometries(version, encoding, first);
    const auto again = ProxyGeometryWriter::WriteGeometries(
        version, encoding, ProxyGeometryReader::ReadGeometries(version, encoding, once));
    if (again != once) {
        std::fprintf(stderr, "written block does not read back to itself\n");
        std::abort();
    }
    return 0;
}

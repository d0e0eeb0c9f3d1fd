// The whole DXF reader over arbitrary bytes, ASCII or binary (the sentinel decides), with
// Failsafe on for inputs of even length and off for odd ones. Failures may only be the
// library's own exception.
#include "dxf/reader/dxf_reader.h"
#include "io/stream.h"

#include <memory>
#include <vector>

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(data, data + size), false);
    dxf::DxfReaderConfiguration configuration;
    configuration.Failsafe = size % 2 == 0;
    configuration.KeepUnknownEntities = true;
    configuration.KeepUnknownNonGraphicalObjects = true;
    try {
        dxf::DxfReader::Read(stream, &configuration);
    } catch (const CadException &) {
    }
    return 0;
}

// The whole DWG reader over an arbitrary file, with Failsafe on for inputs of even length and
// off for odd ones, then a document that reads written again as ASCII DXF. Seeded with DWG files
// of other programs. Failures may only be the library's own exception.
#include "document/cad_document.h"
#include "dwg/dwg_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/cad_exception.h"
#include "io/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace ostrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::shared_ptr<document::CadDocument> doc;
    try {
        dwg::DwgReader reader(std::make_shared<io::MemoryStream>(std::vector<uint8_t>(data, data + size), false));
        reader.Configuration().Failsafe = size % 2 == 0;
        reader.Configuration().KeepUnknownEntities = true;
        reader.Configuration().KeepUnknownNonGraphicalObjects = true;
        doc = reader.Read();
    } catch (const CadException &) {
        return 0;
    }
    try {
        dxf::DxfWriter::Write(std::make_shared<io::MemoryStream>(), doc, false);
    } catch (const CadException &) {
    }
    return 0;
}

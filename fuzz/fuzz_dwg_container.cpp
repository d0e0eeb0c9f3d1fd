// The DWG container readers (R13-R2000, R2004 and later, R2007) over an arbitrary file: the
// file header and every named section. A damaged file may fail only with the library's own
// exception.
#include "dwg/dwg_reader.h"
#include "dwg/dwg_section_io.h"
#include "io/cad_exception.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;
using D = DwgSectionDefinition;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(data, data + size), false);
        DwgReader reader(stream);
        reader.FileHeader();
        for (const char *name : {D::Header, D::Classes, D::Handles, D::AcDbObjects, D::Preview, D::SummaryInfo,
                                 D::AppInfo, D::AuxHeader, D::Template})
            reader.GetSectionBuffer(name);
    } catch (const CadException &) {
    }
    return 0;
}

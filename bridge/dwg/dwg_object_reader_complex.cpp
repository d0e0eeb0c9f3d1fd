// The complex family's reading dispatch: viewports, OLE frames, leaders, images, wipeouts,
// underlays, hatches, tables and table styles.
#include "dwg/dwg_object_reader.h"

#include "entities/raster_image.h"

namespace ostrel::dwg {

std::shared_ptr<io::CadTemplate> DwgObjectReader::readComplexRecord(const std::string &name)
{
    if (name == "VIEWPORT") return readViewport();
    if (name == "LEADER") return readLeader();
    if (name == "OLE2FRAME") return readOle2Frame();
    if (name == "HATCH") return readHatch();
    if (name == "IMAGE") return readCadImage(NewEntity<entities::RasterImage>());
    if (name == "WIPEOUT") return readCadImage(NewEntity<entities::Wipeout>());
    if (name == "PDFUNDERLAY" || name == "PDFREFERENCE") return readPdfUnderlay();
    if (name == "TABLESTYLE") return readTableStyle();
    if (name == "ACAD_TABLE") return readTableEntity();
    return nullptr;
}

} // namespace ostrel::dwg

// The symbol-table records of the objects section, read: control objects, block headers with
// BLOCK and ENDBLK, layers, line types, text styles, views, UCSs, viewports, application ids,
// dimension styles and viewport entity headers.
#include "dwg/dwg_object_reader.h"

#include "io/cad_exception.h"

namespace ostrel::dwg {

namespace {

[[noreturn]] void NotAvailable(const char *record)
{
    throw CadException(ErrorKind::NotImplemented,
                       std::string("The DWG reader of ") + record + " records is not available.");
}

} // namespace

std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlockControlObject() { NotAvailable("BLOCK_CONTROL_OBJ"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readLTypeControlObject() { NotAvailable("LTYPE_CONTROL_OBJ"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlockHeader() { NotAvailable("BLOCK_HEADER"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlock() { NotAvailable("BLOCK"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readEndBlock() { NotAvailable("ENDBLK"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readLayer() { NotAvailable("LAYER"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readTextStyle() { NotAvailable("STYLE"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readLType() { NotAvailable("LTYPE"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readView() { NotAvailable("VIEW"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readUcs() { NotAvailable("UCS"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readVPort() { NotAvailable("VPORT"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readAppId() { NotAvailable("APPID"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimStyle() { NotAvailable("DIMSTYLE"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readViewportEntityControl() { NotAvailable("VP_ENT_HDR_CTRL_OBJ"); }
std::shared_ptr<io::CadTemplate> DwgObjectReader::readViewportEntityHeader() { NotAvailable("VP_ENT_HDR"); }

} // namespace ostrel::dwg

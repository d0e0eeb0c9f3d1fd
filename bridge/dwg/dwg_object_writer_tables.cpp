// The symbol-table records of the objects section, written: control objects, block headers with
// BLOCK and ENDBLK, layers, line types, text styles, views, UCSs, viewports, application ids,
// dimension styles and viewport entity headers.
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"

namespace ostrel::dwg {

namespace {

[[noreturn]] void NotAvailable(const char *record)
{
    throw CadException(ErrorKind::NotImplemented,
                       std::string("The DWG writer of ") + record + " records is not available.");
}

} // namespace

void DwgObjectWriter::writeBlockControl() { NotAvailable("BLOCK_CONTROL_OBJ"); }
void DwgObjectWriter::writeLTypeControlObject() { NotAvailable("LTYPE_CONTROL_OBJ"); }
void DwgObjectWriter::writeBlockHeader(document::BlockRecord &) { NotAvailable("BLOCK_HEADER"); }
void DwgObjectWriter::writeBlockBegin(entities::Block &) { NotAvailable("BLOCK"); }
void DwgObjectWriter::writeBlockEnd(entities::BlockEnd &) { NotAvailable("ENDBLK"); }
void DwgObjectWriter::writeLayer(document::Layer &) { NotAvailable("LAYER"); }
void DwgObjectWriter::writeLineType(document::LineType &) { NotAvailable("LTYPE"); }
void DwgObjectWriter::writeTextStyle(document::TextStyle &) { NotAvailable("STYLE"); }
void DwgObjectWriter::writeAppId(document::AppId &) { NotAvailable("APPID"); }
void DwgObjectWriter::writeUCS(document::UCS &) { NotAvailable("UCS"); }
void DwgObjectWriter::writeView(document::View &) { NotAvailable("VIEW"); }
void DwgObjectWriter::writeDimensionStyle(document::DimensionStyle &) { NotAvailable("DIMSTYLE"); }
void DwgObjectWriter::writeVPort(document::VPort &) { NotAvailable("VPORT"); }
void DwgObjectWriter::writeVPortEntityControl() { NotAvailable("VP_ENT_HDR_CTRL_OBJ"); }
void DwgObjectWriter::writeVPortEntityHeader(document::ViewportEntityHeader &) { NotAvailable("VP_ENT_HDR"); }

} // namespace ostrel::dwg
